// Trackbar, progress bar and tab control, driven by injected input: what the
// parent hears (scroll messages, custom-draw and tab notifications) and the
// state the controls keep.
#include "control_fixture.h"

#include <platform/ui.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Which fields count depends on msg. A scroll message leaves stage at 0, and a notification other
// than custom draw leaves both value and stage at 0.
struct Event {
    UINT msg;     // WM_NOTIFY, WM_HSCROLL or WM_VSCROLL
    UINT code;    // notification code or scroll code
    int value;    // scroll position, or the trackbar's position at custom draw
    DWORD stage;  // custom-draw stage
    HWND from;
};

// The window procedure is a plain callback without access to the fixture, so it shares the log and
// the refusal switch with the tests through these globals. They outlive each test and must be
// reset in SetUp.
std::vector<Event> g_log;
bool g_refuseChange = false;

using q5::test::Pump;

// Stands in for a program's window. It logs before it answers, so a refused tab change still
// leaves its TCN_SELCHANGING in the log.
LRESULT CALLBACK CommonControlsParent(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const NMHDR*>(l);
        Event e{msg, n->code, 0, 0, n->hwndFrom};
        if (n->code == NM_CUSTOMDRAW) {
            e.stage = reinterpret_cast<const NMCUSTOMDRAW*>(l)->dwDrawStage;
            // A custom-draw notification carries no position, so the sender is asked while it is
            // still painting. The value logged is therefore the one being drawn, not a later one.
            e.value = int(SendMessage(n->hwndFrom, TBM_GETPOS, 0, 0));
        }
        g_log.push_back(e);
        // The && binds tighter than the ?:, so TRUE goes back only for TCN_SELCHANGING with the
        // switch on. CDRF_DODEFAULT is 0, which lets a tab change pass and also asks for normal
        // drawing.
        return n->code == TCN_SELCHANGING && g_refuseChange ? TRUE : CDRF_DODEFAULT;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        // The low word is the scroll code and the high word a signed 16-bit position. Without the
        // SHORT cast a position of -5, sent as 0xFFFB, would be logged as 65531.
        g_log.push_back({msg, LOWORD(w), int(SHORT(HIWORD(w))), 0, reinterpret_cast<HWND>(l)});
        return 0;
    default: return DefWindowProc(h, msg, w, l);
    }
}

