/*
 * Serves fixed-size records from two mapped files: a stored one that is only viewed, and the one
 * being recorded, which is remapped one record longer on each append. Opening checks the header
 * words against the file length before any record is handed out. The mode byte behind m_pMode then
 * decides whether GetRecordPtr and GetRecordsCount answer from the live frame and dynamic view or
 * from the static view. OpenDynamic must succeed before AddDynamicRecord is called, and each
 * append unmaps the old view, so pointers taken from it earlier are no longer valid.
 */
#include "MemoFile.h"

#include "CL.h"
#include "MemoFileMap.h"
#include "StorageFault.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Process-wide counter of static opens: every static mapping gets its own name.
std::atomic<int> s_staticOpens{0};

std::uint32_t ReadWord(const BYTE* view, int i) {
    std::uint32_t v;
    std::memcpy(&v, view + 4 * i, sizeof v);
    return v;
}

void WriteWord(BYTE* view, int i, std::uint32_t v) { std::memcpy(view + 4 * i, &v, sizeof v); }

} // namespace

// Both sides start with the same record size; OpenStatic replaces the static one when the file's
// header carries its own.
CMemoFile::CMemoFile(int recordSize, int headerWords)
    : m_iHeaderWords(headerWords), m_iRecSizeSt(recordSize), m_iRecSizeDn(recordSize) {}

CMemoFile::CMemoFile(const CMemoFile& other) { *this = other; }

CMemoFile& CMemoFile::operator=(const CMemoFile& other) {
    if (this == &other)
        return *this;
    m_pMode = other.m_pMode;
    m_iHeaderWords = other.m_iHeaderWords;
    m_iRecSizeSt = other.m_iRecSizeSt;
    m_iRecSizeDn = other.m_iRecSizeDn;
    m_iCountSt = other.m_iCountSt;
    m_iCountDn = other.m_iCountDn;
    m_pViewSt = other.m_pViewSt;
    m_pViewDn = other.m_pViewDn;
    m_pLive = other.m_pLive;
    m_iLiveStride = other.m_iLiveStride;
    m_strPathSt = other.m_strPathSt;
    m_strPathDn = other.m_strPathDn;
    m_dwLengthSt = other.m_dwLengthSt;
    m_dwErrorDn = other.m_dwErrorDn;
    // The copy only borrows the views, so its closing just forgets the pointers. They stay valid
    // only while the owning object keeps the files mapped.
    m_bOwnsSt = false;
    m_bOwnsDn = false;
    return *this;
}

CMemoFile::~CMemoFile() {
    // The destructor runs this class's own closing, as the slots do not
    // reach a derived class any more.
    CMemoFile::CloseStatic();
    CMemoFile::CloseDynamic();
}

CString CMemoFile::MappingName(const CString& path, const CString& suffix) {
    const int slash = path.ReverseFind(_T('\\'));
    int dot = path.ReverseFind(_T('.'));
    // A point inside a folder name is not an extension, so the whole file name is then kept. For
    // "\X\REC.dat" the slash is at 2 and the point at 6, so suffix "DN" gives "RECDN".
    if (dot <= slash)
        dot = path.GetLength();
    return path.Mid(slash + 1, dot - slash - 1) + suffix;
}

void CMemoFile::CloseStatic() {
    if (m_pViewSt) {
        // The pointer is kept when unmapping fails, while a borrowed view is dropped without
        // unmapping. The count goes to zero in either case, so GetRecordPtr stops handing out
        // stored records.
        if (!m_bOwnsSt || UnmapReportingFailure(m_pViewSt))
            m_pViewSt = nullptr;
    }
    m_iCountSt = 0;
}

void CMemoFile::CloseDynamic() {
    if (m_pViewDn) {
        if (!m_bOwnsDn || UnmapReportingFailure(m_pViewDn))
            m_pViewDn = nullptr;
    }
    m_iCountDn = 0;
}

int CMemoFile::OpenStatic(const CString& path, bool writable) {
    m_strPathSt = path;
    CloseStatic();
    CString suffix;
    suffix.Format(_T("ST%d"), s_staticOpens.fetch_add(1));
    const CString name = MappingName(path, suffix);
    m_iCountSt = 0;
    m_dwLengthSt = 0;
    if (CL::FileExists(path) == 0)
        return -1;
    DWORD length = 0;
    // A stored file is never created nor grown by viewing it.
    BYTE* view = static_cast<BYTE*>(MapExistingFile(path, name, writable, length));
    if (!view)
        return -1;
    m_pViewSt = view;
    m_bOwnsSt = true;
    m_dwLengthSt = length;
    // A negative word count is taken as zero here, so that the conversion to DWORD cannot turn it
    // into a huge header.
    const DWORD header = 4u * DWORD(m_iHeaderWords > 0 ? m_iHeaderWords : 0);
    if (m_iHeaderWords < 1 || length < header) {
        CloseStatic();
        return -1;
    }
    // The size stored in the file wins over the constructor's. A word with its top bit set turns
    // negative in the conversion and is refused just below.
    if (m_iHeaderWords > 1)
        m_iRecSizeSt = int(ReadWord(view, 1));
    if (m_iRecSizeSt <= 0) {
        CloseStatic();
        return -1;
    }
    const std::uint32_t count = ReadWord(view, 0);
    if (count == 0 || (count & 0x80000000u)) {
        CloseStatic();
        return -1;
    }
    m_iCountSt = int(count);
    // The division drops a partial record at the end. With an 8-byte header, 100-byte records and
    // a count of 3, lengths 308 and 350 both give 0, while 408 gives 3. On a mismatch the view and
    // the count stay open, which OpenStaticCounted builds on.
    return (length - header) / DWORD(m_iRecSizeSt) == count ? 0 : int(count);
}

