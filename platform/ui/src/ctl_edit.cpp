// The "EDIT" class: single- and multi-line text with a caret, selection,
// limit, digits-only input, undo, the clipboard and the EN_ notifications.
// Multi-line edits wrap long lines unless ES_AUTOHSCROLL lets them scroll.
#include "ctl_common.h"

#include <algorithm>

namespace q5::ui::ctl {
namespace {

// Keeps one Edit record per window and turns window messages into changes to its text, selection
// and scroll position. EditProc fetches the record; typing, deleting and pasting meet in
// ReplaceSelection, which applies the limit, saves the undo state and ends in EditChanged, where
// the title is stored, the caret scrolled into view and the parent told. Lines are not stored:
// EditLines works them out anew for painting, hit testing and line queries. A parent may destroy
// the control while handling a notification, so the record has to be fetched again before it is
// used after one.
constexpr int kEditMargin = 2;
// Counted in UTF-16 units, line breaks included; EM_LIMITTEXT replaces it per control.
constexpr int kDefaultLimit = 32767;

struct Edit {
    std::u16string text;
    // Both are indices into text. The anchor is the fixed end of the selection and the caret the
    // moving one, so either may be the larger; equal values mean that nothing is selected.
    int anchor = 0;
    int caret = 0;
    int limit = kDefaultLimit;
    // A single snapshot of the whole text and its selection, meaningful while canUndo is set.
    // EM_UNDO swaps it with the current state.
    std::u16string undoText;
    int undoAnchor = 0, undoCaret = 0;
    bool canUndo = false;
    bool modified = false;
    bool focus = false;
    bool tracking = false;
    // Pixels by which the text is shifted left; LineX ignores it for centred or right-aligned
    // lines that fit.
    int scrollX = 0;
    // Index into the result of EditLines, so it counts wrapped lines, not line breaks.
    int firstLine = 0;
    // Zero shows the text as it is; another value is drawn in place of each character.
    char16_t password = 0;
    bool wantsBar = false;  // a multi-line edit with WS_VSCROLL
};
States<Edit>& Edits() {
    static States<Edit> s;
    return s;
}

// A range of Edit::text without its line break.
struct Line {
    int start;
    int length;
};

// Splits at \n and leaves a \r just before it out of the line. "ab\r\ncd" gives {0,2} and {4,2}.
// The result has at least one line, {0,0} for empty text, and callers index into it relying on
// that.
std::vector<Line> HardLines(const std::u16string& t) {
    std::vector<Line> out;
    int start = 0;
    for (int i = 0; i < int(t.size()); ++i) {
        if (t[std::size_t(i)] == u'\n') {
            // The test i > start also keeps i - 1 from going below zero when the text begins with
            // \n.
            const int end = (i > start && t[std::size_t(i - 1)] == u'\r') ? i - 1 : i;
            out.push_back({start, end - start});
            start = i + 1;
        }
    }
    out.push_back({start, int(t.size()) - start});
    return out;
}

// Searches backwards for the last line starting at or before pos. A position where a long line was
// wrapped therefore belongs to the later line, and one inside a line break to the line before the
// break.
int LineOf(const std::vector<Line>& lines, int pos) {
    for (int i = int(lines.size()) - 1; i >= 0; --i)
        if (pos >= lines[std::size_t(i)].start) return i;
    return 0;
}

bool Multi(HWND h) { return Style(h) & ES_MULTILINE; }

// Gives one mask character per stored character, so positions in the shown string and in the text
// stay the same and measuring works for both.
std::u16string Shown(const Edit& e, const Line& l) {
    if (e.password) return std::u16string(std::size_t(l.length), e.password);
    return e.text.substr(std::size_t(l.start), std::size_t(l.length));
}

// Layout of the text area, with a memory context holding the font for measuring.
struct EditLayout {
    HDC dc;
    RECT area;
    int lineHeight;
    explicit EditLayout(HWND h) {
        dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, Font(h));
        TEXTMETRICW tm{};
        GetTextMetrics(dc, &tm);
        // At least 1, because Lines and CharFromPoint divide by it.
        lineHeight = std::max(1, int(tm.tmHeight));
        GetClientRect(h, &area);
        InflateRect(&area, -kEditMargin, 0);
        if (!Multi(h)) {
            // A single line is centred vertically: in a client area 24 high with a line height of
            // 16 the text starts at 4. A line taller than the window starts at the top.
            const int top = std::max(0, (area.bottom - area.top - lineHeight) / 2);
            area.top += top;
        } else {
            area.top += 1;
        }
    }
    ~EditLayout() { DeleteDC(dc); }
    // The destructor deletes the context, so a copy would delete it a second time.
    EditLayout(const EditLayout&) = delete;
    EditLayout& operator=(const EditLayout&) = delete;
    int Width() const { return std::max(1, int(area.right - area.left)); }
    // Counts whole lines and gives at least 1, so a very low window still scrolls by one line.
    int Lines() const { return std::max(1, int(area.bottom - area.top) / lineHeight); }
    int Measure(const std::u16string& s) const { return TextWidth(dc, s); }
};

// Lines as shown: a multi-line edit without ES_AUTOHSCROLL also breaks
// lines that are wider than it, after the last blank that fits.
std::vector<Line> EditLines(HWND h, const Edit& e) {
    std::vector<Line> hard = HardLines(e.text);
    if (!Multi(h) || (Style(h) & ES_AUTOHSCROLL)) return hard;
    EditLayout lay(h);
    std::vector<Line> out;
    for (const Line& l : hard) {
        int start = l.start;
        const int end = l.start + l.length;
        // The loop below makes no entry for an empty range, and without this blank lines would
        // vanish.
        if (start == end) out.push_back(l);
        while (start < end) {
            int fit = 0;
            SIZE size{};
            GetTextExtentExPoint(lay.dc, e.text.c_str() + start, end - start, lay.Width(), &fit, nullptr, &size);
            // Takes at least one character even when none fits; otherwise start would not advance
            // and the loop would not end.
            int next = start + std::max(fit, 1);
            if (next < end) {
                // Goes back to just after the last blank, which stays on the upper line. With
                // "hello world" and 8 characters fitting, next drops from 8 to 6, giving {0,6} and
                // {6,5}. A piece without a blank is cut where the width ends.
                for (int i = next; i > start; --i)
                    if (e.text[std::size_t(i - 1)] == u' ') {
                        next = i;
                        break;
                    }
            }
            out.push_back({start, next - start});
            start = next;
        }
    }
    return out;
}

// Where a line starts on screen, from alignment and horizontal scrolling.
int LineX(HWND h, const Edit& e, const EditLayout& lay, const Line& l) {
    int x = lay.area.left - e.scrollX;
    const DWORD align = Style(h) & (ES_CENTER | ES_RIGHT);
    const int w = lay.Measure(Shown(e, l));
    if (align && w < lay.Width()) {
        x = lay.area.left + (align == ES_CENTER ? (lay.Width() - w) / 2 : lay.Width() - w);
    }
    return x;
}

int CharX(HWND h, const Edit& e, const EditLayout& lay, const Line& l, int pos) {
    // The clamp puts positions outside the line at its nearer end, so a caret or selection edge
    // inside a line break is drawn at the end of the text.
    Line part{l.start, std::clamp(pos - l.start, 0, l.length)};
    return LineX(h, e, lay, l) + lay.Measure(Shown(e, part));
}

// Picks the character boundary nearest to x by measuring each prefix of the line; of two equally
// near, the earlier wins. A single-line edit ignores y. In a multi-line edit y may lie above or
// below the window, which yields lines that are scrolled out of sight.
int CharFromPoint(HWND h, const Edit& e, int x, int y) {
    EditLayout lay(h);
    const auto lines = EditLines(h, e);
    int li = Multi(h) ? e.firstLine + (y - lay.area.top) / lay.lineHeight : 0;
    // The upper bound is valid because EditLines returns at least one line.
    li = std::clamp(li, 0, int(lines.size()) - 1);
    const Line& l = lines[std::size_t(li)];
    int best = l.start, bestDist = 1 << 30;
    for (int i = 0; i <= l.length; ++i) {
        const int d = std::abs(CharX(h, e, lay, l, l.start + i) - x);
        if (d < bestDist) {
            bestDist = d;
            best = l.start + i;
        }
    }
    return best;
}

// Changes firstLine and scrollX no more than is needed to show the caret, then brings the bar up
// to date. It does not repaint, so callers that need it invalidate the window themselves.
void ScrollToCaret(HWND h, Edit& e) {
    EditLayout lay(h);
    const auto lines = EditLines(h, e);
    const int li = LineOf(lines, e.caret);
    if (Multi(h)) {
        if (li < e.firstLine) e.firstLine = li;
        if (li >= e.firstLine + lay.Lines()) e.firstLine = li - lay.Lines() + 1;
    }
    const Line& l = lines[std::size_t(li)];
    const int caretX = lay.Measure(Shown(e, Line{l.start, e.caret - l.start}));
    const int lineWidth = lay.Measure(Shown(e, l));
    const int w = lay.Width();
    // Once a single line fits again, an old offset would leave its beginning hidden.
    if (lineWidth < w && !Multi(h)) {
        e.scrollX = 0;
    } else if (caretX - e.scrollX >= w) {
        // Jumps by a third of the width beyond the edge, so that typing does not scroll at each
        // character. With w = 90 and caretX = 100 the offset becomes 40 and the caret stands at
        // 60.
        e.scrollX = caretX - w + w / 3;
    } else if (caretX < e.scrollX) {
        e.scrollX = std::max(0, caretX - w / 3);
    }
    if (e.wantsBar) {
        // Kept (disabled) when nothing scrolls, so that wrapping cannot make it come and go.
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0,
                      int(lines.size()) - 1, UINT(lay.Lines()), e.firstLine, 0};
        SetScrollInfo(h, SB_VERT, &si, TRUE);
    }
}

