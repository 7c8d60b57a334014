// The stand-in's main screen and window table: commands without a window are
// logged and leave the main screen, registered windows run modally one at a
// time and come back on 255, a posted switch opens the next window only after
// the closing window's run, and the host's messages reach the open window.
// The main screen is compared with a reference picture drawn with the test
// face (Q5_UPDATE_HOST_REFERENCES=1 rewrites it).
#include "../HostWindowedRun.h"
#include "HostFixture.h"
#include "TestFiles.h"

#include "AnalogSetupResources.h"
#include "CommonFTDI.h"
#include "HostResources.h"
#include "LF.h"
#include "LimitsDlg.h"
#include "MainSource.h"

#include <platform/clock.h>
#include <platform/msgbox.h>
#include <platform/raster.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <set>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using q5test::HostRecorder;
using q5test::Pump;

std::vector<std::string>* g_events = nullptr;

// A window-switch command that no row of the table opens.
constexpr UINT kNoWindowYet = ID_WND_116;

// A measurement window on the window base's own template.
class TestWindow : public CBDialog {
public:
    TestWindow(CGlobals* g, std::string name) : CBDialog(nullptr, kDefaultTemplate, 0, 0, g), m_Name(std::move(name)) {
        g_events->push_back("new " + m_Name);
    }
    ~TestWindow() override { g_events->push_back("delete " + m_Name); }
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
        if (m == WM_DATATHREAD_SECOND || m == WM_FTDI_MONITOR_FRAME || m == WM_COLORS_CHANGED)
            g_events->push_back(m_Name + " hears " + std::to_string(m));
        return CBDialog::WindowProc(m, w, l);
    }
    std::string m_Name;
};

CWinThread* g_fakeAcquisition = nullptr;

// The link open with the test thread's own queue as the acquisition
// thread's: the host's commands are read back from it.
class FakeLink {
public:
    struct Command {
        UINT message;
        WPARAM wParam;
        std::vector<BYTE> bytes; // the block's first bytes (set-up blocks: all 296)
    };
    explicit FakeLink(CGlobals& g) {
        m_thread.m_nThreadID = ::GetCurrentThreadId();
        g_fakeAcquisition = &m_thread;
        CommonFTDI::ThreadOps ops;
        ops.create = [](tagOpenFTDIStruct&) { return g_fakeAcquisition; };
        ops.setCloseEvent = [](CWinThread*, HANDLE event) { ::SetEvent(event); };
        CommonFTDI::SetThreadOps(ops);
        tagOpenFTDIStruct open{};
        open.bOk = 1;
        EXPECT_TRUE(g.OpenFTDIThread(&open));
        g.m_FTDIOpen = 1;
        Take();
    }
    ~FakeLink() {
        Take();
        CommonFTDI::ResetRegistry();
        CommonFTDI::SetThreadOps(CommonFTDI::DefaultThreadOps());
        g_fakeAcquisition = nullptr;
    }
    std::vector<Command> Take() {
        std::vector<Command> out;
        MSG msg;
        while (::PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)) {
            Command c{msg.message, msg.wParam, {}};
            const bool block = msg.lParam > 0xFFFF && msg.message != WM_FTDI_UPDATE_CYCLE &&
                               msg.message != WM_BASE_DESTROY && msg.message != WM_FTDI_STATE;
            if (block) {
                const auto* bytes = reinterpret_cast<const BYTE*>(msg.lParam);
                c.bytes.assign(bytes, bytes + (msg.message == WM_FTDI_CANAL_DATA ? 296 : 0));
                std::free(reinterpret_cast<void*>(msg.lParam));
            }
            out.push_back(std::move(c));
        }
        return out;
    }

private:
    CWinThread m_thread;
};

class HostWindows : public q5test::HostScreenTest<> {
protected:
    void SetUp() override {
        q5test::StartHost();
        g_events = &events;
        MakeGlobals();
        g->m_pStopFrame = &stopFrame;
        MakeScreen(&recorder);
        screen->UpdateWindow();
        Pump();
    }
    void TearDown() override {
        EndScreen();
        g.reset();
        g_events = nullptr;
        q5::SetScreenSize(640, 480);
    }

    void Command(UINT id) {
        ::PostMessage(screen->m_hWnd, WM_COMMAND, id, 0);
        Pump();
    }

