// The analysis window on the stand-in's own stored session, on the host's
// template: the intervals offered, the chronogram and the graphs filled from
// the session, and the layout in both orientations. With
// Q5_PROCESS_SCREENS=<folder> the screens are written there as PNG files.
#include "../HostProcess.h"
#include "../HostProgram.h"
#include "HostFixture.h"

#include "FrameworkResources.h"
#include "HostResources.h"
#include "PaintKinds.h"
#include "ProcessRules.h"

#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kSeconds = 400;

class HostProcess : public ::testing::TestWithParam<SIZE>, protected q5test::HostCentralState {
protected:
    static void SetUpTestSuite() {
        roots = new q5::test::TempRoots;
        roots->CreateCard();
        q5host::CHostProgram host(q5host::SteppedOptions(kSeconds));
        result = new q5host::HostResult(host.Run());
    }
    static void TearDownTestSuite() {
        delete result;
        delete roots;
        result = nullptr;
        roots = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(result && result->ok);
        q5host::RegisterHostResources();
        q5::SetScreenSize(GetParam().cx, GetParam().cy);
        MakeGlobals(true, 0);
        g->m_pIndicators = &indicators;
        g->m_Mode = 4;
        g->m_SessionFolder = result->folder;
        start = SYSTEMTIME{2026, 12, 1, 14, 10, 0, 0, 0};
        for (int port = 0; port < 2; ++port) {
            int level = 0;
            ASSERT_EQ(source.LoadSavedFile(result->folder, port, 0, level), UINT(kSeconds));
            ASSERT_TRUE(
                source.LoadCanalData(port, result->folder + (port == 0 ? u"ACanalSetup.ini" : u"BCanalSetup.ini"), 4));
        }
        ASSERT_TRUE(source.LoadTwoCanalData(result->folder + u"TwoCanalSetup.ini", 4));
        // Seven graphs: counts, errors and the signal parameters.
        tagE1Pr pr;
        process::Defaults(pr);
        pr.bVisible = 6;
        pr.bControl = 1;
        const int graphs[][3] = {{1, 1, 3}, {2, 1, 4}, {3, 1, 2}, {11, 1, 1}, {11, 2, 3}, {11, 3, 2}, {4, 3, 3}};
        for (const auto& gr : graphs) {
            tagE1GistoStruct& e = pr.Gisto[pr.usCount++];
            e.usGroup = std::uint16_t(gr[0]);
            e.usGraph = std::uint16_t(gr[1]);
            e.iEffVal = gr[2];
        }
        ASSERT_TRUE(CL::SaveIniFileFullFN(result->folder + u"Process.ini", &pr, sizeof pr));
    }
    void TearDown() override {
        source.UnloadSavedFile(0);
        source.UnloadSavedFile(1);
        source.UnloadCD(4);
        g.reset();
        q5::SetScreenSize(640, 480);
    }
    void Picture(CWnd& w, const char* name) {
        w.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        if (const char* folder = std::getenv("Q5_PROCESS_SCREENS"))
            q5::ui::SaveScreenPng(std::string(folder) + "/" + name + "-" + std::to_string(GetParam().cx) + ".png");
    }

    static inline q5::test::TempRoots* roots = nullptr;
    static inline q5host::HostResult* result = nullptr;
};

TEST_P(HostProcess, StoredSessionFillsTheChronogramAndGraphsInBothOrientations) {
    std::unique_ptr<CBDialog> made(q5host::MakeProcessWindow(g.get(), q5host::kMeasurementToolBar, 25, 0));
    auto& w = static_cast<CProcess&>(*made);
    // The stored session offers its lowest to highest record level.
    EXPECT_EQ(g->m_FirstInterval, 0);
    EXPECT_EQ(g->m_LastInterval, 5);
    ASSERT_TRUE(w.Create(q5host::kProcessTemplate));
    EXPECT_EQ(w.VisibleGraphs(), 7);
    EXPECT_EQ(w.ShownPoints() % 2, 1);
    // Mode 2 at cursor 25: the data start left of the middle; LOS of port A
    // (seconds 0 to 49) lies at the cursor, port B's (50 to 99) does not.
    g->m_IntervalKind = 2;
    w.Redraw();
    CPaintChrono& chrono = *w.Chrono();
    ASSERT_GT(chrono.uPointCount, 0u);
    EXPECT_EQ(chrono.m_nBegPoint, (w.ShownPoints() - 1) / 2 - 25);
    const int at = 25;  // the window begins at record 0
    EXPECT_NE((chrono.m_pChrono[0][at] | chrono.m_pChrono[2][at]) & 1, 0);
    EXPECT_EQ((chrono.m_pChrono[1][at] | chrono.m_pChrono[3][at]) & 1, 0);
    EXPECT_NE((chrono.m_pChrono[1][60] | chrono.m_pChrono[3][60]) & 1, 0);
    // Every graph is laid out inside the screen, the lowest 12 pixels taller.
    const CRect screen(0, 0, GetParam().cx, GetParam().cy);
    for (int k = 0; k < 7; ++k) {
        CRect r;
        w.Graph(k)->GetWindowRect(&r);
        EXPECT_TRUE(screen.PtInRect(r.TopLeft()) && r.bottom <= screen.bottom) << k;
        EXPECT_TRUE(w.Graph(k)->IsWindowVisible()) << k;
    }
    Picture(w, "analysis-seconds");
    // At one minute the picture and the cursor follow.
    CComboBox& box = static_cast<CComboBox&>(w.Button(CProcess::IDC_INTERVAL));
    EXPECT_EQ(box.GetCount(), 6);
    box.SetCurSel(1);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(CProcess::IDC_INTERVAL, CBN_SELCHANGE), LPARAM(box.m_hWnd));
    EXPECT_EQ(w.GetProcessCursor(), 0);
    EXPECT_EQ(chrono.uPointCount, UINT((kSeconds + 59) / 60));
    Picture(w, "analysis-minutes");
    w.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Orientations, HostProcess, ::testing::Values(SIZE{640, 480}, SIZE{480, 640}));

} // namespace
