// CSoundThread: plays a voice channel's audio on the loudspeaker and captures
// the microphone, driven by the acquisition thread with thread messages. The
// acquisition thread fills the playback buffers (block n in buffer n mod 3)
// and reads the capture buffers (block n in buffer n AND 1) directly.
//
// For now no wave device is opened: the thread keeps its partners and ends
// on WM_SOUND_DESTROY, and it offers no buffers, so nothing is played or
// captured.
#pragma once

#include "EngineMessages.h"

#include <platform/kernel.h>

#include <cstdint>

class CSoundThread;

// Playback of three buffers of 16-bit samples.
class COutSound {
public:
    COutSound(int samples, CSoundThread* thread);
    virtual ~COutSound();
    COutSound(const COutSound&) = delete;
    COutSound& operator=(const COutSound&) = delete;

    std::int16_t* m_pBuffer[3] = {};
    int m_iSamples = 0;
    CSoundThread* m_pThread = nullptr;
};

// Capture into two buffers of 16-bit samples.
class CInSound {
public:
    CInSound(int samples, CSoundThread* thread);
    virtual ~CInSound();
    CInSound(const CInSound&) = delete;
    CInSound& operator=(const CInSound&) = delete;

    std::int16_t* m_pBuffer[2] = {};
    int m_iSamples = 0;
    CSoundThread* m_pThread = nullptr;
};

class CSoundThread : public CWinThread {
    DECLARE_DYNCREATE(CSoundThread)
public:
    CSoundThread();
    ~CSoundThread() override;

    BOOL InitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int ExitInstance() override;

    // Playback buffer n (0..2) or capture buffer n (0..1); null when there is
    // no such object.
    std::int16_t* GetPlaybackBuffer(int n) const;
    const std::int16_t* GetCaptureBuffer(int n) const;
    bool HasPlayback() const { return m_pOut != nullptr; }
    bool HasCapture() const { return m_pIn != nullptr; }

private:
    COutSound* m_pOut = nullptr;
    CInSound* m_pIn = nullptr;
    bool m_bStopping = false;
    int m_iOutSamples = 0;
    int m_iInSamples = 0;
    CWinThread* m_pOutPartner = nullptr;
    CWinThread* m_pInPartner = nullptr;
    HANDLE m_hExitEvent = nullptr;
};
