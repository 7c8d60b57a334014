// The pulse-shape and jitter reports and the commander's views that run them.
#include "PulseJitterReport.h"

#include "ReportFiles.h"
#include "ReportHooks.h"

#include "CL.h"
#include "Globals.h"
#include "HorzGraph.h"
#include "MaskTemplate.h"
#include "PaintBase.h"
#include "PaintKinds.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The record line's time: day, month, two-digit year, time.
CString RecordTime(SYSTEMTIME st) {
    CString text;
    CL::PMDateTimeFormat(&st, text, 2);
    return text;
}

CPaintBase* PainterOf(CHorzGraph* graph) {
    return graph ? graph->m_pPaintTwo : nullptr;
}

CString JitterNumber(double value, int width, int decimals) {
    TCHAR buffer[32] = {};
    // The width is held to 1..30 so that the padding alone cannot outgrow the 32 characters of the
    // buffer; the number of decimals goes through as given.
    CL::SWprintf_d(buffer, value, std::clamp(width, 1, 30), decimals);
    return CString(buffer);
}

bool WholeCursor(CPaintBase* p) {
    return p && p->m_hWnd;
}

} // namespace

double GetRealDataPS(const PulseReportData& d, int pulse, double position) {
    // The mask turns any pulse number into index 0 or 1, so the lookup cannot leave the
    // two-element array; pulse 2 reads the same samples as pulse 0.
    const std::vector<double>& v = d.values[pulse & 1];
    return q5pulse::ValueAt(v.data(), int(v.size()), position);
}

void BuildPulseResultLines(int form, const tagADCResult& record, std::vector<CString>& lines) {
    lines = q5pulse::ResultLines(record, form != 0);
}

// ---- CPulseReport ----------------------------------------------------------------

namespace {

// The pulse sample tables: five groups of time and value, separators of 2.
constexpr int kPulseGroups = 5;
// Time first, then value: FillTableCells formats with these widths and WriteReportTable gives the
// same ones to the table, so cells and columns agree.
constexpr int kPulseWidths[2] = {5, 6};

} // namespace

ReportFlags CPulseReport::Flags() {
    return GraphViewFlags(3, true, true); // "Impuls"
}

CPulseReport::CPulseReport(CWnd* view, CGlobals* globals) : CViewReport(view, globals, Flags()) {}

// Presets the dialog from what the view shows at the moment: pulse graphs visible add 1, the
// oscillogram adds 2, so both together give 3.
void CPulseReport::SetUpDialog(CDlgPrint& dialog) {
    const PulseReportData d = Collect();
    dialog.m_bShowOptions = 1;
    dialog.m_nPulseMode = BYTE((d.pulseShown ? 1 : 0) + (d.oscillogramShown ? 2 : 0));
    // The pointer is only borrowed: CheckBeforeOutput reads the user's choices through it, so the
    // dialog must live until then.
    m_pDialog = &dialog;
}

bool CPulseReport::CheckBeforeOutput() {
    m_nOptions = 0;
    // The choices become the bits that the rest of the run tests: pulse graphs and tables without
    // the oscillogram give 1 + 4 = 5. With no dialog set up the options stay 0 and neither graphs
    // nor tables are made.
    if (m_pDialog)
        m_nOptions = (m_pDialog->m_bFirst ? 1 : 0) + (m_pDialog->m_bGraphs ? 2 : 0) + (m_pDialog->m_bTables ? 4 : 0);
    // Dropped after one reading, so a later run cannot read the choices of a dialog that has since
    // gone.
    m_pDialog = nullptr;
    // The frame takes pictures only with its graphs choice.
    m_bGraphs = (m_nOptions & 3) != 0;
    m_bTables = (m_nOptions & 4) != 0;
    // What the previous run left is cleared here; otherwise WriteReportBody could put an old
    // picture into a new report, or name the oscillogram after an old file.
    m_bPicture1 = false;
    m_strStem.Empty();
    m_strPicture2.Empty();
    return true;
}

// A record alone is not enough: its mark must be set too. WriteReportBody tests the same mark
// before it lists the parameters.
bool CPulseReport::HasPrintout() {
    const PulseReportData d = Collect();
    return d.hasRecord && d.record.uPointsMark != 0;
}

int CPulseReport::SettingsSecond() {
    // Without a current record: the session's first second.
    const PulseReportData d = Collect();
    return d.hasRecord ? d.record.iSec : 0;
}

