/*
 * Runs the Si/Sa bit test window on top of CBitTestWnd, adding its own layout, row labels and the
 * closing of cells on CRC-4 ports. Opening classifies both ports, lays the window out, asks the
 * acquisition thread for the wider monitoring and then shows the received values; destruction
 * narrows the monitoring again. SetFormPositions builds the grids port by port and is called again
 * on each restart. The CRC-4 flags must be current before it runs, because UpdateTST reads them to
 * open or close cells.
 */
#include "TestSISA.h"

#include "DataD.h"
#include "Globals.h"

namespace {
const CBitTestWnd::Kind kSiSaKind{bittest::kSiSaCells,
                                  2,
                                  50,
                                  CTestSISA::kWindowNumber,
                                  u"S-биты FAS/NFAS",
                                  u"WinSA",
                                  int(ID_TEST_SISA_WND),
                                  u"TestSISA.ini",
                                  u"Cannot save TestSiSa ini file",
                                  &bittest::SiSaIniDefaults,
                                  false,
                                  0};
// Also bounds the label identifiers: seven rows from IDC_TX_LABEL0 take 4010 to 4016, and the
// receive labels start at 4017. One more row would make the two ranges overlap.
constexpr int kRows = 7;
// The parts the acquisition thread reports: the signalling part, and the
// Si/Sa part besides while this window is open.
[[maybe_unused]] constexpr UINT kWatchSignalling = 1, kWatchBoth = 3;
} // namespace

IMPLEMENT_DYNAMIC(CTestSISA, CBitTestWnd)

