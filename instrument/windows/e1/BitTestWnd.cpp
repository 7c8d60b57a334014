/*
 * Runs a two-port bit test window, while derived windows supply decoding, cell layout and writes
 * through virtual methods. A monitor frame enters through WindowProc, is copied into m_Frames, and
 * ViewReceiveData decodes it, compares it with the last one and shows it in the receive grid. In
 * the other direction ToAll and ToChosen read the grids, write into the working set-up m_Work, and
 * UpdateTransmit hands that to the source. SetCanalsVisible has to fill m_Work and the port masks
 * first, because the transmit cells and the buttons depend on them. While a pause is held, set-ups
 * and frames come from the stop frame.
 */
#include "BitTestWnd.h"

#include "CL.h"
#include "CommonD.h"
#include "Globals.h"
#include "LF.h"
#include "MainSource.h"
#include "StopFrame.h"

#include <platform/kernel.h>

#include <cstring>

IMPLEMENT_DYNAMIC(CBitTestWnd, CBDialog)

BEGIN_MESSAGE_MAP(CBitTestWnd, CBDialog)
END_MESSAGE_MAP()

CBitTestWnd::CBitTestWnd(const Kind& kind, CWnd* parent, UINT templateId, int menuId, UINT toolbarId,
                         CGlobals* globals)
    : CBDialog(parent, templateId ? templateId : kDefaultTemplate, menuId, toolbarId, globals), m_Kind(kind),
      m_Received{bittest::ReceivedCells(kind.cells), bittest::ReceivedCells(kind.cells)} {
    // Without globals or a general registration the kind falls back to 0, and the destructor uses
    // the same fallback, so settings are read from and saved to the same folder.
    const BYTE regKind = m_pGlobals && m_pGlobals->m_pGeneralReg ? m_pGlobals->m_pGeneralReg->bRegKind : 0;
    m_Ini = bittest::ReadBitTestIni(regKind, kind.iniName, kind.iniDefaults());
}

// Settings are written back here and nowhere else in this class; ToAll and ToChosen only change
// m_Ini in memory. Without globals neither the log entry nor the file is written.
CBitTestWnd::~CBitTestWnd() {
    if (!m_pGlobals)
        return;
    if (Logging())
        CLF::LFMessage1(nullptr, LF_WINDOW_EXIT, 255, 1, m_Kind.windowNumber);
    const BYTE regKind = m_pGlobals->m_pGeneralReg ? m_pGlobals->m_pGeneralReg->bRegKind : 0;
    if (!bittest::SaveBitTestIni(regKind, m_Kind.iniName, m_Ini))
        ::MessageBox(nullptr, m_Kind.iniSaveFailure, u"", MB_OK);
}

void CBitTestWnd::DoDataExchange(CDataExchange* dx) {
    CBDialog::DoDataExchange(dx);
    DDX_Control(dx, int(IDC_DATETIME), m_DateTime);
    for (int p = 0; p < 2; ++p) {
        DDX_Control(dx, int(IDC_TO_ALL[p]), m_ToAllBtn[p]);
        DDX_Control(dx, int(IDC_TO_CHOSEN[p]), m_ToChosenBtn[p]);
    }
}

// Needs m_pGlobals to be set: the destructor tests it before calling, LogEnter does not.
bool CBitTestWnd::Logging() const { return m_pGlobals->m_FTDIOpen && m_pGlobals->m_LogWindows; }

void CBitTestWnd::LogEnter() const {
    if (Logging())
        CLF::LFMessage1(nullptr, LF_WINDOW_ENTER, 255, 1, m_Kind.windowNumber);
}

void CBitTestWnd::OnHelpMF() { CL::PM_ExecuteHelp(m_Kind.helpTopic); }

void CBitTestWnd::AddPopupMenuItems() { StandardPopupMenu(m_Kind.ownCommand); }

// The menu id passed in is ignored; the window's own m_nMenuId is used.
void CBitTestWnd::InitCommandBar(int, bool withToolbar) { CBDialog::InitCommandBar(m_nMenuId, withToolbar); }

// The clock stands still during a pause, so the time shown stays with the held data.
void CBitTestWnd::OnNewData(UINT second) {
    CBDialog::OnNewData(second);
    if (!PauseHeld())
        ShowDateTime();
}

void CBitTestWnd::OnFileOrientation() {
    SendToMain(WM_COMMAND, ID_ROTATE_SCREEN, 0);
    SetWndSize();
    CenterControlsX();
}

