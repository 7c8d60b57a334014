// DTMF markers of a speech-quality recording: the tone and pause lengths
// (read from the instrument's key/value file), the generator that writes a
// 15-key marker sequence as A-law, and the detector that finds a marker
// again in the received linear samples.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CSpectrC;

// Reads "DTMF_PULSE_MS" and "DTMF_PAUSE_MS" (30..150 ms, default 60) from
// the instrument's "default.txt"; without the file the lengths stay. An
// out-of-range or unreadable value is corrected to the nearest limit with a
// message box. Returns tone + pause in ms, or -1 when a value was corrected.
int SetDTMFLengthMS();

// The lengths in force, in ms and in samples at 8000 per second.
int DTMFToneMs();
int DTMFPauseMs();
// Samples of one symbol (tone and pause) and of a 15-key marker sequence.
int DTMFSymbolSamples();
int DTMFSequenceSamples();

// Key names by key index, and the two marker sequences.
inline constexpr char kDTMFKeyNames[] = "0123456789ABCD*#";
inline constexpr char kDTMFStartSequence[] = "121314151617181";
inline constexpr char kDTMFEndSequence[] = "232425262728292";
inline constexpr int kDTMFSequenceKeys = 15;

// Writes marker sequences: each key a two-tone burst, then silence.
class CGenDTMF {
public:
    CGenDTMF();
    virtual ~CGenDTMF();
    CGenDTMF(const CGenDTMF&) = delete;
    CGenDTMF& operator=(const CGenDTMF&) = delete;

    // Writes the start (or end) sequence as 15 symbols of A-law (even bits
    // inverted) into *buffer, which holds DTMFSequenceSamples() bytes; each
    // tone at 3.0 - levelStep dBm0 for the pair, pauses 0. Returns the bytes
    // written (15 symbols), 0 without a buffer.
    int Generate(bool endSequence, int levelStep, std::uint8_t** buffer);

    // The tone pair of keypad position p (row by row: 1 2 3 A, 4 5 6 B, ...).
    std::uint16_t GetRowHz(int p) const { return m_pairs[p][0]; }
    std::uint16_t GetColumnHz(int p) const { return m_pairs[p][1]; }
    const char* GetKeypad() const { return m_keypad; }

private:
    std::uint16_t m_pairs[16][2]{};
    char m_keypad[17]{};
};

// Finds DTMF keys in 16-bit linear samples at 8000 per second and reports
// where a marker sequence lies. Construct, Reset, then ProcessBlock for
// consecutive blocks; Reset again before a new search.
class CDetectDTMF {
public:
    // blockSamples: samples per ProcessBlock call (the session uses 512).
    explicit CDetectDTMF(int blockSamples);
    ~CDetectDTMF();
    CDetectDTMF(const CDetectDTMF&) = delete;
    CDetectDTMF& operator=(const CDetectDTMF&) = delete;

    // Clears all detection state.
    void Reset();
    // Detects keys in one block and looks for a marker in the keys collected
    // so far. Returns INT_MAX while none is found (and after one was found,
    // until Reset); else the marker's offset in samples: zero or positive for
    // the start sequence, negative for the end sequence.
    int ProcessBlock(const std::int16_t* block);
    void ClearKeyText();
    // Bin powers of GetFrameSize() samples (kept as GetPower()).
    double* CalcSpectr(const std::int16_t* samples);

    // The keys collected since the last restart, zero-terminated.
    const char* GetKeyText() const { return m_keyText.get(); }
    double* GetPower() const { return m_pPower; }
    int GetFrameSize() const { return m_frameSize; }
    int GetKeyCapacity() const { return m_keyCapacity; }
    int GetKeyCount() const { return m_keyCount; }
    int GetStallLimit() const { return m_stallLimit; }

private:
    void DetectFrame(const std::int16_t* frame);
    int FindSequence() const;

    std::unique_ptr<CSpectrC> m_spectrum;
    double* m_pPower = nullptr;
    int m_blockSamples = 0;
    int m_sampleRate = 8000;
    std::unique_ptr<int[]> m_keys;
    int m_keyCapacity = 0;
    int m_keyCount = 0;
    bool m_inTone = false;
    bool m_full = false;
    int m_rowBins[4]{};
    int m_columnBins[4]{};
    int m_bin300 = 0;
    int m_bin3400 = 0;
    int m_frameSize = 0;
    float m_frameDuration = 0;
    int m_votes[16]{};
    float m_energyThreshold = 0.001f;
    float m_twistLower = 0.1f;
    float m_twistUpper = 10.0f;
    bool m_markerFound = false;
    std::string m_collected;
    int m_runStart = 0;
    int m_stallCount = 0;
    int m_stallLimit = 0;
    int m_symbolMs = 0;
    std::unique_ptr<char[]> m_keyText;
    std::unique_ptr<std::int16_t[]> m_tail; // a partial last frame, zero-padded
};
