// The command rules over session states: the gates of "Анализ" and "Отчет",
// where the analysis windows open and what they keep, and the card name
// handed to the archive browser.
#include "VN4CommandRules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vn4::AnalysisWindow;
using vn4::CommandSession;

// Builds a session with both permission flags set, so a case that wants them off clears them
// itself. The first two arguments are the seconds of the two channels, the last two the lowest and
// highest level.
CommandSession E1(int a, int b, int low, int high) {
    CommandSession s;
    s.processPossible = s.tablePossible = true;
    s.seconds[0] = a;
    s.seconds[1] = b;
    s.lowestLevel = low;
    s.highestLevel = high;
    return s;
}

// Passes -1 for both levels. A lowest level of -1 closes the analysis of an E1 session in the
// table below, yet Cable(900) is expected to open ProcA, so the levels must not gate a cable
// session.
CommandSession Cable(int seconds) {
    CommandSession s = E1(seconds, 0, -1, -1);
    s.tablePossible = false;
    s.cable = true;
    return s;
}

TEST(CommandsRules, GatesOverSessionStates) {
    CommandSession none;
    // An hour of data and levels 0 to 2 would otherwise open both windows, so only the cleared
    // flags can explain the refusal.
    CommandSession noProcess = E1(3600, 0, 0, 2);
    noProcess.processPossible = noProcess.tablePossible = false;
    // The rows sit on both sides of each limit. Tables open at 60 seconds on either channel but
    // not at 59. Analysis opens at 59 and not at 1, and one second on both channels is still
    // refused, so the counts are not added together. Levels 0 to 0 are refused, 0 to 1 accepted.
    struct Case {
        const char* name;
        CommandSession s;
        AnalysisWindow analysis;
        bool tables;
    } cases[] = {
        {"no session", none, AnalysisWindow::None, false},
        {"59 s", E1(59, 0, 0, 1), AnalysisWindow::Process, false},
        {"60 s", E1(60, 0, 0, 1), AnalysisWindow::Process, true},
        {"60 s on B only", E1(0, 60, 0, 1), AnalysisWindow::Process, true},
        {"59 and 60 s", E1(59, 60, 0, 1), AnalysisWindow::Process, true},
        {"one second", E1(1, 0, 0, 1), AnalysisWindow::None, false},
        {"one second on both", E1(1, 1, 0, 1), AnalysisWindow::None, false},
        {"no seconds", E1(0, 0, 0, 1), AnalysisWindow::None, false},
        {"seconds level only", E1(3600, 0, 0, 0), AnalysisWindow::None, false},
        {"negative lowest", E1(3600, 0, -1, 2), AnalysisWindow::None, false},
        {"highest below lowest", E1(3600, 0, 3, 2), AnalysisWindow::None, false},
        {"copy without seconds", E1(3600, 0, 1, 3), AnalysisWindow::Process, true},
        {"not possible", noProcess, AnalysisWindow::None, false},
        {"cable", Cable(900), AnalysisWindow::ProcA, false},
        {"cable of one second", Cable(1), AnalysisWindow::None, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vn4::AnalysisTarget(c.s), c.analysis) << c.name;
        EXPECT_EQ(vn4::TablesOpen(c.s), c.tables) << c.name;
    }
}

