// The JTF/MTJ set-up dialog: the count text's forms, the lists and first
// index, stored values read as the runs read them, and what OK keeps.
#include "JTSetup.h"

#include "Address.h"
#include "CL.h"
#include "JTF.h"
#include "MTJ.h"
#include "QentisFixture.h"

namespace {
using namespace qentis_test;

// The template has to be registered before a test creates the dialog. It lasts beyond a single
// test, so the static flag lets every later SetUp skip it. The ids must match those the dialog
// looks up, since GetDlgItem finds its controls by number.
void RegisterJTSetupFixture() {
    static bool done = false;
    if (done)
        return;
    done = true;
    q5::ui::DialogTemplate t;
    t.id = CJTSetup::IDD;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.fontFace = u"Q5 Test Fixed";
    t.cx = 220;
    t.cy = 150;
    auto add = [&](const char16_t* cls, UINT id, short y, DWORD style) {
        t.items.push_back({cls, id, u"", 4, y, 200, short(style & CBS_DROPDOWNLIST ? 80 : 10), WS_VISIBLE | style, 0});
    };
    add(u"STATIC", 1604, 4, 0);
    add(u"COMBOBOX", 1603, 18, CBS_DROPDOWNLIST);
    add(u"COMBOBOX", 1605, 32, CBS_DROPDOWNLIST);
    add(u"STATIC", 1607, 46, 0);
    add(u"BUTTON", 1602, 60, BS_AUTOCHECKBOX);
    add(u"COMBOBOX", 1311, 74, CBS_DROPDOWNLIST);
    add(u"STATIC", 1623, 88, 0);
    add(u"STATIC", 1624, 100, 0);
    add(u"COMBOBOX", 1625, 88, CBS_DROPDOWNLIST);
    add(u"COMBOBOX", 1626, 100, CBS_DROPDOWNLIST);
    add(u"COMBOBOX", 1601, 114, CBS_DROPDOWNLIST);
    q5::ui::RegisterDialogTemplate(t);
}

// Plays the user's part: each helper changes a control and then delivers the notification a real
// click or choice would have caused.
class TestJTSetup : public CJTSetup {
public:
    CComboBox& Box(UINT id) { return *static_cast<CComboBox*>(GetDlgItem(int(id))); }
    CString Text(UINT id) {
        CString t;
        GetDlgItem(int(id))->GetWindowText(t);
        return t;
    }
    // SetCurSel sends no CBN_SELCHANGE, so without the message sent by hand the box would show the
    // new line while the dialog still worked with the old one. The selection comes first because
    // the handler runs inside SendMessage.
    void Choose(UINT id, int index) {
        Box(id).SetCurSel(index);
        SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Box(id).m_hWnd));
    }
    // SetCheck is as silent as SetCurSel, so BN_CLICKED is sent after the mark has changed, in the
    // order an automatic check box keeps.
    void Check(UINT id, bool on) {
        auto& b = *static_cast<CButton*>(GetDlgItem(int(id)));
        b.SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
        SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(b.m_hWnd));
    }
    // The fixture template has no OK button, so the tests reach the handler through this call.
    void Ok() { OnOK(); }
};

class JTSetupTest : public QentisTest {
protected:
    // The base SetUp goes first because g comes from it. Kind 5 makes JTF the default, and the
    // tests of MTJ (kind 4) or of other kinds set bRegKind again before Open().
    void SetUp() override {
        QentisTest::SetUp();
        RegisterJTSetupFixture();
        g->m_pJTSetup = &setup;
        reg.bRegKind = 5;
    }
    // A test may have destroyed the window itself, hence the check of the handle. The dialog goes
    // before the base fixture because it holds a pointer to the globals.
    void TearDown() override {
        if (d && d->m_hWnd)
            d->DestroyWindow();
        d.reset();
        QentisTest::TearDown();
    }
    // The pointers are set before Create, which already runs the dialog's initialisation. Fill
    // setup and the registration kind before calling this. A second call replaces the earlier
    // dialog, so destroy its window first.
    TestJTSetup& Open() {
        d = std::make_unique<TestJTSetup>();
        d->m_pGlobals = g.get();
        d->m_pJTF = &jtf;
        d->m_pMTJ = &mtj;
        EXPECT_TRUE(d->Create(CJTSetup::IDD));
        return *d;
    }
    // In order: frequency list, first index, speed, error threshold, step in seconds, JTF mask and
    // the reserved byte. The 0x55 is there so that a record rebuilt from the controls alone would
    // be noticed after OK.
    tagJTSetup setup{0, 0, 0, 0, 10, 0, 0x55};
    CJTF jtf;
    CMTJ mtj;
    std::unique_ptr<TestJTSetup> d;
};

// The last digit picks the form: 1 takes the singular, 2 to 4 take "-х", 0 and 5 to 9 take "-и".
// The numbers 11 to 14 break this and take "-и", which is why 11, 12 and 14 stand beside 21, 2 and
// 34.
TEST(JTSetupCountText, PluralForms) {
    const struct {
        int n;
        const char16_t* text;
    } rows[] = {
        {5, u"Измерения на 5-и частотах"},  {2, u"Измерения на 2-х частотах"},  {21, u"Измерения на 21-ой частоте"},
        {12, u"Измерения на 12-и частотах"}, {1, u"Измерения на 1-ой частоте"},  {11, u"Измерения на 11-и частотах"},
        {3, u"Измерения на 3-х частотах"},  {14, u"Измерения на 14-и частотах"}, {34, u"Измерения на 34-х частотах"},
        {39, u"Измерения на 39-и частотах"}, {0, u"Измерения на 0-и частотах"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(std::u16string(JTSetupCountText(r.n).GetString()), std::u16string(r.text)) << r.n;
}

// The port mark names a port: B alone is B; A, both with A's set-up and both are A.
TEST(JTSetupMark, ChannelOfTheUsage) {
    // Indexed by the usage value 0 to 3; usage 1 alone gives channel 1.
    const BYTE want[4] = {0, 1, 0, 0};
    for (BYTE usage = 0; usage < 4; ++usage)
        EXPECT_EQ(CJTSetup::MarkChannel(usage), want[usage]) << int(usage);
}

// Follows one editing session: each choice changes the working record, GetData() tells whether
// that still equals the stored one, and OK copies it over. The count is the list's length less the
// first index, so list 1 with nine frequencies from index 4 gives 5.
TEST_F(JTSetupTest, ListsFirstIndexAndCountText) {
    setup.iArray = 1;
    setup.iFirst = 4;
    TestJTSetup& s = Open();
    EXPECT_EQ(s.Text(1607), CString(u"Измерения на 5-и частотах"));
    EXPECT_EQ(s.Text(1604), CString(u"Частоты,Гц : 16, 40, 100, 320, 1000, 3200, 10000, 32000, 100000"));
    EXPECT_EQ(s.Box(1603).GetCount(), 3);
    EXPECT_FALSE(s.GetDlgItem(1602)->IsWindowVisible());
    // True means no difference: opening the dialog on valid values must not count as an edit.
    EXPECT_TRUE(s.GetData());
    s.Choose(1605, 7);
    EXPECT_EQ(s.Text(1607), CString(u"Измерения на 2-х частотах"));
    // The shorter list keeps index 4 (inside), a longer keeps it too; 7 falls out of list 2.
    s.Choose(1603, 2);
    // List 2 has five frequencies, indexes 0 to 4, so index 7 goes back to 0. Index 4 is its last
    // and survives the change to list 0.
    EXPECT_EQ(s.Box(1605).GetCurSel(), 0);
    s.Choose(1605, 4);
    s.Choose(1603, 0);
    EXPECT_EQ(s.Box(1605).GetCurSel(), 4);
    // List 0 has 39 frequencies: 39 - 18 = 21 here, and 39 - 27 = 12 below.
    s.Choose(1605, 18);
    EXPECT_EQ(s.Text(1607), CString(u"Измерения на 21-ой частоте"));
    s.Choose(1605, 27);
    EXPECT_EQ(s.Text(1607), CString(u"Измерения на 12-и частотах"));
    s.Choose(1601, 2);
    EXPECT_FALSE(s.GetData());
    EXPECT_EQ(int(s.Working().iFirst), 27);
    EXPECT_EQ(int(s.Working().iJTFMask), 2);
    // The stored record still has its old index although GetData() has run: reading the controls
    // fills the working copy and leaves the rest to OK.
    EXPECT_EQ(int(setup.iFirst), 4);
    s.Ok();
    EXPECT_EQ(int(setup.iArray), 0);
    EXPECT_EQ(int(setup.iFirst), 27);
    EXPECT_EQ(int(setup.iJTFMask), 2);
    EXPECT_EQ(int(setup.iReserved), 0x55);  // carried unchanged
    EXPECT_TRUE(s.GetData());
    // No first frequency chosen: a difference, the record untouched.
    s.Box(1605).SetCurSel(-1);
    EXPECT_FALSE(s.GetData());
}

TEST_F(JTSetupTest, StoredValuesOutsideTheirRangesShowAsTheRunsReadThem) {
    // List 7 is beyond the three lists and is read as 0, index 40 is beyond that list's 39
    // entries, and mask 9 is no mask. With all three read as 0 the count is 39 - 0 = 39.
    setup = tagJTSetup{7, 40, 0, 0, 10, 9, 0};
    TestJTSetup& s = Open();
    EXPECT_EQ(s.Box(1603).GetCurSel(), 0);
    EXPECT_EQ(s.Box(1605).GetCurSel(), 0);
    EXPECT_EQ(s.Box(1601).GetCurSel(), 0);
    EXPECT_EQ(s.Text(1607), CString(u"Измерения на 39-и частотах"));
    EXPECT_FALSE(s.GetData());  // the repaired record differs from the stored one
}

TEST_F(JTSetupTest, MtjSpeedThresholdAndStep) {
    reg.bRegKind = 4;
    setup = tagJTSetup{2, 1, 2, 5, 25, 0, 0};
    TestJTSetup& s = Open();
    EXPECT_EQ(s.Text(1607), CString(u"Измерения на 4-х частотах"));
    EXPECT_FALSE(s.GetDlgItem(1601)->IsWindowVisible());
    EXPECT_EQ(s.Box(1625).GetCurSel(), 2);  // 5 shows as "2"
    EXPECT_EQ(s.Box(1626).GetCurSel(), 2);  // 25 shows as "30"
    EXPECT_EQ(s.Box(1311).GetCurSel(), 1);
    EXPECT_TRUE(s.Box(1311).IsWindowEnabled());
    s.Check(1602, false);
    EXPECT_FALSE(s.Box(1311).IsWindowEnabled());
    s.GetData();
    EXPECT_EQ(int(s.Working().iSpeed), 0);
    // The working record takes what the boxes show, 2 and 30, and no longer the stored 5 and 25.
    EXPECT_EQ(int(s.Working().iErrLimit), 2);
    EXPECT_EQ(int(s.Working().iStepSec), 30);
}

// A stored session shown: the dialog sets up the session's own kind, a
// stored MTJ or JTF run whatever the live registration is, and nothing for
// a stored session of another kind.
TEST_F(JTSetupTest, AStoredSessionIsSetUpAsItsOwnKind) {
    // The live and stored kinds differ in each row, so a dialog that looked at the registration
    // would fail. The last row has MTJ live and still expects an empty dialog, because the stored
    // kind 11 is neither of the two.
    const struct {
        BYTE live, stored;
        const char16_t* title;
        int lists;
        bool mtjRows; // the MTJ rows shown (threshold, step, speed), not the JTF mask
    } rows[] = {
        {11, 4, u"Настройка измерений MTJ", 3, true},
        {3, 5, u"Настройка измерений JTF", 3, false},
        {4, 5, u"Настройка измерений JTF", 3, false},
        {4, 11, u"", 0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.live) + " live, " + std::to_string(r.stored) + " stored");
        CString below;
        below.Format(u"\\S%d\\", int(r.stored));
        const CString folder = CAddress::KORVANE_FOLDER() + below;
        ASSERT_TRUE(CL::MyCreateDirectory(folder));
        {
            CString saving = folder;
            BYTE mode = 1;
            // A separate source in live mode writes the set-up file, so the fixture's source can
            // learn the stored kind from the load below and from nowhere else.
            CMainSource writer;
            writer.m_pMode = &mode;
            writer.m_pSavingFolder = &saving;
            writer.SetMSCurrentSec(0);
            writer.AddSTCD(r.stored, true, 0);
        }
        ASSERT_TRUE(source.LoadTwoCanalData(folder + u"TwoCanalSetup.ini", 4));
        g->m_Mode = 4;
        reg.bRegKind = r.live;
        TestJTSetup& s = Open();
        // Starts as "?" so that the empty title of the last row is a result that was read and not
        // an untouched string.
        CString title = u"?";
        s.GetWindowText(title);
        EXPECT_EQ(std::u16string(title.GetString()), std::u16string(r.title));
        EXPECT_EQ(s.Box(1603).GetCount(), r.lists);
        if (r.lists > 0) {
            EXPECT_GT(s.Box(1605).GetCount(), 0);
            EXPECT_EQ(s.Box(1625).GetCount(), r.mtjRows ? 3 : 0);
            EXPECT_EQ(s.GetDlgItem(1601)->IsWindowVisible() != FALSE, !r.mtjRows);
        }
        d->DestroyWindow();
        // The window goes first, then the stored data it was showing, so the next row loads its
        // own session afresh.
        source.UnloadCD(4);
    }
    g->m_Mode = 1;
}

TEST_F(JTSetupTest, AnotherKindShowsNothing) {
    reg.bRegKind = 3;
    TestJTSetup& s = Open();
    CString title = u"?";
    s.GetWindowText(title);
    EXPECT_EQ(title, CString());
    EXPECT_EQ(s.Box(1603).GetCount(), 0);
    // Nothing was set up, so nothing differs, although the list boxes have no selection. For a JTF
    // or MTJ session an emptied first-frequency box does count as a difference.
    EXPECT_TRUE(s.GetData());
}

} // namespace
