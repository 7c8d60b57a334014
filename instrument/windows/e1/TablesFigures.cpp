/*
 * Turns a session description and whole-session statistics into the cell texts, verdicts, labels
 * and norm headers of the result tables. FillChannel is the main path: it takes the rows from
 * ListedRows, maps them to a group and graph with Selector, sums the records through a Reader and
 * keeps the worst verdict as the overall one. ChannelLabel needs that overall verdict, so it comes
 * after FillChannel. The limits are taken from the session as given, so s.limits has to match
 * s.norms, as GetLimits92 computes them. Nothing is remembered between calls.
 */
#include "TablesFigures.h"

#include "CL.h"
#include "DataD.h"
#include "E1TextTables.h"
#include "MainSource.h"
#include "Norms.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tables {

namespace {

constexpr int kFullLevel = 5;
// Longest cell text plus its terminator; RightAligned adds one more because it may fill the full
// width.
constexpr int kCellChars = 40;

// Names of the defect rows and of the rows of the final report.
const char16_t* const kDefectRows[kMaxRows] = {u"LOS", u"AIS", u"LOF", u"LOM CAS", u"LOM CRC", u"RAI", u"MRAI", u"PL"};
const char16_t* const kReportRowsOperational[3] = {u"G.821 и M.2100 по BER", u"M.2100 по FAS и RAI",
                                                   u"M.2100 по CRC4 и E-bit"};
const char16_t* const kReportRowLongTerm = u"G.826 по CRC4 и E-bit";
const char16_t* const kNearSide = u" Ближняя сторона  ";
const char16_t* const kFarSide = u" Дальняя сторона  ";

// The norm record with the fields used as indexes within their ranges.
tag92 Checked(tag92 n) {
    // The parameter is a copy, so the session's own norms stay as they were; a caller has to index
    // with the returned record.
    Check92(n);
    return n;
}

// Rounds a limit as the verdicts do: add 0.5 and truncate.
double Rounded(double v) { return std::trunc(v + 0.5); }

CString Text(const TCHAR* buffer) { return CString(buffer); }

// The cast drops the fraction and needs a value that fits 64 bits; CountText keeps large counts
// away from it.
CString IntegerText(double v) {
    TCHAR buffer[kCellChars];
    CL::SWprintf_i(buffer, static_cast<std::int64_t>(v));
    return Text(buffer);
}

CString FixedText(double v, int width, int decimals) {
    TCHAR buffer[kCellChars];
    CL::SWprintf_d(buffer, v, width, decimals);
    return Text(buffer);
}

CString ExpText(double v, int characters) {
    TCHAR buffer[kCellChars];
    CL::PMExpFormat2(v, buffer, characters, true);
    return Text(buffer);
}

CString RightAligned(const CString& text, int width) {
    TCHAR buffer[kCellChars + 1];
    // The width is cut to kCellChars so that the padded text and its terminator fit the buffer,
    // whatever width the caller asks for.
    PMFormatTCHAR(text.GetString(), std::min(width, kCellChars), 2, buffer);
    return Text(buffer);
}

// Blanks ending in "–", width characters in all.
CString DashField(int width) { return CString(TCHAR(' '), width - 1) + u"–"; }

// Counts up to ten digits print in full: 9999999999 stays an integer, while 10000000000 goes to
// the exponent form. The trailing blank parts the count from the ratio that CountCell appends.
CString CountText(double count) {
    return (count < 10000000000.0 ? IntegerText(count) : ExpText(count, 7)) + u" ";
}

bool IsSlipRow(const tagE1GistoStruct& g) { return E1Data::IsSlipGroupGraph(g); }

// The first whole-session record and how many are summed.
void RecordRange(const Session& s, int channel, int& first, int& count) {
    const tag92 n = Checked(s.norms);
    // Operational tests start at record 5 - iDuration, so duration option 4 reads record 1 and
    // option 1 reads record 4. Long-term norms, norms switched off and archives start at record 0.
    first = OperationalNorms(s) ? 5 - n.iDuration : 0;
    // An archive sums its daily records; a negative record count becomes 0, so the loops do not
    // run and the cell stays empty. Other sessions read a single record.
    count = s.archive ? std::max(s.fullRecords[channel], 0) : 1;
}

// The flag any tells a measured zero from no data at all, which count alone could not do.
struct Sum {
    double count = 0, base = 0;
    bool any = false;
};

// The count graph summed over the records; a record counts when it has a
// count and, where the group gives one, a base.
Sum SumLog(const Session& s, Reader& reader, int channel, tagE1GistoStruct g, bool needBase) {
    int first = 0, count = 0;
    RecordRange(s, channel, first, count);
    Sum sum;
    for (int r = first; r < first + count; ++r) {
        // Negative start values mark "no record": the reader leaves them below 0 when it has
        // nothing, and the next test then skips the record.
        double c = -0.1, b = -0.1;
        reader.LogData(channel, s.dataMode, r, g, BYTE(s.norms.sOneDirection != 0), c, b);
        if (c < 0 || (needBase && b < 0))
            continue;
        sum.count += c;
        // Without needBase a record may arrive with a negative base; it must not lower the sum.
        if (b > 0)
            sum.base += b;
        sum.any = true;
    }
    return sum;
}

// Verdict of a signal parameter at the first record: row 1 frequency offset,
// rows 3 and 4 jitter behind filter 1 and 2.
int ParamVerdict(const Session& s, Reader& reader, int channel, int row) {
    // The verdict rests on the first record alone, so count is fetched but not used here.
    int first = 0, count = 0;
    RecordRange(s, channel, first, count);
    int low = kNoValue, high = kNoValue;
    if (row == 1) {
        reader.ParamData(channel, -1, s.dataMode, first, low, high);
        if (low == kNoValue || high == kNoValue)
            return kVerdictNone;
        const float limit = s.norms.fFreqLimit;
        // Both ends of the range must lie within the limit on either side of zero: with a limit of
        // 50, the range -60 to 10 is rejected though its upper end fits. A value equal to the
        // limit passes.
        return std::fabs(float(low)) <= limit && std::fabs(float(high)) <= limit ? kAccepted : kRejected;
    }
    if (row == 3 || row == 4) {
        // Rows 3 and 4 read jitter kinds 2 and 3, the same row - 1 mapping as in ParamCell.
        reader.ParamData(channel, row - 1, s.dataMode, first, low, high);
        if (high == kNoValue)
            return kVerdictNone;
        const float limit = row == 3 ? s.norms.fJitter1 : s.norms.fJitter2;
        // Jitter is stored in hundredths, so 150 is compared as 1.5. Only the largest value
        // matters here.
        return high * 0.01 <= limit ? kAccepted : kRejected;
    }
    return kVerdictNone;
}

// Table 0: the largest maximum and the smallest minimum over the records.
CString ParamCell(const Session& s, Reader& reader, int channel, int row, bool& any) {
    int first = 0, count = 0;
    RecordRange(s, channel, first, count);
    // Row 1 is the frequency offset with kind -1 and row 0 the level with kind 0; later rows are
    // shifted down by one, so row 5 reads delay kind 4.
    const int kind = row == 1 ? -1 : row == 0 ? 0 : row - 1;
    int lowest = kNoValue, highest = kNoValue;
    any = false;
    for (int r = first; r < first + count; ++r) {
        int low = kNoValue, high = kNoValue;
        reader.ParamData(channel, kind, s.dataMode, r, low, high);
        // Minimum and maximum are tracked apart because a record may supply just one of them.
        // kNoValue is the largest int, so it has to be tested before any comparison.
        if (low != kNoValue && (lowest == kNoValue || low < lowest))
            lowest = low;
        if (high != kNoValue && (highest == kNoValue || high > highest))
            highest = high;
    }
    if (highest == kNoValue && lowest == kNoValue)
        return CString();
    any = true;
    // Where one end was never found, the other stands in for it, and the cell then shows a single
    // value.
    if (highest == kNoValue)
        highest = lowest;
    if (lowest == kNoValue)
        lowest = highest;
    auto format = [&](int v) {
        // The level is stored in tenths with its sign left out: 65 prints as -6.5. Jitter in rows
        // 2 to 4 is in hundredths; the remaining rows print as whole numbers.
        if (row == 0)
            return FixedText(v * -0.1, 4, 1);
        if (row >= 2 && row <= 4)
            return FixedText(v * 0.01, 5, 3);
        return IntegerText(v);
    };
    // The largest stored value comes first. For the level, whose factor is negative, this puts the
    // lower number first: stored 30 and 65 give -6.5÷-3.0.
    CString text = format(highest);
    if (lowest != highest)
        text += CString(u"÷") + format(lowest);
    return text;
}

// Table 1: defect seconds and their share of the seconds observed.
CString DefectCell(const Session& s, Reader& reader, int channel, int row) {
    int first = 0, count = 0;
    RecordRange(s, channel, first, count);
    double seconds = 0, observed = 0;
    for (int r = first; r < first + count; ++r) {
        int v = 0, o = 0;
        reader.AlarmsData(channel, s.dataMode, row, r, v, o);
        // The reader leaves both numbers at 0 when the record is missing, so zero observed seconds
        // means no data and must not count as a defect-free record.
        if (o <= 0 || v < 0)
            continue;
        seconds += v;
        observed += o;
    }
    if (observed <= 0)
        return CString();
    // The share is taken over the summed seconds, not averaged per record: 3 defect seconds in 600
    // give 0.5000%. The return above keeps the divisor positive.
    return IntegerText(seconds) + u"  " + FixedText(seconds * 100.0 / observed, 8, 4) + u"% ";
}

// Tables 2 to 6: a count, its ratio or percent, and its verdict.
CString CountCell(const Session& s, Reader& reader, int table, int channel, int row, int side, int& verdict,
                  bool& shown) {
    verdict = kVerdictNone;
    const tagE1GistoStruct g = Selector(table, row, side);
    // A base is required, so records without one add neither count nor base and the ratio stays
    // consistent.
    const Sum sum = SumLog(s, reader, channel, g, true);
    shown = sum.any;
    if (!sum.any)
        return CString();
    const bool slip = table == 2 && IsSlipRow(g);
    // With records but a zero base no ratio exists, and count and ratio are both dashed. Slip rows
    // are the exception: their count is meaningful alone, so they go on and get a dash for the
    // ratio only.
    if (sum.base <= 0 && !slip)
        return CString(u" –") + CString(TCHAR(' '), 9) + u"–";
    CString text = CountText(sum.count);
    if (sum.base <= 0)
        return text + DashField(10);
    // Table 2 shows a plain ratio in exponent form and returns before the verdict, as no norm
    // applies to it.
    if (table == 2)
        return text + RightAligned(ExpText(sum.count / sum.base, 6), 10);
    const double percent = sum.count * 100.0 / sum.base;
    CString p;
    // In table 6 the rows from 2 on use the exponent form, rows 0 and 1 five decimals; tables 3 to
    // 5 use four decimals throughout.
    if (table == 6 && row >= 2)
        p = ExpText(percent, 5);
    else if (table == 6)
        p = FixedText(percent, 9, 5);
    else
        p = FixedText(percent, 8, 4);
    text += RightAligned(p, 9) + u"%";
    // Row - 1 turns rows 1 to 4 into the kinds US, ES, SES and BBE. Row 0 becomes -1, for which
    // Threshold92 gives no verdict. The ratio passed is the fraction, not the percent shown in the
    // cell.
    if (Limit92Exists(s, channel, table))
        verdict = Threshold92(s.norms, s.limits, std::trunc(sum.count), sum.count / sum.base, TestTime(s, channel),
                              row - 1);
    return text;
}

// Table 2, second column: the error seconds and their share of the covered seconds.
CString ErrorSecondsCell(const Session& s, Reader& reader, int channel, int row, bool& shown) {
    tagE1GistoStruct g = Selector(2, row, 0);
    shown = false;
    // Slip rows have no error seconds, so they get a dash and still count as shown. The test has
    // to come before the group is changed below.
    if (IsSlipRow(g)) {
        shown = true;
        return DashField(10);
    }
    // Group 3 holds the error seconds under the same graph numbers as the counts in group 2, so
    // only the group is replaced.
    g.usGroup = 3;
    // No base is asked for, since the share is taken from s.coveredSeconds; when that is zero the
    // cell keeps the bare count.
    const Sum sum = SumLog(s, reader, channel, g, false);
    if (!sum.any)
        return CString();
    shown = true;
    CString text = IntegerText(sum.count) + u" ";
    if (s.coveredSeconds > 0)
        text += RightAligned(FixedText(sum.count * 100.0 / s.coveredSeconds, 8, 4) + u"%", 10);
    return text;
}

// Table 7: the verdict of a row of the final report.
int ReportVerdict(const Session& s, Reader& reader, int channel, int row) {
    if (row == 0) {
        int v = kVerdictNone;
        // The worst of frequency offset and the two jitter rows wins. kVerdictNone is -1, below
        // the real verdicts, so an unmeasured parameter does not hide a measured one.
        for (int r : {1, 3, 4})
            v = std::max(v, ParamVerdict(s, reader, channel, r));
        return v;
    }
    // Operational report rows 1, 2 and 3 judge tables 3, 4 and 5; the single long-term row judges
    // table 6.
    const int table = s.norms.iLimitType != 0 ? 2 + row : 6;
    int first = 0, count = 0;
    RecordRange(s, channel, first, count);
    int v = kVerdictNone;
    // The row's verdict is the worst of US, ES and SES over the sides of that table; kind + 1 is
    // the matching table row. BBE takes no part.
    for (int side = 0; side < Sides(table); ++side)
        for (int kind = kKindUS; kind <= kKindSES; ++kind) {
            double c = -0.1, b = -0.1;
            reader.LogData(channel, s.dataMode, first, Selector(table, kind + 1, side),
                           BYTE(s.norms.sOneDirection != 0), c, b);
            if (c < 0 || b < 0)
                continue;
            // The ratio is count / base: errors over a zero base exceed every
            // objective; nothing over nothing exceeds none.
            const double ratio = b > 0 ? c / b : c > 0 ? std::numeric_limits<double>::infinity() : 0.0;
            v = std::max(v, Threshold92(s.norms, s.limits, std::trunc(c), ratio, TestTime(s, channel), kind));
        }
    return v;
}

} // namespace