// Must run before WriteReportBody. It keeps the stem even when the pulse graphs are not chosen and
// it returns false, because the oscillogram picture takes its name from that stem.
bool CPulseReport::SavePicture(const CString& file, int& width, int& height) {
    // The ending is compared without regard to case: "12.BMP" gives the stem "12", from which come
    // "12.bmp" for the pulses and "12Os.bmp" for the oscillogram. A name without the ending is
    // kept whole.
    m_strStem = file.Right(4).CompareNoCase(u".bmp") == 0 ? file.Left(file.GetLength() - 4) : file;
    m_bPicture1 = false;
    if (!(m_nOptions & 1))
        return false;
    // A picture of no width counts as not made: m_bPicture1 stays false and the body refers to no
    // image.
    if (!SaveReportPicture(m_strStem + u".bmp", 1, width, height) || width <= 0)
        return false;
    m_bPicture1 = true;
    m_nPicture1[0] = width;
    m_nPicture1[1] = height;
    return true;
}

bool CPulseReport::SaveReportPicture(const CString& path, int picture, int& width, int& height) {
    // The sizes are zeroed first, so a return for want of an oscillogram painter leaves 0 by 0 and
    // not the caller's old numbers.
    width = height = 0;
    const PulseReportData d = Collect();
    if (picture == 1) {
        std::vector<CPaintBase*> painters;
        for (int k = 0; k < 2; ++k)
            if (CPaintBase* p = d.painters[k])
                painters.push_back(p);
        int w = 0, h = 0;
        if (!SaveStackedPicture(path, painters, w, h, !PrintCursorValues(), 0, true))
            return false;
        // The size given back: both widths, the first window's height.
        width = w;
        CRect r;
        painters.front()->GetWindowRect(&r);
        height = r.Height();
        return true;
    }
    CPaintBase* osc = d.painters[2];
    if (!osc)
        return false;
    return SaveStackedPicture(path, {osc}, width, height, !PrintCursorValues());
}

// Cells go in threes: time, value, separator. A return below groups means the samples ran out:
// with N = 8, first = 5 and five groups, positions 5 and 6 are filled and 2 is returned.
int CPulseReport::FillTableCells(const PulseReportData& d, int first, int groups, CString* cells) const {
    const int n = d.samples;
    int g = 0;
    for (; g < groups && first + g < n - 1; ++g) {
        const int a = first + g;
        CString& time = cells[g * 3];
        CString& value = cells[g * 3 + 1];
        time = JitterNumber(a * d.stepNs, kPulseWidths[0], 1);
        // The time column shows the plain position, while the value is read at the position less
        // the pulse's shift: with a shift of 0.5, position 3 shows the value halfway between
        // samples 2 and 3.
        value =
            JitterNumber(GetRealDataPS(d, m_nTablePulse, a - d.shift[m_nTablePulse & 1]), kPulseWidths[1], 2);
        // The last group of a full row has no separator after it. In a row that ends early the
        // last filled group still gets one.
        if (g < groups - 1)
            cells[g * 3 + 2] = u"  ";
    }
    return g;
}

void CPulseReport::WriteReportTable(const PulseReportData& d) {
    // Only a record whose sample word holds both pulses of N samples.
    if (!d.hasRecord || d.samples < 1 || d.record.iPoints != 2 * d.samples ||
        int(d.values[0].size()) < d.samples || int(d.values[1].size()) < d.samples)
        return;
    for (int k = 0; k < 2; ++k) {
        GroupedTable t;
        t.caption = CString(u"Таблица данных ") + (k == 0 ? u"ПИ" : u"ОИ") + u",В(нс)";
        t.groups = kPulseGroups;
        t.widths[0] = kPulseWidths[0];
        t.widths[1] = kPulseWidths[1];
        t.heads[0] = u" нс ";
        t.heads[1] = u"  В  ";
        // FillTableCells takes the pulse from this member and not from an argument, so it must be
        // set before the table asks for its rows.
        m_nTablePulse = k;
        WriteGroupedTable(t, [&](int first, int groups, CString* cells) {
            return FillTableCells(d, first, groups, cells);
        });
    }
}

