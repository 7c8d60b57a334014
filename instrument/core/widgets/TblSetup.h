// CTblSetup, the tabbed settings dialog of the measurement windows: the
// screen settings page when asked for, the set-up pages of channels A and B
// and of both ("Общие"), and for the jitter transfer and tolerance windows
// the read-only table of the jitter mask (CJTMask). Only the screen page
// edits; the caller takes its GeneralReg copy after OK.
//
// The caller constructs it, sets m_pGlobals, calls SetStandardTblSetup (or
// sets m_nSecond, m_stTime and m_bLive), sets m_nKind (with m_nFreqCount and
// m_pFreqs for kinds 4 and 5) and m_bAnalogue, runs DoModal, reads
// m_nResult and GetGeneralRegPtr, and deletes it.
#pragma once

#include "ColorText.h"
#include "MyTabCtrl.h"
#include "PMListCtrl.h"
#include "ScrollBase.h"

#include <platform/ui.h>

struct GeneralReg;
struct tagHandState;
class CGlobals;

// The jitter mask page: a caption and a table of the mask thresholds per
// frequency, in a scroll window.
class CJTMask : public CDialog {
    DECLARE_DYNCREATE(CJTMask)
public:
    static constexpr UINT IDD = 148;
    static constexpr UINT IDC_TABLE = 4100;
    static constexpr UINT IDC_SCROLL = 999;

    explicit CJTMask(CWnd* parent = nullptr);
    ~CJTMask() override;

    int m_nKind = 0;           // 4 MTJ, 5 JTF
    int m_nFreqCount = 0;
    const int* m_pFreqs = nullptr;
    CFont* m_pFont = nullptr;
    CPMListCtrl* m_pList = nullptr;
    CColorText* m_pCaption = nullptr;
    CScrollBase m_scroll;

protected:
    void PreSubclassWindow() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    BOOL OnInitDialog() override;
    void FillTable();
    void LayoutPage();

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg BOOL OnMouseWheel(UINT keys, short delta, CPoint p);
    DECLARE_MESSAGE_MAP()
};

class CTblSetup : public CDialog {
public:
    static constexpr UINT IDD = 199;
    static constexpr UINT IDC_TAB = 1164;
    static constexpr int kWindowNumber = 24;  // "Настройка" in the event log
    static constexpr int MEM_BASE = 24000;
    static constexpr int kMaxPages = 5;

    explicit CTblSetup(CWnd* parent = nullptr);
    ~CTblSetup() override;

    // The screen page's GeneralReg copy (with m_bScreenPage only).
    GeneralReg* GetGeneralRegPtr();

    CGlobals* m_pGlobals = nullptr;
    CDialog* m_pPages[kMaxPages] = {};
    int m_nSecond = 0x7FFFFFFF;
    int m_nResult = 2;
    tagHandState* m_pHandState = nullptr;
    SYSTEMTIME m_stTime{};
    BYTE m_bLive = 255;
    int m_nKind = 0;
    int m_nFreqCount = 0;
    const int* m_pFreqs = nullptr;
    BYTE m_bAnalogue = 0;
    CMyTabCtrl m_tab;
    HICON m_hIcon = nullptr;
    BYTE m_bScreenPage = 0;
    BYTE m_nPages = 0;

protected:
    void PreSubclassWindow() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void CreatePages();

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnClose();
    afx_msg BOOL OnHelpInfo(HELPINFO* info);
    DECLARE_MESSAGE_MAP()
};

// The usual filling: the live hand state and the newest set-up, or the hand
// state and time of a held stop frame.
void SetStandardTblSetup(CGlobals* globals, CTblSetup* dialog);
