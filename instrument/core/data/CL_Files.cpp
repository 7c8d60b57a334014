// CL: files, folders, binary settings files, key/value texts, file mappings
// and storage cards. No operation keeps state between calls.
#include "CL.h"

#include "Address.h"
#include "CL_Internal.h"
#include "DataD.h"
#include "LF.h"
#include "TreeWalk.h"

#include <KeyValue.h>
#include <platform/mapping.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using cl_internal::Join;

namespace {

// Deeper trees than this are not walked (a link loop cannot recurse forever).
constexpr int kMaxTreeDepth = 64;
// Key/value files are small; no more than this is searched.
constexpr DWORD kMaxKeyValueFile = 16u * 1024u * 1024u;

// A file handle that closes itself.
class FileHandle {
public:
    // Takes ownership of the handle. A failed CreateFileW result may be passed straight in: the
    // destructor then makes no system call. Copying is barred because two owners would close the
    // same handle twice.
    explicit FileHandle(HANDLE h) : m_h(h) {}
    ~FileHandle() {
        if (IsOpen())
            ::CloseHandle(m_h);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool IsOpen() const { return m_h != INVALID_HANDLE_VALUE && m_h != nullptr; }
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h;
};

// Sharing for writing lets a file be read while another handle has it open for writing. A missing
// file is not created.
HANDLE OpenForReading(LPCTSTR path) {
    return ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Reads up to size bytes; the count that arrived.
DWORD ReadUpTo(HANDLE h, void* buffer, DWORD size) {
    // One ReadFile may deliver less than asked, hence the loop. An error and the end of the file
    // both just end it, so callers recognise either by a count below size.
    DWORD total = 0;
    auto* p = static_cast<BYTE*>(buffer);
    while (total < size) {
        DWORD got = 0;
        if (!::ReadFile(h, p + total, size - total, &got, nullptr) || got == 0)
            break;
        total += got;
    }
    return total;
}

// Shows a file error as the class library's file exception would.
void ShowFileError(DWORD error, LPCTSTR path, LPCTSTR context) {
    CFileException e(CFileException::OsErrorToException(LONG(error)), LONG(error), path);
    CL::ExceptionMessage(&e, context);
}

// The most of a comment any window shows, in characters.
constexpr std::size_t kInfoTextChars = 30000;

// True for every name that begins with a dot, not just "." and "..", so a folder such as ".abc" is
// passed over by the tree walks as well.
bool IsDotName(const WCHAR* name) {
    return name[0] == u'.';
}

// Calls visit(entry) for every entry of folder\pattern; false from visit stops.
template <class Visit>
void ForEachEntry(const CString& folder, LPCTSTR pattern, Visit visit) {
    // A folder that cannot be searched, or has no match, simply gives no visits; the caller is not
    // told which it was.
    WIN32_FIND_DATAW fd{};
    HANDLE h = ::FindFirstFileW(Join(folder, pattern), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!visit(fd))
            break;
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
}

// Takes off one backslash at most. A null path gives an empty text, and so does the bare root "\".
CString WithoutTrailingBackslash(LPCTSTR path) {
    CString p(path ? path : u"");
    if (!p.IsEmpty() && p[p.GetLength() - 1] == u'\\')
        p.Truncate(p.GetLength() - 1);
    return p;
}

DWORD FilesLength(const CString& folder, int depth) {
    DWORD sum = 0;
    // The starting folder has depth 0. What lies deeper than the limit counts as 0 here, whereas
    // the deleting walks report failure for it.
    if (depth > kMaxTreeDepth)
        return 0;
    std::vector<WIN32_FIND_DATAW> entries;
    treewalk::List(folder, u"*.*", entries);
    for (const auto& fd : entries) {
        if (IsDotName(fd.cFileName))
            continue;
        // A link is not this tree's: neither entered nor counted.
        const treewalk::Kind kind = treewalk::KindOf(fd);
        if (kind == treewalk::Kind::Folder)
            sum += FilesLength(Join(folder, fd.cFileName), depth + 1);
        else if (kind == treewalk::Kind::File)
            sum += fd.nFileSizeLow;
    }
    return sum;
}

// Declared ahead because RemoveSubFolder and RemoveFilesAt call each other.
bool RemoveFilesAt(const CString& folder, LPCTSTR pattern, int depth);

// Removes an emptied sub-folder, emptying it again while it is reported not
// empty, and once more when it is reported in use.
void RemoveSubFolder(const CString& sub, bool& result, int depth) {
    ::SetFileAttributesW(sub, FILE_ATTRIBUTE_NORMAL);
    if (::RemoveDirectoryW(sub))
        return;
    // The test reads the error of the RemoveDirectoryW call just before it, on every pass. Another
    // system call put between the two could overwrite that error and end the retries wrongly.
    for (int attempt = 0; attempt < 2 && ::GetLastError() == ERROR_DIR_NOT_EMPTY; ++attempt) {
        // After an earlier failure the sub-folder is not emptied again, only its removal is
        // retried. The result speaks of the content; a sub-folder that stays does not change it.
        if (result)
            result = RemoveFilesAt(sub, u"", depth + 1);
        if (::RemoveDirectoryW(sub))
            return;
    }
    if (::GetLastError() == ERROR_SHARING_VIOLATION)
        ::RemoveDirectoryW(sub);
}

bool RemoveFilesAt(const CString& folder, LPCTSTR pattern, int depth) {
    if (depth > kMaxTreeDepth)
        return false;
    // The entries are listed first: deleting while a search runs is not relied on.
    std::vector<WIN32_FIND_DATAW> entries;
    treewalk::List(folder, pattern, entries);
    // Remembers a failure to the end. From then on files are left alone and sub-folders are no
    // longer emptied, but links are still deleted and the removal of each sub-folder is still
    // tried.
    bool result = true;
    for (const auto& fd : entries) {
        CString path = Join(folder, fd.cFileName);
        switch (treewalk::KindOf(fd)) {
        case treewalk::Kind::Link:
            // Deleted as a link: what it names is never entered nor touched.
            result = treewalk::DeleteLink(path) && result;
            break;
        case treewalk::Kind::Folder:
            // Without this the entries "." and ".." would lead the walk back into the same folder
            // and up into its parent. The break leaves the switch only; a plain file whose name
            // begins with a dot is still deleted.
            if (IsDotName(fd.cFileName))
                break;
            if (result)
                result = RemoveFilesAt(path, u"", depth + 1);
            RemoveSubFolder(path, result, depth);
            break;
        case treewalk::Kind::File:
            // The attributes are reset first because DeleteFileW refuses a read-only file.
            if (result && ::SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL))
                result = ::DeleteFileW(path) != FALSE;
            else
                result = false;
            break;
        }
    }
    return result;
}

bool RemoveNamedInTree(const CString& folder, LPCTSTR fileName, int depth) {
    if (depth > kMaxTreeDepth)
        return false;
    // Stays true when no file of that name exists. Unlike RemoveFilesAt, this walk stops at the
    // first failure and leaves the rest of the tree unvisited.
    bool result = true;
    std::vector<WIN32_FIND_DATAW> entries;
    // Lists everything rather than fileName alone, since the sub-folders must be seen to be
    // entered. The name is compared below without regard to case; a folder bearing it is entered,
    // not removed.
    treewalk::List(folder, u"*.*", entries);
    for (const auto& fd : entries) {
        if (IsDotName(fd.cFileName))
            continue;
        CString path = Join(folder, fd.cFileName);
        const treewalk::Kind kind = treewalk::KindOf(fd);
        if (kind == treewalk::Kind::Folder)
            result = RemoveNamedInTree(path, fileName, depth + 1);
        else if (CString(fd.cFileName).CompareNoCase(fileName) != 0)
            continue;
        else if (kind == treewalk::Kind::Link)
            result = treewalk::DeleteLink(path) != FALSE;
        else
            result = ::SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL) && ::DeleteFileW(path);
        if (!result)
            break;
    }
    return result;
}

void* MapFile(const CString* file, DWORD minSize, LPCTSTR name, int checkNumber, DWORD* fileSize, bool write) {
    // Stays at this value when no file is given, which makes CreateFileMappingW provide memory
    // without a file.
    HANDLE hFile = INVALID_HANDLE_VALUE;
    DWORD length = 0;
    if (file) {
        DWORD access = write ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ;
        DWORD share = write ? (FILE_SHARE_READ | FILE_SHARE_WRITE) : FILE_SHARE_READ;
        // OPEN_ALWAYS applies to the read-only view too: a file that does not exist is created
        // empty.
        hFile = ::CreateFileW(*file, access, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // A file that cannot be made or opened is a storage failure, not a memory one.
        if (hFile == INVALID_HANDLE_VALUE)
            return nullptr;
        length = ::GetFileSize(hFile, nullptr);
        if (length == INVALID_FILE_SIZE)
            length = 0;
    }
    // The length before mapping, so a caller can tell a new file (0) from an old one even though a
    // writable mapping may then enlarge it.
    if (fileSize)
        *fileSize = length;
    // A writable mapping larger than its file extends the file: length 100 with minSize 4096
    // leaves a file of 4096 bytes. A size of 0 is not tried, as an empty mapping cannot be made,
    // and the result is null.
    DWORD size = std::max(length, minSize);
    void* view = nullptr;
    if (size != 0) {
        HANDLE hMap = ::CreateFileMappingW(hFile, nullptr, write ? PAGE_READWRITE : PAGE_READONLY, 0, size, name);
        if (hMap) {
            // The view keeps the mapping alive by itself, so the mapping and file handles can both
            // be closed here. The caller ends its use with UnmapViewOfFile.
            view = ::MapViewOfFile(hMap, write ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, 0);
            ::CloseHandle(hMap);
            // If a mapping of this name already exists, CreateFileMappingW opens it with its own
            // size, which may be smaller. Probing all size bytes turns such a view into null
            // instead of letting the caller run past its end.
            if (view && (write ? ::IsBadWritePtr(view, size) : ::IsBadReadPtr(view, size))) {
                ::UnmapViewOfFile(view);
                view = nullptr;
            }
        }
    }
    // Only memory that ran out is fatal; a card that refuses the file's
    // blocks (full, out of inodes, a size limit, failing) leaves the view
    // null with the layer's error, for the caller's storage failure.
    const DWORD error = view ? 0 : ::GetLastError();
    // The error was saved above because CloseHandle may replace it; it is set again just before
    // the return, so the caller's GetLastError still tells why the view is null.
    if (hFile != INVALID_HANDLE_VALUE)
        ::CloseHandle(hFile);
    if (!view && checkNumber != CL::NO_MEM_CHECK && (!file || error == ERROR_NOT_ENOUGH_MEMORY))
        CL::_CHECK_MEM(nullptr, checkNumber);
    if (!view)
        ::SetLastError(error);
    return view;
}

} // namespace

namespace cl_internal {

// An empty folder gets no backslash, so the name stands alone; GetStorageCardS relies on this for
// its root search. A null name gives the folder with its closing backslash.
CString Join(const CString& folder, LPCTSTR name) {
    CString path = folder;
    if (!path.IsEmpty() && path[path.GetLength() - 1] != u'\\')
        path += u'\\';
    return path + (name ? name : u"");
}

} // namespace cl_internal

// ---- Files -----------------------------------------------------------------

DWORD CL::FileExists(LPCTSTR path) {
    if (!path || !*path)
        return 0;
    // A search rather than an opening, so a file locked by another program is still found, and
    // wildcards are accepted.
    WIN32_FIND_DATAW fd{};
    HANDLE h = ::FindFirstFileW(path, &fd);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    ::FindClose(h);
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return 0;
    return fd.nFileSizeLow;
}

bool CL::FolderExists(LPCTSTR path) {
    CString p = WithoutTrailingBackslash(path);
    if (p.IsEmpty())
        return false;
    DWORD attributes = ::GetFileAttributesW(p);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

DWORD CL::GetFileLength(LPCTSTR path) {
    FileHandle f(OpenForReading(path));
    if (!f.IsOpen())
        return 0xFFFFFFFF;
    DWORD length = ::GetFileSize(f.Get(), nullptr);
    // 0xFFFFFFFF can also be the low word of a real length; only the last error separates the two,
    // and a message appears just for a true failure.
    if (length == INVALID_FILE_SIZE) {
        DWORD error = ::GetLastError();
        if (error != NO_ERROR)
            MyFormatMessage(error, path);
    }
    return length;
}

UINT CL::GetFileUINT(LPCTSTR path, DWORD offset) {
    FileHandle f(OpenForReading(path));
    if (!f.IsOpen())
        return 0;
    // Cleared beforehand, so bytes missing at the end of the file count as 0: if only 34 and 12
    // (hex) remain, the result is 0x1234.
    BYTE bytes[4] = {};
    DWORD got = 0;
    if (::SetFilePointer(f.Get(), LONG(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !::ReadFile(f.Get(), bytes, 4, &got, nullptr)) {
        MyFormatMessage(::GetLastError(), path);
        return 0;
    }
    return UINT(bytes[0]) | (UINT(bytes[1]) << 8) | (UINT(bytes[2]) << 16) | (UINT(bytes[3]) << 24);
}

DWORD CL::GetFilesLengthSimple(LPCTSTR folder) {
    return FilesLength(WithoutTrailingBackslash(folder), 0);
}

void CL::SetEndOfFileByName(const CString* path, DWORD length, BYTE logSource, int argument) {
    if (!path)
        return;
    FileHandle f(::CreateFileW(*path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.IsOpen()) {
        CLF::LFMessage1(nullptr, 1019, logSource, 2, 1, argument);
        CDataD::PMMessBox(CString(_T("Cannot Create File: ")) + *path, MB_ICONERROR);
        return;
    }
    DWORD size = ::GetFileSize(f.Get(), nullptr);
    // A file no longer than length is left alone, because SetEndOfFile at a position past the end
    // would lengthen it.
    if (size == INVALID_FILE_SIZE || size <= length)
        return;
    if (::SetFilePointer(f.Get(), LONG(length), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !::SetEndOfFile(f.Get()))
        MyFormatMessage(::GetLastError(), CString(_T(" SetEndOfFileByName")) + *path);
}

bool CL::RemoveWithoutSaving(const CString* path) {
    if (!path || FileExists(*path) == 0)
        return true;
    return ::DeleteFileW(*path) != FALSE;
}

void CL::ReadInfoFile(LPCTSTR path, CString& text) {
    if (FileExists(path) == 0)
        return;
    FileHandle f(OpenForReading(path));
    if (!f.IsOpen()) {
        ShowFileError(::GetLastError(), path, _T(" ReadInfoFile"));
        return;
    }
    // Only what a window can show is read; a longer file keeps the rest.
    std::u16string chars(kInfoTextChars, u'\0');
    DWORD got = ReadUpTo(f.Get(), chars.data(), DWORD(chars.size() * 2));
    // Two bytes make a character; an odd last byte is dropped, so 7 bytes give 3 characters.
    chars.resize(got / 2);
    text = CString(chars);
}

// ---- Folders ---------------------------------------------------------------

bool CL::MyCreateDirectory(LPCTSTR path) {
    CString p(path ? path : u"");
    // The search starts at index 4 to pass the root's backslash, in "\" as in "C:\". For
    // "\Card\A\x.dat" it creates "\Card" and "\Card\A"; the part after the last backslash is taken
    // as a file name.
    for (int i = p.Find(u'\\', 4); i >= 0; i = p.Find(u'\\', i + 1)) {
        CString folder = p.Left(i);
        if (FolderExists(folder))
            continue;
        if (!::CreateDirectoryW(folder, nullptr)) {
            DWORD error = ::GetLastError();
            // The folder may have appeared between the test and the creation; that is no failure.
            if (error != ERROR_ALREADY_EXISTS) {
                MyFormatMessage(error, CString(_T("MyCreateDirectory Error ")) + folder);
                return false;
            }
        }
    }
    return true;
}

bool CL::MyRemoveDirectory(LPCTSTR path) {
    CString p = WithoutTrailingBackslash(path);
    // The result of each removal is ignored: RemoveDirectoryW refuses a folder with content, so a
    // parent still in use survives, and so do those above it. From "\Card\A\B" the loop tries B,
    // then A, and stops at "\Card" by its attribute.
    while (!p.IsEmpty()) {
        // A storage card's root is a mount point, never removed.
        DWORD attributes = ::GetFileAttributesW(p);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_TEMPORARY))
            break;
        ::RemoveDirectoryW(p);
        // Ends at a folder directly below the root, or without any backslash; the test after the
        // cut stops at a bare drive such as "C:".
        int cut = p.ReverseFind(u'\\');
        if (cut <= 0)
            break;
        p.Truncate(cut);
        if (p.GetLength() == 2 && p[1] == u':')
            break;
    }
    return true;
}

bool CL::RemoveFiles(LPCTSTR folder, LPCTSTR pattern) {
    return RemoveFilesAt(WithoutTrailingBackslash(folder), pattern, 0);
}

bool CL::RemoveDir(LPCTSTR path) {
    CString folder = WithoutTrailingBackslash(path);
    // A folder that is a link goes as a link; its target is not emptied.
    if (treewalk::IsLink(folder))
        return treewalk::DeleteLink(folder) != FALSE;
    // Emptying gives up on files after its first failure, so a second pass gets at those it
    // skipped and retries the one that failed.
    bool result = RemoveFiles(folder, nullptr);
    if (!result)
        result = RemoveFiles(folder, nullptr);
    if (::RemoveDirectoryW(folder))
        return result;
    DWORD error = ::GetLastError();
    // One more emptying, for content that came or stayed meanwhile. Its result is not used;
    // whether the folder can now be removed decides.
    if (error == ERROR_DIR_NOT_EMPTY) {
        RemoveFiles(folder, nullptr);
        if (::RemoveDirectoryW(folder))
            return result;
        error = ::GetLastError();
    }
    if (error == ERROR_SHARING_VIOLATION && ::RemoveDirectoryW(folder))
        return result;
    // A folder still there (one holding a sub-folder the emptying passes
    // over, whose name begins with ".") is not removed: no success.
    return result && ::GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES;
}

bool CL::MyRemoveFilesInTree(LPCTSTR folder, LPCTSTR fileName) {
    return RemoveNamedInTree(WithoutTrailingBackslash(folder), fileName, 0);
}

void CL::MyDeleteFiles(LPCTSTR path, LPCTSTR fileName) {
    CString p(path ? path : u"");
    // Failures are ignored, since a folder along the path need not hold the file. Resetting the
    // attributes lets a read-only one be deleted.
    auto remove = [&](const CString& folder) {
        CString file = Join(folder, fileName);
        ::SetFileAttributesW(file, FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(file);
    };
    // For "\Card\A\B" this visits "\Card" and "\Card\A"; the whole path follows after the loop
    // because no backslash closes it.
    for (int i = p.Find(u'\\', 4); i >= 0; i = p.Find(u'\\', i + 1))
        remove(p.Left(i));
    remove(p);
}

// ---- Binary settings files -------------------------------------------------

bool CL::ReadIniFileFullFN(LPCTSTR path, void* record, UINT size, bool sizeCheck) {
    if (!record)
        return false;
    // Cleared before the file is even opened, so after a failure the record is all zeros, not its
    // former content. Defaults must therefore be set after a failed read, not before it.
    memset(record, 0, size);
    FileHandle f(OpenForReading(path));
    if (!f.IsOpen())
        return false;
    DWORD length = ::GetFileSize(f.Get(), nullptr);
    // Without the size check a longer file is accepted and only its start is read; a shorter one
    // still fails at the read below.
    if (length == 0 || length == INVALID_FILE_SIZE || (sizeCheck && length != size))
        return false;
    if (ReadUpTo(f.Get(), record, size) != size) {
        memset(record, 0, size);
        return false;
    }
    return true;
}

namespace {

// Writes the record as the binary settings file path; false with the error
// of the call that failed, openFailed telling whether that was its opening.
bool WriteIniRecord(LPCTSTR path, const void* record, UINT size, DWORD& error, bool& openFailed) {
    error = 0;
    openFailed = false;
    if (!path || !record)
        return false;
#ifdef Q5_DESKTOP
    DWORD attributes = ::GetFileAttributesW(path);
    // A read-only or hidden file would make the CreateFileW below fail, so its attributes are
    // reset first.
    if (attributes != INVALID_FILE_ATTRIBUTES && attributes != FILE_ATTRIBUTE_NORMAL &&
        !::SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL)) {
        error = ::GetLastError();
        return false;
    }
#endif
    // A file with content proves that its folder exists, so folders are looked at only when it is
    // missing or empty. The cut must be above 0 because a file directly in the root, or without a
    // folder, needs none made.
    if (CL::FileExists(path) == 0) {
        CString p(path);
        int cut = p.ReverseFind(u'\\');
        if (cut > 0 && !CL::FolderExists(p.Left(cut)) && !CL::MyCreateDirectory(path)) {
            error = ::GetLastError();
            return false;
        }
    }
    // OPEN_ALWAYS keeps the old content: the record is written over it from the start, and what
    // remains behind is cut off only after the write succeeded.
    FileHandle f(::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
    if (!f.IsOpen()) {
        error = ::GetLastError();
        openFailed = true;
        return false;
    }
    DWORD written = 0;
    if (!::WriteFile(f.Get(), record, size, &written, nullptr) || written != size) {
        error = ::GetLastError();
        return false;
    }
    // The file holds exactly the record: a longer old file would make every
    // later read of the exact size fail.
    if (!::SetEndOfFile(f.Get())) {
        error = ::GetLastError();
        return false;
    }
    return true;
}

} // namespace

bool CL::SaveIniFileFullFN(LPCTSTR path, const void* record, UINT size) {
    DWORD error = 0;
    bool openFailed = false;
    if (WriteIniRecord(path, record, size, error, openFailed))
        return true;
    // A file that cannot be opened is told.
    if (openFailed)
        ShowFileError(error, path, path);
    return false;
}

bool CL::SaveIniFileFullFN(LPCTSTR path, const void* record, UINT size, DWORD* error) {
    DWORD failure = 0;
    bool openFailed = false;
    const bool saved = WriteIniRecord(path, record, size, failure, openFailed);
    // A failure that left no code, such as a null path, is reported as ERROR_WRITE_FAULT, so 0 in
    // *error means success and nothing else.
    if (error)
        *error = saved ? 0 : failure ? failure : DWORD(ERROR_WRITE_FAULT);
    return saved;
}

bool CL::ReadIniFile(LPCTSTR name, void* record, UINT size) {
    return ReadIniFileFullFN(Join(CAddress::KORVANE_FOLDER(), name), record, size, true);
}

bool CL::SaveIniFile(LPCTSTR name, const void* record, UINT size) {
    return SaveIniFileFullFN(Join(CAddress::KORVANE_FOLDER(), name), record, size);
}

bool CL::GetRegFromTwoCanalData(LPCTSTR path, BYTE& kind, BYTE* second) {
    // Seven bytes are just enough to reach index 6. The size check is off because the file may be
    // longer; one with fewer than 7 bytes fails and leaves kind and second unchanged.
    BYTE head[7] = {};
    if (!ReadIniFileFullFN(path, head, sizeof head, false))
        return false;
    kind = head[4];
    if (second)
        *second = head[6];
    return true;
}

// ---- Key/value text files --------------------------------------------------

void CL::ReadFileString(const char* key, const CString* path, const CString* def, CString& value, bool ignoreCase) {
    // Set first, so every early return and a key that is not found leave the default, or an empty
    // text when none is given.
    value = def ? *def : CString();
    if (!path || !key)
        return;
    FileHandle f(OpenForReading(*path));
    if (!f.IsOpen()) {
        ShowFileError(::GetLastError(), *path, _T(" ReadFileString"));
        return;
    }
    DWORD length = ::GetFileSize(f.Get(), nullptr);
    if (length == INVALID_FILE_SIZE)
        return;
    std::string text(std::min(length, kMaxKeyValueFile), '\0');
    // Shortened to the bytes that arrived, otherwise the search would also run over the zeros of
    // the buffer.
    text.resize(ReadUpTo(f.Get(), text.data(), DWORD(text.size())));
    std::string found;
    if (keyvalue::FindKeyValue(text, key, found, ignoreCase ? keyvalue::UpperCase::Latin : keyvalue::UpperCase::None))
        value = CString(found.c_str(), int(found.size()));
}

// ---- File mappings ---------------------------------------------------------

void* CL::GetFileMappingForView(const CString* file, DWORD minSize, LPCTSTR name, int checkNumber,
                                DWORD* fileSize) {
    return MapFile(file, minSize, name, checkNumber, fileSize, false);
}

void* CL::GetFileMappingForWrite(const CString* file, DWORD minSize, LPCTSTR name, int checkNumber,
                                 DWORD* fileSize) {
    return MapFile(file, minSize, name, checkNumber, fileSize, true);
}

// ---- Storage cards ---------------------------------------------------------

#ifdef Q5_DESKTOP
// The PC's storage: the roots "C:" to "Z:" of removable and fixed drives (no
// backslash, so that the archive folder's text joins on as on the instrument).
void CL::GetStorageCardS(CArray<CString, CString>* list) {
    if (!list)
        return;
    const DWORD drives = ::GetLogicalDrives();
    // Bit 0 of the mask stands for "A:", so starting at 2 leaves out "A:" and "B:". Found drives
    // are added to the list, which is not emptied first.
    for (int i = 'C' - 'A'; i <= 'Z' - 'A'; ++i) {
        if (!(drives & (DWORD(1) << i)))
            continue;
        // GetDriveTypeW wants the root with its backslash, "C:\", while the list receives only the
        // first two characters, "C:".
        const TCHAR root[] = {TCHAR(u'A' + i), u':', u'\\', 0};
        const UINT type = ::GetDriveTypeW(root);
        if (type == DRIVE_REMOVABLE || type == DRIVE_FIXED)
            list->Add(CString(root, 2));
    }
}
#else
void CL::GetStorageCardS(CArray<CString, CString>* list) {
    if (!list)
        return;
    ForEachEntry(CString(), u"\\*", [&](const WIN32_FIND_DATAW& fd) {
        const DWORD card = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY;
        CString name(fd.cFileName);
        // Both attributes are required: a directory in the root that is also marked temporary is a
        // mounted volume, while an ordinary folder has the first bit only. The two names excluded
        // are mounts that are not cards.
        if ((fd.dwFileAttributes & card) == card && !name.IsEmpty() && name.CompareNoCase(_T("Network")) != 0 &&
            name.CompareNoCase(_T("FlashDisk")) != 0)
            list->Add(CString(_T("\\")) + name);
        return true;
    });
}
#endif

bool CL::GetFreeSpaceOnDrive(const CString* path, int& freeKB) {
    if (!path)
        return false;
    ULARGE_INTEGER available{}, total{}, totalFree{};
    if (!::GetDiskFreeSpaceExW(*path, &available, &total, &totalFree))
        return false;
    // The space this user may fill (blocks kept for the superuser excluded),
    // saturated: a volume of more than 2 TB free must not turn negative.
    ULONGLONG kb = available.QuadPart / 1024;
    freeKB = kb > ULONGLONG(INT32_MAX) ? INT32_MAX : int(kb);
    return true;
}

int CL::CheckStorageCard(LPCTSTR card, int kbNeeded, BYTE) {
    CString name(card ? card : u"");
    // An empty name skips the search and goes straight to the message. Otherwise it must equal a
    // list entry in full, apart from case, including the leading backslash on the instrument.
    if (!name.IsEmpty()) {
        CArray<CString, CString> cards;
        GetStorageCardS(&cards);
        for (INT_PTR i = 0; i < cards.GetSize(); ++i) {
            if (cards[i].CompareNoCase(name) != 0)
                continue;
            int freeKB = 0;
            // Strictly more is required: with kbNeeded 500, exactly 500 KB free is refused. A
            // failed query ends in the same message as too little space.
            if (GetFreeSpaceOnDrive(&cards[i], freeKB) && freeKB > kbNeeded)
                return 0;
            break;
        }
    }
    // The message box waits for the user, so the caller gets its 1 only after it has been closed.
    HWND main = cl_internal::MainWindow();
    ::MessageBoxW(main, name + _T(" отсутствует или недостаточно памяти.\nЗапуск невозможен."),
                  cl_internal::MainWindowTitle(), MB_OK | MB_ICONERROR);
    return 1;
}
