// The JTF run as a state machine on the manual clock with the acquisition
// queue read back, its record file in both layouts, the frequency lists and
// the set-up record's repairs.
#include "JTF.h"
#include "MTJ.h"

#include "Address.h"
#include "CL.h"
#include "DataD.h"
#include "QentisFixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {
using namespace qentis_test;

// The buffer starts at 39 entries, the length of the longest list, because ArrayFreq writes
// through a bare pointer. Its return value then cuts the vector to the entries written, 9 for list
// 1 and 5 for list 2.
std::vector<unsigned> Freqs(unsigned list) {
    std::vector<unsigned> out(39);
    out.resize(CJTF::ArrayFreq(list, out.data()));
    return out;
}

TEST(JTFLists, OneTableServesBothRuns) {
    EXPECT_EQ(CJTF::ArrayCount(), 3u);
    EXPECT_EQ(Freqs(1), (std::vector<unsigned>{16, 40, 100, 320, 1000, 3200, 10000, 32000, 100000}));
    EXPECT_EQ(Freqs(2), (std::vector<unsigned>{16, 100, 1000, 10000, 100000}));
    EXPECT_EQ(Freqs(0).size(), 39u);
    EXPECT_EQ(Freqs(0)[22], 2520u);
    unsigned n = 0;
    // Both calls store into n, in an order C++ leaves open. The check on n holds because either
    // one leaves 39.
    EXPECT_EQ(CJTF::ArrayIndex(7, n), CJTF::ArrayIndex(0, n));  // any other list is list 0
    EXPECT_EQ(n, 39u);
    unsigned ui[39];
    EXPECT_EQ(CJTF::ArrayUI(2, ui), 5u);
    EXPECT_EQ(std::vector<unsigned>(ui, ui + 5), (std::vector<unsigned>{188, 150, 150, 36, 20}));
    unsigned mtj[39];
    // List 3 does not exist and is included on purpose: both classes must fall back to the same
    // list for a number out of range.
    for (unsigned list = 0; list < 4; ++list) {
        EXPECT_EQ(CMTJ::ArrayLength(list), CJTF::ArrayLength(list));
        EXPECT_EQ(CMTJ::ArrayFreq(list, mtj), CJTF::ArrayLength(list));
        EXPECT_EQ(std::vector<unsigned>(mtj, mtj + CMTJ::ArrayLength(list)), Freqs(list));
    }
}

// The first index is judged against the list after its repair. List 3 becomes list 0 with 39
// points, so first 4 survives, while first 5 on list 2, whose indices end at 4, falls back to 0. A
// damaged field does not reset the others.
TEST(JTSetupRecord, DamagedFieldsAreReadAsTheirDefaults) {
    struct Row {
        tagJTSetup in;
        std::int32_t list, first, mask;
    } rows[] = {
        {{2, 4, 1, 1, 20, 2, 77}, 2, 4, 2},
        {{3, 4, 0, 0, 10, 1, 0}, 0, 4, 1},    // list above 2
        {{-1, 0, 0, 0, 10, 0, 0}, 0, 0, 0},
        {{2, 5, 0, 0, 10, 0, 0}, 2, 0, 0},    // first past the 5 of list 2
        {{1, -3, 0, 0, 10, 0, 0}, 1, 0, 0},
        {{0, 38, 0, 0, 10, 3, 0}, 0, 38, 0},  // mask type above 2
        {{0, 0, 0, 0, 10, -1, 0}, 0, 0, 0},
    };
    for (const Row& r : rows) {
        const tagJTSetup out = MendJTSetup(r.in);
        EXPECT_EQ(out.iArray, r.list);
        EXPECT_EQ(out.iFirst, r.first);
        EXPECT_EQ(out.iJTFMask, r.mask);
        EXPECT_EQ(out.iSpeed, r.in.iSpeed);
        EXPECT_EQ(out.iReserved, r.in.iReserved);
    }
}

