// The acquisition registry: wanted lists, parent windows, posting and
// forwarding, opening and closing with a stand-in acquisition thread.
#include "CommonFTDI.h"

#include <platform/clock.h>
#include <platform/kernel.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using List = std::vector<std::uint32_t>;

// A clock whose pauses return at once.
class PauseClock : public q5::Clock {
public:
    PauseClock() { q5::SetClock(this); }
    ~PauseClock() override { q5::SetClock(nullptr); }
    std::uint64_t TickMs() override { return m_tick.load(); }
    std::int64_t UtcMs() override { return q5::ManualClock::kDefaultUtcMs + std::int64_t(m_tick.load()); }
    void SleepMs(std::uint32_t ms) override { m_tick += ms; }

private:
    std::atomic<std::uint64_t> m_tick{1000};
};

// The stand-in acquisition thread: keeps the thread messages it gets and
// ends on WM_BASE_DESTROY, setting its close event.
struct FakeThread {
    static inline std::mutex lock;
    static inline std::vector<UINT> messages;
    static inline std::atomic<HANDLE> closeEvent{nullptr};
    static inline std::atomic<int> created{0}, finished{0}, discarded{0}, jitterDumps{0};
    // Failure switches for Create: the first yields no thread at all, the second yields a thread
    // but reports the module as not opened. Set them after Reset, which clears both.
    static inline bool failCreate = false;
    static inline bool clearOk = false;

    // Polls rather than blocking in GetMessage: the window layer's paint
    // hook can make a blocked GetMessage miss a thread message's wake-up.
    static UINT Run(LPVOID) {
        MSG msg;
        for (;;) {
            if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                std::this_thread::yield();
                continue;
            }
            if (msg.message == WM_QUIT)
                break;
            {
                std::lock_guard guard(lock);
                // Stored before the check below, so WM_BASE_DESTROY appears as the last entry of a
                // normal close. WM_QUIT leaves the loop earlier and is not recorded.
                messages.push_back(msg.message);
            }
            if (msg.message == WM_BASE_DESTROY)
                break;
        }
        // The event is read only now because it is handed over after the thread was created.
        // Setting it last means that whoever waits for it finds the message list complete.
        if (HANDLE event = closeEvent.load())
            SetEvent(event);
        return 0;
    }
    static CWinThread* Create(tagOpenFTDIStruct& open) {
        if (failCreate)
            return nullptr;
        ++created;
        if (clearOk)
            open.bOk = 0;
        // Suspended, so the loop does not run until someone resumes the thread and the remaining
        // set-up can come first.
        return AfxBeginThread(&Run, nullptr, 3, 0, CREATE_SUSPENDED);
    }
    static void Discard(CWinThread* thread) {
        ++discarded;
        // Never resumed into the loop's work: it ends at the quit message.
        thread->PostThreadMessage(WM_QUIT, 0, 0);
        thread->ResumeThread();
    }
    static CommonFTDI::ThreadOps Ops() {
        CommonFTDI::ThreadOps ops;
        ops.create = &Create;
        ops.finish = [](CWinThread*, const tagOpenFTDIStruct&) { ++finished; };
        ops.setCloseEvent = [](CWinThread*, HANDLE event) { closeEvent = event; };
        ops.setWriteJitter = [](CWinThread*) { ++jitterDumps; };
        ops.discard = &Discard;
        return ops;
    }
    static std::vector<UINT> Messages() {
        std::lock_guard guard(lock);
        return messages;
    }
    static void Reset() {
        std::lock_guard guard(lock);
        messages.clear();
        closeEvent = nullptr;
        created = finished = discarded = jitterDumps = 0;
        failCreate = clearOk = false;
    }
};

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::vector<std::uint8_t> record;  // the forwarded record's bytes
};

// One WM_COPYDATA as a parent received it: 12 bytes of message, size and index, then the data.
struct CopyData {
    HWND to;
    WPARAM from;
    std::uint32_t cbData;
    std::uint32_t message, size, index;
    std::vector<std::uint8_t> data;
};
std::vector<CopyData> g_copies;

LRESULT CALLBACK ParentProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const auto* p = static_cast<const std::uint8_t*>(cds->lpData);
        CopyData c{hWnd, wParam, cds->cbData, 0, 0, 0, {}};
        std::memcpy(&c.message, p, 4);
        std::memcpy(&c.size, p + 4, 4);
        std::memcpy(&c.index, p + 8, 4);
        // A size of 0 means that lParam's own 4 bytes follow the head instead of a buffer. The
        // bytes are copied because the sender's block is valid only during the call.
        c.data.assign(p + 12, p + 12 + (c.size ? c.size : 4));
        g_copies.push_back(c);
        return 1;
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}

