// Fuzzes the archive list's questions to a session folder: what it holds, its
// description, and the consistency check with its repair. The input is cut
// into the files of one session folder of both ports.
//
// Input: one byte first level and port mask, then for each file in turn a
// 16-bit little-endian length and that many bytes (0xFFFF leaves the file
// missing). Nothing may be read outside a file or the description buffer.
#include "E1Data.h"
#include "E1FandS.h"

#include <platform/msgbox.h>
#include <platform/testing.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const char* const kFiles[] = {"TwoCanalSetup.ini", "SysTime.ini", "Analog.ini", "ACanalSetup.ini", "BCanalSetup.ini",
                              "A_FULL.dat",        "A_SEC.dat",   "A_MIN.dat",  "A_MIN15.dat",     "A_HOUR.dat",
                              "A_DAY.dat",         "B_FULL.dat",  "B_SEC.dat",  "B_MIN.dat",       "AJTF.dat",
                              "BMTJ.dat",          "SpectrSgn.dat", "PULSE.dat"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static q5::test::TempRoots* roots = new q5::test::TempRoots();
    static q5::test::MessageBoxRecorder* boxes = new q5::test::MessageBoxRecorder();
    static const std::string folder = roots->CreateCard() + "/10_00_00";
    (void)boxes;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    if (size < 1)
        return 0;
    const int firstLevel = data[0] % 5;
    const int ports = (data[0] >> 3) % 5;
    std::size_t at = 1;
    for (const char* name : kFiles) {
        if (at + 2 > size)
            break;
        const std::size_t len = data[at] | (data[at + 1] << 8);
        at += 2;
        if (len == 0xFFFF)
            continue;
        const std::size_t n = std::min(len, size - at);
        std::ofstream(folder + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data + at), std::streamsize(n));
        at += n;
    }
    const CString ce(u"\\SD_CARD\\10_00_00\\");
    int count = 0;
    E1Data::GetMainData(ce, &count);
    TCHAR text[92];
    E1Data::GetCommentTXT(ce, text);
    CE1FandS::E1SavedFileAnalyze(ce, firstLevel, ports, true);
    return 0;
}
