// The colour dialog: swatches of basic and custom colours, red/green/blue
// edits and a sample; ChooseColor and CColorDialog over it.
#include <platform/commdlg.h>
#include <platform/controls.h>

#include "ctl_common.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace q5::ui {

namespace commdlg_detail {
// Each thread has its own value. ChooseColorW and DoModal reset it on entry, so a dialog that is
// merely cancelled leaves 0, while a failure leaves a CDERR_ code.
extern thread_local DWORD t_lastError;
} // namespace commdlg_detail

namespace {

using commdlg_detail::t_lastError;
using namespace ctl;

constexpr const char16_t* kSwatchClass = u"Q5ColorSwatch";
// Drops the top byte, so neither the selection bit nor stray high bits take part when colours are
// compared.
constexpr COLORREF kColorMask = 0x00FFFFFF;
// GWL_USERDATA of a swatch: its colour, and this bit while it is the selected one.
constexpr LONG kSelectedBit = 0x01000000;

// Eight hues in columns; rows: light, full, three darker shades, then greys.
constexpr std::array<COLORREF, kBasicColorCount> MakeBasicColors() {
    constexpr COLORREF hues[8] = {RGB(255, 0, 0),   RGB(255, 128, 0), RGB(255, 255, 0), RGB(0, 255, 0),
                                  RGB(0, 255, 255), RGB(0, 0, 255),   RGB(128, 0, 255), RGB(255, 0, 255)};
    // The index is row * 8 + column, so the six rows fill entries 0 to 47.
    std::array<COLORREF, kBasicColorCount> out{};
    for (int c = 0; c < 8; ++c) {
        const unsigned r = GetRValue(hues[c]), g = GetGValue(hues[c]), b = GetBValue(hues[c]);
        // Halfway to white: (255, 128, 0) becomes (255, 191, 127).
        out[std::size_t(c)] = RGB((r + 255) / 2, (g + 255) / 2, (b + 255) / 2);
        out[std::size_t(8 + c)] = hues[c];
        out[std::size_t(16 + c)] = RGB(r * 3 / 4, g * 3 / 4, b * 3 / 4);
        out[std::size_t(24 + c)] = RGB(r / 2, g / 2, b / 2);
        out[std::size_t(32 + c)] = RGB(r / 4, g / 4, b / 4);
        // Eight even steps from black to white, rounded down: 0, 36, 72, 109, 145, 182, 218, 255.
        const unsigned grey = unsigned(c) * 255 / 7;
        out[std::size_t(40 + c)] = RGB(grey, grey, grey);
    }
    return out;
}
constexpr std::array<COLORREF, kBasicColorCount> kBasicColors = MakeBasicColors();
// Checks the row layout at compile time: full red opens the second row, and the last row runs from
// black to white.
static_assert(kBasicColors[8] == RGB(255, 0, 0) && kBasicColors[40] == 0 && kBasicColors[47] == RGB(255, 255, 255));

bool IsSwatch(int id) {
    return (id >= kColorBasicFirst && id < kColorBasicFirst + kBasicColorCount) ||
           (id >= kColorCustomFirst && id < kColorCustomFirst + kCustomColorCount);
}

// A swatch paints its colour in a grey frame (black and white when selected)
// and tells its dialog of a click as a button does.
LRESULT CALLBACK SwatchProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r{};
        GetClientRect(h, &r);
        // One LONG holds both colour and selection, so painting needs no other state.
        const LONG data = GetWindowLong(h, GWL_USERDATA);
        FillSolid(dc, r, COLORREF(data) & kColorMask);
        if (data & kSelectedBit) {
            Frame(dc, r, RGB(0, 0, 0));
            RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            Frame(dc, inner, RGB(0, 0, 0));
            // The white ring inside the two black ones keeps the mark visible on a dark swatch.
            RECT white{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
            Frame(dc, white, RGB(255, 255, 255));
        } else {
            Frame(dc, r, RGB(128, 128, 128));
        }
        EndPaint(h, &ps);
        return 0;
    }
    // WM_PAINT fills the whole client area, so reporting the background as erased avoids flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
        if (Enabled(h)) Notify(h, BN_CLICKED);
        return 0;
    default: return q5::UiDefWindowProc(h, msg, w, l);
    }
}

