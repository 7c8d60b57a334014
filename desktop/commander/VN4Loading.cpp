// Loading and unloading stored sessions for the archive browser: the stored
// session (mode 4), the archive variant of joined sessions (mode 12), the
// reflectogram template and the unload.
#include "VN4DlgV.h"

#include "CL.h"
#include "DataD.h"
#include "Globals.h"
#include "HeFo.h"
#include "JTF.h"
#include "MTJ.h"
#include "MainSource.h"
#include "SessionStart.h"
#include "SpAnalog.h"
#include "VN4App.h"
#include "VoiceStore.h"

#include <platform/exceptions.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// An empty folder comes back as a lone backslash, since the length test runs before the last
// character is read.
CString WithBackslash(const CString& folder) {
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != u'\\')
        return folder + u'\\';
    return folder;
}

// Both numbers are padded to at least two digits: 3 and 7 give "03.07", 12 and 105 give "12.105".
CString VersionText(const CString& folder) {
    int v1 = 0, v2 = 0;
    CDataD::ReadProductFileVers0(folder, &v1, &v2);
    CString text;
    text.Format(u"%.2d.%.2d", v1, v2);
    return text;
}

} // namespace

// A negative mask closes the session and blanks the identity. Otherwise identity and version are
// read first, then mask 10 with code 10 or -1 touches only the reflectogram template, and every
// other pair loads a stored session through LoadSaved.
void CVN4DlgV::OnSessionSelected(int mask, int code) {
    if (mask < 0) {
        UnloadAll(true);
        CGlobals& g = *m_pGlobals;
        m_pSource->UnloadCD(4);
        ResetJT();
        g.m_SessionFolder.Empty();
        g.m_ArchiveFolders.RemoveAll();
        m_nSecCount[0] = m_nSecCount[1] = 0;
        m_pSpAnalog->CloseStatic();
        std::memset(&m_Q5Data, 0, sizeof m_Q5Data);
        vn4::SetDeviceInWork(u"");
        CommonTail(false);
        return;
    }
    CGlobals& g = *m_pGlobals;
    CString root;
    g.GetSessionArchiveRoot(false, root);
    LoadIdentity(root.IsEmpty() ? nullptr : static_cast<LPCTSTR>(root));
    m_strSessionVersion = VersionText(g.m_SessionFolder);
    // The template is swapped or dropped beside the loaded session: this path returns before the
    // mode, the second counts or the button captions change. Mask 10 with another code goes on to
    // LoadSaved, where its bit 1 selects port B.
    if (mask == 10 && (code == 10 || code == -1)) {
        if (code == 10) {
            m_pSpAnalog->UnmapViewSavedG();
            m_pSpAnalog->LoadSavedG(g.m_GaugeFolder);
        } else {
            m_pSpAnalog->UnmapViewSavedG();
            g.m_GaugeFolder.Empty();
        }
        return;
    }
    g.m_Mode = 4;
    LoadSaved(mask, code);
    CommonTail(false);
}

// Mode 12 counterpart of OnSessionSelected. The window is refreshed only when the first folder's
// two-channel setup could be read.
void CVN4DlgV::OnSessionSelected12(int mask) {
    // Refused before anything is unloaded: the browser fills the list first.
    if (m_pGlobals->m_ArchiveFolders.IsEmpty())
        throw std::invalid_argument("WM_SESSION_SELECTED12 without joined session folders");
    if (LoadArchiveVariant(mask))
        CommonTail(true);
}

void CVN4DlgV::UnloadAll(bool full) {
    if (!m_pSource || !m_pGlobals)
        return;
    CGlobals& g = *m_pGlobals;
    // The next report reads the headers and footers of the session loaded then.
    g_HeFo.bLoaded = false;
    for (int port = 0; port < 2; ++port) {
        m_pSource->UnloadSavedFile(port);
        m_nSecCount[port] = 0;
    }
    m_pSource->UnloadSavedFileJ();
    m_pSource->UnloadCD(4);
    m_pSource->UnloadSavedAnalog();
    ResetJT();
    // LoadSaved stops here because it builds its path from m_SessionFolder straight afterwards;
    // emptying the folder would lose the session about to be loaded.
    if (!full)
        return;
    g.m_SessionFolder.Empty();
    for (CMemoFile* shots : {g.m_pPulseFile, g.m_pJitterFile})
        if (shots)
            shots->CloseStatic();
    if (m_pSpectrSgn)
        m_pSpectrSgn->CloseStatic();
    if (m_pSpAnalog)
        m_pSpAnalog->CloseStatic();
}

