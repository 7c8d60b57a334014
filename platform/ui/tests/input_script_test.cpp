// Input scripts drive a small program: a main dialog from a registered
// template with a menu, a combo, a list, a tree and check boxes, which opens
// a second modal dialog and asks a question in a message box. The program
// writes what it heard into a log; each test reads the log after the
// script's steps ran in the dialogs' own modal loops.
#include "child_process.h"

#include <platform/program.h>

#include <platform/clock_driver.h>
#include <platform/input_script.h>
#include <platform/testing.h>
#include <platform/toolbar.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <future>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using q5::test::Child;

constexpr UINT kMainTemplate = 9601;
constexpr UINT kSecondTemplate = 9602;
constexpr UINT kProgramMenu = 9610;

enum : UINT {
    kOpenSecond = 1001,
    kAsk = 1002,
    kAuto = 1003,
    kCombo = 1004,
    kList = 1005,
    kTree = 1006,
    kDisabled = 1007,
    kThree = 1008,
    kLabel = 1009, // takes clicks
    kText = 1010,  // lets clicks through
    kTabs = 1011,
    kEdit = 1012,
    kEditOff = 1013,
    kPopupButton = 1014, // opens the "Файл" menu as a popup below itself
    kAskKind = 1015,     // asks in a box of the kind AskTypes() gives next
    kSecondCheck = 1101,
    kOpen = 2001,
    kClose = 2002, // greyed by the program whenever its popup opens
    kPrintToFile = 2003,
    kViewToFile = 2004,
    kBar = 3000,
    kToolPlain = 3001, // tool-bar buttons
    kToolCheck = 3002,
    kToolOff = 3003,
    kToolHidden = 3004,
};

std::vector<std::string>& ProgramLog() {
    static std::vector<std::string> log;
    return log;
}

// The MB_ types of the boxes that kAskKind shows, in turn (then MB_OK).
std::deque<UINT>& AskTypes() {
    static std::deque<UINT> types;
    return types;
}

// Every kind of box the layer shows, with the answer words of its buttons
// (its icon and default button change nothing), and each word's result.
struct BoxKind {
    UINT type;
    std::vector<std::string> buttons;
};
const BoxKind kBoxKinds[] = {
    {MB_OK | MB_ICONSTOP, {"ok"}},
    {MB_OKCANCEL | MB_DEFBUTTON2, {"ok", "cancel"}},
    {MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION, {"abort", "retry", "ignore"}},
    {MB_YESNOCANCEL | MB_ICONQUESTION, {"yes", "no", "cancel"}},
    {MB_YESNO | MB_DEFBUTTON2, {"yes", "no"}},
    {MB_RETRYCANCEL, {"retry", "cancel"}},
    {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, {"cancel", "tryagain", "continue"}},
};
const std::pair<const char*, int> kAnswerWords[] = {{"ok", 1},    {"cancel", 2}, {"abort", 3},
                                                    {"retry", 4}, {"ignore", 5}, {"yes", 6},
                                                    {"no", 7},    {"tryagain", 10}, {"continue", 11}};

