// Mapping of an existing file without creating it: the stored-session and
// record-file readers must never add files to an archive they only view.
#pragma once

#include <platform/base.h>
#include <platform/kernel.h>
#include <platform/cfile.h>
#include <platform/mapping.h>

// A view of the whole of an existing, non-empty file under the mapping name,
// read-only or writable; null when the file is missing, empty or cannot be
// mapped. length receives the file's length (0 on failure).
void* MapExistingFile(const CString& path, LPCTSTR mappingName, bool writable, DWORD& length);

// Unmaps a view; a failure is reported as "UnmapView" and returns false.
bool UnmapReportingFailure(const void* view);
