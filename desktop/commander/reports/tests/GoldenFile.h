// Golden report files of the reports' tests: the bytes written are compared
// with the file of that name in the test data folder, and the first
// differing byte is printed with the bytes around it on both sides.
// Q5_UPDATE_REFERENCE=1 rewrites the golden files (on purpose only, after
// reading the new bytes).
#pragma once

#include <platform/base.h>
#include <platform/paths.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace q5::test {

// The bytes of a file named by its Windows path.
inline std::string ReadBytes(LPCTSTR windowsPath) {
    std::ifstream in(q5::MapPath(std::u16string_view(windowsPath)), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void ExpectGolden(const std::string& name, const std::string& bytes) {
    const std::string path = std::string(Q5_TEST_DATA_DIR) + "/" + name;
    if (std::getenv("Q5_UPDATE_REFERENCE")) {
        std::filesystem::create_directories(Q5_TEST_DATA_DIR);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path << " is missing: run with Q5_UPDATE_REFERENCE=1";
    const std::string golden{std::istreambuf_iterator<char>(in), {}};
    std::size_t at = 0;
    while (at < golden.size() && at < bytes.size() && golden[at] == bytes[at])
        ++at;
    if (at == golden.size() && at == bytes.size())
        return;
    auto around = [at](const std::string& s) {
        const std::size_t from = at < 20 ? 0 : at - 20;
        std::string shown = "\"";
        for (unsigned char c : s.substr(from, 40)) {
            static constexpr char hex[] = "0123456789ABCDEF";
            shown += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n")
                     : c < 0x20 || c >= 0x7F ? std::string("\\x") + hex[c >> 4] + hex[c & 15]
                                             : std::string(1, char(c));
        }
        return shown + "\"";
    };
    ADD_FAILURE() << name << ": first difference at byte " << at << " (golden " << golden.size() << " bytes, written "
                  << bytes.size() << ")\n  golden:  " << around(golden) << "\n  written: " << around(bytes);
}

} // namespace q5::test
