/*
 * Keeps the tone and pause lengths of the DTMF markers in two atomics, writes markers with them
 * and finds markers in received samples. CGenDTMF takes the lengths afresh in each Generate call,
 * while CDetectDTMF fixes its symbol length, stall limit and key capacity in the constructor, so a
 * detector built before a change keeps the old ones even after Reset. In the detector, blocks are
 * cut into frames, each frame's spectrum may vote for a key, the votes settle the entries of
 * m_keys, and ProcessBlock gathers these in m_collected, where four neighbouring marker keys are
 * enough to fix the position.
 */
#include "DTMF.h"

#include "CL.h"
#include "DataD.h"

#include <platform/base.h>
#include <platform/kernel.h>

#include "SpectrC.h"
#include "TestSignalGen.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

namespace {

constexpr int kMinMs = 30;
constexpr int kMaxMs = 150;
constexpr int kRate = 8000;

// Written by SetDTMFLengthMS, read by the marker code on other threads.
std::atomic<int> g_toneMs{60};
std::atomic<int> g_pauseMs{60};

// Like atoi (leading blanks, a sign, digits; anything else ends the number,
// no digits give 0), but saturating instead of overflowing.
int ParseLength(const char* text) {
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // Clamping at each digit keeps v at or below INT_MAX, so the next v * 10 + 9 fits in 64 bits
    // and the negated result fits in an int.
    long long v = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        v = std::min<long long>(v * 10 + (*text - '0'), INT_MAX);
    return static_cast<int>(negative ? -v : v);
}

// Reads one length; false when it had to be corrected (the user is told).
bool ReadLength(const char* key, const char16_t* what, const CString& file, std::atomic<int>& out) {
    CString value;
    const CString def(_T("60"));
    CL::ReadFileString(key, &file, &def, value, true);
    if (value.IsEmpty())
        return true;
    CStringA narrow(value);
    int v = ParseLength(narrow.GetString());
    bool ok = true;
    // Text without digits parses as 0 and so becomes 30; 500 becomes 150.
    if (v < kMinMs || v > kMaxMs) {
        v = v < kMinMs ? kMinMs : kMaxMs;
        ok = false;
        CString text;
        text.Format(what, kMinMs, kMaxMs);
        CString tail;
        tail.Format(_T("\nВведите правильное значение в файле %s ."), file.GetString());
        text += tail;
        CString caption;
        if (HWND main = q5::GetMainWindow()) {
            TCHAR title[256] = {};
            GetWindowText(main, title, 256);
            caption = title;
        }
        MessageBox(nullptr, text, caption, MB_ICONINFORMATION);
    }
    // Stored only after the message box is closed; until then other threads go on with the old
    // length.
    out = v;
    return ok;
}

} // namespace

int SetDTMFLengthMS() {
    const CString file = CDataD::thDEF_INI_FILENAME(0);
    if (!CL::FileExists(file))
        return g_toneMs + g_pauseMs;
    bool ok = ReadLength("DTMF_PULSE_MS", u"Длительность DTMF импульса должна лежать\nв пределах от %dмс до %dмс.",
                         file, g_toneMs);
    // The call stands before && ok so that the pause is read and stored even when the tone had to
    // be corrected.
    ok = ReadLength("DTMF_PAUSE_MS", u"Длительность DTMF паузы должна лежать\nв пределах от %dмс до %dмс.", file,
                    g_pauseMs) && ok;
    return ok ? g_toneMs + g_pauseMs : -1;
}

int DTMFToneMs() { return g_toneMs; }
int DTMFPauseMs() { return g_pauseMs; }
// With 60 ms each this is (480000 + 480000) / 1000 = 960 samples, hence 14400 for a sequence.
int DTMFSymbolSamples() { return (g_toneMs * kRate + g_pauseMs * kRate) / 1000; }
int DTMFSequenceSamples() { return 15 * DTMFSymbolSamples(); }

// ---- marker generation ----

