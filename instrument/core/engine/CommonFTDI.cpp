/*
 * Keeps a process-wide registry of the acquisition thread, its owner window and up to kMaxParents
 * further windows, each with a list of wanted messages, and routes results to them. Opening
 * creates and starts the thread through replaceable callbacks; closing asks it to end and waits
 * for a limited time. A result goes straight to the owner if its list holds the message, while the
 * other windows get theirs in two steps: a heap record is posted to the owner window, and
 * SendToParentsE later sends it on as WM_COPYDATA. One non-recursive mutex guards the registry, so
 * posting functions must be called without it.
 */
#include "CommonFTDI.h"

#include "Address.h"
#include "CL.h"
#include "DataD.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The messages windows can ask for, in subscription order.
constexpr std::array<std::uint32_t, CommonFTDI::kMessCount> kSubscription = {
    WM_FTDI_STATE,       WM_DATATHREAD_MEASURES, WM_FTDI_JITTER_SHOT,   WM_FTDI_MONITOR_FRAME,
    WM_FTDI_SOUND_BLOCK, WM_FTDI_CYCLE_DATA,     WM_FTDI_WARNING,       WM_FTDI_DEBUG_DATA,
    WM_FTDI_POWER,       WM_FTDI_PULSE_DATA,     WM_FTDI_BLOCK_ERROR,   WM_FTDI_POWER_FRAME,
    WM_FATAL_ERROR,      WM_FTDI_STOPPED,        WM_DATATHREAD_FRAME,   WM_FTDI_DATA80,
    WM_LOG_LINE,         WM_FTDI_MODULE_EVENTS,  WM_MESSAGE_BOX,        WM_FTDI_P862_PROGRESS,
    WM_FTDI_P862_SPECTRUM,
};

constexpr int kMemParentRecord = 12003;
constexpr DWORD kCloseWaitMs = 5000;
constexpr std::size_t kRecordHead = offsetof(tagFTDIParentRecord, bData);
// The WM_COPYDATA payload starts at uMessage, so the uCD fields in front of it stay out of what a
// receiver gets.
constexpr std::uint32_t kCopyDataOffset = offsetof(tagFTDIParentRecord, uMessage);

using List = std::array<std::uint32_t, CommonFTDI::kMessCount>;

// One registered window and its wanted messages; a zero in the list is a free slot, which Holds
// never matches.
struct Parent {
    HWND window = nullptr;
    List list{};
};

// The registry. Its owner is the main thread, but posting runs on
// every worker thread, so each access takes the lock.
struct Registry {
    std::mutex lock;
    bool open = false;
    HWND owner = nullptr;
    List ownerList{};
    int parents = 0;
    // Only the first `parents` entries are in use. CompactParents moves entries down, so an index
    // is good only until the next compaction.
    std::array<Parent, CommonFTDI::kMaxParents> parent{};
    CWinThread* thread = nullptr;
    CommonFTDI::ThreadOps ops = CommonFTDI::DefaultThreadOps();
    CommonFTDI::FreeMemoryProbe probe = nullptr;
};

Registry& Reg() {
    static Registry r;
    return r;
}

bool Holds(const List& list, std::uint32_t message) {
    return message != 0 && std::find(list.begin(), list.end(), message) != list.end();
}

bool InSubscription(std::uint32_t message) {
    return std::find(kSubscription.begin(), kSubscription.end(), message) != kSubscription.end();
}

// Tells whether the owner or a registered window lists the message. It does not compact, so a
// window that has closed still counts until SendToParentsE, AddOne or _CloseOne_ drops it.
bool AnyWants(std::uint32_t message) {
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    if (Holds(r.ownerList, message))
        return true;
    for (int i = 0; i < r.parents; ++i)
        if (Holds(r.parent[i].list, message))
            return true;
    return false;
}

// Keeps the entries the predicate accepts, in order; lock held.
template <class Keep>
void CompactParents(Registry& r, Keep keep) {
    // n never runs ahead of i, so an entry is copied only onto itself or onto a slot already
    // examined. With entries A, B, C and B refused, C moves to slot 1 and slot 2 is cleared.
    int n = 0;
    for (int i = 0; i < r.parents; ++i)
        if (keep(r.parent[i]))
            r.parent[n++] = r.parent[i];
    for (int i = n; i < CommonFTDI::kMaxParents; ++i)
        r.parent[i] = Parent{};
    r.parents = n;
}

DWORD FreePhysicalMemory() {
    if (CommonFTDI::FreeMemoryProbe probe = Reg().probe)
        return probe();
    MEMORYSTATUS ms{};
    ms.dwLength = sizeof ms;
    GlobalMemoryStatus(&ms);
    return ms.dwAvailPhys;
}

// Copies the numbers that are in the subscription list, in order, at most 21.
int CopySubscribed(List& list, const std::uint32_t* numbers) {
    // The source must have kMessCount readable entries, because the loop has no other end mark.
    // Numbers outside the subscription are skipped without leaving a gap, and the result is the
    // first free slot; a null source gives an empty list and 0.
    list.fill(0);
    int n = 0;
    for (int i = 0; i < CommonFTDI::kMessCount && numbers; ++i)
        if (InSubscription(numbers[i]))
            list[n++] = numbers[i];
    return n;
}

// Builds the heap copy that outlives the caller's data while the message waits in the owner's
// queue. With size 0, lParam is itself the value and its low 32 bits are stored; otherwise it
// points to size bytes, and a null pointer leaves them zero from calloc.
tagFTDIParentRecord* MakeParentRecord(UINT message, WPARAM wParam, LPARAM lParam, DWORD size) {
    const std::size_t data = std::max<std::size_t>(size, 4);
    auto* record = static_cast<tagFTDIParentRecord*>(std::calloc(1, kRecordHead + data));
    CL::_CHECK_MEM(record, kMemParentRecord);
    record->uCDData = std::uint32_t(wParam);
    // Counts from uMessage: 12 bytes of header plus the data. A plain value takes 4 data bytes,
    // giving 16; a block of 100 bytes gives 112.
    record->uCDBytes = size == 0 ? 16 : size + 12;
    record->uCDPointer = kCopyDataOffset;
    record->uMessage = message;
    record->uSize = size;
    if (size == 0) {
        const auto value = std::uint32_t(lParam);
        std::memcpy(record->bData, &value, 4);
    } else if (lParam) {
        std::memcpy(record->bData, reinterpret_cast<const void*>(lParam), size);
    }
    return record;
}

} // namespace

// ---- Opening and closing ------------------------------------------------------

void CommonFTDI::SetThreadOps(const ThreadOps& ops) {
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    r.ops = ops;
}

void CommonFTDI::SetFreeMemoryProbe(FreeMemoryProbe probe) {
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    r.probe = probe;
}

// Forgets the windows and the thread without ending the thread; the callbacks and the memory probe
// stay as set.
void CommonFTDI::ResetRegistry() {
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    r.open = false;
    r.owner = nullptr;
    r.ownerList.fill(0);
    r.parents = 0;
    r.parent.fill(Parent{});
    r.thread = nullptr;
}

BOOL CommonFTDI::OpenThreadM(tagOpenFTDIStruct& open) {
    Registry& r = Reg();
    const HWND owner = q5::GetMainWindow();
    ThreadOps ops;
    {
        std::lock_guard guard(r.lock);
        // With no windows registered, leftovers of an earlier session are wiped. Otherwise the
        // windows and their lists survive, so they go on receiving after a reopening.
        if (r.parents == 0) {
            r.open = false;
            r.ownerList.fill(0);
            r.parent.fill(Parent{});
            r.thread = nullptr;
        }
        r.owner = owner;
        // The callbacks are copied so that create, discard and finish run without the lock and may
        // use the registry themselves.
        ops = r.ops;
    }
    CWinThread* thread = ops.create ? ops.create(open) : nullptr;
    // A thread that cannot be created means no acquisition: report it as such.
    if (!thread)
        open.bOk = 0;
    if (!open.bOk) {
        // Posted directly, not through Post, so the owner learns of the failure whatever its
        // wanted list holds.
        if (owner)
            ::PostMessage(owner, WM_FTDI_STATE, 0, 0);
        if (thread && ops.discard)
            ops.discard(thread);
        return FALSE;
    }
    // Must come before ResumeThread, so that the thread starts running with its set-up complete.
    if (ops.finish)
        ops.finish(thread, open);
    thread->ResumeThread();
    std::lock_guard guard(r.lock);
    r.thread = thread;
    r.open = true;
    r.owner = owner;
    return TRUE;
}