class CommCtrlTest : public ::testing::Test {
protected:
    // Runs once per suite. TabTest inherits it, so the same class name is registered again there,
    // and the result is not checked.
    static void SetUpTestSuite() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = CommonControlsParent;
        wc.lpszClassName = u"Q5CommCtrlParent";
        RegisterClass(&wc);
    }
    void SetUp() override {
        q5::SetScreenSize(640, 480);
        g_log.clear();
        g_refuseChange = false;
        // A popup without a border at 0,0 makes the parent's client coordinates equal to screen
        // coordinates. The progress bar test relies on this when it reads screen pixels at
        // positions taken from the control's rectangle.
        m_parent = CreateWindowEx(0, u"Q5CommCtrlParent", u"Parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
        SetActiveWindow(m_parent);
    }
    void TearDown() override {
        // A test that stops between button down and button up leaves the mouse captured. The
        // capture is given up before the window that may hold it is destroyed.
        if (GetCapture()) ReleaseCapture();
        DestroyWindow(m_parent);
        Pump();
    }
    // Makes a child of m_parent and returns it with an empty log. The parent destroys it in
    // TearDown unless the test does so earlier. The id travels in the menu argument, as Win32 has
    // it for child windows.
    HWND Make(const char16_t* cls, DWORD style, int x, int y, int w, int h, UINT id) {
        HWND c = CreateWindowEx(0, cls, nullptr, WS_CHILD | WS_VISIBLE | style, x, y, w, h, m_parent,
                                reinterpret_cast<HMENU>(std::uintptr_t(id)), nullptr, nullptr);
        EXPECT_NE(c, nullptr);
        // The first paint has to happen before the log is cleared, or its custom-draw event would
        // be counted as the test's own.
        Pump();
        g_log.clear();
        return c;
    }
    // Events of one kind, in order.
    static std::vector<Event> Of(UINT msg) {
        // The events are copied, so a result stays valid after g_log is cleared.
        std::vector<Event> out;
        for (const Event& e : g_log)
            if (e.msg == msg) out.push_back(e);
        return out;
    }
    // Counts paints by their pre-paint stage, so further stages of one paint would not add to the
    // number. lastPos gets the position of the latest paint and is left alone when there was none,
    // which is why callers start it at -1.
    static int CustomDraws(int* lastPos = nullptr) {
        int n = 0;
        for (const Event& e : g_log)
            if (e.msg == WM_NOTIFY && e.code == NM_CUSTOMDRAW && e.stage == CDDS_PREPAINT) {
                ++n;
                if (lastPos) *lastPos = e.value;
            }
        return n;
    }
    static RECT Screen(HWND h, RECT r) {
        // A RECT is passed as its two corner points, hence the count of 2. The null target window
        // stands for the screen, which is what the injected mouse input expects.
        MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    HWND m_parent = nullptr;
};

// ---- trackbar ----------------------------------------------------------------

TEST_F(CommCtrlTest, TrackbarKeysMoveReportAndRepaintWithCustomDraw) {
    // Every case starts from position 50 with a line size of 3 and the default page of 20, so the
    // right arrow gives 50 + 3 = 53 and Page Up gives 50 - 20 = 30. Down and right raise the value
    // in both orientations.
    struct Case {
        UINT vk;
        UINT code;
        int pos;
    } cases[] = {
        {VK_RIGHT, TB_LINEDOWN, 53}, {VK_DOWN, TB_LINEDOWN, 53}, {VK_LEFT, TB_LINEUP, 47}, {VK_UP, TB_LINEUP, 47},
        {VK_NEXT, TB_PAGEDOWN, 70},  {VK_PRIOR, TB_PAGEUP, 30},  {VK_HOME, TB_TOP, 0},     {VK_END, TB_BOTTOM, 100},
    };
    for (DWORD style : {TBS_HORZ | TBS_AUTOTICKS, TBS_VERT | TBS_BOTH}) {
        // The control is 200 long on its own axis and 30 across it. The same table of keys serves
        // both styles, and only the scroll message differs.
        HWND tb = Make(TRACKBAR_CLASS, style, 20, 20, (style & TBS_VERT) ? 30 : 200, (style & TBS_VERT) ? 200 : 30, 7);
        const UINT scroll = (style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
        // A step of 3 differs from the default of 1, so the expected 53 and 47 also show that the
        // size set here is used.
        SendMessage(tb, TBM_SETLINESIZE, 0, 3);
        SetFocus(tb);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.vk);
            // Setting the position repaints too. That paint is pumped through and cleared, so what
            // is logged afterwards comes from the key alone.
            SendMessage(tb, TBM_SETPOS, TRUE, 50);
            Pump();
            g_log.clear();
            q5::ui::InjectKey(c.vk, true);
            q5::ui::InjectKey(c.vk, false);
            Pump();
            EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), c.pos);
            const auto s = Of(scroll);
            // This must be an ASSERT, because the lines below index the first two events. A key
            // press and release give one move code and one closing TB_ENDTRACK.
            ASSERT_EQ(s.size(), 2u);
            EXPECT_EQ(s[0].code, c.code);
            EXPECT_EQ(s[0].from, tb);
            EXPECT_EQ(s[1].code, TB_ENDTRACK);
            int seen = -1;
            EXPECT_GE(CustomDraws(&seen), 1);
            // The last paint has to show the new position. A control that painted before moving
            // would leave 50 here.
            EXPECT_EQ(seen, c.pos);
        }
        DestroyWindow(tb);
    }
}

