// CMaskTemplate: a tolerance mask as an upper and a lower polyline. It maps
// mask points into a graph's coordinates, interpolates the lines and tests
// whether a curve lies inside the mask, in place or slid sideways to where it
// fits. The pulse window uses the built-in E1 pulse mask; the frequency
// response windows give their own points.
#pragma once

#include "DPoint.h"

class CMaskTemplate {
public:
    CMaskTemplate() = default;
    ~CMaskTemplate();
    // The template owns its lines: a member-wise copy would free them twice.
    CMaskTemplate(const CMaskTemplate&) = delete;
    CMaskTemplate& operator=(const CMaskTemplate&) = delete;

    // Frees both lines and allocates zeroed ones; INT_MAX means the built-in
    // count (9 lower, 7 upper points), a count of 0 or less no line.
    void InitMemoPs(int lowerCount, int upperCount);
    // Fills the lines from the points (the built-in mask for a null pointer):
    // x * xScale + xOffset, y * yScale + yOffset. yScale 0.0 changes nothing.
    void SetDataPs(double yScale, double xScale, double yOffset, double xOffset, const tagDPoint* lowerPoints,
                   const tagDPoint* upperPoints);

    tagDPoint* GetLineUp() { return m_pUp; }
    tagDPoint* GetLineDn() { return m_pDn; }
    int GetLineUpLength() const { return m_iUp; }
    int GetLineDnLength() const { return m_iDn; }
    double GetMaxX() const { return m_dMaxX; }
    double GetMinX() const { return m_dMinX; }

    // y of the line at x; false when the line is empty or x lies outside it.
    bool GetYLineUp(double x, double& y) const { return GetYLine(m_pUp, m_iUp, x, y); }
    bool GetYLineDn(double x, double& y) const { return GetYLine(m_pDn, m_iDn, x, y); }

    // True when the curve lies inside the mask.
    bool PolylineInMaskPolygon(const tagDPoint* curve, int count) const;
    // Slides the curve (value j at x = j + offset, y = value * yScale) over
    // xPos - halfRange .. xPos + halfRange in steps of 1 / stepsPerUnit; true
    // when it fits somewhere, with xPos the middle of the first fitting run.
    bool PolylineInMaskRange(const double* values, int count, int yScale, double& xPos, double halfRange,
                             int stepsPerUnit);

    // The built-in mask: the G.703 pulse mask of the 2048 kbit/s interface,
    // x in ns from the pulse centre, y relative to the nominal amplitude.
    static constexpr int kBuiltInLower = 9;
    static constexpr int kBuiltInUpper = 7;
    static const tagDPoint s_BuiltInLower[kBuiltInLower];
    static const tagDPoint s_BuiltInUpper[kBuiltInUpper];

    // Interpolation on a polyline: the first segment containing x gives the
    // value (its first y for a vertical step).
    static bool GetYLine(const tagDPoint* line, int count, double x, double& y);

private:
    void FreeLines();

    tagDPoint* m_pWork = nullptr; // the slid curve
    int m_iWork = -1;
    int m_iDn = 0;
    int m_iUp = 0;
    tagDPoint* m_pDn = nullptr;
    tagDPoint* m_pUp = nullptr;
    double m_dMaxX = 0.0;
    double m_dMinX = 0.0;
};
