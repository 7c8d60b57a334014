// A file report that cannot be written whole says so and leaves its folder
// as it was: no empty or cut report, the summary with its old bytes, the
// side files and a folder it made gone again; a number is free only when
// none of the files its report writes is there.
#include "PulseJitterReport.h"
#include "ReportCommit.h"

#include "FileSizeLimit.h"
#include "PulseSamples.h"
#include "ReportSession.h"

#include <platform/codepage.h>
#include <platform/dialog.h>
#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/testing.h>
#include <platform/testing_sums.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace {

using report_test::Linux;
using report_test::ReadFile;

using CommitPulse = DataReport<CPulseReport, PulseReportData>;

// Name and checksum of every file of a folder (and below it).
std::map<std::string, std::size_t> FolderSums(const CString& folder) {
    std::map<std::string, std::size_t> sums;
    const std::filesystem::path root = Linux(folder);
    if (!std::filesystem::exists(root))
        return sums;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file())
            sums[std::filesystem::relative(e.path(), root).string()] =
                std::hash<std::string>{}(std::string(std::istreambuf_iterator<char>(std::ifstream(e.path(), std::ios::binary).rdbuf()), {}));
    return sums;
}

class ReportCommitTest : public ::testing::Test, protected ReportSession {
protected:
    void SetUp() override {
        StartReports();
        ASSERT_TRUE(loaded);
        report_test::Write(kReportSession + u"Info.txt", report_test::Utf16(u"Комментарий"));
        q5::ui::SetModalHook([](HWND dialog, UINT id) {
            if (id == CDlgPrint::IDD)
                AnswerOptions(dialog);
        });
        report.data = PulseSamples(16);
    }
    void TearDown() override { EndReports(); }
    // The report to a file, with the size of files limited to limit bytes
    // (0: no limit); true when it said it was saved.
    bool Report(rlim_t limit) {
        if (limit == 0)
            return report.OnReportCommand(32785) && !report.m_Written.empty();
        ScopedFileSizeLimit small(limit);
        EXPECT_TRUE(small.IsSet());
        return report.OnReportCommand(32785) && !report.m_Written.empty();
    }
    // Bodies of tests.
    void FailEachWrite();
    void ReportTwiceAtOnce();
    CommitPulse report{&g};
    q5::test::MessageBoxRecorder boxes;
};

