// The archive browser's folder tree on real sessions: one session recorded
// once by the stand-in's recorder (70 s, every file it writes) and copied
// 1,000 times into one day folder, with every folder's statistics cache
// written as the browser writes them when it lists the archive; then one
// level of the tree (the day) listed (BM_DirTreeListRealSessions, and with the
// browser's comment function, BM_DirTreeListRealSessionsCommented). Read
// beside the plain walk of the same level: the day's entries and each
// session folder's entries listed with std::filesystem
// (BM_PlainWalkRealSessions), and the kernel's bare FindFirstFile walk of
// the day alone (BM_FindFileWalkRealSessions). Target: 1,000 sessions under
// 50 ms of CPU and within 2 times the plain walk.
#include "DataD.h"
#include "DirTreeCtrl.h"
#include "HostOptions.h"
#include "HostProgram.h"
#include "E1Data.h"

#include <platform/codepage.h>
#include <platform/screen.h>
#include <platform/testing.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// The recorded session, kept outside any roots for the process's life.
struct RecordedSessionCopy {
    std::string folder;  // Linux path of the copy; empty when the recording failed
    std::string scratch;
    int files = 0;
    RecordedSessionCopy() {
        std::string pattern = (fs::temp_directory_path() / "q5-archive-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        scratch = pattern;
        q5::test::TempRoots roots;
        roots.CreateCard();
        q5host::CHostProgram host(q5host::SteppedOptions(70));
        const q5host::HostResult r = host.Run();
        if (!r.ok || r.folder.IsEmpty())
            return;
        // "\SD_CARD\...\hh_mm_ss\" below the instrument root.
        std::string recordedPath = roots.Instrument() + q5::ToUtf8(std::u16string(r.folder.GetString()));
        for (char& c : recordedPath)
            if (c == '\\')
                c = '/';
        folder = scratch + "/session";
        fs::copy(recordedPath, folder, fs::copy_options::recursive);
        for (const auto& e : fs::directory_iterator(folder))
            files += e.is_regular_file() ? 1 : 0;
    }
    ~RecordedSessionCopy() {
        std::error_code e;
        if (!scratch.empty())
            fs::remove_all(scratch, e);
    }
};

const RecordedSessionCopy& RecordedSession() {
    static const RecordedSessionCopy recorded;
    return recorded;
}

const CString kArchiveRoot = u"\\Korvane\\E1\\DATA\\";
const CString kRealMonth = u"\\Korvane\\E1\\DATA\\2026_12\\";
const CString kRealDay = u"\\Korvane\\E1\\DATA\\2026_12\\2026_12_14\\";

// 1,000 copies of the recorded session in one day folder of the archive, the
// caches written by a listing of the archive's root opened down to the day,
// and the tree of the archive window's kind.
struct RealTreeStage {
    explicit RealTreeStage(int sessions) {
        const RecordedSessionCopy& recorded = RecordedSession();
        if (recorded.folder.empty()) {
            error = "the session was not recorded";
            return;
        }
        day = roots.Instrument() + "/Korvane/E1/DATA/2026_12/2026_12_14/";
        fs::create_directories(day);
        for (int i = 0; i < sessions; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%02d_%02d_%02d", i / 60 % 24, i % 60, i % 7);
            fs::copy(recorded.folder, day + name, fs::copy_options::recursive);
        }
        q5::SetScreenSize(640, 480);
        top = CreateWindowEx(0, u"STATIC", u"Tree", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                             nullptr);
        parent.Attach(top);
        tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, CRect(0, 0, 640, 480), &parent, 1);
        tree.SetViewReg(0xFFFFFFFF, 80);
        // As the browser opens the archive: the root listed (which counts,
        // and caches, every folder below it), then the month.
        if (!tree.DisplayTree(kArchiveRoot, 0, CString()) || !tree.DisplayTree(kRealMonth, 0, CString()) ||
            !tree.GetChildItem(tree.GetRootItem())) {
            error = "the archive was not shown";
            return;
        }
        int cached = 0;
        for (const auto& e : fs::directory_iterator(day))
            cached += fs::exists(e.path() / "FolderParam.ttt") ? 1 : 0;
        if (cached != sessions)
            error = "the sessions' caches were not written";
        sessionFiles = recorded.files;
    }
    ~RealTreeStage() {
        if (tree.m_hWnd)
            tree.DestroyWindow();
        parent.Detach();
        if (top)
            DestroyWindow(top);
    }
    // Lists the day; false unless every session is shown below it.
    bool ListDay(int sessions) {
        if (!tree.DisplayTree(kRealDay, 0, CString()))
            return false;
        int shown = 0;
        for (HTREEITEM c = tree.GetChildItem(tree.GetRootItem()); c; c = tree.GetNextSiblingItem(c))
            ++shown;
        return shown == sessions;
    }
    q5::test::TempRoots roots;
    std::string day;
    std::string error;
    int sessionFiles = 0;
    HWND top = nullptr;
    CWnd parent;
    CDirTreeCtrl tree{0, u""};
};

