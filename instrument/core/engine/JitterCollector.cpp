#include "JitterCollector.h"

#include "CL.h"

#include <cstring>
#include <new>

namespace {
constexpr int kMemRecords = 31001;
constexpr int kMemBuffer = 31002;
} // namespace

CJitterCollector::CJitterCollector(tagJitterResult* records, int selectFrequency, std::uint16_t adcClock)
    : m_pRecords(records), m_iSelectFrequency(selectFrequency), m_usAdcClock(adcClock) {
    CL::_CHECK_MEM(records, kMemRecords);
    m_pBuffer = new (std::nothrow) BYTE[kBufferBytes];
    CL::_CHECK_MEM(m_pBuffer, kMemBuffer);
    std::memset(m_pBuffer, 0, kBufferBytes);
}

CJitterCollector::~CJitterCollector() {
    delete[] m_pBuffer;
}

void CJitterCollector::AddChunk(BYTE port, std::uint16_t position, const BYTE* chunk, int impairmentMode) {
    (void)port;
    (void)position;
    if (m_bStopping || !m_pBuffer || !chunk)
        return;
    m_iImpairment = impairmentMode;
    ++m_uChunks;
}

void CJitterCollector::SetSelectFrequency(int frequency) {
    m_iSelectFrequency = frequency;
}

void CJitterCollector::Stop() {
    m_bStopping = 1;
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
    if (m_hStopEvent)
        SetEvent(m_hStopEvent);
}

void CJitterCollector::DumpBuffer() {
    m_bDumpRequest = 0;
}

DWORD CJitterCollector::GetElapsedMs() {
    return 0;
}
