// DTMF markers: the lengths read from the key/value file (corrections and
// garbage), the generated sequences decoded from A-law and found again by the
// detector (levels, noise, a partial sequence), and speech-like signals that
// must not give a marker.
#include "DTMF.h"

#include "DataD.h"
#include "E1Data.h"

#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Samples = std::vector<std::int16_t>;

class DTMFLengths : public ::testing::Test {
protected:
    void SetUp() override {
        roots.CreateCard();
        q5::ReloadRoots();
    }
    void TearDown() override {
        // Back to the defaults for the other tests of the program.
        WriteIni("DTMF_PULSE_MS=60\r\nDTMF_PAUSE_MS=60\r\n");
        SetDTMFLengthMS();
    }
    void WriteIni(const std::string& text) {
        const std::string path = q5::MapPath(static_cast<LPCTSTR>(CDataD::thDEF_INI_FILENAME(0)));
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    q5::test::TempRoots roots;
};

TEST_F(DTMFLengths, ValuesAreCorrectedToTheLimitsWithAMessage) {
    struct Case {
        const char* ini;
        int tone, pause, result;
        std::size_t boxes;
    };
    const Case cases[] = {
        {"DTMF_PULSE_MS=25\r\n", 30, 60, -1, 1},
        {"DTMF_PULSE_MS=30\r\n", 30, 60, 90, 0},
        {"DTMF_PULSE_MS=200\r\n", 150, 60, -1, 1},
        {"DTMF_PULSE_MS=150\r\n", 150, 60, 210, 0},
        {"OTHER=1\r\n", 60, 60, 120, 0}, // missing key: the default
        {"dtmf_pulse_ms=45\r\nDTMF_PAUSE_MS=31\r\n", 45, 31, 76, 0},
        // Garbage: no digits read as 0, huge numbers do not overflow.
        {"DTMF_PULSE_MS=abc\r\n", 30, 60, -1, 1},
        {"DTMF_PULSE_MS=99999999999999999999\r\nDTMF_PAUSE_MS=-7\r\n", 150, 30, -1, 2},
        {"DTMF_PULSE_MS= 70ms\r\nDTMF_PAUSE_MS=\x01\xff\r\n", 70, 30, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        WriteIni("DTMF_PULSE_MS=60\r\nDTMF_PAUSE_MS=60\r\n");
        ASSERT_EQ(SetDTMFLengthMS(), 120);
        WriteIni(c.ini);
        q5::test::MessageBoxRecorder boxes;
        EXPECT_EQ(SetDTMFLengthMS(), c.result);
        EXPECT_EQ(DTMFToneMs(), c.tone);
        EXPECT_EQ(DTMFPauseMs(), c.pause);
        ASSERT_EQ(boxes.Count(), c.boxes);
        if (c.boxes) {
            const auto box = boxes.Boxes()[0];
            EXPECT_EQ(box.type, UINT(MB_ICONINFORMATION));
            EXPECT_NE(box.text.find(u"в пределах от 30мс до 150мс."), std::u16string::npos);
            EXPECT_NE(box.text.find(u"\nВведите правильное значение в файле "), std::u16string::npos);
        }
    }
}

TEST_F(DTMFLengths, AMissingFileKeepsTheLengths) {
    WriteIni("DTMF_PULSE_MS=40\r\nDTMF_PAUSE_MS=50\r\n");
    ASSERT_EQ(SetDTMFLengthMS(), 90);
    std::filesystem::remove(q5::MapPath(static_cast<LPCTSTR>(CDataD::thDEF_INI_FILENAME(0))));
    EXPECT_EQ(SetDTMFLengthMS(), 90);
    EXPECT_EQ(DTMFSymbolSamples(), 720);
}

TEST_F(DTMFLengths, SymbolSequenceAndKeyCapacityAt60ms) {
    WriteIni("DTMF_PULSE_MS=60\r\nDTMF_PAUSE_MS=60\r\n");
    ASSERT_EQ(SetDTMFLengthMS(), 120);
    EXPECT_EQ(DTMFSymbolSamples(), 960);
    EXPECT_EQ(DTMFSequenceSamples(), 14400);
    CDetectDTMF detector(512);
    EXPECT_EQ(detector.GetKeyCapacity(), 280);
    EXPECT_EQ(detector.GetFrameSize(), 256);
    EXPECT_EQ(detector.GetStallLimit(), 9);
}

// ---- generation and detection (default lengths: 60 ms tone, 60 ms pause) ----

constexpr int kS = 960;
constexpr int kU = 120; // symbol, ms

Samples Marker(bool end, int levelStep) {
    std::vector<std::uint8_t> alaw(static_cast<std::size_t>(DTMFSequenceSamples()), 0xEE);
    std::uint8_t* p = alaw.data();
    CGenDTMF gen;
    EXPECT_EQ(gen.Generate(end, levelStep, &p), 14400);
    Samples out;
    for (std::uint8_t code : alaw)
        out.push_back(E1Data::alaw_expandB(code));
    return out;
}

// Feeds blocks of 512 as the session does; the first result with the
// position of its block added, or INT_MAX.
int Find(CDetectDTMF& detector, const Samples& signal) {
    detector.Reset();
    for (std::size_t i = 0; i + 512 <= signal.size(); i += 512) {
        const int r = detector.ProcessBlock(signal.data() + i);
        if (r != INT_MAX)
            return r;
    }
    return INT_MAX;
}

Samples WithSilence(const Samples& s, int before, int after) {
    Samples out(static_cast<std::size_t>(before), 0);
    out.insert(out.end(), s.begin(), s.end());
    out.resize(out.size() + static_cast<std::size_t>(after), 0);
    return out;
}

double Rms(const Samples& s) {
    double sum = 0;
    for (auto v : s)
        sum += double(v) * v;
    return std::sqrt(sum / double(s.size()));
}

TEST(DTMFMarker, GeneratedSequenceHasTonesAndPauses) {
    std::vector<std::uint8_t> alaw(14400, 0xEE);
    std::uint8_t* p = alaw.data();
    ASSERT_EQ(CGenDTMF().Generate(false, 3, &p), 14400);
    const Samples m = Marker(false, 3);
    for (int k = 0; k < 15; ++k) {
        const Samples tone(m.begin() + k * kS, m.begin() + k * kS + 480);
        // Two sines at 0 dBm0 for the pair: an RMS of some thousands.
        EXPECT_GT(Rms(tone), 3000) << k;
        // The pauses are zero bytes, as the session sends them.
        for (int i = k * kS + 480; i < (k + 1) * kS; ++i)
            ASSERT_EQ(alaw[std::size_t(i)], 0) << i;
    }
    // The pair of the first key ('1': 697 and 1209 Hz) and of the end's '2'.
    CGenDTMF gen;
    EXPECT_STREQ(gen.GetKeypad(), "123A456B789C*0#D");
    EXPECT_EQ(gen.GetRowHz(0), 697);
    EXPECT_EQ(gen.GetColumnHz(0), 1209);
    EXPECT_EQ(gen.GetColumnHz(13), 1336); // '0'
    EXPECT_EQ(gen.GetRowHz(15), 941);
}

// Adds white noise s dB below the power of the first tone.
void AddNoise(Samples& s, int firstTone, double snrDb, std::mt19937& random) {
    const Samples tone(s.begin() + firstTone, s.begin() + firstTone + 480);
    std::normal_distribution<double> noise(0, Rms(tone) * std::pow(10, -snrDb / 20));
    for (auto& v : s)
        v = static_cast<std::int16_t>(std::clamp(v + noise(random), -32768.0, 32767.0));
}

TEST(DTMFMarker, FoundAtEveryLevelAndWithNoise) {
    CDetectDTMF detector(512);
    std::mt19937 random(7);
    struct Case {
        int levelStep;
        double snrDb; // 0: no noise
    };
    // Noise 20 dB below tones at 0 dBm0 keeps the pauses above the pause
    // threshold, so the marker levels with noise stay at -10 dBm0 and below.
    const Case cases[] = {{3, 0}, {13, 0}, {23, 0}, {13, 20}, {23, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.levelStep << " snr " << c.snrDb);
        Samples start = WithSilence(Marker(false, c.levelStep), 1000, 4000);
        Samples end = WithSilence(Marker(true, c.levelStep), 1000, 4000);
        if (c.snrDb > 0) {
            AddNoise(start, 1000, c.snrDb, random);
            AddNoise(end, 1000, c.snrDb, random);
        }
        // The first four keys are enough: their piece tells the distance to
        // the end of the start sequence, or from the end sequence's start as
        // -(s + 5) symbols. The key text keeps the keys that gave the marker.
        EXPECT_EQ(Find(detector, start), 11 * kU * 8);
        EXPECT_STREQ(detector.GetKeyText(), "1213");
        EXPECT_EQ(Find(detector, end), -5 * kU * 8);
        EXPECT_STREQ(detector.GetKeyText(), "2324");
    }
}

TEST(DTMFMarker, PartialStartSequenceGivesTheDistanceToItsEnd) {
    CDetectDTMF detector(512);
    const Samples m = Marker(false, 3);
    for (int from : {4, 9, 11}) {
        SCOPED_TRACE(from);
        const Samples tail(m.begin() + from * kS, m.end());
        EXPECT_EQ(Find(detector, WithSilence(tail, 700, 4000)), kU * (11 - from) * 8);
    }
    // "7181" alone, the last four keys, gives 0; a shorter run nothing.
    EXPECT_STREQ(detector.GetKeyText(), "7181");
    const Samples last3(m.begin() + 12 * kS, m.end());
    EXPECT_EQ(Find(detector, WithSilence(last3, 700, 4000)), INT_MAX);
    EXPECT_STREQ(detector.GetKeyText(), "");
}

TEST(DTMFMarker, AfterAMarkerOnlyResetSearchesAgain) {
    CDetectDTMF detector(512);
    const Samples s = WithSilence(Marker(true, 3), 0, 4000);
    ASSERT_EQ(Find(detector, s), -5 * kU * 8);
    // No reset: the marker stays reported.
    for (std::size_t i = 0; i + 512 <= s.size(); i += 512)
        EXPECT_EQ(detector.ProcessBlock(s.data() + i), INT_MAX);
    EXPECT_EQ(Find(detector, s), -5 * kU * 8);
}

// Two sines of given frequencies and amplitudes.
Samples Tone(double f1, double a1, double f2, double a2, int n) {
    Samples out;
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<std::int16_t>(a1 * std::sin(2 * M_PI * f1 * i / 8000) +
                                                a2 * std::sin(2 * M_PI * f2 * i / 8000)));
    return out;
}

TEST(DTMFMarker, TwistAndPausesDecideWhatCountsAsAKey) {
    CDetectDTMF detector(512);
    // Key '5' (770, 1336 Hz) five times with silent pauses: five keys.
    Samples keys;
    for (int k = 0; k < 5; ++k) {
        const Samples t = Tone(770, 6000, 1336, 6000, 480);
        keys.insert(keys.end(), t.begin(), t.end());
        keys.resize(keys.size() + 480, 0);
    }
    keys.resize(keys.size() + 1024, 0);
    EXPECT_EQ(Find(detector, keys), INT_MAX);
    EXPECT_STREQ(detector.GetKeyText(), "55555");
    EXPECT_EQ(detector.GetKeyCount(), 5);

    // The same with all eight tones low between them: no key, but no pause
    // either, so one key.
    Samples hum;
    for (int k = 0; k < 5; ++k) {
        const Samples t = Tone(770, 6000, 1336, 6000, 480);
        hum.insert(hum.end(), t.begin(), t.end());
        Samples all(480, 0);
        for (double f : {697, 770, 852, 941, 1209, 1336, 1477, 1633}) {
            const Samples one = Tone(f, 1000, 0, 0, 480);
            for (int i = 0; i < 480; ++i)
                all[std::size_t(i)] = std::int16_t(all[std::size_t(i)] + one[std::size_t(i)]);
        }
        hum.insert(hum.end(), all.begin(), all.end());
    }
    hum.resize(hum.size() + 1024, 0);
    Find(detector, hum);
    EXPECT_EQ(detector.GetKeyCount(), 1);
    EXPECT_STREQ(detector.GetKeyText(), "");

    // Row and column more than 10 dB apart: no key.
    Samples twisted;
    for (int k = 0; k < 5; ++k) {
        const Samples t = Tone(770, 9000, 1336, 2000, 480);
        twisted.insert(twisted.end(), t.begin(), t.end());
        twisted.resize(twisted.size() + 480, 0);
    }
    Find(detector, twisted);
    EXPECT_EQ(detector.GetKeyCount(), 0);
}

// Speech-like signal: voiced segments with a moving pitch and moving
// formants, and pauses between them.
Samples SpeechLike(int seconds, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> u(0, 1);
    Samples out;
    const std::size_t total = static_cast<std::size_t>(seconds) * 8000;
    double phase = 0;
    while (out.size() < total) {
        const int voiced = 1200 + int(u(random) * 2400);
        const double f0a = 90 + 150 * u(random), f0b = 90 + 150 * u(random);
        const double f1a = 300 + 500 * u(random), f1b = 300 + 500 * u(random);
        const double f2a = 900 + 1600 * u(random), f2b = 900 + 1600 * u(random);
        for (int i = 0; i < voiced; ++i) {
            const double x = double(i) / voiced;
            const double f0 = f0a + (f0b - f0a) * x;
            const double f1 = f1a + (f1b - f1a) * x, f2 = f2a + (f2b - f2a) * x;
            phase += 2 * M_PI * f0 / 8000;
            double v = 0;
            for (int h = 1; h * f0 < 3800; ++h) {
                const double f = h * f0;
                const double g = 1 / (1 + std::pow((f - f1) / 120, 2)) + 0.6 / (1 + std::pow((f - f2) / 180, 2));
                v += g * std::sin(h * phase) / h;
            }
            const double envelope = std::sin(M_PI * x);
            out.push_back(static_cast<std::int16_t>(std::clamp(9000 * envelope * v, -32768.0, 32767.0)));
        }
        out.resize(out.size() + 400 + std::size_t(u(random) * 2000), 0);
    }
    out.resize(total);
    return out;
}

TEST(DTMFMarker, SpeechLikeReferencesGiveNoMarker) {
    CDetectDTMF detector(512);
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(Find(detector, SpeechLike(10, seed)), INT_MAX);
    }
}

TEST(DTMFMarker, APartialLastFrameIsReadOnlyWithinTheBlock) {
    // 384-sample blocks: a whole 256-point frame and a part padded with
    // silence, never read past the block (AddressSanitizer watches the copies).
    CDetectDTMF detector(384);
    EXPECT_EQ(detector.GetFrameSize(), 256);
    const Samples m = WithSilence(Marker(true, 13), 0, 4000);
    detector.Reset();
    int result = INT_MAX;
    for (std::size_t i = 0; i + 384 <= m.size() && result == INT_MAX; i += 384) {
        const std::vector<std::int16_t> block(m.begin() + i, m.begin() + i + 384);
        result = detector.ProcessBlock(block.data());
    }
    EXPECT_EQ(result, -5 * kU * 8);
}

} // namespace
