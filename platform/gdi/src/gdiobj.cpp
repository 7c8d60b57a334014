/*
 * Keeps pens, brushes, fonts, bitmaps and regions as shared GdiObject records in one locked table,
 * where a handle is simply the address of its record. The creation functions fill a record and
 * register it; the other functions look the handle up and hold a shared reference while they work,
 * so deletion only drops the table's own reference. A region is a list of rectangles, cut so that
 * they do not overlap. The class wrappers hold a handle and forward to the plain functions.
 * Wrappers made by FromHandle live in a second table with its own lock, and stock objects ignore
 * deletion.
 */
#include <platform/gdiobj.h>
#include <platform/dc.h>
#include <platform/kernel.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <typeinfo>
#include <mutex>
#include <unordered_map>

namespace q5 {

// ---- regions -------------------------------------------------------------

namespace {
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// For rectangles that lie apart the result is inverted, not zeroed, so callers test it with Empty:
// columns 0..10 and 20..30 give left 20 and right 10.
RECT Meet(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}
// The parts of a that lie outside b (at most four rectangles).
void Cut(const RECT& a, const RECT& b, std::vector<RECT>& out) {
    RECT m = Meet(a, b);
    if (Empty(m)) {
        out.push_back(a);
        return;
    }
    // The top and bottom strips take the full width of a, while the side strips cover only the
    // rows of m, so the pieces never overlap. Cutting {2,3,5,6} out of {0,0,10,10} gives
    // {0,0,10,3}, {0,6,10,10}, {0,3,2,6} and {5,3,10,6}. If b covers a, nothing is added.
    if (a.top < m.top) out.push_back(RECT{a.left, a.top, a.right, m.top});
    if (m.bottom < a.bottom) out.push_back(RECT{a.left, m.bottom, a.right, a.bottom});
    if (a.left < m.left) out.push_back(RECT{a.left, m.top, m.left, m.bottom});
    if (m.right < a.right) out.push_back(RECT{m.right, m.top, a.right, m.bottom});
}
} // namespace

RECT Region::Bounds() const {
    if (rects.empty()) return RECT{0, 0, 0, 0};
    // Starts from a real rectangle; starting from zeros would pull the origin into the box of a
    // region that lies away from it.
    RECT b = rects[0];
    for (const RECT& r : rects) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

void Region::Set(const RECT& r) {
    rects.clear();
    if (!Empty(r)) rects.push_back(r);
}

void Region::Intersect(const RECT& r) {
    std::vector<RECT> out;
    for (const RECT& a : rects) {
        RECT m = Meet(a, r);
        if (!Empty(m)) out.push_back(m);
    }
    rects.swap(out);
}

// Pairs every rectangle with every other. As the rectangles within each region are disjoint, the
// pieces are disjoint too and need no further cutting.
void Region::Intersect(const Region& other) {
    std::vector<RECT> out;
    for (const RECT& a : rects)
        for (const RECT& b : other.rects) {
            RECT m = Meet(a, b);
            if (!Empty(m)) out.push_back(m);
        }
    rects.swap(out);
}

void Region::Subtract(const RECT& r) {
    std::vector<RECT> out;
    for (const RECT& a : rects) Cut(a, r, out);
    rects.swap(out);
}

// Adds only the parts of r that are not covered yet, which keeps the list free of overlaps. With
// {0,0,10,10} present, adding {5,0,15,10} appends just {10,0,15,10}; neighbours are not merged
// back into one rectangle.
void Region::Union(const RECT& r) {
    if (Empty(r)) return;
    std::vector<RECT> pieces{r};
    for (const RECT& a : rects) {
        std::vector<RECT> next;
        for (const RECT& p : pieces) Cut(p, a, next);
        pieces.swap(next);
    }
    rects.insert(rects.end(), pieces.begin(), pieces.end());
}

// The sum is made in 64 bits, so it cannot overflow before it is clamped. An edge at the limit
// stays there while the opposite one moves: with right at INT_MAX, a dx of 10 shifts left by 10
// and leaves right alone.
void Region::Offset(int dx, int dy) {
    // Kept within the 32-bit range, where the region's far edges may lie.
    const auto move = [](LONG& v, int d) { v = LONG(std::clamp<std::int64_t>(std::int64_t(v) + d, INT_MIN, INT_MAX)); };
    for (RECT& r : rects) {
        move(r.left, dx);
        move(r.right, dx);
        move(r.top, dy);
        move(r.bottom, dy);
    }
}

// The right and bottom edges are outside, in line with Empty: {0,0,10,10} holds (9,9) but not
// (10,9).
bool Region::Contains(int x, int y) const {
    for (const RECT& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

// ---- handle table --------------------------------------------------------

namespace {
// Guards the map only, not the fields of the objects in it. The mutex is not recursive, so
// LookupGdiObject and RegisterGdiObject must not be called while it is held.
std::mutex& TableLock() {
    static std::mutex m;
    return m;
}
// Allocated once and never freed, so the map is still there for wrappers with static lifetime that
// delete their handles at exit.
std::unordered_map<HGDIOBJ, std::shared_ptr<GdiObject>>& Table() {
    static auto* t = new std::unordered_map<HGDIOBJ, std::shared_ptr<GdiObject>>;
    return *t;
}
} // namespace

HGDIOBJ RegisterGdiObject(std::shared_ptr<GdiObject> object) {
    // The address has to be read before the move below empties the pointer. It is unique only
    // while the object lives; a later object may get the same number.
    HGDIOBJ h = object.get();
    std::lock_guard<std::mutex> lock(TableLock());
    Table()[h] = std::move(object);
    return h;
}

// Returns a shared reference, so the caller can go on using the object even if another thread
// deletes the handle meanwhile. Null and unknown handles give nullptr.
std::shared_ptr<GdiObject> LookupGdiObject(HGDIOBJ handle) {
    if (!handle) return nullptr;
    std::lock_guard<std::mutex> lock(TableLock());
    auto it = Table().find(handle);
    return it == Table().end() ? nullptr : it->second;
}

namespace {
std::shared_ptr<GdiObject> NewObject(DWORD type) {
    auto o = std::make_shared<GdiObject>();
    o->type = type;
    return o;
}
HGDIOBJ Stock(int index);
} // namespace

// ---- bitmap resources ----------------------------------------------------

namespace {
std::mutex& ResourceLock() {
    static std::mutex m;
    return m;
}
std::map<UINT, Raster>& Resources() {
    static auto* r = new std::map<UINT, Raster>;
    return *r;
}
} // namespace

void RegisterBitmapResource(UINT id, const Raster& raster) {
    std::lock_guard<std::mutex> lock(ResourceLock());
    // Stores a copy; registering the same id again overwrites the earlier picture in place.
    Resources()[id] = raster;
}

bool RegisterBitmapResourceFile(UINT id, const std::string& linuxPath) {
    Raster r;
    // A file that cannot be read leaves the table as it was, including an earlier entry for this
    // id.
    if (!ReadBmpFile(linuxPath, r)) return false;
    RegisterBitmapResource(id, r);
    return true;
}

// The pointer leads into the table and is used after the lock is gone. Map entries do not move
// when other ids are added, but registering this id again changes the pixels behind the pointer.
const Raster* FindBitmapResource(UINT id) {
    std::lock_guard<std::mutex> lock(ResourceLock());
    auto it = Resources().find(id);
    return it == Resources().end() ? nullptr : &it->second;
}

} // namespace q5

using q5::GdiObject;
using q5::NewObject;
using q5::Raster;

// ---- Win32 functions -----------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color) {
    auto o = NewObject(OBJ_PEN);
    o->penStyle = style & PS_STYLE_MASK;
    // Negative widths become 0, and the mask on the next line drops the top byte of the colour:
    // 0x02123456 is kept as 0x123456.
    o->penWidth = std::max(width, 0);
    o->color = color & 0xFFFFFF;
    return static_cast<HPEN>(q5::RegisterGdiObject(o));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    return pen ? CreatePen(int(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr;
}

// Builds a plain pen first and then completes the registered record through its handle. Of the
// brush only the colour and the BS_NULL style matter; the latter turns the pen into PS_NULL.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
    if (!brush) return nullptr;
    // User dashes need 1 to 16 lengths and a valid array, checked before a pen is created so that
    // a refusal leaves nothing in the table.
    if ((style & PS_STYLE_MASK) == PS_USERSTYLE && (styleCount == 0 || styleCount > 16 || !styles)) return nullptr;
    HPEN h = CreatePen(int(style & PS_STYLE_MASK), int(width), brush->lbColor);
    auto o = q5::LookupGdiObject(h);
    if ((style & PS_STYLE_MASK) == PS_USERSTYLE) o->penDashes.assign(styles, styles + styleCount);
    if (brush->lbStyle == BS_NULL) o->penStyle = PS_NULL;
    return h;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto o = NewObject(OBJ_BRUSH);
    o->brushStyle = BS_SOLID;
    o->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(q5::RegisterGdiObject(o));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
    auto o = NewObject(OBJ_BRUSH);
    o->brushStyle = BS_HATCHED;
    o->hatch = hatch;
    o->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(q5::RegisterGdiObject(o));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    auto b = q5::LookupGdiObject(bitmap);
    if (!b || b->type != OBJ_BITMAP || !b->raster) return nullptr;
    // A DIB section is synchronised before its raster is copied, as in the other functions here
    // that read the pixels.
    if (b->dib) q5::SyncDibToRaster(*b);
    auto o = NewObject(OBJ_BRUSH);
    o->brushStyle = BS_PATTERN;
    o->pattern = std::make_shared<Raster>(*b->raster);  // the brush keeps its own copy
    return static_cast<HBRUSH>(q5::RegisterGdiObject(o));
}

// The meaning of lbHatch depends on the style: a hatch index for BS_HATCHED, a bitmap handle for
// BS_PATTERN, and unused for the solid and null styles.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) return nullptr;
    switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    case BS_HATCHED: return CreateHatchBrush(int(brush->lbHatch), brush->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    case BS_NULL: {
        auto o = NewObject(OBJ_BRUSH);
        o->brushStyle = BS_NULL;
        return static_cast<HBRUSH>(q5::RegisterGdiObject(o));
    }
    default: return nullptr;
    }
}

HFONT CreateFontIndirect(const LOGFONTW* font) {
    if (!font) return nullptr;
    auto o = NewObject(OBJ_FONT);
    o->font = *font;
    // The caller's face name may fill all 32 characters without a terminator, so the last one is
    // forced to zero.
    o->font.lfFaceName[31] = 0;
    return static_cast<HFONT>(q5::RegisterGdiObject(o));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                 DWORD quality, DWORD pitchAndFamily, LPCWSTR face) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = BYTE(italic);
    lf.lfUnderline = BYTE(underline);
    lf.lfStrikeOut = BYTE(strikeOut);
    lf.lfCharSet = BYTE(charSet);
    lf.lfOutPrecision = BYTE(outPrecision);
    lf.lfClipPrecision = BYTE(clipPrecision);
    lf.lfQuality = BYTE(quality);
    lf.lfPitchAndFamily = BYTE(pitchAndFamily);
    // Copies at most 31 characters. The structure starts zeroed, so the name stays terminated, and
    // a null face leaves it empty.
    for (int i = 0; face && face[i] && i < 31; ++i) lf.lfFaceName[i] = face[i];
    return CreateFontIndirect(&lf);
}

// Whatever the source depth, pixels are kept as 32-bit values; a depth of 1 also marks the raster
// monochrome. With no bits, a monochrome bitmap is filled with black, while other depths keep the
// raster as constructed, as do depths other than 1, 24 and 32.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (width < 0 || height < 0 || planes != 1 || width > 32768 || height > 32768) return nullptr;
    auto o = NewObject(OBJ_BITMAP);
    o->raster = std::make_shared<Raster>(width, height);
    if (bitsPerPixel == 1) {
        o->raster->SetMonochrome(true);
        // A width of 20 pixels needs (20 + 15) / 16 = 2 words, so 4 bytes per row.
        const std::size_t stride = ((std::size_t(width) + 15) / 16) * 2;  // rows are word aligned
        const auto* b = static_cast<const std::uint8_t*>(bits);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted
                // right by 5.
                bool white = b ? (b[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1 : false;
                o->raster->Row(y)[x] = white ? 0xFFFFFF : 0;
            }
    } else if (bits && bitsPerPixel == 32) {
        // 32-bit rows have no padding, so the whole picture is copied in one piece; the caller
        // must supply width * height * 4 bytes.
        std::memcpy(o->raster->Data(), bits, std::size_t(width) * std::size_t(height) * 4);
    } else if (bits && bitsPerPixel == 24) {
        // Rows of three-byte pixels are also padded to an even length: 3 pixels take 9 bytes and a
        // stride of 10.
        const std::size_t stride = ((std::size_t(width) * 3 + 1) / 2) * 2;
        const auto* b = static_cast<const std::uint8_t*>(bits);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = b + y * stride + 3 * x;
                // The first byte goes into the lowest bits: the bytes 11 22 33 (hex) become
                // 0x332211.
                o->raster->Row(y)[x] = (std::uint32_t(p[2]) << 16) | (p[1] << 8) | p[0];
            }
    }
    return static_cast<HBITMAP>(q5::RegisterGdiObject(o));
}

