// Commands of the central state object to the acquisition thread: each one
// travels as a heap copy that the thread frees after handling it.
#include "Globals.h"

#ifndef Q5_DESKTOP

#include "CL.h"
#include "CommonFTDI.h"
#include "FFT.h"
#include "MainSource.h"
#include "ModuleIdentity.h"
#include "SpAnalog.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Settings held by the central state are packed into flat blocks and posted to the acquisition
// thread. SendChannelParts and ResetSound build a temporary block and pass it to SendToFTDIThread,
// which posts its own copy, so the builders free theirs whatever happens. Other methods keep
// paired settings in step or fill the ADC control block. InitAnalogADCControl has to run before
// InitAnalogADC, which sends that block and sets up the measurement from it.
constexpr UINT kCanalBytes = sizeof(tagCanalData);
constexpr UINT kCycleBytes = sizeof(tagCycleControl);
constexpr UINT kSoundBytes = sizeof(tagInitSoundStruct);

// Copies bytes instead of casting, so the offset need not be aligned for T. The caller must make
// sure that offset plus the size of T lies within the record.
template <class T> T ReadAt(const void* record, std::size_t offset) {
    T v{};
    std::memcpy(&v, static_cast<const BYTE*>(record) + offset, sizeof v);
    return v;
}

// T decides how many bytes are overwritten, so calls with a literal name the type: a plain 0 would
// be an int and write four bytes, not two.
template <class T> void WriteAt(void* record, std::size_t offset, T value) {
    std::memcpy(static_cast<BYTE*>(record) + offset, &value, sizeof value);
}

} // namespace

// With size 0, lParam is a plain value and is posted as it is; otherwise it is the address of size
// bytes to copy. The caller keeps its own block in both cases, and true means only that the
// message was posted.
bool CGlobals::SendToFTDIThread(UINT message, UINT wParam, LPARAM lParam, UINT size) {
    if (size == 0) return CommonFTDI::PostToFTDIThread(message, wParam, lParam) != FALSE;
    // The thread frees the copy with the heap's free.
    void* copy = std::malloc(size);
    if (!copy) return false;
    std::memcpy(copy, reinterpret_cast<const void*>(lParam), size);
    if (!CommonFTDI::PostToFTDIThread(message, wParam, reinterpret_cast<LPARAM>(copy))) {
        // No thread took it: the copy is still ours.
        std::free(copy);
        return false;
    }
    return true;
}

void CGlobals::UpdateCycle() {
    CommonFTDI::PostToFTDIThread(WM_FTDI_UPDATE_CYCLE, 0, LPARAM(GeneralDataCycleWord(*m_pHostState)));
}

void CGlobals::SendChannelParts(BYTE bits, UINT message, bool cycleControl) {
    if (m_FTDIOpen == 0) return;
    // Usage 2: a set-up of A goes to B as well; B alone keeps its own.
    const bool follow = Canals() == 2 && (bits & 1);
    // With usage 2, bits 1 becomes 3: two parts are sent and both are read from channel A, because
    // the source index below is forced to 0.
    if (follow) bits |= 2;
    const UINT part = cycleControl ? kCycleBytes : kCanalBytes;
    const UINT n = (bits & 1 ? 1 : 0) + (bits & 2 ? 1 : 0);
    const UINT size = n * part;
    // Size 0 must not go on, as SendToFTDIThread would then post the block's address as a plain
    // value.
    if (size == 0) return;
    BYTE* block = new (std::nothrow) BYTE[size];
    CL::_CHECK_MEM(block, GL_MEM_BASE + (cycleControl ? 6 : 5));
    BYTE* slot = block;
    for (int channel = 0; channel < 2; ++channel) {
        if (!(bits & (1 << channel))) continue;
        const tagCanalData& cd = m_pSource->m_CanalData[channel == 1 && follow ? 0 : channel];
        std::memcpy(slot, cycleControl ? static_cast<const void*>(&cd.cc) : &cd, part);
        slot += part;
        // While recording, the change is also noted under the receiving channel, even when the
        // data came from A.
        if (m_Recording != 0) m_pSource->AddSCD(channel, false);
    }
    // ResetSound uses the same cycle-control message with 0x10 to announce a leading sound record.
    // This block has none, so the bit is removed: 0x13 is sent as 3.
    const UINT wParam = cycleControl ? UINT(bits & ~0x10) : bits;
    SendToFTDIThread(message, wParam, reinterpret_cast<LPARAM>(block), size);
    delete[] block;
}

