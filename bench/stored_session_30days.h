// A stored 30-day E1 session of port A for the benchmarks: numbered records
// at every level, the session file, the set-up files, and the second file at
// its full length, sparse but for its first and last records.
#pragma once

#include "ArchiveFiles.h"

#include <platform/base.h>
#include <platform/testing.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench_session {

constexpr std::uint32_t kDays = 30;
constexpr std::uint32_t kSeconds = kDays * 86400;

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

struct Session {
    q5::test::TempRoots roots;
    std::string linux;
    CString ce{u"\\SD_CARD\\Korvane\\E1\\DATA\\2026_11\\2026_11_01\\00_00_00\\"};

    Session() {
        linux = roots.CreateCard() + "/Korvane/E1/DATA/2026_11/2026_11_01/00_00_00";
        std::filesystem::create_directories(linux);
        std::vector<std::uint8_t> full(E1_FULL_FILE_SIZE, 0);
        for (std::uint32_t r = 0; r < E1_FULL_RECORDS; ++r)
            std::memcpy(&full[r * 300 + 4], &kSeconds, 4);
        Write(5, full);
        for (int level = 1; level <= 4; ++level) {
            const std::uint32_t count = (kSeconds + E1_LEVEL_SECONDS[level] - 1) / E1_LEVEL_SECONDS[level];
            std::vector<std::uint8_t> b(std::size_t(count) * E1_REC_SIZE[level], 0);
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint32_t number = i + 1; // the record's number field
                std::memcpy(&b[std::size_t(i) * E1_REC_SIZE[level]], &number, level == 4 ? 4 : 2);
            }
            Write(level, b);
        }
        // The second file at its full length, left sparse but for the records a check reads.
        const std::string sec = Path(0);
        {
            std::ofstream out(sec, std::ios::binary | std::ios::trunc);
            for (std::uint32_t s : {1u, kSeconds}) {
                const std::uint32_t rec[7] = {0, 0, 0, 0, s << 10, 100, 0};
                out.seekp(std::streamoff(s - 1) * 28);
                out.write(reinterpret_cast<const char*>(rec), 28);
            }
        }
        std::filesystem::resize_file(sec, std::uint64_t(kSeconds) * 28);
        std::vector<std::uint8_t> tcd(88, 0);
        tcd[6] = 0x50; // written by current software
        WriteBytes(linux + "/TwoCanalSetup.ini", tcd);
        std::vector<std::uint8_t> cd(148, 0);
        cd[4] = 1;  // on
        cd[10] = 2; // frame structure
        cd[15] = 4;
        WriteBytes(linux + "/ACanalSetup.ini", cd);
    }
    std::string Path(int level) const {
        const std::u16string n = CArchiveFiles::GetFileName(0, level);
        return linux + "/" + std::string(n.begin(), n.end());
    }
    void Write(int level, const std::vector<std::uint8_t>& b) const { WriteBytes(Path(level), b); }
};

inline Session& TheSession() {
    static Session* s = new Session();
    return *s;
}

} // namespace bench_session
