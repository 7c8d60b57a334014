// The E1 data thread set up as the main program does it, fed with seconds as
// the acquisition thread posts them, checked through the files it leaves,
// the messages it sends and the session loaded back.
#include "DataThread.h"
#include "engine_test_support.h"

#include "ArchiveFilesSession.h"
#include "CL.h"
#include "DataD.h"
#include "LF.h"
#include "MainSource.h"
#include "RecordingFolder.h"
#include "StorageFault.h"

#include <platform/clock.h>
#include <platform/kernel.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine_test::Bytes;
using engine_test::ReadFile;

// What reached the main window (only the test thread touches it).
struct MainWindowLog {
    std::vector<WPARAM> seconds;
    std::vector<WPARAM> warnings;
    std::vector<std::u16string> lines;
    std::vector<std::pair<std::u16string, UINT>> boxes;
    int exits = 0;
};
MainWindowLog g_log;

LRESULT MainProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DATATHREAD_SECOND:
        g_log.seconds.push_back(wParam);
        return 0;
    case WM_FTDI_WARNING:
        g_log.warnings.push_back(wParam);
        return 0;
    case WM_DATATHREAD_EXIT:
        ++g_log.exits;
        return 0;
    case WM_LOG_LINE: {
        auto* text = reinterpret_cast<TCHAR*>(lParam);
        g_log.lines.emplace_back(text);
        delete[] text;
        return 0;
    }
    case WM_MESSAGE_BOX: {
        auto* text = reinterpret_cast<TCHAR*>(lParam);
        g_log.boxes.emplace_back(text, UINT(wParam));
        delete[] text;
        return 0;
    }
    default:
        return ::DefWindowProc(hWnd, message, wParam, lParam);
    }
}

bool Contains(const std::vector<std::u16string>& lines, const std::u16string& part)
{
    for (const auto& l : lines)
        if (l.find(part) != std::u16string::npos)
            return true;
    return false;
}

std::string Narrow(const std::u16string& s)
{
    return std::string(s.begin(), s.end());
}

constexpr std::uint32_t kAcqBase = 1001;  // the acquisition thread's number of session second 0
const std::u16string kStorageText = u"SD_Card отсутствует или мало памяти. Сохранение невозможно.";

// A second of a port: clean, with loss of signal, CRC-4 bursts and a slip
// now and then, so that availability switches and every level has counts.
tagErrorsFrame MakeSecond(std::uint32_t s, int port)
{
    tagErrorsFrame f{};
    f.uTimeSec = kAcqBase + s;
    f.usLevel = std::uint16_t(100 + port + s % 3);
    f.uBits = 2048000;
    f.iFreqDev = int(s % 7) - 3;
    if (port == 0 && ((s >= 31 && s <= 40) || (s >= 300 && s <= 349)))
        f.usDefects1 = 0x001;
    if (port == 1) {
        f.usCRC4 = std::uint16_t(s % 5 == 0 ? 900 : s % 3);
        f.usEBit = std::uint16_t(s % 11 == 0 ? 20 : 0);
        if (s >= 600 && s <= 615)
            f.usDefects2 = 0x002;
    }
    f.uCodeErrors = s % 13 == 0 ? 5 : 0;
    f.bSlipPlus = s == 100 ? 1 : 0;
    return f;
}

struct Case {
    unsigned mask = 3;
    bool create = true;
    bool portA = true, portB = true;
    unsigned char usage = 0;
};

class DataThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = MainWindowLog{};
        CLF::ResetLogState();
        m_card = m_roots.CreateCard();
        m_main = q5::CreateWindowHandle(&MainProc, u"main");
        q5::SetMainWindow(m_main);
        m_time.st = SYSTEMTIME{2026, 12, 1, 14, 9, 5, 7, 0};
        m_time.iProductVers = 5;
        m_time.iFileVers = 3;
        m_time.usFirmware[0] = 0x21;
        m_time.usMark = TIME_VERS_MARK;
        std::memset(&m_save, 0, sizeof(m_save));
        m_save.uWord = 0x12345678;
        std::u16string root = u"\\SD_CARD";
        root.copy(m_save.szRoot, root.size());
    }
    void TearDown() override
    {
        q5::SetMainWindow(nullptr);
        ::DestroyWindow(m_main);
        CLF::ResetLogState();
    }

    fs::path Folder() const
    {
        char time[24];
        std::snprintf(time, sizeof(time), "%02u_%02u_%02u", m_time.st.wHour, m_time.st.wMinute, m_time.st.wSecond);
        return fs::path(m_card) / "Korvane/E1/DATA/2026_12/2026_12_14" / time;
    }

    void PumpUntil(const std::function<bool()>& done)
    {
        MSG msg;
        while (!done() && ::GetMessage(&msg, nullptr, 0, 0) > 0)
            ::DispatchMessage(&msg);
    }

    // The main program's start of a recording.
    void Start(const Case& c)
    {
        m_case = c;
        m_source.m_CanalData[0].usON = c.portA;
        m_source.m_CanalData[1].usON = c.portB;
        m_source.m_CanalData[0].usCycleStr = 2;
        m_source.m_CanalData[1].usCycleStr = 2;
        m_source.m_CanalData[0].ins.usDefect = 1;
        m_source.m_CanalData[1].ins.usDefect = 7;
        m_source.m_CanalData[1].usLineCode = 1;
        m_thread = static_cast<CDataThread*>(AfxBeginThread(RUNTIME_CLASS(CDataThread)));
        ASSERT_NE(m_thread, nullptr);
        m_tid = m_thread->m_nThreadID;
        m_handle = ::OpenThread(SYNCHRONIZE, FALSE, m_tid);
        ASSERT_NE(m_handle, nullptr);
        m_thread->SetDataSource(&m_source);
        m_thread->InitData(c.usage);
        m_thread->InitSaving(c.mask, &m_save, m_time, c.create);
        m_folder = m_thread->GetSavingFolderName();
        m_reference = std::make_unique<CE1SessionStats>(c.portA, c.portB, true, &m_archive);
    }

    // Posts seconds [m_posted, until) through a ring of 64 slots, as the
    // acquisition thread does, never more than 60 ahead of the thread.
    void Run(std::uint32_t until, const std::function<void(std::uint32_t, tagErrorsFrame*)>& edit = {})
    {
        // A thread whose card failed announces no further second.
        const auto failed = [&] { return m_thread->StorageFailed() && !g_log.boxes.empty(); };
        while (m_posted < until) {
            PumpUntil([&] { return m_posted < g_log.seconds.size() + 60 || failed(); });
            const std::uint32_t s = m_posted++;
            auto& slot = m_ring[s % m_ring.size()];
            slot[0] = MakeSecond(s, 0);
            slot[1] = MakeSecond(s, 1);
            if (edit)
                edit(s, slot.data());
            m_reference->HandleFrameData(slot.data());
            ASSERT_TRUE(::PostThreadMessage(m_tid, WM_DATATHREAD_FRAME, WPARAM(s + kAcqBase),
                                            reinterpret_cast<LPARAM>(slot.data())));
        }
        PumpUntil([&] { return g_log.seconds.size() >= m_posted || failed(); });
    }

    // The main program's end: the thread ends its files, says so and pauses.
    DWORD End()
    {
        ::PostThreadMessage(m_tid, WM_DATATHREAD_DESTROY, 0, 0);
        PumpUntil([&] { return g_log.exits > 0; });
        m_clock.WaitForWaiters(1);
        m_clock.Advance(DT_EXIT_PAUSE_MS);
        ::WaitForSingleObject(m_handle, INFINITE);
        DWORD code = 0;
        ::GetExitCodeThread(m_handle, &code);
        ::CloseHandle(m_handle);
        m_reference->End();
        return code;
    }

    Bytes File(const std::u16string& name) const { return ReadFile(Folder() / Narrow(name)); }

    // Every file of a saved port equals what the statistics give in memory.
    void ExpectPortFiles(int port, std::uint32_t seconds)
    {
        const std::uint64_t lengths[E1_LEVELS] = {std::uint64_t{seconds} * 28, (seconds + 59) / 60 * 108ull,
                                                  (seconds + 899) / 900 * 184ull, (seconds + 3599) / 3600 * 184ull,
                                                  (seconds + 86399) / 86400 * 300ull, 1800};
        for (int level = 0; level < E1_LEVELS; ++level) {
            SCOPED_TRACE(testing::Message() << "port " << port << " level " << level);
            const Bytes got = File(CArchiveFiles::GetFileName(port, level));
            EXPECT_EQ(got.size(), lengths[level]);
            EXPECT_TRUE(got == m_archive.GetFile(port, level));
        }
    }

    q5::test::TempRoots m_roots;
    q5::ScopedManualClock m_clock;
    std::string m_card;
    HWND m_main = nullptr;
    CMainSource m_source;
    tagTIME_VERS m_time{};
    tagToSaveData m_save{};
    Case m_case;
    CDataThread* m_thread = nullptr;
    DWORD m_tid = 0;
    HANDLE m_handle = nullptr;
    CString m_folder;
    std::array<std::array<tagErrorsFrame, 2>, 64> m_ring{};
    std::uint32_t m_posted = 0;
    CE1MemoryArchive m_archive;
    std::unique_ptr<CE1SessionStats> m_reference;
};

