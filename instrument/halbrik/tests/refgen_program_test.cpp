// halbrik-refgen as a user runs it: its help, its refusals, and the user's
// files in the folder it fills.
#include "SpeechLike.h"

#include <gtest/gtest.h>
#include <platform/testing.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct RefGenRun {
  int code = -1;
  std::string out, err;
};

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder the program runs in, empty at the start.
std::string WorkFolder(const q5::test::TempRoots& roots) {
  const std::string cwd = roots.Root() + "/cwd";
  fs::create_directories(cwd);
  return cwd;
}

// Runs the program in WorkFolder; fileLimit: RLIMIT_FSIZE in bytes (0:
// none), with SIGXFSZ ignored as on a full disk.
RefGenRun RunRefGen(const q5::test::TempRoots& roots, std::vector<std::string> args, rlim_t fileLimit = 0) {
  const std::string program = std::string(Q5_BIN_DIR) + "/halbrik-refgen";
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string cwd = WorkFolder(roots);
  const std::string out = roots.Root() + "/refgen-out.txt", err = roots.Root() + "/refgen-err.txt";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(o, 1);
    ::dup2(e, 2);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    if (fileLimit) {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit lim{fileLimit, fileLimit};
      ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    ::alarm(60);  // a hang fails instead of stopping the tests
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  RefGenRun r;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid) r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  r.out = ReadText(out);
  r.err = ReadText(err);
  return r;
}

// The folder's names, sorted.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RefGenProgram, HelpAndABadCommandLineWriteNothing) {
  q5::test::TempRoots roots;
  const fs::path cwd = WorkFolder(roots);
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;  // on standard output (code 0) or error
  };
  const Case cases[] = {
      {{"--help"}, 0, "usage: halbrik-refgen FOLDER [COUNT]\n"},
      {{"out", "-h"}, 0, "Exit codes:\n"},
      {{"--bogus", "out"}, 2, "halbrik-refgen: unknown option --bogus\n"},
      {{}, 2, "FOLDER is missing"},
      {{"out", "0"}, 2, "COUNT must be 1 to 99"},
      {{"out", "4x"}, 2, "COUNT must be 1 to 99"},
      {{"out", "100"}, 2, "COUNT must be 1 to 99"},
      {{"out", "2", "3"}, 2, "too many arguments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const RefGenRun r = RunRefGen(roots, c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.says), std::string::npos) << r.out << r.err;
    EXPECT_TRUE(Names(cwd).empty()) << "written: " << Names(cwd).front();
  }
  // The help names the environment and each exit code the program returns, once.
  const std::string help = RunRefGen(roots, {"--help"}).out;
  EXPECT_NE(help.find("Environment: none\n"), std::string::npos) << help;
  std::map<int, int> listed;
  std::istringstream lines(help.substr(help.find("Exit codes:\n")));
  for (std::string line; std::getline(lines, line);) {
    int code = -1;
    char what = 0;
    if (std::sscanf(line.c_str(), "  %d %c", &code, &what) == 2) ++listed[code];
  }
  EXPECT_EQ(listed, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}})) << help;
}

// The folder is made; a name already there, a file or a link, is left as it
// is (the link's target too); the others are written whole.
TEST(RefGenProgram, FillsTheFolderAndLeavesTheUsersFiles) {
  q5::test::TempRoots roots;
  const fs::path folder = fs::path(roots.Root()) / "card/P862";
  const fs::path elsewhere = fs::path(roots.Root()) / "mine.wav";
  std::ofstream(elsewhere, std::ios::binary) << "the user's own recording";
  RunRefGen(roots, {folder.string(), "1"});  // makes the folder and speech01.wav
  ASSERT_TRUE(fs::exists(folder / "speech01.wav"));
  std::ofstream(folder / "speech01.wav", std::ios::binary | std::ios::trunc) << "the user's own speech01";
  fs::create_symlink(elsewhere, folder / "speech02.wav");
  const RefGenRun r = RunRefGen(roots, {folder.string(), "3"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadText(folder / "speech01.wav"), "the user's own speech01");
  EXPECT_EQ(ReadText(elsewhere), "the user's own recording");
  EXPECT_TRUE(fs::is_symlink(folder / "speech02.wav"));
  EXPECT_NE(r.out.find("speech01.wav  already there, left as it is\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("speech02.wav  already there, left as it is\n"), std::string::npos) << r.out;
  // The third is 8 s of 8 kHz 16-bit samples behind the 48-byte header.
  const std::vector<uint8_t> expected = halbrik::ReferenceWavBytes(halbrik::MakeSpeechLike(3, 8.0));
  EXPECT_EQ(fs::file_size(folder / "speech03.wav"), expected.size());
  EXPECT_EQ(expected.size(), 48u + 8u * 8000u * 2u);
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"speech01.wav", "speech02.wav", "speech03.wav"}));
}

// A disk that takes only part of a reference: the program says so, ends with
// 1, and leaves no half file.
TEST(RefGenProgram, AReferenceThatCannotBeWrittenWholeIsRemoved) {
  q5::test::TempRoots roots;
  const fs::path folder = fs::path(roots.Root()) / "P862";
  const RefGenRun r = RunRefGen(roots, {folder.string(), "2"}, 4096);
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("halbrik-refgen: cannot write " + (folder / "speech01.wav").string() + ": "), std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::exists(folder));
  EXPECT_TRUE(Names(folder).empty());
}

}  // namespace
