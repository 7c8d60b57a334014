// Graph printing on the page printer.
#include "PrintBase.h"

#include <platform/ui.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

CString Ascii(const char* text) {
    CString out;
    // The cast to unsigned char stops a byte above 127 from being sign-extended: 0x80 becomes
    // 0x0080, not 0xFF80.
    for (const char* p = text; *p; ++p)
        out += char16_t(static_cast<unsigned char>(*p));
    return out;
}

// Local time of a second count after 1970.
bool LocalTime(double seconds, std::tm& out) {
    // Fractions go to the nearest second instead of being cut off.
    const time_t t = time_t(std::llround(seconds));
    return localtime_r(&t, &out) != nullptr;
}

// The time labels add this to m_dXOrigin, so for them the origin counts seconds from this moment
// and not from 1970.
constexpr double kTimeBase = 1000000000.0;

} // namespace

CPrintBase::CPrintBase(const CPrintConfig& config) : CPrivatePrint(config) {}

CPrintBase::~CPrintBase() = default;

// ---- units -------------------------------------------------------------------

int CPrintBase::PtX(int n) const {
    // One point is rounded to whole pixels before it is multiplied, so distances stay exact
    // multiples of PtX(1). At 600 dpi a point is 8 pixels and PtX(3) is 24, where direct scaling
    // would give 25. With no open page the result is 0.
    return n * MulDiv(1, IsOpen() ? PageDC().GetDeviceCaps(LOGPIXELSX) : 0, 72);
}

int CPrintBase::PtY(int n) const {
    return n * MulDiv(1, IsOpen() ? PageDC().GetDeviceCaps(LOGPIXELSY) : 0, 72);
}

int CPrintBase::TextHeight() const { return IsOpen() ? int(GetTextSize(CString(u"0Y")).cy) : 0; }

int CPrintBase::TextWidth(const CString& text) const {
    return IsOpen() && !text.IsEmpty() ? int(GetTextSize(text).cx) : 0;
}

// ---- setters -----------------------------------------------------------------

void CPrintBase::SetAxisType(int type, int rows, const CString* rowNames, const int* rowPresent) {
    m_nAxisType = type;
    m_nRows = std::max(rows, 0);
    m_rowNames.clear();
    m_rowPresent.clear();
    if (rowNames)
        m_rowNames.assign(rowNames, rowNames + m_nRows);
    if (rowPresent)
        m_rowPresent.assign(rowPresent, rowPresent + m_nRows);
    m_nPresentRows = m_nRows;
    if (type == AXIS_CHRONO && rowPresent)
        m_nPresentRows = int(std::count_if(m_rowPresent.begin(), m_rowPresent.end(), [](int p) { return p != 0; }));
    // The header height is fixed at this call: 16 points if a page is open, otherwise 100 device
    // units. Opening a page later does not change it.
    m_nHeader = IsOpen() ? PointsToDeviceY(16) : 100;
}

void CPrintBase::SetGraphRect(int left, int top, int right, int bottom) {
    m_rcGraph = CRect(left, top, right, bottom);
    // Until SetAxisX has given a step there is nothing to lay out.
    if (m_nStep)
        Layout();
}

void CPrintBase::SetAxisX(int leftRoomPoints, int stepPoints, double pointsPerDivision, double valuePerDivision) {
    m_nLeftRoom = PointsToDeviceX(leftRoomPoints);
    m_nStep = PointsToDeviceX(stepPoints);
    m_dPointsPerDivision = pointsPerDivision;
    m_dValuePerDivision = valuePerDivision;
    Layout();
}

void CPrintBase::SetAxisY(int bottomRoomPoints, const CString& xCaption, const CString& yCaption, int yDivisions) {
    m_nBottomRoom = PointsToDeviceY(bottomRoomPoints);
    m_strXCaption = xCaption;
    m_strYCaption = yCaption;
    m_nYDivisions = yDivisions;
    Layout();
}

void CPrintBase::SetData(int rowLabels, int beginShift, int points, const int* values) {
    m_bRowLabels = rowLabels;
    m_nBeginShift = beginShift;
    m_nPoints = points;
    // Only the pointer is kept, so the caller's array has to stay alive and hold `points` entries
    // until the graph is drawn.
    m_pValues = values;
}

