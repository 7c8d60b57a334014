#include "JTFDlg.h"

#include "CL.h"
#include "DataD.h"
#include "E1Common.h"
#include "E1Data.h"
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

namespace jtfview {

namespace {
// Beyond this a height only says "off the plot"; it keeps the conversion
// to an integer defined.
constexpr double kFarOff = 1e6;

double ZeroLine(int h) { return std::floor(0.8 * h + 0.5); }
} // namespace

bool PointPixel(const tagDATA_JTF& p, int perDecade, int h, POINT& out) {
    if (p.uFreq == 0 || !std::isfinite(p.dGain))
        return false;
    const double x = (std::log10(double(p.uFreq)) - 1.0) * perDecade;
    const double y = std::clamp(std::floor(double(h) * p.dGain * 0.02), -kFarOff, kFarOff) + ZeroLine(h);
    out.x = LONG(std::floor(x));
    out.y = LONG(y);
    return true;
}

CString GainText(double gain) {
    if (!std::isfinite(gain))
        return u" - ";
    if (gain < -40)
        return u"<-40";
    // Room for the longest finite double written out (309 digits, sign,
    // point, decimals); the list shows the first characters of its column.
    TCHAR text[352] = {};
    CL::SWprintf_d(text, gain, 6, 2);
    return text;
}

BYTE RowColor(double gain, std::uint32_t freq, int mask) {
    return std::isfinite(gain) && gain > CDataD::JTFGetThreshold(int(std::min<std::uint32_t>(freq, 0x7FFFFFFF)), mask)
               ? 2
               : 0;
}

} // namespace jtfview

IMPLEMENT_DYNAMIC(CJTFDlg, CBDialog)

BEGIN_MESSAGE_MAP(CJTFDlg, CBDialog)
    ON_CBN_SELCHANGE(CJTFDlg::IDC_MASK, &CJTFDlg::OnComboMask)
END_MESSAGE_MAP()

CJTFDlg::CJTFDlg(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CBDialog(parent, templateId ? templateId : kDefaultTemplate, menuId, toolbarId, globals) {}

CJTFDlg::~CJTFDlg() {
    for (auto& list : m_pList)
        if (list && list->m_hWnd)
            list->DestroyWindow();
    if (m_pPaint && m_pPaint->m_hWnd)
        m_pPaint->DestroyWindow();
    if (m_pGlobals)
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
}

void CJTFDlg::DoDataExchange(CDataExchange* dx) {
    CBDialog::DoDataExchange(dx);
    DDX_Control(dx, int(IDC_DATETIME), m_DateTime);
    DDX_Control(dx, int(IDC_MASK), m_Mask);
}

void CJTFDlg::OnHelpMF() { CL::PM_ExecuteHelp(kHelpTopic); }

void CJTFDlg::AddPopupMenuItems() {
    if (!m_pPopupMenu)
        return;
    m_pPopupMenu->AppendMenu(MF_STRING, ID_ROTATE_SCREEN, u"Повернуть экран");
    m_pPopupMenu->AppendMenu(MF_STRING, ID_APP_EXIT, u"Выход");
}

void CJTFDlg::SetBtnStopFrame() {
    if (ToolbarExists())
        m_pCommandBar->SendMessage(TB_HIDEBUTTON, ID_PAUSE, TRUE);
}

void CJTFDlg::InitCommandBar(int menuId, bool withToolbar) { CBDialog::InitCommandBar(menuId, withToolbar); }

int CJTFDlg::MaskType() const {
    const tagJTSetup* s = m_pGlobals->m_pJTSetup;
    return s ? MendJTSetup(*s).iJTFMask : 0;
}

BOOL CJTFDlg::OnCommand(WPARAM w, LPARAM l) {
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
    if (id == ID_GENERAL_SETUP) {
        TblSetup();
        return TRUE;
    }
    return CBDialog::OnCommand(w, l);
}

void CJTFDlg::TblSetup() {
    CGlobals& g = *m_pGlobals;
    auto dialog = std::unique_ptr<CTblSetup>(new (std::nothrow) CTblSetup(nullptr));
    CL::_CHECK_MEM(dialog.get(), kMemBase + 5);
    dialog->m_pGlobals = &g;
    SetStandardTblSetup(&g, dialog.get());
    if (g.m_Mode == 4)
        dialog->m_bLive = 0;
    std::vector<int> freqs(m_Freqs.begin(), m_Freqs.end());
    dialog->m_nKind = 5;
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
        SendToMain(WM_MEASWND_CHANGED, 1, 0);
        OnChangingTblSetup();
    }
}

