// The main screen's own duties around the interval table and the messages of
// the libraries: 1047 opens the interval table at the analysis window's
// cursor and kind and keeps what it hands back (not after the main menu), a
// 1047 that arrives while a window runs waits for its end, 1030 passes a
// colour change on to the open window, and 1049 shows over the open window.
#include "../HostWindowedRun.h"
#include "HostFixture.h"

#include "HostResources.h"
#include "Process.h"
#include "ProcessResources.h"
#include "InfoDlg.h"
#include "LimitsDlg.h"
#include "NormsInfoResources.h"
#include "ReferencePicture.h"
#include "LF.h"
#include "ArchiveFiles.h"
#include "CL.h"
#include "MainSource.h"
#include "PMListCtrl.h"

#include <platform/clock.h>
#include <platform/msgbox.h>
#include <platform/screen.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using q5test::HostBoxes;
using q5test::Pump;

class HostInfo : public q5test::HostScreenTest<> {
protected:
    void SetUp() override {
        q5test::StartHost();
        MakeGlobals();
        g->m_pStopFrame = &stopFrame;
        g->m_FirstInterval = 0;
        g->m_LastInterval = 4;
        liveStart = measStart = SYSTEMTIME{2026, 12, 1, 14, 9, 0, 0, 0};
        MakeScreen(&hostBoxes);
        Pump();
    }
    void TearDown() override {
        EndScreen();
        g.reset();
    }
    CInfoDlg* Info() { return dynamic_cast<CInfoDlg*>(screen->OpenWindow()); }

    CStopFrame stopFrame;
    HostBoxes hostBoxes;
};

TEST_F(HostInfo, OpensTheIntervalTableAndKeepsWhatItHandsBack) {
    g->m_Recording = 2;
    g->m_LiveSec = 300;
    int runs = 0;
    q5::ui::SetModalHook([&](HWND dialog, UINT templateId) {
        if (templateId != q5host::kInfoTemplate) {  // the analysis window it goes back to
            ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0);
            return;
        }
        ++runs;
        CInfoDlg* info = Info();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->m_hWnd, dialog);
        EXPECT_EQ(info->m_nCursor, 4);
        EXPECT_EQ(info->m_nInterval, 1);
        EXPECT_EQ(info->LastSecond(), 300);
        EXPECT_EQ(info->m_stStart.wHour, 9);
        // Minutes to seconds in cursor mode 2: the middle of minute 4.
        g->m_IntervalKind = 2;
        auto* list = static_cast<CComboBox*>(info->GetDlgItem(int(CInfoDlg::IDC_INTERVAL)));
        list->SetCurSel(0);
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(CInfoDlg::IDC_INTERVAL, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(list->m_hWnd));
        EXPECT_EQ(info->m_nCursor, 270);
        ::PostMessage(dialog, WM_COMMAND, MAKEWPARAM(CInfoDlg::IDC_CLOSE, BN_CLICKED),
                      reinterpret_cast<LPARAM>(info->GetDlgItem(int(CInfoDlg::IDC_CLOSE))->m_hWnd));
    });
    ::PostMessage(screen->m_hWnd, WM_OPEN_INFO_VIEW, 4, 1);
    Pump();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(screen->OpenWindow(), nullptr);
    EXPECT_EQ(screen->InfoCursor(), 270);
    EXPECT_EQ(screen->InfoKind(), 0);

    // Back to the main menu: nothing is read back.
    q5::ui::SetModalHook([&](HWND dialog, UINT templateId) {
        ASSERT_EQ(templateId, q5host::kInfoTemplate);
        Info()->m_nCursor = 9;
        ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0);
    });
    ::PostMessage(screen->m_hWnd, WM_OPEN_INFO_VIEW, 2, 3);
    Pump();
    EXPECT_EQ(screen->InfoCursor(), 270);
    EXPECT_EQ(screen->InfoKind(), 0);
}

