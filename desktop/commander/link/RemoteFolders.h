// The instrument's folders over the link: its storage roots, the session
// statistics of its archive folders (from their "FolderParam.ttt" caches)
// and the copy of a remote folder tree.
#pragma once

#include "CopyRules.h"
#include "DataD.h"

#include <platform/base.h>

class CWnd;

// Appends "\<name>" for every mounted storage root of the instrument.
void GetRemoteStorageCards(CStringArray& roots);
// Adds the folder's statistics into totals; returns the bytes found.
DWORD GetFolderParam(LPCTSTR remoteFolder, tagFolderParam& totals);
// Bytes (and sessions) of the kinds in the mask (0xFFFFFFFF: all).
DWORD RemoteGetFilesLength(LPCTSTR remoteFolder, int* sessions, DWORD mask);
// Copies the sessions of the kinds in the mask. patternCount > 0 leaves out
// the files whose names contain one of the first patterns, < 0 copies only
// those, 0 copies all (names and patterns compared in upper case). Bytes
// copied (64-bit: a tree may hold files of gigabytes); -2 when a local
// folder cannot be made; REMOTE_COPY_STOPPED when the program was asked to
// end meanwhile (CopyStopAsked); 0 with the link down.
constexpr LONGLONG REMOTE_COPY_STOPPED = COPY_STOPPED;
LONGLONG RemoteCopyFolder(LPCTSTR remoteFolder, LPCTSTR localFolder, DWORD disposition, int patternCount,
                     const CStringArray& patterns, DWORD mask, CWnd* progress = nullptr);