void CPrintBase::SetMask(int lines, const int* pointCounts, const CPrintMaskPoint* const* points, int penWidth) {
    // Each line gets a slot even if its points are missing; such a slot stays empty and draws
    // nothing. The points themselves are copied, unlike the values in SetData.
    m_mask.assign(std::size_t(std::max(lines, 0)), {});
    for (int i = 0; i < lines && pointCounts && points; ++i)
        if (points[i] && pointCounts[i] > 0)
            m_mask[std::size_t(i)].assign(points[i], points[i] + pointCounts[i]);
    m_nMaskPen = penWidth;
}

void CPrintBase::SetGraphCapture(const CString* text) {
    if (text)
        m_strCaption = *text;
    else
        m_strCaption.Empty();
}

int CPrintBase::GetMinHeight() {
    if (m_nAxisType != AXIS_CHRONO) {
        AfxMessageBox(u"GetMinHeight for _TYPE_CHRONO only");
        return -1;
    }
    // More than one row is required, because the formula below divides by m_nRows - 1.
    if (m_nRows <= 1 || m_nPresentRows < 1)
        return -1;
    const int line = GetLineHeight();
    // Room for the present rows, half a line more, and a share for the absent ones. With a header
    // of 100, lines of 40 and 3 of 5 rows present this is 100 + 120 + 20 + 2 * 40 / 4 = 260.
    return m_nHeader + m_nPresentRows * line + line / 2 + (m_nRows - m_nPresentRows) * line / (m_nRows - 1);
}

// Derives the plot size, steps, divisions and row height from what the setters stored. It has to
// run after any of those values change, and the drawing methods rely on its results.
void CPrintBase::Layout() {
    const int width = m_rcGraph.Width(), height = m_rcGraph.Height();
    if (m_nStep > 0) {
        // Steps that fit right of the left room; none when there is no room.
        const int room = width - m_nLeftRoom;
        // For example, a room of 1000 with a step of 30 gives 33 - 1 = 32.
        m_nXSteps = room > 0 ? room / m_nStep - 1 : 0;
    }
    m_nPlotHeight = std::max(0, height - m_nHeader - m_nBottomRoom);
    m_nPlotWidth = std::max(0, width - m_nLeftRoom);
    // A step of 30 with 10 points per division makes divisions 300 wide, so a plot 1000 wide holds
    // 3 whole ones.
    m_dDivisionWidth = m_nStep * m_dPointsPerDivision;
    m_nDivisions = m_dDivisionWidth > 0 ? int(m_nPlotWidth / m_dDivisionWidth) : 0;
    m_nLines = m_nRowHeight = 0;
    if (m_nYDivisions > 0 && (m_nAxisType == AXIS_VALUE || m_nAxisType == AXIS_MID_ZERO)) {
        m_nLines = m_nYDivisions + 1;
        m_nRowHeight = m_nPlotHeight / m_nYDivisions;
    } else if (m_nAxisType == AXIS_CHRONO && m_nPresentRows > 0) {
        m_nLines = m_nRows + 1;
        // Only present rows share the height, so absent rows leave no gap. The division drops the
        // remainder, and the rows together can fall a few pixels short of the plot.
        m_nRowHeight = m_nPlotHeight / m_nPresentRows;
    }
}

// ---- primitives --------------------------------------------------------------

POINT CPrintBase::At(int x, int y) const {
    // Turns an offset within the graph into a page position, pulling anything outside to the
    // nearest edge. The inner max keeps the upper bound at 0 or more, as std::clamp needs. Moving
    // an end point this way changes the slope of a slanted line, which is why DrawMask cuts its
    // segments first.
    return POINT{m_rcGraph.left + std::clamp(x, 0, std::max(0, m_rcGraph.Width())),
                 m_rcGraph.top + std::clamp(y, 0, std::max(0, m_rcGraph.Height()))};
}

void CPrintBase::Line(int x1, int y1, int x2, int y2, int width, int style) {
    if (!IsPagePrinted())
        return;
    CPen pen(style, width, RGB(0, 0, 0));
    CPen* old = PageDC().SelectObject(&pen);
    PageDC().MoveTo(At(x1, y1));
    PageDC().LineTo(At(x2, y2));
    // The old pen goes back before `pen` is destroyed, since a GDI object must not be deleted
    // while it is selected.
    PageDC().SelectObject(old);
}

