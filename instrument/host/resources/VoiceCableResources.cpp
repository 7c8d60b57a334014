#include "VoiceCableResources.h"

#include "TemplateBuilder.h"

#include <platform/controls.h>
#include <platform/dialog.h>
#include <platform/winuser.h>

namespace q5host {

using namespace templates;

// The mask editor: a column per side (lower on the left, upper on the
// right), the copy buttons between them; the point lists are made at run
// time below the combos, and the point buttons follow them. A list is as
// wide as its two columns (about 148 units), so the copy buttons stand right
// of that. On a narrow (portrait) screen the editor lays itself out anew.
q5::ui::DialogTemplate MaskEditorTemplate(const MaskEditorIds& ids) {
    q5::ui::DialogTemplate t =
        MakeTemplate(ids.templateId, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_BORDER | DS_MODALFRAME | DS_CENTER, 348, 220, u"Редактирование масок АЧХ");
    const DWORD label = WS_VISIBLE;
    const DWORD button = DWORD(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
    const DWORD combo = DWORD(WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL);
    struct Side {
        unsigned label, combo, newMask, delMask, newPoint, delPoint;
        const char16_t* caption;
        int x;
    } sides[2] = {{ids.label[0], ids.combo[0], ids.newMask[0], ids.delMask[0], ids.newPoint[0], ids.delPoint[0],
                   u"Маска снизу:", 4},
                  {ids.label[1], ids.combo[1], ids.newMask[1], ids.delMask[1], ids.newPoint[1], ids.delPoint[1],
                   u"Маска сверху:", 190}};
    for (const Side& s : sides) {
        t.items.push_back({u"STATIC", s.label, s.caption, short(s.x), 4, 100, 9, label, 0});
        t.items.push_back({u"COMBOBOX", s.combo, u"", short(s.x), 15, 134, 90, combo, 0});
        t.items.push_back({u"BUTTON", s.newMask, u"Новая маска", short(s.x), 186, 64, 13, button, 0});
        t.items.push_back({u"BUTTON", s.delMask, u"Удалить маску", short(s.x + 68), 186, 66, 13, button, 0});
        t.items.push_back({u"BUTTON", s.newPoint, u"Новая строка", short(s.x), 160, 64, 13, button, 0});
        t.items.push_back({u"BUTTON", s.delPoint, u"Удалить строку", short(s.x + 68), 160, 66, 13, button, 0});
    }
    t.items.push_back({u"BUTTON", ids.copy[0], u">>", 162, 40, 22, 13, button, 0});
    t.items.push_back({u"BUTTON", ids.copy[1], u"<<", 162, 58, 22, 13, button, 0});
    t.items.push_back({u"BUTTON", 1, u"OK", 154, 204, 40, 13, button, 0});
    return t;
}

// The voice-channel windows fill the screen below their command bar; the
// controls of the top row are placed by the windows.
q5::ui::DialogTemplate VoiceWindowTemplate(unsigned id, const char16_t* caption, unsigned records, bool spectrum) {
    q5::ui::DialogTemplate t = MakeTemplate(id, WS_POPUP | WS_CAPTION | WS_SYSMENU, 320, 240, caption);
    t.items.push_back({u"STATIC", 1375, u"", 60, 3, 30, 9, WS_VISIBLE, 0});
    t.items.push_back({u"STATIC", 1179, u"", 92, 3, 90, 9, WS_VISIBLE, 0});
    t.items.push_back({u"COMBOBOX", records, u"", 270, 1, 40, 80,
                       DWORD(WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST), 0});
    if (spectrum)
        t.items.push_back({u"COMBOBOX", 1429, u"", 210, 1, 56, 60,
                           DWORD(WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST), 0});
    return t;
}

// The cable frequency response fills the screen below its command bar too.
q5::ui::DialogTemplate CableAfpTemplate(unsigned id, unsigned records) {
    q5::ui::DialogTemplate t = MakeTemplate(id, WS_POPUP | WS_CAPTION | WS_SYSMENU, 320, 240, u"АЧХ");
    t.items.push_back({u"STATIC", 1179, u"", 92, 3, 90, 9, WS_VISIBLE, 0});
    t.items.push_back({u"COMBOBOX", records, u"", 270, 1, 40, 80,
                       DWORD(WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST), 0});
    return t;
}

void RegisterVoiceCableResources() {
    q5::ui::RegisterDialogTemplate(MaskEditorTemplate(kMaskEditorIds));
    q5::ui::RegisterDialogTemplate(VoiceWindowTemplate(kVoiceAfpTemplate, u"Каналы ТЧ", 1543, false));
    q5::ui::RegisterDialogTemplate(VoiceWindowTemplate(kVoiceSpectrTemplate, u"Каналы ТЧ", 1543, true));
    q5::ui::RegisterDialogTemplate(CableAfpTemplate(kCableAfpTemplate, 1543));
}

} // namespace q5host
