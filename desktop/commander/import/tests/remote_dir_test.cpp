// The import dialog driven as a user would: the kinds shown, the tree of a
// source, the copy buttons after a selection and the three copies from a
// card and over the link.
#include "ImportFixture.h"

namespace {

using namespace import_test;

TEST_F(ImportTest, CardFullCopyTakesEverySessionFileAndTheIdentity) {
    Place(card + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
    WriteFile(card + "MetReg.ini", Identity(0x0C01, false));
    CRemoteDir dlg(nullptr);
    dlg.m_bConnection = 0;
    dlg.m_LocalRoots = {u"?", u"E:"};
    dlg.m_bLocalSources = true;
    bool full = false, minute = false, quarter = false;
    CString result;
    Run(dlg, [&](CRemoteDir& d, HWND h) {
        ASSERT_TRUE(d.Tree());
        ASSERT_TRUE(Select(d, u"2026_12\\2026_12_15\\10_00_00"));
        full = Enabled(h, CRemoteDir::IDC_COPY_FULL);
        minute = Enabled(h, CRemoteDir::IDC_COPY_1M);
        quarter = Enabled(h, CRemoteDir::IDC_COPY_15M);
        Shot(h, "remotedir132-card.png");
        Click(h, CRemoteDir::IDC_COPY_FULL);
        result = Text(h, CRemoteDir::IDC_PROGRESS);
    });
    EXPECT_TRUE(full);
    EXPECT_TRUE(minute);
    EXPECT_TRUE(quarter);
    EXPECT_EQ(Utf8(result), "Успешно скопировано 10_00_00");
    const std::string target = archive + "Q5#0151201/";
    EXPECT_EQ(ReadFile(target + "MetReg.ini"), Identity(0x0C01, false));
    const std::string session = target + "2026_12/2026_12_15/10_00_00/";
    for (const auto& [name, bytes] : StatsSession(0, 100))
        EXPECT_EQ(ReadFile(session + name), bytes) << name;
    EXPECT_TRUE(fs::exists(session + "FolderParam.ttt"));
}

TEST_F(ImportTest, LinkQuarterCopyLeavesOutSecondsAndMinutes) {
    Place(remoteData + "2026_12/2026_12_15/10_00_00", StatsSession(0, 100));
    WriteFile(device + "/SD_Card/Korvane/E1/MetReg.ini", Identity(0x0C01, false));
    BuildCaches(remoteData);
    Connect();
    CRemoteDir dlg(nullptr);
    dlg.m_bConnection = 1;
    dlg.m_sSerial = u"0151201";
    CString result, description;
    Run(dlg, [&](CRemoteDir& d, HWND h) {
        ASSERT_TRUE(d.Tree());
        ASSERT_TRUE(Select(d, u"2026_12\\2026_12_15\\10_00_00"));
        description = Text(h, CRemoteDir::IDC_DESCRIPTION);
        Shot(h, "remotedir132-link.png");
        Click(h, CRemoteDir::IDC_COPY_15M);
        result = Text(h, CRemoteDir::IDC_PROGRESS);
    });
    EXPECT_EQ(Utf8(result), "Успешно скопировано 10_00_00");
    const std::string session = archive + "Q5#0151201/2026_12/2026_12_15/10_00_00/";
    EXPECT_TRUE(fs::exists(session + "A_MIN15.dat"));
    EXPECT_FALSE(fs::exists(session + "A_MIN.dat"));
    EXPECT_FALSE(fs::exists(session + "A_SEC.dat"));
    EXPECT_TRUE(fs::exists(session + "TwoCanalSetup.ini"));
    EXPECT_EQ(ReadFile(archive + "Q5#0151201/MetReg.ini"), Identity(0x0C01, false));
}

} // namespace