// Opens the thread, then takes over the owner's wanted list. The list has to be in place before
// the state is announced, since Post checks it and would otherwise pass over the owner.
BOOL CommonFTDI::_OpenThreadM(tagOpenFTDIStruct* open) {
    if (!open || !OpenThreadM(*open))
        return FALSE;
    {
        Registry& r = Reg();
        std::lock_guard guard(r.lock);
        CopySubscribed(r.ownerList, open->uMess);
    }
    PostToAllParents(WM_FTDI_STATE, open->bOk, 0, 0, AllWindows());
    return TRUE;
}

void CommonFTDI::_CloseThreadM() {
    Registry& r = Reg();
    HANDLE event = nullptr;
    {
        std::lock_guard guard(r.lock);
        // Forgotten at once, so that no one posts to a thread that is ending.
        if (CWinThread* thread = r.thread) {
            r.thread = nullptr;
            // Manual reset, so the signal lasts even if the thread sets the event before the wait
            // below begins.
            event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
            // This callback runs under the registry lock and must not call back into functions
            // that take it. It comes before the post so that the thread has the event when it
            // handles WM_BASE_DESTROY.
            if (r.ops.setCloseEvent)
                r.ops.setCloseEvent(thread, event);
            if (!thread->PostThreadMessage(WM_BASE_DESTROY, 0, 0)) {
                // The thread cannot take the event any more: it is ours to close.
                CloseHandle(event);
                event = nullptr;
            }
        }
        r.open = false;
    }
    // The wait happens after the lock is released, because the ending thread may still post
    // results and needs the lock for that. It lasts at most kCloseWaitMs.
    if (event) {
        WaitForSingleObject(event, kCloseWaitMs);
        CloseHandle(event);
    }
    PostToAllParents(WM_FTDI_STATE, 0, 0, 0, AllWindows());
}

BOOL CommonFTDI::PostToFTDIThread(UINT message, WPARAM wParam, LPARAM lParam) {
    Registry& r = Reg();
    // Held across the post, so _CloseThreadM cannot take the thread away between the check and the
    // use.
    std::lock_guard guard(r.lock);
    if (!r.thread)
        return FALSE;
    return r.thread->PostThreadMessage(message, wParam, lParam);
}

void CommonFTDI::_SetWriteJitterData_() {
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    if (r.thread && r.ops.setWriteJitter)
        r.ops.setWriteJitter(r.thread);
}

// ---- Posting results ------------------------------------------------------------

void CommonFTDI::PostToAllParents(UINT message, WPARAM wParam, LPARAM lParam, DWORD size, HWND target) {
    Post(message, wParam, lParam, size, target, true);
}

// Same delivery as PostToAllParents but without the sleep; true tells the caller that the owner
// was addressed and the pause is left to it.
bool CommonFTDI::PostLeavingThePause(UINT message, WPARAM wParam, LPARAM lParam, DWORD size, HWND target) {
    return Post(message, wParam, lParam, size, target, false);
}

// Delivers one message to the owner, to the other windows, or to both. The result says whether the
// owner was chosen by target and list, not whether PostMessage succeeded.
bool CommonFTDI::Post(UINT message, WPARAM wParam, LPARAM lParam, DWORD size, HWND target, bool pause) {
    // When memory is short the message is dropped for everyone, before a record is allocated.
    if (FreePhysicalMemory() < kLowMemoryBytes)
        return false;
    Registry& r = Reg();
    HWND owner = nullptr;
    bool toOwner = false;
    bool toParents = false;
    {
        std::lock_guard guard(r.lock);
        owner = r.owner;
        // A null target means the owner alone (the power messages).
        toOwner = owner && (target == AllWindows() || target == owner || target == nullptr) &&
                  Holds(r.ownerList, message);
        // The windows' own lists are not consulted here; SendToParentsE does that when the owner
        // passes the record on. An owner window is needed because the record travels through its
        // queue.
        toParents = owner && r.parents > 0 && target != nullptr;
    }
    if (toOwner) {
        ::PostMessage(owner, message, wParam, lParam);
        if (pause)
            ::Sleep(kOwnerPauseMs);
    }
    if (toParents) {
        tagFTDIParentRecord* record = MakeParentRecord(message, wParam, lParam, size);
        // A successful post hands the record to the owner's message handling; only after a failed
        // one is it still ours to free.
        if (!::PostMessage(owner, WM_FTDI_PARENT_RECORD, reinterpret_cast<WPARAM>(target),
                           reinterpret_cast<LPARAM>(record)))
            FreeParentRecord(record);
    }
    return toOwner;
}

