/*
 * Reads stored E1 measurement records and turns them into graph values, logarithmic bar heights,
 * alarm masks and captions. A selector names a group and a graph, and the level picks the record
 * layout. The byte offset of a counter comes from _DataShift or, for the error sums, from tables
 * of fixed offsets; the value read there goes to the caller and through Bar. The same group and
 * graph numbers drive the captions, the checks of what a frame structure can show, and the limits
 * of the scale setting iEffVal. Records are only read, and nothing is kept between calls.
 */
#include "E1Data.h"

#include "LF.h"

#include <platform/msgbox.h>
#include <platform/sysinfo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr const char16_t* kGroupTexts[11] = {
    u"",           u"Секунды",    u"Ошибки",      u"Секунды ошибок", u"G.821 BER",   u"M.2100 FAS",
    u"M.2100 CRC4", u"G.826 CRC4", u"M.2100 E-bit", u"G.826 E-bit",    u"M.2100 RAI"};
constexpr const char16_t* kDefectTexts[9] = {u"",    u"LOS", u"AIS",  u"LOF", u"LOM CAS",
                                             u"LOM CRC", u"RAI", u"MRAI", u"PL"};
constexpr const char16_t* kErrorTexts[9] = {u"",     u"Битов", u"Кода",  u"FAS",  u"MFAS",
                                            u"CRC4", u"E-bit", u"Цикл+", u"Цикл-"};
constexpr const char16_t* kQualityTexts[5] = {u"", u"US", u"ES", u"SES", u"BBE"};
constexpr const char16_t* kGroup11Texts[8] = {u"",           u"Уровень,дБ",    u"ОтклЧастоты,Гц",
                                              u"Джиттер,ЕИ", u"ДжиттерПФ1,ЕИ", u"ДжиттерПФ2,ЕИ",
                                              u"Задержка,ЕИ", u"Задержка,мкс"};

// Indexed by frame structure, in the bits of kPositionBits: 0x103 for structure 0 stands for
// positions 1, 2 and 8 (LOS, AIS, PL), and 0x1F7 for structure 4 covers positions 1 to 8.
constexpr std::uint16_t kChronoMasks[5] = {0x103, 0x147, 0x157, 0x1E7, 0x1F7};
// Positions 4 and 5 hold 0x020 and 0x010, out of rising order, so a bit can't be had by shifting 1
// by the position.
constexpr std::uint16_t kPositionBits[10] = {0, 0x001, 0x002, 0x004, 0x020, 0x010, 0x040, 0x080, 0x100, 0x200};
// Units per second of the error graphs 0..8 of group 2 (graph 0, bits
// checked, counts against bits like the bit errors).
constexpr double kErrorUnits[9] = {2048000, 2048000, 2048000, 4000, 500, 1000, 1000, 255, 255};
// Indexed by level. The longest spans also explain the counter widths in GetLayout: 60 fits one
// byte, 3600 needs two, 86400 needs four.
constexpr double kLevelSeconds[6] = {1, 60, 900, 3600, 86400, 86400};

// How the extraction sees a level's records.
struct LevelLayout {
    int recordSize;
    int width;         // bytes of a second counter
    int secondsAt;     // offset of the seconds counter
    int firstCounter;  // offset of the first defect counter
};

// Levels 2 and 3 share one layout, as do 4 and 5. Level 0 and anything above 5 have none, and the
// record readers then stop before touching a record.
bool GetLayout(int level, LevelLayout& out)
{
    switch (level) {
    case 1: out = {108, 1, 2, 3}; return true;
    case 2:
    case 3: out = {184, 2, 2, 4}; return true;
    case 4:
    case 5: out = {300, 4, 4, 8}; return true;
    default: return false;
    }
}

