// The bitmap button, the sliders and the tab control, driven by injected
// input and drawn into small rasters.
#include "BitmapBtn.h"
#include "MyTabCtrl.h"
#include "Sliders.h"
#include "WidgetMessages.h"
#include "WidgetTest.h"

#include <platform/msgbox.h>

namespace {

using namespace widget_test;

// ---- bitmap button --------------------------------------------------------------

class BitmapBtnTest : public WidgetTest {
protected:
    // The font height of 10 is the line height that the row limits in the line placement test are
    // worked from.
    void SetUp() override {
        WidgetTest::SetUp();
        CreateTestFont(m_font, 10);
    }
    // Draws the button in a state onto a 40 x 30 raster whose DC text colour is black.
    void Draw(CBitmapBtn& b, UINT state, RasterCanvas& canvas) {
        ::SetTextColor(canvas.hdc, RGB(0, 0, 0));
        // The item structure is filled by hand and DrawItem is called directly, so a state such as
        // pressed or disabled can be drawn without bringing the real button into it.
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.itemState = state;
        dis.hwndItem = b.m_hWnd;
        dis.hDC = canvas.hdc;
        dis.rcItem = RECT{0, 0, 40, 30};
        b.DrawItem(&dis);
    }
    // The rows that hold a pixel of the colour.
    static std::pair<int, int> RowsOf(const RasterCanvas& c, COLORREF colour) {
        // Rows are scanned from the top, so first is set once and last ends on the lowest match.
        // Only exact colour matches count, and with none the result is {-1, -1}, which lets a
        // caller test for presence with first >= 0.
        int first = -1, last = -1;
        for (int y = 0; y < c.raster->Height(); ++y)
            for (int x = 0; x < c.raster->Width(); ++x)
                if (c.At(x, y) == colour) {
                    if (first < 0)
                        first = y;
                    last = y;
                }
        return {first, last};
    }
    // Handed to the buttons by address. As a fixture member it outlives them, since they are
    // locals of the test bodies.
    CFont m_font;
};

TEST_F(BitmapBtnTest, PictureButtonShowsItsOnlyPictureInEveryStateAndFramesIt) {
    CBitmapBtn b;
    ASSERT_TRUE(b.CreateBB(u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 40), m_main.get(), 100));
    ASSERT_TRUE(b.LoadBitmaps(UINT(228)));
    b.SetPaintBtnRect(true);
    const q5::Raster* picture = q5::FindBitmapResource(228);
    ASSERT_NE(picture, nullptr);
    // The picture is stretched over the item: its centre lands on the item's centre.
    const COLORREF centre = q5::ColorFromPixel(picture->Get(picture->Width() / 2, picture->Height() / 2));
    for (UINT state : {0u, UINT(ODS_SELECTED), UINT(ODS_FOCUS), UINT(ODS_DISABLED)}) {
        SCOPED_TRACE(state);
        RasterCanvas c(40, 30);
        Draw(b, state, c);
        EXPECT_EQ(c.At(20, 15), centre);
        EXPECT_EQ(c.At(0, 0), RGB(0x7F, 0x7F, 0x7F));
        EXPECT_EQ(c.At(39, 29), RGB(0x7F, 0x7F, 0x7F));
        // The 3D frame: light (the inverse of the DC's text colour) top left,
        // the text colour bottom right; swapped while pressed.
        const bool pressed = state == ODS_SELECTED;
        // Rows 1 and 28 lie one pixel inside the grey outer ring, which takes rows 0 and 29. At x
        // = 5 the probe stays clear of the corners, where the light and dark sides meet.
        EXPECT_EQ(c.At(5, 1), pressed ? RGB(0, 0, 0) : RGB(255, 255, 255));
        EXPECT_EQ(c.At(5, 28), pressed ? RGB(255, 255, 255) : RGB(0, 0, 0));
    }
}

