// The stand-in of the instrument's main program, headless: it owns the main
// window and the objects of the core library, records one session and ends.
// Start: data source, central state, stores, event log, power share, the main
// window registered as the acquisition owner. Per recording: the E1 data
// thread, the acquisition thread (imitation when no measuring module is
// attached), the data thread attached to it. While recording: the live tanks
// fed from every frame, the second counters kept current, the texts and
// notices of the library handled. End: both threads stopped, everything
// released in the reverse order. With the cable option the recording is a
// cable-analysis session instead: the cable data thread, and the cable
// windows' steps of HostCable.h on each cable block.
#pragma once

#include "BaseDataThread.h"
#include "CL.h"
#include "CommonFTDI.h"
#include "DTMF.h"
#include "DataD.h"
#include "DataThread.h"
#include "EngineMessages.h"
#include "ErrorsTank.h"
#include "GeneralReg.h"
#include "Globals.h"
#include "JTF.h"
#include "JitterResult.h"
#include "LF.h"
#include "MainSource.h"
#include "PowerTank.h"
#include "Profiles.h"
#include "SpAnalog.h"
#include "VoiceCableMessages.h"
#include "VoiceStore.h"
#include "StopFrame.h"
#include "Wait.h"
#include "HostCable.h"
#include "HostCloseCut.h"
#include "HostCommands.h"
#include "HostIdentity.h"
#include "HostJTF.h"
#include "HostMTJ.h"
#include "HostMTJDevice.h"
#include "HostShots.h"
#include "HostVoice.h"
#include "HostSessions.h"

#include "Address.h"

#include "ArchiveFiles.h"
#include "HostResources.h"

#include <platform/clock_driver.h>
#include <platform/codepage.h>
#include <platform/ftdi_virtual.h>
#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/ui.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "HostOptions.h"
#include "HostStorage.h"

namespace q5host {

// Totals of one port for the summary: G.821 errored, severely errored and
// unavailable seconds, and the seconds of the record.
struct PortTotals {
    bool on = false;
    std::uint32_t seconds = 0;
    std::uint32_t errored = 0;
    std::uint32_t severe = 0;
    std::uint32_t unavailable = 0;
};

// What a recording left behind.
struct HostResult {
    bool ok = false;
    // The window asked for with --open that the session does not offer (its
    // title; empty: none).
    std::u16string refusedWindow;
    // Headless, the main screen would have waited for a user who cannot see it.
    bool noDisplay = false;
    CString error;             // why it failed
    bool storageFailed = false; // the card failed while the session was recorded
    int secondsAsked = 0;
    CString folder;            // session folder, Windows form, with its backslash
    bool noSecond = false;     // the recording ended before its first second: no folder kept
    int secondsStored = 0;     // seconds the data thread reported
    int framesToTank = 0;      // seconds fed into the live tanks
    tagErrorsStampMax tank[2]{}; // the live tanks' totals at the end
    bool portOn[2]{};
    int logLines = 0, messageBoxes = 0, warnings = 0, powerFrames = 0;
    std::uint64_t clockSteps = 0; // steps of the fast clock
    // A cable session: its kind, the imitation inputs written into the
    // instrument folder (and where), the blocks the measurement refused, and
    // the live tank's level (A_D: attenuation) extremes at the end.
    int cableKind = 0;
    int inputsWritten = 0;
    CString inputsFolder;
    int blocksRefused = 0;
    float cableTankMin = 0, cableTankMax = 0;
    // The shots and snapshots the recording kept (HostShots.h).
    ShotCounts shots;
    // A voice-channel session: its device, snapshots and P.862 results.
    bool voiceRun = false;
    VoiceCounts voice;
    // An MTJ session: the port, the points of its file and what the device
    // under test passes.
    int mtjPort = -1;
    std::vector<tagDATA_MTJ> mtjPoints;
    std::vector<CMTJDevice::Threshold> mtjThresholds;
    // A JTF session: the port, the points of its file and the device's
    // answers published.
    int jtfPort = -1;
    std::vector<tagDATA_JTF> jtfPoints;
    int jtfAnswers = 0;
};

// Positions of the G.821 counters in a day or session record.
constexpr int kCntSeconds = 0;
constexpr int kCntG821Available = 15;
constexpr int kCntG821Errored = 16;
constexpr int kCntG821Severe = 17;

PortTotals TotalsOf(const tagErrorsStampMax& r, bool on);

// Reads the whole-session record of a stored session's port (null: none).
bool LoadSessionTotals(const CString& folder, int port, tagErrorsStampMax& out, UINT* seconds = nullptr);


class CHostProgram : public q5::WindowHandler {
public:
    explicit CHostProgram(const HostOptions& options) : m_Options(options) {}
    CHostProgram(const CHostProgram&) = delete;
    CHostProgram& operator=(const CHostProgram&) = delete;
    ~CHostProgram() override;

