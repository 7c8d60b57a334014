// The desktop window base: the window menu instead of the command bar, its
// greying from the loaded session, F1, Enter, the re-layout message after
// the last size change, the save question of the set-up, and the plain
// system message box.
#include "BDialog.h"
#include "DesktopFixture.h"
#include "GeneralSetup0.h"
#include "MyMessageBox.h"
#include "TblSetup.h"

#include <platform/paths.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace desktop_test;

namespace {

// Menu items in the order of DesktopMenuStates.
constexpr UINT kItems[] = {32783, 32774, 32772, 57607, 1561, 264, 32807, 1503, 32851, 1001};

class View : public CBDialog {
public:
    View(CGlobals* g, int menu) : CBDialog(nullptr, kViewTemplate, menu, 0, g) {}
    using CBDialog::CommonSetup;
    using CBDialog::InitCommandBar;
    using CBDialog::PreTranslateMessage;
    using CBDialog::TopRowBottom;
    void SetMarks(POINT a, POINT b) {
        m_MarkA = a;
        m_MarkB = b;
    }
    int helps = 0, relayouts = 0;
    std::function<CTblSetup*()> setupFactory;

protected:
    void OnHelpMF() override { ++helps; }
    CTblSetup* NewSetupDialog() override { return setupFactory ? setupFactory() : CBDialog::NewSetupDialog(); }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_MEASWND_RELAYOUT)
            ++relayouts;
        return CBDialog::WindowProc(msg, w, l);
    }
};

// The enabled items of a menu as a string of '1' and '0' in kItems order;
// '-' for an item the menu does not hold.
std::string Enabled(CMenu* menu) {
    std::string s;
    for (UINT id : kItems) {
        const UINT state = menu->GetMenuState(id, MF_BYCOMMAND);
        s += state == UINT(-1) ? '-' : (state & MF_GRAYED) ? '0' : '1';
    }
    return s;
}

std::string Enabled(const std::vector<MenuItemState>& states) {
    std::string s;
    for (std::size_t i = 0; i < states.size(); ++i) {
        EXPECT_EQ(states[i].id, kItems[i]);
        s += states[i].enabled ? '1' : '0';
    }
    return s;
}

