/*
 * Measures jitter tolerance point by point and reads such measurements back from stored sessions.
 * InitMTJ maps a file for the planned points and starts the first; AddErrorsData, called
 * repeatedly while the run lasts, judges the amplitude in force and either sets another or closes
 * the point through FinishPoint and NextPoint. m_uAmp carries the search: the current amplitude,
 * low and high bounds, then the last amplitude that passed and its errored seconds. Stop saves the
 * file and restores the generator settings. Stored files come in two layouts, which LoadOld and
 * LoadCurrent bring behind the same getters.
 */
#include "MTJ.h"

#include "CL.h"
#include "DataD.h"
#include "E1Data.h"
#include "ErrorsTank.h"
#include "Globals.h"
#include "MainSource.h"
#include "MemoFileMap.h"
#include "QentisMessages.h"

#include <platform/clock.h>
#include <platform/ui.h>

#include <algorithm>
#include <cstring>

namespace {
// Copies bytes, so the offset need not be aligned for T. A null header yields zero, which the
// getters below use for sessions that are not loaded; the offset itself is not checked.
template <class T> T HeaderAt(const BYTE* header, std::size_t offset) {
    T v{};
    if (header)
        std::memcpy(&v, header + offset, sizeof v);
    return v;
}
} // namespace

namespace mtj {

CString FileName(const CString& folder, int port) { return jtrun::FileName(folder, port, _T("MTJ.dat")); }

unsigned OldLayoutCount(const BYTE* image, std::uint64_t length) {
    if (!image || length < std::uint64_t(kOldHeaderBytes))
        return 0;
    // Integer division drops an incomplete record at the end. The header's own count must equal
    // the result, and a negative count fails because it becomes a huge unsigned value.
    const std::uint64_t records = (length - kOldHeaderBytes) / kRecordBytes;
    const auto count = HeaderAt<std::int16_t>(image, 4);
    if (records == 0 || records > jtlists::kMaxPoints || std::uint64_t(count) != records ||
        HeaderAt<std::int16_t>(image, 14) != kOldMarker)
        return 0;
    return unsigned(records);
}

// A pass raises the low bound just above the current amplitude and tries three quarters of the way
// up; a failure lowers the high bound and tries a quarter of the way down. From 1000 within 10 to
// 2000, a pass gives low 1010 and next 1752, a failure gives high 990 and next 745. The step is at
// least 1, so small amplitudes move the bounds too.
unsigned NextAmplitude(unsigned current, unsigned& low, unsigned& high, bool up) {
    const unsigned step = std::max(current / 100, 1u);
    if (up) {
        low = std::min(current + step, high);
        // A low bound above the high one (a start below 0.10 UI) ends there.
        return low >= high ? low : low + 3 * (high - low) / 4;
    }
    high = std::max(current > step ? current - step : 0u, low);
    return high - (high - low) / 4;
}

} // namespace mtj

CMTJ::CMTJ() : CJTRun(mtj::kRecordBytes, mtj::kHeaderWords) {}

CMTJ::~CMTJ() = default;

unsigned CMTJ::ArrayFreq(unsigned list, unsigned* out) { return jtlists::Frequencies(list, out); }

unsigned CMTJ::ArrayUI(unsigned list, unsigned* out, bool maskAmplitudes) {
    return jtlists::Pick(list, maskAmplitudes ? E1Data::GetJTF_UI() : E1Data::GetMTJ_UI(), out);
}

unsigned CMTJ::MTJGetAllCurrentFreq(unsigned* out) const { return CurrentFreqs(out); }

int CMTJ::MTJCanal() const { return Canal(); }

// The records behind the pointer are limited by MTJPointCount. Null means that no run or session
// provides data.
tagDATA_MTJ* CMTJ::GetDATA_MTJ() const {
    if (LiveMode())
        return m_pLive;
    if (!StoredMode())
        return nullptr;
    if (m_bOldStored)  // the copy of an older file, this object's own
        return reinterpret_cast<tagDATA_MTJ*>(const_cast<BYTE*>(m_OldImage) + mtj::kOldHeaderBytes);
    return m_pStored;
}

