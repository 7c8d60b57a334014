/*
 * Keeps the device contexts and draws lines, shapes and fills in software onto their rasters. A
 * handle is looked up first; logical coordinates then become 64-bit raster coordinates, and shapes
 * are broken into runs that mostly go through Span and Fill, which apply the clip. That clip is
 * cached in raster coordinates and must be invalidated whenever the raster, the origin, the
 * visible area or the clip region changes. Selected objects, colours, origins and the clip region
 * live in one state value, which SaveDC and RestoreDC copy whole. Contexts with a recorder also
 * note many of the calls in device coordinates.
 */
#include "dc_internal.h"

#include <platform/kernel.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace q5 {

// ---- registry of contexts ------------------------------------------------

namespace {
// Guards the map of contexts, not the contexts themselves: LookupDC gives the lock back before its
// caller uses the pointer.
std::mutex& DcLock() {
    static std::mutex m;
    return m;
}
std::unordered_map<HDC, std::unique_ptr<DeviceContext>>& Dcs() {
    // Allocated once and never freed, so contexts still open at exit are not destroyed in the
    // middle of static destruction.
    static auto* d = new std::unordered_map<HDC, std::unique_ptr<DeviceContext>>;
    return *d;
}
// Reported by GetDeviceCaps for contexts that have neither a recorder nor printer technology.
SIZE g_screen{640, 480};
// DeleteDC only compares this address with a context's raster; it holds no ownership and is not
// read through.
std::atomic<const Raster*> g_watchedRaster{nullptr};
std::atomic<RasterContextReleased> g_rasterReleased{nullptr};

HDC RegisterDc(std::unique_ptr<DeviceContext> dc) {
    // The handle is the context's own address, taken before the move. It stays unique as long as
    // the context is in the map.
    HDC h = reinterpret_cast<HDC>(dc.get());
    std::lock_guard<std::mutex> lock(DcLock());
    Dcs()[h] = std::move(dc);
    return h;
}

void SetDefaults(DcState& s) {
    // Stock objects fill the slots from the start, so a new context can draw before anything has
    // been selected.
    s.pen = LookupGdiObject(GetStockObject(BLACK_PEN));
    s.brush = LookupGdiObject(GetStockObject(WHITE_BRUSH));
    s.font = LookupGdiObject(GetStockObject(SYSTEM_FONT));
}
} // namespace

// Turns a handle into its context, or null when the handle is null or not registered. The pointer
// is owned by the map and ends with DeleteDC, so it must not be kept beyond the call that asked
// for it.
DeviceContext* LookupDC(HDC dc) {
    if (!dc) return nullptr;
    DeviceContext* found;
    {
        std::lock_guard<std::mutex> lock(DcLock());
        auto it = Dcs().find(dc);
        found = it == Dcs().end() ? nullptr : it->second.get();
    }
    // Every drawing call comes here first: a DIB section's rows reach its raster.
    if (found && found->state.bitmap && found->state.bitmap->dib) SyncDibToRaster(*found->state.bitmap);
    return found;
}

// Makes a context that draws on a raster owned elsewhere. No bitmap is selected into its state, so
// the raster comes from the argument alone. The origin and visible area are set through the
// handle, after registration, because SetRasterDCOrigin looks the context up.
HDC CreateRasterDC(std::shared_ptr<Raster> raster, POINT origin, const Region* visible) {
    auto dc = std::make_unique<DeviceContext>();
    dc->raster = std::move(raster);
    SetDefaults(dc->state);
    HDC h = RegisterDc(std::move(dc));
    SetRasterDCOrigin(h, origin, visible);
    return h;
}

// Places device point 0, 0 at `origin` on the raster. The visible region is copied in device
// coordinates; null means that only the raster's own edges and the clip region limit drawing. The
// cached clip depends on all of these and is dropped at the end.
void SetRasterDCOrigin(HDC h, POINT origin, const Region* visible) {
    DeviceContext* dc = LookupDC(h);
    if (!dc) return;
    dc->origin = origin;
    dc->hasVisible = visible != nullptr;
    dc->visible = visible ? *visible : Region{};
    dc->InvalidateClip();
}

std::shared_ptr<Raster> GetDCRaster(HDC h) {
    DeviceContext* dc = LookupDC(h);
    return dc ? dc->raster : nullptr;
}

void WatchRasterContexts(const Raster* raster, RasterContextReleased released) {
    // The callback is stored before the raster, so a DeleteDC that already sees the new raster
    // finds the new callback too.
    g_rasterReleased.store(released);
    g_watchedRaster.store(raster);
}

void SetScreenSize(int width, int height) { g_screen = SIZE{width, height}; }
SIZE GetScreenSize() { return g_screen; }

// ---- raster operations ---------------------------------------------------

std::uint32_t ApplyRop2(int rop2, std::uint32_t p, std::uint32_t d) {
    // The code less one is a truth table of four bits, one for each pair of pen and destination
    // bits. R2_COPYPEN is 13, so t is 12 (binary 1100): the two terms containing p remain, and
    // together they give p. R2_XORPEN is 7, so t is 6 (0110), which leaves the two terms where p
    // and d differ.
    const unsigned t = unsigned(rop2 - 1) & 0xF;
    std::uint32_t r = 0;
    if (t & 1) r |= ~p & ~d;
    if (t & 2) r |= ~p & d;
    if (t & 4) r |= p & ~d;
    if (t & 8) r |= p & d;
    // The complements set the top byte as well; the mask keeps pixels to 24 bits.
    return r & 0xFFFFFF;
}

std::uint32_t ApplyRop3(DWORD rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    // The third byte of the code is a truth table of eight bits, indexed by 4 for the pattern, 2
    // for the source and 1 for the destination. The cases below are shortcuts for common tables
    // and give what the loop would for 24-bit pixels.
    const unsigned t = (rop >> 16) & 0xFF;
    switch (t) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    case 0x66: return (s ^ d) & 0xFFFFFF;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x33: return ~s & 0xFFFFFF;
    case 0x55: return ~d & 0xFFFFFF;
    case 0x5A: return (p ^ d) & 0xFFFFFF;
    default: break;
    }
    std::uint32_t r = 0;
    // Each set bit adds the combination of inputs it stands for. With t = 0xC0, bits 6 and 7 are
    // set: p & s & ~d and p & s & d, which together are p & s.
    for (unsigned i = 0; i < 8; ++i) {
        if (!((t >> i) & 1)) continue;
        std::uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        r |= term;
    }
    return r & 0xFFFFFF;
}

// ---- the funnel ----------------------------------------------------------

const Region& DeviceContext::Clip() {
    // Callers may ask for every span, so the intersection is built once and kept until
    // InvalidateClip. Whoever changes the raster, origin, visible area or clip region has to call
    // that, or drawing goes on with the old limits.
    if (m_clipValid) return m_clip;
    // Without a raster the base rectangle is empty, so the clip is empty and nothing is drawn.
    const int w = raster ? raster->Width() : 0, h = raster ? raster->Height() : 0;
    m_clip.Set(RECT{0, 0, w, h});
    if (hasVisible) {
        Region v = visible;
        // The visible area and the clip region are kept in device coordinates; adding the origin
        // brings copies of them to raster coordinates.
        v.Offset(origin.x, origin.y);
        m_clip.Intersect(v);
    }
    if (state.hasClip) {
        Region c = state.clip;
        c.Offset(origin.x, origin.y);
        m_clip.Intersect(c);
    }
    m_clipBounds = m_clip.Bounds();
    m_clipValid = true;
    return m_clip;
}

const RECT& DeviceContext::ClipBounds() {
    // Called for its effect: it rebuilds both the clip and its bounds when they are out of date.
    Clip();
    return m_clipBounds;
}

namespace {
// 8x8 hatch patterns, one byte per row, bit 7 = leftmost pixel.
const std::uint8_t kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};
} // namespace

// Paints columns [x0, x1) of one row, once for each clip rectangle that meets it. An empty or
// reversed range paints nothing, which DrawSolidLine relies on for rows without a stamp.
void DeviceContext::Span(Coord y, Coord x0, Coord x1, const Paint& paint) {
    if (x0 >= x1 || !raster) return;
    const Region& clip = Clip();
    for (const RECT& c : clip.rects) {
        if (y < c.top || y >= c.bottom) continue;
        // The ends are narrowed to int only after being cut to the clip rectangle, so coordinates
        // far outside the int range do no harm.
        const Coord a = std::max<Coord>(x0, c.left), b = std::min<Coord>(x1, c.right);
        if (a < b) {
            if (drawn) [[unlikely]]
                MarkDrawn(int(a), int(y), int(b), int(y) + 1);
            PaintRun(raster->Row(int(y)), int(y), int(a), int(b), paint);
        }
    }
}

