// Set-up records of the two E1 ports and of the parts common to both.
//
// These records are written unchanged into the session's set-up history
// files, copied into the stop frame and sent to the acquisition thread, so
// every offset is a file and wire format.
#pragma once

#include <platform/wintypes.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Error and defect insertion of one port: bytes 20..51 of tagCanalData.
// Under channel usage 2 port B keeps these bytes of its own.
struct tagInsertionPart {
    std::uint16_t usDefect;       // 20: defect insertion 0..9
    std::uint16_t usSendErrorsON; // 22: 0 off, 1 automatic, 2 manual
    std::uint16_t usSendErrors;   // 24: one bit per error kind 0..5
    std::uint8_t bErrRate[6][2];  // 26: per kind mantissa, exponent 1..8
    std::uint16_t usTimeDefErr;   // 38: duration index of defect insertion
    std::uint16_t usTimeErr;      // 40: duration index of automatic errors
    std::uint8_t bCarried42[10];  // 42: carried, not interpreted here
};
static_assert(sizeof(tagInsertionPart) == 32);

// Cycle-control part: bytes 52..115 of tagCanalData, sent as one unit.
struct tagCycleControl {
    std::int16_t sAIS;            // 52: AIS indication of the unused state
    std::int16_t sRAI;            // 54: RAI indication of the unused state
    std::uint16_t usFill;         // 56: fill byte of unused time slots
    std::uint16_t usSiSa[7];      // 58: FAS Si, NFAS Si, Sa4..Sa8
    std::uint32_t uThroughMask;   // 72: time-slot mask of through mode
    std::uint8_t bABCD[32];       // 76: ABCD bits per time slot
    std::uint8_t bCarried108[8];  // 108: rest of the block
};
static_assert(sizeof(tagCycleControl) == 64);

// Set-up of one E1 port, 148 bytes.
struct tagCanalData {
    std::int32_t iSec;            // 0: session second it took effect (history)
    std::uint16_t usON;           // 4: port on
    std::uint16_t usMode;         // 6: 0 terminal, 1 receive only, 2 through
    std::uint16_t usLineCode;     // 8: 0 HDB3, 1 AMI
    std::uint16_t usCycleStr;     // 10: frame structure 0..4
    std::uint16_t usPlugB;        // 12: 0 matched, 1 high impedance
    std::uint8_t bTrSinc;         // 14: transmitter clock source 0..3
    std::uint8_t bIntSinc;        // 15: internal clock variant 0 or 4
    std::uint16_t usSens;         // 16: 0 short line, 1 long line
    std::uint16_t usAmp;          // 18: additional gain index 0..3
    tagInsertionPart ins;         // 20..51
    tagCycleControl cc;           // 52..115
    std::uint8_t bCarried116[2];  // 116
    std::int16_t sMPRcInv;        // 118: test pattern receive inverted
    std::uint8_t bCarried120[2];  // 120
    std::int16_t sMPTrInv;        // 122: test pattern transmit inverted
    std::uint16_t usMPType;       // 124: test pattern kind 0..7
    std::uint16_t usMPBits;       // 126: bits (kind 6) or repeats (kind 7)
    std::uint32_t uMPPattern;     // 128: programmable pattern bits
    std::uint32_t uMPTrTS;        // 132: time slots of the transmitted pattern
    std::uint32_t uMPRcTS;        // 136: time slots of the received pattern
    std::uint8_t bCarried140[8];  // 140
};

// Voice-frequency part of tagTwoCanalData, bytes 8..31, copied as one unit.
struct tagInitSoundStruct {
    std::int16_t sRcCanal;        // 8: receive port 0 off, 1 A, 2 B
    std::uint8_t bCarried10[2];   // 10
    std::int16_t sRcTS;           // 12: receive time slot (255 none)
    std::uint8_t bCarried14[2];   // 14
    std::int8_t cSignal;          // 16: transmit signal, negative = off
    std::uint8_t bDTMFLevel;      // 17: DTMF level 3 - value dBm0
    std::int8_t cLevel;           // 18: transmit level 3 - value dBm0
    std::uint8_t bCarried19;      // 19
    std::uint16_t usFreq1;        // 20: first tone, Hz
    std::uint16_t usFreq2;        // 22: second tone, Hz
    std::uint32_t uTrTS[2];       // 24: transmit time slots of ports A, B
};
static_assert(sizeof(tagInitSoundStruct) == 24);