TEST_F(CommCtrlTest, TrackbarClickOnChannelPagesTowardsThePointer) {
    HWND tb = Make(TRACKBAR_CLASS, TBS_HORZ, 20, 20, 200, 30, 7);
    SendMessage(tb, TBM_SETPOS, TRUE, 50);
    Pump();
    RECT thumb{}, channel{};
    // The thumb is measured once, at position 50, and these coordinates serve all three clicks
    // although the thumb moves in between.
    SendMessage(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    SendMessage(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    thumb = Screen(tb, thumb);
    channel = Screen(tb, channel);
    const int y = (channel.top + channel.bottom) / 2;
    struct Case {
        int x;
        UINT code;
        int pos;
    } cases[] = {{thumb.right + 10, TB_PAGEDOWN, 70}, {thumb.left - 10, TB_PAGEUP, 50}, {channel.left + 1, TB_PAGEUP, 30}};
    // The cases are chained. The click right of the thumb pages 50 to 70, the second lies left of
    // the thumb wherever it now stands and pages back to 50, and the one at the channel's start
    // pages to 30, not straight to 0.
    for (const Case& c : cases) {
        g_log.clear();
        q5::ui::InjectClick(c.x, y);
        Pump();
        EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), c.pos);
        const auto s = Of(WM_HSCROLL);
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0].code, c.code);
        EXPECT_EQ(s[1].code, TB_ENDTRACK);
        int seen = -1;
        EXPECT_GE(CustomDraws(&seen), 1);
        EXPECT_EQ(seen, c.pos);
    }
    // Nothing here calls SetFocus, so the focus must have come from the clicks.
    EXPECT_EQ(GetFocus(), tb);
}

TEST_F(CommCtrlTest, TrackbarThumbDragTracksThenSetsPosition) {
    HWND tb = Make(TRACKBAR_CLASS, TBS_HORZ, 20, 20, 200, 30, 7);
    RECT thumb{}, channel{};
    SendMessage(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    SendMessage(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    thumb = Screen(tb, thumb);
    channel = Screen(tb, channel);
    // With the thumb held at its centre, the pointer's place on the channel is the place of the
    // thumb's centre, so the middle of the channel means about 50 of 0 to 100.
    const int x = (thumb.left + thumb.right) / 2, y = (thumb.top + thumb.bottom) / 2;
    const int mid = (channel.left + channel.right) / 2;
    q5::ui::InjectMouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    q5::ui::InjectMouse(WM_MOUSEMOVE, mid, y, MK_LBUTTON);
    // The control ends at x = 220, so this move reaches it only through the mouse capture taken on
    // button down.
    q5::ui::InjectMouse(WM_MOUSEMOVE, 390, y + 40, MK_LBUTTON);  // far off the control: the end
    q5::ui::InjectMouse(WM_LBUTTONUP, 390, y + 40, 0);
    Pump();
    const auto s = Of(WM_HSCROLL);
    // Button down alone reports nothing. The four events are one TB_THUMBTRACK for each of the two
    // moves, then TB_THUMBPOSITION and TB_ENDTRACK on release.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].code, TB_THUMBTRACK);
    // Pixels do not map evenly onto positions, so the middle may be off by one. The far end is
    // clamped and therefore exact.
    EXPECT_NEAR(s[0].value, 50, 1);
    EXPECT_EQ(s[1].code, TB_THUMBTRACK);
    EXPECT_EQ(s[1].value, 100);
    EXPECT_EQ(s[2].code, TB_THUMBPOSITION);
    EXPECT_EQ(s[2].value, 100);
    EXPECT_EQ(s[3].code, TB_ENDTRACK);
    EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), 100);
    int seen = -1;
    EXPECT_GE(CustomDraws(&seen), 2);
    EXPECT_EQ(seen, 100);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(CommCtrlTest, TrackbarSetPosRepaintsAndRangeKeepsPositionInside) {
    CWnd* parent = CWnd::FromHandle(m_parent);
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_VERT | TBS_NOTICKS, CRect(10, 10, 40, 210), parent, 9));
    Pump();
    g_log.clear();
    slider.SetPos(42);  // redraws: the custom-draw signal follows at the next pump
    // SetPos marks the control for repainting but does not paint by itself, so nothing is logged
    // until the pump, which then brings exactly one paint.
    EXPECT_EQ(CustomDraws(), 0);
    Pump();
    int seen = -1;
    EXPECT_EQ(CustomDraws(&seen), 1);
    EXPECT_EQ(seen, 42);

    EXPECT_EQ(slider.GetPageSize(), 20);
    // Narrowing the range pulls the position from 42 down to the new maximum of 30. The page size
    // follows as (30 - 10) / 5 = 4, since none has been set yet.
    slider.SetRange(10, 30);
    EXPECT_EQ(slider.GetRangeMin(), 10);
    EXPECT_EQ(slider.GetRangeMax(), 30);
    EXPECT_EQ(slider.GetPos(), 30);
    EXPECT_EQ(slider.GetPageSize(), 4);  // a fifth of the range until set
    // The call returns the previous size. From here on the size is fixed, so the range -50 to 50
    // keeps 5 where the default would be 20.
    EXPECT_EQ(slider.SetPageSize(5), 4);
    slider.SetRange(-50, 50);
    EXPECT_EQ(slider.GetPageSize(), 5);
    slider.SetPos(-80);
    EXPECT_EQ(slider.GetPos(), -50);
    // This message packs both ends into 16-bit halves, so -5 travels as 0xFFFB and must be read
    // back with its sign. The position, -50 until now, is raised to the new minimum.
    slider.SendMessage(TBM_SETRANGE, FALSE, MAKELPARAM(unsigned(-5) & 0xFFFF, 5));
    EXPECT_EQ(slider.GetRangeMin(), -5);
    EXPECT_EQ(slider.GetPos(), -5);

    // The thumb runs down the channel as the position grows.
    CRect top, bottom, channel;
    slider.GetThumbRect(&top);
    // The first rectangle was taken at the minimum, -5, and the second is taken at the maximum, 5.
    // Between them only the place along the channel may change, so the left edges must agree.
    slider.SetPos(5);
    slider.GetThumbRect(&bottom);
    slider.GetChannelRect(&channel);
    EXPECT_LT(top.top, bottom.top);
    EXPECT_EQ(top.left, bottom.left);
    EXPECT_GE(top.CenterPoint().y, channel.top);
    EXPECT_LE(bottom.CenterPoint().y, channel.bottom);
    slider.DestroyWindow();
}

