// The caption buttons and F1 of every dialog and set-up window of the instrument,
// opened from the main screen of a recording as the user opens them: the OK
// button shows in the caption where the dialog offers it at once, the help
// button where the dialog has one, and with nothing changed the caption OK
// (or Enter, where the OK shows only after a change) ends the dialog.
// The general settings: what the user changed and confirmed with the
// caption's OK is what the dialog shows when opened again (a cancelled
// change leaves nothing behind), and every page lies on the screen in both
// orientations.
#include "../HostWindowedRun.h"
#include "HostFixture.h"

#include "AnalogSetupResources.h"
#include "E1Resources.h"
#include "FrameworkResources.h"
#include "EditFloat.h"
#include "GenSetup.h"
#include "GeneralSetup0.h"
#include "GeneralSetup2.h"
#include "HostResources.h"
#include "JTFResources.h"
#include "LimitsDlg.h"
#include "NormsInfoResources.h"
#include "TablesResources.h"

#include <platform/caption_buttons.h>
#include <platform/msgbox.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/testing_ui.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// A click on the caption's OK button, where the layer places it (left of
// the close box of a dialog with a system menu).
void ClickCaptionOk(HWND dialog) {
    RECT r{};
    ::GetWindowRect(dialog, &r);
    const bool closeBox = (::GetWindowLong(dialog, GWL_STYLE) & WS_SYSMENU) != 0;
    const POINT p{r.right - 16 - (closeBox ? 18 : 0), r.top + 10};
    ASSERT_EQ(::SendMessage(dialog, WM_NCHITTEST, 0, MAKELPARAM(unsigned(p.x), unsigned(p.y))), HTOKBUTTON);
    ::SendMessage(dialog, WM_NCLBUTTONUP, HTOKBUTTON, MAKELPARAM(unsigned(p.x), unsigned(p.y)));
}

// The dialog's end code, which the class keeps to itself.
struct ModalResult : CDialog {
    static int Of(CDialog& d) {
        int CDialog::*result = &ModalResult::m_nModalResult;
        return d.*result;
    }
};

struct Seen {
    bool ok = false;    // the caption OK button at the start
    bool help = false;  // the caption help button
    bool ended = false; // the caption OK (or Enter) ended it
    int result = 0;     // with this code
};

// One dialog of the table: the main screen's command, the template it
// runs, whether its caption shows OK at once and help.
struct Case {
    const char* name;
    UINT command;
    UINT templateId;
    bool ok;
    bool help;
};

// Records each modal run; each dialog is ended by its caption OK (by Enter
// where none shows), or else cancelled so that the run goes on.
std::map<UINT, Seen> RunDialogs(const std::vector<UINT>& commands, int cable, int mtjPort) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5test::ScreenRun screens;
    std::unique_ptr<q5host::CHostMainScreen>& screen = screens.screen;
    std::map<UINT, Seen> seen;
    HWND& main = screens.main;
    // Nothing changed: no dialog asks whether to save.
    q5::test::MessageBoxRecorder boxes;
    q5::ui::SetModalHook([&](HWND dialog, UINT templateId) {
        if (templateId == q5host::kTablesTemplate)
            return; // the norms dialog opens over the result tables
        Seen& s = seen[templateId];
        const DWORD ex = DWORD(::GetWindowLong(dialog, GWL_EXSTYLE));
        s.ok = (ex & WS_EX_CAPTIONOKBTN) != 0;
        s.help = (ex & WS_EX_CONTEXTHELP) != 0;
        if (s.ok) {
            ClickCaptionOk(dialog);
        } else {
            ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); // Enter
        }
        auto* d = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(dialog));
        ASSERT_NE(d, nullptr);
        s.ended = !d->ContinueModal();
        s.result = ModalResult::Of(*d);
        if (!s.ended) {
            ::PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
            ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0);
        }
    });
    q5host::HostOptions options = q5host::SteppedOptions(int(commands.size()) + 3, cable);
    options.mtjPort = mtjPort;
    options.mainWindow = screens.MainWindow();
    // One dialog a second, each after the last has ended.
    options.onSecond = [&](int second) {
        if (second >= 1 && size_t(second) <= commands.size())
            ::PostMessage(main, WM_COMMAND, commands[size_t(second) - 1], 0);
    };
    {
        q5host::CHostProgram host(options);
        const q5host::HostResult result = host.Run();
        EXPECT_TRUE(result.ok) << q5host::Utf8(result.error);
    }
    for (const std::u16string& text : boxes.Texts())
        ADD_FAILURE() << "a message box: " << q5::ToUtf8(text);
    q5::ui::SetModalHook(nullptr);
    if (screen)
        for (const std::u16string& line : screen->Log())
            ADD_FAILURE() << "main screen: " << q5::ToUtf8(line);
    screen.reset();
    return seen;
}

