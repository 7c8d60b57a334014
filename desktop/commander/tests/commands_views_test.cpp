// The view commands over a stored E1 session: each view runs modally on its
// desktop template under its title, the main window's caption comes back,
// the analysis opens where it was left, the norms record is written back,
// the archive browser gets its card and kind mask, and "Удалить" unloads the
// session even when the folder cannot be removed.
#include "ViewCommands.h"
#include "CommanderViewResources.h"

#include "../../../instrument/windows/tests/TablesSession.h"

#include "Address.h"
#include "BDialog.h"
#include "CL.h"
#include "GeneralSetup0.h"
#include "Globals.h"
#include "LimitsDlg.h"
#include "MainSource.h"
#include "Norms92.h"
#include "Process.h"
#include "ViewDir.h"

#include <platform/clock.h>
#include <platform/menu.h>
#include <platform/msgbox.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every sleep passes at once and is recorded.
class SleepClock : public q5::ManualClock {
public:
    SleepClock() { q5::SetClock(this); }
    ~SleepClock() override { q5::SetClock(nullptr); }
    void SleepMs(std::uint32_t ms) override {
        sleeps.push_back(ms);
        Advance(ms);
    }
    std::vector<std::uint32_t> sleeps;
};

// The main window as the commands see it: its caption and the unload it is
// sent.
class MainWindow : public CWnd {
public:
    explicit MainWindow(CGlobals& g) : m_g(g) {
        CreateEx(0, AfxRegisterWndClass(0), u"VN4", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr);
    }
    ~MainWindow() override {
        if (m_hWnd)
            DestroyWindow();
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_MESSAGE_BOX) {  // the data core's error text, ours to free
            auto* text = reinterpret_cast<char16_t*>(l);
            errors.emplace_back(text);
            delete[] text;
            return 0;
        }
        if (msg == WM_SESSION_SELECTED) {
            unloads.push_back(int(w));
            if (int(w) < 0)
                m_g.m_SessionFolder.Empty();
            return 0;
        }
        return CWnd::WindowProc(msg, w, l);
    }
    std::vector<int> unloads;
    std::vector<std::u16string> errors;

private:
    CGlobals& m_g;
};

void DispatchQueued() {
    MSG m;
    while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&m);
        ::DispatchMessage(&m);
    }
}

struct Opened {
    UINT templateId;
    std::u16string mainCaption;
    CWnd* view;
    HMENU menu;         // the window menu while the view runs (gone with the window)
    bool toMainMenu;    // that menu holds "Главное меню"
};

class CommandsViews : public ::testing::Test {
protected:
    static void SetUpTestSuite() { vn4::RegisterCommanderViewResources(); }

