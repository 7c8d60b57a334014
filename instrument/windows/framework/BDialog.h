// CBDialog: the base of every measurement window. A modal dialog on a
// template of the host that fills the screen: the "Меню" button and the
// command bar at the top, the popup menu of the other windows, tool tips,
// the switch to another window, the hand defect and error buttons, pause,
// indicator reset, screen rotation, two channel marks and a rectangle on the
// background, and the virtual hooks each window fills in.
#pragma once

#include "BDialogRules.h"
#include "CanalData.h"
#include "PMCommandBar.h"
#include "QentisMessages.h"

#include <platform/ui.h>

#include <initializer_list>
#include <memory>

class CGlobals;
class CTblSetup;

// The window library's application object: no behaviour of its own.
class CQentisApp : public CWinApp {
public:
    CQentisApp() : CWinApp(nullptr) {}
};

class CBDialog : public CDialog {
    DECLARE_DYNAMIC(CBDialog)
public:
    static constexpr UINT kDefaultTemplate = 148;
    static constexpr UINT kIcon = 359;
    static constexpr int kNoMark = -4095;
    static constexpr int kMarkWidth = 16;
    static constexpr int kMarkHeight = 17;
    static constexpr UINT kCommandBarId = 0xE800;
    static constexpr int kMemChildren = 16001;
    static constexpr int kMemSetup = 16003;
#ifdef Q5_DESKTOP
    static constexpr int kMemMenu = 16002;
    // The re-layout after a size change: WM_MEASWND_RELAYOUT is posted this
    // long after the window's last WM_SIZE.
    static constexpr UINT_PTR kRelayoutTimer = 0x5111;
    static constexpr UINT kRelayoutDelayMs = 300;
#endif

    CBDialog(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CBDialog() override;

    CGlobals* GetPGlobals() const { return m_pGlobals; }
    void ChangeCommandBarPicture();
    void UpdateFromFTDIMessList(int count, const std::uint32_t* list);
    void ChangeBTN_DEFECT_STATE();
    void ChangeBTN_ERROR_STATE();

    // "SysTime.ini": the session's start time and the software and module
    // versions (tagTIME_VERS, 32 bytes).
    static void GetTimeVers0(CGlobals* globals, const SYSTEMTIME& start, tagTIME_VERS& out);
    static bool SaveSysTimeAndVers(CGlobals* globals, LPCTSTR path, const SYSTEMTIME& start);
    static bool SaveSysTime0(CGlobals* globals, LPCTSTR path, const SYSTEMTIME& start) {
        return SaveSysTimeAndVers(globals, path, start);
    }
    // The first 16 bytes; a missing or shorter file gives a zero time.
    static bool ReadSysTimeOnly(LPCTSTR path, SYSTEMTIME& start);
    // The whole record; only a file of exactly 32 bytes counts, any other
    // gives zeros. Each non-null pointer takes its version word.
    static bool ReadSysTimeAndVers(LPCTSTR path, SYSTEMTIME& start, std::int32_t* productVers = nullptr,
                                   std::int32_t* fileVers = nullptr, WORD* vers1 = nullptr, WORD* vers2 = nullptr,
                                   WORD* vers3 = nullptr);

    static CString GetToolTipText(UINT id);

    // The result code the host reads after the modal run (255: main menu).
    BYTE m_bResultCode = 0;

protected:
    // ---- Hooks of the windows, in the order of the framework's slots --------
    virtual void SetColorsAndLW() {}
    virtual void PaintPictures() {}
    virtual void OnChangingTblSetup();
    virtual void OnHelpMF() {}
    virtual void AddPopupMenuItems() {}
    virtual void SetBtnStopFrame();
    virtual void EnableBtnPhoto();
    virtual void InitCommandBar(int menuId, bool withToolbar);
    virtual int SetFormPositions();
    virtual void OnNewData(UINT second);
    virtual void OnRestart() {}
    virtual void OnFileOrientation();
    virtual void OnStopFrame();
    // The general set-up dialog that CommonSetup runs (tests script one).
    virtual CTblSetup* NewSetupDialog();

    // ---- Framework overrides ------------------------------------------------
    void PreSubclassWindow() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void DoDataExchange(CDataExchange*) override {}
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnInitDialog() override;

    // ---- Operations for the windows -----------------------------------------
    void SetBkColor(COLORREF color) { m_crBack = color; }
    void SetWndSize();
    void CenterControlsX();
    void SetRectToPaint(bool show, COLORREF color, const CRect* rect);
    void MoveLinesX(int dx);
    void StandardPopupMenu(int ownCommand);
    void HideSendButtons(BYTE onlyIfChanged);
    void ShowMyToolTip(UINT id, int x);
    void ShowMyToolTip(CWnd* button, int x);
    // Runs the general set-up dialog: pages is its kind (-1 with the screen
    // page, whose changed general settings are then taken over); standard
    // fills it with the live or held set-up, otherwise second, start and
    // live choose what its pages show.
    void CommonSetup(bool standard, int pages, int second, const SYSTEMTIME* start, BYTE live);
    // The set-up of the shown second, with the screen page.
    void SetCommonSetup(int second);
    // The device information dialog.
    void AppAbout(bool flag);
    void OnAppAbout() { AppAbout(false); }
    void OnChangeHandState();
    void CreatePopupMenu();
    void DestroyPopupMenu();
    bool ToolbarExists() const { return m_pCommandBar && m_pCommandBar->m_hWnd; }
    // The bottom of the top row, where the window's own controls of that row
    // stand beside the command bar: what the window measured of the command
    // bar. The desktop has no command bar; there the row reaches down to the
    // bottom of the given controls and of a channel mark painted in it.
    int TopRowBottom(int commandBarBottom, std::initializer_list<const CWnd*> row) const;
    // The live state that the button rules read.
    SendButtonsInput SendButtonsNow() const;
    PopupGates PopupGatesNow() const;
    bool PauseHeld() const;
    // The registration kind of the live session: the data source's once it
    // records, before that the regime's set-up, which the recording will take.
    int LiveSessionKind() const;
    // The caption of a window named after its session: the stored session's
    // kind text, or the live session's.
    CString SessionKindCaption() const;

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnIndicatorCheck();
    afx_msg void OnClose();
    afx_msg void OnPause() { OnStopFrame(); }
    afx_msg void OnMouseMove(UINT flags, CPoint p);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint p);
    afx_msg void OnSendDefect();
    afx_msg void OnSendErrors();
    afx_msg void OnToMainMenu();

