// CEditFloat: fixed-point numeric entry with arrows, sign and keypad button.
#include "EditFloat.h"

#include "CL.h"
#include "WidgetMessages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

// Implements a numeric entry made of a whole and an optional fraction edit, with painted arrows, a
// clickable sign and an optional keypad button. SetPreCreateParam must come before Create, which
// measures and places everything from the stored settings. The digits live in the texts of the
// edits and the sign in m_nSign; GetData and SetData convert them to and from one integer scaled
// by ten to the number of fraction digits. An arrow press fixes a step in GetDltVal, AddDltVal
// applies it, and a timer repeats it until the button is released or nothing changes.
// SendChangeMessage tells the parent.
IMPLEMENT_DYNAMIC(CEditFloat, CWnd)

BEGIN_MESSAGE_MAP(CEditFloat, CWnd)
    ON_WM_DESTROY()
    ON_WM_CLOSE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_SHOWWINDOW()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
    ON_EN_CHANGE(CEditFloat::kWholeEdit, &CEditFloat::OnChangeEditP)
    ON_EN_CHANGE(CEditFloat::kFractionEdit, &CEditFloat::OnChangeEditM)
    ON_COMMAND(CEditFloat::kKeypadButton, &CEditFloat::OnBtnKeyBrd)
END_MESSAGE_MAP()

namespace {

// Digits measured for the edits' widths.
constexpr const char16_t* kMeasure = u"234567892345678923456789";

// Works in 64 bits so that products with a digit count's scale do not overflow an int. Pow10(0) is
// 1, which makes a control without a fraction need no special case in GetData.
std::int64_t Pow10(UINT n) {
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

CEditFloat::CEditFloat() {
    m_Pen.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_WINDOWTEXT));
}

CEditFloat::~CEditFloat() {
    KillEFTimer();
    if (m_hWnd)
        DestroyWindow();
    // Covers a control whose window was never created. After DestroyWindow the children are
    // already gone and their pointers null, so this then does nothing.
    DestroyAll();
}

// ---- creation -------------------------------------------------------------------

CEditFloat* CEditFloat::Build(CWnd* parent, CEditFloat** result, CFont* font, bool keypad) {
    // A control already in *result is kept, so a second call builds nothing. The pointer is stored
    // before the window is created and stays set even if Create fails later.
    if (!parent || !parent->m_hWnd || !result || *result)
        return nullptr;
    auto* control = new CEditFloat;
    CL::_CHECK_MEM(control, 0);
    control->m_pFont = font;
    control->m_bKeypad = keypad;
    *result = control;
    return control;
}

void CEditFloat::SetParam(CWnd* parent, CEditFloat** result, CWnd& label, UINT wholeDigits, UINT fractionDigits,
                          UINT id, int x, CFont* font, bool keypad, bool isSigned, int flags, int margin) {
    CEditFloat* control = Build(parent, result, font, keypad);
    if (!control)
        return;
    CRect r;
    if (label.m_hWnd) {
        label.GetWindowRect(&r);
        parent->ScreenToClient(&r);
    }
    // Placement 2 anchors the control 3 pixels left of the label, the other placements 3 pixels
    // right of it. A positive x replaces only the horizontal place.
    POINT anchor{(flags & 3) == 2 ? r.left - 3 : r.right + 3, r.top};
    if (x > 0)
        anchor.x = x;
    // The keypad dialog shows this caption as its title.
    if (keypad && label.m_hWnd)
        label.GetWindowText(control->m_strCaption);
    control->SetPreCreateParam(anchor, wholeDigits, fractionDigits, isSigned, flags, margin);
    if (control->Create(parent, int(id)))
        control->ShowWindow(SW_SHOW);
}

void CEditFloat::SetParamL(CWnd* parent, CEditFloat** result, CWnd& label, UINT wholeDigits, UINT fractionDigits,
                           UINT id, int x, CFont* font, bool keypad, bool isSigned, int margin) {
    SetParam(parent, result, label, wholeDigits, fractionDigits, id, x, font, keypad, isSigned, 3, margin);
}

