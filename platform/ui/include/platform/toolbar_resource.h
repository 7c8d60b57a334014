// Reading a tool-bar resource (type 241, laid out as CToolBarData in
// <platform/toolbar.h>): the one reader behind CToolBar::LoadToolBar and any
// bar of the system's code that builds its buttons from the same resource.
#pragma once

#include <platform/toolbar.h>

#include <vector>

namespace q5::ui {

struct ToolBarResource {
    WORD version = 0;
    CSize image;            // image width and height
    std::vector<UINT> ids;  // one command id per item, 0 = separator
};

// Finds the resource in the module chain (FindResource, LoadResource) and
// reads it. False when it is missing, of another version or shorter than its
// item count says.
bool ReadToolBarResource(LPCTSTR name, ToolBarResource& out);

} // namespace q5::ui
