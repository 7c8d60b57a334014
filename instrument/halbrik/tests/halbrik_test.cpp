// Property tests of the speech-quality engine stand-in, loaded by name as
// the P.862 thread loads it.
#include "HalbrikBlock.h"
#include "SpeechLike.h"

#include <gtest/gtest.h>
#include <platform/module.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// The members stay null when the library or a name in it is not found, so a caller must see them
// set before it calls through them.
struct Engine {
  HalbrikStartFn start = nullptr;
  HalbrikStatesFn states = nullptr;
  HalbrikExitFn exit = nullptr;
};

// The static is filled once, on first use, and C++ makes other threads wait for that, so the
// poller and worker threads below may call this freely. The library is not released here, which
// keeps the pointers usable until the process ends.
const Engine& TheEngine() {
  static const Engine e = [] {
    Engine r;
    HMODULE lib = ::LoadLibrary(u"Halbrik.dll");
    if (!lib) return r;
    r.start = reinterpret_cast<HalbrikStartFn>(::GetProcAddress(lib, kHalbrikStartName));
    r.states = reinterpret_cast<HalbrikStatesFn>(::GetProcAddress(lib, kHalbrikStatesName));
    r.exit = reinterpret_cast<HalbrikExitFn>(::GetProcAddress(lib, kHalbrikExitName));
    return r;
  }();
  return e;
}

// The samples are widened to float without scaling, so they keep their 16-bit range.
std::vector<float> Speech(uint32_t seed, double seconds) {
  const std::vector<int16_t> s = halbrik::MakeSpeechLike(seed, seconds);
  return {s.begin(), s.end()};
}

// An exchange block laid out as the P.862 thread lays it out.
class Block {
 public:
  // The header is prepared first because the layout it yields gives the size of the memory and the
  // places of both signals. Everything outside the header and the signals stays zero from the
  // assign.
  Block(const std::vector<float>& ref, const std::vector<float>& deg) {
    tagP862_DLL_INFO h;
    // The degraded length goes first here, the other way round from this constructor's own
    // parameters.
    m_ok = halbrik::PrepareHalbrikHeader(h, m_layout, static_cast<int>(deg.size()),
                                         static_cast<int>(ref.size()));
    h.iSampleRate = 8000;
    h.fToneHz = 1020.0f;
    // Eight-byte words keep the header and the float areas aligned. The extra word covers a total
    // that is no multiple of 8: 20 bytes need 20 / 8 + 1 = 3 words.
    m_mem.assign(m_layout.total / 8 + 1, 0);
    std::memcpy(m_mem.data(), &h, sizeof h);
    // Layout offsets count bytes, while kSignalStart counts floats, so it is added after the cast.
    std::copy(ref.begin(), ref.end(), Area<float>(m_layout.ref) + halbrik::kSignalStart);
    std::copy(deg.begin(), deg.end(), Area<float>(m_layout.deg) + halbrik::kSignalStart);
  }
  bool Ok() const { return m_ok; }
  tagP862_DLL_INFO* Info() { return reinterpret_cast<tagP862_DLL_INFO*>(m_mem.data()); }
  // The offset is in bytes from the start of the block, and nothing checks it or T against the
  // area it names.
  template <typename T>
  T* Area(uint32_t offset) {
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(m_mem.data()) + offset);
  }
  const halbrik::HalbrikLayout& Layout() const { return m_layout; }
  // The tests expect 0 for a finished score, -1 for a block that cannot be scored and 1 for an
  // aborted run.
  int Run() { return TheEngine().start(Info()); }
  // Copies just the laid-out bytes and leaves out the spare end of the last word.
  std::vector<uint8_t> Bytes() const {
    const auto* p = reinterpret_cast<const uint8_t*>(m_mem.data());
    return {p, p + m_layout.total};
  }

 private:
  std::vector<uint64_t> m_mem;
  halbrik::HalbrikLayout m_layout;
  bool m_ok = false;
};

