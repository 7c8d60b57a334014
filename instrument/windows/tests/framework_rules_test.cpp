// The rules of the window base that depend on the state alone.
#include "BDialogRules.h"
#include "MyMessageBox.h"
#include "PMCommandBar.h"
#include "QentisMessages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::vector<UINT> Ids(const std::vector<PopupItem>& items) {
    std::vector<UINT> ids;
    for (const PopupItem& i : items)
        ids.push_back(i.id);
    return ids;
}

TEST(PopupMenu, ItemsFollowTheirGatesAndLeaveOutTheOwnCommand) {
    PopupGates all;
    all.process = all.table = all.viewCycle = all.impuls = all.jitter = true;
    all.sendErrors = all.distortion = all.sinMicDyn = all.testABCD = all.testSISA = true;
    const std::vector<UINT> everything = {32772, 32774, 32773, 264,   1503,  32822, 1196,
                                          32807, 32844, 32846, 32802, 57664, 57665};
    EXPECT_EQ(Ids(StandardPopupItems(all, 0)), everything);

    struct Row {
        bool PopupGates::*gate;
        UINT id;
    } rows[] = {{&PopupGates::process, 32772},    {&PopupGates::table, 32774},     {&PopupGates::viewCycle, 32773},
                {&PopupGates::impuls, 264},       {&PopupGates::jitter, 1503},     {&PopupGates::sendErrors, 32822},
                {&PopupGates::distortion, 1196},  {&PopupGates::sinMicDyn, 32807}, {&PopupGates::testABCD, 32844},
                {&PopupGates::testSISA, 32846}};
    for (const Row& r : rows) {
        PopupGates one;
        one.*r.gate = true;
        EXPECT_EQ(Ids(StandardPopupItems(one, 0)), (std::vector<UINT>{r.id, 32802, 57664, 57665})) << r.id;
        // The window's own command is never offered.
        EXPECT_EQ(Ids(StandardPopupItems(one, r.id)), (std::vector<UINT>{32802, 57664, 57665})) << r.id;
    }
    // Rotation, About and Exit stand always.
    EXPECT_EQ(Ids(StandardPopupItems(PopupGates{}, 32822)), (std::vector<UINT>{32802, 57664, 57665}));
}

TEST(PopupMenu, TextsFollowTheSessionKind) {
    PopupGates g;
    g.impuls = g.jitter = true;
    auto text = [&](UINT id) {
        for (const PopupItem& i : StandardPopupItems(g, 0))
            if (i.id == id)
                return std::u16string(i.text.GetString());
        return std::u16string();
    };
    EXPECT_EQ(text(264), u"Форма импульса");
    EXPECT_EQ(text(1503), u"Джиттер");
    EXPECT_EQ(text(57664), u"О приборе");
    EXPECT_EQ(text(32802), u"Повернуть экран");
    g.cable = g.cableExcE = true;
    EXPECT_EQ(text(264), u"АЧХ");
    EXPECT_EQ(text(1503), u"Спектр");
    g.reflectometer = true;
    EXPECT_EQ(text(1503), u"Рефлектометр");
    g.cableExcE = false;  // A_E: the pulse form stays
    EXPECT_EQ(text(264), u"Форма импульса");
}

