// Stored sessions for the data source tests: a session folder on a fresh
// storage card, filled either by the statistics code (recorded seconds) or
// directly from the file layouts (for shapes a recording cannot produce).
#pragma once

#include "ArchiveFiles.h"
#include "test_bytes.h"
#include "ArchiveFilesSession.h"

#include <platform/base.h>
#include <platform/testing.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fixture {

using data_test::Bytes;

inline std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// One session folder "\SD_CARD\Korvane\E1\DATA\2026_12\2026_12_14\<name>\".
struct Folder {
    std::string linux;   // the same folder on this machine
    CString ce;          // as the instrument names it, with its trailing backslash

    std::string Path(const std::string& file) const { return linux + "/" + file; }
    std::string LevelFile(int port, int level) const { return Path(Narrow(CArchiveFiles::GetFileName(port, level))); }

    void Write(const std::string& file, const Bytes& bytes) const {
        std::ofstream out(Path(file), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    Bytes Read(const std::string& file) const {
        std::ifstream in(Path(file), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& file) const { return std::filesystem::exists(Path(file)); }
    std::vector<std::string> List() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(linux))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

inline Folder MakeFolder(const q5::test::TempRoots& roots, const std::string& name) {
    const std::string card = roots.CreateCard();
    Folder f;
    f.linux = card + "/Korvane/E1/DATA/2026_12/2026_12_14/" + name;
    std::filesystem::create_directories(f.linux);
    const std::string ce = "\\SD_CARD\\Korvane\\E1\\DATA\\2026_12\\2026_12_14\\" + name + "\\";
    f.ce = CString(std::u16string(ce.begin(), ce.end()).c_str());
    return f;
}

inline tagErrorsFrame CleanSecond() {
    tagErrorsFrame f{};
    f.usLevel = 100;
    f.uBits = 2048000;
    return f;
}

// Records a session of the given length through the statistics code and
// writes the files of the measured ports as the data thread leaves them.
// A delay registration (normal false) keeps delays instead of counts; the
// jitter function, when given, sets the jitter measurement before a second.
inline void Record(const Folder& f, std::uint32_t seconds, bool portA, bool portB,
                   const std::function<void(std::uint32_t, tagErrorsFrame*)>& second = {}, bool normal = true,
                   const std::function<void(std::uint32_t, tagJitterSecFrame&)>& jitter = {}) {
    CE1MemoryArchive archive;
    CE1SessionStats stats(portA, portB, normal, &archive);
    for (std::uint32_t s = 0; s < seconds; ++s) {
        if (jitter) {
            tagJitterSecFrame j{};
            jitter(s, j);
            stats.SetJitter(j);
        }
        tagErrorsFrame frames[2] = {CleanSecond(), CleanSecond()};
        if (second)
            second(s, frames);
        stats.HandleFrameData(frames);
    }
    stats.End();
    for (int port = 0; port < 2; ++port) {
        if (!(port == 0 ? portA : portB))
            continue;
        for (int level = 0; level < E1_LEVELS; ++level)
            f.Write(Narrow(CArchiveFiles::GetFileName(port, level)), archive.GetFile(port, level));
    }
    f.Write(Narrow(CArchiveFiles::GetJitterFileName()), archive.GetJitterFile());
}

inline void Put32(Bytes& b, std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.at(off + i) = std::uint8_t(v >> (8 * i));
}

// Files written from the layouts: a session file of n seconds and, per level,
// the given number of records carrying their numbers (-1: the count the
// session implies). The second file may be left sparse (no bytes written).
inline void WriteLayout(const Folder& f, int port, std::uint32_t n, std::vector<std::int64_t> records = {},
                        bool sparseSeconds = false) {
    records.resize(5, -1);
    Bytes full(E1_FULL_FILE_SIZE, 0);
    for (std::uint32_t r = 0; r < E1_FULL_RECORDS; ++r)
        Put32(full, r * 300 + 4, n);
    f.Write(Narrow(CArchiveFiles::GetFileName(port, E1_LEVEL_FULL)), full);
    for (int level = 0; level < 5; ++level) {
        const std::uint64_t per = E1_LEVEL_SECONDS[level];
        const std::uint64_t count = records[level] >= 0 ? std::uint64_t(records[level]) : (n + per - 1) / per;
        const std::uint64_t size = E1_REC_SIZE[level];
        const std::string path = f.LevelFile(port, level);
        if (level == 0 && sparseSeconds) {
            std::ofstream(path, std::ios::binary).close();
            std::filesystem::resize_file(path, count * size);
            continue;
        }
        Bytes b(count * size, 0);
        for (std::uint64_t i = 0; i < count; ++i) {
            if (level == 0)
                Put32(b, i * size + 16, std::uint32_t((i + 1) << 10));
            else if (level == 4)
                Put32(b, i * size, std::uint32_t(i + 1));
            else
                b[i * size] = std::uint8_t(i + 1), b[i * size + 1] = std::uint8_t((i + 1) >> 8);
        }
        f.Write(Narrow(CArchiveFiles::GetFileName(port, level)), b);
    }
}

// The record number of record i of a view at a level: the second number of a
// second record, the number field of the others.
inline std::uint32_t RecordNumber(const BYTE* view, int level, std::uint32_t i) {
    const BYTE* rec = view + std::size_t(i) * E1_REC_SIZE[level];
    std::uint32_t v = 0;
    if (level == 0) {
        std::memcpy(&v, rec + 16, 4);
        return v >> 10;
    }
    if (level >= 4) {
        std::memcpy(&v, rec, 4);
        return v;
    }
    std::uint16_t w;
    std::memcpy(&w, rec, 2);
    return w;
}

} // namespace fixture
