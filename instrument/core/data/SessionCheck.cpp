// Consistency check of a stored session's statistics files, and the repair of
// the first 15-minute, hour and day records that old software wrote wrongly.
#include "ArchiveFiles.h"
#include "CL.h"
#include "DataD.h"
#include "E1FandS.h"
#include "SessionFiles.h"

#include <platform/msgbox.h>

#include <algorithm>
#include <cstring>

using namespace session_files;

namespace {

constexpr UINT kMissing = 0xFE000001u;
constexpr UINT kMaxSessionSeconds = 3888000;  // 45 days
constexpr BYTE kFixedRecordsMark = 0x49;        // sessions from this mark on need no repair

// A whole file mapped for writing; unmapped when it goes.
class MappedFile {
public:
    MappedFile(const CString& path, LPCTSTR name) {
        DWORD size = 0;
        m_view = static_cast<BYTE*>(CL::GetFileMappingForWrite(&path, 0, name, CL::NO_MEM_CHECK, &size));
        m_length = m_view ? size : 0;
    }
    ~MappedFile() {
        if (m_view && !::UnmapViewOfFile(m_view))
            CL::MyFormatMessage(::GetLastError(), u"UnmapView");
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    BYTE* View() const { return m_view; }
    DWORD Length() const { return m_length; }

private:
    BYTE* m_view = nullptr;
    DWORD m_length = 0;
};

// A file opened for reading single records: the check touches only the
// records it compares, never whole files.
class RecordFile {
public:
    explicit RecordFile(const CString& path)
        : m_file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr)) {
        if (m_file != INVALID_HANDLE_VALUE) {
            const DWORD size = ::GetFileSize(m_file, nullptr);
            m_length = size == INVALID_FILE_SIZE ? 0 : size;
        }
    }
    ~RecordFile() {
        if (m_file != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_file);
    }
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }
    DWORD Length() const { return m_length; }
    // The bytes at the offset; false when they are not all there.
    bool Read(DWORD offset, void* out, DWORD size) const {
        DWORD got = 0;
        return IsOpen() && std::uint64_t(offset) + size <= m_length &&
               ::SetFilePointer(m_file, LONG(offset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
               ::ReadFile(m_file, out, size, &got, nullptr) && got == size;
    }
    UINT Word(DWORD offset, DWORD width) const {
        BYTE b[4] = {};
        Read(offset, b, width);
        return width == 4 ? Read32(b) : Read16(b);
    }

private:
    HANDLE m_file;
    DWORD m_length = 0;
};

// -1 missing, 0 empty, 1 holds bytes.
int FileState(const CString& path, DWORD& length) {
    length = 0;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    length = data.nFileSizeHigh ? 0xFFFFFFFF : data.nFileSizeLow;
    return length == 0 ? 0 : 1;
}

// Shows the box of a missing or empty file; true when the file holds bytes.
bool PresentOrShown(const CString& path, DWORD& length) {
    int state = FileState(path, length);
    if (state > 0)
        return true;
    CString text = state < 0 ? CString(u"Отсутствует  файл\n") : CString(u"Пустой файл \n");
    AfxMessageBox(text + path, MB_ICONERROR);
    return false;
}

void Inform(bool show, const CString& text) {
    if (show)
        AfxMessageBox(text, MB_ICONINFORMATION);
}

UINT CeilDiv(UINT a, UINT b) { return a / b + (a % b != 0); }

// The session file of one port: 0 fine, -2 implausible seconds count, -3 not
// mappable, kMissing missing or empty. seconds receives its count.
UINT CheckSessionFile(const CString& folder, int port, UINT& seconds) {
    seconds = 0;
    CString path;
    CDataD::GetSavingFileName(&folder, port, 5, path);
    DWORD length = 0;
    if (!PresentOrShown(path, length))
        return kMissing;
    RecordFile file(path);
    if (!file.IsOpen())
        return UINT(-3);
    // A file too short to hold the count holds a count of 0.
    seconds = file.Length() >= 8 ? file.Word(4, 4) : 0;
    return seconds < 60 || seconds > kMaxSessionSeconds ? UINT(-2) : 0;
}

UINT CheckSeconds(const CString& path, UINT sessionSeconds, bool show) {
    DWORD length = 0;
    if (!PresentOrShown(path, length))
        return kMissing;
    RecordFile file(path);
    if (!file.IsOpen())
        return 0;
    const UINT n = std::min<UINT>(file.Length() / 28, sessionSeconds);
    if (n == 0)
        return 1;
    UINT result = 0;
    const UINT first = file.Word(16, 4) >> 10;
    if (first != 1) {
        CString text;
        text.Format(u"\nBad First SecTime = %d in SecFile %s ", int(first), static_cast<LPCTSTR>(path));
        Inform(show, text);
        ++result;
    }
    if ((file.Word((n - 1) * 28 + 16, 4) >> 10) != n) {
        CString text;
        text.Format(u"Файл секундных данных %s  некорректен", static_cast<LPCTSTR>(path));
        Inform(show, text);
        ++result;
    }
    return result;
}

// Levels 1..4: the number of the last record the session implies. A level
// without a whole record is inconsistent (1).
UINT CheckInterval(const CString& path, int level, UINT sessionSeconds, bool show) {
    static const TCHAR* const kTexts[5] = {nullptr, u"Файл минутных данных %s  некорректен",
                                           u"Файл 15мин или часовых данных %s  некорректен",
                                           u"Файл 15мин или часовых данных %s  некорректен", u"Файл %s  некорректен"};
    DWORD length = 0;
    if (FileState(path, length) <= 0)
        return 1;
    RecordFile file(path);
    if (!file.IsOpen())
        return 0;
    const UINT size = E1_REC_SIZE[level];
    const UINT n = std::min<UINT>(file.Length() / size, CeilDiv(sessionSeconds, E1_LEVEL_SECONDS[level]));
    if (n == 0)
        return 1;
    const UINT number = file.Word((n - 1) * size, level == 4 ? 4 : 2);
    const bool ok = number == (level == 4 ? n : (n & 0xFFFF));
    if (ok)
        return 0;
    CString text;
    text.Format(kTexts[level], static_cast<LPCTSTR>(path));
    Inform(show, text);
    return 1;
}

// Writes the record over the first record of the file when it differs;
// true when it was written. Missing, empty, short or read-only files are
// left alone. mapped tells whether the file could be mapped at all.
bool ReplaceFirstRecord(const CString& path, const void* record, UINT size, bool& mapped) {
    mapped = false;
    DWORD length = 0;
    if (FileState(path, length) <= 0)
        return false;
    MappedFile file(path, u"Saved File Mapping");
    if (!file.View())
        return false;
    mapped = true;
    if (file.Length() < size || std::memcmp(file.View(), record, size) == 0)
        return false;
    std::memcpy(file.View(), record, size);
    return true;
}

// Rebuilds the first 15-minute, hour and day records of a port from its
// minutes, as the current software writes them.
void RepairFirstRecords(const CString& folder, int port, UINT sessionSeconds) {
    CString path;
    CDataD::GetSavingFileName(&folder, port, 1, path);
    DWORD length = 0;
    if (FileState(path, length) <= 0)
        return;
    RecordFile minutes(path);
    if (!minutes.IsOpen())
        return;
    const UINT n = std::min<UINT>(minutes.Length() / 108, CeilDiv(sessionSeconds, 60));
    auto minute = [&](UINT i) {
        tagErrorsStampMnt m{};
        minutes.Read(i * UINT(sizeof m), &m, sizeof m);
        return m;
    };
    auto rebuild = [&](UINT count, auto& record, auto add) {
        for (UINT i = 0; i < std::min(n, count); ++i) {
            tagErrorsStampMnt m = minute(i);
            add(&m, &record);
        }
        record.SetNumber(1);
    };

    tagErrorsStampHour quarter;
    CE1FandS::NullHourData(&quarter, true);
    rebuild(15, quarter, [](const tagErrorsStampMnt* m, tagErrorsStampHour* h) { CE1FandS::E1AddMntToHour(m, h, true); });
    bool mapped = false;
    CDataD::GetSavingFileName(&folder, port, 2, path);
    if (!ReplaceFirstRecord(path, &quarter, sizeof quarter, mapped))
        return;

    tagErrorsStampHour hour;
    CE1FandS::NullHourData(&hour, true);
    rebuild(60, hour, [](const tagErrorsStampMnt* m, tagErrorsStampHour* h) { CE1FandS::E1AddMntToHour(m, h, true); });
    CDataD::GetSavingFileName(&folder, port, 3, path);
    ReplaceFirstRecord(path, &hour, sizeof hour, mapped);
    if (!mapped)
        return;

    tagErrorsStampMax day;
    CE1FandS::NullMaxData(&day, true);
    rebuild(1440, day, [](const tagErrorsStampMnt* m, tagErrorsStampMax* d) { CE1FandS::E1AddMntToMax(m, d, true); });
    CDataD::GetSavingFileName(&folder, port, 4, path);
    ReplaceFirstRecord(path, &day, sizeof day, mapped);
}

} // namespace

