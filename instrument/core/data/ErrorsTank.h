// Running values of the current measurement on one E1 port, fed with every
// second the main program receives: level, frequency, alarms, delay, jitter,
// the totals since the start and the totals of the last ten seconds.
#pragma once

#include "ArchiveFiles.h"
#include "E1Errors.h"

#include <platform/wintypes.h>

#include <cstdint>

// The last ten seconds, oldest first.
class CFrameErrorTank {
public:
    CFrameErrorTank() { Start(); }
    ~CFrameErrorTank() = default;
    CFrameErrorTank(const CFrameErrorTank&) = default;
    CFrameErrorTank& operator=(const CFrameErrorTank&) = default;

    void Start();
    void AddData(const tagErrorsFrame* frame);
    bool IsReady() const { return m_iCount > 0; }
    int GetSecCount() const { return m_iCount; }
    // Sums the held seconds into the window totals; false when none is held.
    bool PrepareSummData();
    const tagErrorsStampMax* GetSummData() const { return &m_Summ; }

private:
    tagErrorsStampMax m_Summ;
    int m_iCount;
    tagErrorsFrame m_Frames[10];
};

class CErrorsTank {
public:
    CErrorsTank();
    ~CErrorsTank() = default;
    CErrorsTank(const CErrorsTank&) = default;
    CErrorsTank& operator=(const CErrorsTank&) = default;

    void StartTank(bool delayMode, bool jitterOn);
    void AddErrorsFrame(const tagErrorsFrame* frame);
    void AddSecToFull(const tagErrorsFrame* frame);
    void AddAnalog();
    bool PrepareData(int level);

    bool DataExists() const { return m_bRestart == 0; }
    bool DataNotExists() const { return m_bRestart != 0; }
    SYSTEMTIME* TimeStart() { return &m_stStart; }
    int CurrentSec() const { return m_iCurrentSec; }
    unsigned short Level() const { return m_usLevel; }
    unsigned short LevelMax() const { return m_usLevelMax; }
    int Freq() const { return m_iFreq; }
    int FreqMax() const { return m_iFreqMax; }
    short SlipPos() const { return m_sSlipPos; }
    void GetAlarms(unsigned short& alarm1, unsigned short& alarm2) const
    {
        alarm1 = m_usAlarm1;
        alarm2 = m_usAlarm2;
    }
    bool LOS() const { return (m_usAlarm1 & E1_DEF_LOS) != 0; }
    unsigned int DelayE() const { return m_uDelayE; }
    unsigned int DelayEMin() const { return m_uDelayEMin; }
    unsigned int DelayEMax() const { return m_uDelayEMax; }
    unsigned int DelayMks() const { return m_uDelayMks; }
    unsigned int DelayMksMin() const { return m_uDelayMksMin; }
    unsigned int DelayMksMax() const { return m_uDelayMksMax; }
    tagErrorsStampMax* GetStampMax() { return &m_Full; }
    double Jitter20G() const { return m_dJit20; }
    double Jitter18K() const { return m_dJit18K; }
    double Jitter20GMax() const { return m_dJit20Max; }
    double Jitter18KMax() const { return m_dJit18KMax; }
    void SetJitterON(bool on) { m_bJitterOn = on ? 1 : 0; }
    void SetJitterData(double jitter20, double jitter18K, double unused);

    // Value of an error graph (group 2) and of a defect graph (group 1).
    double GetErrorsData(int level, unsigned short graph) const;
    double GetDefectData(int level, unsigned short graph) const;
    // -1 when the totals hold a LOS second, else their G.821 errored seconds.
    int GetMTJData() const;

protected:
    void ReStart();

private:
    std::uint8_t m_bDelay;
    std::uint8_t m_bRestart;
    std::uint32_t m_uFirstSec;
    SYSTEMTIME m_stStart;
    int m_iCurrentSec;
    unsigned short m_usLevel, m_usLevelMax;
    unsigned short m_usAlarm1 = 0, m_usAlarm2 = 0;
    int m_iFreq, m_iFreqMax;
    unsigned int m_uDelayE, m_uDelayEMin, m_uDelayEMax;
    unsigned int m_uDelayMks, m_uDelayMksMin, m_uDelayMksMax;
    short m_sSlipPos;
    tagErrorsStampMax m_Full;
    mutable CFrameErrorTank m_Tank10;
    double m_dJit20, m_dJit18K, m_dJit20Max, m_dJit18KMax;
    std::uint8_t m_bJitterOn;
};
