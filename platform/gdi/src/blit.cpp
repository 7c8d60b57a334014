// Block transfers: BitBlt, StretchBlt, PatBlt, TransparentBlt and DIB copies.
#include "dc_internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

using q5::Coord;
using q5::DeviceContext;
using q5::Raster;

namespace {

bool UsesSource(DWORD rop) {
    const unsigned t = (rop >> 16) & 0xFF;
    return ((t >> 2) & 0x33) != (t & 0x33);
}
bool UsesPattern(DWORD rop) {
    const unsigned t = (rop >> 16) & 0xFF;
    return ((t >> 4) & 0x0F) != (t & 0x0F);
}

// The brush pixel at a raster point, for raster operations with a pattern.
std::uint32_t PatternAt(DeviceContext& dc, int x, int y) {
    const q5::GdiObject* b = dc.state.brush.get();
    if (!b || b->brushStyle == BS_NULL) return 0;
    if (b->brushStyle == BS_SOLID) return q5::PixelFromColor(b->color);
    // Hatched and pattern brushes: paint one pixel into a scratch raster.
    Raster one(1, 1);
    DeviceContext scratch;
    scratch.raster = std::shared_ptr<Raster>(&one, [](Raster*) {});
    scratch.state = dc.state;
    scratch.state.hasClip = false;
    scratch.origin = POINT{dc.origin.x - x, dc.origin.y - y};
    q5::Paint p = dc.BrushPaint(b);
    p.rop2 = R2_COPYPEN;
    p.opaqueHatch = true;
    scratch.Span(0, 0, 1, p);
    return one.Get(0, 0);
}

// Source pixel converted for the destination as GDI converts between
// monochrome and colour bitmaps.
std::uint32_t Convert(std::uint32_t s, const DeviceContext& src, const DeviceContext& dst) {
    const bool srcMono = src.raster->IsMonochrome(), dstMono = dst.raster->IsMonochrome();
    if (srcMono && !dstMono) return s ? q5::PixelFromColor(dst.state.bkColor) : q5::PixelFromColor(dst.state.textColor);
    if (!srcMono && dstMono) return s == q5::PixelFromColor(src.state.bkColor) ? 0xFFFFFF : 0;
    return s;
}

// Copies rows of a source rectangle (raster coordinates) through a mapping
// from destination to source pixels, within the destination's clip.
template <class SourceX, class SourceY, class Write>
void Transfer(DeviceContext& dst, Coord DX, Coord DY, Coord w, Coord h, SourceX sxOf, SourceY syOf, Write write) {
    for (const RECT& c : dst.Clip().rects) {
        const Coord x0 = std::max<Coord>(DX, c.left), x1 = std::min<Coord>(DX + w, c.right);
        const Coord y0 = std::max<Coord>(DY, c.top), y1 = std::min<Coord>(DY + h, c.bottom);
        for (Coord y = y0; y < y1; ++y) {
            const Coord sy = syOf(y - DY);
            for (Coord x = x0; x < x1; ++x) write(int(x), int(y), sxOf(x - DX), sy);
        }
    }
}

BOOL Blit(HDC hd, int x, int y, Coord w, Coord h, HDC hs, int xs, int ys, Coord ws, Coord hsrc, DWORD rop, bool keyed,
          UINT key) {
    DeviceContext* dst = q5::LookupDC(hd);
    if (!dst || !dst->raster || w == 0 || h == 0) return dst != nullptr;
    const bool needSource = keyed || UsesSource(rop);
    DeviceContext* src = needSource ? q5::LookupDC(hs) : nullptr;
    if (needSource && (!src || !src->raster)) return FALSE;

    if (dst->recorder) {
        q5::DrawCall call;
        call.kind = q5::DrawCall::Picture;
        call.points = {dst->ToDevice(dst->RX(std::min<Coord>(x, x + w)), dst->RY(std::min<Coord>(y, y + h))),
                       dst->ToDevice(dst->RX(std::max<Coord>(x, x + w)), dst->RY(std::max<Coord>(y, y + h)))};
        dst->recorder->Add(std::move(call));
    }
    // Mirroring by negative extents: the rectangle runs from x + w to x.
    // Raster coordinates and extents in 64 bits: the destination may lie
    // anywhere; only its part in the clip is visited.
    Coord DX = dst->RX(x), DY = dst->RY(y);
    bool flipX = false, flipY = false;
    if (w < 0) {
        DX += w;
        w = -w;
        flipX = !flipX;
    }
    if (h < 0) {
        DY += h;
        h = -h;
        flipY = !flipY;
    }
    Coord SX = src ? src->RX(xs) : 0, SY = src ? src->RY(ys) : 0;
    if (ws < 0) {
        SX += ws;
        ws = -ws;
        flipX = !flipX;
    }
    if (hsrc < 0) {
        SY += hsrc;
        hsrc = -hsrc;
        flipY = !flipY;
    }
    if (ws == 0 || hsrc == 0) return TRUE;
    if (dst->drawn) {
        const Coord x0 = std::max<Coord>(DX, 0), y0 = std::max<Coord>(DY, 0);
        const Coord x1 = std::min<Coord>(DX + w, dst->raster->Width()), y1 = std::min<Coord>(DY + h, dst->raster->Height());
        if (x0 < x1 && y0 < y1) dst->MarkDrawn(int(x0), int(y0), int(x1), int(y1));
    }

    std::shared_ptr<Raster> source = src ? src->raster : nullptr;
    const bool sameRaster = source && source == dst->raster;

    const bool plainCopy = !keyed && rop == SRCCOPY && !flipX && !flipY && ws == w && hsrc == h &&
                           source->IsMonochrome() == dst->raster->IsMonochrome();
    if (plainCopy) {
        // Row moves: double-buffered painting and scrolling. On one raster the
        // rows run away from the direction of the move and the spans of a row
        // too, so that no pixel is written before it has been read.
        std::vector<RECT> clip = dst->Clip().rects;
        if (clip.empty()) return TRUE;
        const RECT& bounds = dst->ClipBounds();
        const Coord y0 = std::max<Coord>({DY, DY - SY, bounds.top});
        const Coord y1 = std::min<Coord>({DY + h, DY - SY + source->Height(), bounds.bottom});
        const Coord xlo = std::max<Coord>({DX, DX - SX, bounds.left});
        const Coord xhi = std::min<Coord>({DX + w, DX - SX + source->Width(), bounds.right});
        if (y0 >= y1 || xlo >= xhi) return TRUE;
        const bool rightward = DX > SX, downward = DY > SY;
        if (sameRaster && clip.size() > 1)
            std::sort(clip.begin(), clip.end(), [&](const RECT& a, const RECT& b) {
                return rightward ? a.left > b.left : a.left < b.left;
            });
        for (Coord i = 0; i < y1 - y0; ++i) {
            const int yy = int(downward ? y1 - 1 - i : y0 + i);
            std::uint32_t* to = dst->raster->Row(yy);
            const std::uint32_t* from = source->Row(int(yy - DY + SY));
            for (const RECT& c : clip) {
                if (yy < c.top || yy >= c.bottom) continue;
                const Coord x0 = std::max<Coord>(xlo, c.left), x1 = std::min<Coord>(xhi, c.right);
                if (x0 < x1) std::memmove(to + x0, from + (x0 - DX + SX), std::size_t(x1 - x0) * 4);
            }
        }
        return TRUE;
    }

    // Reading from the raster being written: a copy of the source area first
    // (only of it: a scroll moves a window, not the screen).
    if (sameRaster) {
        const Coord left = std::max<Coord>(SX, 0), top = std::max<Coord>(SY, 0);
        const Coord right = std::min<Coord>(SX + ws, source->Width()), bottom = std::min<Coord>(SY + hsrc, source->Height());
        auto area = std::make_shared<Raster>(int(std::max<Coord>(right - left, 0)), int(std::max<Coord>(bottom - top, 0)));
        area->SetMonochrome(source->IsMonochrome());
        for (Coord yy = top; yy < bottom; ++yy)
            std::memcpy(area->Row(int(yy - top)), source->Row(int(yy)) + left, std::size_t(right - left) * 4);
        source = std::move(area);
        SX -= left;
        SY -= top;
    }

    // Extents are at most 2^31 each way: the products fit 64 bits.
    auto sxOf = [&](Coord i) {
        const Coord k = flipX ? w - 1 - i : i;
        return SX + k * ws / w;
    };
    auto syOf = [&](Coord j) {
        const Coord k = flipY ? h - 1 - j : j;
        return SY + k * hsrc / h;
    };

    const bool usesPattern = UsesPattern(rop);
    const std::uint32_t keyPixel = q5::PixelFromColor(key);
    Transfer(*dst, DX, DY, w, h, sxOf, syOf, [&](int dx, int dy, Coord sx, Coord sy) {
        std::uint32_t s = 0;
        if (needSource) {
            if (sx < 0 || sy < 0 || sx >= source->Width() || sy >= source->Height()) return;
            s = source->Row(int(sy))[sx];
            if (keyed && s == keyPixel) return;
            s = Convert(s, *src, *dst);
        }
        std::uint32_t& d = dst->raster->Row(dy)[dx];
        const std::uint32_t p = usesPattern ? PatternAt(*dst, dx, dy) : 0;
        d = keyed ? s : q5::ApplyRop3(rop, p, s, d);
    });
    return TRUE;
}

} // namespace

