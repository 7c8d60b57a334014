// CSpectrC: set-up, Q15 window, 1-based Q26 integer transform, bin powers
// relative to 0 dBm0 and the band levels.
#include "SpectrC.h"

#include "spectr_support.h"
#include "interpolate.h"

#include "../dsp/fixed_fft.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

// Psophometric attenuation in dB against frequency in Hz.
const double kPsophHz[24] = {16.7, 50,   100,  200,  300,  400,  500,  600,  700,  800,  900,  1000,
                             1200, 1400, 1600, 1800, 2000, 2500, 3000, 3500, 4000, 4500, 5000, 6000};
const double kPsophDb[24] = {85, 63,  41,  21,  10.6, 6.3, 3.6, 2.0, 0.9, 0,  -0.6, -1.0,
                             0,  0.9, 1.7, 2.4, 3.0,  4.2, 5.6, 8.5, 15,  25, 36,   43};

// Recurrence of the transform's twiddles, Q26, for stage s: angle pi / 2^s.
const std::int32_t kP[12] = {-134217728, -67108864, -19655731, -5108358, -1289478, -323147,
                             -80835,     -20211,    -5053,     -1263,    -315,     -79};
// kP holds cos(angle) - 1 and kQ sin(angle), so adding w * (P, Q) to w turns w by one angle. For s
// = 2, cos 45° - 1 = -0.29289 gives -19655731 and sin 45° = 0.70711 gives 47453132.
const std::int32_t kQ[12] = {0,       67108864, 47453132, 25681450, 13092289, 6577818,
                             3292875, 1646933,  823528,   411772,   205887,   102944};

// A quarter period of a cosine, negated so that t[0] is -32768, which fits 16 bits where +32768
// would not. CalcSpectr folds the whole window out of it.
struct WindowTable {
    std::int16_t t[1025];
    WindowTable() {
        for (int k = 0; k < 1024; ++k)
            t[k] = static_cast<std::int16_t>(std::lround(-32768.0 * std::cos(M_PI * k / 2048.0)));
        t[1024] = 0;
    }
};
const WindowTable& Window() {
    static const WindowTable table;
    return table;
}

// Keeps the low 32 bits, so a sum past the range wraps round.
inline std::int32_t Wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

struct C32 {
    std::int32_t re, im;
};
// Products are formed in 64 bits and shifted back to the scale of the data: a factor of 67108864
// (1.0) leaves the other operand unchanged. The shift rounds down, for negative values too.
inline C32 Mul26(C32 a, C32 b) {
    const std::int64_t re = static_cast<std::int64_t>(a.re) * b.re - static_cast<std::int64_t>(a.im) * b.im;
    const std::int64_t im = static_cast<std::int64_t>(a.re) * b.im + static_cast<std::int64_t>(a.im) * b.re;
    return {Wrap(re >> 26), Wrap(im >> 26)};
}
inline std::int32_t Add(std::int32_t a, std::int32_t b) {
    return Wrap(static_cast<std::int64_t>(a) + b);
}
inline std::int32_t Sub(std::int32_t a, std::int32_t b) {
    return Wrap(static_cast<std::int64_t>(a) - b);
}

using yselin::Interpolate;

bool IsPowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// Complex transform of N points held 1-based in d[1..2N].
void Transform(std::int32_t* d, int points) {
    static q5fft::TwiddleCache twiddles(kP, kQ, 12);
    q5fft::BitReverse(d + 1, points);
    int stage = 0;
    // 2048 points use stages 0 to 10 and RealSplit then takes entry 11, the last of the tables, so
    // blocks above 4096 samples would need longer tables.
    for (int half = 1; half < points; half <<= 1, ++stage)
        q5fft::Pass(d + 1, points, half, twiddles.Get(stage));
}

