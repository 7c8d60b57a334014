#include "CableProcAResources.h"

#include "TemplateBuilder.h"

#include <platform/ui.h>

namespace q5host {

namespace {

using namespace templates;

constexpr DWORD kBar = DWORD(WS_VISIBLE | SBS_VERT);
} // namespace

// The cable time series: the top row and the three graph scroll bars; the
// window places them and its pictures at run time.
q5::ui::DialogTemplate CableProcATemplate(unsigned id) {
    q5::ui::DialogTemplate t = MakeTemplate(id, WS_POPUP | WS_CAPTION | WS_VISIBLE, 300, 220, u"Анализ");
    auto add = [&](const char16_t* cls, unsigned id, short x, short y, short cx, short cy, DWORD style) {
        t.items.push_back({cls, id, u"", x, y, cx, cy, style, 0});
    };
    add(u"STATIC", 1179, 50, 3, 84, 9, kLabel);
    add(u"STATIC", 1514, 136, 3, 6, 9, kLabel);
    add(u"COMBOBOX", 1067, 160, 1, 30, 80, kCombo);
    add(u"BUTTON", 1121, 192, 1, 14, 11, kButton);
    add(u"BUTTON", 1114, 208, 1, 14, 11, kButton);
    add(u"BUTTON", 1127, 224, 1, 14, 11, kButton);
    add(u"BUTTON", 1124, 240, 1, 14, 11, kButton);
    for (unsigned id : {1664u, 1652u, 1651u})
        add(u"SCROLLBAR", id, 280, 20, 8, 60, kBar);
    return t;
}

void RegisterCableProcAResources() { q5::ui::RegisterDialogTemplate(CableProcATemplate(kCableProcATemplate)); }

} // namespace q5host
