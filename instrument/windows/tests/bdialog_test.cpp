// The window base: its command bar, hand, reset and pause buttons, window
// switching, closing with nested runs, centring, tool tips, rotation, help.
#include "BDialog.h"
#include "CL.h"
#include "GeneralSetup0.h"
#include "QentisFixture.h"
#include "TblSetup.h"

#include <platform/screen.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace qentis_test;

namespace {

// A window that opens the protected side of CBDialog to the tests. The using lines make protected
// calls public, the small accessors read its state, and the overrides count or record a call
// before passing it to the base, so the real behaviour still runs.
class TestWindow : public CBDialog {
public:
    explicit TestWindow(CGlobals* g, UINT toolbar = kToolBar, UINT templ = kWindowTemplate)
        : CBDialog(nullptr, templ, 0, toolbar, g) {}
    using CBDialog::CenterControlsX;
    using CBDialog::CommonSetup;
    using CBDialog::SetCommonSetup;
    using CBDialog::HideSendButtons;
    using CBDialog::OnFileOrientation;
    using CBDialog::SetRectToPaint;
    CPMCommandBar& Bar() { return m_CommandBar; }
    CMyToolTip& Tip() { return m_ToolTip; }
    CButton* MenuButton() { return m_pMenuButton.get(); }
    void SetMarks(POINT a, POINT b) { m_MarkA = a, m_MarkB = b; }
    POINT MarkA() const { return m_MarkA; }
    POINT MarkB() const { return m_MarkB; }
    CRect PaintRect() const { return m_Rect; }
    bool Hidden(UINT id) { return Bar().GetToolBarCtrl().IsButtonHidden(int(id)) != FALSE; }
    int State(UINT id) { return Bar().GetToolBarCtrl().GetState(int(id)); }

    // While this is empty the base makes its own dialog. The scripted dialogs are created with new
    // inside the factory and no test deletes them, so a factory must return a fresh heap object on
    // each call.
    std::function<CTblSetup*()> setupFactory;
    // Runs inside OnCommand when 5555 arrives. A test can thus start a nested modal run from
    // within the window's own message handling, as a real button would.
    std::function<void()> onTestCommand;
    int setupTakenOver = 0;

protected:
    // The main menu item is appended after the standard ones, so it comes last in the menu. The
    // popup test relies on this when it compares the last four items.
    void AddPopupMenuItems() override {
        StandardPopupMenu(ID_SEND_ERRORS_WND);
        m_pPopupMenu->AppendMenu(MF_STRING, ID_TO_MAIN_MENU, u"Главное меню");
    }
    void OnHelpMF() override { CL::PM_ExecuteHelp(u"WinTest"); }
    CTblSetup* NewSetupDialog() override { return setupFactory ? setupFactory() : CBDialog::NewSetupDialog(); }
    void OnChangingTblSetup() override {
        ++setupTakenOver;
        CBDialog::OnChangingTblSetup();
    }
    int SetFormPositions() override {
        ++formPositions;
        return CBDialog::SetFormPositions();
    }

    // Records the second before the base handles it, so a second counts as heard whatever the base
    // then does with it.
    void OnNewData(UINT second) override {
        newData.push_back(second);
        CBDialog::OnNewData(second);
    }

public:
    int formPositions = 0;
    int photos = 0;
    std::vector<UINT> newData;

protected:
    // 5555 is consumed only while a callback is set; otherwise it falls through to the base like
    // any other command. ID_PHOTO stops here too, so a click on the photo button shows up as
    // nothing but a higher count.
    BOOL OnCommand(WPARAM w, LPARAM l) override {
        if (w == 5555 && onTestCommand) {
            onTestCommand();
            return TRUE;
        }
        if (w == ID_PHOTO) {
            ++photos;
            return TRUE;
        }
        return CBDialog::OnCommand(w, l);
    }
};

// A nested dialog that notes how its run ended and whether it heard
// WM_DESTROY while its run went on.
class NestedDialog : public CDialog {
public:
    // The log is kept by reference, so the vector must outlive the dialog.
    explicit NestedDialog(std::vector<std::string>& log) : CDialog(kMessageBoxTemplate), m_log(log) {}
    void OnCancel() override {
        m_log.push_back("nested cancel");
        CDialog::OnCancel();
    }
    // m_continueModal tells the two ways of dying apart: if it is still set when WM_DESTROY comes,
    // the window was torn down under its own running loop. Closing in the right order logs plain
    // "nested destroy".
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_DESTROY)
            m_log.push_back(m_continueModal ? "nested destroy while running" : "nested destroy");
        return CDialog::WindowProc(msg, w, l);
    }

private:
    std::vector<std::string>& m_log;
};

