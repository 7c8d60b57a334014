// CL: colour marks of channels and legends, text at a point, and the layout
// helpers of controls (rows, centring, scroll bars, edit filtering).
#include "CL.h"

#include <platform/ui.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Forced on the caller's rectangle by PM_PaintCanalRect and PM_PaintTwoLineInRect, whatever its
// width was; half of it, 8 pixels, is where a check mark's line goes.
constexpr int kMarkWidth = 16;
constexpr int kMarkGap = 4;
// Lines of a mark stop this far from the rectangle's top and bottom.
constexpr int kLineInset = 2;
constexpr int kMultiLineWidth = 3;
// Centre of the second line. The first is drawn lineWidth further left, so the two touch without
// overlapping: with lineWidth 2 they lie at left + 8 and left + 10.
constexpr int kTwoLineOffset = 10;
constexpr int kBaseLineBelowCentre = 3;

// A vertical line from y0 to y1 (end excluded) in a solid pen; the context's
// pen is restored and the new one deleted afterwards.
void VerticalLine(CDC& dc, int x, int y0, int y1, COLORREF color, int width) {
    // The old pen has to be back in the context before this function ends: the CPen destructor
    // runs at the closing brace, and GDI does not delete a pen properly while it is selected.
    CPen pen(PS_SOLID, width, color);
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(x, y0);
    dc.LineTo(x, y1);
    dc.SelectObject(old);
}

void HorizontalLine(CDC& dc, int x0, int x1, int y, COLORREF color) {
    CPen pen(PS_SOLID, 1, color);
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(x0, y);
    dc.LineTo(x1, y);
    dc.SelectObject(old);
}

// Lets the layout methods treat a null pointer, a control not yet created and one already
// destroyed alike, as absent.
bool IsLiveWindow(const CWnd* wnd) {
    return wnd && wnd->m_hWnd && ::IsWindow(wnd->m_hWnd);
}

// The window's rectangle in its parent's client coordinates.
CRect RectInParent(CWnd* wnd) {
    // GetWindowRect answers in screen coordinates; a window without a parent keeps them
    // unconverted.
    CRect r;
    wnd->GetWindowRect(&r);
    if (CWnd* parent = wnd->GetParent())
        parent->ScreenToClient(&r);
    return r;
}