void RegisterProgram() {
    using q5::ui::DialogItem;
    q5::ui::DialogTemplate main;
    main.id = kMainTemplate;
    main.caption = u"Script Main";
    main.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    main.cx = 300;
    main.cy = 200;
    main.items = {
        DialogItem{u"BUTTON", kOpenSecond, u"Second", 5, 5, 60, 14, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP},
        DialogItem{u"BUTTON", kAsk, u"Ask", 70, 5, 60, 14, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP},
        DialogItem{u"BUTTON", kAuto, u"Auto", 135, 5, 60, 14, WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP},
        DialogItem{u"BUTTON", kThree, u"Three", 200, 5, 60, 14, WS_VISIBLE | BS_AUTO3STATE | WS_TABSTOP},
        DialogItem{u"COMBOBOX", kCombo, u"", 5, 25, 80, 60,
                   WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        DialogItem{u"LISTBOX", kList, u"", 90, 25, 60, 50, WS_VISIBLE | LBS_NOTIFY | WS_BORDER | WS_TABSTOP},
        DialogItem{u"SysTreeView32", kTree, u"", 155, 25, 100, 80,
                   WS_VISIBLE | TVS_HASLINES | WS_BORDER | WS_TABSTOP},
        DialogItem{u"BUTTON", kDisabled, u"Off", 5, 110, 60, 14, WS_VISIBLE | BS_PUSHBUTTON | WS_DISABLED},
        DialogItem{u"STATIC", kLabel, u"Метка", 70, 110, 60, 14, WS_VISIBLE | SS_NOTIFY},
        DialogItem{u"STATIC", kText, u"Текст", 135, 110, 60, 14, WS_VISIBLE},
        DialogItem{u"EDIT", kEdit, u"", 200, 110, 60, 14, WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
        DialogItem{u"EDIT", kEditOff, u"", 265, 110, 30, 14, WS_VISIBLE | WS_BORDER | WS_DISABLED},
        DialogItem{u"SysTabControl32", kTabs, u"", 5, 155, 150, 20, WS_VISIBLE | WS_TABSTOP},
        DialogItem{u"BUTTON", kPopupButton, u"Меню", 205, 130, 50, 14, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP},
        DialogItem{u"BUTTON", kAskKind, u"Как?", 5, 180, 60, 14, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP},
        DialogItem{u"BUTTON", IDOK, u"OK", 180, 180, 50, 14, WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP},
        DialogItem{u"BUTTON", IDCANCEL, u"Отмена", 240, 180, 50, 14, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP},
    };
    q5::ui::RegisterDialogTemplate(main);

    q5::ui::DialogTemplate second;
    second.id = kSecondTemplate;
    second.caption = u"Script Second";
    second.style = WS_POPUP | WS_CAPTION;
    second.x = 80;
    second.y = 60;
    second.cx = 120;
    second.cy = 60;
    second.items = {
        DialogItem{u"BUTTON", kSecondCheck, u"Второй", 5, 5, 80, 14,
                   WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP},
        DialogItem{u"BUTTON", IDOK, u"OK", 60, 40, 50, 14, WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP},
    };
    q5::ui::RegisterDialogTemplate(second);

    using q5::ui::MenuResourceItem;
    q5::ui::RegisterMenuResource(
        kProgramMenu,
        {MenuResourceItem(
             u"&Файл", {MenuResourceItem(u"&Открыть\tCtrl+O", kOpen), MenuResourceItem(u"&Закрыть", kClose),
                        MenuResourceItem(u"Печа&ть", {MenuResourceItem(u"В &файл", kPrintToFile)})}),
         MenuResourceItem(u"&Вид", {MenuResourceItem(u"В &файл", kViewToFile)})});
}

std::string Utf8(const CString& s) {
    return q5::ToUtf8(std::u16string(s.GetString()));
}

class CSecondDlg : public CDialog {
public:
    explicit CSecondDlg(CWnd* parent) : CDialog(kSecondTemplate, parent) {}
    void OnOK() override {
        ProgramLog().push_back(std::string("second ok, check ") +
                               std::to_string(IsDlgButtonChecked(m_hWnd, kSecondCheck)));
        CDialog::OnOK();
    }
};

class CMainDlg : public CDialog {
public:
    CMainDlg() : CDialog(kMainTemplate) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        q5::SetMainWindow(m_hWnd);
        m_menu.LoadMenu(kProgramMenu);
        SetMenu(&m_menu);
        for (const char16_t* s : {u"один", u"два", u"три"})
            SendDlgItemMessage(m_hWnd, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendDlgItemMessage(m_hWnd, kCombo, CB_SETCURSEL, 0, 0);
        for (const char16_t* s : {u"alpha", u"beta", u"gamma"})
            SendDlgItemMessage(m_hWnd, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        m_tree.Attach(::GetDlgItem(m_hWnd, kTree));
        HTREEITEM root = m_tree.InsertItem(u"Root");
        m_tree.InsertItem(u"Child A", root);
        HTREEITEM b = m_tree.InsertItem(u"Child B", root);
        m_tree.InsertItem(u"Leaf", b);
        HTREEITEM other = m_tree.InsertItem(u"Other");
        m_tree.InsertItem(u"Child A", other);
        // Filled only when it opens, as a folder tree does.
        m_tree.InsertItem(u"...", m_tree.InsertItem(u"Lazy"));
        for (const char16_t* s : {u"Экран", u"A", u"B"}) {
            TCITEMW tab{};
            tab.mask = TCIF_TEXT;
            tab.pszText = const_cast<LPWSTR>(s);
            SendDlgItemMessage(m_hWnd, kTabs, TCM_INSERTITEMW, 99, reinterpret_cast<LPARAM>(&tab));
        }
        // A tool bar below the other controls, as a window's command bar.
        RECT at{5, 130, 200, 150};
        ::MapDialogRect(m_hWnd, &at);
        HWND bar = CreateWindowEx(0, TOOLBARCLASSNAME, nullptr,
                                  WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER,
                                  at.left, at.top, at.right - at.left, at.bottom - at.top, m_hWnd,
                                  reinterpret_cast<HMENU>(std::intptr_t(kBar)), nullptr, nullptr);
        ::SendMessage(bar, TB_SETBUTTONSIZE, 0, MAKELONG(24, 22));
        const struct {
            UINT id;
            BYTE style, state;
        } buttons[] = {{kToolPlain, TBSTYLE_BUTTON, TBSTATE_ENABLED},
                       {0, TBSTYLE_SEP, 0},
                       {kToolCheck, TBSTYLE_CHECK, TBSTATE_ENABLED},
                       {kToolOff, TBSTYLE_BUTTON, 0},
                       {kToolHidden, TBSTYLE_BUTTON, TBSTATE_ENABLED | TBSTATE_HIDDEN}};
        for (const auto& b : buttons) {
            TBBUTTON tb{};
            tb.idCommand = int(b.id);
            tb.fsStyle = b.style;
            tb.fsState = b.state;
            tb.iBitmap = b.id ? -1 : 8;
            tb.iString = -1;
            ::SendMessage(bar, TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&tb));
        }
        return TRUE;
    }
    ~CMainDlg() override {
        m_tree.Detach();
        q5::SetMainWindow(nullptr);
    }
    void OnOK() override {
        CString typed;
        CWnd::FromHandle(::GetDlgItem(m_hWnd, kEdit))->GetWindowText(typed);
        if (!typed.IsEmpty()) ProgramLog().push_back("edit " + Utf8(typed));
        ProgramLog().push_back("main ok, auto " + std::to_string(IsDlgButtonChecked(m_hWnd, kAuto)) +
                               ", three " + std::to_string(IsDlgButtonChecked(m_hWnd, kThree)));
        CDialog::OnOK();
    }

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_INITMENUPOPUP)
            EnableMenuItem(reinterpret_cast<HMENU>(w), kClose, MF_BYCOMMAND | MF_GRAYED);
        if (msg == WM_COMMAND && Command(LOWORD(w), HIWORD(w))) return 0;
        if (msg == WM_NOTIFY) {
            const auto* n = reinterpret_cast<const NMTREEVIEW*>(l);
            if (n->hdr.code == TVN_ITEMEXPANDING && m_tree.GetItemText(n->itemNew.hItem) == CString(u"Lazy")) {
                HTREEITEM placeholder = m_tree.GetChildItem(n->itemNew.hItem);
                if (placeholder && m_tree.GetItemText(placeholder) == CString(u"...")) {
                    m_tree.DeleteItem(placeholder);
                    m_tree.InsertItem(u"Filled", n->itemNew.hItem);
                }
            }
            if (n->hdr.code == TCN_SELCHANGE && n->hdr.idFrom == kTabs)
                ProgramLog().push_back(
                    "tab " + std::to_string(SendDlgItemMessage(m_hWnd, kTabs, TCM_GETCURSEL, 0, 0)));
            if (n->hdr.code == TVN_SELCHANGED)
                ProgramLog().push_back("tree " + Utf8(m_tree.GetItemText(n->itemNew.hItem)) + " under " +
                                       Utf8(m_tree.GetItemText(m_tree.GetParentItem(n->itemNew.hItem))));
        }
        return CDialog::WindowProc(msg, w, l);
    }

private:
    bool Command(UINT id, UINT code) {
        CString text;
        switch (id) {
        case kOpenSecond: {
            CSecondDlg second(this);
            ProgramLog().push_back("second " + std::to_string(second.DoModal()));
            return true;
        }
        case kPopupButton: {
            RECT r{};
            ::GetWindowRect(::GetDlgItem(m_hWnd, kPopupButton), &r);
            ::TrackPopupMenu(::GetSubMenu(m_menu.m_hMenu, 0), 0, r.left, r.bottom, 0, m_hWnd, nullptr);
            return true;
        }
        case kAsk: {
            const int answer = MessageBox(m_hWnd, u"Удалить?", u"Вопрос", MB_YESNO | MB_ICONQUESTION);
            ProgramLog().push_back(answer == IDYES ? "box yes" : answer == IDNO ? "box no" : "box other");
            // At once: a program that ends before its dialog returns still tells.
            std::printf("box answered %d\n", answer);
            std::fflush(stdout);
            return true;
        }
        case kAskKind: {
            const UINT type = AskTypes().empty() ? UINT(MB_OK) : AskTypes().front();
            if (!AskTypes().empty()) AskTypes().pop_front();
            const int answer = MessageBox(m_hWnd, u"Какой?", u"Вопрос", type);
            ProgramLog().push_back("kind " + std::to_string(type) + " answered " + std::to_string(answer));
            std::printf("kind box answered %d\n", answer);
            std::fflush(stdout);
            return true;
        }
        case kCombo:
            if (code == CBN_SELCHANGE) {
                CWnd::FromHandle(::GetDlgItem(m_hWnd, kCombo))->GetWindowText(text);
                // A choice the program does not take: the first item comes back.
                if (Utf8(text) == "три")
                    SendDlgItemMessage(m_hWnd, kCombo, CB_SETCURSEL, 0, 0);
                else
                    ProgramLog().push_back("combo " + Utf8(text));
            }
            return code == CBN_SELCHANGE;
        case kList:
            if (code == LBN_SELCHANGE) {
                const int index = int(SendDlgItemMessage(m_hWnd, kList, LB_GETCURSEL, 0, 0));
                ProgramLog().push_back("list " + std::to_string(index));
            }
            return code == LBN_SELCHANGE;
        case kLabel:
            ProgramLog().push_back("label " + std::to_string(code));
            return true;
        case kToolPlain:
        case kToolCheck:
        case kToolOff:
        case kToolHidden:
            ProgramLog().push_back(
                "tool " + std::to_string(id) + (code == BN_CLICKED ? " clicked" : " ?") +
                (SendDlgItemMessage(m_hWnd, kBar, TB_ISBUTTONCHECKED, id, 0) ? ", checked" : ""));
            return true;
        case kOpen:
        case kClose:
        case kPrintToFile:
        case kViewToFile:
            ProgramLog().push_back("menu " + std::to_string(id));
            return true;
        default:
            return false;
        }
    }

    CMenu m_menu;
    CTreeCtrl m_tree;
};

