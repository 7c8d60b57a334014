// The 16,384-byte blocks exchanged with the measuring module every tick:
// the outgoing block (counters, one-shot command flags, the measurement's
// initialisation part or one second of A-law audio) and the incoming block
// (sequence, error frames of both ports, monitor and power frames, events,
// one payload and a jitter chunk). Layouts, building and checking, on bytes.
#pragma once

#include "CanalData.h"
#include "CommonD.h"
#include "E1Errors.h"
#include "ExchangeBlockRecords.h"

#include <platform/wintypes.h>

#include <cstddef>
#include <cstdint>

constexpr std::size_t EXCHANGE_BLOCK_BYTES = 16384;
constexpr std::size_t EXCHANGE_PAYLOAD_BYTES = 8000;
constexpr std::size_t EXCHANGE_INIT_BYTES = 472;
constexpr std::size_t EXCHANGE_JITTER_BYTES = 8192;

#pragma pack(push, 1)

// The initialisation part, at offset 188 of the outgoing block.
struct tagExchangeInit {
    tagCanalDataOut cd[2];          // 188, 336
    tagInitSoundStruct snd;         // 484: bytes 6..7, 9 and 11 zero
    tagDistortionStructOut dist;    // 508
    std::uint16_t usCyclePort;      // 548: 1 port A, 2 port B
    std::uint16_t usZero550;
    tagIndicatorsControl ic;        // 552
    tagJitterControl jc;            // 564
    tagADCControl adc;              // 580
    std::uint16_t usHandDefect;     // 596: bit 0 of the hand state's defect half
    std::uint16_t usHandError;      // 598: bit 0 of its error half
    std::uint16_t usReg;            // 600: registration kind
    std::uint16_t usADCRate;        // 602
    std::uint8_t bZero604[4];
    tagEPromData eprom;             // 608
};

// Computer module to measuring module.
struct tagExchangeOut {
    std::uint32_t uTick;            // 0: ticks since the thread started, 1 first
    std::int32_t iSec;              // 4: second last taken from the frames
    std::uint32_t uFlags;           // 8: command flags
    std::uint16_t usPayload;        // 12: 472 init part, 8000 audio, else 0
    std::uint16_t usImit14;         // 14..187: imitation only
    std::uint16_t usImit16;
    std::uint16_t usImit18;
    std::uint16_t usImit20[2];
    std::uint8_t bImit24[164];
    union {
        tagExchangeInit init;       // 188
        std::uint8_t bAudio[EXCHANGE_PAYLOAD_BYTES];
    };
    std::uint8_t bImit8188[8192];   // imitation only
    std::uint8_t bTrailer[4];       // 16380: 0A FA 5F 50
};

// The bytes that end every outgoing block.
inline constexpr std::uint8_t kExchangeOutTrailer[4] = {0x0A, 0xFA, 0x5F, 0x50};

// Measuring module to computer module.
struct tagExchangeIn {
    std::uint32_t uSeq;             // 0: previous block's plus one
    std::uint32_t uCounter;         // 4: module counter word
    std::uint32_t uKind;            // 8: payload kind
    std::uint16_t usPayload;        // 12: payload bytes, 0 none
    std::uint16_t usCycleNumber;    // 14: reported with cycle data
    std::uint16_t usJitterPos;      // 16: position in the jitter buffer, 0xFFFF none
    std::uint16_t usJitterPort;     // 18: low byte the port
    std::uint16_t usFrame[2];       // 20, 22: frame of port A, B present
    tagErrorsFrame frame[2];        // 24, 64
    std::uint8_t bMonitor[2][24];   // 104, 128: monitor frames
    std::uint8_t bPower[32];        // 152: module power frame
    std::uint16_t usEvents;         // 184: bits 0..6 events, bit 7 next P.862 second
    std::uint8_t bUnused186[2];
    std::uint8_t bPayload[EXCHANGE_PAYLOAD_BYTES];  // 188
    std::uint8_t bJitter[EXCHANGE_JITTER_BYTES];    // 8188
    std::uint16_t usTrailer[2];     // 16380: 0x505F, 0xFA0A
};

union tagExchangeBlock {
    tagExchangeOut out;
    tagExchangeIn in;
    std::uint8_t bytes[EXCHANGE_BLOCK_BYTES];
};