TEST(DesktopMenuRules, ItemsFollowTheSessionKind) {
    struct Row {
        const char* name;
        DesktopMenuInput in;
        const char* want; // 32783 32774 32772 57607 1561 264 32807 1503 32851 1001
    };
    auto in = [](bool e1, bool cable, bool ned, bool impuls, bool sin, bool jitter, bool reports, bool id) {
        DesktopMenuInput i;
        i.e1OrJitter = e1, i.cable = cable, i.cableNED = ned, i.impuls = impuls;
        i.sinMicDyn = sin, i.jitter = jitter, i.reportFiles = reports, i.identity = id;
        return i;
    };
    const Row rows[] = {
        {"no session", in(false, false, false, false, false, false, false, false), "0000000000"},
        {"E1 with every view", in(true, false, false, true, true, true, false, false), "1111111100"},
        {"jitter session", in(true, false, false, false, false, true, false, false), "1111100100"},
        {"cable noise", in(false, true, true, false, false, true, false, false), "1111100100"},
        {"cable frequency response", in(false, true, false, true, false, true, false, false), "1000010100"},
        {"reflectogram", in(false, true, false, false, false, true, false, false), "1000000100"},
        {"reports and identity only", in(false, false, false, false, false, false, true, true), "0000000011"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Enabled(DesktopMenuStates(r.in)), r.want) << r.name;
}

// A state record with a card text at offset 92 of n characters, without a
// terminator when terminated is false.
std::vector<BYTE> StateWithCard(const std::u16string& text, bool terminated = true) {
    std::vector<BYTE> record(400, 0xEE);
    std::memcpy(record.data() + 92, text.data(), text.size() * 2);
    if (terminated)
        std::memset(record.data() + 92 + text.size() * 2, 0, 2);
    return record;
}

TEST(DesktopMenuRules, ReportsFolderFromTheCardTextWithinItsField) {
    const std::u16string full(63, u'x');
    const struct {
        const char* name;
        std::vector<BYTE> record;
        std::u16string want;
    } rows[] = {
        {"archive path", StateWithCard(u"C:\\Korvane\\Q5Archive\\"), u"C:\\Korvane\\Q5Archive\\Reports\\"},
        {"every occurrence", StateWithCard(u"Q5Archive\\Q5Archive\\"), u"Q5Archive\\Reports\\Q5Archive\\Reports\\"},
        {"no archive in it", StateWithCard(u"D:"), u"D:"},
        {"empty", StateWithCard(u""), u""},
        {"63 characters", StateWithCard(full), full},
        {"64 without terminator", StateWithCard(full + u"y", false), u""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(std::u16string(LPCTSTR(DesktopReportsFolder(r.record.data(), r.record.size()))), r.want) << r.name;
    // A record too short for the field names no folder.
    const std::vector<BYTE> shortRecord = StateWithCard(u"C:\\Q5Archive\\");
    EXPECT_TRUE(DesktopReportsFolder(shortRecord.data(), 219).IsEmpty());
    EXPECT_TRUE(DesktopReportsFolder(nullptr, 400).IsEmpty());
}

class DesktopWindowBase : public DesktopTest {
protected:
    // Runs the view modally; body runs inside its loop, then the view closes.
    void Run(View& v, const std::function<void(View&)>& body) {
        q5::ui::SetModalHook([&](HWND h, UINT) {
            q5::ui::SetModalHook(nullptr);
            body(v);
            ::PostMessage(h, WM_CLOSE, 0, 0);
        });
        v.DoModal();
        q5::ui::SetModalHook(nullptr);
    }
    void SetCard(const std::u16string& card) {
        std::memset(reinterpret_cast<BYTE*>(&state) + 92, 0, 128);
        std::memcpy(reinterpret_cast<BYTE*>(&state) + 92, card.data(), card.size() * 2);
    }
    // Any message through the view's translation refreshes the greying.
    static std::string Refreshed(View& v) {
        MSG m{v.m_hWnd, WM_NULL, 0, 0, 0, {}};
        v.PreTranslateMessage(&m);
        return Enabled(v.GetMenu());
    }
};

TEST_F(DesktopWindowBase, WindowMenuWithoutOrientationAndNoCommandBar) {
    View v(g.get(), int(kViewMenu));
    Run(v, [&](View& w) {
        CMenu* menu = w.GetMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->GetMenuState(32801, MF_BYCOMMAND), UINT(-1)) << "the orientation command is removed";
        EXPECT_NE(menu->GetMenuState(32802, MF_BYCOMMAND), UINT(-1));
        EXPECT_EQ(w.GetDlgItem(int(CBDialog::kCommandBarId)), nullptr);
        EXPECT_EQ(w.GetDlgItem(int(ID_MENU_BUTTON)), nullptr) << "no \"Меню\" button";
        // Id 0 drops the menu; nothing is greyed then.
        w.InitCommandBar(0, true);
        EXPECT_EQ(w.GetMenu(), nullptr);
        MSG m{w.m_hWnd, WM_NULL, 0, 0, 0, {}};
        w.PreTranslateMessage(&m);
        main->heard.clear();
        w.InitCommandBar(int(kViewMenu), true);
        EXPECT_EQ(w.GetMenu()->GetMenuState(32801, MF_BYCOMMAND), UINT(-1));
        // No command bar refresh goes to the commander's main window.
        EXPECT_FALSE(main->Heard(WM_MEASWND_REFRESH, 0));
    });
}

TEST_F(DesktopWindowBase, ViewTakesTheWholeScreenWithoutTheInstrumentsTaskBar) {
    View v(g.get(), int(kViewMenu));
    Run(v, [&](View& w) {
        CRect r;
        w.GetWindowRect(&r);
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 0, 1280, 1024}));
    });
}