// Paints the box [x0, x1) x [y0, y1) within the clip. Reversed or empty boxes paint nothing; they
// are not turned round, so callers order the corners where that matters.
void DeviceContext::Fill(Coord x0, Coord y0, Coord x1, Coord y1, const Paint& paint) {
    if (x0 >= x1 || y0 >= y1 || !raster) return;
    const Region& clip = Clip();
    for (const RECT& c : clip.rects) {
        const Coord left = std::max<Coord>(x0, c.left), right = std::min<Coord>(x1, c.right);
        const Coord top = std::max<Coord>(y0, c.top), bottom = std::min<Coord>(y1, c.bottom);
        if (left >= right || top >= bottom) continue;
        const int a = int(left), b = int(right), t = int(top), e = int(bottom);
        if (drawn) [[unlikely]]
            MarkDrawn(a, t, b, e);
        if (paint.kind == Paint::Color && paint.rop2 == R2_COPYPEN) {
            // A plain colour row by row without the per-row dispatch: a
            // wide pen's vertical line is a box two or three pixels wide.
            const std::size_t stride = std::size_t(raster->Width()), n = std::size_t(b - a);
            // One pointer steps by the raster width from row to row, which relies on the rows
            // lying one after another in memory.
            std::uint32_t* row = raster->Row(t) + a;
            for (int y = t; y < e; ++y, row += stride)
                for (std::size_t x = 0; x < n; ++x) row[x] = paint.pixel;
            continue;
        }
        for (int y = t; y < e; ++y) PaintRun(raster->Row(y), y, a, b, paint);
    }
}

// Dereferences `drawn` without a test, so callers check it first.
void DeviceContext::MarkDrawn(int x0, int y0, int x1, int y1) { drawn->Mark(x0, y0, x1, y1); }

// Each bit stands for kBlock pixels of one row, and each row takes a whole number of 64-bit words.
// The division rounds up: a width of kBlock * 64 needs one word, one pixel more needs two. A
// negative height counts as none.
DrawnArea::DrawnArea(int width, int height)
    : words((width + kBlock * 64 - 1) / (kBlock * 64)),
      blocks(std::size_t(words) * std::size_t(std::max(height, 0)), 0u) {}

// Records [x0, x1) x [y0, y1) in the bounding box and in the bit rows. The caller must pass a
// non-empty area already cut to the raster, as the coordinates index the bit rows directly.
void DrawnArea::Mark(int x0, int y0, int x1, int y1) {
    if (Empty()) {
        box = RECT{x0, y0, x1, y1};
    } else {
        box.left = std::min(int(box.left), x0);
        box.top = std::min(int(box.top), y0);
        box.right = std::max(int(box.right), x1);
        box.bottom = std::max(int(box.bottom), y1);
    }
    const int b0 = x0 / kBlock, b1 = (x1 - 1) / kBlock;  // blocks b0 ..= b1
    for (int y = y0; y < y1; ++y) {
        std::uint64_t* row = blocks.data() + std::size_t(y) * std::size_t(words);
        for (int w = b0 / 64; w <= b1 / 64; ++w) {
            // lo and hi are the first and last bits to set in this word. For lo = 3 and hi = 5 the
            // mask is 63 & ~7, binary 111000. Words between the first and the last get all 64
            // bits.
            const int lo = std::max(b0 - w * 64, 0), hi = std::min(b1 - w * 64, 63);
            row[w] |= (hi == 63 ? ~0ull : (2ull << hi) - 1) & ~((1ull << lo) - 1);
        }
    }
}

void DrawnArea::Clear() {
    // Marks lie only in rows the box covers, so clearing those rows is enough, and a small area
    // costs little on a tall raster. The box has to be reset after this, since it says which rows
    // to clear.
    if (!Empty())
        std::fill(blocks.begin() + std::ptrdiff_t(box.top) * words, blocks.begin() + std::ptrdiff_t(box.bottom) * words,
                  0u);
    box = RECT{0, 0, 0, 0};
}

// Paints [a, b) of a row already clipped.
void DeviceContext::PaintRun(std::uint32_t* row, int y, int a, int b, const Paint& paint) {
    // Plain colours never look at paint.brush; every other kind must bring one that is hatched or
    // has a pattern raster.
    if (paint.kind == Paint::Color) {
        if (paint.rop2 == R2_COPYPEN) {
            std::fill(row + a, row + b, paint.pixel);
        } else {
            for (int x = a; x < b; ++x) row[x] = ApplyRop2(paint.rop2, paint.pixel, row[x]);
        }
        return;
    }
    const GdiObject& br = *paint.brush;
    // Patterns are anchored to the context's origin plus the brush origin, not to the shape being
    // filled, so neighbouring fills join up. The second modulo brings negative remainders into
    // range: -3 % 8 is -3, and (-3 + 8) % 8 is 5.
    const int py = ((y - origin.y - state.brushOrg.y) % 8 + 8) % 8;
    for (int x = a; x < b; ++x) {
        std::uint32_t px;
        if (br.brushStyle == BS_HATCHED) {
            const int bx = ((x - origin.x - state.brushOrg.x) % 8 + 8) % 8;
            const bool on = (kHatch[br.hatch][py] >> (7 - bx)) & 1;
            // Gaps between hatch lines keep what is underneath unless the background mode was
            // opaque when the paint was made.
            if (!on && !paint.opaqueHatch) continue;
            px = on ? paint.pixel : paint.bkPixel;
        } else {  // pattern
            const Raster& pat = *br.pattern;
            // An empty pattern would make the modulo below divide by zero.
            if (pat.IsEmpty()) continue;
            const int bx = ((x - origin.x - state.brushOrg.x) % pat.Width() + pat.Width()) % pat.Width();
            const int by = ((y - origin.y - state.brushOrg.y) % pat.Height() + pat.Height()) % pat.Height();
            px = pat.Row(by)[bx];
            // A monochrome pattern carries no colours of its own: set pixels take the background
            // colour and clear ones the text colour.
            if (pat.IsMonochrome()) px = px ? paint.bkPixel : PixelFromColor(state.textColor);
        }
        row[x] = paint.rop2 == R2_COPYPEN ? px : ApplyRop2(paint.rop2, px, row[x]);
    }
}

// A context without a pen gives colour 0. Whether the pen is visible at all is not decided here;
// callers ask PenVisible.
Paint DeviceContext::PenPaint() const {
    Paint p;
    p.pixel = PixelFromColor(state.pen ? state.pen->color : 0);
    p.rop2 = state.rop2;
    return p;
}

// The brush must not be null. For hatched and pattern brushes the paint keeps the bare pointer, so
// the brush has to outlive the paint; colours and background mode are read now, and later changes
// to the context do not reach it.
Paint DeviceContext::BrushPaint(const GdiObject* brush) const {
    Paint p;
    p.rop2 = state.rop2;
    p.pixel = PixelFromColor(brush->color);
    p.bkPixel = PixelFromColor(state.bkColor);
    p.opaqueHatch = state.bkMode == OPAQUE;
    if (brush->brushStyle == BS_HATCHED || brush->brushStyle == BS_PATTERN) {
        p.kind = Paint::Brush;
        p.brush = brush;
    }
    return p;
}

FontInstance& DeviceContext::Font() {
    // Used when no font is selected, so that text can still be measured and drawn.
    static const LOGFONTW fallback = [] {
        LOGFONTW lf{};
        lf.lfHeight = -13;
        return lf;
    }();
    const LOGFONTW& chosen = state.font ? state.font->font : fallback;
    if (!recorder) return *GetFontInstance(chosen);
    // A recording context measures every font as the fixed test face.
    LOGFONTW lf = chosen;
    static const char16_t face[] = u"Q5 Test Fixed";
    // The copy takes in the terminating zero of the literal, so nothing of a longer chosen name
    // remains visible after it.
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    return *GetFontInstance(lf);
}

} // namespace q5

using q5::DeviceContext;
using q5::Paint;
using q5::Coord;

namespace {

DeviceContext* Dc(HDC h) { return q5::LookupDC(h); }

bool PenVisible(const DeviceContext& dc) { return dc.state.pen && dc.state.pen->penStyle != PS_NULL; }
bool BrushVisible(const DeviceContext& dc) { return dc.state.brush && dc.state.brush->brushStyle != BS_NULL; }

bool InClip(DeviceContext& dc, Coord x, Coord y) {
    // The range tests come first because Contains takes ints: a far coordinate cut down to 32 bits
    // could land inside the clip.
    return x >= INT_MIN && x <= INT_MAX && y >= INT_MIN && y <= INT_MAX && dc.Clip().Contains(int(x), int(y));
}

// The dash pattern of a cosmetic pen (on, off, on, off ...), empty for solid.
std::vector<DWORD> DashesOf(const q5::GdiObject& pen) {
    // Even entries are drawn and odd ones are gaps, so PS_DASHDOT is 9 on, 6 off, 3 on, 6 off, 24
    // pixels in all. Styles not listed give an empty list, which DrawLineRaster treats as solid.
    switch (pen.penStyle) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    case PS_USERSTYLE: return pen.penDashes;
    default: return {};
    }
}

