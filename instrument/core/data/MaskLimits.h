// The limits of a combined "MASK.ini" as the commander fetches and unpacks it.
#pragma once

#include <cstddef>

namespace q5shots {

// The most masks one "MASK.ini" carries: a mask folder holds at most the 100
// masks its editor names ("Новая_маска_00" to "_99"). A file with more is no
// instrument's and is not unpacked.
constexpr std::size_t MASK_INI_MASKS_MAX = 100;
// The longest "MASK.ini" read or fetched.
constexpr unsigned long long MASK_INI_BYTES_MAX = 64ull << 20;

} // namespace q5shots
