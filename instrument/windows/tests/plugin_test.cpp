// The line connection dialog: its rules, its choices and what saving sends.
#include "PlugIn.h"

#include "ErrorsTank.h"
#include "MultyCheck.h"
#include "QentisFixture.h"

#include <cstring>

namespace {
using namespace qentis_test;

// Turns the posted commands into "message/wParam" pairs, so a failed check shows what was sent and
// in which order.
std::string Ids(const std::vector<Posted>& sent) {
    std::string out;
    for (const Posted& p : sent)
        out += std::to_string(p.message) + "/" + std::to_string(p.wParam) + " ";
    return out;
}

constexpr UINT kPlugInFixture = 9244;

// Registers a dialog template holding the controls the tests reach by id, at simple positions. The
// static flag makes the calls after the first return at once, since SetUp runs this for each test
// of the fixture.
void RegisterPlugInFixture() {
    static bool done = false;
    if (done)
        return;
    done = true;
    q5::ui::DialogTemplate t;
    t.id = kPlugInFixture;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    t.fontFace = u"Q5 Test Fixed";
    t.cx = 300;
    t.cy = 230;
    auto combo = [&](UINT id, short x, short y) {
        t.items.push_back({u"COMBOBOX", id, u"", x, y, 60, 80, WS_VISIBLE | CBS_DROPDOWNLIST, 0});
    };
    auto item = [&](const char16_t* cls, UINT id, short x, short y, DWORD style) {
        t.items.push_back({cls, id, u"", x, y, 50, 10, WS_VISIBLE | style, 0});
    };
    combo(CPlugIn::IDC_USAGE, 4, 4);
    combo(CPlugIn::IDC_SLIP, 80, 4);
    // One row per combo kind, 16 units apart, with port B 100 units to the right of port A. For
    // example, combo 2 of port B stands at x = 180, y = 62.
    for (int c = 0; c < CPlugIn::kCombos; ++c)
        for (int p = 0; p < 2; ++p)
            combo(CPlugIn::kComboId[c][p], short(80 + 100 * p), short(30 + 16 * c));
    for (int p = 0; p < 2; ++p) {
        item(u"BUTTON", CPlugIn::kAisId[p], short(80 + 100 * p), 150, BS_AUTOCHECKBOX);
        item(u"BUTTON", CPlugIn::kRaiId[p], short(80 + 100 * p), 162, BS_AUTOCHECKBOX);
        item(u"BUTTON", CPlugIn::kAbcdId[p], short(80 + 100 * p), 176, BS_PUSHBUTTON);
        item(u"BUTTON", CPlugIn::kSisaId[p], short(80 + 100 * p), 190, BS_PUSHBUTTON);
        item(u"STATIC", CPlugIn::kLabelId[p], short(80 + 100 * p), 20, 0);
    }
    for (int i = 0; i < 6; ++i)
        item(u"STATIC", CPlugIn::kStatics[i], 4, short(30 + 16 * i), 0);
    q5::ui::RegisterDialogTemplate(t);
}

// Works the dialog as a user would, through its controls and their notifications, and reads back
// the state of the controls. The tests see the effect of a choice without calling the handlers
// directly.
class TestPlugIn : public CPlugIn {
public:
    CComboBox& Box(Combo c, int port) { return *static_cast<CComboBox*>(GetDlgItem(int(kComboId[c][port]))); }
    CComboBox& Usage() { return *static_cast<CComboBox*>(GetDlgItem(IDC_USAGE)); }
    // SetCurSel does not notify the parent, so the CBN_SELCHANGE is sent by hand. SendMessage
    // returns after the dialog has handled it, which lets a test check the dependent controls on
    // the next line.
    void Choose(UINT id, int index) {
        auto* box = static_cast<CComboBox*>(GetDlgItem(int(id)));
        box->SetCurSel(index);
        SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box->m_hWnd));
    }
    void Choose(Combo c, int port, int index) { Choose(kComboId[c][port], index); }
    // The check state is set before BN_CLICKED is sent, because setting it from code raises no
    // click. The caller names the state wanted, so this is not a toggle.
    void Click(UINT id, bool check) {
        auto* b = static_cast<CButton*>(GetDlgItem(int(id)));
        b->SetCheck(check ? BST_CHECKED : BST_UNCHECKED);
        SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(b->m_hWnd));
    }
    bool Checked(UINT id) { return static_cast<CButton*>(GetDlgItem(int(id)))->GetCheck() == BST_CHECKED; }
    // Reads the control's own style bit, so the answer does not depend on whether the parent is
    // shown, as IsWindowVisible would.
    bool Visible(UINT id) { return (GetDlgItem(int(id))->GetStyle() & WS_VISIBLE) != 0; }
    bool Enabled(UINT id) { return GetDlgItem(int(id))->IsWindowEnabled(); }
    // The caption OK button's extended style.
    bool CaptionOk() { return (GetExStyle() & 0x80000000) != 0; }
    void Ok() { SendMessage(WM_COMMAND, IDOK); }
};

