// The owner-drawn list: layout from the headers, refused set-ups, colour
// resolution and its store, drawing, selection and forwarding.
#include "PMListCtrl.h"
#include "WidgetMessages.h"
#include "WidgetTest.h"

#include <platform/msgbox.h>

namespace {

using namespace widget_test;

// Fixture that puts a real list window on the headless screen, so a test can check both the list's
// stored state and the pixels it paints. The pixel helpers read m_nRowHeight, m_nStarts and
// m_dCharWidth from the list itself, so they hold only after a successful SetUpList and while the
// header row is shown. m_font is declared before m_list and so outlives it, which matters because
// the list is given a pointer to the font.
class PMListTest : public WidgetTest {
protected:
    void SetUp() override {
        // The base goes first because the recorder parent is created under m_main. The parent must
        // then exist before the list, which is its child window.
        WidgetTest::SetUp();
        CreateTestFont(m_font, 12);
        m_parent = std::make_unique<CRecorderWnd>(m_main.get(), CRect(0, 0, 600, 400));
        m_list.CreateEx(0, AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 410, 200),
                        m_parent.get(), 900);
        m_list.SetExternFont(&m_font);
    }
    void TearDown() override {
        // Teardown runs child first: the list window goes while its parent still exists, and the
        // parent goes before the base tears down.
        m_list.DestroyWindow();
        m_parent.reset();
        WidgetTest::TearDown();
    }
    bool SetUpList(BYTE type, std::vector<CString> headers, const BYTE* columnColors = nullptr) {
        // The headers vector dies when this returns, so the list cannot go on reading header text
        // through the pointer it gets here. The BYTE cast is harmless for the sizes used, but 256
        // headers would wrap to 0.
        return m_list.SetParam(type, BYTE(headers.size()), headers.data(), nullptr, columnColors);
    }
    // Screen pixel of a cell (its middle, left part where the text is).
    COLORREF CellPixel(int row, int column, int dx) {
        // The screen changes only when the paint message is handled, so the list is invalidated
        // and the queue pumped before the pixel is read.
        m_list.Invalidate(FALSE);
        Pump();
        // The +1 steps over the header row. With 16-pixel rows and column 1 starting at character
        // 6, CellPixel(1, 1, 1) reads client point (6 * 6 + 1, 2 * 16 + 3) = (37, 35).
        const int y = (row + 1) * m_list.m_nRowHeight + 3;
        const int x = int(m_list.m_nStarts[column] * m_list.m_dCharWidth) + dx;
        const CPoint p = OnScreen(m_list, x, y);
        return q5::ColorFromPixel(q5::ui::GetScreen()->Get(p.x, p.y));
    }
    bool CellHasInk(int row, int column, COLORREF ink) {
        m_list.Invalidate(FALSE);
        Pump();
        const int top = (row + 1) * m_list.m_nRowHeight + 1;
        // Scans the column's full width for one pixel of exactly this colour, so the result
        // doesn't depend on the glyph's shape. A blended shade doesn't count.
        for (int y = top; y < top + m_list.m_nRowHeight; ++y)
            for (int x = int(m_list.m_nStarts[column] * m_list.m_dCharWidth);
                 x < int((m_list.m_nStarts[column] + m_list.m_nWidths[column]) * m_list.m_dCharWidth); ++x) {
                const CPoint p = OnScreen(m_list, x, y);
                if (q5::ColorFromPixel(q5::ui::GetScreen()->Get(p.x, p.y)) == ink)
                    return true;
            }
        return false;
    }
    CFont m_font;
    std::unique_ptr<CRecorderWnd> m_parent;
    CPMListCtrl m_list;
};

