#include "SpAnalog.h"

#include "CL.h"

#include <cstring>
#include <vector>

CSpAnalog::CSpAnalog() : CMemoFile(60, 2) { m_Results.sCode = -1; }

CSpAnalog::~CSpAnalog() {
    delete[] m_pCurve1;
    delete[] m_pCurve2;
    delete[] m_pCurve3;
    delete[] m_pSignal;
}

void CSpAnalog::InitSpSg(unsigned short rate, short b, unsigned short c, double d, double e, short h) {
    (void)b;
    (void)c;
    (void)d;
    (void)e;
    (void)h;
    if (!m_pFFT)
        return;
    m_Rate = rate;
    m_iBlocks = 0;
}

short CSpAnalog::CalcAnalogSpectr(const short* samples, short kind) {
    (void)samples;
    (void)kind;
    m_Code = -1;
    return -1;
}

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

void CSpAnalog::InitSavingA(LPCTSTR folder, unsigned kind) {
    m_Folder = folder ? CString(folder) : CString();
    ResetRecordLengthDn(RecordSizeOfKind(kind));
    OpenDynamic(m_Folder + _T("SpectrSgn.dat"));
}

void CSpAnalog::SaveSpectrA(const BYTE* body, int second, const SYSTEMTIME* time) {
    const int size = GetRecordLengthDn();
    if (size < int(offsetof(tagSpectrAStruct, res)))
        return;
    BYTE head[28]{};
    const std::int32_t index = GetDynamicRecordsCount();
    std::memcpy(head, &index, 4);
    if (time)
        std::memcpy(head + 4, time, 16);
    std::memcpy(head + 20, &second, 4);
    const std::uint32_t rate = m_Rate;
    std::memcpy(head + 24, &rate, 4);
    AddDynamicRecord(body, 28, head);
}

bool CSpAnalog::LoadASetup(LPCTSTR folder) {
    CString path(folder ? folder : _T(""));
    if (path.IsEmpty() || path[path.GetLength() - 1] != _T('\\'))
        path += _T("\\");
    return CL::ReadIniFileFullFN(path + _T("Analog.ini"), &m_Setup, sizeof m_Setup, true);
}

void CSpAnalog::UnmapViewSavedG() {
    m_iGaugeCount = 0;
    if (m_pGauge && !UnmapViewOfFile(m_pGauge))
        CL::MyFormatMessage(GetLastError(), _T("UnmapView"));
    m_pGauge = nullptr;
}

CString CSpAnalog::thAnalogHelp(int kind) {
    static const char16_t* const names[] = {u"WinA_N", u"WinA_E", u"WinA_D", u"WinA_F", u"WinA_R"};
    return (kind >= 6 && kind <= 10) ? CString(names[kind - 6]) : CString();
}

CString CSpAnalog::thFREQ(int index) {
    static const char16_t* const texts[] = {u" 12", u" 25", u" 50", u"100"};
    return (index >= 0 && index <= 3) ? CString(texts[index]) : CString();
}

void CSpAnalog::A_SET_PROCESS_INI(int kind, tagAPr& out) {
    std::memset(&out, 0, sizeof out);
    static const std::int16_t first[3][5] = {{100, 0, 10, -80, 0}, {140, 0, 10, -70, 0}, {64, 0, 4, -32, 0}};
    if (kind >= 6 && kind <= 8)
        std::memcpy(out.s, first[kind - 6], sizeof first[0]);
    if (kind == 8) {
        static const std::int16_t rest[5] = {100, 0, 10, -10, 0};
        std::memcpy(out.s + 5, rest, sizeof rest);
        std::memcpy(out.s + 10, rest, sizeof rest);
    }
}