void CEditFloat::SetParamLT(CWnd* parent, CEditFloat** result, POINT point, UINT wholeDigits, UINT fractionDigits,
                            UINT id, CFont* font, bool keypad, bool isSigned, int margin) {
    CEditFloat* control = Build(parent, result, font, keypad);
    if (!control)
        return;
    if (keypad)
        control->m_strCaption = u"Ред";
    // Placement 2 ends the number at the given point, and the 4 leaves the arrows out. A keypad
    // button, if there is one, extends past the point.
    control->SetPreCreateParam(point, wholeDigits, fractionDigits, isSigned, 2 | 4, margin);
    if (control->Create(parent, int(id)))
        control->ShowWindow(SW_SHOW);
}

void CEditFloat::SetPreCreateParam(POINT anchor, UINT wholeDigits, UINT fractionDigits, bool isSigned, int flags,
                                   int margin) {
    m_nAnchorX = anchor.x;
    m_nAnchorY = anchor.y;
    // Limited to what one 32-bit value holds.
    m_nCountM = std::min(fractionDigits, kMaxFractionDigits);
    // The fraction gets its digits first and the whole part what remains of kMaxDigits.
    m_nCountP = std::min(wholeDigits, kMaxDigits - m_nCountM);
    m_bSigned = isSigned;
    // The two low bits of flags are the placement and bit 2 suppresses the arrows, so 6 means
    // placement 2 without arrows.
    m_nPlacement = flags & 3;
    m_nNoArrows = flags & 4;
    m_nMargin = margin;
}

