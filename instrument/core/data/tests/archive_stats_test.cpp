// Archive totals per registration kind with their folder caches, the
// uncached walk, the refresh after a change, and the folder copy.
#include "CL.h"
#include "CopyRules.h"
#include "test_bytes.h"
#include "DataD.h"
#include "ArchiveCopy.h"
#include "LF.h"
#include "RecordingFolder.h"

#include <platform/codepage.h>
#include <platform/files.h>
#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/signals.h>
#include <platform/signals_ui.h>
#include <platform/testing.h>
#include <platform/wnd.h>

#include <platform/testing_sums.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

using data_test::Bytes;

void WriteFile(const std::string& path, const Bytes& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t At32(const Bytes& b, std::size_t off) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(b.at(off + i)) << (8 * i);
    return v;
}

CString Ce(const std::string& s) { return CString(std::u16string(s.begin(), s.end()).c_str()); }

// An archive "\SD_CARD\Korvane\E1\DATA\" on a fresh card.
struct Archive {
    q5::test::TempRoots roots;
    std::string linux;
    std::string ce = "\\SD_CARD\\Korvane\\E1\\DATA\\";
    Archive() {
        linux = roots.CreateCard() + "/Korvane/E1/DATA/";
        fs::create_directories(linux);
    }
    // A session of the kind (-1: without "TwoCanalSetup.ini") holding
    // 88 + data bytes (data alone without the set-up).
    std::string Session(const std::string& relative, int kind, std::size_t data) {
        const std::string dir = linux + relative + "/";
        fs::create_directories(dir);
        if (kind >= 0) {
            Bytes tcd(88, 0);
            tcd[4] = std::uint8_t(kind);
            WriteFile(dir + "TwoCanalSetup.ini", tcd);
        }
        WriteFile(dir + "A_SEC.dat", Bytes(data, 1));
        return dir;
    }
    std::string Cache(const std::string& relative) const { return linux + relative + "/FolderParam.ttt"; }
};

tagFolderParam Totals(const CString& folder, bool removeEmpty = false, DWORD* bytes = nullptr) {
    tagFolderParam t{};
    t.uMaxKind = 12;
    DWORD b = CDataD::GetFoldersParam(folder, &t, removeEmpty, 0, nullptr);
    if (bytes)
        *bytes = b;
    return t;
}

} // namespace

TEST(ArchiveStats, CacheFilesHoldTheTotalsPerKindUpTheTree) {
    Archive a;
    a.Session("2026_12/2026_12_14/10_00_00", 3, 1000);
    a.Session("2026_12/2026_12_14/11_00_00", 3, 500);
    a.Session("2026_12/2026_12_15/09_00_00", 0, 200);
    a.Session("2026_11/2026_11_01/08_00_00", -1, 50);
    fs::create_directories(a.linux + "2026_11/empty/deeper");

    DWORD bytes = 0;
    tagFolderParam t = Totals(Ce(a.ce), false, &bytes);
    EXPECT_EQ(bytes, 1088u + 588u + 288u + 50u);
    EXPECT_EQ(t.kind[3].uCount, 2u);
    EXPECT_EQ(t.kind[3].uBytes, 1088u + 588u);
    EXPECT_EQ(t.kind[0].uCount, 1u);
    EXPECT_EQ(t.kind[0].uBytes, 288u);
    EXPECT_EQ(t.kind[12].uCount, 1u);
    EXPECT_EQ(t.kind[12].uBytes, 50u);

    // The bytes of the caches: header 12, then count and bytes per kind.
    const Bytes day = ReadFile(a.Cache("2026_12/2026_12_14"));
    ASSERT_EQ(day.size(), 108u);
    EXPECT_EQ(At32(day, 0), 12u);
    EXPECT_EQ(At32(day, 4 + 8 * 3), 2u);
    EXPECT_EQ(At32(day, 8 + 8 * 3), 1676u);
    for (int k = 0; k < 13; ++k) {
        if (k != 3) {
            EXPECT_EQ(At32(day, 4 + 8 * k) + At32(day, 8 + 8 * k), 0u) << k;
        }
    }
    const Bytes session = ReadFile(a.Cache("2026_12/2026_12_14/10_00_00"));
    EXPECT_EQ(At32(session, 4 + 8 * 3), 1u);
    EXPECT_EQ(At32(session, 8 + 8 * 3), 1088u);
    const Bytes root = ReadFile(a.linux + "FolderParam.ttt");
    EXPECT_EQ(At32(root, 8 + 8 * 12), 50u);
    // Folders holding no bytes write no cache.
    EXPECT_FALSE(fs::exists(a.Cache("2026_11/empty")));

    // From the caches: mask 0x8 selects kind 3 only.
    int sessions = -1;
    EXPECT_EQ(CDataD::GetFilesLengthNew(Ce(a.ce), &sessions, 0x8), 1676u);
    EXPECT_EQ(sessions, 2);
    EXPECT_EQ(CDataD::GetFilesLengthNew(Ce(a.ce), &sessions, 0xFFFFFFFF), bytes);
    EXPECT_EQ(sessions, 4);
    sessions = -1;
    EXPECT_EQ(CDataD::GetFilesLengthNew(Ce(a.ce + "2026_11\\empty\\"), &sessions, 0xFFFFFFFF), 0u);
    EXPECT_EQ(sessions, -1);
}