// Split of the complex result into the bins of 2N real values.
void RealSplit(std::int32_t* d, int points) {
    int log2n = 0;
    while ((1 << log2n) < points)
        ++log2n;
    // Twiddles from (1 + P, Q) onwards by the recurrence of the passes.
    static q5fft::SplitTwiddleCache twiddles(kP, kQ, 12);
    const std::int32_t* tw = twiddles.Get(log2n);
    // Joins bin i - 1 with its mirror: for points = 8, i = 2 pairs d[3], d[4] with d[15], d[16].
    // All four are read before any is written. The middle bin is left out because the split would
    // only flip the sign of its imaginary part, which the power does not see.
    for (int i = 2; i <= points / 2; ++i) {
        const int i1 = 2 * i - 1, i2 = i1 + 1, i3 = 2 * points + 3 - i2, i4 = i3 + 1;
        const std::int32_t h1r = Add(d[i1], d[i3]) >> 1;
        const std::int32_t h1i = Sub(d[i2], d[i4]) >> 1;
        const std::int32_t h2r = Add(d[i2], d[i4]) >> 1;
        const std::int32_t h2i = Sub(d[i3], d[i1]) >> 1;
        const C32 t = Mul26(C32{tw[2 * (i - 2)], tw[2 * (i - 2) + 1]}, C32{h2r, h2i});
        d[i1] = Add(h1r, t.re);
        d[i2] = Add(h1i, t.im);
        d[i3] = Sub(h1r, t.re);
        d[i4] = Sub(t.im, h1i);
    }
    // The values at 0 Hz and 4000 Hz are purely real, so they share the first pair as sum and
    // difference. The copies are needed because d[1] is overwritten first.
    const std::int32_t a = d[1], b = d[2];
    d[1] = Add(a, b);
    d[2] = Sub(a, b);
}

} // namespace

CSpectrC::CSpectrC() {
    // Fills the struct as a run of 13 doubles; the size assertion in the header guards that count
    // when a field is added.
    std::fill_n(&m_result.Freq, 13, kSpectrMissing);
}

CSpectrC::~CSpectrC() {
    UninitCalcSpectr();
}

void CSpectrC::UninitCalcSpectr() {
    m_work.reset();
    m_power.reset();
    m_weights.reset();
    // A zero count makes CalcSpectr return null and GetResult skip the evaluation. The references
    // and the last result stay.
    m_n = 0;
    m_fftSize = 0;
    m_binCount = 0;
}

void CSpectrC::InitCalcSpectr(short n, double refFreq, double refLevel) {
    if (n > 4096) {
        yselin::Alert(u"Превышен допустимый размер данных", u"E1 DLL");
        std::exit(255);
    }
    // Only powers of two fit the window table and the transform; a refused
    // count leaves the previous set-up working.
    if (n > 0 && (!IsPowerOfTwo(n) || n < 4)) return;
    // An unchanged count keeps the arrays and the last powers, so only the references and derived
    // values are refreshed.
    if (n > 0 && n != m_n) {
        UninitCalcSpectr();
        m_work.reset(new (std::nothrow) std::int32_t[n + 1]());
        m_power.reset(new (std::nothrow) double[n / 2]);
        m_weights.reset(new (std::nothrow) double[n / 2]);
        if (!m_work || !m_power || !m_weights) {
            UninitCalcSpectr();
            return;
        }
        // Until the first block is analysed every bin reads as -140 dB, the same floor CalcSpectr
        // applies.
        std::fill_n(m_power.get(), n / 2, 1e-14);
        m_n = n;
    }
    Met_Set(n > 0 ? m_n : 0, refFreq, refLevel);
}

