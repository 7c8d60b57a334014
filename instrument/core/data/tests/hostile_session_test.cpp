// Stored sessions that lie, are damaged, or hold things that are no files:
// each loads as what its files prove, or not at all, reads nothing beyond
// what the session needs, never blocks, and adds no file. And the order in
// which a session is written keeps it consistent at every instant.
#include "ArchiveFilesSession.h"
#include "MainSource.h"
#include "source_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

using fixture::Folder;

namespace {

namespace fs = std::filesystem;

struct Loaded {
    UINT seconds = 0;
    UINT counts[6] = {};
    UINT jitter = 0;
    UINT twoCanal = 0;
};

Loaded Load(const Folder& f) {
    CMainSource ms;
    BYTE mode = 4;
    ms.m_pMode = &mode;
    Loaded out;
    int level = 0;
    out.seconds = ms.LoadSavedFile(f.ce, 0, 0, level);
    for (int lv = 0; lv < 6; ++lv) {
        out.counts[lv] = ms.GetRecCount(0, lv);
        const BYTE* view = ms.GetSavedView(0, lv);
        EXPECT_EQ(view != nullptr, out.counts[lv] != 0) << "level " << lv;
        // Every record offered carries its own number.
        if (lv < 5 && out.counts[lv]) {
            EXPECT_EQ(fixture::RecordNumber(view, lv, out.counts[lv] - 1), out.counts[lv]) << "level " << lv;
        }
    }
    ms.LoadSavedFileJ(f.ce, 0);
    out.jitter = ms.GetSavedCountJ();
    ms.LoadTwoCanalData(f.ce + u"TwoCanalSetup.ini", 4);
    out.twoCanal = ms.GetTwoCanalDataCountByReg();
    ms.LoadCanalData(0, f.ce + u"ACanalSetup.ini", 4);
    ms.LoadDefErr(f.ce + u"DefErr.dat", 4);
    ms.UnloadSavedFile(0);
    ms.UnloadSavedFileJ();
    ms.UnloadCD(4);
    return out;
}

void SetSessionWord(const Folder& f, std::size_t offset, std::uint32_t value) {
    fixture::Bytes full = f.Read("A_FULL.dat");
    fixture::Put32(full, offset, value);
    f.Write("A_FULL.dat", full);
}

void Sparse(const Folder& f, const std::string& name, std::uint64_t length) {
    fs::resize_file(f.Path(name), length);
}

void ReplaceWith(const Folder& f, const std::string& name, const std::function<void(const std::string&)>& make) {
    fs::remove(f.Path(name));
    make(f.Path(name));
}

} // namespace

TEST(HostileSession, EachLoadsAsItsFilesProve) {
    q5::test::TempRoots roots;
    constexpr std::uint64_t kGiB = 1ull << 30;
    const auto fifo = [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); };
    const auto folder = [](const std::string& p) { fs::create_directory(p); };
    const auto loop = [](const std::string& p) {
        fs::create_symlink(p + ".b", p);
        fs::create_symlink(p, p + ".b");
    };
    struct Case {
        const char* name;
        std::function<void(const Folder&)> damage;
        Loaded want;
    };
    // The session: 61 seconds, with 4 set-up records of 88 bytes.
    const Case cases[] = {
        {"as recorded", [](const Folder&) {}, {61, {61, 2, 1, 1, 1, 6}, 61, 4}},
        // One flipped byte makes the session record claim 2,101,152 more seconds.
        {"flipped header byte", [](const Folder& f) { SetSessionWord(f, 4, 61 + (0x20u << 16)); },
         {61, {61, 2, 1, 1, 1, 6}, 61, 4}},
        {"header seconds 0xFFFFFFFF", [](const Folder& f) { SetSessionWord(f, 4, 0xFFFFFFFFu); },
         {61, {61, 2, 1, 1, 1, 6}, 61, 4}},
        // Zero seconds with counts of seconds is no session record.
        {"header seconds 0", [](const Folder& f) { SetSessionWord(f, 4, 0); }, {0, {0, 0, 0, 0, 0, 0}, 0, 4}},
        {"a counter above the seconds", [](const Folder& f) { SetSessionWord(f, 4 + 4 * 16, 62); },
         {0, {0, 0, 0, 0, 0, 0}, 0, 4}},
        // The session record counts one second more than the second file
        // holds, as a killed recorder of the old order left it.
        {"session ahead of the second file",
         [](const Folder& f) { fs::resize_file(f.LevelFile(0, 0), 60 * 28); }, {60, {60, 1, 1, 1, 1, 6}, 60, 4}},
        {"session and second file swapped",
         [](const Folder& f) {
             fs::rename(f.Path("A_FULL.dat"), f.Path("x"));
             fs::rename(f.Path("A_SEC.dat"), f.Path("A_FULL.dat"));
             fs::rename(f.Path("x"), f.Path("A_SEC.dat"));
         },
         {0, {0, 0, 0, 0, 0, 0}, 0, 4}},
        {"second file sparse past 5 GiB", [](const Folder& f) { Sparse(f, "A_SEC.dat", 5 * kGiB); },
         {61, {61, 2, 1, 1, 1, 6}, 61, 4}},
        {"second file sparse past 5 GiB and a lying header",
         [](const Folder& f) {
             Sparse(f, "A_SEC.dat", 5 * kGiB);
             SetSessionWord(f, 4, 0xFFFFFFFFu);
         },
         {61, {61, 2, 1, 1, 1, 6}, 61, 4}},
        {"jitter file sparse past 5 GiB", [](const Folder& f) { Sparse(f, "J_SEC.dat", 5 * kGiB); },
         {61, {61, 2, 1, 1, 1, 6}, 61, 4}},
        {"minute file grown and not cut", [](const Folder& f) { Sparse(f, "A_MIN.dat", 2048); },
         {61, {61, 2, 1, 1, 1, 6}, 61, 4}},
        {"set-up history of 3 GiB", [](const Folder& f) { Sparse(f, "TwoCanalSetup.ini", 3 * kGiB); },
         {61, {61, 2, 1, 1, 1, 6}, 61, 65536 + 61}},
        {"session file a FIFO", [&](const Folder& f) { ReplaceWith(f, "A_FULL.dat", fifo); },
         {0, {0, 0, 0, 0, 0, 0}, 0, 4}},
        {"second file a FIFO", [&](const Folder& f) { ReplaceWith(f, "A_SEC.dat", fifo); },
         {61, {0, 2, 1, 1, 1, 6}, 61, 4}},
        {"jitter file a FIFO", [&](const Folder& f) { ReplaceWith(f, "J_SEC.dat", fifo); },
         {61, {61, 2, 1, 1, 1, 6}, 0, 4}},
        {"set-up history a FIFO", [&](const Folder& f) { ReplaceWith(f, "TwoCanalSetup.ini", fifo); },
         {61, {61, 2, 1, 1, 1, 6}, 61, 0}},
        {"second file a folder", [&](const Folder& f) { ReplaceWith(f, "A_SEC.dat", folder); },
         {61, {0, 2, 1, 1, 1, 6}, 61, 4}},
        {"minute file a link loop", [&](const Folder& f) { ReplaceWith(f, "A_MIN.dat", loop); },
         {61, {61, 0, 1, 1, 1, 6}, 61, 4}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder f = fixture::MakeFolder(roots, "h" + std::to_string(n++));
        fixture::Record(f, 61, true, false);
        f.Write("TwoCanalSetup.ini", fixture::Bytes(4 * 88, 0));
        c.damage(f);
        const auto before = f.List();
        const Loaded got = Load(f);
        EXPECT_EQ(got.seconds, c.want.seconds);
        for (int lv = 0; lv < 6; ++lv)
            EXPECT_EQ(got.counts[lv], c.want.counts[lv]) << "level " << lv;
        EXPECT_EQ(got.jitter, c.want.jitter);
        EXPECT_EQ(got.twoCanal, c.want.twoCanal);
        EXPECT_EQ(f.List(), before);
    }
}

