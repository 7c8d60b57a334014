#include "TreeWalk.h"

#include <platform/paths.h>

#include <filesystem>
#include <string_view>

namespace treewalk {

Kind KindOf(const WIN32_FIND_DATAW& entry) {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return Kind::Link;
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Folder : Kind::File;
}

bool List(const CString& folder, LPCTSTR pattern, std::vector<WIN32_FIND_DATAW>& entries) {
    entries.clear();
    CString search = folder;
    if (!search.IsEmpty() && search[search.GetLength() - 1] != u'\\')
        search += u'\\';
    search += (pattern && *pattern) ? pattern : u"*.*";
    WIN32_FIND_DATAW data{};
    HANDLE find = ::FindFirstFileW(search, &data);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES;
    }
    do {
        const bool dots = data.cFileName[0] == u'.' &&
                          (data.cFileName[1] == 0 || (data.cFileName[1] == u'.' && data.cFileName[2] == 0));
        if (!dots)
            entries.push_back(data);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return true;
}

bool IsLink(const CString& path) {
    CString p = path;
    while (p.GetLength() > 1 && p[p.GetLength() - 1] == u'\\')
        p.Truncate(p.GetLength() - 1);
    // The entry itself as a listing shows it: a link that names nothing too.
    WIN32_FIND_DATAW data{};
    HANDLE find = ::FindFirstFileW(p, &data);
    if (find == INVALID_HANDLE_VALUE) {
        // The layer's listings leave out a link to nothing; it stands there
        // all the same, and a file made at its name would be made through it.
        std::error_code error;
        const auto entry = std::filesystem::symlink_status(
            q5::MapPath(std::u16string_view(LPCTSTR(p), std::size_t(p.GetLength()))), error);
        return !error && std::filesystem::is_symlink(entry);
    }
    ::FindClose(find);
    return KindOf(data) == Kind::Link;
}

BOOL DeleteLink(const CString& path) {
    // The layer deletes a link of either kind as a file: the link goes, what
    // it names stays untouched (its attributes too: none are reset here).
    return ::DeleteFileW(path);
}

} // namespace treewalk
