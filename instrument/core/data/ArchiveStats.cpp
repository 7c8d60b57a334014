// Totals of the archive per registration kind, cached in "FolderParam.ttt"
// in every folder; the uncached walk; the folder copy with its filters.
// No walk follows a symbolic link.
#include "CL.h"
#include "CopyRules.h"
#include "DataD.h"
#include "ArchiveCopy.h"
#include "RecordingFolder.h"
#include "TreeWalk.h"

#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/ui.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr TCHAR kCacheName[] = u"FolderParam.ttt";
constexpr TCHAR kSetupName[] = u"TwoCanalSetup.ini";
constexpr int kMaxDepth = 64;

#ifdef Q5_DESKTOP
constexpr TCHAR kArchiveMarker[] = u"Q5ARCHIVE\\";
#else
constexpr TCHAR kArchiveMarker[] = u"DATA\\";
#endif

struct Entry {
    CString name;
    DWORD length;
    bool folder;
};

CString WithBackslashUnlessEmpty(const CString& folder) {
    CString f = folder;
    if (!f.IsEmpty() && f[f.GetLength() - 1] != u'\\')
        f += u'\\';
    return f;
}

// The entries of a folder other than links and names beginning with ".";
// false when the folder cannot be listed. A copy (uncopyableToo) still gets
// the names beginning with "." that it cannot carry ("..\\x"), so that it
// names them as the link's copy does.
bool ListFolder(const CString& folder, std::vector<Entry>& entries, bool uncopyableToo = false) {
    entries.clear();
    std::vector<WIN32_FIND_DATAW> found;
    if (!treewalk::List(folder, u"*.*", found))
        return false;
    for (const WIN32_FIND_DATAW& fd : found) {
        const treewalk::Kind kind = treewalk::KindOf(fd);
        if ((fd.cFileName[0] == u'.' && !(uncopyableToo && UncopyableName(CString(fd.cFileName)))) ||
            kind == treewalk::Kind::Link)
            continue;
        entries.push_back({CString(fd.cFileName), fd.nFileSizeLow, kind == treewalk::Kind::Folder});
    }
    return true;
}

bool Excluded(const CString& name, int count, const CString* names) {
    CString upper = name;
    upper.MakeUpper();
    for (int i = 0; names && i < count; ++i)
        if (!names[i].IsEmpty() && upper.Find(names[i]) >= 0)
            return true;
    return false;
}

// Whether a walk or copy enters a sub-folder for the kind mask: every kind
// for 0xFFFFFFFF, folders without a set-up, and the selected kinds below 32.
bool KindSelected(const CString& folder, DWORD mask) {
    if (mask == 0xFFFFFFFF)
        return true;
    BYTE kind = 255;
    if (!CL::GetRegFromTwoCanalData(WithBackslashUnlessEmpty(folder) + kSetupName, kind))
        return true;
    return kind != 255 && kind < 32 && (mask & (1u << kind));
}

// The part of the path up to and including the archive marker; empty when
// the path holds none.
CString ArchiveRoot(const CString& path) {
    CString upper = path;
    upper.MakeUpper();
    int at = upper.Find(kArchiveMarker);
    if (at < 0)
        return CString();
    return path.Left(at + int(std::char_traits<TCHAR>::length(kArchiveMarker)));
}

// A folder below the archive root (never the root itself nor a folder outside).
bool InsideArchive(const CString& folder) {
    CString root = ArchiveRoot(WithBackslashUnlessEmpty(folder));
    return !root.IsEmpty() && WithBackslashUnlessEmpty(folder).GetLength() > root.GetLength();
}

// Removes the parents of a removed folder that became empty, up to (not
// including) the archive root.
void RemoveEmptyParents(const CString& folder) {
    CString p = folder;
    if (p.GetLength() > 1 && p[p.GetLength() - 1] == u'\\')
        p.Truncate(p.GetLength() - 1);
    for (int cut = p.ReverseFind(u'\\'); cut > 0; cut = p.ReverseFind(u'\\')) {
        p.Truncate(cut);
        if (!InsideArchive(p) || !::RemoveDirectoryW(p))
            break;
    }
}

