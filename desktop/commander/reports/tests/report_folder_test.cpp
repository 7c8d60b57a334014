// The reports folder of a loaded session: its place, "Prop.dat", the copy of
// "Info.txt", the report numbers; the serial, archive root and channel
// caption of report titles.
#include "GlobalsReports.h"
#include "ReportTestPaths.h"

// The central state object as the host leaves it, shared with its own tests.
#include "../../../../instrument/core/state/tests/globals_host.h"

#include "Address.h"
#include "CL.h"
#include "Globals.h"
#include "MainSource.h"
#include "VoiceStore.h"

#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using report_test::Linux;
using report_test::ReadByteValues;

// The target's folder is made first, from the path up to and including its last backslash, because
// an ofstream does not create folders. An existing file is truncated, and empty bytes still leave
// a file of length 0, which several cases below depend on.
void WriteBytes(const CString& path, const std::string& bytes) {
    CL::MyCreateDirectory(path.Left(path.ReverseFind(u'\\') + 1));
    std::ofstream(Linux(path), std::ios::binary) << bytes;
}
// Turns a CString into a std::u16string, so that the checks compare text with text and not
// pointers.
std::u16string Str(const CString& s) {
    return std::u16string(LPCTSTR(s));
}

// One set-up record of the session's common set-up history.
std::string TwoCanalRecord(int second, BYTE kind, short channel, short timeSlot) {
    // The braces zero every field not set below, so the bytes written from the record are the same
    // on every run.
    tagTwoCanalData r{};
    r.iSec = second;
    r.bReg = kind;
    r.bChange = 16;
    r.snd.sRcCanal = channel;
    r.snd.sRcTS = timeSlot;
    // The length is passed explicitly because the record holds zero bytes, which would otherwise
    // end the string early. Records joined with + form a history of several set-ups.
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// Each test starts with an existing session folder and mode 4, the mode in which the serial is
// read from the session folder and not from the archive list. The helpers write a set-up history
// or prepare one report and hand back its stem.
class ReportFolder : public ::testing::Test, protected GlobalsHost {
protected:
    void SetUp() override {
        g.m_Mode = 4;
        g.m_SessionFolder = kReportSession;
        CL::MyCreateDirectory(kReportSession);
    }
    // The session's common set-up history, loaded as the session's.
    void LoadSetup(const std::string& records) {
        WriteBytes(kReportSession + u"TwoCanalSetup.ini", records);
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // whatever the source holds.
        ASSERT_TRUE(source.LoadTwoCanalData(kReportSession + u"TwoCanalSetup.ini", 4));
    }
    CString Prepare(int type, bool expect = true) {
        // The stem starts with a text no report has, so a call that neither sets nor clears it
        // shows up in the caller's comparison.
        CString stem = u"old", summary;
        EXPECT_EQ(g.PrepareReportFolder(false, type, stem, summary), expect);
        // The summary name is checked only on success; after a failure callers look at the stem
        // alone.
        if (expect) {
            EXPECT_EQ(Str(summary), Str(kReportFolder + u"_SUMMARY"));
        }
        return stem;
    }
};

// Each case puts files into the reports folder and asks for the next stem of one type. The answer
// is the lowest number not taken: with 000, 001 and 003 in use it is 002, not 004.
TEST_F(ReportFolder, NumbersFillGapsAndCountOnlyNonEmptyFiles) {
    // A marker that stands in place of file bytes: the loop below makes a folder of that name
    // instead of a file.
    const std::string kFolder = "<folder>";
    struct Case {
        const char* what;
        std::vector<std::pair<const char16_t*, std::string>> files; // in the reports folder
        int type;
        const char16_t* stem;
    } cases[] = {
        {"empty folder", {}, 0, u"Diagr000"},
        {"a picture alone takes its number", {{u"Diagr000.bmp", "BM"}}, 0, u"Diagr001"},
        {"an empty report leaves its number free", {{u"Diagr000.html", ""}}, 0, u"Diagr000"},
        {"an empty report beside a picture", {{u"Diagr000.html", ""}, {u"Diagr000.bmp", "BM"}}, 0, u"Diagr001"},
        {"a gap is filled first",
         {{u"Diagr000.html", "x"}, {u"Diagr001.bmp", "x"}, {u"Diagr003.html", "x"}},
         0,
         u"Diagr002"},
        {"other types do not count", {{u"Report000.html", "x"}, {u"VF_P862T000.html", "x"}}, 13, u"VF_P862D000"},
        {"the results table type", {{u"VF_P862T000.html", "x"}}, 14, u"VF_P862T001"},
        {"the summary is no report", {{u"_SUMMARY.html", "x"}}, 1, u"Report000"},
        {"names without regard to case", {{u"DIAGR000.HTML", "x"}, {u"diagr001.Bmp", "x"}}, 0, u"Diagr002"},
        {"other names of the type do not count",
         {{u"Diagr0000.html", "x"}, {u"Diagr00.html", "x"}, {u"Diagr000.htm", "x"}, {u"Diagr00a.bmp", "x"}, {u"Diagrz00.bmp", "x"}},
         0,
         u"Diagr000"},
        {"a folder of that name is no report", {{u"Diagr000.html", kFolder}}, 0, u"Diagr000"},
        {"the pulse report's oscillogram takes its number", {{u"Impuls000Os.bmp", "x"}}, 3, u"Impuls001"},
        {"either P.862 diagram takes its number",
         {{u"VF_P862D000H.bmp", "x"}, {u"VF_P862D001L.bmp", "x"}},
         13,
         u"VF_P862D002"},
        {"another type's added pictures do not count", {{u"Diagr000Os.bmp", "x"}, {u"Diagr000H.bmp", "x"}}, 0, u"Diagr000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is removed before each case so that files of the case before cannot take
        // numbers. The first case has no files, so there the call has to make the folder itself.
        CL::RemoveDir(u"C:\\Korvane\\Q5Archive\\Reports");
        for (const auto& [name, bytes] : c.files) {
            if (bytes == kFolder)
                CL::MyCreateDirectory(kReportFolder + name + u"\\");
            else
                WriteBytes(kReportFolder + name, bytes);
        }
        EXPECT_EQ(Str(Prepare(c.type)), Str(kReportFolder + c.stem));
    }
    // None of the cases may raise a message, the refused names included.
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ReportFolder, AThousandTakenNumbersGiveTheMessage) {
    // This first file also creates the reports folder; the loop below opens its files directly and
    // needs it to exist.
    WriteBytes(kReportFolder + u"Impuls000.html", "x");
    const std::string folder = Linux(kReportFolder);
    // Together with 000 this takes all numbers to 999. Odd numbers get a picture and even ones a
    // page, so both kinds must count for the search to run out.
    for (int n = 1; n < 1000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/Impuls%03d.%s", n, n % 2 ? "bmp" : "html");
        std::ofstream(folder + name) << 'x';
    }
    // On failure the stem comes back empty and not as the "old" it went in with, so a caller
    // cannot write over an earlier report by mistake.
    EXPECT_EQ(Str(Prepare(3, false)), u"");
    ASSERT_EQ(boxes.Count(), 1u);
    const q5::MessageBoxRequest box = boxes.Boxes()[0];
    EXPECT_EQ(box.text, u"Слишком много файлов отчетов");
    EXPECT_EQ(box.caption, u"");
    EXPECT_EQ(box.owner, nullptr);
    // The mask keeps only the icon bits, so the choice of buttons does not affect this check.
    EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONERROR));
    // Another type still has its numbers; one removed report frees its number.
    EXPECT_EQ(Str(Prepare(2)), Str(kReportFolder + u"Jitter000"));
    ::DeleteFileW(kReportFolder + u"Impuls517.bmp");
    // 517 is odd, so its only file was the picture just deleted, and the search now stops at that
    // gap.
    EXPECT_EQ(Str(Prepare(3)), Str(kReportFolder + u"Impuls517"));
}

