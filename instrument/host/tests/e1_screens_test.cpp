// The line connection dialog and the insertion window on the host's own
// templates: every control, and the grids the windows place themselves,
// lie on the screen in both orientations. With Q5_E1_SCREENS=<folder> the
// screens are also written there as PNG files to be looked at.
#include "HostFixture.h"

#include "E1Resources.h"
#include "FrameworkResources.h"
#include "Globals.h"
#include "HostResources.h"
#include "MainSource.h"
#include "MultyCheck.h"
#include "PlugIn.h"
#include "SendErrors.h"
#include "SignalDlg.h"

#include <platform/raster.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class E1Screens : public ::testing::TestWithParam<SIZE>, protected q5test::HostCentralState {
protected:
    void SetUp() override {
        q5host::RegisterHostResources();
        q5host::RegisterE1Resources();
        q5::SetScreenSize(GetParam().cx, GetParam().cy);
        MakeGlobals(true, 4);
        g->m_pIndicators = &indicators;
        host.bCanals = source.m_bCanals = 3;
        for (int p = 0; p < 2; ++p) {
            tagCanalData& cd = source.m_CanalData[p];
            cd.usON = 1;
            cd.usCycleStr = 4;
            cd.cc.usFill = 0x55;
            cd.uMPTrTS = 0xFFFEFFFE;
            for (auto& pair : cd.ins.bErrRate) {
                pair[0] = 1;
                pair[1] = 3;
            }
        }
        source.m_TwoCanalData.dist.uSlipRef = 1;
    }
    void TearDown() override {
        g.reset();
        q5::SetScreenSize(640, 480);
    }

    // Every visible child lies inside the screen.
    void ExpectOnScreen(CWnd& w, const char* what) { q5test::ExpectChildrenOnScreen(w, GetParam(), what, 10); }
    void Picture(CWnd& w, const char* name) {
        w.ShowWindow(SW_SHOW);
        w.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        if (const char* folder = std::getenv("Q5_E1_SCREENS"))
            q5::ui::SaveScreenPng(std::string(folder) + "/" + name + "-" + std::to_string(GetParam().cx) + ".png");
        ExpectMarksShown(w, name);
    }
    // Each port's channel mark (16 x 17, a dark frame) shows whole beside
    // its label: somewhere within 20 pixels of the label's left edge a dark
    // vertical line 17 pixels high starts at the label's top.
    static void ExpectMarksShown(CWnd& w, const char* name) {
        const std::shared_ptr<q5::Raster> screen = q5::ui::GetScreen();
        ASSERT_TRUE(screen);
        for (UINT id : {1242u, 1243u}) {
            CWnd* label = w.GetDlgItem(int(id));
            if (!label || !label->IsWindowVisible())
                continue;
            CRect r;
            label->GetWindowRect(&r);
            bool found = false;
            for (int x = std::max(0, int(r.left) - 20); x <= r.left + 20 && x < screen->Width() && !found; ++x) {
                int run = 0;
                for (int y = r.top; y < r.top + 17 && y < screen->Height(); ++y)
                    run = (screen->Row(y)[x] & 0xFFFFFF) < 0x404040 ? run + 1 : 0;
                found = run >= 17;
            }
            EXPECT_TRUE(found) << name << ": the mark of label " << id << " is covered";
        }
    }

};

TEST_P(E1Screens, LineSettingsFitWithTheirFillGrids) {
    CPlugIn dlg;
    dlg.m_pGlobals = g.get();
    dlg.m_CanalData[0] = source.m_CanalData[0];
    dlg.m_CanalData[1] = source.m_CanalData[1];
    ASSERT_TRUE(dlg.Create(q5host::kPlugInTemplate));
    ASSERT_NE(dlg.FillGrid(0), nullptr);
    ASSERT_NE(dlg.FillGrid(1), nullptr);
    ExpectOnScreen(dlg, "line settings");
    Picture(dlg, "line-settings");
    dlg.DestroyWindow();
}

TEST_P(E1Screens, InsertionWindowFitsWithItsGridsAndLabels) {
    CSendErrors w(nullptr, q5host::kSendErrorsTemplate, 0, q5host::kMeasurementToolBar, g.get());
    ASSERT_TRUE(w.Create(q5host::kSendErrorsTemplate));
    ExpectOnScreen(w, "insertion window");
    Picture(w, "insertion");
    w.DestroyWindow();
}

TEST_P(E1Screens, TestPatternDialogFitsWithItsGrids) {
    // Port A sends a programmable word, so that its pattern grid shows too.
    source.m_CanalData[0].usMPType = 6;
    source.m_CanalData[0].usMPBits = 24;
    CSignalDlg dlg;
    dlg.m_pGlobals = g.get();
    ASSERT_TRUE(dlg.Create(q5host::kSignalTemplate));
    for (int p = 0; p < 2; ++p) {
        ASSERT_NE(dlg.TrGrid(p), nullptr) << p;
        ASSERT_NE(dlg.RcGrid(p), nullptr) << p;
    }
    ASSERT_NE(dlg.PatternGrid(0), nullptr);
    EXPECT_TRUE(dlg.PatternGrid(0)->IsWindowVisible());
    ExpectOnScreen(dlg, "test pattern");
    // The grids of a port do not overlap each other or the next port's block.
    CRect tr, rc, pattern, nextLabel;
    dlg.TrGrid(0)->GetWindowRect(&tr);
    dlg.RcGrid(0)->GetWindowRect(&rc);
    dlg.PatternGrid(0)->GetWindowRect(&pattern);
    dlg.GetDlgItem(int(CSignalDlg::kLabelId[1]))->GetWindowRect(&nextLabel);
    CRect inversion;
    dlg.GetDlgItem(int(CSignalDlg::kTrInvId[0]))->GetWindowRect(&inversion);
    EXPECT_LE(tr.right, rc.left);
    EXPECT_LE(tr.bottom, inversion.top);
    EXPECT_LE(pattern.bottom, nextLabel.top);
    Picture(dlg, "test-pattern");
    dlg.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(BothOrientations, E1Screens, ::testing::Values(SIZE{640, 480}, SIZE{480, 640}));

} // namespace
