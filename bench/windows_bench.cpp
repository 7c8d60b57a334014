// Opening a measurement window and drawing it, headless: from `new` to the
// first full paint of the screen (the window, its command bar and its
// children) on the host's real templates; the modal hook paints the screen
// and closes the window at once.
#include "E1Resources.h"
#include "E1TestResources.h"
#include "FrameworkResources.h"
#include "Globals.h"
#include "HostResources.h"
#include "InfoDlg.h"
#include "LimitsDlg.h"
#include "Address.h"
#include "CL.h"
#include "Distortion.h"
#include "JTFDlg.h"
#include "JTFResources.h"
#include "MainSource.h"
#include "NormsInfoResources.h"
#include "PlugIn.h"
#include "SendErrors.h"
#include "StopFrame.h"
#include "TestABCD.h"
#include "TestSISA.h"
#include "ViewCycle.h"
#include "JitterDlg.h"
#include "JitterPulseResources.h"
#include "PulseDlg.h"

#include <cmath>

#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Shared set-up of the benchmarks: one CGlobals wired to zeroed records that live in this same
// object, so the windows find each pointer set here filled without a real host. CGlobals and the
// records refer to each other by address, so the state must stay where it was built and outlive
// the windows opened on it.
struct WindowBenchState {
    WindowBenchState() {
        q5host::RegisterHostResources();
        q5::SetScreenSize(640, 480);
        g = std::make_unique<CGlobals>(&source);
        g->m_pGeneralReg = &reg;
        g->m_pHostState = &host;
        // The three start times share one zeroed SYSTEMTIME; a write through one pointer shows
        // through the other two.
        g->m_pMeasStart = g->m_pLiveStart = g->m_pStoredStart = &start;
        g->m_pJitterControl = &jitter;
        g->m_pIndicators = &indicators;
        g->m_DefectHand = g->m_ErrorHand = 4;
        // The source reads its mode from inside CGlobals, which is itself built on the source.
        // This line can therefore come only after g exists.
        source.m_pMode = &g->m_Mode;
        host.bCanals = source.m_bCanals = 3;
        host.usCycleCanal = 1;
        host.bCycleView = 1;
        for (int p = 0; p < 2; ++p) {
            source.m_CanalData[p].usON = 1;
            source.m_CanalData[p].usCycleStr = 4;
        }
        // RDW_UPDATENOW paints before RedrawWindow returns, so the full paint falls inside the
        // timed DoModal. The cancel is posted, not sent, so the window closes only after the hook
        // has finished with it.
        q5::ui::SetModalHook([](HWND h, UINT) {
            ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            ::PostMessage(h, WM_COMMAND, IDCANCEL, 0);
        });
    }
    // Some benchmarks install a hook that captures their locals by reference. Clearing it here
    // keeps a later modal window from calling into a function that has ended.
    ~WindowBenchState() { q5::ui::SetModalHook(nullptr); }
    q5::test::TempRoots roots;
    CMainSource source;
    GeneralReg reg{};
    tagHostState host{};
    SYSTEMTIME start{};
    tagJitterControl jitter{};
    tagIndicatorsControl indicators{};
    // Declared last, hence destroyed first, while the source and the records it points to still
    // exist. Keep it below them.
    std::unique_ptr<CGlobals> g;
};

// Runs one full life of a window per iteration: construction, DoModal with the hook's paint and
// cancel, and deletion. All three are in the measured time; the fixture is built by the caller,
// outside the loop. W must take the constructor arguments parent, template, menu, toolbar and
// globals.
template <class W> void OpenAndPaint(benchmark::State& state, UINT templateId, WindowBenchState& s) {
    for (auto _ : state) {
        auto* w = new W(nullptr, templateId, 0, q5host::kMeasurementToolBar, s.g.get());
        benchmark::DoNotOptimize(w->DoModal());
        delete w;
    }
}

void BM_OpenCasTest(benchmark::State& state) {
    WindowBenchState s;
    OpenAndPaint<CTestABCD>(state, q5host::kTestABCDTemplate, s);
}
BENCHMARK(BM_OpenCasTest)->Unit(benchmark::kMillisecond);