TEST_F(BitmapBtnTest, PictureButtonWithoutFrameFlagDrawsNoFrame) {
    CBitmapBtn b;
    ASSERT_TRUE(b.CreateBB(u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 40), m_main.get(), 100));
    // The last argument is the picture for the disabled state, and the two zeros leave the states
    // between without one. SetPaintBtnRect is not called here, so the corner pixel must come from
    // the picture itself and not from a grey ring.
    ASSERT_TRUE(b.LoadBitmaps(230, 0, 0, 223));
    const q5::Raster* normal = q5::FindBitmapResource(230);
    const q5::Raster* disabled = q5::FindBitmapResource(223);
    RasterCanvas c(40, 30);
    Draw(b, 0, c);
    EXPECT_EQ(c.At(0, 0), q5::ColorFromPixel(normal->Get(0, 0)));
    RasterCanvas d(40, 30);
    Draw(b, ODS_DISABLED, d);
    EXPECT_EQ(d.At(20, 15), q5::ColorFromPixel(disabled->Get(disabled->Width() / 2, disabled->Height() / 2)));
}

TEST_F(BitmapBtnTest, TextButtonFillInversionAndDisabledColours) {
    CBitmapBtn b;
    ASSERT_TRUE(b.CreateBB(u"A", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 40), m_main.get(), 100));
    b.SetExternFont(&m_font);
    const COLORREF text = RGB(200, 10, 30), back = RGB(10, 100, 10);
    b.SetColors(&text, &back);
    // The fill stays the same in all three states and only the ink changes. Pressed ink is the
    // inverse of the text colour, channel by channel: 255 - 200 = 55, 255 - 10 = 245, 255 - 30 =
    // 225. Disabled ink ignores the colours that were set and takes the system's grey text colour.
    struct Case {
        UINT state;
        COLORREF fill, ink;
    } cases[] = {
        {0, back, text},
        {ODS_SELECTED, back, RGB(55, 245, 225)},
        {ODS_DISABLED, back, ::GetSysColor(COLOR_GRAYTEXT)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.state);
        RasterCanvas c(40, 30);
        Draw(b, k.state, c);
        EXPECT_EQ(c.At(3, 3), k.fill);
        // One pixel of exactly the expected ink is enough; where the letter stands is not checked
        // here.
        EXPECT_GE(RowsOf(c, k.ink).first, 0);
        // The frame of a text button.
        EXPECT_EQ(c.At(0, 0), RGB(0x7F, 0x7F, 0x7F));
    }
    // CreateBR: no frame.
    CBitmapBtn r;
    ASSERT_TRUE(r.CreateBR(u"A", WS_CHILD | WS_VISIBLE, CRect(10, 50, 50, 80), m_main.get(), 101));
    r.SetColors(&text, &back);
    RasterCanvas c(40, 30);
    Draw(r, 0, c);
    EXPECT_EQ(c.At(0, 0), back);
}

TEST_F(BitmapBtnTest, LinesSitOnTheBottomEdgeAndOneLineIsCentred) {
    CBitmapBtn b;
    ASSERT_TRUE(b.CreateBR(u"AB\nCD", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 40), m_main.get(), 100));
    b.SetExternFont(&m_font);
    const COLORREF text = RGB(0, 0, 255), back = RGB(255, 255, 255);
    b.SetColors(&text, &back);
    RasterCanvas two(40, 30);
    Draw(b, 0, two);
    const auto [top2, bottom2] = RowsOf(two, text);
    // Two lines of height 10 in an item 30 high leave the top 10 rows free, so no ink may appear
    // above row 10, and the second line has to reach into rows 20 to 29.
    EXPECT_GE(top2, 30 - 2 * 10);
    EXPECT_LE(bottom2, 29);
    EXPECT_GE(bottom2, 30 - 10); // the second line is drawn in the last line height

    b.SetWindowText(u"AB");
    RasterCanvas one(40, 30);
    Draw(b, 0, one);
    const auto [top1, bottom1] = RowsOf(one, text);
    // A single line is centred instead: (30 - 10) / 2 = 10, so its ink must stay within rows 10 to
    // 19.
    EXPECT_GE(top1, (30 - 10) / 2);
    EXPECT_LT(bottom1, (30 - 10) / 2 + 10);
}

