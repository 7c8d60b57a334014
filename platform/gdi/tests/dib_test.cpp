// DIB sections of every depth (the program's rows and GDI's drawing meet),
// and PNG files.
#include <platform/gdi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kW = 5, kH = 3;

// A BITMAPINFO with room for a colour table or masks.
struct Info {
    BITMAPINFOHEADER header{};
    RGBQUAD colors[256]{};
    const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

Info MakeInfo(int bpp, bool topDown, DWORD compression = BI_RGB) {
    Info info;
    info.header.biSize = 40;
    info.header.biWidth = kW;
    info.header.biHeight = topDown ? -kH : kH;
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(bpp);
    info.header.biCompression = compression;
    // Black, white, red, blue.
    info.colors[1] = RGBQUAD{255, 255, 255, 0};
    info.colors[2] = RGBQUAD{0, 0, 255, 0};
    info.colors[3] = RGBQUAD{255, 0, 0, 0};
    if (bpp <= 8) info.header.biClrUsed = 4;
    return info;
}

std::size_t Stride(int bpp) { return ((std::size_t(kW) * std::size_t(bpp) + 31) / 32) * 4; }

// The program's view of a pixel: the value stored in its row (an index for
// 1, 4 and 8 bits, else the packed colour).
std::uint32_t ReadCell(const std::uint8_t* bits, int bpp, int x, int memoryRow) {
    const std::uint8_t* row = bits + Stride(bpp) * std::size_t(memoryRow);
    if (bpp <= 8) {
        const int per = 8 / bpp, shift = 8 - bpp * (x % per + 1);
        return (row[x / per] >> shift) & ((1u << bpp) - 1);
    }
    std::uint32_t v = 0;
    std::memcpy(&v, row + std::size_t(x) * std::size_t(bpp / 8), std::size_t(bpp / 8));
    return v;
}
void WriteCell(std::uint8_t* bits, int bpp, int x, int memoryRow, std::uint32_t v) {
    std::uint8_t* row = bits + Stride(bpp) * std::size_t(memoryRow);
    if (bpp <= 8) {
        const int per = 8 / bpp, shift = 8 - bpp * (x % per + 1);
        row[x / per] = std::uint8_t((row[x / per] & ~(((1u << bpp) - 1) << shift)) | (v << shift));
        return;
    }
    std::memcpy(row + std::size_t(x) * std::size_t(bpp / 8), &v, std::size_t(bpp / 8));
}

TEST(DibSection, RowsAndDrawingMeetAtEveryDepth) {
    struct Case {
        int bpp;
        bool topDown;
        DWORD compression;
        DWORD masks[3];
        std::uint32_t red;   // how the rows hold pure red
        std::uint32_t blue;  // and pure blue
    } cases[] = {
        {1, false, BI_RGB, {}, 0, 1},  // a table of red and blue (below)
        {4, false, BI_RGB, {}, 2, 3},
        {8, true, BI_RGB, {}, 2, 3},
        {16, false, BI_RGB, {}, 0x7C00, 0x001F},
        {16, true, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0xF800, 0x001F},
        {24, false, BI_RGB, {}, 0xFF0000, 0x0000FF},
        {32, false, BI_RGB, {}, 0xFF0000, 0x0000FF},
        {32, true, BI_RGB, {}, 0xFF0000, 0x0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits" << (c.topDown ? " top-down" : ""));
        Info info = MakeInfo(c.bpp, c.topDown, c.compression);
        if (c.bpp == 1) {
            // A two-colour table of red and blue.
            info.header.biClrUsed = 2;
            info.colors[0] = RGBQUAD{0, 0, 255, 0};
            info.colors[1] = RGBQUAD{255, 0, 0, 0};
        }
        if (c.compression == BI_BITFIELDS) std::memcpy(info.colors, c.masks, sizeof(c.masks));
        void* raw = nullptr;
        HBITMAP bmp = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &raw, nullptr, 0);
        ASSERT_NE(bmp, nullptr);
        ASSERT_NE(raw, nullptr);
        auto* bits = static_cast<std::uint8_t*>(raw);
        // The first row in memory is the top one only for top-down pictures.
        const int firstRowY = c.topDown ? 0 : kH - 1;
        WriteCell(bits, c.bpp, 1, 0, c.red);
        WriteCell(bits, c.bpp, 2, 0, c.blue);

        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bmp);
        EXPECT_EQ(GetPixel(dc, 1, firstRowY), RGB(255, 0, 0));
        EXPECT_EQ(GetPixel(dc, 2, firstRowY), RGB(0, 0, 255));
        // Drawing in a near colour stores the nearest the format holds.
        RECT r{3, firstRowY, 5, firstRowY + 1};
        HBRUSH b = CreateSolidBrush(RGB(250, 2, 2));
        FillRect(dc, &r, b);
        DeleteObject(b);
        SetPixel(dc, 0, firstRowY, RGB(0, 0, 255));
        // The program writes again while the section is selected; GDI sees it.
        WriteCell(bits, c.bpp, 1, 0, c.blue);
        EXPECT_EQ(GetPixel(dc, 1, firstRowY), RGB(0, 0, 255));
        GdiFlush();
        // Formats of up to 16 bits hold the drawn colour as pure red.
        EXPECT_EQ(ReadCell(bits, c.bpp, 3, 0), c.bpp <= 16 ? c.red : 0xFA0202u);
        EXPECT_EQ(ReadCell(bits, c.bpp, 4, 0), c.bpp <= 16 ? c.red : 0xFA0202u);
        EXPECT_EQ(ReadCell(bits, c.bpp, 0, 0), c.blue);
        SelectObject(dc, old);
        DeleteDC(dc);

        DIBSECTION ds{};
        ASSERT_EQ(GetObject(bmp, sizeof(ds), &ds), int(sizeof(ds)));
        EXPECT_EQ(ds.dsBm.bmBits, raw);
        EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bpp);
        EXPECT_EQ(ds.dsBm.bmWidthBytes, LONG(Stride(c.bpp)));
        EXPECT_EQ(ds.dsBmih.biSizeImage, DWORD(Stride(c.bpp) * kH));
        DeleteObject(bmp);
    }
}

