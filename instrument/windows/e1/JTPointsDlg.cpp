/*
 * Holds the machinery the two jitter tolerance windows have in common. A window takes its port and
 * capacity with TakeRun, which must come before AllocatePoints because that sizes the point
 * buffer; AllocateGraph then makes the mask and the painter. From there the data message drives
 * everything: DefWindowProc calls the window's own HandlingData, ReloadTablesData and SetDateTime,
 * which use the helpers here to convert, show and list the points. The points are kept as pixels,
 * so a new size or orientation needs them computed again.
 */
#include "JTPointsDlg.h"

#include "CL.h"
#include "E1Common.h"
#include "Globals.h"
#include "JTF.h"
#include "LF.h"
#include "PMListCtrl.h"
#include "PaintKinds.h"
#include "TblSetup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

IMPLEMENT_DYNAMIC(CJTPointsDlg, CMeasureView)

CJTPointsDlg::CJTPointsDlg(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals,
                           const Kind& kind)
    : CMeasureView(parent, templateId, menuId, toolbarId, globals),
      m_uMaskPoints(kind.maskPoints), m_Kind(kind) {}

void CJTPointsDlg::ReleaseParts() {
    // A list or the painter may be missing, or exist without a window, when the dialog ended
    // early, so both are tested before the window is destroyed. The objects themselves stay until
    // their unique_ptr members go.
    for (auto& list : m_pList)
        if (list && list->m_hWnd)
            list->DestroyWindow();
    if (m_pPaint && m_pPaint->m_hWnd)
        m_pPaint->DestroyWindow();
    if (m_pGlobals)
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, m_Kind.windowNumber);
}

void CJTPointsDlg::DoDataExchange(CDataExchange* dx) {
    CMeasureView::DoDataExchange(dx);
    DDX_Control(dx, int(IDC_DATETIME), m_DateTime);
}

void CJTPointsDlg::AddPopupMenuItems() {
    if (!m_pPopupMenu)
        return;
    m_pPopupMenu->AppendMenu(MF_STRING, ID_ROTATE_SCREEN, u"Повернуть экран");
    m_pPopupMenu->AppendMenu(MF_STRING, ID_APP_EXIT, u"Выход");
}

void CJTPointsDlg::SetBtnStopFrame() {
    if (ToolbarExists())
        m_pCommandBar->SendMessage(TB_HIDEBUTTON, ID_PAUSE, TRUE);
}

void CJTPointsDlg::InitCommandBar(int menuId, bool withToolbar) { CMeasureView::InitCommandBar(menuId, withToolbar); }

// Just the low word, the command id, is compared, whatever the notification code in the high word.
// The base class does not see the table command.
BOOL CJTPointsDlg::OnCommand(WPARAM w, LPARAM l) {
    if (LOWORD(w) == m_Kind.tableCommand) {
        TblSetup();
        return TRUE;
    }
    return CMeasureView::OnCommand(w, l);
}

void CJTPointsDlg::TblSetup() {
    CGlobals& g = *m_pGlobals;
    auto dialog = std::unique_ptr<CTblSetup>(new (std::nothrow) CTblSetup(nullptr));
    CL::_CHECK_MEM(dialog.get(), m_Kind.memBase + 5);
    dialog->m_pGlobals = &g;
    SetStandardTblSetup(&g, dialog.get());
    if (g.m_Mode == 4)
        dialog->m_bLive = 0;
    // The dialog takes int frequencies and gets a bare pointer into this copy, so the vector has
    // to outlive DoModal.
    std::vector<int> freqs(m_Freqs.begin(), m_Freqs.end());
    dialog->m_nKind = m_Kind.tableKind;
    dialog->m_nFreqCount = int(freqs.size());
    dialog->m_pFreqs = freqs.data();
    dialog->m_nSecond = 0x7FFFFFFF;
    m_pTblSetup = dialog.get();
    // Both the flag and the pointer are valid just while DoModal runs. They are cleared before the
    // result is looked at, so nothing reaches a dialog that has ended.
    m_bSubDlg = 1;
    const INT_PTR result = dialog->DoModal();
    m_bSubDlg = 0;
    m_pTblSetup = nullptr;
    if (result == IDOK && !m_bSetupClosing) {
        const GeneralReg* reg = dialog->GetGeneralRegPtr();
        // The shared record is overwritten only if its bytes differ. During a recording that
        // happens without a question, since the left side of the || already decides; otherwise the
        // user has to answer yes. SetGeneralSetupData below runs in either case, after a refusal
        // with the unchanged record.
        if (reg && g.m_pGeneralReg && std::memcmp(reg, g.m_pGeneralReg, sizeof(GeneralReg)) != 0 &&
            (g.m_Recording || CL::_SAVE_QUESTION(m_hWnd) == IDYES))
            *g.m_pGeneralReg = *reg;
        g.SetGeneralSetupData(g.m_pGeneralReg);
        if (m_Kind.tableNotifiesMain)
            SendToMain(WM_MEASWND_CHANGED, 1, 0);
        OnChangingTblSetup();
    }
}

