// The statistics readers over a stored session and over live views that a
// writer thread grows: which records they read, the pixel extents, and the
// view lock on every return path.
#include "MainSource.h"
#include "E1Data.h"
#include "source_fixture.h"

#include <platform/msgbox.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using fixture::Folder;

namespace {

constexpr int kNone = 2147483647;
constexpr std::uint32_t kSeconds = 610;

// Loss of signal on port A in seconds 0..49 of every 300, a steady level and
// frequency offset.
void Pattern(std::uint32_t s, tagErrorsFrame* frames) {
    if (s % 300 < 50)
        frames[0].usDefects1 = E1_DEF_LOS;
    frames[0].iFreqDev = 5;
}

struct Stored {
    q5::test::TempRoots roots;
    Folder f = fixture::MakeFolder(roots, "09_00_00");
    CMainSource ms;
    BYTE mode = 4;
    Stored() {
        ms.m_pMode = &mode;
        fixture::Record(f, kSeconds, true, false, Pattern);
        tagCanalData cd{};
        cd.usON = 1;
        cd.usCycleStr = 2;
        cd.bIntSinc = 4;
        f.Write("ACanalSetup.ini", fixture::Bytes(reinterpret_cast<BYTE*>(&cd), reinterpret_cast<BYTE*>(&cd) + 148));
        EXPECT_TRUE(ms.LoadCanalData(0, f.ce + u"ACanalSetup.ini", 4));
        int level = 0;
        EXPECT_EQ(ms.LoadSavedFile(f.ce, 0, 0, level), kSeconds);
    }
    ~Stored() {
        ms.UnloadSavedFile(0);
        ms.UnloadSavedFileJ();
        ms.UnloadCD(4);
    }
};

tagE1GistoStruct Group(std::uint16_t group, std::uint16_t graph, std::int32_t step = 1) {
    tagE1GistoStruct g{};
    g.usGroup = group;
    g.usGraph = graph;
    g.iEffVal = step;
    return g;
}

} // namespace

TEST(StatsReaders, ChronologyAndDefectCountsOfAStoredSession) {
    Stored s;
    std::vector<USHORT> a1(kSeconds, 0xEEEE), a2(kSeconds, 0xEEEE);
    s.ms.GetChronoData(0, 0, 0, int(kSeconds), a1.data(), a2.data());
    for (std::uint32_t i = 0; i < kSeconds; ++i)
        ASSERT_EQ((a1[i] & E1_DEF_LOS) != 0, i % 300 < 50) << i;
    // Port B was not recorded: nothing is touched.
    std::vector<USHORT> b(4, 0xEEEE);
    s.ms.GetChronoData(1, 0, 0, 4, b.data(), b.data());
    EXPECT_EQ(b[0], 0xEEEE);

    // Minutes: LOS in some seconds of minutes 0 and 5, none in minute 1.
    std::vector<USHORT> any(11), some(11);
    s.ms.GetChronoData(0, 1, 0, 11, any.data(), some.data());
    EXPECT_TRUE(any[0] & E1_DEF_LOS);
    EXPECT_TRUE(some[0] & E1_DEF_LOS);
    EXPECT_FALSE(any[1] & E1_DEF_LOS);
    EXPECT_TRUE(any[5] & E1_DEF_LOS);
    // More records than stored: nothing is read.
    std::vector<USHORT> over(12, 0xEEEE);
    s.ms.GetChronoData(0, 1, 0, 12, over.data(), over.data());
    EXPECT_EQ(over[0], 0xEEEE);

    // The whole session (mode 12 reads the stored session record whatever the index).
    s.mode = 12;
    int value = 0, seconds = 0;
    s.ms.GetAlarmsDataT(0, 5, 1, 0, 3, &value, &seconds);
    EXPECT_EQ(seconds, int(kSeconds));
    EXPECT_EQ(value, 50 + 50 + 10);
    s.mode = 4;
    // Only the low bytes of the counter width (one byte for minutes) are written.
    value = seconds = 0;
    s.ms.GetAlarmsDataT(0, 1, 1, 0, 5, &value, &seconds);
    EXPECT_EQ(value, 50);
    EXPECT_EQ(seconds, 60);
    value = -1;
    s.ms.GetAlarmsDataT(0, 0, 1, 0, 5, &value, &seconds);  // nothing at level 0
    s.ms.GetAlarmsDataT(0, 1, 1, 0, 11, &value, &seconds); // beyond the minutes
    EXPECT_EQ(value, -1);
}

