// The rules of the analysis settings record's histogram list, as tables on
// the record: insertion, removal, hidden entries inside and outside the
// delay registration, the row-to-record index, and damaged records.
#include "SetupGisto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<int, int>>;

tagE1Pr Record(const Pairs& entries) {
    tagE1Pr pr{};
    for (const auto& [g, k] : entries) {
        pr.Gisto[pr.usCount].usGroup = std::uint16_t(g);
        pr.Gisto[pr.usCount].usGraph = std::uint16_t(k);
        ++pr.usCount;
    }
    return pr;
}

Pairs Entries(const tagE1Pr& pr) {
    Pairs out;
    for (int i = 0; i < e1pr::Count(pr); ++i)
        out.emplace_back(pr.Gisto[i].usGroup, pr.Gisto[i].usGraph);
    return out;
}

bool UnusedSlotsClear(const tagE1Pr& pr) {
    static const tagE1GistoStruct zero{};
    for (int i = e1pr::Count(pr); i < e1pr::kMaxGisto; ++i)
        if (std::memcmp(&pr.Gisto[i], &zero, sizeof zero) != 0)
            return false;
    return true;
}

TEST(AnalysisRecord, LayoutAndGoldenBytes) {
    tagE1Pr pr{};
    pr.bCanalA = 1;
    pr.bVisible = 3;
    pr.iAlarm[1] = 1;
    pr.usCount = 0x0102;
    pr.Gisto[0].usGroup = 11;
    pr.Gisto[0].usGraph = 6;
    pr.Gisto[15].iEffVal = 0x04030201;
    const auto* b = reinterpret_cast<const std::uint8_t*>(&pr);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(b[8], 1);      // alarm row 1 at 4 + 4
    EXPECT_EQ(b[46], 0x02);  // count, little-endian
    EXPECT_EQ(b[47], 0x01);
    EXPECT_EQ(b[48], 11);    // first entry's group
    EXPECT_EQ(b[50], 6);     // its kind
    EXPECT_EQ(b[48 + 15 * 16 + 8], 0x01); // last entry's display value
    EXPECT_EQ(b[303], 0);
}

TEST(AnalysisRecord, InsertTable) {
    const Pairs full = [] {
        Pairs p;
        for (int k = 1; k <= 8; ++k)
            p.emplace_back(1, k), p.emplace_back(2, k);
        return p;
    }();
    struct Case {
        const char* name;
        Pairs before;
        int group, kind, position, result;
        Pairs after;
    } cases[] = {
        {"append to empty", {}, 2, 3, -1, 1, {{2, 3}}},
        {"position in empty appends", {}, 2, 3, 5, 1, {{2, 3}}},
        {"append", {{1, 1}, {2, 2}}, 3, 1, -1, 1, {{1, 1}, {2, 2}, {3, 1}}},
        {"insert at 0", {{1, 1}, {2, 2}}, 3, 1, 0, 1, {{3, 1}, {1, 1}, {2, 2}}},
        {"insert in the middle", {{1, 1}, {2, 2}}, 3, 1, 1, 1, {{1, 1}, {3, 1}, {2, 2}}},
        {"position past the end appends", {{1, 1}}, 3, 1, 9, 1, {{1, 1}, {3, 1}}},
        {"duplicate", {{1, 1}, {2, 2}}, 2, 2, 0, 0, {{1, 1}, {2, 2}}},
        {"seventeenth refused", full, 3, 1, -1, -1, full},
        {"full refuses a duplicate too", full, 1, 1, -1, -1, full},
    };
    for (const Case& c : cases) {
        tagE1Pr pr = Record(c.before);
        EXPECT_EQ(e1pr::Insert(pr, c.group, c.kind, c.position), c.result) << c.name;
        EXPECT_EQ(Entries(pr), c.after) << c.name;
        EXPECT_TRUE(UnusedSlotsClear(pr)) << c.name;
    }
    // The new entry's display value is its starting one.
    tagE1Pr pr = Record({});
    e1pr::Insert(pr, 4, 2, -1);
    tagE1GistoStruct expected{};
    expected.usGroup = 4;
    expected.usGraph = 2;
    E1Data::SetEffVal(&expected, 1, 0);
    EXPECT_EQ(pr.Gisto[0].iEffVal, expected.iEffVal);
}