TEST(ArchiveStats, CachesAreReadUntilARefreshOnTheChangedPath) {
    Archive a;
    a.Session("2026_12/2026_12_14/10_00_00", 3, 1000);
    a.Session("2026_12/2026_12_15/09_00_00", 0, 200);
    Totals(Ce(a.ce));

    // A cache of another day is trusted as it stands (planted value 7 sessions).
    Bytes planted = ReadFile(a.Cache("2026_12/2026_12_15"));
    planted[4 + 8 * 0] = 7;
    WriteFile(a.Cache("2026_12/2026_12_15"), planted);
    // A new session on 14 December, then the refresh of that day.
    a.Session("2026_12/2026_12_14/12_00_00", 3, 10);
    CString changed = Ce(a.ce + "2026_12\\2026_12_14\\12_00_00\\");
    CDataD::RefreshAfterChanging(changed, false, 0, nullptr);
    EXPECT_EQ(ReadFile(a.Cache("2026_12/2026_12_15")), planted);
    tagFolderParam t = Totals(Ce(a.ce));
    EXPECT_EQ(t.kind[3].uCount, 2u);
    EXPECT_EQ(t.kind[3].uBytes, 1088u + 98u);
    EXPECT_EQ(t.kind[0].uCount, 7u);

    // A path without the archive marker changes nothing.
    const Bytes before = ReadFile(a.linux + "FolderParam.ttt");
    CString outside = Ce("\\SD_CARD\\Korvane\\E1\\");
    CDataD::RefreshAfterChanging(outside, true, 0, nullptr);
    EXPECT_EQ(ReadFile(a.linux + "FolderParam.ttt"), before);

    // Unreadable or wrongly sized caches are rebuilt.
    WriteFile(a.Cache("2026_12/2026_12_15"), Bytes(107, 0xFF));
    WriteFile(a.Cache("2026_12"), Bytes(109, 0xFF));
    WriteFile(a.linux + "FolderParam.ttt", Bytes(107, 0xFF));
    t = Totals(Ce(a.ce));
    EXPECT_EQ(t.kind[0].uCount, 1u);
    EXPECT_EQ(t.kind[0].uBytes, 288u);
    EXPECT_EQ(ReadFile(a.Cache("2026_12/2026_12_15")).size(), 108u);
}

TEST(ArchiveStats, ACacheOlderThanItsFolderIsRebuiltWithTheCachesAboveIt) {
    Archive a;
    for (int i = 0; i < 5; ++i)
        a.Session("2026_12/2026_12_14/1" + std::to_string(i) + "_00_00", 3, 100);
    a.Session("2026_12/2026_12_15/09_00_00", 0, 200);
    Totals(Ce(a.ce));
    // The archive was written two hours ago and its caches one hour ago; a
    // planted count in the untouched day shows which caches are believed.
    Bytes planted = ReadFile(a.Cache("2026_12/2026_12_15"));
    planted[4 + 8 * 0] = 7;
    WriteFile(a.Cache("2026_12/2026_12_15"), planted);
    const auto now = fs::file_time_type::clock::now();
    for (const auto& e : fs::recursive_directory_iterator(a.linux))
        fs::last_write_time(e.path(), now - std::chrono::hours(e.is_directory() ? 2 : 1));
    fs::last_write_time(a.linux, now - std::chrono::hours(2));

    // 28 sessions copied into the day from outside, past every operation.
    for (int i = 0; i < 28; ++i)
        fs::copy(a.linux + "2026_12/2026_12_14/10_00_00", a.linux + "2026_12/2026_12_14/2" + std::to_string(i),
                 fs::copy_options::recursive);

    int sessions = -1;
    EXPECT_EQ(CDataD::GetFilesLengthNew(Ce(a.ce + "2026_12\\2026_12_14\\"), &sessions, 0xFFFFFFFF), 33u * 188u);
    EXPECT_EQ(sessions, 33);
    EXPECT_EQ(At32(ReadFile(a.Cache("2026_12/2026_12_14")), 4 + 8 * 3), 33u);
    // The month's and the root's caches summed the stale day: rebuilt too,
    // from the day's new cache and the other day's believed one.
    const tagFolderParam t = Totals(Ce(a.ce));
    EXPECT_EQ(t.kind[3].uCount, 33u);
    EXPECT_EQ(t.kind[3].uBytes, 33u * 188u);
    EXPECT_EQ(t.kind[0].uCount, 7u);
    EXPECT_EQ(ReadFile(a.Cache("2026_12/2026_12_15")), planted);
}

// An archive whose caches cannot be written (write-protected media) is
// walked as a folder listing walks it, the archive, a month and a day, each
// several times: the totals are right each time and one box names the
// archive's folder. Once its caches are written again, the next refusal is
// told again.
namespace {

LRESULT CALLBACK CacheBoxesMainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return ::DefWindowProc(h, m, w, l);
}

// The texts of the boxes the program asked its main window for so far.
struct CacheBoxRequests {
    CacheBoxRequests() : main(q5::CreateWindowHandle(&CacheBoxesMainProc, u"Zentor Main")) { q5::SetMainWindow(main); }
    ~CacheBoxRequests() {
        Texts();
        q5::SetMainWindow(nullptr);
        ::DestroyWindow(main);
    }
    std::size_t Count() { return Texts().size(); }
    const std::vector<std::u16string>& Texts() {
        MSG msg;
        while (::PeekMessage(&msg, main, 0, 0, PM_REMOVE)) {
            auto* text = reinterpret_cast<TCHAR*>(msg.lParam);
            if (msg.message == WM_MESSAGE_BOX)
                texts.emplace_back(text);
            if (msg.message == WM_MESSAGE_BOX || msg.message == WM_LOG_LINE)
                delete[] text;
        }
        return texts;
    }
    HWND main;
    std::vector<std::u16string> texts;
};

} // namespace

