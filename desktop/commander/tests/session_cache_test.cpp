// The key of the recorded sessions' cache: it changes with every binary the
// stand-in's sessions are made from, not with the test programs.
#include "CommanderFixture.h"

#include <platform/testing.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

using vn4_test::SessionMakersKey;
using vn4_test::WriteBytes;

TEST(SessionCache, TheKeyFollowsTheStandInAndItsLibrariesOnly) {
    q5::test::TempRoots roots;
    const std::string bin = roots.Drive('C') + "/bin";
    EXPECT_EQ(SessionMakersKey(bin), "") << "no stand-in";
    const auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // A file written anew: the same size, a later time (as a relink leaves it).
    int step = 0;
    auto put = [&](const std::string& name) {
        WriteBytes(bin + "/" + name, "0123456789", 10);
        std::filesystem::last_write_time(bin + "/" + name, base + std::chrono::seconds(++step));
    };
    for (const char* name : {"zentor-q5", "zentor-q5-main", "libMervalo.so", "libOndrel.so", "libq5_kernel.so.1", "q5_commander_tests",
                             "vn4", "libq5_commander.a", "Q5CmdHelp.html"})
        put(name);
    const std::string first = SessionMakersKey(bin);
    ASSERT_NE(first, "");
    struct Case {
        const char* file;
        bool changesKey;
    } cases[] = {
        {"libMervalo.so", true},      // the engine rebuilt alone
        {"libOndrel.so", true},       // the DSP, loaded by name
        {"libq5_kernel.so.1", true},  // the layer
        {"zentor-q5", true},
        {"zentor-q5-main", true},     // the stand-in itself, which the launcher starts
        {"q5_commander_tests", false},
        {"vn4", false},
        {"libq5_commander.a", false},
        {"Q5CmdHelp.html", false},
    };
    for (const Case& c : cases) {
        const std::string before = SessionMakersKey(bin);
        put(c.file);
        EXPECT_EQ(SessionMakersKey(bin) != before, c.changesKey) << c.file;
    }
    // A library that appears (the speech engine built later) changes it too.
    const std::string before = SessionMakersKey(bin);
    put("libHalbrik.so");
    EXPECT_NE(SessionMakersKey(bin), before);
}

} // namespace