void BM_OpenSiSaTest(benchmark::State& state) {
    WindowBenchState s;
    OpenAndPaint<CTestSISA>(state, q5host::kTestSISATemplate, s);
}
BENCHMARK(BM_OpenSiSaTest)->Unit(benchmark::kMillisecond);

// The frame view under the pause, holding a capture of 4000 FAS/NFAS rows.
void BM_OpenFrameViewHeld4000Rows(benchmark::State& state) {
    WindowBenchState s;
    // The capture is filled through the same object the view reads later: load, start with a
    // header, open for writing, add data, stop. It is done once, before the timed loop.
    CStopFrame frame;
    frame.Load();
    tagSTOPFRAME_HeaderS header{};
    header.iSec = 5;
    header.bCycleCanal = 1;
    header.cd[0] = s.source.m_CanalData[0];
    header.cd[1] = s.source.m_CanalData[1];
    frame.StartStopFrame(&header);
    frame.StartWrite();
    // Two bytes make one row, so 8000 bytes give the 4000 rows. Even offsets hold 0x9B and odd
    // ones 0x40.
    std::vector<BYTE> capture(8000);
    for (std::size_t i = 0; i < capture.size(); ++i)
        capture[i] = BYTE(i % 2 ? 0x40 : 0x9B);
    frame.AddCycleData(7, capture.data(), 0);
    frame.StopWrite(true);
    s.g->m_pStopFrame = &frame;
    OpenAndPaint<CViewCycle>(state, q5host::kViewCycleTemplate, s);
    // Detaches the local capture before it goes out of scope, so that the globals are not left
    // pointing at it.
    s.g->m_pStopFrame = nullptr;
}
BENCHMARK(BM_OpenFrameViewHeld4000Rows)->Unit(benchmark::kMillisecond);

void BM_OpenInsertionWindow(benchmark::State& state) {
    WindowBenchState s;
    OpenAndPaint<CSendErrors>(state, q5host::kSendErrorsTemplate, s);
}
BENCHMARK(BM_OpenInsertionWindow)->Unit(benchmark::kMillisecond);

// The line settings dialog on the live set-up of both ports.
void BM_OpenLineSettings(benchmark::State& state) {
    WindowBenchState s;
    for (auto _ : state) {
        auto* d = new CPlugIn(nullptr);
        d->m_pGlobals = s.g.get();
        // The dialog has its own array of channel records, filled here for both ports before it
        // opens. The size comes from the destination, so both arrays need the same type and
        // length.
        std::memcpy(d->m_CanalData, s.source.m_CanalData, sizeof d->m_CanalData);
        benchmark::DoNotOptimize(d->DoModal());
        delete d;
    }
}
BENCHMARK(BM_OpenLineSettings)->Unit(benchmark::kMillisecond);

// The interval table at minute 3 of a live session of ten minutes.
void BM_OpenIntervalTable(benchmark::State& state) {
    WindowBenchState s;
    s.g->m_FirstInterval = 0;
    s.g->m_LastInterval = 4;
    for (auto _ : state) {
        auto* w = new CInfoDlg(nullptr, q5host::kInfoTemplate, 0, q5host::kMeasurementToolBar, s.g.get());
        // Cursor, interval and length must be set between construction and DoModal, because
        // DoModal returns only when the window has closed. SetMaxSec(600) is the ten minutes, and
        // interval 1 with cursor 3 is minute 3.
        w->m_nCursor = 3;
        w->m_nInterval = 1;
        w->SetMaxSec(600);
        benchmark::DoNotOptimize(w->DoModal());
        delete w;
    }
}
BENCHMARK(BM_OpenIntervalTable)->Unit(benchmark::kMillisecond);

// The norms dialog with a route of 14 sections.
void BM_OpenNormsDialog14Sections(benchmark::State& state) {
    WindowBenchState s;
    tag92 r{};
    CGlobals::ReadFile92(nullptr, &r);
    r.sShareFromRoute = 1;
    r.sSections = 14;
    for (auto _ : state) {
        // Each iteration gets a fresh copy, so anything the dialog changes in its record does not
        // reach the next run. The copy outlives the dialog, which is deleted first.
        tag92 copy = r;
        auto* d = new CLimitsDlg(nullptr);
        d->m_p92 = &copy;
        d->m_pGlobals = s.g.get();
        benchmark::DoNotOptimize(d->DoModal());
        delete d;
    }
}
BENCHMARK(BM_OpenNormsDialog14Sections)->Unit(benchmark::kMillisecond);

