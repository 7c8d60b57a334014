// What the main screen hands the open window, end to end on the stepped
// clock: every window it opens hears each live second once (one refresh of
// the main window a second), a window that shows a stored session hears none
// of the seconds of the recording that runs beside it, the painters' cursor
// and hold messages reach the open window through the main screen, the pause
// sends the window to the held second, and a change of the record list is
// announced to the open window.
#include "../HostWindowedRun.h"

#include "Address.h"
#include "PaintKinds.h"
#include "Process.h"
#include "VoiceStore.h"

#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/screen.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The main screen, counting the refreshes the windows ask for with a new
// second (1099 with wParam 1).
class CountingScreen : public q5host::CHostMainScreen {
public:
    using CHostMainScreen::CHostMainScreen;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
        if (m == WM_MEASWND_REFRESH && w == 1)
            ++refreshes;
        return CHostMainScreen::WindowProc(m, w, l);
    }
    int refreshes = 0;
};

class HostWindowMessages : public ::testing::Test {
protected:
    void SetUp() override {
        m_roots.CreateCard();
        q5::SetScreenSize(640, 480);
        m_fonts.Create(q5host::OneFace(u"Q5 Test Fixed"));
    }
    void TearDown() override { q5::SetScreenSize(640, 480); }

    // One run of the stand-in with its main screen; `onSecond` runs at each
    // stored second (before the open window hears it) with the open window.
    q5host::HostResult Run(int seconds, const CString& session, const std::function<void(int, CBDialog*)>& onSecond) {
        q5host::HostOptions options = q5host::SteppedOptions(seconds);
        options.session = session;
        if (!session.IsEmpty())
            options.startUtcMs += 3600 * 1000;
        options.onSecond = [&](int second) { onSecond(second, m_screen ? m_screen->OpenWindow() : nullptr); };
        options.mainWindow = [&](q5::WindowHandler& host, CGlobals& g) {
            m_fonts.Install(g);
            m_g = &g;
            m_screen = std::make_unique<CountingScreen>(&g, &host);
            m_main = m_screen->CreateScreen();
            return m_main;
        };
        q5host::CHostProgram host(options);
        q5host::HostResult result = host.Run();
        m_screen.reset();
        m_g = nullptr;
        return result;
    }

    // What each window showed over two seconds of its run.
    struct Heard {
        int refreshes = -1;     // refreshes of the main window over the two seconds
        int cursorBefore = -1;  // the analysis window's cursor at the first and the last
        int cursorAfter = -1;
    };

    // Opens every window of the main screen's table whose gate is open, one
    // after the other, and the interval table; each runs for two seconds.
    std::map<std::string, Heard> EveryWindow(int seconds, const CString& session) {
        std::map<std::string, Heard> heard;
        std::vector<UINT> commands;
        std::size_t next = 0;
        int openedAt = -1, base = 0;
        std::string name;
        bool info = false;
        const q5host::HostResult r = Run(seconds, session, [&](int second, CBDialog* open) {
            if (commands.empty())
                for (const q5host::HostWindowEntry& row : m_screen->Table())
                    if (row.window)
                        commands.push_back(row.command);
            if (!open) {
                openedAt = -1;
                while (next < commands.size()) {
                    const q5host::HostWindowEntry* row = m_screen->Find(commands[next++]);
                    if (!row->gate || row->gate(*m_g)) {
                        ::PostMessage(m_main, WM_COMMAND, row->command, 0);
                        return;
                    }
                }
                if (!info) {
                    info = true;
                    ::PostMessage(m_main, WM_OPEN_INFO_VIEW, 0, 0);
                }
                return;
            }
            auto* process = dynamic_cast<CProcess*>(open);
            if (openedAt < 0) {
                openedAt = second;
                base = m_screen->refreshes;
                name = open->GetRuntimeClass()->m_lpszClassName;
                if (process)
                    heard[name].cursorBefore = process->GetProcessCursor();
            } else if (second == openedAt + 2) {
                heard[name].refreshes = m_screen->refreshes - base;
                if (process)
                    heard[name].cursorAfter = process->GetProcessCursor();
                open->PostMessage(WM_COMMAND, ID_TO_MAIN_MENU, 0);
            }
        });
        EXPECT_TRUE(r.ok) << q5host::Utf8(r.error);
        if (session.IsEmpty())
            m_folder = r.folder;
        return heard;
    }

