// Remote storage roots, folder statistics and folder copies.
#include "RemoteFolders.h"

#include "RemoteFileFind.h"
#include "RemoteLink.h"

#include "CL.h"
#include "CopyRules.h"

#include <platform/wnd.h>

#include <algorithm>
#include <vector>

namespace {

CString WithBackslash(LPCTSTR folder) {
    CString f(folder ? folder : u"");
    if (f.IsEmpty() || f[f.GetLength() - 1] != u'\\')
        f += u'\\';
    return f;
}

} // namespace

void GetRemoteStorageCards(CStringArray& roots) {
    if (!RapiConnected())
        return;
    CRemoteFileFind finder;
    BOOL more = finder.FindFile(u"\\*.*");
    while (more) {
        more = finder.FindNextFile();
        const CString name = finder.GetFileName();
        if (name.IsEmpty() || name.CompareNoCase(u"Network") == 0 || name.CompareNoCase(u"FlashDisk") == 0)
            continue;
        if (finder.MatchesMask(FILE_ATTRIBUTE_DIRECTORY) && finder.MatchesMask(FILE_ATTRIBUTE_TEMPORARY))
            roots.Add(u"\\" + name);
    }
    finder.Close();
}

DWORD GetFolderParam(LPCTSTR remoteFolder, tagFolderParam& totals) {
    if (!RapiConnected())
        return 0;
    const CString folder = WithBackslash(remoteFolder);
    tagFolderParam cache{};
    if (ReadRemoteIniFile(folder + u"FolderParam.ttt", &cache, sizeof cache, true)) {
        DWORD bytes = 0;
        for (int k = 0; k < FOLDER_PARAM_KINDS; ++k) {
            totals.kind[k].uCount += cache.kind[k].uCount;
            totals.kind[k].uBytes += cache.kind[k].uBytes;
            bytes += cache.kind[k].uBytes;
        }
        return bytes;
    }
    std::vector<CString> subfolders;
    CRemoteFileFind finder;
    BOOL more = finder.FindFile(folder + u"*.*");
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDirectory() && !finder.IsDots())
            subfolders.push_back(finder.GetFileName());
    }
    finder.Close();
    DWORD bytes = 0;
    for (const CString& name : subfolders)
        bytes += GetFolderParam(folder + name, totals);
    return bytes;
}

DWORD RemoteGetFilesLength(LPCTSTR remoteFolder, int* sessions, DWORD mask) {
    tagFolderParam totals{};
    totals.uMaxKind = 12;
    if (GetFolderParam(remoteFolder, totals) == 0)
        return 0;
    DWORD bytes = 0;
    if (sessions)
        *sessions = 0;
    const DWORD last = std::min<DWORD>(totals.uMaxKind, FOLDER_PARAM_KINDS - 1);
    for (DWORD k = 0; k <= last; ++k) {
        if (mask != 0xFFFFFFFF && !(mask & (1u << k)))
            continue;
        bytes += totals.kind[k].uBytes;
        if (sessions)
            *sessions += int(totals.kind[k].uCount);
    }
    return bytes;
}

LONGLONG RemoteCopyFolder(LPCTSTR remoteFolder, LPCTSTR localFolder, DWORD disposition, int patternCount,
                     const CStringArray& patterns, DWORD mask, CWnd* progress) {
    if (!RapiConnected())
        return 0;
    const CString remote = WithBackslash(remoteFolder);
    const CString local = WithBackslash(localFolder);
    // One creation serves a folder below an existing one (every folder of
    // the walk but the first) and one already there; else the whole chain.
    if (!::CreateDirectoryW(local.Left(local.GetLength() - 1), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS &&
        !CL::MyCreateDirectory(local))
        return -2;
    LONGLONG total = 0;
    CRemoteFileFind finder;
    BOOL more = finder.FindFile(remote + u"*.*");
    while (more) {
        // Between files as between blocks: a stop ends the walk here.
        if (CopyStopAsked()) {
            total = REMOTE_COPY_STOPPED;
            break;
        }
        more = finder.FindNextFile();
        if (finder.IsDots())
            continue;
        const CString name = finder.GetFileName();
        if (name.IsEmpty())
            continue;
        LONGLONG result = 0;
        if (finder.IsDirectory()) {
            BYTE kind = 0;
            if (mask != 0xFFFFFFFF && RemoteGetRegFromTwoCanalData(remote + name + u"\\TwoCanalSetup.ini", kind) &&
                (kind == 255 || kind >= 32 || !(mask & (1u << kind))))
                continue;
            result = RemoteCopyFolder(remote + name, local + name, disposition, patternCount, patterns, mask,
                                      progress);
        } else {
            if (!CopyNameSelected(name, patternCount, patterns))
                continue;
            if (progress) {
                progress->SetWindowText(name);
                progress->Invalidate();
                ::Sleep(10);
            }
            result = LONGLONG(RemoteFileToLocal(remote + name, local + name, disposition, true, progress));
        }
        if (result < 0) {
            total = result;
            break;
        }
        total += result;
    }
    finder.Close();
    // A folder that received bytes is not empty; only others are tried.
    if (total <= 0)
        ::RemoveDirectoryW(local.Left(local.GetLength() - 1));
    return total;
}