// What the scripted set-up dialog was given and how it ends.
struct SetupScript {
    bool modal = false;       // a real modal run on a fixture template
    bool ok = true;           // ended with OK
    BYTE density = 0;         // written into the screen page's copy (0: unchanged)
    std::vector<std::string>* log = nullptr;
    // From here on the fields are results: ScriptedSetup::DoModal copies in what the window had
    // set on the dialog. They live in the script so that a test can read them after the dialog
    // object is gone.
    int runs = 0;
    int kind = 0, second = 0;
    BYTE live = 0, analogue = 0;
};

// The general set-up dialog, scripted: without a modal run it ends at once
// with the script's answer and the screen page's copy changed as asked;
// with one it runs on the message box template until it is closed.
class ScriptedSetup : public CTblSetup {
public:
    explicit ScriptedSetup(SetupScript& script) : m_script(script) {}
    // m_pPages[0] may hold the address of m_page, a member that is destroyed before the base
    // destructor runs. Clearing it keeps the base from meeting a pointer to a dead object that was
    // never allocated on its own.
    ~ScriptedSetup() override { m_pPages[0] = nullptr; }
    // Notes the inputs first, then prepares the screen page, and only then chooses between a real
    // run and an instant answer. Both ways therefore leave the same record in the script and the
    // same page for the caller to read.
    INT_PTR DoModal() override {
        ++m_script.runs;
        m_script.kind = m_nKind;
        m_script.second = m_nSecond;
        m_script.live = m_bLive;
        m_script.analogue = m_bAnalogue;
        // Only kind -1 gets a screen page. For kind 0 no page is set up and the script's density
        // is never written anywhere.
        m_bScreenPage = m_nKind == -1 ? 1 : 0;
        if (m_bScreenPage) {
            *m_page.GetGeneralRegPtr() = *m_pGlobals->m_pGeneralReg;
            // The page starts as an exact copy of the live record, so density 0 gives an OK with
            // nothing changed.
            if (m_script.density)
                m_page.GetGeneralRegPtr()->bDensity = m_script.density;
            m_pPages[0] = &m_page;
        }
        // The modal run calls CDialog::DoModal directly on the message box template. For the same
        // reason OnInitDialog goes straight to CDialog and DoDataExchange is empty: the set-up
        // dialog's own start-up is bypassed.
        if (m_script.modal) {
            m_nIDHelp = kMessageBoxTemplate;
            return CDialog::DoModal();
        }
        // The outcome is given twice, in m_nResult and as the return value, and the two must
        // agree: 1 with IDOK, 2 with IDCANCEL.
        m_nResult = m_script.ok ? 1 : 2;
        return m_script.ok ? IDOK : IDCANCEL;
    }

protected:
    BOOL OnInitDialog() override { return CDialog::OnInitDialog(); }
    void DoDataExchange(CDataExchange*) override {}
    // m_nResult is written after the base call so that the base cannot overwrite it. With ok left
    // true, a dialog that was closed from outside still reports 1, which lets a test prove that
    // the window looks at more than this result.
    void OnCancel() override {
        if (m_script.log)
            m_script.log->push_back("nested cancel");
        CTblSetup::OnCancel();
        // As if the user's OK had come with the close.
        m_nResult = m_script.ok ? 1 : 2;
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_DESTROY && m_script.log)
            m_script.log->push_back(m_continueModal ? "nested destroy while running" : "nested destroy");
        return CTblSetup::WindowProc(msg, w, l);
    }

private:
    SetupScript& m_script;
    CGeneralSetup0 m_page;
};

// Common ground for the window tests: two ways of opening a window are used, Open for a modeless
// one and DoModal on a local TestWindow where the end of a run matters.
class WindowBase : public QentisTest {
protected:
    // The base fixture must come first, since it is its source and host that are changed here.
    // Source and host get the same canal value, and every canal is switched on before any window
    // opens.
    void SetUp() override {
        QentisTest::SetUp();
        for (tagCanalData& cd : source.m_CanalData)
            cd.usON = 1;
        source.m_bCanals = host.bCanals = 3;
    }
    // Pumps once after creation, so that messages posted during the start are handled before the
    // test looks. The pointer owns the C++ object only; the tests call DestroyWindow themselves
    // before it goes out of scope.
    std::unique_ptr<TestWindow> Open(UINT toolbar = kToolBar) {
        auto w = std::make_unique<TestWindow>(g.get(), toolbar);
        EXPECT_TRUE(w->Create(kWindowTemplate));
        Pump();
        return w;
    }
    // Converts through screen coordinates, so the result is in the parent's client area and can be
    // compared with fixed numbers wherever the parent stands.
    static CRect RectIn(CWnd* parent, CWnd* child) {
        CRect r;
        child->GetWindowRect(&r);
        parent->ScreenToClient(&r);
        return r;
    }
    // The id must exist in the parent, because the found control is used without a check for null.
    static CRect RectIn(CWnd* parent, UINT id) { return RectIn(parent, parent->GetDlgItem(int(id))); }
};