// The signal power is the mean over the whole of x, pauses included, so x must not be empty. The
// same seed gives the same noise shape at any level.
std::vector<float> WithNoise(const std::vector<float>& x, double snrDb, uint32_t seed) {
  double power = 0;
  for (float v : x) power += static_cast<double>(v) * v;
  power /= static_cast<double>(x.size());
  // At 20 dB the noise power is a hundredth of the signal power, so sigma is a tenth of the
  // signal's RMS.
  const double sigma = std::sqrt(power / std::pow(10.0, snrDb / 10.0));
  uint64_t s = seed;
  std::vector<float> y(x);
  for (float& v : y) {  // sum of uniforms: near-Gaussian, reproducible
    double u = 0;
    for (int i = 0; i < 4; ++i) {
      // The unsigned product wraps modulo 2^64 by design. The shift keeps the upper 53 bits, and
      // dividing by 2^53 puts them in 0 to just under 1, centred by the 0.5.
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      u += static_cast<double>(s >> 11) / 9007199254740992.0 - 0.5;
    }
    // Each uniform has a variance of 1/12 and four of them 1/3, so the factor sqrt(3) brings the
    // sum to variance 1 before sigma scales it.
    v += static_cast<float>(sigma * u * std::sqrt(3.0));
  }
  return y;
}

// A fatal failure in SetUp makes GoogleTest skip the test body, so no test of this fixture calls a
// null entry point.
class HalbrikTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(TheEngine().start, nullptr);
    ASSERT_NE(TheEngine().states, nullptr);
    ASSERT_NE(TheEngine().exit, nullptr);
  }
};

TEST(HalbrikBlockLayout, CapacitiesAndLargestBlock) {
  tagP862_DLL_INFO h{};
  halbrik::SetHalbrikCapacities(h, 9000, 8000);
  // Both lengths grow by the same padding of 7360 points: 8000 becomes 15360 and 9000 becomes
  // 16360. The capacities per 32 points follow by whole division, 15360 / 32 = 480 and 16360 / 32
  // = 511.
  EXPECT_EQ(h.iRefPoints, 15360);
  EXPECT_EQ(h.iDegPoints, 16360);
  EXPECT_EQ(h.iCapFrame, 100);
  EXPECT_EQ(h.iCapRef32, 480);
  EXPECT_EQ(h.iCapRefLevel, 480);
  EXPECT_EQ(h.iCapDeg32, 511);
  EXPECT_EQ(h.iCapDegLevel, 511);
  EXPECT_EQ(h.iCapMarks, 90);
  EXPECT_EQ(h.iCapMarks2, 90);
  halbrik::HalbrikLayout l;
  ASSERT_TRUE(halbrik::ComputeHalbrikLayout(h, l));
  EXPECT_EQ(l.tail, 208u);
  EXPECT_EQ(l.hist, 288u);
  EXPECT_EQ(l.freq, 288u + 251 * 4);
  EXPECT_EQ(l.errorMarks, 288u + 251 * 4 + 128 * 4);
  EXPECT_EQ(l.frameDelay, l.errorMarks + 92);  // 90 bytes rounded up to 4
  // The reference area is as long as the degraded one, 16360 floats, though the reference itself
  // has only 15360 points.
  EXPECT_EQ(l.deg, l.ref + 16360u * 4);
  EXPECT_EQ(l.total, l.deg + 16360u * 4);
  tagP862_DLL_INFO prepared;
  ASSERT_TRUE(halbrik::PrepareHalbrikHeader(prepared, l, 9000, 8000));
  EXPECT_EQ(prepared.pTail, 208u);
  EXPECT_EQ(prepared.pHist, 288u);
  EXPECT_EQ(prepared.pDeg, l.deg);
  EXPECT_EQ(prepared.uZero, 0u);

  // 232000 reference samples are 29 s at 8 kHz, the longest signal MakeSpeechLike gives. The exact
  // total pins the layout, and the bound after it shows that such a block still fits the mapping.
  halbrik::SetHalbrikCapacities(h, 259584, 232000);
  ASSERT_TRUE(halbrik::ComputeHalbrikLayout(h, l));
  EXPECT_EQ(l.total, 2364016u);
  EXPECT_LE(l.total, halbrik::kMappingSize);
  halbrik::SetHalbrikCapacities(h, 400000, 232000);
  EXPECT_FALSE(halbrik::ComputeHalbrikLayout(h, l));  // beyond the mapping
  h.iCapFrame = -1;
  EXPECT_FALSE(halbrik::ComputeHalbrikLayout(h, l));
}

