/*
 * Drives the log dialog as a user would: clicks are injected at screen positions, messages are
 * pumped and time is moved by hand, and the outcome is read from the controls, the list and the
 * recorded message boxes. The Viewer fixture opens the dialog over fresh log files; a test then
 * appends records and clicks. When following, it also has to call Tick, because the list is read
 * on the timer and not on the click. Deletion is called beside the open dialog to show when the
 * viewer holds the files. The last test opens dialogs of its own, so that it can turn the screen
 * first.
 */
#include "log_fixture.h"

#include "DelLogDlg.h"
#include "LOGDlg.h"
#include "TobrixResources.h"

#include <platform/clock.h>
#include <platform/msgbox.h>
#include <platform/screen.h>

#include <filesystem>
#include <fstream>

using namespace tobrix_test;

namespace {

// The manual clock, moved on by the table's short pause while it paints
// (the only Sleep on this thread), so that painting never waits.
class PaintingClock : public q5::ScopedManualClock {
public:
    void SleepMs(std::uint32_t ms) override { Advance(ms); }
};

class Viewer : public LogFiles {
protected:
    // The order matters: the files come first, then the resources, from which Create takes the
    // dialog by its IDD. A failed ASSERT here keeps the test body from running with no window.
    void SetUp() override {
        LogFiles::SetUp();
        tobrix::RegisterResources();
        ASSERT_TRUE(m_dlg.Create(CLOGDlg::IDD));
        m_dlg.ShowWindow(SW_SHOW);
        PumpAll();
    }
    void TearDown() override {
        m_dlg.DestroyWindow();
        PumpAll();
    }
    // A user's click in the middle of the control.
    void Click(UINT id) {
        CRect r;
        m_dlg.GetDlgItem(id)->GetWindowRect(&r);
        // The click is aimed at a point of the screen, not sent to the control, and takes effect
        // only once the messages are pumped.
        q5::ui::InjectClick(r.CenterPoint().x, r.CenterPoint().y);
        PumpAll();
    }
    // Moves the clock by one timer period; the timer's work is then done inside PumpAll.
    void Tick() {
        m_clock.Advance(CLOGDlg::kTimerMs);
        PumpAll();
    }
    CString Label() {
        CString text;
        m_dlg.GetDlgItem(CLOGDlg::IDC_LABEL)->GetWindowText(text);
        return text;
    }
    CString Row(long row) {
        CString text;
        m_dlg.List()->GetText(row, text);
        return text;
    }
    // Reads the button itself, so tests can compare what the user sees with the dialog's own
    // Following().
    bool Checked() { return ::SendDlgItemMessage(m_dlg.m_hWnd, CLOGDlg::IDC_FOLLOW, BM_GETCHECK, 0, 0) == BST_CHECKED; }

