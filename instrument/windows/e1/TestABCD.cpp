/*
 * Runs the window that sets and shows the CAS bits of two ports, with transmit and receive grids,
 * four spare bits and the received alignment and spare nibbles. SetFormPositions builds the grids
 * and SetCanal fills, shows and locks them; both OnInitDialog and OnRestart go this way before
 * drawing received data. Clicks arrive in OnCommand, which passes them on by port. The setting
 * lives in m_Work, with the spare bits in bABCD[16], and m_SpareBits is its unpacked copy for the
 * grid. A held pause changes how the spare bits are drawn and locks them.
 */
#include "TestABCD.h"

#include "CL.h"
#include "Globals.h"
#include "StopFrame.h"

#include <algorithm>
#include <cstring>

namespace {
const CBitTestWnd::Kind kCasKind{bittest::kCasCells,
                                 5,
                                 35,
                                 CTestABCD::kWindowNumber,
                                 u"Биты CAS",
                                 u"WinCAS",
                                 int(ID_TEST_ABCD_WND),
                                 u"TestABCD.ini",
                                 u"Cannot save TestABCD ini file",
                                 &bittest::CasIniDefaults,
                                 true,
                                 1};
// Slot number of the first of the five cells in each grid row. Slot 16 has no cell, so the fourth
// row starts at 17 instead of 16.
constexpr int kRowFirstSlot[6] = {1, 6, 11, 17, 22, 27};
constexpr TCHAR kLiveMarks[] = u"1A11";

CString SlotText(int cell) {
    CString s;
    s.Format(u"КИ%.2d", bittest::CasCellSlot(cell));
    return s;
}

CString Half(int value) {
    if (value > 15)
        return u"----";
    // Four binary digits and the terminator; a value above 15 does not fit a nibble and is shown
    // as dashes.
    TCHAR t[5] = {};
    CL::fHalfByteToStrBin(BYTE(value), t);
    return CString(t);
}
} // namespace

IMPLEMENT_DYNAMIC(CTestABCD, CBitTestWnd)

BEGIN_MESSAGE_MAP(CTestABCD, CBitTestWnd)
END_MESSAGE_MAP()

CTestABCD::CTestABCD(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CBitTestWnd(kCasKind, parent, templateId, menuId, toolbarId, globals) {}

CTestABCD::~CTestABCD() = default;

void CTestABCD::DoDataExchange(CDataExchange* dx) {
    CBitTestWnd::DoDataExchange(dx);
    // Binds the controls of both ports. Before this has run their m_hWnd is null, which
    // SetFormPositions tests.
    for (int p = 0; p < 2; ++p) {
        DDX_Control(dx, int(IDC_MODE[p]), m_Mode[p]);
        DDX_Control(dx, int(IDC_RX_TITLE[p]), m_RxTitle[p]);
        DDX_Control(dx, int(IDC_TX_CELL[p]), m_TxCell[p]);
        DDX_Control(dx, int(IDC_RX_CELL[p]), m_RxCell[p]);
        DDX_Control(dx, int(IDC_TX_ANCHOR[p]), m_TxAnchor[p]);
        DDX_Control(dx, int(IDC_RX_ANCHOR[p]), m_RxAnchor[p]);
        DDX_Control(dx, int(IDC_ALIGN[p]), m_Align[p]);
        DDX_Control(dx, int(IDC_RX_CAPTION[p]), m_RxCaption[p]);
        DDX_Control(dx, int(IDC_SPARE[p]), m_Spare[p]);
    }
}

BOOL CTestABCD::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    for (int p = 0; p < 2; ++p) {
        // The ports have consecutive command ids, so the base id plus p tells which port was
        // clicked. Commands not matched here go to the base window.
        if (id == IDC_CAS_GRID + UINT(p)) {
            Get_bCas(p);
            return TRUE;
        }
        if (id == IDC_TS + UINT(p)) {
            IfTSTChecked(p);
            return TRUE;
        }
        if (id == IDC_RES + UINT(p)) {
            IfTSRChecked(p);
            return TRUE;
        }
    }
    return CBitTestWnd::OnCommand(w, l);
}

