// The page printer on the layer's PDF printer: paragraphs, page breaks with
// the page callback, picture lines, labels, lines and the print dialog,
// read back from the PDF with pdftotext -bbox.
#include <PrintTesting.h>
#include <PrivatePrint.h>

#include <platform/commdlg.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Sends the PDF printer's output to a file in a temporary root. A test opens the document with
// Open, prints, and reads the PDF back after Close, because the file is complete only once the
// document has ended.
class PrivatePrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The chooser captures this fixture, so it must be replaced again before the fixture is
        // destroyed; the previous one is kept in m_before for that.
        m_before = q5::SetPdfFileChooser([this] { return Pdf(); });
    }
    void TearDown() override {
        // Runs even when a test stops at an ASSERT, so a dialog hook set by one test does not
        // reach the next.
        q5::ui::SetModalHook(nullptr);
        q5::SetPdfFileChooser(std::move(m_before));
    }
    std::string Pdf() const { return m_roots.Root() + "/out.pdf"; }
    // Opens the PDF printer by name, starts the document and a fixed face.
    void Open(CPrivatePrint& print) {
        CString name(q5::kPdfPrinterName);
        // An ASSERT in a helper returns from the helper alone; the calling test carries on after
        // the recorded failure.
        ASSERT_EQ(print.OpenPrinter(&name), 0);
        ASSERT_EQ(print.StartDocument(), 0);
        ASSERT_EQ(print.AddFontSet(u"Q5 Test Fixed"), 0);
        print.ResetMargins();
    }
    void Close(CPrivatePrint& print) {
        print.EndLastPage();
        print.EndDocument();
    }
    q5::test::TempRoots m_roots;
    q5::PdfFileChooser m_before;
};

TEST_F(PrivatePrintTest, WrapTextCutsAtBlanksMeasuresWholeLinesAndKeeps64) {
    CPrivatePrint print;
    Open(print);
    ASSERT_EQ(print.BeginPage(), 0);
    print.SetLineSpacing(1);
    const int w = print.GetTextSize(u"A").cx;
    const int h = print.GetTextSize(u"A").cy;
    // With a character width of 0 all the texts below would fit on one line and the widths would
    // test nothing.
    ASSERT_GT(w, 0);
    std::u16string many;
    // 100 one-letter words, which need more lines than WrapText keeps.
    for (int i = 0; i < 100; ++i) many += u"w ";
    using V = std::vector<std::u16string>;
    // The face is fixed, so a count of characters times the width of one is the exact width of a
    // text. In the first case "aaa bbb" fills its 7 characters exactly; in the last, 301 holds the
    // 300 letters and the blank, but not the y.
    struct Case {
        const char* name;
        std::u16string text;
        int chars;  // characters that fit
        V lines;
    } cases[] = {
        {"cut at the last blank", u"aaa bbb ccc", 7, V{u"aaa bbb", u"ccc"}},
        {"a run of blanks is one cut", u"aaa   bbb", 4, V{u"aaa", u"bbb"}},
        {"one long word is one line", u"abcdefghij", 4, V{u"abcdefghij"}},
        {"a short text is one line", u"fits", 10, V{u"fits"}},
        {"a line longer than 252 characters is measured whole", std::u16string(300, u'x') + u" y", 301,
         V{std::u16string(300, u'x'), u"y"}},
    };
    for (const Case& c : cases) {
        // WrapText keeps 8 points of the given width for itself, so these are added to the room
        // for the characters.
        const int height = print.WrapText(c.text, print.PointsToDeviceX(8) + c.chars * w);
        EXPECT_EQ(print.WrappedLines(), c.lines) << c.name;
        // Each line counts with its text height and the spacing of 1 point, the last line
        // included.
        EXPECT_EQ(height, int(c.lines.size()) * (print.PointsToDeviceY(1) + h)) << c.name;
    }
    // Room for a single character puts each word on its own line, which would make 100 lines.
    print.WrapText(many, print.PointsToDeviceX(8) + w);
    EXPECT_EQ(print.WrappedLines().size(), 64u) << "cut at 64 lines";
    Close(print);
}