// The columns [first, last) of each row of a pen's round tip around its
// centre pixel, top row first at -(width / 2); corners are cut from width 4 up.
// Kept per thread for the last width asked, as a figure's lines share a pen.
const std::vector<std::pair<int, int>>& TipRows(int width) {
    thread_local std::vector<std::pair<int, int>> rows;
    thread_local int rowsWidth = 0;
    if (rowsWidth == width) return rows;
    // An odd tip is centred on a pixel's centre, an even one on the corner between pixels. For
    // width 3 every pixel passes, as the corners have 1 + 1 = 2 against a limit of 2.5. For width
    // 4 a corner has 1.5 * 1.5 twice, 4.5 against 4.25, so the top row is only [-1, 1).
    const double r = width / 2.0, shift = width % 2 ? 0.5 : 0.0;
    const int lo = -(width / 2), hi = lo + width;
    rows.clear();
    for (int dy = lo; dy < hi; ++dy) {
        // Starting reversed lets the first pixel that passes set both ends.
        int first = hi, last = lo;
        for (int dx = lo; dx < hi; ++dx) {
            const double fx = dx + 0.5 - shift, fy = dy + 0.5 - shift;
            if (fx * fx + fy * fy <= r * r + 0.25) {
                first = std::min(first, dx);
                last = dx + 1;
            }
        }
        rows.emplace_back(first, last);
    }
    rowsWidth = width;
    return rows;
}

// The steps of a line whose pixels lie within `margin` of the clip's bounds;
// false when none do.
bool VisibleSteps(DeviceContext& dc, const q5::LineSteps& line, Coord margin, Coord& first, Coord& last) {
    // LineSteps::Clip is given the last column and row included, while the clip's right and bottom
    // are excluded, hence the - 1. The sums are made in 64 bits, so the margin cannot overflow.
    const RECT& box = dc.ClipBounds();
    return line.Clip(box.left - margin, box.top - margin, Coord(box.right) - 1 + margin,
                     Coord(box.bottom) - 1 + margin, first, last);
}

// A solid line: the pen's tip stamped at each pixel of the line (and at its
// end point for wide pens), painted as one span per row. Each tip row holds
// the centre column, and neighbouring line pixels are at most one column
// apart, so the stamps meeting a row join into a single run: every pixel is
// painted once, which matters for XOR and NOT modes. Only the stamps that
// can reach the clip are made: the rows they give inside it are those of the
// whole line, as every stamp that meets such a row is among them.
void DrawSolidLine(DeviceContext& dc, Coord x0, Coord y0, Coord x1, Coord y1, int width, const Paint& paint) {
    const q5::LineSteps line(x0, y0, x1, y1);
    const Coord margin = width;  // a tip reaches less than its width from its centre
    // An empty range to begin with: first > last is read below as no visible step.
    Coord first = 0, last = -1;
    VisibleSteps(dc, line, margin, first, last);
    const RECT& box = dc.ClipBounds();
    // The end point is tested by itself, because it gets a stamp in addition to the line's steps.
    // Pens one pixel wide leave it out.
    const bool end = width > 1 && x1 >= box.left - margin && x1 < box.right + margin && y1 >= box.top - margin &&
                     y1 < box.bottom + margin;
    if (first > last && !end) return;
    // The stamps' centres lie near the clip now: plain ints from here on.
    Coord low = end ? y1 : line.Y(first), high = low;
    // Along a line y runs one way only, so the first and last visible steps bound all the stamps
    // between them.
    if (first <= last) {
        low = std::min({low, line.Y(first), line.Y(last)});
        high = std::max({high, line.Y(first), line.Y(last)});
    }
    const std::vector<std::pair<int, int>>& tip = TipRows(width);
    const int top = int(low) - width / 2;
    // One entry for each raster row that a stamp can touch. Centres from 10 to 12 with width 3
    // give top = 9 and 5 rows, 9 to 13.
    const std::size_t rows = std::size_t(high - low) + std::size_t(width);
    thread_local std::vector<std::pair<int, int>> run;
    // The buffer is kept per thread to save allocations, so every entry must be reset. The
    // reversed pair means an empty run, and stamps can only widen it.
    run.assign(rows, {INT_MAX, INT_MIN});
    const auto stamp = [&](Coord cx, Coord cy) {
        const int x = int(cx);
        // The entry for the tip's top row; the loop then goes down one row per tip entry.
        std::pair<int, int>* r = &run[std::size_t(int(cy) - width / 2 - top)];
        for (const auto& t : tip) {
            r->first = std::min(r->first, x + t.first);
            r->second = std::max(r->second, x + t.second);
            ++r;
        }
    };
    const std::size_t stamps = rows - std::size_t(width) + 1;  // one per row of the stamps, end included
    if (x0 == x1 && width > 1 && stamps > 2 * std::size_t(width)) {
        // A wide vertical line: a row from width - 1 down to the last stamp
        // meets every row of the tip, so it is the tip's widest run; only
        // the rows of the two ends need their stamps.
        for (Coord y = low; y < low + width - 1; ++y) stamp(x0, y);
        // With width 3 and centres 0 to 9, stamps are made at 0, 1, 8 and 9. They complete the
        // first two and last two of the 12 rows, and the fill below gives entries 2 to 9 the full
        // run.
        for (Coord y = high - width + 2; y <= high; ++y) stamp(x0, y);
        std::pair<int, int> full{INT_MAX, INT_MIN};
        for (const auto& t : tip) {
            full.first = std::min(full.first, int(x0) + t.first);
            full.second = std::max(full.second, int(x0) + t.second);
        }
        std::fill(run.begin() + (width - 1), run.begin() + std::ptrdiff_t(stamps), full);
    } else {
        line.Walk(first, last, stamp);
        if (end) stamp(x1, y1);
    }
    // Rows with the same run (the body of a vertical line) go as one box.
    for (std::size_t i = 0; i < rows;) {
        // j goes to the first row whose run differs, so rows i to j - 1 are painted together and
        // none is painted twice.
        std::size_t j = i + 1;
        while (j < rows && run[j] == run[i]) ++j;
        if (j - i == 1)
            dc.Span(top + Coord(i), run[i].first, run[i].second, paint);
        else
            dc.Fill(run[i].first, top + Coord(i), run[i].second, top + Coord(j), paint);
        i = j;
    }
}

// Draws a line in raster coordinates with the current pen, keeping the dash
// phase across the joined segments of one figure. Wide pens draw solid. Only
// the part of the line near the clip is walked; a dash pattern keeps the
// phase of the whole line.
void DrawLineRaster(DeviceContext& dc, Coord x0, Coord y0, Coord x1, Coord y1, std::uint64_t& phase) {
    // An invisible pen leaves the phase as it is.
    if (!PenVisible(dc)) return;
    const q5::GdiObject& pen = *dc.state.pen;
    const Paint paint = dc.PenPaint();
    // Wide pens return before any dash is looked up, whatever their style, and do not advance the
    // phase.
    if (pen.penWidth > 1) {
        DrawSolidLine(dc, x0, y0, x1, y1, pen.penWidth, paint);
        return;
    }
    const std::vector<DWORD> dashes = DashesOf(pen);
    const q5::LineSteps line(x0, y0, x1, y1);
    if (dashes.empty()) {
        // A steep thin line has one pixel a row: no runs to join.
        if ((x1 > x0 ? x1 - x0 : x0 - x1) > (y1 > y0 ? y1 - y0 : y0 - y1)) {
            DrawSolidLine(dc, x0, y0, x1, y1, 1, paint);
        } else {
            Coord first, last;
            if (VisibleSteps(dc, line, 0, first, last))
                line.Walk(first, last, [&](Coord x, Coord y) { dc.Pixel(x, y, paint); });
        }
        return;
    }
    const std::uint64_t start = phase;
    // The whole segment counts, and before the visibility test, so a segment outside the clip
    // still moves the pattern on for the next one.
    phase += std::uint64_t(line.Count());
    Coord first, last;
    if (!VisibleSteps(dc, line, 0, first, last)) return;
    DWORD period = 0;
    // A dash of length 0 counts as 1, here and in the walk. That keeps the period above zero for
    // the modulo and lets the search for the dash end.
    for (DWORD d : dashes) period += std::max<DWORD>(d, 1);
    Paint gap = paint;
    gap.pixel = q5::PixelFromColor(dc.state.bkColor);
    // The walk starts at the first visible step, so the steps skipped before it are added to the
    // phase.
    std::uint64_t at = start + std::uint64_t(first);
    line.Walk(first, last, [&](Coord x, Coord y) {
        // Finds the dash this pixel falls in. For PS_DASHDOT at position 40: 40 % 24 = 16, less 9
        // is 7, less 6 is 1, which lies in entry 2. That index is even, so the pixel takes the pen
        // colour.
        DWORD in = DWORD(at++ % period);
        std::size_t i = 0;
        while (in >= std::max<DWORD>(dashes[i], 1)) {
            in -= std::max<DWORD>(dashes[i], 1);
            ++i;
        }
        // Gaps are painted in the background colour in opaque mode only; otherwise they leave the
        // raster untouched.
        if (i % 2 == 0)
            dc.Pixel(x, y, paint);
        else if (dc.state.bkMode == OPAQUE)
            dc.Pixel(x, y, gap);
    });
}

