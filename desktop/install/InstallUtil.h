// The installer's own helpers on the PC's file system and registry: file and
// folder tests, folder creation, tree copy and removal, one key of a
// key/value file, sorted name lists, path joining, and the error boxes.
// Texts are wide, except the keys and contents of key/value files (8-bit,
// code page 1251). The helpers that tell the user show their boxes with the
// error icon and the program's name as caption.
#pragma once

#include <platform/base.h>
#include <platform/collections.h>
#include <platform/kernel.h>

#include <functional>

// Longest path the installer builds or accepts (characters, without the
// terminator).
constexpr int INSTALL_MAX_PATH = 259;

// True when the path fits the path limit (and is not empty).
bool PathFits(const CString& strPath);

// True when the path names an existing file; false for a folder or nothing.
bool FileExists(const CString& strPath);
// True when the path, with one trailing backslash cut, names a folder.
bool FolderExists(const CString& strPath);
// Creates the folders of the path: every prefix ending at a backslash from
// position 4 on ("C:\A\B\" makes "C:\A" and "C:\A\B"; a last part without a
// closing backslash is not made). False after a reported failure.
bool MyCreateDirectory(const CString& strPath);

// Results of CopyFolderTree.
constexpr int COPY_TREE_DONE = 1;          // every entry copied (an empty source too)
constexpr int COPY_TREE_NOTHING = 0;       // the source could not be listed
constexpr int COPY_TREE_NO_SOURCE = -1;    // the source folder is missing
constexpr int COPY_TREE_INCOMPLETE = -2;   // an entry could not be copied: nothing was replaced
// What kept a tree operation from finishing: the first error met and the
// path it was met on (error 0: nothing failed).
struct TreeFailure {
    DWORD error = 0;
    CString path;
};
// Copies the tree below source into target (made when missing), skipping
// every name that begins with ".". Every file is first written under a
// temporary name beside its place; only when all of them were written do
// they replace the old files, so a failure (a full drive) leaves the old
// tree whole. Files named in keep (names relative to the target, such as
// "default.txt") are the user's: written only when absent. A link in the
// target is replaced, never written through; a folder link is never
// entered, in the source or in the target. Shows nothing.
int CopyFolderTree(const CString& strSource, const CString& strTarget, TreeFailure* pFailure = nullptr,
                   const CStringArray* pKeep = nullptr);
// Deletes everything below the folder (read-only files too); a link is
// deleted as a link, never entered. True when all of it went. Shows nothing.
bool DeleteTreeContents(const CString& strFolder, TreeFailure* pFailure = nullptr);
// Deletes the tree and the folder itself (a folder that is a link: the link
// alone); true when the folder is gone afterwards (a missing folder gives
// true). Shows nothing.
bool RemoveTree(const CString& strFolder, TreeFailure* pFailure = nullptr);

// The value of the key in the key/value file, or the default. Key and text
// are compared upper-cased (code page 1251), so the value comes back
// upper-cased. A file that cannot be opened is told in a box, once per call.
void ReadFileString(const char* pszKey, const CString& strFile, const CString& strDefault, CString& strOut);

// True when an element of the list equals the text ignoring case (false
// without a list).
bool IsInList(const CStringArray* pList, const CString& strText);

// HKEY_LOCAL_MACHINE text values. WriteRegString answers the registry's error
// code (0 = done); ReadRegString gives an empty text when the value cannot be
// read (at most 259 characters).
LONG WriteRegString(const CString& strText, const CString& strKey, const CString& strValue);
CString ReadRegString(const CString& strKey, const CString& strValue);

// The folder of the running program file, without trailing backslash.
CString GetInstallerFolder();
// Tests and the delivery's tools run the installer's code from another
// program file: the path given here stands for it (empty: the real one).
void SetInstallerProgramPath(const CString& strPath);
// head + tail. The result is a text of its own; callers check PathFits.
CString JoinPath(const CString& strTail, const CString& strHead);
// "\SD_Card" + tail, the instrument's storage card.
CString JoinCardPath(const CString& strTail);

// The installer's classes whose names the instrument's core also uses (for
// classes of its own) live in this namespace, so that a program that links
// both holds each once.
namespace install {
// A string array that sorts itself ascending, ignoring case.
class CSortStringArray : public CStringArray {
public:
    void Sort();

protected:
    // Swaps elements i and i + 1 when i compares greater; true when swapped.
    bool CompareAndSwap(INT_PTR i);
};
} // namespace install

// Box "Memory problem", then the process ends with exit code 8.
[[noreturn]] void ExitOnMemoryProblem();
// Box "Error:" + the exception's text (+ " " + the context when given).
void ExceptionMessage(const CException& e, const CString& strContext);
// Box with the system's text of the code + " " + the context; "Unknown
// Error N" for a code the system has no text for; nothing for code 0.
void MyFormatMessage(DWORD dwError, const CString& strContext);
// The system's text of the code; "Unknown Error N" when it has none.
CString SystemMessageText(DWORD dwError);

namespace install_test {
// The file calls of the tree helpers, before the real call: a non-zero
// result fails that call with this error instead (tests inject sharing
// violations and "folder not empty"). An empty function removes the hook.
enum class TreeCall { DeleteFile, RemoveFolder, CopyFile, SetAttributes };
using TreeHook = std::function<DWORD(TreeCall call, const CString& path)>;
void SetTreeHook(TreeHook hook);
} // namespace install_test
