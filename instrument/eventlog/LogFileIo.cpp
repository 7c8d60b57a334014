/*
 * Measures and reads files by handle at 64-bit offsets; reads go through a replaceable function,
 * and an empty one falls back to ReadFile.
 */
#include "LogFileIo.h"

namespace tobrix {

namespace {

Reader& CurrentReader() {
    static Reader reader;
    return reader;
}

} // namespace

void SetReader(Reader reader) { CurrentReader() = std::move(reader); }

std::int64_t FileLength(HANDLE h) {
    LARGE_INTEGER size{};
    if (h == INVALID_HANDLE_VALUE || !GetFileSizeEx(h, &size))
        return -1;
    return size.QuadPart;
}

DWORD ReadAt(HANDLE h, std::int64_t offset, void* data, DWORD size) {
    LARGE_INTEGER at{};
    at.QuadPart = offset;
    if (size == 0 || offset < 0 || !SetFilePointerEx(h, at, nullptr, FILE_BEGIN))
        return 0;
    DWORD got = 0;
    const BOOL ok = CurrentReader() ? CurrentReader()(h, data, size, &got) : ReadFile(h, data, size, &got, nullptr);
    // A failed read counts as no bytes, whatever got was set to.
    return ok ? got : 0;
}

} // namespace tobrix
