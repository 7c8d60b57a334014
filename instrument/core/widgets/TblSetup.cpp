// The table settings dialog and its jitter mask page.
#include "TblSetup.h"

#include "CL.h"
#include "CanalData.h"
#include "ColorsDlg.h"
#include "DataD.h"
#include "GeneralReg.h"
#include "GeneralSetup0.h"
#include "Globals.h"
#include "LF.h"
#include "MainSource.h"
#include "StopFrame.h"
#include "ViewCanalSetup.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

constexpr UINT kHostIcon = 359;
constexpr TCHAR kHelpTopic[] = u"TuningAB";
constexpr COLORREF kCaptionColour = 0x800000;

// A page of the dialog as a plain child window.
void MakeChild(CWnd& page) {
    // The flag makes the system work out the frame again, so the client area takes in the space of
    // the removed caption and border.
    page.ModifyStyle(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, WS_CHILD, SWP_FRAMECHANGED);
}

// Creates a page inside the tab control as a plain child window (pages
// without a PreSubclassWindow of their own keep their template's style).
void CreatePage(CDialog& page, UINT id, CWnd& tab) {
    page.Create(id, &tab);
    MakeChild(page);
}

template <class T>
T* NewPage(int code) {
    // The nothrow form yields null instead of an exception, so it is _CHECK_MEM that receives the
    // failure, with a code that differs for each allocation in the dialog and its pages.
    T* page = new (std::nothrow) T(nullptr);
    CL::_CHECK_MEM(page, code);
    return page;
}

} // namespace

// ---- the jitter mask page ---------------------------------------------------------

IMPLEMENT_DYNCREATE(CJTMask, CDialog)

BEGIN_MESSAGE_MAP(CJTMask, CDialog)
ON_WM_SIZE()
ON_WM_DESTROY()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CJTMask::CJTMask(CWnd* parent) : CDialog(IDD, parent) {}

CJTMask::~CJTMask() {
    // OnDestroy has normally deleted both and cleared the pointers, which makes these deletes
    // harmless; they matter when the page goes without that message.
    delete m_pList;
    delete m_pCaption;
}

void CJTMask::PreSubclassWindow() {
    // Runs while the window is being created, so the page is already a plain child when
    // OnInitDialog lays it out.
    MakeChild(*this);
    CDialog::PreSubclassWindow();
}

BOOL CJTMask::OnCommand(WPARAM w, LPARAM l) {
    if (LOWORD(w) == IDOK)
        return TRUE;  // Enter does not close the page
    return CDialog::OnCommand(w, l);
}

// Runs inside Create, so the kind, the frequencies and the font must be set on the page
// beforehand, as CreatePages does. The table is filled before the layout because the layout takes
// its size from the rows.
BOOL CJTMask::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pList = new (std::nothrow) CPMListCtrl;
    CL::_CHECK_MEM(m_pList, CTblSetup::MEM_BASE + 5);
    // Created hidden; LayoutPage shows it once it has its place and size.
    m_pList->CreateEx(0, AfxRegisterWndClass(0), u"", WS_CHILD | WS_BORDER | WS_TABSTOP, CRect(0, 0, 100, 200), this,
                      IDC_TABLE);
    if (m_pFont)
        m_pList->SetExternFont(m_pFont);
    m_pCaption = new (std::nothrow) CColorText;
    CL::_CHECK_MEM(m_pCaption, CTblSetup::MEM_BASE + 6);
    m_pCaption->Create(u"    ", WS_CHILD | WS_VISIBLE | SS_CENTER, CRect(0, 4, 200, 16), this, 0xFFFF);
    m_pCaption->SetBgColor(::GetSysColor(COLOR_BTNFACE), COLORREF(-1));
    m_pCaption->SetExternFont(m_pFont);
    m_pCaption->SetFlags(1);
    m_pCaption->SetText(m_nKind == 5 ? u"Маска JTF " : u"Маска MTJ G.823", kCaptionColour, 1);
    if (m_nFreqCount > 0 && m_pFreqs)
        FillTable();
    LayoutPage();
    return TRUE;
}

