// The test pattern dialog: slot sets, copy rules, lengths, what OK applies
// and sends, and the delay warning.
#include "SignalDlg.h"

#include "EditFloat.h"
#include "MultyCheck.h"
#include "QentisFixture.h"

#include <cstring>

namespace {
using namespace qentis_test;

constexpr UINT kSignalFixture = 9180;

// Lays out the same controls for both ports. The slot grids and the length entries are not among
// them: the dialog makes those itself, and the tests reach them through TrGrid, RcGrid and Entry.
void RegisterSignalFixture() {
    static bool done = false;
    if (done)
        return;
    done = true;
    q5::ui::DialogTemplate t;
    t.id = kSignalFixture;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    t.fontFace = u"Q5 Test Fixed";
    t.cx = 400;
    t.cy = 300;
    auto add = [&](const char16_t* cls, UINT id, short x, short y, DWORD style) {
        t.items.push_back({cls, id, u"", x, y, 40, 10, WS_VISIBLE | style, 0});
    };
    add(u"STATIC", CSignalDlg::IDC_USAGE_NOTE, 4, 4, 0);
    for (int p = 0; p < 2; ++p) {
        // Port A starts at 20 and port B at 160, so the two sets of controls do not overlap and a
        // click lands on one box only.
        const short y = short(20 + 140 * p);
        add(u"STATIC", CSignalDlg::kLabelId[p], 4, y, 0);
        add(u"STATIC", CSignalDlg::kRcAnchorId[p], 200, y, 0);
        add(u"BUTTON", CSignalDlg::kTrInvId[p], 4, short(y + 100), BS_AUTOCHECKBOX);
        add(u"BUTTON", CSignalDlg::kRcInvId[p], 200, short(y + 100), BS_AUTOCHECKBOX);
        add(u"BUTTON", CSignalDlg::kToTrId[p], 60, short(y + 100), BS_PUSHBUTTON);
        add(u"BUTTON", CSignalDlg::kToRcId[p], 120, short(y + 100), BS_PUSHBUTTON);
        add(u"STATIC", CSignalDlg::kLenCaptionId[p], 300, short(y + 14), 0);
        add(u"STATIC", CSignalDlg::kStateId[p], 60, y, 0);
        add(u"STATIC", CSignalDlg::kCaption1Id[p], 260, short(y + 30), 0);
        add(u"STATIC", CSignalDlg::kCaption2Id[p], 260, short(y + 44), 0);
        add(u"STATIC", CSignalDlg::kNoteId[p], 110, y, 0);
        // Pushed directly, because the helper fixes every control at 40 by 10 and a combo box
        // needs height for its dropped-down list.
        t.items.push_back({u"COMBOBOX", CSignalDlg::kKindId[p], u"", 300, y, 60, 80,
                           WS_VISIBLE | CBS_DROPDOWNLIST, 0});
    }
    q5::ui::RegisterDialogTemplate(t);
}

class TestSignal : public CSignalDlg {
public:
    void Choose(int port, int kind) {
        auto* box = static_cast<CComboBox*>(GetDlgItem(int(kKindId[port])));
        // Selecting by code raises no notification, so the message that follows is what makes the
        // dialog react to the new kind.
        box->SetCurSel(kind);
        SendMessage(WM_COMMAND, MAKEWPARAM(kKindId[port], CBN_SELCHANGE), reinterpret_cast<LPARAM>(box->m_hWnd));
    }
    // Types into the length entry as the user does.
    void Type(int port, const char16_t* text) {
        ::SetWindowText(::GetWindow(Entry(port)->m_hWnd, GW_CHILD), text);
    }
    CString Text(UINT id) {
        CString s;
        GetDlgItem(int(id))->GetWindowText(s);
        return s;
    }
    void Ok() { SendMessage(WM_COMMAND, IDOK); }
    // Looks at the control's own style bit. IsWindowVisible would also depend on the dialog around
    // it being visible.
    bool Visible(UINT id) { return (GetDlgItem(int(id))->GetStyle() & WS_VISIBLE) != 0; }
};

// Starts each test with both ports on, structure 4 and pattern kind 3. Tests change the records
// before Open, and read Working() for the dialog's copy or the source for what OK has applied.
class SignalDlgTest : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        RegisterSignalFixture();
        host.bCanals = source.m_bCanals = 3;
        for (int p = 0; p < 2; ++p) {
            tagCanalData& cd = source.m_CanalData[p];
            cd.usON = 1;
            cd.usCycleStr = 4;
            cd.usMPType = 3;
            // Bits 1 to 15, one per slot, so transmit and receive start out equal, with slot 0 and
            // the upper half clear.
            cd.uMPTrTS = 0x0000FFFE;
            cd.uMPRcTS = 0x0000FFFE;
        }
        source.m_TwoCanalData.snd.uTrTS[0] = 0x00060000;  // voice slots 17, 18 of A
    }
    void TearDown() override {
        // The dialog uses the globals of the base fixture, so it must be gone before they are torn
        // down.
        if (dlg && dlg->m_hWnd)
            dlg->DestroyWindow();
        dlg.reset();
        QentisTest::TearDown();
    }
    TestSignal& Open() {
        // Opening again within a test replaces the old dialog: the assignment deletes it before
        // the new window is created, and its unsaved changes are lost.
        dlg = std::make_unique<TestSignal>();
        // The constructor takes no globals here, so they have to be set before Create, which
        // already fills the controls from them.
        dlg->m_pGlobals = g.get();
        EXPECT_TRUE(dlg->Create(kSignalFixture));
        return *dlg;
    }
    // Gives the message loop one turn for the dialog with a message that has no effect of its own.
    // The tests call it before they read Changed() or the caption's OK.
    void Track() {
        dlg->PostMessage(WM_NULL);
        Pump();
    }
    std::unique_ptr<TestSignal> dlg;
};

