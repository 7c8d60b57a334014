/*
 * Collects the parts of one stop frame in a single data block and hands out pointers into it.
 * StartStopFrame takes the header and starts the clock; the Add methods then copy in cycle,
 * monitor, signal, pulse and analog data and set a bit per part in the content mask. Most of them
 * accept a part only while its bit is set in the write mask. The Get methods test the content mask
 * before returning a pointer, except the variants that return the buffer as it is. Returned
 * pointers belong to the frame and end with Unload.
 */
#include "StopFrame.h"

#include "AnalogData.h"
#include "SpAnalog.h"

#include "ADCResult.h"
#include "CL.h"
#include "ErrorsTank.h"

#include <cstring>
#include <new>

namespace {

constexpr int SF_MEM_HEADER = 6001;
constexpr int SF_MEM_TANK_A = 6002;
constexpr int SF_MEM_TANK_B = 6003;
constexpr int SF_MEM_DATA = 6004;

// The pulse result and its points are copied as raw bytes, so a change of either layout must stop
// the build here.
static_assert(sizeof(tagADCResult) == SF_PULSE_RESULT_BYTES);
static_assert(ADC_POINTS_MARK == SF_PULSE_RESULT_BYTES);
static_assert(ADC_PULSE_POINTS * sizeof(double) == SF_PULSE_POINTS_BYTES);

void ZeroTank(CErrorsTank* tank) {
    std::memset(static_cast<void*>(tank), 0, sizeof *tank);
}

} // namespace

// The header must exist before Load(), which clears it through its pointer.
CStopFrame::CStopFrame() {
    m_pHeader = new (std::nothrow) tagSTOPFRAME_HeaderS;
    CL::_CHECK_MEM(m_pHeader, SF_MEM_HEADER);
    std::memset(m_pHeader, 0, sizeof *m_pHeader);
    m_pTank[0] = new (std::nothrow) CErrorsTank;
    CL::_CHECK_MEM(m_pTank[0], SF_MEM_TANK_A);
    ZeroTank(m_pTank[0]);
    m_pTank[1] = new (std::nothrow) CErrorsTank;
    CL::_CHECK_MEM(m_pTank[1], SF_MEM_TANK_B);
    ZeroTank(m_pTank[1]);
    Load();
}

CStopFrame::~CStopFrame() {
    Unload();
    delete m_pHeader;
    m_pHeader = nullptr;
    delete m_pTank[0];
    delete m_pTank[1];
    m_pTank[0] = m_pTank[1] = nullptr;
}

// Can be called again: an existing block is reused and cleared, so pointers into it stay valid but
// their contents are gone. The errors tanks are left alone.
void CStopFrame::Load() {
    if (!m_pData) {
        m_pData = new (std::nothrow) tagStopFrameData;
        CL::_CHECK_MEM(m_pData, SF_MEM_DATA);
    }
    std::memset(m_pData, 0, sizeof *m_pData);
    // The content mask lies inside the data block, so this pointer has to be set again whenever
    // the block is new.
    m_pContent = &m_pData->uContent;
    std::memset(m_pHeader, 0, sizeof *m_pHeader);
    // Channel 1 is the start value, so ViewCycleTypeStruct() has a valid channel before
    // StartStopFrame copies a header.
    m_pHeader->bCycleCanal = 1;
    // With no bit set, the Add methods that check the mask refuse their parts.
    m_uWriteMask = 0;
}

// Frees only the data block; the header is zeroed but kept, and Load() can allocate the block
// again.
void CStopFrame::Unload() {
    m_uWriteMask = 0;
    delete m_pData;
    m_pData = nullptr;
    if (m_pHeader) std::memset(m_pHeader, 0, sizeof *m_pHeader);
    m_pContent = nullptr;
}

// This also zeroes the content mask, so no part counts as present afterwards; the write mask and
// the header stay.
void CStopFrame::ClearData() {
    if (m_pData) std::memset(m_pData, 0, sizeof *m_pData);
}

void CStopFrame::ClearAll() {
    std::memset(m_pHeader, 0, sizeof *m_pHeader);
    ClearData();
}

// The header is copied even without a data block; the signal header and the content mask need one.
void CStopFrame::StartStopFrame(const tagSTOPFRAME_HeaderS* header) {
    m_uStartTick = ::GetTickCount();
    *m_pHeader = *header;
    if (!m_pData) return;
    tagStopFrameSignalHeader& sh = m_pData->signalHeader;
    sh.iSec = header->iSec;
    sh.st = header->st;
    sh.usCanals = header->bCanals;
    // While the write mask still has bits set, the record of parts already present is kept.
    if (m_uWriteMask == 0) *m_pContent = 0;
}