BEGIN_MESSAGE_MAP(CTestSISA, CBitTestWnd)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CTestSISA::CTestSISA(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CBitTestWnd(kSiSaKind, parent, templateId, menuId, toolbarId, globals) {}

CTestSISA::~CTestSISA() {
#ifndef Q5_DESKTOP
    // Takes back the kWatchBoth request of OnInitDialog, so the Si/Sa part is not reported on
    // after the window has gone.
    if (m_pGlobals)
        m_pGlobals->SendToFTDIThread(WM_FTDI_MONITOR_FRAME, kWatchSignalling, 0, 0);
#endif
}

void CTestSISA::DoDataExchange(CDataExchange* dx) {
    CBitTestWnd::DoDataExchange(dx);
    for (int p = 0; p < 2; ++p) {
        DDX_Control(dx, int(IDC_TITLE[p]), m_Title[p]);
        DDX_Control(dx, int(IDC_MODE[p]), m_Mode[p]);
        DDX_Control(dx, int(IDC_RX_ANCHOR[p]), m_RxAnchor[p]);
    }
}

// Structures 2 and 4 give 1, all others 0. Both OnInitDialog and OnRestart call this before the
// layout, which uses the flags.
void CTestSISA::ClassifyCrc4() {
    for (int p = 0; p < 2; ++p)
        m_bCrc4[p] = BYTE(m_Work[p].usCycleStr == 2 || m_Work[p].usCycleStr == 4);
}

BOOL CTestSISA::OnInitDialog() {
    m_Frames.Clear();
    SetCanalsVisible();
    ClassifyCrc4();
    CBitTestWnd::OnInitDialog();
    LogEnter();
    SetWindowText(kSiSaKind.title);
    SetFormPositions();
#ifndef Q5_DESKTOP
    m_pGlobals->SendToFTDIThread(WM_FTDI_MONITOR_FRAME, kWatchBoth, 0, 0);
#endif
    ShowDateTime();
    const HFONT label = m_pGlobals->m_pFontLabel ? HFONT(*m_pGlobals->m_pFontLabel) : nullptr;
    for (int p = 0; p < 2; ++p) {
        m_RxAnchor[p].SendMessage(WM_SETFONT, WPARAM(label), TRUE);
        m_Mode[p].SendMessage(WM_SETFONT, WPARAM(label), TRUE);
        m_Received[p].ForgetPrevious();
        ViewReceiveData(p);
    }
    CenterControlsX();
    return TRUE;
}

void CTestSISA::RowLabels(std::vector<std::unique_ptr<CStatic>>& labels, CMultyCheck* grid, int height,
                          UINT firstId) {
    // Labels are made once, so repeated layouts do not create second controls with the same
    // identifiers. The grid must already have a window, since its rectangle gives the label
    // positions.
    if (!labels.empty() || !grid || !grid->m_hWnd)
        return;
    const CRect r = ClientRectOf(*this, grid);
    for (int row = 0; row < kRows; ++row) {
        // Rows are 17 pixels apart, so row 6 starts 102 pixels below the top of the grid. Each
        // label is 50 pixels wide and ends 1 pixel left of it.
        const int top = r.top + 17 * row;
        labels.emplace_back(MakeLabel(r.left - 51, top, r.left - 1, top + height, CDataD::thSTR_SiSa(row),
                                      0x50000002, firstId + UINT(row), m_pGlobals->m_pFontGrid));
    }
}

int CTestSISA::SetFormPositions() {
    CBDialog::SetFormPositions();
    // The positions are measured from the dialog's controls, so nothing is laid out until they are
    // attached; 0 reports that.
    if (!m_DateTime.m_hWnd)
        return 0;
    const CRect a = ClientRectOf(*this, &m_Title[0]), b = ClientRectOf(*this, &m_Title[1]);
    m_MarkA = POINT{a.left - 20, a.top};
    m_MarkB = POINT{b.left - 20, b.top};
    for (int p = 0; p < 2; ++p) {
        CRect mode = ClientRectOf(*this, &m_Mode[p]);
        mode.OffsetRect(0, mode.Height() + 8);
        // The transmit grid comes first, because the row labels and the controls below it are
        // placed from its rectangle. Starting 100 pixels to the right leaves room for the labels.
        MakeTransmitGrid(p, POINT{mode.left + 100, mode.top}, kCrc4Texts);
        RowLabels(m_TSLabels[p], m_pTS[p].get(), mode.Height(), IDC_TX_LABEL0);
        const CRect grid = ClientRectOf(*this, m_pTS[p].get());
        const CRect modeText = ClientRectOf(*this, &m_Mode[p]);
        MakeToAll(p, POINT{modeText.left, grid.bottom + 4}, 1, POINT{-29, grid.bottom + 4});
        CRect rx = ClientRectOf(*this, &m_RxAnchor[p]);
        rx.OffsetRect(0, rx.Height() + 8);
        MakeReceiveGrid(p, POINT{rx.left + 100, rx.top});
        RowLabels(m_RESLabels[p], m_pRES[p].get(), rx.Height(), IDC_RX_LABEL0);
        SetCellValues(p);
        SetTextTypeReg(p, m_Mode[p]);
        UpdateTST(p);
        ShowPortControls(p);
    }
    SetBtnStopFrame();
    EnableBtnPhoto();
    return 1;
}

void CTestSISA::UpdateTST(int port) {
    CMultyCheck* grid = m_pTS[port].get();
    if (!grid || !grid->m_hWnd)
        return;
    // The flag is passed both ways, so a port that leaves CRC-4 gets its first four cells opened
    // again.
    for (int c = 0; c < 4; ++c)
        grid->DisableSubCheck(c, m_bCrc4[port]);
    grid->Invalidate(FALSE);
}

void CTestSISA::ShowPortControls(int port) {
    const bool tx = Transmits(port), rx = Receives(port);
    ShowWnd(&m_Mode[port], tx);
    ShowWnd(m_pTS[port].get(), tx);
    for (auto& l : m_TSLabels[port])
        ShowWnd(l.get(), tx);
    ShowSetControls(port);
    ShowWnd(&m_RxAnchor[port], rx);
    ShowWnd(m_pRES[port].get(), rx);
    for (auto& l : m_RESLabels[port])
        ShowWnd(l.get(), rx);
}

void CTestSISA::OnRestart() {
    ShowDateTime();
    SetCanalsVisible();
    ClassifyCrc4();
    SetFormPositions();
    EnableBtnPhoto();
    ViewReceiveData(0);
    ViewReceiveData(1);
}