HBITMAP CreateBitmapFromRaster(const Raster& raster) {
    auto o = NewObject(OBJ_BITMAP);
    o->raster = std::make_shared<Raster>(raster);
    return static_cast<HBITMAP>(q5::RegisterGdiObject(o));
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto o = NewObject(OBJ_REGION);
    // Corners may come in either order: (10,10,0,0) gives {0,0,10,10}. Equal edges give an empty
    // region, which still has a valid handle.
    RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    o->region.Set(r);
    return static_cast<HRGN>(q5::RegisterGdiObject(o));
}

HRGN CreateRectRgnIndirect(const RECT* r) {
    return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}

namespace {
// Counts the stored pieces rather than judging the outline, so two adjoining rectangles that form
// one larger rectangle are COMPLEXREGION.
int RegionKind(const q5::Region& r) {
    return r.IsEmpty() ? NULLREGION : r.rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
} // namespace

// The destination must already be a region. The result is built in a copy and stored only at the
// end, so the destination may also be one of the sources and is unchanged on an error.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    auto d = q5::LookupGdiObject(dest), a = q5::LookupGdiObject(src1), b = q5::LookupGdiObject(src2);
    if (!d || !a || d->type != OBJ_REGION || a->type != OBJ_REGION) return ERROR_REGION;
    // RGN_COPY ignores the second source, so only the other modes need it.
    if (mode != RGN_COPY && (!b || b->type != OBJ_REGION)) return ERROR_REGION;
    q5::Region result = a->region;
    switch (mode) {
    case RGN_COPY: break;
    case RGN_AND: result.Intersect(b->region); break;
    case RGN_OR:
        for (const RECT& r : b->region.rects) result.Union(r);
        break;
    case RGN_DIFF:
        for (const RECT& r : b->region.rects) result.Subtract(r);
        break;
    case RGN_XOR: {
        // XOR is (b without a) joined to (a without b). For {0,0,10,10} and {5,0,15,10}, other
        // becomes {10,0,15,10} and result {0,0,5,10}, which together leave out the shared columns
        // 5 to 10.
        q5::Region other = b->region;
        for (const RECT& r : a->region.rects) other.Subtract(r);
        for (const RECT& r : b->region.rects) result.Subtract(r);
        for (const RECT& r : other.rects) result.Union(r);
        break;
    }
    default: return ERROR_REGION;
    }
    d->region = std::move(result);
    return RegionKind(d->region);
}

