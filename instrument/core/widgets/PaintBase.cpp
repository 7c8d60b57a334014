/*
 * Draws the common parts of a graph (grid, axes, labels, cursors and masks) and turns mouse
 * presses into cursor, step and hold messages. Setters store the inputs, and SetXYParam derives
 * from them the graph size, grid step and line spacing that drawing and hit tests read. OnPaint
 * renews these values, places the cursors once and copies a picture built by PaintMemory, whose
 * drawing step PreparePaintPrint is empty in this class. m_uCursorState decides where the cursor
 * stands and what a press does. Layout does nothing until Create has set the header height and
 * SetAxisShift the margins.
 */
#include "PaintBase.h"

#include "CL.h"
#include "RecordStart.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

namespace {

// Marks a left margin that has not been set; layout and the drawing of grid, axis, caption, cursor
// and mask return early on it.
constexpr long kUnsetShift = long(0x80000000);
constexpr DWORD kNoPress = 0xFFFFFFFF;
// Time stamp of the last move any painter processed.
DWORD s_dwLastMove = 0;


// Seconds per grid step of the time formats, 0 for value formats.
int TimeUnit(int format) {
    // FormatXLabel relies on the zero to tell a number from a clock time.
    switch (format) {
    case 0: case 100: return 1;
    case 1: case 103: return 60;
    case 2: case 105: return 900;
    case 3: case 106: return 3600;
    case 4: case 5: case 108: return 86400;
    case 101: return 5;
    case 102: return 15;
    case 104: return 300;
    case 107: return 14400;
    default: return 0;
    }
}

void Line(CDC* dc, int x1, int y1, int x2, int y2) {
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

} // namespace

IMPLEMENT_DYNCREATE(CPaintBase, CWnd)

BEGIN_MESSAGE_MAP(CPaintBase, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_SIZE()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CPaintBase::CPaintBase() { DefaultData(); }

CPaintBase::~CPaintBase() { delete[] m_pMaskBuf; }

// The stamp is shared by all painters. Clearing it lets the next mouse move pass the 200 ms limit
// in OnMouseMove.
void CPaintBase::ResetMoveStamp() { s_dwLastMove = 0; }

// Runs in the constructor and again in Create, so a font, margin, caption or mask set before
// Create is lost. Members not named here, such as the point width, keep their values.
void CPaintBase::DefaultData() {
    m_nActiveCursor = 0;
    m_nCursorCount = 1;
    m_bPaintScale = true;
    uMaxPointsCount = 0;
    m_bAutoMaxPoints = true;
    m_bTimeMarker = false;
    m_bHalfYStep = true;
    m_bYLog = false;
    m_uPaintCursor = 3;
    m_clrAxis[0] = 0xDFDFDF, m_clrAxis[1] = 0x7F7F7F;
    m_clrGrid[0] = 0x7F7F7F, m_clrGrid[1] = 0xDFDFDF;
    m_clrCapture[0] = 0xFFFFFF, m_clrCapture[1] = 0x000000;
    m_clrCursor[0] = 0xFFFFFF, m_clrCursor[1] = 0x000000;
    m_uVertExists = 0;
    m_pVertExists = nullptr;
    m_nColorSet = 0;
    m_nAxisShiftX = kUnsetShift;
    m_strAxisX.Empty();
    m_nGridX = m_nGridY = 1;
    m_nAnchor = 0;
    m_dStartX = 0.0;
    m_nFormatX = 0;
    m_nHeaderHeight = -1;
    m_uCursorState = 1;
    m_uPBTimer = m_uEVTimer = 0;
    m_dwPressTick = kNoPress;
    m_bMouseMove = false;
    m_strCursor[0].Empty();
    m_strCursor[1].Empty();
    m_pFont = nullptr;
    m_strCapture.Empty();
    m_nHoldPoint = -1;
    m_nLinesY = 0;
    m_dGridStepPx = 0.0;
    m_nDivHeight = 0;
    m_dXShift[0] = m_dXShift[1] = 0.0;
    m_nMaskCount = 0;
    m_ppMask = nullptr;
    delete[] m_pMaskBuf;
    m_pMaskBuf = nullptr;
    m_nMaskBufSize = 0;
    m_bMaskType = false;
    m_uMaskFlags = 0;
}

BOOL CPaintBase::Create(LPCWSTR name, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    DefaultData();
    const BOOL ok = CWnd::Create(nullptr, name, style | 0x5000000E, rect, parent, id);
    if (ok) {
        CClientDC dc(this);
        m_nTextHeight = dc.GetTextExtent(u"0Y", 2).cy;
    }
    // A window name starting with a minus sign drops the title row. This also changes the mouse
    // handling: a press then steps the graph at once and does not pick a point.
    m_bNoHeader = name && name[0] == u'-';
    m_nHeaderHeight = m_bNoHeader ? 0 : 17;
    return ok;
}

// ---- setters ------------------------------------------------------------------

void CPaintBase::SetColorsAndLW(DWORD* back, tagTwoCanalColors* colors, UINT lw) {
    // A null pointer keeps the colours in force. The two backgrounds belong to colour sets 0 and
    // 1, chosen by m_nColorSet.
    if (back) m_clrBack[0] = back[0], m_clrBack[1] = back[1];
    if (colors) m_clrCanal = *colors;
    m_uLW = lw;
    SetXYParam();
}

#ifdef Q5_DESKTOP
// The former colours are overwritten and not saved, so the caller must keep them and hand them to
// RestoreColors.
void CPaintBase::SetMonochromeColors(UINT lw) {
    DWORD back[2] = {0xFFFFFF, 0xFFFFFF};
    tagTwoCanalColors black{0x000000, 0x000000, 0x000000, 0x7F7F7F};
    SetColorsAndLW(back, &black, lw);
    m_nColorSet = 1;
}

void CPaintBase::RestoreColors(DWORD* back, tagTwoCanalColors* colors, UINT lw, bool darkScheme) {
    SetColorsAndLW(back, colors, lw);
    m_nColorSet = darkScheme ? 0 : 1;
    if (m_hWnd) Invalidate();
}
#endif

void CPaintBase::SetLW(UINT lw) {
    m_uLW = lw;
    SetXYParam();
}

void CPaintBase::SetExternalFont(CFont* font) {
    m_pFont = font;
    CDC* dc = m_hWnd ? GetDC() : nullptr;
    // Without a window the text is measured in a memory context of the screen.
    CDC screen;
    if (!dc) {
        screen.CreateCompatibleDC(nullptr);
        dc = &screen;
    }
    CFont* old = font ? dc->SelectObject(font) : nullptr;
    int h = dc->GetTextExtent(u"0Y", 2).cy;
    if (old) dc->SelectObject(old);
    if (dc != &screen) ReleaseDC(dc);
    // The correction depends on the axis type, so SetAxisType has to come before this call. A
    // measured height of 16 becomes 12 for type 9 and 13 for type 1.
    if (m_uAxisType == 9)
        h = int(h * 0.8);
    else if (m_uAxisType == 1)
        h -= 3;
    m_nTextHeight = h;
}

void CPaintBase::SetAxisType(UINT type, UINT count, CString* names, UINT* exists) {
    m_uAxisType = type;
    m_uVertCount = count;
    // Names and flags are kept by pointer and read again at each paint, so the caller's arrays
    // must stay alive.
    m_pVertNames = names;
    m_pVertExists = exists;
    if (type & 1) SetExistsCount();
}

void CPaintBase::SetExistsCount() {
    // Counting starts at the full number and takes off the zero flags: 1, 0, 1, 1, 0 leaves 3.
    // After changing flags the caller must call this again, or the row height no longer fits the
    // rows drawn.
    m_uVertExists = m_uVertCount;
    if ((m_uAxisType & 1) && m_pVertExists)
        for (UINT i = 0; i < m_uVertCount; ++i)
            if (m_pVertExists[i] == 0) --m_uVertExists;
    SetXYParam();
}

void CPaintBase::SetAxisShift(long x, long y) {
    m_nAxisShiftX = x;
    m_nAxisShiftY = y;
    // Only the size is renewed here; the grid step and line spacing follow at the next SetXYParam,
    // at the latest in OnPaint.
    SetXYSize();
}

int CPaintBase::VertNamesWidth() {
    if (!m_pVertNames) return 0;
    // Measured as drawn: in a memory context with the painter's font.
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr)) return 0;
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    int widest = 0;
    for (UINT i = 0; i < m_uVertCount; ++i)
        widest = std::max(widest, int(dc.GetTextExtent(m_pVertNames[i]).cx));
    if (old) dc.SelectObject(old);
    return widest;
}

