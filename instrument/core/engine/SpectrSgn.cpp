/*
 * Passes voice-channel samples to an owned CSpectrC for analysis and keeps snapshots as fixed-size
 * records through CMemoFile. InitCalc comes before the calculation, and InitSaving before
 * SaveSpectrSignal0. The record getters go through GetRecordPtr and return a neutral value when it
 * gives null.
 */
#include "SpectrSgn.h"

#include "CL.h"
#include "SpectrC.h"

#include <cstring>

// points is only remembered for GetPoints; the analysis gets its own point count through InitCalc.
CSpectrSgn::CSpectrSgn(int points) : CMemoFile(kRecordSize, 1), m_iPoints(points) {
    m_pSpectr = new (std::nothrow) CSpectrC;
    CL::_CHECK_MEM(m_pSpectr, SPECTRSGN_MEM_BASE + 1);
}

CSpectrSgn::~CSpectrSgn() {
    delete m_pSpectr;
    m_pSpectr = nullptr;
}

void CSpectrSgn::CloseStatic() {
    CMemoFile::CloseStatic();
    m_p862Read = nullptr;
    m_i862ReadCount = 0;
}

void CSpectrSgn::CloseDynamic() {
    CMemoFile::CloseDynamic();
    m_p862Write = nullptr;
    m_i862WriteCount = 0;
}

void CSpectrSgn::InitCalc(short points, double refFreq, double refLevel) {
    m_pSpectr->InitCalcSpectr(points, refFreq, refLevel);
}

double* CSpectrSgn::CalcSpectr(const short* samples) { return m_pSpectr->CalcSpectr(samples); }

short CSpectrSgn::GetResult(tegE1VFCResult& result, short kind) { return m_pSpectr->GetResult(kind, result); }

short CSpectrSgn::GetSpectr(short band, double& step, double* out, short max) {
    return m_pSpectr->GetSpectr(band, step, out, max);
}

int CSpectrSgn::GetMTTS(double* relResponse, double* toneSN) { return m_pSpectr->GetMTTS(relResponse, toneSN); }

void CSpectrSgn::InitSaving(LPCTSTR folder) {
    m_Folder = folder ? CString(folder) : CString();
    ResetRecordLengthDn(kRecordSize);
    OpenDynamic(m_Folder + _T("SpectrSgn.dat"));
}

// Only the number is filled in here; time, second and samples must already be in live record 0.
// With three records stored, the new one is numbered 4. Without a live record nothing is saved.
void CSpectrSgn::SaveSpectrSignal0() {
    BYTE* live = GetRecordPtr(0, 0);
    if (!live)
        return;
    const std::int32_t number = GetDynamicRecordsCount() + 1;
    std::memcpy(live, &number, sizeof number);
    AddDynamicRecord(live);
}

void CSpectrSgn::LoadSavedSpectr(LPCTSTR folder) {
    CString path(folder ? folder : _T(""));
    if (path.IsEmpty() || path[path.GetLength() - 1] != _T('\\'))
        path += _T("\\");
    // The fixed length is set before opening, since GetSignal and the other getters rely on the
    // 16028-byte layout.
    ResetRecordLengthSt(kRecordSize);
    if (OpenStatic(path + _T("SpectrSgn.dat"), false) != 0)
        CloseStatic();
}

tagSpectrSgnStruct* CSpectrSgn::GetStruct(int index) {
    return reinterpret_cast<tagSpectrSgnStruct*>(GetRecordPtr(index, 0));
}

short* CSpectrSgn::GetSignal(int index) {
    BYTE* p = GetRecordPtr(index, 0);
    // The pointer leads into the record itself, to its 8000 samples, and is not a copy.
    return p ? reinterpret_cast<short*>(p + offsetof(tagSpectrSgnStruct, sSignal)) : nullptr;
}

int CSpectrSgn::GetTimeSec(int index) {
    tagSpectrSgnStruct* p = GetStruct(index);
    // A missing record also gives 0, so the result alone does not tell it from second 0.
    return p ? p->iSec : 0;
}

SYSTEMTIME CSpectrSgn::GetSysTime(int index) {
    tagSpectrSgnStruct* p = GetStruct(index);
    // A missing record gives an all-zero time.
    SYSTEMTIME st{};
    if (p)
        std::memcpy(&st, &p->st, sizeof st);
    return st;
}

short CSpectrSgn::GetCAS(int index) {
    tagSpectrSgnStruct* p = GetStruct(index);
    // -1 stands for a missing record as well as for stored bits that are unknown.
    return p ? p->sCAS : short(-1);
}
