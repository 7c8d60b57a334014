// A program's command line and the end of a run that nobody can use.
#include <platform/program.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Checks how a program answers its command line, when it reports that it has no display, and which
// display it chooses. Each test walks a table of cases: it sets up arguments or environment
// variables, calls the platform function and compares the result, with captured output where text
// matters. The environment belongs to the whole process, so the tests that change it first create
// ProgramVariable guards, which put the old values back on leaving the test.
const q5::ui::ProgramHelp kProgramHelp{"prog", "usage: prog [ADDRESS]\n", "  PROG_VAR  its own\n",
                                       "  9  its own\n"};

// Takes the strings by value because argv needs writable characters. The program name goes in
// before any pointer is taken: a later insert could move the strings and leave argv dangling.
int HandleProgramArgs(std::vector<std::string> args) {
    args.insert(args.begin(), "prog");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    return q5::ui::HandleProgramOptions(int(argv.size()), argv.data(), kProgramHelp);
}

TEST(ProgramOptions, HelpAndUnknownOptionsEndTheProgramAndAnAddressGoesOn) {
    struct Case {
        std::vector<std::string> args;
        // -1 means that the program goes on; 0 and 2 are the codes it should end with.
        int code;
        // The help texts expected span a seam between the program's own lines and the shared ones:
        // PROG_VAR comes before Q5_DISPLAY, and code 9 stands between 0 and 2.
        const char* out;
        const char* err;
    } cases[] = {
        {{"--help"}, 0, "usage: prog [ADDRESS]\nEnvironment:\n  PROG_VAR  its own\n  Q5_DISPLAY           unset: ", ""},
        {{"169.254.2.1", "-h"}, 0, "Exit codes:\n  0  ended normally\n  9  its own\n  2  bad command line", ""},
        {{"--helpme"}, 2, "", "prog: unknown option --helpme\nusage: prog [ADDRESS]\n"},
        {{"169.254.2.1", "--open"}, 2, "", "prog: unknown option --open\n"},
        {{"169.254.2.1"}, -1, "", ""},
        {{}, -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
        // Both captures must be fetched again before the next case, since googletest allows one
        // capturer per stream at a time.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(HandleProgramArgs(c.args), c.code);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        // A text expected is found in the output; none expected: nothing printed.
        if (*c.out) {
            EXPECT_NE(out.find(c.out), std::string::npos) << out;
        } else {
            EXPECT_EQ(out, "");
        }
        if (*c.err) {
            EXPECT_NE(err.find(c.err), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
}

// Restores a variable at the end of the test.
class ProgramVariable {
public:
    // Copies the value, as the text from getenv may not survive a later setenv. The name is kept
    // as a pointer only, so it must outlive the object; the tests pass literals.
    explicit ProgramVariable(const char* name) : m_name(name) {
        if (const char* v = std::getenv(name)) {
            m_had = true;
            m_value = v;
        }
    }
    ~ProgramVariable() {
        if (m_had)
            ::setenv(m_name, m_value.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    // Tells a variable that was unset from one set to an empty string, so that the destructor
    // restores either exactly.
    bool m_had = false;
    std::string m_value;
};

TEST(ProgramOptions, HeadlessWithNothingToShowOrDriveItSaysSo) {
    ProgramVariable script("Q5_INPUT_SCRIPT"), shot("Q5_SCREENSHOT"), firstFrame("Q5_FIRST_FRAME_EXIT");
    struct Case {
        const char* script;
        const char* shot;
        const char* firstFrame;
        // Whether the message is expected. Empty strings count like unset variables, and "0" for
        // Q5_FIRST_FRAME_EXIT still gives the message where "1" silences it.
        bool said;
    } cases[] = {{nullptr, nullptr, nullptr, true}, {"", "", "", true},          {"s.txt", nullptr, nullptr, false},
                 {nullptr, "s.png", nullptr, false}, {nullptr, nullptr, "1", false}, {nullptr, nullptr, "0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.script ? c.script : "-") << " " << (c.shot ? c.shot : "-") << " "
                                        << (c.firstFrame ? c.firstFrame : "-"));
        c.script ? void(::setenv("Q5_INPUT_SCRIPT", c.script, 1)) : void(::unsetenv("Q5_INPUT_SCRIPT"));
        c.shot ? void(::setenv("Q5_SCREENSHOT", c.shot, 1)) : void(::unsetenv("Q5_SCREENSHOT"));
        c.firstFrame ? void(::setenv("Q5_FIRST_FRAME_EXIT", c.firstFrame, 1)) : void(::unsetenv("Q5_FIRST_FRAME_EXIT"));
        testing::internal::CaptureStderr();
        EXPECT_EQ(q5::ui::SayNoDisplay("prog"), c.said);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.said) {
            EXPECT_NE(err.find("prog: no display: "), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
}

// A program started by its user on a desktop shows its window; Q5_DISPLAY
// decides when set; a run that a script drives or a picture ends, or one
// without a desktop, stays headless.
TEST(ProgramOptions, TheDisplayFollowsTheDesktopUnlessTold) {
    ProgramVariable display("Q5_DISPLAY"), x("DISPLAY"), wayland("WAYLAND_DISPLAY"), script("Q5_INPUT_SCRIPT"),
        shot("Q5_SCREENSHOT"), firstFrame("Q5_FIRST_FRAME_EXIT");
    struct Case {
        // An empty Q5_DISPLAY decides nothing, so the desktop variables are asked; empty desktop
        // variables count as no desktop. A set "sdl" wins even over an unattended run.
        const char* q5Display;
        const char* x;
        const char* wayland;
        const char* unattended;  // the variable that makes the run unattended
        const char* choice;
    } cases[] = {
        {nullptr, ":5", nullptr, nullptr, "sdl"},
        {nullptr, nullptr, "wayland-0", nullptr, "sdl"},
        {"", ":5", "", nullptr, "sdl"},
        {nullptr, nullptr, nullptr, nullptr, "headless"},
        {nullptr, "", "", nullptr, "headless"},
        {"headless", ":5", "wayland-0", nullptr, "headless"},
        {"sdl", nullptr, nullptr, nullptr, "sdl"},
        {nullptr, ":5", nullptr, "Q5_SCREENSHOT", "headless"},
        {nullptr, ":5", nullptr, "Q5_INPUT_SCRIPT", "headless"},
        {nullptr, ":5", nullptr, "Q5_FIRST_FRAME_EXIT", "headless"},
        {"sdl", ":5", nullptr, "Q5_SCREENSHOT", "sdl"},
    };
    // A null value removes the variable, while "" sets it empty; the table needs both.
    auto set = [](const char* name, const char* value) {
        value ? void(::setenv(name, value, 1)) : void(::unsetenv(name));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.q5Display ? c.q5Display : "-") << " " << (c.x ? c.x : "-") << " "
                                        << (c.wayland ? c.wayland : "-") << " " << (c.unattended ? c.unattended : "-"));
        set("Q5_DISPLAY", c.q5Display);
        set("DISPLAY", c.x);
        set("WAYLAND_DISPLAY", c.wayland);
        // Goes through all three names in every case, so that the one set for an earlier case is
        // removed again. The null test comes first because a std::string must not be compared with
        // a null pointer.
        for (const char* name : {"Q5_SCREENSHOT", "Q5_INPUT_SCRIPT", "Q5_FIRST_FRAME_EXIT"})
            set(name, c.unattended && std::string(name) == c.unattended ? "1" : nullptr);
        EXPECT_STREQ(q5::ui::ProgramDisplayChoice(), c.choice);
    }
}

} // namespace