TEST_F(BitmapBtnTest, SetBitmapBtnSizesToThePictureAndSetColorsKeepsNulls) {
    CBitmapBtn b;
    ASSERT_TRUE(b.CreateBB(u"x", WS_CHILD | WS_VISIBLE, CRect(10, 10, 100, 100), m_main.get(), 100));
    // The button starts at 90 x 90 with the text "x", so both the picture's size and the empty
    // text found below are the work of this call.
    ASSERT_TRUE(b.SetBitmapBtn(367, 367));
    CRect r;
    b.GetWindowRect(&r);
    const q5::Raster* set = q5::FindBitmapResource(367);
    EXPECT_EQ(r.Width(), set->Width());
    EXPECT_EQ(r.Height(), set->Height());
    EXPECT_EQ(b.GetWindowTextLength(), 0);
    EXPECT_TRUE(b.m_bPaintRect);

    const COLORREF before = b.m_crText, back = RGB(1, 2, 3);
    // A null pointer means that this colour is left as it is, so one colour can be changed without
    // knowing the other.
    b.SetColors(nullptr, &back);
    EXPECT_EQ(b.m_crText, before);
    EXPECT_EQ(b.m_crBackground, back);
    EXPECT_FALSE(b.LoadBitmaps(UINT(9999)));
    // The first picture exists and the second does not: one missing picture is enough to make the
    // whole load report failure.
    EXPECT_FALSE(b.LoadBitmaps(228, 9999));
}

TEST_F(BitmapBtnTest, HoverIsSentOncePerPositionAndShiftAndTabReachTheParent) {
    CBitmapBtn b;
    ASSERT_TRUE(b.CreateBB(u"x", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 40), m_main.get(), 100));
    Pump();
    // Drops what the main window heard while the button was created, so the counts below start
    // from zero.
    m_main->m_heard.clear();
    const CPoint p = OnScreen(b, 5, 5);
    q5::ui::InjectMouse(WM_MOUSEMOVE, p.x, p.y);
    Pump();
    // The same point a second time. The button has to remember the last position, or a mouse at
    // rest would send the parent a hover for each repeated move.
    q5::ui::InjectMouse(WM_MOUSEMOVE, p.x, p.y);
    Pump();
    ASSERT_EQ(m_main->Of(WM_CHILD_HOVER).size(), 1u);
    EXPECT_EQ(m_main->Of(WM_CHILD_HOVER)[0].w, WPARAM(b.m_hWnd));
    EXPECT_EQ(m_main->Of(WM_CHILD_HOVER)[0].l, LPARAM(0x7FFFFFFF));
    q5::ui::InjectMouse(WM_MOUSEMOVE, p.x + 1, p.y);
    Pump();
    EXPECT_EQ(m_main->Of(WM_CHILD_HOVER).size(), 2u);

    // Four key messages go in and three come out: Shift down, Shift up and the Tab release that
    // has a repeat count. The forwarded Tab carries 0 in lParam although it arrived with 1.
    b.SendMessage(WM_KEYDOWN, VK_SHIFT, 1);
    b.SendMessage(WM_KEYUP, VK_SHIFT, 1);
    b.SendMessage(WM_KEYUP, VK_TAB, 1);
    b.SendMessage(WM_KEYUP, VK_TAB, 0); // no repeat count: nothing
    const auto downs = m_main->Of(WM_KEYDOWN);
    const auto ups = m_main->Of(WM_KEYUP);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].w, WPARAM(VK_SHIFT));
    ASSERT_EQ(ups.size(), 2u);
    EXPECT_EQ(ups[0].w, WPARAM(VK_SHIFT));
    EXPECT_EQ(ups[1].w, WPARAM(VK_TAB));
    EXPECT_EQ(ups[1].l, 0);
}

// ---- sliders --------------------------------------------------------------------

class SliderTest : public WidgetTest {};