// ---- Kinds of stop-frame parts ------------------------------------------------------------------

UINT CStopFrame::TypeVCtoSF(WORD viewType) {
    switch (viewType) {
    case 1:
        return SF_CYCLE1;
    case 2:
        return SF_CYCLE2;
    default:
        return SF_CYCLE0;
    }
}

WORD CStopFrame::TypeSFtoVC(UINT bit) {
    if (bit == SF_CYCLE2) return 2;
    return bit == SF_CYCLE1 ? 1 : 0;
}

// The numbering runs against the view types: kind 6 ends at index 2 and kind 7 at index 1, while
// other kinds go to index 0.
UINT CStopFrame::TypeFTDItoSF(UINT ftdiKind) {
    switch (ftdiKind) {
    case 6:
        return SF_CYCLE2;
    case 7:
        return SF_CYCLE1;
    default:
        return SF_CYCLE0;
    }
}

// The view type doubles as the index into bCycle and bCycleStatus, so SF_CYCLE2 gives 2.
int CStopFrame::GetCycleOffset(UINT bit) {
    return TypeSFtoVC(bit);
}

// ---- Adding parts ----------------------------------------------------------------

bool CStopFrame::AddCycleData(UINT ftdiKind, const BYTE* block, BYTE status) {
    const UINT bit = TypeFTDItoSF(ftdiKind);
    if (!m_pData || !block || !(m_uWriteMask & bit)) return false;
    const int index = GetCycleOffset(bit);
    std::memcpy(m_pData->bCycle[index], block, SF_CYCLE_BYTES);
    // A block with a nonzero status still counts as present in the content mask, but GetCyclePtr()
    // refuses it.
    m_pData->bCycleStatus[index] = status;
    *m_pContent |= bit;
    return true;
}

// Two time slots share a byte: slot 1 reads the high half of byte 1, slot 17 the low half. A set
// low bit in byte 23 gives 255, meaning no value.
BYTE CStopFrame::CASFromMonitorFrame(const BYTE* frame, int timeSlot) {
    if (frame[23] & 1) return 255;
    const BYTE b = frame[timeSlot % 16];
    return timeSlot > 15 ? BYTE(b & 0x0F) : BYTE(b >> 4);
}

bool CStopFrame::AddMonitorFrame(const BYTE* frames) {
    if (!m_pData || !frames || !(m_uWriteMask & SF_MONITOR)) return false;
    std::memcpy(m_pData->bMonitor, frames, sizeof m_pData->bMonitor);
    const tagInitSoundStruct& snd = m_pHeader->tcd.snd;
    // For signal 6 sCAS keeps its former value. Otherwise it becomes 0 to 15, or -1 when the
    // channel is not 1 or 2 or the frame gives 255.
    if (snd.cSignal != 6) {
        BYTE cas = 255;
        if (snd.sRcCanal == 1 || snd.sRcCanal == 2)
            cas = CASFromMonitorFrame(m_pData->bMonitor[snd.sRcCanal - 1], snd.sRcTS);
        m_pData->signalHeader.sCAS = cas == 255 ? std::int16_t(-1) : std::int16_t(cas);
    }
    *m_pContent |= SF_MONITOR;
    return true;
}

bool CStopFrame::AddSignalData(const short* samples) {
    if (!m_pData || !samples || !(m_uWriteMask & SF_SIGNAL)) return false;
    std::memcpy(m_pData->sSignal, samples, sizeof m_pData->sSignal);
    m_pData->signalHeader.uPending = 0;
    *m_pContent |= SF_SIGNAL;
    return true;
}

// Unlike the other parts, this one does not depend on the write mask. The caller's result must be
// followed in memory by SF_PULSE_POINTS_BYTES of points, since they are read from right behind it.
bool CStopFrame::AddPulseData(const tagADCResult* result, const WORD* samples) {
    // The pulse values follow the result; a pointer word of 0 means the
    // result has none. Any other value (a record from a file may hold
    // anything there) only says that they are there, right behind it.
    if (!m_pData || !result || !samples) return false;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(result);
    if (ADCPointsMark(bytes) == 0) return false;
    std::memcpy(m_pData->bPulseResult, bytes, SF_PULSE_RESULT_BYTES);
    std::memcpy(m_pData->bPulsePoints, bytes + ADC_POINTS_MARK, SF_PULSE_POINTS_BYTES);
    std::memcpy(m_pData->usPulseSamples, samples, sizeof m_pData->usPulseSamples);
    *m_pContent |= SF_PULSE;
    return true;
}

