// One whole help page, drawn with the layer's fixed test face, compared with
// the reference image in the test data folder: heading, paragraphs, a link,
// an open and a closed fold, a picture with its lines and labels and a text
// beside a picture. Q5_UPDATE_REFERENCE=1 rewrites the reference;
// Q5_WRITE_PNG=<folder> also writes what was drawn there.
#include "HelpResources.h"
#include "HelpUtil.h"
#include "JpegEncode.h"
#include "LumetraDlg.h"

#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/raster.h>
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

// Binary mode keeps CR LF and the code page 1251 bytes as they are. The temporary stream is closed
// at the end of the statement, so the file is complete before anything reads it.
void WritePart(const fs::path& path, const char* text) { std::ofstream(path, std::ios::binary) << text; }

// The page in code page 1251: "Страница" and so on.
const char kPage[] =
    "<\\P5 />\xD1\xF2\xF0\xE0\xED\xE8\xF6\xE0\r\n"
    "<\\P1 />First paragraph of the page, long enough to be broken into more than one display line at this width "
    "of the window, with words of several lengths.\r\n"
    "<\\A5 10,10; 0,0; 0,0; 90,20; 255;0;0/>Label`two lines\r\n"
    "<\\A2 20,50; 40,60; 0,0; 60,56;/>Short\r\n"
    "<\\I1 pic;;10/> \r\n"
    "<\\P0 />Open fold\r\n"
    "<\\+1 /> \r\n"
    "<\\P1 />Inside the fold.\r\n"
    "<\\-1 /> \r\n"
    "<\\P0 />Closed fold\r\n"
    "<\\+1 /> \r\n"
    "<\\P1 />Hidden text.\r\n"
    "<\\-1 /> \r\n"
    "<\\L1 pic;Help/>Text beside the picture, a link.\r\n"
    "<\\P1 Help/>A link to the help part.\r\n"
    "<\\E/>";

// Runs the real dialog on a help folder in a temporary drive. The drawing and the pixel copy
// happen inside the modal hook, while the window still exists; the hook then ends the dialog,
// DoModal returns and the comparison starts.
TEST(PageReference, WholePageMatchesTheReference) {
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    // Screen size and font face both affect the pixels, so they are fixed before the dialog is
    // created. They are global settings, which is why both are set again after the dialog has
    // closed.
    q5::SetScreenSize(1280, 1024);
    RegisterHelpResources(Q5_BIN_DIR, u"Q5 Test Fixed");
    const fs::path help = fs::path(roots.Drive('C')) / "Apps" / "Lumetra";
    fs::create_directories(help / "Text");
    fs::create_directories(help / "Image");
    WritePart(help / "Index.txt", "Part00=Page\r\nPart01=Help\r\nHelp=Help\r\n");
    WritePart(help / "Text" / "Page.txt", kPage);
    WritePart(help / "Text" / "Help.txt", "<\\P1 />Help.\r\n<\\E/>");
    ASSERT_TRUE(WriteBytesFile((help / "Image" / "pic.jpg").string(), EncodeChequerJpeg(128, 64)));

    // Adapts ReadFileString, which fills an output argument, to the reader the dialog expects,
    // which returns the value.
    const auto read = [](bool bUpper, const char* pszKey, const CString& strFile, const CString& strDefault) {
        CString value;
        ReadFileString(bUpper, pszKey, strFile, strDefault, value);
        return value;
    };
    CLumetraDlg dlg(u"C:\\Apps", u"Page", read);
    q5::Raster page;
    q5::ui::SetModalHook([&](HWND hwnd, UINT id) {
        // The hook acts only on dialog 102 and leaves other modal windows alone. Head 5 comes from
        // counting the entries of the page: heading, paragraph, two picture lines and the picture
        // are 0 to 4. The second fold is not touched and stays closed.
        if (id != 102)
            return;
        // Open the first fold: its head is entry 5.
        dlg.SendMessage(WM_HELP_FOLD, 0, LPARAM(HELP_TEXT_ID + 5));
        ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
        // The pixels are read from the screen, so the redraw above must have painted the window
        // and its children at once instead of waiting for the message loop. The client rectangle
        // is turned into screen coordinates for the same reason.
        CRect client;
        dlg.m_wndScroll.GetClientRect(&client);
        dlg.m_wndScroll.ClientToScreen(&client);
        const auto screen = q5::ui::GetScreen();
        page = q5::Raster(client.Width(), client.Height());
        for (int y = 0; y < client.Height(); ++y)
            for (int x = 0; x < client.Width(); ++x)
                page.Set(x, y, screen->Get(client.left + x, client.top + y));
        ::EndDialog(hwnd, IDCANCEL);
    });
    dlg.DoModal();
    // The hook refers to local variables of this test, so it must be gone before they are.
    q5::ui::SetModalHook(nullptr);
    q5::SetScreenSize(640, 480);
    RegisterHelpResources(Q5_BIN_DIR);
    EXPECT_EQ(boxes.Count(), 0u);
    // The raster gets its size inside the hook, so a width of 0 means that the hook never got as
    // far as copying the page.
    ASSERT_GT(page.Width(), 0);

    const std::string reference = std::string(Q5_TEST_DATA_DIR) + "/help_page.png";
    // Written before the comparison, so the drawn page can be looked at even when the test fails.
    if (const char* dir = std::getenv("Q5_WRITE_PNG"))
        q5::WritePngFile(page, std::string(dir) + "/help_page.png");
    // An updating run returns here without comparing, so it says nothing about whether the page
    // had changed.
    if (std::getenv("Q5_UPDATE_REFERENCE")) {
        fs::create_directories(Q5_TEST_DATA_DIR);
        ASSERT_TRUE(q5::WritePngFile(page, reference));
        return;
    }
    std::ifstream in(reference, std::ios::binary);
    ASSERT_TRUE(in) << reference << " is missing: run with Q5_UPDATE_REFERENCE=1";
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    q5::Raster expected;
    ASSERT_TRUE(q5::ReadPng(bytes, expected));
    // The sizes must agree first, because the loop reads both images by the coordinates of the
    // drawn page. After that a single differing pixel fails the test, and the count gives an idea
    // of how much changed.
    ASSERT_EQ(expected.Width(), page.Width());
    ASSERT_EQ(expected.Height(), page.Height());
    int differing = 0;
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
            differing += expected.Get(x, y) != page.Get(x, y);
    EXPECT_EQ(differing, 0) << "pixels differ from the reference";
}

} // namespace
