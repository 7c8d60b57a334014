// Invalidation, WM_PAINT, window device contexts and scrolling.
#include "wm.h"

#include <algorithm>

namespace q5::ui {

namespace {

RECT Offset(RECT r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

void AddChildUpdates(Window& w, const RECT& r, bool erase);

// Adds a client rectangle to a window's update region, and to the children
// it does not clip (their parent paints over them).
void AddUpdate(Window& w, const RECT& clientRect, bool erase) {
    // Clipping to the client area comes first, so a rectangle wholly outside it adds nothing and
    // also ends the walk into the children.
    RECT r = clientRect;
    const RECT c = ClientRect(w);
    r.left = std::max(r.left, c.left);
    r.top = std::max(r.top, c.top);
    r.right = std::min(r.right, c.right);
    r.bottom = std::min(r.bottom, c.bottom);
    if (r.right <= r.left || r.bottom <= r.top) return;
    w.update.Union(r);
    // The erase wish is kept for the window as a whole, not for each rectangle: once one caller
    // asks for it, it stays until BeginPaint takes it or ValidateRect leaves nothing to paint.
    w.erase = w.erase || erase;
    AddChildUpdates(w, r, erase);
}

// Calls AddUpdate for each visible child that r touches, and AddUpdate calls back here, so an
// invalid area spreads down the tree until a window clips its children or the overlap is empty.
// Both callers hold the lock, because the walk reads and changes other windows.
void AddChildUpdates(Window& w, const RECT& r, bool erase) {
    if (w.style & WS_CLIPCHILDREN) return;
    const RECT cs = ClientRectScreen(w);
    for (HWND h : w.children) {
        Window* cw = Find(h);
        if (!cw || !(cw->style & WS_VISIBLE)) continue;
        // The child's window rectangle is in this client area's coordinates.
        if (std::max(r.left, cw->rect.left) >= std::min(r.right, cw->rect.right) ||
            std::max(r.top, cw->rect.top) >= std::min(r.bottom, cw->rect.bottom))
            continue;
        // A child's client area can start inside its window rectangle, so r is carried over by way
        // of the screen. With the parent's client area at (100,100) and the child's at (112,122),
        // the shift is (-12,-22): {10,20,60,70} becomes {-2,-2,48,48}, and AddUpdate cuts it to
        // start at (0,0). If r touches only the child's frame, nothing is left after that cut.
        const RECT ccs = ClientRectScreen(*cw);
        AddUpdate(*cw, Offset(r, cs.left - ccs.left, cs.top - ccs.top), erase);
    }
}

// First window of the thread (parents before children) that needs painting.
HWND NextToPaint(HWND h, DWORD thread, HWND filter) {
    Window* w = Find(h);
    // A hidden window, or one with redraw off, holds back its whole subtree: the children keep
    // their update regions but are not reported.
    if (!w || !(w->style & WS_VISIBLE) || w->noRedraw) return nullptr;
    // The thread and the filter decide only whether this window is the answer. The walk still goes
    // down through windows that do not match, as a match may lie below them.
    if (w->threadId == thread && (!filter || filter == h) && (!w->update.IsEmpty() || w->internalPaint)) return h;
    for (HWND c : w->children)
        if (HWND found = NextToPaint(c, thread, filter)) return found;
    return nullptr;
}

// Makes up a WM_PAINT from the state of the windows instead of taking one from a queue. Nothing is
// cleared here, so the same window is reported again until BeginPaint or ValidateRect empties its
// update region. A handler that does neither keeps getting the message.
bool PaintSource(DWORD thread, HWND filter, MSG* msg, bool) {
    Guard g(Lock());
    for (HWND h : TopLevel())
        if (HWND found = NextToPaint(h, thread, filter)) {
            *msg = MSG{};
            msg->hwnd = found;
            msg->message = WM_PAINT;
            return true;
        }
    return false;
}

// The value is never of interest: its initialiser runs during static initialisation and hooks
// PaintSource in without a call from elsewhere.
const bool s_paintSourceInstalled = [] {
    SetPaintSource(&PaintSource);
    return true;
}();

// A context on the screen for a window's client area (or whole window).
HDC WindowDC(const Window& w, bool client, const Region* limit) {
    // The visible region comes in screen coordinates and is shifted to the origin of the context:
    // {100,50,300,250} with the origin at (100,50) becomes {0,0,200,200}. The limit must already
    // be relative to that same origin, client or window. Callers hold the lock and own the
    // returned context, which DeleteDC frees.
    const RECT origin = client ? ClientRectScreen(w) : ScreenRect(w);
    Region vis = VisibleRegion(w, client);
    vis.Offset(-origin.left, -origin.top);
    if (limit) vis.Intersect(*limit);
    return CreateRasterDC(ScreenRaster(), POINT{origin.left, origin.top}, &vis);
}

} // namespace

// Draws the frame: border, caption with the title and its buttons, the menu
// bar and the scroll bars.
void DrawFrame(HWND h, bool barsOnly) {
    HDC dc;
    RECT wr, cr;
    DWORD style, exStyle;
    {
        // The geometry and styles are copied under the lock and the drawing is done without it.
        // The window may therefore go away between the steps, which is why each later locked block
        // looks it up again.
        Guard g(Lock());
        Window* w = Find(h);
        if (!w || !Visible(*w)) return;
        wr = ScreenRect(*w);
        cr = ClientRectScreen(*w);
        // Only the bars: no border, edge or caption (and no menu bar below).
        style = barsOnly ? w->style & ~(WS_BORDER | WS_DLGFRAME | WS_THICKFRAME) : w->style;
        exStyle = barsOnly ? w->exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE) : w->exStyle;
        Region frame;
        // The frame is the window rectangle less the client area. As the context is clipped to it,
        // the fills below cannot touch client pixels, and a window that is all client area needs
        // no drawing.
        frame.Set(RECT{0, 0, wr.right - wr.left, wr.bottom - wr.top});
        frame.Subtract(Offset(cr, -wr.left, -wr.top));
        if (frame.IsEmpty()) return;
        dc = WindowDC(*w, false, &frame);
    }
    const int width = wr.right - wr.left, height = wr.bottom - wr.top;
    HBRUSH border = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    RECT all{0, 0, width, height};
    if (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) FrameRect(dc, &all, border);
    if (exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) {
        // The sunken edge lies outside the client area and the scroll bars lie between the two, so
        // the rectangle grows by the edge and then by the bars. A client area {3,3,183,103} with a
        // two-pixel edge gives {1,1,185,105}; a vertical bar 16 wide moves the right side to 201.
        RECT inner{cr.left - wr.left, cr.top - wr.top, cr.right - wr.left, cr.bottom - wr.top};
        const int e = (exStyle & WS_EX_CLIENTEDGE) ? 2 : 1;
        InflateRect(&inner, e, e);
        if (style & WS_VSCROLL) inner.right += GetSystemMetrics(SM_CXVSCROLL);
        if (style & WS_HSCROLL) inner.bottom += GetSystemMetrics(SM_CYHSCROLL);
        DrawEdge(dc, &inner, (exStyle & WS_EX_CLIENTEDGE) ? EDGE_SUNKEN : BDR_SUNKENOUTER, BF_RECT);
    }
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set: a test for nonzero
    // would give a caption to a window with a plain border. With barsOnly these bits are already
    // gone, which skips the whole caption.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        const int b = (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) ? 1 : 0;
        RECT cap{b, b, width - b, b + GetSystemMetrics(SM_CYCAPTION)};
        HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_ACTIVECAPTION));
        FillRect(dc, &cap, brush);
        DeleteObject(brush);
        const std::u16string title = GetWindowTitle(h);
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        RECT text = cap;
        text.left += 4;
        DrawText(dc, title.c_str(), int(title.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
        // Empty rectangles stand for buttons the window does not have. They also stay empty if the
        // window is gone by now, so that none is drawn.
        RECT ok{}, help{}, close{}, min{}, max{};
        {
            Guard g(Lock());
            if (Window* w = Find(h)) {
                CaptionButtons(*w, &ok, &help, &close);
                CaptionSizeBoxes(*w, &min, &max);
            }
        }
        if (max.right > max.left) {
            // Raised boxes: a bar at the foot for minimise, a window outline
            // with a thick top for maximise.
            for (const RECT* box : {&min, &max}) {
                // The title was drawn across the full caption, so the face is filled first to
                // cover a long title under the box.
                FillRect(dc, box, GetSysColorBrush(COLOR_BTNFACE));
                // The cast is sound because DrawEdge changes the rectangle only with BF_ADJUST,
                // which is not passed.
                DrawEdge(dc, const_cast<RECT*>(box), EDGE_RAISED, BF_RECT);
            }
            HBRUSH glyph = CreateSolidBrush(GetSysColor(COLOR_BTNTEXT));
            const RECT bar{min.left + 4, min.bottom - 6, min.right - 5, min.bottom - 4};
            FillRect(dc, &bar, glyph);
            RECT frame{max.left + 4, max.top + 3, max.right - 4, max.bottom - 4};
            FrameRect(dc, &frame, glyph);
            const RECT thick{frame.left, frame.top, frame.right, frame.top + 2};
            FillRect(dc, &thick, glyph);
            DeleteObject(glyph);
        }
        if (close.right > close.left) {
            // A raised box with a cross of two-pixel strokes.
            FillRect(dc, &close, GetSysColorBrush(COLOR_BTNFACE));
            DrawEdge(dc, &close, EDGE_RAISED, BF_RECT);
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
            HGDIOBJ oldPen = SelectObject(dc, pen);
            // The cross scales with the box: at 14 pixels high the inset is 14 / 4 + 1 = 4.
            const int inset = (close.bottom - close.top) / 4 + 1;
            const int l = close.left + inset, t = close.top + inset, r = close.right - inset, bo = close.bottom - inset;
            // LineTo leaves out its end point, so the second diagonal starts and ends one pixel
            // further left to mirror the first. In a box {0,0,14,14} the first runs from (4,4) to
            // (9,9) and the second from (9,4) to (4,9); the second pass draws both again one pixel
            // to the right.
            for (int d = 0; d < 2; ++d) {
                MoveToEx(dc, l + d, t, nullptr);
                LineTo(dc, r + d, bo);
                MoveToEx(dc, r - 1 + d, t, nullptr);
                LineTo(dc, l - 1 + d, bo);
            }
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
        if (ok.right > ok.left) {
            DrawEdge(dc, &ok, EDGE_RAISED, BF_RECT);
            DrawText(dc, u"OK", 2, &ok, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        }
        if (help.right > help.left) {
            DrawEdge(dc, &help, EDGE_RAISED, BF_RECT);
            DrawText(dc, u"?", 1, &help, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        }
    }
    // Menu bar and scroll bars.
    RECT menuBar, vbar, hbar;
    ScrollBarState vs, hs;
    bool enabled;
    {
        Guard g(Lock());
        Window* w = Find(h);
        if (!w) {
            // The brush and the context were made before this lookup and must be freed on this way
            // out too.
            DeleteObject(border);
            DeleteDC(dc);
            return;
        }
        menuBar = MenuBarRect(*w);
        vbar = ScrollBarRect(*w, true);
        hbar = ScrollBarRect(*w, false);
        vs = w->vbar;
        hs = w->hbar;
        enabled = !(w->style & WS_DISABLED);
    }
    if (!barsOnly && menuBar.right > menuBar.left) DrawMenuBarItems(h, dc, menuBar);
    if (vbar.right > vbar.left) DrawScrollBar(dc, vbar, true, vs, enabled);
    if (hbar.right > hbar.left) DrawScrollBar(dc, hbar, false, hs, enabled);
    // Where both bars are shown, the square where they meet belongs to neither and would keep old
    // pixels.
    if (vbar.right > vbar.left && hbar.right > hbar.left) {
        RECT corner{vbar.left, hbar.top, vbar.right, hbar.bottom};
        FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
    DeleteObject(border);
    DeleteDC(dc);
}

} // namespace q5::ui

using namespace q5::ui;
using q5::GetScreenSize;
using q5::WakeThread;
using q5::WindowHandler;

BOOL InvalidateRect(HWND h, const RECT* rect, BOOL erase) {
    Guard g(Lock());
    Window* w = Find(h);
    if (!w) {
        if (!h) {  // the whole screen
            const auto s = ScreenRaster();
            InvalidateScreen(rect ? *rect : RECT{0, 0, s->Width(), s->Height()});
            return TRUE;
        }
        return FALSE;
    }
    AddUpdate(*w, rect ? *rect : ClientRect(*w), erase);
    // The owning thread may be asleep waiting for messages. Waking it lets it look for work again
    // and find this window through PaintSource.
    WakeThread(w->threadId);
    return TRUE;
}

BOOL InvalidateRgn(HWND h, HRGN region, BOOL erase) {
    auto o = q5::LookupGdiObject(region);
    // A handle that is no region counts as no region given, which means the whole client area. A
    // region with no rectangles, by contrast, adds nothing.
    if (!o) return InvalidateRect(h, nullptr, erase);
    for (const RECT& r : o->region.rects) InvalidateRect(h, &r, erase);
    return TRUE;
}

BOOL ValidateRect(HWND h, const RECT* rect) {
    Guard g(Lock());
    Window* w = Find(h);
    if (!w) return FALSE;
    if (rect) {
        // Validating a part leaves internalPaint set, so such a window still gets its WM_PAINT
        // even when the region becomes empty. Only validating the whole window drops it.
        w->update.Subtract(*rect);
    } else {
        w->update = q5::Region{};
        w->internalPaint = false;
    }
    if (w->update.IsEmpty()) w->erase = false;
    return TRUE;
}

BOOL GetUpdateRect(HWND h, LPRECT rect, BOOL) {
    Guard g(Lock());
    Window* w = Find(h);
    if (!w) return FALSE;
    // This is the bounding box, which may cover more than the region itself. Inside a paint it is
    // empty unless something was invalidated since, because BeginPaint has already taken the
    // region.
    if (rect) *rect = w->update.Bounds();
    return !w->update.IsEmpty();
}

BOOL UpdateWindow(HWND h) {
    bool needs;
    {
        Guard g(Lock());
        Window* w = Find(h);
        if (!w) return FALSE;
        needs = Visible(*w) && !w->noRedraw && (!w->update.IsEmpty() || w->internalPaint);
    }
    // Sent straight to the window, ahead of anything queued, and after the lock is released, since
    // the handler runs arbitrary code that calls back into these functions.
    if (needs) SendMessage(h, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL RedrawWindow(HWND h, const RECT* rect, HRGN region, UINT flags) {
    if (flags & RDW_INVALIDATE) {
        if (region)
            InvalidateRgn(h, region, flags & RDW_ERASE);
        else
            InvalidateRect(h, rect, flags & RDW_ERASE);
    }
    // Runs after the invalidation, so with both flags set the validated area wins.
    if (flags & RDW_VALIDATE) ValidateRect(h, rect);
    if (flags & RDW_FRAME) DrawFrame(h);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        UpdateWindow(h);
        if (flags & RDW_ALLCHILDREN) {
            std::vector<HWND> children;
            {
                Guard g(Lock());
                if (Window* w = Find(h)) children = w->children;
            }
            // The list is a copy because painting may create or destroy children. RDW_INVALIDATE
            // is dropped since the null rectangle would invalidate each child entirely; without it
            // they paint only what is already pending.
            for (HWND c : children) RedrawWindow(c, nullptr, nullptr, (flags & ~RDW_INVALIDATE) | RDW_ALLCHILDREN);
        }
    }
    return TRUE;
}

HDC BeginPaint(HWND h, LPPAINTSTRUCT ps) {
    HDC dc;
    bool erase;
    q5::Region update;
    {
        Guard g(Lock());
        Window* w = Find(h);
        if (!w || !ps) return nullptr;
        // The pending state is taken and cleared before any drawing, so whatever is invalidated
        // during the paint is collected afresh and leads to another WM_PAINT instead of being
        // lost.
        update = w->update;
        erase = w->erase;
        w->update = q5::Region{};
        w->erase = false;
        w->internalPaint = false;
        // The context is clipped to the update region, so a handler that draws its whole client
        // area changes only the invalid part.
        dc = WindowDC(*w, true, &update);
        // What this paint covers of its children is theirs to paint again
        // after it, also when they painted since the area was invalidated.
        for (const RECT& r : update.rects) AddChildUpdates(*w, r, erase);
    }
    DrawFrame(h);
    *ps = PAINTSTRUCT{};
    ps->hdc = dc;
    ps->rcPaint = update.Bounds();
    ps->fErase = TRUE;
    // A nonzero answer means that the window erased its background, so fErase becomes FALSE. The
    // message goes out without the lock and with the clipped context, which keeps the erasing to
    // the invalid part.
    if (erase) ps->fErase = !SendMessage(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    // Only the context is left to free: BeginPaint has already emptied the update region.
    DeleteDC(ps->hdc);
    return TRUE;
}

HDC GetDC(HWND h) {
    Guard g(Lock());
    if (!h) return CreateRasterDC(ScreenRaster());
    Window* w = Find(h);
    return w ? WindowDC(*w, true, nullptr) : nullptr;
}

// Unlike GetDC, the origin is the top left corner of the whole window, so the frame can be drawn
// on. Both give the whole screen for a null handle.
HDC GetWindowDC(HWND h) {
    Guard g(Lock());
    if (!h) return CreateRasterDC(ScreenRaster());
    Window* w = Find(h);
    return w ? WindowDC(*w, false, nullptr) : nullptr;
}

// Each context is made anew by GetDC or GetWindowDC, so releasing it means deleting it. One that
// is not released is leaked.
int ReleaseDC(HWND, HDC dc) { return DeleteDC(dc); }

int ScrollWindowEx(HWND h, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN, LPRECT updateRect, UINT flags) {
    RECT area;
    {
        Guard g(Lock());
        Window* w = Find(h);
        if (!w) return ERROR_REGION;
        area = scroll ? *scroll : ClientRect(*w);
    }
    // A scroll by nothing moves, uncovers and draws nothing.
    if (dx == 0 && dy == 0) {
        if (updateRect) *updateRect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    if (clip) {
        area.left = std::max(area.left, clip->left);
        area.top = std::max(area.top, clip->top);
        area.right = std::min(area.right, clip->right);
        area.bottom = std::min(area.bottom, clip->bottom);
    }
    HDC dc = GetDC(h);
    // The clip holds the copy inside the area: pixels that the move would carry beyond its edge
    // are dropped.
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    BitBlt(dc, area.left + dx, area.top + dy, area.right - area.left, area.bottom - area.top, dc, area.left, area.top, SRCCOPY);
    ReleaseDC(h, dc);
    if (flags & SW_SCROLLCHILDREN) {
        std::vector<HWND> children;
        bool placed = false;
        // Moves are noted under the lock and told after it, because a WM_MOVE handler may call
        // back into the window functions.
        std::vector<std::pair<HWND, POINT>> told;
        {
            Guard g(Lock());
            if (Window* w = Find(h)) {
                children = w->children;
                // When the whole client area moved and the children were drawn
                // in it, their pixels moved with it: they only change place,
                // and nothing needs painting but what the move uncovered. Those
                // that lay in the area hear WM_MOVE.
                placed = !scroll && !clip && !(w->style & WS_CLIPCHILDREN);
                for (HWND c : children) {
                    Window* cw = placed ? Find(c) : nullptr;
                    if (!cw) continue;
                    // The old place decides who is told: a child outside the area still changes
                    // place but had no pixels that moved. Setting the rectangle directly avoids
                    // the repaint that a full SetWindowPos could bring.
                    const RECT was = cw->rect;
                    cw->rect = Offset(was, dx, dy);
                    if (std::max(was.left, area.left) < std::min(was.right, area.right) &&
                        std::max(was.top, area.top) < std::min(was.bottom, area.bottom))
                        told.emplace_back(c, POINT{cw->rect.left, cw->rect.top});
                }
            }
        }
        // The position is relative to the parent's client area and may be negative; MAKELPARAM
        // keeps the low 16 bits, so -5 travels as 0xFFFB.
        for (const auto& [c, p] : told) SendMessage(c, WM_MOVE, 0, MAKELPARAM(unsigned(p.x), unsigned(p.y)));
        // Otherwise every child, inside the area or not, is moved as a window of its own.
        for (std::size_t i = 0; i < children.size() && !placed; ++i) {
            RECT r{};
            GetWindowRect(children[i], &r);
            POINT p{r.left, r.top};
            // GetWindowRect answers in screen coordinates, while a child is placed in those of its
            // parent. With the client area at (100,100), a child at (130,150) is at (30,50), and a
            // scroll by dy = -20 puts it at (30,30).
            ScreenToClient(h, &p);
            SetWindowPos(children[i], nullptr, p.x + dx, p.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // What the move uncovered needs painting, children that came into it included.
    q5::Region exposed;
    // The uncovered part is the area less its moved copy. Scrolling {0,0,200,100} by dy = -20
    // leaves {0,80,200,100}; a move larger than the area leaves all of it, and a diagonal one
    // leaves strips on two sides.
    exposed.Set(area);
    exposed.Subtract(RECT{area.left + dx, area.top + dy, area.right + dx, area.bottom + dy});
    // This has to follow the moving of the children: the spread to them goes by their rectangles,
    // which must be the new ones.
    for (const RECT& r : exposed.rects) InvalidateRect(h, &r, flags & SW_ERASE);
    if (updateRect) *updateRect = exposed.Bounds();
    return exposed.IsEmpty() ? NULLREGION : SIMPLEREGION;
}

BOOL ScrollWindow(HWND h, int dx, int dy, const RECT* scroll, const RECT* clip) {
    // Without a scroll rectangle the children move with the contents.
    return ScrollWindowEx(h, dx, dy, scroll, clip, nullptr, nullptr,
                          SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN)) != ERROR_REGION;
}
