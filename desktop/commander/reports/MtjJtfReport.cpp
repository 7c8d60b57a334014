// The MTJ and JTF reports and the commander's MTJ and JTF views.
#include "MtjJtfReport.h"

#include "HtmlWriter.h"

#include "CL.h"
#include "DataD.h"
#include "Globals.h"
#include "JTSetupRecord.h"
#include "PMListCtrl.h"
#include "PaintBase.h"
#include "PaintKinds.h"

#include <PrintBase.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

constexpr int kColumns = 4;
const CString kMtjHeads[kColumns] = {u"   Гц  ", u"  ЕИ  ", u"ES", u"Маска,ЕИ"};
const CString kJtfHeads[kColumns] = {u"   Гц  ", u"  ЕИ  ", u"   дБ  ", u"Маска,дБ"};
constexpr int kAlign[kColumns] = {1, 2, 2, 2};
constexpr UINT kFormats[kColumns] = {DT_CENTER, DT_RIGHT, DT_RIGHT, DT_RIGHT};
// The mask lines of the views: the G.823 mask's points, a JTF mask's.
constexpr int kMtjMaskPoints = 5, kJtfMaskPoints = 4;
// A value the mask formatting never exceeds: SWprintf_d writes a longer
// text whole, so its buffer holds any double written out.
constexpr std::size_t kNumberBuffer = 352;

// Truncated toward zero and kept within what an int holds comfortably
// (a frequency of 0 gives minus infinity, a huge gain a huge height).
int Trunc(double v) {
    if (std::isnan(v))
        return 0;
    return int(std::clamp(v, -1.0e9, 1.0e9));
}

CString Number(double value, int width, int decimals) {
    TCHAR text[kNumberBuffer] = {};
    CL::SWprintf_d(text, value, width, decimals);
    return text;
}

int Frequency(const CString& text) {
    const CString t = text.Left(12);
    long long v = 0;
    int i = 0;
    while (i < t.GetLength() && t[i] == u' ')
        ++i;
    for (; i < t.GetLength() && t[i] >= u'0' && t[i] <= u'9'; ++i)
        v = v * 10 + (t[i] - u'0');
    return int(std::min<long long>(v, 0x7FFFFFFF));
}

// A black-and-white mark in place of a cell's colour: it takes the first
// character's place when that is a blank, else it stands before the text,
// so that no digit of the value is lost.
void MarkCell(CString& cell, char16_t mark) {
    if (!cell.IsEmpty() && cell[0] == u' ')
        cell.SetAt(0, mark);
    else
        cell = CString(&mark, 1) + cell;
}

bool AtLimit(const tagDATA_MTJ& p) {
    const std::uint32_t start = p.uStart, tolerated = p.uMTJ;
    return tolerated == start;
}

} // namespace

BYTE MtjVerdict(const std::vector<tagDATA_MTJ>& points, int quick) {
    if (points.empty())
        return 1;
    BYTE verdict = 0;
    for (const tagDATA_MTJ& p : points) {
        const std::int16_t es = p.sES;
        if (es == mtj::kNotEvaluated)
            return 1;
        if (mtjview::RowClass(p, quick) != 0)
            verdict = 2;
    }
    return verdict;
}

BYTE JtfVerdict(const std::vector<tagDATA_JTF>& points, int mask) {
    if (points.empty())
        return 1;
    BYTE verdict = 0;
    for (const tagDATA_JTF& p : points) {
        const double gain = p.dGain;
        if (!std::isfinite(gain))
            return 1;
        if (jtfview::RowColor(gain, p.uFreq, mask) == 2)
            verdict = 2;
    }
    return verdict;
}

