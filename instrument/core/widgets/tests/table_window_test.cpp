// The table window: scroll ranges, the follow rule, the tap that selects, bad
// input, and rows appended by another thread while the window paints.
#include "TableWindow.h"
#include "plot_fixture.h"

#include "ObjectStore.h"

#include <atomic>
#include <thread>

namespace {

using q5::test::PlotTest;
using q5::test::PumpAll;

// The fixture joins a store of rows with the window that shows it. The tests change the store
// directly and then call Paint, after which positions, messages or pixels are checked.
class TableWindowTest : public PlotTest {
protected:
    // A table of exactly `rows` rows of the test font (17 pixels a row).
    void Make(int rows, int width = 300) {
        ASSERT_TRUE(m_t.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL,
                                 CRect(0, 0, width, 100), &m_parent, 4100));
        m_t.SetExternalFont(&m_font);
        CRect window, client;
        m_t.GetWindowRect(&window);
        m_t.GetClientRect(&client);
        // The window's height minus the client's height is what the non-client parts take. Adding
        // it leaves a client area of exactly rows * 17 pixels, 170 for ten rows, so that no
        // partial row disturbs the row counts.
        m_t.MoveWindow(0, 0, width, rows * 17 + window.Height() - client.Height());
        m_t.SetStoreList(&m_store);
        m_t.UpdateWindow();
        PumpAll();
    }
    // Adds to the store without telling the window. Records are numbered from 0 and do not count
    // the headers, so with two headers record 1 stands on row 3.
    void Fill(int headers, int records) {
        for (int i = 0; i < headers; ++i) m_store.AddHeader(u"header");
        for (int i = 0; i < records; ++i) {
            CString s;
            s.Format(u"record %d", i);
            m_store.AddText(s, 0x000080);
        }
    }
    void Paint() {
        // Invalidate marks the whole client area, and UpdateWindow then paints before it returns;
        // without the first there might be nothing to paint.
        m_t.Invalidate();
        m_t.UpdateWindow();
        PumpAll();
    }
    SCROLLINFO Info(int bar) {
        SCROLLINFO si{};
        // GetScrollInfo needs the structure's size filled in before the call.
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        m_t.GetScrollInfo(bar, &si);
        return si;
    }
    // Declared before the window, so it is destroyed after it: the window holds a pointer to this
    // store.
    CStatusList m_store{60};
    CTableWindow m_t;
};

TEST_F(TableWindowTest, ScrollRangesAndScrolling) {
    Make(10);
    Fill(2, 100);
    Paint();
    EXPECT_EQ(m_t.m_nRows, 10);
    // Two of the ten rows go to the headers, which leaves eight for records. The last top position
    // is therefore 100 - 8 = 92, and the scroll bar agrees: 102 - (11 - 1) = 92.
    EXPECT_EQ(m_t.GetRowCount(), 8);
    SCROLLINFO v = Info(SB_VERT);
    EXPECT_EQ(v.nMin, 0);
    EXPECT_EQ(v.nMax, 102);
    EXPECT_EQ(v.nPage, 11u);
    // Each step starts from the top the previous one left. A page is 11 rows: 1 goes to 12, and
    // later 92 goes to 81. Dragging to 40 moves at once, while the later SB_THUMBPOSITION and
    // SB_ENDSCROLL change nothing. A position of 65535 is held to 92.
    struct Step {
        UINT code, pos;
        long top;
    } steps[] = {
        {SB_LINEDOWN, 0, 1}, {SB_PAGEDOWN, 0, 12}, {SB_BOTTOM, 0, 92}, {SB_LINEDOWN, 0, 92},
        {SB_THUMBTRACK, 40, 40}, {SB_THUMBPOSITION, 70, 40}, {SB_ENDSCROLL, 0, 40}, {SB_THUMBTRACK, 65535, 92},
        {SB_PAGEUP, 0, 81}, {SB_TOP, 0, 0}, {SB_LINEUP, 0, 0},
    };
    for (const Step& s : steps) {
        m_t.SendMessage(WM_VSCROLL, MAKEWPARAM(s.code, s.pos), 0);
        EXPECT_EQ(m_t.GetTop(), s.top) << s.code << " " << s.pos;
    }
    // Horizontally nothing moves without a column count.
    m_t.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(m_t.GetLeft(), 0);
    m_t.SetColumnCount(100);
    m_t.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    // A page to the right is half of the visible width, and the far end is the column count less
    // that width.
    EXPECT_EQ(m_t.GetLeft(), long(m_t.GetSymbolsInRow() / 2));
    m_t.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    EXPECT_EQ(m_t.GetLeft(), long(100 - m_t.GetSymbolsInRow()));
}