// The text part is common to both outputs, then they part. A file gets the pulse picture, the
// tables and the oscillogram picture in that order; paper gets the pulses, the oscillogram and
// then the tables.
void CPulseReport::WriteReportBody() {
    const PulseReportData d = Collect();
    const bool paper = g_bToPrinter == 1;
    WriteHeading(u"Измерение формы импульса");
    Line(CString(u"Канал A ") + (d.hasRecord ? RecordTime(d.record.st) : CString()));
    EmptyLines(1);
    if (!d.hasRecord)
        return; // nothing measured to report
    if (d.record.uPointsMark != 0) {
        std::vector<CString> lines;
        BuildPulseResultLines(0, d.record, lines);
        BeginPre();
        for (const CString& l : lines)
            Line(l);
        EndPre();
    }
    Font(m_nFontFixed, 0);
    if (paper)
        EmptyLines(1);
    auto colour = [](BYTE ok) { return g_bColorPrint == 1 ? (ok ? 3 : 2) : 0; };
    // "OK " has a trailing blank to be as long as "ERR", so on the joint landscape line the second
    // verdict starts at the same column either way.
    const CString positive = CString(u"Положительный импульс - ") + (d.inMask[0] ? u"OK " : u"ERR");
    const CString negative = CString(u"Отрицательный импульс - ") + (d.inMask[1] ? u"OK " : u"ERR");
    if (paper && g_PrintBase.IsLandscape()) {
        ColourLine(positive + u"  " + negative, colour(d.inMask[1]));
    } else {
        ColourLine(positive, colour(d.inMask[0]));
        ColourLine(negative, colour(d.inMask[1]));
    }

    if (!paper) {
        // Both tests are needed: the flag tells that SavePicture made the pulse picture in this
        // run, the name is what the page refers to.
        if (m_bPicture1 && !m_strPicture.IsEmpty())
            g_TwoHTML.Image(m_strPicture, m_nPicture1[0], m_nPicture1[1]);
        if (m_nOptions & 4)
            WriteReportTable(d);
        // The stem is empty unless SavePicture ran after CheckBeforeOutput; without it the
        // oscillogram picture would have no name of its own.
        if ((m_nOptions & 2) && !m_strStem.IsEmpty()) {
            const CString path = m_strStem + u"Os.bmp";
            int w = 0, h = 0;
            if (SaveReportPicture(path, 2, w, h) && w > 0) {
                // The page names the picture without its folder: "C:\R\12Os.bmp" becomes
                // "12Os.bmp". With no backslash ReverseFind gives -1 and the whole name is used.
                g_TwoHTML.Image(path.Mid(path.ReverseFind(u'\\') + 1), w, h);
                // Noted only after the picture was really saved, so neither the member nor the
                // list of written files names a picture that failed.
                m_strPicture2 = path;
                AddWrittenFile(path);
            }
        }
        return;
    }

    CPrivatePrint& p = g_PrintBase;
    p.SelectFont(m_nFontFixed, 0);
    p.SkipLines(1);
    int y = p.GetY();
    // PrintPulses moves y below its graphs, or leaves it alone when it draws nothing; SetY then
    // puts the print position there, and what follows starts under the graphs.
    if (m_nOptions & 1)
        PrintPulses(d, y);
    p.SetY(y);
    if (m_nOptions & 2)
        PrintOscillogram(d);
    if (m_nOptions & 4)
        WriteReportTable(d);
}

