// The MTJ run as a search on the manual clock against a line that errs above
// a threshold per frequency, its record file "MTJ.dat" in both layouts.
#include "MTJ.h"

#include "Address.h"
#include "CL.h"
#include "DataD.h"
#include "QentisFixture.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {
using namespace qentis_test;

// The run against a line that counts every second errored while the
// commanded amplitude is above the threshold of its frequency, and a
// generator that gives whole multiples of its step.
class LineMTJ : public CMTJ {
public:
    // Highest error-free amplitude by frequency in Hz. A frequency missing from the map never
    // produces errors.
    std::map<unsigned, unsigned> threshold;
    // Generator step that ConvertSetup rounds to; 1 leaves every nonzero amplitude as it is.
    unsigned quantum = 1;
    // While true, ReadErrors reports -1 errored seconds, which the run takes as loss of signal.
    bool los = false;
    unsigned converts = 0;

    // The amplitude commanded now, which can differ from the uStart kept in the point's record.
    unsigned Current() const { return m_uAmp[0]; }

protected:
    // Either every second since the command counts as errored or none does. The comparison is
    // strict, so an amplitude equal to the threshold still passes.
    void ReadErrors(int& seconds, int& errored) const override {
        // The time of the command is worked back from the deadline, taken to lie limit + 3 seconds
        // after it. With a limit of 1 that is 4000 ms, so at the deadline itself seconds is 4. If
        // the run's waiting time changes, this must change with it.
        const DWORD commanded = m_dwDeadline - DWORD(m_nErrLimit + 3) * 1000;
        seconds = int((::GetTickCount() - commanded) / 1000);
        const unsigned freq = m_uFreq[m_uFirst + unsigned(m_nCurrent)];
        const auto t = threshold.find(freq);
        errored = los ? -1 : (t != threshold.end() && m_uAmp[0] > t->second ? seconds : 0);
    }
    void ConvertSetup() override {
        ++converts;
        // The reference changes the source's set-up in place, as a coarse generator would. Integer
        // division rounds down: with a quantum of 25, 4653 becomes 186 * 25 = 4650. The maximum
        // keeps a request below one step at one step, so 10 becomes 25 and not 0.
        std::uint32_t& amp = m_pGlobals->m_pSource->m_TwoCanalData.dist.uJitterAmp;
        amp = std::max<std::uint32_t>(quantum, amp / quantum * quantum);
    }
};

// Sets up a live run on port folder S1 with the scripted line, and offers helpers that move the
// clock, read the record file back and empty the message queues.
class MTJRunTest : public QentisTest {
protected:
    // The defect 0x5A and the jitter frequency 777 are marks: a run overwrites them, and the stop
    // test looks for them to prove that the line's set-up was restored.
    void SetUp() override {
        QentisTest::SetUp();
        g->m_pDistortionOut = &out;
        folder = CAddress::KORVANE_FOLDER() + u"\\S1\\";
        ASSERT_TRUE(CL::MyCreateDirectory(folder));
        g->m_LiveFolder = folder;
        source.m_CanalData[0].usON = 1;
        source.m_CanalData[1].ins.usDefect = 0x5A;
        source.m_TwoCanalData.dist.uJitterFreq = 777;
        source.m_TwoCanalData.dist.uJitterAmp = 42;
        run.m_pGlobals = g.get();
        g->m_Mode = 1;
    }
    // The queued box texts and command copies are heap memory owned by whoever takes them, so both
    // queues are emptied before the base fixture is torn down.
    void TearDown() override {
        Boxes();
        TakeCommands();  // frees the copies still queued
        QentisTest::TearDown();
    }
    // Evaluations once a second until the run stops (or the limit).
    void RunToEnd(int limit = 20000) {
        // The limit, 20000 simulated seconds by default, keeps a search that does not converge
        // from hanging the test. Leaving the loop therefore does not prove the run ended; callers
        // check Running() themselves. Commands are taken on each turn so that they do not pile up.
        for (int i = 0; i < limit && run.Running(); ++i) {
            clock.Advance(1000);
            run.AddErrorsData();
            TakeCommands();
        }
    }
    std::vector<BYTE> File(int port = 0) {
        const CString path = mtj::FileName(folder, port);
        // The result of FileExists is used as the length in bytes. A missing or empty file gives
        // an empty vector and is not read.
        std::vector<BYTE> bytes(CL::FileExists(path));
        if (!bytes.empty())
            CL::ReadIniFileFullFN(path, bytes.data(), UINT(bytes.size()));
        return bytes;
    }
    static std::vector<tagDATA_MTJ> Records(const std::vector<BYTE>& file) {
        // 20 bytes of header, then records of 16 bytes; a partial record at the end is dropped. A
        // file of 68 bytes gives (68 - 20) / 16 = 3 records, one of 20 bytes or fewer gives none.
        std::vector<tagDATA_MTJ> r(file.size() > 20 ? (file.size() - 20) / 16 : 0);
        if (!r.empty())
            std::memcpy(r.data(), file.data() + 20, r.size() * 16);
        return r;
    }
    // Returns the texts of the message boxes posted so far and removes them. The filter takes only
    // WM_MESSAGE_BOX, so other messages stay queued. Each text arrives as an array in lParam and
    // is deleted here once copied.
    std::vector<std::u16string> Boxes() {
        std::vector<std::u16string> out;
        MSG m;
        while (main && ::PeekMessage(&m, main->m_hWnd, WM_MESSAGE_BOX, WM_MESSAGE_BOX, PM_REMOVE)) {
            auto* text = reinterpret_cast<char16_t*>(m.lParam);
            out.emplace_back(text);
            delete[] text;
        }
        return out;
    }
    tagDistortionStructOut out{};
    CString folder;
    LineMTJ run;
};

