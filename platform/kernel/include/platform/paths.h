// Windows paths mapped onto Linux folders.
//
// "\" of the instrument is Q5_INSTRUMENT_ROOT, "X:\" is Q5_DRIVE_X; the
// storage cards are the top-level folders of the instrument root named in
// Q5_CARDS (comma-separated, default "SD_CARD"). Defaults lie under
// ~/.local/share/zentor-q5/, except Z:, which is the whole Linux file system
// ("/") unless Q5_DRIVE_Z is set. A relative path is taken relative to the
// current folder. Backslashes become slashes, "." and ".." are resolved
// within the root (never above it), and a component that does not exist with
// its exact case is found without regard to case, as on Windows.
#pragma once

#include <platform/wintypes.h>

#include <string>
#include <string_view>

namespace q5 {

// The Linux path of a Windows path (UTF-8). Roots are created on first use.
std::string MapPath(LPCWSTR path);
std::string MapPath(std::u16string_view path);
// The Windows path of a Linux path: "\..." under the instrument root,
// "C:\..." under a drive root (the deepest root wins); "Z:\..." otherwise,
// unless Z: was moved, and then the Linux path itself.
std::u16string UnmapPath(const std::string& linuxPath);

// While one lives on a thread, the look-ups without regard to case that this
// thread's mappings make in one folder (its Linux path, as MapPath gives it)
// read the names the folder held when it began, and the names looked up since,
// instead of listing the folder each time: for a caller that makes many files
// in one folder (a name that is not there is found missing at a constant
// cost, not one that grows with the folder). Names that others make there
// meanwhile are not seen. Scopes nest; the innermost one serves.
class FolderNameIndex {
public:
    explicit FolderNameIndex(const std::string& linuxFolder);
    ~FolderNameIndex();
    FolderNameIndex(const FolderNameIndex&) = delete;
    FolderNameIndex& operator=(const FolderNameIndex&) = delete;
    struct Names;
    Names* Serves() const { return m_names; }

private:
    Names* m_names;
    FolderNameIndex* m_outer;
};

// Reads the roots from the environment again (tests change it).
void ReloadRoots();
std::string InstrumentRoot();
// The root of a drive letter (either case).
std::string DriveRoot(char16_t letter);
std::string RegistryRoot();
// Folder for the sockets and volatile state of running programs.
std::string RuntimeDir();
// True when the Linux path is a storage card: a top-level folder of the
// instrument root named in Q5_CARDS.
bool IsStorageCard(const std::string& linuxPath);

namespace paths {
// Case folding of file names (Latin, Latin-1 and Cyrillic letters).
char16_t FoldCase(char16_t c);
bool EqualNoCase(std::u16string_view a, std::u16string_view b);
// Windows wildcard match ("*", "?"; a pattern ending in ".*" also matches a
// name without an extension), without regard to case.
bool MatchWildcard(std::u16string_view pattern, std::u16string_view name);
} // namespace paths

} // namespace q5