// Without a command bar the top row reaches down to the bottom of the row's
// own controls and of a channel mark (17 high) that starts in the row; a
// mark below the row, or one not shown, leaves it.
TEST_F(DesktopWindowBase, TopRowReachesDownToItsControlsAndAChannelMarkInIt) {
    View v(g.get(), int(kViewMenu));
    Run(v, [&](View& w) {
        CWnd& list = *w.GetDlgItem(2001);
        CWnd& time = *w.GetDlgItem(2002);
        list.MoveWindow(200, 1, 60, 20);
        time.MoveWindow(100, 3, 80, 14);
        const struct {
            const char* name;
            int bar;
            std::vector<const CWnd*> row;
            POINT markA, markB;
            int want;
        } rows[] = {
            {"nothing in the row", 0, {}, {CBDialog::kNoMark, CBDialog::kNoMark}, {CBDialog::kNoMark, 5}, 0},
            {"the time", 0, {&time}, {CBDialog::kNoMark, 3}, {CBDialog::kNoMark, CBDialog::kNoMark}, 17},
            {"the list and the time", 0, {&list, &time}, {CBDialog::kNoMark, 3}, {5, CBDialog::kNoMark}, 21},
            {"a taller command bar", 30, {&list, &time}, {82, 3}, {CBDialog::kNoMark, CBDialog::kNoMark}, 30},
            {"A's mark beside the time", 0, {&time}, {82, 3}, {CBDialog::kNoMark, CBDialog::kNoMark}, 20},
            {"B's mark beside the time", 0, {&time}, {CBDialog::kNoMark, CBDialog::kNoMark}, {82, 4}, 21},
            {"a mark below the row", 0, {&list, &time}, {3, 25}, {CBDialog::kNoMark, CBDialog::kNoMark}, 21},
        };
        for (const auto& r : rows) {
            w.SetMarks(r.markA, r.markB);
            int bottom = -1;
            switch (r.row.size()) {
            case 0: bottom = w.TopRowBottom(r.bar, {}); break;
            case 1: bottom = w.TopRowBottom(r.bar, {r.row[0]}); break;
            default: bottom = w.TopRowBottom(r.bar, {r.row[0], r.row[1]}); break;
            }
            EXPECT_EQ(bottom, r.want) << r.name;
        }
    });
}

TEST_F(DesktopWindowBase, ViewWithoutMenuHasNone) {
    View v(g.get(), 0);
    Run(v, [&](View& w) {
        EXPECT_EQ(w.GetMenu(), nullptr);
        MSG m{w.m_hWnd, WM_MOUSEMOVE, 0, 0, 0, {}};
        EXPECT_FALSE(w.PreTranslateMessage(&m));
    });
}

TEST_F(DesktopWindowBase, GreyingFollowsTheLoadedSessionOnEveryMessage) {
    View v(g.get(), int(kViewMenu));
    std::string none, stored, reports, identified, unfiled;
    Run(v, [&](View& w) {
        none = Refreshed(w);
        // A stored E1 session: tables and analysis.
        g->m_SessionFolder = u"C:\\Korvane\\Q5Archive\\Q5#0151201\\03\\05\\100000\\";
        stored = Refreshed(w);
        g->m_SessionFolder.Empty();
        // The card's reports folder with a file in it.
        SetCard(u"C:\\Korvane\\Q5Archive\\");
        const std::filesystem::path folder = std::filesystem::path(roots.Drive('C')) / "Korvane/Q5Archive/Reports";
        unfiled = Refreshed(w);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "TABLES001.html") << "<html></html>";
        reports = Refreshed(w);
        // An identity with its number.
        identity.usSerial = 0x1201;
        g->m_pQ5Data = &identity;
        identified = Refreshed(w);
    });
    // 32783 32774 32772 57607 1561 264 32807 1503 32851 1001
    EXPECT_EQ(none, "0000000000");
    EXPECT_EQ(stored, "1111100000");
    EXPECT_EQ(unfiled, "0000000000") << "an empty or missing reports folder";
    EXPECT_EQ(reports, "0000000010");
    EXPECT_EQ(identified, "0000000011");
}

TEST_F(DesktopWindowBase, IdentityWithoutNumberGreysAboutTheInstrument) {
    View v(g.get(), int(kViewMenu));
    g->m_pQ5Data = &identity; // loaded but its number is 0
    std::string seen;
    Run(v, [&](View& w) { seen = Refreshed(w); });
    EXPECT_EQ(seen.back(), '0');
}