TEST_F(PrivatePrintTest, PageBreaksCallTheOneCallbackAtEndAndTop) {
    CPrivatePrint print;
    Open(print);
    std::vector<std::pair<int, bool>> calls;
    // The callback prints through the printer that called it, so the head at the top of a page
    // takes room from the lines that follow.
    print.SetPageCallback([&](CPrivatePrint* p, int page, bool top) {
        calls.emplace_back(page, top);
        if (top) p->PrintText(top ? u"head" : u"foot", 1);
    });
    print.SetPageCallbackOn(true);
    ASSERT_EQ(print.BeginPage(), 0);
    // BeginPage alone does not count the page; the counter moves on while the lines are printed.
    EXPECT_EQ(print.PageCounter(), 0);
    const int perPage = print.GetPrintableSize().cy / print.GetLineHeight();
    // Five lines more than the printable height holds force one page break, but not a second.
    for (int i = 0; i < perPage + 5; ++i) print.PrintText(CString(u"line") + CString(std::to_string(i).c_str()), 2);
    EXPECT_EQ(print.PageCounter(), 2);
    Close(print);
    // Compared after Close, because the bottom call of page 2 comes when that last page ends.
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}, {2, true}, {2, false}}));
    const auto pages = q5::test::ReadPdfWords(Pdf());
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_NE(pages[0].Find("line0"), nullptr);
    ASSERT_NE(pages[1].Find("head"), nullptr);
    const q5::test::PdfWord* next = nullptr;
    // Looks for the first word that begins with "line", whatever its number, so the test does not
    // depend on where exactly the page broke.
    for (const auto& word : pages[1].words)
        if (word.text.rfind("line", 0) == 0) {
            next = &word;
            break;
        }
    ASSERT_NE(next, nullptr);
    // The PDF positions are measured from the top of the page, so a larger yMin is lower down.
    EXPECT_GT(next->yMin, pages[1].Find("head")->yMin) << "the line comes below the running head";
}

TEST_F(PrivatePrintTest, PictureLineAtThePageBottomMovesOnWithTheFirstLineFlag) {
    CPrivatePrint print;
    Open(print);
    struct Seen {
        int x, y;
        bool first;
        int page;
    };
    std::vector<Seen> seen;
    print.SetPictureCallback([&](CPrivatePrint* p, int x, int y, bool first) {
        // The page counter is read inside the callback, which shows that the new page has already
        // begun when the picture is drawn.
        seen.push_back({x, y, first, p->PageCounter()});
    });
    ASSERT_EQ(print.BeginPage(), 0);
    print.PrintText(CString(), 2, 0, 100);
    // Leaves 50 points above the bottom margin, less than the 100 passed with the next line, so
    // that line moves to page 2.
    print.SetY(print.GetPageSize().cy - print.GetMargins().bottom - print.PointsToDeviceY(50));
    print.PrintText(CString(), 2, 0, 100);
    print.PrintText(CString(), 2, 0, 100);
    const int x100 = print.PointsToDeviceX(100), y100 = print.PointsToDeviceY(100);
    Close(print);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].x, x100);
    EXPECT_EQ(seen[0].y, y100);
    // The flag marks the first line after a page break, not the first on any page: the opening
    // line of page 1 does not have it.
    EXPECT_FALSE(seen[0].first);
    EXPECT_EQ(seen[1].page, 2);
    EXPECT_TRUE(seen[1].first) << "the first picture line of the new page";
    EXPECT_FALSE(seen[2].first);
}

TEST_F(PrivatePrintTest, MultiLineLabelsAreCentredOnTheirPointAndLinesOfZeroLengthDrawNothing) {
    CPrivatePrint print;
    Open(print);
    ASSERT_EQ(print.BeginPage(), 0);
    print.PrintText(u"top", 2);
    // Positions given to the label and line calls below count from this height, not from the top
    // of the page.
    const int y0 = print.GetY();
    const int lh = print.GetTextSize(u"A").cy;
    const int used = print.PrintMultiLine(0, false, "one`two`three", 100, 200);
    // The return value is in points: three line heights in printer dots, converted at 300 dots to
    // 72 points.
    EXPECT_EQ(used, MulDiv(3 * lh, 72, 300));
    print.PrintMultiLine(0, true, "right", 400, 200);
    // A line of zero length leaves the page white; another one draws.
    CDC& dc = print.PageDC();
    const CRect m = print.GetMargins();
    print.PrintLine(0, 4, RGB(0, 0, 0), 10, 10, 10, 10);
    EXPECT_EQ(dc.GetPixel(m.left + print.PointsToDeviceX(10), y0 + print.PointsToDeviceX(10)), RGB(255, 255, 255));
    print.PrintLine(0, 4, RGB(0, 0, 0), 10, 10, 30, 10);
    // The line runs from 10 to 30 points, so the pixel at 20 lies in its middle.
    EXPECT_EQ(dc.GetPixel(m.left + print.PointsToDeviceX(20), y0 + print.PointsToDeviceX(10)), RGB(0, 0, 0));
    const int x102 = print.PointsToDeviceX(102), x398 = print.PointsToDeviceX(398), y200 = print.PointsToDeviceX(200);
    Close(print);

    const auto pages = q5::test::ReadPdfWords(Pdf());
    ASSERT_EQ(pages.size(), 1u);
    const double scale = 72.0 / 300;  // points per printer dot
    // Printed positions start at the printer's margin and PDF positions at the edge of the paper,
    // so the margin is added to each position, though not to distances.
    const double offset = q5::PRINTER_MARGIN * scale;
    const auto* one = pages[0].Find("one");
    const auto* two = pages[0].Find("two");
    const auto* three = pages[0].Find("three");
    ASSERT_TRUE(one && two && three) << pages[0].Text();
    EXPECT_NEAR(two->yMin - one->yMin, lh * scale, 1.0);
    EXPECT_NEAR(three->yMin - two->yMin, lh * scale, 1.0);
    const double centre = (y0 + y200) * scale + offset;
    // The block reaches from the top of "one" to the bottom of "three", which is its yMin plus one
    // line height; the middle of the two must lie on the given point.
    EXPECT_NEAR((one->yMin + three->yMin + lh * scale) / 2, centre, 2.0);
    // Left-aligned text starts 2 points right of its point, 100 + 2 = 102.
    EXPECT_NEAR(one->xMin, (m.left + x102) * scale + offset, 1.0);
    const auto* right = pages[0].Find("right");
    ASSERT_NE(right, nullptr);
    EXPECT_NEAR(right->xMax, (m.left + x398) * scale + offset, 1.0) << "ends 2 points left";
}