// ---- Verdicts ----------------------------------------------------------------------

COLORREF VerdictColor(int verdict) {
    return verdict == kConditional ? kColorConditional : verdict == kRejected ? kColorRejected : kColorAccepted;
}

CString VerdictText(int verdict) {
    switch (verdict) {
    case kAccepted: return u"Принят";
    case kConditional: return u"Условно принят";
    case kRejected: return u"Не принят";
    default: return u"-";
    }
}

CString GetTextRep92(int verdict) { return verdict < 0 ? CString() : VerdictText(verdict); }

int NormTestSeconds(const tag92& norms) {
    const tag92 n = Checked(norms);
    return CDataD::Get92MntDuration(n.iLimitType, n.iDuration) * 60;
}

Limits92 GetLimits92(const tag92& norms) {
    // Check92 runs first because the duration option and system choose the limits.
    tag92 n = Checked(norms);
    Limits92 l;
    double esr = -1, sesr = -1, bber = -1;
    GetBasicData92(&n, esr, sesr, bber, nullptr);
    l.esLimit1 = esr;
    l.sesLimit1 = sesr;
    l.bber = bber;
    if (n.iLimitType != 0) {
        GetOperational92(n.iLimitType, n.sSystem, NormTestSeconds(n), esr, sesr, l.esBiso, l.sesBiso, l.esLimit1,
                         l.esLimit2, l.sesLimit1, l.sesLimit2);
    } else {
        // Long-term norms have no conditional band, so both limits are the same objective, and
        // Threshold92 compares ratios with limit 1. Operational limits are counts of seconds
        // instead.
        l.esLimit2 = l.esLimit1;
        l.sesLimit2 = l.sesLimit1;
    }
    return l;
}