void CPaintBase::SetAxisData(CString caption, UINT pointWidth, double gridStep, UINT divY, double stepValue) {
    m_strAxisX = caption;
    // At least one pixel, because SetXYParam and CursorX divide by the point width.
    m_uPointWidth = std::clamp<UINT>(pointWidth, 1, kMaxPointWidth);
    m_dGridStepX = gridStep;
    m_uDivY = divY;
    m_dStepValueX = stepValue;
    SetXYParam();
}

void CPaintBase::SetAxisX(UINT pointWidth, double gridStep, double stepValue) {
    m_uPointWidth = std::clamp<UINT>(pointWidth, 1, kMaxPointWidth);
    m_dGridStepX = gridStep;
    m_dStepValueX = stepValue;
    SetXYParam();
}

void CPaintBase::SetStartPointX(double start, int format, int anchor) {
    m_dStartX = start;
    m_nFormatX = format;
    m_nAnchor = anchor;
}

void CPaintBase::SetYLog(bool on) {
    m_bYLog = on;
    // PaintGrid gives a logarithmic axis its own lines inside a decade, so half steps are switched
    // off. Switching the logarithm off does not bring them back.
    if (on) m_bHalfYStep = false;
}

void CPaintBase::SetCursorCount(int n) {
    if (n == 1 || n == 2) m_nCursorCount = n;
}

void CPaintBase::SetActiveCursor(int n) {
    if (n >= 0 && n < m_nCursorCount) m_nActiveCursor = n;
}

void CPaintBase::SetGraphCapture(CString* text) { m_strCapture = text ? *text : CString(); }

void CPaintBase::SetCursorData(CString* a, CString* b) {
    m_strCursor[0].Empty();
    m_strCursor[1].Empty();
    if (a) m_strCursor[0] = *a;
    if (b) m_strCursor[1] = *b;
}

int CPaintBase::MaskBufferSize() const {
    // Sized to the longest line plus the three points a filled area appends.
    int longest = 16;
    // The cap keeps a huge count inside the range of int. A longest line of 40 points gives 43
    // entries.
    for (int i = 0; m_pMaskPoints && i < m_nMaskCount; ++i)
        longest = std::max(longest, int(std::min<UINT>(m_pMaskPoints[i], 1u << 20)));
    return longest + 3;
}

void CPaintBase::SetMask(int count, UINT* points, tagDPoint** lines, int lw) {
    m_nMaskLW = lw;
    m_ppMask = lines;
    m_pMaskPoints = points;
    // The buffer is rebuilt here when the number of lines changes. If just the lines grow longer,
    // PaintMask enlarges it before drawing.
    if (count != m_nMaskCount) {
        delete[] m_pMaskBuf;
        m_pMaskBuf = nullptr;
        m_nMaskBufSize = 0;
        m_nMaskCount = std::max(0, count);
        MemoHandlingMask(true);
    }
    // Types are switched off with each new mask, so SetMaskTypes has to be called after SetMask.
    m_bMaskTypes = false;
}

void CPaintBase::SetMaskTypes(int, UINT* kinds) {
    m_bMaskTypes = kinds != nullptr;
    m_pMaskTypes = kinds;
}

void CPaintBase::MemoHandlingMask(bool allocate) {
    if (m_nMaskCount == 0) return;
    if (!allocate) {
        delete[] m_pMaskBuf;
        m_pMaskBuf = nullptr;
        m_nMaskBufSize = 0;
        return;
    }
    const int need = MaskBufferSize();
    // A buffer that is large enough is used again, so repeated paints do not allocate.
    if (m_pMaskBuf && m_nMaskBufSize >= need) return;
    delete[] m_pMaskBuf;
    m_pMaskBuf = new POINT[std::size_t(need)];
    CL::_CHECK_MEM(m_pMaskBuf, 19017);
    m_nMaskBufSize = need;
}