TEST(SignalSlots, SetsPerStructure) {
    struct Row {
        int structure;
        std::vector<int> structureSlots;
    } rows[] = {{0, {}}, {1, {0}}, {2, {0}}, {3, {0, 16}}, {4, {0, 16}}};
    for (const Row& r : rows) {
        // The mask 0x6 names voice slots 1 and 2. A framed structure closes those and its own
        // slots, so closed covers both kinds; without framing the mask is ignored and nothing is
        // closed.
        const SignalSlots s = SignalSlotSets(r.structure, 0x6);
        std::vector<int> got;
        for (int n = 0; n < 32; ++n)
            if (s.structure[n])
                got.push_back(n);
        EXPECT_EQ(got, r.structureSlots) << r.structure;
        EXPECT_EQ(s.voice[1], r.structure ? 1 : 0) << "voice slots only when framed";
        EXPECT_EQ(s.closed[2], r.structure ? 1 : 0);
        EXPECT_EQ(s.closed[0], r.structure ? 1 : 0);
    }
}

// With structure 4 the structure slots are 0 and 16, and bit 5 makes slot 5 a voice slot. Slot 7
// is free and starts out different in the two arrays, so it shows in which direction the copy
// went.
TEST(SignalSlots, CopyRules) {
    const SignalSlots s = SignalSlotSets(4, 1u << 5);
    BYTE tr[32], rc[32];
    std::memset(tr, 1, 32);
    std::memset(rc, 1, 32);
    rc[7] = 0;
    SignalCopyToReceive(s, tr, rc);
    EXPECT_EQ(rc[0], 1) << "structure slot untouched";
    EXPECT_EQ(rc[16], 1);
    EXPECT_EQ(rc[5], 0) << "voice slot cleared";
    EXPECT_EQ(rc[7], 1) << "free slot takes transmit";
    // Transmit is cleared first, so any 1 found afterwards must come from the copy. Slots 0 and 16
    // are 1 in receive and still stay 0, because they are closed.
    std::memset(tr, 0, 32);
    SignalCopyToTransmit(s, rc, tr);
    EXPECT_EQ(tr[0], 0);
    EXPECT_EQ(tr[16], 0);
    EXPECT_EQ(tr[5], 0) << "closed";
    EXPECT_EQ(tr[7], 1);
}