    q5::test::ScopedTimeZone m_zone{"UTC"};
    q5::test::TempRoots m_roots;
    q5host::CHostFonts m_fonts;
    std::unique_ptr<CountingScreen> m_screen;
    CGlobals* m_g = nullptr;
    HWND m_main = nullptr;
    CString m_folder;
};

TEST_F(HostWindowMessages, EachLiveSecondReachesAWindowOnceAndAStoredWindowNever) {
    q5::test::MessageBoxRecorder boxes;
    const std::map<std::string, Heard> live = EveryWindow(70, CString());
    const std::map<std::string, Heard> stored = EveryWindow(40, m_folder);
    // The E1 windows of an E1 session, live and stored, and the interval table.
    for (const char* window : {"CProcess", "CTables", "CDlgJitter", "CImpulsDlg", "CInfoDlg"}) {
        EXPECT_TRUE(live.count(window)) << window << " did not open live";
        EXPECT_TRUE(stored.count(window)) << window << " did not open stored";
    }
    EXPECT_TRUE(live.count("CViewCycle")) << "the frame view did not open live";
    for (const auto& [window, h] : live) {
        // The insertion window refreshes the main window its own way.
        const int want = window == "CSendErrors" ? 0 : 2;
        EXPECT_EQ(h.refreshes, want) << window << ": refreshes over two live seconds";
    }
    for (const auto& [window, h] : stored) {
        EXPECT_EQ(h.refreshes, 0) << window << ": a stored window refreshed with a live second";
        EXPECT_EQ(h.cursorAfter, h.cursorBefore) << window << ": the stored cursor moved with the recording";
    }
}

// A press on the analysis window's alarm chronogram (a painter as the
// graphs are), on its third point from the newest.
void Press(CProcess& p, UINT message) {
    CPaintBase* graph = p.Chrono();
    ASSERT_TRUE(graph && graph->m_hWnd);
    ASSERT_GT(graph->uPointCount, 3u);
    const int x = int(graph->m_nAxisShiftX) + int(graph->m_uPointWidth) * int(graph->uPointCount - 3) +
                  int(graph->m_uPointWidth) / 2;
    graph->SendMessage(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                       MAKELPARAM(x, graph->GetHeaderHeight() + 5));
}

void Click(CProcess& p, UINT id) {
    p.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(p.Button(id).m_hWnd));
}

// The painters post their cursor and send their hold to the main window; the
// main screen hands both to the analysis window. The pause sends the window
// to the held second.
TEST_F(HostWindowMessages, PainterMessagesAndThePauseReachTheAnalysisWindow) {
    q5::test::MessageBoxRecorder boxes;
    int step = 0, mark = 0, fixed = -1, held = -1, stopSecond = -1;
    bool done = false;
    const q5host::HostResult r = Run(40, CString(), [&](int second, CBDialog* open) {
        if (second == 2)
            ::PostMessage(m_main, WM_COMMAND, ID_PROCESS_WND, 0);
        auto* p = dynamic_cast<CProcess*>(open);
        if (!p || done)
            return;
        const int newest = second - 2; // the window has heard second - 1: its newest record
        switch (step) {
        case 0: // the cursor follows; a click fixes it where it was pressed
            if (second < 8)
                return;
            EXPECT_EQ(p->GetProcessCursor(), newest);
            Press(*p, WM_LBUTTONDOWN);
            Press(*p, WM_LBUTTONUP);
            step = 1, mark = second;
            return;
        case 1:
            fixed = p->GetProcessCursor();
            EXPECT_LT(fixed, newest) << "the click's cursor did not reach the window";
            step = 2;
            return;
        case 2: // fixed: new seconds leave it; a long press holds the point
            EXPECT_EQ(p->GetProcessCursor(), fixed);
            Press(*p, WM_LBUTTONDOWN);
            // The press's hold timer, as it runs out: the painter sends its hold.
            p->Chrono()->SendMessage(WM_TIMER, CPaintBase::kHoldTimer, 0);
            step = 3, mark = second;
            return;
        case 3:
            EXPECT_NE(p->HoldTime(), 0u) << "the hold did not reach the window";
            held = p->GetProcessCursor();
            step = 4;
            return;
        case 4: // held: the seconds pass it by; End lets go and goes to the newest record
            EXPECT_EQ(p->GetProcessCursor(), held);
            Click(*p, CProcess::IDC_END);
            EXPECT_EQ(p->HoldTime(), 0u);
            EXPECT_EQ(p->GetProcessCursor(), newest);
            Press(*p, WM_LBUTTONUP);
            step = 5;
            return;
        case 5: // away from the newest, then the pause: the window goes to the held second
            Click(*p, CProcess::IDC_HOME);
            EXPECT_EQ(p->GetProcessCursor(), 0);
            p->SendMessage(WM_COMMAND, ID_PAUSE, 0);
            ASSERT_TRUE(m_g->m_pStopFrame && m_g->m_pStopFrame->GetHeaderPtrS());
            stopSecond = m_g->m_pStopFrame->GetHeaderPtrS()->iSec;
            EXPECT_GT(stopSecond, 0);
            step = 6;
            return;
        case 6:
            EXPECT_EQ(p->GetProcessCursor(), stopSecond);
            p->SendMessage(WM_COMMAND, ID_PAUSE, 0);
            p->PostMessage(WM_COMMAND, ID_TO_MAIN_MENU, 0);
            done = true;
            return;
        default:
            return;
        }
    });
    ASSERT_TRUE(r.ok) << q5host::Utf8(r.error);
    EXPECT_TRUE(done) << "stopped at step " << step;
}

