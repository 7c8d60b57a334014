/*
 * Measures a run point by point into a mapped record file, or takes the points of a stored file
 * for showing. InitJTF prepares the file and has SendJTFToFTDIThread set the first frequency;
 * AddJTFData then gathers readings, and a full set moves m_nCurrent on to the next frequency until
 * Stop ends the run. m_uMode steers this: 0 idle, 1 started, 2 once a reading was taken. m_pLive
 * and m_pHeader point into the mapped view, so SaveData copies the points out and clears both
 * before the file is closed.
 */
#include "JTF.h"

#include "CL.h"
#include "DataD.h"
#include "E1Data.h"
#include "Globals.h"
#include "MainSource.h"
#include "MemoFileMap.h"
#include "QentisMessages.h"

#include <platform/clock.h>
#include <platform/ui.h>

#include <cmath>
#include <cstring>

namespace jtf {

// Forms the mean reading relative to the amplitude in UI. A sum of 1.0 over 10 readings at
// amplitude 20 (0.2 UI) gives 0.5, about -6.02 dB; a sum of 2.0 gives 0 dB. The negated comparison
// also turns away a NaN sum.
double Gain(double sum, int count, std::uint32_t amplitude) {
    const double a = double(amplitude) / 100.0;
    if (!(sum > 0) || !(a > 0) || count <= 0)
        return kNoGain;
    const double g = 20.0 * std::log10((sum / a) / double(count));
    return std::isfinite(g) ? g : kNoGain;
}

// The whole division ignores a trailing partial record: 44 and 50 bytes both hold 2 records after
// the 12-byte header. The header is copied out, so the image needs no alignment.
std::uint32_t OldLayoutCount(const BYTE* image, std::uint64_t length) {
    if (!image || length < sizeof(tagJTFHeaderOld))
        return 0;
    tagJTFHeaderOld h;
    std::memcpy(&h, image, sizeof h);
    const std::uint64_t records = (length - sizeof h) / kRecordBytes;
    if (records == 0 || records > jtlists::kMaxPoints || h.uCount != records || h.sMarker != kOldMarker)
        return 0;
    return h.uCount;
}

CString FileName(const CString& folder, int port) { return jtrun::FileName(folder, port, _T("JTF.dat")); }

} // namespace jtf

CJTF::CJTF() : CJTRun(jtf::kRecordBytes, jtf::kHeaderWords) {}

CJTF::~CJTF() = default;

unsigned CJTF::ArrayFreq(unsigned list, unsigned* out) { return jtlists::Frequencies(list, out); }

unsigned CJTF::ArrayUI(unsigned list, unsigned* out) { return jtlists::Pick(list, E1Data::GetJTF_UI(), out); }

unsigned CJTF::JTFGetAllCurrentFreq(unsigned* out) const { return CurrentFreqs(out); }

unsigned CJTF::JTFMaxPointCountDn() const { return PlannedCount(); }

unsigned CJTF::JTFPointCountDn() const { return m_pHeader ? m_pHeader[0] : 0; }

// The live count includes the point still being measured: with 3 points done m_nCurrent is 3 and
// the result 4, while JTFPointCountDn gives 3. The window tells an unfinished last point by that
// difference.
unsigned CJTF::JTFPointCount() const {
    if (LiveMode())
        return m_nCurrent >= 0 ? unsigned(m_nCurrent) + 1 : 0;
    if (StoredMode())
        return Stored() ? m_uStoredCount : 0;
    return 0;
}

int CJTF::JTFCanal() const { return Canal(); }

tagDATA_JTF* CJTF::GetDATA_JTF() const {
    if (LiveMode())
        return m_pLive;
    if (StoredMode())
        return Stored();
    return nullptr;
}

// ---- A stored session ---------------------------------------------------------

void CJTF::CloseStored() {
    // m_pStored points into the read view, so it must not outlive the closing.
    CloseStatic();
    m_pStored = nullptr;
    m_bOldStored = false;
    m_uStoredCount = 0;
}

void CJTF::LoadSavedJTF(CString& folder) {
    // Data version 69 passes true and 70 passes false, so m_bDataVers must be set before this
    // call.
    LoadSaved(folder, _T("JTF.dat"), m_bDataVers < jtf::kCurrentLayoutVersion);
}

