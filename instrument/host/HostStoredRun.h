// What the JTF and MTJ registrations share when they open a stored run: the
// session folder with its data version, and the time the run ended.
#pragma once

#include <platform/ui.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace q5host {

// The session folder with its backslash; `version` is the data version its
// two-port set-up was written with (0 when it cannot be read).
CString StoredRunFolder(const CString& sessionFolder, BYTE& version);

// The end of a stored run: the session's start ("SysTime.ini") plus the
// run's seconds; the zero time when the start cannot be read.
SYSTEMTIME StoredRunEnd(const CString& folder, int seconds);

// The bytes of a stored run's record file (a Windows path) and the number of
// its records that may be read: as many as its header's first word counts,
// its length holds after the header and a run can have.
std::vector<char> StoredRunRecords(const CString& path, std::size_t headerBytes, std::size_t recordBytes,
                                   std::size_t& count);

// The points of a stored run's record file.
template <class Point>
std::vector<Point> StoredRunPoints(const CString& path, std::size_t headerBytes) {
    std::size_t count = 0;
    const std::vector<char> bytes = StoredRunRecords(path, headerBytes, sizeof(Point), count);
    std::vector<Point> points(count);
    if (count)
        std::memcpy(points.data(), bytes.data() + headerBytes, count * sizeof(Point));
    return points;
}

} // namespace q5host
