// CWnd: message maps, command and notification routing with reflection,
// subclassing and the window DCs.
#include "control_fixture.h"

#include <platform/ui.h>

#include <gtest/gtest.h>

namespace {

using q5::test::Pump;

// Two codes for the two routes: CChild handles the first by reflection, CParent handles the second
// by its own map entry.
constexpr UINT kNotifyA = 100, kNotifyB = 101;

class CChild : public CWnd {
public:
    int reflected = 0;
    // The value stored through r becomes the result of the SendMessage that delivered the
    // notification, so 7 proves the child answered.
    void OnReflect(NMHDR*, LRESULT* r) {
        ++reflected;
        *r = 7;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CChild, CWnd)
    ON_NOTIFY_REFLECT(kNotifyA, &CChild::OnReflect)
END_MESSAGE_MAP()

class CParent : public CWnd {
public:
    int clicks = 0, commands = 0, notified = 0, painted = 0;
    CPoint last;
    afx_msg void OnLButtonDown(UINT, CPoint p) {
        ++clicks;
        last = p;
    }
    afx_msg void OnPaint() {
        // Must be created even if nothing is drawn: it begins the paint and its destructor ends
        // it. Without it the window would stay invalid and be painted again and again.
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, RGB(0, 128, 0));
        ++painted;
    }
    void OnButton() { ++commands; }
    void OnNotifyB(NMHDR*, LRESULT* r) {
        ++notified;
        *r = 9;
    }
    // The return value goes back to the sender unchanged, so 21 sent gives 42.
    afx_msg LRESULT OnUser(WPARAM w, LPARAM) { return LRESULT(w * 2); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CParent, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_PAINT()
    ON_BN_CLICKED(200, &CParent::OnButton)
    ON_NOTIFY(kNotifyB, 300, &CParent::OnNotifyB)
    ON_MESSAGE(WM_USER + 5, &CParent::OnUser)
END_MESSAGE_MAP()

class WndTest : public ::testing::Test {
protected:
    void SetUp() override { q5::SetScreenSize(320, 240); }
    // Empties the queue, so messages left by one test do not run during the next.
    void TearDown() override { Pump(); }
};

TEST_F(WndTest, MessageMapRoutesHandlersCommandsAndNotifications) {
    CParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"Parent", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    // The handle leads back to this very object, not to a temporary wrapper, and handlers with
    // state depend on that.
    EXPECT_EQ(CWnd::FromHandle(parent.m_hWnd), &parent);
    Pump();
    EXPECT_EQ(parent.painted, 1);
    EXPECT_EQ(q5::ui::GetScreen()->Get(50, 50), 0x008000u);

    q5::ui::InjectClick(30, 40);
    Pump();
    EXPECT_EQ(parent.clicks, 1);
    // The window sits at the screen's origin and has no border, so screen and client coordinates
    // are the same here.
    EXPECT_EQ(parent.last, CPoint(30, 40));

    parent.SendMessage(WM_COMMAND, MAKEWPARAM(200, BN_CLICKED), 0);
    // The map matches the control id as well as the code, so 201 finds no entry and commands stays
    // at 1.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(201, BN_CLICKED), 0);  // nobody's
    EXPECT_EQ(parent.commands, 1);
    EXPECT_EQ(parent.SendMessage(WM_USER + 5, 21, 0), 42);

    CChild child;
    ASSERT_TRUE(child.Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 300));
    // The first field names the sender, and that is the window a notification is reflected to. The
    // parent has no entry for this code, so the child's 7 comes back.
    NMHDR a{child.m_hWnd, 300, kNotifyA};
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 300, reinterpret_cast<LPARAM>(&a)), 7);  // reflected to the child
    NMHDR b{child.m_hWnd, 300, kNotifyB};
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 300, reinterpret_cast<LPARAM>(&b)), 9);  // the parent's own
    EXPECT_EQ(child.reflected, 1);
    EXPECT_EQ(parent.notified, 1);
    EXPECT_EQ(parent.GetDlgItem(300), &child);
    EXPECT_EQ(child.GetParent(), &parent);
}

// Stands for a window class with behaviour of its own: the 123 can come only from here, as
// CParent's map has no entry for that message.
LRESULT CALLBACK CountingProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_USER + 9) return 123;
    return DefWindowProc(h, msg, w, l);
}

