/*
 * Turns one jitter shot into the numbers and texts a window shows. CheckShot vets the counts of a
 * raw record before its arrays are read; the spectrum then goes through PrepareSpectr and
 * SpectrumPixel, the samples through SamplesToUI to SamplePixel or, with several samples per
 * column, through Envelopes to EnvelopePixel. One step, kept by AmpStep from the largest sample,
 * indexes the scale tables for drawing and labels alike. Nothing is remembered here between calls:
 * the envelopes, the step with its counter and the running average live in objects the caller
 * keeps.
 */
#include "JitterView.h"

#include "CL.h"
#include "DataD.h"
#include "ResultCaptions.h"

#include <platform/kernel.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace q5jitter {

// Must stay ascending: AmpStep compares a value with the neighbouring lower entries to decide on
// stepping down.
const double T[kSteps] = {0.1, 0.2, 0.4, 1, 2, 4, 10, 20, 40, 100, 200};
const double S[kSteps] = {0.2, 0.4, 0.8, 2, 4, 8, 20, 40, 80, 200, 400};
const double Z[kZooms] = {1, 2, 4, 10, 20, 40, 100, 200, 400, 1000, 2000, 4000};

namespace {

// A pixel from a value that may be out of any range: non-finite values give
// 0, others are held within a margin far beyond any painter.
int ToPixel(double v) {
    if (!std::isfinite(v))
        return 0;
    // Converting a double beyond the range of int is undefined, so the limit has to stay well
    // inside it.
    constexpr double kLimit = 1.0e7;
    return int(std::clamp(v, -kLimit, kLimit));
}

int ClampStep(int step) { return std::clamp(step, 0, kTopStep); }

CString ValueText(double v) {
    CString s;
    // The negated comparison catches NaN, plus infinity and the "no value" mark; isfinite adds
    // minus infinity.
    if (!(v < kNoValue) || !std::isfinite(v))
        s = u"=XXXX";
    else
        s.Format(u"=%5.3f", v);
    return s;
}

} // namespace

CString ReadDefaultKey(const char* key) {
    const CString file = CDataD::thDEF_INI_FILENAME(0), none;
    CString value;
    if (::GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES)
        CL::ReadFileString(key, &file, &none, value, false);
    return value;
}

void FillRecordList(CComboBox& list, int count, bool live, int selected) {
    if (!list.m_hWnd)
        return;
    list.ResetContent();
    if (count <= 0)
        return;
    if (live) {
        CString stop;
        CDataD::AddStopSymbol(stop);
        list.AddString(stop);
    }
    for (int i = 1; i <= count; ++i) {
        CString n;
        n.Format(u"%d", i);
        list.AddString(n);
    }
    // With the stop mark in front, index n is record n; without it, index 0 is record 1. A
    // negative selection falls back to the first entry.
    list.SetCurSel(std::max(selected, 0));
}

int StepOf(double amplitude) { return std::min(CDataD::GetAmpNumber_SG_J(amplitude), kTopStep); }

bool CheckShot(const void* rec, std::size_t size, ShotView& out) {
    // Cleared first, so a refused record leaves rec null. On success rec points into the caller's
    // buffer, which must outlive the view.
    out = ShotView{};
    if (!rec || size < offsetof(tagJitterResult, dValues))
        return false;
    const auto* r = static_cast<const tagJitterResult*>(rec);
    const int points = r->iPoints;
    const int samples = r->iSamples;
    if (points < 1 || points > JITTER_POINTS || samples < 0 || samples > JITTER_SAMPLES)
        return false;
    // The spectrum lies at the fixed offsets 96 and 3008, the samples from 5920.
    const std::size_t need = offsetof(tagJitterResult, sSamples) + std::size_t(samples) * sizeof(SHORT);
    // The samples come last, so this bound covers the spectrum arrays too. With 100 samples 5920 +
    // 200 = 6120 bytes are enough; the record need not have its full size.
    if (size < need)
        return false;
    out.rec = r;
    out.points = points;
    out.samples = samples;
    return true;
}

