/*
 * Shows a cable reflectogram with up to two cursors and an optional template curve over it.
 * HandlingData drives the drawing: ReadShot copies the samples of the live shot or the selected
 * record, and UpdateRefl turns them through ReflWalk into polylines for the painter and extremes
 * for the cursor text. Zoom, layout, template and set-up changes call HandlingData(false), which
 * redraws from the copied samples. The window draws nothing until OnInitDialog has set m_bReady.
 * View and template choices live in one SharedState, which OnClose writes and the next opening
 * reads.
 */
#include "Reflectogram.h"

#include "Address.h"
#include "AfpCommon.h"
#include "CL.h"
#include "DataD.h"
#include "E1Data.h"
#include "Globals.h"
#include "HorzGraphVert.h"
#include "LF.h"
#include "MainSource.h"
#include "PaintKinds.h"
#include "SpAnalog.h"
#include "StopFrame.h"
#include "ViewDir.h"
#include "VoiceViews.h"

#include <platform/clock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

// ---- Arithmetic ---------------------------------------------------------------------------

float ReflMetresPerSample(float velocity, int fsKHz, float current) {
    // The negated test also catches a NaN velocity. Without a usable velocity or rate the previous
    // scale is kept, so the axis does not collapse to zero.
    if (!(velocity > 0) || fsKHz <= 0)
        return current;
    // Velocity is in metres per microsecond and the rate in kHz, hence the factor 1000: 200 m/µs
    // at 2000 kHz gives 100 m per sample.
    return velocity * 1000.0f / float(fsKHz);
}

int ReflLabelStep(float metresPerSample, int discretisation) {
    const double d = discretisation > 0 ? discretisation : 1;
    // Adding 4.999 before dividing by ten rounds to the nearest ten. One metre per sample at
    // discretisation 1: (102.3 + 4.999) * 0.1 = 10.7, cut to 10, a step of 100 m. The upper bound
    // in the return keeps the product within int, and a NaN falls through to 10.
    const double tens = (102.3 * double(metresPerSample) / d + 4.999) * 0.1;
    // Below 10 m (a tiny scale) the labels would have no step at all.
    return tens >= 1.0 && tens < 1e8 ? 10 * int(tens) : 10;
}

double ReflDistance(int firstColumn, int cursorColumn, int originColumn, double samplesPerColumn,
                    float metresPerSample) {
    // Columns are counted from the start of the shot, less the origin's columns, then turned into
    // samples and metres. First 100, cursor 20, origin 5, 2 samples per column, 1.5 m each: 115 *
    // 2 * 1.5 = 345 m.
    return double(firstColumn + cursorColumn - originColumn) * samplesPerColumn * double(metresPerSample);
}

double ReflCursorValue(double minimum, double maximum) {
    // Picks the extreme with the larger magnitude and keeps its sign: -7 and 3 give -7. On a tie
    // the maximum is taken.
    return std::fabs(minimum) > std::fabs(maximum) ? minimum : maximum;
}

CString ReflCursorText(double value0, double distance0, int column0, double value1, double distance1, int column1,
                       bool two) {
    CString text;
    if (!two) {
        text.Format(_T("%4.3f(%2.1f)"), value0, distance0);
        return text;
    }
    // The cursors are put in left-to-right order, so the first pair in the text is the left one
    // and the difference does not come out negative. The arguments are copies, so the caller's
    // cursors are not swapped. 0x0394 is the Greek capital delta.
    if (column1 < column0) {
        std::swap(value0, value1);
        std::swap(distance0, distance1);
    }
    text.Format(_T("%4.3f(%2.1f)  %4.3f(%2.1f)  %cx=%2.1f"), value0, distance0, value1, distance1, 0x0394,
                distance1 - distance0);
    return text;
}

CString ReflResultText(const tagAnalogResults& r) {
    CString text;
    text.Format(_T(" Уровень,дБм=%3.2f   Защищенность,дБ=%3.2f"), double(r.fLevel), double(r.fProtect));
    if (r.uOverload)
        text += _T("  Перегрузка!");
    return text;
}

CString ReflNoShotText() { return CString(_T("  Рефлектограмма НЕ построена!")); }

tagReflWalk ReflWalk(const float* samples, int count, int first, int columns, double perColumn, double bottom,
                     double span, int height) {
    tagReflWalk walk;
    if (columns <= 0)
        return walk;
    // Sized to the columns before the sample checks, so a caller can index them by column even for
    // an empty shot. Columns without a finite sample stay at 0.
    walk.minimum.assign(std::size_t(columns), 0.0);
    walk.maximum.assign(std::size_t(columns), 0.0);
    if (!samples || count <= 0 || !(perColumn > 0))
        return walk;
    int previous = -1;
    for (int c = 0; c < columns; ++c) {
        // A column takes the samples after the previous column's last one, up to the whole part of
        // c * perColumn. At 2.5 samples per column, column 0 gets sample 0, column 1 gets 1 and 2,
        // column 2 gets 3 to 5. Below 1 sample per column some columns get none and add no point.
        const int last = int(double(c) * perColumn);
        // Starting from opposite infinities makes lo <= hi true just when a finite sample was
        // seen.
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (int k = previous + 1; k <= last; ++k) {
            const long index = long(first) + k;
            if (index < 0 || index >= count)
                continue;
            const double v = samples[index];
            if (!std::isfinite(v))
                continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            // The height is clamped before the conversion, since a double outside the range of int
            // has no defined conversion. A span of 0 puts the curve on the bottom line.
            const double y = span > 0 ? (v - bottom) * height / span : 0.0;
            walk.points.push_back(POINT{c, int(std::clamp(y, -1e6, 1e6))});
            // k counts from the left edge of the view, so origin is REFL_ORIGIN expressed in
            // columns at this zoom and not the place of that sample in a scrolled view.
            // ReflDistance depends on this, because it adds the view's first column itself.
            if (k == REFL_ORIGIN)
                walk.origin = c;
        }
        previous = std::max(previous, last);
        if (lo <= hi) {
            walk.minimum[std::size_t(c)] = lo;
            walk.maximum[std::size_t(c)] = hi;
        }
    }
    return walk;
}

