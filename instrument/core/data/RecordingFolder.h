// The session folders being recorded now. The archive totals count such a
// folder but store no "FolderParam.ttt" in it nor in the folders above it:
// its files still grow (the per-second files at their preallocated size), and
// a cache in the session would tell the commander that the session is whole.
// The recorder marks its folder before the first file is made; whoever files
// the ended session unmarks it just before the final caches are written.
// Any thread may mark, unmark and ask. Paths compare without regard to case
// and to "/" or "\" and a trailing separator.
#pragma once

#include <platform/base.h>

void MarkRecordingFolder(const CString& folder);
void UnmarkRecordingFolder(const CString& folder);
// True when the folder is, or holds, a folder being recorded.
bool HoldsRecordingFolder(const CString& folder);