// Builds the value byte by byte, lowest byte first, so the address needs no alignment; the
// counters of level 1 start at byte 3. The width may be at most 8.
std::uint64_t ReadLE(const std::uint8_t* p, int width)
{
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// Bar height of a value on a logarithmic scale.
unsigned Bar(double v, double scale, double threshold)
{
    // Each decade adds one scale: with scale 20, a value of 100 gives (2 + 1) * 20 = 60. A value
    // of exactly 1 gets one full scale even when the threshold would hide it.
    double h;
    if (v == 1.0)
        h = scale;
    else if (v > threshold && v > 0.0)
        h = (std::log10(v) + 1.0) * scale;
    else
        h = 0.0;
    // Written as a negation so that NaN also ends here.
    if (!(h > 0.0))
        return 0;
    // Converting a double beyond the unsigned range is undefined, so the height stops at the
    // maximum.
    return h >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<unsigned>(h);
}

void Refuse(const char16_t* text)
{
    AfxMessageBox(text);
}

} // namespace

// ---- groups and graphs ----

void E1Data::GetGroupAndGraphText(const tagE1GistoStruct* selector, CString& out)
{
    out.Empty();
    if (!selector || selector->usGroup == 0 || selector->usGraph == 0)
        return;
    const int group = selector->usGroup, graph = selector->usGraph;
    const char16_t* graphText = nullptr;
    // Each test bounds the index of its table. Group 3 shares the texts of group 2 but ends at
    // graph 6, before the two frame-slip entries.
    if (group == 1 && graph <= 8)
        graphText = kDefectTexts[graph];
    else if (group == 2 && graph <= 8)
        graphText = kErrorTexts[graph];
    else if (group == 3 && graph <= 6)
        graphText = kErrorTexts[graph];
    else if (group >= 4 && group <= 10 && graph <= 4)
        graphText = kQualityTexts[graph];
    else if (group == 11 && graph <= 7)
        graphText = kGroup11Texts[graph];
    if (!graphText)
        return;  // outside the tables: no text
    out = group <= 10 ? kGroupTexts[group] : u"";
    out += u" ";
    out += graphText;
}

std::uint16_t E1Data::GetChronoTypeMask(std::uint8_t frameStructure, std::uint8_t pattern)
{
    if (frameStructure >= 5)
        return 0;
    std::uint16_t mask = kChronoMasks[frameStructure];
    // 0x100 is position 8 (PL), which is dropped when the pattern is 0: structure 4 goes from
    // 0x1F7 to 0x0F7.
    if (pattern == 0)
        mask &= static_cast<std::uint16_t>(~0x100);
    return mask;
}

// Asks with pattern 1, so PL counts as possible whatever pattern is in use. Position 0 and
// negative positions have no bit and give false, while 9 and above pass for every structure.
bool E1Data::DefectExists(int position, std::uint8_t frameStructure)
{
    if (position >= 9)
        return true;
    return (GetChronoTypeMask(frameStructure, 1) & _DefectToPos(position)) != 0;
}

std::uint16_t E1Data::_DefectToPos(int position)
{
    return position >= 0 && position <= 9 ? kPositionBits[position] : 0;
}

// The index is the graph number less one, so 0 is bit errors and 5 is E-bit. Bit errors need a
// pattern, FAS needs framing, MFAS structure 3 or 4, and CRC4 and E-bit structure 2 or 4.
bool E1Data::_ErrorsByType(int errorIndex, std::uint8_t fs, std::uint8_t pattern)
{
    switch (errorIndex) {
    case 0: return fs < 5 && pattern != 0;
    case 1: return fs < 5;
    case 2: return fs >= 1 && fs <= 4;
    case 3: return fs == 3 || fs == 4;
    case 4:
    case 5: return fs == 2 || fs == 4;
    default: return false;
    }
}

int E1Data::_CheckGroupGraph(int group, int graph, std::uint8_t fs, std::uint8_t pattern)
{
    switch (group) {
    case 1: return graph >= 1 && graph <= 8 && (GetChronoTypeMask(fs, pattern) & _DefectToPos(graph)) != 0;
    // Graphs 7 and 8 are allowed here for every structure, since _ErrorsByType knows only indexes
    // 0 to 5 and would refuse them.
    case 2: return graph == 7 || graph == 8 ? 1 : _ErrorsByType(graph - 1, fs, pattern);
    case 3: return _ErrorsByType(graph - 1, fs, pattern);
    // For groups 4 to 10 only the pattern or the frame structure decides; the graph number is not
    // looked at.
    case 4: return pattern != 0;
    case 5:
    case 10: return fs != 0 && fs < 5;
    case 6:
    case 7:
    case 8:
    case 9: return fs == 2 || fs == 4;
    default: return 0;
    }
}

