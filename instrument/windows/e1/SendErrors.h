// CSendErrors: the window "Дефекты и ошибки". Per port a defect with its
// duration, and up to six error types each at its own ratio, inserted
// automatically, by hand or not at all; and how the module shows errors.
// It edits working copies of the insertion part of both ports' set-ups and
// of the indicator block, and sends them on saving.
#pragma once

#include "BDialog.h"
#include "CheckCombo.h"
#include "ExchangeBlockRecords.h"

#include <memory>
#include <vector>

// What a port offers for its frame structure and test pattern.
struct InsertionOffer {
    std::vector<int> defects; // defect codes in list order, "Выкл." first
    WORD errorTypes = 0;      // bit i: error type i
};
InsertionOffer InsertionOffers(int frameStructure, bool pattern);

// Allowed ratio pairs: for error line 0..5 and mantissa item 0..8 ("1".."9"),
// bit j set = exponent item j ("E-(j+1)") allowed.
WORD InsertionRatioMask(int line, int mantissa);

class CSendErrors : public CBDialog {
    DECLARE_DYNAMIC(CSendErrors)
public:
    static constexpr BYTE kWindowNumber = 7;
    static constexpr int kMemLabels = 65001;
    static constexpr const TCHAR* kHelpTopic = u"WinDefErr";
    static constexpr const TCHAR* kCaption = u"Дефекты и ошибки";
    static constexpr UINT IDC_DEFECT[2] = {1081, 1082};
    static constexpr UINT IDC_ERR_MODE = 1083;
    static constexpr UINT IDC_GRID[2] = {4300, 4400};
    static constexpr UINT IDC_TIME_DEFECT = 1683, IDC_TIME_ERR = 1684;
    static constexpr UINT IDC_LABEL[2] = {1242, 1243};
    static constexpr UINT IDC_IND_CAPTION = 1416, IDC_IND = 1415;
    static constexpr UINT IDC_STATICS[3] = {1296, 1509, 1510};
    static constexpr int kLines = 6;

    CSendErrors(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CSendErrors() override;

    bool Changed() const { return m_bChanged != 0; }
    CCheckCombo& Grid(int port) { return m_Grid[port]; }
    const tagInsertionPart& Working(int port) const { return m_Work[port]; }
    // Writes the working copies into the live set-up and sends them.
    void DoneAndSave();
    BOOL DestroyWindow() override;

protected:
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnHelpMF() override;
    void AddPopupMenuItems() override;
    void InitCommandBar(int menuId, bool withToolbar) override;
    int SetFormPositions() override;
    void OnNewData(UINT second) override;
    void OnRestart() override { SetBtnStopFrame(); }
    void OnFileOrientation() override;
    void OnStopFrame() override;

    afx_msg void OnSelchangeComboDefect();
    afx_msg void OnSelchangeComboErr();
    afx_msg void OnSelchangeComboRegInd();
    afx_msg void OnSelchangeTime();
    afx_msg void OnPaint();

private:
    void HideSendButtonsSE(bool onlyIfChanged);
    void InitCombo();
    void EnableByTypeCycle(int port);
    void GetTrErrTMPData();
    void TrackChanges();
    bool OKSave();
    bool Usable(int port) const { return m_bOn[port] && m_bTransmits[port]; }

    CStatic m_Static[3];
    CComboBox m_Defect[2];
    CComboBox m_ErrMode;
    CStatic* m_pLineLabel[kLines] = {};
    CCheckCombo m_Grid[2];
    CComboBox m_TimeDefect, m_TimeErr;
    CStatic m_Label[2];
    CStatic m_IndCaption;
    CComboBox m_Ind;
    tagInsertionPart m_Sent[2]{};
    tagInsertionPart m_Work[2]{};
    tagIndicatorsControl m_SentInd{}, m_WorkInd{};
    BYTE m_bOn[2]{};
    BYTE m_bStructure[2]{};
    BYTE m_bTransmits[2]{};
    BYTE m_bPattern[2]{};
    BYTE m_bChanged = 0;
    DECLARE_MESSAGE_MAP()
};
