// Tobrix: loading a large event log until the first page is painted, and
// one follow tick that picks up 10 appended records on a 10,000- and a
// 100,000-record log (the tick's cost must follow what was appended); a log
// of 3 and 5 GiB (sparse), read only to the viewer's bound, with the
// process's peak memory.
#include "CL.h"
#include "LF.h"
#include "LOGDlg.h"
#include "LogStatusList.h"
#include "TobrixResources.h"

#include <benchmark/benchmark.h>
#include <platform/clock.h>
#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/testing.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

void PumpAll() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
}

// Appends records of message 1005 (three words) and 1002 (none) alternately,
// 1.5 words a record on average.
void AppendRecords(int count) {
    const std::string log = q5::MapPath(std::u16string_view(CLogStatusList::LogPath()));
    const std::string dat = q5::MapPath(std::u16string_view(CLogStatusList::WordsPath()));
    std::filesystem::create_directories(std::filesystem::path(log).parent_path());
    std::vector<tagLF_StructMessage> records;
    std::vector<int> words;
    SYSTEMTIME st{};
    st.wYear = 2026;
    st.wMonth = 5;
    st.wDay = 5;
    const int time = CL::PMSaveTime(st);
    for (int i = 0; i < count; ++i) {
        const bool withWords = i % 2 == 0;
        records.push_back({BYTE(withWords ? 3 : 0), LF_NO_SOURCE, short(withWords ? 1005 : 1002), time + i});
        if (withWords)
            words.insert(words.end(), {i, i + 1, i + 2});
    }
    std::ofstream(log, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(records.data()), std::streamsize(records.size() * sizeof records[0]));
    std::ofstream(dat, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(words.data()), std::streamsize(words.size() * sizeof(int)));
}

// The table pauses 1 ms while it paints; the benchmark does not wait for it.
class PaintingClock : public q5::ScopedManualClock {
public:
    void SleepMs(std::uint32_t ms) override { Advance(ms); }
};

struct Viewer {
    q5::test::TempRoots roots;
    PaintingClock clock;
    CLOGDlg dlg;
    explicit Viewer(int records) {
        roots.CreateCard();
        AppendRecords(records);
        tobrix::RegisterResources();
        dlg.Create(CLOGDlg::IDD);
        dlg.ShowWindow(SW_SHOW);
        PumpAll();
    }
    ~Viewer() {
        dlg.DestroyWindow();
        PumpAll();
    }
};

void BM_TobrixLoadAll(benchmark::State& state) {
    Viewer v(int(state.range(0)));
    for (auto _ : state) {
        v.dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CLOGDlg::IDC_INCLUDE, BN_CLICKED), 0);
        v.dlg.Table().UpdateWindow();
    }
    state.counters["rows"] = double(v.dlg.List()->GetCount());
}
BENCHMARK(BM_TobrixLoadAll)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TobrixFollowTick(benchmark::State& state) {
    Viewer v(int(state.range(0)));
    ::SendDlgItemMessage(v.dlg.m_hWnd, CLOGDlg::IDC_FOLLOW, BM_SETCHECK, BST_CHECKED, 0);
    v.dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CLOGDlg::IDC_FOLLOW, BN_CLICKED), 0);
    v.dlg.OnFollowTick();
    for (auto _ : state) {
        state.PauseTiming();
        AppendRecords(10);
        state.ResumeTiming();
        v.dlg.OnFollowTick();
        v.dlg.Table().UpdateWindow();
    }
}
void BM_TobrixHugeLog(benchmark::State& state) {
    Viewer v(2);
    const std::string log = q5::MapPath(std::u16string_view(CLogStatusList::LogPath()));
    const std::string dat = q5::MapPath(std::u16string_view(CLogStatusList::WordsPath()));
    std::filesystem::resize_file(log, std::uintmax_t(state.range(0)) << 30);
    std::filesystem::resize_file(dat, std::uintmax_t(state.range(0)) << 30);
    q5::test::MessageBoxRecorder boxes;
    for (auto _ : state) {
        v.dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CLOGDlg::IDC_INCLUDE, BN_CLICKED), 0);
        v.dlg.Table().UpdateWindow();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["rows"] = double(v.dlg.List()->GetCount());
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_TobrixHugeLog)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_TobrixFollowTick)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
