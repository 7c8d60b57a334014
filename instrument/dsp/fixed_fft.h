// Radix-2 butterflies on 32-bit fixed-point complex pairs with Q26 twiddles
// and 64-bit products, shared by the DSP and the spectrum library. The
// twiddles of a pass come from the recurrence w += (w * wp) >> 26, and each
// butterfly is t = (w * upper) >> 26, upper = lower - t, lower = lower + t.
// The vector pass gives the same bits as the scalar one.
//
// Hidden: each shared library that compiles this keeps its own tables.
// Exported, an inline function's statics are bound to one library's copy for
// all, and unloading the DSP library, whose inlined set-up registered their
// destructor, freed the lists that the others still walk.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#pragma GCC visibility push(hidden)
namespace q5fft {

inline std::int32_t Wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}
inline std::int32_t Add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t Sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The pairs (i, j), i < j, that bit reversal of 2^bits points exchanges.
inline std::vector<std::uint32_t> MakeReversalSwaps(int bits) {
    std::vector<std::uint32_t> swaps;
    const int n = 1 << bits;
    for (int i = 0; i < n; ++i) {
        int j = 0;
        for (int b = 0; b < bits; ++b)
            j |= ((i >> b) & 1) << (bits - 1 - b);
        if (j > i) swaps.push_back(static_cast<std::uint32_t>(i) | (static_cast<std::uint32_t>(j) << 16));
    }
    return swaps;
}

// Made once per size on first use. A function-local static of its own per
// size, not std::call_once with a lambda: call_once's helpers are std
// templates that stay exported, so a lambda's body, which names the tables,
// would run from whichever library bound it first.
template <int Bits> const std::vector<std::uint32_t>& ReversalSwapsOf() {
    static const std::vector<std::uint32_t> swaps = MakeReversalSwaps(Bits);
    return swaps;
}
template <int... Bits>
const std::vector<std::uint32_t>& ReversalSwapsAt(int bits, std::integer_sequence<int, Bits...>) {
    static constexpr const std::vector<std::uint32_t>& (*kBySize[])() = {&ReversalSwapsOf<Bits>...};
    return kBySize[bits]();
}
inline const std::vector<std::uint32_t>& ReversalSwaps(int bits) {
    return ReversalSwapsAt(bits, std::make_integer_sequence<int, 17>{});
}

// Bit-reversal reordering of n pairs (re, im), n a power of two up to 65536.
inline void BitReverse(std::int32_t* d, int n) {
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    if (bits == 0 || bits > 16) return;
    for (const std::uint32_t s : ReversalSwaps(bits)) {
        const unsigned i = s & 0xFFFFu, j = s >> 16;
        std::uint64_t a, b;
        std::memcpy(&a, d + 2 * i, 8);
        std::memcpy(&b, d + 2 * j, 8);
        std::memcpy(d + 2 * i, &b, 8);
        std::memcpy(d + 2 * j, &a, 8);
    }
}

// The half twiddles of one pass, starting at (1.0, 0) in Q26.
inline void MakeTwiddles(std::int32_t* tw, int half, std::int32_t wpr, std::int32_t wpi) {
    std::int32_t wr = 1 << 26, wi = 0;
    for (int pos = 0; pos < half; ++pos) {
        tw[2 * pos] = wr;
        tw[2 * pos + 1] = wi;
        const std::int64_t dr = static_cast<std::int64_t>(wr) * wpr - static_cast<std::int64_t>(wi) * wpi;
        const std::int64_t di = static_cast<std::int64_t>(wr) * wpi + static_cast<std::int64_t>(wi) * wpr;
        wr = Add(wr, Wrap(dr >> 26));
        wi = Add(wi, Wrap(di >> 26));
    }
}

// Twiddles of every pass, made once per process for one pair of recurrence
// tables (pass k uses wpr[k], wpi[k]).
class TwiddleCache {
public:
    TwiddleCache(const std::int32_t* wpr, const std::int32_t* wpi, int passes)
        : m_wpr(wpr), m_wpi(wpi), m_passes(passes) {}
    // The twiddles of pass k (2^k of them); null beyond the tables.
    const std::int32_t* Get(int k) {
        if (k < 0 || k >= m_passes || k >= kMaxPasses) return nullptr;
        std::call_once(m_once[k], &TwiddleCache::Make, this, k); // no lambda: see ReversalSwapsOf
        return m_tables[k].get();
    }

private:
    void Make(int k) {
        m_tables[k].reset(new std::int32_t[2 << k]);
        MakeTwiddles(m_tables[k].get(), 1 << k, m_wpr[k], m_wpi[k]);
    }

    static constexpr int kMaxPasses = 17;
    const std::int32_t* m_wpr;
    const std::int32_t* m_wpi;
    int m_passes;
    std::once_flag m_once[kMaxPasses];
    std::unique_ptr<std::int32_t[]> m_tables[kMaxPasses];
};

// Twiddles of the split step of a real transform of 2n values (n = 2^k
// complex points): w starts at (1.0 + wpr[k], wpi[k]) and advances by the same
// recurrence, n/2 - 1 of them; made once per process and size.
class SplitTwiddleCache {
public:
    SplitTwiddleCache(const std::int32_t* wpr, const std::int32_t* wpi, int sizes)
        : m_wpr(wpr), m_wpi(wpi), m_sizes(sizes) {}
    const std::int32_t* Get(int k) {
        if (k < 2 || k >= m_sizes || k >= kMaxSizes) return nullptr;
        std::call_once(m_once[k], &SplitTwiddleCache::Make, this, k); // no lambda: see ReversalSwapsOf
        return m_tables[k].get();
    }

private:
    void Make(int k) {
        const int count = (1 << k) / 2 - 1;
        m_tables[k].reset(new std::int32_t[2 * count]);
        std::int32_t wr = Add(1 << 26, m_wpr[k]), wi = m_wpi[k];
        for (int i = 0; i < count; ++i) {
            m_tables[k][2 * i] = wr;
            m_tables[k][2 * i + 1] = wi;
            const std::int64_t dr =
                static_cast<std::int64_t>(wr) * m_wpr[k] - static_cast<std::int64_t>(wi) * m_wpi[k];
            const std::int64_t di =
                static_cast<std::int64_t>(wr) * m_wpi[k] + static_cast<std::int64_t>(wi) * m_wpr[k];
            wr = Add(wr, Wrap(dr >> 26));
            wi = Add(wi, Wrap(di >> 26));
        }
    }