// ---- The window ---------------------------------------------------------------------------

namespace {

// Kept from one opening to the next.
struct SharedState {
    tagGraphKeep graph;
    int discret = 1;
    CString templatePath;
    int templateCheck = 0;
    int templateIndex = 0;
    BYTE delta = 1; // curve style: delta painting, else polygon painting
    tagKeyGuard left, right, f4;
};
SharedState& Shared() {
    // One instance for the whole program, built on first use. Windows open at the same time would
    // share it, key guards included.
    static SharedState s;
    return s;
}

constexpr DWORD kGraphStyle = 0x1A1;
constexpr DWORD kLayoutStyle = 0x120;

} // namespace

BEGIN_MESSAGE_MAP(CReflView, CCableGraphWnd)
    ON_WM_CLOSE()
    ON_CBN_SELCHANGE(CReflView::IDC_RECORDS, &CReflView::OnSelchangeCmbRec)
    ON_CBN_SELCHANGE(CReflView::IDC_TEMPLATE_RECORDS, &CReflView::OnSelchangeCmbRec2)
    ON_BN_CLICKED(CReflView::IDC_TEMPLATE_CHECK, &CReflView::OnCkGauge)
    ON_BN_CLICKED(CReflView::IDC_TEMPLATE_BUTTON, &CReflView::OnBtnGauge)
    ON_COMMAND(ID_PHOTO, &CReflView::OnBtnPhoto)
END_MESSAGE_MAP()

void CReflView::ResetSharedState() { Shared() = SharedState{}; }