void MoveTo(CWnd* wnd, int x, int y) {
    wnd->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Classes whose windows the centring leaves alone: the framework's control
// bars (tool bars and command bars, docked to an edge) and scroll bars.
// Recognised by name along the run-time class chain, so that bar classes
// defined later by the framework are covered too.
bool IsSkippedByCentring(HWND child) {
    // Only a child with a C++ object attached is found here. FromHandle would make a temporary
    // plain CWnd instead, whose class chain tells nothing, so a child without an object counts as
    // an ordinary control and is moved.
    CWnd* object = CWnd::FromHandlePermanent(child);
    if (!object)
        return false;
    for (const CRuntimeClass* c = object->GetRuntimeClass(); c; c = c->m_pBaseClass) {
        if (std::strcmp(c->m_lpszClassName, "CControlBar") == 0 || std::strcmp(c->m_lpszClassName, "CScrollBar") == 0)
            return true;
    }
    return false;
}

// Direct children only, in z-order and hidden ones included. The handles are gathered first, so
// callers may move windows while going through the result.
std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> out;
    for (HWND h = ::GetWindow(parent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        out.push_back(h);
    return out;
}

} // namespace

// ---- Colour marks -----------------------------------------------------------

void CL::PM_PaintCanalRect(CDC& dc, CRect& r, int marked, COLORREF fill, COLORREF line, int lineWidth) {
    // Changes the caller's rectangle. A check box from x = 100 to 180 gives a mark from 184 to
    // 200; top and bottom stay.
    r.OffsetRect(r.Width() + kMarkGap, 0);
    r.right = r.left + kMarkWidth;
    dc.FillSolidRect(&r, fill);
    if (marked)
        VerticalLine(dc, r.left + kMarkWidth / 2, r.top + kLineInset, r.bottom - kLineInset, line, lineWidth + 1);
}

void CL::PM_PaintCanalRect1(CDC& dc, CButton* checkBox, COLORREF fill, COLORREF line, int lineWidth) {
    // The style bit is the check box's own, so a hidden box gets no mark. The context must belong
    // to the box's parent, because the rectangle is in the parent's client coordinates.
    if (!IsLiveWindow(checkBox) || !(checkBox->GetStyle() & WS_VISIBLE))
        return;
    CRect r = RectInParent(checkBox);
    PM_PaintCanalRect(dc, r, checkBox->GetCheck(), fill, line, lineWidth);
}

void CL::PM_PaintMultiLine(CDC& dc, CRect& r, int count, COLORREF background, const COLORREF* colors) {
    dc.FillSolidRect(&r, background);
    if (count <= 0 || !colors)
        return;
    // Integer division leaves a remainder at the right edge: width 100 with 3 colours gives a step
    // of 33 and lines at 16, 49 and 82 from the left.
    const int step = r.Width() / count;
    for (int i = 0; i < count; ++i)
        VerticalLine(dc, r.left + step * i + step / 2, r.top + kLineInset, r.bottom - kLineInset, colors[i],
                     kMultiLineWidth);
}

void CL::PM_PaintMultiRect(CDC& dc, CRect& r, int count, const COLORREF* colors, COLORREF line) {
    if (count <= 0 || !colors)
        return;
    // Rounded down as in PM_PaintMultiLine, but without a background fill, so the pixels left over
    // at the right are not painted at all.
    const int cell = r.Width() / count;
    for (int i = 0; i < count; ++i) {
        const int x = r.left + cell * i;
        dc.FillSolidRect(x, r.top, cell, r.Height(), colors[i]);
        VerticalLine(dc, x + cell / 2, r.top, r.bottom, line, 1);
    }
    // Drawn after the loop, since the cell fills would cover it, and it ends with the last cell
    // rather than at r.right.
    HorizontalLine(dc, r.left, r.left + cell * count, (r.top + r.bottom) / 2 + kBaseLineBelowCentre, line);
}

void CL::PM_PaintTwoLineInRect(CDC& dc, CRect& r, int draw, COLORREF fill, COLORREF color1, COLORREF color2,
                               int lineWidth) {
    // The caller's rectangle is narrowed even when draw is 0; unlike in PM_PaintCanalRect it is
    // not moved.
    r.right = r.left + kMarkWidth;
    dc.FillSolidRect(&r, fill);
    if (!draw)
        return;
    VerticalLine(dc, r.left + kTwoLineOffset - lineWidth, r.top + kLineInset, r.bottom - kLineInset, color1,
                 lineWidth);
    VerticalLine(dc, r.left + kTwoLineOffset, r.top + kLineInset, r.bottom - kLineInset, color2, lineWidth);
}

void CL::PaintCanalMark(CDC* dc, CRect* r, BYTE channel) {
    if (!dc || !r)
        return;
    dc->Rectangle(r);
    const TCHAR letter[2] = {TCHAR(u'A' + channel), 0};
    const CSize extent = dc->GetTextExtent(letter, 1);
    // With an opaque background the letter would paint a box over the brush fill of the rectangle.
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    // Centred, then shifted right by one pixel per channel number: a letter 8 wide in a rectangle
    // 20 wide starts at 6 for channel 0 and at 8 for channel 2.
    dc->TextOut(r->left + (r->Width() - extent.cx) / 2 + channel, r->top, letter, 1);
    dc->SetBkMode(oldMode);
}

// ---- Text and points --------------------------------------------------------

void CL::PMTextOut(CDC* dc, int x, int y, LPCTSTR text, int count) {
    if (!dc || !text)
        return;
    // A count beyond the terminator is cut to the text's length, so neither the measuring nor the
    // drawing reads past the end.
    const int length = int(std::char_traits<TCHAR>::length(text));
    if (count <= 0 || count > length)
        count = length;
    const CSize extent = dc->GetTextExtent(text, count);
    CRect r(x, y, x + extent.cx, y + extent.cy);
    dc->DrawText(text, count, &r, DT_LEFT | DT_TOP);
}

POINT CL::fPoint(int x, int y) {
    return POINT{x, y};
}

// ---- Control layout ---------------------------------------------------------

long CL::GetChildCount(CWnd* wnd) {
    if (!IsLiveWindow(wnd))
        return 0;
    return long(Children(wnd->m_hWnd).size());
}

void CL::CenterControlsX(CWnd* parent, int width) {
    if (!IsLiveWindow(parent))
        return;
    if (width == 0) {
        CRect client;
        parent->GetClientRect(&client);
        width = client.Width();
    }
    std::vector<std::pair<HWND, CRect>> placed;
    // These hold nothing meaningful until the first child is placed, which sets both; starting the
    // minimum from 0 would count the parent's left edge as a child.
    int leftmost = 0, rightmost = 0;
    for (HWND child : Children(parent->m_hWnd)) {
        if (IsSkippedByCentring(child))
            continue;
        CRect r = RectInParent(CWnd::FromHandle(child));
        leftmost = placed.empty() ? r.left : std::min(leftmost, int(r.left));
        rightmost = placed.empty() ? r.right : std::max(rightmost, int(r.right));
        placed.emplace_back(child, r);
    }
    if (placed.empty())
        return;
    // Example: width 400 and children spanning 10 to 210 give (400 - 200) / 2 - 10 = 90, so the
    // span becomes 100 to 300. One shift for all keeps their spacing.
    const int dx = (width - (rightmost - leftmost)) / 2 - leftmost;
    if (dx == 0)
        return;
    for (auto& [child, r] : placed)
        MoveTo(CWnd::FromHandle(child), r.left + dx, r.top);
}

int CL::SetCtrlPosition(int left, int right, int gap, int top, int count, CWnd** controls, CStatic* firstLabel,
                        CStatic* secondLabel) {
    auto widthOf = [](CWnd* wnd) {
        CRect r;
        wnd->GetWindowRect(&r);
        return int(r.Width());
    };
    // Every present control adds a gap after itself, the last one too. With right 300, gap 5 and
    // widths 40 and 50 the total is 100, and the controls lie at 200 to 240 and 245 to 295.
    int total = 0;
    for (int i = 0; controls && i < count; ++i)
        if (IsLiveWindow(controls[i]))
            total += widthOf(controls[i]) + gap;
    // An absent entry takes no room, so the row ends at the right edge.
    int x = right - total;
    for (int i = 0; controls && i < count; ++i) {
        if (!IsLiveWindow(controls[i]))
            continue;
        MoveTo(controls[i], x, top);
        x += widthOf(controls[i]) + gap;
    }
    // Works leftwards from the row's start: the second label keeps its width and ends one gap
    // before the row.
    int labelEnd = right - total;
    if (IsLiveWindow(secondLabel)) {
        labelEnd -= widthOf(secondLabel) + gap;
        MoveTo(secondLabel, labelEnd, top);
    }
    // The first label is stretched over what is left between left and the second label or the row;
    // its width is held at 0 when they leave no room.
    if (IsLiveWindow(firstLabel)) {
        CRect r;
        firstLabel->GetWindowRect(&r);
        firstLabel->SetWindowPos(nullptr, left, top, std::max(0, labelEnd - left), r.Height(),
                                 SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return total;
}

void CL::SetScrollBarParam(CScrollBar* bar, int range, int position, int page) {
    if (!IsLiveWindow(bar))
        return;
    CRect r;
    bar->GetClientRect(&r);
    // The client size less the two arrow buttons; the longer direction is taken as the track, so
    // one calculation serves horizontal and vertical bars.
    const int across = r.Width() - 2 * ::GetSystemMetrics(SM_CXHSCROLL);
    const int down = r.Height() - 2 * ::GetSystemMetrics(SM_CYVSCROLL);
    const int track = across > down ? across : down;
    // A thumb too small to grip shows as the plain (non-proportional) one.
    if (range != 0 && std::int64_t(page) * track / range < ::GetSystemMetrics(SM_CXHSCROLL) / 4)
        page = 0;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    // A proportional bar stops at nMax - nPage + 1, so the page is added for position range to be
    // reachable: range 100 and page 20 give nMax 119 and a last position of 100.
    si.nMax = range + page - 1;
    si.nPage = UINT(page);
    si.nPos = position;
    bar->SetScrollInfo(&si, TRUE);
    bar->Invalidate();
}

void CL::ScrollReaction(int& position, int code, int thumb, int line, int page, int maximum, int minimum) {
    // 64 bits, so that adding a line or page near the limits of int cannot overflow before the
    // clamping.
    std::int64_t p = position;
    switch (code) {
    case SB_LINEUP: p -= line; break;
    case SB_LINEDOWN: p += line; break;
    case SB_PAGEUP: p -= page; break;
    case SB_PAGEDOWN: p += page; break;
    case SB_THUMBTRACK: p = thumb; break;
    case SB_TOP: p = 0; break;
    case SB_BOTTOM: p = 0x7FFFFFFF; break;
    default: break;
    }
    // Runs for codes not handled above too, so a position outside a shrunken range is pulled back.
    // The maximum is applied last and wins if the limits cross.
    p = std::max<std::int64_t>(p, minimum);
    p = std::min<std::int64_t>(p, maximum);
    position = int(p);
}

void CL::CheckEdit(CEdit& edit, LPCTSTR set, bool forbidden) {
    CString text;
    edit.GetWindowText(text);
    // A null set acts as an empty one: nothing is cut when forbidden is true, the first character
    // when it is false.
    const std::u16string_view chars(set ? set : u"");
    for (int i = 0; i < text.GetLength(); ++i) {
        const bool inSet = chars.find(text[i]) != std::u16string_view::npos;
        // With the set "0123456789" and forbidden false, "12a4" loses the "a" at index 2. One
        // character goes per call, because after the cut the copy in text and its indexes no
        // longer match the edit.
        if (inSet == forbidden) {
            edit.SetSel(i, i + 1);
            edit.Cut();
            return;
        }
    }
}
