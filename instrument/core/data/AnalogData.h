// Cable-analysis records and files: the second and interval records of the
// A_N, A_E and A_D registrations (kinds 6, 7, 8), CDataA (sizes, intervals,
// folding, reduction into graph points, checks of stored sessions), the live
// minimum/maximum tank CAnalogTank, the results of one cable-analysis block
// and the core's copy of the DSP library's result-key table.
#pragma once

#include <platform/base.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// Results of one cable-analysis block (32 bytes, also stored in records).
struct tagAnalogResults {
    std::int16_t sKind;      // 0
    std::int16_t sCode;      // 2: DSP result code, -1 before a result
    std::int16_t sPoints1;   // 4
    std::int16_t sPoints2;   // 6
    std::int16_t sPoints3;   // 8
    std::uint8_t bZero[2];   // 10
    float fLevel;            // 12: dBm
    float fFreq;             // 16: kHz
    float fAtten;            // 20: dB
    float fProtect;          // 24: dB
    std::uint32_t uOverload; // 28
};

// Second records.
struct tagASecN {
    std::uint32_t uSec; // 0: from 1
    float fLevel;       // 4
};
struct tagASecE {
    std::uint32_t uSec;    // 0
    std::uint16_t usAlarm1; // 4
    std::uint16_t usAlarm2; // 6
    float fLevel;          // 8
};
struct tagASecD {
    std::uint32_t uSec; // 0
    float fFreq;        // 4
    float fAtten;       // 8
    float fProtect;     // 12
};

// Interval records (minute, 15 minutes, hour, day).
struct tagAMntN {
    std::uint32_t uNum; // 0: from 1
    float fMin;         // 4
    float fMax;         // 8
};
struct tagAMntE {
    std::uint16_t usNum;   // 0
    std::uint16_t usAlarm; // 2
    float fMin;            // 4
    float fMax;            // 8
};
struct tagAMntD {
    std::uint32_t uNum; // 0
    float fMin[3];      // 4: frequency, attenuation, protection
    float fMax[3];      // 16
};
#pragma pack(pop)
static_assert(sizeof(tagAnalogResults) == 32);
static_assert(offsetof(tagAnalogResults, fLevel) == 12);
static_assert(offsetof(tagAnalogResults, uOverload) == 28);
static_assert(sizeof(tagASecN) == 8 && sizeof(tagASecE) == 12 && sizeof(tagASecD) == 16);
static_assert(offsetof(tagASecE, fLevel) == 8 && offsetof(tagASecD, fProtect) == 12);
static_assert(sizeof(tagAMntN) == 12 && sizeof(tagAMntE) == 12 && sizeof(tagAMntD) == 28);
static_assert(offsetof(tagAMntE, fMin) == 4 && offsetof(tagAMntD, fMax) == 16);

// Empty interval values: 2^31 and -2^31 (bits 0x4F000000, 0xCF000000).
constexpr float A_EMPTY_MIN = 2147483648.0f;
constexpr float A_EMPTY_MAX = -2147483648.0f;

// An empty cable file: negative, so that the sum of the checks is negative.
constexpr int A_EMPTY_FILE = int(0xFE000001u);

class CDataA {
public:
    CDataA& operator=(const CDataA&) { return *this; }

    static int ARecordSize0(int kind);
    static int ARecordSizeN(int kind);
    static int ARecordSize(int interval, int kind);
    static int AGetSizePerHour(int fileType, int kind);
    static int AnalogIntervalNumber(int i) { return i + 100; }
    static int A_SEC_IN_INTERVAL(int i);
    static int TimeIntervalToAnalog(int fileType);
    static void IntervalAndAvr(int i, int& fileType, unsigned& perPoint);
    static int GetEndIntervalA(int seconds);
    // Seconds that one record of a file type covers (1, 60, 900, 3600, 86400).
    static unsigned SecondsPerRecord(int fileType);

    static void AddFrameToStampA_N(const void* second, void* interval);
    static void AddFrameToStampA_E(const void* second, void* interval);
    static void AddFrameToStampA_D(const void* second, void* interval);
    // Prepares an empty interval record of kind 6..8 with its number; the A_E
    // first record (number 1, first) carries the alarm word 0x8000.
    static void NullStampData(int kind, void* interval, std::uint32_t number, bool first);

    // Graph points; the number of points produced. With firstNumber, the
    // number the first record carries when it is a measurement (its place in
    // its file + 1), a record whose number is not its place is not one: a
    // point with no measurement gets the empty values (A_EMPTY_MIN,
    // A_EMPTY_MAX) and no alarms. 0 takes every record.
    static int GetA_NDataB(const BYTE* records, int points, int available, int fileType, unsigned perPoint,
                           float* min, float* max, UINT firstNumber = 0);
    static int GetA_EDataB(const BYTE* records, int points, int available, int fileType, unsigned perPoint,
                           unsigned short* alarms, unsigned short* changes, float* min, float* max,
                           UINT firstNumber = 0);
    static int GetA_DDataB(const BYTE* records, int points, int available, int fileType, unsigned perPoint,
                           float* minFreq, float* maxFreq, float* minAtt, float* maxAtt, float* minProt,
                           float* maxProt, UINT firstNumber = 0);

    static int SavedFileAnalyzeA(CString* folder, int code);

    // Records a stored cable file holds: its whole records up to the last
    // one written. The recording grows its files in zero-filled steps ahead
    // of the seconds, and every record it writes carries a number from 1 in
    // its first word, so the zero records behind the last one written are
    // room a cut recording never reached, not measured zeros.
    static UINT WrittenRecords(const BYTE* view, DWORD length, DWORD recordSize);
    // The same of the file of that type (0 second, 1..4 interval) and kind;
    // 0 for a missing, empty or unreadable file.
    static UINT StoredRecords(const CString& path, int fileType, int kind);

    // Position of a result key in the core's copy of the DSP library's
    // result-key table; -1 when no entry carries it.
    static int ResultKeyPosition(int key);
    static const char16_t* ResultKeyText(int position);
    static const char16_t* ResultKeyCaption(int position);

protected:
    static int SecFileAnalyzeA(CString* path, int kind);
    static int FramesFileAnalyzeA(CString* path, int kind);
};

bool IsMaxNormA(int value, unsigned whole, unsigned fraction);

#ifndef Q5_DESKTOP
// Live minima and maxima of a cable registration: slot 0 the level (A_N,
// A_E) or attenuation (A_D), slot 1 the frequency, slot 2 the protection.
class CAnalogTank {
public:
    CAnalogTank() { Clear(); }
    void Clear();
    void NewDataNE(const tagAnalogResults* r);
    void NewDataD(const tagAnalogResults* r);
    void GetA_N_MinMax(float* min, float* max) const;
    void GetA_E_MinMax(float* min, float* max) const { GetA_N_MinMax(min, max); }
    void GetA_D_MinMax(float* minFreq, float* maxFreq, float* minAtt, float* maxAtt, float* minProt,
                       float* maxProt) const;
    void ToStopFrame(unsigned char* dest) const;

    float m_Min[3];
    float m_Max[3];

private:
    void Fold(int slot, float v);
};
static_assert(sizeof(CAnalogTank) == 24);
#endif