TEST_F(TableWindowTest, ViewFollowsTheNewestRowOnlyWhenShowingTheLast) {
    Make(10);
    Fill(1, 9);
    Paint();
    // Nine records fit below the one header. The top moves by one when the new count is exactly
    // one past the last visible row: with top 0 that is 10, with top 1 it is 11. From top 2 the
    // view covers 11 rows, so 15 and 13 leave it alone and 12 moves it to 3.
    struct Case {
        UINT rows;
        long top;
    } cases[] = {{9, 0}, {10, 1}, {10, 1}, {11, 2}, {15, 2}, {13, 2}, {12, 3}};
    for (const Case& c : cases) {
        m_t.AfterAddVStatus(c.rows);
        EXPECT_EQ(m_t.GetTop(), c.top) << c.rows;
    }
}

TEST_F(TableWindowTest, TapSelectsARecordAndReportsIt) {
    Make(10);
    Fill(2, 5);
    m_t.WithCurSel(true);
    Paint();
    struct Case {
        int row;
        int selected;
        size_t reports;
    } cases[] = {{3, 1, 1}, {0, 1, 0}, {1, 1, 0}, {6, 4, 1}, {8, 4, 0}};  // headers and empty rows: nothing
    size_t reports = 0;
    for (const Case& c : cases) {
        // Aims five pixels into the row. The injected click takes screen coordinates, hence the
        // conversion.
        POINT p{20, c.row * 17 + 5};
        m_t.ClientToScreen(&p);
        q5::ui::InjectClick(p.x, p.y);
        PumpAll();
        reports += c.reports;
        EXPECT_EQ(m_t.GetCurSel(), c.selected) << c.row;
        auto sent = To(m_parentWnd, WM_CURSOR_STATE);
        // The parent's messages add up over the cases, so their number is compared with the
        // running total.
        ASSERT_EQ(sent.size(), reports) << c.row;
        if (!sent.empty()) {
            EXPECT_EQ(sent.back().w, WPARAM(0));
            EXPECT_EQ(sent.back().l, reinterpret_cast<LPARAM>(m_t.m_hWnd));
        }
    }
}