// Impairment block of tagTwoCanalData, bytes 32..87.
struct tagDistortionStructInn {
    std::uint16_t usReg;          // 32: copy of the registration kind
    std::uint16_t usCanals;       // 34: ports with impairment 0..3
    std::uint16_t usWorkCanal;    // 36: working port of the generator 1, 2
    std::uint16_t usJitterON;     // 38: phase jitter on
    std::uint32_t uJitterAmp;     // 40: UI x 100
    std::uint32_t uJitterFreq;    // 44: Hz
    std::int32_t iFreqOffset;     // 48: Hz
    std::uint32_t uDelay;         // 52: UI
    std::uint32_t uDACType;       // 56: DAC signal kind 0..5
    std::uint32_t uPulseAmp;      // 60: V x 100
    std::uint32_t uPulseFreq;     // 64: Hz x 1000
    std::uint32_t uPulseDur;      // 68: microseconds x 100
    std::int32_t iSinLevel;       // 72: dBm x 10
    std::uint32_t uSinFreq;       // 76: kHz x 10
    std::int32_t iNoiseLevel;     // 80: dBm x 10
    std::uint32_t uSlipRef;       // 84: slip reference; 2 or more none
};
static_assert(sizeof(tagDistortionStructInn) == 56);

// Set-up common to both ports, 88 bytes.
struct tagTwoCanalData {
    std::int32_t iSec;            // 0: session second it took effect (history)
    std::uint8_t bReg;            // 4: registration kind 0..11, 255 not set
    std::uint8_t bChange;         // 5: change kind (16 voice, 32 impairment)
    std::uint8_t bVers;           // 6: software mark of the writer
    std::uint8_t bCarried7;       // 7
    tagInitSoundStruct snd;       // 8..31
    tagDistortionStructInn dist;  // 32..87
};

// Manual insertion state: defect half, then error half (4 off, 5 on).
struct tagHandState {
    std::uint16_t usDefect;
    std::uint16_t usError;
};

// One insertion event of "DefErr.dat".
struct tagSaveDefErr {
    std::int32_t iKind;           // 4 defect button, 8 error button, 0 saved
    std::int32_t iSec;            // session second
    tagHandState hs;
};

// Start time and versions of a session ("SysTime.ini").
struct tagTIME_VERS {
    SYSTEMTIME st;                // 0
    std::int32_t iProductVers;    // 16
    std::int32_t iFileVers;       // 20
    std::uint16_t usFirmware[3];  // 24: DSP, microcontroller, FPGA
    std::uint16_t usMark;         // 30: TIME_VERS_MARK
};

#pragma pack(pop)

constexpr std::uint16_t TIME_VERS_MARK = 0xA0A0;

static_assert(sizeof(tagCanalData) == 148);
static_assert(offsetof(tagCanalData, usON) == 4);
static_assert(offsetof(tagCanalData, usMode) == 6);
static_assert(offsetof(tagCanalData, usLineCode) == 8);
static_assert(offsetof(tagCanalData, usCycleStr) == 10);
static_assert(offsetof(tagCanalData, usPlugB) == 12);
static_assert(offsetof(tagCanalData, bTrSinc) == 14);
static_assert(offsetof(tagCanalData, bIntSinc) == 15);
static_assert(offsetof(tagCanalData, usSens) == 16);
static_assert(offsetof(tagCanalData, usAmp) == 18);
static_assert(offsetof(tagCanalData, ins) == 20);
static_assert(offsetof(tagCanalData, ins.usSendErrorsON) == 22);
static_assert(offsetof(tagCanalData, ins.usSendErrors) == 24);
static_assert(offsetof(tagCanalData, ins.bErrRate) == 26);
static_assert(offsetof(tagCanalData, ins.usTimeDefErr) == 38);
static_assert(offsetof(tagCanalData, ins.usTimeErr) == 40);
static_assert(offsetof(tagCanalData, ins.bCarried42) == 42);
static_assert(offsetof(tagCanalData, cc) == 52);
static_assert(offsetof(tagCanalData, cc.sRAI) == 54);
static_assert(offsetof(tagCanalData, cc.usFill) == 56);
static_assert(offsetof(tagCanalData, cc.usSiSa) == 58);
static_assert(offsetof(tagCanalData, cc.uThroughMask) == 72);
static_assert(offsetof(tagCanalData, cc.bABCD) == 76);
static_assert(offsetof(tagCanalData, cc.bCarried108) == 108);
static_assert(offsetof(tagCanalData, bCarried116) == 116);
static_assert(offsetof(tagCanalData, sMPRcInv) == 118);
static_assert(offsetof(tagCanalData, sMPTrInv) == 122);
static_assert(offsetof(tagCanalData, usMPType) == 124);
static_assert(offsetof(tagCanalData, usMPBits) == 126);
static_assert(offsetof(tagCanalData, uMPPattern) == 128);
static_assert(offsetof(tagCanalData, uMPTrTS) == 132);
static_assert(offsetof(tagCanalData, uMPRcTS) == 136);
static_assert(offsetof(tagCanalData, bCarried140) == 140);

