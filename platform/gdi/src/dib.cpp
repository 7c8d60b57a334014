// DIB sections: pictures whose rows the program reads and writes in the
// format it asked for, mirrored by the 32-bit raster that GDI draws on.
#include "dc_internal.h"

#include <platform/kernel.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace q5 {
namespace {

// Guards the section list and the exchange between rows and raster. It is not recursive, so code
// that holds it must not call SyncDibToRaster or FlushDib, which lock it themselves.
std::mutex& DibLock() {
    static std::mutex m;
    return m;
}
// Every section with rows of its own, for GdiFlush.
std::vector<std::weak_ptr<GdiObject>>& Sections() {
    // Allocated once and never freed, so the list stays usable while other statics are destroyed.
    // The weak pointers keep no bitmap alive.
    static auto* s = new std::vector<std::weak_ptr<GdiObject>>;
    return *s;
}

// Position of the lowest set bit: 0x7C00 gives 10. An empty mask gives 0 instead of looping for
// ever.
int Shift(std::uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}
// Length of the run of ones from the lowest set bit up: 0x03E0 shifts down to 0x1F and gives 5.
int Bits(std::uint32_t mask) {
    mask >>= Shift(mask);
    int n = 0;
    while (mask & 1) {
        mask >>= 1;
        ++n;
    }
    return n;
}

// A channel scaled from 8 bits into its place in a masked pixel.
std::uint32_t Pack(std::uint32_t c8, std::uint32_t mask) {
    const int bits = Bits(mask);
    if (!bits) return 0;
    // Narrow channels lose their low bits, wide ones gain zeros below: for mask 0x7C00, 0xFF
    // becomes 31 and lands as 0x7C00, while ten bits would make it 0x3FC.
    const std::uint32_t c = bits >= 8 ? c8 << (bits - 8) : c8 >> (8 - bits);
    return (c << Shift(mask)) & mask;
}

// Squared distance over the three channels, at most 3 * 255 * 255 = 195075, so below the ~0u that
// Nearest starts from. The top byte is ignored.
std::uint32_t Distance(std::uint32_t a, std::uint32_t b) {
    const int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
    const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
    const int db = int(a & 0xFF) - int(b & 0xFF);
    return std::uint32_t(dr * dr + dg * dg + db * db);
}

// The colour-table entry nearest to a pixel (the first of equals).
std::uint8_t Nearest(const std::vector<std::uint32_t>& colors, std::uint32_t px,
                     std::unordered_map<std::uint32_t, std::uint8_t>& cache) {
    // The cached answers hold for one colour table only, which is why RasterToBits starts a new
    // cache on each call. An empty table gives index 0.
    auto it = cache.find(px);
    if (it != cache.end()) return it->second;
    std::size_t best = 0;
    std::uint32_t bestDistance = ~0u;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const std::uint32_t d = Distance(colors[i], px);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    cache.emplace(px, std::uint8_t(best));
    return std::uint8_t(best);
}

// A positive biHeight means rows stored bottom-up: with height 10, memory row 0 is raster row 9.
int RowOf(const DibSection& dib, int memoryRow, int height) {
    return dib.header.biHeight < 0 ? memoryRow : height - 1 - memoryRow;
}

void BitsToRaster(const DibSection& dib, Raster& r) {
    for (int m = 0; m < r.Height(); ++m)
        DecodeDibRow(dib.bits.data() + std::size_t(m) * dib.stride, dib.header.biBitCount, r.Width(),
                     dib.colors.data(), dib.colors.size(), dib.masks, r.Row(RowOf(dib, m, r.Height())));
}

void RasterToBits(DibSection& dib, const Raster& r) {
    const int bpp = dib.header.biBitCount;
    std::unordered_map<std::uint32_t, std::uint8_t> cache;
    for (int m = 0; m < r.Height(); ++m) {
        std::uint8_t* dst = dib.bits.data() + std::size_t(m) * dib.stride;
        const std::uint32_t* src = r.Row(RowOf(dib, m, r.Height()));
        if (bpp < 8) std::fill(dst, dst + dib.stride, std::uint8_t(0));
        for (int x = 0; x < r.Width(); ++x) {
            const std::uint32_t px = src[x] & 0xFFFFFF;
            switch (bpp) {
            case 1:
            case 4:
            case 8: {
                const int perByte = 8 / bpp;
                // The leftmost pixel sits in the highest bits of its byte: at 4 bits per pixel, x
                // = 0 shifts by 4 and x = 1 by 0.
                const int shift = 8 - bpp * (x % perByte + 1);
                dst[x / perByte] |= std::uint8_t(Nearest(dib.colors, px, cache) << shift);
                break;
            }
            case 24:
                dst[3 * x] = std::uint8_t(px);
                dst[3 * x + 1] = std::uint8_t(px >> 8);
                dst[3 * x + 2] = std::uint8_t(px >> 16);
                break;
            default: {
                const std::uint32_t v = Pack(px >> 16, dib.masks[0]) | Pack((px >> 8) & 0xFF, dib.masks[1]) |
                                        Pack(px & 0xFF, dib.masks[2]);
                std::memcpy(dst + std::size_t(x) * std::size_t(bpp / 8), &v, std::size_t(bpp / 8));
            }
            }
        }
    }
}

} // namespace

