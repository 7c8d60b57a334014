// The evaluation of one captured block of line-signal samples (the pulse
// shape of the E1 line): the record the pulse window fills, the stop frame
// keeps and the session's pulse file "PULSE.dat" stores, followed there by
// its 80 pulse values and the block's 2048 samples.
#pragma once

#include <platform/base.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// Number of pulse parameters (result keys 20 to 32) and of pulse values.
constexpr int ADC_PULSE_PARAMS = 13;
constexpr int ADC_PULSE_POINTS = 80;
constexpr int ADC_PULSE_SAMPLES = 2048;
// Offset of the pulse values behind the record: also the mark of a valid
// result in the record's pointer word.
constexpr std::uint32_t ADC_POINTS_MARK = 140;

#pragma pack(push, 1)
struct tagADCResult {
    std::int32_t iPoints;    // number of pulse values, 80 when valid
    SYSTEMTIME st;           // capture time (the window's stamp)
    std::uint8_t bUnused[4];
    std::int32_t iOverload;  // ADC overload flag of the block
    // Amplitude (V) of the positive and of the negative pulse, their
    // attenuation (dB), width, rise and fall time (ns), each pair positive
    // first; then energy, amplitude and width balance. At a 4-byte aligned
    // offset: read and write the members, never through a pointer to them.
    double dParam[ADC_PULSE_PARAMS];
    // 0: no valid result; otherwise ADC_POINTS_MARK, the offset of the
    // values behind the record (never a host pointer: the record is stored).
    std::uint32_t uPointsMark;
    std::int32_t iSec;       // second of a held pulse
};

// A stored pulse shot: the record, its values and the samples.
struct tagADCPulseRecord {
    tagADCResult result;
    double dPoints[ADC_PULSE_POINTS]; // 40 of the positive, 40 of the negative pulse, V
    std::uint16_t usSamples[ADC_PULSE_SAMPLES];
};
#pragma pack(pop)
static_assert(sizeof(tagADCResult) == 140);
static_assert(offsetof(tagADCResult, st) == 4);
static_assert(offsetof(tagADCResult, iOverload) == 24);
static_assert(offsetof(tagADCResult, dParam) == 28);
static_assert(offsetof(tagADCResult, uPointsMark) == 132);
static_assert(offsetof(tagADCResult, iSec) == 136);
static_assert(sizeof(tagADCPulseRecord) == 4876);
static_assert(offsetof(tagADCPulseRecord, dPoints) == ADC_POINTS_MARK);
static_assert(offsetof(tagADCPulseRecord, usSamples) == 780);

// The record's pointer word, read from raw bytes of any alignment.
inline std::uint32_t ADCPointsMark(const void* record) {
    std::uint32_t mark = 0;
    std::memcpy(&mark, static_cast<const BYTE*>(record) + offsetof(tagADCResult, uPointsMark), sizeof mark);
    return mark;
}
// Pulse parameter k (a copy: the member is not 8-byte aligned).
inline double ADCParam(const tagADCResult& r, int k) {
    double v = r.dParam[k];
    return v;
}
inline void SetADCPointsMark(void* record, std::uint32_t mark) {
    std::memcpy(static_cast<BYTE*>(record) + offsetof(tagADCResult, uPointsMark), &mark, sizeof mark);
}
