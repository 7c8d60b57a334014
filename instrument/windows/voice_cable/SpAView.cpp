/*
 * Shows the spectrum of a cable or E1 signal as a bar graph with a table, a result line and up to
 * two cursor readings, both for running measurements and for stored records. The free functions at
 * the top hold the arithmetic and texts; the window class feeds them. Data enters through
 * HandlingData, which copies a result into m_Spectrum and derives the frequency step; UpdateSpectr
 * then fills bars and table and refreshes axis and cursors. Scrolling, resizing and setup redraw
 * from that copy without reading anew. SetFormPositions must have sized m_Bars before a useful
 * drawing, and nothing is drawn until m_bReady is set at the end of OnInitDialog.
 */
#include "SpAView.h"

#include "AfpCommon.h"
#include "CL.h"
#include "DataD.h"
#include "E1Data.h"
#include "Globals.h"
#include "HorzGraphVert.h"
#include "LF.h"
#include "MainSource.h"
#include "ObjectStore.h"
#include "SpAnalog.h"
#include "StopFrame.h"
#include "VoiceViews.h"

#include <platform/clock.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

// ---- Arithmetic ------------------------------------------------------------------------------

float CableSpectrFirstStep(int kind) { return kind == 7 ? 160.0f : 20.0f; }

// The points cover half the sampling frequency, so 81920 kHz over 2048 points gives 40960 / 2048 =
// 20 kHz a point. Without a usable rate or point count the caller's present step is kept, so the
// axis never gets a zero step from here.
float CableSpectrStep(int adcKHz, int points, float current) {
    if (adcKHz <= 0 || points <= 0)
        return current;
    return float(adcKHz) * 0.5f / float(points);
}

// Code -1 replaces all values with a dash, and code 3 drops the level or frequency but keeps
// attenuation and protection for kinds 8 and 9. Kind 9 has no leading value of its own. The
// overload note is added in every case, even after the dash.
CString CableSpectrResultText(int kind, const tagAnalogResults& r) {
    CString text;
    if (r.sCode == -1) {
        text = _T("-");
    } else {
        if (r.sCode != 3) {
            if (kind == 6)
                text.Format(_T("Уровень,дБм=%5.2f"), double(r.fLevel));
            else if (kind == 7)
                text.Format(_T("Уровень E1,дБм=%5.2f"), double(r.fLevel));
            else if (kind == 8)
                text.Format(_T(" Частота,кГц=%5.2f"), double(r.fFreq));
        }
        if (kind == 8 || kind == 9) {
            CString more;
            more.Format(_T("Затухание,дБ=%5.2f  Защищенность,дБ=%5.2f"), double(r.fAtten), double(r.fProtect));
            text += text.IsEmpty() ? more : _T("  ") + more;
        }
    }
    if (r.uOverload)
        text += _T("  Перегрузка!");
    return text;
}

CString CableSpectrNoSpectrumText() { return CString(_T("  Спектр НЕ построен!")); }

// Scales the part of the level above the bottom to pixels: level -80 with bottom -120, range 140
// and height 280 gives 40 x 280 / 140 = 80. The negated comparisons also turn a NaN into 0, which
// must not reach the conversion to UINT. With the reflectometer flag the level is measured from 0
// instead of from the bottom.
UINT CableSpectrBar(double level, double bottom, double range, int height, bool reflectometer) {
    const double v = reflectometer ? level : level - bottom;
    if (!(v > 0) || !(range > 0) || height <= 0)
        return 0;
    return UINT(double(height) * v / range);
}

std::string CableSpectrRow(int i, float step, float level) {
    char row[40];
    // Adding 0.5 before the cut to int rounds a positive frequency to the nearest whole number:
    // point 3 at step 20 prints 60. The fixed field widths keep the rows aligned under the table
    // header.
    std::snprintf(row, sizeof row, " %4d      %6.1f", int(double(i) * double(step) + 0.5), double(level));
    return row;
}