// Takes any value and clamps it so that the last page stays full; callers pass negative numbers
// and 1 << 30 freely. The caret does not move, so it may go out of sight.
void SetFirstLine(HWND h, Edit& e, int first) {
    EditLayout lay(h);
    const int count = int(EditLines(h, e).size());
    first = std::clamp(first, 0, std::max(0, count - lay.Lines()));
    if (first == e.firstLine) return;
    e.firstLine = first;
    InvalidateRect(h, nullptr, FALSE);
    if (e.wantsBar) SetScrollPos(h, SB_VERT, first, TRUE);
}

// No erase is asked for, because PaintEdit fills the background itself.
void Redraw(HWND h) { InvalidateRect(h, nullptr, FALSE); }

// After the text changed: the stored title follows, the caret stays in
// sight, and the parent hears of it.
void EditChanged(HWND h, Edit& e, bool notify) {
    // Goes straight to the default handler: sending WM_SETTEXT to the window would come back to
    // EditProc and reset the caret, undo and modified state. It comes before the notifications so
    // that a parent asking for the text gets the new one.
    q5::UiDefWindowProc(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(e.text.c_str()));
    ScrollToCaret(h, e);
    Redraw(h);
    if (notify) {
        Notify(h, EN_UPDATE);
        // The handler of EN_UPDATE may have destroyed the window. For the same reason e is not
        // used after the first notification.
        if (IsWindow(h)) Notify(h, EN_CHANGE);
    }
}