BOOL CTestABCD::OnInitDialog() {
    SetWindowText(kCasKind.title);
    m_Frames.Clear();
    SetCanalsVisible();
    CBitTestWnd::OnInitDialog();
    // Repeated after the base initialisation, so that this title is the one that stays.
    SetWindowText(kCasKind.title);
    LogEnter();
    // Needs the controls bound by the base initialisation, and has to build the grids before
    // ViewReceiveData draws into them.
    SetFormPositions();
    CGlobals& g = *m_pGlobals;
    for (int p = 0; p < 2; ++p) {
        // No earlier frame is known yet, so the first one received is not painted as a change.
        m_bPrevFrame[p] = 0;
        m_TxCell[p].SetWindowText(u"");
        m_RxCell[p].SetWindowText(u"");
        for (CColorText* t : {&m_Align[p], &m_Spare[p]}) {
            t->SetExternFont(g.m_pFontValue);
            t->SetTXTColor(::GetSysColor(COLOR_BTNTEXT));
            t->SetBgColor(::GetSysColor(COLOR_BTNFACE), COLORREF(-1));
        }
        // Without a label font the handle is null, and WM_SETFONT then selects the system font.
        const HFONT label = g.m_pFontLabel ? HFONT(*g.m_pFontLabel) : nullptr;
        m_Mode[p].SendMessage(WM_SETFONT, WPARAM(label), TRUE);
        m_RxTitle[p].SendMessage(WM_SETFONT, WPARAM(label), TRUE);
    }
    SetBtnStopFrame();
    EnableBtnPhoto();
    ViewReceiveData(0);
    ViewReceiveData(1);
    ShowDateTime();
    CenterControlsX();
    return TRUE;
}

int CTestABCD::SetFormPositions() {
    CBDialog::SetFormPositions();
    // Before the controls exist there is nothing to measure, so the layout stops here and returns
    // 0.
    if (!m_RxAnchor[0].m_hWnd || !m_RxAnchor[1].m_hWnd)
        return 0;
    const CRect a = ClientRectOf(*this, &m_Mode[0]), b = ClientRectOf(*this, &m_Mode[1]);
    m_MarkA = POINT{a.left - 20, a.top};
    m_MarkB = POINT{b.left - 20, b.top};
    // The order matters: InitWndToAll places its controls under the transmit grid made by
    // InitWndTST, and SetCanal fills and shows what the earlier steps created.
    for (int p = 0; p < 2; ++p) {
        InitWndCas(p);
        InitWndTST(p);
        InitWndToAll(p);
        InitWndRES(p);
        SetDisabledABCDCanals(p);
        SetCanal(p);
    }
    return 1;
}

void CTestABCD::OnRestart() {
    ShowDateTime();
    SetBtnStopFrame();
    EnableBtnPhoto();
    SetCanalsVisible();
    SetFormPositions();
    ViewReceiveData(0);
    ViewReceiveData(1);
}

void CTestABCD::InitWndCas(int port) {
    const CRect anchor = ClientRectOf(*this, &m_TxAnchor[port]);
    CMultyCheck* grid = MakeGrid(m_pCAS[port], m_SpareBits[port], POINT{anchor.right + 30, anchor.top}, 14, 18, 4, 4,
                                 false, u"CAS", IDC_CAS_GRID + UINT(port), u"Cannot create m_pWndCAS");
    if (!grid)
        return;
    // While held, the whole grid is locked and the bits are drawn as digits. Live, the bits can be
    // clicked except the one at index 1, which keeps its "A".
    if (PauseHeld()) {
        SetHeldMarks(port, *grid);
        grid->DisableAllCheckS(1);
    } else {
        grid->SetDisabledMarks(kLiveMarks);
        grid->DisableAllCheckS(0);
        grid->DisableSubCheck(1, 1);
    }
}