// The first row in numbers: 4700 failed, so the high bound drops by 47 to 4653, and the next try
// is 4653 - (4653 - 10) / 4 = 3493. In the second, 100 passed, so the low bound rises to 101 and
// the next try is 101 + 49 * 3 / 4 = 137. When the tried amplitude is already at the bound it
// moves towards, both bounds close on it.
TEST(MTJSearch, StepsNarrowTheBounds) {
    struct Row {
        unsigned current, low, high;
        bool up;
        unsigned next, newLow, newHigh;
    } rows[] = {
        {4700, 10, 4700, false, 3493, 10, 4653},  // 1 % below, then a quarter of the way down
        {100, 10, 150, true, 137, 101, 150},
        {150, 10, 150, true, 150, 150, 150},      // at the high bound: stays
        {10, 10, 4700, false, 10, 10, 10},        // at the low bound: stays
        {50, 10, 60, false, 40, 10, 49},          // step at least 1
    };
    for (const Row& r : rows) {
        // NextAmplitude narrows the bounds through its arguments, so it gets copies and both are
        // checked afterwards.
        unsigned low = r.low, high = r.high;
        EXPECT_EQ(mtj::NextAmplitude(r.current, low, high, r.up), r.next) << r.current;
        EXPECT_EQ(low, r.newLow) << r.current;
        EXPECT_EQ(high, r.newHigh) << r.current;
    }
}

// Over thresholds per frequency, generator steps and error limits: the
// tolerated amplitude is never above the threshold and lies no further below
// it (or below the start amplitude) than 1 % and one generator step.
TEST_F(MTJRunTest, SearchEndsJustBelowEachThreshold) {
    OpenLink();
    const std::map<unsigned, unsigned> thresholds = {
        {16, 5000}, {40, 1234}, {100, 4700}, {320, 999}, {1000, 150},
        {3200, 2000}, {10000, 41}, {32000, 30}, {100000, 37}};
    // Six searches on one run object, so InitMTJ also has to start cleanly after a finished run.
    for (unsigned quantum : {1u, 7u, 25u}) {
        for (int limit : {0, 2}) {
            run.threshold = thresholds;
            run.quantum = quantum;
            // The values used here are, in order: the frequency list (list 1 has nine points), the
            // index of its first point, the quick mode, the limit of errored seconds and the
            // interval in seconds.
            const tagJTSetup setup{1, 0, 0, limit, 10, 0, 0};
            run.InitMTJ(0, &setup);
            RunToEnd();
            ASSERT_FALSE(run.Running());
            const std::vector<tagDATA_MTJ> r = Records(File());
            ASSERT_EQ(r.size(), 9u);
            for (const tagDATA_MTJ& p : r) {
                const unsigned t = thresholds.at(p.uFreq);
                // The search does not go above the start amplitude, so a threshold beyond it
                // cannot be reached.
                const unsigned reachable = std::min(t, unsigned(p.uStart));
                const unsigned amp = p.uMTJ;
                SCOPED_TRACE(testing::Message() << p.uFreq << " Hz, step " << quantum << ", limit " << limit);
                EXPECT_LE(amp, reachable);
                // For 1234 and a step of 25 the slack is 12 + 25 + 1 = 38, so 1196 is the lowest
                // result accepted. The slack is added on the left because a subtraction of
                // unsigned values could wrap.
                EXPECT_GE(amp + reachable / 100 + quantum + 1, reachable);
                EXPECT_LE(int(p.sES), limit);
            }
        }
    }
}