TEST_F(WindowBase, StartBuildsMenuButtonAndCommandBarAndFillsTheScreen) {
    auto w = Open();
    ASSERT_TRUE(w->Bar().m_hWnd);
    // The bar starts at x 51, one pixel right of the menu button's edge at 50, and is 166 - 51 =
    // 115 wide. The photo button test uses the same 115 as the least width.
    EXPECT_EQ(RectIn(w.get(), &w->Bar()), CRect(51, 0, 166, 26));
    ASSERT_TRUE(w->MenuButton());
    EXPECT_EQ(RectIn(w.get(), w->MenuButton()), CRect(2, 0, 50, 24));
    CString caption;
    w->MenuButton()->GetWindowText(caption);
    EXPECT_EQ(std::u16string(caption.GetString()), u"Меню");
    for (UINT id : {ID_PHOTO, ID_WND_SIZE, ID_HELP_BUTTON})
        EXPECT_TRUE(w->Hidden(id)) << id;
    EXPECT_FALSE(main->Of(WM_MEASWND_REFRESH).empty());
    EXPECT_EQ(main->Of(WM_MEASWND_REFRESH).front().w, 0u);
    CRect r;
    w->GetWindowRect(&r);
    EXPECT_EQ(r, CRect(0, 0, 640, 456));
    w->DestroyWindow();

    // Never created as a window: the template number is already settled by the constructor.
    TestWindow zero(g.get(), kToolBar, 0);
    EXPECT_EQ(zero.m_nIDHelp, 148u) << "template 0 is template 148";
}

TEST_F(WindowBase, ResizingLaysTheWindowOutOnlyWhenItHasAnArea) {
    auto w = Open();
    const int before = w->formPositions;
    w->MoveWindow(0, 0, 300, 200);
    const int laidOut = w->formPositions;
    EXPECT_EQ(laidOut, before + 1) << "one size change, one layout";
    // A width of 0 with a height of 200, then a width of 300 with a height of 0. Either one alone
    // must be enough to skip the layout. The messages are sent directly, so the window's real size
    // does not change.
    w->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(0, 200));
    w->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 0));
    EXPECT_EQ(w->formPositions, laidOut);
    w->DestroyWindow();
}

TEST_F(WindowBase, WithoutToolbarOnlyTheMenuButtonExists) {
    auto w = Open(0);
    EXPECT_FALSE(w->Bar().m_hWnd);
    EXPECT_TRUE(w->MenuButton() && w->MenuButton()->m_hWnd);
    w->HideSendButtons(0);  // does nothing without a bar
    w->CenterControlsX();
    w->DestroyWindow();
}

// Hiding a button by hand serves as the probe here. If HideSendButtons refreshes, the button comes
// back; if it finds nothing changed, the button stays hidden.
TEST_F(WindowBase, HideSendButtonsShowsWhatTheSetUpAsksAndRefreshesOnlyOnChange) {
    OpenLink();
    // The set-up is written before Open, because the start of the window is what first brings the
    // bar in line with it. One port asks for the defect button, the other for the error button.
    source.m_CanalData[0].ins.usDefect = 2;
    source.m_CanalData[1].ins.usSendErrorsON = 1;
    g->m_DefectHand = HAND_DOWN;
    auto w = Open();
    EXPECT_FALSE(w->Hidden(ID_HAND_DEFECT));
    EXPECT_EQ(w->State(ID_HAND_DEFECT), HAND_DOWN);
    EXPECT_FALSE(w->Hidden(ID_HAND_ERROR));
    EXPECT_FALSE(w->Hidden(ID_RESET_INDICATORS));

    // Nothing changed: the bar is left as it is (hidden by hand here).
    w->Bar().GetToolBarCtrl().HideButton(ID_HAND_DEFECT);
    w->HideSendButtons(1);
    EXPECT_TRUE(w->Hidden(ID_HAND_DEFECT));
    // A change of the set-up refreshes.
    source.m_CanalData[1].ins.usSendErrorsON = 0;
    w->HideSendButtons(1);
    EXPECT_FALSE(w->Hidden(ID_HAND_DEFECT));
    EXPECT_TRUE(w->Hidden(ID_HAND_ERROR));
    w->DestroyWindow();

    // A new window (a new bar) always refreshes.
    auto again = Open();
    again->Bar().GetToolBarCtrl().HideButton(ID_HAND_DEFECT);
    again->HideSendButtons(1);
    EXPECT_TRUE(again->Hidden(ID_HAND_DEFECT)) << "the same bar and state: no refresh";
    again->DestroyWindow();
    auto third = Open();
    EXPECT_FALSE(third->Hidden(ID_HAND_DEFECT));
    third->DestroyWindow();
}

