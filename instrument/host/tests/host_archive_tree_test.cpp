// The archive browser's tree in the stand-in's own windowed run: a day of
// more sessions than the tree shows at once, opened by the keys "+" and
// Right and by choosing its first session, keeps every row drawn, in both
// orientations. The program runs as a child, driven by an input script and
// looked at in the screenshot it writes.
#include "../HostProgram.h"

#include <platform/raster.h>
#include <platform/testing.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Shot {
    int code = -1;
    std::string err;
    q5::Raster screen;
};

// Runs the stand-in headless with its options and the script; its screenshot.
Shot RunStandIn(const q5::test::TempRoots& roots, const std::string& script, std::vector<std::string> options) {
    const std::string scriptPath = roots.Root() + "/look.txt", png = roots.Root() + "/screen.png";
    const std::string errPath = roots.Root() + "/err.txt";
    std::ofstream(scriptPath) << script;
    fs::remove(png);
    std::vector<std::string> args = {std::string(Q5_BIN_DIR) + "/zentor-q5", "--quiet"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("Q5_DISPLAY", "headless", 1);
    setenv("Q5_INPUT_SCRIPT", scriptPath.c_str(), 1);
    setenv("Q5_SCREENSHOT", png.c_str(), 1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int o = ::open("/dev/null", O_WRONLY);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    unsetenv("Q5_INPUT_SCRIPT");
    unsetenv("Q5_SCREENSHOT");
    unsetenv("Q5_DISPLAY");
    Shot shot;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
        shot.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    std::ifstream err(errPath);
    shot.err.assign(std::istreambuf_iterator<char>(err), {});
    std::ifstream in(png, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    if (!q5::ReadPng(bytes, shot.screen))
        shot.screen = q5::Raster();
    return shot;
}

// The windowed archive browser with the script.
Shot RunBrowser(const q5::test::TempRoots& roots, const std::string& script, bool portrait) {
    std::vector<std::string> options = {"--windows", "--idle", "--open", "archive"};
    if (portrait)
        options.push_back("--portrait");
    return RunStandIn(roots, script, options);
}

class HostArchiveTree : public ::testing::Test {
protected:
    void SetUp() override {
        roots.CreateCard();
        q5host::CHostProgram host(q5host::SteppedOptions(5));
        const q5host::HostResult r = host.Run();
        ASSERT_TRUE(r.ok) << q5host::Utf8(r.error);
        const fs::path session = q5::MapPath(std::u16string_view(r.folder.GetString()));
        day = session.parent_path().parent_path().filename().string() + "/" +
              session.parent_path().filename().string();
        // 50 more sessions of the same day: more than the tree's height.
        for (int i = 0; i < 50; ++i) {
            const std::string name = "23_" + std::to_string(10 + i) + "_00";
            fs::copy(session, session.parent_path() / name, fs::copy_options::recursive);
        }
    }

    q5::test::TempRoots roots;
    std::string day; // "<month>/<day>"
};

// The tree's rows, below its first three (root, month, day), are drawn: their
// background is the window colour right of the names, and the session names
// give dark pixels. A tree painted over by its parent shows the button face.
void ExpectRowsDrawn(const q5::Raster& s, const std::string& what) {
    ASSERT_GT(s.Width(), 0) << what;
    const std::uint32_t window = q5::PixelFromColor(GetSysColor(COLOR_WINDOW));
    int background = 0, all = 0, ink = 0;
    for (int y = 130; y < 300; ++y) {
        for (int x = 185; x < 250; ++x, ++all)
            background += s.Get(x, y) == window;
        for (int x = 104; x < 172; ++x)
            ink += q5::ColorFromPixel(s.Get(x, y)) == RGB(0, 0, 0);
    }
    EXPECT_GT(background, all * 9 / 10) << what;
    EXPECT_GT(ink, 500) << what;
}

TEST_F(HostArchiveTree, ADayOfFiftySessionsOpensByKeyAndByChoiceWithEveryRowDrawn) {
    const std::string dayName = day.substr(day.find('/') + 1), month = day.substr(0, day.find('/'));
    const std::string choose = "choose 999 \"*\" \"" + month + "\" \"" + dayName + "\"\n";
    const struct {
        const char* what;
        std::string steps;
    } cases[] = {
        {"the day opened by Right", choose + "key 999 right\n"},
        {"the day opened by +", choose + "key 999 add\n"},
        {"the day's first session chosen", "choose 999 \"*\" \"" + month + "\" \"" + dayName + "\" \"*\"\n"},
    };
    for (const bool portrait : {false, true})
        for (const auto& c : cases) {
            const std::string what = std::string(c.what) + (portrait ? ", portrait" : ", landscape");
            const Shot shot = RunBrowser(roots, "wait \"*\"\n" + c.steps, portrait);
            EXPECT_EQ(shot.code, 0) << what << shot.err;
            EXPECT_EQ(shot.err.find("Q5_INPUT_SCRIPT"), std::string::npos) << what << shot.err;
            EXPECT_EQ(shot.screen.Width(), portrait ? 480 : 640) << what;
            ExpectRowsDrawn(shot.screen, what);
        }
}

// "--open NAME" alone brings the main screen with it: the window asked for
// shows over it (its title "Имитация" waited for through the layer), where
// the option was once ignored and the recording ran without windows.
TEST(HostOpenOption, ShowsItsWindowWithoutWindowsGiven) {
    q5::test::TempRoots roots;
    roots.CreateCard();
    const Shot shot = RunStandIn(roots, "wait \"Имитация\" 60000\n", {"--open", "tables", "--seconds", "120"});
    EXPECT_EQ(shot.code, 0) << shot.err;
    EXPECT_EQ(shot.err.find("Q5_INPUT_SCRIPT"), std::string::npos) << shot.err;
    EXPECT_EQ(shot.screen.Width(), 640);
}

} // namespace