TEST_F(MTJRunTest, PassAtTheStartFinishesThePointAtOnce) {
    OpenLink();
    // Both thresholds lie above the start amplitudes, 6400 and 4700, so no step down is needed.
    run.threshold = {{16, 9000}, {100, 9000}};
    const tagJTSetup setup{2, 0, 0, 1, 10, 0, 0};
    run.InitMTJ(0, &setup);
    // Waits for the deadline (limit + 3 s), then holds for the interval.
    clock.Advance(3999);
    run.AddErrorsData();
    // One millisecond before the deadline of (1 + 3) * 1000 ms, the point still carries the
    // marker.
    EXPECT_EQ(run.GetDATA_MTJ()[0].sES, mtj::kNotEvaluated);
    clock.Advance(1);
    run.AddErrorsData();
    EXPECT_EQ(run.GetDATA_MTJ()[0].sES, 0);
    // The count includes the point in progress: the first has passed but is held until the
    // interval is over.
    EXPECT_EQ(run.MTJPointCount(), 1u);
    // 4 + 6 seconds complete the interval of 10, and the second point opens.
    for (int i = 0; i < 6; ++i) {
        clock.Advance(1000);
        run.AddErrorsData();
    }
    ASSERT_EQ(run.MTJPointCount(), 2u);
    EXPECT_EQ(run.GetDATA_MTJ()[0].uMTJ, 6400u);
    EXPECT_EQ(run.GetDATA_MTJ()[0].uStart, 6400u);
    // The next point starts not above the previous result: 4700 is below 6400.
    EXPECT_EQ(run.GetDATA_MTJ()[1].uMTJ, 4700u);
    EXPECT_EQ(std::uint32_t(source.m_TwoCanalData.dist.uJitterAmp), 4700u);
    EXPECT_EQ(std::uint32_t(source.m_TwoCanalData.dist.uJitterFreq), 100u);
    run.Stop();
}

TEST_F(MTJRunTest, LaterPointsStartAtMostAtThePreviousResult) {
    OpenLink();
    run.threshold = {{16, 300}, {40, 9000}};
    const tagJTSetup setup{1, 0, 0, 0, 10, 0, 0};
    run.InitMTJ(0, &setup);
    // A count of 2 means that the second point has just been set up, before any evaluation could
    // change its amplitude.
    for (int i = 0; i < 20000 && run.MTJPointCount() < 2; ++i) {
        clock.Advance(1000);
        run.AddErrorsData();
        TakeCommands();
    }
    const unsigned first = run.GetDATA_MTJ()[0].uMTJ;
    EXPECT_LE(first, 300u);
    // The record keeps the list's own start amplitude even though the generator is set lower, to
    // the first result.
    EXPECT_EQ(run.GetDATA_MTJ()[1].uStart, 4700u);
    EXPECT_EQ(run.Current(), first);
    EXPECT_EQ(std::uint32_t(source.m_TwoCanalData.dist.uJitterAmp), first);
    run.Stop();
}

