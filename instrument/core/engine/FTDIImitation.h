// Imitation of the measuring module (registration kind 11): on every tick the
// acquisition thread asks this class for the outgoing block, built as the
// module would receive it plus the fields the module would send back, and
// for the incoming block, which is the block built on the previous tick.
// Frames come from test strobes and a wander pattern, cycle data from test
// patterns, audio from a test signal or the microphone, and pulse, cable and
// jitter samples from optional files in the instrument folder.
//
// Used by one thread only (the acquisition thread); everything of the thread
// that the imitation reads is passed in a tagImitationContext on each call.
#pragma once

#include "CanalData.h"
#include "CommonD.h"
#include "E1Errors.h"
#include "ExchangeBlock.h"
#include "TestSignalGen.h"

#include <cstdint>
#include <memory>

class CStrobe;

// What the imitation reads of the acquisition thread, per call.
struct tagImitationContext {
    const tagExchangeSetup* setup = nullptr;  // channel set-ups (raw, as kept), sound, impairment, jitter, cycle port, kind
    std::uint32_t uTick = 0;                  // tick count, 1 on the first tick
    std::int32_t iSecond = 0;                 // the thread's current second
    bool bSoundThread = false;                // a sound thread exists
    // The sound path's capture slots (8000 A-law bytes each, null when not
    // allocated) and their busy flags; the microphone loop-back takes them in
    // turn and frees them. lastCaptured (-1 none) is cleared when its slot is taken.
    std::uint8_t* captureSlot[2] = {nullptr, nullptr};
    std::uint8_t* captureBusy = nullptr;      // two flags
    std::int32_t* lastCaptured = nullptr;
};

// The 30 test strobes (15 per channel) that feed the imitated frames. Without
// Create (or without a "TESTS" folder) every strobe gives 0 except "TLOS",
// which defaults to a LOS of 50 seconds in every 300 (channel A from second
// 0, channel B from second 50).
class CImitationStrobes {
public:
    enum Index {
        EPRBS, ECODE, EFAS, EMFAS, CRC4, EBIT,
        TLOS, TAIS, TLOF, ERR, LOMF_CRC, LOMF_CAS, TRAI, TMRAI, TPL,
        Count
    };
    static const char* Name(int index);

    CImitationStrobes();
    ~CImitationStrobes();
    CImitationStrobes(const CImitationStrobes&) = delete;
    CImitationStrobes& operator=(const CImitationStrobes&) = delete;

    // Creates the strobes from the test file, channel A then channel B.
    void Create();
    void Destroy();
    bool IsCreated() const;
    // The strobe's value at second t, without random variation.
    UINT Value(int channel, int index, UINT t);

private:
    CStrobe* m_strobe[2][Count] = {};
};

// One-shot insertions armed by the user's buttons, per channel.
struct tagImitationOneShot {
    std::uint16_t usDefect = 0;      // defect code
    std::int32_t iDefectTicks = 0;
    std::uint16_t usErrors = 0;      // bit 0 bit errors, 1 code, 2 FAS, 3 MFAS, 4 CRC-4, 5 E-bit
    std::int32_t iErrorTicks = 0;
};

class CFTDIImitation {
public:
    static constexpr std::uint32_t kJitterBytes = 65536;
    static constexpr std::uint32_t kSliceBytes = 4096;
    static constexpr int kSignalBuffers = 4;
    static constexpr int kSignalBufferBytes = 8001;

    CFTDIImitation();
    ~CFTDIImitation();
    CFTDIImitation(const CFTDIImitation&) = delete;
    CFTDIImitation& operator=(const CFTDIImitation&) = delete;

    // ---- Called by the acquisition thread -------------------------------
    // Opening: zeroed previous block, "\JitterSimul.Dat" (exactly 65,536
    // bytes or nothing), counters 0, jitter decision, test signal, strobes,
    // imitated sound channel.
    void Open(const tagImitationContext& ctx);
    // Frees everything (also done by the destructor).
    void Close();

    // One tick: builds the outgoing block completely (counters, trailer, the
    // first tick's initialisation part, payload by phase, jitter chunk,
    // frames and monitor frames) and the received block (the previous block
    // with word 4 = the imitation second counter). Pending requests of the
    // thread are not consumed: no command flags go out in imitation.
    void Tick(const tagImitationContext& ctx, tagExchangeBlock& out, tagExchangeBlock& in);

    // New jitter control: the jitter imitation runs when its first 16-bit
    // value is 1 or 2 and the jitter data are loaded.
    void OnJitterControl(const tagJitterControl& jc);
    // New sound set-up: prepares the test signal, chooses the sound channel.
    void OnSoundSetup(const tagImitationContext& ctx);
    // New channel set-ups: chooses the sound channel.
    void OnCanalData(const tagImitationContext& ctx);
    // New ADC control (with a record): loads the pulse or cable samples of
    // the registration kind when its first 16-bit value is not 0 and nothing
    // is loaded; drops them when that value is 0.
    void OnADCControl(const tagImitationContext& ctx);
    // WM_FTDI_SEND_ERRORS flags 0x04 (defect) and 0x08 (errors), after the
    // thread has taken and normalised any record of the message.
    void OnSendErrors(std::uint32_t flags, const tagImitationContext& ctx);
    // Period correction, every tenth tick while a sound channel is selected:
    // keeps the ten ticks near 1000 ms by 20 ms steps. True when the period
    // changed (the caller restarts its timer with period / 10).
    bool CorrectPeriod(std::uint32_t nowMs, std::int32_t second, int& periodMs);

