// The help set's pictures against the windows they show: each picture of
// scripts/help-shots.txt drawn again with this build's programs, as
// scripts/help-shots.sh draws it, and compared with the picture the help
// set ships. A window that changed fails here until its picture is made
// again (and looked at).
#include "HelpShotList.h"
#include "PictureCompare.h"

#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/raster.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

// POSIX leaves it to the program to declare this; RunProgram copies the caller's variables from
// it.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using helpshots::ShotLine;

// DrawHelp copies this folder's parent, the whole help set, and the list test expects nothing in
// here but the listed pictures.
const fs::path kImages = helpshots::kSourceTop / "desktop" / "help" / "content" / "Image";

// A file that cannot be opened gives an empty string, not an error; Draw and RunProgram read files
// this way that a child may not have written.
std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The code stays -1 when no child could be started, when it ended by a signal or when its time ran
// out.
struct ChildResult {
    int code = -1;
    std::string out, err;
};

using Variables = std::vector<std::pair<std::string, std::string>>;

// Runs the program in `folder` with the test's environment and `variables`
// over it; its output and errors kept. A run that never ends is killed
// (each one ends itself: its screenshot's time-out).
ChildResult RunProgram(const std::vector<std::string>& argv, const Variables& variables,
                       const fs::path& folder, const fs::path& scratch) {
    // All strings are built before the fork, so that the child only has to make system calls.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The "=" keeps a variable from replacing one whose longer name starts the same. The
        // screenshot test further down has no "=" on purpose: it drops Q5_SCREENSHOT_AFTER and
        // Q5_SCREENSHOT_TIMEOUT along with Q5_SCREENSHOT.
        bool replaced = false;
        for (const auto& [name, value] : variables)
            replaced = replaced || entry.rfind(name + "=", 0) == 0;
        // A screenshot or script of the caller's is not this run's.
        if (!replaced && entry.rfind("Q5_INPUT_SCRIPT=", 0) != 0 && entry.rfind("Q5_SCREENSHOT", 0) != 0)
            env.push_back(entry);
    }
    for (const auto& [name, value] : variables)
        env.push_back(name + "=" + value);
    // These point into the strings of `env` and `argvCopy`, so neither may grow or change from
    // here on. execve finds the end of each list by its null pointer.
    std::vector<char*> envp, args;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argvCopy = argv;
    for (std::string& a : argvCopy)
        args.push_back(a.data());
    args.push_back(nullptr);
    // The same two files serve each run in this scratch folder and are emptied at its start, so
    // the output is read back before returning.
    const std::string out = (scratch / "out.txt").string(), err = (scratch / "err.txt").string();
    const std::string where = folder.string();
    ChildResult result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 126 tells a failed preparation from 127, a program that could not be started. _exit runs
        // no destructors of statics; exit would let the child run ~ShotRoots, once that is built,
        // and delete the folder the parent still works in.
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::chdir(where.c_str()) != 0)
            ::_exit(126);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    if (pid < 0) return result;
    int status = 0;
    // WNOHANG makes each try return at once; the try that gets the pid has also collected the
    // child, so it must not be waited for again.
    const bool ended = q5::test::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; },
                                           std::chrono::seconds(600));
    // After the kill a blocking wait collects the child, so that no zombie is left.
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    // `ended` counts too: a child that finishes by itself between the time-out and the kill still
    // gives -1.
    result.code = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = FileText(out);
    result.err = FileText(err);
    return result;
}

// The roots the list's sessions were recorded on, once per test program:
// every picture starts from a copy of them.
class ShotRoots {
public:
    // Built at the first call, so the sessions are recorded only when a picture is really drawn,
    // and removed with its folder when the program ends.
    static ShotRoots& Get() {
        static ShotRoots roots;
        return roots;
    }

    const std::string& Error() const { return m_error; }
    const helpshots::ShotList& List() const { return m_list; }
    std::string Scratch(const std::string& name) const { return (m_work / name).string(); }