namespace {

// A pixel's bits in a row, and the mask of them.
std::uint32_t Cell(const std::uint8_t* row, int bpp, int x) {
    if (bpp < 8) {
        const int per = 8 / bpp, shift = 8 - bpp * (x % per + 1);
        return (row[x / per] >> shift) & ((1u << bpp) - 1);
    }
    std::uint32_t v = 0;
    std::memcpy(&v, row + std::size_t(x) * std::size_t(bpp / 8), std::size_t(bpp / 8));
    return v;
}
void SetCell(std::uint8_t* row, int bpp, int x, std::uint32_t v) {
    if (bpp < 8) {
        const int per = 8 / bpp, shift = 8 - bpp * (x % per + 1);
        // Only this pixel's bits are replaced, as its neighbours in the byte may hold drawing that
        // must stay.
        const unsigned mask = ((1u << bpp) - 1) << shift;
        row[x / per] = std::uint8_t((row[x / per] & ~mask) | ((v << shift) & mask));
        return;
    }
    std::memcpy(row + std::size_t(x) * std::size_t(bpp / 8), &v, std::size_t(bpp / 8));
}

// Writes the raster's drawing into the rows; pixels the program changed
// since the last exchange keep the program's values.
void Export(DibSection& dib, const Raster& r) {
    // Taken before RasterToBits writes to the rows, then compared with synced, the rows as of the
    // last exchange, to find the program's changes. A pixel that was 5 then and is 9 now goes back
    // to 9, whatever was drawn there. Writing the same value again cannot be noticed and counts as
    // no change.
    const std::vector<std::uint8_t> program = dib.bits;
    RasterToBits(dib, r);
    const int bpp = dib.header.biBitCount;
    for (int m = 0; m < r.Height(); ++m) {
        const std::size_t at = std::size_t(m) * dib.stride;
        if (std::memcmp(program.data() + at, dib.synced.data() + at, dib.stride) == 0) continue;
        for (int x = 0; x < r.Width(); ++x) {
            const std::uint32_t mine = Cell(program.data() + at, bpp, x);
            if (mine != Cell(dib.synced.data() + at, bpp, x)) SetCell(dib.bits.data() + at, bpp, x, mine);
        }
    }
}

} // namespace

// Has to run before GDI draws. Pending drawing is exported first, or BitsToRaster would wipe it
// out; decoding the merged rows then also reduces drawn colours to what the format can store.
// Shared sections return at once, as both sides use the same memory.
void SyncDibToRaster(GdiObject& o) {
    if (!o.dib || o.dib->shared || !o.raster) return;
    std::lock_guard<std::mutex> lock(DibLock());
    if (o.dib->rasterNewer) Export(*o.dib, *o.raster);
    BitsToRaster(*o.dib, *o.raster);
    o.dib->synced = o.dib->bits;
    o.dib->rasterNewer = true;  // the caller may draw now
}

// Brings drawing into the rows without decoding them again, so the program's own changes reach the
// raster only at the next SyncDibToRaster. That call must also precede further drawing, since with
// rasterNewer cleared nothing would be exported.
void FlushDib(GdiObject& o) {
    if (!o.dib || o.dib->shared || !o.raster) return;
    std::lock_guard<std::mutex> lock(DibLock());
    if (!o.dib->rasterNewer) return;
    Export(*o.dib, *o.raster);
    o.dib->synced = o.dib->bits;
    o.dib->rasterNewer = false;
}

