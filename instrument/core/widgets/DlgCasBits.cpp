// CDlgABCD and CDlgNFAS: the CAS and Si/Sa bit dialogs.
#include "DlgCasBits.h"

#include "CL.h"
#include "CanalData.h"
#include "DataD.h"
#include "Globals.h"

#include <platform/icon.h>

#include <algorithm>
#include <cstring>

// Edits signalling bits as grids of cells, where the caller's packed values are unpacked to one
// byte per bit and packed again on OK. Both dialogs follow the same path: the caller sets the
// members, OnInitDialog unpacks them into m_bBits, BuildControls creates the child windows over
// placeholder controls of the template, and OnOK calls GetData before the windows go. CDlgABCD
// adds check boxes that decide which slots take part and a pattern that can be copied to all of
// those. The child objects are created with new, and each dialog's DestroyWindow deletes them.
BEGIN_MESSAGE_MAP(CDlgABCD, CDialog)
    ON_WM_CLOSE()
    ON_WM_PAINT()
    ON_BN_CLICKED(CDlgABCD::kToAllButton, &CDlgABCD::OnBtnToAll)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDlgNFAS, CDialog)
    ON_WM_CLOSE()
    ON_BN_CLICKED(CDlgNFAS::kAllOnes, &CDlgNFAS::OnBtnPlus)
    ON_BN_CLICKED(CDlgNFAS::kAllZeros, &CDlgNFAS::OnBtnMinus)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

namespace {

// Allocation sites.
constexpr int kMemSlotChecks = 56001;
constexpr int kMemSlotGrids = 56002;
constexpr int kMemTs16Grid = 56003;
constexpr int kMemToAllGrid = 56004;
constexpr int kMemRowLabels = 56021;
constexpr int kMemRowGrids = 56022;

constexpr UINT kHostIcon = 359;
constexpr DWORD kCaptionOk = 0x80000000;  // OK button in the caption
constexpr DWORD kContextHelp = 0x00000400;
constexpr DWORD kPauseMs = 5;

// What both dialogs share: styles at subclassing, keys, help and centring.
void SubclassStyles(CWnd& dlg) {
    // Without the thick frame the dialog cannot be resized, which suits controls placed at fixed
    // pixel offsets. Calling this twice changes nothing more.
    dlg.ModifyStyle(WS_THICKFRAME, 0);
    dlg.ModifyStyleEx(0, kCaptionOk | kContextHelp);
}

// F1 opens the topic, Enter is swallowed; true when the message is taken.
bool HelpAndEnter(const MSG* msg, LPCTSTR topic) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
        CL::PM_ExecuteHelp(topic);
        return true;
    }
    // Both the press and the release are taken, so Enter cannot trigger the default button and
    // close the dialog halfway through an edit.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && msg->wParam == VK_RETURN)
        return true;
    return false;
}