TEST_F(SliderTest, EndZonesStepByOneWithinTheRange) {
    CVertSliderC v;
    ASSERT_TRUE(v.CreateEx(0, WS_CHILD | WS_VISIBLE, CRect(10, 10, 40, 210), m_main.get(), 300));
    // The style passed to CreateEx has no TBS_VERT, so the class must add the orientation itself.
    EXPECT_TRUE(v.GetStyle() & TBS_VERT);
    EXPECT_EQ(v.GetPageSize(), 1);
    v.SetRange(0, 10, TRUE);
    v.SetPos(0);
    // The slider is 200 long, so 2 and 197 fall in its two end zones. Starting at 0 and at 10, a
    // step would lead to -1 or 11, and the position must stay where it is.
    Click(v, 15, 2);
    EXPECT_EQ(v.GetPos(), 0);
    v.SetPos(10);
    Click(v, 15, 197);
    EXPECT_EQ(v.GetPos(), 10);
    v.SetPos(5);
    Click(v, 15, 197);
    // Only a lower bound is checked: from 5 the click must move the slider by at least one.
    EXPECT_GE(v.GetPos(), 6);

    CHorzSliderC h;
    ASSERT_TRUE(h.CreateEx(0, WS_CHILD | WS_VISIBLE, CRect(50, 10, 250, 40), m_main.get(), 301));
    EXPECT_FALSE(h.GetStyle() & TBS_VERT);
    h.SetRange(0, 10, TRUE);
    h.SetPos(0);
    Click(h, 2, 15);
    EXPECT_EQ(h.GetPos(), 0);
    h.SetPos(10);
    Click(h, 197, 15);
    EXPECT_EQ(h.GetPos(), 10);
}

TEST_F(SliderTest, ButtonsStepClampAndEnable) {
    CVertSliderBtnC s;
    // Created over a placeholder: the children take their places when it is sized.
    ASSERT_TRUE(s.CreateEx(0, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), m_main.get(), 400));
    s.MoveWindow(10, 10, 30, 240);
    s.SetRange(0, 10);
    // The step of 3 does not divide the range of 10, which makes the last press below a shortened
    // one.
    s.SetUpDnDltPos(3);
    s.SetPos(0);
    Pump();
    EXPECT_FALSE(s.m_pBtnUp->IsWindowEnabled());
    EXPECT_TRUE(s.m_pBtnDn->IsWindowEnabled());
    // From 0 the presses give 3, 6 and 9; the fourth would give 12 and is cut to 10. That
    // shortened step is still a change, so it is reported like the others.
    for (int expected : {3, 6, 9, 10}) {
        SCOPED_TRACE(expected);
        const std::size_t before = m_main->Of(WM_SLIDERBTN_POS).size();
        // Sent while the command is handled, before any paint.
        s.SendMessage(WM_COMMAND, MAKEWPARAM(CVertSliderBtnC::kDownButton, BN_CLICKED), LPARAM(s.m_pBtnDn->m_hWnd));
        EXPECT_EQ(s.GetPos(), expected);
        EXPECT_EQ(m_main->Of(WM_SLIDERBTN_POS).size(), before + 1);
        Pump();
    }
    const std::size_t before = m_main->Of(WM_SLIDERBTN_POS).size();
    // Sending the command straight to the control works whatever the state of the button, so the
    // silence has to come from comparing positions and not from a disabled button.
    s.SendMessage(WM_COMMAND, MAKEWPARAM(CVertSliderBtnC::kDownButton, BN_CLICKED), LPARAM(s.m_pBtnDn->m_hWnd));
    EXPECT_EQ(m_main->Of(WM_SLIDERBTN_POS).size(), before); // unchanged: nothing sent
    EXPECT_FALSE(s.m_pBtnDn->IsWindowEnabled());
    EXPECT_TRUE(s.m_pBtnUp->IsWindowEnabled());
    ASSERT_FALSE(m_main->Of(WM_SLIDERBTN_POS).empty());
    // The message names its sender by control ID, here the 400 given to CreateEx.
    EXPECT_EQ(m_main->Of(WM_SLIDERBTN_POS).back().w, WPARAM(400));

    // The up button through a real click.
    Pump();
    // InjectClick takes screen coordinates, which is what GetWindowRect returns. One step up from
    // 10 gives 7.
    CRect up;
    s.m_pBtnUp->GetWindowRect(&up);
    q5::ui::InjectClick(up.CenterPoint().x, up.CenterPoint().y);
    Pump();
    EXPECT_EQ(s.GetPos(), 7);
    // Disabling the control disables the slider and both buttons.
    s.EnableWindow(FALSE);
    EXPECT_FALSE(s.m_pSlider->IsWindowEnabled());
    EXPECT_FALSE(s.m_pBtnUp->IsWindowEnabled());
    EXPECT_FALSE(s.m_pBtnDn->IsWindowEnabled());
}

