/*
 * Turns interval records into report text and sends it to the current output, the page through
 * g_PrintBase or HTML through g_TwoHTML. WriteIntervalTable drives the table:
 * BuildIntervalTableHead first fixes the columns and widths from all the records, then each record
 * becomes one row of the same shape, its cells made by RecordClock and AlarmSummaryCell.
 * ChannelCaption and PrintWindows work directly on the shared printer state, so both leave the
 * vertical position where the next output has to start.
 */
#include "IntervalReport.h"

#include "HtmlWriter.h"
#include "ReportFiles.h"

#include "CL.h"
#include "Globals.h"

#include <PaintBase.h>

#include <algorithm>
#include <climits>

namespace {

// Palette entry 1 outside a channel caption: on paper and in HTML.
constexpr COLORREF kPaperEntry1 = 0x00C0C0, kHtmlEntry1 = 0x00FFFF;
// Header lines of a column.
constexpr int kHeadLines = 3;

CString JoinLines(const CString* lines, int n) {
    CString out;
    for (int i = 0; i < n; ++i) {
        if (i)
            out += u"\r\n";
        out += lines[i];
    }
    return out;
}

int WidestLine(const CString& text) {
    int widest = 0, begin = 0;
    // The loop runs one step past the text so that the last line is measured too; i == n is tested
    // first, so no character is read there. The pair CR LF yields an extra line of length 0, which
    // cannot change the maximum.
    const int n = text.GetLength();
    for (int i = 0; i <= n; ++i)
        if (i == n || text[i] == u'\r' || text[i] == u'\n') {
            widest = std::max(widest, i - begin);
            begin = i + 1;
        }
    return widest;
}

} // namespace

IntervalTableHead BuildIntervalTableHead(const IntervalTable& t) {
    IntervalTableHead h;
    h.texts.push_back(u" Время ");
    h.widths.push_back(8);
    if (t.alarmColumn) {
        // The names read downwards: line k holds the k-th letter of each.
        CString lines[kHeadLines];
        for (int k = 0; k < kHeadLines; ++k)
            for (std::size_t i = 0; i < t.alarmNames.size(); ++i) {
                if (i)
                    lines[k] += u"|";
                const CString& name = t.alarmNames[i];
                // A name shorter than three letters is filled with dots to keep the bars aligned,
                // and letters after the third are dropped. The names "AB" and "C" give the lines
                // "A|C", "B|." and ".|.".
                lines[k] += k < name.GetLength() ? CString(name[k]) : CString(u".");
            }
        h.texts.push_back(JoinLines(lines, kHeadLines));
        // One character per alarm plus the bars between them: 3 alarms need 5. An empty list would
        // give -1, hence the lower bound of 1.
        h.widths.push_back(std::max(1, 2 * int(t.alarmNames.size()) - 1));
    }
    const std::size_t fixed = h.texts.size();
    for (const CString& name : t.rowNames) {
        CString parts[kHeadLines];
        SplitTextParts(name, parts, kHeadLines);
        int n = kHeadLines;
        // Only trailing empty parts go; the first stays even when empty, so every column keeps a
        // header text.
        while (n > 1 && parts[n - 1].IsEmpty())
            --n;
        h.texts.push_back(JoinLines(parts, n));
        h.widths.push_back(1);
    }
    // A column is as wide as its longest value or header line.
    for (const IntervalTable::Record& r : t.records)
        for (std::size_t i = 0; i < r.values.size() && fixed + i < h.widths.size(); ++i)
            h.widths[fixed + i] = std::max(h.widths[fixed + i], r.values[i].GetLength());
    for (std::size_t i = 0; i < h.texts.size(); ++i)
        h.widths[i] = std::max(h.widths[i], WidestLine(h.texts[i]));
    return h;
}

CString AlarmSummaryCell(const IntervalTable& t, const WORD alarms[2]) {
    CString cell;
    for (std::size_t i = 0; i < t.alarmBits.size(); ++i) {
        if (i)
            cell += u"|";
        const WORD bit = t.alarmBits[i];
        // The first mask wins when a bit is set in both. With the bits 1, 2, 4 and the masks 1 and
        // 3 the cell reads "1|I|0".
        cell += (alarms[0] & bit) ? u"1" : (alarms[1] & bit) ? u"I" : u"0";
    }
    return cell;
}

CString RecordClock(const CTime& base, int intervalSeconds, int index) {
    // Widened before the product, since a long session could overflow an int.
    const CTime t = base + CTimeSpan(static_cast<long long>(intervalSeconds) * index);
    struct tm local {};
    if (!t.GetLocalTm(&local))
        return CString(u"00:00:00");
    const char16_t text[9] = {char16_t(u'0' + local.tm_hour / 10 % 10), char16_t(u'0' + local.tm_hour % 10), u':',
                              char16_t(u'0' + local.tm_min / 10), char16_t(u'0' + local.tm_min % 10), u':',
                              char16_t(u'0' + local.tm_sec / 10), char16_t(u'0' + local.tm_sec % 10), 0};
    return CString(text);
}