TEST(ArchiveStats, CachesThatCannotBeWrittenAreToldOnceNamingTheArchive) {
    Archive a;
    a.Session("2026_12/2026_12_14/10_00_00", 3, 1000);
    a.Session("2026_12/2026_12_15/09_00_00", 3, 200);
    CacheBoxRequests boxes;
    const auto refuseCaches = [](const std::string& path) -> DWORD {
        return path.ends_with("/FolderParam.ttt") ? ERROR_WRITE_PROTECT : 0;
    };
    q5::SetCreateHook(refuseCaches);
    const struct {
        const char* folder;
        DWORD bytes;
    } walks[] = {{"", 1376}, {"2026_12\\", 1376}, {"2026_12\\2026_12_14\\", 1088}};
    for (int round = 0; round < 3; ++round)
        for (const auto& w : walks) {
            SCOPED_TRACE(w.folder);
            int sessions = -1;
            EXPECT_EQ(CDataD::GetFilesLengthNew(Ce(a.ce + w.folder), &sessions, 0xFFFFFFFF), w.bytes);
            EXPECT_EQ(sessions, w.bytes == 1376 ? 2 : 1);
        }
    q5::SetCreateHook({});
    EXPECT_FALSE(fs::exists(a.Cache("2026_12/2026_12_14")));
    ASSERT_EQ(boxes.Count(), 1u);
    const std::u16string text = boxes.Texts()[0];
    EXPECT_NE(text.find(u"\\SD_CARD\\Korvane\\E1\\DATA\\ was denied."), std::u16string::npos)
        << q5::ToUtf8(text);
    EXPECT_EQ(text.find(u"FolderParam"), std::u16string::npos) << q5::ToUtf8(text);

    // Written again, then refused again: told again.
    EXPECT_EQ(Totals(Ce(a.ce)).kind[3].uBytes, 1376u);
    EXPECT_TRUE(fs::exists(a.Cache("2026_12/2026_12_14")));
    EXPECT_EQ(boxes.Count(), 1u);
    CString day = Ce(a.ce + "2026_12\\2026_12_15\\09_00_00\\");
    q5::SetCreateHook(refuseCaches);
    CDataD::RefreshAfterChanging(day, false, 0, nullptr);
    q5::SetCreateHook({});
    EXPECT_EQ(boxes.Count(), 2u);
}

// Another commander walking the same archive holds a folder's cache open
// while it writes it: this walk's totals stay right and no box is shown;
// the cache is the other's to write, and one that never came (the other
// program ended first) is written by the next walk of that folder.
TEST(ArchiveStats, ACacheAnotherProgramIsWritingIsLeftToItUntold) {
    Archive a;
    a.Session("2026_12/2026_12_14/10_00_00", 3, 1000);
    a.Session("2026_12/2026_12_15/09_00_00", 3, 200);
    CacheBoxRequests boxes;
    const CString day = Ce(a.ce + "2026_12\\2026_12_14\\");
    HANDLE other = ::CreateFileW(day + u"FolderParam.ttt", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const struct {
        const char* folder;
        DWORD bytes;
    } walks[] = {{"", 1376}, {"2026_12\\", 1376}, {"2026_12\\2026_12_14\\", 1088}};
    for (int round = 0; round < 2; ++round)
        for (const auto& w : walks) {
            SCOPED_TRACE(w.folder);
            int sessions = -1;
            EXPECT_EQ(CDataD::GetFilesLengthNew(Ce(a.ce + w.folder), &sessions, 0xFFFFFFFF), w.bytes);
            EXPECT_EQ(sessions, w.bytes == 1376 ? 2 : 1);
        }
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(fs::file_size(a.Cache("2026_12/2026_12_14")), 0u);
    ::CloseHandle(other);

    int sessions = -1;
    EXPECT_EQ(CDataD::GetFilesLengthNew(day, &sessions, 0xFFFFFFFF), 1088u);
    EXPECT_EQ(sessions, 1);
    const Bytes cache = ReadFile(a.Cache("2026_12/2026_12_14"));
    ASSERT_EQ(cache.size(), 108u);
    EXPECT_EQ(At32(cache, 4 + 8 * 3), 1u);
    EXPECT_EQ(At32(cache, 8 + 8 * 3), 1088u);
    EXPECT_EQ(boxes.Count(), 0u);
}

// Another commander walking the same archive writes a session's cache
// between this walk's look for it and its listing of the session: a whole
// cache found so is the session's totals, never one of its files; one of
// another length (being written, or damaged) counts as the file it is. The
// session's totals are 88 + 1000 bytes worked out by hand.
TEST(ArchiveStats, ACacheWrittenMeanwhileByAnotherProgramIsNotASessionFile) {
    const struct {
        std::size_t theirs;
        DWORD bytes;
    } cases[] = {{108, 1088}, {0, 1088}, {10, 1098}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theirs);
        Archive a;
        a.Session("2026_12/2026_12_14/10_00_00", 3, 1000);
        const std::string session = a.Cache("2026_12/2026_12_14/10_00_00");
        Bytes theirs(c.theirs, 0);
        if (c.theirs == 108) {
            theirs[0] = 12;
            theirs[4 + 8 * 3] = 1;
            theirs[8 + 8 * 3] = 1088 & 0xFF;
            theirs[9 + 8 * 3] = 1088 >> 8;
        }
        int written = 0;
        SetFolderCacheMissHook([&](const CString& folder) {
            if (folder.Right(9) == CString(u"10_00_00\\") && written++ == 0)
                WriteFile(session, theirs);
        });
        int sessions = -1;
        EXPECT_EQ(CDataD::GetFilesLengthNew(Ce(a.ce), &sessions, 0xFFFFFFFF), c.bytes);
        SetFolderCacheMissHook({});
        EXPECT_EQ(written, 1);
        EXPECT_EQ(sessions, 1);
        for (const char* folder : {"", "2026_12", "2026_12/2026_12_14", "2026_12/2026_12_14/10_00_00"}) {
            SCOPED_TRACE(folder);
            const Bytes cache = ReadFile(a.linux + folder + "/FolderParam.ttt");
            ASSERT_EQ(cache.size(), 108u);
            EXPECT_EQ(At32(cache, 4 + 8 * 3), 1u);
            EXPECT_EQ(At32(cache, 8 + 8 * 3), c.bytes);
        }
    }
}

