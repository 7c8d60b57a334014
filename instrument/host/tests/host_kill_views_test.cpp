// What a power cut leaves is shown as it was measured: the stand-in killed
// while it records a cable session (A_N, A_E, A_D) or a JTF or MTJ run, at a
// table of moments: in the first second, mid-run, and on both sides of the
// step by which the cable second file grows. The seconds and points measured
// are read here from the files' own bytes (numbered records, the run's
// header); the archive's summary and description, the file check, the
// loader the windows draw from and the stored run readers must show exactly
// those, and none of the zero-filled room behind them.
#include "../HostJTF.h"
#include "../HostMTJ.h"
#include "../HostSessions.h"
#include "HostResources.h"

#include "AnalogData.h"
#include "CL.h"
#include "E1Data.h"
#include "GeneralReg.h"
#include "Globals.h"
#include "MainSource.h"

#include <platform/codepage.h>
#include <platform/msgbox.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace host_kill_views {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

Bytes Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t Word(const Bytes& b, std::size_t at) {
    if (at + 4 > b.size())
        return 0;
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// Seconds a cable second file holds: records numbered 1, 2, ... from its
// start, read forward (the loader counts backward from the end).
std::uint32_t NumberedFromStart(const Bytes& b, std::size_t size) {
    std::uint32_t n = 0;
    while ((n + 1) * size <= b.size() && Word(b, n * size) == n + 1)
        ++n;
    return n;
}

enum class Run { Cable, JTF, MTJ };

struct Row {
    const char* moment;
    Run run;
    std::vector<std::string> args;
    int kind;              // registration kind
    std::uint32_t target;  // seconds or points counted before the kill
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.moment << ", target " << r.target; }

// The file the kill waits on and what it counts so far.
fs::path Watched(const Row& r, const fs::path& session) {
    switch (r.run) {
    case Run::Cable: return session / "A_SEC.dat";
    case Run::JTF: return session / "AJTF.dat";
    case Run::MTJ: return session / "AMTJ.dat";
    }
    return {};
}

std::size_t SecondSize(int kind) { return kind == 6 ? 8 : kind == 8 ? 16 : 12; }

std::uint32_t Counted(const Row& r, const Bytes& b) {
    if (r.run == Run::Cable)
        return NumberedFromStart(b, SecondSize(r.kind));
    return b.size() >= 4 ? Word(b, 0) : 0;
}

// Runs the stand-in and kills it with SIGKILL once the watched file counts
// the target; gives the session folder.
fs::path RecordAndKill(const q5::test::TempRoots& roots, const Row& r) {
    const std::string card = roots.CreateCard();
    std::string program = std::string(Q5_BIN_DIR) + "/zentor-q5";
    std::vector<std::string> args = {program, "--quiet"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = roots.Root() + "/out.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(o, 1);
        ::dup2(o, 2);
        ::execve(program.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    EXPECT_GT(pid, 0);
    const fs::path data = fs::path(card) / "Korvane/E1/DATA";
    fs::path session;
    bool reached = false;
    // Bounded: a build many times slower still reaches the targets long before.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(200);
    while (!reached && std::chrono::steady_clock::now() < until) {
        std::error_code e;
        if (session.empty() && fs::exists(data, e))
            for (const auto& entry : fs::recursive_directory_iterator(data, e))
                if (entry.path().filename() == "TwoCanalSetup.ini")
                    session = entry.path().parent_path();
        if (!session.empty() && fs::exists(Watched(r, session), e))
            reached = Counted(r, Slurp(Watched(r, session))) >= r.target;
        std::this_thread::yield();
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_TRUE(reached) << "the target was not reached: " << std::string(Slurp(out).begin(), Slurp(out).end());
    return session;
}

CString CeFolder(const q5::test::TempRoots& roots, const fs::path& session) {
    const std::string rel = fs::relative(session, roots.Instrument()).generic_string();
    std::u16string ce = u"\\";
    for (char c : rel)
        ce += c == '/' ? u'\\' : char16_t(c);
    return CString(ce.c_str()) + u"\\";
}

// The central state the archive's opening and the run windows work on.
struct Viewer {
    CMainSource source;
    GeneralReg reg{};
    tagHostState state{};
    SYSTEMTIME start{};
    CGlobals g{&source};
    Viewer() {
        q5host::RegisterHostResources();
        g.m_pGeneralReg = &reg;
        g.m_pHostState = &state;
        g.m_pMeasStart = g.m_pLiveStart = g.m_pStoredStart = &start;
        source.m_pMode = &g.m_Mode;
    }
};

std::u16string Number(std::uint32_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

std::u16string Description(const CString& folder) {
    TCHAR text[92] = {};
    E1Data::GetCommentTXT(folder, text);
    return text;
}

void CheckCable(const Row& r, const CString& folder, const fs::path& session) {
    const Bytes sec = Slurp(session / "A_SEC.dat");
    const std::uint32_t measured = NumberedFromStart(sec, SecondSize(r.kind));
    ASSERT_GE(measured, r.target);
    // Nothing numbered behind the measured seconds: only the room.
    for (std::size_t at = std::size_t(measured) * SecondSize(r.kind); at + 4 <= sec.size(); at += SecondSize(r.kind))
        ASSERT_EQ(Word(sec, at), 0u) << "a record behind the measured seconds at " << at;

    // The archive's description tells the measured duration (the list needs 5 seconds).
    CString duration;
    CL::PMGetDayHourMin(measured, duration, true);
    const std::u16string text = Description(folder);
    if (measured >= 5) {
        EXPECT_EQ(text.rfind(u"A: " + std::u16string(duration) + u"   \n Интервал 1с", 0), 0u) << q5::ToUtf8(text);
    }
    // The file check finds nothing wrong with the room.
    {
        q5::test::MessageBoxRecorder boxes;
        CString f = folder;
        EXPECT_EQ(CDataA::SavedFileAnalyzeA(&f, 255 - r.kind), measured == 0 ? 1 : 0);
        EXPECT_EQ(boxes.Count(), 0u);
    }
    // Opened as the archive opens it, the windows' loader holds the measured seconds.
    Viewer v;
    q5host::CHostSessions sessions(v.g, v.source);
    CString why;
    if (!sessions.OpenFolder(folder, &why)) {
        // Without its snapshots yet, a session under a minute is not opened, and says why.
        EXPECT_LT(measured, 60u);
        EXPECT_NE(std::u16string(why).find(u"it holds " + Number(measured) + u" s"),
                  std::u16string::npos);
        return;
    }
    EXPECT_EQ(sessions.Seconds(), measured);
    EXPECT_EQ(v.source.GetRecCount(0, 0), measured);
    int first = -1;
    EXPECT_EQ(v.source.GetAPoints(0, 2, measured - 1, 3, first), std::min(measured, 2u));
    EXPECT_EQ(v.source.GetAPoints(0, 2, measured, 3, first), 0u) << "a point past the measured seconds";
}

// The frequencies of the set-up's list 0, in the order the run measures them.
constexpr std::uint32_t kList0Hz[39] = {16,    20,    25,    32,    40,    50,     64,   80,   100,  130,
                                        160,   200,   252,   320,   400,   510,    640,  800,  1000, 1300,
                                        1600,  2000,  2520,  3200,  4000,  5100,   6400, 8000, 10000, 13000,
                                        16000, 20000, 25200, 32000, 40000, 51000, 64000, 80000, 100000};

void CheckRun(const Row& r, const CString& folder, const fs::path& session) {
    const Bytes file = Slurp(Watched(r, session));
    const std::size_t header = r.run == Run::JTF ? 16 : 20;
    // The points finished: the run's first header word, which it raises as
    // each point ends. A kill never cuts the file, which has room for every
    // planned point: each finished point is there whole, on its frequency.
    const std::uint32_t measured = Word(file, 0);
    ASSERT_GE(measured, r.target);
    ASSERT_LE(measured, 39u);
    ASSERT_GE(file.size(), header + 16 * std::size_t(measured));
    for (std::uint32_t i = 0; i < measured; ++i)
        ASSERT_EQ(Word(file, header + 16 * i), kList0Hz[i]) << "point " << i;
    const std::u16string text = Description(folder);
    EXPECT_EQ(text.rfind(u"A:  точек " + Number(measured) + u"   $", 0), 0u)
        << q5::ToUtf8(text);
    EXPECT_EQ(E1Data::GetMainData(folder, nullptr) >= 0, measured > 0);
    Viewer v;
    v.g.m_Mode = 4;
    v.g.m_SessionFolder = folder;
    if (r.run == Run::JTF) {
        q5host::CHostJTF host(v.g);
        EXPECT_EQ(host.LoadStored(folder), measured > 0);
        EXPECT_EQ(host.Run().JTFPointCount(), measured);
        const std::vector<tagDATA_JTF> points = q5host::StoredJTFPoints(folder, 0);
        ASSERT_EQ(points.size(), measured);
        if (measured > 0) {
            ASSERT_NE(host.Run().GetDATA_JTF(), nullptr);
        }
        for (std::uint32_t i = 0; i < measured; ++i)
            EXPECT_EQ(host.Run().GetDATA_JTF()[i].uFreq, kList0Hz[i]) << i;
    } else {
        CMTJ run;
        q5host::CHostMTJ host(v.g, run);
        EXPECT_EQ(host.LoadStored(folder), measured > 0);
        EXPECT_EQ(run.MTJPointCount(), measured);
    }
}

class HostKillViews : public ::testing::TestWithParam<Row> {};

TEST_P(HostKillViews, ShowWhatWasMeasured) {
    const Row& r = GetParam();
    q5::test::TempRoots roots;
    const fs::path session = RecordAndKill(roots, r);
    ASSERT_FALSE(session.empty());
    const CString folder = CeFolder(roots, session);
    if (r.run == Run::Cable)
        CheckCable(r, folder, session);
    else
        CheckRun(r, folder, session);
}

// The cable second file grows by 8192 bytes (A_N: 1024 records of 8), or
// 16,384 (A_D: 1024 of 16). A_E, whose seconds the stand-in measures
// several times slower, is killed early.
const Row kRows[] = {
    {"A_N first second", Run::Cable, {"--cable", "A_N", "--seconds", "86400", "--clock", "real"}, 6, 1},
    {"A_N mid-run", Run::Cable, {"--cable", "A_N", "--seconds", "86400"}, 6, 300},
    {"A_N before its file grows", Run::Cable, {"--cable", "A_N", "--seconds", "86400"}, 6, 1020},
    {"A_N after its file grew", Run::Cable, {"--cable", "A_N", "--seconds", "86400"}, 6, 1025},
    {"A_E first second", Run::Cable, {"--cable", "A_E", "--seconds", "86400", "--clock", "real"}, 7, 1},
    {"A_E mid-run", Run::Cable, {"--cable", "A_E", "--seconds", "86400"}, 7, 90},
    {"A_D mid-run", Run::Cable, {"--cable", "A_D", "--seconds", "86400"}, 8, 70},
    {"A_D after its file grew", Run::Cable, {"--cable", "A_D", "--seconds", "86400"}, 8, 1025},
    {"JTF before its first point", Run::JTF, {"--jtf", "A", "--clock", "real"}, 5, 0},
    {"JTF first point", Run::JTF, {"--jtf", "A"}, 5, 1},
    {"JTF mid-run", Run::JTF, {"--jtf", "A"}, 5, 12},
    {"MTJ first point", Run::MTJ, {"--mtj", "A"}, 4, 1},
};

INSTANTIATE_TEST_SUITE_P(Moments, HostKillViews, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string name = info.param.moment;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace host_kill_views