#pragma pack(pop)

static_assert(sizeof(tagExchangeInit) == EXCHANGE_INIT_BYTES);
static_assert(sizeof(tagExchangeOut) == EXCHANGE_BLOCK_BYTES);
static_assert(sizeof(tagExchangeIn) == EXCHANGE_BLOCK_BYTES);
static_assert(sizeof(tagExchangeBlock) == EXCHANGE_BLOCK_BYTES);

static_assert(offsetof(tagExchangeOut, iSec) == 4);
static_assert(offsetof(tagExchangeOut, uFlags) == 8);
static_assert(offsetof(tagExchangeOut, usPayload) == 12);
static_assert(offsetof(tagExchangeOut, usImit14) == 14);
static_assert(offsetof(tagExchangeOut, usImit16) == 16);
static_assert(offsetof(tagExchangeOut, usImit18) == 18);
static_assert(offsetof(tagExchangeOut, usImit20) == 20);
static_assert(offsetof(tagExchangeOut, bImit24) == 24);
static_assert(offsetof(tagExchangeOut, init) == 188);
static_assert(offsetof(tagExchangeOut, bAudio) == 188);
static_assert(offsetof(tagExchangeOut, bImit8188) == 8188);
static_assert(offsetof(tagExchangeOut, bTrailer) == 16380);

// Offsets of the initialisation part within the block.
static_assert(188 + offsetof(tagExchangeInit, cd[1]) == 336);
static_assert(188 + offsetof(tagExchangeInit, snd) == 484);
static_assert(188 + offsetof(tagExchangeInit, dist) == 508);
static_assert(188 + offsetof(tagExchangeInit, usCyclePort) == 548);
static_assert(188 + offsetof(tagExchangeInit, usZero550) == 550);
static_assert(188 + offsetof(tagExchangeInit, ic) == 552);
static_assert(188 + offsetof(tagExchangeInit, jc) == 564);
static_assert(188 + offsetof(tagExchangeInit, adc) == 580);
static_assert(188 + offsetof(tagExchangeInit, usHandDefect) == 596);
static_assert(188 + offsetof(tagExchangeInit, usHandError) == 598);
static_assert(188 + offsetof(tagExchangeInit, usReg) == 600);
static_assert(188 + offsetof(tagExchangeInit, usADCRate) == 602);
static_assert(188 + offsetof(tagExchangeInit, bZero604) == 604);
static_assert(188 + offsetof(tagExchangeInit, eprom) == 608);

static_assert(offsetof(tagExchangeIn, uCounter) == 4);
static_assert(offsetof(tagExchangeIn, uKind) == 8);
static_assert(offsetof(tagExchangeIn, usPayload) == 12);
static_assert(offsetof(tagExchangeIn, usCycleNumber) == 14);
static_assert(offsetof(tagExchangeIn, usJitterPos) == 16);
static_assert(offsetof(tagExchangeIn, usJitterPort) == 18);
static_assert(offsetof(tagExchangeIn, usFrame) == 20);
static_assert(offsetof(tagExchangeIn, frame[0]) == 24);
static_assert(offsetof(tagExchangeIn, frame[1]) == 64);
static_assert(offsetof(tagExchangeIn, bMonitor[0]) == 104);
static_assert(offsetof(tagExchangeIn, bMonitor[1]) == 128);
static_assert(offsetof(tagExchangeIn, bPower) == 152);
static_assert(offsetof(tagExchangeIn, usEvents) == 184);
static_assert(offsetof(tagExchangeIn, bPayload) == 188);
static_assert(offsetof(tagExchangeIn, bJitter) == 8188);
static_assert(offsetof(tagExchangeIn, usTrailer) == 16380);

// Command flags of the outgoing block.
enum : std::uint32_t {
    EXCHANGE_FLAG_FIRST = 0x01,
    EXCHANGE_FLAG_AUDIO = 0x80000000u,
};

// Incoming payload kinds.
enum : std::uint32_t {
    EXCHANGE_KIND_DATA80 = 2,
    EXCHANGE_KIND_PULSE = 5,
    EXCHANGE_KIND_CYCLE_FIRST = 6,
    EXCHANGE_KIND_CYCLE_LAST = 8,
    EXCHANGE_KIND_AUDIO = 9,
};

