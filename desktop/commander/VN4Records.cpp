/*
 * Builds and repairs the fixed-layout settings records in memory, so that later code finds usable
 * values in each byte the rules cover; reading and writing the files happens elsewhere.
 */
#include "VN4Records.h"

#include <cstring>

namespace vn4 {

void SetDefaultSetup(tagVN4Setup& s) {
    std::memset(&s, 0, sizeof s);
    s.usMode88 = 1;
    s.iViewReg = -1;
    s.iImportMask = -1;
    s.szDrive[0] = u'C';
    s.szDrive[1] = u':';
    s.bDefault27 = 16;
}

void NormaliseSetup(tagVN4Setup& s, bool imitDelay, bool analog) {
    if (s.bMode90 > 2)
        s.bMode90 = 2;
    if (s.usMode88 < 1 || s.usMode88 > 2)
        s.usMode88 = 1;
    if (s.bFlag91 > 1)
        s.bFlag91 = 1;
    if (s.bCanals > 3)
        s.bCanals = 0;
    // Runs after the cap above, so only 2 and 3 get here: imitated delay turns both into 0 and
    // leaves 0 and 1 alone.
    if (imitDelay && s.bCanals >= 2)
        s.bCanals = 0;
    if (analog)
        s.bCanals = 0;
}

tagJTSetup DefaultJTSetup() {
    tagJTSetup s{};
    s.iErrLimit = 2;
    s.iStepSec = 30;
    return s;
}

CString SetupCardName(const tagVN4Setup& s) {
    int n = 0;
    while (n < int(std::size(s.szCard)) && s.szCard[n] != 0)
        ++n;
    return CString(s.szCard, n);
}

} // namespace vn4
