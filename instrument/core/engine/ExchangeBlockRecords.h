// Small set-up records that travel unchanged from their senders through the
// acquisition thread into the module's initialisation part. The acquisition
// side copies them as opaque bytes; only their sizes are fixed here.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// The generator block of the impairments, sent with WM_FTDI_DISTORTION
// (1072): built from the impairment part of the live set-up by the DSP
// library's generator set-ups. The acquisition side copies it as bytes.
struct tagDistortionStructOut {
    union {
        std::uint8_t bytes[40];
        struct {
            std::uint32_t dwDelayOrOffset; // imitation delay (kind 2), else frequency deviation
            std::uint32_t dwJitterWord;    // jitter generator word
            std::int16_t sJitter[4];       // jitter generator values
            std::int16_t sJitterCode;      // result code of the jitter generator set-up
            std::int16_t sJitterON;        // phase jitter insertion on
            std::int16_t sSlip;            // low half of the slip word
            std::int16_t sJamType;         // jam type
            std::uint32_t dwPulseWord;     // pulse generator word (pulse jam)
            std::int16_t sPulse;           // pulse generator value
            std::int16_t sGen30;           // pulse or tone generator value
            std::int16_t sGen32;           // pulse or tone generator value
            std::int16_t sTone34;          // tone generator value
            std::uint32_t dwToneWord;      // tone generator word (sine, multi-tone, pseudo-random)
        };
    };
};

// Jitter control, sent with WM_FTDI_JITTER_CONTROL (1064). The acquisition
// side copies it as four 32-bit words (uField); the windows use the names.
struct tagJitterControl {
    union {
        std::uint32_t uField[4];
        struct {
            std::uint16_t wPort;       // 0 off, 1 port A, 2 port B
            std::uint16_t wReserved;   // sent as held in the master block
            std::uint32_t dwFrequency; // selective measuring frequency, Hz
            std::uint32_t dwPass8;     // passed through unchanged
            std::uint32_t dwPass12;    // passed through unchanged
        };
    };
};

// Indicator control; its first 16-bit value is the on/off value.
struct tagIndicatorsControl {
    std::uint8_t bytes[12];
};

// ADC (pulse capture) control, sent with WM_FTDI_ADC_CONTROL (1090). The
// acquisition side copies it as bytes; the pulse window uses the names.
struct tagADCControl {
    union {
        std::uint8_t bytes[16];
        struct {
            std::int16_t sOn;       // capture switch: 1 on, 0 off
            std::int16_t sGain;     // input gain code, dB
            std::uint16_t usParam;  // 120
            std::int16_t sParam6;   // 1
            std::int16_t sParam8;   // 0
            std::int16_t sParam10;  // 0
            std::int16_t sParam12;  // 0
            std::int16_t sRateCode; // ADC rate code
        };
    };
};

// Module-memory data handed to the module at opening.
struct tagEPromData {
    std::uint8_t bytes[52];
};

#pragma pack(pop)

static_assert(sizeof(tagDistortionStructOut) == 40);
static_assert(offsetof(tagDistortionStructOut, dwJitterWord) == 4 && offsetof(tagDistortionStructOut, sJitter) == 8);
static_assert(offsetof(tagDistortionStructOut, sJitterCode) == 16 && offsetof(tagDistortionStructOut, sJitterON) == 18);
static_assert(offsetof(tagDistortionStructOut, sSlip) == 20 && offsetof(tagDistortionStructOut, sJamType) == 22);
static_assert(offsetof(tagDistortionStructOut, dwPulseWord) == 24 && offsetof(tagDistortionStructOut, sPulse) == 28);
static_assert(offsetof(tagDistortionStructOut, sGen30) == 30 && offsetof(tagDistortionStructOut, sTone34) == 34);
static_assert(offsetof(tagDistortionStructOut, dwToneWord) == 36);
static_assert(sizeof(tagJitterControl) == 16);
static_assert(sizeof(tagIndicatorsControl) == 12);
static_assert(sizeof(tagADCControl) == 16);
static_assert(offsetof(tagJitterControl, wPort) == 0);
static_assert(offsetof(tagJitterControl, dwFrequency) == 4);
static_assert(offsetof(tagJitterControl, dwPass8) == 8);
static_assert(offsetof(tagJitterControl, dwPass12) == 12);
static_assert(offsetof(tagADCControl, sGain) == 2);
static_assert(offsetof(tagADCControl, usParam) == 4);
static_assert(offsetof(tagADCControl, sRateCode) == 14);
static_assert(sizeof(tagEPromData) == 52);
