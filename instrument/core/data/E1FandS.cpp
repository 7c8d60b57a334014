#include "E1FandS.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace {

// By value: the records are packed, so no reference to a field is taken.
template <class T>
T Lo(T a, T b)
{
    return b < a ? b : a;
}
template <class T>
T Hi(T a, T b)
{
    return b > a ? b : a;
}

// Frequency, level and jitter extremes of any record into another.
template <class Src, class Dst>
void AddMinMax(const Src& s, Dst& r)
{
    r.sFreqMin = Lo<std::int16_t>(r.sFreqMin, s.sFreqMin);
    r.sFreqMax = Hi<std::int16_t>(r.sFreqMax, s.sFreqMax);
    r.usLevelMin = Lo<std::uint16_t>(r.usLevelMin, s.usLevelMin);
    r.usLevelMax = Hi<std::uint16_t>(r.usLevelMax, s.usLevelMax);
    for (int i = 0; i < 3; ++i) {
        r.usJitMin[i] = Lo<std::uint16_t>(r.usJitMin[i], s.usJitMin[i]);
        r.usJitMax[i] = Hi<std::uint16_t>(r.usJitMax[i], s.usJitMax[i]);
    }
}

// Extremes and slips of a minute: the same for every target record.
template <class Rec>
void AddExtremes(const tagErrorsStampMnt& m, Rec& r)
{
    AddMinMax(m, r);
    r.uSlipMinus += m.usSlipMinus;
    r.uSlipPlus += m.usSlipPlus;
}

// Extremes and slips of a 15-minute, hour or day record into a wider or
// equal one.
template <class Src, class Dst>
void AddWideExtremes(const Src& s, Dst& x)
{
    AddMinMax(s, x);
    x.uSlipMinus += s.uSlipMinus;
    x.uSlipPlus += s.uSlipPlus;
}

// Minute counters into a wider record; the duplicated RAI counters stay
// equal. The counters are reached by copies: a pointer into a packed record
// may be misaligned.
template <class Counter>
void AddCounters(const tagErrorsStampMnt& m, void* counters, bool normal)
{
    std::uint8_t src[E1_STAMP_COUNTERS];
    std::memcpy(src, m.bCnt, sizeof(src));
    if (!normal)
        std::memset(src + E1C_ERRSEC, 0, sizeof(src) - E1C_ERRSEC);
    Counter out[E1_STAMP_COUNTERS];
    std::memcpy(out, counters, sizeof(out));
    for (int i = 0; i < E1_STAMP_COUNTERS; ++i)
        out[i] = static_cast<Counter>(out[i] + src[i]);
    std::memcpy(counters, out, sizeof(out));
    if (normal) {
        // The duplicates are set in the record after the whole array: a
        // narrow store into the array would stall the wide copy that follows.
        auto* c = static_cast<std::uint8_t*>(counters);
        std::memcpy(c + (E1C_RAI + 1) * sizeof(Counter), &out[E1C_RAI + 2], sizeof(Counter));
        std::memcpy(c + (E1C_RAI + 4) * sizeof(Counter), &out[E1C_RAI + 5], sizeof(Counter));
    }
}

template <class Rec>
void NullCommon(Rec* r)
{
    E1ClearRecord(*r);
    r->sFreqMin = 0x7FFF;
    r->sFreqMax = -0x8000;
    r->usLevelMin = 0xFFFF;
    for (int i = 0; i < 3; ++i)
        r->usJitMin[i] = 0xFFFF;
}

} // namespace

namespace {
// The second's counter increments as bytes of eight words, built in
// registers: stored byte by byte, the counters would be read back at once
// in wider loads that wait for the narrow stores.
struct CounterWords {
    std::uint64_t w[(E1_STAMP_COUNTERS + 7) / 8] = {};
};

// The counters of a group as bits, by a key of the few verdicts they
// depend on. Key bits: x, y (two availabilities), then one or two error
// verdicts A, B of the second.
template <int N, class Rule>
constexpr std::array<std::uint8_t, N> GroupBits(Rule rule)
{
    std::array<std::uint8_t, N> bits{};
    for (int key = 0; key < N; ++key)
        bits[key] = rule((key & 1) != 0, (key & 2) != 0, (key & 4) != 0, (key & 8) != 0);
    return bits;
}
// Available both, errored both, severe both, available near, errored near,
// severe near (FAS; CRC-4 for M.2100 and G.826): x near, y far.
constexpr auto kNearGroup = GroupBits<16>([](bool x, bool y, bool a, bool b) {
    return static_cast<std::uint8_t>((x && y) | (a && x && y) << 1 | (b && x && y) << 2 | x << 3 | (a && x) << 4 |
                                     (b && x) << 5);
});
// Errored both, severe both, available far, errored far, severe far (E-bit).
constexpr auto kFarGroup = GroupBits<16>([](bool x, bool y, bool a, bool b) {
    return static_cast<std::uint8_t>((a && x && y) | (b && x && y) << 1 | y << 2 | (a && y) << 3 | (b && y) << 4);
});
// Available both, RAI both (twice, the second left to the duplicate),
// available far, RAI far (twice).
constexpr auto kRaiGroup = GroupBits<8>([](bool x, bool y, bool r, bool) {
    return static_cast<std::uint8_t>((x && y) | (r && x && y) << 2 | y << 3 | (r && y) << 5);
});
// Each bit of a byte as a byte of 0 or 1.
constexpr std::array<std::uint64_t, 256> kCounterSpread = [] {
    std::array<std::uint64_t, 256> spread{};
    for (unsigned v = 0; v < 256; ++v) {
        for (int bit = 0; bit < 8; ++bit)
            spread[v] |= std::uint64_t{(v >> bit) & 1u} << (8 * bit);
    }
    return spread;
}();
} // namespace

