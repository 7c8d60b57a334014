// The voice-channel spectrum window, headless on the host's templates: one
// live second in the mode "Сп.,Осц." — the sound block message, the
// spectrum, the signal and the oscillogram computed, and both graphs and the
// table painted into the screen.
#include "FrameworkResources.h"
#include "Globals.h"
#include "HostResources.h"
#include "MainSource.h"
#include "SpectrC.h"
#include "SpectrView.h"
#include "VoiceCableResources.h"
#include "VoiceStore.h"

#include <platform/clock.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class LiveSpectrView : public CSpectrView {
public:
    using CSpectrView::CSpectrView;
};

void BM_VoiceSpectrumLiveSecond(benchmark::State& state) {
    q5::test::TempRoots roots;
    q5::ManualClock clock;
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
    g->m_DefectHand = g->m_ErrorHand = 4;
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
    CSpectrView::DisplayMode() = 1;
    // The application's main window, as the host has one.
    CWnd mainWnd;
    mainWnd.CreateEx(0, AfxRegisterWndClass(0), u"Zentor Q-5", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr);
    q5::SetMainWindow(mainWnd.m_hWnd);
    auto w = std::make_unique<LiveSpectrView>(nullptr, q5host::kVoiceSpectrTemplate, 0, q5host::kMeasurementToolBar,
                                              g.get());
    w->Create(q5host::kVoiceSpectrTemplate);
    clock.Advance(1000);
    for (auto _ : state) {
        w->SendMessage(WM_FTDI_SOUND_BLOCK, 0, 0);
        ::RedrawWindow(w->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    w->DestroyWindow();
    w.reset();
    q5::SetMainWindow(nullptr);
    mainWnd.DestroyWindow();
    g->m_pSpectrSgn = nullptr;
    q5::SetClock(nullptr);
}
BENCHMARK(BM_VoiceSpectrumLiveSecond)->Unit(benchmark::kMillisecond);

} // namespace
