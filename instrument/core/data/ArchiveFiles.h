// The per-port statistics files of a recorded E1 session: names, record
// layouts, the packing of the second record, growth steps and final lengths.
// All files are arrays of little-endian fixed-size records without a header.
#pragma once

#include "E1Errors.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

// Statistics levels, the same in every interface.
enum E1Level : int {
    E1_LEVEL_SEC = 0,
    E1_LEVEL_MIN = 1,
    E1_LEVEL_MIN15 = 2,
    E1_LEVEL_HOUR = 3,
    E1_LEVEL_DAY = 4,
    E1_LEVEL_FULL = 5,
};
constexpr int E1_LEVELS = 6;

// Number of second counters a minute record carries (minute offsets 0x02..0x35).
constexpr int E1_STAMP_COUNTERS = 52;

// Counter index (minute offset - 2) of the counters that the code names.
enum E1Counter : int {
    E1C_SECONDS = 0x02 - 2,
    E1C_DEFECTS = 0x03 - 2,  // eight: LOS, AIS, LOF, LOM CAS, LOM CRC, RAI, MRAI, PL
    E1C_ERRSEC = 0x0B - 2,   // six: bit, code, FAS, MFAS, CRC-4, E-bit
    E1C_G821 = 0x11 - 2,     // available, ES, SES
    E1C_FAS = 0x14 - 2,      // available both, ES both, SES both, available near, ES near, SES near
    E1C_CRC_M = 0x1A - 2,
    E1C_CRC_G = 0x20 - 2,
    E1C_EBIT_M = 0x26 - 2,   // ES both, SES both, available far, ES far, SES far
    E1C_EBIT_G = 0x2B - 2,
    E1C_RAI = 0x30 - 2,      // available both, RAI both (twice), available far, RAI far (twice)
};

#pragma pack(push, 1)
// One minute.
struct tagErrorsStampMnt {
    std::uint16_t usNumber;                     // record index + 1
    std::uint8_t bCnt[E1_STAMP_COUNTERS];       // second counters
    std::uint16_t usBBE[4];                     // G.826 background block errors
    std::uint16_t usMFAS, usCRC4, usEBit;
    std::uint32_t uFAS;          // delay: UI minimum
    std::uint32_t uBits;         // delay: UI maximum
    std::uint32_t uBitErrors;    // delay: microsecond minimum
    std::uint32_t uCodeErrors;   // delay: microsecond maximum
    std::uint16_t usSlipMinus, usSlipPlus;
    std::int16_t sFreqMin, sFreqMax;
    std::uint16_t usLevelMin;
    std::uint16_t usJitMin[3];
    std::uint16_t usLevelMax;
    std::uint16_t usJitMax[3];

    void SetNumber(std::uint32_t n) { usNumber = static_cast<std::uint16_t>(n); }
};

// 15 minutes or one hour.
struct tagErrorsStampHour {
    std::uint16_t usNumber;
    std::uint16_t usCnt[E1_STAMP_COUNTERS];
    std::uint16_t usReserved;
    std::uint32_t uBBE[4];
    std::uint32_t uFAS, uMFAS, uCRC4, uEBit;
    std::uint32_t uHigh;         // high bytes of the 40-bit sums; delay: UI minimum
    std::uint32_t uBits;         // delay: UI maximum
    std::uint32_t uBitErrors;    // delay: microsecond minimum
    std::uint32_t uCodeErrors;   // delay: microsecond maximum
    std::uint32_t uSlipMinus, uSlipPlus;
    std::int16_t sFreqMin, sFreqMax;
    std::uint16_t usLevelMin;
    std::uint16_t usJitMin[3];
    std::uint16_t usLevelMax;
    std::uint16_t usJitMax[3];

    void SetNumber(std::uint32_t n) { usNumber = static_cast<std::uint16_t>(n); }
};