// A window that notes the record-list announcements it hears.
class RecordListener : public CBDialog {
public:
    RecordListener(CGlobals* g, int& heard) : CBDialog(nullptr, kDefaultTemplate, 0, 0, g), m_Heard(heard) {}
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
        if (m == WM_RECORD_CHANGED)
            ++m_Heard;
        return CBDialog::WindowProc(m, w, l);
    }

private:
    int& m_Heard;
};

// A record added to the voice-channel store is announced to the open window once.
TEST_F(HostWindowMessages, ANewRecordIsAnnouncedToTheOpenWindow) {
    constexpr UINT kListener = 40500;
    const CString folder = CAddress::KORVANE_FOLDER() + u"\\RECORDS\\";
    std::filesystem::create_directories(q5::MapPath(std::u16string_view(folder)));
    CSpectrSgn store;
    BYTE live = 1;
    store.m_pMode = &live;
    store.InitSaving(folder);
    const std::vector<BYTE> record(CSpectrSgn::kRecordSize);
    CSpectrSgn* kept = nullptr;
    int heard = 0, before = -1;
    const q5host::HostResult r = Run(10, CString(), [&](int second, CBDialog* open) {
        if (second == 1) {
            m_screen->SetWindow(kListener, [&heard](CGlobals* g) { return new RecordListener(g, heard); });
            ::PostMessage(m_main, WM_COMMAND, kListener, 0);
        } else if (second == 3 && open) {
            kept = m_g->m_pSpectrSgn;
            m_g->m_pSpectrSgn = &store;
            before = heard;
            store.AddDynamicRecord(record.data());
        } else if (second == 6 && open) {
            EXPECT_EQ(heard - before, 1);
            m_g->m_pSpectrSgn = kept;
            open->PostMessage(WM_COMMAND, ID_TO_MAIN_MENU, 0);
        }
    });
    ASSERT_TRUE(r.ok) << q5host::Utf8(r.error);
    EXPECT_EQ(store.GetRecordsCount(), 1);
    EXPECT_GE(before, 0) << "the window did not open";
}

// The stand-in's live set-up inserts nothing: every error type keeps the
// ratio pair (1, 3) that the insertion window shows as "1" and "E-3".
TEST_F(HostWindowMessages, TheLiveSetUpGivesEveryErrorTypeThePairOneThree) {
    bool seen = false;
    const q5host::HostResult r = Run(3, CString(), [&](int second, CBDialog*) {
        if (second != 1)
            return;
        seen = true;
        for (int p = 0; p < 2; ++p) {
            const tagInsertionPart& ins = m_g->m_pSource->m_CanalData[p].ins;
            EXPECT_EQ(ins.usSendErrors, 0) << p;
            for (int k = 0; k < 6; ++k) {
                EXPECT_EQ(ins.bErrRate[k][0], 1) << p << " " << k;
                EXPECT_EQ(ins.bErrRate[k][1], 3) << p << " " << k;
            }
        }
    });
    ASSERT_TRUE(r.ok) << q5host::Utf8(r.error);
    EXPECT_TRUE(seen);
}

