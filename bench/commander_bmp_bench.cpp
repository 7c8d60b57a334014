// The commander's report pictures: an 800 x 480 graph window written as a
// 16-bit BMP file (copy of the window's context, conversion, file), against
// a memcpy of the window's 32-bit raster plus a plain write of the file's
// bytes in the same run.
#include "ReportFiles.h"

#include <platform/dc.h>
#include <platform/gdi.h>
#include <platform/kernel.h>
#include <platform/testing.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kBmpWidth = 800, kBmpHeight = 480;

// A memory context holding a graph-like picture: background, grid, a curve.
struct GraphPicture {
    GraphPicture() {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(kBmpWidth, kBmpHeight, 1, 32, nullptr);
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, kBmpWidth, kBmpHeight, RGB(0, 0, 0));
        for (int x = 0; x < kBmpWidth; x += 50)
            dc.FillSolidRect(x, 0, 1, kBmpHeight, RGB(0x7F, 0x7F, 0x7F));
        for (int y = 0; y < kBmpHeight; y += 40)
            dc.FillSolidRect(0, y, kBmpWidth, 1, RGB(0x7F, 0x7F, 0x7F));
        for (int x = 0; x < kBmpWidth; ++x)
            dc.SetPixel(x, (x * 7) % kBmpHeight, RGB(0xFF, 0xFF, 0));
    }
    CDC dc;
    CBitmap bitmap;
};

void BM_WriteGraphWindowBmp(benchmark::State& state) {
    q5::test::TempRoots roots;
    GraphPicture picture;
    for (auto _ : state) {
        const bool written = WriteDCToBmpFile(&picture.dc, kBmpWidth, kBmpHeight, u"C:\\Diagr000.bmp");
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kBmpWidth * kBmpHeight * 4);
}
BENCHMARK(BM_WriteGraphWindowBmp)->Unit(benchmark::kMillisecond);

// The peer: the window's raster copied once, the file's bytes written once.
void BM_WriteGraphWindowBmpPeer(benchmark::State& state) {
    q5::test::TempRoots roots;
    const std::vector<std::uint32_t> raster(std::size_t(kBmpWidth) * kBmpHeight, 0x7F7F7F);
    std::vector<std::uint32_t> copy(raster.size());
    const std::size_t fileSize = BMP_PIXEL_OFFSET + std::size_t(kBmpWidth) * 2 * kBmpHeight;
    const std::vector<char> bytes(fileSize, 1);
    const std::string path = roots.Drive('C') + "/Peer.bmp";
    for (auto _ : state) {
        std::memcpy(copy.data(), raster.data(), raster.size() * 4);
        benchmark::ClobberMemory();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        ::close(fd);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kBmpWidth * kBmpHeight * 4);
}
BENCHMARK(BM_WriteGraphWindowBmpPeer)->Unit(benchmark::kMillisecond);

} // namespace