TEST(DibSection, ColourTableChangesThePictureAndBadRequestsFail) {
    Info info = MakeInfo(8, false);
    void* raw = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &raw, nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    WriteCell(static_cast<std::uint8_t*>(raw), 8, 0, kH - 1, 2);  // top-left: red
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    const RGBQUAD green{0, 255, 0, 0};
    EXPECT_EQ(SetDIBColorTable(dc, 2, 1, &green), 1u);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0));
    RGBQUAD got[8]{};
    EXPECT_EQ(GetDIBColorTable(dc, 0, 8, got), 4u);  // the table has four entries
    EXPECT_EQ(got[2].rgbGreen, 255);
    // A memory DC blits it like any bitmap.
    auto screen = std::make_shared<q5::Raster>(kW, kH, 0x808080);
    HDC target = q5::CreateRasterDC(screen);
    BitBlt(target, 0, 0, kW, kH, dc, 0, 0, SRCCOPY);
    EXPECT_EQ(screen->Get(0, 0), 0x00FF00u);
    EXPECT_EQ(screen->Get(1, 0), 0x000000u);  // index 0
    DeleteDC(target);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);

    struct Bad {
        int bpp;
        DWORD compression;
        UINT usage;
        LONG width;
    } bad[] = {
        {2, BI_RGB, DIB_RGB_COLORS, kW},         // no such depth
        {8, 1 /* BI_RLE8 */, DIB_RGB_COLORS, kW},
        {24, BI_BITFIELDS, DIB_RGB_COLORS, kW},  // masks only for 16 and 32 bits
        {8, BI_RGB, DIB_PAL_COLORS, kW},         // no palettes here
        {8, BI_RGB, DIB_RGB_COLORS, 0},
    };
    for (const Bad& b : bad) {
        Info i = MakeInfo(b.bpp, false, b.compression);
        i.header.biWidth = b.width;
        raw = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, i.get(), b.usage, &raw, nullptr, 0), nullptr) << b.bpp;
        EXPECT_EQ(raw, nullptr);
    }
}