// A cache written before its folder last changed (an entry added, removed or
// renamed there, as when sessions are copied in from outside) is stale: it
// is not believed, and (when the archive is written) the caches above it,
// which summed it, go too. One whose times cannot be read is believed, as
// before.
bool CacheBelieved(const CString& f, bool store) {
    WIN32_FILE_ATTRIBUTE_DATA folder{}, cache{};
    if (!::GetFileAttributesExW(f.Left(f.GetLength() - 1), GetFileExInfoStandard, &folder) ||
        !::GetFileAttributesExW(f + kCacheName, GetFileExInfoStandard, &cache))
        return true;
    if (::CompareFileTime(&cache.ftLastWriteTime, &folder.ftLastWriteTime) >= 0)
        return true;
    // As a refresh of the folder does: its own cache and those on the path up.
    if (store && !ArchiveRoot(f).IsEmpty())
        CL::MyDeleteFiles(f.Left(f.GetLength() - 1), kCacheName);
    return false;
}

bool CacheWriteTime(const CString& f, FILETIME& time) {
    WIN32_FILE_ATTRIBUTE_DATA cache{};
    if (!::GetFileAttributesExW(f + kCacheName, GetFileExInfoStandard, &cache))
        return false;
    time = cache.ftLastWriteTime;
    return true;
}

// A tree this program only reads (a card) keeps the caches its instrument
// left, and a session the instrument never filed (its recording cut short)
// is in none of them: it made its day newer than the day's cache, but not
// the month or the root. So a card's cache above the days is believed only
// when every cache it summed, down to the days, is believed too and not
// newer than it (each is written after those below it): every level then
// counts what the level below offers.
bool SummedCachesBelieved(const CString& f, int depth) {
    FILETIME own{};
    if (depth > kMaxDepth || !CacheWriteTime(f, own))
        return false;
    std::vector<WIN32_FIND_DATAW> found;
    treewalk::List(f, u"*.*", found);
    for (const WIN32_FIND_DATAW& fd : found) {
        if (fd.cFileName[0] == u'.' || treewalk::KindOf(fd) != treewalk::Kind::Folder)
            continue;
        const CString sub = f + fd.cFileName + u"\\";
        if (CL::PathIsSeance(sub))
            continue;
        FILETIME below{};
        if (!CacheWriteTime(sub, below) || ::CompareFileTime(&below, &own) > 0 || !CacheBelieved(sub, false) ||
            !SummedCachesBelieved(sub, depth + 1))
            return false;
    }
    return true;
}

// Reads a folder's cache: true when the file holds exactly the record. One
// read of a byte more than the record tells a file of another length, and
// the cache may be deleted while it is read (as a refresh elsewhere does).
bool ReadFolderCache(const CString& path, tagFolderParam& record) {
    HANDLE h = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BYTE bytes[sizeof record + 1];
    DWORD got = 0;
    const bool whole = ::ReadFile(h, bytes, sizeof bytes, &got, nullptr) && got == sizeof record;
    ::CloseHandle(h);
    if (whole)
        std::memcpy(&record, bytes, sizeof record);
    return whole;
}

// The archives (by their root) whose cache could not be written and that
// were told so: a folder listing walks the archive several times, and one
// box names the archive; once a cache there is written again, the next
// failure is told again.
std::mutex s_cacheRefusalsLock;
std::set<std::string> s_cacheRefusalsTold;

// Writes a folder's cache. A cache that cannot be written leaves the totals
// right; it is told once per archive, naming its folder. One that another
// program holds open at this moment (another commander walking the same
// archive writes the same totals) is left to it, untold: a walk that finds
// no cache writes it again.
void StoreFolderCache(const CString& f, const tagFolderParam& record) {
    DWORD error = 0;
    const bool saved = CL::SaveIniFileFullFN(f + kCacheName, &record, sizeof record, &error);
    if (!saved && (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION))
        return;
    if (saved) {
        std::lock_guard<std::mutex> guard(s_cacheRefusalsLock);
        if (s_cacheRefusalsTold.empty())
            return;
    }
    CString archive = ArchiveRoot(f);
    if (archive.IsEmpty())
        archive = f;
    // The archive as the system names it: one whatever case the path took.
    const std::string key = q5::MapPath(std::u16string_view(archive.GetString()));
    {
        std::lock_guard<std::mutex> guard(s_cacheRefusalsLock);
        if (saved) {
            s_cacheRefusalsTold.erase(key);
            return;
        }
        if (!s_cacheRefusalsTold.insert(key).second)
            return;
    }
    CFileException e(CFileException::OsErrorToException(LONG(error)), LONG(error), archive);
    CL::ExceptionMessage(&e, archive);
}

