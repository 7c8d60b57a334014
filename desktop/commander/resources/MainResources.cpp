/*
 * Registers what the commander's main window needs (template, menu, tooltips, icons, version data)
 * and then starts the registration of the other windows. RegisterMainResources covers the main
 * window alone, while RegisterResources calls it first and goes on to the rest. The version texts
 * make a round trip: RegisterVersion stores the header's constants as a version resource,
 * ReadVersionText gets a text back through the Win32 version functions, and VersionValue turns
 * such a text into a number.
 */
#include "ReportFrame.h"
#include "MainResources.h"
#include "CommanderViewResources.h"
#include "Head.h"
#include "ReportsBrowser.h"
#include "P862TResources.h"
#include "P862TestResources.h"
#include "RemoteDir.h"
#include "SinMicDynResources.h"

#include <platform/controls.h>
#include <platform/dialog.h>
#include <platform/icon.h>
#include <platform/menu.h>
#include <platform/module.h>
#include <platform/raster.h>
#include <platform/winuser.h>

#include <vector>

namespace vn4 {

namespace {

void RegisterMainTemplate() {
    // Buttons can be reached with Tab; the three text lines use the other style, which has no tab
    // stop.
    const DWORD button = DWORD(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
    const DWORD line = DWORD(WS_VISIBLE | SS_CENTER);
    q5::ui::DialogTemplate t;
    t.id = 101;
    t.caption = u"Zentor Q-5 Commander";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER;
    t.cx = 199;
    t.cy = 166;
    // The ids 32772, 32774, 264, 1503 and 32807 are also the commands in the views' window menus,
    // so a new number here has to be changed there and in RegisterTooltips too.
    t.items = {
        {u"BUTTON", 32805, u"Ввод", 15, 8, 52, 15, button, 0},
        {u"BUTTON", 32804, u"Архив", 69, 8, 52, 15, button, 0},
        {u"BUTTON", 32851, u"Просмотр", 124, 8, 52, 15, button, 0},
        {u"BUTTON", 1000, u"", 16, 29, 160, 73, DWORD(WS_VISIBLE | BS_GROUPBOX), 0},
        {u"STATIC", 1165, u"", 19, 33, 153, 9, line, 0},
        {u"STATIC", 1170, u"", 19, 45, 153, 9, line, 0},
        {u"STATIC", 1179, u"", 19, 57, 153, 9, line, 0},
        {u"BUTTON", 1539, u"Закрыть", 37, 81, 52, 15, button, 0},
        {u"BUTTON", 1152, u"Удалить", 109, 81, 52, 15, button, 0},
        {u"BUTTON", 32772, u"Анализ", 15, 108, 52, 15, button, 0},
        {u"BUTTON", 32774, u"Отчет", 69, 108, 52, 15, button, 0},
        {u"BUTTON", 1561, u"Нормы", 123, 108, 52, 15, button, 0},
        {u"BUTTON", 264, u"Импульс", 15, 128, 52, 15, button, 0},
        {u"BUTTON", 1503, u"Джиттер", 69, 128, 52, 15, button, 0},
        {u"BUTTON", 32807, u"ТЧ", 123, 128, 52, 15, button, 0},
    };
    q5::ui::RegisterDialogTemplate(t);
}

void RegisterMainMenu() {
    using Item = q5::ui::MenuResourceItem;
    // Separators carry id 0 and no text; MF_SEPARATOR alone marks them.
    q5::ui::RegisterMenuResource(130, {
        Item(u"&Настройка", {Item(u"&Экран", 32782), Item(u"&Настройка анализатора", 32783),
                             Item(u"&Заголовки и подписи", 32847), Item(u"", 0, MF_SEPARATOR),
                             Item(u"Вы&ход", 57665)}),
        Item(u"&Помощь", {Item(u"&Справка  F1", 1002), Item(u"О &приборе", 1001), Item(u"", 0, MF_SEPARATOR),
                          Item(u"&О программе", 57664)}),
    });
}

// The strings are keyed by command id. Some buttons of template 101, such as 1539 and 1561, get no
// string here.
void RegisterTooltips() {
    q5::RegisterString(264, u"Форма импульса");
    q5::RegisterString(1503, u"Измерения джиттера");
    q5::RegisterString(32772, u"Анализ");
    q5::RegisterString(32774, u"Отчеты");
    q5::RegisterString(32804, u"Открыть");
    q5::RegisterString(32805, u"Копирование");
    q5::RegisterString(32807, u"Каналы ТЧ");
    q5::RegisterString(32847, u"Управление печатью");
    q5::RegisterString(57607, u"Печать характеристик");
}

// 358 the program's icon (a grey case with a screen and a trace), 359 the
// views' icon (the same case, the trace in another colour).
void RegisterIcons() {
    // The first pair spells out its type because the list's element type is deduced from it; the
    // second could not supply one.
    for (const auto& [id, trace] : {std::pair<UINT, COLORREF>{358, 0x40FF40}, {359, 0x40C0FF}}) {
        q5::Raster picture(32, 32, 0xC0C0C0);
        for (int y = 4; y < 24; ++y)
            for (int x = 3; x < 29; ++x)
                picture.Set(x, y, 0x203880);
        // Drawn after the screen area, which would otherwise cover it. The row is 9, 14 or 19: x =
        // 5 gives 14 - 5 = 9, x = 6 and 7 give 14, and x = 8 gives 14 + 5 = 19, so the trace stays
        // inside the screen's rows 4 to 23.
        for (int x = 5; x < 27; ++x)
            picture.Set(x, 14 + ((x / 4) % 2 ? -5 : 5) * ((x % 4) < 2 ? 1 : 0), trace);
        for (int x = 8; x < 24; ++x)
            picture.Set(x, 27, 0x404040);
        q5::RegisterIconResource(id, picture);
    }
}

void RegisterVersion() {
    const std::vector<BYTE> bytes =
        q5::BuildVersionResource({{u"FileVersion", kFileVersion}, {u"ProductVersion", kProductVersion}}, false);
    // Number 1 of type RT_VERSION is where the Win32 version functions expect a program's version
    // block.
    q5::RegisterResource(reinterpret_cast<const void*>(&RegisterVersion), RT_VERSION, MAKEINTRESOURCE(1),
                         bytes.data(), bytes.size());
}

} // namespace

// The test fixture calls this before each test, in some suites after RegisterResources, so
// registering the same numbers again has to stay harmless.
void RegisterMainResources() {
    RegisterMainTemplate();
    RegisterMainMenu();
    RegisterTooltips();
    RegisterIcons();
    RegisterVersion();
}

void RegisterResources() {
    RegisterMainResources();
    // The returned flag is not used, so the registrations below run either way.
    RegisterCommanderViewResources();
    RegisterSinMicDynResources();
    RegisterP862TResources();
    RegisterP862TestResources();
    RegisterRemoteDirResources();
    RegisterDlgPrintResources();
    RegisterHeadResources();
    RegisterReportsResources();
}

std::int32_t VersionValue(const CString& text) {
    std::int32_t value = 0;
    int digits = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const TCHAR c = text[i];
        if (c == u'.')
            continue;
        // Nine digits give at most 999999999, which fits in 32 bits. Leading zeros count towards
        // the nine, points do not.
        if (c < u'0' || c > u'9' || digits == 9)
            break;
        value = value * 10 + (c - u'0');
        ++digits;
    }
    return value;
}

CString ReadVersionText(LPCTSTR name) {
    // The array has one element more than the size passed on, and it starts zeroed, so the path is
    // always terminated.
    TCHAR path[MAX_PATH + 1] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path, &handle);
    if (size == 0)
        return CString();
    // The query below returns a pointer into this block, so the block has to live until the result
    // has been built from it.
    std::vector<BYTE> block(size);
    if (!::GetFileVersionInfoW(path, 0, size, block.data()))
        return CString();
    void* value = nullptr;
    UINT length = 0;
    // Only the 041904b0 string table is searched; a text stored under another language or code
    // page gives an empty result.
    const CString query = CString(u"\\StringFileInfo\\041904b0\\") + name;
    if (!::VerQueryValueW(block.data(), query, &value, &length) || !value || length == 0)
        return CString();
    const TCHAR* text = static_cast<const TCHAR*>(value);
    int n = 0;
    while (n < int(length) && text[n])
        ++n;
    return CString(text, n);
}

} // namespace vn4
