// Repeatable test values for a channel, read from a numbered test file of
// the instrument folder, optionally varied by a small pseudo-random source.
#pragma once

#include <platform/wintypes.h>

// Pseudo-random source: n = (27 x1 + 13 x2) mod modulus.
class CStrobeGenerator {
public:
    CStrobeGenerator(UINT modulus, UINT seed1, UINT seed2);

    UINT GetX1() const { return m_x1; }
    UINT GetX2() const { return m_x2; }

    // One step; returns the new value.
    UINT Step();
    // One step smoothed with weight w (0..128) against the last value:
    // (n (128 - w) + w x1) / 128 is stored and returned.
    UINT StepSmoothed(UINT weight);
    // Mean of two steps.
    UINT Mean2();
    // Mean of 2^k steps (k below 32); with smoothed set, the mean is smoothed
    // with the weight against the value before the run.
    UINT MeanPow2(UINT k, bool smoothed = false, UINT weight = 0);

private:
    UINT Next() const;
    void Shift(UINT n);

    UINT m_modulus;
    UINT m_x1; // last value
    UINT m_x2; // the value before it
};

class CStrobe {
public:
    // name: the test name, read as key name + "_A" or "_B" from the first
    // test file "TESTS\TestNN.dat" of the instrument folder.
    CStrobe(const char* name, int channel);
    ~CStrobe();
    CStrobe(const CStrobe&) = delete;
    // Copies the four values; each strobe keeps its own generator.
    CStrobe& operator=(const CStrobe& other);

    void SetStrobeData(UINT amplitude, UINT period, UINT width, UINT start);
    UINT GetPeriod() const { return m_period; }

    // The value at time t; random varies it by the generator's next step.
    UINT GetData(UINT t, bool random);
    UINT Get(UINT t) { return GetData(t, false); }

    const CStrobeGenerator* GetGenerator() const { return m_generator; }

    static constexpr UINT kModulus = 1237;
    static constexpr UINT kSmoothWeight = 77;

private:
    void ReadTestFile(const char* name, int channel);

    UINT m_amplitude = 0;
    UINT m_period = 0x7FFFFFFF;
    UINT m_width = 0;
    UINT m_start = 0;
    CStrobeGenerator* m_generator = nullptr;
};