// ---- scale settings ----

int E1Data::GetMaxEffVal(const tagE1GistoStruct* selector, int level)
{
    if (!selector)
        return -1;
    const int group = selector->usGroup, graph = selector->usGraph;
    // The limits of group 11 are fixed per graph and don't depend on the level.
    if (group == 11) {
        if (graph == 1) return 3;
        if (graph == 2) return 11;
        if (graph >= 3 && graph <= 5) return 6;
        if (graph == 6 || graph == 7) return 19;
        return -1;
    }
    if (level < 0 || level > 5)
        return 2;
    double u = 1.0;
    if (group == 2 && graph >= 0 && graph <= 8)
        u = kErrorUnits[graph];
    else if (group >= 4 && group <= 10 && graph == 4)
        u = 60.0;
    // Counts the decimal digits of nine times the most units the level can hold. Bit errors at
    // level 1 give 9 * 2048000 * 60 = 1105920000, so 10; plain seconds at level 0 give 9, one
    // digit, raised to 2.
    const int v = static_cast<int>(std::floor(std::log10(9.0 * u * kLevelSeconds[level]))) + 1;
    return std::clamp(v, 2, 13);
}

void E1Data::SetEffVal(tagE1GistoStruct* selector, int level, int step)
{
    if (!selector)
        return;
    const int setting = selector->iEffVal;
    if (selector->usGroup == 11) {
        const int graph = selector->usGraph;
        // One more than the limit GetMaxEffVal gives for the same graph, so the two lists must
        // change together. An unknown graph gets 0, and the final min then leaves at most -1.
        const int f = graph == 1 ? 4 : graph == 2 ? 12 : (graph >= 3 && graph <= 5) ? 7 : (graph == 6 || graph == 7) ? 20 : 0;
        const int next = setting + step;
        int result = setting;
        // A step down may reach 0, and a step up must stay below f; otherwise the old setting
        // stays. Graph 1 at 3 with step 1 would reach 4, so it remains 3.
        if ((step <= 0 && next >= 0) || (next > 0 && next < f))
            result = next;
        selector->iEffVal = std::min(result, f - 1);
        return;
    }
    const int max = GetMaxEffVal(selector, level);
    const int next = setting + step;
    // Outside group 11 the setting ends within 2..max. The upper limit can be tested first because
    // max is never below 2 here.
    if (std::max(next, 2) >= max)
        selector->iEffVal = max;
    else if (next < 2)
        selector->iEffVal = 2;
    else
        selector->iEffVal = next;
}

// Keeps the distance to the limit when the level changes. For bit errors the limit falls from 10
// at level 1 to 8 at level 0, so a setting of 7 becomes 5, but never less than 2.
void E1Data::ChangeEffVal(tagE1GistoStruct* selector, int newLevel, int oldLevel)
{
    if (!selector || newLevel == oldLevel || selector->usGroup == 11)
        return;
    selector->iEffVal =
        std::max(2, selector->iEffVal + GetMaxEffVal(selector, newLevel) - GetMaxEffVal(selector, oldLevel));
}

// ---- values of the records ----

bool E1Data::_DataShift(int f, int group, int graph, int c, int w, int* offset)
{
    *offset = 0;
    // These selections are sums with their own offsets and widths, not second counters, so no
    // offset can be given. This refusal shows a message box; the range check below fails silently.
    // In both cases *offset is 0.
    if (group == 2 || (group >= 4 && group <= 10 && graph > 3)) {
        Refuse(u"E1_DATA_SHIFT не годится для Group2 и для Group>3 с Graph>=4");
        return false;
    }
    // First counter of each group, counted from the first defect counter in steps of w. At level
    // 1, group 5 with graph 2 and c = 1 gives 3 + 17 + 3 + 1 = byte 24. The -1 entries are never
    // used, as groups 0 and 2 are turned away before.
    static constexpr int kGroupStart[11] = {-1, 0, -1, 8, 14, 17, 23, 29, 35, 40, 45};
    if (group < 1 || group > 10 || graph < 1 || c < 0 || c > 1)
        return false;
    const int start = f + kGroupStart[group] * w;
    int off;
    // Groups 8 and 9 store five counters instead of six, because their first one for c = 0 is
    // shared with group 6 or 7: 35 - 12 = 23 and 40 - 11 = 29. The others move down by one, hence
    // graph - 2.
    if (group == 8 || group == 9) {
        if (graph == 1 && c == 0)
            off = start - (group == 8 ? 12 : 11) * w;  // available both: the CRC-4 group's counter
        else
            off = start + (3 * c + graph - 2) * w;
    } else {
        off = start + (3 * c + graph - 1) * w;
    }
    *offset = off;
    return true;
}