TEST_F(PMListTest, HeadersGiveWidthsStartsAndSizes) {
    ASSERT_TRUE(SetUpList(CPMListCtrl::TYPE_ROW, {u"ab", u"abcde"}));
    // A column is its header's length plus 2 characters: "ab" gives 4 and "abcde" gives 7. Each
    // column starts where the one before it ends, and pixel widths are characters times 6, so
    // column 1 is 42 wide.
    EXPECT_EQ(m_list.m_nWidths[0], 4);
    EXPECT_EQ(m_list.m_nWidths[1], 7);
    EXPECT_EQ(m_list.m_nStarts[0], 0);
    EXPECT_EQ(m_list.m_nStarts[1], 4);
    EXPECT_EQ(m_list.m_dCharWidth, 6.0); // the test face: half as wide as high
    EXPECT_EQ(m_list.GetColumnWidth(1), 42);
    EXPECT_EQ(m_list.GetColumnWidth(2), 0);
    EXPECT_EQ(m_list.GetRowWidth(), 2 + 11 * 6 + 1);
    // Row -1 addresses the header.
    EXPECT_EQ(CString(m_list.GetCellText(-1, 1)), CString(u"abcde"));
    const CString cells[] = {u"123456789", u"x"};
    ASSERT_TRUE(m_list.AppendRow(cells));
    EXPECT_EQ(CString(m_list.GetCellText(0, 0)), CString(u"1234")); // cut to its column
    // One header row and one data row of 16 pixels, plus 1 more pixel; hiding the header takes off
    // exactly one row height.
    EXPECT_EQ(m_list.GetListHeight(), 16 * 2 + 1);
    m_list.WithoutHeader(true);
    EXPECT_EQ(m_list.GetListHeight(), 16 + 1);
    // Some arguments act as selectors rather than pixel heights: 1 gives 14 and 2 gives 12, while
    // 11 is taken as it is. Both 5 and 10 end at 16.
    for (auto [asked, height] : {std::pair{1, 14}, {2, 12}, {5, 16}, {11, 11}, {10, 16}}) {
        m_list.SetItemHeight(asked);
        EXPECT_EQ(m_list.m_nRowHeight, height) << asked;
    }
}

TEST_F(PMListTest, RefusedSetUpsSayWhyAndChangeNothing) {
    ASSERT_TRUE(SetUpList(CPMListCtrl::TYPE_ROW, {u"A", u"B"}));
    // A single 49-character header comes to 51 with its padding, under the total of 64 that
    // tooLong breaks, so this case exercises a separate limit on one header.
    const CString wide(u'w', 49);
    const std::vector<CString> nine(9, CString(u"c"));
    const std::vector<CString> tooLong(4, CString(u'x', 15)); // 4 x 17 > 64
    struct Case {
        BYTE type;
        std::vector<CString> headers;
        const char16_t* text;
    } cases[] = {
        {5, {u"A"}, u"Unsupported type TYPE_ROW&TYPE_ALL "},
        {6, {u"A"}, u"Unsupported type TYPE_COLUMN&TYPE_ALL "},
        {1, nine, nullptr},
        {1, tooLong, nullptr},
        {1, {wide}, nullptr},
    };
    for (const Case& c : cases) {
        // A new recorder for each case keeps the count at one box per refusal.
        q5::test::MessageBoxRecorder boxes;
        EXPECT_FALSE(SetUpList(c.type, c.headers));
        ASSERT_EQ(boxes.Texts().size(), 1u);
        if (c.text) {
            EXPECT_EQ(boxes.Texts()[0], c.text);
        }
        // The two-column set-up from the start of the test must survive each refusal, type
        // included.
        EXPECT_EQ(m_list.GetColumnCount(), 2);
        EXPECT_EQ(m_list.m_bColorType, CPMListCtrl::TYPE_ROW);
    }
    EXPECT_FALSE(SetUpList(1, {}));
    const CString cells[] = {u"1", u"2"};
    // One row is enough to lock the layout: the set-up below is valid in itself and is refused
    // only because the list is no longer empty.
    m_list.AppendRow(cells);
    q5::test::MessageBoxRecorder boxes;
    EXPECT_FALSE(SetUpList(CPMListCtrl::TYPE_COLUMN, {u"C"}));
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"Cannot set param ListCtrlExOD: ItemCount>0 ");
    EXPECT_EQ(m_list.GetColumnCount(), 2);
}