    CStopFrame stopFrame;
    HostRecorder recorder;
    std::vector<std::string> events;
};

TEST_F(HostWindows, TableOffersTheWindowsAndDialogsUnderTheirGates) {
    for (UINT id : {ID_SEND_ERRORS_WND, ID_TEST_ABCD_WND, ID_TEST_SISA_WND, ID_VIEW_CYCLE_WND, ID_GENERAL_SETUP,
                    q5host::CHostMainScreen::kLineSetup, q5host::CHostMainScreen::kTestPattern,
                    q5host::CHostMainScreen::kProfiles})
        EXPECT_NE(screen->Find(id), nullptr) << id;
    // The E1 windows of the library and the line settings are in the table.
    for (UINT id : {ID_SEND_ERRORS_WND, ID_TEST_ABCD_WND, ID_TEST_SISA_WND, ID_VIEW_CYCLE_WND})
        EXPECT_TRUE(screen->Find(id)->window) << id;
    EXPECT_TRUE(screen->Find(q5host::CHostMainScreen::kLineSetup)->dialog);
    // One row per command: a second row of the same id could never be reached.
    std::set<UINT> ids;
    for (const auto& row : screen->Table())
        EXPECT_TRUE(ids.insert(row.command).second) << "command " << row.command << " twice";
    EXPECT_TRUE(screen->Find(q5host::CHostMainScreen::kTestPattern)->dialog);
    EXPECT_EQ(screen->Find(q5host::CHostMainScreen::kTestPattern)->gate(*g), g->MPDlgIsPossible());
    // Without a link the CAS test's gate is closed: nothing opens, the refusal is logged.
    screen->SetWindow(ID_TEST_ABCD_WND, [](CGlobals* gl) { return new TestWindow(gl, "cas"); });
    Command(ID_TEST_ABCD_WND);
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(screen->Log().size(), 1u);
    EXPECT_NE(screen->Log()[0].find(u"32844"), std::u16string::npos);
    // The gates of the central state decide.
    EXPECT_EQ(screen->Find(ID_TEST_ABCD_WND)->gate(*g), g->TestABCDIsPossible());
    EXPECT_EQ(screen->Find(ID_SEND_ERRORS_WND)->gate(*g), g->SendErrorsDlgIsPossible());
}

TEST_F(HostWindows, CommandWithoutAWindowIsLoggedAndLeavesTheMainScreen) {
    screen->SetDialog(kNoWindowYet, nullptr, u"Голосовой канал");
    Command(kNoWindowYet);
    EXPECT_EQ(screen->OpenWindow(), nullptr);
    ASSERT_EQ(screen->Log().size(), 1u);
    EXPECT_EQ(screen->Log()[0], u"окна 116 (Голосовой канал) ещё нет");
    EXPECT_TRUE(::IsWindowVisible(screen->m_hWnd));
    // A command of no row goes to the host's own handling.
    Command(40123);
    EXPECT_EQ(screen->Log().size(), 1u);
}

TEST_F(HostWindows, RegisteredWindowRunsModallyAndComesBackOn255) {
    screen->SetWindow(ID_SEND_ERRORS_WND, [](CGlobals* gl) { return new TestWindow(gl, "ins"); });
    HWND seen = nullptr;
    q5::ui::SetModalHook([&](HWND dialog, UINT templateId) {
        EXPECT_EQ(templateId, CBDialog::kDefaultTemplate);
        seen = dialog;
        EXPECT_EQ(screen->OpenWindow()->m_hWnd, dialog);
        // The window area leaves the status strip free.
        RECT r{};
        ::GetWindowRect(dialog, &r);
        EXPECT_EQ(r.right - r.left, 640);
        EXPECT_EQ(r.bottom - r.top, 480 - q5host::kStatusStripHeight);
        // The data thread's second reaches the host and then the window.
        ::SendMessage(screen->m_hWnd, WM_DATATHREAD_SECOND, 4, 0);
        ::SendMessage(screen->m_hWnd, WM_FTDI_MONITOR_FRAME, 0, 0);
        screen->ColorsChanged();
        ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0);
    });
    Command(ID_SEND_ERRORS_WND);
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(screen->OpenWindow(), nullptr);
    const std::vector<std::string> want = {"new ins", "ins hears 1031", "ins hears 1069", "ins hears 1083",
                                           "delete ins"};
    EXPECT_EQ(events, want);
    EXPECT_NE(std::find(recorder.heard.begin(), recorder.heard.end(), UINT(WM_DATATHREAD_SECOND)),
              recorder.heard.end());
    EXPECT_TRUE(screen->Log().empty());
}