int Threshold92(const tag92& norms, const Limits92& limits, double count, double ratio, int testSeconds, int kind) {
    const tag92 n = Checked(norms);
    const bool longTerm = n.iLimitType == 0;
    // dMaxUSR is a percentage that applies to long-term norms and duration option 4. Otherwise
    // nothing is allowed, and one unavailable second rejects.
    const double allowed = longTerm || n.iDuration == 4 ? n.dMaxUSR : 0.0;
    switch (kind) {
    case kKindUS:
        // Multiplied out to avoid a division: with dMaxUSR 1 and 86400 seconds, 864 unavailable
        // seconds are accepted and 865 rejected.
        return count * 100.0 > double(testSeconds) * allowed ? kRejected : kAccepted;
    case kKindES:
    case kKindSES: {
        const bool es = kind == kKindES;
        if (longTerm)
            return ratio > (es ? limits.esLimit1 : limits.sesLimit1) ? kRejected : kAccepted;
        // Tests of seven days or more are judged by the BISO value alone, without a conditional
        // result.
        if (testSeconds >= kSevenDays)
            return count > Rounded(es ? limits.esBiso : limits.sesBiso) ? kRejected : kAccepted;
        // Tests of up to 900 seconds tolerate no errored second, whatever the limits say.
        if (testSeconds <= 900)
            return count > 0 ? kRejected : kAccepted;
        // Between the rounded limits the result is conditional. With limits 10.4 and 20.5, rounded
        // to 10 and 21, a count of 10 is accepted, 11 to 21 is conditional and 22 is rejected.
        if (count <= Rounded(es ? limits.esLimit1 : limits.sesLimit1))
            return kAccepted;
        if (count > Rounded(es ? limits.esLimit2 : limits.sesLimit2))
            return kRejected;
        return kConditional;
    }
    case kKindBBE:
        if (!longTerm)
            return kVerdictNone;
        return ratio > limits.bber ? kRejected : kAccepted;
    default:
        return kVerdictNone;
    }
}

