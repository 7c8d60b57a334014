/*
 * Turns a test-signal set-up into one second of A-law bytes. Generate has CSpectrC compute a block
 * of linear samples, compresses them and repeats the block to fill the buffer; CopyOut then hands
 * out the result. The stored set-up and the buffer pointer together decide whether there is a
 * signal, so CopyOut checks both. On the desktop Generate does nothing.
 */
#include "TestSignalGen.h"

#include "CL.h"
#include "E1Data.h"

#ifndef Q5_DESKTOP
#include "SpectrC.h"
#endif

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Allocation sites of the test-signal second, in the acquisition thread's range.
[[maybe_unused]] constexpr int kMemWork = 58012;
[[maybe_unused]] constexpr int kMemSecond = 58013;

} // namespace

// Overwrites the pointer without freeing it, so it fits only an object that holds no second, as in
// the constructor.
void CTestSignalGen::Init() {
    m_pSecond = nullptr;
    m_sBlockLength = 0;
    std::memset(&m_setup, 0, sizeof m_setup);
    m_setup.cKind = -1;
}

bool CTestSignalGen::Differs(const tagTestSignalSetup& setup) const {
    return std::memcmp(&setup, &m_setup, sizeof m_setup) != 0;
}

void CTestSignalGen::Generate(tagTestSignalSetup setup, int count, bool invert) {
#ifdef Q5_DESKTOP
    (void)setup;
    (void)count;
    (void)invert;
#else
    // The work buffer holds one second; a larger count would overrun it.
    count = std::clamp(count, 0, kSecondBytes);
    CSpectrC spectrum;
    short* work = new (std::nothrow) short[kSecondBytes]();
    CL::_CHECK_MEM(work, kMemWork);
    if (!work)
        return;
    // A step of 13 asks for 3.0 - 13 = -10.0 dBm0.
    const short length = spectrum.Gen_Signal(setup.cKind, 3.0 - setup.bLevelStep, setup.usFreq1, setup.usFreq2, work,
                                             static_cast<short>(count));
    if (length < 1) {
        delete[] work;
        return;
    }
    m_sBlockLength = std::min<short>(length, kSecondBytes);
    m_setup = setup;
    if (!m_pSecond) {
        m_pSecond = new (std::nothrow) std::uint8_t[kSecondBytes];
        CL::_CHECK_MEM(m_pSecond, kMemSecond);
        if (!m_pSecond) {
            delete[] work;
            return;
        }
    }
    std::memset(m_pSecond, 0, kSecondBytes);
    for (int i = 0; i < m_sBlockLength; ++i) {
        std::uint8_t code = E1Data::alaw_compressB0(work[i]);
        if (invert)
            code ^= 0x55;
        m_pSecond[i] = code;
    }
    delete[] work;
    // Index i % length reads only the first block: with 3000 samples byte 3000 repeats byte 0 and
    // byte 7999 repeats byte 1999, cutting the last copy short.
    for (int i = m_sBlockLength; i < kSecondBytes; ++i)
        m_pSecond[i] = m_pSecond[i % m_sBlockLength];
#endif
}

void CTestSignalGen::Release() {
    delete[] m_pSecond;
    m_pSecond = nullptr;
}

void CTestSignalGen::Clear() {
    Release();
    m_setup.cKind = -1;
}

int CTestSignalGen::CopyOut(int n, std::uint8_t* dest) const {
    if (m_setup.cKind < 0 || !m_pSecond || !dest || n <= 0)
        return 0;
    const int count = std::min(n, kSecondBytes);
    std::memcpy(dest, m_pSecond, static_cast<std::size_t>(count));
    return count;
}