TEST_F(HostWindows, PostedSwitchOpensTheNextWindowAfterTheModalRun) {
    screen->SetWindow(ID_SEND_ERRORS_WND, [](CGlobals* gl) { return new TestWindow(gl, "ins"); });
    screen->SetWindow(ID_GENERAL_SETUP, [](CGlobals* gl) { return new TestWindow(gl, "setup"); });
    int runs = 0;
    q5::ui::SetModalHook([&](HWND dialog, UINT) {
        ++runs;
        if (runs == 1) {
            // A window-switch command to the window itself: it closes and posts the switch.
            ::PostMessage(dialog, WM_COMMAND, ID_SEND_ERRORS_WND, 0);
        } else {
            ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0);
        }
    });
    Command(ID_SEND_ERRORS_WND);
    // The first window closed through its switch; the posted command opened it
    // again only after its run had ended, and 255 brought the main screen back.
    const std::vector<std::string> want = {"new ins", "delete ins", "new ins", "delete ins"};
    EXPECT_EQ(events, want);
    EXPECT_EQ(runs, 2);

    // A switch that arrives while a window still runs waits for its end.
    events.clear();
    runs = 0;
    q5::ui::SetModalHook([&](HWND dialog, UINT) {
        if (++runs == 1) {
            ::SendMessage(screen->m_hWnd, WM_COMMAND, ID_GENERAL_SETUP, 0);
            EXPECT_EQ(events.size(), 1u);
            ::PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        } else {
            ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0);
        }
    });
    Command(ID_SEND_ERRORS_WND);
    const std::vector<std::string> nested = {"new ins", "delete ins", "new setup", "delete setup"};
    EXPECT_EQ(events, nested);
}

TEST_F(HostWindows, SetUpChangedUnderAProfileLoadIsSentAsAStructureChange) {
    tagIndicatorsControl indicators{};
    g->m_pIndicators = &indicators;
    source.m_bCanals = host.bCanals = 2;
    for (tagCanalData& cd : source.m_CanalData)
        cd.usON = 1;
    FakeLink link(*g);
    // Nothing changed under the dialog: the module hears nothing.
    q5host::RunChangingSetup(g.get(), screen.get(), [](CGlobals*, CWnd*) {});
    EXPECT_TRUE(link.Take().empty());

    // A profile with another frame structure on A and a defect on B.
    q5host::RunChangingSetup(g.get(), screen.get(), [&](CGlobals*, CWnd*) {
        source.m_CanalData[0].usCycleStr = 3;
        source.m_CanalData[1].ins.usDefect = 2;
    });
    const std::vector<FakeLink::Command> sent = link.Take();
    std::vector<UINT> messages;
    for (const FakeLink::Command& c : sent)
        messages.push_back(c.message);
    // Set-up block, jitter control, indicators, then the sound set-up.
    EXPECT_EQ(messages, (std::vector<UINT>{WM_FTDI_CANAL_DATA, WM_FTDI_JITTER_CONTROL, WM_FTDI_INDICATORS,
                                           WM_FTDI_CYCLE_CONTROL}));
    ASSERT_FALSE(sent.empty());
    ASSERT_EQ(sent[0].bytes.size(), 296u);
    // Usage 2: A's record twice, with B's insertion part in the second.
    tagCanalData second = source.m_CanalData[0];
    second.ins = source.m_CanalData[1].ins;
    EXPECT_EQ(std::memcmp(sent[0].bytes.data(), &source.m_CanalData[0], 148), 0);
    EXPECT_EQ(std::memcmp(sent[0].bytes.data() + 148, &second, 148), 0);

    // With the link closed the set-up only changes.
    g->m_FTDIOpen = 0;
    q5host::RunChangingSetup(g.get(), screen.get(), [&](CGlobals*, CWnd*) { source.m_CanalData[0].usCycleStr = 2; });
    EXPECT_TRUE(link.Take().empty());
    g->m_FTDIOpen = 1;
}

