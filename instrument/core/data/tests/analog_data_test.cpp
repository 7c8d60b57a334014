// Cable-analysis records: sizes, intervals, folding, graph points, the live
// tank and the checks of a stored session's files.
#include "AnalogData.h"

#include "CL.h"

#include <platform/kernel.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

std::uint32_t Bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST(CDataA, SizesByKindAndFileType) {
    struct Case {
        int kind, sec, mnt, hour0, hour1, hour2, hour3, hour4;
    };
    const Case cases[] = {{6, 8, 12, 29593, 793, 73, 25, 13},
                          {7, 12, 12, 43993, 793, 73, 25, 13},
                          {8, 16, 28, 59449, 1849, 169, 57, 29},
                          {9, 12, 12, 43993, 793, 73, 25, 13},
                          {10, 12, 12, 43993, 793, 73, 25, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(CDataA::ARecordSize0(c.kind), c.sec);
        EXPECT_EQ(CDataA::ARecordSizeN(c.kind), c.mnt);
        EXPECT_EQ(CDataA::ARecordSize(0, c.kind), c.sec);
        EXPECT_EQ(CDataA::ARecordSize(3, c.kind), c.mnt);
        const int hours[5] = {c.hour0, c.hour1, c.hour2, c.hour3, c.hour4};
        for (int t = 0; t < 5; ++t)
            EXPECT_EQ(CDataA::AGetSizePerHour(t, c.kind), hours[t]) << t;
        EXPECT_EQ(CDataA::AGetSizePerHour(5, c.kind), 1);
    }
}

TEST(CDataA, IntervalTables) {
    const int seconds[9] = {1, 5, 15, 60, 300, 900, 3600, 14400, 86400};
    const int types[9] = {0, 0, 0, 1, 1, 2, 3, 3, 4};
    const unsigned per[9] = {1, 5, 15, 1, 5, 1, 1, 4, 1};
    for (int i = 0; i < 9; ++i) {
        int t = -1;
        unsigned p = 0;
        CDataA::IntervalAndAvr(i, t, p);
        EXPECT_EQ(CDataA::A_SEC_IN_INTERVAL(i), seconds[i]);
        EXPECT_EQ(t, types[i]);
        EXPECT_EQ(p, per[i]);
        EXPECT_EQ(CDataA::AnalogIntervalNumber(i), 100 + i);
    }
    const int toAnalog[5] = {0, 3, 5, 6, 8};
    for (int t = 0; t < 5; ++t)
        EXPECT_EQ(CDataA::TimeIntervalToAnalog(t), toAnalog[t]);
    const std::pair<int, int> ends[] = {{1, 0}, {2, 0}, {6, 1}, {61, 3}, {86400, 7}, {100000, 8}};
    for (auto [s, e] : ends)
        EXPECT_EQ(CDataA::GetEndIntervalA(s), e) << s;
}

TEST(CDataA, IsMaxNormA) {
    EXPECT_TRUE(IsMaxNormA(-9999, 2, 2));
    EXPECT_TRUE(IsMaxNormA(9999, 2, 2));
    EXPECT_FALSE(IsMaxNormA(999, 2, 2));
    EXPECT_TRUE(IsMaxNormA(0, 0, 0));
    EXPECT_FALSE(IsMaxNormA(9, 20, 20));
}

TEST(CDataA, AnEmptyIntervalRecordKeepsItsSentinels) {
    BYTE r[28];
    CDataA::NullStampData(8, r, 1, true);
    for (int k = 0; k < 3; ++k) {
        float mn, mx;
        std::memcpy(&mn, r + 4 + 4 * k, 4);
        std::memcpy(&mx, r + 16 + 4 * k, 4);
        EXPECT_EQ(Bits(mn), 0x4F000000u);
        EXPECT_EQ(Bits(mx), 0xCF000000u);
    }
    tagAMntE e{};
    CDataA::NullStampData(7, &e, 1, true);
    EXPECT_EQ(e.usNum, 1u);
    EXPECT_EQ(e.usAlarm, 0x8000u);
    CDataA::NullStampData(7, &e, 2, false);
    EXPECT_EQ(e.usAlarm, 0u);
}

TEST(CDataA, AlarmFoldingOfAnInterval) {
    // Prepared first record: the first second replaces the word.
    tagAMntE m{};
    CDataA::NullStampData(7, &m, 1, true);
    struct Step {
        std::uint16_t a1, a2, word;
    };
    const Step steps[] = {{0xFFF9, 0, 0x0001}, {0, 2, 0x0013}, {4, 0, 0x0037}, {0, 0, 0x0077}};
    for (const Step& s : steps) {
        tagASecE sec{0, s.a1, s.a2, -3.0f};
        CDataA::AddFrameToStampA_E(&sec, &m);
        EXPECT_EQ(m.usAlarm, s.word);
    }
    EXPECT_FLOAT_EQ(m.fMin, -3.0f);
    EXPECT_FLOAT_EQ(m.fMax, -3.0f);
}

TEST(CDataA, GraphPointsFromSecondsAndIntervals) {
    // Second records: alarms 1, 1, 3 and second words 0 give alarms 3, changes 2.
    std::vector<tagASecE> secs = {{1, 1, 0, -5.0f}, {2, 1, 0, -7.0f}, {3, 3, 0, -6.0f},
                                  {4, 0, 4, -1.0f}, {5, 0, 0, -2.0f}, {6, 0, 0, -3.0f},
                                  {7, 0, 0, -4.0f}, {8, 0, 0, -4.5f}, {9, 0, 0, -8.0f},
                                  {10, 0, 0, -9.0f}};
    unsigned short al[3] = {9, 9, 9}, ch[3] = {9, 9, 9};
    float mn[3] = {}, mx[3] = {};
    EXPECT_EQ(CDataA::GetA_EDataB(reinterpret_cast<BYTE*>(secs.data()), 3, 3, 0, 3, al, ch, mn, mx), 1);
    EXPECT_EQ(al[0], 3);
    EXPECT_EQ(ch[0], 2);
    EXPECT_FLOAT_EQ(mn[0], -7.0f);
    EXPECT_FLOAT_EQ(mx[0], -5.0f);
    // available 10, perPoint 5: three points asked, two given.
    EXPECT_EQ(CDataA::GetA_EDataB(reinterpret_cast<BYTE*>(secs.data()), 3, 10, 0, 5, nullptr, ch, mn, mx), 2);
    EXPECT_EQ(ch[1], 0);
    EXPECT_FLOAT_EQ(mn[1], -9.0f);
    EXPECT_EQ(al[2], 9);
    // Interval records: minima of minima, maxima of maxima, alarm bits 4..6.
    std::vector<tagAMntE> mnt = {{1, 0x0011, -3.0f, 1.0f}, {2, 0x0002, -4.0f, 0.5f}, {3, 0, 0.0f, 2.0f}};
    EXPECT_EQ(CDataA::GetA_EDataB(reinterpret_cast<BYTE*>(mnt.data()), 1, 3, 1, 4, al, ch, mn, mx), 1);
    EXPECT_EQ(al[0], 3);
    EXPECT_EQ(ch[0], 1 | 2);
    EXPECT_FLOAT_EQ(mn[0], -4.0f);
    EXPECT_FLOAT_EQ(mx[0], 2.0f);
    std::vector<tagAMntD> d = {{1, {1, 2, 3}, {4, 5, 6}}, {2, {0, 3, 1}, {5, 4, 7}}};
    float v[6][1];
    EXPECT_EQ(CDataA::GetA_DDataB(reinterpret_cast<BYTE*>(d.data()), 1, 2, 3, 4, v[0], v[1], v[2], v[3], v[4], v[5]),
              1);
    const float expected[6] = {0, 5, 2, 5, 1, 7};
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(v[k][0], expected[k]) << k;
    std::vector<tagASecN> n = {{1, -50.0f}, {2, -40.0f}};
    EXPECT_EQ(CDataA::GetA_NDataB(reinterpret_cast<BYTE*>(n.data()), 2, 2, 0, 1, mn, mx), 2);
    EXPECT_FLOAT_EQ(mx[1], -40.0f);
}

// The second alarm word of each second reaches the changes: in the first
// second of a point as it stands, in later ones OR-ed in (bits 0..2 only).
TEST(CDataA, SecondAlarmWordReachesTheChangesOfAPoint) {
    struct Point {
        std::uint16_t first[3], second[3];
        unsigned short alarms, changes;
    } points[] = {
        {{0, 0, 0}, {4, 0, 0}, 0, 4},      // the first second's word alone
        {{1, 1, 1}, {0, 2, 0}, 1, 2},      // a later second's word
        {{0, 0, 0}, {0x0F, 0x08, 0}, 0, 7}, // bits above 2 are no alarms
        {{2, 0, 0}, {0, 0, 1}, 2, 3},      // an alarm that goes is a change too
    };
    std::vector<tagASecE> secs;
    for (const Point& p : points)
        for (int k = 0; k < 3; ++k)
            secs.push_back(tagASecE{std::uint32_t(secs.size() + 1), p.first[k], p.second[k], 0.0f});
    const int n = int(std::size(points));
    std::vector<unsigned short> al(std::size_t(n), 99), ch(std::size_t(n), 99);
    EXPECT_EQ(CDataA::GetA_EDataB(reinterpret_cast<BYTE*>(secs.data()), n, n * 3, 0, 3, al.data(), ch.data(),
                                  nullptr, nullptr),
              n);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(al[std::size_t(i)], points[i].alarms) << i;
        EXPECT_EQ(ch[std::size_t(i)], points[i].changes) << i;
    }
}