namespace {
// What one second adds to a minute's counters (one bit each) and, in the
// normal registration, to its four background block error sums.
struct SecondVerdicts {
    std::uint64_t inc;
    std::uint16_t bbe[4];
};
SecondVerdicts JudgeSecond(const tagErrorsFrame& f, bool normal)
{
    using U = std::uint64_t;
    const unsigned d = E1FrameDefects(f);
    SecondVerdicts v{};
    U inc = U{1} << E1C_SECONDS;
    // Defects in counter order: LOS, AIS, LOF, LOM CAS, LOM CRC, RAI, MRAI, PL.
    inc |= U{(d & 0x07u) | (d >> 2 & 0x08u) | (d & 0x10u) | (d >> 1 & 0x60u) | (d >> 1 & 0x80u)} << E1C_DEFECTS;
    if (normal) {
        const unsigned L = (d & E1_LINE_DEFECTS) != 0;
        const unsigned P = (d & E1_PATTERN_DEFECTS) != 0;
        const unsigned R = (d & E1_FAR_DEFECTS) != 0;
        const unsigned av = f.usAvail;
        const unsigned a3 = av >> 3 & 1, a6 = av >> 6 & 1;

        inc |= U{unsigned{f.uBitErrors != 0} | unsigned{f.uCodeErrors != 0} << 1 | unsigned{f.usFAS != 0} << 2 |
                 unsigned{f.usMFAS != 0} << 3 | unsigned{f.usCRC4 != 0} << 4 | unsigned{f.usEBit != 0} << 5}
               << E1C_ERRSEC;

        // G.821: the severe ratio includes 1000 itself.
        const unsigned es821 = unsigned{f.uBitErrors != 0} | P;
        const unsigned ses821 = unsigned{f.uBitErrors != 0 && f.uBits / f.uBitErrors <= 1000} | P;
        inc |= U{(av & 1) * (1 | es821 << 1 | ses821 << 2)} << E1C_G821;

        // Availability pairs as group keys: bits 1 and 4, 2 and 5, 3 and 6.
        const unsigned k14 = (av >> 1 & 1) | (av >> 3 & 2);
        const unsigned k25 = (av >> 2 & 1) | (av >> 4 & 2);
        const unsigned k36 = a3 | a6 << 1;
        const unsigned F1 = unsigned{f.usFAS != 0} | L, F2 = unsigned{f.usFAS >= 28} | L;
        const unsigned C1 = unsigned{f.usCRC4 != 0} | L, C2 = unsigned{f.usCRC4 >= 805} | L;
        const unsigned C3 = unsigned{f.usCRC4 >= 300} | L;
        const unsigned E1 = unsigned{f.usEBit != 0} | R, E2 = unsigned{f.usEBit >= 805} | R;
        const unsigned E3 = unsigned{f.usEBit >= 300} | R;
        inc |= U{kNearGroup[k14 | F1 << 2 | F2 << 3]} << E1C_FAS;
        inc |= U{kNearGroup[k25 | C1 << 2 | C2 << 3]} << E1C_CRC_M;
        inc |= U{kNearGroup[k36 | C1 << 2 | C3 << 3]} << E1C_CRC_G;
        inc |= U{kFarGroup[k25 | E1 << 2 | E2 << 3]} << E1C_EBIT_M;
        inc |= U{kFarGroup[k36 | E1 << 2 | E3 << 3]} << E1C_EBIT_G;
        inc |= U{kRaiGroup[k14 | R << 2]} << E1C_RAI;

        if (!C3) {
            v.bbe[0] = static_cast<std::uint16_t>(a3 && a6 ? f.usCRC4 : 0);
            v.bbe[1] = static_cast<std::uint16_t>(a3 ? f.usCRC4 : 0);
        }
        if (!E3) {
            v.bbe[2] = static_cast<std::uint16_t>(a3 && a6 ? f.usEBit : 0);
            v.bbe[3] = static_cast<std::uint16_t>(a6 ? f.usEBit : 0);
        }
    }
    v.inc = inc;
    return v;
}
} // namespace

