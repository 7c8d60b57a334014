// CPoint, CSize and CRect over POINT, SIZE and RECT, and the Win32 rectangle
// functions. A rectangle holds its left and top edges and excludes its right
// and bottom ones; it is empty when its width or height is not positive.
#pragma once

#include <platform/wintypes.h>

// Adds constructors, operators and edge arithmetic to the plain Windows structs by inheritance,
// with no fields added, so an object can go wherever the API takes a POINT, SIZE or RECT.
// Subtracting two points gives a size; adding a point or size to a rectangle moves it, while
// adding a rectangle to a CRect grows its edges. CRect hands emptiness, hit tests, equality and
// set operations to the global functions and does its moving and resizing inline. That inline
// arithmetic never clamps or reorders edges, so an inverted rectangle stays inverted until
// NormalizeRect is called.
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL CopyRect(LPRECT dest, const RECT* src);
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rect, POINT pt);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL InflateRect(LPRECT rect, int dx, int dy);
// Both return FALSE and an empty (all zero) result when there is nothing.
BOOL IntersectRect(LPRECT dest, const RECT* a, const RECT* b);
BOOL UnionRect(LPRECT dest, const RECT* a, const RECT* b);
// The result must itself be a rectangle, so b is cut away only where it covers a across its full
// width or height: {0,0,10,10} minus {5,0,20,10} leaves {0,0,5,10}. Otherwise dest receives a
// unchanged.
BOOL SubtractRect(LPRECT dest, const RECT* a, const RECT* b);

// CPoint names both classes in its declarations before they are defined; the bodies that need them
// complete stand after CRect.
class CSize;
class CRect;

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x0, int y0) : POINT{x0, y0} {}
    CPoint(POINT p) : POINT(p) {}
    CPoint(SIZE s) : POINT{s.cx, s.cy} {}
    // The low word is x and the high word y. The SHORT casts keep the sign, so 0xFFFE0005 gives
    // (5, -2) instead of y = 65534. Explicit, so that a plain number does not turn into a point
    // unnoticed.
    explicit CPoint(DWORD packed) : POINT{SHORT(LOWORD(packed)), SHORT(HIWORD(packed))} {}

    void Offset(int dx, int dy) { x += dx; y += dy; }
    void Offset(POINT p) { Offset(p.x, p.y); }
    void Offset(SIZE s) { Offset(s.cx, s.cy); }
    void SetPoint(int x0, int y0) { x = x0; y = y0; }

    operator LPPOINT() { return this; }
    operator const POINT*() const { return this; }

    bool operator==(POINT p) const { return x == p.x && y == p.y; }
    bool operator!=(POINT p) const { return !(*this == p); }
    void operator+=(SIZE s) { Offset(s); }
    void operator-=(SIZE s) { Offset(-s.cx, -s.cy); }
    void operator+=(POINT p) { Offset(p); }
    void operator-=(POINT p) { Offset(-p.x, -p.y); }
    CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    CPoint operator-() const { return CPoint(-x, -y); }
    CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
    inline CSize operator-(POINT p) const;
    inline CRect operator+(const RECT* r) const;
    inline CRect operator-(const RECT* r) const;
};

