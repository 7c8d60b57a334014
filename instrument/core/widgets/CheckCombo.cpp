// Check combo and drive combo.
#include "CheckCombo.h"

#include "CL.h"

#include <algorithm>

// The map stays empty because OnCommand, an override, takes the children's notifications and sorts
// them by id range.
BEGIN_MESSAGE_MAP(CCheckCombo, CWnd)
END_MESSAGE_MAP()

namespace {

// Percentage of a width, cut to whole pixels: 35 of 250 is 87.5 and gives 87.
int Share(UINT share, int width) {
    return int(share * double(width) * 0.01);
}

} // namespace

// ---- CCheckCombo ----------------------------------------------------------------

CCheckCombo::CCheckCombo() {
    // Full masks pair each first item with each second item, so a line without a SetRowMask call
    // shows complete lists.
    std::fill(&m_FirstMasks[0][0], &m_FirstMasks[0][0] + kMaxLines * kMaxItems, WORD(0xFFFF));
    std::fill(&m_SecondMasks[0][0], &m_SecondMasks[0][0] + kMaxLines * kMaxItems, WORD(0xFFFF));
}

CCheckCombo::~CCheckCombo() {
    if (m_hWnd)
        DestroyWindow();
}

// Each list gets its share less 2 pixels, and the check box gets what the shares leave. Width 300
// with shares 30 and 30 gives lists of 88 and a check column of 120; AddLine then places the lists
// at 121 to 209 and 210 to 298.
void CCheckCombo::ComputeWidths(int width) {
    m_nFirstWidth = Share(m_nFirstShare, width) - 2;
    m_nSecondWidth = Share(m_nSecondShare, width) - 2;
    m_nCheckWidth = width - Share(m_nFirstShare, width) - Share(m_nSecondShare, width);
}

// Stores the defaults AddLine falls back on. The item arrays are kept by pointer and read again at
// each refill, so they must outlive the control. Counts are copied and cut to 16, the bits in a
// mask.
BOOL CCheckCombo::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, CFont* font, UINT firstShare,
                         const UINT* firstCount, const CString* firstItems, UINT secondShare,
                         const UINT* secondCount, const CString* secondItems) {
    m_pFont = font;
    m_nFirstShare = firstShare;
    m_nFirstCount = firstCount ? std::min<UINT>(*firstCount, kMaxItems) : 0;
    m_pFirstItems = firstItems;
    m_nSecondShare = secondShare;
    m_nSecondCount = secondCount ? std::min<UINT>(*secondCount, kMaxItems) : 0;
    m_pSecondItems = secondItems;
    ComputeWidths(rect.right - rect.left);
    if (!CWnd::Create(AfxRegisterWndClass(0), nullptr, style, rect, parent, id))
        return FALSE;
    SetFont(font, FALSE);
    m_nID = WORD(id);
    return TRUE;
}

// Sets the defaults for lines added later; existing lines keep their controls and places. A first
// share of 0 leaves the first items and the whole second-list setup unchanged.
bool CCheckCombo::SetParams(CFont* font, UINT firstShare, const UINT* firstCount, const CString* firstItems,
                            UINT secondShare, const UINT* secondCount, const CString* secondItems) {
    if (!m_hWnd)
        return false;
    m_pFont = font;
    m_nFirstShare = firstShare;
    if (firstShare != 0) {
        m_nFirstCount = firstCount ? std::min<UINT>(*firstCount, kMaxItems) : 0;
        m_pFirstItems = firstItems;
        m_nSecondShare = secondShare;
        if (secondShare != 0) {
            m_nSecondCount = secondCount ? std::min<UINT>(*secondCount, kMaxItems) : 0;
            m_pSecondItems = secondItems;
        }
    }
    CRect r;
    GetWindowRect(&r);
    ComputeWidths(r.Width());
    return true;
}

// Builds the first list, then the second, then the check box. m_nLines rises only at the end, so
// ValidLine rejects a line whose creation failed halfway.
int CCheckCombo::AddLine(LPCTSTR text, const UINT* firstCount, const CString* firstItems, const UINT* secondCount,
                         const CString* secondItems) {
    if (m_nLines >= kMaxLines)
        return -2;
    if (!m_hWnd)
        return -1;
    m_nID = WORD(GetDlgCtrlID());
    const int line = int(m_nLines);
    const UINT count1 = firstCount ? std::min<UINT>(*firstCount, kMaxItems) : m_nFirstCount;
    const UINT count2 = secondCount ? std::min<UINT>(*secondCount, kMaxItems) : m_nSecondCount;
    // The current lists and counts are one set for the whole control: ResetCombo and the position
    // lookups use those of the latest AddLine call, for whichever line.
    m_pCurFirstItems = firstItems ? firstItems : m_pFirstItems;
    m_pCurSecondItems = secondItems ? secondItems : m_pSecondItems;
    m_nCurFirstCount = count1;
    m_nCurSecondCount = count2;
    const int y = line * (m_nLineHeight + 1);
    const DWORD listStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL;
    if (m_nFirstShare && count1 && m_pCurFirstItems) {
        const CRect r(m_nCheckWidth + 1, y, m_nFirstWidth + m_nCheckWidth + 1,
                      y + m_nLineHeight * int(count1 + 1));
        if (!m_First[line].Create(listStyle, r, this, m_nID + 1 + UINT(line)))
            return -1;
        m_First[line].SetFont(m_pFont, FALSE);
        if (line == 0) {
            CRect closed;
            m_First[line].GetWindowRect(&closed);
            m_nLineHeight = std::max(closed.Height(), 1);
        }
        // Items with an empty mask are left out, so a list position is not an item index;
        // FirstItemAt and SecondItemAt convert it.
        for (UINT i = 0; i < count1; ++i)
            if (m_FirstMasks[line][i] != 0)
                m_First[line].AddString(m_pCurFirstItems[i]);
        m_First[line].SetCurSel(0);
        m_First[line].EnableWindow(FALSE);
        if (m_nSecondShare && count2 > 0 && m_pCurSecondItems) {
            const CRect r2(m_nCheckWidth + m_nFirstWidth + 2, y,
                           m_nSecondWidth + m_nCheckWidth + m_nFirstWidth + 2, y + m_nLineHeight * int(count2 + 1));
            if (!m_Second[line].Create(listStyle, r2, this, m_nID + 33 + UINT(line)))
                return -1;
            m_Second[line].SetFont(m_pFont, FALSE);
            for (UINT j = 0; j < count2; ++j)
                if (m_SecondMasks[line][j] != 0)
                    m_Second[line].AddString(m_pCurSecondItems[j]);
            m_Second[line].SetCurSel(0);
            m_Second[line].EnableWindow(FALSE);
        }
    }
    const CRect box(1, y + 1, m_nCheckWidth + 1, y + 1 + m_nLineHeight);
    // Ids run from base + 1 for first lists, + 17 for check boxes and + 33 for second lists.
    // OnCommand decodes the same offsets, and more than 16 lines would make them overlap.
    if (!m_Checks[line].Create(text, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTOCHECKBOX, box, this,
                               m_nID + 17 + UINT(line)))
        return -1;
    m_Checks[line].SetFont(m_pFont, FALSE);
    return int(++m_nLines);
}

// Bit j of masks[i] pairs first item i with second item j. The array needs m_nFirstCount entries.
// Call this before AddLine, which fills the lists by these masks; the line need not exist yet.
void CCheckCombo::SetRowMask(const WORD* masks, int line) {
    if (!masks || line < 0 || line >= kMaxLines)
        return;
    for (int i = 0; i < kMaxItems; ++i)
        m_FirstMasks[line][i] = UINT(i) < m_nFirstCount ? masks[i] : 0;
    for (int j = 0; j < kMaxItems; ++j) {
        // Turns the table round: bit i of second mask j records the same pair. First masks 1 and 3
        // give second masks 3 and 2, as second item 0 goes with both first items and item 1 with
        // the latter alone.
        WORD derived = 0;
        for (int i = 0; i < kMaxItems; ++i)
            if (m_FirstMasks[line][i] & (1u << j))
                derived = WORD(derived | (1u << i));
        m_SecondMasks[line][j] = derived;
    }
}

