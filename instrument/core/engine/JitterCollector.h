// CJitterCollector: assembles the jitter chunks of the exchange blocks (eight
// chunks of 8192 bytes of one port) into a 65,536-byte buffer for the jitter
// thread, and owns that thread's stop sequence.
//
// For now the collector keeps its interface and the acquisition thread's
// inputs; it measures nothing yet (no jitter thread is started).
#pragma once

#include <platform/kernel.h>

#include <cstdint>

struct tagJitterResult;
class CCriticalSection;
class CWinThread;

class CJitterCollector {
public:
    static constexpr std::uint32_t kBufferBytes = 65536;
    static constexpr std::uint32_t kChunkBytes = 8192;

    // The record area holds the jitter records of ports A and B.
    CJitterCollector(tagJitterResult* records, int selectFrequency, std::uint16_t adcClock);
    ~CJitterCollector();
    CJitterCollector(const CJitterCollector&) = delete;
    CJitterCollector& operator=(const CJitterCollector&) = delete;

    // Offers one chunk of a port at a byte position of the buffer.
    void AddChunk(BYTE port, std::uint16_t position, const BYTE* chunk, int impairmentMode);
    void SetSelectFrequency(int frequency);
    // Stops the jitter thread; the stop event is set at the end.
    void Stop();
    void DumpBuffer();
    DWORD GetElapsedMs();

    void SetStopEvent(HANDLE event) { m_hStopEvent = event; }
    // 1 port A, 2 port B, 3 both in turn, 0 none.
    void SetPortMode(BYTE mode) { m_bPortMode = mode; }
    BYTE GetPortMode() const { return m_bPortMode; }
    void SetJitterControlByte(BYTE value) { m_bJitterControl = value; }
    void SetLock(CCriticalSection* lock) { m_pLock = lock; }
    void SetWriteRequest() { m_bDumpRequest = 1; }
    bool GetWriteRequest() const { return m_bDumpRequest != 0; }
    int GetSelectFrequency() const { return m_iSelectFrequency; }
    // Line frequency minus 2,048,000 Hz of a port, from the latest second.
    void SetFreqDeviation(int port, std::int32_t hz) {
        if (port == 0 || port == 1)
            m_iFreqDev[port] = hz;
    }
    std::int32_t GetFreqDeviation(int port) const { return port == 0 || port == 1 ? m_iFreqDev[port] : 0; }
    bool IsBusy() const { return m_bBusy != 0; }
    // True while the jitter thread measures a buffer (the stop waits longer).
    bool IsMeasuring() const { return m_bBusy != 0 && m_pThread != nullptr; }
    // Chunks offered so far (the acquisition side's view of the feed).
    std::uint32_t GetChunkCount() const { return m_uChunks; }

private:
    HANDLE m_hStopEvent = nullptr;
    BYTE m_bStopping = 0;
    BYTE m_bPortMode = 0;
    BYTE m_bJitterControl = 0;
    [[maybe_unused]] tagJitterResult* m_pRecords = nullptr;
    int m_iSelectFrequency = 0;
    CCriticalSection* m_pLock = nullptr;
    BYTE m_bDumpRequest = 0;
    int m_iImpairment = 0;
    CWinThread* m_pThread = nullptr;
    [[maybe_unused]] std::uint16_t m_usAdcClock = 0;
    BYTE* m_pBuffer = nullptr;
    BYTE m_bBusy = 0;
    std::int32_t m_iFreqDev[2] = {};
    std::uint32_t m_uChunks = 0;
};
