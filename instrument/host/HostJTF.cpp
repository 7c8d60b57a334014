#include "HostJTF.h"

#include "HostStoredRun.h"

namespace q5host {

CHostJTF::CHostJTF(CGlobals& g) : m_g(g) {
    m_Run.m_pGlobals = &g;
    m_MTJ.m_pGlobals = &g;
}

void CHostJTF::Start(int port) {
    const tagJTSetup s = m_g.m_pJTSetup ? MendJTSetup(*m_g.m_pJTSetup) : tagJTSetup{};
    m_Run.InitJTF(port, unsigned(s.iArray), unsigned(s.iFirst));
}

void CHostJTF::OnJitterShot(const tagJitterResult* shot) {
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

bool CHostJTF::LoadStored(const CString& sessionFolder) {
    BYTE version = 0;
    CString folder = StoredRunFolder(sessionFolder, version);
    m_Run.m_bDataVers = version;
    m_Run.LoadSavedJTF(folder);
    m_stStored = StoredRunEnd(folder, m_Run.JTSecCountSt());
    return m_Run.GetDATA_JTF() != nullptr;
}

CBDialog* CHostJTF::MakeWindow(CGlobals* g) {
    auto* w = new CJTFDlg(nullptr, kJTFTemplate, 0, kMeasurementToolBar, g);
    w->m_pJTF = &m_Run;
    if (g && g->m_Mode == 4) {
        LoadStored(g->m_SessionFolder);
        w->m_stTime = m_stStored;
    }
    return w;
}

void CHostJTF::RunSetup(CGlobals* g, CWnd* parent) {
    auto* dialog = new CJTSetup(parent);
    dialog->m_pGlobals = g;
    dialog->m_pJTF = &m_Run;
    dialog->m_pMTJ = &m_MTJ;
    dialog->DoModal();
    delete dialog;
}

} // namespace q5host