DWORD g_freeMemory = 0;
DWORD FakeFreeMemory() { return g_freeMemory; }

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        q5::ReloadRoots();
        FakeThread::Reset();
        CommonFTDI::ResetRegistry();
        CommonFTDI::SetThreadOps(FakeThread::Ops());
        // DefWindowProc suffices for the owner because its messages are taken from the queue by
        // Drain, while WM_COPYDATA is sent straight to the parents' ParentProc.
        owner = q5::CreateWindowHandle(&DefWindowProc);
        q5::SetMainWindow(owner);
        for (HWND& p : parents)
            p = q5::CreateWindowHandle(&ParentProc);
        g_copies.clear();
    }
    void TearDown() override {
        CommonFTDI::_CloseThreadM();
        Drain();
        CommonFTDI::SetFreeMemoryProbe(nullptr);
        CommonFTDI::SetThreadOps(CommonFTDI::DefaultThreadOps());
        CommonFTDI::ResetRegistry();
        q5::SetMainWindow(nullptr);
        for (HWND p : parents)
            if (IsWindow(p))
                DestroyWindow(p);
        DestroyWindow(owner);
    }
    // Opens with the stand-in thread; the owner wants the numbers given.
    bool Open(List wanted) {
        // Kept in the fixture so that a test can still read bOk after the opening has failed.
        open = std::make_unique<tagOpenFTDIStruct>();
        open->iReg = 11;
        open->bOk = 1;
        std::copy(wanted.begin(), wanted.end(), open->uMess);
        return CommonFTDI::_OpenThreadM(open.get());
    }
    // The owner window's messages; forwarded records are copied and freed.
    std::vector<Posted> Drain() {
        std::vector<Posted> out;
        MSG msg;
        while (PeekMessage(&msg, owner, 0, 0, PM_REMOVE)) {
            Posted p{msg.message, msg.wParam, msg.lParam, {}};
            // The receiver owns a forwarded record and frees it. Its length is a 24-byte head plus
            // uSize, or plus 4 when uSize is 0 and only lParam is carried. After this the copied
            // lParam points to freed memory, so tests look at record instead.
            if (msg.message == WM_FTDI_PARENT_RECORD) {
                auto* record = reinterpret_cast<tagFTDIParentRecord*>(msg.lParam);
                const std::size_t size = record->uSize ? record->uSize : 4;
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(record);
                p.record.assign(bytes, bytes + 24 + size);
                CommonFTDI::FreeParentRecord(record);
            }
            out.push_back(p);
        }
        return out;
    }
    // Index -1 selects the owner's list; from 0 up the index is a parent's place in the table.
    static List OwnerList() {
        List l(21);
        CommonFTDI::GetWantedList(-1, l.data());
        return l;
    }
    static List ParentList(int index) {
        List l(21);
        CommonFTDI::GetWantedList(index, l.data());
        return l;
    }
    static List Padded(List l) {
        // Unused slots hold 0, so whole lists of 21 can be compared, including the position of a
        // gap.
        l.resize(21, 0);
        return l;
    }
    static tagAddOneStruct Wants(List l) {
        tagAddOneStruct s{};
        std::copy(l.begin(), l.end(), s.uMess);
        return s;
    }

    q5::test::TempRoots roots;
    // Built before SetUp and destroyed after TearDown, so the clock is still installed while
    // TearDown closes the thread.
    PauseClock clock;
    HWND owner = nullptr;
    HWND parents[5] = {};
    std::unique_ptr<tagOpenFTDIStruct> open;
};

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The order matters as well as the content, because MessIndFromFTDIProg returns the position in
// this list. The record message for parents and the empty value 0 cannot be subscribed to and give
// -1.
TEST(Subscription, TwentyOneNumbersInTheirOrder) {
    List all(21);
    EXPECT_EQ(CommonFTDI::GetAllMessFromFTDIProg(all.data()), 21);
    EXPECT_EQ(all, (List{1097, 1071, 1073, 1069, 1035, 1040, 1055, 1054, 1066, 1089, 1057, 1077, 1078, 1058, 1028,
                         1088, 1062, 1098, 1049, 1045, 1036}));
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(CommonFTDI::MessIndFromFTDIProg(all[i]), i);
    EXPECT_EQ(CommonFTDI::MessIndFromFTDIProg(WM_FTDI_PARENT_RECORD), -1);
    EXPECT_EQ(CommonFTDI::MessIndFromFTDIProg(0), -1);
}

