// The application object: one per program, the main thread's CWinThread,
// with the program's name, its icons and cursors, and the wait cursor.
#pragma once

#include <platform/wnd.h>

#include <string>

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    // The name defaults to the program's file name without its extension.
    explicit CWinApp(LPCTSTR appName = nullptr);
    ~CWinApp() override;

    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszExeName = nullptr;
    LPCTSTR m_pszRegistryKey = nullptr;
    HINSTANCE m_hInstance = nullptr;
    int m_nCmdShow = 1;  // SW_SHOWNORMAL
    // The command line without the program's name and the blanks after it.
    LPTSTR m_lpCmdLine = nullptr;

    BOOL InitInstance() override;
    // Keeps the company key under which the program's settings would lie.
    void SetRegistryKey(LPCTSTR key);

    HICON LoadIcon(UINT id) const { return ::LoadIcon(m_hInstance, MAKEINTRESOURCE(id)); }
    HICON LoadIcon(LPCTSTR name) const { return ::LoadIcon(m_hInstance, name); }
    HICON LoadStandardIcon(LPCTSTR name) const { return ::LoadIcon(nullptr, name); }
    HCURSOR LoadCursor(UINT id) const { return ::LoadCursor(m_hInstance, MAKEINTRESOURCE(id)); }
    HCURSOR LoadCursor(LPCTSTR name) const { return ::LoadCursor(m_hInstance, name); }
    HCURSOR LoadStandardCursor(LPCTSTR name) const { return ::LoadCursor(nullptr, name); }
    // +1 shows the wait cursor, -1 takes one level away, 0 shows it again.
    virtual void DoWaitCursor(int code);

private:
    std::u16string m_appName, m_exeName, m_registryKey;
};

// The application object (null before it is made and after it is gone).
CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

namespace q5::ui {
// What a program's entry point does with its application object: makes it
// the thread's, runs InitInstance and then the message loop (Run), or on
// failure destroys the main window and returns ExitInstance's code.
int RunApplication();
} // namespace q5::ui