unsigned CMTJ::MTJPointCount() const {
    // Live: the points begun so far, never past the planned ones.
    if (LiveMode())
        return m_nCurrent >= 0 && m_pLive ? std::min(unsigned(m_nCurrent) + 1, MTJMaxPointCountDn()) : 0;
    if (StoredMode())
        return m_pStored || m_bOldStored ? m_uStoredCount : 0;
    return 0;
}

const BYTE* CMTJ::StoredHeader() const {
    if (m_bOldStored)
        return m_OldImage;
    return m_pStored ? m_pViewSt : nullptr;
}

// The older header keeps these words at 6, 8 and 10, the current one at 12, 14 and 16. Each getter
// passes a null header when the other layout is loaded and so returns zeros.
void CMTJ::GetMTJHeaderParam0(short& speed, short& errors, short& seconds) const {
    const BYTE* h = m_bOldStored ? m_OldImage : nullptr;
    errors = HeaderAt<short>(h, 6);
    seconds = HeaderAt<short>(h, 8);
    speed = HeaderAt<short>(h, 10);
}

void CMTJ::GetMTJHeaderParam46(short& speed, short& errors, short& seconds) const {
    const BYTE* h = m_bOldStored ? nullptr : StoredHeader();
    errors = HeaderAt<short>(h, 12);
    seconds = HeaderAt<short>(h, 14);
    speed = HeaderAt<short>(h, 16);
}

// Reads the words at the offsets where InitMTJ writes them.
void CMTJ::GetMTJHeaderParamDn(short& speed, short& errors, short& seconds) const {
    errors = HeaderAt<short>(m_pHeader, 12);
    seconds = HeaderAt<short>(m_pHeader, 14);
    speed = HeaderAt<short>(m_pHeader, 16);
}

void CMTJ::GetMTJHeaderParamSt(short& speed, short& errors, short& seconds) const {
    if (m_bDataVers < mtj::kCurrentLayoutVersion)
        GetMTJHeaderParam0(speed, errors, seconds);
    else
        GetMTJHeaderParam46(speed, errors, seconds);
}

void CMTJ::GetMTJHeaderParam(short& speed, short& errors, short& seconds) const {
    if (StoredMode())
        GetMTJHeaderParamSt(speed, errors, seconds);
    else if (LiveMode())
        GetMTJHeaderParamDn(speed, errors, seconds);
    else
        speed = errors = seconds = 0;
}

// ---- A stored session ---------------------------------------------------------

void CMTJ::CloseStored() {
    // m_pStored points into the view released here, so it has to be cleared along with it.
    CloseStatic();
    m_pStored = nullptr;
    m_bOldStored = false;
    m_uStoredCount = 0;
}

void CMTJ::LoadSavedMTJ(CString& folder) {
    LoadSaved(folder, _T("MTJ.dat"), m_bDataVers < mtj::kCurrentLayoutVersion);
}

void CMTJ::LoadOld(const CString& path) {
    // The header and at most 39 records; a longer file is refused.
    constexpr std::uint64_t kLongest = sizeof m_OldImage;
    DWORD mapped = 0;
    std::uint64_t length = 0;
    void* view = MapExistingFile(path, MappingName(path, _T("ST")), false, mapped, kLongest, &length);
    if (!view)
        return;
    // The length is tested before the content, so an accepted count always fits the copy made
    // below.
    const unsigned count = length <= kLongest ? mtj::OldLayoutCount(static_cast<const BYTE*>(view), length) : 0;
    if (count) {
        std::memset(m_OldImage, 0, sizeof m_OldImage);
        // The data is copied out because the view is unmapped at the end of this method, while the
        // getters go on reading the image.
        std::memcpy(m_OldImage, view, mtj::kOldHeaderBytes + std::size_t(count) * mtj::kRecordBytes);
        m_bOldStored = true;
        m_uStoredCount = count;
        m_nSecSt = HeaderAt<std::int32_t>(m_OldImage, 0);
    }
    UnmapReportingFailure(view);
}

