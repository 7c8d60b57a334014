// Editor mode: the links between the viewer and the part editor. A click on
// an entry or a picture of the part being edited selects its row in the
// editor; F2 distributes the pictures of every part.
#include "HelpResources.h"
#include "HelpTestFiles.h"
#include "HelpTesting.h"
#include "HelpUtil.h"
#include "JpegEncode.h"
#include "LumetraDlg.h"

#include <platform/msgbox.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Entries: 0 heading, 1 paragraph linked to B, 2 and 3 picture lines, 4 the
// picture, 5 a paragraph. Blocks: 0, 1, 2 (entries 2 to 4), 3.
const char kPartA[] = "<\\P5 />Heading\r\n"
                      "<\\P1 B/>Link to B\r\n"
                      "<\\A4 10,10; 0,0; 0,0; 90,2;/>Label\r\n"
                      "<\\A2 20,50; 0,0; 0,0; 60,56;/>\r\n"
                      "<\\I1 pic;;10/> \r\n"
                      "<\\P1 />Last\r\n"
                      "<\\E/>";
const char kPartB[] = "<\\P1 />B text\r\n<\\L1 shot/>Beside\r\n<\\E/>";

class EditorLinks : public ::testing::Test {
protected:
    EditorLinks() {
        q5::SetScreenSize(1280, 1024);
        RegisterHelpResources(Q5_BIN_DIR);
        const fs::path apps = fs::path(m_roots.Drive('C')) / "Apps";
        m_help = apps / "Lumetra";
        fs::create_directories(m_help / "Text");
        fs::create_directories(m_help / "Image");
        std::ofstream(m_help / "Index.txt", std::ios::binary) << "Part00=A\r\nPart01=B\r\n";
        std::ofstream(m_help / "Text" / "A.txt", std::ios::binary) << kPartA;
        std::ofstream(m_help / "Text" / "B.txt", std::ios::binary) << kPartB;
        EXPECT_TRUE(WriteBytesFile((m_help / "Image" / "pic.JPG").string(), EncodeChequerJpeg(128, 64)));
        EXPECT_TRUE(WriteBytesFile((m_help / "Image" / "shot.JPG").string(), EncodeChequerJpeg(64, 32)));
        std::ofstream(apps / "default.txt", std::ios::binary) << "NewPart=YY\r\n";
    }
    ~EditorLinks() override {
        q5::ui::SetModalHook(nullptr);
        q5::SetScreenSize(640, 480);
    }
    void Run(const std::function<void(CLumetraDlg&)>& inside) {
        CLumetraDlg dlg(u"C:\\Apps", u"A", &ReadKey);
        RunHelpWindow(dlg, inside);
    }
    static void Pump(CLumetraDlg& dlg) {
        MSG msg;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!static_cast<CWnd&>(dlg).PreTranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
    }
    static void Key(CLumetraDlg& dlg, WPARAM key) {
        MSG msg{dlg.m_hWnd, WM_KEYDOWN, key, 0, 0, {}};
        static_cast<CWnd&>(dlg).PreTranslateMessage(&msg);
    }
    q5::test::TempRoots m_roots;
    fs::path m_help;
};

