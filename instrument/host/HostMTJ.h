// The stand-in's MTJ registration (kind 4): it starts the run from the
// set-up record, hands it each new second, ends it at the registration's
// end, opens a stored session's file with the session's data version, and
// builds the MTJ window with the run. On loss of signal the run reports
// (WM_MTJ_FINISHED 1, command 1199) on every evaluation until it is stopped:
// the registration stops polling at the first report and stops the run once
// that evaluation has returned, so that the user is told once.
#pragma once

#include "BDialog.h"
#include "CL.h"
#include "FrameworkResources.h"
#include "Globals.h"
#include "JTSetupRecord.h"
#include "MTJ.h"
#include "MTJDlg.h"
#include "MTJResources.h"

#include <platform/paths.h>
#include <platform/timeutil.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace q5host {

// The points a session's "AMTJ.dat" or "BMTJ.dat" holds: as many as its
// header counts, its length holds and a run can have.
std::vector<tagDATA_MTJ> StoredMTJPoints(const CString& folder, int port);

class CHostMTJ {
public:
    // run: the MTJ object the set-up dialog also shows.
    CHostMTJ(CGlobals& g, CMTJ& run) : m_g(g), m_Run(run) { m_Run.m_pGlobals = &g; }
    CHostMTJ(const CHostMTJ&) = delete;
    CHostMTJ& operator=(const CHostMTJ&) = delete;

    CMTJ& Run() { return m_Run; }
    bool Polling() const { return m_bPolling; }

    // An MTJ registration starts on the port with the set-up record.
    void Start(int port);

    // Each new second of the session.
    void OnSecond();

    // WM_MTJ_FINISHED (wParam 1) or command 1199: loss of signal. The run is
    // stopped after the evaluation that reported it has returned.
    void OnLoss();
    bool LossSeen() const { return m_bLoss; }

    // The registration ends.
    void End();

    // A stored session: the data version from byte 6 of its
    // "TwoCanalSetup.ini", the run's file, and its time stamp.
    bool LoadStored(const CString& sessionFolder);

    // The window on the run; on a stored session, on the session's file.
    CBDialog* MakeWindow(CGlobals* g);

private:
    CGlobals& m_g;
    CMTJ& m_Run;
    SYSTEMTIME m_stStored{};
    bool m_bPolling = false;
    bool m_bLoss = false;
    bool m_bInEvaluation = false;
};

} // namespace q5host
