// A 32-bit raster: the surface every device context draws on.
#pragma once

#include <platform/gdi_defs.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace q5 {

// Large pixel blocks are kept for reuse when freed: windows and pictures come
// back in the same sizes, and fresh pages from the system cost more than the
// drawing itself. Small blocks go to the heap as usual.
void* TakePixelBlock(std::size_t bytes);
void GivePixelBlock(void* block, std::size_t bytes) noexcept;

template <class T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <class U>
    PixelAllocator(const PixelAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(TakePixelBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { GivePixelBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PixelAllocator<U>&) const noexcept { return true; }
};

// Pixels are 0x00RRGGBB (the layout of a 32-bit DIB), rows top-down.
class Raster {
public:
    Raster() = default;
    Raster(int width, int height, std::uint32_t fill = 0);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool IsEmpty() const { return m_width <= 0 || m_height <= 0; }
    // A monochrome raster holds only 0x000000 and 0xFFFFFF; blits to and
    // from it map colours as GDI does for 1-bit bitmaps.
    bool IsMonochrome() const { return m_mono; }
    void SetMonochrome(bool mono) { m_mono = mono; }

    std::uint32_t* Row(int y) { return m_pixels.data() + std::size_t(y) * std::size_t(m_width); }
    const std::uint32_t* Row(int y) const { return m_pixels.data() + std::size_t(y) * std::size_t(m_width); }
    std::uint32_t* Data() { return m_pixels.data(); }
    const std::uint32_t* Data() const { return m_pixels.data(); }
    // Bounds-checked access; outside the raster Get answers 0 and Set does nothing.
    std::uint32_t Get(int x, int y) const;
    void Set(int x, int y, std::uint32_t value);
    void Fill(std::uint32_t value);
    void Resize(int width, int height, std::uint32_t fill = 0);

    bool operator==(const Raster& other) const = default;

private:
    int m_width = 0;
    int m_height = 0;
    bool m_mono = false;
    std::vector<std::uint32_t, PixelAllocator<std::uint32_t>> m_pixels;
};

// COLORREF (0x00BBGGRR) to and from raster pixels (0x00RRGGBB).
constexpr std::uint32_t PixelFromColor(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF ColorFromPixel(std::uint32_t p) {
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

// One row of device-independent pixels, as BMP files and DIB sections keep
// them, to 0x00RRGGBB: 1, 4 and 8 bits index the colour table (an index past
// its end gives black), 24 bits are blue, green, red, and 16 and 32 bits are
// read through the red, green and blue channel masks.
void DecodeDibRow(const std::uint8_t* row, int bitsPerPixel, int width, const std::uint32_t* colors,
                  std::size_t colorCount, const std::uint32_t masks[3], std::uint32_t* out);

// BMP files of 1, 4, 8, 16, 24 and 32 bits per pixel.
// Reading fails (false) on a malformed or truncated file.
bool ReadBmp(const std::vector<std::uint8_t>& bytes, Raster& out);
bool ReadBmpFile(const std::string& linuxPath, Raster& out);
// Writing at 1, 4 or 8 bits needs the picture's colours to fit a palette of
// that size; otherwise it fails.
bool WriteBmp(const Raster& raster, int bitsPerPixel, std::vector<std::uint8_t>& out);
bool WriteBmpFile(const Raster& raster, int bitsPerPixel, const std::string& linuxPath);

// PNG files (24-bit RGB written; any 8-bit or 16-bit PNG read, alpha dropped),
// for looking at screens and pictures. Reading fails on a malformed file.
bool WritePng(const Raster& raster, std::vector<std::uint8_t>& out);
bool WritePngFile(const Raster& raster, const std::string& linuxPath);
bool ReadPng(const std::vector<std::uint8_t>& bytes, Raster& out);

} // namespace q5
