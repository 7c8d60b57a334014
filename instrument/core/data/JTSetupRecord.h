// The set-up of a JTF or MTJ registration (28 bytes, also "JTSetup.ini" and
// the tail of a jitter profile) and the three frequency lists both runs
// measure over: one table of indexes into the 39 JTF/MTJ frequencies.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct tagJTSetup {
    std::int32_t iArray;     // 0: frequency list 0, 1, 2
    std::int32_t iFirst;     // 4: index of the first frequency within the list
    std::int32_t iSpeed;     // 8: MTJ speed 0 normal, 1 by maximum amplitudes, 2 by the MTJ mask
    std::int32_t iErrLimit;  // 12: MTJ error threshold 0, 1, 2
    std::int32_t iStepSec;   // 16: MTJ step 10, 20, 30 s
    std::int32_t iJTFMask;   // 20: JTF mask type 0, 1, 2
    std::int32_t iReserved;  // 24: carried unchanged
};
#pragma pack(pop)
static_assert(sizeof(tagJTSetup) == 28);
static_assert(offsetof(tagJTSetup, iFirst) == 4 && offsetof(tagJTSetup, iSpeed) == 8);
static_assert(offsetof(tagJTSetup, iErrLimit) == 12 && offsetof(tagJTSetup, iStepSec) == 16);
static_assert(offsetof(tagJTSetup, iJTFMask) == 20 && offsetof(tagJTSetup, iReserved) == 24);

namespace jtlists {

constexpr unsigned kCount = 3;        // lists offered
constexpr unsigned kMaxPoints = 39;   // frequencies of list 0, and of any run

// The list's indexes into E1Data::GetAllJT_Freq; lists 1 and 2 their own,
// every other value list 0. length receives the list's length.
const unsigned* Indexes(unsigned list, unsigned& length);
inline unsigned Length(unsigned list) {
    unsigned n = 0;
    Indexes(list, n);
    return n;
}

// Writes the list's entries of a 39-entry table (frequencies, amplitudes)
// to out and returns the list's length.
unsigned Pick(unsigned list, const unsigned* table, unsigned* out);
// The list's frequencies in Hz (E1Data::GetAllJT_Freq).
unsigned Frequencies(unsigned list, unsigned* out);

} // namespace jtlists

// A set-up as it may come from a profile, a file or a damaged record made
// usable: a list outside 0..2 reads as 0, a first index outside its list as
// 0, a JTF mask type outside 0..2 as 0. The MTJ fields are left as they are
// (the set-up dialog maps them when it shows them).
tagJTSetup MendJTSetup(const tagJTSetup& in);