// One day, or the whole session.
struct tagErrorsStampMax {
    std::uint32_t uNumber;       // record index + 1; 0 in the session file
    std::uint32_t uCnt[E1_STAMP_COUNTERS];
    std::uint32_t uBBE[4];
    std::uint32_t uMFAS, uCRC4, uEBit;
    std::uint64_t u64FAS;
    std::uint64_t u64Bits;
    std::uint64_t u64BitErrors;  // delay: UI minimum (low word), maximum (high word)
    std::uint64_t u64CodeErrors; // delay: microsecond minimum (low word), maximum (high word)
    std::uint32_t uSlipMinus, uSlipPlus;
    std::int16_t sFreqMin, sFreqMax;
    std::uint16_t usLevelMin;
    std::uint16_t usJitMin[3];
    std::uint16_t usLevelMax;
    std::uint16_t usJitMax[3];

    void SetNumber(std::uint32_t n) { uNumber = n; }
};

// The latest jitter values, one record per second of the session.
struct tagJitterSecFrame {
    std::uint16_t usPort;        // 0 A, 1 B, 0x00FF before the first measurement
    std::uint16_t usJit[3];      // hundredths of a unit interval
};

// One second in the second file: seven 32-bit words.
struct tagSecRecord {
    std::uint32_t uWord[7];
};
#pragma pack(pop)

static_assert(sizeof(tagErrorsStampMnt) == 108);
static_assert(offsetof(tagErrorsStampMnt, bCnt) == 0x02);
static_assert(offsetof(tagErrorsStampMnt, usBBE) == 0x36);
static_assert(offsetof(tagErrorsStampMnt, usMFAS) == 0x3E);
static_assert(offsetof(tagErrorsStampMnt, usCRC4) == 0x40);
static_assert(offsetof(tagErrorsStampMnt, usEBit) == 0x42);
static_assert(offsetof(tagErrorsStampMnt, uFAS) == 0x44);
static_assert(offsetof(tagErrorsStampMnt, uBits) == 0x48);
static_assert(offsetof(tagErrorsStampMnt, uBitErrors) == 0x4C);
static_assert(offsetof(tagErrorsStampMnt, uCodeErrors) == 0x50);
static_assert(offsetof(tagErrorsStampMnt, usSlipMinus) == 0x54);
static_assert(offsetof(tagErrorsStampMnt, usSlipPlus) == 0x56);
static_assert(offsetof(tagErrorsStampMnt, sFreqMin) == 0x58);
static_assert(offsetof(tagErrorsStampMnt, sFreqMax) == 0x5A);
static_assert(offsetof(tagErrorsStampMnt, usLevelMin) == 0x5C);
static_assert(offsetof(tagErrorsStampMnt, usJitMin) == 0x5E);
static_assert(offsetof(tagErrorsStampMnt, usLevelMax) == 0x64);
static_assert(offsetof(tagErrorsStampMnt, usJitMax) == 0x66);

static_assert(sizeof(tagErrorsStampHour) == 184);
static_assert(offsetof(tagErrorsStampHour, usCnt) == 0x02);
static_assert(offsetof(tagErrorsStampHour, usReserved) == 0x6A);
static_assert(offsetof(tagErrorsStampHour, uBBE) == 0x6C);
static_assert(offsetof(tagErrorsStampHour, uFAS) == 0x7C);
static_assert(offsetof(tagErrorsStampHour, uMFAS) == 0x80);
static_assert(offsetof(tagErrorsStampHour, uCRC4) == 0x84);
static_assert(offsetof(tagErrorsStampHour, uEBit) == 0x88);
static_assert(offsetof(tagErrorsStampHour, uHigh) == 0x8C);
static_assert(offsetof(tagErrorsStampHour, uBits) == 0x90);
static_assert(offsetof(tagErrorsStampHour, uBitErrors) == 0x94);
static_assert(offsetof(tagErrorsStampHour, uCodeErrors) == 0x98);
static_assert(offsetof(tagErrorsStampHour, uSlipMinus) == 0x9C);
static_assert(offsetof(tagErrorsStampHour, uSlipPlus) == 0xA0);
static_assert(offsetof(tagErrorsStampHour, sFreqMin) == 0xA4);
static_assert(offsetof(tagErrorsStampHour, sFreqMax) == 0xA6);
static_assert(offsetof(tagErrorsStampHour, usLevelMin) == 0xA8);
static_assert(offsetof(tagErrorsStampHour, usJitMin) == 0xAA);
static_assert(offsetof(tagErrorsStampHour, usLevelMax) == 0xB0);
static_assert(offsetof(tagErrorsStampHour, usJitMax) == 0xB2);

