// The height of a line of text, for the windows that lay their controls out
// by it.
#pragma once

#include <platform/ui.h>

// The height of a line of `font` (the context's own font when null) on `dc`.
inline int FontLineHeight(CDC& dc, CFont* font) {
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    if (old)
        dc.SelectObject(old);
    return int(tm.tmHeight);
}