void CMTJ::LoadCurrent(const CString& path) {
    // The finished points the header counts; a run cut off by a power loss
    // leaves the records of the points it did not finish behind them.
    if (OpenStaticCounted(path) != 0 || m_iRecSizeSt != mtj::kRecordBytes || m_iCountSt <= 0 ||
        m_iCountSt > int(jtlists::kMaxPoints) || !m_pViewSt) {
        CloseStored();
        return;
    }
    // Points straight into the mapped view, which must therefore stay open until CloseStored.
    m_pStored = reinterpret_cast<tagDATA_MTJ*>(m_pViewSt + mtj::kHeaderBytes);
    m_uStoredCount = unsigned(m_iCountSt);
    m_nSecSt = HeaderAt<std::int32_t>(m_pViewSt, 8);
}

#ifndef Q5_DESKTOP

// ---- The live run ----------------------------------------------------------------

void CMTJ::ReadErrors(int& seconds, int& errored) const {
    // Without a tank both values read 0. A negative error count is how AddErrorsData recognises a
    // lost signal.
    seconds = m_pErrorsTank ? m_pErrorsTank->CurrentSec() : 0;
    errored = m_pErrorsTank ? m_pErrorsTank->GetMTJData() : 0;
}

void CMTJ::ConvertSetup() { m_pGlobals->DistortionInnToOutGL(); }

unsigned CMTJ::MTJFinishedCountDn() const {
    return m_pHeader ? HeaderAt<std::uint32_t>(m_pHeader, 0) : 0;
}

void CMTJ::InitMTJ(int port, const tagJTSetup* setup) {
    if (!m_pGlobals || !m_pGlobals->m_pSource || !setup)
        return;
    CGlobals& g = *m_pGlobals;
    CMainSource& s = *g.m_pSource;
    // A running test is stopped first so that its settings are put back before the current ones
    // are saved below. Otherwise the test's own settings would be kept as the ones to restore.
    if (Running())
        Stop();
    m_nCanal = port == 1 ? 1 : 0;
    const unsigned list = setup->iArray >= 0 ? unsigned(setup->iArray) : 0;
    m_uFreqCount = ArrayFreq(list, m_uFreq);
    m_sSpeed = short(setup->iSpeed);
    ArrayUI(list, m_uMTJ, m_sSpeed > 1);
    // A first index outside the list measures the whole list rather than nothing.
    m_uFirst = setup->iFirst >= 0 && unsigned(setup->iFirst) < m_uFreqCount ? unsigned(setup->iFirst) : 0;
    // Both limits are stored as 16-bit words in the file header, hence the upper bound 0x7FFF.
    m_nErrLimit = std::clamp(setup->iErrLimit, 0, 0x7FFF);
    m_nStepSec = std::clamp(setup->iStepSec, 0, 0x7FFF);
    m_SavedDist = s.m_TwoCanalData.dist;
    m_SavedIns = s.m_CanalData[m_nCanal].ins;
    std::memset(&s.m_CanalData[m_nCanal].ins, 0, sizeof(tagInsertionPart));
    m_pErrorsTank = g.m_pErrorsTank[m_nCanal];
    m_pLive = nullptr;
    m_pHeader = nullptr;
    const CString path = mtj::FileName(g.m_LiveFolder, m_nCanal);
    CL::RemoveWithoutSaving(&path);
    if (OpenDynamic(path) && m_pViewDn) {
        CloseDynamic();
        const unsigned n = MTJMaxPointCountDn();
        if (GetMappingForWriteDn(int(n)) && m_pViewDn) {
            // The file is sized for the planned points at once and cleared, so the finished count
            // at its start begins at 0.
            std::memset(m_pViewDn, 0, mtj::kHeaderBytes + std::size_t(n) * mtj::kRecordBytes);
            m_pHeader = m_pViewDn;
            const std::int32_t size = mtj::kRecordBytes;
            const std::int16_t words[4] = {std::int16_t(m_nErrLimit), std::int16_t(m_nStepSec), m_sSpeed, 0};
            std::memcpy(m_pHeader + 4, &size, 4);
            std::memcpy(m_pHeader + 12, words, sizeof words);
            m_pLive = reinterpret_cast<tagDATA_MTJ*>(m_pViewDn + mtj::kHeaderBytes);
        }
    }
    m_nCurrent = 0;
    GoToNextPoint();
}