// Replaces the selection with text: what does not fit the limit (or, without
// ES_AUTOHSCROLL, the width of a single line) is dropped and EN_MAXTEXT sent.
bool ReplaceSelection(HWND h, std::u16string ins, bool canUndo, bool fitWidth) {
    Edit* e = Edits().Get(h);
    if (!e) return false;
    if (!Multi(h)) {
        // A single-line edit keeps the inserted text up to its first line break.
        const auto br = ins.find_first_of(u"\r\n");
        if (br != std::u16string::npos) ins.resize(br);
    }
    const int s = std::min(e->anchor, e->caret), t = std::max(e->anchor, e->caret);
    // The selected characters are about to go, so they count as free: limit 10, 8 characters of
    // text and 3 selected leave room for 5. It is zero when the text is already over the limit,
    // which WM_SETTEXT allows.
    const int room = std::max(0, e->limit - (int(e->text.size()) - (t - s)));
    bool truncated = false;
    if (int(ins.size()) > room) {
        ins.resize(std::size_t(room));
        truncated = true;
    }
    if (fitWidth && !Multi(h) && !(Style(h) & ES_AUTOHSCROLL)) {
        EditLayout lay(h);
        // Measures the whole text as it would be after the replacement, masked if the edit masks
        // it, since that is what will be drawn.
        auto fits = [&](const std::u16string& piece) {
            std::u16string next = e->text;
            next.replace(std::size_t(s), std::size_t(t - s), piece);
            if (e->password) next.assign(next.size(), e->password);
            return lay.Measure(next) <= lay.Width();
        };
        while (!ins.empty() && !fits(ins)) {
            ins.pop_back();
            truncated = true;
        }
    }
    if (truncated) {
        Notify(h, EN_MAXTEXT);
        // The parent may have destroyed the control while handling EN_MAXTEXT, so the old pointer
        // cannot be relied on.
        e = Edits().Get(h);
        if (!e) return false;
    }
    // Nothing to insert and nothing to remove: the undo snapshot and modified flag stay, and no
    // change is reported.
    if (ins.empty() && s == t) return false;
    if (canUndo) {
        // Has to be taken before the text is replaced below.
        e->undoText = e->text;
        e->undoAnchor = e->anchor;
        e->undoCaret = e->caret;
        e->canUndo = true;
    } else {
        // An older snapshot would not match the text after this change, so undoing to it would
        // also discard the change.
        e->canUndo = false;
    }
    e->text.replace(std::size_t(s), std::size_t(t - s), ins);
    e->anchor = e->caret = s + int(ins.size());
    e->modified = true;
    EditChanged(h, *e, true);
    return true;
}

