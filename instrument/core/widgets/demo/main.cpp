// widgets-demo: the shared widgets on generated data, before the measurement
// windows exist. Headless it writes one PNG per scene into a folder; with
// Q5_DISPLAY=sdl it shows the scenes in a window (Left and Right, or Page Up
// and Page Down, switch scenes; the widgets take the mouse and keys).
// Q5_SCREENSHOT and Q5_INPUT_SCRIPT work on it as on every program: it then
// shows the chosen scene until the layer has taken the picture or the script
// has ended. SIGTERM, SIGINT and SIGHUP end it as its close does.
#include "HostResources.h"
#include "LF.h"
#include "Scenes.h"

#include <platform/msgbox_ui.h>
#include <platform/program.h>
#include <platform/screen.h>
#include <platform/signals_ui.h>
#include <platform/ui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct SceneInfo {
    const char* name;
    std::unique_ptr<q5demo::Scene> (*make)(CWnd*, CFont*);
};

const SceneInfo kScenes[] = {
    {"graph_frame", &q5demo::MakeGraphFrameScene},   {"chronogram", &q5demo::MakeChronogramScene},
    {"check_window", &q5demo::MakeCheckWindowScene}, {"keypad", &q5demo::MakeKeypadScene},
    {"coloured_list", &q5demo::MakeColouredListScene},
    {"folder_tree", &q5demo::MakeFolderTreeScene},   {"table_setup", &q5demo::MakeTableSetupScene},
    {"cas_bits", &q5demo::MakeCasBitsScene},         {"sa_bits", &q5demo::MakeSaBitsScene},
    {"analysis_setup", &q5demo::MakeAnalysisSetupScene},
    {"general_setup_screen", &q5demo::MakeScreenPageScene}, {"general_setup_session", &q5demo::MakeSessionPageScene},
    {"about", &q5demo::MakeAboutScene},
};
constexpr int kSceneCount = int(std::size(kScenes));

void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
}

// The window the scenes are built on; keys switch scenes, closing ends.
class CDemoWnd : public CWnd {
public:
    CDemoWnd() {
        m_font.CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
        CreateEx(0, AfxRegisterWndClass(0, nullptr, ::GetSysColorBrush(COLOR_BTNFACE)), u"Widgets",
                 WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr);
        q5::SetMainWindow(m_hWnd);
    }
    void Show(int index) {
        m_scene.reset();
        // Leftovers of the previous scene (its child windows) go with it.
        for (CWnd* child = GetWindow(GW_CHILD); child; child = GetWindow(GW_CHILD))
            child->DestroyWindow();
        m_index = (index % kSceneCount + kSceneCount) % kSceneCount;
        m_scene = kScenes[m_index].make(this, &m_font);
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_KEYDOWN && (w == VK_RIGHT || w == VK_NEXT))
            Show(m_index + 1);
        else if (msg == WM_KEYDOWN && (w == VK_LEFT || w == VK_PRIOR))
            Show(m_index - 1);
        else if (msg == WM_CLOSE) {
            m_scene.reset();
            m_closed = true;
            PostQuitMessage(0);
        } else if (msg == WM_LOG_LINE && w == LF_LOG_LINE_WPARAM) {
            // A line the library logs: the demo keeps no log, the copy is ours to free.
            delete[] reinterpret_cast<WCHAR*>(l);
            return 0;
        }
        return CWnd::WindowProc(msg, w, l);
    }
    const char* Name() const { return kScenes[m_index].name; }
    // Closed (an end signal): nothing more is shown.
    bool Closed() const { return m_closed; }

private:
    CFont m_font;
    std::unique_ptr<q5demo::Scene> m_scene;
    int m_index = 0;
    bool m_closed = false;
};

int FindScene(const std::string& name) {
    for (int i = 0; i < kSceneCount; ++i)
        if (name == kScenes[i].name)
            return i;
    return -1;
}

int WritePngs(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    CDemoWnd window;
    int written = 0;
    for (int i = 0; i < kSceneCount && !window.Closed(); ++i) {
        window.Show(i);
        Pump();
        if (window.Closed())
            break;
        const std::string file = folder + "/" + kScenes[i].name + ".png";
        if (q5::ui::SaveScreenPng(file)) {
            std::printf("%s\n", file.c_str());
            ++written;
        } else {
            std::fprintf(stderr, "widgets-demo: cannot write %s\n", file.c_str());
        }
    }
    const bool closed = window.Closed();
    window.DestroyWindow();
    // Ended by a signal, it ends as asked; otherwise every picture counts.
    return closed || written == kSceneCount ? 0 : 1;
}