void Check(const std::vector<Case>& cases, int cable = 0, int mtjPort = -1) {
    std::vector<UINT> commands;
    for (const Case& c : cases)
        commands.push_back(c.command);
    const std::map<UINT, Seen> seen = RunDialogs(commands, cable, mtjPort);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto it = seen.find(c.templateId);
        ASSERT_NE(it, seen.end()) << "not opened";
        EXPECT_EQ(it->second.ok, c.ok);
        EXPECT_EQ(it->second.help, c.help);
        EXPECT_TRUE(it->second.ended);
        EXPECT_EQ(it->second.result, IDOK);
    }
    // Nothing changed: no question was asked.
    EXPECT_EQ(seen.count(q5host::kMessageBoxTemplate), 0u);
}

TEST(CaptionButtons, EveryDialogOfAnE1Recording) {
    using S = q5host::CHostMainScreen;
    Check({
        // The set-up dialogs show their OK only once something changed.
        {"line settings", S::kLineSetup, q5host::kPlugInTemplate, false, true},
        {"test pattern", S::kTestPattern, q5host::kSignalTemplate, false, true},
        {"insertion window", ID_SEND_ERRORS_WND, q5host::kSendErrorsTemplate, false, true},
        {"impairment window", ID_DISTORTION_WND, q5host::kDistortionTemplate, false, true},
        // Outside a JTF or MTJ registration the JTF/MTJ set-up skips the
        // rest of its start, the removal of its OK included.
        {"JTF/MTJ set-up", S::kJTSetup, q5host::kJTSetupTemplate, true, true},
        // The tabbed settings and the norms confirm at any time.
        {"general settings", ID_GENERAL_SETUP, CGenSetup::IDD, true, false},
        {"norms", q5host::ID_HOST_NORMS, CLimitsDlg::IDD, true, true},
        {"profiles", S::kProfiles, q5host::kProfilesTemplate, false, true},
    });
}

TEST(CaptionButtons, SetUpsOfTheCableAndMTJRegistrations) {
    Check({{"cable set-up", q5host::ID_HOST_CABLE_SETUP, q5host::kAnalogSetupTemplate, false, true}}, 8);
    Check({{"JTF/MTJ set-up", q5host::CHostMainScreen::kJTSetup, q5host::kJTSetupTemplate, false, true}}, 0, 0);
}

// F1 in every window and dialog of an E1 recording, opened from the main
// screen as the user opens them and pressed as the user presses it: on the
// control that has the focus. Each asks the help viewer for its own topic.

