// The chooser dialog: picture mode with a folder field, the fallback when
// the folder is missing, the picture preview, link mode's preview, and what
// OK and Cancel give.
#include "DialogText.h"
#include "HelpResources.h"
#include "JpegEncode.h"
#include "Select.h"

#include <platform/msgbox.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Builds a small help folder on drive C with pictures and texts, then runs the real dialog over
// it. The checks run inside the modal loop through Run, and the result is read from the dialog
// object after it has closed.
class Chooser : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterHelpResources(Q5_BIN_DIR);
        const fs::path help = fs::path(m_roots.Drive('C')) / "Lumetra";
        fs::create_directories(help / "Image" / "WinMain");
        fs::create_directories(help / "Text");
        // Pictures of different sizes in one grey each.
        const struct {
            // The sizes all differ, so the size text in the dialog tells which picture is loaded.
            fs::path path;
            int width, height;
        } pictures[] = {{help / "Image" / "a.JPG", 16, 8},
                        {help / "Image" / "b.JPG", 24, 16},
                        {help / "Image" / "WinMain" / "001.JPG", 32, 24},
                        {help / "Image" / "WinMain" / "002.JPG", 40, 32}};
        for (const auto& p : pictures) {
            // One byte to a pixel, matching the single channel given to EncodeJpeg. The value 100
            // is what the preview test looks for on the screen.
            const std::vector<unsigned char> grey(size_t(p.width * p.height), 100);
            EXPECT_TRUE(WriteBytesFile(p.path.string(), EncodeJpeg(grey.data(), p.width, p.height, 1)));
        }
        // Longer than the link preview shows, so that its cut can be checked.
        std::ofstream(help / "Text" / "Long.txt") << std::string(300, 'x');
        std::ofstream(help / "Text" / "Short.txt") << "short";
    }
    // Runs the chooser; inside sees it up and ends it with the button given.
    void Run(CSelect& dlg, const std::function<int(HWND)>& inside) {
        q5::ui::SetModalHook([&](HWND hwnd, UINT id) {
            if (id == 150)
                ::SendMessage(hwnd, WM_COMMAND, WPARAM(inside(hwnd)), 0);
        });
        dlg.DoModal();
        q5::ui::SetModalHook(nullptr);
    }
    q5::test::TempRoots m_roots;
};

// A folder and a name in the field; a folder that does not exist gives the
// image folder's own pictures with the name selected and the part's name in
// the folder edit.
TEST_F(Chooser, PictureMode) {
    struct Case {
        const char16_t *current, *part;
        UINT folderCheck;
        const char16_t* folderEdit;
        // Both cases list two pictures: 001 and 002 in WinMain, or a and b in the image folder,
        // where the subfolder WinMain is not counted. Index 1 is the second of them.
        LRESULT count, selected;
        const char16_t *size, *result;
    } cases[] = {
        {u"WinMain\\002", u"Other", BST_CHECKED, u"WinMain", 2, 1, u"40x32", u"WinMain\\002"},
        {u"Gone\\b", u"Part", BST_UNCHECKED, u"Part", 2, 1, u"24x16", u"b"},
    };
    for (const auto& c : cases) {
        CSelect dlg(u"C:\\Lumetra\\");
        dlg.m_strCurrent = c.current;
        dlg.m_strPart = c.part;
        Run(dlg, [&](HWND hwnd) {
            // 1072 is the folder check box, 1071 the folder edit, 1065 the picture list and 1067
            // the size text.
            EXPECT_EQ(::IsDlgButtonChecked(hwnd, 1072), c.folderCheck);
            EXPECT_EQ(Text(hwnd, 1071), CString(c.folderEdit));
            EXPECT_EQ(::SendDlgItemMessage(hwnd, 1065, LB_GETCOUNT, 0, 0), c.count);
            EXPECT_EQ(::SendDlgItemMessage(hwnd, 1065, LB_GETCURSEL, 0, 0), c.selected);
            EXPECT_EQ(Text(hwnd, 1067), CString(c.size));
            return IDOK;
        });
        EXPECT_EQ(dlg.m_strResult, CString(c.result));
    }
    CSelect cancel(u"C:\\Lumetra\\");
    Run(cancel, [](HWND) { return IDCANCEL; });
    // An empty result is how a caller can tell Cancel from a choice.
    EXPECT_TRUE(cancel.m_strResult.IsEmpty());
}

