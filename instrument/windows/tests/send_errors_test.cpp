// The insertion window: what each port offers, the ratio pairs, what saving
// sends and the pause.
#include "SendErrors.h"

#include "QentisFixture.h"

#include <platform/codepage.h>

#include <cstring>

namespace {
using namespace qentis_test;

// Turns the recorded messages into "message/wParam " pairs, so that a failed count assertion
// prints what was sent rather than just a number.
std::string Ids(const std::vector<Posted>& sent) {
    std::string out;
    for (const Posted& p : sent)
        out += std::to_string(p.message) + "/" + std::to_string(p.wParam) + " ";
    return out;
}

constexpr UINT kSendErrorsFixture = 9150;

void RegisterSendErrorsFixture() {
    // Every SetUp calls this, but the template stays registered between tests, so the static flag
    // lets the registration run once per process.
    static bool done = false;
    if (done)
        return;
    done = true;
    q5::ui::DialogTemplate t;
    t.id = kSendErrorsFixture;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.fontFace = u"Q5 Test Fixed";
    t.cx = 320;
    t.cy = 230;
    // Every control gets an empty text here, so whatever a test reads from one was put there by
    // the window. WS_VISIBLE is added to the style the caller gives.
    auto add = [&](const char16_t* cls, UINT id, short x, short y, short cx, short cy, DWORD style) {
        t.items.push_back({cls, id, u"", x, y, cx, cy, WS_VISIBLE | style, 0});
    };
    add(u"STATIC", 1242, 10, 20, 40, 10, 0);
    add(u"STATIC", 1243, 200, 20, 40, 10, 0);
    add(u"STATIC", 1296, 10, 34, 60, 10, 0);
    add(u"STATIC", 1509, 10, 48, 60, 10, 0);
    add(u"STATIC", 1510, 10, 62, 60, 10, 0);
    // For a combo box the height counts the dropped-down list as well, hence 80 against 10 for the
    // labels beside it.
    add(u"COMBOBOX", 1081, 80, 34, 60, 80, CBS_DROPDOWNLIST);
    add(u"COMBOBOX", 1082, 200, 34, 60, 80, CBS_DROPDOWNLIST);
    add(u"COMBOBOX", 1683, 270, 34, 40, 80, CBS_DROPDOWNLIST);
    add(u"COMBOBOX", 1083, 80, 48, 60, 80, CBS_DROPDOWNLIST);
    add(u"COMBOBOX", 1684, 270, 48, 40, 80, CBS_DROPDOWNLIST);
    add(u"STATIC", 4300, 10, 66, 120, 110, 0);
    add(u"STATIC", 4400, 180, 66, 120, 110, 0);
    add(u"STATIC", 1416, 10, 190, 60, 10, 0);
    add(u"COMBOBOX", 1415, 80, 190, 40, 80, CBS_DROPDOWNLIST);
    q5::ui::RegisterDialogTemplate(t);
}

// Drives the window through the messages a user's actions would produce, so the tests run its real
// handlers and then read the results from the controls, the working copy and the recorded
// commands.
class TestSendErrors : public CSendErrors {
public:
    explicit TestSendErrors(CGlobals* g) : CSendErrors(nullptr, kSendErrorsFixture, 0, kToolBar, g) {}
    // The cast is unchecked: pass only ids that the fixture template creates as combo boxes.
    CComboBox& Box(UINT id) { return *static_cast<CComboBox*>(GetDlgItem(int(id))); }
    void Choose(UINT id, int index) {
        // SetCurSel sends no notification of its own, so the CBN_SELCHANGE that a user's choice
        // would cause has to be sent by hand afterwards.
        Box(id).SetCurSel(index);
        SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Box(id).m_hWnd));
    }
    // The code is read from the item data, because a list position is not a code: where the offer
    // is {0, 1, 2, 9}, position 3 holds code 9.
    std::vector<int> DefectCodes(int port) {
        std::vector<int> out;
        CComboBox& b = Box(IDC_DEFECT[port]);
        for (int i = 0; i < b.GetCount(); ++i)
            out.push_back(int(b.GetItemData(i)));
        return out;
    }
    // A grid line checked as the user does: the state, then the grid's command.
    void CheckLine(int port, int line, bool on) {
        // The state must be set before the command goes out: the command carries neither line nor
        // state, so the window can only read them back from the grid.
        Grid(port).SetCheck(line, on ? BST_CHECKED : BST_UNCHECKED);
        SendMessage(WM_COMMAND, IDC_GRID[port] + 1);
    }
    // The window can still be used after this; the saving test goes on choosing and presses OK a
    // second time.
    void Ok() { SendMessage(WM_COMMAND, IDOK); }
};

