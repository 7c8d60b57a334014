// CommonFTDI: the one place that knows the running acquisition thread and the
// windows that want its results (the owner's main window and up to four
// parent windows, usually of other programs). It opens and closes the thread,
// forwards commands to it and posts every result of the measurement side.
#pragma once

#include "EngineMessages.h"
#include "ExchangeBlockRecords.h"

#include "CanalData.h"

#include <platform/kernel.h>

#include <cstddef>
#include <cstdint>

struct tagJitterResult;
class CCriticalSection;
class CWinThread;

// What the opener of the acquisition thread hands over (in-process only,
// so laid out naturally).
struct tagOpenFTDIStruct {
    std::int32_t iReg;                 // registration kind; 11 opens in imitation
    tagTwoCanalData tcd;               // bytes 8..31 are the sound set-up
    tagCanalData cd[2];                // ports A and B
    tagHandState hs;
    tagDistortionStructOut dist;
    tagJitterControl jc;
    std::uint16_t usADCRate;
    tagIndicatorsControl ic;
    tagEPromData eprom;                // sent in the initialisation part
    std::uint32_t uEPromSize;          // 8192 or 16384 requests the module-memory flag
    std::uint8_t bCharge;
    std::uint8_t bCycleTS;             // 0 keeps the default 1
    std::uint8_t bFirmware;            // 0 normal, 1 calibration, 2 test
    std::uint8_t bOk;                  // set to 1 by the caller; cleared when the module cannot be opened
    tagJitterResult* pJitter;          // two jitter records
    void* pP862Result;
    CCriticalSection* pLock;           // the central state's lock
    std::uint32_t uMess[21];           // the owner's wanted messages
};

#pragma pack(push, 1)
// A parent window's wanted messages.
struct tagAddOneStruct {
    std::uint32_t uMess[21];
};

// The record forwarded to parent windows (the main window gets it with
// WM_FTDI_PARENT_RECORD and passes it on as WM_COPYDATA data). The first
// 12 bytes are the 32-bit image of a COPYDATASTRUCT; its pointer field holds
// the offset of the data (12), never an address.
struct tagFTDIParentRecord {
    std::uint32_t uCDData;     // 0: the message's wParam
    std::uint32_t uCDBytes;    // 4: bytes from offset 12: size + 12, or 16 when size is 0
    std::uint32_t uCDPointer;  // 8: 12
    std::uint32_t uMessage;    // 12
    std::uint32_t uSize;       // 16: data bytes at 24; 0 when lParam itself is carried
    std::uint32_t uIndex;      // 20: index of the receiving parent
    std::uint8_t bData[4];     // 24: size bytes, or the 4 bytes of lParam
};
#pragma pack(pop)

static_assert(sizeof(tagOpenFTDIStruct::uMess) == 84);
static_assert(offsetof(tagFTDIParentRecord, uCDBytes) == 4);
static_assert(offsetof(tagFTDIParentRecord, uCDPointer) == 8);
static_assert(offsetof(tagFTDIParentRecord, uMessage) == 12);
static_assert(offsetof(tagFTDIParentRecord, uSize) == 16);
static_assert(offsetof(tagFTDIParentRecord, uIndex) == 20);
static_assert(offsetof(tagFTDIParentRecord, bData) == 24);

class CommonFTDI {
public:
    static constexpr int kMessCount = 21;
    static constexpr int kMaxParents = 4;
    // Below this much free physical memory nothing is posted.
    static constexpr DWORD kLowMemoryBytes = 512 * 1024;

