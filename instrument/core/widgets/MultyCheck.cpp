// Check grid and check window.
#include "MultyCheck.h"

#include "CL.h"

#include <algorithm>

// Draws a grid of byte states and switches them on a press, and frames such a grid in a window
// with picture buttons that can hand the states back to a caller's buffer. The grid works on its
// own copy: states are copied in at setup, a press changes the copy, and SaveData copies it out.
// The window builds the grid in SetFormPosition, receives its posted command in OnCmdMsg and
// passes the news on to its own parent. Closing with OK or by destruction writes the copy back,
// while Cancel drops it. Grid setup must come before Create, because the window rectangle is
// computed from it.
BEGIN_MESSAGE_MAP(CMultyCheck, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CCheckMWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// Both arrays share the slot order that CellText returns: 0 off, 1 on, 2 disabled.
void SystemColors(COLORREF back[3], COLORREF text[3]) {
    back[0] = ::GetSysColor(COLOR_WINDOW);
    back[1] = ::GetSysColor(COLOR_HIGHLIGHT);
    back[2] = ::GetSysColor(COLOR_BTNFACE);
    text[0] = ::GetSysColor(COLOR_BTNTEXT);
    text[1] = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    text[2] = ::GetSysColor(COLOR_GRAYTEXT);
}

// Off, on and disabled colours.
void SetThree(COLORREF (&colors)[3], COLORREF off, COLORREF on, COLORREF disabled) {
    colors[0] = off;
    colors[1] = on;
    colors[2] = disabled;
}

} // namespace

// ---- CMultyCheck ----------------------------------------------------------------

CMultyCheck::CMultyCheck() {
    ResetColors();
}

// The window goes first, while the vectors and fonts its handlers use still exist.
CMultyCheck::~CMultyCheck() {
    if (m_hWnd)
        DestroyWindow();
}

void CMultyCheck::ResetColors() {
    SystemColors(m_crBack, m_crText);
}

// Starts the grid afresh: it replaces the states, clears the disabled flags, drops the marks and
// puts back the system colours. Colours, marks and disabled flags must therefore be set after this
// call, or they are lost.
void CMultyCheck::SetPreCreateParam(const BYTE* states, POINT origin, int cellWidth, int cellHeight, int count,
                                    int columns) {
    m_ptOrigin = origin;
    m_szCell = SIZE{std::max(cellWidth, 0), std::max(cellHeight, 0)};
    // No cells or no columns: an empty grid.
    m_nCount = columns > 0 ? std::max(count, 0) : 0;
    m_nColumns = std::max(columns, 0);
    // Rounds up so that a partly filled last row counts: 10 cells in 4 columns give (10 + 3) / 4 =
    // 3 rows.
    m_nRows = m_nColumns ? (m_nCount + m_nColumns - 1) / m_nColumns : 0;
    m_szGrid = SIZE{m_szCell.cx * m_nColumns, m_szCell.cy * m_nRows};
    m_States.assign(std::size_t(m_nCount), 0);
    // With null states the cells stay off; otherwise the source must hold at least m_nCount bytes.
    if (states)
        std::copy_n(states, m_nCount, m_States.begin());
    m_Disabled.assign(std::size_t(m_nCount), 0);
    m_Marks.clear();
    ResetColors();
}

BOOL CMultyCheck::Create(LPCTSTR name, CWnd* parent, UINT id) {
    // The origin is the middle of the top edge, not the corner: x = 100 with a grid 96 wide runs
    // from 52 to 148.
    const CRect r(m_ptOrigin.x - m_szGrid.cx / 2, m_ptOrigin.y, m_ptOrigin.x + m_szGrid.cx / 2,
                  m_ptOrigin.y + m_szGrid.cy);
    return CWnd::Create(AfxRegisterWndClass(0), name, WS_CHILD | WS_CLIPCHILDREN | (m_bBorder ? WS_BORDER : 0), r,
                        parent, id);
}

// The source is read from its own first byte, whatever first is: source[0] lands in cell first. A
// negative n means the whole grid, and the length is cut at the last cell, so with 10 cells, first
// = 8 and n = 5 only two bytes are copied. Nothing is repainted; the caller invalidates the
// window.
void CMultyCheck::SetCheckS(const BYTE* source, int first, int n) {
    if (!source)
        return;
    first = std::max(first, 0);
    if (n < 0)
        n = m_nCount;
    n = std::min(n, m_nCount - first);
    if (n > 0)
        std::copy_n(source, n, m_States.begin() + first);
}