TEST(CommandsRules, AnalysisOpensWhereItWasLeft) {
    const CommandSession s = E1(7200, 5000, 0, 3);
    // The five values all differ, so a mixed-up field shows: 2 comes back as the level, 17 as the
    // position, 4 as the third value and 5 as the cable level.
    const vn4::AnalysisMemory kept{2, 17, 4, 5, 9};

    // With true for a first analysis the kept values are ignored. The longer channel has 7200
    // seconds, counted from zero, so the last second and the position are 7199.
    const auto first = vn4::ErrorAnalysisStart(s, true, kept);
    EXPECT_EQ(first.lastSecond, 7199);
    EXPECT_EQ(first.level, 3);  // the session's highest
    EXPECT_TRUE(first.bySecond);
    EXPECT_EQ(first.position, 7199);
    EXPECT_EQ(first.third, 0);

    // With false the kept level and position return, and bySecond is off because 17 is then not a
    // second.
    const auto again = vn4::ErrorAnalysisStart(s, false, kept);
    EXPECT_EQ(again.level, 2);
    EXPECT_FALSE(again.bySecond);
    EXPECT_EQ(again.position, 17);
    EXPECT_EQ(again.third, 4);

    // The caller's position 40 and level 1 win over the kept 17 and 2. Only the third value still
    // comes from memory, and a first analysis resets that to 0 as well.
    const auto info = vn4::ErrorAnalysisAt(s, 40, 1, false, kept);
    EXPECT_EQ(info.level, 1);
    EXPECT_EQ(info.position, 40);
    EXPECT_FALSE(info.bySecond);
    EXPECT_EQ(info.third, 4);
    EXPECT_EQ(vn4::ErrorAnalysisAt(s, 40, 1, true, kept).third, 0);

    // The cable window keeps its level; its position is the last second.
    const CommandSession c = Cable(900);
    EXPECT_EQ(vn4::CableAnalysisStart(c, true, kept).level, -1);
    // Only the level is taken from memory, here 5. The kept position 17 is not used: 900 seconds
    // give 899.
    const auto cable = vn4::CableAnalysisStart(c, false, kept);
    EXPECT_EQ(cable.level, 5);
    EXPECT_EQ(cable.position, 899);
    EXPECT_TRUE(cable.bySecond);
}

// Fills the card field, bytes 92 to 351, which is 260 bytes or 130 UTF-16 characters. Without a
// terminator the text must fit the field, since the rest, filled with 'x', is computed as 260
// minus twice its length; at 130 characters that is 0.
void PutCard(std::uint8_t (&record)[vn4::kStateRecordSize], const std::u16string& text, bool terminate = true) {
    std::memset(record + 92, 0, 352 - 92);
    std::memcpy(record + 92, text.data(), std::min<std::size_t>(text.size() * 2, 352 - 92));
    if (!terminate)
        std::memset(record + 92 + text.size() * 2, 'x', 352 - 92 - text.size() * 2);
}

TEST(CommandsRules, CardNameOfOneTo63Characters) {
    std::uint8_t record[vn4::kStateRecordSize];
    // A non-zero fill makes a write outside the intended fields visible in the byte checks at the
    // end.
    std::memset(record, 0xEE, sizeof record);
    const CString folder = u"C:\\Korvane\\Q5Cmd";
    struct Case {
        std::u16string text;
        bool terminate;
        // Null means that the card text itself is expected, unchanged. The fallback is the folder
        // in capitals, used for an empty text and for 64 characters or more.
        const char16_t* expected;
    } cases[] = {
        {u"", true, u"C:\\KORVANE\\Q5CMD"},
        {u"D", true, u"D"},
        {std::u16string(63, u'к'), true, nullptr},
        {std::u16string(64, u'к'), true, u"C:\\KORVANE\\Q5CMD"},
        {std::u16string(130, u'к'), false, u"C:\\KORVANE\\Q5CMD"},  // no terminator up to the mask
        {u"E:\\Карта", true, u"E:\\Карта"},
    };
    for (const Case& c : cases) {
        PutCard(record, c.text, c.terminate);
        const CString expected = c.expected ? CString(c.expected) : CString(c.text.c_str());
        EXPECT_EQ(vn4::ArchiveCardName(record, folder), expected) << c.text.size();
    }
    // The kind mask beside it is the record's bytes 352..355.
    vn4::SetViewKinds(record, 0x206);
    // The mask is stored low byte first: 0x206 becomes 06 02 00 00.
    EXPECT_EQ(record[352], 0x06);
    EXPECT_EQ(record[353], 0x02);
    EXPECT_EQ(record[355], 0x00);
    EXPECT_EQ(vn4::ViewKinds(record), 0x206);
    EXPECT_EQ(record[351], 0x00);  // the card field is untouched
    // Still the initial fill, so the write stopped after four bytes.
    EXPECT_EQ(record[356], 0xEE);
}

// The name is the last path component, with or without a closing backslash, and a path of a single
// component yields that component.
TEST(CommandsRules, FolderNameOfTheSession) {
    EXPECT_EQ(vn4::SessionFolderName(u"C:\\Korvane\\Q5Archive\\Q5#0151201\\12\\05\\10_30_00\\"),
              CString(u"10_30_00"));
    EXPECT_EQ(vn4::SessionFolderName(u"C:\\A\\B"), CString(u"B"));
    EXPECT_EQ(vn4::SessionFolderName(u"B\\"), CString(u"B"));
}

} // namespace
