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

IMPLEMENT_DYNAMIC(CMTJDlg, CBDialog)

BEGIN_MESSAGE_MAP(CMTJDlg, CBDialog)
END_MESSAGE_MAP()

CMTJDlg::CMTJDlg(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CBDialog(parent, templateId ? templateId : kDefaultTemplate, menuId, toolbarId, globals) {}

CMTJDlg::~CMTJDlg() {
    for (auto& list : m_pList)
        if (list && list->m_hWnd)
            list->DestroyWindow();
    if (m_pPaint && m_pPaint->m_hWnd)
        m_pPaint->DestroyWindow();
    if (m_pGlobals)
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
}

void CMTJDlg::DoDataExchange(CDataExchange* dx) {
    CBDialog::DoDataExchange(dx);
    DDX_Control(dx, int(IDC_PARAMS), m_Params);
    DDX_Control(dx, int(IDC_DATETIME), m_DateTime);
}

void CMTJDlg::OnHelpMF() { CL::PM_ExecuteHelp(kHelpTopic); }

void CMTJDlg::AddPopupMenuItems() {
    if (!m_pPopupMenu)
        return;
    m_pPopupMenu->AppendMenu(MF_STRING, ID_ROTATE_SCREEN, u"Повернуть экран");
    m_pPopupMenu->AppendMenu(MF_STRING, ID_APP_EXIT, u"Выход");
}

void CMTJDlg::SetBtnStopFrame() {
    if (ToolbarExists())
        m_pCommandBar->SendMessage(TB_HIDEBUTTON, ID_PAUSE, TRUE);
}

void CMTJDlg::InitCommandBar(int menuId, bool withToolbar) { CBDialog::InitCommandBar(menuId, withToolbar); }

BOOL CMTJDlg::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    if (id == IDOK)
        return TRUE;
    if (id == ID_HELP_BUTTON) {
        OnHelpMF();
        return TRUE;
    }
#ifdef Q5_DESKTOP
    if (id == ID_REPORT_PRINT || id == ID_REPORT_FILE || id == ID_SETUP_PRINT || id == ID_SETUP_FILE) {
        OnReport(id);
        return TRUE;
    }
#endif
    if (id == kTableSetupCommand) {
        TblSetup();
        return TRUE;
    }
    return CBDialog::OnCommand(w, l);
}

void CMTJDlg::TblSetup() {
    CGlobals& g = *m_pGlobals;
    auto dialog = std::unique_ptr<CTblSetup>(new (std::nothrow) CTblSetup(nullptr));
    CL::_CHECK_MEM(dialog.get(), kMemBase + 5);
    dialog->m_pGlobals = &g;
    SetStandardTblSetup(&g, dialog.get());
    if (g.m_Mode == 4)
        dialog->m_bLive = 0;
    std::vector<int> freqs(m_Freqs.begin(), m_Freqs.end());
    dialog->m_nKind = 4;
    dialog->m_nFreqCount = int(freqs.size());
    dialog->m_pFreqs = freqs.data();
    dialog->m_nSecond = 0x7FFFFFFF;
    m_pTblSetup = dialog.get();
    m_bSubDlg = 1;
    const INT_PTR result = dialog->DoModal();
    m_bSubDlg = 0;
    m_pTblSetup = nullptr;
    if (result == IDOK && !m_bSetupClosing) {
        const GeneralReg* reg = dialog->GetGeneralRegPtr();
        if (reg && g.m_pGeneralReg && std::memcmp(reg, g.m_pGeneralReg, sizeof(GeneralReg)) != 0 &&
            (g.m_Recording || CL::_SAVE_QUESTION(m_hWnd) == IDYES))
            *g.m_pGeneralReg = *reg;
        g.SetGeneralSetupData(g.m_pGeneralReg);
#ifndef Q5_DESKTOP
        SendToMain(WM_MEASWND_CHANGED, 1, 0);
#endif
        OnChangingTblSetup();
    }
}