void FillRectRaster(DeviceContext& dc, Coord l, Coord t, Coord r, Coord b, const Paint& paint) { dc.Fill(l, t, r, b, paint); }

struct FPoint {
    double x, y;
};

// The part of [l, r) x [t, b) (raster coordinates) within the clip's bounds.
struct PixelBox {
    int left, top, right, bottom;
};
// Clamping both ends to the clip's bounds makes the values fit an int. A box wholly to one side
// has both ends clamped to the same edge and comes out empty.
PixelBox VisiblePart(DeviceContext& dc, Coord l, Coord t, Coord r, Coord b) {
    const RECT& c = dc.ClipBounds();
    return PixelBox{int(std::clamp<Coord>(l, c.left, c.right)), int(std::clamp<Coord>(t, c.top, c.bottom)),
                    int(std::clamp<Coord>(r, c.left, c.right)), int(std::clamp<Coord>(b, c.top, c.bottom))};
}

// Scanline fill of polygons (raster coordinates); pixels whose centres lie
// inside are filled, so right and bottom edges stay out as in GDI. Only the
// rows of the clip are scanned.
void FillPolygons(DeviceContext& dc, const std::vector<std::vector<FPoint>>& polys, int fillMode, const Paint& paint) {
    double minY = HUGE_VAL, maxY = -HUGE_VAL;
    for (const auto& p : polys)
        for (const FPoint& v : p) {
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
        }
    // Still reversed when there were no points at all.
    if (minY > maxY) return;
    struct Cross {
        // Where an edge meets the row's centre line. dir is 1 if y grows along the edge and -1 if
        // it falls; the winding rule adds these up.
        double x;
        int dir;
    };
    std::vector<Cross> xs;
    const RECT& box = dc.ClipBounds();
    // Limited to the clip as doubles before the conversion, since a far polygon's rows may not fit
    // an int.
    const int firstRow = int(std::max(std::floor(minY), double(box.top)));
    const int lastRow = int(std::min(std::ceil(maxY), double(box.bottom) - 1));
    // Crossings beyond the clip's columns are brought to its edge.
    const double leftmost = double(box.left) - 1, rightmost = double(box.right) + 1;
    for (int y = firstRow; y <= lastRow; ++y) {
        // Rows are sampled at pixel centres.
        const double sy = y + 0.5;
        xs.clear();
        for (const auto& p : polys) {
            const std::size_t n = p.size();
            for (std::size_t i = 0; i < n; ++i) {
                const FPoint a = p[i], b = p[(i + 1) % n];
                if (a.y == b.y) continue;
                const bool up = a.y < b.y;
                const double lo = up ? a.y : b.y, hi = up ? b.y : a.y;
                // The lower end counts and the upper does not, so a corner shared by two edges
                // going the same way would be met once, not twice.
                if (sy < lo || sy >= hi) continue;
                xs.push_back({a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y), up ? 1 : -1});
            }
        }
        // Spans are taken between neighbouring crossings, so these must be in order from left to
        // right.
        std::sort(xs.begin(), xs.end(), [](const Cross& a, const Cross& b) { return a.x < b.x; });
        int winding = 0;
        for (std::size_t i = 0; i + 1 < xs.size() || (i < xs.size() && fillMode == WINDING); ++i) {
            winding += xs[i].dir;
            // The winding rule fills while the running sum is not zero. The other mode fills from
            // every even crossing to the next, so overlapping parts alternate.
            const bool inside = fillMode == WINDING ? winding != 0 : (i % 2) == 0;
            if (!inside || i + 1 >= xs.size()) continue;
            // The first pixel whose centre is at or right of the crossing. Edges at 2 and 5 give
            // ceil(1.5) = 2 and ceil(4.5) = 5, so pixels 2, 3 and 4 are filled. The same rounding
            // at both ends keeps neighbouring spans from overlapping.
            const int x0 = int(std::clamp(std::ceil(xs[i].x - 0.5), leftmost, rightmost));
            const int x1 = int(std::clamp(std::ceil(xs[i + 1].x - 0.5), leftmost, rightmost));
            dc.Span(y, x0, x1, paint);
        }
    }
}

// A shape given by an "inside" test on pixel centres: the pen paints the ring
// between the outer shape and the shape shrunk by the pen width, the brush
// paints what lies within the ring. Only the pixels of the clip's bounds
// are tested.
template <class Inside>
void DrawShape(DeviceContext& dc, Coord l, Coord t, Coord r, Coord b, Inside&& inside, bool fill, bool pen) {
    // The inside test gets absolute pixel positions and was built by the caller, so swapping here
    // only puts the box to be scanned in order.
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    // Zero when no outline is wanted. A visible pen of width 0 still draws one pixel.
    const int w = PenVisible(dc) && pen ? std::max(1, dc.state.pen->penWidth) : 0;
    const Paint penPaint = dc.PenPaint();
    const bool doFill = fill && BrushVisible(dc);
    const Paint brushPaint = doFill ? dc.BrushPaint(dc.state.brush.get()) : Paint{};
    const PixelBox part = VisiblePart(dc, l, t, r, b);
    for (int y = part.top; y < part.bottom; ++y) {
        int x = part.left;
        while (x < part.right) {
            // Runs of pixels of the same class: 0 outside, 1 ring, 2 interior.
            auto cls = [&](int px) {
                // Shrink 0 asks for the outer shape. A pixel inside that but outside the shape
                // shrunk by w is ring; with w = 0 there is no ring and all of it is interior.
                if (!inside(px, y, 0)) return 0;
                return w > 0 && !inside(px, y, w) ? 1 : 2;
            };
            const int c = cls(x);
            int e = x + 1;
            while (e < part.right && cls(e) == c) ++e;
            // Ring and interior do not overlap, so each pixel is painted at most once, as XOR and
            // similar modes need.
            if (c == 1) dc.Span(y, x, e, penPaint);
            if (c == 2 && doFill) dc.Span(y, x, e, brushPaint);
            x = e;
        }
    }
}

// Inside test for the ellipse inscribed in [l, r) x [t, b), shrunk by d pixels.
struct EllipseInside {
    double cx, cy, rx, ry;
    EllipseInside(Coord l, Coord t, Coord r, Coord b)
        : cx(double(l + r) / 2.0), cy(double(t + b) / 2.0), rx(double(r - l) / 2.0), ry(double(b - t) / 2.0) {}
    bool operator()(int x, int y, int d) const {
        const double a = rx - d, b = ry - d;
        // Once the pen is as thick as a radius the shrunk ellipse is gone; every pixel then counts
        // as ring.
        if (a <= 0 || b <= 0) return false;
        const double fx = (x + 0.5 - cx) / a, fy = (y + 0.5 - cy) / b;
        return fx * fx + fy * fy <= 1.0;
    }
};

// Counter-clockwise (on screen) angle test from the start radial to the end radial.
struct AngleRange {
    double start, sweep;
    // y is negated because raster rows grow downwards while angles grow counter-clockwise. The
    // loop brings the sweep above 0 and up to a full turn, so two equal radials mean the whole
    // ellipse, not nothing.
    AngleRange(double cx, double cy, Coord xs, Coord ys, Coord xe, Coord ye) {
        start = std::atan2(-(double(ys) - cy), double(xs) - cx);
        double end = std::atan2(-(double(ye) - cy), double(xe) - cx);
        sweep = end - start;
        while (sweep <= 0) sweep += 2 * M_PI;
    }
    bool Contains(double px, double py, double cx, double cy) const {
        // The angle is measured from the start radial and brought into one turn before it is
        // compared with the sweep.
        double a = std::atan2(-(py - cy), px - cx) - start;
        while (a < 0) a += 2 * M_PI;
        while (a >= 2 * M_PI) a -= 2 * M_PI;
        return a <= sweep;
    }
};

enum class ArcKind { Arc, Pie, Chord };