// Gives each test two ports with known records and opens the dialog only on request. Changes to
// the source records or the usage must come before Open(), which copies the records into the
// dialog.
class PlugInTest : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        RegisterPlugInFixture();
        // The globals get plain pointers to members of this fixture, which stay alive until after
        // TearDown has run.
        g->m_pIndicators = &indicators;
        g->m_pDistortionOut = &distortion;
        for (int p = 0; p < 2; ++p) {
            tagCanalData& cd = source.m_CanalData[p];
            cd.usMode = 0;
            cd.usCycleStr = 3;
            // The two ports get different values, defect 1 and 2, carried byte 0xA0 and 0xA1, so a
            // test can tell whose insertion bytes ended up in a sent block.
            cd.ins.usDefect = WORD(1 + p);
            cd.ins.bCarried42[0] = BYTE(0xA0 + p);
            cd.cc.usFill = 0xA5;
        }
        Usage(3);
        source.m_TwoCanalData.dist.uSlipRef = 1;
        // The jitter-control and indicator blocks as a running session has them.
        g->CheckJC();
        g->CheckIndicators();
    }
    // The window goes first, then the dialog object, then the base fixture, as the dialog holds a
    // pointer to the globals. Tests may have closed or reset the dialog themselves, hence both
    // checks.
    void TearDown() override {
        if (dlg && dlg->m_hWnd)
            dlg->DestroyWindow();
        dlg.reset();
        QentisTest::TearDown();
    }
    // Keeps the host's usage, the source's usage and the two on flags in step. 0 turns on port A
    // alone, 1 port B alone, and 2 or 3 both.
    void Usage(BYTE usage) {
        host.bCanals = source.m_bCanals = usage;
        source.m_CanalData[0].usON = usage != 1;
        source.m_CanalData[1].usON = usage != 0;
    }
    // As the host opens it: the live records copied in.
    TestPlugIn& Open() {
        // Assigning the new dialog deletes the one from an earlier Open() in the same test.
        dlg = std::make_unique<TestPlugIn>();
        dlg->m_pGlobals = g.get();
        dlg->m_CanalData[0] = source.m_CanalData[0];
        dlg->m_CanalData[1] = source.m_CanalData[1];
        EXPECT_TRUE(dlg->Create(kPlugInFixture));
        return *dlg;
    }
    // Posts a message that does nothing and runs the queue. Tests call this after a choice and
    // before they read Changed() or the drawn caption; the enabled and shown states need no such
    // step.
    void Track() {
        dlg->PostMessage(WM_NULL);
        Pump();
    }

    tagIndicatorsControl indicators{};
    tagDistortionStructOut distortion{};
    std::unique_ptr<TestPlugIn> dlg;
};