// The sign of the count selects the edit: 0 replaces the whole list unfiltered, a positive count
// adds that many numbers, a negative one removes them. In the second case 1066 fills the gap, 1028
// is already there and is skipped, and 1055 takes the next free slot.
TEST_F(Registry, EditingTheOwnersList) {
    const struct {
        const char* name;
        List start;
        int count;
        List numbers;
        List expected;
    } cases[] = {
        {"replace as given", {}, 0, {5, 1097, 0, 1028}, {5, 1097, 0, 1028}},
        {"add into empty slots", {1097, 0, 1028}, 3, {1066, 1028, 1055}, {1097, 1066, 1028, 1055}},
        {"skip numbers outside the list", {}, 2, {1106, 1077}, {1077}},
        {"stop when full",
         {1097, 1071, 1073, 1069, 1035, 1040, 1055, 1054, 1066, 1089, 1057, 1077, 1078, 1058, 1028, 1088, 1062, 1098,
          1049, 1045, 0},
         2, {1036, 1036}, {1097, 1071, 1073, 1069, 1035, 1040, 1055, 1054, 1066, 1089, 1057, 1077, 1078, 1058, 1028,
                           1088, 1062, 1098, 1049, 1045, 1036}},
        {"remove moves the rest up", {1097, 1066, 1055, 1028, 1077, 1040}, -1, {1028}, {1097, 1066, 1055, 1077, 1040}},
        {"remove every occurrence", {1028, 1097, 1028, 1066}, -1, {1028}, {0, 1097, 1066}},
        {"remove a missing number", {1097, 1066}, -2, {1028, 1066}, {1097}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const List start = Padded(c.start);
        // Replacing the list first makes the cases independent of one another.
        CommonFTDI::UpdateFromFTDIMessageListM(0, start.data());
        List numbers = c.numbers;
        numbers.resize(21, 0);
        CommonFTDI::UpdateFromFTDIMessageListM(c.count, numbers.data());
        EXPECT_EQ(OwnerList(), Padded(c.expected));
    }
}

TEST_F(Registry, ParentsRegisterWithTheirListsAndAreToldTheState) {
    ASSERT_TRUE(Open({}));
    Drain();
    const List all{1097, 1071, 1073, 1069, 1035, 1040, 1055, 1054, 1066, 1089, 1057,
                   1077, 1078, 1058, 1028, 1088, 1062, 1098, 1049, 1045, 1036};
    tagAddOneStruct wantsAll = Wants(all);
    // 1106 is not in the list of 21 and is dropped, while 1097 is added although not asked for, so
    // a parent learns the state. The stored list becomes 1066, 1028, 1097.
    tagAddOneStruct wantsSome = Wants({1066, 1106, 1028});
    EXPECT_EQ(CommonFTDI::_AddOne_(parents[0], &wantsAll), 0);
    EXPECT_EQ(ParentList(0), all);
    EXPECT_EQ(CommonFTDI::_AddOne_(parents[1], &wantsSome), 1);
    EXPECT_EQ(ParentList(1), Padded({1066, 1028, 1097}));

    // Refused: the owner, a window already present, a fifth parent.
    EXPECT_EQ(CommonFTDI::_AddOne_(owner, &wantsSome), -1);
    EXPECT_EQ(CommonFTDI::_AddOne_(parents[1], &wantsAll), -1);
    EXPECT_EQ(ParentList(1), Padded({1066, 1028, 1097}));
    EXPECT_EQ(CommonFTDI::_AddOne_(parents[2], &wantsSome), 2);
    EXPECT_EQ(CommonFTDI::_AddOne_(parents[3], &wantsSome), 3);
    EXPECT_EQ(CommonFTDI::_AddOne_(parents[4], &wantsSome), -1);

    // Every attempt told its window the state through the owner: 7 records.
    std::vector<HWND> told;
    for (const Posted& p : Drain()) {
        ASSERT_EQ(p.message, UINT(WM_FTDI_PARENT_RECORD));
        told.push_back(reinterpret_cast<HWND>(p.wParam));
        EXPECT_EQ(U32(p.record, 0), 1u);    // wParam: a thread runs
        EXPECT_EQ(U32(p.record, 12), 1097u);
    }
    // Four accepted and three refused attempts, in call order; a refusal still tells the window
    // the state.
    EXPECT_EQ(told, (std::vector<HWND>{parents[0], parents[1], owner, parents[1], parents[2], parents[3], parents[4]}));

    // A parent that went away frees its place; leaving compacts the table.
    DestroyWindow(parents[0]);
    // Dropping parents[0] first moves the other three down, so parents[4] lands at index 3. After
    // parents[2] leaves, the order is parents[1], parents[3], parents[4], and the lists move with
    // their windows.
    EXPECT_EQ(CommonFTDI::_AddOne_(parents[4], &wantsAll), 3);
    EXPECT_EQ(CommonFTDI::GetParentWindow(0), parents[1]);
    CommonFTDI::_CloseOne_(parents[2]);
    EXPECT_EQ(CommonFTDI::GetParentCount(), 3);
    EXPECT_EQ(CommonFTDI::GetParentWindow(1), parents[3]);
    EXPECT_EQ(CommonFTDI::GetParentWindow(2), parents[4]);
    EXPECT_EQ(ParentList(2), all);
}

TEST_F(Registry, PostingToTheOwnerAndRecordsForParents) {
    ASSERT_TRUE(Open({WM_FTDI_POWER, WM_FTDI_DATA80}));
    Drain();
    std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const auto lp = reinterpret_cast<LPARAM>(data);

    // No parent: the owner gets the poster's own pointer, nothing is copied.
    CommonFTDI::PostToAllParents(WM_FTDI_DATA80, 7, lp, 8, CommonFTDI::AllWindows());
    CommonFTDI::PostToAllParents(WM_FTDI_WARNING, 1, 0, 0, CommonFTDI::AllWindows());  // not wanted
    auto posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, UINT(WM_FTDI_DATA80));
    EXPECT_EQ(posted[0].wParam, 7u);
    EXPECT_EQ(posted[0].lParam, lp);

    tagAddOneStruct wants = Wants({WM_FTDI_DATA80});
    CommonFTDI::_AddOne_(parents[0], &wants);
    Drain();
    CommonFTDI::PostToAllParents(WM_FTDI_DATA80, 7, lp, 8, CommonFTDI::AllWindows());
    data[0] = 99;  // the record was copied at posting
    posted = Drain();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, UINT(WM_FTDI_DATA80));
    EXPECT_EQ(posted[1].message, UINT(WM_FTDI_PARENT_RECORD));
    EXPECT_EQ(posted[1].wParam, 0x7FFFFFFFu);
    // Little-endian words: wParam 7, the byte count to send 12 + 8 = 20, the value 12, message
    // 0x440 = 1088, data size 8 and a zero index, then the 8 data bytes.
    EXPECT_EQ(posted[1].record, (std::vector<std::uint8_t>{7, 0, 0, 0, 20, 0, 0, 0, 12, 0, 0, 0, 0x40, 0x04, 0, 0, 8,
                                                           0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));

    // Only lParam: 16 bytes of data count, lParam's 4 bytes carried.
    CommonFTDI::PostToOneParent(owner, WM_FTDI_WARNING, 5, 0x01020304);
    posted = Drain();
    ASSERT_EQ(posted.size(), 1u);  // the owner does not want it: only the record
    EXPECT_EQ(posted[0].record, (std::vector<std::uint8_t>{5, 0, 0, 0, 16, 0, 0, 0, 12, 0, 0, 0, 0x1F, 0x04, 0, 0, 0,
                                                           0, 0, 0, 0, 0, 0, 0, 4, 3, 2, 1}));
    CommonFTDI::PostToOneParent(owner, WM_FTDI_POWER, 1038, 0);
    posted = Drain();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, UINT(WM_FTDI_POWER));
    // parents[0] did not ask for this number, yet the record is queued: a parent's list is applied
    // later, in SendToParentsE.
    CommonFTDI::PostToOneParent(parents[0], WM_FTDI_POWER, 1038, 0);
    posted = Drain();
    ASSERT_EQ(posted.size(), 1u);  // another target: no post to the owner
    EXPECT_EQ(posted[0].message, UINT(WM_FTDI_PARENT_RECORD));
}

