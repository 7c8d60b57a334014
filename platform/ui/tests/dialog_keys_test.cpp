// Keyboard in dialogs: Tab and Shift+Tab over the tab stops, arrows within a
// group of radio buttons; Esc and Enter on a page of a tabbed dialog.
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using q5::ui::DialogItem;
using q5::ui::DialogTemplate;

constexpr UINT kKeys = 520;
enum : UINT { kRadio1 = 10, kRadio2, kRadio3, kEdit = 20, kOff = 21, kPlain = 22 };

class DialogKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        DialogTemplate t;
        t.id = kKeys;
        t.style = WS_POPUP | WS_VISIBLE;
        t.fontFace = u"Q5 Test Fixed";
        t.cx = 160;
        t.cy = 120;
        const DWORD radio = WS_VISIBLE | BS_AUTORADIOBUTTON;
        t.items = {
            DialogItem{u"BUTTON", kRadio1, u"A", 4, 4, 40, 10, radio | WS_GROUP | WS_TABSTOP},
            DialogItem{u"BUTTON", kRadio2, u"B", 4, 16, 40, 10, radio},
            DialogItem{u"BUTTON", kRadio3, u"C", 4, 28, 40, 10, radio},
            DialogItem{u"EDIT", kEdit, u"", 4, 40, 60, 12, WS_VISIBLE | WS_GROUP | WS_TABSTOP},
            DialogItem{u"BUTTON", kOff, u"Off", 4, 56, 40, 12, WS_VISIBLE | WS_DISABLED | WS_TABSTOP},
            DialogItem{u"STATIC", kPlain, u"x", 4, 70, 40, 12, WS_VISIBLE | WS_GROUP},
            DialogItem{u"BUTTON", IDOK, u"OK", 4, 84, 40, 12, WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
            DialogItem{u"BUTTON", IDCANCEL, u"Cancel", 50, 84, 40, 12, WS_VISIBLE | WS_TABSTOP},
        };
        q5::ui::RegisterDialogTemplate(t);
    }
    void SetUp() override {
        q5::SetScreenSize(640, 480);
        ASSERT_TRUE(dlg.Create(kKeys));
        CheckRadioButton(dlg.m_hWnd, kRadio1, kRadio3, kRadio1);
    }
    void TearDown() override { dlg.DestroyWindow(); }

    // Presses a key (with Shift held when asked), running the dialog's
    // messages after each change: the key state is the injection's.
    void Press(UINT vk, bool shift = false) {
        auto key = [&](UINT k, bool down) {
            q5::ui::InjectKey(k, down);
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
                if (!IsDialogMessage(dlg.m_hWnd, &m)) DispatchMessage(&m);
        };
        if (shift) key(VK_SHIFT, true);
        key(vk, true);
        key(vk, false);
        if (shift) key(VK_SHIFT, false);
    }
    int Focus() const { return GetDlgCtrlID(GetFocus()); }
    int Checked() const {
        for (int id : {kRadio1, kRadio2, kRadio3})
            if (IsDlgButtonChecked(dlg.m_hWnd, id)) return id;
        return 0;
    }
    CDialog dlg;
};

class CDisablesFirst : public CDialog {
public:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        GetDlgItem(kRadio1)->EnableWindow(FALSE);
        return TRUE;
    }
};

TEST_F(DialogKeys, InitialFocusSkipsWhatInitDialogDisabled) {
    EXPECT_EQ(Focus(), int(kRadio1));  // the plain dialog: its first tab stop
    CDisablesFirst other;
    ASSERT_TRUE(other.Create(kKeys));
    EXPECT_EQ(GetFocus(), other.GetDlgItem(kEdit)->m_hWnd);
    other.DestroyWindow();
}

