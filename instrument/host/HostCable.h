// The window-role steps of a cable-analysis recording (A_N, A_E, A_D, A_F,
// A_R): what the cable windows of the main program do around the cable data
// thread.
// The stand-in runs them only when asked for a cable session; the host
// duties (threads, messages, the end) stay in HostProgram.h.
//
// Per recording: the cable set-up, InitSavingAnalog before the data thread's
// InitSaving, the spectrum store's record file, and after the acquisition
// thread is open the set-up sent as the set-up dialog sends a changed one.
// Each second, on the cable block: the spectrum store computes it, the live
// tank takes the result in, and one second record goes to the cable data
// thread. At the end the stored session is loaded back for the summary.
// A_F and A_R keep no measured values per second: their second records carry
// only the number (the data thread still counts the session's seconds); what
// they measure lies in the snapshots of "SpectrSgn.dat".
#pragma once

#include "AnalogData.h"
#include "AnalogSetup.h"
#include "DataThreadA.h"
#include "E1Errors.h"
#include "EngineMessages.h"
#include "Globals.h"
#include "ImitationInputs.h"
#include "MainSource.h"
#include "SpAnalog.h"

#include <platform/kernel.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace q5host {

// The host's answer to a cable block (WM_FTDI_PULSE_DATA) that gave a new
// cable result: the main screen tells the open cable window.
constexpr LRESULT kNewCableResult = 1;

// Registration kind of a cable session by its name; 0 for any other name.
int CableKindOf(const std::string& name);

const char* CableKindName(int kind);

// A stored cable session as the readers see it.
struct CableSummary {
    bool loaded = false;       // the second file held records
    int kind = 0;
    unsigned seconds = 0;      // what the loader reports
    unsigned records = 0;      // second records
    int firstInterval = 0, lastInterval = 0;
    float min = 0, max = 0;    // level (A_N, A_E) or attenuation (A_D)
};

// Loads a stored cable session of `kind` and reads its extremes.
CableSummary LoadCableSession(const CString& folder, int kind);

class CHostCable {
public:
    CHostCable(int kind, CGlobals& g) : m_Kind(kind), m_G(g) {}
    CHostCable(const CHostCable&) = delete;
    CHostCable& operator=(const CHostCable&) = delete;

    int Kind() const { return m_Kind; }
    int BlocksRefused() const { return m_Refused; }

    // The cable set-up at the start, which the set-up dialog then edits:
    // the kind, 15-second averaging and 100 at byte 16 (the velocity in
    // A_R, else the upper level limit with the norms off); the other bytes
    // zero but the range, the ADC's 10,240 kHz. In A_R the range is the
    // pulse width (12 ns, index 0), and the ADC runs at 81,920 kHz, the
    // rate of that index, as the set-up dialog sets it.
    void Prepare();

    // The generator of the live two-channel set-up, as the imitation's
    // inputs are made: in A_D on at the tone's frequency (the time series
    // draws the frequency against it), in A_F on; off otherwise.
    void SetLiveSetup(tagTwoCanalData& tcd) const;
    // The frequency of the imitation's A_D tone, kHz.
    static constexpr unsigned kToneFreqKHz =
        unsigned(q5imit::kToneBin * 10240 / q5imit::kBlockSamples);

    // Before the data thread's InitSaving, which sizes the files by it.
    void BeforeSaving(CDataThreadA& thread) const { thread.InitSavingAnalog(*m_G.m_pASetup); }

    // The spectrum store's record file in the session folder.
    void AfterSaving(const CString& folder) const;

    // With the acquisition thread open: a clear tank, and the cable set-up
    // in force sent as the set-up dialog sends it.
    void AfterOpen();

    // Channel A's frame of the second: its defect words give the A_E alarms.
    void OnFrame(const tagErrorsFrame& a);

    // One cable block (2048 samples in the acquisition thread's buffer):
    // computed, taken into the live tank, and its second record posted to
    // the cable data thread. False when the block was refused or the record
    // could not be posted.
    bool OnBlock(const short* samples, DWORD dataThreadId);

    // The live tank's level (A_D: attenuation) extremes.
    void TankMinMax(float& min, float& max) const;

private:
    int m_Kind;
    CGlobals& m_G;
    std::uint16_t m_Alarm[2]{};
    int m_Refused = 0;
};

} // namespace q5host