CString RecordDateTime(const SYSTEMTIME& base, long long seconds) {
    CString text;
    // A year below 1971 counts as no start time and gives an empty text.
    if (base.wYear < 1971)
        return text;
    const CTime t = CTime(base) + CTimeSpan(seconds);
    CL::PMDateTimeFormatC(&t, text, 0);
    return text;
}

int IntervalReportSecond(int seconds, int intervalSeconds, int cursor, int interval) {
    // At 60 seconds and cursor 2 the limit is 180 for a nonzero interval index, and 120 for index
    // 0.
    const long long upTo = static_cast<long long>(intervalSeconds) * (cursor + (interval != 0 ? 1 : 0));
    return int(std::clamp<long long>(std::min<long long>(seconds, upTo), 0, 0x7FFFFFFF));
}

COLORREF ChannelScreenColour(const CGlobals& g, int channel) {
    // The current colours are A dark, B dark, A light, B light.
    const bool dark = g.m_pGeneralReg && g.m_pGeneralReg->bDarkGraphs;
    if (channel == 0)
        return dark ? g.m_Colors.crA1 : g.m_Colors.crB1;
    return dark ? g.m_Colors.crA2 : g.m_Colors.crB2;
}

ReportFlags CIntervalReport::IntervalFlags(bool boxMainTitle) {
    ReportFlags f;
    f.type = 0; // "Diagr"
    f.options = true;
    f.keepOne = true;
    f.colorWithGraphs = true;
    f.darkQuestion = true;
    f.colorTest = true;
    f.headSpacing = 2;
    f.signatures = false;
    f.boxMainTitle = boxMainTitle;
    return f;
}

void CIntervalReport::ChannelCaption(int channel, COLORREF colour) {
    const CString text = CString(u"Канал ") + (channel == 0 ? u"A" : u"B");
    const bool paper = g_bToPrinter == 1;
    if (g_bColorPrint != 1) {
        Line(paper ? text : u"- " + text);
        return;
    }
    if (paper) {
        CPrivatePrint& p = g_PrintBase;
        p.m_Palette[1] = colour;
        p.PrintText(text, 2, 0, BYTE(1), BYTE(0));
        // A rule four widths of "A" long, one character after the caption,
        // half a line below the caption's top.
        const int below = p.GetY();
        // The caption has already moved the position down, so its top is found by going back one
        // line height.
        const int top = below - p.GetLineHeight();
        const int charWidth = std::max(1, int(p.GetTextSize(CString(u"A")).cx));
        p.SetY(top + p.GetLineHeight() / 2);
        p.PrintRule(PS_SOLID, 4, int(p.GetTextSize(text).cx) / charWidth + 1, 1, colour);
        // The rule was drawn from the middle of the caption line; without this the next text would
        // overlap the caption.
        p.SetY(below);
        p.m_Palette[1] = kPaperEntry1;
        return;
    }
    g_TwoHTML.SetPalette(0xFFFFFF, colour, 0x0000F0, 0x00C000, 0x800000);
    Line(u"- " + text, 2, 1, 0);
    // Only the second colour differs from the call above; left unrestored, later text using entry
    // 1 would keep the channel's colour.
    g_TwoHTML.SetPalette(0xFFFFFF, kHtmlEntry1, 0x0000F0, 0x00C000, 0x800000);
}

void CIntervalReport::WriteIntervalTable(const IntervalTable& t, const SYSTEMTIME& base, int intervalSeconds) {
    const IntervalTableHead head = BuildIntervalTableHead(t);
    const int columns = int(head.texts.size());
    BeginRightTable(columns, head.texts.data(), head.widths.data());
    const CTime start = base.wYear >= 1971 ? CTime(base) : CTime(0);
    std::vector<CString> cells(static_cast<std::size_t>(columns));
    // Has to match the leading columns BuildIntervalTableHead puts before the parameter rows.
    const std::size_t fixed = t.alarmColumn ? 2 : 1;
    for (const IntervalTable::Record& r : t.records) {
        cells[0] = RecordClock(start, intervalSeconds, r.index);
        if (t.alarmColumn)
            cells[1] = AlarmSummaryCell(t, r.alarms);
        // The cells are reused from row to row, so a record with too few values must blank the
        // rest, or the previous record's texts would show. Surplus values are ignored.
        for (std::size_t i = fixed; i < cells.size(); ++i)
            cells[i] = i - fixed < r.values.size() ? r.values[i - fixed] : CString();
        RightTableRow(cells.data());
    }
    EndRightTable();
    EmptyLines(1);
}

void CIntervalReport::PrintWindows(const std::vector<CPaintBase*>& painters) {
    CPrivatePrint& p = g_PrintBase;
    const int left = p.GetMargins().left;
    for (CPaintBase* w : painters) {
        if (!w || !w->m_hWnd || !w->IsWindowVisible())
            continue;
        const int y = p.GetY();
        const CPoint corner = w->PrintGraph(&p, left, y, CPaintBase::kCursorsShown, 0, 1);
        // A window without data answers no corner: the position stays.
        if (corner.x == INT_MIN) {
            p.SetY(y);
            continue;
        }
        // The larger of the two positions is taken, so the next window starts below both the
        // graph's corner and anything printed lower.
        p.SetY(std::max(p.GetY(), int(corner.y)) + 5);
    }
}
