// Device contexts: the Win32 drawing functions over HDC and the CDC wrapper.
#pragma once

#include <platform/gdiobj.h>
#include <platform/icon.h>

#include <memory>

namespace q5 {

// Declares drawing of shapes, text and pixel blocks on a raster through HDC handles, with an
// MFC-style class on top. The free functions take the handle first and work on the state kept for
// it: selected objects, colours, origins, clip region and current position. CDC holds such a
// handle, and its inline methods pass m_hDC straight to the free function of the same name, so
// handle calls and CDC calls on one context share that state. DcStateSaver brackets a stretch of
// drawing with a save and a restore, so that changes to the state don't leak to the caller.
class DeviceContext;
DeviceContext* LookupDC(HDC dc);

// A device context drawing on a raster. origin is where the context's device
// point (0,0) lies in the raster; visible (in device coordinates) limits what
// may be drawn, null for the whole raster. Used by the window layer for
// window DCs and by tests.
HDC CreateRasterDC(std::shared_ptr<Raster> raster, POINT origin = POINT{0, 0}, const Region* visible = nullptr);
// Moves an existing context onto another part of its raster (window moved).
void SetRasterDCOrigin(HDC dc, POINT origin, const Region* visible);
// The raster a context draws on (the selected bitmap's for a memory DC).
std::shared_ptr<Raster> GetDCRaster(HDC dc);

// Each context on `raster` calls `released` as it is deleted, with the part
// of the raster it could draw on (raster coordinates, within the raster), on
// the thread that deletes it: the window layer's display takes from there
// what changed on the screen. One raster at a time; null ends the watch.
using RasterContextReleased = void (*)(const Raster& raster, const Region& area);
// The callback is a plain function pointer with no user argument, so a capturing lambda won't
// convert to it. It has to find its own state through globals or the raster it is given.
void WatchRasterContexts(const Raster* raster, RasterContextReleased released);

// The size of the screen that GetDeviceCaps reports for display contexts.
void SetScreenSize(int width, int height);
SIZE GetScreenSize();

} // namespace q5

// In Win32 terms the new context has only a one by one monochrome bitmap selected, so a bitmap of
// the wanted size must be selected into it before drawing shows anything.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Returns the object that was selected before. Callers keep it and select it back before deleting
// their own object, since a GDI object must not be deleted while a context still has it selected.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
// The result is the level to hand to RestoreDC, and 0 means failure. RestoreDC also takes a
// negative number counted back from the newest save, so -1 undoes the last one.
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);
int GetDeviceCaps(HDC dc, int index);

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int SetStretchBltMode(HDC dc, int mode);
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT old);

// There are no scaling calls here, only two origins, so the mapping is a shift: device = logical -
// window origin + viewport origin. With window origin x 10 and viewport origin x 100, logical x 15
// lands on device x 105. The viewport origin is in device units, the window origin in logical
// ones.
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old);
BOOL GetViewportOrgEx(HDC dc, LPPOINT org);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT old);
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old);
BOOL GetWindowOrgEx(HDC dc, LPPOINT org);
// Converts the points in place, so a caller that still needs the logical values must copy them
// first.
BOOL LPtoDP(HDC dc, LPPOINT points, int count);
BOOL DPtoLP(HDC dc, LPPOINT points, int count);

// Clip changes made this way can only shrink the area that may be drawn. To widen it again,
// restore a saved state or select another region. The result is a region kind (empty, simple or
// complex) or ERROR, not a BOOL.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
// Unlike the rectangle calls, which take logical coordinates, the region is read in device
// coordinates. A null region removes the clip that was selected.
int SelectClipRgn(HDC dc, HRGN region);
int GetClipBox(HDC dc, LPRECT rect);

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old);
BOOL GetCurrentPositionEx(HDC dc, LPPOINT pos);
// Draws from the current position up to but not including the end point, then makes that point the
// current position. Chained calls thus don't paint a joint twice, which matters for inverting
// raster operations.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
// Starts at the current position and leaves it at the last point, whereas Polyline neither reads
// nor moves it.
BOOL PolylineTo(HDC dc, const POINT* points, DWORD count);
BOOL Polygon(HDC dc, const POINT* points, int count);
// The points of all polygons lie one after another, and counts holds one length for each. With
// counts {4, 3} and polygons 2, points must hold 7 entries: the first four form one polygon, the
// last three the other.
BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Arc(HDC dc, int l, int t, int r, int b, int xStart, int yStart, int xEnd, int yEnd);
BOOL Pie(HDC dc, int l, int t, int r, int b, int xStart, int yStart, int xEnd, int yEnd);
BOOL Chord(HDC dc, int l, int t, int r, int b, int xStart, int yStart, int xEnd, int yEnd);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
// Draws by XOR, so a second call with the same rectangle erases the first. Drawing and erasing
// must therefore come in pairs with equal coordinates.
BOOL DrawFocusRect(HDC dc, const RECT* rect);
BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);