// The JTF window with a stored run of 39 points.
void BM_OpenJTF39Points(benchmark::State& state) {
    WindowBenchState s;
    tagJTSetup setup{};
    s.g->m_pJTSetup = &setup;
    const CString folder = CAddress::KORVANE_FOLDER() + u"\\JTF\\";
    CL::MyCreateDirectory(folder);
    // The stored run is put together in memory as a 16-byte header followed by 39 point records,
    // then saved so that LoadSavedJTF has a real file to read.
    std::vector<BYTE> file(16 + 39 * sizeof(tagDATA_JTF));
    const std::uint32_t header[4] = {39, 16, 60, 0};
    std::memcpy(file.data(), header, sizeof header);
    unsigned freqs[39], amplitudes[39];
    CJTF::ArrayFreq(0, freqs);
    CJTF::ArrayUI(0, amplitudes);
    for (unsigned i = 0; i < 39; ++i) {
        // The middle value falls in a straight line: 0.5 at point 0, -0.7 at point 1 and -45.1 at
        // point 38.
        const tagDATA_JTF p{freqs[i], 0.5 - 1.2 * i, amplitudes[i]};
        // Records follow the header without gaps at a stride of 16. Point 38 starts at 16 + 16 *
        // 38 = 624 and ends at 640, the file's size for 16-byte records.
        std::memcpy(file.data() + 16 + 16 * i, &p, sizeof p);
    }
    CL::SaveIniFileFullFN(jtf::FileName(folder, 0), file.data(), UINT(file.size()));
    // The mode is set before the run is loaded and stays through the timed loop; it goes back to 1
    // afterwards.
    s.g->m_Mode = 4;
    CJTF run;
    run.m_pGlobals = s.g.get();
    CString path = folder;
    run.LoadSavedJTF(path);
    for (auto _ : state) {
        auto* w = new CJTFDlg(nullptr, q5host::kJTFTemplate, 0, q5host::kMeasurementToolBar, s.g.get());
        // All iterations show the one run loaded above, so reading the file is not part of the
        // figure.
        w->m_pJTF = &run;
        benchmark::DoNotOptimize(w->DoModal());
        delete w;
    }
    s.g->m_Mode = 1;
}
BENCHMARK(BM_OpenJTF39Points)->Unit(benchmark::kMillisecond);

// The impairment window with both ports transmitting from the generator,
// jitter on and the pulse jam's entries shown.
void BM_OpenImpairmentWindow(benchmark::State& state) {
    WindowBenchState s;
    tagDistortionStructOut out{};
    s.g->m_pDistortionOut = &out;
    s.source.m_CanalData[0].usMode = 1;
    s.source.m_CanalData[1].bIntSinc = 4;
    // A reference into the source, not a copy: the settings below land in the data the window
    // reaches through the globals.
    tagDistortionStructInn& d = s.source.m_TwoCanalData.dist;
    d.usJitterON = 1;
    d.uJitterAmp = 150;
    d.uJitterFreq = 1000;
    d.uDACType = 1;
    OpenAndPaint<CDistortion>(state, q5host::kDistortionTemplate, s);
}
BENCHMARK(BM_OpenImpairmentWindow)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// ---- The jitter and pulse shape windows ------------------------------------------

// A live shot of port A: 32,768 samples of a tone and 364 spectrum points.
std::unique_ptr<tagJitterResult> BenchShot() {
    auto r = std::make_unique<tagJitterResult>();
    std::memset(r.get(), 0, sizeof *r);
    r->iSamples = JITTER_SAMPLES;
    r->iPoints = JITTER_POINTS;
    r->dJitter = 0.4;
    r->dMaxHz = 1000.0;
    // A full-scale sample of 32767 times this scale gives 0.4, the same figure as dJitter.
    r->dScale = 0.4 / 32767;
    for (int k = 0; k < JITTER_SAMPLES; ++k)
        r->sSamples[k] = SHORT(std::lround(32767 * std::sin(k * 0.0123)));
    for (int i = 0; i < JITTER_POINTS; ++i) {
        // The points are evenly spaced, from 0.9 at i = 0 to about 6.853 at i = 363, while the
        // values fall as 0.4, 0.2, 0.133 and so on.
        r->dFreqs[i] = 0.9 + i * 0.0164;
        r->dValues[i] = 0.4 / (1 + i);
    }
    return r;
}