TEST_F(HostWindows, StatusMessagesPauseAndRotation) {
    const int before = screen->Repaints();
    for (UINT m : {UINT(WM_MEASWND_REFRESH), UINT(WM_MEASWND_CHANGED), UINT(WM_MEASWND_HANDBTN)})
        ::SendMessage(screen->m_hWnd, m, 1, 0);
    EXPECT_EQ(screen->Repaints(), before + 3);

    // 32785 holds the stop frame, and again lets it go.
    g->m_Recording = 2;
    g->m_LiveSec = 12;
    Command(ID_PAUSE);
    EXPECT_TRUE(screen->Paused());
    EXPECT_EQ(stopFrame.StopFrameSec(), 12);
    EXPECT_EQ(stopFrame.IsWriting(), 0u); // held at once, with the newest copies
    EXPECT_EQ(stopFrame.GetWriteMask(), SF_LATE_PARTS);
    Command(ID_PAUSE);
    EXPECT_FALSE(screen->Paused());
    EXPECT_EQ(stopFrame.StopFrameSec(), 0);
    EXPECT_EQ(stopFrame.IsWriting(), 0u);

    // 32802 turns the screen to portrait, and back; the main screen follows.
    Command(ID_ROTATE_SCREEN);
    EXPECT_EQ(::GetSystemMetrics(SM_CXSCREEN), 480);
    EXPECT_EQ(::GetSystemMetrics(SM_CYSCREEN), 640);
    RECT r{};
    ::GetWindowRect(screen->m_hWnd, &r);
    EXPECT_EQ(r.right - r.left, 480);
    Command(ID_ROTATE_SCREEN);
    EXPECT_EQ(::GetSystemMetrics(SM_CXSCREEN), 640);
}

// The stand-in records on the stepped clock with the main screen as its main
// window: the screen shows, the host still handles every message, the window
// asked for first is logged as not built yet, and the seconds reach the strip.
TEST(HostWindowedRun, RecordsWithTheMainScreenAsItsMainWindow) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5test::ScreenRun screens;
    std::unique_ptr<q5host::CHostMainScreen>& screen = screens.screen;
    bool shown = false;
    q5host::HostOptions options = q5host::SteppedOptions(5);
    options.firstWindow = q5host::WindowCommandOf("cas");
    options.mainWindow = screens.MainWindow([&](HWND main, CGlobals& g) {
        EXPECT_NE(g.m_pFontLabel, nullptr);
        shown = ::IsWindowVisible(main);
        screen->SetDialog(kNoWindowYet, nullptr, u"Голосовой канал");
        ::PostMessage(main, WM_COMMAND, options.firstWindow, 0);
        ::PostMessage(main, WM_COMMAND, kNoWindowYet, 0);
    });
    q5host::CHostProgram host(options);
    const q5host::HostResult result = host.Run();
    EXPECT_TRUE(result.ok) << q5host::Utf8(result.error);
    EXPECT_EQ(result.secondsStored, 5);
    EXPECT_TRUE(shown);
    ASSERT_TRUE(screen);
    // The CAS test is closed before the link is open; command 116 has no window.
    ASSERT_EQ(screen->Log().size(), 2u);
    EXPECT_EQ(screen->Log()[0], u"окно 32844 сейчас недоступно");
    EXPECT_EQ(screen->Log()[1], u"окна 116 (Голосовой канал) ещё нет");
    EXPECT_GE(screen->Repaints(), 5);
}

