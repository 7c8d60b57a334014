// The read-only set-up pages over the fixture's live and stored set-ups:
// what they show, in which colours, the group buttons, Escape, the scroll
// container and the wheel, a data source with odd lines, and a reference
// image of one page.
#include "CL.h"
#include "ViewCanalSetup.h"
#include "WidgetsFixture.h"
#include <platform/reference_image.h>

#include <map>

namespace {

using widget_test::Pump;

// A page is created in Open as the child of a holder, which itself stands in the main window. The
// tests change the data source first, then open the page and read its controls or the pixels on
// the screen.
class SetupPagesTest : public WidgetsFixture {
protected:
    void TearDown() override {
        // The pages go first, then the holder that is their parent window, and last what the base
        // fixture made.
        m_page.reset();
        m_common.reset();
        m_holder.reset();
        WidgetsFixture::TearDown();
    }
    // The page inside a holder (the tab control's place) inside the main window.
    template <class Page>
    Page& Open(std::unique_ptr<Page>& page, int width = 600, int height = 400) {
        m_holder = std::make_unique<widget_test::CRecorderWnd>(m_main.get(), CRect(10, 10, 10 + width, 10 + height), 55);
        // The source, the time and the fonts are given before Create, so that the page has them
        // for whatever it builds from then on. Changes a test makes to the source therefore also
        // come before Open.
        page->m_pSource = &Source();
        page->m_stTime = m_StoredStart;
        page->m_pFont = G().m_pFontMain;
        page->m_pFontGrid = G().m_pFontSetupGrid;
        page->m_pFontText = G().m_pFontRow;
        EXPECT_TRUE(page->Create(CViewSetupPage::IDD, m_holder.get()));
        page->MoveWindow(0, 0, width, height);
        page->ShowWindow(SW_SHOW);
        Pump();
        return *page;
    }
    CViewCanalSetup& OpenCanal(int canal, bool live, int second = 0, int height = 400) {
        m_page = std::make_unique<CViewCanalSetup>();
        // The channel, live or stored data and the second are likewise fixed before the window is
        // created.
        m_page->m_nCanal = canal;
        m_page->m_bLive = live;
        m_page->m_nSecond = second;
        return Open(m_page, 600, height);
    }
    static CString TextOf(CColorText* t) {
        CString s;
        t->GetText(s);
        return s;
    }
    // The colour a text is painted in: the most frequent colour of its
    // window on the screen other than the button face.
    COLORREF ColourOf(CColorText* t) {
        // The colour is taken from the real screen, so the text has to be visible and uncovered.
        // The redraw and the Pump make sure that its latest state is there.
        t->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        Pump();
        const auto screen = q5::ui::GetScreen();
        CRect r;
        t->GetWindowRect(&r);
        const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
        std::map<COLORREF, int> seen;
        // The text's window may reach past the screen, so the loops are cut to the part that lies
        // on it.
        for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, screen->Height()); ++y)
            for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, screen->Width()); ++x)
                if (const COLORREF c = q5::ColorFromPixel(screen->Get(x, y)); c != face)
                    ++seen[c];
        // If nothing but the button face is found, the face colour itself comes back. With equal
        // counts the smaller colour value wins, since the map is ordered and a later colour must
        // be strictly more frequent.
        COLORREF best = face;
        int most = 0;
        for (const auto& [c, n] : seen)
            if (n > most)
                best = c, most = n;
        return best;
    }
    std::unique_ptr<widget_test::CRecorderWnd> m_holder;
    std::unique_ptr<CViewCanalSetup> m_page;
    std::unique_ptr<CViewSinMicDyn> m_common;
};