bool PrepareSpectr(const double* x, const double* y, int points, int length, int* index, double* d, double& start,
                   double& step) {
    if (length < 1 || !d)
        return false;
    // Blank before the remaining checks, so a refused abscissa shows an empty spectrum and not the
    // previous one.
    std::fill(d, d + length, 0.0);
    if (length < 2 || points < 2 || !x || !y || !index)
        return false;
    for (int i = 0; i < points; ++i) {
        if (!std::isfinite(x[i]) || (i > 0 && !(x[i] > x[i - 1])))
            return false;
    }
    const double s0 = x[0];
    // Spreads the points so that the first lands on display point 0 and the last on length - 1.
    const double st = (x[points - 1] - x[0]) / (length - 1);
    if (!(st > 0.0) || !std::isfinite(st))
        return false;
    start = s0;
    step = st;
    const auto value = [&](int i) { return std::isfinite(y[i]) ? y[i] : 0.0; };
    for (int i = 0; i < points; ++i) {
        const double at = (x[i] - s0) / st + 0.5;
        index[i] = at >= double(length) ? length : int(at);
        if (index[i] < length)
            d[index[i]] = std::max(d[index[i]], value(i));
    }
    d[0] = value(0);
    int r = 1;
    // Fills gaps from the left: each step covers 1/(g + 1) of the way left to the next record
    // point. With points at 1 (value 20) and 4 (value 50), d[2] = (50 + 2 x 20) / 3 = 30 and d[3]
    // = (50 + 30) / 2 = 40.
    for (int j = 1; j < length; ++j) {
        if (r < points && index[r] > j) {
            const int g = index[r] - j;
            d[j] = (value(r) + g * d[j - 1]) / (g + 1);
        } else {
            while (r < points && index[r] <= j) {
                d[j] = std::max(d[j], value(r));
                ++r;
            }
        }
    }
    return true;
}

int SpectrumPixel(double value, int height, int step) {
    return ToPixel(value * height / S[ClampStep(step)] + 0.5);
}

void SpectrumLabels(int step, CString labels[6]) {
    labels[0].Empty();
    const double full = S[ClampStep(step)];
    for (int i = 1; i <= 5; ++i) {
        const double v = i * full * 0.2001;
        const int decimals = v < 9.99 ? 2 : v < 99.9 ? 1 : 0;
        CString format;
        // Builds the format itself, such as "%4.2f". A full scale of 20 gives 4.00, 8.00, 12.0,
        // 16.0 and 20.0.
        format.Format(u"%%4.%df", decimals);
        labels[i].Format(LPCTSTR(format), v);
    }
}

void SignalLabels(int step, CString labels[5]) {
    const double a = T[ClampStep(step)];
    const auto number = [](double v) {
        CString s;
        if (v < 0.1)
            s.Format(u"%3.2f", v);
        else if (v < 9.99)
            s.Format(u"%3.1f", v);
        else
            s.Format(u"%3.0f", v);
        return s;
    };
    labels[0] = u"-" + number(a);
    labels[1] = u"-" + number(a / 2);
    labels[3] = u"+" + number(a / 2);
    labels[4] = u"+" + number(a);
}

void SamplesToUI(const tagJitterResult& rec, int samples, std::vector<float>& out) {
    samples = std::clamp(samples, 0, JITTER_SAMPLES);
    out.resize(std::size_t(samples));
    // A non-finite scale or offset counts as 0, so the samples stay finite for the drawing.
    const double scale = std::isfinite(rec.dScale) ? rec.dScale : 0.0;
    const double offset = std::isfinite(rec.dOffset) ? rec.dOffset : 0.0;
    for (int k = 0; k < samples; ++k)
        out[std::size_t(k)] = float(rec.sSamples[k] * scale + offset);
}

void Envelopes::Build(const float* samples, int count, double s, int columns) {
    if (s != perColumn)
        Clear();
    perColumn = s;
    if (!(s > 1.0) || !samples || count < 1 || columns < 1 || !std::isfinite(s))
        return;
    // Only a change of s discards the old envelopes. After new samples at the same s the caller
    // must call Clear() first, or the old shot stays.
    if (Ready())
        return;
    lower.assign(std::size_t(columns), 0.0f);
    upper.assign(std::size_t(columns), 0.0f);
    int c = 0;
    lower[0] = upper[0] = samples[0];
    for (int k = 1; k < count; ++k) {
        // Column c holds the samples from c x s up to (c + 1) x s. At s = 2.5 column 0 takes
        // samples 0 to 2, column 1 takes 3 and 4. As s > 1, one sample never has to advance two
        // columns. Columns beyond the last sample stay 0.
        if (k >= (c + 1) * s) {
            if (c + 1 >= columns)
                break;
            ++c;
            lower[std::size_t(c)] = upper[std::size_t(c)] = samples[k];
            continue;
        }
        lower[std::size_t(c)] = std::min(lower[std::size_t(c)], samples[k]);
        upper[std::size_t(c)] = std::max(upper[std::size_t(c)], samples[k]);
    }
}

CString SpectrumCursorText(double value, double start, double step, int index) {
    CString text;
    text.Format(u"%8.3f(%d)", value, int(std::pow(10.0, start + index * step) + 0.5));
    return text;
}

CString SampleCursorText(double value, double ms) {
    CString text;
    text.Format(u" %8.3f(%6.3f)", value, ms);
    return text;
}

CString EnvelopeCursorText(double lower, double upper, double ms) {
    CString text;
    text.Format(u"%7.3f%c%7.3f(%6.3fмс)", lower, int(247), upper, ms);
    return text;
}

double LargestAbs(const float* values, int count) {
    double e = 0.0;
    for (int i = 0; i < count; ++i) {
        const double v = std::fabs(double(values[i]));
        if (v > e) // NaN never wins
            e = v;
    }
    return e;
}