// Expects m_SessionFolder and the mode to be set already. If the two-channel setup can't be read,
// it returns with the previous session unloaded and both second counts at 0.
void CVN4DlgV::LoadSaved(int mask, int code) {
    CWaitCursor wait;
    CGlobals& g = *m_pGlobals;
    CMainSource& s = *m_pSource;
    UnloadAll(false);
    const CString path = WithBackslash(g.m_SessionFolder);
    ReadSessionStart(path, m_stStart);
    s.UnloadCD(4);
    if (!s.LoadTwoCanalData(path + u"TwoCanalSetup.ini", 4))
        return;
    int highest = -1;
    for (int port = 0; port < 2; ++port) {
        m_nSecCount[port] = 0;
        s.NullCD(port);
        // Bit 0 is port A and bit 1 port B, so mask 2 loads B alone and leaves A cleared with 0
        // seconds.
        if (!(mask & (1 << port)))
            continue;
        const CString setup = path + (port == 0 ? u"A" : u"B") + u"CanalSetup.ini";
        // The channel setup is loaded for every code, but the samples only for codes below 245.
        if (s.LoadCanalData(port, setup, 4) && code < 245) {
            int level = 0;
            m_nSecCount[port] = s.LoadSavedFile(path, port, code, level);
            if (m_nSecCount[port] > 0)
                highest = std::max(highest, level);
        }
    }
    // Only ports that delivered seconds count: levels 3 and 5 give 5, but if the second port has 0
    // seconds the result is 3. With no data the old value stays.
    if (highest >= 0)
        g.m_LastInterval = highest;
    if (code >= 247 && code <= 249) {
        int first = 0, last = 0;
        // The cable record's length goes into slot 0 whatever the mask, so the maximum below picks
        // it up.
        m_nSecCount[0] = s.LoadSavedAnalog(path, code, first, last);
        g.m_FirstInterval = first;
        g.m_LastInterval = last;
        s.LoadDefErr(path + u"DefErr.dat", 4);
    }
    g.m_LiveSec = int(std::max(m_nSecCount[0], m_nSecCount[1]));
    if (code < 245 || code == 254 || code == 255) {
        g.m_FirstInterval = code;
        s.LoadDefErr(path + u"DefErr.dat", 4);
        s.LoadSavedFileJ(path, 0);
        g.LoadSavedPulse();
        g.LoadSavedJitter();
        m_pSpectrSgn->LoadSavedSpectr(path);
    } else {
        // Cable codes 245 to 253 (246 and 250 to 253 taken as the others of the range).
        for (CMemoFile* shots : {g.m_pPulseFile, g.m_pJitterFile})
            if (shots)
                shots->CloseStatic();
        m_pSpectrSgn->CloseStatic();
        m_pSpAnalog->LoadSavedA(path);
    }
    BYTE kind = 255, version = 0;
    if (code == 254 || code == 255)
        CL::GetRegFromTwoCanalData(path + u"TwoCanalSetup.ini", kind, &version);
    CString folder = path;
    if (code == 254) {
        // The version is set before the load, on the new object that UnloadAll made through
        // ResetJT.
        m_pJTF->m_bDataVers = version;
        m_pJTF->LoadSavedJTF(folder);
    } else if (code == 255) {
        m_pMTJ->m_bDataVers = version;
        m_pMTJ->LoadSavedMTJ(folder);
    }
}

// Setup, identity, version and start time come from the first folder alone; the samples are joined
// from all folders, per port chosen in the mask.
bool CVN4DlgV::LoadArchiveVariant(int mask) {
    CWaitCursor wait;
    CGlobals& g = *m_pGlobals;
    CMainSource& s = *m_pSource;
    const CString first = WithBackslash(g.m_ArchiveFolders[0]);
    CString root;
    g.GetSessionArchiveRoot(true, root);
    LoadIdentity(root.IsEmpty() ? nullptr : static_cast<LPCTSTR>(root));
    m_strSessionVersion = VersionText(first);
    ReadSessionStart(first, m_stStart);
    s.UnloadCD(4);
    if (!s.LoadTwoCanalData(first + u"TwoCanalSetup.ini", 4))
        return false;
    s.LoadDefErr(first + u"DefErr.dat", 4);
    g.m_FirstInterval = 5;
    g.m_LastInterval = 5;
    CStringArray folders;
    for (INT_PTR i = 0; i < g.m_ArchiveFolders.GetSize(); ++i)
        folders.Add(g.m_ArchiveFolders[i]);
    for (int port = 0; port < 2; ++port) {
        s.UnloadSavedFile(port);
        s.NullCD(port);
        m_nSecCount[port] = 0;
        if (!(mask & (1 << port)))
            continue;
        const CString setup = first + (port == 0 ? u"A" : u"B") + u"CanalSetup.ini";
        if (s.LoadCanalData(port, setup, 4))
            m_nSecCount[port] = s.LoadMultyFiles(folders, port);
    }
    g.m_LiveSec = int(std::max(m_nSecCount[0], m_nSecCount[1]));
    // Set last, so a failed setup read above leaves the previous mode in force.
    g.m_Mode = 12;
    return true;
}

// Pointers obtained earlier from JTF() or MTJ() are invalid after this call.
void CVN4DlgV::ResetJT() {
    if (!m_pJTF || !m_pMTJ)
        return;
    delete m_pJTF;
    m_pJTF = nullptr;
    delete m_pMTJ;
    m_pMTJ = nullptr;
    m_pJTF = new (std::nothrow) CJTF();
    CL::_CHECK_MEM(m_pJTF, kMemBase + 6);
    m_pMTJ = new (std::nothrow) CMTJ();
    CL::_CHECK_MEM(m_pMTJ, kMemBase + 7);
    m_pJTF->m_pGlobals = m_pGlobals;
    m_pMTJ->m_pGlobals = m_pGlobals;
    // Both objects point at the live mode field, so a mode set after the reset, such as 4 or 12,
    // reaches them without another call.
    m_pJTF->m_pMode = &m_pGlobals->m_Mode;
    m_pMTJ->m_pMode = &m_pGlobals->m_Mode;
}

// Runs after the load or unload, since the texts and captions describe the state it left. The
// record selection is dropped except for joined sessions.
void CVN4DlgV::CommonTail(bool archive) {
    g_HeFo.bLoaded = false;
    ShowSessionTexts();
    m_bFirstProcess = m_bFirstProcA = true;
    if (!archive)
        m_pGlobals->m_SelRecord = -1;
    SetNormsCaption();
    SetButtonCaptions();
}