// ---- layout -------------------------------------------------------------------

CSize CPaintBase::ClientSize() const {
    if (!m_hWnd) return CSize(0, 0);
    CRect r;
    GetClientRect(&r);
    return CSize(r.Width(), r.Height());
}

void CPaintBase::SetXYSize() {
    if (!m_hWnd || m_nHeaderHeight < 0 || m_nAxisShiftX == kUnsetShift) return;
    const CSize c = ClientSize();
    // A client area lower than the title row has no graph height; the width keeps its last value.
    if (c.cy < m_nHeaderHeight) {
        m_nGraphHeight = 0;
        return;
    }
    // Three more pixels stay free vertically. A client of 200 by 120 with header 17 and margins 30
    // and 15 gives a graph of 170 by 85.
    m_nGraphHeight = std::max(0L, c.cy - m_nHeaderHeight - m_nAxisShiftY - 3);
    m_nGraphWidth = std::max(0L, c.cx - m_nAxisShiftX);
}

void CPaintBase::SetXYParam() {
    if (!m_hWnd || m_nHeaderHeight < 0 || m_nAxisShiftX == kUnsetShift) return;
    if (m_nGraphWidth < 0 || m_nGraphWidth > 100000) return;
    SetXYSize();
    const int w = int(m_uPointWidth);
    if (m_bAutoMaxPoints && m_nGraphWidth > 0 && w > 0)
        uMaxPointsCount = UINT(std::max(0, m_nGraphWidth / w - 1));
    if (m_dGridStepX != 0) {
        m_dGridStepPx = w * m_dGridStepX;
        // The limit of a million keeps a tiny grid step from overflowing the int. With 4 pixels a
        // point and a step of 10 points, the grid is 40 pixels apart and 170 pixels hold 4 steps.
        m_nStepsX = m_dGridStepPx > 0 ? int(std::min(m_nGraphWidth / m_dGridStepPx, 1e6)) : 0;
    }
    if (m_uDivY != 0) {
        if (m_uAxisType == 2 || m_uAxisType == 4) {
            m_nDivHeight = m_nGraphHeight / int(m_uDivY);
            m_nLinesY = int(m_uDivY) + 1;
        } else if ((m_uAxisType & 1) && m_uVertExists != 0) {
            // The height is shared among the rows that exist, while the line count covers all
            // names; PaintAxis skips the absent ones.
            m_nDivHeight = m_nGraphHeight / int(m_uVertExists);
            m_nLinesY = int(m_uVertCount) + 1;
        }
    }
    // Integer division leaves a remainder, so the height is cut to whole divisions and the top
    // line falls on the graph's edge: 85 pixels in 4 divisions give 21 each and a height of 84.
    // Named rows keep the remainder.
    if ((m_uAxisType & 1) == 0 && m_nLinesY >= 2) m_nGraphHeight = m_nDivHeight * (m_nLinesY - 1);
}

int CPaintBase::AnchorColumn() const {
    if (m_uCursorState == 3)
        return m_nAnchor;
    // State 2 adds one to the anchor, so an anchor of 0 gives the middle column in state 2 and the
    // last data point in state 1. An anchor of -1 in state 2 also leads to the last point. With 41
    // points the middle is column 20.
    if (m_nAnchor + (m_uCursorState == 2 ? 1 : 0) != 0)
        return (int(uMaxPointsCount) - 1) / 2;
    return int(uPointCount) - 1;
}

int CPaintBase::AnchorX() const {
    // The product is formed in 64 bits and then limited, so a large column cannot wrap around to a
    // position inside the graph.
    return int(std::clamp<std::int64_t>(MiddleX() + std::int64_t(m_uPointWidth) * AnchorColumn(), m_nAxisShiftX + 1,
                                        INT32_MAX / 2));
}

double CPaintBase::FirstGridX() const {
    const double ref = AnchorX();
    if (m_dGridStepPx <= 0) return ref;
    // Goes back from the anchor in whole steps to a position above zero and at most one step: from
    // 130 with a step of 40, three steps lead to 10. Grid lines and labels thus share the anchor's
    // raster, and callers skip what lies left of the axis.
    const double steps = std::max(0.0, std::ceil(ref / m_dGridStepPx) - 1);
    return ref - steps * m_dGridStepPx;
}

int CPaintBase::ColumnX(UINT column) const {
    return int(std::clamp<std::int64_t>(MiddleX() + std::int64_t(m_uPointWidth) * column, m_nAxisShiftX + 1,
                                        INT32_MAX / 2));
}

int CPaintBase::CursorX(int x) const {
    if (m_uPointWidth == 0) return -1;
    // Half a line width, or one and a half for value formats, is taken off with the margin. With
    // margin 30, line width 2, a value format and 4 pixels a point, x = 45 gives (45 - 33) / 4 =
    // 3.
    const int offset = int(IsTimeFormat() ? m_uLW / 2 : m_uLW * 3 / 2) + m_nAxisShiftX;
    // Must be tested before dividing, since a small negative distance would round to column 0.
    if (x < offset) return -1;
    return (x - offset) / int(m_uPointWidth);
}

bool CPaintBase::IsValidPoint(int point) const {
    // The sum is formed in 64 bits so that a large start and count cannot overflow.
    return point >= 0 && point >= m_nBegPoint && std::int64_t(point) < std::int64_t(m_nBegPoint) + uPointCount;
}

bool CPaintBase::InDataColumns(int x) const {
    // Tests the pixel against the end of the data. The mouse code asks this together with
    // IsValidPoint, which tests the column number.
    return x > m_nAxisShiftX &&
           std::int64_t(x) < m_nAxisShiftX + std::int64_t(m_uPointWidth) * (std::int64_t(m_nBegPoint) + uPointCount);
}

int CPaintBase::RoundPx(double v) {
    // NaN becomes 0, and the limit below keeps the conversion defined, as a double outside the
    // range of int has no defined result. Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (!(v == v)) return 0;
    v = std::clamp(v, -1e9, 1e9);
    return int(v < 0 ? v - 0.5 : v + 0.5);
}