TEST_F(ReportCommitTest, AReportThatCannotBeWrittenWholeLeavesTheFolderAsItWasAndSaysWhy) {
    // The first report of a session, on a disk that takes nothing: even the
    // reports folder it made goes again.
    EXPECT_FALSE(Report(1));
    EXPECT_FALSE(std::filesystem::exists(Linux(kReportFolder)));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONERROR));
    EXPECT_EQ(boxes.Texts()[0].rfind(u"Отчет не сохранен: There is not enough space on the disk.\n", 0), 0u)
        << q5::ToUtf8(boxes.Texts()[0]);
    // A folder that cannot be made names its cause too.
    q5::SetCreateHook([](const std::string& path) -> DWORD {
        return path.find("/Reports") != std::string::npos ? ERROR_ACCESS_DENIED : 0;
    });
    EXPECT_FALSE(Report(0));
    q5::SetCreateHook({});
    EXPECT_FALSE(std::filesystem::exists(Linux(kReportFolder)));
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Texts()[1].rfind(u"Отчет не сохранен: Access is denied.\n", 0), 0u) << q5::ToUtf8(boxes.Texts()[1]);

    // An earlier report, then the disk fills up at sizes that stop the side
    // files, the new report or the append to the summary.
    ASSERT_TRUE(Report(0));
    const std::size_t summary = ReadFile(kReportFolder + u"_SUMMARY.html").size();
    const std::size_t own = ReadFile(kReportFolder + u"Impuls000.html").size();
    ASSERT_GT(summary, 1000u);
    const auto before = FolderSums(kReportFolder);
    ASSERT_EQ(before.size(), 4u); // report, summary, "Prop.dat", "Info.txt"
    // Each names the full disk, whichever file it stopped: "Prop.dat", the
    // comment's copy, the new report, the summary.
    for (const rlim_t limit : {rlim_t(4), rlim_t(30), rlim_t(own / 2), rlim_t(summary + 100)}) {
        SCOPED_TRACE(limit);
        const std::size_t count = boxes.Count();
        EXPECT_FALSE(Report(limit));
        EXPECT_EQ(FolderSums(kReportFolder), before);
        ASSERT_EQ(boxes.Count(), count + 1);
        const std::u16string text = boxes.Texts()[count];
        EXPECT_EQ(text.rfind(u"Отчет не сохранен: There is not enough space on the disk.\n", 0), 0u)
            << q5::ToUtf8(text);
        EXPECT_NE(text.find(u"\n" + kReportFolder.Str()), std::u16string::npos);
    }
    // A reports folder that takes no new file (read-only, or write-protected
    // media) names that.
    for (const DWORD refusal : {DWORD(ERROR_ACCESS_DENIED), DWORD(ERROR_WRITE_PROTECT)}) {
        q5::SetCreateHook([refusal](const std::string& path) -> DWORD {
            return path.find("/Reports/") != std::string::npos ? refusal : 0;
        });
        const std::size_t count = boxes.Count();
        EXPECT_FALSE(Report(0));
        q5::SetCreateHook({});
        EXPECT_EQ(FolderSums(kReportFolder), before);
        ASSERT_EQ(boxes.Count(), count + 1);
        const std::u16string text = boxes.Texts()[count];
        const std::u16string cause =
            refusal == ERROR_ACCESS_DENIED ? u"Access is denied." : u"The media is write protected.";
        EXPECT_EQ(text.rfind(u"Отчет не сохранен: " + cause + u"\n", 0), 0u) << q5::ToUtf8(text);
    }
    // With room again the next number is 001: nothing of the failed ones stayed.
    ASSERT_TRUE(Report(0));
    EXPECT_EQ(report.m_Written[0], kReportFolder + u"Impuls001.html");
    EXPECT_EQ(FolderSums(kReportFolder).size(), 5u);
    // A session without its comment now: the folder's copy stays as it was.
    const std::string copy = ReadFile(kReportFolder + u"Info.txt");
    std::filesystem::remove(Linux(kReportSession + u"Info.txt"));
    ASSERT_TRUE(Report(0));
    EXPECT_EQ(ReadFile(kReportFolder + u"Info.txt"), copy);
    EXPECT_EQ(FolderSums(kReportFolder).size(), 6u);
}