// A parent that answers the trackbar's custom drawing as told and records the stages.
struct Answer {
    // NMCUSTOMDRAW begins with the NMHDR, so the code can be read through it for any notification.
    // The other fields are read only once the code has proved to be custom draw.
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
        if (msg == WM_NOTIFY) {
            const auto* cd = reinterpret_cast<const NMCUSTOMDRAW*>(l);
            if (cd->hdr.code != NM_CUSTOMDRAW) return 0;
            // Item stages are logged by the part they name, and other stages by the stage itself,
            // so one list shows the order of both.
            stages.push_back(cd->dwDrawStage == CDDS_ITEMPREPAINT ? DWORD(cd->dwItemSpec) : cd->dwDrawStage);
            return cd->dwDrawStage == CDDS_PREPAINT ? answer : CDRF_DODEFAULT;
        }
        return DefWindowProc(h, msg, w, l);
    }
    // Static because the window procedure has no object to work on. The test sets the answer and
    // clears the stages before each paint.
    static inline LRESULT answer = 0;
    static inline std::vector<DWORD> stages;
};

// The parent may draw the control itself: skipping the default drawing
// leaves the parent's pixels, and the item stages name the three parts.
TEST_F(CommCtrlTest, TrackbarCustomDrawAnswersAreHonoured) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Answer::Proc;
    wc.lpszClassName = u"Q5CustomDrawParent";
    RegisterClass(&wc);
    HWND parent = CreateWindowEx(0, u"Q5CustomDrawParent", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    HWND tb = CreateWindowEx(0, TRACKBAR_CLASS, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 30, parent,
                             reinterpret_cast<HMENU>(std::uintptr_t(3)), nullptr, nullptr);
    // The stages after pre-paint arrive only when the answer to pre-paint asks for them, so the
    // first two answers each end the list after one entry.
    struct Case {
        LRESULT answer;
        std::vector<DWORD> stages;
    } cases[] = {
        {CDRF_DODEFAULT, {CDDS_PREPAINT}},
        {CDRF_SKIPDEFAULT, {CDDS_PREPAINT}},
        {CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT,
         {CDDS_PREPAINT, DWORD(TBCD_TICS), DWORD(TBCD_CHANNEL), DWORD(TBCD_THUMB), CDDS_POSTPAINT}},
    };
    for (const Case& c : cases) {
        // A paint still waiting from creation or from the previous case must go out under the old
        // answer, before the list is cleared.
        Pump();
        Answer::answer = c.answer;
        Answer::stages.clear();
        InvalidateRect(tb, nullptr, FALSE);
        Pump();
        EXPECT_EQ(Answer::stages, c.stages);
    }
    DestroyWindow(parent);
}