    void SetUp() override {
        q5::SetScreenSize(1280, 1024);
        // The program folder on the fresh drive C:.
        CAddress::SetModulePath(u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe");
        std::filesystem::create_directories(roots.Drive('C') + "/Korvane/Q5Cmd");
        g = std::make_unique<CGlobals>(&source);
        g->m_pGeneralReg = &reg;
        g->m_pHostState = &host;
        g->m_pStoredStart = &start;
        g->m_pLiveStart = &start;
        g->m_pMeasStart = &start;
        source.m_pMode = &g->m_Mode;
        main = std::make_unique<MainWindow>(*g);
        q5::SetMainWindow(main->m_hWnd);
        std::memset(state, 0, sizeof state);
        vn4::SetViewKinds(state, -1);
        c.main = main.get();
        c.globals = g.get();
        c.source = &source;
        c.seconds = seconds;
        c.state = state;
        c.openView = &open;
        c.firstAnalysis = &first;
        c.firstCableAnalysis = &firstCable;
        c.programFolder = u"C:\\Korvane\\Q5Cmd";
        c.programTitle = u"VN4";
        c.kept = &kept;
        q5::ui::SetModalHook([this](HWND dialog, UINT templateId) {
            char16_t caption[128] = {};
            ::GetWindowText(main->m_hWnd, caption, 128);
            HMENU menu = ::GetMenu(dialog);
            opened.push_back({templateId, caption, CWnd::FromHandlePermanent(dialog), menu,
                              menu && ::GetMenuState(menu, 32802, MF_BYCOMMAND) != UINT(-1)});
            EXPECT_EQ(open, opened.back().view) << templateId;  // the open view while it runs
            if (onOpen)
                onOpen(dialog, templateId);
            else
                ::PostMessage(dialog, WM_CLOSE, 0, 0);
        });
    }
    void TearDown() override {
        CAddress::SetModulePath(CString());
        q5::ui::SetModalHook(nullptr);
        q5::SetMainWindow(nullptr);
        main.reset();
        g.reset();
    }

    // A stored E1 session of an hour on both channels, loaded as the
    // session loader leaves it: records at the levels 1 (minutes) to 3.
    void LoadE1(std::uint32_t secondsOfSession = 3600) {
        session = std::make_unique<tables_session::Session>(roots, secondsOfSession, BYTE(11),
                                                            tables_session::Port{}, tables_session::Port{});
        ASSERT_TRUE(session->Load(source));
        g->m_SessionFolder = session->Folder();
        g->m_FirstInterval = 1;
        g->m_LastInterval = 3;
        seconds[0] = seconds[1] = secondsOfSession;
    }

    // The screen as PNG into the folder named by Q5_COMMANDS_SHOTS, for a
    // look at the views at 1280 x 1024.
    void Shot(HWND dialog, const char* name) {
        if (const char* dir = std::getenv("Q5_COMMANDS_SHOTS")) {
            ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            q5::ui::SaveScreenPng(std::string(dir) + "/" + name + ".png");
        }
    }

    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    SleepClock clock;
    CMainSource source;
    GeneralReg reg{};
    tagHostState host{};
    SYSTEMTIME start{2026, 11, 0, 1, 12, 0, 0, 0};
    std::unique_ptr<CGlobals> g;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<tables_session::Session> session;
    std::uint8_t state[vn4::kStateRecordSize];
    std::uint32_t seconds[2] = {0, 0};
    CDialog* open = nullptr;
    bool first = true, firstCable = true;
    vn4::AnalysisMemory kept;
    vn4::CommandContext c;
    std::vector<Opened> opened;
    std::function<void(HWND, UINT)> onOpen;
};

TEST_F(CommandsViews, ViewsRunOnTheirTemplatesUnderTheirTitles) {
    LoadE1();
    CString kind;
    source.GetShortDataType(kind);
    ASSERT_FALSE(kind.IsEmpty());
    struct Case {
        const char* name;
        std::function<void()> command;
        UINT templateId;
        std::u16string title;
    } cases[] = {
        {"analysis", [&] { vn4::OnAnalysis(c); }, vn4::kProcessView.templateId, kind.GetString()},
        {"tables", [&] { vn4::OnTables(c); }, vn4::kTablesView.templateId, kind.GetString()},
        {"archive", [&] { vn4::OnArchive(c); }, CViewDir::IDD, u"Архив"},
        {"norms", [&] { vn4::OnNorms(c); }, CLimitsDlg::IDD, u"VN4"},
        {"information", [&] { vn4::OpenInfoView(c, 3, 1); }, vn4::kInfoView.templateId, u"VN4"},
    };
    for (const Case& k : cases) {
        opened.clear();
        onOpen = [&](HWND dialog, UINT) {
            Shot(dialog, k.name);
            ::PostMessage(dialog, WM_CLOSE, 0, 0);
        };
        k.command();
        ASSERT_FALSE(opened.empty()) << k.name;
        EXPECT_EQ(opened[0].templateId, k.templateId) << k.name;
        // A view's menu leads back to the main window.
        if (opened[0].menu && k.templateId != CViewDir::IDD && k.templateId != CLimitsDlg::IDD) {
            EXPECT_TRUE(opened[0].toMainMenu) << k.name;
        }
        EXPECT_EQ(opened[0].mainCaption, k.title) << k.name;
        EXPECT_EQ(open, nullptr) << k.name;
        char16_t caption[64] = {};
        ::GetWindowText(main->m_hWnd, caption, 64);
        EXPECT_EQ(std::u16string(caption), u"VN4") << k.name;
    }
    // No pulse or jitter records: those buttons open nothing.
    opened.clear();
    vn4::OnPulse(c);
    vn4::OnJitter(c);
    EXPECT_TRUE(opened.empty());
}

TEST_F(CommandsViews, GatesOpenNothingWithoutEnoughSeconds) {
    LoadE1(59);
    vn4::OnTables(c);
    EXPECT_TRUE(opened.empty());  // 59 seconds: no tables
    seconds[0] = 1;
    seconds[1] = 0;
    vn4::OnAnalysis(c);
    EXPECT_TRUE(opened.empty());  // a larger count of 1: no analysis
    seconds[0] = 60;
    vn4::OnTables(c);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].templateId, vn4::kTablesView.templateId);
}

