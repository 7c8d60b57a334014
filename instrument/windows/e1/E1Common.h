// Small pieces the E1 set-up dialogs and windows share.
#pragma once

#include <platform/ui.h>

#include <memory>

class CGlobals;
class CPMListCtrl;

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

// The channel mark of a port (16 × 17) stands where its label's top-left
// was: MakeRoomForMark, once after the controls exist, moves the label right
// by kMarkRoom so that its background no longer covers the mark, and
// PaintMarkAtLabel paints the mark that far left of the label.
constexpr int kMarkRoom = 17;
void MakeRoomForMark(CWnd& parent, CWnd& label);
void PaintMarkAtLabel(CDC& dc, CWnd& parent, CWnd& label, BYTE port);

// Where tables of the given widths (0: none) stand side by side in a client
// of the given width: the first at x, gap pixels between them, as asked
// where that fits; else what is left is shared out evenly, with margins as
// wide as the gaps.
void SpreadWithin(int clientWidth, const int* widths, int count, int& x, int& gap);

// The three tables of the JTF and MTJ windows side by side at top, from x
// with gap between them: the value font where they fit the client so, else
// the host font with which they are narrowest; then spread within the client.
// In landscape the rows take their compact height.
void PlaceTablesSideBySide(CGlobals& g, const std::unique_ptr<CPMListCtrl> (&lists)[3], int clientWidth, bool wide,
                           int x, int gap, int top);

} // namespace e1
