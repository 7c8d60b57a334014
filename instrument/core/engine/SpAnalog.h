// CSpAnalog: the cable-analysis spectrum store. It hands the module's ADC
// blocks to the DSP library through the central CFFT, keeps the results and
// curves, and stores one record per snapshot in "SpectrSgn.dat" of a cable
// session. Here: the object, its records and set-ups; the block computation
// comes with the cable-analysis engine and refuses every block until then.
#pragma once

#include "MemoFile.h"

#include <platform/base.h>
#include <platform/kernel.h>

#include <cstdint>

class CFFT;

#pragma pack(push, 1)
// Results of one cable-analysis block (32 bytes, also stored in records).
struct tagAnalogResults {
    std::int16_t sKind;     // 0
    std::int16_t sCode;     // 2: DSP result code, -1 before a result
    std::int16_t sPoints1;  // 4
    std::int16_t sPoints2;  // 6
    std::int16_t sPoints3;  // 8
    std::uint8_t bZero[2];  // 10
    float fLevel;           // 12: dBm
    float fFreq;            // 16: kHz
    float fAtten;           // 20: dB
    float fProtect;         // 24: dB
    std::uint32_t uOverload; // 28
};

// The cable-analysis set-up ("Analog.ini", 48 bytes); the set-up window owns the other bytes.
struct tagASetupStruct {
    std::int16_t sRegKind;   // 0: 6..10
    std::int16_t sLast;      // 2: last argument of InitSpSg
    std::uint8_t bOther1[12];
    std::int32_t iL;         // 16: reflectometer length
    std::uint8_t bOther2[28];
};

// Processing defaults: three groups of five values.
struct tagAPr {
    std::int16_t s[15];
};

// Head of a stored record; the body (results and curves) follows.
struct tagSpectrAStruct {
    std::int32_t iIndex;     // 0: counted from 0
    SYSTEMTIME st;           // 4
    std::int32_t iSec;       // 20
    std::uint32_t uRate;     // 24: ADC rate code
    tagAnalogResults res;    // 28
};
#pragma pack(pop)
static_assert(sizeof(tagAnalogResults) == 32);
static_assert(offsetof(tagAnalogResults, fLevel) == 12);
static_assert(offsetof(tagAnalogResults, uOverload) == 28);
static_assert(sizeof(tagASetupStruct) == 48);
static_assert(offsetof(tagASetupStruct, iL) == 16);
static_assert(sizeof(tagAPr) == 30);
static_assert(sizeof(tagSpectrAStruct) == 60);

class CSpAnalog : public CMemoFile {
public:
    CSpAnalog();
    // The curves are owned: a copy would free them twice.
    CSpAnalog(const CSpAnalog&) = delete;
    CSpAnalog& operator=(const CSpAnalog&) = delete;
    ~CSpAnalog() override;

    // The DSP binding (the central state's; null: none).
    void SetFFT(CFFT* fft) { m_pFFT = fft; }
    CFFT* GetFFT() const { return m_pFFT; }
    bool IsLoaded() const { return m_pFFT != nullptr; }

    void InitSpSg(unsigned short rate, short b, unsigned short c, double d, double e, short h);
    void NulliTC() { m_iBlocks = 0; }
    short CalcAnalogSpectr(const short* samples, short kind);
    double Get_dBm() const { return m_pFFT ? m_Level : 1.0; }
    bool GetAnalogResult(tagAnalogResults& result, float** first, float** second, float** third);
    short* GetSignal() { return m_pSignal; }

    // Record size of a cable session's records by registration kind.
    static int RecordSizeOfKind(unsigned kind);
    void InitSavingA(LPCTSTR folder, unsigned kind);
    void SaveSpectrA(const BYTE* body, int second, const SYSTEMTIME* time);
    bool LoadASetup(LPCTSTR folder);
    void UnmapViewSavedG();
    bool IsSelfGauge() const { return m_bSelfGauge; }
    void SetSelfGauge(bool self) { m_bSelfGauge = self; }
    void GetAnalogSetup(tagASetupStruct& out) const { out = m_Setup; }

    static CString thAnalogHelp(int kind);
    static CString thFREQ(int index);
    static void A_SET_PROCESS_INI(int kind, tagAPr& out);

private:
    CFFT* m_pFFT = nullptr;
    bool m_bSelfGauge = false;
    std::uint16_t m_Rate = 0;
    std::uint8_t m_Busy = 0;
    short* m_pSignal = nullptr;
    std::int16_t m_Code = -1;
    tagAnalogResults m_Results{};
    double m_Level = 1.0;
    std::int16_t m_Kind = -1;
    std::int32_t m_iBlocks = 0;
    std::uint16_t m_Cap1 = 0, m_Cap2 = 0, m_Cap3 = 0;
    float* m_pCurve1 = nullptr;
    float* m_pCurve2 = nullptr;
    float* m_pCurve3 = nullptr;
    CString m_Folder;
    tagASetupStruct m_Setup{};
    tagASetupStruct m_SetupG{};
    BYTE* m_pGauge = nullptr;
    std::int32_t m_iGaugeCount = 0;
    std::int32_t m_iGaugeSize = 0;
};
