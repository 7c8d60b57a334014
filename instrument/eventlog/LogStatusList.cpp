/*
 * Reads log records and their words from two files opened side by side and turns each row into
 * text and a colour. Load scans the records in order, keeps those that Passes accepts, and notes
 * for each where its words begin. GetText and GetColor later work from what was loaded, so rows
 * can be drawn with the files closed. An incremental load goes on from the counts the last one
 * left, and therefore needs the same filter as before.
 */
#include "LogStatusList.h"

#include "Address.h"
#include "CL.h"
#include "LogFileIo.h"

#include <platform/msgbox.h>

#include <algorithm>
#include <limits>

namespace {

constexpr int kMaxShownWords = 5;
constexpr short kTimeOnlyMessage = 902;
constexpr int kCategoryWidth = 1022;
// Records read at a time.
constexpr std::int64_t kChunkRecords = 4096;

bool FileExists(const CString& path) {
    const DWORD a = GetFileAttributesW(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

HANDLE OpenShared(const CString& path) {
    // Write sharing lets another program go on appending while the viewer holds the file.
    const HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        AfxMessageBox(CString(u"Couldn't open  file ") + path);
    return h;
}

// Whole records of the log, at most the bound.
std::int64_t RecordsOf(HANDLE h) {
    const std::int64_t length = std::max<std::int64_t>(tobrix::FileLength(h), 0);
    return std::min<std::int64_t>(length / std::int64_t(sizeof(tagLF_StructMessage)), CLogStatusList::kMaxRecords);
}

void CloseIf(HANDLE& h) {
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
}

} // namespace

CLogStatusList::CLogStatusList() : CObjectStore(sizeof(tagLogItem)) {}

CLogStatusList::~CLogStatusList() { Close(); }

CString CLogStatusList::LogPath() { return CAddress::KORVANE_FOLDER() + u"\\error.log"; }
CString CLogStatusList::WordsPath() { return CAddress::KORVANE_FOLDER() + u"\\error.dat"; }
bool CLogStatusList::FilesPresent() { return FileExists(LogPath()) && FileExists(WordsPath()); }

// Either both files end up open or neither. The result 0 stands for failure and for an empty log
// alike, so Load tests IsOpen instead.
int CLogStatusList::Open() {
    Close();
    if (!FilesPresent())
        return 0;
    m_hLog = OpenShared(LogPath());
    if (m_hLog == INVALID_HANDLE_VALUE)
        return 0;
    m_hDat = OpenShared(WordsPath());
    if (m_hDat == INVALID_HANDLE_VALUE) {
        CloseIf(m_hLog);
        return 0;
    }
    return static_cast<int>(RecordsOf(m_hLog));
}

void CLogStatusList::Close() {
    CloseIf(m_hLog);
    CloseIf(m_hDat);
}

int CLogStatusList::CurrentRecordCount() {
    if (!FilesPresent())
        return 0;
    if (IsOpen())
        return static_cast<int>(RecordsOf(m_hLog));
    // Opened here and not with OpenShared, which would show a message box on failure.
    const HANDLE h = CreateFileW(LogPath(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    const std::int64_t records = RecordsOf(h);
    CloseHandle(h);
    return static_cast<int>(records);
}

// A source of 0 or more takes precedence over base. Base 2048 covers messages 2048 to 3070, both
// ends included; with include false that same range is what gets left out. When both are negative
// every record passes, even with include false.
bool CLogStatusList::Passes(const tagLF_StructMessage& record, int base, int source, bool include) {
    if (source >= 0)
        return (record.bSource == source) == include;
    if (base < 0)
        return true;
    const bool inside = record.sMessage >= base && record.sMessage <= base + kCategoryWidth;
    return inside == include;
}

void CLogStatusList::Load(int base, int source, bool include, bool incremental) {
    const bool openedHere = !IsOpen();
    if (openedHere) {
        if (!FilesPresent() || (Open(), !IsOpen()))
            return;
        incremental = false;
    }
    const std::int64_t whole = std::max<std::int64_t>(tobrix::FileLength(m_hLog), 0) / sizeof(tagLF_StructMessage);
    const std::int64_t recordCount = std::min(whole, kMaxRecords);
    const std::int64_t datWords = std::max<std::int64_t>(tobrix::FileLength(m_hDat), 0) / sizeof(std::int32_t);
    // A log cut since the last load (a deletion) is read again from the start.
    if (incremental && (m_nRecords < 0 || recordCount < m_nRecords || datWords < std::int64_t(m_Words.size())))
        incremental = false;
    if (!incremental) {
        CObjectStore::Clear();
        m_Words.clear();
        m_llNextWord = 0;
        m_nRecords = 0;
    }

    // The new records a chunk at a time; the store grows by doubling, never
    // beyond the bound.
    std::int64_t next = m_nRecords;
    std::vector<tagLF_StructMessage> chunk;
    while (next < recordCount) {
        chunk.resize(std::size_t(std::min(kChunkRecords, recordCount - next)));
        const DWORD bytes = tobrix::ReadAt(m_hLog, next * std::int64_t(sizeof(tagLF_StructMessage)), chunk.data(),
                                           DWORD(chunk.size() * sizeof(tagLF_StructMessage)));
        // A record that arrived only in part is dropped here and, as next counts whole records,
        // read again by a later load.
        const std::size_t got = bytes / sizeof(tagLF_StructMessage);
        if (GetCapacity() < GetCount() + long(got))
            SetCapacity(long(std::min<std::int64_t>(std::max<std::int64_t>(2 * GetCapacity(), GetCount() + got),
                                                    kMaxRecords)));
        for (std::size_t i = 0; i < got; ++i) {
            const tagLF_StructMessage& r = chunk[i];
            if (Passes(r, base, source, include)) {
                tagLogItem item{r, static_cast<INT>(std::min<std::int64_t>(m_llNextWord, INT32_MAX))};
                Add(&item);
            }
            // Records that the filter refuses must be counted too, as their words stand in the
            // file all the same. Counts of 2, 0 and 3 give starts of 0, 2 and 2 and leave 5 for
            // the next record.
            m_llNextWord += r.bCount;
        }
        next += std::int64_t(got);
        if (got < chunk.size())
            break;
    }
    m_nRecords = static_cast<int>(next);
    // A short read also leaves records unread, but only stopping at the bound counts as cut.
    m_bCut = whole > next && next == kMaxRecords;

    // The words of the records read, as far as "error.dat" holds them and
    // the bound allows. Words that the writer has not appended yet arrive
    // with a later load; until then the row shows without them.
    const std::int64_t wanted = std::min({m_llNextWord, datWords, kMaxWords});
    const std::int64_t have = std::int64_t(m_Words.size());
    if (wanted > have) {
        m_Words.resize(std::size_t(wanted));
        const DWORD bytes = tobrix::ReadAt(m_hDat, have * std::int64_t(sizeof(std::int32_t)), m_Words.data() + have,
                                           DWORD((wanted - have) * std::int64_t(sizeof(std::int32_t))));
        // Keeps only what arrived: with 100 words held, 150 wanted and 120 bytes read, 30 are
        // added, the size becomes 130 and the next load goes on from there.
        m_Words.resize(std::size_t(have) + bytes / sizeof(std::int32_t));
    }
    if (openedHere)
        Close();
}

const tagLogItem* CLogStatusList::Item(long row) {
    const long i = RecordOfRow(row);
    if (i < 0)
        return nullptr;
    return reinterpret_cast<const tagLogItem*>(GetRecPtr(static_cast<int>(i)));
}

void CLogStatusList::GetText(long row, CString& text) {
    text.Empty();
    const tagLogItem* item = Item(row);
    if (item == nullptr || item->record.bCount > kMaxShownWords)
        return;
    // Words that "error.dat" does not hold (yet) are not shown.
    const std::int64_t first = item->iWord;
    // Load stores INT32_MAX for a start too large for iWord, so that value is not taken as a
    // position. A start of 10 with 3 words needs at least 13 words loaded.
    const bool haveWords = first + item->record.bCount <= std::int64_t(m_Words.size()) && first < INT32_MAX;
    CString message;
    CLF::GetLFMessage(&item->record, haveWords ? m_Words.data() + first : nullptr, message);
    message.Remove(u'\r');
    message.Remove(u'\n');
    SYSTEMTIME st{};
    CL::PMRestoreTime(item->record.iTime, st);
    CL::PMDateTimeFormat(&st, text, 2);
    if (item->record.sMessage != kTimeOnlyMessage)
        text += CString(u" ") + message;
}

COLORREF CLogStatusList::GetColor(long row) {
    const tagLogItem* item = Item(row);
    if (item == nullptr)
        return 0;
    // A COLORREF has blue in its high byte, so this is red and 0x800000 below is dark blue. The
    // link test comes first, so a message at or above both bounds gets red.
    if (item->record.sMessage >= LF_LINK_ERROR_BASE)
        return 0x0000FF;
    if (item->record.sMessage >= LF_MM_ERROR_BASE)
        return 0x800000;
    return 0;
}