namespace {

constexpr std::uint16_t kRowHz[4] = {697, 770, 852, 941};
constexpr std::uint16_t kColumnHz[4] = {1209, 1336, 1477, 1633};
// Keypad row by row; the detector's key map gives each position's key index.
constexpr char kKeypad[] = "123A456B789C*0#D";
// Indices follow kDTMFKeyNames, not the keypad: position 12, the * key, maps to 14 and position
// 13, the 0 key, to 0.
constexpr int kKeyMap[16] = {1, 2, 3, 10, 4, 5, 6, 11, 7, 8, 9, 12, 14, 0, 15, 13};

// Allocation sites of the marker code.
constexpr int kMemGenerator = 49001;
constexpr int kMemKeys = 49002;
constexpr int kMemKeyText = 49003;

} // namespace

CGenDTMF::CGenDTMF() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            m_pairs[4 * r + c][0] = kRowHz[r];
            m_pairs[4 * r + c][1] = kColumnHz[c];
        }
    // Copies the terminating zero too, which strchr in Generate relies on.
    std::memcpy(m_keypad, kKeypad, sizeof m_keypad);
}

CGenDTMF::~CGenDTMF() = default;

int CGenDTMF::Generate(bool endSequence, int levelStep, std::uint8_t** buffer) {
    if (!buffer || !*buffer)
        return 0;
    // One read of the lengths, so that a concurrent change cannot split them.
    const int toneMs = g_toneMs;
    const int pauseMs = g_pauseMs;
    const int tone = toneMs * kRate / 1000;
    // At 60 ms each, tone is 480 and symbol 960, so key 2 fills bytes 1920 to 2399 and its pause
    // runs to 2879.
    const int symbol = tone + pauseMs * kRate / 1000;
    std::uint8_t* out = *buffer;
    // Provides the pauses, as the loop below writes only the tone part of each symbol.
    std::memset(out, 0, static_cast<std::size_t>(kDTMFSequenceKeys * symbol));
    auto gen = std::unique_ptr<CTestSignalGen>(new (std::nothrow) CTestSignalGen);
    CL::_CHECK_MEM(gen.get(), kMemGenerator);
    if (!gen)
        return 0;
    const char* keys = endSequence ? kDTMFEndSequence : kDTMFStartSequence;
    for (int i = 0; i < kDTMFSequenceKeys; ++i) {
        // The search result is not checked, so both sequences may hold only keys of the keypad.
        // Key 5 gives p = 5, row 1 and column 1, hence 770 and 1336 Hz.
        const int p = static_cast<int>(std::strchr(m_keypad, keys[i]) - m_keypad);
        tagTestSignalSetup setup{};
        setup.cKind = 4;
        setup.bLevelStep = static_cast<std::uint8_t>(levelStep);
        setup.usFreq1 = m_pairs[p][0];
        setup.usFreq2 = m_pairs[p][1];
        gen->Generate(setup, tone, true);
        gen->CopyOut(tone, out + i * symbol);
    }
    gen->Release();
    return kDTMFSequenceKeys * symbol;
}

// ---- marker detection ----

