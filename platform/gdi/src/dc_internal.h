// The state behind an HDC and the one clipping funnel every primitive uses.
#pragma once

#include <platform/dc.h>
#include <platform/recording_dc.h>

#include "font_engine.h"
#include "line_steps.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace q5 {

struct DcState {
    std::shared_ptr<GdiObject> pen, brush, font, bitmap;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT textAlign = TA_LEFT | TA_TOP;
    int polyFillMode = ALTERNATE;
    int stretchMode = 3;
    POINT viewportOrg{0, 0};
    POINT windowOrg{0, 0};
    POINT brushOrg{0, 0};
    POINT pos{0, 0};
    bool hasClip = false;
    Region clip;  // device coordinates
};

// How a span is painted.
struct Paint {
    enum Kind { Color, Brush } kind = Color;
    std::uint32_t pixel = 0;  // for Color
    const GdiObject* brush = nullptr;
    std::uint32_t bkPixel = 0;
    bool opaqueHatch = true;
    int rop2 = R2_COPYPEN;
};

// Text a printer context keeps as text (not pixels) for its page.
struct TextRun {
    int x = 0, baseline = 0;  // raster coordinates
    int width = 0;            // advance of the whole run in pixels
    int emHeight = 0;         // font size in pixels
    COLORREF color = 0;
    bool bold = false, italic = false;
    std::string face;         // UTF-8
    std::string text;         // UTF-8
    RECT clip{0, 0, 0, 0};    // bounds of the clip, raster coordinates
};

// Printer: what has been painted since the page began, so that clearing and
// reading the page touch only that: a box around it and, per raster row, the
// 32-pixel blocks painted on. Outside them the page is white.
struct DrawnArea {
    static constexpr int kBlock = 32;
    RECT box{0, 0, 0, 0};
    int words = 0;                      // 64-bit words of block bits per row
    std::vector<std::uint64_t> blocks;  // row y: [y * words, (y + 1) * words)

    DrawnArea(int width, int height);
    bool Empty() const { return box.left >= box.right || box.top >= box.bottom; }
    const std::uint64_t* Row(int y) const { return blocks.data() + std::size_t(y) * std::size_t(words); }
    // Adds [x0, x1) x [y0, y1), raster coordinates, not empty.
    void Mark(int x0, int y0, int x1, int y1);
    // Forgets everything (the page has been whitened).
    void Clear();
};

// Per-context data of a special device (a printer job), freed with the context.
struct DcExtension {
    virtual ~DcExtension() = default;
};

// GetDeviceCaps of a page: its resolution, printable size and the
// unprintable offset on each side (print.cpp).
struct PageGeometry {
    int dpi, width, height, offset;
};
int PageDeviceCaps(int index, const PageGeometry& page);
// GetDeviceCaps of a printer context.
int PrinterDeviceCaps(int index);

// The log of a recording context (recording_dc.cpp).
struct Recorder {
    RecordingPage page;
    std::vector<DrawCall> calls;
    int pages = 0;
    bool inDoc = false, inPage = false;
    void Add(DrawCall call) {
        call.page = pages;
        calls.push_back(std::move(call));
    }
};
class DeviceContext;
// A call with the context's pen (colour, width, style) filled in.
DrawCall PenCall(const DeviceContext& dc, DrawCall::Kind kind);
// The log of a recording context, or null for another context.
Recorder* RecorderOf(HDC dc);
// StartDoc .. EndDoc on a recording context: recorded, answering as a
// printer would (SP_ERROR out of order).
int RecordJobCall(Recorder& recorder, DrawCall::Kind kind);
// GetDeviceCaps of a recording context.
int RecordingDeviceCaps(const Recorder& recorder, int index);

class DeviceContext {
public:
    bool memory = false;
    int technology = DT_RASDISPLAY;
    std::shared_ptr<Raster> raster;
    POINT origin{0, 0};   // device (0,0) in the raster
    bool hasVisible = false;
    Region visible;       // device coordinates
    DcState state;
    std::vector<DcState> saved;
    std::vector<TextRun>* textRuns = nullptr;  // printer: text is recorded here
    // Printer: grown to hold every raster pixel painted since the page began.
    DrawnArea* drawn = nullptr;
    std::unique_ptr<DcExtension> extension;
    std::unique_ptr<Recorder> recorder;  // a recording context's log

    // Raster to device coordinates (what a recording context records),
    // brought into the 32-bit range.
    POINT ToDevice(Coord rx, Coord ry) const { return POINT{ClampToInt(rx - origin.x), ClampToInt(ry - origin.y)}; }

    // Logical to raster coordinates.
    Coord RX(Coord x) const { return x - state.windowOrg.x + state.viewportOrg.x + origin.x; }
    Coord RY(Coord y) const { return y - state.windowOrg.y + state.viewportOrg.y + origin.y; }

    // The region (raster coordinates) that may be painted, and its bounds
    // (right and bottom exclusive), to which each primitive is cut first.
    const Region& Clip();
    const RECT& ClipBounds();
    void InvalidateClip() { m_clipValid = false; }

    // The funnel: paints [x0, x1) of row y (raster coordinates) within the clip.
    void Span(Coord y, Coord x0, Coord x1, const Paint& paint);
    // The same for the box [x0, x1) x [y0, y1), one pass over the clip.
    void Fill(Coord x0, Coord y0, Coord x1, Coord y1, const Paint& paint);
    void Pixel(Coord x, Coord y, const Paint& paint) { Span(y, x, x + 1, paint); }

    // Grows the drawn area by [x0, x1) x [y0, y1), raster coordinates (only
    // called when the area is kept; out of line, off the drawing paths).
    void MarkDrawn(int x0, int y0, int x1, int y1);

    Paint PenPaint() const;
    Paint BrushPaint(const GdiObject* brush) const;
    FontInstance& Font();

private:
    void PaintRun(std::uint32_t* row, int y, int x0, int x1, const Paint& paint);

    bool m_clipValid = false;
    Region m_clip;
    RECT m_clipBounds{0, 0, 0, 0};
};

std::uint32_t ApplyRop2(int rop2, std::uint32_t pen, std::uint32_t dest);
std::uint32_t ApplyRop3(DWORD rop, std::uint32_t pattern, std::uint32_t src, std::uint32_t dest);

} // namespace q5
