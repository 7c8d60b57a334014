// Remote write operations of the installer over the commander's link.
#include "RemoteOps.h"

#include "RemoteLink.h"

#include <platform/files.h>
#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/wnd.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace {

// The device's own error code, one of two channels asked after a failed remote call. It has to be
// read before another remote call can replace it, and Connected must have found the entry point
// first.
DWORD LastError() {
    return RapiCall<PFN_CeGetLastError>(RAPI_CeGetLastError)();
}

// The second channel: the error of the link itself. A call can fail here while the device's code
// is 0, so the error checks below look at both.
DWORD LinkError() {
    return DWORD(RapiCall<PFN_CeRapiGetError>(RAPI_CeRapiGetError)());
}

bool Any(DWORD code, std::initializer_list<DWORD> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// After a failed call: true when both error channels hold only the codes
// given, else the first offending code is reported and false.
bool Tolerated(const CString& path, std::initializer_list<DWORD> last, std::initializer_list<DWORD> link) {
    // The device's code is judged first, and the link is asked only when that code is tolerated.
    // One failure therefore shows one box at most, and the "Remote Error" prefix marks the link as
    // its source.
    const DWORD l = LastError();
    if (!Any(l, last)) {
        MyFormatMessage(l, path);
        return false;
    }
    const DWORD r = LinkError();
    if (!Any(r, link)) {
        MyFormatMessage(r, CString(u"Remote Error ") + path);
        return false;
    }
    return true;
}

// A path longer than the platform takes is refused, never cut.
bool Fits(const CString& path) {
    if (PathFits(path))
        return true;
    MyFormatMessage(ERROR_FILENAME_EXCED_RANGE, path);
    return false;
}

CString WithSlash(LPCTSTR folder) {
    CString text = folder ? folder : u"";
    // Right(1) of an empty text is empty, so a null or empty folder becomes "\", the root. The
    // path functions below rely on the closing backslash when they append a name or "*.*".
    if (text.Right(1) != u"\\")
        text += u"\\";
    return text;
}

CString WithoutSlash(LPCTSTR folder) {
    CString text = folder ? folder : u"";
    if (text.Right(1) == u"\\")
        text = text.Left(text.GetLength() - 1);
    return text;
}

bool IsRemoteFolder(const CE_FIND_DATA& fd) {
    return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The entries of a remote folder ("." and ".." left out). False after a
// failure of the listing other than an empty or missing folder.
bool ListRemote(const CString& folder, std::vector<CE_FIND_DATA>& out) {
    out.clear();
    CE_FIND_DATA fd{};
    HANDLE h = RapiCall<PFN_CeFindFirstFile>(RAPI_CeFindFirstFile)(folder + u"*.*", &fd);
    // A missing or empty folder answers true with an empty list, so callers that delete or count
    // treat it as nothing to do. The folder text must already end in a backslash here.
    if (h == INVALID_HANDLE_VALUE)
        return Tolerated(folder, {0, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, REMOTE_NO_MORE_FILES}, {0});
    bool ok = true;
    for (;;) {
        const std::u16string_view name(fd.cFileName);
        if (name != u"." && name != u"..")
            out.push_back(fd);
        if (!RapiCall<PFN_CeFindNextFile>(RAPI_CeFindNextFile)(h, &fd)) {
            // The end of the listing also arrives as a failed call, so the codes tell it from a
            // real error. They are read before CeFindClose, which is itself a remote call and
            // could change them.
            ok = Tolerated(folder, {0, REMOTE_NO_MORE_FILES}, {0});
            break;
        }
    }
    RapiCall<PFN_CeFindClose>(RAPI_CeFindClose)(h);
    return ok;
}

// OPEN_EXISTING keeps the in-use tests from creating the file they ask about. The result may be
// INVALID_HANDLE_VALUE; any other handle must go back through CloseRemote.
HANDLE OpenRemote(const CString& path, DWORD access, DWORD share) {
    return RapiCall<PFN_CeCreateFile>(RAPI_CeCreateFile)(path, access, share, nullptr, OPEN_EXISTING,
                                                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

void CloseRemote(HANDLE h) {
    RapiCall<PFN_CeCloseHandle>(RAPI_CeCloseHandle)(h);
}

// True when the file opens for shared reading and then for writing with no
// sharing: nobody else has it open. A file that does not even open for
// reading is in use as well.
bool NotInUse(const CString& path, bool readOnly) {
    // A read-only file would refuse the write test whoever has it open, so it gets a single read
    // open with no sharing instead. Other files are opened twice, and the first handle must be
    // closed before the second open, or the test would collide with itself.
    HANDLE h = OpenRemote(path, GENERIC_READ, readOnly ? 0 : FILE_SHARE_READ);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseRemote(h);
    if (readOnly)
        return true; // its attributes are reset before it is deleted
    h = OpenRemote(path, GENERIC_WRITE, 0);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseRemote(h);
    return true;
}

bool SetRemoteNormal(const CString& path) {
    return RapiCall<PFN_CeSetFileAttributes>(RAPI_CeSetFileAttributes)(path, FILE_ATTRIBUTE_NORMAL) != FALSE;
}

// Callers pass folders with or without the closing backslash, so it is cut here before the device
// sees the path.
bool RemoveRemoteFolder(const CString& path) {
    return RapiCall<PFN_CeRemoveDirectory>(RAPI_CeRemoveDirectory)(WithoutSlash(path)) != FALSE;
}

// The components of an instrument path as the device resolves them:
// either separator, empty and "." components dropped, blanks and dots at a
// component's end cut.
std::vector<CString> RemoteParts(const CString& path) {
    std::vector<CString> parts;
    int start = 0;
    const int n = path.GetLength();
    // The bound includes n, so an empty path makes one pass, yields an empty part and drops it.
    // "\SD_Card\\App. /x" gives "SD_Card", "App" and "x".
    while (start <= n) {
        int end = start;
        while (end < n && path[end] != u'\\' && path[end] != u'/')
            ++end;
        CString part = path.Mid(start, end - start);
        // Trimming turns "." into nothing, which drops it. ".." is exempt, because trimming would
        // erase it too; it stays as a component of its own and is not resolved against the one
        // before it.
        if (part != u"..")
            part.TrimRight(u" .");
        if (!part.IsEmpty())
            parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

// Two paths that lie within each other have the same components, so this is an equality test that
// ignores case, the kind of separator and a closing backslash.
bool KeptPath(const RemoteKeep& keep, const CString& path) {
    if (!keep.paths)
        return false;
    for (INT_PTR i = 0; i < keep.paths->GetSize(); ++i)
        if (RemotePathWithin(path, keep.paths->GetAt(i)) && RemotePathWithin(keep.paths->GetAt(i), path))
            return true;
    return false;
}

// The path lies below a kept path: the deletion never reaches there unless
// something other than the kept path's own spelling led it in.
bool InsideKeptPath(const RemoteKeep& keep, const CString& path) {
    if (!keep.paths)
        return false;
    for (INT_PTR i = 0; i < keep.paths->GetSize(); ++i)
        if (RemotePathWithin(path, keep.paths->GetAt(i)) && !RemotePathWithin(keep.paths->GetAt(i), path))
            return true;
    return false;
}

// The folder and file lists hold bare names and match at any depth, while the path list matches
// one place only. The entry's type picks the name list, so a file called like a kept folder is not
// kept by it.
bool Kept(const RemoteKeep& keep, const CE_FIND_DATA& fd, const CString& path) {
    return IsInList(IsRemoteFolder(fd) ? keep.folders : keep.files, fd.cFileName) || KeptPath(keep, path);
}

// A path kept lies in the folder (or is the folder).
bool HoldsKeptPath(const RemoteKeep& keep, const CString& folder) {
    // This looks only at the texts of the kept paths, not at the device: a kept path that does not
    // exist there still counts as held by its parent folders.
    if (!keep.paths)
        return false;
    for (INT_PTR i = 0; i < keep.paths->GetSize(); ++i)
        if (RemotePathWithin(keep.paths->GetAt(i), folder))
            return true;
    return false;
}

// A deletion asked to start at a kept path, or inside one, refuses.
bool RefuseKeptFolder(const RemoteKeep& keep, const CString& folder) {
    if (!KeptPath(keep, folder) && !InsideKeptPath(keep, folder))
        return false;
    MyFormatMessage(ERROR_ACCESS_DENIED, folder);
    return true;
}

// The deletion met what a kept path holds: it stops there and says so.
bool RefuseKeptContents(const RemoteKeep& keep, const CString& path) {
    if (!InsideKeptPath(keep, path))
        return false;
    MyFormatMessage(ERROR_ACCESS_DENIED, path);
    return true;
}

// Deletes what the folder holds but what is kept; `kept` tells whether
// anything stays in it.
bool RemoveContents(const CString& folderText, const RemoteKeep& keep, CWnd* window, bool& kept) {
    kept = false;
    const CString folder = WithSlash(folderText);
    std::vector<CE_FIND_DATA> entries;
    if (!ListRemote(folder, entries))
        return false;
    // The check pass: every file of this folder must be free before any goes.
    for (const CE_FIND_DATA& fd : entries) {
        const CString path = folder + fd.cFileName;
        if (KeptPath(keep, path))
            continue;
        if (RefuseKeptContents(keep, path))
            return false;
        // Subfolders are not looked into here. Each gets its own check pass when the second loop
        // enters it, so files of this folder may already be gone when a file deeper down turns out
        // to be in use.
        if (IsRemoteFolder(fd))
            continue;
        if (!Fits(path))
            return false;
        // The attributes are reset first because NotInUse opens the file for writing, which a
        // read-only file would refuse. That is also why it is told the file is not read-only.
        if (!SetRemoteNormal(path) || !NotInUse(path, false))
            return false;
    }
    for (const CE_FIND_DATA& fd : entries) {
        const CString path = folder + fd.cFileName;
        if (Kept(keep, fd, path)) {
            kept = true;
            continue;
        }
        if (!Fits(path))
            return false;
        if (IsRemoteFolder(fd)) {
            bool below = false;
            if (!RemoveContents(path, keep, window, below))
                return false;
            // Something kept below means this folder must stay, and setting the flag here passes
            // that on to the caller. Every folder on the way up to the start is thus left standing
            // without a removal being tried.
            if (below) {
                kept = true; // left non-empty on purpose
                continue;
            }
            bool removed = RemoveRemoteFolder(path);
            // "Not empty" after a successful emptying means that entries turned up or lingered, so
            // the folder is emptied and removed again. The code may come through either channel,
            // hence the same step follows for the link's error; at most two repeats are made.
            if (!removed && LastError() == REMOTE_DIR_NOT_EMPTY) {
                if (!RemoveContents(path, keep, window, below))
                    return false;
                removed = RemoveRemoteFolder(path);
            }
            if (!removed && LinkError() == REMOTE_DIR_NOT_EMPTY) {
                if (!RemoveContents(path, keep, window, below))
                    return false;
                removed = RemoveRemoteFolder(path);
            }
            if (!removed)
                return false;
        } else {
            ShowProgress(window, CString(u"Удаление ") + fd.cFileName);
            // Only 0 counts as failure. RemoteDeleteFile's 10 and 20 let the deletion go on.
            if (!SetRemoteNormal(path) || RemoteDeleteFile(path) == 0)
                return false;
        }
    }
    return true;
}

// The look-ahead for a deletion: it walks the same tree with the same keep rules, but only opens
// and closes files and changes no attributes. It stops at the first file in use and tells which
// one. The sizes of the free files are added to the caller's counter across all levels.
bool FilesFree(const CString& folderText, const RemoteKeep& keep, std::uint64_t& bytes) {
    const CString folder = WithSlash(folderText);
    std::vector<CE_FIND_DATA> entries;
    if (!ListRemote(folder, entries))
        return false;
    for (const CE_FIND_DATA& fd : entries) {
        const CString path = folder + fd.cFileName;
        if (Kept(keep, fd, path))
            continue;
        if (!Fits(path) || RefuseKeptContents(keep, path))
            return false;
        if (IsRemoteFolder(fd)) {
            // The same counter goes down the recursion, so sizes from subfolders add up in it
            // without being returned.
            if (!FilesFree(path, keep, bytes))
                return false;
        } else if (!NotInUse(path, (fd.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)) {
            const DWORD last = LastError();
            // MyFormatMessage shows nothing for code 0, so a sharing violation stands in when the
            // device gave no reason. Otherwise the failure would pass silently.
            MyFormatMessage(last ? last : DWORD(ERROR_SHARING_VIOLATION), path);
            return false;
        } else {
            // The two halves form one 64-bit size: high 1 and low 5 make 4294967301 bytes.
            bytes += std::uint64_t(fd.nFileSizeHigh) << 32 | fd.nFileSizeLow;
        }
    }
    return true;
}

// After a failed creation where only new entries may be made: true when the
// device answered that something holds the name (an entry, or one it will
// not open, such as a link), which then stays as it is.
bool SomethingThere() {
    // Both codes belong to the creation that just failed, so no other remote call may come between
    // it and this test. A link error makes the answer false, because then the device's code proves
    // nothing.
    return Any(LastError(), {REMOTE_FILE_EXISTS, REMOTE_ALREADY_EXISTS, ERROR_ACCESS_DENIED}) && LinkError() == 0;
}

// A folder of the copy where only new entries may be made: enter is true
// when the device holds that folder or it was made now, false when
// something else holds its name. False after a reported failure.
bool AddOnlyFolder(const CString& path, bool& enter) {
    enter = false;
    const DWORD attributes = RapiCall<PFN_CeGetFileAttributes>(RAPI_CeGetFileAttributes)(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // A file holding the name is no failure: enter stays false, and the caller skips the local
        // folder with everything below it.
        enter = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        return true;
    }
    // Nothing the device shows: made here, unless something it does not
    // show holds the name.
    if (Any(LastError(), {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND}) && LinkError() == 0)
        enter = RapiCall<PFN_CeCreateDirectory>(RAPI_CeCreateDirectory)(path, nullptr) != FALSE;
    if (enter || SomethingThere())
        return true;
    // Tolerated has already shown a box for any non-zero code. When both channels say 0 it shows
    // none, so a general failure is reported here and false is never silent.
    if (Tolerated(path, {0}, {0}))
        MyFormatMessage(ERROR_GEN_FAILURE, path);
    return false;
}

// Runs an operation's body; an exception is told with the context and gives
// the failure result.
template <class R, class Body> R Guarded(const CString& context, R failed, Body&& body) {
    // Only platform exceptions thrown by pointer are caught, and they must be released with Delete
    // after their text is shown. Others pass through.
    try {
        return body();
    } catch (CException* e) {
        ExceptionMessage(*e, context);
        e->Delete();
        return failed;
    }
}

bool Connected() {
    // LastError and LinkError call their functions without testing them, so both entry points are
    // required up front. Each public operation that uses the link asks this before its first
    // remote call, directly or through an operation it calls.
    return RapiConnected() && RapiEntryPoint(RAPI_CeGetLastError) && RapiEntryPoint(RAPI_CeRapiGetError);
}

} // namespace

void ShowProgress(CWnd* window, const CString& text) {
    if (!window || !window->GetSafeHwnd())
        return;
    // What waits to be painted in the dialog (where a message box closed,
    // the dialog enabled again) is painted first: later it would paint over
    // the text, which no message loop paints again while the update runs.
    if (CWnd* parent = window->GetParent())
        parent->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    window->SetWindowText(text);
    window->UpdateWindow();
}

bool RemotePathWithin(const CString& path, const CString& folder) {
    // Whole components are compared, not text: "\SD_Card\App\x" lies within "\sd_card\app\", but
    // "\SD_Card\App2" does not. A path lies within itself, and a folder text without components
    // holds every path.
    const std::vector<CString> p = RemoteParts(path), f = RemoteParts(folder);
    if (p.size() < f.size())
        return false;
    for (std::size_t i = 0; i < f.size(); ++i)
        if (p[i].CompareNoCase(f[i]) != 0)
            return false;
    return true;
}

RemoteWrite RemoteWriteRule(const RemoteKeep& keep, const CString& path, bool folder) {
    // The exact paths come first because they forbid writing altogether, while a kept name still
    // allows additions.
    if (KeptPath(keep, path) || InsideKeptPath(keep, path))
        return RemoteWrite::Never;
    const std::vector<CString> parts = RemoteParts(path);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        // The last component of a file is looked up among the file names, every other one among
        // the folder names. With "Data" as a kept folder, "\SD_Card\data\a.txt" is AddOnly because
        // of its second component, even if "a.txt" is in no list.
        if (IsInList(last && !folder ? keep.files : keep.folders, parts[i]))
            return RemoteWrite::AddOnly;
    }
    return RemoteWrite::Free;
}

bool RemoteKeptTarget(const RemoteKeep& keep, const CString& path, bool folder) {
    return RemoteWriteRule(keep, path, folder) != RemoteWrite::Free;
}

bool RemoteHoldsKept(LPCTSTR folderText, const RemoteKeep& keep, bool& holds) {
    holds = false;
    if (!Connected())
        return false;
    return Guarded(u"Remove Remote Files", false, [&] {
        const CString folder = WithSlash(folderText);
        // Kept paths are compared as text first, which saves the listing and answers even when the
        // kept path is not on the device.
        if (HoldsKeptPath(keep, folder)) {
            holds = true;
            return true;
        }
        std::vector<CE_FIND_DATA> entries;
        if (!ListRemote(folder, entries))
            return false;
        for (const CE_FIND_DATA& fd : entries) {
            const CString path = folder + fd.cFileName;
            if (Kept(keep, fd, path) || InsideKeptPath(keep, path)) {
                holds = true;
                return true;
            }
            if (!Fits(path))
                return false;
            if (IsRemoteFolder(fd)) {
                // The call goes through Connected and Guarded again at each level and resets the
                // shared flag on entry. No earlier find is lost, since the search returns as soon
                // as the flag is set. After a false return the flag tells nothing.
                if (!RemoteHoldsKept(path, keep, holds))
                    return false;
                if (holds)
                    return true;
            }
        }
        return true;
    });
}

bool RemoteDirExists(LPCTSTR path) {
    if (!Connected())
        return false;
    return Guarded(CString(u"Remote Dir Exists ") + path, false, [&] {
        const CString folder = WithoutSlash(path);
        const int cut = folder.ReverseFind(u'\\');
        // For "\SD_Card" the cut is at 0, so the parent is empty and the pattern becomes "\*.*",
        // the root. The names found are joined with the parent again and compared as full paths,
        // ignoring case.
        const CString parent = cut < 0 ? CString() : folder.Left(cut);
        CE_FIND_DATA fd{};
        HANDLE h = RapiCall<PFN_CeFindFirstFile>(RAPI_CeFindFirstFile)(parent + u"\\*.*", &fd);
        // A listing that cannot start means "not there" and shows no box, so callers cannot tell a
        // failed listing from a missing folder.
        if (h == INVALID_HANDLE_VALUE)
            return false;
        bool found = false;
        do {
            if (IsRemoteFolder(fd) && (parent + u"\\" + fd.cFileName).CompareNoCase(folder) == 0) {
                found = true;
                break;
            }
        } while (RapiCall<PFN_CeFindNextFile>(RAPI_CeFindNextFile)(h, &fd));
        RapiCall<PFN_CeFindClose>(RAPI_CeFindClose)(h);
        return found;
    });
}

DWORD RemoteReadDword(LPCTSTR key, LPCTSTR value) {
    // No connection gives 0, while a key or value that cannot be read gives 0xFFFFFFFF. Callers
    // can tell the two apart, but not from a value stored with the same number.
    if (!Connected())
        return 0;
    HKEY h = nullptr;
    if (RapiCall<PFN_CeRegOpenKeyEx>(RAPI_CeRegOpenKeyEx)(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return 0xFFFFFFFF;
    BYTE buffer[260] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    const LONG read = RapiCall<PFN_CeRegQueryValueEx>(RAPI_CeRegQueryValueEx)(h, value, nullptr, &type, buffer, &size);
    RapiCall<PFN_CeRegCloseKey>(RAPI_CeRegCloseKey)(h);
    if (read != ERROR_SUCCESS)
        return 0xFFFFFFFF;
    // The lowest byte comes first: 10 02 00 00 (hex) gives 0x210, which is 528. The buffer starts
    // zeroed, so a value shorter than four bytes is filled up with zeros.
    return DWORD(buffer[0]) | DWORD(buffer[1]) << 8 | DWORD(buffer[2]) << 16 | DWORD(buffer[3]) << 24;
}

int RemoteDeleteFile(LPCTSTR path) {
    if (!Connected())
        return 0;
    return Guarded(u"Remote Delete File", 0, [&] {
        if (const BOOL done = RapiCall<PFN_CeDeleteFile>(RAPI_CeDeleteFile)(path))
            return int(done);
        int result = 0;
        const DWORD last = LastError();
        // This code does not count as failure: it adds 10 for each channel that reports it, so the
        // result is 10 or 20. The codes tolerated in the next test show no box but add nothing,
        // and if neither channel adds 10 the result is 0.
        if (last == REMOTE_NO_MORE_FILES)
            result = 10;
        else if (!Any(last, {0, ERROR_FILE_NOT_FOUND, REMOTE_ALREADY_EXISTS})) {
            MyFormatMessage(last, path);
            return 0;
        }
        const DWORD link = LinkError();
        if (link == REMOTE_NO_MORE_FILES)
            return result + 10;
        if (!Any(link, {0, ERROR_FILE_NOT_FOUND, REMOTE_ALREADY_EXISTS})) {
            MyFormatMessage(link, CString(u"Remote Error ") + path);
            return 0;
        }
        return result;
    });
}

int CreateRemoteDirectory(LPCTSTR pathText) {
    const CString path = pathText ? pathText : u"";
    if (!Connected() || !Fits(path))
        return REMOTE_FAILED;
    return Guarded(CString(u"Create Remote Directory ") + path, REMOTE_FAILED, [&] {
        // The search starts at 1 to skip the leading backslash. "\SD_Card\App\x.txt" makes
        // "\SD_Card" and "\SD_Card\App" but not the last part, so a file's path can be passed as
        // it is, while a folder needs its closing backslash to be made itself.
        for (int i = path.Find(u'\\', 1); i >= 0; i = path.Find(u'\\', i + 1)) {
            const CString folder = path.Left(i);
            if (RapiCall<PFN_CeCreateDirectory>(RAPI_CeCreateDirectory)(folder, nullptr))
                continue;
            // Levels that exist already answer with one of these codes and the walk goes on, which
            // makes repeated calls for the same path harmless.
            if (!Tolerated(folder, {0, REMOTE_FILE_EXISTS, REMOTE_ALREADY_EXISTS}, {0, REMOTE_ALREADY_EXISTS}))
                return REMOTE_FAILED;
        }
        return 1;
    });
}

std::int64_t LocalFileToRemote(LPCTSTR local, LPCTSTR remote, DWORD creation, bool* left) {
    if (!Connected())
        return REMOTE_FAILED;
    // The handles and the result live outside the try block so that the closing code at the end
    // also runs after an exception. The result starts as failure and changes only where a copy is
    // complete or an existing entry is left.
    HANDLE in = INVALID_HANDLE_VALUE;
    HANDLE out = INVALID_HANDLE_VALUE;
    std::int64_t result = REMOTE_FAILED;
    try {
        in = ::CreateFileW(local, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (in == INVALID_HANDLE_VALUE) {
            MyFormatMessage(::GetLastError(), local);
            return REMOTE_FAILED;
        }
        FILETIME created{}, accessed{}, written{};
        const bool timed = ::GetFileTime(in, &created, &accessed, &written) != FALSE;
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(in, &size)) {
            MyFormatMessage(::GetLastError(), local);
            ::CloseHandle(in);
            return REMOTE_FAILED;
        }
        const std::int64_t bytes = size.QuadPart;
        // An empty file is not sent: it counts as 1, so that the caller, for whom 0 means an
        // error, goes on. This return comes before the left flag is written, so the caller must
        // have set it.
        if (bytes == 0) {
            ::CloseHandle(in);
            return 1;
        }
        // A file smaller than the block size gets a buffer of just its own size. The block is at
        // least 1 here, because empty files have already returned.
        const DWORD block = DWORD(std::min<std::int64_t>(bytes, REMOTE_COPY_BLOCK));
        std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[block]);
        if (!buffer)
            ExitOnMemoryProblem();
        if (CreateRemoteDirectory(remote) < 0) {
            ::CloseHandle(in);
            return REMOTE_FAILED;
        }
        if (left) {
            *left = false;
            // In add-only mode CREATE_NEW overrides the caller's choice: the device itself refuses
            // an existing name, so there is no gap between a test and the opening.
            creation = CREATE_NEW;
        }
        out = RapiCall<PFN_CeCreateFile>(RAPI_CeCreateFile)(remote, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, creation,
                                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        // The error codes of the failed open are read here, before anything else is asked of the
        // device. The result 0 together with the flag tells the caller that the entry stayed as it
        // was.
        if (out == INVALID_HANDLE_VALUE && left && SomethingThere()) {
            *left = true;
            result = 0;
        } else if (out == INVALID_HANDLE_VALUE) {
            // No handle is no file to write, whatever the channels say.
            if (Tolerated(remote, {0}, {0}))
                MyFormatMessage(ERROR_INVALID_HANDLE, remote);
        } else {
            DWORD high = 0;
            const DWORD low = RapiCall<PFN_CeGetFileSize>(RAPI_CeGetFileSize)(out, &high);
            // INVALID_FILE_SIZE can also be the low half of a real size, so the error channels
            // decide whether the call failed.
            const bool sized = low != INVALID_FILE_SIZE || Tolerated(remote, {0}, {0});
            // A remote file that already has the source's size is taken as copied; contents and
            // times are not compared. This matters for creation modes that keep an existing file.
            // After CREATE_ALWAYS the size is 0 and never matches, since the source is not empty
            // here.
            if (sized && (std::int64_t(high) << 32 | low) == bytes)
                result = bytes;
            else if (sized)
                for (;;) {
                    DWORD got = 0;
                    if (!::ReadFile(in, buffer.get(), block, &got, nullptr)) {
                        MyFormatMessage(::GetLastError(), local);
                        break;
                    }
                    if (got == 0) {
                        // The end of the source is the only way out of this loop that sets a
                        // success. The times are set after the last write, as a later write would
                        // change them again; if the local times could not be read, this step is
                        // left out.
                        if (!timed || RapiCall<PFN_CeSetFileTime>(RAPI_CeSetFileTime)(out, &created, &accessed, &written) ||
                            Tolerated(remote, {0}, {0}))
                            result = bytes;
                        break;
                    }
                    DWORD put = 0;
                    const BOOL wrote = RapiCall<PFN_CeWriteFile>(RAPI_CeWriteFile)(out, buffer.get(), got, &put, nullptr);
                    const bool creating = creation == CREATE_ALWAYS;
                    // CREATE_ALWAYS over an existing file leaves "already exists" behind as an
                    // error code although it succeeds. That code is therefore tolerated in this
                    // mode only, and the byte count below still has to match.
                    if (!wrote && !(creating ? Tolerated(remote, {0, REMOTE_ALREADY_EXISTS}, {0, REMOTE_ALREADY_EXISTS})
                                             : Tolerated(remote, {0}, {0})))
                        break;
                    if (put != got) {
                        CString text;
                        text.Format(u"nBytesRead!=nBytesWrite: %u!=%u", unsigned(got), unsigned(put));
                        AfxMessageBox(text, MB_ICONERROR);
                        break;
                    }
                }
        }
    } catch (CException* e) {
        ExceptionMessage(*e, CString(u" Local File To Remote ") + local);
        e->Delete();
        result = REMOTE_FAILED;
    }
    if (out != INVALID_HANDLE_VALUE)
        CloseRemote(out);
    if (in != INVALID_HANDLE_VALUE)
        ::CloseHandle(in);
    return result;
}

std::int64_t LocalToRemoteDir(LPCTSTR localText, LPCTSTR remoteText, DWORD creation, CWnd* window,
                              const RemoteKeep* keep) {
    const CString local = WithSlash(localText);
    const CString remote = WithSlash(remoteText);
    // A success gives 1, which starts the sum. A folder with a 10-byte file, an empty file and an
    // empty subfolder totals 1 + 10 + 1 + 1 = 13, so any existing folder returns more than 0.
    std::int64_t total = CreateRemoteDirectory(remote);
    if (total < 0)
        return total;
    try {
        if (!Fits(local + u"*.*"))
            return REMOTE_FAILED;
        WIN32_FIND_DATAW fd{};
        HANDLE h = ::FindFirstFileW(local + u"*.*", &fd);
        if (h == INVALID_HANDLE_VALUE) {
            // An empty folder lists nothing here but is copied (it counts 1).
            const DWORD attributes = ::GetFileAttributesW(WithoutSlash(local));
            return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? total : 0;
        }
        do {
            // This skips "." and "..", which would otherwise recurse without end, and with them
            // every other name that begins with a dot.
            if (fd.cFileName[0] == u'.')
                continue;
            const CString from = local + fd.cFileName;
            const CString to = remote + fd.cFileName;
            if (!Fits(from) || !Fits(to)) {
                total = REMOTE_FAILED;
                break;
            }
            const bool isFolder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            // The rule is worked out from the full remote path for each entry, so a kept folder
            // higher up still makes everything below it add-only.
            const RemoteWrite rule = keep ? RemoteWriteRule(*keep, to, isFolder) : RemoteWrite::Free;
            if (rule == RemoteWrite::Never) {
                MyFormatMessage(ERROR_ACCESS_DENIED, to);
                total = REMOTE_FAILED;
                break;
            }
            if (window && window->GetSafeHwnd()) {
                ShowProgress(window, CString(u"Копируется ") + fd.cFileName);
                ::Sleep(2);
            }
            // Below a kept name only what is not there yet is added; what
            // is there stays, and the copy goes on.
            const bool addOnly = rule == RemoteWrite::AddOnly;
            bool left = false;
            std::int64_t part = 0;
            if (isFolder) {
                // If something other than a folder holds the name, enter comes back false, part
                // stays 0 and the copy moves on to the next entry.
                bool enter = true;
                if (addOnly && !AddOnlyFolder(to, enter))
                    part = REMOTE_FAILED;
                else if (enter)
                    part = LocalToRemoteDir(from, to, creation, window, keep);
            } else {
                part = LocalFileToRemote(from, to, creation, addOnly ? &left : nullptr);
                // 0 is accepted only when the file was left on purpose. It then adds nothing to
                // the total.
                if (part == 0 && !left) {
                    AfxMessageBox(CString(u"Ошибка ") + fd.cFileName + u" 2", MB_ICONERROR);
                    part = REMOTE_FAILED;
                }
            }
            if (part < 0) {
                // A negative part ends the copy at every level above. What was copied before it
                // stays on the device.
                total = part;
                break;
            }
            total += part;
        } while (::FindNextFileW(h, &fd));
        ::FindClose(h);
        return total;
    } catch (CException* e) {
        ExceptionMessage(*e, CString(u"Local To Remote Dir ") + local);
        e->Delete();
        return REMOTE_FAILED;
    }
}

bool RemoveRemoteFiles(LPCTSTR folder, const RemoteKeep& keep, CWnd* window) {
    // The folder itself stays; only its contents go. The kept flag is needed by the recursion and
    // is not used afterwards.
    return Connected() && Guarded(u"Remove Remote Files", false, [&] {
               if (RefuseKeptFolder(keep, folder))
                   return false;
               bool kept = false;
               return RemoveContents(folder, keep, window, kept);
           });
}

bool RemoveRemoteDir(LPCTSTR folder, const RemoteKeep& keep, CWnd* window) {
    return Connected() && Guarded(u"Remove Remote Dir", false, [&] {
               if (RefuseKeptFolder(keep, folder))
                   return false;
               bool kept = false;
               const bool emptied = RemoveContents(folder, keep, window, kept);
               const bool names = (keep.folders && keep.folders->GetSize()) || (keep.files && keep.files->GetSize());
               // With any kept names given, the folder itself is never removed and the result is
               // that of the emptying. Without names it also stays when something in it was kept
               // or a kept path belongs there. Otherwise its removal is tried, even after a failed
               // emptying, and decides the result.
               if (names || (emptied && (kept || HoldsKeptPath(keep, folder))))
                   return emptied;
               return RemoveRemoteFolder(folder);
           });
}

bool RemoteFilesFree(LPCTSTR folder, const RemoteKeep& keep, std::uint64_t* bytes) {
    std::uint64_t counted = 0;
    const bool free =
        Connected() && Guarded(u"Remove Remote Files", false, [&] { return FilesFree(folder, keep, counted); });
    if (bytes)
        *bytes += counted;
    return free;
}

bool RemoteRoom(LPCTSTR path, std::uint64_t& room, bool& known) {
    known = false;
    if (!Connected())
        return false;
    const auto query = RapiCall<PFN_CeGetDiskFreeSpaceEx>(RAPI_CeGetDiskFreeSpaceEx);
    // True with known still false means that the room cannot be told, which is no failure. The
    // room value is written only when known becomes true.
    if (!query)
        return true; // a library that cannot tell
    ULARGE_INTEGER available{};
    if (!query(path, &available, nullptr, nullptr)) {
        if (Tolerated(path, {0}, {0}))
            MyFormatMessage(ERROR_GEN_FAILURE, path);
        return false;
    }
    room = available.QuadPart;
    known = true;
    return true;
}

int CopyRemoteDirectory(LPCTSTR source, LPCTSTR target) {
    if (!Connected())
        return REMOTE_FAILED;
    return Guarded(CString(u"Copy Remote Directory ") + source + u" to " + target, REMOTE_FAILED, [&] {
        // 0 means that nothing was done: the source is missing or the target is already there. An
        // existing target is never merged into.
        if (!RemoteDirExists(source) || RemoteDirExists(target))
            return 0;
        // For a target without a closing backslash this makes only the folders above it, leaving
        // the last name free for the move.
        const int made = CreateRemoteDirectory(target);
        if (made < 0)
            return made;
        // The tree is moved, not duplicated: after a success the source no longer exists under its
        // old name.
        if (RapiCall<PFN_CeMoveFile>(RAPI_CeMoveFile)(source, target))
            return 1;
        return Tolerated(source, {0, REMOTE_FILE_EXISTS, REMOTE_ALREADY_EXISTS}, {0, REMOTE_ALREADY_EXISTS})
                   ? 1
                   : REMOTE_FAILED;
    });
}
