// CVN4DlgV: the commander's main window. A small modal dialog with the
// buttons that open the views, three lines describing the loaded session and
// a window menu. It owns the commander's data objects and settings records,
// loads and unloads sessions for the archive browser (VN4Loading.cpp), routes
// the program's own window messages (VN4Messages.cpp) and runs the view
// commands (VN4Commands.cpp).
#pragma once

#include "BDialog.h"
#include "GeneralReg.h"
#include "JTSetupRecord.h"
#include "ModuleIdentity.h"
#include "VN4CommandRules.h"
#include "VN4Records.h"
#include "ViewDir.h"

#include <platform/ui.h>

#include <cstdint>

class CMainSource;
class CSpectrSgn;
class CSpAnalog;
class CJTF;
class CMTJ;
namespace vn4 {
struct CommandContext;
}

// Sent by the voice-channel window when it closes towards another view.
#ifndef WM_OPEN_VF_VIEW
#define WM_OPEN_VF_VIEW (WM_USER + 55) // 1079: wParam 1 spectrum, 2 frequency response, 3 P.862 diagrams, 4 P.862 table
#endif
static_assert(WM_OPEN_VF_VIEW == 1079);

class CVN4DlgV : public CBDialog {
    DECLARE_DYNAMIC(CVN4DlgV)
public:
    static constexpr UINT IDD = 101;
    static constexpr int kMenu = 130;
    static constexpr UINT kToolbar = 259;
    static constexpr int kFontCount = 11;
    static constexpr DWORD kCalibrWindowMs = 5000;
    static constexpr int kMemBase = 101000;

    // Controls and commands of template 101 and menu 130.
    enum : UINT {
        IDC_IMPORT = 32805,
        IDC_ARCHIVE = 32804,
        IDC_REPORTS = 32851,
        IDC_UNLOAD = 1539,
        IDC_DELETE = 1152,
        IDC_ANALYSIS = 32772,
        IDC_TABLES = 32774,
        IDC_NORMS = 1561,
        IDC_IMPULS = 264,
        IDC_JITTER = 1503,
        IDC_SINMICDYN = 32807,
        IDC_LINE1 = 1165,
        IDC_LINE2 = 1170,
        IDC_LINE3 = 1179,
        IDC_FRAME = 1000,
        ID_SCREEN_SETUP = 32782,
        ID_ANALYSER_SETUP = 32783,
        ID_HEAD_FOOT = 32847,
        ID_HELP_MAIN = 1002,
        ID_ABOUT_DEVICE = 1001,
    };

    // Remembered between openings of the analysis windows, for the life of
    // the program.
    using AnalysisMemory = vn4::AnalysisMemory;
    static AnalysisMemory& Remembered();

    // The command line's instrument address: 16 characters with the terminator.
    static constexpr int kAddressChars = 16;

    CVN4DlgV(CWnd* parent = nullptr, UINT templateId = IDD, int menuId = kMenu, UINT toolbarId = kToolbar,
             LPCTSTR commandLine = nullptr);
    ~CVN4DlgV() override;
    CVN4DlgV(const CVN4DlgV&) = delete;
    CVN4DlgV& operator=(const CVN4DlgV&) = delete;

    BOOL DestroyWindow() override;
    // Keys: F6 then F7 within 5 s writes the calibration report.
    BOOL PreTranslateMessage(MSG* msg) override;

    // ---- Added operations, in their slot order -------------------------------
    virtual void EnableButtons();
    virtual void FreeAll();
    virtual void ShowSessionTexts();
    virtual void CloseOpenView();

    // ---- Settings, identity, captions ----------------------------------------
    void ReadSettings();
    void SaveSettings();
    // "MetReg.ini" of the folder (null: the program folder) with the
    // calibration-block check; true when an identity was taken.
    bool LoadIdentity(LPCTSTR folder);
    void SetButtonCaptions();
    void SetNormsCaption();

    // ---- Session loading (VN4Loading.cpp) ------------------------------------
    // WM_SESSION_SELECTED and WM_SESSION_SELECTED12.
    void OnSessionSelected(int mask, int code);
    void OnSessionSelected12(int mask);
    // Releases the loaded session; the full form also empties the paths,
    // the shot files and the shared spectra.
    void UnloadAll(bool full);
    void LoadSaved(int mask, int code);
    bool LoadArchiveVariant(int mask);
    void CommonTail(bool archive);
    // The shared JTF and MTJ runs made anew: nothing of a session left.
    void ResetJT();

    // ---- Views (VN4Messages.cpp) ----------------------------------------------
    // Runs a view modally under a title, as the open view; the previous title
    // comes back afterwards. Returns the view's result byte.
    BYTE RunView(CBDialog& view, const CString& title);
    // WM_OPEN_VF_VIEW: runs the view, then the view its result asks for.
    void OpenVFView(int which);