std::mutex s_cacheMissHookLock;
FolderCacheMissHook s_cacheMissHook;

// store false: a tree this program only reads (a card in a reader) is
// counted the same way, and nothing in it is written, deleted or removed.
DWORD FoldersParam(const CString& folder, tagFolderParam* totals, bool removeEmpty, int count, const CString* names,
                   int depth, bool store = true) {
    const CString f = WithBackslashUnlessEmpty(folder);
    // A folder being recorded, and those above it, are counted as they stand
    // and kept: no cache is read or stored there, nothing is removed.
    const bool recording = HoldsRecordingFolder(f);
    removeEmpty = removeEmpty && store;
    tagFolderParam cached;
    // Only a cache that was read is looked at for its age, and only above
    // the sessions: a listing of a day reads one cache per session, and a
    // session's own files change only through the operations that refresh.
    const auto believed = [&] {
        return CL::PathIsSeance(f) || (CacheBelieved(f, store) && (store || SummedCachesBelieved(f, depth)));
    };
    const auto fromCache = [&] {
        DWORD sum = 0;
        for (int k = 0; k < FOLDER_PARAM_KINDS; ++k) {
            totals->kind[k].uCount += cached.kind[k].uCount;
            totals->kind[k].uBytes += cached.kind[k].uBytes;
            sum += cached.kind[k].uBytes;
        }
        return sum;
    };
    const bool cacheRead = !recording && ReadFolderCache(f + kCacheName, cached);
    if (cacheRead && believed())
        return fromCache();
    if (depth > kMaxDepth)
        return 0;
    // No cache there when looked for (a folder being recorded has none).
    const bool missed = !cacheRead && !recording;
    if (missed) {
        FolderCacheMissHook hook;
        {
            std::lock_guard<std::mutex> guard(s_cacheMissHookLock);
            hook = s_cacheMissHook;
        }
        if (hook)
            hook(f);
    }
    tagFolderParam local{};
    local.uMaxKind = totals->uMaxKind;
    int kind = FOLDER_PARAM_KINDS - 1;
    DWORD total = 0;
    bool subFolders = false;
    std::vector<Entry> entries;
    ListFolder(f, entries);
    // A whole cache listed now was written meanwhile by another program
    // walking the same archive (another commander): it is the folder's
    // totals, not a file of its session. One of another length is counted
    // as the file it is.
    if (missed)
        for (const Entry& e : entries)
            if (!e.folder && e.length == sizeof cached && e.name.CompareNoCase(kCacheName) == 0 &&
                ReadFolderCache(f + kCacheName, cached) && believed())
                return fromCache();
    for (const Entry& e : entries) {
        if (!e.folder) {
            total += e.length;
            BYTE k = 255;
            if (e.name.CompareNoCase(kSetupName) == 0 && CL::GetRegFromTwoCanalData(f + e.name, k))
                kind = k > 12 ? 12 : k;
            continue;
        }
        subFolders = true;
        if (Excluded(e.name, count, names))
            continue;
        total += FoldersParam(f + e.name, &local, removeEmpty, count, names, depth + 1, store);
    }
    if (total != 0) {
        if (!subFolders) {
            // Sessions of unknown kind are deleted only inside the archive.
            if (removeEmpty && kind == 12 && !recording && InsideArchive(f)) {
                CL::RemoveDir(f);
                RemoveEmptyParents(f);
                return 0;
            }
            local.kind[kind].uCount += 1;
            local.kind[kind].uBytes = total;
        }
        if (!recording && store)
            StoreFolderCache(f, local);
        for (int k = 0; k < FOLDER_PARAM_KINDS; ++k) {
            totals->kind[k].uCount += local.kind[k].uCount;
            totals->kind[k].uBytes += local.kind[k].uBytes;
        }
    } else if (removeEmpty && !recording) {
        CString p = f.Left(f.GetLength() - 1);
        ::RemoveDirectoryW(p);
    }
    return total;
}

