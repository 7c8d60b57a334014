/*
 * Turns a list number into positions within a 39-entry table, reads table values through them, and
 * brings a set-up's list, first index and mask type back into range.
 */
#include "JTSetupRecord.h"

#include "E1Data.h"

namespace jtlists {

namespace {
constexpr unsigned kAll[kMaxPoints] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                       20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38};
constexpr unsigned kNine[9] = {0, 4, 8, 13, 18, 23, 28, 33, 38};
constexpr unsigned kFive[5] = {0, 8, 18, 28, 38};
} // namespace

const unsigned* Indexes(unsigned list, unsigned& length) {
    switch (list) {
    case 1:
        length = 9;
        return kNine;
    case 2:
        length = 5;
        return kFive;
    default:
        length = kMaxPoints;
        return kAll;
    }
}

// With out null the table is not read and only the length comes back.
unsigned Pick(unsigned list, const unsigned* table, unsigned* out) {
    unsigned n = 0;
    const unsigned* index = Indexes(list, n);
    for (unsigned i = 0; out && i < n; ++i)
        out[i] = table[index[i]];
    return n;
}

unsigned Frequencies(unsigned list, unsigned* out) { return Pick(list, E1Data::GetAllJT_Freq(), out); }

} // namespace jtlists

tagJTSetup MendJTSetup(const tagJTSetup& in) {
    tagJTSetup out = in;
    // The list is settled first because it bounds iFirst: list 2 with iFirst 8 gives 0, as that
    // list has five entries.
    if (out.iArray < 0 || out.iArray >= int(jtlists::kCount))
        out.iArray = 0;
    if (out.iFirst < 0 || unsigned(out.iFirst) >= jtlists::Length(unsigned(out.iArray)))
        out.iFirst = 0;
    if (out.iJTFMask < 0 || out.iJTFMask > 2)
        out.iJTFMask = 0;
    return out;
}
