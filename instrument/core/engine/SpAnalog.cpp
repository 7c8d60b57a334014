/*
 * Turns blocks of 2048 ADC samples into results and curves, appends them as fixed-size snapshot
 * records, and reads such records back from the current session or from a mapped reference
 * session. InitSpSg has to set up the signal processing before CalcAnalogSpectr runs it, and
 * InitSavingA opens the record file that SaveSpectrA appends to. For reading, RecordSizeOf and
 * GetStruct guard the access to a record and ReadRecord splits it into results and up to three
 * curves. m_bSelfGauge decides whether the reference calls read this session's own records or the
 * mapping in m_pGauge.
 */
#include "SpAnalog.h"

#include "CL.h"
#include "E1Data.h"
#ifndef Q5_DESKTOP
#include "FFT.h"
#endif

#include <platform/ui.h>

#include <algorithm>
#include <new>

#include <cstring>
#include <vector>

// The results start zeroed and 0 is a valid block code, so -1 marks that no block has been
// computed yet.
CSpAnalog::CSpAnalog() : CMemoFile(60, 2) { m_Results.sCode = -1; }

CSpAnalog::~CSpAnalog() {
    // A gauge left mapped would keep its mapping name for the next store.
    UnmapViewSavedG();
    delete[] m_pCurve1;
    delete[] m_pCurve2;
    delete[] m_pCurve3;
    delete[] m_pSignal;
}

#ifndef Q5_DESKTOP
void CSpAnalog::InitSpSg(unsigned short rate, short b, unsigned short c, double d, double e, short h) {
    if (!m_pFFT)
        return;
    // Kept for SaveSpectrA, which writes the rate code into each record's head.
    m_Rate = rate;
    const int fs = E1Data::FR_KHZ_ADC(rate);
    // The block number is passed to the library with each block, so a new set-up starts again at
    // 0.
    m_iBlocks = 0;
    // fs / 1024 is divided before the conversion to double and loses its fraction: an fs of 8000
    // passes 7, while 0.4 * fs passes 3200.
    const short ok = m_pFFT->__E1m_Sgn_Set(double(fs), double(h), double(b), SPA_SAMPLES, 12, d, double(c),
                                           double(fs / 1024), 0.4 * fs, e);
    if (ok == 0)
        AfxMessageBox(_T("Ошибка настройки обработчика сигнала АЦП"), MB_ICONSTOP);
}

namespace {

// The values of a result key, or null with count 0 when the table lacks it.
const Val* ResultOf(Val* values, int key) {
    const int position = CDataA::ResultKeyPosition(key);
    return position < 0 ? nullptr : &values[position];
}

// Copies a result array into a float curve grown to its count.
void StoreCurve(const Val* v, int count, float*& curve, std::uint16_t& capacity, int memNumber) {
    // The buffer only grows. A shorter curve reuses it and leaves old values behind its end, so
    // the point counts in m_Results tell how much is current.
    if (capacity < count) {
        delete[] curve;
        curve = new (std::nothrow) float[count];
        CL::_CHECK_MEM(curve, memNumber);
        capacity = std::uint16_t(count);
    }
    for (int k = 0; k < count; ++k)
        curve[k] = float(v->y[k]);
}

// Count of a curve that may be stored: 1..SPA_MAX_POINTS values present.
int CurveCount(const Val* v) {
    return (v && v->y && v->n >= 1 && v->n <= SPA_MAX_POINTS) ? int(v->n) : 0;
}

// Leaves out untouched unless the key holds exactly one value, so the caller keeps what it had
// before.
bool Single(const Val* v, double& out) {
    if (!v || !v->y || v->n != 1)
        return false;
    out = v->y[0];
    return true;
}

} // namespace