void CGlobals::UpdatePlugInOrTestSignalData(BYTE bits, UINT kind) {
    SendChannelParts(bits, kind == 1 ? WM_FTDI_PLUGIN_DATA : WM_FTDI_TEST_SIGNAL, false);
}

void CGlobals::UpdateCycleControl(BYTE bits) {
    SendChannelParts(bits, WM_FTDI_CYCLE_CONTROL, true);
}

// The block holds the sound record first, then A's cycle part, then B's, each only if its bit is
// set; the same bits in wParam tell the receiver the layout. Unlike SendChannelParts, B's own data
// is sent whatever the usage.
void CGlobals::ResetSound(BYTE bits) {
    if (m_FTDIOpen == 0) return;
    const UINT size =
        (bits & 0x10 ? kSoundBytes : 0) + (bits & 1 ? kCycleBytes : 0) + (bits & 2 ? kCycleBytes : 0);
    if (size == 0) return;
    BYTE* block = new (std::nothrow) BYTE[size];
    CL::_CHECK_MEM(block, GL_MEM_BASE + 7);
    BYTE* slot = block;
    if (bits & 0x10) {
        std::memcpy(slot, &m_pSource->m_TwoCanalData.snd, kSoundBytes);
        slot += kSoundBytes;
    }
    for (int channel = 0; channel < 2; ++channel)
        if (bits & (1 << channel)) {
            std::memcpy(slot, &m_pSource->m_CanalData[channel].cc, kCycleBytes);
            slot += kCycleBytes;
        }
    SendToFTDIThread(WM_FTDI_CYCLE_CONTROL, bits, reinterpret_cast<LPARAM>(block), size);
    delete[] block;
}

void CGlobals::AfterSaveSinMicDyn(BYTE bits) {
    if (m_FTDIOpen != 1) return;
    if (m_pSource->m_CanalData[0].usON == 0 && m_pSource->m_CanalData[1].usON == 0) return;
    if (bits & 0x10) {
        if (m_Recording != 0) m_pSource->AddSTCD(Kind(), false, 16);
        // Only the sound part goes here, since the channel bits are masked off. For 0x13 this
        // sends 0x10, and the call below follows with channel bits 3.
        ResetSound(BYTE(bits & ~3));
    }
    if (bits & 3) UpdateCycleControl(bits);
}

void CGlobals::P862send() {
    m_P862SendTick = ::GetTickCount();
    SendToFTDIThread(WM_FTDI_P862_SEND, 0, reinterpret_cast<LPARAM>(&m_pSource->m_TwoCanalData.snd),
                     kSoundBytes);
}

// Fills the block that InitAnalogADC later sends, so it has to run before that for new distortion
// settings to count.
void CGlobals::DistortionInnToOutGL() {
    if (m_pFFT && m_pDistortionOut)
        m_pFFT->DistortionInnToOut0(&m_pSource->m_TwoCanalData.dist, m_pDistortionOut, m_ADCRate,
                                    m_DistortionCoef);
}

// Copies the working port into the first word of the jitter block and returns true only if it
// differed. AfterChangingJC carries the word the other way, so a check right after it finds
// nothing to do.
bool CGlobals::CheckJC() {
    const std::uint16_t port = m_pSource->m_TwoCanalData.dist.usWorkCanal;
    if (ReadAt<std::uint16_t>(m_pJitterControl, 0) == port) return false;
    WriteAt(m_pJitterControl, 0, port);
    return true;
}

void CGlobals::AfterChangingJC(const tagJitterControl& block) {
    if (std::memcmp(m_pJitterControl, &block, sizeof block) != 0)
        std::memcpy(m_pJitterControl, &block, sizeof block);
    m_pSource->m_TwoCanalData.dist.usWorkCanal = ReadAt<std::uint16_t>(&block, 0);
}