int CPaintBase::CanalBaseX(int c) const {
    if (!IsTimeFormat()) return MiddleX();
    const int lw = int(m_uLW);
    // In time formats the two channels stand side by side around the middle: with line width 2,
    // channel 0 lies one pixel left of it and channel 1 two pixels right.
    return c == 0 ? MiddleX() - (lw + 1) / 2 : MiddleX() + lw / 2 + 1;
}

void CPaintBase::PaintReadOuts(CDC* dc, int rightMargin, const bool hasData[2]) {
    if (!m_hWnd || !IsWindowVisible()) return;
    CFont* old = m_pFont ? dc->SelectObject(m_pFont) : nullptr;
    dc->SetBkColor(m_clrBack[m_nColorSet & 1]);
    int x = ClientSize().cx - rightMargin;
    // Written from right to left, so channel 1 stands outermost. A channel without text or data
    // takes no room, and 6 pixels separate the two texts.
    for (int c = 1; c >= 0; --c) {
        if (m_strCursor[c].IsEmpty() || !hasData[c]) continue;
        const int tw = dc->GetTextExtent(m_strCursor[c]).cx;
        dc->SetTextColor(CanalColor(c));
        dc->TextOut(x - 1 - tw, 0, m_strCursor[c]);
        x -= tw + 6;
    }
    if (old) dc->SelectObject(old);
}

COLORREF CPaintBase::CanalColor(int c) const {
    // The colour set picks the pair and the channel the member of it: set 1 with channel 0 gives
    // 2, which is crB1.
    switch (2 * (m_nColorSet & 1) + (c & 1)) {
    case 0: return m_clrCanal.crA1;
    case 1: return m_clrCanal.crA2;
    case 2: return m_clrCanal.crB1;
    default: return m_clrCanal.crB2;
    }
}

// ---- drawing ------------------------------------------------------------------

void CPaintBase::PreparePaintPrint(CDC&, BYTE) {}

bool CPaintBase::PaintMemory(CDC* like, BYTE mode, const std::function<void(CDC&, CSize)>& use) {
    const CSize c = ClientSize();
    if (!like || c.cx <= 0 || c.cy <= 0) return false;
    CDC mem;
    if (!mem.CreateCompatibleDC(like)) return false;
    CBitmap bmp;
    if (!bmp.CreateCompatibleBitmap(like, c.cx, c.cy)) return false;
    CBitmap* oldBmp = mem.SelectObject(&bmp);
    CFont* oldFont = m_pFont ? mem.SelectObject(m_pFont) : nullptr;
    mem.FillSolidRect(0, 0, c.cx, c.cy, m_clrBack[m_nColorSet & 1]);
    PreparePaintPrint(mem, mode);
    // The callback must copy what it needs, because the bitmap is gone when this method returns.
    // It is not called when false is returned.
    use(mem, c);
    // Font and bitmap are taken out before the bitmap and the context are destroyed, which happens
    // in that order at the end of the scope.
    if (oldFont) mem.SelectObject(oldFont);
    mem.SelectObject(oldBmp);
    return true;
}

void CPaintBase::CurvePolyline(CDC& dc, const POINT* points, int count, int width, COLORREF colour) {
    // While lines are being kept, nothing is drawn and the points are copied with their width and
    // colour. Otherwise width and colour are not used, and the pen already selected by the caller
    // decides.
    if (m_pKeptLines)
        m_pKeptLines->push_back(KeptLine{std::vector<POINT>(points, points + count), width, colour});
    else
        dc.Polyline(points, count);
}

void CPaintBase::RePaint(CDC* dc, int x, int y) {
    PaintMemory(dc, m_uPaintCursor, [&](CDC& mem, CSize c) { dc->BitBlt(x, y, c.cx, c.cy, &mem, 0, 0, SRCCOPY); });
}

void CPaintBase::PlaceCursorsOnce() {
    if (!m_bInitCursors) return;
    // With 120 points the single cursor goes to column 60, and two cursors go to 50 and 70. Once
    // SendCursorState or a cursor message has set a position, the flag is clear and this leaves it
    // alone.
    const UINT c = (uMaxPointsCount + 1) / 2;
    if (m_nCursorCount == 1) {
        m_uCursorPos[0] = c;
    } else {
        const UINT d = uMaxPointsCount / 12;
        m_uCursorPos[0] = c - d;
        m_uCursorPos[1] = c + d;
    }
    m_bInitCursors = false;
}

void CPaintBase::OnPaint() {
    CPaintDC dc(this);
    if (m_uPointWidth == 0) return;
    // Has to come before the cursors are placed, since it computes uMaxPointsCount.
    SetXYParam();
    PlaceCursorsOnce();
    RePaint(&dc, 0, 0);
}

void CPaintBase::PaintGrid(CDC* dc) {
    if (m_dGridStepPx == 0 || m_nAxisShiftX == kUnsetShift) return;
    const int set = m_nColorSet & 1;
    CPen pen(PS_SOLID, 1, m_clrGrid[set]);
    CPen* old = dc->SelectObject(&pen);
    const int left = m_nAxisShiftX, header = m_nHeaderHeight, height = m_nGraphHeight, width = m_nGraphWidth;
    const int clientW = ClientSize().cx;
    int top = 100;
    if (m_nGridY > 0 && width > 0) {
        int n = 0, q = 1;
        if (m_uAxisType & 1) {
            n = int(m_uVertExists);
        } else if (m_uAxisType == 2) {
            n = m_nLinesY - 1;
            // Half lines are added when a division is higher than the text by more than two
            // pixels: the number of lines doubles and q halves their distance.
            if (m_bHalfYStep && m_nDivHeight > m_nTextHeight + 2) n *= 2, q = 2;
        } else if (m_uAxisType == 4) {
            n = m_nLinesY - 1;
            if (m_nDivHeight >= 40) n *= 5, q = 5;
        }
        for (int k = 0; k <= n; ++k) {
            const int yk = Bottom() - (k * m_nDivHeight) / q;
            top = std::min(top, yk);
            // The highest line is recorded before this test, because the vertical lines need it
            // even when the horizontal ones are not drawn.
            if (!m_bPaintScale) continue;
            if (m_uAxisType == 4 && k == 0) Line(dc, left + 1, yk, clientW - 1, yk);
            for (int j = 0; j <= (m_bYLog ? 8 : 0); ++j) {
                // A logarithmic axis gets lines at 1 to 9 inside each decade; in a division of 40
                // pixels the line for 2 lies 12 pixels above the one for 1.
                const int y = RoundPx(yk - m_nDivHeight * std::log10(j + 1.0));
                if (y >= header) Line(dc, left + 1, y, clientW - 1, y);
            }
        }
    }
    if (m_nGridX > 0 && height > 0 && m_dGridStepPx > 0 && width / m_dGridStepPx < 100000) {
        // Starts one step before the first line, so that the inner lines of a logarithmic decade
        // that begins left of the graph still appear. What falls outside is dropped below.
        for (double x = FirstGridX() - m_dGridStepPx; x < left + width; x += m_dGridStepPx)
            for (int j = 0; j <= (m_nFormatX == -4 ? 8 : 0); ++j) {
                const int X = RoundPx(x + m_dGridStepPx * std::log10(j + 1.0));
                if (X >= left && X < left + width) Line(dc, X, height + header, X, top);
            }
    }
    dc->SelectObject(old);
}

