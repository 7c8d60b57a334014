/*
 * Opens a stored session, or a list of daily ones, in place of the live measurement and brings the
 * live mode back afterwards. Choices from Handle and OpenFolder reach Load or LoadDaily, which
 * first run Release, then switch the mode through Enter and fill the shared source and the central
 * state. The folder path or folder list must already stand in the central state when a load
 * begins. Flags set during loading tell Release which optional stores it has to close.
 */
#include "HostSessions.h"

#include "HostOptions.h"

#include <platform/codepage.h>
#include <platform/paths.h>

namespace q5host {

namespace {

// Why the browsers refuse the session folder (its path with a trailing
// backslash), as the stand-in says it.
CString WhyNotOpened(const CString& path) {
    // The messages show the mapped path, while the checks below go on using the program's own form
    // of it.
    const std::string linux = q5::MapPath(std::u16string_view(path.GetString()));
    CString why;
    // The checks run from the general to the particular: each message takes for granted that the
    // earlier checks passed, so their order matters.
    if (!CL::FolderExists(path)) {
        why.Format(u"there is no folder %s", q5::FromUtf8(linux).c_str());
        return why;
    }
    BYTE kind = 255;
    if (!CL::GetRegFromTwoCanalData(path + u"TwoCanalSetup.ini", kind)) {
        why.Format(u"%s holds no session: it has no readable TwoCanalSetup.ini", q5::FromUtf8(linux).c_str());
        return why;
    }
    // A JTF or MTJ session shows its measured points, and nothing else.
    if (kind == kRegJTF || kind == kRegMTJ) {
        const char16_t* run = kind == kRegJTF ? u"JTF" : u"MTJ";
        why.Format(u"it is a%s %s session (registration kind %d) without a measured point in A%s.dat or B%s.dat, "
                   u"which is all such a session shows%s",
                   kind == kRegJTF ? u"" : u"n", run, int(kind), run, run,
                   kind == kRegJTF ? u" (a JTF registration recorded with --kind 5 makes no JTF run: it never has one)"
                                   : u"");
        return why;
    }
    // A negative length means that no duration could be found, which gets the general message;
    // zero or more is reported as a session that is too short.
    __int64 shortest = 0;
    const __int64 seconds = E1Data::ShortSessionSeconds(path, &shortest);
    if (seconds >= 0)
        why.Format(u"it holds %lld s of data, shorter than the %lld s a stored session needs to open "
                   u"(a recording stopped that early is kept on the card, but it is not opened)",
                   static_cast<long long>(seconds), static_cast<long long>(shortest));
    else
        why = u"its files hold no data that can be shown";
    return why;
}

} // namespace

// The special pairs are tested before the general case, where kind is the port mask. A kind of 10
// with any other code falls through to Load, which closes the open session and then refuses it,
// since a mask ends at 3.
bool CHostSessions::Handle(UINT message, WPARAM w, LPARAM l) {
    if (message == WM_SESSION_SELECTED) {
        const int kind = int(w), code = int(l);
        if (kind == -3)
            Unload();
        else if (kind == 10 && code == 10)
            SetTemplate();
        else if (kind == 10 && code == -1)
            DropTemplate();
        else
            Load(kind, code);
        return true;
    }
    if (message == WM_SESSION_SELECTED12) {
        LoadDaily(int(w));
        return true;
    }
    return false;
}

// A folder that fails the first check leaves the session already open untouched, because nothing
// is released until Load runs.
bool CHostSessions::OpenFolder(const CString& folder, CString* why) {
    const CString path = viewdir::WithBackslash(folder);
    int ports = 0;
    const int code = E1Data::GetMainData(path, &ports);
    if (code < 0 || ports < 1 || ports > 3) {
        if (why)
            *why = WhyNotOpened(path);
        return false;
    }
    // Load takes its folder from the central state, so the path has to be stored before the call.
    m_g.m_SessionFolder = path;
    if (Load(ports, code))
        return true;
    if (why)
        *why = u"its statistics files could not be read";
    return false;
}

// The code selects the branch: 245 to 249 load the cable analysis, up to 244 the saved second
// files with pulses and jitter, and higher codes just the channel set-ups and voice results. An
// empty folder or a bad mask returns false after the former session has been closed.
bool CHostSessions::Load(int ports, int code) {
    const CString folder = m_g.m_SessionFolder;
    Release();
    m_g.m_SessionFolder = folder;
    if (folder.IsEmpty() || ports < 1 || ports > 3)
        return false;
    Enter(4, ports);
    UINT seconds = 0;
    if (code >= 245 && code <= 249) {
        int first = 0, last = 0;
        seconds = m_s.LoadSavedAnalog(folder, code, first, last);
        m_bAnalog = true;
        LoadCableSpectra(folder);
        // The cable windows offer the session's intervals and read its set-up.
        m_g.m_FirstInterval = first;
        m_g.m_LastInterval = last;
        if (m_g.m_pSpAnalog)
            m_g.m_pSpAnalog->LoadASetup(folder);
    } else {
        for (int port = 0; port < 2; ++port) {
            // Bit 0 of the mask stands for port 0 and bit 1 for port 1: with ports = 2 the first
            // pass is skipped and only the B files are read.
            if (!(ports & (1 << port)))
                continue;
            if (code <= 244) {
                int level = 0;
                // The longer port sets the length: 100 s on one and 120 s on the other give 120.
                seconds = std::max(seconds, m_s.LoadSavedFile(folder, port, code, level));
            }
            m_s.LoadCanalData(port, folder + (port == 0 ? u"ACanalSetup.ini" : u"BCanalSetup.ini"), 4);
        }
        if (code <= 244) {
            m_s.LoadSavedFileJ(folder, 0);
            // The session's held pulses and jitter shots for their windows.
            m_g.LoadSavedPulse();
            m_g.LoadSavedJitter();
        }
        // The session's voice-channel snapshots and short speech-quality
        // results, for the voice-channel windows.
        if (CSpectrSgn* voice = m_g.m_pSpectrSgn) {
            // The voice store reads the mode through a pointer, so it sees later mode changes; a
            // pointer already set is kept.
            if (!voice->m_pMode)
                voice->m_pMode = &m_g.m_Mode;
            voice->LoadSavedSpectr(folder);
            m_bVoice = true;
        }
    }
    m_s.LoadTwoCanalData(folder + u"TwoCanalSetup.ini", 4);
    LoadStart(folder);
    m_Seconds = seconds;
    // Codes from 245 up count as opened even with zero seconds; lower codes need at least one.
    return seconds > 0 || code >= 245;
}

// Joins at least two folders; a shorter list or a bad mask returns false with the former session
// closed and the list kept.
bool CHostSessions::LoadDaily(int ports) {
    // The list is copied before the release and written back after it, so the load does not depend
    // on what unloading leaves there.
    CStringArray folders;
    for (INT_PTR i = 0; i < m_g.m_ArchiveFolders.GetSize(); ++i)
        folders.Add(m_g.m_ArchiveFolders[i]);
    Release();
    m_g.m_ArchiveFolders.RemoveAll();
    for (INT_PTR i = 0; i < folders.GetSize(); ++i)
        m_g.m_ArchiveFolders.Add(folders[i]);
    if (folders.GetSize() < 2 || ports < 1 || ports > 3)
        return false;
    Enter(12, ports);
    // The joined view starts with its first session.
    if (m_g.m_pStoredStart)
        ReadSessionStart(folders[0], *m_g.m_pStoredStart);
    UINT records = 0;
    for (int port = 0; port < 2; ++port) {
        if (!(ports & (1 << port)))
            continue;
        try {
            records = std::max(records, m_s.LoadMultyFiles(folders, port));
        } catch (CFileException* e) {
            // The exception object belongs to the catcher and must be deleted here. Unload then
            // drops what an earlier port had mapped and empties the folder list.
            e->Delete();
            Unload();
            return false;
        }
    }
    m_Seconds = records;
    return records > 0;
}

void CHostSessions::Unload() {
    Release();
    m_g.m_SessionFolder.Empty();
    m_g.m_ArchiveFolders.RemoveAll();
}

void CHostSessions::SetTemplate() {
    if (!m_g.m_pSpAnalog)
        return;
    // The former template is unmapped first in both cases. Without a gauge folder the analysis is
    // switched to its self gauge; otherwise that is turned off before the stored template is
    // loaded.
    m_g.m_pSpAnalog->UnmapViewSavedG();
    if (m_g.m_GaugeFolder.IsEmpty()) {
        m_g.m_pSpAnalog->SetSelfGauge(true);
    } else {
        m_g.m_pSpAnalog->SetSelfGauge(false);
        m_g.m_pSpAnalog->LoadSavedG(m_g.m_GaugeFolder);
    }
}

void CHostSessions::DropTemplate() {
    if (m_g.m_pSpAnalog) {
        m_g.m_pSpAnalog->UnmapViewSavedG();
        m_g.m_pSpAnalog->SetSelfGauge(false);
    }
    m_g.m_GaugeFolder.Empty();
    // The path is cleared in the host state too, so that both places agree that no template is
    // chosen.
    if (m_g.m_pHostState)
        std::memset(m_g.m_pHostState->szTemplatePath, 0, sizeof m_g.m_pHostState->szTemplatePath);
}

void CHostSessions::Enter(BYTE mode, int ports) {
    // The live mode is saved only when nothing is loaded; otherwise a stored mode such as 4 would
    // be taken for it and come back at the unload.
    if (!m_bLoaded)
        m_LiveMode = m_g.m_Mode;
    m_g.m_Mode = mode;
    m_bLoaded = true;
    m_Ports = ports;
}

void CHostSessions::LoadStart(const CString& folder) {
    if (!m_g.m_pStoredStart)
        return;
    CString path;
    CDataD::GetSysTimeFileName0(folder, path);
    SYSTEMTIME start{};
    // A failed read may have filled part of the structure, so it is zeroed again before it is
    // stored.
    if (!CL::ReadIniFileFullFN(path, &start, sizeof start, false))
        start = SYSTEMTIME{};
    *m_g.m_pStoredStart = start;
}

void CHostSessions::LoadCableSpectra(const CString& folder) {
    if (!m_g.m_pSpAnalog)
        return;
    m_g.m_pSpAnalog->LoadSavedA(folder);
    m_g.m_SelRecord = 0;
}

// Does nothing when no session is loaded, so repeated calls are harmless and the live mode is not
// overwritten. The folder path and list stay, which is why Unload clears them itself.
void CHostSessions::Release() {
    if (!m_bLoaded)
        return;
    for (int port = 0; port < 2; ++port) {
        m_s.UnloadSavedFile(port);
        m_s.ZeroRecCounts(port);
    }
    m_s.UnloadSavedFileJ();
    for (CMemoFile* shots : {m_g.m_pPulseFile, m_g.m_pJitterFile})
        if (shots)
            shots->CloseStatic();
    if (m_bVoice && m_g.m_pSpectrSgn)
        m_g.m_pSpectrSgn->CloseStatic();
    if (m_bAnalog) {
        m_s.UnloadSavedAnalog();
        if (m_g.m_pSpAnalog)
            m_g.m_pSpAnalog->CloseStatic();
    }
    m_s.UnloadCD(4);
    m_g.m_Mode = m_LiveMode;
    m_bLoaded = false;
    m_bAnalog = false;
    m_bVoice = false;
    m_Ports = 0;
    m_Seconds = 0;
}

ArchiveBrowserState& BrowserState() {
    // Built at the first call and kept until the program ends; the choice is not written to disk
    // here.
    static ArchiveBrowserState state;
    return state;
}

void RunArchiveBrowser(CGlobals* g, CWnd* parent) {
    ArchiveBrowserState& state = BrowserState();
    CViewDir dialog(parent);
    dialog.m_pGlobals = g;
    std::memcpy(dialog.m_szCardName, state.card, sizeof state.card);
    dialog.m_nViewReg = state.viewReg;
    dialog.DoModal();
    // The card and kinds are taken back however the dialog was closed, since its result is not
    // looked at. The dialog's name buffer must hold at least the 64 characters copied each way.
    std::memcpy(state.card, dialog.m_szCardName, sizeof state.card);
    state.viewReg = dialog.m_nViewReg;
}

} // namespace q5host