void ListRealSessions(benchmark::State& state, DirTreeCommentFunc comment) {
    const int sessions = int(state.range(0));
    RealTreeStage stage(sessions);
    stage.tree.SetCommentFunc(comment);
    if (!stage.error.empty() || !stage.ListDay(sessions)) {
        state.SkipWithError(stage.error.empty() ? "the day's sessions were not all listed" : stage.error.c_str());
        return;
    }
    for (auto _ : state) {
        stage.tree.DisplayTree(kRealDay, 0, CString());
        benchmark::DoNotOptimize(stage.tree.GetCount());
    }
    state.counters["items"] = double(stage.tree.GetCount());
    state.counters["session_files"] = stage.sessionFiles;
}

void BM_DirTreeListRealSessions(benchmark::State& state) { ListRealSessions(state, nullptr); }
BENCHMARK(BM_DirTreeListRealSessions)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same with the comment the archive window shows for each session.
void BM_DirTreeListRealSessionsCommented(benchmark::State& state) { ListRealSessions(state, &E1Data::GetCommentTXT); }
BENCHMARK(BM_DirTreeListRealSessionsCommented)->Arg(1000)->Unit(benchmark::kMillisecond);

// The plain walk of the level: the day's entries and, below each session
// folder, its entries.
void BM_PlainWalkRealSessions(benchmark::State& state) {
    RealTreeStage stage(int(state.range(0)));
    if (!stage.error.empty()) {
        state.SkipWithError(stage.error.c_str());
        return;
    }
    // Each session folder and its entries, its cache among them.
    int perSession = 1;
    for (const auto& e : fs::directory_iterator(stage.day + "00_00_00"))
        perSession += e.exists() ? 1 : 0;
    const int expected = int(state.range(0)) * perSession + 1;  // and the day's cache
    int n = 0;
    for (auto _ : state) {
        n = 0;
        for (const auto& entry : fs::recursive_directory_iterator(stage.day)) {
            benchmark::DoNotOptimize(entry);
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
    if (n != expected)
        state.SkipWithError("the walk did not see every file of every session");
}
BENCHMARK(BM_PlainWalkRealSessions)->Arg(1000)->Unit(benchmark::kMillisecond);

// The kernel's bare walk of the day folder alone, as BM_FindFileWalkSessions.
void BM_FindFileWalkRealSessions(benchmark::State& state) {
    RealTreeStage stage(int(state.range(0)));
    if (!stage.error.empty()) {
        state.SkipWithError(stage.error.c_str());
        return;
    }
    int n = 0;
    for (auto _ : state) {
        n = 0;
        WIN32_FIND_DATAW fd{};
        HANDLE h = FindFirstFileW(kRealDay + u"*.*", &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do
                ++n;
            while (FindNextFileW(h, &fd));
            FindClose(h);
        }
        benchmark::DoNotOptimize(n);
    }
    if (n != int(state.range(0)) + 1)  // the sessions and the day's cache
        state.SkipWithError("the walk did not see every session");
}
BENCHMARK(BM_FindFileWalkRealSessions)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
