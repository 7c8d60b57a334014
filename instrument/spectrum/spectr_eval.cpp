// CSpectrC evaluation: decides whether the last bin powers carry noise, an
// O.131 band, one or two sines or the 38-tone signal, and measures it.
#include "SpectrC.h"
#include "interpolate.h"
#include "../dsp/peak_ratio.h"

#include <algorithm>
#include <cmath>

namespace {

using yselin::Interpolate;

// Turns the power ratio of a neighbour to its peak into a distance from the peak in bins, between
// 0 and 0.5. Ratios beyond the table take its end values.
double OffsetOfRatio(double ratio) {
    static const struct Offsets {
        double v[65];
        Offsets() {
            for (int k = 0; k < 65; ++k)
                v[k] = k / 128.0;
        }
    } offsets;
    return Interpolate(ratio, kPeakRatio, offsets.v, kPeakTableSize);
}

// The floor turns zero power into -140 dB instead of minus infinity.
double Db(double x) {
    return 10 * std::log10(std::max(x, 1e-14));
}

// b / (b - t), or 0 when fewer than one bin is left.
double NoiseScale(int t, int b) {
    // Bins hidden under a tone cannot be measured for noise, so the rest is scaled up as if the
    // noise were evenly spread: t = 24 of b = 1588 gives 1588 / 1564 = 1.015.
    if (b >= 1 && b - t >= 1) return static_cast<double>(b) / (b - t);
    return 0.0;
}

bool Missing(double v) {
    return v == kSpectrMissing;
}

} // namespace

// Reading 0 outside the bins lets callers look at k - 1 and k + 1 without checking the edges.
double CSpectrC::P(int k) const {
    return k >= 0 && k < m_binCount ? m_power[k] : 0.0;
}

// The upper bound is exclusive, so adjoining ranges can share a bound without counting a bin
// twice; an empty or reversed range gives 0.
double CSpectrC::Sum(int lo, int hiExclusive) const {
    lo = std::max(lo, 0);
    hiExclusive = std::min<int>(hiExclusive, m_binCount);
    double s = 0;
    for (int k = lo; k < hiExclusive; ++k)
        s += m_power[k];
    return s;
}

double CSpectrC::WeightedSum(int lo, int hiExclusive) const {
    lo = std::max(lo, 0);
    hiExclusive = std::min<int>(hiExclusive, m_binCount);
    double s = 0;
    for (int k = lo; k < hiExclusive; ++k)
        s += m_power[k] * m_weights[k];
    return s;
}

double CSpectrC::PeakFrequency(int x) const {
    const double above = P(x + 1), below = P(x - 1), peak = P(x);
    double offset = 0;
    // The true frequency lies towards the stronger neighbour. A zero peak skips the division and
    // yields the bin's own frequency.
    if (peak > 0) offset = above > below ? OffsetOfRatio(above / peak) : -OffsetOfRatio(below / peak);
    return (x + offset) * m_binWidth;
}

// Noise of 300..3400 Hz outside the band [lo, hi), 3400 Hz included.
double CSpectrC::InBandNoise(int lo, int hi) const {
    return Sum(m_bin300, lo) + Sum(hi, m_bin3400 + 1);
}

// Needs Freq and Freq2 already set in r. On false r is unchanged and m_mttsCount stays 0, so the
// half-filled tone arrays are not handed out by GetMTTS.
bool CSpectrC::EvaluateMultiTone(tegE1VFCResult& r) {
    // Both peaks must lie within 3 Hz of a multiple of 100 Hz: 1998.5 passes, 1020 is 20 Hz off
    // and fails.
    for (double f : {r.Freq, r.Freq2})
        if (!(std::fabs(100 * static_cast<int>(f * 0.01 + 0.5) - f) < 3.0)) return false;
    // Bins per 100 Hz tone spacing: 4096 points give w = 51 and h = 25. With 1024 points h is 6
    // and the block is refused as too coarse.
    const int w = static_cast<int>(100 / m_binWidth + 0.5);
    const int h = w / 2;
    if (h < 9) return false;
    const double gapScale = NoiseScale(h, w);
    double snSum = 0, total = 0;
    for (int k = 0; k < 38; ++k) {
        const double f = 100.0 * (k + 1);
        m_mttsFreq[k] = f;
        // Worked out afresh for each tone, since stepping by the rounded w would drift away from
        // the true 51.2 bins.
        const int centre = static_cast<int>(f / m_binWidth + 0.5);
        const double pk = Sum(centre - h / 2, centre + h / 2);
        const double level = Db(pk);
        m_mttsRel[k] = -level;
        // The gap runs from the end of this tone's band to just before the next: with w = 51 and h
        // = 25 the tone takes centre - 12 to centre + 11, the gap centre + 12 to centre + 37.
        // gapScale brings its power up to the full spacing.
        const double gk = Sum(centre + h / 2, centre + h / 2 + (w - h));
        m_mttsSN[k] = level - Db(gk * gapScale);
        if (f >= 300 && f <= 3400) snSum += m_mttsSN[k];
        total += pk;
    }
    // 300 to 3400 Hz in steps of 100 Hz holds 32 tones.
    const double sn = snSum / 32;
    if (!(sn > 10)) return false;
    m_mttsCount = 38;
    // Taken before the loop changes the array. Afterwards the response is 0 dB at 1020 Hz and
    // positive where a tone is weaker.
    const double ref = Interpolate(1020.0, m_mttsFreq, m_mttsRel, 38);
    for (double& rel : m_mttsRel)
        rel -= ref;
    r.SN = sn;
    r.Level = Db(total);
    r.Atten = Missing(m_refLevel) ? kSpectrMissing : m_refLevel - r.Level;
    return true;
}