TEST(CAnalogTank, FoldsAndHandsOutItsSlots) {
    CAnalogTank t;
    float a = 0, b = 0;
    t.GetA_N_MinMax(&a, &b);
    EXPECT_EQ(Bits(a), 0x4F000000u);
    EXPECT_EQ(Bits(b), 0xCF000000u);
    tagAnalogResults r{};
    r.fLevel = -3.0f;
    r.fAtten = 20.0f;
    r.fFreq = 1000.0f;
    r.fProtect = 30.0f;
    t.NewDataNE(&r);
    r.fLevel = -1.0f;
    t.NewDataNE(&r);
    t.GetA_E_MinMax(&a, nullptr);
    EXPECT_FLOAT_EQ(a, -3.0f);
    t.GetA_E_MinMax(nullptr, &b);
    EXPECT_FLOAT_EQ(b, -1.0f);
    t.Clear();
    t.NewDataD(&r);
    float p1 = 0, p2 = 0;
    t.GetA_D_MinMax(nullptr, nullptr, nullptr, nullptr, &p1, &p2);
    EXPECT_FLOAT_EQ(p1, 30.0f);
    EXPECT_FLOAT_EQ(p2, 30.0f);
    float f = 0;
    t.GetA_D_MinMax(&f, nullptr, &a, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(f, 1000.0f);
    EXPECT_FLOAT_EQ(a, 20.0f);
    CAnalogTank copy;
    copy = t;
    unsigned char frame[24];
    copy.ToStopFrame(frame);
    float six[6];
    std::memcpy(six, frame, 24);
    const float expected[6] = {20, 1000, 30, 20, 1000, 30};
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(six[k], expected[k]);
}

TEST(CDataA, ResultKeyLookup) {
    EXPECT_EQ(CDataA::ResultKeyPosition(0), 0);
    EXPECT_EQ(CDataA::ResultKeyPosition(33), 33);
    EXPECT_EQ(CDataA::ResultKeyPosition(34), -1);
    EXPECT_EQ(std::u16string(CDataA::ResultKeyText(4)), u"SNR_dB");
    EXPECT_EQ(std::u16string(CDataA::ResultKeyCaption(13)), u"Джиттер,ЕИ");
}

class SavedCableSession : public ::testing::Test {
protected:
    void SetUp() override {
        folder = CString(u"\\SD_CARD\\S");
        CL::MyCreateDirectory(folder + _T("\\"));
    }
    void Write(const char16_t* name, const std::vector<std::uint8_t>& bytes) {
        CFile f;
        ASSERT_TRUE(f.Open(folder + _T("\\") + name, CFile::modeCreate | CFile::modeWrite));
        if (!bytes.empty())
            f.Write(bytes.data(), UINT(bytes.size()));
        f.Close();
    }
    // count records of size bytes, numbered first, first + 1, ...
    static std::vector<std::uint8_t> Records(int count, int size, std::uint32_t first = 1) {
        std::vector<std::uint8_t> b(std::size_t(count) * size, 0);
        for (int i = 0; i < count; ++i) {
            const std::uint32_t n = first + i;
            std::memcpy(b.data() + std::size_t(i) * size, &n, 4);
        }
        return b;
    }
    // count interval records of size bytes as the recording leaves them
    // before a second is folded in: the number, then the minima at 2^31
    // (bits 0x4F000000) and the maxima at -2^31 (0xCF000000).
    static std::vector<std::uint8_t> Intervals(int count, int size, std::uint32_t first = 1) {
        std::vector<std::uint8_t> b = Records(count, size, first);
        const int values = (size - 4) / 8;
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < 2 * values; ++k) {
                const std::uint32_t bits = k < values ? 0x4F000000u : 0xCF000000u;
                std::memcpy(b.data() + std::size_t(i) * size + 4 + 4 * k, &bits, 4);
            }
        return b;
    }
    void WriteSound(int kind) {
        Write(u"A_SEC.dat", Records(120, CDataA::ARecordSize0(kind)));
        Write(u"A_MIN.dat", Intervals(2, CDataA::ARecordSizeN(kind)));
        Write(u"A_MIN15.dat", Intervals(1, CDataA::ARecordSizeN(kind)));
        Write(u"A_HOUR.dat", Intervals(1, CDataA::ARecordSizeN(kind)));
        Write(u"A_DAY.dat", Intervals(1, CDataA::ARecordSizeN(kind)));
    }
    CString Path(const char16_t* name) const { return folder + _T("\\") + name; }
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    CString folder;
};

