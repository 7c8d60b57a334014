#include "HostResources.h"

#include <platform/dialog.h>
#include <platform/gdiobj.h>
#include <platform/raster.h>
#include <platform/controls.h>
#include <platform/winuser.h>

#include <vector>

namespace q5host {

namespace {

void RegisterTemplates() {
    // The keypad: its columns and buttons are laid out when it opens.
    q5::ui::DialogTemplate keypad;
    keypad.id = kKeypadTemplate;
    keypad.caption = u"Ред";
    keypad.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_BORDER;
    keypad.cx = 120;
    keypad.cy = 120;
    keypad.items.push_back({u"BUTTON", 1608, u"0", 4, 4, 20, 12, DWORD(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON), 0});
    keypad.items.push_back({u"BUTTON", 1609, u"9", 4, 20, 20, 12, DWORD(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON), 0});
    q5::ui::RegisterDialogTemplate(keypad);

    q5::ui::DialogTemplate wait;
    wait.id = kWaitTemplate;
    wait.caption = u"Zentor Q-5";
    wait.style = WS_POPUP | WS_CAPTION | WS_BORDER;
    wait.cx = 120;
    wait.cy = 40;
    wait.items.push_back({u"STATIC", 0xFFFF, u"Подождите...", 10, 12, 100, 12, 0, 0});
    q5::ui::RegisterDialogTemplate(wait);
}

// The empty page (148): the pages built at run time inside the tabbed
// settings dialogs (the set-up view pages, the jitter mask page).
void RegisterEmptyPageTemplate() {
    q5::ui::DialogTemplate empty;
    empty.id = kEmptyPageTemplate;
    empty.style = WS_POPUP | WS_CAPTION | WS_SYSMENU; // made a plain child by its owner
    empty.cx = 410;
    empty.cy = 220;
    q5::ui::RegisterDialogTemplate(empty);
}

} // namespace

bool RegisterHostResources() {
    bool ok = true;
    for (std::size_t i = 0; i < kHostBitmapCount; ++i) {
        const EmbeddedBitmap& b = kHostBitmaps[i];
        q5::Raster picture;
        if (q5::ReadBmp(std::vector<std::uint8_t>(b.bytes, b.bytes + b.size), picture))
            q5::RegisterBitmapResource(b.id, picture);
        else
            ok = false;
    }
    RegisterTemplates();
    RegisterEmptyPageTemplate();
    return ok;
}

} // namespace q5host