// A side file of the report written short (the disk fills up at its size)
// is named in the box with the real cause, each file alone: "Prop.dat",
// the comment's copy, the report, the summary it appends to.
TEST_F(ReportCommitTest, EachFileWrittenShortIsNamedWithItsCause) {
    std::u16string comment;
    while (comment.size() < 600)
        comment += u"Длинный комментарий сеанса. ";
    report_test::Write(kReportSession + u"Info.txt", report_test::Utf16(comment));
    const std::size_t info = ReadFile(kReportSession + u"Info.txt").size();
    ASSERT_TRUE(Report(0));
    ASSERT_EQ(ReadFile(kReportFolder + u"Info.txt").size(), info);
    const std::size_t own = ReadFile(kReportFolder + u"Impuls000.html").size();
    const std::size_t summary = ReadFile(kReportFolder + u"_SUMMARY.html").size();
    ASSERT_GT(own, info + 200);
    const auto before = FolderSums(kReportFolder);
    const struct {
        rlim_t limit;
        const char16_t* file;
    } cases[] = {
        {4, u"Prop.dat"},
        {rlim_t(info / 2), u"Info.txt"},
        {rlim_t((info + own) / 2), u"Impuls001.html"},
        {rlim_t(summary + 100), u"_SUMMARY.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(q5::ToUtf8(c.file));
        const std::size_t count = boxes.Count();
        EXPECT_FALSE(Report(c.limit));
        EXPECT_EQ(FolderSums(kReportFolder), before);
        ASSERT_EQ(boxes.Count(), count + 1);
        EXPECT_EQ(q5::ToUtf8(boxes.Texts()[count]),
                  q5::ToUtf8(u"Отчет не сохранен: There is not enough space on the disk.\n" + (kReportFolder + c.file).Str()));
    }
}

// A failed report leaves every file of its folder as it was, an earlier
// report's files of the names it writes included: an empty report under its
// number (which leaves the number free), the summary, "Prop.dat" and the
// comment's copy of the earlier reports.
TEST_F(ReportCommitTest, AReportThatFailsBeforeItsCommitLeavesEarlierFilesOfItsNames) {
    ASSERT_TRUE(Report(0));
    ASSERT_TRUE(Report(0));
    report_test::Write(kReportFolder + u"Impuls000.html", "");
    const auto before = q5::test::TreeSums(Linux(kReportFolder));
    ASSERT_EQ(before.count("Impuls000.html"), 1u);
    const std::size_t summary = ReadFile(kReportFolder + u"_SUMMARY.html").size();
    for (const rlim_t limit : {rlim_t(4), rlim_t(600), rlim_t(summary + 100)}) {
        SCOPED_TRACE(limit);
        EXPECT_FALSE(Report(limit));
        EXPECT_EQ(q5::test::TreeSums(Linux(kReportFolder)), before);
    }
    // With room the report takes the empty one's number.
    ASSERT_TRUE(Report(0));
    EXPECT_EQ(report.m_Written[0], kReportFolder + u"Impuls000.html");
}

// A report that fails at any one of its writes, with earlier reports and
// their summary in the folder, leaves every file there byte for byte as it
// was and says why: each file it makes (the side files, the report, the
// summary's new copy), each rename (a side file put aside, the report given
// its name, the summary replaced), and the disk filling up in the
// summary's copy or in its new entry. The writes are those a saved report
// made, counted.
void ReportCommitTest::FailEachWrite() {
    ASSERT_TRUE(Report(0));
    int creates = 0, renames = 0;
    q5::SetCreateHook([&](const std::string& path) -> DWORD {
        creates += path.find("/Reports/") != std::string::npos ? 1 : 0;
        return 0;
    });
    SetReportRenameHook([&](const CString&, const CString&) -> DWORD {
        ++renames;
        return 0;
    });
    const bool counted = Report(0);
    q5::SetCreateHook({});
    SetReportRenameHook({});
    ASSERT_TRUE(counted);
    // "Prop.dat", "Info.txt", the report and the summary's copy, each made
    // and each renamed.
    ASSERT_EQ(creates, 4);
    ASSERT_EQ(renames, 4);
    const auto before = q5::test::TreeSums(Linux(kReportFolder));
    const std::size_t summary = ReadFile(kReportFolder + u"_SUMMARY.html").size();
    const std::size_t own = ReadFile(kReportFolder + u"Impuls001.html").size();
    ASSERT_GT(summary, own + 200);

    auto failed = [&](const std::string& what) {
        SCOPED_TRACE(what);
        const std::size_t count = boxes.Count();
        EXPECT_FALSE(Report(0));
        q5::SetCreateHook({});
        SetReportRenameHook({});
        EXPECT_EQ(q5::test::TreeSums(Linux(kReportFolder)), before);
        ASSERT_EQ(boxes.Count(), count + 1);
        EXPECT_EQ(boxes.Texts()[count].rfind(u"Отчет не сохранен: ", 0), 0u) << q5::ToUtf8(boxes.Texts()[count]);
    };
    for (int k = 0; k < creates; ++k) {
        int seen = 0;
        q5::SetCreateHook([&, k](const std::string& path) -> DWORD {
            if (path.find("/Reports/") == std::string::npos)
                return 0;
            return seen++ == k ? DWORD(ERROR_WRITE_PROTECT) : 0;
        });
        failed("create " + std::to_string(k));
    }
    for (int k = 0; k < renames; ++k) {
        int seen = 0;
        SetReportRenameHook([&, k](const CString&, const CString&) -> DWORD {
            return seen++ == k ? DWORD(ERROR_ACCESS_DENIED) : 0;
        });
        failed("rename " + std::to_string(k));
    }
    // The disk full in the summary's copy (the report itself fits), then in
    // its new entry.
    for (const rlim_t limit : {rlim_t((own + summary) / 2), rlim_t(summary + 100)}) {
        const std::size_t count = boxes.Count();
        EXPECT_FALSE(Report(limit));
        EXPECT_EQ(q5::test::TreeSums(Linux(kReportFolder)), before);
        ASSERT_EQ(boxes.Count(), count + 1);
        EXPECT_EQ(q5::ToUtf8(boxes.Texts()[count]),
                  q5::ToUtf8(u"Отчет не сохранен: There is not enough space on the disk.\n" +
                             (kReportFolder + u"_SUMMARY.html").Str()));
    }
    // Nothing of the failed ones stayed: the next report is the third.
    ASSERT_TRUE(Report(0));
    EXPECT_EQ(report.m_Written[0], kReportFolder + u"Impuls002.html");
}

TEST_F(ReportCommitTest, AReportThatFailsAtAnyOfItsWritesLeavesTheFolderByteForByte) {
    FailEachWrite();
}

// What a report killed (kill -9) leaves: a file it was writing, as the
// commit makes it, with the bytes written so far.
std::string LeaveKilledReportFile(const CString& name, const std::string& bytes) {
    CReportCommit commit; // not started: the clean-up would take the others
    HANDLE h = commit.CreateNewFile(kReportFolder + name, 0);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    ::CloseHandle(h);
    const std::string made = Linux(commit.TemporaryOf(kReportFolder + name));
    // Out of the commit's hands, as a kill leaves it.
    const std::string kept = made + ".keep";
    std::filesystem::rename(made, kept);
    commit.Rollback();
    std::filesystem::rename(kept, made);
    return made;
}

// What reports killed in the folder left (a report cut in its first file,
// one that had put "Prop.dat" aside and not written it anew, one cut among
// its pictures) goes with the next report into that folder: each is named
// by its own file number. The user's files of the very shapes
// ("~report1.tmp", "~side2.old", a copy of one of ours), a link of such a
// name, a report still being written (its file held open) stay byte-equal;
// and no clean-up runs through a reports folder that is a link, or below a
// folder of the reports that is one.
TEST_F(ReportCommitTest, WhatAKilledReportLeftGoesWithTheNextReport) {
    const std::string outside = Linux(u"C:\\Outside");
    std::filesystem::create_directories(outside);
    report_test::Write(u"C:\\Outside\\mine.html", "the user's file");
    ASSERT_TRUE(Report(0));
    const std::string folder = Linux(kReportFolder);
    std::vector<std::string> ours = {LeaveKilledReportFile(u"Impuls001.html", "<html><body>cut"),
                                     LeaveKilledReportFile(u"Impuls001.bmp", "BM cut")};
    // "Prop.dat" put aside by a report killed before it wrote it anew.
    {
        CReportCommit commit;
        ASSERT_TRUE(commit.KeepSideFile(kReportFolder + u"Prop.dat"));
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().filename().string().rfind("~side", 0) == 0)
                ours.push_back(e.path().string());
        ASSERT_EQ(ours.size(), 3u);
        std::filesystem::rename(ours[2], ours[2] + ".keep");
        commit.Rollback();
        std::filesystem::remove(folder + "/Prop.dat");
        std::filesystem::rename(ours[2] + ".keep", ours[2]);
    }
    for (const std::string& made : ours) {
        struct stat st {};
        ASSERT_EQ(::lstat(made.c_str(), &st), 0) << made;
        const std::string name = std::filesystem::path(made).filename().string();
        EXPECT_TRUE(name == "~report" + std::to_string(st.st_ino) + ".tmp" ||
                    name == "~side" + std::to_string(st.st_ino) + ".old")
            << name;
    }
    // The user's own names, of the very shapes and others, a copy of one of
    // ours, and a link of a temporary's name.
    for (const char16_t* name : {u"~report1.tmp", u"~side2.old", u"~report.tmp", u"~report01.tmp", u"~side3.old.txt",
                                 u"~report4.tmpx", u"my~report5.tmp"})
        report_test::Write(kReportFolder + name, "the user's");
    const std::string number = ours[0].substr(ours[0].find("~report") + 7);
    std::filesystem::copy_file(ours[0], folder + "/~side" + number.substr(0, number.size() - 4) + ".old");
    std::filesystem::create_symlink(outside + "/mine.html", folder + "/~report6.tmp");
    // A report being written now holds its file open.
    HANDLE live = ::CreateFileW(kReportFolder + u"~report8.tmp", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(live, INVALID_HANDLE_VALUE);
    auto sums = q5::test::TreeSums(folder);
    const auto outsideSums = q5::test::TreeSums(outside);
    ASSERT_TRUE(Report(0));
    ::CloseHandle(live);
    for (const std::string& made : ours) {
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(made))) << made;
        sums.erase(std::filesystem::path(made).filename().string());
    }
    auto after = q5::test::TreeSums(folder);
    for (const char* written : {"Impuls001.html", "_SUMMARY.html", "Prop.dat", "Info.txt"}) {
        EXPECT_TRUE(after.count(written)) << written;
        after.erase(written);
        sums.erase(written);
    }
    EXPECT_EQ(after, sums);
    EXPECT_EQ(q5::test::TreeSums(outside), outsideSums);

    // A reports folder that is a link, and one below a folder of the reports
    // that is: ours there stay with everything else.
    const std::string reports = Linux(u"C:\\Korvane\\Q5Archive\\Reports\\Q5#0151201");
    for (const std::string& linkAt : {folder, reports + "/2026_12"}) {
        SCOPED_TRACE(linkAt);
        const std::string real = outside + "/reports";
        std::filesystem::remove_all(real);
        std::filesystem::create_directories(real);
        const std::string inside = linkAt == folder ? real : real + "/2026_12_15/02_31_21";
        std::filesystem::create_directories(inside);
        const std::string ourThere = LeaveKilledReportFile(u"Impuls005.html", "cut");
        std::filesystem::rename(ourThere, inside + "/" + std::filesystem::path(ourThere).filename().string());
        std::filesystem::remove_all(linkAt);
        std::filesystem::create_directory_symlink(real, linkAt);
        const auto realSums = q5::test::TreeSums(real);
        Report(0); // refused or written: nothing of the clean-up's there
        const auto now = q5::test::TreeSums(real);
        for (const auto& [name, sum] : realSums)
            EXPECT_EQ(now.count(name) ? now.at(name) : "gone", sum) << name;
        std::filesystem::remove(linkAt);
        std::filesystem::create_directories(folder);
    }
}