// Writes m_nCount bytes, so the destination must have room for the whole grid.
void CMultyCheck::SaveData(BYTE* destination) const {
    if (destination)
        std::copy(m_States.begin(), m_States.end(), destination);
}

BYTE CMultyCheck::GetSubCheck(int index) const {
    return Valid(index) ? m_States[std::size_t(index)] : 0;
}

void CMultyCheck::SetSubCheck(int index, BYTE state) {
    if (Valid(index))
        m_States[std::size_t(index)] = state;
}

void CMultyCheck::DisableSubCheck(int index, BYTE disabled) {
    if (Valid(index))
        m_Disabled[std::size_t(index)] = disabled;
}

BYTE CMultyCheck::IsDisabled(int index) const {
    return Valid(index) ? m_Disabled[std::size_t(index)] : 0;
}

// Flags past count keep their old values, and a count above the grid size is cut to it.
void CMultyCheck::DisableCheckS(const BYTE* source, int count) {
    if (source)
        std::copy_n(source, std::clamp(count, 0, m_nCount), m_Disabled.begin());
}

void CMultyCheck::DisableAllCheckS(BYTE disabled) {
    std::fill(m_Disabled.begin(), m_Disabled.end(), disabled);
}

// Copies exactly m_nCount characters, one per cell, without looking for a terminator; a zero
// character is a valid entry meaning no mark for that cell. The cell count must already be set.
void CMultyCheck::SetDisabledMarks(const TCHAR* marks) {
    if (!marks)
        return;
    m_Marks.assign(marks, marks + m_nCount);
}

void CMultyCheck::SetBgColors(COLORREF off, COLORREF on, COLORREF disabled) {
    SetThree(m_crBack, off, on, disabled);
}

void CMultyCheck::SetTextColors(COLORREF off, COLORREF on, COLORREF disabled) {
    SetThree(m_crText, off, on, disabled);
}

// Only the pointers are kept, so both arrays must live as long as the grid paints from them. The
// width is held to 1..8 because a pattern is a single byte.
void CMultyCheck::SetPaintBayts(const BYTE* patterns, int bitWidth, const TCHAR* disabledTexts) {
    m_bBitPattern = 1;
    m_pPatterns = patterns;
    m_nBitWidth = std::clamp(bitWidth, 1, 8);
    m_pDisabledTexts = disabledTexts;
}

void CMultyCheck::SetBorder(bool border) {
    m_bBorder = border;
    // Before Create the flag alone is enough, since Create reads it. On a live window the style is
    // changed and the frame recalculated, as a border alters the client area.
    if (m_hWnd)
        ModifyStyle(border ? 0 : WS_BORDER, border ? WS_BORDER : 0, SWP_FRAMECHANGED);
}

// Finds the pressed cell, tells the parent and then switches the cell if the rules allow it. The
// parent is told of a press on a disabled cell or an inactive grid too, although no state changes.
void CMultyCheck::OnLButtonDown(UINT flags, CPoint p) {
    if (m_szCell.cx <= 0 || m_szCell.cy <= 0 || p.x < 0 || p.y < 0) {
        CWnd::OnLButtonDown(flags, p);
        return;
    }
    const int row = p.y / m_szCell.cy, column = p.x / m_szCell.cx;
    const int index = column + row * m_nColumns;
    // The column test is needed besides Valid: with 4 columns, a press to the right of row 0 gives
    // column 4 and index 4, which is the first cell of row 1.
    if (column >= m_nColumns || !Valid(index)) {
        CWnd::OnLButtonDown(flags, p);
        return;
    }
    m_nLastPressed = index;
    // Posted before the change: the parent handles it later and sees the new states.
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_COMMAND, WPARAM(GetDlgCtrlID() & 0xFFFF), 0);
    BYTE& state = m_States[std::size_t(index)];
    bool change = !m_Disabled[std::size_t(index)] && m_nActive;
    // Switching a cell off is refused if it would leave its row without an enabled cell that is
    // on. In a row 1 0 1 the first cell may go off, in 1 0 0 it may not. Disabled cells that are
    // on do not count.
    if (change && m_bNotNullRow && state) {
        bool otherOn = false;
        const int first = row * m_nColumns;
        // The last row may be short, so the scan also stops at m_nCount.
        for (int i = first; i < std::min(first + m_nColumns, m_nCount); ++i)
            otherOn = otherOn || (i != index && !m_Disabled[std::size_t(i)] && m_States[std::size_t(i)]);
        change = otherOn;
    }
    if (change) {
        state = state ? 0 : 1;
        // The other cells are cleared whether or not they are disabled, and also when the pressed
        // cell has just gone off, so an exclusive grid can end with nothing on.
        if (m_bExclusive)
            for (int i = 0; i < m_nCount; ++i)
                if (i != index)
                    m_States[std::size_t(i)] = 0;
        // No erase is needed, because OnPaint fills each cell's background itself.
        Invalidate(FALSE);
    }
    CWnd::OnLButtonDown(flags, p);
}

