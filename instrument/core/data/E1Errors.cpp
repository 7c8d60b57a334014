#include "E1Errors.h"

#include <cstring>

namespace {
// Class masks of the frame structures 0..4.
constexpr std::uint16_t kClassMasks[E1_FRAME_STRUCTURES] = {0x10B, 0x14F, 0x15F, 0x1EF, 0x1FF};
} // namespace

E1Errors::E1Errors()
{
    std::memcpy(m_usMask, kClassMasks, sizeof(m_usMask));
}

E1Errors& E1Errors::operator=(const E1Errors& other)
{
    std::memcpy(m_usMask, other.m_usMask, sizeof(m_usMask));
    return *this;
}

std::uint16_t E1Errors::GetTypeMask(std::uint8_t frameStructure, std::uint8_t pattern) const
{
    // A structure outside the table has no defect class: nothing is read beyond it.
    if (frameStructure >= E1_FRAME_STRUCTURES)
        return 0;
    std::uint16_t mask = m_usMask[frameStructure];
    if (pattern == 0)
        mask &= static_cast<std::uint16_t>(~E1_DEF_PL);
    return mask;
}