namespace {
// A counter of a record, or false when it lies outside the record.
bool Counter(const std::uint8_t* rec, const LevelLayout& lay, int offset, int width, std::uint64_t& v)
{
    if (offset < 0 || offset + width > lay.recordSize)
        return false;
    v = ReadLE(rec + offset, width);
    return true;
}
} // namespace

// Fills a bar for each record and, for record n, the value. The result is true only when n lies
// within the count and value is given, so a call for bars alone returns false although the bars
// are filled. A non-null bars needs room for count entries.
bool E1Data::GetLogGroup13Data(const void* records, int level, int count, const tagE1GistoStruct* selector,
                               double scale, double threshold, int n, double* value, unsigned* bars)
{
    LevelLayout lay;
    if (!records || !selector || !GetLayout(level, lay))
        return false;
    int offset = 0;
    // Direction 0 is passed, so groups 4 to 10 with graphs 1 to 3 yield the counters of both
    // directions together or of the first one.
    if (!_DataShift(lay.firstCounter, selector->usGroup, selector->usGraph, 0, lay.width, &offset))
        return false;
    bool got = false;
    const auto* base = static_cast<const std::uint8_t*>(records);
    for (int i = 0; i < count; ++i) {
        std::uint64_t v = 0;
        if (!Counter(base + static_cast<std::size_t>(i) * lay.recordSize, lay, offset, lay.width, v))
            return false;
        if (bars)
            bars[i] = Bar(static_cast<double>(v), scale, threshold);
        if (i == n && value) {
            *value = static_cast<double>(v);
            got = true;
        }
    }
    return got;
}

