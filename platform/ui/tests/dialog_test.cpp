// Dialogs from templates: layout in dialog units, modal loops (nested),
// Enter and Escape, owners disabled while a dialog is up, DDX_Control.
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using q5::ui::DialogItem;
using q5::ui::DialogTemplate;

constexpr UINT kOuter = 500, kInner = 501;

LRESULT CALLBACK PlainControl(HWND h, UINT msg, WPARAM w, LPARAM l) { return DefWindowProc(h, msg, w, l); }

class Dialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = PlainControl;
        wc.lpszClassName = u"Q5Plain";
        RegisterClass(&wc);
        DialogTemplate outer;
        outer.id = kOuter;
        outer.caption = u"Внешний";
        outer.fontFace = u"Q5 Test Fixed";
        outer.fontSize = 8;
        outer.cx = 100;
        outer.cy = 60;
        outer.items = {DialogItem{u"Q5Plain", 10, u"", 8, 8, 40, 16, WS_VISIBLE | WS_TABSTOP},
                       DialogItem{u"Q5Plain", 11, u"", 8, 30, 40, 16, WS_VISIBLE | WS_TABSTOP}};
        q5::ui::RegisterDialogTemplate(outer);
        DialogTemplate inner = outer;
        inner.id = kInner;
        inner.items.clear();
        q5::ui::RegisterDialogTemplate(inner);
    }
    void SetUp() override { q5::SetScreenSize(640, 480); }
    void TearDown() override { q5::ui::SetModalHook(nullptr); }
};

class CBound : public CDialog {
public:
    explicit CBound(UINT id) : CDialog(id) {}
    CWnd first;
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 10, first); }
};

TEST_F(Dialogs, TemplateUnitsBecomePixelsFromTheFont) {
    CBound dlg(kOuter);
    int x = -1, y = -1;
    bool bound = false;
    q5::ui::SetModalHook([&](HWND h, UINT id) {
        EXPECT_EQ(id, kOuter);
        RECT r{};
        GetWindowRect(GetDlgItem(h, 11), &r);
        POINT p{r.left, r.top};
        ScreenToClient(h, &p);
        x = p.x;
        y = p.y;
        bound = dlg.first.m_hWnd == GetDlgItem(h, 10);
        EXPECT_EQ(GetFocus(), GetDlgItem(h, 10));  // the first tab stop
        ::EndDialog(h, 0);
    });
    dlg.DoModal();
    // 8 x 30 dialog units with base units 6 x 11 (the fixed test face at 8 points).
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 41);
    EXPECT_TRUE(bound);
}

TEST_F(Dialogs, EnterAndEscapeEndTheDialogThroughOkAndCancel) {
    for (UINT key : {VK_RETURN, VK_ESCAPE}) {
        CDialog dlg(kOuter);
        q5::ui::SetModalHook([&](HWND, UINT) { q5::ui::InjectKey(key, true); });
        EXPECT_EQ(dlg.DoModal(), key == VK_RETURN ? IDOK : IDCANCEL);
        EXPECT_EQ(dlg.m_hWnd, nullptr);
    }
}

TEST_F(Dialogs, NestedModalLoopsEndInOrderAndOwnersComeBack) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
    std::vector<std::string> order;
    bool ownerDisabledInside = false;
    CDialog outer(kOuter, &owner);
    q5::ui::SetModalHook([&](HWND h, UINT id) {
        if (id == kOuter) {
            ownerDisabledInside = !owner.IsWindowEnabled();
            CDialog inner(kInner, CWnd::FromHandle(h));
            // The inner dialog ends from a message handled in its own loop.
            q5::ui::SetModalHook([&](HWND ih, UINT) { PostMessage(ih, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0); });
            const INT_PTR r = inner.DoModal();
            order.push_back("inner " + std::to_string(r));
            EXPECT_FALSE(IsWindowEnabled(h) == FALSE);  // the outer dialog is usable again
            PostMessage(h, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
        }
    });
    const INT_PTR r = outer.DoModal();
    order.push_back("outer " + std::to_string(r));
    EXPECT_EQ(order, (std::vector<std::string>{"inner 2", "outer 1"}));
    EXPECT_TRUE(ownerDisabledInside);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(CDialog(9999).DoModal(), -1);  // no such template
}