BOOL ArcShape(HDC h, int l, int t, int r, int b, int xs, int ys, int xe, int ye, ArcKind kind) {
    DeviceContext* dc = Dc(h);
    if (!dc) return FALSE;
    const Coord L = dc->RX(l), T = dc->RY(t), R = dc->RX(r), B = dc->RY(b);
    EllipseInside ell(L, T, R, B);
    const PixelBox box = VisiblePart(*dc, L, T, R, B);
    // The two radial points only give directions from the centre; they need not lie on the
    // ellipse.
    const AngleRange range(ell.cx, ell.cy, dc->RX(xs), dc->RY(ys), dc->RX(xe), dc->RY(ye));
    const double sx = std::cos(range.start), sy = -std::sin(range.start);
    const double ex = std::cos(range.start + range.sweep), ey = -std::sin(range.start + range.sweep);
    auto inSector = [&](int x, int y) { return range.Contains(x + 0.5, y + 0.5, ell.cx, ell.cy); };
    // Side of the chord line through the two end points of the arc.
    auto inChord = [&](int x, int y) {
        const double ax = ell.cx + sx * ell.rx, ay = ell.cy + sy * ell.ry;
        const double bx = ell.cx + ex * ell.rx, by = ell.cy + ey * ell.ry;
        return (bx - ax) * (y + 0.5 - ay) - (by - ay) * (x + 0.5 - ax) <= 0;
    };
    // An arc is an outline only: the ring between the ellipse and the one shrunk by the pen width,
    // cut to the sector. Without a visible pen there is nothing to do, which still counts as
    // success.
    if (kind == ArcKind::Arc) {
        const int w = PenVisible(*dc) ? std::max(1, dc->state.pen->penWidth) : 0;
        if (!w) return TRUE;
        const Paint paint = dc->PenPaint();
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                if (ell(x, y, 0) && !ell(x, y, w) && inSector(x, y)) dc->Pixel(x, y, paint);
        return TRUE;
    }
    auto part = [&](int x, int y) { return kind == ArcKind::Pie ? inSector(x, y) : inChord(x, y); };
    // Called with pen = false, so this paints only the brush, over the whole part. The outline has
    // to follow, as it is drawn over the filled edge.
    DrawShape(*dc, L, T, R, B, [&](int x, int y, int d) { return ell(x, y, 0) && ell(x, y, d) && part(x, y); }, true,
              false);
    if (!PenVisible(*dc)) return TRUE;
    const int w = std::max(1, dc->state.pen->penWidth);
    const Paint paint = dc->PenPaint();
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (ell(x, y, 0) && !ell(x, y, w) && part(x, y)) dc->Pixel(x, y, paint);
    // The straight edges.
    std::uint64_t phase = 0;
    const Coord ax = std::llround(ell.cx + sx * ell.rx), ay = std::llround(ell.cy + sy * ell.ry);
    const Coord bx = std::llround(ell.cx + ex * ell.rx), by = std::llround(ell.cy + ey * ell.ry);
    if (kind == ArcKind::Pie) {
        const Coord cx = std::llround(ell.cx), cy = std::llround(ell.cy);
        // The two straight edges go from one end of the arc to the centre and on to the other,
        // sharing one phase so that dashes run on through the centre.
        DrawLineRaster(*dc, ax, ay, cx, cy, phase);
        DrawLineRaster(*dc, cx, cy, bx, by, phase);
    } else {
        DrawLineRaster(*dc, ax, ay, bx, by, phase);
    }
    return TRUE;
}

} // namespace

// ---- contexts and state --------------------------------------------------

HDC CreateCompatibleDC(HDC) {
    // The argument is not used. The new context gets the default objects and counts as a memory
    // context, which is what lets SelectObject accept bitmaps for it.
    auto dc = std::make_unique<DeviceContext>();
    dc->memory = true;
    q5::SetDefaults(dc->state);
    // A new memory context holds a 1x1 monochrome bitmap.
    dc->state.bitmap = std::make_shared<q5::GdiObject>();
    dc->state.bitmap->type = OBJ_BITMAP;
    dc->state.bitmap->raster = std::make_shared<q5::Raster>(1, 1);
    dc->state.bitmap->raster->SetMonochrome(true);
    dc->raster = dc->state.bitmap->raster;
    return q5::RegisterDc(std::move(dc));
}

BOOL DeleteDC(HDC h) {
    // The context is moved out of the map under the lock and destroyed on return, after the lock
    // is released. The flush and the callback below thus run without the lock, and the callback
    // may itself look up contexts.
    std::unique_ptr<DeviceContext> dead;
    {
        std::lock_guard<std::mutex> lock(q5::DcLock());
        auto it = q5::Dcs().find(h);
        if (it == q5::Dcs().end()) return FALSE;
        dead = std::move(it->second);
        q5::Dcs().erase(it);
    }
    // The DIB rows get what was drawn before the context lets go of its bitmap.
    if (dead->state.bitmap) q5::FlushDib(*dead->state.bitmap);
    if (dead->raster && dead->raster.get() == q5::g_watchedRaster.load())
        if (const q5::RasterContextReleased released = q5::g_rasterReleased.load()) {
            const RECT whole{0, 0, dead->raster->Width(), dead->raster->Height()};
            q5::Region area;
            // The callback gets the area this context could draw on, in raster coordinates: the
            // visible region moved by the origin and cut to the raster, or the whole raster. The
            // clip region is left out because it may have changed between drawing calls.
            if (dead->hasVisible) {
                area = dead->visible;
                area.Offset(dead->origin.x, dead->origin.y);
                area.Intersect(whole);
            } else {
                area.Set(whole);
            }
            released(*dead->raster, area);
        }
    return TRUE;
}

// Puts an object into the slot for its type and returns the handle of the one it replaces. An
// unknown object or type changes nothing and gives null.
HGDIOBJ SelectObject(HDC h, HGDIOBJ object) {
    DeviceContext* dc = Dc(h);
    auto o = q5::LookupGdiObject(object);
    if (!dc || !o) return nullptr;
    std::shared_ptr<q5::GdiObject>* slot = nullptr;
    switch (o->type) {
    case OBJ_PEN: slot = &dc->state.pen; break;
    case OBJ_BRUSH: slot = &dc->state.brush; break;
    case OBJ_FONT: slot = &dc->state.font; break;
    case OBJ_BITMAP:
        if (!dc->memory) return nullptr;
        slot = &dc->state.bitmap;
        break;
    // Regions have no slot: the clip region is set instead, and the region's kind comes back as
    // the handle value.
    case OBJ_REGION: return reinterpret_cast<HGDIOBJ>(std::intptr_t(SelectClipRgn(h, static_cast<HRGN>(object))));
    default: return nullptr;
    }
    HGDIOBJ old = slot->get();
    if (o->type == OBJ_BITMAP && *slot) q5::FlushDib(**slot);  // the rows get what was drawn
    *slot = o;
    if (o->type == OBJ_BITMAP) {
        // The raster is brought up to date with the DIB rows before the context draws on it. The
        // clip must be rebuilt since the new bitmap may have another size.
        q5::SyncDibToRaster(*o);
        dc->raster = o->raster;
        dc->InvalidateClip();
    }
    return old;
}

HGDIOBJ GetCurrentObject(HDC h, UINT type) {
    DeviceContext* dc = Dc(h);
    if (!dc) return nullptr;
    switch (type) {
    // An object's address serves as its handle, the same form SelectObject returns.
    case OBJ_PEN: return dc->state.pen.get();
    case OBJ_BRUSH: return dc->state.brush.get();
    case OBJ_FONT: return dc->state.font.get();
    case OBJ_BITMAP: return dc->state.bitmap.get();
    default: return nullptr;
    }
}

int SaveDC(HDC h) {
    DeviceContext* dc = Dc(h);
    if (!dc) return 0;
    // Copies the state only; the raster, origin and visible area belong to the context and are not
    // saved. The result counts from 1 and can be given to RestoreDC.
    dc->saved.push_back(dc->state);
    return int(dc->saved.size());
}

BOOL RestoreDC(HDC h, int which) {
    DeviceContext* dc = Dc(h);
    if (!dc) return FALSE;
    const int n = int(dc->saved.size());
    // With three states saved, -1 and 3 both give index 2, and 1 gives index 0. Which = 0 gives -1
    // and is refused below.
    const int index = which < 0 ? n + which : which - 1;  // -1 is the last saved state
    if (index < 0 || index >= n) return FALSE;
    // Flushed before the state is replaced, while the outgoing bitmap is still at hand.
    if (dc->state.bitmap && dc->state.bitmap != dc->saved[std::size_t(index)].bitmap) q5::FlushDib(*dc->state.bitmap);
    dc->state = dc->saved[std::size_t(index)];
    if (dc->state.bitmap) q5::SyncDibToRaster(*dc->state.bitmap);
    // Drops the restored state and all those saved after it, so a state can be restored once.
    dc->saved.resize(std::size_t(index));
    // Bitmap and raster must go together, so a memory context follows the restored bitmap. The
    // clip depends on both the raster and the restored region.
    if (dc->memory && dc->state.bitmap) dc->raster = dc->state.bitmap->raster;
    dc->InvalidateClip();
    return TRUE;
}

int GetDeviceCaps(HDC h, int index) {
    DeviceContext* dc = Dc(h);
    if (!dc) return 0;
    if (dc->recorder) return q5::RecordingDeviceCaps(*dc->recorder, index);
    if (dc->technology == DT_RASPRINTER) return q5::PrinterDeviceCaps(index);
    const SIZE screen = q5::GetScreenSize();
    switch (index) {
    case TECHNOLOGY: return dc->technology;
    case HORZRES: return screen.cx;
    case VERTRES: return screen.cy;
    // Pixels to millimetres at 96 dots per inch: 25.4 / 96 written as 254 / 960 for whole numbers.
    // A width of 1920 gives 508.
    case HORZSIZE: return screen.cx * 254 / 960;
    case VERTSIZE: return screen.cy * 254 / 960;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case RASTERCAPS: return 0x0001 | 0x0008 | 0x0800;  // bitblt, bitmap64, stretchblt
    default: return 0;
    }
}

