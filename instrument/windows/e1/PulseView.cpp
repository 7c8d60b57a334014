/*
 * Turns pulse results and raw sample blocks into the figures, texts and files of the pulse window.
 * PassesGate decides whether a result can be fitted; its two attenuations then give the nominal
 * amplitude that scales the mask in FitPulses and the amplitude that drives AmpStep. Table rows
 * read the pulse values through ValueAt, moved by a shift. The oscillogram functions work on the
 * samples themselves and share one volt scale. CPulseDump keeps state from block to block: Arm
 * sets a countdown, and Add makes the file, fills it and counts down.
 */
#include "PulseView.h"

#include "Address.h"
#include "CL.h"
#include "DataD.h"
#include "MaskTemplate.h"
#include "ResultCaptions.h"

#include <platform/kernel.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace q5pulse {

const double kAmpStep[kAmpSteps] = {1, 2, 3, 4, 5, 6, 7, 8};

namespace {

constexpr int kFirstCode = 20;
constexpr int kBalanceCode = 30;
// Blocks beyond which a dump's length cannot be mapped (2 GB).
constexpr int kMaxBlocks = int(0x7FFFFFFF / kBlockBytes);

// Voltage ratio for an attenuation in dB: 0 dB gives 1, 20 dB gives 0.1.
double Loss(double attenuation) { return std::pow(10.0, -0.05 * attenuation); }

} // namespace

// Strict comparisons keep the first index when an extreme value repeats. A null or empty block
// returns the zeroed default.
BlockExtremes FindExtremes(const std::int16_t* samples, int count) {
    BlockExtremes e;
    if (!samples || count < 1)
        return e;
    e.max = e.min = samples[0];
    for (int i = 1; i < count; ++i) {
        if (samples[i] > e.max) {
            e.max = samples[i];
            e.maxAt = i;
        }
        if (samples[i] < e.min) {
            e.min = samples[i];
            e.minAt = i;
        }
    }
    return e;
}

// Code 20 is parameter 0, so code 30 reads parameter 10. A code outside the table gives 0.0 and
// does not touch the array.
double Param(const tagADCResult& result, int code) {
    const int k = code - kFirstCode;
    return k >= 0 && k < ADC_PULSE_PARAMS ? ADCParam(result, k) : 0.0;
}