// A help viewer that records the topics asked of it.
class CF1HelpViewer : public CWnd {
public:
    CF1HelpViewer() { CreateEx(0, AfxRegisterWndClass(0), u"Help", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
    ~CF1HelpViewer() override {
        if (m_hWnd)
            DestroyWindow();
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_COPYDATA) {
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
            topics.emplace_back(static_cast<const char16_t*>(cds->lpData), cds->cbData / 2);
            return TRUE;
        }
        return CWnd::WindowProc(msg, w, l);
    }
    std::vector<std::u16string> topics;
};

struct F1Case {
    const char* name;  // as --open names it
    const char16_t* topic;
};

// What the help viewer was asked while each window ran: the windows opened
// from the main screen of an E1 recording one a second, as the user opens
// them, each given the user's input by `ask` (false: it could not be given).
struct HelpRun {
    bool opened = false;
    bool asked = false;
    std::string topics; // the topics asked, comma-separated
};
// Runs the stand-in with a modal hook set, then takes the hook away and
// leaves the screen as the next test expects it (rotated runs change its size).
void RunHostAndTidy(const q5host::HostOptions& options, q5test::ScreenRun& screens) {
    {
        q5host::CHostProgram host(options);
        const q5host::HostResult result = host.Run();
        EXPECT_TRUE(result.ok) << q5host::Utf8(result.error);
    }
    q5::ui::SetModalHook(nullptr);
    screens.screen.reset();
    q5::SetScreenSize(640, 480);
}

std::vector<HelpRun> AskHelpInEach(const std::vector<F1Case>& cases, bool portrait,
                                   const std::function<bool(HWND)>& ask) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5test::ScreenRun screens;
    CF1HelpViewer help;
    q5::test::MessageBoxRecorder boxes;
    // What each run of a window asked, in the order of the runs.
    std::vector<HelpRun> runs;
    q5::ui::SetModalHook([&](HWND dialog, UINT) {
        q5::test::Pump();
        HelpRun run;
        run.opened = true;
        const std::size_t before = help.topics.size();
        run.asked = ask(dialog);
        q5::test::Pump(); // as the loop runs: PreTranslateMessage first
        for (std::size_t i = before; i < help.topics.size(); ++i)
            run.topics += (run.topics.empty() ? "" : ", ") + q5::ToUtf8(help.topics[i]);
        runs.push_back(run);
        ::PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0);
    });
    q5host::HostOptions options = q5host::SteppedOptions(int(cases.size()) + 3, 0);
    options.frameStructure = 4; // PCM30C: the CAS test opens
    HWND& main = screens.main;
    options.mainWindow = screens.MainWindow([&](HWND, CGlobals&) {
        if (portrait)
            screens.screen->RotateScreen();
    });
    std::vector<std::size_t> runsBefore(cases.size(), 0);
    options.onSecond = [&](int second) {
        if (second >= 1 && std::size_t(second) <= cases.size()) {
            runsBefore[std::size_t(second) - 1] = runs.size();
            ::PostMessage(main, WM_COMMAND, q5host::WindowCommandOf(cases[std::size_t(second) - 1].name), 0);
        }
    };
    RunHostAndTidy(options, screens);
    // The window's own run is the first that its command brought.
    std::vector<HelpRun> out;
    for (std::size_t i = 0; i < cases.size(); ++i)
        out.push_back(runsBefore[i] < runs.size() ? runs[runsBefore[i]] : HelpRun{});
    return out;
}

// Every window and dialog of an E1 recording (with CAS) that shows help,
// and its topic.
const std::vector<F1Case>& HelpCases() {
    static const std::vector<F1Case> cases = {
        {"insertion", u"WinDefErr"},  {"frames", u"WinView"},   {"distortion", u"WinDistortion"},
        {"line", u"DurI1"},           {"pattern", u"WinPRBS"},  {"profiles", u"WinConfig"},
        {"archive", u"WinArj"},       {"tables", u"WinReport"}, {"analysis", u"WinAnalys"},
        {"intervals", u"WinAnalysT"}, {"jitter", u"WinJitter"}, {"pulse", u"WinImpuls"},
        {"cas", u"WinCAS"},           {"sisa", u"WinSA"},       {"jt-setup", u"TuningMTJ"},
    };
    return cases;
}

TEST(HostF1, EveryWindowAndDialogOfAnE1RecordingShowsItsHelp) {
    const std::vector<F1Case>& cases = HelpCases();
    // F1 pressed on the control that has the focus.
    const std::vector<HelpRun> runs = AskHelpInEach(cases, false, [](HWND) {
        q5::ui::InjectKey(VK_F1, true);
        q5::ui::InjectKey(VK_F1, false);
        return true;
    });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(runs[i].opened) << "not opened";
        EXPECT_EQ(runs[i].topics, q5::ToUtf8(cases[i].topic));
    }
}

// The caption's "?" of every window and dialog that shows one, clicked
// with the mouse where the caption shows it, in both orientations: each
// asks the help viewer for the topic its F1 asks for.

