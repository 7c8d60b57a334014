// The statistics readers over a stored session and over live views that a
// writer thread grows: which records they read, the pixel extents, and the
// view lock on every return path.
#include "MainSource.h"
#include "E1Data.h"
#include "source_fixture.h"

#include <platform/msgbox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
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
    std::atomic<bool> answeredOnce{false};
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
        // The last view stays until the reader has read from a view at least
        // once, so that the loop below cannot pass without reading.
        while (!answeredOnce)
            std::this_thread::yield();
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
            for (int i = 0; i < kWindow; ++i) {
                if (lo[i] != 1000 + first + i - 1) {
                    answeredOnce = true; // let the writer end before the failure returns
                    writer.join();
                    FAIL() << "record " << i << " of a window from " << first;
                }
            }
            ++answered;
            answeredOnce = true;
        }
        std::fill(a.begin(), a.end(), 0xEEEE);
        ms.GetSecChronoData(0, first, kWindow, a.data(), b.data());
        if (a[0] != 0xEEEE && a[kWindow - 1] != ((first + kWindow - 1) & 0x1FF)) {
            answeredOnce = true;
            writer.join();
            FAIL() << "defects of a window from " << first;
        }
        ++reads;
    }
    writer.join();
    EXPECT_GT(answered, 0);
    EXPECT_EQ(ms.GetLiveView(0, 0), nullptr);
}