TEST(ArchiveStats, RemoveEmptyStaysInsideTheArchive) {
    Archive a;
    a.Session("2026_12/2026_12_14/10_00_00", 3, 100);
    const std::string unknown = a.Session("2026_12/2026_12_14/11_00_00", -1, 100);
    fs::create_directories(a.linux + "2026_10/2026_10_01/empty");
    // A session of unknown kind outside the archive is never deleted.
    const std::string card = a.linux.substr(0, a.linux.find("/Korvane/"));
    const std::string foreign = card + "/Other/keep";
    WriteFile(foreign + "/file.bin", Bytes(10, 1));

    tagFolderParam t = Totals(Ce(a.ce), true);
    EXPECT_FALSE(fs::exists(unknown));
    EXPECT_FALSE(fs::exists(a.linux + "2026_10"));
    EXPECT_EQ(t.kind[12].uCount, 0u);
    EXPECT_EQ(t.kind[3].uCount, 1u);

    t = Totals(Ce("\\SD_CARD\\Other\\keep\\"), true);
    EXPECT_TRUE(fs::exists(foreign + "/file.bin"));
    EXPECT_EQ(t.kind[12].uCount, 1u);
}

// The day being recorded, counted as the archive browser counts it (each
// session, then the day) and recounted with removal: the session being
// recorded is counted but gets no cache, nor do the folders above it, and
// it is kept whole, also while still empty; its neighbours' caches are
// written. Once unmarked, the final refresh writes its cache as before.
TEST(ArchiveStats, TheFolderBeingRecordedIsCountedButGetsNoCache) {
    Archive a;
    a.Session("2026_12/2026_12_14/10_00_00", 3, 1000);
    a.Session("2026_12/2026_12_15/09_00_00", 0, 200);
    // Before its set-up file: files of unknown kind, at their reserved size.
    const std::string rec = a.Session("2026_12/2026_12_14/11_00_00", -1, 5000);
    const std::string made = a.linux + "2026_12/2026_12_14/11_30_00/";
    fs::create_directories(made);
    // The month's cache from before the recording (planted: 7 sessions).
    tagFolderParam old{};
    old.uMaxKind = 12;
    old.kind[3] = {7, 7};
    const Bytes planted(reinterpret_cast<const BYTE*>(&old), reinterpret_cast<const BYTE*>(&old + 1));
    WriteFile(a.Cache("2026_12"), planted);
    // Marked as the recorder spells them; the browser spells them its way.
    const CString recCe = Ce("\\sd_card/korvane/e1/data/2026_12/2026_12_14/11_00_00");
    const CString madeCe = Ce(a.ce + "2026_12\\2026_12_14\\11_30_00\\");
    MarkRecordingFolder(recCe);
    MarkRecordingFolder(madeCe);
    const auto sums = q5::test::TreeSums(rec);

    const CString day = Ce(a.ce + "2026_12\\2026_12_14\\");
    for (const char* name : {"10_00_00", "11_00_00", "11_30_00"})
        CDataD::GetFilesLengthNew(day + Ce(name), nullptr, 0xFFFFFFFF);
    int sessions = -1;
    EXPECT_EQ(CDataD::GetFilesLengthNew(day, &sessions, 0xFFFFFFFF), 1088u + 5000u);
    EXPECT_EQ(sessions, 2);
    EXPECT_EQ(CDataD::GetFilesLengthNew(Ce(a.ce + "2026_12\\2026_12_14\\11_00_00"), &sessions, 0x1000), 5000u);
    EXPECT_EQ(sessions, 1);
    EXPECT_EQ(CDataD::GetFilesLengthNew(Ce(a.ce + "2026_12"), &sessions, 0xFFFFFFFF), 1088u + 5000u + 288u);
    EXPECT_EQ(sessions, 3);
    Totals(Ce(a.ce), true);

    EXPECT_EQ(q5::test::TreeSums(rec), sums);
    EXPECT_TRUE(fs::is_directory(made));
    for (const std::string& held : {rec, made, a.linux + "2026_12/2026_12_14/", a.linux})
        EXPECT_FALSE(fs::exists(held + "FolderParam.ttt")) << held;
    EXPECT_EQ(ReadFile(a.Cache("2026_12")), planted);
    EXPECT_EQ(At32(ReadFile(a.Cache("2026_12/2026_12_14/10_00_00")), 8 + 8 * 3), 1088u);
    EXPECT_EQ(At32(ReadFile(a.Cache("2026_12/2026_12_15")), 8 + 8 * 0), 288u);

    // The recording ends: its files cut, its set-up written, then filed.
    UnmarkRecordingFolder(madeCe);
    WriteFile(rec + "A_SEC.dat", Bytes(3000, 1));
    Bytes tcd(88, 0);
    tcd[4] = 3;
    WriteFile(rec + "TwoCanalSetup.ini", tcd);
    UnmarkRecordingFolder(Ce(a.ce + "2026_12\\2026_12_14\\11_00_00\\"));
    CString filed = Ce(a.ce + "2026_12\\2026_12_14\\11_00_00\\");
    CDataD::RefreshAfterChanging(filed, false, 0, nullptr);
    EXPECT_EQ(At32(ReadFile(rec + "FolderParam.ttt"), 8 + 8 * 3), 3088u);
    EXPECT_EQ(At32(ReadFile(a.Cache("2026_12/2026_12_14")), 4 + 8 * 3), 2u);
    EXPECT_EQ(At32(ReadFile(a.Cache("2026_12")), 4 + 8 * 3), 2u);
    EXPECT_EQ(At32(ReadFile(a.linux + "FolderParam.ttt"), 8 + 8 * 3), 1088u + 3088u);
}