int CableSpectrColumns(int clientWidth, int pixelsPerPoint) {
    if (pixelsPerPoint < 1)
        pixelsPerPoint = 1;
    int width = clientWidth - CHorzGraphVert::GetAddWidth(0x120) - 28;
    int columns = width / pixelsPerPoint - 2;
    // Narrows the width one pixel at a time until the column count is odd. With 300 pixels and 2
    // per point, 150 - 2 = 148 is even, then 299 / 2 - 2 = 147 ends the loop. The test for more
    // than 1 stops it in a tiny window, and the final maximum guarantees one column.
    while (columns > 1 && columns % 2 == 0)
        columns = --width / pixelsPerPoint - 2;
    return std::max(columns, 1);
}

std::vector<CString> CableSpectrLabels(int bottom, int range, int step) {
    std::vector<CString> out;
    // There is one label more than there are steps: bottom -120, range 140 and step 40 give -120,
    // -80, -40 and 0. The cap of 14 steps limits the result to 15 labels, which also bounds the
    // indexed copy into m_Labels in SetAxisTypeSpectr. A step that is not positive leaves just the
    // bottom label.
    const int marks = step > 0 ? std::min(range / step, 14) : 0;
    for (int i = 0; i <= marks; ++i) {
        CString label;
        label.Format(_T(" %d"), bottom + i * step);
        out.push_back(label);
    }
    return out;
}

double CableSpectrLabelStep(float step, double pointsPerColumn) {
    // A ratio that is not positive yields 0, which CableSpectrDivision answers with a width of 0
    // instead of dividing by it.
    return pointsPerColumn > 0 ? 32.0 * double(step) / pointsPerColumn : 0.0;
}

double CableSpectrDivision(int length, int adcKHz, double labelStep) {
    if (adcKHz <= 0 || !(labelStep > 0))
        return 0.0;
    // Divides the axis length by the number of label steps in half the sampling frequency. For
    // 81920 kHz and a label step of 640 that is 40960 / 640 = 64 steps, so a length of 640 gives a
    // division of 10.
    return double(length) / (double(adcKHz) * 0.5 / labelStep);
}

#ifdef Q5_DESKTOP
// Taking the larger count keeps every spectrum point reachable by scrolling in a narrow window,
// and gives each column a graph point in a wide one.
int CableSpectrGraphPoints(int columns, int points) { return std::max(columns, points); }

std::vector<double> CableSpectrColumnLevels(const float* levels, int count, int first, int columns,
                                            double perColumn) {
    // From one point a column upwards a column must show the maximum of its points, so that narrow
    // peaks are not lost. Below one, neighbouring columns repeat a point: at 0.5, columns 0 and 1
    // both read the first point and column 2 the next.
    if (perColumn >= 1.0 || !levels)
        return ColumnMaxima(levels, count, first, columns, perColumn);
    // Columns that fall outside the spectrum keep this very low level, which CableSpectrBar turns
    // into a bar of height 0.
    std::vector<double> out(std::size_t(std::max(columns, 0)), -1000000000.0);
    for (int i = 0; i < columns; ++i)
        if (const int point = first + int(std::floor(i * perColumn)); point >= 0 && point < count)
            out[std::size_t(i)] = double(levels[point]);
    return out;
}
#endif

// ---- The window ------------------------------------------------------------------------------

namespace {

// Kept from one opening to the next.
struct SharedState {
    // Filled in OnClose and put back in OnInitDialog, so it outlives the window object.
    tagGraphKeep graph;
    bool delta = false;
    // These guards get the tick count of each key press and must keep their state between
    // messages, so they cannot be locals of PreTranslateMessage.
    tagKeyGuard left, right, f4;
};
SharedState& Shared() {
    static SharedState s;
    return s;
}

} // namespace

BEGIN_MESSAGE_MAP(CSpAView, CCableGraphWnd)
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_CBN_SELCHANGE(CSpAView::IDC_RECORDS, &CSpAView::OnSelchangeCmbRec)
    ON_COMMAND(ID_PHOTO, &CSpAView::OnBtnPhoto)
END_MESSAGE_MAP()

void CSpAView::ResetSharedState() { Shared() = SharedState{}; }

bool CSpAView::DeltaDrawing() { return Shared().delta; }