    // Start, one recording, end. Runs on the calling thread, which becomes
    // the program's user-interface thread.
    HostResult Run();

    const HostResult& Result() const { return m_Result; }

private:
    // ---- Start -----------------------------------------------------------
    void Start();

    // The main screen's loop before the recording, until it asks for one;
    // false when the program ended first.
    bool WaitForStart();

    // The live set-up of an imitated session: both ports on, terminal mode,
    // HDB3, 31 channels with CRC-4, no sound channel, nothing inserted.
    void SetLiveSetup();

    // ---- Per recording ---------------------------------------------------
    void Record();

    // With --log the stand-in logs the recording's start and stop, as the
    // instrument's main program logs its measurement modes: START with the
    // program's version, STOP with the seconds stored (the imitation keeps
    // no timer counts: 0). Imitation 1008/1011; cable noise, E1 level and
    // attenuation 1046, 1048, 1050, each stopping with the number after it.
    void LogRecording(bool start);

    // Why the data thread made no session folder, from the layer's error.
    std::u16string StartRefusal(DWORD error) const;

    void Fail(const char16_t* why);
    // Opens --session; fails the program with the cause when it cannot.
    bool OpenStoredSession();

    // Ends the recording's loop. With the main screen, a window or dialog
    // may hold the thread in its modal loop: the quit message ends that loop
    // too (the window closes and logs its exit), as the main screen's stop does.
    void Stop();

    // A data thread whose card failed has ended the session: the recording
    // stops with the cause and the seconds the files hold.
    void CheckRecorder();

    bool Done() const;

    // Registration kind of the session: the cable kind, MTJ, JTF, --kind, or the imitation's.
    BYTE SessionKind() const {
        return m_Options.cable ? BYTE(m_Options.cable)
               : Mtj()         ? kRegMTJ
               : Jtf()         ? kRegJTF
               : m_Options.kind >= 0 ? BYTE(m_Options.kind)
                                     : kRegImitation;
    }
    bool Mtj() const { return m_Options.mtjPort >= 0 && !m_Options.cable && !m_Options.voice; }
    bool Jtf() const { return m_Options.jtfPort >= 0 && !m_Options.cable && !m_Options.voice && !Mtj(); }
    // The kind whose jitter set-up ("JTSetup.ini" of its settings folder) the
    // program holds: a stored JTF or MTJ session's own when one is opened
    // without a run, so that its set-up dialog shows what such runs take;
    // else the session kind.
    BYTE JitterSetupKind() const;
    // The MTJ and JTF sessions run on the virtual module with a device under test.
    bool DeviceRun() const { return Mtj() || Jtf(); }
    int DevicePort() const { return Mtj() ? m_Options.mtjPort : m_Options.jtfPort; }

    // The firmware files the virtual module is loaded with: placeholders
    // where the instrument folder has none (the module takes any image).
    bool WriteMissingFirmware();

