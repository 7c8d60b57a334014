// The stand-in's windows: the main screen (a top-level window that lists the
// measurement windows and plain dialogs, with a status strip below), the one
// table from command ids to windows and dialogs, and the modal run of one
// measurement window at a time. The main screen is the program's main window:
// what it does not handle itself goes to the host's own handling
// (CHostProgram::HandleWindowMessage), and the acquisition side's messages
// are passed on to the open window after the host has handled them.
#pragma once

#include "AFP.h"
#include "AnalogSetup.h"
#include "BDialog.h"
#include "BitTestWnd.h"
#include "SpAViewResources.h"
#include "SpAView.h"
#include "SpAnalog.h"
#include "CableAFP.h"
#include "Distortion.h"
#include "HostJTF.h"
#include "HostMTJ.h"
#include "JTFResources.h"
#include "CommonFTDI.h"
#include "EngineMessages.h"
#include "GenSetup.h"
#include "JitterDlg.h"
#include "JitterPulseResources.h"
#include "Globals.h"
#include "InfoDlg.h"
#include "MainSource.h"
#include "PlugIn.h"
#include "PowerShare.h"
#include "PulseDlg.h"
#include "LoadSaveDlg.h"
#include "QentisMessages.h"
#include "SendErrors.h"
#include "SignalDlg.h"
#include "StopFrame.h"
#include "Tables.h"
#include "TablesResources.h"
#include "TestABCD.h"
#include "TestSISA.h"
#include "ViewCycle.h"
#include "VoiceCableResources.h"
#include "VoiceChannelView.h"
#include "E1Resources.h"
#include "E1TestResources.h"
#include "FrameworkResources.h"
#include "HostCommands.h"
#include "HostSessions.h"
#include "NormsInfoResources.h"
#include "HostProcess.h"
#include "HostRefl.h"
#include "HostCableWindows.h"

#include <cstdint>
#include <platform/gdiobj.h>
#include <platform/hwnd.h>
#include <platform/screen.h>
#include <platform/ui.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace q5host {

// The status strip below a measurement window.
constexpr int kStatusStripHeight = 24;
// The main screen's own commands: the start of the recording before it
// runs, its end while it runs.
constexpr UINT ID_HOST_STOP_RECORDING = 32990;

// The faces of the eleven host fonts (DejaVu on the instrument's screen).
struct HostFaces {
    const char16_t* sans = u"DejaVu Sans";
    const char16_t* condensed = u"DejaVu Sans Condensed";
    const char16_t* mono = u"DejaVu Sans Mono";
};

// The same face everywhere (tests: "Q5 Test Fixed").
inline HostFaces OneFace(const char16_t* face) { return {face, face, face}; }

// Owns the eleven fonts of CGlobals and hands them over.
class CHostFonts {
public:
    void Create(const HostFaces& faces);
    void Install(CGlobals& g) const;
    CFont* Main() const { return m_fonts[0].get(); }
    CFont* Label() const { return m_fonts[10].get(); }

private:
    static constexpr int kCount = 11;
    std::array<std::unique_ptr<CFont>, kCount> m_fonts;
};

// One row of the window table: what a command of the main screen opens.
struct HostWindowEntry {
    UINT command = 0;
    std::u16string title;                              // the main screen's text
    std::function<bool(CGlobals&)> gate;               // null: always open
    std::function<CBDialog*(CGlobals*)> window;        // a measurement window
    std::function<void(CGlobals*, CWnd*)> dialog;      // or a plain dialog
    bool listed = true;                                // shown on the main screen
    bool frames = false;                               // shows monitor frames and captures
};

// Runs a plain dialog: build, hand it the central state, modal run, delete.
template <class Dialog>
std::function<void(CGlobals*, CWnd*)> PlainDialog() {
    return [](CGlobals* g, CWnd* parent) {
        auto* dialog = new Dialog(parent);
        dialog->m_pGlobals = g;
        dialog->DoModal();
        delete dialog;
    };
}