// The screen point of the caption's help button: the caption's row looked
// at from the right as the user looks, through the window's own hit test.
bool HelpButtonAt(HWND window, POINT* at) {
    RECT r{};
    ::GetWindowRect(window, &r);
    const int y = r.top + ::GetSystemMetrics(SM_CYCAPTION) / 2;
    for (int x = r.right - 1; x >= r.left; --x)
        if (::SendMessage(window, WM_NCHITTEST, 0, MAKELPARAM(unsigned(x), unsigned(y))) == HTHELP) {
            // The middle of the button.
            const auto hit = [&](int px) {
                return ::SendMessage(window, WM_NCHITTEST, 0, MAKELPARAM(unsigned(px), unsigned(y)));
            };
            int left = x;
            while (left > r.left && hit(left - 1) == HTHELP)
                --left;
            *at = POINT{(left + x) / 2, y};
            return true;
        }
    return false;
}

TEST(HostCaptionHelp, EveryWindowWithAHelpButtonShowsItsHelpWhenTheButtonIsClicked) {
    const std::vector<F1Case>& cases = HelpCases();
    for (const bool portrait : {false, true}) {
        SCOPED_TRACE(portrait ? "portrait" : "landscape");
        const std::vector<HelpRun> runs = AskHelpInEach(cases, portrait, [](HWND dialog) {
            POINT at{};
            if (!HelpButtonAt(dialog, &at))
                return false;
            q5::ui::InjectClick(at.x, at.y);
            return true;
        });
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            EXPECT_TRUE(runs[i].opened) << "not opened";
            EXPECT_TRUE(runs[i].asked) << "no help button in the caption";
            EXPECT_EQ(runs[i].topics, q5::ToUtf8(cases[i].topic));
        }
    }
}

// The caption's OK of the set-up windows follows their changes on the
// screen, where the user sees it: drawn as soon as a change is made, gone as
// soon as the caption's OK saved it (the window stays open).

// Whether the screen shows the caption's OK button of a window: the left
// half of the button's place (where its "O" stands; the help button takes
// the right half's place when the OK is away) holds anything but the
// caption's own colour.
bool CaptionOkDrawn(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    const DWORD style = DWORD(::GetWindowLong(window, GWL_STYLE));
    const int b = (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) ? 1 : 0;
    const int size = ::GetSystemMetrics(SM_CYCAPTION) - 4; // a square caption button
    // The OK button is 28 wide, 2 pixels left of the close box (a window with
    // a system menu) or of the frame's edge.
    const int right = int(r.right) - b - 2 - ((style & WS_SYSMENU) ? size + 2 : 0);
    HDC screen = ::GetDC(nullptr);
    const COLORREF caption = ::GetSysColor(COLOR_ACTIVECAPTION);
    int ink = 0;
    for (int y = r.top + b + 5; y < r.top + b + size - 1; ++y)
        for (int x = right - 26; x < right - size - 1; ++x)
            ink += ::GetPixel(screen, x, y) != caption ? 1 : 0;
    ::ReleaseDC(nullptr, screen);
    return ink > 0;
}

// The user's change of a control: the next item of a drop list (as the
// user picks it: selection, then the change notification), a click on a
// check box.
void ChangeAsTheUserDoes(HWND dialog, UINT id) {
    HWND control = ::GetDlgItem(dialog, int(id));
    ASSERT_NE(control, nullptr) << id;
    ASSERT_TRUE(::IsWindowEnabled(control) && ::IsWindowVisible(control)) << id;
    if (::SendMessage(control, CB_GETCOUNT, 0, 0) > 1) {
        const LRESULT count = ::SendMessage(control, CB_GETCOUNT, 0, 0);
        const LRESULT next = (::SendMessage(control, CB_GETCURSEL, 0, 0) + 1) % count;
        ::SetFocus(control);
        ::SendMessage(control, CB_SETCURSEL, WPARAM(next), 0);
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(control));
    } else {
        ::SendMessage(control, BM_CLICK, 0, 0);
    }
}