void AmpStep::Update(double e) {
    // Silence or a non-finite value leaves both step and counter as they are.
    if (!(e > 0.0) || !std::isfinite(e))
        return;
    step = ClampStep(step);
    const int g = step;
    const int f = StepOf(e);
    // Example: at step 4 (T = 2) a value of 2.5 jumps to step 5, whose 0.9 x 4 = 3.6 holds it.
    if (e >= T[g] || std::abs(g - f) >= 3) {
        step = std::max(f, floor);
        counter = 0;
        return;
    }
    // Besides holding the floor, this keeps T[g - 1] inside the table as long as the floor is not
    // negative.
    if (g <= floor)
        return;
    // At step 5 with floor 3, a value of 1.3 lies below 0.7 x 2 and adds 1, so the third such
    // update steps down. A value of 0.6 is also below 0.7 x 1, adds 3 and steps down at once.
    if (e < 0.7 * T[g - 1]) {
        counter += 1;
        if (g > floor + 1 && e < 0.7 * T[g - 2])
            counter += 2;
        if (g > floor + 2 && e < 0.7 * T[g - 3])
            counter += 2;
    } else {
        // One value that is not small enough breaks the run, so a fluctuating signal does not make
        // the scale flicker.
        counter = 0;
    }
    if (counter >= 3) {
        step -= 1;
        counter -= 3;
    }
}

// Maps -A to 0, zero to mid-height and +A to the full height: 0.5 at A = 1 and height 200 gives
// 150, the same as EnvelopePixel.
int SamplePixel(float value, int step, int height) {
    const float a = float(T[ClampStep(step)]);
    return ToPixel(double((value / a + 1.0f) * float(height) * 0.5f));
}

int EnvelopePixel(float value, int step, int height) {
    const float a = float(T[ClampStep(step)]);
    const double v = double(-0.5f * value * float(height) / a);
    return height / 2 - ToPixel(v);
}

double JtfAverage::Add(double jitter, double shotFrequency) {
    // Fractions are dropped before comparing, so 1000.2 and 1000.9 Hz share one average while
    // 1001.0 starts another.
    const double whole = std::isfinite(shotFrequency) ? std::trunc(shotFrequency) : 0.0;
    if (whole != frequency) {
        sum = 0.0;
        count = 0;
        frequency = whole;
    }
    sum += jitter;
    count += 1;
    return count >= 2 ? sum / count : jitter;
}

Readouts MakeReadouts(const tagJitterResult* rec, bool liveJtf, std::uint32_t generator, bool fullView,
                      JtfAverage& average, bool newShot) {
    Readouts out;
    const CString capJitter(GetResultCaption(liveJtf ? 17 : 13));
    const CString capBand1(GetResultCaption(15)), capBand2(GetResultCaption(16)), capFreq(GetResultCaption(14));
    if (!rec) {
        out.jitter = capJitter + ValueText(kNoValue);
        out.band1 = capBand1;
        out.band2 = capBand2;
        out.frequency = capFreq;
        return out;
    }
    double v = rec->dJitter;
    // Each call with newShot set counts the shot again, so a mere repaint of the same shot must
    // pass false.
    if (liveJtf && newShot)
        v = average.Add(rec->dJitter, rec->dMaxHz);
    out.jitter = capJitter + ValueText(v);
    out.band1 = capBand1 + ValueText(rec->dJitterBand1);
    out.band2 = capBand2 + ValueText(rec->dJitterBand2);
    const double f = rec->dMaxHz;
    CString ft;
    if (!std::isfinite(f) || !(f < kNoValue))
        ft = u"=XXXX";
    else if (f >= 10000)
        ft.Format(u"=%4.0f", f);
    else
        ft.Format(u"=%3.1f", f);
    out.frequency = capFreq + ft;
    // Live JTF replaces the band and frequency texts set above; only the jitter text, now holding
    // the average, is kept.
    if (liveJtf) {
        out.band2.Format(u"Размах,ЕИ=%4.2f", generator * 0.01);
        // Jitter is brought to hundredths of UI like the generator value: 0.5 UI against 100 gives
        // 20 x log10(0.5) = -6.02 dB. A zero generator or non-positive jitter has no logarithm to
        // show and ends as XXXX.
        const double db = generator != 0 && v > 0 && std::isfinite(v) ? 20.0 * std::log10(v * 100.0 / generator) : NAN;
        if (std::isfinite(db))
            out.band1.Format(u"JTF,дБ=%4.2f", db);
        else
            out.band1 = u"JTF,дБ=XXXX";
        const double hz = std::isfinite(f) ? std::clamp(f + 0.5, -2.0e9, 2.0e9) : 0.0;
        out.frequency.Format(u"Частота,Гц=%d", int(hz));
        if (fullView)
            out.average = ValueText(rec->dJitter) + [&] {
                CString n;
                n.Format(u" | %d", average.count);
                return n;
            }();
    }
    return out;
}

} // namespace q5jitter