TEST_F(SetupPagesTest, LiveChannelShowsRowsButtonsAndGroups) {
    // Bit n stands for slot n: the first mask marks slots 1 to 15, the second slot 16 alone. The
    // checks of slots 0, 1 and 16 further down rest on this.
    Source().m_CanalData[0].uMPTrTS = 0x0000FFFE;
    Source().m_CanalData[0].uMPRcTS = 0x00010000;
    CViewCanalSetup& p = OpenCanal(0, true);
    ASSERT_NE(p.m_pTitle, nullptr);
    // Live: the start time itself, in black.
    CString start;
    CTime t(m_StoredStart);
    CL::PMDateTimeFormatC(&t, start, 0);
    EXPECT_EQ(TextOf(p.m_pTitle), start);
    EXPECT_EQ(ColourOf(p.m_pTitle), RGB(0, 0, 0));
    // Rows: lines 1.. of the data source, padded to 21 up to their ':'.
    CStringArray lines;
    UINT mask = 0;
    int second = 0;
    // The number of characters of 8 pixels that fit beside the scroll bar, so that the source is
    // asked for the same lines as by the page. With a scroll bar 17 pixels wide this is (600 - 21
    // - 8) / 8 - 1 = 70 in whole numbers.
    const int width = (600 - (::GetSystemMetrics(SM_CXVSCROLL) + 4) - 8) / 8 - 1;
    Source().GetCanalTexts(nullptr, 0, width, lines, &mask, second, true);
    // The first line gives the channel's state and gets no row, hence one row fewer than lines.
    ASSERT_EQ(int(p.m_Rows.size()), int(lines.GetSize()) - 1);
    for (std::size_t i = 0; i < p.m_Rows.size(); ++i) {
        const CString row = TextOf(p.m_Rows[i]);
        // The value after the ':' starts at column 21.
        const int colon = row.Find(u':', 5);
        if (colon >= 0 && colon < 20) {
            int value = colon + 1;
            while (value < row.GetLength() && row[value] == u' ')
                ++value;
            EXPECT_EQ(value, 21) << i;
        }
    }
    // Three buttons, all groups hidden until one is chosen.
    for (CBitmapBtn* b : p.m_pBtn)
        ASSERT_NE(b, nullptr);
    ASSERT_NE(p.m_pWndTR, nullptr);
    ASSERT_NE(p.m_pWndRC, nullptr);
    EXPECT_EQ(p.m_pWndTR->GetSubCheck(1), 1);
    EXPECT_EQ(p.m_pWndTR->GetSubCheck(0), 0);
    EXPECT_EQ(p.m_pWndRC->GetSubCheck(16), 1);
    EXPECT_FALSE(p.m_pWndTR->IsWindowVisible());
    // No CAS group with frame structure 2.
    EXPECT_FALSE(p.m_pBtn[2]->IsWindowEnabled());
    // SendMessage returns after the page has handled the command, so the change is visible at
    // once. The groups replace one another: choosing the Sa group hides the slots.
    p.SendMessage(WM_COMMAND, CViewCanalSetup::kBtnSlots, 0);
    EXPECT_TRUE(p.m_pWndTR->IsWindowVisible());
    EXPECT_FALSE(p.m_pWndNFAS[0]->IsWindowVisible());
    p.SendMessage(WM_COMMAND, CViewCanalSetup::kBtnSa, 0);
    EXPECT_FALSE(p.m_pWndTR->IsWindowVisible());
    EXPECT_TRUE(p.m_pWndNFAS[0]->IsWindowVisible());
    // A click on a button inside the scroll container reaches the page.
    CRect r;
    p.m_pBtn[0]->GetClientRect(&r);
    // The button's parent is the container, so its command arrives there first and has to be
    // passed on; the commands sent above went straight to the page and did not test that way.
    Click(*p.m_pBtn[0], r.CenterPoint().x, r.CenterPoint().y);
    EXPECT_TRUE(p.m_pWndTR->IsWindowVisible());
    // Frame structure 2: the two Si rows are fixed and marked.
    int slot = 0;
    CString row0, row1;
    // Each cell gives one character, and eight of them make a row. The second row is the CRC-4
    // multiframe alignment word 001011 followed by the two E bits.
    for (int i = 0; i < 8; ++i) {
        row0 += p.m_pWndNFAS[0]->CellText(i, slot);
        row1 += p.m_pWndNFAS[1]->CellText(i, slot);
        EXPECT_TRUE(p.m_pWndNFAS[0]->IsDisabled(i));
    }
    EXPECT_EQ(row0, CString(u"CRC4CRC4"));
    EXPECT_EQ(row1, CString(u"001011EE"));
    // Everything sits in the scroll container.
    ASSERT_NE(p.m_pScroll, nullptr);
    // The container's number depends on the page: 997 here, 998 for a channel that is off, 999 for
    // the common page.
    EXPECT_EQ(p.m_pScroll->GetDlgCtrlID(), 997);
    EXPECT_EQ(::GetParent(p.m_pWndTR->m_hWnd), p.m_pScroll->m_hWnd);
    EXPECT_EQ(::GetParent(p.m_pTitle->m_hWnd), p.m_pScroll->m_hWnd);
}

