// CBaseDataThread: the common base of the data threads that record a session.
// A user-interface thread without a window: it receives one message per
// measured second and writes the session folder. The base owns the folder and
// its first files ("SysTime.ini", the two port set-up files), the write
// mappings of the per-level statistics files of both ports, their growth while
// the session runs, their publication to the data source, the reaction to a
// missing or full storage card, and the thread's end.
//
// One object records one session; its second counter only grows.
//
// How the main program starts a recording (the order matters):
//   1. CDataThread* t = static_cast<CDataThread*>(
//          AfxBeginThread(RUNTIME_CLASS(CDataThread)));   // or the cable thread
//   2. t->SetDataSource(&mainSource);          // before every other call
//   3. t->InitData(channelUsage);              // copies the live set-up
//   4. t->InitSaving(portMask, &toSave, timeVers, true);
//      portMask: bit 0 port A, bit 1 port B (usually the ports that are on);
//      toSave.szRoot: the storage card's root, e.g. u"\\SD_CARD";
//      timeVers: session start and versions, written as "SysTime.ini".
//      Afterwards GetSavingFolderName() is the session folder, or empty when
//      the card was missing or full (event 1015 logged, message box posted)
//      or no free folder name was left (message box posted).
//   5. Name the thread to the acquisition thread (WM_FTDI_SET_DATATHREAD), so
//      that WM_DATATHREAD_FRAME arrives once a second.
// The session folder: named by the start second, and made by this thread
// (a folder that exists, another session's or another recorder's, is never
// written into nor removed): when the start second's name is taken, the
// next second's is tried, up to DT_SESSION_NAMES names; the start time
// written as "SysTime.ini" is that of the name taken. Only the folder the
// thread made is removed when the start fails.
// Growing files: every file a data thread writes through a mapping is
// mapped, and grown, only through CBaseDataThread::MapFileForWrite (the level
// files through GrowLevelFile, which calls it). The layer's CreateFileMapping
// claims the file's blocks on the card before the view exists, so a full or
// failing card is a null view there, which CheckMemStorage turns into the
// storage failure: event 1015, the card message, the files cut to what they
// hold, saving ended. The other writers of the session (the shot files, the
// voice-channel and cable stores, the set-up histories) report a card that
// refuses them through CStorageFault: while the thread has a session folder
// their report comes as WM_DATATHREAD_STORAGE and ends saving the same way.
// A failed thread handles and posts no further second;
// StorageFailed() and StorageError() tell the main program why it stopped.
// Ending: post WM_DATATHREAD_DESTROY to the thread (m_nThreadID). The files
// are ended and cut, WM_DATATHREAD_EXIT is posted to the main window, the
// thread pauses 200 ms (the platform Sleep) and ends with exit code 7,
// deleting the object. Do not touch the object after posting the message.
#pragma once

#include "CanalData.h"
#include "EngineMessages.h"

#include <platform/kernel.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

class CMainSource;

#pragma pack(push, 1)
// What the main program gives InitSaving: a word of its own (carried, not
// used by the data threads), then the storage card's root path, zero-terminated.
struct tagToSaveData {
    std::uint32_t uWord;
    WCHAR szRoot[30];
};
#pragma pack(pop)
static_assert(sizeof(tagToSaveData) == 64);
static_assert(offsetof(tagToSaveData, szRoot) == 4);

// Per-level file arrays cover the second, minute, 15-minute, hour and day files.
constexpr int DT_LEVELS = 5;
// Event source of the data threads in the event log.
constexpr BYTE DT_LOG_SOURCE = 14;
// Exit code of a data thread ended by WM_DATATHREAD_DESTROY.
constexpr UINT DT_EXIT_CODE = 7;
// Pause after the exit notice, in milliseconds.
constexpr DWORD DT_EXIT_PAUSE_MS = 200;
// Names a session folder may take: its start second and the seconds after it.
constexpr int DT_SESSION_NAMES = 60;

class CBaseDataThread : public CWinThread {
    DECLARE_DYNCREATE(CBaseDataThread)

protected:
    CBaseDataThread();
    ~CBaseDataThread() override;

public:
    CBaseDataThread(const CBaseDataThread&) = delete;
    CBaseDataThread& operator=(const CBaseDataThread&) = delete;