// Rebuilds the table from nothing, one row per frequency: kind 5 has the frequency and three
// thresholds, any other kind the frequency and one. The two-column form uses only the first two
// formats.
void CJTMask::FillTable() {
    m_pList->DeleteAllItems();
    m_pList->DeleteAllColumns();
    const bool jtf = m_nKind == 5;
    const CString jtfHeaders[4] = {u"  Гц   ", u" (1),дБ ", u" (2),дБ ", u" (3),дБ "};
    const CString mtjHeaders[2] = {u"  Гц   ", u"   ЕИ   "};
    const UINT formats[4] = {1, 2, 2, 2};
    const int columns = jtf ? 4 : 2;
    m_pList->SetParam(CPMListCtrl::TYPE_ALL, BYTE(columns), jtf ? jtfHeaders : mtjHeaders, formats);
    // Cell buffers of 40 characters each, freed when the rows are written.
    constexpr int kCellChars = 40;
    std::vector<TCHAR*> cells(std::size_t(columns), nullptr);
    for (TCHAR*& c : cells) {
        c = new (std::nothrow) TCHAR[kCellChars]();
        CL::_CHECK_MEM(c, CTblSetup::MEM_BASE + 7);
    }
    for (int i = 0; i < m_nFreqCount; ++i) {
        // One set of buffers serves all rows, each pass overwriting the text of the one before.
        const int f = m_pFreqs[i];
        CL::SWprintf_i(cells[0], f);
        if (jtf) {
            for (int type = 0; type < 3; ++type)
                CL::SWprintf_d(cells[std::size_t(type) + 1], CDataD::JTFGetThreshold(f, type), 5, 2);
        } else {
            // The threshold comes in hundredths: 150 is written as 1.5.
            CL::SWprintf_d(cells[1], CDataD::MTJGetThreshold(f) * 0.01, 5, 2);
        }
        m_pList->AppendRow(cells.data());
    }
    for (TCHAR* c : cells)
        delete[] c;
}

// Runs at the end of OnInitDialog and again on each resize. The first pass creates the scroll
// window and moves the controls into it; later passes only adjust sizes and positions.
void CJTMask::LayoutPage() {
    if (!m_pList || !m_pCaption || !m_pList->m_hWnd || !m_pCaption->m_hWnd)
        return;
    // The children as they stand before this pass.
    std::vector<CWnd*> children;
    // Collected before anything moves, because SetParent below takes a window out of the very
    // sibling chain walked here. After the first pass the page's only child is the scroll window,
    // and the list stays empty.
    for (CWnd* c = GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT))
        if (c != &m_scroll)
            children.push_back(c);
    CRect captionRect, listRect;
    m_pCaption->GetWindowRect(&captionRect);
    m_pList->GetWindowRect(&listRect);
    const int widest = std::max(captionRect.Width(), listRect.Width());

    const int rowWidth = m_pList->GetRowWidth();
    // The caption is as tall as its font's line, so that no letter loses its
    // foot ("J" read as "I").
    int captionHeight = captionRect.Height();
    if (m_pFont) {
        CClientDC dc(m_pCaption);
        CFont* old = dc.SelectObject(m_pFont);
        TEXTMETRIC tm{};
        // The height can grow but not shrink: a caption 12 high with a font line of 20 becomes 22,
        // and the next pass keeps 22.
        if (dc.GetTextMetrics(&tm))
            captionHeight = std::max(captionHeight, int(tm.tmHeight) + 2);
        dc.SelectObject(old);
    }
    m_pCaption->SetWindowPos(nullptr, 0, 0, rowWidth + 2, captionHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    m_pList->SetWindowPos(nullptr, 0, captionHeight + 4, rowWidth, m_pList->GetListHeight() + 4,
                          SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);

    CRect client;
    GetClientRect(&client);
    // On failure the controls stay directly on the page, and as the handle is still null the next
    // resize tries again.
    if (!m_scroll.m_hWnd) {
        if (!m_scroll.Create(AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, client, this, IDC_SCROLL)) {
            ::MessageBox(m_hWnd, u"Failed to create scroll window", nullptr, MB_OK | MB_ICONERROR);
            return;
        }
        m_scroll.m_clrBk = ::GetSysColor(COLOR_BTNFACE);
    }
    // Room for the widest control, a vertical scroll bar and 4 pixels. With a widest control of
    // 200, a bar of 17 and a client width of 400, the window is 221 wide and starts at x = 89. If
    // the page is narrower than that, x turns negative and both sides are cut alike.
    const int width = widest + ::GetSystemMetrics(SM_CXVSCROLL) + 4;
    m_scroll.SetWindowPos(nullptr, (client.Width() - width) / 2, 0, width, client.Height() - 1,
                          SWP_NOZORDER | SWP_NOACTIVATE);
    for (CWnd* c : children)
        if (c->GetParent() != &m_scroll)
            c->SetParent(&m_scroll);
    // Comes last, when the controls are inside the scroll window with their final sizes.
    m_scroll.SetScrollWndSizes();
}