// The limit is inclusive: 512 * 1024 = 524288 bytes still posts, one byte less does not. The two
// expected messages are the owner's own and the record for the parents.
TEST_F(Registry, NothingIsPostedBelow512KBOfFreeMemory) {
    ASSERT_TRUE(Open({WM_FTDI_POWER}));
    tagAddOneStruct wants = Wants({WM_FTDI_POWER});
    CommonFTDI::_AddOne_(parents[0], &wants);
    Drain();
    CommonFTDI::SetFreeMemoryProbe(&FakeFreeMemory);
    const struct {
        DWORD free;
        std::size_t posts;
    } cases[] = {{511 * 1024, 0}, {512 * 1024 - 1, 0}, {512 * 1024, 2}, {64u << 20, 2}};
    for (const auto& c : cases) {
        g_freeMemory = c.free;
        CommonFTDI::PostToAllParents(WM_FTDI_POWER, 1038, 0, 0, CommonFTDI::AllWindows());
        EXPECT_EQ(Drain().size(), c.posts) << c.free;
    }
}

TEST_F(Registry, ForwardingSendsCopyDataToTheParentsThatWantIt) {
    ASSERT_TRUE(Open({}));
    tagAddOneStruct power = Wants({WM_FTDI_POWER});
    tagAddOneStruct frame = Wants({WM_DATATHREAD_FRAME});
    CommonFTDI::_AddOne_(parents[0], &frame);
    CommonFTDI::_AddOne_(parents[1], &power);
    CommonFTDI::_AddOne_(parents[2], &power);
    Drain();
    g_copies.clear();

    std::uint8_t data[3] = {9, 8, 7};
    CommonFTDI::PostToAllParents(WM_FTDI_POWER, 1040, reinterpret_cast<LPARAM>(data), 3, CommonFTDI::AllWindows());
    auto posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    // The owner's handling of the record.
    auto* record = static_cast<tagFTDIParentRecord*>(std::malloc(posted[0].record.size()));
    std::memcpy(record, posted[0].record.data(), posted[0].record.size());
    CommonFTDI::SendToParentsE(WM_FTDI_POWER, record, reinterpret_cast<HWND>(posted[0].wParam));
    ASSERT_EQ(g_copies.size(), 2u);
    EXPECT_EQ(g_copies[0].to, parents[1]);
    // The index is the receiver's place in the table: parents[0] at 0 wants another message and is
    // passed over.
    EXPECT_EQ(g_copies[0].index, 1u);
    EXPECT_EQ(g_copies[1].to, parents[2]);
    EXPECT_EQ(g_copies[1].index, 2u);
    for (const CopyData& c : g_copies) {
        EXPECT_EQ(c.from, reinterpret_cast<WPARAM>(owner));
        EXPECT_EQ(c.cbData, 15u);
        EXPECT_EQ(c.message, UINT(WM_FTDI_POWER));
        EXPECT_EQ(c.data, (std::vector<std::uint8_t>{9, 8, 7}));
    }

    // A parent that went away is dropped first; one target only.
    g_copies.clear();
    DestroyWindow(parents[1]);
    CommonFTDI::SendToParentsE(WM_FTDI_POWER, record, parents[2]);
    ASSERT_EQ(g_copies.size(), 1u);
    // parents[2] has moved from 2 to 1, since the table is compacted before sending.
    EXPECT_EQ(g_copies[0].index, 1u);
    EXPECT_EQ(CommonFTDI::GetParentCount(), 2);
    g_copies.clear();
    CommonFTDI::SendToParentsE(WM_FTDI_POWER, record, parents[0]);  // does not want it
    CommonFTDI::SendToParentsE(WM_FTDI_POWER, record, parents[3]);  // not registered
    EXPECT_TRUE(g_copies.empty());
    std::free(record);
}