BOOL BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int xs, int ys, DWORD rop) {
    return Blit(dest, x, y, w, h, src, xs, ys, w, h, rop, false, 0);
}

BOOL StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, DWORD rop) {
    return Blit(dest, x, y, w, h, src, xs, ys, ws, hs, rop, false, 0);
}

BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop) {
    if (UsesSource(rop)) return FALSE;
    DeviceContext* d = q5::LookupDC(dc);
    if (d && rop == PATCOPY && d->state.brush && d->state.brush->brushStyle == BS_SOLID) {
        // Fast path: a solid fill.
        q5::Paint p;
        p.pixel = q5::PixelFromColor(d->state.brush->color);
        const Coord right = Coord(x) + w, bottom = Coord(y) + h;
        d->Fill(d->RX(std::min<Coord>(x, right)), d->RY(std::min<Coord>(y, bottom)), d->RX(std::max<Coord>(x, right)),
                d->RY(std::max<Coord>(y, bottom)), p);
        return TRUE;
    }
    return Blit(dc, x, y, w, h, nullptr, 0, 0, 1, 1, rop, false, 0);
}

BOOL TransparentBlt(HDC dest, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, UINT key) {
    if (w <= 0 || h <= 0 || ws <= 0 || hs <= 0) return FALSE;
    return Blit(dest, x, y, w, h, src, xs, ys, ws, hs, SRCCOPY, true, key);
}

