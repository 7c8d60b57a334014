// Cable time series on a stored 24-hour A_D session (three graphs) at 1 s:
// the full redraw, and one cursor step from the injected Right key to the end
// of the repaint (target 20 ms each on the stand-in's 640 x 480 screen).
// The session files are written record by record with the cable data
// thread's own stamp routines.
#include "AnalogData.h"
#include "CL.h"
#include "CableProcAResources.h"
#include "FrameworkResources.h"
#include "Globals.h"
#include "HostResources.h"
#include "MainSource.h"
#include "ProcA.h"
#include "SpAnalog.h"

#include <platform/clock.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Keep this a multiple of 86400: the record counts below come from integer division, so a shorter
// day would leave A_DAY.dat without a record.
constexpr int kCableSeconds = 86400;

struct DaySessionA_D {
    q5::test::TempRoots roots;
    CString folder{u"\\SD_CARD\\Korvane\\E1\\DATA\\2026_11\\2026_11_01\\00_00_00\\"};
    DaySessionA_D() {
        roots.CreateCard();
        // The folders are made one level at a time, parent first, down to the session folder that
        // Write puts its files in.
        CL::MyCreateDirectory(u"\\SD_CARD\\Korvane");
        CL::MyCreateDirectory(u"\\SD_CARD\\Korvane\\E1");
        CL::MyCreateDirectory(u"\\SD_CARD\\Korvane\\E1\\DATA");
        CL::MyCreateDirectory(u"\\SD_CARD\\Korvane\\E1\\DATA\\2026_11");
        CL::MyCreateDirectory(u"\\SD_CARD\\Korvane\\E1\\DATA\\2026_11\\2026_11_01");
        CL::MyCreateDirectory(folder);
        std::vector<tagASecD> sec(kCableSeconds);
        // The values stay within narrow bands: 999.25 to 1000.75, 20.00 to 20.96 and 38.8 to 40.0.
        // For s = 10 they are 1000.0, 20.10 and 39.0.
        for (int s = 0; s < kCableSeconds; ++s)
            sec[std::size_t(s)] = {std::uint32_t(s + 1), 1000.0f + float(s % 7) * 0.25f - 0.75f,
                                   20.0f + float(s % 97) * 0.01f, 40.0f - float(s % 13) * 0.1f};
        Write(u"A_SEC.dat", sec.data(), sec.size() * sizeof(tagASecD));
        const int per[4] = {60, 900, 3600, 86400};
        const char16_t* names[4] = {u"A_MIN.dat", u"A_MIN15.dat", u"A_HOUR.dat", u"A_DAY.dat"};
        for (int t = 0; t < 4; ++t) {
            // One day gives 1,440, 96, 24 and 1 records. All four files are summed directly from
            // the seconds, so none depends on another: hour i = 1 takes sec[3600] to sec[7199].
            std::vector<tagAMntD> m(std::size_t(kCableSeconds / per[t]));
            for (std::size_t i = 0; i < m.size(); ++i) {
                CDataA::NullStampData(8, &m[i], std::uint32_t(i + 1), false);
                for (int s = int(i) * per[t]; s < int(i + 1) * per[t]; ++s)
                    CDataA::AddFrameToStampA_D(&sec[std::size_t(s)], &m[i]);
            }
            Write(names[t], m.data(), m.size() * sizeof(tagAMntD));
        }
        tagASetupStruct setup{};
        setup.sRegKind = 8;
        // These fields are set by byte offset: one byte at 14 and eight 32-bit limits at 16 to 47.
        // A change in the layout of tagASetupStruct would silently misplace them.
        reinterpret_cast<BYTE*>(&setup)[14] = 1;
        const std::int32_t limits[8] = {9999, -9999, 100100, 99900, 2050, 1950, 9999, 3500};
        std::memcpy(reinterpret_cast<BYTE*>(&setup) + 16, limits, sizeof limits);
        Write(u"Analog.ini", &setup, sizeof setup);
    }
    void Write(const char16_t* name, const void* data, std::size_t bytes) {
        CFile f;
        f.Open(folder + name, CFile::modeCreate | CFile::modeWrite);
        f.Write(data, UINT(bytes));
        f.Close();
    }
};

// Installs itself as the process's clock for its lifetime. A sleep advances the manual time and
// returns at once, so waits in the window's code add no real time to the measurement.
class BenchClock : public q5::ManualClock {
public:
    BenchClock() { q5::SetClock(this); }
    ~BenchClock() override { q5::SetClock(nullptr); }
    void SleepMs(std::uint32_t ms) override { Advance(ms); }
};

