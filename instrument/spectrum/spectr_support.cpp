/*
 * Shows stop boxes and moves fixed-size tables between memory and whole files. Reading reports
 * false for anything but a complete table, while writing reports nothing, so a caller learns of a
 * lost table only at its next read.
 */
#include "spectr_support.h"

#include <platform/kernel.h>
#include <platform/msgbox.h>

namespace yselin {

void Alert(const char16_t* text, const char16_t* caption) {
    MessageBox(nullptr, text, caption, MB_ICONSTOP);
}

#ifndef Q5_DESKTOP // the desktop build has no table files
bool ReadTableFile(const char16_t* path, void* buf, std::size_t size) {
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // The size is compared before the read, so a wrong-sized file leaves buf untouched; a read
    // that fails later may leave it partly filled.
    bool ok = GetFileSize(file, nullptr) == size;
    DWORD read = 0;
    ok = ok && ReadFile(file, buf, static_cast<DWORD>(size), &read, nullptr) && read == size;
    CloseHandle(file);
    return ok;
}

void WriteTableFile(const char16_t* path, const void* buf, std::size_t size) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, buf, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(file);
}
#endif

} // namespace yselin
