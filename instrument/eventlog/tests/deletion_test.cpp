#include "log_fixture.h"

#include "DelLogDlg.h"
#include "TobrixResources.h"

#include <platform/datetime.h>
#include <platform/dialog.h>

#include <platform/msgbox.h>

using namespace tobrix_test;

namespace {

class Deletion : public LogFiles {
protected:
    void SetUp() override {
        LogFiles::SetUp();
        Append({{1002, {1}, Packed(2026, 5, 4, 23, 59, 59)},
                {1001, {2, 3}, Packed(2026, 5, 5, 0, 0, 0)},
                {1002, {4}, Packed(2026, 5, 5, 23, 59, 59)},
                {1003, {5, 6}, Packed(2026, 5, 6, 0, 0, 0)},
                {1002, {7}, Packed(2026, 5, 7, 9)}});
        m_log = ReadBytes(LogPath());
        m_dat = ReadBytes(DatPath());
    }
    void TearDown() override { CDelLogDlg::SetWriter(nullptr); }
    void ExpectUnchanged() {
        EXPECT_EQ(ReadBytes(LogPath()), m_log);
        EXPECT_EQ(ReadBytes(DatPath()), m_dat);
    }
    static bool HasOk(const q5::test::MessageBoxRecorder& boxes) {
        for (const auto& b : boxes.Boxes())
            if (b.text == u"OK" && b.caption == u"Удаление данных")
                return true;
        return false;
    }
    std::vector<BYTE> m_log, m_dat;
};

TEST_F(Deletion, RemovesExactlyTheDaysInRangeWithTheirWords) {
    q5::test::MessageBoxRecorder boxes;
    ASSERT_TRUE(CDelLogDlg::DeleteRange(Packed(2026, 5, 5), Packed(2026, 5, 6)));
    EXPECT_TRUE(HasOk(boxes));
    CLogStatusList list;
    list.Load(-1, -1, true, false);
    const auto rows = Rows(list);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], CString(u"04/05/26 23:59:59 FRAME_DATA_OK lParam= 1"));
    EXPECT_NE(rows[1].Find(u"06/05/26 00:00:00"), -1);
    EXPECT_NE(rows[1].Find(u"= 5, iPrev=6"), -1);
    EXPECT_EQ(rows[2], CString(u"07/05/26 09:00:00 FRAME_DATA_OK lParam= 7"));
    EXPECT_EQ(ReadBytes(DatPath()).size(), 4u * 4);
}

TEST_F(Deletion, WrongOrderOrEqualDatesChangeNothing) {
    {
        q5::test::MessageBoxRecorder boxes;
        EXPECT_FALSE(CDelLogDlg::DeleteRange(Packed(2026, 5, 6), Packed(2026, 5, 5)));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, u"Неправильно заданы времена ?");
        EXPECT_EQ(boxes.Boxes()[0].caption, u"Tobrix");
    }
    ExpectUnchanged();
    q5::test::MessageBoxRecorder boxes;
    EXPECT_TRUE(CDelLogDlg::DeleteRange(Packed(2026, 5, 5), Packed(2026, 5, 5)));
    EXPECT_TRUE(HasOk(boxes));
    ExpectUnchanged();
}

TEST_F(Deletion, FailuresLeaveBothFilesAsTheyWereWithoutOk) {
    const CString logPath = CLogStatusList::LogPath();
    const CString datPath = CLogStatusList::WordsPath();
    struct Case {
        int failingWrite; // 1: "error.log", 2: "error.dat"
        CString message;
    } cases[] = {{1, CString(u"Couldn't create  file ") + logPath}, {2, CString(u"Couldn't create  file ") + datPath}};
    for (const Case& c : cases) {
        int writes = 0;
        CDelLogDlg::SetWriter([&](HANDLE h, const void* data, DWORD size, DWORD* written) -> BOOL {
            if (++writes == c.failingWrite) {
                *written = size / 2;
                return FALSE;
            }
            return WriteFile(h, data, size, written, nullptr);
        });
        q5::test::MessageBoxRecorder boxes;
        EXPECT_FALSE(CDelLogDlg::DeleteRange(Packed(2026, 5, 5), Packed(2026, 5, 6)));
        EXPECT_FALSE(HasOk(boxes));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Texts()[0], std::u16string(c.message));
        ExpectUnchanged();
    }
}

TEST_F(Deletion, FilesHeldByAReaderCannotBeOpened) {
    for (const CString& held : {CLogStatusList::LogPath(), CLogStatusList::WordsPath()}) {
        const HANDLE h = CreateFileW(held, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        q5::test::MessageBoxRecorder boxes;
        EXPECT_FALSE(CDelLogDlg::DeleteRange(Packed(2026, 5, 5), Packed(2026, 5, 6)));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Texts()[0], std::u16string(CString(u"Couldn't open  file ") + held));
        CloseHandle(h);
        ExpectUnchanged();
    }
}

TEST_F(Deletion, MissingFilesDoNothing) {
    std::filesystem::remove(DatPath());
    q5::test::MessageBoxRecorder boxes;
    EXPECT_FALSE(CDelLogDlg::DeleteRange(Packed(2026, 5, 5), Packed(2026, 5, 6)));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(ReadBytes(LogPath()), m_log);
}

// The dialog itself: its two pickers give the days, its button deletes.
TEST_F(Deletion, DialogDeletesTheDaysOfItsPickers) {
    tobrix::RegisterResources();
    q5::test::MessageBoxRecorder boxes;
    UINT seen = 0;
    q5::ui::SetModalHook([&](HWND dialog, UINT id) {
        seen = id;
        SYSTEMTIME from{2026, 5, 0, 5, 0, 0, 0, 0};
        SYSTEMTIME to{2026, 5, 0, 6, 0, 0, 0, 0};
        ::SendDlgItemMessage(dialog, CDelLogDlg::IDC_FROM, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&from));
        ::SendDlgItemMessage(dialog, CDelLogDlg::IDC_TO, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&to));
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(CDelLogDlg::IDC_DELETE, BN_CLICKED), 0);
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    CDelLogDlg dialog;
    dialog.DoModal();
    q5::ui::SetModalHook(nullptr);
    EXPECT_EQ(seen, CDelLogDlg::IDD);
    EXPECT_TRUE(HasOk(boxes));
    CLogStatusList list;
    list.Load(-1, -1, true, false);
    EXPECT_EQ(list.GetCount(), 3);
}

} // namespace