// A negative second item means there is no choice to match, so a first item with a non-empty mask
// is shown.
bool CCheckCombo::FirstShown(int line, int item, int secondItem) const {
    const WORD mask = m_FirstMasks[line][item];
    return secondItem < 0 ? mask != 0 : (secondItem < kMaxItems && (mask & (1u << secondItem)) != 0);
}

// Counts shown items up to the position. With second masks 3, 0, 2, position 1 is item 2. Position
// -1, from a list without a selection, gives -1.
int CCheckCombo::SecondItemAt(int line, int position) const {
    for (int j = 0, shown = 0; j < int(m_nCurSecondCount); ++j)
        if (m_SecondMasks[line][j] != 0 && shown++ == position)
            return j;
    return -1;
}

int CCheckCombo::ChosenSecond(int line) {
    if (!m_Second[line].m_hWnd)
        return -1;
    return SecondItemAt(line, m_Second[line].GetCurSel());
}

// Counts by the second list's present choice, so the result fits only a first list that was filled
// for that same choice.
int CCheckCombo::FirstItemAt(int line, int position) const {
    const int second = m_Second[line].m_hWnd ? SecondItemAt(line, m_Second[line].GetCurSel()) : -1;
    for (int i = 0, shown = 0; i < int(m_nCurFirstCount); ++i)
        if (FirstShown(line, i, second) && shown++ == position)
            return i;
    return -1;
}

void CCheckCombo::ResetCombo(int line, int secondIndex) {
    if (!ValidLine(line) || !m_First[line].m_hWnd || !m_pCurFirstItems)
        return;
    const int old = m_First[line].GetCurSel();
    m_First[line].ResetContent();
    for (int i = 0; i < int(m_nCurFirstCount); ++i)
        if (FirstShown(line, i, secondIndex))
            m_First[line].AddString(m_pCurFirstItems[i]);
    // The selection is kept by position, not by item. Old position 3 in a list that now has two
    // entries falls back to 0.
    m_First[line].SetCurSel(old >= 0 && old < m_First[line].GetCount() ? old : 0);
}

// Takes item indices, not list positions. The second list is set first because its choice decides
// what the first list holds.
void CCheckCombo::SetTwoComboInd(int line, int firstIndex, int secondIndex) {
    if (!ValidLine(line))
        return;
    int second = -1;
    if (m_Second[line].m_hWnd && secondIndex >= 0 && secondIndex < kMaxItems) {
        int position = 0;
        for (int j = 0; j < secondIndex; ++j)
            position += m_SecondMasks[line][j] != 0;
        // Selecting from code sends no CBN_SELCHANGE, so OnCommand does not run and the first list
        // must be refilled here.
        m_Second[line].SetCurSel(position);
        ResetCombo(line, secondIndex);
        second = secondIndex;
    }
    if (m_First[line].m_hWnd && firstIndex >= 0 && firstIndex < kMaxItems) {
        int position = 0;
        for (int i = 0; i < firstIndex; ++i)
            position += FirstShown(line, i, second);
        m_First[line].SetCurSel(position);
    }
}

void CCheckCombo::GetTwoComboInd(int line, int& firstIndex, int& secondIndex) {
    firstIndex = secondIndex = -1;
    if (!ValidLine(line))
        return;
    if (m_Second[line].m_hWnd)
        secondIndex = ChosenSecond(line);
    if (m_First[line].m_hWnd)
        firstIndex = FirstItemAt(line, m_First[line].GetCurSel());
}

int CCheckCombo::GetCheck(int line) {
    return ValidLine(line) ? m_Checks[line].GetCheck() : 0;
}

