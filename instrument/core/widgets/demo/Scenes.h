// The scenes of the widget demo and of the reference-image tests: each builds
// its widgets on a parent window of the 640 x 480 screen, on generated data.
// The graph frame and chronogram scenes are in Scenes.cpp, those of the small
// controls in ScenesControls.cpp.
#pragma once

#include "Globals.h"
#include "MainSource.h"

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

// The central state of a live measurement as the stand-in leaves it: the
// records behind its pointers, every font the demo's, both ports on, the
// card "\\SD_CARD". A scene adjusts the settings records first.
class LiveState {
public:
    using Adjust = void (*)(GeneralReg& reg, tagGeneralData& data);
    explicit LiveState(CFont* font, Adjust adjust = nullptr);

    CMainSource m_source;
    CGlobals m_globals{&m_source};
    GeneralReg m_reg{};
    tagGeneralData m_data{};
    SYSTEMTIME m_start{};
};

// A graph frame with two painters (curves over a filled mask, and
// minimum/maximum bars) and all its controls.
std::unique_ptr<Scene> MakeGraphFrameScene(CWnd* parent, CFont* font);
// An alarm chronogram of two channels in a frame with its zoom controls.
std::unique_ptr<Scene> MakeChronogramScene(CWnd* parent, CFont* font);

// Two check windows: 32 numbered time slots with the column of buttons, and
// an exclusive grid with its buttons below.
std::unique_ptr<Scene> MakeCheckWindowScene(CWnd* parent, CFont* font);
// A numeric entry control with its keypad open over it.
std::unique_ptr<Scene> MakeKeypadScene(CWnd* parent, CFont* font);
// An owner-drawn list of 8 columns with every cell coloured and a row selected.
std::unique_ptr<Scene> MakeColouredListScene(CWnd* parent, CFont* font);

// The archive folder tree over the instrument root (where the stand-in
// records), the newest session selected.
std::unique_ptr<Scene> MakeFolderTreeScene(CWnd* parent, CFont* font);
// The table settings dialog of the JTF window on a live set-up, on its mask page.
std::unique_ptr<Scene> MakeTableSetupScene(CWnd* parent, CFont* font);

// The general settings dialog on a live set-up, on its screen page and on
// its session page, and the device information window with its identity
// lines and a red link error line.
std::unique_ptr<Scene> MakeScreenPageScene(CWnd* parent, CFont* font);
std::unique_ptr<Scene> MakeSessionPageScene(CWnd* parent, CFont* font);
std::unique_ptr<Scene> MakeAboutScene(CWnd* parent, CFont* font);

// The CAS bit dialog (slots 9 and 25 not taking part) and the Si/Sa bit
// dialog with its CRC-4 rows, on sample bits.
std::unique_ptr<Scene> MakeCasBitsScene(CWnd* parent, CFont* font);
std::unique_ptr<Scene> MakeSaBitsScene(CWnd* parent, CFont* font);
// The analysis settings dialog on a live set-up, on its diagrams page.
std::unique_ptr<Scene> MakeAnalysisSetupScene(CWnd* parent, CFont* font);

} // namespace q5demo
