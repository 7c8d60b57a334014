#include "DelLogDlg.h"

#include "CL.h"
#include "LF.h"
#include "LogStatusList.h"

#include <platform/kernel.h>
#include <platform/msgbox.h>

#include <cstdint>
#include <cstring>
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
    bool Open(const CString& path) {
        h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return h != INVALID_HANDLE_VALUE;
    }
    // The whole file; false when fewer bytes arrive than its length.
    bool ReadAll(std::vector<BYTE>& out) const {
        DWORD high = 0;
        const DWORD size = GetFileSize(h, &high);
        if (size == INVALID_FILE_SIZE || high != 0)
            return false;
        out.resize(size);
        DWORD got = 0;
        if (SetFilePointer(h, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
            return false;
        return size == 0 || (ReadFile(h, out.data(), size, &got, nullptr) && got == size);
    }
    // Writes the bytes from the start and cuts the file after them.
    bool Rewrite(const std::vector<BYTE>& bytes) const {
        if (SetFilePointer(h, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
            return false;
        DWORD written = 0;
        const DWORD size = static_cast<DWORD>(bytes.size());
        if (size != 0 && (!Write(h, bytes.data(), size, &written) || written != size))
            return false;
        return SetEndOfFile(h) != FALSE;
    }
};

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
    DeleteRange(CL::PMSaveDate(&first), CL::PMSaveDate(&second));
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
    std::vector<BYTE> oldLog, oldDat;
    if (!log.ReadAll(oldLog) || !dat.ReadAll(oldDat)) {
        AfxMessageBox(u"Error reading data File");
        return false;
    }

    // The kept records with their words; bytes past the last whole record
    // or word stay at the end of their file as they were.
    constexpr std::size_t kRecord = sizeof(tagLF_StructMessage);
    const std::size_t records = oldLog.size() / kRecord;
    const std::size_t words = oldDat.size() / sizeof(std::int32_t);
    std::vector<BYTE> newLog, newDat;
    newLog.reserve(oldLog.size());
    newDat.reserve(oldDat.size());
    std::size_t word = 0;
    bool dropped = false;
    for (std::size_t i = 0; i < records; ++i) {
        tagLF_StructMessage r;
        std::memcpy(&r, oldLog.data() + i * kRecord, kRecord);
        const std::size_t begin = std::min(word, words);
        word += r.bCount;
        const std::size_t end = std::min(word, words);
        if (r.iTime >= from && r.iTime < to) {
            dropped = true;
            continue;
        }
        newLog.insert(newLog.end(), oldLog.begin() + std::ptrdiff_t(i * kRecord),
                      oldLog.begin() + std::ptrdiff_t((i + 1) * kRecord));
        newDat.insert(newDat.end(), oldDat.begin() + std::ptrdiff_t(begin * 4), oldDat.begin() + std::ptrdiff_t(end * 4));
    }
    newLog.insert(newLog.end(), oldLog.begin() + std::ptrdiff_t(records * kRecord), oldLog.end());
    newDat.insert(newDat.end(), oldDat.begin() + std::ptrdiff_t(std::min(word, words) * 4), oldDat.end());

    if (dropped) {
        if (!log.Rewrite(newLog)) {
            log.Rewrite(oldLog);
            AfxMessageBox(CString(u"Couldn't create  file ") + logPath);
            return false;
        }
        if (!dat.Rewrite(newDat)) {
            dat.Rewrite(oldDat);
            log.Rewrite(oldLog);
            AfxMessageBox(CString(u"Couldn't create  file ") + datPath);
            return false;
        }
    }
    MessageBoxW(nullptr, u"OK", u"Удаление данных", MB_OK | MB_ICONINFORMATION);
    return true;
}