// PlugInRules takes a plain input record and returns a plain view, so the rules are tested as a
// table without a window. The expected columns are those of port A, except the last, which belongs
// to the dialog.
TEST(PlugInRules, EnablingAndShowingFollowModeStructureAndRegistration) {
    struct Row {
        const char* what;
        PlugInRulesInput in;
        bool modeEn, clockEn, clockShow, ampEn, fillEn, fillShow, alarmShow, sisaShow, abcdEn, frameEn, usageEn;
    };
    // Fills in port A only and leaves port B at the defaults of the input record. The usage is
    // index 3, "Канал A,B", unless a row changes it.
    auto port = [](int mode, int frame, int sens, bool shown = true) {
        PlugInRulesInput in;
        in.usageSel = 3;
        in.shown[0] = shown;
        in.mode[0] = mode;
        in.frame[0] = frame;
        in.sens[0] = sens;
        return in;
    };
    PlugInRulesInput recording = port(0, 3, 0);
    recording.recording = true;
    // Statistics recording sets both flags. Compared with plain recording it also disables the
    // gain and the fill pattern, as the two rows below show.
    PlugInRulesInput stat = port(0, 3, 0);
    stat.statRecording = true;
    stat.recording = true;
    PlugInRulesInput usage2 = port(1, 3, 0);
    usage2.usageSel = 2;
    PlugInRulesInput jt = port(0, 3, 0);
    jt.jt = true;
    PlugInRulesInput imit = port(0, 3, 0);
    imit.imitDelay = imit.bothDelay = true;
    PlugInRulesInput cable = port(0, 3, 0);
    cable.cable = true;
    // Read each row against the first one. A recording, for instance, locks mode, clock, structure
    // and usage but leaves gain and fill open, while a long line disables only the gain.
    const Row rows[] = {
        //                                  mode  clkE  clkS  amp   fillE fillS alarm sisa  abcd  frame usage
        {"terminal ИКМ30", port(0, 3, 0), true, true, true, true, true, true, true, true, true, true, true},
        {"receive only", port(1, 3, 0), true, true, false, true, false, false, false, false, false, true, true},
        {"transit", port(2, 4, 0), true, false, true, true, true, false, false, true, true, true, true},
        {"unframed", port(0, 0, 0), true, true, true, true, false, false, false, false, false, true, true},
        {"ИКМ31С no CAS", port(0, 2, 0), true, true, true, true, true, true, true, true, false, true, true},
        {"long line", port(0, 3, 1), true, true, true, false, true, true, true, true, true, true, true},
        {"no structure selected", port(0, -1, 0), true, true, true, true, false, false, false, false, false, true,
         true},
        {"port hidden", port(0, 3, 0, false), true, true, false, true, true, false, false, false, true, true, true},
        {"recording", recording, false, false, true, true, true, true, true, true, true, false, false},
        {"statistics recording", stat, false, false, true, false, false, true, true, true, true, false, false},
        {"usage A=B", usage2, false, true, false, true, false, false, false, false, false, true, true},
        {"JTF/MTJ", jt, false, false, true, true, true, true, true, true, true, true, true},
        {"imitated delay", imit, false, true, true, true, true, true, true, true, true, false, true},
        {"cable", cable, false, true, true, true, true, true, true, true, true, true, false},
    };
    for (const Row& r : rows) {
        const PlugInView v = PlugInRules(r.in);
        const PlugInPortView& o = v.port[0];
        EXPECT_EQ(o.modeEn, r.modeEn) << r.what;
        EXPECT_EQ(o.clockEn, r.clockEn) << r.what;
        EXPECT_EQ(o.clockShow, r.clockShow) << r.what;
        EXPECT_EQ(o.ampEn, r.ampEn) << r.what;
        EXPECT_EQ(o.fillEn, r.fillEn) << r.what;
        EXPECT_EQ(o.fillShow, r.fillShow) << r.what;
        EXPECT_EQ(o.alarmShow, r.alarmShow) << r.what;
        EXPECT_EQ(o.sisaShow, r.sisaShow) << r.what;
        EXPECT_EQ(o.abcdEn, r.abcdEn) << r.what;
        EXPECT_EQ(o.frameEn, r.frameEn) << r.what;
        EXPECT_EQ(v.usageEn, r.usageEn) << r.what;
        // Item 1234 is expected to be shown exactly when port A's fill pattern is, so it needs no
        // column of its own.
        EXPECT_EQ(v.show1234, r.fillShow) << r.what;
    }
    EXPECT_TRUE(PlugInRules(usage2).show1502);
    EXPECT_TRUE(PlugInRules(port(0, 3, 0)).slipEn);
}

