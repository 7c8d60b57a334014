/*
 * Tests curves against a tolerance band bounded by two polylines. InitMemoPs has to size the lines
 * before SetDataPs can fill them and work out their x range. PolylineInMaskRange shifts a curve
 * step by step and puts each position through PolylineInMaskPolygon, which takes its limits from
 * GetYLine. A missing line has count 0 and sets no limit.
 */
#include "MaskTemplate.h"

#include "CL.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace {

constexpr int kMemLower = 25001;
constexpr int kMemUpper = 25002;
constexpr int kMemWork = 25003;

// A count of 0 or less is no error and skips the memory check. The points start zeroed, so entries
// that SetDataPs does not fill stay at (0, 0).
tagDPoint* NewLine(int count, int memNumber) {
    if (count <= 0) return nullptr;
    tagDPoint* line = new (std::nothrow) tagDPoint[count]();
    CL::_CHECK_MEM(line, memNumber);
    return line;
}

} // namespace

// Two neighbours with equal x form a vertical step, as at -109.5, where the lower limit jumps from
// -0.2 to 0.5.
const tagDPoint CMaskTemplate::s_BuiltInLower[kBuiltInLower] = {
    {-244, -0.1}, {-109.5, -0.2}, {-109.5, 0.5}, {-97, 0.8}, {0, 0.9},
    {97, 0.8},    {109.5, 0.5},   {109.5, -0.2}, {244, -0.1},
};
const tagDPoint CMaskTemplate::s_BuiltInUpper[kBuiltInUpper] = {
    {-244, 0.1}, {-134.5, 0.5}, {-134.5, 1.2}, {0, 1.1}, {134.5, 1.2}, {134.5, 0.5}, {244, 0.1},
};

CMaskTemplate::~CMaskTemplate() {
    FreeLines();
    delete[] m_pWork;
}

void CMaskTemplate::FreeLines() {
    delete[] m_pDn;
    delete[] m_pUp;
    m_pDn = m_pUp = nullptr;
    m_iDn = m_iUp = 0;
}

void CMaskTemplate::InitMemoPs(int lowerCount, int upperCount) {
    FreeLines();
    if (lowerCount == INT_MAX) lowerCount = kBuiltInLower;
    if (upperCount == INT_MAX) upperCount = kBuiltInUpper;
    m_pDn = NewLine(lowerCount, kMemLower);
    // The count follows the pointer, so after a failed allocation the loops over this line do
    // nothing.
    m_iDn = m_pDn ? lowerCount : 0;
    m_pUp = NewLine(upperCount, kMemUpper);
    m_iUp = m_pUp ? upperCount : 0;
}

void CMaskTemplate::SetDataPs(double yScale, double xScale, double yOffset, double xOffset,
                              const tagDPoint* lowerPoints, const tagDPoint* upperPoints) {
    if (yScale == 0.0) return;
    // The built-in mask fills at most as many points as the line holds.
    auto fill = [&](tagDPoint* line, int count, const tagDPoint* given, const tagDPoint* builtIn, int builtInCount) {
        // Points given by the caller must hold at least count entries, since that many are read.
        // With xScale 0.01 and xOffset 5, x = -244 becomes 2.56.
        const int n = given ? count : std::min(count, builtInCount);
        const tagDPoint* from = given ? given : builtIn;
        for (int i = 0; i < n; ++i)
            line[i] = {from[i].x * xScale + xOffset, from[i].y * yScale + yOffset};
    };
    fill(m_pDn, m_iDn, lowerPoints, s_BuiltInLower, kBuiltInLower);
    fill(m_pUp, m_iUp, upperPoints, s_BuiltInUpper, kBuiltInUpper);
    // The first point replaces the old bounds instead of widening them; with no points at all the
    // old bounds stay.
    bool any = false;
    for (const auto& [line, count] : {std::pair{m_pDn, m_iDn}, std::pair{m_pUp, m_iUp}}) {
        for (int i = 0; i < count; ++i) {
            m_dMaxX = any ? std::max(m_dMaxX, line[i].x) : line[i].x;
            m_dMinX = any ? std::min(m_dMinX, line[i].x) : line[i].x;
            any = true;
        }
    }
}

bool CMaskTemplate::GetYLine(const tagDPoint* line, int count, double x, double& y) {
    if (!line) return false;
    for (int i = 0; i + 1 < count; ++i) {
        const tagDPoint& a = line[i];
        const tagDPoint& b = line[i + 1];
        // Both directions are accepted, because a negative xScale reverses the order of x.
        if (!((a.x <= x && x <= b.x) || (a.x >= x && x >= b.x))) continue;
        // The test for equal x avoids a division by zero. Between (-97, 0.8) and (0, 0.9), x =
        // -48.5 gives 0.85.
        y = a.x == b.x ? a.y : a.y + (b.y - a.y) / (b.x - a.x) * (x - a.x);
        return true;
    }
    return false;
}

bool CMaskTemplate::PolylineInMaskPolygon(const tagDPoint* curve, int count) const {
    if (!curve || count <= 0) return false;
    double limit = 0.0;
    for (int i = 0; i < count; ++i) {
        const tagDPoint& p = curve[i];
        // Points beyond the mask's x range are not judged. A point exactly on a limit passes.
        if (p.x < m_dMinX || p.x > m_dMaxX) continue;
        if (GetYLineUp(p.x, limit) && p.y > limit) return false;
        if (GetYLineDn(p.x, limit) && p.y < limit) return false;
    }
    // Between two curve points the mask's corners can still cut in.
    double value = 0.0;
    // With the unscaled built-in mask, curve points (-50, 1.13) and (50, 1.13) both pass, yet the
    // straight line between them exceeds the corner (0, 1.1).
    for (int i = 0; i < m_iUp; ++i)
        if (GetYLine(curve, count, m_pUp[i].x, value) && value > m_pUp[i].y) return false;
    for (int i = 0; i < m_iDn; ++i)
        if (GetYLine(curve, count, m_pDn[i].x, value) && value < m_pDn[i].y) return false;
    return true;
}

bool CMaskTemplate::PolylineInMaskRange(const double* values, int count, int yScale, double& xPos,
                                        double halfRange, int stepsPerUnit) {
    if (!values || count <= 0 || stepsPerUnit <= 0) return false;
    if (count != m_iWork) {
        delete[] m_pWork;
        m_pWork = new (std::nothrow) tagDPoint[count];
        CL::_CHECK_MEM(m_pWork, kMemWork);
        m_iWork = count;
    }
    // Sliding changes only x, so the scaled y values are set once.
    for (int j = 0; j < count; ++j)
        m_pWork[j].y = values[j] * yScale;
    const double step = 1.0 / stepsPerUnit;
    // This counts steps, not positions: 10 steps per unit and a half range of 1.5 give 30, tried
    // as 31 positions.
    const double span = stepsPerUnit * halfRange * 2;
    if (std::isnan(span) || span <= -1.0 || span >= double(INT_MAX)) return false; // no count of positions
    const int n = int(span);
    const double start = xPos - halfRange;
    int first = -1, last = -1;
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j < count; ++j)
            m_pWork[j].x = j + i * step + start;
        if (PolylineInMaskPolygon(m_pWork, count)) {
            if (first < 0) first = i;
            last = i;
        } else if (first >= 0) {
            break;
        }
    }
    if (first < 0) return false;
    // xPos changes only on success. With start 2.5, step 0.1, first 12 and last 16 it becomes 3.9.
    xPos = (first + last) * step * 0.5 + start;
    return true;
}
