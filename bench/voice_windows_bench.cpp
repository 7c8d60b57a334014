// The voice-channel spectrum window, headless on the host's templates and
// fonts: one live second in the mode "Сп.,Осц." — the sound block message,
// the spectrum, the recognised signal and the oscillogram computed, and both
// graphs and the table painted into the 640 x 480 screen.
#include "FrameworkResources.h"
#include "Globals.h"
#include "HostResources.h"
#include "MainSource.h"
#include "SpectrC.h"
#include "VoiceCableResources.h"
#include "VoiceChannelView.h"
#include "VoiceStore.h"

#include <platform/clock.h>
#include <platform/gdiobj.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace {

// The windows sleep a little when they close: on the benchmark's manual
// clock such a sleep passes at once instead of waiting for ever.
class AdvancingClock : public q5::ManualClock {
public:
    void SleepMs(std::uint32_t ms) override { Advance(ms); }
};

// The fonts the stand-in hands the windows (plot, value, main, report, row, label).
struct WindowFonts {
    WindowFonts() {
        const int heights[kCount] = {11, 18, 14, 12, 13, 13};
        for (int i = 0; i < kCount; ++i) {
            fonts[std::size_t(i)] = std::make_unique<CFont>();
            fonts[std::size_t(i)]->CreateFont(-heights[i], 0, 0, 0, i == 1 ? FW_BOLD : FW_NORMAL, 0, 0, 0,
                                              DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans Condensed");
        }
    }
    void Install(CGlobals& g) const {
        g.m_pFontPlot = fonts[0].get();
        g.m_pFontValue = fonts[1].get();
        g.m_pFontMain = fonts[2].get();
        g.m_pFontReport = fonts[3].get();
        g.m_pFontRow = fonts[4].get();
        g.m_pFontLabel = fonts[5].get();
    }
    static constexpr int kCount = 6;
    std::array<std::unique_ptr<CFont>, kCount> fonts;
};

void BM_VoiceSpectrumLiveSecond(benchmark::State& state) {
    q5::test::TempRoots roots;
    AdvancingClock clock;
    q5::SetClock(&clock);
    q5host::RegisterHostResources();
    q5::SetScreenSize(640, 480);
    CMainSource source;
    GeneralReg reg{};
    tagHostState host{};
    SYSTEMTIME start{};
    tagJitterControl jitter{};
    tagIndicatorsControl indicators{};
    source.m_TwoCanalData.snd.sRcCanal = 1;
    source.m_TwoCanalData.snd.sRcTS = 1;
    source.m_TwoCanalData.snd.cSignal = 3;
    source.m_TwoCanalData.snd.usFreq1 = 1000;
    auto g = std::make_unique<CGlobals>(&source);
    g->m_pGeneralReg = &reg;
    g->m_pHostState = &host;
    g->m_pMeasStart = g->m_pLiveStart = g->m_pStoredStart = &start;
    g->m_pJitterControl = &jitter;
    g->m_pIndicators = &indicators;
    g->m_DefectHand = g->m_ErrorHand = HAND_UP;
    WindowFonts fonts;
    fonts.Install(*g);
    source.m_pMode = &g->m_Mode;
    CSpectrSgn store;
    store.m_pMode = &g->m_Mode;
    tagSpectrSgnStruct live{};
    CSpectrC gen;
    gen.Gen_Signal(kSignalSine, -10.0, 1000, 0, live.sSignal, 8000);
    store.SetFramePtr(reinterpret_cast<BYTE*>(&live), 0);
    store.InitCalc(4096, -99999, -99999);
    g->m_pSpectrSgn = &store;
    g->m_Mode = 1;
    CSpectrView::ResetSharedState();
    CSpectrView::DisplayMode() = 1;
    // The application's main window, as the host has one.
    CWnd mainWnd;
    mainWnd.CreateEx(0, AfxRegisterWndClass(0), u"Zentor Q-5", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr);
    q5::SetMainWindow(mainWnd.m_hWnd);
    auto w = std::make_unique<CSpectrView>(nullptr, q5host::kVoiceSpectrTemplate, 0, q5host::kMeasurementToolBar,
                                           g.get());
    if (!w->Create(q5host::kVoiceSpectrTemplate)) {
        state.SkipWithError("the window cannot be created");
    } else {
        // Past the window's start guard: every block is computed.
        clock.Advance(1000);
        for (auto _ : state) {
            w->SendMessage(WM_FTDI_SOUND_BLOCK, 0, 0);
            ::RedrawWindow(w->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        }
        if (w->ResultKind() < 0)
            state.SkipWithError("the test signal was not recognised");
        w->DestroyWindow();
    }
    w.reset();
    q5::SetMainWindow(nullptr);
    mainWnd.DestroyWindow();
    g->m_pSpectrSgn = nullptr;
    q5::SetClock(nullptr);
}
BENCHMARK(BM_VoiceSpectrumLiveSecond)->Unit(benchmark::kMillisecond);

} // namespace