TEST(AnalysisRecord, HiddenEntriesAndRowIndexInsideAndOutsideTheDelayRegistration) {
    // Rows outside the delay registration: everything but group 11 kinds 6, 7.
    const tagE1Pr pr = Record({{11, 6}, {1, 1}, {11, 7}, {11, 1}, {2, 3}, {11, 6 + 0}});
    struct Case {
        bool delay;
        int visible;
        std::vector<int> fullIndex; // record index of rows 0.., then one past
    } cases[] = {
        {false, 3, {1, 3, 4, 6}},
        {true, 4, {0, 2, 3, 5, 6}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(e1pr::VisibleCount(pr, c.delay), c.visible) << c.delay;
        for (std::size_t row = 0; row < c.fullIndex.size(); ++row)
            EXPECT_EQ(e1pr::GetFullIndex(pr, c.delay, int(row)), c.fullIndex[row]) << c.delay << " row " << row;
    }
}

TEST(AnalysisRecord, RemoveAndRemoveAllKeepTheHiddenEntries) {
    const Pairs mixed = {{1, 1}, {11, 6}, {2, 2}, {11, 1}, {11, 7}, {3, 3}};
    struct Case {
        bool delay;
        Pairs afterAll;
    } cases[] = {
        // Outside: the delay histograms stay.
        {false, {{11, 6}, {11, 7}}},
        // Inside: every histogram of groups 1 to 10 stays.
        {true, {{1, 1}, {2, 2}, {3, 3}}},
    };
    for (const Case& c : cases) {
        tagE1Pr pr = Record(mixed);
        e1pr::RemoveAllVisible(pr, c.delay);
        EXPECT_EQ(Entries(pr), c.afterAll) << c.delay;
        EXPECT_TRUE(UnusedSlotsClear(pr));
    }
    tagE1Pr pr = Record(mixed);
    e1pr::RemoveAt(pr, e1pr::GetFullIndex(pr, false, 1)); // row 1 outside delay: (2, 2)
    EXPECT_EQ(Entries(pr), (Pairs{{1, 1}, {11, 6}, {11, 1}, {11, 7}, {3, 3}}));
    EXPECT_TRUE(UnusedSlotsClear(pr));
    e1pr::RemoveAt(pr, 99); // nothing there
    e1pr::RemoveAt(pr, -1);
    EXPECT_EQ(e1pr::Count(pr), 5);
}

TEST(AnalysisRecord, DamagedRecordsStayInsideTheRecordAndItsTables) {
    // A count far above 16: at most 16 entries count, nothing more goes in.
    tagE1Pr pr = Record({{1, 1}, {1, 2}});
    pr.usCount = 4000;
    EXPECT_EQ(e1pr::Count(pr), 16);
    EXPECT_EQ(e1pr::Insert(pr, 3, 1, -1), -1);
    EXPECT_EQ(e1pr::GetFullIndex(pr, false, 40), 16);
    e1pr::RemoveAllVisible(pr, false);
    EXPECT_EQ(Entries(pr), (Pairs{}));
    // Groups and kinds outside the tables are never shown, and stay.
    tagE1Pr odd = Record({{12, 1}, {0, 3}, {4, 9}, {11, 8}, {1, 0}, {65535, 65535}, {5, 2}});
    EXPECT_EQ(e1pr::VisibleCount(odd, false), 1);
    EXPECT_EQ(e1pr::VisibleCount(odd, true), 0);
    EXPECT_EQ(e1pr::GetFullIndex(odd, false, 0), 6);
    // "-": the hidden ones stay, the empty slots among them go.
    e1pr::RemoveAllVisible(odd, false);
    EXPECT_EQ(Entries(odd), (Pairs{{12, 1}, {4, 9}, {11, 8}, {65535, 65535}}));
    // The texts of the tables answer empty outside them.
    EXPECT_EQ(CString(e1pr::GroupText(12)), CString(u""));
    EXPECT_EQ(e1pr::KindCount(0, false), 0);
    EXPECT_EQ(CString(e1pr::KindText(11, 7)), CString(u"Задержка,мкс"));
    EXPECT_EQ(CString(e1pr::KindText(4, 4)), CString(u""));
    EXPECT_EQ(CString(e1pr::KindText(7, 4)), CString(u"BBE"));
}

TEST(AnalysisRecord, GroupKindCounts) {
    const int outside[] = {8, 8, 6, 3, 3, 3, 4, 3, 4, 3, 5};
    for (int g = 1; g <= 11; ++g) {
        EXPECT_EQ(e1pr::KindCount(g, false), outside[g - 1]) << g;
        for (int k = 1; k <= e1pr::KindCount(g, true); ++k)
            EXPECT_FALSE(CString(e1pr::KindText(g, k)).IsEmpty()) << g << "," << k;
    }
    EXPECT_EQ(e1pr::KindCount(11, true), 7);
}

} // namespace
