// Tool bar and command bar driven by injected input: buttons pressed with the
// mouse reach the parent as WM_COMMAND, check and group buttons keep their
// state, hidden and deleted buttons give up their room, and a bar built from
// a type-241 resource with its bitmap.
#include "control_fixture.h"

#include <platform/toolbar.h>

namespace {

using q5::test::ControlTest;
using q5::test::Log;
using q5::test::Pump;

constexpr UINT kBarId = 0xE800;
constexpr UINT kStripBitmap = 7001;  // three 16 x 16 images: red, green, blue
constexpr UINT kToolBar = 7002;      // resource with a separator
constexpr UINT kNoBitmap = 7003;     // resource whose bitmap is missing
constexpr UINT kBadVersion = 7004;
constexpr UINT kCommandBarMenu = 7005;

constexpr COLORREF kImageColour[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};

const int s_anchor = 0;  // an address inside this program, for the resources

void RegisterResources() {
    // Three 16-pixel images side by side make the width of 48. Each has an 8 x 8 square of its
    // colour in the middle, for the third x = 36 to 43, so a pixel sampled at the centre of a
    // button hits the colour and not the grey edge.
    q5::Raster strip(48, 16, q5::PixelFromColor(RGB(192, 192, 192)));
    for (int i = 0; i < 3; ++i)
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12; ++x) strip.Set(i * 16 + x, y, q5::PixelFromColor(kImageColour[i]));
    // The same strip is registered under two ids: the command bar names its bitmap directly, while
    // LoadToolBar looks for one with the id of the tool bar resource.
    q5::RegisterBitmapResource(kStripBitmap, strip);
    q5::RegisterBitmapResource(kToolBar, strip);
    // The 0 stands for a separator and uses up no image, so four entries go with three images.
    q5::ui::RegisterToolBarResource(&s_anchor, kToolBar, 16, 16, {1001, 0, 1002, 1003});
    q5::ui::RegisterToolBarResource(&s_anchor, kNoBitmap, 16, 16, {1001});
    const BYTE bad[] = {2, 0, 16, 0, 16, 0, 1, 0, 0xE9, 0x03};
    q5::RegisterResource(&s_anchor, RT_TOOLBAR, MAKEINTRESOURCE(kBadVersion),
                         bad, sizeof bad);
    // The second item of the popup, 2002, is the one the menu test clicks.
    q5::ui::RegisterMenuResource(kCommandBarMenu, {{u"Файл", {{u"Открыть", 2001}, {u"Выход", 2002}}}});
}

// State 0 gives a disabled button. For a separator the image argument is its width in pixels, not
// an index. The string index is set to -1 for no text, since the zero left by the initialiser
// would name the first string.
TBBUTTON Button(int image, int id, BYTE style = TBSTYLE_BUTTON, BYTE state = TBSTATE_ENABLED) {
    TBBUTTON b{};
    b.iBitmap = image;
    b.idCommand = id;
    b.fsState = state;
    b.fsStyle = style;
    b.iString = -1;
    return b;
}

class ToolBarTest : public ControlTest {
protected:
    static void SetUpTestSuite() {
        // This static function hides the one in the base class, and gtest calls just the one it
        // finds here, so the base set-up has to be called by hand. It runs before the resources
        // are registered.
        ControlTest::SetUpTestSuite();
        RegisterResources();
    }
    // A command bar with a push, a check, a separator 6 wide and a disabled button.
    HWND MakeCommandBar() {
        HWND bar = CommandBar_Create(nullptr, m_parent, int(kBarId));
        EXPECT_NE(bar, nullptr);
        // The result is the index of the first image added. It must be 0, because the buttons
        // below use 0, 1 and 2 as image numbers without an offset.
        EXPECT_EQ(CommandBar_AddBitmap(bar, nullptr, int(kStripBitmap), 3, 16, 16), 0);
        TBBUTTON buttons[] = {Button(0, 101), Button(1, 102, TBSTYLE_CHECK), Button(6, 0, TBSTYLE_SEP),
                              Button(2, 103, TBSTYLE_BUTTON, 0)};
        EXPECT_TRUE(CommandBar_AddButtons(bar, 4, buttons));
        // Whatever creating the bar queued or logged is dropped here, so a test can count messages
        // in the log from zero.
        Pump();
        Log().clear();
        return bar;
    }
    static RECT RectOf(HWND bar, int id) {
        RECT r{};
        // TB_GETRECT takes a command id, whereas TB_GETITEMRECT takes a position. It fails for a
        // hidden button, so this helper is for visible ones.
        EXPECT_TRUE(SendMessage(bar, TB_GETRECT, WPARAM(id), reinterpret_cast<LPARAM>(&r))) << id;
        return r;
    }
    static void Press(HWND bar, int id) {
        const RECT r = RectOf(bar, id);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // Injected input is in screen coordinates, the button's rectangle in those of the bar. The
        // click then has to be pumped through before its effects can be checked.
        ClientToScreen(bar, &p);
        q5::ui::InjectClick(p.x, p.y);
        Pump();
    }
    static COLORREF ScreenPixel(HWND bar, int x, int y) {
        // Paints still pending are carried out now, the parent first and the bar after it, so that
        // the screen holds the bar's present look when the pixel is read. The mask below drops the
        // top byte, which is no part of the colour.
        UpdateWindow(GetParent(bar));
        UpdateWindow(bar);
        POINT p{x, y};
        ClientToScreen(bar, &p);
        return q5::ColorFromPixel(q5::ui::GetScreen()->Get(p.x, p.y) & 0xFFFFFF);
    }
};

