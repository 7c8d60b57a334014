// A printed page's ink on paper, pixel for pixel: pages of a few inks (sent
// as one mask per ink) and of many (sent as an image) put each pixel where
// it was drawn, read back at the printer's own 300 dpi with pdftoppm.
#include <platform/gdi.h>
#include <platform/print.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

namespace {

namespace fs = std::filesystem;

using Rgb = std::tuple<int, int, int>;

TEST(PrintInk, EveryInkLandsOnItsOwnPixels) {
    char name[] = "/tmp/q5-print-ink-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const fs::path dir = name;
    // Bars 5 pixels wide at odd places in their 32-pixel words, in two,
    // then in six colours. The viewer may soften an edge by a pixel.
    const COLORREF few[2] = {RGB(0, 0, 0), RGB(240, 0, 0)};
    const COLORREF many[6] = {RGB(0, 0, 0), RGB(240, 0, 0), RGB(0, 192, 0), RGB(0, 0, 128), RGB(192, 192, 0),
                              RGB(128, 128, 128)};
    struct Case {
        const char* what;
        const COLORREF* colours;
        int count;
    } cases[] = {{"two inks", few, 2}, {"six inks", many, 6}};
    for (const Case& c : cases) {
        const fs::path pdf = dir / (std::string(c.what[0] == 't' ? "few" : "many") + ".pdf");
        HDC dc = q5::CreatePrinterDC(pdf.string());
        ASSERT_NE(dc, nullptr);
        ASSERT_GT(StartDoc(dc, nullptr), 0);
        ASSERT_GT(StartPage(dc), 0);
        for (int i = 0; i < c.count; ++i) {
            HBRUSH brush = CreateSolidBrush(c.colours[i]);
            const RECT bar{101 + 37 * i, 100, 106 + 37 * i, 200};
            FillRect(dc, &bar, brush);
            DeleteObject(brush);
        }
        ASSERT_GT(EndPage(dc), 0);
        ASSERT_GT(EndDoc(dc), 0);
        DeleteDC(dc);

        const fs::path prefix = dir / "page";
        ASSERT_EQ(std::system(("pdftoppm -r 300 -f 1 -l 1 -x 100 -y 140 -W 400 -H 40 '" + pdf.string() + "' '" +
                               prefix.string() + "'")
                                  .c_str()),
                  0);
        std::ifstream in(dir / "page-1.ppm", std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        const std::string ppm = all.str();
        std::istringstream header(ppm);
        std::string magic;
        int w = 0, h = 0, maxval = 0;
        header >> magic >> w >> h >> maxval;
        ASSERT_EQ(magic, "P6") << c.what;
        const std::size_t data = std::size_t(header.tellg()) + 1;
        // Device x lies 50 pixels in from the paper's edge; the crop starts at 100.
        auto at = [&](int deviceX) {
            const std::size_t p = data + (std::size_t(20) * std::size_t(w) + std::size_t(deviceX + 50 - 100)) * 3;
            return Rgb(std::uint8_t(ppm[p]), std::uint8_t(ppm[p + 1]), std::uint8_t(ppm[p + 2]));
        };
        auto near = [](Rgb a, Rgb b) {
            return std::abs(std::get<0>(a) - std::get<0>(b)) <= 8 && std::abs(std::get<1>(a) - std::get<1>(b)) <= 8 &&
                   std::abs(std::get<2>(a) - std::get<2>(b)) <= 8;
        };
        const Rgb white(255, 255, 255);
        for (int i = 0; i < c.count; ++i) {
            const COLORREF k = c.colours[i];
            const Rgb ink(GetRValue(k), GetGValue(k), GetBValue(k));
            const int left = 101 + 37 * i;
            EXPECT_TRUE(near(at(left - 2), white)) << c.what << ", ink " << i;
            for (int x = left + 1; x < left + 4; ++x) EXPECT_TRUE(near(at(x), ink)) << c.what << ", ink " << i << " at " << x;
            EXPECT_TRUE(near(at(left + 6), white)) << c.what << ", ink " << i;
        }
    }
    fs::remove_all(dir);
}

} // namespace
