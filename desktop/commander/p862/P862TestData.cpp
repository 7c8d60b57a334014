/*
 * Turns a stored test record into the numbers and texts that the diagrams show. ReadP862Record
 * checks the record, copies it into the caller's storage and returns pointers into that copy,
 * which the row builders and the column functions then read. P862Columns shares the frames out
 * among screen columns, and the delay, mark and level functions each reduce a column's frames to
 * one result. The remaining functions choose axis ranges, write labels and cursor texts, judge the
 * frequency curve against its masks and work out pixel widths. They keep no state between calls,
 * but the storage must outlive the parts read from it.
 */
#include "P862TestData.h"

#include "HorzGraph.h"
#include "HorzGraphVert.h"
#include "MaskTemplate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The position in this table is the diagram number used everywhere else, also in kPairs, so the
// rows must not be reordered alone. The ids lie ten apart, and P862DiagramOfId also claims the id
// after each one.
const tagP862DiagramInfo kDiagrams[P862_DIAGRAMS] = {
    {1159, u"ЗдГис", u"ЗадержГист", u", %(мс)", u"мс", HG_TABLE | HG_VALUE_TEXT, false},
    {1169, u"П_0ш", u"Потери_Ошибки", u"(с)", u"с", HG_TABLE | HG_CHRONO | HG_VALUE_TEXT | HG_ZOOM, false},
    {1179, u"Зд", u"Задержка", u", мс(с)", u"с",
     HG_TABLE | HG_VALUE_SCROLLS | HG_VALUE_SLIDERS | HG_VALUE_TEXT | HG_ZOOM, true},
    {1189, u"АЧХ", u"АЧХ", u", дБ(Гц)", u"Гц",
     HG_GAUGE | HG_TABLE | HG_VALUE_SCROLLS | HG_VALUE_SLIDERS | HG_VALUE_TEXT, true},
    {1199, u"Прин", u"Принято", u", дБ(с)", u"с", HG_ZOOM | HG_VALUE_TEXT, false},
    {1209, u"Обр", u"Образец", u", дБ(с)", u"с", HG_ZOOM | HG_VALUE_TEXT, false},
};
// The frames' style numbers.
static_assert((HG_TABLE | HG_VALUE_TEXT) == 2050);
static_assert((HG_TABLE | HG_CHRONO | HG_VALUE_TEXT | HG_ZOOM) == 2067);
static_assert((HG_TABLE | HG_VALUE_SCROLLS | HG_VALUE_SLIDERS | HG_VALUE_TEXT | HG_ZOOM) == 2339);
static_assert((HG_GAUGE | HG_TABLE | HG_VALUE_SCROLLS | HG_VALUE_SLIDERS | HG_VALUE_TEXT) == 6434);
// If a flag constant changes its value, the build stops at these checks rather than giving the
// frames different styles.
static_assert((HG_ZOOM | HG_VALUE_TEXT) == 3);

// The two numbers are rows of kDiagrams: "Зд,АЧХ" is 2 and 3. P862Pair finds a pair by its
// position, so inserting one in the middle shifts the index of those after it.
const tagP862Pair kPairs[P862_PAIRS] = {
    {u"АЧХ,Зд", 3, 2},     {u"АЧХ,ЗдГис", 3, 0},  {u"АЧХ,П_0ш", 3, 1},  {u"АЧХ,Прин", 3, 4},
    {u"АЧХ,0бр", 3, 5},    {u"Зд,АЧХ", 2, 3},     {u"Зд,ЗдГис", 2, 0},  {u"Зд,П_0ш", 2, 1},
    {u"Зд,Прин", 2, 4},    {u"Зд,Обр", 2, 5},     {u"ЗдГис,АЧХ", 0, 3}, {u"ЗдГис,Зд", 0, 2},
    {u"ЗдГис,П_0ш", 0, 1}, {u"ЗдГис,Прин", 0, 4}, {u"ЗдГис,Обр", 0, 5}, {u"П_0ш,АЧХ", 1, 3},
    {u"П_0ш,Зд", 1, 2},    {u"П_0ш,ЗдГис", 1, 0}, {u"П_0ш,Прин", 1, 4}, {u"П_0ш,Обр", 1, 5},
    {u"Обр,Прин", 5, 4},   {u"Прин,Обр", 4, 5},
};