void CJTMask::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // Size messages that arrive before OnInitDialog has made the caption, or with an empty client
    // area, are ignored.
    if (cx != 0 && cy != 0 && m_pCaption)
        LayoutPage();
}

BOOL CJTMask::OnMouseWheel(UINT keys, short delta, CPoint p) {
    if (m_scroll.m_hWnd)
        return m_scroll.OnMouseWheel(keys, delta, p);
    return FALSE;
}

// The page gets this message while its child windows still exist, so each is destroyed through its
// own object before that object is deleted. Clearing the pointers keeps the destructor from
// deleting twice and turns a late LayoutPage into a no-op.
void CJTMask::OnDestroy() {
    if (m_pList) {
        if (m_pList->m_hWnd)
            m_pList->DestroyWindow();
        delete m_pList;
        m_pList = nullptr;
    }
    if (m_pCaption) {
        if (m_pCaption->m_hWnd)
            m_pCaption->DestroyWindow();
        delete m_pCaption;
        m_pCaption = nullptr;
    }
    CDialog::OnDestroy();
}

// ---- the dialog -------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTblSetup, CDialog)
ON_WM_SIZE()
ON_WM_CLOSE()
ON_WM_HELPINFO()
END_MESSAGE_MAP()

CTblSetup::CTblSetup(CWnd* parent) : CDialog(IDD, parent) {
    ::GetLocalTime(&m_stTime);
    m_hIcon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(kHostIcon));
}

CTblSetup::~CTblSetup() {
    if (m_pGlobals)
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
    // The page last shown is remembered, whatever ended the dialog.
    if (m_pGlobals && m_pGlobals->m_pGeneralReg) {
        // Two positions are remembered because the screen page shifts the others by one: "A" is
        // page 0 without it and page 1 with it.
        BYTE& tab = m_bScreenPage ? m_pGlobals->m_pGeneralReg->bTabTblSetupScr : m_pGlobals->m_pGeneralReg->bTabTblSetup;
        tab = BYTE(m_tab.m_nCurrent);
    }
}

GeneralReg* CTblSetup::GetGeneralRegPtr() {
    // The cast is valid only with the screen page present; otherwise slot 0 holds a channel page.
    if (!m_bScreenPage || !m_pPages[0])
        return nullptr;
    return static_cast<CGeneralSetup0*>(m_pPages[0])->GetGeneralRegPtr();
}

void CTblSetup::PreSubclassWindow() {
    CDialog::PreSubclassWindow();
}

void CTblSetup::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TAB, m_tab);
}