void DeleteCachesBelow(const CString& folder, int depth) {
    if (depth > kMaxDepth)
        return;
    const CString f = WithBackslashUnlessEmpty(folder);
    std::vector<Entry> entries;
    ListFolder(f, entries);
    for (const Entry& e : entries) {
        if (e.folder)
            DeleteCachesBelow(f + e.name, depth + 1);
        else if (e.name.CompareNoCase(kCacheName) == 0) {
            ::SetFileAttributesW(f + e.name, FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(f + e.name);
        }
    }
}

DWORD FilesLengthOld(const CString& folder, int* sessions, int count, const CString* names, DWORD mask, int depth) {
    if (depth > kMaxDepth)
        return 0;
    const CString f = WithBackslashUnlessEmpty(folder);
    DWORD total = 0;
    bool visited = false;
    bool unselected = false;
    std::vector<Entry> entries;
    ListFolder(f, entries);
    for (const Entry& e : entries) {
        if (!e.folder) {
            total += e.length;
            continue;
        }
        if (Excluded(e.name, count, names))
            continue;
        if (!KindSelected(f + e.name, mask)) {
            unselected = true;
            continue;
        }
        visited = true;
        total += FilesLengthOld(f + e.name, sessions, count, names, mask, depth + 1);
    }
    if (sessions && !visited && !unselected)
        ++*sessions;
    return total;
}

bool SamePath(const CString& a, const CString& b) {
    return WithBackslashUnlessEmpty(a).CompareNoCase(WithBackslashUnlessEmpty(b)) == 0;
}

int CopyTree(const CString& source, const CString& destination, int mode, const CStringArray& names, DWORD mask,
             CWnd* progress, const CString& top, int depth, const CString& below, CStringArray* failed,
             const CopyLeftOut& leftOut) {
    const CString s = WithBackslashUnlessEmpty(source);
    const CString d = WithBackslashUnlessEmpty(destination);
    if (!CL::FolderExists(s) || treewalk::IsLink(s))
        return -1;
    // Nothing is written through a link in the destination either.
    if (depth > 0 && treewalk::IsLink(d)) {
        if (failed)
            failed->Add(below);
        return -1;
    }
    if (depth > kMaxDepth)
        return 0;
    std::vector<Entry> entries;
    if (!ListFolder(s, entries, true))
        return 0;
    // One creation serves a folder below an existing one or one already there.
    if (!::CreateDirectoryW(d.Left(d.GetLength() - 1), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        CL::MyCreateDirectory(d);
    // What copies of the files this pass writes here, killed earlier, left
    // beside them goes first; nothing else of the folder's.
    std::vector<CString> written;
    for (const Entry& e : entries)
        if (!e.folder && CopyNameSelected(e.name, mode, names) && !UncopyableName(e.name))
            written.push_back(e.name);
    if (!written.empty())
        RemoveLeftCopyParts(d, WritesNames(written));
    for (const Entry& e : entries) {
        // A stop asked between files ends the copy (CopyStopAsked).
        if (CopyStopAsked()) {
            ::RemoveDirectoryW(d.Left(d.GetLength() - 1));
            return COPY_STOPPED;
        }
        const CString from = s + e.name;
        if (e.folder) {
            // A destination inside the source is not walked.
            if (SamePath(from, top) || !KindSelected(from, mask))
                continue;
            if (UncopyableName(e.name)) {
                if (failed)
                    failed->Add(below + e.name + u"\\");
                continue;
            }
            if (FolderLeftOut(leftOut, from, below + e.name, failed))
                continue;
            if (CopyTree(from, d + e.name, mode, names, mask, progress, top, depth + 1, below + e.name + u"\\", failed,
                         leftOut) == COPY_STOPPED) {
                ::RemoveDirectoryW(d.Left(d.GetLength() - 1));
                return COPY_STOPPED;
            }
            continue;
        }
        if (!CopyNameSelected(e.name, mode, names))
            continue;
        if (progress) {
            progress->SetWindowText(e.name);
            progress->RedrawWindow();
            ::Sleep(10);
        }
        if (UncopyableName(e.name)) {
            if (failed)
                failed->Add(below + e.name);
            continue;
        }
        // A link in the destination is replaced by the copy, never written through.
        if (treewalk::IsLink(d + e.name))
            treewalk::DeleteLink(d + e.name);
        if (!CopyFileThroughPart(from, d + e.name) && failed)
            failed->Add(below + e.name);
    }
    ::RemoveDirectoryW(d.Left(d.GetLength() - 1));
    return 1;
}

int CopyFolderTold(LPCTSTR source, LPCTSTR destination, int mode, const CStringArray& names, DWORD mask,
                   CWnd* progress, CStringArray* failed, const CopyLeftOut& leftOut) {
    const CString s = WithBackslashUnlessEmpty(CString(source ? source : u""));
    const CString d = WithBackslashUnlessEmpty(CString(destination ? destination : u""));
    if (s.IsEmpty() || !CL::FolderExists(s))
        return -1;
    // A folder is never copied onto itself.
    if (SamePath(s, d))
        return 0;
    return CopyTree(s, d, mode, names, mask, progress, d, 0, CString(), failed, leftOut);
}

} // namespace

DWORD CDataD::GetFoldersParam(LPCTSTR folder, tagFolderParam* totals, bool removeEmpty, int count,
                              const CString* names) {
    if (!folder || !totals)
        return 0;
    return FoldersParam(CString(folder), totals, removeEmpty, count, names, 0);
}

void CDataD::RefreshAfterChanging(CString& path, bool removeEmpty, int count, const CString* names) {
    const CString root = ArchiveRoot(path);
    if (root.IsEmpty() || treewalk::IsLink(path))
        return;
    CL::MyDeleteFiles(path, kCacheName);
    DeleteCachesBelow(path, 0);
    tagFolderParam totals{};
    totals.uMaxKind = FOLDER_PARAM_KINDS - 1;
    FoldersParam(root, &totals, removeEmpty, count, names, 0);
}

namespace {

DWORD KindFilesLength(LPCTSTR folder, int* sessions, DWORD mask, bool store) {
    tagFolderParam totals{};
    totals.uMaxKind = FOLDER_PARAM_KINDS - 1;
    if (!folder || FoldersParam(CString(folder), &totals, false, 0, nullptr, 0, store) == 0)
        return 0;
    DWORD bytes = 0;
    int found = 0;
    for (int k = 0; k < FOLDER_PARAM_KINDS; ++k) {
        if (mask != 0xFFFFFFFF && !(mask & (1u << k)))
            continue;
        bytes += totals.kind[k].uBytes;
        found += int(totals.kind[k].uCount);
    }
    if (sessions)
        *sessions = found;
    return bytes;
}

} // namespace

void SetFolderCacheMissHook(FolderCacheMissHook hook) {
    std::lock_guard<std::mutex> guard(s_cacheMissHookLock);
    s_cacheMissHook = std::move(hook);
}

DWORD CDataD::GetFilesLengthNew(LPCTSTR folder, int* sessions, DWORD mask) {
    return KindFilesLength(folder, sessions, mask, true);
}

DWORD FilesLengthReadOnly(LPCTSTR folder, int* sessions, DWORD mask) {
    return KindFilesLength(folder, sessions, mask, false);
}

DWORD CDataD::GetFilesLengthOld(LPCTSTR folder, int* sessions, int count, const CString* names, DWORD mask) {
    if (!folder)
        return 0;
    return FilesLengthOld(CString(folder), sessions, count, names, mask, 0);
}

int CDataD::CopyFolder(LPCTSTR source, LPCTSTR destination, int mode, const CStringArray& names, DWORD mask,
                       CWnd* progress) {
    return CopyFolderTold(source, destination, mode, names, mask, progress, nullptr, {});
}

int CopyFolderTellingFailures(LPCTSTR source, LPCTSTR destination, int mode, const CStringArray& names, DWORD mask,
                              CWnd* progress, CStringArray& failed, const CopyLeftOut& leftOut) {
    return CopyFolderTold(source, destination, mode, names, mask, progress, &failed, leftOut);
}