HGDIOBJ CreateDibSectionObject(const BITMAPINFO* info, UINT usage, void** bits) {
    if (bits) *bits = nullptr;
    if (!info) return nullptr;
    const BITMAPINFOHEADER& hdr = info->bmiHeader;
    const int bpp = hdr.biBitCount;
    const bool bitfields = hdr.biCompression == BI_BITFIELDS;
    // The limits on biHeight also keep the std::abs below from meeting the smallest int, which has
    // no positive counterpart.
    const bool valid = hdr.biSize >= 40 && hdr.biWidth > 0 && hdr.biHeight != 0 && hdr.biWidth <= 32768 &&
                       hdr.biHeight <= 32768 && hdr.biHeight >= -32768 && usage == DIB_RGB_COLORS &&
                       (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) &&
                       (hdr.biCompression == BI_RGB || (bitfields && (bpp == 16 || bpp == 32)));
    if (!valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto dib = std::make_shared<DibSection>();
    dib->header = hdr;
    dib->header.biSize = 40;
    dib->header.biPlanes = 1;
    const int w = hdr.biWidth, h = std::abs(hdr.biHeight);
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits make 72 bits, (72 + 31) / 32 = 3
    // words, 12 bytes.
    dib->stride = ((std::size_t(w) * std::size_t(bpp) + 31) / 32) * 4;
    dib->header.biSizeImage = DWORD(dib->stride * std::size_t(h));
    // The colour table (or the masks) follow the header.
    const auto* table = reinterpret_cast<const std::uint8_t*>(info) + hdr.biSize;
    if (bpp <= 8) {
        // Zero means a full table and larger counts are cut to it: at 4 bits, both 0 and 300 give
        // 16. A smaller count leaves a shorter table.
        const std::size_t n = std::min<std::size_t>(hdr.biClrUsed ? hdr.biClrUsed : (1u << bpp), 1u << bpp);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* q = table + 4 * i;
            dib->colors.push_back((std::uint32_t(q[2]) << 16) | (std::uint32_t(q[1]) << 8) | q[0]);
        }
    } else if (bitfields) {
        for (int i = 0; i < 3; ++i) std::memcpy(&dib->masks[i], table + 4 * i, 4);
    } else if (bpp == 16) {
        dib->masks[0] = 0x7C00;
        dib->masks[1] = 0x03E0;
        dib->masks[2] = 0x001F;
    } else if (bpp == 32) {
        dib->masks[0] = 0xFF0000;
        dib->masks[1] = 0x00FF00;
        dib->masks[2] = 0x0000FF;
    }
    auto o = std::make_shared<GdiObject>();
    o->type = OBJ_BITMAP;
    o->raster = std::make_shared<Raster>(w, h);
    // 32 bits top-down in the raster's own layout: the program writes the raster itself.
    dib->shared = bpp == 32 && hdr.biHeight < 0 && dib->masks[0] == 0xFF0000 && dib->masks[1] == 0xFF00 &&
                  dib->masks[2] == 0xFF;
    void* memory = nullptr;
    if (dib->shared) {
        memory = o->raster->Data();
    } else {
        // The program is handed a pointer into this vector, so it must not be resized or swapped
        // later; the exchanges write in place.
        dib->bits.assign(dib->stride * std::size_t(h), 0);
        dib->synced = dib->bits;
        memory = dib->bits.data();
        // Zeroed rows mean colour 0 in a palette format, which need not be black, so the raster is
        // filled from them.
        BitsToRaster(*dib, *o->raster);
    }
    o->dib = dib;
    if (bits) *bits = memory;
    if (!dib->shared) {
        // Dropping dead entries here keeps the list from growing with every section ever made.
        std::lock_guard<std::mutex> lock(DibLock());
        auto& all = Sections();
        all.erase(std::remove_if(all.begin(), all.end(), [](const auto& w) { return w.expired(); }), all.end());
        all.push_back(o);
    }
    return RegisterGdiObject(o);
}

} // namespace q5

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
    return static_cast<HBITMAP>(q5::CreateDibSectionObject(info, usage, bits));
}

BOOL GdiFlush() {
    std::vector<std::shared_ptr<q5::GdiObject>> live;
    {
        std::lock_guard<std::mutex> lock(q5::DibLock());
        for (const auto& w : q5::Sections())
            if (auto o = w.lock()) live.push_back(o);
    }
    // Runs after the lock is released, because FlushDib takes it again. The strong pointers in
    // live keep the bitmaps from being freed meanwhile.
    for (const auto& o : live) q5::FlushDib(*o);
    return TRUE;
}

// Returns the number of entries copied: fewer than count if the table ends first, 0 for a section
// without one.
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors) {
    q5::DeviceContext* d = q5::LookupDC(dc);
    if (!d || !d->state.bitmap || !d->state.bitmap->dib || !colors) return 0;
    const auto& table = d->state.bitmap->dib->colors;
    UINT n = 0;
    for (; n < count && start + n < table.size(); ++n) {
        const std::uint32_t c = table[start + n];
        colors[n] = RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
    }
    return n;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors) {
    q5::DeviceContext* d = q5::LookupDC(dc);  // writes back drawing under the old colours
    if (!d || !d->state.bitmap || !d->state.bitmap->dib || !colors) return 0;
    q5::GdiObject& o = *d->state.bitmap;
    // Drawing must become indices while the old table stands. In a 4-bit section a pixel drawn in
    // the red of entry 1 is stored as 1, and if entry 1 turns blue the sync below shows it blue.
    q5::FlushDib(o);
    UINT n = 0;
    {
        std::lock_guard<std::mutex> lock(q5::DibLock());
        auto& table = o.dib->colors;
        for (; n < count && start + n < table.size(); ++n)
            table[start + n] = (std::uint32_t(colors[n].rgbRed) << 16) | (std::uint32_t(colors[n].rgbGreen) << 8) |
                               colors[n].rgbBlue;
    }
    q5::SyncDibToRaster(o);  // the picture shows the new colours
    return n;
}