// Starts each test with both ports on, structure 4, a pattern present and insertion on, which is
// the widest offer. Tests narrow the records before Open, since the window fills its lists from
// them when it is created.
class SendErrorsTest : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        RegisterSendErrorsFixture();
        g->m_pIndicators = &indicators;
        host.bCanals = source.m_bCanals = 3;
        for (int p = 0; p < 2; ++p) {
            tagCanalData& cd = source.m_CanalData[p];
            cd.usON = 1;
            cd.usMode = 0;
            cd.usCycleStr = 4;
            // Every bit but bit 0 is set. What matters for the offers is that the value is not
            // zero: the port then counts as having a pattern.
            cd.uMPTrTS = 0xFFFFFFFE;
            cd.ins.usSendErrorsON = 1;
            cd.ins.usSendErrors = WORD(p == 0 ? 0x02 : 0);  // "Кода" on A
            for (auto& pair : cd.ins.bErrRate) {
                pair[0] = 1;
                pair[1] = 3;
            }
        }
    }
    void TearDown() override {
        // The window works on the globals of the base fixture, so it has to go before the base
        // TearDown. The test covers cases that never opened a window or have already destroyed it.
        if (w && w->m_hWnd)
            w->DestroyWindow();
        w.reset();
        QentisTest::TearDown();
    }
    TestSendErrors& Open() {
        w = std::make_unique<TestSendErrors>(g.get());
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function must
        // return a reference.
        EXPECT_TRUE(w->Create(kSendErrorsFixture));
        return *w;
    }
    // Posts a message that does nothing by itself, so that the loop takes one turn for this
    // window. Call it after a change and before reading Changed() or pressing OK.
    void Track() {
        w->PostMessage(WM_NULL);
        Pump();
    }
    tagIndicatorsControl indicators{};
    std::unique_ptr<TestSendErrors> w;
};

TEST(InsertionOffers, DefectsAndErrorTypesPerStructureAndPattern) {
    struct Row {
        int structure;
        bool pattern;
        std::vector<int> defects;
        WORD errors;
    } rows[] = {
        {0, false, {0, 1, 2, 9}, 0x02},
        {0, true, {0, 1, 2, 8, 9}, 0x03},
        {1, false, {0, 1, 2, 3, 6, 9}, 0x06},
        {2, true, {0, 1, 2, 3, 5, 6, 8, 9}, 0x37},
        {3, false, {0, 1, 2, 3, 4, 6, 7, 9}, 0x0E},
        {4, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0x3F},
        {5, true, {0, 8, 9}, 0x00},   // no such structure: indexes nothing
        {255, false, {0, 9}, 0x00},
    };
    for (const Row& r : rows) {
        const InsertionOffer o = InsertionOffers(r.structure, r.pattern);
        EXPECT_EQ(o.defects, r.defects) << r.structure << r.pattern;
        EXPECT_EQ(o.errorTypes, r.errors) << r.structure << r.pattern;
    }
}