struct FollowCase {
    const char* name;
    const char* window; // as --open names it
    int mtjPort, jtfPort, cable;
    UINT control;       // what the user changes
};

TEST(HostCaptionOk, FollowsTheChangesOnTheScreen) {
    const std::vector<FollowCase> cases = {
        {"MTJ set-up: the error threshold", "jt-setup", 0, -1, 0, 1625},
        {"JTF set-up: the first frequency", "jt-setup", -1, 0, 0, 1605},
        {"line settings: the line code", "line", -1, -1, 0, 32814},
        {"test pattern: the pattern", "pattern", -1, -1, 0, 1086},
        {"insertion: the error mode", "insertion", -1, -1, 0, 1083},
        {"impairments: port A from the generator", "distortion", -1, -1, 0, 1459},
    };
    for (const bool portrait : {false, true})
        for (const FollowCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (portrait ? ", portrait" : ", landscape"));
            q5::test::TempRoots roots;
            roots.CreateCard();
            q5test::ScreenRun screens;
            q5::test::MessageBoxRecorder boxes;
            struct Seen {
                bool opened = false;
                bool atStart = true, changed = false, saved = true, open = false;
            } seen;
            q5::ui::SetModalHook([&](HWND dialog, UINT) {
                q5::test::Pump();
                seen.opened = true;
                seen.atStart = CaptionOkDrawn(dialog);
                ChangeAsTheUserDoes(dialog, c.control);
                q5::test::Pump(); // as the loop runs: PreTranslateMessage first
                seen.changed = CaptionOkDrawn(dialog);
                // The caption's OK saves, and the window stays.
                RECT r{};
                ::GetWindowRect(dialog, &r);
                const bool closeBox = (::GetWindowLong(dialog, GWL_STYLE) & WS_SYSMENU) != 0;
                const int size = ::GetSystemMetrics(SM_CYCAPTION) - 4;
                q5::ui::InjectClick(int(r.right) - 1 - 2 - (closeBox ? size + 2 : 0) - 14,
                                    int(r.top) + 1 + 2 + size / 2);
                q5::test::Pump();
                seen.open = ::IsWindow(dialog) && ::IsWindowVisible(dialog);
                seen.saved = seen.open && CaptionOkDrawn(dialog);
                ::PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
                ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0);
                ::PostMessage(screens.main, WM_CLOSE, 0, 0);
            });
            q5host::HostOptions options = q5host::SteppedOptions(1000, c.cable);
            options.mtjPort = c.mtjPort;
            options.jtfPort = c.jtfPort;
            options.recordAtStart = false;
            HWND& main = screens.main;
            options.mainWindow = screens.MainWindow([&](HWND, CGlobals&) {
                if (portrait)
                    screens.screen->RotateScreen();
                ::PostMessage(main, WM_COMMAND, q5host::WindowCommandOf(c.window), 0);
            });
            RunHostAndTidy(options, screens);
            ASSERT_TRUE(seen.opened);
            EXPECT_FALSE(seen.atStart) << "an OK before any change";
            EXPECT_TRUE(seen.changed) << "no OK after the change";
            EXPECT_TRUE(seen.open) << "the caption's OK closed the window";
            EXPECT_FALSE(seen.saved) << "the OK stayed after the save";
            for (const std::u16string& text : boxes.Texts())
                ADD_FAILURE() << "a message box: " << q5::ToUtf8(text);
        }
}

// ---- The general settings kept after the caption OK ----------------------------
constexpr UINT kGenGraphsDark = 1583, kGenGraphsLight = 1582;

class HostGeneralSettings : public q5test::HostScreenTest<> {
protected:
    void SetUp() override {
        q5test::StartHost();
        MakeGlobals();
        MakeScreen(nullptr);
        screen->UpdateWindow();
        q5test::Pump();
    }
    void TearDown() override {
        EndScreen();
        g.reset();
    }

    // What the reopened dialog shows.
    struct Shown {
        bool graphsDark = false;
        int hours = -1;
        bool timedStart = false; // "Старт по времени" shown checked
    };