LRESULT CMTJDlg::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_JITTER_STEP) {
        HandlingData();
        ReloadTablesData();
        SetDateTime();
    }
    return CBDialog::DefWindowProc(msg, w, l);
}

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
        m_bCanal = BYTE(m_pMTJ->MTJCanal());
        const bool stored = g.m_Mode == 4;
        m_nCapacity = short(std::min(stored ? m_pMTJ->MTJPointCount() : m_pMTJ->MTJMaxPointCountDn(),
                                     unsigned(jtlists::kMaxPoints)));
        m_pMTJ->GetMTJHeaderParam(m_sQuick, m_sErrLimit, m_sInterval);
    }
    try {
        m_Points.assign(std::size_t(m_nCapacity), POINT{0, 0});
    } catch (const std::bad_alloc&) {
        CString text;
        text.Format(u"CMTJDlg HandleMem CanalNumber=%d", int(m_bCanal));
        CL::ExceptionMessage(nullptr, text);
        m_nCapacity = 0;
    }
    m_pMask.reset(new (std::nothrow) tagDPoint[5]);
    CL::_CHECK_MEM(m_pMask.get(), kMemBase + 2);
    m_pMaskLine = m_pMask.get();
    m_pPaint.reset(new (std::nothrow) CPaintPoints);
    CL::_CHECK_MEM(m_pPaint.get(), kMemBase + 3);

    CBDialog::OnInitDialog();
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

void CMTJDlg::SetColorsAndLW() {
    if (!m_pPaint || !m_pPaint->m_hWnd)
        return;
    CGlobals& g = *m_pGlobals;
    m_pPaint->SetColorsAndLW(g.m_BackColors, &g.m_Colors, UINT(g.m_LineWidth));
    m_pPaint->SetDarkLightColors(g.m_pGeneralReg ? g.m_pGeneralReg->bDarkGraphs : 0);
}

void CMTJDlg::PaintPictures() {
    if (m_pPaint && m_pPaint->m_hWnd)
        m_pPaint->Invalidate(FALSE);
}

void CMTJDlg::SetAxisToPicture() {
    CPaintPoints& p = *m_pPaint;
    p.SetExternalFont(m_pGlobals->m_pFontPlot);
    p.SetAxisShift(24, 12);
    p.SetAxisType(2, e1text::kMtjDecades, e1text::g_MtjDecades, nullptr);
    // Three decades of amplitude, one division each, so that the labels sit
    // on the heights the points are computed with.
    p.SetAxisData(u"Гц", 1, double(std::max<short>(m_nPerDecade, 1)), mtjview::kDecadesY, 1.0);
    p.SetStartPointX(1.0, -4, 0);
    CString caption = u"MTJ, ЕИ(Гц)";
    p.SetGraphCapture(&caption);
}

void CMTJDlg::HandlingData() {
    if (!m_pPaint || !m_pPaint->m_hWnd)
        return;
    CPaintPoints& p = *m_pPaint;
    unsigned count = 0;
    const tagDATA_MTJ* data = ShownData(count);
    std::fill(m_Points.begin(), m_Points.end(), POINT{0, 0});
    m_uShown = 0;
    if (!data || count == 0 || m_bCanal > 1) {
        p.SetCursorData(nullptr);
        p.SetPoints(m_bCanal > 1 ? 0 : m_bCanal, 0, 0, nullptr);
        p.Invalidate(FALSE);
        return;
    }
    const int h = p.GetGraphHeight();
    m_nPaintHeight = h;
    for (unsigned i = 0; i < count && i < m_Points.size(); ++i)
        m_Points[m_uShown++] = mtjview::PointPixel(data[i], m_sQuick, m_nPerDecade, h);
    for (int i = 0; i < 5; ++i)
        m_pMask[i] = tagDPoint{(std::log10(CDataD::_dMTJ_MASK_POINTS_X(i)) - 1.0) * m_nPerDecade,
                               (std::log10(CDataD::_dMTJ_MASK_POINTS_Y(i)) - 1.0) * h / double(mtjview::kDecadesY)};
    p.SetMask(1, &m_uMaskPoints, &m_pMaskLine, int(m_pGlobals->m_LineWidth));
    p.m_nCanal = m_bCanal;
    p.SetPoints(m_bCanal, 0, m_uShown, m_Points.data());
    p.MemoHandling(true);
    p.Invalidate(FALSE);
}

