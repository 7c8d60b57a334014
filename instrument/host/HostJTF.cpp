/*
 * Runs a JTF measurement against an imitated device and shows live or stored results. CJTFAnswers
 * turns the commanded jitter into a shot and sends it to the main window; CHostJTF takes a shot's
 * values into its run. Stored sessions are loaded into that same run, which the window and the
 * set-up dialog also use.
 */
#include "HostJTF.h"

#include "HostStoredRun.h"

#include "EngineMessages.h"

#include <cmath>

namespace q5host {

double JTFDeviceJitter(std::uint32_t ampHundredths, std::uint32_t freqHz) {
    const double ratio = double(freqHz) / kJTFDeviceCornerHz;
    return double(ampHundredths) / 100.0 * kJTFDevicePeaking / std::sqrt(1.0 + ratio * ratio);
}

std::vector<tagDATA_JTF> StoredJTFPoints(const CString& folder, int port) {
    return StoredRunPoints<tagDATA_JTF>(jtf::FileName(folder, port), jtf::kHeaderBytes);
}

bool CJTFAnswers::Answer(HWND main, std::uint32_t amp, std::uint32_t freq) {
    if (amp == 0 || !main)
        return false;
    {
        // The windows read a shot under the lock, as the acquisition side's.
        CSingleLock lock(&m_g.m_Lock, TRUE);
        m_Shot.iCanal = m_port;
        m_Shot.iPoints = 1;
        m_Shot.dwTick = ::GetTickCount();
        m_Shot.dJitter = JTFDeviceJitter(amp, freq);
        m_Shot.dMaxHz = double(freq);
    }
    // The lock is released by now. SendMessage waits for the receiver, and a handler on another
    // thread that takes the same lock would otherwise never return.
    ++m_shots;
    ::SendMessage(main, WM_FTDI_JITTER_SHOT, 0, reinterpret_cast<LPARAM>(&m_Shot));
    return true;
}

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
    // The values are copied out under the lock, so the run works on a consistent pair without
    // holding it.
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
    // The version comes from StoredRunFolder and has to be in the run before its file is loaded;
    // the end time in turn needs the seconds of the loaded run.
    m_Run.m_bDataVers = version;
    m_Run.LoadSavedJTF(folder);
    m_stStored = StoredRunEnd(folder, m_Run.JTSecCountSt());
    return m_Run.GetDATA_JTF() != nullptr;
}

CBDialog* CHostJTF::MakeWindow(CGlobals* g) {
    auto* w = new CJTFDlg(nullptr, kJTFTemplate, 0, kMeasurementToolBar, g);
    w->m_pJTF = &m_Run;
    // Loading replaces what the run holds, so it is done only in the stored mode; otherwise the
    // window shows the run as it stands.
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