std::u16string Selected(const Edit& e) {
    const int s = std::min(e.anchor, e.caret), t = std::max(e.anchor, e.caret);
    return e.text.substr(std::size_t(s), std::size_t(t - s));
}

// Replaces the clipboard's contents with a zero-terminated copy, and leaves it untouched when it
// cannot be opened.
void CopyToClipboard(HWND h, const std::u16string& text) {
    if (!OpenClipboard(h)) return;
    EmptyClipboard();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    if (auto* p = static_cast<char16_t*>(GlobalLock(mem))) {
        std::copy(text.begin(), text.end(), p);
        p[text.size()] = 0;
        // The block has to be unlocked before it is handed over. After SetClipboardData succeeds
        // it belongs to the system and must not be freed here.
        GlobalUnlock(mem);
        SetClipboardData(CF_UNICODETEXT, mem);
    }
    CloseClipboard();
}

// Returns an empty string when the clipboard cannot be opened or its data not locked. The block
// stays the clipboard's property, so its characters are copied out and it is not freed.
std::u16string FromClipboard(HWND h) {
    std::u16string out;
    if (!OpenClipboard(h)) return out;
    HGLOBAL mem = GetClipboardData(CF_UNICODETEXT);
    if (const auto* p = static_cast<const char16_t*>(GlobalLock(mem))) {
        const std::size_t max = GlobalSize(mem) / sizeof(char16_t);
        // Stops at the terminator or at the end of the block, whichever comes first, so a block
        // without a terminator is not overrun.
        for (std::size_t i = 0; i < max && p[i]; ++i) out.push_back(p[i]);
        GlobalUnlock(mem);
    }
    CloseClipboard();
    return out;
}

// One step left or right, a line break counting as one.
int StepChar(const Edit& e, int pos, int dir) {
    if (dir < 0) {
        if (pos <= 0) return 0;
        if (pos >= 2 && e.text[std::size_t(pos - 1)] == u'\n' && e.text[std::size_t(pos - 2)] == u'\r') return pos - 2;
        return pos - 1;
    }
    if (pos >= int(e.text.size())) return int(e.text.size());
    if (e.text[std::size_t(pos)] == u'\r' && pos + 1 < int(e.text.size()) && e.text[std::size_t(pos + 1)] == u'\n')
        return pos + 2;
    return pos + 1;
}

void Char(HWND h, Edit& e, char16_t c);

// Passes list keys to the combo box that contains this edit and returns true when the key is used
// up. Return and Escape go there only while the list is open; otherwise they remain with the edit.
bool ForwardToCombo(HWND h, WPARAM key) {
    HWND parent = GetParent(h);
    if (!parent || q5::GetWindowClassName(parent) != u"COMBOBOX") return false;
    const bool dropped = SendMessage(parent, CB_GETDROPPEDSTATE, 0, 0) != 0;
    if (key == VK_UP || key == VK_DOWN || key == VK_F4 || key == VK_PRIOR || key == VK_NEXT ||
        (dropped && (key == VK_RETURN || key == VK_ESCAPE))) {
        SendMessage(parent, WM_KEYDOWN, key, 0);
        return true;
    }
    return false;
}

