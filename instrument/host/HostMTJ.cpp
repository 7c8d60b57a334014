/*
 * Drives an MTJ run second by second and opens stored ones. Start begins polling, OnSecond
 * evaluates the run, and OnLoss may arrive from inside that evaluation, so three flags decide who
 * stops the run.
 */
#include "HostMTJ.h"

#include "HostStoredRun.h"

namespace q5host {

std::vector<tagDATA_MTJ> StoredMTJPoints(const CString& folder, int port) {
    return StoredRunPoints<tagDATA_MTJ>(mtj::FileName(folder, port), mtj::kHeaderBytes);
}

void CHostMTJ::Start(int port) {
    const tagJTSetup s = m_g.m_pJTSetup ? MendJTSetup(*m_g.m_pJTSetup) : tagJTSetup{};
    // An earlier stored session may have left its own version in the shared run.
    m_Run.m_bDataVers = mtj::kCurrentLayoutVersion;
    m_bLoss = false;
    m_Run.InitMTJ(port, &s);
    m_bPolling = m_Run.Running();
}

void CHostMTJ::OnSecond() {
    if (!m_bPolling)
        return;
    // A loss reported during AddErrorsData only sets flags, because stopping there would change
    // the run under its own evaluation; End follows once the call has returned. A loss reported at
    // any other time stops the run directly.
    m_bInEvaluation = true;
    m_Run.AddErrorsData();
    m_bInEvaluation = false;
    if (m_bLoss)
        End();
    else if (!m_Run.Running())
        m_bPolling = false;
}

void CHostMTJ::OnLoss() {
    if (!m_bPolling && !m_Run.Running())
        return;
    m_bLoss = true;
    m_bPolling = false;
    if (!m_bInEvaluation)
        End();
}

void CHostMTJ::End() {
    m_bPolling = false;
    m_Run.Stop();
}

bool CHostMTJ::LoadStored(const CString& sessionFolder) {
    BYTE version = 0;
    CString folder = StoredRunFolder(sessionFolder, version);
    m_Run.m_bDataVers = version;
    m_Run.LoadSavedMTJ(folder);
    m_stStored = StoredRunEnd(folder, m_Run.JTSecCountSt());
    return m_Run.GetDATA_MTJ() != nullptr;
}

CBDialog* CHostMTJ::MakeWindow(CGlobals* g) {
    auto* w = new CMTJDlg(nullptr, kMTJTemplate, 0, kMeasurementToolBar, g);
    w->m_pMTJ = &m_Run;
    if (g && g->m_Mode == 4) {
        LoadStored(g->m_SessionFolder);
        w->m_stTime = m_stStored;
    }
    return w;
}

} // namespace q5host