TEST_F(Registry, OpeningAndClosingTheThread) {
    ASSERT_TRUE(Open({WM_FTDI_STATE, 1106, WM_FTDI_POWER}));
    EXPECT_TRUE(CommonFTDI::IsOpen());
    EXPECT_EQ(CommonFTDI::GetOwnerWindow(), owner);
    EXPECT_EQ(FakeThread::finished.load(), 1);
    // Opening filters the list: 1106 is outside the 21 numbers and leaves no gap.
    EXPECT_EQ(OwnerList(), Padded({WM_FTDI_STATE, WM_FTDI_POWER}));
    auto posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, UINT(WM_FTDI_STATE));
    EXPECT_EQ(posted[0].wParam, 1u);

    EXPECT_TRUE(CommonFTDI::PostToFTDIThread(WM_FTDI_CHARGE, 1, 0));
    CommonFTDI::_SetWriteJitterData_();
    EXPECT_EQ(FakeThread::jitterDumps.load(), 1);
    CommonFTDI::_CloseThreadM();
    EXPECT_EQ(FakeThread::Messages(), (std::vector<UINT>{WM_FTDI_CHARGE, WM_BASE_DESTROY}));
    EXPECT_FALSE(CommonFTDI::IsOpen());
    EXPECT_EQ(CommonFTDI::GetThread(), nullptr);
    posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, UINT(WM_FTDI_STATE));
    EXPECT_EQ(posted[0].wParam, 0u);

    // Without a thread nothing is sent: the sender keeps (and frees) its copy.
    EXPECT_FALSE(CommonFTDI::PostToFTDIThread(WM_FTDI_CHARGE, 1, 0));
    CommonFTDI::_SetWriteJitterData_();
    EXPECT_EQ(FakeThread::jitterDumps.load(), 1);
}

