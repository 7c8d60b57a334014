// The help window on the headless screen, over the pieces it is built from.
#include "HelpResources.h"
#include "HelpTestFiles.h"
#include "HelpTesting.h"
#include "HelpUtil.h"
#include "LumetraDlg.h"

#include <PrintTesting.h>

#include <platform/codepage.h>
#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Gives each test its own temporary roots, a large screen and the help resources. A test installs
// the help set first if it needs one, then does its checks inside Run, while the window exists.
class HelpWindow : public ::testing::Test {
protected:
    HelpWindow() {
        q5::SetScreenSize(1280, 1024);
        RegisterHelpResources(Q5_BIN_DIR);
    }
    // The modal hook and the screen size outlive the fixture, so both are put back for the tests
    // that follow.
    ~HelpWindow() override {
        q5::ui::SetModalHook(nullptr);
        q5::SetScreenSize(640, 480);
    }
    // Copies the help content to the place where a window started with C:\Apps looks for it. It
    // has to come before Run; a test that leaves it out gets a window without an index.
    void InstallSet() {
        const std::string target = q5::MapPath(u"C:\\Apps") + "/Lumetra";
        std::filesystem::create_directories(target);
        std::filesystem::copy(kHelpContent, target, std::filesystem::copy_options::recursive);
    }
    // Runs the window modally; inside runs while it is up.
    void Run(const CString& commandLine, const std::function<void(CLumetraDlg&)>& inside) {
        // The dialog lives as long as this call, so references to it or its parts must not be kept
        // for use after Run.
        CLumetraDlg dlg(u"C:\\Apps", commandLine, &ReadKey);
        RunHelpWindow(dlg, inside);
    }
    q5::test::TempRoots m_roots;
};

TEST_F(HelpWindow, ShowsTheStartTopic) {
    InstallSet();
    q5::test::MessageBoxRecorder boxes;
    Run(u"WinMain", [&](CLumetraDlg& dlg) {
        EXPECT_EQ(dlg.Navigator().m_strParts[dlg.Navigator().m_nCurPart], CString(u"WinMain"));
        EXPECT_GT(dlg.Page().m_nTexts, 3);
        EXPECT_EQ(dlg.Pictures().m_nPictures, 1);
        // Naming a file in Q5_HELP_SCREENSHOT saves the screen while the window is still up. No
        // check depends on it.
        if (const char* out = std::getenv("Q5_HELP_SCREENSHOT"))
            q5::ui::SaveScreenPng(out);
    });
    // Counted after Run, so a box raised while the window closes is noticed too.
    EXPECT_EQ(boxes.Count(), 0u);
}

// F5 prints the part shown, F6 every part of the index, each through the
// print dialog (scripted to the PDF printer); the part stays shown.
TEST_F(HelpWindow, F5AndF6PrintThroughThePrintDialog) {
    InstallSet();
    q5::test::MessageBoxRecorder boxes;
    int dialogs = 0;
    // Hands the key straight to PreTranslateMessage instead of posting it, so the print job is
    // over when press returns and the PDF can be read at once.
    auto press = [](CLumetraDlg& dlg, WPARAM key) {
        MSG msg{dlg.m_hWnd, WM_KEYDOWN, key, 0, 0, {}};
        static_cast<CWnd&>(dlg).PreTranslateMessage(&msg);
    };
    std::vector<q5::test::PdfPage> part, all;
    Run(u"WinMain", [&](CLumetraDlg& dlg) {
        // The answer to the print dialog has to be set up before the key, because the dialog runs
        // inside the key's handling. The callback counts how often a dialog came up.
        q5::test::ChoosePdfPrinter(u"\\part.pdf", [&](HWND) { ++dialogs; });
        press(dlg, KEY_F5);
        part = q5::test::ReadPdfWords(m_roots.Instrument() + "/part.pdf");
        q5::test::ChoosePdfPrinter(u"\\all.pdf", [&](HWND) { ++dialogs; });
        press(dlg, KEY_F6);
        all = q5::test::ReadPdfWords(m_roots.Instrument() + "/all.pdf");
        EXPECT_EQ(dlg.Navigator().m_strParts[dlg.Navigator().m_nCurPart], CString(u"WinMain"));
        EXPECT_GT(dlg.Page().m_nTexts, 3) << "the part is shown again";
    });
    EXPECT_EQ(dialogs, 2) << "every job asks for the printer";
    // The part shown takes a page or two of the set's many.
    ASSERT_GE(part.size(), 1u);
    // ASSERT and not EXPECT, since part[0] and all[1] are indexed below.
    ASSERT_GT(all.size(), 3u);
    EXPECT_LE(part.size(), 2u);
    EXPECT_NE(part[0].Find("Главное"), nullptr) << part[0].Text();
    // "Синий" belongs to another part of the set, so it marks whether a job went beyond the part
    // shown: absent here, required in the F6 job.
    for (const auto& page : part)
        EXPECT_EQ(page.Find("Синий"), nullptr) << "only the part shown";
    // Looks for a word on any page of the F6 job, as the page a part falls on depends on the
    // layout.
    auto printed = [&](const char* word) {
        for (const auto& page : all)
            if (page.Find(word))
                return true;
        return false;
    };
    EXPECT_TRUE(printed("Главное"));
    EXPECT_TRUE(printed("Синий")) << "the help part, last in the index";
    EXPECT_NE(all[1].Find("Стр."), nullptr);
    EXPECT_EQ(boxes.Count(), 0u);
}