void CCheckCombo::SetCheck(int line, int state) {
    if (!ValidLine(line))
        return;
    m_Checks[line].SetCheck(state);
    // Setting the tick from code sends no click, so the lists are updated directly.
    OnCheck(line);
}

// Gives a raw list position, not an item index. A missing list gives 0, a list without a selection
// -1.
int CCheckCombo::GetComboCurSel(int line) {
    return ValidLine(line) && m_First[line].m_hWnd ? m_First[line].GetCurSel() : 0;
}

int CCheckCombo::GetComboCurSel2(int line) {
    return ValidLine(line) && m_Second[line].m_hWnd ? m_Second[line].GetCurSel() : 0;
}

void CCheckCombo::SetComboCurSel(int line, BYTE position) {
    if (ValidLine(line) && m_First[line].m_hWnd)
        m_First[line].SetCurSel(position);
}

void CCheckCombo::SetComboCurSel2(int line, BYTE position) {
    if (ValidLine(line) && m_Second[line].m_hWnd)
        m_Second[line].SetCurSel(position);
}

// Lists are usable when the window is enabled, the line is ticked, lists are switched on and there
// is more than one entry to choose from.
void CCheckCombo::OnCheck(int line) {
    if (!ValidLine(line))
        return;
    const bool on = IsWindowEnabled() && m_Checks[line].GetCheck() && m_bListsEnabled;
    for (CComboBox* list : {&m_First[line], &m_Second[line]})
        if (list->m_hWnd)
            list->EnableWindow(on && list->GetCount() > 1);
}

void CCheckCombo::SetChecksEnable(bool enable) {
    for (int line = 0; line < int(m_nLines); ++line)
        m_Checks[line].EnableWindow(enable);
}

void CCheckCombo::EnableCheck(int line, bool enable) {
    if (ValidLine(line))
        m_Checks[line].EnableWindow(enable);
}

BOOL CCheckCombo::IsCheckEnabled(int line) {
    return ValidLine(line) ? m_Checks[line].IsWindowEnabled() : FALSE;
}

void CCheckCombo::SetComboEnable(bool enable) {
    if (bool(m_bListsEnabled) == enable)
        return;
    m_bListsEnabled = enable;
    for (int line = 0; line < int(m_nLines); ++line)
        OnCheck(line);
}

// Children are switched one by one so that they also look disabled; disabling the window alone
// would just block their input. Enabling also turns on boxes that EnableCheck had switched off.
BOOL CCheckCombo::EnableWindow(BOOL enable) {
    SetChecksEnable(enable);
    const BOOL result = CWnd::EnableWindow(enable);
    for (int line = 0; line < int(m_nLines); ++line)
        for (CComboBox* list : {&m_First[line], &m_Second[line]})
            if (list->m_hWnd)
                list->EnableWindow(enable == 1 && m_Checks[line].GetCheck() && m_bListsEnabled &&
                                   list->GetCount() > 1);
    return result;
}

void CCheckCombo::ResetContent() {
    // Goes through all 16 slots, not just m_nLines, since a failed AddLine can leave a list in an
    // uncounted slot. Masks and line height are kept.
    for (int line = 0; line < kMaxLines; ++line)
        for (CWnd* w : {static_cast<CWnd*>(&m_Checks[line]), static_cast<CWnd*>(&m_First[line]),
                        static_cast<CWnd*>(&m_Second[line])})
            if (w->m_hWnd)
                w->DestroyWindow();
    m_nLines = 0;
}