// No report writes through a link, nor over one: a link where one of its
// files would go (to a file outside the archive, or to nothing) refuses the
// report with a box that says so; the link and what it names stay as they
// were. A link to a report under a number takes that number.
TEST_F(ReportCommitTest, ALinkWhereAReportFileWouldGoRefusesTheReport) {
    const std::string outside = Linux(u"C:\\Outside");
    std::filesystem::create_directories(outside);
    report_test::Write(u"C:\\Outside\\target.html", "the user's 23-byte file");
    report_test::Write(u"C:\\Outside\\empty.html", "");
    struct Case {
        const char* name;
        const char16_t* link;
        std::string target; // "" a link to nothing
    } cases[] = {
        {"the summary, to a file outside", u"_SUMMARY.html", outside + "/target.html"},
        {"the summary, to nothing", u"_SUMMARY.html", ""},
        {"Prop.dat", u"Prop.dat", outside + "/target.html"},
        {"Prop.dat, to nothing", u"Prop.dat", ""},
        {"the comment's copy", u"Info.txt", outside + "/target.html"},
        {"the report's own name, to nothing", u"Impuls000.html", ""},
        {"the report's own name, to an empty file", u"Impuls000.html", outside + "/empty.html"},
    };
    for (const bool earlier : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (earlier ? ", beside an earlier report" : ""));
            std::filesystem::remove_all(Linux(u"C:\\Korvane\\Q5Archive\\Reports"));
            if (earlier) {
                ASSERT_TRUE(Report(0));
                std::filesystem::remove(Linux(kReportFolder + c.link));
            }
            std::filesystem::create_directories(Linux(kReportFolder));
            std::filesystem::create_symlink(c.target.empty() ? outside + "/nothing" : c.target,
                                            Linux(kReportFolder + c.link));
            const auto folder = q5::test::TreeSums(Linux(kReportFolder));
            const auto target = q5::test::TreeSums(outside);
            const std::size_t count = boxes.Count();
            EXPECT_FALSE(Report(0));
            EXPECT_EQ(q5::test::TreeSums(Linux(kReportFolder)), folder);
            EXPECT_EQ(q5::test::TreeSums(outside), target);
            EXPECT_FALSE(std::filesystem::exists(outside + "/nothing"));
            ASSERT_EQ(boxes.Count(), count + 1);
            const std::u16string text = boxes.Texts()[count];
            EXPECT_EQ(text.rfind(u"Отчет не сохранен: на месте его файла стоит ссылка", 0), 0u) << q5::ToUtf8(text);
            EXPECT_NE(text.find(u"\n" + (kReportFolder + c.link).Str()), std::u16string::npos) << q5::ToUtf8(text);
        }
    }
    // A link to a report under a number: the number is taken, nothing written there.
    std::filesystem::remove_all(Linux(u"C:\\Korvane\\Q5Archive\\Reports"));
    std::filesystem::create_directories(Linux(kReportFolder));
    std::filesystem::create_symlink(outside + "/target.html", Linux(kReportFolder + u"Impuls000.html"));
    ASSERT_TRUE(Report(0));
    EXPECT_EQ(report.m_Written[0], kReportFolder + u"Impuls001.html");
    EXPECT_EQ(ReadFile(u"C:\\Outside\\target.html"), "the user's 23-byte file");
}

