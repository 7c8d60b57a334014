// The part editor's window: the preview below the controls, the picture-line
// controls, the chooser buttons, where the mouse acts, enabling by kind on
// the real controls, and resizing.
#include "DialogText.h"
#include "HelpResources.h"
#include "JpegEncode.h"
#include "PartEditor.h"

#include <platform/clock.h>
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

// Blocks: 0 heading, 1 paragraph with a link, 2 picture with two lines,
// 3 picture with a text beside it, 4 fold start.
const char kPart[] = "<\\P5 />\xC7\xE0\xE3\xEE\xEB\xEE\xE2\xEE\xEA\r\n"
                     "<\\P1 Link/>\xD2\xE5\xEA\xF1\xF2 \xF1\xEE \xF1\xF1\xFB\xEB\xEA\xEE\xE9 \xED\xE0 "
                     "\xE4\xF0\xF3\xE3\xF3\xFE \xF7\xE0\xF1\xF2\xFC\r\n"
                     "<\\A5 10,10; 0,0; 0,0; 90,2; 255;0;0/>\xCC\xE5\xF2\xEA\xE0\r\n"
                     "<\\A2 20,50; 0,0; 0,0; 60,56;/>\r\n"
                     "<\\I1 pic;;10/> \r\n"
                     "<\\L1 pic;Link/>Text beside\r\n"
                     "<\\+1 /> \r\n"
                     "<\\E/>";