TEST(HalbrikReferences, SpeechLikeWavWithTheReadersHeader) {
  const std::vector<int16_t> a = halbrik::MakeSpeechLike(3, 9.0);
  ASSERT_EQ(a.size(), 9u * 8000);
  EXPECT_EQ(a, halbrik::MakeSpeechLike(3, 9.0));
  EXPECT_NE(a, halbrik::MakeSpeechLike(4, 9.0));
  // Pauses and loud stretches: frames of silence and frames near the peak.
  int silent = 0, loud = 0;
  // Frames of 128 samples last 16 ms. The 72000 samples hold 562 whole frames, and the 64 left
  // over are not looked at.
  for (size_t f = 0; f + 128 <= a.size(); f += 128) {
    double p = 0;
    for (size_t i = f; i < f + 128; ++i) p += static_cast<double>(a[i]) * a[i];
    p /= 128;
    // The limits are mean squares: below 1 the RMS is under one sample step, above 1e6 it is over
    // 1000.
    silent += p < 1.0;
    loud += p > 1e6;
  }
  EXPECT_GT(silent, 30);
  EXPECT_GT(loud, 150);
  const std::vector<uint8_t> w = halbrik::ReferenceWavBytes(a);
  ASSERT_EQ(w.size(), 48 + 2 * a.size());
  // WAV numbers are little-endian, so the low byte comes first.
  auto u16 = [&](size_t at) { return w[at] | w[at + 1] << 8; };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
  EXPECT_EQ(std::memcmp(w.data(), "RIFF", 4), 0);
  EXPECT_EQ(u32(4), w.size() - 8);
  EXPECT_EQ(u16(22), 1);     // mono
  EXPECT_EQ(u32(24), 8000u); // samples per second
  EXPECT_EQ(u16(34), 16);    // bits per sample
  // The data tag is at 40 because 12 bytes of RIFF and WAVE, 8 of the format chunk's head and its
  // 20 bytes of content come before it. Tag and size take 8 more, which makes 48.
  EXPECT_EQ(std::memcmp(w.data() + 40, "data", 4), 0);
  EXPECT_EQ(u32(44), 2 * a.size());
  // Sample 5000 begins at byte 48 + 10000 and must come back with its sign.
  EXPECT_EQ(static_cast<int16_t>(u16(48 + 2 * 5000)), a[5000]);
}

