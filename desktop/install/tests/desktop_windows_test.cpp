// The delivery's desktop programs on desktops of a small and a large display
// (Xvfb of 1366x768 and of 2560x1440) under a window manager (openbox), and
// of 1024x768 without one, each as its own process with its windows on the
// desktop: an input script opens each of their windows in turn (the
// commander's main window, import settings, archive, its views, report
// options and print dialogs; the installer and its box; Lumetra; Tobrix, its
// box and its deletion dialog), holding each until the test saw it, while the test reads
// the desktop as the user's tools do (the X library): every window of the program lies wholly within the display and
// shows the program's drawing where it is not under another window (its
// caption at its top edge, its frame at its sides), so no empty or black
// window stands around them. Through the desktop's own mouse and keys
// (XTest) the commander's main window is dragged by its caption, its menu
// opens and closes, and its close box ends it.
#include "InstallBench.h"

#include <platform/testing.h>
#include <platform/x_desktop_testing.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using namespace install_test_support;
using q5::test::XDesktop;
using q5::test::XWindowSeen;

std::string Delivery() { return std::string(Q5_BIN_DIR) + "/../delivery"; }

// What the test found wrong with a program's windows, and what it saw.
struct Seen {
    std::set<std::string> titles;
    std::set<unsigned long> windows;
    std::vector<std::string> faults;
};

struct Box {
    int left, top, right, bottom;
};

// Whether a window of the desktop is one of the program's as the program
// draws it, where the user sees it (not under another window): not black or
// empty; a window with a caption begins with it at its top edge and has the
// frame at its sides. Empty when it is. Read from 32 rows spread over the
// window, its caption's and its middle row (a whole picture of a large
// window takes seconds to read on a loaded machine, longer than a window
// may stand).
std::string Drawing(XDesktop& x, const XWindowSeen& w, const std::vector<Box>& above) {
    const int pw = w.width, ph = w.height;
    if (pw < 5 || ph < 5) return {};  // too small to judge
    std::vector<int> ys{3, ph / 2};
    for (int k = 0; k < 32; ++k) ys.push_back(1 + (ph - 3) * k / 31);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    const std::vector<std::uint32_t> pixels = x.Rows(w.id, pw, ys);
    if (pixels.empty()) return {};  // gone or changed meanwhile
    auto shown = [&](int px, int py) {
        for (const Box& b : above)
            if (w.x + px >= b.left && w.x + px < b.right && w.y + py >= b.top && w.y + py < b.bottom) return false;
        return true;
    };
    auto at = [&](int px, int py) {
        const std::size_t row = std::size_t(std::lower_bound(ys.begin(), ys.end(), py) - ys.begin());
        return pixels[row * std::size_t(pw) + std::size_t(px)];
    };
    // Within the frame (black itself), every other pixel of the rows.
    std::size_t black = 0, seen = 0;
    for (const int py : ys)
        if (py >= 1 && py < ph - 1)
            for (int px = 1; px < pw - 1; px += 2)
                if (shown(px, py)) {
                    ++seen;
                    black += at(px, py) == 0;
                }
    if (black * 2 > seen) return "is mostly black (" + std::to_string(black) + " of " + std::to_string(seen) + ")";
    if (w.overrideRedirect) return {};  // a menu or a list: no caption
    // An active caption, or an inactive one: a window the program has
    // already covered with its next dialog when the display first shows it.
    const std::uint32_t caption = q5::PixelFromColor(GetSysColor(COLOR_ACTIVECAPTION));
    const std::uint32_t inactive = q5::PixelFromColor(GetSysColor(COLOR_INACTIVECAPTION));
    const std::uint32_t frame = q5::PixelFromColor(GetSysColor(COLOR_WINDOWFRAME));
    auto is = [&](int px, int py, std::uint32_t colour) { return !shown(px, py) || at(px, py) == colour; };
    auto captioned = [&](int px, int py) { return is(px, py, caption) || is(px, py, inactive); };
    if (!captioned(pw / 2, 3) && !captioned(4, 3)) return "does not begin with its caption at its top edge";
    if (!is(0, ph / 2, frame) || !is(pw - 1, ph / 2, frame)) return "has no frame at its sides";
    return {};
}