LRESULT CJTFDlg::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_JT_DATA) {
        HandlingData();
        ReloadTablesData();
        SetDateTime();
    }
    return CBDialog::DefWindowProc(msg, w, l);
}

const tagDATA_JTF* CJTFDlg::ShownData(unsigned& count, bool& measuring) const {
    count = 0;
    measuring = false;
    if (!m_pJTF)
        return nullptr;
    if (const tagDATA_JTF* points = m_pJTF->GetDATA_JTF()) {
        count = std::min(m_pJTF->JTFPointCount(), unsigned(m_nCapacity));
        // Live: the last point is the one being measured until it completes.
        measuring = (m_pGlobals->m_Mode & 1) && count > m_pJTF->JTFPointCountDn();
        return points;
    }
    if ((m_pGlobals->m_Mode & 1) && m_pJTF->GetFinishedJTF()) {
        count = std::min(m_pJTF->JTFFinishedCount(), unsigned(m_nCapacity));
        return m_pJTF->GetFinishedJTF();
    }
    return nullptr;
}

#ifdef Q5_DESKTOP
const tagDATA_JTF* CJTFDlg::ReportPoints(unsigned& count) const {
    bool measuring = false;
    const tagDATA_JTF* points = ShownData(count, measuring);
    if (measuring && count > 0)
        --count;
    return points;
}
#endif

BOOL CJTFDlg::OnInitDialog() {
    CGlobals& g = *m_pGlobals;
#ifdef Q5_DESKTOP
    m_Report.Reset();
#endif
    if (m_pJTF) {
        m_bCanal = BYTE(m_pJTF->JTFCanal());
        const bool stored = g.m_Mode == 4;
        m_nCapacity = short(std::min(stored ? m_pJTF->JTFPointCount() : m_pJTF->JTFMaxPointCountDn(),
                                     unsigned(jtlists::kMaxPoints)));
    }
    try {
        m_Points.assign(std::size_t(m_nCapacity), POINT{0, 0});
    } catch (const std::bad_alloc&) {
        CString text;
        text.Format(u"CJTFDlg HandleMem CanalNumber=%d", int(m_nCapacity));
        ::MessageBox(nullptr, text, nullptr, MB_OK);
        m_nCapacity = 0;
    }
    m_pMask.reset(new (std::nothrow) tagDPoint[4]);
    CL::_CHECK_MEM(m_pMask.get(), kMemBase + 2);
    m_pMaskLine = m_pMask.get();
    m_pPaint.reset(new (std::nothrow) CPaintPoints);
    CL::_CHECK_MEM(m_pPaint.get(), kMemBase + 3);

    CBDialog::OnInitDialog();
    m_pPaint->Create(u" ", WS_CHILD, CRect(0, 0, 10, 10), this, IDC_PAINTER);
    SetColorsAndLW();
    m_pPaint->SendMessage(WM_CURSOR_STATE, 3, LPARAM(-1));
    g.LogWindow(LF_WINDOW_ENTER, kWindowNumber);
    m_Mask.ShowWindow(SW_SHOW);
    SetWindowText(u"Измерение JTF");
    CreateTables();
    SetAxisToPicture();
    SetFormPositions();
    SetBtnStopFrame();
    m_Mask.ResetContent();
    for (int n = 1; n <= 3; ++n) {
        CString item;
        item.Format(u"Маска JTF (%d)", n);
        m_Mask.AddString(item);
    }
    m_Mask.SetCurSel(MaskType());
    m_pPaint->ShowWindow(SW_SHOW);
    HandlingData();
    if (g.m_pFontMain)
        m_DateTime.SetFont(g.m_pFontMain);
    SetDateTime();
    return TRUE;
}

void CJTFDlg::SetColorsAndLW() {
    if (!m_pPaint || !m_pPaint->m_hWnd)
        return;
    CGlobals& g = *m_pGlobals;
    m_pPaint->SetColorsAndLW(g.m_BackColors, &g.m_Colors, UINT(g.m_LineWidth));
    m_pPaint->SetDarkLightColors(g.m_pGeneralReg ? g.m_pGeneralReg->bDarkGraphs : 0);
}

void CJTFDlg::PaintPictures() {
    if (m_pPaint && m_pPaint->m_hWnd)
        m_pPaint->Invalidate(FALSE);
}

