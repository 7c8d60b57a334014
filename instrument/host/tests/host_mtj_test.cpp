// The stand-in's MTJ registration: a loss of signal is reported once, the
// run stops after the evaluation that reported it, with the line set-up put
// back and the file cut; the shared 1101 still ends a JTF run.
#include "../HostWindows.h"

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

void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

class AdvancingClock : public q5::ManualClock {
public:
    AdvancingClock() { q5::SetClock(this); }
    ~AdvancingClock() override { q5::SetClock(nullptr); }
    void SleepMs(std::uint32_t ms) override { Advance(ms); }
};

class HostMTJ : public ::testing::Test {
protected:
    void SetUp() override {
        q5::SetScreenSize(640, 480);
        q5host::RegisterHostResources();
        CLF::ResetLogState();
        g = std::make_unique<CGlobals>(&source);
        g->m_pGeneralReg = &reg;
        g->m_pHostState = &host;
        g->m_pMeasStart = &measStart;
        g->m_pLiveStart = &liveStart;
        g->m_pStoredStart = &storedStart;
        g->m_pJitterControl = &jitter;
        g->m_pDistortionOut = &out;
        g->m_pJTSetup = &setup;
        g->m_DefectHand = HAND_UP;
        g->m_ErrorHand = HAND_UP;
        source.m_pMode = &g->m_Mode;
        reg.bRegKind = 5;
        fonts.Create(q5host::OneFace(u"Q5 Test Fixed"));
        fonts.Install(*g);
        screen = std::make_unique<q5host::CHostMainScreen>(g.get(), nullptr);
        ASSERT_TRUE(screen->CreateScreen());
        q5::SetMainWindow(screen->m_hWnd);
        // The acquisition thread's queue is the test thread's own.
        CommonFTDI::ResetRegistry();
        thread = std::make_unique<CWinThread>();
        thread->m_nThreadID = ::GetCurrentThreadId();
        s_thread = thread.get();
        CommonFTDI::ThreadOps ops;
        ops.create = [](tagOpenFTDIStruct&) { return s_thread; };
        ops.setCloseEvent = [](CWinThread*, HANDLE event) { ::SetEvent(event); };
        CommonFTDI::SetThreadOps(ops);
        folder = CAddress::KORVANE_FOLDER() + u"\\S7\\";
        ASSERT_TRUE(CL::MyCreateDirectory(folder));
        g->m_LiveFolder = folder;
    }
    void TearDown() override {
        q5::ui::SetModalHook(nullptr);
        Pump();
        Commands();
        CommonFTDI::ResetRegistry();
        CommonFTDI::SetThreadOps(CommonFTDI::DefaultThreadOps());
        s_thread = nullptr;
        q5::SetMainWindow(nullptr);
        screen.reset();
        g.reset();
    }
    void OpenLink() {
        tagOpenFTDIStruct open{};
        open.bOk = 1;
        ASSERT_TRUE(g->OpenFTDIThread(&open));
        g->m_FTDIOpen = 1;
        Commands();
    }
    // The commands posted to the acquisition thread, their copies freed.
    std::vector<UINT> Commands() {
        std::vector<UINT> out;
        MSG msg;
        while (::PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)) {
            out.push_back(msg.message);
            if (msg.message == WM_FTDI_DISTORTION || msg.message == WM_FTDI_JITTER_CONTROL ||
                msg.message == WM_FTDI_SEND_ERRORS || msg.message == WM_FTDI_PLUGIN_DATA)
                std::free(reinterpret_cast<void*>(msg.lParam));
        }
        return out;
    }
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

    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    AdvancingClock clock;
    CMainSource source;
    GeneralReg reg{};
    tagHostState host{};
    SYSTEMTIME measStart{}, liveStart{}, storedStart{};
    tagJitterControl jitter{};
    tagDistortionStructOut out{};
    tagJTSetup setup{2, 3, 0, 0, 10, 0, 0};
    q5host::CHostFonts fonts;
    std::unique_ptr<CWinThread> thread;
    static inline CWinThread* s_thread = nullptr;
    std::unique_ptr<CGlobals> g;
    std::unique_ptr<q5host::CHostMainScreen> screen;
    CString folder;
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