// Picks the text by precedence. An enabled cell shows its bit pattern, else its number, else 1 or
// 0. A disabled cell shows its packed text in pattern mode, else its mark, else its number, else
// the common mark. The index must be valid, as it is not checked here.
CString CMultyCheck::CellText(int index, int& slot) const {
    CString text;
    const bool numbered = m_nFirstNumber != kUnnumbered;
    // At least two digits: index 7 with a first number of 0 gives 07.
    if (numbered)
        text.Format(u"%.2d", index + m_nFirstNumber);
    const bool on = m_States[std::size_t(index)] != 0;
    if (m_Disabled[std::size_t(index)]) {
        slot = 2;
        if (m_bBitPattern && m_pDisabledTexts) {
            // The texts lie end to end without terminators, m_nBitWidth characters each: at width
            // 4, cell 3 starts at character 12.
            text = CString(m_pDisabledTexts + std::size_t(index) * std::size_t(m_nBitWidth), m_nBitWidth);
        } else if (!m_Marks.empty()) {
            // A zero mark leaves the text as it is: the number in a numbered grid, otherwise
            // empty.
            if (m_Marks[std::size_t(index)] != 0)
                text = CString(m_Marks[std::size_t(index)], 1);
        } else if (!numbered) {
            text = CString(m_chDisabledMark, 1);
        }
        return text;
    }
    slot = on ? 1 : 0;
    if (m_bBitPattern) {
        const BYTE pattern = m_pPatterns ? m_pPatterns[index] : 0;
        text.Empty();
        // Highest bit first: pattern 5 at width 4 reads 0101. The on or off state then shows only
        // in the colours.
        for (int bit = m_nBitWidth - 1; bit >= 0; --bit)
            text += (pattern >> bit) & 1 ? u'1' : u'0';
    } else if (!numbered) {
        text = on ? u"1" : u"0";
    }
    return text;
}

void CMultyCheck::OnPaint() {
    CPaintDC dc(this);
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    for (int i = 0; i < m_nCount; ++i) {
        int slot = 0;
        const CString text = CellText(i, slot);
        // The division needs no guard, since SetPreCreateParam sets the count to 0 when there are
        // no columns.
        const int row = i / m_nColumns, column = i % m_nColumns;
        const CRect r(m_szCell.cx * column, m_szCell.cy * row, m_szCell.cx * (column + 1), m_szCell.cy * (row + 1));
        dc.FillSolidRect(&r, m_crBack[slot]);
        CBrush frame(m_crText[slot]);
        dc.FrameRect(&r, &frame);
        dc.SetTextColor(m_crText[slot]);
        dc.SetBkColor(m_crBack[slot]);
        if (!text.IsEmpty()) {
            CSize size = dc.GetTextExtent(text);
            // Text wider than the cell inside its frame runs into the next
            // cell: it is drawn in a font made smaller to fit.
            const int room = m_szCell.cx - 3;
            if (size.cx > room && room > 0 && m_pFont) {
                // The smaller font is made once, from the first text that overflows, and reused
                // for later cells and paints.
                if (!m_fitFont.GetSafeHandle()) {
                    LOGFONTW lf{};
                    m_pFont->GetLogFont(&lf);
                    const LONG height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
                    // Scales the height by the room over the text width, but not below 6: height
                    // 16, room 21 and width 28 give 12. The minus sign asks Windows for character
                    // height rather than cell height.
                    lf.lfHeight = -std::max<LONG>(6, height * room / size.cx);
                    m_fitFont.CreateFontIndirect(&lf);
                }
                if (m_fitFont.GetSafeHandle()) {
                    dc.SelectObject(&m_fitFont);
                    size = dc.GetTextExtent(text);
                }
            }
            CL::PMTextOut(&dc, r.left + (m_szCell.cx - size.cx) / 2, r.top + (m_szCell.cy - size.cy) / 2, text,
                          text.GetLength());
            // Back to the normal font, so that the next cell's text is measured at full size.
            if (m_pFont)
                dc.SelectObject(m_pFont);
        }
    }
    if (old)
        dc.SelectObject(old);
}