    // Declared before the dialog, so it is made first and destroyed last, and the dialog lives
    // wholly under the manual clock.
    PaintingClock m_clock;
    CLOGDlg m_dlg;
};

TEST_F(Viewer, ReadsNothingBeforeAFilterAndLabelsIt) {
    Append({{1002, {1}}, {2100, {}, Packed(2026, 5, 5, 13), 13}});
    // There is no list object until the first filter is applied.
    EXPECT_EQ(m_dlg.List(), nullptr);
    EXPECT_EQ(::SendDlgItemMessage(m_dlg.m_hWnd, CLOGDlg::IDC_SOURCE, CB_GETCURSEL, 0, 0), 16);
    EXPECT_EQ(::SendDlgItemMessage(m_dlg.m_hWnd, CLOGDlg::IDC_SOURCE, CB_GETCOUNT, 0, 0), CLF::GetLogSourceElements());
    q5::test::MessageBoxRecorder boxes;
    Click(CLOGDlg::IDC_INCLUDE);
    ASSERT_NE(m_dlg.List(), nullptr);
    EXPECT_EQ(m_dlg.List()->GetCount(), 2);
    EXPECT_EQ(Label(), CString(u"Показать все"));
    struct Case {
        int category;
        UINT button;
        const char16_t* label;
        long rows;
    } cases[] = {
        {1, CLOGDlg::IDC_INCLUDE, u"Включая FTDI драйвер", 1},
        {3, CLOGDlg::IDC_EXCLUDE, u"Исключая Остальные", 1},
        {2, CLOGDlg::IDC_INCLUDE, u"Включая WAVE потоки", 1},
        {4, CLOGDlg::IDC_INCLUDE, u"Показать все", 0},
    };
    // The source stays at entry 16 throughout. The last case leaves no rows, which brings up the
    // single message box checked at the end.
    for (const Case& c : cases) {
        ::SendDlgItemMessage(m_dlg.m_hWnd, CLOGDlg::IDC_CATEGORY, CB_SETCURSEL, WPARAM(c.category), 0);
        Click(c.button);
        EXPECT_EQ(Label(), CString(c.label));
        EXPECT_EQ(m_dlg.List()->GetCount(), c.rows) << c.category;
    }
    // Source 13 chosen: its one record.
    ::SendDlgItemMessage(m_dlg.m_hWnd, CLOGDlg::IDC_SOURCE, CB_SETCURSEL, 13, 0);
    // Category 4 is still selected, and now the source decides: entry 16 matched neither record,
    // entry 13 finds the one written with source 13.
    Click(CLOGDlg::IDC_INCLUDE);
    EXPECT_EQ(m_dlg.List()->GetCount(), 1);
    const auto texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], u"Данные отсутствуют");
    EXPECT_EQ(boxes.Boxes()[0].caption, u"VIEW");
}

TEST_F(Viewer, FollowsAppendedRecordsWithoutReloading) {
    Append({{1002, {1}}, {1002, {2}}});
    Click(CLOGDlg::IDC_FOLLOW);
    ASSERT_TRUE(Checked());
    ASSERT_TRUE(m_dlg.Following());
    // The click only starts following; the first reading waits for the timer.
    EXPECT_EQ(m_dlg.List(), nullptr);
    Tick();
    ASSERT_NE(m_dlg.List(), nullptr);
    ASSERT_EQ(m_dlg.List()->GetCount(), 2);
    // An earlier record changed in place is not read again by a tick.
    {
        // Opened for both reading and writing, so the file is not truncated and only its first
        // word changes, from 1 to 99. Row 0 still showing 1 after the tick proves that old records
        // were not read again.
        std::fstream dat(DatPath(), std::ios::binary | std::ios::in | std::ios::out);
        const int changed = 99;
        dat.write(reinterpret_cast<const char*>(&changed), sizeof changed);
    }
    Append({{1002, {3}}});
    Tick();
    ASSERT_EQ(m_dlg.List()->GetCount(), 3);
    EXPECT_EQ(Row(0), CString(u"05/05/26 12:00:00 FRAME_DATA_OK lParam= 1"));
    EXPECT_EQ(Row(2), CString(u"05/05/26 12:00:00 FRAME_DATA_OK lParam= 3"));
    // The newest row is on the last page.
    EXPECT_GE(m_dlg.Table().GetTop() + m_dlg.Table().GetRowCount(), 3);
}

TEST_F(Viewer, RemovedFilesEndFollowing) {
    Append({{1002, {1}}});
    Click(CLOGDlg::IDC_FOLLOW);
    Tick();
    ASSERT_EQ(m_dlg.List()->GetCount(), 1);
    q5::test::MessageBoxRecorder boxes;
    std::filesystem::remove(LogPath());
    std::filesystem::remove(DatPath());
    Tick();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"Не удалось открыть Файлы ! Проверьте их наличие на КПК! ");
    // The type also carries the button bits, so the icon is masked out before comparing.
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONERROR));
    EXPECT_FALSE(Checked());
    EXPECT_FALSE(m_dlg.Following());
    // Following has ended, so another tick must not repeat the error.
    Tick();
    EXPECT_EQ(boxes.Count(), 1u);
}

