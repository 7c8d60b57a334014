// The user's way with the delivery, each program as its own process on fresh
// drives: the installer (from the built delivery folder, driven by an input
// script) installs the commander onto C:; "FullPath" names it and both
// shortcuts pass desktop-file-validate; the installed "Q5_Cmd.exe", started
// through CreateProcess with the import script and an instrument address,
// imports the stand-in's session over the link and exits with code 0; the
// installer removes the commander, its archive and its shortcuts.
#include "InstallBench.h"

#include <platform/process.h>
#include <platform/sync.h>
#include <platform/testing.h>

#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <sstream>

namespace {

using namespace install_test_support;

constexpr const char* kInstallScript = R"(# Install onto C:.
wait "Установка Zentor Q-5"
choose 1002 "C:"
press 1000
shot installed.png
)";

constexpr const char* kRemoveScript = R"(# Remove with the archive.
wait "Установка Zentor Q-5"
answer yes
press 1001
shot removed.png
)";

// The removal's question has "Да", "Нет" and "Отмена", no "OK".
constexpr const char* kRemoveWithAWrongAnswerScript = R"(wait "Установка Zentor Q-5"
answer ok
press 1001
)";

// Runs a command through the shell; its exit status and output.
int RunCommand(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The regular files below a folder, relative, with their bytes; names
// beginning with "." and the archive's caches aside.
std::map<std::string, std::string> Files(const fs::path& root) {
    std::map<std::string, std::string> out;
    std::error_code e;
    for (auto it = fs::recursive_directory_iterator(root, e); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().filename().string();
        if (name[0] == '.') {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && name != "FolderParam.ttt")
            out[fs::relative(it->path(), root).generic_string()] = Read(it->path());
    }
    return out;
}

class InstallJourney : public InstallBench {
protected:
    // The delivery's installer with a script, from the roots' folder (where
    // its shots land); its exit code, output kept for messages.
    int RunInstaller(const char* script, const std::string& shot) {
        const std::string file = m_roots.Root() + "/script.txt";
        Write(file, script);
        return RunCommand(
            "cd '" + m_roots.Root() + "' && env Q5_DISPLAY=headless Q5_AUDIO=null Q5_INPUT_SCRIPT='" + file +
                "' Q5_SCREENSHOT='" + m_roots.Root() + "/" + shot + "' '" + Delivery() + "/q5-install'",
            m_output);
    }
    static std::string Delivery() { return std::string(Q5_BIN_DIR) + "/../delivery"; }
    std::string m_output;
};

TEST_F(InstallJourney, InstallImportAndRemove) {
    ASSERT_TRUE(fs::exists(Delivery() + "/q5-install")) << "the delivery was not built";
    std::string out;

    // The stand-in records a session on the instrument root first, as the
    // README has it, with the instrument's own registry (the device's) and
    // the desktop's running folder, where its passing keys stay after it
    // ended. The fixture program gives the root its identity in the card's
    // data folder and the archive's caches, as a factory and the
    // instrument's browser leave them.
    const std::string instrument = "env Q5_REGISTRY_ROOT='" + m_roots.Instrument() +
                                   "/.registry' Q5_AUDIO=null Q5_DISPLAY=headless '" + std::string(Q5_BIN_DIR);
    ASSERT_EQ(RunCommand(instrument + "/zentor-q5' --quiet", out), 0) << out;
    ASSERT_EQ(RunCommand(instrument + "/vn4-import-fixture'", out), 0) << out;
    const fs::path data = m_roots.Instrument() + "/SD_CARD/Korvane/E1/DATA";
    fs::path session;
    for (auto& e : fs::recursive_directory_iterator(data))
        if (e.is_directory() &&
            fs::relative(e.path(), data).generic_string().size() == 27) // 2026_12/2026_12_15/02_31_21
            session = e.path();
    ASSERT_FALSE(session.empty()) << "no session recorded";
    // The PC's remote-API library, where the commander looks for it.
    fs::create_directories(C() / "Windows/System32");
    fs::create_symlink(std::string(Q5_BIN_DIR) + "/librapi.so", C() / "Windows/System32/rapi.dll");

    // 1. Install onto C:. Where a file stands in the way, the install fails,
    // says why and ends with exit code 1; then it succeeds.
    Write(C() / "Korvane", "a file");
    EXPECT_EQ(RunInstaller(kInstallScript, "failed.png"), 1) << m_output;
    EXPECT_NE(m_output.find("Установка Zentor Q-5 Commander НЕ завершена\n"), std::string::npos) << m_output;
    EXPECT_NE(m_output.find("C:\\Korvane\\Q5Cmd"), std::string::npos) << m_output;
    EXPECT_TRUE(FullPath().IsEmpty());
    fs::remove(C() / "Korvane");
    ASSERT_EQ(RunInstaller(kInstallScript, "installed.png"), 0) << m_output;
    EXPECT_EQ(m_output.find("Q5_INPUT_SCRIPT:"), std::string::npos) << m_output;
    EXPECT_EQ(FullPath(), CString(u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe"));
    EXPECT_EQ(Files(C() / "Korvane/Q5Cmd"), Files(Delivery() + "/CMD"));
    for (const fs::path& link : {GroupLink(), DesktopLink()}) {
        ASSERT_TRUE(fs::exists(link)) << link;
        EXPECT_EQ(Validate(link), "") << link;
        EXPECT_NE(Read(link).find("Exec=\"" + (C() / "Korvane/Q5Cmd/Q5_Cmd.exe").string() + "\""),
                  std::string::npos);
    }

    // 2. The installed commander imports the session over the link.
    const std::string script =
        (fs::path(Q5_TEST_DATA_DIR) / "../../../../scripts/vn4/import.txt").lexically_normal().string();
    ASSERT_TRUE(fs::exists(script));
    {
        ScopedEnv input("Q5_INPUT_SCRIPT", script);
        ScopedEnv shot("Q5_SCREENSHOT", m_roots.Root() + "/imported-last.png");
        ScopedEnv display("Q5_DISPLAY", "headless");
        STARTUPINFOW start{};
        start.cb = sizeof start;
        PROCESS_INFORMATION process{};
        std::u16string line = u"\"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe\" 169.254.2.1";
        const std::u16string folder = q5::UnmapPath(m_roots.Root());
        ASSERT_TRUE(::CreateProcessW(u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe", line.data(), nullptr, nullptr, FALSE,
                                     0, nullptr, folder.c_str(), &start, &process));
        ASSERT_EQ(::WaitForSingleObject(process.hProcess, INFINITE), WAIT_OBJECT_0);
        DWORD code = 1;
        ASSERT_TRUE(::GetExitCodeProcess(process.hProcess, &code));
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        EXPECT_EQ(code, 0u);
    }
    EXPECT_TRUE(fs::exists(m_roots.Root() + "/imported.png")) << "the import script did not reach its end";
    const fs::path copied = C() / "Korvane/Q5Archive/Q5#0151201" / fs::relative(session, data);
    const auto source = Files(session);
    EXPECT_GT(source.size(), 10u);
    EXPECT_EQ(Files(copied), source) << copied;

    // 5. Remove, with the archive. A script's answer that the question has
    // no button for answers nothing: the program ends with code 5 naming the
    // line, and the drive, the shortcuts and the registry stay as they were.
    const auto drive = Files(C());
    EXPECT_EQ(RunInstaller(kRemoveWithAWrongAnswerScript, "not-removed.png"), 5) << m_output;
    EXPECT_NE(m_output.find("script.txt:2: the message box \"Вы хотите удалить Q5Commander вместе с архивом ?"),
              std::string::npos)
        << m_output;
    EXPECT_TRUE(Files(C()) == drive) << "the drive changed";
    EXPECT_TRUE(fs::exists(GroupLink()) && fs::exists(DesktopLink()));
    EXPECT_EQ(FullPath(), CString(u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe"));
    ASSERT_EQ(RunInstaller(kRemoveScript, "removed.png"), 0) << m_output;
    EXPECT_EQ(m_output.find("Q5_INPUT_SCRIPT:"), std::string::npos) << m_output;
    EXPECT_TRUE(FullPath().IsEmpty());
    EXPECT_FALSE(fs::exists(C() / "Korvane/Q5Cmd"));
    EXPECT_FALSE(fs::exists(C() / "Korvane/Q5Archive"));
    EXPECT_FALSE(fs::exists(GroupLink()));
    EXPECT_FALSE(fs::exists(GroupLink().parent_path())) << "the menu folder the install made";
    EXPECT_FALSE(fs::exists(DesktopLink()));
    EXPECT_TRUE(fs::exists(C() / "Windows/System32/rapi.dll")) << "the PC's own files stay";
}

// The installer from a folder of its own beside its descriptor and its
// "Zavovid", updating a device over the link: every refusal and failure of
// the update ends the program with exit code 1, as its --help says, and
// leaves the device as it was; a declined update ends with 0 and changes
// nothing, a done one with 0. An input script whose answer a box has no
// button for leaves that box unanswered: the program ends with code 5 at
// once, naming the line, and the device is as it was.
TEST_F(InstallJourney, EveryRefusedOrFailedUpdateEndsWithExitCodeOne) {
    ASSERT_TRUE(fs::exists(Delivery() + "/q5-install")) << "the delivery was not built";
    // The installer with its libraries, as the delivery lays them out.
    const fs::path folder = D() / "Updater";
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(Delivery()))
        if (entry.is_regular_file() && entry.path().filename() != "UPDATE0000.txt") {
            std::error_code linked;
            fs::create_hard_link(entry.path(), folder / entry.path().filename(), linked);
            if (linked) fs::copy_file(entry.path(), folder / entry.path().filename());
        }
    const fs::path device = m_roots.Root() + "/device";
    const fs::path system32 = C() / "Windows/System32";
    struct Case {
        const char* what;
        std::function<void()> prepare;
        const char* answers;  // the boxes' answers in turn
        int code;
        const char* says;     // a text of the installer's boxes or the script's failure ("" for none)
        bool changes = false;
    };
    const std::string shipped = Read(Delivery() + "/UPDATE0000.txt");
    const Case cases[] = {
        {"no descriptor", [&] { fs::remove(folder / "UPDATE0000.txt"); }, "ok", 1, "Zentor Q-5: Не найдены UPDATE...txt файлы\n"},
        {"no link", [&] { fs::remove(system32 / "rapi.dll"); }, "ok", 1, "rapi.dll"},
        {"a device of another processor", [&] { ::setenv("Q5_RAPI_PROCESSOR", "1234", 1); }, "ok", 1,
         "Zentor Q-5: Незнакомый тип процессора\n"},
        {"a damaged descriptor", [&] { Write(folder / "UPDATE0000.txt", "NewVersion=1\r\n\x01\r\n"); }, "ok", 1,
         "UPDATE0000.txt"},
        {"no Zavovid", [&] { fs::remove_all(folder / "Zavovid"); }, "yes ok ok", 1, "Zavovid"},
        {"a move onto the archive", [&] { Write(folder / "UPDATE0000.txt", shipped + "CopyFolder00=old:DATA\r\n"); },
         "yes ok ok", 1, "OLD:DATA"},
        {"declined", [] {}, "no", 0, ""},
        {"a question answered with a word it has no button for", [] {}, "ok ok", 5,
         "update.txt:2: the message box \"Будет произведена замена ПО"},
        {"a notice answered with a word it has no button for", [] {}, "yes no", 5,
         "update.txt:3: the message box \"Закройте программу анализатора"},
        {"done", [] {}, "yes ok", 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(device);
        Write(device / "SD_CARD/Korvane/E1/zentor-q5", "old program");
        Write(device / "SD_CARD/Korvane/E1/old/a.txt", "old");
        Write(device / "SD_CARD/Korvane/E1/DATA/2026_12/2026_12_15/02_31_21/A_SEC.dat", std::string(280, 's'));
        Write(device / "SD_CARD/Korvane/E1/MetReg.ini", std::string(80, 'm'));
        Write(device / "SD_CARD/Korvane/E1/INI_A_D/GenSetup.ini", std::string(400, 'g'));
        Write(device / "SD_CARD/Korvane/E1/error.log", std::string(16, 'e'));
        fs::remove_all(folder / "Zavovid");
        Write(folder / "Zavovid/Korvane/E1/zentor-q5", "new program");
        Write(folder / "UPDATE0000.txt", shipped);
        fs::create_directories(system32);
        fs::remove(system32 / "rapi.dll");
        fs::create_symlink(std::string(Q5_BIN_DIR) + "/librapi.so", system32 / "rapi.dll");
        c.prepare();
        const auto before = Tree(device);
        const std::string script = m_roots.Root() + "/update.txt";
        std::string lines = "wait \"Установка Zentor Q-5\"\n";
        std::istringstream answers(c.answers);
        for (std::string answer; answers >> answer;)
            lines += "answer " + answer + "\n";
        Write(script, lines + "press 1009\n");
        const int code = RunCommand("cd '" + m_roots.Root() + "' && env Q5_DISPLAY=headless Q5_AUDIO=null Q5_RAPI_ROOT='" +
                                        device.string() + "' Q5_INPUT_SCRIPT='" + script + "' '" +
                                        (folder / "q5-install").string() + "'",
                                    m_output);
        ::unsetenv("Q5_RAPI_PROCESSOR");
        EXPECT_EQ(code, c.code) << m_output;
        if (c.code != 5) {
            EXPECT_EQ(m_output.find("Q5_INPUT_SCRIPT:"), std::string::npos) << m_output;
        }
        if (*c.says) {
            EXPECT_NE(m_output.find(c.says), std::string::npos) << m_output;
        }
        const auto after = Tree(device);
        if (!c.changes) {
            EXPECT_TRUE(after == before) << "the device changed";
        } else {
            EXPECT_EQ(Read(device / "SD_CARD/Korvane/E1/zentor-q5"), "new program");
            for (const char* kept : {"SD_CARD/Korvane/E1/DATA/2026_12/2026_12_15/02_31_21/A_SEC.dat",
                                     "SD_CARD/Korvane/E1/MetReg.ini", "SD_CARD/Korvane/E1/INI_A_D/GenSetup.ini",
                                     "SD_CARD/Korvane/E1/error.log"})
                EXPECT_EQ(after.at(kept), before.at(kept)) << kept;
        }
    }
}

// A PC without the link software, as a user's PC before the first update:
// installing the commander from the delivery places the link library as
// installing the link software does ("rapi.dll" in the system folder, the
// bytes of the installed program folder's copy), so the first update over
// the link finds it and updates the device. A PC that has its own
// "rapi.dll", in the system folder or in the Windows folder, keeps it as it
// was, and gets none beside it.
TEST_F(InstallJourney, TheInstallPlacesTheLinkLibraryThatTheFirstUpdateLoads) {
    ASSERT_TRUE(fs::exists(Delivery() + "/q5-install")) << "the delivery was not built";
    // The delivery as the user received it, with a small new card tree.
    const fs::path folder = D() / "Q5Delivery";
    fs::copy(Delivery(), folder, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    fs::remove_all(folder / "Zavovid");
    Write(folder / "Zavovid/Korvane/E1/zentor-q5", "new program");
    const fs::path system32 = C() / "Windows/System32";
    const std::string library = Read(folder / "CMD/librapi.so");
    ASSERT_GT(library.size(), 1000u);
    auto run = [&](const char* script, const std::string& extra) {
        const std::string file = m_roots.Root() + "/script.txt";
        Write(file, script);
        return RunCommand("cd '" + m_roots.Root() + "' && env Q5_DISPLAY=headless Q5_AUDIO=null " + extra +
                              " Q5_INPUT_SCRIPT='" + file + "' '" + (folder / "q5-install").string() + "'",
                          m_output);
    };
    struct Case {
        const char* what;
        const char* own; // the PC's own "rapi.dll" below C:, or none
    } cases[] = {{"no link software", nullptr},
                 {"the PC's own in the system folder", "Windows/System32/rapi.dll"},
                 {"the PC's own in the Windows folder", "Windows/rapi.dll"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(C() / "Windows");
        fs::remove_all(C() / "Korvane");
        if (c.own)
            Write(C() / c.own, "the PC's own link library");
        ASSERT_EQ(run(kInstallScript, ""), 0) << m_output;
        if (c.own) {
            EXPECT_EQ(Read(C() / c.own), "the PC's own link library");
            EXPECT_EQ(Tree(C() / "Windows").size(), std::string(c.own).starts_with("Windows/System32") ? 2u : 1u)
                << "nothing placed beside it";
            continue;
        }
        ASSERT_TRUE(fs::is_regular_file(system32 / "rapi.dll"));
        EXPECT_EQ(Read(system32 / "rapi.dll"), library);

        // The first update over the link, as the README has it.
        const fs::path device = m_roots.Root() + "/device";
        Write(device / "SD_CARD/Korvane/E1/zentor-q5", "old program");
        Write(device / "SD_CARD/Korvane/E1/DATA/2026_12/2026_12_15/02_31_21/A_SEC.dat", std::string(280, 's'));
        Write(device / "SD_CARD/Korvane/E1/MetReg.ini", std::string(80, 'm'));
        const auto before = Tree(device / "SD_CARD/Korvane/E1/DATA");
        constexpr const char* kUpdateScript = "wait \"Установка Zentor Q-5\"\nanswer yes\nanswer ok\npress 1009\n";
        EXPECT_EQ(run(kUpdateScript, "Q5_RAPI_ROOT='" + device.string() + "'"), 0) << m_output;
        EXPECT_EQ(m_output.find("rapi.dll"), std::string::npos) << m_output;
        EXPECT_EQ(Read(device / "SD_CARD/Korvane/E1/zentor-q5"), "new program");
        EXPECT_EQ(Read(device / "SD_CARD/Korvane/E1/MetReg.ini"), std::string(80, 'm'));
        EXPECT_TRUE(Tree(device / "SD_CARD/Korvane/E1/DATA") == before) << "the sessions stay";
    }
}

// The tools a script on an X desktop of its own needs (the test starts the
// server, q5::test::PrivateXServer).
constexpr const char* kDesktopTools[] = {"Xvfb", "xwininfo", "xprop", "gio"};

bool DesktopToolsThere(std::string& missing) {
    for (const char* tool : kDesktopTools) {
        std::string out;
        if (RunCommand(std::string("command -v ") + tool, out) != 0) {
            missing = tool;
            return false;
        }
    }
    return true;
}

// The script's helpers: `window TITLE` waits (at most 120 s of real time,
// however loaded the machine) for a top-level window of that title, as the
// window system names it (_NET_WM_NAME), and prints its id; `end ID` ends
// its program (SIGTERM to its _NET_WM_PID) and waits (at most 120 s) for it
// to be gone.
constexpr const char* kDesktopHelpers = R"sh(set -u
window() {
    until=$(($(date +%s) + 120))
    while [ "$(date +%s)" -le $until ]; do
        for id in $(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
            if xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -qF "= \"$1\""; then echo "$id"; return 0; fi
        done
        sleep 0.1
    done
    echo "no window \"$1\"; the desktop shows:" >&2; xwininfo -root -tree >&2; return 1
}
end() {
    pid=$(xprop -id "$1" _NET_WM_PID | sed 's/.* = //')
    kill "$pid"
    until=$(($(date +%s) + 120))
    while kill -0 "$pid" 2>/dev/null && [ "$(date +%s)" -le $until ]; do sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then echo "$pid still runs"; kill -9 "$pid"; fi
}
)sh";

// On a desktop the menu shortcut that the install made opens the commander's
// window, titled with the main window's caption, as the window system's own
// tools read it; the installer and the help program show theirs too. With
// Q5_DISPLAY=headless, or without a desktop, the programs stay headless and
// say so (exit code 6).
TEST_F(InstallJourney, OnADesktopTheProgramsShowTheirWindowsWithTheirTitles) {
    std::string missing;
    if (!DesktopToolsThere(missing)) Q5_SKIP_WITHOUT_SETUP() << missing << " is missing (scripts/setup.sh installs it)";
    ASSERT_TRUE(fs::exists(Delivery() + "/q5-install")) << "the delivery was not built";
    fs::remove(C() / "Korvane");
    ASSERT_EQ(RunInstaller(kInstallScript, "installed.png"), 0) << m_output;
    ASSERT_TRUE(fs::exists(GroupLink()));
    const std::string commander = (C() / "Korvane/Q5Cmd/Q5_Cmd.exe").string();
    const std::string script = m_roots.Root() + "/desktop.sh";
    Write(script, std::string(kDesktopHelpers) + R"(
env -u Q5_DISPLAY gio launch "$1" || echo "gio launch failed"
id=$(window "Zentor Q-5 Commander") && { xprop -id "$id" WM_NAME _NET_WM_NAME; end "$id"; }
env -u Q5_DISPLAY "$2/q5-install" &
id=$(window "Установка Zentor Q-5") && { xprop -id "$id" _NET_WM_NAME; end "$id"; }
env -u Q5_DISPLAY "$3/Lumetra.exe" &
id=$(window "Help") && { xprop -id "$id" _NET_WM_NAME; end "$id"; }
Q5_DISPLAY=headless "$4"; echo "told headless: $?"
env -u Q5_DISPLAY -u DISPLAY -u WAYLAND_DISPLAY "$4"; echo "no desktop: $?"
xwininfo -root -children | grep -c '"' | sed 's/^/windows left: /'
)");
    // A desktop of the test's own. Its X server never resets: xvfb-run's
    // did whenever its last client left (between the helpers' xprop calls),
    // and a program connecting meanwhile was refused ("the display cannot be
    // opened"), the more often the more loaded the machine.
    q5::test::PrivateXServer x;
    ASSERT_TRUE(x.Running()) << x.Error();
    RunCommand("cd '" + m_roots.Root() + "' && sh '" + script + "' '" +
                   GroupLink().string() + "' '" + Delivery() + "' '" + Delivery() + "/CMD' '" + commander + "'",
               m_output);
    EXPECT_NE(m_output.find("WM_NAME(STRING) = \"Zentor Q-5 Commander\""), std::string::npos) << m_output;
    EXPECT_NE(m_output.find("_NET_WM_NAME(UTF8_STRING) = \"Zentor Q-5 Commander\""), std::string::npos) << m_output;
    EXPECT_NE(m_output.find("_NET_WM_NAME(UTF8_STRING) = \"Установка Zentor Q-5\""), std::string::npos)
        << m_output;
    EXPECT_NE(m_output.find("_NET_WM_NAME(UTF8_STRING) = \"Help\""), std::string::npos) << m_output;
    EXPECT_EQ(m_output.find("still runs"), std::string::npos) << m_output;
    EXPECT_EQ(m_output.find("no window"), std::string::npos) << m_output;
    EXPECT_NE(m_output.find("told headless: 6"), std::string::npos) << m_output;
    EXPECT_NE(m_output.find("no desktop: 6"), std::string::npos) << m_output;
    EXPECT_NE(m_output.find("Q5_Cmd.exe: no display: "), std::string::npos) << m_output;
    EXPECT_NE(m_output.find("windows left: 0"), std::string::npos) << m_output;
}

} // namespace