BOOL CEditFloat::Create(CWnd* parent, int id) {
    if (!parent || !parent->m_hWnd)
        return FALSE;
    {
        CClientDC dc(parent);
        if (!m_pFont)
            m_pFont = parent->GetFont();
        CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
        const CString digits(kMeasure);
        m_szWhole = dc.GetTextExtent(digits.Left(int(m_nCountP)));
        m_szFraction = m_nCountM ? dc.GetTextExtent(digits.Left(int(m_nCountM))) : CSize(0, 0);
        m_szPoint = m_nCountM ? dc.GetTextExtent(CString(u".")) : CSize(0, 0);
        m_szSign = m_bSigned ? dc.GetTextExtent(CString(u"+")) : CSize(0, 0);
        // Without whole digits the measured string is empty, yet the arrows and the window take
        // their height from the whole part, so a real digit supplies it.
        if (m_nCountP == 0)
            m_szWhole.cy = dc.GetTextExtent(CString(u"0")).cy;
        if (old)
            dc.SelectObject(old);
    }
    m_szWhole.cx += 4;
    // The layer's edits keep 2 pixels on each side: one more than the
    // instrument's keeps a full fraction in view.
    if (m_nCountM)
        m_szFraction.cx += 4;
    m_nArrowWidth = 21;
    // Half the control's height. Text 16 pixels high with a margin of 2 gives 10, so the window is
    // 20 high and each arrow gets one half.
    m_nArrowHeight = m_nMargin + m_szWhole.cy / 2;
    m_nArrowX = m_szSign.cx + m_szWhole.cx + m_szPoint.cx + m_szFraction.cx;

    const int arrows = m_nNoArrows ? 0 : m_nArrowWidth;
    // By default the anchor is where the whole part ends. Take sign 8, whole 40, point 4, fraction
    // 24, arrows 21 and anchor 100: the control spans 52 to 149. Placement 2 shifts it to 3 to
    // 100, ending at the anchor, and placement 3 to 100 to 197, starting there. The 21 pixels of a
    // keypad are added on the right in each case.
    CRect r(m_nAnchorX - m_szWhole.cx - m_szSign.cx, m_nAnchorY,
            m_nAnchorX + arrows + m_szPoint.cx + m_szFraction.cx + (m_bKeypad ? 21 : 0),
            m_nAnchorY + 2 * m_nArrowHeight);
    if (m_nPlacement == 2)
        r.OffsetRect(-(arrows + m_szPoint.cx + m_szFraction.cx), 0);
    else if (m_nPlacement == 3)
        r.OffsetRect(m_szSign.cx + m_szWhole.cx, 0);
    if (!CWnd::Create(AfxRegisterWndClass(0), u"", WS_CHILD | (m_bBorder ? WS_BORDER : 0), r, parent, UINT(id)))
        return FALSE;
    SetFont(m_pFont, FALSE);

    const int x = m_nArrowX + 2;
    // Without arrows both rectangles have no width, so they are neither painted nor hit, but their
    // left edge still places the separator line.
    m_rcUp = CRect(x, 0, x + arrows, m_nArrowHeight - 1);
    m_rcDown = CRect(x, m_nArrowHeight, x + arrows, 2 * m_nArrowHeight - 1);

    // A failed edit does not stop the rest from being created. The result is then FALSE although
    // the control's own window exists, and the SetParam functions leave it hidden. A keypad button
    // that fails does not count.
    bool ok = true;
    if (m_nCountM) {
        m_pEditM = new CEdit;
        CL::_CHECK_MEM(m_pEditM, 0);
        const int left = m_szSign.cx + m_szWhole.cx + m_szPoint.cx;
        if (m_pEditM->Create(WS_CHILD | WS_VISIBLE | ES_NUMBER | ES_MULTILINE | ES_CENTER,
                             CRect(left, m_nMargin, left + m_szFraction.cx, m_nMargin + m_szFraction.cy), this,
                             kFractionEdit)) {
            m_pEditM->LimitText(int(m_nCountM));
            m_pEditM->SetFont(m_pFont, FALSE);
        } else {
            ok = false;
        }
    }
    m_pEditP = new CEdit;
    CL::_CHECK_MEM(m_pEditP, 0);
    if (m_pEditP->Create(WS_CHILD | WS_VISIBLE | ES_NUMBER | ES_MULTILINE | ES_RIGHT,
                         CRect(m_szSign.cx, m_nMargin, m_szSign.cx + m_szWhole.cx, m_nMargin + m_szWhole.cy), this,
                         kWholeEdit)) {
        m_pEditP->LimitText(int(m_nCountP));
        m_pEditP->SetFont(m_pFont, FALSE);
    } else {
        ok = false;
    }
    if (m_bKeypad) {
        m_pKeypad = new CBitmapBtn;
        CL::_CHECK_MEM(m_pKeypad, 0);
        CRect client;
        GetClientRect(&client);
        if (m_pKeypad->Create(u" ", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                              CRect(client.right - 21, -1, client.right, client.bottom), this, kKeypadButton))
            m_pKeypad->SetBitmapBtn(kKeypadPicture, kKeypadPictureOff);
    }
    return ok;
}

// ---- value ----------------------------------------------------------------------

