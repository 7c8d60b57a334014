// How every recursive delete, copy and count of the system sees a folder's
// entries: a link (to a file, to a folder, or to nothing) is an entry of its
// own, deleted as a link and never entered or copied through, so that no walk
// reaches anything outside its tree.
#pragma once

#include <platform/base.h>
#include <platform/kernel.h>

#include <vector>

namespace treewalk {

enum class Kind { File, Folder, Link };

// What a walk does with a found entry: a folder is entered, a file or a link
// is one entry.
Kind KindOf(const WIN32_FIND_DATAW& entry);

// The entries of folder + pattern ("*.*" when none or empty; the folder with
// or without its closing backslash), "." and ".." left out, in the listing's
// order. False when the folder could not be listed (an empty one can).
bool List(const CString& folder, LPCTSTR pattern, std::vector<WIN32_FIND_DATAW>& entries);

// True when the path (a closing backslash allowed) is itself a link.
bool IsLink(const CString& path);

// Deletes the link itself, never what it names.
BOOL DeleteLink(const CString& path);

} // namespace treewalk