// The time line (1179) of a window shows whole: its static is at least as
// wide as its text in its own font.
void ExpectTimeWhole(CWnd& w, const std::string& what) {
    CWnd* time = w.GetDlgItem(1179);
    ASSERT_TRUE(time && time->m_hWnd) << what;
    CString text;
    time->GetWindowText(text);
    CRect r;
    time->GetClientRect(&r);
    CClientDC dc(time);
    CFont* font = time->GetFont();
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    const int needed = int(dc.GetTextExtent(text).cx);
    if (old)
        dc.SelectObject(old);
    EXPECT_FALSE(text.IsEmpty()) << what;
    EXPECT_GE(int(r.Width()), needed) << what << ": \"" << q5::ToUtf8(text.GetString()) << "\" is cut";
}

// The report's visible controls below the command bar lie inside the
// window, their span centred within a pixel or two.
void ExpectTablesCentred(CWnd& w, const std::string& what) {
    CRect client;
    w.GetClientRect(&client);
    int left = client.right, right = 0;
    for (HWND c = ::GetWindow(w.m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        const UINT id = UINT(::GetDlgCtrlID(c));
        if (!(::GetWindowLong(c, GWL_STYLE) & WS_VISIBLE) || id == ID_MENU_BUTTON || id == CBDialog::kCommandBarId)
            continue;
        CRect r;
        ::GetWindowRect(c, &r);
        w.ScreenToClient(&r);
        if (r.top < 26)
            continue; // the top line: the time and the second mark
        EXPECT_GE(r.left, 0) << what << ": control " << id;
        EXPECT_LE(r.right, client.right) << what << ": control " << id;
        left = std::min(left, int(r.left));
        right = std::max(right, int(r.right));
    }
    EXPECT_LE(std::abs(left - (int(client.right) - right)), 2) << what << ": " << left << ".." << right;
}

// The windows with a time line, turned to portrait and back: the time shows
// whole both ways (with Q5_E1_SCREENS=<folder> the portrait screens are also
// written there).
TEST_F(HostWindowMessages, TheTimeLineShowsWholeInBothOrientations) {
    q5::test::MessageBoxRecorder boxes;
    const UINT windows[] = {ID_PROCESS_WND, ID_TABLES_WND, ID_JITTER_WND, q5host::CHostMainScreen::kJTFWindow};
    std::size_t next = 0;
    int openedAt = -1;
    std::vector<std::string> checked;
    const q5host::HostResult r = Run(60, CString(), [&](int second, CBDialog* open) {
        if (second < 3)
            return;
        if (!open) {
            openedAt = -1;
            if (next < std::size(windows))
                ::PostMessage(m_main, WM_COMMAND, windows[next++], 0);
            return;
        }
        const std::string name = open->GetRuntimeClass()->m_lpszClassName;
        if (openedAt < 0) {
            openedAt = second;
            ExpectTimeWhole(*open, name + " landscape");
            if (name == "CTables")
                ExpectTablesCentred(*open, name + " landscape");
            open->SendMessage(WM_COMMAND, ID_ROTATE_SCREEN, 0);
        } else if (second == openedAt + 2) {
            ::RedrawWindow(open->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            ExpectTimeWhole(*open, name + " portrait");
            if (name == "CTables")
                ExpectTablesCentred(*open, name + " portrait");
            if (const char* folder = std::getenv("Q5_E1_SCREENS"))
                q5::ui::SaveScreenPng(std::string(folder) + "/" + name + "-480.png");
            checked.push_back(name);
            open->SendMessage(WM_COMMAND, ID_ROTATE_SCREEN, 0);
            open->PostMessage(WM_COMMAND, ID_TO_MAIN_MENU, 0);
        }
    });
    ASSERT_TRUE(r.ok) << q5host::Utf8(r.error);
    EXPECT_EQ(checked, (std::vector<std::string>{"CProcess", "CTables", "CDlgJitter", "CJTFDlg"}));
}

} // namespace
