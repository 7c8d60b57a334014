#include "P862Session.h"

CP862Session::CP862Session(void* resultBuffer, const tagInitSoundStruct& sound)
    : m_pResult(resultBuffer), m_Sound(sound) {
    ReloadReference();
}

CP862Session::~CP862Session() {
    m_bStopping = 1;
    delete[] m_pTestSignal;
    if (m_hCompletion)
        SetEvent(m_hCompletion);
}

void CP862Session::StartSession(BYTE flags) {
    if (flags == 0 || flags == 1)
        m_bFullHandling = flags;
    m_bEvaluation = 0;
    m_uReceived = 0;
}

void CP862Session::ReloadReference() {
    // No reference list is read yet: nothing to transmit.
    m_iRefSeconds = 0;
    m_iTestSeconds = 0;
}

void CP862Session::AddDegradedSecond(const std::int16_t* samples) {
    if (samples && !m_bStopping)
        ++m_uReceived;
}

void CP862Session::QueryProgress(int tick) {
    (void)tick;
}

void CP862Session::Stop() {
    m_bEvaluation = 1;
}

const BYTE* CP862Session::GetTestSecond(int k) const {
    if (!m_pTestSignal || k < 0 || k >= m_iTestSeconds)
        return nullptr;
    return m_pTestSignal + k * kSecondSamples;
}
