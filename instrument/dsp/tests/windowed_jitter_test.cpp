// The peak-to-peak jitter over the two sliding windows (12.6 ms and about
// 13 µs) on phase signals of known shape. Without a band filter (a field rate
// the filter table does not hold) the phase signal reaches the windows as it
// is, one sample per microsecond, so each answer follows from the signal's
// shape and the window lengths: 12,600 samples, and 13.03889 samples (13 and a
// fraction 0.03889, the window's last value interpolated).
#include "ondrel_internal.h"
#include "ondrel_results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr double kUnfilteredFs = 1000.0;  // kHz: no filter, no decimation
constexpr double kCountsPerUi = 64.0;
constexpr double kSixtyFourthsFc = 2048.0 * kCountsPerUi;  // 1/64 UI per count
// The oscillogram's 1/200 UI resolution, on two samples.
constexpr double kQuantum = 0.01;

// A phase signal in 1/64 UI, built piece by piece.
class Phase {
public:
    explicit Phase(int samples) : m_samples(samples) {}
    // Holds the present value up to sample `until`.
    Phase& HoldTo(int until) {
        while (int(m_y.size()) < until)
            m_y.push_back(m_value);
        return *this;
    }
    // Moves to `target` by `step` counts a sample (the step at most 32, half
    // a UI, so that the phase is never unwrapped).
    Phase& RampTo(int target, int step) {
        while (m_value != target) {
            m_value += m_value < target ? std::min(step, target - m_value) : -std::min(step, m_value - target);
            m_y.push_back(m_value);
        }
        return *this;
    }
    // The increments, one 16-bit field a word.
    std::vector<unsigned short> Words() {
        HoldTo(m_samples);
        std::vector<unsigned short> out;
        int previous = 0;
        for (int y : m_y) {
            out.push_back(static_cast<unsigned short>(y - previous));
            previous = y;
        }
        return out;
    }

private:
    int m_samples;
    int m_value = 0;
    std::vector<int> m_y;
};

struct WindowCase {
    const char* name;
    int samples;
    std::vector<unsigned short> words;
    double total, window1, window2;  // UI
};

TEST(OndrelWindowedJitter, PeakToPeakOverEachWindowOnSignalsOfKnownShape) {
    const double w2 = 13.038888888888888 - 1.0;  // the span of window 2 in samples
    // Before each step the phase rises slowly: there each window's minimum
    // is its first sample, so the windows move on one sample at a time and
    // whichever window holds the step is scanned (over a flat stretch the
    // extremes stand at a window's end and the next window starts after it).
    WindowCase cases[] = {
        // +1 UI in two samples, then four samples later -2 UI in four.
        {"a step followed by a larger opposite step", 32768,
         Phase(32768).HoldTo(10000).RampTo(100, 1).RampTo(164, 32).RampTo(168, 1).RampTo(40, 32).Words(),
         168 / kCountsPerUi, 168 / kCountsPerUi, 128 / kCountsPerUi},
        // Half a UI a sample for 30 samples: window 2 holds 12.03889 of them.
        {"a steep ramp longer than window 2", 32768,
         Phase(32768).HoldTo(10000).RampTo(960, 32).Words(), 15.0, 15.0, 0.5 * w2},
        // 1/64 UI a sample for 20,000 samples: window 1 holds 12,599 steps.
        {"a slow ramp across window 1", 32768,
         Phase(32768).HoldTo(5000).RampTo(20000, 1).Words(), 20000 / kCountsPerUi, 12599 / kCountsPerUi,
         w2 / kCountsPerUi},
        // 2,048 samples, shorter than window 1: it covers the block from its
        // 20th sample; the dip of the first ten samples never counts. Up to
        // 5 UI, then down to -2 UI at half a UI a sample.
        {"a block shorter than window 1", 2048,
         Phase(2048).RampTo(-160, 32).RampTo(0, 32).HoldTo(500).RampTo(320, 1).RampTo(-128, 32).Words(), 7.0, 7.0,
         0.5 * w2},
    };
    for (WindowCase& c : cases) {
        ASSERT_EQ(c.words.size(), std::size_t(c.samples)) << c.name;
        ASSERT_EQ(E1m_PHJ_Set(kUnfilteredFs, kSixtyFourthsFc, 0, 0, c.samples, 16), 1) << c.name;
        ASSERT_EQ(E1m_PHJ(c.words.data(), 0.0, 0.0, 0), 4) << c.name;
        Val* v = ondrel_test::Results();
        ASSERT_EQ(v[kPHJ_tct_us].n, c.samples) << c.name;
        EXPECT_NEAR(*v[kPHJitter_tct].y, c.total, kQuantum) << c.name;
        EXPECT_NEAR(*v[kPHJ20Hz_tct].y, c.window1, kQuantum) << c.name;
        EXPECT_NEAR(*v[kPHJ18kHz_tct].y, c.window2, kQuantum) << c.name;
    }
}

} // namespace