CDetectDTMF::CDetectDTMF(int blockSamples) {
    m_blockSamples = std::max(blockSamples, 1);
    m_sampleRate = kRate;
    const double b = double(m_blockSamples) / kRate;
    m_symbolMs = g_toneMs + g_pauseMs;
    // Blocks without a new key that are tolerated: 512 samples last 64 ms, 240 / 64 is cut to 3,
    // and the limit is 9.
    m_stallLimit = static_cast<int>(2 * m_symbolMs / (b * 1000)) * 3;
    double d = std::min(b, 0.032);
    // Picks the nearest power of two by exponent. A block of 512 is capped at 32 ms, or 256
    // samples, which gives 8 and a frame of 256; a block of 200 also gets 256 and is padded in
    // ProcessBlock.
    const int e = static_cast<int>(std::log2(kRate * d + 0.5) + 0.5);
    m_frameSize = 1 << std::clamp(e, 2, 12);
    d = double(m_frameSize) / kRate;
    m_frameDuration = static_cast<float>(d);
    for (int j = 0; j < 4; ++j) {
        // Rounds to the nearest bin: with 256-sample frames bins lie 31.25 Hz apart, so 697 Hz
        // falls in bin 22 and 1209 Hz in bin 39.
        m_rowBins[j] = static_cast<int>(kRowHz[j] * d + 0.5);
        m_columnBins[j] = static_cast<int>(kColumnHz[j] * d + 0.5);
    }
    m_bin300 = static_cast<int>(300 * d + 0.5);
    m_bin3400 = static_cast<int>(3400 * d + 0.5);
    const int s = (g_toneMs * kRate + g_pauseMs * kRate) / 1000;
    // Room for the symbols of 240000 samples, rounded up, plus two whole sequences: 250 + 30 = 280
    // for s = 960. The 30 ms minimum of both lengths keeps s above zero.
    m_keyCapacity = (s + 2 * kDTMFSequenceKeys * s + 239999) / s;
    m_keys.reset(new (std::nothrow) int[static_cast<std::size_t>(m_keyCapacity)]());
    CL::_CHECK_MEM(m_keys.get(), kMemKeys);
    m_keyText.reset(new (std::nothrow) char[static_cast<std::size_t>(m_keyCapacity) + 1]());
    CL::_CHECK_MEM(m_keyText.get(), kMemKeyText);
    m_tail.reset(new (std::nothrow) std::int16_t[static_cast<std::size_t>(m_frameSize)]());
    CL::_CHECK_MEM(m_tail.get(), kMemKeys);
    m_spectrum = std::make_unique<CSpectrC>();
    m_spectrum->InitCalcSpectr(static_cast<short>(m_frameSize), -99999, -99999);
    m_collected.reserve(static_cast<std::size_t>(m_keyCapacity));
    Reset();
}

CDetectDTMF::~CDetectDTMF() = default;

void CDetectDTMF::Reset() {
    // The entries of m_keys can stay: with a count of 0 none is read before a new key has
    // overwritten it.
    m_keyCount = 0;
    m_inTone = false;
    m_full = false;
    std::fill(std::begin(m_votes), std::end(m_votes), 0);
    m_markerFound = false;
    m_collected.clear();
    m_runStart = 0;
    m_stallCount = 0;
    m_energyThreshold = 0.001f;
    m_twistLower = 0.1f;
    m_twistUpper = 10.0f;
    ClearKeyText();
}

void CDetectDTMF::ClearKeyText() {
    if (m_keyText)
        std::memset(m_keyText.get(), 0, static_cast<std::size_t>(m_keyCapacity) + 1);
}

double* CDetectDTMF::CalcSpectr(const std::int16_t* samples) {
    m_pPower = m_spectrum ? m_spectrum->CalcSpectr(samples) : nullptr;
    return m_pPower;
}

namespace {

// Index of the first largest value, and the largest of the others (at least 0).
int Best(const float* v, float& second) {
    int best = 0;
    for (int j = 1; j < 4; ++j)
        if (v[j] > v[best])
            best = j;
    second = 0;
    for (int j = 0; j < 4; ++j)
        if (j != best)
            second = std::max(second, v[j]);
    return best;
}

// Each band's power against the sum of the other three.
void Ratios(const float* p, float* ratio) {
    const float sum = p[0] + p[1] + p[2] + p[3];
    for (int j = 0; j < 4; ++j) {
        const float others = sum - p[j];
        // Without power in the other bands the division is avoided: 1e30 marks a lone tone, 0 a
        // band without power.
        ratio[j] = others > 0 ? p[j] / others : (p[j] > 0 ? 1e30f : 0);
    }
}

} // namespace

