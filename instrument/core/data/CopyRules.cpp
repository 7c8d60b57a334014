// The shared rules of the archive copies.
#include "CopyRules.h"

#include "CL.h"
#include "TreeWalk.h"

#include <platform/kernel.h>

#include <algorithm>
#include <string>

namespace {

constexpr TCHAR kSetupName[] = u"TwoCanalSetup.ini";
constexpr int kMaxDepth = 64;

CString WithBackslash(const CString& folder) {
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != u'\\')
        return folder + u'\\';
    return folder;
}

class CLocalSessionSource : public CSessionSource {
public:
    bool SetupKind(const CString& setupPath, BYTE& kind) const override {
        return CL::GetRegFromTwoCanalData(setupPath, kind);
    }
    DWORD Length(const CString& path) const override { return CL::GetFileLength(path); }
    std::vector<CString> Subfolders(const CString& folder) const override {
        std::vector<CString> names;
        WIN32_FIND_DATAW fd{};
        HANDLE h = ::FindFirstFileW(WithBackslash(folder) + u"*.*", &fd);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do {
            if (fd.cFileName[0] == u'.' || (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                names.emplace_back(fd.cFileName);
        } while (::FindNextFileW(h, &fd));
        ::FindClose(h);
        return names;
    }
};

bool Arrived(const CString& source, const CString& target, DWORD mask, const CSessionSource& from, int depth) {
    const CString s = WithBackslash(source), d = WithBackslash(target);
    BYTE kind = 255;
    if (from.SetupKind(s + kSetupName, kind)) {
        if (mask != 0xFFFFFFFFu && (kind >= 32 || !(mask & (1u << kind))))
            return true;
        return CL::GetFileLength(d + kSetupName) == from.Length(s + kSetupName);
    }
    if (depth > kMaxDepth)
        return true;
    for (const CString& name : from.Subfolders(s))
        if (!Arrived(s + name, d + name, mask, from, depth + 1))
            return false;
    return true;
}

} // namespace

bool CopyNameSelected(const CString& name, int mode, const CStringArray& patterns) {
    if (mode == 0)
        return true;
    CString upper = name;
    upper.MakeUpper();
    const int n = std::min<int>(mode < 0 ? -mode : mode, int(patterns.GetSize()));
    bool named = false;
    for (int i = 0; i < n && !named; ++i) {
        CString pattern = patterns[i];
        pattern.MakeUpper();
        named = !pattern.IsEmpty() && upper.Find(pattern) >= 0;
    }
    return mode > 0 ? !named : named;
}

bool UncopyableName(const CString& name) {
    for (int i = 0; i < name.GetLength(); ++i)
        if (name[i] == u'\\' || name[i] == u'/' || name[i] == u'\xFFFD')
            return true;
    return false;
}

bool FolderLeftOut(const CopyLeftOut& leftOut, const CString& sourceFolder, const CString& below,
                   CStringArray* failed) {
    if (!leftOut)
        return false;
    const CString why = leftOut(sourceFolder);
    if (why.IsEmpty())
        return false;
    if (failed)
        failed->Add(WithBackslash(below) + u" (" + why + u")");
    return true;
}

const CSessionSource& LocalSessionSource() {
    static const CLocalSessionSource source;
    return source;
}

bool SetupsArrived(const CString& source, const CString& target, DWORD mask, const CSessionSource& from) {
    return Arrived(source, target, mask, from, 0);
}

namespace {

constexpr TCHAR kPartEnding[] = u".part~";

// Removes the plain files among the entries of folder whose names are parts,
// and those below its sub-folders when folders is set (a folder of a part's
// name is no copy's: it is left as it is).
void RemoveParts(const CString& folder, LPCTSTR pattern, bool folders, int depth) {
    const CString f = WithBackslash(folder);
    std::vector<WIN32_FIND_DATAW> entries;
    if (depth > kMaxDepth || !treewalk::List(f, pattern, entries))
        return;
    for (const WIN32_FIND_DATAW& e : entries) {
        const treewalk::Kind kind = treewalk::KindOf(e);
        if (kind == treewalk::Kind::Folder && folders && !IsCopyPartName(e.cFileName))
            RemoveParts(f + e.cFileName, nullptr, true, depth + 1);
        else if (kind == treewalk::Kind::File && IsCopyPartName(e.cFileName))
            ::DeleteFileW(f + e.cFileName); // refused while a copy holds it
    }
}

} // namespace

bool IsCopyPartName(const CString& name) {
    const int at = name.Find(kPartEnding);
    if (at <= 0)
        return false;
    const int digits = at + int(std::char_traits<TCHAR>::length(kPartEnding));
    for (int i = digits; i < name.GetLength(); ++i)
        if (name[i] < u'0' || name[i] > u'9')
            return false;
    // "<name>.part~" or "<name>.part~<n>", n from 1 without leading zeros.
    return digits == name.GetLength() || name[digits] != u'0';
}

void RemoveLeftCopyParts(const CString& folder) {
    RemoveParts(folder, nullptr, true, 0);
}

HANDLE CreateCopyPart(const CString& target, CString& part) {
    const int slash = target.ReverseFind(u'\\');
    const CString name = target.Mid(slash + 1);
    // What copies of this file killed earlier left goes first.
    if (!name.IsEmpty())
        RemoveParts(target.Left(slash + 1), name + kPartEnding + u"*", false, 0);
    // What stands at a name still (a live copy's part, a link, a folder) is
    // passed over, never written through: the names run on until one is free.
    for (unsigned n = 0;; ++n) {
        part = target + kPartEnding;
        if (n > 0)
            part.AppendFormat(u"%u", n);
        HANDLE h = ::CreateFileW(part, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            return h;
        const DWORD error = ::GetLastError();
        const bool taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || ReplacesAFile(part);
        if (!taken || n == 0xFFFFFFFFu) {
            ::SetLastError(error);
            return INVALID_HANDLE_VALUE;
        }
    }
}

BOOL ReplaceWithCopyPart(const CString& part, const CString& target) {
    if (::MoveFileExW(part, target, MOVEFILE_REPLACE_EXISTING))
        return TRUE;
    const DWORD error = ::GetLastError();
    ::DeleteFileW(part);
    ::SetLastError(error);
    return FALSE;
}

bool ReplacesAFile(const CString& target) {
    return ::GetFileAttributesW(target) != INVALID_FILE_ATTRIBUTES || treewalk::IsLink(target);
}

BOOL CopyFileThroughPart(LPCTSTR from, LPCTSTR to) {
    // Nothing to keep: the copy is made in place.
    if (!ReplacesAFile(CString(to)))
        return ::CopyFileW(from, to, FALSE);
    CString part;
    HANDLE h = CreateCopyPart(CString(to), part);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    ::CloseHandle(h);
    if (!::CopyFileW(from, part, FALSE)) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(part);
        ::SetLastError(error);
        return FALSE;
    }
    return ReplaceWithCopyPart(part, CString(to));
}

bool CopyStopAsked() {
    // Nothing sent or posted: nothing to run or to find (the usual case, cheap
    // enough for every block).
    if (HIWORD(::GetQueueStatus(QS_SENDMESSAGE | QS_POSTMESSAGE)) == 0)
        return false;
    MSG m{};
    return ::PeekMessage(&m, nullptr, WM_CLOSE, WM_QUIT, PM_NOREMOVE) &&
           (m.message == WM_CLOSE || m.message == WM_QUIT);
}
