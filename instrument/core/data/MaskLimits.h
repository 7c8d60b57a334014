// The limits of a combined "MASK.ini" as the commander fetches and unpacks it.
#pragma once

#include <cstddef>

namespace q5shots {

// The longest "MASK.ini" read or fetched. It carries every "*.txt" of its
// folder, however many: the editor's rename frees the names it generates.
constexpr unsigned long long MASK_INI_BYTES_MAX = 64ull << 20;
// The longest mask file unpacked from it (a mask's 16 points take a few
// hundred bytes; its readers read the whole file).
constexpr std::size_t MASK_FILE_BYTES_MAX = 1u << 20;

} // namespace q5shots
