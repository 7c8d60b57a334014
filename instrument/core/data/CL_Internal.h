// What the helpers of CL share among their source files.
#pragma once

#include <platform/base.h>
#include <platform/kernel.h>

namespace cl_internal {

// The process's main window, or null when there is none (or it is gone).
HWND MainWindow();
// The main window's title ("" without a main window).
CString MainWindowTitle();
// Joins a folder and a name with one backslash between them.
CString Join(const CString& folder, LPCTSTR name);

} // namespace cl_internal