TEST_F(WindowBase, DefectButtonTogglesTellsTheMainWindowAndInserts) {
    OpenLink();
    auto w = Open();
    // Drops the sleeps of the window's start, so that the single 100 found below belongs to the
    // command.
    clock.m_sleeps.clear();
    w->SendMessage(WM_COMMAND, ID_HAND_DEFECT);
    EXPECT_EQ(g->m_DefectHand, HAND_DOWN);
    const auto sent = TakeCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message, UINT(WM_FTDI_HAND_STATE));
    // The low word carries the defect hand and the high word the error hand. Here only the defect
    // hand has gone down.
    EXPECT_EQ(sent[0].wParam, WPARAM(HAND_DOWN | (HAND_UP << 16)));
    EXPECT_EQ(sent[1].message, UINT(WM_FTDI_SEND_ERRORS));
    // The defect button inserts with 4, the error button in the next test with 8.
    EXPECT_EQ(sent[1].wParam, 4u);
    EXPECT_EQ(clock.m_sleeps, std::vector<std::uint32_t>{100});
    const auto hand = main->Of(WM_MEASWND_HANDBTN);
    ASSERT_EQ(hand.size(), 1u);
    EXPECT_EQ(hand[0].w, WPARAM(ID_HAND_DEFECT));
    EXPECT_EQ(hand[0].l, LPARAM(HAND_DOWN));
    w->SendMessage(WM_COMMAND, ID_HAND_DEFECT);
    EXPECT_EQ(g->m_DefectHand, HAND_UP);
    w->DestroyWindow();
}

// With usSendErrorsON at 2 on both ports the error hand does not move, so no hand state is sent
// and the insertion is the only command. The main window is still told, with the unchanged state.
TEST_F(WindowBase, ErrorButtonInManualModeKeepsItsStateAndStillInserts) {
    OpenLink();
    source.m_CanalData[0].ins.usSendErrorsON = 2;
    source.m_CanalData[1].ins.usSendErrorsON = 2;
    auto w = Open();
    w->SendMessage(WM_COMMAND, ID_HAND_ERROR);
    EXPECT_EQ(g->m_ErrorHand, HAND_UP);
    auto sent = TakeCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message, UINT(WM_FTDI_SEND_ERRORS));
    EXPECT_EQ(sent[0].wParam, 8u);
    ASSERT_EQ(main->Of(WM_MEASWND_HANDBTN).size(), 1u);
    EXPECT_EQ(main->Of(WM_MEASWND_HANDBTN)[0].l, LPARAM(HAND_UP));

    // Automatic on one port: the button toggles.
    source.m_CanalData[1].ins.usSendErrorsON = 1;
    w->SendMessage(WM_COMMAND, ID_HAND_ERROR);
    EXPECT_EQ(g->m_ErrorHand, HAND_DOWN);
    sent = TakeCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message, UINT(WM_FTDI_HAND_STATE));
    // The same packing as for the defect button, now with the error hand in the high word set to
    // down.
    EXPECT_EQ(sent[0].wParam, WPARAM(HAND_UP | (HAND_DOWN << 16)));
    w->DestroyWindow();
}

TEST_F(WindowBase, ResetAndPauseButtons) {
    auto w = Open();
    // Sent before OpenLink on purpose: the same command after it gives exactly one message, so the
    // link alone makes the difference.
    w->SendMessage(WM_COMMAND, ID_RESET_INDICATORS);
    EXPECT_TRUE(TakeCommands().empty()) << "nothing without the link";
    OpenLink();
    w->SendMessage(WM_COMMAND, ID_RESET_INDICATORS);
    const auto sent = TakeCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message, UINT(WM_FTDI_INDICATORS));
    EXPECT_EQ(sent[0].wParam, 1u);

    w->SendMessage(WM_COMMAND, ID_PAUSE);
    // The pause is not handled in the window alone: it arrives at the main window as the same
    // WM_COMMAND. Only the last one heard is compared.
    const auto commands = main->Of(WM_COMMAND);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().w, WPARAM(ID_PAUSE));
    w->DestroyWindow();
}

