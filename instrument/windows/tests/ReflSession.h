// Reflectometer shots and sessions made by the engine itself: the cable
// analysis computes the imitation's reflectometer input (the probe and its
// echo, kEchoDelay samples behind the main peak at sample 8) at 81,920 kHz,
// and its writer stores them as a session. Shared by the window and the
// stand-in tests.
#pragma once

#include "AnalogData.h"
#include "CL.h"
#include "FFT.h"
#include "ImitationInputs.h"
#include "SpAnalog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace refl_test {

struct ReflShot {
    tagAnalogResults result{};
    std::vector<float> samples; // empty when the shot could not be made
};

// Computes one block of the reflectometer input; true for a reflectogram.
inline bool ComputeReflBlock(CSpAnalog& sp, int slice) {
    std::vector<std::int16_t> block(q5imit::kBlockSamples);
    return q5imit::MakeInputBlock(10, slice, 0.0, block.data()) && sp.CalcAnalogSpectr(block.data(), 0) == 3;
}

// A reflectometer session in `dir` with the set-up `setup`: one record per
// entry of `counts`, each the computed shot claiming that many samples
// (1023 is the shot as it is), 5 s apart on 1 December 2026.
inline ReflShot WriteReflSession(CFFT& fft, const CString& dir, const tagASetupStruct& setup,
                                 const std::vector<short>& counts) {
    ReflShot shot;
    CSpAnalog sp;
    sp.SetFFT(&fft);
    sp.InitSpSg(q5imit::kPulseRateCode, 0, 120, 0.003, 100.0, 0);
    if (!ComputeReflBlock(sp, 0))
        return shot;
    float* first = nullptr;
    sp.GetAnalogResult(shot.result, &first, nullptr, nullptr);
    const int n = shot.result.sPoints1;
    if (!first || n <= 0)
        return shot;
    CL::MyCreateDirectory(dir);
    if (!CL::SaveIniFileFullFN(dir + _T("Analog.ini"), &setup, sizeof setup))
        return shot;
    BYTE writing = 1;
    sp.m_pMode = &writing;
    sp.InitSavingA(dir, 10);
    const std::size_t size = std::size_t(CSpAnalog::RecordSizeOfKind(10) - 28);
    int second = 5;
    for (short count : counts) {
        tagAnalogResults r = shot.result;
        r.sPoints1 = count;
        std::vector<BYTE> body(size, 0);
        std::memcpy(body.data(), &r, sizeof r);
        std::memcpy(body.data() + sizeof r, first, std::min(size - sizeof r, 4 * std::size_t(n)));
        SYSTEMTIME st{2026, 12, 2, 1, 10, 20, WORD(second), 0};
        sp.SaveSpectrA(body.data(), second, &st);
        second += 5;
    }
    sp.CloseDynamic();
    shot.samples.assign(first, first + n);
    return shot;
}

} // namespace refl_test
