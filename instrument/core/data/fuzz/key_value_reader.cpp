// Fuzzes the shared key search of the key/value text files with each of its
// upper-casing options, and the file reader over the same bytes: the first
// line of the input is the key.
#include "CL.h"

#include <KeyValue.h>

#include <platform/testing.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto cut = input.find('\n');
    std::string key(input.substr(0, cut == std::string_view::npos ? 0 : cut));
    std::string_view text = cut == std::string_view::npos ? input : input.substr(cut + 1);

    for (auto upper : {keyvalue::UpperCase::None, keyvalue::UpperCase::Latin, keyvalue::UpperCase::Cp1251}) {
        std::string value;
        if (!keyvalue::FindKeyValue(text, key, value, upper))
            continue;
        // The value is one line of the text, upper-cased as asked.
        if (value.find('\r') != std::string::npos || value.find('\n') != std::string::npos)
            std::abort();
        std::string upperText(text);
        keyvalue::Upper(upperText, upper);
        if (upperText.find(value) == std::string::npos)
            std::abort();
        std::string again = value;
        keyvalue::Upper(again, upper);
        if (again != value)
            std::abort();
    }

    static q5::test::TempRoots* roots = new q5::test::TempRoots();
    std::ofstream(roots->Instrument() + "/default.txt", std::ios::binary | std::ios::trunc)
        .write(text.data(), std::streamsize(text.size()));
    CString path(u"\\default.txt");
    CString def(u"DEF");
    CString out;
    if (key.find('\0') == std::string::npos)
        CL::ReadFileString(key.c_str(), &path, &def, out, (size & 1) != 0);
    return 0;
}
