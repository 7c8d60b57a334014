// Small set-up records that travel unchanged from their senders through the
// acquisition thread into the module's initialisation part. The acquisition
// side copies them as opaque bytes; only their sizes are fixed here.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Impairment set-up as the module takes it.
struct tagDistortionStructOut {
    std::uint8_t bytes[40];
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
static_assert(sizeof(tagJitterControl) == 16);
static_assert(sizeof(tagIndicatorsControl) == 12);
static_assert(sizeof(tagADCControl) == 16);
static_assert(sizeof(tagEPromData) == 52);
static_assert(offsetof(tagJitterControl, wPort) == 0);
static_assert(offsetof(tagJitterControl, dwFrequency) == 4);
static_assert(offsetof(tagJitterControl, dwPass8) == 8);
static_assert(offsetof(tagJitterControl, dwPass12) == 12);
static_assert(offsetof(tagADCControl, sGain) == 2);
static_assert(offsetof(tagADCControl, usParam) == 4);
static_assert(offsetof(tagADCControl, sRateCode) == 14);
