/*
 * Draws sampled data for up to two channels on a GDI device context: as curves, bars or polylines,
 * as rows of bit marks, or as single marked points. The data setters keep the caller's pointers
 * rather than copies, so the arrays must stay valid and hold the stated count for as long as
 * painting can happen. PreparePaintPrint is the drawing routine of each widget: it lays down grid
 * and axis first, then the data on top. Samples become pixels there, with 64-bit arithmetic that
 * is clamped before narrowing to int. CPaintTwo and CPaintPoints convert into scratch buffers
 * managed by their MemoHandling, while the other two classes draw straight from the input.
 */
#include "PaintKinds.h"

#include "CL.h"

#include <algorithm>
#include <cmath>

namespace {

// A sample with this value has no data. It is 64 bits wide so that comparing it with UINT, int or
// LONG samples involves no signed/unsigned conversion.
constexpr std::int64_t kGap = 0x7FFFFFFF;
// Marks of the kind-3 point buffer.
constexpr BYTE kPlain = 0, kClipped = 1, kGapMark = 2;
// A kind-8 gap kept in the point buffer.
constexpr LONG kGapY = LONG(0x80000000);

void StrokeLine(CDC& dc, int x1, int y1, int x2, int y2) {
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
}

// Narrows a 64-bit coordinate to int. Both limits must fit in an int and lo must not exceed hi, as
// std::clamp requires; callers often use half the int range so that small offsets added later
// cannot overflow.
int Clamp64(std::int64_t v, std::int64_t lo, std::int64_t hi) { return int(std::clamp(v, lo, hi)); }

// A pen and a brush selected for one drawing step, restored on leaving.
class Tools {
public:
    // Without the brush flag the context keeps its current brush and m_oldBrush stays null, which
    // tells the destructor to leave the brush alone.
    Tools(CDC& dc, int width, COLORREF colour, bool brush = false) : m_dc(dc), m_pen(PS_SOLID, width, colour) {
        m_oldPen = dc.SelectObject(&m_pen);
        if (brush) {
            m_brush.CreateSolidBrush(colour);
            m_oldBrush = dc.SelectObject(&m_brush);
        }
    }
    // Runs before the members are destroyed, so the pen and brush are out of the context by the
    // time their GDI objects are deleted.
    ~Tools() {
        m_dc.SelectObject(m_oldPen);
        if (m_oldBrush) m_dc.SelectObject(m_oldBrush);
    }
    // A copy would restore the old tools twice, so an instance stays in the scope that made it.
    Tools(const Tools&) = delete;
    Tools& operator=(const Tools&) = delete;

private:
    CDC& m_dc;
    CPen m_pen;
    CBrush m_brush;
    CPen* m_oldPen = nullptr;
    CBrush* m_oldBrush = nullptr;
};

} // namespace

// ---- CPaintTwo ----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPaintTwo, CPaintBase)
BEGIN_MESSAGE_MAP(CPaintTwo, CPaintBase)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CPaintTwo::CPaintTwo() {
    // Both counts must be zero before the setters below run, because those end in
    // MemoHandling(true), which allocates nothing when the larger count is 0. The setters leave
    // the two channels hidden, the data pointers null and the info texts empty.
    m_uLW = 2;
    m_bInitCursors = true;
    uPointCount = 0;
    uMaxPointsCount = 0;
    BYTE hidden[2] = {0, 0};
    SetLogPoints1(true, hidden, 0, 0, nullptr);
    SetDltPoints(true, hidden, 0, 0, nullptr, nullptr);
}

CPaintTwo::~CPaintTwo() { MemoHandling(false); }

// Each kind uses a different set of buffers, so a change of kind frees them all. The next data
// setter or BuffersReady allocates the set for the new kind.
void CPaintTwo::SetGraphType(UINT kind, int middle) {
    if (kind != m_uGraphType) {
        m_uGraphType = kind;
        MemoHandling(false);
    }
    m_bMiddleBase = middle;
}

// Shared first step of the three data setters. A null shown array hides both channels. The info
// texts are wiped here, so SetInfoTxt has to be called after the data is set, not before.
void CPaintTwo::SetData(bool scale, BYTE* shown, int begin, UINT count) {
    m_bPaintScale = scale;
    m_bCanal[0] = shown ? shown[0] : 0;
    m_bCanal[1] = shown ? shown[1] : 0;
    m_nBegPoint = begin;
    uPointCount = count;
    NullInfoTxt(0);
    NullInfoTxt(1);
}

// heights holds one array per channel, and either entry may be null. PaintCurves reads the arrays
// at paint time, count values from each.
void CPaintTwo::SetLogPoints1(bool scale, BYTE* shown, int begin, UINT count, UINT** heights) {
    SetData(scale, shown, begin, count);
    m_ppLogPoints = heights;
    MemoHandling(true);
}

void CPaintTwo::SetDltPoints(bool scale, BYTE* shown, int begin, UINT count, int** first, int** second) {
    SetData(scale, shown, begin, count);
    m_ppDltFirst = first;
    m_ppDltSecond = second;
    MemoHandling(true);
}