TEST_F(DataThreadTest, RecordsASessionThatLoadsBackWithTheLiveTotals)
{
    Start(Case{});
    EXPECT_EQ(Narrow(std::u16string(m_folder)), "\\SD_CARD\\Korvane\\E1\\DATA\\2026_12\\2026_12_14\\09_05_07\\");
    // Marked as being recorded from before its first file until the thread ends.
    EXPECT_TRUE(HoldsRecordingFolder(m_folder));
    {
        // The first views are published before any second arrives.
        CSingleLock lock(&m_source.m_csView, TRUE);
        EXPECT_NE(m_source.GetLiveView(1, E1_LEVEL_SEC), nullptr);
        EXPECT_EQ(m_source.GetLiveCount(0, E1_LEVEL_SEC), 32768u / 28);
        EXPECT_EQ(m_source.GetLiveCount(0, E1_LEVEL_MIN), 2048u / 108);
        EXPECT_EQ(m_source.GetLiveCount(1, E1_LEVEL_DAY), 1u);
        EXPECT_EQ(m_source.GetLiveCount(0, E1_LEVEL_FULL), 300u);
        EXPECT_EQ(m_source.GetLiveCountJ(), 1024u);
    }

    // A jitter test result arrives before second 20: that second and every
    // later one carry it; 700 UI is beyond the record and saturates.
    Run(20);
    alignas(8) BYTE measures[96] = {};
    const std::uint32_t portWord = 0xABCD0001;
    const double values[3] = {1.5, 700.0, 0.25};
    std::memcpy(measures, &portWord, 4);
    std::memcpy(measures + 8, &values[0], 8);
    std::memcpy(measures + 24, &values[1], 8);
    std::memcpy(measures + 32, &values[2], 8);
    ::PostThreadMessage(m_tid, WM_DATATHREAD_MEASURES, 0, reinterpret_cast<LPARAM>(measures));
    m_reference->SetJitter(tagJitterSecFrame{1, {150, 65534, 25}});

    // Past the first growth of the second files (1170 records fit at first).
    constexpr std::uint32_t N = 1200;
    Run(1170);
    {
        CSingleLock lock(&m_source.m_csView, TRUE);
        EXPECT_EQ(m_source.GetLiveCount(0, E1_LEVEL_SEC), 32768u / 28);
    }
    Run(1171);
    {
        CSingleLock lock(&m_source.m_csView, TRUE);
        EXPECT_EQ(m_source.GetLiveCount(0, E1_LEVEL_SEC), 65536u / 28);
    }
    Run(N);
    EXPECT_EQ(m_thread->GetCurrentSec(), int(N));
    EXPECT_EQ(End(), DT_EXIT_CODE);
    EXPECT_FALSE(HoldsRecordingFolder(m_folder));

    // The main window heard every second once, in order, and the end once.
    ASSERT_EQ(g_log.seconds.size(), N);
    for (std::uint32_t s = 0; s < N; ++s)
        ASSERT_EQ(g_log.seconds[s], s);
    EXPECT_EQ(g_log.exits, 1);
    EXPECT_TRUE(g_log.warnings.empty());
    EXPECT_TRUE(g_log.boxes.empty());
    {
        CSingleLock lock(&m_source.m_csView, TRUE);
        EXPECT_EQ(m_source.GetLiveView(0, E1_LEVEL_SEC), nullptr);
        EXPECT_EQ(m_source.GetLiveView(1, E1_LEVEL_HOUR), nullptr);
        EXPECT_EQ(m_source.GetLiveViewJ(), nullptr);
    }

    // The folder: start time, both set-ups with their second, the files.
    EXPECT_TRUE(File(u"SysTime.ini") == Bytes(reinterpret_cast<const BYTE*>(&m_time),
                                               reinterpret_cast<const BYTE*>(&m_time) + 32));
    for (int port = 0; port < 2; ++port) {
        tagCanalData cd = m_source.m_CanalData[port];
        cd.iSec = 0;
        const Bytes want(reinterpret_cast<const BYTE*>(&cd), reinterpret_cast<const BYTE*>(&cd) + 148);
        EXPECT_TRUE(File(port ? u"BCanalSetup.ini" : u"ACanalSetup.ini") == want);
        ExpectPortFiles(port, N);
    }
    const Bytes jitter = File(CArchiveFiles::GetJitterFileName());
    ASSERT_EQ(jitter.size(), N * 8);
    EXPECT_TRUE(jitter == m_archive.GetJitterFile());
    tagJitterSecFrame j19, j20;
    std::memcpy(&j19, jitter.data() + 19 * 8, 8);
    std::memcpy(&j20, jitter.data() + 20 * 8, 8);
    EXPECT_EQ(j19.usPort, E1_JITTER_NO_PORT);
    EXPECT_EQ(j20.usPort, 1);
    EXPECT_EQ(j20.usJit[0], 150);
    EXPECT_EQ(j20.usJit[1], 65534);
    EXPECT_EQ(j20.usJit[2], 25);

    // Loaded back, each port's session totals are the sums of its minutes
    // and of its 15-minute periods, and equal the live statistics.
    for (int port = 0; port < 2; ++port) {
        SCOPED_TRACE(port);
        int level = -1;
        ASSERT_EQ(m_source.LoadSavedFile(m_folder, port, 0, level), N);
        EXPECT_EQ(m_source.GetRecCount(port, E1_LEVEL_SEC), N);
        ASSERT_EQ(m_source.GetRecCount(port, E1_LEVEL_MIN), (N + 59) / 60);
        ASSERT_EQ(m_source.GetRecCount(port, E1_LEVEL_MIN15), 2u);
        tagErrorsStampMax full;
        std::memcpy(&full, m_source.GetSavedView(port, E1_LEVEL_FULL), sizeof(full));
        EXPECT_EQ(0, std::memcmp(&full, m_archive.GetFile(port, E1_LEVEL_FULL).data(), sizeof(full)));
        EXPECT_EQ(full.uCnt[E1C_SECONDS], N);
        std::uint64_t minutes[E1_STAMP_COUNTERS] = {}, quarters[E1_STAMP_COUNTERS] = {};
        for (UINT r = 0; r < m_source.GetRecCount(port, E1_LEVEL_MIN); ++r) {
            tagErrorsStampMnt m;
            std::memcpy(&m, m_source.GetSavedView(port, E1_LEVEL_MIN) + r * sizeof(m), sizeof(m));
            EXPECT_EQ(m.usNumber, r + 1);
            for (int i = 0; i < E1_STAMP_COUNTERS; ++i)
                minutes[i] += m.bCnt[i];
        }
        for (UINT r = 0; r < 2; ++r) {
            tagErrorsStampHour q;
            std::memcpy(&q, m_source.GetSavedView(port, E1_LEVEL_MIN15) + r * sizeof(q), sizeof(q));
            for (int i = 0; i < E1_STAMP_COUNTERS; ++i)
                quarters[i] += q.usCnt[i];
        }
        for (int i = 0; i < E1_STAMP_COUNTERS; ++i) {
            EXPECT_EQ(minutes[i], full.uCnt[i]) << "counter " << i;
            EXPECT_EQ(quarters[i], full.uCnt[i]) << "counter " << i;
        }
        m_source.UnloadSavedFile(port);
    }
    // Port A lost its signal for 60 seconds; the availability switch at
    // second 40 rewrote the ten seconds before it in the second file.
    tagErrorsStampMax a;
    std::memcpy(&a, m_archive.GetFile(0, E1_LEVEL_FULL).data(), sizeof(a));
    EXPECT_EQ(a.uCnt[E1C_DEFECTS], 60u);
}