// The way windows of the program hear a slider: a message-map entry for its
// custom drawing, read as "the value changed".
class CSliderHost : public CWnd {
public:
    CSliderCtrl slider;
    std::vector<int> heard;
    // Filtering on pre-paint adds one value per paint. The position is read from the slider
    // member, as the notification does not hold it.
    void OnSliderDraw(NMHDR* n, LRESULT* r) {
        if (reinterpret_cast<NMCUSTOMDRAW*>(n)->dwDrawStage == CDDS_PREPAINT) heard.push_back(slider.GetPos());
        *r = CDRF_DODEFAULT;
    }
    DECLARE_MESSAGE_MAP()
};
// The id 11 has to match the one given to slider.Create, or the handler is not called.
BEGIN_MESSAGE_MAP(CSliderHost, CWnd)
    ON_NOTIFY(NM_CUSTOMDRAW, 11, &CSliderHost::OnSliderDraw)
END_MESSAGE_MAP()

TEST_F(CommCtrlTest, SliderValueChangesReachAMessageMapByCustomDraw) {
    CSliderHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr));
    ASSERT_TRUE(host.slider.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 210, 40), &host, 11));
    Pump();
    // Drops the value heard when the slider was first painted.
    host.heard.clear();
    host.slider.SetFocus();
    q5::ui::InjectKey(VK_RIGHT, true);
    q5::ui::InjectKey(VK_RIGHT, false);
    Pump();
    host.slider.SetPos(7);
    Pump();
    // The list has to match exactly. Focus, key down and key up come before one pump and together
    // give a single paint showing 1, the default step from 0. SetPos then adds 7.
    EXPECT_EQ(host.heard, (std::vector<int>{1, 7}));
    host.DestroyWindow();
}

// ---- progress bar --------------------------------------------------------------

TEST_F(CommCtrlTest, ProgressBarKeepsRangePositionAndSteps) {
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 30), CWnd::FromHandle(m_parent), 4));
    int lo = -1, hi = -1;
    bar.GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    struct Op {
        UINT msg;
        WPARAM w;
        LPARAM l;
        LRESULT result;  // the previous value the message returns
        int pos;         // the position afterwards
    } ops[] = {
        {PBM_SETPOS, 40, 0, 0, 40},
        {PBM_DELTAPOS, 25, 0, 40, 65},
        {PBM_SETPOS, 500, 0, 65, 100},  // clamped
        {PBM_SETSTEP, 30, 0, 10, 100},
        {PBM_STEPIT, 0, 0, 100, 30},    // past the end it starts over
        {PBM_STEPIT, 0, 0, 30, 60},
        {PBM_SETRANGE, 0, MAKELPARAM(10, 50), MAKELPARAM(0, 100), 50},
        {PBM_SETRANGE32, WPARAM(-20), 20, MAKELPARAM(10, 50), 20},
        {PBM_DELTAPOS, WPARAM(-100), 0, 20, -20},
    };
    // Each step starts from the state the one before left. From 100 a step of 30 passes the end
    // and leaves 30. The range 10 to 50 then pulls 60 down to 50, the next range pulls it to 20,
    // and 20 - 100 stops at -20.
    for (const Op& o : ops) {
        SCOPED_TRACE(o.msg);
        EXPECT_EQ(bar.SendMessage(o.msg, o.w, o.l), o.result);
        EXPECT_EQ(bar.GetPos(), o.pos);
    }
    PBRANGE r{};
    // With FALSE the message returns the high end, while the structure receives both ends.
    EXPECT_EQ(bar.SendMessage(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&r)), 20);
    EXPECT_EQ(r.iLow, -20);
    EXPECT_EQ(r.iHigh, 20);

    // Drawn as a filled part: half way fills the left half only.
    bar.SetRange32(0, 100);
    bar.SetPos(50);
    Pump();
    const COLORREF c = GetSysColor(COLOR_HIGHLIGHT);
    // COLORREF keeps red in its lowest byte and the screen keeps it in the highest of the three,
    // so RGB(1, 2, 3), which is 0x030201, becomes 0x010203.
    const uint32_t fill = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);  // screen order
    // The bar covers x from 10 to 110, so half of it ends near 60. The pixel at 30 is filled and
    // the one at 90 is not.
    EXPECT_EQ(q5::ui::GetScreen()->Get(30, 20), fill);
    EXPECT_NE(q5::ui::GetScreen()->Get(90, 20), fill);
    bar.DestroyWindow();

    CProgressCtrl up;  // vertical: fills from the bottom
    ASSERT_TRUE(up.Create(WS_CHILD | WS_VISIBLE | PBS_VERTICAL, CRect(200, 10, 220, 110), CWnd::FromHandle(m_parent), 6));
    up.SetPos(50);
    Pump();
    // Here the bar covers y from 10 to 110 and fills upwards, so the filled half starts near 60
    // and holds y = 90 but not y = 30.
    EXPECT_EQ(q5::ui::GetScreen()->Get(210, 90), fill);
    EXPECT_NE(q5::ui::GetScreen()->Get(210, 30), fill);
    up.DestroyWindow();
}