// The photo button, shown by a window on a pause, is on the bar and takes a
// click whichever of the hand buttons show beside it.
TEST_F(WindowBase, ThePhotoButtonShownBesideBothHandButtonsTakesItsClick) {
    OpenLink();
    struct Case {
        WORD defect, errors;
    };
    // All four combinations of the two hand buttons, since each visible one pushes the photo
    // button further to the right. The set-up is changed before each Open, so every case starts
    // with a new bar.
    for (const Case& c : {Case{0, 0}, Case{2, 0}, Case{0, 1}, Case{2, 1}}) {
        SCOPED_TRACE(testing::Message() << "defect " << c.defect << ", errors " << c.errors);
        source.m_CanalData[0].ins.usDefect = c.defect;
        source.m_CanalData[1].ins.usSendErrorsON = c.errors;
        auto w = Open();
        CToolBarCtrl& bar = w->Bar().GetToolBarCtrl();
        EXPECT_EQ(w->Hidden(ID_HAND_DEFECT), c.defect == 0);
        EXPECT_EQ(w->Hidden(ID_HAND_ERROR), c.errors == 0);
        bar.HideButton(ID_PHOTO, FALSE); // as a window shows it on a pause
        Pump();
        RECT button{};
        ASSERT_TRUE(bar.GetRect(ID_PHOTO, &button));
        CRect client;
        w->Bar().GetClientRect(&client);
        EXPECT_LE(button.right, client.right) << "the button is cut off by the bar's edge";
        CPoint centre((button.left + button.right) / 2, (button.top + button.bottom) / 2);
        w->Bar().ClientToScreen(&centre);
        // The click is injected at a screen position instead of sending the command, so it has to
        // find the button as a user's would. A button cut off by the bar's edge would not get it.
        q5::ui::InjectClick(centre.x, centre.y);
        Pump();
        EXPECT_EQ(w->photos, 1);
        // Hidden again, the bar is as narrow as before.
        bar.HideButton(ID_PHOTO, TRUE);
        // The bar shrinks back to the right edge of its visible buttons, but not below 115. If the
        // buttons ended at 90 it would stay 115 wide; at 140 it would be 140.
        EXPECT_EQ(RectIn(w.get(), &w->Bar()).Width(), std::max(115, w->Bar().ButtonsRight()));
        w->DestroyWindow();
    }
}

TEST_F(WindowBase, SwitchClosesWaitsAndPostsTheCommandAfterTheModalRun) {
    TestWindow w(g.get());
    bool heardDuringRun = true;
    // Posted, not sent, so that the command is handled by the modal loop once it turns. The hook
    // is cleared after the run, or it would act on the modal runs of later tests.
    q5::ui::SetModalHook([&](HWND dialog, UINT) { ::PostMessage(dialog, WM_COMMAND, ID_TEST_ABCD_WND, 0); });
    clock.m_sleeps.clear();
    w.DoModal();
    q5::ui::SetModalHook(nullptr);
    // Must be read before Pump: the command is still waiting in the queue at this moment, and the
    // check after Pump shows that it was there.
    heardDuringRun = !main->Of(WM_COMMAND).empty();
    EXPECT_FALSE(heardDuringRun) << "posted, so heard only after the run";
    EXPECT_EQ(clock.m_sleeps, std::vector<std::uint32_t>{100});
    ASSERT_EQ(main->Of(WM_MEASWND_CHANGED).size(), 1u);
    Pump();
    const auto commands = main->Of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].w, WPARAM(ID_TEST_ABCD_WND));
    EXPECT_EQ(w.m_bResultCode, 0);
}

TEST_F(WindowBase, MainMenuEndsWithResult255) {
    TestWindow w(g.get());
    q5::ui::SetModalHook([&](HWND dialog, UINT) { ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0); });
    EXPECT_EQ(w.DoModal(), IDCANCEL);
    q5::ui::SetModalHook(nullptr);
    // 255 sets the way to the main menu apart from a plain switch of windows, which leaves 0.
    // DoModal returns IDCANCEL here, so a caller needs m_bResultCode to tell.
    EXPECT_EQ(w.m_bResultCode, 255);
}

TEST_F(WindowBase, PopupMenuOffersTheGatedWindowsAndMainMenu) {
    TestWindow w(g.get());
    std::vector<UINT> offered;
    // The hook collects the ids while the menu is open, then posts two messages: Escape ends the
    // menu, and the main menu command ends the window's run. Without them DoModal would not
    // return.
    q5::ui::SetMenuHook([&](HWND menuWindow, HMENU menu) {
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
            offered.push_back(::GetMenuItemID(menu, i));
        ::PostMessage(menuWindow, WM_KEYDOWN, VK_ESCAPE, 0);
        ::PostMessage(w.m_hWnd, WM_COMMAND, ID_TO_MAIN_MENU, 0);
    });
    q5::ui::SetModalHook([&](HWND dialog, UINT) { ::PostMessage(dialog, WM_COMMAND, ID_MENU_BUTTON, 0); });
    w.DoModal();
    q5::ui::SetModalHook(nullptr);
    q5::ui::SetMenuHook(nullptr);
    ASSERT_GE(offered.size(), 4u);
    // Compares only the tail, because the items before it depend on which windows are offered.
    EXPECT_EQ(std::vector<UINT>(offered.end() - 4, offered.end()),
              (std::vector<UINT>{ID_ROTATE_SCREEN, ID_APP_ABOUT, ID_APP_EXIT, ID_TO_MAIN_MENU}));
    // TestWindow passes this id to StandardPopupMenu, which leaves the window's own command out of
    // the list.
    EXPECT_EQ(std::count(offered.begin(), offered.end(), ID_SEND_ERRORS_WND), 0) << "its own command";
    EXPECT_EQ(w.m_bResultCode, 255);
}