TEST_F(HostInfo, FollowsTheNewestSecondThroughTheHost) {
    g->m_Recording = 2;
    g->m_LiveSec = 99;
    g->m_IntervalKind = 1;
    q5::ui::SetModalHook([&](HWND dialog, UINT templateId) {
        if (templateId != q5host::kInfoTemplate) {
            ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0);
            return;
        }
        ::SendMessage(screen->m_hWnd, WM_DATATHREAD_SECOND, 100, 0);
        EXPECT_EQ(Info()->m_nCursor, 99);
        ::PostMessage(dialog, WM_CLOSE, 0, 0);
    });
    ::PostMessage(screen->m_hWnd, WM_OPEN_INFO_VIEW, 0, 0);
    Pump();
    EXPECT_EQ(screen->InfoCursor(), 99);
}

// A measurement window of the base on its own template.
class PlainWindow : public CBDialog {
public:
    explicit PlainWindow(CGlobals* g) : CBDialog(nullptr, kDefaultTemplate, 0, 0, g) {}
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
        if (m == WM_COLORS_CHANGED)
            ++colours;
        return CBDialog::WindowProc(m, w, l);
    }
    static inline int colours = 0;
};

TEST_F(HostInfo, WaitsForTheOpenWindowAndPassesColoursAndBoxesToIt) {
    screen->SetWindow(ID_SEND_ERRORS_WND, [](CGlobals* gl) { return new PlainWindow(gl); });
    PlainWindow::colours = 0;
    std::vector<UINT> templates;
    HWND first = nullptr;
    q5::ui::SetModalHook([&](HWND dialog, UINT templateId) {
        templates.push_back(templateId);
        if (templates.size() == 1) {
            first = dialog;
            // The colour editor's messages.
            ::SendMessage(screen->m_hWnd, WM_COLORS_PREVIEW, 1, 1);
            EXPECT_TRUE(screen->ColorEditorOpen());
            ::SendMessage(screen->m_hWnd, WM_COLORS_PREVIEW, 3, 1);
            EXPECT_EQ(PlainWindow::colours, 1);
            ::SendMessage(screen->m_hWnd, WM_COLORS_PREVIEW, 1, 0);
            EXPECT_FALSE(screen->ColorEditorOpen());
            // A message box asked for by a library shows over the window.
            const std::u16string text = u"Нет места на карте";
            auto* copy = new TCHAR[text.size() + 1];
            std::memcpy(copy, text.c_str(), sizeof(TCHAR) * (text.size() + 1));
            ::SendMessage(screen->m_hWnd, WM_MESSAGE_BOX, MB_ICONHAND, reinterpret_cast<LPARAM>(copy));
            // The interval table asked for now opens after this window.
            ::SendMessage(screen->m_hWnd, WM_OPEN_INFO_VIEW, 5, 2);
            EXPECT_EQ(templates.size(), 1u);
            ::PostMessage(dialog, WM_CLOSE, 0, 0);
        } else if (templateId == q5host::kInfoTemplate) {
            EXPECT_EQ(Info()->m_nCursor, 5);
            EXPECT_EQ(Info()->m_nInterval, 2);
            ::PostMessage(dialog, WM_CLOSE, 0, 0);
        } else {
            ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0);
        }
    });
    ::PostMessage(screen->m_hWnd, WM_COMMAND, ID_SEND_ERRORS_WND, 0);
    Pump();
    ASSERT_GE(templates.size(), 2u);
    EXPECT_EQ(templates[1], q5host::kInfoTemplate);
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Нет места на карте");
    EXPECT_EQ(shown[0].owner, first);
    EXPECT_EQ(screen->InfoKind(), 2);
}

