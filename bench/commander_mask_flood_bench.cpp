// A flood of masks: a combined "MASK.ini" of 100,000 masks (about 3 MB, as a
// careless or hostile instrument may hold) fetched over the link and unpacked
// as the commander's import does after a copy (FetchImportMasks: the fetch,
// the clean-up of what killed unpackings left, the unpacking), into an empty
// folder and again over the 100,000 masks of an earlier import. Its progress
// line, shown at each new percent of the masks, times every thousand masks:
// the time per mask over the last tenth against the first shows whether a
// mask costs more with each one written (the target: the last within 1.5x
// the first). The peer: the same files written by std::ofstream into a folder
// of their own. A second pair times how soon a stop is answered when asked
// halfway (the window's close and SIGTERM): the target is within a second.
#include "ImportCopy.h"
#include "MaskUnpack.h"
#include "RemoteLink.h"
#include "ShotFiles.h"

#include <platform/base.h>
#include <platform/paths.h>
#include <platform/signals.h>
#include <platform/signals_ui.h>
#include <platform/testing.h>
#include <platform/ui.h>
#include <platform/wnd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kFloodMasks = 100000;

std::vector<BYTE> FloodImage(std::size_t count) {
    std::vector<q5shots::tagMaskFile> masks(count);
    for (std::size_t i = 0; i < count; ++i) {
        masks[i].name.Format(u"m%06d", int(i));
        masks[i].bytes = {'1', ' ', BYTE('0' + i % 10)};
    }
    return q5shots::BuildMaskIni(u"m000000", masks);
}

// The progress line: the time of each text it is given (the unpacker's
// texts alone, "<mask> <percent>%"), and what it does then.
class TimedLine : public CWnd {
public:
    explicit TimedLine(std::function<void(std::size_t shown)> at = {}) : m_at(std::move(at)) {
        CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 200, 20, nullptr, nullptr);
    }
    ~TimedLine() override {
        if (m_hWnd)
            DestroyWindow();
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_SETTEXT && l && reinterpret_cast<LPCTSTR>(l)[0] == u'm') {
            times.push_back(Clock::now());
            if (m_at)
                m_at(times.size());
        }
        return CWnd::WindowProc(msg, w, l);
    }
    std::vector<Clock::time_point> times;

private:
    std::function<void(std::size_t)> m_at;
};