UINT CEditFloat::ParseDigits(const CString& text, UINT maxDigits) {
    // Reads leading digits only and stops at the first other character or after maxDigits: 12a3
    // gives 12, and an empty text gives 0. Sums above 32 bits are capped.
    std::uint64_t v = 0;
    UINT n = 0;
    for (int i = 0; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9' && n < maxDigits; ++i, ++n)
        v = v * 10 + std::uint64_t(text[i] - u'0');
    return UINT(std::min<std::uint64_t>(v, 0xFFFFFFFFu));
}

UINT CEditFloat::GetValue(CEdit* edit) {
    // A control without a fraction has no fraction edit, and its value then reads as 0.
    if (!edit || !edit->m_hWnd)
        return 0;
    CString text;
    edit->GetWindowText(text);
    return ParseDigits(text, edit == m_pEditM ? m_nCountM : m_nCountP);
}

UINT CEditFloat::GetValueP() {
    return GetValue(m_pEditP);
}

UINT CEditFloat::GetValueM() {
    return GetValue(m_pEditM);
}

// The fraction read as if padded with zeros on the right to its digits.
UINT CEditFloat::FractionPadded() {
    if (!m_pEditM || !m_pEditM->m_hWnd || m_nCountM == 0)
        return 0;
    CString text;
    m_pEditM->GetWindowText(text);
    // The digits are counted rather than derived from the value, because leading zeros matter:
    // with three fraction digits, 5 means 500 but 05 means 050.
    UINT typed = 0;
    while (int(typed) < text.GetLength() && typed < m_nCountM && text[int(typed)] >= u'0' &&
           text[int(typed)] <= u'9')
        ++typed;
    // With three fraction digits, 5 has one digit typed and gives 5 * 100 = 500; 05 has two and
    // gives 5 * 10 = 50. An empty text gives 0.
    return UINT(std::int64_t(ParseDigits(text, m_nCountM)) * Pow10(m_nCountM - typed));
}

void CEditFloat::SetEditTEXT_P(UINT value) {
    if (!m_pEditP || !m_pEditP->m_hWnd)
        return;
    CString text;
    text.Format(u"%d", int(value));
    // Keeps the low digits when the value is too long: 1234 in three digits becomes 234.
    if (text.GetLength() > int(m_nCountP))
        text = text.Right(int(m_nCountP));
    m_pEditP->SetWindowText(text);
}

void CEditFloat::SetEditTEXT_M(UINT value) {
    if (!m_pEditM || !m_pEditM->m_hWnd)
        return;
    CString text;
    // Pads to eight digits and then keeps the last m_nCountM, so 5 with three fraction digits
    // becomes 005. This holds for fractions of up to eight digits.
    text.Format(u"%.8d", int(value));
    m_pEditM->SetWindowText(text.Right(int(m_nCountM)));
}

// Takes the value in units of the last fraction digit: with two fraction digits, -1234 gives sign
// -1, whole 12 and fraction 34. The magnitude is taken in 64 bits because INT_MIN has no positive
// int. An unsigned control drops the sign.
void CEditFloat::SetData(int value) {
    const std::int64_t magnitude = std::llabs(std::int64_t(value));
    const std::int64_t scale = Pow10(m_nCountM);
    std::int64_t whole = magnitude / scale;
    const std::int64_t fraction = magnitude % scale;
    // Without a fraction the value is the whole part itself, so its limits apply directly, and the
    // result becomes the text OnChangeEditP can fall back to.
    if (m_nCountM == 0) {
        whole = std::clamp<std::int64_t>(whole, m_nMin, m_nMax);
        m_nLastP = int(whole);
    }
    if (m_bSigned)
        m_nSign = value < 0 ? -1 : 1;
    SetEditTEXT_P(UINT(whole));
    SetEditTEXT_M(UINT(fraction));
    if (m_hWnd)
        Invalidate(FALSE);
}

// The inverse of SetData: whole 12 and a typed fraction of 5 with two fraction digits give 1200 +
// 50 = 1250, negated if the sign is minus. The result is held within the int range.
int CEditFloat::GetData() {
    const std::int64_t v = std::int64_t(GetValueP()) * Pow10(m_nCountM) + FractionPadded();
    const std::int64_t signedValue = m_bSigned ? v * m_nSign : v;
    return int(std::clamp<std::int64_t>(signedValue, INT_MIN, INT_MAX));
}

void CEditFloat::SetValueP(UINT value) {
    SetEditTEXT_P(std::clamp(value, m_nMin, m_nMax));
}

void CEditFloat::SetValueM(UINT value) {
    SetEditTEXT_M(value);
}

// Only stores the limits; the text on display stays as it is until it is next set, typed or
// stepped. The minimum must not exceed the maximum, because SetValueP and SetData pass both to
// std::clamp.
void CEditFloat::SetMinMaxP(UINT minimum, UINT maximum) {
    m_nMin = minimum;
    m_nMax = maximum;
}

void CEditFloat::SetBorder(bool border) {
    // Before creation the flag is merely kept for Create; on a live window the style is changed at
    // once and the frame recalculated.
    m_bBorder = border;
    if (m_hWnd)
        ModifyStyle(border ? 0 : WS_BORDER, border ? WS_BORDER : 0, SWP_FRAMECHANGED);
}

void CEditFloat::SetEnableWindows(BOOL enable) {
    if (m_hWnd)
        EnableWindow(enable);
    for (CWnd* w : {static_cast<CWnd*>(m_pEditP), static_cast<CWnd*>(m_pEditM), static_cast<CWnd*>(m_pKeypad)})
        if (w && w->m_hWnd)
            w->EnableWindow(enable);
    if (m_hWnd)
        Invalidate();
}

void CEditFloat::SendChangeMessage() {
    if (!m_hWnd)
        return;
    // Imitates the EN_CHANGE of a plain edit, with this control's id and handle, so the parent can
    // handle it like one. It is sent, not posted: the parent's handler has finished when this
    // returns.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, WPARAM((EN_CHANGE << 16) | (UINT(GetDlgCtrlID()) & 0xFFFF)),
                            LPARAM(m_hWnd));
}

