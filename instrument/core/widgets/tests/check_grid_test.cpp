// The check grid and the check window: press rules, the notification that
// comes before the change, cell texts, layout and write-back.
#include "MultyCheck.h"
#include "WidgetTest.h"

#include <functional>

namespace {

using namespace widget_test;

// A parent that looks at the grid when it handles the grid's command.
class CReader : public CRecorderWnd {
public:
    using CRecorderWnd::CRecorderWnd;
    // Runs the callback before the message is recorded and while the grid is still inside its
    // notification, so the callback reads the state a real parent would find there.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_COMMAND && onCommand)
            onCommand(w);
        return CRecorderWnd::WindowProc(msg, w, l);
    }
    std::function<void(WPARAM)> onCommand;
};

// Places one check grid on a recording parent and presses its cells through clicks. The check
// window tests derive from it for the parent and for Press.
class CheckGridTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        m_parent = std::make_unique<CReader>(m_main.get(), CRect(0, 0, 600, 400));
    }
    void TearDown() override {
        m_grid.reset();
        m_parent.reset();
        WidgetTest::TearDown();
    }
    // Replaces the grid of the last call, so references to that one die here. The parameters are
    // set before Create, which builds the window from them. The states may come from a temporary,
    // which is why the tests read the result from m_States and not from their own array.
    CMultyCheck& Grid(const std::vector<BYTE>& states, int columns) {
        m_grid = std::make_unique<CMultyCheck>();
        m_grid->SetPreCreateParam(states.data(), POINT{200, 10}, 20, 16, int(states.size()), columns);
        EXPECT_TRUE(m_grid->Create(u"", m_parent.get(), 4500));
        m_grid->ShowWindow(SW_SHOW);
        Pump();
        return *m_grid;
    }
    // Clicks 5 pixels inside the cell, counting row by row: with 4 columns of 20 by 16 pixels,
    // cell 7 is column 3 of row 1 and gets the click at (65, 21).
    void Press(CMultyCheck& g, int index) {
        Click(g, (index % g.m_nColumns) * g.m_szCell.cx + 5, (index / g.m_nColumns) * g.m_szCell.cy + 5);
    }
    static std::vector<BYTE> States(const CMultyCheck& g) { return g.m_States; }
    std::unique_ptr<CReader> m_parent;
    std::unique_ptr<CMultyCheck> m_grid;
};