TEST_F(SavedCableSession, TheSumOfTheFileChecks) {
    WriteSound(8);
    EXPECT_EQ(CDataA::SavedFileAnalyzeA(&folder, 247), 0);
    EXPECT_EQ(boxes.Count(), 0u);
    // Wrong first and last numbers of the second file: 2, two warnings.
    Write(u"A_SEC.dat", Records(5, 16, 3));
    EXPECT_EQ(CDataA::SavedFileAnalyzeA(&folder, 247), 2);
    EXPECT_EQ(boxes.Count(), 2u);
    // A second file shorter than a record: 1 and no message. The interval
    // files' 28-byte records read as 12 end in a record whose number (the
    // low half of 0x4F000000) is not the count: 1 each, each with its warning.
    Write(u"A_SEC.dat", std::vector<std::uint8_t>(7, 1));
    std::size_t before = boxes.Count();
    EXPECT_EQ(CDataA::SavedFileAnalyzeA(&folder, 249), 1 + 4);
    {
        const std::vector<std::u16string> texts = boxes.Texts();
        ASSERT_EQ(texts.size(), before + 4);
        const char16_t* names[4] = {u"A_MIN.dat", u"A_MIN15.dat", u"A_HOUR.dat", u"A_DAY.dat"};
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(texts[before + std::size_t(t)],
                      u"Файл  данных " + std::u16string(LPCTSTR(Path(names[t]))) + u"  некорректен");
    }
    // An interval file numbered from 3: its first number and its last warn,
    // and count 1.
    WriteSound(8);
    Write(u"A_MIN15.dat", Intervals(2, 28, 3));
    before = boxes.Count();
    EXPECT_EQ(CDataA::SavedFileAnalyzeA(&folder, 247), 1);
    {
        const std::vector<std::u16string> texts = boxes.Texts();
        ASSERT_EQ(texts.size(), before + 2);
        const std::u16string path(LPCTSTR(Path(u"A_MIN15.dat")));
        EXPECT_EQ(texts[before], u"\nBad First Number (3)!=1 in MntFile " + path);
        EXPECT_EQ(texts[before + 1], u"Файл  данных " + path + u"  некорректен");
    }
    // A missing second file counts nothing; an empty minute file is negative.
    WriteSound(6);
    CFile::Remove(folder + _T("\\A_SEC.dat"));
    EXPECT_EQ(CDataA::SavedFileAnalyzeA(&folder, 249), 0);
    Write(u"A_MIN.dat", {});
    before = boxes.Count();
    EXPECT_LT(CDataA::SavedFileAnalyzeA(&folder, 249), 0);
    ASSERT_EQ(boxes.Count(), before + 1);
    EXPECT_EQ(boxes.Texts().back().rfind(u"Пустой файл \n", 0), 0u);
}

