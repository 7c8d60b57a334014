/*
 * Maps the leading part of an existing file and releases such views, reporting a failed release.
 * Both handles are closed before MapExistingFile returns, so the caller holds nothing but the view
 * and ends it with UnmapReportingFailure.
 */
#include "MemoFileMap.h"

#include "CL.h"

#include <algorithm>

void* MapExistingFile(const CString& path, LPCTSTR mappingName, bool writable, DWORD& length,
                      std::uint64_t maxLength, std::uint64_t* fileLength) {
    length = 0;
    if (fileLength)
        *fileLength = 0;
    HANDLE file = CreateFile(path, writable ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    LARGE_INTEGER whole{};
    if (!GetFileSizeEx(file, &whole) || whole.QuadPart <= 0) {
        CloseHandle(file);
        return nullptr;
    }
    if (fileLength)
        *fileLength = std::uint64_t(whole.QuadPart);
    // The smallest limit wins: a file of 5000 bytes with maxLength 1000 is mapped for 1000, while
    // fileLength still reports 5000.
    const std::uint64_t wanted = std::min<std::uint64_t>({std::uint64_t(whole.QuadPart), maxLength, 0xFFFFFFFFu});
    const DWORD size = DWORD(wanted);
    if (size == 0) {
        CloseHandle(file);
        return nullptr;
    }
    const DWORD protect = writable ? PAGE_READWRITE : PAGE_READONLY;
    // CreateFileMapping succeeds even when the name exists and tells so only through the last
    // error, so a stale value must be cleared first.
    SetLastError(0);
    HANDLE mapping = CreateFileMapping(file, nullptr, protect, 0, size, mappingName);
    if (mapping && mappingName && GetLastError() == ERROR_ALREADY_EXISTS) {
        // The name is still held by a view of another file: the view must
        // show the file asked for, so it goes without the name.
        CloseHandle(mapping);
        mapping = CreateFileMapping(file, nullptr, protect, 0, size, nullptr);
    }
    void* view = nullptr;
    if (mapping) {
        view = MapViewOfFile(mapping, writable ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, size);
        // The view keeps the mapping alive after its handle is closed.
        CloseHandle(mapping);
    }
    CloseHandle(file);
    if (view)
        length = size;
    return view;
}

bool UnmapReportingFailure(const void* view) {
    if (!view)
        return true;
    if (UnmapViewOfFile(view))
        return true;
    CL::MyFormatMessage(GetLastError(), _T("UnmapView"));
    return false;
}
