/*
 * Turns each received second into current values, totals since the start and a sliding ten-second
 * window. The first frame after StartTank resets the running values and fixes the time origin.
 * Each frame then updates level, frequency and alarms, and feeds either both sets of totals or, in
 * delay mode, the delay extremes. Readers choose by level: 0 and 1 take the totals since the
 * start, 2 and 3 the window, which PrepareData must sum first.
 */
#include "ErrorsTank.h"

#include "E1Data.h"
#include "E1FandS.h"

#include <platform/timers.h>

#include <cstdlib>
#include <cstring>

namespace {
// The double with bits 0xC1E0000000000000: no jitter value yet.
constexpr double kNoJitter = -2147483648.0;
} // namespace

// ---- ten-second tank ----

void CFrameErrorTank::Start()
{
    std::memset(&m_Summ, 0, sizeof(m_Summ));
    m_iCount = 0;
    std::memset(m_Frames, 0, sizeof(m_Frames));
}

void CFrameErrorTank::AddData(const tagErrorsFrame* frame)
{
    if (!frame)
        return;
    // With ten seconds held, the oldest is dropped by shifting the other nine down, so index 0
    // stays the oldest.
    if (m_iCount >= 10) {
        std::memmove(m_Frames, m_Frames + 1, sizeof(tagErrorsFrame) * 9);
        m_Frames[9] = *frame;
    } else {
        m_Frames[m_iCount++] = *frame;
    }
}

bool CFrameErrorTank::PrepareSummData()
{
    if (m_iCount == 0)
        return false;
    // Rebuilt from zero on each call, since a second that has left the window must not stay in the
    // sums.
    std::memset(&m_Summ, 0, sizeof(m_Summ));
    tagErrorsStampMnt mnt;
    std::memset(&mnt, 0, sizeof(mnt));
    for (int i = 0; i < m_iCount; ++i)
        CE1FandS::E1AddSecToMnt(&m_Frames[i], &mnt, true);
    CE1FandS::E1AddMntToMax(&mnt, &m_Summ, true);
    return true;
}

// ---- live tank ----

CErrorsTank::CErrorsTank()
{
    m_bRestart = 1;
    m_bDelay = 0;
    m_bJitterOn = 0;
    m_Tank10.Start();
    ReStart();
}

void CErrorsTank::StartTank(bool delayMode, bool jitterOn)
{
    m_bRestart = 1;
    m_bDelay = delayMode ? 1 : 0;
    m_bJitterOn = jitterOn ? 1 : 0;
    m_Tank10.Start();
    ReStart();
}

void CErrorsTank::ReStart()
{
    m_dJit20 = m_dJit18K = kNoJitter;
    m_dJit20Max = m_dJit18KMax = 0.0;
    m_usLevel = m_usLevelMax = 0;
    m_iFreq = m_iFreqMax = 0;
    m_sSlipPos = 0;
    // The minima start at the no-delay mark so that the first valid delay, being smaller, replaces
    // them.
    m_uDelayE = m_uDelayEMin = E1_NO_DELAY;
    m_uDelayMks = m_uDelayMksMin = E1_NO_DELAY;
    m_uDelayEMax = m_uDelayMksMax = 0;
    m_iCurrentSec = 0;
    m_uFirstSec = 0;
    // The totals start as zero bytes, not as cleared records.
    std::memset(&m_Full, 0, sizeof(m_Full));
    GetLocalTime(&m_stStart);
}