// Centred horizontally over the parent (or the main window), top at its top.
void CentreOverParent(CDialog& dlg) {
    // The window's parent is tried first, then the parent given at construction, then the main
    // window. If none is found, or it is the dialog itself, the position stays as it is.
    CWnd* over = dlg.GetParent();
    if (!over)
        over = dlg.m_pParentWnd;
    if (!over)
        over = AfxGetMainWnd();
    if (!over || over == &dlg)
        return;
    CRect outer, me;
    over->GetWindowRect(&outer);
    dlg.GetWindowRect(&me);
    // Half the difference in width is added to the left edge: a parent at 100 and 400 wide with a
    // dialog 300 wide gives 100 + 50 = 150. A dialog wider than its parent sticks out equally on
    // both sides.
    const int x = outer.left + (outer.Width() - me.Width()) / 2;
    dlg.SetWindowPos(nullptr, x, outer.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetHostIcon(CDialog& dlg, HICON& icon) {
    // LoadIcon returns a shared icon, so the handle kept by the dialog must not be destroyed. If
    // loading fails, the dialog just keeps its default icon.
    icon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(kHostIcon));
    if (icon) {
        dlg.SetIcon(icon, TRUE);
        dlg.SetIcon(icon, FALSE);
    }
}

// The colours every bit grid of these dialogs uses, unnumbered cells.
void BitGridColours(CMultyCheck& grid) {
    grid.SetTextColors(::GetSysColor(COLOR_BTNTEXT), RGB(255, 255, 0), ::GetSysColor(COLOR_BTNTEXT));
    grid.SetBgColors(::GetSysColor(COLOR_WINDOW), RGB(0, 0, 128), ::GetSysColor(COLOR_BTNFACE));
    grid.SetFirstNumber(CMultyCheck::kUnnumbered);
}

// A grid of cells 14 wide centred at x; null (with the message shown) when
// its window cannot be created.
CMultyCheck* MakeGrid(CWnd* parent, const BYTE* states, int x, int y, int cellHeight, int count, int columns,
                      LPCTSTR name, UINT id, CFont* font, int memCheck, LPCTSTR failure) {
    auto* grid = new CMultyCheck;
    CL::_CHECK_MEM(grid, memCheck);
    // Geometry, states and colours are set before Create. The caller owns the returned grid and
    // releases it with DestroyGrid; null is a normal result that every later use has to test for.
    grid->SetPreCreateParam(states, POINT{x, y}, 14, cellHeight, count, columns);
    BitGridColours(*grid);
    grid->SetExternFont(font);
    if (!grid->Create(name, parent, id)) {
        ::MessageBox(parent->m_hWnd, failure, u"", MB_OK | MB_ICONERROR);
        delete grid;
        return nullptr;
    }
    return grid;
}

// The window goes before its object, and the pointer is cleared so that a second call does
// nothing.
void DestroyGrid(CMultyCheck*& grid) {
    if (grid) {
        if (grid->m_hWnd)
            grid->DestroyWindow();
        delete grid;
        grid = nullptr;
    }
}

// Gives the child's rectangle in the parent's client coordinates, which Create and SetWindowPos
// expect for child windows.
CRect ChildRect(CWnd& parent, CWnd& child) {
    CRect r;
    child.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    return r;
}

} // namespace

// ---- CDlgABCD ------------------------------------------------------------------

CDlgABCD::CDlgABCD(CWnd* parent) : CDialog(IDD, parent) {}

// Inside the destructor this calls the class's own DestroyWindow, which also deletes the child
// objects.
CDlgABCD::~CDlgABCD() {
    if (m_hWnd)
        DestroyWindow();
}

// Must run before the dialog opens, because OnInitDialog unpacks what is copied here. The fonts
// are borrowed from g and have to outlive the dialog.
void CDlgABCD::Fill(const tagCycleControl& cc, bool maskMode, const CGlobals& g) {
    m_pFont[0] = g.m_pFontMark;
    m_pFont[1] = g.m_pFontGrid;
    m_pFont[2] = g.m_pFontRow;
    std::memcpy(m_bABCD, cc.bABCD, sizeof cc.bABCD);
    // Entry 16 is spread with its highest of four bits first: 0x0B, binary 1011, gives 1, 0, 1, 1.
    for (int i = 0; i < 4; ++i)
        m_bCAS[i] = BYTE((cc.bABCD[16] >> (3 - i)) & 1);
    m_uSlotMask = cc.uThroughMask;
    m_nMaskMode = maskMode ? 1 : 0;
}

// Maps a time slot to its row among the 30 edited ones: 1 gives 0, 15 gives 14, 17 gives 15 and 31
// gives 29. Slots 0 and 16 and anything out of range give -1, which must be checked before it is
// used as an index.
int CDlgABCD::SlotIndex(int timeSlot) {
    if (timeSlot >= 1 && timeSlot <= 15)
        return timeSlot - 1;
    if (timeSlot >= 17 && timeSlot <= 31)
        return timeSlot - 2;
    return -1;
}

void CDlgABCD::PreSubclassWindow() {
    SubclassStyles(*this);
    CDialog::PreSubclassWindow();
}

void CDlgABCD::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kToAllButton, m_btnToAll);
    DDX_Control(dx, kLabel, m_stLabel);
    for (int i = 0; i < 2; ++i) {
        DDX_Control(dx, kGridAnchor[i], m_stGridAnchor[i]);
        DDX_Control(dx, kCheckAnchor[i], m_stCheckAnchor[i]);
    }
}