// The movement keys set next and share the code after the switch, where Shift keeps the anchor and
// so extends the selection. Editing keys return from within the switch, because ReplaceSelection
// or the message sent has already done the scrolling and repainting.
void EditKeyDown(HWND h, Edit& e, WPARAM key) {
    if (ForwardToCombo(h, key)) return;
    const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool readOnly = Style(h) & ES_READONLY;
    const auto lines = EditLines(h, e);
    const int li = LineOf(lines, e.caret);
    int next = e.caret;
    switch (key) {
    case VK_LEFT:
        // Without Shift an existing selection collapses to its left edge instead of the caret
        // moving on from where it is.
        next = (!shift && e.anchor != e.caret) ? std::min(e.anchor, e.caret) : StepChar(e, e.caret, -1);
        break;
    case VK_RIGHT:
        next = (!shift && e.anchor != e.caret) ? std::max(e.anchor, e.caret) : StepChar(e, e.caret, 1);
        break;
    case VK_HOME: next = ctrl ? 0 : lines[std::size_t(li)].start; break;
    case VK_END: next = ctrl ? int(e.text.size()) : lines[std::size_t(li)].start + lines[std::size_t(li)].length; break;
    case VK_UP:
    case VK_DOWN: {
        if (!Multi(h)) {
            next = StepChar(e, e.caret, key == VK_UP ? -1 : 1);
            break;
        }
        const int to = li + (key == VK_UP ? -1 : 1);
        if (to < 0 || to >= int(lines.size())) break;
        // Takes the caret's x on its own line and hit-tests the target line at that x. The target
        // may be off screen: one line above firstLine gives a y one line height above the area,
        // which CharFromPoint turns back into exactly that line.
        EditLayout lay(h);
        const int x = CharX(h, e, lay, lines[std::size_t(li)], e.caret);
        next = CharFromPoint(h, e, x, lay.area.top + (to - e.firstLine) * lay.lineHeight);
        break;
    }
    case VK_DELETE:
        if (readOnly) return;
        if (shift) {
            SendMessage(h, WM_CUT, 0, 0);
            return;
        }
        // Without a selection, the next character or line break is selected and then removed. At
        // the end of the text the step goes nowhere and ReplaceSelection finds nothing to do.
        if (e.anchor == e.caret) e.caret = StepChar(e, e.caret, 1);
        ReplaceSelection(h, u"", true, false);
        return;
    case VK_INSERT:
        if (shift) SendMessage(h, WM_PASTE, 0, 0);
        if (ctrl) SendMessage(h, WM_COPY, 0, 0);
        return;
    // Turned into the control code that Char expects: 'C' gives 3 and 'V' gives 0x16.
    case 'A':
    case 'C':
    case 'V':
    case 'X':
    case 'Z':
        // The layer has no key translation: Ctrl+letter arrives as the key alone.
        if (ctrl) Char(h, e, char16_t(key - 'A' + 1));
        return;
    default: return;
    }
    e.caret = next;
    if (!shift) e.anchor = next;
    ScrollToCaret(h, e);
    Redraw(h);
}

// Handles commands first, then editing. The command codes come before the read-only test so that
// selecting and copying still work in a read-only edit.
void Char(HWND h, Edit& e, char16_t c) {
    const DWORD style = Style(h);
    switch (c) {
    case 1:  // Ctrl+A
        e.anchor = 0;
        e.caret = int(e.text.size());
        Redraw(h);
        return;
    case 3: SendMessage(h, WM_COPY, 0, 0); return;
    case 0x16: SendMessage(h, WM_PASTE, 0, 0); return;
    case 0x18: SendMessage(h, WM_CUT, 0, 0); return;
    case 0x1A: SendMessage(h, EM_UNDO, 0, 0); return;
    default: break;
    }
    if (style & ES_READONLY) {
        MessageBeep(0);
        return;
    }
    if (c == 8) {
        // Extends the selection over the character or line break before the caret, so that one
        // replacement serves for both cases.
        if (e.anchor == e.caret) e.anchor = StepChar(e, e.caret, -1);
        ReplaceSelection(h, u"", true, false);
        return;
    }
    std::u16string ins(1, c);
    if (c == u'\r') {
        if (!(style & ES_MULTILINE)) return;
        // Lines are separated by the pair, which StepChar and HardLines treat as one break.
        ins = u"\r\n";
    } else if (c == u'\t') {
        if (!(style & ES_MULTILINE)) return;
    } else if (c < 0x20) {
        // Drops the remaining control characters. It stands after the tests for Return and Tab,
        // which a multi-line edit does accept, even with ES_NUMBER.
        return;
    } else if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) {
        MessageBeep(0);
        return;
    }
    if (style & (ES_UPPERCASE | ES_LOWERCASE)) {
        CString s(ins.c_str());
        if (style & ES_UPPERCASE)
            s.MakeUpper();
        else
            s.MakeLower();
        ins = s.GetString();
    }
    ReplaceSelection(h, ins, true, true);
}