// With the same signal on both sides the right answers are known: no delay, no losses, no errors
// and a flat response. Any bias in the engine's alignment or level matching would show here first.
TEST_F(HalbrikTest, IdenticalSignalsScoreNearTheTopWithFullAreas) {
  const std::vector<float> ref = Speech(1, 8.0);
  Block b(ref, ref);
  ASSERT_TRUE(b.Ok());
  ASSERT_EQ(b.Run(), 0);
  const tagP862_DLL_INFO* r = b.Info();
  EXPECT_GT(r->fLQ, 4.3f);
  EXPECT_GT(r->fMOS, 4.3f);
  EXPECT_LE(r->fMOS, 4.55f);
  EXPECT_NEAR(r->fOverallDelay, 0.0f, 0.01f);
  EXPECT_EQ(r->fLosses, 0.0f);
  EXPECT_EQ(r->fErrors, 0.0f);
  EXPECT_NEAR(r->fDelayRange, 0.0f, 0.01f);
  // The counts the result header requires, within their capacities.
  EXPECT_EQ(r->iCountFreq, 128);
  EXPECT_EQ(r->iCountHist, 251);
  // The 64000 samples give 500 frames of 128, and 250 level values of 256 samples each.
  EXPECT_EQ(r->iCountFrame, 8 * 8000 / 128);
  EXPECT_LE(r->iCountFrame, r->iCapFrame);
  EXPECT_EQ(r->iCountMarks, r->iCountFrame);
  EXPECT_EQ(r->iCountRefLevel, 8 * 8000 / 256);
  EXPECT_EQ(r->iCountDegLevel, 8 * 8000 / 256);
  // A flat response where the reference has energy; 0 dB at the delay of 0.
  const float* freq = b.Area<float>(b.Layout().freq);
  // Entries without a value are skipped, so their number is checked too. Otherwise a response with
  // nothing but kMissing would pass.
  int valued = 0;
  for (int k = 0; k < 128; ++k) {
    if (freq[k] == halbrik::kMissing) continue;
    ++valued;
    EXPECT_NEAR(freq[k], 0.0f, 0.01f) << k;
  }
  EXPECT_GT(valued, 100);
  const float* hist = b.Area<float>(b.Layout().hist);
  // The axis is read where the header's placeholder at byte 96 points, which
  // must be the place the area order gives (not the layout the engine used).
  std::uint32_t axisAt = 0;
  // memcpy reads the raw header bytes without treating them as an object of another type.
  std::memcpy(&axisAt, reinterpret_cast<const std::uint8_t*>(r) + 96, 4);
  const auto caps = [&](std::int32_t n) { return 4u * std::uint32_t(n); };
  // The sum adds up the areas in front of the axis, from the end of the 208-byte header on. Marks
  // take one byte each and are rounded up to a multiple of 4, so 90 marks take 92 bytes; the other
  // capacities count 4-byte values.
  EXPECT_EQ(axisAt, 208u + 80u + caps(r->iCapHist) + caps(r->iCapFreq) + ((std::uint32_t(r->iCapMarks) + 3u) & ~3u) +
                        2 * caps(r->iCapFrame) + 2 * caps(r->iCapRefLevel) + 2 * caps(r->iCapDegLevel) +
                        caps(r->iCapFreq));
  const float* axis = b.Area<float>(axisAt);
  // Entry 125 is the middle of the 251, where the axis reads 0, and it holds the whole 100
  // percent. From the first to the last entry the axis spans 250 * 0.5 = 125.
  EXPECT_NEAR(hist[125], 100.0f, 0.01f);
  EXPECT_FLOAT_EQ((axis[250] - axis[0]) / 250.0f, 0.5f);
  EXPECT_FLOAT_EQ(axis[125], 0.0f);
  const float* level = b.Area<float>(b.Layout().refLevel);
  for (int i = 0; i < r->iCountRefLevel; ++i) {
    EXPECT_GE(level[i], 0.0f);
    EXPECT_LE(level[i], 100.0f);
  }
}

TEST_F(HalbrikTest, FallingSignalToNoiseLowersTheScoreStepByStep) {
  const std::vector<float> ref = Speech(2, 8.0);
  // 5.0 lies above the top of the scale, so the first step only needs a score below 4.8. After
  // that each score must lie more than 0.2 under the one before.
  float last = 5.0f;
  for (double snr : {40.0, 30.0, 20.0, 10.0, 0.0}) {
    // The fixed seed repeats the same noise at each level. Only its size changes, by a factor of
    // about 3.16 per 10 dB.
    Block b(ref, WithNoise(ref, snr, 7));
    ASSERT_EQ(b.Run(), 0);
    const float lq = b.Info()->fLQ;
    std::printf("%4.0f dB: LQ %.3f MOS %.3f errors %.0f\n", snr, lq, b.Info()->fMOS, b.Info()->fErrors);
    EXPECT_LT(lq, last - 0.2f) << snr << " dB";
    EXPECT_GE(lq, -0.5f);
    EXPECT_TRUE(std::isfinite(b.Info()->fMOS));
    last = lq;
  }
  EXPECT_LT(last, 2.0f);  // speech at 0 dB SNR is poor
}

