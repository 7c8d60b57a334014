// Yselin's links to the platform: message boxes and the table files.
#pragma once

#include <cstddef>

namespace yselin {

// A stop box without owner, or the installed hook.
void Alert(const char16_t* text, const char16_t* caption);

#ifndef Q5_DESKTOP
// Reads the file whole into buf when it exists, is no folder and holds
// exactly size bytes; false otherwise.
bool ReadTableFile(const char16_t* path, void* buf, std::size_t size);
// Creates or overwrites the file with the bytes; failures are ignored.
void WriteTableFile(const char16_t* path, const void* buf, std::size_t size);
#endif

} // namespace yselin