// Defines a Set and a Get function for one field of the state. Set returns the value before the
// change and stores the new one unchecked; for an unknown handle both return 0.
#define Q5_DC_SETTER(Type, Name, field)         \
    Type Set##Name(HDC h, Type value) {          \
        DeviceContext* dc = Dc(h);               \
        if (!dc) return Type(0);                 \
        Type old = Type(dc->state.field);        \
        dc->state.field = value;                 \
        return old;                              \
    }                                            \
    Type Get##Name(HDC h) {                      \
        DeviceContext* dc = Dc(h);               \
        return dc ? Type(dc->state.field) : Type(0); \
    }

Q5_DC_SETTER(COLORREF, TextColor, textColor)
Q5_DC_SETTER(COLORREF, BkColor, bkColor)
Q5_DC_SETTER(int, BkMode, bkMode)
Q5_DC_SETTER(int, ROP2, rop2)
Q5_DC_SETTER(UINT, TextAlign, textAlign)
#undef Q5_DC_SETTER

int SetPolyFillMode(HDC h, int mode) {
    DeviceContext* dc = Dc(h);
    if (!dc) return 0;
    // After the swap `mode` holds the previous setting, which is the return value.
    std::swap(dc->state.polyFillMode, mode);
    return mode;
}

int SetStretchBltMode(HDC h, int mode) {
    DeviceContext* dc = Dc(h);
    if (!dc) return 0;
    std::swap(dc->state.stretchMode, mode);
    return mode;
}

namespace {
// The codes are shared with SetOrg: 0 viewport, 1 window, anything else the brush origin.
POINT q5DcPoint(const DeviceContext& dc, int which) {
    switch (which) {
    case 0: return dc.state.viewportOrg;
    case 1: return dc.state.windowOrg;
    default: return dc.state.brushOrg;
    }
}
BOOL SetOrg(HDC h, int which, int x, int y, LPPOINT old, bool offset) {
    DeviceContext* dc = Dc(h);
    if (!dc) return FALSE;
    POINT& p = which == 0 ? dc->state.viewportOrg : which == 1 ? dc->state.windowOrg : dc->state.brushOrg;
    // Read before the change, as `p` refers to the stored point itself. The cached clip stays
    // valid, because clip regions are kept in device coordinates and do not move with these
    // origins.
    if (old) *old = q5DcPoint(*dc, which);
    if (offset) {
        // An offset is added in 64 bits and clamped, so repeated offsets stop at the int limits
        // and do not wrap.
        p.x = q5::ClampToInt(Coord(p.x) + x);
        p.y = q5::ClampToInt(Coord(p.y) + y);
    } else {
        p = POINT{x, y};
    }
    return TRUE;
}
} // namespace

BOOL SetBrushOrgEx(HDC h, int x, int y, LPPOINT old) { return SetOrg(h, 2, x, y, old, false); }
BOOL SetViewportOrgEx(HDC h, int x, int y, LPPOINT old) { return SetOrg(h, 0, x, y, old, false); }
BOOL OffsetViewportOrgEx(HDC h, int dx, int dy, LPPOINT old) { return SetOrg(h, 0, dx, dy, old, true); }
BOOL SetWindowOrgEx(HDC h, int x, int y, LPPOINT old) { return SetOrg(h, 1, x, y, old, false); }
BOOL GetViewportOrgEx(HDC h, LPPOINT org) {
    DeviceContext* dc = Dc(h);
    if (!dc || !org) return FALSE;
    *org = dc->state.viewportOrg;
    return TRUE;
}
BOOL GetWindowOrgEx(HDC h, LPPOINT org) {
    DeviceContext* dc = Dc(h);
    if (!dc || !org) return FALSE;
    *org = dc->state.windowOrg;
    return TRUE;
}

BOOL LPtoDP(HDC h, LPPOINT pts, int count) {
    DeviceContext* dc = Dc(h);
    if (!dc || !pts) return FALSE;
    for (int i = 0; i < count; ++i) {
        // There is no scaling, only the two origins: with viewport 10 and window 3, logical 5
        // becomes device 12. DPtoLP takes the same steps backwards.
        pts[i].x = q5::ClampToInt(Coord(pts[i].x) + dc->state.viewportOrg.x - dc->state.windowOrg.x);
        pts[i].y = q5::ClampToInt(Coord(pts[i].y) + dc->state.viewportOrg.y - dc->state.windowOrg.y);
    }
    return TRUE;
}

BOOL DPtoLP(HDC h, LPPOINT pts, int count) {
    DeviceContext* dc = Dc(h);
    if (!dc || !pts) return FALSE;
    for (int i = 0; i < count; ++i) {
        // Undoes LPtoDP exactly unless a value was clamped on the way.
        pts[i].x = q5::ClampToInt(Coord(pts[i].x) - dc->state.viewportOrg.x + dc->state.windowOrg.x);
        pts[i].y = q5::ClampToInt(Coord(pts[i].y) - dc->state.viewportOrg.y + dc->state.windowOrg.y);
    }
    return TRUE;
}

// ---- clipping --------------------------------------------------------------

