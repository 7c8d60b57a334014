// The stand-in's main screen over a central state made for the jitter runs
// (JTF and MTJ): the acquisition thread's queue is the test thread's own, the
// clock moves on when the program sleeps, and the live session has a folder.
#pragma once

#include "HostFixture.h"

#include "Address.h"
#include "CommonFTDI.h"
#include "HostResources.h"
#include "JitterResult.h"
#include "LF.h"
#include "MainSource.h"

#include <platform/clock.h>
#include <platform/msgbox.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace q5test {

// A shot of the acquisition side: a slow sine of `ui` UI over all samples
// and a falling spectrum.
inline void FillShot(tagJitterResult& r, int port, double ui) {
    r.iCanal = port;
    r.iSamples = JITTER_SAMPLES;
    r.iPoints = JITTER_POINTS;
    r.dJitter = ui;
    r.dMaxHz = 500.0;
    r.dScale = ui / 32767;
    r.dOffset = 0.0;
    for (int k = 0; k < JITTER_SAMPLES; ++k)
        r.sSamples[k] = SHORT(std::lround(32767 * std::sin(k * 0.003)));
    for (int i = 0; i < JITTER_POINTS; ++i) {
        r.dFreqs[i] = 0.9 + i * 0.0164;
        r.dValues[i] = ui / (1 + i);
    }
}

class JitterRunHost : public HostScreenTest<> {
protected:
    // The live session's folder below the instrument folder.
    explicit JitterRunHost(const char16_t* session) : m_Session(CString(u"\\") + session + u"\\") {}

    void SetUp() override {
        StartHost();
        MakeGlobals();
        g->m_pDistortionOut = &out;
        g->m_pJTSetup = &setup;
        reg.bRegKind = 5;
        MakeScreen(nullptr);
        // The acquisition thread's queue is the test thread's own.
        CommonFTDI::ResetRegistry();
        thread = std::make_unique<CWinThread>();
        thread->m_nThreadID = ::GetCurrentThreadId();
        s_thread = thread.get();
        CommonFTDI::ThreadOps ops;
        ops.create = [](tagOpenFTDIStruct&) { return s_thread; };
        ops.setCloseEvent = [](CWinThread*, HANDLE event) { ::SetEvent(event); };
        CommonFTDI::SetThreadOps(ops);
        folder = CAddress::KORVANE_FOLDER() + m_Session;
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

    tagDistortionStructOut out{};
    tagJTSetup setup{2, 3, 0, 0, 10, 0, 0};
    std::unique_ptr<CWinThread> thread;
    static inline CWinThread* s_thread = nullptr;
    CString folder;

private:
    CString m_Session;
};

} // namespace q5test