// A PDF that cannot be written is said, not passed over as printed: a
// folder that is not there (the document cannot start) and a full disk
// (the document cannot be finished).
TEST_F(HelpWindow, APrintThatCannotBeWrittenIsSaid) {
    InstallSet();
    // A file on a full disk: every write fails as there.
    std::filesystem::create_symlink("/dev/full", m_roots.Instrument() + "/full.pdf");
    q5::test::MessageBoxRecorder boxes;
    Run(u"WinMain", [&](CLumetraDlg& dlg) {
        MSG msg{dlg.m_hWnd, WM_KEYDOWN, KEY_F5, 0, 0, {}};
        // First failure: the folder is missing, so the job stops at StartDoc with a single box.
        q5::test::ChoosePdfPrinter(u"\\missing\\part.pdf");
        static_cast<CWnd&>(dlg).PreTranslateMessage(&msg);
        EXPECT_EQ(boxes.Count(), 1u);
        q5::test::ChoosePdfPrinter(u"\\full.pdf");
        static_cast<CWnd&>(dlg).PreTranslateMessage(&msg);
        // Three boxes by now: the StartDoc error, the question about replacing the existing file,
        // and the EndDoc error. That is why the second failure is read at index 2.
        ASSERT_EQ(boxes.Count(), 3u) << "the save dialog asks to replace the file first";
        EXPECT_NE(boxes.Texts()[0].find(u"cannot open the device or file"), std::u16string::npos);
        EXPECT_NE(boxes.Texts()[0].find(u"StartDoc"), std::u16string::npos);
        EXPECT_NE(boxes.Texts()[2].find(u"cannot write"), std::u16string::npos);
        EXPECT_NE(boxes.Texts()[2].find(u"EndDoc"), std::u16string::npos);
        EXPECT_GT(dlg.Page().m_nTexts, 3) << "the part stays shown";
    });
    // The failed job must not have created the missing folder on its way.
    EXPECT_FALSE(std::filesystem::exists(m_roots.Instrument() + "/missing"));
}

// A resize lays the page out again for the new width; a maximize does not,
// and the restore after it does.
TEST_F(HelpWindow, AResizeReBreaksTheTextAndAMaximizeDoesNot) {
    InstallSet();
    q5::test::MessageBoxRecorder boxes;
    Run(u"WinMain", [&](CLumetraDlg& dlg) {
        // Measures the first text window, whose width follows the width the page was laid out for.
        auto textWidth = [&] {
            CRect r;
            dlg.TextWindow(0)->GetWindowRect(&r);
            return r.Width();
        };
        const int placed = textWidth();
        // Narrow on purpose: at 500 of the screen's 1280 pixels, a layout redone by the maximize
        // would give a clearly wider text, and the comparison below would fail.
        dlg.MoveWindow(0, 0, 500, 600);
        const int narrow = textWidth();
        EXPECT_LT(narrow, placed);
        dlg.ShowWindow(SW_MAXIMIZE);
        EXPECT_TRUE(dlg.IsZoomed());
        EXPECT_EQ(textWidth(), narrow) << "a maximize keeps the layout";
        dlg.ShowWindow(SW_RESTORE);
        EXPECT_FALSE(dlg.IsZoomed());
        EXPECT_EQ(textWidth(), narrow) << "laid out again at the restored size";
        // Widening must also lay the page out again, so the equal widths above cannot come from a
        // layout that got stuck.
        dlg.MoveWindow(0, 0, 900, 600);
        EXPECT_GT(textWidth(), narrow);
    });
    EXPECT_EQ(boxes.Count(), 0u);
}