void CPrintBase::Text(int x, int y, const CString& text) {
    if (!IsPagePrinted() || text.IsEmpty())
        return;
    const POINT p = At(x, y);
    PageDC().SetTextColor(RGB(0, 0, 0));
    PageDC().SetBkMode(TRANSPARENT);
    PageDC().TextOut(p.x, p.y, text);
}

void CPrintBase::Bar(int x, int top, int bottom, int width) {
    if (!IsPagePrinted())
        return;
    // The two heights may come in either order, and a width of 0, as from a third of a very small
    // step, still gives a bar one pixel wide.
    const POINT a = At(x, std::min(top, bottom)), b = At(x + std::max(width, 1), std::max(top, bottom));
    const CRect r(a.x, a.y, b.x, b.y);
    CBrush brush(RGB(0, 0, 0));
    PageDC().FillRect(&r, &brush);
}

void CPrintBase::Triangle(POINT a, POINT b, POINT c) {
    if (!IsPagePrinted())
        return;
    const POINT p[3] = {At(a.x, a.y), At(b.x, b.y), At(c.x, c.y)};
    CBrush brush(RGB(0, 0, 0));
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush* oldBrush = PageDC().SelectObject(&brush);
    CPen* oldPen = PageDC().SelectObject(&pen);
    PageDC().Polygon(p, 3);
    PageDC().SelectObject(oldPen);
    PageDC().SelectObject(oldBrush);
}

// ---- layout of the grid and the labels ---------------------------------------

int CPrintBase::Anchor() const {
    int i = m_nPoints - 1;
    if (m_nCursorMode == 3)
        i = m_nGridAnchor;
    else if (m_nCursorMode == 2 || m_nGridAnchor != 0)
        i = (m_nXSteps - 1) / 2;
    return std::max(m_nLeftRoom + i * m_nStep, m_nLeftRoom);
}

std::vector<CPrintBase::DivisionLine> CPrintBase::DivisionLines() const {
    std::vector<DivisionLine> lines;
    const double w = m_dDivisionWidth;
    // Without a positive width the loops below would never end.
    if (w <= 0)
        return lines;
    const int anchor = Anchor();
    int k = 0;  // divisions from the anchor
    // Steps back to the first line right of 0. With the anchor at 680 and a width of 300, k goes
    // to -2 and the lines fall at 80, 380, 680 and 980. Lines within the left room are included,
    // and the callers drop them.
    while (anchor + (k - 1) * w > 0)
        --k;
    for (;; ++k) {
        const double x = anchor + k * w;
        if (x > m_rcGraph.Width())
            break;
        const double value = m_dValuePerDivision * k;
        lines.push_back({int(std::lround(x)), value, true});
        // On the logarithmic axis a division is subdivided at 2 to 9. In a division 300 wide the
        // line for 3 lies 143 to the right, and it alone of these may carry a label. Adding them
        // here keeps the whole list in rising x order, which DrawXLabels needs.
        if (m_nXLabelKind == -4)
            for (int s = 2; s <= 9; ++s) {
                const double sx = x + std::log10(double(s)) * w;
                if (sx > m_rcGraph.Width())
                    break;
                lines.push_back({int(std::lround(sx)), value + std::log10(double(s)), s == 3});
            }
    }
    return lines;
}