// In colour the windows' own painters draw the pulses; in black and white the print engine draws
// them from the samples, with the mask added. An early return leaves y unchanged.
void CPulseReport::PrintPulses(const PulseReportData& d, int& y) {
    CPrivatePrint& p = g_PrintBase;
    const CRect margins = p.GetMargins();
    const CSize printable = p.GetPrintableSize();
    const BYTE cursorArg = BYTE(PrintCursorValues() ? 3 : 0);
    CPaintBase* painters[2] = {d.painters[0], d.painters[1]};
    if (g_bColorPrint == 1) {
        if (!painters[0] || !painters[1])
            return;
        CRect r0, r1;
        painters[0]->GetWindowRect(&r0);
        painters[1]->GetWindowRect(&r1);
        // The windows share the width in proportion to their own: with 2010 printable and windows
        // of 300 and 500, the room is 2000 and the shares are 750 and 1250. The second graph then
        // starts at most 5 units past the first share, at 755.
        const int room = printable.cx - 10;
        const int sum = std::max(1, int(r0.Width() + r1.Width()));
        const int share0 = ::MulDiv(room, r0.Width(), sum);
        const int share1 = ::MulDiv(room, r1.Width(), sum);
        const int dpi = std::max(1, p.PageDC().GetDeviceCaps(LOGPIXELSX));
        const int x1 = margins.left + std::min(share0 + 5, ::MulDiv(r1.Width() + 1, dpi, 72));
        const CPoint a = painters[0]->PrintGraph(&p, margins.left, y, cursorArg, share0, 3);
        const CPoint b = painters[1]->PrintGraph(&p, x1, y, cursorArg, share1, 3);
        // A window without data leaves the position where it was.
        int bottom = y;
        if (a.y != INT_MIN)
            bottom = std::max(bottom, int(a.y));
        if (b.y != INT_MIN)
            bottom = std::max(bottom, int(b.y));
        y = bottom;
        return;
    }

    // Black and white: each pulse as a curve against its mask.
    static const CString kLabels[17] = {u" -8 ", u" -7 ", u" -6 ", u" -5 ", u" -4 ", u" -3 ", u" -2 ", u" -1 ", u" 0 ",
                                        u" +1 ", u" +2 ", u" +3 ", u" +4 ", u" +5 ", u" +6 ", u" +7 ", u" +8 "};
    const int n = d.samples;
    // The value lists are empty when the view had fewer samples than two whole pulses. Then
    // nothing is drawn and y stays.
    if (n < 1 || int(d.values[0].size()) < n || int(d.values[1].size()) < n)
        return;
    // The clamp also bounds the label table: R runs from 1 to 8, and the axis takes 2R + 1 labels
    // from index 8 - R. Step 2 gives R = 3 and seven labels from index 5, that is -3 to +3; R = 8
    // uses all 17.
    const int range = std::clamp(d.ampRange, 0, 7) + 1; // half-scale R in volts
    const int dpiX = std::max(1, p.PageDC().GetDeviceCaps(LOGPIXELSX));
    // Converts points of 1/72 inch to device units, so sizes hold at any resolution: at 600 dpi,
    // 72 points give 600 and 4 points give 33.
    auto px = [&](int points) { return ::MulDiv(points, dpiX, 72); };
    int graphHeight = 0;
    for (int k = 0; k < 2; ++k) {
        // The engine is one shared object which PrintSpectrum sets up differently (no polyline,
        // other axes), so each pass sets its own values again before DrawGraph.
        CPrintBase& g = g_PrintBase;
        // The engine takes as many labels as it is given: one a division.
        g.SetAxisType(CPrintBase::AXIS_VALUE, 2 * range + 1, kLabels + (8 - range), nullptr);
        g.m_nGraphKind = CPrintBase::KIND_CURVE;
        g.m_bPolyline = true;
        g.m_bMidZero = 0;
        g.m_nXLabelKind = -1;
        g.m_dXOrigin = 0.0;
        g.m_dMaxLabel = 2147483647.0;
        g.m_nGridAnchor = 0;
        g.SetAxisX(25, 5, 10.0, 10 * d.stepNs);
        CHorzGraph* frame = d.graphs[k];
        g.m_nCursorMode = 3;
        g.m_nCursor1 = frame ? frame->Cursor(0) : 0;
        // Only a frame with exactly two cursors prints two. With no frame there is one cursor, at
        // position 0.
        g.m_nCursors = frame && frame->CursorCount() == 2 ? 2 : 1;
        g.m_nCursor2 = frame && g.m_nCursors == 2 ? frame->Cursor(1) : 0;
        g.m_bNoCursors = PrintCursorValues() ? 0 : 1;
        g.SetAxisY(12, u"нс", CString(), 2 * range);
        g.m_strTitle = k == 0 ? u"ПИ,В(нс)" : u"ОИ,В(нс)";
        const int w = px((n + 6) * 5);
        const int left = margins.left + k * (w + px(4));
        const int bottom = y + printable.cy / 3 + px(14);
        g.SetGraphRect(left, y, left + w, bottom);
        // Both graphs have the same top and bottom, so the height kept from the last pass serves
        // for both.
        graphHeight = bottom - y;
        g.SetGrid(250, 50);
        g.SetGraphCapture(&d.captions[k]);
        // The plot's height is known after the layout of the rectangle.
        const int plot = std::max(1, g.PlotHeight());
        std::vector<int> values(std::size_t(n), 0);
        // Volts become plot units with 0 V in the middle: with R = 3 and a plot of 600, -3 V gives
        // 1, 0 V gives 301 and +3 V gives 601. Values past the half-scale are not cut here.
        for (int j = 0; j < n; ++j)
            values[std::size_t(j)] = int((d.values[k][std::size_t(j)] / (2.0 * range) + 0.5) * plot) + 1;
        // The samples are passed unshifted and the engine gets the shift. The table does it the
        // other way, reading values between the samples.
        g.m_dXShift = d.shift[k];
        g.SetData(1, 0, n, values.data());

        CMaskTemplate mask;
        mask.InitMemoPs(INT_MAX, INT_MAX);
        // Both parameters are turned from decibels into amplitude ratios and added: 0 gives 1, 20
        // gives 0.1, so two zeros give 2.
        const double levels = std::pow(10.0, -ADCParam(d.record, 3) / 20.0) + std::pow(10.0, -ADCParam(d.record, 2) / 20.0);
        // One volt is plot / (2R) units, so this is 1.5 V times the sum of ratios: a sum of 2, a
        // plot of 600 and R = 3 give 300 units, or 3 V.
        double a = 0.75 * levels * plot / range;
        // The negative pulse uses the same template, turned over by the sign of its height.
        if (k == 1)
            a = -a;
        // The time scale is samples per nanosecond, so a step of zero or below is replaced by 1 to
        // avoid the division. Half the plot is the mask's zero line, matching the samples.
        mask.SetDataPs(a, 1.0 / (d.stepNs > 0 ? d.stepNs : 1.0), plot / 2.0, 20.0, nullptr, nullptr);
        const int counts[2] = {mask.GetLineUpLength(), mask.GetLineDnLength()};
        // The cast relies on the mask's points having the same layout as CPrintMaskPoint; a change
        // to one type must be made in the other.
        const CPrintMaskPoint* lines[2] = {reinterpret_cast<const CPrintMaskPoint*>(mask.GetLineUp()),
                                           reinterpret_cast<const CPrintMaskPoint*>(mask.GetLineDn())};
        g.SetMask(2, counts, lines, 1);
        g.DrawGraph();
        // The lines lie in the local mask object, which ends with this pass. PrintSpectrum sets no
        // mask of its own, so one left in the shared engine would carry over to it.
        g.SetMask(0, nullptr, nullptr, 1);
    }
    // Moved only after both passes, since the two graphs start from the same y.
    y += graphHeight;
}