    // ---- Pure builders ----------------------------------------------------
    // The imitated 40-byte frame of a channel at second s (nothing but zeros
    // while s is negative). oneShot may be null; its counts run down per call.
    // The frequency deviation of a channel's frames in second s (Hz): the
    // impairment offset when the channel runs on the impairment clock, else
    // the imitated wander.
    static std::int32_t FreqDeviation(const tagCanalDataOut& cd, int channel, std::int32_t s,
                                      const tagDistortionStructOut& dist);
    // Adds to a jitter chunk the phase drift of a line hz off its nominal
    // rate, as the module's phase counts carry it (the measurement removes
    // it again with the frames' deviation).
    static void AddJitterDrift(std::uint8_t* chunk, int index, std::int32_t hz, std::uint16_t rateCode);
    static int Wander(int channel, std::int32_t s);
    static void BuildFrame(const tagCanalDataOut& cd, int channel, std::int32_t s, const tagDistortionStructOut& dist,
                           CImitationStrobes* strobes, tagImitationOneShot* oneShot, tagErrorsFrame& frame);
    // The 24-byte monitor frame: the bits the channel's cycle control sends.
    static void BuildMonitorFrame(const tagCanalDataOut& cd, std::uint8_t* monitor);
    // The 8000-byte test pattern of a cycle-data kind (6, 7, 8) for the
    // cycle-data port and second s.
    static void BuildTestPattern(std::uint32_t kind, std::uint16_t cyclePort, std::int32_t s, std::uint8_t* payload);
    // An incoming block as a module running this imitation would send it on
    // exchange number e (1 first): sequence e, second (e - 1) / 10 in both
    // frames' first word, frames and monitor frames of the ports in use, test
    // patterns on phases 1..4, a powered power frame, no jitter chunk and the
    // module's trailer. strobes null: the defaults (no test file).
    static void FillModuleBlock(std::uint32_t exchange, const tagExchangeSetup& setup, std::uint8_t* incoming,
                                CImitationStrobes* strobes = nullptr);
    // The converted channel set-ups as the module sees them.
    static void ConvertSetup(const tagExchangeSetup& setup, tagCanalDataOut out[2]);

    // ---- State, for the thread and for tests ----------------------------
    bool IsJitterOn() const { return m_bJitterOn; }
    bool HasJitterData() const { return m_pJitter != nullptr; }
    std::uint32_t GetSecondCounter() const { return m_uSecondCounter; }
    int GetSliceCount() const { return m_iSliceCount; }
    int GetSliceIndex() const { return m_iSliceIndex; }
    bool IsPulseLoaded() const { return m_pPulse != nullptr; }
    std::uint8_t GetSoundChannel() const { return m_bSoundChannel; }  // 0 none, 1 A, 2 B
    const CTestSignalGen& GetTestSignal() const { return m_signal; }
    const tagImitationOneShot& GetOneShot(int channel) const { return m_oneShot[channel & 1]; }
    CImitationStrobes& GetStrobes() { return m_strobes; }
    // Process-wide port of the jitter chunks (0 or 1).
    static std::uint16_t GetJitterPort();

private:
    void PrepareTestSignal(const tagImitationContext& ctx);
    void ChooseSoundChannel(const tagImitationContext& ctx);
    void FillSignalBuffer(std::uint8_t* payload);
    void MicrophoneLoopBack(const tagImitationContext& ctx, tagExchangeBlock& out);
    void BuildPayload(const tagImitationContext& ctx, const tagCanalDataOut cd[2], tagExchangeBlock& out);
    void DropPulse();
    void FreeSignalBuffers();

    std::unique_ptr<tagExchangeBlock> m_previous;
    std::uint32_t m_uSecondCounter = 0;
    std::unique_ptr<std::uint8_t[]> m_pJitter;  // 65,536 bytes or none
    bool m_bJitterOn = false;
    int m_iJitterChunk = 0;
    std::int32_t m_iJitterDev = 0; // deviation of the buffer's port, latched at chunk 0
    std::unique_ptr<std::uint8_t[]> m_pPulse;   // slice count x 4096 bytes or none
    int m_iSliceIndex = 0;
    int m_iSliceCount = 0;
    CImitationStrobes m_strobes;
    tagImitationOneShot m_oneShot[2];
    CTestSignalGen m_signal;
    std::uint8_t* m_pSignalBuf[kSignalBuffers] = {};
    std::uint32_t m_uSignalCounter = 0;
    std::uint8_t m_bSoundChannel = 0;
    std::uint32_t m_uLoopTaken = 0;     // capture slots taken by the loop-back
    std::uint32_t m_uPeriodRef = 0;     // time of the previous tenth tick
    bool m_bPeriodRef = false;
};