TEST_F(WndTest, SubclassingKeepsTheClassBehaviourForUnhandledMessages) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = u"Q5Counting";
    RegisterClass(&wc);
    HWND h = CreateWindowEx(0, u"Q5Counting", u"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    CParent wrapper;
    ASSERT_TRUE(wrapper.SubclassWindow(h));
    EXPECT_EQ(::SendMessage(h, WM_USER + 9, 0, 0), 123);  // the class procedure answers
    // CParent's handler doubles 4 to 8, where the class procedure would have passed the message to
    // DefWindowProc.
    EXPECT_EQ(::SendMessage(h, WM_USER + 5, 4, 0), 8);    // the map answers
    // One window can have one permanent object, and wrapper already holds this handle.
    EXPECT_FALSE(CWnd().SubclassWindow(h));                // already taken
    wrapper.DestroyWindow();
    EXPECT_EQ(wrapper.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(h));
}

// Counts PreSubclassWindow and tells whether it came before WM_NCCREATE.
class CCounted : public CWnd {
public:
    int subclassed = 0, created = 0, subclassedBeforeCreate = 0;
    void PreSubclassWindow() override {
        ++subclassed;
        // Changing the style here needs a live handle, so the later WS_BORDER check shows that the
        // object was attached by the time of the call.
        ModifyStyle(0, WS_BORDER);
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_NCCREATE) {
            ++created;
            // Keeps the count as it stood when WM_NCCREATE came: 1 means PreSubclassWindow ran
            // first, 0 would mean it came later.
            subclassedBeforeCreate = subclassed;
        }
        return CWnd::WindowProc(msg, w, l);
    }
};

TEST_F(WndTest, PreSubclassWindowOncePerWindowFromCreateAndFromSubclassing) {
    CCounted created;
    ASSERT_TRUE(created.CreateEx(0, nullptr, u"c", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(created.subclassed, 1);
    EXPECT_EQ(created.subclassedBeforeCreate, 1);
    EXPECT_TRUE(created.GetStyle() & WS_BORDER);
    created.SendMessage(WM_USER + 1);  // later messages call nothing more
    created.DestroyWindow();
    EXPECT_EQ(created.subclassed, 1);
    // A child through Create, the object reused for a second window.
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    // DestroyWindow left the object without a handle, so it can take a new window; the count goes
    // from 1 to 2, one call for each window.
    ASSERT_TRUE(created.Create(nullptr, u"", 0, CRect(0, 0, 5, 5), &parent, 7));
    EXPECT_EQ(created.subclassed, 2);

    HWND raw = CreateWindowEx(0, AfxRegisterWndClass(0), u"raw", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    CCounted wrapper;
    ASSERT_TRUE(wrapper.SubclassWindow(raw));
    ::SendMessage(raw, WM_USER + 1, 0, 0);
    EXPECT_EQ(wrapper.subclassed, 1);
    // WM_NCCREATE had gone to the raw window before the wrapper was attached, so the wrapper never
    // sees it.
    EXPECT_EQ(wrapper.created, 0);
    wrapper.DestroyWindow();
    EXPECT_EQ(wrapper.subclassed, 1);
    parent.DestroyWindow();
}

TEST_F(WndTest, StylesTextFontsAndTemporaryWrappers) {
    CWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, u"Title", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    // The result tells whether a style bit changed, not whether the call worked, so the same call
    // repeated below gives FALSE.
    EXPECT_TRUE(w.ModifyStyle(0, WS_BORDER));
    EXPECT_TRUE(w.GetStyle() & WS_BORDER);
    EXPECT_FALSE(w.ModifyStyle(0, WS_BORDER));  // nothing changed
    w.SetWindowText(u"Новое");
    CString text;
    w.GetWindowText(text);
    EXPECT_EQ(text, CString(u"Новое"));
    CFont font;
    font.CreatePointFont(90, u"Tahoma");
    w.SetFont(&font, FALSE);
    // Compares handles rather than CFont addresses, since GetFont may return a different object
    // around the same font.
    EXPECT_EQ(w.GetFont()->m_hObject, font.m_hObject);

    HWND raw = CreateWindowEx(0, AfxRegisterWndClass(0), u"raw", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    CWnd* temp = CWnd::FromHandle(raw);
    EXPECT_EQ(temp->m_hWnd, raw);
    // Asking again gives the same temporary object while it lives.
    EXPECT_EQ(CWnd::FromHandle(raw), temp);
    // The permanent lookup does not create a wrapper, and the temporary one is not found by it.
    EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
    // Destroyed by its handle, because no permanent object owns this window.
    DestroyWindow(raw);
}

} // namespace