    // The target "all windows" of PostToAllParents and SendToParentsE.
    static HWND AllWindows() { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7FFFFFFF)); }

    // Opens the thread, then sets the owner's list and posts WM_FTDI_STATE
    // (wParam the ok byte). False when the thread could not be opened.
    static BOOL _OpenThreadM(tagOpenFTDIStruct* open);
    // Stops the thread (waits up to 5000 ms) and posts WM_FTDI_STATE 0.
    static void _CloseThreadM();

    // A thread message to the acquisition thread; false when there is no
    // thread or the post failed (the sender keeps and frees its heap copy).
    static BOOL PostToFTDIThread(UINT message, WPARAM wParam, LPARAM lParam);
    // Posts a result to the owner window (when it wants it) and, when parents
    // are registered, a forwarded record with size bytes copied from lParam.
    // After a post to the owner, which reads the poster's own data, it pauses
    // kOwnerPauseMs so that the owner reads them before they change.
    static void PostToAllParents(UINT message, WPARAM wParam, LPARAM lParam, DWORD size, HWND target);
    static constexpr DWORD kOwnerPauseMs = 10;
    // PostToAllParents leaving the pause to the poster, which keeps the
    // posted data unchanged for kOwnerPauseMs after the post by other means
    // than sleeping at once (the acquisition thread: its next change is a
    // tick away). True when the owner got the post.
    static bool PostLeavingThePause(UINT message, WPARAM wParam, LPARAM lParam, DWORD size, HWND target);
    // A null target means the owner window alone.
    static void PostToOneParent(HWND target, UINT message, WPARAM wParam, LPARAM lParam);
    // The owner's handling of WM_FTDI_PARENT_RECORD: WM_COPYDATA to parents.
    static void SendToParentsE(UINT message, tagFTDIParentRecord* record, HWND target);
    // Frees a record of WM_FTDI_PARENT_RECORD.
    static void FreeParentRecord(tagFTDIParentRecord* record);

    static int _AddOne_(HWND window, const tagAddOneStruct* list);
    static void _CloseOne_(HWND window);
    static void UpdateFromFTDIMessageListM(int count, const std::uint32_t* numbers);

    static int MessIndFromFTDIProg(UINT message);
    static int GetAllMessFromFTDIProg(std::uint32_t* numbers);
    static bool ResultsP862Required();
    static bool SpectrP862Required();
    static bool SinMicDynRequired();
    static bool DebugDataRequired();

    static BOOL SetFTDIProgRegistry(HWND window);
    static HWND GetFTDIProgRegistry();

    static void _SetWriteJitterData_();

    // Registry state, for the host and tests.
    static bool IsOpen();
    static HWND GetOwnerWindow();
    static CWinThread* GetThread();
    static int GetParentCount();
    static HWND GetParentWindow(int index);
    // Copies the owner's (index -1) or a parent's list of 21 numbers (0 = empty).
    static void GetWantedList(int index, std::uint32_t* numbers);

    // What the registry needs of the acquisition thread class. The default
    // operations live beside the thread class; tests install their own.
    struct ThreadOps {
        // Starts the thread suspended and runs its opening set-up (which
        // opens the module and may clear open.bOk); null when it cannot start.
        CWinThread* (*create)(tagOpenFTDIStruct& open) = nullptr;
        // The set-up after a successful opening, before the thread resumes.
        void (*finish)(CWinThread* thread, const tagOpenFTDIStruct& open) = nullptr;
        // Hands the thread the event it sets when it ends.
        void (*setCloseEvent)(CWinThread* thread, HANDLE event) = nullptr;
        // Asks the thread's jitter collector to dump its data.
        void (*setWriteJitter)(CWinThread* thread) = nullptr;
        // Ends a thread whose opening failed before it was resumed: runs its
        // ExitInstance and deletes it without running its message loop.
        void (*discard)(CWinThread* thread) = nullptr;
    };
    static void SetThreadOps(const ThreadOps& ops);
    static ThreadOps DefaultThreadOps();

    // Free physical memory in bytes; replaceable for tests (null restores
    // GlobalMemoryStatus).
    using FreeMemoryProbe = DWORD (*)();
    static void SetFreeMemoryProbe(FreeMemoryProbe probe);

    // Forgets everything (owner, lists, parents, thread) without posting.
    static void ResetRegistry();

protected:
    static BOOL OpenThreadM(tagOpenFTDIStruct& open);
    static int AddOne(HWND window);

private:
    // Both posts of a result; true when the owner got it.
    static bool Post(UINT message, WPARAM wParam, LPARAM lParam, DWORD size, HWND target, bool pause);
};
