// The cut of a recording's files when its close is stuck and the program is
// ended: each statistics file of the session is cut to the whole records of
// the seconds its second file proves, as the data thread's own end cuts
// them, so that the session opens with what it recorded. It runs on the
// layer's signal thread while the close may hold any lock: plain file calls
// on paths mapped beforehand, nothing of the layer.
#pragma once

#include <platform/base.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace q5host {

// A close that takes no step for this long is stuck: a repeated end signal
// then cuts the files and ends the program. The data thread's end, which is
// bounded, counts as steps while it runs.
constexpr std::uint32_t kStuckCloseMs = 5000;

class CSessionCut {
public:
    // The session folder (Windows form); the ports that save (bit 0 A, bit 1
    // B); the cable kind (0: an E1 session with its jitter file).
    CSessionCut(const CString& folder, unsigned ports, int cableKind);

    // The seconds the main window was told of: the length when a second
    // file proves nothing.
    void NoteSeconds(int seconds) { m_seconds.store(seconds, std::memory_order_relaxed); }

    // Cuts every file that is longer than its records; never lengthens one.
    void Cut() const;

private:
    struct File {
        std::string path;        // Linux path
        std::uint32_t size;      // bytes of a record
        std::uint32_t span;      // seconds of a record (1: the second file)
        int port;                // 0, 1; -1 the jitter file (the longer port's seconds)
    };
    // The seconds a port's second file holds: its last record numbered as
    // its place, counted from the end.
    std::uint32_t ProvenSeconds(int port) const;

    std::vector<File> m_files;
    std::string m_second[2];        // each port's second file ("" when it does not save)
    std::uint32_t m_numberOffset = 16; // where a second record keeps its number
    int m_numberShift = 10;           // and how far it is shifted
    std::uint32_t m_secondSize = 28;
    std::atomic<int> m_seconds{0};
};

} // namespace q5host