    // The screen of the picture's window, drawn as the list says; empty
    // with `error` said when it was not drawn.
    q5::Raster Draw(const ShotLine& picture, std::string& error) {
        // Each Draw... method sets m_shot and returns its error, empty when there is none; the
        // screen is then read from m_shot.
        q5::Raster screen;
        Fresh();
        if (picture.kind == "q5")
            error = DrawStandIn(picture);
        else if (picture.kind == "vn4" || picture.kind == "import")
            error = DrawCommander(picture);
        else
            error = DrawHelp(picture);
        if (error.empty()) {
            // Q5_HELP_PICTURES_DRAWN=<folder> keeps each screen drawn, to be looked at.
            if (const char* keep = std::getenv("Q5_HELP_PICTURES_DRAWN");
                keep && *keep && fs::exists(m_shot)) {
                // Keeping a copy is a convenience: with an error code copy_file does not throw,
                // and a bad folder does not fail the picture.
                std::error_code ignored;
                fs::copy_file(m_shot, fs::path(keep) / (picture.name + ".png"),
                              fs::copy_options::overwrite_existing, ignored);
            }
            // The only check that a screenshot exists: DrawHelp returns no error at all, and
            // DrawStandIn reports only a failed script.
            const std::string bytes = FileText(m_shot);
            if (!q5::ReadPng(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), screen))
                error = "no picture was written (" + m_shot.string() + ")";
        }
        return screen;
    }

