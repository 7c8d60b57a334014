#include "Shortcuts.h"

#include "InstallUtil.h"

#include <platform/codepage.h>
#include <platform/kernel.h>
#include <platform/paths.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

const TCHAR kShellFoldersKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const TCHAR kLinkExtension[] = u"desktop";

namespace {

// Longest shell folder value read (characters with the terminator).
constexpr DWORD kShellFolderLimit = 260;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The desktop's own place of a shell folder (Linux path), empty when it
// cannot be told.
std::string DefaultShellFolder(std::u16string_view name) {
    const std::string home = Env("HOME");
    if (name == u"Programs") {
        const std::string data = Env("XDG_DATA_HOME");
        if (!data.empty() && data[0] == '/') return data + "/applications";
        return home.empty() ? std::string() : home + "/.local/share/applications";
    }
    if (name != u"Desktop" || home.empty()) return {};
    // What `xdg-user-dir DESKTOP` reads: XDG_DESKTOP_DIR="$HOME/..." in the
    // user's user-dirs.dirs.
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') config = home + "/.config";
    std::ifstream dirs(config + "/user-dirs.dirs");
    for (std::string line; std::getline(dirs, line);) {
        const std::string key = "XDG_DESKTOP_DIR=\"";
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (!value.empty() && value[0] == '/') return value;
    }
    return home + "/Desktop";
}

// A Desktop Entry string value: backslash, line ends and tabs escaped, and
// a leading blank kept.
std::string EntryString(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c == ' ' && i == 0)
            out += "\\s";
        else
            out += c;
    }
    return out;
}

// One argument of Exec, quoted as desktop launchers read it:
// inside double quotes '"', '`', '$' and '\' take a backslash, and '%'
// (a field code) is doubled.
std::string ExecArgument(const std::string& argument) {
    std::string out = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

std::string LinuxPath(const CString& path) {
    return q5::MapPath(std::u16string_view(path.GetString(), size_t(path.GetLength())));
}

std::string Utf8(const CString& text) {
    return q5::ToUtf8(std::u16string_view(text.GetString(), size_t(text.GetLength())));
}

} // namespace

