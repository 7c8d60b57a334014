// The commander as its own process on a desktop (an Xvfb of the test's own)
// under openbox, then xfwm4: an input script loads the stand-in's E1 and
// voice sessions, opens their views (the voice spectrum and frequency
// response through the voice window's buttons), and from each view every
// report, header and analyser settings dialog and the reports browser its
// menu offers (and in the voice channels' window the print dialog's own
// nested runs: the file it asks for, the box that refuses a name; in the
// browser the question of "Удалить все"), holding each until the test has
// looked at it as the user's tools do (the X library). Each dialog stands for its view
// (WM_TRANSIENT_FOR), stands above it, and after a click on the view the
// dialog still has the focus and stands on top, and the view looks as it did.
#include "CommanderFixture.h"

#include <platform/raster.h>
#include <platform/x_desktop_testing.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>

namespace {

using namespace vn4_test;
using q5::test::XDesktop;
using q5::test::XWindowSeen;

// A dialog a view offers: the path to it in the view's menus, or a button
// of the view (a control id), and the beginning of its caption (null: the
// one new window that stands for some window, a message box under the main
// window's title too).
struct Offered {
    const char* popup; // null: `button`
    const char* item;
    const char* title;
    unsigned button = 0;
    // The dialogs this one opens in turn (each stands for it), by its
    // buttons; `ready`: steps that come first (a choice that enables them).
    std::vector<Offered> inner = {};
    const char* ready = "";
    // How it is closed (its close box, or the steps given).
    const char* close = "caption close";
};

// The print dialog's nested runs: the PDF printer and "Печать" ask for the
// file, whose OK with a name the disk refuses says so in a box.
std::vector<Offered> PrintNested() {
    return {{nullptr, nullptr, nullptr, IDOK,
             {{nullptr, nullptr, nullptr, IDOK, {}, "type 1152 \"bad|name\"\n", "press 1"}},
             "choose 1139 \"Файл PDF\"\n"}};
}

// The reports browser ("Просмотр"), and in it the question of "Удалить все",
// answered "Нет".
Offered ReportsBrowser() {
    return {"В файл", "Просмотр", "Просмотр и редактирование", 0,
            {{nullptr, nullptr, nullptr, 1152, {}, "", "press 7"}}};
}

// The dialogs of the menus every view with reports has: its settings'
// "Заголовки и подписи", the analyser settings, the view's report printed
// and to a file, and the reports browser (a report placed there before);
// the views that take the analyser settings command ("Настройка
// анализатора") first.
std::vector<Offered> ReportMenus(const char* report, std::vector<Offered> own = {}, bool setup = false) {
    std::vector<Offered> all = std::move(own);
    if (setup) all.push_back({"Настройка", "Настройка анализатора", nullptr});
    const std::vector<Offered> common = {
        {"Настройка", "Заголовки и подписи", "Заголовки и подписи"},
        {"Печать", "Настройка анализатора", "Печать настройки анализатора"},
        {"Печать", report, nullptr},
        {"В файл", "Настройка анализатора", "Настройка анализатора в файл"},
        {"В файл", report, nullptr},
        ReportsBrowser(),
    };
    all.insert(all.end(), common.begin(), common.end());
    return all;
}

// A view of a session, opened from the main window by a command, or by
// the steps given (a view another window opens).
struct ViewOpened {
    int command;
    const char* title;
    std::vector<Offered> dialogs;
    const char* open = nullptr;
};

// A session kind the stand-in records, with the views its main window opens.
struct SessionKind {
    const char* name;
    const char* options;
    const char* time; // the session folder's time
    std::vector<ViewOpened> views;
};

const SessionKind kE1{
    "e1",
    "",
    "10_00_00",
    {{32772, "Имитация", ReportMenus("Результаты", {{"Настройка", "Настройка графиков", nullptr}})},
     {32774, "Имитация", ReportMenus("Отчет", {{"Настройка", "Нормы", nullptr}})},
     {264, "Импульс", ReportMenus("Результаты")},
     {1503, "Джиттер", ReportMenus("Спектр джиттера")}}};
// The voice-channel window.
const SessionKind kVoice{"voice",
                         "--voice",
                         "11_00_00",
                         {{32807, "Каналы ТЧ",
                           ReportMenus("Результаты",
                                       {{nullptr, nullptr, nullptr, 1793},
                                        // The layer's print dialog, and the two runs nested in it.
                                        {"Печать", "Результаты", "Печать", 0, PrintNested()}},
                                       true)}}};
// The views the voice window's buttons open in its place: the spectrum and
// the frequency response (under the window's own caption), and on the P.862
// record (the fourth) the P.862 diagrams and results.
const SessionKind kVoiceViews{
    "voice",
    "--voice",
    "11_30_00",
    {{0, "Каналы ТЧ", ReportMenus("Спектр ТЧ", {}, true),
      "press 32807\nwait \"Каналы ТЧ\"\npress 1376\nwait \"Каналы ТЧ\"\n"},
     {0, "Каналы ТЧ", ReportMenus("АЧХ и С/Ш", {}, true),
      "press 32807\nwait \"Каналы ТЧ\"\npress 1377\nwait \"Каналы ТЧ\"\n"},
     {0, "Оценка качества речи", ReportMenus("Результаты", {}, true),
      "press 32807\nwait \"Каналы ТЧ\"\nchoose 1535 \"4\"\npress 1772\nwait \"Оценка качества речи\"\n"},
     {0, "Оценка качества речи", ReportMenus("Результаты", {}, true),
      "press 32807\nwait \"Каналы ТЧ\"\nchoose 1535 \"4\"\npress 1780\nwait \"Оценка качества речи\"\n"}}};
const SessionKind kMtj{
    "mtj_a", "--mtj A", "12_00_00", {{1561, "Измерение MTJ", ReportMenus("Результаты", {}, true)}}};
const SessionKind kJtf{"jtf_a", "--jtf A", "13_00_00", {{1561, "Измерение JTF", ReportMenus("Результаты")}}};
const SessionKind kCableN{"cable_A_N",
                          "--cable A_N --seconds 70",
                          "14_00_00",
                          {{32772, "Анализ кабеля: Уровень шума", ReportMenus("Результаты")},
                           {1503, "Анализ кабеля: Уровень шума", ReportMenus("Спектр ", {}, true)}}};
const SessionKind kCableF{
    "cable_A_F", "--cable A_F --seconds 70", "15_00_00", {{264, "Анализ кабеля: АЧХ", ReportMenus("АЧХ")}}};
const SessionKind kCableR{"cable_A_R",
                          "--cable A_R --seconds 70",
                          "16_00_00",
                          {{1503, "Анализ кабеля", ReportMenus("Рефлектограмма")}}};
struct Held {
    std::string view, dialog; // the dialog's caption's beginning, empty: any new window
};

// Opens the dialog from the window of caption `from` (its beginning:
// `pattern`), holds it ("held/N") until the test has looked, visits the
// dialogs it opens and closes it.
void Visit(std::ostringstream& s, const Offered& d, const std::string& from, const std::string& pattern,
           std::vector<Held>& held) {
    s << d.ready;
    if (d.popup)
        s << "menu \"" << d.popup << "\" \"" << d.item << "\"\n";
    else
        s << "press " << d.button << "\n";
    // A caption not known ahead: the newest window shown.
    s << "wait \"" << (d.title ? d.title : "") << "*\"\n";
    held.push_back({from, d.title ? d.title : ""});
    const std::size_t n = held.size();
    // The program's own picture, written at an idle turn (every paint
    // done), then held until the test has looked.
    s << "shot \"held/" << n << ".png\"\n";
    s << "hold \"held/" << n << "\"\n";
    for (const Offered& inner : d.inner) {
        // The inner dialogs' window: the one held, by its caption as the test saw it.
        Visit(s, inner, "held/" + std::to_string(n), d.title ? std::string(d.title) : std::string(), held);
        s << "wait \"" << (d.title ? d.title : "") << "*\"\n";
    }
    s << d.close << "\nwait \"" << pattern << "*\"\n";
}

// The tour: each session, each of its views, each of their dialogs held
// ("held/N") and closed by its close box. Fills `held` with what each hold
// shows.
std::string Tour(const std::vector<const SessionKind*>& kinds, std::vector<Held>& held) {
    std::ostringstream s;
    s << "wait \"Zentor Q-5 Commander\"\n";
    for (const SessionKind* k : kinds) {
        s << "press 32804\nwait \"Архив\"\n"
          << "choose 999 \"C:\\\\Korvane\\\\Q5Archive\" \"Q5#0151201\" \"2026_11\" \"2026_11_02\" \""
          << k->time << "\"\npress 1157\nwait \"Zentor Q-5 Commander\"\n";
        for (const ViewOpened& v : k->views) {
            if (v.open)
                s << v.open;
            else
                s << "press " << v.command << "\nwait \"" << v.title << "*\"\n";
            for (const Offered& d : v.dialogs) Visit(s, d, v.title, v.title, held);
            s << "menu \"Главное меню\"\nwait \"Zentor Q-5 Commander\"\n";
        }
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
    bool Look(XDesktop& x, pid_t pid, const Held& h, const std::string& picture) {
        XWindowSeen dialog, view;
        // The view, or for a dialog opened from a dialog the one of that hold.
        const unsigned long outer =
            h.view.rfind("held/", 0) == 0 ? m_held.at(std::stoul(h.view.substr(5)) - 1) : 0;
        const bool found = q5::test::WaitUntil([&] {
            dialog = view = XWindowSeen{};
            const std::vector<XWindowSeen> windows = x.Of(pid); // back first
            // The view: the lowest window whose title begins so and that
            // stands for another (the main window, which may carry the same
            // title, stands for none).
            for (const XWindowSeen& w : windows)
                if (!view.id && (outer ? w.id == outer : w.title.rfind(h.view, 0) == 0) && w.transientFor) view = w;
            // The dialog, its caption not always known ahead: the newest
            // window that stands for another, is not the view and was not
            // shown at an earlier hold.
            for (const XWindowSeen& w : windows)
                if (w.transientFor && w.id != view.id && !m_looked.count(w.id) && !m_present.count(w.id) &&
                    (h.dialog.empty() || w.title.rfind(h.dialog, 0) == 0))
                    dialog = w;
            return dialog.id && view.id;
        });
        if (!found) {
            ADD_FAILURE() << "\"" << h.dialog << "\" over \"" << h.view << "\" not seen\n"
                          << Described(x, pid);
            return false;
        }
        m_looked.insert(dialog.id);
        m_held.push_back(dialog.id);
        m_present.clear();
        for (const XWindowSeen& w : x.Of(pid)) m_present.insert(w.id);
        SCOPED_TRACE("\"" + dialog.title + "\" from \"" + view.title + "\"");
        EXPECT_EQ(dialog.transientFor, view.id) << Described(x, pid);
        EXPECT_TRUE(q5::test::WaitUntil([&] { return Above(x, dialog.id, view.id); })) << Described(x, pid);
        // The frames of the dialog and of the windows it stands for, up to
        // the one clicked: the X server's copy of a window below holds
        // theirs.
        std::vector<XWindowSeen> frames;
        const auto frameOf = [&](const XWindowSeen& w) {
            XWindowSeen f = w;
            x.Frame(w.id, f.x, f.y, f.width, f.height);
            return f;
        };
        frames.push_back(frameOf(dialog));
        const auto covered = [&](int px, int py) {
            return std::any_of(frames.begin(), frames.end(), [&](const XWindowSeen& f) { return Inside(f, px, py); });
        };
        // A place of the view that the dialog leaves uncovered, low in it
        // (below its caption and menu bar); when the dialog covers it whole
        // (a dialog opened from a small dialog), a place of the window that
        // one stands for, and so on: the click goes to a window the dialog
        // blocks all the same.
        POINT at{-1, -1};
        const std::vector<XWindowSeen> windows = x.Of(pid);
        for (XWindowSeen target = view; target.id && at.x < 0;) {
            for (const POINT p : {POINT{target.x + 30, target.y + target.height - 30},
                                  POINT{target.x + target.width - 30, target.y + target.height - 30},
                                  POINT{target.x + 30, target.y + target.height / 2},
                                  POINT{target.x + target.width - 30, target.y + target.height / 2},
                                  POINT{target.x + 10, target.y + target.height - 10},
                                  POINT{target.x + target.width - 10, target.y + target.height - 10}})
                if (!covered(p.x, p.y)) {
                    at = p;
                    view = target;
                    break;
                }
            if (at.x >= 0) break;
            frames.push_back(frameOf(target));
            const auto owner = std::find_if(windows.begin(), windows.end(),
                                            [&](const XWindowSeen& w) { return w.id == target.transientFor; });
            target = owner != windows.end() && owner->transientFor ? *owner : XWindowSeen{};
        }
        if (at.x < 0) {
            ADD_FAILURE() << "the dialog covers the view\n" << Described(x, pid);
            return true;
        }
        const std::vector<int> rows{view.height / 2, view.height - 30};
        const auto beside = [&](std::size_t i) {
            const int px = int(i % std::size_t(view.width)), row = rows[i / std::size_t(view.width)];
            return !covered(view.x + px, view.y + row);
        };
        // The places beside the dialog where the two pictures differ, for a
        // failure's message (the first few) and their count.
        const auto differing = [&](const std::vector<std::uint32_t>& one, const std::vector<std::uint32_t>& other,
                                   std::string* where = nullptr) {
            if (one.size() != other.size()) return std::size_t(1);
            std::size_t n = 0;
            for (std::size_t i = 0; i < one.size(); ++i)
                if (beside(i) && one[i] != other[i]) {
                    if (where && where->size() < 200)
                        *where += " +" + std::to_string(i % std::size_t(view.width)) + "+" +
                                  std::to_string(rows[i / std::size_t(view.width)]);
                    ++n;
                }
            return n;
        };
        // The program's own picture of the view, written once it had done
        // every paint (the "shot" before the hold; its screen is the desktop,
        // which has no panel here). The desktop shows it once the display
        // has sent it, exposures of the view that a closed dialog left
        // included: a look taken earlier is no fault of the click.
        q5::Raster drawn;
        EXPECT_TRUE(q5::test::WaitUntil([&] {
            const std::vector<std::uint8_t> png = ReadBytes(picture);
            return !png.empty() && q5::ReadPng(png, drawn);
        })) << "the program wrote no picture " << picture;
        std::vector<std::uint32_t> before;
        for (const int row : rows)
            for (int px = 0; px < view.width; ++px) before.push_back(drawn.Get(view.x + px, view.y + row));
        std::vector<std::uint32_t> shown;
        EXPECT_TRUE(q5::test::WaitUntil([&] {
            shown = x.Rows(view.id, view.width, rows);
            return differing(before, shown) == 0;
        })) << [&] {
            std::string where;
            const std::size_t n = differing(before, shown, &where);
            return "the desktop never showed the program's picture of the view: " + std::to_string(n) +
                   " pixels differ, at" + where;
        }();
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
        std::string where;
        const std::size_t changed = differing(before, after, &where);
        EXPECT_EQ(changed, 0u) << "the view changed under the click, at" << where << " (clicked +"
                               << at.x - view.x << "+" << at.y - view.y << ")";
        return true;
    }

    // The reports folder of a session kind's placed session.
    std::string ReportsOf(const SessionKind& k) const {
        return m_roots.Drive('C') + "/Korvane/Q5Archive/Reports/Q5#0151201/2026_11/2026_11_02/" + k.time;
    }

    std::set<unsigned long> m_looked; // the dialogs of earlier holds
    std::vector<unsigned long> m_held; // the dialog of each hold, in order
    std::set<unsigned long> m_present; // the windows shown at the last hold

    // The tour of the sessions' views under openbox, then xfwm4, one run of
    // the commander under each.
    void Tours(const std::vector<const SessionKind*>& kinds) {
        for (const SessionKind* k : kinds) {
            const std::string recorded = RecordedSession(k->name, k->options);
            ASSERT_FALSE(recorded.empty()) << "the stand-in recorded no " << k->name << " session";
            Place(recorded, k->time, "2026_11_02");
            // A report written earlier, for the reports browser to list.
            const std::string reports = ReportsOf(*k);
            fs::create_directories(reports);
            WriteBytes(reports + "/Diagr000.html", "<html></html>\n", 14);
        }
        // The set-up whose card text gives the archive's reports folder, which
        // the views look at to offer "Просмотр".
        tagVN4Setup setup{};
        vn4::SetDefaultSetup(setup);
        const std::u16string card = u"C:\\Korvane\\Q5Archive\\";
        std::copy(card.begin(), card.end(), setup.szCard);
        fs::create_directories(ProgramFile("INI_SETTING"));
        WriteBytes(ProgramFile("INI_SETTING/GenSetup.ini"), &setup, sizeof setup);
        // A copy, not a link: the layer resolves links to find the program folder.
        const std::string program = ProgramFile("Q5_Cmd.exe");
        fs::copy_file(std::string(Q5_BIN_DIR) + "/vn4", program, fs::copy_options::overwrite_existing);
        std::vector<Held> held;
        const std::string tour = Tour(kinds, held);
        const std::string script = m_roots.Root() + "/tour.txt";
        WriteBytes(script, tour.data(), tour.size());
        const std::vector<std::pair<const char*, std::vector<std::string>>> managers = {
            {"openbox", {"openbox", "--sm-disable"}},
            {"xfwm4", {"dbus-run-session", "--", "xfwm4", "--replace", "--compositor=off"}}};
        for (const auto& [name, command] : managers) {
            SCOPED_TRACE(name);
            m_looked.clear(); // another X server: its ids begin anew
            m_held.clear();
            m_present.clear();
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
                    return ::testing::UnitTest::GetInstance()
                        ->current_test_info()
                        ->result()
                        ->total_part_count();
                };
                const int faultsBefore = faults();
                for (std::size_t n = 0; n < held.size() && !hasEnded(); ++n) {
                    if (!Look(x, pid, held[n], folder + "/held/" + std::to_string(n + 1) + ".png") || faults() != faultsBefore) break;
                    WriteBytes(folder + "/held/" + std::to_string(n + 1), "\n", 1);
                }
                if (!HasFailure()) {
                    EXPECT_TRUE(q5::test::WaitUntil(
                        [&] { return fs::exists(folder + "/tour-done.png") || hasEnded(); },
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
            // "Нет" to "Удалить все" kept the reports.
            for (const SessionKind* k : kinds)
                EXPECT_TRUE(fs::exists(ReportsOf(*k) + "/Diagr000.html")) << k->time;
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
};

// The error analysis, the result tables, the pulse and the jitter of an E1 session.
TEST_F(DesktopDialogs, TheE1ViewsDialogsStandForThemAndStayAboveThemUnderOpenboxAndXfwm4) {
    Tours({&kE1});
}

// The voice channels, the MTJ and JTF measurements.
TEST_F(DesktopDialogs, TheVoiceAndJitterTransferViewsDialogsStandForThemUnderOpenboxAndXfwm4) {
    Tours({&kVoice, &kMtj, &kJtf});
}

// The voice spectrum, frequency response and P.862 views.
TEST_F(DesktopDialogs, TheVoiceChannelViewsDialogsStandForThemUnderOpenboxAndXfwm4) {
    Tours({&kVoiceViews});
}

// The cable views: time series, spectrum, frequency response.
TEST_F(DesktopDialogs, TheCableViewsDialogsStandForThemAndStayAboveThemUnderOpenboxAndXfwm4) {
    Tours({&kCableN, &kCableF, &kCableR});
}

} // namespace