TEST_F(WindowBase, ClosingWhileTheSetUpDialogRunsEndsBothRunsInOrder) {
    std::vector<std::string> log;
    SetupScript script;
    script.modal = true;
    // A changed density together with the default ok would be taken over if the run ended
    // normally, as the next test shows. That it is not taken over here is therefore due to the
    // close.
    script.density = 3;
    script.log = &log;
    TestWindow w(g.get());
    w.setupFactory = [&] { return new ScriptedSetup(script); };
    // The window's own set-up of a second, with the screen page.
    w.onTestCommand = [&] { w.SetCommonSetup(7); };
    // The hook is called for both runs, and the template tells them apart. The window's run gets
    // 5555, which opens the set-up dialog inside it; the dialog's run then makes the outer window
    // close while its handler is still on the stack.
    q5::ui::SetModalHook([&](HWND dialog, UINT templ) {
        if (templ == kWindowTemplate)
            ::PostMessage(dialog, WM_COMMAND, 5555, 0);
        else
            ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);  // the host closes the window
    });
    clock.m_sleeps.clear();
    const GeneralReg before = reg;
    w.DoModal();
    log.push_back("window ended");
    q5::ui::SetModalHook(nullptr);
    // The order is the point: the inner run is cancelled and has ended before its window is
    // destroyed, and only then does the outer DoModal return.
    EXPECT_EQ(log, (std::vector<std::string>{"nested cancel", "nested destroy", "window ended"}));
    EXPECT_NE(std::find(clock.m_sleeps.begin(), clock.m_sleeps.end(), 2000u), clock.m_sleeps.end());
    // Closed under the window: its changed settings are not taken over.
    EXPECT_EQ(script.kind, -1);
    EXPECT_EQ(reg.bDensity, before.bDensity);
    EXPECT_EQ(w.setupTakenOver, 0);
    for (const Heard& h : main->Of(WM_MEASWND_CHANGED))
        EXPECT_EQ(h.w, 0u) << "only the close's own notice";
}

// Each row opens its own window with a scripted dialog that answers at once. Taking over needs
// kind -1 and OK; the notice and the hook follow under the same condition, even if nothing in the
// copy has changed.
TEST_F(WindowBase, GeneralSetUpTakesOverOnlyTheScreenPagesOkAndAlwaysTellsTheMainWindow) {
    struct Case {
        const char* what;
        bool ownSecond;  // SetCommonSetup (pages -1), else the toolbar's command (pages 0)
        bool ok;
        BYTE density;
        BYTE recording;
        bool takenOver;   // the changed copy reaches the live record
        bool applied;     // 1100 with 1 and the window's hook
    } cases[] = {
        {"toolbar, changed", false, true, 3, 0, false, false},
        {"own second, changed, not recording", true, true, 3, 0, true, true},
        {"own second, changed, recording: no question", true, true, 4, 1, true, true},
        {"own second, unchanged", true, true, 0, 0, false, true},
        {"own second, cancelled", true, false, 3, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Put back for each row, since a row that is taken over leaves its density in the live
        // record.
        reg.bDensity = 1;
        g->m_Recording = c.recording;
        main->m_heard.clear();
        const std::size_t boxesBefore = boxes.Count();
        SetupScript script;
        script.ok = c.ok;
        script.density = c.density;
        auto w = Open();
        w->setupFactory = [&] { return new ScriptedSetup(script); };
        if (c.ownSecond)
            w->SetCommonSetup(12);
        else
            w->SendMessage(WM_COMMAND, ID_GENERAL_SETUP, 0);
        EXPECT_EQ(script.runs, 1);
        EXPECT_EQ(script.kind, c.ownSecond ? -1 : 0);
        if (c.ownSecond) {
            EXPECT_EQ(script.second, 12);
            EXPECT_EQ(script.live, (g->m_Mode & 1) ? 1 : 0) << "live unless a held pause while recording";
        }
        // For example, the recording row writes 4 and expects 4, while the cancelled row writes 3
        // into the copy and expects the 1 set above.
        EXPECT_EQ(reg.bDensity, c.takenOver ? c.density : 1);
        const std::vector<Heard> changed = main->Of(WM_MEASWND_CHANGED);
        EXPECT_EQ(changed.size(), c.applied ? 1u : 0u);
        if (!changed.empty()) {
            EXPECT_EQ(changed[0].w, 1u);
        }
        EXPECT_EQ(w->setupTakenOver, c.applied ? 1 : 0);
        EXPECT_EQ(boxes.Count(), boxesBefore) << "the instrument asks nothing";
        w->DestroyWindow();
    }
}

TEST_F(WindowBase, ClosingAsksAnotherActiveWindowToCloseInsteadOfDestroyingIt) {
    std::vector<std::string> log;
    TestWindow w(g.get());
    // The nested dialog is a local of this callback, so its DoModal has to return before the
    // object dies. The last log entry proves that control came back here and the window did not
    // just vanish beneath it.
    w.onTestCommand = [&] {
        NestedDialog nested(log);
        nested.DoModal();
        log.push_back("nested run returned");
    };
    q5::ui::SetModalHook([&](HWND dialog, UINT templ) {
        if (templ == kWindowTemplate)
            ::PostMessage(dialog, WM_COMMAND, 5555, 0);
        else
            ::PostMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    });
    w.DoModal();
    q5::ui::SetModalHook(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"nested cancel", "nested destroy", "nested run returned"}));
}