// The recorder marks and unmarks in its own thread while the browser counts
// (the thread sanitizer's build sees any unguarded access).
TEST(ArchiveStats, TheRecordingMarkIsSharedBetweenThreads) {
    const CString folder = Ce("\\SD_CARD\\Korvane\\E1\\DATA\\2026_12\\2026_12_14\\11_00_00\\");
    std::thread recorder([&] {
        for (int i = 0; i < 200; ++i) {
            MarkRecordingFolder(folder);
            UnmarkRecordingFolder(folder);
        }
    });
    for (int i = 0; i < 200; ++i)
        HoldsRecordingFolder(Ce("\\SD_CARD\\Korvane\\E1\\DATA\\"));
    recorder.join();
    EXPECT_FALSE(HoldsRecordingFolder(folder));
}

TEST(ArchiveStats, WalksNeverFollowSymbolicLinks) {
    Archive a;
    a.Session("2026_12/2026_12_14/10_00_00", 3, 100);
    const std::string card = a.linux.substr(0, a.linux.find("/Korvane/"));
    const std::string elsewhere = card + "/elsewhere";
    WriteFile(elsewhere + "/big.dat", Bytes(5000, 1));
    WriteFile(elsewhere + "/FolderParam.ttt", Bytes(108, 0));
    fs::create_directory_symlink(elsewhere, a.linux + "2026_12/2026_12_14/link");
    fs::create_symlink(elsewhere + "/big.dat", a.linux + "2026_12/2026_12_14/10_00_00/linked.dat");

    DWORD bytes = 0;
    Totals(Ce(a.ce), false, &bytes);
    EXPECT_EQ(bytes, 188u);
    // The uncached walk counts the four caches written on the way.
    EXPECT_EQ(CDataD::GetFilesLengthOld(Ce(a.ce), nullptr, 0, nullptr, 0xFFFFFFFF), 188u + 4 * 108u);
    CString day = Ce(a.ce + "2026_12\\2026_12_14\\");
    CDataD::RefreshAfterChanging(day, true, 0, nullptr);
    EXPECT_TRUE(fs::exists(elsewhere + "/FolderParam.ttt"));
    EXPECT_TRUE(fs::exists(elsewhere + "/big.dat"));

    const std::string copy = card + "/copy";
    CStringArray none;
    EXPECT_EQ(CDataD::CopyFolder(Ce(a.ce), Ce("\\SD_CARD\\copy\\"), 0, none, 0xFFFFFFFF, nullptr), 1);
    EXPECT_TRUE(fs::exists(copy + "/2026_12/2026_12_14/10_00_00/A_SEC.dat"));
    EXPECT_FALSE(fs::exists(copy + "/2026_12/2026_12_14/link"));
    EXPECT_FALSE(fs::exists(copy + "/2026_12/2026_12_14/10_00_00/linked.dat"));

    // Links in the destination: a session folder and a file that name the
    // user's files elsewhere are never written through; the file link is
    // replaced by the copy.
    fs::remove_all(copy);
    fs::create_directories(copy + "/2026_12/2026_12_14");
    fs::create_directory_symlink(elsewhere, copy + "/2026_12/2026_12_14/10_00_00");
    a.Session("2026_12/2026_12_15/10_00_00", 3, 100);
    fs::create_directories(copy + "/2026_12/2026_12_15/10_00_00");
    fs::create_symlink(elsewhere + "/big.dat", copy + "/2026_12/2026_12_15/10_00_00/A_SEC.dat");
    const auto before = q5::test::TreeSums(elsewhere);
    CDataD::CopyFolder(Ce(a.ce), Ce("\\SD_CARD\\copy\\"), 0, none, 0xFFFFFFFF, nullptr);
    EXPECT_EQ(q5::test::TreeSums(elsewhere), before);
    EXPECT_FALSE(fs::is_symlink(copy + "/2026_12/2026_12_15/10_00_00/A_SEC.dat"));
    EXPECT_EQ(fs::file_size(copy + "/2026_12/2026_12_15/10_00_00/A_SEC.dat"),
              fs::file_size(a.linux + "2026_12/2026_12_15/10_00_00/A_SEC.dat"));

    // A month or a day folder one level below the destination that is a link:
    // the same, and the copy names it.
    for (const std::string linked : {"2026_12", "2026_12/2026_12_14"}) {
        SCOPED_TRACE(linked);
        fs::remove_all(copy);
        const std::string top = linked == "2026_12" ? copy : copy + "/2026_12";
        fs::create_directories(top);
        fs::create_directory_symlink(elsewhere, copy + "/" + linked);
        const CString from = linked == "2026_12" ? Ce(a.ce) : Ce(a.ce + "2026_12\\");
        const CString to = linked == "2026_12" ? Ce("\\SD_CARD\\copy\\") : Ce("\\SD_CARD\\copy\\2026_12\\");
        const auto sums = q5::test::TreeSums(elsewhere);
        CStringArray failed;
        CopyFolderTellingFailures(from, to, 0, none, 0xFFFFFFFF, nullptr, failed);
        EXPECT_EQ(q5::test::TreeSums(elsewhere), sums);
        EXPECT_TRUE(fs::is_symlink(copy + "/" + linked));
        ASSERT_EQ(failed.GetSize(), 1);
        EXPECT_EQ(failed[0], linked == "2026_12" ? CString(u"2026_12\\") : CString(u"2026_12_14\\"));
    }
}