void CE1FandS::E1AddSecToMnt(const tagErrorsFrame* frame, tagErrorsStampMnt* mnt, bool normal)
{
    if (!frame || !mnt)
        return;
    // A copy: the counters are bytes, which may alias the frame, and every
    // field would be read again after each counter written.
    const tagErrorsFrame f = *frame;
    const SecondVerdicts v = JudgeSecond(f, normal);
    const std::uint64_t inc = v.inc;
    if (normal) {
        for (int i = 0; i < 4; ++i) {
            if (v.bbe[i])
                mnt->usBBE[i] = static_cast<std::uint16_t>(mnt->usBBE[i] + v.bbe[i]);
        }
        mnt->usMFAS = static_cast<std::uint16_t>(mnt->usMFAS + f.usMFAS);
        mnt->usCRC4 = static_cast<std::uint16_t>(mnt->usCRC4 + f.usCRC4);
        mnt->usEBit = static_cast<std::uint16_t>(mnt->usEBit + f.usEBit);
        mnt->uFAS += f.usFAS;
        mnt->uBits += f.uBits;
        mnt->uBitErrors += f.uBitErrors;
        mnt->uCodeErrors += f.uCodeErrors;
    } else if (f.uBits < E1_NO_DELAY) {
        // The microsecond value is taken under the test of the UI value.
        mnt->uFAS = Lo<std::uint32_t>(mnt->uFAS, f.uBits);
        mnt->uBits = Hi<std::uint32_t>(mnt->uBits, f.uBits);
        mnt->uBitErrors = Lo<std::uint32_t>(mnt->uBitErrors, f.uBitErrors);
        mnt->uCodeErrors = Hi<std::uint32_t>(mnt->uCodeErrors, f.uBitErrors);
    }

    // Each counter byte wraps on its own; in the normal registration the
    // duplicated RAI counters take the value of the counter they follow.
    CounterWords c;
    for (int i = 0; i < static_cast<int>(std::size(c.w)); ++i)
        c.w[i] = kCounterSpread[inc >> (8 * i) & 0xFF];

    // Each word is stored once, straight from its register: words gathered
    // in a buffer would be read back wider than they were written.
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
    constexpr int kWhole = E1_STAMP_COUNTERS / 8;
    static_assert(kWhole == 6 && E1C_RAI + 1 == 47 && E1C_RAI + 4 == 50);
    const auto addBytes = [](std::uint64_t a, std::uint64_t b) {
        return ((a & kLow7) + (b & kLow7)) ^ ((a ^ b) & kHigh);
    };
    std::uint32_t tailWas;
    std::memcpy(&tailWas, mnt->bCnt + 8 * kWhole, 4);
    auto tail = static_cast<std::uint32_t>(addBytes(tailWas, c.w[kWhole]));
    if (normal)
        tail = (tail & 0xFF00FFFFu) | (tail >> 8 & 0x00FF0000u);  // 50 takes 51
    for (int i = 0; i < kWhole; ++i) {
        std::uint64_t a;
        std::memcpy(&a, mnt->bCnt + 8 * i, 8);
        std::uint64_t s = addBytes(a, c.w[i]);
        if (i == kWhole - 1 && normal)
            s = (s & 0x00FFFFFFFFFFFFFFull) | std::uint64_t{tail & 0xFF} << 56;  // 47 takes 48
        std::memcpy(mnt->bCnt + 8 * i, &s, 8);
    }
    std::memcpy(mnt->bCnt + 8 * kWhole, &tail, 4);

    const auto freq = static_cast<std::int16_t>(f.iFreqDev);
    mnt->sFreqMin = Lo<std::int16_t>(mnt->sFreqMin, freq);
    mnt->sFreqMax = Hi<std::int16_t>(mnt->sFreqMax, freq);
    mnt->usLevelMin = Lo<std::uint16_t>(mnt->usLevelMin, f.usLevel);
    mnt->usLevelMax = Hi<std::uint16_t>(mnt->usLevelMax, f.usLevel);
    mnt->usSlipMinus = static_cast<std::uint16_t>(mnt->usSlipMinus + f.bSlipMinus);
    mnt->usSlipPlus = static_cast<std::uint16_t>(mnt->usSlipPlus + f.bSlipPlus);
}

