// Printing help parts onto the layer's PDF printer, read back with
// pdftotext -bbox: the page frame, folds, pictures with text beside or
// below them, and every part of the index in one job.
#include "JpegEncode.h"
#include "PartDocument.h"
#include "PrintWalker.h"

#include <PrintTesting.h>

#include <platform/commdlg.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using q5::test::PdfPage;
using q5::test::PdfWord;

// Every test prints through m_walker into a PDF below its own temp roots and checks the words read
// back from that file by their boxes. Printed does it all for one part: parse, print, read back.
class PrintWalkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The chooser is shared by the whole process, so the former one is kept for TearDown. The
        // lambda holds this and must not stay installed after the fixture is gone.
        m_before = q5::SetPdfFileChooser([this] { return Pdf(); });
        fs::create_directories(m_roots.Instrument() + "/Lumetra/Image");
        m_walker.m_strImageFolder = u"\\Lumetra\\Image\\";
        // With a printer name set, the job runs without the printer dialog; the dialog test
        // empties the name to bring it up.
        m_walker.m_szPrinter = q5::kPdfPrinterName;
    }
    void TearDown() override {
        // The dialog test ends with its Cancel hook still installed, so it is removed here.
        q5::ui::SetModalHook(nullptr);
        q5::SetPdfFileChooser(std::move(m_before));
    }
    std::string Pdf() const { return m_roots.Root() + "/help.pdf"; }
    // Writes a plain grey JPEG, three bytes to a pixel, into the folder the walker takes its
    // pictures from. A failed ASSERT leaves only this helper, not the calling test.
    void Picture(const std::string& name, int width, int height) {
        std::vector<unsigned char> rgb(std::size_t(width) * std::size_t(height) * 3, 90);
        ASSERT_TRUE(WriteBytesFile(m_roots.Instrument() + "/Lumetra/Image/" + name + ".jpg",
                                   EncodeJpeg(rgb.data(), width, height, 3)));
    }
    // Good for one job per test: the job clears m_szPrinter, so a second call would need the name
    // set again.
    std::vector<PdfPage> Printed(const std::string& part) {
        CPartDocument doc;
        doc.ParseText(part);
        EXPECT_TRUE(m_walker.PrintCurrentPart(doc));
        EXPECT_TRUE(m_walker.m_szPrinter.IsEmpty()) << "the next job asks again";
        return q5::test::ReadPdfWords(Pdf());
    }

    q5::test::TempRoots m_roots;
    q5::PdfFileChooser m_before;
    CPrintWalker m_walker;
};

TEST_F(PrintWalkerTest, PageFrameNumbersPagesFromTheSecondAndFoldsHideNothing) {
    std::string part = "<\\P5/>Heading\r\n<\\P1/>Head of a fold\r\n<\\+ /><\\P1/>Folded text\r\n<\\- />";
    // Ninety lines overflow the first page but not the second, which gives one page without a
    // number and one with it.
    for (int i = 0; i < 90; ++i) part += "<\\P1/>Line " + std::to_string(i) + "\r\n";
    part += "<\\E/>";
    const auto pages = Printed(part);
    ASSERT_EQ(pages.size(), 2u);
    for (const PdfPage& page : pages) {
        const PdfWord* maker = page.Find("Korvane");
        ASSERT_NE(maker, nullptr) << page.Text();
        EXPECT_NEAR((maker->xMin + maker->xMax) / 2, page.width / 2, 30) << "centred on the head line";
        const PdfWord* copyright = page.Find("©");
        ASSERT_NE(copyright, nullptr) << "the foot line: " << page.Text();
        // Box positions grow downwards from the top of the page, so the foot line lies in the last
        // 40 points.
        EXPECT_GT(copyright->yMin, page.height - 40);
        EXPECT_LT(copyright->yMax, page.height);
    }
    EXPECT_EQ(pages[0].Find("Стр."), nullptr) << "no number on page 1";
    const PdfWord* number = pages[1].Find("Стр.");
    ASSERT_NE(number, nullptr) << pages[1].Text();
    // Find can be dereferenced directly here because the loop has asserted the word on each page.
    EXPECT_NEAR(number->yMin, pages[1].Find("Korvane")->yMin, 1.0) << "on the head line";
    EXPECT_GT(number->xMin, pages[1].width / 2) << "right-aligned";
    EXPECT_NE(pages[0].Find("Folded"), nullptr) << "texts inside folds are printed";
    EXPECT_NE(pages[0].Find("Heading"), nullptr);
}