// Draws the background, then the lines from firstLine down to the bottom of the window, then
// inverts the selection and the caret on top of them.
void PaintEdit(HWND h, Edit& e) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (!dc) return;
    const DWORD style = Style(h);
    const bool enabled = Enabled(h);
    RECT client{};
    GetClientRect(h, &client);
    SelectObject(dc, Font(h));
    // Read-only and disabled edits ask for the colours of a static control, the others for those
    // of an edit.
    HBRUSH brush = CtlColor(h, dc, (style & ES_READONLY) || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    if (brush) FillRect(dc, &client, brush);
    // Set after CtlColor so that the grey wins over a text colour chosen there.
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    EditLayout lay(h);
    // Comes after the fill so that the margins are painted too, while scrolled text is kept out of
    // them.
    IntersectClipRect(dc, lay.area.left, client.top, lay.area.right, client.bottom);
    const auto lines = EditLines(h, e);
    const int s = std::min(e.anchor, e.caret), t = std::max(e.anchor, e.caret);
    const bool showSel = s != t && (e.focus || (style & ES_NOHIDESEL));
    for (int li = Multi(h) ? e.firstLine : 0; li < int(lines.size()); ++li) {
        const int y = lay.area.top + (li - (Multi(h) ? e.firstLine : 0)) * lay.lineHeight;
        if (y >= client.bottom) break;
        const Line& l = lines[std::size_t(li)];
        const std::u16string shown = Shown(e, l);
        TextOut(dc, LineX(h, e, lay, l), y, shown.c_str(), int(shown.size()));
        // The bounds are inclusive, so a selected empty line is reached as well; a line merely
        // touched by the end of the selection gets a rectangle of no width.
        if (showSel && s <= l.start + l.length && t >= l.start) {
            const int x0 = CharX(h, e, lay, l, std::max(s, l.start));
            int x1 = CharX(h, e, lay, l, std::min(t, l.start + l.length));
            if (t > l.start + l.length) x1 += 4;  // the line break is selected too
            RECT sel{x0, y, x1, y + lay.lineHeight};
            InvertRect(dc, &sel);
        }
        // The caret is a one-pixel inverted bar. LineOf chooses a single line, so a position at a
        // wrap is not drawn twice.
        if (e.focus && LineOf(lines, e.caret) == li) {
            const int x = CharX(h, e, lay, l, e.caret);
            RECT caret{x, y, x + 1, y + lay.lineHeight};
            InvertRect(dc, &caret);
        }
    }
    EndPaint(h, &ps);
}

// A start of -1 drops the selection and leaves the caret; a negative end means the end of the
// text, so (0, -1) selects everything. It does not scroll: EM_SCROLLCARET does.
void SetSel(HWND h, Edit& e, int start, int end) {
    const int len = int(e.text.size());
    if (start == -1) {
        e.anchor = e.caret;
    } else {
        if (end < 0) end = len;
        e.anchor = std::clamp(start, 0, len);
        e.caret = std::clamp(end, 0, len);
    }
    Redraw(h);
}