void CE1FandS::E1MakeSecond(const tagErrorsFrame* frame, tagErrorsStampMnt* mnt)
{
    if (!frame || !mnt)
        return;
    const tagErrorsFrame f = *frame;
    const SecondVerdicts v = JudgeSecond(f, true);
    auto* r = reinterpret_cast<std::uint8_t*>(mnt);
    const auto put = [r](std::size_t off, auto value) { std::memcpy(r + off, &value, sizeof(value)); };
    // The counters of a cleared minute plus the second: the increments
    // themselves, the duplicated RAI counters equal to those they follow.
    static_assert(E1C_RAI + 1 == 47 && E1C_RAI + 4 == 50 && offsetof(tagErrorsStampMnt, bCnt) == 2);
    std::uint64_t w[7];
    for (int i = 0; i < 7; ++i)
        w[i] = kCounterSpread[v.inc >> (8 * i) & 0xFF];
    w[5] = (w[5] & 0x00FFFFFFFFFFFFFFull) | (w[6] & 0xFF) << 56;
    w[6] = (w[6] & 0xFF00FFFFull) | (w[6] >> 8 & 0x00FF0000ull);
    put(0, std::uint16_t{0});
    for (int i = 0; i < 6; ++i)
        put(2 + 8 * i, w[i]);
    put(50, static_cast<std::uint32_t>(w[6]));
    std::uint64_t bbe;
    std::memcpy(&bbe, v.bbe, sizeof(bbe));
    put(offsetof(tagErrorsStampMnt, usBBE), bbe);
    put(offsetof(tagErrorsStampMnt, usMFAS), f.usMFAS);
    put(offsetof(tagErrorsStampMnt, usCRC4), f.usCRC4);
    put(offsetof(tagErrorsStampMnt, usEBit), f.usEBit);
    put(offsetof(tagErrorsStampMnt, uFAS), std::uint32_t{f.usFAS});
    put(offsetof(tagErrorsStampMnt, uBits), f.uBits);
    put(offsetof(tagErrorsStampMnt, uBitErrors), f.uBitErrors);
    put(offsetof(tagErrorsStampMnt, uCodeErrors), f.uCodeErrors);
    put(offsetof(tagErrorsStampMnt, usSlipMinus), std::uint16_t{f.bSlipMinus});
    put(offsetof(tagErrorsStampMnt, usSlipPlus), std::uint16_t{f.bSlipPlus});
    // The extremes of a cleared minute taken with the second's: the second's.
    const auto freq = static_cast<std::int16_t>(f.iFreqDev);
    put(offsetof(tagErrorsStampMnt, sFreqMin), freq);
    put(offsetof(tagErrorsStampMnt, sFreqMax), freq);
    put(offsetof(tagErrorsStampMnt, usLevelMin), f.usLevel);
    put(offsetof(tagErrorsStampMnt, usLevelMax), f.usLevel);
    for (int i = 0; i < 3; ++i) {
        put(offsetof(tagErrorsStampMnt, usJitMin) + 2 * i, std::uint16_t{0xFFFF});
        put(offsetof(tagErrorsStampMnt, usJitMax) + 2 * i, std::uint16_t{0});
    }
}

void CE1FandS::AddSecToMntJ(const tagJitterSecFrame* jitter, int port, tagErrorsStampMnt* mnt)
{
    if (!jitter || !mnt || jitter->usPort != port)
        return;
    for (int i = 0; i < 3; ++i) {
        mnt->usJitMin[i] = Lo<std::uint16_t>(mnt->usJitMin[i], jitter->usJit[i]);
        mnt->usJitMax[i] = Hi<std::uint16_t>(mnt->usJitMax[i], jitter->usJit[i]);
    }
}

void CE1FandS::E1AddThreeUINT(const std::uint32_t& a, const std::uint32_t& b, const std::uint32_t& c,
                              std::uint32_t& A, std::uint32_t& B, std::uint32_t& C, std::uint32_t& H)
{
    const std::uint64_t sa = (std::uint64_t{(H >> 16) & 0xFF} << 32 | A) + a;
    const std::uint64_t sb = (std::uint64_t{(H >> 8) & 0xFF} << 32 | B) + b;
    const std::uint64_t sc = (std::uint64_t{H & 0xFF} << 32 | C) + c;
    A = static_cast<std::uint32_t>(sa);
    B = static_cast<std::uint32_t>(sb);
    C = static_cast<std::uint32_t>(sc);
    H = static_cast<std::uint32_t>(((sa >> 32) & 0xFF) << 16 | ((sb >> 32) & 0xFF) << 8 | ((sc >> 32) & 0xFF));
}

void CE1FandS::E1AddMntToHour(const tagErrorsStampMnt* mnt, tagErrorsStampHour* hour, bool normal)
{
    if (!mnt || !hour)
        return;
    const tagErrorsStampMnt& m = *mnt;
    tagErrorsStampHour& h = *hour;
    AddCounters<std::uint16_t>(m, h.usCnt, normal);
    if (normal) {
        for (int i = 0; i < 4; ++i)
            h.uBBE[i] += m.usBBE[i];
        h.uFAS += m.uFAS;
        h.uMFAS += m.usMFAS;
        h.uCRC4 += m.usCRC4;
        h.uEBit += m.usEBit;
        std::uint32_t A = h.uBits, B = h.uBitErrors, C = h.uCodeErrors, H = h.uHigh;
        const std::uint32_t a = m.uBits, b = m.uBitErrors, c = m.uCodeErrors;
        E1AddThreeUINT(a, b, c, A, B, C, H);
        h.uBits = A;
        h.uBitErrors = B;
        h.uCodeErrors = C;
        h.uHigh = H;
    } else {
        if (m.uFAS < E1_NO_DELAY) {
            h.uHigh = Lo<std::uint32_t>(h.uHigh, m.uFAS);
            h.uBits = Hi<std::uint32_t>(h.uBits, m.uBits);
        }
        if (m.uBitErrors < E1_NO_DELAY) {
            h.uBitErrors = Lo<std::uint32_t>(h.uBitErrors, m.uBitErrors);
            h.uCodeErrors = Hi<std::uint32_t>(h.uCodeErrors, m.uCodeErrors);
        }
    }
    AddExtremes(m, h);
}

