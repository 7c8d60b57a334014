// The stand-in's result tables: command 32774 opens them on the loaded
// session at its start and newest second, and 32802 turns the screen while
// they are open.
#include "../HostWindows.h"

#include "HostFixture.h"
#include "HostResources.h"

#include "../../windows/tests/TablesSession.h"

#include <platform/msgbox.h>
#include <platform/screen.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

namespace {

using q5test::Pump;

// Builds a one-hour session in temporary roots, loads it through the source and opens its tables
// by a posted command on the main screen. The checks run inside the modal hook while the dialog is
// open, and the hook posts the closing command so that the message pump can return.
TEST(HostTables, CommandOpensTheTablesOnTheStoredSessionAndTheyTurnWithTheScreen) {
    q5::SetScreenSize(640, 480);
    q5host::RegisterHostResources();
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    CMainSource source;
    GeneralReg reg{};
    reg.bRegKind = 11;
    tagHostState host{};
    SYSTEMTIME start{2026, 11, 0, 1, 12, 0, 0, 0};
    tagJitterControl jitter{};
    CGlobals g(&source);
    g.m_pGeneralReg = &reg;
    g.m_pHostState = &host;
    g.m_pMeasStart = g.m_pLiveStart = g.m_pStoredStart = &start;
    g.m_pJitterControl = &jitter;
    g.m_Mode = 4;
    // The source reads the mode through this pointer, so it sees the 4 set in the globals; it must
    // be set before Load.
    source.m_pMode = &g.m_Mode;
    tables_session::Session s(roots, 3600, 11, {}, {});
    auto rec = s.Record(0);
    // 36 over the session's 3600 seconds gives the 1.0000% expected below.
    tables_session::Put(rec, tables_session::DefectAt(0), 36);
    s.SetRecord(0, rec);
    ASSERT_TRUE(s.Load(source));
    g.m_SessionFolder = s.Folder();
    q5host::CHostFonts fonts;
    fonts.Create(q5host::OneFace(u"Q5 Test Fixed"));
    fonts.Install(g);
    q5host::CHostMainScreen screen(&g, nullptr);
    ASSERT_TRUE(screen.CreateScreen());
    q5::SetMainWindow(screen.m_hWnd);
    ASSERT_NE(screen.Find(ID_TABLES_WND), nullptr);
    bool seen = false;
    q5::ui::SetModalHook([&](HWND dialog, UINT templateId) {
        if (templateId != q5host::kTablesTemplate)
            return;
        // Without this flag the test would pass even if the dialog never opened, since its checks
        // are in the hook.
        seen = true;
        auto* t = dynamic_cast<CTables*>(CWnd::FromHandlePermanent(dialog));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(std::u16string(t->TimeText().GetString()), u"Сеанс 01/11/26 12:00:00    01:00:00");
        t->ChooseItem(1);
        EXPECT_EQ(std::u16string(t->List(0)->GetCellText(0, 1)), u"36    1.0000% ");
        ::SendMessage(dialog, WM_COMMAND, ID_ROTATE_SCREEN, 0);
        RECT r{};
        ::GetWindowRect(dialog, &r);
        // Turning 640x480 makes the width 480; SendMessage returns only after the command is
        // handled, so the rectangle is already new.
        EXPECT_EQ(r.right - r.left, 480) << "laid out again on the turned screen";
        EXPECT_EQ(std::u16string(t->List(0)->GetCellText(0, 1)), u"36    1.0000% ");
        ::PostMessage(dialog, WM_COMMAND, ID_TO_MAIN_MENU, 0);
    });
    ::PostMessage(screen.m_hWnd, WM_COMMAND, ID_TABLES_WND, 0);
    Pump();
    // The hook captures locals by reference and must not outlive them.
    q5::ui::SetModalHook(nullptr);
    EXPECT_TRUE(seen);
    EXPECT_EQ(screen.OpenWindow(), nullptr);
    q5::SetMainWindow(nullptr);
    // The dialog turned the screen once and did not turn it back.
    q5::SetScreenSize(640, 480);
}

} // namespace