// The file is two 32-bit numbers, low byte first: the kind, then the length in seconds. 86401 is
// 0x15181, hence 81 51 01 00.
TEST_F(ReportFolder, PropDatHoldsKindAndLength) {
    LoadSetup(TwoCanalRecord(0, 3, 1, 16));
    EXPECT_EQ(GetSessionRegKind(&source), 3);
    WritePropDat(&source, 86401, kReportFolder);
    const std::vector<std::uint8_t> want = {3, 0, 0, 0, 0x81, 0x51, 0x01, 0x00};
    EXPECT_EQ(ReadByteValues(kReportFolder + u"Prop.dat"), want);
    // Every report rewrites it: no length loaded gives 0; a folder without
    // its backslash is the same folder.
    Prepare(0);
    // The second call shows that the file is replaced: appending would leave 16 bytes and not 8.
    Prepare(0);
    EXPECT_EQ(ReadByteValues(kReportFolder + u"Prop.dat"),
              (std::vector<std::uint8_t>{3, 0, 0, 0, 0, 0, 0, 0}));
    WritePropDat(&source, 60, kReportFolder.Left(kReportFolder.GetLength() - 1));
    EXPECT_EQ(ReadByteValues(kReportFolder + u"Prop.dat"),
              (std::vector<std::uint8_t>{3, 0, 0, 0, 60, 0, 0, 0}));
    // A kind byte of 255, or no set-up at all, is -1.
    LoadSetup(TwoCanalRecord(0, 255, 1, 16));
    EXPECT_EQ(GetSessionRegKind(&source), -1);
    EXPECT_EQ(GetSessionRegKind(nullptr), -1);
    // A source with no set-up history loaded. Its kind of -1 is stored as four 0xFF bytes, and the
    // length is still written after it.
    CMainSource none;
    none.m_pMode = &g.m_Mode;
    WritePropDat(&none, 7, u"C:\\Other");
    EXPECT_EQ(ReadByteValues(u"C:\\Other\\Prop.dat"),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0}));
}