int CE1FandS::E1SavedFileAnalyze(LPCTSTR folderIn, int firstLevel, int ports, bool show) {
    if (ports < 1 || ports > 3)
        return -1;
    const CString folder = SessionFolder(folderIn);
    UINT seconds[2] = {};
    UINT sum = 0;
    for (int port = 0; port < 2; ++port)
        if (ports & (1 << port))
            sum += CheckSessionFile(folder, port, seconds[port]);
    if (sum != 0) {
        Inform(show, u"Файл итоговых данных некорректен");
        return int(sum);
    }

    BYTE kind = 255;
    BYTE mark = 0;
    CL::GetRegFromTwoCanalData(folder + u"TwoCanalSetup.ini", kind, &mark);
    if (mark == 0) {
        int v1 = 0;
        int v2 = 0;
        CDataD::ReadProductFileVers0(folder, &v1, &v2);
        // Unsigned: the version file may hold any number; only the low byte counts.
        mark = BYTE(unsigned(v2) + 16u * unsigned(v1));
    }
    const int from = std::max(firstLevel, 0);
    for (int port = 0; port < 2; ++port) {
        if (!(ports & (1 << port)))
            continue;
        for (int level = from; level <= 4; ++level) {
            CString path;
            CDataD::GetSavingFileName(&folder, port, level, path);
            sum += level == 0 ? CheckSeconds(path, seconds[port], show)
                              : CheckInterval(path, level, seconds[port], show);
        }
        if (from <= 1 && kind != 1 && mark < kFixedRecordsMark)
            RepairFirstRecords(folder, port, seconds[port]);
    }
    return int(sum);
}
