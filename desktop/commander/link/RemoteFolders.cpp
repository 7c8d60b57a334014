// Remote storage roots, folder statistics and folder copies.
#include "RemoteFolders.h"

#include "RemoteFileFind.h"
#include "RemoteLink.h"

#include "ArchiveCopy.h"
#include "CL.h"
#include "CopyRules.h"
#include "TreeWalk.h"

#include <platform/wnd.h>

#include <algorithm>
#include <vector>

namespace {

// A null or empty folder becomes "\", the root; a path that already ends in a backslash is left as
// it is.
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
        // The answer tells whether another entry follows, so the entry just made current is still
        // handled when it is FALSE. Testing it before the body would lose the last root.
        more = finder.FindNextFile();
        const CString name = finder.GetFileName();
        if (name.IsEmpty() || name.CompareNoCase(u"Network") == 0 || name.CompareNoCase(u"FlashDisk") == 0)
            continue;
        // Windows CE marks a mounted storage card by the directory and temporary attributes
        // together; an ordinary folder has only the first. "SD_Card" is added as "\SD_Card".
        if (finder.MatchesMask(FILE_ATTRIBUTE_DIRECTORY) && finder.MatchesMask(FILE_ATTRIBUTE_TEMPORARY))
            roots.Add(u"\\" + name);
    }
    finder.Close();
}

namespace {

// Bounds the recursion of FromCaches. The folder asked for has depth 0; at depth 65 a folder's own
// cache is still read, but its subfolders are no longer listed.
constexpr int kMaxCacheDepth = 64;

// The two sources differ only in how they read a cache and list subfolders, so FromCaches sums an
// instrument and a card by the same rules.
class CRemoteFolderCaches : public CFolderCaches {
public:
    bool Read(const CString& cachePath, tagFolderParam& cache) const override {
        return ReadRemoteIniFile(cachePath, &cache, sizeof cache, true);
    }
    std::vector<CString> Subfolders(const CString& folder) const override {
        std::vector<CString> names;
        CRemoteFileFind finder;
        BOOL more = finder.FindFile(WithBackslash(folder) + u"*.*");
        while (more) {
            more = finder.FindNextFile();
            // The dot entries must go: following them would lead the walk back into the same
            // folder or its parent.
            if (finder.IsDirectory() && !finder.IsDots())
                names.push_back(finder.GetFileName());
        }
        finder.Close();
        return names;
    }
};

// A card's folders are read, never written: the caches are the instrument's.
class CLocalFolderCaches : public CFolderCaches {
public:
    bool Read(const CString& cachePath, tagFolderParam& cache) const override {
        return CL::ReadIniFileFullFN(cachePath, &cache, sizeof cache, true);
    }
    std::vector<CString> Subfolders(const CString& folder) const override {
        return LocalSessionSource().Subfolders(folder);
    }
};

// A folder's own cache stands for everything below it and ends the descent there, so nothing is
// counted twice. Without one the subfolders are asked: caches of 100 and 250 bytes in two of them
// give 350. The return value covers this folder only, while totals keeps growing over the whole
// walk and must be cleared by whoever starts it.
DWORD FromCaches(const CString& folder, tagFolderParam& totals, const CFolderCaches& caches, int depth) {
    const CString f = WithBackslash(folder);
    tagFolderParam cache{};
    if (caches.Read(f + u"FolderParam.ttt", cache)) {
        DWORD bytes = 0;
        for (int k = 0; k < FOLDER_PARAM_KINDS; ++k) {
            totals.kind[k].uCount += cache.kind[k].uCount;
            totals.kind[k].uBytes += cache.kind[k].uBytes;
            bytes += cache.kind[k].uBytes;
        }
        return bytes;
    }
    if (depth > kMaxCacheDepth)
        return 0;
    DWORD bytes = 0;
    for (const CString& name : caches.Subfolders(f))
        bytes += FromCaches(f + name, totals, caches, depth + 1);
    return bytes;
}

} // namespace

DWORD FolderParamFromCaches(LPCTSTR folder, tagFolderParam& totals, const CFolderCaches& caches) {
    return FromCaches(CString(folder ? folder : u""), totals, caches, 0);
}

