// The stand-in's MTJ registration (kind 4): it starts the run from the
// set-up record, hands it each new second, ends it at the registration's
// end, opens a stored session's file with the session's data version, and
// builds the MTJ window with the run. On loss of signal the run reports
// (WM_MTJ_FINISHED 1, command 1199) on every evaluation until it is stopped:
// the registration stops polling at the first report and stops the run once
// that evaluation has returned, so that the user is told once.
//
// Kept in a header, as HostProgram.h, so that the tests run the same code.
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
inline std::vector<tagDATA_MTJ> StoredMTJPoints(const CString& folder, int port) {
    std::ifstream in(q5::MapPath(std::u16string_view(mtj::FileName(folder, port))), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<tagDATA_MTJ> points;
    if (bytes.size() < std::size_t(mtj::kHeaderBytes))
        return points;
    std::uint32_t count = 0;
    std::memcpy(&count, bytes.data(), sizeof count);
    const std::size_t held = (bytes.size() - mtj::kHeaderBytes) / mtj::kRecordBytes;
    points.resize(std::min<std::size_t>({count, held, jtlists::kMaxPoints}));
    if (!points.empty())
        std::memcpy(points.data(), bytes.data() + mtj::kHeaderBytes, points.size() * sizeof(tagDATA_MTJ));
    return points;
}

class CHostMTJ {
public:
    // run: the MTJ object the set-up dialog also shows.
    CHostMTJ(CGlobals& g, CMTJ& run) : m_g(g), m_Run(run) { m_Run.m_pGlobals = &g; }
    CHostMTJ(const CHostMTJ&) = delete;
    CHostMTJ& operator=(const CHostMTJ&) = delete;

    CMTJ& Run() { return m_Run; }
    bool Polling() const { return m_bPolling; }

    // An MTJ registration starts on the port with the set-up record.
    void Start(int port) {
        const tagJTSetup s = m_g.m_pJTSetup ? MendJTSetup(*m_g.m_pJTSetup) : tagJTSetup{};
        m_Run.m_bDataVers = mtj::kCurrentLayoutVersion;
        m_bLoss = false;
        m_Run.InitMTJ(port, &s);
        m_bPolling = m_Run.Running();
    }

    // Each new second of the session.
    void OnSecond() {
        if (!m_bPolling)
            return;
        m_bInEvaluation = true;
        m_Run.AddErrorsData();
        m_bInEvaluation = false;
        if (m_bLoss)
            End();
        else if (!m_Run.Running())
            m_bPolling = false;
    }

    // WM_MTJ_FINISHED (wParam 1) or command 1199: loss of signal. The run is
    // stopped after the evaluation that reported it has returned.
    void OnLoss() {
        if (!m_bPolling && !m_Run.Running())
            return;
        m_bLoss = true;
        m_bPolling = false;
        if (!m_bInEvaluation)
            End();
    }
    bool LossSeen() const { return m_bLoss; }

    // The registration ends.
    void End() {
        m_bPolling = false;
        m_Run.Stop();
    }

    // A stored session: the data version from byte 6 of its
    // "TwoCanalSetup.ini", the run's file, and its time stamp.
    bool LoadStored(const CString& sessionFolder) {
        CString folder = sessionFolder;
        if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'\\')
            folder += u'\\';
        BYTE kind = 255, version = 0;
        CL::GetRegFromTwoCanalData(folder + u"TwoCanalSetup.ini", kind, &version);
        m_Run.m_bDataVers = version;
        m_Run.LoadSavedMTJ(folder);
        m_stStored = SYSTEMTIME{};
        SYSTEMTIME start{};
        if (CBDialog::ReadSysTimeOnly(folder + u"SysTime.ini", start) && start.wYear >= 1970) {
            const CTime end = CTime(start) + CTimeSpan(m_Run.JTSecCountSt());
            end.GetAsSystemTime(m_stStored);
        }
        return m_Run.GetDATA_MTJ() != nullptr;
    }

    // The window on the run; on a stored session, on the session's file.
    CBDialog* MakeWindow(CGlobals* g) {
        auto* w = new CMTJDlg(nullptr, kMTJTemplate, 0, kMeasurementToolBar, g);
        w->m_pMTJ = &m_Run;
        if (g && g->m_Mode == 4) {
            LoadStored(g->m_SessionFolder);
            w->m_stTime = m_stStored;
        }
        return w;
    }

private:
    CGlobals& m_g;
    CMTJ& m_Run;
    SYSTEMTIME m_stStored{};
    bool m_bPolling = false;
    bool m_bLoss = false;
    bool m_bInEvaluation = false;
};

} // namespace q5host