BOOL CDlgABCD::PreTranslateMessage(MSG* msg) {
    if (HelpAndEnter(msg, u"DurI1_CAS"))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

BOOL CDlgABCD::OnHelpInfo(HELPINFO*) {
    CL::PM_ExecuteHelp(u"DurI1_CAS");
    return TRUE;
}

BOOL CDlgABCD::OnInitDialog() {
    // The base call runs the data exchange that attaches the anchor controls; BuildControls reads
    // their positions, so it has to come later.
    CDialog::OnInitDialog();
    SubclassStyles(*this); // the layer does not subclass dialogs it creates
    SetHostIcon(*this, m_hIcon);
    SetWindowText(u"Биты CAS");
    for (int s = 0; s < kSlots; ++s)
        CL::PM_BYTEToBytes8(m_bABCD[TimeSlot(s)], m_bBits[s], 4);
    // The to-all pattern starts as 1011 each time the dialog opens.
    m_bToAll[0] = 1;
    m_bToAll[1] = 0;
    m_bToAll[2] = 1;
    m_bToAll[3] = 1;
    CDataD::PMBeginWaitCursor();
    BuildControls();
    CDataD::PMEndWaitCursor();
    // Done after BuildControls, since the grids and check boxes do not exist before it. Grids that
    // could not be created are null and are passed over.
    if (m_bReadOnly) {
        m_btnToAll.EnableWindow(FALSE);
        for (CMultyCheck* grid : {m_pWndToAll, m_pWndABCD[0], m_pWndABCD[1], m_pWndCAS})
            if (grid)
                grid->EnableWindow(FALSE);
        for (CButton* check : m_pCheck)
            if (check)
                check->EnableWindow(FALSE);
    }
    CentreOverParent(*this);
    return TRUE;
}

// Builds two halves of 15 slots each from the anchors' positions. The check boxes come first
// because they fill m_nTakesPart, which ApplySlotDisabling needs at the end. The slot boxes and
// grids are shown only once they are complete.
void CDlgABCD::BuildControls() {
    CFont* font = m_pFont[1];
    for (int half = 0; half < 2; ++half) {
        const CRect anchor = ChildRect(*this, m_stCheckAnchor[half]);
        for (int i = 0; i < 15; ++i) {
            const int s = half * 15 + i;
            auto* check = new CButton;
            CL::_CHECK_MEM(check, kMemSlotChecks);
            // Stored before Create, so that DestroyWindow deletes the object even if its window
            // could not be made.
            m_pCheck[s] = check;
            CString text;
            text.Format(u"%.2d", TimeSlot(s));
            // Row i lies 17 x (i + 1) below the anchor, from 17 for the first to 255 for the last.
            // The grids start 17 below their own anchor with cells 17 high, so boxes and bits keep
            // the same row step.
            const CRect r(anchor.left, anchor.top + 17 * (i + 1), anchor.right, anchor.bottom + 17 * (i + 1));
            check->Create(text, WS_CHILD | BS_AUTOCHECKBOX, r, this, kFirstCheckId + UINT(s));
            if (font)
                check->SetFont(font);
            // Without the mask mode every slot takes part and the boxes are only for show. With
            // it, the bit numbered like the time slot decides: mask 0x06 ticks slots 1 and 2.
            m_nTakesPart[s] = (!m_nMaskMode || (m_uSlotMask >> TimeSlot(s)) & 1u) ? 1 : 0;
            check->SetCheck(m_nTakesPart[s] ? BST_CHECKED : BST_UNCHECKED);
            check->EnableWindow(m_nMaskMode != 0);
        }
    }
    for (int half = 0; half < 2; ++half) {
        const CRect anchor = ChildRect(*this, m_stGridAnchor[half]);
        // 60 cells in 4 columns make 15 rows. The grid gets the address of the half's first row
        // and treats the rows as one run, so m_bBits has to stay 4 bytes wide per slot for cell i
        // x 4 + b to be bit b of row i.
        CMultyCheck* grid = MakeGrid(this, &m_bBits[half * 15][0], anchor.left + 28, anchor.top + 17, 17, 60, 4,
                                     u"ABCD", kSlotGridId[half], font, kMemSlotGrids,
                                     u"Cannot create m_pWndABCD[iCol]");
        if (grid)
            grid->SetNotNullRow(true);
        m_pWndABCD[half] = grid;
    }
    for (int half = 0; half < 2; ++half) {
        for (int i = 0; i < 15; ++i)
            m_pCheck[half * 15 + i]->ShowWindow(SW_SHOW);
        ::Sleep(kPauseMs);
    }

    // The label under the grids, level with the time slot 16 and to-all grids.
    const CRect checkAnchor = ChildRect(*this, m_stCheckAnchor[0]);
    const CRect gridAnchor0 = ChildRect(*this, m_stGridAnchor[0]);
    const CRect gridAnchor1 = ChildRect(*this, m_stGridAnchor[1]);
    const int gridTop = gridAnchor1.top + 17;
    // 15 rows of 17 make 255, so an offset of 259 leaves 4 pixels under the slot rows.
    m_stLabel.SetWindowPos(nullptr, checkAnchor.left, gridTop + 259, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    if (m_pFont[2])
        m_stLabel.SetFont(m_pFont[2]);
    const int row = gridTop + 259;

    // Any nonzero byte becomes 1, so the grid receives only 0 and 1.
    BYTE ts16[4];
    for (int i = 0; i < 4; ++i)
        ts16[i] = m_bCAS[i] ? 1 : 0;
    m_pWndCAS = MakeGrid(this, ts16, gridAnchor0.left + 28, row, 18, 4, 4, u"CAS", kTs16GridId, font,
                         kMemTs16Grid, u"Cannot create m_pWndCAS");
    if (m_pWndCAS) {
        m_pWndCAS->SetDisabledMarks(u"1A11");
        // Cell 1, the second of the four, cannot be edited; the mark in its place in the text
        // above is 'A'.
        m_pWndCAS->DisableSubCheck(1, 1);
    }
    m_pWndToAll = MakeGrid(this, m_bToAll, gridAnchor1.left + 28, row, 17, 4, 4, u"ABCD", kToAllGridId, font,
                           kMemToAllGrid, u"Cannot create m_pWndToAll[iFr]");
    if (m_pWndToAll)
        m_pWndToAll->SetNotNullRow(true);
    const CRect button = ChildRect(*this, m_btnToAll);
    // The button ends 2 pixels left of the second grid anchor: an anchor at 200 and a button 60
    // wide give x = 138 and a right edge of 198.
    m_btnToAll.SetWindowPos(nullptr, gridAnchor1.left - 2 - button.Width(), row, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    for (CMultyCheck* grid : {m_pWndCAS, m_pWndToAll})
        if (grid)
            grid->ShowWindow(SW_SHOW);

    for (int half = 0; half < 2; ++half) {
        // Applied while the grid is still hidden, so cells of slots that take no part never appear
        // enabled.
        ApplySlotDisabling(half);
        if (m_pWndABCD[half])
            m_pWndABCD[half]->ShowWindow(SW_SHOW);
    }
}

// Carries m_nTakesPart over to all four cells of each of the half's 15 rows. It does not repaint,
// so a caller with a visible grid has to invalidate it, as OnCommand does.
void CDlgABCD::ApplySlotDisabling(int half) {
    CMultyCheck* grid = m_pWndABCD[half];
    if (!grid)
        return;
    for (int i = 0; i < 15; ++i)
        for (int b = 0; b < 4; ++b)
            grid->DisableSubCheck(i * 4 + b, m_nTakesPart[half * 15 + i] ? 0 : 1);
}

BOOL CDlgABCD::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    // The boxes have consecutive ids, so the row follows from the id: id offset 17 is half 1, row
    // 2. The boxes toggle themselves, so the state read here is already the new one.
    if (id >= kFirstCheckId && id < kFirstCheckId + kSlots) {
        const int s = int(id - kFirstCheckId);
        if (m_pCheck[s]) {
            m_nTakesPart[s] = m_pCheck[s]->GetCheck() == BST_CHECKED ? 1 : 0;
            const int half = s / 15;
            ApplySlotDisabling(half);
            if (m_pWndABCD[half])
                m_pWndABCD[half]->Invalidate(FALSE);
        }
    }
    return CDialog::OnCommand(w, l);
}

// Copies the to-all pattern into each slot that takes part, in m_bBits and on screen. The edited
// grid is saved first, so that m_bBits also holds the latest edits of the slots that are skipped.
void CDlgABCD::OnBtnToAll() {
    CDataD::PMBeginWaitCursor();
    if (m_pWndToAll)
        m_pWndToAll->SaveData(m_bToAll);
    for (int half = 0; half < 2; ++half) {
        CMultyCheck* grid = m_pWndABCD[half];
        if (grid)
            grid->SaveData(&m_bBits[half * 15][0]);
        for (int i = 0; i < 15; ++i) {
            const int s = half * 15 + i;
            if (!m_nTakesPart[s])
                continue;
            std::copy_n(m_bToAll, 4, m_bBits[s]);
            if (grid)
                for (int b = 0; b < 4; ++b)
                    grid->SetSubCheck(i * 4 + b, m_bToAll[b]);
        }
        if (grid)
            grid->Invalidate(FALSE);
        ::Sleep(kPauseMs);
    }
    CDataD::PMEndWaitCursor();
}

void CDlgABCD::OnPaint() {
    // Created even when there is no grid to draw beside, because it validates the window; without
    // it Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    for (CMultyCheck* grid : m_pWndABCD) {
        if (!grid)
            continue;
        const CRect r = ChildRect(*this, *grid);
        dc.MoveTo(r.right + 4, r.top);
        dc.LineTo(r.right + 4, r.bottom);
    }
}

// Reads the grids while they still exist. A half without a grid keeps the bits in m_bBits, so its
// slots are packed back with their earlier values.
void CDlgABCD::GetData() {
    for (int half = 0; half < 2; ++half)
        if (m_pWndABCD[half])
            m_pWndABCD[half]->SaveData(&m_bBits[half * 15][0]);
    for (int s = 0; s < kSlots; ++s) {
        // Only the low four bits are replaced: 0xA5 with new bits 0x0B becomes 0xAB.
        BYTE& value = m_bABCD[TimeSlot(s)];
        // Bits above the four the dialog edits stay as the caller gave them.
        value = BYTE((value & 0xF0) | CL::PM_Bytes8ToBYTE(m_bBits[s], 4));
    }
    // The mask is built anew from the rows, so bits that belong to no row are dropped. The shift
    // starts from an unsigned 1 because slot 31 reaches the top bit. Outside the mask mode the
    // caller's mask is left alone.
    if (m_nMaskMode) {
        UINT mask = 0;
        for (int s = 0; s < kSlots; ++s)
            if (m_nTakesPart[s])
                mask |= 1u << TimeSlot(s);
        m_uSlotMask = mask;
    }
    if (m_pWndCAS)
        m_pWndCAS->SaveData(m_bCAS);
}

void CDlgABCD::OnOK() {
    // Has to come before the base call, which ends the dialog; up to here the edits live in the
    // grids and m_bBits.
    GetData();
    CDialog::OnOK();
}

// Deletes the child objects before the dialog's own window. Every pointer is cleared, so it can be
// called again, and with no window left it only reports TRUE.
BOOL CDlgABCD::DestroyWindow() {
    for (CButton*& check : m_pCheck) {
        if (check) {
            if (check->m_hWnd)
                check->DestroyWindow();
            delete check;
            check = nullptr;
        }
    }
    DestroyGrid(m_pWndABCD[0]);
    DestroyGrid(m_pWndABCD[1]);
    DestroyGrid(m_pWndToAll);
    DestroyGrid(m_pWndCAS);
    return m_hWnd ? CDialog::DestroyWindow() : TRUE;
}

// ---- CDlgNFAS ------------------------------------------------------------------

CDlgNFAS::CDlgNFAS(CWnd* parent) : CDialog(IDD, parent) {}

CDlgNFAS::~CDlgNFAS() {
    if (m_hWnd)
        DestroyWindow();
}

void CDlgNFAS::PreSubclassWindow() {
    SubclassStyles(*this);
    CDialog::PreSubclassWindow();
}

void CDlgNFAS::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kAnchor, m_stAnchor);
    DDX_Control(dx, kAllOnes, m_btnAllOnes);
    DDX_Control(dx, kAllZeros, m_btnAllZeros);
}

