// Fuzz target: stored jitter and pulse records taken apart and prepared for
// drawing as the windows do: the counts checked against the fixed layout, the
// spectrum resampled onto displays of several lengths, the oscillogram
// envelopes built, the pixels mapped; the pulse record through the gate, the
// mask fit, the amplitude step, the table rows and the result lines.
#include "JitterView.h"
#include "PulseView.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void Jitter(const std::uint8_t* data, std::size_t size) {
    // The record as it lies in a file: its own bytes, 4-byte aligned at best.
    std::vector<std::uint8_t> image(data, data + size);
    image.resize(std::max(size, sizeof(tagJitterResult)), 0);
    q5jitter::ShotView shot;
    if (!q5jitter::CheckShot(image.data(), size, shot))
        return;
    std::vector<double> x(std::size_t(shot.points)), y(std::size_t(shot.points));
    std::memcpy(x.data(), image.data() + offsetof(tagJitterResult, dFreqs), x.size() * sizeof(double));
    std::memcpy(y.data(), image.data() + offsetof(tagJitterResult, dValues), y.size() * sizeof(double));
    std::vector<int> index(std::size_t(shot.points));
    for (int length : {1, 2, 97, 211}) {
        std::vector<double> d(static_cast<std::size_t>(length));
        double start = 0, step = 0;
        q5jitter::PrepareSpectr(x.data(), y.data(), shot.points, length, index.data(), d.data(), start, step);
        for (double v : d)
            (void)q5jitter::SpectrumPixel(v, 120, 3);
    }
    std::vector<float> samples;
    q5jitter::SamplesToUI(*reinterpret_cast<const tagJitterResult*>(image.data()), shot.samples, samples);
    q5jitter::Envelopes env;
    env.Build(samples.data(), int(samples.size()), 61.3, 535);
    q5jitter::AmpStep amp;
    amp.Update(q5jitter::LargestAbs(env.upper.data(), int(env.upper.size())));
    for (std::size_t i = 0; i < env.lower.size(); ++i)
        (void)q5jitter::EnvelopePixel(env.lower[i], amp.step, 200);
    for (std::size_t i = 0; i < samples.size() && i < 600; ++i)
        (void)q5jitter::SamplePixel(samples[i], amp.step, 200);
    q5jitter::JtfAverage avg;
    (void)q5jitter::MakeReadouts(reinterpret_cast<const tagJitterResult*>(image.data()), true, 100, true, avg);
}

void Pulse(const std::uint8_t* data, std::size_t size) {
    tagADCPulseRecord rec{};
    std::memcpy(&rec, data, std::min(size, sizeof rec));
    double values[ADC_PULSE_POINTS];
    std::memcpy(values, reinterpret_cast<const std::uint8_t*>(&rec) + ADC_POINTS_MARK, sizeof values);
    (void)q5pulse::FindExtremes(reinterpret_cast<const std::int16_t*>(rec.usSamples), ADC_PULSE_SAMPLES);
    if (!q5pulse::PassesGate(rec.result, values))
        return;
    q5pulse::Fit fit;
    q5pulse::FitPulses(values, q5pulse::NominalAmplitude(rec.result), 1.0e6 / 81920, fit);
    q5pulse::AmpStep amp;
    amp.Update(q5pulse::StepAmplitude(rec.result));
    for (int r = 0; r < 39; ++r)
        (void)q5pulse::TableRow(r, 24.4, values, fit.shift[0]);
    (void)q5pulse::ResultLines(rec.result, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    // The first byte chooses the record kind.
    if (data[0] & 1)
        Pulse(data + 1, size - 1);
    else
        Jitter(data + 1, size - 1);
    return 0;
}