// The static initialiser runs once per process, so repeated DoModal calls register the window
// class a single time.
void RegisterSwatch() {
    static const bool done = [] {
        RegisterControl(kSwatchClass, &SwatchProc);
        return true;
    }();
    (void)done;
}

// Sets colour and selection together, since both share one word: a caller changing just the frame
// must pass the swatch's present colour. An unchanged value causes no repaint, and a null window
// is ignored.
void SetSwatch(HWND swatch, COLORREF color, bool selected) {
    if (!swatch) return;
    const LONG data = LONG(color & kColorMask) | (selected ? kSelectedBit : 0);
    if (GetWindowLong(swatch, GWL_USERDATA) == data) return;
    SetWindowLong(swatch, GWL_USERDATA, data);
    InvalidateRect(swatch, nullptr, FALSE);
}

COLORREF SwatchColor(HWND swatch) { return COLORREF(GetWindowLong(swatch, GWL_USERDATA)) & kColorMask; }

DialogTemplate MakeColorTemplate() {
    DialogTemplate t;
    t.id = kColorDialogTemplate;
    t.caption = u"Цвет";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cx = 232;
    // WS_VISIBLE is added for every item here. The labels share the id -1 because no code looks
    // them up.
    auto add = [&](const char16_t* cls, int id, std::u16string text, short x, short y, short w, short h, DWORD style) {
        t.items.push_back(DialogItem{cls, UINT(id), std::move(text), x, y, w, h, WS_VISIBLE | style, 0});
    };
    add(u"STATIC", -1, u"Основные цвета:", 7, 7, 140, 9, SS_LEFT);
    // Eight to a row, 18 units apart across and 14 down: swatch 10 is in column 2 of row 1, at x
    // 43, y 32.
    for (int i = 0; i < kBasicColorCount; ++i)
        add(kSwatchClass, kColorBasicFirst + i, u"", short(7 + i % 8 * 18), short(18 + i / 8 * 14), 14, 11, 0);
    add(u"STATIC", -1, u"Дополнительные цвета:", 7, 105, 140, 9, SS_LEFT);
    for (int i = 0; i < kCustomColorCount; ++i)
        add(kSwatchClass, kColorCustomFirst + i, u"", short(7 + i % 8 * 18), short(116 + i / 8 * 14), 14, 11, 0);
    add(u"STATIC", -1, u"Цвет", 160, 7, 65, 9, SS_LEFT);
    add(kSwatchClass, COLOR_CURRENT, u"", 160, 18, 65, 36, 0);
    const char16_t* names[3] = {u"Красный:", u"Зелёный:", u"Синий:"};
    for (int i = 0; i < 3; ++i) {
        const short y = short(62 + i * 16);
        add(u"STATIC", -1, names[i], 160, short(y + 2), 38, 9, SS_LEFT);
        // COLOR_RED, COLOR_GREEN and COLOR_BLUE must be consecutive ids: the edits are made, read
        // and matched in OnCommand as offsets or a range from COLOR_RED.
        add(u"EDIT", COLOR_RED + i, u"", 200, y, 25, 12, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP);
    }
    add(u"BUTTON", COLOR_ADD, u"Добавить в набор", 160, 114, 65, 14, BS_PUSHBUTTON | WS_TABSTOP);
    add(u"BUTTON", IDOK, u"OK", 119, 150, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP);
    add(u"BUTTON", IDCANCEL, u"Отмена", 175, 150, 50, 14, BS_PUSHBUTTON | WS_TABSTOP);
    t.cy = 171;
    return t;
}

} // namespace
} // namespace q5::ui

using namespace q5::ui;

