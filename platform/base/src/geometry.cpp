/*
 * Does arithmetic on rectangles whose left and top edges are inside and whose right and bottom
 * edges are outside. IntersectRect and UnionRect rely on IsRectEmpty, and SubtractRect relies on
 * IntersectRect, so one definition of emptiness serves all three. These three store an empty
 * result as four zeros and return FALSE, the same value a null argument gives. They finish their
 * work on the sources before writing the destination, so it may be one of the sources.
 */
#include <platform/geometry.h>

#include <algorithm>

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (rect == nullptr)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT dest, const RECT* src) {
    if (dest == nullptr || src == nullptr)
        return FALSE;
    *dest = *src;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* rect) {
    // Null counts as empty, and so does a rectangle with zero or negative width or height.
    return rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
    if (a == nullptr || b == nullptr)
        return FALSE;
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL PtInRect(const RECT* rect, POINT pt) {
    if (rect == nullptr)
        return FALSE;
    // Half-open test: {0,0,10,10} holds (9,9) but not (10,10), so rectangles that share an edge
    // never both claim a point.
    return pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
    if (rect == nullptr)
        return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL InflateRect(LPRECT rect, int dx, int dy) {
    if (rect == nullptr)
        return FALSE;
    // Negative amounts shrink and may invert the rectangle: {0,0,10,10} with dx -6 ends with left
    // 6 and right 4, which IsRectEmpty reports as empty.
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (dest == nullptr || a == nullptr || b == nullptr)
        return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // Sharing an edge is no overlap: {0,0,5,5} and {5,0,9,5} give left 5 and right 5.
    if (IsRectEmpty(a) || IsRectEmpty(b) || IsRectEmpty(&r)) {
        *dest = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *dest = r;
    return TRUE;
}

BOOL UnionRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (dest == nullptr || a == nullptr || b == nullptr)
        return FALSE;
    // An empty rectangle adds nothing to the union.
    const bool emptyA = IsRectEmpty(a), emptyB = IsRectEmpty(b);
    if (emptyA && emptyB) {
        *dest = RECT{0, 0, 0, 0};
        return FALSE;
    }
    if (emptyA) {
        *dest = *b;
        return TRUE;
    }
    if (emptyB) {
        *dest = *a;
        return TRUE;
    }
    *dest = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                 std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL SubtractRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (dest == nullptr || a == nullptr || b == nullptr)
        return FALSE;
    RECT r = *a;
    RECT inter;
    if (IntersectRect(&inter, a, b)) {
        // Only a cut that removes a whole side leaves a rectangle.
        const bool fullWidth = inter.left == a->left && inter.right == a->right;
        const bool fullHeight = inter.top == a->top && inter.bottom == a->bottom;
        if (fullWidth && fullHeight) {
            *dest = RECT{0, 0, 0, 0};
            return FALSE;
        }
        // With a {0,0,10,10} and b {-5,-5,4,20} the overlap is {0,0,4,10}: full height at the left
        // edge, so the result is {4,0,10,10}. A strip through the middle or a corner cut changes
        // nothing.
        if (fullWidth) {
            if (inter.top == a->top)
                r.top = inter.bottom;
            else if (inter.bottom == a->bottom)
                r.bottom = inter.top;
        } else if (fullHeight) {
            if (inter.left == a->left)
                r.left = inter.right;
            else if (inter.right == a->right)
                r.right = inter.left;
        }
    }
    *dest = r;
    // Catches an a that was empty on entry, for which IntersectRect returned FALSE and the cut was
    // skipped.
    if (IsRectEmpty(&r)) {
        *dest = RECT{0, 0, 0, 0};
        return FALSE;
    }
    return TRUE;
}