TEST_F(PlugInTest, ItemsAndTextsAreExact) {
    auto& d = Open();
    CString text;
    const char16_t* usages[] = {u"Канал A", u"Канал \u0412", u"Канал A=B", u"Канал A,B"};
    ASSERT_EQ(d.Usage().GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        d.Usage().GetLBText(i, text);
        EXPECT_EQ(std::u16string(text.GetString()), usages[i]);
    }
    EXPECT_EQ(std::u16string(CPlugIn::ComboText(CPlugIn::kSens, 1)), u"-43дБ(ДЛ)");
    EXPECT_EQ(std::u16string(CPlugIn::ComboText(CPlugIn::kClock, 3)), u"Rx B");
    EXPECT_EQ(std::u16string(CPlugIn::ComboText(CPlugIn::kFrame, 4)), u"ИКМ30С");
    EXPECT_EQ(std::u16string(CPlugIn::ComboText(CPlugIn::kAmp, 0)), u" +0дБ");
    // An index past the end or below zero gives a null pointer, not an empty text, so a loop over
    // the items can stop on null.
    EXPECT_EQ(CPlugIn::ComboText(CPlugIn::kFrame, 5), nullptr);
    EXPECT_EQ(CPlugIn::ComboText(CPlugIn::kMode, -1), nullptr);
    d.DestroyWindow();

    // The kind is changed between two dialogs; the second one offers two usages where the first
    // offered four.
    reg.bRegKind = 1;  // delay: only the single ports
    EXPECT_EQ(Open().Usage().GetCount(), 2);
}

// The literal ids are controls of single ports: 1146 and 1149 are the clocks of A and B, 1096 and
// 1099 their modes, and 32819 is B's gain. Each step starts from the state left by the one before,
// so their order matters.
TEST_F(PlugInTest, ChoiceRules) {
    auto& d = Open();
    // "Транзит" on B selects "Rx B" and disables the clock.
    d.Choose(CPlugIn::kMode, 1, 2);
    EXPECT_EQ(d.Box(CPlugIn::kClock, 1).GetCurSel(), 3);
    EXPECT_FALSE(d.Enabled(1149));
    // The same mode on A selects index 2, where B got index 3: the clock choice depends on the
    // port.
    d.Choose(CPlugIn::kMode, 0, 2);
    EXPECT_EQ(d.Box(CPlugIn::kClock, 0).GetCurSel(), 2);
    // "Приём" hides the clock.
    d.Choose(CPlugIn::kMode, 0, 1);
    EXPECT_FALSE(d.Visible(1146));
    // Long line: gain to " +0дБ" and disabled; back to short with high
    // impedance gives +26 dB.
    d.Choose(CPlugIn::kAmp, 1, 3);
    // The gain was put on index 3 just before, so the 0 expected next can only come from the
    // change to a long line.
    d.Choose(CPlugIn::kSens, 1, 1);
    EXPECT_EQ(d.Box(CPlugIn::kAmp, 1).GetCurSel(), 0);
    EXPECT_FALSE(d.Enabled(32819));
    d.Choose(CPlugIn::kPlug, 1, 1);
    d.Choose(CPlugIn::kSens, 1, 0);
    EXPECT_EQ(d.Box(CPlugIn::kAmp, 1).GetCurSel(), 2);
    // Choosing the first connection type again takes the gain from index 2 back to 0, without any
    // change of the line length.
    d.Choose(CPlugIn::kPlug, 1, 0);
    EXPECT_EQ(d.Box(CPlugIn::kAmp, 1).GetCurSel(), 0);
    // AIS and RAI exclude each other.
    d.Click(1235, true);
    d.Click(1236, true);
    EXPECT_FALSE(d.Checked(1235));
    d.Click(1235, true);
    EXPECT_FALSE(d.Checked(1236));
    // "Канал A=B": A to "Приём", its mode disabled, B hidden, note shown.
    d.Choose(CPlugIn::IDC_USAGE, 2);
    EXPECT_EQ(d.Box(CPlugIn::kMode, 0).GetCurSel(), 1);
    EXPECT_FALSE(d.Enabled(1096));
    EXPECT_FALSE(d.Visible(1099));
    EXPECT_TRUE(d.Visible(1502));
    // Moving from "Канал A=B" to B alone swaps the ports: A's mode is hidden and B's, hidden until
    // now, is shown again.
    d.Choose(CPlugIn::IDC_USAGE, 1);
    EXPECT_FALSE(d.Visible(1096));
    EXPECT_TRUE(d.Visible(1099));
    // With B alone the slip word is 0x10000, which is a 1 in the upper 16 bits and nothing in the
    // lower.
    EXPECT_EQ(d.SlipWord(), 0x10000u);
}

