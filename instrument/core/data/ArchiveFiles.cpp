/*
 * Names the files of a recorded session, unpacks second records, and calculates how far each file
 * grows and how many records may be read from it. All functions are static and keep no state; they
 * share the tables of record sizes and seconds per level, so a change of layout there reaches
 * every length and count. UnpackSecond is the inverse of the inline PackSecond in the header, and
 * the two must change together. Levels or ports out of range yield an empty name or 0.
 */
#include "ArchiveFiles.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr const char16_t* kEndings[E1_LEVELS] = {u"_SEC.dat", u"_MIN.dat", u"_MIN15.dat",
                                                 u"_HOUR.dat", u"_DAY.dat", u"_FULL.dat"};
// Records per growth step of levels 0..4.
constexpr std::uint32_t kStepRecords[5] = {780, 11, 7, 5, 1};

// Goes through unsigned char, so that a byte of 0x80 or above does not turn into a sign-extended
// character.
std::u16string Widen(const char* s)
{
    std::u16string out;
    for (; *s; ++s)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
    return out;
}

// Division rounded up, for records only partly filled: 61 seconds at 60 per record give 2. The
// divisor must not be 0.
std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b)
{
    return (a + b - 1) / b;
}
} // namespace

std::u16string CArchiveFiles::GetFileName(int port, int level)
{
    if (port < 0 || port > 1 || level < 0 || level >= E1_LEVELS)
        return {};
    std::u16string name(1, port == 0 ? u'A' : u'B');
    return name + kEndings[level];
}

std::u16string CArchiveFiles::GetJitterFileName()
{
    return std::u16string(u"J") + kEndings[E1_LEVEL_SEC];
}

// Has no range check, because the jitter file uses 7, 7. Two integers of any value fit the buffer.
std::u16string CArchiveFiles::GetMappingName(int port, int level)
{
    char buf[48];
    std::snprintf(buf, sizeof(buf), "SaveMapping_%d_%d", port, level);
    return Widen(buf);
}

// The delay flag must be the one the record was packed with, since words 0 to 3 are laid out
// differently. In a delay record the fields it does not carry stay 0.
tagErrorsFrame CArchiveFiles::UnpackSecond(const tagSecRecord& r, bool delay)
{
    tagErrorsFrame f{};
    const std::uint32_t* w = r.uWord;
    f.usDefects1 = static_cast<std::uint16_t>(w[0] >> 23);
    f.usDefects2 = static_cast<std::uint16_t>((w[0] >> 14) & 0x1FF);
    // The upper 22 bits hold the session second plus 1, so the first second reads back as 1.
    f.uTimeSec = w[4] >> 10;
    f.usAvail = static_cast<std::uint16_t>(w[4] & 0xFF);
    if (delay) {
        f.uBits = w[1];
        f.uBitErrors = w[2];
    } else {
        f.usFAS = static_cast<std::uint16_t>(w[0] & 0xFFF);
        f.uBits = w[1] >> 10;
        f.usMFAS = static_cast<std::uint16_t>(w[1] & 0x3FF);
        f.uBitErrors = w[2] >> 10;
        f.usCRC4 = static_cast<std::uint16_t>(w[2] & 0x3FF);
        f.uCodeErrors = w[3] >> 10;
        f.usEBit = static_cast<std::uint16_t>(w[3] & 0x3FF);
    }
    // The cast to a signed 16-bit value restores negative deviations: 0xFFFB becomes -5.
    f.iFreqDev = static_cast<std::int16_t>(w[5] >> 16);
    f.usLevel = static_cast<std::uint16_t>(w[5] & 0xFFFF);
    f.bSlipPlus = static_cast<std::uint8_t>(w[6] & 0xFF);
    f.bSlipMinus = static_cast<std::uint8_t>((w[6] >> 16) & 0xFF);
    return f;
}

namespace {
// The smallest power of two not below the larger of 32 and a step's bytes.
constexpr std::uint32_t StepOf(int level)
{
    // Level 0 needs 780 * 28 = 21840 bytes, which rounds up to 32768; level 4 needs 300, which
    // gives 512.
    const std::uint32_t bytes = kStepRecords[level] * E1_REC_SIZE[level];
    std::uint32_t step = 32;
    while (step < bytes)
        step <<= 1;
    return step;
}
constexpr std::uint32_t kSteps[5] = {StepOf(0), StepOf(1), StepOf(2), StepOf(3), StepOf(4)};
// Pins the steps at compile time, so a changed record size or step count that moves one of them
// stops the build.
static_assert(kSteps[0] == 32768 && kSteps[1] == 2048 && kSteps[2] == 2048 && kSteps[3] == 1024 &&
              kSteps[4] == 512);
} // namespace

std::uint32_t CArchiveFiles::GetGrowthStep(int level)
{
    if (level < 0 || level > E1_LEVEL_DAY)
        return 0;
    return kSteps[level];
}

std::uint64_t CArchiveFiles::GetFinalLength(int level, std::uint32_t seconds)
{
    if (level < 0 || level >= E1_LEVELS)
        return 0;
    // The session file has a fixed length, whatever the duration.
    if (level == E1_LEVEL_FULL)
        return E1_FULL_FILE_SIZE;
    // A begun interval takes a whole record: 61 seconds at the minute level give 2 * 108 = 216
    // bytes.
    return CeilDiv(seconds, E1_LEVEL_SECONDS[level]) * E1_REC_SIZE[level];
}

std::uint32_t CArchiveFiles::GetRecordCount(int level, std::uint32_t seconds, std::uint64_t fileLength)
{
    if (level < 0 || level >= E1_LEVELS)
        return 0;
    const std::uint64_t whole = fileLength / E1_REC_SIZE[level];
    std::uint64_t n;
    if (level == E1_LEVEL_FULL)
        n = E1_FULL_RECORDS;
    else
        n = CeilDiv(seconds, E1_LEVEL_SECONDS[level]);
    // The file's whole records cap the count at every level, so a shortened file is not read past
    // its end: 3600 seconds with a second file of 28000 bytes give 1000.
    return static_cast<std::uint32_t>(std::min(n, whole));
}

std::uint16_t CArchiveFiles::JitterToRecord(double ui)
{
    // Hundredths, rounded by adding a half before the conversion cuts off the fraction: 1.236
    // becomes 124.
    const double v = ui * 100.0 + 0.5;
    // This test must come first, because a NaN would also pass the next negated comparison and
    // come out as 65534.
    if (v != v)
        return 0;  // not a number: no value
    if (!(v < 65535.0))
        return 65534;
    if (!(v > -2147483648.0))
        return 0;  // below any integer: no defined conversion
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(v));
}