// ---- tab control ---------------------------------------------------------------

class TabTest : public CommCtrlTest {
protected:
    // Adds three tabs carrying the data 100, 101 and 102. The log is cleared again at the end, as
    // Make cleared it before the tabs went in.
    void SetUp() override {
        CommCtrlTest::SetUp();
        m_tab = Make(WC_TABCONTROL, 0, 10, 10, 300, 200, 5);
        m_ctrl.Attach(m_tab);
        const char16_t* names[] = {u"One", u"Two", u"Three"};
        for (int i = 0; i < 3; ++i) EXPECT_EQ(m_ctrl.InsertItem(TCIF_TEXT | TCIF_PARAM, i, names[i], 0, 100 + i), i);
        g_log.clear();
    }
    void TearDown() override {
        // The wrapper lets go of the handle before the base destroys the parent and the tab
        // control with it.
        m_ctrl.Detach();
        CommCtrlTest::TearDown();
    }
    // Custom-draw events are left out, so the result does not depend on how often the control
    // painted.
    std::vector<UINT> TabCodes() const {
        std::vector<UINT> out;
        for (const Event& e : Of(WM_NOTIFY))
            if (e.from == m_tab && e.code != NM_CUSTOMDRAW) out.push_back(e.code);
        return out;
    }
    void ClickTab(int i) {
        RECT r{};
        // A failed assertion here ends this helper but not the test that called it.
        ASSERT_TRUE(m_ctrl.GetItemRect(i, &r));
        r = Screen(m_tab, r);
        q5::ui::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        Pump();
    }
    HWND m_tab = nullptr;
    CTabCtrl m_ctrl;
};