TEST_F(WindowBase, CenterControlsXMovesControlsMarksAndRectangleButNotTheBar) {
    auto w = Open();
    const CRect a = RectIn(w.get(), 2001), b = RectIn(w.get(), 2002);
    w->SetMarks({a.left, 100}, {CBDialog::kNoMark, 100});
    const CRect shown(a.left, 200, a.left + 10, 210);
    w->SetRectToPaint(true, RGB(255, 0, 0), &shown);
    CRect client;
    w->GetClientRect(&client);
    // The controls are centred as one block, from the left edge of 2001 to the right edge of 2002.
    // With a client width of 300 and a block from 20 to 120, dx is (300 - 100) / 2 - 20 = 80.
    const int dx = (client.Width() - (b.right - a.left)) / 2 - a.left;
    // If the template were centred already, every check below would pass without anything having
    // moved.
    ASSERT_NE(dx, 0);
    w->CenterControlsX();
    EXPECT_EQ(RectIn(w.get(), 2001), CRect(a.left + dx, a.top, a.right + dx, a.bottom));
    EXPECT_EQ(RectIn(w.get(), 2002), CRect(b.left + dx, b.top, b.right + dx, b.bottom));
    EXPECT_EQ(w->MarkA().x, a.left + dx);
    EXPECT_EQ(w->MarkB().x, CBDialog::kNoMark) << "an unset mark stays";
    EXPECT_EQ(w->PaintRect().left, shown.left + dx);
    EXPECT_EQ(RectIn(w.get(), &w->Bar()), CRect(51, 0, 166, 26));
    EXPECT_EQ(RectIn(w.get(), w->MenuButton()), CRect(2, 0, 50, 24));
    // Centred already: nothing moves.
    w->CenterControlsX();
    EXPECT_EQ(RectIn(w.get(), 2001).left, a.left + dx);
    w->DestroyWindow();
}

TEST_F(WindowBase, ToolTipNamesTheButtonAndHidesOneAndAHalfToTwoSecondsAfterItsLastChange) {
    auto w = Open();
    const CRect bar = RectIn(w.get(), &w->Bar());
    // The message carries the button's id and the x position within the bar. The tip appears at
    // that x, 5 pixels below the bar.
    w->SendMessage(WM_CHILD_HOVER, ID_HAND_DEFECT, 40);
    ASSERT_TRUE(w->Tip().IsWindowVisible());
    EXPECT_EQ(std::u16string(w->Tip().Text().GetString()), u"Ввод дефектов");
    EXPECT_EQ(RectIn(w.get(), &w->Tip()).TopLeft(), CPoint(bar.left + 40, bar.bottom + 5));
    clock.Advance(1000);
    Pump();
    // The same button at the same place does not restart the time.
    w->SendMessage(WM_CHILD_HOVER, ID_HAND_DEFECT, 40);
    clock.Advance(500);
    Pump();
    EXPECT_TRUE(w->Tip().IsWindowVisible()) << "1.5 s: not yet";
    // This brings the clock to 2000. Had the repeated report at 1000 restarted the time, the tip
    // would stay until at least 2500 and the next check would fail.
    clock.Advance(500);
    Pump();
    EXPECT_FALSE(w->Tip().IsWindowVisible()) << "hidden by 2 s";

    // A report of no button hides at once; so does a pointer move.
    w->SendMessage(WM_CHILD_HOVER, ID_PAUSE, 60);
    EXPECT_EQ(std::u16string(w->Tip().Text().GetString()), u"Пауза");
    w->SendMessage(WM_CHILD_HOVER, WPARAM(-1), 0);
    EXPECT_FALSE(w->Tip().IsWindowVisible());
    w->DestroyWindow();
}