// A-law companding of 16-bit samples (13-bit segments), as the voice channel does.
float ALawRoundTrip(float x) {
  // Dropping the low 3 bits leaves -4096 to 4095. The clamp comes first, so a loud sample
  // saturates and does not run past the top segment.
  int v = std::clamp(static_cast<int>(std::lround(x)), -32768, 32767) >> 3;
  const bool negative = v < 0;
  // Folding with -v - 1 maps -4096 to 4095, so both signs share the same segment search.
  int m = negative ? -v - 1 : v;
  int seg = 0;
  while (seg < 7 && m >= (32 << seg)) ++seg;
  const int step = seg == 0 ? 1 : 1 << (seg);
  const int base = seg == 0 ? 0 : 16 << seg;
  // The result is the middle of the step the sample falls in. For x = 1000, v is 125 and seg is 2,
  // with base 64 and step 4; q is 15, decoded is 64 + 60 + 2 = 126, and 1008 comes back.
  const int q = seg == 0 ? m >> 1 : (m - base) / step;
  const int decoded = seg == 0 ? (q << 1) + 1 : base + q * step + step / 2;
  return static_cast<float>((negative ? -decoded - 1 : decoded) * 8);
}

TEST_F(HalbrikTest, ALawChannelWithDelayKeepsAHighScore) {
  const std::vector<float> ref = Speech(9, 8.0);
  // The padding is 8.0 because ALawRoundTrip turns a zero sample into 8. The extra 4000 samples
  // leave 2000 before and 2000 after the speech, and 2000 samples at 8 kHz are the 250 ms expected
  // below.
  std::vector<float> deg(ref.size() + 4000, 8.0f);
  for (size_t i = 0; i < ref.size(); ++i) deg[i + 2000] = ALawRoundTrip(ref[i] * 0.5f);
  Block b(ref, deg);
  ASSERT_EQ(b.Run(), 0);
  EXPECT_GT(b.Info()->fLQ, 3.8f);
  EXPECT_NEAR(b.Info()->fOverallDelay, 250.0f, 1.0f);
  EXPECT_EQ(b.Info()->fLosses, 0.0f);
  // Half the level is taken out by the level alignment: the response is
  // flat at 0 dB across the band.
  const float* freq = b.Area<float>(b.Layout().freq);
  // Only the middle 100 entries are judged, and more than half of them must hold a value.
  int shown = 0;
  for (int k = 10; k < 110; ++k) {
    if (freq[k] != halbrik::kMissing) {
      ++shown;
      EXPECT_NEAR(freq[k], 0.0f, 0.5f) << k;
    }
  }
  EXPECT_GT(shown, 50);
}

TEST_F(HalbrikTest, KnownDelayIsFoundWithinOneMillisecond) {
  const std::vector<float> ref = Speech(3, 8.0);
  // The lags are 12.5 ms, 150.375 ms and -5 ms: one that is no whole millisecond and one where the
  // degraded signal runs ahead.
  for (int lag : {100, 1203, -40}) {
    std::vector<float> deg(ref.size() + 1600, 0.0f);
    for (size_t i = 0; i < ref.size(); ++i) {
      // The index is signed because a negative lag puts the first 40 samples before the start,
      // where they are dropped. The 1600 extra samples leave room for the longest lag.
      const long j = static_cast<long>(i) + lag;
      if (j >= 0 && j < static_cast<long>(deg.size())) deg[j] = ref[i];
    }
    Block b(ref, WithNoise(deg, 35.0, 3));
    ASSERT_EQ(b.Run(), 0);
    const double ms = lag / 8.0;
    EXPECT_NEAR(b.Info()->fOverallDelay, ms, 1.0) << lag;
    const float* delay = b.Area<float>(b.Layout().frameDelay);
    // The delay must hold frame by frame as well as overall, and the count keeps the loop from
    // passing on missing values alone.
    int valued = 0;
    for (int f = 0; f < b.Info()->iCountFrame; ++f) {
      if (delay[f] == halbrik::kMissing) continue;
      ++valued;
      EXPECT_NEAR(delay[f], ms, 1.0) << lag << " frame " << f;
    }
    EXPECT_GT(valued, 100);
    EXPECT_LT(b.Info()->fDelayRange, 2.0f);
  }
}