// Runs a CColorDialog on a copy of the caller's structure. Only rgbResult is copied back; custom
// colours reach the caller through the lpCustColors pointer, which both structures share.
BOOL ChooseColorW(LPCHOOSECOLORW cc) {
    t_lastError = 0;
    if (!cc) {
        t_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    if (cc->lStructSize != sizeof(CHOOSECOLORW)) {
        t_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!cc->lpCustColors) {
        t_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    CColorDialog dialog(0, 0, cc->hwndOwner ? CWnd::FromHandle(cc->hwndOwner) : nullptr);
    // The copy also replaces the flags set by the constructor, so rgbResult is the starting colour
    // only if the caller passed CC_RGBINIT; otherwise it is black.
    dialog.m_cc = *cc;
    if (dialog.DoModal() != IDOK) return FALSE;
    cc->rgbResult = dialog.m_cc.rgbResult;
    return TRUE;
}

// ---- CColorDialog ------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)

COLORREF CColorDialog::clrSavedCustom[16] = {
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) : CCommonDialog(parent) {
    m_nIDHelp = kColorDialogTemplate;
    m_cc.lStructSize = sizeof(CHOOSECOLOR);
    m_cc.rgbResult = initial;
    // The default array is static, so custom colours confirmed with OK turn up in the next dialog
    // that uses it.
    m_cc.lpCustColors = clrSavedCustom;
    // The colour given is the one shown first (black when none is given).
    m_cc.Flags = flags | CC_RGBINIT;
}

INT_PTR CColorDialog::DoModal() {
    t_lastError = 0;
    if (m_cc.lStructSize != sizeof(CHOOSECOLOR)) {
        t_lastError = CDERR_STRUCTSIZE;
        return IDCANCEL;
    }
    // Owner handle and parent object are filled in from each other, so a caller may set either
    // one.
    if (!m_cc.hwndOwner && m_pParentWnd) m_cc.hwndOwner = m_pParentWnd->m_hWnd;
    if (!m_pParentWnd && m_cc.hwndOwner) m_pParentWnd = CWnd::FromHandle(m_cc.hwndOwner);
    RegisterSwatch();
    // The swatch class and this template must both be registered before the base class creates the
    // dialog from them.
    RegisterDialogTemplate(MakeColorTemplate());
    m_nIDHelp = kColorDialogTemplate;
    const INT_PTR r = CCommonDialog::DoModal();
    // A return of -1 means the dialog could not be run. Callers see IDCANCEL and can tell it from
    // a real cancel by the error code.
    if (r == -1) {
        t_lastError = CDERR_DIALOGFAILURE;
        return IDCANCEL;
    }
    return r == IDOK ? IDOK : IDCANCEL;
}

BOOL CColorDialog::OnInitDialog() {
    CCommonDialog::OnInitDialog();
    for (int i = 0; i < kBasicColorCount; ++i)
        SetSwatch(::GetDlgItem(m_hWnd, kColorBasicFirst + i), kBasicColors[std::size_t(i)], false);
    for (int i = 0; i < kCustomColorCount; ++i) {
        // The dialog edits its own copy of the custom colours; the caller's array is not written
        // until OnOK.
        m_custom[i] = m_cc.lpCustColors ? (m_cc.lpCustColors[i] & kColorMask) : RGB(255, 255, 255);
        SetSwatch(::GetDlgItem(m_hWnd, kColorCustomFirst + i), m_custom[i], false);
    }
    for (int id : {COLOR_RED, COLOR_GREEN, COLOR_BLUE}) ::SendDlgItemMessage(m_hWnd, id, EM_LIMITTEXT, 3, 0);
    // Must come before SetCurrentColor: -1 means no swatch is framed, so Select finds no old one
    // to clear.
    m_selected = -1;
    m_nextCustom = 0;
    SetCurrentColor((m_cc.Flags & CC_RGBINIT) ? m_cc.rgbResult : RGB(0, 0, 0));
    CenterWindow();
    return TRUE;
}

// Without a window the colour is only stored as the starting one, and OnInitDialog passes it back
// here. With a window it updates the swatch frame, the sample and the edits.
void CColorDialog::SetCurrentColor(COLORREF color) {
    color &= kColorMask;
    if (!m_hWnd) {
        m_cc.rgbResult = color;
        m_cc.Flags |= CC_RGBINIT;
        return;
    }
    // The first swatch of that colour is framed: basic ones before custom ones.
    int swatch = -1;
    for (int i = 0; i < kBasicColorCount && swatch < 0; ++i)
        if (kBasicColors[std::size_t(i)] == color) swatch = kColorBasicFirst + i;
    for (int i = 0; i < kCustomColorCount && swatch < 0; ++i)
        if (m_custom[i] == color) swatch = kColorCustomFirst + i;
    Select(color, swatch);
    ShowRgb(color);
}

// Moves the frame to the given swatch id, or to none for -1, and shows the colour in the sample.
// It leaves the edits alone, so it can run while the user types without overwriting the text.
void CColorDialog::Select(COLORREF color, int swatch) {
    m_current = color & kColorMask;
    if (m_selected != swatch) {
        if (HWND old = m_selected >= 0 ? ::GetDlgItem(m_hWnd, m_selected) : nullptr)
            SetSwatch(old, SwatchColor(old), false);
        m_selected = swatch;
    }
    if (HWND now = swatch >= 0 ? ::GetDlgItem(m_hWnd, swatch) : nullptr) SetSwatch(now, SwatchColor(now), true);
    SetSwatch(::GetDlgItem(m_hWnd, COLOR_CURRENT), m_current, false);
}

void CColorDialog::ShowRgb(COLORREF color) {
    // Setting an edit's text sends EN_CHANGE at once. Without this flag OnCommand would read the
    // edits after only red was written, take the mixed colour for the user's and drop the frame.
    m_showing = true;
    ::SetDlgItemInt(m_hWnd, COLOR_RED, GetRValue(color), FALSE);
    ::SetDlgItemInt(m_hWnd, COLOR_GREEN, GetGValue(color), FALSE);
    ::SetDlgItemInt(m_hWnd, COLOR_BLUE, GetBValue(color), FALSE);
    m_showing = false;
}

// An empty edit counts as 0 and anything above 255 as 255.
COLORREF CColorDialog::RgbFromEdits() {
    unsigned part[3] = {};
    for (int i = 0; i < 3; ++i) {
        char16_t text[16] = {};
        ::GetDlgItemText(m_hWnd, COLOR_RED + i, text, int(std::size(text)));
        unsigned v = 0;
        // Reading stops at the first character that is not a digit, so "12a" gives 12. The cap of
        // 1000 keeps a long number from overflowing, and the next line brings it down to 255.
        for (const char16_t* c = text; *c >= u'0' && *c <= u'9'; ++c) v = std::min(1000u, v * 10 + unsigned(*c - u'0'));
        part[i] = std::min(v, 255u);
    }
    return RGB(part[0], part[1], part[2]);
}

// Puts m_current in the next slot, replacing what was there, and moves on; after the last slot it
// starts again at the first.
void CColorDialog::AddCustom() {
    const int slot = m_nextCustom;
    m_custom[slot] = m_current;
    m_nextCustom = (slot + 1) % kCustomColorCount;
    HWND swatch = ::GetDlgItem(m_hWnd, kColorCustomFirst + slot);
    // The swatch needs its new colour before Select runs, because Select keeps the colour it finds
    // and adds only the frame.
    SetSwatch(swatch, m_current, false);
    Select(m_current, kColorCustomFirst + slot);
}

BOOL CColorDialog::OnCommand(WPARAM w, LPARAM l) {
    // The base class goes first, and a command it handles is not looked at again here.
    if (CCommonDialog::OnCommand(w, l)) return TRUE;
    const int id = LOWORD(w);
    const UINT code = HIWORD(w);
    if (IsSwatch(id) && code == BN_CLICKED) {
        const COLORREF color = SwatchColor(::GetDlgItem(m_hWnd, id));
        // Clicking a custom swatch also makes it the slot that the add button overwrites next.
        if (id >= kColorCustomFirst) m_nextCustom = id - kColorCustomFirst;
        Select(color, id);
        ShowRgb(color);
        return TRUE;
    }
    if (id >= COLOR_RED && id <= COLOR_BLUE && code == EN_CHANGE) {
        if (!m_showing) {
            const COLORREF color = RgbFromEdits();
            // A swatch stays framed only while the edits still give its colour.
            Select(color, m_selected >= 0 && SwatchColor(::GetDlgItem(m_hWnd, m_selected)) == color ? m_selected : -1);
        }
        return TRUE;
    }
    if (id == COLOR_ADD && code == BN_CLICKED) {
        // Taken afresh from the edits, so the stored colour is the one their text gives at that
        // moment.
        m_current = RgbFromEdits();
        AddCustom();
        return TRUE;
    }
    return FALSE;
}

// The result comes from the edits, with empty and too large values already settled by
// RgbFromEdits. This is the one place where custom colours are written back, so cancelling leaves
// the caller's array unchanged.
void CColorDialog::OnOK() {
    m_cc.rgbResult = RgbFromEdits();
    if (m_cc.lpCustColors)
        for (int i = 0; i < kCustomColorCount; ++i) m_cc.lpCustColors[i] = m_custom[i];
    EndDialog(IDOK);
}