TEST_F(MTJRunTest, QuickEstimateRecordsStartOrStartMinusOneAndNeverSteps) {
    // Amplitudes 188, 150 and 20 are not above their thresholds 200, 150 and 20 and are recorded
    // as they are; 150 against 149 and 36 against 35 fail and are recorded one lower.
    OpenLink();
    // Quick mode 2: the tolerance-mask amplitudes (188, 150, 150, 36, 20).
    run.threshold = {{16, 200}, {100, 149}, {1000, 150}, {10000, 35}, {100000, 20}};
    g->m_Recording = 1;
    const tagJTSetup setup{2, 0, 2, 0, 10, 0, 0};
    run.InitMTJ(0, &setup);
    std::size_t commands = 0;
    for (int i = 0; i < 200 && run.Running(); ++i) {
        clock.Advance(1000);
        run.AddErrorsData();
        // The command posted by InitMTJ is still queued on the first turn, so it is counted too.
        for (const Posted& p : TakeCommands())
            commands += p.message == UINT(WM_FTDI_DISTORTION) && p.wParam == 3;
    }
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(commands, 5u);  // one per point, none within a point
    EXPECT_EQ(main->Of(WM_MTJ_FINISHED).size(), 1u);
    const std::vector<BYTE> file = File();
    const std::vector<tagDATA_MTJ> r = Records(file);
    ASSERT_EQ(r.size(), 5u);
    const unsigned want[5] = {188, 149, 150, 35, 20};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(r[i].uMTJ, want[i]) << i;
    short speed;
    // The quick mode is at offset 16, after three 32-bit values and the 16-bit error limit and
    // interval.
    std::memcpy(&speed, file.data() + 16, 2);
    EXPECT_EQ(speed, 2);
}

TEST_F(MTJRunTest, StoppedAfterThreeOfNinePointsLeavesSixtyEightBytes) {
    OpenLink();
    run.threshold = {{16, 9000}, {40, 9000}, {100, 9000}, {320, 9000}};
    const tagJTSetup setup{1, 0, 1, 0, 10, 0, 0};
    run.InitMTJ(1, &setup);
    EXPECT_EQ(source.m_CanalData[1].ins.usDefect, 0);  // insertion cleared while measuring
    // A count of 4 means three finished points and a fourth in progress. Stop leaves out the
    // unfinished one: 20 + 3 * 16 = 68 bytes.
    while (run.MTJPointCount() < 4) {
        clock.Advance(1000);
        run.AddErrorsData();
    }
    // Drops the commands of the measurement, so the two found below come from stopping alone. A
    // second Stop that sent anything would break that count.
    TakeCommands();
    run.Stop();
    run.Stop();  // a second stop does nothing
    const std::vector<BYTE> file = File(1);
    ASSERT_EQ(file.size(), 68u);
    std::uint32_t count;
    std::memcpy(&count, file.data(), 4);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(clock.m_sleeps.back(), 100u);
    // The line's set-up is back and sent: impairments, then both insertion parts.
    EXPECT_EQ(source.m_CanalData[1].ins.usDefect, 0x5A);
    EXPECT_EQ(std::uint32_t(source.m_TwoCanalData.dist.uJitterFreq), 777u);
    const std::vector<Posted> sent = TakeCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message, UINT(WM_FTDI_DISTORTION));
    EXPECT_EQ(sent[0].wParam, 0u);
    EXPECT_EQ(sent[1].message, UINT(WM_FTDI_SEND_ERRORS));
    EXPECT_EQ(run.MTJPointCount(), 0u);
}

TEST_F(MTJRunTest, LossOfSignalReportsAndLeavesTheRunAsItIs) {
    OpenLink();
    const tagJTSetup setup{2, 3, 0, 0, 10, 0, 0};
    run.InitMTJ(0, &setup);
    run.los = true;
    // With a limit of 0 the deadline is 3 seconds after the command, so this is the first
    // evaluation.
    clock.Advance(3000);
    run.AddErrorsData();
    EXPECT_TRUE(run.Running());
    EXPECT_EQ(run.MTJPointCount(), 1u);
    EXPECT_EQ(run.GetDATA_MTJ()[0].sES, mtj::kNotEvaluated);
    const auto finished = main->Of(WM_MTJ_FINISHED);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].w, 1u);
    const auto commands = main->Of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].w, mtj::kLossCommand);
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Сеанс прерван (LOS)"});
    run.Stop();
    // The only point was never evaluated, so stopping writes the header without records.
    EXPECT_EQ(File().size(), 20u);
}