void CJTF::LoadOld(const CString& path) {
    // The whole file, as long as it can be: 12 bytes and 39 records; a
    // longer file has more records than any run and is refused.
    constexpr std::uint64_t kLongest = sizeof(tagJTFHeaderOld) + jtlists::kMaxPoints * jtf::kRecordBytes;
    DWORD mapped = 0;
    std::uint64_t length = 0;
    const CString name = MappingName(path, _T("ST"));
    void* view = MapExistingFile(path, name, false, mapped, kLongest, &length);
    if (!view)
        return;
    const std::uint32_t count = length <= kLongest ? jtf::OldLayoutCount(static_cast<const BYTE*>(view), length) : 0;
    if (count) {
        tagJTFHeaderOld h;
        std::memcpy(&h, view, sizeof h);
        // The count is at most 39, so the records fit the array. They are copied because the view
        // is unmapped below; m_bOldStored then makes Stored() return the copy.
        std::memcpy(m_OldRecords, static_cast<const BYTE*>(view) + sizeof h, count * sizeof(tagDATA_JTF));
        m_bOldStored = true;
        m_uStoredCount = count;
        m_nSecSt = int(h.uSec);
    }
    UnmapReportingFailure(view);
}

void CJTF::LoadCurrent(const CString& path) {
    // The record size is the header's: only a file of 16-byte records that
    // counts at most 39 is shown, with the points its header counts (a run
    // cut off by a power loss leaves room for the points it did not reach).
    if (OpenStaticCounted(path) != 0 || m_iRecSizeSt != jtf::kRecordBytes || m_iCountSt <= 0 ||
        m_iCountSt > int(jtlists::kMaxPoints) || !m_pViewSt) {
        CloseStored();
        return;
    }
    std::uint32_t seconds;
    // Byte 8 is the third header word, where SaveData puts the seconds.
    std::memcpy(&seconds, m_pViewSt + 8, sizeof seconds);
    m_pStored = reinterpret_cast<tagDATA_JTF*>(m_pViewSt + jtf::kHeaderBytes);
    m_uStoredCount = unsigned(m_iCountSt);
    m_nSecSt = int(seconds);
}

#ifndef Q5_DESKTOP

// ---- The live run ----------------------------------------------------------------

void CJTF::InitJTF(int port, unsigned list, unsigned first) {
    if (!m_pGlobals || !m_pGlobals->m_pSource)
        return;
    CGlobals& g = *m_pGlobals;
    // An active run is ended before m_SavedDist is overwritten, since Stop needs the settings
    // saved for that run.
    if (m_uMode != 0)
        Stop();
    m_nAddition = jtf::kDefaultAddition;
    const CString ini = CDataD::thDEF_INI_FILENAME(0);
    if (CL::FileExists(ini)) {
        const CString none;
        CString value;
        CL::ReadFileString("JTF_ADDITION", &ini, &none, value, true);
        // Text that is no number gives 0 and leaves the default of 10 readings per point.
        const int n = _ttoi(value);
        if (n > 0)
            m_nAddition = n;
    }
    m_nCount = 0;
    m_dSum = 0;
    m_uFreqCount = ArrayFreq(list, m_uFreq);
    ArrayUI(list, m_uUI);
    // A first index outside the list measures the whole list rather than nothing.
    m_uFirst = first < m_uFreqCount ? first : 0;
    m_SavedDist = g.m_pSource->m_TwoCanalData.dist;
    m_nCanal = port == 1 ? 1 : 0;
    m_uFinished = 0;
    m_pLive = nullptr;
    m_pHeader = nullptr;
    // Each run writes its file anew, with room for every planned point.
    const CString path = jtf::FileName(g.m_LiveFolder, m_nCanal);
    CL::RemoveWithoutSaving(&path);
    if (OpenDynamic(path) && m_pViewDn) {
        CloseDynamic();
        if (GetMappingForWriteDn(int(JTFMaxPointCountDn())) && m_pViewDn) {
            // A zeroed header counts no completed points; the 16 written next is the record size
            // that LoadCurrent insists on.
            std::memset(m_pViewDn, 0, jtf::kHeaderBytes + JTFMaxPointCountDn() * sizeof(tagDATA_JTF));
            m_pHeader = reinterpret_cast<std::uint32_t*>(m_pViewDn);
            m_pHeader[1] = jtf::kRecordBytes;
            m_pLive = reinterpret_cast<tagDATA_JTF*>(m_pViewDn + jtf::kHeaderBytes);
        }
    }
    m_nCurrent = 0;
    m_uMode = 1;
    SendJTFToFTDIThread();
}

