// CSpAnalog: the cable-analysis spectrum store. It hands the module's ADC
// blocks to the DSP library through the central CFFT, keeps the results and
// curves, and stores one record per snapshot in "SpectrSgn.dat" of a cable
// session. It also maps a stored session and a reference ("gauge") session
// for viewing; the desktop build keeps only those readers.
#pragma once

#include "AnalogData.h"
#include "MemoFile.h"

#include <platform/base.h>
#include <platform/kernel.h>

#include <cstdint>

class CFFT;

#pragma pack(push, 1)
// The cable-analysis set-up ("Analog.ini", 48 bytes), edited by the cable
// set-up dialog. Limits are fixed-point integers; a limit whose magnitude is
// all nines for its field (9999, frequencies 9999999) means no limit.
struct tagASetupStruct {
    std::int16_t sRegKind;   // 0: registration kind 6..10
    std::int16_t sLast;      // 2: averaging, 15 (seconds) or 0; last argument of InitSpSg
    std::int32_t iGain;      // 4: gain code, the gain in dB with the sign reversed
    std::int32_t iRange;     // 8: frequency range (A_N..A_F) or pulse width (A_R), 0..3
    std::uint16_t usPlug;    // 12: ADC connection, 0 matched, 1 high impedance
    std::uint8_t bNorms;     // 14: norms on
    std::uint8_t bSpare;     // 15
    std::int32_t iL;         // 16: A_R propagation velocity, m/us; else upper level limit, dBm x 100
    std::int32_t iLevelMin;  // 20: dBm x 100
    std::int32_t iFreqMax;   // 24: kHz x 100
    std::int32_t iFreqMin;   // 28: kHz x 100
    std::int32_t iAttenMax;  // 32: dB x 100
    std::int32_t iAttenMin;  // 36: dB x 100
    std::int32_t iProtMax;   // 40: protection ratio, dB x 100
    std::int32_t iProtMin;   // 44: dB x 100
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
static_assert(sizeof(tagASetupStruct) == 48);
static_assert(offsetof(tagASetupStruct, sLast) == 2);
static_assert(offsetof(tagASetupStruct, iGain) == 4);
static_assert(offsetof(tagASetupStruct, iRange) == 8);
static_assert(offsetof(tagASetupStruct, usPlug) == 12);
static_assert(offsetof(tagASetupStruct, bNorms) == 14);
static_assert(offsetof(tagASetupStruct, bSpare) == 15);
static_assert(offsetof(tagASetupStruct, iL) == 16);
static_assert(offsetof(tagASetupStruct, iLevelMin) == 20);
static_assert(offsetof(tagASetupStruct, iFreqMax) == 24);
static_assert(offsetof(tagASetupStruct, iFreqMin) == 28);
static_assert(offsetof(tagASetupStruct, iAttenMax) == 32);
static_assert(offsetof(tagASetupStruct, iAttenMin) == 36);
static_assert(offsetof(tagASetupStruct, iProtMax) == 40);
static_assert(offsetof(tagASetupStruct, iProtMin) == 44);
static_assert(sizeof(tagAPr) == 30);
static_assert(sizeof(tagSpectrAStruct) == 60);

// Mapping name of the gauge session's record file.
constexpr int SPA_GAUGE_MAPPING = 4;
// Allocation sites (CL::_CHECK_MEM numbers).
constexpr int SPA_MEM_SIGNAL = 38001;
constexpr int SPA_MEM_CURVE1 = 38002;
constexpr int SPA_MEM_CURVE2 = 38003;
constexpr int SPA_MEM_CURVE3 = 38004;
// Points of curve 1 that a block may give.
constexpr int SPA_MAX_POINTS = 2000;
constexpr int SPA_SAMPLES = 2048;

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

#ifndef Q5_DESKTOP
    void InitSpSg(unsigned short rate, short b, unsigned short c, double d, double e, short h);
    void NulliTC() { m_iBlocks = 0; }
    short CalcAnalogSpectr(const short* samples, short kind);
    void InitSavingA(LPCTSTR folder, unsigned kind);
    void SaveSpectrA(const BYTE* body, int second, const SYSTEMTIME* time);
#endif
    double Get_dBm() const { return m_pFFT ? m_Level : 1.0; }
    bool GetAnalogResult(tagAnalogResults& result, float** first, float** second, float** third);
    short* GetSignal() { return m_pSignal; }
    int GetBlockCount() const { return m_iBlocks; }
    // Record size of a cable session's records by registration kind.
    static int RecordSizeOfKind(unsigned kind);

    bool LoadASetup(LPCTSTR folder);
    void LoadSavedA(LPCTSTR folder);
    void LoadSavedG(LPCTSTR folder);
    void UnmapViewSavedG();
    bool IsSelfGauge() const { return m_bSelfGauge; }
    void SetSelfGauge(bool self) { m_bSelfGauge = self; }

    tagSpectrAStruct* GetStruct(int i);
    int GetTimeSec(int i);
    SYSTEMTIME GetSysTime(int i);
    bool GetResultSS(int i, tagAnalogResults& result, float** first, float** second, float** third);
    int GetRecordsCountG();
    tagSpectrAStruct* GetStructG(int i);
    SYSTEMTIME* GetSysTimeG(int i);
    bool GetResultG(int i, tagAnalogResults& result, float** first);
    void GetAnalogSetup(tagASetupStruct& out) const { out = m_Setup; }
    void GetAnalogSetupG(tagASetupStruct& out) const { out = m_bSelfGauge ? m_Setup : m_SetupG; }

    static CString thAnalogHelp(int kind);
    static CString thFREQ(int index);
    static void A_SET_PROCESS_INI(int kind, tagAPr& out);

protected:
    BYTE* GetDataSavedG(int i);

private:
    // Size of record i of this session as it is being read (live or stored).
    int RecordSizeOf(int i) const;

    CFFT* m_pFFT = nullptr;
    bool m_bSelfGauge = false;
    // [[maybe_unused]]: fields of the measurement alone, which the desktop
    // build leaves out.
    [[maybe_unused]] std::uint16_t m_Rate = 0;
    [[maybe_unused]] std::uint8_t m_Busy = 0;
    short* m_pSignal = nullptr;
    [[maybe_unused]] std::int16_t m_Code = -1;
    tagAnalogResults m_Results{};
    double m_Level = 1.0;
    [[maybe_unused]] std::int16_t m_Kind = -1;
    std::int32_t m_iBlocks = 0;
    std::uint16_t m_Cap1 = 0;
    [[maybe_unused]] std::uint16_t m_Cap2 = 0, m_Cap3 = 0;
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
