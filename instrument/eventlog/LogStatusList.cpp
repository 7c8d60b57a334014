#include "LogStatusList.h"

#include "Address.h"
#include "CL.h"

#include <platform/msgbox.h>

#include <algorithm>
#include <limits>

namespace {

constexpr int kMaxShownWords = 5;
constexpr short kTimeOnlyMessage = 902;
constexpr int kCategoryWidth = 1022;

bool FileExists(const CString& path) {
    const DWORD a = GetFileAttributesW(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

HANDLE OpenShared(const CString& path) {
    const HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        AfxMessageBox(CString(u"Couldn't open  file ") + path);
    return h;
}

DWORD SizeOf(HANDLE h) {
    DWORD high = 0;
    const DWORD low = GetFileSize(h, &high);
    if (low == INVALID_FILE_SIZE || high != 0)
        return low == INVALID_FILE_SIZE ? 0 : std::numeric_limits<DWORD>::max();
    return low;
}

// Reads up to size bytes at offset; the bytes that arrived.
DWORD ReadAt(HANDLE h, DWORD offset, void* data, DWORD size) {
    if (size == 0 || SetFilePointer(h, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return 0;
    DWORD got = 0;
    if (!ReadFile(h, data, size, &got, nullptr))
        return 0;
    return got;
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
    return static_cast<int>(std::min<DWORD>(SizeOf(m_hLog) / sizeof(tagLF_StructMessage), INT32_MAX));
}

void CLogStatusList::Close() {
    CloseIf(m_hLog);
    CloseIf(m_hDat);
}

int CLogStatusList::CurrentRecordCount() {
    if (!FilesPresent())
        return 0;
    DWORD length = 0;
    if (IsOpen()) {
        length = SizeOf(m_hLog);
    } else {
        const HANDLE h = CreateFileW(LogPath(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return 0;
        length = SizeOf(h);
        CloseHandle(h);
    }
    return static_cast<int>(std::min<DWORD>(length / sizeof(tagLF_StructMessage), INT32_MAX));
}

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
    const DWORD recordCount = std::min<DWORD>(SizeOf(m_hLog) / sizeof(tagLF_StructMessage), INT32_MAX);
    const DWORD wordsLength = SizeOf(m_hDat) / sizeof(std::int32_t) * sizeof(std::int32_t);
    // A log cut since the last load (a deletion) is read again from the start.
    if (incremental && (m_nRecords < 0 || recordCount < DWORD(m_nRecords) || wordsLength < m_dwWordsLength))
        incremental = false;
    DWORD firstRecord = incremental ? DWORD(m_nRecords) : 0;
    DWORD firstWordByte = incremental ? m_dwWordsLength : 0;
    if (!incremental) {
        CObjectStore::Clear();
        m_Words.clear();
        m_llNextWord = 0;
    }

    // The new words, then the new records. Words that the writer has not
    // appended yet arrive with a later load; until then the row shows
    // without them.
    m_Words.resize(wordsLength / sizeof(std::int32_t));
    const DWORD wordsRead =
        ReadAt(m_hDat, firstWordByte, m_Words.data() + firstWordByte / sizeof(std::int32_t), wordsLength - firstWordByte);
    m_Words.resize((firstWordByte + wordsRead) / sizeof(std::int32_t));
    m_dwWordsLength = static_cast<DWORD>(m_Words.size() * sizeof(std::int32_t));

    std::vector<tagLF_StructMessage> records(recordCount - firstRecord);
    const DWORD bytes = ReadAt(m_hLog, firstRecord * DWORD(sizeof(tagLF_StructMessage)), records.data(),
                               DWORD(records.size() * sizeof(tagLF_StructMessage)));
    records.resize(bytes / sizeof(tagLF_StructMessage));
    for (const tagLF_StructMessage& r : records) {
        if (Passes(r, base, source, include)) {
            tagLogItem item{r, static_cast<INT>(std::min<std::int64_t>(m_llNextWord, INT32_MAX))};
            Add(&item);
        }
        m_llNextWord += r.bCount;
    }
    m_nRecords = static_cast<int>(firstRecord + records.size());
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
    if (item->record.sMessage >= LF_LINK_ERROR_BASE)
        return 0x0000FF;
    if (item->record.sMessage >= LF_MM_ERROR_BASE)
        return 0x800000;
    return 0;
}