BOOL CTblSetup::PreTranslateMessage(MSG* msg) {
    // Both the press and the release of Enter are swallowed before any control sees them, so the
    // key cannot trigger the default button.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && msg->wParam == VK_RETURN)
        return TRUE;
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
        CL::PM_ExecuteHelp(kHelpTopic);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

BOOL CTblSetup::OnHelpInfo(HELPINFO*) {
    CL::PM_ExecuteHelp(kHelpTopic);
    return TRUE;
}

BOOL CTblSetup::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_pGlobals)
        m_pGlobals->LogWindow(LF_WINDOW_ENTER, kWindowNumber);
    // Decides the page layout, the slot that remembers the tab and the validity of the casts of
    // page 0, so it must be settled before CreatePages, and m_nKind before the dialog is opened.
    m_bScreenPage = m_nKind == -1 || m_nKind == 4 || m_nKind == 5;
#ifndef Q5_DESKTOP
    if (m_bScreenPage)
        ModifyStyleEx(0, WS_EX_CAPTIONOKBTN);
#endif
    // Stands unless OnOK replaces it with 1, so any other way out reports 2.
    m_nResult = 2;
    // The template is shared with the analysis settings dialog.
    SetWindowText(u"Настройка");
    if (m_hIcon) {
        SetIcon(m_hIcon, TRUE);
        SetIcon(m_hIcon, FALSE);
    }
    CDataD::PMBeginWaitCursor();
    CRect client;
    GetClientRect(&client);
    m_tab.MoveWindow(&client);
    m_tab.OnSize(SIZE_RESTORED, client.Width(), client.Height());
    CreatePages();
    CDataD::PMEndWaitCursor();
    return TRUE;
}

// The order in m_pPages must match the order of the tab texts below, as both are addressed by the
// same index. Kind 4 gives five pages: screen, A, B, common and mask; kind -1 the first four; a
// kind without the screen page three. Each page has its fields set before CreatePage, because its
// initialisation runs inside that call.
void CTblSetup::CreatePages() {
    int n = 0;
    if (m_bScreenPage) {
        auto* screen = NewPage<CGeneralSetup0>(MEM_BASE + 1);
        screen->m_pGlobals = m_pGlobals;
        CreatePage(*screen, CGeneralSetup0::IDD, m_tab);
        m_pPages[n++] = screen;
    }
    const bool live = m_bLive != 0;
    CFont* main = m_pGlobals ? m_pGlobals->m_pFontMain : nullptr;
    CFont* grid = m_pGlobals ? m_pGlobals->m_pFontSetupGrid : nullptr;
    CFont* row = m_pGlobals ? m_pGlobals->m_pFontRow : nullptr;
    CCanalsSource* source = m_pGlobals ? m_pGlobals->m_pSource : nullptr;
    // Settings shared by the two channel pages and the common page. Without globals the fonts and
    // the source are null.
    auto fill = [&](CViewSetupPage& page) {
        page.m_bLive = live;
        page.m_nSecond = m_nSecond;
        page.m_stTime = m_stTime;
        page.m_pFont = main;
        page.m_pFontGrid = grid;
        page.m_pFontText = row;
        page.m_pSource = source;
    };
    for (int channel = 0; channel < 2; ++channel) {
        ::Sleep(10);
        auto* page = NewPage<CViewCanalSetup>(MEM_BASE + 2);
        // In analogue mode both pages get -1 in place of their channel number.
        page->m_nCanal = m_bAnalogue ? -1 : channel;
        page->m_pHandState = m_pHandState;
        fill(*page);
        CreatePage(*page, CViewSetupPage::IDD, m_tab);
        m_pPages[n++] = page;
    }
    auto* common = NewPage<CViewSinMicDyn>(MEM_BASE + 3);
    fill(*common);
    CreatePage(*common, CViewSetupPage::IDD, m_tab);
    m_pPages[n++] = common;
    if (m_nKind == 4 || m_nKind == 5) {
        auto* mask = NewPage<CJTMask>(MEM_BASE + 4);
        mask->m_nKind = m_nKind;
        mask->m_nFreqCount = m_nFreqCount;
        mask->m_pFreqs = m_pFreqs;
        mask->m_pFont = m_pGlobals ? m_pGlobals->m_pFontRow : nullptr;
        CreatePage(*mask, CJTMask::IDD, m_tab);
        m_pPages[n++] = mask;
    }
    ::Sleep(10);
    std::vector<const TCHAR*> texts;
    if (m_bScreenPage)
        texts.push_back(u"Экран");
    for (const TCHAR* t : {u"A", u"B", u"Общие"})
        texts.push_back(t);
    if (m_nKind == 5)
        texts.push_back(u"JTF");
    else if (m_nKind == 4)
        texts.push_back(u"MTJ");
    for (std::size_t i = 0; i < texts.size(); ++i)
        m_tab.InsertItem(int(i), texts[i]);
    // The count is taken from the texts, not from n, so a page added above needs its text here
    // too.
    m_nPages = BYTE(texts.size());
    int first = 0;
    if (m_pGlobals && m_pGlobals->m_pGeneralReg)
        first = m_bScreenPage ? m_pGlobals->m_pGeneralReg->bTabTblSetupScr : m_pGlobals->m_pGeneralReg->bTabTblSetup;
    // The remembered page may not exist this time: page 4, saved with a mask page, is out of range
    // for kind -1 with its four pages, and the dialog then opens on page 0.
    if (first >= m_nPages)
        first = 0;
    m_tab.Init(m_nPages, m_pPages, first);
    m_tab.SetCurSel(first);
}