void CE1FandS::E1AddMntToMax(const tagErrorsStampMnt* mnt, tagErrorsStampMax* max, bool normal)
{
    if (!mnt || !max)
        return;
    const tagErrorsStampMnt& m = *mnt;
    tagErrorsStampMax& x = *max;
    AddCounters<std::uint32_t>(m, x.uCnt, normal);
    if (normal) {
        for (int i = 0; i < 4; ++i)
            x.uBBE[i] += m.usBBE[i];
        x.uMFAS += m.usMFAS;
        x.uCRC4 += m.usCRC4;
        x.uEBit += m.usEBit;
        x.u64FAS += m.uFAS;
        x.u64Bits += m.uBits;
        x.u64BitErrors += m.uBitErrors;
        x.u64CodeErrors += m.uCodeErrors;
    } else {
        // Low word the minimum, high word the maximum.
        if (m.uFAS < E1_NO_DELAY) {
            std::uint32_t lo = static_cast<std::uint32_t>(x.u64BitErrors);
            std::uint32_t hi = static_cast<std::uint32_t>(x.u64BitErrors >> 32);
            lo = Lo(lo, m.uFAS);
            hi = Hi(hi, m.uBits);
            x.u64BitErrors = std::uint64_t{hi} << 32 | lo;
        }
        if (m.uBitErrors < E1_NO_DELAY) {
            std::uint32_t lo = static_cast<std::uint32_t>(x.u64CodeErrors);
            std::uint32_t hi = static_cast<std::uint32_t>(x.u64CodeErrors >> 32);
            lo = Lo(lo, m.uBitErrors);
            hi = Hi(hi, m.uCodeErrors);
            x.u64CodeErrors = std::uint64_t{hi} << 32 | lo;
        }
    }
    AddExtremes(m, x);
}

void CE1FandS::E1AddHourToHour(const tagErrorsStampHour* src, tagErrorsStampHour* dst, bool normal)
{
    if (!src || !dst)
        return;
    const tagErrorsStampHour& s = *src;
    tagErrorsStampHour& d = *dst;
    for (int i = 0; i < E1_STAMP_COUNTERS; ++i)
        d.usCnt[i] = static_cast<std::uint16_t>(d.usCnt[i] + s.usCnt[i]);
    d.usCnt[E1C_RAI + 1] = d.usCnt[E1C_RAI + 2];
    d.usCnt[E1C_RAI + 4] = d.usCnt[E1C_RAI + 5];
    for (int i = 0; i < 4; ++i)
        d.uBBE[i] += s.uBBE[i];
    d.uFAS += s.uFAS;
    d.uMFAS += s.uMFAS;
    d.uCRC4 += s.uCRC4;
    d.uEBit += s.uEBit;
    if (normal) {
        std::uint32_t A = d.uBits, B = d.uBitErrors, C = d.uCodeErrors, H = d.uHigh;
        const std::uint32_t sh = s.uHigh;
        // The source's high bytes join the sums through their own 40-bit values.
        const std::uint64_t va = std::uint64_t{(sh >> 16) & 0xFF} << 32 | s.uBits;
        const std::uint64_t vb = std::uint64_t{(sh >> 8) & 0xFF} << 32 | s.uBitErrors;
        const std::uint64_t vc = std::uint64_t{sh & 0xFF} << 32 | s.uCodeErrors;
        const std::uint64_t sa = (std::uint64_t{(H >> 16) & 0xFF} << 32 | A) + va;
        const std::uint64_t sb = (std::uint64_t{(H >> 8) & 0xFF} << 32 | B) + vb;
        const std::uint64_t sc = (std::uint64_t{H & 0xFF} << 32 | C) + vc;
        d.uBits = static_cast<std::uint32_t>(sa);
        d.uBitErrors = static_cast<std::uint32_t>(sb);
        d.uCodeErrors = static_cast<std::uint32_t>(sc);
        d.uHigh = static_cast<std::uint32_t>(((sa >> 32) & 0xFF) << 16 | ((sb >> 32) & 0xFF) << 8 |
                                             ((sc >> 32) & 0xFF));
    } else {
        if (s.uHigh < E1_NO_DELAY) {
            d.uHigh = Lo<std::uint32_t>(d.uHigh, s.uHigh);
            d.uBits = Hi<std::uint32_t>(d.uBits, s.uBits);
        }
        if (s.uBitErrors < E1_NO_DELAY) {
            d.uBitErrors = Lo<std::uint32_t>(d.uBitErrors, s.uBitErrors);
            d.uCodeErrors = Hi<std::uint32_t>(d.uCodeErrors, s.uCodeErrors);
        }
    }
    AddWideExtremes(s, d);
}

