// CJTSetup: the set-up of a JTF or MTJ registration before it starts: the
// frequency list and the first frequency, for MTJ the speed, the error
// threshold and the step duration, for JTF the tolerance mask. It edits a
// working copy of the set-up record held by CGlobals.
#pragma once

#include "JTSetupRecord.h"

#include <platform/ui.h>

class CGlobals;
class CJTF;
class CMTJ;

// "Измерения на N-ой частоте" and its plural forms for n planned points.
CString JTSetupCountText(int n);

class CJTSetup : public CDialog {
    DECLARE_DYNAMIC(CJTSetup)
public:
    static constexpr UINT IDD = 207;
    static constexpr BYTE kWindowNumber = 25;
    static constexpr UINT IDC_FREQ_TEXT = 1604, IDC_ARRAY = 1603, IDC_FIRST = 1605, IDC_COUNT_TEXT = 1607;
    static constexpr UINT IDC_SPEED_CHECK = 1602, IDC_SPEED = 1311, IDC_LABEL1 = 1623, IDC_LABEL2 = 1624;
    static constexpr UINT IDC_ERRORS = 1625, IDC_STEP = 1626, IDC_MASK = 1601;

    explicit CJTSetup(CWnd* parent = nullptr);
    ~CJTSetup() override;

    // True when the controls give CGlobals' record; false when they differ
    // or no first frequency is chosen.
    bool GetData();
    // Copies the working copy into CGlobals' record.
    void OnSave();
    const tagJTSetup& Working() const { return m_Work; }
    bool Changed() const { return m_bChanged != 0; }

    CGlobals* m_pGlobals = nullptr;
    CMTJ* m_pMTJ = nullptr;
    CJTF* m_pJTF = nullptr;

    // The channel of the port mark for a channel-usage byte (0 A, 1 B, 2 A=B, 3 A,B).
    static BYTE MarkChannel(BYTE usage);

protected:
    void PreSubclassWindow() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnClose();
    afx_msg void OnPaint();
    afx_msg void OnSelchangeCmbArray();
    afx_msg void OnSelchangeCmbFirst();
    afx_msg void OnCheckSpeed();

private:
    bool StoredShown() const;
    bool Jtf() const;
    bool Mtj() const;
    unsigned ListFreqs(unsigned list, unsigned* out) const;
    void SetNewFreqArray();
    void SetTextMinusFirst();
    bool Differs() const;

    CStatic m_FreqText;
    CComboBox m_Array, m_First;
    CStatic m_CountText;
    CButton m_SpeedCheck;
    CComboBox m_Speed;
    CStatic m_Label1, m_Label2;
    CComboBox m_Errors, m_Step, m_Mask;
    HICON m_hIcon = nullptr;
    BYTE m_bChanged = 0;
    tagJTSetup m_Work{};
    unsigned m_uLists = 0;
    unsigned m_uList = 0;
    unsigned m_uFirst = 0;
    unsigned m_uFreqs[jtlists::kMaxPoints]{};
    unsigned m_uFreqCount = 0;
    DECLARE_MESSAGE_MAP()
};