// ---- commands -------------------------------------------------------------------

BOOL CEditFloat::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w), code = HIWORD(w);
    // Losing the focus records the edit as well, so m_nFocused keeps naming the last edit used and
    // the arrows still know which part to step.
    if ((code == EN_SETFOCUS || code == EN_KILLFOCUS) && (id == kWholeEdit || id == kFractionEdit))
        m_nFocused = int(id);
    return CWnd::OnCommand(w, l);
}

void CEditFloat::OnChangeEditP() {
    const UINT typed = GetValueP();
    CString text;
    if (m_pEditP)
        m_pEditP->GetWindowText(text);
    // The text is parsed in full and again up to the digit limit; a difference means too many
    // digits. The character test catches what parsing would silently stop at.
    const bool digitsOnly = ParseDigits(text, UINT(text.GetLength())) == typed &&
                            std::all_of(text.GetString(), text.GetString() + text.GetLength(),
                                        [](char16_t c) { return c >= u'0' && c <= u'9'; });
    if (digitsOnly && typed <= m_nMax) {
        // A value below the minimum is let through, since it may be the start of a longer one:
        // with a minimum of 10, typing 25 passes through 2. It is just not remembered as the last
        // good value.
        if (typed >= m_nMin)
            m_nLastP = int(typed);
        SendChangeMessage();
        return;
    }
    // Above the maximum, or pasted text that is not digits.
    if (!m_pEditP)
        return;
    if (m_pEditP->CanUndo()) {
        m_pEditP->Undo();
        return;
    }
    SetEditTEXT_P(UINT(m_nLastP));
    SendChangeMessage();
}

void CEditFloat::OnChangeEditM() {
    CString text;
    if (m_pEditM)
        m_pEditM->GetWindowText(text);
    CString digits;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] >= u'0' && text[i] <= u'9')
            digits += text[i];
    if (digits != text) {
        // Pasted text that is not digits keeps its digits only.
        m_pEditM->SetWindowText(digits.Left(int(m_nCountM)));
        return;
    }
    SendChangeMessage();
}

void CEditFloat::OnBtnKeyBrd() {
    CWnd* parent = GetParent();
    if (!parent)
        return;
    // Either window may run the keypad, so both are told. If both pass it to the same CDlgKeysEF,
    // the second OpenFor finds it open and returns -1.
    if (CWnd* grandparent = parent->GetParent())
        grandparent->PostMessage(WM_EDITFLOAT_KEYPAD, 0, LPARAM(this));
    parent->PostMessage(WM_EDITFLOAT_KEYPAD, 0, LPARAM(this));
}

// ---- arrows ---------------------------------------------------------------------