private:
    // Makes the work folder, then carries out the list's set-up lines in their order, since a
    // "file" line needs its session recorded before it. The first error ends the set-up and stays
    // in m_error, which each picture's test checks before drawing.
    ShotRoots() : m_list(helpshots::ReadShotList()) {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp writes the folder's real name over the six X in place, so it needs a string of
        // our own.
        std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/q5-help-pictures-XXXXXX";
        if (!::mkdtemp(folder.data())) {
            m_error = std::string("no scratch folder: ") + std::strerror(errno);
            return;
        }
        // Set only once the folder exists; while it is empty the destructor removes nothing.
        m_work = folder;
        fs::create_directories(m_work / "base" / "instrument" / "SD_CARD");
        fs::create_directories(m_work / "base" / "registry");
        fs::create_directories(m_work / "run");
        m_error = m_list.error;
        for (const ShotLine& line : m_list.setup) {
            if (!m_error.empty()) break;
            if (line.kind == "session")
                Record(line);
            else if (line.kind == "file")
                PutFile(line);
            else
                m_archive.emplace_back(line.name, line.fields[0]);
        }
    }
    ~ShotRoots() {
        std::error_code ignored;
        if (!m_work.empty()) fs::remove_all(m_work, ignored);
    }

    fs::path Roots() const { return m_work / "roots"; }

    // Record replaces the first two values by their position, so the instrument root must stay
    // first and the registry root second.
    Variables Common() const {
        return {{"Q5_INSTRUMENT_ROOT", (Roots() / "instrument").string()},
                {"Q5_REGISTRY_ROOT", (Roots() / "registry").string()},
                {"Q5_RUNTIME_DIR", (m_work / "run").string()},
                {"Q5_AUDIO", "null"},
                {"Q5_DISPLAY", "headless"}};
    }

    // Records into "base" instead of "roots", so that Fresh can copy the result for each picture.
    // The session's two folder names come from the program's printed lines: "Session folder: " is
    // 16 characters long, "at: " is 4 and may be indented.
    void Record(const ShotLine& line) {
        Variables v = Common();
        v[0].second = (m_work / "base" / "instrument").string();
        v[1].second = (m_work / "base" / "registry").string();
        std::vector<std::string> argv = {std::string(Q5_BIN_DIR) + "/zentor-q5", "--quiet"};
        argv.insert(argv.end(), line.fields.begin(), line.fields.end());
        const ChildResult r = RunProgram(argv, v, m_work, m_work);
        std::string windows, disk;
        std::istringstream out(r.out);
        for (std::string text; std::getline(out, text);) {
            if (text.rfind("Session folder: ", 0) == 0) windows = text.substr(16);
            if (helpshots::Trim(text).rfind("at: ", 0) == 0) disk = helpshots::Trim(text).substr(4);
        }
        // A missing "at: " line leaves `disk` empty, which is no directory, so it is caught here
        // as well.
        if (r.code != 0 || windows.empty() || !fs::is_directory(disk))
            m_error = "session " + line.name + " was not recorded (exit code " + std::to_string(r.code) +
                      "): " + r.err;
        m_sessions[line.name] = {windows, disk};
    }

    // The fields are the file's name, its least size and its first bytes in hex. Size 5 with
    // "4142" writes 41 42 00 00 00; size 1 with the same hex still writes both bytes, as the size
    // only ever lengthens. A single digit left at the end is ignored.
    void PutFile(const ShotLine& line) {
        const auto session = m_sessions.find(line.name);
        const std::string& hex = line.fields[2];
        std::string bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
        bytes.resize(std::max<size_t>(bytes.size(), std::stoul(line.fields[1])), '\0');
        if (session == m_sessions.end()) {
            m_error = "file " + line.fields[0] + " of a session not recorded: " + line.name;
            return;
        }
        std::ofstream(fs::path(session->second.second) / line.fields[0], std::ios::binary) << bytes;
    }

    // The roots as the sessions left them, for one picture.
    void Fresh() {
        // The old copy has to go first: without an overwrite option fs::copy throws on a file that
        // is already there. Emptying "pictures" keeps an earlier picture from being taken for this
        // one.
        std::error_code ignored;
        fs::remove_all(Roots(), ignored);
        fs::remove_all(m_work / "pictures", ignored);
        fs::copy(m_work / "base", Roots(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fs::create_directories(m_work / "pictures");
    }

    // Puts each session's Windows folder in place of its name in braces, wherever it occurs; a
    // name in braces that no session has stays as it is.
    std::string WithSessions(std::string text) const {
        for (const auto& [name, folders] : m_sessions)
            for (std::string key = "{" + name + "}"; text.find(key) != std::string::npos;)
                text.replace(text.find(key), key.size(), folders.first);
        return text;
    }

    // The rest of the error line from the marker on, or empty when the script ran through. With no
    // line end after it, substr stops at the end of the text.
    static std::string ScriptFailure(const ChildResult& r) {
        const auto at = r.err.find("Q5_INPUT_SCRIPT:");
        return at == std::string::npos ? std::string() : r.err.substr(at, r.err.find('\n', at) - at);
    }

    // The fields are what to wait for, the input steps separated by ";" and the program's
    // arguments; the first two may be empty and then set no variable.
    std::string DrawStandIn(const ShotLine& picture) {
        const std::string& after = picture.fields[0];
        const std::string& steps = picture.fields[1];
        m_shot = m_work / "pictures" / "shot.png";
        Variables v = Common();
        v.emplace_back("Q5_SCREENSHOT", m_shot.string());
        v.emplace_back("Q5_SCREENSHOT_TIMEOUT", "120");
        if (!after.empty()) v.emplace_back("Q5_SCREENSHOT_AFTER", after);
        if (!steps.empty()) {
            const fs::path script = m_work / "pictures" / "script.txt";
            // The stream closes at the end of this block, so the script is wholly on disk before
            // the program starts.
            std::ofstream lines(script);
            for (const std::string& step : helpshots::Split(steps, ';'))
                lines << step << "\n";
            v.emplace_back("Q5_INPUT_SCRIPT", script.string());
        }
        std::vector<std::string> argv = {std::string(Q5_BIN_DIR) + "/zentor-q5", "--quiet", "--windows"};
        for (const std::string& word : helpshots::Words(WithSessions(picture.fields[2])))
            argv.push_back(word);
        return ScriptFailure(RunProgram(argv, v, m_work, m_work));
    }

    // A fresh C: with the commander as "C:\Korvane\Q5Cmd\Q5_Cmd.exe" (a link
    // to one copy of it) and, for the commander's own pictures, the list's
    // sessions in its archive; the import's card in the removable drive E:.
    std::string DrawCommander(const ShotLine& picture) {
        // The drive is emptied for each picture, so nothing one picture's scripts did to C:
        // reaches the next.
        const fs::path drive = m_work / "c", program = drive / "Korvane" / "Q5Cmd" / "Q5_Cmd.exe";
        std::error_code ignored;
        fs::remove_all(drive, ignored);
        fs::create_directories(program.parent_path());
        if (!fs::exists(m_work / "Q5_Cmd.exe"))
            fs::copy_file(fs::path(Q5_BIN_DIR) / "vn4", m_work / "Q5_Cmd.exe");
        // A hard link needs both names on one file system, which m_work gives; removing the drive
        // later drops this name and leaves the copy.
        fs::create_hard_link(m_work / "Q5_Cmd.exe", program);
        const fs::path card = Roots() / "instrument" / "SD_CARD";
        const fs::path metReg = card / "Korvane" / "E1" / "MetReg.ini";
        Variables v = Common();
        v.emplace_back("Q5_DRIVE_C", drive.string());
        // The program runs from outside the build folder, so the loader is told where to find its
        // shared libraries.
        v.emplace_back("LD_LIBRARY_PATH", Q5_BIN_DIR);
        // This is not the picture compared: that one is set at the end, from the "pictures" folder
        // in which the scripts run.
        v.emplace_back("Q5_SCREENSHOT", (m_work / "last.png").string());
        if (picture.kind == "vn4") {
            const fs::path instrument = drive / "Korvane" / "Q5Archive" / "Q5#0151201";
            for (const auto& [name, folder] : m_archive) {
                // The recursive copy makes only the last folder of its target, so those above it
                // must exist.
                fs::create_directories((instrument / folder).parent_path());
                fs::copy(m_sessions[name].second, instrument / folder, fs::copy_options::recursive);
            }
            fs::copy_file(metReg, instrument / "MetReg.ini");
        } else {
            fs::copy_file(metReg, card / "Korvane" / "E1" / "DATA" / "MetReg.ini");
            v.emplace_back("Q5_DRIVE_E", card.string());
            v.emplace_back("Q5_REMOVABLE_DRIVES", "E");
        }
        // One run for each script, in order, each working on the drive and roots the run before it
        // left; the first failure ends the picture. The variables are copied each time so that
        // only one script is set.
        for (const std::string& script : helpshots::Words(picture.fields[0])) {
            Variables each = v;
            each.emplace_back("Q5_INPUT_SCRIPT",
                              (helpshots::kSourceTop / "scripts" / "vn4" / script).string());
            const ChildResult r = RunProgram({program.string()}, each, m_work / "pictures", m_work);
            if (!ScriptFailure(r).empty() || r.code != 0)
                return script + ": exit code " + std::to_string(r.code) + " " + ScriptFailure(r);
        }
        m_shot = m_work / "pictures" / picture.fields[1];
        return std::string();
    }

    // The help program with the help set of the source tree.
    std::string DrawHelp(const ShotLine& picture) {
        // Emptied first, so that a help.png from the picture before cannot pass for this one when
        // the program fails.
        const fs::path folder = m_work / "help";
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::create_directories(folder);
        fs::copy_file(fs::path(Q5_BIN_DIR) / "lumetra", folder / "Lumetra.exe");
        for (const char* bmp : {"LumetraToolbar129.bmp", "LumetraIcon146.bmp", "LumetraIcon147.bmp"})
            fs::copy_file(fs::path(Q5_BIN_DIR) / bmp, folder / bmp);
        fs::copy(kImages.parent_path(), folder / "Lumetra", fs::copy_options::recursive);
        m_shot = folder / "help.png";
        Variables v = Common();
        v.emplace_back("Q5_SCREENSHOT", m_shot.string());
        v.emplace_back("Q5_SCREENSHOT_TIMEOUT", "60");
        // The result is dropped: a failed run shows in Draw as a missing picture.
        RunProgram({(folder / "Lumetra.exe").string(), picture.fields[0]}, v, folder, m_work);
        return std::string();
    }

    helpshots::ShotList m_list;
    fs::path m_work, m_shot;
    std::string m_error;
    std::map<std::string, std::pair<std::string, std::string>> m_sessions; // name: Windows form, on disk
    std::vector<std::pair<std::string, std::string>> m_archive;            // name, folder in the archive
};

class HelpPicture : public ::testing::TestWithParam<ShotLine> {};

TEST_P(HelpPicture, ShowsItsWindowAsItIs) {
    const ShotLine& picture = GetParam();
    ShotRoots& roots = ShotRoots::Get();
    // When the set-up failed, every picture fails here with its reason instead of a misleading
    // difference.
    ASSERT_EQ(roots.Error(), "");
    int width = 0, height = 0;
    const CString jpeg(q5::UnmapPath((kImages / (picture.name + ".jpg")).string()).c_str());
    CPixelBuffer shipped = ReadJpegRgb(jpeg, width, height);
    ASSERT_TRUE(shipped) << picture.name << ".jpg";
    helpshots::RgbPicture help{
        width, height, {shipped.get(), shipped.get() + size_t(width) * size_t(height) * 3}};

    std::string error;
    const q5::Raster screen = roots.Draw(picture, error);
    ASSERT_EQ(error, "") << picture.name;
    // The stand-in's pictures show its whole screen; the others end with their rectangle.
    helpshots::Crop crop;
    // For the other kinds the last field is the rectangle; without one the crop keeps its
    // defaults, the whole screen.
    if (picture.kind != "q5") {
        ASSERT_TRUE(helpshots::ParseCrop(helpshots::Words(picture.fields.back()), crop))
            << picture.fields.back();
    }
    const helpshots::RgbPicture cut = helpshots::CutAndScale(screen, crop);
    ASSERT_GT(cut.width, 0) << picture.name << ": the picture's rectangle leaves the screen";
    // The fresh picture must go through the same JPEG loss as the shipped one before they are
    // compared.
    const helpshots::RgbPicture drawn = helpshots::AsStored(cut, roots.Scratch("drawn.jpg"));
    ASSERT_GT(drawn.width, 0);
    // A 640 x 480 screen, for example, becomes 480 x 360 and is compared in 30 x 23 blocks, the
    // lowest row only 8 pixels high.
    const helpshots::PictureDifference d = helpshots::ComparePictures(drawn, help);
    EXPECT_TRUE(d.Same())
        << picture.name << ".jpg (" << width << " x " << height << ") and its window drawn now ("
        << drawn.width << " x " << drawn.height << "): " << d.Describe()
        << ". The window changed: make its picture again with scripts/help-shots.sh and look at it.";
}

// GoogleTest asks for these before any test runs, so this only reads the list and records nothing.
// An error in the list is left to the HelpShotList test.
std::vector<ShotLine> Pictures() {
    return helpshots::ReadShotList().pictures;
}

// The picture's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(HelpSet, HelpPicture, ::testing::ValuesIn(Pictures()),
                         [](const ::testing::TestParamInfo<ShotLine>& info) { return info.param.name; });

// The list makes every picture of the help set, each once, and nothing else.
TEST(HelpShotList, MakesEveryPictureOfTheHelpSetOnce) {
    const helpshots::ShotList list = helpshots::ReadShotList();
    ASSERT_EQ(list.error, "");
    // A multiset keeps a picture listed twice as two entries, which a set would hide.
    std::multiset<std::string> listed;
    for (const ShotLine& picture : list.pictures)
        listed.insert(picture.name + ".jpg");
    std::multiset<std::string> shipped;
    // Every entry counts, whatever its ending, so a stray file in the folder fails the test too.
    for (const fs::directory_entry& e : fs::directory_iterator(kImages))
        shipped.insert(e.path().filename().string());
    EXPECT_EQ(listed, shipped);
    // Two empty sets would be equal; this least number catches a list and a folder that both lost
    // pictures.
    EXPECT_GE(list.pictures.size(), 55u);
}

} // namespace