TEST_F(PrintWalkerTest, TextOfAnLEntryGoesBelowAPictureThatLeavesLessThanAThird) {
    Picture("narrow", 100, 60);
    Picture("wide", 450, 60);
    const auto pages = Printed(
        "<\\P1/>Before\r\n<\\L1narrow/>Beside\r\n<\\P1/>Middle\r\n<\\L1wide/>Below\r\n<\\E/>");
    ASSERT_EQ(pages.size(), 1u);
    const PdfPage& page = pages[0];
    const PdfWord* before = page.Find("Before");
    const PdfWord* beside = page.Find("Beside");
    const PdfWord* middle = page.Find("Middle");
    const PdfWord* below = page.Find("Below");
    ASSERT_TRUE(before && beside && middle && below) << page.Text();
    const double left = before->xMin;  // the left margin
    // The 100 pixel wide picture takes 100 points, so the text starts at 104 points from the
    // margin.
    EXPECT_NEAR(beside->xMin - left, 100 + 4, 2.0) << "beside the picture and its 4 points";
    // Both pictures are 60 high. A gap below 60 means the text starts beside the picture, a gap
    // above 60 that it was moved past it.
    EXPECT_LT(beside->yMin - before->yMax, 60) << "at the picture's top";
    EXPECT_GT(middle->yMin - before->yMax, 60) << "after the picture";
    EXPECT_NEAR(below->xMin, left, 1.0) << "at the left margin";
    EXPECT_GT(below->yMin - middle->yMax, 60) << "below the picture";
}

TEST_F(PrintWalkerTest, AllPartsThroughTheDialogWithTwoEmptyLinesBetweenThem) {
    m_walker.m_szPrinter.Empty();
    int dialogs = 0;
    q5::test::ChoosePdfPrinter(u"\\Справка.pdf", [&](HWND) { ++dialogs; });
    CPartDocument parts[2];
    parts[0].ParseText("<\\P1/>First\r\n<\\E/>");
    parts[1].ParseText("<\\P1/>Second\r\n<\\E/>");
    ASSERT_TRUE(m_walker.PrintAllParts(2, [&](int i) { return &parts[i]; }));
    EXPECT_EQ(dialogs, 1);
    // The name chosen in the dialog starts at the device's root, so the file lies below
    // Instrument() and not at Pdf().
    const auto pages = q5::test::ReadPdfWords(m_roots.Instrument() + "/Справка.pdf");
    ASSERT_EQ(pages.size(), 1u) << "parts follow each other, not on new pages";
    const PdfWord* first = pages[0].Find("First");
    const PdfWord* second = pages[0].Find("Second");
    ASSERT_TRUE(first && second) << pages[0].Text();
    // Two empty lines put the second text three line heights below the first. The bounds 2.5 and
    // 3.6 rule out one empty line (2) as well as three (4).
    const double line = first->yMax - first->yMin;
    EXPECT_GT(second->yMin - first->yMin, 2.5 * line);
    EXPECT_LT(second->yMin - first->yMin, 3.6 * line);

    // Cancel prints nothing.
    q5::ui::SetModalHook([](HWND d, UINT) { ::SendMessage(d, WM_COMMAND, IDCANCEL, 0); });
    // This needs the printer name emptied by the job before; with a name set, no dialog would come
    // up for the hook to cancel.
    EXPECT_FALSE(m_walker.PrintAllParts(2, [&](int i) { return &parts[i]; }));
}

} // namespace