void CPaintBase::FormatXLabel(double v, int k, CString& text) const {
    text.Empty();
    const int r = RoundPx(v);
    const int unit = TimeUnit(m_nFormatX);
    if (unit != 0) {
        // The record r columns from the reference one; an E1 level's records
        // begin where its own rule puts them (a whole-session record with the
        // session).
        const std::int64_t offset = m_nFormatX >= 0 && m_nFormatX < E1_LEVELS
                                        ? E1RecordStartSeconds(m_nFormatX, r, false)
                                        : std::int64_t(r) * unit;
        // m_dStartX counts seconds from 1000000000 in Unix time, and the label shows local time.
        const std::time_t t = std::time_t(1000000000LL + std::int64_t(m_dStartX) + offset);
        std::tm tm{};
        localtime_r(&t, &tm);
        switch (m_nFormatX) {
        case 0: case 100: text.Format(u"%2d", tm.tm_sec); break;
        case 1: case 103: text.Format(u"%2d", tm.tm_min); break;
        case 3: case 106: case 107: text.Format(u"%2d", tm.tm_hour); break;
        case 4: case 5: case 108: text.Format(u"%2d", tm.tm_mday); break;
        case 2: case 105: case 104:
            // Labels of two parts are wide, so every second grid line gets one; an empty text is
            // drawn as nothing.
            if (k % 2 == 0) text.Format(u"%.2d:%.2d", tm.tm_hour, tm.tm_min);
            break;
        case 101: case 102:
            if (k % 2 == 0) text.Format(u"%.2d:%.2d", tm.tm_min, tm.tm_sec);
            break;
        default: break;
        }
        return;
    }
    const double value = m_dStartX + v;
    switch (m_nFormatX) {
    case -1: text.Format(u"%4d", int(m_dStartX) + r); break;
    // A value below zero leaves the label empty.
    case -2: if (value >= 0) text.Format(u"%6.2f", value); break;
    case -3: if (value >= 0) text.Format(u"%6.1f", value); break;
    case -5: if (value >= 0) text.Format(u"%6.3f", value); break;
    case -4:
        // The axis carries exponents: 2 is written as 100, and 2.477 as 300.
        if (value >= 0 && value < 9.5) text.Format(u"%d", int(std::pow(10.0, value) + 0.5));
        break;
    default: break;
    }
}

