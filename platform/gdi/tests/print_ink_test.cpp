// A printed page's ink on paper, pixel for pixel: pages of a few inks (sent
// as one mask per ink) and of many (sent as an image) put each pixel where
// it was drawn, read back at the printer's own 300 dpi with pdftoppm.
#include <platform/gdi.h>
#include <platform/dc.h>
#include <platform/raster.h>
#include <platform/print.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Rgb = std::tuple<int, int, int>;

// Reads back page `page` of a PDF at 300 dpi: the device pixels
// [x, x + w) x [y, y + h), as RGB bytes; empty on failure.
std::string PageAt300(const fs::path& pdf, int page, int x, int y, int w, int h, const fs::path& prefix) {
    const std::string n = std::to_string(page);
    // Device (0, 0) lies 50 printer pixels in from the paper's edge.
    if (std::system(("pdftoppm -r 300 -f " + n + " -l " + n + " -x " + std::to_string(x + 50) + " -y " +
                     std::to_string(y + 50) + " -W " + std::to_string(w) + " -H " + std::to_string(h) +
                     " -singlefile '" + pdf.string() + "' '" + prefix.string() + "'")
                        .c_str()) != 0)
        return {};
    std::ifstream in(prefix.string() + ".ppm", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string ppm = all.str();
    std::istringstream header(ppm);
    std::string magic;
    int pw = 0, ph = 0, maxval = 0;
    header >> magic >> pw >> ph >> maxval;
    if (magic != "P6" || pw != w || ph != h) return {};
    return ppm.substr(std::size_t(header.tellg()) + 1);
}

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

        const std::string rgb = PageAt300(pdf, 1, 50, 90, 400, 40, dir / "page");
        ASSERT_EQ(rgb.size(), std::size_t(400 * 40 * 3)) << c.what;
        // Row 20 of the crop, which starts at device x 50.
        auto at = [&](int deviceX) {
            const std::size_t p = (std::size_t(20) * 400 + std::size_t(deviceX - 50)) * 3;
            return Rgb(std::uint8_t(rgb[p]), std::uint8_t(rgb[p + 1]), std::uint8_t(rgb[p + 2]));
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

// Pages of frames and cell fills, of scattered dots in two inks (masks), of
// six inks (an image) and of a blitted bitmap follow each other in one job; each page, read back,
// holds exactly the pixels that page drew on a fresh context, none of the
// page before.
TEST(PrintInk, EachPageShowsExactlyItsOwnInk) {
    char name[] = "/tmp/q5-print-pages-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const fs::path dir = name;
    constexpr int kW = 320, kH = 180;
    using Draw = void (*)(HDC);
    static const struct {
        const char* what;
        Draw draw;
    } kPages[] = {
        {"frames", [](HDC dc) {
             // Cells of two fills side by side, framed; runs cross 32-pixel words.
             HBRUSH red = CreateSolidBrush(RGB(240, 0, 0)), grey = CreateSolidBrush(RGB(192, 192, 192));
             RECT a{13, 21, 77, 60}, b{77, 21, 140, 60}, c{13, 60, 140, 97};
             FillRect(dc, &a, red);
             FillRect(dc, &b, grey);
             FillRect(dc, &c, red);
             SelectObject(dc, GetStockObject(NULL_BRUSH));
             for (int i = 0; i < 4; ++i) Rectangle(dc, 10 + i * 3, 18 + i * 3, 300 - i * 40, 170 - i * 30);
             MoveToEx(dc, 150, 40, nullptr);
             LineTo(dc, 290, 40);
             DeleteObject(red);
             DeleteObject(grey);
         }},
        {"dots", [](HDC dc) {
             for (int y = 0; y < 60; ++y)
                 for (int x = 0; x < 100; ++x)
                     SetPixel(dc, 5 + 3 * x, 2 + 3 * y, (x + y) % 3 ? RGB(0, 0, 0) : RGB(0, 0, 128));
         }},
        {"six inks", [](HDC dc) {
             const COLORREF inks[6] = {RGB(0, 0, 0), RGB(240, 0, 0), RGB(0, 192, 0), RGB(0, 0, 128),
                                       RGB(192, 192, 0), RGB(128, 128, 128)};
             for (int i = 0; i < 6; ++i) {
                 HBRUSH b = CreateSolidBrush(inks[i]);
                 RECT r{30 + 45 * i, 100, 60 + 45 * i, 175};
                 FillRect(dc, &r, b);
                 DeleteObject(b);
             }
         }},
        {"bitmap", [](HDC dc) {
             HDC mem = CreateCompatibleDC(dc);
             HBITMAP bmp = CreateCompatibleBitmap(dc, 40, 30);
             HGDIOBJ old = SelectObject(mem, bmp);
             RECT all{0, 0, 40, 30}, half{0, 0, 20, 30};
             HBRUSH blue = CreateSolidBrush(RGB(0, 0, 128)), black = CreateSolidBrush(RGB(0, 0, 0));
             FillRect(mem, &all, blue);
             FillRect(mem, &half, black);
             BitBlt(dc, 270, 140, 40, 30, mem, 0, 0, SRCCOPY);
             SelectObject(mem, old);
             DeleteObject(bmp);
             DeleteDC(mem);
             DeleteObject(blue);
             DeleteObject(black);
         }},
    };
    // What each page draws, on the first page of a context of its own.
    std::vector<q5::Raster> expected;
    for (const auto& page : kPages) {
        HDC dc = q5::CreatePrinterDC((dir / "alone.pdf").string());
        ASSERT_GT(StartDoc(dc, nullptr), 0);
        ASSERT_GT(StartPage(dc), 0);
        page.draw(dc);
        expected.push_back(*q5::GetDCRaster(dc));
        AbortDoc(dc);
        DeleteDC(dc);
    }
    // One job: each kind of page after each other kind.
    const int order[] = {0, 1, 2, 3, 0, 2, 1, 3, 2, 0};
    const fs::path pdf = dir / "job.pdf";
    HDC dc = q5::CreatePrinterDC(pdf.string());
    ASSERT_GT(StartDoc(dc, nullptr), 0);
    for (int k : order) {
        ASSERT_GT(StartPage(dc), 0);
        kPages[k].draw(dc);
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    for (std::size_t n = 0; n < std::size(order); ++n) {
        const char* what = kPages[order[n]].what;
        const std::string rgb = PageAt300(pdf, int(n) + 1, 0, 0, kW, kH, dir / "page");
        ASSERT_EQ(rgb.size(), std::size_t(kW) * kH * 3) << what;
        const q5::Raster& want = expected[std::size_t(order[n])];
        int wrong = 0;
        // The viewer may soften an edge by a pixel: each channel lies within
        // what the pixel and its neighbours hold.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const unsigned char* got = reinterpret_cast<const unsigned char*>(rgb.data()) + (y * kW + x) * 3;
                bool ok = true;
                for (int ch = 0; ch < 3; ++ch) {
                    int lo = 255, hi = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            if (x + dx < 0 || y + dy < 0 || x + dx >= kW || y + dy >= kH) continue;
                            const int v = int((want.Get(x + dx, y + dy) >> (16 - 8 * ch)) & 0xFF);
                            lo = std::min(lo, v);
                            hi = std::max(hi, v);
                        }
                    ok = ok && got[ch] + 8 >= lo && got[ch] <= hi + 8;
                }
                if (!ok && ++wrong <= 3)
                    ADD_FAILURE() << what << " (page " << n + 1 << ") at " << x << "," << y << ": " << int(got[0])
                                  << " " << int(got[1]) << " " << int(got[2]) << " for " << std::hex
                                  << want.Get(x, y);
            }
        EXPECT_EQ(wrong, 0) << what << " (page " << n + 1 << ")";
    }
    fs::remove_all(dir);
}

// A table's frames and cell fills (lines one pixel wide, cells of two fills
// stacked in one column, a white row between two cells of one fill, within
// the frame and below it) come out on exactly their own pixels at 300 dpi:
// not a pixel more, none softened.
TEST(PrintInk, TableFramesLandExactlyOnTheirPixels) {
    char name[] = "/tmp/q5-print-table-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const fs::path dir = name;
    constexpr int kW = 240, kH = 160;
    const fs::path pdf = dir / "table.pdf";
    HDC dc = q5::CreatePrinterDC(pdf.string());
    ASSERT_GT(StartDoc(dc, nullptr), 0);
    ASSERT_GT(StartPage(dc), 0);
    HBRUSH red = CreateSolidBrush(RGB(240, 0, 0)), grey = CreateSolidBrush(RGB(192, 192, 192));
    const RECT cells[] = {{41, 21, 99, 40}, {41, 40, 99, 60},   {41, 61, 99, 80},
                          {100, 21, 170, 60}, {41, 140, 99, 146}, {41, 147, 99, 152}};
    HBRUSH fills[] = {red, grey, grey, red, grey, grey};
    for (int i = 0; i < 6; ++i) FillRect(dc, &cells[i], fills[i]);
    for (int y : {20, 100, 101, 130}) {
        MoveToEx(dc, 40, y, nullptr);
        LineTo(dc, 201, y);
    }
    for (int x : {40, 99, 170, 200}) {
        MoveToEx(dc, x, 20, nullptr);
        LineTo(dc, x, 131);
    }
    const q5::Raster want = *q5::GetDCRaster(dc);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    DeleteObject(red);
    DeleteObject(grey);

    const std::string rgb = PageAt300(pdf, 1, 0, 0, kW, kH, dir / "page");
    ASSERT_EQ(rgb.size(), std::size_t(kW) * kH * 3);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const unsigned char* got = reinterpret_cast<const unsigned char*>(rgb.data()) + (y * kW + x) * 3;
            const std::uint32_t p = want.Get(x, y);
            if ((got[0] != ((p >> 16) & 0xFF) || got[1] != ((p >> 8) & 0xFF) || got[2] != (p & 0xFF)) && ++wrong <= 3)
                ADD_FAILURE() << "at " << x << "," << y << ": " << int(got[0]) << " " << int(got[1]) << " "
                              << int(got[2]) << " for " << std::hex << p;
        }
    EXPECT_EQ(wrong, 0);
    fs::remove_all(dir);
}

} // namespace