// Both values are passed whatever the format uses, and a surplus argument is ignored. The format
// may hold floating-point conversions only, which is why whole numbers are printed with %.0f. Text
// beyond 63 characters is cut.
std::string Printf(const char* format, double a, double b = 0.0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

// The comparison is exact, so nothing but the marker value itself counts as missing.
bool HasValue(float v) {
    return v != P862_NO_VALUE;
}

// A mark as the losses-and-errors texts show it.
char MarkChar(BYTE mark, BYTE bit) {
    return (mark & bit) ? 'I' : '0';
}

} // namespace

const tagP862DiagramInfo& P862DiagramInfo(int diagram) {
    // An index out of range gives the first or last diagram. The -1 from P862DiagramOfId would
    // therefore come out as diagram 0, so callers must test for it first.
    return kDiagrams[std::clamp(diagram, 0, P862_DIAGRAMS - 1)];
}

const tagP862Pair& P862Pair(int index) {
    return kPairs[std::clamp(index, 0, P862_PAIRS - 1)];
}

int P862DiagramOfId(UINT id) {
    for (int i = 0; i < P862_DIAGRAMS; ++i)
        if (kDiagrams[i].id == id || kDiagrams[i].id + 1 == id) return i;
    return -1;
}

tagP862Parts ReadP862Record(const BYTE* record, int recordSize, int signalType, std::vector<BYTE>& storage) {
    tagP862Parts p;
    // Emptied before any check, so parts from an earlier call with the same storage are no longer
    // usable even if this record is refused.
    storage.clear();
    const int size = recordSize - P862_RECORD_PREFIX;
    // The null test comes before the first read, and the size test ensures that a whole
    // tagP862_RESULT follows the prefix. A refused record returns parts that were never marked
    // valid.
    if (!record || signalType != P862_SIGNAL_TYPE || size < int(sizeof(tagP862_RESULT))) return p;
    std::memcpy(&p.head, record + P862_RECORD_PREFIX, sizeof p.head);
    if (!CPM_pesq::CheckP862ResultHeader(&p.head)) return p;
    p.valid = true;
    // The name may fill its array with no terminator, so the last byte is forced to zero before
    // the text is taken.
    p.head.szRef[sizeof p.head.szRef - 1] = 0;
    p.sample = CString(p.head.szRef, int(strnlen(p.head.szRef, sizeof p.head.szRef)));
    p.histStep = double(p.head.fHistStep);

    // The result in a copy of the record's own bytes: its header laid out
    // anew, the substitute counts in place, each part bounded by the record.
    storage.assign(record + P862_RECORD_PREFIX, record + recordSize);
    auto* r = reinterpret_cast<tagP862_RESULT*>(storage.data());
    CPM_pesq::SetP862ResultOffsets(*r);
    // The substitutes go in before the parts are fetched, as the calls below receive this header
    // and the mark and delay counts are read back from it. p.head was copied earlier and keeps the
    // record's own numbers.
    if (r->iFlagLength <= 0) r->iFlagLength = P862_DEFAULT_MARKS;
    if (r->iCountB < 1) r->iCountB = P862_DEFAULT_DELAYS;
    // The count is set only when the part was found, so users test the pointer before trusting the
    // count.
    if ((p.freq = CPM_pesq::ResultA(r, size))) p.freqCount = std::min(r->iCountA, P862_FREQ_SHOWN);
    p.hist = CPM_pesq::ResultC(r, size);
    if ((p.marks = CPM_pesq::ResultFlags(r, size))) p.markCount = r->iFlagLength;
    if ((p.delay = CPM_pesq::ResultB(r, size))) p.delayCount = r->iCountB;
    if ((p.reference = CPM_pesq::ResultD(r, size))) p.referenceCount = std::max(r->iCountD, 0);
    if ((p.received = CPM_pesq::ResultE(r, size))) p.receivedCount = std::max(r->iCountE, 0);
    return p;
}