// ---- CCheckMWnd -----------------------------------------------------------------

CCheckMWnd::CCheckMWnd(BYTE* states, POINT origin, int count, int columns, UINT flags)
    : m_pStates(states), m_nCount(std::max(count, 0)), m_ptOrigin(origin), m_nColumns(std::max(columns, 0)),
      m_nRows(0), m_nFlags(flags) {
    // The size is computed here from the default cell size, so Create works even if SetCheckSize
    // is not called.
    SystemColors(m_crBack, m_crText);
    ComputeSize();
}

// Destroying the window runs OnDestroy, which may write to the caller's states buffer, so that
// buffer must still exist here. OnDestroy also clears m_pGrid, which leaves the delete with
// nothing to do in that case.
CCheckMWnd::~CCheckMWnd() {
    if (m_hWnd)
        DestroyWindow();
    delete m_pGrid;
}

void CCheckMWnd::ComputeSize() {
    // With the default 24 by 20 cells, 10 cells in 4 columns and buttons below: 3 rows, height 60
    // + 22 = 82, width 96. The extra 2 are the gap beside the button strip.
    m_nRows = m_nColumns ? (m_nCount + m_nColumns - 1) / m_nColumns : 0;
    m_nHeight = m_szCell.cy * m_nRows + ((m_nFlags & kButtonsBelow) ? m_szCell.cy + 2 : 0);
    m_nWidth = m_szCell.cx * m_nColumns + ((m_nFlags & kButtonsRight) ? m_szCell.cx + 2 : 0);
}

void CCheckMWnd::SetCheckSize(int cellWidth, int cellHeight) {
    m_szCell = SIZE{cellWidth, cellHeight};
    ComputeSize();
}

void CCheckMWnd::SetBgColors(COLORREF off, COLORREF on, COLORREF disabled) {
    SetThree(m_crBack, off, on, disabled);
}

void CCheckMWnd::SetTextColors(COLORREF off, COLORREF on, COLORREF disabled) {
    SetThree(m_crText, off, on, disabled);
}

// Cell size, font and colours must be set before this call, because the grid takes them over while
// it is being built. The window is created without WS_VISIBLE, so the caller has to show it.
BOOL CCheckMWnd::Create(LPCTSTR name, CWnd* parent, UINT id) {
    const CRect r(m_ptOrigin.x - m_nWidth / 2, m_ptOrigin.y, m_ptOrigin.x + m_nWidth / 2, m_ptOrigin.y + m_nHeight);
    if (!CWnd::Create(AfxRegisterWndClass(0), name, WS_CHILD | WS_CLIPCHILDREN | WS_BORDER, r, parent, id))
        return FALSE;
    return SetFormPosition();
}

