// The stand-in's MTJ registration: a loss of signal is reported once, the
// run stops after the evaluation that reported it, with the line set-up put
// back and the file cut; the shared 1101 still ends a JTF run.
#include "JitterRunFixture.h"

#include "Address.h"
#include "CommonFTDI.h"
#include "ErrorsTank.h"
#include "HostResources.h"
#include "LF.h"
#include "MainSource.h"

#include <platform/clock.h>
#include <platform/msgbox.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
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