// ---- Table rows ---------------------------------------------------------------------

std::vector<std::string> P862HistRows(const tagP862Parts& p) {
    std::vector<std::string> rows;
    if (!p.hist) return rows;
    // Bin P862_HIST_CENTRE stands for zero delay: with a step of 2 ms, the bin three places above
    // it is listed as 6 and the one three below as -6. Missing bins are skipped, so a row number
    // is not a bin number.
    for (int i = 0; i < P862_HIST_BINS; ++i)
        if (HasValue(p.hist[i]))
            rows.push_back(
                Printf(" %5.0f     %8.3f", (i - P862_HIST_CENTRE) * p.histStep, double(p.hist[i])));
    return rows;
}

std::vector<std::string> P862LossRows(const tagP862Parts& p) {
    std::vector<std::string> rows;
    for (int i = 0; p.marks && i < p.markCount; ++i) {
        const BYTE m = p.marks[i] & 3;
        if (!m) continue;
        std::string row = Printf("%6.3f         ", i * P862_FRAME_STEP);
        row += MarkChar(m, 2);
        row += "       ";
        row += MarkChar(m, 1);
        rows.push_back(row);
    }
    // Also reached when there are no marks at all, so the table always has at least one row.
    if (rows.empty()) rows.emplace_back("            HET     HET");
    return rows;
}

std::vector<std::string> P862DelayRows(const tagP862Parts& p) {
    std::vector<std::string> rows;
    // A frame without a value still gets its row, with a dash in place of the number, so row i
    // stays frame i.
    for (int i = 0; p.delay && i < p.delayCount; ++i)
        rows.push_back(Printf(" %8.3f ", i * P862_FRAME_STEP) + (HasValue(p.delay[i])
                                                                     ? Printf("   %8.3f", double(p.delay[i]))
                                                                     : std::string("        __")));
    return rows;
}

std::vector<std::string> P862FreqRows(const tagP862Parts& p) {
    std::vector<std::string> rows;
    for (int i = 0; p.freq && i < p.freqCount; ++i)
        rows.push_back(Printf(" %5.0f  ", i * P862_FREQ_STEP) +
                       (HasValue(p.freq[i]) ? Printf("%8.3f", double(p.freq[i])) : std::string()));
    return rows;
}

// ---- Delay axis ------------------------------------------------------------------------

double P862LargestDelay(const float* delay, int count) {
    double m = 0.0;
    for (int i = 0; delay && i < count; ++i)
        if (HasValue(delay[i])) m = std::max(m, std::fabs(double(delay[i])));
    return m;
}

int P862DelayRange(double m, int current) {
    if (!(m > 1.0)) return current;
    // The value axis holds 16-bit values: a larger delay (only a damaged
    // record has one) is shown on the largest range it can hold.
    if (m > P862_MAX_DELAY_RANGE / 2.0) return P862_MAX_DELAY_RANGE;
    // Doubled to cover both signs, and nearly 1 is added so that fractions round up: 30 gives 61
    // and 120 gives 241.
    int a = int(2.0 * (m + 0.99999999));
    // Above 100 the range grows to a multiple of 200, otherwise to a multiple of 40, so 241
    // becomes 400 and 61 becomes 80. A range below one such unit stays as it is: 141 remains 141.
    if (a / 200.0 > 0.5) {
        while (a / 200.0 > double(std::max(a / 200, 1)))
            ++a;
    } else {
        while (a / 40.0 > double(std::max(a / 40, 1)))
            ++a;
    }
    // The added fraction alone can carry a delay of exactly half the maximum to one past it, hence
    // the cap.
    return std::min(a, P862_MAX_DELAY_RANGE);
}

