/*
 * Builds two dialog templates in local variables, item by item, and registers each once it is
 * full. The single public function runs both builders and then registers the command bar. The
 * builders share only the visible style constant, so neither depends on the other having run.
 */
#include "FrameworkResources.h"

#include "TemplateBuilder.h"

#include <platform/controls.h>
#include <platform/dialog.h>
#include <platform/toolbar.h>
#include <platform/winuser.h>

namespace q5host {

namespace {

using namespace templates;

constexpr DWORD kVisible = WS_VISIBLE;

void RegisterMessageBox() {
    // Laid out by the box itself: 1043 gives the button size only.
    q5::ui::DialogTemplate t =
        MakeTemplate(kMessageBoxTemplate, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_BORDER | DS_MODALFRAME, 200, 80);
    t.items.push_back({u"STATIC", 1714, u"", 8, 8, 22, 20, DWORD(kVisible | SS_BITMAP), 0});
    // Without the visible style, unlike the picture above, so the button stays hidden at 0, 0
    // while its 40 x 14 size can still be read.
    t.items.push_back({u"BUTTON", 1043, u"OK", 0, 0, 40, 14, DWORD(BS_PUSHBUTTON), 0});
    q5::ui::RegisterDialogTemplate(t);
}

void RegisterProfiles() {
    q5::ui::DialogTemplate t =
        MakeTemplate(kProfilesTemplate, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_BORDER | DS_MODALFRAME | DS_CENTER, 250, 176, u"Конфигурации");
    const DWORD button = kVisible | WS_TABSTOP | BS_PUSHBUTTON;
    t.items.push_back({u"STATIC", 1598, u"", 8, 6, 234, 10, DWORD(kVisible | SS_CENTER), 0});
    // The height of 80 counts the opened list, so overlapping the list box at y 38 is intended.
    t.items.push_back({u"COMBOBOX", 1203, u"", 8, 20, 110, 80, DWORD(kVisible | WS_TABSTOP | CBS_DROPDOWNLIST), 0});
    t.items.push_back({u"LISTBOX", 1148, u"", 8, 38, 150, 96,
                       DWORD(kVisible | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY), 0});
    t.items.push_back({u"STATIC", 0xFFFF, u"Имя:", 8, 140, 24, 10, DWORD(kVisible), 0});
    t.items.push_back({u"EDIT", 1150, u"", 34, 138, 124, 13, DWORD(kVisible | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL), 0});
    t.items.push_back({u"BUTTON", 1536, u"", 8, 158, 234, 12, DWORD(kVisible | WS_TABSTOP | BS_AUTOCHECKBOX), 0});
    // The button column ends at 170 + 72 = 242, the same right edge as the top line and the check
    // box (8 + 234); change these widths together.
    t.items.push_back({u"BUTTON", 1151, u"Загрузить", 170, 38, 72, 16, button, 0});
    t.items.push_back({u"BUTTON", 1611, u"Удалить", 170, 60, 72, 16, button, 0});
    t.items.push_back({u"BUTTON", 1003, u"Сохранить", 170, 136, 72, 16, button, 0});
    q5::ui::RegisterDialogTemplate(t);
}

} // namespace

// Its own address goes to the tool bar call as a plain pointer; nothing recurses here.
void RegisterFrameworkResources() {
    RegisterMessageBox();
    RegisterProfiles();
    // Set-up, pause, defect, error, indicator reset; store, window size and
    // help, which the windows hide unless they use them.
    q5::ui::RegisterToolBarResource(reinterpret_cast<const void*>(&RegisterFrameworkResources), kMeasurementToolBar,
                                    16, 15, {32786, 32785, 32781, 32782, 32775, 1495, 32787, 1002});
}

} // namespace q5host
