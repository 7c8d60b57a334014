// The application object.
#include <platform/winapp.h>

#include "wm.h"

#include <platform/module.h>
#include <platform/app_title.h>
#include <platform/process.h>
#include <platform/screen.h>

#include <string>
#include <string_view>

namespace {
// Null outside the lifetime of an application object, so code that reads it needs an answer for
// null.
CWinApp* g_app = nullptr;
// Any non-null value: resources are found by id whatever the instance.
HINSTANCE const kInstance = reinterpret_cast<HINSTANCE>(std::uintptr_t(0x400000));
} // namespace

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

CWinApp::CWinApp(LPCTSTR appName) {
    m_bAutoDelete = FALSE;  // a program-wide object, never deleted by the loop
    m_hInstance = kInstance;
    LPWSTR line = GetCommandLine();
    // The pointer stays inside the system's own line: the whole length minus the length of the
    // tail that is left. With 12 characters and a tail of 4 it is line + 8.
    m_lpCmdLine = line + (std::u16string_view(line).size() - q5::SkipProgramName(line).size());
    WCHAR path[260] = {};
    GetModuleFileName(nullptr, path, 260);
    std::u16string file(path);
    const auto slash = file.find_last_of(u"\\/");
    if (slash != std::u16string::npos) file.erase(0, slash + 1);
    const auto dot = file.rfind(u'.');
    // Only the last extension goes: tool.v2.exe gives tool.v2, and a name without a dot stays
    // whole.
    m_exeName = dot == std::u16string::npos ? file : file.substr(0, dot);
    m_appName = appName ? std::u16string(appName) : m_exeName;
    // These pointers look into the object's own strings, so a string that changes needs its
    // pointer set again, as SetRegistryKey does.
    m_pszAppName = m_appName.c_str();
    m_pszExeName = m_exeName.c_str();
    g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
    if (AfxGetThread() == this) q5::SetCurrentWinThread(nullptr);
}

BOOL CWinApp::InitInstance() { return TRUE; }

void CWinApp::SetRegistryKey(LPCTSTR key) {
    m_registryKey = key ? key : u"";
    m_pszRegistryKey = m_registryKey.c_str();
}

void CWinApp::DoWaitCursor(int code) { q5::ui::DoWaitCursor(code); }

CWinApp* AfxGetApp() { return g_app; }

namespace {
const char16_t* AppTitle() { return g_app ? g_app->m_pszAppName : nullptr; }
// Registers the callback during static initialisation; AppTitle answers null until an application
// object exists.
const bool s_appTitleSource = (q5::SetAppTitleSource(&AppTitle), true);
} // namespace
HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : kInstance; }
HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }

void q5::ui::NoteShownWindow(HWND hwnd) {
    CWinApp* app = AfxGetApp();
    // Passes on just the main window of the application's own thread; other windows and calls from
    // other threads change nothing.
    if (!app || AfxGetThread() != app || !app->m_pMainWnd || app->m_pMainWnd->m_hWnd != hwnd) return;
    q5::SetMainWindow(hwnd);
}

std::u16string q5::ui::ProgramWindowTitle() {
    const HWND main = q5::GetMainWindow();
    const std::u16string caption = main ? q5::GetWindowTitle(main) : std::u16string();
    std::u16string own = main ? q5::GetMainWindowFirstTitle() : std::u16string();
    if (!main && g_app && g_app->m_pszAppName) own = g_app->m_pszAppName;
    if (caption.empty()) return own;
    // Own title Editor and caption notes.txt give "Editor - notes.txt"; a caption that already
    // contains Editor is returned as it is.
    if (own.empty() || caption.find(own) != std::u16string::npos) return caption;
    return own + u" - " + caption;
}

int q5::ui::RunApplication() {
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    // Set before InitInstance, so that NoteShownWindow accepts the main window when it is shown in
    // there.
    q5::SetCurrentWinThread(app);
    int code;
    if (!app->InitInstance()) {
        if (app->m_pMainWnd && IsWindow(app->m_pMainWnd->m_hWnd)) app->m_pMainWnd->DestroyWindow();
        code = app->ExitInstance();
    } else {
        code = app->Run();
    }
    // The display's thread shows the windows: it ends with the program's
    // windows, not among the program's static objects at its exit.
    q5::ui::StopDisplay();
    return code;
}