// A thread that exists but reports a failed module has to be discarded once; with no thread there
// is nothing to discard. Either way the owner gets state 0 and later posts are refused.
TEST_F(Registry, FailedOpeningsReportFailure) {
    const struct {
        const char* name;
        bool failCreate, clearOk;
        int discarded;
    } cases[] = {
        {"module cannot be opened", false, true, 1},
        {"thread cannot be created", true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeThread::Reset();
        FakeThread::failCreate = c.failCreate;
        FakeThread::clearOk = c.clearOk;
        EXPECT_FALSE(Open({WM_FTDI_STATE}));
        // Create returns before touching bOk when the thread cannot be created, so in that case
        // the registry has to clear it.
        EXPECT_EQ(open->bOk, 0);
        EXPECT_FALSE(CommonFTDI::IsOpen());
        EXPECT_EQ(CommonFTDI::GetThread(), nullptr);
        EXPECT_EQ(FakeThread::discarded.load(), c.discarded);
        EXPECT_EQ(FakeThread::finished.load(), 0);
        EXPECT_FALSE(CommonFTDI::PostToFTDIThread(WM_FTDI_CHARGE, 1, 0));
        const auto posted = Drain();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].message, UINT(WM_FTDI_STATE));
        EXPECT_EQ(posted[0].wParam, 0u);
    }
}

TEST_F(Registry, ParentsSurviveReopeningWhileTheOwnersListIsRebuilt) {
    ASSERT_TRUE(Open({WM_FTDI_POWER}));
    tagAddOneStruct wants = Wants({WM_FTDI_DEBUG_DATA});
    CommonFTDI::_AddOne_(parents[0], &wants);
    EXPECT_TRUE(CommonFTDI::DebugDataRequired());
    EXPECT_FALSE(CommonFTDI::ResultsP862Required());
    CommonFTDI::_CloseThreadM();
    ASSERT_TRUE(Open({WM_FTDI_P862_PROGRESS}));
    EXPECT_EQ(CommonFTDI::GetParentCount(), 1);
    EXPECT_EQ(OwnerList(), Padded({WM_FTDI_P862_PROGRESS}));
    EXPECT_TRUE(CommonFTDI::ResultsP862Required());
    // The owner no longer plays a part here: the parent's list alone keeps the debug data
    // required, just as the owner's alone is enough for the results above.
    EXPECT_TRUE(CommonFTDI::DebugDataRequired());
    EXPECT_FALSE(CommonFTDI::SpectrP862Required());
    EXPECT_FALSE(CommonFTDI::SinMicDynRequired());

    // Without parents an opening starts from an empty registry.
    CommonFTDI::_CloseThreadM();
    CommonFTDI::_CloseOne_(parents[0]);
    ASSERT_TRUE(Open({WM_FTDI_SOUND_BLOCK}));
    EXPECT_EQ(CommonFTDI::GetParentCount(), 0);
    EXPECT_TRUE(CommonFTDI::SinMicDynRequired());
    EXPECT_FALSE(CommonFTDI::DebugDataRequired());
}

TEST_F(Registry, TheOwnersWindowIsKeptInTheRegistry) {
    EXPECT_EQ(CommonFTDI::GetFTDIProgRegistry(), nullptr);
    ASSERT_TRUE(CommonFTDI::SetFTDIProgRegistry(owner));
    EXPECT_EQ(CommonFTDI::GetFTDIProgRegistry(), owner);
    // A handle with its upper bits set has to come back unchanged; filling them with zeros on
    // reading would give a different window.
    const HWND high = reinterpret_cast<HWND>(static_cast<INT_PTR>(-2));  // sign-extended
    ASSERT_TRUE(CommonFTDI::SetFTDIProgRegistry(high));
    EXPECT_EQ(CommonFTDI::GetFTDIProgRegistry(), high);
}

} // namespace