BOOL TextOut(HDC dc, int x, int y, LPCWSTR text, int count);
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx);
int DrawText(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);
BOOL GetTextExtentPoint32(HDC dc, LPCWSTR text, int count, LPSIZE size);
BOOL GetTextExtentPoint(HDC dc, LPCWSTR text, int count, LPSIZE size);
BOOL GetTextExtentExPoint(HDC dc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size);
BOOL GetTextMetrics(HDC dc, TEXTMETRICW* metrics);
int GetTextFace(HDC dc, int count, LPWSTR face);

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
// Source and destination sizes with opposite signs mirror the picture along that axis.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, UINT transparent);
// The format follows the bitmap now selected in dc. A fresh memory context therefore gives a
// monochrome bitmap; pass the display context to get colour.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Rows of 32, 24 or 16 (5-5-5) bits, BI_RGB. Without bits: a bit count of 0
// fills in the bitmap's own format; another fills in only the image size
// of that format (rows padded to 4 bytes).
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage);
// The start and lines arguments describe the band of rows that bits holds, so a large picture can
// be sent in several calls.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int xSrc, int ySrc, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

struct DOCINFOW;   // <platform/print.h>
struct DEVMODEW;   // device settings are not used; callers pass null

class CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    CDC() = default;
    ~CDC() override;
    HDC m_hDC = nullptr;
    // The inline getters below, such as GetDeviceCaps and GetTextColor, read from m_hDC, not from
    // this handle.
    HDC m_hAttribDC = nullptr;

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    BOOL Attach(HDC dc);
    HDC Detach();
    // By MFC convention the object returned may be a temporary wrapper, so use it within the
    // current message and don't store the pointer.
    static CDC* PASCAL FromHandle(HDC dc);
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    BOOL IsPrinting() const;
    // Printer contexts and jobs (<platform/print.h>).
    BOOL CreateDC(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* init);
    int StartDoc(DOCINFOW* info);
    int StartDoc(LPCWSTR docName);
    int StartPage();
    int EndPage();
    int EndDoc();
    int AbortDoc();

    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectObject(CGdiObject* object);
    // Returns an int where the other overloads return the old object: selecting a region sets the
    // clip, so the result is a region kind and there is nothing to select back.
    int SelectObject(CRgn* region);
    CGdiObject* SelectStockObject(int index);
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;
    // The leading :: is needed in these wrappers. Inside the class the member name hides the free
    // function, so without it the call with a handle would not match any overload.
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    int SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
    int GetROP2() const { return ::GetROP2(m_hDC); }
    UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
    int SetPolyFillMode(int mode) { return ::SetPolyFillMode(m_hDC, mode); }
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
    CPoint SetBrushOrg(int x, int y);

    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    CPoint GetViewportOrg() const;
    CPoint OffsetViewportOrg(int dx, int dy);
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
    CPoint GetWindowOrg() const;
    void LPtoDP(LPPOINT points, int count = 1) const { ::LPtoDP(m_hDC, points, count); }
    // Treats the RECT as two POINTs, which works because its four LONGs lie in the order left,
    // top, right, bottom. With viewport origin (5, 5) and window origin (0, 0), the rectangle (10,
    // 20, 30, 40) becomes (15, 25, 35, 45).
    void LPtoDP(LPRECT rect) const { ::LPtoDP(m_hDC, reinterpret_cast<LPPOINT>(rect), 2); }
    void DPtoLP(LPPOINT points, int count = 1) const { ::DPtoLP(m_hDC, points, count); }
    void DPtoLP(LPRECT rect) const { ::DPtoLP(m_hDC, reinterpret_cast<LPPOINT>(rect), 2); }

    int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
    // Reads through r without a check, as the other rectangle overloads that split it into edges
    // do, so r must not be null.
    int IntersectClipRect(LPCRECT r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
    int ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
    int ExcludeClipRect(LPCRECT r) { return ExcludeClipRect(r->left, r->top, r->right, r->bottom); }
    int SelectClipRgn(CRgn* region);
    int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }

    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    COLORREF SetPixel(POINT p, COLORREF c) { return ::SetPixel(m_hDC, p.x, p.y, c); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF GetPixel(POINT p) const { return ::GetPixel(m_hDC, p.x, p.y); }
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    CPoint GetCurrentPosition() const;
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return ::LineTo(m_hDC, p.x, p.y); }
    BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
    BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
    BOOL PolyPolygon(const POINT* points, const INT* counts, int n) { return ::PolyPolygon(m_hDC, points, counts, n); }
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL RoundRect(int l, int t, int r, int b, int w, int h) { return ::RoundRect(m_hDC, l, t, r, b, w, h); }
    BOOL RoundRect(LPCRECT r, POINT p) { return RoundRect(r->left, r->top, r->right, r->bottom, p.x, p.y); }
    BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
    BOOL Ellipse(LPCRECT r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
        return ::Arc(m_hDC, l, t, r, b, x1, y1, x2, y2);
    }
    BOOL Arc(LPCRECT r, POINT s, POINT e) { return Arc(r->left, r->top, r->right, r->bottom, s.x, s.y, e.x, e.y); }
    BOOL Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
        return ::Pie(m_hDC, l, t, r, b, x1, y1, x2, y2);
    }
    BOOL Chord(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
        return ::Chord(m_hDC, l, t, r, b, x1, y1, x2, y2);
    }
    // A null brush is passed on as a null handle instead of being dereferenced. The result of the
    // free function is dropped, so a caller that must know about failure has to call ::FillRect
    // itself.
    void FillRect(LPCRECT rect, CBrush* brush) { ::FillRect(m_hDC, rect, brush ? HBRUSH(*brush) : nullptr); }
    void FillSolidRect(LPCRECT rect, COLORREF color);
    // Takes a width and height, not edges: 10, 10, 20, 20 covers the same area as the rectangle
    // (10, 10, 30, 30).
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FrameRect(LPCRECT rect, CBrush* brush) { ::FrameRect(m_hDC, rect, brush ? HBRUSH(*brush) : nullptr); }
    void InvertRect(LPCRECT rect) { ::InvertRect(m_hDC, rect); }
    void DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    BOOL DrawIcon(POINT p, HICON icon) { return ::DrawIcon(m_hDC, p.x, p.y, icon); }
    BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags); }
    void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    BOOL FillRgn(CRgn* region, CBrush* brush);

    BOOL TextOut(int x, int y, LPCTSTR text, int count) { return ::TextOut(m_hDC, x, y, text, count); }
    // Passes the stored length, so the text isn't cut at an embedded null character.
    BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, text.GetString(), text.GetLength()); }
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count, LPINT dx) {
        return ::ExtTextOut(m_hDC, x, y, options, rect, text, count, dx);
    }
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, LPINT dx) {
        return ExtTextOut(x, y, options, rect, text.GetString(), UINT(text.GetLength()), dx);
    }
    int DrawText(LPCTSTR text, int count, LPRECT rect, UINT format) {
        return ::DrawText(m_hDC, text, count, rect, format);
    }
    // The rectangle is writable because DT_CALCRECT stores the measured size in it instead of
    // drawing.
    int DrawText(const CString& text, LPRECT rect, UINT format) {
        return DrawText(text.GetString(), text.GetLength(), rect, format);
    }
    CSize GetTextExtent(LPCTSTR text, int count) const;
    CSize GetTextExtent(const CString& text) const { return GetTextExtent(text.GetString(), text.GetLength()); }
    // Same as GetTextExtent here; no separate output context is consulted.
    CSize GetOutputTextExtent(LPCTSTR text, int count) const { return GetTextExtent(text, count); }
    CSize GetOutputTextExtent(const CString& text) const { return GetTextExtent(text); }
    BOOL GetTextExtentExPoint(LPCTSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) const {
        return ::GetTextExtentExPoint(m_hDC, text, count, maxExtent, fit, dx, size);
    }
    BOOL GetTextMetrics(TEXTMETRICW* metrics) const { return ::GetTextMetrics(m_hDC, metrics); }

    // A null src is allowed and becomes a null handle, which suits raster operations that use no
    // source, such as PATCOPY or BLACKNESS.
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop) {
        return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, DWORD rop) {
        return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, ws, hs, rop);
    }
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
    BOOL TransparentBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, UINT key) {
        return ::TransparentBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, ws, hs, key);
    }

protected:
    bool m_owned = false;  // the context was created here and is deleted here
};

namespace q5 {
// Restores a context's state on every return path.
class DcStateSaver {
public:
    explicit DcStateSaver(HDC dc) : m_dc(dc), m_saved(::SaveDC(dc)) {}
    // Restores to the level taken in the constructor, not merely the newest one, so saves left
    // open in between are unwound too. The context must still exist at this point. Declare pens
    // and brushes before the saver: locals are destroyed in reverse order, so they are then
    // deselected before they are deleted.
    ~DcStateSaver() { ::RestoreDC(m_dc, m_saved); }
    // A copy would restore the same level a second time when destroyed, after that level had
    // already been popped.
    DcStateSaver(const DcStateSaver&) = delete;
    DcStateSaver& operator=(const DcStateSaver&) = delete;

private:
    HDC m_dc;
    int m_saved;
};
} // namespace q5
