// The window-role steps of the shots of an E1 recording and the snapshots of
// a cable recording: what the pulse, jitter and cable windows of the main
// program do while a session is recorded. The host duties stay in
// HostProgram.h.
//
// E1 recording: the imitation's jitter input "\JitterSimul.Dat" and pulse
// input "\ImpulsSimul.Dat" are written when missing. Per recording the norm
// settings are copied and the shot files opened. After the acquisition
// thread is open the pulse capture runs first: each pulse block is
// evaluated (CADCHandling), held in the stop frame and the first few kept
// with AddSavingPulse. Then the pulse capture ends and the jitter control
// goes on (the DSP library measures one thing at a time) for a dozen
// measurements: each jitter shot goes to the data thread as
// WM_DATATHREAD_MEASURES and the first few are kept with AddSavingJitter.
// Cable recording: the first few seconds' results are kept as snapshots
// (the stop frame, then PhotoSpecrtASgn).
#pragma once

#include "ADCHandling.h"
#include "Address.h"
#include "CL.h"
#include "E1Data.h"
#include "EngineMessages.h"
#include "Globals.h"
#include "ImitationInputs.h"
#include "JitterResult.h"
#include "SpAnalog.h"
#include "StopFrame.h"

#include <platform/kernel.h>
#include <platform/paths.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace q5host {

// Shots kept per recording, and the pulse blocks measured before the
// jitter measurement takes over.
constexpr int kPulseShotsKept = 2;
constexpr int kPulseBlocks = 3;
constexpr int kJitterShotsKept = 3;
// Jitter measurements per recording: then the jitter control goes off again,
// so that long recordings do not spend their time in the measurement (the
// second records keep the last values).
constexpr int kJitterShots = 12;
constexpr int kCableSnapshots = 2;

struct ShotCounts {
    int pulseBlocks = 0, pulseKept = 0;
    int jitterShots = 0, jitterKept = 0, measuresPosted = 0;
    int cableSnapshots = 0;
    double lastJitterUi = 0; // of the last jitter shot
};

// The shots and snapshots borrow the stop frame's header for their second
// and give back the second it held: a header second with the frame not
// writing is what the windows take for a held pause.
struct BorrowedHeader {
    explicit BorrowedHeader(CStopFrame& frame) : header(frame.GetHeaderPtrS()), second(header ? header->iSec : 0) {}
    ~BorrowedHeader();
    BorrowedHeader(const BorrowedHeader&) = delete;
    BorrowedHeader& operator=(const BorrowedHeader&) = delete;
    tagSTOPFRAME_HeaderS* header;
    std::int32_t second;
};

class CHostShots {
public:
    CHostShots(CGlobals& g, CStopFrame& frame) : m_G(g), m_Frame(frame) {}
    CHostShots(const CHostShots&) = delete;
    CHostShots& operator=(const CHostShots&) = delete;

    const ShotCounts& Counts() const { return m_Counts; }

    // The inputs of the imitation; false when they could not be written.
    bool PrepareE1();

    // The session folder exists: the norm settings and the shot files.
    void AfterSaving(const CString& folder);

    // The acquisition thread is open: the pulse capture on channel A.
    void AfterOpenE1();

    // One pulse block of the acquisition thread (2048 samples, valid until
    // its next block).
    void OnPulseBlock(const WORD* samples);

    // A jitter shot: the record in the acquisition side's area, read under
    // the central state's lock. Its head goes to the data thread, which
    // reads it later: a copy of its own, kept in a ring.
    void OnJitterShot(const tagJitterResult* shot, DWORD dataThreadId);

    // A cable second computed: the first few become snapshots.
    void OnCableResult(CSpAnalog* sp);

private:
    static constexpr int kRegImitPulse = 11;

    // Whether the session's file can grow by one record: the card's free
    // space and the largest file the system lets this program write. A
    // shot that does not fit is not kept and the recording goes on; a growth
    // the card refuses all the same ends the recording as a storage failure.
    bool Room(LPCTSTR name, std::size_t more) const;
    static constexpr std::size_t kHeadBytes = 96;

    // The pulse capture on channel A at the pulse rate, or off with the
    // sampling clock back at the jitter measurement's rate.
    void SendAdc(std::uint16_t on);

    void StartJitter() { SendJitterControl(1); }

    // The jitter control's first value: 1 measures port A's jitter
    // (the imitation then sends its chunks), 0 none.
    void SendJitterControl(std::uint32_t first);

    CGlobals& m_G;
    CStopFrame& m_Frame;
    ShotCounts m_Counts;
    CADCHandling m_Adc;
    tagADCPulseRecord m_Record{};
    bool m_bPulses = false;
    std::array<std::array<BYTE, kHeadBytes>, 16> m_Heads{};
    std::uint32_t m_uHead = 0;
    std::array<BYTE, sizeof(tagJitterResult)> m_Kept{};
};

} // namespace q5host