int DrawJitterGraph(CPrintBase& p, const JitterReportData& d, int x, int y, int w, int h, int bottomRoom) {
    static const CString kMtjLabels[4] = {u"0,1", u" 1", u"10", u"100"};
    static const CString kJtfLabels[6] = {u"-40", u"-30", u"-20", u"-10", u" 0 ", u"+10"};
    // The print object keeps as many division labels as the count it is given.
    p.SetAxisType(CPrintBase::AXIS_VALUE, d.jtf ? 6 : 4, d.jtf ? kJtfLabels : kMtjLabels, nullptr);
    p.m_dXOrigin = 1.0;
    p.m_dMaxLabel = 2147483647.0;
    p.m_nXLabelKind = -4;
    p.m_nGridAnchor = 0;
    p.m_nGraphKind = CPrintBase::KIND_MARKS;
    p.m_bMidZero = 0;
    p.m_nCursorMode = 3;
    p.m_nCursor1 = 0;
    int height = h < w ? h * 3 / 4 : h / 2;
    height = std::max(0, std::min(height, h + bottomRoom - y));
    p.SetGraphRect(x, y, x + w, y + height);
    p.m_bNoCursors = 1;
    p.SetGrid(1, 40);
    p.m_strTitle = d.jtf ? u"JTF, дБ(Гц)" : u"MTJ, ЕИ(Гц)";
    p.SetAxisY(14, u"Гц", CString(), d.jtf ? 5 : 3);
    p.SetAxisX(24, 1, 1.0, 1.0);
    const short steps = short(std::clamp(0.9 * p.m_nXSteps, -32768.0, 32767.0));
    const double perDecade = steps / 4.0;
    p.SetAxisX(24, 1, perDecade, 1.0);
    p.m_bLogY = true;
    p.m_bHalfSteps = false;
    const double plot = p.PlotHeight();
    const int zero = Trunc(0.8 * plot + 0.5);

    // One mark a measured point; the array is as long as the points, so it
    // is cleared and filled only within them.
    const std::size_t count = d.jtf ? d.jtfPoints.size() : d.mtj.size();
    std::unique_ptr<int[][2]> pairs(new (std::nothrow) int[std::max<std::size_t>(count, 1)][2]());
    if (!pairs)
        return 0;
    int n = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double f = d.jtf ? double(d.jtfPoints[i].uFreq) : double(d.mtj[i].uFreq);
        int coded = 0;
        if (d.jtf) {
            const double gain = d.jtfPoints[i].dGain;
            if (!std::isfinite(gain))
                continue;  // a gain that could not be formed has no place
            coded = zero + Trunc(gain * plot / 50.0);
        } else {
            const tagDATA_MTJ& m = d.mtj[i];
            const std::uint32_t a = m.uMTJ;
            if (a != 0) {
                const int height0 = Trunc((std::log10(double(a)) - 1.0) * plot / 3.0 + 0.5);
                const bool atLimit = AtLimit(m);
                // The heights stay below the class offsets they are added to.
                const int hh = std::clamp(height0, -1, 32766);
                if (d.quick > 0)
                    coded = hh + (atLimit ? 65534 : 98301);
                else
                    coded = hh + (atLimit ? 32767 : 0);
            }
        }
        pairs[n][0] = Trunc((std::log10(f) - 1.0) * perDecade + 0.5);
        pairs[n][1] = coded;
        ++n;
    }
    p.m_nPoints = int(count);
    p.m_nBeginShift = 0;
    p.m_pMarks = n ? pairs.get() : nullptr;
    p.m_nMarks = n;

    CPrintMaskPoint mask[kMtjMaskPoints] = {};
    int maskCount = 0;
    if (d.jtf) {
        const double* mx = CDataD::JTFGetMaskPointsX(d.jtfMask);
        const double* my = CDataD::JTFGetMaskPointsY(d.jtfMask);
        for (int i = 0; mx && my && i < kJtfMaskPoints; ++i)
            mask[maskCount++] = {(std::log10(mx[i]) - 1.0) * perDecade, plot * my[i] / 50.0 + zero};
    } else {
        for (int i = 0; i < kMtjMaskPoints; ++i)
            mask[maskCount++] = {double(Trunc((std::log10(CDataD::_dMTJ_MASK_POINTS_X(i)) - 1.0) * perDecade + 0.5)),
                                 (std::log10(CDataD::_dMTJ_MASK_POINTS_Y(i)) - 1.0) * plot / 3.0};
    }
    const CPrintMaskPoint* line = mask;
    p.SetMask(1, &maskCount, &line, 3);
    p.DrawGraph();
    p.m_pMarks = nullptr;
    p.m_nMarks = 0;
    p.SetMask(0, nullptr, nullptr, 1);
    return n;
}

// ---- CJitterReport ---------------------------------------------------------------

ReportFlags CJitterReport::Flags(bool jtf) {
    ReportFlags f = GraphViewFlags(jtf ? 8 : 9, true, true); // "JTF", "MTJ"
    f.keepOne = true; // one of graphs and tables stays checked
    // The heading lines at single spacing, no empty line after them.
    f.headSpacing = 1;
    // Both views name their reports folder as a single session's (archive
    // variant 0); they open only on single stored sessions, so the frame's
    // test of the daily variant answers the same.
    return f;
}

CJitterReport::CJitterReport(CWnd* view, CGlobals* globals, bool jtf)
    : CViewReport(view, globals, Flags(jtf)), m_bJtf(jtf) {}

bool CJitterReport::CheckBeforeOutput() {
    m_data = Collect();
    return true;
}

bool CJitterReport::HasPrintout() {
    // Nothing is printed without a measured point.
    return m_bJtf ? !m_data.jtfPoints.empty() : !m_data.mtj.empty();
}

bool CJitterReport::SavePicture(const CString& file, int& width, int& height) {
    return SaveReportPicture(file, width, height);
}

bool CJitterReport::SaveReportPicture(const CString& path, int& width, int& height) {
    width = height = 0;
    if (!m_data.painter)
        return false;
    return SaveStackedPicture(path, {m_data.painter}, width, height, false);
}

