// CP862Session: the speech-quality test of a voice channel. It builds the
// test signal (reference framed by marker sequences) that the acquisition
// thread transmits second by second, collects the received seconds, cuts out
// the degraded copy and has it scored.
//
// For now the session keeps its interface and its set-up; it loads no
// reference and scores nothing yet (its reference length stays 0).
#pragma once

#include "CanalData.h"

#include <platform/kernel.h>

#include <cstdint>

class CCriticalSection;

class CP862Session {
public:
    static constexpr int kSecondSamples = 8000;

    // The owner's result area and the 24-byte sound set-up.
    CP862Session(void* resultBuffer, const tagInitSoundStruct& sound);
    // Sets the owner's completion event, when one was given, at the end.
    ~CP862Session();
    CP862Session(const CP862Session&) = delete;
    CP862Session& operator=(const CP862Session&) = delete;

    // Flags 0 or 1 set the full-handling flag; any value restarts the collection.
    void StartSession(BYTE flags);
    void ReloadReference();
    // One received second of 8000 samples; called under the owner's lock.
    void AddDegradedSecond(const std::int16_t* samples);
    void QueryProgress(int tick);
    void Stop();

    void SetLock(CCriticalSection* lock) { m_pLock = lock; }
    void SetCompletionEvent(HANDLE event) { m_hCompletion = event; }
    const tagInitSoundStruct& GetSound() const { return m_Sound; }
    void SetSound(const tagInitSoundStruct& sound) { m_Sound = sound; }
    // Length of the loaded reference in whole seconds (0: none loaded).
    int GetRefLength() const { return m_iRefSeconds; }
    // Second k of the test signal: 8000 A-law bytes, or null.
    const BYTE* GetTestSecond(int k) const;
    bool GetFullHandling() const { return m_bFullHandling != 0; }
    std::uint32_t GetReceivedSeconds() const { return m_uReceived; }

private:
    HANDLE m_hCompletion = nullptr;
    BYTE m_bStopping = 0;
    CCriticalSection* m_pLock = nullptr;
    [[maybe_unused]] void* m_pResult = nullptr;
    BYTE m_bFullHandling = 0;
    tagInitSoundStruct m_Sound{};
    BYTE* m_pTestSignal = nullptr;
    int m_iRefSeconds = 0;
    int m_iTestSeconds = 0;
    BYTE m_bEvaluation = 0;
    std::uint32_t m_uReceived = 0;
};