// ---- DIBs ------------------------------------------------------------------

namespace {

// A DIB in memory as a raster, through the BMP reader.
bool DibToRaster(const BITMAPINFO* info, const void* bits, Raster& out) {
    if (!info || !bits) return false;
    const BITMAPINFOHEADER& hdr = info->bmiHeader;
    const int bpp = hdr.biBitCount;
    if (hdr.biWidth <= 0 || hdr.biHeight == 0 || bpp <= 0 || bpp > 32) return false;
    std::size_t colors = bpp <= 8 ? (hdr.biClrUsed ? hdr.biClrUsed : (std::size_t(1) << bpp)) : 0;
    if (hdr.biCompression == BI_BITFIELDS) colors = 3;
    const std::size_t stride = ((std::size_t(hdr.biWidth) * std::size_t(bpp) + 31) / 32) * 4;
    const std::size_t image = stride * std::size_t(std::abs(hdr.biHeight));
    const std::size_t headerBytes = 40 + colors * 4;
    std::vector<std::uint8_t> bmp(14 + headerBytes + image);
    bmp[0] = 'B';
    bmp[1] = 'M';
    const std::uint32_t total = std::uint32_t(bmp.size()), off = std::uint32_t(14 + headerBytes);
    std::memcpy(&bmp[2], &total, 4);
    std::memcpy(&bmp[10], &off, 4);
    BITMAPINFOHEADER h = hdr;
    h.biSize = 40;
    std::memcpy(&bmp[14], &h, 40);
    std::memcpy(&bmp[54], reinterpret_cast<const std::uint8_t*>(info) + 40, colors * 4);
    std::memcpy(&bmp[off], bits, image);
    return q5::ReadBmp(bmp, out);
}

} // namespace

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int xs, int ys, UINT, UINT lines, const void* bits,
                      const BITMAPINFO* info, UINT) {
    return StretchDIBits(dc, x, y, int(w), int(h), xs, ys, int(w), int(h), bits, info, 0, SRCCOPY) ? int(lines) : 0;
}