bool PassesGate(const tagADCResult& result, const double* values) {
    // The negated comparison also turns away a NaN balance.
    if (result.iPoints != ADC_PULSE_POINTS || !(Param(result, kBalanceCode) < 100.0) ||
        ADCPointsMark(&result) == 0 || !values)
        return false;
    if (!std::isfinite(Param(result, 22)) || !std::isfinite(Param(result, 23)))
        return false;
    for (int i = 0; i < ADC_PULSE_POINTS; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// Each attenuation scales 3 V and the two are averaged: 0 dB on both gives 3.0 V, 6 dB on both
// about 1.50 V.
double NominalAmplitude(const tagADCResult& result) {
    return (3.0 * Loss(Param(result, 22)) + 3.0 * Loss(Param(result, 23))) / 2;
}

double StepAmplitude(const tagADCResult& result) {
    return 3.6 * (Loss(Param(result, 22)) + Loss(Param(result, 23))) / 2;
}

// Needs 80 values and a non-zero period, whose reciprocal is the number of samples per ns given to
// the mask.
void FitPulses(const double* values, double nominal, double periodNs, Fit& fit) {
    CMaskTemplate mask;
    mask.InitMemoPs(INT_MAX, INT_MAX);
    mask.SetDataPs(nominal, 1.0 / periodNs, 0.0, 20.0, nullptr, nullptr);
    for (int p = 0; p < 2; ++p) {
        // Set again for each pulse, so that a shift from an earlier block does not carry over.
        fit.shift[p] = -0.5;
        fit.inMask[p] = mask.PolylineInMaskRange(values + p * kPointsPerPulse, kPointsPerPulse, p == 0 ? 1 : -1,
                                                 fit.shift[p], 1.5, 10)
                            ? 1
                            : 0;
    }
}

// Goes up at once but down slowly, so the scale does not flicker. At step 4 (5 V), 3.5 V is below
// 0.9 x 4 = 3.6 and counts 1, so three such values in a row lead to step 3. 2.5 V is also below
// 0.9 x 3 = 2.7, counts 3 and steps down at once, by one step. A value above the threshold clears
// the count; a zero, negative or non-finite one changes nothing.
void AmpStep::Update(double v) {
    if (!(v > 0.0) || !std::isfinite(v))
        return;
    step = std::clamp(step, 0, kAmpSteps - 1);
    if (v >= kAmpStep[step]) {
        // Above 7.2 V the data core finds no step: the top one stays.
        step = std::min(CDataD::GetAmpNumber_PS(v), kAmpSteps - 1);
        count = 0;
        return;
    }
    if (step == 0)
        return;
    if (v < 0.9 * kAmpStep[step - 1]) {
        count += 1;
        if (step > 1 && v < 0.9 * kAmpStep[step - 2])
            count += 2;
    } else {
        count = 0;
    }
    if (count >= 3) {
        step -= 1;
        count = 0;
    }
}

double ValueAt(const double* values, int count, double position) {
    if (!values || count < 1)
        return 0.0;
    // Negated so that a NaN position ends here too, before the cast to int.
    if (!(position > 0.0))
        return values[0];
    if (position >= count - 1)
        return values[count - 1];
    // The checks above leave position below count - 1, so i + 1 is a valid index. Position 3.25
    // between 1.0 and 2.0 gives 1.25.
    const int i = int(position);
    const double f = position - i;
    return values[i] + (values[i + 1] - values[i]) * f;
}

// The time stays on the sample grid while the value is read shifted: with shift -0.5, row 0 shows
// position 0.5, and row 39 asks for 39.5, where ValueAt holds the last value.
CString TableRow(int row, double periodNs, const double* values, double shift) {
    CString s;
    s.Format(u"%5.1f      %7.2f", row * periodNs, ValueAt(values, kPointsPerPulse, row - shift));
    return s;
}

std::vector<CString> ResultLines(const tagADCResult& result, bool landscape) {
    static const int kLandscape[] = {30, 31, 32, 20, 24, 26, 28, 25, 21, 27, 29};
    static const int kPortrait[] = {20, 21, 30, 24, 25, 31, 26, 27, 32, 28, 29};
    std::vector<CString> lines;
    CString first;
    first.Format(u"Затухание,дБ=   %4.1f", (Param(result, 22) + Param(result, 23)) / 2);
    lines.push_back(first);
    const int width = first.GetLength();
    for (int code : landscape ? kLandscape : kPortrait) {
        const bool twoPlaces = code <= 21 || code >= 30;
        CString value;
        value.Format(twoPlaces ? u" %4.2f" : u" %4.1f", Param(result, code));
        CString line = CString(GetResultCaption(code)) + u"=" + value;
        // Blanks after "=" so that the line is as long as the first one.
        CL::SetStrLength(line, width, u'=');
        lines.push_back(line);
    }
    if (result.iOverload)
        lines.push_back(CString(u"Перегрузка!"));
    return lines;
}

const char16_t* TableHeader(int pulse) { return pulse == 0 ? u"  нс        ПИ, В" : u"  нс        ОИ, В"; }

CString PulseCursorText(int count, const double values[2], const double timesNs[2]) {
    CString s;
    if (count < 2) {
        s.Format(u"%5.2f(%5.1f)", values[0], timesNs[0]);
        return s;
    }
    // The earlier time is printed first: with 300 and 120 ns the second pair leads.
    const int l = timesNs[1] < timesNs[0] ? 1 : 0;
    s.Format(u"%5.2f(%5.1f)  %5.2f(%5.1f)", values[l], timesNs[l], values[1 - l], timesNs[1 - l]);
    return s;
}

// Level 2048 is zero and one count is 3 mV at 0 dB, so 4096 gives 6.144 V, the full scale in
// SignalLabels. A gain code of 20 multiplies both by 10.
double SampleVolts(double level, int gainCode) {
    return (level - 2048.0) * std::pow(10.0, gainCode / 20.0) * 0.003;
}

CString SignalCursorText(int count, const double volts[2], const double timesUs[2]) {
    CString s;
    if (count < 2) {
        s.Format(u" %5.2f(%.3f)", volts[0], timesUs[0]);
        return s;
    }
    s.Format(u" %5.2f(%.3f)   %5.2f(%.3f)  %5.2f/%.3f", volts[0], timesUs[0], volts[1], timesUs[1],
             std::fabs(volts[1] - volts[0]), std::fabs(timesUs[1] - timesUs[0]));
    return s;
}

void SignalLabels(int gainCode, CString labels[5]) {
    const double full = 6.144 * std::pow(10.0, gainCode / 20.0);
    labels[0].Format(u"-%4.2f", full);
    labels[1].Format(u"-%4.2f", full / 2);
    labels[2] = u"  0";
    labels[3].Format(u"%4.2f", full / 2);
    labels[4].Format(u"%4.2f", full);
}

// Neighbouring columns share their boundary sample, which keeps the trace connected. With first 0
// and 2.5 samples per column, column 0 covers sample 0, column 1 samples 0 to 2, column 2 samples
// 2 to 5. Columns past the end of the block stay 0 and are not counted in the result.
int SignalColumns(const std::int16_t* samples, int first, int columns, double perColumn, int height,
                  std::vector<int>& lower, std::vector<int>& upper) {
    lower.assign(std::size_t(std::max(columns, 0)), 0);
    upper.assign(std::size_t(std::max(columns, 0)), 0);
    if (!samples || first < 0 || first >= ADC_PULSE_SAMPLES)
        return 0;
    int n = 0;
    int from = first;
    for (int i = 0; i < columns; ++i) {
        const double end = first + i * perColumn;
        const int to = end < ADC_PULSE_SAMPLES ? int(end) : ADC_PULSE_SAMPLES;
        if (from >= ADC_PULSE_SAMPLES)
            break;
        int lo = INT_MAX, hi = INT_MIN;
        for (int k = from; k <= std::min(to, ADC_PULSE_SAMPLES - 1); ++k) {
            const int y = int(std::int64_t(samples[k]) * height / 4096);
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
        lower[std::size_t(i)] = lo;
        upper[std::size_t(i)] = hi;
        from = std::max(from, to);
        ++n;
    }
    return n;
}

// ---- Raw dump ---------------------------------------------------------------------

void CPulseDump::Arm() {
    if (m_nLength < 1)
        return;
    Close();
    // A length beyond any mapping still counts down without overflow; the
    // file is refused when it is made.
    m_nCountdown = std::min(m_nLength, kMaxBlocks) + 1;
}

void CPulseDump::Close() {
    // If unmapping fails the view is kept, so Open still reports it and a later Close tries again.
    if (m_pView && !::UnmapViewOfFile(m_pView)) {
        CL::MyFormatMessage(::GetLastError(), u"UnmapView");
        return;
    }
    m_pView = nullptr;
    m_nOffset = 0;
}

bool CPulseDump::Create() {
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    CString day, time;
    day.Format(u"%d_%.2d_%.2d", int(st.wYear), int(st.wMonth), int(st.wDay));
    time.Format(u"%.2d_%.2d_%.2d.dat", int(st.wHour), int(st.wMinute), int(st.wSecond));
    const long long bytes = (long long)m_nLength * (long long)kBlockBytes;
    if (bytes > 0x7FFFFFFFLL) {
        CL::MyFormatMessage(ERROR_NOT_ENOUGH_MEMORY, u"ADCMapping");
        return false;
    }
    const CString folder = CAddress::KORVANE_FOLDER() + u"\\ADC\\" + day;
    CL::MyCreateDirectory(folder + u"\\");
    m_Path = folder + u"\\" + time;
    ::SetLastError(0);
    void* view = CL::GetFileMappingForWrite(&m_Path, DWORD(bytes), u"ADCMapping", CL::NO_MEM_CHECK);
    if (!view) {
        // The last error was cleared before the call, so 0 here means the system left no code and
        // a general one is shown.
        const DWORD code = ::GetLastError();
        CL::MyFormatMessage(code ? code : ERROR_OPEN_FAILED, u"ADCMapping");
        return false;
    }
    m_pView = static_cast<BYTE*>(view);
    // Blocks that do not arrive before the dump is closed stay zero in the file.
    std::memset(m_pView, 0, std::size_t(bytes));
    m_nOffset = 0;
    return true;
}

// With length 3 the countdown starts at 4: the first block makes the file and is skipped, the next
// three land at offsets 0, 4096 and 8192. At 0 further blocks are ignored, but the file stays
// mapped until Close.
void CPulseDump::Add(const void* block) {
    if (m_nCountdown < 1 || !block)
        return;
    if (!m_pView && !Create()) {
        m_nCountdown = 0; // the dump stops; the window goes on
        return;
    }
    if (m_nCountdown > std::min(m_nLength, kMaxBlocks)) {
        --m_nCountdown;
        return;
    }
    if (std::size_t(m_nOffset) + kBlockBytes <= std::size_t(m_nLength) * kBlockBytes) {
        std::memcpy(m_pView + m_nOffset, block, kBlockBytes);
        m_nOffset += int(kBlockBytes);
    }
    --m_nCountdown;
}

} // namespace q5pulse