TEST(InsertionOffers, AllowedRatioPairs) {
    struct Row {
        int line, mantissa;
        WORD mask;
    } rows[] = {
        {0, 0, 0xFF}, {0, 1, 0xC0}, {0, 4, 0xC0}, {0, 2, 0},    {1, 0, 0xFC}, {1, 1, 0xFC}, {1, 8, 0},
        {2, 4, 0xFF}, {3, 3, 0},    {4, 2, 0x01}, {5, 8, 0x01}, {5, 1, 0xFF}, {6, 0, 0},    {0, 9, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(InsertionRatioMask(r.line, r.mantissa), r.mask) << r.line << " " << r.mantissa;
}

TEST_F(SendErrorsTest, UnframedPortWithoutPatternOffersLittle) {
    // Only B is narrowed. A keeps all ten defects, which shows that the offer is worked out for
    // each port separately.
    source.m_CanalData[1].usCycleStr = 0;
    source.m_CanalData[1].uMPTrTS = 0;
    auto& d = Open();
    EXPECT_EQ(d.DefectCodes(1), (std::vector<int>{0, 1, 2, 9}));
    EXPECT_EQ(d.DefectCodes(0).size(), 10u);
    EXPECT_FALSE(d.Grid(1).IsCheckEnabled(0));
    EXPECT_TRUE(d.Grid(1).IsCheckEnabled(1)) << "Кода";
    EXPECT_FALSE(d.Grid(1).IsCheckEnabled(2));
    CString text;
    d.GetWindowText(text);
    EXPECT_EQ(std::u16string(text.GetString()), u"Дефекты и ошибки");
}

TEST_F(SendErrorsTest, BadRecordValuesFallBackToOff) {
    // None of these values has an entry: the structures end at 4 and the defect codes at 9.
    // Opening the window must cope with them without indexing by them.
    source.m_CanalData[0].ins.usDefect = 77;
    source.m_CanalData[0].usCycleStr = 40;
    source.m_CanalData[0].ins.usTimeDefErr = 300;
    source.m_CanalData[0].ins.usSendErrorsON = 9;
    auto& d = Open();
    EXPECT_EQ(d.Box(1081).GetCurSel(), 0) << "the \"Выкл.\" entry";
    // The fallback differs from list to list: 1683 is left without a selection, and 1083 ends at
    // entry 2 for the stored mode 9.
    EXPECT_EQ(d.Box(1683).GetCurSel(), -1);
    EXPECT_EQ(d.Box(1083).GetCurSel(), 2);
    // Structure 40 offers the same as any unknown one; code 8 remains because the port still has a
    // pattern.
    EXPECT_EQ(d.DefectCodes(0), (std::vector<int>{0, 8, 9}));
}

TEST_F(SendErrorsTest, ATypeThatIsOffStoresOneEThree) {
    OpenLink();
    auto& d = Open();
    d.CheckLine(0, 2, true);  // FAS at the first allowed pair
    d.Grid(0).SetTwoComboInd(2, 4, 5);  // "5", "E-6"
    // Setting the two lists only changes the grid, so the line's command is sent again to make the
    // window read the new pair.
    d.CheckLine(0, 2, true);
    EXPECT_EQ(d.Working(0).usSendErrors, 0x06);
    EXPECT_EQ(d.Working(0).bErrRate[2][0], 5);
    EXPECT_EQ(d.Working(0).bErrRate[2][1], 6);
    // Switching the type off discards the pair 5 and 6 and stores 1 and 3 in its place, so a later
    // save does not carry a leftover ratio.
    d.CheckLine(0, 2, false);
    EXPECT_EQ(d.Working(0).bErrRate[2][0], 1);
    EXPECT_EQ(d.Working(0).bErrRate[2][1], 3);
}

TEST_F(SendErrorsTest, SavingSendsTheFlagsAndTheSixtyFourByteBlock) {
    OpenLink();
    auto& d = Open();
    // B offers all ten codes in order here, so position 2 is also code 2, the value checked in the
    // record below.
    d.Choose(1082, 2);  // B: the third offered defect
    d.CheckLine(0, 2, true);
    Track();
    ASSERT_TRUE(d.Changed());
    clock.m_sleeps.clear();
    d.Ok();
    auto sent = TakeCommands();
    ASSERT_EQ(sent.size(), 2u) << Ids(sent);
    EXPECT_EQ(sent[0].message, UINT(WM_FTDI_HAND_STATE));
    EXPECT_EQ(sent[1].message, UINT(WM_FTDI_SEND_ERRORS));
    // The flags add up: 4 for the changed defect and 8 for the changed error insertion make 12.
    EXPECT_EQ(sent[1].wParam, 12u);
    // The block is the two 32-byte port records one after the other, A first. It is compared with
    // the source, so the test also proves that OK stored the new values there.
    const BYTE* block = reinterpret_cast<const BYTE*>(sent[1].lParam);
    EXPECT_EQ(std::memcmp(block, &source.m_CanalData[0].ins, 32), 0);
    EXPECT_EQ(std::memcmp(block + 32, &source.m_CanalData[1].ins, 32), 0);
    EXPECT_EQ(source.m_CanalData[1].ins.usDefect, 2) << "AIS";
    EXPECT_EQ(source.m_CanalData[0].ins.usSendErrors, 0x06);
    EXPECT_EQ(g->m_DefectHand, HAND_DOWN);
    EXPECT_EQ(g->m_ErrorHand, HAND_DOWN) << "automatic insertion changed";
    EXPECT_FALSE(main->Of(WM_MEASWND_REFRESH).empty());
    EXPECT_EQ(main->Of(WM_MEASWND_REFRESH).back().w, 1u);

    // Only the defect: flag 4.
    d.Choose(1081, 1);
    Track();
    // The first OK has become the new reference: the error type saved then no longer counts as a
    // change, so the flags drop from 12 to 4.
    d.Ok();
    sent = TakeCommands();
    ASSERT_EQ(sent.size(), 2u) << Ids(sent);
    EXPECT_EQ(sent[1].wParam, 4u);
}

TEST_F(SendErrorsTest, OnlyTheIndicationSendsIndicatorsAlone) {
    OpenLink();
    auto& d = Open();
    d.Choose(CSendErrors::IDC_IND, 1);
    Track();
    EXPECT_TRUE(d.Changed());
    d.Ok();
    const auto sent = TakeCommands();
    // Exactly one command: a changed indication alone must bring neither the hand state nor the
    // insertion block with it.
    ASSERT_EQ(sent.size(), 1u) << Ids(sent);
    EXPECT_EQ(sent[0].message, UINT(WM_FTDI_INDICATORS));
    EXPECT_EQ(indicators.bytes[6], 1);
}

TEST_F(SendErrorsTest, NothingCheckedTurnsInsertionOffAndClosedLinkKeepsTheErrorButton) {
    source.m_CanalData[0].ins.usSendErrors = 0x02;
    auto& d = Open();
    d.CheckLine(0, 1, false);
    Track();
    // Set just before OK, so the check at the end shows that OK itself left the button alone. The
    // link is closed because this test does not call OpenLink.
    g->m_ErrorHand = HAND_DOWN;
    d.Ok();
    EXPECT_TRUE(TakeCommands().empty()) << "link closed";
    EXPECT_EQ(source.m_CanalData[0].ins.usSendErrorsON, 0);
    EXPECT_EQ(source.m_CanalData[1].ins.usSendErrorsON, 0);
    EXPECT_EQ(d.Box(1083).GetCurSel(), 0);
    EXPECT_EQ(g->m_ErrorHand, HAND_DOWN) << "kept while the link is closed";
}

// The error mode chosen, OK, the window opened again: what the user reads in
// the mode and duration lists then. With no error type checked there is
// nothing to insert and the mode goes off.
TEST_F(SendErrorsTest, ChosenErrorModeIsKeptWithAnErrorTypeChecked) {
    struct Case {
        int line;  // error type checked, -1 none
        const char16_t* mode;
        const char16_t* duration;
    } cases[] = {
        {1, u"Автомат", u" 10с"},
        {2, u"Ручной", u"Непрер."},
        {-1, u"Выкл", u" 10с"},
    };
    OpenLink();
    for (const Case& c : cases) {
        // The previous round saved its choices into these records, so they are cleared to give
        // each case the same start.
        for (tagCanalData& cd : source.m_CanalData) {
            cd.ins.usSendErrorsON = 0;
            cd.ins.usSendErrors = 0;
            cd.ins.usTimeErr = 0;
        }
        auto& d = Open();
        d.Choose(CSendErrors::IDC_ERR_MODE, c.line == 2 ? 2 : 1);
        if (c.line != 2)
            d.Choose(CSendErrors::IDC_TIME_ERR, 1);  // offered with "Автомат" only
        if (c.line >= 0)
            d.CheckLine(0, c.line, true);
        Track();
        d.Ok();
        TakeCommands();
        d.DestroyWindow();
        w.reset();

        // A new window reads the records afresh, so the lists show what was saved and not what the
        // old controls still held.
        auto& again = Open();
        CString mode, duration;
        again.Box(CSendErrors::IDC_ERR_MODE).GetLBText(again.Box(CSendErrors::IDC_ERR_MODE).GetCurSel(), mode);
        again.Box(CSendErrors::IDC_TIME_ERR).GetLBText(again.Box(CSendErrors::IDC_TIME_ERR).GetCurSel(), duration);
        EXPECT_EQ(std::u16string(mode.GetString()), c.mode);
        EXPECT_EQ(std::u16string(duration.GetString()), c.duration) << q5::ToUtf8(c.mode);
        again.DestroyWindow();
        w.reset();
    }
}

TEST_F(SendErrorsTest, ReceiveOnlyPortIsNotRead) {
    source.m_CanalData[1].usMode = 1;
    source.m_CanalData[1].ins.bErrRate[0][0] = 7;
    auto& d = Open();
    d.CheckLine(1, 1, true);
    EXPECT_EQ(d.Working(1).bErrRate[0][0], 7);
    EXPECT_EQ(d.Working(1).usSendErrors, 0);
}

TEST_F(SendErrorsTest, PauseClosesTheWindow) {
    auto& d = Open();
    d.SendMessage(WM_COMMAND, ID_PAUSE);
    Pump();
    // Either outcome counts as closed. The handle is tested first because a destroyed window
    // cannot be asked whether it is visible.
    EXPECT_TRUE(d.m_hWnd == nullptr || !d.IsWindowVisible());
}

TEST_F(SendErrorsTest, HelpAndLogging) {
    CHelpRecorder help;
    auto& d = Open();
    d.PostMessage(WM_KEYDOWN, VK_F1);
    Pump();
    EXPECT_EQ(help.topics, std::vector<std::u16string>{u"WinDefErr"});
    d.DestroyWindow();
    w.reset();
    // The log state and the recorded lines are cleared, so the two entries counted below come from
    // one opening and one closing of the window.
    CLF::ResetLogState();
    main->m_log.clear();
    g->m_FTDIOpen = 1;
    g->m_LogWindows = 1;
    Open();
    w->DestroyWindow();
    w.reset();
    Pump();
    EXPECT_EQ(main->m_log.size(), 2u);
    g->m_FTDIOpen = 0;
}

} // namespace
