#include "HostResources.h"

#include "TemplateBuilder.h"

#include "AnalogSetupResources.h"
#include "ArchiveResources.h"
#include "E1TestResources.h"
#include "NormsInfoResources.h"
#include "ProcessResources.h"
#include "VoiceCableResources.h"
#include "SpAViewResources.h"
#include "E1Resources.h"
#include "FrameworkResources.h"
#include "JitterPulseResources.h"
#include "TablesResources.h"
#include "JTFResources.h"
#include "MTJResources.h"
#include "ReflResources.h"
#include "CableProcAResources.h"

#include <platform/commctrl.h>
#include <platform/datetime.h>
#include <platform/dialog.h>
#include <platform/icon.h>
#include <platform/gdiobj.h>
#include <platform/raster.h>
#include <platform/controls.h>
#include <platform/winuser.h>

#include <vector>

namespace q5host {

namespace {

using namespace templates;

void RegisterTemplates() {
    // The keypad: its columns and buttons are laid out when it opens.
    q5::ui::DialogTemplate keypad =
        MakeTemplate(kKeypadTemplate, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_BORDER, 120, 120, u"Ред");
    // Confirmed by touch: OK and the close box in its caption.
    keypad.exStyle = WS_EX_CAPTIONOKBTN;
    keypad.items.push_back({u"BUTTON", 1608, u"0", 4, 4, 20, 12, DWORD(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON), 0});
    keypad.items.push_back({u"BUTTON", 1609, u"9", 4, 20, 20, 12, DWORD(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON), 0});
    q5::ui::RegisterDialogTemplate(keypad);
}

void RegisterWaitTemplate() {
    q5::ui::DialogTemplate wait =
        MakeTemplate(kWaitTemplate, WS_POPUP | WS_CAPTION | WS_BORDER, 120, 40, u"Zentor Q-5");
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

    q5::ui::DialogTemplate cas = MakeTemplate(kCasBitsTemplate, popup, 142, 174, u"Биты CAS");
    cas.items.push_back({u"STATIC", 1367, u"КИ", 4, 2, 20, 9, label, 0});
    cas.items.push_back({u"STATIC", 1305, u" A  B  C  D", 27, 2, 40, 9, label, 0});
    cas.items.push_back({u"STATIC", 1368, u"КИ", 75, 2, 20, 9, label, 0});
    cas.items.push_back({u"STATIC", 1307, u" A  B  C  D", 97, 2, 40, 9, label, 0});
    cas.items.push_back({u"STATIC", 1232, u"КИ16", 4, 160, 20, 9, label, 0});
    cas.items.push_back({u"BUTTON", 1264, u"Всем", 70, 160, 26, 11, button, 0});
    q5::ui::RegisterDialogTemplate(cas);

    q5::ui::DialogTemplate sa = MakeTemplate(kSaBitsTemplate, popup, 122, 124, u"S-биты FAS/NFAS");
    sa.items.push_back({u"STATIC", 1246, u" 1  2  3  4  5  6  7  8", 37, 2, 78, 9, label, 0});
    sa.items.push_back({u"BUTTON", 1386, u"Все 1", 37, 106, 34, 12, button, 0});
    sa.items.push_back({u"BUTTON", 1388, u"Все 0", 80, 106, 34, 12, button, 0});
    q5::ui::RegisterDialogTemplate(sa);
}

} // namespace

q5::ui::DialogTemplate DiagramsPageTemplate(unsigned id, unsigned anchor) {
    const DWORD button = DWORD(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
    const DWORD check = DWORD(WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX);
    const DWORD list = DWORD(WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY);
    const DWORD combo = DWORD(WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);

    q5::ui::DialogTemplate page = MakeTemplate(id, WS_CHILD, 360, 220);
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

namespace {

// The analysis settings dialog (199: the tab control over the client area)
// and its diagrams page (198). The alarm check boxes are built in two rows
// under the anchor 1680, so the page leaves room for them.
void RegisterAnalysisTemplates() {
    q5::ui::RegisterDialogTemplate(DiagramsPageTemplate(kDiagramsPageTemplate, 1680));

    q5::ui::DialogTemplate tabs =
        MakeTemplate(kAnalysisSetupTemplate, WS_POPUP | WS_CAPTION | WS_SYSMENU, 362, 262, u"Настройки анализа");
    tabs.items.push_back({u"SysTabControl32", 1164, u"", 0, 0, 362, 262, WS_VISIBLE | WS_TABSTOP, 0});
    q5::ui::RegisterDialogTemplate(tabs);
}

// The general settings record's screen page (160), its colour editor (324),
// the session page (162), About (100) and the program's icon (359), laid
// out for the instrument's 640 x 480 screen.
void RegisterSettingsTemplates() {
    const DWORD label = WS_VISIBLE;
    const DWORD button = DWORD(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
    const DWORD check = DWORD(WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX);
    const DWORD slider = DWORD(WS_VISIBLE | WS_TABSTOP | TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS);
    const DWORD combo = DWORD(WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);
    const DWORD page = WS_POPUP | WS_CAPTION; // made a plain child by its owner

    // Screen page: the dark side left, the light side right; the colour
    // strips between the two channel sliders, the background boxes under
    // the background sliders, the samples beside the letters.
    q5::ui::DialogTemplate screen = MakeTemplate(kScreenPageTemplate, page, 354, 200);
    screen.items.push_back({u"STATIC", 1715, u"Цвета каналов", 4, 4, 170, 9, label, 0});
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
    screen.items.push_back({u"STATIC", 1716, u"Цвет фона", 4, 76, 170, 9, label, 0});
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
    q5::ui::RegisterDialogTemplate(screen);

    // Colour editor: red, green and blue of the background, of A and of B.
    q5::ui::DialogTemplate colours =
        MakeTemplate(kColorsTemplate, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER, 220, 196, u"Цвета RGB");
    colours.items.push_back({u"STATIC", 1563, u"", 8, 4, 204, 9, label, 0});
    const char16_t* groups[3] = {u"Фон", u"Канал A", u"Канал B"};
    for (int group = 0; group < 3; ++group) {
        const short top = short(18 + group * 58);
        colours.items.push_back({u"STATIC", 0xFFFF, groups[group], 8, top, 100, 9, label, 0});
        for (int c = 0; c < 3; ++c) {
            const short y = short(top + 10 + c * 15);
            colours.items.push_back({TRACKBAR_CLASS, WORD(1564 + group * 3 + c), u"", 8, y, 130, 14, slider & ~DWORD(TBS_AUTOTICKS), 0});
            colours.items.push_back({u"STATIC", WORD(1573 + group * 3 + c), u"", 144, short(y + 3), 70, 9, label, 0});
        }
    }
    q5::ui::RegisterDialogTemplate(colours);

    // Session page: timed start, duration and the storage card, in one
    // column that the portrait screen (480 pixels) holds whole: each
    // numeric field stands left of its unit.
    q5::ui::DialogTemplate session = MakeTemplate(kSessionPageTemplate, page, 354, 200);
    // The timed start is a plain check box that the click turns (the screen
    // page's pairs are turned by their page, one against the other).
    session.items.push_back({u"BUTTON", 1156, u"Старт по времени", 8, 8, 100, 10, kCheck, 0});
    session.items.push_back({u"STATIC", 1065, u"Время старта:", 8, 25, 62, 9, label, 0});
    session.items.push_back({DATETIMEPICK_CLASS, 1071, u"", 72, 22, 70, 14, WS_VISIBLE | WS_TABSTOP | DTS_TIMEFORMAT, 0});
    session.items.push_back({u"STATIC", 0xFFFF, u"Длительность записи:", 8, 46, 100, 9, label, 0});
    session.items.push_back({u"STATIC", 1077, u"сут.", 40, 62, 20, 9, label, 0});
    session.items.push_back({u"STATIC", 1064, u"ч", 100, 62, 12, 9, label, 0});
    session.items.push_back({u"STATIC", 1079, u"мин", 160, 62, 20, 9, label, 0});
    session.items.push_back({u"STATIC", 1073, u"Носитель:", 8, 88, 50, 9, label, 0});
    session.items.push_back({u"COMBOBOX", 1074, u"", 60, 86, 100, 80, combo, 0});
    session.items.push_back({u"BUTTON", 1696, u"Обновить статистику", 60, 104, 100, 14, button, 0});
    session.items.push_back({u"STATIC", 1154, u"", 8, 126, 200, 9, label, 0});
    q5::ui::RegisterDialogTemplate(session);

    // About: the centred title, the version line (the identity lines follow
    // it at run time), the link error line and the notice.
    q5::ui::DialogTemplate about =
        MakeTemplate(kAboutTemplate, WS_POPUP | WS_CAPTION | WS_SYSMENU, 240, 232, u"О приборе");
    about.items.push_back({u"STATIC", 1590, u"Zentor Q-5", 0, 4, 60, 9, label, 0});
    about.items.push_back({u"STATIC", 1472, u"Версия программы", 8, 16, 224, 8, label, 0});
    about.items.push_back({u"STATIC", 1484, u"Ошибки связи: ", 8, 186, 224, 9, label, 0});
    about.items.push_back({u"STATIC", 1559, u"", 8, 198, 224, 9, label, 0});
    about.items.push_back({u"BUTTON", IDOK, u"OK", 95, 212, 50, 14, button | BS_DEFPUSHBUTTON, 0});
    q5::ui::RegisterDialogTemplate(about);
}

// The program's icon: a blue screen with a trace in a grey case.
void RegisterProgramIcon() {
    q5::Raster picture(32, 32, 0xC0C0C0);
    for (int y = 4; y < 24; ++y)
        for (int x = 3; x < 29; ++x)
            picture.Set(x, y, 0x203880);
    for (int x = 5; x < 27; ++x) {
        const int y = 14 + ((x / 4) % 2 ? -5 : 5) * ((x % 4) < 2 ? 1 : 0);
        picture.Set(x, y, 0x40FF40);
    }
    for (int x = 8; x < 24; ++x)
        picture.Set(x, 27, 0x404040);
    q5::RegisterIconResource(kProgramIcon, picture);
}

} // namespace

bool RegisterSharedResources() {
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
    RegisterSettingsTemplates();
    RegisterEmptyPageTemplate();
    RegisterBitDialogTemplates();
    RegisterAnalysisTemplates();
    return ok;
}

bool RegisterHostResources() {
    const bool ok = RegisterSharedResources();
    RegisterWaitTemplate();
    RegisterProgramIcon();
    RegisterFrameworkResources();
    RegisterE1Resources();
    RegisterE1TestResources();
    RegisterArchiveResources();
    RegisterJitterPulseResources();
    RegisterNormsInfoResources();
    RegisterTablesResources();
    RegisterProcessResources();
    RegisterJTFResources();
    RegisterVoiceCableResources();
    RegisterMTJResources();
    RegisterAnalogSetupResources();
    RegisterReflResources();
    RegisterSpAViewResources();
    RegisterCableProcAResources();
    return ok;
}

} // namespace q5host