// The amplitude is in hundredths of a UI and the gain is 20 log10 of mean over amplitude. For a
// sum of 0.3 over 2 values the mean is 0.15 UI, and against 1.50 UI that is 0.1, or -20 dB. Where
// no logarithm can be taken, or the sum is infinite, -99 stands in.
TEST(JTFGain, MeanOverAmplitudeOrMinus99) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        double sum;
        int count;
        std::uint32_t amp;
        double gain;
    } rows[] = {
        {3.0, 2, 150, 0.0},                     // mean 1.5 UI at 1.50 UI
        {0.3, 2, 150, -20.0},
        {0.15, 1, 150, -20.0},
        {0.0, 3, 150, -99.0},
        {-1.0, 1, 150, -99.0},
        {1.0, 1, 0, -99.0},
        {1.0, 0, 150, -99.0},
        {inf, 1, 150, -99.0},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(jtf::Gain(r.sum, r.count, r.amp), r.gain, 1e-9) << r.sum << " " << r.amp;
}

class JTFRunTest : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        g->m_pDistortionOut = &out;
        g->m_pJTSetup = &setup;
        folder = CAddress::KORVANE_FOLDER() + u"\\S1\\";
        ASSERT_TRUE(CL::MyCreateDirectory(folder));
        g->m_LiveFolder = folder;
        source.m_CanalData[0].usON = 1;
        // Values that no list contains, so that the end of a run can be seen to put the former
        // settings back instead of leaving those of its last point.
        source.m_TwoCanalData.dist.uJitterFreq = 777;
        source.m_TwoCanalData.dist.uJitterAmp = 42;
        run.m_pGlobals = g.get();
        g->m_Mode = 1;
    }
    // Sets how many accepted values complete one point. The tests call it before InitJTF; without
    // the key ten are needed.
    void Addition(int n) {
        const std::string text = "JTF_ADDITION = " + std::to_string(n) + "\r\n";
        ASSERT_TRUE(CL::SaveIniFileFullFN(CDataD::thDEF_INI_FILENAME(0), text.data(), UINT(text.size())));
    }
    // Results of the port at the point's frequency; some a little off whole hertz.
    void Feed(int n, double frequency, double jitter = 0.75, int kind = 1) {
        // The added 0.4 Hz must not matter: 1000.4 counts for the 1000 Hz point, while 1001.4 does
        // not.
        for (int i = 0; i < n; ++i)
            run.AddJTFData(jitter, frequency + 0.4, kind);
    }
    // Empties the whole queue and drops the commands of other kinds. A test that needs several
    // kinds, or their order, has to call TakeCommands itself.
    std::vector<Posted> Of(UINT message) {
        std::vector<Posted> out;
        for (const Posted& p : TakeCommands())
            if (p.message == message)
                out.push_back(p);
        return out;
    }
    // The result of FileExists serves as the size in bytes. When it is 0 the read is skipped and
    // the vector comes back empty.
    std::vector<BYTE> File(int port = 0) {
        const CString path = jtf::FileName(folder, port);
        std::vector<BYTE> bytes(CL::FileExists(path));
        if (!bytes.empty())
            CL::ReadIniFileFullFN(path, bytes.data(), UINT(bytes.size()));
        return bytes;
    }
    // Reads past the end give 0, so an expected 0 proves something only after the file size has
    // been checked.
    static std::uint32_t Word(const std::vector<BYTE>& b, int i) {
        std::uint32_t v = 0;
        if (b.size() >= std::size_t(4 * i + 4))
            std::memcpy(&v, b.data() + 4 * i, 4);
        return v;
    }
    tagDistortionStructOut out{};
    tagJTSetup setup{};
    CString folder;
    CJTF run;
};

