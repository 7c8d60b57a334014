// CCheckCombo, a list of up to 16 lines each with a check box and one or two
// drop-down lists whose choices are tied by per-line masks; and CComboDrv, a
// drop-down list of the storage cards. (CColorText is in ColorText.h.)
#pragma once

#include <platform/ui.h>

class CCheckCombo : public CWnd {
public:
    static constexpr int kMaxLines = 16;
    static constexpr int kMaxItems = 16; // a mask has one bit per item

    CCheckCombo();
    ~CCheckCombo() override;

    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, CFont* font, UINT firstShare,
                const UINT* firstCount, const CString* firstItems, UINT secondShare, const UINT* secondCount,
                const CString* secondItems);
    bool SetParams(CFont* font, UINT firstShare, const UINT* firstCount, const CString* firstItems,
                   UINT secondShare, const UINT* secondCount, const CString* secondItems);
    // The new line count; -2 with 16 lines already, -1 without a window or a child.
    int AddLine(LPCTSTR text, const UINT* firstCount = nullptr, const CString* firstItems = nullptr,
                const UINT* secondCount = nullptr, const CString* secondItems = nullptr);
    void SetRowMask(const WORD* masks, int line);
    void ResetCombo(int line, int secondIndex);
    void SetTwoComboInd(int line, int firstIndex, int secondIndex);
    void GetTwoComboInd(int line, int& firstIndex, int& secondIndex);

    int GetCheck(int line);
    void SetCheck(int line, int state);
    int GetComboCurSel(int line);
    int GetComboCurSel2(int line);
    void SetComboCurSel(int line, BYTE position);
    void SetComboCurSel2(int line, BYTE position);
    void SetChecksEnable(bool enable);
    void EnableCheck(int line, bool enable);
    BOOL IsCheckEnabled(int line);
    void SetComboEnable(bool enable);
    virtual BOOL EnableWindow(BOOL enable = TRUE);

    UINT GetCount() const { return m_nLines; }
    int GetInHeight() const { return m_nLineHeight * int(m_nLines) + 2; }
    int GetItemsYPeriod() const { return m_nLineHeight + 1; }
    void ResetContent();
    void SetScrollWnd();
    void DeflateHeight();

    BOOL OnCommand(WPARAM w, LPARAM l) override;

    WORD m_nID = 0;
    UINT m_nLines = 0;
    UINT m_nFirstShare = 0;
    UINT m_nFirstCount = 0;
    const CString* m_pFirstItems = nullptr;
    int m_nFirstWidth = 0;
    UINT m_nSecondShare = 0;
    UINT m_nSecondCount = 0;
    const CString* m_pSecondItems = nullptr;
    int m_nSecondWidth = 0;
    int m_nCheckWidth = 120;
    BYTE m_bListsEnabled = 1;
    CFont* m_pFont = nullptr;
    CButton m_Checks[kMaxLines];
    CComboBox m_First[kMaxLines];
    CComboBox m_Second[kMaxLines];
    WORD m_FirstMasks[kMaxLines][kMaxItems];
    WORD m_SecondMasks[kMaxLines][kMaxItems];
    const CString* m_pCurFirstItems = nullptr;
    const CString* m_pCurSecondItems = nullptr;
    UINT m_nCurFirstCount = 0;
    UINT m_nCurSecondCount = 0;
    int m_nLineHeight = 16;
    int m_nContentWidth = 0, m_nContentHeight = 0;

protected:
    void OnCheck(int line);
    DECLARE_MESSAGE_MAP()

private:
    void ComputeWidths(int width);
    bool ValidLine(int line) const { return line >= 0 && line < int(m_nLines); }
    // Item index of a list position and back (-1 / 0 when there is none).
    int FirstItemAt(int line, int position) const;
    int SecondItemAt(int line, int position) const;
    bool FirstShown(int line, int item, int secondItem) const;
    int ChosenSecond(int line);
};

class CComboDrv : public CComboBox {
public:
    static constexpr int kMaxCardName = 31;

    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void LoadStorageCards(BYTE unused, LPCTSTR exclude);
    void SetSelection(const CString& path);
    void GetSelection(CString& out) const;
};