// Turns a distance from the anchor into text, with m_dXOrigin as the value at the anchor. An empty
// result means that no label is drawn, as for a negative number or one beyond the logarithmic
// limit.
CString CPrintBase::XLabel(double value) const {
    char text[64] = "";
    const double v = m_dXOrigin + value;
    std::tm t{};
    switch (m_nXLabelKind) {
    case -4:
        // The test for 9 comes first and keeps the power within the range of int, since 10 to the
        // 9th still fits.
        if (v >= 9 || std::pow(10.0, v) > m_dMaxLabel)
            return CString();
        std::snprintf(text, sizeof text, "%d", int(std::lround(std::pow(10.0, v))));
        break;
    case -3:
        if (v < 0)
            return CString();
        std::snprintf(text, sizeof text, "%6.1f", v);
        break;
    case -2:
        if (v < 0)
            return CString();
        std::snprintf(text, sizeof text, "%6.2f", v);
        break;
    case -1: {
        // The origin is cut to a whole number and the distance rounded on its own, so a fraction
        // in the origin cannot make neighbouring labels step unevenly.
        const long long n = (long long)m_dXOrigin + std::llround(value);
        if (n < 0)
            return CString();
        std::snprintf(text, sizeof text, "%4lld", n);
        break;
    }
    case 0:
        if (!LocalTime(kTimeBase + std::trunc(m_dXOrigin) + value, t))
            return CString();
        std::snprintf(text, sizeof text, "%2d", t.tm_sec);
        break;
    case 1:
        if (!LocalTime(kTimeBase + m_dXOrigin + 60 * value, t))
            return CString();
        std::snprintf(text, sizeof text, "%2d", t.tm_min);
        break;
    case 2:
        // One unit of value is a quarter of an hour here, so a value of 4 is labelled one hour
        // after the origin.
        if (!LocalTime(kTimeBase + m_dXOrigin + 900 * value, t))
            return CString();
        std::snprintf(text, sizeof text, "%.2d:%.2d", t.tm_hour, t.tm_min);
        break;
    case 3:
        if (!LocalTime(kTimeBase + m_dXOrigin + 3600 * value, t))
            return CString();
        std::snprintf(text, sizeof text, "%2d", t.tm_hour);
        break;
    case 4:
    case 5:
        // Days; the records of a whole session (5) all begin with it, at the origin.
        if (!LocalTime(kTimeBase + m_dXOrigin + (m_nXLabelKind == 4 ? 86400 * value : 0.0), t))
            return CString();
        std::snprintf(text, sizeof text, "%2d", t.tm_mday);
        break;
    default: return CString();
    }
    return Ascii(text);
}

// ---- drawing -----------------------------------------------------------------

void CPrintBase::DrawGraph() {
    if (m_nStep == 0 || !IsOpen())
        return;
    // Some setters change the inputs without a new layout, so it is worked out again before
    // anything is drawn. The grid comes next because the axes need its top line, and the data goes
    // on last, over grid and cursors.
    Layout();
    const int topLine = DrawGrid();
    DrawAxes(topLine);
    DrawXLabels();
    DrawYLabels();
    Text(m_nLeftRoom + PtX(1), PtY(3), m_strTitle);
    if (!m_bNoCursors)
        DrawCursors();
    switch (m_nGraphKind) {
    case KIND_CURVE: DrawCurve(); break;
    case KIND_MIN_MAX: DrawMinMax(); break;
    case KIND_CHRONO: DrawChrono(); break;
    case KIND_MARKS:
        DrawMask();
        DrawMarks();
        break;
    default: break;
    }
}

// Returns the y of the highest row line drawn, or -1 if there was none. The vertical lines and the
// frame end there, or at the header when it is -1.
int CPrintBase::DrawGrid() {
    const int bottom = PlotBottom();
    const int width = m_rcGraph.Width();
    int topLine = -1;
    if (m_bYGrid > 0 && m_bRowLabels && m_nPlotWidth != 0 && m_nLines > 0) {
        int n = 0, s = 1;
        if (m_nAxisType == AXIS_CHRONO) {
            n = m_nPresentRows;
        } else if (m_nAxisType == AXIS_VALUE) {
            n = m_nYDivisions;
            if (m_bHalfSteps && m_nRowHeight > PtY(16))
                n *= 2, s = 2;
        } else if (m_nAxisType == AXIS_MID_ZERO) {
            n = m_nYDivisions;
            if (m_nRowHeight >= PtY(40))
                n *= 5, s = 5;
        }
        for (int k = 0; k <= n; ++k) {
            // Multiplying before dividing keeps rounding errors from adding up: for rows of 252 in
            // 5 parts, the third line is 151 up, not 150.
            const int y = bottom - k * m_nRowHeight / s;
            const bool atBottom = k == 0;
            // The bottom line is left out where the x axis is drawn over it. With a zero in the
            // middle the axis lies elsewhere, so the bottom needs its own line.
            if (y > m_nHeader && (!atBottom || m_nAxisType == AXIS_MID_ZERO)) {
                Line(PlotRight(), y, m_nLeftRoom + 1, y, 1);
                topLine = topLine < 0 ? y : std::min(topLine, y);
            }
            if (m_bLogY && k < n)
                for (int sub = 2; sub <= 9; ++sub) {
                    // Each step is one decade. In a step of 200 pixels the line for 2 is 60 up and
                    // the one for 5 is 140 up.
                    const int ys = y - int(std::lround(std::log10(double(sub)) * m_nRowHeight / s));
                    if (ys > m_nHeader)
                        Line(PlotRight(), ys, m_nLeftRoom + 1, ys, 1);
                }
        }
    }
    if (m_bXGrid > 0 && m_nPlotHeight != 0) {
        // The caption stands at the right end of the axis, so the vertical lines stop short of it.
        const int limit = width - TextWidth(m_strXCaption);
        for (const DivisionLine& line : DivisionLines())
            if (line.x > m_nLeftRoom && line.x < limit)
                Line(line.x, topLine < 0 ? m_nHeader : topLine, line.x, bottom, 1);
    }
    return topLine;
}