    // ---- Read by the views, the tests and the benchmark ------------------------
    CMainSource* Source() const { return m_pSource; }
    CGlobals* Globals() const { return m_pGlobals; }
    GeneralReg& GenReg() { return m_GeneralReg; }
    tagVN4Setup* Setup() { return m_pSetup; }
    tagJTSetup& JTSetup() { return m_JTSetup; }
    const tagQ5Data& Identity() const { return m_Q5Data; }
    const tagEPromCoff& Calibration() const { return m_PromCoff; }
    const SYSTEMTIME& SessionStart() const { return m_stStart; }
    UINT SecondsA() const { return m_nSecCount[0]; }
    UINT SecondsB() const { return m_nSecCount[1]; }
    const CString& Address() const { return m_strAddress; }
    const CString& SessionVersion() const { return m_strSessionVersion; }
    CDialog* OpenView() const { return m_pOpenView; }
    bool FirstAnalysis() const { return m_bFirstProcess; }
    bool FirstCableAnalysis() const { return m_bFirstProcA; }
    CSpectrSgn* SpectrSgn() const { return m_pSpectrSgn; }
    CSpAnalog* SpAnalog() const { return m_pSpAnalog; }
    CJTF* JTF() const { return m_pJTF; }
    CMTJ* MTJ() const { return m_pMTJ; }
    CFont* Font(int index) const { return index >= 0 && index < kFontCount ? m_pFonts[index] : nullptr; }

    // The program title: caption of every box and of the window without a view.
    static CString ProgramTitle();

protected:
    // ---- Overrides, in slot order ---------------------------------------------
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnInitDialog() override;
    void OnHelpMF() override;
    int SetFormPositions() override;

    // ---- Commands (VN4Commands.cpp) ---------------------------------------------
    afx_msg void OnImport();          // 32805
    afx_msg void OnArchive();         // 32804
    afx_msg void OnReportsBrowser();  // 32851
    afx_msg void OnHeadFoot();        // 32847
    afx_msg void OnUnload();          // 1539
    afx_msg void OnDelete();          // 1152
    afx_msg void OnAnalysis();        // 32772
    afx_msg void OnTables();          // 32774
    afx_msg void OnNorms();           // 1561
    afx_msg void OnImpuls();          // 264
    afx_msg void OnJitter();          // 1503
    afx_msg void OnSinMicDyn();       // 32807
    afx_msg void OnScreenSetup();     // 32782
    afx_msg void OnAnalyserSetup();   // 32783, through OnCommand
    afx_msg void OnHelpMain();        // 1002
    // The interval information window (WM_OPEN_INFO_VIEW): cursor and level.
    void OnOpenInfoView(int cursor, int level);
    // The E1 analysis window at an interval index and level (-1: as remembered).
    void OpenProcess(int index, int level);
    // WM_COLORS_PREVIEW with 3: the open view hears WM_COLORS_CHANGED.
    void OnColorsChanged();

    afx_msg void OnClose();

    // ---- Members ------------------------------------------------------------------
    CMainSource* m_pSource = nullptr;
    GeneralReg m_GeneralReg{};
    tagVN4Setup* m_pSetup = nullptr;
    tagJTSetup m_JTSetup{};
    tagQ5Data m_Q5Data{};
    tagEPromCoff m_PromCoff{};
    SYSTEMTIME m_stStart{};
    SYSTEMTIME m_stStart2{};
    SYSTEMTIME m_stStart3{};
    BYTE m_Block40[40]{};
    BYTE m_Block12a[12]{};
    BYTE m_Block12b[12]{};
    BYTE m_Block48[48]{};
    UINT m_nSecCount[2]{};
    CDialog* m_pOpenView = nullptr;
    CSpectrSgn* m_pSpectrSgn = nullptr;
    CSpAnalog* m_pSpAnalog = nullptr;
    CJTF* m_pJTF = nullptr;
    CMTJ* m_pMTJ = nullptr;
    CWnd* m_pBoxOwner = nullptr;
    CFont* m_pFonts[kFontCount]{};
    TCHAR m_szAddress[kAddressChars]{};
    CString m_strAddress;
    CString m_strCommandLine;
    CString m_strSessionVersion;
    bool m_bFirstProcess = true;
    bool m_bFirstProcA = true;
    bool m_bFreed = false;
    DWORD m_dwF6Tick = 0;
    bool m_bF6 = false;

    // ---- Commands' own members (helper block) ------------------------------------
    // The members the view commands work on.
    vn4::CommandContext CommandContext();
    // ---- end of the commands' block ------------------------------------------------

    DECLARE_MESSAGE_MAP()
};
