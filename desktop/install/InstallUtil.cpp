#include "InstallUtil.h"

#include <KeyValue.h>

#include <platform/cfile.h>
#include <platform/codepage.h>
#include <platform/ui.h>

#include <algorithm>
#include <string>

namespace {

install_test::TreeHook g_treeHook;
CString g_programPath;

// Longest key/value file read (a descriptor of thousands of lines is far
// below it); the rest of a longer file is not searched.
constexpr ULONGLONG kMaxKeyValueFile = 16u << 20;

// The program's title as its main window's caption gives it; before there
// is one, the application's name.
CString ProgramCaption() {
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) {
        CString caption;
        main->GetWindowText(caption);
        if (!caption.IsEmpty())
            return caption;
    }
    if (CWinApp* app = AfxGetApp(); app && app->m_pszAppName && *app->m_pszAppName)
        return app->m_pszAppName;
    return u"q5-install";
}

void ErrorBox(const CString& text) {
    HWND owner = nullptr;
    if (CWnd* main = AfxGetMainWnd())
        owner = main->GetSafeHwnd();
    ::MessageBox(owner, text, ProgramCaption(), MB_OK | MB_ICONERROR);
}

// A file call of the tree helpers, failed by the test hook when it says so.
template <class Call> BOOL TreeCall(install_test::TreeCall kind, const CString& path, Call call) {
    if (g_treeHook)
        if (const DWORD error = g_treeHook(kind, path)) {
            ::SetLastError(error);
            return FALSE;
        }
    return call();
}

BOOL SetNormal(const CString& path) {
    return TreeCall(install_test::TreeCall::SetAttributes, path,
                    [&] { return ::SetFileAttributes(path, FILE_ATTRIBUTE_NORMAL); });
}

BOOL RemoveFolder(const CString& path) {
    return TreeCall(install_test::TreeCall::RemoveFolder, path, [&] { return ::RemoveDirectory(path); });
}

CString WithBackslash(const CString& folder) {
    return folder.Right(1) == u"\\" ? folder : folder + u"\\";
}

// The entries of a folder ("*.*"); listed is false when the folder could
// not be listed for another reason than being empty.
struct Listing {
    std::vector<WIN32_FIND_DATAW> entries;
    bool listed = false;
};

Listing List(const CString& folderWithBackslash) {
    Listing out;
    WIN32_FIND_DATAW data{};
    HANDLE find = ::FindFirstFile(folderWithBackslash + u"*.*", &data);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        out.listed = error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES;
        return out;
    }
    out.listed = true;
    do
        out.entries.push_back(data);
    while (::FindNextFile(find, &data));
    ::FindClose(find);
    return out;
}

bool IsFolder(const WIN32_FIND_DATAW& data) {
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsDotName(const WIN32_FIND_DATAW& data) {
    return data.cFileName[0] == u'.';
}

} // namespace

bool PathFits(const CString& strPath) {
    return !strPath.IsEmpty() && strPath.GetLength() <= INSTALL_MAX_PATH;
}