TEST_F(PlugInTest, FillGridCellsAreBitsFromTheTop) {
    auto& d = Open();
    CMultyCheck* grid = d.FillGrid(0);
    ASSERT_NE(grid, nullptr);
    const BYTE expect[8] = {1, 0, 1, 0, 0, 1, 0, 1};  // 0xA5
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(grid->GetSubCheck(j), expect[j]) << j;
    // Cell j stands for bit 7 - j, so cell 7 is the lowest bit and clearing it turns 0xA5 into
    // 0xA4.
    grid->SetSubCheck(7, 0);
    Track();
    EXPECT_TRUE(d.Changed());
    d.Ok();
    EXPECT_EQ(source.m_CanalData[0].cc.usFill, 0xA4);
}

// Choosing "Канал A=B" from A alone must send four commands in a fixed order, update the source
// and the host, and restart the statistics. The usage is set before Open(), so the later choice
// counts as a change.
TEST_F(PlugInTest, StructureChangeSendsTheWholeBlockThenJitterAndIndicators) {
    OpenLink();
    Usage(0);
    auto& d = Open();
    d.Choose(CPlugIn::IDC_USAGE, 2);
    Track();
    EXPECT_TRUE(d.Changed());
    tagErrorsFrame frame{};
    // Without a frame in the tank, the check for an empty tank at the end would pass even if
    // nothing had been restarted.
    g->m_pErrorsTank[0]->AddErrorsFrame(&frame);  // the tank holds data
    ASSERT_TRUE(g->m_pErrorsTank[0]->DataExists());
    // Dropping earlier pauses leaves only those made while saving, so the check below can demand
    // exactly one pause of 100.
    clock.m_sleeps.clear();
    d.Ok();
    EXPECT_TRUE(d.m_hWnd != nullptr) << "a save keeps the dialog open";
    const auto sent = TakeCommands();
    ASSERT_EQ(sent.size(), 4u) << Ids(sent);
    EXPECT_EQ(sent[0].message, UINT(WM_FTDI_CANAL_DATA));
    EXPECT_EQ(sent[0].wParam, 0u);
    const BYTE* block = reinterpret_cast<const BYTE*>(sent[0].lParam);
    // Built after the save, so it already contains the mode the save wrote. Only the insertion
    // part is B's; all other fields are A's.
    tagCanalData expectB = source.m_CanalData[0];
    expectB.ins = source.m_CanalData[1].ins;
    // The block is two records of 148 bytes back to back, 296 in all, so the second one starts at
    // offset 148.
    EXPECT_EQ(std::memcmp(block, &source.m_CanalData[0], 148), 0);
    EXPECT_EQ(std::memcmp(block + 148, &expectB, 148), 0) << "A twice, B's insertion bytes in the second";
    // Offsets 20 and 42 in the second record hold B's values from SetUp, 1 + 1 = 2 and 0xA0 + 1 =
    // 0xA1. This pins the byte layout apart from the struct comparison above.
    EXPECT_EQ(block[148 + 20], 2) << "B's defect";
    EXPECT_EQ(block[148 + 42], 0xA1);
    EXPECT_EQ(sent[1].message, UINT(WM_FTDI_JITTER_CONTROL));
    EXPECT_EQ(sent[2].message, UINT(WM_FTDI_INDICATORS));
    EXPECT_EQ(sent[3].wParam, 16u) << "the voice-channel set-up after a structure change";
    EXPECT_EQ(clock.m_sleeps, std::vector<std::uint32_t>{100});
    EXPECT_EQ(source.m_bCanals, 2);
    EXPECT_EQ(host.bCanals, 2);
    EXPECT_EQ(source.m_CanalData[0].usMode, 1);
    EXPECT_TRUE(g->m_pErrorsTank[0]->DataNotExists()) << "statistics restarted";
}