void CJitterReport::WriteReportBody() {
    const bool paper = g_bToPrinter == 1;
    const bool portraitOrFile = !paper || !g_PrintBase.IsLandscape();
    const JitterReportData& d = m_data;
    WriteTitleBlock();
    EmptyLines(1);
    if (portraitOrFile)
        EmptyLines(1);
    if (paper) {
        g_PrintBase.SetLineSpacing(2);
        g_PrintBase.SelectFont(m_nFontFixed, 0);
    }
    CString line = u"Канал ";
    line += d.channel == 0 ? u"A" : d.channel == 1 ? u"B" : u"?";
    line += u"  ";
    if (m_bJtf) {
        line += d.maskText;
    } else if (d.params) {
        CString params;
        params.Format(u"Макс.ES=%d Интервал,с=%d", int(d.maxES), int(d.interval));
        line += params;
        if (d.quick > 0)
            line += CString(u"  Быстрая оценка MTJ ") + (d.quick == 1 ? u"по макс. амплитудам" : u"по маске MTJ G.823");
    }
    Line(line);
    if (portraitOrFile)
        EmptyLines(1);
    const int verdictColour = d.verdict == 1 ? 1 : d.verdict == 2 ? 2 : 3;
    ColourLine(CString(u"Контроль маски - ") + (d.verdict == 1 ? u"??" : d.verdict == 2 ? u"ERR" : u"OK"),
               g_bColorPrint == 1 ? verdictColour : 0);
    EmptyLines(1);
    if (m_bTables)
        WriteReportTable();

    if (!paper) {
        // In HTML the picture follows the table.
        if (m_bGraphs && !m_strPicture.IsEmpty())
            g_TwoHTML.Image(m_strPicture, m_nPictureWidth, m_nPictureHeight);
        return;
    }
    if (m_bJtf && !g_PrintBase.IsLandscape())
        EmptyLines(1);
    if (m_bGraphs)
        PrintGraph();
}

void CJitterReport::PrintGraph() {
    CPrintBase& p = g_PrintBase;
    p.SelectFont(m_nFontFixed, 0);
    if (!m_bJtf && !p.IsLandscape())
        p.SkipLines(1);
    const int y = p.GetY();
    const CSize size = p.GetPrintableSize();
    const CRect margins = p.GetMargins();
    if (g_bColorPrint == 1) {
        if (m_data.painter)
            m_data.painter->PrintGraph(&p, margins.left, y, 0, 0, 3);
        return;
    }
    DrawJitterGraph(p, m_data, margins.left, y, size.cx, size.cy, margins.bottom);
}

void CJitterReport::WriteReportTable() {
    const JitterReportData& d = m_data;
    const CString* heads = m_bJtf ? kJtfHeads : kMtjHeads;
    const bool paper = g_bToPrinter == 1;
    CPrintBase& p = g_PrintBase;

    int total = 0;
    for (const auto& t : d.tables)
        total += int(t.size());
    // Sub-tables side by side: two when the second point table is shown;
    // on a landscape page three when the third is, each as its own table.
    int k = d.shown[1] ? 2 : 1;
    int rows[3] = {};
    if (paper && p.IsLandscape() && d.shown[2]) {
        k = 3;
        for (int i = 0; i < 3; ++i)
            rows[i] = int(d.tables[i].size());
    } else {
        rows[0] = total < (total + 1) / k ? total : (total + 1) / k;
        rows[1] = total - rows[0];
    }

    int y0 = 0, ymax = 0, x = 0;
    if (paper) {
        p.m_nNextTableX = 0;
        y0 = ymax = p.GetY();
    } else {
        g_TwoHTML.ForEach([](CPMHTML& h) { h.WriteMarkup(u"<table border=\"0\"><tr>"); });
    }
    // The rows run on through the point tables, whatever the sub-tables hold.
    int table = 0, row = 0;
    for (int s = 0; s < k; ++s) {
        if (paper) {
            p.SetY(y0);
            p.SetTableFormat(kColumns, x, 1, 2);
            p.BeginTable(heads, nullptr);
        } else {
            g_TwoHTML.ForEach([&](CPMHTML& h) {
                h.WriteMarkup(u"<th VALIGN=TOP>");
                h.BeginTable(kColumns, 1, 2);
                // Plain cells, whatever an earlier report's table left set.
                h.m_bPreCells = 0;
                h.TableHead(heads);
                h.BeginTableBody();
            });
        }
        for (int r = 0; r < rows[s]; ++r) {
            while (table < 3 && row >= int(d.tables[table].size()))
                ++table, row = 0;
            if (table >= 3)
                break;
            const JitterReportData::Row& source = d.tables[table][std::size_t(row)];
            CString cells[kColumns];
            BYTE colours[kColumns] = {};
            for (int c = 0; c < 3; ++c) {
                cells[c] = source.cells[c];
                const BYTE cls = source.colours[c];
                if (cls == 1 || cls == 2) {
                    if (g_bColorPrint == 1)
                        colours[c] = cls;
                    else
                        MarkCell(cells[c], cls == 1 ? u'?' : u'!');
                }
            }
            // The mask value at the point's frequency, as the view wrote it.
            const int f = Frequency(source.cells[0]);
            cells[3] = m_bJtf ? Number(CDataD::JTFGetThreshold(f, d.jtfMask), 6, 2)
                              : Number(CDataD::MTJGetThreshold(f) * 0.01, 5, 2);
            if (paper) {
                p.PrintTableRow(cells, kFormats, colours);
            } else {
                g_TwoHTML.ForEach([&](CPMHTML& h) { h.TableRow(cells, kAlign, colours); });
            }
            ++row;
        }
        if (paper) {
            p.EndTable();
            ymax = std::max(ymax, p.GetY());
            x = p.m_nNextTableX;
        } else {
            g_TwoHTML.ForEach([](CPMHTML& h) {
                h.EndTableBody();
                h.EndTable();
                h.WriteMarkup(u"</th>");
            });
        }
    }
    if (paper) {
        p.m_nNextTableX = 0;
        p.SetY(ymax);
        if (!p.IsLandscape())
            p.SkipLines(1);
    } else {
        g_TwoHTML.ForEach([](CPMHTML& h) { h.WriteMarkup(u"</tr></table>"); });
        EmptyLines(1);
    }
}