void CPrintBase::DrawAxes(int topLine) {
    const int width = m_rcGraph.Width(), height = m_rcGraph.Height();
    if (height <= m_nHeader || width <= m_nLeftRoom)
        return;
    const int bottom = PlotBottom();
    const int axis = m_nAxisType == AXIS_MID_ZERO ? m_nHeader + m_nPlotHeight / 2 : bottom;
    Line(m_nLeftRoom, axis, width, axis, 2);
    Text(width - TextWidth(m_strXCaption), axis + PtY(3), m_strXCaption);
    // The right side of the frame, where the grid lines end.
    Line(PlotRight(), topLine < 0 ? m_nHeader : topLine, PlotRight(), bottom, 2);
    if (m_nLeftRoom > 0) {
        // The y axis runs on below the plot by the height of the header, but not past the graph's
        // edge.
        Line(m_nLeftRoom, std::min(bottom + m_nHeader, height), m_nLeftRoom, topLine < 0 ? m_nHeader : topLine, 2);
        Text(m_nLeftRoom - TextWidth(m_strYCaption), m_nHeader + PtY(2), m_strYCaption);
    }
}

void CPrintBase::DrawXLabels() {
    if (m_nBottomRoom <= PtY(1) || m_nDivisions == 0)
        return;
    const int axis = m_nAxisType == AXIS_MID_ZERO ? m_nHeader + m_nPlotHeight / 2 : PlotBottom();
    const int limit = m_rcGraph.Width() - TextWidth(m_strXCaption);
    int lastEnd = INT_MIN / 2;
    for (const DivisionLine& line : DivisionLines()) {
        if (!line.label || line.x <= m_nLeftRoom)
            continue;
        const CString label = XLabel(line.value);
        if (label.IsEmpty())
            continue;
        const int w = TextWidth(label);
        const int left = line.x - w / 2;
        // Labels are placed from left to right, and one that would touch the caption or come
        // within two points of the label before it is dropped with its tick. A label 40 wide
        // centred on 300 ends at 320, so with 8 pixels to a point the next has to start beyond
        // 336.
        if (left + w >= limit || left <= lastEnd + PtX(2))
            continue;
        Text(left, axis + PtY(3), label);
        Line(line.x, axis + PtY(2), line.x, axis + PtY(5), 2);
        lastEnd = left + w;
    }
}