// A recording cut off by a power loss: each file holds its written records
// and the zero-filled room it had grown by. The records written are sound,
// and nothing warns of the room.
TEST_F(SavedCableSession, TheRoomACutRecordingLeftIsNoFault) {
    for (int kind : {6, 7, 8}) {
        SCOPED_TRACE(kind);
        auto withRoom = [](std::vector<std::uint8_t> b, std::size_t grownTo) {
            b.resize(std::max(b.size(), grownTo), 0);
            return b;
        };
        const int s = CDataA::ARecordSize0(kind), n = CDataA::ARecordSizeN(kind);
        Write(u"A_SEC.dat", withRoom(Records(61, s), 16384));
        Write(u"A_MIN.dat", withRoom(Intervals(2, n), 512));
        Write(u"A_MIN15.dat", withRoom(Intervals(1, n), 128));
        Write(u"A_HOUR.dat", withRoom(Intervals(1, n), 64));
        Write(u"A_DAY.dat", withRoom(Intervals(1, n), 32));
        const std::size_t before = boxes.Count();
        EXPECT_EQ(CDataA::SavedFileAnalyzeA(&folder, 255 - kind), 0);
        EXPECT_EQ(boxes.Count(), before);
        // Numbers that do not run from 1 to the records written still warn.
        Write(u"A_SEC.dat", withRoom(Records(61, s, 2), 16384));
        EXPECT_EQ(CDataA::SavedFileAnalyzeA(&folder, 255 - kind), 2);
    }
}

TEST(CableWrittenRecords, CountsUpToTheLastRecordWritten) {
    std::vector<std::uint8_t> b(10 * 12 + 5, 0);
    auto number = [&](int i, std::uint32_t v) { std::memcpy(b.data() + i * 12, &v, 4); };
    EXPECT_EQ(CDataA::WrittenRecords(b.data(), DWORD(b.size()), 12), 0u);
    number(0, 1);
    EXPECT_EQ(CDataA::WrittenRecords(b.data(), DWORD(b.size()), 12), 1u);
    number(6, 7);
    // A record with no number before the last one written counts: the
    // file's check tells of it.
    EXPECT_EQ(CDataA::WrittenRecords(b.data(), DWORD(b.size()), 12), 7u);
    // The A_E interval record: a 16-bit number with the alarm word above.
    number(9, 0x80000000u);
    EXPECT_EQ(CDataA::WrittenRecords(b.data(), DWORD(b.size()), 12), 10u);
    EXPECT_EQ(CDataA::WrittenRecords(b.data(), 12 * 9 + 11, 12), 7u);  // the part record is none
    EXPECT_EQ(CDataA::WrittenRecords(nullptr, 100, 12), 0u);
}

} // namespace