// A measurement window of the library: null parent, its template, no menu,
// the measurement command bar, the central state.
template <class Window>
std::function<CBDialog*(CGlobals*)> MeasurementWindow(UINT templateId) {
    return [templateId](CGlobals* g) -> CBDialog* {
        return new Window(nullptr, templateId, 0, q5host::kMeasurementToolBar, g);
    };
}

// The result tables start at the session's start and its newest second.
CBDialog* TablesWindow(CGlobals* g);

// The line settings start from the live set-up of both ports.
void RunLineSettings(CGlobals* g, CWnd* parent);

// A profile load changes the live set-up under the dialog and sends nothing:
// when the set-up changed during `run`, the module hears it as after a
// structure change in the line settings (set-up block, impairments when the
// two-port record changed, jitter control, indicators), and the statistics
// start again.
void RunChangingSetup(CGlobals* g, CWnd* parent, const std::function<void(CGlobals*, CWnd*)>& run);

inline void RunProfiles(CGlobals* g, CWnd* parent) { RunChangingSetup(g, parent, PlainDialog<CLoadSaveDlg>()); }

// The general settings: after OK the live general settings record and the
// session settings record take the dialog's two copies, and the central
// state applies the general settings (colours and line width). Cancel
// keeps both. True: the copies were taken.
bool RunGeneralSettings(CGlobals* g, CWnd* parent);

// The voice-channel windows: the spectrum (also the main menu's voice
// command) and the frequency response, each the other's sister window.
constexpr UINT kVoiceSpectrum = CAFP::ID_SPECTRUM;
constexpr UINT kVoiceResponse = CSpectrView::ID_AFP;

// The window a voice-channel window asks for with its result byte 2 (0: none).
UINT VoiceSisterOf(UINT command);

// A frequency-response cable session: live in the A_F registration, or stored.
bool IsCableA_F(CGlobals& g);

// Command 264: the cable frequency response in A_F, else the pulse window.
CBDialog* PulseOrCableAfpWindow(CGlobals* g);

// Acquisition messages the open window hears after the host.
bool IsPassedOn(UINT message);

// Whether the registration shown is one of the cable analysis with a
// spectrum (A_N, A_E, A_D, A_F): the live kind, or a stored session's.
bool IsCableSpectrumKind(CGlobals& g);

// The main screen: the program's main window.
class CHostMainScreen : public CWnd {
public:
    // `host` takes what the main screen does not handle itself (may be null).
    CHostMainScreen(CGlobals* g, q5::WindowHandler* host, std::function<void(const std::u16string&)> log = {});
    ~CHostMainScreen() override;

    // The commands of the plain dialogs that have no window command of their own.
    static constexpr UINT kLineSetup = 32991;
    static constexpr UINT kTestPattern = 32992;
    static constexpr UINT kProfiles = 32993;
    static constexpr UINT kJTFWindow = 32994;
    static constexpr UINT kJTSetup = 32995;
    static constexpr UINT kMTJWindow = 32996;
    static_assert(ID_HOST_STOP_RECORDING != kLineSetup && ID_HOST_STOP_RECORDING != kProfiles);

    HWND CreateScreen();

    // Adds or replaces the row of a command (the measurement windows plug in here).
    void SetWindow(UINT command, std::function<CBDialog*(CGlobals*)> make, const char16_t* title = nullptr);
    void SetDialog(UINT command, std::function<void(CGlobals*, CWnd*)> run, const char16_t* title = nullptr);
    const std::vector<HostWindowEntry>& Table() const { return m_Table; }
    const HostWindowEntry* Find(UINT command) const;

    // The command posted as the program's first window: when its gate is
    // closed, the program ends (Refused names it) instead of showing the
    // main screen.
    void SetFirstWindow(UINT command) { m_FirstWindow = command; }
    const std::u16string& Refused() const { return m_Refused; }

    // The measurement window that runs now (null: the main screen shows).
    CBDialog* OpenWindow() const { return m_pOpen; }
    UINT OpenCommand() const { return m_OpenCommand; }
    const std::vector<std::u16string>& Log() const { return m_Lines; }
    int Repaints() const { return m_StatusRepaints; }
    // The status strip's text: the recording's second, the pause, and
    // whether a defect and errors are being inserted now.
    std::u16string StatusText();
    // The timer that paints the strip again while a timed insertion runs.
    static constexpr UINT_PTR kStatusTimer = 0x5354;
    static constexpr UINT kStatusTimerMs = 500;

