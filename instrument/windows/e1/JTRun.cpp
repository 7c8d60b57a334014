/*
 * Carries the steps both jitter tolerance runs need around their own measuring. For a stored
 * session LoadSaved picks the port's file, lets the derived class read it and publishes the
 * seconds. For a live run TuneGenerator prepares the port for a point, CloseAndTrim ends the file
 * and RestoreGenerator puts back the impairments held in m_SavedDist, which therefore must be
 * filled before the generator is changed.
 */
#include "JTRun.h"

#include "CL.h"
#include "Globals.h"
#include "MainSource.h"
#include "QentisMessages.h"

#include <platform/clock.h>
#include <platform/ui.h>

#include <cstring>

namespace jtrun {

// Port 1 gives "B" and any other value "A". An empty folder gets no backslash, so the result is a
// bare name such as "AJTF.dat".
CString FileName(const CString& folder, int port, const TCHAR* name) {
    CString path = folder;
    if (!path.IsEmpty() && path[path.GetLength() - 1] != _T('\\'))
        path += _T('\\');
    path += port == 1 ? _T("B") : _T("A");
    return path + name;
}

} // namespace jtrun

// Live is a test of the lowest bit, stored a test for exactly 4, so a mode of 5 counts as live.
// When neither holds, Canal falls back to 0.
bool CJTRun::LiveMode() const { return m_pGlobals && (m_pGlobals->m_Mode & 1) != 0; }

bool CJTRun::StoredMode() const { return m_pGlobals && m_pGlobals->m_Mode == 4; }

int CJTRun::Canal() const { return LiveMode() ? m_nCanal : StoredMode() ? m_nCanalSt : 0; }

// out needs room for PlannedCount() values. With 10 frequencies and a first index of 3 it receives
// 7; a first index at or past the count gives 0.
unsigned CJTRun::CurrentFreqs(unsigned* out) const {
    unsigned n = 0;
    for (unsigned i = m_uFirst; i < m_uFreqCount; ++i)
        out[n++] = m_uFreq[i];
    return n;
}

void CJTRun::LoadSaved(const CString& folder, const TCHAR* name, bool oldLayout) {
    CloseStored();
    // Cleared before the search, so a folder without a file of either port publishes 0 seconds and
    // not those of the session before.
    m_nSecSt = 0;
    for (int port = 0; port < 2; ++port) {
        const CString path = jtrun::FileName(folder, port, name);
        if (CL::FileExists(path) == 0)
            continue;
        m_nCanalSt = port;
        if (oldLayout)
            LoadOld(path);
        else
            LoadCurrent(path);
        break;
    }
    if (m_pGlobals)
        m_pGlobals->m_JTSecCount = m_nSecSt;
}

#ifndef Q5_DESKTOP

void CJTRun::SendToMain(UINT msg, WPARAM w) const {
    if (HWND main = AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr)
        ::SendMessage(main, msg, w, 0);
}

// The working port is counted from 1, so m_nCanal 0 becomes 1. Clock and jitter control are sent
// only when they differ from what is set, which keeps repeated calls for the points of one run
// from sending them again. The result refers to the source's own record: what the caller writes
// there takes effect in it directly.
tagDistortionStructInn& CJTRun::TuneGenerator() {
    CGlobals& g = *m_pGlobals;
    CMainSource& s = *g.m_pSource;
    tagDistortionStructInn& dist = s.m_TwoCanalData.dist;
    dist.usWorkCanal = std::uint16_t(m_nCanal + 1);
    tagCanalData& cd = s.m_CanalData[m_nCanal];
    if (cd.bIntSinc != 4) {
        cd.bIntSinc = 4;
        s.CheckDS();
        g.UpdatePlugInOrTestSignalData(BYTE(m_nCanal == 0 ? 1 : 2), 1);
    }
    if (g.m_pJitterControl && g.m_pJitterControl->wPort != dist.usWorkCanal) {
        g.m_pJitterControl->wPort = dist.usWorkCanal;
        g.SendToFTDIThread(WM_FTDI_JITTER_CONTROL, 0, reinterpret_cast<LPARAM>(g.m_pJitterControl),
                           sizeof(tagJitterControl));
    }
    dist.usJitterON = 1;
    return dist;
}

std::int64_t CJTRun::SecondsSinceStart() const {
    const SYSTEMTIME* start = m_pGlobals->GetSysTimeStart();
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    // An unset start has year 0, and CTime does not cover years before 1970.
    if (start && start->wYear >= 1970)
        return (CTime(now) - CTime(*start)).GetTotalSeconds();
    return 0;
}

void CJTRun::CloseAndTrim(unsigned measured, unsigned headerBytes, unsigned recordBytes) {
    // The path is copied before the close, so the cut below does not depend on what closing does
    // to the member. With a 64-byte header, 16-byte records and 5 measured points, the file ends
    // at 64 + 16 * 5 = 144 bytes.
    const CString path = m_strPathDn;
    CloseDynamic();
    ::Sleep(100);
    if (measured < PlannedCount() && !path.IsEmpty())
        CL::SetEndOfFileByName(&path, DWORD(headerBytes + recordBytes * measured), 0, 0);
}

void CJTRun::SendBothInsertions() const {
    CMainSource& s = *m_pGlobals->m_pSource;
    BYTE insertion[2 * sizeof(tagInsertionPart)];
    std::memcpy(insertion, &s.m_CanalData[0].ins, sizeof(tagInsertionPart));
    std::memcpy(insertion + sizeof(tagInsertionPart), &s.m_CanalData[1].ins, sizeof(tagInsertionPart));
    m_pGlobals->SendToFTDIThread(WM_FTDI_SEND_ERRORS, 0, reinterpret_cast<LPARAM>(insertion), sizeof insertion);
}

void CJTRun::RestoreGenerator(WPARAM distortionWord) {
    CGlobals& g = *m_pGlobals;
    // The inner record goes back first, because DistortionInnToOutGL builds the outgoing one from
    // it. This happens with the module closed too; only the sending is skipped then.
    g.m_pSource->m_TwoCanalData.dist = m_SavedDist;
    g.DistortionInnToOutGL();
    if (g.m_FTDIOpen) {
        if (g.m_pDistortionOut)
            g.SendToFTDIThread(WM_FTDI_DISTORTION, distortionWord, reinterpret_cast<LPARAM>(g.m_pDistortionOut),
                               sizeof(tagDistortionStructOut));
        SendBothInsertions();
    }
}

#endif