static_assert(sizeof(tagErrorsStampMax) == 300);
static_assert(offsetof(tagErrorsStampMax, uCnt) == 0x04);
static_assert(offsetof(tagErrorsStampMax, uBBE) == 0xD4);
static_assert(offsetof(tagErrorsStampMax, uMFAS) == 0xE4);
static_assert(offsetof(tagErrorsStampMax, uCRC4) == 0xE8);
static_assert(offsetof(tagErrorsStampMax, uEBit) == 0xEC);
static_assert(offsetof(tagErrorsStampMax, u64FAS) == 0xF0);
static_assert(offsetof(tagErrorsStampMax, u64Bits) == 0xF8);
static_assert(offsetof(tagErrorsStampMax, u64BitErrors) == 0x100);
static_assert(offsetof(tagErrorsStampMax, u64CodeErrors) == 0x108);
static_assert(offsetof(tagErrorsStampMax, uSlipMinus) == 0x110);
static_assert(offsetof(tagErrorsStampMax, uSlipPlus) == 0x114);
static_assert(offsetof(tagErrorsStampMax, sFreqMin) == 0x118);
static_assert(offsetof(tagErrorsStampMax, sFreqMax) == 0x11A);
static_assert(offsetof(tagErrorsStampMax, usLevelMin) == 0x11C);
static_assert(offsetof(tagErrorsStampMax, usJitMin) == 0x11E);
static_assert(offsetof(tagErrorsStampMax, usLevelMax) == 0x124);
static_assert(offsetof(tagErrorsStampMax, usJitMax) == 0x126);

static_assert(sizeof(tagJitterSecFrame) == 8);
static_assert(offsetof(tagJitterSecFrame, usJit) == 2);
static_assert(sizeof(tagSecRecord) == 28);

// Record sizes by level; the session file holds six day-sized records.
constexpr std::uint32_t E1_REC_SIZE[E1_LEVELS] = {28, 108, 184, 184, 300, 300};
constexpr std::uint32_t E1_FULL_RECORDS = 6;
constexpr std::uint32_t E1_FULL_FILE_SIZE = E1_FULL_RECORDS * 300;
// Seconds per record by level (the session record spans one day of the tables).
constexpr std::uint32_t E1_LEVEL_SECONDS[E1_LEVELS] = {1, 60, 900, 3600, 86400, 86400};
// Durations of the session file's records 5, 4, 3, 2, 1 in minutes.
constexpr std::uint32_t E1_FULL_DURATIONS_MIN[5] = {15, 60, 120, 1440, 10080};
// The delay value "no value" and the jitter record's port before a measurement.
constexpr std::uint32_t E1_NO_DELAY = 0x7FFFFFFF;
constexpr std::uint16_t E1_JITTER_NO_PORT = 0x00FF;

// Copy and clear of a record by 16-byte moves. An assignment or memset of a
// hundred bytes or more compiles to a string instruction whose start costs
// more than the work and whose stores cannot feed the loads that follow at
// once; the data thread copies, clears and then reads records every second.
namespace e1rec {
template <std::size_t N, std::size_t... I>
void CopyChunks(std::uint8_t* to, const std::uint8_t* from, std::index_sequence<I...>)
{
    (std::memcpy(to + I * 16, from + I * 16, 16), ...);
    if constexpr (N % 16 != 0)
        std::memcpy(to + N / 16 * 16, from + N / 16 * 16, N % 16);
}
template <std::size_t N, std::size_t... I>
void ZeroChunks(std::uint8_t* to, std::index_sequence<I...>)
{
    (std::memset(to + I * 16, 0, 16), ...);
    if constexpr (N % 16 != 0)
        std::memset(to + N / 16 * 16, 0, N % 16);
}
} // namespace e1rec

