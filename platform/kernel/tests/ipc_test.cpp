/*
 * Checks how windows are found and messaged, first within one process and then between two. The
 * local tests create windows and look them up by title and class. The cross-process test runs a
 * help window on its own thread and starts a child test, which finds that window by title and
 * sends it WM_COPYDATA; the window procedure records what arrived in g_received, and the parent
 * compares it once the thread has ended. The last test plants files in the runtime folder and
 * checks which of them survive the creation of a window.
 */
#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/testing.h>

#include "child.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace {

// The child program finds the window by this title alone, so a change here must also reach the
// spelling with swapped case in the child test.
const char16_t kHelpTitle[] = u"Q5 help window (test)";

TEST(Ipc, FindWindowFindsLocalTopLevelWindowsByTitleAndClass) {
    q5::test::TempRoots roots;
    HWND a = q5::CreateWindowHandle(static_cast<WNDPROC>(nullptr), u"First", u"ClassA");
    HWND b = q5::CreateWindowHandle(static_cast<WNDPROC>(nullptr), u"Second", u"ClassB");
    HWND child = q5::CreateWindowHandle(static_cast<WNDPROC>(nullptr), u"Inner", u"ClassA", a);
    EXPECT_EQ(FindWindow(nullptr, u"Second"), b);
    // The inner window has the same class, so the answer has to be the top-level one.
    EXPECT_EQ(FindWindow(u"ClassA", nullptr), a);
    // Title and class must fit the same window: ClassA belongs to "First", "Second" is of ClassB.
    EXPECT_EQ(FindWindow(u"ClassA", u"Second"), nullptr);
    EXPECT_EQ(FindWindow(nullptr, u"Inner"), nullptr); // not top-level
    EXPECT_EQ(FindWindow(nullptr, u"Nobody has this title"), nullptr);
    EXPECT_FALSE(q5::PublishedSocketPath().empty());
    // rfind with position 0 can match only at the start, so a result of 0 means the path begins
    // with the runtime folder.
    EXPECT_EQ(q5::PublishedSocketPath().rfind(roots.Runtime(), 0), 0u);
    DestroyWindow(a);
    EXPECT_FALSE(IsWindow(child)); // children go with their parent
    DestroyWindow(b);
}

TEST(Ipc, FindWindowIgnoresCaseOfTitleAndClassCyrillicToo) {
    q5::test::TempRoots roots;
    HWND w = q5::CreateWindowHandle(static_cast<WNDPROC>(nullptr), u"Справка Lumetra", u"HelpClass");
    EXPECT_EQ(FindWindow(nullptr, u"СПРАВКА LUMETRA"), w);
    EXPECT_EQ(FindWindow(nullptr, u"справка lumetra"), w);
    EXPECT_EQ(FindWindow(u"HELPCLASS", u"сПрАвКа LuMeTrA"), w);
    // One letter short: the whole title has to match, not just its beginning.
    EXPECT_EQ(FindWindow(nullptr, u"Справка Lumetr"), nullptr);
    DestroyWindow(w);
}

// Filled on the help window's thread and read on the test's thread, hence the lock.
struct Received {
    std::mutex lock;
    ULONG_PTR dwData = 0;
    std::u16string text;
    HWND sender = nullptr;
    int count = 0;
};
Received g_received;

LRESULT HelpProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
        std::lock_guard<std::mutex> guard(g_received.lock);
        g_received.dwData = cds->dwData;
        // cbData counts bytes and char16_t takes two: the 18 characters of the topic arrive as 36
        // bytes. The text is copied because lpData is valid only while the message is handled.
        g_received.text.assign(static_cast<const char16_t*>(cds->lpData), cds->cbData / 2);
        g_received.sender = reinterpret_cast<HWND>(w);
        ++g_received.count;
        // The child expects this number back from SendMessage, which proves that the answer
        // crosses the process border too.
        return 1234;
    }
    return DefWindowProc(h, m, w, l);
}

struct HelpWindow {
    HANDLE ready;
    HWND hwnd = nullptr;
};

// The window is created on the thread that pumps its messages. The event is set only after hwnd is
// stored, and WM_QUIT makes GetMessage return 0, which ends the loop.
DWORD RunHelpWindow(LPVOID p) {
    auto* s = static_cast<HelpWindow*>(p);
    s->hwnd = q5::CreateWindowHandle(&HelpProc, kHelpTitle, u"LumetraTest");
    SetEvent(s->ready);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0))
        DispatchMessage(&m);
    DestroyWindow(s->hwnd);
    return 0;
}

