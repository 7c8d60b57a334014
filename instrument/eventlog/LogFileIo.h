// File access shared by the log viewer's reader and its deletion: 64-bit
// lengths and positioned reads, so that logs beyond 4 GiB are measured
// right, and one place where tests can make reads come short or count them.
#pragma once

#include <platform/base.h>
#include <platform/kernel.h>

#include <cstdint>
#include <functional>

namespace tobrix {

// The file's length in bytes, -1 when it cannot be taken.
std::int64_t FileLength(HANDLE h);

// Reads up to size bytes at offset; the bytes that arrived.
DWORD ReadAt(HANDLE h, std::int64_t offset, void* data, DWORD size);

// Reads through a handle; tests replace it to make reads fail or count them.
using Reader = std::function<BOOL(HANDLE, void*, DWORD, DWORD*)>;
void SetReader(Reader reader);

} // namespace tobrix