TEST_F(WindowBase, TheBarReportsTheButtonUnderThePointerOncePerPosition) {
    OpenLink();
    source.m_CanalData[0].ins.usDefect = 1;
    auto w = Open();
    // Visible: set-up, separator, pause, defect, reset.
    RECT first{};
    w->Bar().GetToolBarCtrl().GetItemRect(0, &first);
    // The widths are those of the set-up button, the separator and the pause button. Counted from
    // first.left, the defect button begins at 23 + 6 + 23 = 52, and 5 more puts the pointer inside
    // it.
    const int x = first.left + 23 + 6 + 23 + 5;  // inside the defect button
    ::PostMessage(w->Bar().m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, 5));
    Pump();
    EXPECT_TRUE(w->Tip().IsWindowVisible());
    EXPECT_EQ(w->Tip().CurrentId(), int(ID_HAND_DEFECT));
    // Hidden by hand so that a second report would be visible as the tip coming back. The same
    // position is then posted again.
    w->Tip().HideMyToolTip();
    ::PostMessage(w->Bar().m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, 5));
    Pump();
    EXPECT_FALSE(w->Tip().IsWindowVisible()) << "the same position reports nothing";
    w->DestroyWindow();
}

TEST_F(WindowBase, WindowSizeToggleAlternatesTwoSizesSharedByAllWindows) {
    auto w = Open();
    CRect bar;
    w->Bar().GetWindowRect(&bar);
    CRect r;
    w->SendMessage(WM_COMMAND, ID_WND_SIZE);
    w->GetWindowRect(&r);
    // The counter outlives a window, so earlier tests may have left it at either step. The test
    // reads which size came first and expects the other one, 1 - k, from the next window.
    const int k = r.Width() == WindowSizeStep(1, bar.Height()).cx ? 1 : 0;
    EXPECT_EQ(r.Size(), WindowSizeStep(k, bar.Height()));
    EXPECT_EQ(r.TopLeft(), CPoint(0, 0)) << "not moved";
    w->DestroyWindow();
    auto other = Open();
    other->SendMessage(WM_COMMAND, ID_WND_SIZE);
    other->GetWindowRect(&r);
    EXPECT_EQ(r.Size(), WindowSizeStep(1 - k, bar.Height())) << "the counter is shared";
    // Guards the test itself: with equal sizes, the alternation could not be seen.
    EXPECT_NE(WindowSizeStep(0, 26), WindowSizeStep(1, 26));
    other->DestroyWindow();
}

TEST_F(WindowBase, RotationTurnsTheScreenAndResizesTheWindow) {
    auto w = Open();
    w->OnFileOrientation();
    EXPECT_EQ(::GetSystemMetrics(SM_CXSCREEN), 480);
    CRect r;
    w->GetWindowRect(&r);
    // The window leaves 24 rows of the screen free in both positions: 480 - 24 = 456 before the
    // turn, 640 - 24 = 616 after it.
    EXPECT_EQ(r, CRect(0, 0, 480, 616));
    // The second turn also puts the screen back to 640 wide, so the tests that follow find the
    // size they expect.
    w->OnFileOrientation();
    EXPECT_EQ(::GetSystemMetrics(SM_CXSCREEN), 640);
    w->DestroyWindow();
}

TEST_F(WindowBase, F1AsksForTheWindowsHelpTopicAndEnterIsSwallowed) {
    // Has to exist before the key is handled, as it collects the topics asked for. WinTest is the
    // one that TestWindow::OnHelpMF names.
    CHelpRecorder help;
    auto w = Open();
    ::PostMessage(w->m_hWnd, WM_KEYDOWN, VK_F1, 0);
    ::PostMessage(w->m_hWnd, WM_KEYDOWN, VK_RETURN, 0);
    Pump();
    EXPECT_EQ(help.topics, std::vector<std::u16string>{u"WinTest"});
    EXPECT_TRUE(w->IsWindowVisible()) << "Enter ended nothing";
    w->DestroyWindow();
}

} // namespace

namespace {

// A live second reaches the window once: one OnNewData, one refresh of the
// main window. A window that shows a stored session never hears the seconds
// of a recording that runs beside it.
TEST_F(WindowBase, ALiveSecondArrivesOnceAndNeverInAStoredWindow) {
    struct Case {
        BYTE mode;
        std::vector<UINT> heard;
    };
    // Mode 1 hears both seconds and mode 4 none. Mode 5 has both bits set, and the 4 wins: the
    // window stays deaf although the 1 is there.
    for (const Case& c : {Case{1, {7, 8}}, Case{4, {}}, Case{5, {}}}) {
        g->m_Mode = c.mode;
        auto w = Open();
        // Cleared after Open, because the start of a window sends refreshes of its own.
        main->m_heard.clear();
        w->SendMessage(WM_DATATHREAD_SECOND, 7, 0);
        w->SendMessage(WM_DATATHREAD_SECOND, 8, 0);
        EXPECT_EQ(w->newData, c.heard) << "mode " << int(c.mode);
        std::size_t refreshes = 0;
        // Only refreshes with 1 count as those of a new second; the one sent at a window's start
        // carries 0.
        for (const Heard& h : main->Of(WM_MEASWND_REFRESH))
            refreshes += h.w == 1 ? 1 : 0;
        EXPECT_EQ(refreshes, c.heard.size()) << "mode " << int(c.mode);
        w->DestroyWindow();
    }
    g->m_Mode = 1;
}

} // namespace