void CPaintBase::PaintAxis(CDC* dc) {
    if (m_nAxisShiftX == kUnsetShift) return;
    const int set = m_nColorSet & 1;
    const int left = m_nAxisShiftX, header = m_nHeaderHeight, height = m_nGraphHeight, width = m_nGraphWidth;
    const CSize client = ClientSize();
    // Type 4 has its horizontal axis in the middle of the graph, the other types at the bottom.
    const int N = m_uAxisType == 4 ? header + height / 2 : Bottom();
    const CSize caption = dc->GetTextExtent(m_strAxisX);
    // If the caption does not fit the window, the axes are left out as a whole.
    if (m_nAxisShiftY > 1 && (client.cx < caption.cx || client.cy < caption.cy)) return;
    CPen pen(PS_SOLID, 1, m_clrAxis[set]);
    CPen* old = dc->SelectObject(&pen);
    dc->SetTextColor(m_clrAxis[set]);
    dc->SetBkColor(m_clrBack[set]);
    Line(dc, left, N, client.cx - 2, N);
    if (m_nAxisShiftY > 1) dc->TextOut(client.cx - caption.cx - 2, N + 1, m_strAxisX);
    if (left > 0) Line(dc, left, client.cy - m_nAxisShiftY, left, header);

    if (m_nStepsX != 0 && m_nAxisShiftY > 1 && m_dGridStepPx > 0 && width / m_dGridStepPx < 100000) {
        const double xref = AnchorX();
        bool placed = false;
        int prevRight = 0, k = 0;
        CString text;
        // A label ends a space's width before the unit, or "9 с" reads "9с".
        const int unitLeft = client.cx - caption.cx - 2 - dc->GetTextExtent(CString(u" ")).cx;
        for (double x = FirstGridX(); x < left + width; x += m_dGridStepPx, ++k) {
            // On a logarithmic axis a decade gets a second label at 3, which lies log10(3), about
            // 0.477, of a step further right.
            const double offsets[2] = {0.0, m_dGridStepPx * std::log10(3.0)};
            for (int o = 0; o < (m_nFormatX == -4 ? 2 : 1); ++o) {
                // Steps are counted from the anchor, so the label there shows m_dStartX itself and
                // labels to its left go below it.
                const double s = (x - xref) / m_dGridStepPx;
                FormatXLabel(s * m_dStepValueX + offsets[o] / m_dGridStepPx, k, text);
                const int X = RoundPx(x + offsets[o]);
                const int extent = dc->GetTextExtent(text).cx, half = extent / 2;
                if (X < left || X >= left + width - half - caption.cx) continue;
                if (caption.cx > 0 && X - half + extent > unitLeft) continue;
                // A label that would touch the one before it is left out together with its tick,
                // so dense grids thin out by themselves.
                if (placed && X - half <= prevRight + 2) continue;
                dc->TextOut(X - half, N + 1, text);
                Line(dc, X, N, X, N + 3);
                prevRight = X + half;
                placed = true;
            }
        }
    }

    if (m_nLinesY != 0 && left > 0) {
        auto label = [&](int y, int textTop, const CString* name) {
            if (!m_bPaintScale) return;
            Line(dc, left, y, left - 3, y);
            // Right-aligned left of the axis; a label wider than the margin
            // starts at the left edge rather than losing its first letters.
            if (name) dc->TextOut(std::max(0, int(left - dc->GetTextExtent(*name).cx - 3)), textTop, *name);
        };
        if (m_uAxisType == 2 || m_uAxisType == 4) {
            bool placed = false;
            int lastY = 0;
            for (int i = 0; i < m_nLinesY; ++i) {
                const int y = Bottom() - i * m_nDivHeight;
                // Labels are taken from the bottom up and skipped when closer than a text height:
                // with divisions of 10 and a height of 14, every second line is labelled.
                if (placed && lastY - y < m_nTextHeight) continue;
                const CString* name = m_pVertNames && UINT(i) < m_uVertCount ? &m_pVertNames[i] : nullptr;
                label(y, y - m_nTextHeight / 2 - m_nTextHeight / 3, name);
                lastY = y;
                placed = true;
            }
        } else if (m_uAxisType & 1) {
            // Counts just the rows that exist, so an absent name leaves no gap and the rows match
            // the spacing from SetXYParam.
            int r = 0;
            for (int i = 1; i < m_nLinesY && UINT(i) <= m_uVertCount; ++i) {
                if (m_pVertExists && m_pVertExists[i - 1] == 0) continue;
                const int y = Bottom() - r * m_nDivHeight;
                const CString* name = m_pVertNames ? &m_pVertNames[i - 1] : nullptr;
                label(y, y - m_nDivHeight / 4 - 2 * (m_nTextHeight / 2) + 2, name);
                ++r;
            }
        }
    }
    dc->SelectObject(old);

    // Repaints in the grid colour those parts of the axis that have no data: before m_nBegPoint
    // and after the last point. It must follow the axis line to show on it.
    if (m_bTimeMarker) {
        CPen grid(PS_SOLID, 1, m_clrGrid[set]);
        old = dc->SelectObject(&grid);
        const int w = int(m_uPointWidth);
        if (m_nBegPoint > 0) Line(dc, left, N, left + w * m_nBegPoint + w / 2, N);
        const std::int64_t end = left + std::int64_t(w) * (m_nBegPoint + std::int64_t(uPointCount));
        if (end < left + width) Line(dc, int(end), N, left + width, N);
        dc->SelectObject(old);
    }
}

void CPaintBase::PaintCapture(CDC* dc) {
    if (m_nAxisShiftX == kUnsetShift) return;
    const int set = m_nColorSet & 1;
    dc->SetTextColor(m_clrCapture[set]);
    dc->SetBkColor(m_clrBack[set]);
    dc->TextOut(m_nAxisShiftX + 1, 0, m_strCapture);
}

void CPaintBase::PaintCursor(CDC* dc) {
    if (m_uPaintCursor == 0 || m_nAxisShiftX == kUnsetShift) return;
    const int set = m_nColorSet & 1;
    // State 1 shows one cursor, on the last data point. State 2 puts it on the middle column, and
    // state 3 uses the stored positions.
    const int n = m_uCursorState == 1 ? 1 : m_nCursorCount;
    // The line reaches up into the title row: with a header of 17 it starts at y = 13.
    const int top = (2 * m_nHeaderHeight) / 3 + 2, bottom = m_nGraphHeight + m_nHeaderHeight;
    for (int i = 0; i < n && i < 2; ++i) {
        UINT column;
        if (m_uCursorState == 3)
            column = m_uCursorPos[i];
        else if (m_uCursorState == 2)
            column = UINT(std::max(0, (int(uMaxPointsCount) - 1) / 2));
        else
            column = uPointCount ? uPointCount - 1 : 0;
        const int x = ColumnX(std::min<UINT>(column, 0x100000));
        CPen pen;
        if (i == 0) {
            pen.CreatePen(PS_SOLID, 1, m_clrCursor[set]);
        } else {
            LOGBRUSH lb{BS_SOLID, m_clrCursor[set], 0};
            // The second cursor is told apart by its dashes, 21 on and 2 off.
            const DWORD dashes[2] = {21, 2};
            pen.CreatePen(PS_USERSTYLE | PS_GEOMETRIC, 1, &lb, 2, dashes);
        }
        CPen* old = dc->SelectObject(&pen);
        Line(dc, x, top, x, bottom);
        dc->SelectObject(old);
    }
}

