// CStopFrame: a frozen picture of the measurement held in memory.
//
// The host starts it (CGlobals::StartStopFrame builds the header), then adds
// one copy of each kind of live data while the write mask allows it; the
// windows read the parts while the picture is held. Nothing goes to a file.
#pragma once

#include "CanalData.h"

#include <platform/base.h>
#include <platform/kernel.h>

#include <cstdint>

class CErrorsTank;
struct tagADCResult;
struct tag_MonitorFrame;
struct tagAnalogResults;
class CSpAnalog;
class CAnalogTank;

#pragma pack(push, 1)
struct tagSTOPFRAME_HeaderS {
    SYSTEMTIME st;      // local time of the stop frame
    std::int32_t iSec;  // measurement second
    tagCanalData cd[2]; // live set-up of A and B (B = A under usage 2)
    tagTwoCanalData tcd;
    tagHandState hs;          // defect half low, error half high
    std::uint8_t bCycleCanal; // 1 A, 2 B
    std::uint8_t bCanals;     // channel usage
};
#pragma pack(pop)
static_assert(sizeof(tagSTOPFRAME_HeaderS) == 410);
static_assert(offsetof(tagSTOPFRAME_HeaderS, cd) == 20);
static_assert(offsetof(tagSTOPFRAME_HeaderS, tcd) == 316);
static_assert(offsetof(tagSTOPFRAME_HeaderS, hs) == 404);

// Content bits, also the bits of the write mask.
constexpr UINT SF_WRITE = 0x01;
constexpr UINT SF_CYCLE0 = 0x02;
constexpr UINT SF_CYCLE1 = 0x04;
constexpr UINT SF_CYCLE2 = 0x08;
constexpr UINT SF_MONITOR = 0x10;
constexpr UINT SF_ANALOG = 0x20;
constexpr UINT SF_SIGNAL = 0x40;
constexpr UINT SF_PULSE = 0x80;
constexpr UINT SF_E1_PARTS = 0x5F;
constexpr UINT SF_LATE_PARTS = 0xA0;

// Header of the voice-channel second of the stop frame, laid out as the head
// of a "SpectrSgn.dat" record, so that header and samples are stored as one
// record. The samples' area also holds a P.862 result (15,256 bytes at most).
#pragma pack(push, 1)
struct tagStopFrameSignalHeader {
    std::uint32_t uPending; // 0: cleared when the signal arrives (the record number when stored)
    SYSTEMTIME st;          // 4
    std::int32_t iSec;      // 20
    std::int16_t sCAS;      // 24: CAS value of the watched time slot, -1 none
    std::uint16_t usCanals; // 26: channel usage
};
#pragma pack(pop)
static_assert(sizeof(tagStopFrameSignalHeader) == 28);
static_assert(offsetof(tagStopFrameSignalHeader, sCAS) == 24);
static_assert(offsetof(tagStopFrameSignalHeader, usCanals) == 26);

constexpr int SF_CYCLE_BYTES = 8000;
constexpr int SF_PULSE_RESULT_BYTES = 140;
constexpr int SF_PULSE_POINTS_BYTES = 640;
constexpr int SF_PULSE_SAMPLES = 2048;
constexpr int SF_ANALOG_RESULT_BYTES = 32;
constexpr int SF_ANALOG_FLOATS = 1024;
constexpr int SF_ANALOG_SAMPLES = 2048;
constexpr int SF_SIGNAL_SAMPLES = 8000;
constexpr int SF_MONITOR_BYTES = 24;

// The data block, in the order of its parts.
struct tagStopFrameData {
    std::uint32_t uContent;
    std::uint8_t bCycleStatus[3];
    std::uint8_t bCycle[3][SF_CYCLE_BYTES];
    std::uint8_t bMonitor[2][SF_MONITOR_BYTES];
    alignas(4) tagStopFrameSignalHeader signalHeader;
    std::int16_t sSignal[SF_SIGNAL_SAMPLES];
    alignas(8) std::uint8_t bPulseResult[SF_PULSE_RESULT_BYTES];
    std::uint8_t bPulsePoints[SF_PULSE_POINTS_BYTES]; // right after the result
    std::uint16_t usPulseSamples[SF_PULSE_SAMPLES];
    alignas(8) std::uint8_t bAnalogResult[SF_ANALOG_RESULT_BYTES];
    float fAnalogArrays[SF_ANALOG_FLOATS];
    std::int16_t sAnalogSignal[SF_ANALOG_SAMPLES];
    float fMinMax[6]; // three minima, three maxima
};
static_assert(offsetof(tagStopFrameData, sSignal) - offsetof(tagStopFrameData, signalHeader) == 28);
static_assert(offsetof(tagStopFrameData, bPulsePoints) - offsetof(tagStopFrameData, bPulseResult) ==
              SF_PULSE_RESULT_BYTES);

