// The resources of the instrument's main program that the libraries load by
// id: the button pictures and the dialog templates. The stand-in, the
// widget tests and the demo register them once at start-up.
#pragma once

#include <platform/ui.h>

#include <cstddef>

namespace q5host {

// Registers every bitmap and dialog template below with the layer. Returns
// false when an embedded picture cannot be decoded (the others still count).
bool RegisterHostResources();
// The part that the commander shares under the same ids: the bitmaps, the
// keypad, the settings pages and dialogs, the empty page, the bit dialogs and
// the analysis settings with its diagrams page. Returns as above.
bool RegisterSharedResources();
// The diagrams page under any id, with the id of its alarm anchor (the
// commander's page is 170 with 1755).
q5::ui::DialogTemplate DiagramsPageTemplate(unsigned id, unsigned anchor);

// The embedded BMP files: resource id and bytes.
struct EmbeddedBitmap {
    unsigned id;
    const unsigned char* bytes;
    std::size_t size;
};
extern const EmbeddedBitmap kHostBitmaps[];
extern const std::size_t kHostBitmapCount;

// Dialog templates.
constexpr unsigned kKeypadTemplate = 249;  // keypad: buttons 1608 (all 0), 1609 (all 9)
constexpr unsigned kWaitTemplate = 378;    // wait window
constexpr unsigned kAboutTemplate = 100;        // About: 1472, 1484, 1559, 1590
constexpr unsigned kScreenPageTemplate = 160;   // screen settings page
constexpr unsigned kSessionPageTemplate = 162;  // session settings page
constexpr unsigned kColorsTemplate = 324;       // colour editor: 1563, sliders 1564..1572, texts 1573..1581
constexpr unsigned kProgramIcon = 359;          // the program's icon
constexpr unsigned kEmptyPageTemplate = 148;    // the empty page of the tabbed dialogs
constexpr unsigned kSaBitsTemplate = 247;   // Si/Sa bits: anchor 1246, buttons 1386, 1388
constexpr unsigned kCasBitsTemplate = 248;  // CAS bits: 1232, 1264, anchors 1305, 1307, 1367, 1368
constexpr unsigned kDiagramsPageTemplate = 198; // analysis settings: the diagrams page
constexpr unsigned kAnalysisSetupTemplate = 199; // analysis settings: tab control 1164

} // namespace q5host
