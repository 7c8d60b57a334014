// Crafted voice-channel records holding a stored speech-quality test, laid
// out as the instrument writes them: the 28-byte prefix, the 128-byte head,
// then the parts at the offsets the head's counts give.
#pragma once

#include "P862TestData.h"
#include "PM_pesq.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace p862test {

struct TestSpec {
    std::int32_t second = 30;
    float lq = 3.5f, mos = 3.75f;
    float histStep = 2.0f;
    const char* sample = "male1";
    std::vector<float> freq = std::vector<float>(128, P862_NO_VALUE);
    std::vector<float> hist = std::vector<float>(251, P862_NO_VALUE);
    std::vector<BYTE> marks;
    std::vector<float> delay;
    std::vector<std::int16_t> reference, received;
    // Counts written to the head instead of the parts' sizes (when not -2).
    int countA = -2, countB = -2, countC = -2, countD = -2, countE = -2, countFlags = -2;
};

inline std::vector<BYTE> BuildRecord(const TestSpec& s) {
    std::vector<BYTE> rec(std::size_t(P862_RECORD_SIZE), 0);
    const std::int32_t number = 1;
    std::memcpy(rec.data(), &number, 4);
    const SYSTEMTIME st{2026, 12, 2, 15, 10, 20, 30, 0};
    std::memcpy(rec.data() + 4, &st, sizeof st);
    std::memcpy(rec.data() + 20, &s.second, 4);
    tagP862_RESULT h{};
    h.fLQ = s.lq;
    h.fMOS = s.mos;
    std::strncpy(h.szRef, s.sample, sizeof h.szRef - 1);
    h.fHistStep = s.histStep;
    h.iCountA = int(s.freq.size());
    h.iCountB = int(s.delay.size());
    h.iCountC = int(s.hist.size());
    h.iCountD = int(s.reference.size());
    h.iCountE = int(s.received.size());
    h.iFlagLength = int(s.marks.size());
    CPM_pesq::SetP862ResultOffsets(h);
    BYTE* r = rec.data() + P862_RECORD_PREFIX;
    auto put = [&](std::uint32_t at, const void* data, std::size_t bytes) {
        if (bytes && at + bytes <= std::size_t(P862_RECORD_SIZE - P862_RECORD_PREFIX))
            std::memcpy(r + at, data, bytes);
    };
    put(h.pA, s.freq.data(), 4 * s.freq.size());
    put(h.pB, s.delay.data(), 4 * s.delay.size());
    put(h.pC, s.hist.data(), 4 * s.hist.size());
    put(h.pD, s.reference.data(), 2 * s.reference.size());
    put(h.pE, s.received.data(), 2 * s.received.size());
    put(h.pFlags, s.marks.data(), s.marks.size());
    auto over = [](int& field, int value) {
        if (value != -2) field = value;
    };
    over(h.iCountA, s.countA);
    over(h.iCountB, s.countB);
    over(h.iCountC, s.countC);
    over(h.iCountD, s.countD);
    over(h.iCountE, s.countE);
    over(h.iFlagLength, s.countFlags);
    std::memcpy(r, &h, sizeof h);
    return rec;
}

// A test of n frames: a delay ramp, losses and errors at a few frames, a
// falling frequency response and a bell of a histogram.
inline TestSpec TypicalSpec(int frames = 600) {
    TestSpec s;
    for (int i = 0; i < 128; ++i)
        s.freq[std::size_t(i)] = float(5.0 - i * 0.1);
    for (int i = 100; i <= 150; ++i)
        s.hist[std::size_t(i)] = float(50.0 - 2.0 * std::abs(i - 125));
    s.marks.assign(std::size_t(frames), 0);
    for (auto [at, mark] : {std::pair<int, BYTE>{10, 1}, {11, 2}, {300, 3}})
        if (at < frames) s.marks[std::size_t(at)] = mark;
    s.delay.resize(std::size_t(frames));
    for (int i = 0; i < frames; ++i)
        s.delay[std::size_t(i)] = float(10.0 + (i % 50) * 0.5);
    if (frames > 5) s.delay[5] = P862_NO_VALUE;
    s.reference.assign(std::size_t(frames / 2), 0);
    s.received.assign(std::size_t(frames / 2), 0);
    for (int i = 0; i < frames / 2; ++i) {
        s.reference[std::size_t(i)] = std::int16_t(6000 + (i % 20) * 100);
        s.received[std::size_t(i)] = std::int16_t(5500 + (i % 25) * 100);
    }
    return s;
}

} // namespace p862test
