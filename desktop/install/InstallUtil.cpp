#include "InstallUtil.h"

#include <KeyValue.h>
#include <TreeWalk.h>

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
    out.listed = treewalk::List(folderWithBackslash, u"*.*", out.entries);
    return out;
}

bool IsDotName(const WIN32_FIND_DATAW& data) {
    return data.cFileName[0] == u'.';
}

// The first failure of a tree operation is the one told.
void NoteTreeFailure(TreeFailure* failure, DWORD error, const CString& path) {
    if (failure && failure->error == 0 && error != 0) {
        failure->error = error;
        failure->path = path;
    }
}

// Makes the folders of the path (see MyCreateDirectory) without a word;
// the error and the folder that could not be made, 0 when all are there.
DWORD CreateFoldersQuietly(const CString& strPath, CString& failed) {
    for (int i = strPath.Find(u'\\', 4); i >= 0; i = strPath.Find(u'\\', i + 1)) {
        const CString folder = strPath.Left(i);
        if (::CreateDirectory(folder, nullptr))
            continue;
        const DWORD error = ::GetLastError();
        if (error != 0 && error != ERROR_ALREADY_EXISTS) {
            failed = folder;
            return error;
        }
    }
    return 0;
}

// The link itself deleted, through the test hook.
BOOL DeleteLinkEntry(const CString& path) {
    return TreeCall(install_test::TreeCall::DeleteFile, path, [&] { return treewalk::DeleteLink(path); });
}

// A copied file written under its temporary name, waiting for its place.
struct PendingCopy {
    CString temporary, target;
};

// The temporary name of a file's new copy: beside it, hidden.
CString TemporaryCopyName(const CString& target) {
    const int slash = target.ReverseFind(u'\\');
    return target.Left(slash + 1) + u"." + target.Mid(slash + 1) + u".new";
}

// True when something (a link to nothing too) has the path.
bool PathPresent(const CString& path) {
    return ::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES || treewalk::IsLink(path);
}

// The first pass of CopyFolderTree: folders made, files written under their
// temporary names (listed in pending); false when an entry failed.
int CopyTreePass(const CString& source, const CString& target, const CString& top, const CStringArray* keep,
                 std::vector<PendingCopy>& pending, TreeFailure& failure) {
    if (!FolderExists(source))
        return COPY_TREE_NO_SOURCE;
    if (!FolderExists(target)) {
        CString failed;
        if (const DWORD error = CreateFoldersQuietly(target, failed)) {
            NoteTreeFailure(&failure, error, failed);
            return COPY_TREE_INCOMPLETE;
        }
    }
    const Listing listing = List(source);
    if (!listing.listed)
        return COPY_TREE_NOTHING;
    bool complete = true;
    for (const WIN32_FIND_DATAW& entry : listing.entries) {
        if (IsDotName(entry))
            continue;
        const CString from = source + entry.cFileName, to = target + entry.cFileName;
        const CString temporary = TemporaryCopyName(to);
        // A path past the limit is refused, never cut into another one.
        if (!PathFits(from + u"\\") || !PathFits(to + u"\\") || !PathFits(temporary)) {
            NoteTreeFailure(&failure, ERROR_FILENAME_EXCED_RANGE, to);
            complete = false;
            continue;
        }
        const treewalk::Kind kind = treewalk::KindOf(entry);
        if (kind == treewalk::Kind::Folder) {
            // A folder link in the target is not entered: nothing is written
            // through it.
            if (treewalk::IsLink(to)) {
                NoteTreeFailure(&failure, ERROR_ACCESS_DENIED, to);
                complete = false;
                continue;
            }
            complete = CopyTreePass(from + u"\\", to + u"\\", top, keep, pending, failure) == COPY_TREE_DONE &&
                       complete;
            continue;
        }
        if (kind == treewalk::Kind::Link && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // A folder link in the source is not entered either.
            NoteTreeFailure(&failure, ERROR_ACCESS_DENIED, from);
            complete = false;
            continue;
        }
        // The user's own files (settings) stay as they are once there.
        if (keep && IsInList(keep, to.Mid(top.GetLength())) && PathPresent(to))
            continue;
        // A stale temporary file (a link too) goes first, so that the copy
        // never writes through it.
        if (PathPresent(temporary))
            ::DeleteFile(temporary);
        if (TreeCall(install_test::TreeCall::CopyFile, to, [&] { return ::CopyFile(from, temporary, FALSE); })) {
            pending.push_back({temporary, to});
        } else {
            NoteTreeFailure(&failure, ::GetLastError(), to);
            if (PathPresent(temporary))
                ::DeleteFile(temporary);
            complete = false;
        }
    }
    return complete ? COPY_TREE_DONE : COPY_TREE_INCOMPLETE;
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
    CString failed;
    if (const DWORD error = CreateFoldersQuietly(strPath, failed)) {
        MyFormatMessage(error, CString(u"MyCreateDirectory Error ") + failed);
        ::SetLastError(error);
        return false;
    }
    return true;
}