bool FileExists(const CString& strPath) {
    if (!PathFits(strPath))
        return false;
    const DWORD attributes = ::GetFileAttributes(strPath);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const CString& strPath) {
    CString path = strPath;
    if (path.Right(1) == u"\\")
        path.Truncate(path.GetLength() - 1);
    if (!PathFits(path))
        return false;
    const DWORD attributes = ::GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool MyCreateDirectory(const CString& strPath) {
    for (int i = strPath.Find(u'\\', 4); i >= 0; i = strPath.Find(u'\\', i + 1)) {
        const CString folder = strPath.Left(i);
        if (::CreateDirectory(folder, nullptr))
            continue;
        const DWORD error = ::GetLastError();
        if (error != 0 && error != ERROR_ALREADY_EXISTS) {
            MyFormatMessage(error, CString(u"MyCreateDirectory Error ") + folder);
            return false;
        }
    }
    return true;
}

int CopyFolderTree(const CString& strSource, const CString& strTarget) {
    const CString source = WithBackslash(strSource), target = WithBackslash(strTarget);
    if (!FolderExists(source))
        return COPY_TREE_NO_SOURCE;
    if (!FolderExists(target))
        MyCreateDirectory(target);
    const Listing listing = List(source);
    if (!listing.listed)
        return COPY_TREE_NOTHING;
    bool complete = true;
    for (const WIN32_FIND_DATAW& entry : listing.entries) {
        if (IsDotName(entry))
            continue;
        const CString from = source + entry.cFileName, to = target + entry.cFileName;
        // A path past the limit is refused, never cut into another one.
        if (!PathFits(from + u"\\") || !PathFits(to + u"\\")) {
            complete = false;
            continue;
        }
        if (IsFolder(entry))
            complete = CopyFolderTree(from, to) == COPY_TREE_DONE && complete;
        else
            complete = TreeCall(install_test::TreeCall::CopyFile, to,
                                [&] { return ::CopyFile(from, to, FALSE); }) && complete;
    }
    return complete ? COPY_TREE_DONE : COPY_TREE_INCOMPLETE;
}

bool DeleteTreeContents(const CString& strFolder) {
    const CString folder = WithBackslash(strFolder);
    const Listing listing = List(folder);
    bool ok = true;
    for (const WIN32_FIND_DATAW& entry : listing.entries) {
        const CString path = folder + entry.cFileName;
        if (!IsFolder(entry)) {
            const bool normal = !ok || SetNormal(path);
            const bool deleted =
                TreeCall(install_test::TreeCall::DeleteFile, path, [&] { return ::DeleteFile(path); });
            ok = ok && normal && deleted;
            continue;
        }
        if (ok)
            ok = DeleteTreeContents(path);
        SetNormal(path);
        if (RemoveFolder(path))
            continue;
        DWORD error = ::GetLastError();
        for (int retry = 0; retry < 2 && error == ERROR_DIR_NOT_EMPTY; ++retry) {
            if (ok)
                DeleteTreeContents(path);
            error = RemoveFolder(path) ? 0 : ::GetLastError();
        }
        if (error == ERROR_SHARING_VIOLATION)
            RemoveFolder(path);
    }
    return ok;
}

bool RemoveTree(const CString& strFolder) {
    CString folder = strFolder;
    while (folder.Right(1) == u"\\")
        folder.Truncate(folder.GetLength() - 1);
    if (!FolderExists(folder))
        return true;
    bool ok = DeleteTreeContents(folder) || DeleteTreeContents(folder);
    if (!RemoveFolder(folder) && ::GetLastError() == ERROR_DIR_NOT_EMPTY) {
        ok = DeleteTreeContents(folder);
        if (!RemoveFolder(folder) && ::GetLastError() == ERROR_SHARING_VIOLATION)
            RemoveFolder(folder);
    }
    // Whatever the passes said, a folder still there is no removal.
    return ok && !FolderExists(folder);
}

void ReadFileString(const char* pszKey, const CString& strFile, const CString& strDefault, CString& strOut) {
    strOut = strDefault;
    CFile file;
    CFileException error;
    if (!file.Open(strFile, CFile::modeRead | CFile::shareDenyNone, &error)) {
        TCHAR text[1025] = {};
        error.GetErrorMessage(text, 1024);
        ErrorBox(text);
        return;
    }
    std::string content;
    try {
        content.resize(size_t(std::min(file.GetLength(), kMaxKeyValueFile)));
        content.resize(file.Read(content.data(), UINT(content.size())));
    } catch (const std::bad_alloc&) {
        ExitOnMemoryProblem();
    } catch (CFileException& e) {
        ExceptionMessage(e, strFile);
        return;
    }
    std::string value;
    if (pszKey && keyvalue::FindKeyValue(content, pszKey, value, keyvalue::UpperCase::Cp1251))
        strOut = CString(q5::FromCp1251(value).c_str());
}

bool IsInList(const CStringArray* pList, const CString& strText) {
    if (!pList)
        return false;
    for (INT_PTR i = 0; i < pList->GetSize(); ++i)
        if (pList->GetAt(i).CompareNoCase(strText) == 0)
            return true;
    return false;
}

LONG WriteRegString(const CString& strText, const CString& strKey, const CString& strValue) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    LONG result = ::RegCreateKeyEx(HKEY_LOCAL_MACHINE, strKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                   nullptr, &key, &disposition);
    if (result != ERROR_SUCCESS)
        return result;
    result = ::RegSetValueEx(key, strValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(strText.GetString()),
                             DWORD((strText.GetLength() + 1) * sizeof(TCHAR)));
    ::RegCloseKey(key);
    return result;
}

CString ReadRegString(const CString& strKey, const CString& strValue) {
    HKEY key = nullptr;
    if (::RegOpenKeyEx(HKEY_LOCAL_MACHINE, strKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    TCHAR text[INSTALL_MAX_PATH + 1] = {};
    DWORD type = 0, size = DWORD(INSTALL_MAX_PATH * sizeof(TCHAR));
    const LONG result = ::RegQueryValueEx(key, strValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    ::RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    text[std::min<DWORD>(size / sizeof(TCHAR), INSTALL_MAX_PATH)] = 0;
    return text;
}

void SetInstallerProgramPath(const CString& strPath) {
    g_programPath = strPath;
}

CString GetInstallerFolder() {
    CString program = g_programPath;
    if (program.IsEmpty()) {
        TCHAR path[1024] = {};
        ::GetModuleFileName(nullptr, path, DWORD(std::size(path)));
        program = path;
    }
    return JoinPath(u"", program.Left(std::max(program.ReverseFind(u'\\'), 0)));
}

CString JoinPath(const CString& strTail, const CString& strHead) {
    return strHead + strTail;
}

CString JoinCardPath(const CString& strTail) {
    return JoinPath(strTail, u"\\SD_Card");
}

void install::CSortStringArray::Sort() {
    if (GetSize() < 2)
        return;
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (INT_PTR i = 0; i + 1 < GetSize(); ++i)
            swapped = CompareAndSwap(i) || swapped;
    }
}

bool install::CSortStringArray::CompareAndSwap(INT_PTR i) {
    if (GetAt(i).CompareNoCase(GetAt(i + 1)) <= 0)
        return false;
    const CString first = GetAt(i);
    SetAt(i, GetAt(i + 1));
    SetAt(i + 1, first);
    return true;
}

void ExitOnMemoryProblem() {
    ErrorBox(u"Memory problem");
    ::ExitProcess(8);
}

void ExceptionMessage(const CException& e, const CString& strContext) {
    TCHAR text[256] = {};
    e.GetErrorMessage(text, 255);
    CString message = CString(u"Error:") + text;
    if (!strContext.IsEmpty())
        message += CString(u" ") + strContext;
    ErrorBox(message);
}

void MyFormatMessage(DWORD dwError, const CString& strContext) {
    if (dwError == 0)
        return;
    TCHAR text[256] = {};
    CString message;
    if (::FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwError, 0, text, 255,
                        nullptr))
        message = text;
    else
        message.Format(u"Unknown Error %u", unsigned(dwError));
    ErrorBox(message + u" " + strContext);
}

namespace install_test {
void SetTreeHook(TreeHook hook) {
    g_treeHook = std::move(hook);
}
} // namespace install_test