TEST_F(SliderTest, ButtonsShowOnlyWhenShorterThanAQuarter) {
    // The limits are worked from the height b of the up picture. The buttons show only if b is
    // strictly less than a quarter of the height: with b = 20 a height of 84 shows them and 80
    // does not. The gap to the slider is 2 if b is also below a sixth of the height, otherwise 1.
    const int b = q5::FindBitmapResource(CVertSliderBtnC::kUpPicture)->Height();
    struct Case {
        int height;
        bool shown;
        int gap;
    } cases[] = {{b * 4 + 4, true, b < (b * 4 + 4) / 6 ? 2 : 1}, {b * 8, true, 2}, {b * 4, false, 0}, {b * 2, false, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.height);
        CVertSliderBtnC s;
        ASSERT_TRUE(s.CreateEx(0, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), m_main.get(), 400));
        s.MoveWindow(10, 10, 30, k.height);
        CRect slider;
        s.m_pSlider->GetWindowRect(&slider);
        s.ScreenToClient(&slider);
        EXPECT_EQ(bool(s.m_pBtnUp->IsWindowVisible()), k.shown);
        EXPECT_EQ(bool(s.m_pBtnDn->IsWindowVisible()), k.shown);
        if (k.shown) {
            // With b = 20 and a height of 160 the gap is 2, so the slider runs from 22 to 138 and
            // the down button starts at 140.
            EXPECT_EQ(slider, CRect(0, b + k.gap, 30, k.height - b - k.gap));
            CRect down;
            s.m_pBtnDn->GetWindowRect(&down);
            s.ScreenToClient(&down);
            EXPECT_EQ(down.top, k.height - b);
        } else {
            // Without buttons the slider takes the whole height, with no gap left at the ends.
            EXPECT_EQ(slider, CRect(0, 0, 30, k.height));
        }
    }
}

// ---- tab control ----------------------------------------------------------------

constexpr UINT kPageTemplate = 9401;
// Shared by all tests in the process and not reset between them, so a test must compare it with a
// value read at its own start.
int g_pagesAlive = 0;

// Counts constructions against destructions, which makes it visible when the tab control deletes a
// page object.
class CCountedPage : public CDialog {
public:
    CCountedPage() : CDialog(kPageTemplate) { ++g_pagesAlive; }
    ~CCountedPage() override { --g_pagesAlive; }
};

class TabTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // The template has to be registered before MakePages runs, because each page is created
        // from its ID.
        q5::ui::DialogTemplate t;
        t.id = kPageTemplate;
        t.style = WS_CHILD;
        t.cx = 80;
        t.cy = 40;
        q5::ui::RegisterDialogTemplate(t);
        // The tab control sits in a holder window, whose parent hears the page change.
        m_holder.CreateEx(0, AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300),
                          m_main.get(), 50);
        ASSERT_TRUE(m_tab.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 390, 290), &m_holder, 60));
        for (const char16_t* text : {u"One", u"Two", u"Three"})
            m_tab.InsertItem(m_tab.GetItemCount(), text);
    }
    void TearDown() override {
        // Windows go from the inside out: the tab control, then its parent the holder, and only
        // then what the base fixture set up.
        m_tab.DestroyWindow();
        m_holder.DestroyWindow();
        WidgetTest::TearDown();
    }
    // Pages are children of the holder, and so siblings of the tab control, not its children. They
    // are made with new because Init deletes those it has no room for; a page on the stack would
    // not survive that.
    std::vector<CDialog*> MakePages(int n) {
        std::vector<CDialog*> pages;
        for (int i = 0; i < n; ++i) {
            auto* p = new CCountedPage;
            p->Create(kPageTemplate, &m_holder);
            pages.push_back(p);
        }
        return pages;
    }
    CWnd m_holder;
    CMyTabCtrl m_tab;
};

