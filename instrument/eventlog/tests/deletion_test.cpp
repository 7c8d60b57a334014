#include "log_fixture.h"

#include "DelLogDlg.h"
#include "TobrixResources.h"

#include <platform/datetime.h>
#include <platform/dialog.h>

#include <platform/dc.h>
#include <platform/msgbox.h>
#include <platform/msgbox_ui.h>
#include <platform/raster.h>

using namespace tobrix_test;

namespace {

std::vector<BYTE> operator+(std::vector<BYTE> a, const std::vector<BYTE>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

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
    void TearDown() override {
        CDelLogDlg::SetWriter(nullptr);
        tobrix::SetReader(nullptr);
    }
    static void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Bytes from..to of a file read at set-up.
    static std::vector<BYTE> Part(const std::vector<BYTE>& bytes, std::size_t from, std::size_t to) {
        return {bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(to)};
    }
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

// The result box, shown as a window, shows its whole caption: the caption
// strip on the screen holds the title as the title drawn alone, neither cut
// by the close box nor by the box's edge.
TEST_F(Deletion, TheResultBoxShowsItsWholeCaption) {
    q5::ui::UseWindowedMessageBoxes(true);
    const std::u16string title = u"Удаление данных";
    const int height = ::GetSystemMetrics(SM_CYCAPTION);
    // The title alone, as the frame paints it from 4 pixels in.
    auto alone = std::make_shared<q5::Raster>(600, height);
    HDC own = q5::CreateRasterDC(alone);
    RECT all{0, 0, 600, height};
    HBRUSH back = ::CreateSolidBrush(::GetSysColor(COLOR_ACTIVECAPTION));
    ::FillRect(own, &all, back);
    ::DeleteObject(back);
    ::SelectObject(own, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(own, TRANSPARENT);
    ::SetTextColor(own, ::GetSysColor(COLOR_CAPTIONTEXT));
    SIZE extent{};
    ::GetTextExtentPoint32(own, title.c_str(), int(title.size()), &extent);
    RECT text{4, 0, 600, height};
    ::DrawText(own, title.c_str(), int(title.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    std::u16string caption;
    int differing = -1, ink = 0;
    q5::ui::SetModalHook([&](HWND box, UINT) {
        ::UpdateWindow(box);
        caption = q5::GetWindowTitle(box);
        RECT r{};
        ::GetWindowRect(box, &r);
        HDC screen = ::GetDC(nullptr);
        differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 4 + int(extent.cx) + 2; ++x) {
                const COLORREF want = ::GetPixel(own, x, y);
                ink += want != ::GetSysColor(COLOR_ACTIVECAPTION);
                differing += ::GetPixel(screen, r.left + 1 + x, r.top + 1 + y) != want;
            }
        ::ReleaseDC(nullptr, screen);
        ::PostMessage(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(CDelLogDlg::DeleteRange(Packed(2026, 5, 5), Packed(2026, 5, 6)));
    q5::ui::SetModalHook(nullptr);
    q5::ui::UseWindowedMessageBoxes(false);
    ::DeleteDC(own);
    EXPECT_EQ(caption, title);
    EXPECT_GT(ink, 100);
    EXPECT_EQ(differing, 0);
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

// A torn record at the end of "error.log" and words that no record refers
// to at the end of "error.dat" are not written back, also when nothing is
// deleted, so that a record appended afterwards reads its own words.
TEST_F(Deletion, WritesBackOnlyWholeRecordsAndTheirWords) {
    const std::vector<BYTE> torn = {0x01, 0x00, 0xEA, 0x03}, spare = {9, 0, 0, 0, 8, 0, 0, 0, 7, 0};
    struct Case {
        int to;
        std::vector<BYTE> log, dat;
    } cases[] = {
        // Records 2 and 3 (words 2..4) go.
        {Packed(2026, 5, 6), Part(m_log, 0, 8) + Part(m_log, 24, 40), Part(m_dat, 0, 4) + Part(m_dat, 16, 28)},
        {Packed(2026, 5, 5), m_log, m_dat},
    };
    for (const Case& c : cases) {
        WriteBytes(LogPath(), m_log + torn);
        WriteBytes(DatPath(), m_dat + spare);
        q5::test::MessageBoxRecorder boxes;
        ASSERT_TRUE(CDelLogDlg::DeleteRange(Packed(2026, 5, 5), c.to));
        EXPECT_TRUE(HasOk(boxes));
        EXPECT_EQ(ReadBytes(LogPath()), c.log);
        EXPECT_EQ(ReadBytes(DatPath()), c.dat);
        Append({{1002, {77}, Packed(2026, 5, 8)}});
        CLogStatusList list;
        list.Load(-1, -1, true, false);
        const auto rows = Rows(list);
        ASSERT_EQ(rows.size(), c.log.size() / 8 + 1);
        EXPECT_EQ(rows.back(), CString(u"08/05/26 00:00:00 FRAME_DATA_OK lParam= 77"));
    }
}

// The smallest torn pair, its bytes and sizes written out by hand: one
// record of one word with half a record after it (12 bytes), and three words
// (12 bytes). Whether the range deletes nothing or another day, the whole
// record (8 bytes) and its one word (4 bytes) are all that stay.
TEST_F(Deletion, ATornPairKeepsItsWholeRecordAndItsWordOnly) {
    const int time = Packed(2026, 5, 7, 9);
    std::vector<BYTE> log = {1, 255, 0xEA, 0x03}; // one word, no source, message 1002
    for (int i = 0; i < 4; ++i)
        log.push_back(BYTE(unsigned(time) >> (8 * i)));
    const std::vector<BYTE> whole = log;
    log.insert(log.end(), {2, 255, 0xE9, 0x03}); // half of the next record
    const std::vector<BYTE> dat = {7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0};
    for (int to : {Packed(2026, 5, 5), Packed(2026, 5, 6)}) {
        WriteBytes(LogPath(), log);
        WriteBytes(DatPath(), dat);
        ASSERT_EQ(std::filesystem::file_size(LogPath()), 12u);
        q5::test::MessageBoxRecorder boxes;
        ASSERT_TRUE(CDelLogDlg::DeleteRange(Packed(2026, 5, 5), to));
        EXPECT_EQ(std::filesystem::file_size(LogPath()), 8u);
        EXPECT_EQ(std::filesystem::file_size(DatPath()), 4u);
        EXPECT_EQ(ReadBytes(LogPath()), whole);
        EXPECT_EQ(ReadBytes(DatPath()), (std::vector<BYTE>{7, 0, 0, 0}));
    }
}

// Fewer bytes than asked from either file: nothing is written.
TEST_F(Deletion, ReadFailureChangesNothing) {
    for (int failing : {1, 2}) { // the read of "error.log", of "error.dat"
        int reads = 0;
        tobrix::SetReader([&](HANDLE h, void* data, DWORD size, DWORD* got) -> BOOL {
            return ReadFile(h, data, ++reads == failing ? size / 2 : size, got, nullptr);
        });
        q5::test::MessageBoxRecorder boxes;
        EXPECT_FALSE(CDelLogDlg::DeleteRange(Packed(2026, 5, 5), Packed(2026, 5, 6)));
        EXPECT_EQ(reads, failing);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Texts()[0], u"Error reading data File");
        ExpectUnchanged();
    }
}

// A log longer than the viewer reads, or records that refer to more words
// than the writer gives that many, are left as they are, and the long log
// is not read at all.
TEST_F(Deletion, LogBeyondTheBoundIsLeftAsItIs) {
    const std::u16string told = u"Журнал длиннее 1048576 записей: удаление невозможно, файлы не изменены";
    {
        std::filesystem::resize_file(LogPath(), std::uintmax_t(5 * kGiB));
        ReadCounter reads;
        q5::test::MessageBoxRecorder boxes;
        EXPECT_FALSE(CDelLogDlg::DeleteRange(Packed(2026, 5, 5), Packed(2026, 5, 6)));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Texts()[0], told);
        EXPECT_EQ(boxes.Boxes()[0].caption, u"Tobrix");
        EXPECT_EQ(reads.Bytes(), 0);
        EXPECT_EQ(std::filesystem::file_size(LogPath()), std::uintmax_t(5 * kGiB));
        EXPECT_EQ(ReadBytes(DatPath()), m_dat);
    }
    const std::size_t records = std::size_t(CLogStatusList::kMaxWords / 255 + 1);
    std::vector<BYTE> log;
    for (std::size_t i = 0; i < records; ++i) {
        const tagLF_StructMessage m{255, LF_NO_SOURCE, 1002, Packed(2026, 5, 5)};
        const auto* p = reinterpret_cast<const BYTE*>(&m);
        log.insert(log.end(), p, p + sizeof m);
    }
    WriteBytes(LogPath(), log);
    q5::test::MessageBoxRecorder boxes;
    EXPECT_FALSE(CDelLogDlg::DeleteRange(Packed(2026, 5, 5), Packed(2026, 5, 6)));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], told);
    EXPECT_EQ(ReadBytes(LogPath()), log);
    EXPECT_EQ(ReadBytes(DatPath()), m_dat);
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

// Either file a link to a file outside the instrument root: the deletion
// is refused and neither the target nor the other file changes.
TEST_F(Deletion, LinkedFilesAreNotRewrittenThroughTheLink) {
    const std::filesystem::path outside = std::filesystem::path(m_roots.Root()) / "outside.bin";
    for (const std::string& linked : {LogPath(), DatPath()}) {
        const bool isLog = linked == LogPath();
        WriteBytes(outside.string(), isLog ? m_log : m_dat);
        std::filesystem::remove(linked);
        std::filesystem::create_symlink(outside, linked);
        q5::test::MessageBoxRecorder boxes;
        EXPECT_FALSE(CDelLogDlg::DeleteRange(Packed(2000, 1, 1), Packed(2030, 1, 1)));
        EXPECT_FALSE(HasOk(boxes));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Texts()[0],
                  std::u16string(CString(u"Couldn't open  file ") +
                                 (isLog ? CLogStatusList::LogPath() : CLogStatusList::WordsPath())));
        EXPECT_EQ(ReadBytes(outside.string()), isLog ? m_log : m_dat);
        ExpectUnchanged();
        std::filesystem::remove(linked);
        WriteBytes(linked, isLog ? m_log : m_dat);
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

// Picked days past the ends of the 32-bit scale do not wrap round to days
// inside it: a range reaching far ahead deletes up to the scale's end, one
// lying wholly out there deletes nothing (not the days it would wrap to).
TEST_F(Deletion, DaysPickedBeyondTheScaleDoNotWrapRound) {
    tobrix::RegisterResources();
    Append({{1002, {8}, Packed(2006, 6, 1)}});
    struct Case {
        SYSTEMTIME from, to;
        long rows;
    } cases[] = {
        {{2140, 1, 0, 1, 0, 0, 0, 0}, {2141, 1, 0, 1, 0, 0, 0, 0}, 6},
        {{2026, 5, 0, 5, 0, 0, 0, 0}, {2100, 1, 0, 1, 0, 0, 0, 0}, 2},
        {{1601, 1, 0, 1, 0, 0, 0, 0}, {2026, 5, 0, 5, 0, 0, 0, 0}, 4},
    };
    const std::vector<BYTE> log = ReadBytes(LogPath()), dat = ReadBytes(DatPath());
    for (Case& c : cases) {
        WriteBytes(LogPath(), log);
        WriteBytes(DatPath(), dat);
        q5::test::MessageBoxRecorder boxes;
        q5::ui::SetModalHook([&](HWND dialog, UINT) {
            ::SendDlgItemMessage(dialog, CDelLogDlg::IDC_FROM, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&c.from));
            ::SendDlgItemMessage(dialog, CDelLogDlg::IDC_TO, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&c.to));
            ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(CDelLogDlg::IDC_DELETE, BN_CLICKED), 0);
            ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        CDelLogDlg dialog;
        dialog.DoModal();
        q5::ui::SetModalHook(nullptr);
        EXPECT_TRUE(HasOk(boxes)) << c.from.wYear;
        CLogStatusList list;
        list.Load(-1, -1, true, false);
        EXPECT_EQ(list.GetCount(), c.rows) << c.from.wYear << " " << c.to.wYear;
    }
}

} // namespace