// Writes the script, shows the program (its main dialog modeless, so that
// the test's loop runs until the script ends) and gives the errors reported.
class InputScript : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterProgram(); }
    void SetUp() override {
        q5::SetScreenSize(640, 480);
        ProgramLog().clear();
    }
    void TearDown() override { q5::ui::StopInputScript(); }

    std::string Write(const std::string& text) const {
        const std::string path = m_roots.Root() + "/input.txt";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::vector<std::string> RunProgram(const std::string& text) {
        std::vector<std::string> errors;
        CMainDlg main;
        // A script that fails with the second dialog up leaves it to the user: closed here.
        EXPECT_TRUE(q5::ui::StartInputScript(Write(text), [&](const std::string& m) {
            errors.push_back(m);
            if (HWND active = GetActiveWindow(); active && active != main.m_hWnd)
                PostMessage(active, WM_CLOSE, 0, 0);
        }));
        EXPECT_TRUE(main.Create(kMainTemplate));
        main.ShowWindow(SW_SHOW);
        MSG m;
        while ((q5::ui::InputScriptRunning() || PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) &&
               GetMessage(&m, nullptr, 0, 0))
            DispatchMessage(&m);
        return errors;
    }

    q5::test::TempRoots m_roots;
};

TEST_F(InputScript, EachStepKindActsAsAUserWould) {
    const std::string shot = m_roots.Root() + "/second.png";
    const std::vector<std::string> errors = RunProgram("\xEF\xBB\xBF# every kind of step\r\n"
                                                       "wait \"Script Main\"\r\n"
                                                       "choose 1004 \"два\"   # the combo\n"
                                                       "choose 1005 \"gam*\"\n"
                                                       "choose 1006 \"Leaf\"\n"
                                                       "choose 1006 \"Other\" \"Child A\"\n"
                                                       "choose 1006 \"Lazy\" \"Filled\"\n"
                                                       "choose 1011 \"B\"\n"
                                                       "check 1003\n"
                                                       "check 1003\n"
                                                       "uncheck 1008\n"
                                                       "check 1008\n"
                                                       "uncheck 1008\n"
                                                       "check 1008\n"
                                                       "press 1009\n"
                                                       "menu \"Открыть\"\n"
                                                       "menu \"&Файл\" \"Печать\" \"В файл\"\n"
                                                       "menu \"Вид\" \"В файл\"\n"
                                                       "\n"
                                                       "  answer no\n"
                                                       "press 1002\n"
                                                       "press 1001\n"
                                                       "wait \"Script Sec*\" 2000\n"
                                                       "check 1101\n"
                                                       "shot \"" +
                                                       shot +
                                                       "\"\n"
                                                       "press 1\n"
                                                       "press 1\n");
    EXPECT_TRUE(errors.empty()) << errors.front();
    const std::vector<std::string> expected = {
        "combo два",
        "list 2",
        "tree Leaf under Child B",
        "tree Child A under Other",
        "tree Filled under Lazy",
        "tab 2",
        "label 0",
        "menu 2001",
        "menu 2003",
        "menu 2004",
        "box no",
        "second ok, check 1",
        "second 1",
        "main ok, auto 1, three 1",
    };
    EXPECT_EQ(ProgramLog(), expected);

    // The shot: a PNG of the whole screen.
    const std::vector<std::uint8_t> bytes = q5::test::ReadFileBytes(shot);
    const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GE(bytes.size(), signature.size());
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), bytes.begin()));
    q5::Raster screen;
    ASSERT_TRUE(q5::ReadPng(bytes, screen));
    EXPECT_EQ(screen.Width(), 640);
    EXPECT_EQ(screen.Height(), 480);
}