// Looks at the program's windows on the desktop until stopped. A window is
// judged for each place and size it takes: wholly within the display at
// once; its drawing until it shows it (what the display has not sent yet is
// black for a moment), a fault when it never did there. While a hand drags a
// window, the places it only passes through are judged for lying within the
// display alone (on a loaded machine the next step may come before the
// window's repaint there); where it comes to rest, its drawing is judged too.
// A tour's holds ("hold" lines, each after the "wait" for the window it
// holds) are released in order: the N-th once the drawing of the frontmost
// of the program's windows of the title waited for that released no hold
// before (a box may have its window's title) was judged where it stands (the
// file HOLDS/N appears).
class Watcher {
public:
    explicit Watcher(pid_t pid, std::vector<std::string> holds = {}, std::string holdFolder = {})
        : m_pid(pid), m_holds(std::move(holds)), m_holdFolder(std::move(holdFolder)), m_thread([this] { Watch(); }) {}
    ~Watcher() { Stop(); }
    void Dragging(bool dragging) { m_dragging = dragging; }
    // Whether the window's drawing was judged right where it stands as `w`.
    bool Drawn(const XWindowSeen& w) {
        std::lock_guard<std::mutex> g(m_lock);
        const auto it = m_pending.find(Key(w));
        return it != m_pending.end() && it->second.empty();
    }
    // Whether it has seen each of the titles, at least `windows` windows,
    // and the drawing of every window where it stands now (a program may end
    // its tour before the first look at its last window).
    bool Saw(const std::vector<std::string>& titles, std::size_t windows) {
        std::lock_guard<std::mutex> g(m_lock);
        for (const std::string& title : titles)
            if (!m_seen.titles.count(title)) return false;
        if (m_seen.windows.size() < windows) return false;
        for (const auto& [id, key] : m_last)
            if (!m_pending[key].empty()) return false;
        return true;
    }
    Seen Stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        std::lock_guard<std::mutex> g(m_lock);
        Seen seen = m_seen;
        for (const auto& [key, fault] : m_pending)
            if (!fault.empty() && (!m_passed.count(key) || m_rest.count(key)))
                seen.faults.push_back(key + " " + fault);
        return seen;
    }