namespace {

// Vectors of lanes that wrap on their own, as the record fields do.
using WideU16x8 = std::uint16_t __attribute__((vector_size(16)));
using WideU32x4 = std::uint32_t __attribute__((vector_size(16)));
using WideU64x2 = std::uint64_t __attribute__((vector_size(16)));

template <class V>
V WideLoad(const void* p)
{
    V v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}
template <class V>
void WideStore(void* p, const V& v)
{
    std::memcpy(p, &v, sizeof(v));
}

// The counter that each duplicated RAI counter copies after the sums.
static_assert(E1C_RAI == 46 && E1_STAMP_COUNTERS == 52);

// Frequency, level and jitter extremes: ten words in the same order in
// every record.
void AddExtremeWords(std::uint8_t* r, const std::uint16_t* e)
{
    // Words 0..7 at once as signed lanes (the unsigned ones shifted by
    // 0x8000, which keeps their order): minima in lanes 0 and 2..5, maxima
    // in 1, 6 and 7; words 8 and 9 (maxima) alone.
    using Lanes = std::int16_t __attribute__((vector_size(16)));
    constexpr Lanes kBias = {0, 0, -0x8000, -0x8000, -0x8000, -0x8000, -0x8000, -0x8000};
    constexpr Lanes kMinLanes = {-1, 0, -1, -1, -1, -1, 0, 0};
    const Lanes a = WideLoad<Lanes>(r) ^ kBias;
    const Lanes b = WideLoad<Lanes>(e) ^ kBias;
    const Lanes less = a < b;
    const Lanes lo = (a & less) | (b & ~less);
    const Lanes hi = a ^ b ^ lo;
    WideStore(r, ((lo & kMinLanes) | (hi & ~kMinLanes)) ^ kBias);
    for (int i = 8; i < 10; ++i) {
        std::uint16_t v;
        std::memcpy(&v, r + 2 * i, 2);
        v = Hi(v, e[i]);
        std::memcpy(r + 2 * i, &v, 2);
    }
}

} // namespace

void CE1FandS::E1MakeWideSums(const tagErrorsStampMnt& m, E1WideSums& w)
{
    // Straight from the record: a local copy of the counters would be read
    // back wider than it was written.
    for (int i = 0; i < E1_STAMP_COUNTERS; ++i)
        w.cnt16[i] = m.bCnt[i];
    for (int i = E1_STAMP_COUNTERS; i < 56; ++i)
        w.cnt16[i] = 0;
    for (int i = 0; i < E1_STAMP_COUNTERS; ++i)
        w.cnt32[i] = m.bCnt[i];
    for (int i = E1_STAMP_COUNTERS; i < 56; ++i)
        w.cnt32[i] = 0;
    for (int i = 0; i < 4; ++i)
        w.bbe[i] = m.usBBE[i];
    w.fas = m.uFAS;
    w.mfas = m.usMFAS;
    w.crc4 = m.usCRC4;
    w.ebit = m.usEBit;
    w.bits = m.uBits;
    w.bitErrors = m.uBitErrors;
    w.codeErrors = m.uCodeErrors;
    w.slipMinus = m.usSlipMinus;
    w.slipPlus = m.usSlipPlus;
    std::memcpy(w.extremes, reinterpret_cast<const std::uint8_t*>(&m) + offsetof(tagErrorsStampMnt, sFreqMin),
                sizeof(w.extremes));
}

void CE1FandS::E1AddJitterToWide(const tagJitterSecFrame& jitter, E1WideSums& w)
{
    for (int i = 0; i < 3; ++i) {
        w.extremes[3 + i] = Lo<std::uint16_t>(w.extremes[3 + i], jitter.usJit[i]);
        w.extremes[7 + i] = Hi<std::uint16_t>(w.extremes[7 + i], jitter.usJit[i]);
    }
}