TEST_F(InputScript, PressReachesAToolBarButtonByItsCommandIdAsAClickDoes) {
    // The bar checks a check button and tells its owner, as for the mouse.
    const std::vector<std::string> errors =
        RunProgram("wait \"Script Main\"\npress 3001\npress 3002\npress 3002\npress 3002\npress 1\n");
    EXPECT_TRUE(errors.empty()) << errors.front();
    const std::vector<std::string> expected = {"tool 3001 clicked", "tool 3002 clicked, checked",
                                               "tool 3002 clicked", "tool 3002 clicked, checked",
                                               "main ok, auto 0, three 0"};
    EXPECT_EQ(ProgramLog(), expected);
}

TEST_F(InputScript, ChangeClicksTheItemAfterTheChosenOneAndWrapsAfterTheLast) {
    const std::vector<std::string> errors = RunProgram(
        "wait \"Script Main\"\nchange 1004\nchange 1005\nchange 1005\nchange 1005\nchange 1005\npress 1\n");
    EXPECT_TRUE(errors.empty()) << errors.front();
    const std::vector<std::string> expected = {"combo два", "list 0", "list 1", "list 2", "list 0",
                                               "main ok, auto 0, three 0"};
    EXPECT_EQ(ProgramLog(), expected);
}

TEST_F(InputScript, MenuChoosesFromAPopupMenuThatIsUpAsTheMouseDoes) {
    // The popup's command comes to its owner as from a click; the owner
    // greys "Закрыть" when the popup opens.
    const std::vector<std::string> errors =
        RunProgram("wait \"Script Main\"\npress 1014\nmenu \"Открыть\"\npress 1014\nmenu \"Печать\"\n"
                   "menu \"В файл\"\npress 1\n");
    EXPECT_TRUE(errors.empty()) << errors.front();
    const std::vector<std::string> expected = {"menu 2001", "menu 2003", "main ok, auto 0, three 0"};
    EXPECT_EQ(ProgramLog(), expected);
}

TEST_F(InputScript, TypeGivesAnEditTheTextAsTheKeyboardDoes) {
    // Latin, digits, a space, a stop, Cyrillic and a character beyond the
    // first plane; the text already there stays, the typing goes on after it.
    const std::vector<std::string> errors = RunProgram("wait \"Script Main\"\n"
                                                       "type 1012 \"Ab 5.\"\n"
                                                       "type 1012 \"я\\\"\xF0\x9F\x98\x80*\"\n"
                                                       "press 1\n");
    EXPECT_TRUE(errors.empty()) << errors.front();
    const std::vector<std::string> expected = {"edit Ab 5.я\"\xF0\x9F\x98\x80*", "main ok, auto 0, three 0"};
    EXPECT_EQ(ProgramLog(), expected);
}