void CPaintTwo::SetPoints(bool scale, BYTE* shown, int begin, UINT count, POINT** points) {
    SetData(scale, shown, begin, count);
    m_ppPoints = points;
    MemoHandling(true);
}

// Lowering m_uMemoCount to 1 makes MemoHandling treat the buffers as too small and replace them,
// which is the way they can shrink. With 500 points allocated, 80 in use and n = 100, the new size
// is 100.
void CPaintTwo::SetMaxPointsCount(UINT n) {
    m_bAutoMaxPoints = false;
    if (m_uMemoCount > 1) m_uMemoCount = 1;
    uMaxPointsCount = n;
    MemoHandling(true);
}

// The buffers are freed first because m_pDltPolygon is allocated only while the flag is set; with
// enough points already allocated, MemoHandling(true) would return early and leave it null.
// Turning polygons on turns delta lines off, as the two modes exclude each other.
void CPaintTwo::SetPaintPolygon(bool on) {
    MemoHandling(false);
    m_bPaintPolygon = on;
    if (on) m_bPaintDelta = false;
    MemoHandling(true);
}

// SetPaintPolygon(false) leaves m_bPaintDelta untouched, so the flag set here survives the call.
void CPaintTwo::SetPaintDelta(bool on) {
    m_bPaintDelta = on;
    if (on && m_bPaintPolygon) SetPaintPolygon(false);
}

// Clearing first provides the zeros that end a text shorter than 40 characters; longer text is cut
// at 40. A null text just leaves the channel empty. Only the lowest bit of channel counts, so 2
// addresses channel 0.
void CPaintTwo::SetInfoTxt(int channel, const WCHAR* text) {
    NullInfoTxt(channel);
    if (!text) return;
    WCHAR* out = m_szInfoTxt[channel & 1];
    for (int i = 0; i < 40 && text[i]; ++i) out[i] = text[i];
}

void CPaintTwo::NullInfoTxt(int channel) { std::fill(std::begin(m_szInfoTxt[channel & 1]), std::end(m_szInfoTxt[channel & 1]), 0); }

// With false it frees every buffer, whatever the kind. With true it makes sure the buffers of the
// current kind hold the larger of the current and the reserved count; old contents are not carried
// over, since each paint refills them.
void CPaintTwo::MemoHandling(bool allocate) {
    if (!allocate) {
        delete[] m_pPoints;
        delete[] m_pKinds;
        delete[] m_pDltFirst;
        delete[] m_pDltSecond;
        delete[] m_pDltPolygon;
        m_pPoints = m_pDltFirst = m_pDltSecond = m_pDltPolygon = nullptr;
        m_pKinds = nullptr;
        m_uMemoCount = 0;
        return;
    }
    const UINT n = std::max(uPointCount, uMaxPointsCount);
    if (n == 0) return;
    // Too large a count keeps the existing buffers and m_uMemoCount as they are; BuffersReady then
    // keeps the painters from running past them.
    if (n > kMaxPoints) {
        CString text;
        text.Format(u"CPaintTwo::MemoHandling: uPointCount=%d uMaxPointsCount=%d \n", uPointCount, uMaxPointsCount);
        OutputDebugString(text);
        return;
    }
    if (m_uMemoCount >= n) return;
    if (m_uGraphType == 3) {
        delete[] m_pPoints;
        delete[] m_pKinds;
        // The three extra points close the filled shape in PaintCurves: down to the base line at
        // the last x, back to the first x, and up to the first point.
        m_pPoints = new POINT[n + 3];
        CL::_CHECK_MEM(m_pPoints, 19001);
        m_pKinds = new BYTE[n];
        CL::_CHECK_MEM(m_pKinds, 19002);
    } else if (m_uGraphType == 4) {
        delete[] m_pDltFirst;
        delete[] m_pDltSecond;
        delete[] m_pDltPolygon;
        // Must be null when polygons are off, because the buffer just deleted is not allocated
        // again in that case.
        m_pDltPolygon = nullptr;
        m_pDltFirst = new POINT[n];
        CL::_CHECK_MEM(m_pDltFirst, 19003);
        m_pDltSecond = new POINT[n];
        CL::_CHECK_MEM(m_pDltSecond, 19004);
        if (m_bPaintPolygon) {
            // Holds the first ends going right, the second ends coming back and the starting point
            // again: 3 bars need 7 points.
            m_pDltPolygon = new POINT[2 * n + 1];
            CL::_CHECK_MEM(m_pDltPolygon, 19005);
        }
    } else if (m_uGraphType == 8) {
        delete[] m_pPoints;
        m_pPoints = new POINT[n];
        CL::_CHECK_MEM(m_pPoints, 19006);
    }
    // Stored for kinds without buffers as well. SetGraphType resets it to 0 on a change of kind,
    // so it cannot be taken for the size of buffers that were never made.
    m_uMemoCount = n;
}

// Gate for the painters: allocates on demand, then checks both the size and the pointers the
// current kind needs. A false result means that nothing may be written to the scratch buffers.
bool CPaintTwo::BuffersReady() {
    if (uPointCount == 0 || uPointCount > kMaxPoints) return false;
    MemoHandling(true);
    if (m_uMemoCount < uPointCount) return false;
    switch (m_uGraphType) {
    case 3: return m_pPoints && m_pKinds;
    case 4: return m_pDltFirst && m_pDltSecond && (!m_bPaintPolygon || m_pDltPolygon);
    case 8: return m_pPoints != nullptr;
    default: return false;
    }
}