// ---- Reader of the data source ---------------------------------------------------

void MainSourceReader::LogData(int port, int mode, int record, const tagE1GistoStruct& group, BYTE oneDirection,
                               double& count, double& base) {
    // Fetches one record per call; adding up records is left to SumLog, which can then skip
    // missing ones.
    m_source.GetLogData(port, kFullLevel, mode, record, record, 1, group, oneDirection, 100, &count, nullptr, &base);
}

void MainSourceReader::AlarmsData(int port, int mode, int defect, int record, int& seconds, int& observed) {
    m_source.GetAlarmsDataT(port, kFullLevel, mode, USHORT(defect), record, &seconds, &observed);
}

void MainSourceReader::ParamData(int port, int kind, int mode, int record, int& low, int& high) {
    // The source also returns a second pair of values, which this reader drops.
    int lower = 0, upper = 0;
    if (kind < 0)
        m_source.GetFreqData(port, kFullLevel, mode, record, record, 1, 1.0, &low, &high, &lower, &upper);
    else
        m_source.GetUINTData(port, kind, kFullLevel, mode, record, record, 1, 1.0, &low, &high, &lower, &upper);
}

// ---- Tables, rows and header lines ---------------------------------------------------

int Sides(int table) {
    // Tables 4 to 6 have a near and a far side; a table number out of range counts as one-sided.
    static constexpr int kSides[kTables] = {1, 1, 1, 1, 2, 2, 2, 1};
    return table >= 0 && table < kTables ? kSides[table] : 1;
}

