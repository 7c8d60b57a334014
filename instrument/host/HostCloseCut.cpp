/*
 * Shortens the files of an interrupted session to whole records. The constructor maps each path
 * and notes its record size and period, so that Cut needs only plain file calls. Cut first finds
 * how many seconds each port's second file proves, then derives every file's length from that
 * count.
 */
#include "HostCloseCut.h"

#include "AnalogData.h"
#include "ArchiveFiles.h"
#include "DataD.h"

#include <platform/paths.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace q5host {

namespace {

// The periods of the minute, 15-minute, hour and day files of both kinds.
constexpr std::uint32_t kCutSpans[4] = {60, 900, 3600, 86400};
// How far from a second file's end its last proven record is looked for:
// well beyond one growth of the file.
constexpr std::uint64_t kProofWindowBytes = 8u << 20;

std::string LinuxPath(const CString& path) { return q5::MapPath(std::u16string_view(path.GetString())); }

// A file of the session, never followed through a link; -1 when it is none.
int OpenSessionFile(const std::string& path, int flags) {
    // O_NONBLOCK keeps the open from waiting if the path is a pipe; O_NOFOLLOW makes it fail on a
    // symbolic link, and the check below turns away whatever is not a regular file.
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

CSessionCut::CSessionCut(const CString& folder, unsigned ports, int cableKind) {
    const bool cable = cableKind != 0;
    if (cable) {
        // The cable thread keeps channel A; its records begin with their number.
        ports &= 1;
        // These replace the E1 defaults (28 bytes, number at byte 16 above 10 low bits) and must
        // be set before the loop below, which copies m_secondSize into the file list.
        m_secondSize = std::uint32_t(CDataA::ARecordSize0(cableKind));
        m_numberOffset = 0;
        m_numberShift = 0;
    }
    const std::uint32_t levelSize = cable ? std::uint32_t(CDataA::ARecordSizeN(cableKind)) : 0;
    for (int port = 0; port < 2; ++port) {
        if (!(ports & (1u << port)))
            continue;
        for (int level = 0; level <= 4; ++level) {
            CString path;
            CDataD::GetSavingFileName(&folder, port, level, path);
            // Level 0 is the second file; levels 1 to 4 take their periods from kCutSpans, one
            // place lower. A cable session uses one record size for all four.
            const std::uint32_t size = level == 0 ? m_secondSize : cable ? levelSize : E1_REC_SIZE[level];
            m_files.push_back({LinuxPath(path), size, level == 0 ? 1u : kCutSpans[level - 1], port});
            if (level == 0)
                m_second[port] = m_files.back().path;
        }
    }
    if (!cable) {
        CString path;
        CDataD::GetSavingFileNameJ(&folder, path);
        // The jitter file belongs to neither port, hence -1: 8 bytes for each second of the longer
        // port.
        m_files.push_back({LinuxPath(path), 8, 1, -1});
    }
}

// Searches backwards for a record whose stored number equals its one-based place. In an E1 file,
// record 5 has its word at byte 4 * 28 + 16 = 128, and it counts when that word shifted right by
// 10 gives 5. A zero-filled tail never matches, because places start at 1.
std::uint32_t CSessionCut::ProvenSeconds(int port) const {
    const int fd = m_second[port].empty() ? -1 : OpenSessionFile(m_second[port], O_RDONLY);
    if (fd < 0)
        return std::uint32_t(std::max(m_seconds.load(std::memory_order_relaxed), 0));
    struct stat st {};
    ::fstat(fd, &st);
    const std::uint64_t records = std::uint64_t(st.st_size) / m_secondSize;
    // Bounds the search: with 28-byte records at most 299,593 are tried, so a long file cannot
    // hold up the ending.
    const std::uint64_t lowest =
        records > kProofWindowBytes / m_secondSize ? records - kProofWindowBytes / m_secondSize : 0;
    std::uint32_t proven = 0;
    for (std::uint64_t n = records; n > lowest && proven == 0; --n) {
        std::uint32_t word = 0;
        const off_t at = off_t((n - 1) * m_secondSize + m_numberOffset);
        if (::pread(fd, &word, sizeof word, at) != ssize_t(sizeof word))
            break;
        if ((word >> m_numberShift) == n)
            proven = std::uint32_t(n);
    }
    ::close(fd);
    return proven;
}

void CSessionCut::Cut() const {
    // Both ports are measured before any file is cut, since the second files are themselves in the
    // list and the jitter file needs the longer count.
    std::uint32_t seconds[2] = {};
    for (int port = 0; port < 2; ++port)
        if (!m_second[port].empty())
            seconds[port] = ProvenSeconds(port);
    const std::uint32_t longest = std::max(seconds[0], seconds[1]);
    for (const File& f : m_files) {
        const std::uint64_t s = f.port < 0 ? longest : seconds[f.port];
        // Rounds up so that a period only partly recorded keeps its record: 61 seconds give (61 +
        // 59) / 60 = 2 minute records.
        const std::uint64_t length = (s + f.span - 1) / f.span * f.size;
        const int fd = OpenSessionFile(f.path, O_WRONLY);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && std::uint64_t(st.st_size) > length) {
            [[maybe_unused]] const int cut = ::ftruncate(fd, off_t(length));
        }
        ::close(fd);
    }
}

} // namespace q5host