TEST(StatsReaders, CountGraphsAtSecondsAndMinutes) {
    Stored s;
    q5::test::MessageBoxRecorder boxes;
    const tagE1GistoStruct los = Group(1, 1);
    std::vector<double> second(10, -7.0);
    double value = -1;
    std::vector<unsigned> bars(20, 99);

    // Level 1: minute 0 holds 50 seconds of LOS.
    s.ms.GetLogData(0, 1, 1, 0, 0, 10, los, 0, 100, &value, bars.data(), second.data());
    EXPECT_EQ(value, 50.0);
    EXPECT_GT(bars[0], 0u);
    EXPECT_EQ(bars[1], 0u);

    // Level 0 reads the minute stamps of the seconds prepared first.
    s.ms.CreateMntForSec(60);
    s.ms.PrepareSecDataInMnt(0, 290, 20);
    value = -1;
    s.ms.GetLogData(0, 0, 1, 300, 290, 20, los, 0, 100, &value, bars.data(), nullptr);
    EXPECT_EQ(value, 1.0);
    value = -1;
    s.ms.GetLogData(0, 0, 1, 299, 290, 20, los, 0, 100, &value, bars.data(), nullptr);
    EXPECT_EQ(value, 0.0);
    // The one-second readout.
    s.ms.PrepareInfoSecDataInMnt(0, 10);
    double info = -1;
    s.ms.GetInfoLogData(0, 0, 1, 10, 10, 1, los, 0, 100, info);
    EXPECT_EQ(info, 1.0);

    // A group the set-up rejects: zeros, the first one "no value".
    std::fill(bars.begin(), bars.end(), 5u);
    s.ms.GetLogData(0, 1, 1, 0, 0, 4, Group(99, 1), 0, 100, &value, bars.data(), nullptr);
    EXPECT_EQ(bars[0], unsigned(kNone));
    EXPECT_EQ(bars[1], 0u);
    EXPECT_EQ(bars[4], 5u);
    // A scale setting of 0 draws nothing.
    value = -3;
    s.ms.GetLogData(0, 1, 1, 0, 0, 4, Group(1, 1, 0), 0, 100, &value, bars.data(), nullptr);
    EXPECT_EQ(value, -3);

    // Group 2 with its units output at the minute level: no box on a redraw.
    s.ms.GetLogData(0, 1, 1, 0, 0, 4, Group(2, 1), 0, 100, &value, bars.data(), second.data());
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(StatsReaders, ParameterGraphExtents) {
    Stored s;
    std::vector<int> lo(8, 77), hi(8, 77);
    int c1 = 0, c2 = 0;
    // Seconds: the level 100 at scale 0.5.
    s.ms.GetUINTData(0, 0, 0, 1, 3, 0, 8, 0.5, &c1, &c2, lo.data(), hi.data());
    EXPECT_EQ(lo[0], 49);
    EXPECT_EQ(hi[0], 51);
    EXPECT_EQ(c1, 100);
    EXPECT_EQ(c2, 100);
    // Frequency offset per second, and per minute with minimum = maximum widened.
    s.ms.GetFreqData(0, 0, 1, 2, 0, 8, 2.0, &c1, &c2, lo.data(), hi.data());
    EXPECT_EQ(lo[2], 9);
    EXPECT_EQ(hi[2], 11);
    EXPECT_EQ(c1, 5);
    s.ms.GetFreqData(0, 1, 1, 1, 0, 8, 2.0, &c1, &c2, lo.data(), hi.data());
    EXPECT_EQ(lo[1], 9);
    EXPECT_EQ(hi[1], 11);
    EXPECT_EQ(c1, 5);
    EXPECT_EQ(c2, 5);
    // Beyond the stored minutes the arrays stay cleared.
    std::fill(lo.begin(), lo.end(), 77);
    s.ms.GetFreqData(0, 1, 1, 1, 8, 8, 2.0, &c1, &c2, lo.data(), hi.data());
    EXPECT_EQ(lo[0], 0);

    // Minute level range of the level graph.
    s.ms.GetUINTData(0, 0, 1, 1, 0, 0, 2, 1.0, &c1, &c2, lo.data(), hi.data());
    EXPECT_EQ(lo[0], 99);
    EXPECT_EQ(hi[0], 101);

    // Jitter seconds: another port's record has no value.
    fixture::Bytes j(8 * 4, 0);
    for (int i = 0; i < 4; ++i) {
        j[i * 8] = i == 2 ? 1 : 0;
        j[i * 8 + 2] = std::uint8_t(10 + i);
    }
    s.f.Write("J_SEC.dat", j);
    s.ms.LoadSavedFileJ(s.f.ce, 0);
    s.ms.GetUINTData(0, 1, 0, 1, 2, 0, 4, 1.0, &c1, &c2, lo.data(), hi.data());
    EXPECT_EQ(lo[1], 10);
    EXPECT_EQ(hi[1], 12);
    EXPECT_EQ(lo[2], kNone);
    EXPECT_EQ(hi[2], 0xFFFF + 1);
    EXPECT_EQ(c1, kNone);
    EXPECT_EQ(c2, 0xFFFF);
    // More than the file holds: nothing.
    std::fill(lo.begin(), lo.end(), 77);
    s.ms.GetJitterSecData(0, 0, 0, 2, 3, 1.0, &c1, &c2, lo.data(), hi.data());
    EXPECT_EQ(lo[0], 77);
}

TEST(StatsReaders, LiveReadersBeyondTheCountLeaveOutputsAndLock) {
    CMainSource ms;
    BYTE mode = 1;
    ms.m_pMode = &mode;
    std::vector<tagSecRecord> recs;
    for (std::uint32_t i = 0; i < 10; ++i) {
        tagErrorsFrame f = fixture::CleanSecond();
        f.usDefects1 = std::uint16_t(i);
        recs.push_back(CArchiveFiles::PackSecond(f, i, false));
    }
    ms.SetViewPointer(0, 0, 10, reinterpret_cast<BYTE*>(recs.data()));
    std::vector<USHORT> a(10, 0xEEEE), b(10, 0xEEEE);
    std::vector<int> lo(10, 77), hi(10, 77);
    ms.GetSecChronoData(0, 5, 6, a.data(), b.data());
    ms.GetFreqSecData(0, 0, 5, 6, 1.0, nullptr, nullptr, lo.data(), hi.data());
    EXPECT_EQ(a[0], 0xEEEE);
    EXPECT_EQ(lo[0], 77);
    // The lock is free for the data thread.
    std::thread([&] {
        ms.m_csView.Lock();
        ms.m_csView.Unlock();
    }).join();
    ms.GetSecChronoData(0, 5, 5, a.data(), b.data());
    EXPECT_EQ(a[4], 9);
    ms.SetViewPointer(0, 0, 0, nullptr);
}

TEST(StatsReaders, ReaderLoopBesideTheGrowingDataThread) {
    CMainSource ms;
    BYTE mode = 1;
    ms.m_pMode = &mode;
    constexpr int kSteps = 300;
    constexpr int kWindow = 40;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::vector<tagSecRecord>* current = nullptr;
        for (int step = 1; step <= kSteps; ++step) {
            auto* grown = new std::vector<tagSecRecord>;
            for (int i = 0; i < step; ++i) {
                tagErrorsFrame f = fixture::CleanSecond();
                f.usLevel = std::uint16_t(1000 + i);
                f.usDefects1 = std::uint16_t(i & 0x1FF);
                grown->push_back(CArchiveFiles::PackSecond(f, std::uint32_t(i), false));
            }
            ms.m_csView.Lock();
            delete current;
            current = grown;
            ms.SetViewPointer(0, 0, UINT(step), reinterpret_cast<BYTE*>(grown->data()));
            ms.m_csView.Unlock();
        }
        ms.m_csView.Lock();
        ms.SetViewPointer(0, 0, 0, nullptr);
        delete current;
        ms.m_csView.Unlock();
        done = true;
    });
    int reads = 0, answered = 0;
    std::vector<int> lo(kWindow), hi(kWindow);
    std::vector<USHORT> a(kWindow), b(kWindow);
    while (!done || reads == 0) {
        const int first = reads % 200;
        std::fill(lo.begin(), lo.end(), -5);
        ms.GetUINTSecData(0, 0, -1, first, kWindow, 1.0, nullptr, nullptr, lo.data(), hi.data());
        if (lo[0] != -5) {
            ++answered;
            for (int i = 0; i < kWindow; ++i) {
                ASSERT_EQ(lo[i], 1000 + first + i - 1);
            }
        }
        std::fill(a.begin(), a.end(), 0xEEEE);
        ms.GetSecChronoData(0, first, kWindow, a.data(), b.data());
        if (a[0] != 0xEEEE) {
            ASSERT_EQ(a[kWindow - 1], (first + kWindow - 1) & 0x1FF);
        }
        ++reads;
    }
    writer.join();
    (void)answered;
    EXPECT_EQ(ms.GetLiveView(0, 0), nullptr);
}