// Runs one block through the library and collects what it found. Returns the library's code, or -1
// when the call is refused, no result table comes back or curve 1 has no usable points. Once
// m_Busy is set, each way out has to clear it, or later calls would all be refused.
short CSpAnalog::CalcAnalogSpectr(const short* samples, short kind) {
    m_Code = -1;
    if (!m_pFFT || m_Busy || !samples)
        return -1;
    m_Busy = 1;
    m_Kind = kind;
    if (!m_pSignal) {
        m_pSignal = new (std::nothrow) short[SPA_SAMPLES];
        CL::_CHECK_MEM(m_pSignal, SPA_MEM_SIGNAL);
    }
    // The library works on this copy, which GetSignal also hands out; samples must hold
    // SPA_SAMPLES values.
    std::memcpy(m_pSignal, samples, SPA_SAMPLES * sizeof(short));
    m_Code = m_pFFT->__E1m_Sgn(m_pSignal, double(m_iBlocks), kind);
    ++m_iBlocks;
    // Clearing everything first makes values that this block does not supply read as 0, and -1
    // stays as the code until the result table has been obtained.
    std::memset(&m_Results, 0, sizeof m_Results);
    m_Results.sKind = kind;
    m_Results.sCode = -1;
    m_Results.uOverload = std::uint32_t(std::int32_t(m_pFFT->__E1m_ADCovrld_Get()));
    Val* values = nullptr;
    Nam* names = nullptr;
    if (m_pFFT->__E1m_Res_Get(&values, &names) == 0 || !values) {
        m_Busy = 0;
        return -1;
    }
    m_Results.sCode = m_Code;
    // Code 3 takes its main curve from a different key than the other codes; without a main curve
    // the block counts as failed.
    const Val* first = ResultOf(values, m_Code == 3 ? kRnd_pc_m : kS_dBm_kHz);
    const int count1 = CurveCount(first);
    if (count1 == 0) {
        m_Busy = 0;
        return -1;
    }
    StoreCurve(first, count1, m_pCurve1, m_Cap1, SPA_MEM_CURVE1);
    m_Results.sPoints1 = std::int16_t(count1);
    // Only code 2 brings curves 2 and 3. For other codes their counts stay 0, although the buffers
    // may still hold an earlier block's points.
    if (m_Code == 2) {
        const Val* response = ResultOf(values, kAFC_dB_kHz);
        const Val* ratio = ResultOf(values, kIFC_dB_kHz);
        const int count2 = CurveCount(response), count3 = CurveCount(ratio);
        if (count2)
            StoreCurve(response, count2, m_pCurve2, m_Cap2, SPA_MEM_CURVE2);
        if (count3)
            StoreCurve(ratio, count3, m_pCurve3, m_Cap3, SPA_MEM_CURVE3);
        m_Results.sPoints2 = std::int16_t(count2);
        m_Results.sPoints3 = std::int16_t(count3);
        // The library keeps its arrays between blocks: clear what was taken.
        if (count2)
            std::fill(response->y, response->y + count2, 0.0);
        if (count3)
            std::fill(ratio->y, ratio->y + count3, 0.0);
    }
    double v = 0;
    // Code 0 takes the noise level, other codes the signal level. If the value is missing, m_Level
    // carries over from the previous block, unlike the fields of m_Results.
    if (Single(ResultOf(values, m_Code != 0 ? kSign_dBm : kNois_dBm), v))
        m_Level = v;
    m_Results.fLevel = float(m_Level);
    if (Single(ResultOf(values, kFreq_kHz), v))
        m_Results.fFreq = float(v);
    if (Single(ResultOf(values, kAttn_dB), v))
        m_Results.fAtten = float(v);
    if (m_Code != 0 && Single(ResultOf(values, kSNR_dB), v))
        m_Results.fProtect = float(v);
    m_Busy = 0;
    return m_Code;
}
#endif

// The curve pointers stay owned by this object, and a later CalcAnalogSpectr may overwrite or free
// them, so callers should copy what they keep. Without a library binding only first is set to
// null; result, second and third are left as they were.
bool CSpAnalog::GetAnalogResult(tagAnalogResults& result, float** first, float** second, float** third) {
    if (!m_pFFT) {
        if (first)
            *first = nullptr;
        return false;
    }
    result = m_Results;
    if (first)
        *first = m_Cap1 ? m_pCurve1 : nullptr;
    if (second)
        *second = m_pCurve2;
    if (third)
        *third = m_pCurve3;
    return true;
}

// Each size is the 60-byte head plus room for floats: 1084 leaves 1024 bytes, or 256 points, for
// all curves together. The default holds a head with results but no curve.
int CSpAnalog::RecordSizeOfKind(unsigned kind) {
    switch (kind) {
    case 6:
    case 7:
    case 8:
        return 1084;
    case 9:
        return 1900;
    case 10:
        return 4152;
    default:
        return 60;
    }
}

#ifndef Q5_DESKTOP
void CSpAnalog::InitSavingA(LPCTSTR folder, unsigned kind) {
    m_Folder = folder ? CString(folder) : CString();
    // The record length has to be set before the file is opened for records of this kind.
    ResetRecordLengthDn(RecordSizeOfKind(kind));
    OpenDynamic(m_Folder + _T("SpectrSgn.dat"));
}

// Builds the first 28 bytes of tagSpectrAStruct here and lets body supply the rest, so body must
// begin with the tagAnalogResults that ReadRecord expects at offset 28.
void CSpAnalog::SaveSpectrA(const BYTE* body, int second, const SYSTEMTIME* time) {
    const int size = GetRecordLengthDn();
    if (size < int(offsetof(tagSpectrAStruct, res)))
        return;
    BYTE head[28]{};
    // The count before appending is the new record's index, so the first record gets 0.
    const std::int32_t index = GetDynamicRecordsCount();
    std::memcpy(head, &index, 4);
    // Without a time the field stays zero, because head is zero-initialised.
    if (time)
        std::memcpy(head + 4, time, 16);
    std::memcpy(head + 20, &second, 4);
    const std::uint32_t rate = m_Rate;
    std::memcpy(head + 24, &rate, 4);
    AddDynamicRecord(body, 28, head);
}
#endif