// A user's file under a pulse report's number, beside no report of it: the
// number is taken, the file left as it was.
TEST_F(ReportCommitTest, AFileThePulseReportWouldWriteTakesItsNumber) {
    report_test::Write(kReportFolder + u"Impuls000Os.bmp", "the user's picture");
    ASSERT_TRUE(Report(0));
    EXPECT_EQ(report.m_Written[0], kReportFolder + u"Impuls001.html");
    EXPECT_EQ(ReadFile(kReportFolder + u"Impuls000Os.bmp"), "the user's picture");
    EXPECT_FALSE(std::filesystem::exists(Linux(kReportFolder + u"Impuls000.html")));
}

// What a writer in a report's pipe says next ('\0' when the pipe ended or
// nothing came within the time).
char NextEvent(int fd, std::chrono::seconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                               std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return '\0';
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, int(left.count()));
        if (n < 0 && errno == EINTR)
            continue;
        char c = '\0';
        if (n <= 0 || ::read(fd, &c, 1) != 1)
            return '\0';
        return c;
    }
}

// The count of the pieces of text in bytes.
std::size_t CountOf(const std::string& bytes, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = bytes.find(piece); at != std::string::npos; at = bytes.find(piece, at + piece.size()))
        ++n;
    return n;
}

// Two commanders report the same session at the same moment: the second (a
// process of its own) starts its report once the first has numbered its own
// and before it is in place. The second waits for the first's turn, so both
// reports are kept under two numbers, each saying its own, and the summary
// holds both entries; neither report's file is changed by the other.
void ReportCommitTest::ReportTwiceAtOnce() {
    // One report alone: what an entry of the summary adds.
    ASSERT_TRUE(Report(0));
    const std::string alone = ReadFile(kReportFolder + u"Impuls000.html");
    const std::string first = ReadFile(kReportFolder + u"_SUMMARY.html");
    std::filesystem::remove_all(Linux(kReportFolder));

    int go[2], told[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(told), 0);
    const pid_t parent = ::getpid();
    const pid_t second = ::fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        // The second commander: starts when told, says when it waits, then
        // its result and the text of its box.
        ::close(go[1]);
        ::close(told[0]);
        q5::SetCreateHook({});
        char c = '\0';
        if (::read(go[0], &c, 1) != 1)
            ::_exit(3);
        SetReportTurnWaitHook([&] { (void)!::write(told[1], "W", 1); });
        const bool saved = Report(0);
        (void)!::write(told[1], saved ? "S" : "F", 1);
        const std::string box = boxes.Count() ? q5::ToUtf8(boxes.Texts().back()) : std::string();
        (void)!::write(told[1], box.data(), box.size());
        ::_exit(saved ? 0 : 1);
    }
    ::close(go[0]);
    ::close(told[1]);
    // The first commander: when its report's first file is made (its number
    // taken, nothing in place yet) the second starts, and the first goes on
    // once the second waits for it, or has ended.
    char whenFirstWentOn = '\0';
    bool started = false;
    q5::SetCreateHook([&](const std::string& path) -> DWORD {
        if (::getpid() == parent && !started && path.find("/Reports/") != std::string::npos &&
            path.find("~report") != std::string::npos) {
            started = true;
            EXPECT_EQ(::write(go[1], "G", 1), 1);
            whenFirstWentOn = NextEvent(told[0], std::chrono::seconds(120));
        }
        return 0;
    });
    const bool firstSaved = Report(0);
    q5::SetCreateHook({});
    ::close(go[1]);
    std::string rest;
    for (char c; (c = NextEvent(told[0], std::chrono::seconds(120))) != '\0';)
        rest += c;
    ::close(told[0]);
    int status = -1;
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    EXPECT_TRUE(started);
    EXPECT_EQ(whenFirstWentOn, 'W') << "the second commander waited for the first";
    ASSERT_TRUE(firstSaved);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second commander's report saved: " << rest;

    const std::u16string folder = kReportFolder.Left(kReportFolder.GetLength() - 1).GetString();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Texts()[1], u"Сохранено в файлах Impuls000.html, _SUMMARY.html\nв папке " + folder);
    EXPECT_EQ(rest, "S" + q5::ToUtf8(u"Сохранено в файлах Impuls001.html, _SUMMARY.html\nв папке " + folder));
    // Both reports whole (the same data gives the same bytes), the summary
    // with two entries: the first's and one more of the same size.
    EXPECT_EQ(ReadFile(kReportFolder + u"Impuls000.html"), alone);
    EXPECT_EQ(ReadFile(kReportFolder + u"Impuls001.html"), alone);
    const std::string summary = ReadFile(kReportFolder + u"_SUMMARY.html");
    const std::size_t end = first.find("</body");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(summary.compare(0, end, first, 0, end), 0) << "the first entry kept";
    EXPECT_GT(summary.size(), first.size() + 100) << "the second entry appended";
    EXPECT_EQ(CountOf(summary, "</body"), 1u);
}

