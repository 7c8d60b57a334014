// The error analysis window on a stored 30-day two-channel session, headless
// on the 640 x 480 screen, with the eight chronogram lines, the control strip
// and seven graphs: a full redraw (the pictures filled for the cursor and
// every picture painted into the screen) at the 1-second and the 1-minute
// interval with the cursor in the middle of the session, and one cursor step
// from the Right key (past its 150 ms guard on the manual clock) to the end of
// the repaint. Limit: 20 ms each.
#include "ArchiveFiles.h"
#include "stored_session_30days.h"
#include "CL.h"
#include "FrameworkResources.h"
#include "Globals.h"
#include "HostResources.h"
#include "MainSource.h"
#include "Process.h"
#include "ProcessResources.h"
#include "ProcessRules.h"

#include <platform/clock.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench_session::kDays;
using bench_session::kSeconds;
using bench_session::WriteBytes;

// Both ports at every level, with counts and defect bits in the records
// (their number fields kept), and the seconds around the middle written out.
struct TwoPortSession {
    q5::test::TempRoots roots;
    std::string linux;
    // The same folder as linux, in the notation the program's own readers take. The closing
    // backslash matters because the file names are appended to it directly.
    CString ce{u"\\SD_CARD\\Korvane\\E1\\DATA\\2026_11\\2026_11_01\\00_00_00\\"};

    TwoPortSession() {
        linux = roots.CreateCard() + "/Korvane/E1/DATA/2026_11/2026_11_01/00_00_00";
        std::filesystem::create_directories(linux);
        for (int port = 0; port < 2; ++port) {
            std::vector<std::uint8_t> full(E1_FULL_FILE_SIZE, 0);
            for (std::uint32_t r = 0; r < E1_FULL_RECORDS; ++r)
                std::memcpy(&full[r * 300 + 4], &kSeconds, 4);
            Write(port, 5, full);
            for (int level = 1; level <= 4; ++level) {
                const std::uint32_t size = E1_REC_SIZE[level];
                // Rounds up, so a last interval that is only partly filled still gets its record.
                const std::uint32_t count = (kSeconds + E1_LEVEL_SECONDS[level] - 1) / E1_LEVEL_SECONDS[level];
                std::vector<std::uint8_t> b(std::size_t(count) * size, 0);
                for (std::uint32_t i = 0; i < count; ++i) {
                    std::uint8_t* rec = &b[std::size_t(i) * size];
                    // Starts past the first eight bytes, which hold the number field. About one
                    // four-byte step in five gets a value from 1 to 3: for port 0 and i = 1, k = 8
                    // gives 15 % 5 == 0 and stores 1 + 9 % 3 = 1, while k = 12 gives 19 % 5 = 4
                    // and stores 0. Adding the port makes the two ports differ.
                    for (std::uint32_t k = 8; k < size; k += 4)
                        rec[k] = std::uint8_t((i * 7 + k + port) % 5 == 0 ? 1 + (i + k) % 3 : 0);
                    const std::uint32_t number = i + 1;
                    // Level 4 has a four-byte number; the other levels keep only two bytes, so a
                    // number above 65,535 would wrap there.
                    std::memcpy(rec, &number, level == 4 ? 4 : 2);
                }
                Write(port, level, b);
            }
            const std::string sec = Path(port, 0);
            {
                // The inner block closes the stream, so everything is flushed before the file is
                // resized by path.
                std::ofstream out(sec, std::ios::binary | std::ios::trunc);
                const std::uint32_t middle = kSeconds / 2;
                // Visits second 1, then 1,295,400 to 1,296,600 one by one, then 2,592,000, after
                // which s + 1 ends the loop. The skipped stretches read as zeros and cost no
                // writing.
                for (std::uint32_t s = 1; s <= kSeconds; s = s == 1 ? middle - 600 : s == middle + 600 ? kSeconds : s + 1) {
                    // Defects come in runs of seven seconds, once every 28; port 1 has its run in
                    // the seven seconds just before port 0's. The second number sits above the low
                    // ten bits of the fifth word, and 2,592,000 still fits in the 22 bits left.
                    const std::uint32_t defects = (s / 7 + port) % 4 == 0 ? 0x5u : 0u;
                    const std::uint32_t rec[7] = {defects, s % 11, 0, 0, (s << 10) | (s % 3), 100, 0};
                    out.seekp(std::streamoff(s - 1) * 28);
                    out.write(reinterpret_cast<const char*>(rec), 28);
                }
            }
            std::filesystem::resize_file(sec, std::uint64_t(kSeconds) * 28);
            std::vector<std::uint8_t> cd(148, 0);
            cd[4] = 1;
            cd[10] = 2;
            cd[15] = 4;
            WriteBytes(linux + (port == 0 ? "/ACanalSetup.ini" : "/BCanalSetup.ini"), cd);
        }
        std::vector<std::uint8_t> tcd(88, 0);
        tcd[6] = 0x50;
        WriteBytes(linux + "/TwoCanalSetup.ini", tcd);
    }
    std::string Path(int port, int level) const {
        // Narrows the name character by character, which holds for plain ASCII names only.
        const std::u16string n = CArchiveFiles::GetFileName(port, level);
        return linux + "/" + std::string(n.begin(), n.end());
    }
    void Write(int port, int level, const std::vector<std::uint8_t>& b) const { WriteBytes(Path(port, level), b); }
};

// A manual clock on which a sleep passes at once (the window's base sleeps when it goes).
class BenchClock : public q5::ManualClock {
public:
    BenchClock() { q5::SetClock(this); }
    ~BenchClock() override { q5::SetClock(nullptr); }
    void SleepMs(std::uint32_t ms) override { Advance(ms); }
};