// A new line code is not a structure change: the whole block must not be sent, and no pause is
// made. The number of further commands is left open.
TEST_F(PlugInTest, OtherChangesSendOnlyTheChangedRecords) {
    OpenLink();
    auto& d = Open();
    d.Choose(CPlugIn::kCode, 1, 1);
    Track();
    d.Ok();
    const auto sent = TakeCommands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].message, UINT(WM_FTDI_PLUGIN_DATA)) << Ids(sent);
    for (const Posted& p : sent)
        EXPECT_NE(p.message, UINT(WM_FTDI_CANAL_DATA)) << Ids(sent);
    // The mask has one bit per port, bit 0 for A and bit 1 for B, so B alone gives 2.
    EXPECT_EQ(sent[0].wParam, 2u) << "mask: port B";
    EXPECT_EQ(source.m_CanalData[1].usLineCode, 1);
    EXPECT_TRUE(clock.m_sleeps.empty());
    // After the save the dialog compares with the saved values, so Changed() falls back to false
    // without reopening.
    Track();
    EXPECT_FALSE(d.Changed());
}

// The caption's OK is the only way to confirm a change: it is drawn as soon
// as the set-up differs, gone when it is changed back, and gone after a save.
TEST_F(PlugInTest, CaptionOkIsDrawnWhileTheSetUpDiffers) {
    auto& d = Open();
    Track();
    EXPECT_FALSE(CaptionOkDrawn(d)) << "nothing changed at the start";
    d.Choose(CPlugIn::kCode, 0, 1);
    Track();
    EXPECT_TRUE(CaptionOkDrawn(d)) << "line code changed";
    // Going back to the original code must clear the button. This holds only if the dialog
    // compares values; a flag set on each choice would stay on.
    d.Choose(CPlugIn::kCode, 0, 0);
    Track();
    EXPECT_FALSE(CaptionOkDrawn(d)) << "changed back";
    d.Choose(CPlugIn::kCode, 1, 1);
    Track();
    EXPECT_TRUE(CaptionOkDrawn(d)) << "port B's line code changed";
    d.Ok();
    Track();
    EXPECT_NE(d.m_hWnd, nullptr) << "a save keeps the dialog open";
    EXPECT_FALSE(CaptionOkDrawn(d)) << "saved: nothing differs any more";
}

// The port's letter box stands left of its label while the label shows: a
// change of usage repaints both places at once, so "A" does not stay on
// screen beside "Канал В" alone.
TEST_F(PlugInTest, UsageChangeMovesTheLetterBoxAtOnce) {
    Usage(0);
    auto& d = Open();
    Track();
    // Counts the pixels that differ from the button face in an area 16 wide and 17 high, starting
    // kMarkRoom to the left of the label. It fetches the screen on each call and ignores the top
    // byte of a pixel, which is not part of the colour.
    const auto markPixels = [&](int port) {
        const std::shared_ptr<q5::Raster> screen = q5::ui::GetScreen();
        CRect r;
        d.GetDlgItem(int(CPlugIn::kLabelId[port]))->GetWindowRect(&r);
        const std::uint32_t face = q5::PixelFromColor(::GetSysColor(COLOR_BTNFACE));
        int differing = 0;
        for (int y = r.top; y < r.top + 17; ++y)
            for (int x = r.left - e1::kMarkRoom; x < r.left - e1::kMarkRoom + 16; ++x)
                differing += (screen->Row(y)[x] & 0xFFFFFF) != face;
        return differing;
    };
    // More than 20 differing pixels counts as a drawn box, which leaves room for changes in the
    // letter's shape. An absent box must give exactly 0.
    ASSERT_GT(markPixels(0), 20) << "A's box beside its label";
    ASSERT_EQ(markPixels(1), 0) << "B not used";
    d.Choose(CPlugIn::IDC_USAGE, 1);
    Track();
    EXPECT_EQ(markPixels(0), 0) << "A's box gone with its label";
    EXPECT_GT(markPixels(1), 20) << "B's box beside its label";
}

TEST_F(PlugInTest, OkWithNothingChangedSendsNothing) {
    // The link is open, so the empty command list below comes from the unchanged set-up and not
    // from a closed link.
    OpenLink();
    auto& d = Open();
    Track();
    EXPECT_FALSE(d.Changed());
    EXPECT_FALSE(d.CaptionOk());
    d.Ok();
    EXPECT_TRUE(TakeCommands().empty());
}