void CPrintBase::DrawYLabels() {
    if (m_nLines == 0 || m_nLeftRoom <= 0 || !m_bRowLabels)
        return;
    const int th = TextHeight();
    const int bottom = PlotBottom();
    auto label = [&](int index, int top, int tickY) {
        const CString name = index < int(m_rowNames.size()) ? m_rowNames[std::size_t(index)] : CString();
        // A row without a name still gets its tick; Text ignores the empty string.
        Line(m_nLeftRoom - PtX(3), tickY, m_nLeftRoom, tickY, 2);
        Text(m_nLeftRoom - PtX(3) - TextWidth(name), top, name);
    };
    if (m_nAxisType == AXIS_CHRONO) {
        int r = 0;
        for (int i = 0; i < m_nRows; ++i) {
            if (!m_rowPresent.empty() && !m_rowPresent[std::size_t(i)])
                continue;
            // r counts present rows and i all rows, so the rows close up while each keeps its own
            // name.
            const int lower = bottom - r * m_nRowHeight;
            label(i, lower - th, lower - th / 2);
            ++r;
        }
        return;
    }
    // Half of INT_MIN is far enough from any real position, yet the subtraction below cannot
    // overflow as it would with INT_MIN itself.
    int lastTop = INT_MIN / 2;
    for (int k = 0; k <= m_nYDivisions; ++k) {
        const int y = bottom - k * m_nRowHeight;
        const int top = y - th / 3;  // at the line, a third of a text line higher
        // A label nearer than one text height to the last one drawn is skipped. With rows of 40
        // and text 90 high, divisions 0, 3 and 6 are labelled.
        if (std::abs(lastTop - top) < th)
            continue;
        label(k, top, y);
        lastTop = top;
    }
}

void CPrintBase::DrawCursors() {
    auto cursor = [&](int i, int style) {
        const int x = std::max(m_nLeftRoom + i * m_nStep + 1, m_nLeftRoom + 1);
        // GDI draws dashed styles only with pens one pixel wide, so a thicker cursor is made of
        // lines side by side: 2 of them when a point is 8 pixels.
        const int lines = std::max(1, PtX(1) / 3);
        for (int j = 0; j < lines; ++j)
            Line(x + j, m_nHeader + PtY(2), x + j, PlotBottom(), 1, style);
    };
    int i = m_nPoints - 1;
    if (m_nCursorMode == 3)
        i = m_nCursor1;
    else if (m_nCursorMode == 2)
        i = (m_nXSteps - 1) / 2;
    cursor(i, PS_DASHDOT);
    // The different dash pattern tells the second cursor from the first.
    if (m_nCursorMode == 3 && m_nCursors == 2)
        cursor(m_nCursor2, PS_DASHDOTDOT);
}

int CPrintBase::PointX(int i, bool shifted) const {
    // With a left room of 80, a step of 30, a begin shift of 2, a point of 8 pixels and m_dXShift
    // at 0.5, point 5 lies at 80 + 60 + 8 + 150 + 15 = 313.
    return m_nLeftRoom + m_nStep * m_nBeginShift + PtX(1) + i * m_nStep +
           (shifted ? int(std::lround(m_dXShift * m_nStep)) : 0);
}

void CPrintBase::DrawCaption() {
    Text(m_rcGraph.Width() - 2 - TextWidth(m_strCaption), PtY(3), m_strCaption);
}

void CPrintBase::DrawCurve() {
    if (!m_pValues)
        return;
    DrawCaption();
    const int bottom = PlotBottom(), width = m_rcGraph.Width(), height = m_rcGraph.Height();
    std::vector<POINT> line;
    std::vector<int> clipped;
    for (int i = 0; i < m_nPoints; ++i) {
        const int x = PointX(i, true);
        if (x < m_nLeftRoom + PtX(1))
            continue;
        // x rises with i, so nothing after this point can be visible; points left of the plot are
        // merely skipped, as later ones may still be inside.
        if (x >= width)
            break;
        const int v = m_pValues[i];
        // Only the bars treat 0 as a gap; a polyline gets a vertex on the baseline for it.
        if (!m_bPolyline && (v == 0 || v == NO_VALUE))
            continue;  // a gap
        // Values are already in device units above the bottom. The subtraction is done in long
        // long because an extreme value would overflow int.
        long long y = std::min<long long>((long long)bottom - v, height);
        if (y < m_nHeader) {
            y = m_nHeader;
            // With the bottom at 1100 and the header at 100, a value of 1200 would reach -100, so
            // it is cut to 100 and its x remembered. In bar mode a triangle above the header then
            // shows that the bar goes on.
            clipped.push_back(x);
        }
        if (m_bPolyline)
            line.push_back(At(x, int(y)));
        else
            Bar(x, int(y), bottom, m_nStep / 3);
    }
    if (m_bPolyline && line.size() >= 2 && IsPagePrinted()) {
        CPen pen(PS_SOLID, PtX(1) / 3, RGB(0, 0, 0));
        CPen* old = PageDC().SelectObject(&pen);
        PageDC().Polyline(line.data(), int(line.size()));
        PageDC().SelectObject(old);
    }
    if (!m_bPolyline)
        for (int x : clipped)
            Triangle(POINT{x - PtX(2), m_nHeader}, POINT{x + PtX(2), m_nHeader}, POINT{x, m_nHeader - PtY(3)});
    DrawMask();
}

