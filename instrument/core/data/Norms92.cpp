/*
 * Fills a tag92 record with defaults or loads one from disk, falling back to the defaults when the
 * read fails or names no section.
 */
#include "Norms92.h"

#include "CL.h"

#include <cmath>
#include <cstring>

void SetDefault92(tag92& r) {
    std::memset(&r, 0, sizeof r);
    r.dMaxUSR = 0.1;
    r.sSections = 1;
    r.fFreqLimit = 102.4f;
    r.fJitter1 = 1.5f;
    r.fJitter2 = 0.2f;
    for (tag92Section& s : r.sect)
        s.iLength = 100;
}

bool ReadFile92(LPCTSTR path, tag92* r) {
    if (!r)
        return false;
    const bool read = CL::ReadIniFileFullFN(path, r, sizeof *r, true) && r->sSections >= 1;
    if (!read)
        SetDefault92(*r);
    // The negated comparison also catches NaN, which would pass a plain "greater than" test.
    if (!(std::fabs(r->fFreqLimit - 102.4f) <= 1e-5f))
        r->fFreqLimit = 102.4f;
    if (!(std::fabs(r->fJitter2 - 0.2f) <= 1e-5f))
        r->fJitter2 = 0.2f;
    if (r->sSections > 14)
        r->sSections = 14;
    return read;
}
