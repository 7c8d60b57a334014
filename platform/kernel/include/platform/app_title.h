// The application's title for the caption of AfxMessageBox, as MFC takes it
// (m_pszAppName): the window layer's CWinApp gives it. Without one (null or
// empty) the caption is the main window's title, else the program's name.
#pragma once

namespace q5 {

using AppTitleSource = const char16_t* (*)();
void SetAppTitleSource(AppTitleSource source);

} // namespace q5
