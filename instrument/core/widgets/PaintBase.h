// CPaintBase: the child window that draws one plot: header strip, grid, X
// and Y axes with labels, up to two cursors, tolerance-mask lines, and the
// press-and-hold protocol that turns taps on the plot into messages. The
// painter kinds draw the data through PreparePaintPrint.
#pragma once

#include "WidgetMessages.h"

#include "Globals.h"

#include <platform/ui.h>

#include <algorithm>

#include <cstdint>
#include <functional>
#include <vector>

// Mask lines are points of two doubles: x in points, y in pixels above the
// bottom of the plot.
#include "DPoint.h"

constexpr UINT AXIS_TYPE_CHRONO = 1;

#ifdef Q5_DESKTOP
class CPrivatePrint;  // the commander's page printer
#endif

class CPaintBase : public CWnd {
    DECLARE_DYNCREATE(CPaintBase)
public:
    CPaintBase();
    ~CPaintBase() override;

    LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override;
    virtual void PreparePaintPrint(CDC& dc, BYTE mode);
    virtual BOOL Create(LPCWSTR name, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    // Setters (most only store).
    void SetDarkLightColors(UINT n) { m_nColorSet = n ? 0 : 1; }
    void SetColorsAndLW(DWORD* back, tagTwoCanalColors* colors, UINT lw);
    void SetLW(UINT lw);
    void SetExternalFont(CFont* font);
    void SetAxisType(UINT type, UINT count, CString* names, UINT* exists);
    void SetExistsCount();
    UINT VertExistsCount() const { return m_uVertExists; }
    void SetAxisShift(long x, long y);
    // Width of the widest value label, in the font the labels are drawn in.
    int VertNamesWidth();
    // A left margin of the usual width, or wider when a value label would
    // not fit left of its tick (it would run under the axis, the caption and
    // the curves, and lose its last digits).
    long LabelMargin(long usual) { return std::max(usual, long(VertNamesWidth()) + 4); }
    void SetAxisData(CString caption, UINT pointWidth, double gridStep, UINT divY, double stepValue);
    void SetAxisX(UINT pointWidth, double gridStep, double stepValue);
    void SetStartPointX(double start, int format, int anchor);
    void SetGrid(long x, long y) { m_nGridX = x, m_nGridY = y; }
    void SetXShift(double a, double b) { m_dXShift[0] = a, m_dXShift[1] = b; }
    void SetHalfYStep(bool on) { m_bHalfYStep = on; }
    void SetYLog(bool on);
    void TimeMarker(bool on) { m_bTimeMarker = on; }
    void SetPaintCursor(BYTE mode) { m_uPaintCursor = mode; }
    void SetMouseMove(bool on) { m_bMouseMove = on; }
    void SetBegShift(int shift) { m_nBegShift = shift; }
    void SetCursorCount(int n);
    void SetActiveCursor(int n);
    int GetActiveCursor() const { return m_uCursorState == 3 ? m_nActiveCursor : -1; }
    int GetHeaderHeight() const { return m_nHeaderHeight; }
    int GetGraphHeight() const { return m_nGraphHeight; }
    void SetGraphCapture(CString* text);
    void SetCursorData(CString* a, CString* b);
    void SetMask(int count, UINT* points, tagDPoint** lines, int lw);
    void SetMaskTypes(int count, UINT* kinds);
    void SetMaskLineWidth(int lw) { m_nMaskLW = lw; }
    void PaintMaskType(bool on, UINT flags) { m_bMaskType = on, m_uMaskFlags = flags; }
    void MemoHandlingMask(bool allocate);
    int MiddleX() const { return int(m_nAxisShiftX + int(m_uLW) * 3 / 2); }
    LPARAM CursorStateLPARAM() const { return LPARAM((GetDlgCtrlID() << 3) | (m_uCursorState & 3)); }

    void SetXYSize();
    void SetXYParam();
    // The point under client x, or -1 when x is left of the data columns.
    int CursorX(int x) const;
    // Draws the whole painter into a memory bitmap and copies it to dc at (x, y).
    void RePaint(CDC* dc, int x, int y);

    // The column the grid and the X labels are anchored at (m_dStartX is the
    // X value there): m_nAnchor with the cursors shown, else the middle or
    // the last point. Callers whose origin is their first column add the
    // anchor column's offset to it.
    int AnchorColumn() const;
    // The X label of value v (grid steps from the anchor) on the k-th grid line.
    void FormatXLabel(double v, int k, CString& text) const;

    // The move throttle's time stamp is shared by every painter; tests start it afresh.
    static void ResetMoveStamp();

#ifdef Q5_DESKTOP
    // Reports. The window's picture on the page at (x, y), one screen pixel
    // to one point, painted with the paint argument (3 with the cursors'
    // values, 0 without cursors); widthLimit > 0 narrows the room. Fit flag
    // 1 scales a picture too large to the width, 2 to the height; without
    // them a picture too wide is cut at the right. The print position goes
    // below it. Answers its bottom-right corner, or (INT_MIN, INT_MIN) when
    // the window holds no data. (Built in the desktop print library.)
    CPoint PrintGraph(CPrivatePrint* print, int x, int y, BYTE paint, int widthLimit, UINT fit);
    // The colours of a black-and-white picture: white backgrounds, black
    // curves and a grey second one, the light scheme.
    void SetMonochromeColors(UINT lw);
    // The screen colours back (the light scheme unless dark), redrawn.
    void RestoreColors(DWORD* back, tagTwoCanalColors* colors, UINT lw, bool darkScheme);
    // The cursor display values: shown with their values, and hidden.
    static constexpr BYTE kCursorsShown = 3, kCursorsHidden = 0;
#endif

    // Members (windows of other subsystems read them directly).
    int m_nActiveCursor = 0;
    int m_nCursorCount = 1;
    UINT m_uCursorPos[2] = {0, 0};
    bool m_bInitCursors = false;
    bool m_bPaintScale = true;
    UINT uPointCount = 0;
    UINT uMaxPointsCount = 0;
    bool m_bAutoMaxPoints = true;
    UINT m_uLW = 1;
    bool m_bTimeMarker = false;
    bool m_bHalfYStep = true;
    bool m_bYLog = false;
    BYTE m_uPaintCursor = 3;
    COLORREF m_clrAxis[2] = {0xDFDFDF, 0x7F7F7F};
    COLORREF m_clrGrid[2] = {0x7F7F7F, 0xDFDFDF};
    COLORREF m_clrCapture[2] = {0xFFFFFF, 0x000000};
    COLORREF m_clrCursor[2] = {0xFFFFFF, 0x000000};
    COLORREF m_clrBack[2] = {0x000000, 0xFFFFFF};
    tagTwoCanalColors m_clrCanal{0x00FFFF, 0x00FF00, 0x0000FF, 0x008000};
    UINT m_uAxisType = 0;
    UINT m_uVertCount = 0;
    UINT m_uVertExists = 0;
    CString* m_pVertNames = nullptr;
    UINT* m_pVertExists = nullptr;
    UINT m_uPointWidth = 0;
    int m_nColorSet = 0;
    long m_nAxisShiftX = long(0x80000000);
    long m_nAxisShiftY = 0;
    CString m_strAxisX;
    long m_nGridX = 1, m_nGridY = 1;
    double m_dGridStepX = 0.0;
    UINT m_uDivY = 0;
    double m_dStepValueX = 0.0;
    int m_nAnchor = 0;
    double m_dStartX = 0.0;
    int m_nFormatX = 0;
    int m_nHeaderHeight = -1;
    int m_nTextHeight = 0;
    bool m_bNoHeader = false;
    UINT m_uCursorState = 1;
    int m_nBegPoint = 0;
    UINT m_uPBTimer = 0, m_uEVTimer = 0;
    int m_nStepDir = 1;
    DWORD m_dwPressTick = 0xFFFFFFFF;
    bool m_bMouseMove = false;
    CString m_strCursor[2];
    int m_nGraphHeight = 0, m_nGraphWidth = 0;
    CFont* m_pFont = nullptr;
    CString m_strCapture;
    int m_nHoldPoint = -1;
    int m_nStepsX = 0;
    int m_nLinesY = 0;
    double m_dGridStepPx = 0.0;
    int m_nDivHeight = 0;
    double m_dXShift[2] = {0.0, 0.0};
    int m_nMaskLW = 1;
    int m_nMaskCount = 0;
    tagDPoint** m_ppMask = nullptr;
    UINT* m_pMaskPoints = nullptr;
    POINT* m_pMaskBuf = nullptr;
    bool m_bMaskTypes = false;
    UINT* m_pMaskTypes = nullptr;
    bool m_bMaskType = false;
    UINT m_uMaskFlags = 0;
    int m_nBegShift = 0;

    // 0 is stored as 1; a point wider than any screen is stored at this width.
    static constexpr UINT kMaxPointWidth = 100000;
    static constexpr UINT kHoldTimer = 1795;
    static constexpr UINT kStepTimer = 1796;

protected:
    void DefaultData();
    // Paints the window with the paint argument into a memory bitmap of its
    // client size (in like's format) on its background and hands it to use.
    bool PaintMemory(CDC* like, BYTE mode, const std::function<void(CDC&, CSize)>& use);
    // The cursors of a new data set go to the middle of the points, once.
    void PlaceCursorsOnce();
    void PaintGrid(CDC* dc);
    void PaintAxis(CDC* dc);
    void PaintCapture(CDC* dc);
    void PaintCursor(CDC* dc);
    void PaintMask(CDC* dc, int channel);
    void SendCursorState(int point);
    // A curve's polyline in the current pen. While the picture is printed it
    // is kept instead, to be drawn on the page at the page's resolution (a
    // line magnified from screen pixels shows steps).
    void CurvePolyline(CDC& dc, const POINT* points, int count, int width, COLORREF colour);
    struct KeptLine {
        std::vector<POINT> points;
        int width = 1;
        COLORREF colour = 0;
    };
    std::vector<KeptLine>* m_pKeptLines = nullptr;

    // Colour of channel c in the current set.
    COLORREF CanalColor(int c) const;
    // Bottom line of the plot.
    int Bottom() const { return m_nGraphHeight + m_nHeaderHeight + 1; }
    // X of the anchor column, through which one vertical grid line passes.
    int AnchorX() const;
    // X of the first vertical grid line.
    double FirstGridX() const;
    // X of a cursor column.
    int ColumnX(UINT column) const;
    bool IsTimeFormat() const { return m_nFormatX >= 0 && m_nFormatX < 100; }
    bool IsValidPoint(int point) const;
    bool InDataColumns(int x) const;
    // Client size of the window (0, 0 without one).
    CSize ClientSize() const;
    // The number of points the mask work buffer holds.
    int MaskBufferSize() const;
    // Rounded half away from zero, kept within the range of pixels.
    static int RoundPx(double v);
    // Pixel shift of a channel: its X offset in points times the point width.
    int ShiftPx(int c) const { return RoundPx(double(m_uPointWidth) * m_dXShift[c & 1]); }
    // Base x of a channel's columns: side by side on time axes.
    int CanalBaseX(int c) const;
    // The cursor read-outs of the channels that have data, right-aligned
    // rightMargin pixels from the right edge, B first.
    void PaintReadOuts(CDC* dc, int rightMargin, const bool hasData[2]);

    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint p);
    afx_msg void OnLButtonUp(UINT flags, CPoint p);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMouseMove(UINT flags, CPoint p);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void StopStepTimer();
    void StopHoldTimer();
    void ForgetPress();
    void SendToMain(UINT msg, WPARAM w, LPARAM l);
    int m_nMaskBufSize = 0;
};