int CopyFolderTree(const CString& strSource, const CString& strTarget, TreeFailure* pFailure,
                   const CStringArray* pKeep) {
    const CString source = WithBackslash(strSource), target = WithBackslash(strTarget);
    TreeFailure failure;
    std::vector<PendingCopy> pending;
    int result = CopyTreePass(source, target, target, pKeep, pending, failure);
    if (result == COPY_TREE_NO_SOURCE)
        NoteTreeFailure(&failure, ERROR_PATH_NOT_FOUND, source);
    // Only a whole new tree replaces the old one: after a failure the
    // temporary files go and every old file stays as it was.
    size_t placed = 0;
    if (result == COPY_TREE_DONE)
        for (; placed < pending.size(); ++placed)
            if (!::MoveFileEx(pending[placed].temporary, pending[placed].target, MOVEFILE_REPLACE_EXISTING)) {
                NoteTreeFailure(&failure, ::GetLastError(), pending[placed].target);
                result = COPY_TREE_INCOMPLETE;
                break;
            }
    for (size_t i = placed; i < pending.size(); ++i)
        ::DeleteFile(pending[i].temporary);
    if (pFailure)
        *pFailure = failure;
    return result;
}

bool DeleteTreeContents(const CString& strFolder, TreeFailure* pFailure) {
    const CString folder = WithBackslash(strFolder);
    const Listing listing = List(folder);
    bool ok = true;
    for (const WIN32_FIND_DATAW& entry : listing.entries) {
        const CString path = folder + entry.cFileName;
        const treewalk::Kind kind = treewalk::KindOf(entry);
        if (kind == treewalk::Kind::Link) {
            // The link alone goes: what it names is neither entered nor
            // touched (its attributes neither).
            if (!DeleteLinkEntry(path)) {
                NoteTreeFailure(pFailure, ::GetLastError(), path);
                ok = false;
            }
            continue;
        }
        if (kind == treewalk::Kind::File) {
            const bool normal = !ok || SetNormal(path);
            if (!normal)
                NoteTreeFailure(pFailure, ::GetLastError(), path);
            const bool deleted =
                TreeCall(install_test::TreeCall::DeleteFile, path, [&] { return ::DeleteFile(path); });
            if (!deleted)
                NoteTreeFailure(pFailure, ::GetLastError(), path);
            ok = ok && normal && deleted;
            continue;
        }
        if (ok)
            ok = DeleteTreeContents(path, pFailure);
        SetNormal(path);
        if (RemoveFolder(path))
            continue;
        DWORD error = ::GetLastError();
        for (int retry = 0; retry < 2 && error == ERROR_DIR_NOT_EMPTY; ++retry) {
            if (ok)
                DeleteTreeContents(path, pFailure);
            error = RemoveFolder(path) ? 0 : ::GetLastError();
        }
        if (error == ERROR_SHARING_VIOLATION)
            RemoveFolder(path);
    }
    return ok;
}

bool RemoveTree(const CString& strFolder, TreeFailure* pFailure) {
    CString folder = strFolder;
    while (folder.Right(1) == u"\\")
        folder.Truncate(folder.GetLength() - 1);
    // A folder that is a link: the link goes, its target stays whole.
    if (treewalk::IsLink(folder)) {
        if (DeleteLinkEntry(folder))
            return true;
        NoteTreeFailure(pFailure, ::GetLastError(), folder);
        return false;
    }
    if (!FolderExists(folder))
        return true;
    bool ok = DeleteTreeContents(folder, pFailure) || DeleteTreeContents(folder, pFailure);
    if (!RemoveFolder(folder) && ::GetLastError() == ERROR_DIR_NOT_EMPTY) {
        ok = DeleteTreeContents(folder, pFailure);
        if (!RemoveFolder(folder) && ::GetLastError() == ERROR_SHARING_VIOLATION)
            RemoveFolder(folder);
    }
    // Whatever the passes said, a folder still there is no removal.
    if (FolderExists(folder)) {
        NoteTreeFailure(pFailure, ERROR_DIR_NOT_EMPTY, folder);
        return false;
    }
    return ok;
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

CString SystemMessageText(DWORD dwError) {
    TCHAR text[256] = {};
    CString message;
    if (::FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwError, 0, text, 255,
                        nullptr))
        message = text;
    else
        message.Format(u"Unknown Error %u", unsigned(dwError));
    return message;
}

void MyFormatMessage(DWORD dwError, const CString& strContext) {
    if (dwError == 0)
        return;
    ErrorBox(SystemMessageText(dwError) + u" " + strContext);
}

namespace install_test {
void SetTreeHook(TreeHook hook) {
    g_treeHook = std::move(hook);
}
} // namespace install_test
