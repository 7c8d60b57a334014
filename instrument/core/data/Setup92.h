// The norm settings record of the "приказ 92" evaluation, stored whole as
// "Setup92.ini" (a binary settings file).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct tag92Section {
    std::int32_t iType;     // 0..2: longest lengths 100, 600, 12,500 km
    std::int32_t iLengthKm; // default 100
    std::uint16_t usTerm8;  // further allocation terms
    std::int16_t sTerm10;
};

struct tag92 {
    std::int32_t iUnused;
    std::int32_t iKind;          // 0 long-term objectives, else operational limits
    std::int16_t sStricter;
    std::int16_t sFromSections;  // 0: the share at 204 is used
    std::int16_t sSections;      // 1..14
    std::int16_t sOpVariant;
    double dUnavailPercent;      // default 0.1
    tag92Section sections[14];
    float fFreqLimitHz;          // always 102.4 after reading
    float fJitterLimit1;         // UI, default 1.5
    float fJitterLimit2;         // UI, always 0.2 after reading
    std::int32_t iShare;         // units of 0.00001
    std::int32_t iOpDuration;    // duration index, 0 none
};
#pragma pack(pop)
static_assert(sizeof(tag92Section) == 12);
static_assert(sizeof(tag92) == 212);
static_assert(offsetof(tag92, dUnavailPercent) == 16);
static_assert(offsetof(tag92, sections) == 24);
static_assert(offsetof(tag92, fFreqLimitHz) == 192);
static_assert(offsetof(tag92, fJitterLimit1) == 196);
static_assert(offsetof(tag92, fJitterLimit2) == 200);
static_assert(offsetof(tag92, iShare) == 204);
static_assert(offsetof(tag92, iOpDuration) == 208);