struct Flood {
    q5::test::TempRoots roots;
    CString ini = u"C:\\Masks\\MASK.in~";
    std::string folder = roots.Drive('C') + "/Masks";
    Flood() {
        fs::create_directories(folder);
        const std::vector<BYTE> image = FloodImage(kFloodMasks);
        std::ofstream(folder + "/MASK.in~", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    }
};

// The instrument over the link (its device folder on drive D:) holding the
// flood as its voice-channel masks, and the commander's archive on drive C:.
struct LinkedFlood {
    q5::test::TempRoots roots;
    std::string masks = roots.Drive('C') + "/Q5Archive/Q5#0000000/_MASK/VF/AFC/Dn";
    LinkedFlood() {
        const std::string device = roots.Drive('D');
        const std::string remote = device + "/SD_Card/Korvane/E1/_MASK/VF/AFC/Dn";
        fs::create_directories(remote);
        const std::vector<BYTE> image = FloodImage(kFloodMasks);
        std::ofstream(remote + "/MASK.ini", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        ::setenv("Q5_RAPI_ROOT", device.c_str(), 1);
        const std::string system = roots.Drive('C') + "/Windows/System32";
        fs::create_directories(system);
        fs::create_symlink(std::string(Q5_BIN_DIR) + "/librapi.so", system + "/rapi.dll");
    }
    ~LinkedFlood() { ::unsetenv("Q5_RAPI_ROOT"); }
};

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Microseconds per mask between the texts of percents from and to (each text
// after the first stands for a thousand masks).
double PerMask(const std::vector<Clock::time_point>& t, std::size_t from, std::size_t to) {
    return Micros(t[to] - t[from]) / double((to - from) * (kFloodMasks / 100));
}

// The import's fetch and unpacking, once into an empty folder and again over
// what the first wrote (again set: each mask then replaces its earlier file).
void MaskFloodImport(benchmark::State& state, bool again) {
    LinkedFlood flood;
    if (!OpenConnection()) {
        state.SkipWithError("no link");
        return;
    }
    SetRemoteStorageCard();
    const CString archive = u"C:\\Q5Archive\\Q5#0000000\\";
    if (again) {
        CStringArray refused;
        FetchImportMasks(archive, false, nullptr, &refused);
    }
    double first = 0, last = 0, total = 0;
    for (auto _ : state) {
        TimedLine line;
        CStringArray refused;
        const auto start = Clock::now();
        FetchImportMasks(archive, false, &line, &refused);
        total = Micros(Clock::now() - start);
        std::size_t written = 0;
        for (const auto& e : fs::directory_iterator(flood.masks))
            written += e.path().extension() == ".txt";
        // Texts at 0 %, 1 %, ... 100 %: 101 of them.
        if (refused.GetSize() != 0 || written != kFloodMasks || line.times.size() != 101) {
            state.SkipWithError("the flood was not unpacked whole");
            break;
        }
        first = PerMask(line.times, 0, 10);
        last = PerMask(line.times, 90, 100);
    }
    CloseConnection();
    state.counters["masks"] = double(kFloodMasks);
    state.counters["us_per_mask_first10pct"] = first;
    state.counters["us_per_mask_last10pct"] = last;
    state.counters["last_over_first"] = first > 0 ? last / first : 0;
    state.counters["masks_per_s"] = total > 0 ? double(kFloodMasks) * 1e6 / total : 0;
}
void BM_MaskFloodImport(benchmark::State& state) { MaskFloodImport(state, false); }
void BM_MaskFloodImportAgain(benchmark::State& state) { MaskFloodImport(state, true); }
BENCHMARK(BM_MaskFloodImport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MaskFloodImportAgain)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The peer: the same 100,000 small files written with std::ofstream.
void BM_MaskFloodOfstreamPeer(benchmark::State& state) {
    q5::test::TempRoots roots;
    const std::string folder = roots.Drive('C') + "/Peer";
    for (auto _ : state) {
        fs::create_directories(folder);
        char name[32];
        for (std::size_t i = 0; i < kFloodMasks; ++i) {
            std::snprintf(name, sizeof name, "/m%06d.txt", int(i));
            std::ofstream(folder + name, std::ios::binary) << "1 " << char('0' + i % 10);
        }
    }
}
BENCHMARK(BM_MaskFloodOfstreamPeer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A stop asked when half the masks are written: the time until the unpacker
// returns, and how many masks it wrote after the ask.
void MaskFloodStop(benchmark::State& state, bool signal) {
    Flood flood;
    double answered = 0, after = 0;
    for (auto _ : state) {
        if (!q5::ui::CloseOnEndSignals()) {
            state.SkipWithError("no end signals");
            break;
        }
        Clock::time_point asked{};
        TimedLine line([&](std::size_t shown) {
            if (shown == 51) { // 50 %
                asked = Clock::now();
                if (signal)
                    std::raise(SIGTERM);
                else
                    q5::RequestClose();
            }
        });
        CStringArray refused;
        UnpackMaskIni(flood.ini, &refused, &line);
        answered = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
        std::size_t written = 0;
        for (const auto& e : fs::directory_iterator(flood.folder))
            written += e.path().extension() == ".txt";
        // The mask shown at 50 % (index 49,999) was not written yet.
        after = double(written) - double(kFloodMasks / 2 - 1);
        // The close stays queued for a program's loops; here it is taken.
        MSG m{};
        while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            ;
    }
    state.counters["stop_answered_ms"] = answered;
    state.counters["masks_after_the_ask"] = after;
}
void BM_MaskFloodStopByTheWindow(benchmark::State& state) { MaskFloodStop(state, false); }
void BM_MaskFloodStopBySigterm(benchmark::State& state) { MaskFloodStop(state, true); }
BENCHMARK(BM_MaskFloodStopByTheWindow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MaskFloodStopBySigterm)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