bool CPaintTwo::ChannelHasData(int c) const {
    switch (m_uGraphType) {
    case 3: return m_ppLogPoints && m_ppLogPoints[c];
    case 4: return m_ppDltFirst && m_ppDltSecond && m_ppDltFirst[c] && m_ppDltSecond[c];
    case 8: return m_ppPoints && m_ppPoints[c];
    // Kinds that have no data array count as having data, so the channel switch alone decides
    // about their read-outs.
    default: return true;
    }
}

// Draws from back to front. Mode 0 leaves out the cursor, and a mode above 2 adds the read-outs
// and the info box. The cursor comes before the data, so curves cover it; the info box comes last
// and covers everything.
void CPaintTwo::PreparePaintPrint(CDC& dc, BYTE mode) {
    const bool data = uPointCount > 0;
    // The channel drawn last lies on top: with m_bPaint1over2 set the order is 1, 0, which puts
    // channel 0 over channel 1.
    const int order[2] = {m_bPaint1over2 ? 1 : 0, m_bPaint1over2 ? 0 : 1};
    // With m_bMaskType set, the masks of channels without data go under the grid. Otherwise
    // PaintCurves draws them, over the grid.
    if (m_bMaskType && m_uGraphType == 3 && data)
        for (int c : order)
            if (!m_ppLogPoints || !m_ppLogPoints[c]) PaintMask(&dc, c);
    PaintGrid(&dc);
    PaintAxis(&dc);
    PaintCapture(&dc);
    if (mode > 2) {
        const bool has[2] = {m_bCanal[0] && ChannelHasData(0), m_bCanal[1] && ChannelHasData(1)};
        PaintReadOuts(&dc, m_nCursorDataRight, has);
    }
    if (data && mode != 0) PaintCursor(&dc);
    switch (m_uGraphType) {
    case 3: PaintCurves(dc); break;
    case 4: PaintBars(dc); break;
    case 8: PaintPolylines(dc); break;
    default: break;
    }
    if (data && mode > 2) PaintInfoBox(dc);
}

// Handles one channel at a time: converts the visible samples into m_pPoints and m_pKinds, then
// draws them as a filled polygon, line runs or separate strokes. Both channels share the buffers,
// so a channel must be finished before the next one is converted.
void CPaintTwo::PaintCurves(CDC& dc) {
    if (uPointCount == 0) return;
    const int order[2] = {m_bPaint1over2 ? 1 : 0, m_bPaint1over2 ? 0 : 1};
    const CSize client = ClientSize();
    const int header = m_nHeaderHeight, base = m_nGraphHeight + m_nHeaderHeight;
    const int w = int(m_uPointWidth), lw = int(m_uLW);
    for (int c : order) {
        const UINT* heights = m_ppLogPoints ? m_ppLogPoints[c] : nullptr;
        if (!heights) {
            if (!m_bMaskType) PaintMask(&dc, c);
            continue;
        }
        if (!m_bCanal[c] || !BuffersReady()) continue;
        // m_nBegPoint may be negative, which places the first samples left of the graph. With w =
        // 2, no shift and a begin of -3, sample 0 lands 6 pixels left of the base and is skipped,
        // and sample 3 is the first one kept.
        const std::int64_t x0 = CanalBaseX(c) + std::int64_t(w) * m_nBegPoint + ShiftPx(c);
        int n = 0;
        for (UINT j = 0; j < uPointCount; ++j) {
            const std::int64_t X = x0 + std::int64_t(w) * j;
            // X grows with j, so the first sample past the right edge ends the loop, whereas those
            // left of the base are only skipped.
            if (X >= client.cx - 1) break;
            if (X < CanalBaseX(c)) continue;
            const UINT v = heights[j];
            // A height of 0 is a gap for strokes and polygons but a real value on the base line
            // for polylines. Gaps are still stored, at base height, so that a polygon drops to the
            // base there.
            if ((v == 0 && !m_bPaintPolyline) || v == kGap) {
                m_pPoints[n] = POINT{int(X), base};
                m_pKinds[n++] = kGapMark;
                continue;
            }
            // Large heights give small or negative Y. With base 220 and header 20, a height of 250
            // gives -30, which is raised to 20 and marked as clipped.
            int Y = Clamp64(std::int64_t(base) - v, INT32_MIN / 2, client.cy - 1);
            BYTE mark = kPlain;
            if (Y < header) Y = header, mark = kClipped;
            m_pPoints[n] = POINT{int(X), Y};
            m_pKinds[n++] = mark;
        }
        if (n == 0) continue;
        const COLORREF colour = CanalColor(c);
        {
            Tools tools(dc, lw, colour, m_bPaintPolygon);
            if (m_bPaintPolygon) {
                // Gaps already lie on the base line.
                m_pPoints[n] = POINT{m_pPoints[n - 1].x, base};
                m_pPoints[n + 1] = POINT{m_pPoints[0].x, base};
                m_pPoints[n + 2] = m_pPoints[0];
                dc.Polygon(m_pPoints, n + 3);
            } else if (m_bPaintPolyline) {
                // Draws each stretch between gaps as its own line. With 6 points and a gap at
                // index 3, the runs are 0 to 2 and 4 to 5. A run of one point draws nothing.
                for (int s = 0; s < n;) {
                    int e = s;
                    while (e < n && m_pKinds[e] != kGapMark) ++e;
                    if (e - s >= 2) CurvePolyline(dc, m_pPoints + s, e - s, lw, colour);
                    s = e + 1;
                }
            } else {
                for (int j = 0; j < n; ++j) {
                    if (m_pKinds[j] == kGapMark) continue;
                    // LineTo leaves out its end pixel, so the short stroke covers rows y - 1 and y
                    // with a one-pixel pen.
                    const POINT p = m_pPoints[j];
                    if (m_bVertLine)
                        StrokeLine(dc, p.x, base, p.x, p.y);
                    else
                        StrokeLine(dc, p.x, p.y - 1, p.x, p.y + 1);
                }
            }
        }
        // Puts a small filled triangle under the header at each clipped sample, to show that the
        // value goes beyond the graph. The polygon branch wrote only past index n - 1, so points
        // and marks still match here.
        if (!m_bPaintPolyline) {
            Tools flag(dc, 1, colour, true);
            const int t = header + lw + 1;
            for (int j = 0; j < n; ++j) {
                if (m_pKinds[j] != kClipped) continue;
                const int a = m_pPoints[j].x - (lw + 1) / 2;
                const POINT tri[3] = {{a, t - lw}, {a, t}, {a - (lw + 1) / 2, t}};
                dc.Polygon(tri, 3);
            }
        }
    }
}

