// The scenes of the widget demo and of the reference-image tests: each builds
// its widgets on a parent window of the 640 x 480 screen, on generated data.
// (H6: H5 started this file for the graph frame and the chronogram; add the
// check window, keypad and coloured list scenes beside them.)
#pragma once

#include <platform/ui.h>

#include <memory>

namespace q5demo {

// A scene keeps its widgets alive while it is shown.
class Scene {
public:
    virtual ~Scene() = default;
    // Refills the widgets after the user moved something (a WM_GRAPH_NOTIFY).
    virtual void Refresh() {}
};

// A graph frame with two painters (curves over a filled mask, and
// minimum/maximum bars) and all its controls.
std::unique_ptr<Scene> MakeGraphFrameScene(CWnd* parent, CFont* font);
// An alarm chronogram of two channels in a frame with its zoom controls.
std::unique_ptr<Scene> MakeChronogramScene(CWnd* parent, CFont* font);

} // namespace q5demo