    // The rows shown on the main screen, in order.
    std::vector<const HostWindowEntry*> Listed() const;

    // Posts WM_RECORD_CHANGED to the open window when the record list of the
    // voice-channel or cable store changed while the program handled a
    // message (a record the recording added); a window's own photo it has
    // shown already.
    void PostRecordChanged(int before);

    // Posts WM_ANALOG_BLOCK to the open window: a new cable result is in.
    void PostAnalogBlock();

    // The places of the listed rows on the screen (for clicks and painting),
    // every one of them inside the screen in either orientation: the
    // recording's row keeps a place of its own above the status strip, the
    // others stand in as few columns as fit between the title and it, their
    // pitch shrunk down to kMinRowPitch before a column is added.
    CRect RowRect(size_t index) const;
    // The rows' pitch (each row takes it less the gap), the smallest one
    // taken before a second column, the margins and the rows' first line.
    static constexpr int kRowPitch = 34, kMinRowPitch = 28, kRowGap = 6, kRowMargin = 24, kRowsTop = 40;
    static CRect StatusRect();

    // Runs a command of the table. False: not a row of the table.
    bool RunCommand(UINT command);

    // Toggles the stop frame: takes the picture in force with the newest
    // copy of each kind of live data and holds it at once (only a late pulse
    // or cable result may still come), or lets it go. The window that asked
    // shows the held picture as soon as the toggle returns. The host keeps
    // its own pause flag: the kept shots also use the stop frame's header.
    void ToggleStopFrame();
    bool Paused() const { return m_bPaused; }

    // Turns the screen by a quarter and records the orientation in the power share.
    void RotateScreen();

    void RepaintStatus();

    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override;

    // The interval table on 1047 from the analysis window: it starts at the
    // session's start, the given cursor and interval kind and the newest
    // second; afterwards its cursor and kind are kept for the analysis
    // window, unless it ended with the main menu (255). One asked for while
    // a window still runs opens when that window has ended.
    void OpenInfoWindow(int cursor, int kind);
    // The cursor and interval kind the interval table handed back.
    int InfoCursor() const { return m_InfoCursor; }
    int InfoKind() const { return m_InfoKind; }
    // Where the cable time series was left.
    const CableProcAPlace& CablePlace() const { return m_CablePlace; }
    // Cable results announced to an open window (WM_ANALOG_BLOCK).
    int CableAnnouncements() const { return m_CableAnnounced; }

    // The colour editor's preview (1030): wParam 1 it opened (lParam 1) or
    // closed (0); 2 a background in use changed: everything is repainted; 3
    // colours in use changed: the open window takes them over as after a
    // colour change, and the main screen is repainted.
    void ColorsPreview(WPARAM w, LPARAM l);
    bool ColorEditorOpen() const { return m_bColorEditor; }

    // Tells the open window and the main screen that the colours changed.
    void ColorsChanged();

    // The JTF registration of the stand-in (null without a central state).
    CHostJTF* JTF() const { return m_pJTF.get(); }
    // The MTJ registration of the stand-in (null without a central state).
    CHostMTJ* MTJ() const { return m_pMTJ.get(); }

    // The host's own message that frees a relayed ADC block.
    static constexpr UINT kFreeAdcCopy = WM_USER + 0x3F0;
    // The host's own message that presses the result tables' "Нормы".
    static constexpr UINT kOpenNorms = WM_USER + 0x3F1;

private:
    // ---- The cable spectrum window ------------------------------------------
    // In the cable registrations 1503 "Спектр" opens the cable spectrum; in
    // the others the jitter window it opens there.
    void AddCableSpectrum();
    // A new cable result (the analysis counted one more block, or the host
    // said so): the open window hears 1091, and a pause being taken holds
    // the result.
    void PassCableResult(int blocksBefore, bool announced);

