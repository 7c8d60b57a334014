// One second of one E1 port as the measuring module delivers it, the defect
// vocabulary, and the defect classes that depend on the frame structure.
#pragma once

#include <platform/wintypes.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct tagErrorsFrame {
    std::uint32_t uTimeSec;    // second number (+1)
    std::uint16_t usDefects1;  // defect word 1 (E1Defect bits)
    std::uint16_t usDefects2;  // defect word 2, same bits
    std::uint16_t usAvail;     // availability mask, bits 0..6 = windows 0..6
    std::uint16_t usMFAS;
    std::uint16_t usCRC4;
    std::uint16_t usEBit;
    std::uint16_t usLevel;
    std::uint16_t usFAS;
    std::uint32_t uBits;        // delay registration: delay in unit intervals
    std::uint32_t uBitErrors;   // delay registration: delay in microseconds
    std::uint32_t uCodeErrors;
    std::int32_t iFreqDev;
    std::uint8_t bSlipMinus;
    std::uint8_t bSlipPlus;
    std::int16_t sSlipPos;
};
#pragma pack(pop)
static_assert(sizeof(tagErrorsFrame) == 40);
static_assert(offsetof(tagErrorsFrame, usDefects1) == 4);
static_assert(offsetof(tagErrorsFrame, usDefects2) == 6);
static_assert(offsetof(tagErrorsFrame, usAvail) == 8);
static_assert(offsetof(tagErrorsFrame, usMFAS) == 10);
static_assert(offsetof(tagErrorsFrame, usCRC4) == 12);
static_assert(offsetof(tagErrorsFrame, usEBit) == 14);
static_assert(offsetof(tagErrorsFrame, usLevel) == 16);
static_assert(offsetof(tagErrorsFrame, usFAS) == 18);
static_assert(offsetof(tagErrorsFrame, uBits) == 20);
static_assert(offsetof(tagErrorsFrame, uBitErrors) == 24);
static_assert(offsetof(tagErrorsFrame, uCodeErrors) == 28);
static_assert(offsetof(tagErrorsFrame, iFreqDev) == 32);
static_assert(offsetof(tagErrorsFrame, bSlipMinus) == 36);
static_assert(offsetof(tagErrorsFrame, bSlipPlus) == 37);
static_assert(offsetof(tagErrorsFrame, sSlipPos) == 38);

// Defect bits of both defect words.
enum E1Defect : std::uint16_t {
    E1_DEF_LOS = 0x001,
    E1_DEF_AIS = 0x002,
    E1_DEF_LOF = 0x004,
    E1_DEF_ERR = 0x008,  // error indication: in every class mask, never counted
    E1_DEF_LOMCRC = 0x010,
    E1_DEF_LOMCAS = 0x020,
    E1_DEF_RAI = 0x040,
    E1_DEF_MRAI = 0x080,
    E1_DEF_PL = 0x100,
};

// The defect groups the counting rules use.
constexpr std::uint16_t E1_LINE_DEFECTS = 0x007;     // LOS, AIS, LOF
constexpr std::uint16_t E1_PATTERN_DEFECTS = 0x107;  // line defects and PL
constexpr std::uint16_t E1_FAR_DEFECTS = 0x040;      // RAI

// The defects of a second: both defect words together.
inline std::uint16_t E1FrameDefects(const tagErrorsFrame& f)
{
    return static_cast<std::uint16_t>(f.usDefects1 | f.usDefects2);
}

// Number of frame structures (unframed, 31, 31 with CRC-4, 30, 30 with CRC-4).
constexpr int E1_FRAME_STRUCTURES = 5;

// The defect classes per frame structure.
class E1Errors {
public:
    E1Errors();
    ~E1Errors() = default;
    E1Errors& operator=(const E1Errors& other);
    E1Errors(const E1Errors& other) = default;

    // Class mask of the frame structure; PL is cleared without the pattern flag.
    std::uint16_t GetTypeMask(std::uint8_t frameStructure, std::uint8_t pattern) const;

private:
    std::uint16_t m_usMask[E1_FRAME_STRUCTURES];
};
static_assert(sizeof(E1Errors) == 10);