void CE1FandS::E1AddWideToHour(const E1WideSums& w, tagErrorsStampHour* hour)
{
    if (!hour)
        return;
    static_assert(offsetof(tagErrorsStampHour, usJitMax) + 6 - offsetof(tagErrorsStampHour, sFreqMin) == 20);
    auto* r = reinterpret_cast<std::uint8_t*>(hour);
    std::uint8_t* cnt = r + offsetof(tagErrorsStampHour, usCnt);
    // Counters 0..47 in six vectors, 48..51 alone; then the duplicates.
    WideU16x8 v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = WideLoad<WideU16x8>(cnt + 16 * i) + WideLoad<WideU16x8>(w.cnt16 + 8 * i);
    std::uint64_t tail;
    std::memcpy(&tail, cnt + 96, sizeof(tail));
    std::uint64_t add;
    std::memcpy(&add, w.cnt16 + 48, sizeof(add));
    // Four lanes of 16 bits, each wrapping on its own.
    tail = ((tail & 0x7FFF7FFF7FFF7FFFull) + (add & 0x7FFF7FFF7FFF7FFFull)) ^ ((tail ^ add) & 0x8000800080008000ull);
    tail = (tail & 0xFFFF0000FFFFFFFFull) | (tail >> 16 & 0x0000FFFF00000000ull);
    // Counter 47 takes 48: the same sum loaded one lane further on, so
    // that every vector is stored once, whole.
    const WideU16x8 at41 = WideLoad<WideU16x8>(cnt + 2 * 41) + WideLoad<WideU16x8>(w.cnt16 + 41);
    constexpr WideU16x8 kLane7 = {0, 0, 0, 0, 0, 0, 0, 0xFFFF};
    v[5] = (v[5] & ~kLane7) | (at41 & kLane7);
    for (int i = 0; i < 6; ++i)
        WideStore(cnt + 16 * i, v[i]);
    std::memcpy(cnt + 96, &tail, sizeof(tail));

    // BBE, FAS, MFAS, CRC-4 and E-bit: eight words side by side in both.
    static_assert(offsetof(tagErrorsStampHour, uEBit) - offsetof(tagErrorsStampHour, uBBE) == 28);
    static_assert(offsetof(E1WideSums, ebit) - offsetof(E1WideSums, bbe) == 28);
    std::uint8_t* sums = r + offsetof(tagErrorsStampHour, uBBE);
    const WideU32x4 s0 = WideLoad<WideU32x4>(sums) + WideLoad<WideU32x4>(w.bbe);
    const WideU32x4 s1 = WideLoad<WideU32x4>(sums + 16) + WideLoad<WideU32x4>(&w.fas);
    WideStore(sums, s0);
    WideStore(sums + 16, s1);

    tagErrorsStampHour& h = *hour;
    const std::uint32_t H = h.uHigh;
    const std::uint64_t sa = (std::uint64_t{(H >> 16) & 0xFF} << 32 | h.uBits) + w.bits;
    const std::uint64_t sb = (std::uint64_t{(H >> 8) & 0xFF} << 32 | h.uBitErrors) + w.bitErrors;
    const std::uint64_t sc = (std::uint64_t{H & 0xFF} << 32 | h.uCodeErrors) + w.codeErrors;
    h.uBits = static_cast<std::uint32_t>(sa);
    h.uBitErrors = static_cast<std::uint32_t>(sb);
    h.uCodeErrors = static_cast<std::uint32_t>(sc);
    h.uHigh = static_cast<std::uint32_t>(((sa >> 32) & 0xFF) << 16 | ((sb >> 32) & 0xFF) << 8 | ((sc >> 32) & 0xFF));
    h.uSlipMinus += w.slipMinus;
    h.uSlipPlus += w.slipPlus;
    AddExtremeWords(r + offsetof(tagErrorsStampHour, sFreqMin), w.extremes);
}

void CE1FandS::E1AddWideToMax(const E1WideSums& w, tagErrorsStampMax* max)
{
    if (!max)
        return;
    static_assert(offsetof(tagErrorsStampMax, usJitMax) + 6 - offsetof(tagErrorsStampMax, sFreqMin) == 20);
    auto* r = reinterpret_cast<std::uint8_t*>(max);
    std::uint8_t* cnt = r + offsetof(tagErrorsStampMax, uCnt);
    // Counters in thirteen vectors; 47 copies 48 and 50 copies 51.
    WideU32x4 v[13];
    for (int i = 0; i < 13; ++i)
        v[i] = WideLoad<WideU32x4>(cnt + 16 * i) + WideLoad<WideU32x4>(w.cnt32 + 4 * i);
    // The duplicates from the same sums loaded one lane further on (counters
    // 45..48 and 49..52), so that every vector is stored once, whole.
    const WideU32x4 at45 = WideLoad<WideU32x4>(cnt + 4 * 45) + WideLoad<WideU32x4>(w.cnt32 + 45);
    const WideU32x4 at49 = WideLoad<WideU32x4>(cnt + 4 * 49) + WideLoad<WideU32x4>(w.cnt32 + 49);
    constexpr WideU32x4 kLane3 = {0, 0, 0, ~0u}, kLane2 = {0, 0, ~0u, 0};
    v[11] = (v[11] & ~kLane3) | (at45 & kLane3);
    v[12] = (v[12] & ~kLane2) | (at49 & kLane2);
    for (int i = 0; i < 13; ++i)
        WideStore(cnt + 16 * i, v[i]);
    std::uint8_t* bbe = r + offsetof(tagErrorsStampMax, uBBE);
    WideStore(bbe, WideLoad<WideU32x4>(bbe) + WideLoad<WideU32x4>(w.bbe));

    tagErrorsStampMax& x = *max;
    x.uMFAS += w.mfas;
    x.uCRC4 += w.crc4;
    x.uEBit += w.ebit;
    std::uint8_t* wide = r + offsetof(tagErrorsStampMax, u64FAS);
    static_assert(offsetof(tagErrorsStampMax, u64CodeErrors) - offsetof(tagErrorsStampMax, u64FAS) == 24);
    const WideU64x2 fasBits = {w.fas, w.bits};
    const WideU64x2 errors = {w.bitErrors, w.codeErrors};
    WideStore(wide, WideLoad<WideU64x2>(wide) + fasBits);
    WideStore(wide + 16, WideLoad<WideU64x2>(wide + 16) + errors);
    x.uSlipMinus += w.slipMinus;
    x.uSlipPlus += w.slipPlus;
    AddExtremeWords(r + offsetof(tagErrorsStampMax, sFreqMin), w.extremes);
}