class BenchProcA : public CProcA {
public:
    explicit BenchProcA(CGlobals* g)
        : CProcA(nullptr, q5host::kCableProcATemplate, 0, q5host::kMeasurementToolBar, g) {}
    // Hands the key straight to PreTranslateMessage instead of posting it, so no message loop is
    // needed and its handling there is over when this returns.
    void Right() {
        MSG m{};
        m.hwnd = m_hWnd;
        m.message = WM_KEYDOWN;
        m.wParam = VK_RIGHT;
        PreTranslateMessage(&m);
    }
};

// Members are declared in order of dependence: the session files and the clock come first, then
// the data objects, then g, which points to them, and w, which is built on g.
struct ProcABenchState {
    ProcABenchState() {
        q5host::RegisterHostResources();
        q5::SetScreenSize(640, 480);
        g = std::make_unique<CGlobals>(&source);
        g->m_pGeneralReg = &reg;
        g->m_pHostState = &host;
        g->m_pMeasStart = g->m_pLiveStart = g->m_pStoredStart = &start;
        g->m_pSpAnalog = &sp;
        g->m_Mode = 4;
        g->m_IntervalKind = 2;
        g->m_SessionFolder = session.folder;
        // source and sp read the mode through g, so the switch to 1 and back below reaches both at
        // once.
        source.m_pMode = &g->m_Mode;
        sp.m_pMode = &g->m_Mode;
        // The two-channel history as the recording's start writes it.
        g->m_Mode = 1;
        // The saving folder is set just for this call and cleared again before the session is
        // loaded.
        source.m_pSavingFolder = &session.folder;
        source.AddSTCD(8, true, 0);
        source.m_pSavingFolder = nullptr;
        g->m_Mode = 4;
        int first = 0, last = 0;
        // The loads stop at the first failure, leaving loaded false. LoadSavedAnalog must report
        // at least 86,400 seconds, and it supplies the interval bounds copied into g.
        loaded = source.LoadTwoCanalData(session.folder + u"TwoCanalSetup.ini", 4) &&
                 source.LoadSavedAnalog(session.folder, 255 - 8, first, last) >= UINT(kCableSeconds) &&
                 sp.LoadASetup(session.folder);
        g->m_FirstInterval = first;
        g->m_LastInterval = last;
        w = std::make_unique<BenchProcA>(g.get());
        w->SetGraphTimeSec(start, kCableSeconds - 1, 0, kCableSeconds / 2);
        created = w->Create(q5host::kCableProcATemplate);
    }
    // The window goes first because it uses g. The session is unloaded before g is reset, since
    // source.m_pMode points into g.
    ~ProcABenchState() {
        if (w && w->m_hWnd)
            w->DestroyWindow();
        w.reset();
        source.UnloadSavedAnalog();
        g.reset();
    }
    // RDW_UPDATENOW makes the painting finish before the call returns, so it falls inside the
    // timed part.
    void Paint() { w->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW); }
    bool Ready() const { return loaded && created && w->GraphCount() == 3 && w->WindowCount() > 100; }

    DaySessionA_D session;
    BenchClock clock;
    CMainSource source;
    CSpAnalog sp;
    GeneralReg reg{};
    tagHostState host{};
    SYSTEMTIME start{2026, 11, 0, 1, 0, 0, 0, 0};
    std::unique_ptr<CGlobals> g;
    std::unique_ptr<BenchProcA> w;
    bool loaded = false;
    bool created = false;
};

void BM_CableTimeSeriesFullRedraw(benchmark::State& state) {
    ProcABenchState s;
    if (!s.Ready()) {
        state.SkipWithError("session or window not ready");
        return;
    }
    for (auto _ : state) {
        s.w->Redraw();
        s.Paint();
    }
    state.counters["limit_ms"] = 20;
}
BENCHMARK(BM_CableTimeSeriesFullRedraw)->Unit(benchmark::kMillisecond);

void BM_CableTimeSeriesCursorStep(benchmark::State& state) {
    ProcABenchState s;
    if (!s.Ready()) {
        state.SkipWithError("session or window not ready");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The manual clock does not run by itself, so time is moved on before each key, outside
        // the timing.
        s.clock.Advance(151);
        // Near the end of the day the starting range is set again. The test stops at 86,398, one
        // short of the last second, 86,399, so that the key still has room to move the cursor.
        if (s.w->GetProcessCursor() >= kCableSeconds - 2)
            s.w->SetGraphTimeSec(s.start, kCableSeconds - 1, 0, kCableSeconds / 2);
        state.ResumeTiming();
        s.w->Right();
        s.Paint();
    }
    // Only reported beside the result; a slower step does not fail the run.
    state.counters["limit_ms"] = 20;
}
BENCHMARK(BM_CableTimeSeriesCursorStep)->Unit(benchmark::kMillisecond);

} // namespace
