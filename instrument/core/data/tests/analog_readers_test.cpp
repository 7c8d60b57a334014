// The data source's cable-analysis readers on stored sessions and live views.
#include "AnalogData.h"
#include "CL.h"
#include "MainSource.h"

#include <platform/kernel.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

class AnalogReaders : public ::testing::Test {
protected:
    void SetUp() override {
        folder = CString(u"\\SD_CARD\\A\\");
        CL::MyCreateDirectory(folder);
        source.m_pMode = &mode;
    }
    void Write(const char16_t* name, const void* data, std::size_t bytes) {
        CFile f;
        ASSERT_TRUE(f.Open(folder + name, CFile::modeCreate | CFile::modeWrite));
        f.Write(data, UINT(bytes));
        f.Close();
    }
    // An A_N session of n seconds: level -60 + (s mod 50) in second s.
    void WriteNoiseSession(int n, bool seconds, bool minutes) {
        std::vector<tagASecN> sec(n);
        for (int s = 0; s < n; ++s)
            sec[s] = {std::uint32_t(s + 1), -60.0f + float(s % 50)};
        auto fold = [&](int per, const char16_t* name) {
            std::vector<tagAMntN> m((n + per - 1) / per);
            for (std::size_t i = 0; i < m.size(); ++i) {
                CDataA::NullStampData(6, &m[i], std::uint32_t(i + 1), false);
                for (int s = int(i) * per; s < std::min(n, int(i + 1) * per); ++s)
                    CDataA::AddFrameToStampA_N(&sec[s], &m[i]);
            }
            Write(name, m.data(), m.size() * sizeof(tagAMntN));
        };
        if (seconds)
            Write(u"A_SEC.dat", sec.data(), sec.size() * sizeof(tagASecN));
        if (minutes)
            fold(60, u"A_MIN.dat");
        fold(900, u"A_MIN15.dat");
        fold(3600, u"A_HOUR.dat");
        fold(86400, u"A_DAY.dat");
    }
    q5::test::TempRoots roots;
    CString folder;
    BYTE mode = 4;
    CMainSource source;
};

TEST_F(AnalogReaders, AWholeSessionLoadsWithItsIntervalsAndPoints) {
    WriteNoiseSession(3700, true, true);
    int firstInterval = -1, lastInterval = -1;
    EXPECT_EQ(source.LoadSavedAnalog(folder, 249, firstInterval, lastInterval), 3700u);
    EXPECT_EQ(firstInterval, 0);
    EXPECT_EQ(lastInterval, 6);  // hour level (2 records), nothing more
    float mn[3] = {}, mx[3] = {};
    source.GetA_N_Data(0, 1, 3, 1, mn, mx);  // 5-second points from the second point
    EXPECT_FLOAT_EQ(mn[0], -55.0f);
    EXPECT_FLOAT_EQ(mx[0], -51.0f);
    source.GetA_N_Data(0, 0, 2, 6, mn, mx);  // hours
    EXPECT_FLOAT_EQ(mn[1], -60.0f);
    EXPECT_FLOAT_EQ(mx[1], -11.0f);
    int first = -1;
    EXPECT_EQ(source.GetAPoints(0, 1, 3699, 800, first), 799u);  // an odd window, as GetPoints
    EXPECT_EQ(first, 3699 - 798);
    EXPECT_EQ(source.GetAPoints(0, 1, 3700, 800, first), 0u);
    float a = 0, b = 0;
    source.GetA_N_DataMinMax(0, &a, &b);
    EXPECT_FLOAT_EQ(a, -60.0f);
    EXPECT_FLOAT_EQ(b, -11.0f);
    // A reader of another kind never reads past the files.
    float d[6][2];
    source.GetA_D_Data(0, 0, 2, 0, d[0], d[1], d[2], d[3], d[4], d[5]);
    source.UnloadSavedAnalog();
}

// A recording cut off by a power loss: its files grown in zero-filled steps
// beyond what it measured. Only the measured seconds load and are drawn.
TEST_F(AnalogReaders, ACutSessionLoadsTheSecondsItMeasured) {
    for (int measured : {1, 70, 1024}) {
        SCOPED_TRACE(measured);
        WriteNoiseSession(measured, true, true);
        auto grow = [&](const char16_t* name, std::size_t to) {
            CFile f;
            ASSERT_TRUE(f.Open(folder + name, CFile::modeWrite));
            f.SetLength(std::max<std::size_t>(std::size_t(f.GetLength()), to));
            f.Close();
        };
        grow(u"A_SEC.dat", 8192 * ((measured * 8) / 8192 + 1));
        grow(u"A_MIN.dat", 256);
        grow(u"A_MIN15.dat", 128);
        int firstInterval = -1, lastInterval = -1;
        EXPECT_EQ(source.LoadSavedAnalog(folder, 249, firstInterval, lastInterval), unsigned(measured));
        EXPECT_EQ(source.GetRecCount(0, 0), unsigned(measured));
        EXPECT_EQ(source.GetRecCount(0, 1), unsigned((measured + 59) / 60));
        int first = -1;
        EXPECT_EQ(source.GetAPoints(0, 1, measured - 1, 2000, first), unsigned(std::min(measured, 1999)));
        EXPECT_EQ(source.GetAPoints(0, 1, measured, 2000, first), 0u) << "no point past the measured ones";
        float a = 0, b = 0;
        source.GetA_N_DataMinMax(0, &a, &b);
        EXPECT_FLOAT_EQ(a, -60.0f) << "no 0 dBm of the room behind";
        EXPECT_FLOAT_EQ(b, -60.0f + float(std::min(measured - 1, 49)));
        source.UnloadSavedAnalog();
    }
}