TEST_F(ReportFolder, InfoTxtIsCopiedWhenItHasText) {
    Prepare(0);
    EXPECT_EQ(CL::FileExists(kReportFolder + u"Info.txt"), 0u) << "no comment, no copy";
    const std::string first("\xFF\xFE\x41\x04\x42\x04", 6), second("\xFF\xFE\x43\x04", 4);
    WriteBytes(kReportSession + u"Info.txt", first);
    Prepare(0);
    EXPECT_EQ(ReadByteValues(kReportFolder + u"Info.txt"),
              std::vector<std::uint8_t>(first.begin(), first.end()));
    WriteBytes(kReportSession + u"Info.txt", second);
    // The second text is two bytes shorter than the first, so a copy that did not cut the old file
    // would leave a tail and fail the comparison.
    Prepare(0);
    EXPECT_EQ(ReadByteValues(kReportFolder + u"Info.txt"),
              std::vector<std::uint8_t>(second.begin(), second.end()));
    // An emptied comment is not copied over the older one.
    WriteBytes(kReportSession + u"Info.txt", "");
    Prepare(0);
    EXPECT_EQ(ReadByteValues(kReportFolder + u"Info.txt"),
              std::vector<std::uint8_t>(second.begin(), second.end()));
}

TEST_F(ReportFolder, SessionPathsAndFailures) {
    // A session outside the archive: its reports lie in its own folder.
    g.m_SessionFolder = u"C:\\Sessions\\2026_12\\2026_12_15\\02_31_21";
    CString stem, summary;
    ASSERT_TRUE(g.PrepareReportFolder(false, 4, stem, summary));
    EXPECT_EQ(Str(stem), u"C:\\Sessions\\2026_12\\2026_12_15\\02_31_21\\VF000");
    // The archive variant takes the first daily folder; the mode decides nothing here.
    g.m_SessionFolder.Empty();
    // With the flag false the list of archive folders is not a substitute: an empty session folder
    // fails and clears the stem.
    EXPECT_FALSE(g.PrepareReportFolder(false, 4, stem, summary));
    EXPECT_EQ(Str(stem), u"");
    g.m_ArchiveFolders.Add(kReportSession);
    g.m_ArchiveFolders.Add(u"C:\\Korvane\\Q5Archive\\Q5#0151201\\2026_12\\2026_12_16\\00_00_00\\");
    // The mode is still 4 here; the flag alone makes the call read the list, and its first entry
    // decides the place.
    ASSERT_TRUE(g.PrepareReportFolder(true, 11, stem, summary));
    EXPECT_EQ(Str(stem), Str(kReportFolder + u"Spectr000"));
    // No session, or a type outside the table.
    g.m_ArchiveFolders.RemoveAll();
    EXPECT_FALSE(g.PrepareReportFolder(true, 11, stem, summary));
    g.m_SessionFolder = kReportSession;
    // Types 15 and -1 lie just outside the two ends of the table, 14 being the last type in it.
    EXPECT_FALSE(g.PrepareReportFolder(false, 15, stem, summary));
    EXPECT_FALSE(g.PrepareReportFolder(false, -1, stem, summary));
    // A folder that cannot be made: false, and no report is numbered.
    CL::RemoveDir(u"C:\\Korvane\\Q5Archive\\Reports");
    // Only paths containing "/Reports" fail; 0 lets every other creation go through, so the
    // failure comes from the reports folder itself.
    q5::SetCreateHook([](const std::string& path) -> DWORD {
        return path.find("/Reports") != std::string::npos ? ERROR_DISK_FULL : 0;
    });
    stem = u"old";
    EXPECT_FALSE(g.PrepareReportFolder(false, 0, stem, summary));
    // The hook has to go before the next step, which creates a plain file named Reports and would
    // be refused as well.
    q5::SetCreateHook({});
    EXPECT_EQ(Str(stem), u"");
    EXPECT_FALSE(CL::FolderExists(kReportFolder));
    // A file where the folder belongs.
    WriteBytes(u"C:\\Korvane\\Q5Archive\\Reports", "x");
    EXPECT_FALSE(g.PrepareReportFolder(false, 0, stem, summary));
}