// Setting the bars again where nothing moves leaves the page as drawn; a
// scroll step moves the drawn page with its text windows and paints only
// what it uncovered, and the screen is then what a whole repaint gives.
TEST_F(HelpWindow, AScrollByNothingRedrawsNothingAndAStepShowsWhatARepaintShows) {
    InstallSet();
    const std::string set = q5::MapPath(u"C:\\Apps") + "/Lumetra";
    // A part needs both an entry in the index and its file under Text, and both must be on disk
    // before the window reads them.
    std::ofstream(set + "/Index.txt", std::ios::app) << "PartFF=Long\r\n"; // after every part of the set
    std::ofstream part(set + "/Text/Long.txt", std::ios::binary);
    for (int i = 0; i < 80; ++i)
        part << "<\\P1 />Paragraph " << i << " of the long page.\r\n";
    // Closing flushes the stream; otherwise the window could read a part cut short.
    part.close();
    q5::test::MessageBoxRecorder boxes;
    Run(u"Long", [&](CLumetraDlg& dlg) {
        CScrollWnd& scroll = dlg.m_wndScroll;
        // The loop goes two lines down before it goes up, so the page must have more than two
        // lines of room or a step would move nothing.
        ASSERT_GT(scroll.GetScrollLimit(SB_VERT), 2 * scroll.m_lineDev.cy);
        // The windows waiting for paint that lie outside the strip (in the
        // scroll window's client coordinates); all of them without one.
        auto invalid = [&](const CRect* strip) {
            // Without a strip the scroll window itself counts as well. With one it does not,
            // because the uncovered strip is rightly waiting for paint there.
            int n = !strip && ::GetUpdateRect(scroll.m_hWnd, nullptr, FALSE) ? 1 : 0;
            for (HWND c = ::GetWindow(scroll.m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
                CRect r;
                ::GetWindowRect(c, &r);
                // Window rectangles come in screen coordinates, while the strip is in those of the
                // scroll window.
                scroll.ScreenToClient(&r);
                CRect meet;
                // A child that touches the strip may wait for paint, as part of it has just come
                // into view. One that lies outside must have been moved with its pixels.
                if (::GetUpdateRect(c, nullptr, FALSE) && !(strip && meet.IntersectRect(&r, strip)))
                    ++n;
            }
            return n;
        };
        ASSERT_EQ(invalid(nullptr), 0);
        // The same sizes and the same position are set again, so no window may become invalid.
        scroll.SetScrollSizes(scroll.m_totalLog.cx, scroll.m_totalLog.cy);
        scroll.ScrollToDevicePosition(scroll.GetDeviceScrollPosition());
        EXPECT_EQ(invalid(nullptr), 0);
        CRect client;
        scroll.GetClientRect(&client);
        const int line = scroll.m_lineDev.cy;

        // Down twice and then up, so that the upward step has a line to go back to. Going down
        // uncovers a strip one line high at the bottom, going up one at the top.
        for (int step : {1, 1, -1}) {
            ASSERT_TRUE(scroll.OnScrollBy(CSize(0, step * line), TRUE));
            const CRect strip = step > 0 ? CRect(0, client.bottom - line, client.right, client.bottom)
                                         : CRect(0, 0, client.right, line);
            EXPECT_EQ(invalid(&strip), 0) << step;
            // No RDW_INVALIDATE here: this paints just what the scroll left pending, which is the
            // result to be judged.
            RedrawWindow(scroll.m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            // A copy, because the repaint below draws over the same screen raster.
            const q5::Raster stepped = *q5::ui::GetScreen();
            RedrawWindow(dlg.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
            EXPECT_TRUE(stepped == *q5::ui::GetScreen()) << step;
        }
    });
    EXPECT_EQ(boxes.Count(), 0u);
}

// InstallSet is left out on purpose. Commands, folds, links, a topic from outside and a search are
// then sent to an empty page and have to come back without adding a text.
TEST_F(HelpWindow, WithoutAnIndexNothingCrashes) {
    q5::test::MessageBoxRecorder boxes;
    Run(u"", [&](CLumetraDlg& dlg) {
        EXPECT_TRUE(dlg.IndexMissing());
        for (UINT command = 1001; command <= 1008; ++command)
            dlg.SendMessage(WM_COMMAND, command, 0);
        dlg.SendMessage(WM_HELP_FOLD, 0, 3000);
        dlg.SendMessage(WM_HELP_LINK, 0, 3000);
        // The length is in bytes: 8 covers the first four characters.
        COPYDATASTRUCT data{77, 8, const_cast<char16_t*>(u"WinMain")};
        dlg.SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        dlg.Search(1, u"текст");
        EXPECT_EQ(dlg.Page().m_nTexts, 0);
    });
    // The missing index is reported once, and none of the messages sent afterwards raises a second
    // box.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"Отсутствует Index.txt");
}

TEST_F(HelpWindow, TopicsLinksAndFolds) {
    InstallSet();
    q5::test::MessageBoxRecorder boxes;
    Run(u"", [&](CLumetraDlg& dlg) {
        // A reference to the live navigator, so each check sees the state after the message before
        // it.
        const CHelpNavigator& nav = dlg.Navigator();
        EXPECT_EQ(nav.m_nCurPart, 0);
        // Lower case and a trailing blank, yet it must find "WinConfig". The length below is in
        // bytes, so these ten characters make 20.
        const std::u16string topic = u"winconfig ";
        COPYDATASTRUCT data{77, DWORD(topic.size() * 2), const_cast<char16_t*>(topic.data())};
        EXPECT_EQ(dlg.SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), TRUE);
        EXPECT_EQ(nav.m_strParts[nav.m_nCurPart], CString(u"WinConfig"));
        EXPECT_EQ(nav.m_nHistory, 1);
        std::vector<char16_t> huge(2048, u'x');
        // 2048 characters make 4096 bytes. The message is still answered with TRUE, so the refusal
        // shows in the history, which stays at 1.
        COPYDATASTRUCT big{77, 4096, huge.data()};
        EXPECT_EQ(dlg.SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&big)), TRUE);
        EXPECT_EQ(nav.m_nHistory, 1); // refused whole

        dlg.SendMessage(WM_COMMAND, 1001, 0); // contents
        EXPECT_EQ(nav.m_nCurPart, nav.m_nContentsPart);
        const int folds = dlg.Page().m_nFolds;
        EXPECT_EQ(folds, 3);
        const int shown = dlg.Page().m_nTexts;
        // Page slots and entries are numbered apart: m_apText goes by slot, while the window
        // messages name a text by HELP_TEXT_ID plus its entry. Slot 3 is empty as long as the fold
        // headed by slot 2 is closed.
        const int head = dlg.Page().m_apText[2]->nEntry; // "Регистрация", a fold head
        EXPECT_TRUE(dlg.Page().m_apText[2]->bBox);
        EXPECT_FALSE(dlg.Page().m_apText[3]);
        dlg.SendMessage(WM_HELP_FOLD, 0, LPARAM(HELP_TEXT_ID + head));
        EXPECT_TRUE(dlg.Page().m_apText[3]);
        // Opening the fold fills slot 3 without changing the count, so m_nTexts includes slots
        // whose text is folded away.
        EXPECT_EQ(dlg.Page().m_nTexts, shown);
        // The target part travels in WPARAM, and the text that holds the link in LPARAM.
        dlg.SendMessage(WM_HELP_LINK, WPARAM(2), LPARAM(HELP_TEXT_ID + 5));
        EXPECT_EQ(nav.m_nCurPart, 2);
        dlg.SendMessage(WM_COMMAND, 1004, 0); // back skips the contents part
        EXPECT_EQ(nav.m_strParts[nav.m_nCurPart], CString(u"WinConfig"));
    });
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(HelpWindow, TheSearchDialogFindsAndOpensAFold) {
    InstallSet();
    q5::test::MessageBoxRecorder boxes;
    Run(u"WinMain", [&](CLumetraDlg& dlg) {
        q5::SetMainWindow(dlg.m_hWnd); // the dialog asks the main window
        dlg.SendMessage(WM_COMMAND, 1005, 0);
        CFindText* find = dlg.FindDialog();
        ASSERT_TRUE(find && find->m_hWnd);
        EXPECT_FALSE(find->m_btnNext.IsWindowEnabled());
        find->m_edtText.SetWindowText(u"ЗНАЧЕНИЯ СОХРАНЯЮТСЯ"); // inside the closed fold "Подробнее"
        // The notification a click would send: the control's id in the low word, BN_CLICKED in the
        // high word, and the button's window in LPARAM.
        find->SendMessage(WM_COMMAND, MAKEWPARAM(1052, BN_CLICKED), LPARAM(find->m_btnStart.m_hWnd));
        ASSERT_GE(dlg.m_nFoundEntry, 0);
        // The hit is stored as an entry, so it has to be turned into a slot before its text window
        // can be asked for the marked places.
        const int slot = dlg.Page().SlotOfEntry(dlg.m_nFoundEntry);
        ASSERT_GE(slot, 0); // the fold was opened
        EXPECT_EQ(dlg.TextWindow(slot)->Found().size(), 1u);
        EXPECT_TRUE(find->m_btnNext.IsWindowEnabled());
        // The text occurs once, so the next search runs off the end: the hit goes back to -1, the
        // button is disabled again and the closing box appears.
        find->SendMessage(WM_COMMAND, MAKEWPARAM(1054, BN_CLICKED), LPARAM(find->m_btnNext.m_hWnd));
        EXPECT_EQ(dlg.m_nFoundEntry, -1);
        EXPECT_FALSE(find->m_btnNext.IsWindowEnabled());
        // Cleared while the dialog still exists, since its handle is no longer valid once Run
        // returns.
        q5::SetMainWindow(nullptr);
    });
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"Поиск завершен");
}

