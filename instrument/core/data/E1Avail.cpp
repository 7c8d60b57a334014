#include "E1Avail.h"

#include <algorithm>

CE1Avail::CE1Avail(std::int32_t n)
{
    if (n > 0 && n < 31) {
        m_uEnter = 1u << n;
        m_uFull = (1u << (n + 1)) - 1u;
    } else if (n >= 31) {
        // The widest window a 32-bit word holds.
        m_uEnter = 1u << 31;
        m_uFull = 0xFFFFFFFFu;
    } else {
        m_uEnter = 1;
        m_uFull = 1;
    }
    Start();
}

void CE1Avail::Start()
{
    m_uWindow = 0;
    m_uState = 1;
}

std::uint32_t CE1Avail::AddBitPower(bool bad)
{
    m_uWindow = (bad ? m_uEnter : 0u) | (m_uWindow >> 1);
    m_uState = (m_uWindow & m_uFull) == m_uFull ? 0u : 1u;
    return m_uState;
}

void CE1PortAvail::Start()
{
    // As seven fresh windows: no bad second yet, every window available.
    m_uHistLo = 0;
    m_uHistHi = 0;
    m_usState = (1u << E1_AVAIL_WINDOWS) - 1;
    m_usMask = 0;
    m_bChanged = false;
}

std::uint16_t CE1PortAvail::GetInputs(const tagErrorsFrame& f)
{
    const std::uint16_t d = E1FrameDefects(f);
    const bool line = (d & E1_LINE_DEFECTS) != 0;
    const bool rai = (d & E1_FAR_DEFECTS) != 0;
    const bool ber = (f.uBitErrors != 0 && f.uBits / f.uBitErrors < 1000) || (d & E1_PATTERN_DEFECTS) != 0;
    std::uint16_t in = 0;
    in |= ber ? 0x01 : 0;
    in |= (f.usFAS >= 28 || line) ? 0x02 : 0;
    in |= (f.usCRC4 >= 805 || line) ? 0x04 : 0;
    in |= (f.usCRC4 >= 300 || line) ? 0x08 : 0;
    in |= rai ? 0x10 : 0;
    in |= (f.usEBit >= 805 || rai) ? 0x20 : 0;
    in |= (f.usEBit >= 300 || rai) ? 0x40 : 0;
    return in;
}

bool CE1PortAvail::Step(tagErrorsFrame* ring, std::uint32_t s)
{
    tagErrorsFrame& cur = ring[s % E1_AVAIL_RING];
    const std::uint16_t in = GetInputs(cur);
    // The windows of CE1Avail(9), side by side: a window whose ten seconds
    // are all bad becomes unavailable, one whose ten are all good available
    // again, any other keeps its state.
    static_assert(E1_AVAIL_WINDOWS <= 8);
    m_uHistHi = static_cast<std::uint16_t>(m_uHistHi << 8 | m_uHistLo >> 56);
    m_uHistLo = m_uHistLo << 8 | in;
    std::uint64_t all = m_uHistLo & m_uHistLo >> 32;
    all &= all >> 16;
    all &= all >> 8;
    std::uint64_t any = m_uHistLo | m_uHistLo >> 32;
    any |= any >> 16;
    any |= any >> 8;
    const unsigned allBad = static_cast<unsigned>(all & m_uHistHi & m_uHistHi >> 8) & 0x7Fu;
    const unsigned anyBad = static_cast<unsigned>(any | m_uHistHi | m_uHistHi >> 8) & 0x7Fu;
    m_usState = static_cast<std::uint16_t>((m_usState | (~anyBad & 0x7Fu)) & ~allBad);
    const std::uint16_t mask = m_usState;
    m_bChanged = mask != m_usMask;
    m_usMask = mask;
    cur.usAvail = mask;
    if (m_bChanged) {
        // The seconds still in the ring take the new verdict, never before second 0.
        const std::uint32_t n = std::min<std::uint32_t>(s + 1, E1_AVAIL_RING);
        for (std::uint32_t i = 1; i < n; ++i)
            ring[(s - i) % E1_AVAIL_RING].usAvail = mask;
    }
    return m_bChanged;
}