int RunWindow(int first) {
    CDemoWnd window;
    window.Show(first);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) {
        bool taken = false;
        for (HWND h = m.hwnd; h && !taken; h = GetParent(h))
            if (CWnd* wnd = CWnd::FromHandlePermanent(h))
                taken = wnd->PreTranslateMessage(&m);
        if (!taken)
            DispatchMessage(&m);
    }
    return 0;
}

const char kUsage[] =
    "usage: widgets-demo [--out FOLDER] [--scene NAME]\n"
    "  Headless: writes one PNG per scene into FOLDER (default ./widgets-demo-png).\n"
    "  Q5_DISPLAY=sdl: shows the scenes in a window; Left/Right switch scenes.\n"
    "  Q5_SCREENSHOT or Q5_INPUT_SCRIPT (headless): shows the first scene for the\n"
    "  picture or the script's steps, and ends after them.\n"
    "  --scene NAME: the scene shown first (graph_frame, chronogram, check_window, keypad, coloured_list,\n"
    "                folder_tree, table_setup,\n"
    "                cas_bits, sa_bits, analysis_setup,\n"
    "                general_setup_screen, general_setup_session, about).\n";

// The help: the usage, the layer's variables, and the exit codes the demo
// returns (headless it writes its pictures, so it never ends for want of a
// display).
std::string HelpText() {
    std::string text = kUsage;
    text += "Environment:\n";
    text += q5::ui::LayerEnvironmentHelp();
    text += "Exit codes:\n"
            "  0  ended normally\n"
            "  1  a scene's picture could not be written\n"
            "  8  memory problem\n";
    const std::string layer = q5::ui::LayerExitCodesHelp();
    for (std::size_t at = 0; at < layer.size();) {
        const std::size_t end = std::min(layer.find('\n', at), layer.size() - 1) + 1;
        const std::string line = layer.substr(at, end - at);
        if (line.rfind("  " + std::to_string(q5::ui::kExitNoDisplay) + " ", 0) != 0)
            text += line;
        at = end;
    }
    return text;
}

int BadCommandLine(const std::string& what) {
    std::fprintf(stderr, "widgets-demo: %s\n%s(--help says more)\n", what.c_str(), kUsage);
    return q5::ui::kExitBadCommandLine;
}

int RunDemo(const std::string& folder, int first) {
    q5::SetScreenSize(640, 480);
    if (!q5host::RegisterHostResources())
        std::fprintf(stderr, "widgets-demo: some pictures could not be decoded\n");

    const char* display = std::getenv("Q5_DISPLAY");
    if (display && std::strcmp(display, "headless") != 0) {
        if (q5::ui::StartDisplay()) {
            q5::ui::UseWindowedMessageBoxes(true);
            std::printf("Left and Right switch scenes; close the window to end.\n");
            const int code = RunWindow(first);
            q5::ui::StopDisplay();
            return code;
        }
        std::fprintf(stderr, "widgets-demo: the display %s cannot be opened; writing PNG files instead\n",
                     display);
    }
    if (const char* shot = std::getenv("Q5_SCREENSHOT"); shot && *shot)
        return RunWindow(first); // the layer takes the picture and ends the loop
    if (const char* script = std::getenv("Q5_INPUT_SCRIPT"); script && *script) {
        // The script acts on the window and ends the program when it has ended.
        q5::ui::SayNoDisplay("widgets-demo");
        return RunWindow(first);
    }
    std::printf("Writing the scenes into %s\n", folder.c_str());
    return WritePngs(folder);
}

} // namespace

int main(int argc, char** argv) {
    std::string folder = "widgets-demo-png";
    int first = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(HelpText().c_str(), stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a != "--out" && a != "--scene")
            return BadCommandLine(a.rfind('-', 0) == 0 ? "unknown option " + a : "unexpected argument " + a);
        if (i + 1 >= argc)
            return BadCommandLine(a + " needs a value");
        const std::string v = argv[++i];
        if (a == "--out")
            folder = v;
        else if ((first = FindScene(v)) < 0)
            return BadCommandLine("no scene " + v);
    }
    q5::ui::CloseOnEndSignals();
    // A failed input script ends the program with its own code.
    return q5::ui::ProgramExitCode(RunDemo(folder, first));
}