void CEditFloat::GetDltVal(int direction) {
    // Derives the step from the selected digit. It starts at 0 so that each early return below
    // leaves no step, which AddDltVal refuses.
    m_nStep = 0;
    CEdit* edit = FocusedEdit();
    int start = 0, end = 0;
    if (edit && edit->m_hWnd)
        edit->GetSel(start, end);
    // A bare caret selects no digit, so the first digit of the whole part is selected and stepped
    // instead, even if the caret was in the fraction.
    if (!edit || !edit->m_hWnd || start == end) {
        if (!m_pEditP || !m_pEditP->m_hWnd)
            return;
        m_pEditP->SetSel(0, 1);
        m_pEditP->SetFocus();
        m_nFocused = kWholeEdit;
        edit = m_pEditP;
        start = 0;
    }
    int exponent;
    if (m_nFocused == int(kFractionEdit)) {
        if (m_nCountM == 0)
            return;
        // A fixed fraction step, where set, overrides the selected digit.
        if (m_nDiscretM != 0) {
            m_nStep = direction * m_nDiscretM;
            return;
        }
        // Fraction digits count from the left, so their weight depends on m_nCountM and not on the
        // text length: the first of three digits is worth 100 thousandths.
        exponent = int(m_nCountM) - start - 1;
    } else {
        if (m_nCountP == 0)
            return;
        // Whole digits count from the right: in 1234 the digit at index 1 has exponent 4 - 1 - 1 =
        // 2, a step of 100. An empty text gives -1, which the clamp below turns into a step of 1.
        exponent = edit->GetWindowTextLength() - start - 1;
    }
    m_nStep = direction * int(Pow10(UINT(std::clamp(exponent, 0, int(kMaxDigits) - 1))));
}

BOOL CEditFloat::AddToWhole(int step) {
    const std::int64_t v = GetValueP();
    const std::int64_t limit = std::min<std::int64_t>(Pow10(m_nCountP) - 1, m_nMax);
    std::int64_t next = v + step;
    if (step > 0) {
        // Three digits, a maximum of 500 and 450 + 100 overshoot the maximum and stop at 500. Two
        // digits with that maximum and 95 + 10 only outgrow the digits, so 95 stays.
        if (next > limit)
            next = next > std::int64_t(m_nMax) ? limit : v; // beyond the digits only: unchanged
    } else if (next < std::int64_t(m_nMin)) {
        if (m_nCountM > 0 && m_pEditM && m_pEditM->m_hWnd) {
            // The step moves into the first fraction digit.
            m_pEditM->SetSel(0, 1);
            m_pEditM->SetFocus();
            m_nFocused = kFractionEdit;
            // Both m_nStep and m_nFocused now name the fraction, so the timer goes on there. With
            // a minimum of 5, stepping 5.25 down by 1 takes a tenth instead and gives 5.15.
            m_nStep = -int(Pow10(m_nCountM - 1));
            return AddToFraction(m_nStep);
        }
        next = m_nMin;
    }
    // No change returns FALSE, which ends the repeat.
    if (next == v)
        return FALSE;
    SetEditTEXT_P(UINT(next));
    return TRUE;
}

BOOL CEditFloat::AddToFraction(int step) {
    const std::int64_t v = FractionPadded();
    const std::int64_t scale = Pow10(m_nCountM);
    const std::int64_t whole = GetValueP();
    const std::int64_t sum = v + step;
    std::int64_t next = sum;
    std::int64_t nextWhole = whole;
    if (sum > scale - 1) {
        // Carry into the whole part, within its digits and its maximum.
        if (m_nCountP == 0 || whole + 1 >= Pow10(m_nCountP) || whole + 1 > std::int64_t(m_nMax))
            return FALSE;
        nextWhole = whole + 1;
        next = sum % scale;
    } else if (sum < 0) {
        // Borrow from the whole part, not below its minimum.
        if (whole < 1 || whole - 1 < std::int64_t(m_nMin))
            return FALSE;
        nextWhole = whole - 1;
        next = ((scale + sum) % scale + scale) % scale;
    }
    if (next == v && nextWhole == whole)
        return FALSE;
    if (nextWhole != whole)
        SetEditTEXT_P(UINT(nextWhole));
    SetEditTEXT_M(UINT(next));
    return TRUE;
}

