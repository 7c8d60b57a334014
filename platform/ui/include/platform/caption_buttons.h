// The hit test of the caption's OK button (WS_EX_CAPTIONOKBTN), the layer's
// own code beside HTCLOSE (the close box of a window with a system menu) and
// HTHELP: WM_NCLBUTTONUP on it answers IDOK.
#pragma once

#include <platform/controls.h>

constexpr LRESULT HTOKBUTTON = 22;