void CBitTestWnd::ShowDateTime() {
    if (m_DateTime.m_hWnd)
        m_pGlobals->SetDateTimeToStatic(m_DateTime);
}

// Help is taken whatever the notification code. The set buttons react to BN_CLICKED only, and the
// index of the matching id is the port.
BOOL CBitTestWnd::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    if (id == ID_HELP_BUTTON) {
        OnHelpMF();
        return TRUE;
    }
    if (HIWORD(w) == BN_CLICKED)
        for (int p = 0; p < 2; ++p) {
            if (id == IDC_TO_ALL[p]) {
                ToAll(p);
                return TRUE;
            }
            if (id == IDC_TO_CHOSEN[p]) {
                ToChosen(p);
                return TRUE;
            }
        }
    return CBDialog::OnCommand(w, l);
}

LRESULT CBitTestWnd::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    // Take stands last in the condition, so a held pause or an open sub-dialog leaves the frame
    // copy untouched. One report carries both ports, hence both views are redrawn.
    case WM_FTDI_MONITOR_FRAME:
        // The window works from its own copy; a report without bytes changes nothing.
        if (!PauseHeld() && !m_bSubDlg && m_Frames.Take(reinterpret_cast<const void*>(l))) {
            ViewReceiveData(0);
            ViewReceiveData(1);
        }
        if (!PauseHeld())
            ShowDateTime();
        return 0;
    // Redraws everything from what is already held. When the same live frame is decoded again, its
    // values equal the stored ones and the change marks go out.
    case WM_BITSWND_REFRESH:
        ViewReceiveData(0);
        ViewReceiveData(1);
        SetBtnStopFrame();
        EnableBtnPhoto();
        SetFormPositions();
        ShowDateTime();
        return 0;
    default:
        break;
    }
    return CBDialog::WindowProc(msg, w, l);
}

// Loads the working set-ups and derives one bit per port for receiving and transmitting. With both
// ports on, a fitting structure, mode 0 and m_bCanals 2, m_bReceive becomes 3 but m_bTransmit only
// 1, because port 1 then repeats the set-up of port 0.
void CBitTestWnd::SetCanalsVisible() {
    CGlobals& g = *m_pGlobals;
    CStopFrame* sf = g.m_pStopFrame;
    if (PauseHeld() && sf) {
        // A port without held data keeps its previous working set-up.
        for (int p = 0; p < 2; ++p)
            if (const tagCanalData* cd = sf->GetCanalData(p))
                m_Work[p] = *cd;
        m_bCanals = sf->CanalsVersion();
    } else {
        CMainSource& s = *g.m_pSource;
        m_bCanals = s.m_bCanals;
        m_Work[0] = s.m_CanalData[0];
        m_Work[1] = s.m_CanalData[m_bCanals == 2 ? 0 : 1];
    }
    m_bTransmit = m_bReceive = 0;
    for (int p = 0; p < 2; ++p) {
        const tagCanalData& cd = m_Work[p];
        // A port that is off or has a structure this test cannot read gets neither bit, so
        // transmitting implies receiving.
        if (cd.usON == 0 || !ReceivesStructure(cd.usCycleStr))
            continue;
        m_bReceive = BYTE(m_bReceive | (1 << p));
        if ((cd.usMode == 0 || cd.usMode == 2) && !(p == 1 && m_bCanals == 2))
            m_bTransmit = BYTE(m_bTransmit | (1 << p));
    }
}

void CBitTestWnd::SetTextTypeReg(int port, CStatic& modeText) {
    // Only modes 0 to 2 are looked up; any other mode leaves the text as it was.
    const WORD mode = m_Work[port].usMode;
    if (mode <= 2 && modeText.m_hWnd)
        modeText.SetWindowText(CCommonD::thTR_REG(mode));
}

void CBitTestWnd::SetCellValues(int port) { CellValues(m_Work[port], m_Values[port]); }

// Hands the working set-up to the source only if some byte differs, so pressing a button twice
// with the same value sends nothing the second time. The control update takes a port bit, 1 or 2,
// not the index.
void CBitTestWnd::UpdateTransmit(int port) {
    CMainSource& s = *m_pGlobals->m_pSource;
    if (std::memcmp(&m_Work[port], &s.m_CanalData[port], sizeof(tagCanalData)) == 0)
        return;
    ::Sleep(10);
    s.m_CanalData[port] = m_Work[port];
#ifndef Q5_DESKTOP
    m_pGlobals->UpdateCycleControl(BYTE(port == 0 ? 1 : 2));
#endif
}