// ---- the commander's views ------------------------------------------------------

namespace {

void ReadTables(CPMListCtrl* const lists[3], JitterReportData& d) {
    for (int i = 0; i < 3; ++i) {
        CPMListCtrl* list = lists[i];
        if (!list || !list->m_hWnd)
            continue;
        d.shown[i] = (list->GetStyle() & WS_VISIBLE) != 0;
        for (int r = 0; r < list->GetItemCount(); ++r) {
            JitterReportData::Row row;
            for (int c = 0; c < 3; ++c) {
                row.cells[c] = list->GetCellText(r, c);
                row.colours[c] = list->GetCellColor(r, c);
            }
            d.tables[i].push_back(row);
        }
    }
}

} // namespace

JitterReportData CCmdMTJDlg::ReportData() {
    JitterReportData d;
    d.jtf = false;
    d.channel = ReportChannel();
    unsigned count = 0;
    if (const tagDATA_MTJ* points = ReportPoints(count))
        d.mtj.assign(points, points + count);
    CGlobals* g = m_pGlobals;
    if (m_pMTJ && g) {
        // Stored: the header of its layout; live: the run's; the daily
        // archive variant gives none.
        short quick = 0, errors = 0, seconds = 0;
        if (g->m_Mode == 4) {
            if (m_pMTJ->m_bDataVers >= mtj::kCurrentLayoutVersion)
                m_pMTJ->GetMTJHeaderParam46(quick, errors, seconds);
            else
                m_pMTJ->GetMTJHeaderParam0(quick, errors, seconds);
            d.params = true;
        } else if (g->m_Mode & 1) {
            m_pMTJ->GetMTJHeaderParamDn(quick, errors, seconds);
            d.params = true;
        }
        d.maxES = errors, d.interval = seconds, d.quick = quick;
    }
    CPMListCtrl* lists[3] = {List(0), List(1), List(2)};
    ReadTables(lists, d);
    d.verdict = MtjVerdict(d.mtj, d.quick);
    d.painter = Painter();
    return d;
}

JitterReportData CCmdJTFDlg::ReportData() {
    JitterReportData d;
    d.jtf = true;
    d.channel = ReportChannel();
    unsigned count = 0;
    if (const tagDATA_JTF* points = ReportPoints(count))
        d.jtfPoints.assign(points, points + count);
    d.jtfMask = ReportMask();
    if (HWND mask = m_hWnd ? ::GetDlgItem(m_hWnd, int(IDC_MASK)) : nullptr) {
        const LRESULT chosen = ::SendMessage(mask, CB_GETCURSEL, 0, 0);
        const LRESULT length = chosen >= 0 ? ::SendMessage(mask, CB_GETLBTEXTLEN, WPARAM(chosen), 0) : -1;
        if (length >= 0 && length < 256) {
            TCHAR text[256] = {};
            ::SendMessage(mask, CB_GETLBTEXT, WPARAM(chosen), LPARAM(text));
            d.maskText = text;
        }
    }
    CPMListCtrl* lists[3] = {List(0), List(1), List(2)};
    ReadTables(lists, d);
    d.verdict = JtfVerdict(d.jtfPoints, d.jtfMask);
    d.painter = Painter();
    return d;
}