TEST_F(ReportCommitTest, TwoCommandersReportingOneSessionAtOnceKeepBothReports) {
    ReportTwiceAtOnce();
}

// A file with bytes that a writer taking no turn (an older program, a
// user's copy) puts at a report's name while the report is written is never
// replaced: the report is not saved, says so, and leaves the folder as it
// found it but for that file.
TEST_F(ReportCommitTest, AFileMadeAtAReportsNameMeanwhileIsNeverReplaced) {
    ASSERT_TRUE(Report(0));
    const std::string theirs = "another writer's report";
    bool made = false;
    q5::SetCreateHook([&](const std::string& path) -> DWORD {
        if (!made && path.find("~report") != std::string::npos) {
            made = true;
            std::ofstream(Linux(kReportFolder + u"Impuls001.html"), std::ios::binary) << theirs;
        }
        return 0;
    });
    const auto before = FolderSums(kReportFolder);
    EXPECT_FALSE(Report(0));
    q5::SetCreateHook({});
    ASSERT_TRUE(made);
    EXPECT_EQ(ReadFile(kReportFolder + u"Impuls001.html"), theirs);
    auto after = FolderSums(kReportFolder);
    after.erase("Impuls001.html");
    EXPECT_EQ(after, before);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Texts()[1].rfind(u"Отчет не сохранен: ", 0), 0u) << q5::ToUtf8(boxes.Texts()[1]);
    EXPECT_NE(boxes.Texts()[1].find(u"Impuls001.html"), std::u16string::npos) << q5::ToUtf8(boxes.Texts()[1]);
}