// When the caches tell of no bytes it returns before the session count is touched, so the caller's
// own starting value stays in it.
DWORD FilesLengthFromCaches(LPCTSTR folder, int* sessions, DWORD mask, const CFolderCaches& caches) {
    tagFolderParam totals{};
    totals.uMaxKind = 12;
    if (FolderParamFromCaches(folder, totals, caches) == 0)
        return 0;
    DWORD bytes = 0;
    if (sessions)
        *sessions = 0;
    // Nothing in the walk changes uMaxKind, so kinds above 12 are not reported even where a cache
    // holds them; the second bound keeps the index inside the array.
    const DWORD last = std::min<DWORD>(totals.uMaxKind, FOLDER_PARAM_KINDS - 1);
    for (DWORD k = 0; k <= last; ++k) {
        // Bit k stands for kind k: a mask of 5 takes kinds 0 and 2. The all-ones mask is tested
        // apart and skips the bit test.
        if (mask != 0xFFFFFFFF && !(mask & (1u << k)))
            continue;
        bytes += totals.kind[k].uBytes;
        if (sessions)
            *sessions += int(totals.kind[k].uCount);
    }
    return bytes;
}

const CFolderCaches& RemoteFolderCaches() {
    // One shared object without state, living to the end of the program, so the reference may be
    // kept, as SessionsNotFiledLeftOut does.
    static const CRemoteFolderCaches caches;
    return caches;
}

const CFolderCaches& LocalFolderCaches() {
    static const CLocalFolderCaches caches;
    return caches;
}

DWORD GetFolderParam(LPCTSTR remoteFolder, tagFolderParam& totals) {
    if (!RapiConnected())
        return 0;
    return FolderParamFromCaches(remoteFolder, totals, RemoteFolderCaches());
}

// Needs no link check of its own: ReadRemoteFile gives nothing while the link is down, so no cache
// can be read and the sum is 0.
DWORD RemoteGetFilesLength(LPCTSTR remoteFolder, int* sessions, DWORD mask) {
    return FilesLengthFromCaches(remoteFolder, sessions, mask, RemoteFolderCaches());
}

DWORD CardFilesLength(LPCTSTR folder, int* sessions, DWORD mask) {
    return FilesLengthReadOnly(folder, sessions, mask);
}

bool SessionNotFiled(const CString& folder, const CFolderCaches& caches) {
    tagFolderParam cache{};
    // The name is tested first, so a cache is asked for only where the folder is a session. A
    // cache of the wrong size counts as none, because the reads are exact.
    return CL::PathIsSeance(folder) && !caches.Read(WithBackslash(folder) + u"FolderParam.ttt", cache);
}

// The returned function holds a reference to caches, which must outlive it. Empty text means that
// the folder is copied.
CopyLeftOut SessionsNotFiledLeftOut(const CFolderCaches& caches) {
    return [&caches](const CString& folder) {
        return SessionNotFiled(folder, caches) ? CString(SESSION_NOT_FILED_TEXT) : CString();
    };
}

