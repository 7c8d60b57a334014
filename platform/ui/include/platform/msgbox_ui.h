// Message boxes as real dialogs: a caption, the word-wrapped text, a drawn
// icon and the MB_ buttons, answered by mouse or keys. Headless programs and
// tests keep the kernel's handler (see msgbox.h); a program that shows its
// windows asks for these.
#pragma once

#include <platform/msgbox.h>
#include <platform/winuser.h>

#include <vector>

namespace q5::ui {

// On: MessageBox and AfxMessageBox show a modal dialog (the template id
// passed to the modal hook is kMessageBoxTemplate). Off: the handler that
// was installed before comes back.
void UseWindowedMessageBoxes(bool on);
bool WindowedMessageBoxes();
// The ids of the buttons a box of that type shows, in their order (an
// unknown set shows OK).
std::vector<int> MessageBoxButtons(UINT type);
// The box itself, usable directly.
int ShowMessageBoxDialog(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type);
constexpr UINT kMessageBoxTemplate = 0x7E00;

} // namespace q5::ui