// The root is the session path without its last three folders (month, day and time) and without a
// closing backslash. The serial is then read from the name of that root.
TEST_F(ReportFolder, ArchiveRootAndSerial) {
    struct Case {
        CString path;
        const char16_t* root;
    } cases[] = {
        {kReportSession, u"C:\\Korvane\\Q5Archive\\Q5#0151201"},
        {u"D:\\A\\2009_00\\2009_01_01\\00_00_00\\", u"D:\\A"},
        {u"C:\\x\\", u""},
    };
    for (const Case& c : cases) {
        g.m_SessionFolder = c.path;
        // The start value separates two outcomes: a path with too few levels clears the root,
        // while an empty session path leaves it as it was.
        CString root = u"untouched";
        g.GetSessionArchiveRoot(false, root);
        EXPECT_EQ(Str(root), c.root);
    }
    g.m_SessionFolder.Empty();
    CString root = u"untouched";
    g.GetSessionArchiveRoot(false, root);
    EXPECT_EQ(Str(root), u"untouched");
    g.m_ArchiveFolders.Add(u"C:\\B\\Q5#7\\2009_00\\2009_01_01\\00_00_00\\");
    g.GetSessionArchiveRoot(true, root);
    EXPECT_EQ(Str(root), u"C:\\B\\Q5#7");

    // The serial follows the archive root beside the program's folder and "Q5#".
    const CString archive = CAddress::COMMON_SAVING_FOLDER();
    // The paths below are built on this folder, so the test stops here if it is not the expected
    // one.
    ASSERT_EQ(archive.Right(10), CString(u"Q5Archive\\"));
    const CString dated = u"\\2026_12\\2026_12_15\\02_31_21\\";
    g.m_ArchiveFolders.RemoveAll();
    g.m_SessionFolder = archive + u"Q5#0151201" + dated;
    EXPECT_EQ(Str(GetSessionSerial(g)), u"0151201");
    // At most seven characters are taken: 12345678 gives 1234567.
    g.m_SessionFolder = archive + u"Q5#12345678" + dated;
    EXPECT_EQ(Str(GetSessionSerial(g)), u"1234567");
    // The session folder still holds a valid serial, so the empty result shows that mode 12 looks
    // only at the list, which is empty until the next step.
    g.m_Mode = 12;
    EXPECT_EQ(Str(GetSessionSerial(g)), u"") << "the archive variant reads its list";
    g.m_ArchiveFolders.Add(archive + u"Q5#0150007" + dated);
    EXPECT_EQ(Str(GetSessionSerial(g)), u"0150007");
    // The list keeps its entry from here on, so the empty results below also show that mode 4 does
    // not fall back on it.
    g.m_Mode = 4;
    g.m_SessionFolder = u"C:\\Elsewhere\\Q5#0151201" + dated;
    EXPECT_EQ(Str(GetSessionSerial(g)), u"") << "not in the archive";
    g.m_SessionFolder = archive + u"0151201" + dated;
    EXPECT_EQ(Str(GetSessionSerial(g)), u"") << "not an instrument's folder";
    g.m_SessionFolder.Empty();
    EXPECT_EQ(Str(GetSessionSerial(g)), u"");
}

