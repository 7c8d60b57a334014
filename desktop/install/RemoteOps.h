// The installer's write operations on the instrument over the remote-API
// link (loaded and connected by the commander's link routines): folders
// that exist, registry words, moves, deletions and the copy of a local tree
// onto the storage card. Each operation tells the user of its own failures
// in a message box and returns a status; the caller decides whether to go on.
#pragma once

#include "InstallUtil.h"

#include <platform/base.h>
#include <platform/rapi.h>

#include <cstdint>

class CWnd;

// Bytes read and written at once by a file copy.
constexpr DWORD REMOTE_COPY_BLOCK = 4194304;
// Result of an operation that failed and told the user.
constexpr int REMOTE_FAILED = -2;

// The instrument's last error, then the link's own, after a failed call.
constexpr DWORD REMOTE_NO_MORE_FILES = 18;
constexpr DWORD REMOTE_FILE_EXISTS = 80;
constexpr DWORD REMOTE_DIR_NOT_EMPTY = 145;
constexpr DWORD REMOTE_ALREADY_EXISTS = 183;

// True when the folder exists on the instrument (false without a link).
bool RemoteDirExists(LPCTSTR path);
// The first 32-bit word of a value under HKEY_LOCAL_MACHINE; 0xFFFFFFFF when
// the key or the value cannot be read; 0 without a link.
DWORD RemoteReadDword(LPCTSTR key, LPCTSTR value);
// Non-zero when deleted (or the instrument answers "no more files"), else 0.
int RemoteDeleteFile(LPCTSTR path);
// Creates every folder of the path up to its last backslash: 1, or
// REMOTE_FAILED.
int CreateRemoteDirectory(LPCTSTR path);
// Bytes copied (1 for an empty local file, which is not created), or
// REMOTE_FAILED. With left given, the file is made only where the device
// holds nothing of its name (CREATE_NEW): where it does, or will not make
// one there, *left is set and the result is 0, with no message.
std::int64_t LocalFileToRemote(LPCTSTR local, LPCTSTR remote, DWORD creation, bool* left = nullptr);
// What a deletion leaves: folder and file names wherever they are met
// (ignoring case), and whole instrument paths (files or folders).
struct RemoteKeep {
    const CStringArray* folders = nullptr;
    const CStringArray* files = nullptr;
    const CStringArray* paths = nullptr;
};

// How a copy may write an instrument path under what is kept.
enum class RemoteWrite {
    Free,    // nothing kept: written with the copy's creation mode
    AddOnly, // a kept name on its way or its own: made only where nothing is
    Never,   // a kept path or inside one: never written
};
RemoteWrite RemoteWriteRule(const RemoteKeep& keep, const CString& path, bool folder);

// The sum of the parts' results (the folder itself counts 1), 0 when the
// local folder does not exist, or negative after a failure. The window, when
// given, shows each name as it is copied. With keep, an entry whose target
// is a kept path or lies in one is never written: the copy stops there with
// a message; below a kept name the copy adds only what the instrument does
// not hold yet, and leaves whatever it holds (a file, a folder, or what the
// device will not open, such as a link) as it is.
std::int64_t LocalToRemoteDir(LPCTSTR local, LPCTSTR remote, DWORD creation, CWnd* window,
                              const RemoteKeep* keep = nullptr);

// Shows a progress or result text in the window (when given) and paints it
// at once, what waits to be painted in its dialog first.
void ShowProgress(CWnd* window, const CString& text);

// True when the instrument path is the folder or lies inside it, compared
// as the device resolves names: without regard to case, either separator,
// blanks and dots at a name's end cut.
bool RemotePathWithin(const CString& path, const CString& folder);
// True when the path is a kept path or lies inside one, when one of its
// folders bears a kept folder name, or when its own name is kept (a file's
// among the file names, a folder's among the folder names).
bool RemoteKeptTarget(const RemoteKeep& keep, const CString& path, bool folder);
// Walks the instrument folder: holds is true when a kept path lies in it or
// an entry below it bears a kept name. False after a reported failure.
bool RemoteHoldsKept(LPCTSTR folder, const RemoteKeep& keep, bool& holds);

// Deletes what the folder holds but what is kept. A file in use keeps its
// whole folder. A sub-folder that stays non-empty only because it holds kept
// entries is left in place. True when all else was deleted. The deletion
// never starts at or inside a kept path, and stops with a message when it
// meets an entry inside one (reached by another spelling).
bool RemoveRemoteFiles(LPCTSTR folder, const RemoteKeep& keep, CWnd* window);
// RemoveRemoteFiles, then, when no names are kept, the folder itself (unless
// a kept path lies in it). Names to keep always leave the folder.
bool RemoveRemoteDir(LPCTSTR folder, const RemoteKeep& keep, CWnd* window);
// True when every file below the folder that the deletion would remove can
// be opened for writing by nobody else; otherwise tells the user which one.
// Adds the bytes of those files to *bytes when given.
bool RemoteFilesFree(LPCTSTR folder, const RemoteKeep& keep, std::uint64_t* bytes = nullptr);
// The bytes the storage that holds the path still takes: known is false
// when the remote-API library cannot tell. False after a reported failure.
bool RemoteRoom(LPCTSTR path, std::uint64_t& room, bool& known);
// Moves a folder tree: 1 moved, 0 when the source is missing or the target
// exists, REMOTE_FAILED.
int CopyRemoteDirectory(LPCTSTR source, LPCTSTR target);