// The message number comes from m_Kind at run time, so it is tested here and not in a message map.
// The message still goes on to the base class afterwards.
LRESULT CJTPointsDlg::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == m_Kind.dataMessage) {
        HandlingData();
        ReloadTablesData();
        SetDateTime();
    }
    return CMeasureView::DefWindowProc(msg, w, l);
}

void CJTPointsDlg::TakeRun(int canal, unsigned stored, unsigned planned) {
    m_bCanal = BYTE(canal);
    // The limit is applied while the count is still unsigned; casting to short first could turn a
    // large count negative.
    m_nCapacity = short(std::min(Stored() ? stored : planned, unsigned(jtlists::kMaxPoints)));
}

bool CJTPointsDlg::AllocatePoints() {
    try {
        m_Points.assign(std::size_t(m_nCapacity), POINT{0, 0});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// CHECK_MEM gets the pointer of each nothrow allocation with a number of its own: a memBase of
// 32000 gives 32002 for the mask and 32003 for the painter. m_pMaskLine repeats the mask's address
// because SetMask wants the address of a pointer, so it must be set again whenever m_pMask is.
void CJTPointsDlg::AllocateGraph() {
    m_pMask.reset(new (std::nothrow) tagDPoint[m_Kind.maskPoints]);
    CL::_CHECK_MEM(m_pMask.get(), m_Kind.memBase + 2);
    m_pMaskLine = m_pMask.get();
    m_pPaint.reset(new (std::nothrow) CPaintPoints);
    CL::_CHECK_MEM(m_pPaint.get(), m_Kind.memBase + 3);
}

bool CJTPointsDlg::Stored() const { return m_pGlobals->m_Mode == 4; }

void CJTPointsDlg::SetColorsAndLW() {
    if (!m_pPaint || !m_pPaint->m_hWnd)
        return;
    CGlobals& g = *m_pGlobals;
    m_pPaint->SetColorsAndLW(g.m_BackColors, &g.m_Colors, UINT(g.m_LineWidth));
    m_pPaint->SetDarkLightColors(g.m_pGeneralReg ? g.m_pGeneralReg->bDarkGraphs : 0);
}

void CJTPointsDlg::PaintPictures() {
    if (m_pPaint && m_pPaint->m_hWnd)
        m_pPaint->Invalidate(FALSE);
}

void CJTPointsDlg::SetAxes(UINT labelCount, CString* labels, int yDivisions, const TCHAR* caption) {
    CPaintPoints& p = *m_pPaint;
    p.SetExternalFont(m_pGlobals->m_pFontPlot);
    p.SetAxisShift(24, 12);
    p.SetAxisType(2, labelCount, labels, nullptr);
    // m_nPerDecade is 0 until a layout has set it; the painter then gets a decade width of 1
    // instead of 0.
    p.SetAxisData(u"Гц", 1, double(std::max<short>(m_nPerDecade, 1)), yDivisions, 1.0);
    p.SetStartPointX(1.0, -4, 0);
    CString text = caption;
    p.SetGraphCapture(&text);
}

// Sized for the largest table, since callers write through the bare pointer. StoredFreqs writes by
// index without growing the vector, so this call has to come first; FillTables later cuts the
// vector to the rows in use.
unsigned* CJTPointsDlg::FreqBuffer() {
    m_Freqs.assign(jtlists::kMaxPoints, 0);
    return m_Freqs.data();
}

void CJTPointsDlg::CreateLists(const CString (&headers)[3]) {
    CGlobals& g = *m_pGlobals;
    static const UINT formats[3] = {1, 2, 2};
    for (int i = 0; i < 3; ++i) {
        m_pList[i].reset(new (std::nothrow) CPMListCtrl);
        CL::_CHECK_MEM(m_pList[i].get(), m_Kind.memBase + 6);
        CPMListCtrl& list = *m_pList[i];
        list.CreateEx(0, AfxRegisterWndClass(0), u"", WS_CHILD | WS_BORDER | WS_TABSTOP, CRect(0, 0, 10, 10), this,
                      IDC_LIST[i]);
        list.SetExternFont(g.m_pFontValue);
        list.SetParam(CPMListCtrl::TYPE_ROW, 3, headers, formats);
        // The row codes colour the backgrounds.
        list.SetChangingBGColors(true);
        list.SetBGCanalColors(0xFFFFFF, 0xC0FFFF, 0x8080FF);
    }
}

// Row k goes to list k / 13: with n = 30 the lists get rows 0 to 12, 13 to 25 and 26 to 29, and
// with n = 10 the second and third stay empty and are hidden. Cutting m_Freqs to n also fixes what
// TblSetup hands to its dialog.
void CJTPointsDlg::FillTables(unsigned n, CString (*second)(unsigned freq)) {
    n = std::min({n, unsigned(m_nCapacity), unsigned(m_Freqs.size())});
    m_Freqs.resize(n);
    for (int i = 0; i < 3; ++i) {
        CPMListCtrl& list = *m_pList[i];
        list.DeleteAllItems();
        for (unsigned k = unsigned(i) * kRowsPerList; k < n && k < unsigned(i + 1) * kRowsPerList; ++k) {
            CString cells[3];
            cells[0].Format(u"%d", int(m_Freqs[k]));
            cells[1] = second(m_Freqs[k]);
            cells[2] = u" - ";
            const BYTE colors[1] = {0};
            list.AppendRow(cells, colors);
        }
        list.ShowWindow(list.GetItemCount() ? SW_SHOW : SW_HIDE);
    }
}

void CJTPointsDlg::InvalidateLists() {
    for (auto& list : m_pList)
        if (list && list->m_hWnd)
            list->Invalidate(FALSE);
}

void CJTPointsDlg::ClearPoints() {
    std::fill(m_Points.begin(), m_Points.end(), POINT{0, 0});
    m_uShown = 0;
}

void CJTPointsDlg::ShowNoPoints(int canal) {
    CPaintPoints& p = *m_pPaint;
    p.SetCursorData(nullptr);
    p.SetPoints(canal, 0, 0, nullptr);
    p.Invalidate(FALSE);
}

// With 50 pixels per decade, 10 Hz gives 0, 1000 Hz gives (3 - 1) * 50 = 100 and 100 kHz gives
// 200. hz must be above 0, as the logarithm of 0 is minus infinity.
double CJTPointsDlg::FreqX(double hz) const { return (std::log10(hz) - 1.0) * m_nPerDecade; }

// The painter is given m_uShown points from m_Points, so m_uShown must not exceed the buffer's
// size.
void CJTPointsDlg::ShowPoints() {
    CPaintPoints& p = *m_pPaint;
    p.SetMask(1, &m_uMaskPoints, &m_pMaskLine, int(m_pGlobals->m_LineWidth));
    p.m_nCanal = m_bCanal;
    p.SetPoints(m_bCanal, 0, m_uShown, m_Points.data());
    p.MemoHandling(true);
    p.Invalidate(FALSE);
}

CString CJTPointsDlg::DateTimeText() const {
    SYSTEMTIME st;
    if (Stored())
        st = m_stTime;
    else
        ::GetLocalTime(&st);
    CString text;
    CL::PMDateTimeFormat(&st, text, 2);
    return text;
}

// On false, client and bar are left as they were. Without a toolbar bar is an empty rectangle, so
// a layout can use it without asking again.
bool CJTPointsDlg::BeginLayout(CRect& client, CRect& bar) {
    CMeasureView::SetFormPositions();
    if (!m_hWnd || !m_pPaint || !m_pPaint->m_hWnd)
        return false;
    GetClientRect(&client);
    bar = CRect(0, 0, 0, 0);
    if (ToolbarExists()) {
        m_pCommandBar->GetWindowRect(&bar);
        ScreenToClient(&bar);
    }
    return true;
}

bool CJTPointsDlg::Landscape() { return ::GetSystemMetrics(SM_CXSCREEN) > ::GetSystemMetrics(SM_CYSCREEN); }

// m_nPerDecade must already hold the new value: 50 gives a width of 4 * 50 + 64 = 264. The axes
// are set again because they are scaled by the same value.
void CJTPointsDlg::PlaceGraph(int top, int height) {
    m_pPaint->SetWindowPos(nullptr, 1, top, 4 * m_nPerDecade + 64, height, SWP_NOZORDER);
    m_pPaint->SetCursorData(nullptr);
    SetAxisToPicture();
}

// The order matters: the main window turns the screen, then this window takes its new size, then
// the parts are placed, and last HandlingData computes the pixel points for the new scale.
void CJTPointsDlg::OnFileOrientation() {
    SendToMain(WM_COMMAND, ID_ROTATE_SCREEN, 0);
    SetWndSize();
    SetFormPositions();
    HandlingData();
}