TEST_F(DialogKeys, TabAndArrowsMoveTheFocusAsInWindows) {
    ASSERT_EQ(Focus(), int(kRadio1));
    struct Step {
        UINT vk;
        bool shift;
        int focus;    // control with the focus afterwards
        int checked;  // radio button checked afterwards
    } steps[] = {
        {VK_DOWN, false, kRadio2, kRadio2},   // arrows choose within the group
        {VK_RIGHT, false, kRadio3, kRadio3},
        {VK_DOWN, false, kRadio1, kRadio1},   // and wrap at its end
        {VK_UP, false, kRadio3, kRadio3},
        {VK_TAB, false, kEdit, kRadio3},      // Tab leaves the group
        {VK_DOWN, false, kEdit, kRadio3},     // the edit keeps its arrows
        {VK_TAB, false, IDOK, kRadio3},       // disabled and non-tab-stop controls are passed over
        {VK_TAB, false, IDCANCEL, kRadio3},
        {VK_TAB, false, kRadio3, kRadio3},    // back into the group: on its checked button
        {VK_TAB, true, IDCANCEL, kRadio3},    // Shift+Tab goes back
        {VK_RIGHT, false, IDOK, kRadio3},     // arrows move among push buttons of a group too
    };
    for (const Step& s : steps) {
        Press(s.vk, s.shift);
        EXPECT_EQ(Focus(), s.focus) << "key " << s.vk;
        EXPECT_EQ(Checked(), s.checked) << "key " << s.vk;
    }
}

TEST_F(DialogKeys, GroupAndTabQueriesFromOutsideAndAtTheEnds) {
    HWND h = dlg.m_hWnd;
    EXPECT_EQ(GetNextDlgTabItem(h, nullptr, FALSE), GetDlgItem(h, kRadio1));
    EXPECT_EQ(GetNextDlgTabItem(h, nullptr, TRUE), GetDlgItem(h, IDCANCEL));
    // From a control without a tab stop, the next stop after it.
    EXPECT_EQ(GetNextDlgTabItem(h, GetDlgItem(h, kRadio2), FALSE), GetDlgItem(h, kEdit));
    EXPECT_EQ(GetNextDlgGroupItem(h, GetDlgItem(h, kRadio1), TRUE), GetDlgItem(h, kRadio3));
    // A group of one: itself.
    EXPECT_EQ(GetNextDlgGroupItem(h, GetDlgItem(h, kPlain), FALSE), GetDlgItem(h, kPlain));
    // The edit's group holds the disabled button, which is passed over.
    EXPECT_EQ(GetNextDlgGroupItem(h, GetDlgItem(h, kEdit), FALSE), GetDlgItem(h, kEdit));
}

// A tabbed dialog as the settings dialogs make one: a page (a child dialog)
// on the dialog's tab control. Esc and Enter on a control of the page are
// the dialog's, as a property sheet's: the dialog closes as a whole (or
// takes the key as it takes it on its own controls), and the page is never
// hidden, which left an empty tab.
constexpr UINT kSheet = 521, kPage = 522;
enum : UINT { kTabs = 30, kPageEdit = 40, kPageList = 41, kPagePush = 42, kPageNext = 43 };

class CPageOfSheet : public CDialog {
public:
    BOOL OnCommand(WPARAM w, LPARAM l) override {
        if (LOWORD(w) == kPagePush) ++pushed;
        return CDialog::OnCommand(w, l);
    }
    // A cancel that reaches the page ends a modal sheet too, so that a run
    // where the page takes Esc ends instead of waiting for ever.
    void OnCancel() override {
        ++cancels;
        if (sheet) sheet->EndDialog(IDCANCEL);
        else CDialog::OnCancel();
    }
    CDialog* sheet = nullptr;
    int pushed = 0, cancels = 0;
};

class CSheetOfPages : public CDialog {
public:
    CSheetOfPages() : CDialog(kSheet) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        page.Create(kPage, GetDlgItem(kTabs));
        page.GetDlgItem(kPageEdit)->SetFocus();
        return FALSE;
    }
    void OnOK() override {
        ++oks;
        CDialog::OnOK();
    }
    void OnCancel() override {
        ++cancels;
        CDialog::OnCancel();
    }
    CPageOfSheet page;
    int oks = 0, cancels = 0;
};