int CMemoFile::OpenStaticCounted(const CString& path) {
    const int r = OpenStatic(path, false);
    if (r <= 0)
        return r;
    // Only a length mismatch gets here. With a count of 5, an 8-byte header and 100-byte records,
    // a length of 708 holds 7 records and leaves 5, while a length of 350 leaves 3.
    m_iCountSt = CountedRecords(m_dwLengthSt, m_iHeaderWords, m_iRecSizeSt, m_iCountSt);
    if (m_iCountSt == 0) {
        CloseStatic();
        return -1;
    }
    return 0;
}

int CMemoFile::CountedRecords(DWORD length, int headerWords, int recordSize, std::int64_t count) {
    const std::uint64_t header = 4u * std::uint64_t(std::max(headerWords, 0));
    // The header check must come before the subtraction below, which is unsigned and would wrap
    // for a shorter file.
    if (recordSize <= 0 || count <= 0 || length < header)
        return 0;
    const std::uint64_t whole = (length - header) / std::uint64_t(recordSize);
    return int(std::min<std::uint64_t>({whole, std::uint64_t(count), 0x7FFFFFFFu}));
}

// Maps the dynamic file at the exact size for count records. It does not release an earlier view,
// so callers unmap first.
int CMemoFile::GetMappingForWriteDn(int count) {
    if (count < 0 || m_iRecSizeDn < 0 || m_iHeaderWords < 0)
        return 0;
    // Computed in 64 bits so that a product beyond the DWORD range is refused below instead of
    // wrapping to a small mapping.
    const std::uint64_t size = std::uint64_t(count) * std::uint64_t(m_iRecSizeDn) + 4u * std::uint64_t(m_iHeaderWords);
    if (size == 0 || size > 0xFFFFFFFFull)
        return 0;
    const CString name = MappingName(m_strPathDn, _T("DN"));
    m_pViewDn = static_cast<BYTE*>(
        CL::GetFileMappingForWrite(&m_strPathDn, DWORD(size), name, MEMO_MEM_BASE + 1, nullptr));
    m_bOwnsDn = true;
    // The error is read before anything else is called, since a later system call could replace
    // it.
    if (!m_pViewDn) {
        // The card refused the file or its growth: a storage failure of the
        // recording, never the end of the program.
        m_dwErrorDn = ::GetLastError();
        CStorageFault::Report(m_dwErrorDn);
        return 0;
    }
    // A file without records still gets a zeroed header, so its count reads 0 until the first
    // append.
    if (count == 0 && m_iHeaderWords > 0)
        std::memset(m_pViewDn, 0, 4u * std::size_t(m_iHeaderWords));
    return 1;
}

int CMemoFile::OpenDynamic(const CString& path) {
    m_strPathDn = path;
    CloseDynamic();
    // Records already in a sound file stay and are appended to: starting the
    // count anew would leave old records behind the new ones and make the
    // whole file unreadable for the static side.
    int keep = 0;
    const DWORD length = CL::FileExists(path);
    const DWORD header = 4u * DWORD(m_iHeaderWords > 0 ? m_iHeaderWords : 0);
    if (length > 0 && m_iHeaderWords > 0 && m_iRecSizeDn > 0 && length >= header) {
        DWORD mapped = 0;
        BYTE* view = static_cast<BYTE*>(MapExistingFile(path, nullptr, false, mapped));
        if (view && mapped >= header) {
            const std::uint32_t count = ReadWord(view, 0);
            const bool sizeOk = m_iHeaderWords < 2 || ReadWord(view, 1) == std::uint32_t(m_iRecSizeDn);
            // The length must match to the byte, which is stricter than OpenStatic: a count of 3
            // with an 8-byte header and 100-byte records needs exactly 308 bytes.
            if (sizeOk && count != 0 && !(count & 0x80000000u) &&
                std::uint64_t(mapped) == header + std::uint64_t(count) * std::uint64_t(m_iRecSizeDn))
                keep = int(count);
        }
        // The checking view has to go before the file is removed or mapped for writing; a null
        // view is accepted here.
        UnmapReportingFailure(view);
    }
    if (keep == 0 && length > 0) {
        // Anything else in the file is not a readable record file: start it anew.
        CL::RemoveWithoutSaving(&path);
    }
    // Clearing the error lets AddDynamicRecord work again after an earlier refusal.
    m_dwErrorDn = 0;
    if (!GetMappingForWriteDn(keep)) {
        // A file made here that could not take its header is not left empty.
        if (keep == 0 && CL::FileExists(path) == 0)
            ::DeleteFile(path);
        return 0;
    }
    m_iCountDn = keep;
    return 1;
}

