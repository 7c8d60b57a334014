// Drawing on an 800 x 480 raster, each beside memset/memcpy of the same bytes.
#include <platform/gdi.h>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int kW = 800, kH = 480;

// The floor for filling: 800 * 480 * 4 = 1,536,000 bytes per pass, with no drawing layer in
// between.
void BM_MemsetScreen(benchmark::State& state) {
    std::vector<std::uint32_t> buf(kW * kH);
    for (auto _ : state) {
        std::memset(buf.data(), 0x40, buf.size() * 4);
        benchmark::DoNotOptimize(buf.data());
    }
}
BENCHMARK(BM_MemsetScreen);

void BM_FillRectScreen(benchmark::State& state) {
    auto r = std::make_shared<q5::Raster>(kW, kH);
    HDC dc = q5::CreateRasterDC(r);
    HBRUSH b = CreateSolidBrush(RGB(64, 64, 64));
    // FillRect leaves out the right and bottom edges, so these bounds cover columns 0..799 and
    // rows 0..479 exactly.
    RECT all{0, 0, kW, kH};
    for (auto _ : state) {
        FillRect(dc, &all, b);
        benchmark::DoNotOptimize(r->Data());
    }
    DeleteObject(b);
    DeleteDC(dc);
}
BENCHMARK(BM_FillRectScreen);

void BM_MemcpyScreen(benchmark::State& state) {
    // Both vectors are filled on construction, so their memory is already touched before timing
    // starts.
    std::vector<std::uint32_t> a(kW * kH, 1), b(kW * kH);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_MemcpyScreen);

void BM_BitBltScreen(benchmark::State& state) {
    // Source and target are separate rasters, so the copy never has to deal with overlap.
    auto src = std::make_shared<q5::Raster>(kW, kH, 0x123456);
    auto dst = std::make_shared<q5::Raster>(kW, kH);
    HDC s = q5::CreateRasterDC(src), d = q5::CreateRasterDC(dst);
    for (auto _ : state) {
        BitBlt(d, 0, 0, kW, kH, s, 0, 0, SRCCOPY);
        benchmark::DoNotOptimize(dst->Data());
    }
    DeleteDC(s);
    DeleteDC(d);
}
BENCHMARK(BM_BitBltScreen);

void BM_Polyline1000(benchmark::State& state) {
    auto r = std::make_shared<q5::Raster>(kW, kH);
    HDC dc = q5::CreateRasterDC(r);
    std::vector<POINT> pts(1000);
    // x grows from 0 to 799, while y goes down 37 rows per point and wraps at 480: point 12 is at
    // 444, point 13 at 1. So most segments are short, with a long jump back at each wrap.
    for (int i = 0; i < 1000; ++i) pts[std::size_t(i)] = POINT{i * kW / 1000, (i * 37) % kH};
    for (auto _ : state) {
        Polyline(dc, pts.data(), 1000);
        benchmark::DoNotOptimize(r->Data());
    }
    DeleteDC(dc);
}
BENCHMARK(BM_Polyline1000);

// Figures whose ends lie anywhere in the 32-bit range (a stored value no
// measurement can have, scaled to pixels) cost what their part on the screen
// costs: each is read beside the same figure drawn on the screen alone.
constexpr int kFar = 0x7FFFFFFF;

void BM_LineAcrossScreen(benchmark::State& state) {
    auto r = std::make_shared<q5::Raster>(kW, kH);
    HDC dc = q5::CreateRasterDC(r);
    for (auto _ : state) {
        // LineTo moves the current position to its end, so the start has to be set again in each
        // pass; otherwise later passes would draw a line of no length.
        MoveToEx(dc, 0, 0, nullptr);
        // LineTo does not draw its end point, so ending at x = 800 lights columns 0..799.
        LineTo(dc, kW, 1);
        benchmark::DoNotOptimize(r->Data());
    }
    DeleteDC(dc);
}
BENCHMARK(BM_LineAcrossScreen);