TEST_F(ReportFolder, ChannelCaptionOfTheSelectedRecord) {
    CString caption;
    g.GetCanalCaption(caption);
    EXPECT_EQ(Str(caption), u"Канал A  КИ0 00/00/0 00:00:00") << "no set-up, no record";

    // Channel A slot 5 from second 0, channel B slot 16 from second 100.
    LoadSetup(TwoCanalRecord(0, 3, 1, 5) + TwoCanalRecord(100, 3, 2, 16));
    // The stored voice-channel records: a count, then the records.
    std::string file(4, '\0');
    // The count is a 32-bit number with its low byte first, so setting the first byte gives 2.
    file[0] = 2;
    const struct {
        int second;
        SYSTEMTIME st;
    } records[] = {{40, {2026, 12, 2, 15, 2, 32, 1, 0}}, {120, {2026, 12, 2, 15, 2, 33, 21, 0}}};
    for (const auto& r : records) {
        auto rec = std::make_unique<tagSpectrSgnStruct>();
        rec->iNumber = 1;
        rec->st = r.st;
        rec->iSec = r.second;
        file.append(reinterpret_cast<const char*>(rec.get()), sizeof *rec);
    }
    WriteBytes(kReportSession + u"SpectrSgn.dat", file);
    auto store = std::make_unique<CSpectrSgn>();
    store->m_pMode = &g.m_Mode;
    store->LoadSavedSpectr(kReportSession);
    ASSERT_EQ(store->GetRecordsCount(), 2);
    // The state object gets a plain pointer while the store stays owned by this test.
    g.m_pSpectrSgn = store.get();
    struct Case {
        int record;
        const char16_t* caption;
    } cases[] = {
        {0, u"Канал A  КИ5 15/12/26 02:32:01"},
        {1, u"Канал B  КИ16 15/12/26 02:33:21"},
        {-1, u"Канал A  КИ5 00/00/0 00:00:00"},
        {2, u"Канал A  КИ5 00/00/0 00:00:00"},
    };
    for (const Case& c : cases) {
        // The record's second picks the set-up in force: 40 falls between 0 and 100 and gives
        // channel A slot 5, 120 falls after 100 and gives channel B slot 16. Indexes -1 and 2 lie
        // outside the two records, so the first set-up is shown with a zero date.
        g.m_SelRecord = c.record;
        g.GetCanalCaption(caption);
        EXPECT_EQ(Str(caption), c.caption) << c.record;
    }
    // The pointer is cleared before the store is destroyed at the end of the test, so that the
    // state object is not left pointing at freed memory.
    g.m_pSpectrSgn = nullptr;
}

} // namespace