    // Must precede every other call.
    void SetDataSource(CMainSource* source);
    // Copies the data source's live set-up of both ports and the common part;
    // with usage 2 (both ports measure one line) port B takes port A's record
    // except its own error and defect insertion.
    virtual void InitData(unsigned char usage);
    // Opens the session folder and its files; see the start of this header.
    virtual void InitSaving(unsigned portMask, const tagToSaveData* toSave, const tagTIME_VERS& timeVers,
                            bool createFiles);

    // A copy of the session folder (ends with a backslash; empty when none).
    CString GetSavingFolderName() const;
    // Seconds handled so far (the index of the next second).
    int GetCurrentSec() const { return m_iCurrentSec.load(); }
    // Whether saving ended in a storage failure, and the layer's error code
    // of the mapping or file that failed (0 when none was given).
    bool StorageFailed() const { return m_bStorageFailed.load(); }
    DWORD StorageError() const { return m_dwStorageError.load(); }

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    // The statistics file of a port and level 0..5 in the session folder.
    void GetDataFileName(int port, int level, CString& out) const;
    // True when the view exists; otherwise saving ends (event 1015, message
    // box, the folder removed when asked and made by this thread) and false.
    virtual bool CheckMemStorage(void* view, bool removeFolder);
    virtual void EndOfSaveFiles();
    virtual void EndOfSecFileS();
    virtual void EndOfSaveFile(int port, int level);
    virtual void SetViewPointerS();
    // Grows the second files before second s is written.
    void ResizeSecSaveMapping(int s);
    // Grows the minute, 15-minute, hour and day files for minute m (0-based).
    void ResizeMHDSaveMapping(int m);
    // Whether a level's mapping must grow before record index is written.
    bool LevelFull(int level, std::uint64_t index) const;
    // Grows a level's files of the saving ports in whole steps until record
    // index fits; false on a storage failure (saving has ended then).
    bool GrowLevelFile(int level, std::uint64_t index);

    // The data source's view lock, when there is a data source.
    class ViewLock {
    public:
        explicit ViewLock(CMainSource* source);
        ~ViewLock();
        ViewLock(const ViewLock&) = delete;
        ViewLock& operator=(const ViewLock&) = delete;

    private:
        CMainSource* m_pSource;
    };

    // Maps a port's level file for writing at the level's mapped length.
    BYTE* MapLevelFile(int port, int level);
    // Maps (or grows and maps anew) a file of the session for writing at the
    // given length; the one way a data thread grows a file. Null when the
    // card cannot hold it; the layer's error is kept for StorageError().
    BYTE* MapFileForWrite(const CString& path, std::uint32_t length, const CString& mappingName);
    // Unmaps a view; a failure is shown with "UnmapView". True when unmapped.
    static bool UnmapView(void* view);
    // Another writer's storage failure (WM_DATATHREAD_STORAGE): saving ends
    // with its error unless it has ended already.
    void OnStorageReport(DWORD error);
    // The main window, or null when there is none.
    HWND MainWindowHandle();
    void SetFolder(const CString& folder);
    void UnmarkFolder();
    // Makes the session folder below base for the start time, or under the
    // next free second's name (start then holds its time). 0, or the
    // layer's error (ERROR_ALREADY_EXISTS: every name was taken).
    static DWORD MakeSessionFolder(const CString& base, SYSTEMTIME& start, CString& folder);

    CMainSource* m_pSource = nullptr;
    std::atomic<int> m_iCurrentSec{0};
    std::atomic<bool> m_bStorageFailed{false};
    std::atomic<DWORD> m_dwStorageError{0};
    // Seconds at which the running minute, 15-minute, hour and day restarted.
    int m_iStart[4] = {0, 0, 0, 0};
    int m_iLastSavedSec = -1;
    tagCanalData m_CanalData[2];
    tagTwoCanalData m_TwoCanalData;
    std::uint32_t m_uSaving[2] = {0, 0};
    tagToSaveData m_ToSave;
    CString m_strFolder;
    mutable std::mutex m_folderLock;  // the folder is read from the main program's thread
    CString m_strMarked;              // the folder this thread marked as being recorded (under the lock)
    // Per level: mapped length, growth step, record size (bytes), save interval (s).
    std::uint32_t m_uMapped[DT_LEVELS];
    std::uint32_t m_uStep[DT_LEVELS];
    std::uint32_t m_uRecSize[DT_LEVELS];
    std::uint32_t m_uInterval[DT_LEVELS];
    BYTE* m_pView[2][DT_LEVELS];
    bool m_bOwnFolder = false;  // the folder was made by this thread
    CString m_strRefusal;       // why saving was refused, when not the card

    DECLARE_MESSAGE_MAP()
};
