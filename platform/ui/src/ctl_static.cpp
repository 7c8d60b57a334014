// The "STATIC" class: text with alignment, bitmaps, rectangles and frames,
// owner drawing, and STN_CLICKED for SS_NOTIFY.
#include "ctl_common.h"

namespace q5::ui::ctl {
namespace {

// One record per window, made at WM_NCCREATE and erased at WM_NCDESTROY. The control does not
// delete the image: setting a new one hands the old handle back to the sender, whose job it stays
// to free it.
struct Static {
    HANDLE image = nullptr;
    UINT imageType = IMAGE_BITMAP;
};
States<Static>& Statics() {
    static States<Static> s;
    return s;
}

// PaintStatic passes just the six rectangle and frame kinds, so the default stands for the white
// pair.
COLORREF RectColor(DWORD type) {
    switch (type) {
    case SS_BLACKRECT:
    case SS_BLACKFRAME: return GetSysColor(COLOR_WINDOWFRAME);
    case SS_GRAYRECT:
    case SS_GRAYFRAME: return GetSysColor(COLOR_BTNSHADOW);
    default: return GetSysColor(COLOR_WINDOW);
    }
}

// Copies the pixels one to one, without stretching. Centring a bitmap 40 wide in a client area 100
// wide gives x = (100 - 40) / 2 = 30; one 140 wide gives -20 and loses 20 pixels on either side.
void PaintBitmap(HDC dc, HANDLE image, const RECT& r, bool centre) {
    BITMAP bm{};
    if (!image || !GetObject(image, sizeof(bm), &bm)) return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, image);
    const int x = centre ? (r.right - r.left - bm.bmWidth) / 2 : 0;
    const int y = centre ? (r.bottom - r.top - bm.bmHeight) / 2 : 0;
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    // A bitmap can be selected into one device context at a time, so it is released before the
    // context goes.
    SelectObject(mem, old);
    DeleteDC(mem);
}

void PaintStatic(HWND h) {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even when nothing is drawn: they clear the update region,
    // without which WM_PAINT would keep coming.
    HDC dc = BeginPaint(h, &ps);
    Static* s = Statics().Get(h);
    if (dc && s) {
        RECT r{};
        GetClientRect(h, &r);
        const DWORD style = Style(h);
        // The masked bits hold one kind as a number, not as flags, so kinds are compared whole.
        // SS_CENTERIMAGE, SS_NOPREFIX and SS_SUNKEN lie outside the mask and are tested on style.
        const DWORD type = style & SS_TYPEMASK;
        SelectObject(dc, Font(h));
        switch (type) {
        case SS_BLACKRECT:
        case SS_GRAYRECT:
        case SS_WHITERECT: FillSolid(dc, r, RectColor(type)); break;
        case SS_BLACKFRAME:
        case SS_GRAYFRAME:
        case SS_WHITEFRAME: Frame(dc, r, RectColor(type)); break;
        case SS_ETCHEDHORZ: DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP); break;
        case SS_ETCHEDVERT: DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT); break;
        case SS_ETCHEDFRAME: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); break;
        case SS_OWNERDRAW: {
            DRAWITEMSTRUCT dis{ODT_STATIC, UINT(GetDlgCtrlID(h)), 0, ODA_DRAWENTIRE,
                               Enabled(h) ? 0u : ODS_DISABLED, h, dc, r, 0};
            // The parent draws during this call; dis and the device context in it must not be kept
            // after it returns.
            if (HWND parent = GetParent(h)) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            break;
        }
        case SS_BITMAP: {
            HBRUSH brush = CtlColor(h, dc, WM_CTLCOLORSTATIC);
            if (brush) FillRect(dc, &r, brush);
            PaintBitmap(dc, s->image, r, style & SS_CENTERIMAGE);
            break;
        }
        case SS_ICON: {
            HBRUSH brush = CtlColor(h, dc, WM_CTLCOLORSTATIC);
            if (brush) FillRect(dc, &r, brush);
            HICON icon = static_cast<HICON>(s->image);
            const SIZE size = q5::GetIconSize(icon);
            const bool centre = style & SS_CENTERIMAGE;
            // The zero width and height passed below make DrawIconEx use the icon's own size.
            if (size.cx > 0)
                DrawIconEx(dc, centre ? (r.right - r.left - size.cx) / 2 : 0,
                           centre ? (r.bottom - r.top - size.cy) / 2 : 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
            break;
        }
        default: {
            HBRUSH brush = CtlColor(h, dc, WM_CTLCOLORSTATIC);
            if (brush) FillRect(dc, &r, brush);
            UINT format = DT_NOCLIP | DT_EXPANDTABS;
            if (type == SS_CENTER) format |= DT_CENTER;
            if (type == SS_RIGHT) format |= DT_RIGHT;
            // DrawText centres vertically just for single-line text, so SS_CENTERIMAGE also forces
            // one line.
            if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP || (style & SS_CENTERIMAGE))
                format |= DT_SINGLELINE;
            else
                format |= DT_WORDBREAK;
            if (style & SS_CENTERIMAGE) format |= DT_VCENTER;
            if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
            if (!Enabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            const std::u16string text = Text(h);
            // DT_NOCLIP turns off DrawText's own clipping, so this keeps long text inside the
            // client area.
            IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
            DrawText(dc, text.c_str(), int(text.size()), &r, format);
            break;
        }
        }
        if (style & SS_SUNKEN) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    }
    EndPaint(h, &ps);
}