namespace {
// The device-coordinate rectangle of a logical one.
RECT DeviceRect(const DeviceContext& dc, int l, int t, int r, int b) {
    // The corners are put in order, so a rectangle given from right to left clips the same area.
    const Coord dx = Coord(dc.state.viewportOrg.x) - dc.state.windowOrg.x;
    const Coord dy = Coord(dc.state.viewportOrg.y) - dc.state.windowOrg.y;
    return RECT{q5::ClampToInt(std::min(l, r) + dx), q5::ClampToInt(std::min(t, b) + dy),
                q5::ClampToInt(std::max(l, r) + dx), q5::ClampToInt(std::max(t, b) + dy)};
}
// The current clip in device coordinates (the whole surface when none is set).
q5::Region CurrentClip(const DeviceContext& dc) {
    // Gives IntersectClipRect and ExcludeClipRect a real region to work on when no clip has been
    // set. The raster's rectangle has the origin subtracted, so that Clip adds it back correctly.
    if (dc.state.hasClip) return dc.state.clip;
    q5::Region r;
    if (dc.hasVisible)
        r = dc.visible;
    else if (dc.raster)
        r.Set(RECT{-dc.origin.x, -dc.origin.y, dc.raster->Width() - dc.origin.x, dc.raster->Height() - dc.origin.y});
    return r;
}
int Kind(const q5::Region& r) {
    return r.IsEmpty() ? NULLREGION : r.rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
} // namespace

int IntersectClipRect(HDC h, int l, int t, int r, int b) {
    DeviceContext* dc = Dc(h);
    if (!dc) return ERROR_REGION;
    q5::Region c = CurrentClip(*dc);
    // The result becomes the context's own clip region; Clip still cuts it to the raster and the
    // visible area when drawing.
    c.Intersect(DeviceRect(*dc, l, t, r, b));
    dc->state.clip = c;
    dc->state.hasClip = true;
    dc->InvalidateClip();
    return Kind(c);
}

int ExcludeClipRect(HDC h, int l, int t, int r, int b) {
    DeviceContext* dc = Dc(h);
    if (!dc) return ERROR_REGION;
    q5::Region c = CurrentClip(*dc);
    // Subtracting needs a region to start from, so the whole surface stands in when no clip was
    // set; hasClip then has to be turned on.
    c.Subtract(DeviceRect(*dc, l, t, r, b));
    dc->state.clip = c;
    dc->state.hasClip = true;
    dc->InvalidateClip();
    return Kind(c);
}

int SelectClipRgn(HDC h, HRGN region) {
    DeviceContext* dc = Dc(h);
    if (!dc) return ERROR_REGION;
    // Null removes the clip region; the visible area, if there is one, goes on limiting the
    // drawing.
    if (!region) {
        dc->state.hasClip = false;
        dc->state.clip = q5::Region{};
        dc->InvalidateClip();
        return SIMPLEREGION;
    }
    auto o = q5::LookupGdiObject(region);
    if (!o || o->type != OBJ_REGION) return ERROR_REGION;
    dc->state.clip = o->region;  // region coordinates are device coordinates
    dc->state.hasClip = true;
    dc->InvalidateClip();
    return Kind(o->region);
}

int GetClipBox(HDC h, LPRECT rect) {
    DeviceContext* dc = Dc(h);
    if (!dc || !rect) return ERROR_REGION;
    q5::Region c = dc->Clip();
    // The effective clip is in raster coordinates: taking off the origin gives device coordinates,
    // and taking off the viewport and window shift below gives logical ones.
    c.Offset(-dc->origin.x, -dc->origin.y);
    RECT b = c.Bounds();
    const Coord dx = Coord(dc->state.viewportOrg.x) - dc->state.windowOrg.x;
    const Coord dy = Coord(dc->state.viewportOrg.y) - dc->state.windowOrg.y;
    *rect = RECT{q5::ClampToInt(b.left - dx), q5::ClampToInt(b.top - dy), q5::ClampToInt(b.right - dx),
                 q5::ClampToInt(b.bottom - dy)};
    return Kind(c);
}

// ---- pixels, lines and shapes ----------------------------------------------

COLORREF SetPixel(HDC h, int x, int y, COLORREF color) {
    DeviceContext* dc = Dc(h);
    if (!dc) return CLR_INVALID;
    Paint p;
    p.pixel = q5::PixelFromColor(color);
    const Coord rx = dc->RX(x), ry = dc->RY(y);
    // A point outside the clip is refused, and the caller can tell by CLR_INVALID. The context's
    // mix mode is not taken into the paint.
    if (!InClip(*dc, rx, ry)) return CLR_INVALID;
    dc->Pixel(rx, ry, p);
    return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC h, int x, int y) {
    DeviceContext* dc = Dc(h);
    if (!dc || !dc->raster) return CLR_INVALID;
    const Coord rx = dc->RX(x), ry = dc->RY(y);
    // Tested before the raster is read: this keeps the row and column index within the raster, and
    // points that are clipped away read as CLR_INVALID.
    if (!InClip(*dc, rx, ry)) return CLR_INVALID;
    return q5::ColorFromPixel(dc->raster->Row(int(ry))[rx]);
}

BOOL MoveToEx(HDC h, int x, int y, LPPOINT old) {
    DeviceContext* dc = Dc(h);
    if (!dc) return FALSE;
    // The current position is kept in logical coordinates, so later changes of the origins move
    // where the next LineTo starts.
    if (old) *old = dc->state.pos;
    dc->state.pos = POINT{x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC h, LPPOINT pos) {
    DeviceContext* dc = Dc(h);
    if (!dc || !pos) return FALSE;
    *pos = dc->state.pos;
    return TRUE;
}

BOOL LineTo(HDC h, int x, int y) {
    DeviceContext* dc = Dc(h);
    if (!dc) return FALSE;
    // Each call starts its dash pattern afresh; Polyline carries one phase through all its
    // segments.
    std::uint64_t phase = 0;
    if (dc->recorder) {
        q5::DrawCall call = q5::PenCall(*dc, q5::DrawCall::Line);
        call.points = {dc->ToDevice(dc->RX(dc->state.pos.x), dc->RY(dc->state.pos.y)), dc->ToDevice(dc->RX(x), dc->RY(y))};
        dc->recorder->Add(std::move(call));
    }
    DrawLineRaster(*dc, dc->RX(dc->state.pos.x), dc->RY(dc->state.pos.y), dc->RX(x), dc->RY(y), phase);
    // The position moves even when the pen is invisible or the line lies outside the clip.
    dc->state.pos = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC h, const POINT* pts, int count) {
    DeviceContext* dc = Dc(h);
    if (!dc || !pts || count < 2) return FALSE;
    if (dc->recorder) {
        q5::DrawCall call = q5::PenCall(*dc, q5::DrawCall::Polyline);
        for (int i = 0; i < count; ++i) call.points.push_back(dc->ToDevice(dc->RX(pts[i].x), dc->RY(pts[i].y)));
        dc->recorder->Add(std::move(call));
    }
    // One phase for all segments keeps dashes even round the corners. The current position is
    // neither used nor changed.
    std::uint64_t phase = 0;
    for (int i = 1; i < count; ++i)
        DrawLineRaster(*dc, dc->RX(pts[i - 1].x), dc->RY(pts[i - 1].y), dc->RX(pts[i].x), dc->RY(pts[i].y), phase);
    return TRUE;
}

BOOL PolylineTo(HDC h, const POINT* pts, DWORD count) {
    DeviceContext* dc = Dc(h);
    if (!dc || !pts) return FALSE;
    // Goes through LineTo, so the current position ends at the last point and a recorder gets one
    // line per segment.
    for (DWORD i = 0; i < count; ++i) LineTo(h, pts[i].x, pts[i].y);
    return TRUE;
}

BOOL PolyPolygon(HDC h, const POINT* pts, const INT* counts, int polygons) {
    DeviceContext* dc = Dc(h);
    if (!dc || !pts || !counts || polygons <= 0) return FALSE;
    // All outlines are gathered before filling, so the fill mode can treat one polygon inside
    // another as a hole.
    std::vector<std::vector<FPoint>> polys;  // raster coordinates, exact as doubles
    const POINT* p = pts;
    for (int k = 0; k < polygons; ++k) {
        if (counts[k] < 2) return FALSE;
        std::vector<FPoint> poly;
        for (int i = 0; i < counts[k]; ++i) poly.push_back(FPoint{double(dc->RX(p[i].x)), double(dc->RY(p[i].y))});
        if (dc->recorder) {
            q5::DrawCall call = q5::PenCall(*dc, q5::DrawCall::Polygon);
            for (int i = 0; i < counts[k]; ++i) call.points.push_back(dc->ToDevice(dc->RX(p[i].x), dc->RY(p[i].y)));
            call.filled = BrushVisible(*dc);
            call.fill = dc->state.brush ? dc->state.brush->color : 0;
            dc->recorder->Add(std::move(call));
        }
        polys.push_back(std::move(poly));
        p += counts[k];
    }
    // The fill comes first and the outlines go over its edge.
    if (BrushVisible(*dc)) FillPolygons(*dc, polys, dc->state.polyFillMode, dc->BrushPaint(dc->state.brush.get()));
    for (const auto& poly : polys) {
        std::uint64_t phase = 0;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            // The modulo joins the last point to the first and so closes the figure. The
            // coordinates are whole numbers held in doubles and convert back without loss.
            const FPoint a = poly[i], b = poly[(i + 1) % poly.size()];
            DrawLineRaster(*dc, Coord(a.x), Coord(a.y), Coord(b.x), Coord(b.y), phase);
        }
    }
    return TRUE;
}

BOOL Polygon(HDC h, const POINT* pts, int count) {
    const INT counts[1] = {count};
    return PolyPolygon(h, pts, counts, 1);
}

BOOL Rectangle(HDC h, int l, int t, int r, int b) {
    DeviceContext* dc = Dc(h);
    if (!dc) return FALSE;
    // Corners are ordered here, so callers may give them either way round. R and B are the first
    // column and row outside.
    const Coord L = dc->RX(std::min(l, r)), T = dc->RY(std::min(t, b)), R = dc->RX(std::max(l, r)),
                B = dc->RY(std::max(t, b));
    if (dc->recorder) {
        q5::DrawCall call = q5::PenCall(*dc, q5::DrawCall::Rectangle);
        call.points = {dc->ToDevice(L, T), dc->ToDevice(R, B)};
        call.filled = BrushVisible(*dc);
        call.fill = dc->state.brush ? dc->state.brush->color : 0;
        dc->recorder->Add(std::move(call));
    }
    if (PenVisible(*dc) && dc->state.pen->penWidth <= 1 && dc->state.pen->penStyle != PS_SOLID &&
        dc->state.pen->penStyle != PS_INSIDEFRAME) {
        // A styled outline follows the dash pattern round the frame.
        if (BrushVisible(*dc)) FillRectRaster(*dc, L + 1, T + 1, R - 1, B - 1, dc->BrushPaint(dc->state.brush.get()));
        std::uint64_t phase = 0;
        // The right and bottom edges are drawn at R - 1 and B - 1, as R and B lie outside. Each
        // side starts where the last one ended and shares its phase, so the dashes run on round
        // the frame.
        DrawLineRaster(*dc, L, T, R - 1, T, phase);
        DrawLineRaster(*dc, R - 1, T, R - 1, B - 1, phase);
        DrawLineRaster(*dc, R - 1, B - 1, L, B - 1, phase);
        DrawLineRaster(*dc, L, B - 1, L, T, phase);
        return TRUE;
    }
    DrawShape(*dc, L, T, R, B, [&](int x, int y, int d) { return x >= L + d && x < R - d && y >= T + d && y < B - d; },
              true, true);
    return TRUE;
}

BOOL RoundRect(HDC h, int l, int t, int r, int b, int cw, int ch) {
    DeviceContext* dc = Dc(h);
    if (!dc) return FALSE;
    const Coord L = dc->RX(std::min(l, r)), T = dc->RY(std::min(t, b)), R = dc->RX(std::max(l, r)),
                B = dc->RY(std::max(t, b));
    // The corner ellipse is given by its full width and height, so half of each is the radius.
    // Limiting it to the rectangle's size turns an oversized corner into a plain ellipse.
    const double rx = double(std::min(std::abs(Coord(cw)), R - L)) / 2.0;
    const double ry = double(std::min(std::abs(Coord(ch)), B - T)) / 2.0;
    auto inside = [&](int x, int y, int d) {
        const double px = x + 0.5, py = y + 0.5;
        const double l2 = double(L + d), t2 = double(T + d), r2 = double(R - d), b2 = double(B - d);
        if (px < l2 || px > r2 || py < t2 || py > b2) return false;
        const double ax = rx - d, ay = ry - d;
        // When the pen is as thick as the corner radius, the inner shape has square corners and
        // the box test above decides alone.
        if (ax <= 0 || ay <= 0) return true;
        // Picks the nearest corner centre, or the pixel itself between the corners, where the
        // distance is then 0. With L = 0, R = 20 and rx = 5, a pixel at 2.5 is measured from 5,
        // while one at 8.5 is always within reach.
        const double cx = px < double(L) + rx ? double(L) + rx : px > double(R) - rx ? double(R) - rx : px;
        const double cy = py < double(T) + ry ? double(T) + ry : py > double(B) - ry ? double(B) - ry : py;
        const double fx = (px - cx) / ax, fy = (py - cy) / ay;
        return fx * fx + fy * fy <= 1.0;
    };
    DrawShape(*dc, L, T, R, B, inside, true, true);
    return TRUE;
}

BOOL Ellipse(HDC h, int l, int t, int r, int b) {
    DeviceContext* dc = Dc(h);
    if (!dc) return FALSE;
    const Coord L = dc->RX(std::min(l, r)), T = dc->RY(std::min(t, b)), R = dc->RX(std::max(l, r)),
                B = dc->RY(std::max(t, b));
    DrawShape(*dc, L, T, R, B, EllipseInside(L, T, R, B), true, true);
    return TRUE;
}

BOOL Arc(HDC h, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return ArcShape(h, l, t, r, b, xs, ys, xe, ye, ArcKind::Arc);
}
BOOL Pie(HDC h, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return ArcShape(h, l, t, r, b, xs, ys, xe, ye, ArcKind::Pie);
}
BOOL Chord(HDC h, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return ArcShape(h, l, t, r, b, xs, ys, xe, ye, ArcKind::Chord);
}

int FillRect(HDC h, const RECT* rect, HBRUSH brush) {
    DeviceContext* dc = Dc(h);
    // A system colour index plus one may stand for a brush.
    auto b = q5::LookupGdiObject(brush);
    // Only small values that are no known object are taken as an index: 6 means colour 5. Null is
    // not, and fails below.
    if (!b && reinterpret_cast<std::uintptr_t>(brush) <= 25 && brush)
        b = q5::LookupGdiObject(GetSysColorBrush(int(reinterpret_cast<std::uintptr_t>(brush)) - 1));
    if (!dc || !rect || !b || b->type != OBJ_BRUSH) return 0;
    // A null brush paints nothing but counts as success.
    if (b->brushStyle == BS_NULL) return 1;
    if (dc->recorder) {
        q5::DrawCall call;
        call.kind = q5::DrawCall::FillRect;
        call.points = {dc->ToDevice(dc->RX(rect->left), dc->RY(rect->top)),
                       dc->ToDevice(dc->RX(rect->right), dc->RY(rect->bottom))};
        call.fill = b->color;
        call.filled = true;
        dc->recorder->Add(std::move(call));
    }
    Paint p = dc->BrushPaint(b.get());
    p.rop2 = R2_COPYPEN;  // FillRect ignores the mix mode
    FillRectRaster(*dc, dc->RX(rect->left), dc->RY(rect->top), dc->RX(rect->right), dc->RY(rect->bottom), p);
    return 1;
}

int FrameRect(HDC h, const RECT* r, HBRUSH brush) {
    if (!r || r->right <= r->left || r->bottom <= r->top) return 0;
    // Four strips one pixel thick, all inside the rectangle. They overlap at the corners, which
    // does not show because FillRect always copies.
    RECT sides[4] = {{r->left, r->top, r->right, r->top + 1},
                     {r->left, r->bottom - 1, r->right, r->bottom},
                     {r->left, r->top, r->left + 1, r->bottom},
                     {r->right - 1, r->top, r->right, r->bottom}};
    for (const RECT& s : sides)
        if (!FillRect(h, &s, brush)) return 0;
    return 1;
}

BOOL InvertRect(HDC h, const RECT* r) {
    DeviceContext* dc = Dc(h);
    if (!dc || !r) return FALSE;
    Paint p;
    // R2_NOT depends on the destination alone, so no colour is set, and a second call restores the
    // pixels.
    p.rop2 = R2_NOT;
    FillRectRaster(*dc, dc->RX(r->left), dc->RY(r->top), dc->RX(r->right), dc->RY(r->bottom), p);
    return TRUE;
}

BOOL DrawFocusRect(HDC h, const RECT* r) {
    DeviceContext* dc = Dc(h);
    if (!dc || !r) return FALSE;
    // A dotted frame drawn in XOR, so that a second call removes it.
    Paint p;
    // XOR with white flips all 24 bits.
    p.pixel = 0xFFFFFF;
    p.rop2 = R2_XORPEN;
    const Coord L = dc->RX(r->left), T = dc->RY(r->top), R = dc->RX(r->right), B = dc->RY(r->bottom);
    // Every second pixel from the corner, walked only over the clip's bounds.
    const RECT& box = dc->ClipBounds();
    // Skips ahead to the clip in steps of two, so the dots stay in the same places whatever part
    // is visible. Start 0 and low 5 give 6; low 4 gives 4.
    const auto from = [](Coord start, Coord low) { return low > start ? start + (low - start + 1) / 2 * 2 : start; };
    for (Coord x = from(L, box.left - 1), end = std::min<Coord>(R, box.right + 1); x < end; x += 2) {
        dc->Pixel(x, T, p);
        // If the frame is a single row high, a second pass over the same pixels would undo the
        // first.
        if (B - 1 > T) dc->Pixel(x, B - 1, p);
    }
    // The rows of the top and bottom edges are already done, so this starts two below the top and
    // stops before the bottom row.
    for (Coord y = from(T + 2, box.top - 1), end = std::min<Coord>(B - 1, box.bottom + 1); y < end; y += 2) {
        dc->Pixel(L, y, p);
        if (R - 1 > L) dc->Pixel(R - 1, y, p);
    }
    return TRUE;
}

BOOL DrawEdge(HDC h, LPRECT rect, UINT edge, UINT flags) {
    DeviceContext* dc = Dc(h);
    if (!dc || !rect) return FALSE;
    RECT r = *rect;
    // Draws one ring of the edge and then shrinks r on the sides drawn, so the next call lands
    // just inside. Bottom and right come after top and left and therefore take the corners they
    // share with them.
    auto line = [&](COLORREF tl, COLORREF br) {
        Paint a, b;
        a.pixel = q5::PixelFromColor(tl);
        b.pixel = q5::PixelFromColor(br);
        const Coord L = dc->RX(r.left), T = dc->RY(r.top), R = dc->RX(r.right), B = dc->RY(r.bottom);
        if (flags & BF_TOP) dc->Span(T, L, R, a);
        if (flags & BF_LEFT) FillRectRaster(*dc, L, T, L + 1, B, a);
        if (flags & BF_BOTTOM) dc->Span(B - 1, L, R, b);
        if (flags & BF_RIGHT) FillRectRaster(*dc, R - 1, T, R, B, b);
        if (flags & BF_LEFT) ++r.left;
        if (flags & BF_TOP) ++r.top;
        if (flags & BF_RIGHT) --r.right;
        if (flags & BF_BOTTOM) --r.bottom;
    };
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), face = GetSysColor(COLOR_3DLIGHT),
                   shadow = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW);
    // The outer ring must come first, since the inner one is placed by the shrunken rectangle. If
    // both raised and sunken are asked for, raised wins.
    if (edge & BDR_RAISEDOUTER) line(face, dark);
    else if (edge & BDR_SUNKENOUTER) line(shadow, light);
    if (edge & BDR_RAISEDINNER) line(light, shadow);
    else if (edge & BDR_SUNKENINNER) line(dark, face);
    // Hands back what is left inside the edge; without the flag the caller's rectangle stays as it
    // was.
    if (flags & BF_ADJUST) *rect = r;
    return TRUE;
}

