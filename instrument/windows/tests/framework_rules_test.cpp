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

TEST(MessageText, BreaksAtBlanksAndInsideOnlyAWordLongerThanALine) {
    using V = std::vector<std::u16string>;
    // c = 10: the last blank that fits ends the piece, the blank kept.
    EXPECT_EQ(Wrap(u"abcdefgh ijklmnop", 10, 9), (V{u"abcdefgh ", u"ijklmnop"}));
    EXPECT_EQ(Wrap(u"ab cd ef gh ij kl", 10, 9), (V{u"ab cd ef ", u"gh ij kl"}));
    // A blank just after ten characters still ends the piece.
    EXPECT_EQ(Wrap(u"abcdefghij klm", 10, 9), (V{u"abcdefghij ", u"klm"}));
    // A word is never cut where a blank comes before it: the whole word goes on.
    EXPECT_EQ(Wrap(u"НЕ удалось загрузить выбранную конфигурацию!", 40, 9),
              (V{u"НЕ удалось загрузить выбранную ", u"конфигурацию!"}));
    EXPECT_EQ(Wrap(u"a abc,defgh", 10, 9), (V{u"a ", u"abc,defgh"}));
    // A mark set apart by a blank never starts a line alone: its word goes
    // on with it, unless no other blank fits.
    EXPECT_EQ(Wrap(u"Вы действительно хотите удалить 18_40_53 ?", 40, 9),
              (V{u"Вы действительно хотите удалить ", u"18_40_53 ?"}));
    EXPECT_EQ(Wrap(u"ab cdefg ?!", 10, 9), (V{u"ab ", u"cdefg ?!"}));
    EXPECT_EQ(Wrap(u"ab cdefg ?x", 10, 9), (V{u"ab cdefg ", u"?x"}));
    EXPECT_EQ(Wrap(u"abcdefghi ?", 10, 9), (V{u"abcdefghi ", u"?"}));
    // One word longer than a line is cut every c characters.
    EXPECT_EQ(Wrap(u"abcdefghijklmnopqrstuvwxy", 10, 9), (V{u"abcdefghij", u"klmnopqrst", u"uvwxy"}));
    EXPECT_EQ(Wrap(u"a abcdefghijklmnop", 10, 9), (V{u"a ", u"abcdefghij", u"klmnop"}));
    // Line breaks of every kind; a trailing break adds no line.
    EXPECT_EQ(Wrap(u"one\r\ntwo\rthree\nfour\n", 10, 9), (V{u"one", u"two", u"three", u"four"}));
    EXPECT_EQ(Wrap(u"", 10, 9), V{});
    // The cap on the lines kept.
    EXPECT_EQ(Wrap(u"1\n2\n3\n4\n5", 10, 3), (V{u"1", u"2", u"3"}));
    EXPECT_EQ(Wrap(u"abcdefghijklmnopqrstuvwxyz", 10, 2), (V{u"abcdefghij", u"klmnopqrst"}));
}

} // namespace