namespace {

// An unscaled copy of a 24- or 32-bit DIB (a help page's pictures, at every
// paint): its rows go straight onto the destination, as BitBlt from the same
// DIB as a raster would put them, without a copy of the whole DIB as a BMP
// and a raster of it. False, with nothing drawn, for any other case.
bool CopyDibRows(HDC hd, int x, int y, int w, int h, int xs, int ys, const void* bits,
                 const BITMAPINFO* info) {
    DeviceContext* dst = q5::LookupDC(hd);
    if (!dst || !dst->raster || dst->recorder || dst->raster->IsMonochrome() || !info || !bits || w <= 0 ||
        h <= 0)
        return false;
    const BITMAPINFOHEADER& hdr = info->bmiHeader;
    const int bpp = hdr.biBitCount;
    const int width = hdr.biWidth, height = hdr.biHeight < 0 ? -hdr.biHeight : hdr.biHeight;
    if (hdr.biCompression != BI_RGB || (bpp != 24 && bpp != 32) || width <= 0 || width > 32768 ||
        height <= 0 || height > 32768)
        return false;
    const bool topDown = hdr.biHeight < 0;
    const std::size_t stride = ((std::size_t(width) * std::size_t(bpp) + 31) / 32) * 4;
    const std::uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
    // DIB source coordinates count from the bottom row for bottom-up pictures.
    const Coord SX = xs, SY = topDown ? Coord(ys) : Coord(height) - ys - h;
    const Coord DX = dst->RX(x), DY = dst->RY(y);
    if (dst->drawn) {
        const Coord x0 = std::max<Coord>(DX, 0), y0 = std::max<Coord>(DY, 0);
        const Coord x1 = std::min<Coord>(DX + w, dst->raster->Width()), y1 = std::min<Coord>(DY + h, dst->raster->Height());
        if (x0 < x1 && y0 < y1) dst->MarkDrawn(int(x0), int(y0), int(x1), int(y1));
    }
    const std::vector<RECT>& clip = dst->Clip().rects;
    if (clip.empty()) return true;
    const RECT& bounds = dst->ClipBounds();
    const Coord y0 = std::max<Coord>({DY, DY - SY, bounds.top});
    const Coord y1 = std::min<Coord>({DY + h, DY - SY + height, bounds.bottom});
    const Coord xlo = std::max<Coord>(DX, DX - SX), xhi = std::min<Coord>(DX + w, DX - SX + width);
    if (y0 >= y1 || xlo >= xhi) return true;
    // The columns any clip rectangle takes, decoded once per row.
    const int from = int(xlo - DX + SX), count = int(xhi - xlo);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(count));
    const auto* dib = static_cast<const std::uint8_t*>(bits);
    const std::size_t pixelBytes = std::size_t(bpp / 8);
    for (int yy = int(y0); yy < y1; ++yy) {
        const int sy = int(yy - DY + SY); // a top-down row of the picture
        const std::uint8_t* line = dib + std::size_t(topDown ? sy : height - 1 - sy) * stride;
        q5::DecodeDibRow(line + std::size_t(from) * pixelBytes, bpp, count, nullptr, 0, masks, row.data());
        std::uint32_t* to = dst->raster->Row(yy);
        for (const RECT& c : clip) {
            if (yy < c.top || yy >= c.bottom) continue;
            const Coord x0 = std::max<Coord>(xlo, c.left), x1 = std::min<Coord>(xhi, c.right);
            if (x0 < x1) std::memcpy(to + x0, row.data() + (x0 - xlo), std::size_t(x1 - x0) * 4);
        }
    }
    return true;
}

} // namespace