namespace {

// A delay minimum and maximum into a day record's word pair (low word the
// minimum, high word the maximum); a minimum of E1_NO_DELAY is no value.
void AddDelayPair(std::uint64_t& pair, std::uint32_t min, std::uint32_t max)
{
    if (min >= E1_NO_DELAY)
        return;
    const std::uint32_t lo = Lo<std::uint32_t>(static_cast<std::uint32_t>(pair), min);
    const std::uint32_t hi = Hi<std::uint32_t>(static_cast<std::uint32_t>(pair >> 32), max);
    pair = std::uint64_t{hi} << 32 | lo;
}

// What a 15-minute, hour or day record adds into a day or session record,
// in the day record's widths.
struct WideSums {
    std::uint32_t cnt[E1_STAMP_COUNTERS];
    std::uint64_t fas, bits, bitErrors, codeErrors;
    std::uint32_t delay[4];  // UI minimum, maximum, microsecond minimum, maximum
};

template <class Src>
void AddWide(const Src& s, const WideSums& w, tagErrorsStampMax& x, bool normal)
{
    for (int i = 0; i < E1_STAMP_COUNTERS; ++i)
        x.uCnt[i] += w.cnt[i];
    if (normal) {
        for (int i = 0; i < 4; ++i)
            x.uBBE[i] += s.uBBE[i];
        x.uMFAS += s.uMFAS;
        x.uCRC4 += s.uCRC4;
        x.uEBit += s.uEBit;
        x.u64FAS += w.fas;
        x.u64Bits += w.bits;
        x.u64BitErrors += w.bitErrors;
        x.u64CodeErrors += w.codeErrors;
    } else {
        std::uint64_t ui = x.u64BitErrors, us = x.u64CodeErrors;
        AddDelayPair(ui, w.delay[0], w.delay[1]);
        AddDelayPair(us, w.delay[2], w.delay[3]);
        x.u64BitErrors = ui;
        x.u64CodeErrors = us;
    }
    AddWideExtremes(s, x);
}

} // namespace

void CE1FandS::E1AddHourToMax(const tagErrorsStampHour* hour, tagErrorsStampMax* max, bool normal)
{
    if (!hour || !max)
        return;
    const tagErrorsStampHour& h = *hour;
    WideSums w;
    for (int i = 0; i < E1_STAMP_COUNTERS; ++i)
        w.cnt[i] = h.usCnt[i];
    const std::uint32_t H = h.uHigh;
    w.fas = h.uFAS;
    w.bits = std::uint64_t{(H >> 16) & 0xFF} << 32 | h.uBits;
    w.bitErrors = std::uint64_t{(H >> 8) & 0xFF} << 32 | h.uBitErrors;
    w.codeErrors = std::uint64_t{H & 0xFF} << 32 | h.uCodeErrors;
    w.delay[0] = h.uHigh;
    w.delay[1] = h.uBits;
    w.delay[2] = h.uBitErrors;
    w.delay[3] = h.uCodeErrors;
    AddWide(h, w, *max, normal);
}

void CE1FandS::E1AddMaxToMax(const tagErrorsStampMax* src, tagErrorsStampMax* dst, bool normal)
{
    if (!src || !dst)
        return;
    const tagErrorsStampMax& s = *src;
    WideSums w;
    for (int i = 0; i < E1_STAMP_COUNTERS; ++i)
        w.cnt[i] = s.uCnt[i];
    w.fas = s.u64FAS;
    w.bits = s.u64Bits;
    w.bitErrors = s.u64BitErrors;
    w.codeErrors = s.u64CodeErrors;
    w.delay[0] = static_cast<std::uint32_t>(w.bitErrors);
    w.delay[1] = static_cast<std::uint32_t>(w.bitErrors >> 32);
    w.delay[2] = static_cast<std::uint32_t>(w.codeErrors);
    w.delay[3] = static_cast<std::uint32_t>(w.codeErrors >> 32);
    AddWide(s, w, *dst, normal);
}

void CE1FandS::NullMntData(tagErrorsStampMnt* mnt, bool normal)
{
    if (!mnt)
        return;
    NullCommon(mnt);
    if (!normal) {
        mnt->uFAS = E1_NO_DELAY;
        mnt->uBitErrors = E1_NO_DELAY;
    }
}

void CE1FandS::NullHourData(tagErrorsStampHour* hour, bool normal)
{
    if (!hour)
        return;
    NullCommon(hour);
    if (!normal) {
        hour->uHigh = E1_NO_DELAY;
        hour->uBitErrors = E1_NO_DELAY;
    }
}

void CE1FandS::NullMaxData(tagErrorsStampMax* max, bool normal)
{
    if (!max)
        return;
    NullCommon(max);
    if (!normal) {
        max->u64BitErrors = E1_NO_DELAY;
        max->u64CodeErrors = E1_NO_DELAY;
    }
}

int CE1FandS::E1GetSizePerHour(int level, bool withJitterFile)
{
    switch (level) {
    case 0:
        return (withJitterFile ? 3600 * 36 : 3600 * 28) + 60 * 108 + 4 * 184 + 184 + 300 + 1;
    case 1:
        return 60 * 108 + 4 * 184 + 184 + 300 + 1;
    case 2:
        return 4 * 184 + 184 + 300 + 1;
    case 3:
        return 184 + 300 + 1;
    case 4:
        return 300 + 1;
    default:
        return 1;
    }
}