// Builds the grid once and lays the buttons out in a strip beside or below it. A further call
// keeps the grid and the existing button windows and only loads the pictures and shows the buttons
// again.
BOOL CCheckMWnd::SetFormPosition() {
    if (!m_hWnd)
        return FALSE;
    if (!m_pGrid) {
        m_pGrid = new CMultyCheck;
        CL::_CHECK_MEM(m_pGrid, 26003);
        // Half the grid width as origin puts the grid's left edge at 0, since Create centres on x.
        m_pGrid->SetPreCreateParam(m_pStates, POINT{m_szCell.cx * m_nColumns / 2, 0}, m_szCell.cx, m_szCell.cy,
                                   m_nCount, m_nColumns);
        if (m_nFlags & kExclusive)
            m_pGrid->SetTypeExclusive(true);
        m_pGrid->SetBorder(false);
        if (!m_pGrid->Create(u"", this, kGridId))
            AfxMessageBox(u"Cannot create check ", MB_OK);
        // Colours come after SetPreCreateParam, which resets them.
        m_pGrid->SetBgColors(m_crBack[0], m_crBack[1], m_crBack[2]);
        m_pGrid->SetTextColors(m_crText[0], m_crText[1], m_crText[2]);
        m_pGrid->SetExternFont(m_pFont);
        if (m_pGrid->m_hWnd) {
            m_pGrid->ShowWindow(SW_SHOW);
            m_pGrid->UpdateWindow();
        }
        if (m_pMarks)
            m_pGrid->SetDisabledMarks(m_pMarks);
        if (m_nFlags & kNumbered)
            m_pGrid->SetFirstNumber(0);
    }

    POINT origin{0, 0}, step{0, 0};
    SIZE size = m_szCell;
    // The number of buttons the strip can hold, at most 4; without a placement flag it stays 0 and
    // no button is made.
    int maximum = 0;
    if (m_nFlags & kButtonsRight) {
        origin.x = m_szCell.cx * m_nColumns + 2;
        maximum = std::min(m_nRows, 4);
        // The buttons share the full height of the grid: 6 rows of 20 make 4 buttons of 30 each.
        if (maximum > 0)
            step.y = size.cy = m_szCell.cy * m_nRows / maximum;
    } else if (m_nFlags & kButtonsBelow) {
        origin.y = m_szCell.cy * m_nRows + 1;
        maximum = std::min(m_nColumns, 4);
        if (maximum > 0)
            step.x = size.cx = m_szCell.cx * m_nColumns / maximum;
    }
    struct Slot {
        CBitmapBtn* button;
        UINT id;
        UINT pictures[4];
        const char16_t* failure;
    };
    const Slot ok{&m_btnOK, IDOK, {155, 155, 0, 0}, u"Cannot create  btnOK"};
    const Slot cancel{&m_btnCancel, IDCANCEL, {357, 357, 0, 0}, u"Cannot create  btnCancel"};
    const Slot on{&m_btnOn, kAllOn, {154, 154, 154, 355}, u"Cannot create  btn1"};
    const Slot off{&m_btnOff, kAllOff, {158, 158, 158, 354}, u"Cannot create  btn0"};
    std::vector<Slot> slots;
    if (!(m_nFlags & kNoOkCancel)) {
        slots.push_back(ok);
        if (maximum > 1)
            slots.push_back(cancel);
    }
    // With room for one button only OK appears. With OK and Cancel left out, the all-on and
    // all-off pair moves to the front of the list.
    if (maximum > 1 || (m_nFlags & kNoOkCancel)) {
        slots.push_back(on);
        slots.push_back(off);
    }
    // Slots beyond the room are dropped from the end: a strip for 2 holds OK and Cancel, a strip
    // for 3 adds all on but not all off.
    for (int k = 0; k < int(slots.size()) && k < maximum; ++k) {
        const Slot& s = slots[std::size_t(k)];
        const int left = origin.x + k * step.x, top = origin.y + k * step.y;
        const CRect r(left, top, left + size.cx - (s.id == IDOK ? 1 : 2), top + size.cy);
        if (!s.button->m_hWnd &&
            !s.button->Create(u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, r, this, s.id)) {
            AfxMessageBox(s.failure, MB_OK);
            continue;
        }
        s.button->LoadBitmaps(s.pictures[0], s.pictures[1], s.pictures[2], s.pictures[3]);
        s.button->ShowWindow(SW_SHOW);
        s.button->UpdateWindow();
    }
    return TRUE;
}

// Reloads the grid from the caller's buffer, overwriting edits not yet saved.
void CCheckMWnd::SetChecks() {
    if (!m_pGrid)
        return;
    m_pGrid->SetCheckS(m_pStates, 0, -1);
    if (m_pGrid->m_hWnd)
        m_pGrid->Invalidate(FALSE);
}