void CPrintBase::DrawMinMax() {
    if (!m_pMax || !m_pMin)
        return;
    DrawCaption();
    const int bottom = PlotBottom(), width = m_rcGraph.Width();
    const int zero = m_nHeader + (m_bMidZero ? m_nPlotHeight / 2 : m_nPlotHeight);
    for (int i = 0; i < m_nPoints; ++i) {
        const int x = PointX(i, true);
        if (x < m_nLeftRoom + PtX(1))
            continue;
        if (x >= width - 1)
            break;
        if (m_pMax[i] == NO_VALUE)
            continue;
        long long top = std::clamp<long long>((long long)zero - m_pMax[i], m_nHeader, bottom);
        // The lower limits differ by two points, so a bar wholly above the plot leaves a visible
        // stub at the header instead of vanishing.
        long long low = std::clamp<long long>((long long)zero - m_pMin[i], m_nHeader + PtY(2), bottom + PtY(2));
        // FillRect leaves out the bottom edge, so equal ends would paint nothing. Moving both by
        // one turns 400 to 400 into 399 to 401, two pixels high.
        if (top == low)
            --top, ++low;
        Bar(x, int(top), int(low), m_nStep / 3);
    }
}

void CPrintBase::DrawChrono() {
    if (!m_pFullBars || !m_pHalfBars)
        return;
    const int bottom = PlotBottom(), width = m_rcGraph.Width();
    for (int i = 0; i < m_nPoints; ++i) {
        const int x = PointX(i, false);
        if (width - x <= PtX(1) || x < m_nLeftRoom + PtX(1))
            break;
        int r = 0;
        for (int row = 0; row < m_nRows && row < MAX_CHRONO_ROWS; ++row) {
            if (!m_rowPresent.empty() && !m_rowPresent[std::size_t(row)])
                continue;
            // The bit belongs to the row's own number, while its height on the page follows r, the
            // count of present rows below it.
            const WORD bit = kRowBits[row];
            const int lower = bottom - r * m_nRowHeight;
            // The half bar wins if both bits are set. With rows of 200, a lower edge of 1100 and 8
            // pixels to a point, a half bar spans 1016 to 1108 and a full one 908 to 1108.
            if (m_pHalfBars[i] & bit)
                Bar(x, lower - m_nRowHeight / 2 + PtY(2), lower + PtY(1), m_nStep / 3);
            else if (m_pFullBars[i] & bit)
                Bar(x, lower - m_nRowHeight + PtY(1), lower + PtY(1), m_nStep / 3);
            ++r;
        }
    }
}

void CPrintBase::DrawMarks() {
    if (!m_pMarks)
        return;
    const int bottom = PlotBottom(), width = m_rcGraph.Width(), height = m_rcGraph.Height();
    for (int j = 0; j < m_nMarks; ++j) {
        const int index = m_pMarks[j][0], c = m_pMarks[j][1];
        const int x = m_nLeftRoom + m_nStep * m_nBeginShift + index * m_nStep + int(std::lround(m_dXShift * m_nStep));
        if (x < m_nLeftRoom)
            continue;
        // The marks have to be sorted by index, as the first one past the right edge ends the
        // loop.
        if (x >= width - 1)
            break;
        int mark = 0, h = 0;
        bool atHeader = false;
        // The second number holds both the shape and the height, with each range having its own
        // offset. For example, 33000 falls in the second range and gives an up arrow 33000 - 32767
        // = 233 above the bottom. Values below 1 put a down arrow on the bottom line.
        if (c < 1)
            mark = 2;
        else if (c == NO_VALUE)
            mark = 1, atHeader = true;
        else if (c < 32767)
            h = c;
        else if (c < 65534)
            mark = 1, h = c - 32767;
        else if (c < 98301)
            h = c - 65534;
        else
            mark = 3, h = c - 98301;
        int y = atHeader ? m_nHeader : std::min(bottom - h, height - 1);
        // A mark too high for the plot is held at the header and becomes an up arrow, whatever its
        // shape was.
        if (y < m_nHeader)
            y = m_nHeader, mark = 1;
        const int four = PtX(4);
        switch (mark) {
        case 0:
            Line(x, y - PtY(4), x, y + PtY(4), PtX(1));
            Line(x - four, y, x + four, y, PtY(1));
            break;
        case 1:  // up: the shaft below the point, the head above it
            Line(x, y, x, y + PtY(8), PtX(1));
            Triangle(POINT{x - four, y}, POINT{x + four, y}, POINT{x, y - PtY(4)});
            break;
        case 2:  // down
            Line(x, y - PtY(8), x, y, PtX(1));
            Triangle(POINT{x - four, y}, POINT{x + four, y}, POINT{x, y + PtY(4)});
            break;
        default: Line(x - PtX(3), y, x + PtX(3), y, PtY(2)); break;
        }
    }
}