    static constexpr int kMaxSizes = 17;
    const std::int32_t* m_wpr;
    const std::int32_t* m_wpi;
    int m_sizes;
    std::once_flag m_once[kMaxSizes];
    std::unique_ptr<std::int32_t[]> m_tables[kMaxSizes];
};

inline void PassScalar(std::int32_t* __restrict d, int n, int half, const std::int32_t* __restrict tw) {
    const int step = half << 1;
    for (int start = 0; start < n; start += step) {
        std::int32_t* __restrict a = d + 2 * start;
        std::int32_t* __restrict b = a + 2 * half;
        for (int pos = 0; pos < half; ++pos) {
            const std::int64_t wr = tw[2 * pos], wi = tw[2 * pos + 1];
            const std::int64_t br = b[2 * pos], bi = b[2 * pos + 1];
            const std::int32_t tr = Wrap((wr * br - wi * bi) >> 26);
            const std::int32_t ti = Wrap((wr * bi + wi * br) >> 26);
            const std::int32_t ar = a[2 * pos], ai = a[2 * pos + 1];
            b[2 * pos] = Sub(ar, tr);
            b[2 * pos + 1] = Sub(ai, ti);
            a[2 * pos] = Add(ar, tr);
            a[2 * pos + 1] = Add(ai, ti);
        }
    }
}

// The first pass: its only twiddle is exactly 1.0, so t is the upper point.
inline void PassOne(std::int32_t* __restrict d, int n) {
    for (int i = 0; i < 2 * n; i += 4) {
        const std::int32_t ar = d[i], ai = d[i + 1], br = d[i + 2], bi = d[i + 3];
        d[i] = Add(ar, br);
        d[i + 1] = Add(ai, bi);
        d[i + 2] = Sub(ar, br);
        d[i + 3] = Sub(ai, bi);
    }
}

// The second pass: twiddles exactly 1.0 and +-i, so t needs no product.
inline void PassTwo(std::int32_t* __restrict d, int n, int sign) {
    for (int i = 0; i < 2 * n; i += 8) {
        std::int32_t* a = d + i;
        const std::int32_t t0r = a[4], t0i = a[5];
        const std::int32_t t1r = sign > 0 ? -a[7] : a[7], t1i = sign > 0 ? a[6] : -a[6];
        a[4] = Sub(a[0], t0r);
        a[5] = Sub(a[1], t0i);
        a[0] = Add(a[0], t0r);
        a[1] = Add(a[1], t0i);
        a[6] = Sub(a[2], t1r);
        a[7] = Sub(a[3], t1i);
        a[2] = Add(a[2], t1r);
        a[3] = Add(a[3], t1i);
    }
}

#if defined(__x86_64__)
// Four butterflies at a time. Only the low 32 bits of each shifted 64-bit
// sum are kept, and those are the same for a logical and an arithmetic shift.
__attribute__((target("avx2"))) inline void PassAvx2(std::int32_t* d, int n, int half,
                                                     const std::int32_t* tw) {
    const int step = half << 1;
    for (int start = 0; start < n; start += step) {
        std::int32_t* a = d + 2 * start;
        std::int32_t* b = a + 2 * half;
        for (int pos = 0; pos < half; pos += 4) {
            const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tw + 2 * pos));
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 2 * pos));
            const __m256i wOdd = _mm256_srli_epi64(w, 32);
            const __m256i xOdd = _mm256_srli_epi64(x, 32);
            const __m256i re = _mm256_sub_epi64(_mm256_mul_epi32(w, x), _mm256_mul_epi32(wOdd, xOdd));
            const __m256i im = _mm256_add_epi64(_mm256_mul_epi32(w, xOdd), _mm256_mul_epi32(wOdd, x));
            const __m256i t = _mm256_blend_epi32(_mm256_srli_epi64(re, 26),
                                                 _mm256_slli_epi64(_mm256_srli_epi64(im, 26), 32), 0xAA);
            const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 2 * pos));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + 2 * pos), _mm256_sub_epi32(y, t));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + 2 * pos), _mm256_add_epi32(y, t));
        }
    }
}

inline bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

// One pass over all blocks of 2 * half points.
inline void Pass(std::int32_t* d, int n, int half, const std::int32_t* tw) {
    if (half == 1 && tw[0] == (1 << 26) && tw[1] == 0) {
        PassOne(d, n);
        return;
    }
    if (half == 2 && tw[0] == (1 << 26) && tw[1] == 0 && tw[2] == 0 &&
        (tw[3] == (1 << 26) || tw[3] == -(1 << 26))) {
        PassTwo(d, n, tw[3] > 0 ? 1 : -1);
        return;
    }
#if defined(__x86_64__)
    if (half >= 4 && HaveAvx2()) {
        PassAvx2(d, n, half, tw);
        return;
    }
#endif
    PassScalar(d, n, half, tw);
}

} // namespace q5fft
#pragma GCC visibility pop
