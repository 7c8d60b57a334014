// A whole run of the built commander as its own process, from start to exit,
// on fresh drives: an input script loads the stand-in's E1 session through
// the archive browser, opens the analysis, the result tables, the pulse shape
// and the jitter views, closes the session and ends the program from its
// menu. The run passes only when the program exits 0, the script ran to its
// end, the settings were written at the end, and the leak checker (on for the
// child whenever the program is built with it) reports nothing.
#include "CommanderFixture.h"

#include <sys/wait.h>

namespace {

using namespace vn4_test;

class WholeRun : public Commander {};

constexpr const char* kScript = R"(# A user's way through the commander.
wait "Zentor Q-5 Commander"
press 32804
wait "Архив"
choose 999 "C:\\Korvane\\Q5Archive" "Q5#0151201" "2026_11" "2026_11_02" "10_00_00"
press 1157
wait "Zentor Q-5 Commander"
press 32772
wait "Имитация"
menu "Главное меню"
wait "Zentor Q-5 Commander"
press 32774
wait "Имитация"
menu "Главное меню"
wait "Zentor Q-5 Commander"
press 264
wait "Импульс"
menu "Главное меню"
wait "Zentor Q-5 Commander"
press 1503
wait "Джиттер"
menu "Главное меню"
wait "Zentor Q-5 Commander"
press 1539
wait "Zentor Q-5 Commander"
shot end.png
menu "Выход"
)";

TEST_F(WholeRun, FromStartToExitLeakingNothing) {
    const std::string e1 = RecordedSession("e1", "");
    ASSERT_FALSE(e1.empty()) << "the stand-in recorded no E1 session";
    Place(e1, "10_00_00", "2026_11_02");
    // A copy, not a link: the layer resolves links to find the program folder.
    const std::string program = ProgramFile("Q5_Cmd.exe");
    fs::copy_file(std::string(Q5_BIN_DIR) + "/vn4", program, fs::copy_options::overwrite_existing);
    const std::string script = m_roots.Root() + "/run.txt";
    WriteBytes(script, kScript, std::strlen(kScript));

    // The roots' variables are this process's own, and so the child's.
    const std::string command = "cd '" + m_roots.Root() +
                                "' && env -u Q5_SCREENSHOT -u Q5_SCREENSHOT_AFTER -u Q5_SCREENSHOT_TIMEOUT "
                                "Q5_DISPLAY=headless Q5_AUDIO=null Q5_INPUT_SCRIPT='" + script +
                                "' ASAN_OPTIONS=detect_leaks=1:exitcode=23 LSAN_OPTIONS=exitcode=23 '" + program +
                                "' 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
    EXPECT_EQ(output.find("Q5_INPUT_SCRIPT:"), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(m_roots.Root() + "/end.png")) << "the script did not reach its end";
    EXPECT_EQ(ReadBytes(ProgramFile("GenReg.ini")).size(), 40u);
}

} // namespace