// A file copied over an earlier one is made whole beside it first: a copy
// whose reading fails half-way leaves the earlier file as it was, and
// nothing beside it.
TEST(ArchiveStats, ACopyThatFailsLeavesTheEarlierFileAsItWas) {
    Archive a;
    const std::string folder = a.linux + "copy";
    WriteFile(folder + "/A_SEC.dat", Bytes(5000, 7));
    const auto before = q5::test::TreeSums(folder);
    // Opens, and fails at its first read.
    EXPECT_FALSE(CopyFileThroughPart(u"Z:\\proc\\self\\mem", Ce(a.ce + "copy\\A_SEC.dat")));
    EXPECT_EQ(q5::test::TreeSums(folder), before);
    // A whole one replaces it.
    WriteFile(a.linux + "new.dat", Bytes(300, 3));
    EXPECT_TRUE(CopyFileThroughPart(Ce(a.ce + "new.dat"), Ce(a.ce + "copy\\A_SEC.dat")));
    EXPECT_EQ(fs::file_size(folder + "/A_SEC.dat"), 300u);
    EXPECT_EQ(q5::test::TreeSums(folder).size(), 1u);
}

// What stands at a part's name never blocks a copy over an earlier file nor
// is written through: a live copy's part (held open), the user's files of a
// part's shape, links (to the user's file, or to nothing); they all stay.
TEST(ArchiveStats, APartNameTakenNeverBlocksACopyNorIsWrittenThrough) {
    Archive a;
    const std::string folder = a.linux + "copy";
    const std::string elsewhere = a.linux + "elsewhere";
    WriteFile(folder + "/A_SEC.dat", Bytes(5000, 7));
    WriteFile(elsewhere + "/mine.dat", Bytes(10, 1));
    const CString target = Ce(a.ce + "copy\\A_SEC.dat");
    HANDLE live = ::CreateFileW(target + u".part~", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    ASSERT_NE(live, INVALID_HANDLE_VALUE);
    for (int n = 1; n <= 120; ++n)
        WriteFile(folder + "/A_SEC.dat.part~" + std::to_string(n), Bytes(100, 2));
    fs::remove(folder + "/A_SEC.dat.part~7");
    fs::create_symlink(elsewhere + "/mine.dat", folder + "/A_SEC.dat.part~7");
    fs::remove(folder + "/A_SEC.dat.part~8");
    fs::create_symlink(elsewhere + "/none.dat", folder + "/A_SEC.dat.part~8");
    const auto sums = q5::test::TreeSums(elsewhere);
    auto before = q5::test::TreeSums(folder);
    before.erase("A_SEC.dat");
    WriteFile(a.linux + "new.dat", Bytes(300, 3));
    EXPECT_TRUE(CopyFileThroughPart(Ce(a.ce + "new.dat"), target));
    ::CloseHandle(live);
    EXPECT_EQ(ReadFile(folder + "/A_SEC.dat"), Bytes(300, 3));
    auto after = q5::test::TreeSums(folder);
    after.erase("A_SEC.dat");
    EXPECT_EQ(after, before);
    EXPECT_EQ(q5::test::TreeSums(elsewhere), sums);
    // The names a copy makes, and names that only look like them.
    for (const auto& [name, part] : std::vector<std::pair<std::string, bool>>{
             {"A_SEC.dat.part~", true}, {"A_SEC.dat.part~12", true}, {"A_SEC.dat.part~01", false},
             {"A_SEC.dat.part~1x", false}, {".part~", false}, {"A_SEC.dat.part", false},
             {"A_SEC.dat.part~~", false}})
        EXPECT_EQ(IsCopyPartName(Ce(name)), part) << name;
}

// A part is named by its own file number, so that what a killed copy left
// is provably ours: the clean-up of a folder removes those of the files
// about to be written and nothing else. A user's file of any part's shape
// (with a number that is not its own, a copy of one of ours), a link named
// by its target's number, a folder of a part's name, a live copy's part,
// our parts of files not written now, and a folder that is a link (with
// ours inside) all stay.
TEST(ArchiveStats, TheCleanUpRemovesOnlyOurOwnPartsOfTheFilesWritten) {
    Archive a;
    const std::string folder = a.linux + "s/";
    const std::string linked = a.linux + "elsewhere/";
    auto leave = [](const std::string& target, const Bytes& bytes) {
        CString part;
        HANDLE h = CreateCopyPart(CString(q5::UnmapPath(target).c_str()), part);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ::WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        ::CloseHandle(h);
        const std::string made = q5::MapPath(std::u16string_view(part.GetString(), std::size_t(part.GetLength())));
        // Named by its own number.
        struct stat st {};
        EXPECT_EQ(::lstat(made.c_str(), &st), 0);
        EXPECT_EQ(fs::path(made).filename().string(),
                  fs::path(target).filename().string() + ".part~" + std::to_string(st.st_ino));
        return made;
    };
    WriteFile(folder + "A_SEC.dat", Bytes(50, 1));
    WriteFile(linked + "A_SEC.dat", Bytes(1, 1));
    WriteFile(folder + "A_SEC.dat.part~", Bytes(7, 2)); // the user's: the first part name is taken
    const std::string ours = leave(folder + "A_SEC.dat", Bytes(30, 3));
    const std::string oursToo = leave(folder + "A_SEC.dat", Bytes(0, 3));
    const std::string notWritten = leave(folder + "B_SEC.dat", Bytes(30, 4));
    const std::string inLinked = leave(linked + "A_SEC.dat", Bytes(30, 5));
    fs::create_directory_symlink(linked, a.linux + "link");
    // A copy of ours under its name in another folder, back under a new name.
    fs::copy_file(ours, folder + "copy");
    const std::string number = ours.substr(ours.rfind('~') + 1);
    fs::rename(folder + "copy", folder + "A_MIN.dat.part~" + number);
    struct stat st {};
    ASSERT_EQ(::lstat((linked + "A_SEC.dat").c_str(), &st), 0);
    fs::create_symlink(linked + "A_SEC.dat", folder + "A_SEC.dat.part~" + std::to_string(st.st_ino));
    fs::create_directories(folder + "A_SEC.dat.part~1");
    for (const char* name : {"A_SEC.dat.part~3", "x.part~", "x.part~3", "A_SEC.dat.part~01", "~report1.tmp"})
        WriteFile(folder + name, Bytes(9, 6));
    CString live;
    HANDLE held = CreateCopyPart(Ce(a.ce + "s\\A_SEC.dat"), live);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto linkedSums = q5::test::TreeSums(linked);
    auto sums = q5::test::TreeSums(folder);
    const std::vector<CString> written = {u"a_sec.DAT", u"A_MIN.dat", u"x"};
    // Nothing through the link.
    EXPECT_EQ(RemoveLeftCopyParts(Ce(a.ce + "link"), WritesNames(written)), 0);
    EXPECT_EQ(q5::test::TreeSums(linked), linkedSums);
    // One of ours is left: the part of a file not written now.
    EXPECT_EQ(RemoveLeftCopyParts(Ce(a.ce + "s"), WritesNames(written)), 1);
    ::CloseHandle(held);
    for (const std::string& gone : {ours, oursToo}) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(gone))) << gone;
        sums.erase(fs::path(gone).filename().string());
    }
    EXPECT_EQ(q5::test::TreeSums(folder), sums);
    EXPECT_TRUE(fs::exists(notWritten));
    EXPECT_TRUE(fs::exists(inLinked));
    EXPECT_EQ(q5::test::TreeSums(linked), linkedSums);
    // A name whose number is not its own, or not a number at all, and a link
    // named by the number of what it names.
    for (const std::string& name : std::vector<std::string>{"A_SEC.dat.part~" + std::to_string(st.st_ino),
                                                            "A_SEC.dat.part~" + number + "0",
                                                            "A_SEC.dat.part~0" + number,
                                                            "A_SEC.dat.part~99999999999999999999999"})
        EXPECT_FALSE(NamedByOwnNumber(Ce(a.ce + "s"), CString(q5::FromUtf8(name).c_str()), u"A_SEC.dat.part~", u""));
}