// Held: the spare bits as digits in the cells X, X, X; "A" stays in Y.
void CTestABCD::SetHeldMarks(int port, CMultyCheck& grid) {
    // Index 1 is left out because its mark is not a bit of the setting. With spare bits 1, 0, 0, 1
    // the marks at 0, 2 and 3 become 1, 0 and 1.
    for (int i : {0, 2, 3})
        m_HeldMarks[port][i] = m_SpareBits[port][i] ? u'1' : u'0';
    grid.SetDisabledMarks(m_HeldMarks[port]);
}

void CTestABCD::RowLabels(std::vector<std::unique_ptr<CStatic>>& labels, CWnd* anchor, CMultyCheck* grid) {
    // The layout runs again on restart; labels that exist are kept, so no second set is created on
    // top of them.
    if (!labels.empty() || !grid)
        return;
    const CRect a = ClientRectOf(*this, anchor), r = ClientRectOf(*this, grid);
    CFont* font = m_pGlobals->m_pFontMain;
    // From the anchor's left to the grid; further left where the font's two
    // digits would not fit, so that no slot number is cut.
    int left = a.left;
    {
        CClientDC dc(this);
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        // The text is measured in the font the labels will use. With the grid at 100 and digits 16
        // wide, the labels start at 82 or further left. The old font goes back before the device
        // context is released.
        left = std::min(left, r.left - 1 - int(dc.GetTextExtent(CString(u"00")).cx) - 1);
        if (old)
            dc.SelectObject(old);
    }
    for (int row = 0; row < 6; ++row) {
        CString text;
        text.Format(u"%.2d", kRowFirstSlot[row]);
        // Grid rows are 17 pixels apart, as in PlaceCellLabel; the row with slot 17 is the fourth
        // and starts 52 pixels below the grid's top.
        const int top = r.top + 17 * row + 1;
        labels.emplace_back(MakeLabel(left, top, r.left - 1, top + 17, text, 0x50000000, 0xFFFF, font));
    }
}

