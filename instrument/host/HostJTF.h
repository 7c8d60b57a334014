// The stand-in's JTF registration: it starts the run with the list and first
// index of the set-up record, hands it each jitter shot of the run's port
// (WM_FTDI_JITTER_SHOT, as kind 1: the shot's jitter and the frequency of
// its largest component), stops it at the end, opens a stored session's
// file with the session's data version, and builds the JTF window with the
// run and, for a stored run, its time stamp. The window is handed WM_JT_DATA
// by the main screen; after the run it goes on showing the points the run
// finished with.
//
// A JTF session of the stand-in (--jtf) measures an imitated device under
// test: the jitter it returns at each generator frequency is the rule below,
// published once a second as the port's jitter shot (CJTFAnswers).
#pragma once

#include "BDialog.h"
#include "CL.h"
#include "Globals.h"
#include "JTF.h"
#include "JTFDlg.h"
#include "JTFResources.h"
#include "JTSetup.h"
#include "JitterResult.h"
#include "MTJ.h"
#include "FrameworkResources.h"

#include <platform/timeutil.h>

#include <cstdint>
#include <vector>

namespace q5host {

// The imitated device under test of a JTF session: a first-order low pass
// of 1 kHz that passes 1.05 times the jitter below it (0.42 dB of peaking).
constexpr double kJTFDeviceCornerHz = 1000.0;
constexpr double kJTFDevicePeaking = 1.05;

// The jitter (UI) the device returns for a generator amplitude (hundredths
// of UI) at a frequency (Hz).
double JTFDeviceJitter(std::uint32_t ampHundredths, std::uint32_t freqHz);

// The points a session's "AJTF.dat" or "BJTF.dat" holds (current layout): as
// many as its header counts, its length holds and a run can have.
std::vector<tagDATA_JTF> StoredJTFPoints(const CString& folder, int port);

// The JTF session's measurement on the port: each second, the jitter shot
// the acquisition side would publish for what the device returns to the
// jitter the module was last commanded (none while no jitter is commanded),
// sent to the main window as WM_FTDI_JITTER_SHOT.
class CJTFAnswers {
public:
    CJTFAnswers(CGlobals& g, int port) : m_g(g), m_port(port & 1) {}
    CJTFAnswers(const CJTFAnswers&) = delete;
    CJTFAnswers& operator=(const CJTFAnswers&) = delete;

    // amp, freq: the commanded jitter (0 amplitude: none). False when nothing was sent.
    bool Answer(HWND main, std::uint32_t amp, std::uint32_t freq);
    int Shots() const { return m_shots; }

private:
    CGlobals& m_g;
    const int m_port;
    tagJitterResult m_Shot{};
    int m_shots = 0;
};

class CHostJTF {
public:
    explicit CHostJTF(CGlobals& g);
    CHostJTF(const CHostJTF&) = delete;
    CHostJTF& operator=(const CHostJTF&) = delete;

    CJTF& Run() { return m_Run; }
    CMTJ& MTJ() { return m_MTJ; }

    // A JTF registration starts: the port, and the list and first index of
    // the set-up record as the run reads them.
    void Start(int port);

    // A jitter shot published by the acquisition side (lParam of 1073). The
    // shot is the live one of CGlobals, read under its lock; one of another
    // port, an empty one or none changes nothing.
    void OnJitterShot(const tagJitterResult* shot);

    // The registration ends.
    void End() { m_Run.Stop(); }

    // A stored session: the data version from byte 6 of its
    // "TwoCanalSetup.ini", the run's file, and its time stamp (the session
    // start and the run's seconds). False when the session holds no points.
    bool LoadStored(const CString& sessionFolder);
    const SYSTEMTIME& StoredTime() const { return m_stStored; }

    // The JTF window on the host's template with the run and, for a stored
    // session, the session's file and the run's time stamp, set before its
    // modal run.
    CBDialog* MakeWindow(CGlobals* g);

    // The JTF/MTJ set-up dialog, run as a plain dialog with the runs whose
    // lists it shows.
    void RunSetup(CGlobals* g, CWnd* parent);

private:
    CGlobals& m_g;
    CJTF m_Run;
    CMTJ m_MTJ;
    SYSTEMTIME m_stStored{};
};

} // namespace q5host
