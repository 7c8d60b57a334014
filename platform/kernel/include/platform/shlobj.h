// The shell's special folders, the least the programs ask for: the
// Program Files folder, "C:\Program Files" (below drive C:'s root).
#pragma once

#include <platform/wintypes.h>

#define CSIDL_PROGRAM_FILES 0x0026

// Writes the folder (at most MAX_PATH characters with the terminator) into
// lpszPath; FALSE, with lpszPath empty, for any other folder. The folder is
// not made.
BOOL SHGetSpecialFolderPathW(HWND hwndOwner, LPWSTR lpszPath, int csidl, BOOL fCreate);
#define SHGetSpecialFolderPath SHGetSpecialFolderPathW
