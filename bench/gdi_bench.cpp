// Drawing on an 800 x 480 raster, each beside memset/memcpy of the same bytes.
#include <platform/gdi.h>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int kW = 800, kH = 480;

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
    std::vector<std::uint32_t> a(kW * kH, 1), b(kW * kH);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_MemcpyScreen);

void BM_BitBltScreen(benchmark::State& state) {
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
    for (int i = 0; i < 1000; ++i) pts[std::size_t(i)] = POINT{i * kW / 1000, (i * 37) % kH};
    for (auto _ : state) {
        Polyline(dc, pts.data(), 1000);
        benchmark::DoNotOptimize(r->Data());
    }
    DeleteDC(dc);
}
BENCHMARK(BM_Polyline1000);

void BM_Text100Lines(benchmark::State& state) {
    auto r = std::make_shared<q5::Raster>(kW, kH);
    HDC dc = q5::CreateRasterDC(r);
    HFONT f = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, 0, u"Tahoma");
    SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    const char16_t line[] = u"Секунды с ошибками ES = 12, SES = 3, UAS = 0";
    const int n = int(std::size(line)) - 1;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) TextOut(dc, 4, (i * 13) % kH, line, n);
        benchmark::DoNotOptimize(r->Data());
    }
    DeleteDC(dc);
    DeleteObject(f);
}
BENCHMARK(BM_Text100Lines);

} // namespace