void CMTJ::GoToNextPoint() {
    const unsigned n = MTJMaxPointCountDn();
    // Past the last point the run only reports that it has finished. The data stays open until
    // Stop, which AddErrorsData calls if it is invoked again after the deadline.
    if (m_nCurrent < 0 || unsigned(m_nCurrent) >= n) {
        if (m_pGlobals->m_Recording)
            SendToMain(WM_MTJ_FINISHED, 0);
        return;
    }
    // m_nCurrent counts measured points and the lists hold all of them: with m_uFirst 3, the point
    // at m_nCurrent 2 uses entry 5.
    const unsigned k = m_uFirst + unsigned(m_nCurrent);
    const unsigned start = m_uMTJ[k];
    unsigned current = start;
    // The full search never starts a point above the previous point's result.
    if (m_sSpeed == 0 && m_nCurrent > 0 && m_pLive)
        current = std::min(current, unsigned(m_pLive[m_nCurrent - 1].uMTJ));
    m_uAmp[0] = current;
    m_uAmp[1] = mtj::kLowBound;
    // The start amplitude is also the upper bound, so the search never goes above it.
    m_uAmp[2] = start;
    m_uAmp[3] = mtj::kLowBound;
    m_uAmp[4] = mtj::kNoPassES;
    if (m_pLive) {
        tagDATA_MTJ& r = m_pLive[m_nCurrent];
        r.uFreq = m_uFreq[k];
        r.uStart = start;
        r.uMTJ = current;
        r.sES = mtj::kNotEvaluated;
    }
    SendToFTDIThread(m_nCurrent == 0);
}

void CMTJ::SendToFTDIThread(bool first) {
    CGlobals& g = *m_pGlobals;
    CMainSource& s = *g.m_pSource;
    // No judgement is made before this time: an error limit of 2 gives 5 seconds.
    m_dwDeadline = ::GetTickCount() + DWORD(m_nErrLimit + 3) * 1000;
    m_bSettling = false;
    if (!g.m_FTDIOpen)
        return;
    m_bSettling = true;
    if (first) {
        std::memset(&s.m_CanalData[m_nCanal].ins, 0, sizeof(tagInsertionPart));
        SendBothInsertions();
    }
    // Counting restarts for the new amplitude, so the errors of the previous one are not charged
    // to it.
    if (g.m_pErrorsTank[0] && g.m_pErrorsTank[1])
        g.RestartErrorsTank();
    tagDistortionStructInn& dist = TuneGenerator();
    dist.uJitterAmp = m_uAmp[0];
    if (m_nCurrent >= 0 && unsigned(m_nCurrent) < MTJMaxPointCountDn())
        dist.uJitterFreq = m_uFreq[m_uFirst + unsigned(m_nCurrent)];
    // Has to precede the sending, which passes on the converted settings.
    ConvertSetup();
    if (g.m_pDistortionOut)
        g.SendToFTDIThread(WM_FTDI_DISTORTION, 3, reinterpret_cast<LPARAM>(g.m_pDistortionOut),
                           sizeof(tagDistortionStructOut));
    SendToMain(WM_JITTER_STEP, 0);
}

bool CMTJ::GoToNextToleranceUI(bool up) {
    const unsigned before = m_uAmp[0];
    const unsigned next = mtj::NextAmplitude(before, m_uAmp[1], m_uAmp[2], up);
    tagDistortionStructInn& dist = m_pGlobals->m_pSource->m_TwoCanalData.dist;
    dist.uJitterAmp = next;
    ConvertSetup();
    // Read back after the conversion, since the generator may give another amplitude than the one
    // asked for.
    const unsigned given = dist.uJitterAmp;
    // The generator gives the amplitude already measured: the search is over,
    // and the point keeps the amplitude that was really measured.
    if (given == before)
        return false;
    m_uAmp[0] = given;
    if (m_pLive)
        m_pLive[m_nCurrent].uMTJ = given;
    if (m_sSpeed == 0)
        SendToFTDIThread(false);
    return true;
}

void CMTJ::FinishPoint(bool passed, unsigned errored) {
    tagDATA_MTJ& r = m_pLive[m_nCurrent];
    if (passed) {
        r.uMTJ = m_uAmp[0];
    } else {
        // The last step failed: the last amplitude that passed, with its seconds.
        r.uMTJ = m_uAmp[3];
        // If no amplitude has passed, the result is the low bound set by GoToNextPoint, and the
        // errored seconds are those of the step that just failed.
        r.sES = std::int16_t(m_uAmp[4] == mtj::kNoPassES ? errored : m_uAmp[4]);
    }
    NextPoint();
}

