#include "DelLogDlg.h"

#include "CL.h"
#include "LF.h"
#include "LogFileIo.h"
#include "LogStatusList.h"
#include "TreeWalk.h"

#include <platform/kernel.h>
#include <platform/msgbox.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

CDelLogDlg::Writer& CurrentWriter() {
    static CDelLogDlg::Writer writer;
    return writer;
}

BOOL Write(HANDLE h, const void* data, DWORD size, DWORD* written) {
    if (CurrentWriter())
        return CurrentWriter()(h, data, size, written);
    return WriteFile(h, data, size, written, nullptr);
}

// A file held for reading and writing with no sharing.
struct Held {
    HANDLE h = INVALID_HANDLE_VALUE;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    // A link is refused: rewriting through it would change a file that may
    // lie outside the instrument's folder and is not the instrument's log.
    bool Open(const CString& path) {
        if (treewalk::IsLink(path))
            return false;
        h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return h != INVALID_HANDLE_VALUE;
    }
    // The first bytes.size() bytes; false when fewer arrive.
    bool Read(std::vector<BYTE>& bytes) const {
        return bytes.empty() || tobrix::ReadAt(h, 0, bytes.data(), DWORD(bytes.size())) == bytes.size();
    }
    // Writes the bytes from the start; cut after them, the file ends there.
    bool Rewrite(const std::vector<BYTE>& bytes, bool cut) const {
        if (SetFilePointer(h, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
            return false;
        DWORD written = 0;
        const DWORD size = static_cast<DWORD>(bytes.size());
        if (size != 0 && (!Write(h, bytes.data(), size, &written) || written != size))
            return false;
        return !cut || SetEndOfFile(h) != FALSE;
    }
};

void TooLong() {
    CString text;
    text.Format(u"Журнал длиннее %d записей: удаление невозможно, файлы не изменены",
                int(CLogStatusList::kMaxRecords));
    MessageBoxW(nullptr, text, u"Tobrix", MB_OK | MB_ICONERROR);
}

// The packed time of a picked day at 00:00:00. A day past either end of the
// 32-bit scale (March 1940, October 2073) would wrap round to another day
// inside it; it is held to that end instead, so that a wide range deletes
// what it covers and a range out there deletes nothing.
int PackedDay(const CTime& day) {
    const int packed = CL::PMSaveDate(&day);
    SYSTEMTIME picked{}, back{};
    day.GetAsSystemTime(picked);
    CL::PMRestoreTime(packed, back);
    if (back.wYear == picked.wYear && back.wMonth == picked.wMonth && back.wDay == picked.wDay)
        return packed;
    return picked.wYear < 2007 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
}

} // namespace

CDelLogDlg::CDelLogDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CDelLogDlg::SetWriter(Writer writer) { CurrentWriter() = std::move(writer); }

BOOL CDelLogDlg::OnCommand(WPARAM w, LPARAM l) {
    if (LOWORD(w) == IDC_DELETE && HIWORD(w) == BN_CLICKED) {
        OnDelete();
        return TRUE;
    }
    return CDialog::OnCommand(w, l);
}

void CDelLogDlg::OnDelete() {
    CTime first, second;
    CL::PM_GetPickerWndTime(::GetDlgItem(m_hWnd, IDC_FROM), first);
    CL::PM_GetPickerWndTime(::GetDlgItem(m_hWnd, IDC_TO), second);
    DeleteRange(PackedDay(first), PackedDay(second));
}

bool CDelLogDlg::DeleteRange(int from, int to) {
    if (to < from) {
        MessageBoxW(nullptr, u"Неправильно заданы времена ?", u"Tobrix", MB_OK | MB_ICONERROR);
        return false;
    }
    const CString logPath = CLogStatusList::LogPath();
    const CString datPath = CLogStatusList::WordsPath();
    if (!CLogStatusList::FilesPresent())
        return false;
    Held log, dat;
    if (!log.Open(logPath)) {
        AfxMessageBox(CString(u"Couldn't open  file ") + logPath);
        return false;
    }
    if (!dat.Open(datPath)) {
        AfxMessageBox(CString(u"Couldn't open  file ") + datPath);
        return false;
    }
    // Only whole records are read, and only the words they refer to, both
    // within the viewer's bound; a longer log is left as it is.
    constexpr std::size_t kRecord = sizeof(tagLF_StructMessage);
    constexpr std::size_t kWord = sizeof(std::int32_t);
    const std::int64_t logLength = tobrix::FileLength(log.h);
    const std::int64_t datLength = tobrix::FileLength(dat.h);
    const std::int64_t records = std::max<std::int64_t>(logLength, 0) / std::int64_t(kRecord);
    if (records > CLogStatusList::kMaxRecords) {
        TooLong();
        return false;
    }
    std::vector<BYTE> oldLog(std::size_t(records) * kRecord);
    if (logLength < 0 || datLength < 0 || !log.Read(oldLog)) {
        AfxMessageBox(u"Error reading data File");
        return false;
    }
    std::int64_t referred = 0;
    for (std::size_t i = 0; i < oldLog.size(); i += kRecord)
        referred += oldLog[i];
    if (referred > CLogStatusList::kMaxWords) {
        TooLong();
        return false;
    }
    const std::size_t words = std::size_t(std::min(referred, datLength / std::int64_t(kWord)));
    std::vector<BYTE> oldDat(words * kWord);
    if (!dat.Read(oldDat)) {
        AfxMessageBox(u"Error reading data File");
        return false;
    }

    // The kept records with their words. Bytes past the last whole record
    // and words no record refers to are not kept: a record appended after
    // them would be read shifted.
    std::vector<BYTE> newLog, newDat;
    newLog.reserve(oldLog.size());
    newDat.reserve(oldDat.size());
    std::size_t word = 0;
    for (std::size_t at = 0; at < oldLog.size(); at += kRecord) {
        tagLF_StructMessage r;
        std::memcpy(&r, oldLog.data() + at, kRecord);
        const std::size_t begin = std::min(word, words);
        word += r.bCount;
        const std::size_t end = std::min(word, words);
        if (r.iTime >= from && r.iTime < to)
            continue;
        newLog.insert(newLog.end(), oldLog.begin() + std::ptrdiff_t(at), oldLog.begin() + std::ptrdiff_t(at + kRecord));
        newDat.insert(newDat.end(), oldDat.begin() + std::ptrdiff_t(begin * kWord),
                      oldDat.begin() + std::ptrdiff_t(end * kWord));
    }

    // A failed write puts the bytes read back; what lay past them was not
    // touched unless the cut after a complete write succeeded.
    if (std::int64_t(newLog.size()) != logLength || std::int64_t(newDat.size()) != datLength) {
        if (!log.Rewrite(newLog, true)) {
            log.Rewrite(oldLog, false);
            AfxMessageBox(CString(u"Couldn't create  file ") + logPath);
            return false;
        }
        if (!dat.Rewrite(newDat, true)) {
            dat.Rewrite(oldDat, false);
            log.Rewrite(oldLog, false);
            AfxMessageBox(CString(u"Couldn't create  file ") + datPath);
            return false;
        }
    }
    MessageBoxW(nullptr, u"OK", u"Удаление данных", MB_OK | MB_ICONINFORMATION);
    return true;
}