// Fixture for the editor tests. It writes part A, part Link and two pictures to a temporary drive
// C, then opens A in an 800 by 700 editor. The tests depend on the numbers chosen here: the block
// order of kPart, the two names, the picture sizes and the parent's width of 1000.
class EditorWindow : public ::testing::Test {
protected:
    EditorWindow() {
        // Larger than the biggest window a test makes, 1280 by 1024 in the resizing test. The size
        // is set outside the fixture's own members, so the destructor has to put back 640 by 480
        // for tests that follow.
        q5::SetScreenSize(1280, 1024);
        RegisterHelpResources(Q5_BIN_DIR);
        const fs::path help = fs::path(m_roots.Drive('C')) / "Lumetra";
        fs::create_directories(help / "Text");
        fs::create_directories(help / "Image" / "A");
        // Binary mode keeps the CR LF pairs exactly as kPart has them. The stream is a temporary,
        // so the file is flushed and closed at the end of the statement, well before OpenPart
        // reads it.
        std::ofstream(help / "Text" / "A.txt", std::ios::binary) << kPart;
        std::ofstream(help / "Text" / "Link.txt", std::ios::binary) << "<\\P1 />x\r\n<\\E/>";
        EXPECT_TRUE(WriteBytesFile((help / "Image" / "pic.jpg").string(), EncodeChequerJpeg(128, 64)));
        EXPECT_TRUE(WriteBytesFile((help / "Image" / "A" / "other.JPG").string(), EncodeChequerJpeg(32, 32)));
        // The order counts: A gets index 0 and Link index 1, and the chooser test selects by these
        // indexes.
        m_names.Add(u"A");
        m_names.Add(u"Link");
        m_parent.CreateEx(0, nullptr, u"Main", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 100, nullptr, nullptr);
        EXPECT_TRUE(m_editor.CreateEditor(&m_parent));
        m_editor.m_pPartNames = &m_names;
        m_editor.MoveWindow(0, 0, 800, 700);
        m_editor.OpenPart(u"A");
        m_editor.ShowWindow(SW_SHOW);
    }
    ~EditorWindow() override {
        // Hooks set by the tests capture test locals by reference. Those locals are gone by now,
        // so the hook is dropped before the windows are destroyed.
        q5::ui::SetModalHook(nullptr);
        m_editor.DestroyWindow();
        m_parent.DestroyWindow();
        q5::SetScreenSize(640, 480);
    }
    // Sends the notification that a control would send to its parent, with the id in the low word
    // and the code in the high word. SendMessage returns after the handler has run, so results can
    // be checked at once. The control itself is not touched: a new combo selection has to be set
    // first.
    void Press(int id, int code = BN_CLICKED) { m_editor.SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }
    bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(m_editor.m_hWnd, id)); }
    // The preview text's rectangle in the editor's client coordinates. It needs a preview text:
    // for a block that is just a picture Preview() is null, so callers check it first.
    CRect PreviewText() {
        CRect r;
        m_editor.Preview()->GetWindowRect(&r);
        m_editor.ScreenToClient(&r);
        return r;
    }
    // Colour of one client pixel as 0xRRGGBB. The whole window is repainted first, because the
    // screen would otherwise still show the state before the last change.
    uint32_t ScreenAt(CPoint client) {
        ::RedrawWindow(m_editor.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
        m_editor.ClientToScreen(&client);
        return q5::ui::GetScreen()->Get(client.x, client.y);
    }
    void Screenshot(const char* name) {
        if (const char* dir = std::getenv("Q5_HELP_SCREENSHOT_DIR")) {
            ::RedrawWindow(m_editor.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
            q5::ui::SaveScreenPng(std::string(dir) + "/" + name);
        }
    }
    q5::test::TempRoots m_roots;
    q5::test::MessageBoxRecorder m_boxes;
    CStringArray m_names;
    CWnd m_parent;
    // Declared last and so destroyed first: the editor holds a pointer to m_names, which must
    // outlive it.
    CPartEditor m_editor{u"C:\\Lumetra\\"};
};

TEST_F(EditorWindow, PreviewLiesBelowTheControls) {
    // kPart has eight entries but five blocks: the two A lines belong to the picture entry that
    // follows them, and the end entry is no block.
    ASSERT_EQ(m_editor.Text().Blocks(), 5);
    // Heading and linked paragraph: a text in its colour from y = 280.
    for (const auto& [block, colour] : {std::pair{0, RGB(0, 0, 0)}, {1, RGB(0, 0, 255)}}) {
        m_editor.SelectBlock(block);
        // A fatal check, since PreviewText and m_crText below go through this pointer.
        ASSERT_NE(m_editor.Preview(), nullptr) << block;
        EXPECT_EQ(PreviewText().top, EDITOR_PREVIEW_TOP) << block;
        EXPECT_EQ(m_editor.Preview()->m_crText, colour) << block;
        EXPECT_FALSE(m_editor.HasPicture());
    }
    // The picture with its lines: 1:1 below the controls, labels above it
    // inside the preview.
    m_editor.SelectBlock(2);
    Screenshot("editor_picture.png");
    ASSERT_TRUE(m_editor.HasPicture());
    EXPECT_EQ(m_editor.Preview(), nullptr);
    const CRect picture = m_editor.PictureRect();
    EXPECT_EQ(picture.Size(), CSize(128, 64));
    EXPECT_EQ(picture.left, 12) << "gap 10 + 2";
    EXPECT_LT(m_editor.m_nPictureTop, 0) << "the label at y 2 reaches above the picture";
    // m_nPictureTop is the offset from the picture's top edge to the highest point of its labels.
    // The sum is therefore where the labels begin, and it must not run into the controls. With an
    // offset of -12, for example, the picture could start no higher than y 292.
    EXPECT_GE(picture.top + m_editor.m_nPictureTop, EDITOR_PREVIEW_TOP);
    // A point inside one of the chequer's dark fields. JPEG is lossy, so red and blue are compared
    // with a tolerance of 6.
    const uint32_t dark = ScreenAt(picture.TopLeft() + CPoint(100, 40));
    EXPECT_NEAR(int(dark >> 16), 40, 6);
    EXPECT_NEAR(int(dark & 0xFF), 160, 6);
    EXPECT_EQ(ScreenAt(CPoint(picture.right + 200, picture.bottom + 30)), 0xFFFFFFu) << "the preview is white";
    // An L entry: its text beside the picture.
    m_editor.SelectBlock(3);
    Screenshot("editor_beside.png");
    ASSERT_TRUE(m_editor.HasPicture() && m_editor.Preview());
    EXPECT_GT(PreviewText().left, m_editor.PictureRect().right);
    EXPECT_EQ(PreviewText().top, m_editor.PictureRect().top);
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// Lines of the current block: choosing one shows its fields, a double-click
// in the preview sets the chosen point, Add and Del change the list, and the
// rebuilt block carries what was edited.
TEST_F(EditorWindow, PictureLineControls) {
    m_editor.SelectBlock(2);
    HWND dlg = m_editor.m_hWnd;
    ASSERT_EQ(::SendDlgItemMessage(dlg, 1028, CB_GETCOUNT, 0, 0), 2);
    // The first line is current after selecting the block: its fourth tag field gives the end
    // point and the three numbers after it the colour.
    EXPECT_EQ(Text(dlg, 1039), CString(u"90,2"));
    EXPECT_EQ(Text(dlg, 1030), CString(u"255"));
    ::SendDlgItemMessage(dlg, 1028, CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL sends no notification to the parent, so the selection change has to be
    // delivered by hand before the fields follow.
    Press(1028, CBN_SELCHANGE);
    EXPECT_EQ(m_editor.m_nCurLine, 1);
    EXPECT_EQ(Text(dlg, 1039), CString(u"60,56"));
    EXPECT_EQ(Text(dlg, 1031), CString(u"128")) << "the default colour";
    ::SetDlgItemText(dlg, 1051, u"Новая метка");
    // Picks which point the next double-click sets. With 1036 checked it goes into field 1040,
    // which is the second point of the line's tag.
    Press(1036); // Mdl1
    EXPECT_EQ(::IsDlgButtonChecked(dlg, 1036), UINT(BST_CHECKED));
    EXPECT_EQ(::IsDlgButtonChecked(dlg, 1035), UINT(BST_UNCHECKED));
    const CRect picture = m_editor.PictureRect();
    // The field receives the point relative to the picture, so the offsets 30 and 40 come back
    // unchanged wherever the picture lies.
    m_editor.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(picture.left + 30, picture.top + 40));
    EXPECT_EQ(Text(dlg, 1040), CString(u"30,40"));
    EXPECT_EQ(Text(dlg, 1051), CString(u"Новая метка")) << "the typed label is kept";
    // Here y is 100, above the preview, so the click must leave the point at 30,40.
    m_editor.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(picture.left + 5, 100)); // among the controls
    EXPECT_EQ(Text(dlg, 1040), CString(u"30,40"));

    Press(1050); // Add: from (0, 0) to the middle of the bottom edge
    ASSERT_EQ(m_editor.Lines().size(), 3u);
    EXPECT_EQ(::SendDlgItemMessage(dlg, 1028, CB_GETCOUNT, 0, 0), 3);
    // The picture is 128 by 64, so the middle of its bottom edge is 128 / 2 = 64 across and 64
    // down.
    EXPECT_EQ(Text(dlg, 1039), CString(u"64,64"));
    Press(1033); // Del of the new line
    ASSERT_EQ(m_editor.Lines().size(), 2u);
    EXPECT_EQ(m_editor.m_nCurLine, 1);
    Press(1025);
    // The first line comes back unchanged. The second has 30,40 as its second point and the typed
    // label in code page 1251; it still carries no colour, because it uses the default.
    EXPECT_EQ(m_editor.BlockText(), "<\\A5 10,10; 0,0; 0,0; 90,2; 255;0;0/>\xCC\xE5\xF2\xEA\xE0\r\n"
                                    "<\\A2 20,50; 30,40; 0,0; 60,56;/>\xCD\xEE\xE2\xE0\xFF \xEC\xE5\xF2\xEA\xE0\r\n"
                                    "<\\I1 pic;;10/> \r\n");
    // The colour button: a chosen colour goes into the three edits.
    q5::ui::SetModalHook([&](HWND hwnd, UINT) {
        TCHAR caption[64] = {};
        ::GetWindowText(hwnd, caption, 64);
        EXPECT_EQ(CString(caption), CString(u"Цвет линий"));
        ::EndDialog(hwnd, IDCANCEL);
    });
    // The dialog runs inside this call, so the hook must already be set. The hook ends it with
    // IDCANCEL, and only then does Press return.
    Press(1042);
    EXPECT_EQ(Text(dlg, 1030), CString(u"255"));
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// Below the controls the right button drags the picture sideways, also over
// the preview's text; between the controls it does nothing.
TEST_F(EditorWindow, MouseActsInThePreviewOnly) {
    // Time moves only through Advance, so each drag has the same interval between press and
    // release however slow the machine is.
    q5::ScopedManualClock clock;
    m_editor.SelectBlock(3);
    auto pump = [] {
        MSG msg;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    };
    // Presses and releases the right button without a move between them, so just the two points
    // count. Both are in the target's own client coordinates. Pumping after each half lets posted
    // messages run before the next step.
    auto drag = [&](HWND target, CPoint from, CPoint to) {
        ::SendMessage(target, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(from.x, from.y));
        pump();
        clock.Advance(200);
        ::SendMessage(target, WM_RBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        pump();
    };
    drag(m_editor.m_hWnd, CPoint(300, 100), CPoint(340, 100));
    EXPECT_EQ(m_editor.BlockText(), "<\\L1 pic;Link/>Text beside\r\n") << "among the controls";
    // Below the controls the drag goes 340 - 300 = 40 to the right, and the tag, which had no
    // third field, gains a gap of 40. The block text changes without the rebuild button.
    drag(m_editor.m_hWnd, CPoint(300, 500), CPoint(340, 500));
    EXPECT_EQ(m_editor.BlockText(), "<\\L1 pic;Link;40/>Text beside\r\n");
    ASSERT_NE(m_editor.Preview(), nullptr);
    // The same gesture on the child window: 0 - 5 = -5, so the gap goes from 40 to 35.
    drag(m_editor.Preview()->m_hWnd, CPoint(5, 5), CPoint(0, 5));
    EXPECT_EQ(m_editor.BlockText(), "<\\L1 pic;Link;35/>Text beside\r\n") << "over the preview's text";
    // A left click on the preview's text follows no link.
    m_editor.Preview()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    MSG msg;
    // The filter looks for nothing but the link message in the parent's queue, so other pending
    // messages cannot disturb the check.
    EXPECT_FALSE(::PeekMessage(&msg, m_parent.m_hWnd, WM_HELP_LINK, WM_HELP_LINK, PM_REMOVE));
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(EditorWindow, EnableByKindOnTheControls) {
    // One row per block, one flag per group of controls. Adding is apart from the line controls
    // because of block 3: it has a picture to draw on but no lines yet, so Add is enabled while
    // the line fields are not.
    struct Case {
        int block;
        bool kindList, link, picture, lines, add, rebuild;
    } cases[] = {
        {0, true, true, false, false, false, true},
        {2, true, false, true, true, true, true},
        {3, true, true, true, false, true, true},
        {4, false, false, false, false, false, true},
    };
    for (const auto& c : cases) {
        m_editor.SelectBlock(c.block);
        EXPECT_EQ(Enabled(1053), c.kindList) << c.block;
        for (int id : {1020, 1021, 1026, 1019})
            EXPECT_EQ(Enabled(id), c.link) << c.block << " " << id;
        for (int id : {1022, 1023, 1024})
            EXPECT_EQ(Enabled(id), c.picture) << c.block << " " << id;
        for (int id : {1028, 1027, 1029, 1030, 1034, 1038, 1042, 1051, 1033})
            EXPECT_EQ(Enabled(id), c.lines) << c.block << " " << id;
        EXPECT_EQ(Enabled(1050), c.add) << c.block;
        EXPECT_EQ(Enabled(1025), c.rebuild) << c.block;
    }
    // Choosing another kind: C cannot be rebuilt.
    m_editor.SelectBlock(0);
    ::SendDlgItemMessage(m_editor.m_hWnd, 1053, CB_SETCURSEL, 5, 0);
    Press(1053, CBN_SELCHANGE);
    EXPECT_FALSE(Enabled(1025));
    EXPECT_TRUE(Enabled(1022));
}

// "G" and "P" open the chooser in link and picture mode; its choice fills
// the field. "<>" gives the editor the main window's width.
TEST_F(EditorWindow, ChooserButtonsAndWidth) {
    m_editor.SelectBlock(1);
    // Counts the dialogs the hook has handled. Without the check for 2 at the end, a button that
    // opened nothing would skip the expectations inside the hook unnoticed.
    int shown = 0;
    q5::ui::SetModalHook([&](HWND hwnd, UINT id) {
        ASSERT_EQ(id, 150u);
        ++shown;
        TCHAR caption[64] = {};
        ::GetWindowText(hwnd, caption, 64);
        // Both modes use template 150, so the caption tells them apart.
        if (CString(caption) == CString(u"Выбор ссылки")) {
            EXPECT_EQ(::SendDlgItemMessage(hwnd, 1065, LB_GETCURSEL, 0, 0), 1) << "the current link selected";
            ::SendDlgItemMessage(hwnd, 1065, LB_SETCURSEL, 0, 0);
        } else {
            EXPECT_EQ(CString(caption), CString(u"Выбор рисунка"));
            ::CheckDlgButton(hwnd, 1072, BST_CHECKED);
            ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(1072, BN_CLICKED), 0);
            EXPECT_EQ(::SendDlgItemMessage(hwnd, 1065, LB_GETCOUNT, 0, 0), 1) << "the part's own folder";
        }
        ::SendMessage(hwnd, WM_COMMAND, IDOK, 0);
    });
    Press(1021);
    EXPECT_EQ(Text(m_editor.m_hWnd, 1020), CString(u"A"));
    m_editor.SelectBlock(3);
    Press(1023);
    // The choice is written relative to the Image folder and without its extension:
    // Image\A\other.JPG becomes A\other.
    EXPECT_EQ(Text(m_editor.m_hWnd, 1022), CString(u"A\\other"));
    EXPECT_EQ(shown, 2);
    Press(1068);
    CRect r;
    m_editor.GetWindowRect(&r);
    // The width comes from the parent, created 1000 wide; the height stays at the fixture's 700.
    EXPECT_EQ(r.Width(), 1000);
    EXPECT_EQ(r.Height(), 700);
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// The frames and the long edits follow the width; the preview is laid out
// again and what is typed stays.
TEST_F(EditorWindow, ResizingStretchesAndKeepsTheFields) {
    m_editor.SelectBlock(1);
    ::SetDlgItemText(m_editor.m_hWnd, 1026, u"typed");
    auto widthOf = [&](int id) {
        CRect r;
        ::GetWindowRect(::GetDlgItem(m_editor.m_hWnd, id), &r);
        m_editor.ScreenToClient(&r);
        return std::pair{r.left, r.Width()};
    };
    // One width below the starting 800 and one above, so both shrinking and growing are covered.
    for (int width : {600, 1100}) {
        m_editor.MoveWindow(0, 0, width, 700);
        CRect client;
        m_editor.GetClientRect(&client);
        for (const auto& [id, margin] : {std::pair{1070, 8}, {1073, 8}, {1026, 16}, {1051, 16}}) {
            const auto [left, w] = widthOf(id);
            // The right edge keeps a fixed distance from the client edge. In a client area 600
            // wide, a frame starting at 8 with margin 8 would be 600 - 8 - 8 = 584 wide.
            EXPECT_EQ(w, client.Width() - left - margin) << id << " at " << width;
        }
        ASSERT_NE(m_editor.Preview(), nullptr);
        EXPECT_LT(PreviewText().right, client.right);
        EXPECT_GT(PreviewText().Width(), client.Width() - 60);
        EXPECT_EQ(Text(m_editor.m_hWnd, 1026), CString(u"typed"));
    }
    m_editor.SelectBlock(2);
    m_editor.MoveWindow(0, 0, 1280, 1024);
    Screenshot("editor_1280.png");
}

// F2 in the editor moves the part's pictures into its own folder and saves.
TEST_F(EditorWindow, F2DistributesThePictures) {
    ::SetFocus(m_editor.m_hWnd);
    q5::ui::InjectKey(VK_F2, true);
    q5::ui::InjectKey(VK_F2, false);
    MSG msg;
    // This loop stands in for the framework's own: a message goes to PreTranslateMessage first and
    // is dispatched only if that did not consume it. Plain dispatching would bypass the editor's
    // key handling.
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!static_cast<CWnd&>(m_editor).PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    const fs::path help = fs::path(m_roots.Drive('C')) / "Lumetra";
    EXPECT_TRUE(fs::exists(help / "Image" / "A" / "pic.JPG"));
    // Read back from disk, so the new names prove that the part was saved and not just changed in
    // memory. Both entries that used pic must name the moved file, with link and gap untouched.
    std::ifstream in(help / "Text" / "A.txt", std::ios::binary);
    const std::string saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(saved.find("<\\I1 A\\pic;;10/>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<\\L1 A\\pic;Link/>"), std::string::npos) << saved;
    EXPECT_EQ(m_boxes.Count(), 0u);
}

} // namespace