// A short full search of two points, pinned byte for byte.
TEST_F(MTJRunTest, GoldenFileOfTheCurrentLayout) {
    OpenLink();
    // The list starts at index 3, which leaves 10000 and 100000 Hz. The second threshold, 40, is
    // above the start of 38, so that record ends with equal start and result.
    run.threshold = {{10000, 30}, {100000, 40}};
    const tagJTSetup setup{2, 3, 0, 1, 10, 0, 0};
    run.InitMTJ(0, &setup);
    RunToEnd();
    const std::vector<BYTE> file = File();
    std::vector<BYTE> golden = {
        2, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 0, 0, 0,
        // 10000 Hz, start 3.78 UI, tolerated 0.30 UI without errors
        0x10, 0x27, 0, 0, 0, 0, 0, 0, 0x7A, 0x01, 0, 0, 30, 0, 0, 0,
        // 100000 Hz, start 0.38 UI, passed there: at least 0.38
        0xA0, 0x86, 0x01, 0, 0, 0, 0, 0, 38, 0, 0, 0, 38, 0, 0, 0};
    ASSERT_EQ(file.size(), golden.size());
    // The duration depends on how many steps the search took, so it is copied from the file and
    // all other bytes are compared.
    std::memcpy(golden.data() + 8, file.data() + 8, 4);  // seconds since the session start
    EXPECT_EQ(file, golden);
}

// ---- Stored files -----------------------------------------------------------------

std::vector<BYTE> Current(std::uint32_t count, std::uint32_t records, std::uint32_t size = 16) {
    // The count in the header and the number of records written are separate arguments, so that a
    // test can make them disagree. Records take 16 bytes here whatever size the header claims.
    std::vector<BYTE> b(20 + std::size_t(records) * 16);
    const std::uint32_t h[3] = {count, size, 61};
    // Error limit, interval, quick mode and a zero word.
    const std::int16_t w[4] = {2, 20, 1, 0};
    std::memcpy(b.data(), h, 12);
    std::memcpy(b.data() + 12, w, 8);
    for (std::uint32_t i = 0; i < records; ++i) {
        // Frequencies rise with the index, so a record read from the wrong place shows.
        const tagDATA_MTJ p{1000 + i, 0, 0, 150, 140};
        std::memcpy(b.data() + 20 + 16 * i, &p, 16);
    }
    return b;
}

std::vector<BYTE> Older(std::int16_t count, std::uint32_t records, std::int16_t marker = 0x7FFF) {
    std::vector<BYTE> b(16 + std::size_t(records) * 16);
    const std::int32_t sec = 45;
    // The older header is 16 bytes: seconds, then count, error limit, interval, quick mode, a word
    // that no check here reads back, and the marker 0x7FFF. It holds no record size.
    const std::int16_t w[6] = {count, 1, 30, 2, 99, marker};
    std::memcpy(b.data(), &sec, 4);
    std::memcpy(b.data() + 4, w, 12);
    for (std::uint32_t i = 0; i < records; ++i) {
        const tagDATA_MTJ p{16 + i, 0, 3, 188, 187};
        std::memcpy(b.data() + 16 + 16 * i, &p, 16);
    }
    return b;
}