// Reads the error sums at fixed offsets, which differ in place and width between the three
// layouts. Returns true when record n was met, whether or not value is given; with n outside the
// count the bars are still filled.
bool E1Data::GetLogGroup2Data(const void* records, int level, int count, int graph, double scale,
                              double threshold, int n, double* value, unsigned* bars, double* units)
{
    LevelLayout lay;
    if (!records || !GetLayout(level, lay) || graph < 0 || graph > 8)
        return false;
    if (units) {
        *units = 1.0;
        // The graph windows ask for the units at every level on each redraw:
        // a debug line, never a box.
        if (level != 5)
            ::OutputDebugStringW(u"Error GetLogGroup2Data -dMaxData\n");
    }
    // Offset, width and the high byte's shift of a 40-bit sum (-1: none).
    static constexpr int kMinute[9][2] = {{0x48, 4}, {0x4C, 4}, {0x50, 4}, {0x44, 4}, {0x3E, 2},
                                          {0x40, 2}, {0x42, 2}, {0x56, 2}, {0x54, 2}};
    // The first three sums have 40 bits: the low word stands at the offset, and the word at 0x8C
    // packs their high bytes, graph 2 lowest.
    static constexpr int kHour[9][3] = {{0x90, 4, 16}, {0x94, 4, 8}, {0x98, 4, 0}, {0x7C, 4, -1}, {0x80, 4, -1},
                                        {0x84, 4, -1}, {0x88, 4, -1}, {0xA0, 4, -1}, {0x9C, 4, -1}};
    static constexpr int kDay[9][2] = {{0xF8, 8},  {0x100, 8}, {0x108, 8}, {0xF0, 8}, {0xE4, 4},
                                       {0xE8, 4},  {0xEC, 4},  {0x114, 4}, {0x110, 4}};
    bool got = false;
    const auto* base = static_cast<const std::uint8_t*>(records);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* rec = base + static_cast<std::size_t>(i) * lay.recordSize;
        std::uint64_t v;
        if (level == 1) {
            v = ReadLE(rec + kMinute[graph][0], kMinute[graph][1]);
        } else if (level <= 3) {
            v = ReadLE(rec + kHour[graph][0], 4);
            // For graph 1, a word of 0x00000100 at 0x8C yields a high byte of 1, which adds 2^32
            // to the low word.
            if (kHour[graph][2] >= 0)
                v |= ((ReadLE(rec + 0x8C, 4) >> kHour[graph][2]) & 0xFF) << 32;
        } else {
            v = ReadLE(rec + kDay[graph][0], kDay[graph][1]);
        }
        const double dv = static_cast<double>(v);
        if (bars)
            bars[i] = Bar(dv, scale, threshold);
        if (i != n)
            continue;
        got = true;
        if (value)
            *value = dv;
        // Only the 300-byte layout sets real units; in the others *units keeps the 1.0 from above,
        // as graph 0 does here too.
        if (units && lay.recordSize == 300) {
            // Units of the session layout: the seconds free of the relevant defects.
            const double s = static_cast<double>(ReadLE(rec + 4, 4));
            // The four words are the first defect counters, in the order of kDefectTexts.
            const double los = static_cast<double>(ReadLE(rec + 8, 4));
            const double ais = static_cast<double>(ReadLE(rec + 12, 4));
            const double lof = static_cast<double>(ReadLE(rec + 16, 4));
            const double lomcas = static_cast<double>(ReadLE(rec + 20, 4));
            switch (graph) {
            case 1: *units = static_cast<double>(ReadLE(rec + 0xF8, 8)); break;
            case 2: *units = (s - los) * 2048000.0; break;
            // The subtraction is done in double, so overlapping defect counts can't wrap around.
            // With 3600 seconds, 10 of them LOS and no AIS or LOF, the units are 3590 * 4000 =
            // 14360000.
            case 3: *units = (s - los - ais - lof) * 4000.0; break;
            case 4: *units = (s - los - ais - lof - lomcas) * 500.0; break;
            case 5:
            case 6: *units = (s - los - ais - lof) * 1000.0; break;
            case 7:
            case 8: *units = 0.0; break;
            default: break;
            }
        }
    }
    return got;
}

