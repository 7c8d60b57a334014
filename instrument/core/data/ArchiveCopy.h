// The folder copy of the archive that tells which files it could not copy,
// and the totals of a tree that is only read.
#pragma once

#include "CopyRules.h"

#include <platform/base.h>

#include <functional>

class CWnd;

// CDataD::CopyFolder, and each file it could not copy (its name holds a path
// separator or is not valid UTF-8 on the disk, or the copy failed) added to
// failed by its path below the source (a folder's with a final backslash).
// The sub-folders leftOut gives a reason for are left and named with it.
int CopyFolderTellingFailures(LPCTSTR source, LPCTSTR destination, int mode, const CStringArray& names, DWORD mask,
                              CWnd* progress, CStringArray& failed, const CopyLeftOut& leftOut = {});

// CDataD::GetFilesLengthNew of a tree this program only reads (a card in a
// reader): the caches are read where they hold (one older than its folder's
// last change does not), and a folder without one is counted from its files,
// a session never filed (its recording cut short) among them; nothing in the
// tree is written, deleted or removed.
DWORD FilesLengthReadOnly(LPCTSTR folder, int* sessions, DWORD mask);

// Called with a folder (closing backslash) whose cache could not be read,
// before its entries are listed: tests put there what another program
// walking the same archive does meanwhile. An empty function removes it.
using FolderCacheMissHook = std::function<void(const CString& folder)>;
void SetFolderCacheMissHook(FolderCacheMissHook hook);
