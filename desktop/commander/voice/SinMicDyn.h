#pragma once
// The desktop voice-channel window "Каналы ТЧ": for the chosen voice-channel
// record of a stored session, the set-up in force at its second (per port
// the line role, the time slots and the CAS state; the test signal and the
// P.862 settings) and the results of that second. It opens the four sibling
// views by its result code, which the main window reads after the modal run
// and hears again through WM_OPEN_VF_VIEW posted when the window object
// goes.

#include "BDialog.h"
#include "SinMicDynRules.h"
#include "SpectrC.h"

#include <climits>

// Posted to the application's main window: wParam 1 spectrum, 2 frequency
// response, 3 P.862 diagrams, 4 P.862 table.
#ifndef WM_OPEN_VF_VIEW
#define WM_OPEN_VF_VIEW (WM_USER + 55)
#endif
static_assert(WM_OPEN_VF_VIEW == 1079);

class CSpectrSgn;
class CEditFloat;
class CCheckMWnd;
class CPaintTwo;
class CDlgABCD;

class CSinMicDyn : public CBDialog {
    DECLARE_DYNAMIC(CSinMicDyn)
public:
    static constexpr int kMemBase = 71000;
    static constexpr COLORREF kOutOfDateColor = 0xC0FFFF;

    CSinMicDyn(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CSinMicDyn() override;

    BOOL DestroyWindow() override;

    // What the window holds (the main window and tests read it).
    BYTE Usage() const { return m_bUsage; }
    const tagSmdSetup& Setup() const { return m_Setup; }
    const tagInitSoundStruct& Sound() const { return m_Sound; }
    int ResultKind() const { return m_nResultKind; }
    const tegE1VFCResult& Result() const { return m_Result; }
    CString ResultText(int i) const;
    CString P862Text(int i) const;
    const BYTE* TrStates(int port) const { return m_TrStates[port]; }
    const BYTE* RcStates(int port) const { return m_RcStates[port]; }
    CCheckMWnd* TrGrid(int port) const { return m_pTrGrid[port]; }
    CCheckMWnd* RcGrid(int port) const { return m_pRcGrid[port]; }
    CEditFloat* FreqEntry(int i) const { return m_pFreq[i]; }
    const CString& SampleName() const { return m_SampleName; }
    // What the reports read: the selected record (null without one), its
    // second, and the record time shown.
    const BYTE* ReportRecord() const { return SelectedRecord(); }
    int ReportSecond() const { return SelectedSecond(); }
    CString ReportTimeText() const {
        CString s;
        if (m_DateTime.m_hWnd)
            const_cast<CStatic&>(m_DateTime).GetWindowText(s);
        return s;
    }

protected:
    void PreSubclassWindow() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void SetColorsAndLW() override;
    void PaintPictures() override;
    void OnHelpMF() override;
    void AddPopupMenuItems() override;
    int SetFormPositions() override;
    void OnNewData(UINT second) override;
    // The report commands: 1610 print and 32785 write the results, 1615
    // print and 1616 write the set-up. Filled by the reports.
    virtual void OnReport(UINT) {}

    afx_msg void OnClose();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnSelchangeSignal();
    afx_msg void OnSelchangeRecords();
    afx_msg void OnSpectrum() { OpenView(1); }
    afx_msg void OnResponse() { OpenView(2); }
    afx_msg void OnDiagrams() { OpenView(3); }
    afx_msg void OnEstimates() { OpenView(4); }
    afx_msg void OnCasA() { OnCas(0); }
    afx_msg void OnCasB() { OnCas(1); }
    afx_msg void OnStart() {}
    afx_msg void OnMasks();
    afx_msg void OnReportPrint() { OnReport(1610); }
    afx_msg void OnReportFile() { OnReport(32785); }
    afx_msg void OnSetupPrint() { OnReport(1615); }
    afx_msg void OnSetupFile() { OnReport(1616); }
    DECLARE_MESSAGE_MAP()

private:
    bool Stored() const;
    int RecordCount() const;
    // The selected record's bytes (16028), null without one.
    const BYTE* SelectedRecord() const;
    int SelectedSecond() const;

    void LoadSetup();
    void FillSignalCombo();
    void FillLevelCombo(int kind, int setting);
    void ShowFrequencies(int kind);
    void FillP862Combos();
    void SetGridStates();
    void CreateGrids();
    void CreateResultTexts();
    void CalcResults();
    void ReadP862Result();
    void SetCasTexts();
    void SetDateTime();
    void SetPortTexts();
    void Visibility();
    void Enabling();
    void Refresh();
    void OpenView(BYTE code);
    void OnCas(int port);
    void ShowId(UINT id, bool show);
    void EnableId(UINT id, bool enable);
    // The apply step: nothing changes in a stored session.
    void Apply() {}

    CSpectrSgn* m_pStore = nullptr;
    tagCanalData m_Canal[2]{};
    tagInitSoundStruct m_Sound{};
    BYTE m_bUsage = kSmdNoSetup;
    tagSmdSetup m_Setup;
    tegE1VFCResult m_Result{};
    int m_nResultKind = -1;
    double m_LastFreq = double(INT_MIN);
    double m_LastLevel = double(INT_MIN);
    CString m_SampleName;
    BYTE m_TrStates[2][32]{};
    BYTE m_RcStates[2][32]{};
    BYTE m_bOutOfDate = 0;
    BYTE m_bSetupOpen = 0;
    BYTE m_bReady = 0;
    int m_nSeparatorY = -1;

    CComboBox m_Records, m_Signal, m_Level, m_Sample, m_Dtmf, m_Peak;
    CStatic m_DateTime;
    CEditFloat* m_pFreq[2] = {};
    CStatic* m_pResultText[kSmdResultTexts] = {};
    CStatic* m_pP862Text[kSmdP862Texts] = {};
    CCheckMWnd* m_pTrGrid[2] = {};
    CCheckMWnd* m_pRcGrid[2] = {};
    CPaintTwo* m_pPainter = nullptr;
    CDialog* m_pCasDlg = nullptr;
};