TEST_F(SetupPagesTest, AChannelThatIsOffGivesOneBlueTitleAndNoButtons) {
    Source().m_CanalData[1].usON = 0;
    CViewCanalSetup& p = OpenCanal(1, true);
    EXPECT_EQ(TextOf(p.m_pTitle), CString(u"Выключен"));
    // A COLORREF keeps red in the lowest byte and blue in the third, so 0x800000 is a dark blue
    // and 0x0000FF elsewhere is red.
    EXPECT_EQ(ColourOf(p.m_pTitle), COLORREF(0x800000));
    EXPECT_TRUE(p.m_Rows.empty());
    for (CBitmapBtn* b : p.m_pBtn)
        EXPECT_EQ(b, nullptr);
    ASSERT_NE(p.m_pScroll, nullptr);
    EXPECT_EQ(p.m_pScroll->GetDlgCtrlID(), 998);
}

TEST_F(SetupPagesTest, CasRowsOutsideTheThroughMaskAreDisabled) {
    tagCanalData& cd = Source().m_CanalData[0];
    cd.usCycleStr = 3;
    cd.usMode = 2; // through
    // Clears the bits of slots 4 and 20 and leaves the others set, one slot for each of the two
    // grids.
    cd.cc.uThroughMask = 0xFFFFFFFFu & ~(1u << 4) & ~(1u << 20);
    // In binary 0x9 is 1001, which marks the first and last of the slot's four cells. 0x0B below
    // is 1011, and the CAS line shows it as 1A11, with the letter in the place of the zero.
    cd.cc.bABCD[1] = 0x9;
    cd.cc.bABCD[16] = 0x0B;
    CViewCanalSetup& p = OpenCanal(0, true);
    ASSERT_NE(p.m_pWndABCD[0], nullptr);
    EXPECT_TRUE(p.m_pBtn[2]->IsWindowEnabled());
    // Slot 1: A and D.
    EXPECT_EQ(p.m_pWndABCD[0]->GetSubCheck(0), 1);
    EXPECT_EQ(p.m_pWndABCD[0]->GetSubCheck(1), 0);
    EXPECT_EQ(p.m_pWndABCD[0]->GetSubCheck(3), 1);
    // A slot takes four cells. The first grid begins with slot 1 and the second with slot 17, so
    // slots 4 and 20 both start at cell 3 * 4 = 12.
    EXPECT_TRUE(p.m_pWndABCD[0]->IsDisabled(3 * 4));   // slot 4
    EXPECT_FALSE(p.m_pWndABCD[0]->IsDisabled(2 * 4));  // slot 3
    EXPECT_TRUE(p.m_pWndABCD[1]->IsDisabled(3 * 4));   // slot 20
    EXPECT_EQ(TextOf(p.m_pCasLine), CString(u"CAS xYxx: 1A11"));
}

TEST_F(SetupPagesTest, StoredSecondAfterTheChangeIsRedAndMarksCrc4ForStructure4) {
    // Opened before the page is made, so that the page finds the stored set-up when it asks for
    // its second.
    OpenStored();
    CViewCanalSetup& p = OpenCanal(0, false, widgets_fixture::kStoredChange + 2);
    EXPECT_EQ(ColourOf(p.m_pTitle), COLORREF(0x0000FF));
    ASSERT_NE(p.m_pWndNFAS[1], nullptr);
    int slot = 0;
    // Cell 6 of the second row is the first of the two E bits that follow the six bits of the
    // alignment word.
    EXPECT_EQ(p.m_pWndNFAS[1]->CellText(6, slot), CString(u"E"));
}

TEST_F(SetupPagesTest, EscapeOnAPageCancelsTheWholeDialog) {
    CViewCanalSetup& p = OpenCanal(0, true);
    // The holder plays the tab control; the main window is the dialog.
    p.SendMessage(WM_COMMAND, IDCANCEL, 0);
    Pump();
    // The page's parent is the holder, yet the command must be found at the main window, one level
    // further up.
    auto commands = m_main->Of(WM_COMMAND);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(LOWORD(commands.back().w), IDCANCEL);
    // Enter does not end the page.
    p.ShowWindow(SW_SHOW);
    // MFC's default handler for IDOK would end the dialog and hide its window, so the page must
    // still be visible afterwards. It is shown again first, because the cancel before may have
    // hidden it.
    p.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(p.IsWindowVisible());
}