int GetRgnBox(HRGN region, LPRECT rect) {
    auto o = q5::LookupGdiObject(region);
    if (!o || o->type != OBJ_REGION || !rect) return ERROR_REGION;
    *rect = o->region.Bounds();
    return RegionKind(o->region);
}

BOOL PtInRegion(HRGN region, int x, int y) {
    auto o = q5::LookupGdiObject(region);
    return o && o->type == OBJ_REGION && o->region.Contains(x, y);
}

BOOL OffsetRgn(HRGN region, int dx, int dy) {
    auto o = q5::LookupGdiObject(region);
    if (!o || o->type != OBJ_REGION) return FALSE;
    o->region.Offset(dx, dy);
    return TRUE;
}

namespace q5 {
namespace {
// Creates the whole set on the first call, from any thread, through the ordinary creation
// functions. Indexes in range that have no object assigned below return nullptr, like those out of
// range.
HGDIOBJ Stock(int index) {
    static std::once_flag once;
    static HGDIOBJ objects[20] = {};
    std::call_once(once, [] {
        auto brush = [](COLORREF c) { return CreateSolidBrush(c); };
        objects[WHITE_BRUSH] = brush(RGB(255, 255, 255));
        objects[LTGRAY_BRUSH] = brush(RGB(192, 192, 192));
        objects[GRAY_BRUSH] = brush(RGB(128, 128, 128));
        objects[DKGRAY_BRUSH] = brush(RGB(64, 64, 64));
        objects[BLACK_BRUSH] = brush(RGB(0, 0, 0));
        LOGBRUSH nb{BS_NULL, 0, 0};
        objects[NULL_BRUSH] = CreateBrushIndirect(&nb);
        objects[WHITE_PEN] = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        objects[BLACK_PEN] = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        objects[NULL_PEN] = ::CreatePen(PS_NULL, 1, 0);
        objects[SYSTEM_FONT] = CreateFont(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
        objects[DEFAULT_GUI_FONT] =
            CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
        // The flag is what makes DeleteHandle leave these objects in the table, so it is set
        // before any caller can receive a handle.
        for (HGDIOBJ h : objects)
            if (h) LookupGdiObject(h)->stock = true;
    });
    return index >= 0 && index < 20 ? objects[index] : nullptr;
}
} // namespace
} // namespace q5

HGDIOBJ GetStockObject(int index) { return q5::Stock(index); }

namespace {
void ForgetWrapper(HGDIOBJ h, CGdiObject* keep);

// Removes the table's reference without touching wrappers. The lookup comes before the lock
// because it takes the same mutex, and since o outlives the lock, a record whose last reference is
// o is destroyed after the mutex is released.
BOOL DeleteHandle(HGDIOBJ object) {
    auto o = q5::LookupGdiObject(object);
    if (!o) return FALSE;
    if (o->stock) return TRUE;  // stock objects are never deleted
    std::lock_guard<std::mutex> lock(q5::TableLock());
    q5::Table().erase(object);  // a device context holding it keeps it alive
    return TRUE;
}
} // namespace

BOOL DeleteObject(HGDIOBJ object) {
    // A wrapper made by FromHandle dies with its object: the handle number
    // may come back for an object of another kind.
    const DWORD type = GetObjectType(object);
    BOOL done = DeleteHandle(object);
    // For a stock object DeleteHandle reports success although the object remains. It still has a
    // type then, and its wrapper must stay valid.
    if (done && type && GetObjectType(object) == 0)
        ForgetWrapper(object, nullptr);
    return done;
}

DWORD GetObjectType(HGDIOBJ object) {
    auto o = q5::LookupGdiObject(object);
    return o ? o->type : 0;
}

// Returns the number of bytes written, or 0 on failure; with a null buffer, the size needed.
int GetObject(HGDIOBJ object, int size, LPVOID buffer) {
    auto o = q5::LookupGdiObject(object);
    if (!o) return 0;
    // A buffer that is too small is left untouched instead of receiving part of the structure.
    auto copy = [&](const auto& value) {
        if (!buffer) return int(sizeof(value));
        if (size < int(sizeof(value))) return 0;
        std::memcpy(buffer, &value, sizeof(value));
        return int(sizeof(value));
    };
    switch (o->type) {
    case OBJ_PEN: return copy(LOGPEN{UINT(o->penStyle), POINT{o->penWidth, 0}, o->color});
    case OBJ_BRUSH: return copy(LOGBRUSH{o->brushStyle, o->color, ULONG_PTR(o->hatch)});
    case OBJ_FONT: return copy(o->font);
    case OBJ_BITMAP: {
        BITMAP bm{};
        bm.bmWidth = o->raster->Width();
        bm.bmHeight = o->raster->Height();
        bm.bmPlanes = 1;
        bm.bmBitsPixel = o->raster->IsMonochrome() ? 1 : 32;
        // Monochrome rows are reported as word aligned, the same rounding CreateBitmap uses: 20
        // pixels wide gives 4 bytes.
        bm.bmWidthBytes = o->raster->IsMonochrome() ? ((bm.bmWidth + 15) / 16) * 2 : bm.bmWidth * 4;
        if (const q5::DibSection* dib = o->dib.get()) {
            bm.bmBitsPixel = dib->header.biBitCount;
            bm.bmWidthBytes = LONG(dib->stride);
            // The pointer leads to the live pixels, either in the raster or in the DIB's own
            // buffer, so it is good only as long as the bitmap exists.
            bm.bmBits = dib->shared ? static_cast<void*>(o->raster->Data()) : const_cast<std::uint8_t*>(dib->bits.data());
            // The larger DIBSECTION is given only if the buffer has room for it. A smaller buffer,
            // or a null one asking for the size, gets the plain BITMAP answer.
            if (buffer && size >= int(sizeof(DIBSECTION))) {
                DIBSECTION ds{};
                ds.dsBm = bm;
                ds.dsBmih = dib->header;
                std::copy(std::begin(dib->masks), std::end(dib->masks), ds.dsBitfields);
                return copy(ds);
            }
        }
        return copy(bm);
    }
    default: return 0;
    }
}

LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) {
    auto o = q5::LookupGdiObject(bitmap);
    if (!o || o->type != OBJ_BITMAP || !bits || size < 0) return 0;
    if (o->dib) q5::SyncDibToRaster(*o);
    // Counts the raster's own 4-byte pixels, also for a monochrome bitmap: 10 by 2 pixels give at
    // most 80 bytes. A smaller size copies just the beginning.
    const std::size_t total = std::size_t(o->raster->Width()) * std::size_t(o->raster->Height()) * 4;
    const std::size_t n = std::min(total, std::size_t(size));
    std::memcpy(bits, o->raster->Data(), n);
    return LONG(n);
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) {
    auto o = q5::LookupGdiObject(bitmap);
    if (!o || o->type != OBJ_BITMAP || !bits) return 0;
    if (o->dib) q5::SyncDibToRaster(*o);
    const std::size_t total = std::size_t(o->raster->Width()) * std::size_t(o->raster->Height()) * 4;
    // Extra input is ignored, and a shorter buffer replaces only the first pixels in row order.
    const std::size_t n = std::min(total, std::size_t(size));
    std::memcpy(o->raster->Data(), bits, n);
    return LONG(n);
}

