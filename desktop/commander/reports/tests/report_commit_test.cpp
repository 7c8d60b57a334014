// A file report that cannot be written whole says so and leaves its folder
// as it was: no empty or cut report, the summary with its old bytes, the
// side files and a folder it made gone again; a number is free only when
// none of the files its report writes is there.
#include "PulseJitterReport.h"
#include "ReportCommit.h"

#include "FileSizeLimit.h"
#include "ReportSession.h"

#include <platform/dialog.h>
#include <platform/msgbox.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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
        report.data.hasRecord = true;
        report.data.samples = 16;
        report.data.record.iPoints = 32;
        report.data.stepNs = 10.0;
        for (int j = 0; j < 16; ++j) {
            report.data.values[0].push_back(j * 0.1 - 3.0);
            report.data.values[1].push_back(3.0 - j * 0.1);
        }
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
    EXPECT_EQ(boxes.Texts()[0].rfind(u"Отчет не сохранен: ", 0), 0u);

    // An earlier report, then the disk fills up at sizes that stop the side
    // files, the new report or the append to the summary.
    ASSERT_TRUE(Report(0));
    const std::size_t summary = ReadFile(kReportFolder + u"_SUMMARY.html").size();
    const std::size_t own = ReadFile(kReportFolder + u"Impuls000.html").size();
    ASSERT_GT(summary, 1000u);
    const auto before = FolderSums(kReportFolder);
    ASSERT_EQ(before.size(), 4u); // report, summary, "Prop.dat", "Info.txt"
    for (const rlim_t limit : {rlim_t(4), rlim_t(30), rlim_t(own / 2), rlim_t(summary + 100)}) {
        SCOPED_TRACE(limit);
        const std::size_t count = boxes.Count();
        EXPECT_FALSE(Report(limit));
        EXPECT_EQ(FolderSums(kReportFolder), before);
        ASSERT_EQ(boxes.Count(), count + 1);
        const std::u16string text = boxes.Texts()[count];
        EXPECT_EQ(text.rfind(u"Отчет не сохранен: ", 0), 0u) << std::string(text.begin(), text.end());
        EXPECT_NE(text.find(u"\n" + kReportFolder.Str()), std::u16string::npos);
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

// A user's file under a pulse report's number, beside no report of it: the
// number is taken, the file left as it was.
TEST_F(ReportCommitTest, AFileThePulseReportWouldWriteTakesItsNumber) {
    report_test::Write(kReportFolder + u"Impuls000Os.bmp", "the user's picture");
    ASSERT_TRUE(Report(0));
    EXPECT_EQ(report.m_Written[0], kReportFolder + u"Impuls001.html");
    EXPECT_EQ(ReadFile(kReportFolder + u"Impuls000Os.bmp"), "the user's picture");
    EXPECT_FALSE(std::filesystem::exists(Linux(kReportFolder + u"Impuls000.html")));
}

} // namespace