class BenchProcess : public CProcess {
public:
    BenchProcess(CGlobals* g) : CProcess(nullptr, q5host::kProcessTemplate, 0, q5host::kMeasurementToolBar, g) {}
    // Hands the key press straight to PreTranslateMessage, so no message queue or loop adds to the
    // measured time.
    void Right() {
        MSG m{};
        m.hwnd = m_hWnd;
        m.message = WM_KEYDOWN;
        m.wParam = VK_RIGHT;
        PreTranslateMessage(&m);
    }
};

// Builds the session, the globals and the window in the order they depend on each other; callers
// must check loaded and created before timing.
struct ProcessBenchState {
    explicit ProcessBenchState(int interval) {
        q5host::RegisterHostResources();
        q5::SetScreenSize(640, 480);
        g = std::make_unique<CGlobals>(&source);
        g->m_pGeneralReg = &reg;
        g->m_pHostState = &host;
        g->m_pMeasStart = g->m_pLiveStart = g->m_pStoredStart = &start;
        g->m_Mode = 4;
        g->m_IntervalKind = 2;
        g->m_FirstInterval = 0;
        g->m_LastInterval = 5;
        g->m_SessionFolder = session.ce;
        source.m_pMode = &g->m_Mode;
        for (int port = 0; port < 2; ++port) {
            int level = 0;
            // The load stands before && loaded, so port 1 is still loaded when port 0 has failed,
            // and one failure keeps the flag false.
            loaded = source.LoadSavedFile(session.ce, port, 0, level) == kSeconds && loaded;
            source.LoadCanalData(port, session.ce + (port == 0 ? u"ACanalSetup.ini" : u"BCanalSetup.ini"), 4);
        }
        source.LoadTwoCanalData(session.ce + u"TwoCanalSetup.ini", 4);
        tagE1Pr pr;
        process::Defaults(pr);
        for (int k = 0; k < 8; ++k)
            pr.iAlarm[k] = 1;
        pr.bVisible = 6;
        pr.bControl = 1;
        const int graphs[][3] = {{1, 1, 4}, {2, 1, 6}, {3, 1, 4}, {11, 1, 1}, {11, 2, 3}, {11, 3, 2}, {4, 3, 3}};
        for (const auto& gr : graphs) {
            // usCount picks the next free entry and counts it in one step.
            tagE1GistoStruct& e = pr.Gisto[pr.usCount++];
            e.usGroup = std::uint16_t(gr[0]);
            e.usGraph = std::uint16_t(gr[1]);
            e.iEffVal = gr[2];
        }
        // The settings reach the window only through this file, so it has to be written before the
        // window is made.
        CL::SaveIniFileFullFN(session.ce + u"Process.ini", &pr, sizeof pr);
        w = std::make_unique<BenchProcess>(g.get());
        // The cursor counts intervals, not seconds: the middle is 1,296,000 at one second and
        // 21,600 at one minute.
        const int cursor = int(kSeconds / 2 / process::IntervalSeconds(interval));
        w->SetGraphTime(start, int(kSeconds), interval, cursor);
        created = w->Create(q5host::kProcessTemplate);
    }
    ~ProcessBenchState() {
        if (w && w->m_hWnd)
            w->DestroyWindow();
        // The window goes first, since it works on the globals; the source is unloaded before g
        // because its m_pMode points into g.
        w.reset();
        source.UnloadSavedFile(0);
        source.UnloadSavedFile(1);
        source.UnloadCD(4);
        g.reset();
    }
    // RDW_UPDATENOW paints before the call returns, which keeps the painting inside the timed
    // region.
    void Paint() { w->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW); }

    TwoPortSession session;
    // Declared ahead of the source and the window, so it is installed before they exist and is
    // removed after they are gone.
    BenchClock clock;
    CMainSource source;
    GeneralReg reg{};
    tagHostState host{};
    SYSTEMTIME start{2026, 11, 0, 1, 0, 0, 0, 0};
    std::unique_ptr<CGlobals> g;
    std::unique_ptr<BenchProcess> w;
    bool loaded = true;
    bool created = false;
};

void BM_ProcessFullRedraw(benchmark::State& state) {
    ProcessBenchState s(int(state.range(0)));
    // Fewer than seven graphs would make the redraw cheaper and the result meaningless, so the run
    // is refused.
    if (!s.loaded || !s.created || s.w->VisibleGraphs() != 7) {
        state.SkipWithError("session or window not ready");
        return;
    }
    for (auto _ : state) {
        s.w->Redraw();
        s.Paint();
    }
    // Only reported beside the time; exceeding it does not fail the run.
    state.counters["limit_ms"] = 20;
}
BENCHMARK(BM_ProcessFullRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ProcessCursorStep(benchmark::State& state) {
    ProcessBenchState s(0);
    if (!s.loaded || !s.created) {
        state.SkipWithError("session or window not ready");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The manual clock does not advance by itself, so without this the guard would swallow
        // each further key press and only a repaint would be timed.
        s.clock.Advance(151);
        // Near the end of the session the cursor goes back to the middle, untimed, so that each
        // key press still has a second to move to.
        if (s.w->GetProcessCursor() >= int(kSeconds) - 2)
            s.w->SetGraphTime(s.start, int(kSeconds), 0, int(kSeconds / 2));
        state.ResumeTiming();
        s.w->Right();
        s.Paint();
    }
    state.counters["limit_ms"] = 20;
}
BENCHMARK(BM_ProcessCursorStep)->Unit(benchmark::kMillisecond);

} // namespace