// Sends one four-bit value to every cell the derived window allows. Bits 1 0 1 1 pack to 11, which
// WriteAll receives. Without a to-all grid the bits last held are used.
void CBitTestWnd::ToAll(int port) {
    port &= 1;
    if (CMultyCheck* grid = m_pToAll[port].get())
        grid->SaveData(m_ToAllBits[port]);
    std::memcpy(m_Ini.bValue[port], m_ToAllBits[port], 4);
    WriteAll(m_Work[port], bittest::PackNibble(m_ToAllBits[port]));
    // The cell values are recomputed before the repaint, so the array given to the grid already
    // holds the new ones.
    SetCellValues(port);
    if (CMultyCheck* grid = m_pTS[port].get(); grid && grid->m_hWnd)
        grid->Invalidate(FALSE);
    UpdateTransmit(port);
}

// Works like ToAll, but first reads the ticked cells and stores them as a mask in the settings, so
// both the choice and the value are there when the window is next opened.
void CBitTestWnd::ToChosen(int port) {
    port &= 1;
    if (CMultyCheck* grid = m_pTS[port].get())
        grid->SaveData(m_Chosen[port]);
    m_Ini.uChosen[port] = CellsToMask(m_Chosen[port]);
    if (CMultyCheck* grid = m_pToAll[port].get())
        grid->SaveData(m_ToAllBits[port]);
    std::memcpy(m_Ini.bValue[port], m_ToAllBits[port], 4);
    WriteChosen(m_Work[port], bittest::PackNibble(m_ToAllBits[port]), m_Chosen[port]);
    SetCellValues(port);
    if (CMultyCheck* grid = m_pTS[port].get(); grid && grid->m_hWnd)
        grid->Invalidate(FALSE);
    UpdateTransmit(port);
}

// Decodes one port and refreshes its receive grid. A null frame is allowed and must still give a
// full set of values.
void CBitTestWnd::ViewReceiveData(int port) {
    const bool held = PauseHeld();
    const BYTE* frame = nullptr;
    if (held) {
        if (CStopFrame* sf = m_pGlobals->m_pStopFrame)
            frame = reinterpret_cast<const BYTE*>(sf->GetMonitorFramePtr(port));
    } else {
        frame = m_Frames.Port(port);
    }
    // Not initialised, so Decode has to write every cell even when it returns false; Take reads
    // them all.
    BYTE values[bittest::kMaxCells];
    const bool valid = Decode(frame, values);
    // Take must run before SetCheckS, which shows the marks it has just computed. Held frames are
    // passed as not live and so mark nothing.
    m_Received[port].Take(values, !held, frame != nullptr);
    if (CMultyCheck* grid = m_pRES[port].get()) {
        grid->DisableAllCheckS(valid ? 0 : 1);
        grid->SetDisabledMark(valid ? u' ' : u'-');
        grid->SetCheckS(m_Received[port].Changed(), 0, m_Kind.cells);
        if (grid->m_hWnd)
            grid->Invalidate(FALSE);
    }
    AfterReceive(port, frame, !held);
}

CRect CBitTestWnd::ClientRectOf(CWnd& parent, CWnd* child) {
    CRect r;
    if (child && child->m_hWnd) {
        child->GetWindowRect(&r);
        parent.ScreenToClient(&r);
    }
    return r;
}

// Only the middle colour of each triple depends on the direction; the other two are shared system
// colours.
void CBitTestWnd::SetGridColours(CMultyCheck& grid, bool receive) const {
    const COLORREF text = ::GetSysColor(COLOR_BTNTEXT);
    grid.SetTextColors(text, receive ? kOnReceive : kOnTransmit, text);
    grid.SetBgColors(::GetSysColor(COLOR_WINDOW), receive ? kBackOnReceive : kBackOnTransmit,
                     ::GetSysColor(COLOR_BTNFACE));
}

// Creates a grid once and returns it on later calls. After a failed Create the object stays in
// place without a window, so later calls return null without trying again or repeating the
// message.
CMultyCheck* CBitTestWnd::MakeGrid(std::unique_ptr<CMultyCheck>& grid, const BYTE* states, POINT origin, int w,
                                   int h, int count, int columns, bool receive, const TCHAR* name, UINT id,
                                   const TCHAR* failure) {
    if (grid)
        return grid->m_hWnd ? grid.get() : nullptr;
    grid = std::make_unique<CMultyCheck>();
    grid->SetPreCreateParam(states, origin, w, h, count, columns);
    SetGridColours(*grid, receive);
    grid->SetExternFont(m_pGlobals->m_pFontGrid);
    if (!grid->Create(name, this, id)) {
        ::MessageBox(nullptr, failure, u"", MB_OK);
        return nullptr;
    }
    return grid.get();
}