TEST_F(CommandsViews, AnalysisOpensWhereItWasLeft) {
    LoadE1();
    int cursorAtFirst = -1, intervalAtFirst = -1;
    onOpen = [&](HWND dialog, UINT) {
        auto* w = static_cast<CProcess*>(CWnd::FromHandlePermanent(dialog));
        cursorAtFirst = w->GetProcessCursor();
        intervalAtFirst = w->GetProcessInterval();
        // One step left, then closed.
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(CProcess::IDC_LEFT, BN_CLICKED), 0);
        ::PostMessage(dialog, WM_CLOSE, 0, 0);
    };
    vn4::OnAnalysis(c);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(intervalAtFirst, 3);           // the session's highest level on the first analysis
    EXPECT_EQ(cursorAtFirst, 0);             // the hour that holds the last second
    EXPECT_FALSE(first);
    EXPECT_EQ(kept.level, 3);

    int cursorAgain = -1, intervalAgain = -1;
    onOpen = [&](HWND dialog, UINT) {
        auto* w = static_cast<CProcess*>(CWnd::FromHandlePermanent(dialog));
        cursorAgain = w->GetProcessCursor();
        intervalAgain = w->GetProcessInterval();
        ::PostMessage(dialog, WM_CLOSE, 0, 0);
    };
    kept.level = 1;
    kept.position = 42;
    vn4::OnAnalysis(c);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(intervalAgain, 1);
    EXPECT_EQ(cursorAgain, 42);
    EXPECT_EQ(kept.position, 42);

    // A new load sets the flag again: the highest level and the last hour.
    first = true;
    vn4::OnAnalysis(c);
    EXPECT_EQ(intervalAgain, 3);
    EXPECT_EQ(cursorAgain, 0);
}

TEST_F(CommandsViews, ScreenSettingsHoldWhateverButtonCloses) {
    reg.bDensity = 0;
    reg.bColorA_Dark = 1;
    onOpen = [&](HWND dialog, UINT templateId) {
        EXPECT_EQ(templateId, CGeneralSetup0::IDD);
        auto* page = static_cast<CGeneralSetup0*>(CWnd::FromHandlePermanent(dialog));
        page->GetGeneralRegPtr()->bDensity = 2;
        page->GetGeneralRegPtr()->bColorA_Dark = 5;
        ::PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    };
    vn4::OnScreenSettings(c);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(reg.bDensity, 2);
    EXPECT_EQ(reg.bColorA_Dark, 5);
    EXPECT_EQ(g->m_LineWidth, 3);  // applied: the line width follows the density
}