TEST_F(HalbrikTest, SilencedStretchIsMarkedAsLosses) {
  const std::vector<float> ref = Speech(4, 8.0);
  std::vector<float> deg(ref);
  // Whole division gives frames 187 to 217. Zeroing whole frames keeps the borders of the gap on
  // the borders of the marks.
  const int first = 3 * 8000 / 128, last = first + 4000 / 128;  // 0.5 s from 3 s on
  std::fill(deg.begin() + first * 128, deg.begin() + last * 128, 0.0f);
  Block b(ref, deg);
  ASSERT_EQ(b.Run(), 0);
  const uint8_t* loss = b.Area<uint8_t>(b.Layout().lossMarks);
  const float* delay = b.Area<float>(b.Layout().frameDelay);
  int inside = 0, activeInside = 0;
  for (int f = 0; f < b.Info()->iCountMarks; ++f) {
    double p = 0;
    for (int i = 0; i < 128; ++i) p += static_cast<double>(ref[f * 128 + i]) * ref[f * 128 + i];
    // A frame counts as active when its RMS in the reference is above about 32. Silencing a pause
    // changes little, so the number of marks expected is taken from the active frames.
    const bool active = p / 128 > 1000.0;
    if (f >= first && f < last) {
      inside += loss[f] != 0;
      activeInside += active;
      if (loss[f]) {
        EXPECT_EQ(delay[f], halbrik::kMissing);
      }
    } else if (f < first - 2 || f > last + 1) {
      EXPECT_EQ(loss[f], 0) << f;
    }
  }
  ASSERT_GT(activeInside, 10);
  EXPECT_GE(inside, activeInside * 8 / 10);
  // fLosses is a number of marked frames, not a share or a time.
  EXPECT_EQ(b.Info()->fLosses, static_cast<float>(std::count_if(loss, loss + b.Info()->iCountMarks,
                                                                 [](uint8_t m) { return m != 0; })));
  Block clean(ref, ref);
  ASSERT_EQ(clean.Run(), 0);
  EXPECT_LT(b.Info()->fLQ, clean.Info()->fLQ);
}

TEST_F(HalbrikTest, ProgressReadFromAnotherThreadRisesToOneHundred) {
  const std::vector<float> ref = Speech(5, 12.0);
  Block b(ref, WithNoise(ref, 25.0, 1));
  std::atomic<bool> done{false};
  // Only the poller touches this list while it runs, and it is read after the join, so it needs no
  // lock.
  std::vector<int32_t> seen;
  std::thread poller([&] {
    while (!done.load()) {
      int32_t p = 50;
      TheEngine().states(&p);
      seen.push_back(p);
      std::this_thread::yield();
    }
  });
  const int rc = b.Run();
  done.store(true);
  poller.join();
  EXPECT_EQ(rc, 0);
  // Starting from 50 shows that the call really writes the value, and 100 must still be there once
  // the run has ended.
  int32_t p = 50;
  TheEngine().states(&p);
  EXPECT_EQ(p, 100);
  for (int32_t v : seen) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 100);
  }
}

