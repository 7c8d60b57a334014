#include "DesktopFixture.h"

namespace desktop_test {

void RegisterDesktopFixture() {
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

    using Item = q5::ui::MenuResourceItem;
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
    g = std::make_unique<CGlobals>(&source);
    g->m_Mode = 4;
    g->m_pGeneralReg = &reg;
    g->m_pHostState = &state;
    g->m_pStoredStart = &storedStart;
    source.m_pMode = &g->m_Mode;
    main = std::make_unique<CMainRecorder>();
    q5::SetMainWindow(main->m_hWnd);
}

void DesktopTest::TearDown() {
    Pump();
    q5::SetMainWindow(nullptr);
    main.reset();
    g.reset();
}

} // namespace desktop_test