void CJTFDlg::SetAxisToPicture() {
    CPaintPoints& p = *m_pPaint;
    p.SetExternalFont(m_pGlobals->m_pFontPlot);
    p.SetAxisShift(24, 12);
    p.SetAxisType(2, e1text::kJtfLevels, e1text::g_JtfLevels, nullptr);
    p.SetAxisData(u"Гц", 1, double(std::max<short>(m_nPerDecade, 1)), 5, 1.0);
    p.SetStartPointX(1.0, -4, 0);
    CString caption = u"JTF, дБ(Гц)";
    p.SetGraphCapture(&caption);
}

void CJTFDlg::HandlingData() {
    if (!m_pPaint || !m_pPaint->m_hWnd)
        return;
    CPaintPoints& p = *m_pPaint;
    unsigned count = 0;
    bool measuring = false;
    const tagDATA_JTF* data = ShownData(count, measuring);
    std::fill(m_Points.begin(), m_Points.end(), POINT{0, 0});
    m_uShown = 0;
    if (!data || count == 0) {
        p.SetCursorData(nullptr);
        p.SetPoints(m_bCanal, 0, 0, nullptr);
        p.Invalidate(FALSE);
        return;
    }
    if (m_bCanal > 1)
        return;
    const int h = p.GetGraphHeight();
    m_nPaintHeight = h;
    for (unsigned i = 0; i < count && i < m_Points.size(); ++i) {
        POINT pt;
        if (jtfview::PointPixel(data[i], m_nPerDecade, h, pt))
            m_Points[m_uShown++] = pt;
    }
    const int type = MaskType();
    const double* fx = CDataD::JTFGetMaskPointsX(type);
    const double* fy = CDataD::JTFGetMaskPointsY(type);
    const double z = std::floor(0.8 * h + 0.5);
    for (int i = 0; i < 4; ++i)
        m_pMask[i] = tagDPoint{(std::log10(fx[i]) - 1.0) * m_nPerDecade, double(h) * fy[i] * 0.02 + z};
    p.SetMask(1, &m_uMaskPoints, &m_pMaskLine, int(m_pGlobals->m_LineWidth));
    p.m_nCanal = m_bCanal;
    p.SetPoints(m_bCanal, 0, m_uShown, m_Points.data());
    p.MemoHandling(true);
    p.Invalidate(FALSE);
}

void CJTFDlg::CreateTables() {
    CGlobals& g = *m_pGlobals;
    static const CString headers[3] = {u"  Гц ", u" ЕИ ", u" дБ "};
    static const UINT formats[3] = {1, 2, 2};
    for (int i = 0; i < 3; ++i) {
        m_pList[i].reset(new (std::nothrow) CPMListCtrl);
        CL::_CHECK_MEM(m_pList[i].get(), kMemBase + 6);
        CPMListCtrl& list = *m_pList[i];
        list.CreateEx(0, AfxRegisterWndClass(0), u"", WS_CHILD | WS_BORDER | WS_TABSTOP, CRect(0, 0, 10, 10), this,
                      IDC_LIST[i]);
        list.SetExternFont(g.m_pFontValue);
        list.SetParam(CPMListCtrl::TYPE_ROW, 3, headers, formats);
        // The row codes colour the backgrounds.
        list.SetChangingBGColors(true);
        list.SetBGCanalColors(0xFFFFFF, 0xC0FFFF, 0x8080FF);
    }
    UpdateTablesStruct();
}

void CJTFDlg::UpdateTablesStruct() {
    m_Freqs.assign(jtlists::kMaxPoints, 0);
    unsigned n = 0;
    if (m_pJTF && m_pGlobals->m_Mode == 4) {
        const tagDATA_JTF* stored = m_pJTF->GetDATA_JTF();
        for (unsigned i = 0; stored && i < unsigned(m_nCapacity); ++i)
            m_Freqs[n++] = stored[i].uFreq;
    } else if (m_pJTF) {
        n = std::min(m_pJTF->JTFGetAllCurrentFreq(m_Freqs.data()), unsigned(m_nCapacity));
    }
    m_Freqs.resize(n);
    for (int i = 0; i < 3; ++i) {
        CPMListCtrl& list = *m_pList[i];
        list.DeleteAllItems();
        for (unsigned k = unsigned(i) * kRowsPerList; k < n && k < unsigned(i + 1) * kRowsPerList; ++k) {
            CString cells[3];
            cells[0].Format(u"%d", int(m_Freqs[k]));
            TCHAR ui[32] = {};
            CL::SWprintf_d(ui, E1Data::JTF_UIByFreq(m_Freqs[k]) * 0.01, 5, 2);
            cells[1] = ui;
            cells[2] = u" - ";
            const BYTE colors[1] = {0};
            list.AppendRow(cells, colors);
        }
        list.ShowWindow(list.GetItemCount() ? SW_SHOW : SW_HIDE);
    }
}

