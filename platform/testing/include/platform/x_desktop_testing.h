// Tests of programs on a desktop read it as the user's own tools do: the X
// library, over the X server of DISPLAY (an Xvfb of the test's own,
// q5::test::PrivateXServer). The X library's header stays in the source,
// so that its macros reach no test.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace q5::test {

// A top-level window as the X server has it.
struct XWindowSeen {
    unsigned long id = 0;
    long pid = 0;              // _NET_WM_PID (0 without)
    std::string title;         // _NET_WM_NAME (UTF-8), else WM_NAME
    int x = 0, y = 0;          // on the root window
    int width = 0, height = 0;
    bool viewable = false;
    bool overrideRedirect = false;
    std::string type;          // the first _NET_WM_WINDOW_TYPE ("_NET_WM_WINDOW_TYPE_DIALOG"), or ""
    unsigned long transientFor = 0;
};

class XDesktop {
public:
    XDesktop();  // connects to DISPLAY
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;
    bool Connected() const { return m_display != nullptr; }

    // The root window's size.
    int Width();
    int Height();
    // The top-level windows, back first: the root's children and, under a
    // window manager's frames, the clients within them.
    std::vector<XWindowSeen> TopLevel();
    // The viewable top-level windows of a process.
    std::vector<XWindowSeen> Of(pid_t pid);
    // The viewable top-level windows, back first, as TopLevel() has them but
    // in few requests (for a watch that must keep pace on a loaded machine):
    // what never changes in a window's life (its client within a frame, its
    // process, type, owner) is asked once.
    std::vector<XWindowSeen> Viewable();
    // Rows `ys` of a window of `width` pixels, one after the other
    // (0x00RRGGBB); empty when the window is gone or no longer that wide or
    // that high.
    std::vector<std::uint32_t> Rows(unsigned long id, int width, const std::vector<int>& ys);
    // A window's pixels as the X server holds them (0x00RRGGBB, rows top
    // down); empty when the window is gone.
    std::vector<std::uint32_t> Pixels(unsigned long id, int& width, int& height);
    // The desktop's work area, as a panel's window manager sets it
    // (_NET_WORKAREA of the first desktop).
    void SetWorkArea(int x, int y, int width, int height);
    // A window manager runs (_NET_SUPPORTING_WM_CHECK names a window).
    bool WindowManagerRuns();
    // The window by which the running window manager announces itself, when
    // it is there (0 for none, or one that went).
    unsigned long WindowManagerCheck();
    // A window's WM_NAME as the desktop's tools read it (xprop, xdotool's
    // search by name), in UTF-8: STRING holds Latin-1, UTF8_STRING UTF-8;
    // another type comes back as its name in brackets ("[COMPOUND_TEXT]").
    std::string WmName(unsigned long id);
    // The root's child that holds the window (a window manager's frame, or
    // the window itself), with its place and its outer size; 0 when the
    // window is gone.
    unsigned long Frame(unsigned long id, int& x, int& y, int& width, int& height);
    // What a window manager says its frame adds at each side of a window
    // (_NET_FRAME_EXTENTS: left, right, top, bottom); empty before it says.
    std::vector<long> FrameExtents(unsigned long id);
    // The X error handler of this process (one for all its connections) is
    // the X library's own, which ends the program at an error.
    static bool LibraryHandlesXErrors();
    // Puts the X library's own handler in force, as in a new process.
    static void GiveXErrorsToTheLibrary();
    // A window's states (_NET_WM_STATE: "_NET_WM_STATE_MODAL" ...).
    std::vector<std::string> States(unsigned long id);
    // The window manager's clients, back first (_NET_CLIENT_LIST_STACKING).
    std::vector<unsigned long> Stacking();
    // As a client that takes a window away or gives it the keys (xdotool's
    // windowkill and windowfocus): another client's window too.
    void Destroy(unsigned long id);
    void GiveFocus(unsigned long id);
    // As a client that moves another's window (xdotool's windowmove).
    void Place(unsigned long id, int x, int y);
    // As a window manager that shows nothing: the requests to map a window
    // come here and are kept (false when a window manager runs), until the
    // end of the object or ReleaseMaps().
    bool HoldMaps();
    // A request to map a window came and was kept.
    bool MapWasRequested();
    void ReleaseMaps();
    // The window with the input focus (0 for none or the root).
    unsigned long Focus();
    // Where the pointer is, over which top-level window, its buttons held,
    // and whether a client holds it (grabbed): for a failure's message.
    std::string Pointer();
    // As a task list or a window manager's key asks: the window's close
    // (WM_DELETE_WINDOW), its minimising (WM_CHANGE_STATE).
    void Close(unsigned long id);
    void Iconify(unsigned long id);

    // The mouse and the keyboard (XTest): as the user's hand gives them.
    void MoveTo(int x, int y);
    void Button(int button, bool down);
    void Click(int x, int y);
    // A key by its X name ("F1", "Escape", "Return", "Tab", "space", "a").
    void Key(const char* name, bool down);
    void Tap(const char* name);
    // Everything sent has reached the server.
    void Sync();
    // The running window manager has handled what reached it before (a
    // click's focus and raise): it answered a request sent after it. False
    // when it did not answer within a bound.
    bool WindowManagerCaughtUp();

private:
    struct Known {
        unsigned long client;  // the root's child itself, or the client in its frame
        XWindowSeen fixed;     // what never changes: id, pid, type, owner, override
    };
    void* m_display = nullptr;
    std::map<unsigned long, Known> m_known;  // by the root's child
};

// A window manager of the test's own (openbox) on DISPLAY, until the end of
// the object. Running() is false when none could be started.
class TestWindowManager {
public:
    TestWindowManager();
    // Another window manager, or one that replaces the one running
    // ({"openbox", "--replace"}): running once it announces itself anew. It
    // runs in a process group of its own, which its end ends.
    explicit TestWindowManager(const std::vector<std::string>& command);
    ~TestWindowManager();
    TestWindowManager(const TestWindowManager&) = delete;
    TestWindowManager& operator=(const TestWindowManager&) = delete;
    bool Running() const { return m_pid > 0; }
    const std::string& Error() const { return m_error; }

private:
    pid_t m_pid = -1;
    std::string m_error;
};

} // namespace q5::test