TEST_F(TableWindowTest, SelectedRowHeaderBandAndSeparatorsArePainted) {
    Make(6);
    Fill(1, 5);
    m_t.WithCurSel(true);
    // The selection is a record index from 0, so with one header record 1 is painted on row 2.
    m_t.SetCurSel(1);
    m_t.SetBgColor(0xFFFFFF);
    m_t.m_clrHighlight = 0x00FFFF;
    int columns[1] = {10};
    m_t.SetVertLines(1, columns);
    Paint();
    auto screen = q5::ui::GetScreen();
    POINT o{0, 0};
    m_t.ClientToScreen(&o);
    // At 250 pixels the short texts have ended, so these checks see the background. The separator
    // of column 10 is looked for at 82, which is 10 * 8 plus 2.
    EXPECT_EQ(screen->Get(o.x + 250, o.y + 5), q5::PixelFromColor(::GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(screen->Get(o.x + 250, o.y + 2 * 17 + 8), q5::PixelFromColor(0x00FFFF));  // record 1 on row 2
    EXPECT_EQ(screen->Get(o.x + 250, o.y + 3 * 17 + 8), q5::PixelFromColor(0xFFFFFF));
    EXPECT_EQ(screen->Get(o.x + 82, o.y + 4 * 17 + 8), q5::PixelFromColor(0x000000));   // inverse of white
}

TEST_F(TableWindowTest, HighlightMarksOccurrencesInDataRowsOnly) {
    Make(6);
    m_store.AddHeader(u"XY header");
    m_store.AddHeader(u"XY header");
    m_store.AddText(u"abcXYXYX", 0x000080);  // from 3: at 3 and 5, the overlap at 4 is skipped
    m_store.AddText(u"XY late", 0x000080);   // at 0, before the range
    CString text(u"XY");
    m_t.SetHighlight(true, &text, 0x00FFFF, 1, 6);
    Paint();
    auto screen = q5::ui::GetScreen();
    POINT o{0, 0};
    m_t.ClientToScreen(&o);
    // Looks through the 8 by 17 pixels of one character cell for the highlight colour; a single
    // such pixel is enough, since the letter covers part of the cell.
    auto marked = [&](int row, int column) {
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 8; ++x)
                if (screen->Get(o.x + column * 8 + x, o.y + row * 17 + y) == q5::PixelFromColor(0x00FFFF)) return true;
        return false;
    };
    EXPECT_TRUE(marked(2, 3));
    EXPECT_TRUE(marked(2, 5));
    // Column 7 holds a lone X at the end of the text, with no Y after it, so it is not an
    // occurrence.
    EXPECT_FALSE(marked(2, 7));
    EXPECT_FALSE(marked(3, 0));
    EXPECT_FALSE(marked(0, 0));
    EXPECT_FALSE(marked(1, 0));
}

TEST_F(TableWindowTest, BadInputPaintsSafely) {
    Make(5, 80);
    Paint();  // no store
    m_t.SetStoreList(nullptr);
    Paint();
    EXPECT_EQ(m_t.GetCount(), 0);
    // Without a list there are no headers to subtract, so the rows for records equal the rows of
    // the window.
    EXPECT_EQ(m_t.GetRowCount(), m_t.m_nRows);
    m_t.SetStoreList(&m_store);
    Fill(1, 30);
    m_store.AddText(u"a line much longer than the window is wide, cut at its right edge", 0);
    m_t.SetColumnCount(200);
    // 65535 is the largest position a scroll message can carry in its 16 bits, far past both
    // ranges here. The view is then at its far corner when the store is emptied.
    m_t.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 65535), 0);
    m_t.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 65535), 0);
    Paint();
    // Empties the store while the view is scrolled down, so the old top points past the end; it
    // must return to 0 and stay there when asked for the bottom.
    m_t.ClearWindow();  // a store that shrinks between paints
    Paint();
    EXPECT_EQ(m_t.GetTop(), 0);
    m_t.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    EXPECT_EQ(m_t.GetTop(), 0);
}

TEST_F(TableWindowTest, RowsAppendedByAnotherThreadUnderTheLentLock) {
    Make(8);
    CCriticalSection lock;
    m_t.SetExternalCS(&lock);
    Fill(1, 0);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 400; ++i) {
            // The lock is taken anew for each row, so the window can paint between two rows while
            // the writer is still busy.
            CSingleLock guard(&lock, TRUE);
            CString s;
            s.Format(u"appended %d", i);
            m_store.AddText(s, 0x000080);
        }
        done = true;
    });
    int rounds = 0;
    // Runs at least three rounds, so that painting and scrolling are tried even if the writer has
    // finished at once.
    while (!done || rounds < 3) {
        Paint();
        m_t.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
        m_t.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
        ++rounds;
    }
    // After the join nobody else touches the store, so the final scrolling works on all 400 rows.
    writer.join();
    // The last round may have run before the last rows came: scroll once more.
    m_t.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    m_t.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
    Paint();
    EXPECT_EQ(m_t.GetCount(), 400);
    // Eight rows less one header show seven records, so the bottom is at 400 - 7 = 393, and one
    // line up gives 392.
    EXPECT_EQ(m_t.GetTop(), 400 + 1 - 8 - 1);
    // The lock is a local variable of the test while the window belongs to the fixture, so without
    // this the window would outlive the lock it points to.
    m_t.DestroyWindow();  // before the lent lock goes
}

} // namespace
