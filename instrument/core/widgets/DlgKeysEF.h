// CDlgKeysEF: the on-screen keypad of the numeric entry control. Each digit
// of the control's value is a column (CKeyLine) with the current digit on top
// and the keys 0 to 9 below; OK or the close box write the digits back.
#pragma once

#include "EditFloat.h"

#include <platform/ui.h>

class CDlgKeysEF;

class CKeyLine : public CWnd {
public:
    static constexpr int kWidth = 19;
    static constexpr int kHeight = 196;

    using CWnd::Create;
    BOOL Create(CDlgKeysEF* parent, UINT id, int x, int y, CFont* font);
    void SetDigit(int digit, int significant);

    int m_nDigit = 0;
    int m_nSignificant = 0;
    CFont* m_pFont = nullptr;
    RECT m_rcKeys[10]{};
    COLORREF m_crKeyBk = 0, m_crCurKeyBk = 0;
    COLORREF m_crKeyText = 0, m_crCurKeyText = 0;

protected:
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint p);
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()
};

class CDlgKeysEF : public CDialog {
public:
    static constexpr UINT IDD = 249;
    static constexpr UINT kZeroButton = 1608;
    static constexpr UINT kNineButton = 1609;
    static constexpr UINT kFirstColumn = 5500;
    // wParam or lParam of the command a column posts when a leading zero may change.
    static constexpr WPARAM kColumnNotice = 0x7FFFFFFF;

    explicit CDlgKeysEF(CWnd* parent = nullptr);
    ~CDlgKeysEF() override;

    // The owner's part on WM_EDITFLOAT_KEYPAD: runs the keypad for the
    // control unless it is open already or there is no control.
    INT_PTR OpenFor(CEditFloat* target, CFont* keyFont);

    void PreSubclassWindow() override;
    BOOL DestroyWindow() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnBtnNull();
    afx_msg void OnBtn9();
    afx_msg void OnPaint();
    afx_msg void OnClose();

    CEditFloat* m_pEdit = nullptr;
    CFont* m_pFont = nullptr;
    CString m_strTitle;
    CButton m_btnNull;
    CButton m_btn9;
    CKeyLine** m_pLines = nullptr;
    UINT m_nCountM = 0;
    UINT m_nCountP = 0;
    int m_nValueM = 0;
    int m_nValueP = 0;

protected:
    void GetDataP();
    void GetDataM();
    void SetValuesP();
    void SetValuesM();
    void SaveData();
    DECLARE_MESSAGE_MAP()

private:
    void FreeLines();
    int LineCount() const { return int(m_nCountP + m_nCountM); }
};