TEST_F(TabTest, PressOnAnotherTabSwitchesThePageAndTellsTheHoldersParent) {
    auto pages = MakePages(3);
    m_tab.Init(3, pages.data(), 0);
    CRect item0, client;
    m_tab.GetItemRect(0, &item0);
    m_tab.GetClientRect(&client);
    CRect page;
    pages[0]->GetWindowRect(&page);
    // The page is not a child of the tab control, so its rectangle is brought into the tab's
    // client coordinates before the two are compared. It must start one pixel below the tab row
    // and end one pixel short of the right and bottom edges.
    m_tab.ScreenToClient(&page);
    EXPECT_EQ(page, CRect(item0.left, item0.bottom + 1, client.right - 1, client.bottom - 1));
    EXPECT_TRUE(pages[0]->IsWindowVisible());
    EXPECT_FALSE(pages[1]->IsWindowVisible());
    Pump();
    m_main->m_heard.clear();

    CRect item1;
    m_tab.GetItemRect(1, &item1);
    Click(m_tab, item1.CenterPoint().x, item1.CenterPoint().y);
    EXPECT_EQ(m_tab.m_nCurrent, 1);
    EXPECT_TRUE(pages[1]->IsWindowVisible());
    EXPECT_FALSE(pages[0]->IsWindowVisible());
    // A press hands the focus to the page it shows, unlike the arrow keys in the next test.
    EXPECT_EQ(::GetFocus(), pages[1]->m_hWnd);
    EXPECT_EQ(m_main->Of(WM_TAB_SELECTED).size(), 1u);

    // The current tab again: nothing posted.
    Click(m_tab, item1.CenterPoint().x, item1.CenterPoint().y);
    EXPECT_EQ(m_main->Of(WM_TAB_SELECTED).size(), 1u);
}

// The arrow keys on the tab row choose a tab as a press does: its page shows,
// the holder's parent hears each change, and the focus stays on the tabs.
TEST_F(TabTest, ArrowKeysSwitchThePageAndTellTheHoldersParent) {
    auto pages = MakePages(3);
    m_tab.Init(3, pages.data(), 0);
    // Injected keys go to the window with the focus, so the tab control must have it before the
    // first step.
    m_tab.SetFocus();
    Pump();
    m_main->m_heard.clear();
    struct Step {
        UINT key;
        int shown;
        size_t told;
    };
    // The told values add up over the whole run. The third step presses Right on the last tab: the
    // selection does not wrap round to the first, and with no change the count stays at 2. Left
    // then goes back to tab 1 and brings the count to 3.
    for (const Step& s : {Step{VK_RIGHT, 1, 1}, Step{VK_RIGHT, 2, 2}, Step{VK_RIGHT, 2, 2}, Step{VK_LEFT, 1, 3}}) {
        q5::ui::InjectKey(s.key, true);
        q5::ui::InjectKey(s.key, false);
        Pump();
        EXPECT_EQ(m_tab.GetCurSel(), s.shown);
        EXPECT_EQ(m_tab.m_nCurrent, s.shown);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(pages[size_t(i)]->IsWindowVisible(), i == s.shown) << "page " << i << " after the key to " << s.shown;
        EXPECT_EQ(m_main->Of(WM_TAB_SELECTED).size(), s.told);
        EXPECT_EQ(::GetFocus(), m_tab.m_hWnd);
    }
}

TEST_F(TabTest, MoreThanEightPagesKeepsTheFirstEightAndFreesTheRest) {
    // Must be in place before Init, which reports the surplus pages in a message box.
    q5::test::MessageBoxRecorder boxes;
    const int before = g_pagesAlive;
    auto pages = MakePages(10);
    m_tab.Init(10, pages.data(), 0);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"Too many pages");
    EXPECT_EQ(boxes.Boxes()[0].caption, u"Programmer error");
    EXPECT_EQ(m_tab.m_nPages, 8);
    // Ten pages were made and two deleted inside Init, so the last two pointers in the vector are
    // dangling from here on and must not be used.
    EXPECT_EQ(g_pagesAlive, before + 8);
}

} // namespace