TEST_F(SetupPagesTest, TheWheelScrollsTheContainer) {
    Source().m_CanalData[0].usCycleStr = 4; // with CAS: a long page
    // A height of 200 is too little for the page with its CAS group, which is what brings out the
    // vertical scroll bar.
    CViewCanalSetup& p = OpenCanal(0, true, 0, 200);
    ASSERT_NE(p.m_pScroll, nullptr);
    EXPECT_TRUE(p.m_pScroll->GetStyle() & WS_VSCROLL);
    CPoint at(50, 50);
    p.ClientToScreen(&at);
    // The wheel message carries screen coordinates, hence the conversion above. One notch is 120,
    // so -240 is two notches towards the user, which scrolls down.
    p.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-240)), MAKELPARAM(at.x, at.y));
    EXPECT_GT(p.m_pScroll->GetScrollPos(SB_VERT), 0);
}

TEST_F(SetupPagesTest, CommonPageGridsOnlyForNonZeroMasks) {
    // 0x0F marks slots 0 to 3, so slot 3 is checked below. The other mask is zero, and its grid
    // must not be created at all: its pointer stays null.
    Source().m_TwoCanalData.snd.uTrTS[0] = 0x0F;
    Source().m_TwoCanalData.snd.uTrTS[1] = 0;
    Source().m_TwoCanalData.snd.cSignal = 0; // both channels transmit a signal
    m_common = std::make_unique<CViewSinMicDyn>();
    m_common->m_bLive = TRUE;
    CViewSinMicDyn& p = Open(m_common);
    ASSERT_NE(p.m_pWndTR[0], nullptr);
    EXPECT_EQ(p.m_pWndTR[1], nullptr);
    EXPECT_EQ(p.m_pWndTR[0]->GetSubCheck(3), 1);
    EXPECT_EQ(p.m_pWndTR[0]->GetDlgCtrlID(), 6004);
    EXPECT_EQ(ColourOf(p.m_pTitle), RGB(0, 0, 0));
    EXPECT_FALSE(p.m_Rows.empty());
    ASSERT_NE(p.m_pScroll, nullptr);
    EXPECT_EQ(p.m_pScroll->GetDlgCtrlID(), 999);
    EXPECT_TRUE(p.IsKindOf(RUNTIME_CLASS(CViewSinMicDyn)));
}

// The session's start stands among the impairment lines (before the slip
// measurement) whole, as the title shows it: a date and time, not a caption
// padded at its first ':'.
TEST_F(SetupPagesTest, CommonPageShowsTheStartAmongTheImpairmentLinesWhole) {
    Source().m_TwoCanalData.dist.uSlipRef = 0;
    m_common = std::make_unique<CViewSinMicDyn>();
    m_common->m_bLive = TRUE;
    CViewSinMicDyn& p = Open(m_common);
    const SYSTEMTIME& s = m_StoredStart;
    CString start;
    // The first colon of this text is at index 11, so padding it like a caption would push the
    // minutes to column 21 and the comparison below would find no equal row.
    start.Format(u"%02d/%02d/%02d %02d:%02d:%02d", s.wDay, s.wMonth, s.wYear % 100, s.wHour, s.wMinute, s.wSecond);
    int stamps = 0;
    bool slipFollows = false;
    for (std::size_t i = 0; i < p.m_Rows.size(); ++i)
        if (TextOf(p.m_Rows[i]) == start) {
            ++stamps;
            // The index is checked first, since the stamp could be the last row, with nothing
            // after it.
            slipFollows = i + 1 < p.m_Rows.size() && TextOf(p.m_Rows[i + 1]).Find(u"Изм. проскальзываний") == 0;
        }
    EXPECT_EQ(stamps, 1);
    EXPECT_TRUE(slipFollows);
}

// A data source that answers with the given lines.
class CannedPage : public CViewCanalSetup {
public:
    // These three members are the whole answer: the lines, the mask of changed rows and whether
    // the channel is on. A test fills them before Open, as the page asks for its lines through the
    // override below.
    CStringArray canned;
    int on = 1;
    UINT mask = 0;

protected:
    int QueryCanalTexts(CStringArray& lines, UINT& m, int& second) override {
        lines.Append(canned);
        m = mask;
        second = 0;
        return on;
    }
};

