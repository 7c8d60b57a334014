// Fuzzes the session comment reader: the input after its first byte is
// "Info.txt"; with bit 0 of the first byte set the file is made 64 KiB
// longer (zeros), so that the cut at what a window shows is reached. The
// text read must be the file's UTF-16 units up to that cut, never more.
#include "CL.h"

#include <platform/msgbox.h>
#include <platform/testing.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static q5::test::TempRoots* roots = new q5::test::TempRoots();
    static q5::test::MessageBoxRecorder* boxes = new q5::test::MessageBoxRecorder();
    static const std::string file = roots->Instrument() + "/Info.txt";
    (void)boxes;
    if (size < 1)
        return 0;
    const bool longer = data[0] & 1;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (longer)
        bytes.resize(bytes.size() + 65536, '\0');
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    CString text(u"unchanged");
    CL::ReadInfoFile(u"\\Info.txt", text);
    if (bytes.empty()) {
        if (text != CString(u"unchanged"))
            __builtin_trap(); // an empty file counts as none
        return 0;
    }
    // The note of the import dialog, the longest view of a comment.
    const std::size_t units = std::min<std::size_t>(bytes.size() / 2, 30000);
    if (std::size_t(text.GetLength()) != units)
        __builtin_trap();
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t unit = char16_t(std::uint8_t(bytes[2 * i]) | (std::uint8_t(bytes[2 * i + 1]) << 8));
        if (text[int(i)] != unit)
            __builtin_trap();
    }
    return 0;
}