TEST_F(JTFRunTest, ListTwoFromIndexTwoMeasuresThreePointsAndWritesTheFile) {
    OpenLink();
    Addition(3);
    run.InitJTF(0, 2, 2);
    EXPECT_EQ(run.JTFMaxPointCountDn(), 3u);
    unsigned freqs[39];
    ASSERT_EQ(run.JTFGetAllCurrentFreq(freqs), 3u);
    EXPECT_EQ(std::vector<unsigned>(freqs, freqs + 3), (std::vector<unsigned>{1000, 10000, 100000}));
    // The first step: the generator port, the master jitter block, then the generator.
    std::vector<Posted> sent = TakeCommands();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0].message, UINT(WM_FTDI_PLUGIN_DATA));
    EXPECT_EQ(sent[1].message, UINT(WM_FTDI_JITTER_CONTROL));
    EXPECT_EQ(sent.back().message, UINT(WM_FTDI_DISTORTION));
    // The frequency sits above the low four bits: 1 + 1000 x 16 = 16001. The low bits are 1 for
    // the first step, 2 for the second and 0 when the saved settings are sent back.
    EXPECT_EQ(sent.back().wParam, 1u + 1000u * 16);
    EXPECT_EQ(int(source.m_CanalData[0].bIntSinc), 4);
    EXPECT_EQ(int(jitter.wPort), 1);
    EXPECT_EQ(std::uint32_t(source.m_TwoCanalData.dist.uJitterFreq), 1000u);
    EXPECT_EQ(std::uint32_t(source.m_TwoCanalData.dist.uJitterAmp), 150u);
    EXPECT_EQ(main->Of(WM_JT_DATA).size(), 1u);
    EXPECT_EQ(run.JTFPointCount(), 1u);

    // Within the settling time, of another kind or another frequency: dropped.
    Feed(5, 1000);
    clock.Advance(1500);
    Feed(2, 1000, 0.75, 3);
    Feed(2, 1001);
    EXPECT_EQ(main->Of(WM_JT_DATA).size(), 1u);
    // Kinds 1 and 2 count towards the same point: these two values and the one of kind 1 below
    // make the three that complete it. Each accepted value also posts one WM_JT_DATA, hence 3 with
    // the one from the start.
    Feed(2, 1000, 1.5, 2);
    EXPECT_EQ(main->Of(WM_JT_DATA).size(), 3u);
    EXPECT_DOUBLE_EQ(double(run.GetDATA_JTF()[0].dGain), 0.0);  // mean 1.5 UI at 1.50 UI
    EXPECT_TRUE(Of(WM_FTDI_DISTORTION).empty());
    Feed(1, 1000, 1.5);
    // Third value: the point is complete and the next frequency goes out at once.
    sent = Of(WM_FTDI_DISTORTION);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].wParam, 2u + 10000u * 16);
    EXPECT_EQ(run.JTFPointCountDn(), 1u);
    EXPECT_EQ(run.JTFPointCount(), 2u);

    // Every new frequency starts its own settling time, so the clock has to move on before the
    // next values are accepted.
    clock.Advance(1500);
    // List 2 has 36 at 10000 Hz, that is 0.36 UI, so a mean of 0.036 UI gives -20 dB.
    Feed(3, 10000, 0.036);
    clock.Advance(1500);
    // Clears what the earlier steps sent, so that the check after the run sees only the commands
    // of its end.
    TakeCommands();
    // WM_JT_FINISHED is expected only while recording, so the flag must be set before the value
    // that ends the run.
    g->m_Recording = 1;
    Feed(3, 100000, 0.0);
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(main->Of(WM_JT_FINISHED).size(), 1u);
    EXPECT_EQ(run.GetDATA_JTF(), nullptr);
    // The end: the saved impairments are back and sent, then both insertion parts.
    EXPECT_EQ(std::uint32_t(source.m_TwoCanalData.dist.uJitterFreq), 777u);
    sent = TakeCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message, UINT(WM_FTDI_DISTORTION));
    EXPECT_EQ(sent[0].wParam, 777u * 16);
    EXPECT_EQ(sent[1].message, UINT(WM_FTDI_SEND_ERRORS));

    const std::vector<BYTE> file = File();
    // A header of four 32-bit words (point count, record size, seconds, zero) is followed by one
    // 16-byte record per point, 64 bytes here.
    ASSERT_EQ(file.size(), 16u + 3 * 16);
    EXPECT_EQ(Word(file, 0), 3u);
    EXPECT_EQ(Word(file, 1), 16u);
    EXPECT_EQ(Word(file, 3), 0u);
    tagDATA_JTF p[3];
    std::memcpy(p, file.data() + 16, sizeof p);
    EXPECT_EQ(std::uint32_t(p[0].uFreq), 1000u);
    EXPECT_EQ(std::uint32_t(p[0].uUI), 150u);
    EXPECT_DOUBLE_EQ(double(p[0].dGain), 0.0);
    EXPECT_EQ(std::uint32_t(p[1].uUI), 36u);
    EXPECT_NEAR(double(p[1].dGain), -20.0, 1e-9);
    EXPECT_DOUBLE_EQ(double(p[2].dGain), -99.0);
    // The finished run stays viewable.
    ASSERT_EQ(run.JTFFinishedCount(), 3u);
    EXPECT_EQ(std::uint32_t(run.GetFinishedJTF()[2].uFreq), 100000u);
}