TEST_F(CommandsViews, NormsRecordIsWrittenBackOnOk) {
    LoadE1();
    CString path;
    CGlobals::Get92SetupFileName(path);
    ASSERT_EQ(path.Left(17), CString(u"C:\\Korvane\\Q5Cmd\\"));  // on the test's drive
    onOpen = [&](HWND dialog, UINT) { ::PostMessage(dialog, WM_COMMAND, IDOK, 0); };
    vn4::OnNorms(c);
    ASSERT_EQ(opened.size(), 1u);
    tag92 read{};
    ASSERT_TRUE(CL::ReadIniFileFullFN(path, &read, sizeof read));
    EXPECT_TRUE(boxes.Boxes().empty());

    // Cancel leaves the file as it was.
    ASSERT_TRUE(::DeleteFile(path));
    onOpen = [&](HWND dialog, UINT) { ::PostMessage(dialog, WM_COMMAND, IDCANCEL, 0); };
    vn4::OnNorms(c);
    EXPECT_EQ(::GetFileAttributes(path), INVALID_FILE_ATTRIBUTES);

    // A file that cannot be written: said so.
    ASSERT_TRUE(::CreateDirectory(path, nullptr));
    onOpen = [&](HWND dialog, UINT) { ::PostMessage(dialog, WM_COMMAND, IDOK, 0); };
    vn4::OnNorms(c);
    const auto texts = boxes.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), u"Cannot save  Setup file - приказ 92 ");
    DispatchQueued();
    ASSERT_EQ(main->errors.size(), 1u);  // and the data core's own error line
}

TEST_F(CommandsViews, ArchiveBrowserGetsTheCardAndKeepsTheKindMask) {
    const std::u16string card = u"E:\\Карта";
    std::memcpy(state + vn4::kCardNameOffset, card.c_str(), (card.size() + 1) * 2);
    vn4::SetViewKinds(state, 0x30);
    CString given;
    UINT kinds = 0;
    onOpen = [&](HWND dialog, UINT) {
        auto* browser = static_cast<CViewDir*>(CWnd::FromHandlePermanent(dialog));
        given = browser->m_szCardName;
        kinds = browser->m_nViewReg;
        browser->m_nViewReg = 0x41;
        ::PostMessage(dialog, WM_CLOSE, 0, 0);
    };
    vn4::OnArchive(c);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(given, CString(card.c_str()));
    EXPECT_EQ(kinds, 0x30u);
    EXPECT_EQ(vn4::ViewKinds(state), 0x41);
}

TEST_F(CommandsViews, DeleteUnloadsEvenWhenTheFolderStays) {
    LoadE1();
    const std::string linux = session->LinuxFolder();
    const CString folder = g->m_SessionFolder;
    // "No" keeps everything.
    boxes.Script({IDNO});
    vn4::OnDelete(c);
    EXPECT_TRUE(main->unloads.empty());
    EXPECT_TRUE(std::filesystem::exists(linux));

    boxes.Script({IDYES});
    vn4::OnDelete(c);
    EXPECT_EQ(main->unloads, std::vector<int>{-3});
    EXPECT_FALSE(std::filesystem::exists(linux));
    EXPECT_EQ(clock.sleeps, std::vector<std::uint32_t>{200});
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, u"Вы действительно хотите удалить 12_00_00 ?");
    EXPECT_EQ(boxes.Boxes()[1].caption, u"VN4");

    // A folder that cannot be removed (a file of it held open by another
    // program): unloaded all the same, and said so.
    LoadE1();
    ASSERT_EQ(g->m_SessionFolder, folder);
    HANDLE held = ::CreateFile(folder + u"TwoCanalSetup.ini", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    boxes.Script({IDYES, IDOK});
    vn4::OnDelete(c);
    ::CloseHandle(held);
    EXPECT_TRUE(std::filesystem::exists(linux));
    EXPECT_EQ(main->unloads, (std::vector<int>{-3, -3}));
    EXPECT_TRUE(g->m_SessionFolder.IsEmpty());
    ASSERT_EQ(boxes.Boxes().size(), 4u);
    EXPECT_EQ(boxes.Boxes()[3].text,
              u"Удалить 12_00_00 не удается. Проверьте,\nне используете ли Вы удаляемые данные?");
    EXPECT_TRUE(boxes.Boxes()[3].type & MB_ICONSTOP);

    // No session: nothing asked.
    vn4::OnDelete(c);
    EXPECT_EQ(boxes.Boxes().size(), 4u);
}

} // namespace