// The row name takes the first column, so this is one more than the value columns; table 2 has a
// second value column for its error seconds.
int ListColumns(int table) {
    static constexpr int kColumns[kTables] = {2, 2, 3, 2, 3, 3, 3, 2};
    return table >= 0 && table < kTables ? kColumns[table] : 2;
}

bool OperationalNorms(const Session& s) {
    return s.norms.bOn && !s.archive && Checked(s.norms).iLimitType != 0;
}

// Bit 0 of channelMask stands for channel 0 and bit 1 for channel 1; one matching channel in use
// is enough.
bool TableExists(const Session& s, int table, int channelMask) {
    if (table < 0 || table >= kTables)
        return false;
    if (s.delay)
        return table == 0;
    if (table <= 2 || table == 7)
        return true;
    for (int c = 0; c < 2; ++c) {
        if (!s.inUse[c] || !(channelMask & (1 << c)))
            continue;
        const BYTE fs = s.frame[c];
        // Table 3 needs the payload test, table 4 any nonzero frame structure, and tables 5 and 6
        // a structure with CRC-4.
        if ((table == 3 && s.payload[c]) || (table == 4 && fs != 0) || ((table == 5 || table == 6) && (fs == 2 || fs == 4)))
            return true;
    }
    return false;
}

bool TableRowExists(const Session& s, tagE1GistoStruct group) {
    for (int c = 0; c < 2; ++c) {
        if (!s.inUse[c])
            continue;
        if (group.usGroup == 11) {
            // Graph numbers above 10 in group 11 are variants of the basic ones, so 13 is checked
            // as 3.
            const int graph = group.usGraph > 10 ? group.usGraph - 10 : group.usGraph;
            // Delay rows are left out unless the session registers delay; the other signal rows
            // are listed whenever a channel is in use.
            if (s.delay || !E1Data::IsDelayGraph(std::uint16_t(graph)))
                return true;
        } else if (E1Data::_CheckGroupGraph(group.usGroup, group.usGraph, s.frame[c], s.payload[c] ? 1 : 0)) {
            return true;
        }
    }
    return false;
}