// A log longer than the list reads: the first records are shown and the
// user is told so once for each reading, not at every tick.
TEST_F(Viewer, HugeLogIsShownToTheBoundWithItsMessage) {
    Append({{1002, {1}}});
    std::filesystem::resize_file(LogPath(), std::uintmax_t(5 * kGiB));
    q5::test::MessageBoxRecorder boxes;
    Click(CLOGDlg::IDC_INCLUDE);
    EXPECT_EQ(m_dlg.List()->GetCount(), CLogStatusList::kMaxRecords);
    EXPECT_EQ(Row(0), CString(u"05/05/26 12:00:00 FRAME_DATA_OK lParam= 1"));
    const std::u16string told = u"Журнал длиннее, чем может показать программа: показаны первые 1048576 записей";
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], told);
    EXPECT_EQ(boxes.Boxes()[0].caption, u"VIEW");
    Click(CLOGDlg::IDC_FOLLOW);
    Tick();
    Tick();
    // One box came from the include click and one from the first tick, which read the log anew;
    // the second tick found nothing to add and stayed silent.
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Texts()[1], told);
    EXPECT_TRUE(m_dlg.Following());
}

TEST_F(Viewer, FollowingHoldsTheFilesAgainstDeletion) {
    Append({{1002, {1}, Packed(2026, 5, 5)}});
    Click(CLOGDlg::IDC_FOLLOW);
    Tick();
    const auto before = ReadBytes(LogPath());
    q5::test::MessageBoxRecorder boxes;
    // The record lies inside the range, so only the viewer's hold on the files stops the deletion,
    // which must leave the log byte for byte as it was.
    EXPECT_FALSE(CDelLogDlg::DeleteRange(Packed(2026, 5, 5), Packed(2026, 5, 6)));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], std::u16string(CString(u"Couldn't open  file ") + CLogStatusList::LogPath()));
    EXPECT_EQ(ReadBytes(LogPath()), before);
}

// Following switched off lets go of the files: a deletion then goes ahead,
// and following again reads the rewritten log afresh.
TEST_F(Viewer, FollowingSwitchedOffLetsTheDeletionWork) {
    Append({{1002, {1}, Packed(2026, 5, 5)}, {1002, {2}, Packed(2026, 5, 6)}});
    Click(CLOGDlg::IDC_FOLLOW);
    Tick();
    ASSERT_EQ(m_dlg.List()->GetCount(), 2);
    Click(CLOGDlg::IDC_FOLLOW);
    ASSERT_FALSE(Checked());
    q5::test::MessageBoxRecorder boxes;
    // The upper end is not part of the range: the record at midnight on 6 May stays while the one
    // on 5 May goes.
    EXPECT_TRUE(CDelLogDlg::DeleteRange(Packed(2026, 5, 5), Packed(2026, 5, 6)));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"OK");
    Click(CLOGDlg::IDC_FOLLOW);
    Tick();
    ASSERT_EQ(m_dlg.List()->GetCount(), 1);
    // The word 2 shows that "error.dat" was rewritten along with the log; with the old words this
    // row would show 1.
    EXPECT_EQ(Row(0), CString(u"06/05/26 00:00:00 FRAME_DATA_OK lParam= 2"));
}

// Turns the screen for its lifetime (1: a quarter turn, portrait).
class TurnedScreen {
public:
    explicit TurnedScreen(DWORD orientation) { Turn(orientation); }
    // Goes back to 0 and not to the orientation found before, so nested objects leave the screen
    // unturned whichever way they turned it.
    ~TurnedScreen() { Turn(0); }
    TurnedScreen(const TurnedScreen&) = delete;
    TurnedScreen& operator=(const TurnedScreen&) = delete;

private:
    static void Turn(DWORD orientation) {
        DEVMODEW mode{};
        mode.dmSize = sizeof mode;
        // Names the one member that counts, so the zeros in the rest of the mode are not taken as
        // settings.
        mode.dmFields = DM_DISPLAYORIENTATION;
        mode.dmDisplayOrientation = orientation;
        ::ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr);
    }
};

