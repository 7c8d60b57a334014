// What an import cannot take is never dropped unseen: card files whose names
// the copy cannot carry make the copy incomplete and are named; a combined
// mask file too long to unpack is not fetched at all.
#include "ImportFixture.h"

#include "ShotFiles.h"

#include <platform/codepage.h>

#include <filesystem>

namespace {

using namespace import_test;

TEST_F(ImportTest, CardFilesWhoseNamesCannotBeCopiedAreNamedAndTheCopyIsIncomplete) {
    const std::string session = card + "2026_12/2026_12_15/10_00_00";
    Place(session, StatsSession(0, 100));
    WriteFile(card + "MetReg.ini", Identity(0x0C01, false));
    // A name holding a backslash, and one that is not UTF-8.
    WriteFile(session + "/note\\1.txt", "kept on the card");
    WriteFile(session + "/\xFF\xFE.bin", "kept too");
    CRemoteDir dlg(nullptr);
    dlg.m_LocalRoots = {u"E:"};
    CString result;
    Run(dlg, [&](CRemoteDir& d, HWND h) {
        ASSERT_TRUE(Select(d, u"2026_12\\2026_12_15\\10_00_00"));
        Click(h, CRemoteDir::IDC_COPY_FULL);
        result = Text(h, CRemoteDir::IDC_PROGRESS);
    });
    EXPECT_EQ(Utf8(result), "Не удалось скопировать 10_00_00");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONERROR));
    EXPECT_EQ(q5::ToUtf8(boxes.Texts()[0]), "Не скопированы файлы:\nnote\\1.txt\n\xEF\xBF\xBD\xEF\xBF\xBD.bin");
    // Everything else arrived.
    const std::string target = archive + "Q5#0151201/2026_12/2026_12_15/10_00_00/";
    for (const auto& [name, bytes] : StatsSession(0, 100))
        EXPECT_EQ(ReadFile(target + name), bytes) << name;
    EXPECT_EQ(ReadFile(session + "/note\\1.txt"), "kept on the card");
}

TEST(ImportLeftovers, TheBoxNamesTheFirstTwentyAndCountsTheRest) {
    CStringArray names;
    for (int i = 0; i < 22; ++i) {
        CString n;
        n.Format(u"f%d", i);
        names.Add(n);
    }
    const CString text = ImportFailedFilesText(names);
    EXPECT_EQ(text.Left(28), CString(u"Не скопированы файлы:\nf0\nf1\n"));
    EXPECT_NE(text.Find(u"\nf19\n... (22)"), -1);
    EXPECT_EQ(text.Find(u"f20"), -1);
}

TEST_F(ImportTest, AMaskFileLongerThanTheUnpackerReadsIsNotFetched) {
    const std::string masks = device + "/SD_Card/Korvane/E1/_MASK/";
    q5shots::tagMaskFile m;
    m.name = u"small";
    m.bytes = {'1', ' ', '1'};
    const std::vector<BYTE> small = q5shots::BuildMaskIni(u"small", {m});
    WriteFile(masks + "VF/AFC/Dn/MASK.ini", std::string(small.begin(), small.end()));
    // 3 GiB, sparse.
    WriteFile(masks + "VF/AFC/Up/MASK.ini", "x");
    std::filesystem::resize_file(masks + "VF/AFC/Up/MASK.ini", 3ull << 30);
    Connect();
    TextWnd progress(u"");
    const CString folder = ImportArchiveFolder(u"0151201");
    FetchImportMasks(folder, false, &progress);
    EXPECT_EQ(FilesBelow(archive + "Q5#0151201/_MASK/"), (std::set<std::string>{"VF/AFC/Dn/small.txt"}));
    // The long one was never read: no percentage of it was shown.
    for (const CString& t : progress.texts)
        EXPECT_EQ(t.Find(u'%'), -1) << q5::ToUtf8(std::u16string(LPCTSTR(t)));
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace
