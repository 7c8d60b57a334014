// tag92: the norms settings record of the "приказ 92" evaluation, stored
// whole as "Setup92.ini" in the settings folder of a registration kind, in
// session folders and inside configuration profiles.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct tag92Section {
    std::int32_t iType;      // path type 0..2
    std::int32_t iLength;    // km
    std::uint16_t usRSP;     // number of "РСП"
    std::int16_t sSSP;       // the section has "ССП "
};

struct tag92 {
    std::uint8_t bOn;            // 0: norms switched on
    std::uint8_t bSignalOn;      // 1: signal-parameter norms on
    std::int16_t sOneDirection;  // 2: availability judged in one direction
    std::int32_t iLimitType;     // 4: 0 long-term, 1 into service, 2 after repair
    std::uint16_t usInternational;  // 8
    std::int16_t sShareFromRoute;   // 10: non-zero: the share from the sections
    std::int16_t sSections;      // 12: sections in use 1..14
    std::int16_t sSystem;        // 14: transmission system
    double dMaxUSR;              // 16: percent
    tag92Section sect[14];       // 24
    float fFreqLimit;            // 192: Hz
    float fJitter1;              // 196: UI behind filter 1
    float fJitter2;              // 200: UI behind filter 2
    std::int32_t iShare;         // 204: thousandths of a percent
    std::int32_t iDuration;      // 208: duration option 0..4
};
#pragma pack(pop)
static_assert(sizeof(tag92Section) == 12);
static_assert(sizeof(tag92) == 212);
static_assert(offsetof(tag92, dMaxUSR) == 16 && offsetof(tag92, sect) == 24);
static_assert(offsetof(tag92, fFreqLimit) == 192 && offsetof(tag92, iShare) == 204 && offsetof(tag92, iDuration) == 208);

// Puts the fields that the norm computations use as indexes or in length
// arithmetic into their ranges; a record from "Setup92.ini", a profile or a
// copied session may hold any bytes. A path type other than 0 and 1 counts as
// 2, a limit type outside 0..2 and a duration option outside 0..4 count as 0,
// a section length of 0 or below as 1, and the section count stays in 1..14.
inline void Check92(tag92& r) {
    if (r.iLimitType < 0 || r.iLimitType > 2)
        r.iLimitType = 0;
    if (r.iDuration < 0 || r.iDuration > 4)
        r.iDuration = 0;
    if (r.sSections < 1)
        r.sSections = 1;
    if (r.sSections > 14)
        r.sSections = 14;
    for (tag92Section& s : r.sect) {
        if (s.iType != 0 && s.iType != 1)
            s.iType = 2;
        if (s.iLength < 1)
            s.iLength = 1;
    }
}
