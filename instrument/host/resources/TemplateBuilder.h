// What the stand-in's dialog templates are built from: the usual control
// styles, and control rows added to a template one by one.
#pragma once

#include <platform/ui.h>

namespace q5host::templates {

constexpr unsigned short kNoId = 0xFFFF;
constexpr DWORD kLabel = WS_VISIBLE;
constexpr DWORD kButton = DWORD(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
constexpr DWORD kCombo = DWORD(WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);
constexpr DWORD kCheck = DWORD(WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX);

// A template's head: its id, style, size in dialog units and caption.
inline q5::ui::DialogTemplate MakeTemplate(UINT id, DWORD style, int cx, int cy, const char16_t* caption = u"") {
    q5::ui::DialogTemplate t;
    t.id = id;
    t.caption = caption;
    t.style = style;
    t.cx = short(cx);
    t.cy = short(cy);
    return t;
}

// One control row of a template.
inline void AddItem(q5::ui::DialogTemplate& t, const char16_t* cls, unsigned id, const char16_t* text, int x, int y,
                    int cx, int cy, DWORD style) {
    t.items.push_back({cls, id, text, short(x), short(y), short(cx), short(cy), style, 0});
}

// A template built row by row.
struct Builder {
    Builder() = default;
    Builder(UINT id, DWORD style, int cx, int cy) : t(MakeTemplate(id, style, cx, cy)) {}
    void Add(const char16_t* cls, unsigned id, const char16_t* text, int x, int y, int cx, int cy, DWORD style) {
        AddItem(t, cls, id, text, x, y, cx, cy, style);
    }
    q5::ui::DialogTemplate t;
};

} // namespace q5host::templates