void CDetectDTMF::DetectFrame(const std::int16_t* frame) {
    const double* p = CalcSpectr(frame);
    if (!p)
        return;
    float rows[4], columns[4], rr[4], cc[4];
    for (int j = 0; j < 4; ++j) {
        rows[j] = static_cast<float>(p[m_rowBins[j]]);
        columns[j] = static_cast<float>(p[m_columnBins[j]]);
    }
    Ratios(rows, rr);
    Ratios(columns, cc);
    float r2 = 0, c2 = 0;
    const int r = Best(rr, r2);
    const int c = Best(cc, c2);
    const float energy = rows[r] + columns[c];
    // One tone must stand out in each group: powers 8, 1, 0.5, 0.5 give ratios 4 and 0.11, and 4
    // exceeds 0.70, while 4, 4, 0, 0 give 1 and 1 and fail. The row and column powers must also
    // lie within a factor of ten of each other.
    const bool isKey = !m_full && energy > m_energyThreshold && rr[r] > 6.31f * r2 && cc[c] > 6.31f * c2 &&
                       rows[r] > m_twistLower * columns[c] && rows[r] < m_twistUpper * columns[c];
    if (isKey) {
        const int key = kKeyMap[4 * r + c];
        // The first frame of a tone may hold only part of it, so it counts 1 and later ones 2: a 5
        // followed by an 8 ends as 8.
        int weight = 2;
        if (!m_inTone) {
            if (m_keyCount < m_keyCapacity)
                ++m_keyCount;
            m_inTone = true;
            weight = 1;
        }
        m_votes[key] += weight;
        int most = 0;
        for (int k = 1; k < 16; ++k)
            if (m_votes[k] > m_votes[most])
                most = k;
        m_keys[m_keyCount - 1] = most;
    }
    // A tone starts above 0.001 but ends only below 0.00025, so a dip between the two does not
    // split one key into two. A repeated key needs such a quiet frame to count twice.
    if (energy < 0.00025f) {
        // Set only once the last key has ended, so that it still gets all its votes; Reset alone
        // lifts it.
        if (m_keyCount == m_keyCapacity)
            m_full = true;
        std::fill(std::begin(m_votes), std::end(m_votes), 0);
        m_inTone = false;
    }
}

int CDetectDTMF::FindSequence() const {
    auto occurs = [&](const char* q, int s) { return m_collected.find(std::string_view(q + s, 4)) != std::string::npos; };
    // No four-key window occurs twice in a marker, so s is the position, and 11 - s symbols are
    // still to come: s = 8 at 120 ms gives 360 ms.
    for (int s = 11; s >= 0; --s)
        if (occurs(kDTMFStartSequence, s))
            return m_symbolMs * (11 - s);
    // Negative, as it points back: s + 4 symbols up to the window's end and one more, so s = 0 at
    // 120 ms gives -600 ms.
    for (int s = 0; s <= 11; ++s)
        if (occurs(kDTMFEndSequence, s))
            return -m_symbolMs * (s + 5);
    return INT_MAX;
}

int CDetectDTMF::ProcessBlock(const std::int16_t* block) {
    if (m_markerFound || !block)
        return INT_MAX;
    // Whole frames back to back; a partial last frame is padded with silence
    // rather than read past the block.
    for (int offset = 0; offset < m_blockSamples; offset += m_frameSize) {
        const int n = std::min(m_frameSize, m_blockSamples - offset);
        if (n == m_frameSize) {
            DetectFrame(block + offset);
        } else {
            // Clears what an earlier block left in the buffer.
            std::fill_n(m_tail.get(), m_frameSize, std::int16_t{0});
            std::copy_n(block + offset, n, m_tail.get());
            DetectFrame(m_tail.get());
        }
    }
    if (m_keyCount > 0) {
        std::string run;
        for (int i = m_runStart; i < m_keyCount; ++i)
            run += kDTMFKeyNames[m_keys[i]];
        // Only a longer run replaces the collected keys, so a late change of the last key by votes
        // shows up when the next key arrives.
        if (run.size() > m_collected.size()) {
            m_collected = std::move(run);
            m_stallCount = 0;
        } else if (++m_stallCount > m_stallLimit) {
            // Drops the stalled keys by moving the start of the run; they stay in m_keys and still
            // use up its capacity.
            m_collected.clear();
            m_runStart = m_keyCount;
            m_stallCount = 0;
        }
    }
    ClearKeyText();
    if (m_collected.size() <= 3)
        return INT_MAX;
    const std::size_t shown = std::min<std::size_t>(m_collected.size(), static_cast<std::size_t>(m_keyCapacity));
    std::memcpy(m_keyText.get(), m_collected.data(), shown);
    const int ms = FindSequence();
    if (ms == INT_MAX)
        return INT_MAX;
    m_markerFound = true;
    m_collected.clear();
    // Eight samples per ms: 360 ms becomes 2880. The key text stays readable, since later calls
    // return before clearing it.
    return ms * 8;
}