// Peer: BM_LineAcrossScreen (the same 800 pixels are lit).
void BM_LineFromHugeCoordinates(benchmark::State& state) {
    auto r = std::make_shared<q5::Raster>(kW, kH);
    HDC dc = q5::CreateRasterDC(r);
    // The arguments are pen style and width: the solid one-pixel pen compares directly with the
    // peer, the others add dots and a thick line.
    const int style = int(state.range(0));
    HPEN pen = CreatePen(style, int(state.range(1)), RGB(0, 0, 0));
    SelectObject(dc, pen);
    // The origin in the middle puts the visible part near row 240. It also pushes the right end to
    // 2147483647 + 400, beyond 32 bits, once the offset is added.
    SetViewportOrgEx(dc, kW / 2, kH / 2, nullptr);
    for (auto _ : state) {
        MoveToEx(dc, -kFar - 1, 0, nullptr);
        LineTo(dc, kFar, 1);
        benchmark::DoNotOptimize(r->Data());
    }
    // A pen must not be deleted while selected, so a stock pen takes its place first.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    DeleteDC(dc);
}
BENCHMARK(BM_LineFromHugeCoordinates)->Args({PS_SOLID, 1})->Args({PS_DOT, 1})->Args({PS_SOLID, 3});

// Peer: BM_Polyline1000 (each segment here crosses the whole screen).
void BM_PolylineHugeCoordinates(benchmark::State& state) {
    auto r = std::make_shared<q5::Raster>(kW, kH);
    HDC dc = q5::CreateRasterDC(r);
    std::vector<POINT> pts(1000);
    // Points alternate between the two ends of the 32-bit range, so each of the 999 segments spans
    // all columns; y rises slowly from 0 to 479.
    for (int i = 0; i < 1000; ++i) pts[std::size_t(i)] = POINT{i % 2 ? kFar : -kFar - 1, i * kH / 1000};
    for (auto _ : state) {
        Polyline(dc, pts.data(), 1000);
        benchmark::DoNotOptimize(r->Data());
    }
    DeleteDC(dc);
}
BENCHMARK(BM_PolylineHugeCoordinates);

// Peer: BM_FillRectScreen (each shape covers the screen).
void BM_ShapesHugeCoordinates(benchmark::State& state) {
    auto r = std::make_shared<q5::Raster>(kW, kH);
    HDC dc = q5::CreateRasterDC(r);
    // The corners in order around the whole coordinate range; Polygon joins the last to the first
    // itself.
    const POINT band[] = {{-kFar - 1, -kFar - 1}, {kFar, -kFar - 1}, {kFar, kFar}, {-kFar - 1, kFar}};
    for (auto _ : state) {
        // The width from edge to edge is 4294967295, more than a signed 32-bit value holds. One
        // pass draws three shapes, so compare it with three screen fills.
        Rectangle(dc, -kFar - 1, -kFar - 1, kFar, kFar);
        Ellipse(dc, -kFar - 1, -kFar - 1, kFar, kFar);
        Polygon(dc, band, 4);
        benchmark::DoNotOptimize(r->Data());
    }
    DeleteDC(dc);
}
BENCHMARK(BM_ShapesHugeCoordinates);

void BM_Text100Lines(benchmark::State& state) {
    auto r = std::make_shared<q5::Raster>(kW, kH);
    HDC dc = q5::CreateRasterDC(r);
    // A negative height asks for a character height of 12, without the internal leading that a
    // positive cell height includes.
    HFONT f = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, 0, u"Tahoma");
    SelectObject(dc, f);
    // Only the glyphs are drawn; the background behind them is not filled.
    SetBkMode(dc, TRANSPARENT);
    const char16_t line[] = u"Секунды с ошибками ES = 12, SES = 3, UAS = 0";
    // std::size counts the closing zero, which TextOut must not draw.
    const int n = int(std::size(line)) - 1;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) TextOut(dc, 4, (i * 13) % kH, line, n);
        benchmark::DoNotOptimize(r->Data());
    }
    // The font is still selected, so the DC goes first and the font after it.
    DeleteDC(dc);
    DeleteObject(f);
}
BENCHMARK(BM_Text100Lines);

} // namespace