void CPaintBase::PaintMask(CDC* dc, int c) {
    if (m_nMaskCount <= 0 || !m_ppMask || !m_pMaskPoints || m_nAxisShiftX == kUnsetShift) return;
    // The lines belong to the caller and may have grown since SetMask, so the buffer size is
    // checked again.
    MemoHandlingMask(true);
    if (!m_pMaskBuf) return;
    const int set = m_nColorSet & 1;
    const int w = int(m_uPointWidth);
    const int shift = ShiftPx(c);
    COLORREF colour = CanalColor(c);
    if (m_uMaskFlags & 1) {
        const COLORREF back = m_clrBack[set];
        COLORREF mixed = 0;
        for (int s = 0; s < 24; s += 8) {
            const UINT b = (back >> s) & 0xFF, f = (colour >> s) & 0xFF;
            // Flag 1 blends the colour with the background, weighted three to one for the colour
            // in set 0 and for the background in set 1. A black curve on white in set 1 gives 3 *
            // 255 / 4 = 191 for each part.
            const UINT v = set == 0 ? b / 4 + 3 * f / 4 : 3 * b / 4 + f / 4;
            mixed |= (v & 0xFF) << s;
        }
        colour = mixed;
    }
    const CSize client = ClientSize();
    const int header = m_nHeaderHeight, height = m_nGraphHeight;
    const double x0 = m_nAxisShiftX + int(m_uLW) * 3 / 2 + shift + double(w) * m_nBegPoint;
    for (int i = 0; i < m_nMaskCount; ++i) {
        const tagDPoint* line = m_ppMask[i];
        // Leaves room for the three closing points added below.
        const int n = int(std::min<UINT>(m_pMaskPoints[i], UINT(m_nMaskBufSize - 3)));
        if (!line || n <= 0) continue;
        const UINT kind = m_bMaskTypes && m_pMaskTypes ? m_pMaskTypes[i] : 0;
        if (kind > 2) continue;
        CPen pen(PS_SOLID, m_nMaskLW, colour);
        CPen* oldPen = dc->SelectObject(&pen);
        POINT* p = m_pMaskBuf;
        for (int j = 0; j < n; ++j)
            p[j] = POINT{RoundPx(std::trunc(x0 + w * line[j].x)), RoundPx(std::trunc(Bottom() - line[j].y + 0.5))};
        if (kind == 0) {
            // Within the graph, as the curve: the title row's read-out and the
            // axes' labels stay whole however far a mask point lies.
            const int saved = dc->SaveDC();
            dc->IntersectClipRect(m_nAxisShiftX + 1, header, client.cx - 1, Bottom());
            dc->Polyline(p, n);
            dc->RestoreDC(saved);
        } else {
            // Type 1 fills from the line to the top of the graph, type 2 to its bottom.
            const int limit = kind == 1 ? header + 1 : height + header;
            if (m_uMaskFlags & 2) {
                for (int x = p[0].x + 4; x < p[n - 1].x; x += 8) {
                    for (int j = 0; j + 1 < n; ++j) {
                        const POINT a = p[j], b = p[j + 1];
                        if (!((a.x <= x && x <= b.x) || (b.x <= x && x <= a.x))) continue;
                        // Finds the mask's height at x on the segment; a vertical segment is taken
                        // apart to avoid dividing by zero. From (10, 50) to (20, 70), x = 14 gives
                        // 50 + 20 * 4 / 10 = 58.
                        const int y = a.x == b.x ? a.y : a.y + int(std::int64_t(b.y - a.y) * (x - a.x) / (b.x - a.x));
                        if (y != limit) Line(dc, x, limit, x, y);
                        break;
                    }
                }
                dc->Polyline(p, n);
            } else {
                int count = n;
                // A line that ends where it began is already an outline and is filled as it is. An
                // open one is closed along the limit.
                if (p[0].x != p[n - 1].x || p[0].y != p[n - 1].y) {
                    p[n] = POINT{p[n - 1].x, limit};
                    p[n + 1] = POINT{p[0].x, limit};
                    p[n + 2] = p[0];
                    count = n + 3;
                }
                CBrush brush(colour);
                CBrush* oldBrush = dc->SelectObject(&brush);
                dc->Polygon(p, count);
                dc->SelectObject(oldBrush);
            }
            // The fill is not clipped, so whatever spilled over the title row and below the graph
            // is wiped here. Title and axis labels therefore have to be drawn after the masks.
            dc->FillSolidRect(0, 0, client.cx, header + 1, m_clrBack[set]);
            dc->FillSolidRect(0, height + header, client.cx, client.cy - (height + header), m_clrBack[set]);
        }
        dc->SelectObject(oldPen);
    }
}

// ---- mouse protocol -------------------------------------------------------------

void CPaintBase::SendToMain(UINT msg, WPARAM w, LPARAM l) {
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->m_hWnd) return;
    // A cursor state is posted, so the main window acts on it after the mouse handler has
    // finished; the other messages are sent and finish before this returns.
    if (msg == WM_CURSOR_STATE)
        main->PostMessage(msg, w, l);
    else
        main->SendMessage(msg, w, l);
}

void CPaintBase::SendCursorState(int point) {
    // The point goes into the low word and the cursor number above it: point 120 of cursor 1 is
    // sent as 120 + 65536 = 65656.
    SendToMain(WM_CURSOR_STATE, WPARAM(point + (m_nActiveCursor << 16)), CursorStateLPARAM());
    m_uCursorPos[m_nActiveCursor & 1] = UINT(point);
    m_bInitCursors = false;
}

void CPaintBase::StopStepTimer() {
    if (m_uEVTimer) KillTimer(kStepTimer);
    m_uEVTimer = 0;
}

void CPaintBase::StopHoldTimer() {
    if (m_uPBTimer) KillTimer(kHoldTimer);
    m_uPBTimer = 0;
}

void CPaintBase::ForgetPress() {
    m_dwPressTick = kNoPress;
    m_nHoldPoint = -1;
}

void CPaintBase::OnLButtonDown(UINT flags, CPoint p) {
    CWnd* parent = GetParent();
    const LPARAM id = GetDlgCtrlID();
    if (p.y < 0) return;
    if (m_bNoHeader) {
        UINT column = m_uCursorState == 3   ? m_uCursorPos[m_nActiveCursor & 1]
                      : m_uCursorState == 2 ? UINT(std::max(0, (int(uMaxPointsCount) - 1) / 2))
                                            : (uPointCount ? uPointCount - 1 : 0);
        const int cx = ColumnX(std::min<UINT>(column, 0x100000));
        // Without a title row, a press right of the cursor steps forward and one left of it back;
        // a press exactly on it does nothing.
        const int dir = p.x > cx ? 1 : p.x < cx ? -1 : 0;
        if (dir && parent) parent->SendMessage(WM_GRAPH_STEP, WPARAM(dir), id);
        CWnd::OnLButtonDown(flags, p);
        return;
    }
    const int point = CursorX(p.x);
    if (InDataColumns(p.x) && IsValidPoint(point)) {
        if (m_uCursorState == 1) {
            // The first press on the data just switches the cursor on at that point. Later presses
            // are timed, and the release decides between a click and a hold.
            m_uCursorState = 2;
            SendCursorState(point);
        } else if (m_uCursorState == 2 || m_uCursorState == 3) {
            m_dwPressTick = ::GetTickCount();
            m_nHoldPoint = point;
            if (m_uCursorState == 2) {
                StopHoldTimer();
                m_uPBTimer = UINT(SetTimer(kHoldTimer, 1000));
            }
        }
    } else if (p.x <= m_nAxisShiftX) {
        // The margin left of the axis acts as two buttons, the upper half +1 and the lower half
        // -1. The first step goes out at once and the timer repeats it every 250 ms.
        m_nStepDir = p.y < (m_nGraphHeight + m_nHeaderHeight) / 2 ? 1 : -1;
        if (parent) parent->SendMessage(WM_GRAPH_STEP, WPARAM(std::int64_t(m_nStepDir)), id);
        if (!m_uEVTimer) m_uEVTimer = UINT(SetTimer(kStepTimer, 250));
    }
    CWnd::OnLButtonDown(flags, p);
}