// Returns true only if the low word at offset 4 was not yet 0xFFFF; the two bytes after it are
// kept. 0x00010005 becomes 0x0001FFFF and gives true, and a second call gives false.
bool CGlobals::CheckIndicators() {
    const std::uint32_t before = ReadAt<std::uint32_t>(m_pIndicators, 4);
    WriteAt<std::uint16_t>(m_pIndicators, 0, 0);
    WriteAt<std::uint16_t>(m_pIndicators, 4, 0xFFFF);
    return ReadAt<std::uint32_t>(m_pIndicators, 4) != before;
}

void CGlobals::InitADCControl0(tagADCControl& out, short attenuation, WORD p3, WORD scaleChoice,
                               const tagEPromCoff* coefficients, WORD p5, WORD p6, bool cableLevel) {
    // Word 0, the on switch, stays 0 until InitAnalogADC writes it. An attenuation of 0x7FFF
    // becomes 0, and a p3 from 0x7FFF up, which includes negative values cast to WORD, becomes 1.
    const std::int16_t words[8] = {0,
                                   std::int16_t(attenuation < 0x7FFF ? attenuation : 0),
                                   120,
                                   std::int16_t(p3 < 0x7FFF ? p3 : 1),
                                   0,
                                   std::int16_t(p5),
                                   std::int16_t(p6),
                                   std::int16_t(m_ADCRate)};
    std::memcpy(out.bytes, words, sizeof words);
    // Without the module's own coefficients the standard set serves.
    tagEPromCoff standard;
    SetPromCoffStandard(&standard);
    float c[4];
    std::memcpy(c, coefficients ? coefficients : &standard, sizeof c);
    // The four floats are two pairs: the cable level picks from the last two by scaleChoice, other
    // kinds from the first two by p3 as passed in, before its limit.
    if (cableLevel)
        m_ADCScale = double(scaleChoice != 0 ? c[3] : c[2]);
    else
        m_ADCScale = double(p3 != 0 ? c[1] : c[0]);
}

void CGlobals::InitAnalogADCControl() {
    const std::int16_t attenuation = std::int16_t(ReadAt<std::uint32_t>(m_pASetup, 4) & 0xFFFF);
    const std::int16_t word12 = ReadAt<std::int16_t>(m_pASetup, 12);
    // The last word is the opposite of the set-up's word at 12: 0 gives 1 and 1 gives 0.
    InitADCControl0(m_ADCControl, attenuation, WORD(word12), m_pSource->m_CanalData[0].usPlugB, m_pPromCoff,
                    WORD(Kind() == 10), WORD((word12 + 1) % 2), Kind() == 7);
}

void CGlobals::InitAnalogADC(BYTE on) {
    if (m_FTDIOpen != 0) {
        if (m_pDistortionOut)
            SendToFTDIThread(WM_FTDI_DISTORTION, 0, reinterpret_cast<LPARAM>(m_pDistortionOut),
                             sizeof(tagDistortionStructOut));
        WriteAt<std::uint16_t>(&m_ADCControl, 0, on);
        SendToFTDIThread(WM_FTDI_ADC_CONTROL, m_ADCRate, reinterpret_cast<LPARAM>(&m_ADCControl),
                         sizeof(tagADCControl));
        ::Sleep(200);
    }
    // The signal measurement is set up whether or not the module link is open.
    if (on && m_pSpAnalog && m_pSpAnalog->IsLoaded() && m_pASetup) {
        // These offsets are the second and third words laid down by InitADCControl0, so p2 is its
        // fixed 120.
        const std::int16_t attenuation = ReadAt<std::int16_t>(&m_ADCControl, 2);
        const std::uint16_t p2 = ReadAt<std::uint16_t>(&m_ADCControl, 4);
        const double l = Kind() == 10 ? double(ReadAt<std::int32_t>(m_pASetup, 16)) : 100.0;
        m_pSpAnalog->InitSpSg(m_ADCRate, attenuation, p2, m_ADCScale, l, ReadAt<std::int16_t>(m_pASetup, 2));
    }
}

void CGlobals::SetFTDIWriteJitterData() {
    CommonFTDI::_SetWriteJitterData_();
}

BOOL CGlobals::OpenFTDIThread(tagOpenFTDIStruct* open) {
    return CommonFTDI::_OpenThreadM(open);
}

void CGlobals::CloseFTDI_Thread() {
    CommonFTDI::_CloseThreadM();
}

#endif