COLORREF GetSysColor(int index) {
    // The layer's plain look: the classic grey scheme.
    static const COLORREF colors[] = {
        RGB(200, 200, 200), RGB(0, 0, 0),       RGB(0, 0, 128),     RGB(128, 128, 128), RGB(240, 240, 240),
        RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
        RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255),
        RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
        RGB(255, 255, 255), RGB(64, 64, 64),    RGB(223, 223, 223), RGB(0, 0, 0),       RGB(255, 255, 225)};
    // An index outside the table gives 0, which is black.
    return index >= 0 && index < int(std::size(colors)) ? colors[index] : 0;
}

HBRUSH GetSysColorBrush(int index) {
    static std::once_flag once;
    static HBRUSH brushes[25] = {};
    std::call_once(once, [] {
        for (int i = 0; i < 25; ++i) {
            brushes[i] = CreateSolidBrush(GetSysColor(i));
            // The brushes are shared by all callers, so they are marked as stock; a caller that
            // deletes one does no harm to the others. The array length has to match the colour
            // table in GetSysColor.
            q5::LookupGdiObject(brushes[i])->stock = true;
        }
    });
    return index >= 0 && index < 25 ? brushes[index] : nullptr;
}

// ---- class-library wrappers ----------------------------------------------

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

namespace {
// Wrappers made by FromHandle for handles the caller did not wrap itself.
std::mutex& ObjectWrapperLock() {
    static std::mutex m;
    return m;
}
// Owns the wrappers, one per handle. A pointer from FromHandle therefore belongs to this map and
// must not be deleted by the caller.
std::map<HGDIOBJ, std::unique_ptr<CGdiObject>>& ObjectWrappers() {
    static auto* w = new std::map<HGDIOBJ, std::unique_ptr<CGdiObject>>;
    return *w;
}

// Repeated calls for a handle return the same wrapper as long as its class still fits.
template <class T>
T* Wrap(HGDIOBJ h) {
    if (!h) return nullptr;
    std::lock_guard<std::mutex> lock(ObjectWrapperLock());
    auto& slot = ObjectWrappers()[h];
    const CGdiObject* held = slot.get();
    if (held && typeid(*held) != typeid(T)) {
        // The handle number was reused for an object of another kind.
        slot->m_hObject = nullptr;
        // The handle had to be cleared first. Otherwise the destructor would delete the new object
        // that now has this number, and would also wait for the wrapper lock already held here.
        slot.reset();
    }
    if (!slot) {
        auto w = std::make_unique<T>();
        w->m_hObject = h;
        slot = std::move(w);
    }
    return static_cast<T*>(slot.get());
}

// The registered type picks the wrapper's class, not T, so CGdiObject::FromHandle on a pen handle
// yields a CPen. Null and unknown handles have type 0 and give nullptr.
template <class T>
T* WrapAs(HGDIOBJ h) {
    switch (GetObjectType(h)) {
    case OBJ_PEN: return reinterpret_cast<T*>(Wrap<CPen>(h));
    case OBJ_BRUSH: return reinterpret_cast<T*>(Wrap<CBrush>(h));
    case OBJ_FONT: return reinterpret_cast<T*>(Wrap<CFont>(h));
    case OBJ_BITMAP: return reinterpret_cast<T*>(Wrap<CBitmap>(h));
    case OBJ_REGION: return reinterpret_cast<T*>(Wrap<CRgn>(h));
    default: return nullptr;
    }
}

void ForgetWrapper(HGDIOBJ h, CGdiObject* keep) {
    // Declared before the lock so that the wrapper is destroyed after the mutex is released.
    std::unique_ptr<CGdiObject> dead;
    std::lock_guard<std::mutex> lock(ObjectWrapperLock());
    auto it = ObjectWrappers().find(h);
    // A wrapper from the map may be deleting its own handle; keep stops it from being destroyed
    // while its method is still running.
    if (it != ObjectWrappers().end() && it->second.get() != keep) {
        dead = std::move(it->second);
        // With no handle left, the wrapper's destructor has nothing to delete.
        dead->m_hObject = nullptr;
        ObjectWrappers().erase(it);
    }
}
} // namespace