TEST(ArchiveStats, UncachedWalkBySelectedKinds) {
    Archive a;
    a.Session("2026_12/2026_12_14/10_00_00", 3, 1000);
    a.Session("2026_12/2026_12_14/11_00_00", 0, 200);
    a.Session("2026_12/2026_12_14/12_00_00", -1, 30);
    int sessions = 0;
    EXPECT_EQ(CDataD::GetFilesLengthOld(Ce(a.ce), &sessions, 0, nullptr, 0xFFFFFFFF), 1088u + 288u + 30u);
    EXPECT_EQ(sessions, 3);
    sessions = 0;
    EXPECT_EQ(CDataD::GetFilesLengthOld(Ce(a.ce), &sessions, 0, nullptr, 0x8), 1088u + 30u);
    EXPECT_EQ(sessions, 2);
    // Excluded names (upper case) are not visited.
    const CString excluded[] = {u"2026_12_14"};
    EXPECT_EQ(CDataD::GetFilesLengthOld(Ce(a.ce), nullptr, 1, excluded, 0xFFFFFFFF), 0u);
    tagFolderParam t{};
    t.uMaxKind = 12;
    EXPECT_EQ(CDataD::GetFoldersParam(Ce(a.ce), &t, false, 1, excluded), 0u);
}

TEST(ArchiveStats, CopyFolderFilters) {
    Archive a;
    const std::string s3 = a.Session("2026_12/2026_12_14/10_00_00", 3, 100);
    a.Session("2026_12/2026_12_14/11_00_00", 0, 100);
    WriteFile(s3 + "ACanalSetup.ini", Bytes(148, 0));
    const std::string card = a.linux.substr(0, a.linux.find("/Korvane/"));
    const CString day = Ce(a.ce + "2026_12\\2026_12_14\\");
    auto fill = [](CStringArray& n, const std::vector<const char16_t*>& list) {
        n.RemoveAll();
        for (const char16_t* s : list)
            n.Add(CString(s));
    };
    CStringArray names;
    struct Case {
        const char* to;
        int mode;
        std::vector<const char16_t*> names;
        DWORD mask;
        std::vector<std::string> present, absent;
    };
    Case cases[] = {
        {"c1", 1, {u"_sec.dat"}, 0xFFFFFFFF, {"10_00_00/TwoCanalSetup.ini", "10_00_00/ACanalSetup.ini"},
         {"10_00_00/A_SEC.dat", "11_00_00/A_SEC.dat"}},
        {"c2", -1, {u".ini"}, 0xFFFFFFFF, {"10_00_00/TwoCanalSetup.ini", "11_00_00/TwoCanalSetup.ini"},
         {"10_00_00/A_SEC.dat"}},
        {"c3", 0, {}, 0x8, {"10_00_00/A_SEC.dat"}, {"11_00_00"}},
        // Nothing to copy: the destination does not remain.
        {"c4", -1, {u".none"}, 0xFFFFFFFF, {}, {""}},
    };
    for (const Case& c : cases) {
        const std::string to = card + "/" + c.to + "/";
        fill(names, c.names);
        EXPECT_EQ(CDataD::CopyFolder(day, Ce(std::string("\\SD_CARD\\") + c.to), c.mode, names, c.mask, nullptr),
                  1)
            << c.to;
        for (const auto& p : c.present)
            EXPECT_TRUE(fs::exists(to + p)) << c.to << " " << p;
        for (const auto& p : c.absent)
            EXPECT_FALSE(fs::exists(to + p)) << c.to << " " << p;
    }
    EXPECT_EQ(CDataD::CopyFolder(Ce("\\SD_CARD\\missing\\"), Ce("\\SD_CARD\\c5\\"), 0, names, 0xFFFFFFFF,
                                 nullptr),
              -1);

    // Into itself: the destination inside the source is not walked again.
    const CString inside = Ce(a.ce + "2026_12\\2026_12_14\\10_00_00\\backup\\");
    const CString source = Ce(a.ce + "2026_12\\2026_12_14\\10_00_00\\");
    EXPECT_EQ(CDataD::CopyFolder(source, inside, 0, names, 0xFFFFFFFF, nullptr), 1);
    EXPECT_TRUE(fs::exists(s3 + "backup/A_SEC.dat"));
    EXPECT_FALSE(fs::exists(s3 + "backup/backup"));
    EXPECT_EQ(CDataD::CopyFolder(source, source, 0, names, 0xFFFFFFFF, nullptr), 0);
    EXPECT_EQ(ReadFile(s3 + "A_SEC.dat").size(), 100u);

    // A destination whose parents are missing gets its whole chain; a second
    // copy into it goes into the folders already there.
    const CString deep = Ce("\\SD_CARD\\c6\\deep\\");
    EXPECT_EQ(CDataD::CopyFolder(day, deep, 0, names, 0xFFFFFFFF, nullptr), 1);
    EXPECT_EQ(ReadFile(card + "/c6/deep/11_00_00/A_SEC.dat").size(), 100u);
    fs::remove(card + "/c6/deep/11_00_00/A_SEC.dat");
    EXPECT_EQ(CDataD::CopyFolder(day, deep, 0, names, 0xFFFFFFFF, nullptr), 1);
    EXPECT_EQ(ReadFile(card + "/c6/deep/11_00_00/A_SEC.dat").size(), 100u);
}

