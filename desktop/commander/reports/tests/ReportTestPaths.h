// The folders and files the reports' tests use: a stored session, its
// reports folder, the commander's program file, files read and written by
// their Windows paths, and counts of a piece in a file's text.
#pragma once

#include <platform/cstring.h>
#include <platform/paths.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

inline const CString kReportSession = u"C:\\Korvane\\Q5Archive\\Q5#0151201\\2026_12\\2026_12_15\\02_31_21\\";
inline const CString kReportFolder =
    u"C:\\Korvane\\Q5Archive\\Reports\\Q5#0151201\\2026_12\\2026_12_15\\02_31_21\\";
inline const CString kCommanderProgram = u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe";

namespace report_test {

// The Linux path of a Windows path.
inline std::string Linux(const CString& path) {
    return q5::MapPath(std::u16string_view(LPCTSTR(path)));
}
// The bytes of a file as numbers.
inline std::vector<std::uint8_t> ReadByteValues(LPCTSTR windowsPath) {
    std::ifstream in(q5::MapPath(std::u16string_view(windowsPath)), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// Writes the file, making its folders.
inline void Write(const CString& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(Linux(path)).parent_path());
    std::ofstream(Linux(path), std::ios::binary) << bytes;
}
// How often piece stands in text (overlapping counted).
inline std::size_t Count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}
// UTF-16 little-endian without a terminator, as the instrument writes "Info.txt".
inline std::string Utf16(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    return out;
}

} // namespace report_test
