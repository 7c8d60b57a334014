// A window's screen as its help picture shows it (cut, scaled down, stored
// as JPEG of quality 60 and read back as the help program reads it) and the
// comparison of two such pictures. Both went through the same loss, so the
// same window gives the same picture; the comparison works on the means of
// blocks of 16 x 16 pixels (JPEG's own blocks with its colours halved), so
// that small moves of the loss (a pixel's rounding) stay small. A block whose
// mean moves further shows something else there.
#pragma once

#include "JpegEncode.h"
#include "PictureFile.h"

#include <platform/paths.h>
#include <platform/raster.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace helpshots {

// Top-down rows of red, green and blue bytes.
struct RgbPicture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    unsigned char* At(int x, int y) { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
    const unsigned char* At(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// The part of the screen a picture shows: a rectangle, the box of the
// pixels that differ from the top-left one ("auto": a window on the empty
// desktop), or all of it (no words).
struct Crop {
    bool automatic = false;
    int x = 0, y = 0, w = 0, h = 0; // w 0: the whole screen
};

inline bool ParseCrop(const std::vector<std::string>& words, Crop& crop) {
    crop = Crop();
    if (words.empty()) return true;
    if (words.size() == 1 && words[0] == "auto") {
        crop.automatic = true;
        return true;
    }
    if (words.size() != 4) return false;
    crop.x = std::stoi(words[0]);
    crop.y = std::stoi(words[1]);
    crop.w = std::stoi(words[2]);
    crop.h = std::stoi(words[3]);
    return crop.w > 0 && crop.h > 0;
}

// Widest help picture: narrower than the help window's page on a 1280-pixel
// screen and than the printed page.
constexpr int kHelpPictureWidth = 480;

// The screen cut to `crop` and, when wider than `maxWidth`, scaled down to
// it: each pixel the mean of the screen's area under it. Empty when the
// rectangle leaves the screen.
inline RgbPicture CutAndScale(const q5::Raster& screen, const Crop& crop, int maxWidth = kHelpPictureWidth) {
    int x0 = crop.x, y0 = crop.y, w = crop.w, h = crop.h;
    if (crop.automatic) {
        const std::uint32_t corner = screen.Get(0, 0);
        int left = screen.Width(), top = screen.Height(), right = -1, bottom = -1;
        for (int y = 0; y < screen.Height(); ++y)
            for (int x = 0; x < screen.Width(); ++x)
                if (screen.Row(y)[x] != corner) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        x0 = 0, y0 = 0, w = screen.Width(), h = screen.Height();
        if (right >= 0) x0 = left, y0 = top, w = right - left + 1, h = bottom - top + 1;
    } else if (w == 0) {
        w = screen.Width(), h = screen.Height();
    }
    RgbPicture out;
    if (w <= 0 || h <= 0 || x0 < 0 || y0 < 0 || x0 + w > screen.Width() || y0 + h > screen.Height())
        return out;
    out.width = std::min(w, maxWidth);
    out.height = w > maxWidth ? int(std::lround(double(h) * maxWidth / w)) : h;
    out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
    // The share of source pixel i in output pixel o, one axis at a time.
    auto weights = [](int from, int to) {
        auto share = std::vector<std::vector<std::pair<int, double>>>(size_t(to));
        const double step = double(from) / to;
        for (int o = 0; o < to; ++o)
            for (int i = int(o * step); i < from && i < (o + 1) * step; ++i) {
                const double part = std::min<double>(i + 1, (o + 1) * step) - std::max<double>(i, o * step);
                if (part > 0) share[size_t(o)].emplace_back(i, part);
            }
        return share;
    };
    const auto across = weights(w, out.width), down = weights(h, out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            double sum[3] = {0, 0, 0}, total = 0;
            for (const auto& [sy, wy] : down[size_t(y)])
                for (const auto& [sx, wx] : across[size_t(x)]) {
                    const std::uint32_t p = screen.Row(y0 + sy)[x0 + sx];
                    const double weight = wx * wy;
                    sum[0] += double((p >> 16) & 0xFF) * weight;
                    sum[1] += double((p >> 8) & 0xFF) * weight;
                    sum[2] += double(p & 0xFF) * weight;
                    total += weight;
                }
            for (int k = 0; k < 3; ++k)
                out.At(x, y)[k] = static_cast<unsigned char>(std::lround(sum[k] / total));
        }
    return out;
}

constexpr int kHelpPictureQuality = 60;

// The picture as stored in the help set and read back by the help program
// (through `scratch`, a file of the caller's); empty when that failed.
inline RgbPicture AsStored(const RgbPicture& picture, const std::string& scratch) {
    RgbPicture out;
    if (!WriteBytesFile(
            scratch, EncodeJpeg(picture.rgb.data(), picture.width, picture.height, 3, kHelpPictureQuality)))
        return out;
    CPixelBuffer rows = ReadJpegRgb(CString(q5::UnmapPath(scratch).c_str()), out.width, out.height);
    if (rows) out.rgb.assign(rows.get(), rows.get() + size_t(out.width) * size_t(out.height) * 3);
    return out;
}

constexpr int kCompareBlock = 16;
// A block's mean may move this far in any of red, green and blue: the same
// window stored twice moves it by 2 at most, the digits of a clock that
// moved on (the sessions are recorded afresh, dated now) by 10.
constexpr double kBlockTolerance = 16;

struct PictureDifference {
    bool sameSize = false;
    int blocks = 0;             // blocks compared
    int differing = 0;          // blocks whose mean moved beyond the tolerance
    double worst = 0;           // the largest move of a block's mean
    int worstX = 0, worstY = 0; // that block's top-left corner

    bool Same() const { return sameSize && differing == 0; }
    std::string Describe() const {
        if (!sameSize) return "the sizes differ";
        return std::to_string(differing) + " of " + std::to_string(blocks) + " blocks of " +
               std::to_string(kCompareBlock) + " x " + std::to_string(kCompareBlock) +
               " pixels differ by more than " + std::to_string(int(kBlockTolerance)) + " (the most, " +
               std::to_string(int(std::lround(worst))) + ", at x " + std::to_string(worstX) + ", y " +
               std::to_string(worstY) + ")";
    }
};

inline PictureDifference ComparePictures(const RgbPicture& drawn, const RgbPicture& shipped) {
    PictureDifference d;
    d.sameSize = drawn.width == shipped.width && drawn.height == shipped.height && drawn.width > 0;
    if (!d.sameSize) return d;
    for (int by = 0; by < drawn.height; by += kCompareBlock)
        for (int bx = 0; bx < drawn.width; bx += kCompareBlock) {
            double sum[3] = {0, 0, 0};
            int count = 0;
            for (int y = by; y < std::min(by + kCompareBlock, drawn.height); ++y)
                for (int x = bx; x < std::min(bx + kCompareBlock, drawn.width); ++x, ++count)
                    for (int k = 0; k < 3; ++k)
                        sum[k] += int(drawn.At(x, y)[k]) - int(shipped.At(x, y)[k]);
            double move = 0;
            for (double s : sum)
                move = std::max(move, std::abs(s) / count);
            ++d.blocks;
            d.differing += move > kBlockTolerance;
            if (move > d.worst) d.worst = move, d.worstX = bx, d.worstY = by;
        }
    return d;
}

} // namespace helpshots