// A stored length out of range is replaced by a middle value, not by the nearest limit: for kind 7
// both 300 and 1 show as 128, for kind 6 both 40 and 16 show as 24. Kind 3 passes 999 through
// unchanged.
TEST(SignalSlots, ShownLength) {
    struct Row {
        int kind, stored, shown;
    } rows[] = {{7, 300, 128}, {7, 1, 128}, {7, 2, 2}, {6, 40, 24}, {6, 16, 24}, {6, 20, 20}, {3, 999, 999}};
    for (const Row& r : rows)
        EXPECT_EQ(SignalShownLength(r.kind, r.stored), r.shown) << r.kind << " " << r.stored;
}

// What a user meets: a click on port A's receive inversion checks it and
// leaves it where it was, and each change draws the caption's OK.
TEST_F(SignalDlgTest, ClickedInversionStaysAndChangesDrawTheCaptionOk) {
    auto& d = Open();
    Track();
    EXPECT_FALSE(CaptionOkDrawn(d));
    CWnd* inversion = d.GetDlgItem(int(CSignalDlg::kRcInvId[0]));
    EXPECT_GT(DrawnPixels(*inversion), 40) << "drawn at the start";
    CRect r;
    inversion->GetWindowRect(&r);
    // The click as the loop takes it: the box repaints before anything else
    // is posted.
    q5::ui::InjectClick(r.left + 5, r.CenterPoint().y);
    Pump();
    EXPECT_TRUE(inversion->IsWindowVisible());
    // Asks which window lies at the clicked point, so a control drawn over the box would be
    // noticed even though the box still counts as visible.
    EXPECT_EQ(::WindowFromPoint(POINT{r.left + 5, r.CenterPoint().y}), inversion->m_hWnd);
    EXPECT_EQ(static_cast<CButton*>(inversion)->GetCheck(), BST_CHECKED);
    EXPECT_GT(DrawnPixels(*inversion), 40) << "its box and text are drawn";
    EXPECT_TRUE(CaptionOkDrawn(d)) << "receive inversion changed";
    // The same coordinates serve again because the box has not moved. Unchecking restores the
    // stored value, and the caption's OK must vanish: it reflects a difference from the record,
    // not the fact that something was clicked.
    q5::ui::InjectClick(r.left + 5, r.CenterPoint().y);
    Track();
    EXPECT_EQ(static_cast<CButton*>(inversion)->GetCheck(), BST_UNCHECKED);
    EXPECT_FALSE(CaptionOkDrawn(d)) << "changed back";
    d.Choose(0, 5);  // "55h Модиф"
    Track();
    EXPECT_TRUE(CaptionOkDrawn(d)) << "pattern kind changed";
}

TEST_F(SignalDlgTest, StoredLengthBeyondTheRangeShowsTheMiddleUntilApplied) {
    source.m_CanalData[0].usMPType = 7;
    source.m_CanalData[0].usMPBits = 300;
    auto& d = Open();
    EXPECT_EQ(d.Entry(0)->GetValueP(), 128u);
    EXPECT_EQ(std::u16string(d.Text(1142).GetString()), u"Повторов");
    EXPECT_EQ(std::u16string(d.Text(1492).GetString()), u"Посл1");
    // Opening only shows 128 and leaves the record at 300. The difference already counts as a
    // change, so OK writes 128 although the user touched nothing.
    EXPECT_EQ(source.m_CanalData[0].usMPBits, 300);
    Track();
    EXPECT_TRUE(d.Changed());
    d.Ok();
    EXPECT_EQ(source.m_CanalData[0].usMPBits, 128);
}

TEST_F(SignalDlgTest, FortyBitsStoreThirtyTwo) {
    OpenLink();
    auto& d = Open();
    d.Choose(0, 6);
    EXPECT_EQ(d.Entry(0)->GetValueP(), 24u);
    d.Type(0, u"20");
    Track();
    ASSERT_NE(d.PatternGrid(0), nullptr);
    // Drops whatever was recorded so far, so the count below covers only what this OK sends.
    TakeCommands();
    d.Type(0, u"40");
    Track();
    d.Ok();
    EXPECT_EQ(source.m_CanalData[0].usMPType, 6);
    // A typed length is held to the upper limit when applied, so 40 becomes 32, whereas a stored
    // 40 would be shown as the middle value 24.
    EXPECT_EQ(source.m_CanalData[0].usMPBits, 32);
    EXPECT_EQ(d.Entry(0)->GetValueP(), 32u);
    const auto sent = TakeCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message, UINT(WM_FTDI_TEST_SIGNAL));
    EXPECT_EQ(sent[0].wParam, 1u) << "mask: A";
}