// GetDIBits of a colour bitmap (kW x kH, odd width): the size query of
// each format, then the rows bottom-up or top-down. Expected cells are
// packed by hand from the pixels.
TEST(GetDIBits, SizesAndRowsOfEachFormat) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateBitmap(kW, kH, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    SetPixel(dc, 0, 0, RGB(0xFF, 0x00, 0x00));       // top-left red
    SetPixel(dc, kW - 1, kH - 1, RGB(0x08, 0x10, 0xF8)); // bottom-right
    SetPixel(dc, 1, kH - 1, RGB(0x07, 0xFF, 0x0F));  // bottom row, below 8 drops
    SelectObject(dc, old);

    struct Case {
        int bpp;
        std::uint32_t red, bottomRight, second;
    } cases[] = {
        {16, 0x7C00, (1u << 10) | (2u << 5) | 31u, (0u << 10) | (31u << 5) | 1u},
        {24, 0xFF0000, 0x0810F8, 0x07FF0F},
        {32, 0xFF0000, 0x0810F8, 0x07FF0F},
    };
    for (const Case& c : cases) {
        Info info = MakeInfo(c.bpp, false);
        info.header.biSizeImage = 0;
        ASSERT_EQ(GetDIBits(dc, bmp, 0, kH, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), kH);
        EXPECT_EQ(info.header.biSizeImage, DWORD(Stride(c.bpp) * kH)) << c.bpp;
        EXPECT_EQ(info.header.biBitCount, c.bpp);
        for (bool topDown : {false, true}) {
            info.header.biHeight = topDown ? -kH : kH;
            std::vector<std::uint8_t> bits(info.header.biSizeImage, 0xAA);
            ASSERT_EQ(GetDIBits(dc, bmp, 0, kH, bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
                      kH);
            const int top = topDown ? 0 : kH - 1, bottom = kH - 1 - top;
            EXPECT_EQ(ReadCell(bits.data(), c.bpp, 0, top), c.red) << c.bpp;
            EXPECT_EQ(ReadCell(bits.data(), c.bpp, kW - 1, bottom), c.bottomRight) << c.bpp;
            EXPECT_EQ(ReadCell(bits.data(), c.bpp, 1, bottom), c.second) << c.bpp;
            EXPECT_EQ(ReadCell(bits.data(), c.bpp, 1, top), 0u) << c.bpp;
            if (c.bpp == 16) {  // the row's padding is zero
                EXPECT_EQ(ReadCell(bits.data(), 16, kW, top), 0u);
            }
        }
    }
    // Masks, other depths and no bitmap are refused.
    Info masks = MakeInfo(16, false, BI_BITFIELDS);
    std::vector<std::uint8_t> bits(Stride(32) * kH);
    EXPECT_EQ(GetDIBits(dc, bmp, 0, kH, bits.data(), reinterpret_cast<BITMAPINFO*>(&masks), DIB_RGB_COLORS), 0);
    Info eight = MakeInfo(8, false);
    EXPECT_EQ(GetDIBits(dc, bmp, 0, kH, bits.data(), reinterpret_cast<BITMAPINFO*>(&eight), DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(dc, nullptr, 0, kH, bits.data(), reinterpret_cast<BITMAPINFO*>(&eight), DIB_RGB_COLORS), 0);
    // A bit count of 0 asks for the bitmap's own format.
    Info query{};
    query.header.biSize = 40;
    ASSERT_EQ(GetDIBits(dc, bmp, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&query), DIB_RGB_COLORS), kH);
    EXPECT_EQ(query.header.biWidth, kW);
    EXPECT_EQ(query.header.biBitCount, 32);
    DeleteObject(bmp);
    DeleteDC(dc);
}

// StretchDIBits without scaling (a help page's pictures): each picture pixel
// lands where the source rectangle puts it, counted from the bottom row for
// a bottom-up DIB, within the clip and the picture, and nothing else changes.
TEST(StretchDIBits, UnscaledCopiesPutEachPixelInItsPlace) {
    constexpr int kPicW = 7, kPicH = 5, kScreenW = 16, kScreenH = 12;
    constexpr std::uint32_t kBack = 0x777777;
    auto picture = [](int x, int y) { return std::uint32_t(0x010000 * (y + 1) + 0x000100 * (x + 1) + 3); };
    struct Case {
        int bpp;
        bool topDown;
        int x, y, w, h, xs, ys;
        POINT viewport;
    } cases[] = {
        {24, false, 2, 1, kPicW, kPicH, 0, 0, {0, 0}}, // the whole picture
        {32, false, 2, 1, kPicW, kPicH, 0, 0, {0, 0}}, {24, true, 2, 1, kPicW, kPicH, 0, 0, {0, 0}},
        {24, false, 3, 2, 4, 2, 2, 1, {0, 0}},  // a part, one row up from the bottom
        {32, true, 3, 2, 4, 2, 2, 1, {0, 0}},   // a part, one row down from the top
        {24, false, -2, 9, 6, 4, 3, 2, {0, 0}}, // past the picture's edges and the screen's
        {24, true, 1, 1, 5, 3, 1, 1, {4, 2}},   // through the viewport's origin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits, " << (c.topDown ? "top-down" : "bottom-up")
                                        << " at " << c.x << "," << c.y << " from " << c.xs << "," << c.ys);
        const int bytesPerPixel = c.bpp / 8;
        const std::size_t stride = (std::size_t(kPicW) * bytesPerPixel + 3) / 4 * 4;
        std::vector<std::uint8_t> bits(stride * kPicH, 0xEE);
        for (int y = 0; y < kPicH; ++y)
            for (int x = 0; x < kPicW; ++x) {
                const std::uint32_t p = picture(x, y);
                std::uint8_t* at = &bits[std::size_t(c.topDown ? y : kPicH - 1 - y) * stride +
                                         std::size_t(x) * bytesPerPixel];
                at[0] = std::uint8_t(p);
                at[1] = std::uint8_t(p >> 8);
                at[2] = std::uint8_t(p >> 16);
            }
        Info info = MakeInfo(c.bpp, c.topDown);
        info.header.biWidth = kPicW;
        info.header.biHeight = c.topDown ? -kPicH : kPicH;
        auto screen = std::make_shared<q5::Raster>(kScreenW, kScreenH, kBack);
        HDC dc = q5::CreateRasterDC(screen);
        // A clip of two pieces: columns 0..9 and the bottom rows.
        HRGN clip = CreateRectRgn(0, 0, 10, kScreenH);
        HRGN bottom = CreateRectRgn(0, 8, kScreenW, kScreenH);
        CombineRgn(clip, clip, bottom, RGN_OR);
        SelectClipRgn(dc, clip);
        SetViewportOrgEx(dc, c.viewport.x, c.viewport.y, nullptr);
        EXPECT_EQ(StretchDIBits(dc, c.x, c.y, c.w, c.h, c.xs, c.ys, c.w, c.h, bits.data(), info.get(),
                                DIB_RGB_COLORS, SRCCOPY),
                  c.h);
        DeleteDC(dc);
        DeleteObject(clip);
        DeleteObject(bottom);
        // The source rectangle's top row in the picture, counted from its top.
        const int top = c.topDown ? c.ys : kPicH - c.ys - c.h;
        int wrong = 0;
        for (int y = 0; y < kScreenH; ++y)
            for (int x = 0; x < kScreenW; ++x) {
                std::uint32_t want = kBack;
                const int dx = x - c.viewport.x - c.x, dy = y - c.viewport.y - c.y;
                const int px = c.xs + dx, py = top + dy;
                const bool clipped = x < 10 || y >= 8;
                if (dx >= 0 && dx < c.w && dy >= 0 && dy < c.h && clipped && px >= 0 && px < kPicW &&
                    py >= 0 && py < kPicH)
                    want = picture(px, py);
                if (screen->Get(x, y) != want && ++wrong <= 3)
                    ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << screen->Get(x, y)
                                  << " not " << want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Png, RoundTripsAndRefusesBrokenFiles) {
    q5::Raster in(7, 3, 0x123456);
    in.Set(0, 0, 0xFF0000);
    in.Set(6, 2, 0x00FF80);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(q5::WritePng(in, bytes));
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes[1], 'P');
    q5::Raster out;
    ASSERT_TRUE(q5::ReadPng(bytes, out));
    EXPECT_EQ(out, in);
    for (std::size_t cut : {std::size_t(4), std::size_t(20), bytes.size() - 13}) {
        std::vector<std::uint8_t> broken(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        // A file still being written is read as "not yet", without a word.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(q5::ReadPng(broken, out)) << cut;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << cut;
    }
    EXPECT_FALSE(q5::WritePng(q5::Raster(), bytes));
    EXPECT_FALSE(q5::WritePngFile(in, "/nonexistent-folder/x.png"));
}

} // namespace