// A power cut can leave a page inside a file reading back as zeros. Those
// records carry no number (each record carries its place + 1): they are no
// measurement, and a point made only of them has the empty values an interval
// without seconds has, the window's no-data gap, never 0 dBm.
TEST_F(AnalogReaders, AZeroPageInsideAFileIsNoMeasurement) {
    for (int kind : {6, 7, 8}) {
        SCOPED_TRACE(kind);
        const int size = CDataA::ARecordSize0(kind), mntSize = CDataA::ARecordSizeN(kind);
        // 300 seconds; second s measures -60 + s mod 50 (in every value of A_D),
        // A_E raises LOS in second 105 and AIS in second 140.
        auto value = [](int s) { return -60.0f + float(s % 50); };
        std::vector<BYTE> sec(std::size_t(300 * size), 0);
        for (int s = 0; s < 300; ++s) {
            BYTE* r = sec.data() + std::size_t(s) * size;
            const std::uint32_t number = std::uint32_t(s + 1);
            std::memcpy(r, &number, 4);
            const float v = value(s);
            for (int at = kind == 7 ? 8 : 4; at < size; at += 4)
                std::memcpy(r + at, &v, 4);
            if (kind == 7) {
                const std::uint16_t alarm = s == 105 ? 1 : s == 140 ? 2 : 0;
                std::memcpy(r + 4, &alarm, 2);
            }
        }
        // Minutes 0, 1, 2, 3, 4 hold seconds 0..59, ... 240..299: minimum -60, maximum -11.
        std::vector<BYTE> mnt(std::size_t(5 * mntSize), 0);
        for (int m = 0; m < 5; ++m) {
            BYTE* r = mnt.data() + std::size_t(m) * mntSize;
            const std::uint32_t number = std::uint32_t(m + 1);
            std::memcpy(r, &number, kind == 7 ? 2 : 4);
            const float lo = -60.0f, hi = -11.0f;
            const int values = (mntSize - 4) / 8;
            for (int k = 0; k < values; ++k) {
                std::memcpy(r + 4 + 4 * k, &lo, 4);
                std::memcpy(r + 4 + 4 * (values + k), &hi, 4);
            }
        }
        // The page of zeros: seconds 100 to 129, and minute 3.
        std::fill(sec.begin() + 100 * size, sec.begin() + 130 * size, BYTE(0));
        std::fill(mnt.begin() + 3 * mntSize, mnt.begin() + 4 * mntSize, BYTE(0));
        Write(u"A_SEC.dat", sec.data(), sec.size());
        Write(u"A_MIN.dat", mnt.data(), mnt.size());
        int firstInterval = -1, lastInterval = -1;
        source.LoadSavedAnalog(folder, 255 - kind, firstInterval, lastInterval);
        EXPECT_EQ(source.GetRecCount(0, 0), 300u);
        struct Point {
            int code, first;  // interval index, point
            float min, max;   // of the measured seconds; empty when none
            unsigned short alarms;
        };
        const Point points[] = {
            {0, 99, -11.0f, -11.0f, 0},         {0, 100, A_EMPTY_MIN, A_EMPTY_MAX, 0},
            {0, 129, A_EMPTY_MIN, A_EMPTY_MAX, 0}, {0, 130, -30.0f, -30.0f, 0},
            {1, 20, A_EMPTY_MIN, A_EMPTY_MAX, 0}, // seconds 100..104
            {1, 21, A_EMPTY_MIN, A_EMPTY_MAX, 0}, // 105..109: the LOS second is lost with its page
            {2, 6, -20.0f, -11.0f, 0},          // 90..104: 90..99 measured
            {2, 8, -30.0f, -26.0f, 0},          // 120..134: 130..134 measured
            {2, 9, -25.0f, -11.0f, 2},          // 135..149, AIS in 140
            {3, 2, -60.0f, -11.0f, 0},          {3, 3, A_EMPTY_MIN, A_EMPTY_MAX, 0},
            {4, 0, -60.0f, -11.0f, 0},          // minutes 0..4, minute 3 not measured
        };
        for (const Point& p : points) {
            SCOPED_TRACE(testing::Message() << "interval " << p.code << ", point " << p.first);
            float mn[3][1] = {{1}, {1}, {1}}, mx[3][1] = {{1}, {1}, {1}};
            unsigned short al[1] = {9}, ch[1] = {9};
            if (kind == 6)
                source.GetA_N_Data(0, p.first, 1, p.code, mn[0], mx[0]);
            else if (kind == 7)
                source.GetA_E_Data(0, p.first, 1, p.code, al, ch, mn[0], mx[0]);
            else
                source.GetA_D_Data(0, p.first, 1, p.code, mn[0], mx[0], mn[1], mx[1], mn[2], mx[2]);
            for (int k = 0; k < (kind == 8 ? 3 : 1); ++k) {
                EXPECT_EQ(mn[k][0], p.min) << k;
                EXPECT_EQ(mx[k][0], p.max) << k;
            }
            if (kind == 7) {
                EXPECT_EQ(al[0], p.alarms);
            }
        }
        source.UnloadSavedAnalog();
    }
}