void CJTFDlg::ReloadTablesData() {
    unsigned count = 0;
    bool measuring = false;
    const tagDATA_JTF* data = ShownData(count, measuring);
    const int mask = MaskType();
    for (unsigned i = 0; data && i < count && i < m_Freqs.size(); ++i) {
        CPMListCtrl& list = *m_pList[i / kRowsPerList];
        const int row = int(i % kRowsPerList);
        const bool current = measuring && i + 1 == count;
        const CString text = current ? CString(jtfview::kMeasuring) : jtfview::GainText(data[i].dGain);
        const TCHAR* cells[1] = {text.GetString()};
        list.ReplacePartOfRow(row, cells, 2, 3);
        const BYTE color[1] = {BYTE(current ? 0 : jtfview::RowColor(data[i].dGain, data[i].uFreq, mask))};
        list.ReplaceRowColor(row, color);
    }
    for (auto& list : m_pList)
        if (list && list->m_hWnd)
            list->Invalidate(FALSE);
}

void CJTFDlg::SetDateTime() {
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

void CJTFDlg::OnComboMask() {
    const int sel = m_Mask.GetCurSel();
    if (tagJTSetup* s = m_pGlobals->m_pJTSetup)
        s->iJTFMask = sel < 0 ? 0 : sel;
    HandlingData();
    ReloadTablesData();
}

int CJTFDlg::SetFormPositions() {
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
    // The shown port's mark right of the command bar, the other one off-screen.
    POINT& shown = m_bCanal ? m_MarkB : m_MarkA;
    POINT& other = m_bCanal ? m_MarkA : m_MarkB;
    shown = POINT{bar.right + 1, 3};
    other = POINT{kNoMark, kNoMark};
    CRect r;
    m_DateTime.GetWindowRect(&r);
    ScreenToClient(&r);
    const int dx = bar.right + 1 + 21;
    // As wide as a whole date and time in its font, whatever the template gives.
    int timeWidth = r.Width();
    {
        CClientDC dc(&m_DateTime);
        // The font the text is shown in: the main font, given after the layout.
        CFont* font = m_pGlobals->m_pFontMain ? m_pGlobals->m_pFontMain : m_DateTime.GetFont();
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        timeWidth = std::max(timeWidth, int(dc.GetTextExtent(CString(u"00/00/00 00:00:00")).cx) + 4);
        if (old)
            dc.SelectObject(old);
    }
    m_DateTime.SetWindowPos(nullptr, dx, r.top, timeWidth, r.Height(), SWP_NOZORDER);
    r.right = r.left + timeWidth;
    CRect m;
    m_Mask.GetWindowRect(&m);
    ScreenToClient(&m);
    m_Mask.SetWindowPos(nullptr, dx + r.Width() + 4, m.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

    const int height = client.Height(), width = client.Width();
    // Four decades; a narrow (portrait) screen keeps the plot within its width.
    const int perDecade = std::max(1, std::min((height - 68) / 4, (width - 66) / 4));
    m_nPerDecade = short(perDecade);
    m_nPlotWidth = short(4 * perDecade);
    const bool wide = ::GetSystemMetrics(SM_CXSCREEN) > ::GetSystemMetrics(SM_CYSCREEN);
    const int plotHeight = int((height - 4) / 2.0 * (wide ? 0.95 : 1.05));
    const int top = bar.bottom + 1;
    m_pPaint->SetWindowPos(nullptr, 1, top, m_nPlotWidth + 64, plotHeight, SWP_NOZORDER);
    m_pPaint->SetCursorData(nullptr);
    SetAxisToPicture();
    // The value font where the three lists fit side by side, else the host
    // font with which they are narrowest, so that they stay on the screen.
    e1::PlaceTablesSideBySide(*m_pGlobals, m_pList, width, wide, wide ? 40 : 2, wide ? 40 : 1,
                              top + plotHeight + (wide ? 1 : 6));
    ReloadTablesData();
    return 1;
}

void CJTFDlg::OnFileOrientation() {
    SendToMain(WM_COMMAND, ID_ROTATE_SCREEN, 0);
    SetWndSize();
    SetFormPositions();
    HandlingData();
}