TEST_F(CheckGridTest, PressRules) {
    // The setup runs on the created grid before the press; null leaves the plain rules. A state of
    // 5 counts as on, so pressing that cell gives 0, while switching on stores 1.
    struct Case {
        const char* name;
        std::vector<BYTE> states;
        int columns;
        int press;
        std::function<void(CMultyCheck&)> setup;
        std::vector<BYTE> after;
    } cases[] = {
        {"plain on", {0, 0, 0, 0}, 2, 1, nullptr, {0, 1, 0, 0}},
        {"plain off", {0, 5, 0, 0}, 2, 1, nullptr, {0, 0, 0, 0}},
        {"disabled", {0, 0, 0, 0}, 2, 1, [](CMultyCheck& g) { g.DisableSubCheck(1, 1); }, {0, 0, 0, 0}},
        {"inactive", {0, 0, 1, 0}, 2, 2, [](CMultyCheck& g) { g.SetActive(0); }, {0, 0, 1, 0}},
        {"last enabled on in its row stays", {1, 0, 0, 1}, 2, 0, [](CMultyCheck& g) { g.SetNotNullRow(true); },
         {1, 0, 0, 1}},
        {"a disabled on cell does not count", {1, 1, 0, 0}, 2, 0,
         [](CMultyCheck& g) {
             // Cell 1 is on but disabled, so cell 0 is the last enabled one on in row 0 and the
             // press must not switch it off.
             g.SetNotNullRow(true);
             g.DisableSubCheck(1, 1);
         },
         {1, 1, 0, 0}},
        {"another on in the row: off", {1, 1, 0, 0}, 2, 0, [](CMultyCheck& g) { g.SetNotNullRow(true); },
         {0, 1, 0, 0}},
        {"off always switches on", {0, 1, 0, 0}, 2, 0, [](CMultyCheck& g) { g.SetNotNullRow(true); },
         {1, 1, 0, 0}},
        {"exclusive", {0, 0, 1, 0, 0, 1, 0, 0}, 4, 7, [](CMultyCheck& g) { g.SetTypeExclusive(); },
         {0, 0, 0, 0, 0, 0, 0, 1}},
        {"exclusive clears disabled cells too", {0, 1, 0, 0}, 2, 2,
         [](CMultyCheck& g) {
             // Switching cell 2 on clears cell 1 although it is disabled: disabling stops presses,
             // not the clearing.
             g.SetTypeExclusive();
             g.DisableSubCheck(1, 1);
         },
         {0, 0, 1, 0}},
        {"exclusive press on the one on", {0, 1, 0, 0}, 2, 1, [](CMultyCheck& g) { g.SetTypeExclusive(); },
         {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMultyCheck& g = Grid(c.states, c.columns);
        if (c.setup)
            c.setup(g);
        m_parent->m_heard.clear();
        Press(g, c.press);
        EXPECT_EQ(States(g), c.after);
        // Every press is reported and remembered, whatever it changed.
        ASSERT_EQ(m_parent->Of(WM_COMMAND).size(), 1u);
        // The parent gets the grid's bare id, with no notification code and no window handle.
        EXPECT_EQ(m_parent->Of(WM_COMMAND)[0].w, 4500u);
        EXPECT_EQ(m_parent->Of(WM_COMMAND)[0].l, 0);
        EXPECT_EQ(g.GetLastChecked(), c.press);
    }
}

TEST_F(CheckGridTest, TheParentSeesTheNewStateAndPressesOutsideTheCellsAreIgnored) {
    CMultyCheck& g = Grid({0, 0, 0, 0, 0}, 3); // the last row holds two cells
    int seen = -1;
    // The cell is read during the notification itself; 1 means the grid has already stored the new
    // state when it calls the parent.
    m_parent->onCommand = [&](WPARAM) { seen = g.GetSubCheck(g.GetLastChecked()); };
    Press(g, 4);
    EXPECT_EQ(seen, 1);
    m_parent->m_heard.clear();
    // The point (45, 21) is column 2 of row 1, which would be index 5, one past the last cell.
    Click(g, 2 * 20 + 5, 16 + 5); // the empty place of the last row
    EXPECT_TRUE(m_parent->Of(WM_COMMAND).empty());
    EXPECT_EQ(g.GetLastChecked(), 4);

    // Empty grids take presses without harm.
    for (auto [count, columns] : {std::pair{0, 3}, {4, 0}}) {
        m_grid = std::make_unique<CMultyCheck>();
        m_grid->SetPreCreateParam(nullptr, POINT{100, 10}, 20, 16, count, columns);
        ASSERT_TRUE(m_grid->Create(u"", m_parent.get(), 4501));
        // The explicit 40 by 40 size puts the click at (5, 5) inside the window and gives
        // UpdateWindow an area to paint, whatever size the counts lead to.
        m_grid->SetWindowPos(nullptr, 0, 0, 40, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW);
        m_parent->m_heard.clear();
        Click(*m_grid, 5, 5);
        m_grid->UpdateWindow();
        EXPECT_TRUE(m_parent->Of(WM_COMMAND).empty());
    }
}

TEST_F(CheckGridTest, CellTexts) {
    // CellText also reports which colours the cell takes: 0 for off, 1 for on, 2 for disabled.
    int slot = -1;
    CMultyCheck& numbered = Grid(std::vector<BYTE>(30, 0), 10);
    numbered.SetFirstNumber(1);
    EXPECT_EQ(numbered.CellText(0, slot), CString(u"01"));
    EXPECT_EQ(numbered.CellText(29, slot), CString(u"30"));
    numbered.DisableSubCheck(3, 1);
    EXPECT_EQ(numbered.CellText(3, slot), CString(u"04")); // a numbered disabled cell keeps its number
    EXPECT_EQ(slot, 2);

    CMultyCheck& plain = Grid({0, 1, 0}, 3);
    EXPECT_EQ(plain.CellText(0, slot), CString(u"0"));
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(plain.CellText(1, slot), CString(u"1"));
    EXPECT_EQ(slot, 1);
    plain.DisableSubCheck(2, 1);
    EXPECT_EQ(plain.CellText(2, slot), CString(u" "));
    const TCHAR marks[] = {u'a', u'b', u'c'};
    plain.SetDisabledMarks(marks);
    EXPECT_EQ(plain.CellText(2, slot), CString(u"c"));

    // Painted: the on colours fill an on cell.
    plain.SetBgColors(RGB(1, 2, 3), RGB(200, 100, 0), RGB(9, 9, 9));
    plain.Invalidate();
    Pump();
    // Two pixels inside the corner of cell 1, which is on, so the background is hit and not the
    // digit.
    const CPoint p = OnScreen(plain, 20 + 2, 2);
    EXPECT_EQ(q5::ColorFromPixel(q5::ui::GetScreen()->Get(p.x, p.y)), RGB(200, 100, 0));

    CMultyCheck& bits = Grid({1, 0}, 2);
    const BYTE patterns[] = {0x0B, 0xF0};
    const TCHAR disabledTexts[] = u"--------xxxx";
    // A cell shows the low bits of its pattern, highest first: with 4 bits 0x0B reads 1011 and
    // 0xF0 reads 0000. The width of 12 further down is cut to 8, and 0x0B becomes 00001011.
    bits.SetPaintBayts(patterns, 4, disabledTexts);
    EXPECT_EQ(bits.CellText(0, slot), CString(u"1011"));
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(bits.CellText(1, slot), CString(u"0000"));
    bits.DisableSubCheck(1, 1);
    EXPECT_EQ(bits.CellText(1, slot), CString(u"----"));
    bits.SetPaintBayts(patterns, 12, nullptr); // bit widths are 1 to 8
    EXPECT_EQ(bits.m_nBitWidth, 8);
    EXPECT_EQ(bits.CellText(0, slot), CString(u"00001011"));

}

TEST_F(CheckGridTest, NumbersWiderThanACellAreDrawnSmallerToFit) {
    m_grid = std::make_unique<CMultyCheck>();
    std::vector<BYTE> states(32, 0);
    m_grid->SetPreCreateParam(states.data(), POINT{200, 10}, 17, 16, 32, 16);
    ASSERT_TRUE(m_grid->Create(u"", m_parent.get(), 4500));
    CFont big;
    big.CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
    m_grid->m_pFont = &big;
    m_grid->SetFirstNumber(0);
    m_grid->ShowWindow(SW_SHOW);
    m_grid->Invalidate();
    Pump();
    CClientDC dc(m_grid.get());
    CFont* old = dc.SelectObject(&big);
    // Guards the test itself: 31 in the full font must exceed 14 pixels, the 17 of a cell less 3,
    // or no smaller font would be needed.
    ASSERT_GT(dc.GetTextExtent(CString(u"31")).cx, m_grid->m_szCell.cx - 3); // the case in question
    ASSERT_NE(m_grid->m_fitFont.GetSafeHandle(), nullptr);
    dc.SelectObject(&m_grid->m_fitFont);
    EXPECT_LE(dc.GetTextExtent(CString(u"31")).cx, m_grid->m_szCell.cx - 3);
    dc.SelectObject(old);
    // The font is a local and dies before TearDown destroys the grid, so the grid must let go of
    // it here.
    m_grid->m_pFont = nullptr;
}

// ---- check window ---------------------------------------------------------------

class CheckWindowTest : public CheckGridTest {
protected:
    static CRect Place(const CWnd& parent, const CWnd& child) {
        CRect r;
        child.GetWindowRect(&r);
        parent.ScreenToClient(&r);
        return r;
    }
};

TEST_F(CheckWindowTest, ColumnOfButtonsBesideTheRows) {
    std::vector<BYTE> states(32, 0);
    CCheckMWnd w(states.data(), POINT{300, 20}, 32, 8, 0x15);
    ASSERT_TRUE(w.Create(u"", m_parent.get(), 600));
    EXPECT_EQ(w.m_nRows, 4);
    // Eight cells of 24 make 192, and the button column adds 24 and a gap of 2. The buttons start
    // at 194, are 22 wide and take one row of 20 each.
    EXPECT_EQ(w.m_nWidth, 24 * 8 + 24 + 2);
    EXPECT_EQ(w.m_nHeight, 20 * 4);
    EXPECT_FALSE(w.m_btnOK.m_hWnd);
    EXPECT_FALSE(w.m_btnCancel.m_hWnd);
    ASSERT_TRUE(w.m_btnOn.m_hWnd);
    ASSERT_TRUE(w.m_btnOff.m_hWnd);
    EXPECT_EQ(Place(w, w.m_btnOn), CRect(24 * 8 + 2, 0, 24 * 8 + 2 + 22, 20));
    EXPECT_EQ(Place(w, w.m_btnOff), CRect(24 * 8 + 2, 20, 24 * 8 + 2 + 22, 40));
    EXPECT_EQ(w.m_pGrid->m_nFirstNumber, 0);
    int slot = 0;
    EXPECT_EQ(w.m_pGrid->CellText(31, slot), CString(u"31"));
    EXPECT_EQ(Place(w, *w.m_pGrid), CRect(0, 0, 24 * 8, 80));
}

TEST_F(CheckWindowTest, OneRowGetsOnlyOkAndARowBelowSharesTheWidth) {
    std::vector<BYTE> states(6, 0);
    CCheckMWnd one(states.data(), POINT{300, 20}, 6, 6, 0x01);
    ASSERT_TRUE(one.Create(u"", m_parent.get(), 600));
    EXPECT_TRUE(one.m_btnOK.m_hWnd);
    EXPECT_FALSE(one.m_btnCancel.m_hWnd);
    EXPECT_FALSE(one.m_btnOn.m_hWnd);
    EXPECT_EQ(Place(one, one.m_btnOK), CRect(24 * 6 + 2, 0, 24 * 6 + 2 + 23, 20));

    // Two rows of 20 put the buttons at 41, one pixel below the grid. The 72 pixels of three
    // columns give a pitch of 24, so the buttons start at 0, 24 and 48, and the fourth, Off, is
    // not made.
    CCheckMWnd below(states.data(), POINT{300, 120}, 6, 3, 0x22);
    ASSERT_TRUE(below.Create(u"", m_parent.get(), 601));
    EXPECT_TRUE(below.m_pGrid->m_bExclusive);
    // Three columns: at most three buttons, each a third of the grid's width.
    EXPECT_EQ(Place(below, below.m_btnOK), CRect(0, 41, 23, 61));
    EXPECT_EQ(Place(below, below.m_btnCancel), CRect(24, 41, 46, 61));
    EXPECT_EQ(Place(below, below.m_btnOn), CRect(48, 41, 70, 61));
    EXPECT_FALSE(below.m_btnOff.m_hWnd);
}

TEST_F(CheckWindowTest, WriteBackOnOkCancelAndDestruction) {
    struct Case {
        const char* name;
        UINT command; // 0: plain destruction
        BYTE expected;
    } cases[] = {{"ok", IDOK, 1}, {"cancel", IDCANCEL, 0}, {"destroyed", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> states(4, 0);
        auto w = std::make_unique<CCheckMWnd>(states.data(), POINT{300, 20}, 4, 4, 0x02);
        ASSERT_TRUE(w->Create(u"", m_parent.get(), 600));
        w->ShowWindow(SW_SHOW);
        Pump();
        Press(*w->m_pGrid, 2);
        EXPECT_EQ(states[2], 0); // the caller's array waits
        m_parent->m_heard.clear();
        if (c.command) {
            w->SendMessage(WM_COMMAND, c.command, 0);
            Pump();
            EXPECT_FALSE(::IsWindow(w->m_hWnd)); // closed itself
            EXPECT_TRUE(m_parent->Of(WM_COMMAND).empty());
        }
        // Plain destruction writes the states back at this point, so the array is checked after
        // it. After Cancel the destructor must not write, and the 0 stays.
        w.reset();
        EXPECT_EQ(states[2], c.expected);
    }
}

TEST_F(CheckWindowTest, AllOnAllOffAndGridPressesReachTheParentUnderItsId) {
    std::vector<BYTE> states(4, 0);
    CCheckMWnd w(states.data(), POINT{300, 20}, 4, 4, 0x06);
    ASSERT_TRUE(w.Create(u"", m_parent.get(), 610));
    w.ShowWindow(SW_SHOW);
    const BYTE disabled[] = {0, 1, 0, 0};
    w.DisableCheckS(disabled);
    Pump();
    m_parent->m_heard.clear();
    w.SendMessage(WM_COMMAND, CCheckMWnd::kAllOn, 0);
    // Cell 1 is disabled and keeps its 0 when the others are switched on.
    EXPECT_EQ(w.m_pGrid->m_States, (std::vector<BYTE>{1, 0, 1, 1}));
    w.SendMessage(WM_COMMAND, CCheckMWnd::kAllOff, 0);
    EXPECT_EQ(w.m_pGrid->m_States, (std::vector<BYTE>{0, 0, 0, 0}));
    Press(*w.m_pGrid, 3);
    Pump();
    const auto heard = m_parent->Of(WM_COMMAND);
    // One command each for all on, all off and the press, under the window's id 610 and not that
    // of the grid inside.
    ASSERT_EQ(heard.size(), 3u);
    for (const Heard& h : heard) {
        EXPECT_EQ(h.w, 610u);
        EXPECT_EQ(h.l, 0);
    }
    w.EnableWindow(FALSE);
    // IsWindowEnabled looks at the button's own flag, which disabling a parent does not change in
    // Win32, so the window has to pass the change on.
    EXPECT_FALSE(w.m_btnOn.IsWindowEnabled());
}

} // namespace