// Which files a recording makes, by port mask, file creation and the ports on.
TEST_F(DataThreadTest, MakesTheFilesOfTheSavedPortsOnly)
{
    struct Row {
        Case c;
        std::vector<std::string> files;
    };
    const std::vector<std::string> common = {"ACanalSetup.ini", "BCanalSetup.ini", "J_SEC.dat", "SysTime.ini"};
    const std::vector<std::string> portA = {"A_DAY.dat", "A_FULL.dat", "A_HOUR.dat",
                                            "A_MIN.dat", "A_MIN15.dat", "A_SEC.dat"};
    auto with = [&](std::vector<std::string> extra) {
        extra.insert(extra.end(), common.begin(), common.end());
        std::sort(extra.begin(), extra.end());
        return extra;
    };
    const Row rows[] = {
        {{1, true, true, true, 0}, with(portA)},    // B measured but not kept
        {{1, true, true, false, 0}, with(portA)},   // B off: its set-up is still written
        {{3, false, true, true, 0}, with({})},      // no per-level file at all
        {{3, true, true, true, 2}, {}},             // one line on both ports
    };
    constexpr std::uint32_t N = 75;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "mask " << row.c.mask << " create " << row.c.create << " B "
                                        << row.c.portB << " usage " << int(row.c.usage));
        g_log = MainWindowLog{};
        m_posted = 0;
        m_archive = CE1MemoryArchive();
        Start(row.c);
        Run(N);
        EXPECT_EQ(End(), DT_EXIT_CODE);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Folder()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        if (!row.files.empty()) {
            EXPECT_EQ(names, row.files);
        }
        if ((row.c.mask & 1) && row.c.create)
            ExpectPortFiles(0, N);
        EXPECT_TRUE(File(CArchiveFiles::GetJitterFileName()) == m_archive.GetJitterFile());
        if (row.c.usage == 2) {
            // Port B records port A's line, with its own insertion settings.
            tagCanalData b = m_source.m_CanalData[0];
            b.ins = m_source.m_CanalData[1].ins;
            b.iSec = 0;
            const Bytes got = File(u"BCanalSetup.ini");
            ASSERT_EQ(got.size(), 148u);
            EXPECT_EQ(0, std::memcmp(got.data(), &b, 148));
        }
        EXPECT_TRUE(g_log.boxes.empty());
        fs::remove_all(Folder());
    }
}

