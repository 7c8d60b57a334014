// A folder as the start of a file's path, for the report pieces.
#pragma once

#include <platform/cstring.h>

// The folder with one backslash at its end (an empty folder stays empty).
inline CString FolderWithBackslash(CString folder) {
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'\\')
        folder += u'\\';
    return folder;
}