void RegisterSheetTemplates() {
    static bool done = false;
    if (done) return;
    done = true;
    DialogTemplate sheet;
    sheet.id = kSheet;
    sheet.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    sheet.fontFace = u"Q5 Test Fixed";
    sheet.cx = 200;
    sheet.cy = 140;
    sheet.items = {DialogItem{WC_TABCONTROL, kTabs, u"", 0, 0, 200, 140, WS_VISIBLE | WS_TABSTOP}};
    q5::ui::RegisterDialogTemplate(sheet);
    DialogTemplate page;
    page.id = kPage;
    page.style = WS_CHILD | WS_VISIBLE;
    page.fontFace = u"Q5 Test Fixed";
    page.cx = 180;
    page.cy = 100;
    page.items = {
        DialogItem{u"EDIT", kPageEdit, u"", 4, 20, 60, 12, WS_VISIBLE | WS_TABSTOP},
        DialogItem{u"COMBOBOX", kPageList, u"", 4, 36, 60, 60, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST},
        DialogItem{u"BUTTON", kPagePush, u"Push", 4, 52, 40, 12, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
        DialogItem{u"EDIT", kPageNext, u"", 4, 68, 60, 12, WS_VISIBLE | WS_TABSTOP},
    };
    q5::ui::RegisterDialogTemplate(page);
}

// A key pressed and released, each run as a program's loop runs it: the
// windows from the target up to its top see it first (PreTranslateMessage).
void PressKey(UINT vk) {
    for (const bool down : {true, false}) {
        q5::ui::InjectKey(vk, down);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            bool taken = false;
            for (HWND h = m.hwnd; h && !taken; h = GetParent(h))
                if (CWnd* w = CWnd::FromHandlePermanent(h)) taken = w->PreTranslateMessage(&m) != FALSE;
            if (!taken) DispatchMessage(&m);
        }
    }
}

TEST(DialogPages, EscAndEnterOnAPageAreTheDialogsAndNeverHideThePage) {
    q5::SetScreenSize(640, 480);
    RegisterSheetTemplates();
    const struct {
        UINT focus;  // on the page, or the sheet's tab control
        UINT vk;
        int oks, cancels, pushed;
        UINT focusAfter;
    } cases[] = {
        {kPageEdit, VK_ESCAPE, 0, 1, 0, kPageEdit},
        {kPageList, VK_ESCAPE, 0, 1, 0, kPageList},
        {kPageEdit, VK_RETURN, 1, 0, 0, kPageEdit},
        {kPagePush, VK_RETURN, 0, 0, 1, kPagePush},  // Enter clicks the page's own button
        {kTabs, VK_ESCAPE, 0, 1, 0, kTabs},
        {kPageEdit, VK_TAB, 0, 0, 0, kPageList},    // Tab stays among the page's controls
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.vk << " on " << c.focus);
        CSheetOfPages sheet;
        ASSERT_TRUE(sheet.Create(kSheet));
        CWnd* focus = c.focus == kTabs ? sheet.GetDlgItem(kTabs) : sheet.page.GetDlgItem(int(c.focus));
        focus->SetFocus();
        PressKey(c.vk);
        EXPECT_EQ(sheet.oks, c.oks);
        EXPECT_EQ(sheet.cancels, c.cancels);
        EXPECT_EQ(sheet.page.pushed, c.pushed);
        EXPECT_EQ(sheet.page.cancels, 0);
        EXPECT_NE(sheet.page.GetStyle() & WS_VISIBLE, 0u) << "the page hid itself";
        if (c.oks + c.cancels == 0) {
            EXPECT_TRUE(sheet.IsWindowVisible());
            EXPECT_EQ(GetDlgCtrlID(GetFocus()), int(c.focusAfter));
        } else {
            EXPECT_FALSE(sheet.IsWindowVisible()) << "the dialog closes as a whole";
        }
        sheet.DestroyWindow();
    }
}

// The same run modally, as the settings dialogs run: Esc on the page ends
// the dialog with IDCANCEL through the dialog's own cancel.
TEST(DialogPages, EscOnAPageEndsAModalDialog) {
    q5::SetScreenSize(640, 480);
    RegisterSheetTemplates();
    CSheetOfPages sheet;
    sheet.page.sheet = &sheet;
    q5::ui::SetModalHook([&](HWND, UINT) {
        q5::ui::InjectKey(VK_ESCAPE, true);
        q5::ui::InjectKey(VK_ESCAPE, false);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    q5::ui::SetModalHook(nullptr);
    EXPECT_EQ(sheet.cancels, 1);
    EXPECT_EQ(sheet.page.cancels, 0);
}

} // namespace