TEST(Ipc, CopyDataReachesAWindowOfAnotherProgram) {
    // The roots' running folder, and one whose sockets' paths are longer
    // than a socket address holds (a running folder deep in a long TMPDIR).
    for (const std::string& deeper : {std::string(), "/" + std::string(120, 'r')}) {
        SCOPED_TRACE(deeper.empty() ? "the roots' running folder" : "a running folder of a long path");
        q5::test::TempRoots roots;
        // The second pass adds 121 characters, already more than the 108 bytes that sun_path has
        // on Linux.
        const std::string run = roots.Runtime() + deeper;
        std::filesystem::create_directories(run);
        ::setenv("Q5_RUNTIME_DIR", run.c_str(), 1); // the roots restore it
        q5::ReloadRoots();
        {
            std::lock_guard<std::mutex> guard(g_received.lock);
            // The record outlives a pass of the loop; without the reset the second pass would
            // count 2.
            g_received.count = 0;
        }
        HelpWindow help{CreateEvent(nullptr, TRUE, FALSE, nullptr)};
        DWORD id = 0;
        HANDLE t = CreateThread(nullptr, 0, RunHelpWindow, &help, 0, &id);
        WaitForSingleObject(help.ready, INFINITE);
        EXPECT_EQ(q5::PublishedSocketPath().rfind(run + "/", 0), 0u);
        EXPECT_EQ(q5::test::RunChildTest("IpcChild.SendsCopyDataToTheHelpWindow"), 0);
        // The thread works on the local help structure, so it has to end before that goes out of
        // scope.
        PostThreadMessage(id, WM_QUIT, 0, 0);
        WaitForSingleObject(t, INFINITE);
        std::lock_guard<std::mutex> guard(g_received.lock);
        EXPECT_EQ(g_received.count, 1);
        EXPECT_EQ(g_received.dwData, 77u);
        EXPECT_EQ(g_received.text, u"topic/Раздел 5.htm");
        EXPECT_NE(g_received.sender, nullptr); // the sender's window, as a proxy here
        CloseHandle(t);
        CloseHandle(help.ready);
    }
}

// Played by the second program.
TEST(IpcChild, SendsCopyDataToTheHelpWindow) {
    Q5_CHILD_ONLY();
    HWND mine = q5::CreateWindowHandle(static_cast<WNDPROC>(nullptr), u"Q5 child main");
    HWND help = FindWindow(nullptr, kHelpTitle);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(q5::IsRemoteWindow(help));
    EXPECT_TRUE(IsWindow(help));
    DWORD pid = 0;
    GetWindowThreadProcessId(help, &pid);
    // The window belongs to the program that started this one, so its owner is the parent process.
    EXPECT_EQ(pid, DWORD(getppid()));
    const std::u16string topic = u"topic/Раздел 5.htm";
    COPYDATASTRUCT cds{77, DWORD(topic.size() * 2), const_cast<char16_t*>(topic.data())};
    EXPECT_EQ(SendMessage(help, WM_COPYDATA, WPARAM(mine), LPARAM(&cds)), 1234);
    EXPECT_EQ(FindWindow(nullptr, kHelpTitle), help); // the same proxy
    EXPECT_EQ(FindWindow(nullptr, u"q5 HELP WINDOW (TEST)"), help); // case ignored across programs too
    DestroyWindow(mine);
}

} // namespace

// The sockets that killed programs left in the runtime folder are removed when
// a program publishes its windows; the sockets of running programs stay.
TEST(Ipc, StaleSocketsAreRemovedAtStart) {
    q5::test::TempRoots roots;
    const std::string dir = q5::RuntimeDir();
    // A process number that no longer runs: a child that has ended.
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ASSERT_GT(dead, 0);
    ::waitpid(dead, nullptr, 0);
    // Named through a descriptor of the folder, which any TMPDIR's path fits.
    const int folder = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // Binding creates the socket file and closing the descriptor does not remove it. For process 1
    // the file is named q5-1.sock; the returned path goes through dir, not through the descriptor.
    auto leave = [&](int pid) {
        const std::string name = "q5-" + std::to_string(pid) + ".sock";
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof(addr.sun_path), "/proc/self/fd/%d/%s", folder, name.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        ::close(fd);  // the file stays, nobody listens
        return dir + "/" + name;
    };
    const std::string ofDead = leave(int(dead));
    // Process 1 is running, so a check of the process number alone would keep this file; what it
    // lacks is a listener.
    const std::string ofOther = leave(1);  // a running process that is not ours
    const std::string notOurs = dir + "/other.sock";
    std::ofstream(notOurs) << "";
    // Creating a window sets off the cleanup, so the files have to be in place before this call.
    HWND w = q5::CreateWindowHandle(static_cast<WNDPROC>(nullptr), u"Stale sockets test");
    EXPECT_FALSE(std::filesystem::exists(ofDead));
    EXPECT_FALSE(std::filesystem::exists(ofOther));
    EXPECT_TRUE(std::filesystem::exists(notOurs));
    EXPECT_TRUE(std::filesystem::exists(q5::PublishedSocketPath()));
    DestroyWindow(w);
    ::close(folder);
}
