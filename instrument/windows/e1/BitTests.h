// What the CAS ABCD and the Si/Sa bit tests share: the settings files, the
// writes into the cycle-control block, the decoding of monitor frames with
// the change marks, and each window's own copy of the last monitor frames.
#pragma once

#include "CanalData.h"

#include <platform/wintypes.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace bittest {

constexpr int kCasCells = 30;
constexpr int kSiSaCells = 14;
constexpr int kMaxCells = 30;
constexpr int kFrameBytes = 24;       // one port's monitor frame
constexpr int kFramePairBytes = 48;   // A then B, as 1069 carries them
constexpr std::uint32_t kAllSlots = 0xFFFEFFFE;  // every slot but 0 and 16
constexpr BYTE kNone = 255;

// Cell i of a 30-cell grid is time slot i + 1 below 15 and i + 2 from 15 on.
constexpr int CasCellSlot(int cell) { return cell < 15 ? cell + 1 : cell + 2; }
// The cell of a slot, or -1 for slots 0 and 16 and out of range.
constexpr int CasSlotCell(int slot) {
    return (slot <= 0 || slot == 16 || slot > 31) ? -1 : (slot < 16 ? slot - 1 : slot - 2);
}

// "TestABCD.ini" and "TestSISA.ini": chosen masks and to-all values per port.
struct tagBitTestIni {
    std::uint32_t uChosen[2];  // CAS: bit n = slot n; Si/Sa: bit i + 1 = cell i
    std::uint8_t bValue[2][4]; // one byte per bit, most significant first
};
static_assert(sizeof(tagBitTestIni) == 16);
static_assert(offsetof(tagBitTestIni, bValue) == 8);

tagBitTestIni CasIniDefaults();  // masks 0, values 01 00 01 01
tagBitTestIni SiSaIniDefaults(); // zeros
// Reads the settings file of the registration kind's folder; a missing file
// or one of another size gives the defaults.
tagBitTestIni ReadBitTestIni(BYTE regKind, LPCTSTR name, const tagBitTestIni& defaults);
bool SaveBitTestIni(BYTE regKind, LPCTSTR name, const tagBitTestIni& ini);

// The four bytes 0/1 packed, the first the most significant.
BYTE PackNibble(const BYTE bits[4]);
void UnpackNibble(BYTE value, BYTE bits[4]);

// Slots that may take CAS values: the transit mask in transit mode.
std::uint32_t CasAllowedSlots(const tagCanalData& cd);
// Every slot in both masks gets value (low four bits).
void CasWrite(tagCanalData& cd, BYTE value, std::uint32_t slots);
// The chosen flags of the 30 cells as a slot mask, and back.
std::uint32_t CasCellsToMask(const BYTE* chosen);
void CasMaskToCells(std::uint32_t mask, BYTE* chosen);
// The transmit values per cell from the ABCD table.
void CasCellValues(const tagCanalData& cd, BYTE* values);

// Si/Sa: every word's low byte becomes value × 17 (both halves).
void SiSaWriteAll(tagCanalData& cd, BYTE value);
// Only the chosen halves: cell 2 × row the high half, 2 × row + 1 the low.
void SiSaWriteChosen(tagCanalData& cd, BYTE value, const BYTE* chosen);
std::uint32_t SiSaCellsToMask(const BYTE* chosen);
void SiSaMaskToCells(std::uint32_t mask, BYTE* chosen);
void SiSaCellValues(const tagCanalData& cd, BYTE* values);

// Received values of one port's monitor frame (kNone without a valid part).
// CAS: cell n - 1 the high half of byte n, cell n + 14 its low half.
bool CasDecode(const BYTE* frame, BYTE* values);
// Si/Sa: rows from bytes 16..22; without a valid part the values stay.
bool SiSaDecode(const BYTE* frame, BYTE* values);

// The received cells of one port with their change marks. The first live
// report after the window opens (or after a pause) marks nothing.
class ReceivedCells {
public:
    explicit ReceivedCells(int count) : m_count(count) { Reset(); }
    void Reset() {
        m_values.fill(kNone);
        m_changed.fill(0);
        m_previous = false;
    }
    void ForgetPrevious() { m_previous = false; }
    // Takes new values; live reports after a kept one mark what differs.
    void Take(const BYTE* values, bool live, bool frameExists);
    const BYTE* Values() const { return m_values.data(); }
    const BYTE* Changed() const { return m_changed.data(); }
    bool Previous() const { return m_previous; }
    int Count() const { return m_count; }

private:
    int m_count;
    std::array<BYTE, kMaxCells> m_values{};
    std::array<BYTE, kMaxCells> m_changed{};
    bool m_previous = false;
};

// The window's own copy of the monitor frames of A and B, taken while the
// message is handled: later reads never go back to the sender's bytes.
class MonitorFrames {
public:
    // False (and nothing kept) for a null pointer.
    bool Take(const void* pair48) {
        if (!pair48)
            return false;
        std::memcpy(m_bytes.data(), pair48, kFramePairBytes);
        m_have = true;
        return true;
    }
    void Clear() { m_have = false; }
    const BYTE* Port(int port) const { return m_have ? m_bytes.data() + kFrameBytes * (port & 1) : nullptr; }

private:
    std::array<BYTE, kFramePairBytes> m_bytes{};
    bool m_have = false;
};

} // namespace bittest