TEST_F(HalbrikTest, AbortDuringScoringReturnsEarly) {
  const std::vector<float> ref = Speech(6, 28.0);
  const std::vector<float> deg = WithNoise(ref, 20.0, 2);
  // The abort is sent as soon as the scoring reports progress; a scoring
  // that ended before the abort reached it is retried, for a bound of real
  // time rather than a count (a loaded machine misses more often).
  int rc = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // The first attempt is made whatever the clock says; later ones start only inside the time
  // bound.
  for (int attempt = 0; rc != 1 && (attempt == 0 || std::chrono::steady_clock::now() < until); ++attempt) {
    Block b(ref, deg);
    std::atomic<bool> started{false};
    std::thread worker([&] {
      started.store(true);
      rc = b.Run();
    });
    while (!started.load()) std::this_thread::yield();
    for (;;) {
      int32_t p = 0;
      TheEngine().states(&p);
      // Progress strictly between 0 and 100 shows that a scoring is under way, so the abort meets
      // a running engine and not an idle one.
      if (p > 0 && p < 100) {
        TheEngine().exit(1);
        break;
      }
      if (p == 100 && attempt > 0) break;
      std::this_thread::yield();
    }
    // The join must come before rc is read and before the block goes out of scope, because the
    // worker uses both.
    worker.join();
    if (rc == 1) {
      EXPECT_EQ(b.Info()->iCountHist, 0);  // nothing half-written is offered
      EXPECT_EQ(b.Info()->fLQ, 0.0f);
    }
  }
  EXPECT_EQ(rc, 1);
}

// If the engine remembered a request made while idle, the next run would end with 1 and no score.
TEST_F(HalbrikTest, AbortWhileIdleHasNoLastingEffect) {
  EXPECT_EQ(TheEngine().exit(1), 0);
  const std::vector<float> ref = Speech(7, 6.0);
  Block b(ref, ref);
  EXPECT_EQ(b.Run(), 0);
  EXPECT_GT(b.Info()->fLQ, 4.0f);
}

// The comparison covers the whole block, header included, so a value that depends on time,
// addresses or the run before would show up.
TEST_F(HalbrikTest, SameInputGivesSameOutput) {
  const std::vector<float> ref = Speech(8, 7.0);
  const std::vector<float> deg = WithNoise(ref, 15.0, 9);
  Block a(ref, deg), b(ref, deg);
  ASSERT_EQ(a.Run(), 0);
  ASSERT_EQ(b.Run(), 0);
  EXPECT_TRUE(a.Bytes() == b.Bytes());
}

// Each refused block must return -1, and the result fields checked must read 0, so that a reader
// does not take them for a score.
TEST_F(HalbrikTest, UnusableBlocksGiveNoScoreAndNoCounts) {
  EXPECT_EQ(TheEngine().start(nullptr), -1);
  const std::vector<float> silent(8000 * 6, 0.0f);
  Block quiet(silent, Speech(1, 6.0));
  EXPECT_EQ(quiet.Run(), -1);
  EXPECT_EQ(quiet.Info()->fLQ, 0.0f);
  EXPECT_EQ(quiet.Info()->iCountHist, 0);
  // Lengths without their padding, and capacities that leave the mapping.
  const std::vector<float> ref = Speech(1, 6.0);
  Block bad(ref, ref);
  // The padding alone is 7360 points, so a length of 100 cannot be valid.
  bad.Info()->iRefPoints = 100;
  EXPECT_EQ(bad.Run(), -1);
  EXPECT_EQ(bad.Info()->iCountFreq, 0);
  std::vector<float> broken(ref);
  // One sample that is no number is enough to refuse the block, as it would spread through any sum
  // it enters.
  broken[1000] = std::nanf("");
  Block notFinite(ref, broken);
  EXPECT_EQ(notFinite.Run(), -1);
  EXPECT_EQ(notFinite.Info()->fMOS, 0.0f);
  Block huge(ref, ref);
  huge.Info()->iCapRef32 = 1 << 28;
  EXPECT_EQ(huge.Run(), -1);
  int32_t p = 0;
  TheEngine().states(&p);
  // Progress stands at 100 after a refusal too, so a thread waiting for that value comes to an
  // end.
  EXPECT_EQ(p, 100);
}

}  // namespace