void CJTF::SendJTFToFTDIThread() {
    CGlobals& g = *m_pGlobals;
    // The list is read from the first index on but the records start at 0: with m_uFirst 5 and
    // m_nCurrent 2 the frequency is entry 7 and the record is m_pLive[2].
    const unsigned k = m_uFirst + unsigned(m_nCurrent);
    if (k >= m_uFreqCount)
        return;
    const unsigned freq = m_uFreq[k], ui = m_uUI[k];
    if (m_pLive) {
        m_pLive[m_nCurrent].uFreq = freq;
        m_pLive[m_nCurrent].uUI = ui;
    }
    // AddJTFData drops readings until this time, so that the old setting does not enter the new
    // mean.
    m_dwDeadline = ::GetTickCount() + jtf::kSettleMs;
    if (!g.m_FTDIOpen)
        return;
    tagDistortionStructInn& dist = TuneGenerator();
    dist.uJitterAmp = ui;
    dist.uJitterFreq = freq;
    g.DistortionInnToOutGL();
    // The mode sits in the low four bits below the frequency: 100 Hz is sent as 1601 for the first
    // point and as 1602 once readings have been taken.
    if (g.m_pDistortionOut)
        g.SendToFTDIThread(WM_FTDI_DISTORTION, m_uMode + freq * 16, reinterpret_cast<LPARAM>(g.m_pDistortionOut),
                           sizeof(tagDistortionStructOut));
    SendToMain(WM_JT_DATA);
}

void CJTF::AddJTFData(double jitter, double frequency, int kind) {
    if (!m_pGlobals || m_uMode == 0)
        return;
    // The signed difference keeps working when the tick count wraps: at 0xFFFFFF00 with the
    // deadline 0x100 it is -512, still too early.
    if (int(::GetTickCount() - m_dwDeadline) < 0 || (kind != 1 && kind != 2))
        return;
    if (m_nCurrent < 0 || unsigned(m_nCurrent) >= JTFMaxPointCountDn() || !m_pLive)
        return;
    const unsigned freq = m_uFreq[m_uFirst + unsigned(m_nCurrent)];
    // Whole hertz; a value that is not a finite frequency matches nothing.
    if (!std::isfinite(frequency) || frequency < 0 || frequency >= 4294967296.0 ||
        std::uint32_t(frequency) != freq || !std::isfinite(jitter))
        return;
    ++m_nCount;
    m_dSum += jitter;
    const std::uint32_t amplitude = m_pGlobals->m_pSource->m_TwoCanalData.dist.uJitterAmp;
    // The gain is rewritten with the running mean at each reading, so the record is usable before
    // the set is full.
    m_pLive[m_nCurrent].dGain = jtf::Gain(m_dSum, m_nCount, amplitude);
    m_uMode = 2;
    if (m_nCount < m_nAddition) {
        SendToMain(WM_JT_DATA);
        return;
    }
    m_dSum = 0;
    m_nCount = 0;
    // The header is updated before Stop, because SaveData takes the number of measured points from
    // it.
    ++m_nCurrent;
    if (m_pHeader)
        m_pHeader[0] = std::uint32_t(m_nCurrent);
    if (unsigned(m_nCurrent) < JTFMaxPointCountDn()) {
        SendJTFToFTDIThread();
        return;
    }
    Stop();
    if (m_pGlobals->m_Recording)
        SendToMain(WM_JT_FINISHED);
}

void CJTF::SaveData() {
    // Read first, as the count comes from the header that is let go below.
    const unsigned measured = JTFPointCountDn();
    if (m_pHeader)
        m_pHeader[2] = std::uint32_t(SecondsSinceStart());
    // The window goes on showing the finished run.
    m_uFinished = 0;
    for (unsigned i = 0; m_pLive && i < measured && i < jtlists::kMaxPoints; ++i)
        m_Finished[m_uFinished++] = m_pLive[i];
    m_pHeader = nullptr;
    m_pLive = nullptr;
    CloseAndTrim(measured, jtf::kHeaderBytes, jtf::kRecordBytes);
}

void CJTF::Stop() {
    if (m_uMode == 0 || !m_pGlobals)
        return;
    // Mode 0 makes a second Stop return at once and AddJTFData refuse further readings.
    m_uMode = 0;
    SaveData();
    RestoreGenerator(m_SavedDist.uJitterFreq * 16);
    m_nCurrent = -1;
    m_pLive = nullptr;
}

#endif
