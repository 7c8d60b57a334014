#include "BaseDataThread.h"

#include "Address.h"
#include "CL.h"
#include "DataD.h"
#include "LF.h"
#include "MainSource.h"
#include "RecordingFolder.h"
#include "StorageFault.h"

#include <platform/ui.h>

#include <cstring>

namespace {

// Writes a whole small record that other writers may open at the same time:
// no box, no sharing refusal; false when it was not written.
bool WriteShared(const CString& path, const void* record, DWORD size) {
    auto open = [&] {
        return ::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE f = open();
    if (f == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_PATH_NOT_FOUND && CL::MyCreateDirectory(path))
        f = open();
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = ::WriteFile(f, record, size, &written, nullptr) && written == size;
    ::CloseHandle(f);
    return ok;
}

constexpr short kMsgStorage = 1015;
constexpr LPCTSTR kStorageText = _T("SD_Card отсутствует или мало памяти. Сохранение невозможно.");
constexpr std::uint32_t kSaveInterval[DT_LEVELS] = {1, 60, 900, 3600, 0};
constexpr LPCTSTR kNoFreeNameText = _T("Папки сеанса с %s по %s уже существуют. Сохранение невозможно.");

// The same time one second later, across minutes, days, months and years.
bool NextSecond(SYSTEMTIME& st)
{
    FILETIME ft;
    if (!::SystemTimeToFileTime(&st, &ft))
        return false;
    ULARGE_INTEGER t;
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    t.QuadPart += 10000000ull;  // 100 ns units
    ft.dwLowDateTime = t.LowPart;
    ft.dwHighDateTime = t.HighPart;
    return ::FileTimeToSystemTime(&ft, &st) != FALSE;
}

// The day and session folders of a time, as "2026_12_14\09_05_07".
CString SessionName(const SYSTEMTIME& st)
{
    CString sub;
    CL::SysTimeToPath(st, sub);
    const int day = sub.Find(u'\\') + 1;
    return sub.Mid(day, sub.GetLength() - 1 - day);
}

} // namespace

IMPLEMENT_DYNCREATE(CBaseDataThread, CWinThread)

BEGIN_MESSAGE_MAP(CBaseDataThread, CWinThread)
END_MESSAGE_MAP()

CBaseDataThread::CBaseDataThread()
{
    std::memset(m_CanalData, 0, sizeof(m_CanalData));
    std::memset(&m_TwoCanalData, 0, sizeof(m_TwoCanalData));
    std::memset(&m_ToSave, 0, sizeof(m_ToSave));
    for (int level = 0; level < DT_LEVELS; ++level) {
        m_uMapped[level] = 0;
        m_uStep[level] = 0;
        m_uRecSize[level] = 1;
        m_uInterval[level] = 0;
        m_pView[0][level] = m_pView[1][level] = nullptr;
    }
}

CBaseDataThread::~CBaseDataThread()
{
    CStorageFault::StopListening(this);
    UnmarkFolder();
}

void CBaseDataThread::SetDataSource(CMainSource* source)
{
    m_pSource = source;
}

void CBaseDataThread::InitData(unsigned char usage)
{
    if (!m_pSource)
        return;
    m_CanalData[0] = m_pSource->m_CanalData[0];
    m_CanalData[1] = m_pSource->m_CanalData[1];
    m_TwoCanalData = m_pSource->m_TwoCanalData;
    if (usage == 2) {
        // One line on both ports: B measures as A, but keeps its own insertion.
        const tagInsertionPart own = m_CanalData[1].ins;
        m_CanalData[1] = m_CanalData[0];
        m_CanalData[1].ins = own;
    }
}

void CBaseDataThread::SetFolder(const CString& folder)
{
    if (folder.IsEmpty())
        UnmarkFolder();
    {
        std::lock_guard<std::mutex> lock(m_folderLock);
        m_strFolder = folder;
        // Before the session's first file: the archive totals store no cache
        // in it while it is written (RecordingFolder.h).
        if (!folder.IsEmpty() && m_strMarked.IsEmpty()) {
            m_strMarked = folder;
            MarkRecordingFolder(folder);
        }
    }
    // While the thread has a session folder, the other writers' storage
    // failures come to it as its own.
    if (folder.IsEmpty()) {
        CStorageFault::StopListening(this);
    } else {
        const DWORD thread = m_nThreadID;
        CStorageFault::Listen(this, [thread](DWORD error) {
            ::PostThreadMessage(thread, WM_DATATHREAD_STORAGE, WPARAM(error), 0);
        });
    }
}

// This thread's mark goes when it stops writing the session; whoever files
// the session keeps its own mark until then.
void CBaseDataThread::UnmarkFolder()
{
    std::lock_guard<std::mutex> lock(m_folderLock);
    if (!m_strMarked.IsEmpty())
        UnmarkRecordingFolder(m_strMarked);
    m_strMarked.Empty();
}

void CBaseDataThread::OnStorageReport(DWORD error)
{
    if (m_bStorageFailed.load() || GetSavingFolderName().IsEmpty())
        return;
    if (m_dwStorageError.load() == 0)
        m_dwStorageError = error;
    CheckMemStorage(nullptr, false);
}

CString CBaseDataThread::GetSavingFolderName() const
{
    std::lock_guard<std::mutex> lock(m_folderLock);
    return m_strFolder;
}

void CBaseDataThread::GetDataFileName(int port, int level, CString& out) const
{
    CString folder = GetSavingFolderName();
    CDataD::GetSavingFileName(&folder, port, level, out);
}

void CBaseDataThread::InitSaving(unsigned portMask, const tagToSaveData* toSave, const tagTIME_VERS& timeVers,
                                 bool createFiles)
{
    if (toSave)
        std::memcpy(&m_ToSave, toSave, sizeof(m_ToSave));
    else
        std::memset(&m_ToSave, 0, sizeof(m_ToSave));
    // A root without its terminator ends at the record's end.
    m_ToSave.szRoot[std::size(m_ToSave.szRoot) - 1] = 0;

    // The start written is that of the folder's name, which may be a later second.
    tagTIME_VERS start = timeVers;
    const CString base = CString(m_ToSave.szRoot) + CAddress::COMMON_SAVING_FOLDER();
    CString folder;
    const DWORD made = MakeSessionFolder(base, start.st, folder);
    if (made != 0) {
        // No card, one that takes no folder, or no free name: nothing is made.
        m_dwStorageError = made;
        if (made == ERROR_ALREADY_EXISTS)
            m_strRefusal.Format(kNoFreeNameText, SessionName(timeVers.st).GetString(),
                                SessionName(start.st).GetString());
        CheckMemStorage(nullptr, false);
        return;
    }
    m_bOwnFolder = true;
    SetFolder(folder);

    CString path;
    CDataD::GetSysTimeFileName0(folder, path);
    if (!CL::SaveIniFileFullFN(path, &start, sizeof(start))) {
        // A card that takes no file: nothing of the session is kept.
        if (m_dwStorageError.load() == 0)
            m_dwStorageError = ::GetLastError();
        CheckMemStorage(nullptr, true);
        return;
    }
    // The same start in the mapping folder: the archive browser's last
    // session is found from it. Another recorder may write it at the same
    // moment; a failure there keeps the session and shows nothing.
    CDataD::GetSysTimeFileName(path);
    WriteShared(path, &start, sizeof(start));

    for (int level = 0; level < DT_LEVELS; ++level) {
        m_uInterval[level] = kSaveInterval[level];
        m_uMapped[level] = m_uStep[level];
    }

    for (int port = 0; port < 2; ++port) {
        tagCanalData cd = m_CanalData[port];
        cd.iSec = m_iCurrentSec.load();
        CDataD::GetCanalSetupFileName(port, path, &folder);
        CL::SaveIniFileFullFN(path, &cd, sizeof(cd));
        m_uSaving[port] = (portMask >> port) & 1u;
        if (!createFiles || !m_uSaving[port])
            continue;
        for (int level = 0; level < DT_LEVELS; ++level) {
            GetDataFileName(port, level, path);
            CL::MyCreateDirectory(path);
            if (!m_pView[port][level])
                m_pView[port][level] = MapLevelFile(port, level);
            if (!CheckMemStorage(m_pView[port][level], true))
                return;
        }
    }
    SetViewPointerS();
}

BYTE* CBaseDataThread::MapLevelFile(int port, int level)
{
    CString path, name;
    GetDataFileName(port, level, path);
    CDataD::GetSaveMappingName(port, level, name);
    return MapFileForWrite(path, m_uMapped[level], name);
}

BYTE* CBaseDataThread::MapFileForWrite(const CString& path, std::uint32_t length, const CString& mappingName)
{
    // The layer claims the blocks of the growth before the view exists.
    ::SetLastError(0);
    CString file = path;
    auto* view = static_cast<BYTE*>(CL::GetFileMappingForWrite(&file, length, mappingName, CL::NO_MEM_CHECK));
    if (!view && m_dwStorageError.load() == 0)
        m_dwStorageError = ::GetLastError();
    return view;
}

bool CBaseDataThread::UnmapView(void* view)
{
    if (!view)
        return true;
    if (::UnmapViewOfFile(view))
        return true;
    CL::MyFormatMessage(::GetLastError(), _T("UnmapView"));
    return false;
}

HWND CBaseDataThread::MainWindowHandle()
{
    CWnd* main = GetMainWnd();
    HWND h = main ? main->GetSafeHwnd() : nullptr;
    return h && ::IsWindow(h) ? h : nullptr;
}

bool CBaseDataThread::CheckMemStorage(void* view, bool removeFolder)
{
    if (view)
        return true;
    m_bStorageFailed = true;
    EndOfSaveFiles();
    const CString folder = GetSavingFolderName();
    // Only the folder this thread made: never another session's.
    if (removeFolder && m_bOwnFolder && !folder.IsEmpty())
        CL::RemoveDir(folder);
    m_bOwnFolder = false;
    SetFolder(CString());
    if (!m_strRefusal.IsEmpty()) {
        CDataD::PMMessBox(m_strRefusal, MB_ICONERROR);
        return false;
    }
    CLF::LFMessage(nullptr, kMsgStorage, DT_LOG_SOURCE, 0, nullptr);
    CDataD::PMMessBox(kStorageText, MB_ICONERROR);
    return false;
}

DWORD CBaseDataThread::MakeSessionFolder(const CString& base, SYSTEMTIME& start, CString& folder)
{
    SYSTEMTIME st = start;
    for (int name = 0; name < DT_SESSION_NAMES; ++name) {
        // A later name must still read back as a session's start.
        SYSTEMTIME next = st, read{};
        CString sub;
        if (name > 0 && !NextSecond(next))
            break;
        CL::SysTimeToPath(next, sub);
        if (name > 0 && !CL::PMReadSystemTimeFromPath(&sub, read))
            break;
        st = next;
        const CString path = base + sub;
        const CString own = path.Left(path.GetLength() - 1);
        // The month and day folders are shared; the session's own folder is
        // made here or not at all, so that no two recordings share it.
        CL::MyCreateDirectory(own);
        if (::CreateDirectoryW(own, nullptr)) {
            start = st;
            folder = path;
            return 0;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_ALREADY_EXISTS)
            return error ? error : DWORD(ERROR_PATH_NOT_FOUND);
    }
    start = st;  // the last name tried
    return ERROR_ALREADY_EXISTS;
}

void CBaseDataThread::EndOfSaveFiles()
{
    EndOfSecFileS();
    for (int port = 0; port < 2; ++port) {
        if (!m_uSaving[port])
            continue;
        for (int level = 1; level < DT_LEVELS; ++level)
            EndOfSaveFile(port, level);
        m_uSaving[port] = 0;
    }
}

void CBaseDataThread::EndOfSecFileS() {}

void CBaseDataThread::EndOfSaveFile(int, int) {}

void CBaseDataThread::SetViewPointerS()
{
    if (!m_pSource)
        return;
    for (int port = 0; port < 2; ++port) {
        if (!m_uSaving[port])
            continue;
        for (int level = 0; level < DT_LEVELS; ++level) {
            if (m_uRecSize[level] != 0)
                m_pSource->SetViewPointer(port, level, m_uMapped[level] / m_uRecSize[level], m_pView[port][level]);
        }
    }
}

CBaseDataThread::ViewLock::ViewLock(CMainSource* source) : m_pSource(source)
{
    if (m_pSource)
        m_pSource->m_csView.Lock();
}

CBaseDataThread::ViewLock::~ViewLock()
{
    if (m_pSource)
        m_pSource->m_csView.Unlock();
}

bool CBaseDataThread::LevelFull(int level, std::uint64_t index) const
{
    // A mapping is kept longer than its last written record by more than a
    // whole record; otherwise it grows before that record is written.
    const std::int64_t size = m_uRecSize[level];
    return std::int64_t{m_uMapped[level]} - size <= size * std::int64_t(index);
}

void CBaseDataThread::ResizeSecSaveMapping(int s)
{
    if (s >= 0 && LevelFull(0, std::uint32_t(s)))
        GrowLevelFile(0, std::uint32_t(s));
}

void CBaseDataThread::ResizeMHDSaveMapping(int m)
{
    if (m < 0)
        return;
    const std::uint64_t mm = std::uint32_t(m);
    const std::uint64_t needed[DT_LEVELS] = {0, mm + 2, (mm + 1) / 15 + 1, (mm + 1) / 60 + 1, (mm + 1) / 1440 + 1};
    for (int level = 1; level < DT_LEVELS; ++level) {
        if (LevelFull(level, needed[level]) && !GrowLevelFile(level, needed[level]))
            return;
    }
}

bool CBaseDataThread::GrowLevelFile(int level, std::uint64_t index)
{
    if (m_uStep[level] == 0)
        return false;
    ViewLock lock(m_pSource);
    while (LevelFull(level, index)) {
        if (std::uint64_t{m_uMapped[level]} + m_uStep[level] > 0xFFFFFFFFull)
            return CheckMemStorage(nullptr, false);  // beyond what a file of the card holds
        m_uMapped[level] += m_uStep[level];
    }
    // Only the files this thread writes: a port that is on but not saved has
    // no file to grow.
    for (int port = 0; port < 2; ++port) {
        if (!m_uSaving[port] || !m_pView[port][level])
            continue;
        UnmapView(m_pView[port][level]);
        m_pView[port][level] = MapLevelFile(port, level);
        if (m_pSource)
            m_pSource->SetViewPointer(port, level, m_uMapped[level] / m_uRecSize[level], m_pView[port][level]);
        if (!CheckMemStorage(m_pView[port][level], false))
            return false;
    }
    return true;
}

BOOL CBaseDataThread::InitInstance()
{
    return TRUE;
}

int CBaseDataThread::ExitInstance()
{
    CStorageFault::StopListening(this);
    EndOfSaveFiles();
    UnmarkFolder();
    if (HWND main = MainWindowHandle())
        ::PostMessage(main, WM_DATATHREAD_EXIT, 0, 0);
    ::Sleep(DT_EXIT_PAUSE_MS);
    return CWinThread::ExitInstance();
}

BOOL CBaseDataThread::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_DATATHREAD_STORAGE) {
        OnStorageReport(DWORD(pMsg->wParam));
        return TRUE;
    }
    if (pMsg->message == WM_DATATHREAD_DESTROY) {
        try {
            ExitInstance();
        } catch (CException* e) {
            CL::ExceptionMessage(e, _T("WM_DATATHREAD_DESTROY"));
            e->Delete();
            return FALSE;
        }
        AfxEndThread(DT_EXIT_CODE);
    }
    return CWinThread::PreTranslateMessage(pMsg);
}
