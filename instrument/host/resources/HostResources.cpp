#include "HostResources.h"

#include "FrameworkResources.h"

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

// The CAS and Si/Sa bit dialogs: the anchors place the grids and check boxes
// built at run time (15 rows of 17 pixels under the CAS anchors, 7 rows of
// 19 under the Si/Sa anchor), so the templates leave room for them.
void RegisterBitDialogTemplates() {
    const DWORD popup = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD label = WS_VISIBLE;
    const DWORD button = DWORD(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);

    q5::ui::DialogTemplate cas;
    cas.id = kCasBitsTemplate;
    cas.caption = u"Биты CAS";
    cas.style = popup;
    cas.cx = 142;
    cas.cy = 174;
    cas.items.push_back({u"STATIC", 1367, u"КИ", 4, 2, 20, 9, label, 0});
    cas.items.push_back({u"STATIC", 1305, u" A  B  C  D", 27, 2, 40, 9, label, 0});
    cas.items.push_back({u"STATIC", 1368, u"КИ", 75, 2, 20, 9, label, 0});
    cas.items.push_back({u"STATIC", 1307, u" A  B  C  D", 97, 2, 40, 9, label, 0});
    cas.items.push_back({u"STATIC", 1232, u"КИ16", 4, 160, 20, 9, label, 0});
    cas.items.push_back({u"BUTTON", 1264, u"Всем", 70, 160, 26, 11, button, 0});
    q5::ui::RegisterDialogTemplate(cas);

    q5::ui::DialogTemplate sa;
    sa.id = kSaBitsTemplate;
    sa.caption = u"S-биты FAS/NFAS";
    sa.style = popup;
    sa.cx = 122;
    sa.cy = 124;
    sa.items.push_back({u"STATIC", 1246, u" 1  2  3  4  5  6  7  8", 37, 2, 78, 9, label, 0});
    sa.items.push_back({u"BUTTON", 1386, u"Все 1", 37, 106, 34, 12, button, 0});
    sa.items.push_back({u"BUTTON", 1388, u"Все 0", 80, 106, 34, 12, button, 0});
    q5::ui::RegisterDialogTemplate(sa);
}

// The analysis settings dialog (199: the tab control over the client area)
// and its diagrams page (198). The alarm check boxes are built in two rows
// under the anchor 1680, so the page leaves room for them.
void RegisterAnalysisTemplates() {
    const DWORD button = DWORD(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
    const DWORD check = DWORD(WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX);
    const DWORD list = DWORD(WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY);
    const DWORD combo = DWORD(WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);

    q5::ui::DialogTemplate page;
    page.id = kDiagramsPageTemplate;
    page.style = WS_CHILD;
    page.cx = 360;
    page.cy = 220;
    page.items.push_back({u"STATIC", 0xFFFF, u"Группа", 4, 2, 110, 9, WS_VISIBLE, 0});
    page.items.push_back({u"COMBOBOX", 1169, u"", 4, 12, 110, 120, combo, 0});
    page.items.push_back({u"LISTBOX", 1139, u"", 4, 28, 110, 86, list, 0});
    page.items.push_back({u"BUTTON", 1004, u">", 118, 30, 20, 14, button, 0});
    page.items.push_back({u"BUTTON", 1005, u"+", 118, 50, 20, 14, button, 0});
    page.items.push_back({u"BUTTON", 1006, u"<", 118, 70, 20, 14, button, 0});
    page.items.push_back({u"BUTTON", 1009, u"-", 118, 90, 20, 14, button, 0});
    page.items.push_back({u"STATIC", 0xFFFF, u"Гистограммы", 142, 2, 130, 9, WS_VISIBLE, 0});
    page.items.push_back({u"LISTBOX", 1168, u"", 142, 12, 130, 88, list, 0});
    page.items.push_back({u"BUTTON", 1131, u"A", 280, 12, 30, 10, check, 0});
    page.items.push_back({u"BUTTON", 1132, u"B", 280, 26, 30, 10, check, 0});
    page.items.push_back({u"STATIC", 0xFFFF, u"Графиков", 280, 42, 60, 9, WS_VISIBLE, 0});
    page.items.push_back({u"COMBOBOX", 1172, u"", 280, 52, 40, 90, combo, 0});
    page.items.push_back({u"BUTTON", 1141, u"Показать команды", 142, 104, 100, 10, check, 0});
    page.items.push_back({u"STATIC", 1680, u"Хронограмма аварий", 4, 120, 120, 10, WS_VISIBLE, 0});
    q5::ui::RegisterDialogTemplate(page);

    q5::ui::DialogTemplate tabs;
    tabs.id = kAnalysisSetupTemplate;
    tabs.caption = u"Настройки анализа";
    tabs.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    tabs.cx = 362;
    tabs.cy = 262;
    tabs.items.push_back({u"SysTabControl32", 1164, u"", 0, 0, 362, 262, WS_VISIBLE | WS_TABSTOP, 0});
    q5::ui::RegisterDialogTemplate(tabs);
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
    RegisterBitDialogTemplates();
    RegisterAnalysisTemplates();
    RegisterFrameworkResources();
    return ok;
}

} // namespace q5host