void CTestABCD::PlaceCellLabel(CStatic& label, CMultyCheck* grid, int cell) {
    if (!grid || !label.m_hWnd)
        return;
    const CRect r = ClientRectOf(*this, grid);
    // Puts the label to the right of the row that holds the cell: cell 12 is in row 2, 34 pixels
    // down. SWP_NOSIZE makes the zero width and height ignored.
    label.SetWindowPos(nullptr, r.right + 2, r.top + 17 * (cell / 5), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void CTestABCD::InitWndTST(int port) {
    const CRect anchor = ClientRectOf(*this, &m_TxAnchor[port]);
    // The offset of 105 leaves room on the left for the slot numbers, which RowLabels places
    // between the anchor and the grid.
    MakeTransmitGrid(port, POINT{anchor.left + 105, anchor.bottom + 8}, nullptr);
    CMultyCheck* grid = m_pTS[port].get();
    PlaceCellLabel(m_TxCell[port], grid, 0);
    RowLabels(m_TSLabels[port], &m_TxAnchor[port], grid);
}

void CTestABCD::InitWndToAll(int port) {
    const CRect anchor = ClientRectOf(*this, &m_TxAnchor[port]);
    // Reads the transmit grid's position, so InitWndTST must have run for this port.
    const CRect grid = ClientRectOf(*this, m_pTS[port].get());
    const int top = grid.bottom + 4 + 1;
    MakeToAll(port, POINT{anchor.left, top}, 2, POINT{-30, top + 1});
}

void CTestABCD::InitWndRES(int port) {
    const CRect anchor = ClientRectOf(*this, &m_RxAnchor[port]);
    MakeReceiveGrid(port, POINT{anchor.left + 105, anchor.bottom + 8});
    CMultyCheck* grid = m_pRES[port].get();
    PlaceCellLabel(m_RxCell[port], grid, 0);
    RowLabels(m_RESLabels[port], &m_RxAnchor[port], grid);
}

void CTestABCD::SetCanal(int port) {
    // Values go in before visibility and locking are settled, so the controls appear with the
    // port's current setting.
    SetCellValues(port);
    Set_bCAS(port);
    SetTextTypeReg(port, m_Mode[port]);
    ShowPortControls(port);
    SetDisabledABCDCanals(port);
}

void CTestABCD::Set_bCAS(int port) {
    // The bits are unpacked even when there is no grid yet, so m_SpareBits follows the setting and
    // InitWndCas can build the grid from it.
    bittest::UnpackNibble(m_Work[port].cc.bABCD[16], m_SpareBits[port]);
    CMultyCheck* grid = m_pCAS[port].get();
    if (!grid)
        return;
    if (PauseHeld()) {
        SetHeldMarks(port, *grid);
    } else {
        grid->SetCheckS(m_SpareBits[port], 0, 4);
    }
    if (grid->m_hWnd)
        grid->Invalidate(FALSE);
}

void CTestABCD::Get_bCas(int port) {
    // The reverse of Set_bCAS: the clicked state is read into m_SpareBits, packed into bABCD[16]
    // and then handed on for transmission. Without a grid the last known bits are packed again.
    if (CMultyCheck* grid = m_pCAS[port].get())
        grid->SaveData(m_SpareBits[port]);
    m_Work[port].cc.bABCD[16] = bittest::PackNibble(m_SpareBits[port]);
    UpdateTransmit(port);
}

void CTestABCD::SetDisabledABCDCanals(int port) {
    // Cleared first, so in modes other than 2 no cell stays locked from an earlier setting.
    std::memset(m_Disabled[port], 0, sizeof m_Disabled[port]);
    // In mode 2 a cell is locked when the bit of its slot in uThroughMask is 0. The mask is
    // indexed by slot, not by cell: the first cell of the fourth row, cell 15, looks at bit 17.
    if (m_Work[port].usMode == 2)
        for (int c = 0; c < bittest::kCasCells; ++c)
            m_Disabled[port][c] = BYTE(((m_Work[port].cc.uThroughMask >> bittest::CasCellSlot(c)) & 1) == 0);
    if (CMultyCheck* grid = m_pTS[port].get())
        grid->DisableCheckS(m_Disabled[port], bittest::kCasCells);
}

void CTestABCD::ShowPortControls(int port) {
    // The grids need cycle structure 3 or 4; with another one they are hidden, though the mode
    // text stays while the port transmits.
    const bool structure = m_Work[port].usCycleStr == 3 || m_Work[port].usCycleStr == 4;
    const bool transmitting = Transmits(port) && structure;
    const bool receiving = Receives(port) && structure;
    ShowWnd(&m_Mode[port], Transmits(port));
    for (CWnd* w : {static_cast<CWnd*>(m_pTS[port].get()), static_cast<CWnd*>(m_pCAS[port].get()),
                    static_cast<CWnd*>(&m_TxAnchor[port]), static_cast<CWnd*>(&m_TxCell[port])})
        ShowWnd(w, transmitting);
    for (auto& l : m_TSLabels[port])
        ShowWnd(l.get(), transmitting);
    for (CWnd* w : {static_cast<CWnd*>(m_pRES[port].get()), static_cast<CWnd*>(&m_RxAnchor[port]),
                    static_cast<CWnd*>(&m_RxTitle[port]), static_cast<CWnd*>(&m_RxCaption[port]),
                    static_cast<CWnd*>(&m_RxCell[port]), static_cast<CWnd*>(&m_Align[port]),
                    static_cast<CWnd*>(&m_Spare[port])})
        ShowWnd(w, receiving);
    for (auto& l : m_RESLabels[port])
        ShowWnd(l.get(), receiving);
    ShowSetControls(port);
    // Showing a grid does not unlock it, so the spare bits are enabled or disabled here according
    // to the pause.
    if (CMultyCheck* grid = m_pCAS[port].get(); grid && grid->m_hWnd)
        grid->EnableWindow(!PauseHeld());
}

void CTestABCD::IfTSTChecked(int port) {
    CMultyCheck* grid = m_pTS[port].get();
    if (!grid)
        return;
    const int cell = grid->GetLastChecked();
    // The index is checked because it picks the slot and the label's row; without a valid last
    // click the label is left alone.
    if (cell < 0 || cell >= bittest::kCasCells)
        return;
    // The label names the slot while its cell is set and goes blank when the click cleared it.
    m_TxCell[port].SetWindowText(grid->GetSubCheck(cell) ? SlotText(cell) : CString());
    PlaceCellLabel(m_TxCell[port], grid, cell);
}

void CTestABCD::IfTSRChecked(int port) {
    CMultyCheck* grid = m_pRES[port].get();
    if (!grid)
        return;
    const int cell = grid->GetLastChecked();
    if (cell < 0 || cell >= bittest::kCasCells)
        return;
    // Unlike on the transmit side, the slot is named whatever the state of the cell.
    m_RxCell[port].SetWindowText(SlotText(cell));
    PlaceCellLabel(m_RxCell[port], grid, cell);
}

void CTestABCD::AfterReceive(int port, const BYTE* frame, bool live) {
    // A missing frame or a set lowest bit in byte 23 makes the data invalid, and both fields show
    // dashes without change colours.
    const bool valid = frame && (frame[23] & 1) == 0;
    const int c = valid ? frame[0] : 255;
    // A change is marked only between live frames. The high nibble of byte 0 is alignment and the
    // low one spare: from 0x1B to 0x1A the XOR is 0x01, so just the spare field is marked.
    const bool alignChanged = valid && live && m_bPrevFrame[port] && ((c ^ m_PrevFrame0[port]) & 0xF0);
    const bool spareChanged = valid && live && m_bPrevFrame[port] && ((c ^ m_PrevFrame0[port]) & 0x0F);
    const auto paint = [](CColorText& t, const CString& text, bool changed) {
        t.SetText(text, changed ? kChangedText : ::GetSysColor(COLOR_BTNTEXT), 0);
        t.SetBgColor(changed ? kChangedBack : ::GetSysColor(COLOR_BTNFACE), COLORREF(-1));
        if (t.m_hWnd)
            t.Invalidate(FALSE);
    };
    paint(m_Align[port], valid ? Half(c >> 4) : CString(u"----"), alignChanged);
    paint(m_Spare[port], valid ? Half(c & 0x0F) : CString(u"----"), spareChanged);
    // Keeps the colour just painted, as the text control is given it but not asked for it here.
    m_AlignColour[port] = alignChanged ? kChangedText : ::GetSysColor(COLOR_BTNTEXT);
    // Frames shown while not live do not replace the remembered byte, so the next live frame is
    // compared with the last live one.
    if (live && frame) {
        m_bPrevFrame[port] = 1;
        m_PrevFrame0[port] = frame[0];
    }
}

CString CTestABCD::AlignText(int port) const {
    CString t;
    // The mask keeps the port within the two array entries.
    m_Align[port & 1].GetText(t);
    return t;
}

CString CTestABCD::SpareText(int port) const {
    CString t;
    m_Spare[port & 1].GetText(t);
    return t;
}

CString CTestABCD::CellLabel(int port, bool receive) const {
    CString t;
    const CStatic& s = receive ? m_RxCell[port & 1] : m_TxCell[port & 1];
    // A label whose window does not exist yields an empty text.
    if (s.m_hWnd)
        s.GetWindowText(t);
    return t;
}