BOOL CEditFloat::AddDltVal() {
    const bool fraction = m_nFocused == int(kFractionEdit);
    if ((fraction ? m_nCountM : m_nCountP) == 0 || m_nStep == 0)
        return FALSE;
    // The edit and its selection are noted first: writing the new text can lose the selection, and
    // AddToWhole may move the focus to the fraction.
    CEdit* before = FocusedEdit();
    int start = 0, end = 0;
    if (before && before->m_hWnd)
        before->GetSel(start, end);
    const BOOL changed = fraction ? AddToFraction(m_nStep) : AddToWhole(m_nStep);
    if (!changed)
        return FALSE;
    SendChangeMessage();
    // The selection stays on the digit being stepped.
    if (CEdit* edit = FocusedEdit(); edit && edit->m_hWnd) {
        // When the step has moved into the fraction, the old positions belong to another edit, so
        // its first digit is selected, the one now stepped.
        if (edit == before)
            edit->SetSel(start, end);
        else
            edit->SetSel(0, 1);
    }
    return TRUE;
}

void CEditFloat::StartEFTimer() {
    m_nRepeat = 0;
    m_nTimer = SetTimer(kRepeatTimer, kRepeatMs);
}

void CEditFloat::KillEFTimer() {
    if (m_nTimer && m_hWnd)
        KillTimer(kRepeatTimer);
    m_nTimer = 0;
}

void CEditFloat::StopAddDltVal() {
    m_nStep = 0;
    m_bPressed = 0;
    KillEFTimer();
    if (m_hWnd)
        Invalidate(FALSE);
}

void CEditFloat::OnLButtonDown(UINT flags, CPoint p) {
    // A click on the sign strip flips the sign and leaves the digits alone.
    if (m_bSigned && p.x <= m_szSign.cx + 1) {
        m_nSign = -m_nSign;
        Invalidate(FALSE);
        SendChangeMessage();
        return;
    }
    CRect up(m_rcUp), down(m_rcDown);
    up.DeflateRect(1, 1);
    down.DeflateRect(1, 1);
    int direction = 0;
    if (up.PtInRect(p))
        direction = 1;
    else if (down.PtInRect(p))
        direction = -1;
    if (direction == 0) {
#ifdef Q5_DESKTOP
        if (CWnd* parent = GetParent())
            parent->PostMessage(WM_LIST_REPAINT, 0, 0);
#endif
        CWnd::OnLButtonDown(flags, p);
        return;
    }
    GetDltVal(direction);
    // The repeat starts only if the first step changed something, so a press at a limit neither
    // starts the timer nor shows the arrow as pressed.
    if (AddDltVal()) {
        StartAddDltVal();
        m_bPressed = direction > 0 ? 1 : 2;
        Invalidate(FALSE);
    }
}

void CEditFloat::OnTimer(UINT_PTR id) {
    if (id != kRepeatTimer) {
        CWnd::OnTimer(id);
        return;
    }
    ++m_nRepeat;
    // The cap ends a repeat even if the release of the button does not reach this window.
    if (m_nRepeat <= kMaxRepeats && AddDltVal())
        return;
    StopAddDltVal();
}

void CEditFloat::OnLButtonUp(UINT flags, CPoint p) {
    if (m_nTimer)
        StopAddDltVal();
    CWnd::OnLButtonUp(flags, p);
}

void CEditFloat::OnShowWindow(BOOL show, UINT status) {
    if (m_hWnd)
        CWnd::OnShowWindow(show, status);
}

// ---- painting -------------------------------------------------------------------