BOOL FillRgn(HDC h, HRGN region, HBRUSH brush) {
    auto r = q5::LookupGdiObject(region);
    if (!r || r->type != OBJ_REGION) return FALSE;
    DeviceContext* dc = Dc(h);
    if (!dc) return FALSE;
    // Region rectangles are in device coordinates and FillRect expects logical ones, so the
    // origins are applied backwards here. FillRect then adds them again and the two cancel.
    const Coord dx = Coord(dc->state.windowOrg.x) - dc->state.viewportOrg.x;
    const Coord dy = Coord(dc->state.windowOrg.y) - dc->state.viewportOrg.y;
    for (const RECT& rc : r->region.rects) {
        RECT logical{q5::ClampToInt(rc.left + dx), q5::ClampToInt(rc.top + dy), q5::ClampToInt(rc.right + dx),
                     q5::ClampToInt(rc.bottom + dy)};
        if (!FillRect(h, &logical, brush)) return FALSE;
    }
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC h, int width, int height) {
    DeviceContext* dc = Dc(h);
    if (!dc || width < 0 || height < 0) return nullptr;
    // A memory context's own 1x1 bitmap is monochrome, and so are bitmaps made for it.
    const bool mono = dc->memory && dc->raster && dc->raster->IsMonochrome();
    // A width or height of 0 becomes 1, so the bitmap always has at least one pixel.
    HBITMAP b = CreateBitmap(std::max(width, 1), std::max(height, 1), 1, mono ? 1 : 32, nullptr);
    return b;
}