// A jump in the acquisition thread's second numbers is reported and the
// second is stored as the next one, so the files stay without gaps.
TEST_F(DataThreadTest, ReportsASecondNumberJumpAndKeepsTheFilesGapFree)
{
    Start(Case{1, true, true, false, 0});
    Run(12, [](std::uint32_t s, tagErrorsFrame* f) {
        if (s >= 5)
            f[0].uTimeSec -= 1;  // second 5 repeats the number of second 4
    });
    EXPECT_EQ(End(), DT_EXIT_CODE);
    EXPECT_EQ(g_log.warnings, std::vector<WPARAM>{DT_WARNING_SECOND_JUMP});
    EXPECT_TRUE(Contains(g_log.lines, u"Error in SecFrame : (iC==0) PrevSec+1==1006 != SecFrame->uTimeSec=1005"));
    ExpectPortFiles(0, 12);
}

// In the MTJ registration the acquisition thread holds the seconds while the
// generator's jitter is set, so the numbers of the seconds it passes on jump
// as planned: no fault to log or warn of, and the files stay gap-free.
TEST_F(DataThreadTest, TheMTJRegistrationsHeldSecondsAreNotReportedAsJumps)
{
    m_source.m_TwoCanalData.bReg = 4;
    Start(Case{1, true, true, false, 0});
    Run(40, [](std::uint32_t s, tagErrorsFrame* f) {
        f[0].uTimeSec += s / 4 * 7;  // every fourth second, seven held before it
    });
    EXPECT_EQ(End(), DT_EXIT_CODE);
    EXPECT_TRUE(g_log.warnings.empty());
    EXPECT_FALSE(Contains(g_log.lines, u"Error in SecFrame"));
    ExpectPortFiles(0, 40);
}

// A card that takes no file, or not all of the session's files: the session
// is refused with the event and the message, the half-made folder is removed,
// and the thread, which announces no second, waits until it is ended.
TEST_F(DataThreadTest, AnUnwritableCardRefusesTheSessionAndLeavesNoFolder)
{
    const std::function<void()> spoil[] = {
        [&] { std::ofstream(fs::path(m_card) / "Korvane") << "a file where the folder belongs"; },
        [&] {  // the card takes no claim for a day file
            q5::SetSpaceClaimHook([](const std::string& path, unsigned long long, unsigned long long) -> DWORD {
                return path.ends_with("/B_DAY.dat") ? ERROR_DISK_FULL : 0;
            });
        },
    };
    for (std::size_t i = 0; i < std::size(spoil); ++i) {
        SCOPED_TRACE(i);
        g_log = MainWindowLog{};
        CLF::ResetLogState();
        m_posted = 0;
        spoil[i]();
        Start(Case{});
        q5::SetSpaceClaimHook({});
        EXPECT_TRUE(m_folder.IsEmpty());
        EXPECT_TRUE(m_thread->GetSavingFolderName().IsEmpty());
        EXPECT_FALSE(HoldsRecordingFolder(u"\\SD_CARD\\")); // the removed folder is let go
        Run(3);
        EXPECT_TRUE(m_thread->StorageFailed());
        EXPECT_EQ(End(), DT_EXIT_CODE);
        EXPECT_TRUE(g_log.seconds.empty());
        EXPECT_TRUE(Contains(g_log.lines, kStorageText));
        bool box = false;
        for (const auto& [text, style] : g_log.boxes)
            box = box || (text == kStorageText && style == MB_ICONERROR);
        EXPECT_TRUE(box);
        EXPECT_FALSE(fs::exists(Folder()));
        CSingleLock lock(&m_source.m_csView, TRUE);
        EXPECT_EQ(m_source.GetLiveView(0, E1_LEVEL_SEC), nullptr);
        EXPECT_EQ(m_source.GetLiveViewJ(), nullptr);
        fs::remove_all(fs::path(m_card) / "Korvane");
    }
}

// Every file and folder below a folder: its path, permissions and content.
std::map<std::string, std::pair<fs::perms, Bytes>> Snapshot(const fs::path& dir)
{
    std::map<std::string, std::pair<fs::perms, Bytes>> all;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        all[e.path().string()] = {e.status().permissions(), e.is_regular_file() ? ReadFile(e.path()) : Bytes{}};
    return all;
}

