// The shared rules of the archive copies.
#include "CopyRules.h"

#include "CL.h"
#include "TreeWalk.h"

#include <platform/codepage.h>
#include <platform/files.h>
#include <platform/kernel.h>
#include <platform/paths.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

namespace {

constexpr TCHAR kSetupName[] = u"TwoCanalSetup.ini";
constexpr int kMaxDepth = 64;

// An empty folder becomes a single backslash, and a path that already ends in one is unchanged.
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
            // The dot test drops "." and ".." along with other names that start with a dot.
            // Reparse points are skipped so that the walk does not follow links out of the tree or
            // round in a loop.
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
    // A folder with a readable set-up file is taken as a session, and its sub-folders are not
    // searched.
    if (from.SetupKind(s + kSetupName, kind)) {
        // A kind of 32 or more has no bit in the mask, and shifting by it would be undefined, so
        // it is tested first. With mask 0x5, kinds 0 and 2 are checked and a session of kind 1
        // passes unchecked.
        if (mask != 0xFFFFFFFFu && (kind >= 32 || !(mask & (1u << kind))))
            return true;
        // The target is read from local files even when the source is reached some other way.
        // Lengths are compared, not contents.
        return CL::GetFileLength(d + kSetupName) == from.Length(s + kSetupName);
    }
    // Bounds the recursion. The set-up test above has already run for this folder; its sub-folders
    // are not visited.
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
    // The count is capped by the array, so a mode larger than the list is harmless.
    const int n = std::min<int>(mode < 0 ? -mode : mode, int(patterns.GetSize()));
    bool named = false;
    for (int i = 0; i < n && !named; ++i) {
        CString pattern = patterns[i];
        pattern.MakeUpper();
        // An empty pattern is passed over, so that it cannot select every name.
        named = !pattern.IsEmpty() && upper.Find(pattern) >= 0;
    }
    // With the pattern "abc", XABC.DAT is left out by mode 1 and kept by mode -1. With no patterns
    // a positive mode selects every file and a negative mode none.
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
    // Reached only with a callable set, since calling an empty std::function throws.
    const CString why = leftOut(sourceFolder);
    if (why.IsEmpty())
        return false;
    if (failed)
        failed->Add(WithBackslash(below) + u" (" + why + u")");
    return true;
}

const CSessionSource& LocalSessionSource() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const CLocalSessionSource source;
    return source;
}

bool SetupsArrived(const CString& source, const CString& target, DWORD mask, const CSessionSource& from) {
    return Arrived(source, target, mask, from, 0);
}

namespace {

// RemoveLeftCopyParts finds this ending by its last character, so it must go on ending in "~".
constexpr TCHAR kPartEnding[] = u".part~";

std::string LinuxPath(const CString& path) {
    return q5::MapPath(std::u16string_view(path.GetString(), std::size_t(path.GetLength())));
}

// The trailing backslash is kept; a path without one gives an empty folder.
CString FolderOf(const CString& path) {
    return path.Left(path.ReverseFind(u'\\') + 1);
}

CString NumberText(unsigned long long number) {
    const std::string digits = std::to_string(number);
    return CString(std::u16string(digits.begin(), digits.end()).c_str());
}

// The number of "<digits>" (from 1, no leading zero); 0 when it is none.
unsigned long long NumberOf(const CString& digits) {
    // The largest 64-bit value has 20 digits, so longer text cannot fit.
    if (digits.IsEmpty() || digits.GetLength() > 20 || digits[0] == u'0')
        return 0;
    unsigned long long n = 0;
    for (int i = 0; i < digits.GetLength(); ++i) {
        const unsigned d = unsigned(digits[i] - u'0');
        // A character below "0" wraps to a large unsigned value and fails the first test. The
        // second stops overflow before it happens: after 1844674407370955161 a 5 is accepted and a
        // 6 is refused.
        if (d > 9 || n > (~0ull - d) / 10)
            return 0;
        n = n * 10 + d;
    }
    return n;
}

} // namespace

bool IsCopyPartName(const CString& name) {
    const int at = name.Find(kPartEnding);
    // A name that is nothing but the ending has no file in front of it and is refused.
    if (at <= 0)
        return false;
    const int digits = at + int(std::char_traits<TCHAR>::length(kPartEnding));
    for (int i = digits; i < name.GetLength(); ++i)
        if (name[i] < u'0' || name[i] > u'9')
            return false;
    // "<name>.part~" or "<name>.part~<n>", n from 1 without leading zeros.
    return digits == name.GetLength() || name[digits] != u'0';
}

CString OwnNumberName(HANDLE handle, const CString& path, const CString& prefix, const CString& suffix) {
    struct stat st {};
    // The number is read from the open handle rather than the path, so it belongs to the file just
    // made even if the name has since been given to another.
    const int fd = q5::FileDescriptor(handle);
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_ino == 0)
        return path;
    const CString name = prefix + NumberText(st.st_ino) + suffix;
    const CString named = FolderOf(path) + name;
    if (named == path)
        return named;
    // The new name beside the file as it is mapped: one look-up, not two.
    const std::string from = LinuxPath(path);
    const std::string to = from.substr(0, from.rfind('/') + 1) +
                           q5::ToUtf8(std::u16string_view(name.GetString(), std::size_t(name.GetLength())));
    // RENAME_NOREPLACE makes the kernel refuse an existing name in the same step, leaving no gap
    // between test and rename. Renaming keeps the inode number and the open handle valid. On
    // failure the old path still names the file.
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? named : path;
}

