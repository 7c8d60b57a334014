// Graphs on paper: the commander's print object draws a framed plot from
// the data a report hands it (title band, axes with ticks and labels, grid,
// cursors, tolerance-mask lines, and the data as a curve, min-max bars,
// chronology rows or point marks) on the page of the page printer.
// Positions are device units of the page unless points are said.
#pragma once

#include "PrivatePrint.h"

#include <string>
#include <vector>

// A point of a tolerance-mask line: x in data points, y in device units
// above the plot bottom (the layout of the instrument's double pairs).
struct CPrintMaskPoint {
    double x, y;
};

class CPrintBase : public CPrivatePrint {
public:
    // Axis types.
    static constexpr int AXIS_CHRONO = 1, AXIS_VALUE = 2, AXIS_MID_ZERO = 4;
    // Graph kinds.
    static constexpr int KIND_CURVE = 3, KIND_MIN_MAX = 4, KIND_CHRONO = 5, KIND_MARKS = 6;
    static constexpr int NO_VALUE = 0x7FFFFFFF;
    static constexpr int MAX_CHRONO_ROWS = 8;
    // The bit of each chronology row in the bar masks, row 0 first.
    static constexpr WORD kRowBits[MAX_CHRONO_ROWS] = {1, 2, 4, 32, 16, 64, 128, 256};

    explicit CPrintBase(const CPrintConfig& config = CPrintConfig::Commander());
    ~CPrintBase() override;

    // ---- set by the operations
    void SetAxisType(int type, int rows, const CString* rowNames, const int* rowPresent);
    void SetGraphRect(int left, int top, int right, int bottom);
    // Left room and point step in points; points and value per X division.
    void SetAxisX(int leftRoomPoints, int stepPoints, double pointsPerDivision, double valuePerDivision);
    void SetAxisY(int bottomRoomPoints, const CString& xCaption, const CString& yCaption, int yDivisions);
    void SetGrid(int x, int y) { m_bXGrid = x, m_bYGrid = y; }
    void SetData(int rowLabels, int beginShift, int points, const int* values);
    void SetMask(int lines, const int* pointCounts, const CPrintMaskPoint* const* points, int penWidth);
    void SetGraphCapture(const CString* text);
    // Chronology only: the height that shows every present row (a hidden
    // row counts a part of a line); -1 otherwise, with a message box for
    // another axis type.
    int GetMinHeight();
    void DrawGraph();

    // ---- set by the report directly
    int m_bRowLabels = 1;
    int m_nPoints = 0;
    int m_nXSteps = 0;        // computed: the steps that fit right of the left room
    int m_nGraphKind = KIND_CURVE;
    int m_bMidZero = 1;
    int m_bNoCursors = 0;
    int m_bXGrid = 0, m_bYGrid = 0;
    int m_nGridAnchor = 0;
    double m_dMaxLabel = 2147483647.0;
    double m_dXOrigin = 0.0;  // for time labels: seconds after 1,000,000,000
    // Time labels: 0 to 4 the time `value` records of 1 s, 60 s, 900 s,
    // 3600 s or a day after the origin; 5 the origin's day (a whole
    // session's records all begin with it).
    int m_nXLabelKind = 0;
    int m_nCursorMode = 1;    // 1 last point, 2 middle, 3 the given points
    int m_nCursors = 1;
    int m_nCursor1 = 0, m_nCursor2 = 0;
    int m_nBeginShift = 0;
    bool m_bPolyline = false;
    bool m_bHalfSteps = true;
    bool m_bLogY = false;
    double m_dXShift = 0.0;
    CString m_strTitle;
    const int* m_pValues = nullptr;
    const int* m_pMax = nullptr;
    const int* m_pMin = nullptr;
    const WORD* m_pFullBars = nullptr;
    const WORD* m_pHalfBars = nullptr;
    // Point marks: (point index, coded value) pairs.
    const int (*m_pMarks)[2] = nullptr;
    int m_nMarks = 0;

    // ---- read by reports and tests
    int AxisType() const { return m_nAxisType; }
    int Rows() const { return m_nRows; }
    int PresentRows() const { return m_nPresentRows; }
    int HeaderHeight() const { return m_nHeader; }
    int PlotHeight() const { return m_nPlotHeight; }
    int PlotBottom() const { return m_nHeader + m_nPlotHeight; }
    // The right side of the frame: where the horizontal grid lines end.
    int PlotRight() const { return m_rcGraph.Width() - PtX(1); }
    int RowHeight() const { return m_nRowHeight; }
    int LeftRoom() const { return m_nLeftRoom; }
    int Step() const { return m_nStep; }
    CRect GraphRect() const { return m_rcGraph; }
    // The label of an X division line (empty when none is drawn there):
    // value is the label value of the line.
    CString XLabel(double value) const;

private:
    void Layout();
    int PtX(int n) const;
    int PtY(int n) const;
    int TextHeight() const;
    int TextWidth(const CString& text) const;
    int Anchor() const;
    // Drawing relative to the graph rectangle, clamped to it.
    POINT At(int x, int y) const;
    void Line(int x1, int y1, int x2, int y2, int width, int style = PS_SOLID);
    void Text(int x, int y, const CString& text);
    void Bar(int x, int top, int bottom, int width);
    void Triangle(POINT a, POINT b, POINT c);
    int DrawGrid();
    void DrawAxes(int topLine);
    void DrawXLabels();
    void DrawYLabels();
    void DrawCursors();
    void DrawCurve();
    void DrawMinMax();
    void DrawChrono();
    void DrawMarks();
    void DrawMask();
    static bool ClipSegment(double left, double top, double right, double bottom, double& x1, double& y1, double& x2,
                            double& y2);
    void DrawCaption();
    // The x of point i of the data (kinds 3, 4, 6 with the shift).
    int PointX(int i, bool shifted) const;
    // The division lines: x and value, with the log sub-lines.
    struct DivisionLine {
        int x;
        double value;
        bool label;
    };
    std::vector<DivisionLine> DivisionLines() const;

    CRect m_rcGraph;
    int m_nAxisType = 0;
    int m_nRows = 0;
    int m_nPresentRows = 0;
    std::vector<CString> m_rowNames;
    std::vector<int> m_rowPresent;
    int m_nStep = 0;
    int m_nLeftRoom = 0;
    int m_nBottomRoom = 0;
    CString m_strXCaption, m_strYCaption;
    double m_dPointsPerDivision = 0.0;
    int m_nYDivisions = 0;
    double m_dValuePerDivision = 0.0;
    int m_nHeader = 100;
    int m_nPlotHeight = 0, m_nPlotWidth = 0;
    double m_dDivisionWidth = 0.0;
    int m_nDivisions = 0;
    int m_nLines = 0, m_nRowHeight = 0;
    CString m_strCaption;
    std::vector<std::vector<CPrintMaskPoint>> m_mask;
    int m_nMaskPen = 1;
};

// The commander's one print object: every printed report goes through it.
extern CPrintBase g_PrintBase;