// Tries two sines, the multi-tone signal, the O.131 band and one sine in that order, then falls
// back to noise. Each needs more than 10 dB signal to noise; for two sines, O.131 and one sine,
// naming that kind in the call waives this limit.
short CSpectrC::Met_Sign(short kind) {
    tegE1VFCResult r;
    std::fill_n(&r.Freq, 13, kSpectrMissing);
    m_mttsCount = 0;
    const int c = m_halfBand;
    auto clamp = [this](int i) { return static_cast<int>(Spc_mW_lim(i)); };
    // Copies only the named fields, because r may still carry values from an attempt that was
    // turned down.
    auto keep = [&](short code, std::initializer_list<double tegE1VFCResult::*> fields) {
        tegE1VFCResult out;
        std::fill_n(&out.Freq, 13, kSpectrMissing);
        for (auto f : fields)
            out.*f = r.*f;
        m_result = out;
        return code;
    };

    // Peak.
    int peak = m_bin16;
    for (int k = m_bin16; k <= m_bin4000; ++k)
        if (P(k) > P(peak)) peak = k;
    const double pmax = P(peak);

    // Second peak.
    const double threshold = 0.1 * pmax;
    int second = -1;
    const int reach = std::max(m_bin3400 - peak, peak - m_bin300);
    auto qualifies = [&](int j) { return P(j) > threshold && P(j) > P(j - 1) && P(j) > P(j + 1); };
    // Searches outwards on both sides, so the nearest qualifying peak wins, not the strongest. It
    // must be a local maximum within 10 dB of the main peak; direct neighbours are skipped as part
    // of that peak.
    for (int i = 2; i <= reach && second < 0; ++i) {
        if (peak + i <= m_bin3400 && qualifies(peak + i)) second = peak + i;
        if (second < 0 && peak - i >= m_bin300 && qualifies(peak - i)) second = peak - i;
    }

    if (second >= 0) {
        const int R = std::min(peak, second), S = std::max(peak, second);
        r.Freq = PeakFrequency(R);
        r.Freq2 = PeakFrequency(S);
        m_lo1 = static_cast<short>(clamp(R - c));
        m_hi1 = static_cast<short>(clamp(R + c));
        m_lo2 = static_cast<short>(clamp(S - c));
        m_hi2 = static_cast<short>(clamp(S + c));
        if (m_lo2 < m_hi1) m_lo2 = static_cast<short>((m_lo2 + m_hi1) / 2);
        double noise = 0, tone1 = 0, tone2 = 0;
        for (int k = m_bin300; k < m_bin3400; ++k) {
            const double p = P(k);
            if (k < m_lo1)
                noise += p;
            else if (k < m_hi1)
                tone1 += p;
            else if (k < m_lo2)
                noise += p;
            else if (k < m_hi2)
                tone2 += p;
            else
                noise += p;
        }
        r.Level = Db(tone1);
        r.Level2 = Db(tone2);
        r.Noise = Db(noise * NoiseScale((m_hi1 - m_lo1) + (m_hi2 - m_lo2), m_bin3400 - m_bin300));
        r.SN = Db(tone1 + tone2) - r.Noise;
        if (r.SN > 10 || kind == kSignalTwoSines) {
            // Third-order product 2 * f1 - f2 in bins: peaks at 512 and 700 put it at 324. Outside
            // 300..3400 Hz A3 stays missing.
            const int I = 2 * R - S;
            if (I >= m_bin300 && I <= m_bin3400) r.A3 = r.Level - Db(Sum(clamp(I - c), clamp(I + c)));
            return keep(kSignalTwoSines, {&tegE1VFCResult::Freq, &tegE1VFCResult::Freq2,
                                          &tegE1VFCResult::Level, &tegE1VFCResult::Level2,
                                          &tegE1VFCResult::Noise, &tegE1VFCResult::SN, &tegE1VFCResult::A3});
        }
        // Reached when the two-sine reading is too noisy, as happens when the other tones of a
        // multi-tone signal count as noise.
        if (kind == 1 && EvaluateMultiTone(r))
            return keep(kSignalMultiTone,
                        {&tegE1VFCResult::Level, &tegE1VFCResult::Atten, &tegE1VFCResult::SN});
    }

    // O.131 band.
    if (peak >= m_bin350 && peak <= m_bin550) {
        int count = 0;
        for (int k = m_bin350; k <= m_bin550; ++k)
            if (P(k) > 0.25 * pmax) ++count;
        // A lone sine raises only a few bins to a quarter of the peak, whereas the band fills
        // many. At 512 points the range has just 14 bins, so the test cannot succeed there.
        if (count > 24) {
            const int lo = clamp(m_bin350 - c), hi = clamp(m_bin550 + c);
            m_lo1 = static_cast<short>(lo);
            m_hi1 = static_cast<short>(hi);
            r.Level = Db(Sum(lo, hi));
            r.Atten = Missing(m_refLevel) ? kSpectrMissing : m_refLevel - r.Level;
            r.Noise = Db(InBandNoise(lo, hi) * NoiseScale(hi - lo, m_bin3400 - m_bin300));
            r.SN = r.Level - r.Noise;
            if (r.SN > 10 || kind == kSignalO131)
                return keep(kSignalO131, {&tegE1VFCResult::Level, &tegE1VFCResult::Atten,
                                          &tegE1VFCResult::Noise, &tegE1VFCResult::SN});
        }
    }

    // One sine.
    if (peak >= m_bin300 && peak <= m_bin3400) {
        r.Freq = PeakFrequency(peak);
        r.FreqShift = Missing(m_refFreq) ? kSpectrMissing : m_refFreq - r.Freq;
        const int lo = clamp(peak - c), hi = clamp(peak + c);
        m_lo1 = static_cast<short>(lo);
        m_hi1 = static_cast<short>(hi);
        r.Level = Db(Sum(lo, hi));
        r.Atten = Missing(m_refLevel) ? kSpectrMissing : m_refLevel - r.Level;
        r.Noise = Db(InBandNoise(lo, hi) * NoiseScale(hi - lo, m_bin3400 - m_bin300));
        r.SN = r.Level - r.Noise;
        if (r.SN > 10 || kind == kSignalSine) {
            r.NoisePs = Db(WeightedSum(m_bin16, lo) + WeightedSum(hi, m_bin4000));
            r.SNPs = r.Level - r.NoisePs;
            r.A2 = r.A3 = r.A23 = kSpectrMissing;
            // Harmonics are measured only while they fall at or below 3400 Hz: A2 needs a tone up
            // to about 1700 Hz, A3 and A23 one up to about 1133 Hz. Otherwise they stay missing.
            if (2 * peak <= m_bin3400) {
                const double h2 = Sum(clamp(2 * peak - c), clamp(2 * peak + c));
                r.A2 = r.Level - Db(h2);
                if (3 * peak <= m_bin3400) {
                    const double h3 = Sum(clamp(3 * peak - c), clamp(3 * peak + c));
                    r.A3 = r.Level - Db(h3);
                    r.A23 = r.Level - Db(h2 + h3);
                }
            }
            return keep(kSignalSine, {&tegE1VFCResult::Freq, &tegE1VFCResult::FreqShift,
                                      &tegE1VFCResult::Level, &tegE1VFCResult::Atten, &tegE1VFCResult::Noise,
                                      &tegE1VFCResult::NoisePs, &tegE1VFCResult::SN, &tegE1VFCResult::SNPs,
                                      &tegE1VFCResult::A2, &tegE1VFCResult::A3, &tegE1VFCResult::A23});
        }
    }

    // Noise only.
    r.Noise = Db(Sum(m_bin300, m_bin3400 + 1));
    r.NoisePs = Db(WeightedSum(m_bin16, m_bin4000));
    return keep(kSignalNoise, {&tegE1VFCResult::Noise, &tegE1VFCResult::NoisePs});
}

// Evaluates the powers left by the last CalcSpectr, so it can be repeated with another kind.
// Without a set-up it returns code 0 together with the previous result.
short CSpectrC::GetResult(short kind, tegE1VFCResult& result) {
    short code = kSignalNone;
    if (m_power && m_n > 0) code = Met_Sign(kind);
    result = m_result;
    return code;
}

// Either pointer may be null; a given array must hold 38 values. The count is 0 unless the latest
// evaluation found the multi-tone signal.
int CSpectrC::GetMTTS(double* relResponse, double* toneSN) {
    for (int k = 0; k < m_mttsCount; ++k) {
        if (relResponse) relResponse[k] = m_mttsRel[k];
        if (toneSN) toneSN[k] = m_mttsSN[k];
    }
    return m_mttsCount;
}