// ---- Ranges read against the recorded seconds --------------------------------------
//
// The expected values come from the functions that made the seconds, never
// from the records: a reader that reads a wrong offset or a wrong record
// shows up here at every level.
namespace {

constexpr std::uint32_t kLong = 2 * 3600 + 125;
constexpr std::uint32_t kPer[6] = {1, 60, 900, 3600, 86400, kLong};

int LevelAt(std::uint32_t s) { return 60 + int((s * 37) % 101); }
int FreqAt(std::uint32_t s) { return int((s * 11) % 41) - 20; }
int JitterAt(std::uint32_t s, int k) { return int((s * std::uint32_t(7 + 2 * k)) % 400) + k; }
bool NoDelay(std::uint32_t s) { return s % 17 == 5; }
int DelayUIAt(std::uint32_t s) { return NoDelay(s) ? kNone : int((s * 3) % 97) + 10; }
int DelayUsAt(std::uint32_t s) { return NoDelay(s) ? kNone : int((s * 5) % 89) + 1; }

struct Range {
    int lo = kNone, hi = kNone;
};

// Smallest and largest value of the seconds of record r at the level
// (values of kNone are no value).
Range Over(int level, std::uint32_t r, std::uint32_t seconds, const std::function<int(std::uint32_t)>& f) {
    const std::uint32_t from = level == 5 ? 0 : r * kPer[level];
    const std::uint32_t to = std::min(seconds, level == 5 ? seconds : from + kPer[level]);
    Range out;
    for (std::uint32_t s = from; s < to; ++s) {
        const int v = f(s);
        if (v == kNone)
            continue;
        out.lo = out.lo == kNone ? v : std::min(out.lo, v);
        out.hi = out.hi == kNone ? v : std::max(out.hi, v);
    }
    return out;
}

int RecordsAt(int level, std::uint32_t seconds) {
    return level == 5 ? 1 : int((seconds + kPer[level] - 1) / kPer[level]);
}

struct Session {
    q5::test::TempRoots roots;
    Folder f;
    CMainSource ms;
    BYTE mode = 4;
    std::uint32_t seconds;
    Session(const std::string& name, std::uint32_t n, bool normal,
            const std::function<void(std::uint32_t, tagErrorsFrame*)>& second,
            const std::function<void(std::uint32_t, tagJitterSecFrame&)>& jitter = {})
        : f(fixture::MakeFolder(roots, name)), seconds(n) {
        ms.m_pMode = &mode;
        fixture::Record(f, n, true, false, second, normal, jitter);
        tagCanalData cd{};
        cd.usON = 1;
        cd.usCycleStr = 2;
        f.Write("ACanalSetup.ini", fixture::Bytes(reinterpret_cast<BYTE*>(&cd), reinterpret_cast<BYTE*>(&cd) + 148));
        EXPECT_TRUE(ms.LoadCanalData(0, f.ce + u"ACanalSetup.ini", 5));
        int level = 0;
        EXPECT_EQ(ms.LoadSavedFile(f.ce, 0, 0, level), n);
        ms.LoadSavedFileJ(f.ce, 0);
    }
    ~Session() {
        ms.UnloadSavedFile(0);
        ms.UnloadSavedFileJ();
        ms.UnloadCD(5);
    }
};

// The cursor values of one record, read with and without the per-record
// arrays (the interval table passes none); both must give the same.
using Reader = std::function<void(CMainSource&, int level, int cursor, int first, int count, int* c1, int* c2,
                                  int* lower, int* upper)>;

Reader UINTReader(int graph) {
    return [graph](CMainSource& ms, int level, int cursor, int first, int count, int* c1, int* c2, int* lower,
                   int* upper) {
        ms.GetUINTData(0, graph, level, 1, cursor, first, count, 1.0, c1, c2, lower, upper);
    };
}

Reader FreqReader() {
    return [](CMainSource& ms, int level, int cursor, int first, int count, int* c1, int* c2, int* lower,
              int* upper) { ms.GetFreqData(0, level, 1, cursor, first, count, 1.0, c1, c2, lower, upper); };
}

// The range that record r of a level must read.
using Want = std::function<Range(int level, std::uint32_t r)>;

struct RangeCase {
    const char* name;
    Reader read;
    Want want;
};

// From the function that made the seconds.
Want FromSeconds(std::uint32_t seconds, std::function<int(std::uint32_t)> f) {
    return [seconds, f](int level, std::uint32_t r) {
        return level == 0 ? Range{f(r), f(r)} : Over(level, r, seconds, f);
    };
}

// Jitter: the statistics fold the newest measurement into the seconds not
// yet closed, so the ranges are taken from the stored records themselves,
// through their declared layouts: the jitter-seconds file at level 0, the
// stamp records above.
Want JitterFromRecords(const Folder& f, int k) {
    fixture::Bytes files[6];
    for (int level = 1; level <= 5; ++level)
        files[level] = f.Read(fixture::Narrow(CArchiveFiles::GetFileName(0, level)));
    files[0] = f.Read(fixture::Narrow(CArchiveFiles::GetJitterFileName()));
    return [files = std::vector<fixture::Bytes>(files, files + 6), k](int level, std::uint32_t r) {
        const fixture::Bytes& b = files[std::size_t(level)];
        std::uint16_t lo = 0xFFFF, hi = 0xFFFF;
        const std::size_t at = level == 5 ? 0 : std::size_t(r) * (level == 0 ? 8 : E1_REC_SIZE[level]);
        if (level == 0) {
            tagJitterSecFrame j;
            std::memcpy(&j, b.data() + at, sizeof j);
            lo = hi = j.usJit[k];
        } else if (level == 1) {
            tagErrorsStampMnt m;
            std::memcpy(&m, b.data() + at, sizeof m);
            lo = m.usJitMin[k], hi = m.usJitMax[k];
        } else if (level <= 3) {
            tagErrorsStampHour h;
            std::memcpy(&h, b.data() + at, sizeof h);
            lo = h.usJitMin[k], hi = h.usJitMax[k];
        } else {
            tagErrorsStampMax x;
            std::memcpy(&x, b.data() + at, sizeof x);
            lo = x.usJitMin[k], hi = x.usJitMax[k];
        }
        return Range{lo == 0xFFFF ? kNone : lo, hi};
    };
}

void CheckEveryLevel(CMainSource& ms, std::uint32_t seconds, const RangeCase& c) {
    for (int level = 0; level <= 5; ++level) {
        const int records = RecordsAt(level, seconds);
        // Level 0: a sample of the seconds, the others every record.
        const int step = level == 0 ? 97 : 1;
        for (int r = 0; r < records; r += step) {
            SCOPED_TRACE(testing::Message() << c.name << " level " << level << " record " << r);
            const Range want = c.want(level, std::uint32_t(r));
            int c1 = -77, c2 = -77;
            c.read(ms, level, r, r, 1, &c1, &c2, nullptr, nullptr);
            EXPECT_EQ(c1, want.lo);
            EXPECT_EQ(c2, want.hi);
        }
        // The whole level with the arrays: each record's extent holds its range.
        if (level == 0)
            continue;
        std::vector<int> lower(std::size_t(records), 77), upper(std::size_t(records), 77);
        int c1 = -77, c2 = -77;
        c.read(ms, level, records - 1, 0, records, &c1, &c2, lower.data(), upper.data());
        for (int r = 0; r < records; ++r) {
            const Range want = c.want(level, std::uint32_t(r));
            SCOPED_TRACE(testing::Message() << c.name << " level " << level << " extent " << r);
            if (want.lo == kNone) {
                EXPECT_EQ(lower[std::size_t(r)], kNone);
                continue;
            }
            EXPECT_LE(lower[std::size_t(r)], want.lo);
            EXPECT_GE(lower[std::size_t(r)], want.lo - 1);
            EXPECT_GE(upper[std::size_t(r)], want.hi);
            EXPECT_LE(upper[std::size_t(r)], want.hi + 1);
        }
        const Range last = c.want(level, std::uint32_t(records - 1));
        EXPECT_EQ(c1, last.lo);
        EXPECT_EQ(c2, last.hi);
    }
}

} // namespace