// Without a recording at start, the main screen's recording row starts it
// and, while it runs, stops it; quitting first records nothing.
TEST(HostWindowedRun, MainScreenStartsAndStopsTheRecording) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    q5test::ScreenRun screens;
    std::unique_ptr<q5host::CHostMainScreen>& screen = screens.screen;
    HWND& main = screens.main;
    BYTE recordingBefore = 255;
    q5host::HostOptions options = q5host::SteppedOptions(1000);
    options.recordAtStart = false;
    options.mainWindow = screens.MainWindow([&](HWND, CGlobals& g) {
        recordingBefore = g.m_Recording;
        ::PostMessage(main, WM_COMMAND, q5host::ID_HOST_STOP_RECORDING, 0);
    });
    options.onSecond = [&](int second) {
        if (second == 3)
            ::PostMessage(main, WM_COMMAND, q5host::ID_HOST_STOP_RECORDING, 0);
    };
    {
        q5host::CHostProgram host(options);
        const q5host::HostResult result = host.Run();
        EXPECT_TRUE(result.ok) << q5host::Utf8(result.error);
        EXPECT_EQ(recordingBefore, 0);
        EXPECT_FALSE(result.folder.IsEmpty());
        EXPECT_GE(result.secondsStored, 4);
        EXPECT_LT(result.secondsStored, 20);
    }

    options.mainWindow = [&](q5::WindowHandler& host, CGlobals& g) {
        screen = std::make_unique<q5host::CHostMainScreen>(&g, &host);
        main = screen->CreateScreen();
        ::PostMessage(main, WM_CLOSE, 0, 0);
        return main;
    };
    q5host::CHostProgram host(options);
    const q5host::HostResult result = host.Run();
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.folder.IsEmpty());
    EXPECT_EQ(result.secondsStored, 0);
    screen.reset();
}

// A recording started from the main screen while a stored cable session is
// open shows the live E1 session on the screen: the result tables' row,
// greyed for the stored cable session, is offered as soon as it records.
TEST(HostWindowedRun, ARecordingStartedOverAStoredSessionShowsTheLiveOne) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    CString stored;
    {
        q5host::CHostProgram cable(q5host::SteppedOptions(3, 8));
        stored = cable.Run().folder;
    }
    ASSERT_FALSE(stored.IsEmpty());
    q5test::ScreenRun screens;
    std::unique_ptr<q5host::CHostMainScreen>& screen = screens.screen;
    HWND& main = screens.main;
    // The fill of the tables' row as the screen shows it.
    auto tablesRow = [&]() -> COLORREF {
        screen->Invalidate();
        screen->UpdateWindow();
        const std::vector<const q5host::HostWindowEntry*> rows = screen->Listed();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->command == ID_TABLES_WND) {
                const CRect r = screen->RowRect(i);
                HDC dc = ::GetDC(nullptr);
                const COLORREF c = ::GetPixel(dc, r.left + 4, r.top + 4);
                ::ReleaseDC(nullptr, dc);
                return c;
            }
        return CLR_INVALID;
    };
    const COLORREF offered = RGB(200, 208, 216), greyed = RGB(110, 120, 130);
    COLORREF before = CLR_INVALID, recording = CLR_INVALID;
    q5host::HostOptions options = q5host::SteppedOptions(1000);
    options.recordAtStart = false;
    options.session = stored;
    options.mainWindow = screens.MainWindow([&](HWND, CGlobals&) {
        // Once the stored session is open, before the recording starts.
        q5::PostWindowCall(main, [&] { before = tablesRow(); });
        ::PostMessage(main, WM_COMMAND, q5host::ID_HOST_STOP_RECORDING, 0);
    });
    options.onSecond = [&](int second) {
        if (second == 3) {
            recording = tablesRow();
            ::PostMessage(main, WM_COMMAND, q5host::ID_HOST_STOP_RECORDING, 0);
        }
    };
    q5host::CHostProgram host(options);
    const q5host::HostResult result = host.Run();
    EXPECT_TRUE(result.ok) << q5host::Utf8(result.error);
    EXPECT_NE(result.folder, stored);
    EXPECT_EQ(before, greyed);
    EXPECT_EQ(recording, offered);
    screen.reset();
}