// A wrapper owns its handle: unless Detach is called first, the object is deleted along with it.
CGdiObject::~CGdiObject() { DeleteObject(); }

// Refuses a null handle, which is how a failed creation becomes FALSE in the Create methods below.
BOOL CGdiObject::Attach(HGDIOBJ object) {
    if (!object) return FALSE;
    m_hObject = object;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    // The member is cleared before the deletion, so a second call, or the destructor later on,
    // finds nothing to do.
    HGDIOBJ h = Detach();
    ForgetWrapper(h, this);
    return DeleteHandle(h);
}

int CGdiObject::GetObject(int size, LPVOID buffer) const { return ::GetObject(m_hObject, size, buffer); }

// The usual clean-up can run on the wrapper afterwards, because DeleteHandle leaves stock objects
// alone.
BOOL CGdiObject::CreateStockObject(int index) { return Attach(::GetStockObject(index)); }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) { return WrapAs<CGdiObject>(h); }
CPen* CPen::FromHandle(HPEN h) { return WrapAs<CPen>(h); }
CBrush* CBrush::FromHandle(HBRUSH h) { return WrapAs<CBrush>(h); }
CFont* CFont::FromHandle(HFONT h) { return WrapAs<CFont>(h); }
CBitmap* CBitmap::FromHandle(HBITMAP h) { return WrapAs<CBitmap>(h); }
CRgn* CRgn::FromHandle(HRGN h) { return WrapAs<CRgn>(h); }