void CCheckCombo::SetScrollWnd() {
    CRect own;
    GetWindowRect(&own);
    m_nContentWidth = m_nContentHeight = 0;
    for (int line = 0; line < int(m_nLines); ++line)
        for (CWnd* w : {static_cast<CWnd*>(&m_Checks[line]), static_cast<CWnd*>(&m_First[line]),
                        static_cast<CWnd*>(&m_Second[line])})
            if (w->m_hWnd) {
                CRect r;
                w->GetWindowRect(&r);
                m_nContentWidth = std::max(m_nContentWidth, int(r.right - own.left));
                m_nContentHeight = std::max(m_nContentHeight, int(r.bottom - own.top));
            }
    int width = own.Width(), height = own.Height();
    // A scroll bar takes room from the other direction, so overflow in width adds height and the
    // reverse. The second test sees the grown height: window 200 by 100, content 230 by 110 and a
    // bar of 17 give height 121, and the width stays 200.
    if (m_nContentWidth > width)
        height += ::GetSystemMetrics(SM_CYHSCROLL) + 4;
    if (m_nContentHeight > height)
        width += ::GetSystemMetrics(SM_CXVSCROLL) + 4;
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CCheckCombo::DeflateHeight() {
    CRect own;
    GetWindowRect(&own);
    int lowest = 0;
    for (int line = 0; line < int(m_nLines); ++line)
        if (m_Checks[line].m_hWnd) {
            CRect r;
            m_Checks[line].GetWindowRect(&r);
            lowest = std::max(lowest, int(r.bottom - own.top));
        }
    // Without lines, lowest stays 0 and the size is kept; the window is made lower here but not
    // higher.
    if (lowest > 0 && lowest < own.Height())
        SetWindowPos(nullptr, 0, 0, own.Width(), lowest, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CCheckCombo::OnCommand(WPARAM w, LPARAM l) {
    const int id = LOWORD(w), code = HIWORD(w);
    const int base = m_nID;
    CWnd* parent = GetParent();
    // The parent gets the child's id with code 0. Posting lets this handler finish with the lists
    // before the parent reacts.
    auto post = [&] {
        if (parent)
            parent->PostMessage(WM_COMMAND, WPARAM(id), 0);
    };
    if (id >= base + 17 && id < base + 17 + int(m_nLines)) {
        OnCheck(id - base - 17);
        post();
    } else if (id >= base + 1 && id < base + 1 + int(m_nLines) && code == int(CBN_SELCHANGE)) {
        post();
    } else if (id >= base + 33 && id < base + 33 + int(m_nLines) && code == int(CBN_SELCHANGE)) {
        const int line = id - base - 33;
        // The refill comes before OnCheck, which counts the entries: a first list cut to one entry
        // gets disabled.
        ResetCombo(line, ChosenSecond(line));
        OnCheck(line);
        post();
    }
    return CWnd::OnCommand(w, l);
}

// ---- CComboDrv ------------------------------------------------------------------

BOOL CComboDrv::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CComboBox::Create(style, rect, parent, id))
        return FALSE;
    LoadStorageCards(0, nullptr);
    return TRUE;
}

// Appends to what the list already holds. A card is skipped if its name contains the exclude text,
// not just if it equals it.
void CComboDrv::LoadStorageCards(BYTE, LPCTSTR exclude) {
    CArray<CString, CString> cards;
    CL::GetStorageCardS(&cards);
    const CString excluded(exclude ? exclude : u"");
    for (INT_PTR i = 0; i < cards.GetSize(); ++i)
        if (excluded.IsEmpty() || cards[i].Find(excluded) < 0)
            AddString(cards[i]);
}

void CComboDrv::SetSelection(const CString& path) {
    if (GetCount() <= 0)
        return;
    // The card part: up to the second backslash, at most 31 characters.
    int end = path.Find(u'\\', 1);
    // The search began at 1 to pass the leading backslash: \Card\data ends at 5 and gives \Card.
    // Without a second backslash the whole path is the card.
    if (end < 0)
        end = path.GetLength();
    const CString card = path.Left(std::min(end, kMaxCardName));
    for (int i = 0; i < GetCount(); ++i) {
        CString entry;
        GetLBText(i, entry);
        if (entry.CompareNoCase(card) == 0) {
            SetCurSel(i);
            return;
        }
    }
}

void CComboDrv::GetSelection(CString& out) const {
    out.Empty();
    const int selected = GetCurSel();
    if (selected >= 0)
        GetLBText(selected, out);
}