// A summary another writer (taking no turn) changes or replaces while a
// report is written stays as that writer left it: the report is not saved
// and names the summary.
TEST_F(ReportCommitTest, ASummaryChangedMeanwhileIsNeverReplaced) {
    ASSERT_TRUE(Report(0));
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced);
        const std::string theirs = ReadFile(kReportFolder + u"_SUMMARY.html") + (replaced ? "replaced" : "changed");
        bool made = false;
        int temporaries = 0;
        // The second file made is the summary's copy: the summary was read.
        q5::SetCreateHook([&](const std::string& path) -> DWORD {
            if (!made && path.find("~report") != std::string::npos && ++temporaries == 2) {
                made = true;
                const std::string summary = Linux(kReportFolder + u"_SUMMARY.html");
                if (replaced) {
                    std::ofstream(summary + ".new", std::ios::binary) << theirs;
                    std::filesystem::rename(summary + ".new", summary);
                } else {
                    std::ofstream(summary, std::ios::binary | std::ios::app) << "changed";
                }
            }
            return 0;
        });
        auto before = FolderSums(kReportFolder);
        const std::size_t count = boxes.Count();
        EXPECT_FALSE(Report(0));
        q5::SetCreateHook({});
        ASSERT_TRUE(made);
        EXPECT_EQ(ReadFile(kReportFolder + u"_SUMMARY.html"), theirs);
        auto after = FolderSums(kReportFolder);
        before.erase("_SUMMARY.html");
        after.erase("_SUMMARY.html");
        EXPECT_EQ(after, before);
        ASSERT_EQ(boxes.Count(), count + 1);
        EXPECT_EQ(boxes.Texts()[count].rfind(u"Отчет не сохранен: ", 0), 0u) << q5::ToUtf8(boxes.Texts()[count]);
        EXPECT_NE(boxes.Texts()[count].find(u"_SUMMARY.html"), std::u16string::npos)
            << q5::ToUtf8(boxes.Texts()[count]);
    }
}

} // namespace