tagP862RangeParams P862DelayRangeParams(int a) {
    // A range of 80 gives 80, 20, 16, 4, 2, 1 and a bottom of -40. The lower limits of 1 keep the
    // small steps from becoming zero on short ranges.
    return {a, a / 4, a / 5, std::max(a / 20, 1), std::max(a / 40, 1), std::max(a / 200, 1), -(a / 2)};
}

// ---- Screen columns ------------------------------------------------------------------

std::vector<tagP862Column> P862Columns(int count, int first, int columns, double pointsPerColumn) {
    std::vector<tagP862Column> out(std::size_t(std::max(columns, 0)));
    int next = std::max(first, 0);
    int lastRead = -1;
    for (int i = 0; i < columns; ++i) {
        tagP862Column& c = out[std::size_t(i)];
        // Column i ends at frame first + floor(i * pointsPerColumn), and starts just after the
        // previous end. With first 0 and 2.5 points per column the ranges are 0-0, 1-2 and 3-5, so
        // no frame is lost or read twice.
        const int last = std::min(first + int(std::floor(i * pointsPerColumn)), count - 1);
        c.from = next;
        c.to = last;
        if (last >= next) {
            lastRead = last;
            next = last + 1;
        }
        // With less than one point per column, or past the last frame, a column is empty (to <
        // from) and lastRead names the latest frame already used. It is -1 until a frame has been
        // read.
        c.lastRead = lastRead;
    }
    return out;
}

int P862HistHeight(float share, int height) {
    // Written as a negated test so that a NaN also takes this path. Otherwise the share is a
    // percentage: 25 in a height of 200 gives 50.
    if (!HasValue(share) || !(share > 0.0f)) return 1;
    return int(double(share) * height / 100.0);
}

double P862ToPixels(double v, double bottom, double span, int height) {
    // Gives the height above the bottom, without clipping: 10 on an axis from -40 with span 80 and
    // height 160 gives 100. An empty span gives 0 and avoids the division.
    return span > 0 ? (v - bottom) * height / span : 0.0;
}

std::vector<tagP862Band> P862DelayBands(const float* delay, int count, int first, int columns,
                                        double pointsPerColumn, double bottom, double span, int height) {
    std::vector<tagP862Band> out(std::size_t(std::max(columns, 0)));
    if (!delay) return out;
    const std::vector<tagP862Column> cols = P862Columns(count, first, columns, pointsPerColumn);
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const tagP862Column& c = cols[i];
        tagP862Band& b = out[i];
        // The column's latest frame decides whether there is a gap: if it has no value, the band
        // stays unshown.
        if (c.lastRead < 0 || !HasValue(delay[c.lastRead])) continue;
        bool any = false;
        for (int k = c.from; k <= c.to; ++k) {
            if (!HasValue(delay[k])) continue;
            const double v = delay[k];
            b.minMs = any ? std::min(b.minMs, v) : v;
            b.maxMs = any ? std::max(b.maxMs, v) : v;
            any = true;
        }
        if (!any) // no new frame: the previous column's last frame
            b.minMs = b.maxMs = delay[c.lastRead];
        b.shown = true;
        b.lo = int(P862ToPixels(b.minMs, bottom, span, height));
        b.hi = int(P862ToPixels(b.maxMs, bottom, span, height));
        // Equal ends would leave a band with no height, so a steady delay at pixel 100 becomes 99
        // to 101.
        if (b.lo == b.hi) {
            --b.lo;
            ++b.hi;
        }
    }
    return out;
}

std::vector<WORD> P862MarkColumns(const BYTE* marks, int count, int first, int columns,
                                  double pointsPerColumn) {
    std::vector<WORD> out(std::size_t(std::max(columns, 0)), 0);
    if (!marks) return out;
    const std::vector<tagP862Column> cols = P862Columns(count, first, columns, pointsPerColumn);
    for (std::size_t i = 0; i < cols.size(); ++i)
        for (int k = cols[i].from; k <= cols[i].to; ++k)
            out[i] = WORD(out[i] | (marks[k] & 3));
    return out;
}