void CPaintBase::OnTimer(UINT_PTR id) {
    if (id == kStepTimer) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_GRAPH_STEP, WPARAM(std::int64_t(m_nStepDir)), GetDlgCtrlID());
    } else if (id == kHoldTimer) {
        // Stopped first, so that a hold is reported once.
        StopHoldTimer();
        SendToMain(WM_GRAPH_HOLD, WPARAM(GetDlgCtrlID()), LPARAM(m_nHoldPoint));
    } else {
        CWnd::OnTimer(id);
    }
}

void CPaintBase::OnMouseMove(UINT flags, CPoint p) {
    const int header = m_nHeaderHeight, bottom = m_nGraphHeight + m_nHeaderHeight;
    // Leaving the margin ends the repeated steps even though the button is still down.
    if (m_uEVTimer && (p.x < 2 || p.x >= m_nAxisShiftX || p.y < 2 || p.y > bottom - 2)) StopStepTimer();
    if (!m_bMouseMove || m_bNoHeader) {
        CWnd::OnMouseMove(flags, p);
        return;
    }
    const std::int64_t dataEnd =
        m_nAxisShiftX + std::int64_t(m_uPointWidth) * (std::int64_t(m_nBegPoint) + uPointCount);
    if (m_dwPressTick != kNoPress &&
        (p.x <= m_nAxisShiftX || p.x >= dataEnd || p.y < 5 || p.y > bottom - 2)) {
        // Leaving the data area gives up the press, and point -1 tells the main window that no
        // point is held.
        ForgetPress();
        SendToMain(WM_GRAPH_HOLD, WPARAM(GetDlgCtrlID()), LPARAM(-1));
    }
    const DWORD now = ::GetTickCount();
    // Limits the work to one move in 200 ms. The unsigned difference stays right when the tick
    // count wraps around.
    if (p.y >= header && now - s_dwLastMove >= 200) {
        s_dwLastMove = now;
        const int point = CursorX(p.x);
        // Half a second must have passed since the press, so a slight movement during a click does
        // not count as dragging a held point.
        if (InDataColumns(p.x) && IsValidPoint(point) && m_dwPressTick != kNoPress && now - m_dwPressTick >= 500) {
            m_nHoldPoint = point;
            if (m_uCursorState == 2) SendToMain(WM_GRAPH_HOLD, WPARAM(GetDlgCtrlID()), LPARAM(point));
        }
    }
    CWnd::OnMouseMove(flags, p);
}

void CPaintBase::OnLButtonUp(UINT flags, CPoint p) {
    // Comes before the early returns, so a release ends the repeated steps wherever it happens.
    StopStepTimer();
    if (m_bNoHeader) {
        CWnd::OnLButtonUp(flags, p);
        return;
    }
    if (p.y < m_nHeaderHeight && p.x > m_nAxisShiftX) {
        // A click on the title row is passed to the parent with 0xFFFF, which differs from the +1
        // and -1 of a step.
        if (CWnd* parent = GetParent()) parent->SendMessage(WM_GRAPH_STEP, 0xFFFF, GetDlgCtrlID());
        return;
    }
    const int point = CursorX(p.x);
    if (!(InDataColumns(p.x) && IsValidPoint(point))) {
        m_dwPressTick = kNoPress;
    } else if (m_dwPressTick != kNoPress && ::GetTickCount() - m_dwPressTick < 1000) {
        StopHoldTimer();
        if (m_uCursorState != 3) m_uCursorState = 2;
        SendCursorState(point);
    } else {
        m_nHoldPoint = point;
        // The end of a hold, or a release whose press was given up, is reported with 0 in place of
        // the control's id.
        if (m_uCursorState == 2) SendToMain(WM_GRAPH_HOLD, 0, LPARAM(point));
    }
    CWnd::OnLButtonUp(flags, p);
}

void CPaintBase::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // A window with no width or height keeps its last layout.
    if (cx != 0 && cy != 0) SetXYParam();
}

LRESULT CPaintBase::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_CURSOR_STATE) {
        m_uCursorState = UINT(w);
        if (w == 3 && l >= 0) {
            // The high word of l holds the cursor number plus one, with 0 for the active cursor,
            // and the low word the position: 0x00020064 puts cursor 1 at 100.
            const UINT which = HIWORD(DWORD(l));
            const int cursor = which == 0 ? m_nActiveCursor : int(which) - 1;
            if (cursor >= 0 && cursor < m_nCursorCount && cursor < 2) {
                UINT pos = LOWORD(DWORD(l));
                m_bInitCursors = false;
                const std::int64_t limit = std::int64_t(m_nBegShift) + uMaxPointsCount;
                if (std::int64_t(pos) >= limit) {
                    // A position past the visible columns is pulled back to the last one and
                    // reported, so that the main window learns the corrected value: with shift 10
                    // and 41 points, 60 becomes 50.
                    pos = UINT(std::max<std::int64_t>(0, limit - 1));
                    m_uCursorPos[cursor] = pos;
                    SendToMain(WM_CURSOR_STATE, WPARAM(pos + (UINT(cursor) << 16)), CursorStateLPARAM());
                } else {
                    m_uCursorPos[cursor] = pos;
                }
            }
        }
    }
    return CWnd::DefWindowProc(msg, w, l);
}
