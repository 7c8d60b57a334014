// One jitter shot of one port: the block the acquisition side posts to the
// windows and the record of the session file "JITTER.dat".
#pragma once

#include <platform/wintypes.h>

#include <cstddef>

constexpr int JITTER_SAMPLES = 32768; // oscillogram samples in use
constexpr int JITTER_POINTS = 364;    // spectrum points in use

#pragma pack(push, 1)
struct tagJitterResult {
    INT iCanal;           // 0 port A, 1 port B
    DWORD dwTick;         // tick count when the shot was taken
    double dJitter;       // UI
    double dMaxHz;        // frequency of the largest component, Hz
    double dJitterBand1;  // UI behind the first band filter
    double dJitterBand2;  // UI behind the second band filter
    INT iSamples;         // oscillogram samples N
    INT iPoints;          // spectrum points P; 0 marks an empty shot
    double dOffset;       // oscillogram offset, UI
    double dScale;        // UI per step of the 16-bit codes
    // Addresses of the arrays on the instrument. Here they hold the arrays'
    // offsets within the record as a mark; readers reach the arrays through
    // the members below, never through these words.
    DWORD pSamples;
    DWORD pValues;
    DWORD pFreqs;
    INT iStopSecond;      // second of the stop frame when stored
    SYSTEMTIME stStopTime; // time of the stop frame when stored
    double dValues[JITTER_POINTS]; // spectrum amplitudes, UI
    double dFreqs[JITTER_POINTS];  // log10 of the frequency, Hz
    SHORT sSamples[JITTER_SAMPLES]; // phase = code x scale + offset
};
#pragma pack(pop)
static_assert(sizeof(tagJitterResult) == 71456);
static_assert(offsetof(tagJitterResult, iSamples) == 40);
static_assert(offsetof(tagJitterResult, iPoints) == 44);
static_assert(offsetof(tagJitterResult, dOffset) == 48);
static_assert(offsetof(tagJitterResult, pSamples) == 64);
static_assert(offsetof(tagJitterResult, pValues) == 68);
static_assert(offsetof(tagJitterResult, pFreqs) == 72);
static_assert(offsetof(tagJitterResult, iStopSecond) == 76);
static_assert(offsetof(tagJitterResult, stStopTime) == 80);
static_assert(offsetof(tagJitterResult, dValues) == 96);
static_assert(offsetof(tagJitterResult, dFreqs) == 3008);
static_assert(offsetof(tagJitterResult, sSamples) == 5920);
