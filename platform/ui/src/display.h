// What the window layer tells the SDL display (display_sdl.cpp) and what
// the display needs of the layer.
#pragma once

#include <platform/gdiobj.h>

#include <cstdint>

namespace q5::ui {

// Any thread tells the display that the program's windows changed (shown,
// hidden, moved, restacked, retitled, a new cursor).
void WakeDisplay();
// The changes announced so far (a count that only grows).
std::uint64_t DisplayChangesAnnounced();
// Whether the display has sent the changes announced up to `count` to the
// window system, so that the user sees them (true without a display, or
// when it is lost); else `thread` hears WM_NULL once it has sent more.
bool DisplaySentChanges(std::uint64_t count, DWORD thread);
// The caller holds the window layer's lock and has written that part of
// the screen raster itself (not through a context).
void ScreenPixelsChanged(const Region& area);
// The display's connection to the window system broke: the program ends.
bool DisplayWasLost();
// The program's name in what the display says (its command's, by default).
void SetDisplayProgramName(const char* program);

// Message boxes shown as dialogs that still wait end now with the answer
// that changes nothing: Cancel, else No, Abort or OK (msgbox_ui.cpp).
void EndShownMessageBoxes();
// The program's close is on its way: the boxes shown now take it as the
// end of the program when it reaches them, with the same answer, also
// those without a Cancel button (which the user's Escape leaves up).
void MarkShownMessageBoxesEnding();

} // namespace q5::ui