bool Limit92Exists(const Session& s, int channel, int table) {
    if (!s.norms.bOn || channel < 0 || channel > 1 || !s.inUse[channel] || s.archive)
        return false;
    // Table 255 is not a real table: it asks whether norms apply to the channel at all, as
    // TestTime does.
    if (table == 255)
        return true;
    if (table == 0)
        return s.norms.bSignalOn != 0;
    // Operational norms judge tables 3 to 5 and long-term norms table 6; the report table goes
    // with both.
    if (Checked(s.norms).iLimitType != 0)
        return table == 3 || table == 4 || table == 5 || table == 7;
    return table == 6 || table == 7;
}

bool Row92Exists(const Session& s, int row) {
    if (row == 0)
        return s.norms.bSignalOn != 0;
    // Report rows 1 to 3 follow tables 3 to 5, and mask 3 means a row is listed if either channel
    // has its table.
    if (Checked(s.norms).iLimitType != 0)
        return TableExists(s, row + 2, 3);
    if (row == 1)
        return TableExists(s, 6, 3);
    return true;
}

// These are upper bounds; ListedRows drops the rows the session does not have. Table 0 grows by
// two delay rows, and table 6 has a BBE row more than tables 3 to 5.
int RowCount(const Session& s, int table) {
    switch (table) {
    case 0: return s.delay ? 7 : 5;
    case 1:
    case 2: return 8;
    case 3:
    case 4:
    case 5: return 4;
    case 6: return 5;
    case 7: return !s.norms.bOn ? 0 : Checked(s.norms).iLimitType != 0 ? 4 : 2;
    default: return 0;
    }
}

int HeaderLines(const Session& s, int table) {
    if (!s.norms.bOn || s.archive)
        return 0;
    const bool operational = Checked(s.norms).iLimitType != 0;
    const int oneDirection = s.norms.sOneDirection != 0 ? 1 : 0;
    switch (table) {
    case 0: return s.norms.bSignalOn ? 3 : 0;
    case 3:
    case 4:
    case 5: return operational ? 3 + oneDirection : 0;
    case 6: return operational ? 0 : 3 + oneDirection;
    // All six lines are the title, two signal lines, the one-direction line, ES and SES. Without
    // one-direction and signal norms 6 - 1 - 2 = 3 remain. NormsHeader builds the same set, so the
    // two must change together.
    case 7: return 6 - (1 - oneDirection) - 2 * (s.norms.bSignalOn ? 0 : 1);
    default: return 0;
    }
}

