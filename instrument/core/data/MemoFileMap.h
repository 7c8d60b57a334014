// Mapping of an existing file without creating it: the stored-session and
// record-file readers must never add files to an archive they only view.
#pragma once

#include <platform/base.h>
#include <platform/kernel.h>
#include <platform/cfile.h>
#include <platform/mapping.h>

#include <cstdint>

// A view of an existing, non-empty regular file under the mapping name,
// read-only or writable: the whole file, or its first maxLength bytes when it
// is longer (a file far longer than its contents can be is read only as far
// as needed). Null when the file is missing, empty, not a regular file or
// cannot be mapped. length receives the bytes mapped (0 on failure),
// fileLength (when given) the file's whole 64-bit length.
void* MapExistingFile(const CString& path, LPCTSTR mappingName, bool writable, DWORD& length,
                      std::uint64_t maxLength = 0xFFFFFFFFu, std::uint64_t* fileLength = nullptr);

// Unmaps a view; a failure is reported as "UnmapView" and returns false.
bool UnmapReportingFailure(const void* view);