// Draws each sample as a vertical bar between its first and second value, or all of them as one
// filled band. The count must be below kMaxBars because the gap flags sit in a fixed array on the
// stack.
void CPaintTwo::PaintBars(CDC& dc) {
    if (uPointCount == 0 || uPointCount >= kMaxBars || !BuffersReady()) return;
    const int order[2] = {m_bPaint1over2 ? 1 : 0, m_bPaint1over2 ? 0 : 1};
    const CSize client = ClientSize();
    const int header = m_nHeaderHeight, bottom = Bottom();
    const int w = int(m_uPointWidth), lw = int(m_uLW);
    // Zero lies at half the graph height or at its bottom; the header height is added where Y is
    // computed.
    const int base = m_bMiddleBase ? m_nGraphHeight / 2 : m_nGraphHeight;
    for (int c : order) {
        if (!m_bCanal[c]) continue;
        const int* first = m_ppDltFirst ? m_ppDltFirst[c] : nullptr;
        const int* second = m_ppDltSecond ? m_ppDltSecond[c] : nullptr;
        if (!first || !second) {
            PaintMask(&dc, c);
            continue;
        }
        const std::int64_t x0 = CanalBaseX(c) + std::int64_t(w) * m_nBegPoint + ShiftPx(c);
        int n = 0;
        bool gap[kMaxBars];
        for (UINT j = 0; j < uPointCount; ++j) {
            const std::int64_t X = x0 + std::int64_t(w) * j;
            if (X >= client.cx - 1) break;
            if (X < CanalBaseX(c)) continue;
            gap[n] = first[j] == kGap;
            // The first end is kept within header - 1 to bottom, the second within header to
            // bottom + 1. The one-pixel offset keeps a bar visible when both values lie off the
            // graph: with header 20, a bar far above it runs from 19 to 20 instead of having no
            // length. A gap ends up at header - 1 and is recognised by its flag, not by its
            // position.
            const int y1 = std::max(gap[n] ? Clamp64(std::int64_t(header) + base - first[j], INT32_MIN / 2, INT32_MAX / 2)
                                           : Clamp64(std::int64_t(header) + base - first[j], INT32_MIN / 2, bottom),
                                    header - 1);
            const int y2 = std::max(Clamp64(std::int64_t(header) + base - second[j], INT32_MIN / 2, bottom + 1), header);
            m_pDltFirst[n] = POINT{int(X), y1};
            m_pDltSecond[n++] = POINT{int(X), y2};
        }
        if (n == 0) continue;
        const COLORREF colour = CanalColor(c);
        if (m_bPaintPolygon) {
            int k = 0;
            for (int j = 0; j < n; ++j) m_pDltPolygon[k++] = m_pDltFirst[j];
            // Going back in reverse order makes the outline run around the band instead of
            // crossing itself between the two edges.
            for (int j = n - 1; j >= 0; --j) m_pDltPolygon[k++] = m_pDltSecond[j];
            m_pDltPolygon[k++] = m_pDltFirst[0];
            Tools tools(dc, 1, colour, true);
            dc.Polygon(m_pDltPolygon, k);
            continue;
        }
        Tools tools(dc, lw, colour);
        for (int j = 0; j < n; ++j)
            if (!gap[j])
                StrokeLine(dc, m_pDltFirst[j].x, m_pDltFirst[j].y, m_pDltSecond[j].x, m_pDltSecond[j].y);
        if (!m_bPaintDelta) continue;
        // Ties each bar to its right neighbour through their outer ends. Y grows downwards: with
        // bar a from 50 to 60 and bar b from 100 to 110, only the first test holds and a line runs
        // from 111 at b to 49 at a. Bars that overlap in height pass both tests and get both
        // diagonals.
        for (int k = 0; k + 1 < n; ++k) {
            const POINT a1 = m_pDltFirst[k], a2 = m_pDltSecond[k], b1 = m_pDltFirst[k + 1], b2 = m_pDltSecond[k + 1];
            if (a1.y < b2.y)
                StrokeLine(dc, b2.x, b2.y + 1, a1.x, a1.y - 1);
            if (b1.y < a2.y)
                StrokeLine(dc, a2.x, a2.y + 1, b1.x, b1.y - 1);
        }
    }
}

