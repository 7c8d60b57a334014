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
inline int CableKindOf(const std::string& name) {
    if (name == "A_N")
        return 6;
    if (name == "A_E")
        return 7;
    if (name == "A_D")
        return 8;
    if (name == "A_F")
        return 9;
    if (name == "A_R")
        return 10;
    return 0;
}

inline const char* CableKindName(int kind) {
    switch (kind) {
    case 6:
        return "A_N";
    case 7:
        return "A_E";
    case 8:
        return "A_D";
    case 9:
        return "A_F";
    case 10:
        return "A_R";
    default:
        return "?";
    }
}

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
inline CableSummary LoadCableSession(const CString& folder, int kind) {
    CableSummary s;
    s.kind = kind;
    CMainSource source;
    BYTE mode = 4;
    source.m_pMode = &mode;
    s.seconds = source.LoadSavedAnalog(folder, 255 - kind, s.firstInterval, s.lastInterval);
    s.records = source.GetRecCount(0, 0);
    s.loaded = s.records > 0 || s.seconds > 0;
    s.min = A_EMPTY_MIN;
    s.max = A_EMPTY_MAX;
    if (kind == 6)
        source.GetA_N_DataMinMax(0, &s.min, &s.max);
    else if (kind == 7)
        source.GetA_E_DataMinMax(0, &s.min, &s.max);
    else if (kind == 8)
        source.GetA_D_DataMinMax(0, nullptr, nullptr, &s.min, &s.max, nullptr, nullptr);
    source.UnloadSavedAnalog();
    return s;
}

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
    void Prepare() {
        tagASetupStruct& setup = *m_G.m_pASetup;
        std::memset(&setup, 0, sizeof setup);
        setup.sRegKind = std::int16_t(m_Kind);
        setup.sLast = 15;
        setup.iRange = m_Kind == 10 ? q5imit::kPulseRateCode : q5imit::kCableRateCode;
        setup.iL = 100;
        m_G.m_ADCRate = std::uint16_t(setup.iRange);
    }

    // The generator of the live two-channel set-up, as the imitation's
    // inputs are made: in A_D on at the tone's frequency (the time series
    // draws the frequency against it), in A_F on; off otherwise.
    void SetLiveSetup(tagTwoCanalData& tcd) const {
        tcd.dist.uDACType = m_Kind == 8 ? 2u : m_Kind == 9 ? 3u : 5u;
        if (m_Kind == 8)
            tcd.dist.uSinFreq = kToneFreqKHz * 10u;
    }
    // The frequency of the imitation's A_D tone, kHz.
    static constexpr unsigned kToneFreqKHz =
        unsigned(q5imit::kToneBin * 10240 / q5imit::kBlockSamples);

    // Before the data thread's InitSaving, which sizes the files by it.
    void BeforeSaving(CDataThreadA& thread) const { thread.InitSavingAnalog(*m_G.m_pASetup); }

    // The spectrum store's record file in the session folder.
    void AfterSaving(const CString& folder) const {
        if (m_G.m_pSpAnalog)
            m_G.m_pSpAnalog->InitSavingA(folder, unsigned(m_Kind));
    }

    // With the acquisition thread open: a clear tank, and the cable set-up
    // in force sent as the set-up dialog sends it.
    void AfterOpen() {
        m_G.ClearAnalogTank();
        CAnalogSetup::SendCableSetup(m_G);
    }

    // Channel A's frame of the second: its defect words give the A_E alarms.
    void OnFrame(const tagErrorsFrame& a) {
        m_Alarm[0] = std::uint16_t(a.usDefects1 & 7);
        m_Alarm[1] = std::uint16_t(a.usDefects2 & 7);
    }

    // One cable block (2048 samples in the acquisition thread's buffer):
    // computed, taken into the live tank, and its second record posted to
    // the cable data thread. False when the block was refused or the record
    // could not be posted.
    bool OnBlock(const short* samples, DWORD dataThreadId) {
        CSpAnalog* sp = m_G.m_pSpAnalog;
        if (!sp || sp->CalcAnalogSpectr(samples, 0) < 0) {
            ++m_Refused;
            return false;
        }
        tagAnalogResults r{};
        sp->GetAnalogResult(r, nullptr, nullptr, nullptr);
        if (m_G.m_pAnalogTank && m_Kind <= 8) {
            if (m_Kind == 8)
                m_G.m_pAnalogTank->NewDataD(&r);
            else
                m_G.m_pAnalogTank->NewDataNE(&r);
        }
        const int size = CDataA::ARecordSize0(m_Kind);
        BYTE* block = CDataThreadA::NewAnalogBlock(std::size_t(size));
        // The data thread numbers the record itself.
        if (m_Kind == 6) {
            tagASecN rec{0, r.fLevel};
            std::memcpy(block, &rec, sizeof rec);
        } else if (m_Kind == 7) {
            tagASecE rec{};
            rec.usAlarm1 = m_Alarm[0];
            rec.usAlarm2 = m_Alarm[1];
            rec.fLevel = r.fLevel;
            std::memcpy(block, &rec, sizeof rec);
        } else if (m_Kind == 8) {
            tagASecD rec{0, r.fFreq, r.fAtten, r.fProtect};
            std::memcpy(block, &rec, sizeof rec);
        } else {
            std::memset(block, 0, std::size_t(size));
        }
        if (!PostThreadMessage(dataThreadId, WM_DATATHREAD_ANALOG, 0, reinterpret_cast<LPARAM>(block))) {
            CDataThreadA::FreeAnalogBlock(block);
            return false;
        }
        return true;
    }

    // The live tank's level (A_D: attenuation) extremes.
    void TankMinMax(float& min, float& max) const {
        min = A_EMPTY_MIN;
        max = A_EMPTY_MAX;
        if (!m_G.m_pAnalogTank)
            return;
        if (m_Kind == 8)
            m_G.m_pAnalogTank->GetA_D_MinMax(nullptr, nullptr, &min, &max, nullptr, nullptr);
        else
            m_G.m_pAnalogTank->GetA_N_MinMax(&min, &max);
    }

private:
    int m_Kind;
    CGlobals& m_G;
    std::uint16_t m_Alarm[2]{};
    int m_Refused = 0;
};

} // namespace q5host