template <class Rec>
inline void E1CopyRecord(Rec& to, const Rec& from)
{
    e1rec::CopyChunks<sizeof(Rec)>(reinterpret_cast<std::uint8_t*>(&to), reinterpret_cast<const std::uint8_t*>(&from),
                                   std::make_index_sequence<sizeof(Rec) / 16>{});
}
template <class Rec>
inline void E1ClearRecord(Rec& r)
{
    e1rec::ZeroChunks<sizeof(Rec)>(reinterpret_cast<std::uint8_t*>(&r), std::make_index_sequence<sizeof(Rec) / 16>{});
}

class CArchiveFiles {
public:
    // "A_SEC.dat" ... "B_FULL.dat" for ports 0, 1 and levels 0..5; empty otherwise.
    static std::u16string GetFileName(int port, int level);
    // "J_SEC.dat".
    static std::u16string GetJitterFileName();
    // "SaveMapping_%d_%d" of a port and level (7, 7 for the jitter file).
    static std::u16string GetMappingName(int port, int level);

    // Packs one second; delay = the delay registration. The second number is
    // the session second + 1 (22 bits).
    static tagSecRecord PackSecond(const tagErrorsFrame& frame, std::uint32_t sessionSecond, bool delay);
    // Unpacks a second record (normal layout); the delay layout keeps words 1
    // and 2 whole in uBits and uBitErrors.
    static tagErrorsFrame UnpackSecond(const tagSecRecord& rec, bool delay);

    // Growth step of a level's file in bytes (levels 0..4), of the jitter file.
    static std::uint32_t GetGrowthStep(int level);
    static std::uint32_t GetJitterGrowthStep() { return 8192; }
    // Length of a level's file (0..5) after a session of S seconds has ended.
    static std::uint64_t GetFinalLength(int level, std::uint32_t seconds);
    static std::uint64_t GetFinalJitterLength(std::uint32_t seconds) { return std::uint64_t{seconds} * 8; }
    // Records of a level a session of N seconds holds (what readers use,
    // never a file length alone); the second level also caps at the file's
    // whole records.
    static std::uint32_t GetRecordCount(int level, std::uint32_t seconds, std::uint64_t fileLength);

    // The jitter record value of a measurement in unit intervals.
    static std::uint16_t JitterToRecord(double ui);
};

// Inline: the data thread packs every second of both ports.
inline tagSecRecord CArchiveFiles::PackSecond(const tagErrorsFrame& f, std::uint32_t sessionSecond, bool delay)
{
    tagSecRecord r{};
    const std::uint32_t defects = (std::uint32_t{f.usDefects1} & 0x1FF) << 23 |
                                  (std::uint32_t{f.usDefects2} & 0x1FF) << 14;
    const std::uint32_t number = (sessionSecond + 1) << 10;
    if (delay) {
        r.uWord[0] = defects;
        r.uWord[1] = f.uBits;
        r.uWord[2] = f.uBitErrors;
        r.uWord[3] = 0;
        r.uWord[4] = number;
    } else {
        r.uWord[0] = defects | (f.usFAS & 0xFFFu);
        r.uWord[1] = f.uBits << 10 | (f.usMFAS & 0x3FFu);
        r.uWord[2] = f.uBitErrors << 10 | (f.usCRC4 & 0x3FFu);
        r.uWord[3] = f.uCodeErrors << 10 | (f.usEBit & 0x3FFu);
        r.uWord[4] = number | (f.usAvail & 0x7Fu);
    }
    r.uWord[5] = static_cast<std::uint32_t>(static_cast<std::uint16_t>(f.iFreqDev)) << 16 | f.usLevel;
    r.uWord[6] = std::uint32_t{f.bSlipMinus} << 16 | f.bSlipPlus;
    return r;
}