TEST_F(InputScript, ClickClicksAPointOfTheWindowAsTheMouseDoes) {
    // The label's centre and a point on the bare dialog, in its client area.
    POINT label{}, bare{};
    {
        CMainDlg measure;
        ASSERT_TRUE(measure.Create(kMainTemplate));
        RECT r{};
        ::GetWindowRect(::GetDlgItem(measure.m_hWnd, kLabel), &r);
        ::MapWindowPoints(nullptr, measure.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        label = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        bare = POINT{label.x, r.bottom + 30};
        measure.DestroyWindow();
    }
    const std::vector<std::string> errors =
        RunProgram("wait \"Script Main\"\nclick " + std::to_string(bare.x) + " " + std::to_string(bare.y) +
                   "\nclick " + std::to_string(label.x) + " " + std::to_string(label.y) + "\npress 1\n");
    EXPECT_TRUE(errors.empty()) << errors.front();
    const std::vector<std::string> expected = {"label 0", "main ok, auto 0, three 0"};
    EXPECT_EQ(ProgramLog(), expected);
}

TEST_F(InputScript, AStepThatCannotBeDoneNamesItsLineAndEndsTheScript) {
    struct Case {
        const char* steps; // from line 2; a check of 1003 follows them
        int line;
        const char* message;
        const char* heard; // what the program heard
    };
    const Case cases[] = {
        {"press 4242", 2, "window \"Script Main\" has no control 4242", ""},
        {"press 1007", 2, "control 1007 of \"Script Main\" is disabled", ""},
        {"press 1010", 2, "control 1010 takes no click at its centre", ""},
        {"press 1001\npress 1003", 3, "control 1003 of \"Script Main\" is in a disabled window", "second 2"},
        {"press 3003", 2, "the tool-bar button 3003 of \"Script Main\" is disabled", ""},
        {"press 3004", 2, "the tool-bar button 3004 of \"Script Main\" is hidden", ""},
        {"menu \"Закрыть\"", 2, "the menu item \"Закрыть\" of \"Script Main\" is greyed", ""},
        {"menu \"Печать\"", 2, "the menu of \"Script Main\" has no command \"Печать\"", ""},
        {"menu \"Вид\" \"Открыть\"", 2, "has no command \"Вид\" > \"Открыть\"", ""},
        {"menu \"Файл\" \"Печать\"", 2, "has no command \"Файл\" > \"Печать\"", ""},
        {"choose 1004 \"пять\"", 2, "control 1004 has no item \"пять\"", ""},
        {"choose 1006 \"Root\" \"Leaf\"", 2, "control 1006 has no item \"Root\" > \"Leaf\"", ""},
        {"choose 1005 \"a\" \"b\"", 2, "a path of texts is for tree items; control 1005 is a LISTBOX", ""},
        {"choose 1003 \"x\"", 2, "control 1003 is a BUTTON, not a list, combo, tree or tab control", ""},
        {"choose 1011 \"C\"", 2, "control 1011 has no tab \"C\"", ""},
        {"check 1005", 2, "control 1005 is no check box or radio button", ""},
        {"choose 1004 \"два\"\nchange 1004", 3, "control 1004 did not take item 2 (it shows item 0)",
         "combo два"},
        {"change 1003", 2, "control 1003 is a BUTTON, not a list or combo box", ""},
        // The popup is closed again, so that the program goes on.
        {"press 1014\nmenu \"Закрыть\"", 3, "the item \"Закрыть\" of the popup menu is greyed", ""},
        {"press 1014\nmenu \"Сохранить\"", 3, "the popup menu that is up has no command \"Сохранить\"", ""},
        {"type 4242 \"12\"", 2, "window \"Script Main\" has no control 4242", ""},
        {"type 1013 \"12\"", 2, "control 1013 of \"Script Main\" is disabled", ""},
        {"click 5000 20", 2, "the point 5000 20 is outside the client area of \"Script Main\"", ""},
        {"shot /nonexistent/folder/a.png", 2, "cannot write the screen to /nonexistent/folder/a.png", ""},
    };
    for (const Case& c : cases) {
        ProgramLog().clear();
        const std::vector<std::string> errors =
            RunProgram("wait \"Script Main\"\n" + std::string(c.steps) + "\ncheck 1003\npress 1\n");
        ASSERT_EQ(errors.size(), 1u) << c.steps;
        const std::string where =
            "Q5_INPUT_SCRIPT: " + m_roots.Root() + "/input.txt:" + std::to_string(c.line) + ": ";
        EXPECT_EQ(errors[0].rfind(where, 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("; the rest of the script is skipped"), std::string::npos) << errors[0];
        // The steps after the failed one never ran.
        EXPECT_EQ(ProgramLog(), *c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{})
            << c.steps;
    }
}

// A script that fails with answers still armed gives none of them: a later
// box of the program (a "save?" at its end), the layer's or the program's
// own, is the user's to answer, not the failed script's.
TEST_F(InputScript, AFailedScriptLeavesNoAnswerForALaterBox) {
    q5::test::MessageBoxRecorder user;
    user.Script({IDNO});
    const std::vector<std::string> errors =
        RunProgram("wait \"Script Main\"\nanswer yes\nanswer yes\npress 4242\npress 1002\n");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("input.txt:4: window \"Script Main\" has no control 4242"), std::string::npos)
        << errors[0];
    const q5::MessageBoxRequest own{nullptr, u"Сохранить изменения ?", u"Вопрос", MB_YESNO};
    EXPECT_EQ(q5::ui::AnswerMessageBoxFromScript(own, {IDYES, IDNO}), std::nullopt);
    EXPECT_EQ(::MessageBox(nullptr, u"Сохранить изменения ?", u"Вопрос", MB_YESNO | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(user.Count(), 1u);
    EXPECT_EQ(user.Texts()[0], u"Сохранить изменения ?");
}

TEST_F(InputScript, AMalformedLineIsReportedAtOnceAndTheScriptEndsBeforeIt) {
    const char* bad[] = {
        "frobnicate 1",
        "press",
        "press x12",
        "press 70000",
        "wait Script",
        "wait \"Script\" soon",
        "check 1 2",
        "menu",
        "menu Open",
        "choose 1004",
        "choose \"два\" 1004",
        "answer maybe",
        "shot",
        "\"press\" 1",
        "wait \"open",
        "wait \"a\\n\"",
        "wait \"a\"\"b\"",
        "wait \"\xC3\x28\"",
        "sleep",
        "sleep soon",
        "hold",
        "hold seen",
        "hold \"seen\" soon",
        "sleep 100000000",
        "type 1012",
        "type 1012 12",
        "type \"12\"",
        "type 1012 \"a\tb\"",
        "click",
        "click 5",
        "click x 5",
        "click 5 40000",
    };
    for (const char* line : bad) {
        std::vector<std::string> errors;
        ASSERT_TRUE(q5::ui::StartInputScript(Write(std::string("check 1003\n") + line + "\n" + line + "\n"),
                                             [&](const std::string& m) { errors.push_back(m); }));
        ASSERT_EQ(errors.size(), 2u) << line;
        EXPECT_NE(errors[0].find("input.txt:2: "), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("; the script ends before this line"), std::string::npos) << errors[0];
        EXPECT_NE(errors[1].find("input.txt:3: "), std::string::npos) << errors[1];
    }
    // The steps before the malformed line run, those after it do not.
    ProgramLog().clear();
    const std::vector<std::string> errors =
        RunProgram("wait \"Script Main\"\ncheck 1003\npress 1\nfrobnicate\ncheck 1008\npress 1\n");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(ProgramLog(), std::vector<std::string>{"main ok, auto 1, three 0"});
}

TEST_F(InputScript, AFileThatCannotBeReadRunsNoScript) {
    std::vector<std::string> errors;
    EXPECT_FALSE(q5::ui::StartInputScript(m_roots.Root() + "/missing.txt",
                                          [&](const std::string& m) { errors.push_back(m); }));
    EXPECT_FALSE(q5::ui::InputScriptRunning());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Q5_INPUT_SCRIPT: cannot read " + m_roots.Root() + "/missing.txt; no script runs");
}

// ---- Q5_INPUT_SCRIPT from the environment, in a child process --------------------------

// The program as a real one runs it: its main dialog modal, and the
// screenshot's WM_CLOSE ends it.
TEST(InputScriptScenario, DISABLED_Program) {
    q5::SetScreenSize(640, 480);
    RegisterProgram();
    std::unique_ptr<q5::ClockDriver> driver;
    if (std::getenv("Q5_TEST_FAST_CLOCK")) driver = std::make_unique<q5::ClockDriver>();
    const std::uint64_t start = q5::GetClock().TickMs();
    // A program that only its user drives, as the commander's entry point does.
    if (std::getenv("Q5_TEST_USER_DRIVEN")) q5::ui::SayNoDisplay("scenario");
    // The kinds of box that kAskKind shows in turn: "TYPE,TYPE,...".
    for (const char* type = std::getenv("Q5_TEST_BOX_TYPES"); type && *type; type += *type == ',') {
        char* end = nullptr;
        AskTypes().push_back(UINT(std::strtoul(type, &end, 0)));
        type = end;
    }
    CMainDlg main;
    const INT_PTR result = main.DoModal();
    for (const std::string& heard : ProgramLog())
        std::printf("heard: %s\n", heard.c_str());
    std::printf("main dialog ended with %d\n", int(result));
    if (driver)
        std::printf("after %llu ms of the clock\n",
                    static_cast<unsigned long long>(q5::GetClock().TickMs() - start));
    // What a program's entry point returns after a run that itself ended well.
    std::printf("program exit code %d\n", q5::ui::ProgramExitCode(0));
    std::fflush(stdout);
}

class InputScriptFromEnvironment : public ::testing::Test {
protected:
    Child RunChild(const std::string& script, const std::string& variables) {
        const std::string path = m_roots.Root() + "/input.txt";
        std::ofstream(path, std::ios::binary) << script;
        return q5::test::RunChildScenario("InputScriptScenario.DISABLED_Program",
                                          "Q5_INPUT_SCRIPT=" + path + " " + variables);
    }
    q5::test::TempRoots m_roots;
};

TEST_F(InputScriptFromEnvironment, TheScreenshotWaitsForTheScriptsEnd) {
    const std::string shot = m_roots.Root() + "/shot.png";
    const std::string screenshot = m_roots.Root() + "/screenshot.png";
    const Child child =
        RunChild("wait \"Script Main\"\npress 1001\nwait \"Script Second\"\ncheck 1101\nshot " + shot + "\n",
                 "Q5_SCREENSHOT=" + screenshot);
    EXPECT_EQ(child.exitCode, 0) << child.output;
    // The screenshot ended the program after the script's last step: its quit message ended
    // the second dialog's loop, its close the main dialog.
    EXPECT_NE(child.output.find("heard: second -1\nmain dialog ended with 2\n"), std::string::npos)
        << child.output;
    // Taken after the script's end: the screen of its last shot, the second dialog up.
    q5::Raster fromScript, fromScreenshot;
    ASSERT_TRUE(q5::test::ReadPngFile(shot, fromScript));
    ASSERT_TRUE(q5::test::ReadPngFile(screenshot, fromScreenshot));
    ASSERT_EQ(fromScreenshot.Width(), 640);
    EXPECT_TRUE(fromScript == fromScreenshot);
}

TEST_F(InputScriptFromEnvironment, SleepLetsTheProgramRunOnForThatMuchOfItsClock) {
    // The fast clock jumps over the sleep; the steps after it act.
    const Child child = RunChild("wait \"Script Main\"\nsleep 25000\ncheck 1003\npress 1\n", "Q5_TEST_FAST_CLOCK=1");
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(child.output.find("heard: main ok, auto 1, three 0\nmain dialog ended with 1\nafter 25000 ms of the clock\n"),
              std::string::npos)
        << child.output;
}

TEST_F(InputScriptFromEnvironment, AWindowThatNeverComesIsGivenUpOnTheLayersClock) {
    // The fast clock jumps over the wait: no real time passes.
    const std::string screenshot = m_roots.Root() + "/screenshot.png";
    const Child child = RunChild("wait \"Script Main\"\n\nwait \"Nowhere\" 30000\ncheck 1003\npress 1\n",
                                 "Q5_TEST_FAST_CLOCK=1 Q5_SCREENSHOT=" + screenshot);
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(
        child.output.find("Q5_INPUT_SCRIPT: " + m_roots.Root() +
                          "/input.txt:3: no window \"Nowhere\" was shown within 30000 ms; the rest of the "
                          "script is skipped\n"),
        std::string::npos)
        << child.output;
    // The program went on: the screenshot ended it; the steps after the wait never ran.
    EXPECT_NE(child.output.find("main dialog ended with 2\nafter 30000 ms of the clock\n"), std::string::npos)
        << child.output;
    EXPECT_EQ(child.output.find("heard:"), std::string::npos) << child.output;
    q5::Raster screen;
    EXPECT_TRUE(q5::test::ReadPngFile(screenshot, screen));
    // The picture shows where the script stopped; the program's code says that it failed.
    EXPECT_NE(child.output.find("program exit code 5\n"), std::string::npos) << child.output;
}

// A hold goes on once its file is there (a watcher outside the program said
// it saw the window) and is given up on the layer's clock when it never comes.
TEST_F(InputScriptFromEnvironment, AHoldGoesOnOnceItsFileIsThereAndIsGivenUpWithoutIt) {
    const std::string seen = m_roots.Root() + "/seen";
    std::ofstream(seen) << "\n";
    const Child there = RunChild("wait \"Script Main\"\nhold \"seen\"\ncheck 1003\npress 1\n",
                                 "Q5_TEST_FAST_CLOCK=1 sh -c 'cd \"$0\" && exec \"$@\"' " + m_roots.Root());
    EXPECT_EQ(there.exitCode, 0) << there.output;
    EXPECT_NE(there.output.find("heard: main ok, auto 1, three 0\nmain dialog ended with 1\n"), std::string::npos)
        << there.output;
    const Child never =
        RunChild("wait \"Script Main\"\nhold \"" + seen + "-never\" 30000\ncheck 1003\npress 1\n",
                 "Q5_TEST_FAST_CLOCK=1 Q5_SCREENSHOT=" + m_roots.Root() + "/screenshot.png");
    EXPECT_NE(never.output.find("input.txt:2: no " + seen + "-never appeared within 30000 ms; the rest of the script "
                                "is skipped\n"),
              std::string::npos)
        << never.output;
    EXPECT_EQ(never.output.find("heard:"), std::string::npos) << never.output;
}

// The screenshot's time-out counts from the script's last move, a wait with
// its bound, so it comes after the bound: a wait that outlasts it (on the
// real clock here) fails as the script's, with code 5 and its line, whether
// the main thread saw the bound pass first or the time-out ended the wait.
// Then the program ends by its close with the picture of where it stopped,
// or, not ended within the time-out again, is ended with the script's code.
TEST_F(InputScriptFromEnvironment, AWaitLongerThanTheScreenshotsTimeOutFailsAsTheScripts) {
    const std::string screenshot = m_roots.Root() + "/screenshot.png";
    const Child child = RunChild("wait \"Script Main\"\nwait \"Nowhere\" 3000\npress 1\n",
                                 "Q5_SCREENSHOT=" + screenshot + " Q5_SCREENSHOT_TIMEOUT=1 timeout 60");
    const std::string failed = "input.txt:2: no window \"Nowhere\" was shown within 3000 ms; the rest of the script "
                               "is skipped\n";
    const std::size_t said = child.output.find(failed);
    ASSERT_NE(said, std::string::npos) << child.output;
    EXPECT_EQ(child.output.find(failed, said + 1), std::string::npos) << child.output;
    EXPECT_EQ(child.output.find("the input script did not end"), std::string::npos) << child.output;
    EXPECT_EQ(child.output.find("heard:"), std::string::npos) << child.output;
    if (child.output.find("main dialog ended with 2\nprogram exit code 5\n") != std::string::npos) {
        q5::Raster screen;
        EXPECT_TRUE(q5::test::ReadPngFile(screenshot, screen));
    } else {
        EXPECT_EQ(child.exitCode, 5) << child.output;
        EXPECT_NE(child.output.find("; the program is ended\n"), std::string::npos) << child.output;
    }
}

// Without a screenshot to end it, a program whose script cannot go on ends
// by its main window's close, rather than wait for input that cannot come;
// so does one whose script cannot be read, or stops before a malformed line.
TEST_F(InputScriptFromEnvironment, AFailedScriptEndsTheProgramWithCode5) {
    struct Case {
        const char* script;
        const char* said;
        const char* ended;
    } cases[] = {
        {"wait \"Script Main\"\npress 4242\npress 1\n", "has no control 4242", "main dialog ended with 2\n"},
        {"wait \"Script Main\"\ncheck 1003\nfrobnicate\npress 1\n", "input.txt:3: ", "main dialog ended with 2\n"},
        {nullptr, "cannot read ", "main dialog ended with 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        const std::string path = m_roots.Root() + "/input.txt";
        std::filesystem::remove(path);
        if (c.script)
            std::ofstream(path, std::ios::binary) << c.script;
        // A program that does not end is ended after a minute (and fails).
        const Child child = q5::test::RunChildScenario("InputScriptScenario.DISABLED_Program",
                                                       "Q5_TEST_FAST_CLOCK=1 Q5_INPUT_SCRIPT=" + path + " timeout 60");
        EXPECT_NE(child.output.find(c.said), std::string::npos) << child.output;
        EXPECT_NE(child.output.find(c.ended), std::string::npos) << child.output;
        EXPECT_NE(child.output.find("program exit code 5\n"), std::string::npos) << child.output;
    }
    // A script that ran to its end leaves the program's code as it was.
    const Child ok = RunChild("wait \"Script Main\"\ncheck 1003\npress 1\n", "Q5_TEST_FAST_CLOCK=1");
    EXPECT_NE(ok.output.find("program exit code 0\n"), std::string::npos) << ok.output;
}

// A box without the button that the script's answer names is not answered
// for the user: its caller never hears a button (here the default "Да"
// would act), no later step runs, and the program ends with code 5 naming
// the line, with and without the screenshot, which shows where it stopped.
TEST_F(InputScriptFromEnvironment, ABoxWithoutTheAnsweredButtonIsNotAnsweredAndTheProgramEnds) {
    const std::string screenshot = m_roots.Root() + "/screenshot.png";
    struct Case {
        const char* answer;
        std::string variables;
    } cases[] = {
        {"retry", ""},
        {"ok", ""},
        {"cancel", "Q5_SCREENSHOT=" + screenshot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::filesystem::remove(screenshot);
        const Child child = RunChild("wait \"Script Main\"\ncheck 1003\nanswer " + std::string(c.answer) +
                                         "\npress 1002\ncheck 1008\npress 1\n",
                                     c.variables + " timeout 60");
        EXPECT_EQ(child.exitCode, 5) << child.output;
        EXPECT_NE(child.output.find("Q5_INPUT_SCRIPT: " + m_roots.Root() + "/input.txt:3: the message box \"Удалить?\" has no button \"" +
                                    c.answer + "\"; it is not answered and the program ends"),
                  std::string::npos)
            << child.output;
        EXPECT_EQ(child.output.find("box answered"), std::string::npos) << child.output;
        EXPECT_EQ(child.output.find("main ok"), std::string::npos) << child.output;
        // The program ended in the box: nothing after its call ran.
        EXPECT_EQ(child.output.find("main dialog ended"), std::string::npos) << child.output;
        q5::Raster screen;
        EXPECT_EQ(q5::test::ReadPngFile(screenshot, screen), !c.variables.empty());
    }
    // The answer that fits is given.
    const Child yes = RunChild("wait \"Script Main\"\nanswer no\npress 1002\npress 1\n", "timeout 60");
    EXPECT_EQ(yes.exitCode, 0) << yes.output;
    EXPECT_NE(yes.output.find("box answered 7\n"), std::string::npos) << yes.output;
    EXPECT_NE(yes.output.find("program exit code 0\n"), std::string::npos) << yes.output;
}

// Each word that names a button of the box answers it with that button, in
// every kind of box, box after box in one script.
TEST_F(InputScriptFromEnvironment, AnAnswerNamingAButtonOfTheBoxAnswersItInEveryKindOfBox) {
    std::string script = "wait \"Script Main\"\n", types, expected;
    int boxes = 0;
    for (const BoxKind& kind : kBoxKinds)
        for (const auto& [word, id] : kAnswerWords)
            if (std::find(kind.buttons.begin(), kind.buttons.end(), word) != kind.buttons.end()) {
                types += (types.empty() ? "" : ",") + std::to_string(kind.type);
                script += "answer " + std::string(word) + "\npress 1015\n";
                expected += "heard: kind " + std::to_string(kind.type) + " answered " + std::to_string(id) + "\n";
                ++boxes;
            }
    ASSERT_EQ(boxes, 16);
    const Child child = RunChild(script + "press 1\n", "Q5_TEST_BOX_TYPES=" + types + " timeout 60");
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_EQ(child.output.find("Q5_INPUT_SCRIPT:"), std::string::npos) << child.output;
    EXPECT_NE(child.output.find(expected + "heard: main ok, auto 0, three 0\nmain dialog ended with 1\nprogram exit code 0\n"),
              std::string::npos)
        << child.output;
}

// Each word that names no button of the box: the box is not answered, its
// caller hears nothing, the program ends with 5 naming the answer's line.
TEST_F(InputScriptFromEnvironment, AnAnswerNamingNoButtonOfTheBoxEndsTheProgramInEveryKindOfBox) {
    struct Run {
        std::string word;
        UINT type;
        std::string path;
        std::future<Child> child;
    };
    std::vector<Run> runs;
    for (const BoxKind& kind : kBoxKinds)
        for (const auto& [word, id] : kAnswerWords)
            if (std::find(kind.buttons.begin(), kind.buttons.end(), word) == kind.buttons.end()) {
                const std::string path = m_roots.Root() + "/input-" + std::to_string(runs.size()) + ".txt";
                std::ofstream(path, std::ios::binary)
                    << "wait \"Script Main\"\nanswer " << word << "\npress 1015\ncheck 1003\npress 1\n";
                runs.push_back({word, kind.type, path, {}});
            }
    ASSERT_EQ(runs.size(), 7u * 9u - 16u);
    // A few children at a time: each is a whole program.
    constexpr std::size_t kAtOnce = 4;
    for (std::size_t first = 0; first < runs.size(); first += kAtOnce) {
        const std::size_t end = std::min(runs.size(), first + kAtOnce);
        for (std::size_t i = first; i < end; ++i) {
            runs[i].child = std::async(std::launch::async, [path = runs[i].path, type = runs[i].type] {
                return q5::test::RunChildScenario("InputScriptScenario.DISABLED_Program",
                                                  "Q5_INPUT_SCRIPT=" + path + " Q5_TEST_BOX_TYPES=" + std::to_string(type) +
                                                      " timeout 60");
            });
        }
        for (std::size_t i = first; i < end; ++i) {
            SCOPED_TRACE(runs[i].word + " to a box of type " + std::to_string(runs[i].type));
            const Child child = runs[i].child.get();
            const std::string& word = runs[i].word;
            EXPECT_EQ(child.exitCode, 5) << child.output;
            EXPECT_NE(child.output.find("Q5_INPUT_SCRIPT: " + runs[i].path + ":2: the message box \"Какой?\" has no button \"" +
                                        word + "\"; it is not answered and the program ends"),
                      std::string::npos)
                << child.output;
            EXPECT_EQ(child.output.find("kind box answered"), std::string::npos) << child.output;
            EXPECT_EQ(child.output.find("main ok"), std::string::npos) << child.output;
        }
    }
}

// An answer that no box took by the script's end was meant for a box that
// never came: the script fails there, naming the answer's line, whether the
// program runs on, ends by the script's last step or takes its picture;
// the answer is not left for a box that comes later.
TEST_F(InputScriptFromEnvironment, AnAnswerNoBoxTookFailsTheScriptAtItsLine) {
    const std::string screenshot = m_roots.Root() + "/screenshot.png";
    struct Case {
        const char* last;
        std::string variables;
        const char* ended;
    } cases[] = {
        {"", "", "main dialog ended with 2\nprogram exit code 5\n"},
        {"press 1\n", "", "heard: main ok, auto 1, three 0\nmain dialog ended with 1\nprogram exit code 5\n"},
        {"", "Q5_SCREENSHOT=" + screenshot, "main dialog ended with 2\nprogram exit code 5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last + c.variables);
        const Child child =
            RunChild("wait \"Script Main\"\nanswer no\ncheck 1003\n" + std::string(c.last), c.variables + " timeout 60");
        EXPECT_NE(child.output.find("Q5_INPUT_SCRIPT: " + m_roots.Root() +
                                    "/input.txt:2: no message box came for the answer \"no\" before the script's end\n"),
                  std::string::npos)
            << child.output;
        EXPECT_NE(child.output.find(c.ended), std::string::npos) << child.output;
    }
}

// Headless, a program that only its user drives ends by its close when its
// script has ended, rather than wait for ever.
TEST_F(InputScriptFromEnvironment, AUserDrivenProgramEndsWithItsScript) {
    const Child child = RunChild("wait \"Script Main\"\ncheck 1003\n", "Q5_TEST_USER_DRIVEN=1 timeout 60");
    EXPECT_NE(child.output.find("main dialog ended with 2\nprogram exit code 0\n"), std::string::npos)
        << child.output;
    EXPECT_EQ(child.output.find("Q5_INPUT_SCRIPT:"), std::string::npos) << child.output;
}

} // namespace