class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int cx0, int cy0) : SIZE{cx0, cy0} {}
    CSize(SIZE s) : SIZE(s) {}
    CSize(POINT p) : SIZE{p.x, p.y} {}
    explicit CSize(DWORD packed) : SIZE{SHORT(LOWORD(packed)), SHORT(HIWORD(packed))} {}

    void SetSize(int cx0, int cy0) { cx = cx0; cy = cy0; }

    bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(SIZE s) const { return !(*this == s); }
    void operator+=(SIZE s) { cx += s.cx; cy += s.cy; }
    void operator-=(SIZE s) { cx -= s.cx; cy -= s.cy; }
    CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
    CPoint operator+(POINT p) const { return CPoint(cx + p.x, cy + p.y); }
    CPoint operator-(POINT p) const { return CPoint(cx - p.x, cy - p.y); }
    inline CRect operator+(const RECT* r) const;
    inline CRect operator-(const RECT* r) const;
};

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    CRect(const RECT* r) : RECT(*r) {}
    // Right and bottom are exclusive, so no 1 is subtracted: point (10,20) with size (30,40) gives
    // {10,20,40,60}.
    CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
    CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // The corners as points within this rectangle (so &rc.TopLeft() works).
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(this); }
    // Skips left and top to reach the right/bottom pair. This depends on RECT storing its edges as
    // two consecutive POINT-shaped pairs and on CPoint adding no fields or virtual functions. The
    // reference writes straight into this rectangle and lives no longer than it does.
    CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(reinterpret_cast<char*>(this) + sizeof(POINT)); }
    const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(this); }
    const CPoint& BottomRight() const {
        return *reinterpret_cast<const CPoint*>(reinterpret_cast<const char*>(this) + sizeof(POINT));
    }
    // Integer division rounds toward zero, so edges 0 and 5 give 2, but -5 and 0 give -2. The sum
    // is formed first and must fit the edge type.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // The leading :: is needed here and in the wrappers like it: the member of the same name hides
    // the global function.
    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    // Stricter than IsRectEmpty: {5,5,5,5} is empty but not null.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
    BOOL EqualRect(const RECT* r) const { return ::EqualRect(this, r); }

    void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    void SetRect(POINT topLeft, POINT bottomRight) { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    // The cast selects RECT's own assignment. Writing *this = *r would call operator=(const
    // RECT&), which calls CopyRect again without end.
    void CopyRect(const RECT* r) { *static_cast<RECT*>(this) = *r; }

    void InflateRect(int dx, int dy) { left -= dx; top -= dy; right += dx; bottom += dy; }
    void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
    void InflateRect(const RECT* r) { InflateRect(r->left, r->top, r->right, r->bottom); }
    void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
    // Nothing stops the edges from crossing: {0,0,10,10} deflated by 6 becomes {6,6,4,4}, with
    // width and height -2.
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
    void DeflateRect(const RECT* r) { DeflateRect(r->left, r->top, r->right, r->bottom); }
    void DeflateRect(int l, int t, int r, int b) { left += l; top += t; right -= r; bottom -= b; }

    void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    // The right edge must be set first, because Width() still needs the old left. Moving left 10,
    // right 30 to x = 5 gives right 25, then left 5; in the reverse order the width would change.
    void MoveToX(int x) { right = x + Width(); left = x; }
    void MoveToY(int y) { bottom = y + Height(); top = y; }
    void MoveToXY(int x, int y) { MoveToX(x); MoveToY(y); }
    void MoveToXY(POINT p) { MoveToXY(p.x, p.y); }

    // Swaps edges so that left <= right and top <= bottom.
    void NormalizeRect() {
        // Each axis is handled on its own: {30,5,10,20} becomes {10,5,30,20}, with top and bottom
        // untouched.
        if (left > right) { LONG t = left; left = right; right = t; }
        if (top > bottom) { LONG t = top; top = bottom; bottom = t; }
    }
    BOOL IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b); }
    BOOL UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b); }
    BOOL SubtractRect(const RECT* a, const RECT* b) { return ::SubtractRect(this, a, b); }

    CRect& operator=(const RECT& r) { CopyRect(&r); return *this; }
    bool operator==(const RECT& r) const { return ::EqualRect(this, &r) != FALSE; }
    bool operator!=(const RECT& r) const { return !(*this == r); }
    void operator+=(POINT p) { OffsetRect(p); }
    void operator+=(SIZE s) { OffsetRect(s); }
    void operator+=(const RECT* r) { InflateRect(r); }
    void operator-=(POINT p) { OffsetRect(-p.x, -p.y); }
    void operator-=(SIZE s) { OffsetRect(-s.cx, -s.cy); }
    void operator-=(const RECT* r) { DeflateRect(r); }
    // This rectangle is both destination and first source, so the global function has to read its
    // inputs before it writes the result. The same holds for |=.
    void operator&=(const RECT& r) { ::IntersectRect(this, this, &r); }
    void operator|=(const RECT& r) { ::UnionRect(this, this, &r); }
    CRect operator+(POINT p) const { CRect c(*this); c.OffsetRect(p); return c; }
    CRect operator+(SIZE s) const { CRect c(*this); c.OffsetRect(s); return c; }
    // Grows each edge outward by the matching field of r and does not form a union: {10,10,20,20}
    // plus {1,2,3,4} gives {9,8,23,24}.
    CRect operator+(const RECT* r) const { CRect c(*this); c.InflateRect(r); return c; }
    CRect operator-(POINT p) const { CRect c(*this); c.OffsetRect(-p.x, -p.y); return c; }
    CRect operator-(SIZE s) const { CRect c(*this); c.OffsetRect(-s.cx, -s.cy); return c; }
    CRect operator-(const RECT* r) const { CRect c(*this); c.DeflateRect(r); return c; }
    // The BOOL result is dropped; rectangles that do not overlap show up as an all-zero return
    // value.
    CRect operator&(const RECT& r) const { CRect c; ::IntersectRect(&c, this, &r); return c; }
    CRect operator|(const RECT& r) const { CRect c; ::UnionRect(&c, this, &r); return c; }
};

inline CSize CPoint::operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
inline CRect CPoint::operator+(const RECT* r) const { CRect c(r); c.OffsetRect(x, y); return c; }
// Despite the operand order, the rectangle is what moves, by the negated point: (10,10) minus
// {30,30,50,50} gives {20,20,40,40}.
inline CRect CPoint::operator-(const RECT* r) const { CRect c(r); c.OffsetRect(-x, -y); return c; }
inline CRect CSize::operator+(const RECT* r) const { CRect c(r); c.OffsetRect(cx, cy); return c; }
inline CRect CSize::operator-(const RECT* r) const { CRect c(r); c.OffsetRect(-cx, -cy); return c; }
