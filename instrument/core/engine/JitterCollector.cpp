/*
 * Joins sample chunks into one buffer and passes each full buffer to a worker thread by posted
 * messages. AddChunk drives everything: it takes the chunks strictly in order and, when the eighth
 * has arrived, writes a requested dump, sets busy and calls HandOver, which creates the thread on
 * first need. While busy is set AddChunk leaves the buffer alone, and nothing here clears that
 * flag again. Stop raises stopping, waits a bounded time for the thread and sets the stop event
 * last.
 */
#include "JitterCollector.h"

#include "Address.h"
#include "CL.h"
#include "DataD.h"
#include "EngineMessages.h"
#include "JHandlingThread.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {
constexpr int kMemRecords = 31001;
constexpr int kMemBuffer = 31002;
constexpr int kMemDumpText = 31004;
// Each of the 32,768 samples takes 8 characters in the dump text, 262,144 in all plus the
// frequency line, so this size leaves ample room.
constexpr std::size_t kDumpTextBytes = 524288;
[[maybe_unused]] constexpr int kThreadPriority = 4;
constexpr DWORD kHandOverPauseMs = 100;
constexpr DWORD kStopPauseMs = 100;
constexpr DWORD kDoneWaitMs = 2000;
constexpr DWORD kExitWaitMs = 1000;
constexpr std::int32_t kLineHz = 2048000;
} // namespace

tagJitterShared::tagJitterShared() {
    done = ::CreateEvent(nullptr, FALSE, FALSE, nullptr);
    exited = ::CreateEvent(nullptr, FALSE, FALSE, nullptr);
}

tagJitterShared::~tagJitterShared() {
    if (done)
        ::CloseHandle(done);
    if (exited)
        ::CloseHandle(exited);
}

CJitterCollector::CJitterCollector(tagJitterResult* records, int selectFrequency, std::uint16_t adcClock)
    : m_pShared(std::make_shared<tagJitterShared>()), m_iSelectFrequency(selectFrequency), m_usAdcClock(adcClock) {
    CL::_CHECK_MEM(records, kMemRecords);
    m_pShared->records = records;
    // A failed allocation leaves the buffer null, and AddChunk then ignores what it is offered.
    m_pShared->buffer.reset(new (std::nothrow) BYTE[kBufferBytes]);
    CL::_CHECK_MEM(m_pShared->buffer.get(), kMemBuffer);
    if (m_pShared->buffer)
        std::memset(m_pShared->buffer.get(), 0, kBufferBytes);
}

CJitterCollector::~CJitterCollector() = default;

void CJitterCollector::AddChunk(BYTE port, std::uint16_t position, const BYTE* chunk, int impairmentMode) {
    tagJitterShared& s = *m_pShared;
    if (s.stopping || !s.buffer || !chunk)
        return;
    // Counted before the busy test, so the count keeps rising while a buffer is being measured.
    ++m_uChunks;
    if (s.busy)
        return;
    // In mode 3 a buffer may start only on the port that was not filled last. The first one is
    // port 1, because m_bFillingPort starts at 0.
    const bool acceptable = (m_bPortMode == 3 && port != m_bFillingPort) || (m_bPortMode == 1 && port == 0) ||
                            (m_bPortMode == 2 && port == 1);
    if (position == 0 && acceptable) {
        // The first acceptable start is thrown away once in the collector's life; filling begins
        // with the next one.
        if (m_bWarmUp < 1) {
            ++m_bWarmUp;
            return;
        }
        // A change of port begins a new series, so with the ports taking turns each buffer gets a
        // series time of 0.
        if (port != m_bFillingPort)
            m_bSeriesBroken = 1;
        m_iNextChunk = 0;
        m_bFillingPort = port;
        std::memset(s.buffer.get(), 0, kBufferBytes);
        s.impairment = impairmentMode;
    } else if (port != m_bFillingPort) {
        BreakSeries();
        return;
    }
    if (m_iNextChunk < 0)
        return;
    // Chunk 3 must come at position 24576. After a gap the position differs, and the partial
    // buffer is given up until the next start at position 0.
    if (std::uint32_t(position) != std::uint32_t(m_iNextChunk) * kChunkBytes) {
        BreakSeries();
        return;
    }
    std::memcpy(s.buffer.get() + std::size_t(m_iNextChunk) * kChunkBytes, chunk, kChunkBytes);
    if (++m_iNextChunk < int(kChunks))
        return;
    m_iNextChunk = -1;
    // A request stays pending until a buffer is complete; the dump then runs before the thread is
    // told about the data.
    if (m_bDumpRequest) {
        m_bDumpRequest = 0;
        DumpBuffer();
    }
    // SeriesTime and HandOver read these copies, because the filling fields are reused for the
    // next buffer.
    m_bCompletedPort = m_bFillingPort;
    m_bCompletedBroken = m_bSeriesBroken;
    m_bSeriesBroken = 0;
    s.ready = 1;
    s.busy = 1;
    HandOver();
}

// Buffers completed at ticks 1000 (series broken) and 1700 (not broken) give 0 and 700. The
// unsigned difference stays right when the tick count wraps.
DWORD CJitterCollector::SeriesTime() {
    const DWORD now = ::GetTickCount();
    if (m_bCompletedBroken)
        m_dwSeriesStart = now;
    return now - m_dwSeriesStart;
}

