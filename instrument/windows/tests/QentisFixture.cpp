/*
 * Builds the bench on which the window tests run. RegisterFixtureResources puts small dialog
 * templates and a toolbar into the process once, while SetUp and TearDown build and dismantle the
 * central state around each test. No acquisition thread runs: its thread object carries the test
 * thread's own ID, so commands posted to it land in the test's queue. TakeCommands reads them back
 * there and notes their pointers, which TearDown frees.
 */
#include "QentisFixture.h"

#include "HostResources.h"

namespace qentis_test {

void RegisterHostBitmaps() {
    for (std::size_t i = 0; i < q5host::kHostBitmapCount; ++i) {
        const q5host::EmbeddedBitmap& b = q5host::kHostBitmaps[i];
        q5::Raster picture;
        // A picture that ReadBmp cannot decode is passed over without failing the test.
        if (q5::ReadBmp(std::vector<std::uint8_t>(b.bytes, b.bytes + b.size), picture))
            q5::RegisterBitmapResource(b.id, picture);
    }
}

void RegisterFixtureResources() {
    // SetUp calls this before each test, but the templates stay registered for the whole process.
    static bool done = false;
    if (done)
        return;
    done = true;
    q5::ui::DialogTemplate w;
    w.id = kWindowTemplate;
    w.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    w.fontFace = u"Q5 Test Fixed";
    w.cx = 300;
    w.cy = 200;
    w.items.push_back({u"STATIC", 2001, u"A", 20, 40, 40, 10, WS_VISIBLE, 0});
    w.items.push_back({u"STATIC", 2002, u"B", 100, 60, 40, 10, WS_VISIBLE, 0});
    q5::ui::RegisterDialogTemplate(w);

    q5::ui::DialogTemplate box;
    box.id = kMessageBoxTemplate;
    box.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    box.fontFace = u"Q5 Test Fixed";
    box.cx = 200;
    box.cy = 80;
    box.items.push_back({u"STATIC", 1714, u"", 4, 4, 20, 20, WS_VISIBLE | SS_BITMAP, 0});
    box.items.push_back({u"BUTTON", 1043, u"OK", 0, 0, 40, 14, BS_PUSHBUTTON, 0});
    q5::ui::RegisterDialogTemplate(box);

    q5::ui::DialogTemplate p;
    p.id = kProfilesTemplate;
    p.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    p.fontFace = u"Q5 Test Fixed";
    p.cx = 250;
    p.cy = 176;
    p.items.push_back({u"STATIC", 1598, u"", 8, 6, 234, 10, WS_VISIBLE, 0});
    p.items.push_back({u"COMBOBOX", 1203, u"", 8, 20, 110, 80, WS_VISIBLE | CBS_DROPDOWNLIST, 0});
    p.items.push_back({u"LISTBOX", 1148, u"", 8, 38, 150, 96, WS_VISIBLE | WS_BORDER | LBS_NOTIFY, 0});
    p.items.push_back({u"EDIT", 1150, u"", 34, 138, 124, 13, WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0});
    p.items.push_back({u"BUTTON", 1536, u"", 8, 158, 234, 12, WS_VISIBLE | BS_AUTOCHECKBOX, 0});
    p.items.push_back({u"BUTTON", 1151, u"Загрузить", 170, 38, 72, 16, WS_VISIBLE | BS_PUSHBUTTON, 0});
    p.items.push_back({u"BUTTON", 1611, u"Удалить", 170, 60, 72, 16, WS_VISIBLE | BS_PUSHBUTTON, 0});
    p.items.push_back({u"BUTTON", 1003, u"Сохранить", 170, 136, 72, 16, WS_VISIBLE | BS_PUSHBUTTON, 0});
    q5::ui::RegisterDialogTemplate(p);

    // Set-up, a separator, pause, defect, error, reset, store, size, help.
    q5::ui::RegisterToolBarResource(reinterpret_cast<const void*>(&RegisterFixtureResources), kToolBar, 16, 15,
                                    {32786, 0, 32785, 32781, 32782, 32775, 1495, 32787, 1002});
    // The nine entries above include one separator (0), so the strip holds eight pictures of 16 by
    // 15.
    q5::RegisterBitmapResource(kToolBar, q5::Raster(16 * 8, 15, 0x808080));
    for (UINT id : {381u, 382u, 383u, 384u})
        q5::RegisterBitmapResource(id, q5::Raster(32, 32, 0x0000FF));
}

void QentisTest::SetUp() {
    q5::SetScreenSize(640, 480);
    RegisterFixtureResources();
    CLF::ResetLogState();
    CommonFTDI::ResetRegistry();
    s_thread = new CWinThread;
    // With the test thread's ID, a command posted to this thread object arrives in the queue that
    // TakeCommands empties.
    s_thread->m_nThreadID = ::GetCurrentThreadId();
    CommonFTDI::ThreadOps ops;
    ops.create = [](tagOpenFTDIStruct&) { return s_thread; };
    // No thread is there to end, so the event is set at once and a wait for it returns.
    ops.setCloseEvent = [](CWinThread*, HANDLE event) { ::SetEvent(event); };
    CommonFTDI::SetThreadOps(ops);
    g = std::make_unique<CGlobals>(&source);
    g->m_pGeneralReg = &reg;
    g->m_pHostState = &host;
    g->m_pMeasStart = &measStart;
    g->m_pLiveStart = &liveStart;
    g->m_pStoredStart = &storedStart;
    g->m_pJitterControl = &jitter;
    g->m_DefectHand = HAND_UP;
    g->m_ErrorHand = HAND_UP;
    // The source reads its mode through this pointer, so a test that sets g->m_Mode switches both.
    source.m_pMode = &g->m_Mode;
    main = std::make_unique<CMainRecorder>();
    q5::SetMainWindow(main->m_hWnd);
}

void QentisTest::TearDown() {
    // Window messages are delivered while the windows and the state still exist; the remaining
    // commands are then collected for freeing.
    Pump();
    TakeCommands();
    // Commands carry a heap block in lParam, except the three messages named here; values up to
    // 0xFFFF are taken as plain numbers.
    for (const Posted& p : m_copies)
        if (p.message != WM_FTDI_UPDATE_CYCLE && p.message != WM_BASE_DESTROY && p.message != WM_FTDI_STATE &&
            p.lParam > 0xFFFF)
            std::free(reinterpret_cast<void*>(p.lParam));
    m_copies.clear();
    q5::SetMainWindow(nullptr);
    main.reset();
    g.reset();
    CommonFTDI::ResetRegistry();
    // The default operations return before the delete, because the fixture's create hands out
    // s_thread.
    CommonFTDI::SetThreadOps(CommonFTDI::DefaultThreadOps());
    delete s_thread;
    s_thread = nullptr;
}

void QentisTest::OpenLink() {
    tagOpenFTDIStruct open{};
    open.bOk = 1;
    ASSERT_TRUE(g->OpenFTDIThread(&open));
    g->m_FTDIOpen = 1;
    // Opening may queue commands of its own; dropping them leaves a test only those it causes.
    TakeCommands();
}

std::vector<Posted> QentisTest::TakeCommands() {
    std::vector<Posted> out;
    MSG msg;
    // The window handle -1 picks thread messages only, so messages for windows stay queued.
    while (::PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE))
        out.push_back({msg.message, msg.wParam, msg.lParam});
    // The blocks behind lParam must stay readable for the test, so they are remembered here and
    // freed in TearDown.
    for (const Posted& p : out)
        m_copies.push_back(p);
    return out;
}

} // namespace qentis_test