// Warning codes of the first block's power frame (summed).
enum : int {
    EXCHANGE_WARN_NO_POWER = 8,
    EXCHANGE_WARN_FAULT168 = 16,
    EXCHANGE_WARN_FAULT172 = 32,
    EXCHANGE_WARN_FAULT170 = 64,
};

// The acquisition thread's current set-up, from which the initialisation
// part is built.
struct tagExchangeSetup {
    tagCanalData cd[2]{};
    tagInitSoundStruct snd{};
    tagDistortionStructOut dist{};
    std::uint16_t usCyclePort = 1;
    tagIndicatorsControl ic{};
    tagJitterControl jc{};
    tagADCControl adc{};
    tagHandState hs{};
    std::int32_t iReg = 0;
    std::uint16_t usADCRate = 0;
    // The session's own registration kind (the two-channel set-up's copy at
    // byte 32); in imitation (iReg 11) it picks the cable input file.
    std::uint16_t usSessionReg = 0;
    tagEPromData eprom{};
};

// The pending one-shot requests, in the order they are evaluated.
class CExchangeRequests {
public:
    enum Request {
        GeneralRestart,
        ReInitSound,
        UpdateCycleControl,
        UpdateCycleData,
        PlugInData,
        TestSignalData,
        UpdateIndicators,
        UpdateJitter,
        UpdateDistortion,
        UpdateViewImpuls,
        EPromData,
        TransErrData,
        HandDefect,
        HandErrors,
        RequestCount
    };

    // A one-shot defect or error request withdraws a pending TransErrData.
    void Raise(Request request);
    void Withdraw(Request request) { m_uPending &= ~(1u << request); }
    bool IsPending(Request request) const { return (m_uPending & (1u << request)) != 0; }
    bool AnyPending() const { return m_uPending != 0; }
    // The module-memory request: 8192 or 16384 (the flag value); others none.
    void RaiseEPromData(std::uint32_t size);
    // With the test firmware a ReInitSound shows the sound set-up's values.
    void SetTestMode(bool test) { m_bTestMode = test; }

    // The flags of all pending requests; clears them and logs each label.
    std::uint32_t Take(const tagExchangeSetup& setup);

    static std::uint32_t Bits(Request request);
    static const char16_t* Label(Request request);

private:
    std::uint32_t m_uPending = 0;
    std::uint32_t m_uEPromFlag = 0;
    bool m_bTestMode = false;
};

// Building the outgoing block.
class CExchangeOutBuilder {
public:
    // Zeroes 472 bytes at 188 and fills the initialisation part.
    static void BuildInit(const tagExchangeSetup& setup, tagExchangeBlock& block);
    // One live tick: trailer, counters, then the first block's set-up, or
    // audio when given (8000 A-law bytes), or the pending requests.
    static void Build(tagExchangeBlock& block, std::uint32_t tick, std::int32_t second, const std::uint8_t* audio,
                      CExchangeRequests& requests, const tagExchangeSetup& setup);
};

// Checking the incoming block.
class CExchangeInCheck {
public:
    // False for a sequence error: the previous number was not 0, the check
    // was armed and the number is not the previous plus one. The check
    // disarms itself after the first error.
    bool CheckSequence(std::uint32_t sequence);
    void Arm() { m_bArmed = true; }
    bool IsArmed() const { return m_bArmed; }
    std::uint32_t GetPrevious() const { return m_uPrevious; }

    static bool TrailerOk(const tagExchangeBlock& block);
    // A frame is taken when its present word is set and its port is in use.
    static bool FrameTaken(const tagExchangeBlock& block, int channel, bool inUse);
    // The first block's (sequence 1) power warnings; 0 for other blocks.
    static int FirstBlockWarnings(const tagExchangeBlock& block);
    // The payload kind to dispatch, or 0 when there is none to use.
    static std::uint32_t PayloadKind(const tagExchangeBlock& block);
    static bool HasJitterChunk(const tagExchangeBlock& block);

private:
    std::uint32_t m_uPrevious = 0;
    bool m_bArmed = true;
};
