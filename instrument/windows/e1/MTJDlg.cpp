#include "MTJDlg.h"

#include "CL.h"
#include "DataD.h"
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
double Height(double amplitude, int h) { return (std::log10(amplitude) - 1.0) * h / 3.0; }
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
    const int freq = int(std::min<std::uint32_t>(p.uFreq, 0x7FFFFFFF));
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
    SetFormPositions();
    SetBtnStopFrame();
    m_pPaint->ShowWindow(SW_SHOW);
    HandlingData();
    if (g.m_pFontMain) {
        m_Params.SetFont(g.m_pFontMain);
        m_DateTime.SetFont(g.m_pFontMain);
    }
    SetDateTime();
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
    p.SetAxisData(u"Гц", 1, double(std::max<short>(m_nPerDecade, 1)), 5, 1.0);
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
                               (std::log10(CDataD::_dMTJ_MASK_POINTS_Y(i)) - 1.0) * h / 3.0};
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
    if (m_DateTime.m_hWnd)
        m_DateTime.SetWindowText(text);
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
    // The date below the command bar at the left, the parameter line beside it.
    CRect d, pr;
    m_DateTime.GetWindowRect(&d);
    ScreenToClient(&d);
    m_Params.GetWindowRect(&pr);
    ScreenToClient(&pr);
    const int top = bar.bottom + 1;
    m_DateTime.SetWindowPos(nullptr, 2, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_Params.SetWindowPos(nullptr, 2 + d.Width() + 8, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const int graphTop = top + std::max(d.Height(), pr.Height()) + 1;

    const int height = client.Height(), width = client.Width();
    m_nPerDecade = short(std::max(1, (width - 68) / 4));
    const bool wide = ::GetSystemMetrics(SM_CXSCREEN) > ::GetSystemMetrics(SM_CYSCREEN);
    const int graphHeight = int((height - 4) / 2 * (wide ? 0.95 : 1.13));
    m_pPaint->SetWindowPos(nullptr, 1, graphTop, 4 * m_nPerDecade + 64, graphHeight, SWP_NOZORDER);
    m_pPaint->SetCursorData(nullptr);
    SetAxisToPicture();
    int x = wide ? 40 : 2;
    const int listTop = graphTop + graphHeight + (wide ? 1 : 6);
    for (auto& list : m_pList) {
        if (!list || !list->m_hWnd)
            continue;
        if (wide)
            list->SetItemHeight(1);
        const int w = list->GetRowWidth() + 4;
        list->SetWindowPos(nullptr, x, listTop, w, list->GetListHeight() + 2, SWP_NOZORDER);
        x += w + (wide ? 39 : 1);
    }
    ReloadTablesData();
    return 1;
}

void CMTJDlg::OnFileOrientation() {
    SendToMain(WM_COMMAND, ID_ROTATE_SCREEN, 0);
    SetWndSize();
    SetFormPositions();
    HandlingData();
}