CReflView::CReflView(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CCableGraphWnd(parent, templateId, menuId, toolbarId, globals, kMemBase) {
    // The globals may be null here. A rate of 0 makes ReflMetresPerSample keep the current scale
    // until ReadShot sets the real one.
    m_nFs = globals ? E1Data::FR_KHZ_ADC(globals->m_ADCRate) : 0;
    m_nLineWidth = 1;
}

CReflView::~CReflView() {
    if (m_pGlobals && m_pGlobals->m_FTDIOpen && m_pGlobals->m_LogWindows)
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
}

void CReflView::DoDataExchange(CDataExchange* dx) {
    CCableGraphWnd::DoDataExchange(dx);
    DDX_Control(dx, IDC_RESULT, m_Result);
    DDX_Control(dx, IDC_TEMPLATE_TIME, m_TemplateTimeText);
    DDX_Control(dx, IDC_TEMPLATE_RECORDS, m_TemplateRecords);
    DDX_Control(dx, IDC_TEMPLATE_CHECK, m_TemplateCheck);
    DDX_Control(dx, IDC_TEMPLATE_BUTTON, m_TemplateButton);
}

// True for modes 4 and 12, among others: the test is on the single bit of value 4.
bool CReflView::Stored() const { return (m_pGlobals->m_Mode & 4) != 0; }

int CReflView::TemplateCount() const { return m_pSp ? std::max(0, m_pSp->GetRecordsCountG()) : 0; }

bool CReflView::TemplateShown() const {
    // A true result implies that m_pSp is set, because TemplateCount gives 0 without it. Callers
    // use m_pSp on the strength of this.
    return TemplateCount() > 0 && Shared().templateIndex >= 0 && m_TemplateCheck.m_hWnd &&
           m_TemplateCheck.GetCheck() == BST_CHECKED;
}

CString CReflView::ResultText() const {
    CString text;
    if (m_Result.m_hWnd)
        m_Result.GetWindowText(text);
    return text;
}

CString CReflView::TemplateTime() const {
    CString text;
    if (m_TemplateTimeText.m_hWnd)
        m_TemplateTimeText.GetWindowText(text);
    return text;
}

BOOL CReflView::OnInitDialog() {
    // Fills the window in dependent steps: range, graph creation, painter style, record lists,
    // layout, axes, and the first shot last. The painter is looked for after graph.Create, and
    // layout comes before the axes because label spacing uses the graph's length.
    CBDialog::OnInitDialog();
#ifdef Q5_DESKTOP
    m_Report.Reset();
#endif
    CGlobals& g = *m_pGlobals;
    SharedState& s = Shared();
    if (g.m_FTDIOpen && g.m_LogWindows)
        g.LogWindow(LF_WINDOW_ENTER, kWindowNumber);
    // Decided before the graph is built. Cursors and scroll position kept from the last opening
    // are restored through this flag.
    const bool restore = s.graph.SameWidth(*this);

    CHorzGraphVert& graph = *m_pGraph;
    graph.SetRangeParam(200, 50, 20, 10, 5, 1, -100);
    m_pSp = g.m_pSpAnalog;
    g.m_SelRecord = ClampVoiceRecord(g.m_SelRecord, RecordCount(), Live());

    CString caption;
    if ((g.m_Mode == 4 || g.m_Mode == 12) && g.m_pSource) {
        g.m_pSource->GetShortDataType(caption);
        if (m_pSp) {
            tagASetupStruct setup{};
            m_pSp->GetAnalogSetup(setup);
            // For a stored session the velocity comes from its own set-up. In live mode ReadShot
            // takes it from the current set-up at each reading.
            m_fVelocity = float(setup.iL);
            CString v;
            v.Format(_T("  %d м/мкс"), int(setup.iL));
            caption += v;
        }
    } else if (g.m_pGeneralReg) {
        caption = CDataD::thAllRegBg(g.m_pGeneralReg->bRegKind);
    }
    SetWindowText(caption);

    m_sOrigin = REFL_ORIGIN;
    m_Samples.clear();
    graph.Create(this, IDC_GRAPH, g.m_pFontPlot, kGraphStyle, g.m_pFontValue, g.m_pFontMain);
    s.graph.start.Restore(graph, restore, s.graph.cursors, s.graph.active);
    graph.SetStartPosAndShift(s.graph.vertPos[0], s.graph.vertShift[0], 0);
    graph.VertSliderPosSets(0);
    m_nDiscret = std::max(1, s.discret);
    graph.SetDiscret(UINT(m_nDiscret));
    if (CPaintTwo* p = graph.m_pPaintTwo) {
        p->SetGraphType(8, 0);
        // Delta and polygon painting exclude each other, so both flags are derived from the one
        // stored value.
        p->SetPaintDelta(s.delta != 0);
        p->SetPaintPolygon(s.delta == 0);
        p->SetPaint1over2(true);
    }
    graph.SetBtnCursor();
    graph.SetAddScaleCount(3);
    SetColorsAndLW();

    // Provisional scale and length, so that layout and axes have non-zero numbers to work with
    // before a shot has been read.
    m_fMetres = REFL_FIRST_METRES;
    m_nSamples = REFL_FIRST_SAMPLES;
    SetCmbRec();

    // The template choice holds while the template is the one seen at the
    // last close (or the open session's own).
    const int templates = TemplateCount();
    const bool same = (m_pSp && m_pSp->IsSelfGauge()) ||
                      (!s.templatePath.IsEmpty() && s.templatePath.CompareNoCase(g.m_GaugeFolder) == 0);
    if (same) {
        // A check mark kept from earlier is dropped when there is no template to show. The list is
        // enabled when there is a choice, that is from two templates up.
        if (templates <= 0)
            s.templateCheck = 0;
        m_TemplateCheck.SetCheck(s.templateCheck ? BST_CHECKED : BST_UNCHECKED);
        m_TemplateRecords.EnableWindow(s.templateCheck && templates > 1);
    } else {
        // Another template than last time: its index and check mark do not carry over. SetCmbRecG
        // reads the index next, so it is reset before that call.
        s.templateIndex = 0;
        m_TemplateCheck.SetCheck(BST_UNCHECKED);
        m_TemplateRecords.EnableWindow(FALSE);
    }
    SetCmbRecG();
    SetFormPositions();
    graph.CheckCursors();
    m_CursorText.Empty();
    if (CPaintTwo* p = graph.m_pPaintTwo) {
        CString none;
        p->SetCursorData(&none, &none);
    }
    SetStartPoint();
    SetAxisToPictureRefl();
    graph.SetVScroll(0);
    graph.SetPointsG();
    graph.SetHScroll();
    m_TemplateCheck.EnableWindow(templates > 0);
    SetBtnStopFrame();
    EnableBtnPhoto();
    if (CFont* bold = g.m_pFontValue) {
        m_Result.SetFont(bold);
        m_TemplateTimeText.SetFont(bold);
    }
    if (g.m_pFontRow)
        m_DateTime.SetFont(g.m_pFontRow);
    SetDateTime();
    SetTemplateTime();
    // HandlingData returns at once while m_bReady is 0, so the flag has to be set before the first
    // shot is requested.
    m_bReady = 1;
    HandlingData(true);
    return TRUE;
}

// ---- Reading and drawing a shot -------------------------------------------------------------

bool CReflView::ReadShot() {
    // Returns false just when the live source has no shot yet. A stored or paused record that
    // cannot be read returns true with no samples, which HandlingData shows as "not built". m_pSp
    // must be set, as HandlingData has checked.
    CGlobals& g = *m_pGlobals;
    m_nFs = E1Data::FR_KHZ_ADC(g.m_ADCRate);
    if (Live() && g.m_pASetup)
        m_fVelocity = float(g.m_pASetup->iL);
    float* first = nullptr;
    bool got = false;
    const int sel = g.m_SelRecord;
    const int count = RecordCount();
    // Running live, the newest result is taken. In a pause or a stored session it is the selected
    // record, whose index is checked against the count first.
    if (Live() && !PauseHeld()) {
        if (!m_pSp->GetAnalogResult(m_Res, &first, nullptr, nullptr))
            return false; // no shot yet: nothing is drawn
        got = true;
    } else {
        got = sel >= 0 && sel < count && m_pSp->GetResultSS(sel, m_Res, &first, nullptr, nullptr);
    }
    // A stored record carries its own sampling rate, which replaces the current ADC rate.
    // Otherwise distances would be scaled by the wrong rate.
    if (Stored() && count > 0 && sel >= 0 && sel < count)
        if (const tagSpectrAStruct* rec = m_pSp->GetStruct(sel))
            m_nFs = E1Data::FR_KHZ_ADC(int(rec->uRate));
    // A count the record cannot hold comes without its samples.
    m_nSamples = got && first ? std::max(0, int(m_Res.sPoints1)) : 0;
    // The samples are copied, so later redraws work from m_Samples and do not use the source's
    // pointer again.
    if (m_nSamples > 0)
        m_Samples.assign(first, first + m_nSamples);
    else
        m_Samples.clear();
    return true;
}

// With newShot the samples are read again and the result line is rewritten. Without it the last
// copy is redrawn at the current zoom, scroll, scale and template.
void CReflView::HandlingData(bool newShot) {
    if (!m_bReady || !m_pSp)
        return;
    SetAxisToPictureRefl();
    if (newShot && !ReadShot())
        return;
    // Both curves and the painter's points are emptied, so that the previous shot does not stay on
    // screen under the "not built" message.
    if (m_nSamples == 0) {
        m_Result.SetWindowText(ReflNoShotText());
        m_Curve = tagReflWalk{};
        m_Template = tagReflWalk{};
        if (CPaintTwo* p = m_pGraph->m_pPaintTwo)
            p->SetPoints(true, m_Shown, 0, 0, nullptr);
        PaintPictures();
        return;
    }
    // The number of visible columns is read before SetMaxPoints and set again after it, so a shot
    // of another length does not change the layout.
    const int columns = m_pGraph->GetMaxPointsCount();
    if (newShot && m_pGraph->m_hWnd) {
        // The graph's length follows the shot's sample count.
        m_pGraph->SetMaxPoints(m_nSamples);
        m_pGraph->SetMaxPointsCount(short(columns));
        m_pGraph->SetPointsG();
    }
    // The scale must be current before UpdateRefl, which uses it for the axis, the start point and
    // the cursor distances.
    m_fMetres = ReflMetresPerSample(m_fVelocity, m_nFs, m_fMetres);
    UpdateRefl();
    if (newShot)
        m_Result.SetWindowText(ReflResultText(m_Res));
}

void CReflView::UpdateRefl() {
    // Walks the curve and the template with the same first sample, zoom and vertical range, so the
    // two can be compared point by point. Cursor values, axis and cursor text follow, because they
    // depend on the walk's results.
    CPaintTwo* p = m_pGraph->m_pPaintTwo;
    if (!p || !m_pGraph->m_hWnd)
        return;
    ++m_nRedraws;
    const int first = m_pGraph->GetBegPoint0();
    const int columns = m_pGraph->GetPointsCount();
    const double g = m_pGraph->GetPointsG();
    short span = 0, shift = 0, start = 0;
    m_pGraph->GetVertRangeT(&span, nullptr, &shift, &start);
    const double bottom = double(start + shift);
    const int h = p->GetGraphHeight();
    m_Curve = ReflWalk(m_Samples.data(), int(m_Samples.size()), first, columns, g, bottom, span, h);
    // Keeps the former origin when REFL_ORIGIN falls outside the columns walked or has no finite
    // sample.
    if (m_Curve.origin >= 0)
        m_sOrigin = short(m_Curve.origin);
    for (int i = 0; i < 2; ++i) {
        const int c = m_pGraph->Cursor(i);
        // A cursor can stand beyond the columns after a layout change, so it is checked against
        // the walk. The second counts just while two cursors are in use. Otherwise its values are
        // 0.
        const bool at = c >= 0 && c < int(m_Curve.minimum.size()) && (i == 0 || m_pGraph->CursorCount() > 1);
        m_dCursor[i][0] = at ? m_Curve.minimum[std::size_t(c)] : 0.0;
        m_dCursor[i][1] = at ? m_Curve.maximum[std::size_t(c)] : 0.0;
    }
    // The template is looked up at every drawing: its store may have been
    // mapped anew since the last one.
    m_pTemplate = nullptr;
    m_nTemplateSamples = 0;
    m_Template = tagReflWalk{};
    if (TemplateShown()) {
        tagAnalogResults r{};
        float* samples = nullptr;
        // A template without samples, or with a count of 0, is left out and m_pTemplate stays
        // null.
        if (m_pSp->GetResultG(Shared().templateIndex, r, &samples) && samples && r.sPoints1 > 0) {
            m_pTemplate = samples;
            m_nTemplateSamples = r.sPoints1;
            m_Template = ReflWalk(m_pTemplate, m_nTemplateSamples, first, columns, g, bottom, span, h);
        }
    }
    // Both polylines are handed over with one count: the shorter one repeats
    // its last point.
    const std::size_t n = std::max(m_Curve.points.size(), m_Template.points.size());
    for (tagReflWalk* w : {&m_Curve, &m_Template})
        if (!w->points.empty())
            w->points.resize(n, w->points.back());
    m_Shown[0] = m_Curve.points.empty() ? 0 : 1;
    m_Shown[1] = m_Template.points.empty() ? 0 : 1;
    // The addresses are taken after the resize, which may move the points to new memory. The
    // curves are members, so the arrays outlive this call.
    m_pCurves[0] = m_Shown[0] ? m_Curve.points.data() : nullptr;
    m_pCurves[1] = m_Shown[1] ? m_Template.points.data() : nullptr;
    p->SetPoints(true, m_Shown, 0, UINT(n), m_pCurves);
    SetAxisToPictureRefl();
    m_pGraph->SetCursorS();
    SetStartPoint();
    UpdateCursorDataRefl();
    ::Sleep(10);
    PaintPictures();
}

void CReflView::UpdateCursorDataRefl() {
    CPaintTwo* p = m_pGraph->m_pPaintTwo;
    if (!p)
        return;
    // GetBegPoint counts in columns, as ReflDistance expects. GetBegPoint0, used for the walk and
    // the start point, counts in samples. Exchanging them would give wrong distances whenever a
    // column holds other than one sample.
    const int beg = m_pGraph->GetBegPoint();
    const double g = m_pGraph->GetPointsG();
    const bool two = m_pGraph->CursorCount() > 1;
    const int c0 = m_pGraph->Cursor(0), c1 = m_pGraph->Cursor(1);
    const double v0 = ReflCursorValue(m_dCursor[0][0], m_dCursor[0][1]);
    const double v1 = ReflCursorValue(m_dCursor[1][0], m_dCursor[1][1]);
    m_CursorText = ReflCursorText(v0, ReflDistance(beg, c0, m_sOrigin, g, m_fMetres), c0, v1,
                                  ReflDistance(beg, c1, m_sOrigin, g, m_fMetres), c1, two);
    CString copy = m_CursorText, none;
    p->SetCursorData(&copy, &none);
    // With two cursors the second one's larger magnitude is passed to SetDRange, otherwise the
    // first one's.
    const int at = two ? 1 : 0;
    m_pGraph->SetDRange(std::max(std::fabs(m_dCursor[at][0]), std::fabs(m_dCursor[at][1])), 0);
}

// ---- Axes, layout, colours ----------------------------------------------------------------

void CReflView::SetAxisTypeRefl() {
    short span = 0, step = 0, shift = 0, start = 0;
    m_pGraph->GetVertRangeT(&span, &step, &shift, &start);
    const int bottom = start + shift;
    // At most 20 divisions, so m_Labels needs room for 21 texts. A step of 0 gives a single label
    // at the bottom. A span of 200 with step 50 from -100 gives five labels, -100 to 100.
    const int marks = step > 0 ? std::clamp(span / step, 0, 20) : 0;
    for (int i = 0; i <= marks; ++i)
        m_Labels[i].Format(_T(" %d"), bottom + i * step);
    if (CPaintTwo* p = m_pGraph->m_pPaintTwo)
        p->SetAxisType(2, UINT(marks + 1), m_Labels, nullptr);
}

void CReflView::SetAxisToPictureRefl() {
    if (!m_pGraph->m_hWnd)
        return;
    SetAxisTypeRefl();
    CPaintTwo* p = m_pGraph->m_pPaintTwo;
    if (p) {
        const int step = ReflLabelStep(m_fMetres, m_nDiscret);
        // The whole shot's length in metres over the graph's length in columns.
        const double metres = double(m_nSamples > 0 ? m_nSamples : REFL_FIRST_SAMPLES) * double(m_fMetres);
        // Converts the label step from metres to columns. 1000 samples of 1 m over a length of 500
        // columns with a step of 100 m put a label every 50 columns. The fixed 10 avoids dividing
        // by a length of zero.
        const double perLabel = metres > 0 ? double(m_pGraph->GetLen()) * step / metres : 10.0;
        p->SetAxisShift(30, 12);
        p->SetAxisData(CString(_T("м")), UINT(m_nDiscret), perLabel, UINT(std::max(m_pGraph->YMCount(0), 1)),
                       double(step));
        CString caption(_T("Рефлектометр, %(м)"));
        p->SetGraphCapture(&caption);
    }
    m_pGraph->SetVertSliderRangeAndPos(5, 0);
}

void CReflView::SetStartPoint() {
    // The first sample in metres, cut to a whole number: sample 33 at 1.5 m is 49.5 and passes as
    // 49. It uses m_sOrigin and m_fMetres, so it has to be called again when either changes.
    if (CPaintTwo* p = m_pGraph->m_pPaintTwo)
        p->SetStartPointX(double(int(m_pGraph->GetBegPoint0() * double(m_fMetres))), -1, m_sOrigin);
}

int CReflView::SetFormPositions() {
    if (!CBDialog::SetFormPositions())
        return 0;
    // The layout can be requested before the graph and the lists exist. It then reports success
    // and leaves the rest for the call in OnInitDialog.
    if (!m_pGraph->m_hWnd || !m_Records.m_hWnd)
        return 1;
    CRect client, bar(0, 0, 0, 0), combo;
    GetClientRect(&client);
    if (ToolbarExists()) {
        m_CommandBar.GetWindowRect(&bar);
        ScreenToClient(&bar);
    }
    // The record combo, the template combo, the button and the check box
    // stacked at the right.
    m_Records.GetWindowRect(&combo);
    // The right-hand column is at least 84 pixels wide, and the text lines on the left end where
    // it begins.
    const int column = std::max(combo.Width(), 84);
    const int x = client.right - column - 2;
    int y = 1;
    for (CWnd* w : {static_cast<CWnd*>(&m_Records), static_cast<CWnd*>(&m_TemplateRecords),
                    static_cast<CWnd*>(&m_TemplateButton), static_cast<CWnd*>(&m_TemplateCheck)}) {
        CRect r;
        w->GetWindowRect(&r);
        w->SetWindowPos(nullptr, x, y, column, r.Height(), SWP_NOZORDER);
        y += r.Height() + 3;
    }
    const int columnBottom = y - 3;
    // The date and time beside the command bar, the result line and the
    // template's date and time above the graph.
    CRect text;
    m_DateTime.GetWindowRect(&text);
    const int row = std::max(text.Height(), 14);
    const int left = bar.right + 4;
    m_DateTime.SetWindowPos(nullptr, left, 4, x - left - 4, row, SWP_NOZORDER);
    const int top = std::max(int(bar.bottom), 4 + row) + 2;
    // The result line, in the bold value font it takes at opening, is as
    // tall as that font's line, and takes two lines where the longest result
    // does not fit beside the column (portrait).
    int lines = 1, resultRow = row;
    {
        // Sample values with two digits before the point and, for the level, a minus sign stand in
        // for the longest result, so the line count does not change from shot to shot.
        tagAnalogResults widest{};
        widest.fLevel = -88.88f;
        widest.fProtect = 88.88f;
        CClientDC dc(&m_Result);
        CFont* font = m_pGlobals && m_pGlobals->m_pFontValue ? m_pGlobals->m_pFontValue : m_Result.GetFont();
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        const CSize extent = dc.GetTextExtent(ReflResultText(widest));
        if (old)
            dc.SelectObject(old);
        resultRow = std::max(row, int(extent.cy));
        if (extent.cx > x - 6)
            lines = 2;
    }
    const int resultHeight = lines * resultRow + 2;
    m_Result.SetWindowPos(nullptr, 2, top, x - 6, resultHeight, SWP_NOZORDER);
    const int templateTop = top + resultHeight + 1;
    m_TemplateTimeText.SetWindowPos(nullptr, 2, templateTop, x - 6, row + 2, SWP_NOZORDER);
    const int graphTop = templateTop + row + 5;

    // Beside the column the graph takes the width left of it; starting below
    // it (portrait, the result line on two rows) the whole width.
    int width = graphTop >= columnBottom ? int(client.right) : x - 4;
    const int add = CHorzGraphVert::GetAddWidth(kLayoutStyle) + 28;
    int columns = (width - add) / m_nDiscret - 1;
    // Narrows the graph until the column count is odd, which leaves a middle column. With add 60
    // and discretisation 1, width 401 gives 340, so width 400 and 339 columns are used. The test
    // against add ends the loop in a window too narrow for any columns.
    while (width > add && columns % 2 == 0)
        columns = (--width - add) / m_nDiscret - 1;
    columns = std::max(columns, 3);
    m_pGraph->SetMaxPoints(m_nSamples > 0 ? m_nSamples : REFL_FIRST_SAMPLES);
    m_pGraph->SetMaxPointsCount(short(columns));
    m_pGraph->SetPointsG();
    // The graph is moved after its point counts are set, and the axes are computed last because
    // their label spacing depends on the resulting length.
    m_pGraph->SetPositions(0, graphTop, width, client.Height() - graphTop - 2);
    SetAxisToPictureRefl();
    return 1;
}

void CReflView::SetColorsAndLW() {
    CGlobals& g = *m_pGlobals;
    // The painter gets a local copy of the two background colours, so the pointer passed does not
    // lead into the globals.
    DWORD back[2] = {g.m_BackColors[0], g.m_BackColors[1]};
    if (CPaintTwo* p = m_pGraph->m_pPaintTwo) {
        p->SetColorsAndLW(back, &g.m_Colors, UINT(m_nLineWidth));
        p->SetDarkLightColors(g.m_pGeneralReg ? g.m_pGeneralReg->bDarkGraphs : 0);
        p->SetGrid(1, 1);
    }
}

void CReflView::PaintPictures() {
    // Just marks the picture for repainting. The drawing follows with the paint message, after the
    // calling handler has finished its updates.
    if (CPaintTwo* p = m_pGraph->m_pPaintTwo)
        if (hg::Live(p) && p->IsWindowVisible())
            p->Invalidate();
}

void CReflView::OnDiscretisation() {
    // Held at 1 or more, because the value is a divisor in SetFormPositions.
    const int d = std::max(1, int(m_pGraph->GetDiscret()));
    SetAxisToPictureRefl();
    if (d != m_nDiscret) {
        // The new layout changes how many samples a column holds, so the first column and the
        // cursors are rescaled by old over new. From 2 to 4 samples per column the factor is 0.5,
        // and column 100 becomes 50, which is the same sample.
        const double before = m_pGraph->GetPointsG();
        m_nDiscret = d;
        SetAxisToPictureRefl();
        SetFormPositions();
        const double after = m_pGraph->GetPointsG();
        if (after > 0)
            m_pGraph->NewBegPointAndCursor(before / after);
        m_pGraph->SetHScroll();
    }
    HandlingData(false);
}

void CReflView::OnFileOrientation() {
    // The main window turns the screen first, then this window takes its new size. The layout
    // below would otherwise use the old dimensions.
    SendToMain(WM_COMMAND, ID_ROTATE_SCREEN, 0);
    SetWndSize();
    // Keep the horizontal zoom across the new layout.
    const double before = m_pGraph->GetPointsG();
    SetFormPositions();
    const double after = m_pGraph->GetPointsG();
    if (after > 0 && after != before)
        m_pGraph->NewBegPointAndCursor(before / after);
    m_pGraph->CheckCursors();
    m_pGraph->SetHScroll();
    m_pGraph->SetVScroll(0);
    // Posted and not called directly, so the redraw runs after this handler has returned.
    // WindowProc answers it with HandlingData(false).
    PostMessage(WM_VIEW_RECALC, 0, 0);
}

// ---- Records and the template ---------------------------------------------------------------

void CReflView::SetCmbRecG() {
    SharedState& s = Shared();
    m_TemplateRecords.ResetContent();
    const int count = TemplateCount();
    for (int i = 1; i <= count; ++i) {
        CString text;
        text.Format(_T("%d"), i);
        m_TemplateRecords.AddString(text);
    }
    // The list shows numbers from 1 while the index counts from 0. The index is limited to the new
    // list, since the template now loaded may hold fewer records than the last.
    s.templateIndex = count > 0 ? std::clamp(s.templateIndex, 0, count - 1) : 0;
    if (count > 0)
        m_TemplateRecords.SetCurSel(s.templateIndex);
}

void CReflView::OnSelchangeCmbRec2() {
    const int sel = m_TemplateRecords.GetCurSel();
    if (sel < 0)
        return;
    Shared().templateIndex = sel;
    SetTemplateTime();
    HandlingData(false);
}

void CReflView::OnCkGauge() {
    const bool on = m_TemplateCheck.GetCheck() == BST_CHECKED;
    // The choice goes to the shared state as well as the box, so it survives closing. The time
    // must be set after the box changes, because TemplateShown reads the box.
    Shared().templateCheck = on ? 1 : 0;
    m_TemplateRecords.EnableWindow(on && m_TemplateRecords.GetCount() > 1);
    SetTemplateTime();
    HandlingData(false);
}

void CReflView::OnBtnGauge() {
    CGlobals& g = *m_pGlobals;
    m_pViewDir = new (std::nothrow) CViewDir(nullptr);
    // The allocation does not throw. A failure is reported under this window's own code, and the
    // method then leaves with m_pViewDir null.
    CL::_CHECK_MEM(m_pViewDir, kMemBase + 3);
    if (!m_pViewDir)
        return;
    CViewDir& dir = *m_pViewDir;
    dir.m_pGlobals = &g;
    CString card;
    if (g.m_pHostState) {
        const char16_t* path = g.m_pHostState->szTemplatePath;
        const std::size_t n = std::char_traits<char16_t>::length(path);
        // A path that is empty or longer than 63 characters is not taken, and the default folder
        // in capitals is used instead.
        if (n >= 1 && n <= 63)
            card = CString(path);
    }
    if (card.IsEmpty()) {
        card = CAddress::KORVANE_FOLDER();
        card.MakeUpper();
    }
    std::memset(dir.m_szCardName, 0, sizeof dir.m_szCardName);
    // At most 63 characters are copied over the zeroed buffer, which leaves a terminating zero
    // after them.
    std::memcpy(dir.m_szCardName, card.GetString(), std::size_t(std::min(card.GetLength(), 63)) * sizeof(TCHAR));
    if (Live() && g.m_Recording < 2)
        dir.m_nTemplateKind = 1;
    else
        dir.m_nTemplateKind = m_pSp && m_pSp->IsSelfGauge() ? 3 : 2;
    dir.m_nViewReg = 1024;
    dir.m_bAnalogKinds = 1;
    if (dir.DoModal() == IDOK) {
        // The new template arrives with its box cleared.
        m_TemplateCheck.SetCheck(BST_UNCHECKED);
        // Check mark and index are cleared before the message is posted. Its handler fills the
        // list again and reads the index from there.
        Shared().templateCheck = 0;
        m_TemplateRecords.EnableWindow(FALSE);
        Shared().templateIndex = 0;
        PostMessage(WM_TEMPLATE_SET, 0, 0);
        ::Sleep(400);
    }
    delete m_pViewDir;
    // Set to null so that no pointer to the closed dialog remains.
    m_pViewDir = nullptr;
}

void CReflView::SetTemplateTime() {
    CString text;
    // Without a visible template the text stays empty, and writing it clears the time shown
    // before.
    if (TemplateShown())
        if (const SYSTEMTIME* st = m_pSp->GetSysTimeG(Shared().templateIndex))
            CL::PMDateTimeFormat(st, text, 2);
    if (m_TemplateTimeText.m_hWnd)
        m_TemplateTimeText.SetWindowText(text);
}

void CReflView::OnRestart() {
    RestartRecords();
    HandlingData(true);
}

void CReflView::OnBtnPhoto() {
#ifndef Q5_DESKTOP
    m_pGlobals->PhotoSpecrtASgn();
#endif
    SetCmbRec();
    SetDateTime();
    SetBtnStopFrame();
    EnableBtnPhoto();
    SetCmbRecG();
    m_TemplateCheck.EnableWindow(TemplateCount() > 0);
    HandlingData(false);
    Invalidate();
}

void CReflView::OnSetup() {
    CGlobals& g = *m_pGlobals;
    // Set for the whole set-up. WindowProc passes the flag to TakesAnalogBlock, so blocks arriving
    // meanwhile are judged as for a held window.
    m_bSubDlg = 1;
    const int sel = g.m_SelRecord;
    // With m_Recording at 2 the set-up is opened for the second of the selected record. Otherwise,
    // or without a valid selection, it gets 0.
    const int second = g.m_Recording == 2 && m_pSp && sel >= 0 && sel < RecordCount() ? m_pSp->GetTimeSec(sel) : 0;
    SetCommonSetup(second);
    SetColorsAndLW();
    SetAxisToPictureRefl();
    // The set-up may have changed the colours and the scale, so the redraw follows a new layout,
    // with the cursors brought into range in between.
    if (SetFormPositions()) {
        m_pGraph->CheckCursors();
        HandlingData(false);
    }
    m_bSubDlg = 0;
}

// ---- Messages, commands, keys -------------------------------------------------------------

LRESULT CReflView::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // The messages handled here still go on to the base class at the end, so a case must break and
    // not return.
    switch (msg) {
    case WM_ANALOG_BLOCK:
        // Held in the pause on the desktop too.
        if (TakesAnalogBlock(m_bSubDlg || PauseHeld()))
            ReadAndDate();
        break;
    case WM_GRAPH_NOTIFY:
        if (w == IDC_GRAPH)
            OnDiscretisation();
        break;
    case WM_VIEW_RECALC:
        HandlingData(false);
        break;
    case WM_TEMPLATE_SET:
        // The main program has loaded the chosen template meanwhile.
        SetCmbRecG();
        m_TemplateCheck.EnableWindow(TemplateCount() > 0);
        SetTemplateTime();
        // Reads the shot again as well, so curve, result line and new template are drawn together.
        HandlingData(true);
        break;
    default:
        break;
    }
    return CCableGraphWnd::WindowProc(msg, w, l);
}

