#include "SoundThread.h"

#include <new>

COutSound::COutSound(int samples, CSoundThread* thread) : m_iSamples(samples), m_pThread(thread) {}

COutSound::~COutSound() {
    for (std::int16_t*& b : m_pBuffer) {
        delete[] b;
        b = nullptr;
    }
}

CInSound::CInSound(int samples, CSoundThread* thread) : m_iSamples(samples), m_pThread(thread) {}

CInSound::~CInSound() {
    for (std::int16_t*& b : m_pBuffer) {
        delete[] b;
        b = nullptr;
    }
}

IMPLEMENT_DYNCREATE(CSoundThread, CWinThread)

CSoundThread::CSoundThread() = default;

CSoundThread::~CSoundThread() {
    delete m_pOut;
    delete m_pIn;
}

BOOL CSoundThread::InitInstance() {
    m_hExitEvent = nullptr;
    return TRUE;
}

BOOL CSoundThread::PreTranslateMessage(MSG* pMsg) {
    switch (pMsg->message) {
    case WM_SOUND_DESTROY:
        m_bStopping = true;
        m_hExitEvent = reinterpret_cast<HANDLE>(pMsg->lParam);
        ExitInstance();
        AfxEndThread(0, TRUE);
    case WM_SOUND_CAPTURE:
        if (!m_bStopping) {
            m_iInSamples = int(pMsg->wParam);
            m_pInPartner = pMsg->wParam ? reinterpret_cast<CWinThread*>(pMsg->lParam) : nullptr;
        }
        return TRUE;
    case WM_SOUND_PLAYBACK:
        if (!m_bStopping) {
            m_iOutSamples = int(pMsg->wParam);
            m_pOutPartner = pMsg->wParam ? reinterpret_cast<CWinThread*>(pMsg->lParam) : nullptr;
        }
        return TRUE;
    default:
        break;
    }
    return CWinThread::PreTranslateMessage(pMsg);
}

int CSoundThread::ExitInstance() {
    delete m_pOut;
    m_pOut = nullptr;
    delete m_pIn;
    m_pIn = nullptr;
    if (m_hExitEvent)
        SetEvent(m_hExitEvent);
    return CWinThread::ExitInstance();
}

std::int16_t* CSoundThread::GetPlaybackBuffer(int n) const {
    return m_pOut && n >= 0 && n < 3 ? m_pOut->m_pBuffer[n] : nullptr;
}

const std::int16_t* CSoundThread::GetCaptureBuffer(int n) const {
    return m_pIn && n >= 0 && n < 2 ? m_pIn->m_pBuffer[n] : nullptr;
}
