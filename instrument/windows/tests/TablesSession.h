// A small stored E1 session for the result tables: the set-up files of both
// ports and of the session, numbered records at every level for its length,
// and whole-session records whose counters the caller sets. Loaded through
// the data core's own readers, as the archive browser loads a session.
#pragma once

#include "ArchiveFiles.h"
#include "MainSource.h"

#include <platform/base.h>
#include <platform/testing.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tables_session {

struct Port {
    bool on = true;
    std::uint16_t frame = 4;     // frame structure
    bool payload = true;         // payload test on
};

// Offsets of the counters of a whole-session record (300 bytes, 4-byte counters).
constexpr int kSecondsAt = 4;
inline int DefectAt(int defect) { return 8 + 4 * defect; }
// Error-second counters (group 3) and the availability groups 4 to 10: the
// available seconds, then ES and SES, for the near (0) or far (1) end.
inline int Group3At(int graph) { return 8 + 8 * 4 + (graph - 1) * 4; }
inline int GroupAt(int group, int graph, int end = 0) {
    static constexpr int kStart[11] = {-1, 0, -1, 8, 14, 17, 23, 29, 35, 40, 45};
    if ((group == 8 || group == 9) && graph == 1 && end == 0)
        return 8 + kStart[group] * 4 - (group == 8 ? 12 : 11) * 4;
    const int shift = (group == 8 || group == 9) ? 3 * end + graph - 2 : 3 * end + graph - 1;
    return 8 + kStart[group] * 4 + shift * 4;
}
// Error counts of group 2 (graph 1 bits .. 8 slips) and the bits counted.
inline int ErrorsAt(int graph) {
    static constexpr int kAt[9] = {0xF8, 0x100, 0x108, 0xF0, 0xE4, 0xE8, 0xEC, 0x114, 0x110};
    return kAt[graph];
}
inline int ErrorsWidth(int graph) { return graph <= 3 ? 8 : 4; }
// Background block errors of G.826 by CRC-4 (near 0, far 1).
inline int BbeAt(int end) { return 0xD4 + 4 * (0 + end); }

inline void Put(std::vector<std::uint8_t>& rec, int at, std::uint64_t v, int width = 4) {
    std::memcpy(&rec[std::size_t(at)], &v, std::size_t(width));
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

class Session {
public:
    // A session of the registration kind and length below the card of roots.
    Session(const q5::test::TempRoots& roots, std::uint32_t seconds, BYTE kind, Port a, Port b,
            const std::string& time = "12_00_00") {
        m_linux = roots.CreateCard() + "/Korvane/E1/DATA/2026_11/2026_11_01/" + time;
        m_folder = CString(u"\\SD_CARD\\Korvane\\E1\\DATA\\2026_11\\2026_11_01\\") +
                   CString(std::u16string(time.begin(), time.end()).c_str()) + u"\\";
        std::filesystem::create_directories(m_linux);
        std::vector<std::uint8_t> tcd(88, 0);
        tcd[4] = kind;
        tcd[6] = 0x50;
        WriteBytes(m_linux + "/TwoCanalSetup.ini", tcd);
        const Port ports[2] = {a, b};
        for (int p = 0; p < 2; ++p) {
            m_full[p].assign(E1_FULL_FILE_SIZE, 0);
            for (std::uint32_t r = 0; r < E1_FULL_RECORDS; ++r)
                std::memcpy(&m_full[p][r * 300 + kSecondsAt], &seconds, 4);
            std::vector<std::uint8_t> cd(148, 0);
            cd[4] = ports[p].on ? 1 : 0;
            cd[10] = std::uint8_t(ports[p].frame);
            const std::uint32_t ts = ports[p].payload ? 0xFFFFFFFEu : 0u;
            std::memcpy(&cd[136], &ts, 4);
            WriteBytes(m_linux + (p == 0 ? "/ACanalSetup.ini" : "/BCanalSetup.ini"), cd);
            if (!ports[p].on)
                continue;
            for (int level = 1; level <= 4; ++level) {
                const std::uint32_t count = (seconds + E1_LEVEL_SECONDS[level] - 1) / E1_LEVEL_SECONDS[level];
                std::vector<std::uint8_t> rec(std::size_t(count) * E1_REC_SIZE[level], 0);
                for (std::uint32_t i = 0; i < count; ++i) {
                    const std::uint32_t number = i + 1;
                    std::memcpy(&rec[std::size_t(i) * E1_REC_SIZE[level]], &number, level == 4 ? 4 : 2);
                }
                WriteBytes(Path(p, level), rec);
            }
        }
    }

    // The whole-session record of a port (record 0 the session, 1..5 the norm durations).
    std::vector<std::uint8_t> Record(int port, int record = 0) const {
        return {m_full[port].begin() + record * 300, m_full[port].begin() + record * 300 + 300};
    }
    void SetRecord(int port, const std::vector<std::uint8_t>& rec, int record = 0) {
        std::memcpy(&m_full[port][std::size_t(record) * 300], rec.data(), 300);
    }
    void Write() const {
        for (int p = 0; p < 2; ++p)
            WriteBytes(Path(p, 5), m_full[p]);
    }
    // Maps the session's files into the source (mode byte 4 must be set by the owner).
    bool Load(CMainSource& ms) const {
        Write();
        ms.LoadTwoCanalData(m_folder + u"TwoCanalSetup.ini", 4);
        bool any = false;
        for (int p = 0; p < 2; ++p) {
            ms.LoadCanalData(p, m_folder + (p == 0 ? u"ACanalSetup.ini" : u"BCanalSetup.ini"), 4);
            int level = 0;
            any |= ms.LoadSavedFile(m_folder, p, 1, level) != 0;
        }
        return any;
    }
    const CString& Folder() const { return m_folder; }
    const std::string& LinuxFolder() const { return m_linux; }
    std::string Path(int port, int level) const {
        const std::u16string n = CArchiveFiles::GetFileName(port, level);
        return m_linux + "/" + std::string(n.begin(), n.end());
    }

private:
    std::string m_linux;
    CString m_folder;
    std::vector<std::uint8_t> m_full[2];
};

} // namespace tables_session