BOOL CReflView::OnCommand(WPARAM w, LPARAM l) {
    // A high word of 0 means a menu item or a button click. It is caught before the base class,
    // and the menu is closed before the set-up opens.
    if (LOWORD(w) == ID_SETUP && HIWORD(w) == 0) {
        DestroyPopupMenu();
        OnSetup();
        return TRUE;
    }
    return CCableGraphWnd::OnCommand(w, l);
}

BOOL CReflView::PreTranslateMessage(MSG* msg) {
    SharedState& s = Shared();
    if (msg->message == WM_KEYDOWN) {
        const WPARAM key = msg->wParam;
        // Up and down are excepted from the graph's keys here and go on to the base class. A key
        // the graph has used ends here.
        if (key != VK_UP && key != VK_DOWN && AfpGraphKey(*m_pGraph, key, s.left, s.right, ::GetTickCount()))
            return TRUE;
        if (key == VK_F4) {
            // An F4 the guard refuses is swallowed, so a held key does not flip the style back and
            // forth.
            if (!s.f4.Accept(::GetTickCount()))
                return TRUE;
            // Stores the other curve style in the shared state, from which OnInitDialog sets the
            // painter. The date field shows which style is now stored.
            s.delta = s.delta ? 0 : 1;
            m_DateTime.SetWindowText(s.delta ? _T("dlt") : _T("plg"));
        }
    }
    // Runs for each message that gets this far, so the horizontal buttons follow the graph's state
    // without a call from the places that change it.
    if (m_bReady && m_pGraph->m_hWnd)
        m_pGraph->EnableHorzBtn();
    return CBDialog::PreTranslateMessage(msg);
}

void CReflView::OnHelpMF() { CL::PM_ExecuteHelp(_T("WinA_Refl")); }

void CReflView::AddPopupMenuItems() {
    if (!m_pPopupMenu)
        return;
    m_pPopupMenu->AppendMenu(MF_STRING, ID_ROTATE_SCREEN, _T("Повернуть экран"));
    m_pPopupMenu->AppendMenu(MF_STRING, ID_APP_EXIT, _T("Выход"));
}

void CReflView::OnClose() {
    SharedState& s = Shared();
    // The state is collected before the base class closes the window, because cursors, scroll
    // position and check box are read from live controls. The template's folder is kept so that
    // the next opening can tell whether it is still the same template.
    s.graph.Keep(*this, *m_pGraph);
    s.discret = m_nDiscret;
    s.templatePath = m_pGlobals->m_GaugeFolder;
    s.templateCheck = m_TemplateCheck.m_hWnd && m_TemplateCheck.GetCheck() == BST_CHECKED ? 1 : 0;
    CBDialog::OnClose();
}