#ifndef Q5_DESKTOP
bool CJitterCollector::StartThread() {
    auto* thread = static_cast<CJHandlingThread*>(
        AfxBeginThread(RUNTIME_CLASS(CJHandlingThread), kThreadPriority, 0, CREATE_SUSPENDED));
    if (!thread)
        return false;
    m_bThreadStarted = 1;
    // The thread is still suspended, so it cannot run before it has this data.
    thread->SetCollector(this, m_usAdcClock);
    m_dwThreadId = thread->m_nThreadID;
    // From here on the thread may end and delete itself: only its id is used.
    thread->ResumeThread();
    ::PostThreadMessage(m_dwThreadId, WM_JITTER_FREQUENCY, WPARAM(m_iSelectFrequency), 0);
    return true;
}

bool CJitterCollector::RequestLibraryStop() { return CJHandlingThread::RequestStop(); }
#else
// The desktop build has no jitter thread: nothing is measured.
bool CJitterCollector::StartThread() { return false; }
bool CJitterCollector::RequestLibraryStop() { return false; }
#endif

void CJitterCollector::HandOver() {
    if (!m_dwThreadId && !StartThread())
        return; // the buffer stays busy: nothing more is collected
    const DWORD series = SeriesTime();
    ::PostThreadMessage(m_dwThreadId, WM_JITTER_BUFFER, WPARAM(m_bCompletedPort), LPARAM(series));
    ::Sleep(kHandOverPauseMs);
}

void CJitterCollector::SetSelectFrequency(int frequency) {
    if (frequency == m_iSelectFrequency)
        return;
    // Before the thread exists the value is only stored; StartThread posts it later, ahead of the
    // first buffer.
    m_iSelectFrequency = frequency;
    if (m_dwThreadId) {
        ::PostThreadMessage(m_dwThreadId, WM_JITTER_FREQUENCY, WPARAM(frequency), 0);
        ::Sleep(kHandOverPauseMs);
    }
}

void CJitterCollector::Stop() {
    // The shared block stays alive here to the end, whatever the thread does.
    const std::shared_ptr<tagJitterShared> shared = m_pShared;
    {
        std::lock_guard gate(shared->writeGate);
        // AddChunk tests this flag too, so chunks offered from here on are refused.
        shared->stopping = 1;
    }
    RequestLibraryStop();
    ::Sleep(kStopPauseMs);
    if (m_dwThreadId && shared->done) {
        ::ResetEvent(shared->done);
        // A measurement that ended between the two steps has released the
        // buffer already: no need to wait for it.
        if (shared->busy)
            ::WaitForSingleObject(shared->done, kDoneWaitMs);
    }
    if (m_bThreadStarted && m_dwThreadId) {
        ::PostThreadMessage(m_dwThreadId, WM_BASE_DESTROY, 0, 0);
        if (shared->exited)
            ::WaitForSingleObject(shared->exited, kExitWaitMs);
        // With the id cleared, a second Stop skips both waits and IsMeasuring returns false.
        m_dwThreadId = 0;
    }
    // The collector's share of the buffer goes; the thread keeps its own
    // until it has ended.
    if (HANDLE stop = shared->stopEvent.load())
        ::SetEvent(stop);
}

void CJitterCollector::DumpBuffer() {
    const BYTE* buffer = m_pShared->buffer.get();
    if (!buffer)
        return;
    CDataD::PMBeginWaitCursor();
    std::unique_ptr<char[]> text(new (std::nothrow) char[kDumpTextBytes]);
    CL::_CHECK_MEM(text.get(), kMemDumpText);
    if (!text) {
        CDataD::PMEndWaitCursor();
        return;
    }
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    CString name;
    name.Format(_T("%d_%.2d_%.2d\\%.2d_%.2d_%.2d"), int(st.wYear), int(st.wMonth), int(st.wDay), int(st.wHour),
                int(st.wMinute), int(st.wSecond));
    const CString path = CAddress::KORVANE_FOLDER() + _T("\\JITTER\\") + name;
    CL::MyCreateDirectory(path + _T("\\"));
    CFile file;
    if (file.Open(path + _T(".dat"), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
        file.Write(buffer, kBufferBytes);
        file.Close();
    }
    // A deviation of -12 is written as Freq=2047988.
    std::size_t length = std::size_t(std::snprintf(text.get(), kDumpTextBytes, "Freq=%d\n",
                                                   int(kLineHz + m_pShared->freqDev[m_bFillingPort & 1].load())));
    for (std::uint32_t i = 0; i < kBufferBytes / 2; ++i) {
        // The low byte comes first: 0x34 followed by 0x12 is written as 0x1234.
        const unsigned value = unsigned(buffer[2 * i]) | unsigned(buffer[2 * i + 1]) << 8;
        length += std::size_t(std::snprintf(text.get() + length, kDumpTextBytes - length, "0x%04x,\n", value));
    }
    CL::SaveIniFileFullFN(path + _T(".txt"), text.get(), UINT(length));
    CDataD::PMEndWaitCursor();
}

// Does the same calculation as SeriesTime for outside callers. It is not a pure read: while the
// completed buffer is marked broken, each call restarts the series clock.
DWORD CJitterCollector::GetElapsedMs() {
    const DWORD now = ::GetTickCount();
    if (m_bCompletedBroken)
        m_dwSeriesStart = now;
    return now - m_dwSeriesStart;
}
