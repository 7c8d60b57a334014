// CJitterCollector: assembles the jitter chunks of the exchange blocks (eight
// chunks of 8192 bytes of one port) into a 65,536-byte buffer for the jitter
// thread, starts that thread on the first complete buffer and owns its stop
// sequence.
//
// What the collector and the jitter thread both touch (the sample buffer,
// the flags, the deviations, the events) lives in one shared block that each
// side holds: a stop that gives up waiting after its bounded time drops only
// the collector's share, so nothing is freed while the thread may still use
// it, and the thread never reaches the collector object itself.
#pragma once

#include <platform/kernel.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

struct tagJitterResult;
class CCriticalSection;
class CJHandlingThread;

// The block the collector shares with its jitter thread.
struct tagJitterShared {
    tagJitterShared();
    ~tagJitterShared();
    tagJitterShared(const tagJitterShared&) = delete;
    tagJitterShared& operator=(const tagJitterShared&) = delete;

    std::unique_ptr<BYTE[]> buffer; // 65,536 bytes of phase samples
    tagJitterResult* records = nullptr; // port A, then port B (the caller's area)
    std::atomic<BYTE> stopping{0};
    std::atomic<BYTE> busy{0};
    std::atomic<BYTE> ready{0};
    std::atomic<HANDLE> stopEvent{nullptr};
    std::atomic<CCriticalSection*> lock{nullptr};
    std::atomic<std::int32_t> freqDev[2]{};
    std::atomic<int> impairment{0};
    HANDLE done = nullptr;  // auto-reset: a measurement finished or was skipped
    HANDLE exited = nullptr; // auto-reset: the thread left its loop
    // Held while a record is written; the stop takes it to set the stopping
    // flag, so that no record is written once the stop has begun.
    std::mutex writeGate;
};

class CJitterCollector {
public:
    static constexpr std::uint32_t kBufferBytes = 65536;
    static constexpr std::uint32_t kChunkBytes = 8192;
    static constexpr std::uint32_t kChunks = 8;

    // The record area holds the jitter records of ports A and B.
    CJitterCollector(tagJitterResult* records, int selectFrequency, std::uint16_t adcClock);
    virtual ~CJitterCollector();
    CJitterCollector(const CJitterCollector&) = delete;
    CJitterCollector& operator=(const CJitterCollector&) = delete;

    // Offers one chunk of a port at a byte position of the buffer.
    void AddChunk(BYTE port, std::uint16_t position, const BYTE* chunk, int impairmentMode);
    void SetSelectFrequency(int frequency);
    // Stops the jitter thread within bounded waits; the stop event is set at
    // the end.
    void Stop();
    // Writes the sample buffer to "JITTER\<date>\<time>.dat" and ".txt".
    void DumpBuffer();
    DWORD GetElapsedMs();

    void SetStopEvent(HANDLE event) { m_pShared->stopEvent = event; }
    // 1 port A, 2 port B, 3 both in turn, 0 none.
    void SetPortMode(BYTE mode) { m_bPortMode = mode; }
    BYTE GetPortMode() const { return m_bPortMode; }
    void SetJitterControlByte(BYTE value) { m_bJitterControl = value; }
    void SetLock(CCriticalSection* lock) { m_pShared->lock = lock; }
    void SetWriteRequest() { m_bDumpRequest = 1; }
    bool GetWriteRequest() const { return m_bDumpRequest != 0; }
    int GetSelectFrequency() const { return m_iSelectFrequency; }
    // Line frequency minus 2,048,000 Hz of a port, from the latest second.
    void SetFreqDeviation(int port, std::int32_t hz) {
        if (port == 0 || port == 1)
            m_pShared->freqDev[port] = hz;
    }
    std::int32_t GetFreqDeviation(int port) const { return port == 0 || port == 1 ? m_pShared->freqDev[port].load() : 0; }
    bool IsBusy() const { return m_pShared->busy != 0; }
    // True while the jitter thread measures a buffer (the stop waits longer).
    bool IsMeasuring() const { return m_pShared->busy != 0 && m_dwThreadId != 0; }
    // Chunks offered so far (the acquisition side's view of the feed).
    std::uint32_t GetChunkCount() const { return m_uChunks; }
    // The jitter thread's identifier, 0 before it was started.
    DWORD GetThreadId() const { return m_dwThreadId; }
    BYTE GetCompletedPort() const { return m_bCompletedPort; }
    bool CompletedSeriesBroken() const { return m_bCompletedBroken != 0; }
    int GetImpairment() const { return m_pShared->impairment; }
    const BYTE* GetBuffer() const { return m_pShared->buffer.get(); }
    std::uint16_t GetAdcClock() const { return m_usAdcClock; }
    const std::shared_ptr<tagJitterShared>& Shared() const { return m_pShared; }

protected:
    // Starts the jitter thread when needed and posts it the completed
    // buffer; tests replace it to watch the hand-overs.
    virtual void HandOver();
    // Milliseconds since the start of the series the completed buffer
    // belongs to (0 for the first buffer of a series).
    DWORD SeriesTime();

private:
    bool StartThread();
    // Asks a running measurement of the DSP library to end early.
    static bool RequestLibraryStop();
    void BreakSeries() {
        m_bSeriesBroken = 1;
        m_iNextChunk = -1;
    }

    std::shared_ptr<tagJitterShared> m_pShared;
    BYTE m_bPortMode = 0;
    BYTE m_bJitterControl = 0;
    int m_iSelectFrequency = 0;
    BYTE m_bDumpRequest = 0;
    DWORD m_dwThreadId = 0;
    std::uint16_t m_usAdcClock = 0;
    BYTE m_bWarmUp = 0;
    BYTE m_bThreadStarted = 0;
    int m_iNextChunk = -1;
    BYTE m_bFillingPort = 0;
    BYTE m_bSeriesBroken = 1;
    BYTE m_bCompletedPort = 0;
    BYTE m_bCompletedBroken = 0;
    DWORD m_dwSeriesStart = 0;
    std::uint32_t m_uChunks = 0;
};