CString MoveToOwnNumberName(const CString& path, const CString& prefix, const CString& suffix) {
    struct stat st {};
    // lstat looks at the entry itself, so a link fails the regular-file test instead of lending
    // its target's number.
    if (::lstat(LinuxPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino == 0)
        return CString();
    const CString named = FolderOf(path) + prefix + NumberText(st.st_ino) + suffix;
    // MoveFileW refuses a file another holds open, and replaces nothing.
    return ::MoveFileW(path, named) ? named : CString();
}

bool NamedByOwnNumber(const CString& folder, const CString& name, const CString& prefix, const CString& suffix) {
    // What remains between prefix and suffix must be the number: "a.txt.part~77" with the prefix
    // "a.txt.part~" leaves 2 characters. A result below 1 also rules out names too short to hold
    // both parts.
    const int digits = name.GetLength() - prefix.GetLength() - suffix.GetLength();
    if (digits < 1 || name.Left(prefix.GetLength()) != prefix || name.Right(suffix.GetLength()) != suffix)
        return false;
    const unsigned long long number = NumberOf(name.Mid(prefix.GetLength(), digits));
    struct stat st {};
    return number != 0 && ::lstat(LinuxPath(WithBackslash(folder) + name).c_str(), &st) == 0 &&
           S_ISREG(st.st_mode) && st.st_ino == number;
}

int RemoveLeftCopyParts(const CString& folder, const std::function<bool(const CString& name)>& writes) {
    const CString f = WithBackslash(folder);
    std::vector<WIN32_FIND_DATAW> entries;
    // A folder that is a link is not ours to clean.
    if (treewalk::IsLink(f) || !treewalk::List(f, u"*.part~*", entries))
        return 0;
    const int ending = int(std::char_traits<TCHAR>::length(kPartEnding));
    int left = 0;
    for (const WIN32_FIND_DATAW& e : entries) {
        const CString name = e.cFileName;
        // Steps back from the last "~" to the start of the ending: in "a.txt.part~77" it stands at
        // 10, so at is 5 and the file is "a.txt". The text is compared again below because
        // "a.part~b~1" fits the search pattern too.
        const int at = name.ReverseFind(u'~') - (ending - 1);
        if (at <= 0 || treewalk::KindOf(e) != treewalk::Kind::File || name.Mid(at, ending) != kPartEnding)
            continue;
        const CString file = name.Left(at);
        if (!NamedByOwnNumber(f, name, file + kPartEnding, CString()))
            continue; // not provably ours: the user's, whatever its shape
        // Without a writes function nothing is deleted and each part of ours is counted. A refused
        // deletion is not counted.
        if (writes && writes(file))
            ::DeleteFileW(f + name); // refused while a live copy holds it
        else
            ++left;
    }
    return left;
}

std::function<bool(const CString& name)> WritesNames(const std::vector<CString>& names) {
    std::set<std::u16string> upper;
    for (CString n : names) {
        n.MakeUpper();
        upper.emplace(n.GetString(), std::size_t(n.GetLength()));
    }
    // The set is moved into the function object, which therefore does not depend on the caller's
    // list.
    return [upper = std::move(upper)](const CString& name) {
        CString n = name;
        n.MakeUpper();
        return upper.count(std::u16string(n.GetString(), std::size_t(n.GetLength()))) != 0;
    };
}

HANDLE CreateCopyPart(const CString& target, CString& part) {
    // What stands at a name (the user's file, a live copy's part, a link, a
    // folder) is passed over, never written through: the names run on until
    // one is free; the part made there then takes its own number.
    for (unsigned n = 0;; ++n) {
        part = target + kPartEnding;
        if (n > 0)
            part.AppendFormat(u"%u", n);
        // CREATE_NEW makes the file only if the name is free, so testing and taking the name are
        // one step.
        HANDLE h = ::CreateFileW(part, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            const CString name = target.Mid(target.ReverseFind(u'\\') + 1);
            // The number is known only once the file exists, hence the rename after creation. If
            // it fails, part keeps the name the file was made under.
            part = OwnNumberName(h, part, name + kPartEnding, CString());
            return h;
        }
        // Read before ReplacesAFile, whose own calls may change the last error. That test
        // recognises a taken name when the error is neither of the two expected codes.
        const DWORD error = ::GetLastError();
        const bool taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || ReplacesAFile(part);
        // Any other error would recur under the next name, so it ends the search. The limit on n
        // stops the counter from wrapping to 0 and looping forever.
        if (!taken || n == 0xFFFFFFFFu) {
            ::SetLastError(error);
            return INVALID_HANDLE_VALUE;
        }
    }
}

BOOL ReplaceWithCopyPart(const CString& part, const CString& target) {
    if (::MoveFileExW(part, target, MOVEFILE_REPLACE_EXISTING))
        return TRUE;
    // Saved because the deletion may overwrite it; the caller should see why the move failed.
    const DWORD error = ::GetLastError();
    ::DeleteFileW(part);
    ::SetLastError(error);
    return FALSE;
}

bool ReplacesAFile(const CString& target) {
    // The second test also counts a link for which no attributes can be read, such as one whose
    // target is gone.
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
    // The part already exists, empty, to hold its name, so the copy must be allowed to overwrite
    // it. Its handle was closed first because it was opened without sharing.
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
    // The range from WM_CLOSE to WM_QUIT also takes in WM_QUERYENDSESSION, so the message found is
    // checked again. PM_NOREMOVE leaves it queued for the loop that ends the program.
    return ::PeekMessage(&m, nullptr, WM_CLOSE, WM_QUIT, PM_NOREMOVE) &&
           (m.message == WM_CLOSE || m.message == WM_QUIT);
}