namespace {

// Returns the bytes copied, or a negative code that each level hands up unchanged, which ends the
// whole walk. The parameter below is the path from the copied folder down to this one, with its
// final backslash: for a file x.dat in sub-folder A it is "A\", so failed receives "A\x.dat".
LONGLONG RemoteCopyTree(const CString& remoteFolder, const CString& localFolder, DWORD disposition, int patternCount,
                        const CStringArray& patterns, DWORD mask, CWnd* progress, const CString& below,
                        CStringArray* failed, const CopyLeftOut& leftOut) {
    const CString remote = WithBackslash(remoteFolder);
    const CString local = WithBackslash(localFolder);
    // One creation serves a folder below an existing one (every folder of
    // the walk but the first) and one already there; else the whole chain.
    if (!::CreateDirectoryW(local.Left(local.GetLength() - 1), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS &&
        !CL::MyCreateDirectory(local))
        return -2;
    // The folder's entries first: the parts that copies of the files this
    // pass writes, killed earlier, left beside them go before any is written.
    struct RemoteEntry {
        CString name;
        bool folder;
    };
    // The listing is finished and its search closed before anything is copied, so the recursion
    // does not hold one open remote search for each level.
    std::vector<RemoteEntry> entries;
    std::vector<CString> written;
    CRemoteFileFind finder;
    BOOL more = finder.FindFile(remote + u"*.*");
    while (more) {
        more = finder.FindNextFile();
        const CString name = finder.GetFileName();
        if (finder.IsDots() || name.IsEmpty())
            continue;
        entries.push_back({name, finder.IsDirectory() != FALSE});
        // These are the conditions under which the loop below copies a file; a change to one must
        // be made in both, or leftover parts are looked for under the wrong names.
        if (!entries.back().folder && CopyNameSelected(name, patternCount, patterns) && !UncopyableName(name))
            written.push_back(name);
    }
    finder.Close();
    if (!written.empty())
        RemoveLeftCopyParts(local, WritesNames(written));
    LONGLONG total = 0;
    for (const RemoteEntry& entry : entries) {
        // Between files as between blocks: a stop ends the walk here.
        if (CopyStopAsked()) {
            // The code replaces the sum, so the bytes already copied are not told to the caller;
            // the files themselves stay.
            total = REMOTE_COPY_STOPPED;
            break;
        }
        const CString& name = entry.name;
        const bool folder = entry.folder;
        LONGLONG result = 0;
        if (folder) {
            BYTE kind = 0;
            // The setup file is read only when a mask limits the kinds. A folder where it cannot
            // be read is not skipped, so the folders between the root and the sessions are still
            // walked. With mask 4 a session of kind 2 is copied and one of kind 3 is not; kinds
            // from 32 up are refused before the shift, which 32 bits could not hold.
            if (mask != 0xFFFFFFFF && RemoteGetRegFromTwoCanalData(remote + name + u"\\TwoCanalSetup.ini", kind) &&
                (kind == 255 || kind >= 32 || !(mask & (1u << kind))))
                continue;
            // A name that cannot be carried as it is (two may become one), or
            // a local folder that is a link (never written through), stays
            // where it is and is named.
            if (UncopyableName(name) || treewalk::IsLink(local + name)) {
                if (failed)
                    failed->Add(below + name + u"\\");
                continue;
            }
            if (FolderLeftOut(leftOut, remote + name, below + name, failed))
                continue;
            result = RemoteCopyTree(remote + name, local + name, disposition, patternCount, patterns, mask, progress,
                                    below + name + u"\\", failed, leftOut);
        } else {
            if (!CopyNameSelected(name, patternCount, patterns))
                continue;
            if (progress) {
                // RemoteFileToLocal takes this caption as the base to which it adds its
                // percentages.
                progress->SetWindowText(name);
                progress->Invalidate();
                ::Sleep(10);
            }
            if (UncopyableName(name)) {
                if (failed)
                    failed->Add(below + name);
                continue;
            }
            // A file that fails returns 0, not a negative value, so it adds nothing and the walk
            // goes on with the next entry.
            result = LONGLONG(RemoteFileToLocal(remote + name, local + name, disposition, true, progress));
            // The last file of the walk stopped is a stopped walk too.
            if (result == 0 && CopyStopAsked()) {
                total = REMOTE_COPY_STOPPED;
                break;
            }
        }
        if (result < 0) {
            total = result;
            break;
        }
        total += result;
    }
    // A folder that received bytes is not empty; only others are tried.
    if (total <= 0)
        ::RemoveDirectoryW(local.Left(local.GetLength() - 1));
    return total;
}

} // namespace

// The mask and leftOut are applied to sub-folders only: a session folder passed here directly is
// copied without asking either.
LONGLONG RemoteCopyFolder(LPCTSTR remoteFolder, LPCTSTR localFolder, DWORD disposition, int patternCount,
                          const CStringArray& patterns, DWORD mask, CWnd* progress, CStringArray* failed,
                          const CopyLeftOut& leftOut) {
    if (!RapiConnected())
        return 0;
    return RemoteCopyTree(CString(remoteFolder ? remoteFolder : u""), CString(localFolder ? localFolder : u""),
                          disposition, patternCount, patterns, mask, progress, CString(), failed, leftOut);
}