    // Opens the settings from the main screen; `act` works the dialog, and
    // the dialog ends by the caption's OK (ok) or by Cancel.
    void Open(const std::function<void(CGenSetup&)>& act, bool ok) {
        q5::ui::SetModalHook([&](HWND dialog, UINT templateId) {
            ASSERT_EQ(templateId, UINT(CGenSetup::IDD));
            auto* d = dynamic_cast<CGenSetup*>(CWnd::FromHandlePermanent(dialog));
            ASSERT_NE(d, nullptr);
            act(*d);
            if (!ok) {
                ::PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            ClickCaptionOk(dialog);
        });
        ::PostMessage(screen->m_hWnd, WM_COMMAND, ID_GENERAL_SETUP, 0);
        q5test::Pump();
        q5::ui::SetModalHook(nullptr);
    }

    Shown Reopen() {
        Shown shown;
        Open(
            [&](CGenSetup& d) {
                CWnd* screenPage = d.m_pPages[0];
                const auto checked = [&](UINT id) {
                    return screenPage->GetDlgItem(int(id))->SendMessage(BM_GETCHECK) == BST_CHECKED;
                };
                shown.graphsDark = checked(kGenGraphsDark) && !checked(kGenGraphsLight);
                shown.hours = static_cast<CGeneralSetup2*>(d.m_pPages[1])->m_pHours->GetData();
                shown.timedStart = static_cast<CGeneralSetup2*>(d.m_pPages[1])->m_chkOn.GetCheck() == BST_CHECKED;
            },
            false);
        return shown;
    }
};

TEST_F(HostGeneralSettings, ConfirmedChangesAreShownOnReopeningAndCancelledOnesAreNot) {
    reg.bDarkGraphs = 0;
    host.iPlannedMinutes = 0;
    host.bStartOn = 0;
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "caption OK" : "Cancel");
        // "Графики: Темный" on "Экран", one hour of the duration on "Сеанс".
        Open(
            [](CGenSetup& d) {
                ::SendMessage(d.m_pPages[0]->GetDlgItem(kGenGraphsDark)->m_hWnd, BM_CLICK, 0, 0);
                q5test::Pump();
                static_cast<CGeneralSetup2*>(d.m_pPages[1])->m_pHours->SetData(1);
                // The timed start clicked as the user clicks it.
                ::SendMessage(d.m_pPages[1]->GetDlgItem(CGeneralSetup2::IDC_ON)->m_hWnd, BM_CLICK, 0, 0);
                q5test::Pump();
            },
            ok);
        const Shown shown = Reopen();
        EXPECT_EQ(shown.graphsDark, ok);
        EXPECT_EQ(shown.hours, ok ? 1 : 0);
        EXPECT_EQ(shown.timedStart, ok);
        // The windows draw with what was kept.
        EXPECT_EQ(reg.bDarkGraphs, ok ? 1 : 0);
        EXPECT_EQ(host.iPlannedMinutes, ok ? 60 : 0);
        EXPECT_EQ(host.bStartOn, ok ? 1 : 0);
    }
}

// Every page, the session page's numeric fields and buttons included, lies
// on the screen in either orientation.
TEST_F(HostGeneralSettings, EveryPageLiesOnTheScreenInBothOrientations) {
    for (const SIZE size : {SIZE{640, 480}, SIZE{480, 640}}) {
        q5::SetScreenSize(size.cx, size.cy);
        Open(
            [&](CGenSetup& d) {
                for (int i = 0; i < CGenSetup::kPages; ++i) {
                    // The user picks the tab.
                    CRect item;
                    d.m_tab.GetItemRect(i, &item);
                    d.m_tab.ClientToScreen(&item);
                    q5::ui::InjectClick(item.CenterPoint().x, item.CenterPoint().y);
                    q5test::Pump();
                    ASSERT_EQ(d.m_tab.m_nCurrent, i);
                    const std::string what = std::to_string(size.cx) + " x " + std::to_string(size.cy) + ", page " +
                                             std::to_string(i);
                    q5test::ExpectChildrenOnScreen(*d.m_pPages[i], size, what.c_str(), 0);
                }
            },
            false);
    }
    q5::SetScreenSize(640, 480);
}

} // namespace
