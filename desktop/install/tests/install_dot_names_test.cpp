// The installer's tree walks and names that begin with a dot: only "." and
// ".." are not entries. The removal takes every other such file and folder;
// the copy passes over them; what lies beside the tree stays as it was.
#include "InstallBench.h"
#include "InstallUtil.h"

#include <platform/clock.h>
#include <platform/testing.h>
#include <platform/testing_sums.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace install_test_support;

class InstallDotNames : public ::testing::Test {
protected:
    q5::test::TempRoots m_roots;
    q5::ScopedManualClock m_clock;
    fs::path C() const { return m_roots.Drive('C'); }
    // A program folder holding names with dots, and the user's folder beside it.
    void Lay() {
        fs::remove_all(C() / "Korvane");
        for (const char* name : {"Q5_Cmd.exe", ".x", "..x", "...", ".d/..k", "..d/.k", "..d/...", "sub/..y"})
            Write(C() / "Korvane/Q5Cmd" / name, name);
        Write(C() / "Korvane/Q5Cmd.txt", "the user's own");
        Write(C() / "Korvane/..Q5Cmd/keep", "the user's own too");
    }
};

TEST_F(InstallDotNames, RemovalTakesThemAllAndCopyPassesThemOver) {
    Lay();
    const auto beside = q5::test::TreeSums((C() / "Korvane/..Q5Cmd").string());
    EXPECT_TRUE(DeleteTreeContents(u"C:\\Korvane\\Q5Cmd"));
    EXPECT_TRUE(fs::is_directory(C() / "Korvane/Q5Cmd"));
    EXPECT_TRUE(fs::is_empty(C() / "Korvane/Q5Cmd"));

    Lay();
    EXPECT_TRUE(RemoveTree(u"C:\\Korvane\\Q5Cmd\\"));
    EXPECT_FALSE(fs::exists(C() / "Korvane/Q5Cmd"));
    EXPECT_EQ(Read(C() / "Korvane/Q5Cmd.txt"), "the user's own");
    EXPECT_EQ(q5::test::TreeSums((C() / "Korvane/..Q5Cmd").string()), beside);

    Lay();
    EXPECT_EQ(CopyFolderTree(u"C:\\Korvane\\Q5Cmd", u"C:\\copy"), COPY_TREE_DONE);
    const std::map<std::string, std::string> copied{
        {"Q5_Cmd.exe", "Q5_Cmd.exe"}, {"sub", "<dir>"}};
    EXPECT_EQ(Tree(C() / "copy"), copied);
}

} // namespace