// Every row of the main screen lies whole on the screen above the status
// strip, in either orientation, apart from the others, and a click on it
// asks for its command; the recording's row spans the bottom of the screen.
TEST_F(HostWindows, EveryRowOfTheMainScreenIsInViewInBothOrientations) {
    for (const SIZE size : {SIZE{640, 480}, SIZE{480, 640}}) {
        q5::SetScreenSize(size.cx, size.cy);
        const std::vector<const q5host::HostWindowEntry*> rows = screen->Listed();
        ASSERT_GE(rows.size(), 19u);
        size_t recordRow = rows.size();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->command == q5host::ID_HOST_STOP_RECORDING)
                recordRow = i;
        ASSERT_LT(recordRow, rows.size());
        const CRect strip = q5host::CHostMainScreen::StatusRect();
        std::vector<CRect> placed;
        for (size_t i = 0; i < rows.size(); ++i) {
            const CRect r = screen->RowRect(i);
            SCOPED_TRACE(q5::ToUtf8(rows[i]->title) + " at " + std::to_string(size.cx) + " x " +
                         std::to_string(size.cy));
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 30); // below the title
            EXPECT_LE(r.right, size.cx);
            EXPECT_LE(r.bottom, strip.top);
            EXPECT_GE(r.Height(), 20); // room for a line of the main font
            for (const CRect& other : placed) {
                CRect both;
                EXPECT_FALSE(both.IntersectRect(&r, &other));
            }
            placed.push_back(r);
            // The click in its middle asks for the row's command.
            MSG m;
            while (::PeekMessage(&m, screen->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
            }
            ::SendMessage(screen->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON,
                          MAKELPARAM(unsigned(r.CenterPoint().x), unsigned(r.CenterPoint().y)));
            ASSERT_TRUE(::PeekMessage(&m, screen->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
            EXPECT_EQ(UINT(LOWORD(m.wParam)), rows[i]->command);
        }
        // The recording's row spans the screen right above the strip.
        const CRect record = screen->RowRect(recordRow);
        EXPECT_GE(record.bottom, strip.top - 8);
        EXPECT_GE(record.Width(), size.cx / 2);
    }
}

// --open names every window the main screen can open, each a row of its
// table, and --help lists each name.
TEST_F(HostWindows, OpenNamesEveryWindowOfTheMainScreen) {
    std::set<UINT> named;
    const std::string usage = q5host::HostUsage();
    for (const q5host::HostWindowName& n : q5host::HostWindowNames()) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(q5host::WindowCommandOf(n.name), n.command);
        EXPECT_NE(screen->Find(n.command), nullptr);
        EXPECT_NE(usage.find("  " + std::string(n.name) + " "), std::string::npos);
        named.insert(n.command);
    }
    for (const q5host::HostWindowEntry* row : screen->Listed()) {
        if (row->command != q5host::ID_HOST_STOP_RECORDING) {
            EXPECT_TRUE(named.count(row->command)) << q5::ToUtf8(row->title);
        }
    }
    for (const char* name : {"distortion", "jtf", "jt-setup", "intervals", "norms", "refl", "cable-afc", "cas"})
        EXPECT_NE(q5host::WindowCommandOf(name), 0u) << name;
    EXPECT_EQ(q5host::WindowCommandOf("nothing"), 0u);
    q5host::HostOptions options;
    std::string message;
    const char* bad[] = {"zentor-q5", "--open", "nothing"};
    EXPECT_FALSE(q5host::ParseHostOptions(3, const_cast<char**>(bad), options, message));
    EXPECT_NE(message.find("intervals"), std::string::npos);
    EXPECT_NE(message.find(" or afc"), std::string::npos);
}

// The window asked for first whose gate is closed ends the program without
// a log line of the main screen; later, the same refusal is only logged.
// Switch 116, which names no window, is logged.
TEST_F(HostWindows, RefusedFirstWindowEndsTheProgramAndSwitch116IsLogged) {
    screen->SetFirstWindow(ID_TEST_ABCD_WND);
    ::SendMessage(screen->m_hWnd, WM_COMMAND, ID_TEST_ABCD_WND, 0);
    EXPECT_EQ(screen->Refused(), u"Тест CAS");
    EXPECT_TRUE(screen->Log().empty());
    MSG m;
    EXPECT_FALSE(::GetMessage(&m, nullptr, 0, 0)); // the quit message
    Command(ID_TEST_ABCD_WND);
    ASSERT_EQ(screen->Log().size(), 1u);
    EXPECT_EQ(screen->Log()[0], u"окно 32844 сейчас недоступно");
    Command(ID_WND_116);
    ASSERT_EQ(screen->Log().size(), 2u);
    EXPECT_EQ(screen->Log()[1], u"окна 116 ещё нет");
}