TEST_F(ToolBarTest, PressingCommandBarButtonsSendsCommandsAndTogglesChecks) {
    HWND bar = MakeCommandBar();
    Press(bar, 101);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].msg, UINT(WM_COMMAND));
    EXPECT_EQ(Log()[0].id, 101u);
    EXPECT_EQ(Log()[0].code, UINT(BN_CLICKED));

    Press(bar, 102);
    EXPECT_TRUE(SendMessage(bar, TB_ISBUTTONCHECKED, 102, 0));
    Press(bar, 102);
    EXPECT_FALSE(SendMessage(bar, TB_ISBUTTONCHECKED, 102, 0));
    // The log was not cleared between the two presses, so this counts both: switching a check off
    // sends a command just as switching it on does.
    EXPECT_EQ(q5::test::Codes(102).size(), 2u);

    // A disabled button, a separator and a press dragged off the button are silent.
    Log().clear();
    Press(bar, 103);
    // The separator has command id 0, so it is found by its position, 2, instead of through
    // RectOf.
    const RECT sep = [&] {
        RECT r{};
        SendMessage(bar, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
        return r;
    }();
    POINT s{(sep.left + sep.right) / 2, 5};
    ClientToScreen(bar, &s);
    q5::ui::InjectClick(s.x, s.y);
    const RECT r = RectOf(bar, 101);
    POINT down{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(bar, &down);
    // The press is injected in steps so that the capture can be seen in between. The release comes
    // 100 pixels below the button but still reaches the bar through the capture, which must then
    // be given up without a command.
    q5::ui::InjectMouse(WM_LBUTTONDOWN, down.x, down.y);
    Pump();  // the bar takes the capture
    EXPECT_EQ(GetCapture(), bar);
    q5::ui::InjectMouse(WM_MOUSEMOVE, down.x, down.y + 100, MK_LBUTTON);
    q5::ui::InjectMouse(WM_LBUTTONUP, down.x, down.y + 100);
    Pump();
    // One check covers the disabled button, the separator and the dragged press, as nothing has
    // cleared the log since the first of them.
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(GetCapture(), nullptr);

    // Enabled again, it answers.
    EXPECT_TRUE(SendMessage(bar, TB_ENABLEBUTTON, 103, MAKELPARAM(TRUE, 0)));
    Press(bar, 103);
    EXPECT_EQ(q5::test::Codes(103).size(), 1u);
}

TEST_F(ToolBarTest, ImagesShowOnTheButtonsAndDisabledOnesAreWashedOut) {
    HWND bar = MakeCommandBar();
    for (int id : {101, 103}) {
        const RECT r = RectOf(bar, id);
        const COLORREF c = ScreenPixel(bar, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // The enabled image must show its exact red. For the disabled one the test fixes no shade,
        // just that it is not the full blue.
        if (id == 101) EXPECT_EQ(c, kImageColour[0]);
        else EXPECT_NE(c, kImageColour[2]) << "disabled image drawn at full colour";
    }
    // The image list is the bar's own and counts the three images.
    auto* list = reinterpret_cast<HIMAGELIST>(SendMessage(bar, TB_GETIMAGELIST, 0, 0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
}

TEST_F(ToolBarTest, HiddenAndDeletedButtonsGiveUpTheirRoom) {
    HWND bar = MakeCommandBar();
    ASSERT_EQ(SendMessage(bar, TB_BUTTONCOUNT, 0, 0), 4);
    // These places are measured before anything changes and serve as the reference for the moves
    // below.
    const RECT first = RectOf(bar, 101), second = RectOf(bar, 102), last = RectOf(bar, 103);
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(second.left, first.right);
    EXPECT_EQ(last.left, second.right + 6) << "separator width from iBitmap";

    EXPECT_TRUE(SendMessage(bar, TB_HIDEBUTTON, 101, MAKELPARAM(TRUE, 0)));
    RECT hidden{};
    // A hidden button has no rectangle to give, yet it stays in the count, and the next button
    // moves to its place at 0.
    EXPECT_FALSE(SendMessage(bar, TB_GETRECT, 101, reinterpret_cast<LPARAM>(&hidden)));
    EXPECT_TRUE(SendMessage(bar, TB_ISBUTTONHIDDEN, 101, 0));
    EXPECT_EQ(RectOf(bar, 102).left, 0);
    EXPECT_EQ(SendMessage(bar, TB_BUTTONCOUNT, 0, 0), 4) << "hiding keeps the button";
    SendMessage(bar, TB_HIDEBUTTON, 101, MAKELPARAM(FALSE, 0));
    EXPECT_EQ(RectOf(bar, 102).left, second.left);

    // Deleting goes by position, so 0 removes button 101. Left are 102, the separator and 103 at
    // 0, 1 and 2, which makes position 3 out of range here and in TB_GETBUTTON below.
    EXPECT_TRUE(SendMessage(bar, TB_DELETEBUTTON, 0, 0));
    EXPECT_FALSE(SendMessage(bar, TB_DELETEBUTTON, 3, 0));
    EXPECT_EQ(SendMessage(bar, TB_BUTTONCOUNT, 0, 0), 3);
    TBBUTTON b{};
    ASSERT_TRUE(SendMessage(bar, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&b)));
    EXPECT_EQ(b.idCommand, 102);
    EXPECT_EQ(b.fsStyle, TBSTYLE_CHECK);
    EXPECT_FALSE(SendMessage(bar, TB_GETBUTTON, 3, reinterpret_cast<LPARAM>(&b)));
    EXPECT_EQ(SendMessage(bar, TB_COMMANDTOINDEX, 103, 0), 2);
    EXPECT_EQ(SendMessage(bar, TB_COMMANDTOINDEX, 101, 0), -1);
    EXPECT_EQ(RectOf(bar, 102).left, 0);

    // Insert before the first, and the states of unknown ids.
    TBBUTTON front = Button(0, 100);
    EXPECT_TRUE(SendMessage(bar, TB_INSERTBUTTON, 0, reinterpret_cast<LPARAM>(&front)));
    EXPECT_EQ(SendMessage(bar, TB_COMMANDTOINDEX, 100, 0), 0);
    // The new button is as wide as the deleted 101 was, so 102 starts again where the first button
    // used to end.
    EXPECT_EQ(RectOf(bar, 102).left, first.right);
    // An unknown id gives -1 where a number is asked for, as 0 would be a valid state or position,
    // and FALSE where a change is asked for.
    EXPECT_EQ(SendMessage(bar, TB_GETSTATE, 999, 0), -1);
    EXPECT_FALSE(SendMessage(bar, TB_HIDEBUTTON, 999, MAKELPARAM(TRUE, 0)));
}

TEST_F(ToolBarTest, StatesAndCheckGroups) {
    HWND bar = CreateWindowEx(0, TOOLBARCLASSNAME, nullptr, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT, 0, 0, 0, 0, m_parent,
                              reinterpret_cast<HMENU>(std::uintptr_t(kBarId)), nullptr, nullptr);
    // Neighbouring TBSTYLE_CHECKGROUP buttons form one group, in which checking one releases the
    // others. Button 4 is a plain check next to them and takes no part in it.
    TBBUTTON buttons[] = {Button(0, 1, TBSTYLE_CHECKGROUP), Button(1, 2, TBSTYLE_CHECKGROUP),
                          Button(2, 3, TBSTYLE_CHECKGROUP), Button(0, 4, TBSTYLE_CHECK)};
    SendMessage(bar, TB_ADDBUTTONS, 4, reinterpret_cast<LPARAM>(buttons));
    // Returns all checked ids in rising order, so comparing the whole list also catches a button
    // that should have been released.
    auto checked = [&] {
        std::vector<int> out;
        for (int id = 1; id <= 4; ++id)
            if (SendMessage(bar, TB_ISBUTTONCHECKED, WPARAM(id), 0)) out.push_back(id);
        return out;
    };
    Press(bar, 2);
    EXPECT_EQ(checked(), std::vector<int>{2});
    Press(bar, 3);
    EXPECT_EQ(checked(), std::vector<int>{3});
    Press(bar, 3);
    EXPECT_EQ(checked(), std::vector<int>{3}) << "a checked group button stays checked";
    // Checking by message obeys the group as a press does: 3 is released when 1 is checked. Button
    // 4 then toggles by itself, which gives 1 and 4.
    SendMessage(bar, TB_CHECKBUTTON, 1, MAKELPARAM(TRUE, 0));
    Press(bar, 4);
    EXPECT_EQ(checked(), (std::vector<int>{1, 4}));

    // TB_SETSTATE sets the whole state byte: 5 is a pressed-in check, 4 a released one.
    EXPECT_TRUE(SendMessage(bar, TB_SETSTATE, 4, MAKELPARAM(TBSTATE_ENABLED, 0)));
    EXPECT_EQ(SendMessage(bar, TB_GETSTATE, 4, 0), 4);
    SendMessage(bar, TB_SETSTATE, 4, MAKELPARAM(TBSTATE_ENABLED | TBSTATE_CHECKED, 0));
    EXPECT_EQ(SendMessage(bar, TB_GETSTATE, 4, 0), 5);
    SendMessage(bar, TB_SETSTATE, 4, MAKELPARAM(TBSTATE_ENABLED | TBSTATE_HIDDEN, 0));
    EXPECT_TRUE(SendMessage(bar, TB_ISBUTTONHIDDEN, 4, 0));
}

TEST_F(ToolBarTest, SelfSizingBarStaysAStripAlongTheTopAndWraps) {
    HWND bar = CreateWindowEx(0, TOOLBARCLASSNAME, nullptr,
                              WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_WRAPABLE | CCS_TOP, 0, 0, 400, 300,
                              m_parent, reinterpret_cast<HMENU>(std::uintptr_t(129)), nullptr, nullptr);
    std::vector<TBBUTTON> buttons;
    for (int i = 0; i < 8; ++i) buttons.push_back(Button(i, 1001 + i));
    SendMessage(bar, TB_ADDBUTTONS, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    // The sizes arrive after the buttons, and the height is checked below without TB_AUTOSIZE, so
    // the bar has to lay itself out again on its own.
    SendMessage(bar, TB_SETBUTTONSIZE, 0, MAKELONG(23, 23));
    SendMessage(bar, TB_SETBITMAPSIZE, 0, MAKELONG(16, 16));
    EXPECT_EQ(SendMessage(bar, TB_GETBUTTONSIZE, 0, 0), MAKELONG(23, 23));
    RECT w{};
    GetWindowRect(bar, &w);
    EXPECT_EQ(w.right - w.left, 400);
    const int oneRow = w.bottom - w.top;
    // Eight buttons of 23 take 184 of the 400 pixels, hence one row: 23 for the buttons and 4 for
    // the edges, 27 in place of the 300 asked for at creation.
    EXPECT_EQ(oneRow, 23 + 4);

    // Sized by its owner, it keeps its height and its parent's width.
    SetWindowPos(bar, nullptr, 0, 0, 384, 284, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(bar, &w);
    EXPECT_EQ(w.bottom - w.top, oneRow);
    EXPECT_EQ(SendMessage(bar, TB_GETROWS, 0, 0), 1);

    // A parent too narrow for eight buttons gives two rows.
    SetWindowPos(m_parent, nullptr, 0, 0, 100, 300, SWP_NOMOVE | SWP_NOZORDER);
    // Just the parent was resized, so the bar is told to measure it again. At most four buttons
    // (92 pixels) fit into 100, and with two rows the height is 2 * 23 + 4 = 50.
    SendMessage(bar, TB_AUTOSIZE, 0, 0);
    GetWindowRect(bar, &w);
    EXPECT_EQ(w.right - w.left, 100);
    EXPECT_GT(SendMessage(bar, TB_GETROWS, 0, 0), 1);
    EXPECT_EQ(w.bottom - w.top, 23 * int(SendMessage(bar, TB_GETROWS, 0, 0)) + 4);
}

TEST_F(ToolBarTest, ToolBarResourceBuildsButtonsSizesAndImages) {
    CWnd* parent = CWnd::FromHandle(m_parent);
    {
        // The inner scope destroys this bar before the next one is created under the same parent.
        CCommandBar bar;
        ASSERT_TRUE(bar.Create(parent, 0x50002800, kBarId));
        EXPECT_EQ(bar.GetDlgCtrlID(), int(kBarId));
        ASSERT_TRUE(bar.LoadToolBar(kToolBar));
        CToolBarCtrl& ctrl = bar.GetToolBarCtrl();
        ASSERT_EQ(ctrl.GetButtonCount(), 4);
        EXPECT_EQ(bar.GetCount(), 4);
        const UINT ids[] = {1001, 0, 1002, 1003};
        // For the separator this is its width, 8. The images are counted past it, so 1002, the
        // third entry, has image 1.
        const int images[] = {0, 8, 1, 2};
        for (int i = 0; i < 4; ++i) {
            UINT id = 0, style = 0;
            int image = 0;
            bar.GetButtonInfo(i, id, style, image);
            EXPECT_EQ(id, ids[i]) << i;
            EXPECT_EQ(style & 0xFF, ids[i] ? UINT(TBSTYLE_BUTTON) : UINT(TBSTYLE_SEP)) << i;
            EXPECT_EQ(image, images[i]) << i;
        }
        // The button is the 16-pixel image plus 7 each way.
        EXPECT_EQ(ctrl.GetButtonSize(), DWORD(MAKELONG(23, 23)));
        ASSERT_NE(ctrl.GetImageList(), nullptr);
        EXPECT_EQ(ctrl.GetImageList()->GetImageCount(), 3);
        bar.MoveWindow(51, 0, 115, 26);
        CRect r;
        bar.GetItemRect(2, &r);
        // The left edge is the first button and the separator, 23 + 8 = 31, and the right edge 31
        // + 23 = 54. The rectangle is in the bar's own coordinates, so the move to x = 51 does not
        // show in it.
        EXPECT_EQ(r, CRect(31, 2, 54, 25));

        Press(bar.m_hWnd, 1003);
        EXPECT_EQ(q5::test::Codes(1003).size(), 1u);
    }
    {
        CToolBar bar;
        ASSERT_TRUE(bar.Create(parent));
        EXPECT_FALSE(bar.LoadToolBar(9999)) << "no such resource";
        EXPECT_FALSE(bar.LoadToolBar(kBadVersion));
        EXPECT_FALSE(bar.LoadToolBar(kNoBitmap)) << "the bitmap of the same id is missing";
        // This count comes from kNoBitmap, whose single button stays although the load as a whole
        // returned FALSE.
        EXPECT_EQ(bar.GetToolBarCtrl().GetButtonCount(), 1) << "the buttons were built before the bitmap failed";
        const UINT blanks = 3;
        // Without an array of ids SetButtons makes blank buttons. They replace the one left over,
        // so the count is 3 and not 4.
        EXPECT_TRUE(bar.SetButtons(nullptr, int(blanks)));
        EXPECT_EQ(bar.GetToolBarCtrl().GetButtonCount(), int(blanks));
    }
}

TEST_F(ToolBarTest, MenuBarButtonOpensItsPopup) {
    HWND bar = CommandBar_Create(nullptr, m_parent, int(kBarId));
    ASSERT_TRUE(CommandBar_InsertMenubar(bar, nullptr, WORD(kCommandBarMenu), 0));
    EXPECT_FALSE(CommandBar_InsertMenubar(bar, nullptr, 9999, 0));
    // The menu has one popup and so gives one button. The failed insert adds none.
    ASSERT_EQ(SendMessage(bar, TB_BUTTONCOUNT, 0, 0), 1);
    HMENU menu = CommandBar_GetMenu(bar, 0);
    ASSERT_NE(menu, nullptr);
    HMENU popup = GetSubMenu(menu, 0);
    // The popup runs its own loop inside the click on the bar, so its item has to be clicked from
    // this hook, which must be in place beforehand. Item 1, counted from 0, is command 2002.
    q5::ui::SetMenuHook([&](HWND, HMENU shown) {
        EXPECT_EQ(shown, popup);
        RECT r{};
        ASSERT_TRUE(GetMenuItemRect(nullptr, popup, 1, &r));
        q5::ui::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    });
    RECT r{};
    ASSERT_TRUE(SendMessage(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(bar, &p);
    q5::ui::InjectClick(p.x, p.y);
    Pump();
    // The hook refers to local variables of this test, so it is removed before they go out of
    // scope.
    q5::ui::SetMenuHook(nullptr);
    EXPECT_EQ(q5::test::Codes(2002).size(), 1u);
    EXPECT_EQ(CommandBar_Height(bar), 22 + 4);
    EXPECT_TRUE(CommandBar_Show(bar, FALSE));
    EXPECT_FALSE(CommandBar_IsVisible(bar));
}

} // namespace
