#include "MTJDlg.h"

#include "CL.h"
#include "DataD.h"
#include "E1Common.h"
#include "E1TextTables.h"
#include "Globals.h"
#include "LF.h"
#include "PMListCtrl.h"
#include "PaintKinds.h"
#include "TblSetup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace mtjview {

namespace {
bool AtStart(const tagDATA_MTJ& p) { return p.uMTJ == p.uStart; }

// Height of an amplitude in hundredths of UI: 0.10 UI at 0, 100 UI at h.
double Height(double amplitude, int h) { return (std::log10(amplitude) - 1.0) * h / double(kDecadesY); }
} // namespace

CString UIText(const tagDATA_MTJ& p, int quickMode) {
    const double ui = double(p.uMTJ) / 100.0;
    TCHAR text[32] = {};
    CL::SWprintf_d(text, ui, 6, ui >= 10.0 ? 1 : 2);
    CString out = text;
    if (quickMode == 0 && AtStart(p))
        out = CString(u">") + out;
    return out;
}

CString ESText(const tagDATA_MTJ& p) {
    if (p.sES == mtj::kNotEvaluated)
        return u"  ?  ";
    CString out;
    out.Format(u"%d", int(p.sES));
    return out;
}

BYTE RowClass(const tagDATA_MTJ& p, int quickMode) {
    if (quickMode > 0)
        return AtStart(p) ? 0 : BYTE(quickMode == 1 ? 1 : 2);
    // A copy first: a packed record may lie at any address (an older file's).
    const std::uint32_t hz = p.uFreq;
    const int freq = int(std::min<std::uint32_t>(hz, 0x7FFFFFFF));
    const unsigned mask = unsigned(CDataD::MTJGetThreshold(freq) + 0.5);
    return p.uMTJ < mask ? 2 : 0;
}

int PointStyle(const tagDATA_MTJ& p, int quickMode) {
    if (quickMode > 0)
        return AtStart(p) ? 2 : 3;
    return AtStart(p) ? 1 : 0;
}

POINT PointPixel(const tagDATA_MTJ& p, int quickMode, int perDecade, int h) {
    POINT pt{0, 0};
    if (p.uFreq)
        pt.x = LONG(std::floor((std::log10(double(p.uFreq)) - 1.0) * perDecade));
    // Above 1e6 UI a height only says "off the plot".
    if (p.uMTJ)
        pt.y = LONG(std::clamp(std::floor(Height(double(p.uMTJ), h)), -1e6, 1e6));
    pt.y += LONG(PointStyle(p, quickMode)) * 32767;
    return pt;
}

} // namespace mtjview

namespace {
// The extent of a control's text in the font it draws with.
CSize TextSize(CWnd& w) {
    CString text;
    w.GetWindowText(text);
    CClientDC dc(&w);
    CFont* font = w.GetFont();
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    const CSize size = dc.GetTextExtent(text.IsEmpty() ? CString(u" ") : text);
    if (old)
        dc.SelectObject(old);
    return size;
}
} // namespace

IMPLEMENT_DYNAMIC(CMTJDlg, CJTPointsDlg)

BEGIN_MESSAGE_MAP(CMTJDlg, CJTPointsDlg)
END_MESSAGE_MAP()

namespace {
// The settings change the main window hears of on the instrument only.
#ifdef Q5_DESKTOP
constexpr bool kTableNotifiesMain = false;
#else
constexpr bool kTableNotifiesMain = true;
#endif

CString NoValue(unsigned) { return u" - "; }
} // namespace