TEST_F(PMListTest, CellColourResolution) {
    const BYTE columnColors[] = {2, 3};
    struct Case {
        const char* name;
        BYTE type;
        std::vector<BYTE> rowColors; // empty: appended without
        BYTE expected0, expected1;
    } cases[] = {
        {"row, none given", CPMListCtrl::TYPE_ROW, {}, 1, 1},
        {"row", CPMListCtrl::TYPE_ROW, {0}, 0, 0},
        {"row 255 falls to the column", CPMListCtrl::TYPE_ROW | CPMListCtrl::TYPE_COLUMN, {255}, 2, 3},
        {"row over column", CPMListCtrl::TYPE_ROW | CPMListCtrl::TYPE_COLUMN, {4}, 4, 4},
        {"column", CPMListCtrl::TYPE_COLUMN, {}, 2, 3},
        {"every cell", CPMListCtrl::TYPE_ALL, {3, 255}, 3, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own list, since SetParam is refused once rows exist. No window is
        // created, so colour resolution works on the stored data alone.
        CPMListCtrl list;
        ASSERT_TRUE(list.SetParam(c.type, 2, std::vector<CString>{u"A", u"B"}.data(), nullptr, columnColors));
        const CString cells[] = {u"1", u"2"};
        list.AppendRow(cells, c.rowColors.empty() ? nullptr : c.rowColors.data());
        // 255 in a row colour means "not set" and falls through to the column's colour, giving 2
        // and 3. With TYPE_ALL there is no such fallback and the 255 comes back unchanged.
        EXPECT_EQ(list.GetCellColor(0, 0), c.expected0);
        EXPECT_EQ(list.GetCellColor(0, 1), c.expected1);
        EXPECT_EQ(list.GetCellColor(5, 0), CPMListCtrl::kNoColor); // beyond the rows
    }
}

TEST_F(PMListTest, DrawnColoursInNormalAndHighlightMode) {
    ASSERT_TRUE(SetUpList(CPMListCtrl::TYPE_ALL, {u"AAAA", u"BBBB", u"CCCC"}));
    const COLORREF a = RGB(200, 0, 0), b = RGB(0, 150, 0), c = RGB(0, 0, 220);
    m_list.SetBGCanalColors(a, b, c);
    m_list.m_crColors[4] = RGB(10, 10, 10);
    m_list.SetDefColumnColor(2, RGB(120, 0, 120));
    const CString cells[] = {u"8888", u"8888", u"8888"};
    const BYTE colors[] = {1, 255, 0};
    {
        q5::test::MessageBoxRecorder boxes;
        const BYTE bad[] = {7, 0, 0};
        // The complaint doesn't stop the append: the row is still added as row 0, so the valid row
        // after it becomes row 1.
        m_list.AppendRow(cells, bad);
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_EQ(boxes.Texts()[0], u"Error: Bad color Number 7");
    }
    m_list.AppendRow(cells, colors);
    EXPECT_TRUE(CellHasInk(0, 0, RGB(10, 10, 10)));  // the bad index draws as none
    // The three canal colours fill indices from 0, so index 1 is b.
    EXPECT_TRUE(CellHasInk(1, 0, b));
    EXPECT_TRUE(CellHasInk(1, 1, RGB(10, 10, 10)));  // 255: the fifth colour
    EXPECT_TRUE(CellHasInk(1, 2, RGB(120, 0, 120))); // the special column
    EXPECT_EQ(CellPixel(1, 1, 1), RGB(255, 255, 255));

    m_list.SetChangingBGColors(true);
    // Moves the special colour from column 2 to column 0, so that column 2 shows what its own
    // index 0 gives.
    m_list.SetDefColumnColor(0, 0);
    EXPECT_EQ(CellPixel(1, 1, 3), RGB(255, 255, 255)); // 255: the background (colour 0)
    EXPECT_EQ(CellPixel(1, 2, 3), RGB(255, 255, 255)); // index 0
    // Column -1 matches no column, which lets cell (1, 0) show its own index again. In this mode
    // the index colours the background and the text is black.
    m_list.SetDefColumnColor(-1, 0);
    EXPECT_EQ(CellPixel(1, 0, 3), RGB(255, 255, 127)); // index 1 colours the background
    EXPECT_TRUE(CellHasInk(1, 0, RGB(0, 0, 0)));
}

TEST_F(PMListTest, ColourStoreFollowsInsertCopyAndDelete) {
    ASSERT_TRUE(SetUpList(CPMListCtrl::TYPE_ROW, {u"A"}));
    const TCHAR* one[] = {u"r0"};
    for (BYTE k = 0; k < 3; ++k)
        m_list.AppendRow(one, &k); // rows coloured 0, 1, 2
    // Inserted without a colour, the new row takes the default 1, and the old rows 1 and 2 move
    // down with theirs: 0, 1, 1, 2.
    ASSERT_TRUE(m_list.InsertItem0(1, one));
    EXPECT_EQ(m_list.GetCellColor(1, 0), 1);
    EXPECT_EQ(m_list.GetCellColor(2, 0), 1);
    EXPECT_EQ(m_list.GetCellColor(3, 0), 2);
    // The copy lands directly below its source, giving 0, 1, 1, 2, 2. Deleting row 0 then leaves
    // 1, 1, 2, 2, so 3 is the last valid index.
    ASSERT_TRUE(m_list.CopyItem0(3));
    EXPECT_EQ(m_list.GetCellColor(3, 0), 2);
    EXPECT_EQ(m_list.GetCellColor(4, 0), 2);
    ASSERT_TRUE(m_list.DeleteItem0(0));
    EXPECT_EQ(m_list.GetCellColor(0, 0), 1);
    EXPECT_EQ(m_list.GetItemCount(), 4);
    const BYTE three = 3;
    EXPECT_TRUE(m_list.ReplaceRowColor(3, &three));
    EXPECT_EQ(m_list.GetCellColor(3, 0), 3);
    EXPECT_FALSE(m_list.ReplaceRowColor(4, &three));
    EXPECT_FALSE(m_list.DeleteItem0(9));
    EXPECT_FALSE(m_list.InsertItem0(9, one));

    // Every cell with TYPE_ALL: 8 columns grow the store by 5 until each row fits.
    CPMListCtrl all;
    std::vector<CString> headers(8, CString(u"h"));
    ASSERT_TRUE(all.SetParam(CPMListCtrl::TYPE_ALL, 8, headers.data()));
    std::vector<std::size_t> sizes;
    for (int i = 0; i < 3; ++i) {
        all.AppendRow(headers.data());
        sizes.push_back(all.m_Colors.size());
    }
    // The rows need 8, 16 and 24 bytes, which steps of 5 round up to 10, 20 and 25. Deleting all
    // items shrinks the store to one step instead of emptying it.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{10, 20, 25}));
    all.DeleteAllItems();
    EXPECT_EQ(all.m_Colors.size(), 5u);
}

TEST_F(PMListTest, ClickSelectsAndReportsOnlyWithASelectionMode) {
    ASSERT_TRUE(SetUpList(CPMListCtrl::TYPE_ROW, {u"first", u"second"}));
    const CString cells[] = {u"a", u"b"};
    m_list.AppendRow(cells);
    m_list.AppendRow(cells);
    // With 16-pixel rows, y = 36 falls in row 1 (32 to 47), below the header and row 0. Column 1
    // starts at 7 * 6 = 42, so x = 60 is inside it.
    Click(m_list, 60, 16 * 2 + 4); // row 1, column 1
    EXPECT_TRUE(m_parent->Of(WM_CURSOR_STATE).empty());
    // WithCurSel returns the mode that was set before, here 0 for no selection.
    EXPECT_EQ(m_list.WithCurSel(1), 0);
    Click(m_list, 60, 16 * 2 + 4);
    // Starting values that no selection would give, so the checks prove that GetCurSel wrote both.
    int row = -5, column = -5;
    m_list.GetCurSel(&row, &column);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 1);
    ASSERT_EQ(m_parent->Of(WM_CURSOR_STATE).size(), 1u);
    EXPECT_EQ(m_parent->Of(WM_CURSOR_STATE)[0].w, 0u);
    EXPECT_EQ(m_parent->Of(WM_CURSOR_STATE)[0].l, LPARAM(m_list.m_hWnd));
    RECT cell;
    m_list.GetSelCellRect(cell);
    EXPECT_EQ(cell.left, 7 * 6);
    EXPECT_EQ(cell.top, 32);
    // Below the last row: nothing selected, nothing sent.
    Click(m_list, 60, 16 * 3 + 4);
    EXPECT_EQ(m_parent->Of(WM_CURSOR_STATE).size(), 1u);
    // A selected row draws in the caption colours.
    m_list.WithCurSel(2);
    // The click was in column 1 but the pixel is from column 0, so mode 2 highlights the whole
    // row. Row 1 is still the selected one after the click below the rows.
    EXPECT_EQ(CellPixel(1, 0, 2), ::GetSysColor(COLOR_ACTIVECAPTION));
}

