// The instrument's folders over the link: its storage roots, the session
// statistics of its archive folders (from their "FolderParam.ttt" caches)
// and the copy of a remote folder tree.
#pragma once

#include "CopyRules.h"
#include "DataD.h"

#include <platform/base.h>

#include <vector>

class CWnd;

// Appends "\<name>" for every mounted storage root of the instrument.
void GetRemoteStorageCards(CStringArray& roots);
// Where the link's statistics of an archive tree are read: the caches
// "FolderParam.ttt" that the instrument leaves in a session's folder when it
// files the session (and in the folders above when its archive browser
// lists them). A folder without one counts what its subfolders' caches
// tell; its own files count nothing, so a session still being recorded
// counts nothing and is not offered.
class CFolderCaches {
public:
    virtual ~CFolderCaches() = default;
    // The cache, read exactly (108 bytes).
    virtual bool Read(const CString& cachePath, tagFolderParam& cache) const = 0;
    virtual std::vector<CString> Subfolders(const CString& folder) const = 0;
};
const CFolderCaches& RemoteFolderCaches();
// A card in a reader: read only, links not followed.
const CFolderCaches& LocalFolderCaches();
// Adds the folder's statistics into totals; returns the bytes found.
DWORD FolderParamFromCaches(LPCTSTR folder, tagFolderParam& totals, const CFolderCaches& caches);
// Bytes (and sessions) of the kinds in the mask (0xFFFFFFFF: all).
DWORD FilesLengthFromCaches(LPCTSTR folder, int* sessions, DWORD mask, const CFolderCaches& caches);

// The same over the link (0 with the link down).
DWORD GetFolderParam(LPCTSTR remoteFolder, tagFolderParam& totals);
DWORD RemoteGetFilesLength(LPCTSTR remoteFolder, int* sessions, DWORD mask);
// The same on a card in a reader. A card is not in the instrument: nothing
// on it is being recorded, so every session is counted, one the instrument
// never filed (its recording cut short) from its files (FilesLengthReadOnly:
// the card is only read).
DWORD CardFilesLength(LPCTSTR folder, int* sessions, DWORD mask);
// A session folder (named as the instrument names them, "hh_mm_ss") without
// the cache the instrument writes when it files the session: over the link
// one still being recorded, or whose recording was cut short; on a card one
// cut short. The link's statistics count nothing for it, so it is not
// offered there, and the link's copies leave it where it is, as this tells
// them (its reason, "запись не завершена"), and name it. From a card it is
// offered, copied as it is and marked as cut short with the same words.
bool SessionNotFiled(const CString& folder, const CFolderCaches& caches);
constexpr TCHAR SESSION_NOT_FILED_TEXT[] = u"запись не завершена";
CopyLeftOut SessionsNotFiledLeftOut(const CFolderCaches& caches);
// Copies the sessions of the kinds in the mask. patternCount > 0 leaves out
// the files whose names contain one of the first patterns, < 0 copies only
// those, 0 copies all (names and patterns compared in upper case). Bytes
// copied (64-bit: a tree may hold files of gigabytes); -2 when a local
// folder cannot be made; REMOTE_COPY_STOPPED when the program was asked to
// end meanwhile (CopyStopAsked); 0 with the link down. A file or folder
// whose name cannot be carried as it is (UncopyableName), and a local
// folder that is a link, are left out and added to failed (when given) by
// their paths below the copied folder, a folder's with a final backslash.
// The sub-folders leftOut gives a reason for are left and named with it.
constexpr LONGLONG REMOTE_COPY_STOPPED = COPY_STOPPED;
LONGLONG RemoteCopyFolder(LPCTSTR remoteFolder, LPCTSTR localFolder, DWORD disposition, int patternCount,
                          const CStringArray& patterns, DWORD mask, CWnd* progress = nullptr,
                          CStringArray* failed = nullptr, const CopyLeftOut& leftOut = {});