// Only completed points are written, not room for all nine of list 1: 16 + 4 x 16 = 80 bytes.
TEST_F(JTFRunTest, StoppedAfterFourOfNinePointsLeavesEightyBytes) {
    Addition(1);
    run.InitJTF(1, 1, 0);
    for (unsigned f : {16u, 40u, 100u, 320u}) {
        clock.Advance(1500);
        Feed(1, f);
    }
    EXPECT_EQ(run.JTFPointCountDn(), 4u);
    run.Stop();
    run.Stop();  // a second stop does nothing
    const std::vector<BYTE> file = File(1);
    EXPECT_EQ(file.size(), 80u);
    EXPECT_EQ(Word(file, 0), 4u);
    EXPECT_TRUE(clock.m_sleeps.size() >= 1 && clock.m_sleeps.back() == 100u);
    EXPECT_EQ(run.JTFPointCount(), 0u);
    // Without the link nothing went to the module.
    EXPECT_TRUE(TakeCommands().empty());
}

// Index 4 is the last of list 2, so the run has a single point and its tenth value ends it. The
// file is 16 + 16 = 32 bytes.
TEST_F(JTFRunTest, WithoutTheKeyTenValuesMakeAPoint) {
    run.InitJTF(0, 2, 4);
    clock.Advance(2000);
    Feed(9, 100000);
    EXPECT_TRUE(run.Running());
    Feed(1, 100000);
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(File().size(), 32u);
    EXPECT_TRUE(main->Of(WM_JT_FINISHED).empty());  // not recording
}

// With one value per point, any value let through would complete the point and raise the count.
// The frequency needs its range checked before it becomes an integer, since converting NaN, -16 or
// 1e300 to unsigned is undefined in C++.
TEST_F(JTFRunTest, NonFiniteResultsAreDropped) {
    Addition(1);
    run.InitJTF(0, 2, 0);
    clock.Advance(1500);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    run.AddJTFData(nan, 16, 1);
    run.AddJTFData(1.0, nan, 1);
    run.AddJTFData(1.0, -16, 1);
    run.AddJTFData(1.0, 1e300, 1);
    EXPECT_EQ(run.JTFPointCountDn(), 0u);
    run.Stop();
}

// ---- Stored files -----------------------------------------------------------------

struct StoredCase {
    const char* what;
    // Selects the layout the loader expects: 69 and 12 mean the older one, 70 and 0x50 the current
    // one.
    std::uint8_t version;
    std::vector<BYTE> bytes;
    unsigned shown;
    int seconds;
};

// The count in the header and the number of records are separate arguments, so that a file can
// claim more or fewer points than it holds.
std::vector<BYTE> Current(std::uint32_t count, std::uint32_t records, std::uint32_t size = 16, std::uint32_t sec = 61) {
    std::vector<BYTE> b(16 + std::size_t(records) * 16);
    const std::uint32_t h[4] = {count, size, sec, 0};
    std::memcpy(b.data(), h, 16);
    for (std::uint32_t i = 0; i < records; ++i) {
        const tagDATA_JTF p{1000 + i, -3.5, 150};
        std::memcpy(b.data() + 16 + 16 * i, &p, 16);
    }
    return b;
}

// The older header takes 12 bytes and carries the seconds first, then the count and a 16-bit
// marker. Its count must match the file size exactly, unlike the current layout, which tolerates a
// difference.
std::vector<BYTE> Older(std::uint32_t count, std::uint32_t records, std::int16_t marker = 0x7FFF) {
    std::vector<BYTE> b(12 + std::size_t(records) * 16);
    const tagJTFHeaderOld h{45, count, marker, 0};
    std::memcpy(b.data(), &h, 12);
    return b;
}