// Opening with a shot: the host relays the first 1073 as soon as the window is
// up; the screen is painted after it.
void BM_OpenJitterWithShot(benchmark::State& state) {
    WindowBenchState s;
    CDlgJitter::s_ViewMode = 1;
    auto shot = BenchShot();
    // Replaces the fixture's hook. SendMessage returns only when the window has handled the shot,
    // so the redraw after it paints the shot and not an empty screen.
    q5::ui::SetModalHook([&](HWND h, UINT) {
        ::SendMessage(h, WM_FTDI_JITTER_SHOT, 0, reinterpret_cast<LPARAM>(shot.get()));
        ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        ::PostMessage(h, WM_COMMAND, IDCANCEL, 0);
    });
    OpenAndPaint<CDlgJitter>(state, q5host::kJitterTemplate, s);
}
BENCHMARK(BM_OpenJitterWithShot)->Unit(benchmark::kMillisecond);

// Opening with a pulse: a good pulse result shown before the first paint.
void BM_OpenPulseWithPulse(benchmark::State& state) {
    WindowBenchState s;
    std::vector<std::int16_t> block(ADC_PULSE_SAMPLES);
    std::vector<double> values(ADC_PULSE_POINTS);
    // Builds a trapezoid in values 0 to 39 and its mirror image in 40 to 79, centred on j = 20. It
    // is flat up to t = 100 and zero from 140. For j = 29, t is 109.863 and the shape 0.753,
    // giving about 1.81 and -1.81.
    for (int j = 0; j < 40; ++j) {
        const double t = std::fabs((j - 20) * 12.207);
        const double shape = t <= 100 ? 1.0 : t >= 140 ? 0.0 : (140 - t) / 40;
        values[std::size_t(j)] = 2.4 * shape;
        values[std::size_t(j + 40)] = -2.4 * shape;
    }
    for (int k = 0; k < ADC_PULSE_SAMPLES; ++k)
        block[std::size_t(k)] = std::int16_t(2048 + 1000 * std::sin(k * 0.05));
    tagADCResult result{};
    result.iPoints = ADC_PULSE_POINTS;
    result.dParam[2] = result.dParam[3] = 1.94;
    result.dParam[10] = 1.0;
    result.uPointsMark = ADC_POINTS_MARK;
    q5::ui::SetModalHook([&](HWND h, UINT) {
        // FromHandlePermanent gives back the C++ object attached to the handle. The cast holds
        // because this benchmark opens no modal window of another class.
        static_cast<CImpulsDlg*>(CWnd::FromHandlePermanent(h))->ShowResult(block.data(), result, values.data());
        ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        ::PostMessage(h, WM_COMMAND, IDCANCEL, 0);
    });
    OpenAndPaint<CImpulsDlg>(state, q5host::kPulseTemplate, s);
}
BENCHMARK(BM_OpenPulseWithPulse)->Unit(benchmark::kMillisecond);

// One WM_FTDI_JITTER_SHOT in the view "Спектр,Осц.": resampling, envelopes
// and both painters into the headless screen.
void BM_JitterRedrawOneShot(benchmark::State& state) {
    WindowBenchState s;
    CDlgJitter::s_ViewMode = 1;
    auto shot = BenchShot();
    // The window is created once and without DoModal, so creation stays outside the loop and the
    // modal hook plays no part.
    CDlgJitter w(nullptr, q5host::kJitterTemplate, 0, q5host::kMeasurementToolBar, s.g.get());
    w.Create(q5host::kJitterTemplate);
    for (auto _ : state) {
        // The redraw that follows carries no RDW_INVALIDATE, so it paints only what handling this
        // message has marked as out of date.
        w.SendMessage(WM_FTDI_JITTER_SHOT, 0, reinterpret_cast<LPARAM>(shot.get()));
        ::RedrawWindow(w.m_hWnd, nullptr, nullptr, RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    // The window must be gone before w and the fixture behind it are destroyed.
    w.DestroyWindow();
}
BENCHMARK(BM_JitterRedrawOneShot)->Unit(benchmark::kMillisecond);

} // namespace