bool CSpAnalog::LoadASetup(LPCTSTR folder) {
    CString path(folder ? folder : _T(""));
    if (path.IsEmpty() || path[path.GetLength() - 1] != _T('\\'))
        path += _T("\\");
    return CL::ReadIniFileFullFN(path + _T("Analog.ini"), &m_Setup, sizeof m_Setup, true);
}

void CSpAnalog::LoadSavedA(LPCTSTR folder) {
    // Records are opened only together with their set-up; if it cannot be read, the session is
    // closed.
    if (!LoadASetup(folder)) {
        CloseStatic();
        return;
    }
    CString path(folder);
    if (path.IsEmpty() || path[path.GetLength() - 1] != _T('\\'))
        path += _T("\\");
    // The snapshots its count names that the file holds whole; a file whose
    // records are shorter than their head is not read.
    if (OpenStaticCounted(path + _T("SpectrSgn.dat")) != 0 ||
        GetRecordLengthSt() < int(sizeof(tagSpectrAStruct)))
        CloseStatic();
}

// Replaces the reference session. An empty folder toggles between using this session as its own
// reference and using none, so two such calls restore the first state; a real folder switches
// self-reference off.
void CSpAnalog::LoadSavedG(LPCTSTR folder) {
    UnmapViewSavedG();
    CString path(folder ? folder : _T(""));
    if (path.IsEmpty()) {
        m_bSelfGauge = !m_bSelfGauge;
        return;
    }
    m_bSelfGauge = false;
    if (path[path.GetLength() - 1] != _T('\\'))
        path += _T("\\");
    const CString file = path + _T("SpectrSgn.dat");
    if (CL::FileExists(file) == 0)
        return;
    CString name;
    name.Format(_T("SpectrAMapping_%d"), SPA_GAUGE_MAPPING);
    DWORD size = 0;
    m_pGauge = static_cast<BYTE*>(CL::GetFileMappingForView(&file, 0, name, CL::NO_MEM_CHECK, &size));
    // The file begins with two 4-byte integers, record count and record size, so fewer than 8
    // bytes cannot be read.
    if (!m_pGauge || size < 8) {
        UnmapViewSavedG();
        return;
    }
    std::memcpy(&m_iGaugeCount, m_pGauge, 4);
    std::memcpy(&m_iGaugeSize, m_pGauge + 4, 4);
    // A record shorter than its head would be read past its end. The counted
    // records the file holds whole are read (a cut recording leaves room
    // behind them).
    if (m_iGaugeSize >= int(sizeof(tagSpectrAStruct)))
        m_iGaugeCount = CMemoFile::CountedRecords(size, 2, m_iGaugeSize, m_iGaugeCount);
    if (m_iGaugeSize < int(sizeof(tagSpectrAStruct)) || m_iGaugeCount <= 0 ||
        !CL::ReadIniFileFullFN(path + _T("Analog.ini"), &m_SetupG, sizeof m_SetupG, true)) {
        UnmapViewSavedG();
        return;
    }
}

void CSpAnalog::UnmapViewSavedG() {
    // Zeroing the count makes GetDataSavedG refuse every index from here on.
    m_iGaugeCount = 0;
    if (m_pGauge && !UnmapViewOfFile(m_pGauge))
        CL::MyFormatMessage(GetLastError(), _T("UnmapView"));
    m_pGauge = nullptr;
}

// Mode 1 is the session being recorded, where record 0 is the live one and may have a narrower
// stride, so the smaller size is used. Without a mode the size is 0, which makes GetStruct return
// null.
int CSpAnalog::RecordSizeOf(int i) const {
    if (!m_pMode)
        return 0;
    if (*m_pMode == 1)
        return i == 0 && m_iLiveStride > 0 ? std::min(m_iLiveStride, m_iRecSizeDn) : m_iRecSizeDn;
    return m_iRecSizeSt;
}

tagSpectrAStruct* CSpAnalog::GetStruct(int i) {
    if (RecordSizeOf(i) < int(sizeof(tagSpectrAStruct)))
        return nullptr;
    return reinterpret_cast<tagSpectrAStruct*>(GetRecordPtr(i, 0));
}

int CSpAnalog::GetTimeSec(int i) {
    const tagSpectrAStruct* r = GetStruct(i);
    return r ? r->iSec : 0;
}

SYSTEMTIME CSpAnalog::GetSysTime(int i) {
    const tagSpectrAStruct* r = GetStruct(i);
    SYSTEMTIME st{};
    if (r)
        std::memcpy(&st, &r->st, sizeof st);
    return st;
}

