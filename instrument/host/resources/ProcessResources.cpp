#include "ProcessResources.h"

#include "TemplateBuilder.h"

#include <platform/ui.h>

namespace q5host {

namespace {

using namespace templates;

constexpr DWORD kHidden = DWORD(WS_TABSTOP | BS_PUSHBUTTON);
} // namespace

// The analysis window: the top row (the window places it and the pictures
// at run time) and the four graph scroll buttons, shown by the window.
q5::ui::DialogTemplate ProcessTemplate(unsigned id) {
    q5::ui::DialogTemplate t = MakeTemplate(id, WS_POPUP | WS_CAPTION | WS_VISIBLE, 300, 220, u"Анализ");
    const auto add = [&t](auto... row) { AddItem(t, row...); };
    add(u"BUTTON", 1131, u"A", 4, 2, 20, 10, kCheck);
    add(u"BUTTON", 1132, u"B", 26, 2, 20, 10, kCheck);
    add(u"STATIC", 1179, u"", 50, 3, 84, 9, kLabel);
    add(u"STATIC", 1514, u"*", 136, 3, 6, 9, kLabel);
    add(u"BUTTON", 1113, u"T", 146, 1, 12, 11, kHidden);
    add(u"COMBOBOX", 1067, u"", 160, 1, 30, 80, kCombo);
    add(u"BUTTON", 1121, u"", 192, 1, 14, 11, kButton);
    add(u"BUTTON", 1114, u"", 208, 1, 14, 11, kButton);
    add(u"BUTTON", 1127, u"", 224, 1, 14, 11, kButton);
    add(u"BUTTON", 1124, u"", 240, 1, 14, 11, kButton);
    add(u"BUTTON", 1118, u"", 280, 40, 12, 9, kHidden);
    add(u"BUTTON", 1116, u"", 280, 50, 12, 9, kHidden);
    add(u"BUTTON", 1117, u"", 280, 60, 12, 9, kHidden);
    add(u"BUTTON", 1119, u"", 280, 70, 12, 9, kHidden);
    return t;
}

void RegisterProcessResources() { q5::ui::RegisterDialogTemplate(ProcessTemplate(kProcessTemplate)); }

} // namespace q5host
