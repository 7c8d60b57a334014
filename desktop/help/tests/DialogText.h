// The text of a dialog's control, for the tests of the help dialogs.
#pragma once

#include <platform/ui.h>

inline CString Text(HWND dialog, int id) {
    TCHAR text[300] = {};
    ::GetDlgItemText(dialog, id, text, 300);
    return text;
}