TEST(StatsReaders, LevelFrequencyAndJitterRangesAtEveryLevel) {
    Session s(
        "10_00_00", kLong, true,
        [](std::uint32_t t, tagErrorsFrame* frames) {
            frames[0].usLevel = std::uint16_t(LevelAt(t));
            frames[0].iFreqDev = FreqAt(t);
        },
        [](std::uint32_t t, tagJitterSecFrame& j) {
            j.usPort = 0;
            for (int k = 0; k < 3; ++k)
                j.usJit[k] = std::uint16_t(JitterAt(t, k));
        });
    const RangeCase cases[] = {
        {"level", UINTReader(0), FromSeconds(kLong, LevelAt)},
        {"frequency offset", FreqReader(), FromSeconds(kLong, FreqAt)},
        {"jitter 1", UINTReader(1), JitterFromRecords(s.f, 0)},
        {"jitter 2", UINTReader(2), JitterFromRecords(s.f, 1)},
        {"jitter 3", UINTReader(3), JitterFromRecords(s.f, 2)},
    };
    for (const RangeCase& c : cases)
        CheckEveryLevel(s.ms, kLong, c);
}

TEST(StatsReaders, DelayRangesAtEveryLevelOfADelayRegistration) {
    Session s("11_00_00", kLong, false, [](std::uint32_t t, tagErrorsFrame* frames) {
        frames[0].uBits = std::uint32_t(DelayUIAt(t));
        frames[0].uBitErrors = std::uint32_t(DelayUsAt(t));
    });
    const RangeCase cases[] = {
        {"delay in unit intervals", UINTReader(4), FromSeconds(kLong, DelayUIAt)},
        {"delay in microseconds", UINTReader(5), FromSeconds(kLong, DelayUsAt)},
    };
    for (const RangeCase& c : cases)
        CheckEveryLevel(s.ms, kLong, c);
}

TEST(StatsReaders, TheStopFrameCopyKeepsTheWholeSessionOfThePause) {
    // Live: the whole-session record of the pause is copied, then the
    // recording goes on and its live record changes.
    Session paused("12_00_00", 300, true, [](std::uint32_t t, tagErrorsFrame* frames) {
        frames[0].usLevel = std::uint16_t(LevelAt(t));
        frames[0].iFreqDev = FreqAt(t);
        frames[0].usDefects1 = t < 20 ? E1_DEF_LOS : 0;
    });
    const auto later = [](std::uint32_t t) { return 500 + int(t % 7); };
    Session going("12_10_00", 400, true, [&](std::uint32_t t, tagErrorsFrame* frames) {
        frames[0].usLevel = std::uint16_t(later(t));
        frames[0].iFreqDev = 30 + int(t % 3);
    });
    const std::string full = fixture::Narrow(CArchiveFiles::GetFileName(0, E1_LEVEL_FULL));
    fixture::Bytes live = paused.f.Read(full);
    ASSERT_GE(live.size(), std::size_t(300));
    CMainSource& ms = paused.ms;
    paused.mode = 1;
    ms.SetViewPointer(0, E1_LEVEL_FULL, 1, live.data());
    ms.MapViewFullDataStop(0);
    ms.SaveStopFullData(0);
    const fixture::Bytes next = going.f.Read(full);
    std::copy(next.begin(), next.begin() + 300, live.begin());

    struct Want {
        int source;
        Range level, freq;
        int seconds, los;
    };
    const Want wants[] = {
        {2, Over(5, 0, 300, LevelAt), Over(5, 0, 300, FreqAt), 300, 20},
        {1, Over(5, 0, 400, later), {30, 32}, 400, 0},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(testing::Message() << "source " << w.source);
        int c1 = -77, c2 = -77;
        ms.GetUINTData(0, 0, E1_LEVEL_FULL, w.source, 4, 4, 1, 1.0, &c1, &c2, nullptr, nullptr);
        EXPECT_EQ(c1, w.level.lo);
        EXPECT_EQ(c2, w.level.hi);
        ms.GetFreqData(0, E1_LEVEL_FULL, w.source, 4, 4, 1, 1.0, &c1, &c2, nullptr, nullptr);
        EXPECT_EQ(c1, w.freq.lo);
        EXPECT_EQ(c2, w.freq.hi);
        int value = -1, seconds = -1;
        ms.GetAlarmsDataT(0, E1_LEVEL_FULL, w.source, 0, 4, &value, &seconds);
        EXPECT_EQ(seconds, w.seconds);
        EXPECT_EQ(value, w.los);
    }
    ms.SetViewPointer(0, E1_LEVEL_FULL, 0, nullptr);
    ms.UnloadFullDataStop(0);
}