bool CStopFrame::AddAnalogData(CSpAnalog* store) {
    if (!m_pData || !store || !store->IsLoaded() || !(m_uWriteMask & SF_ANALOG)) return false;
    // The unsigned difference stays right when the tick counter wraps. Results arriving more than
    // 2000 ms after StartStopFrame are refused.
    if (::GetTickCount() - m_uStartTick > 2000) return false;
    tagAnalogResults result{};
    float* curves[3] = {};
    store->GetAnalogResult(result, &curves[0], &curves[1], &curves[2]);
    std::memcpy(m_pData->bAnalogResult, &result, SF_ANALOG_RESULT_BYTES);
    if (const short* signal = store->GetSignal())
        std::memcpy(m_pData->sAnalogSignal, signal, sizeof m_pData->sAnalogSignal);
    // Kinds 0, 1, 3 carry the first curve, kind 2 all three; the curves are
    // copied only as far as the frame holds them.
    const int kind = result.sCode;
    const int counts[3] = {result.sPoints1, kind == 2 ? result.sPoints2 : 0, kind == 2 ? result.sPoints3 : 0};
    // Curves are packed without gaps: counts of 100, 50 and 50 start at 0, 100 and 150. A curve
    // that does not fit ends the copying, so later ones are dropped too.
    int offset = 0;
    if (kind == 0 || kind == 1 || kind == 2 || kind == 3) {
        for (int k = 0; k < 3; ++k) {
            const int n = counts[k];
            if (n <= 0 || !curves[k]) continue;
            if (offset + n > SF_ANALOG_FLOATS) break;
            std::memcpy(m_pData->fAnalogArrays + offset, curves[k], std::size_t(n) * sizeof(float));
            offset += n;
        }
    }
    // Clearing the bit makes this a single delivery; a further result is refused until the bit is
    // set again.
    m_uWriteMask &= ~SF_ANALOG;
    *m_pContent |= SF_ANALOG;
    return true;
}

#ifndef Q5_DESKTOP
// Sets no content bit, so the MinMax readers below test only for the data block.
void CStopFrame::SaveAnalogTank(const CAnalogTank* tank) {
    if (m_pData && tank) tank->ToStopFrame(reinterpret_cast<unsigned char*>(m_pData->fMinMax));
}
#endif

// Copies the tank by value into storage outside the data block, so it works after Unload() as
// well.
bool CStopFrame::AddErrorsTank(int channel, const CErrorsTank* tank) {
    if (!tank || channel < 0 || channel > 1) return false;
    *m_pTank[channel] = *tank;
    return true;
}

// ---- Reading parts ---------------------------------------------------------------

tagCanalData* CStopFrame::GetCanalData(int channel) {
    // Zero seconds means there is no stop frame to read. Below, the channel is reduced to its low
    // bit, so 2 reads index 0.
    if (StopFrameSec() == 0) return nullptr;
    return &m_pHeader->cd[channel & 1];
}

tagTwoCanalData* CStopFrame::GetTwoCanalData() {
    return StopFrameSec() == 0 ? nullptr : &m_pHeader->tcd;
}

BYTE CStopFrame::CanalIsOn(int channel) const {
    if (StopFrameSec() == 0) return 255;
    return BYTE(m_pHeader->cd[channel & 1].usON & 0xFF);
}

BYTE CStopFrame::ViewCycleTypeStruct() const {
    // A cycle channel other than 1 or 2 has no structure to show: 0.
    const BYTE canal = m_pHeader->bCycleCanal;
    if (canal != 1 && canal != 2) return 0;
    return BYTE(m_pHeader->cd[canal - 1].usCycleStr & 0xFF);
}

BYTE* CStopFrame::GetCyclePtr(WORD viewType, bool* exists) {
    // View types above 2 have no block.
    const bool ok = viewType <= 2 && m_pData && (Content() & TypeVCtoSF(viewType)) &&
                    m_pData->bCycleStatus[viewType] == 0;
    Flag(exists, ok);
    return ok ? m_pData->bCycle[viewType] : nullptr;
}