TEST_F(MTJRunTest, StoredFilesInBothLayouts) {
    struct Case {
        const char* what;
        std::uint8_t version;
        std::vector<BYTE> bytes;
        unsigned shown;
        int seconds;
        short errors, interval, speed;
    };
    std::vector<BYTE> cut = Current(9, 9);
    // 164 - 5 = 159 bytes leave 139 after the header, which is eight whole records and a part of
    // the ninth.
    cut.resize(cut.size() - 5);
    // Versions 70 and 0x50 are read in the current layout; 69, 12 and 0 in the older one. A
    // refused file shows no points and zeroes for the seconds and all header values. The largest
    // run accepted has 39 points.
    const Case cases[] = {
        {"current", 70, Current(9, 9), 9, 61, 2, 20, 1},
        {"current, 39", 0x50, Current(39, 39), 39, 61, 2, 20, 1},
        {"current, 40 records", 70, Current(40, 40), 0, 0, 0, 0, 0},
        // Cut off by a power loss: the finished points the file holds whole,
        // never the records of the points not finished.
        {"current, truncated", 70, cut, 8, 61, 2, 20, 1},
        {"current, room behind the count", 70, Current(8, 9), 8, 61, 2, 20, 1},
        {"current, record size 12", 70, Current(9, 12, 12), 0, 0, 0, 0, 0},
        {"current, header only", 70, Current(0, 0), 0, 0, 0, 0, 0},
        {"current, 3 bytes", 70, {1, 2, 3}, 0, 0, 0, 0, 0},
        {"older", 69, Older(5, 5), 5, 45, 1, 30, 2},
        {"older, 39", 0, Older(39, 39), 39, 45, 1, 30, 2},
        {"older, wrong marker", 69, Older(5, 5, 0x7FFE), 0, 0, 0, 0, 0},
        {"older, count off", 69, Older(4, 5), 0, 0, 0, 0, 0},
        {"older, negative count", 69, Older(-1, 5), 0, 0, 0, 0, 0},
        {"older, 40 records", 12, Older(40, 40), 0, 0, 0, 0, 0},
        {"older, header only", 69, Older(0, 0), 0, 0, 0, 0, 0},
        {"older, truncated", 69, {1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0x7F}, 0, 0, 0, 0, 0},
    };
    g->m_Mode = 4;
    for (const Case& c : cases) {
        const CString a = mtj::FileName(folder, 0);
        // Port A would be taken before the port B file under test.
        CL::RemoveWithoutSaving(&a);
        ASSERT_TRUE(CL::SaveIniFileFullFN(mtj::FileName(folder, 1), c.bytes.data(), UINT(c.bytes.size())));
        CMTJ stored;
        stored.m_pGlobals = g.get();
        stored.m_bDataVers = c.version;
        // A value no case expects, so that a load which leaves the counter untouched is noticed;
        // the -1 values below serve the same purpose.
        g->m_JTSecCount = -5;
        stored.LoadSavedMTJ(folder);
        EXPECT_EQ(stored.MTJPointCount(), c.shown) << c.what;
        EXPECT_EQ(stored.GetDATA_MTJ() != nullptr, c.shown != 0) << c.what;
        EXPECT_EQ(g->m_JTSecCount, c.seconds) << c.what;
        EXPECT_EQ(stored.MTJCanal(), 1) << c.what;
        short speed = -1, errors = -1, interval = -1;
        stored.GetMTJHeaderParam(speed, errors, interval);
        EXPECT_EQ(errors, c.errors) << c.what;
        EXPECT_EQ(interval, c.interval) << c.what;
        EXPECT_EQ(speed, c.speed) << c.what;
        if (c.shown) {
            // The copy must carry the records as well as the count, so its last record is
            // compared.
            CMTJ copy(stored);
            EXPECT_EQ(copy.MTJPointCount(), c.shown) << c.what;
            EXPECT_EQ(std::uint32_t(copy.GetDATA_MTJ()[c.shown - 1].uFreq), std::uint32_t(stored.GetDATA_MTJ()[c.shown - 1].uFreq))
                << c.what;
        }
    }
    // Port A is taken first when both exist; no file at all shows nothing.
    const std::vector<BYTE> a = Current(2, 2);
    ASSERT_TRUE(CL::SaveIniFileFullFN(mtj::FileName(folder, 0), a.data(), UINT(a.size())));
    CMTJ both;
    both.m_pGlobals = g.get();
    // The port B file of the last case is still in the folder, so both ports have one here.
    both.LoadSavedMTJ(folder);
    EXPECT_EQ(both.MTJCanal(), 0);
    EXPECT_EQ(both.MTJPointCount(), 2u);
    CString empty = CAddress::KORVANE_FOLDER() + u"\\none\\";
    // Loading from a folder without files must also clear what the previous load left.
    both.LoadSavedMTJ(empty);
    EXPECT_EQ(both.MTJPointCount(), 0u);
    EXPECT_EQ(both.GetDATA_MTJ(), nullptr);
}

// The separator is added only where the folder lacks one; port 0 gives the letter A and port 1
// gives B.
TEST(MTJFileName, PortLetterAfterTheFolder) {
    EXPECT_EQ(mtj::FileName(u"\\S\\", 0), CString(u"\\S\\AMTJ.dat"));
    EXPECT_EQ(mtj::FileName(u"\\S", 1), CString(u"\\S\\BMTJ.dat"));
}

} // namespace