std::vector<int> P862LevelColumns(const std::int16_t* levels, int count, int first, int columns,
                                  double pointsPerColumn, int height) {
    std::vector<int> out(std::size_t(std::max(columns, 0)), 0);
    if (!levels) return out;
    const std::vector<tagP862Column> cols = P862Columns(count, first, columns, pointsPerColumn);
    for (std::size_t i = 0; i < cols.size(); ++i) {
        if (cols[i].to < cols[i].from) continue;
        // Starts from the lowest 16-bit value so that a column of negative levels keeps its true
        // maximum.
        int top = INT16_MIN;
        for (int k = cols[i].from; k <= cols[i].to; ++k)
            top = std::max(top, int(levels[k]));
        // Levels are stored in hundredths and the full height stands for 100, so 5000 in a height
        // of 200 gives 100.
        out[i] = int(std::lround(top * 0.01 * height / 100.0));
    }
    return out;
}

std::vector<int> P862FreqCurve(const float* freq, int count, double bottom, double span, int height) {
    std::vector<int> out(std::size_t(std::max(count, 0)), 0);
    for (int i = 0; freq && i < count; ++i)
        if (HasValue(freq[i]) && double(freq[i]) > bottom)
            out[std::size_t(i)] = int(P862ToPixels(freq[i], bottom, span, height));
    return out;
}

// ---- Labels and cursor texts -------------------------------------------------------------

std::vector<CString> P862DelayLabels(int bottom, int step, int range) {
    std::vector<CString> out;
    if (step <= 0) return out;
    // Both ends are included: bottom -40, step 20 and range 80 give -40, -20, 0, 20 and 40.
    for (int i = 0; i <= range / step; ++i) {
        CString s;
        s.Format(u" %d", bottom + i * step);
        out.push_back(s);
    }
    return out;
}

std::vector<CString> P862FreqLabels(int start, int step, int span) {
    std::vector<CString> out;
    const int steps = step > 0 ? span / step : 0;
    // Two steps would give just three labels, so half steps are used: from 0 with step 1000 and
    // span 2000, the labels are 0, 500, 1000, 1500 and 2000. More than eleven steps give no
    // labels.
    if (steps == 2) {
        for (int i = 0; i < 5; ++i) {
            CString s;
            s.Format(u" %4.1f", start + i * step * 0.5);
            out.push_back(s);
        }
    } else if (steps <= 11) {
        for (int i = 0; i <= steps && step > 0; ++i) {
            CString s;
            s.Format(u" %d", start + i * step);
            out.push_back(s);
        }
    }
    return out;
}

CString P862HistCursorText(bool two, double share1, int ms1, double share2, int ms2) {
    CString s;
    if (!two) {
        // A share of -20 or less leaves the text empty, and with two cursors one such share is
        // enough.
        if (share1 > -20) s.Format(u"%5.2f(%d) ", share1, ms1);
    } else if (share1 > -20 && share2 > -20) {
        s.Format(u"%5.2f(%d)  %5.2f(%d)  %5.2f/%d", share1, ms1, share2, ms2, std::fabs(share2 - share1),
                 std::abs(ms2 - ms1));
    }
    return s;
}

CString P862LossCursorText(bool two, BYTE mark1, double t1, BYTE mark2, double t2) {
    auto marks = [](BYTE m) {
        CString s;
        s.Format(u"%c_%c", MarkChar(m, 2), MarkChar(m, 1));
        return s;
    };
    CString s;
    // The temporary strings behind GetString live until the Format call is finished, so the
    // pointers hold.
    if (!two)
        s.Format(u"%s(%6.3f) ", marks(mark1).GetString(), t1);
    else
        s.Format(u"%s(%6.3f) %s(%6.3f) %cx=%6.3f", marks(mark1).GetString(), t1, marks(mark2).GetString(), t2,
                 u'Δ', std::fabs(t2 - t1));
    return s;
}