    // Sends to the application's main window (nothing when there is none).
    LRESULT SendToMain(UINT msg, WPARAM w, LPARAM l) const;
    bool IsMainWindow() const;
    // The window shows a stored session: live seconds are not for it.
    bool ShowsStoredSession() const;
    static bool IsMainWindowHandle(HWND h);

    BYTE m_bFullScreen = 1;
    std::unique_ptr<CButton> m_pMenuButton;
    CPMCommandBar* m_pCommandBar = nullptr;
    CDialog* m_pAboutDlg = nullptr;
    COLORREF m_crBack;
    CGlobals* m_pGlobals;
    BYTE m_bSubDlg = 0;
    POINT m_MarkA{kNoMark, kNoMark};
    POINT m_MarkB{kNoMark, kNoMark};
    COLORREF m_crRect = 0;
    BYTE m_bRect = 0;
    CRect m_Rect;
    int m_nMenuId;
    UINT m_nToolbarId;
    UINT m_nTemplateId;
    UINT m_nLastSecond = 0;
    std::unique_ptr<CMenu> m_pPopupMenu;
    BYTE m_bInitialised = 0;
    HICON m_hIcon = nullptr;
    CPMCommandBar m_CommandBar;
    CMyToolTip m_ToolTip;
    CDialog* m_pTblSetup = nullptr;
    BYTE m_bSetupClosing = 0;
    int m_nToolbarHeight = 0;

#ifdef Q5_DESKTOP
    // The window menu that replaces the command bar (null without one).
    CMenu* m_pMenu = nullptr;
    // What the menu greying reads of the loaded session.
    DesktopMenuInput DesktopMenuNow() const;
    // Greys or enables the window menu's items (nothing without a menu).
    void UpdateMenuItems();
    // The re-layout timer's part of the window procedure: true when the
    // message was its own.
    bool RelayoutTimerMessage(UINT msg, WPARAM w, LPARAM l);
#endif

    DECLARE_MESSAGE_MAP()
};