// The windowed run on the stepped clock, a command posted first; gives the
// templates of the modal runs, the screen's refusal and the run's result.
struct FirstRun {
    std::vector<UINT> templates;
    std::u16string refused;
    q5host::HostResult result;
};
FirstRun RunFirst(UINT command, int structure = q5host::kImitationStructure, int storedCable = 0) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    CString stored;
    if (storedCable) {
        // A cable session recorded first, shown while an E1 recording runs.
        q5host::CHostProgram cable(q5host::SteppedOptions(3, storedCable));
        stored = cable.Run().folder;
    }
    q5test::ScreenRun screens;
    std::unique_ptr<q5host::CHostMainScreen>& screen = screens.screen;
    FirstRun run;
    q5::ui::SetModalHook([&](HWND, UINT templateId) { run.templates.push_back(templateId); });
    q5host::HostOptions options = q5host::SteppedOptions(4);
    options.frameStructure = structure;
    options.session = stored;
    options.mainWindow = screens.MainWindow([&](HWND main, CGlobals&) {
        screen->SetFirstWindow(command);
        ::PostMessage(main, WM_COMMAND, command, 0);
    });
    {
        q5host::CHostProgram host(options);
        run.result = host.Run();
    }
    q5::ui::SetModalHook(nullptr);
    run.refused = screen ? screen->Refused() : u"";
    screen.reset();
    return run;
}

// The CAS test opens in a line whose frame structure carries CAS, the norms
// dialog over the result tables, the interval table by itself.
TEST(HostWindowedRun, FirstWindowsByNameOpenWhereTheSessionOffersThem) {
    FirstRun cas = RunFirst(ID_TEST_ABCD_WND);
    EXPECT_EQ(cas.refused, u"Тест CAS");
    EXPECT_TRUE(cas.templates.empty());
    for (int structure : {3, 4}) {
        cas = RunFirst(ID_TEST_ABCD_WND, structure);
        EXPECT_TRUE(cas.result.ok) << q5host::Utf8(cas.result.error);
        EXPECT_TRUE(cas.refused.empty());
        EXPECT_EQ(cas.templates, std::vector<UINT>{q5host::kTestABCDTemplate}) << structure;
    }
    const FirstRun norms = RunFirst(q5host::ID_HOST_NORMS);
    EXPECT_TRUE(norms.refused.empty());
    EXPECT_EQ(norms.templates, (std::vector<UINT>{q5host::kTablesTemplate, CLimitsDlg::IDD}));
    const FirstRun intervals = RunFirst(q5host::ID_HOST_INTERVALS);
    EXPECT_TRUE(intervals.refused.empty());
    EXPECT_EQ(intervals.templates, std::vector<UINT>{q5host::kInfoTemplate});
    // Not a cable session: its windows are refused by name.
    EXPECT_EQ(RunFirst(q5host::ID_HOST_CABLE_AFC).refused, u"АЧХ кабеля");
    EXPECT_EQ(RunFirst(q5host::ID_HOST_CABLE_SPECTRUM).refused, u"Спектр кабеля");
    EXPECT_EQ(RunFirst(q5host::ID_HOST_CABLE_SETUP).refused, u"Настройка анализа кабеля");
    // A stored cable session offers its spectrum and its set-up (its norms).
    const FirstRun spectrum = RunFirst(q5host::ID_HOST_CABLE_SPECTRUM, q5host::kImitationStructure, 8);
    EXPECT_TRUE(spectrum.refused.empty());
    EXPECT_EQ(spectrum.templates, std::vector<UINT>{q5host::kCableSpectrTemplate});
    const FirstRun setup = RunFirst(q5host::ID_HOST_CABLE_SETUP, q5host::kImitationStructure, 8);
    EXPECT_TRUE(setup.refused.empty());
    ASSERT_FALSE(setup.templates.empty());
    EXPECT_EQ(setup.templates[0], q5host::kAnalogSetupTemplate);
}

// A first window the recording does not offer ends it before anything is
// taken: a second already queued behind the refusal is neither counted nor
// announced, and no session is kept.
TEST(HostWindowedRun, AFirstWindowNotOfferedEndsTheRecordingBeforeItsFirstSecond) {
    q5::test::TempRoots roots;
    const std::string card = roots.CreateCard();
    q5test::ScreenRun screens;
    q5host::HostOptions options = q5host::SteppedOptions(4);
    options.mainWindow = screens.MainWindow([&](HWND main, CGlobals&) {
        screens.screen->SetFirstWindow(q5host::ID_HOST_CABLE_AFC);
        ::PostMessage(main, WM_COMMAND, q5host::ID_HOST_CABLE_AFC, 0);
        ::PostMessage(main, WM_DATATHREAD_SECOND, 0, 0);
    });
    int announced = 0;
    options.onRecording = [&] { ++announced; };
    q5host::HostResult r;
    {
        q5host::CHostProgram host(options);
        r = host.Run();
    }
    EXPECT_EQ(screens.screen->Refused(), u"АЧХ кабеля");
    screens.screen.reset();
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(r.secondsStored, 0);
    EXPECT_TRUE(r.folder.IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(card + "/Korvane/E1/DATA") &&
                 !std::filesystem::is_empty(card + "/Korvane/E1/DATA"));
}