// Here the input carries its own x, counted in points, so samples may be unevenly spaced or share
// a column. They are converted into m_pPoints and drawn as runs between gaps.
void CPaintTwo::PaintPolylines(CDC& dc) {
    if (uPointCount == 0 || !BuffersReady()) return;
    const int order[2] = {m_bPaint1over2 ? 1 : 0, m_bPaint1over2 ? 0 : 1};
    const CSize client = ClientSize();
    const int header = m_nHeaderHeight, bottom = Bottom();
    const int w = int(m_uPointWidth), lw = int(m_uLW);
    const int base = m_bMiddleBase ? m_nGraphHeight / 2 : m_nGraphHeight;
    for (int c : order) {
        const POINT* in = m_ppPoints ? m_ppPoints[c] : nullptr;
        if (!m_bCanal[c] || !in) continue;
        const std::int64_t x0 = CanalBaseX(c) + std::int64_t(w) * m_nBegPoint + ShiftPx(c);
        int n = 0;
        for (UINT j = 0; j < uPointCount; ++j) {
            const std::int64_t X = x0 + std::int64_t(w) * in[j].x;
            // Stopping here relies on x never decreasing in the input; a later point with a
            // smaller x would be lost.
            if (X >= client.cx - 1) break;
            if (X < CanalBaseX(c)) continue;
            POINT p{int(X), kGapY};
            // Real values are held at header - 1 or below it on the screen, which keeps them
            // distinct from the kGapY marker.
            if (in[j].y != kGap) p.y = std::max(Clamp64(std::int64_t(header) + base - in[j].y, INT32_MIN / 2, bottom), header - 1);
            // Drops a point that falls on the same pixel as the one before it. Gaps are kept even
            // when repeated, because they separate runs.
            if (n > 0 && m_pPoints[n - 1].x == p.x && m_pPoints[n - 1].y == p.y && p.y != kGapY) continue;
            m_pPoints[n++] = p;
        }
        const COLORREF colour = CanalColor(c);
        Tools tools(dc, lw, colour);
        for (int s = 0; s < n;) {
            if (m_pPoints[s].y == kGapY) {
                ++s;
                continue;
            }
            int e = s;
            while (e < n && m_pPoints[e].y != kGapY) ++e;
            if (e - s >= 2) {
                CurvePolyline(dc, m_pPoints + s, e - s, lw, colour);
            } else {
                // A run of one point has no line to draw, so it becomes a small block. It is left
                // out when the gap before it shares its pixel column, unless it is the last entry.
                const bool last = e >= n;
                const bool hidden = s > 0 && m_pPoints[s - 1].x == m_pPoints[s].x;
                if (last || !hidden) {
                    const POINT p = m_pPoints[s];
                    // The block is w wide and lw high around the point: w = 4 and lw = 2 cover x -
                    // 2 to x + 1 and y - 1 to y.
                    for (int dy = 0; dy < lw; ++dy)
                        for (int dx = 0; dx < w; ++dx) dc.SetPixel(p.x - w / 2 + dx, p.y - lw / 2 + dy, colour);
                }
            }
            s = e;
        }
    }
}