// The copy passes over names that begin with a dot, files and folders alike
// (".x" as "..x": only "." and ".." are no entries at all), and copies the rest.
TEST(ArchiveStats, CopyFolderPassesOverDotNames) {
    Archive a;
    const std::string s = a.Session("2026_12/2026_12_14/10_00_00", 3, 100);
    for (const char* name : {".x", "..x", "...", ".d/A_SEC.dat", "..d/A_SEC.dat"})
        WriteFile(s + name, Bytes(7, 2));
    const std::string card = a.linux.substr(0, a.linux.find("/Korvane/"));
    CStringArray none;
    EXPECT_EQ(CDataD::CopyFolder(Ce(a.ce + "2026_12\\2026_12_14\\"), Ce("\\SD_CARD\\dots\\"), 0, none,
                                 0xFFFFFFFF, nullptr),
              1);
    std::set<std::string> copied;
    for (const auto& e : fs::recursive_directory_iterator(card + "/dots"))
        copied.insert(fs::relative(e.path(), card + "/dots").generic_string());
    EXPECT_EQ(copied, (std::set<std::string>{"10_00_00", "10_00_00/A_SEC.dat", "10_00_00/TwoCanalSetup.ini"}));
}

// A stop asked while a copy runs (an end signal, carried to this thread as
// the program's close) ends the copy before the next file: the sessions it
// did not finish lack their set-up files, and the close stays queued for the
// loops that end the program.
TEST(ArchiveStats, AStopEndsTheCopyBeforeTheNextFile) {
    Archive a;
    a.Session("2026_12/2026_12_14/10_00_00", 3, 100);
    const std::string s2 = a.Session("2026_12/2026_12_14/11_00_00", 0, 100);
    WriteFile(s2 + "B_SEC.dat", Bytes(50, 2));
    const std::string card = a.linux.substr(0, a.linux.find("/Korvane/"));
    ASSERT_TRUE(q5::ui::CloseOnEndSignals());
    // The window whose text shows each file's name asks for the stop at the second.
    class StoppingWnd : public CWnd {
    public:
        StoppingWnd() { CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
        ~StoppingWnd() override { DestroyWindow(); }
        LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
            if (msg == WM_SETTEXT && l) {
                names.emplace_back(reinterpret_cast<LPCTSTR>(l));
                if (names.size() == 2) {
                    EXPECT_TRUE(q5::RequestClose());
                }
            }
            return CWnd::WindowProc(msg, w, l);
        }
        std::vector<CString> names;
    } progress;
    CStringArray setup;
    setup.Add(u"TWOCANALSETUP.INI");
    const CString day = Ce(a.ce + "2026_12\\2026_12_14\\");
    EXPECT_EQ(CDataD::CopyFolder(day, Ce("\\SD_CARD\\copy"), 1, setup, 0xFFFFFFFF, &progress), COPY_STOPPED);
    EXPECT_EQ(progress.names, (std::vector<CString>{u"A_SEC.dat", u"A_SEC.dat"}));
    std::vector<std::string> copied;
    for (const auto& e : fs::recursive_directory_iterator(card + "/copy"))
        if (e.is_regular_file())
            copied.push_back(fs::relative(e.path(), card + "/copy").string());
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, (std::vector<std::string>{"10_00_00/A_SEC.dat", "11_00_00/A_SEC.dat"}));
    // The set-up pass that would follow copies nothing either.
    EXPECT_EQ(CDataD::CopyFolder(day, Ce("\\SD_CARD\\copy"), -1, setup, 0xFFFFFFFF, nullptr), COPY_STOPPED);
    EXPECT_FALSE(fs::exists(card + "/copy/10_00_00/TwoCanalSetup.ini"));
    // Taken, the close lets copies run again.
    MSG m{};
    int closes = 0;
    while (::PeekMessage(&m, nullptr, WM_CLOSE, WM_QUIT, PM_REMOVE))
        ++closes;
    EXPECT_GE(closes, 1);
    EXPECT_EQ(CDataD::CopyFolder(day, Ce("\\SD_CARD\\copy"), -1, setup, 0xFFFFFFFF, nullptr), 1);
    EXPECT_TRUE(fs::exists(card + "/copy/11_00_00/TwoCanalSetup.ini"));
}