CString ShellFolder(LPCTSTR pszName) {
    HKEY key = nullptr;
    LONG result = ::RegOpenKeyEx(HKEY_CURRENT_USER, kShellFoldersKey, 0, KEY_READ, &key);
    if (result == ERROR_SUCCESS) {
        TCHAR text[kShellFolderLimit] = {};
        DWORD type = 0, size = DWORD(sizeof text - sizeof(TCHAR));
        result = ::RegQueryValueEx(key, pszName, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
        ::RegCloseKey(key);
        if (result == ERROR_SUCCESS)
            return type == REG_SZ || type == REG_EXPAND_SZ ? CString(text) : CString();
    }
    // No value: the shell has not named the folder, the desktop's own place.
    if (result != ERROR_FILE_NOT_FOUND) return {};
    const std::string folder = DefaultShellFolder(pszName);
    return folder.empty() ? CString() : CString(q5::UnmapPath(folder).c_str());
}

BOOL CLinkManager::ManageLinks(bool bInstall, const CString& strProgram, const CString& strFolder,
                               const CString& strIconFile, const CString& strLinkName,
                               const CString& strGroup, const CString& strArguments,
                               const CString& strExtension, bool bDesktop, const CString& strDescription) {
    CString folder = strFolder;
    while (folder.Right(1) == u"\\")
        folder.Truncate(folder.GetLength() - 1);
    const CString description = strDescription.IsEmpty() ? strProgram : strDescription;
    m_strArguments = strArguments;
    SetLinkName(strLinkName);
    SetIconName(strIconFile);
    m_strFolder = folder;
    m_strGroup = strGroup;
    return MakeLinks(description, strExtension, strProgram, bDesktop, !bInstall);
}

void CLinkManager::SetLinkName(const CString& strName) {
    m_strLinkLeaf = strName.IsEmpty() ? CString() : CString(u"\\") + strName + u".";
}

void CLinkManager::SetIconName(const CString& strName) {
    m_strIconLeaf = strName.IsEmpty() ? CString() : CString(u"\\") + strName;
}

BOOL CLinkManager::MakeLinks(const CString& strDescription, const CString& strExtension,
                             const CString& strProgram, bool bDesktop, bool bRemove) {
    const CString programs = ShellFolder(u"Programs"), desktop = ShellFolder(u"Desktop");
    const CString defaultLeaf = CString(u"\\") + strProgram + u".";
    const CString leaf = m_strLinkLeaf.IsEmpty() ? defaultLeaf : m_strLinkLeaf;

    m_strTarget = m_strFolder + defaultLeaf + strExtension;
    m_strIconFile = m_strIconLeaf.IsEmpty() ? m_strTarget : m_strFolder + m_strIconLeaf;
    m_strWorkingDir = m_strFolder;
    m_strDescription = strDescription;

    // A shell folder that cannot be told skips its shortcut (never the root
    // of a drive).
    if (!programs.IsEmpty()) {
        m_strLinkFile = programs + (m_strGroup.IsEmpty() ? CString() : CString(u"\\") + m_strGroup) + leaf +
                        kLinkExtension;
        if (bRemove) {
            // The removal takes what the install made, the group folder too
            // once nothing else is in it; it makes nothing.
            ::DeleteFile(m_strLinkFile);
            if (!m_strGroup.IsEmpty()) ::RemoveDirectory(programs + u"\\" + m_strGroup);
        } else {
            if (!m_strGroup.IsEmpty()) MyCreateDirectory(m_strLinkFile);
            CreateLink();
        }
    }
    if (bDesktop && !desktop.IsEmpty()) {
        m_strLinkFile = desktop + leaf + kLinkExtension;
        if (bRemove) {
            ::DeleteFile(m_strLinkFile);
        } else {
            CreateLink();
            return FALSE;
        }
    }
    if (bRemove && FolderExists(m_strFolder)) {
        // Empty sub-folders of the program folder, then the folder itself
        // when it is empty.
        WIN32_FIND_DATAW data{};
        const CString folder = m_strFolder + u"\\";
        HANDLE find = ::FindFirstFile(folder + u"*", &data);
        if (find != INVALID_HANDLE_VALUE) {
            do
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    ::RemoveDirectory(folder + data.cFileName);
            while (::FindNextFile(find, &data));
            ::FindClose(find);
        }
        ::RemoveDirectory(m_strFolder);
    }
    return FALSE;
}

std::string DesktopEntryText(const CString& strName, const CString& strDescription, const CString& strTarget,
                             const CString& strWorkingDir, const CString& strIconFile,
                             const CString& strArguments) {
    std::string exec = ExecArgument(LinuxPath(strTarget));
    if (!strArguments.IsEmpty()) {
        exec += ' ';
        exec += ExecArgument(Utf8(strArguments));
    }
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=" + EntryString(Utf8(strName)) + "\n";
    text += "Comment=" + EntryString(Utf8(strDescription)) + "\n";
    text += "Exec=" + EntryString(exec) + "\n";
    text += "Path=" + EntryString(LinuxPath(strWorkingDir)) + "\n";
    text += "Icon=" + EntryString(LinuxPath(strIconFile)) + "\n";
    text += "Terminal=false\n";
    return text;
}

BOOL CLinkManager::CreateLink() {
    // The Linux body: a Desktop Entry in place of the shell's link object.
    // Its name is the file's name without the extension; the icon is the
    // picture the delivery carries beside the icon file ("Q5_Cmd.png" for
    // "Q5_Cmd.exe").
    CString name = m_strLinkFile.Mid(m_strLinkFile.ReverseFind(u'\\') + 1);
    if (const int dot = name.ReverseFind(u'.'); dot > 0) name.Truncate(dot);
    CString icon = m_strIconFile;
    if (icon.Right(4).CompareNoCase(u".exe") == 0) icon = icon.Left(icon.GetLength() - 4) + u".png";
    const std::string text =
        DesktopEntryText(name, m_strDescription, m_strTarget, m_strWorkingDir, icon, m_strArguments);
    const std::string path = LinuxPath(m_strLinkFile);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out) return FALSE;
        out << text;
        if (!out.flush()) return FALSE;
    }
    // Desktops start only launchers that are marked executable.
    return ::chmod(path.c_str(), 0755) == 0;
}

void UpdateShortcuts(bool bInstall, const CString& strFolder) {
    CLinkManager links;
    links.ManageLinks(bInstall, u"Q5_Cmd", strFolder, CString(), u"Zentor Q-5 Commander", u"Zentor Q-5",
                      CString(), u"exe", true, u"Вспомогательная программа Q-5 Commander");
}