TEST_F(PMListTest, CommandsAndKeypadRequestsGoOnToTheParentWhileSelecting) {
    ASSERT_TRUE(SetUpList(CPMListCtrl::TYPE_ROW, {u"A"}));
    // With no selection mode set, the list keeps the request to itself; the same message after
    // WithCurSel(2) reaches the parent with its lParam unchanged.
    m_list.SendMessage(WM_EDITFLOAT_KEYPAD, 0, 1234);
    Pump();
    EXPECT_TRUE(m_parent->Of(WM_EDITFLOAT_KEYPAD).empty());
    m_list.WithCurSel(2);
    m_list.SendMessage(WM_EDITFLOAT_KEYPAD, 0, 1234);
    m_list.SendMessage(WM_COMMAND, MAKEWPARAM(55, EN_CHANGE), 0);
    Pump();
    ASSERT_EQ(m_parent->Of(WM_EDITFLOAT_KEYPAD).size(), 1u);
    EXPECT_EQ(m_parent->Of(WM_EDITFLOAT_KEYPAD)[0].l, 1234);
    ASSERT_EQ(m_parent->Of(WM_COMMAND).size(), 1u);
    EXPECT_EQ(m_parent->Of(WM_COMMAND)[0].w, MAKEWPARAM(55, EN_CHANGE));
}

} // namespace