// Shows the info texts of the held point in a framed box with an arrow below it. Nothing is drawn
// when the hold point is -1 or both texts are empty.
void CPaintTwo::PaintInfoBox(CDC& dc) {
    if (m_nHoldPoint == -1 || (!m_szInfoTxt[0][0] && !m_szInfoTxt[1][0])) return;
    const int set = m_nColorSet & 1;
    // The limit keeps the rectangle arithmetic below within int even for a far-off hold point.
    const int x = int(std::clamp<std::int64_t>(MiddleX() + std::int64_t(m_uPointWidth) * m_nHoldPoint, -1000000, 1000000));
    CSize ext[2];
    bool used[2];
    int tall = 0;
    for (int c = 0; c < 2; ++c) {
        used[c] = m_szInfoTxt[c][0] != 0;
        ext[c] = used[c] ? dc.GetTextExtent(m_szInfoTxt[c], int(std::char_traits<WCHAR>::length(m_szInfoTxt[c])))
                         : CSize(0, 0);
        tall = std::max(tall, int(ext[c].cy));
    }
    // Channel 0 goes left of x and channel 1 right of it, both as tall as the taller text so that
    // they line up.
    CRect box[2] = {CRect(x - ext[0].cx - 5, 3, x - 2, 3 + tall + 3), CRect(x + 4, 3, x + ext[1].cx + 7, 3 + tall + 3)};
    int move = 0;
    // A single text is moved to sit roughly centred over the arrow. With a width of 40, box 0
    // spans x - 45 to x - 2 and moves by 26, to x - 19 to x + 24.
    if (used[0] && !used[1]) move = ext[0].cx / 2 + 6;
    if (used[1] && !used[0]) move = -(ext[1].cx / 2 + 6);
    const int leftEdge = (used[0] ? box[0].left : box[1].left) + move;
    const int rightEdge = (used[1] ? box[1].right : box[0].right) + move;
    // Pushes the visible boxes back inside the graph, the left edge taking precedence. Only the
    // boxes move; the arrow stays at the held point.
    if (leftEdge <= m_nAxisShiftX)
        move += m_nAxisShiftX - leftEdge;
    else if (rightEdge >= m_nAxisShiftX + m_nGraphWidth - 1)
        move -= rightEdge - (m_nAxisShiftX + m_nGraphWidth - 1);
    box[0].OffsetRect(move, 0);
    box[1].OffsetRect(move, 0);
    CRect frame = used[0] ? box[0] : box[1];
    if (used[0] && used[1]) frame.UnionRect(&box[0], &box[1]);
    frame.InflateRect(1, 1);
    {
        // Tools would give pen and brush the same colour, but the frame needs the axis colour
        // around a background fill, so both are selected and restored by hand.
        CPen pen(PS_SOLID, 1, m_clrAxis[set]);
        CBrush brush(m_clrBack[set]);
        CPen* oldPen = dc.SelectObject(&pen);
        CBrush* oldBrush = dc.SelectObject(&brush);
        dc.Rectangle(&frame);
        const int y = frame.bottom + 1;
        StrokeLine(dc, x + 1, y, x + 1, y + 10);
        StrokeLine(dc, x + 1, y + 10, x + 6, y + 5);
        StrokeLine(dc, x + 1, y + 10, x - 4, y + 5);
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
    }
    dc.SetBkColor(m_clrBack[set]);
    for (int c = 0; c < 2; ++c) {
        if (!used[c]) continue;
        dc.SetTextColor(CanalColor(c));
        dc.TextOut(box[c].left + (box[c].Width() - ext[c].cx) / 2, box[c].top + (box[c].Height() - ext[c].cy) / 2,
                   m_szInfoTxt[c], int(std::char_traits<WCHAR>::length(m_szInfoTxt[c])));
    }
}

// ---- CPaintChrono ---------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPaintChrono, CPaintBase)
BEGIN_MESSAGE_MAP(CPaintChrono, CPaintBase)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CPaintChrono::CPaintChrono() {
    m_uAxisType = AXIS_TYPE_CHRONO;
    uPointCount = 0;
    m_nBegPoint = 0;
    m_pFont = nullptr;
}

// Main words occupy entries 0 and 1 and second words 2 and 3, so channel c finds its pair at c and
// c + 2.
void CPaintChrono::SetData(int begin, UINT count, WORD* aMain, WORD* aSecond, WORD* bMain, WORD* bSecond) {
    m_pChrono[0] = aMain;
    m_pChrono[1] = bMain;
    m_pChrono[2] = aSecond;
    m_pChrono[3] = bSecond;
    uPointCount = count;
    m_nBegPoint = begin;
}

// Each bit of a sample word has its own row, and a set bit gives a vertical stroke at that sample.
// A channel without main words is skipped even if it has second words.
void CPaintChrono::PreparePaintPrint(CDC& dc, BYTE mode) {
    PaintGrid(&dc);
    PaintAxis(&dc);
    if (!m_bNoHeader) {
        PaintCapture(&dc);
        if (mode > 2) {
            const bool has[2] = {m_pChrono[0] != nullptr, m_pChrono[1] != nullptr};
            PaintReadOuts(&dc, m_nCursorDataRight, has);
        }
    }
    if (uPointCount == 0) return;
    if (mode != 0) PaintCursor(&dc);
    const CSize client = ClientSize();
    const int w = int(m_uPointWidth);
    for (int c = 0; c < 2; ++c) {
        const WORD* main = m_pChrono[c];
        const WORD* second = m_pChrono[c + 2];
        if (!main) continue;
        Tools tools(dc, int(m_uLW), CanalColor(c));
        const std::int64_t x0 = CanalBaseX(c) + std::int64_t(w) * m_nBegPoint;
        for (UINT j = 0; j < uPointCount; ++j) {
            const std::int64_t X = x0 + std::int64_t(w) * j;
            if (X >= client.cx - 1) break;
            if (X < CanalBaseX(c)) continue;
            int r = 0;
            for (UINT k = 0; k < m_uVertCount; ++k) {
                if (m_pVertExists && m_pVertExists[k] == 0) continue;
                // r counts only the rows that exist, so hidden rows leave no empty strip, while k
                // still selects the bit. With row 1 hidden, k = 2 is drawn in the second strip.
                // Rows beyond the end of kRowBits take up a strip but get no strokes.
                const int rowBottom = Bottom() - r++ * m_nDivHeight;
                if (k >= std::size(kRowBits)) continue;
                // A second-word bit wins over the main bit and is drawn at half height: 10 pixels
                // against 19 for a row height of 20.
                if (second && (second[j] & kRowBits[k]))
                    StrokeLine(dc, int(X), rowBottom, int(X), rowBottom - m_nDivHeight / 2);
                else if (main[j] & kRowBits[k])
                    StrokeLine(dc, int(X), rowBottom, int(X), rowBottom - (m_nDivHeight - 1));
            }
        }
    }
}