TEST_F(EditorLinks, ClicksInThePartEditedSelectItsRowInTheEditor) {
    q5::test::MessageBoxRecorder boxes;
    Run([&](CLumetraDlg& dlg) {
        ASSERT_TRUE(dlg.m_bEditor);
        dlg.SendMessage(WM_COMMAND, 1008, 0);
        CPartEditor* editor = dlg.Editor();
        ASSERT_TRUE(editor && editor->IsWindowVisible());
        EXPECT_EQ(editor->Text().m_nCurBlock, 0);
        const auto click = [&](int part, int entry) {
            dlg.SendMessage(WM_HELP_LINK, WPARAM(part), LPARAM(HELP_TEXT_ID + entry));
        };
        click(-1, 5);
        EXPECT_EQ(editor->Text().m_nCurBlock, 3);
        EXPECT_EQ(editor->BlockText(), "<\\P1 />Last\r\n");
        // The linked paragraph: selected in the editor, not followed.
        click(1, 1);
        EXPECT_EQ(editor->Text().m_nCurBlock, 1);
        EXPECT_EQ(dlg.Navigator().m_nCurPart, 0);
        // A picture line has no row of its own; an entry past the part none.
        click(-1, 2);
        click(-1, 40);
        EXPECT_EQ(editor->Text().m_nCurBlock, 1);

        // A release over the picture (scroll window coordinates) selects the
        // picture's row, the group of its lines.
        ASSERT_EQ(dlg.Pictures().m_nPictures, 1);
        const CRect pic = dlg.Pictures().PictureRect(0);
        dlg.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pic.left + 3, pic.bottom - 3));
        Pump(dlg);
        EXPECT_EQ(editor->Text().m_nCurBlock, 2);
        EXPECT_EQ(editor->BlockText().rfind("<\\I1 pic;;10/>"), editor->BlockText().find("<\\I1"));
        if (const char* dir = std::getenv("Q5_HELP_SCREENSHOT_DIR")) {
            editor->MoveWindow(660, 0, 620, 700); // beside the help window
            dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
            editor->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
            q5::ui::SaveScreenPng(std::string(dir) + "/help_editor_picture_row.png");
        }
        // Beside the picture: nothing.
        click(-1, 0);
        dlg.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pic.right + 2, pic.top + 3));
        Pump(dlg);
        EXPECT_EQ(editor->Text().m_nCurBlock, 0);

        // On a scrolled page the release is taken in page coordinates.
        dlg.MoveWindow(0, 0, 400, 160);
        ASSERT_EQ(dlg.Pictures().m_nPictures, 1);
        dlg.m_wndScroll.OnScrollBy(CSize(0, 30), TRUE);
        const CPoint scrolled = dlg.m_wndScroll.GetDeviceScrollPosition();
        ASSERT_GT(scrolled.y, 0);
        const CRect moved = dlg.Pictures().PictureRect(0);
        dlg.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(moved.left + 3, moved.bottom - scrolled.y - 2));
        Pump(dlg);
        EXPECT_EQ(editor->Text().m_nCurBlock, 2);
        click(-1, 0);
        // Over the picture on the screen's reading, below it on the page's.
        dlg.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(moved.left + 3, moved.bottom - 2));
        Pump(dlg);
        EXPECT_EQ(editor->Text().m_nCurBlock, 0) << "below the picture on the page";

        // With the editor hidden the link is followed again.
        editor->ShowWindow(SW_HIDE);
        click(1, 1);
        EXPECT_EQ(dlg.Navigator().m_nCurPart, 1);
        EXPECT_EQ(editor->Text().m_nCurBlock, 0);
        // Shown again over another part: a click there is not its part's.
        editor->ShowWindow(SW_SHOW);
        click(-1, 1);
        EXPECT_EQ(editor->Text().m_nCurBlock, 0);
        EXPECT_EQ(editor->m_strPart, CString(u"A"));
    });
    EXPECT_EQ(boxes.Count(), 0u);
}

// F2 asks first; on OK each part's pictures move into its own folder through
// the editor, and the part shown stays. Cancel changes nothing.
TEST_F(EditorLinks, F2DistributesThePicturesOfEveryPart) {
    q5::test::MessageBoxRecorder boxes;
    boxes.Script({IDCANCEL, IDOK});
    Run([&](CLumetraDlg& dlg) {
        Key(dlg, VK_F2);
        EXPECT_EQ(dlg.Editor(), nullptr) << "cancelled";
        EXPECT_EQ(ReadBytes(m_help / "Text" / "A.txt"), kPartA);
        Key(dlg, VK_F2);
        Pump(dlg);
        EXPECT_EQ(dlg.Navigator().m_nCurPart, 0);
        ASSERT_NE(dlg.Editor(), nullptr);
    });
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Texts()[0], u"Вы уверены, что хотите разнести рисунки по папкам ?");
    EXPECT_EQ(boxes.Boxes()[0].type & 0xF0u, unsigned(MB_ICONQUESTION));
    EXPECT_EQ(boxes.Boxes()[0].type & 0x0Fu, unsigned(MB_OKCANCEL));
    EXPECT_TRUE(fs::exists(m_help / "Image" / "A" / "pic.JPG"));
    EXPECT_TRUE(fs::exists(m_help / "Image" / "B" / "shot.JPG"));
    EXPECT_NE(ReadBytes(m_help / "Text" / "A.txt").find("<\\I1 A\\pic;;10/>"), std::string::npos);
    EXPECT_NE(ReadBytes(m_help / "Text" / "B.txt").find("<\\L1 B\\shot/>"), std::string::npos);
}

// Without editor mode F2 does nothing.
TEST_F(EditorLinks, F2OutsideEditorModeDoesNothing) {
    fs::remove(fs::path(m_roots.Drive('C')) / "Apps" / "default.txt");
    q5::test::MessageBoxRecorder boxes;
    Run([&](CLumetraDlg& dlg) { Key(dlg, VK_F2); });
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(ReadBytes(m_help / "Text" / "A.txt"), kPartA);
}

} // namespace