CString P862DelayValueText(const tagP862Band& band) {
    if (!band.shown) return CString(u"__");
    CString s;
    // Shows the end of the band farther from zero with its sign: a band from -12 to 5 reads
    // -12.000.
    s.Format(u"%4.3f", std::fabs(band.minMs) > std::fabs(band.maxMs) ? band.minMs : band.maxMs);
    return s;
}

CString P862DelayCursorText(bool two, const tagP862Band& b1, double t1, const tagP862Band& b2, double t2) {
    CString s;
    if (!two)
        s.Format(u"%s(%6.3f)", P862DelayValueText(b1).GetString(), t1);
    else
        s.Format(u"%s(%6.3f)  %s(%6.3f) %cx=%6.3f", P862DelayValueText(b1).GetString(), t1,
                 P862DelayValueText(b2).GetString(), t2, u'Δ', std::fabs(t2 - t1));
    return s;
}

CString P862FreqCursorText(bool two, double level1, double hz1, double level2, double hz2) {
    CString s;
    // Rounded before subtracting, so the difference shown agrees with the two frequencies printed
    // beside it.
    const int f1 = int(std::lround(hz1)), f2 = int(std::lround(hz2));
    if (!two) {
        if (level1 > -20) s.Format(u"%6.3f(%d) ", level1, f1);
    } else if (level1 > -20 && level2 > -20) {
        s.Format(u"%6.3f(%d)  %6.3f(%d) %5.3f/%d ", level1, f1, level2, f2, std::fabs(level2 - level1),
                 std::abs(f2 - f1));
    }
    return s;
}

CString P862LevelCursorText(bool two, double level1, double t1, double level2, double t2) {
    CString s;
    if (!two)
        s.Format(u" %5.2f(%.3f)", level1, t1);
    else
        s.Format(u"%5.2f(%.3f)   %5.2f(%.3f) %5.2f/%.3f", level1, t1, level2, t2, std::fabs(level2 - level1),
                 std::fabs(t2 - t1));
    return s;
}

// ---- Masks -----------------------------------------------------------------------------

BYTE P862MaskVerdict(const std::vector<tagDPoint>& lower, const std::vector<tagDPoint>& upper,
                     const float* freq, int count) {
    // Judges no more points than the diagram shows.
    count = std::min(count, P862_FREQ_SHOWN);
    if ((lower.empty() && upper.empty()) || !freq || count <= 0) return 255;
    CMaskTemplate mask;
    // SetDataPs receives pointers without lengths, so both point counts have to be given first.
    mask.InitMemoPs(int(lower.size()), int(upper.size()));
    mask.SetDataPs(1.0, 1.0, 0.0, 0.0, lower.data(), upper.data());
    std::vector<tagDPoint> curve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        curve[std::size_t(i)] = {i * P862_FREQ_STEP, HasValue(freq[i]) ? double(freq[i]) : 0.0};
    return mask.PolylineInMaskPolygon(curve.data(), count) ? 1 : 0;
}

tagDPoint P862MaskToPainter(const tagDPoint& p, double bottom, double span, int height) {
    // Places a mask point on the curve's own scale: x becomes a point number, so three frequency
    // steps give 3, and y uses the same pixel conversion as P862FreqCurve.
    return {p.x / P862_FREQ_STEP, P862ToPixels(p.y, bottom, span, height)};
}

// ---- Layout ------------------------------------------------------------------------------

int P862FreqPixels(int width, int scrollWidth) {
    // Whole pixels per point, with the remainder left unused. A window too narrow for that still
    // gets 1, so the width is never zero or negative.
    return std::max((width - 2 - scrollWidth - 52) / P862_FREQ_SHOWN, 1);
}

int P862HistPixels(int width) {
    // The margin is counted twice, once for each side of the bins.
    return std::max((width - 30) / (P862_HIST_BINS + 2 * P862_HIST_MARGIN), 1);
}