TEST_F(TabTest, ItemsKeepTextAndDataAndTheFirstIsChosen) {
    EXPECT_EQ(m_ctrl.GetItemCount(), 3);
    EXPECT_EQ(m_ctrl.GetCurSel(), 0);
    // Room for three characters and the closing null, so "Three" comes back as "Thr".
    char16_t buffer[4];
    TCITEM item{TCIF_TEXT | TCIF_PARAM, 0, 0, buffer, 4, 0, 0};
    ASSERT_TRUE(m_ctrl.GetItem(2, &item));
    EXPECT_EQ(std::u16string(buffer), u"Thr");  // cut to the buffer
    EXPECT_EQ(item.lParam, 102);
    // The mask names the text alone, so the zero in the data field is ignored and the tab keeps
    // its 102.
    TCITEM change{TCIF_TEXT, 0, 0, const_cast<LPTSTR>(u"Six"), 0, 0, 0};
    ASSERT_TRUE(m_ctrl.SetItem(2, &change));
    ASSERT_TRUE(m_ctrl.GetItem(2, &item));
    EXPECT_EQ(std::u16string(buffer), u"Six");
    EXPECT_EQ(item.lParam, 102);
    EXPECT_FALSE(m_ctrl.GetItem(3, &item));

    // Rectangles run left to right without overlap; hit tests find them.
    RECT a{}, b{};
    m_ctrl.GetItemRect(0, &a);
    m_ctrl.GetItemRect(1, &b);
    EXPECT_LE(a.right, b.left);
    // The middle of the second tab must give index 1. The tabs have no images, so the part hit is
    // the label.
    TCHITTESTINFO hit{{(b.left + b.right) / 2, (b.top + b.bottom) / 2}, 0};
    EXPECT_EQ(m_ctrl.HitTest(&hit), 1);
    EXPECT_EQ(hit.flags & TCHT_ONITEM, TCHT_ONITEMLABEL);

    // The display area lies below the tabs, inside the control, and back again.
    RECT area{0, 0, 300, 200};
    // FALSE turns the control's rectangle into the display area and TRUE does the reverse. The
    // round trip must restore 0, 0, 300, 200 exactly.
    m_ctrl.AdjustRect(FALSE, &area);
    EXPECT_GE(area.top, a.bottom);
    EXPECT_GT(area.left, 0);
    EXPECT_LT(area.right, 300);
    m_ctrl.AdjustRect(TRUE, &area);
    EXPECT_EQ(CRect(area), CRect(0, 0, 300, 200));

    // Deleting shifts the selection; deleting the chosen one leaves none.
    m_ctrl.SetCurSel(2);
    // Tab 2 is chosen, and removing tab 0 makes the same tab number 1. Deleting number 1 then
    // removes the chosen tab itself, which gives -1 although one tab is left.
    EXPECT_TRUE(m_ctrl.DeleteItem(0));
    EXPECT_EQ(m_ctrl.GetCurSel(), 1);
    EXPECT_TRUE(m_ctrl.DeleteItem(1));
    EXPECT_EQ(m_ctrl.GetCurSel(), -1);
    EXPECT_TRUE(m_ctrl.DeleteAllItems());
    EXPECT_EQ(m_ctrl.GetItemCount(), 0);
    EXPECT_TRUE(TabCodes().empty());  // no user choice, no notification
}

TEST_F(TabTest, ClickAndKeysAskThenChange) {
    ClickTab(2);
    EXPECT_EQ(m_ctrl.GetCurSel(), 2);
    EXPECT_EQ(m_ctrl.GetCurFocus(), 2);
    EXPECT_EQ(TabCodes(), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_EQ(GetFocus(), m_tab);

    g_log.clear();
    ClickTab(2);  // the chosen tab again: nothing to change
    EXPECT_TRUE(TabCodes().empty());

    // The cases are chained from tab 2. The third one presses left on tab 0, where the choice
    // neither wraps round nor asks the parent. A real move gives two notifications, the question
    // and the change.
    struct Case {
        UINT vk;
        int sel;
        size_t notes;
    } keys[] = {{VK_LEFT, 1, 2}, {VK_LEFT, 0, 2}, {VK_LEFT, 0, 0}, {VK_RIGHT, 1, 2}};
    for (const Case& c : keys) {
        g_log.clear();
        q5::ui::InjectKey(c.vk, true);
        q5::ui::InjectKey(c.vk, false);
        Pump();
        EXPECT_EQ(m_ctrl.GetCurSel(), c.sel);
        EXPECT_EQ(TabCodes().size(), c.notes);
    }

    // A refusal keeps the tab.
    g_log.clear();
    g_refuseChange = true;
    ClickTab(2);
    // The click and the key both aim at tab 2 from tab 1. Each asks once and is refused, so no
    // TCN_SELCHANGE follows.
    q5::ui::InjectKey(VK_RIGHT, true);
    Pump();
    EXPECT_EQ(m_ctrl.GetCurSel(), 1);
    EXPECT_EQ(TabCodes(), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGING}));

    // The program's own choice is silent; moving the focus of tabs chooses and asks.
    g_refuseChange = false;
    g_log.clear();
    // SetCurSel returns the tab chosen before, which is still 1 after the two refusals.
    EXPECT_EQ(m_ctrl.SetCurSel(0), 1);
    EXPECT_TRUE(TabCodes().empty());
    m_ctrl.SetCurFocus(2);
    EXPECT_EQ(m_ctrl.GetCurSel(), 2);
    // No pump comes before this check, so both notifications must have been sent from inside
    // SetCurFocus.
    EXPECT_EQ(TabCodes(), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
}

} // namespace