TEST_F(HostWindows, MainScreenMatchesItsReference) {
    g->m_Recording = 2;
    g->m_LiveSec = 37;
    screen->Invalidate();
    screen->UpdateWindow();
    Pump();
    const std::string reference = std::string(Q5_TEST_DATA_DIR) + "/main_screen.bmp";
    const std::string shot = roots.Root() + "/main_screen.bmp";
    ASSERT_TRUE(q5::ui::SaveScreenBmp(shot));
    if (const char* png = std::getenv("Q5_HOST_SCREENSHOT_PNG"))
        q5::ui::SaveScreenPng(png);
    const char* update = std::getenv("Q5_UPDATE_HOST_REFERENCES");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(q5::ui::SaveScreenBmp(reference));
        GTEST_SKIP() << "reference rewritten";
    }
    const std::vector<std::uint8_t> want = q5test::ReadAllBytes(reference);
    ASSERT_FALSE(want.empty()) << reference;
    EXPECT_EQ(q5test::ReadAllBytes(shot), want);
}

} // namespace

// The status strip says a defect or errors are on while they are inserted:
// for the insertion's duration from the moment its button went down or its
// set-up changed, and as long as the button is down for a continuous one.
TEST_F(HostWindows, StatusStripShowsAnInsertionForItsDuration) {
    struct Case {
        bool defect;  // else errors
        WORD duration; // index: 0 continuous, 1 10 s, 2 5 s, 7 0.1 s
        DWORD lastOnMs, offMs; // after the button went down
        const char16_t* part;
    } cases[] = {
        {true, 1, 9999, 10000, u"Дефект: "},
        {true, 0, 600000, 0, u"Дефект: "},
        {false, 2, 4999, 5000, u"Ошибка: "},
        {false, 7, 99, 100, u"Ошибка: "},
    };
    auto shown = [&](const char16_t* part) {
        const std::u16string text = screen->StatusText();
        const size_t at = text.find(part);
        EXPECT_NE(at, std::u16string::npos) << q5::ToUtf8(text);
        return text.compare(at + std::char_traits<char16_t>::length(part), 4, u"вкл.") == 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(q5::ToUtf8(c.part) + std::to_string(c.duration));
        for (tagCanalData& cd : source.m_CanalData) {
            cd.ins = tagInsertionPart{};
            cd.ins.usDefect = 1;
            cd.ins.usSendErrorsON = 1;
            cd.ins.usSendErrors = 2;
            cd.ins.usTimeDefErr = cd.ins.usTimeErr = c.duration;
        }
        g->m_DefectHand = g->m_ErrorHand = HAND_UP;
        EXPECT_FALSE(shown(c.part));
        (c.defect ? g->m_DefectHand : g->m_ErrorHand) = HAND_DOWN;
        EXPECT_TRUE(shown(c.part));
        clock.Advance(c.lastOnMs);
        EXPECT_TRUE(shown(c.part));
        if (c.offMs) {
            // The strip's own timer paints it again while it lasts.
            const int before = screen->Repaints();
            ::SendMessage(screen->m_hWnd, WM_TIMER, q5host::CHostMainScreen::kStatusTimer, 0);
            EXPECT_GT(screen->Repaints(), before);
            clock.Advance(c.offMs - c.lastOnMs);
            EXPECT_FALSE(shown(c.part));
            // A new duration saved with the button down inserts again.
            for (tagCanalData& cd : source.m_CanalData)
                (c.defect ? cd.ins.usTimeDefErr : cd.ins.usTimeErr) = WORD(c.duration == 3 ? 4 : 3);
            EXPECT_TRUE(shown(c.part));
        }
    }
    g->m_DefectHand = g->m_ErrorHand = HAND_UP;
}