void CPulseReport::PrintOscillogram(const PulseReportData& d) {
    CPrivatePrint& p = g_PrintBase;
    CPaintBase* osc = d.painters[2];
    p.SkipLines(1);
    if (!osc)
        return;
    const int y = p.GetY();
    const CPoint corner = PrintPainter(osc, y);
    // The painter also serves the window on the screen, so after a print without cursor values its
    // cursors are set to shown and the window is repainted.
    if (!PrintCursorValues())
        osc->m_uPaintCursor = CPaintBase::kCursorsShown;
    // Only a painter that has a window can be repainted; the helper tests the pointer and the
    // handle.
    if (WholeCursor(osc))
        osc->Invalidate();
    // Without data the table goes on from where the print stands.
    if (corner.y != INT_MIN)
        p.SetY(corner.y + 5);
}

// ---- CJitterShotReport --------------------------------------------------------------

ReportFlags CJitterShotReport::Flags() {
    return GraphViewFlags(2, false, true); // "Jitter"
}

CJitterShotReport::CJitterShotReport(CWnd* view, CGlobals* globals) : CViewReport(view, globals, Flags()) {}

// No options are offered, because CheckBeforeOutput sets the same choices for each run.
void CJitterShotReport::SetUpDialog(CDlgPrint& dialog) {
    dialog.m_bShowOptions = 0;
}

bool CJitterShotReport::CheckBeforeOutput() {
    // The picture is always taken; no tables.
    m_bGraphs = 1;
    m_bTables = 0;
    return true;
}

int CJitterShotReport::SettingsSecond() {
    const JitterShotReportData d = Collect();
    return d.hasRecord ? d.second : 0;
}

CString CJitterShotReport::ReadoutLine(const JitterShotReportData& d) {
    return d.readouts[0] + u"   " + d.readouts[1] + u"   " + d.readouts[2] + u"   " + d.readouts[3];
}

bool CJitterShotReport::SavePicture(const CString& file, int& width, int& height) {
    return SaveReportPicture(file, width, height);
}

bool CJitterShotReport::SaveReportPicture(const CString& path, int& width, int& height) {
    width = height = 0;
    const JitterShotReportData d = Collect();
    CPaintBase* p = d.painter;
    if (!p)
        return false;
    return SaveStackedPicture(path, {p}, width, height, false, 3);
}

