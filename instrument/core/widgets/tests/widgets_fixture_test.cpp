// What the shared fixture promises the dialog tests: the stored session's
// set-up changes in its middle, the archive's kinds, sizes and empty
// folders, and further storage cards.
#include "WidgetsFixture.h"

#include "CL.h"
#include "DataD.h"

#include <filesystem>

namespace {

TEST_F(WidgetsFixture, StoredSessionChangesItsSetUpInTheMiddle) {
    OpenStored();
    EXPECT_EQ(G().m_Mode, 4);
    EXPECT_EQ(Source().GetSavedSeconds(), UINT(widgets_fixture::kStoredSeconds));
    struct Case {
        int port, second, frame, before;
    };
    for (const Case& c : {Case{0, 10, 2, 2}, Case{0, 40, 4, 2}, Case{1, 10, 1, 1}, Case{1, 59, 3, 1}}) {
        tagCanalData out{}, cmp{};
        int second = c.second;
        Source().GetCanalData(c.port, false, &out, &cmp, second);
        EXPECT_EQ(out.usCycleStr, c.frame) << c.port << ' ' << c.second;
        EXPECT_EQ(cmp.usCycleStr, c.before) << c.port << ' ' << c.second;
    }
    EXPECT_EQ(Source().GetTwoCanalDataCountByReg(), 2u);
}

TEST_F(WidgetsFixture, ArchiveHoldsSessionsOfSeveralKindsAndEmptyFolders) {
    const CString root = WriteArchive();
    int sessions = 0;
    const DWORD all = CDataD::GetFilesLengthNew(root, &sessions, 0xFFFFFFFF);
    EXPECT_EQ(sessions, 8); // the folder without a set-up counts under the unknown kind
    EXPECT_GT(all, 35000u);
    CDataD::GetFilesLengthNew(root, &sessions, 1u << 3);
    EXPECT_EQ(sessions, 2); // statistics: one big, one small
    for (int i = 0; i < widgets_fixture::kEmptyFolderCount; ++i)
        EXPECT_TRUE(std::filesystem::is_empty(CardFolder() + "/Korvane/E1/DATA/2026_12/" +
                                              widgets_fixture::kEmptyFolders[i]));
    EXPECT_TRUE(CL::PathIsSeance(ArchivePath("2026_12/2026_12_14/10_00_00")));
}

TEST_F(WidgetsFixture, FurtherCardsAreListedAsStorageCards) {
    AddCard("SD_CARD2");
    CArray<CString, CString> cards;
    CL::GetStorageCardS(&cards);
    ASSERT_EQ(cards.GetSize(), 2);
    EXPECT_TRUE((cards[0] == u"\\SD_CARD2") != (cards[1] == u"\\SD_CARD2"));
}

} // namespace