private:
    static std::string Key(const XWindowSeen& w) {
        return "\"" + w.title + "\" " + std::to_string(w.width) + "x" + std::to_string(w.height) + "+" +
               std::to_string(w.x) + "+" + std::to_string(w.y);
    }
    void Watch() {
        XDesktop x;
        if (!x.Connected()) {
            std::lock_guard<std::mutex> g(m_lock);
            m_seen.faults.push_back("the desktop could not be read");
            return;
        }
        const int width = x.Width(), height = x.Height();
        std::set<std::string> placed;
        while (!m_stop) {
            const std::vector<XWindowSeen> all = x.Viewable();  // back first
            // Of each title, the frontmost window that released no hold yet: its place and id.
            std::map<std::string, std::pair<std::string, unsigned long>> front;
            for (std::size_t i = 0; i < all.size(); ++i) {
                const XWindowSeen& w = all[i];
                if (w.pid != m_pid) continue;
                const std::string key = Key(w);
                if (!m_holders.count(w.id)) front[w.title] = {key, w.id};
                std::lock_guard<std::mutex> g(m_lock);
                m_seen.titles.insert(w.title);
                m_seen.windows.insert(w.id);
                if (placed.insert(key).second) {
                    if (w.x < 0 || w.y < 0 || w.x + w.width > width || w.y + w.height > height)
                        m_seen.faults.push_back(key + " is not within the display of " + std::to_string(width) + "x" +
                                                std::to_string(height));
                    m_pending[key] = "was never shown";
                    if (m_dragging) m_passed.insert(key);
                }
                m_last[w.id] = key;
                if (m_pending[key].empty()) continue;
                std::vector<Box> above;
                for (std::size_t j = i + 1; j < all.size(); ++j)
                    above.push_back({all[j].x, all[j].y, all[j].x + all[j].width, all[j].y + all[j].height});
                m_pending[key] = Drawing(x, w, above);
            }
            if (m_released < m_holds.size() && front.count(m_holds[m_released])) {
                const auto& [key, id] = front[m_holds[m_released]];
                std::lock_guard<std::mutex> g(m_lock);
                if (m_pending[key].empty()) {
                    m_holders.insert(id);
                    std::ofstream(m_holdFolder + "/" + std::to_string(++m_released)).put('\n');
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::lock_guard<std::mutex> g(m_lock);
        for (const auto& [id, key] : m_last) m_rest.insert(key);
    }
    pid_t m_pid;
    const std::vector<std::string> m_holds;  // the title each hold waits to be seen
    const std::string m_holdFolder;
    std::size_t m_released = 0;
    std::set<unsigned long> m_holders;  // the windows that released a hold
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_dragging{false};
    std::set<std::string> m_passed;        // places first taken while a hand dragged
    std::set<std::string> m_rest;          // the place each window was last seen at
    std::map<unsigned long, std::string> m_last;
    std::mutex m_lock;
    Seen m_seen;
    std::map<std::string, std::string> m_pending;  // the fault of each place while not yet shown right
    std::thread m_thread;
};

// A program of the delivery on the desktop of DISPLAY, from the roots'
// folder, its output in a file.
class Program {
public:
    Program(const std::string& path, const std::vector<std::string>& variables, const std::string& output,
            const std::vector<std::string>& args = {}) {
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            for (const std::string& v : variables) ::putenv(const_cast<char*>(v.c_str()));
            ::unsetenv("Q5_SCREENSHOT");
            ::setenv("Q5_DISPLAY", "sdl", 1);
            ::execv(path.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~Program() { End(); }
    pid_t Pid() const { return m_pid; }
    // Ends it as an end signal does; its exit code (-1: killed, not ended).
    int End() {
        if (m_pid <= 0) return m_code;
        ::kill(m_pid, SIGTERM);
        return Wait();
    }
    // Waits (at most 120 s of real time) for its end.
    // Whether it ended (without waiting).
    bool Ended() {
        if (m_pid <= 0) return true;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
        m_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_pid = -1;
        return true;
    }
    int Wait() {
        if (m_pid <= 0) return m_code;
        int status = 0;
        const bool ended = q5::test::WaitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; },
                                               std::chrono::seconds(120));
        if (!ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        m_code = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_pid = -1;
        return m_code;
    }

private:
    pid_t m_pid = -1;
    int m_code = -1;
};

// Each window shown, held until the watcher saw it ("hold", numbered when
// the tour is written: WithHolds), then the next.
constexpr const char* kCommanderTour = R"(wait "Zentor Q-5 Commander"
hold
press 32805
wait "Параметы ввода"
hold
press 2
wait "Zentor Q-5 Commander"
press 32804
wait "Архив"
choose 999 "C:\\Korvane\\Q5Archive" "Q5#0151201" "*" "*" "*"
hold
press 1157
wait "Zentor Q-5 Commander"
press 32772
wait "Имитация"
hold
menu "Главное меню"
wait "Zentor Q-5 Commander"
press 264
wait "Импульс"
hold
menu "Главное меню"
wait "Zentor Q-5 Commander"
press 1503
wait "Джиттер"
hold
menu "Главное меню"
wait "Zentor Q-5 Commander"
press 32774
wait "Имитация"
hold
menu "В файл" "Отчет"
wait "В файл результаты "
hold
press 2
wait "Имитация"
menu "Печать" "Отчет"
wait "Печать результатов "
hold
press 1590
wait "Печать"
hold
press 2
wait "Имитация"
menu "Главное меню"
wait "Zentor Q-5 Commander"
shot tour-done.png
)";

constexpr const char* kInstallerTour = R"(wait "Установка Zentor Q-5"
hold
press 1009
wait "Установка Zentor Q-5"
hold
press 1
shot tour-done.png
)";

constexpr const char* kLumetraTour = R"(wait "Help"
hold
shot tour-done.png
)";