// Setting m_bSaved stops OnDestroy from copying again, so edits made after this call are not
// written back unless SetSaved(false) or another save follows.
void CCheckMWnd::SaveData() {
    if (!m_pGrid)
        return;
    m_pGrid->SaveData(m_pStates);
    m_bSaved = true;
}

void CCheckMWnd::DisableCheckS(const BYTE* source) {
    if (!m_pGrid)
        return;
    m_pGrid->DisableCheckS(source, m_nCount);
    if (m_pGrid->m_hWnd)
        m_pGrid->Invalidate(FALSE);
}

// The pointer is kept as well as passed on, so marks given before Create reach the grid when it is
// built.
void CCheckMWnd::SetDisabledMarks(const TCHAR* marks) {
    m_pMarks = marks;
    if (m_pGrid && marks) {
        m_pGrid->SetDisabledMarks(marks);
        if (m_pGrid->m_hWnd)
            m_pGrid->Invalidate(FALSE);
    }
}

void CCheckMWnd::SetChecksActive(int active) {
    if (m_pGrid)
        m_pGrid->SetActive(active);
}

// The buttons get their own call because disabling a parent blocks input to its children without
// changing their enabled state.
BOOL CCheckMWnd::EnableWindow(BOOL enable) {
    for (CBitmapBtn* b : {&m_btnOK, &m_btnCancel, &m_btnOn, &m_btnOff})
        if (b->m_hWnd)
            b->EnableWindow(enable);
    return CWnd::EnableWindow(enable);
}

void CCheckMWnd::NotifyParent() {
    // The high word is 0, which equals BN_CLICKED, so the parent sees this as a button click from
    // this window's id.
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_COMMAND, WPARAM(GetDlgCtrlID() & 0xFFFF), 0);
}

// Disabled cells keep their state. The exclusive and row rules of a press are not applied here.
void CCheckMWnd::SetAllEnabled(BYTE state) {
    if (!m_pGrid)
        return;
    for (int i = 0; i < m_pGrid->m_nCount; ++i)
        if (!m_pGrid->IsDisabled(i))
            m_pGrid->SetSubCheck(i, state);
    if (m_pGrid->m_hWnd)
        m_pGrid->Invalidate(FALSE);
}

BOOL CCheckMWnd::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) {
    // A non-null extra or handlerInfo marks a framework query rather than a real click, so those
    // go to the base class.
    if (code == BN_CLICKED && !extra && !handlerInfo) {
        switch (id) {
        case kAllOn:
            // The states change before the parent is told, unlike a press in the grid.
            SetAllEnabled(1);
            NotifyParent();
            return TRUE;
        case kAllOff:
            SetAllEnabled(0);
            NotifyParent();
            return TRUE;
        case kGridId:
            NotifyParent();
            return TRUE;
        case IDOK:
            SaveData();
            // Closing is posted so that the button can finish handling its click before the window
            // and grid go away.
            PostMessage(WM_CLOSE);
            return TRUE;
        case IDCANCEL:
            // Marked as saved without copying, which makes OnDestroy leave the caller's buffer as
            // it was.
            m_bSaved = true;
            PostMessage(WM_CLOSE);
            return TRUE;
        default:
            break;
        }
    }
    return CWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

void CCheckMWnd::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_WINDOW));
    // The casts give the list one element type. The grid may be null and a button may have no
    // window, hence the test.
    for (CWnd* w : {static_cast<CWnd*>(&m_btnOK), static_cast<CWnd*>(&m_btnCancel), static_cast<CWnd*>(&m_btnOn),
                    static_cast<CWnd*>(&m_btnOff), static_cast<CWnd*>(m_pGrid)})
        if (w && w->m_hWnd)
            w->Invalidate(TRUE);
}

void CCheckMWnd::OnDestroy() {
    // Closing without Cancel keeps the edits.
    if (!m_bSaved && m_pGrid)
        m_pGrid->SaveData(m_pStates);
    m_bSaved = true;
    // The grid is freed here, not just its window; the methods that test m_pGrid then do nothing.
    if (m_pGrid) {
        if (m_pGrid->m_hWnd)
            m_pGrid->DestroyWindow();
        delete m_pGrid;
        m_pGrid = nullptr;
    }
    CWnd::OnDestroy();
}