namespace {

// A sink that checks, before every write the statistics ask for, that the
// files as they stand are a consistent session: what a program killed at
// that instant leaves.
class CheckingArchive : public CE1ArchiveSink {
public:
    std::uint8_t* GetRecords(int port, int level, std::uint32_t index, std::uint32_t count) override {
        Check();
        return m_files.GetRecords(port, level, index, count);
    }
    std::uint8_t* GetJitterRecords(std::uint32_t index, std::uint32_t count) override {
        Check();
        return m_files.GetJitterRecords(index, count);
    }
    void End(std::uint32_t seconds) override { m_files.End(seconds); }
    int checks = 0;

private:
    static std::uint32_t Word(const std::vector<std::uint8_t>& f, std::size_t off) {
        std::uint32_t v = 0;
        if (off + 4 <= f.size())
            std::memcpy(&v, f.data() + off, 4);
        return v;
    }
    // Records at the start of a level file that carry their own numbers.
    static std::uint32_t Held(const std::vector<std::uint8_t>& f, int level) {
        std::uint32_t n = 0;
        while ((std::uint64_t(n) + 1) * E1_REC_SIZE[level] <= f.size() &&
               fixture::RecordNumber(f.data(), level, n) == n + 1)
            ++n;
        return n;
    }
    void Check() {
        ++checks;
        const auto& full = m_files.GetFile(0, E1_LEVEL_FULL);
        const std::uint32_t seconds = Word(full, 4);
        // Every second the session record counts is in the second and jitter files.
        EXPECT_LE(seconds, Held(m_files.GetFile(0, E1_LEVEL_SEC), E1_LEVEL_SEC));
        EXPECT_LE(std::uint64_t(seconds) * 8, m_files.GetJitterFile().size());
        // And in the minute file.
        EXPECT_LE((seconds + 59) / 60, Held(m_files.GetFile(0, E1_LEVEL_MIN), E1_LEVEL_MIN));
        for (int i = 1; i < E1_STAMP_COUNTERS; ++i)
            EXPECT_LE(Word(full, 4 + 4 * i), seconds);
    }
    CE1MemoryArchive m_files;
};

} // namespace

TEST(HostileSession, AtEveryWriteTheFilesHoldWhatTheSessionCounts) {
    CheckingArchive sink;
    CE1SessionStats stats(true, false, true, &sink);
    for (std::uint32_t s = 0; s < 200; ++s) {
        tagErrorsFrame frames[2] = {fixture::CleanSecond(), fixture::CleanSecond()};
        if (s >= 30 && s < 45)
            frames[0].usDefects1 = 0x001;  // availability changes rewrite the last seconds
        stats.HandleFrameData(frames);
        if (HasFailure())
            break;
    }
    EXPECT_GT(sink.checks, 200);
}
