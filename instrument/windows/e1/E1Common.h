// Small pieces the E1 set-up dialogs and windows share.
#pragma once

#include <platform/ui.h>

namespace e1 {

// The caption's OK button (instrument windowing), shown while a working copy
// differs from the applied set-up.
constexpr DWORD kCaptionOk = 0x80000000;
constexpr DWORD kCaptionHelp = 0x00000400;

// Changes the style only when it differs: a style change repaints, and
// painting sets the button again.
inline void ShowCaptionOk(CWnd& w, bool show) {
    if (((w.GetExStyle() & kCaptionOk) != 0) == show)
        return;
    if (show)
        w.ModifyStyleEx(0, kCaptionOk);
    else
        w.ModifyStyleEx(kCaptionOk, 0);
}

// The channel mark of a port (16 × 17) at the top-left of its label.
void PaintMarkAtLabel(CDC& dc, CWnd& parent, CWnd& label, BYTE port);

} // namespace e1