// The caller owns the returned label and must delete it or put it into a smart pointer. A label
// whose window could not be created is freed here and null is returned.
CStatic* CBitTestWnd::MakeLabel(int left, int top, int right, int bottom, const CString& text, DWORD style, UINT id,
                                CFont* font) {
    auto label = std::make_unique<CStatic>();
    if (!label->Create(text, style, CRect(left, top, right, bottom), this, id))
        return nullptr;
    if (font)
        label->SetFont(font);
    return label.release();
}

void CBitTestWnd::MakeTransmitGrid(int port, POINT origin, const TCHAR* disabledTexts) {
    // The stored mask is spread into m_Chosen first, because the grid is created with that array
    // as its initial states.
    MaskToCells(m_Ini.uChosen[port], m_Chosen[port]);
    SetCellValues(port);
    // Has to be noted before MakeGrid, which fills the pointer; afterwards a new grid could not be
    // told from an old one.
    const bool fresh = !m_pTS[port];
    CMultyCheck* grid = MakeGrid(m_pTS[port], m_Chosen[port], origin, m_Kind.cellWidth, 17, m_Kind.cells,
                                 m_Kind.columns, false, u"TS", IDC_TS + m_Kind.tsIdStep * UINT(port),
                                 u"Cannot create WndTS");
    if (grid && fresh)
        grid->SetPaintBayts(m_Values[port], 4, disabledTexts);
}

// The change marks act as the grid's check states and the received values as its painted bytes, so
// a cell that differs from the last report stands out.
void CBitTestWnd::MakeReceiveGrid(int port, POINT origin) {
    const bool fresh = !m_pRES[port];
    CMultyCheck* grid = MakeGrid(m_pRES[port], m_Received[port].Changed(), origin, m_Kind.cellWidth, 17,
                                 m_Kind.cells, m_Kind.columns, true, u"RES", IDC_RES + m_Kind.tsIdStep * UINT(port),
                                 u"Cannot create WndRES");
    if (grid && fresh) {
        grid->SetPaintBayts(m_Received[port].Values(), 4, nullptr);
        grid->SetActive(0);
        grid->ShowWindow(SW_SHOW);
    }
}

// Places the two buttons side by side, then the four-cell grid, and loads the bits from the
// settings. It may be called again to lay the controls out anew.
void CBitTestWnd::MakeToAll(int port, POINT buttonAt, int buttonGap, POINT gridOrigin) {
    std::memcpy(m_ToAllBits[port], m_Ini.bValue[port], 4);
    CRect all = ClientRectOf(*this, &m_ToAllBtn[port]);
    m_ToAllBtn[port].SetWindowPos(nullptr, buttonAt.x, buttonAt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const int chosenX = buttonAt.x + all.Width() + buttonGap;
    m_ToChosenBtn[port].SetWindowPos(nullptr, chosenX, buttonAt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Measured after the move, because a negative grid x is resolved from this right edge: right
    // 200 and x -6 give 206.
    const CRect chosen = ClientRectOf(*this, &m_ToChosenBtn[port]);
    const bool fresh = !m_pToAll[port];
    if (gridOrigin.x < 0)
        gridOrigin.x = chosen.right - gridOrigin.x;  // a negative x: the gap right of the to-chosen button
    CMultyCheck* grid = MakeGrid(m_pToAll[port], m_ToAllBits[port], gridOrigin, 14, 17, 4, 4, false, u"ToAll",
                                 IDC_TOALL_GRID, u"Cannot create m_pWndToAll");
    if (grid && fresh) {
        grid->SetNotNullRow(m_Kind.toAllNotNull);
        grid->ShowWindow(SW_SHOW);
    } else if (grid) {
        // An existing grid only takes the bits again and moves; its left edge goes half its width
        // to the left of gridOrigin.x.
        grid->SetCheckS(m_ToAllBits[port], 0, 4);
        CRect r = ClientRectOf(*this, grid);
        grid->SetWindowPos(nullptr, gridOrigin.x - r.Width() / 2, gridOrigin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
}

// The set controls show only for a transmitting port outside a pause, so held set-ups cannot be
// edited through them.
void CBitTestWnd::ShowSetControls(int port) {
    const bool set = Transmits(port) && !PauseHeld();
    ShowWnd(m_pToAll[port].get(), set);
    ShowWnd(&m_ToAllBtn[port], set);
    ShowWnd(&m_ToChosenBtn[port], set);
}