    // An ADC block lies in the acquisition thread's buffer until its next
    // block: the pulse window gets the host's own copy as a posted
    // WM_ADC_SAMPLES, freed by the message posted right behind it.
    void RelayAdcBlock(LPARAM l);

    // The newest monitor frame and capture of each kind, for the next pause
    // to hold (the acquisition thread rewrites its own block at its next tick;
    // once the link is closed, frames still queued point into freed data).
    void KeepForStopFrame(UINT message, WPARAM w, LPARAM l);

    // The voice-channel windows read the live second from the live record,
    // the stop frame's signal area: each received second goes there for them
    // unless the pause holds it.
    void KeepLiveSecond(LPARAM l);

    // The acquisition thread names a capture by its block kind (6 to 8) in
    // the top byte of wParam; the frame view reads the view (0 to 2) there.
    static WPARAM CycleViewOf(WPARAM w);

    // The monitor frames and the time-slot block lie in the acquisition
    // thread's incoming block, rewritten at its next tick: the window gets a
    // copy taken at once, which stays until the next message of its kind.
    LPARAM CopyOf(UINT message, LPARAM l);

    // WM_JT_DATA goes to the JTF window only; without one it changes nothing.
    void PassToJTFWindow();

    HostWindowEntry& Row(UINT command, const char16_t* title);

    // One window after the other while each closes with a switch.
    void RunWindows(UINT command);

    // The module's monitor frames (ten a second) and captures (four a second)
    // come only while a window that shows them runs, instead of fourteen
    // posts a second that no one looks at. Both come for each such window,
    // so that a pause taken in one holds what the others show. The newest
    // copies, kept for the next pause, go with them.
    void WantFrames(bool on);

    void TakePending();

    bool Recording() const { return m_pGlobals && m_pGlobals->m_Recording != 0; }

    // The session's newest second: the live one, or a stored session's last.
    int NewestSecond() const;

    void Say(const std::u16string& line);
    static std::u16string Number(UINT n);

    void Paint();

    void PaintStatus(CDC& dc);
    // An insertion reads as on while its button is down, for its duration
    // from the moment the button went down or its set-up changed; a
    // continuous one ("Непрер.") as long as the button is down.
    struct InsertionSpan {
        bool down = false;
        std::uint64_t setup = 0;
        DWORD from = 0;
        bool On(bool isDown, std::uint64_t nowSetup, WORD durationIndex, DWORD now);
        // Still on, but only for a while: the strip must be painted again.
        bool Timed(WORD durationIndex) const;
    };

    CGlobals* m_pGlobals;
    q5::WindowHandler* m_pHost;
    std::function<void(const std::u16string&)> m_Log;
    std::vector<HostWindowEntry> m_Table;
    std::vector<std::u16string> m_Lines;
    CBDialog* m_pOpen = nullptr;
    UINT m_OpenCommand = 0;
    UINT m_Pending = 0;
    bool m_bDialog = false;
    bool m_bPaused = false;
    UINT m_FirstWindow = 0;
    std::u16string m_Refused;
    bool m_bNormsAsked = false;
    int m_StatusRepaints = 0;
    InsertionSpan m_DefectSpan, m_ErrorSpan;
    bool m_bStatusTimer = false;
    bool m_InfoPending = false;
    int m_InfoCursor = 0;
    int m_InfoKind = 0;
    bool m_bColorEditor = false;
    int m_ProcessCursor = -1;
    int m_ProcessInterval = -1;
    CableProcAPlace m_CablePlace;
    int m_CableAnnounced = 0;
    static constexpr size_t kMonitorFrameBytes = 48, kCycleDataBytes = 8000;
    std::vector<BYTE> m_MonitorCopy, m_CycleCopy;
    std::vector<BYTE> m_LastMonitor;
    std::array<std::vector<BYTE>, 3> m_LastCapture;
    std::unique_ptr<CHostJTF> m_pJTF;
    std::unique_ptr<CHostMTJ> m_pMTJ;  // after m_pJTF, whose MTJ object it drives
};

} // namespace q5host