constexpr const char* kTobrixTour = R"(wait "Tobrix"
hold
press 1005
wait "VIEW"
hold
press 1
wait "Tobrix"
press 1008
wait "Delete"
hold
press 1
shot tour-done.png
)";

// The tour's script with its holds numbered ("hold \"held/N\""), and the
// title of the window each holds: the one its last "wait" waited for.
std::pair<std::string, std::vector<std::string>> WithHolds(const char* tour) {
    std::pair<std::string, std::vector<std::string>> out;
    std::istringstream lines(tour);
    std::string line, waited;
    while (std::getline(lines, line)) {
        if (line.rfind("wait \"", 0) == 0) waited = line.substr(6, line.rfind('"') - 6);
        if (line == "hold") {
            out.second.push_back(waited);
            line = "hold \"held/" + std::to_string(out.second.size()) + "\"";
        }
        out.first += line + "\n";
    }
    return out;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

std::string Join(const std::set<std::string>& lines) { return Join(std::vector<std::string>(lines.begin(), lines.end())); }

class OnDesktops : public InstallBench {
protected:
    // The commander placed as the installer places it; with `session`, a
    // session of the stand-in in its archive as the import places it.
    void PlaceCommander(bool session) {
        const fs::path folder = C() / "Korvane/Q5Cmd";
        fs::create_directories(folder);
        fs::copy(Delivery() + "/CMD", folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        if (!session) return;
        const std::string standIn = Delivery() + "/Zavovid/Korvane/E1/zentor-q5";
        const std::string command = "Q5_DISPLAY=headless Q5_AUDIO=null '" + standIn + "' --quiet --seconds 60 2>&1";
        ASSERT_EQ(std::system((command + " > '" + m_roots.Root() + "/stand-in.txt'").c_str()), 0);
        const fs::path data = fs::path(m_roots.Instrument()) / "SD_CARD/Korvane/E1/DATA";
        fs::path found;
        for (const auto& month : fs::directory_iterator(data))
            if (month.is_directory())
                for (const auto& day : fs::directory_iterator(month.path()))
                    if (day.is_directory())
                        for (const auto& time : fs::directory_iterator(day.path()))
                            if (time.is_directory()) found = time.path();
        ASSERT_FALSE(found.empty()) << Read(m_roots.Root() + "/stand-in.txt");
        const fs::path instrument = C() / "Korvane/Q5Archive/Q5#0151201";
        fs::create_directories(instrument / "2026_11/2026_11_02");
        fs::copy(found, instrument / "2026_11/2026_11_02/10_00_00", fs::copy_options::recursive);
        fs::copy_file(data.parent_path() / "MetReg.ini", instrument / "MetReg.ini");
    }

    // On each display (a small and a large one under a window manager, a
    // small one without):
    // runs a program with its tour, `hand` given the running program once the
    // tour ended, then ends it as an end signal does (with exit code `code`);
    // checks what the watcher saw: no fault, each of `titles`, at least
    // `windows` windows.
    void OnEachDisplay(const std::string& path, const char* tour, const std::string& name,
                       const std::vector<std::string>& titles, std::size_t windows, int code = 0,
                       const std::function<bool(Program&, XDesktop&, Watcher&)>& hand = {}) {
        ASSERT_TRUE(fs::exists(path)) << path << ": the delivery was not built";
        // Each program starts in the roots' folder and writes its last picture there.
        ASSERT_EQ(::chdir(m_roots.Root().c_str()), 0);
        for (const auto& [screen, managed] : {std::pair{"1366x768x24", true}, std::pair{"2560x1440x24", true},
                                              std::pair{"1024x768x24", false}}) {
            SCOPED_TRACE(std::string(screen) + (managed ? " under a window manager " : " ") + name);
            q5::test::PrivateXServer server(-1, screen);
            if (!server.Running()) Q5_SKIP_WITHOUT_SETUP() << server.Error();
            std::unique_ptr<q5::test::TestWindowManager> wm;
            if (managed) {
                wm = std::make_unique<q5::test::TestWindowManager>();
                if (!wm->Running()) Q5_SKIP_WITHOUT_SETUP() << wm->Error();
            }
            const std::string script = m_roots.Root() + "/" + name + "-tour.txt";
            const std::string done = m_roots.Root() + "/tour-done.png";
            const std::string held = m_roots.Root() + "/held";
            const auto [text, holds] = WithHolds(tour);
            Write(script, text);
            fs::remove(done);
            fs::remove_all(held);
            fs::create_directories(held);
            const std::string output = m_roots.Root() + "/" + name + ".txt";
            Program program(path, {"Q5_INPUT_SCRIPT=" + script, "Q5_AUDIO=null"}, output);
            Watcher watcher(program.Pid(), holds, held);
            q5::test::WaitUntil([&] { return fs::exists(done) || program.Ended(); }, std::chrono::seconds(180));
            const bool ended = fs::exists(done);
            EXPECT_TRUE(ended) << name << " did not end its tour: " << Read(output);
            if (ended) q5::test::WaitUntil([&] { return watcher.Saw(titles, windows) || program.Ended(); });
            bool handEnded = false;
            if (ended && hand) {
                XDesktop x;
                handEnded = hand(program, x, watcher);
            }
            const Seen seen = watcher.Stop();
            if (handEnded)
                EXPECT_EQ(program.Wait(), code) << Read(output);
            else
                EXPECT_EQ(program.End(), code) << Read(output);
            EXPECT_EQ(Read(output).find("Q5_INPUT_SCRIPT:"), std::string::npos) << Read(output);
            EXPECT_TRUE(seen.faults.empty()) << Join(seen.faults);
            for (const std::string& title : titles)
                EXPECT_EQ(seen.titles.count(title), 1u) << title << " was not seen; seen:\n" << Join(seen.titles);
            EXPECT_GE(seen.windows.size(), windows) << "seen:\n" << Join(seen.titles);
        }
    }

    fs::path C() const { return m_roots.Drive('C'); }
};

// The window of this title that the program shows, waited for.
bool Find(XDesktop& x, pid_t pid, const std::string& title, XWindowSeen& found) {
    return q5::test::WaitUntil([&] {
        for (const XWindowSeen& w : x.Of(pid))
            if (w.title == title) {
                found = w;
                return true;
            }
        return false;
    });
}

// The program's windows as the desktop has them, back first, for a failure.
std::string Described(XDesktop& x, pid_t pid) {
    std::string shown;
    for (const XWindowSeen& w : x.Of(pid))
        shown += "\"" + w.title + "\" " + std::to_string(w.width) + "x" + std::to_string(w.height) + "+" +
                 std::to_string(w.x) + "+" + std::to_string(w.y) + (w.overrideRedirect ? " (menu)" : "") + "\n";
    return shown + "focus: " + std::to_string(x.Focus()) + "\n" + x.Pointer() + "\n";
}

bool AMenuIsUp(XDesktop& x, pid_t pid) {
    for (const XWindowSeen& w : x.Of(pid))
        if (w.overrideRedirect) return true;
    return false;
}

TEST_F(OnDesktops, TheCommandersWindows) {
    PlaceCommander(true);
    if (HasFatalFailure()) return;
    // With the desktop's own mouse and keys: the main window dragged by its
    // caption, its menu opened by a click and closed by Esc, its close box
    // ends the program.
    auto hand = [](Program& program, XDesktop& x, Watcher& watcher) {
        XWindowSeen main;
        if (!Find(x, program.Pid(), "Zentor Q-5 Commander", main)) {
            ADD_FAILURE() << "no main window after the tour; shown:\n" << Described(x, program.Pid());
            return false;
        }
        // Dragged by its caption from where it stands by (byX, byY) at once,
        // as a quick hand does, faster than a slow program follows (its
        // motions and release may leave where the window stood before the
        // program moves it): it comes to rest there. The watcher judges it
        // again once it stands there.
        auto drag = [&](const XWindowSeen& from, int byX, int byY) {
            XWindowSeen moved;
            x.MoveTo(from.x + 60, from.y + 10);
            watcher.Dragging(true);
            x.Button(1, true);
            for (int i = 1; i <= 4; ++i)
                x.MoveTo(from.x + 60 + byX * i / 4, from.y + 10 + byY * i / 4);
            x.Button(1, false);
            x.Sync();
            EXPECT_TRUE(q5::test::WaitUntil([&] {
                return Find(x, program.Pid(), "Zentor Q-5 Commander", moved) && moved.x == from.x + byX &&
                       moved.y == from.y + byY;
            })) << "dragged from +"
                << from.x << "+" << from.y << " by " << byX << "," << byY << ": +" << moved.x << "+"
                << moved.y << "\n"
                << Described(x, program.Pid());
            // Its drawing judged there before the hand goes on (the program
            // ends soon after: a look taken before its picture came is no fault).
            EXPECT_TRUE(q5::test::WaitUntil([&] { return watcher.Drawn(moved); }))
                << "not seen drawn where it came to rest: +" << moved.x << "+" << moved.y;
            watcher.Dragging(false);
            return moved;
        };
        // The menu bar's first item, below the caption (1 + 20), opened by a
        // click and closed by Esc (the keys still reach the program).
        auto menu = [&](const XWindowSeen& at, const char* when) {
            SCOPED_TRACE(when);
            x.Click(at.x + 14, at.y + 21 + 9);
            EXPECT_TRUE(q5::test::WaitUntil([&] { return AMenuIsUp(x, program.Pid()); }))
                << "no menu came up; shown:\n" << Described(x, program.Pid());
            x.Tap("Escape");
            EXPECT_TRUE(q5::test::WaitUntil([&] { return !AMenuIsUp(x, program.Pid()); }))
                << "the menu stayed; shown:\n" << Described(x, program.Pid());
            // The keys go to the program's main window again.
            EXPECT_TRUE(q5::test::WaitUntil([&] {
                XWindowSeen now;
                return Find(x, program.Pid(), "Zentor Q-5 Commander", now) && x.Focus() == now.id;
            })) << "after the menu the keys go to window " << x.Focus();
        };
        const int toX = main.x > x.Width() / 2 ? -120 : 120, toY = main.y > x.Height() / 2 ? -80 : 80;
        XWindowSeen moved = drag(main, toX, toY);
        menu(moved, "the first menu");
        // After a menu (which, without a window manager, had the keys for a
        // moment) the window still drags and the menu still opens.
        moved = drag(moved, -toX / 2, -toY / 2);
        menu(moved, "the menu after a menu and a drag");
        // The close box: the caption's far right (3 from the edge, 16 wide).
        x.Click(moved.x + moved.width - 11, moved.y + 11);
        x.Sync();
        return true;
    };
    OnEachDisplay((C() / "Korvane/Q5Cmd/Q5_Cmd.exe").string(), kCommanderTour, "commander",
                  {"Zentor Q-5 Commander", "Параметы ввода", "Архив", "Имитация", "Импульс", "Джиттер",
                   "В файл результаты ", "Печать результатов ", "Печать"},
                  8, 0, hand);
}

// The update finds no link to an instrument: the last command did not
// complete (exit code 1).
TEST_F(OnDesktops, TheInstallersWindows) {
    OnEachDisplay(Delivery() + "/q5-install", kInstallerTour, "installer", {"Установка Zentor Q-5"}, 2, 1);
}

TEST_F(OnDesktops, LumetrasWindow) {
    PlaceCommander(false);
    OnEachDisplay((C() / "Korvane/Q5Cmd/Lumetra.exe").string(), kLumetraTour, "lumetra", {"Help"}, 1);
}

// Its box and its deletion dialog.
TEST_F(OnDesktops, TobrixsWindows) {
    OnEachDisplay(Delivery() + "/Zavovid/Korvane/E1/tobrix", kTobrixTour, "tobrix", {"Tobrix", "VIEW", "Delete"}, 3);
}

// An end signal while a program asks "Да" or "Нет" before it deletes or
// updates: the program ends at once with exit code 0, and nothing is
// deleted or replaced (the files compared before and after). The commander
// asks before deleting the loaded session, the installer before replacing
// the instrument's software.
TEST_F(OnDesktops, AnEndSignalWhileAProgramAsksYesOrNoChangesNothing) {
    PlaceCommander(true);
    ASSERT_EQ(::chdir(m_roots.Root().c_str()), 0);
    // The installer with its libraries, the update's descriptor and card
    // tree beside it, as the delivery lays them out; the device it updates
    // over the link, with software installed, so that it asks before
    // replacing it.
    const fs::path updater = D() / "Updater";
    fs::create_directories(updater);
    for (const auto& entry : fs::directory_iterator(Delivery()))
        if (entry.is_regular_file()) {
            std::error_code linked;
            fs::create_hard_link(entry.path(), updater / entry.path().filename(), linked);
            if (linked) fs::copy_file(entry.path(), updater / entry.path().filename());
        }
    Write(updater / "Zavovid/Korvane/E1/zentor-q5", "new program");
    const fs::path device = m_roots.Root() + "/device";
    Write(device / "SD_CARD/Korvane/E1/zentor-q5", "old program");
    Write(device / "SD_CARD/Korvane/E1/DATA/2026_12/2026_12_15/02_31_21/A_SEC.dat", std::string(280, 's'));
    Write(device / "SD_CARD/Korvane/E1/MetReg.ini", std::string(80, 'm'));
    fs::create_directories(C() / "Windows/System32");
    fs::create_symlink(std::string(Q5_BIN_DIR) + "/librapi.so", C() / "Windows/System32/rapi.dll");

    struct Case {
        std::string name, path, script;
        std::string box;  // the box's caption
        long titled;      // the program's windows of that caption while the box is up
        fs::path kept;    // what the "Да" would change
    };
    const std::vector<Case> cases = {
        {"commander", (C() / "Korvane/Q5Cmd/Q5_Cmd.exe").string(),
         "wait \"Zentor Q-5 Commander\"\npress 32804\nwait \"Архив\"\n"
         "choose 999 \"C:\\\\Korvane\\\\Q5Archive\" \"Q5#0151201\" \"*\" \"*\" \"*\"\npress 1157\n"
         "wait \"Zentor Q-5 Commander\"\npress 1152\n",
         "Zentor Q-5 Commander", 2, C() / "Korvane/Q5Archive"},
        {"installer", (updater / "q5-install").string(), "wait \"Установка Zentor Q-5\"\npress 1009\n",
         "Zentor Q-5", 1, device},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q5::test::PrivateXServer server(-1, "1366x768x24");
        if (!server.Running()) Q5_SKIP_WITHOUT_SETUP() << server.Error();
        q5::test::TestWindowManager wm;
        if (!wm.Running()) Q5_SKIP_WITHOUT_SETUP() << wm.Error();
        const std::string script = m_roots.Root() + "/" + c.name + "-asks.txt";
        Write(script, c.script);
        const std::string output = m_roots.Root() + "/" + c.name + "-asks.txt.out";
        Program program(c.path, {"Q5_INPUT_SCRIPT=" + script, "Q5_AUDIO=null", "Q5_RAPI_ROOT=" + device.string()},
                        output);
        // The box is up beside the main window.
        {
            XDesktop x;
            const bool asked = q5::test::WaitUntil(
                [&] {
                    const std::vector<XWindowSeen> shown = x.Of(program.Pid());
                    return shown.size() == 2 &&
                           std::count_if(shown.begin(), shown.end(),
                                         [&](const XWindowSeen& w) { return w.title == c.box; }) == c.titled;
                },
                std::chrono::seconds(120));
            ASSERT_TRUE(asked) << Described(x, program.Pid()) << Read(output);
        }
        const auto before = Tree(c.kept);
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(program.End(), 0) << Read(output);
        EXPECT_TRUE(Tree(c.kept) == before) << c.kept << " changed";
        EXPECT_EQ(Read(output).find("Q5_INPUT_SCRIPT:"), std::string::npos) << Read(output);
    }
}

// The X server going away under a program on it: the program says so on
// standard error and ends as at an end signal, with nothing lost: the
// stand-in recording with its windows keeps the seconds it recorded, the
// commander ends as when its user ends it (exit code 0).
TEST_F(OnDesktops, AProgramWhoseXServerGoesAwayEndsAsAtAnEndSignal) {
    PlaceCommander(false);
    ASSERT_EQ(::chdir(m_roots.Root().c_str()), 0);
    struct Case {
        std::string name, path;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"stand-in", Delivery() + "/Zavovid/Korvane/E1/zentor-q5", {"--windows", "--clock", "real", "--seconds", "3600"}},
        {"commander", (C() / "Korvane/Q5Cmd/Q5_Cmd.exe").string(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q5::test::PrivateXServer server(-1, "1366x768x24");
        if (!server.Running()) Q5_SKIP_WITHOUT_SETUP() << server.Error();
        const std::string output = m_roots.Root() + "/" + c.name + "-lost.txt";
        Program program(c.path, {"Q5_AUDIO=null"}, output, c.args);
        {
            XDesktop x;
            ASSERT_TRUE(q5::test::WaitUntil([&] { return !x.Of(program.Pid()).empty(); }, std::chrono::seconds(60)))
                << Read(output);
        }
        // A second recorded at least (a record in the seconds file of port
        // A, which the session reserves as zeros), then the X server is killed.
        if (c.name == "stand-in") {
            const fs::path data = fs::path(m_roots.Instrument()) / "SD_CARD/Korvane/E1/DATA";
            auto recorded = [&] {
                std::error_code e;
                for (fs::recursive_directory_iterator it(data, e), end; !e && it != end; it.increment(e))
                    if (it->path().filename() == "A_SEC.dat") {
                        const std::string bytes = Read(it->path().string());
                        if (bytes.find_first_not_of('\0') != std::string::npos) return true;
                    }
                return false;
            };
            ASSERT_TRUE(q5::test::WaitUntil(recorded)) << Read(output);
        }
        ::kill(server.Pid(), SIGKILL);
        EXPECT_EQ(program.Wait(), 0) << Read(output);
        const std::string said = Read(output);
        EXPECT_NE(said.find("the display went away (the X server of DISPLAY=:"), std::string::npos) << said;
        if (c.name == "stand-in") {
            EXPECT_NE(said.find("Session folder:"), std::string::npos) << said;
            EXPECT_EQ(said.find("Seconds recorded: 0\n"), std::string::npos) << said;
            EXPECT_NE(said.find("Seconds recorded: "), std::string::npos) << said;
        }
    }
}

} // namespace