TEST(SendButtons, ShownHiddenAndEnabledAsATable) {
    struct Row {
        const char* what;
        SendButtonsInput in;
        SendButtonsState out;
    };
    SendButtonsInput base;
    base.activeA = base.activeB = true;
    base.linkOpen = true;
    auto with = [&](auto change) {
        SendButtonsInput in = base;
        change(in);
        return in;
    };
    const Row rows[] = {
        {"nothing set", base, {false, false, false, true}},
        {"defect on A", with([](auto& i) { i.defectA = true; }), {true, false, false, true}},
        {"defect on B", with([](auto& i) { i.defectB = true; }), {true, false, false, true}},
        {"defect on an inactive port",
         with([](auto& i) { i.defectA = true, i.activeA = false; }), {false, false, false, true}},
        {"error mode on B", with([](auto& i) { i.errorModeB = 2; }), {false, true, false, true}},
        {"error mode on an inactive port",
         with([](auto& i) { i.errorModeA = 1, i.activeA = false; }), {false, false, false, true}},
        {"link closed", with([](auto& i) { i.defectA = true, i.errorModeA = 1, i.linkOpen = false; }),
         {false, false, true, true}},
        {"statistics kind", with([](auto& i) { i.defectA = true, i.errorModeA = 1, i.regStat = true; }),
         {false, false, false, true}},
        {"recording before its first second",
         with([](auto& i) { i.recording = true, i.recordingSecond = -1; }), {false, false, true, true}},
        {"recording under way", with([](auto& i) { i.recording = true, i.recordingSecond = 5; }),
         {false, false, false, true}},
        {"second negative without recording", with([](auto& i) { i.recordingSecond = -1; }),
         {false, false, false, true}},
        {"delay with imitation", with([](auto& i) { i.regImitDelay = true; }), {false, false, true, true}},
        {"pause held", with([](auto& i) { i.defectA = true, i.pauseHeld = true; }), {true, false, false, false}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ComputeSendButtons(r.in), r.out) << r.what;
}

TEST(SendButtons, TheSharedKeySuppressesOnlyARepeat) {
    HWND bar1 = reinterpret_cast<HWND>(0x1001), bar2 = reinterpret_cast<HWND>(0x1002);
    const SendButtonsState s{true, false, false, true};
    const tagHandState up{4, 4}, down{5, 4};
    SendButtonsKeyChanged(bar1, up, s);
    EXPECT_FALSE(SendButtonsKeyChanged(bar1, up, s)) << "same key";
    EXPECT_TRUE(SendButtonsKeyChanged(bar1, down, s)) << "hand state";
    EXPECT_TRUE(SendButtonsKeyChanged(bar1, down, SendButtonsState{true, true, false, true})) << "results";
    EXPECT_TRUE(SendButtonsKeyChanged(bar2, down, SendButtonsState{true, true, false, true})) << "a new bar";
    EXPECT_FALSE(SendButtonsKeyChanged(bar2, down, SendButtonsState{true, true, false, true}));
}

TEST(Rotation, CodesByModuleVersion) {
    EXPECT_EQ(RotationCode(640, 480, 305), 1u);
    EXPECT_EQ(RotationCode(480, 640, 305), 0u);
    EXPECT_EQ(RotationCode(640, 480, 304), 4u);
    EXPECT_EQ(RotationCode(480, 640, 304), 2u);
    EXPECT_EQ(RotationCode(480, 640, -1), 2u);
}

TEST(Centring, ShiftCentresTheSpan) {
    EXPECT_EQ(CenterShift(600, 10, 110), 240);
    EXPECT_EQ(CenterShift(600, 250, 350), 0);
    EXPECT_EQ(CenterShift(601, 0, 100), 250) << "the halving truncates";
    EXPECT_EQ(CenterShift(100, 0, 201), -50) << "toward zero when wider than the window";
}

TEST(HoverHitTest, HiddenButtonsTakeNoWidthAndSeparatorsReportNone) {
    // 23-pixel buttons from x = 0: set-up, separator (6), pause (hidden),
    // defect, error.
    const std::vector<HoverButton> bar = {
        {32786, false, 23}, {0, false, 6}, {32785, true, 0}, {32781, false, 23}, {32782, false, 23}};
    struct Row {
        int x, id, centre;
    } rows[] = {{0, -1, 75},      {1, 32786, 11},   {23, 32786, 11}, {24, -1, 26},
                {30, 32781, 40},  {52, 32781, 40},  {53, 32782, 63}, {75, 32782, 63},
                {76, -1, 75},     {500, -1, 75}};
    for (const Row& r : rows) {
        const HoverHit hit = HitTestButtons(bar, 0, r.x);
        EXPECT_EQ(hit.id, r.id) << "x " << r.x;
        if (r.id > 0) {
            EXPECT_EQ(hit.centre, r.centre) << "x " << r.x;
        }
    }
}

std::vector<std::u16string> Wrap(const char16_t* text, int c, int max) {
    std::vector<std::u16string> out;
    for (const CString& s : WrapMessageText(CString(text), c, max))
        out.emplace_back(s.GetString());
    return out;
}

// Lines of c = 10 characters: a piece breaks at the first blank at or after
// character 8 (four fifths), else at the first comma, else at the first
// semicolon, each only when the piece keeps at most 11 characters with it;
// else it is cut after 10. The break character ends its piece.
TEST(MessageText, BreaksByBlankCommaSemicolonOrCut) {
    using V = std::vector<std::u16string>;
    struct Case {
        const char16_t* text;
        V lines;
    } cases[] = {
        // At most a line: whole.
        {u"abcdefghij", {u"abcdefghij"}},
        {u"ab, cd; ef", {u"ab, cd; ef"}},
        // No break character: cut after c.
        {u"abcdefghijk", {u"abcdefghij", u"k"}},
        {u"abcdefghijklmnopqrstuvwxy", {u"abcdefghij", u"klmnopqrst", u"uvwxy"}},
        // The blank: from four fifths of the line (8) up to c (10).
        {u"abcdefgh ijk", {u"abcdefgh ", u"ijk"}},
        {u"abcdefghij klm", {u"abcdefghij ", u"klm"}},
        {u"abcdefg hijkl", {u"abcdefg hi", u"jkl"}},         // before 8: not a break
        {u"a abcdefghijk", {u"a abcdefgh", u"ijk"}},           // nor near the start
        {u"abcdefghijk lm", {u"abcdefghij", u"k lm"}},         // past c: not a break
        {u"ab cd ef gh ij kl", {u"ab cd ef ", u"gh ij kl"}},   // the first from 8 on
        // The comma, anywhere up to c, when no blank breaks.
        {u"ab,cdefghijklm", {u"ab,", u"cdefghijkl", u"m"}},
        {u"abcdefghij,k", {u"abcdefghij,", u"k"}},
        {u"abcdefghijk,lm", {u"abcdefghij", u"k,lm"}},         // past c: cut
        {u"ab,cdefgh ijk", {u"ab,cdefgh ", u"ijk"}},           // a blank first
        {u"ab,cdefghijk lm", {u"ab,", u"cdefghijk ", u"lm"}},  // the blank past c
        // The semicolon, when neither a blank nor a comma breaks.
        {u"abcd;efghijklm", {u"abcd;", u"efghijklm"}},
        {u"ab;cd,efghijkl", {u"ab;cd,", u"efghijkl"}},         // a comma first
        {u"a;bcdefghijk,l", {u"a;", u"bcdefghijk,", u"l"}},   // the comma past c
        {u"abcdefghijk;lm", {u"abcdefghij", u"k;lm"}},
        // Other marks never break a line.
        {u"abcd.efgh:ij!k?l-mn", {u"abcd.efgh:", u"ij!k?l-mn"}},
        {u"abcdefg ?!:.-()\"x", {u"abcdefg ?!", u":.-()\"x"}},
        // Line breaks of every kind; a trailing break adds no line.
        {u"one\r\ntwo\rthree\nfour\n", {u"one", u"two", u"three", u"four"}},
        {u"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wrap(c.text, 10, 9), c.lines) << q5::ToUtf8(c.text);
    // The cap on the lines kept.
    EXPECT_EQ(Wrap(u"1\n2\n3\n4\n5", 10, 3), (V{u"1", u"2", u"3"}));
    EXPECT_EQ(Wrap(u"abcdefghijklmnopqrstuvwxyz", 10, 2), (V{u"abcdefghij", u"klmnopqrst"}));
}

// The same rule at other widths, where four fifths of the line is not a
// whole number of characters (rounded down): c = 1 from 0, 2 from 1, 7 from
// 5, 9 from 7, 40 (a portrait line) from 32 and 53 (a landscape line) from
// 42. At each width a blank just there breaks and one just before it does
// not; a line of c characters stays whole and a hard cut keeps c.
TEST(MessageText, AtOtherWidthsTheBlankCountsFromFourFifthsRoundedDown) {
    using V = std::vector<std::u16string>;
    const std::u16string a31(31, u'a'), a32(32, u'a'), a41(41, u'a'), a42(42, u'a'), b8(8, u'b'), b20(20, u'b');
    struct Case {
        int c;
        std::u16string text;
        V lines;
    } cases[] = {
        {1, u"a b", {u"a ", u"b"}},
        {1, u"ab", {u"a", u"b"}},
        {2, u"a bc", {u"a ", u"bc"}},
        {2, u"abc", {u"ab", u"c"}},
        {7, u"abcde fghij", {u"abcde ", u"fghij"}},
        {7, u"abcd efghij", {u"abcd ef", u"ghij"}},
        {7, u"abcdefg", {u"abcdefg"}},
        {7, u"abcdefg,h", {u"abcdefg,", u"h"}},
        {7, u"abcdefgh;i", {u"abcdefg", u"h;i"}},
        {9, u"abcdefg hij", {u"abcdefg ", u"hij"}},
        {9, u"abcdef ghij", {u"abcdef gh", u"ij"}},
        {40, a32 + u" " + b8 + u"bb", {a32 + u" ", b8 + u"bb"}},
        {40, a31 + u" " + b8 + u"bb", {a31 + u" " + b8, u"bb"}},
        {53, a42 + u" " + b20, {a42 + u" ", b20}},
        {53, a41 + u" " + b20, {a41 + u" " + b20.substr(0, 11), b20.substr(11)}},
        {53, a41 + u"," + b20, {a41 + u",", b20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wrap(c.text.c_str(), c.c, 9), c.lines) << "c " << c.c << ": " << q5::ToUtf8(c.text);
}

} // namespace