// The window shows its caption bar with the title and the minimise and
// maximise boxes; the search dialog shows its edit field above "Начать
// поиск" and "Найти далее", side by side.
TEST_F(HelpWindow, CaptionBarAndTheSearchDialogsControlsAreShown) {
    InstallSet();
    q5::test::MessageBoxRecorder boxes;
    Run(u"WinMain", [&](CLumetraDlg& dlg) {
        const DWORD style = dlg.GetStyle();
        // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so a non-zero result would
        // not prove a caption; the whole mask has to match.
        EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
        EXPECT_TRUE(style & WS_MINIMIZEBOX);
        EXPECT_TRUE(style & WS_MAXIMIZEBOX);
        CRect window, client;
        dlg.GetWindowRect(&window);
        dlg.GetClientRect(&client);
        // Client coordinates start at 0, 0. Moved to the screen, the top edge can be compared with
        // the window's, and the gap must have room for the caption.
        dlg.ClientToScreen(&client);
        ASSERT_GE(client.top - window.top, GetSystemMetrics(SM_CYCAPTION));
        const COLORREF caption = GetSysColor(COLOR_ACTIVECAPTION);
        // A COLORREF keeps red in the low byte and the raster keeps it in the high one: pure red
        // is 0x0000FF there and 0xFF0000 here.
        const uint32_t rgb = uint32_t(GetRValue(caption)) << 16 | uint32_t(GetGValue(caption)) << 8 | GetBValue(caption);
        const int y = window.top + 1 + GetSystemMetrics(SM_CYCAPTION) / 2;
        EXPECT_EQ(q5::ui::GetScreen()->Get(window.left + 60, y), rgb) << "the caption bar is drawn";

        q5::SetMainWindow(dlg.m_hWnd);
        dlg.SendMessage(WM_COMMAND, 1005, 0);
        CFindText* find = dlg.FindDialog();
        ASSERT_TRUE(find && find->IsWindowVisible());
        CString caption2;
        find->GetWindowText(caption2);
        EXPECT_EQ(caption2, CString(u"Найти:"));
        CRect findWindow, findClient;
        find->GetWindowRect(&findWindow);
        EXPECT_EQ(findWindow.right, window.right) << "lined up with the help window's right edge";
        EXPECT_EQ(findWindow.top, window.top);
        find->GetClientRect(&findClient);
        // Brings a control into the search dialog's client coordinates, so it can be held against
        // findClient, whose left top corner is 0, 0.
        auto rectOf = [&](CWnd& control) {
            CRect r;
            control.GetWindowRect(&r);
            find->ScreenToClient(&r);
            return r;
        };
        const CRect edit = rectOf(find->m_edtText), start = rectOf(find->m_btnStart), next = rectOf(find->m_btnNext);
        for (CWnd* control : {static_cast<CWnd*>(&find->m_edtText), static_cast<CWnd*>(&find->m_btnStart),
                              static_cast<CWnd*>(&find->m_btnNext)})
            EXPECT_TRUE(control->IsWindowVisible());
        for (const CRect& r : {edit, start, next}) {
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.right, findClient.right);
            EXPECT_LE(r.bottom, findClient.bottom);
        }
        EXPECT_LE(edit.bottom, start.top);
        EXPECT_EQ(start.top, next.top);
        EXPECT_LE(start.right, next.left);
        CString text;
        find->m_btnStart.GetWindowText(text);
        EXPECT_EQ(text, CString(u"Начать поиск"));
        find->m_btnNext.GetWindowText(text);
        EXPECT_EQ(text, CString(u"Найти далее"));
        // The edit field has the focus on opening, so the user can type at once.
        EXPECT_EQ(::GetFocus(), find->m_edtText.m_hWnd);
        // An optional picture for looking at. It comes after the checks because it changes the
        // text in the edit field.
        if (const char* dir = std::getenv("Q5_HELP_SCREENSHOT_DIR")) {
            find->m_edtText.SetWindowText(u"значения");
            RedrawWindow(find->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
            q5::ui::SaveScreenPng(std::string(dir) + "/help_find.png");
        }
        q5::SetMainWindow(nullptr);
    });
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace
