// Jitter extremes of a port that measured no jitter: in the usual two-port
// recording the jitter belongs to one port, and the other port's minute,
// 15-minute, hour, day and session records keep the "no value" minimum
// (0xFFFF). Every level and every jitter filter of that port must read as no
// value, never as 65535; the measuring port reads its own values.
#include "MainSource.h"
#include "E1Data.h"
#include "source_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kNoValueRead = 2147483647;
// 62 minutes, 5 quarters, 2 hours, 1 day and the session record.
constexpr std::uint32_t kTwoHourSeconds = 3700;
constexpr int kRecordsAt[6] = {int(kTwoHourSeconds), 62, 5, 2, 1, 1};
// Hundredths of a UI behind the three filters, measured on port A only.
constexpr std::uint16_t kJitterA[3] = {150, 20, 7};

struct TwoPorts {
    q5::test::TempRoots roots;
    fixture::Folder f = fixture::MakeFolder(roots, "13_00_00");
    CMainSource ms;
    BYTE mode = 4;
    TwoPorts() {
        ms.m_pMode = &mode;
        fixture::Record(f, kTwoHourSeconds, true, true, {}, true, [](std::uint32_t, tagJitterSecFrame& j) {
            j.usPort = 0;
            for (int k = 0; k < 3; ++k)
                j.usJit[k] = kJitterA[k];
        });
        tagCanalData cd{};
        cd.usON = 1;
        cd.usCycleStr = 2;
        const fixture::Bytes setup(reinterpret_cast<BYTE*>(&cd), reinterpret_cast<BYTE*>(&cd) + 148);
        f.Write("ACanalSetup.ini", setup);
        f.Write("BCanalSetup.ini", setup);
        EXPECT_TRUE(ms.LoadCanalData(0, f.ce + u"ACanalSetup.ini", 4));
        EXPECT_TRUE(ms.LoadCanalData(1, f.ce + u"BCanalSetup.ini", 4));
        for (int port = 0; port < 2; ++port) {
            int level = 0;
            EXPECT_EQ(ms.LoadSavedFile(f.ce, port, 0, level), kTwoHourSeconds);
        }
        ms.LoadSavedFileJ(f.ce, 0);
    }
    ~TwoPorts() {
        ms.UnloadSavedFile(0);
        ms.UnloadSavedFile(1);
        ms.UnloadSavedFileJ();
        ms.UnloadCD(4);
    }
};

TEST(StatsNoValue, JitterOfTheOtherPortReadsAsNoValueAtEveryLevelAndFilter) {
    TwoPorts s;
    for (int level = 0; level <= 5; ++level) {
        const int records = kRecordsAt[level];
        // Seconds: a sample of them; the levels above: every record.
        const int step = level == 0 ? 61 : 1;
        for (int graph = 1; graph <= 3; ++graph) {
            for (int port = 0; port < 2; ++port) {
                SCOPED_TRACE(testing::Message() << "level " << level << " filter " << graph << " port " << port);
                const bool measured = port == 0;
                const int value = kJitterA[graph - 1];
                // The cursor's values, record by record.
                for (int r = 0; r < records; r += step) {
                    int c1 = -77, c2 = -77;
                    s.ms.GetUINTData(port, graph, level, 1, r, r, 1, 1.0, &c1, &c2, nullptr, nullptr);
                    ASSERT_EQ(c1, measured ? value : kNoValueRead) << "record " << r;
                    if (measured) {
                        ASSERT_EQ(c2, value) << "record " << r;
                    }
                }
                // The bars of the whole level.
                const int count = level == 0 ? 600 : records;
                std::vector<int> lower(std::size_t(count), 77), upper(std::size_t(count), 77);
                int c1 = -77, c2 = -77;
                s.ms.GetUINTData(port, graph, level, 1, 0, 0, count, 1.0, &c1, &c2, lower.data(), upper.data());
                for (int r = 0; r < count; ++r) {
                    if (measured) {
                        ASSERT_GE(lower[std::size_t(r)], value - 1) << "record " << r;
                        ASSERT_LE(lower[std::size_t(r)], value) << "record " << r;
                        ASSERT_GE(upper[std::size_t(r)], value) << "record " << r;
                        ASSERT_LE(upper[std::size_t(r)], value + 1) << "record " << r;
                    } else {
                        ASSERT_EQ(lower[std::size_t(r)], kNoValueRead) << "record " << r;
                    }
                }
            }
        }
    }
}

} // namespace
