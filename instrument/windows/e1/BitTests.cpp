/*
 * Converts between three forms of the same bits: flags per grid cell, slot or cell masks in the
 * settings file, and the nibbles in the cycle-control block and monitor frames. The CAS functions
 * go through CasCellSlot because slots 0 and 16 have no cell, while the Si/Sa functions pair two
 * cells with each of seven rows. ReceivedCells::Take then compares decoded values with those of
 * the report before.
 */
#include "BitTests.h"

#include "CL.h"
#include "DataD.h"

namespace bittest {
namespace {
constexpr BYTE kSiSaRows = 7;
// Highest kind that has a settings folder; reading and saving both test it before the folder name
// is looked up.
constexpr int kLastRegKind = 11;

CString IniName(BYTE regKind, LPCTSTR name) { return CString(CDataD::thINI_FOLDERS(regKind)) + name; }
} // namespace

tagBitTestIni CasIniDefaults() {
    tagBitTestIni ini{};
    for (auto& v : ini.bValue) {
        v[0] = 1;
        v[2] = 1;
        v[3] = 1;
    }
    return ini;
}

tagBitTestIni SiSaIniDefaults() { return tagBitTestIni{}; }

tagBitTestIni ReadBitTestIni(BYTE regKind, LPCTSTR name, const tagBitTestIni& defaults) {
    tagBitTestIni ini{};
    if (regKind > kLastRegKind || !CL::ReadIniFile(IniName(regKind, name), &ini, sizeof ini))
        return defaults;
    // Any non-zero byte in the file becomes 1, so the values behave as plain flags.
    for (auto& v : ini.bValue)
        for (BYTE& b : v)
            b = BYTE(b != 0);
    return ini;
}

bool SaveBitTestIni(BYTE regKind, LPCTSTR name, const tagBitTestIni& ini) {
    return regKind <= kLastRegKind && CL::SaveIniFile(IniName(regKind, name), &ini, sizeof ini);
}

BYTE PackNibble(const BYTE bits[4]) {
    return BYTE((bits[0] ? 8 : 0) | (bits[1] ? 4 : 0) | (bits[2] ? 2 : 0) | (bits[3] ? 1 : 0));
}

void UnpackNibble(BYTE value, BYTE bits[4]) {
    for (int i = 0; i < 4; ++i)
        bits[i] = BYTE((value >> (3 - i)) & 1);
}

// In mode 2 only the slots in the through mask may be written; slots 0 and 16 are cut off in
// either case.
std::uint32_t CasAllowedSlots(const tagCanalData& cd) {
    return cd.usMode == 2 ? (cd.cc.uThroughMask & kAllSlots) : kAllSlots;
}

void CasWrite(tagCanalData& cd, BYTE value, std::uint32_t slots) {
    const std::uint32_t mask = slots & CasAllowedSlots(cd);
    for (int slot = 1; slot < 32; ++slot)
        if (mask & (1u << slot))
            cd.cc.bABCD[slot] = BYTE(value & 0x0F);
}

// The mask is by slot, not by cell: cell 14 sets bit 15, but cell 15 sets bit 17.
std::uint32_t CasCellsToMask(const BYTE* chosen) {
    std::uint32_t mask = 0;
    for (int c = 0; c < kCasCells; ++c)
        if (chosen[c])
            mask |= 1u << CasCellSlot(c);
    return mask;
}

void CasMaskToCells(std::uint32_t mask, BYTE* chosen) {
    for (int c = 0; c < kCasCells; ++c)
        chosen[c] = BYTE((mask >> CasCellSlot(c)) & 1);
}

void CasCellValues(const tagCanalData& cd, BYTE* values) {
    for (int c = 0; c < kCasCells; ++c)
        values[c] = BYTE(cd.cc.bABCD[CasCellSlot(c)] & 0x0F);
}

void SiSaWriteAll(tagCanalData& cd, BYTE value) {
    // Times 17 copies the nibble into both halves: 0x0B becomes 0xBB.
    for (auto& w : cd.cc.usSiSa)
        w = std::uint16_t((value & 0x0F) * 17);
}

void SiSaWriteChosen(tagCanalData& cd, BYTE value, const BYTE* chosen) {
    value &= 0x0F;
    for (int row = 0; row < kSiSaRows; ++row) {
        // Only the low byte is kept, so storing it back clears the high byte of the word, even in
        // rows with nothing chosen.
        BYTE b = BYTE(cd.cc.usSiSa[row] & 0xFF);
        if (chosen[2 * row])
            b = BYTE((b & 0x0F) | (value << 4));
        if (chosen[2 * row + 1])
            b = BYTE((b & 0xF0) | value);
        cd.cc.usSiSa[row] = b;
    }
}

std::uint32_t SiSaCellsToMask(const BYTE* chosen) {
    std::uint32_t mask = 0;
    for (int c = 0; c < kSiSaCells; ++c)
        if (chosen[c])
            mask |= 1u << (c + 1);
    return mask;
}

void SiSaMaskToCells(std::uint32_t mask, BYTE* chosen) {
    for (int c = 0; c < kSiSaCells; ++c)
        chosen[c] = BYTE((mask >> (c + 1)) & 1);
}

void SiSaCellValues(const tagCanalData& cd, BYTE* values) {
    for (int row = 0; row < kSiSaRows; ++row) {
        const BYTE b = BYTE(cd.cc.usSiSa[row] & 0xFF);
        values[2 * row] = BYTE(b >> 4);
        values[2 * row + 1] = BYTE(b & 0x0F);
    }
}

bool CasDecode(const BYTE* frame, BYTE* values) {
    // Bit 0 of byte 23 set means no usable CAS part.
    const bool valid = frame && (frame[23] & 1) == 0;
    for (int n = 1; n <= 15; ++n) {
        values[n - 1] = valid ? BYTE(frame[n] >> 4) : kNone;
        values[n + 14] = valid ? BYTE(frame[n] & 0x0F) : kNone;
    }
    return valid;
}

bool SiSaDecode(const BYTE* frame, BYTE* values) {
    // Bit 1 of the same byte rules the Si/Sa part, so one part can be valid without the other.
    const bool valid = frame && (frame[23] & 2) == 0;
    for (int row = 0; row < kSiSaRows; ++row) {
        values[2 * row] = valid ? BYTE(frame[16 + row] >> 4) : kNone;
        values[2 * row + 1] = valid ? BYTE(frame[16 + row] & 0x0F) : kNone;
    }
    return valid;
}

void ReceivedCells::Take(const BYTE* values, bool live, bool frameExists) {
    for (int c = 0; c < m_count; ++c) {
        // The comparison must come before the value is overwritten. m_previous is set only after
        // the loop, so a first live frame marks nothing.
        m_changed[c] = BYTE(live && m_previous && values[c] != m_values[c]);
        m_values[c] = values[c];
    }
    if (live && frameExists)
        m_previous = true;
}

} // namespace bittest