void CMTJDlg::CreateTables() {
    CGlobals& g = *m_pGlobals;
    static const CString headers[3] = {u"  Гц ", u"  ЕИ  ", u"ES"};
    static const UINT formats[3] = {1, 2, 2};
    for (int i = 0; i < 3; ++i) {
        m_pList[i].reset(new (std::nothrow) CPMListCtrl);
        CL::_CHECK_MEM(m_pList[i].get(), kMemBase + 6);
        CPMListCtrl& list = *m_pList[i];
        list.CreateEx(0, AfxRegisterWndClass(0), u"", WS_CHILD | WS_BORDER | WS_TABSTOP, CRect(0, 0, 10, 10), this,
                      IDC_LIST[i]);
        list.SetExternFont(g.m_pFontValue);
        list.SetParam(CPMListCtrl::TYPE_ROW, 3, headers, formats);
        list.SetChangingBGColors(true);
        list.SetBGCanalColors(0xFFFFFF, 0xC0FFFF, 0x8080FF);
    }
    UpdateTablesStruct();
}

void CMTJDlg::UpdateTablesStruct() {
    m_Freqs.assign(jtlists::kMaxPoints, 0);
    unsigned n = 0;
    if (m_pMTJ && m_pGlobals->m_Mode == 4) {
        const tagDATA_MTJ* stored = m_pMTJ->GetDATA_MTJ();
        for (unsigned i = 0; stored && i < unsigned(m_nCapacity); ++i)
            m_Freqs[n++] = stored[i].uFreq;
    } else if (m_pMTJ) {
        n = std::min(m_pMTJ->MTJGetAllCurrentFreq(m_Freqs.data()), unsigned(m_nCapacity));
    }
    m_Freqs.resize(n);
    for (int i = 0; i < 3; ++i) {
        CPMListCtrl& list = *m_pList[i];
        list.DeleteAllItems();
        for (unsigned k = unsigned(i) * kRowsPerList; k < n && k < unsigned(i + 1) * kRowsPerList; ++k) {
            CString cells[3];
            cells[0].Format(u"%d", int(m_Freqs[k]));
            cells[1] = u" - ";
            cells[2] = u" - ";
            const BYTE colors[1] = {0};
            list.AppendRow(cells, colors);
        }
        list.ShowWindow(list.GetItemCount() ? SW_SHOW : SW_HIDE);
    }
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
    for (auto& list : m_pList)
        if (list && list->m_hWnd)
            list->Invalidate(FALSE);
}

void CMTJDlg::SetDateTime() {
    SYSTEMTIME st;
    if (m_pGlobals->m_Mode == 4)
        st = m_stTime;
    else
        ::GetLocalTime(&st);
    CString text;
    CL::PMDateTimeFormat(&st, text, 2);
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
    CBDialog::SetFormPositions();
    if (!m_hWnd || !m_pPaint || !m_pPaint->m_hWnd)
        return 0;
    CRect client;
    GetClientRect(&client);
    CRect bar(0, 0, 0, 0);
    if (ToolbarExists()) {
        m_pCommandBar->GetWindowRect(&bar);
        ScreenToClient(&bar);
    }
    const int height = client.Height(), width = client.Width();
    const int graphTop = PlaceTexts(bar.bottom + 1, width) + 1;
    m_nPerDecade = short(std::max(1, (width - 68) / 4));
    const bool wide = ::GetSystemMetrics(SM_CXSCREEN) > ::GetSystemMetrics(SM_CYSCREEN);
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
    m_pPaint->SetWindowPos(nullptr, 1, graphTop, 4 * m_nPerDecade + 64, graphHeight, SWP_NOZORDER);
    m_pPaint->SetCursorData(nullptr);
    SetAxisToPicture();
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

void CMTJDlg::OnFileOrientation() {
    SendToMain(WM_COMMAND, ID_ROTATE_SCREEN, 0);
    SetWndSize();
    SetFormPositions();
    HandlingData();
}