TEST(PrivatePrintPen, WidthIsWeightedByTheLinesDirection) {
    // Horizontal and vertical widths are weighted by the line's extent in each direction. At 144 x
    // 288 dpi 2 points are 4 and 8 dots, so the diagonal gives (10 * 4 + 10 * 8) / 20 = 6. In the
    // first row 2 * 300 / 72 = 8.3 becomes 8. Without length there is nothing to weight by, and
    // the result is 0.
    struct Case {
        int pen, dpiX, dpiY, x1, y1, x2, y2, width;
    } cases[] = {
        {2, 300, 300, 0, 0, 10, 0, 8},     // horizontal: the width converted horizontally
        {2, 144, 288, 0, 0, 10, 0, 4},
        {2, 144, 288, 0, 0, 0, 10, 8},     // vertical: converted vertically
        {2, 144, 288, 0, 0, 10, 10, 6},    // diagonal: halfway
        {2, 144, 288, 0, 0, 30, 10, 5},    // (30*4 + 10*8) / 40
        {2, 144, 288, 5, 5, 5, 5, 0},      // no length
        {0, 300, 300, 0, 0, 10, 3, 0},     // the thinnest line
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPrivatePrint::WeightedPenWidth(c.pen, c.dpiX, c.dpiY, c.x1, c.y1, c.x2, c.y2), c.width)
            << c.x2 << "," << c.y2 << " at " << c.dpiX << "x" << c.dpiY;
}

TEST_F(PrivatePrintTest, PrinterChosenInTheDialogIsWrittenBackAndCancelGivesMinusOne) {
    // Answers the dialog with Cancel as soon as it appears; an empty name is what makes
    // OpenPrinter show it.
    q5::ui::SetModalHook([](HWND d, UINT) { ::SendMessage(d, WM_COMMAND, IDCANCEL, 0); });
    CPrivatePrint print;
    CString name;
    EXPECT_EQ(print.OpenPrinter(&name), -1);
    EXPECT_TRUE(name.IsEmpty());

    // 0 means the dialog was not seen at all, which differs from 1, control present, and 2,
    // control absent.
    UINT flagsSeen = 0;
    q5::test::ChoosePdfPrinter(u"C:\\chosen.pdf", [&](HWND d) {
        flagsSeen = ::GetDlgItem(d, chx1) ? 1 : 2;  // print to file hidden
    });
    ASSERT_EQ(print.OpenPrinter(&name), 0);
    EXPECT_EQ(flagsSeen, 2u);
    EXPECT_EQ(name, CString(q5::kPdfPrinterName));
    print.StartDocument();
    print.AddFontSet(u"Q5 Test Fixed");
    print.BeginPage();
    print.PrintText(u"first", 2);
    print.EndLastPage();
    print.EndDocument();
    // The file has the path chosen in the dialog, mapped to the temporary root's drive C, not the
    // path from the fixture's chooser.
    EXPECT_TRUE(fs::exists(m_roots.Drive('C') + "/chosen.pdf"));

    // The remembered name prints without a dialog.
    q5::ui::SetModalHook([](HWND, UINT) { ADD_FAILURE() << "no dialog expected"; });
    // The name was filled in by the dialog above. This time the file comes from the fixture's
    // chooser, so the second document is read from Pdf().
    ASSERT_EQ(print.OpenPrinter(&name), 0);
    print.StartDocument();
    print.BeginPage();
    print.PrintText(u"second", 2);
    print.EndLastPage();
    print.EndDocument();
    const auto pages = q5::test::ReadPdfWords(Pdf());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].Find("second"), nullptr);
}

} // namespace