// Size 0 makes lParam travel as a 32-bit value, so it must not be a pointer to data. A null target
// would reach the owner alone.
void CommonFTDI::PostToOneParent(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
    PostToAllParents(message, wParam, lParam, 0, target);
}

void CommonFTDI::FreeParentRecord(tagFTDIParentRecord* record) {
    std::free(record);
}

// Second half of the delivery, for the record that Post queued. It drops closed windows, notes the
// receivers under the lock and sends to each in turn. The record is not freed here and remains the
// caller's.
void CommonFTDI::SendToParentsE(UINT message, tagFTDIParentRecord* record, HWND target) {
    if (!record)
        return;
    Registry& r = Reg();
    HWND owner = nullptr;
    std::vector<std::pair<int, HWND>> receivers;
    {
        std::lock_guard guard(r.lock);
        CompactParents(r, [](const Parent& p) { return p.window && ::IsWindow(p.window); });
        owner = r.owner;
        for (int i = 0; i < r.parents; ++i) {
            const bool chosen = target == AllWindows() || target == r.parent[i].window;
            if (chosen && Holds(r.parent[i].list, message))
                receivers.emplace_back(i, r.parent[i].window);
        }
    }
    // Sent without the lock: a parent may register or leave while handling it.
    for (const auto& [index, window] : receivers) {
        // Rewritten for each receiver, so every window finds its own index in the payload.
        // SendMessage returns only after the window has handled it, which makes reusing one record
        // possible.
        record->uIndex = std::uint32_t(index);
        COPYDATASTRUCT cds{record->uCDData, record->uCDBytes, &record->uMessage};
        ::SendMessage(window, WM_COPYDATA, reinterpret_cast<WPARAM>(owner), reinterpret_cast<LPARAM>(&cds));
    }
}

// ---- Parents and wanted lists -----------------------------------------------------

int CommonFTDI::AddOne(HWND window) {
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    if (!window || window == r.owner)
        return -1;
    CompactParents(r, [](const Parent& p) { return p.window && ::IsWindow(p.window); });
    for (int i = 0; i < r.parents; ++i)
        if (r.parent[i].window == window)
            return -1;
    if (r.parents >= kMaxParents)
        return -1;
    r.parent[r.parents] = Parent{window, {}};
    return r.parents++;
}

int CommonFTDI::_AddOne_(HWND window, const tagAddOneStruct* list) {
    const int index = AddOne(window);
    bool open = false;
    {
        Registry& r = Reg();
        std::lock_guard guard(r.lock);
        if (index >= 0) {
            List& wanted = r.parent[index].list;
            const int n = CopySubscribed(wanted, list ? list->uMess : nullptr);
            // The state message is added even if not asked for, because the report posted below is
            // filtered by this same list. A second copy does no harm, as Holds looks for the first
            // match only.
            if (n < kMessCount)
                wanted[n] = WM_FTDI_STATE;
        }
        open = r.thread != nullptr;
    }
    // Posted even when the index is -1, so a window that was registered before is told the current
    // state again.
    PostToOneParent(window, WM_FTDI_STATE, open ? 1 : 0, 0);
    return index;
}

void CommonFTDI::_CloseOne_(HWND window) {
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    CompactParents(r, [window](const Parent& p) { return p.window && p.window != window; });
}

