// CSoundThread: plays a voice channel's audio on the loudspeaker and captures
// the microphone, driven by the acquisition thread with thread messages. The
// device's completions come back to this thread as MM_WOM_DONE and
// MM_WIM_DATA and are passed on to the partner as WM_FTDI_SOUND_OUT and
// WM_FTDI_SOUND_IN with the block number. The partner fills playback block n
// into buffer n mod 3 before asking for it to be played, and reads capture
// block n from buffer n AND 1 when WM_FTDI_SOUND_IN (n) arrives; both go
// through the thread's copy functions, which hold the sound objects in place
// while they copy.
#pragma once

#include "EngineMessages.h"

#include <platform/kernel.h>
#include <platform/mmsystem.h>

#include <cstdint>
#include <mutex>

class CSoundThread;

// Playback of three buffers of 16-bit samples at 8000 per second.
class COutSound {
public:
    // Opens the device; three prepared buffers only when it opened.
    COutSound(int samples, CSoundThread* thread);
    virtual ~COutSound();
    COutSound(const COutSound&) = delete;
    COutSound& operator=(const COutSound&) = delete;

    bool Open();
    void WriteBlock();
    void Reset();
    void SetBlockLength(int index, DWORD bytes);
    void OnBlockDone();
    // Block number block (negative: endless play from block 0), its buffer's
    // length changed by percent.
    void Start(int block, int percent);
    void Stop();

    bool HasBuffers() const { return m_pBuffer[0] != nullptr; }
    std::int16_t* GetBuffer(int n) const { return m_pBuffer[n]; }
    int GetSamples() const { return int(m_uBufLength / 2); }
    bool Owns(const WAVEHDR* header) const;
    DWORD GetBlockLength(int n) const { return m_pHeader[n] ? m_pHeader[n]->dwBufferLength : 0; }
    int GetBlock() const { return m_iBlock; }
    bool IsEndless() const { return m_bEndless != 0; }

private:
    std::int16_t* m_pBuffer[3] = {};
    HWAVEOUT m_hWaveOut = nullptr;
    WAVEHDR* m_pHeader[3] = {};
    WAVEFORMATEX m_wf{};
    DWORD m_uBufLength = 0; // bytes of a full buffer
    int m_iBlock = 0;
    CSoundThread* m_pThread = nullptr;
    DWORD m_uStartTick = 0;
    DWORD m_uStopTick = 0;
    BYTE m_bEndless = 0;
};

// Capture into two buffers of 16-bit samples at 8000 per second.
class CInSound {
public:
    // Opens and starts the device; two prepared buffers only when it opened.
    CInSound(int samples, CSoundThread* thread);
    virtual ~CInSound();
    CInSound(const CInSound&) = delete;
    CInSound& operator=(const CInSound&) = delete;

    bool Open();
    void AddBuffer();
    void Start();
    void OnData();
    void Stop();
    void Reset();

    bool HasBuffers() const { return m_pBuffer[0] != nullptr; }
    bool Owns(const WAVEHDR* header) const;
    // Keeps the recorded samples of a returned header for the partner, in
    // the delivery buffer of its block (block AND 1).
    void Deliver(const WAVEHDR& header);
    const std::int16_t* GetDelivered(int n) const { return m_pDelivered[n]; }
    int GetSamples() const { return m_iSamples; }
    bool IsCapturing() const { return m_bCapturing != 0; }

private:
    std::int16_t* m_pBuffer[2] = {};
    HWAVEIN m_hWaveIn = nullptr;
    WAVEHDR* m_pHeader[2] = {};
    WAVEFORMATEX m_wf{};
    int m_iSamples = 0;
    DWORD m_uBufLength = 0;
    int m_iBlock = 0;
    BYTE m_bCapturing = 0;
    CSoundThread* m_pThread = nullptr;
    // What the partner reads: the device refills its own buffers at once.
    std::int16_t* m_pDelivered[2] = {};
};

class CSoundThread : public CWinThread {
    DECLARE_DYNCREATE(CSoundThread)
public:
    CSoundThread();
    ~CSoundThread() override;

    BOOL InitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int ExitInstance() override;

    // ---- the partner's side (any thread) ----
    // Copies samples into playback buffer n (0..2); false without playback
    // buffers (no playback, or its device did not open).
    bool FillPlayback(int n, const std::int16_t* samples, int count);
    // Copies capture block n's samples (buffer n AND 1); false without capture.
    bool ReadCapture(int n, std::int16_t* samples, int count) const;
    bool HasPlayback() const;
    bool HasCapture() const;

    // ---- the objects' side (the sound thread) ----
    DWORD GetCallbackThread() const { return m_nThreadID; }
    // Tells the playback partner that block's buffer is free again.
    void PassOnPlayed(DWORD_PTR block);

private:
    bool Handle(MSG* pMsg);
    void OnWaveOutDone(WAVEHDR* header);
    void OnWaveInData(WAVEHDR* header);
    void OnCapture(WPARAM samples, LPARAM partner);
    void OnPlayback(WPARAM samples, LPARAM partner);
    void PostToPartner(CWnd* window, CWinThread* thread, UINT message, LPARAM block);
    void DeletePlayback();
    void DeleteCapture();

    COutSound* m_pOut = nullptr;
    CInSound* m_pIn = nullptr;
    bool m_bStopping = false;
    int m_iOutSamples = 0;
    int m_iInSamples = 0;
    CWnd* m_pOutWnd = nullptr;
    CWnd* m_pInWnd = nullptr;
    CWinThread* m_pOutThread = nullptr;
    CWinThread* m_pInThread = nullptr;
    HANDLE m_hExitEvent = nullptr;
    // Held while the objects are made or deleted here and while the partner
    // copies to or from their buffers.
    mutable std::mutex m_lock;
};