bool E1Data::GetLogGroup4AData(const void* records, int level, int count, const tagE1GistoStruct* selector,
                               std::uint8_t oneDirection, double scale, double threshold, int n, double* value,
                               unsigned* bars, double* base)
{
    LevelLayout lay;
    if (!records || !selector || !GetLayout(level, lay))
        return false;
    const int group = selector->usGroup;
    const int g = selector->usGraph;
    // Graph numbers above 10 choose the same counter as the number less 10, but graph 11 keeps the
    // available seconds as stored where graph 1 turns them into unavailable ones.
    const int graph = g > 10 ? g - 10 : g;
    const int c = oneDirection ? 1 : 0;
    if (group < 4 || group > 10 || graph < 1 || graph > 4)
        return false;

    int availOff = 0, valueOff = 0, sesOff = 0, valueWidth = lay.width;
    // Graph 1 of a group is its counter of available seconds. It is needed for every graph, as the
    // value or as the base.
    if (!_DataShift(lay.firstCounter, group, 1, c, lay.width, &availOff))
        return false;
    if (graph == 4) {
        // Background block errors: the group's sum, not a second counter.
        if (group != 7 && group != 9) {
            Refuse(u"Bad Group number for E1GetGraph4Goup79");
            return false;
        }
        // The four sums lie side by side after the second counters: group 7 for c = 0 and 1, then
        // group 9. Group 9 with c = 1 at level 4 gives k = 3 and offset 0xD4 + 12 = 0xE0.
        const int k = (group == 7 ? 0 : 2) + c;
        valueOff = level == 1 ? 0x36 + 2 * k : level <= 3 ? 0x6C + 4 * k : 0xD4 + 4 * k;
        valueWidth = level == 1 ? 2 : 4;
        // Graph 3 is the counter of severely errored seconds, which the base of graph 4 leaves
        // out.
        if (!_DataShift(lay.firstCounter, group, 3, c, lay.width, &sesOff))
            return false;
    } else if (!_DataShift(lay.firstCounter, group, graph, c, lay.width, &valueOff)) {
        return false;
    }

    bool got = false;
    const auto* recs = static_cast<const std::uint8_t*>(records);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* rec = recs + static_cast<std::size_t>(i) * lay.recordSize;
        std::uint64_t seconds = 0, avail = 0, counter = 0, ses = 0;
        // One failed bounds check ends the whole call, so no byte outside a record is read.
        if (!Counter(rec, lay, lay.secondsAt, lay.width, seconds) || !Counter(rec, lay, availOff, lay.width, avail) ||
            !Counter(rec, lay, valueOff, valueWidth, counter) ||
            (graph == 4 && !Counter(rec, lay, sesOff, lay.width, ses)))
            return false;
        double v = static_cast<double>(counter);
        // Availability itself is measured against all seconds; the other graphs are measured
        // against the available ones.
        double b = (g == 1 || g == 11) ? static_cast<double>(seconds) : static_cast<double>(avail);
        if (g == 1) {
            // Both are unsigned, so a larger avail would wrap in the subtraction below. It is
            // reported and cut to the total, which makes the unavailable time 0.
            if (avail > seconds) {
                CLF::LFMessage1(nullptr, 1032, 34, 4, static_cast<int>(avail), static_cast<int>(seconds), level,
                                group);
                avail = seconds;
            }
            v = static_cast<double>(seconds - avail);
        }
        // Counts a thousand for each available second that is not severely errored: 3600 available
        // with 4 such seconds gives 3596000.
        if (g == 4)
            b = (static_cast<double>(avail) - static_cast<double>(ses)) * 1000.0;
        if (bars)
            bars[i] = Bar(v, scale, threshold);
        if (i == n) {
            got = true;
            if (value)
                *value = v;
            if (base)
                *base = b;
        }
    }
    return got;
}

// Builds two masks per record in the bits of _DefectToPos. Either array may be null, otherwise it
// needs count entries; with null records or an unknown level both stay untouched.
void E1Data::GetMHDAlarms(const void* records, int level, int count, std::uint16_t* anyAlarms,
                          std::uint16_t* someAlarms)
{
    LevelLayout lay;
    if (!records || !GetLayout(level, lay))
        return;
    const auto* recs = static_cast<const std::uint8_t*>(records);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* rec = recs + static_cast<std::size_t>(i) * lay.recordSize;
        const std::uint64_t s = ReadLE(rec + lay.secondsAt, lay.width);
        std::uint16_t any = 0, some = 0;
        for (int k = 0; k < 8; ++k) {
            // The eight defect counters lie in a row in position order, but positions count from
            // 1, hence k + 1.
            const std::uint64_t v = ReadLE(rec + lay.firstCounter + k * lay.width, lay.width);
            if (v > 0)
                any |= _DefectToPos(k + 1);
            // A defect that lasted the whole period is left out here: of 60 seconds, 60 with LOS
            // set only the first mask, while 5 with LOS set both.
            if (v > 0 && v < s)
                some |= _DefectToPos(k + 1);
        }
        if (anyAlarms)
            anyAlarms[i] = any;
        if (someAlarms)
            someAlarms[i] = some;
    }
}

// The position counts from 0 here, so 0 is LOS, unlike in _DefectToPos. Set both results to 0
// before the call: at level 1 only one byte is copied, so a counter of 5 over an old 0x1234 leaves
// 0x1205. A refused call changes neither.
void E1Data::GetAlarmsValue(const void* record, int level, int position, int* value, int* seconds)
{
    LevelLayout lay;
    if (!record || !GetLayout(level, lay) || position < 0 || position > 7)
        return;
    const auto* rec = static_cast<const std::uint8_t*>(record);
    // Only the low bytes change: the caller's other bytes stay.
    if (seconds)
        std::memcpy(seconds, rec + lay.secondsAt, lay.width);
    if (value)
        std::memcpy(value, rec + lay.firstCounter + position * lay.width, lay.width);
}