// On either screen, opened on it or turned to it while open, every control
// of the top row and the label lie inside the window, clear of one another
// and of the table, so that each can be clicked.
TEST_F(LogFiles, EveryControlFitsBesideTheOthersOnEitherScreen) {
    tobrix::RegisterResources();
    const UINT ids[] = {CLOGDlg::IDC_CATEGORY, CLOGDlg::IDC_SOURCE, CLOGDlg::IDC_INCLUDE, CLOGDlg::IDC_EXCLUDE,
                        CLOGDlg::IDC_FOLLOW,   CLOGDlg::IDC_DELETE, CLOGDlg::IDC_CLEAR,   CLOGDlg::IDC_LABEL,
                        CLOGDlg::IDC_SCROLL,   CLOGDlg::IDC_UP,     CLOGDlg::IDC_DOWN};
    auto expectFitting = [&](CLOGDlg& dlg, bool portrait, const char* when) {
        CRect client;
        dlg.GetClientRect(&client);
        EXPECT_EQ(client.Width() < client.Height(), portrait) << when;
        CRect window;
        dlg.GetWindowRect(&window);
        EXPECT_EQ(window.Width(), GetSystemMetrics(SM_CXSCREEN)) << when;
        std::vector<CRect> rects;
        for (UINT id : ids) {
            CRect r;
            dlg.GetDlgItem(id)->GetWindowRect(&r);
            // Window rectangles are in screen coordinates and have to be converted before they are
            // compared with the client area.
            dlg.ScreenToClient(&r);
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                << id << " at " << r.left << "," << r.top << ".." << r.right << "," << r.bottom << " " << when;
            rects.push_back(r);
        }
        // The dropped list of sources shows the longest name whole, on the screen.
        CRect source;
        dlg.GetDlgItem(CLOGDlg::IDC_SOURCE)->GetWindowRect(&source);
        const int dropped = int(::SendDlgItemMessage(dlg.m_hWnd, CLOGDlg::IDC_SOURCE, CB_GETDROPPEDWIDTH, 0, 0));
        CClientDC dc(dlg.GetDlgItem(CLOGDlg::IDC_SOURCE));
        // A new device context has a default font, so the control's own font is selected to
        // measure the name as it is drawn; the old one is put back before the context goes.
        CFont* old = dc.SelectObject(dlg.GetDlgItem(CLOGDlg::IDC_SOURCE)->GetFont());
        const int longest = int(dc.GetTextExtent(CString(u"FT_SetMPSSE - SetBitMode")).cx);
        dc.SelectObject(old);
        // A scroll bar takes its width from the list, so the text needs that much more.
        EXPECT_GE(dropped, longest + GetSystemMetrics(SM_CXVSCROLL)) << when;
        EXPECT_LE(source.left + dropped, GetSystemMetrics(SM_CXSCREEN)) << when;
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                CRect both;
                // Tells of an overlap only when the shared area is not empty, so controls may
                // touch along an edge. Starting j at i + 1 tests each pair once.
                EXPECT_FALSE(both.IntersectRect(&rects[i], &rects[j])) << ids[i] << " over " << ids[j] << " " << when;
            }
    };
    for (DWORD orientation : {0u, 1u}) {
        CLOGDlg dlg;
        {
            TurnedScreen screen(orientation);
            ASSERT_TRUE(dlg.Create(CLOGDlg::IDD));
            dlg.ShowWindow(SW_SHOW);
            PumpAll();
            expectFitting(dlg, orientation == 1u, "opened");
            // Turns the screen the other way while the dialog is open. At the end of the block
            // both objects turn it to 0, so the last check expects landscape in both rounds.
            TurnedScreen turned(1u - orientation);
            PumpAll();
            expectFitting(dlg, orientation == 0u, "turned");
        }
        PumpAll();
        expectFitting(dlg, false, "turned back");
        dlg.DestroyWindow();
        PumpAll();
    }
}

} // namespace