// The interval table on the host's template in both orientations, compared
// with its reference pictures (Q5_UPDATE_HOST_REFERENCES=1 rewrites them).
TEST_F(HostInfo, IntervalTableMatchesItsReferences) {
    screen->ShowWindow(SW_HIDE);  // the picture holds the table alone
    for (SIZE size : {SIZE{640, 480}, SIZE{480, 640}}) {
        q5::SetScreenSize(size.cx, size.cy);
        g->m_Recording = 2;
        g->m_LiveSec = 130;
        CInfoDlg w(nullptr, q5host::kInfoTemplate, 0, q5host::kMeasurementToolBar, g.get());
        w.m_stStart = SYSTEMTIME{2026, 12, 1, 14, 9, 0, 0, 0};
        w.m_nCursor = 2;
        w.m_nInterval = 1;
        w.SetMaxSec(130);
        w.m_Pr.usCount = 2;
        w.m_Pr.Gisto[0].usGroup = 11;
        w.m_Pr.Gisto[0].usGraph = 1;
        w.m_Pr.Gisto[1].usGroup = 11;
        w.m_Pr.Gisto[1].usGraph = 3;
        ASSERT_TRUE(w.Create(q5host::kInfoTemplate));
        w.ShowWindow(SW_SHOW);
        // The focus as a user opening it finds it, whatever ran before.
        w.SetActiveWindow();
        w.GetDlgItem(int(CInfoDlg::IDC_INTERVAL))->SetFocus();
        w.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        q5test::ExpectScreenAsReference(roots.Root(), "interval_table_" + std::to_string(size.cx) + ".bmp",
                                        "interval-table-" + std::to_string(size.cx) + ".png");
        w.DestroyWindow();
    }
    q5::SetScreenSize(640, 480);
}

// The interval table on ten live seconds of both ports: after a new second
// (the pass that replaces the cells) column A holds port A's values and
// column B port B's, each in its port's colour on the light and on the dark
// background; the light table pictured in both orientations.
TEST_F(HostInfo, IntervalTableShowsEachPortsValuesInItsColour) {
    screen->ShowWindow(SW_HIDE);
    std::vector<tagSecRecord> seconds[2];
    for (int port = 0; port < 2; ++port) {
        tagCanalData cd{};
        cd.usON = 1;
        cd.usCycleStr = 2;
        const CString path = port == 0 ? CString(u"\\A.ini") : CString(u"\\B.ini");
        ASSERT_TRUE(CL::SaveIniFileFullFN(path, &cd, sizeof cd));
        ASSERT_TRUE(source.LoadCanalData(port, path, 1));
        for (std::uint32_t t = 0; t < 10; ++t) {
            tagErrorsFrame f{};
            f.usLevel = std::uint16_t(50 + 10 * port + t);
            f.usDefects1 = port == 1 && t == 3 ? E1_DEF_LOS : 0;
            seconds[port].push_back(CArchiveFiles::PackSecond(f, t, false));
        }
        source.SetViewPointer(port, 0, 10, reinterpret_cast<BYTE*>(seconds[port].data()));
    }
    g->m_Mode = 1;
    g->m_Recording = 2;
    g->m_LiveSec = 10;
    // In the order of the record: A dark, B dark, A light, B light.
    g->m_Colors = tagTwoCanalColors{RGB(200, 0, 0), RGB(0, 0, 200), RGB(120, 0, 0), RGB(0, 0, 120)};
    g->m_BackColors[0] = RGB(0, 0, 0);
    g->m_BackColors[1] = RGB(255, 255, 255);
    struct Case {
        int dark;
        SIZE size;
        COLORREF a, b;
        const char* picture;
    };
    const Case cases[] = {{0, {640, 480}, RGB(120, 0, 0), RGB(0, 0, 120), "interval_values_640"},
                          {0, {480, 640}, RGB(120, 0, 0), RGB(0, 0, 120), "interval_values_480"},
                          {1, {640, 480}, RGB(200, 0, 0), RGB(0, 0, 200), nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.cx);
        SCOPED_TRACE(c.dark);
        q5::SetScreenSize(c.size.cx, c.size.cy);
        reg.bDarkGraphs = BYTE(c.dark);
        CInfoDlg w(nullptr, q5host::kInfoTemplate, 0, q5host::kMeasurementToolBar, g.get());
        w.m_stStart = SYSTEMTIME{2026, 12, 1, 14, 9, 0, 0, 0};
        w.m_nCursor = 3;
        w.m_nInterval = 0;
        w.SetMaxSec(9);
        w.m_Pr.bCanalA = w.m_Pr.bCanalB = 1;
        w.m_Pr.usCount = 1;
        w.m_Pr.Gisto[0].usGroup = 11;
        w.m_Pr.Gisto[0].usGraph = 1;
        g->m_IntervalKind = 2;  // the cursor stays on second 3
        ASSERT_TRUE(w.Create(q5host::kInfoTemplate));
        w.SendMessage(WM_DATATHREAD_SECOND, 10, 0);
        CPMListCtrl* t = w.Table();
        ASSERT_NE(t, nullptr);
        // Rows LOS, AIS, LOF (the defaults of "Process.ini"), then the level.
        ASSERT_EQ(t->GetItemCount(), 4);
        const auto cell = [&](int row, int column) { return std::u16string(t->GetCellText(row, column)); };
        EXPECT_EQ(cell(0, 0).substr(0, 3), u"LOS");
        EXPECT_EQ(cell(0, 1), u"0 ");
        EXPECT_EQ(cell(0, 2), u"I ");
        EXPECT_EQ(cell(3, 1), u"-5.3 ");
        EXPECT_EQ(cell(3, 2), u"-6.3 ");
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(t->m_crColors[t->GetCellColor(row, 1)], c.a) << row;
            EXPECT_EQ(t->m_crColors[t->GetCellColor(row, 2)], c.b) << row;
        }
        if (c.picture) {
            w.ShowWindow(SW_SHOW);
            w.SetActiveWindow();
            w.GetDlgItem(int(CInfoDlg::IDC_INTERVAL))->SetFocus();
            w.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            Pump();
            q5test::ExpectScreenAsReference(roots.Root(), std::string(c.picture) + ".bmp",
                                            std::string(c.picture) + ".png");
        }
        w.DestroyWindow();
    }
    for (int port = 0; port < 2; ++port)
        source.SetViewPointer(port, 0, 0, nullptr);
    source.UnloadCD(1);
    q5::SetScreenSize(640, 480);
}

