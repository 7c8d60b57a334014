// The stand-in's JTF registration: it starts the run with the list and first
// index of the set-up record, hands it each jitter shot of the run's port
// (WM_FTDI_JITTER_SHOT, as kind 1: the shot's jitter and the frequency of
// its largest component), stops it at the end, opens a stored session's
// file with the session's data version, and builds the JTF window with the
// run and, for a stored run, its time stamp. The window is handed WM_JT_DATA
// by the main screen; after the run it goes on showing the points the run
// finished with.
//
// Kept in a header, as HostProgram.h, so that the tests run the same code.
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

namespace q5host {

class CHostJTF {
public:
    explicit CHostJTF(CGlobals& g) : m_g(g) {
        m_Run.m_pGlobals = &g;
        m_MTJ.m_pGlobals = &g;
    }
    CHostJTF(const CHostJTF&) = delete;
    CHostJTF& operator=(const CHostJTF&) = delete;

    CJTF& Run() { return m_Run; }
    CMTJ& MTJ() { return m_MTJ; }

    // A JTF registration starts: the port, and the list and first index of
    // the set-up record as the run reads them.
    void Start(int port) {
        const tagJTSetup s = m_g.m_pJTSetup ? MendJTSetup(*m_g.m_pJTSetup) : tagJTSetup{};
        m_Run.InitJTF(port, unsigned(s.iArray), unsigned(s.iFirst));
    }

    // A jitter shot published by the acquisition side (lParam of 1073). The
    // shot is the live one of CGlobals, read under its lock; one of another
    // port, an empty one or none changes nothing.
    void OnJitterShot(const tagJitterResult* shot) {
        if (!shot || !m_Run.Running())
            return;
        double jitter = 0, frequency = 0;
        {
            CSingleLock lock(&m_g.m_Lock, TRUE);
            if (shot->iCanal != m_Run.JTFCanal() || shot->iPoints <= 0)
                return;
            jitter = shot->dJitter;
            frequency = shot->dMaxHz;
        }
        m_Run.AddJTFData(jitter, frequency, 1);
    }

    // The registration ends.
    void End() { m_Run.Stop(); }

    // A stored session: the data version from byte 6 of its
    // "TwoCanalSetup.ini", the run's file, and its time stamp (the session
    // start and the run's seconds). False when the session holds no points.
    bool LoadStored(const CString& sessionFolder) {
        CString folder = sessionFolder;
        if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'\\')
            folder += u'\\';
        BYTE kind = 255, version = 0;
        CL::GetRegFromTwoCanalData(folder + u"TwoCanalSetup.ini", kind, &version);
        m_Run.m_bDataVers = version;
        m_Run.LoadSavedJTF(folder);
        m_stStored = SYSTEMTIME{};
        SYSTEMTIME start{};
        if (CBDialog::ReadSysTimeOnly(folder + u"SysTime.ini", start) && start.wYear >= 1970) {
            const CTime end = CTime(start) + CTimeSpan(m_Run.JTSecCountSt());
            end.GetAsSystemTime(m_stStored);
        }
        return m_Run.GetDATA_JTF() != nullptr;
    }
    const SYSTEMTIME& StoredTime() const { return m_stStored; }

    // The JTF window on the host's template with the run and, for a stored
    // session, the session's file and the run's time stamp, set before its
    // modal run.
    CBDialog* MakeWindow(CGlobals* g) {
        auto* w = new CJTFDlg(nullptr, kJTFTemplate, 0, kMeasurementToolBar, g);
        w->m_pJTF = &m_Run;
        if (g && g->m_Mode == 4) {
            LoadStored(g->m_SessionFolder);
            w->m_stTime = m_stStored;
        }
        return w;
    }

    // The JTF/MTJ set-up dialog, run as a plain dialog with the runs whose
    // lists it shows.
    void RunSetup(CGlobals* g, CWnd* parent) {
        auto* dialog = new CJTSetup(parent);
        dialog->m_pGlobals = g;
        dialog->m_pJTF = &m_Run;
        dialog->m_pMTJ = &m_MTJ;
        dialog->DoModal();
        delete dialog;
    }

private:
    CGlobals& m_g;
    CJTF m_Run;
    CMTJ m_MTJ;
    SYSTEMTIME m_stStored{};
};

} // namespace q5host
