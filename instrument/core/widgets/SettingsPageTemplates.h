// The templates of two settings pages that the instrument and the commander
// both show with some ids of their own: the screen page (160) with its two
// group captions, and the diagrams page of the analysis settings with its
// alarm anchor (instrument 198 with 1680, commander 170 with 1755). Laid out
// for the instrument's 640 x 480 screen; one table serves both programs.
#pragma once

#include <platform/ui.h>

namespace settings_pages {

constexpr WORD kScreenPage = 160;

// The screen page: the dark side left, the light side right; the colour
// strips between the two channel sliders, the background boxes under the
// background sliders, the samples beside the letters.
inline q5::ui::DialogTemplate ScreenPageTemplate(WORD backCaption, WORD resultCaption) {
    const DWORD label = WS_VISIBLE;
    const DWORD button = DWORD(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
    const DWORD check = DWORD(WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX);
    const DWORD slider = DWORD(WS_VISIBLE | WS_TABSTOP | TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS);
    const DWORD combo = DWORD(WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);
    q5::ui::DialogTemplate screen;
    screen.id = kScreenPage;
    screen.style = WS_POPUP | WS_CAPTION; // made a plain child by its owner
    screen.cx = 354;
    screen.cy = 200;
    screen.items.push_back({u"STATIC", resultCaption, u"Цвета каналов", 4, 4, 170, 9, label, 0});
    screen.items.push_back({u"STATIC", 0xFFFF, u"Темный фон", 16, 14, 80, 9, label, 0});
    screen.items.push_back({u"STATIC", 0xFFFF, u"Светлый фон", 196, 14, 80, 9, label, 0});
    screen.items.push_back({u"STATIC", 1347, u"A", 4, 28, 10, 10, label, 0});
    screen.items.push_back({TRACKBAR_CLASS, 1356, u"", 16, 24, 150, 16, slider, 0});
    screen.items.push_back({u"STATIC", 1348, u"B", 4, 56, 10, 10, label, 0});
    screen.items.push_back({TRACKBAR_CLASS, 1357, u"", 16, 52, 150, 16, slider, 0});
    screen.items.push_back({u"STATIC", 1349, u"A", 184, 28, 10, 10, label, 0});
    screen.items.push_back({TRACKBAR_CLASS, 1358, u"", 196, 24, 150, 16, slider, 0});
    screen.items.push_back({u"STATIC", 1350, u"B", 184, 56, 10, 10, label, 0});
    screen.items.push_back({TRACKBAR_CLASS, 1359, u"", 196, 52, 150, 16, slider, 0});
    screen.items.push_back({u"STATIC", backCaption, u"Цвет фона", 4, 76, 170, 9, label, 0});
    screen.items.push_back({TRACKBAR_CLASS, 1360, u"", 16, 86, 150, 16, slider, 0});
    screen.items.push_back({TRACKBAR_CLASS, 1361, u"", 196, 86, 150, 16, slider, 0});
    screen.items.push_back({u"BUTTON", 1562, u"Цвета RGB", 16, 118, 70, 14, button, 0});
    screen.items.push_back({u"BUTTON", 1563, u"Цвета RGB", 196, 118, 70, 14, button, 0});
    screen.items.push_back({u"STATIC", 1406, u"Плотность графиков:", 4, 144, 90, 9, label, 0});
    screen.items.push_back({u"COMBOBOX", 1407, u"", 96, 142, 70, 60, combo, 0});
    screen.items.push_back({u"STATIC", 0xFFFF, u"Графики:", 4, 162, 50, 9, label, 0});
    screen.items.push_back({u"BUTTON", 1583, u"Темный", 56, 161, 50, 10, check, 0});
    screen.items.push_back({u"BUTTON", 1582, u"Светлый", 110, 161, 55, 10, check, 0});
    screen.items.push_back({u"STATIC", 0xFFFF, u"Таблицы:", 4, 176, 50, 9, label, 0});
    screen.items.push_back({u"BUTTON", 1585, u"Темный", 56, 175, 50, 10, check, 0});
    screen.items.push_back({u"BUTTON", 1584, u"Светлый", 110, 175, 55, 10, check, 0});
    screen.items.push_back({u"BUTTON", 1355, u"Исходная установка цвета", 196, 142, 120, 14, button, 0});
    return screen;
}

// The diagrams page: groups and kinds on the left, the chosen list in the
// middle, channels and the graph count on the right; the alarm check boxes
// are built in two rows under the anchor, so the page leaves room for them.
inline q5::ui::DialogTemplate DiagramsPageTemplate(WORD id, WORD anchor) {
    const DWORD button = DWORD(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
    const DWORD check = DWORD(WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX);
    const DWORD list = DWORD(WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY);
    const DWORD combo = DWORD(WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);
    q5::ui::DialogTemplate page;
    page.id = id;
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
    page.items.push_back({u"STATIC", anchor, u"Хронограмма аварий", 4, 120, 120, 10, WS_VISIBLE, 0});
    return page;
}

#ifdef Q5_DESKTOP
// Registers the commander's screen page (160, captions 1800 and 1801) and
// diagrams page (170, anchor 1755) with the layer.
void RegisterDesktopSettingsPages();
#endif

} // namespace settings_pages