// The norms dialog on the host's template with 14 sections: every shown
// control lies on the screen in both orientations, the route view and the
// result text inside the dialog (Q5_E1_SCREENS=<folder> writes PNG files).
TEST_F(HostInfo, NormsDialogFitsTheScreen) {
    for (SIZE size : {SIZE{640, 480}, SIZE{480, 640}}) {
        q5::SetScreenSize(size.cx, size.cy);
        tag92 r{};
        CGlobals::ReadFile92(nullptr, &r);
        r.bOn = r.bSignalOn = 1;
        r.sShareFromRoute = 1;
        r.sSections = 14;
        r.iLimitType = 1;
        r.iDuration = 4;
        CLimitsDlg d;
        d.m_p92 = &r;
        d.m_pGlobals = g.get();
        ASSERT_TRUE(d.Create(q5host::kLimitsTemplate));
        d.ShowWindow(SW_SHOW);
        d.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        const CRect screen(0, 0, size.cx, size.cy);
        int shown = 0;
        for (HWND child = ::GetWindow(d.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (!(::GetWindowLong(child, GWL_STYLE) & WS_VISIBLE))
                continue;
            CRect c;
            ::GetWindowRect(child, &c);
            ++shown;
            EXPECT_TRUE(c.left >= 0 && c.top >= 0 && c.right <= screen.right && c.bottom <= screen.bottom)
                << size.cx << ": control " << ::GetDlgCtrlID(child) << " at " << c.left << "," << c.top << " "
                << c.right << "," << c.bottom;
        }
        EXPECT_GT(shown, 15);
        EXPECT_EQ(d.RowCount(), 14);
        CRect route, result;
        d.RouteView().GetWindowRect(&route);
        d.GetDlgItem(CLimitsDlg::IDC_RESULT)->GetWindowRect(&result);
        EXPECT_LE(route.bottom, result.top);
        EXPECT_GT(route.Height(), 0);
        if (const char* folder = std::getenv("Q5_E1_SCREENS"))
            q5::ui::SaveScreenPng(std::string(folder) + "/norms-" + std::to_string(size.cx) + ".png");
        d.DestroyWindow();
    }
    q5::SetScreenSize(640, 480);
}

// The interval table opened by its name (--open intervals, the main
// screen's row) offers the intervals it offers when the user opens it from
// the analysis window ("T"): on a stored session of 179 seconds from "1с"
// and "1м" on, in a recording every interval up to the day.
TEST(HostIntervals, OpenedByNameItOffersWhatTheAnalysisWindowsTOffers) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    CString stored;
    {
        q5host::CHostProgram record(q5host::SteppedOptions(179));
        const q5host::HostResult r = record.Run();
        ASSERT_TRUE(r.ok);
        stored = r.folder;
    }
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "recording" : "stored");
        q5test::ScreenRun screens;
        HWND& main = screens.main;
        // The list of each run of the interval table, in turn.
        std::vector<std::vector<std::string>> lists;
        q5::ui::SetModalHook([&](HWND dialog, UINT templateId) {
            Pump();
            if (templateId == q5host::kProcessTemplate) {
                // "T": the analysis closes and asks for the table.
                ::PostMessage(dialog, WM_COMMAND, MAKEWPARAM(CProcess::IDC_INFO, BN_CLICKED), 0);
                return;
            }
            if (templateId != q5host::kInfoTemplate)
                return;
            std::vector<std::string> list;
            HWND intervals = ::GetDlgItem(dialog, CInfoDlg::IDC_INTERVAL);
            auto* box = static_cast<CComboBox*>(CWnd::FromHandle(intervals));
            for (int i = 0; i < box->GetCount(); ++i) {
                CString text;
                box->GetLBText(i, text);
                list.push_back(q5::ToUtf8(text.GetString()));
            }
            lists.push_back(list);
            // Back to the main screen, and the next way in.
            ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0);
            if (lists.size() == 1)
                ::PostMessage(main, WM_COMMAND, ID_PROCESS_WND, 0);
            else if (live)
                ::PostMessage(main, WM_COMMAND, q5host::ID_HOST_STOP_RECORDING, 0);
            else
                ::PostMessage(main, WM_CLOSE, 0, 0);
        });
        q5host::HostOptions options = q5host::SteppedOptions(live ? 100000 : 1);
        if (!live) {
            options.recordAtStart = false;
            options.session = stored;
        }
        options.mainWindow = screens.MainWindow([&](HWND, CGlobals&) {
            if (!live)
                ::PostMessage(main, WM_COMMAND, q5host::WindowCommandOf("intervals"), 0);
        });
        options.onSecond = [&](int second) {
            if (live && second == 1)
                ::PostMessage(main, WM_COMMAND, q5host::WindowCommandOf("intervals"), 0);
        };
        {
            q5host::CHostProgram host(options);
            const q5host::HostResult result = host.Run();
            EXPECT_TRUE(result.ok) << q5host::Utf8(result.error);
        }
        q5::ui::SetModalHook(nullptr);
        screens.screen.reset();
        if (lists.size() != 2u) {
            ADD_FAILURE() << lists.size() << " runs of the table";
            continue;
        }
        EXPECT_EQ(lists[0], lists[1]) << "by name, then from the analysis";
        // Live every interval up to the day; stored from the seconds on,
        // the minutes among them (the session holds three minute records).
        if (live) {
            EXPECT_EQ(lists[0], (std::vector<std::string>{" 1с", " 1м", "15м", " 1ч", " 1д"}));
        } else {
            const std::vector<std::string> first(
                lists[0].begin(), lists[0].begin() + std::min<std::ptrdiff_t>(2, std::ssize(lists[0])));
            EXPECT_EQ(first, (std::vector<std::string>{" 1с", " 1м"}));
        }
    }
}

} // namespace