void CEditFloat::PaintArrow(CDC& dc, const CRect& r, bool up, bool pressed, COLORREF background) {
    // Without arrows the rectangle has no width and there is nothing to draw.
    if (r.Width() <= 0)
        return;
    const COLORREF ink = ::GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF fill = pressed ? ink : background;
    const COLORREF triangle = pressed ? background : ink;
    dc.FillSolidRect(&r, fill);
    // The triangle is scaled to its box: 21 by 9 pixels gives min(3, 5) = 3, so it is 3 high and 6
    // wide.
    const int h = std::min(r.Height() / 3, r.Width() / 4);
    const int x = (r.left + r.right) / 2 - 1;
    POINT points[3];
    if (up)
        points[0] = {x, r.top + h}, points[1] = {x - h, r.top + 2 * h}, points[2] = {x + h, r.top + 2 * h};
    else
        points[0] = {x, r.bottom - h - 1}, points[1] = {x - h, r.bottom - 2 * h - 1},
        points[2] = {x + h, r.bottom - 2 * h - 1};
    CPen pen(PS_SOLID, 1, triangle);
    CBrush brush(triangle);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    dc.Polygon(points, 3);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}

void CEditFloat::PaintUP(CDC& dc) {
    const COLORREF background = ::GetSysColor(IsWindowEnabled() ? COLOR_WINDOW : COLOR_BTNFACE);
    PaintArrow(dc, m_rcUp, true, m_bPressed == 1, background);
}

void CEditFloat::PaintDN(CDC& dc) {
    const COLORREF background = ::GetSysColor(IsWindowEnabled() ? COLOR_WINDOW : COLOR_BTNFACE);
    PaintArrow(dc, m_rcDown, false, m_bPressed == 2, background);
}

void CEditFloat::OnPaint() {
    CPaintDC dc(this);
    const bool enabled = IsWindowEnabled();
    const COLORREF background = ::GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    // Enabling or disabling the control alone does not change the state of its edits, so each
    // paint brings them into line.
    for (CWnd* edit : {static_cast<CWnd*>(m_pEditP), static_cast<CWnd*>(m_pEditM)})
        if (edit && edit->m_hWnd && bool(edit->IsWindowEnabled()) != enabled)
            edit->EnableWindow(enabled);
    CRect client;
    GetClientRect(&client);
    // The last 21 pixels belong to the keypad button, so the background fill stops before them.
    if (m_pKeypad)
        client.right -= 21;
    dc.FillSolidRect(&client, background);
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    dc.SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    dc.SetBkColor(background);
    if (m_nCountM)
        dc.TextOut(m_szSign.cx + m_szWhole.cx, m_nMargin, CString(u"."));
    if (m_bSigned) {
        if (m_nSign < 0)
            dc.TextOut(m_szSign.cx / 3, m_nMargin, CString(u"-"));
        else
            dc.TextOut(1, m_nMargin, CString(u"+"));
    }
    PaintUP(dc);
    PaintDN(dc);
    CPen* oldPen = dc.SelectObject(&m_Pen);
    dc.MoveTo(m_rcDown.left, 0);
    dc.LineTo(m_rcDown.left, m_szWhole.cy + 2 * m_nMargin + 1);
    if (!m_nNoArrows) {
        dc.MoveTo(m_rcUp.left, m_rcUp.bottom);
        dc.LineTo(client.right + 2, m_rcUp.bottom);
    }
    dc.SelectObject(oldPen);
    if (old)
        dc.SelectObject(old);
}

namespace {
// Takes the pointer by reference and nulls it, so DestroyAll can run again from OnClose, OnDestroy
// and the destructor without deleting twice.
template <class T>
void DestroyChild(T*& child) {
    if (child && child->m_hWnd)
        child->DestroyWindow();
    delete child;
    child = nullptr;
}
} // namespace

void CEditFloat::DestroyAll() {
    DestroyChild(m_pEditP);
    DestroyChild(m_pEditM);
    DestroyChild(m_pKeypad);
}

void CEditFloat::OnDestroy() {
    // The timer is stopped while the window handle it belongs to is still valid.
    KillEFTimer();
    DestroyAll();
    CWnd::OnDestroy();
}

void CEditFloat::OnClose() {
    DestroyAll();
    CWnd::OnClose();
}