CSpAView::CSpAView(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CCableGraphWnd(parent, templateId, menuId, toolbarId, globals, kMemBase) {
    // Without globals the rate code 0 is used, so construction does not need them; OnInitDialog
    // does.
    m_nAdcKHz = E1Data::FR_KHZ_ADC(globals ? int(globals->m_ADCRate) : 0);
    // One element keeps m_Bars from being empty, which would make UpdateSpectr return at once.
    // SetFormPositions grows it to the real column count.
    m_Bars.assign(1, 0);
}

CSpAView::~CSpAView() {
#ifndef Q5_DESKTOP
    if (m_pGlobals && Live() && m_pGlobals->m_LogWindows)
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
#endif
}

void CSpAView::DoDataExchange(CDataExchange* dx) {
    CCableGraphWnd::DoDataExchange(dx);
    DDX_Control(dx, IDC_RESULT, m_Result);
}

// The order matters: the record and the kind are settled before the graph is created, the table
// exists before SetColorsAndLW passes it on, and the layout runs before the first reading, since
// it sizes the column array.
BOOL CSpAView::OnInitDialog() {
    CBDialog::OnInitDialog();
#ifdef Q5_DESKTOP
    m_Report.Reset();
    m_ReportTable.Allocate(kMemBase + 90);
#endif
    CGlobals& g = *m_pGlobals;
#ifndef Q5_DESKTOP
    if (Live() && g.m_LogWindows)
        g.LogWindow(LF_WINDOW_ENTER, kWindowNumber);
#endif
    CHorzGraphVert& graph = *m_pGraph;
    // The defaults go in before Restore, so that they do not overwrite the view kept from the last
    // closing.
    graph.SetRangeParam(140, 40, 40, 10, 5, 5, -120);
    Shared().graph.Restore(*this, graph);

    m_pSp = g.m_pSpAnalog;
    // The selection lives in the globals and not in this window, so it is fitted to this window's
    // record count before anything reads by it.
    g.m_SelRecord = ClampVoiceRecord(g.m_SelRecord, RecordCount(), Live());

    SetWindowText(SessionKindCaption());
    // The kind decides the first step, the result text and the bar scaling, so it must be known
    // before those are used. With bit 4 of the mode set and a source present it comes from the
    // source, otherwise from the general registration; with neither, m_bKind stays as it was.
    if ((g.m_Mode & 4) && g.m_pSource)
        m_bKind = BYTE(g.m_pSource->GetRegSTCD());
    else if (g.m_pGeneralReg)
        m_bKind = g.m_pGeneralReg->bRegKind;

    graph.Create(this, IDC_GRAPH, g.m_pFontPlot, kGraphStyle, g.m_pFontValue, g.m_pFontMain);
    graph.SetBtnCursor();
    graph.SetPointsG();
    graph.SetHScroll();
    m_pRows = AttachGraphTable(graph, g.m_pFontReport, 2, m_TableLines, 19, 20, kMemBase + 54);
    SetColorsAndLW();
    graph.SetVScroll(0);

    // A provisional step for the empty axis. It also remains in force while CableSpectrStep has no
    // valid sampling frequency to compute from.
    m_fStep = CableSpectrFirstStep(m_bKind);
    m_Spectrum.clear();
    m_nPoints = kFirstPoints;
    SetStartPointSpectr();
    SetAxisToPictureSpectr();
    SetFormPositions();
    SetBtnStopFrame();
    SetCmbRec();
    EnableBtnPhoto();
    if (g.m_pFontRow) {
        m_Result.SetFont(g.m_pFontRow);
        m_DateTime.SetFont(g.m_pFontRow);
    }
    SetDateTime();
    // OnSize and HandlingData return early while this is 0, so messages that arrive during the
    // set-up cannot draw a half-built window. It has to be set before the first reading below.
    m_bReady = 1;
    HandlingData(true);
    return TRUE;
}

// ---- Reading and drawing the spectrum ----------------------------------------------------

void CSpAView::SetResult(const CString& text) {
    if (m_Result.m_hWnd)
        m_Result.SetWindowText(text);
}

CString CSpAView::ResultText() const {
    CString text;
    if (m_Result.m_hWnd)
        m_Result.GetWindowText(text);
    return text;
}

// With read set, takes a result from one of three places: the running measurement, whatever record
// is selected; the held frame when paused on entry 0; or the selected stored record. Without it,
// the copy in m_Spectrum is drawn again and the result text stays untouched.
void CSpAView::HandlingData(bool read) {
    if (!m_bReady || !m_pSp)
        return;
    CGlobals& g = *m_pGlobals;
    bool delivered = false;
    if (read) {
        m_nAdcKHz = E1Data::FR_KHZ_ADC(g.m_ADCRate);
        float* first = nullptr;
        bool got = false;
        const int sel = g.m_SelRecord;
        if (Live() && !Frozen()) {
            // No result yet means nothing changes: neither the text nor the update counter moves.
            if (!m_pSp->GetAnalogResult(m_Res, &first, nullptr, nullptr))
                return;
            got = true;
        } else if (Live() && sel == 0) {
            // The live entry while paused: the result the pause holds.
            got = g.m_pStopFrame && g.m_pStopFrame->GetAnalogResult(m_Res, &first, nullptr, nullptr) &&
                  m_Res.sPoints1 <= SF_ANALOG_FLOATS;
        } else {
            got = m_pSp->GetResultSS(sel, m_Res, &first, nullptr, nullptr);
        }
        // A stored spectrum must be scaled with the sampling rate it was recorded at, not with the
        // present one set above. A missing record gives 0, and CableSpectrStep then keeps the last
        // step.
        if (g.m_Mode & 4) {
            const tagSpectrAStruct* rec = m_pSp->GetStruct(sel);
            m_nAdcKHz = rec ? E1Data::FR_KHZ_ADC(int(rec->uRate)) : 0;
        }
        // A missing record, or a spectrum longer than its record holds, has
        // nothing to show: the graph keeps its last drawing.
        if (!got || (m_Res.sPoints1 > 0 && !first)) {
            ++m_nUpdates;
            SetResult(CableSpectrNoSpectrumText());
            return;
        }
        // The points are copied, so later redraws do not depend on the buffer behind the pointer.
        // A result without points leaves the old copy in place and delivered false: UpdateSpectr
        // then shows empty bars and leaves existing table rows alone, while the result text is
        // still renewed.
        if (m_Res.sPoints1 > 0) {
            m_nPoints = m_Res.sPoints1;
            m_Spectrum.assign(first, first + m_nPoints);
            delivered = true;
        }
    }
    ++m_nUpdates;
    if (m_nPoints < 1) {
        SetResult(CableSpectrNoSpectrumText());
        return;
    }
    // Must precede UpdateSpectr, because the table rows, the axis and the cursor texts all use
    // m_fStep.
    m_fStep = CableSpectrStep(m_nAdcKHz, m_nPoints, m_fStep);
    UpdateSpectr(!read || delivered);
    if (read)
        UpdateTextData();
}

// Only with compute are bars, cursor levels and table rows derived from m_Spectrum; otherwise the
// bars stay at zero. Axis, start point and cursor texts are refreshed in both cases, as long as
// there is at least one column.
void CSpAView::UpdateSpectr(bool compute) {
    if (m_Spectrum.empty() || !m_pGraph->m_hWnd || m_Bars.empty())
        return;
    CHorzGraphVert& graph = *m_pGraph;
    std::fill(m_Bars.begin(), m_Bars.end(), 0);
    const int p = graph.GetBegPoint0();
    // The graph's own column count is limited to the array size, because the loop below writes
    // m_Bars by this count.
    const int n = std::clamp(graph.GetPointsCount(), 0, int(m_Bars.size()));
    const double pointsG = graph.GetPointsG();
    // Gives a table that has neither rows nor header its header, even when no rows are going to be
    // computed.
    if (m_pRows->GetCount() == 0 && m_pRows->HeaderRowCount() == 0) {
        if (hg::Live(graph.m_twRep))
            graph.m_twRep->SendMessage(WM_VSCROLL, SB_TOP, 0);
        m_pRows->Clear();
        m_pRows->AddHeader(u" кГц  Спектр,дБм");
    }
    if (n == 0)
        return;
    graph.CheckCursors();
    short range = 0, shift = 0, start = 0;
    graph.GetVertRangeT(&range, nullptr, &shift, &start);
    // The same sum of start and shift is the lowest label in SetAxisTypeSpectr, which keeps bars
    // and axis in agreement.
    const double bottom = double(start) + double(shift);
    // A cursor outside the visible columns matches none of them in the loop below and therefore
    // reads 0.
    m_CursorLevel[0] = m_CursorLevel[1] = 0;
    const int count = int(m_Spectrum.size());
    if (compute) {
        CPaintTwo* painter = graph.m_pPaintTwo;
        const int h = painter ? painter->GetGraphHeight() : 0;
#ifdef Q5_DESKTOP
        // Converts graph points to spectrum points. With 512 points spread over 1024 graph points
        // the factor is 0.5, so a view starting at graph point 100 begins at spectrum point 50 and
        // advances half a point for each graph point.
        const double spread = PointsPerGraphPoint();
        const std::vector<double> levels =
            CableSpectrColumnLevels(m_Spectrum.data(), count, int(p * spread), n, pointsG * spread);
#else
        const std::vector<double> levels = ColumnMaxima(m_Spectrum.data(), count, p, n, pointsG);
#endif
        for (int i = 0; i < n; ++i) {
            const double level = levels[std::size_t(i)];
            for (int c = 0; c < 2; ++c)
                if (graph.Cursor(c) == i)
                    m_CursorLevel[c] = level;
            m_Bars[std::size_t(i)] = CableSpectrBar(level, bottom, double(range), h, m_bKind == 10);
        }
        // While the number of points is unchanged the rows are overwritten in place; a different
        // number forces a rebuild, header included, since clearing is followed by adding it again.
        const bool matched = m_pRows->GetCount() == count;
        if (!matched) {
            m_pRows->Clear();
            m_pRows->AddHeader(u" кГц  Спектр,дБм");
        }
        // The table lists the whole spectrum, whereas the bars cover only the part scrolled into
        // view.
        for (int i = 0; i < count; ++i) {
            const std::string row = CableSpectrRow(i, m_fStep, m_Spectrum[std::size_t(i)]);
            if (matched)
                m_pRows->ReplaceTableText(row.c_str(), 0, i);
            else
                m_pRows->AddTableText(row.c_str(), 0);
        }
    }
    BYTE shown[2] = {1, 0};
    // Only the first of the two rows is used, matching the shown flags, so the second pointer is
    // null.
    m_pBarRows[0] = m_Bars.data();
    m_pBarRows[1] = nullptr;
    if (CPaintTwo* painter = graph.m_pPaintTwo)
        painter->SetLogPoints1(true, shown, 0, UINT(n), m_pBarRows);
    SetAxisToPictureSpectr();
    graph.SetCursorS();
    SetStartPointSpectr();
    // Comes after the column loop, because the cursor texts use the levels collected there.
    UpdateCursorDataSpectr();
    PaintPictures();
    ::Sleep(100);
}

void CSpAView::UpdateTextData() { SetResult(CableSpectrResultText(m_bKind, m_Res)); }

void CSpAView::UpdateCursorDataSpectr() {
    CPaintTwo* painter = m_pGraph->m_pPaintTwo;
    if (!painter)
        return;
    const bool two = m_pGraph->CursorCount() > 1;
    int cursor[2] = {m_pGraph->FullCursor(0, 0), m_pGraph->FullCursor(1, 0)};
    // One column stands for several points when the view is compressed, so the frequency step of a
    // cursor position is the points per column times the step of one point.
    double step = m_pGraph->GetPointsG() * double(m_fStep);
#ifdef Q5_DESKTOP
    // A band spread over more columns than points: a cursor reads the
    // frequency of the point its column shows.
    if (const double spread = PointsPerGraphPoint(); spread < 1.0) {
        // With 512 points over 1024 graph points, cursor position 301 becomes point 150; at 20 kHz
        // a point that is 3000 kHz. The step is then that of a single point, because the position
        // already counts points.
        for (int& c : cursor)
            c = int(std::floor(c * spread));
        step = double(m_fStep);
    }
#endif
    m_CursorText = SpectrCursorText(cursor[0], cursor[1], m_CursorLevel[0], m_CursorLevel[1], step, two);
    m_pGraph->SetDRange(two ? m_CursorLevel[1] : m_CursorLevel[0], 0);
    CString none;
    painter->SetCursorData(&m_CursorText, &none);
}

// ---- Axes ------------------------------------------------------------------------------------

void CSpAView::SetAxisTypeSpectr() {
    short range = 0, step = 0, shift = 0, start = 0;
    m_pGraph->GetVertRangeT(&range, &step, &shift, &start);
    const std::vector<CString> labels = CableSpectrLabels(start + shift, range, step);
    for (std::size_t i = 0; i < labels.size(); ++i)
        m_Labels[i] = labels[i];
    if (CPaintTwo* p = m_pGraph->m_pPaintTwo)
        p->SetAxisType(2, UINT(labels.size()), m_Labels, nullptr);
}

// Returns quietly until painter and graph window exist, so layout code may call it early. It
// relies on m_fStep, m_nAdcKHz and the point counts being current, and so is called again after
// each change of data, scroll position or size.
void CSpAView::SetAxisToPictureSpectr() {
    CPaintTwo* p = m_pGraph->m_pPaintTwo;
    if (!p || !m_pGraph->m_hWnd)
        return;
    SetAxisTypeSpectr();
    p->SetGraphType(3, 0);
    p->SetAxisShift(p->LabelMargin(24), 12);
#ifdef Q5_DESKTOP
    // A band spread over more columns than it has points keeps the labels of
    // one point a column, its divisions wider.
    const double labelStep =
        CableSpectrLabelStep(m_fStep, std::max(1.0, m_pGraph->GetPointsG() * PointsPerGraphPoint()));
#else
    const double labelStep = CableSpectrLabelStep(m_fStep, m_pGraph->GetPointsG());
#endif
    const double width = CableSpectrDivision(m_pGraph->GetLen(), m_nAdcKHz, labelStep);
    // At least one vertical mark is passed, even when the graph reports none.
    p->SetAxisData(CString(_T("кГц")), UINT(m_nPixels), width, UINT(std::max(m_pGraph->YMCount(0), 1)), labelStep);
    CString caption(_T("Спектр, дБм(кГц)"));
    p->SetGraphCapture(&caption);
    m_pGraph->SetVertSliderRangeAndPos(2, 0);
}

void CSpAView::SetStartPointSpectr() {
    // The first visible frequency is cut to a whole number: start point 100 with a factor of 0.5
    // and a step of 20 gives 1000.
    if (CPaintTwo* p = m_pGraph->m_pPaintTwo)
        p->SetStartPointX(double(int(m_pGraph->StartPoint() * PointsPerGraphPoint() * double(m_fStep))), -1, 0);
}

double CSpAView::PointsPerGraphPoint() const {
#ifdef Q5_DESKTOP
    // The graph's maximum comes from SetFormPositions, which may raise it to the column count. The
    // factor is below 1 only then; 512 points in 1024 graph points give 0.5. A graph no longer
    // than the spectrum gives 1, as does a graph that does not exist yet.
    const int graphPoints = m_pGraph ? m_pGraph->m_nMaxPoints : 0;
    return graphPoints > m_nPoints ? double(m_nPoints) / graphPoints : 1.0;
#else
    return 1.0;
#endif
}

// ---- Records, photo, date ----------------------------------------------------------------

void CSpAView::OnRestart() {
    RestartRecords();
    // A paused or stored display gets no new blocks that would repaint it, so it is redrawn here
    // from the kept spectrum.
    if (Frozen() || m_pGlobals->m_Mode == 4)
        HandlingData(false);
}

void CSpAView::OnBtnPhoto() {
#ifndef Q5_DESKTOP
    m_pGlobals->PhotoSpecrtASgn();
#endif
    // The record list is rebuilt first, since the photo may have added an entry; the date, layout
    // and buttons follow from it. The spectrum itself is not read again.
    SetCmbRec();
    SetDateTime();
    SetFormPositions();
    SetBtnStopFrame();
    EnableBtnPhoto();
    Invalidate();
}

// ---- Messages, commands, keys ------------------------------------------------------------

LRESULT CSpAView::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // The cases only add work: every message still goes on to the base class afterwards.
    switch (msg) {
    case WM_ANALOG_BLOCK:
        if (TakesAnalogBlock(m_bSetupOpen))
            ReadAndDate();
        break;
    case WM_GRAPH_NOTIFY:
        if (w == IDC_GRAPH) {
            // A change in the graph, such as scrolling, needs new axis labels and new columns but
            // no new measurement.
            SetAxisToPictureSpectr();
            HandlingData(false);
        }
        break;
#ifdef Q5_DESKTOP
    case WM_MEASWND_RELAYOUT:
        OnSizeReaction();
        break;
#endif
    default:
        break;
    }
    return CCableGraphWnd::WindowProc(msg, w, l);
}