// Without a record the heading and a bare channel word are still written. A file may then still
// show the picture, while paper ends after the text.
void CJitterShotReport::WriteReportBody() {
    const JitterShotReportData d = Collect();
    const bool paper = g_bToPrinter == 1;
    WriteHeading(u"Спектр джиттера ");
    if (d.hasRecord) {
        CString channel = u"Канал ";
        channel += char16_t(u'A' + (d.port == 1 ? 1 : 0));
        Line(channel + u" " + RecordTime(d.time));
        Line(ReadoutLine(d));
    } else {
        Line(u"Канал ");
    }
    if (!paper) {
        if (!m_strPicture.IsEmpty())
            g_TwoHTML.Image(m_strPicture, m_nPictureWidth, m_nPictureHeight);
        return;
    }
    CPrivatePrint& p = g_PrintBase;
    p.SelectFont(m_nFontFixed, 0);
    p.SkipLines(1);
    const int y = p.GetY();
    if (!d.hasRecord)
        return;
    // In colour the window's painter draws the spectrum as it stands; otherwise PrintSpectrum
    // builds it anew from the collected data.
    if (g_bColorPrint == 1) {
        if (CPaintBase* painter = d.painter)
            painter->PrintGraph(&p, p.GetMargins().left, y, BYTE(PrintCursorValues() ? 3 : 0), 0, 3);
        return;
    }
    PrintSpectrum(d, y);
}

void CJitterShotReport::PrintSpectrum(const JitterShotReportData& d, int y) {
    CPrintBase& g = g_PrintBase;
    const CRect margins = g.GetMargins();
    const CSize printable = g.GetPrintableSize();
    const int dpiX = std::max(1, g.PageDC().GetDeviceCaps(LOGPIXELSX));
    // The step is a divisor below, so zero, infinity or a non-number is replaced by 1.
    const double step = d.stepX != 0.0 && std::isfinite(d.stepX) ? d.stepX : 1.0;
    g.SetAxisType(CPrintBase::AXIS_VALUE, 6, d.yLabels, nullptr);
    g.m_nGraphKind = CPrintBase::KIND_CURVE;
    g.m_bMidZero = 0;
    g.m_dXOrigin = 1.0;
    // The index of the point at x = 1, which is 10 Hz on the log10 axis. The added 0.5 rounds when
    // the fraction is cut: a first x of 0.2 and a step of 0.01 give 80.5, hence 80.
    const double anchor = (1.0 - d.firstX) / step + 0.5;
    // Bounded before the conversion, because turning a double beyond the range of int into an int
    // is undefined; a result that is not finite becomes 0.
    g.m_nGridAnchor = std::isfinite(anchor) ? int(std::clamp(anchor, -1.0e6, 1.0e6)) : 0;
    g.m_dMaxLabel = 120000.0;
    g.m_nXLabelKind = -4;
    // Landscape reaches down to three quarters of the page, so the height shrinks as y grows and
    // may fall below zero; the next line then holds it at 0 and only the extra 14 points remain.
    const int height = g.IsLandscape() ? printable.cy * 3 / 4 - y : printable.cy / 2;
    g.SetGraphRect(margins.left, y, margins.left + printable.cx, y + std::max(0, height) + ::MulDiv(14, dpiX, 72));
    g.m_strTitle = u"Спектр,ЕИ(Гц)";
    g.m_bPolyline = false;
    g.m_nCursorMode = 3;
    g.m_nCursors = 1;
    g.m_nCursor1 = d.graph ? d.graph->Cursor(0) : 0;
    g.m_bNoCursors = d.cursorShown ? 0 : 1;
    g.SetGrid(1, 40);
    g.SetAxisY(14, u"Гц", CString(), 5);
    // 1 / step is the number of points to a decade: a step of 0.01 gives 100.
    g.SetAxisX(32, 1, 1.0 / step, 1.0);
    const int count = int(d.spectrum.size());
    // When the axis has at least twice as many steps as there are points, the points are spread
    // out: 1000 steps for 300 points give 3. At 500 steps the whole quotient is 1 and the axis
    // stays.
    if (count > 0 && g.m_nXSteps / count > 1)
        g.SetAxisX(32, g.m_nXSteps / count, 1.0 / step, 1.0);
    // The smaller of the two, taken after the axis is final, so the loop reads neither past the
    // spectrum nor past the axis.
    const int points = std::min(g.m_nXSteps, count);
    const int plot = std::max(1, g.PlotHeight());
    const double full = d.fullScale != 0 ? double(d.fullScale) : 1.0;
    std::vector<int> values(std::size_t(std::max(points, 0)), 0);
    for (int i = 0; i < points; ++i) {
        const std::int32_t v = d.spectrum[std::size_t(i)];
        // The marker for a missing value must reach the engine unscaled, or it would be drawn as a
        // very large reading.
        if (v == CPrintBase::NO_VALUE) {
            values[std::size_t(i)] = CPrintBase::NO_VALUE;
            continue;
        }
        // The full scale maps to the plot's height: 250 of 1000 on a plot of 400 gives 100. The
        // bound of 1e9 on the next line fits an int and stays below the no-value marker.
        const double scaled = double(v) * plot / full;
        values[std::size_t(i)] = int(std::clamp(scaled, -1.0e9, 1.0e9));
    }
    g.SetData(1, 0, points, values.data());
    g.SetGraphCapture(&d.caption);
    g.DrawGraph();
}