namespace {

// Results and curves of a stored record of size bytes; a curve is given only
// when its count is positive and it lies inside the record.
bool ReadRecord(const BYTE* record, int size, tagAnalogResults& result, float** first, float** second,
                float** third) {
    float** outs[3] = {first, second, third};
    for (float** o : outs)
        if (o)
            *o = nullptr;
    if (!record || size < int(sizeof(tagSpectrAStruct))) {
        std::memset(&result, 0, sizeof result);
        return false;
    }
    std::memcpy(&result, record + offsetof(tagSpectrAStruct, res), sizeof result);
    const int counts[3] = {result.sPoints1, result.sPoints2, result.sPoints3};
    std::size_t offset = sizeof(tagSpectrAStruct);
    for (int k = 0; k < 3; ++k) {
        // A curve's start depends on the counts before it, so a negative or oversized count ends
        // the search and leaves the later pointers null. In a 1084-byte record 256 points end
        // exactly at 1084 and fit; 257 would end at 1088 and are not given. The results are still
        // returned with true.
        if (counts[k] < 0)
            break;
        const std::size_t end = offset + std::size_t(counts[k]) * sizeof(float);
        if (end > std::size_t(size))
            break;
        if (counts[k] > 0 && outs[k])
            *outs[k] = reinterpret_cast<float*>(const_cast<BYTE*>(record) + offset);
        offset = end;
    }
    return true;
}

} // namespace

bool CSpAnalog::GetResultSS(int i, tagAnalogResults& result, float** first, float** second, float** third) {
    return ReadRecord(reinterpret_cast<const BYTE*>(GetStruct(i)), RecordSizeOf(i), result, first, second, third);
}

int CSpAnalog::GetRecordsCountG() { return m_bSelfGauge ? GetRecordsCount() : m_iGaugeCount; }

BYTE* CSpAnalog::GetDataSavedG(int i) {
    if (!m_pGauge || i < 0 || i >= m_iGaugeCount)
        return nullptr;
    // Records follow the 8-byte file header: with a size of 1084, record 2 starts at 8 + 2168 =
    // 2176.
    return m_pGauge + 8 + std::size_t(i) * std::size_t(m_iGaugeSize);
}

tagSpectrAStruct* CSpAnalog::GetStructG(int i) {
    if (m_bSelfGauge)
        return GetStruct(i);
    return reinterpret_cast<tagSpectrAStruct*>(GetDataSavedG(i));
}

SYSTEMTIME* CSpAnalog::GetSysTimeG(int i) {
    tagSpectrAStruct* r = GetStructG(i);
    return r ? &r->st : nullptr;
}

bool CSpAnalog::GetResultG(int i, tagAnalogResults& result, float** first) {
    if (m_bSelfGauge) {
        if (i < 0 || i >= GetRecordsCount()) {
            std::memset(&result, 0, sizeof result);
            if (first)
                *first = nullptr;
            return false;
        }
        // While recording, record 0 is the live one, so reference index 0 has to read record 1.
        const bool live = m_pMode && *m_pMode == 1;
        return GetResultSS(live ? i + 1 : i, result, first, nullptr, nullptr);
    }
    return ReadRecord(GetDataSavedG(i), m_iGaugeSize, result, first, nullptr, nullptr);
}

CString CSpAnalog::thAnalogHelp(int kind) {
    static const char16_t* const names[] = {u"WinA_N", u"WinA_E", u"WinA_D", u"WinA_F", u"WinA_R"};
    // Kinds 6 to 10 map to entries 0 to 4, so 8 gives WinA_D; other kinds give an empty string.
    return (kind >= 6 && kind <= 10) ? CString(names[kind - 6]) : CString();
}

CString CSpAnalog::thFREQ(int index) {
    static const char16_t* const texts[] = {u" 12", u" 25", u" 50", u"100"};
    return (index >= 0 && index <= 3) ? CString(texts[index]) : CString();
}

void CSpAnalog::A_SET_PROCESS_INI(int kind, tagAPr& out) {
    std::memset(&out, 0, sizeof out);
    static const std::int16_t first[3][5] = {{100, 0, 10, -80, 0}, {140, 0, 10, -70, 0}, {64, 0, 4, -32, 0}};
    // Kinds 6 to 8 fill the first group of five, and only kind 8 fills the other two. Whatever is
    // not filled stays 0 from the memset.
    if (kind >= 6 && kind <= 8)
        std::memcpy(out.s, first[kind - 6], sizeof first[0]);
    if (kind == 8) {
        static const std::int16_t rest[5] = {100, 0, 10, -10, 0};
        std::memcpy(out.s + 5, rest, sizeof rest);
        std::memcpy(out.s + 10, rest, sizeof rest);
    }
}