BOOL CSpAView::OnCommand(WPARAM w, LPARAM l) {
    if (LOWORD(w) == ID_SETUP) {
        CGlobals& g = *m_pGlobals;
        // The flag spans the whole set-up and the redraw after it, because WM_ANALOG_BLOCK passes
        // it to TakesAnalogBlock when a block arrives meanwhile.
        m_bSetupOpen = 1;
        const bool shown = g.m_Recording == 2 || g.m_Mode == 4;
        // Only a stored record has a time of its own to hand over; otherwise 0 is passed.
        SetCommonSetup(shown && m_pSp ? m_pSp->GetTimeSec(g.m_SelRecord) : 0);
        HandlingData(false);
        m_bSetupOpen = 0;
        return TRUE;
    }
    return CCableGraphWnd::OnCommand(w, l);
}

BOOL CSpAView::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        const WPARAM key = msg->wParam;
        SharedState& s = Shared();
        const DWORD now = ::GetTickCount();
        // Up and Down are left out so that they reach the normal dialog handling. Any other key
        // that the graph takes ends here.
        if (key != VK_UP && key != VK_DOWN && AfpGraphKey(*m_pGraph, key, s.left, s.right, now))
            return TRUE;
        if (key == VK_F4) {
            // A press the guard rejects is swallowed, while an accepted one flips the switch and
            // then continues to the dialog.
            if (!s.f4.Accept(now))
                return TRUE;
            // The shared drawing switch of the central state.
            m_pGlobals->m_DrawSwitch = m_pGlobals->m_DrawSwitch ? 0 : 1;
            // The shared copy follows the central switch, so DeltaDrawing can answer without a
            // window or globals.
            s.delta = m_pGlobals->m_DrawSwitch != 0;
            if (m_DateTime.m_hWnd)
                m_DateTime.SetWindowText(s.delta ? _T("dlt") : _T("plg"));
        }
    }
    if (m_bReady && m_pGraph->m_hWnd)
        m_pGraph->EnableHorzBtn();
    return CBDialog::PreTranslateMessage(msg);
}