void CMTJ::NextPoint() {
    ++m_nCurrent;
    // The count grows only once the point's record is complete. A run that is cut off therefore
    // leaves a header counting finished points only.
    if (m_pHeader) {
        const std::uint32_t finished = std::uint32_t(m_nCurrent);
        std::memcpy(m_pHeader, &finished, 4);
    }
    GoToNextPoint();
}

void CMTJ::AddErrorsData() {
    if (!m_pGlobals || m_nCurrent < 0 || !m_pLive)
        return;
    // The signed difference survives the wrap of the tick counter: with a deadline of 0x10 and a
    // tick of 0xFFFFFFF0 it is -32, still waiting.
    if (int(::GetTickCount() - m_dwDeadline) < 0)
        return;
    if (unsigned(m_nCurrent) >= MTJMaxPointCountDn()) {
        Stop();
        return;
    }
    int seconds = 0, e = 0;
    ReadErrors(seconds, e);
    if (e < 0) {
        CDataD::PMMessBox(u"Сеанс прерван (LOS)", MB_ICONHAND);
        SendToMain(WM_MTJ_FINISHED, 1);
        ::MessageBeep(MB_ICONHAND);
        SendToMain(WM_COMMAND, mtj::kLossCommand);
        return;
    }
    // Capped to fit the 16-bit field in the record.
    const unsigned errored = unsigned(std::min(e, 0x7FFF));
    const unsigned limit = unsigned(m_nErrLimit);
    if (m_bSettling) {
        m_bSettling = false;
        // Errored seconds at the first evaluation may come from before the
        // command took effect (the second in progress then, and the frames
        // on their way): counting starts again, and only seconds after it
        // fail the amplitude.
        CGlobals& g = *m_pGlobals;
        if (errored > limit && g.m_pErrorsTank[0] && g.m_pErrorsTank[1]) {
            g.RestartErrorsTank();
            return;
        }
    }
    tagDATA_MTJ& r = m_pLive[m_nCurrent];
    r.sES = std::int16_t(errored);
    // Too many errored seconds fail the amplitude at once, without waiting for the step to end;
    // exactly the limit still passes.
    if (errored > limit) {
        if (m_sSpeed != 0) {
            r.uMTJ = r.uMTJ - 1;  // start - 1 marks the failed point
            NextPoint();
            return;
        }
        if (GoToNextToleranceUI(false))
            return;
        FinishPoint(false, errored);
        return;
    }
    // A pass needs the whole step time, so until then the next call judges again.
    if (seconds < m_nStepSec)
        return;
    // A pass at the start amplitude ends the point, as nothing higher is tried. After a lower one
    // the amplitude is noted before the next step overwrites m_uAmp[0], so FinishPoint can fall
    // back on it.
    if (m_uAmp[0] != r.uStart) {
        m_uAmp[3] = m_uAmp[0];
        m_uAmp[4] = errored;
        if (GoToNextToleranceUI(true))
            return;
    }
    FinishPoint(true, errored);
}

void CMTJ::SaveData() {
    // Read while the header is still mapped; after the pointer is cleared the count would come out
    // as 0.
    const unsigned finished = MTJFinishedCountDn();
    if (m_pHeader) {
        const std::int32_t word = std::int32_t(SecondsSinceStart());
        std::memcpy(m_pHeader + 8, &word, 4);
    }
    m_pHeader = nullptr;
    m_pLive = nullptr;
    // Cuts off the records planned but not finished.
    CloseAndTrim(finished, mtj::kHeaderBytes, mtj::kRecordBytes);
}

void CMTJ::Stop() {
    if (!Running() || !m_pGlobals)
        return;
    // Saving comes first, while the run still counts as running. The final -1 marks that there is
    // none, which AddErrorsData and MTJPointCount test.
    SaveData();
    m_pGlobals->m_pSource->m_CanalData[m_nCanal].ins = m_SavedIns;
    RestoreGenerator(0);
    m_nCurrent = -1;
}

#endif
