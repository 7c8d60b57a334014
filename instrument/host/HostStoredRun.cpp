/*
 * Reads back a stored run: finds its session folder and data version, works out when the run
 * ended, and loads a record file together with a record count bounded by the file's own length.
 */
#include "HostStoredRun.h"

#include "BDialog.h"
#include "CL.h"
#include "JTSetupRecord.h"

#include <platform/paths.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace q5host {

CString StoredRunFolder(const CString& sessionFolder, BYTE& version) {
    CString folder = sessionFolder;
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'\\')
        folder += u'\\';
    BYTE kind = 255;
    version = 0;
    CL::GetRegFromTwoCanalData(folder + u"TwoCanalSetup.ini", kind, &version);
    return folder;
}

SYSTEMTIME StoredRunEnd(const CString& folder, int seconds) {
    SYSTEMTIME stored{};
    SYSTEMTIME start{};
    // Years before 1970 are refused because CTime counts from 1970; the zero time goes back
    // instead.
    if (CBDialog::ReadSysTimeOnly(folder + u"SysTime.ini", start) && start.wYear >= 1970) {
        const CTime end = CTime(start) + CTimeSpan(seconds);
        end.GetAsSystemTime(stored);
    }
    return stored;
}

std::vector<char> StoredRunRecords(const CString& path, std::size_t headerBytes, std::size_t recordBytes,
                                   std::size_t& count) {
    std::ifstream in(q5::MapPath(std::u16string_view(path.GetString())), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    count = 0;
    if (bytes.size() < headerBytes || headerBytes < sizeof(std::uint32_t) || recordBytes == 0)
        return bytes;
    std::uint32_t counted = 0;
    std::memcpy(&counted, bytes.data(), sizeof counted);
    // Whole records after the header: 100 bytes with a 16-byte header and 8-byte records hold 10,
    // and the last 4 bytes are left out of the count.
    const std::size_t held = (bytes.size() - headerBytes) / recordBytes;
    count = std::min<std::size_t>({counted, held, jtlists::kMaxPoints});
    return bytes;
}

} // namespace q5host