int StretchDIBits(HDC dc, int x, int y, int w, int h, int xs, int ys, int ws, int hs, const void* bits,
                  const BITMAPINFO* info, UINT, DWORD rop) {
    if (rop == SRCCOPY && w == ws && h == hs && CopyDibRows(dc, x, y, w, h, xs, ys, bits, info)) return h;
    auto raster = std::make_shared<Raster>();
    if (!DibToRaster(info, bits, *raster)) return 0;
    // DIB source coordinates count from the bottom row for bottom-up pictures.
    if (info->bmiHeader.biHeight > 0) ys = q5::ClampToInt(Coord(raster->Height()) - ys - hs);
    HDC src = q5::CreateRasterDC(raster);
    const BOOL ok = StretchBlt(dc, x, y, w, h, src, xs, ys, ws, hs, rop);
    DeleteDC(src);
    return ok ? h : 0;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT) {
    auto o = q5::LookupGdiObject(bitmap);
    if (!o || o->type != OBJ_BITMAP || !info) return 0;
    q5::SyncDibToRaster(*o);
    const Raster& r = *o->raster;
    BITMAPINFOHEADER& hdr = info->bmiHeader;
    if (!bits && hdr.biBitCount == 0) {  // fill in the picture's format
        hdr.biSize = 40;
        hdr.biWidth = r.Width();
        hdr.biHeight = r.Height();
        hdr.biPlanes = 1;
        hdr.biBitCount = 32;
        hdr.biCompression = BI_RGB;
        hdr.biSizeImage = DWORD(r.Width() * r.Height() * 4);
        return r.Height();
    }
    // 16 bits are 5-5-5 (the top bit zero), the only 16-bit form of BI_RGB.
    if ((hdr.biBitCount != 32 && hdr.biBitCount != 24 && hdr.biBitCount != 16) || hdr.biCompression != BI_RGB)
        return 0;
    const int bpp = hdr.biBitCount;
    const std::size_t stride = ((std::size_t(r.Width()) * std::size_t(bpp) + 31) / 32) * 4;
    if (!bits) {  // the size of the picture in the format asked for
        hdr.biSizeImage = DWORD(stride * std::size_t(r.Height()));
        return r.Height();
    }
    const bool topDown = hdr.biHeight < 0;
    auto* out = static_cast<std::uint8_t*>(bits);
    UINT done = 0;
    for (UINT i = 0; i < lines; ++i) {
        const int scan = int(start + i);  // scan lines count from the bottom for bottom-up
        if (scan >= r.Height()) break;
        const int row = topDown ? scan : r.Height() - 1 - scan;
        std::uint8_t* dst = out + std::size_t(i) * stride;
        const std::uint32_t* src = r.Row(row);
        if (bpp == 32) {
            std::memcpy(dst, src, std::size_t(r.Width()) * 4);
        } else if (bpp == 24) {
            for (int x = 0; x < r.Width(); ++x) {
                const std::uint32_t px = src[x];
                dst[3 * x] = std::uint8_t(px);
                dst[3 * x + 1] = std::uint8_t(px >> 8);
                dst[3 * x + 2] = std::uint8_t(px >> 16);
            }
        } else {
            for (int x = 0; x < r.Width(); ++x) {
                const std::uint32_t px = src[x];
                const auto v = std::uint16_t(((px >> 9) & 0x7C00) | ((px >> 6) & 0x03E0) | ((px >> 3) & 0x001F));
                std::memcpy(dst + 2 * x, &v, 2);
            }
            if (r.Width() % 2) std::memset(dst + 2 * std::size_t(r.Width()), 0, 2);
        }
        ++done;
    }
    return int(done);
}
