// The commander as its own process on a desktop (an Xvfb of the test's own)
// under openbox, then xfwm4: an input script loads the stand-in's E1 and
// voice sessions, opens their views, and from each view every report and
// header dialog its menu offers, holding each until the test has looked at
// it as the user's tools do (the X library). Each dialog stands for its view
// (WM_TRANSIENT_FOR), stands above it, and after a click on the view the
// dialog still has the focus and stands on top, and the view looks as it did.
#include "CommanderFixture.h"

#include <platform/x_desktop_testing.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <sstream>

namespace {

using namespace vn4_test;
using q5::test::XDesktop;
using q5::test::XWindowSeen;

// A view of a session, opened from the main window by a command.
struct ViewOpened {
    const char* session; // the session folder's time
    int command;
    const char* title;
    const char* report;  // the report item of its menus
    const char* printed; // the caption of the dialog its printed report opens
    const char* filed;   // and its report to a file (null: a message box, under the main window's title)
};

constexpr ViewOpened kViews[] = {
    // The error analysis, the result tables, the voice channels.
    {"10_00_00", 32772, "Имитация", "Результаты", "Печать результатов", "В файл результаты"},
    {"10_00_00", 32774, "Имитация", "Отчет", "Печать результатов", "В файл результаты"},
    {"11_00_00", 32807, "Каналы ТЧ", "Результаты", "Печать", nullptr},
};

// A dialog of a view's menu: the path, then the beginning of its caption.
struct MenuDialog {
    const char* popup;
    const char* item;  // null: the view's report item
    const char* title; // null: the view's report's
};

constexpr MenuDialog kDialogs[] = {
    {"Печать", "Настройка анализатора", "Печать настройки анализатора"},
    {"В файл", "Настройка анализатора", "Настройка анализатора в файл"},
    {"Печать", nullptr, nullptr},
    {"В файл", nullptr, nullptr},
    {"Настройка", "Заголовки и подписи", "Заголовки и подписи"},
};

struct Held {
    std::string view, dialog;
};

// The tour: each view, each of its dialogs held ("held/N") and closed by
// its close box. Fills `held` with what each hold shows.
std::string Tour(std::vector<Held>& held) {
    std::ostringstream s;
    s << "wait \"Zentor Q-5 Commander\"\n";
    std::string loaded;
    for (const ViewOpened& v : kViews) {
        if (loaded != v.session) {
            s << "press 32804\nwait \"Архив\"\n"
              << "choose 999 \"C:\\\\Korvane\\\\Q5Archive\" \"Q5#0151201\" \"2026_11\" \"2026_11_02\" \""
              << v.session << "\"\npress 1157\nwait \"Zentor Q-5 Commander\"\n";
            loaded = v.session;
        }
        s << "press " << v.command << "\nwait \"" << v.title << "\"\n";
        for (const MenuDialog& d : kDialogs) {
            const char* title = d.title ? d.title : std::string(d.popup) == "Печать" ? v.printed : v.filed;
            if (!title) continue;
            s << "menu \"" << d.popup << "\" \"" << (d.item ? d.item : v.report) << "\"\n";
            s << "wait \"" << title << "*\"\n";
            held.push_back({v.title, title});
            s << "hold \"held/" << held.size() << "\"\n";
            s << "caption close\nwait \"" << v.title << "\"\n";
        }
        s << "menu \"Главное меню\"\nwait \"Zentor Q-5 Commander\"\n";
    }
    s << "shot tour-done.png\n";
    return s.str();
}

bool Inside(const XWindowSeen& w, int x, int y) {
    return x >= w.x && x < w.x + w.width && y >= w.y && y < w.y + w.height;
}

// The window stands above the other in the window manager's stacking.
bool Above(XDesktop& x, unsigned long upper, unsigned long lower) {
    const std::vector<unsigned long> stacking = x.Stacking(); // back first
    const auto u = std::find(stacking.begin(), stacking.end(), upper);
    return u != stacking.end() && std::find(stacking.begin(), u, lower) != u;
}

std::string Described(XDesktop& x, pid_t pid) {
    std::string text;
    for (const XWindowSeen& w : x.Of(pid))
        text += "\"" + w.title + "\" " + std::to_string(w.id) + " for " + std::to_string(w.transientFor) +
                " " + std::to_string(w.width) + "x" + std::to_string(w.height) + "+" + std::to_string(w.x) +
                "+" + std::to_string(w.y) + "\n";
    text += "stacking:";
    for (const unsigned long id : x.Stacking())
        text += " " + std::to_string(id);
    return text + "\nfocus: " + std::to_string(x.Focus()) + "\n";
}

class DesktopDialogs : public Commander {
protected:
    // Looks at the dialog of one hold: it stands for the view and above
    // it; a click on the view leaves the dialog on top with the focus and
    // the view as it was. Returns once the dialog was found (false: never).
    bool Look(XDesktop& x, pid_t pid, const Held& h) {
        XWindowSeen dialog, view;
        const bool found = q5::test::WaitUntil([&] {
            dialog = view = XWindowSeen{};
            for (const XWindowSeen& w : x.Of(pid))
                if (w.title.rfind(h.dialog, 0) == 0 && w.transientFor) dialog = w;
            // The view: the window of its title that stands for another (the main window).
            for (const XWindowSeen& w : x.Of(pid))
                if (w.title == h.view && w.transientFor && w.id != dialog.id) view = w;
            return dialog.id && view.id;
        });
        if (!found) {
            ADD_FAILURE() << "\"" << h.dialog << "\" over \"" << h.view << "\" not seen\n"
                          << Described(x, pid);
            return false;
        }
        SCOPED_TRACE("\"" + h.dialog + "\" from \"" + h.view + "\"");
        EXPECT_EQ(dialog.transientFor, view.id) << Described(x, pid);
        EXPECT_TRUE(q5::test::WaitUntil([&] { return Above(x, dialog.id, view.id); })) << Described(x, pid);
        // A place of the view that the dialog leaves uncovered, low in it
        // (below its caption and menu bar).
        POINT at{-1, -1};
        for (const POINT p : {POINT{view.x + 30, view.y + view.height - 30},
                              POINT{view.x + view.width - 30, view.y + view.height - 30},
                              POINT{view.x + 30, view.y + view.height / 2}})
            if (!Inside(dialog, p.x, p.y)) {
                at = p;
                break;
            }
        if (at.x < 0) {
            ADD_FAILURE() << "the dialog covers the view\n" << Described(x, pid);
            return true;
        }
        const std::vector<int> rows{view.height / 2, view.height - 30};
        const std::vector<std::uint32_t> before = x.Rows(view.id, view.width, rows);
        x.Click(at.x, at.y);
        x.Sync();
        // The window manager's focus and raise for the click are done.
        EXPECT_TRUE(x.WindowManagerCaughtUp());
        EXPECT_TRUE(q5::test::WaitUntil([&] {
            return x.Focus() == dialog.id && Above(x, dialog.id, view.id);
        })) << "clicked +"
            << at.x << "+" << at.y << "\n"
            << Described(x, pid);
        // The view's picture beside the dialog is as it was.
        const std::vector<std::uint32_t> after = x.Rows(view.id, view.width, rows);
        std::size_t changed = 0;
        if (before.size() != after.size()) {
            changed = 1;
        } else {
            for (std::size_t r = 0; r < rows.size(); ++r)
                for (int px = 0; px < view.width; ++px) {
                    const std::size_t i = r * std::size_t(view.width) + std::size_t(px);
                    if (!Inside(dialog, view.x + px, view.y + rows[r]) && before[i] != after[i]) ++changed;
                }
        }
        EXPECT_EQ(changed, 0u) << "the view changed under the click";
        return true;
    }
};

TEST_F(DesktopDialogs, EachViewsDialogsStandForItAndStayAboveItUnderOpenboxAndXfwm4) {
    const std::string e1 = RecordedSession("e1", "");
    const std::string voice = RecordedSession("voice", "--voice");
    ASSERT_FALSE(e1.empty() || voice.empty()) << "the stand-in recorded no sessions";
    Place(e1, "10_00_00", "2026_11_02");
    Place(voice, "11_00_00", "2026_11_02");
    // A copy, not a link: the layer resolves links to find the program folder.
    const std::string program = ProgramFile("Q5_Cmd.exe");
    fs::copy_file(std::string(Q5_BIN_DIR) + "/vn4", program, fs::copy_options::overwrite_existing);
    std::vector<Held> held;
    const std::string tour = Tour(held);
    const std::string script = m_roots.Root() + "/tour.txt";
    WriteBytes(script, tour.data(), tour.size());
    const std::vector<std::pair<const char*, std::vector<std::string>>> managers = {
        {"openbox", {"openbox", "--sm-disable"}},
        {"xfwm4", {"dbus-run-session", "--", "xfwm4", "--replace", "--compositor=off"}}};
    for (const auto& [name, command] : managers) {
        SCOPED_TRACE(name);
        q5::test::PrivateXServer server(-1, "1280x1024x24");
        if (!server.Running()) Q5_SKIP_WITHOUT_SETUP() << server.Error();
        q5::test::TestWindowManager wm(command);
        if (!wm.Running()) Q5_SKIP_WITHOUT_SETUP() << wm.Error();
        const std::string folder = m_roots.Root() + "/" + name;
        fs::create_directories(folder + "/held");
        const std::string output = folder + "/output.txt";
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            ::unsetenv("Q5_SCREENSHOT");
            ::setenv("Q5_DISPLAY", "sdl", 1);
            ::setenv("Q5_AUDIO", "null", 1);
            ::setenv("Q5_INPUT_SCRIPT", script.c_str(), 1);
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        bool ended = false;
        const auto hasEnded = [&] {
            if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) ended = true;
            return ended;
        };
        {
            XDesktop x;
            ASSERT_TRUE(x.Connected());
            // Up to the first dialog found wrong (the program may be stuck in it then).
            const auto faults = [] {
                return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
            };
            const int faultsBefore = faults();
            for (std::size_t n = 0; n < held.size() && !hasEnded(); ++n) {
                if (!Look(x, pid, held[n]) || faults() != faultsBefore) break;
                WriteBytes(folder + "/held/" + std::to_string(n + 1), "\n", 1);
            }
            if (!HasFailure()) {
                EXPECT_TRUE(
                    q5::test::WaitUntil([&] { return fs::exists(folder + "/tour-done.png") || hasEnded(); },
                                        std::chrono::seconds(120)))
                    << Described(x, pid);
            }
        }
        const std::vector<std::uint8_t> text = ReadBytes(output);
        const std::string said(text.begin(), text.end());
        if (!HasFailure()) {
            EXPECT_TRUE(fs::exists(folder + "/tour-done.png")) << "the tour did not end\n" << said;
        }
        EXPECT_EQ(said.find("Q5_INPUT_SCRIPT:"), std::string::npos) << said;
        if (!hasEnded()) {
            ::kill(pid, SIGTERM);
            if (!q5::test::WaitUntil(hasEnded, std::chrono::seconds(60))) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ADD_FAILURE() << "the commander did not end on SIGTERM\n" << said;
            }
        }
    }
}

} // namespace