// Returns -1 when the axis type has its lowest bit clear, and 0 when there are no rows to measure.
int CPaintChrono::GetMinChronoHeight() {
    if ((m_uAxisType & 1) == 0) {
        OutputDebugString(u"GetMinChronoHeight for _TYPE_CHRONO only");
        return -1;
    }
    // Also keeps the divisor c - 1 below from being zero.
    if (m_uVertCount <= 1) return 0;
    SetExistsCount();
    const int e = int(m_uVertExists), c = int(m_uVertCount), t = m_nTextHeight;
    if (e == 0) return 0;
    // One text height per existing row, half a text height of margin, the header if positive, and
    // a small share for hidden rows. For 16 rows, 8 existing, text height 12 and header 20: 1 + 96
    // + 6 + 20 = 123.
    return int(((c - e) * 0.25 / (c - 1)) * t) + e * t + t / 2 + std::max(0, m_nHeaderHeight);
}

// ---- CPaintControl --------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPaintControl, CPaintBase)
BEGIN_MESSAGE_MAP(CPaintControl, CPaintBase)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CPaintControl::CPaintControl() {
    m_uAxisType = 9;
    uPointCount = 0;
    m_nBegPoint = 0;
    m_pFont = nullptr;
}

void CPaintControl::SetData(int begin, UINT count, BYTE* flags) {
    m_nBegPoint = begin;
    uPointCount = count;
    m_pControl = flags;
}

// The mode is ignored, so the cursor is drawn in every mode as long as there are points, even when
// the flag array is null.
void CPaintControl::PreparePaintPrint(CDC& dc, BYTE) {
    PaintGrid(&dc);
    PaintAxis(&dc);
    if (!m_bNoHeader) PaintCapture(&dc);
    if (uPointCount == 0) return;
    PaintCursor(&dc);
    if (!m_pControl) return;
    // Indexed by row. Entry 0 is never read, because row 0 takes one bit per channel instead.
    static constexpr BYTE kItemBits[5] = {0, 0x10, 0x20, 0x04, 0x08};
    const CSize client = ClientSize();
    const int w = int(m_uPointWidth), lw = int(m_uLW);
    // Draws one flag bit along a row. x0 is both the origin and the left limit, and the begin
    // offset is added inside. With a row height of 18 and rowBottom 100, a stroke runs from 96 up
    // to 84.
    auto bars = [&](int x0, BYTE bit, int rowBottom) {
        for (UINT j = 0; j < uPointCount; ++j) {
            const std::int64_t X = x0 + std::int64_t(w) * (std::int64_t(m_nBegPoint) + j);
            if (X >= client.cx - 1) break;
            if (X < x0) continue;
            if (m_pControl[j] & bit)
                StrokeLine(dc, int(X), rowBottom - m_nDivHeight / 3 + 2, int(X),
                           rowBottom - m_nDivHeight + 2);
        }
    };
    int r = 0;
    for (UINT d = 0; d < m_uVertCount; ++d) {
        if (m_pVertExists && m_pVertExists[d] == 0) continue;
        // As in the chrono widget, hidden rows take no space, and rows from 5 on take space
        // without strokes.
        const int rowBottom = Bottom() - r++ * m_nDivHeight;
        if (d == 0) {
            for (int c = 0; c < 2; ++c) {
                Tools tools(dc, lw, CanalColor(c));
                bars(CanalBaseX(c), BYTE(c == 0 ? 0x01 : 0x02), rowBottom);
            }
        } else if (d < 5) {
            Tools tools(dc, lw, m_clrAxis[m_nColorSet & 1]);
            bars(MiddleX(), kItemBits[d], rowBottom);
        }
    }
}

// Same return values as GetMinChronoHeight, but hidden rows add nothing: 5 rows at text height 12
// without a header need 60 + 6 = 66.
int CPaintControl::GetMinControlHeight() {
    if ((m_uAxisType & 1) == 0) {
        OutputDebugString(u"GetMinControlHeight for control only (but AXIS_TYPE_CHRONO)");
        return -1;
    }
    if (m_uVertCount < 2) return 0;
    SetExistsCount();
    if (m_uVertExists == 0) return 0;
    const int t = m_nTextHeight;
    return t * int(m_uVertExists) + t / 2 + std::max(0, m_nHeaderHeight);
}

// ---- CPaintPoints ---------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPaintPoints, CPaintBase)
BEGIN_MESSAGE_MAP(CPaintPoints, CPaintBase)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CPaintPoints::CPaintPoints() {
    m_bInitCursors = true;
    uPointCount = 0;
}

CPaintPoints::~CPaintPoints() { MemoHandling(false); }