BOOL CDlgNFAS::PreTranslateMessage(MSG* msg) {
    if (HelpAndEnter(msg, u"DurI1_Sa"))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

BOOL CDlgNFAS::OnHelpInfo(HELPINFO*) {
    CL::PM_ExecuteHelp(u"DurI1_Sa");
    return TRUE;
}

BOOL CDlgNFAS::OnInitDialog() {
    CDialog::OnInitDialog();
    SubclassStyles(*this);
    SetWindowText(u"S-биты FAS/NFAS");
    SetHostIcon(*this, m_hIcon);
    // The low 8 bits of each row are spread over 8 bytes, one for each cell.
    for (int r = 0; r < kRows; ++r)
        CL::PM_USHORTToBytes8_L(m_usRows[r], m_bBits[r], 8, 0);
    BuildControls();
    // The first font is for the two buttons, the second for the labels and grids; a null font
    // leaves the default.
    if (m_pFont[0]) {
        m_btnAllOnes.SetFont(m_pFont[0]);
        m_btnAllZeros.SetFont(m_pFont[0]);
    }
    CentreOverParent(*this);
    return TRUE;
}

void CDlgNFAS::BuildControls() {
    const CRect anchor = ChildRect(*this, m_stAnchor);
    // Eight marks, one for each cell, and the terminator make 9. There is one text for each of the
    // first two rows.
    static const TCHAR kCrcMarks[2][9] = {u"CRC4CRC4", u"001011EE"};
    for (int r = 0; r < kRows; ++r) {
        auto* label = new CStatic;
        CL::_CHECK_MEM(label, kMemRowLabels);
        m_pLabel[r] = label;
        // Rows are 19 apart and the grid cells 18 high. The label starts 2 pixels lower than its
        // grid: row 3 has its label at 78 and its grid at 76 below the anchor's top.
        const CRect lr(anchor.left - 51, anchor.top + 21 + 19 * r, anchor.left - 2,
                       anchor.top + 21 + 19 * r + anchor.Height());
        label->Create(CDataD::thSTR_SiSa(r), WS_CHILD | WS_VISIBLE | SS_RIGHT, lr, this, kFirstLabelId + UINT(r));
        if (m_pFont[1])
            label->SetFont(m_pFont[1]);
    }
    for (int r = 0; r < kRows; ++r) {
        CMultyCheck* grid = MakeGrid(this, m_bBits[r], anchor.left + 56, anchor.top + 19 + 19 * r, 18, 8, 8,
                                     u"SiSa", kFirstGridId + UINT(r), m_pFont[1], kMemRowGrids,
                                     u"Cannot create m_pWndNFAS[iFr]");
        m_pWndNFAS[r] = grid;
        if (!grid)
            continue;
        // With m_bCRC4 set, the first two rows show the fixed marks and cannot be edited.
        if (m_bCRC4 && r < 2) {
            grid->SetDisabledMarks(kCrcMarks[r]);
            grid->DisableAllCheckS(1);
        }
        grid->ShowWindow(SW_SHOW);
    }
}

// Sets all rows, in m_bBits as well as in the grids, so a row whose grid could not be created
// still takes the value and GetData packs it.
void CDlgNFAS::SetAll(BYTE value) {
    for (int r = 0; r < kRows; ++r) {
        std::fill_n(m_bBits[r], 8, value);
        if (m_pWndNFAS[r]) {
            m_pWndNFAS[r]->SetCheckS(m_bBits[r], 0, 8);
            m_pWndNFAS[r]->Invalidate(FALSE);
        }
    }
}

void CDlgNFAS::OnBtnPlus() { SetAll(1); }
void CDlgNFAS::OnBtnMinus() { SetAll(0); }

void CDlgNFAS::GetData() {
    // Only the low byte of a row is replaced: 0x12FF after setting all zeros becomes 0x1200. A row
    // without a grid is packed from m_bBits as it stands.
    for (int r = 0; r < kRows; ++r) {
        if (m_pWndNFAS[r])
            m_pWndNFAS[r]->SaveData(m_bBits[r]);
        // Bits above the eight frames stay as the caller gave them.
        m_usRows[r] = USHORT((m_usRows[r] & 0xFF00) | CL::PM_Bytes8ToUSHORT_L(m_bBits[r], 8, 0));
    }
}

void CDlgNFAS::OnOK() {
    // Read before the base call ends the dialog, for the grids hold the edits until then.
    GetData();
    CDialog::OnOK();
}

// Works like its counterpart in CDlgABCD: labels and grids first, pointers cleared, then the
// dialog's window if there still is one.
BOOL CDlgNFAS::DestroyWindow() {
    for (CStatic*& label : m_pLabel) {
        if (label) {
            if (label->m_hWnd)
                label->DestroyWindow();
            delete label;
            label = nullptr;
        }
    }
    for (CMultyCheck*& grid : m_pWndNFAS)
        DestroyGrid(grid);
    return m_hWnd ? CDialog::DestroyWindow() : TRUE;
}