static_assert(sizeof(tagTwoCanalData) == 88);
static_assert(offsetof(tagTwoCanalData, bReg) == 4);
static_assert(offsetof(tagTwoCanalData, bChange) == 5);
static_assert(offsetof(tagTwoCanalData, bVers) == 6);
static_assert(offsetof(tagTwoCanalData, snd) == 8);
static_assert(offsetof(tagTwoCanalData, snd.sRcTS) == 12);
static_assert(offsetof(tagTwoCanalData, snd.cSignal) == 16);
static_assert(offsetof(tagTwoCanalData, snd.bDTMFLevel) == 17);
static_assert(offsetof(tagTwoCanalData, snd.cLevel) == 18);
static_assert(offsetof(tagTwoCanalData, snd.usFreq1) == 20);
static_assert(offsetof(tagTwoCanalData, snd.usFreq2) == 22);
static_assert(offsetof(tagTwoCanalData, snd.uTrTS) == 24);
static_assert(offsetof(tagTwoCanalData, dist) == 32);
static_assert(offsetof(tagTwoCanalData, dist.usCanals) == 34);
static_assert(offsetof(tagTwoCanalData, dist.usWorkCanal) == 36);
static_assert(offsetof(tagTwoCanalData, dist.usJitterON) == 38);
static_assert(offsetof(tagTwoCanalData, dist.uJitterAmp) == 40);
static_assert(offsetof(tagTwoCanalData, dist.uJitterFreq) == 44);
static_assert(offsetof(tagTwoCanalData, dist.iFreqOffset) == 48);
static_assert(offsetof(tagTwoCanalData, dist.uDelay) == 52);
static_assert(offsetof(tagTwoCanalData, dist.uDACType) == 56);
static_assert(offsetof(tagTwoCanalData, dist.uPulseAmp) == 60);
static_assert(offsetof(tagTwoCanalData, dist.uPulseFreq) == 64);
static_assert(offsetof(tagTwoCanalData, dist.uPulseDur) == 68);
static_assert(offsetof(tagTwoCanalData, dist.iSinLevel) == 72);
static_assert(offsetof(tagTwoCanalData, dist.uSinFreq) == 76);
static_assert(offsetof(tagTwoCanalData, dist.iNoiseLevel) == 80);
static_assert(offsetof(tagTwoCanalData, dist.uSlipRef) == 84);

static_assert(sizeof(tagHandState) == 4);
static_assert(sizeof(tagSaveDefErr) == 12);
static_assert(offsetof(tagSaveDefErr, iSec) == 4);
static_assert(offsetof(tagSaveDefErr, hs) == 8);
static_assert(sizeof(tagTIME_VERS) == 32);
static_assert(offsetof(tagTIME_VERS, iProductVers) == 16);
static_assert(offsetof(tagTIME_VERS, iFileVers) == 20);
static_assert(offsetof(tagTIME_VERS, usFirmware) == 24);
static_assert(offsetof(tagTIME_VERS, usMark) == 30);

// Record checks applied to the first record of a history file and to the
// live set-up.
bool IsValidCanalData(const tagCanalData& cd);
bool IsValidTwoCanalData(const tagTwoCanalData& tcd);