// The picture shows 1:1 right of the list, 20 pixels below its top, and
// follows the selection; a resize keeps the list's width, takes the height
// and puts the buttons at the bottom corners.
TEST_F(Chooser, PicturePreviewFollowsTheSelection) {
    // The screen size outlasts the test, so it is set back to 640 by 480 at the end.
    q5::SetScreenSize(1280, 1024);
    q5::test::MessageBoxRecorder boxes;
    CSelect dlg(u"C:\\Lumetra\\");
    dlg.m_strCurrent = u"a";
    Run(dlg, [&](HWND hwnd) {
        EXPECT_TRUE(dlg.HasPicture());
        EXPECT_EQ(dlg.PictureSize(), CSize(16, 8));
        CRect list;
        ::GetWindowRect(::GetDlgItem(hwnd, 1065), &list);
        ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&list), 2);
        const CRect preview = dlg.PreviewRect();
        EXPECT_EQ(preview.TopLeft(), CPoint(list.right + 8, list.top + 20));
        // Paints the dialog and its children at once, as a pending paint would leave old pixels,
        // then turns a point of the preview into screen coordinates to read it.
        auto screenAt = [&](int x, int y) {
            ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
            POINT p{preview.left + x, preview.top + y};
            ::ClientToScreen(hwnd, &p);
            return q5::ui::GetScreen()->Get(p.x, p.y);
        };
        // JPEG is lossy, hence the tolerance of 2. The lowest byte is enough because a grey has
        // equal channels.
        EXPECT_NEAR(int(screenAt(10, 4) & 0xFF), 100, 2) << "the grey picture";
        // x = 20 lies past the first picture's 16 pixels but within the 24 of the second, so the
        // same point turns from white to grey when the selection moves.
        EXPECT_EQ(screenAt(20, 4), 0xFFFFFFu) << "white beside it";
        ::SendDlgItemMessage(hwnd, 1065, LB_SETCURSEL, 1, 0);
        ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(1065, LBN_SELCHANGE), LPARAM(::GetDlgItem(hwnd, 1065)));
        // LB_SETCURSEL sends no notification to the parent, so the test sends LBN_SELCHANGE itself
        // to make the dialog follow.
        EXPECT_EQ(Text(hwnd, 1067), CString(u"24x16"));
        EXPECT_NEAR(int(screenAt(20, 4) & 0xFF), 100, 2);
        if (const char* dir = std::getenv("Q5_HELP_SCREENSHOT_DIR"))
            q5::ui::SaveScreenPng(std::string(dir) + "/chooser_picture.png");

        ::MoveWindow(hwnd, 0, 0, 700, 500, TRUE);
        CRect client, ok, cancel, sized;
        ::GetClientRect(hwnd, &client);
        ::GetWindowRect(::GetDlgItem(hwnd, IDOK), &ok);
        ::GetWindowRect(::GetDlgItem(hwnd, IDCANCEL), &cancel);
        ::GetWindowRect(::GetDlgItem(hwnd, 1065), &sized);
        // GetWindowRect gives screen coordinates; they are mapped to the dialog's client area
        // before being compared with its size.
        for (CRect* r : {&ok, &cancel, &sized})
            ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(r), 2);
        EXPECT_EQ(sized.Width(), list.Width());
        // The list ends 12 pixels plus a button's height above the client's bottom. With a client
        // 460 high and buttons 20 high it ends at 428, 8 pixels above the buttons at 436.
        EXPECT_EQ(sized.Height(), client.Height() - ok.Height() - 12 - sized.top);
        EXPECT_EQ(ok.TopLeft(), CPoint(8, client.Height() - ok.Height() - 4));
        EXPECT_EQ(cancel.right, client.Width() - 8);
        return IDOK;
    });
    EXPECT_EQ(dlg.m_strResult, CString(u"b"));
    EXPECT_EQ(boxes.Count(), 0u);
    q5::SetScreenSize(640, 480);
}

TEST_F(Chooser, LinkModePreviewsThePart) {
    q5::SetScreenSize(1280, 1024);
    CStringArray names;
    names.Add(u"Short");
    names.Add(u"Long");
    CSelect dlg(u"C:\\Lumetra\\");
    dlg.m_nMode = 2;
    // The dialog gets a pointer to the array, so names has to live until Run returns.
    dlg.m_pNames = &names;
    dlg.m_nCount = 2;
    // Blanks around the name and its case do not matter: this selects Long, and OK gives the name
    // as listed.
    dlg.m_strCurrent = u" long ";
    Run(dlg, [](HWND hwnd) {
        TCHAR text[64] = {};
        ::GetWindowText(hwnd, text, 64);
        EXPECT_EQ(CString(text), CString(u"Выбор ссылки"));
        // The preview text is cut to 257 characters, while the size field still gives the file's
        // full 300 bytes.
        EXPECT_EQ(Text(hwnd, 1066).GetLength(), 257);
        EXPECT_EQ(Text(hwnd, 1067), CString(u"300Байт"));
        if (const char* dir = std::getenv("Q5_HELP_SCREENSHOT_DIR")) {
            ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
            q5::ui::SaveScreenPng(std::string(dir) + "/chooser_link.png");
        }
        return IDOK;
    });
    EXPECT_EQ(dlg.m_strResult, CString(u"Long"));
    q5::SetScreenSize(640, 480);
}

} // namespace
