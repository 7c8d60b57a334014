// The interval table: the cell texts, the defect cells, the cursor at a new
// interval kind and at a new second, the navigation, and "Process.ini" read
// with its defaults and its selector count.
#include "CL.h"
#include "InfoDlg.h"
#include "PMListCtrl.h"
#include "ProcessRules.h"
#include "QentisFixture.h"

#include <climits>
#include <cstring>

namespace {
using namespace qentis_test;

// The same id registers the template and is passed to both the dialog's constructor and Create, so
// the three uses must agree.
constexpr UINT kInfoFixture = 9113;

// SetUp runs this for each test, so the static flag keeps the template from being registered a
// second time in one process.
void RegisterInfoFixture() {
    static bool done = false;
    if (done)
        return;
    done = true;
    q5::ui::DialogTemplate t;
    t.id = kInfoFixture;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.fontFace = u"Q5 Test Fixed";
    t.cx = 300;
    t.cy = 200;
    t.items.push_back({u"COMBOBOX", 1067, u"", 90, 1, 30, 80, WS_VISIBLE | CBS_DROPDOWNLIST, 0});
    for (UINT id : {1121u, 1114u, 1127u, 1124u, 1113u})
        t.items.push_back({u"BUTTON", id, u"", 124, 1, 14, 11, WS_VISIBLE | BS_PUSHBUTTON, 0});
    t.items.push_back({u"STATIC", 1179, u"", 190, 3, 84, 9, WS_VISIBLE, 0});
    t.items.push_back({u"STATIC", 1514, u"*", 276, 3, 6, 9, WS_VISIBLE, 0});
    q5::ui::RegisterDialogTemplate(t);
}

std::u16string S(const CString& s) { return std::u16string(s.GetString()); }

TEST(InfoCells, GraphRangesAndDefects) {
    // INT_MAX in either bound stands for no value and turns the whole cell into a dash. Equal
    // bounds print one number, as 60 and 60 give -6.0.
    struct Case {
        std::uint16_t graph;
        int minimum, maximum;
        const char16_t* text;
    } cases[] = {
        {1, 55, 60, u"-6.0\u00F7-5.5"},  // level: maximum first, x -0.1
        {1, 60, 60, u"-6.0"},
        {3, 15, 15, u" 0.150"},          // jitter x 0.01 in width 6
        {2, 7, 9, u"9\u00F77"},           // frequency: whole numbers
        {2, INT_MAX, 9, u"\u2013"},
        {4, 3, INT_MAX, u"\u2013"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(info::RangeText(c.graph, c.minimum, c.maximum)), c.text) << c.graph << " " << c.minimum;
    // The second mask wins: bit 1 set there gives "1" whether or not the first has it. A bit in
    // the first mask only gives "I", and in neither "0". The applicable mask overrides both: 0x1F
    // ^ 0x10 is 0x0F, which lacks bit 32, so the cell is a dash although both masks hold the bit.
    struct Defect {
        USHORT bit, first, second, applicable;
        const char16_t* text;
    } defects[] = {{1, 0, 1, 0xFFFF, u"1"}, {1, 1, 1, 0xFFFF, u"1"}, {2, 2, 0, 0xFFFF, u"I"},
                   {4, 0, 0, 0xFFFF, u"0"}, {32, 32, 32, 0x1F ^ 0x10, u"\u2013"}};
    for (const Defect& d : defects)
        EXPECT_EQ(std::u16string(info::DefectCell(d.bit, d.first, d.second, d.applicable)), d.text) << d.bit;
}

TEST(InfoCells, CellWithoutDataIsADash) {
    // Seeded with a letter, so the test passes only if the call really writes the dash.
    TCHAR text[40] = u"x";
    tagE1GistoStruct sel{};
    sel.usGroup = 11;
    sel.usGraph = 1;
    GetInfoData(nullptr, 0, 0, sel, 0, 0, text);
    EXPECT_EQ(std::u16string(text), u"\u2013");
}

// The interval table moves its cursor by the analysis window's rule.
TEST(InfoCursor, NewKindAndFollowing) {
    // Staying keeps to the middle of the old record, cut at the last second. Hour 2 starts at
    // minute 120 and second 10000 lies in minute 166, so the cursor lands halfway, at 143. In
    // seconds, 7200 and 7300 give 7250. Going coarser divides: minute 143 is in hour 2. Mode 1
    // takes the follow value, a held view converts its paused second (7200 / 60 = 120), and an old
    // kind of 9 leaves the cursor alone.
    struct Case {
        const char* what;
        bool held;
        int paused, mode, cursor, oldKind, newKind, last, follow, out;
    } cases[] = {
        {"hours to minutes, staying", false, 0, 2, 2, 3, 1, 10000, 0, 143},
        {"minutes to hours, staying", false, 0, 2, 143, 1, 3, 10000, 0, 2},
        {"near the end, finer", false, 0, 2, 2, 3, 0, 7300, 0, 7250},
        {"following", false, 0, 1, 5, 3, 1, 10000, 166, 166},
        {"held", true, 7200, 1, 0, 0, 1, 10000, 0, 120},
        {"kind out of range", false, 0, 2, 3, 9, 0, 100, 0, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(process::CursorOnIntervalChange(c.held, c.paused, c.mode, c.cursor, c.oldKind, c.newKind, c.last,
                                                  c.follow),
                  c.out)
            << c.what;
}

class InfoTest : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        RegisterInfoFixture();
        // Kinds 0 to 5 are what gives the interval list its six entries.
        g->m_FirstInterval = 0;
        g->m_LastInterval = 5;
    }
    // The dialog holds a raw pointer to g, so it must be gone before the base class tears down. A
    // test may have opened no dialog or already destroyed its window, hence both checks.
    void TearDown() override {
        if (dlg && dlg->m_hWnd)
            dlg->DestroyWindow();
        dlg.reset();
        QentisTest::TearDown();
    }
    // Start, cursor, kind and last second are set before Create, so the window comes up with them.
    // SYSTEMTIME's third field is the day of the week, so the start reads Monday 14 December 2026,
    // 10:00:00. Each call replaces the previous dialog, which leaves earlier references dangling.
    CInfoDlg& Open(int cursor, int kind, int lastSecond) {
        dlg = std::make_unique<CInfoDlg>(nullptr, kInfoFixture, 0, kToolBar, g.get());
        dlg->m_stStart = SYSTEMTIME{2026, 12, 1, 14, 10, 0, 0, 0};
        dlg->m_nCursor = cursor;
        dlg->m_nInterval = kind;
        dlg->SetMaxSec(lastSecond);
        EXPECT_TRUE(dlg->Create(kInfoFixture));
        return *dlg;
    }
    // SendMessage returns only after the handler has run, so the caller can check the result at
    // once. The dialog must be open and contain the id, as the control is dereferenced.
    void Press(UINT id) {
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(dlg->GetDlgItem(int(id))->m_hWnd));
    }
    std::unique_ptr<CInfoDlg> dlg;
};

TEST_F(InfoTest, FollowsTheNewestSecondAndNavigates) {
    g->m_IntervalKind = 1;  // the cursor follows
    CInfoDlg& d = Open(0, 0, 50);
    CWnd* mark = d.GetDlgItem(int(CInfoDlg::IDC_MARK));
    EXPECT_FALSE(mark->GetStyle() & WS_VISIBLE);
    // The message carries a count, while the cursor counts from 0: 100 seconds put it on 99, which
    // is 10:01:39.
    d.SendMessage(WM_DATATHREAD_SECOND, 100, 0);
    EXPECT_EQ(d.m_nCursor, 99);
    EXPECT_EQ(d.LastSecond(), 99);
    EXPECT_TRUE(mark->GetStyle() & WS_VISIBLE);
    EXPECT_EQ(S(d.TimeText()), u"14/12/26 10:01:39");
    // Stepping back by hand also ends the following: m_IntervalKind goes from 1 to 2, and only End
    // sets it back to 1 below.
    Press(CInfoDlg::IDC_LEFT);
    EXPECT_EQ(d.m_nCursor, 98);
    EXPECT_EQ(g->m_IntervalKind, 2);
    d.SendMessage(WM_DATATHREAD_SECOND, 101, 0);
    EXPECT_EQ(d.m_nCursor, 98);  // stays where the user put it
    Press(CInfoDlg::IDC_HOME);
    EXPECT_EQ(d.m_nCursor, 0);
    EXPECT_FALSE(d.GetDlgItem(int(CInfoDlg::IDC_LEFT))->IsWindowEnabled());
    Press(CInfoDlg::IDC_END);
    EXPECT_EQ(d.m_nCursor, 100);
    EXPECT_EQ(g->m_IntervalKind, 1);
    // Minutes: the list starts at the session's first kind.
    auto* list = static_cast<CComboBox*>(d.GetDlgItem(int(CInfoDlg::IDC_INTERVAL)));
    EXPECT_EQ(list->GetCount(), 6);
    list->SetCurSel(1);
    // SetCurSel does not notify the parent, so the selection change has to be sent by hand.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CInfoDlg::IDC_INTERVAL, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list->m_hWnd));
    EXPECT_EQ(d.m_nInterval, 1);
    EXPECT_EQ(d.m_nCursor, 1);  // second 100 lies in minute 1
}

// Every record of the whole-session file begins with the session: its last
// one (the sixth) reads the session's start, not five days later. Days still
// count a day a record, and so do daily sessions joined into one view.
TEST_F(InfoTest, TheWholeSessionEntryReadsTheSessionsOwnTime) {
    // Kind 5 ignores the cursor in modes 1 and 4, but in mode 12 cursor 2 moves the 14th to the
    // 16th.
    struct Case {
        const char* what;
        std::uint8_t mode;
        int cursor, kind;
        const char16_t* time;
    } cases[] = {
        {"whole session, live", 1, 5, 5, u"14/12/26 10:00:00"},
        {"whole session, stored", 4, 5, 5, u"14/12/26 10:00:00"},
        {"whole session, first record", 4, 0, 5, u"14/12/26 10:00:00"},
        {"second day", 4, 1, 4, u"15/12/26 10:00:00"},
        {"third joined day", 12, 2, 5, u"16/12/26 10:00:00"},
    };
    g->m_ArchiveFolders.Add(CString(u"\\SD_CARD\\joined\\"));  // the joined view's last day
    for (const Case& c : cases) {
        g->m_Mode = c.mode;
        CInfoDlg& d = Open(c.cursor, c.kind, 180);
        EXPECT_EQ(d.m_nInterval, c.kind) << c.what;
        EXPECT_EQ(S(d.TimeText()), c.time) << c.what;
        d.DestroyWindow();
    }
    g->m_Mode = 1;
    g->m_ArchiveFolders.RemoveAll();
}

TEST_F(InfoTest, ChannelsOffShowDashesAndTheTableHasItsRows) {
    CInfoDlg& d = Open(0, 0, 10);
    d.m_Pr.bCanalA = d.m_Pr.bCanalB = 0;
    // The channels were switched off after the window was created, so a new second is sent before
    // the cells are read.
    d.SendMessage(WM_DATATHREAD_SECOND, 5, 0);
    CPMListCtrl* t = d.Table();
    ASSERT_TRUE(t);
    // Column 0 is left out. Comparing only the first character accepts text after the dash but
    // fails on an empty cell.
    for (int row = 0; row < t->GetItemCount(); ++row)
        for (int c = 1; c <= 2; ++c)
            EXPECT_EQ(std::u16string(t->GetCellText(row, c)).substr(0, 1), u"\u2013");
    EXPECT_EQ(t->GetColumnCount(), 3);
}

TEST_F(InfoTest, ProcessIniDefaultsAndSelectorCount) {
    CString folder;
    g->GetIniFile92(folder);  // a folder of the test's roots
    // Cuts the file name and keeps the trailing backslash, so names can be appended directly.
    folder = folder.Left(folder.ReverseFind(u'\\') + 1);
    tagE1Pr pr{};
    const CString missing = folder + u"none\\Process.ini";
    info::ReadProcessSetup(missing, pr);
    EXPECT_EQ(pr.bCanalA, 1);
    EXPECT_EQ(pr.bCanalB, 1);
    EXPECT_EQ(pr.bVisible, 1);
    EXPECT_EQ(pr.iAlarm[0] + pr.iAlarm[1] + pr.iAlarm[2], 3);
    EXPECT_EQ(pr.iAlarm[3], 0);
    EXPECT_EQ(pr.usCount, 0);
    tagE1Pr wide{};
    wide.usCount = 999;
    const CString path = folder + u"Process.ini";
    ASSERT_TRUE(CL::SaveIniFileFullFN(path, &wide, sizeof wide));
    info::ReadProcessSetup(path, pr);
    // The stored 999 is cut to 16 on reading.
    EXPECT_EQ(pr.usCount, 16);
    ASSERT_TRUE(CL::SaveIniFileFullFN(path, &wide, 100));  // short file: the defaults
    // pr still holds the count of 16 from the read before, so the 0 shows that defaults overwrite
    // old contents.
    info::ReadProcessSetup(path, pr);
    EXPECT_EQ(pr.usCount, 0);
    EXPECT_EQ(pr.bCanalA, 1);
}

} // namespace
