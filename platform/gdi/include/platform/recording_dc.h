// A device context that records its drawing calls, for layout tests.
//
// It behaves as a printer (IsPrinting, StartDoc .. EndDoc) of a fixed
// resolution and page size, and still draws on a page raster, so pixels can
// be read too. Every font selected into it is measured and drawn as the
// face "Q5 Test Fixed" of the same height (characters half as wide as high),
// so text sizes are known exactly. Coordinates are device units.
#pragma once

#include <platform/dc.h>

#include <string>
#include <vector>

namespace q5 {

struct DrawCall {
    enum Kind { StartDoc, StartPage, EndPage, EndDoc, Line, Polyline, Polygon, Text, FillRect, Rectangle, Picture };
    Kind kind = Line;
    // Line: from, to. Polyline and Polygon: every point. Text: the top-left
    // corner of the drawn run. FillRect, Rectangle, Picture: left-top and
    // right-bottom (exclusive).
    std::vector<POINT> points;
    std::u16string text;   // Text
    int width = 0;         // Text: the run's advance
    int fontHeight = 0;    // Text: the cell height of the font
    bool bold = false;     // Text
    COLORREF color = 0;    // pen colour (lines, outlines) or text colour
    COLORREF fill = 0;     // brush colour of FillRect, Rectangle, Polygon; text background when opaque
    bool filled = false;   // Rectangle and Polygon with a visible brush; Text drawn opaque
    int penWidth = 0;      // lines and outlines
    int penStyle = 0;      // PS_SOLID, PS_DASHDOT ...
    int page = 0;          // pages started before the call
};

struct RecordingPage {
    int dpi = 100;
    int width = 827;    // device units: A4 at 100 dpi
    int height = 1169;
};

// A new recording context (delete it with DeleteDC).
HDC CreateRecordingDC(const RecordingPage& page = RecordingPage{});
// The calls recorded so far (empty for any other context).
const std::vector<DrawCall>& RecordedCalls(HDC dc);
void ClearRecordedCalls(HDC dc);
// Changes the page size (GetDeviceCaps HORZRES and VERTRES) for the next page.
void SetRecordingPage(HDC dc, const RecordingPage& page);

} // namespace q5