TEST_F(AnalogReaders, ASessionWithoutItsSecondAndMinuteFiles) {
    WriteNoiseSession(3700, false, false);
    int firstInterval = -1, lastInterval = -1;
    EXPECT_EQ(source.LoadSavedAnalog(folder, 249, firstInterval, lastInterval), 5u * 900);
    EXPECT_EQ(firstInterval, CDataA::TimeIntervalToAnalog(2));
    float mn[2] = {1, 1};
    source.GetA_N_Data(0, 0, 1, 0, mn, nullptr);  // no second file: nothing written
    EXPECT_FLOAT_EQ(mn[0], 1.0f);
    source.UnloadSavedAnalog();
}

TEST(AnalogReadersStatic, CursorMaxima) {
    EXPECT_EQ(CMainSource::GetCursorMaxA(0, 3), -1);
    EXPECT_EQ(CMainSource::GetCursorMaxA(60, 3), 0);
    EXPECT_EQ(CMainSource::GetCursorMaxA(61, 3), 1);
    EXPECT_EQ(CMainSource::GetCursorMaxA(17, 0), 17);
}

TEST_F(AnalogReaders, LiveViewsAreReadUpToTheCurrentSecond) {
    mode = 1;
    std::vector<tagASecE> sec(100);
    for (int s = 0; s < 100; ++s)
        sec[s] = {std::uint32_t(s + 1), std::uint16_t(s == 3 ? 1 : 0), 0, -float(s)};
    source.SetAnalogKind(7);
    source.SetViewPointer(0, 0, 100, reinterpret_cast<BYTE*>(sec.data()));
    source.SetMSCurrentSec(9); // the newest stored second: seconds 0..9
    unsigned short al[3] = {9, 9, 9}, ch[3] = {};
    float mn[3] = {}, mx[3] = {};
    source.GetA_E_Data(9, 0, 3, 1, al, ch, mn, mx);
    EXPECT_EQ(al[0], 1);
    EXPECT_FLOAT_EQ(mn[1], -9.0f);
    EXPECT_EQ(al[2], 9);  // the third point lies past second 9
    source.SetViewPointer(0, 0, 0, nullptr);
}

// Live, the window of points and the readers count the same records: the
// newest point of each interval (the current second, or the interval that
// holds it) is read, for every current second around the interval's edges.
TEST_F(AnalogReaders, TheNewestLivePointIsRead) {
    mode = 1;
    std::vector<tagASecN> sec(130);
    for (int s = 0; s < 130; ++s)
        sec[s] = {std::uint32_t(s + 1), -float(s)};
    source.SetAnalogKind(6);
    source.SetViewPointer(0, 0, 130, reinterpret_cast<BYTE*>(sec.data()));
    struct Case {
        int current, code;
        unsigned points;    // seconds 0..current in points of the interval
        float newestMin;    // the newest point's minimum: its newest second
    } cases[] = {{0, 0, 1, 0.0f}, {9, 0, 10, -9.0f}, {9, 1, 2, -9.0f}, {10, 1, 3, -10.0f}, {14, 1, 3, -14.0f}};
    for (const Case& c : cases) {
        source.SetMSCurrentSec(c.current);
        int first = -1;
        const unsigned n = source.GetAPoints(c.code, 1, c.current / CDataA::A_SEC_IN_INTERVAL(c.code), 45, first);
        EXPECT_EQ(n, c.points) << c.current << " " << c.code;
        ASSERT_GE(n, 1u);
        std::vector<float> mn(n, A_EMPTY_MIN), mx(n, A_EMPTY_MAX);
        source.GetA_N_Data(c.current, first, int(n), c.code, mn.data(), mx.data());
        EXPECT_FLOAT_EQ(mn[n - 1], c.newestMin) << c.current << " " << c.code;
    }
    source.SetViewPointer(0, 0, 0, nullptr);
}

} // namespace