// Without SS_CENTERIMAGE or SS_REALSIZEIMAGE the control takes the bitmap's size.
void FitToImage(HWND h, HANDLE image) {
    BITMAP bm{};
    // A null handle, or one that GetObject cannot read, leaves the control's size alone.
    if (!image || (Style(h) & (SS_CENTERIMAGE | SS_REALSIZEIMAGE)) || !GetObject(image, sizeof(bm), &bm)) return;
    SetWindowPos(h, nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_NCCREATE) Statics().Make(h);
    Static* s = Statics().Get(h);
    // A message that comes before WM_NCCREATE finds no record and takes the default path.
    if (!s || msg == WM_NCDESTROY) {
        Statics().Erase(h);
        return q5::UiDefWindowProc(h, msg, w, l);
    }
    switch (msg) {
    case WM_PAINT: PaintStatic(h); return 0;
    // Claims the erasing without doing it; the kinds that need a background fill it in
    // PaintStatic.
    case WM_ERASEBKGND: return 1;
    // HTTRANSPARENT hands the mouse to the window underneath, so a label without SS_NOTIFY does
    // not swallow clicks.
    case WM_NCHITTEST: return (Style(h) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_LBUTTONDOWN:
        if (Style(h) & SS_NOTIFY) Notify(h, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (Style(h) & SS_NOTIFY) Notify(h, STN_DBLCLK);
        return 0;
    case WM_ENABLE:
        if (Style(h) & SS_NOTIFY) Notify(h, w ? STN_ENABLE : STN_DISABLE);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case STM_SETIMAGE:
    case STM_SETICON: {
        HANDLE old = s->image;
        // STM_SETICON carries the handle in w; STM_SETIMAGE carries it in l and the image type in
        // w.
        s->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? LPARAM(w) : l);
        s->imageType = msg == STM_SETICON ? IMAGE_ICON : UINT(w);
        if ((Style(h) & SS_TYPEMASK) == SS_BITMAP) FitToImage(h, s->image);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON: return reinterpret_cast<LRESULT>(s->image);
    case WM_SETTEXT: {
        // The default procedure handles the new text first, and the repaint is asked for after it.
        const LRESULT r = q5::UiDefWindowProc(h, msg, w, l);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    default: return q5::UiDefWindowProc(h, msg, w, l);
    }
}

// The initialiser runs at program start, so the class is registered without an explicit call.
const bool s_staticRegistered = [] {
    RegisterControl(u"STATIC", &StaticProc, CS_DBLCLKS);
    return true;
}();

} // namespace
} // namespace q5::ui::ctl
