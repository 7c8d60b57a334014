// The cable-analysis data thread started as the main program starts it, fed
// one second record a second, and checked through the files it leaves.
#include "DataThreadA.h"
#include "engine_test_support.h"

#include "CL.h"
#include "LF.h"
#include "MainSource.h"

#include <platform/clock.h>
#include <platform/kernel.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine_test::Bytes;
using engine_test::ReadFile;

// Filled by MainProcA while Pump dispatches. A test that starts a second thread must reset it
// first, because Pump's conditions count from an empty log.
struct MainLog {
    std::vector<WPARAM> seconds;
    int exits = 0;
};
MainLog g_main;

LRESULT MainProcA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DATATHREAD_SECOND:
        g_main.seconds.push_back(wParam);
        return 0;
    case WM_DATATHREAD_EXIT:
        ++g_main.exits;
        return 0;
    case WM_LOG_LINE:
    case WM_MESSAGE_BOX:
        // The text comes as a heap array that the receiver owns, so it is freed here even though
        // the tests do not look at it.
        delete[] reinterpret_cast<TCHAR*>(lParam);
        return 0;
    default:
        return ::DefWindowProc(hWnd, message, wParam, lParam);
    }
}

// Copies the bytes out, so the offset needs no alignment. There is no bounds check: the caller
// makes sure that offset + sizeof(T) lies within b.
template <class T> T At(const Bytes& b, std::size_t offset) {
    T v{};
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

std::uint32_t Bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The second record of second s (the number field is the poster's: 0).
Bytes MakeSecondA(int kind, std::uint32_t s) {
    Bytes b(std::size_t(CDataA::ARecordSize0(kind)), 0);
    if (kind == 6) {
        // Runs from -60 to -51 every ten seconds, so a full minute has a known minimum and
        // maximum.
        const float level = -60.0f + float(s % 10);
        std::memcpy(b.data() + 4, &level, 4);
    } else if (kind == 7) {
        // First alarm word 1 in seconds 61..62, 4 in second 63; second word 2 in 64.
        const std::uint16_t a1 = (s == 61 || s == 62) ? 1 : s == 63 ? 0xFFFC : 0;
        const std::uint16_t a2 = s == 64 ? 2 : 0;
        // Cycles through -6, -7, -8, -9, which gives a full minute the minimum -9 and the maximum
        // -6.
        const float level = -6.0f - float(s % 4);
        std::memcpy(b.data() + 4, &a1, 2);
        std::memcpy(b.data() + 6, &a2, 2);
        std::memcpy(b.data() + 8, &level, 4);
    } else {
        // The first value is constant, the second runs 20..24 and the third 40 down to 38, so each
        // field folds to its own limits.
        const float v[3] = {1000.0f, 20.0f + float(s % 5), 40.0f - float(s % 3)};
        std::memcpy(b.data() + 4, v, 12);
    }
    return b;
}

// A test calls Start, then Post if it wants seconds, then End. End must come before the fixture
// goes, since the thread was given the address of m_source.
class DataThreadATest : public ::testing::Test {
protected:
    void SetUp() override {
        g_main = MainLog{};
        CLF::ResetLogState();
        m_card = m_roots.CreateCard();
        m_main = q5::CreateWindowHandle(&MainProcA, u"main");
        q5::SetMainWindow(m_main);
        // The third field is the day of the week; the others reappear in the path that Folder()
        // spells out, so the two must change together.
        m_time.st = SYSTEMTIME{2026, 12, 1, 14, 9, 5, 7, 0};
        m_time.usMark = TIME_VERS_MARK;
        std::u16string root = u"\\SD_CARD";
        // copy() writes no terminator; the zero-initialised m_save supplies it.
        root.copy(m_save.szRoot, root.size());
    }
    void TearDown() override {
        q5::SetMainWindow(nullptr);
        ::DestroyWindow(m_main);
        CLF::ResetLogState();
    }

    fs::path Folder() const { return fs::path(m_card) / "Korvane/E1/DATA/2026_12/2026_12_14/09_05_07"; }

    // Tests the condition before it blocks in GetMessage, so a condition that already holds needs
    // no further message. There is no timeout, and a quit message or an error also ends the loop
    // with the condition unmet.
    void Pump(const std::function<bool()>& done) {
        MSG msg;
        while (!done() && ::GetMessage(&msg, nullptr, 0, 0) > 0)
            ::DispatchMessage(&msg);
    }

    void Start(int kind, unsigned mask = 1) {
        m_kind = kind;
        m_source.m_CanalData[0].usON = 1;
        m_thread = static_cast<CDataThreadA*>(AfxBeginThread(RUNTIME_CLASS(CDataThreadA)));
        ASSERT_NE(m_thread, nullptr);
        m_tid = m_thread->m_nThreadID;
        // A handle of the test's own, so End can wait for the thread without touching m_thread.
        m_handle = ::OpenThread(SYNCHRONIZE, FALSE, m_tid);
        m_thread->SetDataSource(&m_source);
        m_thread->InitData(0);
        tagASetupStruct setup{};
        setup.sRegKind = std::int16_t(kind);
        // The first test looks for this value at offset 16 of Analog.ini.
        setup.iL = 77;
        m_thread->InitSavingAnalog(setup);
        m_thread->InitSaving(mask, &m_save, m_time, true);
    }

    // The argument is the total number of seconds since Start, not how many to add: Post(61) sends
    // seconds 0 to 60. It returns once all are announced, so it would wait forever on a thread
    // that announces none.
    void Post(std::uint32_t until) {
        while (m_posted < until) {
            // Keeps at most 60 seconds unannounced: with none back yet, 0 to 59 go out and second
            // 60 waits for the first announcement.
            Pump([&] { return m_posted < g_main.seconds.size() + 60; });
            const Bytes rec = MakeSecondA(m_kind, m_posted++);
            // The block is handed over with the message and is not freed here.
            BYTE* block = CDataThreadA::NewAnalogBlock(rec.size());
            std::memcpy(block, rec.data(), rec.size());
            ASSERT_TRUE(::PostThreadMessage(m_tid, WM_DATATHREAD_ANALOG, 0, reinterpret_cast<LPARAM>(block)));
        }
        Pump([&] { return g_main.seconds.size() >= m_posted; });
    }

    // The request queues behind the seconds already posted, so those are handled before the thread
    // ends.
    void End() {
        ::PostThreadMessage(m_tid, WM_DATATHREAD_DESTROY, 0, 0);
        Pump([&] { return g_main.exits > 0; });
        // The thread must already be waiting on the manual clock when it is advanced; otherwise
        // its pause would start after the advance and the wait below would never return.
        m_clock.WaitForWaiters(1);
        m_clock.Advance(DT_EXIT_PAUSE_MS);
        ::WaitForSingleObject(m_handle, INFINITE);
        ::CloseHandle(m_handle);
    }

    Bytes File(const char* name) const { return ReadFile(Folder() / name); }

    q5::test::TempRoots m_roots;
    q5::ScopedManualClock m_clock;
    std::string m_card;
    HWND m_main = nullptr;
    CMainSource m_source;
    tagTIME_VERS m_time{};
    tagToSaveData m_save{};
    CDataThreadA* m_thread = nullptr;
    DWORD m_tid = 0;
    HANDLE m_handle = nullptr;
    int m_kind = 6;
    std::uint32_t m_posted = 0;
};

// The order matches the columns of the steps and counts arrays in the tests.
const char* const kFiles[5] = {"A_SEC.dat", "A_MIN.dat", "A_MIN15.dat", "A_HOUR.dat", "A_DAY.dat"};

TEST_F(DataThreadATest, FilesStartAtOneGrowthStepWithPreparedFirstRecords) {
    struct Case {
        int kind;
        std::uint64_t steps[5];
    };
    const Case cases[] = {{6, {8192, 256, 128, 64, 32}},
                          {7, {16384, 256, 128, 64, 32}},
                          {8, {16384, 512, 256, 256, 32}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Start(c.kind);
        for (int t = 0; t < 5; ++t)
            EXPECT_EQ(fs::file_size(Folder() / kFiles[t]), c.steps[t]) << kFiles[t];
        const Bytes minute = File("A_MIN.dat");
        // Kind 7 splits the first four bytes into a 16-bit number and a 16-bit alarm word; the
        // other kinds hold a 32-bit number there.
        if (c.kind == 7) {
            EXPECT_EQ(At<std::uint16_t>(minute, 0), 1u);
            EXPECT_EQ(At<std::uint16_t>(minute, 2), 0x8000u);
        } else {
            EXPECT_EQ(At<std::uint32_t>(minute, 0), 1u);
        }
        // As floats these are +2^31 in the first minimum and, below, -2^31 in the last maximum, so
        // the first ordinary level replaces both.
        EXPECT_EQ(At<std::uint32_t>(minute, 4), 0x4F000000u);
        EXPECT_EQ(At<std::uint32_t>(minute, CDataA::ARecordSizeN(c.kind) - 4), 0xCF000000u);
        // The set-up is stored whole beside the files.
        const Bytes ini = File("Analog.ini");
        ASSERT_EQ(ini.size(), 48u);
        EXPECT_EQ(At<std::int16_t>(ini, 0), c.kind);
        EXPECT_EQ(At<std::int32_t>(ini, 16), 77);
        End();
        fs::remove_all(Folder());
        // A leftover exit count would satisfy the next End before its thread had announced
        // anything.
        g_main = MainLog{};
    }
}

TEST_F(DataThreadATest, AnHourAndASecondLeaveTheRecordCountsAndTheAlarmFolding) {
    Start(7);
    Post(3601);
    End();
    // Started intervals count as whole ones: 3601 seconds touch 61 minutes, 5 quarters, 2 hours
    // and 1 day.
    const std::size_t counts[5] = {3601, 61, 5, 2, 1};
    for (int t = 0; t < 5; ++t)
        EXPECT_EQ(File(kFiles[t]).size(), counts[t] * 12) << kFiles[t];
    const Bytes sec = File("A_SEC.dat");
    for (std::uint32_t s : {0u, 1u, 59u, 3600u}) {
        EXPECT_EQ(At<std::uint32_t>(sec, s * 12), s + 1);
        EXPECT_EQ(At<float>(sec, s * 12 + 8), -6.0f - float(s % 4));
    }
    EXPECT_EQ(g_main.seconds.front(), 0u);
    EXPECT_EQ(g_main.seconds.back(), 3600u);
    const Bytes minute = File("A_MIN.dat");
    // Minute 0: no alarms; its prepared mark went with the first second.
    EXPECT_EQ(At<std::uint16_t>(minute, 2), 0u);
    EXPECT_EQ(At<float>(minute, 4), -9.0f);
    EXPECT_EQ(At<float>(minute, 8), -6.0f);
    // Minute 1 (second 60 on): number 2; alarms 1, 1, 4, then 2 from the
    // second word; bits 4..6 gather what was there before each later second.
    EXPECT_EQ(At<std::uint16_t>(minute, 12), 2u);
    // 0xFFFC counts only by its low three bits, 4, so the low digit is 1 | 4 | 2 = 7. Seconds of
    // the same minute follow second 64, so the full 7 also reaches bits 4..6.
    EXPECT_EQ(At<std::uint16_t>(minute, 14), 0x0077u);
    // The last minute holds only second 3600.
    EXPECT_EQ(At<std::uint32_t>(minute, 60 * 12), 61u);
    EXPECT_EQ(At<float>(minute, 60 * 12 + 4), -6.0f);
    const Bytes hour = File("A_HOUR.dat");
    EXPECT_EQ(At<std::uint16_t>(hour, 12), 2u);
    EXPECT_EQ(At<std::uint16_t>(hour, 0), 1u);
    // Only the three alarm bits are compared; the rest of the hour's word is left open.
    EXPECT_EQ(At<std::uint16_t>(hour, 2) & 7u, 7u);
}

TEST_F(DataThreadATest, SecondRecordsOfEachKindAndTheirFolding) {
    for (int kind : {6, 8}) {
        SCOPED_TRACE(kind);
        Start(kind);
        // One second more than a minute, so that a second minute record is begun.
        Post(61);
        End();
        const int size = CDataA::ARecordSize0(kind);
        const Bytes sec = File("A_SEC.dat");
        ASSERT_EQ(sec.size(), std::size_t(61 * size));
        const Bytes expected = MakeSecondA(kind, 7);
        EXPECT_EQ(At<std::uint32_t>(sec, 7 * size), 8u);
        // The comparison skips the first four bytes, where the thread has put the number 8 in
        // place of the poster's 0.
        EXPECT_TRUE(std::equal(expected.begin() + 4, expected.end(), sec.begin() + 7 * size + 4));
        const Bytes minute = File("A_MIN.dat");
        ASSERT_EQ(minute.size(), std::size_t(2 * CDataA::ARecordSizeN(kind)));
        if (kind == 6) {
            EXPECT_EQ(At<float>(minute, 4), -60.0f);
            EXPECT_EQ(At<float>(minute, 8), -51.0f);
            EXPECT_EQ(At<std::uint32_t>(minute, 12), 2u);
        } else {
            // A kind 8 record is a number, three minima from offset 4 and three maxima from offset
            // 16, 28 bytes in all.
            EXPECT_EQ(At<float>(minute, 8), 20.0f);   // attenuation minimum
            EXPECT_EQ(At<float>(minute, 20), 24.0f);  // attenuation maximum
            EXPECT_EQ(At<float>(minute, 12), 38.0f);  // protection minimum
            EXPECT_EQ(At<std::uint32_t>(minute, 28), 2u);
            EXPECT_EQ(Bits(At<float>(minute, 28 + 4)), Bits(1000.0f));
        }
        fs::remove_all(Folder());
        g_main = MainLog{};
        // Must be reset together with g_main: with 61 left here, Post(61) would send nothing and
        // wait for 61 announcements that never come.
        m_posted = 0;
    }
}

TEST_F(DataThreadATest, SavingEndedBeforeTheFirstSecond) {
    Start(6);
    End();
    EXPECT_EQ(File("A_SEC.dat").size(), 0u);
    // The interval files keep their mapped length.
    EXPECT_EQ(File("A_MIN.dat").size(), 256u);
    EXPECT_EQ(File("A_DAY.dat").size(), 32u);
}

TEST_F(DataThreadATest, ASecondWhileChannelAIsNotSavedIsFreedAndPostsNothing) {
    // Mask 2 leaves bit 0, channel A, clear. The messages are posted directly because Post would
    // wait for an announcement.
    Start(6, 2);
    BYTE* block = CDataThreadA::NewAnalogBlock(8);
    ASSERT_TRUE(::PostThreadMessage(m_tid, WM_DATATHREAD_ANALOG, 0, reinterpret_cast<LPARAM>(block)));
    ::PostThreadMessage(m_tid, WM_DATATHREAD_ANALOG, 0, 0);
    End();
    // Conclusive only after End: both messages, the one with a null block included, were queued
    // ahead of the request to finish.
    EXPECT_TRUE(g_main.seconds.empty());
    EXPECT_FALSE(fs::exists(Folder() / "A_SEC.dat"));
    EXPECT_FALSE(fs::exists(Folder() / "B_SEC.dat"));
}

} // namespace