tagE1GistoStruct Selector(int table, int row, int side) {
    tagE1GistoStruct g{};
    g.uReserved1 = 0x01010101;
    g.uReserved2 = 0x01010101;
    g.iEffVal = 1;
    // Graphs of the AS, US, ES, SES and BBE rows.
    const int graph = row == 0 ? 11 : row;
    // In tables 0 to 2 graphs count from 1, so row 0 is graph 1. In tables 3 to 6 row 0 is graph
    // 11 and later rows keep their number. The far side differs by group only; table 7 reads no
    // graph and leaves the group at 0.
    switch (table) {
    case 0: g.usGroup = 11; g.usGraph = std::uint16_t(row + 1); break;
    case 1: g.usGroup = 1; g.usGraph = std::uint16_t(row + 1); break;
    case 2: g.usGroup = 2; g.usGraph = std::uint16_t(row + 1); break;
    case 3: g.usGroup = 4; g.usGraph = std::uint16_t(graph); break;
    case 4: g.usGroup = side == 0 ? 5 : 10; g.usGraph = std::uint16_t(graph); break;
    case 5: g.usGroup = side == 0 ? 6 : 8; g.usGraph = std::uint16_t(graph); break;
    case 6: g.usGroup = side == 0 ? 7 : 9; g.usGraph = std::uint16_t(graph); break;
    default: break;
    }
    return g;
}

std::vector<int> ListedRows(const Session& s, int table) {
    std::vector<int> rows;
    for (int r = 0; r < RowCount(s, table); ++r) {
        // Rows are tested on side 0; FillChannel checks the far side itself.
        if (table == 7 ? Row92Exists(s, r) : TableRowExists(s, Selector(table, r, 0)))
            rows.push_back(r);
    }
    return rows;
}

CString RowName(const Session& s, int table, int row) {
    if (row < 0 || row >= kMaxRows || table < 0 || table >= kTables)
        return CString();
    if (table == 1)
        return kDefectRows[row];
    // Row 0 of the report takes its name from the shared table below. The row is cut to 3 so that
    // the index stays within the three operational names.
    if (table == 7 && row > 0)
        return Checked(s.norms).iLimitType != 0 ? kReportRowsOperational[std::min(row, 3) - 1] : kReportRowLongTerm;
    return e1text::g_RowNames[table][row];
}

std::vector<CString> Headers(int table) {
    switch (table) {
    case 0: return {e1text::g_Table0Headers[0], e1text::g_Table0Headers[1]};
    case 1: return {e1text::g_Table1Headers[0], e1text::g_Table1Headers[1]};
    case 2: return {e1text::g_Table2Headers[0], e1text::g_Table2Headers[1], e1text::g_Table2Headers[2]};
    case 3: return {e1text::g_Table3Headers[0], e1text::g_Table3Headers[1]};
    case 4:
    case 5:
    case 6: return {u"Пар", kNearSide, kFarSide};
    case 7: return {e1text::g_Table7Headers[0], e1text::g_Table7Headers[1]};
    default: return {};
    }
}

// ---- Cells ----------------------------------------------------------------------------

int TestTime(const Session& s, int channel) {
    if (Limit92Exists(s, channel, 255) && Checked(s.norms).iLimitType != 0)
        return NormTestSeconds(s.norms);
    // currentSecond counts from 0, so one is added to get elapsed seconds. Operational norms use
    // the nominal test length even while the test is still running.
    return s.currentSecond + 1;
}

std::vector<RowCells> FillChannel(const Session& s, Reader& reader, int table, int channel, int& overall) {
    overall = kVerdictNone;
    std::vector<RowCells> out;
    if (channel < 0 || channel > 1 || !s.inUse[channel] || table < 0 || table >= kTables)
        return out;
    for (int row : ListedRows(s, table)) {
        RowCells rc;
        rc.row = row;
        // Table 2 has one side but two value columns, the second being the error seconds.
        const int columns = table == 2 ? 2 : Sides(table);
        // Cells start as a dash, so a value that is missing or does not exist on this side still
        // shows something.
        for (int c = 0; c < columns; ++c)
            rc.cells[c] = u"– ";
        if (table == 7) {
            const int v = ReportVerdict(s, reader, channel, row);
            rc.cells[0] = VerdictText(v);
            rc.verdicts[0] = v;
            // Row 0, the signal parameters, shows its verdict but does not enter the overall one.
            if (row > 0)
                overall = std::max(overall, v);
        } else if (table == 0) {
            bool any = false;
            const CString text = ParamCell(s, reader, channel, row, any);
            if (any)
                rc.cells[0] = text;
            // Rows without a limit get kVerdictNone, which leaves the maximum unchanged.
            if (Limit92Exists(s, channel, 0)) {
                rc.verdicts[0] = ParamVerdict(s, reader, channel, row);
                overall = std::max(overall, rc.verdicts[0]);
            }
        } else if (table == 1) {
            const CString text = DefectCell(s, reader, channel, row);
            if (!text.IsEmpty())
                rc.cells[0] = text;
        } else {
            for (int side = 0; side < Sides(table); ++side) {
                if (!TableRowExists(s, Selector(table, row, side)))
                    continue;
                bool shown = false;
                int v = kVerdictNone;
                const CString text = CountCell(s, reader, table, channel, row, side, v, shown);
                if (shown)
                    rc.cells[side] = text;
                rc.verdicts[side] = v;
                overall = std::max(overall, v);
            }
            if (table == 2) {
                bool shown = false;
                const CString text = ErrorSecondsCell(s, reader, channel, row, shown);
                if (shown)
                    rc.cells[1] = text;
            }
        }
        out.push_back(rc);
    }
    return out;
}