class CStopFrame {
public:
    CStopFrame();
    ~CStopFrame();
    // Copies share the blocks (as the members are copied).
    CStopFrame(const CStopFrame&) = default;
    CStopFrame& operator=(const CStopFrame&) = default;

    void Load();
    void Unload();
    void ClearData();
    void ClearAll();

    void StartStopFrame(const tagSTOPFRAME_HeaderS* header);
    void StartWrite() { m_uWriteMask = SF_E1_PARTS; }
    void StopWrite(bool all) { m_uWriteMask = all ? 0 : SF_LATE_PARTS; }
    UINT IsWriting() const { return m_uWriteMask & SF_E1_PARTS; }
    UINT GetWriteMask() const { return m_uWriteMask; }

    // ---- Adding parts (false: nothing stored) ------------------------------
    bool AddCycleData(UINT ftdiKind, const BYTE* block, BYTE status);
    bool AddMonitorFrame(const BYTE* frames);
    bool AddSignalData(const short* samples);
    bool AddPulseData(const tagADCResult* result, const WORD* samples);
    bool AddErrorsTank(int channel, const CErrorsTank* tank);
    // The current cable result, its signal and curves; only within 2000 ms
    // of the start, once, and from a store with a DSP binding.
    bool AddAnalogData(CSpAnalog* store);
#ifndef Q5_DESKTOP
    void SaveAnalogTank(const CAnalogTank* tank);
#endif

    // ---- Reading parts ---------------------------------------------------------
    tagSTOPFRAME_HeaderS* GetHeaderPtrS() { return m_pHeader; }
    SYSTEMTIME* SysTimeStopFrame() { return m_pHeader ? &m_pHeader->st : nullptr; }
    int StopFrameSec() const { return m_pHeader ? m_pHeader->iSec : 0; }
    tagCanalData* GetCanalData(int channel);
    tagTwoCanalData* GetTwoCanalData();
    BYTE CanalIsOn(int channel) const;
    tagHandState* GetHandState() { return &m_pHeader->hs; }
    BYTE StopViewCycleCanal() const { return m_pHeader->bCycleCanal; }
    BYTE CanalsVersion() const { return m_pHeader->bCanals; }
    BYTE ViewCycleTypeStruct() const;
    bool PulseExists() const { return Content() & SF_PULSE; }
    bool JitterExists() const { return Content() & SF_ANALOG; }
    UINT GetContent() const { return Content(); }

    BYTE* GetCyclePtr(WORD viewType, bool* exists = nullptr);
    tag_MonitorFrame* GetMonitorFramePtr(int channel, bool* exists = nullptr);
    tag_MonitorFrame* GetMonitorFramePtr0(int channel);
    short* GetSignalPtr(bool* exists = nullptr);
    short* GetSignalPtr0();
    tagStopFrameSignalHeader* GetSignalHeaderPtr();
    tagADCResult* GetADCPtrPS(bool* exists = nullptr);
    WORD* GetADCPtrSG(bool* exists = nullptr);
    bool GetAnalogData(BYTE** result);
    BYTE* GetAnalogDataPtr();
    bool GetAnalogSignal(short** signal);
    bool GetAnalogResult(tagAnalogResults& result, float** first, float** second, float** third);
    CErrorsTank* ErrorsTankPtr(int channel) { return m_pTank[channel & 1]; }
    void GetA_E_MinMax(float* min, float* max) const;
    void GetA_N_MinMax(float* min, float* max) const { GetA_E_MinMax(min, max); }
    void GetA_D_MinMax(float* min2, float* max2, float* min1, float* max1, float* min3, float* max3) const;

    // CAS value of a monitor frame for time slot t: 255 when the frame's flag
    // bit is set.
    static BYTE CASFromMonitorFrame(const BYTE* frame, int timeSlot);
    // The frame view's view (0 to 2) of the acquisition side's capture kind.
    static WORD CycleViewOfKind(UINT ftdiKind) { return TypeSFtoVC(TypeFTDItoSF(ftdiKind)); }

private:
    UINT Content() const { return m_pContent ? *m_pContent : 0; }
    static UINT TypeVCtoSF(WORD viewType);
    static WORD TypeSFtoVC(UINT bit);
    static UINT TypeFTDItoSF(UINT ftdiKind);
    static int GetCycleOffset(UINT bit);
    void Flag(bool* exists, bool value) const {
        if (exists) *exists = value;
    }

    UINT m_uWriteMask = 0;
    DWORD m_uStartTick = 0;
    tagStopFrameData* m_pData = nullptr;
    tagSTOPFRAME_HeaderS* m_pHeader = nullptr;
    std::uint32_t* m_pContent = nullptr;
    CErrorsTank* m_pTank[2] = {};
};
