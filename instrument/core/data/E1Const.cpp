/*
 * Supplies the fixed data and small conversions of the E1 measurements: jitter masks looked up by
 * frequency, converter rates from a rate code, A-law coding of 16-bit samples, and the Russian
 * plural for a number of sessions. The three jitter tables run in parallel, so one index gives a
 * frequency and its limit in both masks. The table getters hand out pointers to the tables
 * themselves, the same ones the lookups by frequency read.
 */
#include "E1Data.h"

namespace {

// Jitter frequency grid in Hz, and the masks in hundredths, each closed by 0.
unsigned int s_JTFreq[40] = {16,    20,    25,    32,    40,    50,    64,    80,    100,   130,
                             160,   200,   252,   320,   400,   510,   640,   800,   1000,  1300,
                             1600,  2000,  2520,  3200,  4000,  5100,  6400,  8000,  10000, 13000,
                             16000, 20000, 25200, 32000, 40000, 51000, 64000, 80000, 100000, 0};
unsigned int s_MTJ[40] = {6400, 4700, 4700, 4700, 4700, 4700, 4700, 4700, 4700, 4700, 4700, 4700, 4700, 4700,
                          4700, 4700, 4700, 4700, 3781, 2909, 2363, 1891, 1500, 1182, 945,  741,  591,  473,
                          378,  291,  236,  189,  150,  118,  95,   74,   59,   47,   38,   0};
unsigned int s_JTF[40] = {188, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150,
                          150, 150, 150, 150, 150, 150, 150, 150, 143, 113, 90,  71,  56,  45,
                          36,  28,  23,  20,  20,  20,  20,  20,  20,  20,  20,  0};
constexpr int kGridSize = 39;

// Only an exact grid frequency finds its own entry: 1000 Hz is index 18 and gives 3781 from s_MTJ,
// while 1001 Hz falls back to the first entry, 6400.
unsigned int MaskByFreq(const unsigned int* mask, unsigned int frequency)
{
    for (int i = 0; i < kGridSize; ++i) {
        if (s_JTFreq[i] == frequency)
            return mask[i];
    }
    return mask[0];
}

int RateKHz(int rateCode)
{
    // Shifting a 32-bit value by 32 or more is undefined, so such codes give 0. Code 5 gives 81920
    // >> 5 = 2560.
    const int code = rateCode & 0xFF;
    return code < 32 ? static_cast<int>(81920u >> code) : 0;
}

} // namespace

unsigned int* E1Data::GetAllJT_Freq()
{
    return s_JTFreq;
}

unsigned int* E1Data::GetMTJ_UI()
{
    return s_MTJ;
}

unsigned int* E1Data::GetJTF_UI()
{
    return s_JTF;
}

unsigned int E1Data::JTF_UIByFreq(unsigned int frequency)
{
    return MaskByFreq(s_JTF, frequency);
}

unsigned int E1Data::MTJ_UIByFreq(unsigned int frequency)
{
    return MaskByFreq(s_MTJ, frequency);
}

std::uint8_t E1Data::alaw_compressB0(std::int16_t sample)
{
    int x = sample >> 4;
    // The complement folds negative samples onto 0..2047 without overflow: -1 becomes 0 and -32768
    // becomes 2047.
    if (sample < 0)
        x = ~x;
    int code;
    if (x <= 15) {
        code = x;
    } else {
        // Halving until x lies in 16..31 leaves four mantissa bits and counts the segment. Sample
        // 1000 gives x = 62, then 31 in segment 2, so the code is 47, or 0xAF with the sign bit.
        int segment = 1;
        while (x >= 32) {
            x >>= 1;
            ++segment;
        }
        code = segment * 16 + x - 16;
    }
    if (sample >= 0)
        code |= 0x80;
    return static_cast<std::uint8_t>(code);
}

std::uint8_t E1Data::alaw_compressB(std::int16_t sample)
{
    return static_cast<std::uint8_t>(alaw_compressB0(sample) ^ 0x55);
}

std::int16_t E1Data::alaw_expandB(std::uint8_t code)
{
    // The XOR leaves bit 7 alone, so the sign can be read from the raw code below. The added 8 or
    // 264 puts the result in the middle of its step: 0xFA unpacks to segment 2, mantissa 15, and
    // gives 504 << 1 = 1008.
    const int y = code ^ 0x55;
    const int e = (y >> 4) & 7;
    const int m = y & 0x0F;
    int v;
    if (e == 0)
        v = m * 16 + 8;
    else if (e == 1)
        v = m * 16 + 264;
    else
        v = (m * 16 + 264) << (e - 1);
    return static_cast<std::int16_t>((code & 0x80) ? v : -v);
}

int E1Data::FR_KHZ_ADC(int rateCode)
{
    return RateKHz(rateCode);
}

int E1Data::FR_KHZ_DAC(int rateCode)
{
    return RateKHz(rateCode);
}

CString E1Data::NSeans(int count)
{
    const int last = count % 10;
    // Tested before the last digit, because 11 to 14 would otherwise take the forms for 1 and for
    // 2 to 4.
    if (count >= 5 && count <= 20)
        return CString(u"сеансов");
    if (last == 1)
        return CString(u"сеанс");
    if (last >= 2 && last <= 4)
        return CString(u"сеанса");
    return CString(u"сеансов");
}