BOOL CPen::CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
BOOL CPen::CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount, const DWORD* styles) {
    return Attach(::ExtCreatePen(DWORD(style), DWORD(width), brush, DWORD(styleCount), styles));
}
BOOL CPen::CreatePenIndirect(LPLOGPEN pen) { return Attach(::CreatePenIndirect(pen)); }

BOOL CBrush::CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color) { return Attach(::CreateHatchBrush(hatch, color)); }
BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
    return bitmap && Attach(::CreatePatternBrush(static_cast<HBITMAP>(bitmap->m_hObject)));
}
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* brush) { return Attach(::CreateBrushIndirect(brush)); }
// Makes a separate brush instead of attaching the shared one from GetSysColorBrush, so this
// wrapper can really delete it.
BOOL CBrush::CreateSysColorBrush(int index) { return Attach(::CreateSolidBrush(GetSysColor(index))); }

BOOL CFont::CreateFontIndirect(const LOGFONTW* font) { return Attach(::CreateFontIndirect(font)); }
BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCTSTR face) {
    return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                               charSet, outPrecision, clipPrecision, quality, pitchAndFamily, face));
}
// The size is in tenths of a point and a point is 1/72 inch, hence 720; adding 360 rounds to the
// nearest pixel. A size of 80 gives (7680 + 360) / 720 = 11. It is passed as a negative height,
// which in a LOGFONT means character height rather than cell height. The device context is not
// used.
BOOL CFont::CreatePointFont(int pointSizeTenths, LPCTSTR face, CDC*) {
    // Screen resolution is 96 pixels per inch.
    const int pixels = (pointSizeTenths * 96 + 360) / 720;
    return CreateFont(-pixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}
BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc ? dc->GetSafeHdc() : nullptr, width, height));
}
BOOL CBitmap::LoadBitmap(UINT id) {
    const Raster* r = q5::FindBitmapResource(id);
    // The bitmap gets its own copy, so drawing into it does not change the registered resource.
    return r && Attach(CreateBitmapFromRaster(*r));
}
BOOL CBitmap::LoadBitmap(LPCTSTR name) {
    // MAKEINTRESOURCE ids travel as small pointer values.
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    // Values from 0x10000 up are real string pointers; loading by name is not supported and
    // returns FALSE.
    return id < 0x10000 ? LoadBitmap(UINT(id)) : FALSE;
}
CSize CBitmap::GetBitmapDimension() const {
    const Raster* r = GetRaster();
    return r ? CSize(r->Width(), r->Height()) : CSize(0, 0);
}
DWORD CBitmap::GetBitmapBits(DWORD count, LPVOID bits) const {
    return DWORD(::GetBitmapBits(static_cast<HBITMAP>(m_hObject), LONG(count), bits));
}
DWORD CBitmap::SetBitmapBits(DWORD count, const void* bits) {
    return DWORD(::SetBitmapBits(static_cast<HBITMAP>(m_hObject), count, bits));
}
// Returns a plain pointer into the bitmap, so it must not be kept after the bitmap is deleted. For
// a DIB section the raster is synchronised at the time of this call.
Raster* CBitmap::GetRaster() const {
    auto o = q5::LookupGdiObject(m_hObject);
    if (!o || o->type != OBJ_BITMAP) return nullptr;
    if (o->dib) q5::SyncDibToRaster(*o);
    return o->raster.get();
}

BOOL CRgn::CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
BOOL CRgn::CreateRectRgnIndirect(LPCRECT rect) { return Attach(::CreateRectRgnIndirect(rect)); }
// A null wrapper is passed on as a null handle, which gives ERROR_REGION except for b with
// RGN_COPY.
int CRgn::CombineRgn(CRgn* a, CRgn* b, int mode) {
    return ::CombineRgn(*this, a ? HRGN(*a) : nullptr, b ? HRGN(*b) : nullptr, mode);
}
int CRgn::GetRgnBox(LPRECT rect) const { return ::GetRgnBox(*this, rect); }
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
int CRgn::OffsetRgn(int dx, int dy) { return ::OffsetRgn(*this, dx, dy) ? SIMPLEREGION : ERROR_REGION; }