TEST_F(JTFRunTest, StoredFilesInBothLayouts) {
    // 160 bytes less 5 leave 139 behind the header, which is eight whole records and 11 bytes of a
    // ninth.
    std::vector<BYTE> cut = Current(9, 9);
    cut.resize(cut.size() - 5);
    const StoredCase cases[] = {
        {"current", 70, Current(9, 9), 9, 61},
        {"current, 39", 0x50, Current(39, 39), 39, 61},
        {"current, 40 records", 70, Current(40, 40), 0, 0},
        // Cut off by a power loss: the counted points the file holds whole,
        // never the room of the points the run did not reach.
        {"current, truncated", 70, cut, 8, 61},
        {"current, room behind the count", 70, Current(8, 9), 8, 61},
        {"current, room for 39, 3 counted", 70, Current(3, 39), 3, 61},
        {"current, record size 12", 70, Current(9, 12, 12), 0, 0},
        {"current, header only", 70, Current(0, 0), 0, 0},
        {"current, 3 bytes", 70, {1, 2, 3}, 0, 0},
        {"older", 69, Older(5, 5), 5, 45},
        {"older, wrong marker", 69, Older(5, 5, 0x7FFE), 0, 0},
        {"older, wrong count", 69, Older(4, 5), 0, 0},
        {"older, 40 records", 12, Older(40, 40), 0, 0},
        {"older, truncated", 69, {1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0x7F}, 0, 0},
        {"current file read as older", 69, Current(9, 9), 0, 0},
    };
    g->m_Mode = 4;
    for (const StoredCase& c : cases) {
        // Port A's file would be taken first, so it must be gone for the case stored under port B
        // to be read.
        const CString a = jtf::FileName(folder, 0);
        CL::RemoveWithoutSaving(&a);
        ASSERT_TRUE(CL::SaveIniFileFullFN(jtf::FileName(folder, 1), c.bytes.data(), UINT(c.bytes.size())));
        CJTF stored;
        stored.m_pGlobals = g.get();
        stored.m_bDataVers = c.version;
        // A value no case expects, which shows that loading overwrites the global count even when
        // the file is refused and the result is 0.
        g->m_JTSecCount = -5;
        stored.LoadSavedJTF(folder);
        EXPECT_EQ(stored.JTFPointCount(), c.shown) << c.what;
        EXPECT_EQ(stored.GetDATA_JTF() != nullptr, c.shown != 0) << c.what;
        EXPECT_EQ(stored.JTSecCountSt(), c.seconds) << c.what;
        EXPECT_EQ(g->m_JTSecCount, c.seconds) << c.what;
        EXPECT_EQ(stored.JTFCanal(), 1) << c.what;
        if (c.shown) {
            CJTF copy(stored);
            EXPECT_EQ(copy.JTFPointCount(), c.shown) << c.what;
            EXPECT_EQ(std::uint32_t(copy.GetDATA_JTF()[0].uFreq), std::uint32_t(stored.GetDATA_JTF()[0].uFreq)) << c.what;
        }
    }
    // Port A is taken first when both exist; no file at all shows nothing.
    const std::vector<BYTE> a = Current(2, 2);
    ASSERT_TRUE(CL::SaveIniFileFullFN(jtf::FileName(folder, 0), a.data(), UINT(a.size())));
    // The version is left as constructed, which must select the current layout for the two points
    // to appear.
    CJTF both;
    both.m_pGlobals = g.get();
    both.LoadSavedJTF(folder);
    EXPECT_EQ(both.JTFCanal(), 0);
    EXPECT_EQ(both.JTFPointCount(), 2u);
    CString empty = CAddress::KORVANE_FOLDER() + u"\\none\\";
    // The same object is loaded again, so the two points from before must be dropped when the
    // folder has no file.
    both.LoadSavedJTF(empty);
    EXPECT_EQ(both.JTFPointCount(), 0u);
    EXPECT_EQ(both.GetDATA_JTF(), nullptr);
}

// A backslash is added only where the folder lacks one, and none for an empty folder, which would
// otherwise turn the bare name into a path from the root.
TEST(JTFFileName, PortLetterAfterTheFolder) {
    EXPECT_EQ(jtf::FileName(u"\\S\\", 0), CString(u"\\S\\AJTF.dat"));
    EXPECT_EQ(jtf::FileName(u"\\S", 1), CString(u"\\S\\BJTF.dat"));
    EXPECT_EQ(jtf::FileName(u"", 0), CString(u"AJTF.dat"));
}

} // namespace
