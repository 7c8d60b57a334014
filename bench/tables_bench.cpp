// The result tables window, headless on the 640 x 480 screen: choosing each
// of the eight tables (rebuild, full fill of both channels and the paint of
// both lists) on a stored 24-hour two-channel session with CRC-4, payload
// test and operational norms; target under 20 ms each. Beside it, the
// once-a-second refill of a live session with the same figures.
#include "../instrument/windows/tests/TablesSession.h"

#include "Globals.h"
#include "HostResources.h"
#include "MainSource.h"
#include "Norms92.h"
#include "Tables.h"
#include "TablesResources.h"
#include "FrameworkResources.h"

#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Builds a complete tables window over a session written to temporary folders, then times work
// done through that window. TablesBenchState wires the globals and the data source to structures
// it owns, fills the records of both channels, writes the norms and creates the window last, once
// all of this is in place. One benchmark switches between two tables and times the second choice
// with its paint; the other keeps one table and sends it the next second again and again. The
// globals and the source hold raw pointers into the state, so it must outlive the window.
constexpr std::uint32_t kSessionSeconds = 86400;

struct TablesBenchState {
    explicit TablesBenchState(bool live) {
        q5host::RegisterHostResources();
        q5::SetScreenSize(640, 480);
        g = std::make_unique<CGlobals>(&source);
        g->m_pGeneralReg = &reg;
        g->m_pHostState = &host;
        g->m_pMeasStart = g->m_pLiveStart = g->m_pStoredStart = &start;
        g->m_pJitterControl = &jitter;
        g->m_DefectHand = g->m_ErrorHand = 4;
        source.m_pMode = &g->m_Mode;
        reg.bRegKind = 11;
        session = std::make_unique<tables_session::Session>(roots, kSessionSeconds, 11,
                                                            tables_session::Port{}, tables_session::Port{});
        // Figures in every record, so that every cell has a text and a verdict.
        for (int p = 0; p < 2; ++p)
            for (int r = 0; r < 6; ++r) {
                auto rec = session->Record(p, r);
                for (int group = 4; group <= 10; ++group) {
                    tables_session::Put(rec, tables_session::GroupAt(group, 1), kSessionSeconds - 100);
                    tables_session::Put(rec, tables_session::GroupAt(group, 2), 40 + p);
                    tables_session::Put(rec, tables_session::GroupAt(group, 3), 3);
                }
                for (int d = 0; d < 8; ++d)
                    tables_session::Put(rec, tables_session::DefectAt(d), 10 * d);
                for (int e = 1; e <= 8; ++e)
                    tables_session::Put(rec, tables_session::ErrorsAt(e), 1000 + e, tables_session::ErrorsWidth(e));
                // This figure does not fit in 32 bits, so the width of 8 is passed explicitly.
                tables_session::Put(rec, tables_session::ErrorsAt(0), 176947200000ull, 8);
                session->SetRecord(p, rec, r);
            }
        g->m_Mode = 4;
        session->Load(source);
        g->m_SessionFolder = session->Folder();
        tag92 n{};
        n.bOn = 1;
        n.bSignalOn = 1;
        n.sOneDirection = 1;
        n.iLimitType = 1;
        n.iDuration = 3;
        n.dMaxUSR = 0.1;
        n.sSections = 1;
        n.iShare = 100000;
        // The file image is the raw bytes of the structure, so it follows the layout of tag92;
        // fields not set above are zero from the braces.
        const std::vector<std::uint8_t> norms(reinterpret_cast<const std::uint8_t*>(&n),
                                              reinterpret_cast<const std::uint8_t*>(&n) + sizeof n);
        tables_session::WriteBytes(session->LinuxFolder() + "/Setup92.ini", norms);
        // While recording the norms come from the regime folder.
        const std::string regime = roots.CreateCard() + "/Korvane/E1/INI_IMIT";
        std::filesystem::create_directories(regime);
        tables_session::WriteBytes(regime + "/Setup92.ini", norms);
        if (live) {
            // The same figures as the live views of a recording that runs.
            g->m_Mode = 1;
            g->m_Recording = 1;
            for (int p = 0; p < 2; ++p) {
                source.LoadCanalData(p, session->Folder() + (p == 0 ? u"ACanalSetup.ini" : u"BCanalSetup.ini"), 1);
                for (int r = 0; r < 6; ++r) {
                    const auto rec = session->Record(p, r);
                    // Six records lie end to end at a stride of 300, which fills the 1800 bytes
                    // exactly: record 5 starts at 1500. A record longer than 300 would run into
                    // the next one, and the last past the buffer.
                    std::copy(rec.begin(), rec.end(), full[p].begin() + r * 300);
                }
                source.SetViewPointer(p, 5, 6, full[p].data());
            }
            source.LoadTwoCanalData(session->Folder() + u"TwoCanalSetup.ini", 1);
        }
        w = std::make_unique<CTables>(nullptr, q5host::kTablesTemplate, 0, q5host::kMeasurementToolBar, g.get());
        // Seconds count from 0, so the last one of the session is 86399.
        w->SetTablesTime(start, int(kSessionSeconds) - 1);
        w->Create(q5host::kTablesTemplate);
    }
    // The window goes first, while the globals and buffers it was given still exist; then the
    // source drops its pointers into the live buffers.
    ~TablesBenchState() {
        if (w && w->m_hWnd)
            w->DestroyWindow();
        w.reset();
        for (int p = 0; p < 2; ++p)
            source.SetViewPointer(p, 5, 0, nullptr);
    }
    // RDW_UPDATENOW paints before the call returns, so the cost falls inside the timed section.
    void Paint() { ::RedrawWindow(w->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW); }

    q5::test::TempRoots roots;
    CMainSource source;
    GeneralReg reg{};
    tagHostState host{};
    // The third field is the day of the week, so the 1 after it is the day of the month and 12 the
    // hour.
    SYSTEMTIME start{2026, 11, 0, 1, 12, 0, 0, 0};
    tagJitterControl jitter{};
    std::unique_ptr<CGlobals> g;
    std::unique_ptr<tables_session::Session> session;
    std::vector<BYTE> full[2] = {std::vector<BYTE>(1800), std::vector<BYTE>(1800)};
    std::unique_ptr<CTables> w;
};

void BM_TablesChooseTable(benchmark::State& state) {
    TablesBenchState s(false);
    const int table = int(state.range(0));
    CComboBox& box = s.w->TableBox();
    if (box.GetCount() != 8) {
        state.SkipWithError("not every table offered");
        return;
    }
    // The timed choice must be a real change: table 0 is reached from 1, and any other from 0.
    const int other = table == 0 ? 1 : 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.w->ChooseItem(other);
        state.ResumeTiming();
        s.w->ChooseItem(table);
        s.Paint();
    }
    // Reported beside the time for comparison; nothing here fails when it is exceeded.
    state.counters["limit_ms"] = 20;
}
BENCHMARK(BM_TablesChooseTable)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

void BM_TablesLiveRefill(benchmark::State& state) {
    TablesBenchState s(true);
    s.w->ChooseItem(int(state.range(0)));
    UINT second = kSessionSeconds - 1;
    for (auto _ : state) {
        // The increment comes first, so the first message carries 86400, one past the time set at
        // creation.
        s.w->SendMessage(WM_DATATHREAD_SECOND, ++second, 0);
        s.Paint();
    }
}
BENCHMARK(BM_TablesLiveRefill)->Arg(2)->Arg(6)->Arg(7)->Unit(benchmark::kMillisecond);

} // namespace