// A modal dialog stands for the window the user opened it from, whatever
// parent its code names: from a view the main window runs, a dialog that
// names the main window, a control of the view or nothing stands for the
// view and disables it (not only the main window behind it); one opened
// from that dialog stands for the dialog. A window the code names that
// stands in front of the active one keeps its dialog.
TEST_F(Dialogs, AModalDialogStandsForTheWindowItWasOpenedFrom) {
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"Главное", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    q5::SetMainWindow(main.m_hWnd);
    ::SetActiveWindow(main.m_hWnd);
    struct Opened {
        HWND owner = nullptr;
        bool ownerEnabled = true;
    };
    // Runs a dialog naming `parent` (a handle, or none) and tells what it stood for.
    const auto open = [](HWND parent) {
        Opened seen;
        CDialog dialog(kInner, parent ? CWnd::FromHandle(parent) : nullptr);
        q5::ui::SetModalHook([&](HWND h, UINT) {
            seen.owner = ::GetWindow(h, GW_OWNER);
            seen.ownerEnabled = ::IsWindowEnabled(seen.owner) != FALSE;
            ::EndDialog(h, IDOK);
        });
        dialog.DoModal();
        return seen;
    };
    HWND viewSeen = nullptr;
    std::vector<std::string> faults;
    CDialog view(kOuter);
    q5::ui::SetModalHook([&](HWND v, UINT) {
        viewSeen = v;
        const HWND control = ::GetDlgItem(v, 10);
        for (const auto& [named, what] : std::vector<std::pair<HWND, std::string>>{
                 {main.m_hWnd, "the main window"}, {control, "a control of the view"}, {nullptr, "nothing"}}) {
            const Opened seen = open(named);
            if (seen.owner != v || seen.ownerEnabled) faults.push_back("naming " + what);
            if (!::IsWindowEnabled(v)) faults.push_back("the view stays disabled after naming " + what);
        }
        // From a dialog opened from the view, one that names the main window.
        HWND outerSeen = nullptr;
        Opened inner;
        CDialog outer(kOuter, &main);
        q5::ui::SetModalHook([&](HWND o, UINT) {
            outerSeen = o;
            inner = open(main.m_hWnd);
            ::EndDialog(o, IDOK);
        });
        outer.DoModal();
        if (!outerSeen || inner.owner != outerSeen || inner.ownerEnabled) faults.push_back("from a dialog");
        ::EndDialog(v, IDOK);
    });
    view.DoModal();
    ASSERT_NE(viewSeen, nullptr);
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << all;
    EXPECT_TRUE(main.IsWindowEnabled());
    // A window of the main window's that the code names, in front of the
    // active main window, keeps its dialog.
    CWnd tool;
    ASSERT_TRUE(tool.CreateEx(0, nullptr, u"Набор", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, main.m_hWnd, nullptr));
    ::SetActiveWindow(main.m_hWnd);
    const Opened seen = open(tool.m_hWnd);
    EXPECT_EQ(seen.owner, tool.m_hWnd);
    EXPECT_TRUE(tool.IsWindowEnabled());
    tool.DestroyWindow();
    q5::SetMainWindow(nullptr);
    main.DestroyWindow();
}

TEST_F(Dialogs, ModelessDialogStaysUntilDestroyed) {
    DialogTemplate t;
    t.id = 502;
    t.style = WS_POPUP | WS_VISIBLE | WS_BORDER;
    t.fontFace = u"Q5 Test Fixed";
    t.cx = 40;
    t.cy = 20;
    q5::ui::RegisterDialogTemplate(t);
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(502));
    EXPECT_TRUE(dlg.IsWindowVisible());
    dlg.EndDialog(IDOK);
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_TRUE(IsWindow(dlg.m_hWnd));
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// Records the window's first messages and what PreSubclassWindow saw; it
// takes the sizing frame away and the help button on, as the windows do.
class CStyled : public CDialog {
public:
    explicit CStyled(UINT id) : CDialog(id) {}
    std::vector<std::string> seen;
    DWORD styleAtInit = 0, exStyleAtInit = 0;
    void PreSubclassWindow() override {
        seen.push_back(m_hWnd ? "subclass" : "subclass without window");
        ModifyStyle(WS_THICKFRAME, 0);
        ModifyStyleEx(0, WS_EX_CONTEXTHELP);
        CDialog::PreSubclassWindow();
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_NCCREATE) seen.push_back("nccreate");
        if (msg == WM_CREATE) seen.push_back("create");
        return CDialog::WindowProc(msg, w, l);
    }
    BOOL OnInitDialog() override {
        seen.push_back("init");
        styleAtInit = GetStyle();
        exStyleAtInit = GetExStyle();
        return CDialog::OnInitDialog();
    }
};

TEST_F(Dialogs, PreSubclassWindowRunsOncePerWindowBeforeItsFirstMessage) {
    DialogTemplate t;
    t.id = 503;
    t.style = WS_POPUP | WS_CAPTION | WS_THICKFRAME;
    t.fontFace = u"Q5 Test Fixed";
    t.cx = 40;
    t.cy = 20;
    q5::ui::RegisterDialogTemplate(t);
    const std::vector<std::string> once{"subclass", "nccreate", "create", "init"};

    CStyled modal(503);
    q5::ui::SetModalHook([](HWND h, UINT) { ::EndDialog(h, IDOK); });
    EXPECT_EQ(modal.DoModal(), IDOK);
    EXPECT_EQ(modal.seen, once);
    EXPECT_EQ(modal.styleAtInit & WS_THICKFRAME, 0u);
    EXPECT_TRUE(modal.exStyleAtInit & WS_EX_CONTEXTHELP);
    // The same object run again gets a new window: once more, once.
    modal.seen.clear();
    EXPECT_EQ(modal.DoModal(), IDOK);
    EXPECT_EQ(modal.seen, once);

    CStyled modeless(503);
    ASSERT_TRUE(modeless.Create(503));
    EXPECT_EQ(modeless.seen, once);
    EXPECT_EQ(modeless.GetStyle() & WS_THICKFRAME, 0u);
    modeless.DestroyWindow();
    EXPECT_EQ(modeless.seen, once);  // destruction calls nothing more
}

} // namespace