void CSpectrC::Met_Set(short n, double refFreq, double refLevel) {
    m_refFreq = refFreq;
    m_refLevel = refLevel;
    if (n > 0) m_n = n;
    if (m_n <= 0) return;
    m_fftSize = std::min<int>(m_n, 4096);
    const double u = 1.0 / m_n;
    // The squared transform grows with the square of the block length; dividing by it keeps levels
    // comparable between set-ups.
    m_powerScale = (u / 20924) * (u / 20924) * 2.222499911685788;
    m_binCount = static_cast<short>(m_n / 2);
    m_binWidth = 8000 * u;
    double f = 0;
    for (int k = 0; k < m_binCount; ++k) {
        const double a = Interpolate(f, kPsophHz, kPsophDb, 24);
        m_weights[k] = std::pow(10.0, a * -0.1);
        // 8000 over a power of two is exact in binary, so the repeated addition gathers no
        // rounding error.
        f += m_binWidth;
    }
    const double v = 1.0 / m_binWidth;
    m_bin16 = static_cast<short>(16 * v + 0.5);
    m_bin300 = static_cast<short>(300 * v - 0.5);
    m_bin3400 = static_cast<short>(3400 * v + 0.5);
    // Subtracting 0.5 before truncation keeps the index inside the arrays: for n = 4096, 2048 -
    // 0.5 gives 2047, the last bin. Likewise 300 Hz is 153.6 bins and gives 153, while 3400 Hz is
    // 1740.8 and gives 1741.
    m_bin4000 = static_cast<short>(4000 * v - 0.5);
    m_bin350 = static_cast<short>(350 * v - 0.5);
    m_bin550 = static_cast<short>(550 * v - 0.5);
    m_halfBand = 12;
}

short CSpectrC::Spc_mW_lim(int bin) const {
    return static_cast<short>(std::min<int>(m_bin4000, std::max<int>(m_bin16, bin)));
}

double* CSpectrC::CalcSpectr(const short* samples) {
    if (!samples || m_n <= 0 || !m_work) return nullptr;
    std::int32_t* d = m_work.get();
    const int m = m_fftSize;
    // Window, sample i of the block into position i + 1.
    const std::int16_t* t = Window().t;
    int step = 1;
    // Stride that spreads a shorter block over the full table: m = 1024 gives step 4.
    while (step * m < 4096)
        step <<= 1;
    const int q = m / 4;
    auto put = [&](int i, int factor) {
        d[i + 1] = Wrap((static_cast<std::int64_t>(samples[i]) * factor) >> 15);
    };
    // Each pass weights one sample per quarter with 1 - cos(2 pi j / m) in Q15, counted from the
    // block's end. The last sample gets 32768 - 32768 = 0 and the one half a block earlier 65536,
    // a gain of 2, so the mean gain is 1.
    for (int j = 0; j < q; ++j) {
        put(m - 1 - j, 32768 + t[j * step]);
        put(m - 1 - q - j, 32768 - t[1024 - j * step]);
        put(m - 1 - 2 * q - j, 32768 - t[j * step]);
        put(m - 1 - 3 * q - j, 32768 + t[1024 - j * step]);
    }
    // Neighbouring real samples are read as real and imaginary parts, so half the points suffice;
    // RealSplit must follow to separate them.
    Transform(d, m / 2);
    RealSplit(d, m / 2);
    double* power = m_power.get();
    for (int k = 0; k < m / 2; ++k) {
        const double re = d[2 * k + 1], im = d[2 * k + 2];
        const double p = (re * re + im * im) * m_powerScale;
        power[k] = p < 1e-14 ? 1e-14 : p;
    }
    return power;
}

short CSpectrC::GetSpectr(short band, double& step, double* out, short max) {
    if (band < 1) {
        if (out && max > 0) out[0] = -140.0;
        step = 0.0;
        return 0;
    }
    const int bins = m_n / 2;
    const int count = bins / band;
    if (count > max || !out) {
        yselin::Alert(u"Недостаточно памяти для спектра дБ", u"E1 spectr");
        return 0;
    }
    // Without a set-up the count is 0 and ends here, before the missing power array is read. Both
    // refusals leave step as it was.
    if (count <= 15) {
        yselin::Alert(u"Запрошен слишком короткий спектр", u"E1 spectr");
        return 0;
    }
    const double* power = m_power.get();
    // Centres value p on bin p * band, that is on p * step Hz. With band = 4, value 0 sums only
    // bins 0 and 1, value 1 bins 2 to 5.
    const int c0 = -(band / 2);
    for (int p = 0; p < count; ++p) {
        double sum = 0;
        const int from = std::max(0, c0 + p * band);
        const int to = std::min(bins, c0 + (p + 1) * band);
        for (int k = from; k < to; ++k)
            sum += power[k];
        out[p] = 10 * std::log10(std::max(sum, 1e-14));
    }
    step = band * m_binWidth;
    return static_cast<short>(count);
}