// Edits the owner's list: count 0 replaces it with kMessCount numbers taken unfiltered, a positive
// count adds that many, and a negative one removes as many as its absolute value.
void CommonFTDI::UpdateFromFTDIMessageListM(int count, const std::uint32_t* numbers) {
    if (!numbers)
        return;
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    List& list = r.ownerList;
    if (count == 0) {
        std::copy_n(numbers, kMessCount, list.begin());
        return;
    }
    if (count > 0) {
        for (int i = 0; i < count; ++i) {
            const std::uint32_t m = numbers[i];
            if (!InSubscription(m) || Holds(list, m))
                continue;
            // The first zero is filled, wherever it lies; once none is left, the remaining numbers
            // are ignored.
            auto empty = std::find(list.begin(), list.end(), 0u);
            if (empty == list.end())
                return;
            *empty = m;
        }
        return;
    }
    for (int i = 0; i < -count; ++i) {
        const std::uint32_t m = numbers[i];
        int last = -1;
        for (int k = 0; k < kMessCount; ++k)
            if (list[k] == m) {
                list[k] = 0;
                last = k;
            }
        if (last < 0)
            continue;
        // Closes the gap at the last match. Removing B from A, B, C, 0 first gives A, 0, C, 0 and
        // then A, C, 0, 0.
        for (int k = last; k + 1 < kMessCount; ++k)
            list[k] = list[k + 1];
        list[kMessCount - 1] = 0;
    }
}

int CommonFTDI::MessIndFromFTDIProg(UINT message) {
    for (int i = 0; i < kMessCount; ++i)
        if (kSubscription[i] == message)
            return i;
    return -1;
}

// The buffer must hold kMessCount numbers; pass null to learn the count alone.
int CommonFTDI::GetAllMessFromFTDIProg(std::uint32_t* numbers) {
    if (numbers)
        std::copy(kSubscription.begin(), kSubscription.end(), numbers);
    return kMessCount;
}

bool CommonFTDI::ResultsP862Required() { return AnyWants(WM_FTDI_P862_PROGRESS); }
bool CommonFTDI::SpectrP862Required() { return AnyWants(WM_FTDI_P862_SPECTRUM); }
bool CommonFTDI::SinMicDynRequired() { return AnyWants(WM_FTDI_SOUND_BLOCK); }
bool CommonFTDI::DebugDataRequired() { return AnyWants(WM_FTDI_DEBUG_DATA); }

// ---- Registry value of the owner ----------------------------------------------------

namespace {

CString FTDIProgKey() {
    static const CString key = CString(CAddress::_ZENTORQ5_REGISTRY(1)) + _T("FTDIProg");
    return key;
}

} // namespace

BOOL CommonFTDI::SetFTDIProgRegistry(HWND window) {
    // Passing through INT_PTR keeps the handle's full width, and GetFTDIProgRegistry reverses the
    // same steps to get it back.
    const auto value = static_cast<__int64>(reinterpret_cast<INT_PTR>(window));
    return CDataD::SetRegistryDataLONGLONG(FTDIProgKey(), _T("WND"), value) ? TRUE : FALSE;
}

HWND CommonFTDI::GetFTDIProgRegistry() {
    const __int64 value = CDataD::GetRegistryDataLONGLONG(FTDIProgKey(), _T("WND"));
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(value));
}

// ---- State for the host and tests -----------------------------------------------------

bool CommonFTDI::IsOpen() {
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    return r.open;
}

HWND CommonFTDI::GetOwnerWindow() {
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    return r.owner;
}

CWinThread* CommonFTDI::GetThread() {
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    return r.thread;
}

int CommonFTDI::GetParentCount() {
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    return r.parents;
}

HWND CommonFTDI::GetParentWindow(int index) {
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    return index >= 0 && index < r.parents ? r.parent[index].window : nullptr;
}

// A negative index selects the owner's list, and an index past the last window yields zeros. The
// buffer must hold kMessCount numbers.
void CommonFTDI::GetWantedList(int index, std::uint32_t* numbers) {
    if (!numbers)
        return;
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    if (index < 0)
        std::copy(r.ownerList.begin(), r.ownerList.end(), numbers);
    else if (index < r.parents)
        std::copy(r.parent[index].list.begin(), r.parent[index].list.end(), numbers);
    else
        std::fill_n(numbers, kMessCount, 0u);
}