// The first line is not shown as a row, so three lines give two rows, and one line or none gives
// no rows. The container must exist in each case, even with nothing to show.
TEST_F(SetupPagesTest, OddLinesFromTheDataSource) {
    struct Case {
        const char* name;
        std::vector<CString> lines;
        int on;
        std::size_t rows;
    } cases[] = {
        {"no lines at all", {}, 1, 0},
        {"no lines, off", {}, 0, 0},
        {"only the first line", {u"Включен"}, 1, 0},
        {"far too wide", {u"Включен", CString(u'x', 500) + u":" + CString(u'y', 500), u"a:b"}, 1, 2},
    };
    for (const Case& c : cases) {
        auto page = std::make_unique<CannedPage>();
        for (const CString& l : c.lines)
            page->canned.Add(l);
        page->on = c.on;
        // With every bit set, each row that does exist must come out red, including the one that
        // is far too wide.
        page->mask = 0xFFFFFFFF;
        page->m_bLive = TRUE;
        std::unique_ptr<CViewCanalSetup> base(page.release());
        CViewCanalSetup& p = Open(base);
        EXPECT_EQ(p.m_Rows.size(), c.rows) << c.name;
        ASSERT_NE(p.m_pScroll, nullptr) << c.name;
        for (CColorText* row : p.m_Rows)
            EXPECT_EQ(ColourOf(row), COLORREF(0x0000FF)) << c.name;
        // The page is destroyed before its parent window, and both go before the next round makes
        // new ones.
        base.reset();
        m_holder.reset();
    }
    // Row k is red by bit k of the changed mask.
    auto page = std::make_unique<CannedPage>();
    for (const char16_t* l : {u"Включен", u"Режим: a", u"Линия: b", u"Цикл: c"})
        page->canned.Add(l);
    page->mask = 0x2;
    page->m_bLive = TRUE;
    std::unique_ptr<CViewCanalSetup> base(page.release());
    CViewCanalSetup& p = Open(base);
    ASSERT_EQ(p.m_Rows.size(), 3u);
    EXPECT_EQ(ColourOf(p.m_Rows[0]), RGB(0, 0, 0));
    EXPECT_EQ(ColourOf(p.m_Rows[1]), COLORREF(0x0000FF));
    EXPECT_EQ(ColourOf(p.m_Rows[2]), RGB(0, 0, 0));
    // The caption with its colon is 6 characters long, and 15 spaces bring the value to column 21.
    EXPECT_EQ(TextOf(p.m_Rows[1]), CString(u"Линия:") + CString(u' ', 15) + u"b");
    base.reset();
}

TEST_F(SetupPagesTest, ChannelPageReferenceImage) {
    tagCanalData& cd = Source().m_CanalData[0];
    // Structure 4 brings in the CAS group, which the button command below then opens for the
    // picture.
    cd.usCycleStr = 4;
    cd.uMPTrTS = 0xFFFEFFFE;
    cd.cc.bABCD[5] = 0x3;
    CViewCanalSetup& p = OpenCanal(0, true, 0, 440);
    p.SendMessage(WM_COMMAND, CViewCanalSetup::kBtnCas, 0);
    // Paints the page and its children before the call returns, so the image does not depend on
    // paint messages still waiting.
    p.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    q5::test::ExpectLikeReference(*q5::ui::GetScreen(), "channel_setup_page");
}

// Inherits the opening helpers and the teardown order, and differs in the answer it gives the base
// fixture about fonts.
class SetupPagesNullFontsTest : public SetupPagesTest {
protected:
    bool NullFonts() const override { return true; }
};

TEST_F(SetupPagesNullFontsTest, PagesRunWithoutFonts) {
    // With this structure the CAS group is built too, so its grids are also created without fonts.
    Source().m_CanalData[0].usCycleStr = 4;
    CViewCanalSetup& p = OpenCanal(0, true);
    EXPECT_NE(p.m_pWndABCD[0], nullptr);
    m_common = std::make_unique<CViewSinMicDyn>();
    m_common->m_bLive = TRUE;
    Open(m_common);
}

} // namespace