    // The MTJ or JTF run's module: the virtual measuring module, answered by
    // a device under test that builds its frames from the session's set-up.
    // MTJ: it passes half of each start amplitude of the set-up's frequency
    // list; JTF: it passes every amplitude, and its answers are published
    // each second.
    void AttachDeviceUnderTest(const tagOpenFTDIStruct& open);
    // A JTF session's second: the device's answer to the jitter commanded
    // last, as the port's jitter shot.
    void AnswerJTF();

    // ---- While recording: the main window's messages ----------------------
    LRESULT HandleWindowMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- End -------------------------------------------------------------
    void End();

    // The ended recording in the archive: a session without a second leaves
    // no folder (nor the day and month folders made for it); the archive's
    // totals count what is there.
    void FileSession();
    // Says the line on standard error unless its first keyLength characters
    // were said before (then counts it).
    void SayOnce(const std::string& line, std::size_t keyLength = std::string::npos);

    HostOptions m_Options;
    HostResult m_Result;
    std::unique_ptr<q5::ClockDriver> m_pDriver;
    CMainSource* m_pSource = nullptr;
    CGlobals* m_pGlobals = nullptr;
    CHostIdentity m_Identity; // the imitated module's identity
    CStopFrame* m_pStopFrame = nullptr;
    CSpectrSgn* m_pSpectrSgn = nullptr;
    CSpAnalog* m_pSpAnalog = nullptr;
    std::unique_ptr<CHostCable> m_pCable; // the cable windows' steps (cable sessions only)
    std::unique_ptr<CHostShots> m_pShots; // the pulse, jitter and cable windows' shots
    std::unique_ptr<CHostVoice> m_pVoice; // the voice-channel windows' steps (voice sessions only)
    std::unique_ptr<CHostSessions> m_pSessions; // the stored session the browser chose
    CWinThread* m_pDataThread = nullptr;
    CBaseDataThread* m_pRecorder = nullptr;  // the same thread, for its storage state
    DWORD m_DataThreadId = 0;
    HANDLE m_hDataThread = nullptr;
    HWND m_hMain = nullptr;
    HANDLE m_hPowerManagerShare = nullptr;  // the block the power manager would keep
    bool m_bStarted = false;
    bool m_bStop = false;
    bool m_bStartAsked = false;
    bool m_bClosing = false;
    bool m_bDataThreadExited = false;
    bool m_bDataThreadEnded = false; // its thread ended: the files are as it cut them
    bool m_bRunLogged = false; // the recording's start is in the event log
    bool m_bRunOver = false;   // the MTJ or JTF run of such a session ended
    bool m_bAnnounced = false; // the recording's first second was announced (onRecording)
    bool m_bFirstRefused = false; // the main screen refused the first window: nothing is kept
    std::shared_ptr<q5::ftdi::VirtualModule> m_pModule; // the MTJ or JTF session's module
    std::shared_ptr<CMTJDevice> m_pDevice;              // and the device behind it
    std::unique_ptr<CJTFAnswers> m_pAnswers;            // the JTF session's measurement
    DWORD m_LastProgress = 0;
    // Log lines and warnings said on standard error, each once (a line
    // without its time): the measurement traces every command it sends.
    std::set<std::string> m_Said;
    int m_iRepeatsUnsaid = 0;
    // What a stuck close cuts before the program is ended (while recording).
    std::shared_ptr<CSessionCut> m_pCut;

    // Records the host owns and hands to the central state.
    GeneralReg m_GeneralReg{};
    tagHostState m_HostState{};
    SYSTEMTIME m_MeasStart{}, m_LiveStart{}, m_StoredStart{};
    tagDistortionStructOut m_Distortion{};
    tagJTSetup m_JTSetup{};
    tagIndicatorsControl m_Indicators{};
    tagJitterControl m_JitterControl{};
    tagASetupStruct m_ASetup{};
    BYTE m_KeepPulseView = 0;
    std::vector<BYTE> m_JitterRecords = std::vector<BYTE>(2 * 71456);
};

} // namespace q5host