// Values outside the lists must open with no selection and survive OK untouched. The structure
// list, for example, ends at index 4, so 9 selects nothing, and an empty selection must not be
// written back as -1 or 0.
TEST_F(PlugInTest, BadRecordValuesSelectNothingAndStayAsTheyAre) {
    tagCanalData& a = source.m_CanalData[0];
    a.usCycleStr = 9;
    a.usMode = 7;
    a.bTrSinc = 200;
    a.usAmp = 0xFFFF;
    // Both halves of the slip word are set to odd values here, 3 in the upper 16 bits and 5 in the
    // lower.
    source.m_TwoCanalData.dist.uSlipRef = 0x30005;
    Usage(3);
    auto& d = Open();
    EXPECT_EQ(d.Box(CPlugIn::kFrame, 0).GetCurSel(), -1);
    EXPECT_EQ(d.Box(CPlugIn::kMode, 0).GetCurSel(), -1);
    EXPECT_EQ(d.Box(CPlugIn::kClock, 0).GetCurSel(), -1);
    EXPECT_EQ(d.Box(CPlugIn::kAmp, 0).GetCurSel(), -1);
    Track();
    EXPECT_FALSE(d.Changed()) << "no selection leaves the fields unchanged";
    d.Ok();
    EXPECT_EQ(a.usCycleStr, 9);
    EXPECT_EQ(a.bTrSinc, 200);

    // The usages run from 0 to 3, so 7 has no entry. The final Track() makes the dialog run its
    // update with no usage selected.
    host.bCanals = source.m_bCanals = 7;  // beyond the usages
    auto& e = Open();
    EXPECT_EQ(e.Usage().GetCurSel(), -1);
    Track();
}

TEST_F(PlugInTest, CloseAsksAnotherActiveWindowToCloseInsteadOfDestroyingIt) {
    auto& d = Open();
    // A second top-level window that notes WM_CLOSE and WM_DESTROY. It answers WM_CLOSE with 0 and
    // does not pass it on, because the default handling would destroy the window and add a
    // WM_DESTROY that the dialog did not cause.
    struct Watch : CWnd {
        std::vector<UINT> heard;
        Watch() { CreateEx(0, AfxRegisterWndClass(0), u"other", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr); }
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
            if (m == WM_CLOSE || m == WM_DESTROY)
                heard.push_back(m);
            if (m == WM_CLOSE)
                return 0;
            return CWnd::WindowProc(m, w, l);
        }
    } watch;
    ::SetActiveWindow(watch.m_hWnd);
    d.SendMessage(WM_CLOSE);
    // Comparing the whole list checks two things at once: the active window was asked to close,
    // once, and it was not destroyed.
    EXPECT_EQ(watch.heard, std::vector<UINT>{WM_CLOSE});
    watch.heard.clear();
    watch.DestroyWindow();
}

TEST_F(PlugInTest, HelpAndLogging) {
    CHelpRecorder help;
    auto& d = Open();
    // The key is posted, not sent, so it passes through the message loop that Pump() runs, as a
    // real key press does.
    d.PostMessage(WM_KEYDOWN, VK_F1);
    Pump();
    EXPECT_EQ(help.topics, std::vector<std::u16string>{u"DurI1"});
    d.DestroyWindow();
    dlg.reset();
    struct Row {
        BYTE link, logging;
        std::size_t lines;
    } rows[] = {{0, 1, 0}, {1, 0, 0}, {1, 1, 2}};
    // Opening and closing the dialog logs two lines only when the link is open and window logging
    // is on. Log state and recorded lines are cleared for each row, and both flags are set before
    // Open(), so that no row depends on the one before.
    for (const Row& r : rows) {
        CLF::ResetLogState();
        main->m_log.clear();
        g->m_FTDIOpen = r.link;
        g->m_LogWindows = r.logging;
        Open();
        dlg->DestroyWindow();
        dlg.reset();
        Pump();
        EXPECT_EQ(main->m_log.size(), r.lines) << int(r.link) << int(r.logging);
    }
    // The last row leaves the link marked as open; this undoes it before TearDown runs.
    g->m_FTDIOpen = 0;
}

} // namespace
