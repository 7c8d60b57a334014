// The window-role steps of a voice-channel recording: what the voice-channel
// windows of the main program do while such a session is recorded. The
// stand-in runs them only when asked for a voice-channel session; the host
// duties stay in HostProgram.h.
//
// Before the recording: the wave device is chosen (the stepped clock cannot
// drive ALSA, which plays in real time: the null device then) and the
// speech-like references are written into the instrument's "P862" folder
// when it holds none. Per recording the voice-channel store opens its files
// and a sound channel is selected: channel A, time slot 1, which the
// imitated line returns. First the test signal (a 1020 Hz sine at
// -10 dBm0): a few received seconds become snapshots (the stop frame's
// signal, then PhotoSpecrtSgn) and are evaluated. Then the P.862 test (sound
// mode 6, full handling): each result posted with state 1 gets the session
// second at which it arrived and is kept as a short result and a snapshot;
// the next test is asked for until enough results are kept. For the rest of
// the recording the multi-tone signal goes out, so that the frequency
// response window shows the channel; a couple of received seconds after it
// started, one of them is kept as a snapshot like the test signal's, so that
// the stored session's frequency response shows it too.
#pragma once

#include "Address.h"
#include "CL.h"
#include "FileFind.h"
#include "Globals.h"
#include "HostShots.h"
#include "MainSource.h"
#include "PM_pesq.h"
#include "VoiceStore.h"
#include "StopFrame.h"
#include "SpeechLike.h"

#include "SpectrC.h"

#include <platform/codepage.h>
#include <platform/kernel.h>
#include <platform/mmsystem.h>
#include <platform/paths.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace q5host {

// The test signal: one sine (kind 3) of 1020 Hz at 3 - 13 = -10 dBm0.
constexpr std::int8_t kVoiceSignalKind = 3;
constexpr std::int8_t kVoiceLevelStep = 13;
constexpr double kVoiceLevelDbm0 = 3.0 - kVoiceLevelStep;
constexpr std::uint16_t kVoiceFreqHz = 1020;
constexpr std::int16_t kVoiceTimeSlot = 1;
// Received seconds let pass before the first snapshot (the generator and
// the line settle), snapshots kept, and P.862 results wanted.
constexpr int kVoiceSettleSeconds = 2;
constexpr int kVoiceSnapshots = 3;
constexpr int kVoiceP862Results = 2;
// Sound mode of the P.862 test.
constexpr std::int8_t kSoundModeP862 = 6;
// The multi-tone signal: 38 tones of 100 .. 3800 Hz, sent from a few
// seconds after the last kept P.862 result on.
constexpr std::int8_t kVoiceMultiToneKind = 5;
constexpr int kVoiceMultiToneDelay = 3;
// Seconds of the multi-tone signal let pass before its snapshot.
constexpr int kVoiceMultiToneSettle = 2;

// One evaluated snapshot and one kept P.862 result, for the summary.
struct VoiceSnapshot {
    int second = 0;
    short kind = 0;
    double freq = 0, level = 0;
    std::string text; // the evaluation text, UTF-8
};
struct VoiceP862 {
    int second = 0;
    float lq = 0, mos = 0, delayRange = 0, delayStd = 0;
};
struct VoiceCounts {
    std::string device;  // the wave device it plays on
    std::string deviceNote; // why that device (empty: Q5_AUDIO's choice)
    std::vector<VoiceSnapshot> snapshots;
    std::vector<VoiceP862> results;
    int aborted = 0;     // P.862 tests that ended without a result
    int multiToneFrom = 0; // the second the multi-tone signal went out at (0: never)
    VoiceSnapshot multiTone; // its snapshot (second 0: none kept)
};

// The wave device of the run: with the stepped clock ALSA cannot be used,
// so the null device replaces it (a file device stays). Returns the note
// to print, empty when Q5_AUDIO's choice stands.
std::string ChooseVoiceDevice(bool fastClock);

// The name the layer gives the playback device.
std::string VoiceDeviceName();

class CHostVoice {
public:
    CHostVoice(CGlobals& g, CStopFrame& frame, CMainSource& source) : m_G(g), m_Frame(frame), m_Source(source) {}
    CHostVoice(const CHostVoice&) = delete;
    CHostVoice& operator=(const CHostVoice&) = delete;

    // What the run kept, with the device the layer played on (after any
    // fallback of its opening).
    VoiceCounts Finish();
    // Everything kept, the multi-tone snapshot last.
    bool Done() const;

    // The references of the P.862 test, written when the folder has none;
    // false when they could not be written.
    bool Prepare(bool fastClock);

    // The live set-up: channel A's time slot 1 listened to and sent into.
    void SetLiveSetup(tagTwoCanalData& tcd);

    // The session folder exists: the voice-channel store writes into it; its
    // live record is the stop frame's signal area.
    void AfterSaving(const CString& folder);

    // The acquisition thread is open: the test signal goes out.
    void AfterOpen() { SendSound(kVoiceSignalKind); }

    // A received second (8000 samples, valid during the call).
    void OnSoundBlock(const short* samples);

    // WM_FTDI_P862_PROGRESS: state 1 a result in the central state's area,
    // 7 a test that ended without one. The evaluation thread posts the
    // result while it holds the central state's lock and pauses: the result
    // is noted with the second it arrived at and kept on the next second.
    void OnP862Progress(WPARAM state);

    // A session second stored: a noted result is kept (the lock is free
    // again), and the next test asked for until enough are kept.
    void OnSecond();

private:
    // The test signal's snapshots and the P.862 results are all kept.
    bool TestsDone() const;
    // The sound part of the live set-up with this sound mode, sent as the
    // voice-channel window sends it after storing its set-up.
    void SendSound(std::int8_t mode);
    // The received second as a snapshot of the session, evaluated; false
    // when the stop frame did not take it.
    bool TakeSnapshot(const short* samples, VoiceSnapshot& s);

    CGlobals& m_G;
    CStopFrame& m_Frame;
    CMainSource& m_Source;
    VoiceCounts m_Counts;
    int m_iReceived = 0;
    bool m_bP862 = false;
    int m_iPending = -1; // the second a result arrived at, not yet kept
    int m_iMultiToneAt = 0; // the second the multi-tone signal is due at (0: not due)
};

} // namespace q5host
