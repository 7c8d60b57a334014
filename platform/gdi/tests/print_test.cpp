// Printer contexts: a document printed to a PDF file, read back with poppler.
#include <platform/gdi.h>
#include <platform/print.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks the device metrics, how the output file gets its name, the order of job calls and the
// contents of a finished PDF. Each test works in a temporary directory of its own, made before its
// body and removed afterwards, so a file left by one test cannot satisfy another's existence
// check. A job runs StartDoc, StartPage, drawing, EndPage, EndDoc, and its file is looked for
// after EndDoc. The contents test passes the PDF to command-line tools through Run, and ReadFile
// brings back what they wrote into the same directory.
class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X characters, so this must be a writable
        // array.
        char name[] = "/tmp/q5-print-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs a poppler tool on our own temp files; answers its exit status.
    static int Run(const std::string& command) { return std::system(command.c_str()); }

    // Binary mode keeps image bytes as they are; a file that cannot be opened gives an empty
    // string.
    std::string ReadFile(const fs::path& p) const {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir;
};

TEST_F(PrintTest, DeviceCapsAreThoseOfA4At300Dpi) {
    HDC dc = q5::CreatePrinterDC((dir / "caps.pdf").string());
    ASSERT_NE(dc, nullptr);
    // The printable area is the paper less 50 pixels on both sides: 2480 - 100 = 2380 and 3508 -
    // 100 = 3408. The sizes in millimetres are cut, not rounded: 2380 / 300 * 25.4 is 201.5 and is
    // reported as 201.
    const struct {
        int index, value;
    } table[] = {
        {TECHNOLOGY, DT_RASPRINTER}, {LOGPIXELSX, 300},       {LOGPIXELSY, 300},    {PHYSICALWIDTH, 2480},
        {PHYSICALHEIGHT, 3508},      {PHYSICALOFFSETX, 50},   {PHYSICALOFFSETY, 50}, {HORZRES, 2380},
        {VERTRES, 3408},             {HORZSIZE, 201},         {VERTSIZE, 288},
    };
    for (const auto& row : table) EXPECT_EQ(GetDeviceCaps(dc, row.index), row.value) << row.index;
    CDC cdc;
    cdc.Attach(dc);
    EXPECT_TRUE(cdc.IsPrinting());
    // Detaching leaves dc for the explicit DeleteDC, whose result is checked.
    cdc.Detach();
    EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(PrintTest, UnknownOrEmptyPrinterNameFails) {
    for (const char16_t* name : {u"", u"no-such-printer-q5", u"-dbad"}) {
        // Cleared in each round, so that an error left by the previous name cannot pass for this
        // one's.
        SetLastError(0);
        EXPECT_EQ(CreateDC(u"WINSPOOL", name, nullptr, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
    }
    CDC cdc;
    EXPECT_FALSE(cdc.CreateDC(nullptr, u"", nullptr, nullptr));
}

TEST_F(PrintTest, OwnPdfPrinterAsksForItsFileAtEveryJob) {
    EXPECT_TRUE(q5::IsPdfPrinter(q5::kPdfPrinterName));
    EXPECT_FALSE(q5::IsPdfPrinter(u"Office"));
    HDC dc = CreateDC(u"WINSPOOL", q5::kPdfPrinterName, nullptr, nullptr);
    ASSERT_NE(dc, nullptr) << "there without CUPS";
    // Capabilities can be read before any output file is known.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2380);
    DOCINFO doc{sizeof(DOCINFO), u"Проба", nullptr, nullptr, 0};
    // Without a chooser, or when the user cancels, the job does not start.
    EXPECT_EQ(StartDoc(dc, &doc), SP_ERROR);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
    // One answer for each expected question; the empty one stands for a cancelled choice.
    std::vector<std::string> answers = {"", (dir / "first.pdf").string(), (dir / "second.pdf").string()};
    int asked = 0;
    auto before = q5::SetPdfFileChooser([&] { return answers[std::size_t(asked++)]; });
    EXPECT_EQ(StartDoc(dc, &doc), SP_ERROR);
    for (const char* word : {"first", "second"}) {
        // The same context carries one job after another, and goes on working after the cancelled
        // one.
        ASSERT_GT(StartDoc(dc, &doc), 0);
        ASSERT_GT(StartPage(dc), 0);
        TextOut(dc, 100, 100, q5::FromUtf8(word).c_str(), int(std::strlen(word)));
        // The page is still open here: EndDoc succeeds without an EndPage before it.
        ASSERT_GT(EndDoc(dc), 0);
        EXPECT_TRUE(fs::exists(dir / (std::string(word) + ".pdf")));
    }
    // One cancelled job and two printed ones, each asking once.
    EXPECT_EQ(asked, 3);
    // A file named by the job itself is not asked for.
    const std::u16string own = q5::FromUtf8((dir / "own.pdf").string());
    DOCINFO toFile{sizeof(DOCINFO), u"Проба", own.c_str(), nullptr, 0};
    ASSERT_GT(StartDoc(dc, &toFile), 0);
    // No page was started, yet the job succeeds and leaves its file.
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(fs::exists(dir / "own.pdf"));
    // The lambda refers to answers and asked, so the earlier chooser goes back before they leave
    // scope.
    q5::SetPdfFileChooser(std::move(before));
    DeleteDC(dc);
}

TEST_F(PrintTest, JobCallsOutOfOrderFail) {
    const fs::path pdf = dir / "order.pdf";
    HDC dc = q5::CreatePrinterDC(pdf.string());
    // Walks through the job's states: without a document neither a page nor an end is accepted, a
    // running job refuses a second StartDoc, EndPage needs an open page, and an open page refuses
    // another StartPage.
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    EXPECT_GT(StartDoc(dc, nullptr), 0);
    EXPECT_EQ(StartDoc(dc, nullptr), SP_ERROR);
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    EXPECT_EQ(StartPage(dc), 1);
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    // A cancelled job leaves no file behind.
    EXPECT_EQ(AbortDoc(dc), 1);
    EXPECT_FALSE(fs::exists(pdf));
    DeleteDC(dc);
    EXPECT_EQ(StartDoc(nullptr, nullptr), SP_ERROR);
}

TEST_F(PrintTest, TwoPageDocumentHasTextLinesRectangleAndBitmap) {
    const fs::path pdf = dir / "out.pdf";
    CDC cdc;
    ASSERT_TRUE(cdc.Attach(q5::CreatePrinterDC((dir / "unused.pdf").string())));
    DOCINFOW info{};
    info.cbSize = int(sizeof info);
    info.lpszDocName = u"Test report";
    // Kept in a variable because lpszOutput only points at its characters.
    const std::u16string output = pdf.u16string();
    info.lpszOutput = output.c_str();  // print to file overrides the context's default
    ASSERT_GT(cdc.StartDoc(&info), 0);

    LOGFONTW lf{};
    // A negative height asks for the character height without internal leading: 50 pixels at 300
    // dpi are 12 points.
    lf.lfHeight = -50;
    std::u16string face = u"DejaVu Sans";
    // Only the letters are copied; the terminating null comes from the zeroed structure.
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirect(&lf);
    HPEN pen = CreatePen(PS_SOLID, 4, RGB(0, 0, 255));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));

    // A 100x100 green bitmap in a memory context.
    HDC mem = CreateCompatibleDC(cdc);
    // Made compatible with the printer context, since in GDI a new memory context holds a
    // monochrome bitmap and would give another such.
    HBITMAP bmp = CreateCompatibleBitmap(cdc, 100, 100);
    SelectObject(mem, bmp);
    RECT all{0, 0, 100, 100};
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    FillRect(mem, &all, green);

    ASSERT_EQ(cdc.StartPage(), 1);
    SelectObject(cdc, font);
    SetBkMode(cdc, TRANSPARENT);
    cdc.TextOut(100, 100, CString(u"Zentor line report"));
    cdc.TextOut(100, 200, CString(u"Проверка линии"));
    // Text is kept as text, not drawn into the page image.
    for (int x = 100; x < 500; x += 3) ASSERT_EQ(cdc.GetPixel(x, 130), RGB(255, 255, 255)) << x;
    SelectObject(cdc, pen);
    cdc.MoveTo(100, 300);
    cdc.LineTo(2000, 300);
    SelectObject(cdc, red);
    cdc.Rectangle(200, 400, 800, 900);
    CDC memCdc;
    memCdc.Attach(mem);
    cdc.BitBlt(1000, 400, 100, 100, &memCdc, 0, 0, SRCCOPY);
    // Gives mem back, as it is deleted by its handle at the end.
    memCdc.Detach();
    ASSERT_EQ(cdc.EndPage(), 1);
    ASSERT_EQ(cdc.StartPage(), 1);
    RECT box{100, 100, 1200, 300};
    cdc.DrawText(CString(u"Second page"), &box, DT_LEFT | DT_SINGLELINE);
    ASSERT_EQ(cdc.EndPage(), 1);
    ASSERT_EQ(cdc.EndDoc(), 1);
    // The job named its own output, so the context's default file must not appear.
    EXPECT_FALSE(fs::exists(dir / "unused.pdf"));
    ASSERT_TRUE(fs::exists(pdf));

    const fs::path info1 = dir / "info.txt";
    ASSERT_EQ(Run("pdfinfo '" + pdf.string() + "' > '" + info1.string() + "'"), 0);
    const std::string meta = ReadFile(info1);
    const std::size_t pages = meta.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << meta;
    // Skips the six characters of "Pages:"; atoi passes over the blanks that follow.
    EXPECT_EQ(std::atoi(meta.c_str() + pages + 6), 2) << meta;
    EXPECT_NE(meta.find("Test report"), std::string::npos) << meta;

    const fs::path text = dir / "text.txt";
    ASSERT_EQ(Run("pdftotext -enc UTF-8 '" + pdf.string() + "' '" + text.string() + "'"), 0);
    const std::string all_text = ReadFile(text);
    // pdftotext ends each page with a form feed, so cutting at the first one shows which page a
    // text is on.
    const std::size_t page2 = all_text.find('\f');
    ASSERT_NE(page2, std::string::npos);
    const std::string first = all_text.substr(0, page2), second = all_text.substr(page2);
    EXPECT_NE(first.find("Zentor line report"), std::string::npos) << all_text;
    EXPECT_NE(first.find("Проверка линии"), std::string::npos) << all_text;
    EXPECT_NE(second.find("Second page"), std::string::npos) << all_text;

    // Page 1 at 30 dpi: one pixel is 10 printer pixels; the page's device
    // origin lies 50 printer pixels in.
    const fs::path prefix = dir / "page";
    ASSERT_EQ(Run("pdftoppm -r 30 -f 1 -l 1 '" + pdf.string() + "' '" + prefix.string() + "'"), 0);
    const std::string ppm = ReadFile(dir / "page-1.ppm");
    std::istringstream header(ppm);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    header >> magic >> w >> h >> maxval;
    ASSERT_EQ(magic, "P6");
    // The paper at a tenth of its resolution: 2480 / 10 = 248, and 3508 / 10 = 350.8, taken up to
    // 351.
    ASSERT_EQ(w, 248);
    ASSERT_EQ(h, 351);
    // A single whitespace byte stands between the maximum value and the pixels.
    const std::size_t data = std::size_t(header.tellg()) + 1;
    // Rows run from the top, three bytes to a pixel. The casts matter where char is signed: a byte
    // of 200 would otherwise read as -56.
    auto pixel = [&](int x, int y) {
        const std::size_t at = data + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
        return std::tuple<int, int, int>(std::uint8_t(ppm[at]), std::uint8_t(ppm[at + 1]), std::uint8_t(ppm[at + 2]));
    };
    // The rectangle spans 200..800 by 400..900, so its centre is (500, 650), which lands on image
    // pixel (55, 70).
    const auto [r, g, b] = pixel((50 + 500) / 10, (50 + 650) / 10);  // middle of the rectangle
    EXPECT_GT(r, 230);
    EXPECT_LT(g, 30);
    EXPECT_LT(b, 30);
    // The bitmap covers 1000..1100 by 400..500; its centre (1050, 450) lands on pixel (110, 50).
    const auto [gr, gg, gb] = pixel((50 + 1050) / 10, (50 + 450) / 10);  // middle of the bitmap
    EXPECT_LT(gr, 30);
    EXPECT_GT(gg, 170);
    EXPECT_LT(gb, 30);
    const auto [wr, wg, wb] = pixel(200, 300);  // blank paper
    EXPECT_GT(wr + wg + wb, 3 * 250);

    // The contexts go first, because GDI does not delete a pen, brush, font or bitmap properly
    // while it is selected into one.
    cdc.DeleteDC();
    DeleteDC(mem);
    DeleteObject(bmp);
    DeleteObject(green);
    DeleteObject(red);
    DeleteObject(pen);
    DeleteObject(font);
}

} // namespace
