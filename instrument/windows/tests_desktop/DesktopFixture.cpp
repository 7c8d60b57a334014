/*
 * Registers in-memory window templates and a menu, then builds and takes down the state that each
 * desktop test runs on. SetUp has the templates registered before a test can create a window from
 * them, then links the central state to the fixture's own members and makes a main window. The
 * templates stay registered for the whole process, while the state and the window are new for each
 * test. TearDown undoes the per-test part in reverse order.
 */
#include "DesktopFixture.h"

namespace desktop_test {

void RegisterDesktopFixture() {
    // SetUp calls this before each test, so the flag lets only the first call in a process
    // register anything.
    static bool done = false;
    if (done)
        return;
    done = true;
    q5::ui::DialogTemplate w;
    w.id = kViewTemplate;
    w.style = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE;
    w.fontFace = u"Q5 Test Fixed";
    w.cx = 300;
    w.cy = 200;
    w.items.push_back({u"STATIC", 2001, u"A", 20, 40, 40, 10, WS_VISIBLE, 0});
    w.items.push_back({u"STATIC", 2002, u"B", 100, 60, 40, 10, WS_VISIBLE, 0});
    q5::ui::RegisterDialogTemplate(w);

    // The empty page of the tabbed dialogs, made a child by its owner.
    q5::ui::DialogTemplate page;
    page.id = kEmptyPage;
    page.style = WS_POPUP | WS_CAPTION;
    page.fontFace = u"Q5 Test Fixed";
    page.cx = 300;
    page.cy = 200;
    q5::ui::RegisterDialogTemplate(page);

    // The commander's screen page (160) and diagrams page (170) with the
    // controls their classes bind.
    const DWORD shown = WS_VISIBLE;
    q5::ui::DialogTemplate screen;
    screen.id = 160;
    screen.style = WS_POPUP | WS_CAPTION;
    screen.fontFace = u"Q5 Test Fixed";
    screen.cx = 354;
    screen.cy = 200;
    screen.items.push_back({u"STATIC", 1801, u"Цвета каналов", 4, 4, 170, 9, shown, 0});
    // The x positions step by 20 from 4, giving 4, 24, 44 and 64. The short casts are there
    // because braces reject a narrowing from int.
    for (WORD id = 1347; id <= 1350; ++id)
        screen.items.push_back({u"STATIC", id, u"A", short(4 + (id - 1347) * 20), 28, 10, 10, shown, 0});
    // Two columns by three rows: even ids go to x 16, odd ids to x 196, and each pair of ids moves
    // down 28. Id 1359 gives x 196 and y 24 + 3 / 2 * 28 = 52, as the division drops the
    // remainder.
    for (WORD id = 1356; id <= 1361; ++id)
        screen.items.push_back({TRACKBAR_CLASS, id, u"", short(16 + (id % 2) * 180), short(24 + (id - 1356) / 2 * 28), 150, 16, shown, 0});
    screen.items.push_back({u"STATIC", 1800, u"Цвет фона", 4, 76, 170, 9, shown, 0});
    screen.items.push_back({u"STATIC", 1406, u"Плотность графиков:", 4, 144, 90, 9, shown, 0});
    screen.items.push_back({u"COMBOBOX", 1407, u"", 96, 142, 70, 60, DWORD(shown | CBS_DROPDOWNLIST), 0});
    // The same pairing by parity: 1582 lands at 56, 161 and 1585 at 110, 175.
    for (WORD id = 1582; id <= 1585; ++id)
        screen.items.push_back({u"BUTTON", id, u"", short(56 + (id % 2) * 54), short(161 + (id - 1582) / 2 * 14), 50, 10, DWORD(shown | BS_CHECKBOX), 0});
    for (WORD id : {WORD(1355), WORD(1562), WORD(1563)})
        screen.items.push_back({u"BUTTON", id, u"", short(196 + (id - 1355) % 3 * 40), 118, 40, 14, shown, 0});
    q5::ui::RegisterDialogTemplate(screen);

    q5::ui::DialogTemplate diagrams;
    diagrams.id = 170;
    diagrams.style = WS_CHILD;
    diagrams.fontFace = u"Q5 Test Fixed";
    diagrams.cx = 360;
    diagrams.cy = 220;
    diagrams.items.push_back({u"COMBOBOX", 1169, u"", 4, 12, 110, 120, DWORD(shown | CBS_DROPDOWNLIST), 0});
    diagrams.items.push_back({u"LISTBOX", 1139, u"", 4, 28, 110, 86, DWORD(shown | LBS_NOTIFY), 0});
    // The y position follows the id, not the place in the list, so 1004 to 1006 stand at 30, 40
    // and 50, and 1009 at 80 after a gap.
    for (WORD id : {WORD(1004), WORD(1005), WORD(1006), WORD(1009)})
        diagrams.items.push_back({u"BUTTON", id, u"", 118, short(30 + (id - 1004) * 10), 20, 10, shown, 0});
    diagrams.items.push_back({u"LISTBOX", 1168, u"", 142, 12, 130, 88, DWORD(shown | LBS_NOTIFY), 0});
    diagrams.items.push_back({u"BUTTON", 1131, u"A", 280, 12, 30, 10, DWORD(shown | BS_AUTOCHECKBOX), 0});
    diagrams.items.push_back({u"BUTTON", 1132, u"B", 280, 26, 30, 10, DWORD(shown | BS_AUTOCHECKBOX), 0});
    diagrams.items.push_back({u"COMBOBOX", 1172, u"", 280, 52, 40, 90, DWORD(shown | CBS_DROPDOWNLIST), 0});
    diagrams.items.push_back({u"BUTTON", 1141, u"", 142, 104, 100, 10, DWORD(shown | BS_AUTOCHECKBOX), 0});
    diagrams.items.push_back({u"STATIC", 1755, u"Хронограмма аварий", 4, 120, 120, 10, shown, 0});
    q5::ui::RegisterDialogTemplate(diagrams);

    using Item = q5::ui::MenuResourceItem;
    // An entry with a nested list is a submenu, and one with a number is a command that sends that
    // id.
    q5::ui::RegisterMenuResource(
        kViewMenu, {Item(u"&Файл", {Item(u"Повернуть экран", 32801), Item(u"&Печать", 57607),
                                    Item(u"&Главное меню", 32802), Item(u"Вы&ход", 57665)}),
                    Item(u"&Окна", {Item(u"&Анализ", 32772), Item(u"&Отчет", 32774), Item(u"Нормы", 1561),
                                    Item(u"Импульс", 264), Item(u"Джиттер", 1503), Item(u"&Каналы ТЧ", 32807)}),
                    Item(u"&Настройка", {Item(u"&Настройка анализатора", 32783), Item(u"&Просмотр", 32851)}),
                    Item(u"&Помощь", {Item(u"О &приборе", 1001), Item(u"&О программе", 57664)})});
}

void DesktopTest::SetUp() {
    q5::SetScreenSize(1280, 1024);
    RegisterDesktopFixture();
    // The central state gets plain pointers to fixture members, which outlive it because TearDown
    // frees it first.
    g = std::make_unique<CGlobals>(&source);
    g->m_Mode = 4;
    g->m_pGeneralReg = &reg;
    g->m_pHostState = &state;
    g->m_pStoredStart = &storedStart;
    // This link back can be made only now, since the mode lives inside the state just created. A
    // later change of g->m_Mode is seen through the source too.
    source.m_pMode = &g->m_Mode;
    main = std::make_unique<CMainRecorder>();
    q5::SetMainWindow(main->m_hWnd);
}

void DesktopTest::TearDown() {
    // Messages still queued are delivered while the main window and the central state exist for
    // their handlers.
    Pump();
    // The registration is cleared before the window is destroyed, so it never refers to a dead
    // handle.
    q5::SetMainWindow(nullptr);
    main.reset();
    g.reset();
}

} // namespace desktop_test
