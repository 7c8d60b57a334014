// Availability: windows of the last N+1 one-second verdicts, and the seven
// windows of one port that decide, second by second, whether the line is
// available for G.821, M.2100 and G.826.
#pragma once

#include "E1Errors.h"

#include <cstdint>

class CE1Avail {
public:
    // A window of n+1 seconds (one second for n <= 0); starts available.
    explicit CE1Avail(std::int32_t n);
    CE1Avail() : CE1Avail(9) {}
    ~CE1Avail() = default;
    CE1Avail(const CE1Avail&) = default;
    CE1Avail& operator=(const CE1Avail&) = default;

    void Start();
    // Shifts in one second; a full window of bad seconds makes the state
    // unavailable, a window of good seconds available again; otherwise kept.
    std::uint32_t AddBit(bool bad)
    {
        m_uWindow = (bad ? m_uEnter : 0u) | (m_uWindow >> 1);
        const std::uint32_t held = m_uWindow & m_uFull;
        if (held == m_uFull)
            m_uState = 0;
        else if (held == 0)
            m_uState = 1;
        return m_uState;
    }
    // The same shift without hysteresis: 0 only while every bit is set.
    std::uint32_t AddBitPower(bool bad);
    std::uint32_t GetState() const { return m_uState; }

private:
    std::uint32_t m_uWindow;
    std::uint32_t m_uState;
    std::uint32_t m_uEnter;
    std::uint32_t m_uFull;
};
static_assert(sizeof(CE1Avail) == 16);

// Number of availability windows of one port and the size of the ring of
// recent seconds whose masks may still change.
constexpr int E1_AVAIL_WINDOWS = 7;
constexpr int E1_AVAIL_RING = 10;

// The availability windows of one port for one session.
class CE1PortAvail {
public:
    CE1PortAvail() { Start(); }
    void Start();

    // The seven window inputs of a second: bit k set = a bad second for window k.
    static std::uint16_t GetInputs(const tagErrorsFrame& frame);

    // Runs one second: the record of session second s sits in ring[s mod 10].
    // Writes the new mask into that record, and into every record of the
    // ring that still belongs to the session when the mask changed.
    // Returns whether it changed.
    bool Step(tagErrorsFrame* ring, std::uint32_t s);

    std::uint16_t GetMask() const { return m_usMask; }
    bool Changed() const { return m_bChanged; }

private:
    // The seven windows are alike (ten seconds each, as CE1Avail()): they
    // are kept side by side, the inputs of the last ten seconds one byte
    // each (newest lowest), and judged all at once.
    std::uint64_t m_uHistLo = 0;  // seconds 0..7 back
    std::uint16_t m_uHistHi = 0;  // seconds 8 and 9 back
    std::uint16_t m_usState = 0;  // the windows' states, bit k = window k available
    std::uint16_t m_usMask = 0;
    bool m_bChanged = false;
};