TEST_F(SignalDlgTest, UsageTwoLeavesBOutAndSendsA) {
    // The usage is set in the host and the source alike. With 2, port B is left out even though
    // its own record still says on.
    host.bCanals = source.m_bCanals = 2;
    OpenLink();
    auto& d = Open();
    EXPECT_FALSE(d.PortOn(1));
    EXPECT_TRUE(d.Text(1248).IsEmpty());
    EXPECT_TRUE(d.Visible(CSignalDlg::IDC_USAGE_NOTE));
    // SetCheck notifies nobody; the turn of the loop that follows is what lets the dialog notice
    // the new state before OK.
    static_cast<CButton*>(d.GetDlgItem(1087))->SetCheck(BST_CHECKED);
    Track();
    d.Ok();
    EXPECT_EQ(source.m_CanalData[0].sMPTrInv, 1);
    const auto sent = TakeCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message, UINT(WM_FTDI_TEST_SIGNAL));
    // Only the bit of port A is required; the rest of the mask is left open.
    EXPECT_NE(sent[0].wParam & 1u, 0u);
}

TEST_F(SignalDlgTest, PortOffShowsOffAndIsNotSaved) {
    source.m_CanalData[1].usON = 0;
    // A marker no kind uses: if the dialog handled the switched-off port, the value would read as
    // 0 and OK would write that back.
    source.m_CanalData[1].usMPType = 200;
    auto& d = Open();
    EXPECT_EQ(std::u16string(d.Text(1248).GetString()), u"Выключен");
    EXPECT_FALSE(d.Visible(1092));
    EXPECT_EQ(d.TrGrid(1), nullptr);
    Track();
    EXPECT_FALSE(d.Changed());
    d.Ok();
    EXPECT_EQ(source.m_CanalData[1].usMPType, 200) << "not touched";
}

TEST_F(SignalDlgTest, BadKindReadsAsZero) {
    source.m_CanalData[0].usMPType = 9;
    auto& d = Open();
    EXPECT_EQ(static_cast<CComboBox*>(d.GetDlgItem(1086))->GetCurSel(), 0);
    // The working copy is corrected together with the list, so the selected entry and the value
    // behind it agree.
    EXPECT_EQ(d.Working(0).usMPType, 0);
}

TEST_F(SignalDlgTest, DelayLinksTheGridsAndWarnsWithoutSlots) {
    reg.bRegKind = 1;
    source.m_CanalData[0].uMPTrTS = 0;
    source.m_CanalData[0].uMPRcTS = 0;
    auto& d = Open();
    ASSERT_NE(d.RcGrid(0), nullptr);
    ASSERT_NE(d.TrGrid(0), nullptr);
    d.RcGrid(0)->m_pGrid->SetSubCheck(3, 1);  // as a press leaves it
    // The grid's state is already set, so this command only tells the dialog to read it. With the
    // delay measurement, transmit has to follow receive.
    d.SendMessage(WM_COMMAND, CSignalDlg::kRcGridId);
    EXPECT_EQ(d.TrBytes(0)[3], 1) << "the receive grid copied into transmit";
    EXPECT_FALSE(d.Visible(1087)) << "inversions hidden";
    EXPECT_FALSE(::IsWindowEnabled(d.GetDlgItem(1086)->m_hWnd));

    // The check made in the first dialog was never applied, so the record still has no slots in
    // either direction and OK must give the warning.
    auto& e = Open();
    e.Ok();
    const auto texts = boxes.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), u"Выбранный режим требует задания КИ для передачи и приема!");
}

TEST_F(SignalDlgTest, HelpTopic) {
    CHelpRecorder help;
    auto& d = Open();
    // Posted and not sent, so that the key passes through the message loop as a real key press
    // does.
    d.PostMessage(WM_KEYDOWN, VK_F1);
    Pump();
    EXPECT_EQ(help.topics, std::vector<std::u16string>{u"WinPRBS"});
}

} // namespace
