// CTimeSeriesDlg: what the E1 error analysis and the cable time series share.
// Both show records of the session along one time axis with one cursor: the
// navigation buttons Home, Left, Right, End, the interval box, the cursor
// time and the second mark; a chronogram and graphs that follow the cursor
// mode; the pause, the keys, the set-up and the report commands. Each window
// fills in its records, its pictures and the few steps where they differ.
#pragma once

#include "BDialog.h"
#include "BitmapBtn.h"
#include "ReportCommands.h"

#include <platform/ui.h>

class CPaintTwo;
class CPaintChrono;
class CPaintControl;
class CVertSliderBtnC;

class CTimeSeriesDlg : public CBDialog {
    DECLARE_DYNAMIC(CTimeSeriesDlg)
public:
    static constexpr UINT IDC_END = 1124, IDC_HOME = 1121, IDC_RIGHT = 1127, IDC_LEFT = 1114, IDC_INTERVAL = 1067,
                          IDC_TIME = 1179, IDC_SECOND = 1514;
    // The most graphs a window of the family shows at once.
    static constexpr int kMaxSlots = 8;

    // The window's own numbers: its event-log number, the base of its memory
    // codes and the control ids of its pictures.
    struct Ids {
        BYTE window;
        int memBase;
        UINT graph, chrono, slider;
    };

    int GetProcessCursor() const { return m_nCursor; }
    int GetProcessInterval() const { return m_nInterval; }
    CString TimeText() const;
    // Redraw and repaint of all pictures, as after a user action.
    void Redraw();

protected:
    CTimeSeriesDlg(const Ids& ids, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);

    void OnOK() override;
    void OnCancel() override;
    void SetColorsAndLW() override;
    void PaintPictures() override;
    void InitCommandBar(int menuId, bool withToolbar) override;
    void OnNewData(UINT second) override;
    void OnRestart() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
#ifdef Q5_DESKTOP
    static constexpr UINT ID_REPORT_PRINT = report_cmd::kPrint, ID_REPORT_FILE = report_cmd::kFile,
                          ID_SETUP_PRINT = report_cmd::kSetupPrint, ID_SETUP_FILE = report_cmd::kSetupFile;
    // Filled by the reports.
    virtual void OnReport(UINT) {}
#endif

    afx_msg void OnBtnHome();
    afx_msg void OnBtnEnd();
    afx_msg void OnBtnLeft();
    afx_msg void OnBtnRight();
    afx_msg void OnRotate() { OnFileOrientation(); }
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    // ---- What each window fills in ----
    // The newest cursor position at a second of the session.
    virtual int CursorMax(int second) const = 0;
    // Where End puts the cursor.
    virtual int EndCursor() const { return CursorMax(LastSecond()); }
    // The argument every user action gives SetPointsToPictures.
    virtual bool FullRefill() const { return true; }
    virtual void SetPointsToPictures(bool force) = 0;
    // How many graph slots PaintPictures repaints.
    virtual int PaintedGraphs() const { return kMaxSlots; }
    // Whether the pictures exist, so that a new size lays them out.
    virtual bool LaidOut() const = 0;
    virtual void ProcessSetup() = 0;
    virtual void OnNewDataPr(int second) = 0;
    // Whether a Left or Right key is taken now (the repeat guard).
    virtual bool ArrowAccepted(int key) = 0;
    virtual void OnUpDownKey(int) {}
    virtual void OnGraphStep(WPARAM w, LPARAM l) = 0;
    virtual void OnCursorState(WPARAM w, LPARAM l) = 0;
    virtual void OnGraphHold(WPARAM w, LPARAM l) = 0;
    virtual void OnSliderPos(WPARAM w, LPARAM l) = 0;
    virtual void GotoStopFrame() = 0;

    // ---- Shared steps ----
    bool Live() const;
    int& CursorMode() const;
    int LastSecond() const { return int(m_nLastSecond); }
    // A pause: the stop frame holds a second and none of its pending contents.
    bool StopHeld() const;
    int PauseSecond() const;
    void LogWindowEvent(short event) const;
    // The short data type of the source as the window title.
    void ShowSourceTitle();
    void SetNavBitmaps();
    // Offers the intervals the session allows (count in all, text of each)
    // and chooses the current one, kept within them.
    void FillIntervals(int count, LPCTSTR (*text)(int));
    // The interval the box now names (the last one when none is chosen).
    int ChosenInterval(int count) const;
    void TellPainters();
    void EnableHorzBtn(bool moveFocus = true);
    // The cursor to the pause's record; stay switches to the fixed cursor.
    void GoToPause(bool stay);
    // A painter's cursor message: the mode and the cursor; false when it
    // stays where it is. guardBegin refuses a fixed cursor before the first record.
    bool CursorFromPainter(WPARAM w, LPARAM l, bool guardBegin);
    // The record under a painter's column (-1 stays -1).
    int PointOfColumn(int column) const;
    // The graph slot of a picture's id, or -1.
    int SlotOfId(UINT id, UINT base, int count) const;
    CPaintChrono* NewChrono(LPCTSTR text, int memCode);
    CPaintTwo* NewGraph(int slot, int memCode);
    CVertSliderBtnC* NewSlider(int slot, int memCode);
    void DestroyPictures();

    const Ids m_Ids;
    CBitmapBtn m_End, m_Home, m_Right, m_Left;
    CComboBox m_Interval;
    CStatic m_Time, m_Second;

    int m_nRegKind = 0;
    DWORD m_dwHold = 0;
    int m_nShown = 0;
    int m_nInterval = -1;
    int m_nFirstInterval = 0;
    int m_nCursor = 0;
    int m_nBegin = 0;
    SYSTEMTIME m_stStart{};
    CString m_strReadFrom;
    CPaintChrono* m_pChrono = nullptr;
    CPaintControl* m_pControl = nullptr;
    CPaintTwo* m_pGraph[kMaxSlots] = {};
    CVertSliderBtnC* m_pSlider[kMaxSlots] = {};
};