// Takes the points of a single channel; the index is reduced to 0 or 1, and painting masks the
// other channel.
void CPaintPoints::SetPoints(int channel, int begin, UINT count, POINT* points) {
    m_nCanal = channel & 1;
    m_nBegPoint = begin;
    uPointCount = count;
    m_pInPoints = points;
    MemoHandling(true);
}

// Resetting the count to 1 forces a new allocation, so the buffers can shrink as well as grow.
void CPaintPoints::SetMaxPointsCount(UINT n) {
    if (m_uMemoCount > 1) m_uMemoCount = 1;
    uMaxPointsCount = n;
    MemoHandling(true);
}

void CPaintPoints::SetCursorData(CString* text) {
    m_strCursorData.Empty();
    if (text) m_strCursorData = *text;
}

// Both buffers always have the same length, m_uMemoCount. A count above kMaxPoints changes nothing
// here, and PreparePaintPrint checks the limit again before it writes.
void CPaintPoints::MemoHandling(bool allocate) {
    if (!allocate) {
        delete[] m_pPoints;
        delete[] m_pKinds;
        m_pPoints = nullptr;
        m_pKinds = nullptr;
        m_uMemoCount = 0;
        return;
    }
    const UINT n = std::max(uPointCount, uMaxPointsCount);
    if (n == 0 || n > kMaxPoints || m_uMemoCount >= n) return;
    delete[] m_pPoints;
    delete[] m_pKinds;
    m_pPoints = new POINT[n];
    CL::_CHECK_MEM(m_pPoints, 19021);
    m_pKinds = new BYTE[n];
    CL::_CHECK_MEM(m_pKinds, 19022);
    m_uMemoCount = n;
}

void CPaintPoints::PreparePaintPrint(CDC& dc, BYTE) {
    PaintGrid(&dc);
    PaintAxis(&dc);
    PaintCapture(&dc);
    if (uPointCount == 0 || !m_pInPoints) return;
    PaintMask(&dc, (m_nCanal + 1) % 2);
    MemoHandling(true);
    if (uPointCount > kMaxPoints || m_uMemoCount < uPointCount || !m_pPoints || !m_pKinds) return;
    enum : BYTE { kCross, kUp, kDown, kMinus };
    const int w = int(m_uPointWidth);
    // Start offset and shift are the same for every point, so they are summed once, in 64 bits.
    const std::int64_t shift = ShiftPx(0) + std::int64_t(w) * m_nBegPoint;
    const int base = IsTimeFormat() ? m_nAxisShiftX + int(m_uLW) + 1 : MiddleX();
    const int header = m_nHeaderHeight, clientH = ClientSize().cy;
    for (UINT i = 0; i < uPointCount; ++i) {
        const std::int64_t y = m_pInPoints[i].y;
        BYTE mark;
        int Y;
        // Values at or below zero sit on the bottom line with a downward mark, and the gap value
        // sits at the header with an upward one.
        if (y <= 0) {
            mark = kDown, Y = m_nGraphHeight + header;
        } else if (y == kGap) {
            mark = kUp, Y = header;
        } else {
            std::int64_t h;
            // The band a value falls in selects the mark, and the band's start is subtracted to
            // get the height: 40000 gives an upward mark at height 7233, 70000 a cross at 4466,
            // and 100000 a minus at 1699.
            if (y < 32767) mark = kCross, h = y;
            else if (y < 65534) mark = kUp, h = y - 32767;
            else if (y < 98301) mark = kCross, h = y - 65534;
            else mark = kMinus, h = y - 98301;
            Y = Clamp64(Bottom() - h, INT32_MIN / 2, clientH - 1);
            // A point above the graph is held at the header line and its mark becomes an upward
            // one, whatever its band was.
            if (Y < header) Y = header, mark = kUp;
        }
        // Points outside the view are kept, so index i matches the input. Half the int range
        // leaves room for adding the mark size to X.
        m_pPoints[i] = POINT{Clamp64(base + std::int64_t(w) * m_pInPoints[i].x + shift, INT32_MIN / 2, INT32_MAX / 2), Y};
        m_pKinds[i] = mark;
    }
    const COLORREF colour = CanalColor(m_nCanal);
    Tools tools(dc, 1, colour, true);
    constexpr int s = 4;
    for (UINT i = 0; i < uPointCount; ++i) {
        const int X = m_pPoints[i].x, Y = m_pPoints[i].y;
        switch (m_pKinds[i]) {
        case kCross:
            StrokeLine(dc, X, Y - s, X, Y + s);
            StrokeLine(dc, X - s, Y, X + s, Y);
            break;
        case kMinus:
            StrokeLine(dc, X - (s - 1), Y - 1, X + (s - 1), Y - 1);
            StrokeLine(dc, X - (s - 1), Y, X + (s - 1), Y);
            break;
        // Upward and downward marks share the stem and the triangle's base at Y and differ only in
        // the tip: for Y = 100 it is at 96 or 104.
        default: {
            StrokeLine(dc, X, Y - s, X, Y + s);
            const int tip = m_pKinds[i] == kUp ? Y - s : Y + s;
            const POINT tri[3] = {{X, tip}, {X - s, Y}, {X + s, Y}};
            dc.Polygon(tri, 3);
            break;
        }
        }
    }
}
