// The stand-in's answers to the archive browser: a chosen session is loaded
// in mode 4 (its files mapped for the windows), a multi-day list in mode 12,
// (-3, 0) unloads whatever is open and releases every mapping before the
// sent message returns, (10, 10) takes the reflectogram template and
// (10, -1) drops it. Mode 12 starts at its first folder's start (its path,
// else its "SysTime.ini"). The browser is opened from the main screen through
// RunArchiveBrowser; its kept tree is freed at the program's end.
#pragma once

#include "CL.h"
#include "DataD.h"
#include "E1Data.h"
#include "Globals.h"
#include "MainSource.h"
#include "MemoFile.h"
#include "SessionStart.h"
#include "SpAnalog.h"
#include "VoiceStore.h"
#include "ViewDir.h"

#include <platform/exceptions.h>

#include <algorithm>
#include <cstring>

namespace q5host {

// The main screen's command that opens the archive browser.
constexpr UINT ID_HOST_ARCHIVE = 32998;

class CHostSessions {
public:
    CHostSessions(CGlobals& g, CMainSource& source) : m_g(g), m_s(source) {}
    ~CHostSessions() { Unload(); }
    CHostSessions(const CHostSessions&) = delete;
    CHostSessions& operator=(const CHostSessions&) = delete;

    // WM_SESSION_SELECTED and WM_SESSION_SELECTED12; false for other messages.
    bool Handle(UINT message, WPARAM w, LPARAM l);

    // Opens the session folder as the browser's choice does (--session);
    // false with the cause in why (when given) when it cannot be opened.
    bool OpenFolder(const CString& folder, CString* why = nullptr);

    // Loads the session of the central state's viewed-session path in mode 4.
    bool Load(int ports, int code);

    // Mode 12: the whole-session records of the central state's folder list.
    bool LoadDaily(int ports);

    // Unloads what is open: every mapping is released before this returns.
    void Unload();

    void SetTemplate();

    void DropTemplate();

    bool Loaded() const { return m_bLoaded; }
    UINT Seconds() const { return m_Seconds; }
    int Ports() const { return m_Ports; }

private:
    // The stored mode; the live one comes back at the unload.
    void Enter(BYTE mode, int ports);
    // The session's start ("SysTime.ini") for the windows' time lines; a
    // missing or short file gives none.
    void LoadStart(const CString& folder);
    // The stored session's cable snapshots, for the cable spectrum window;
    // the first record is the one shown.
    void LoadCableSpectra(const CString& folder);
    void Release();

    CGlobals& m_g;
    CMainSource& m_s;
    BYTE m_LiveMode = 1;
    bool m_bLoaded = false;
    bool m_bAnalog = false;
    bool m_bVoice = false;
    int m_Ports = 0;
    UINT m_Seconds = 0;
};

// The browser's state between openings: the card and the kinds shown.
struct ArchiveBrowserState {
    TCHAR card[64] = u"\\SD_CARD";
    UINT viewReg = 0;
};

ArchiveBrowserState& BrowserState();

// Opens the archive browser from the main screen.
void RunArchiveBrowser(CGlobals* g, CWnd* parent);

} // namespace q5host
