// The commander's shortcuts: one in a program group of the user's programs
// menu and one on the desktop, made when the commander is installed and
// deleted when it is removed. The shortcut files are freedesktop Desktop
// Entries (".desktop") in the folders the user's shell folders name.
#pragma once

#include <platform/base.h>

// HKEY_CURRENT_USER key of the user's shell folders (values "Programs" and
// "Desktop").
extern const TCHAR kShellFoldersKey[];

// The user's shell folder of that name ("Programs" or "Desktop"): the
// registry value when it is there; without it, the desktop's own place
// ($XDG_DATA_HOME/applications, the folder `xdg-user-dir DESKTOP` names).
// Empty when the folder cannot be told (a value that cannot be read).
CString ShellFolder(LPCTSTR pszName);

// One program's shortcut: ten texts worked out from the shell folders.
class CLinkManager {
public:
    virtual ~CLinkManager() = default;

    BOOL ManageLinks(bool bInstall, const CString& strProgram, const CString& strFolder,
                     const CString& strIconFile, const CString& strLinkName, const CString& strGroup,
                     const CString& strArguments, const CString& strExtension, bool bDesktop,
                     const CString& strDescription);
    void SetLinkName(const CString& strName);
    void SetIconName(const CString& strName);
    // Writes or deletes the shortcuts; always FALSE (nothing is reported).
    BOOL MakeLinks(const CString& strDescription, const CString& strExtension, const CString& strProgram,
                   bool bDesktop, bool bRemove);
    // Writes the shortcut file m_strLinkFile from the record; TRUE when saved.
    BOOL CreateLink();

    CString m_strFolder;
    CString m_strGroup;
    CString m_strLinkFile;
    CString m_strLinkLeaf;
    CString m_strTarget;
    CString m_strIconFile;
    CString m_strIconLeaf;
    CString m_strDescription;
    CString m_strWorkingDir;
    CString m_strArguments;
};

// The shortcut files' extension ("lnk" on the system the design comes from).
extern const TCHAR kLinkExtension[];

// The Desktop Entry text of a shortcut (UTF-8): the target's, the working
// folder's and the icon's Linux paths, the name and the description.
std::string DesktopEntryText(const CString& strName, const CString& strDescription, const CString& strTarget,
                             const CString& strWorkingDir, const CString& strIconFile,
                             const CString& strArguments);

// Makes (bInstall) or deletes the commander's shortcuts for its program
// folder (a trailing backslash is allowed).
void UpdateShortcuts(bool bInstall, const CString& strFolder);