// Appends by unmapping the file, mapping it one record longer, then writing the header and the new
// record. The stored count rises only once the longer mapping exists.
int CMemoFile::AddDynamicRecord(const void* record, int prefixLength, const void* prefix) {
    // After a storage failure the file keeps the records it holds.
    if (m_iRecSizeDn <= 0 || m_strPathDn.IsEmpty() || m_dwErrorDn != 0)
        return 0;
    const int count = m_iCountDn + 1;
    if (m_pViewDn && UnmapReportingFailure(m_pViewDn))
        m_pViewDn = nullptr;
    m_pViewDn = nullptr;
    if (!GetMappingForWriteDn(count)) {
        // The records already written stay in view, at the file's old length.
        const DWORD error = m_dwErrorDn;
        // m_iCountDn still has its old value here, so this maps the file at its previous length.
        if (m_iCountDn > 0 && GetMappingForWriteDn(m_iCountDn))
            m_dwErrorDn = error;
        return 0;
    }
    m_iCountDn = count;
    if (m_iHeaderWords > 0)
        WriteWord(m_pViewDn, 0, std::uint32_t(count));
    if (m_iHeaderWords > 1)
        WriteWord(m_pViewDn, 1, std::uint32_t(m_iRecSizeDn));
    // The new record is the last one: with a two-word header, 100-byte records and a count of 3 it
    // starts at byte 8 + 200 = 208.
    BYTE* at = m_pViewDn + 4 * std::size_t(m_iHeaderWords) + std::size_t(count - 1) * std::size_t(m_iRecSizeDn);
    // The prefix is clamped to the record, and record must supply the rest: for a size of 100 and
    // a prefix of 8, 92 bytes are read from it.
    int p = prefixLength < 0 ? 0 : (prefixLength > m_iRecSizeDn ? m_iRecSizeDn : prefixLength);
    if (p > 0 && prefix)
        std::memcpy(at, prefix, std::size_t(p));
    if (record)
        std::memcpy(at + p, record, std::size_t(m_iRecSizeDn - p));
    return 1;
}

// Expects an index of zero or more. With an 8-byte header, 100-byte records and 350 bytes mapped,
// index 2 ends at 308 and passes, while index 3 ends at 408 and fails.
bool CMemoFile::StaticRecordInFile(int index) const {
    const std::uint64_t end = 4u * std::uint64_t(m_iHeaderWords) + (std::uint64_t(index) + 1) * std::uint64_t(m_iRecSizeSt);
    return end <= m_dwLengthSt;
}

// In live mode index 0 is the current frame and recorded records start at 1; in stored mode
// records start at 0. subIndex steps through the live buffer only and is ignored for records in
// files.
BYTE* CMemoFile::GetRecordPtr(int index, int subIndex) {
    if (index < 0 || !m_pMode)
        return nullptr;
    const BYTE mode = *m_pMode;
    if (mode == 1) {
        if (index == 0)
            return m_pLive ? m_pLive + std::ptrdiff_t(subIndex) * m_iLiveStride : nullptr;
        if (index <= m_iCountDn && m_pViewDn)
            return m_pViewDn + 4 * std::size_t(m_iHeaderWords) + std::size_t(index - 1) * std::size_t(m_iRecSizeDn);
        return nullptr;
    }
    if (mode == 4) {
        // A record past the end of the file is never handed out, whatever the header says.
        if (index < m_iCountSt && m_pViewSt && m_iRecSizeSt > 0 && StaticRecordInFile(index))
            return m_pViewSt + 4 * std::size_t(m_iHeaderWords) + std::size_t(index) * std::size_t(m_iRecSizeSt);
        return nullptr;
    }
    return nullptr;
}

// In live mode the current frame is not counted, so valid indices run from 0 to the count itself;
// in stored mode they end one below it.
int CMemoFile::GetRecordsCount() const {
    if (!m_pMode)
        return 0;
    if (*m_pMode == 1)
        return m_iCountDn;
    if (*m_pMode == 4)
        return m_iCountSt;
    return 0;
}

// The buffer stays the caller's and must outlive its use here; stride is in bytes.
void CMemoFile::SetFramePtr(BYTE* buffer, int stride) {
    m_pLive = buffer;
    m_iLiveStride = stride;
}