// WM_NCCREATE makes the record and then goes on to the default handler. Messages that find no
// record go there too, and WM_NCDESTROY removes the record first.
LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_NCCREATE) {
        Edit* made = Edits().Make(h);
        made->text = Text(h);
        if (Style(h) & ES_PASSWORD) made->password = u'*';
        made->wantsBar = (Style(h) & (ES_MULTILINE | WS_VSCROLL)) == (ES_MULTILINE | WS_VSCROLL);
    }
    Edit* e = Edits().Get(h);
    if (!e || msg == WM_NCDESTROY) {
        Edits().Erase(h);
        return q5::UiDefWindowProc(h, msg, w, l);
    }
    switch (msg) {
    case WM_PAINT: PaintEdit(h, *e); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // The message being asked about, or null for a general query.
        const auto* m = reinterpret_cast<const MSG*>(l);
        const bool isReturn = !m || (m->message == WM_KEYDOWN && m->wParam == VK_RETURN);
        if (isReturn && Multi(h) && (Style(h) & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
        // While the combo's list is open the edit claims all keys, so that a dialog does not take
        // Return and Escape before ForwardToCombo sees them.
        if (HWND parent = GetParent(h); m && parent && q5::GetWindowClassName(parent) == u"COMBOBOX" &&
                                        SendMessage(parent, CB_GETDROPPEDSTATE, 0, 0))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETFOCUS:
        e->focus = true;
        Redraw(h);
        Notify(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        e->focus = false;
        e->tracking = false;
        Redraw(h);
        Notify(h, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != h) SetFocus(h);
        // SetFocus runs focus handlers, including the parent's, which may destroy this control.
        e = Edits().Get(h);
        if (!e) return 0;
        const int pos = CharFromPoint(h, *e, GET_X_LPARAM(l), GET_Y_LPARAM(l));
        e->caret = pos;
        if (!(w & MK_SHIFT)) e->anchor = pos;
        if (msg == WM_LBUTTONDBLCLK) {  // a word
            // A word is a run of characters above the blank, so line breaks end it too. In "foo
            // bar" a double click at 5 selects from 4 to 7.
            auto word = [&](int i) { return i >= 0 && i < int(e->text.size()) && e->text[std::size_t(i)] > u' '; };
            int a = pos, b = pos;
            while (word(a - 1)) --a;
            while (word(b)) ++b;
            e->anchor = a;
            e->caret = b;
        } else {
            e->tracking = true;
            // Keeps mouse moves coming when the pointer leaves the window, so dragging past an
            // edge scrolls.
            SetCapture(h);
        }
        ScrollToCaret(h, *e);
        Redraw(h);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (e->tracking) {
            e->caret = CharFromPoint(h, *e, GET_X_LPARAM(l), GET_Y_LPARAM(l));
            ScrollToCaret(h, *e);
            Redraw(h);
        }
        return 0;
    case WM_LBUTTONUP:
        if (e->tracking) {
            e->tracking = false;
            ReleaseCapture();
        }
        return 0;
    case WM_KEYDOWN: EditKeyDown(h, *e, w); return 0;
    case WM_CHAR: Char(h, *e, char16_t(w)); return 0;
    case WM_SETTEXT:
        // The limit is not applied here; it restricts insertions through ReplaceSelection.
        e->text = l ? reinterpret_cast<LPCTSTR>(l) : u"";
        e->anchor = e->caret = 0;
        e->scrollX = 0;
        e->firstLine = 0;
        e->canUndo = false;
        e->modified = false;
        // A multi-line edit sends no EN_UPDATE or EN_CHANGE when its text is set this way.
        EditChanged(h, *e, !Multi(h));
        return TRUE;
    case WM_SETFONT: {
        const LRESULT r = q5::UiDefWindowProc(h, msg, w, l);
        ScrollToCaret(h, *e);
        return r;
    }
    case WM_SIZE: ScrollToCaret(h, *e); return 0;
    case WM_VSCROLL: {
        if (!Multi(h)) return 0;
        const int page = EditLayout(h).Lines();
        switch (LOWORD(w)) {
        case SB_LINEUP: SetFirstLine(h, *e, e->firstLine - 1); break;
        case SB_LINEDOWN: SetFirstLine(h, *e, e->firstLine + 1); break;
        case SB_PAGEUP: SetFirstLine(h, *e, e->firstLine - page); break;
        case SB_PAGEDOWN: SetFirstLine(h, *e, e->firstLine + page); break;
        case SB_TOP: SetFirstLine(h, *e, 0); break;
        // A number beyond any line count, which SetFirstLine cuts back to the last page.
        case SB_BOTTOM: SetFirstLine(h, *e, 1 << 30); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetFirstLine(h, *e, int(short(HIWORD(w)))); break;
        default: break;
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (!Multi(h)) return q5::UiDefWindowProc(h, msg, w, l);
        // Three lines for a full notch, upwards for a positive delta. Multiplying before dividing
        // lets a third of a notch still move one line.
        SetFirstLine(h, *e, e->firstLine - 3 * GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA);
        return 0;
    case EM_GETSEL: {
        const DWORD s = DWORD(std::min(e->anchor, e->caret)), t = DWORD(std::max(e->anchor, e->caret));
        if (w) *reinterpret_cast<DWORD*>(w) = s;
        if (l) *reinterpret_cast<DWORD*>(l) = t;
        // The return value has 16 bits for each end, so larger positions are held at 0xFFFF; the
        // pointers receive the full values.
        return LRESULT(MAKELONG(std::min<DWORD>(s, 0xFFFF), std::min<DWORD>(t, 0xFFFF)));
    }
    case EM_SETSEL: SetSel(h, *e, int(w), int(l)); return 0;
    case EM_SCROLLCARET:
        ScrollToCaret(h, *e);
        Redraw(h);
        return TRUE;
    // Programs may insert text wider than a single-line edit, as the width check is off; the limit
    // still applies.
    case EM_REPLACESEL: ReplaceSelection(h, l ? reinterpret_cast<LPCTSTR>(l) : u"", w != 0, false); return 0;
    // Zero asks for the largest limit. Text already longer is not cut.
    case EM_LIMITTEXT: e->limit = w ? int(std::min<WPARAM>(w, 0x7FFFFFFE)) : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return e->limit;
    case EM_CANUNDO: return e->canUndo;
    case EM_EMPTYUNDOBUFFER: e->canUndo = false; return 0;
    case EM_UNDO:
    case WM_UNDO:
        if (!e->canUndo) return FALSE;
        // Swapping keeps the state being left as the next snapshot, so a second undo restores it.
        std::swap(e->text, e->undoText);
        std::swap(e->anchor, e->undoAnchor);
        std::swap(e->caret, e->undoCaret);
        e->modified = true;
        EditChanged(h, *e, true);
        return TRUE;
    case EM_GETMODIFY: return e->modified;
    case EM_SETMODIFY: e->modified = w != 0; return 0;
    case EM_SETREADONLY:
        SetWindowLong(h, GWL_STYLE, LONG(w ? (Style(h) | ES_READONLY) : (Style(h) & ~ES_READONLY)));
        Redraw(h);
        return TRUE;
    case EM_SETPASSWORDCHAR:
        e->password = char16_t(w);
        Redraw(h);
        return 0;
    case EM_GETPASSWORDCHAR: return e->password;
    case EM_GETLINECOUNT: return LRESULT(EditLines(h, *e).size());
    case EM_GETFIRSTVISIBLELINE: return Multi(h) ? e->firstLine : 0;
    case EM_LINEINDEX: {
        const auto lines = EditLines(h, *e);
        // -1 asks for the line holding the caret.
        const int li = int(w) == -1 ? LineOf(lines, e->caret) : int(w);
        return li >= 0 && li < int(lines.size()) ? lines[std::size_t(li)].start : -1;
    }
    case EM_LINEFROMCHAR: {
        const auto lines = EditLines(h, *e);
        return LineOf(lines, int(w) == -1 ? std::min(e->anchor, e->caret) : int(w));
    }
    case EM_LINELENGTH: {
        const auto lines = EditLines(h, *e);
        // The argument is a character position, not a line number; the length leaves out the line
        // break.
        return lines[std::size_t(LineOf(lines, int(w) == -1 ? e->caret : int(w)))].length;
    }
    case EM_GETLINE: {
        const auto lines = EditLines(h, *e);
        const int li = Multi(h) ? int(w) : 0;
        auto* buffer = reinterpret_cast<LPTSTR>(l);
        if (!buffer || li < 0 || li >= int(lines.size())) return 0;
        // The caller puts the buffer's capacity into its first WORD, so it has to be read before
        // the copy overwrites it. No terminator is written.
        const int max = int(*reinterpret_cast<const WORD*>(buffer));
        const Line& line = lines[std::size_t(li)];
        const int n = std::min(max, line.length);
        std::copy_n(e->text.begin() + line.start, n, buffer);
        return n;
    }
    case EM_GETRECT:
        if (l) *reinterpret_cast<RECT*>(l) = EditLayout(h).area;
        return 0;
    case WM_COPY:
        // Masked text is not put on the clipboard. WM_CUT refuses it below as well, whereas
        // WM_CLEAR may still delete it.
        if (!e->password && e->anchor != e->caret) CopyToClipboard(h, Selected(*e));
        return 0;
    case WM_CUT:
    case WM_CLEAR:
        if ((Style(h) & ES_READONLY) || e->anchor == e->caret || (msg == WM_CUT && e->password)) return 0;
        if (msg == WM_CUT) CopyToClipboard(h, Selected(*e));
        ReplaceSelection(h, u"", true, false);
        return 0;
    case WM_PASTE:
        if (Style(h) & ES_READONLY) return 0;
        ReplaceSelection(h, FromClipboard(h), true, true);
        return 0;
    default: return q5::UiDefWindowProc(h, msg, w, l);
    }
}

const bool s_editRegistered = [] {
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive, which selects a word.
    RegisterControl(u"EDIT", &EditProc, CS_DBLCLKS);
    return true;
}();

} // namespace
} // namespace q5::ui::ctl