TEST_F(DesktopWindowBase, EnterIsSwallowedAndF1PassesHelpToAnotherActiveWindow) {
    View v(g.get(), int(kViewMenu));
    Run(v, [&](View& w) {
        MSG enter{w.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
        EXPECT_TRUE(w.PreTranslateMessage(&enter));
        // The view itself active: its help only.
        ::SetActiveWindow(w.m_hWnd);
        MSG f1{w.m_hWnd, WM_KEYDOWN, VK_F1, 0, 0, {}};
        EXPECT_TRUE(w.PreTranslateMessage(&f1));
        EXPECT_EQ(w.helps, 1);
        MSG peek;
        EXPECT_FALSE(::PeekMessage(&peek, main->m_hWnd, WM_HELP, WM_HELP, PM_NOREMOVE));
        // Another window active (a settings dialog over the view): it gets
        // WM_HELP as well, once.
        ::SetActiveWindow(main->m_hWnd);
        MSG help{w.m_hWnd, WM_HELP, 0, 0, 0, {}};
        EXPECT_TRUE(w.PreTranslateMessage(&help));
        EXPECT_EQ(w.helps, 2);
        ASSERT_TRUE(::PeekMessage(&peek, main->m_hWnd, WM_HELP, WM_HELP, PM_REMOVE));
        EXPECT_FALSE(::PeekMessage(&peek, main->m_hWnd, WM_HELP, WM_HELP, PM_NOREMOVE));
        // WM_HELP meant for the active window itself is not sent back to it.
        MSG own{main->m_hWnd, WM_HELP, 0, 0, 0, {}};
        EXPECT_TRUE(w.PreTranslateMessage(&own));
        EXPECT_FALSE(::PeekMessage(&peek, main->m_hWnd, WM_HELP, WM_HELP, PM_NOREMOVE));
        ::SetActiveWindow(w.m_hWnd);
    });
}

TEST_F(DesktopWindowBase, RelayoutPostedThreeHundredMillisecondsAfterTheLastSize) {
    View v(g.get(), int(kViewMenu));
    Run(v, [&](View& w) {
        Pump();
        clock.Advance(1000);
        Pump();
        w.relayouts = 0;
        w.SetWindowPos(nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
        clock.Advance(200);
        Pump();
        // A second change within the wait starts it again.
        w.SetWindowPos(nullptr, 0, 0, 520, 410, SWP_NOMOVE | SWP_NOZORDER);
        clock.Advance(299);
        Pump();
        EXPECT_EQ(w.relayouts, 0);
        clock.Advance(1);
        Pump();
        EXPECT_EQ(w.relayouts, 1);
        clock.Advance(1000);
        Pump();
        EXPECT_EQ(w.relayouts, 1) << "one message per burst of changes";
        // A minimised window (size 0) asks for none.
        w.SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
        clock.Advance(1000);
        Pump();
        EXPECT_EQ(w.relayouts, 1);
    });
}

// The set-up dialog, scripted: ends at once with OK and the screen page's
// copy of the general settings changed.
class ChangedSetup : public CTblSetup {
public:
    ChangedSetup() : CTblSetup(nullptr) {}
    ~ChangedSetup() override { m_pPages[0] = nullptr; }
    INT_PTR DoModal() override {
        m_bScreenPage = 1;
        *m_page.GetGeneralRegPtr() = *m_pGlobals->m_pGeneralReg;
        m_page.GetGeneralRegPtr()->bDensity = 2;
        m_pPages[0] = &m_page;
        m_nResult = 1;
        return IDOK;
    }

private:
    CGeneralSetup0 m_page;
};

TEST_F(DesktopWindowBase, SetupTakesChangedSettingsOnlyAfterYes) {
    for (const int answer : {IDNO, IDYES}) {
        reg.bDensity = 0;
        main->heard.clear();
        View v(g.get(), int(kViewMenu));
        v.setupFactory = [] { return new ChangedSetup; };
        boxes.Script({answer});
        const std::size_t before = boxes.Count();
        Run(v, [&](View& w) { w.CommonSetup(false, -1, 5, &storedStart, 0); });
        ASSERT_EQ(boxes.Count(), before + 1);
        EXPECT_EQ(boxes.Boxes().back().text, u"Сохранить произведенные изменения ?");
        EXPECT_EQ(reg.bDensity, answer == IDYES ? 2 : 0);
        EXPECT_FALSE(main->Heard(WM_MEASWND_CHANGED, 1)) << "the main window is not told";
    }
}

TEST_F(DesktopWindowBase, MyMessageBoxIsTheSystemBoxWithoutOwner) {
    CMyMessageBox box(main.get());
    boxes.Script({IDNO});
    EXPECT_EQ(MyMessageBox(box, u"Удалить сеанс ?", u"VN4", MB_YESNO | MB_ICONQUESTION, RGB(255, 0, 0)), IDNO);
    const q5::MessageBoxRequest shown = boxes.Boxes().back();
    EXPECT_EQ(shown.owner, nullptr);
    EXPECT_EQ(shown.text, u"Удалить сеанс ?");
    EXPECT_EQ(shown.caption, u"VN4");
    EXPECT_EQ(shown.type, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(box.m_hWnd, nullptr) << "the window library's own box is not shown";
}

} // namespace
