// The date and time picker ("SysDateTimePick32"). The text is made from a
// format of fields (dd.MM.yyyy, HH:mm:ss ...); one field at a time has the
// focus and changes with the arrow keys, typed digits or the up-down
// buttons. Every change the user makes is reported by DTN_DATETIMECHANGE.
// The drop-down month calendar is not offered: dates are edited in place.
#include "ctl_common.h"

#include <platform/commctrl.h>
#include <platform/kernel.h>

#include <algorithm>
#include <chrono>

namespace q5::ui {
namespace {

// A field of the format: a letter of the date or time, or literal text.
struct Field {
    char16_t kind = 0; // d M y H h m s t, or 0 for text
    int width = 0;     // letters in the format (dd = 2, yyyy = 4)
    std::u16string text;
};

// State of one picker window. st holds a valid date at all times, since each path that changes it
// checks the new value first. typed and typedValue belong to the field with the focus, so code
// that moves field must call Commit before or reset typed, or the digits would land in the wrong
// field.
struct Picker {
    SYSTEMTIME st{};
    bool none = false; // "no date" (the check box of DTS_SHOWNONE is off)
    int field = -1;    // the field with the focus, an index into fields
    int typed = 0;     // digits typed into that field so far
    int typedValue = 0;
    bool focus = false;
    std::u16string format; // empty: the style's own
    std::vector<Field> fields;
    DWORD rangeFlags = 0;
    SYSTEMTIME range[2]{};
};

ctl::States<Picker>& PickerStates() {
    static ctl::States<Picker> s;
    return s;
}

constexpr int kButtonWidth = 15;
constexpr int kCheckSize = 13;

std::u16string DefaultFormat(DWORD style) {
    // Only a style with bit 8 set and bit 4 clear gets the time format; the other three
    // combinations show the date.
    return (style & 0xC) == 0x8 ? u"HH:mm:ss" : u"dd.MM.yyyy";
}

// Splits a format into fields. A run of one letter becomes one field and neighbouring literal
// characters merge into one text field, so "dd.MM.yyyy" gives d2, ".", M2, ".", y4. Letters
// outside the known set are taken as text.
std::vector<Field> Parse(const std::u16string& f) {
    std::vector<Field> out;
    auto literal = [&](char16_t c) {
        if (out.empty() || out.back().kind) out.push_back(Field{});
        out.back().text += c;
    };
    for (std::size_t i = 0; i < f.size();) {
        const char16_t c = f[i];
        if (c == u'\'') {
            // Quoted text; two quotes stand for one.
            ++i;
            while (i < f.size()) {
                // A quote ends the text unless another quote follows it, so 'o''clock' yields
                // o'clock. An unclosed quote runs to the end of the format.
                if (f[i] == u'\'' && (i + 1 >= f.size() || f[i + 1] != u'\'')) break;
                if (f[i] == u'\'') ++i;
                literal(f[i++]);
            }
            ++i;
            continue;
        }
        if (std::u16string(u"dMyHhmst").find(c) == std::u16string::npos) {
            literal(c);
            ++i;
            continue;
        }
        std::size_t n = 1;
        while (i + n < f.size() && f[i + n] == c)
            ++n;
        out.push_back(Field{c, int(n), {}});
        i += n;
    }
    return out;
}

int DaysIn(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An impossible month gets the longest length, which keeps the table index in bounds.
    if (month < 1 || month > 12) return 31;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool ValidDate(const SYSTEMTIME& s) {
    return s.wYear >= 1601 && s.wYear <= 9999 && s.wMonth >= 1 && s.wMonth <= 12 && s.wDay >= 1 &&
           s.wDay <= DaysIn(s.wYear, s.wMonth) && s.wHour < 24 && s.wMinute < 60 && s.wSecond < 60 &&
           s.wMilliseconds < 1000;
}

void SetDayOfWeek(SYSTEMTIME& s) {
    using namespace std::chrono;
    // The date must be valid here. PutField never updates wDayOfWeek, so this runs on each copy
    // handed out and not on the stored time.
    const sys_days d{std::chrono::year(s.wYear) / std::chrono::month(s.wMonth) / std::chrono::day(s.wDay)};
    s.wDayOfWeek = WORD(weekday(d).c_encoding());
}

// A key that orders times by date and time of day (milliseconds ignored).
long long DateKey(const SYSTEMTIME& s) {
    // The factors 13 and 32 exceed the largest month and day, so no two dates share a key. The key
    // has gaps between months, so it serves for comparing and not for measuring a span.
    return ((((long long)s.wYear * 13 + s.wMonth) * 32 + s.wDay) * 24 + s.wHour) * 3600 + s.wMinute * 60 +
           s.wSecond;
}

bool InRange(const Picker& p, const SYSTEMTIME& s) {
    // Both ends are inclusive, and an end whose flag is clear is not looked at, whatever its slot
    // in range holds.
    if ((p.rangeFlags & GDTR_MIN) && DateKey(s) < DateKey(p.range[0])) return false;
    if ((p.rangeFlags & GDTR_MAX) && DateKey(s) > DateKey(p.range[1])) return false;
    return true;
}

struct Limits {
    int min, max;
};

Limits LimitsOf(const Picker& p, char16_t kind) {
    switch (kind) {
    case u'd':
        // The top day depends on the month and year now in st, so limits must be fetched again
        // after a Commit that may have changed them.
        return {1, DaysIn(p.st.wYear, p.st.wMonth)};
    case u'M':
        return {1, 12};
    case u'y':
        return {1601, 9999};
    case u'H':
        return {0, 23};
    case u'h':
        return {1, 12};
    case u'm':
    case u's':
        return {0, 59};
    case u't':
        return {0, 1};
    default:
        return {0, 0};
    }
}

int ValueOf(const SYSTEMTIME& s, char16_t kind) {
    switch (kind) {
    case u'd':
        return s.wDay;
    case u'M':
        return s.wMonth;
    case u'y':
        return s.wYear;
    case u'H':
        return s.wHour;
    case u'h':
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        return s.wHour % 12 == 0 ? 12 : s.wHour % 12;
    case u'm':
        return s.wMinute;
    case u's':
        return s.wSecond;
    case u't':
        return s.wHour >= 12;
    default:
        return 0;
    }
}

// Sets one field; the day is kept inside the month.
void PutField(SYSTEMTIME& s, char16_t kind, int v) {
    switch (kind) {
    case u'd':
        s.wDay = WORD(v);
        break;
    case u'M':
        s.wMonth = WORD(v);
        break;
    case u'y':
        s.wYear = WORD(v);
        break;
    case u'H':
        s.wHour = WORD(v);
        break;
    case u'h':
        // The half of the day is kept: 12 typed at 15:00 gives 12 % 12 + 12 = 12, and at 03:00 it
        // gives 0.
        s.wHour = WORD(v % 12 + (s.wHour >= 12 ? 12 : 0));
        break;
    case u'm':
        s.wMinute = WORD(v);
        break;
    case u's':
        s.wSecond = WORD(v);
        break;
    case u't':
        s.wHour = WORD(s.wHour % 12 + (v ? 12 : 0));
        break;
    default:
        break;
    }
    // Moving 31 January to month 2 gives the 28th, or the 29th in a leap year. Without this the
    // date would be invalid and ApplyField would refuse the month.
    s.wDay = WORD(std::min(int(s.wDay), DaysIn(s.wYear, s.wMonth)));
}

std::u16string Digits(int v, int width) {
    std::u16string s;
    for (const char c : std::to_string(v))
        s += char16_t(c);
    // Pads but never cuts: 5 at width 2 gives "05", 123 stays "123".
    while (int(s.size()) < width)
        s.insert(s.begin(), u'0');
    return s;
}

std::u16string FieldText(const Picker& p, const Field& f, bool typing) {
    if (!f.kind) return f.text;
    // Digits being typed stand in for the stored value, which changes only at Commit.
    if (typing && p.typed > 0) return Digits(p.typedValue, std::min(f.width, 2));
    const int v = ValueOf(p.st, f.kind);
    switch (f.kind) {
    case u'y':
        return f.width <= 2 ? Digits(v % 100, 2) : Digits(v, 4);
    case u't':
        return f.width == 1 ? std::u16string(v ? u"P" : u"A") : std::u16string(v ? u"PM" : u"AM");
    default:
        return Digits(v, f.width >= 2 ? 2 : 1);
    }
}

void Reformat(HWND h, Picker& p) {
    p.fields = Parse(p.format.empty() ? DefaultFormat(ctl::Style(h)) : p.format);
    // A new format makes the old index and any half-typed digits meaningless. field stays -1 when
    // the format holds only text, and the editing functions check for that.
    p.field = -1;
    p.typed = 0;
    for (std::size_t i = 0; i < p.fields.size(); ++i)
        if (p.fields[i].kind) {
            p.field = int(i);
            break;
        }
}

// The places of the check box, the fields and the buttons.
struct PickerLayout {
    RECT check{};
    RECT buttons{};
    // One rectangle for each entry of Picker::fields, literal text included, so both can share an
    // index.
    std::vector<RECT> fields;
};

// Painting and hit testing both measure here, so a click lands on the field that was drawn there.
// The width of the current field follows the digits typed so far.
PickerLayout MeasurePicker(HWND h, const Picker& p, HDC dc) {
    PickerLayout l;
    RECT c{};
    GetClientRect(h, &c);
    int x = 2;
    if (ctl::Style(h) & DTS_SHOWNONE) {
        const int top = (c.bottom - kCheckSize) / 2;
        l.check = RECT{x, top, x + kCheckSize, top + kCheckSize};
        x += kCheckSize + 4;
    }
    // The buttons sit at the right edge, but in a very narrow control they do not move left over
    // the check box.
    l.buttons = RECT{std::max(x, int(c.right) - kButtonWidth), 0, c.right, c.bottom};
    // Without a DC from the caller, a memory DC serves for measuring and is deleted again below.
    HDC use = dc ? dc : CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(use, ctl::Font(h));
    for (std::size_t i = 0; i < p.fields.size(); ++i) {
        const int w = ctl::TextWidth(use, FieldText(p, p.fields[i], int(i) == p.field));
        l.fields.push_back(RECT{x, 0, x + w, c.bottom});
        x += w;
    }
    SelectObject(use, old);
    if (!dc) DeleteDC(use);
    return l;
}

// Repaints and then tells the parent. The parent's handler runs before SendMessage returns and may
// destroy the window along with its Picker, so callers do this last and do not touch the state
// afterwards.
void PickerChanged(HWND h) {
    InvalidateRect(h, nullptr, TRUE);
    Picker* p = PickerStates().Get(h);
    HWND parent = GetParent(h);
    if (!p || !parent) return;
    NMDATETIMECHANGE nm{};
    nm.nmhdr = NMHDR{h, UINT_PTR(GetDlgCtrlID(h)), DTN_DATETIMECHANGE};
    nm.dwFlags = p->none ? GDT_NONE : GDT_VALID;
    nm.st = p->st;
    SetDayOfWeek(nm.st);
    SendMessage(parent, WM_NOTIFY, WPARAM(nm.nmhdr.idFrom), reinterpret_cast<LPARAM>(&nm));
}

// Gives a field a new value when the result lies in the range; true when it changed.
bool ApplyField(Picker& p, char16_t kind, int v) {
    SYSTEMTIME next = p.st;
    PutField(next, kind, v);
    if (!ValidDate(next) || !InRange(p, next) || DateKey(next) == DateKey(p.st)) return false;
    p.st = next;
    return true;
}

// Ends typing into the current field: the digits become its value.
bool Commit(Picker& p) {
    if (p.field < 0 || p.typed == 0) return false;
    const Field& f = p.fields[std::size_t(p.field)];
    int v = p.typedValue;
    // One or two typed digits are completed to a century: 29 becomes 2029 and 30 becomes 1930.
    // Three or four digits are taken as they are.
    if (f.kind == u'y' && p.typed <= 2) v += v < 30 ? 2000 : 1900; // a two-digit year
    const Limits lim = LimitsOf(p, f.kind);
    // Typing ends even if the value is refused below; the field then shows its old value again.
    p.typed = 0;
    // Clamping turns a day typed as 45 into the last day of the month, and a three-digit year such
    // as 123 into 1601.
    return ApplyField(p, f.kind, std::clamp(v, lim.min, lim.max));
}

// Skips literal text on the way. With no further field in that direction the focus stays where it
// is.
void MoveField(Picker& p, int direction) {
    for (int i = p.field + direction; i >= 0 && i < int(p.fields.size()); i += direction)
        if (p.fields[std::size_t(i)].kind) {
            p.field = i;
            return;
        }
}

void StepField(HWND h, Picker& p, int delta) {
    if (p.field < 0 || p.none) return;
    // Pending digits count first, so typing 5 and pressing the up arrow gives 6.
    bool changed = Commit(p);
    const char16_t kind = p.fields[std::size_t(p.field)].kind;
    const Limits lim = LimitsOf(p, kind);
    const int span = lim.max - lim.min + 1;
    int v = ValueOf(p.st, kind) + delta;
    if (kind == u'y')
        v = std::clamp(v, lim.min, lim.max);
    else
        v = lim.min + ((v - lim.min) % span + span) % span; // the field wraps round
    changed = ApplyField(p, kind, v) || changed;
    InvalidateRect(h, nullptr, TRUE);
    if (changed) PickerChanged(h);
}

void Digit(HWND h, Picker& p, int d) {
    if (p.field < 0 || p.none) return;
    const Field& f = p.fields[std::size_t(p.field)];
    if (f.kind == u't') return;
    const int maxDigits = f.kind == u'y' ? (f.width <= 2 ? 2 : 4) : 2;
    p.typedValue = p.typed ? p.typedValue * 10 + d : d;
    ++p.typed;
    const Limits lim = LimitsOf(p, f.kind);
    // The field is done when it is full or no further digit could fit.
    const bool done = p.typed >= maxDigits || (f.kind != u'y' && p.typedValue * 10 > lim.max);
    bool changed = false;
    if (done) {
        changed = Commit(p);
        // Commit comes first because it writes to the current field; the move then lets the user
        // type the whole date without arrow keys.
        MoveField(p, 1);
    }
    InvalidateRect(h, nullptr, TRUE);
    if (changed) PickerChanged(h);
}

void PaintPicker(HWND h) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    Picker* p = PickerStates().Get(h);
    if (!dc || !p) {
        EndPaint(h, &ps);
        return;
    }
    RECT c{};
    GetClientRect(h, &c);
    const bool enabled = ctl::Enabled(h);
    ctl::FillSolid(dc, c, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    const PickerLayout l = MeasurePicker(h, *p, dc);
    const DWORD style = ctl::Style(h);
    HGDIOBJ oldFont = SelectObject(dc, ctl::Font(h));
    SetBkMode(dc, TRANSPARENT);
    const COLORREF ink = GetSysColor(enabled && !p->none ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    if (style & DTS_SHOWNONE) {
        ctl::Frame(dc, l.check, GetSysColor(COLOR_BTNSHADOW));
        if (!p->none) {
            const RECT mark{l.check.left + 3, l.check.top + 3, l.check.right - 3, l.check.bottom - 3};
            ctl::FillSolid(dc, mark, GetSysColor(COLOR_WINDOWTEXT));
        }
    }
    for (std::size_t i = 0; i < p->fields.size(); ++i) {
        RECT r = l.fields[i];
        // The highlight needs the focus and a date; with "no date" all fields are drawn grey.
        const bool current = p->focus && int(i) == p->field && !p->none;
        if (current) ctl::FillSolid(dc, r, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, current ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink);
        const std::u16string text = FieldText(*p, p->fields[i], int(i) == p->field);
        DrawText(dc, text.c_str(), int(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The up-down pair, or the drop-down button.
    ctl::FillSolid(dc, l.buttons, GetSysColor(COLOR_BTNFACE));
    ctl::Frame(dc, l.buttons, GetSysColor(COLOR_BTNSHADOW));
    const COLORREF arrow = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    if (style & DTS_UPDOWN) {
        const int mid = (l.buttons.top + l.buttons.bottom) / 2;
        ctl::FillSolid(dc, RECT{l.buttons.left, mid, l.buttons.right, mid + 1}, GetSysColor(COLOR_BTNSHADOW));
        ctl::Arrow(dc, RECT{l.buttons.left, l.buttons.top, l.buttons.right, mid}, 0, arrow);
        ctl::Arrow(dc, RECT{l.buttons.left, mid, l.buttons.right, l.buttons.bottom}, 1, arrow);
    } else {
        ctl::Arrow(dc, l.buttons, 1, arrow);
    }
    SelectObject(dc, oldFont);
    EndPaint(h, &ps);
}

void ClickPicker(HWND h, Picker& p, LPARAM lp) {
    SetFocus(h);
    // SetFocus sends messages at once, and their handlers may destroy this window. The reference p
    // may only be used after the state is found still to exist.
    Picker* now = PickerStates().Get(h);
    if (!now) return;
    const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    const PickerLayout l = MeasurePicker(h, p, nullptr);
    if ((ctl::Style(h) & DTS_SHOWNONE) && PtInRect(&l.check, pt)) {
        // The digits go in before the switch, and one notification then reports both changes.
        Commit(p);
        p.none = !p.none;
        PickerChanged(h);
        return;
    }
    if (PtInRect(&l.buttons, pt)) {
        if (ctl::Style(h) & DTS_UPDOWN)
            StepField(h, p, pt.y < (l.buttons.top + l.buttons.bottom) / 2 ? 1 : -1);
        return;
    }
    for (std::size_t i = 0; i < l.fields.size(); ++i)
        if (p.fields[i].kind && PtInRect(&l.fields[i], pt)) {
            // Must precede the change of field, since the typed digits belong to the field being
            // left.
            const bool changed = Commit(p);
            p.field = int(i);
            InvalidateRect(h, nullptr, TRUE);
            if (changed) PickerChanged(h);
            return;
        }
}

LRESULT CALLBACK PickerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    // A new picker starts at the current local time, with the milliseconds cleared because no
    // field shows them.
    if (msg == WM_NCCREATE) {
        Picker* made = PickerStates().Make(h);
        GetLocalTime(&made->st);
        made->st.wMilliseconds = 0;
    }
    Picker* p = PickerStates().Get(h);
    // Messages that arrive before WM_NCCREATE have no state and take the default path. At
    // WM_NCDESTROY the state is freed, so p is dead from here on.
    if (!p || msg == WM_NCDESTROY) {
        PickerStates().Erase(h);
        return q5::UiDefWindowProc(h, msg, w, l);
    }
    switch (msg) {
    case WM_CREATE:
        Reformat(h, *p);
        return 0;
    case WM_PAINT:
        PaintPicker(h);
        return 0;
    case WM_ERASEBKGND:
        // PaintPicker fills the whole client area itself, so erasing first would only flicker.
        return 1;
    case WM_GETDLGCODE:
        // Without these flags a dialog would use the arrow keys to move between its controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        p->focus = msg == WM_SETFOCUS;
        // Only losing the focus commits, so a half-typed number still becomes the value when the
        // user tabs away.
        const bool changed = msg == WM_KILLFOCUS && Commit(*p);
        InvalidateRect(h, nullptr, TRUE);
        if (changed) PickerChanged(h);
        return 0;
    }
    case WM_ENABLE:
    case WM_SIZE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        ClickPicker(h, *p, l);
        return 0;
    case WM_KEYDOWN: {
        bool changed = false;
        switch (w) {
        case VK_LEFT:
        case VK_RIGHT:
            changed = Commit(*p);
            MoveField(*p, w == VK_LEFT ? -1 : 1);
            InvalidateRect(h, nullptr, TRUE);
            break;
        case VK_UP:
            StepField(h, *p, 1);
            break;
        case VK_DOWN:
            StepField(h, *p, -1);
            break;
        case VK_HOME:
        case VK_END:
            if (p->field >= 0 && !p->none) {
                Commit(*p);
                const char16_t kind = p->fields[std::size_t(p->field)].kind;
                const Limits lim = LimitsOf(*p, kind);
                // Home and End jump to the field's limits, for example day 1 or 29 in February
                // 2024. A limit outside the range set by DTM_SETRANGE is refused and the value
                // stays.
                changed = ApplyField(*p, kind, w == VK_HOME ? lim.min : lim.max);
                InvalidateRect(h, nullptr, TRUE);
            }
            break;
        case VK_SPACE:
            if (ctl::Style(h) & DTS_SHOWNONE) {
                Commit(*p);
                p->none = !p->none;
                changed = true;
            }
            break;
        default:
            break;
        }
        if (changed) PickerChanged(h);
        return 0;
    }
    case WM_CHAR:
        if (w >= u'0' && w <= u'9') Digit(h, *p, int(w - u'0'));
        return 0;
    case WM_SETFONT: {
        const LRESULT r = q5::UiDefWindowProc(h, msg, w, l);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        // The text shown, as Windows answers for a picker.
        std::u16string text;
        for (const Field& f : p->fields)
            text += FieldText(*p, f, false);
        if (msg == WM_GETTEXTLENGTH) return LRESULT(text.size());
        auto* out = reinterpret_cast<LPWSTR>(l);
        // A size of zero has no room even for the terminator, and w - 1 below would wrap round to
        // a huge count.
        if (!out || w == 0) return 0;
        // w counts the terminator: with w = 6 the text "05.03.2024" is cut to "05.03".
        const std::size_t n = std::min(text.size(), std::size_t(w) - 1);
        std::copy_n(text.data(), n, out);
        out[n] = 0;
        return LRESULT(n);
    }
    case DTM_GETSYSTEMTIME: {
        auto* out = reinterpret_cast<SYSTEMTIME*>(l);
        if (!out) return LRESULT(GDT_ERROR);
        // The caller's buffer is left untouched when there is no date.
        if (p->none) return GDT_NONE;
        *out = p->st;
        SetDayOfWeek(*out);
        return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME: {
        if (w == GDT_NONE) {
            // Without the check box the user could not see or undo an empty state, so it is
            // refused.
            if (!(ctl::Style(h) & DTS_SHOWNONE)) return FALSE;
            p->none = true;
        } else {
            const auto* in = reinterpret_cast<const SYSTEMTIME*>(l);
            if (w != GDT_VALID || !in || !ValidDate(*in) || !InRange(*p, *in)) return FALSE;
            p->st = *in;
            p->st.wMilliseconds = 0;
            p->none = false;
        }
        // Digits typed before the program set the time are dropped, or a later Commit would
        // overwrite the new value. No notification is sent, since the change is not the user's.
        p->typed = 0;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case DTM_SETFORMATW:
        // A null format returns to the default of the window style, which Reformat picks for an
        // empty string.
        p->format = l ? std::u16string(reinterpret_cast<LPCWSTR>(l)) : std::u16string();
        Reformat(h, *p);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case DTM_GETRANGE: {
        auto* out = reinterpret_cast<SYSTEMTIME*>(l);
        if (out) {
            out[0] = p->range[0];
            out[1] = p->range[1];
        }
        return LRESULT(p->rangeFlags);
    }
    case DTM_SETRANGE: {
        const auto* in = reinterpret_cast<const SYSTEMTIME*>(l);
        const DWORD which = DWORD(w) & (GDTR_MIN | GDTR_MAX);
        if (which && !in) return FALSE;
        // Both ends are checked before anything is stored, so a failed call leaves the old range
        // in force. An end that is not flagged may hold anything.
        for (int i = 0; i < 2; ++i)
            if ((which & (i ? GDTR_MAX : GDTR_MIN)) && !ValidDate(in[i])) return FALSE;
        p->rangeFlags = which;
        if (in) {
            // Both entries are copied even if one flag is set, so l must point to two SYSTEMTIMEs.
            p->range[0] = in[0];
            p->range[1] = in[1];
        }
        // The shown time moves inside the new range.
        if ((which & GDTR_MIN) && DateKey(p->st) < DateKey(p->range[0])) p->st = p->range[0];
        if ((which & GDTR_MAX) && DateKey(p->st) > DateKey(p->range[1])) p->st = p->range[1];
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    default:
        return q5::UiDefWindowProc(h, msg, w, l);
    }
}

// The variable exists to run the registration during static initialisation. CS_DBLCLKS turns the
// second of two quick clicks into WM_LBUTTONDBLCLK, which PickerProc treats like a first press, so
// fast clicks on the up-down buttons all count.
const bool s_pickerRegistered = [] {
    ctl::RegisterControl(DATETIMEPICK_CLASS, &PickerProc, CS_DBLCLKS);
    return true;
}();

} // namespace
} // namespace q5::ui

IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)

DWORD CDateTimeCtrl::GetTime(CTime& time) const {
    SYSTEMTIME st{};
    const DWORD r = GetTime(&st);
    // time keeps its old value when the picker shows no date or the call fails.
    if (r == GDT_VALID) time = CTime(st);
    return r;
}

BOOL CDateTimeCtrl::SetTime(const CTime* time) {
    // The cast chooses the SYSTEMTIME overload; passing time on unchanged would call this function
    // again.
    if (!time) return SetTime(static_cast<const SYSTEMTIME*>(nullptr));
    SYSTEMTIME st{};
    if (!time->GetAsSystemTime(st)) return FALSE;
    return SetTime(&st);
}

// ---- COleDateTime --------------------------------------------------------------

namespace {

constexpr long long kSecondsPerDay = 86400;

// Day zero of m_seconds, 30 December 1899, as in OLE automation dates. Earlier times are negative.
std::chrono::sys_days Epoch() { return std::chrono::sys_days(std::chrono::year(1899) / 12 / 30); }

} // namespace

COleDateTime::COleDateTime(const SYSTEMTIME& st) {
    using namespace std::chrono;
    // Months past December carry into the years, days and times into the days.
    const long long months = (long long)st.wYear * 12 + (st.wMonth ? st.wMonth - 1 : -1);
    const long long year = months >= 0 ? months / 12 : -1;
    const unsigned month = unsigned(months - year * 12) + 1;
    if (year < 100 || year > 9999) {
        m_status = invalid;
        return;
    }
    const sys_days first = sys_days(std::chrono::year(int(year)) / std::chrono::month(month) / 1);
    // Days are added to the first of the month, so 31 February 2023 becomes 3 March and day 0 is
    // the last day of the previous month.
    const long long days = (first - Epoch()).count() + (long long)st.wDay - 1;
    m_seconds = days * kSecondsPerDay + (long long)st.wHour * 3600 + (long long)st.wMinute * 60 + st.wSecond;
    const sys_days last = sys_days(std::chrono::year(9999) / 12 / 31);
    const long long lo = (sys_days(std::chrono::year(100) / 1 / 1) - Epoch()).count() * kSecondsPerDay;
    const long long hi = ((last - Epoch()).count() + 1) * kSecondsPerDay;
    // The year check above is not enough, as days and hours can carry past the end: 31 December
    // 9999 at 24:00 equals hi, which is already outside.
    m_status = m_seconds >= lo && m_seconds < hi ? valid : invalid;
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const {
    using namespace std::chrono;
    if (m_status != valid)
        return false;
    long long days = m_seconds / kSecondsPerDay, rest = m_seconds % kSecondsPerDay;
    // Division rounds towards zero, so times before the epoch need a correction: -3600 gives day 0
    // and rest -3600, which becomes day -1 and 82800, or 29 December 1899 at 23:00.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    const sys_days day = Epoch() + std::chrono::days(days);
    const year_month_day ymd(day);
    st = SYSTEMTIME{};
    st.wYear = WORD(int(ymd.year()));
    st.wMonth = WORD(unsigned(ymd.month()));
    st.wDay = WORD(unsigned(ymd.day()));
    st.wDayOfWeek = WORD(weekday(day).c_encoding());
    st.wHour = WORD(rest / 3600);
    st.wMinute = WORD(rest / 60 % 60);
    st.wSecond = WORD(rest % 60);
    return true;
}
