// Keyboard in dialogs: Tab and Shift+Tab over the tab stops, arrows within a
// group of radio buttons.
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

} // namespace
