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

// Jitter control: four 32-bit fields; the first 16-bit value is the port mode.
struct tagJitterControl {
    std::uint32_t uField[4];
};

// Indicator control; its first 16-bit value is the on/off value.
struct tagIndicatorsControl {
    std::uint8_t bytes[12];
};

// ADC (pulse capture) control.
struct tagADCControl {
    std::uint8_t bytes[16];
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