void CErrorsTank::AddErrorsFrame(const tagErrorsFrame* frame)
{
    if (!frame)
        return;
    // ReStart zeroes m_uFirstSec, so the origin is taken after it. It also moves m_stStart to the
    // arrival of this first frame.
    if (m_bRestart) {
        m_bRestart = 0;
        ReStart();
        m_uFirstSec = frame->uTimeSec;
    }
    // With a first second of 100, a frame of 105 gives m_iCurrentSec 6 and a copied uTimeSec of 7.
    m_iCurrentSec = static_cast<int>(frame->uTimeSec - m_uFirstSec + 1);
    tagErrorsFrame copy = *frame;
    copy.uTimeSec = frame->uTimeSec - m_uFirstSec + 2;
    copy.usAvail = 0x7F;  // the live totals count without availability

    m_usLevel = frame->usLevel;
    if (frame->usLevel > m_usLevelMax)
        m_usLevelMax = frame->usLevel;
    m_iFreq = frame->iFreqDev;
    // The largest deviation is judged by magnitude but kept with its sign: -30 replaces 20.
    if (std::llabs(static_cast<long long>(m_iFreq)) > std::llabs(static_cast<long long>(m_iFreqMax)))
        m_iFreqMax = m_iFreq;
    m_sSlipPos = frame->sSlipPos;
    m_usAlarm1 = frame->usDefects1;
    m_usAlarm2 = frame->usDefects2;

    if (!m_bDelay) {
        m_Tank10.AddData(&copy);
        AddSecToFull(&copy);
        return;
    }
    // In delay mode the two bit fields carry delays, so the frame stays out of the totals and the
    // window.
    m_uDelayE = frame->uBits;
    m_uDelayMks = frame->uBitErrors;
    if (m_uDelayE < E1_NO_DELAY) {
        if (m_uDelayE < m_uDelayEMin)
            m_uDelayEMin = m_uDelayE;
        if (m_uDelayE > m_uDelayEMax)
            m_uDelayEMax = m_uDelayE;
    }
    if (m_uDelayMks < E1_NO_DELAY) {
        if (m_uDelayMks < m_uDelayMksMin)
            m_uDelayMksMin = m_uDelayMks;
        if (m_uDelayMks > m_uDelayMksMax)
            m_uDelayMksMax = m_uDelayMks;
    }
}

void CErrorsTank::AddSecToFull(const tagErrorsFrame* frame)
{
    tagErrorsStampMnt mnt;
    std::memset(&mnt, 0, sizeof(mnt));
    CE1FandS::E1AddSecToMnt(frame, &mnt, true);
    CE1FandS::E1AddMntToMax(&mnt, &m_Full, true);
}

void CErrorsTank::AddAnalog()
{
    m_bRestart = 0;
    ++m_iCurrentSec;
}

bool CErrorsTank::PrepareData(int level)
{
    if (level > 1)
        return m_Tank10.PrepareSummData();
    return true;
}

void CErrorsTank::SetJitterData(double jitter20, double jitter18K, double /*unused*/)
{
    if (!m_bJitterOn)
        return;
    m_dJit20 = jitter20;
    m_dJit18K = jitter18K;
    if (!(m_dJit20Max > jitter20))
        m_dJit20Max = jitter20;
    if (!(m_dJit18KMax > jitter18K))
        m_dJit18KMax = jitter18K;
}

double CErrorsTank::GetErrorsData(int level, unsigned short graph) const
{
    // Graphs above 6 are read from m_Full at every level and returned undivided, even for levels 1
    // and 3.
    const bool slip = graph > 6;
    const tagErrorsStampMax* src = (level <= 1 || slip) ? &m_Full : m_Tank10.GetSummData();
    double value = 0.0, units = 1.0;
    if (!E1Data::GetLogGroup2Data(src, 5, 1, graph, 1.0, 0.0, 0, &value, nullptr, &units))
        return -0.1;
    if (level == 0 || level == 2 || slip)
        return value;
    if (value >= 0.0 && units > 0.0)
        return value / units;
    return -0.1;
}

double CErrorsTank::GetDefectData(int level, unsigned short graph) const
{
    const tagErrorsStampMax* src = level <= 1 ? &m_Full : m_Tank10.GetSummData();
    tagE1GistoStruct sel{};
    sel.usGroup = 1;
    sel.usGraph = graph;
    double value = 0.0;
    if (!E1Data::GetLogGroup13Data(src, 5, 1, &sel, 1.0, 0.0, 0, &value, nullptr))
        return -0.1;
    if (level == 0 || level == 2)
        return value;
    // Levels 1 and 3 give a share of the seconds: 3 in 60 returns 0.05. With no seconds the answer
    // is -0.1.
    const double seconds = src->uCnt[E1C_SECONDS];
    if (value >= 0.0 && seconds > 0.0)
        return value / seconds;
    return -0.1;
}

int CErrorsTank::GetMTJData() const
{
    // m_Full runs on until ReStart, so one counted defect second keeps the answer at -1.
    if (m_Full.uCnt[E1C_DEFECTS] != 0)
        return -1;
    return static_cast<int>(m_Full.uCnt[E1C_G821 + 1]);
}