CMTJDlg::CMTJDlg(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CJTPointsDlg(parent, templateId, menuId, toolbarId, globals,
                   Kind{kWindowNumber, kMemBase, WM_JITTER_STEP, kTableSetupCommand, 4, kTableNotifiesMain, 5}) {}

CMTJDlg::~CMTJDlg() { ReleaseParts(); }

void CMTJDlg::DoDataExchange(CDataExchange* dx) {
    CJTPointsDlg::DoDataExchange(dx);
    DDX_Control(dx, int(IDC_PARAMS), m_Params);
}

void CMTJDlg::OnHelpMF() { CL::PM_ExecuteHelp(kHelpTopic); }

const tagDATA_MTJ* CMTJDlg::ShownData(unsigned& count) const {
    count = 0;
    if (!m_pMTJ)
        return nullptr;
    const tagDATA_MTJ* points = m_pMTJ->GetDATA_MTJ();
    if (points)
        count = std::min(m_pMTJ->MTJPointCount(), unsigned(m_nCapacity));
    return points;
}

CString CMTJDlg::ParamText() const {
    CString text;
    text.Format(u"Макс.ES=%d Интервал,с=%d", int(m_sErrLimit), int(m_sInterval));
    if (m_sQuick > 0)
        text += u"  Быстрая оценка MTJ";
    return text;
}

BOOL CMTJDlg::OnInitDialog() {
    CGlobals& g = *m_pGlobals;
#ifdef Q5_DESKTOP
    m_Report.Reset();
#endif
    if (m_pMTJ) {
        TakeRun(m_pMTJ->MTJCanal(), m_pMTJ->MTJPointCount(), m_pMTJ->MTJMaxPointCountDn());
        m_pMTJ->GetMTJHeaderParam(m_sQuick, m_sErrLimit, m_sInterval);
    }
    if (!AllocatePoints()) {
        CString text;
        text.Format(u"CMTJDlg HandleMem CanalNumber=%d", int(m_bCanal));
        CL::ExceptionMessage(nullptr, text);
        m_nCapacity = 0;
    }
    AllocateGraph();

    CJTPointsDlg::OnInitDialog();
    g.LogWindow(LF_WINDOW_ENTER, kWindowNumber);
    m_Params.ShowWindow(SW_SHOW);
    m_Params.SetWindowText(ParamText());
    SetWindowText(u"Измерение MTJ");
    m_pPaint->Create(u" ", WS_CHILD, CRect(0, 0, 10, 10), this, IDC_PAINTER);
    m_pPaint->SendMessage(WM_CURSOR_STATE, 3, LPARAM(-1));
    SetColorsAndLW();
    CreateTables();
    SetAxisToPicture();
    // The texts in their font before the layout, which sizes them.
    if (g.m_pFontMain) {
        m_Params.SetFont(g.m_pFontMain);
        m_DateTime.SetFont(g.m_pFontMain);
    }
    SetDateTime();
    SetFormPositions();
    SetBtnStopFrame();
    m_pPaint->ShowWindow(SW_SHOW);
    HandlingData();
    return TRUE;
}

void CMTJDlg::SetAxisToPicture() {
    // Three decades of amplitude, one division each, so that the labels sit
    // on the heights the points are computed with.
    SetAxes(e1text::kMtjDecades, e1text::g_MtjDecades, mtjview::kDecadesY, u"MTJ, ЕИ(Гц)");
}

void CMTJDlg::HandlingData() {
    if (!m_pPaint || !m_pPaint->m_hWnd)
        return;
    unsigned count = 0;
    const tagDATA_MTJ* data = ShownData(count);
    ClearPoints();
    if (!data || count == 0 || m_bCanal > 1) {
        ShowNoPoints(m_bCanal > 1 ? 0 : m_bCanal);
        return;
    }
    const int h = m_pPaint->GetGraphHeight();
    m_nPaintHeight = h;
    for (unsigned i = 0; i < count && i < m_Points.size(); ++i)
        m_Points[m_uShown++] = mtjview::PointPixel(data[i], m_sQuick, m_nPerDecade, h);
    for (int i = 0; i < 5; ++i)
        m_pMask[i] = tagDPoint{FreqX(CDataD::_dMTJ_MASK_POINTS_X(i)),
                               (std::log10(CDataD::_dMTJ_MASK_POINTS_Y(i)) - 1.0) * h / double(mtjview::kDecadesY)};
    ShowPoints();
}

void CMTJDlg::CreateTables() {
    static const CString headers[3] = {u"  Гц ", u"  ЕИ  ", u"ES"};
    CreateLists(headers);
    UpdateTablesStruct();
}

void CMTJDlg::UpdateTablesStruct() {
    unsigned* freqs = FreqBuffer();
    unsigned n = 0;
    if (m_pMTJ)
        n = Stored() ? StoredFreqs(m_pMTJ->GetDATA_MTJ()) : m_pMTJ->MTJGetAllCurrentFreq(freqs);
    FillTables(n, NoValue);
}

void CMTJDlg::ReloadTablesData() {
    unsigned count = 0;
    const tagDATA_MTJ* data = ShownData(count);
    for (unsigned i = 0; data && i < count && i < m_Freqs.size(); ++i) {
        CPMListCtrl& list = *m_pList[i / kRowsPerList];
        const int row = int(i % kRowsPerList);
        const CString ui = mtjview::UIText(data[i], m_sQuick);
        const CString es = mtjview::ESText(data[i]);
        const TCHAR* cells[2] = {ui.GetString(), es.GetString()};
        list.ReplacePartOfRow(row, cells, 1, 3);
        const BYTE color[1] = {mtjview::RowClass(data[i], m_sQuick)};
        list.ReplaceRowColor(row, color);
    }
    InvalidateLists();
}

void CMTJDlg::SetDateTime() {
    const CString text = DateTimeText();
    if (!m_DateTime.m_hWnd)
        return;
    m_DateTime.SetWindowText(text);
    // Once placed, a date wider than its place lays the window out again.
    CRect r;
    m_DateTime.GetWindowRect(&r);
    if (m_bTextsPlaced && int(TextSize(m_DateTime).cx) + 4 > r.Width())
        SetFormPositions();
}

int CMTJDlg::SetFormPositions() {
    CRect client, bar;
    if (!BeginLayout(client, bar))
        return 0;
    const int height = client.Height(), width = client.Width();
    const int graphTop = PlaceTexts(bar.bottom + 1, width) + 1;
    m_nPerDecade = short(std::max(1, (width - 68) / 4));
    const bool wide = Landscape();
    // The tables from 40 with 39 pixels between them in landscape, from 2 in
    // portrait; a narrower font and closer together where that runs off the
    // client. The graph gives up height where the tables would run off below.
    const int listGap = wide ? 1 : 6;
    auto placeTables = [&](int top) {
        e1::PlaceTablesSideBySide(*m_pGlobals, m_pList, width, wide, wide ? 40 : 2, wide ? 39 : 1, top);
    };
    int graphHeight = int((height - 4) / 2 * (wide ? 0.95 : 1.13));
    placeTables(graphTop + graphHeight + listGap);
    int tablesHeight = 0;
    for (auto& list : m_pList)
        if (list && list->m_hWnd)
            tablesHeight = std::max(tablesHeight, list->GetListHeight() + 2);
    const int fitting = std::max(kMinGraphHeight, height - graphTop - listGap - tablesHeight);
    if (fitting < graphHeight) {
        graphHeight = fitting;
        placeTables(graphTop + graphHeight + listGap);
    }
    PlaceGraph(graphTop, graphHeight);
    ReloadTablesData();
    return 1;
}

int CMTJDlg::PlaceTexts(int top, int width) {
    // The date at the left, the parameter line beside it, or below it where
    // the line does not fit; each as large as its text in its font.
    const CSize d = TextSize(m_DateTime), pr = TextSize(m_Params);
    const int dw = int(d.cx) + 4, dh = int(d.cy) + 2, pw = int(pr.cx) + 4, ph = int(pr.cy) + 2;
    m_DateTime.SetWindowPos(nullptr, 2, top, dw, dh, SWP_NOZORDER);
    const bool beside = 2 + dw + 8 + pw <= width;
    const int px = beside ? 2 + dw + 8 : 2, py = beside ? top : top + dh;
    m_Params.SetWindowPos(nullptr, px, py, pw, ph, SWP_NOZORDER);
    m_bTextsPlaced = true;
    return std::max(top + dh, py + ph);
}