void CSpAView::OnKeyEnd() { m_pGraph->OnBtnEnd(); }

void CSpAView::OnKeyHome() { m_pGraph->OnBtnHome(); }

void CSpAView::OnHelpMF() { CL::PM_ExecuteHelp(_T("WinA_Spectr")); }

void CSpAView::AddPopupMenuItems() { StandardPopupMenu(int(ID_OWN)); }

// ---- Layout and colours ----------------------------------------------------------------------

int CSpAView::SetFormPositions() {
    // Returns 0 when there is nothing to lay out, which makes OnSizeReaction stop. The result line
    // is placed first, because its height determines where the graph begins.
    if (!CBDialog::SetFormPositions() || !m_pGraph->m_hWnd)
        return 0;
    if (!m_Records.m_hWnd || !m_Result.m_hWnd)
        return 1;
    CRect client, combo, result;
    GetClientRect(&client);
    m_Records.GetWindowRect(&combo);
    m_Result.GetWindowRect(&result);
    m_Records.SetWindowPos(nullptr, client.right - combo.Width() - 2, 1, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    const int header = std::max(m_nToolbarHeight, combo.Height() + 2);
    // The result line takes two lines where its widest text, with an
    // overload, does not fit across the window (portrait).
    if (m_nResultHeight == 0)
        m_nResultHeight = result.Height();
    // Starts from the height first measured, not the present one, so that the line shrinks back to
    // one row when the window becomes wide again.
    int resultHeight = m_nResultHeight;
    {
        // The sample has code 0, so no value is left out, and its overload note makes the text as
        // long as the kind allows. With a row of 14 pixels, two rows take 2 x 14 + 2 = 30.
        tagAnalogResults widest{};
        widest.fLevel = widest.fAtten = widest.fProtect = -88.88f;
        widest.fFreq = 8888.88f;
        widest.uOverload = 1;
        CClientDC dc(&m_Result);
        CFont* font = m_pGlobals && m_pGlobals->m_pFontRow ? m_pGlobals->m_pFontRow : m_Result.GetFont();
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        const CSize extent = dc.GetTextExtent(CableSpectrResultText(m_bKind, widest));
        // The previous font goes back before the device context is released, since a font must not
        // stay selected in it.
        if (old)
            dc.SelectObject(old);
        const int row = std::max(int(extent.cy), 14);
        if (extent.cx > client.Width() - 4)
            resultHeight = std::max(resultHeight, 2 * row + 2);
    }
    m_Result.SetWindowPos(nullptr, 2, header, client.Width() - 4, resultHeight, SWP_NOZORDER);

    m_sColumns = short(CableSpectrColumns(client.Width(), m_nPixels));
    CHorzGraphVert& graph = *m_pGraph;
#ifdef Q5_DESKTOP
    // The commander's window is as wide as its user makes it: the band
    // spreads over its width.
    graph.SetMaxPoints(CableSpectrGraphPoints(m_sColumns, m_nPoints));
#else
    graph.SetMaxPoints(m_nPoints);
#endif
    // The limits of points and columns must be set before the points per column and the slider are
    // derived from them.
    graph.SetMaxPointsCount(m_sColumns);
    graph.SetPointsG();
    graph.SliderHSets();
    // The column array grows with the columns and is kept otherwise.
    if (m_Bars.size() < std::size_t(m_sColumns) + 1) {
        // If memory runs out, the message is shown and layout goes on; UpdateSpectr limits its
        // columns to the size the array really has.
        try {
            m_Bars.assign(std::size_t(m_sColumns) + 1, 0);
        } catch (const std::bad_alloc&) {
            CString text;
            text.Format(_T("CSpAView HandleMem Canal=%d"), int(m_bChannel));
            CL::ExceptionMessage(nullptr, text);
        }
    }
    const int top = header + resultHeight + 2;
    graph.SetPositions(0, top, client.Width(), client.Height() - top - 2);
    SetAxisToPictureSpectr();
    PlaceMarkAndDate(22, 46);
    return 1;
}

void CSpAView::OnSize(UINT type, int cx, int cy) {
    if (!m_bReady)
        return;
    CBDialog::OnSize(type, cx, cy);
    // Minimising reports a size of 0 by 0, for which no layout is made.
    if (cx != 0 && cy != 0)
        OnSizeReaction();
}

// A new width changes how many points fall into each column, so the bars are computed again, from
// the kept spectrum and without a new reading.
void CSpAView::OnSizeReaction() {
    if (!SetFormPositions())
        return;
    SetBtnStopFrame();
    EnableBtnPhoto();
    m_pGraph->SetPointsG();
    m_pGraph->SliderHSets();
    m_pGraph->SetHScroll();
    SetAxisToPictureSpectr();
    HandlingData(false);
}

void CSpAView::OnFileOrientation() {
    // The screen is turned first, so that the window size and then the layout are taken from the
    // new orientation.
    SendToMain(WM_COMMAND, ID_ROTATE_SCREEN, 0);
    SetWndSize();
    OnSizeReaction();
}

void CSpAView::SetColorsAndLW() {
    ApplySetColours(*m_pGlobals, m_pGraph->m_pPaintTwo, UINT(m_nLineWidth));
    ApplyTableColours(*m_pGlobals, m_pRows, m_pGraph->m_twRep);
}

void CSpAView::PaintPictures() {
    if (!m_pGraph->m_hWnd || !m_pGraph->IsWindowVisible())
        return;
    // Either child may be absent or without a window, so each is checked before it is invalidated.
    for (CWnd* w : {static_cast<CWnd*>(m_pGraph->m_pPaintTwo), static_cast<CWnd*>(m_pGraph->m_twRep)})
        if (hg::Live(w))
            w->Invalidate();
}

void CSpAView::OnClose() {
    // The view is kept before the base class handles the close, while the graph can still be asked
    // for its state.
    Shared().graph.Keep(*this, *m_pGraph);
    CBDialog::OnClose();
}
