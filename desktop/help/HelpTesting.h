// The help window in tests and benchmarks: run modally, handed over once its
// first page is drawn, then closed.
#pragma once

#include "HelpUtil.h"
#include "LumetraDlg.h"

#include <platform/ui.h>

#include <functional>

// The key reader a window is given, as the program gives it.
inline CString ReadKey(bool bUpper, const char* pszKey, const CString& strFile, const CString& strDefault) {
    CString value;
    ReadFileString(bUpper, pszKey, strFile, strDefault, value);
    return value;
}

inline void RunHelpWindow(CLumetraDlg& dlg, const std::function<void(CLumetraDlg&)>& inside) {
    q5::ui::SetModalHook([&](HWND hwnd, UINT id) {
        if (id != 102)
            return;
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
        inside(dlg);
        EndDialog(hwnd, IDCANCEL);
    });
    dlg.DoModal();
    q5::ui::SetModalHook(nullptr);
}