Label ChannelLabel(const Session& s, int table, int channel, int overall) {
    Label l;
    const bool inUse = channel >= 0 && channel <= 1 && s.inUse[channel];
    const bool exists = TableExists(s, table, 1 << channel);
    const bool norms = Limit92Exists(s, channel, table);
    l.listShown = inUse && exists && (table != 7 || norms);
    // The checks run from the broadest reason to the narrowest, so a switched-off channel is
    // reported as such even where the table is missing too.
    if (!inUse) {
        l.shown = true;
        l.text = u"Выключен";
        return l;
    }
    if (!exists) {
        l.shown = true;
        l.text = u"Показатели отсутствуют";
        return l;
    }
    if (table == 7 && !norms) {
        l.shown = true;
        l.text = u"Нормы не заданы";
        return l;
    }
    l.shown = table == 7 || norms;
    const int duration = NormTestSeconds(s.norms);
    // A rejection is final before the time is up, since more errors cannot undo it. Otherwise the
    // test length must be reached: for 900 seconds that is at currentSecond 899, or 898 in a live
    // session.
    const bool finished = table == 0 || (norms && overall == kRejected) ||
                          s.currentSecond + 1 + (s.live ? 1 : 0) >= duration;
    l.background = VerdictColor(overall);
    if (overall < 0)
        l.text = u"Показатели ошибок не измерены";
    else if (!finished)
        l.text = u"Измерения не закончены";
    else
        l.text = VerdictText(overall);
    return l;
}

// ---- Norms header and texts -------------------------------------------------------------

CString NormsHeader(const Session& s, int table, int* lines) {
    CString text;
    int count = 0;
    auto add = [&](const CString& line) {
        if (count > 0)
            text += u"\n";
        text += line;
        ++count;
    };
    // HeaderLines decides only whether there is a header; the count returned is that of the lines
    // really added.
    if (HeaderLines(s, table) > 0) {
        tag92 n = Checked(s.norms);
        add(u"Нормы");
        if ((table == 0 || table == 7) && n.bSignalOn) {
            CString limit;
            Add92ParamString(&n, 0, limit);
            add(CString(u"Параметры сигнала:   ") + e1text::g_RowNames[0][1] + limit);
            CString j1, j2;
            Add92ParamString(&n, 1, j1);
            Add92ParamString(&n, 2, j2);
            add(e1text::g_RowNames[0][3] + j1 + u" " + e1text::g_RowNames[0][4] + j2);
        }
        // Table 0 stops after the signal lines, as availability and error limits do not concern
        // it.
        if (table != 0) {
            if (n.sOneDirection)
                add(u"Готовность в одном направлении");
            CString es, ses;
            GetResults92(&n, es, ses);
            add(es);
            add(ses);
        }
    }
    // The count is written even when there is no header, so the caller reads 0 rather than an old
    // value.
    if (lines)
        *lines = count;
    return text;
}

CString NormTypeText(const tag92& norms) {
    const tag92 n = Checked(norms);
    CString text = thLIMIT_TYPE(n.iLimitType);
    // Long-term norms have a fixed length, so a duration is named just for operational ones. The
    // index comes from the checked copy.
    if (n.iLimitType != 0)
        text += CString(u", ") + e1text::g_TableDurations[n.iDuration];
    return text;
}

} // namespace tables
