// Yselin: voice-channel frequency analysis, its evaluation of test signals, and the
// generation of those test signals (8000 samples per second, 1.0 = 0 dBm0).
#pragma once

#include <cstdint>
#include <memory>

#define YSELIN_API __attribute__((visibility("default")))

// Marks a value that the evaluation did not produce.
constexpr double kSpectrMissing = -99999.0;

// Result of one evaluation; every field is kSpectrMissing when not produced.
struct tegE1VFCResult {
    double Freq;      // Hz, (lower) tone
    double Freq2;     // Hz, upper tone of two
    double FreqShift; // Hz, reference frequency minus Freq
    double Level;     // dBm0
    double Level2;    // dBm0, upper tone of two
    double Atten;     // dB, reference level minus Level
    double Noise;     // dBm0, unweighted noise in 300..3400 Hz
    double NoisePs;   // dBm0, psophometrically weighted noise
    double SN;        // dB
    double SNPs;      // dB
    double A2;        // dB
    double A3;        // dB
    double A23;       // dB
};
static_assert(sizeof(tegE1VFCResult) == 104);

// Signal kinds: the evaluation's result codes and the generator's kinds.
enum SpectrSignalKind : short {
    kSignalNone = 0,
    kSignalNoise = 1,
    kSignalO131 = 2,
    kSignalSine = 3,
    kSignalTwoSines = 4,
    kSignalMultiTone = 5,
};

class YSELIN_API CSpectrC {
public:
    CSpectrC();
    // Owns its arrays: copying would share them.
    CSpectrC(const CSpectrC&) = delete;
    CSpectrC& operator=(const CSpectrC&) = delete;
    virtual ~CSpectrC();

    // n: a power of two from 4 to 4096 (above 4096 the process ends); 0 or
    // less keeps the count and refreshes the references (-99999 = none).
    void InitCalcSpectr(short n, double refFreq, double refLevel);
    void UninitCalcSpectr();
    // Window, transform and bin powers of n samples; the n/2 powers stay valid
    // until the next call, set-up or release. Null for a null block.
    double* CalcSpectr(const short* samples);
    // Band levels in dBm0: count of values written, 0 on refusal.
    short GetSpectr(short band, double& step, double* out, short max);
    short GetResult(short kind, tegE1VFCResult& result);
    int GetMTTS(double* relResponse, double* toneSN);
#ifndef Q5_DESKTOP // the desktop build generates no test signals
    short Gen_Signal(short kind, double level, double f1, double f2, short* out, short count);
#endif

    short GetPointCount() const {
        return m_n;
    }
    short GetBinCount() const {
        return m_binCount;
    }
    double GetBinWidth() const {
        return m_binWidth;
    }
    // Bin indexes of 16, 300, 3400, 4000, 350 and 550 Hz.
    short GetBin16() const {
        return m_bin16;
    }
    short GetBin300() const {
        return m_bin300;
    }
    short GetBin3400() const {
        return m_bin3400;
    }
    short GetBin4000() const {
        return m_bin4000;
    }
    short GetBin350() const {
        return m_bin350;
    }
    short GetBin550() const {
        return m_bin550;
    }

private:
    void Met_Set(short n, double refFreq, double refLevel);
    short Spc_mW_lim(int bin) const;
    short Met_Sign(short kind);
#ifndef Q5_DESKTOP
    bool InitO131();
    void UninitO131();
    bool InitMTTS();
    void UninitMTTS();
#endif

    // Evaluation helpers.
    double P(int k) const;
    double Sum(int lo, int hiExclusive) const;
    double WeightedSum(int lo, int hiExclusive) const;
    double PeakFrequency(int bin) const;
    double InBandNoise(int lo, int hi) const;
    bool EvaluateMultiTone(tegE1VFCResult& r);

    std::unique_ptr<std::int32_t[]> m_work;
    short m_n = 0;
    double m_refFreq = kSpectrMissing;
    double m_refLevel = kSpectrMissing;
    double m_powerScale = 0;
    short m_bin16 = 0, m_bin300 = 0, m_bin3400 = 0, m_bin4000 = 0;
    short m_lo1 = 0, m_hi1 = 0, m_lo2 = 0, m_hi2 = 0;
    short m_bin350 = 0, m_bin550 = 0;
    short m_halfBand = 12;
    int m_mttsCount = 0;
    double m_mttsFreq[38] = {};
    double m_mttsRel[38] = {};
    double m_mttsSN[38] = {};
    int m_fftSize = 0;
    std::unique_ptr<double[]> m_weights;
    short m_binCount = 0;
    std::unique_ptr<double[]> m_power;
    double m_binWidth = 0;
    tegE1VFCResult m_result;
    std::unique_ptr<float[]> m_o131;
    std::unique_ptr<float[]> m_mtts;
};