// ---- the commander's views --------------------------------------------------------

PulseReportData CCmdImpulsDlg::ReportData() {
    // The record and samples are copied into the result, but the frames and painters stay the
    // view's own and are valid only while its windows live.
    PulseReportData d;
    const ImpulsReportSource s = ReportSource();
    d.hasRecord = s.record != nullptr;
    if (s.record)
        d.record = *s.record;
    d.samples = q5pulse::kPointsPerPulse;
    d.stepNs = s.periodNs;
    d.shift[0] = LastFit().shift[0];
    d.shift[1] = LastFit().shift[1];
    d.inMask[0] = LastFit().inMask[0];
    d.inMask[1] = LastFit().inMask[1];
    d.ampRange = AmpStep();
    // The view's list holds the positive pulse first and the negative one right after it. Both
    // copies are filled or both stay empty, and the table and the black-and-white print test their
    // sizes.
    if (s.values && s.valueCount >= 2 * q5pulse::kPointsPerPulse) {
        d.values[0].assign(s.values, s.values + q5pulse::kPointsPerPulse);
        d.values[1].assign(s.values + q5pulse::kPointsPerPulse, s.values + 2 * q5pulse::kPointsPerPulse);
    }
    d.captions[0] = CursorText(1);
    d.captions[1] = CursorText(2);
    // The order changes here: the view's graph 0 is the oscillogram, but the report expects it at
    // index 2, after the two pulses.
    d.graphs[0] = Graph(1);
    d.graphs[1] = Graph(2);
    d.graphs[2] = Graph(0);
    for (int i = 0; i < 3; ++i)
        d.painters[i] = PainterOf(d.graphs[i]);
    // The handle is tested before the window is asked whether it is visible. The result only
    // presets the dialog.
    d.pulseShown = d.graphs[0] && d.graphs[0]->m_hWnd && d.graphs[0]->IsWindowVisible();
    d.oscillogramShown = d.graphs[2] && d.graphs[2]->m_hWnd && d.graphs[2]->IsWindowVisible();
    return d;
}

JitterShotReportData CCmdDlgJitter::ReportData() {
    JitterShotReportData d;
    const JitterReportSource s = ReportSource();
    d.hasRecord = s.record != nullptr;
    if (s.record) {
        d.port = s.record->iCanal == 1 ? 1 : 0;
        d.second = s.record->iStopSecond;
        d.time = s.record->stStopTime;
    }
    // ReadoutLine prints these by index, so the order here is the order on the report's line.
    d.readouts[0] = Text(IDC_JITTER);
    d.readouts[1] = Text(IDC_BAND1);
    d.readouts[2] = Text(IDC_BAND2);
    d.readouts[3] = Text(IDC_FREQ);
    d.graph = SpectrumFrame();
    d.painter = PainterOf(d.graph);
    d.firstX = s.start;
    d.stepX = s.step;
    d.fullScale = s.fullScale;
    d.spectrum = s.spectrum;
    // Six labels, as many as PrintSpectrum hands to the value axis; the two counts must change
    // together.
    for (int i = 0; i < 6; ++i)
        d.yLabels[i] = s.labels[i];
    d.cursorShown = s.cursorShown;
    d.cursor = d.graph ? d.graph->Cursor(0) : 0;
    d.caption = s.caption;
    return d;
}
