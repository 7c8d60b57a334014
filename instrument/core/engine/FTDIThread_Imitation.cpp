// The acquisition thread in imitation: the module's part is played by
// CFTDIImitation, which gets the thread's state in a context on each call.
#include "FTDIThread.h"

#include "FTDIImitation.h"

#include "CL.h"

#include <new>

namespace {
constexpr int kMemImitation = 58006;
} // namespace

tagImitationContext CFTDIThread::ImitContext() {
    tagImitationContext ctx;
    ctx.setup = &m_Setup;
    ctx.uTick = std::uint32_t(m_iTick);
    ctx.iSecond = m_iSecond;
    ctx.bSoundThread = m_pSound != nullptr;
    ctx.captureSlot[0] = m_pCapture[0];
    ctx.captureSlot[1] = m_pCapture[1];
    ctx.captureBusy = m_bCaptureBusy;
    ctx.lastCaptured = &m_iLastCaptured;
    return ctx;
}

void CFTDIThread::ImitOpen() {
    if (!m_pImit) {
        m_pImit = new (std::nothrow) CFTDIImitation();
        CL::_CHECK_MEM(m_pImit, kMemImitation);
    }
}

void CFTDIThread::ImitSetupTaken() {
    // The set-ups are complete now: the imitation opens on them.
    if (m_pImit)
        m_pImit->Open(ImitContext());
}

void CFTDIThread::ImitBuild() {
    if (m_pImit)
        m_pImit->Tick(ImitContext(), *m_pOut, *m_pIn);
}

void CFTDIThread::ImitReceive() {
    // The block built on the previous tick was received by Tick already.
}

void CFTDIThread::ImitSendErrors(WPARAM flags) {
    if (m_pImit)
        m_pImit->OnSendErrors(std::uint32_t(flags), ImitContext());
}

void CFTDIThread::ImitAdcControl() {
    if (m_pImit)
        m_pImit->OnADCControl(ImitContext());
}

void CFTDIThread::ImitJitterControl() {
    if (m_pImit)
        m_pImit->OnJitterControl(m_Setup.jc);
}

void CFTDIThread::ImitSoundChanged() {
    if (m_pImit)
        m_pImit->OnSoundSetup(ImitContext());
}

void CFTDIThread::ImitChooseSoundChannel() {
    if (m_pImit)
        m_pImit->OnCanalData(ImitContext());
}

void CFTDIThread::ImitExit() {
    delete m_pImit;
    m_pImit = nullptr;
}
