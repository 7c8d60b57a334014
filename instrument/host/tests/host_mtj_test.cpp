// The stand-in's MTJ registration: a loss of signal is reported once, the
// run stops after the evaluation that reported it, with the line set-up put
// back and the file cut; the shared 1101 still ends a JTF run. A stored
// session opens the MTJ window on its file, pictured against references.
#include "JitterRunFixture.h"

#include "../HostProgram.h"

#include "Address.h"
#include "CommonFTDI.h"
#include "ErrorsTank.h"
#include "HostResources.h"
#include "LF.h"
#include "MainSource.h"
#include "ReferencePicture.h"

#include <platform/clock.h>
#include <platform/msgbox.h>
#include <platform/screen.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using q5test::Pump;

class HostMTJ : public q5test::JitterRunHost {
protected:
    HostMTJ() : JitterRunHost(u"S7") {}

    // The message boxes asked of the main screen, their texts freed.
    std::vector<std::u16string> Boxes() {
        std::vector<std::u16string> texts;
        MSG m;
        for (int i = 0; i < 64 && ::PeekMessage(&m, screen->m_hWnd, WM_MESSAGE_BOX, WM_MESSAGE_BOX, PM_REMOVE); ++i) {
            auto* text = reinterpret_cast<char16_t*>(m.lParam);
            if (text)
                texts.emplace_back(text);
            delete[] text;
        }
        return texts;
    }
    void Second() { screen->SendMessage(WM_DATATHREAD_SECOND, 0, 0); }

    // A stored MTJ session of port B, opened as the archive browser leaves
    // it: points of frequency list 0, the first at its start amplitude, the
    // second not evaluated, every fourth below the mask, the rest at 1.50 UI.
    void StoredSession(unsigned points) {
        std::vector<BYTE> two(88, 0);
        two[4] = 4;   // an MTJ registration
        two[6] = 70;  // the current layout
        ASSERT_TRUE(CL::SaveIniFileFullFN(folder + u"TwoCanalSetup.ini", two.data(), UINT(two.size())));
        const SYSTEMTIME start{2026, 3, 0, 14, 10, 0, 0, 0};
        ASSERT_TRUE(CL::SaveIniFileFullFN(folder + u"SysTime.ini", &start, sizeof start));
        std::vector<BYTE> file(20 + 16 * std::size_t(points));
        const std::uint32_t head[3] = {points, 16, 61};
        const std::int16_t words[4] = {1, 20, 0, 0};
        std::memcpy(file.data(), head, 12);
        std::memcpy(file.data() + 12, words, 8);
        unsigned freqs[39], amps[39];
        CMTJ::ArrayFreq(0, freqs);
        CMTJ::ArrayUI(0, amps, false);
        for (std::uint32_t i = 0; i < points; ++i) {
            const std::uint32_t tolerated = i == 0 ? amps[i] : i % 4 == 3 ? 12 : 150;
            const tagDATA_MTJ p{freqs[i], 0, std::int16_t(i == 1 ? 0x7FFF : i % 4 == 3), amps[i], tolerated};
            std::memcpy(file.data() + 20 + 16 * i, &p, 16);
        }
        ASSERT_TRUE(CL::SaveIniFileFullFN(mtj::FileName(folder, 1), file.data(), UINT(file.size())));
        g->m_Mode = 4;
        g->m_SessionFolder = folder;
    }

};

TEST_F(HostMTJ, LossOfSignalIsReportedOnceAndEndsTheRun) {
    OpenLink();
    source.m_CanalData[0].ins.usDefect = 3;
    q5host::CHostMTJ& mtj = *screen->MTJ();
    mtj.Start(0);
    ASSERT_TRUE(mtj.Run().Running());
    EXPECT_EQ(source.m_CanalData[0].ins.usDefect, 0);
    // Before the deadline the seconds only wait.
    Second();
    EXPECT_TRUE(mtj.Polling());
    tagErrorsFrame frame{};
    frame.uTimeSec = 1;
    frame.usDefects1 = E1_DEF_LOS;
    g->m_pErrorsTank[0]->AddErrorsFrame(&frame);
    clock.Advance(3000);
    for (int i = 0; i < 4; ++i) {
        Second();
        clock.Advance(1000);
    }
    EXPECT_TRUE(mtj.LossSeen());
    EXPECT_FALSE(mtj.Polling());
    EXPECT_FALSE(mtj.Run().Running());
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Сеанс прерван (LOS)"});
    // Stopped: the insertion is back and the file holds only its header.
    EXPECT_EQ(source.m_CanalData[0].ins.usDefect, 3);
    EXPECT_EQ(CL::FileExists(mtj::FileName(folder, 0)), 20u);
    const std::vector<UINT> sent = Commands();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], UINT(WM_FTDI_DISTORTION));
    EXPECT_EQ(sent.back(), UINT(WM_FTDI_SEND_ERRORS));
}

// A stored session opens the MTJ window (--open mtj) on its own file, with
// the session's data version and the time its run ended.
TEST_F(HostMTJ, StoredSessionOpensTheWindowOnItsFile) {
    EXPECT_EQ(q5host::WindowCommandOf("mtj"), q5host::CHostMainScreen::kMTJWindow);
    StoredSession(3);
    std::unique_ptr<CBDialog> w(screen->MTJ()->MakeWindow(g.get()));
    auto* dlg = dynamic_cast<CMTJDlg*>(w.get());
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(dlg->m_pMTJ, &screen->MTJ()->Run());
    EXPECT_EQ(dlg->m_pMTJ->MTJPointCount(), 3u);
    EXPECT_EQ(dlg->m_pMTJ->MTJCanal(), 1);
    EXPECT_EQ(dlg->m_stTime.wHour, 10);
    EXPECT_EQ(dlg->m_stTime.wMinute, 1);
    EXPECT_EQ(dlg->m_stTime.wSecond, 1);
}

// The whole MTJ window on the host's template with the test face, a stored
// session of 39 points filling the three tables, in both orientations,
// compared with its reference pictures (ReferencePicture.h).
TEST_F(HostMTJ, WindowMatchesItsReferences) {
    screen->ShowWindow(SW_HIDE);  // the picture holds the window alone
    StoredSession(39);
    for (SIZE size : {SIZE{640, 480}, SIZE{480, 640}}) {
        q5::SetScreenSize(size.cx, size.cy);
        std::unique_ptr<CBDialog> w(screen->MTJ()->MakeWindow(g.get()));
        ASSERT_TRUE(w->Create(q5host::kMTJTemplate));
        w->ShowWindow(SW_SHOW);
        w->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        q5test::ExpectScreenAsReference(roots.Root(), "mtj_window_" + std::to_string(size.cx) + ".bmp",
                                        "mtj-window-" + std::to_string(size.cx) + ".png");
        w->DestroyWindow();
    }
    q5::SetScreenSize(640, 480);
}

TEST_F(HostMTJ, FinishedOfAJTFRunStaysTheJTFRuns) {
    q5host::CHostJTF& jtf = *screen->JTF();
    jtf.Start(0);
    ASSERT_TRUE(jtf.Run().Running());
    screen->SendMessage(WM_JT_FINISHED, 1, 0);
    screen->SendMessage(WM_COMMAND, mtj::kLossCommand, 0);  // no MTJ run: nothing to stop
    EXPECT_FALSE(screen->MTJ()->LossSeen());
    EXPECT_TRUE(jtf.Run().Running());
    jtf.End();
}

} // namespace