void CTblSetup::OnOK() {
    // Set before the base call, which ends the dialog.
    m_nResult = 1;
    CDialog::OnOK();
}

void CTblSetup::OnClose() {
    if (m_bScreenPage && m_pPages[0]) {
        auto* screen = static_cast<CGeneralSetup0*>(m_pPages[0]);
        // A colours dialog still open is closed first; SendMessage returns only when it has
        // handled the message, so it does not outlast the page it belongs to.
        if (screen->m_pColorsDlg && screen->m_pColorsDlg->GetSafeHwnd())
            screen->m_pColorsDlg->SendMessage(WM_CLOSE);
    }
    m_nResult = 2;
    CDialog::OnClose();
}

void CTblSetup::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // WM_SIZE can arrive before DoDataExchange has attached the tab control.
    if (m_tab.m_hWnd) {
        m_tab.MoveWindow(0, 0, cx, cy);
        m_tab.OnSize(type, cx, cy);
    }
}

// Call it between constructing the dialog and opening it, since CreatePages copies these fields
// into the pages. The live state is the default, with the time taken by the constructor; a stop
// frame replaces both only if its header has a positive iSec and it is not being written.
void SetStandardTblSetup(CGlobals* globals, CTblSetup* dialog) {
    if (!globals || !dialog)
        return;
    // The live state: the defect word and the error word side by side.
    static_assert(sizeof(tagHandState) == 2 * sizeof(globals->m_DefectHand));
    // The dialog gets a pointer into the globals, not a copy, so they must outlive it. The cast
    // needs the error word to follow the defect word directly; the assertion checks only the size,
    // so keep the two members adjacent and in this order.
    dialog->m_pHandState = reinterpret_cast<tagHandState*>(&globals->m_DefectHand);
    dialog->m_nSecond = -1;
    CStopFrame* frame = globals->m_pStopFrame;
    if (frame && frame->GetHeaderPtrS() && frame->GetHeaderPtrS()->iSec > 0 && frame->IsWriting() == 0) {
        dialog->m_pHandState = frame->GetHandState();
        dialog->m_stTime = frame->GetHeaderPtrS()->st;
    }
}