// The folder of a session that starts k seconds after st, within st's day.
fs::path SessionPath(const fs::path& data, const SYSTEMTIME& st, int k)
{
    const int t = st.wHour * 3600 + st.wMinute * 60 + st.wSecond + k;
    char name[64];
    std::snprintf(name, sizeof name, "%04u_%02u/%04u_%02u_%02u/%02d_%02d_%02d", st.wYear, st.wMonth, st.wYear,
                  st.wMonth, st.wDay, t / 3600, t / 60 % 60, t % 60);
    return data / name;
}

// An archived session, write-protected as the archive keeps it.
void MakeArchivedSession(const fs::path& folder)
{
    fs::create_directories(folder);
    for (const char* name : {"SysTime.ini", "A_SEC.dat", "A_FULL.dat"}) {
        std::ofstream(folder / name, std::ios::binary) << "archived " << name;
        fs::permissions(folder / name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
}

// A session folder belongs to one recording: a start second whose folder
// exists (an archived session, or an earlier recording of the same second)
// takes the next free second's name, within the day or across the year's
// end; the start written is that of the name; the existing folders stay as
// they were, also when the start then fails and removes its own folder.
TEST_F(DataThreadTest, TakesTheNextFreeFolderNameAndLeavesExistingSessionsUntouched)
{
    struct Row {
        const char* name;
        SYSTEMTIME start;
        int taken;              // folders of the start second and the ones after it that exist
        const char* folder;     // the name taken below the archive root (empty: the start fails)
    };
    const Row rows[] = {
        {"start second taken", {2026, 12, 1, 14, 9, 5, 7, 0}, 1, "2026_12\\2026_12_14\\09_05_08"},
        {"three seconds taken across a minute", {2026, 12, 1, 14, 9, 5, 58, 0}, 3, "2026_12\\2026_12_14\\09_06_01"},
        {"across the year's end", {2026, 12, 4, 31, 23, 59, 59, 0}, 1, "2027_01\\2027_01_01\\00_00_00"},
        {"the start fails after its folder was made", {2026, 12, 1, 14, 9, 5, 7, 0}, 1, ""},
    };
    const fs::path data = fs::path(m_card) / "Korvane/E1/DATA";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_log = MainWindowLog{};
        m_posted = 0;
        m_archive = CE1MemoryArchive();
        fs::create_directories(data);
        m_time.st = row.start;
        for (int k = 0; k < row.taken; ++k)
            MakeArchivedSession(SessionPath(data, row.start, k));
        const auto before = Snapshot(data);
        const bool fails = *row.folder == 0;
        if (fails)
            q5::SetSpaceClaimHook([](const std::string& path, unsigned long long, unsigned long long) -> DWORD {
                return path.ends_with("/A_MIN.dat") ? ERROR_DISK_FULL : 0;
            });
        Start(Case{});
        q5::SetSpaceClaimHook({});
        if (fails) {
            EXPECT_TRUE(m_folder.IsEmpty());
            EXPECT_TRUE(m_thread->StorageFailed());
        } else {
            EXPECT_EQ(Narrow(std::u16string(m_folder)), "\\SD_CARD\\Korvane\\E1\\DATA\\" + std::string(row.folder) + "\\");
            // The start written is the name's.
            tagTIME_VERS written{};
            ASSERT_TRUE(CL::ReadIniFileFullFN(m_folder + u"SysTime.ini", &written, sizeof written));
            SYSTEMTIME named{};
            ASSERT_TRUE(CL::PMReadSystemTimeFromPath(&m_folder, named));
            EXPECT_EQ(std::tie(written.st.wYear, written.st.wMonth, written.st.wDay, written.st.wHour,
                               written.st.wMinute, written.st.wSecond),
                      std::tie(named.wYear, named.wMonth, named.wDay, named.wHour, named.wMinute, named.wSecond));
            EXPECT_EQ(written.iProductVers, m_time.iProductVers);
            // The same record in the mapping folder, for the last session.
            CString mapped;
            CDataD::GetSysTimeFileName(mapped);
            tagTIME_VERS last{};
            ASSERT_TRUE(CL::ReadIniFileFullFN(mapped, &last, sizeof last));
            EXPECT_EQ(std::memcmp(&last, &written, sizeof last), 0);
        }
        Run(5);
        EXPECT_EQ(End(), DT_EXIT_CODE);
        // Nothing of the existing sessions changed, and only the new folder was added.
        auto after = Snapshot(data);
        for (const auto& [path, entry] : before) {
            ASSERT_TRUE(after.count(path)) << path << " is gone";
            EXPECT_TRUE(after[path] == entry) << path << " changed";
            after.erase(path);
        }
        std::string own = m_folder.IsEmpty() ? std::string() : q5::MapPath(std::u16string_view(m_folder.GetString()));
        while (own.ends_with('/'))
            own.pop_back();
        for (const auto& [path, entry] : after) {
            const bool inOwn = !own.empty() && (path + "/").starts_with(own + "/");
            const fs::path below = fs::relative(path, data);
            const bool monthOrDay = fs::is_directory(path) && std::distance(below.begin(), below.end()) <= 2;
            EXPECT_TRUE(inOwn || monthOrDay) << path << " was added";
        }
        EXPECT_EQ(after.count(own), fails ? 0u : 1u);
        fs::remove_all(data);
    }
}

// The start second's folder and those of the minute after it exist: the
// recording is refused with a message that names them; nothing is made or
// removed, and the card's event is not logged (the card is not at fault).
TEST_F(DataThreadTest, RefusesTheSessionWhenEveryFolderNameIsTaken)
{
    const fs::path data = fs::path(m_card) / "Korvane/E1/DATA";
    for (int k = 0; k < DT_SESSION_NAMES; ++k)
        fs::create_directories(SessionPath(data, m_time.st, k));
    const auto before = Snapshot(data);
    Start(Case{});
    EXPECT_TRUE(m_folder.IsEmpty());
    EXPECT_TRUE(m_thread->StorageFailed());
    EXPECT_EQ(m_thread->StorageError(), DWORD(ERROR_ALREADY_EXISTS));
    Run(3);
    EXPECT_EQ(End(), DT_EXIT_CODE);
    EXPECT_TRUE(g_log.seconds.empty());
    EXPECT_TRUE(Snapshot(data) == before);
    ASSERT_EQ(g_log.boxes.size(), 1u);
    EXPECT_EQ(g_log.boxes[0].first,
              u"Папки сеанса с 2026_12_14\\09_05_07 по 2026_12_14\\09_06_06 уже существуют. Сохранение невозможно.");
    EXPECT_FALSE(Contains(g_log.lines, kStorageText));
}

// Two recorders that start in the same second on one card each make a
// folder of their own.
TEST_F(DataThreadTest, TwoRecordersStartingTogetherTakeTwoFolders)
{
    const fs::path data = fs::path(m_card) / "Korvane/E1/DATA";
    for (int attempt = 0; attempt < 5; ++attempt) {
        SCOPED_TRACE(attempt);
        g_log = MainWindowLog{};
        CMainSource sources[2];
        CDataThread* threads[2] = {};
        HANDLE handles[2] = {};
        for (int i = 0; i < 2; ++i) {
            threads[i] = static_cast<CDataThread*>(AfxBeginThread(RUNTIME_CLASS(CDataThread)));
            ASSERT_NE(threads[i], nullptr);
            handles[i] = ::OpenThread(SYNCHRONIZE, FALSE, threads[i]->m_nThreadID);
            threads[i]->SetDataSource(&sources[i]);
            threads[i]->InitData(0);
        }
        std::atomic<int> ready{0};
        auto start = [&](int i) {
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            threads[i]->InitSaving(3, &m_save, m_time, true);
        };
        std::thread first(start, 0), second(start, 1);
        first.join();
        second.join();
        const CString folders[2] = {threads[0]->GetSavingFolderName(), threads[1]->GetSavingFolderName()};
        EXPECT_FALSE(folders[0].IsEmpty());
        EXPECT_FALSE(folders[1].IsEmpty());
        EXPECT_NE(folders[0], folders[1]);
        for (int i = 0; i < 2; ++i)
            ::PostThreadMessage(threads[i]->m_nThreadID, WM_DATATHREAD_DESTROY, 0, 0);
        PumpUntil([&] { return g_log.exits >= 2; });
        m_clock.WaitForWaiters(2);
        m_clock.Advance(DT_EXIT_PAUSE_MS);
        for (HANDLE h : handles) {
            ::WaitForSingleObject(h, INFINITE);
            ::CloseHandle(h);
        }
        EXPECT_TRUE(g_log.boxes.empty());
        fs::remove_all(data);
    }
}

// Saving ends at the second whose growth found no room: no second is
// announced after it, the files end there in whole records, and the session
// loads with every second up to it and none after.
void ExpectEndedAt(CMainSource& source, const CString& folder, const fs::path& dir, const CE1MemoryArchive& archive,
                   std::uint32_t seconds)
{
    for (int port = 0; port < 2; ++port) {
        SCOPED_TRACE(port);
        for (int level = 0; level < E1_LEVEL_FULL; ++level)
            EXPECT_EQ(fs::file_size(dir / Narrow(CArchiveFiles::GetFileName(port, level))),
                      CArchiveFiles::GetFinalLength(level, seconds))
                << "level " << level;
        int level = -1;
        EXPECT_EQ(source.LoadSavedFile(folder, port, 0, level), seconds);
        EXPECT_EQ(source.GetRecCount(port, E1_LEVEL_SEC), seconds);
        EXPECT_EQ(source.GetRecCount(port, E1_LEVEL_MIN), (seconds + 59) / 60);
        // The seconds kept are the ones recorded.
        EXPECT_EQ(0, std::memcmp(source.GetSavedView(port, E1_LEVEL_SEC), archive.GetFile(port, 0).data(),
                                 std::size_t{seconds} * 28));
        source.UnloadSavedFile(port);
    }
    EXPECT_EQ(fs::file_size(dir / "J_SEC.dat"), std::uint64_t{seconds} * 8);
}

// The card fills up while recording (a file-size limit stands in for it).
TEST_F(DataThreadTest, AFullCardEndsSavingWithConsistentFiles)
{
    struct FileSizeLimit {
        rlimit old{};
        void (*oldHandler)(int) = nullptr;
        explicit FileSizeLimit(rlim_t bytes)
        {
            oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &old);
            rlimit lim = old;
            lim.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        ~FileSizeLimit()
        {
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        }
    };
    Start(Case{});
    {
        // Room for the first mapping of the second files, not for the next.
        FileSizeLimit limit(40000);
        Run(1180);
    }
    EXPECT_TRUE(m_thread->StorageFailed());
    EXPECT_EQ(m_thread->StorageError(), DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(m_thread->GetCurrentSec(), 1170);
    EXPECT_EQ(End(), DT_EXIT_CODE);
    EXPECT_EQ(g_log.seconds.size(), 1170u);
    EXPECT_TRUE(Contains(g_log.lines, kStorageText));
    ASSERT_EQ(g_log.boxes.size(), 1u);
    EXPECT_EQ(g_log.boxes[0].first, kStorageText);
    ExpectEndedAt(m_source, m_folder, Folder(), m_archive, 1170);
}

// The card refuses a claim while recording (made read-only, or failing): at
// the growth of a second file, of the jitter file or of a minute file, which
// happens after its second was written.
TEST_F(DataThreadTest, ARefusedClaimEndsSavingAtItsSecond)
{
    struct Case {
        const char* file;
        std::uint64_t above;  // claims beyond this length fail
        std::uint32_t posted, stored;
    };
    const Case cases[] = {
        {"B_SEC.dat", 32768, 1180, 1170},
        {"J_SEC.dat", 8192, 1030, 1023},
        {"A_MIN.dat", 2048, 1000, 961},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        g_log = MainWindowLog{};
        CLF::ResetLogState();
        m_posted = 0;
        m_archive = CE1MemoryArchive();
        q5::SetSpaceClaimHook([&c](const std::string& path, unsigned long long, unsigned long long to) -> DWORD {
            return path.ends_with(std::string("/") + c.file) && to > c.above ? ERROR_WRITE_PROTECT : 0;
        });
        m_time.st.wSecond = WORD(10 + (&c - cases));  // a session folder of its own
        Start(::Case{});
        Run(c.posted);
        q5::SetSpaceClaimHook({});
        EXPECT_TRUE(m_thread->StorageFailed());
        EXPECT_EQ(m_thread->StorageError(), DWORD(ERROR_WRITE_PROTECT));
        EXPECT_EQ(m_thread->GetCurrentSec(), int(c.stored));
        EXPECT_EQ(End(), DT_EXIT_CODE);
        EXPECT_EQ(g_log.seconds.size(), c.stored);
        ExpectEndedAt(m_source, m_folder, Folder(), m_archive, c.stored);
    }
}

// Another writer of the session (a shot file, the voice-channel store)
// finds the card refusing it: the thread ends saving at that point as on its
// own failure, with that writer's error, and listens no longer.
TEST_F(DataThreadTest, AnotherWritersStorageFailureEndsSaving)
{
    EXPECT_FALSE(CStorageFault::Report(ERROR_DISK_FULL));  // no recording yet
    Start(Case{});
    Run(100);
    EXPECT_TRUE(CStorageFault::Report(ERROR_DISK_FULL));
    Run(130);
    EXPECT_TRUE(m_thread->StorageFailed());
    EXPECT_EQ(m_thread->StorageError(), DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(m_thread->GetCurrentSec(), 100);
    EXPECT_FALSE(CStorageFault::Report(ERROR_WRITE_PROTECT));
    EXPECT_EQ(End(), DT_EXIT_CODE);
    EXPECT_EQ(g_log.seconds.size(), 100u);
    EXPECT_TRUE(Contains(g_log.lines, kStorageText));
    ASSERT_EQ(g_log.boxes.size(), 1u);
    EXPECT_EQ(g_log.boxes[0].first, kStorageText);
    ExpectEndedAt(m_source, m_folder, Folder(), m_archive, 100);
}

} // namespace