void CPrintBase::DrawMask() {
    if (!IsPagePrinted())
        return;
    // The lines are cut at the plot's edges, as the window cuts them: a mask
    // wider than the plot never runs into the labels or past the frame.
    const double left = m_nLeftRoom, right = PlotRight(), top = m_nHeader, bottom = PlotBottom();
    CPen pen(PS_SOLID, m_nMaskPen, RGB(0, 0, 0));
    CPen* old = PageDC().SelectObject(&pen);
    for (const auto& points : m_mask) {
        // Collects joined visible segments so that each unbroken stretch is drawn as one polyline.
        std::vector<POINT> run;
        auto flush = [&] {
            if (run.size() >= 2)
                PageDC().Polyline(run.data(), int(run.size()));
            run.clear();
        };
        auto at = [&](double x, double y) { return At(int(std::lround(x)), int(std::lround(y))); };
        for (std::size_t i = 1; i < points.size(); ++i) {
            // Mask x values count steps and may be fractions, while y is in device units above the
            // bottom. With a left room of 80, a point of 8 pixels and a step of 30, 2.5 lies at
            // 163.
            double x1 = m_nLeftRoom + PtX(1) + std::round(points[i - 1].x * m_nStep);
            double y1 = bottom - std::round(points[i - 1].y);
            double x2 = m_nLeftRoom + PtX(1) + std::round(points[i].x * m_nStep);
            double y2 = bottom - std::round(points[i].y);
            // This has to be known before ClipSegment, which overwrites the end points. A start
            // that was outside means the line re-enters the plot, so a new run begins there
            // instead of being joined to the last point.
            const bool wholeStart = x1 >= left && x1 <= right && y1 >= top && y1 <= bottom;
            if (!ClipSegment(left, top, right, bottom, x1, y1, x2, y2)) {
                flush();
                continue;
            }
            if (run.empty() || !wholeStart)
                flush(), run.push_back(at(x1, y1));
            run.push_back(at(x2, y2));
        }
        flush();
    }
    PageDC().SelectObject(old);
}

// Liang-Barsky: the part of the segment inside the box; false when none.
bool CPrintBase::ClipSegment(double left, double top, double right, double bottom, double& x1, double& y1,
                             double& x2, double& y2) {
    // Comparisons with NaN are false, so without this test such a segment would pass all the
    // checks below.
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return false;
    const double dx = x2 - x1, dy = y2 - y1;
    // t0 and t1 bound the visible part of the segment, and each edge can only narrow it. In a box
    // from 0 to 100, a level segment from x = -50 to 150 gets t0 = 0.25 and t1 = 0.75, which gives
    // 0 to 100.
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
    for (int k = 0; k < 4; ++k) {
        // The segment runs parallel to this edge: it is either wholly outside, or the edge does
        // not limit it, and dividing by zero is avoided.
        if (p[k] == 0.0) {
            if (q[k] < 0.0)
                return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // The new start is held back until the new end is worked out, because both are measured from
    // the old start. When the result is false the arguments are left unchanged.
    const double ax = x1 + t0 * dx, ay = y1 + t0 * dy;
    x2 = x1 + t1 * dx, y2 = y1 + t1 * dy;
    x1 = ax, y1 = ay;
    return true;
}
