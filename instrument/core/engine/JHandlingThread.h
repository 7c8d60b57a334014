// CJHandlingThread: the jitter thread. The collector hands it complete
// buffers of 32,768 phase samples (WM_JITTER_BUFFER); it measures each with
// the DSP library's phase-jitter measurement, writes the port's jitter record
// under the central state's lock and posts the record to the windows
// (WM_FTDI_JITTER_SHOT). It binds its own four functions of the library.
//
// The thread holds the collector's shared block, never the collector: the
// collector may be gone while a long measurement still ends.
#pragma once

#include "JitterCollector.h"

#include "../../dsp/Ondrel.h"

#include <platform/kernel.h>

#include <atomic>
#include <cstdint>
#include <memory>

struct tagJitterResult;

#ifndef WM_JITTER_BUFFER
#define WM_JITTER_BUFFER (WM_USER + 50)
#endif
static_assert(WM_JITTER_BUFFER == 1074);

class CJHandlingThread : public CWinThread {
    DECLARE_DYNCREATE(CJHandlingThread)
public:
    static constexpr int kExitCode = 11;
    static constexpr int kRecordBytes = 71456;

    CJHandlingThread();
    ~CJHandlingThread() override;

    BOOL InitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int ExitInstance() override;

    // Takes the collector's shared block and clock rate code, points the two
    // records at the collector's record area and fills their counts.
    void SetCollector(CJitterCollector* collector, std::uint16_t adcClock);
    // Binds the DSP library (by the name of SetLibraryName); false with a
    // message box when the library or one of its functions is missing.
    bool LoadPHJLib();
    void UnLoadPHJLib();
    // Sets up the phase-jitter measurement with the current frequency.
    void SetupPHJ();
    // Measures the collector's buffer for a channel and writes the record.
    void MeasureBuffer(int channel, double deviation, double seriesSeconds, int impairment);

    // The requested selective frequency (WM_JITTER_FREQUENCY).
    void RequestFrequency(int hz) { m_iRequestedFrequency = hz; }
    int GetCurrentFrequency() const { return m_iCurrentFrequency; }
    bool IsQuitting() const { return m_bQuitting.load(); }
    tagJitterResult* Record(int channel) const { return channel == 0 ? m_pRecordA : m_pRecordB; }

    // The library the thread binds (tests bind stand-ins); null: Ondrel.
    static void SetLibraryName(LPCTSTR name);
    // The stop request to a running measurement (any thread); false when the
    // library is not bound.
    static bool RequestStop();

protected:
    // Ends the thread after a quit; tests replace it.
    virtual void EndThread(UINT code);

private:
    void Quit();
    // Position of a result in the library's name table, -1 when none.
    int FindResult(int index) const;

    std::shared_ptr<tagJitterShared> m_pShared;
    std::atomic<bool> m_bQuitting{false};
    std::uint16_t m_usAdcClock = 0;
    tagJitterResult* m_pRecordA = nullptr;
    tagJitterResult* m_pRecordB = nullptr;
    HMODULE m_hLib = nullptr;
    int m_iCurrentFrequency = 0;
    std::atomic<int> m_iRequestedFrequency{0};
    Val* m_pValues = nullptr;
    Nam m_Names[kOndrelResultCount] = {};
    int m_iNames = 0;

    static std::atomic<PFN_E1m_PHJ_Set> s_PHJ_Set;
    static std::atomic<PFN_E1m_PHJ> s_PHJ;
    static std::atomic<PFN_E1m_Res_Get> s_Res_Get;
    static std::atomic<PFN_E1m_Stop_Set> s_Stop_Set;
};