tag_MonitorFrame* CStopFrame::GetMonitorFramePtr(int channel, bool* exists) {
    const bool ok = (Content() & SF_MONITOR) != 0;
    // A caller passing exists gets null for an absent part; one passing null gets the buffer
    // whatever it holds.
    if (!ok && exists) {
        *exists = false;
        return nullptr;
    }
    Flag(exists, ok);
    return GetMonitorFramePtr0(channel);
}

tag_MonitorFrame* CStopFrame::GetMonitorFramePtr0(int channel) {
    if (!m_pData) return nullptr;
    return reinterpret_cast<tag_MonitorFrame*>(m_pData->bMonitor[channel & 1]);
}

short* CStopFrame::GetSignalPtr(bool* exists) {
    const bool ok = (Content() & SF_SIGNAL) != 0;
    Flag(exists, ok);
    return ok ? m_pData->sSignal : nullptr;
}

short* CStopFrame::GetSignalPtr0() {
    return m_pData ? m_pData->sSignal : nullptr;
}

tagStopFrameSignalHeader* CStopFrame::GetSignalHeaderPtr() {
    return m_pData ? &m_pData->signalHeader : nullptr;
}

tagADCResult* CStopFrame::GetADCPtrPS(bool* exists) {
    const bool ok = (Content() & SF_PULSE) != 0;
    Flag(exists, ok);
    if (!ok) return nullptr;
    // Overwrites the pointer word in the stored bytes on each read, because the copied record may
    // carry a value that means nothing here.
    SetADCPointsMark(m_pData->bPulseResult, ADC_POINTS_MARK);
    return reinterpret_cast<tagADCResult*>(m_pData->bPulseResult);
}

WORD* CStopFrame::GetADCPtrSG(bool* exists) {
    const bool ok = (Content() & SF_PULSE) != 0;
    Flag(exists, ok);
    return ok ? m_pData->usPulseSamples : nullptr;
}

bool CStopFrame::GetAnalogData(BYTE** result) {
    const bool ok = (Content() & SF_ANALOG) != 0;
    if (result) *result = ok ? m_pData->bAnalogResult : nullptr;
    return ok;
}

BYTE* CStopFrame::GetAnalogDataPtr() {
    return m_pData ? m_pData->bAnalogResult : nullptr;
}

bool CStopFrame::GetAnalogSignal(short** signal) {
    const bool ok = (Content() & SF_ANALOG) != 0;
    if (signal) *signal = ok ? m_pData->sAnalogSignal : nullptr;
    return ok;
}

// Copies the result and sets pointers into the frame's own arrays, so the caller must not free
// them. Kinds 0, 1 and 3 set only the first pointer; any other kind but 2 sets none and still
// returns true.
bool CStopFrame::GetAnalogResult(tagAnalogResults& result, float** first, float** second, float** third) {
    if (!(Content() & SF_ANALOG)) return false;
    const BYTE* r = m_pData->bAnalogResult;
    std::memcpy(reinterpret_cast<BYTE*>(&result), r, SF_ANALOG_RESULT_BYTES);
    std::int16_t kind = 0;
    std::uint16_t count1 = 0;
    // Kind and counts are read from the stored bytes at offsets 2, 4 and 6. For kind 2, counts of
    // 100 and 50 put the second curve at 100 and the third at 150.
    std::memcpy(&kind, r + 2, 2);
    std::memcpy(&count1, r + 4, 2);
    float* arrays = m_pData->fAnalogArrays;
    if (kind == 0 || kind == 1 || kind == 3) {
        if (first) *first = arrays;
    } else if (kind == 2) {
        std::uint16_t count2 = 0;
        std::memcpy(&count2, r + 6, 2);
        if (first) *first = arrays;
        if (second) *second = arrays + count1;
        if (third) *third = arrays + count1 + count2;
    }
    return true;
}

// Minima lie at indexes 0 to 2 and maxima at 3 to 5, so a pair is three apart. Without a data
// block the outputs stay untouched.
void CStopFrame::GetA_E_MinMax(float* min, float* max) const {
    if (!m_pData) return;
    *min = m_pData->fMinMax[0];
    *max = m_pData->fMinMax[3];
}

// Mind the argument order: the pair numbered 2 comes first and reads indexes 1 and 4.
void CStopFrame::GetA_D_MinMax(float* min2, float* max2, float* min1, float* max1, float* min3,
                               float* max3) const {
    if (!m_pData) return;
    const float* m = m_pData->fMinMax;
    *min2 = m[1];
    *max2 = m[4];
    *min1 = m[0];
    *max1 = m[3];
    *min3 = m[2];
    *max3 = m[5];
}
