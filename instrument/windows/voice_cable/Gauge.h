// CGauge: the tolerance mask editor. Both sides (lower, upper) at once: a
// combo of the side's masks ("Отсутствует" first), the points of the chosen
// mask in a list, and buttons to add, delete, rename, copy and edit masks.
// Deletions wait for the save; new and copied masks are written at once.
#pragma once

#include "GaugeFile.h"

#include <platform/base.h>
#include <platform/ui.h>

#include <vector>

class CGlobals;
class CPMListCtrl;
class CMyMessageBox;
class CEditFloat;
class CDlgKeysEF;

class CGauge : public CDialog {
public:
#ifdef Q5_DESKTOP
    enum { IDD = 365 };
    static constexpr UINT kLabelId[2] = {1727, 1723};
    static constexpr UINT kComboId[2] = {1726, 1722};
    static constexpr UINT kNewMaskId[2] = {1621, 1622};
    static constexpr UINT kDelMaskId[2] = {1152, 1153};
    static constexpr UINT kNewPointId[2] = {1623, 1624};
    static constexpr UINT kDelPointId[2] = {1154, 1155};
    static constexpr UINT kCopyId[2] = {1784, 1785};
#else
    enum { IDD = 373 };
    static constexpr UINT kLabelId[2] = {1708, 1707};
    static constexpr UINT kComboId[2] = {1705, 1706};
    static constexpr UINT kNewMaskId[2] = {1609, 1610};
    static constexpr UINT kDelMaskId[2] = {1611, 1612};
    static constexpr UINT kNewPointId[2] = {1613, 1614};
    static constexpr UINT kDelPointId[2] = {1615, 1616};
    static constexpr UINT kCopyId[2] = {1696, 1697};
#endif
    static constexpr UINT kListId = 4100;
    // The numeric entry over a cell, side 0 and side 1.
    static constexpr UINT kEntryId[2] = {3334, 3335};
    // Left of the cell's right edge: the entry's arrows.
    static constexpr int kEntryInset = 21;
    static constexpr int kMemBase = 69000;
    static constexpr int kWindowNumber = 30;
    // "Отсутствует" and 99 masks.
    static constexpr int kMaxComboItems = 100;

    explicit CGauge(CWnd* parent = nullptr);
    ~CGauge() override;

    void SetMinMaxValues(unsigned minFrequency, unsigned maxFrequency, int minLevel, int maxLevel, unsigned decimals);
    bool IsRegA_F() const { return m_bRegKind == 9; }

    // The writer: clamps the points in place and writes the side's file.
    bool SaveGaugePoints(int side, const CString& name, int count, tagDPoint* points);
    void LoadListGauge(int side, int comboIndex);

    // The handlers, each with its side.
    void AddGauge(int side);
    void DelGauge(int side);
    void CopyGauge(int side);
    void AddGaugeString(int side);
    void DelGaugeString(int side);
    void ChangeCmbGaugeName(int side);
    void SelchangeCmbGaugeName(int side);
    void EnableButtons();
    // A click on a cell: a new numeric entry over the selected cell.
    void ResetEditFloat(int side);
    // Every change of the entry goes back into the selected cell.
    void ChangeEFData(int side);
    // The keypad for an entry (its keypad button).
    void DoKeyEF(CEditFloat* entry);
    // True when nothing changed since the last load or save.
    bool GetData();
    void OnSave();
    void FitToScreen();

    CGlobals* m_pGlobals = nullptr;
    CStatic m_Label[2];
    CComboBox m_Combo[2];
    CPMListCtrl* m_pList[2] = {};
    CButton m_NewMask[2], m_DelMask[2], m_NewPoint[2], m_DelPoint[2];
    BYTE m_bChanged = 0;
    BYTE m_bRecording = 0;
    HICON m_hIcon = nullptr;
    BYTE m_bRegKind = 0;
    BYTE m_bTracking = 1;
    int m_iSel[2] = {-1, -1};
    int m_iItems[2] = {};
    CString m_Name[2];
    int m_iPoints[2] = {};
    std::vector<tagDPoint> m_Points[2];
    std::vector<CString> m_Pending[2];
    tagGaugeLimits m_Limits;
    CDlgKeysEF* m_pKeys = nullptr;
    // Digits of the frequency entry; whole and fraction digits of a level.
    int m_iFreqDigits = 1;
    int m_iLevelWidth = 4;
    CEditFloat* m_pEntry[2] = {};

protected:
    void PreSubclassWindow() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnClose();
    afx_msg void OnPaint();
    afx_msg void OnBtnAddMDn() { AddGauge(0); }
    afx_msg void OnBtnAddMUp() { AddGauge(1); }
    afx_msg void OnBtnDelMDn() { DelGauge(0); }
    afx_msg void OnBtnDelMUp() { DelGauge(1); }
    afx_msg void OnBtnAddSDn() { AddGaugeString(0); }
    afx_msg void OnBtnAddSUp() { AddGaugeString(1); }
    afx_msg void OnBtnDelSDn() { DelGaugeString(0); }
    afx_msg void OnBtnDelSUp() { DelGaugeString(1); }
    afx_msg void OnSelchangeCmbGaugeNameDn() { SelchangeCmbGaugeName(0); }
    afx_msg void OnSelchangeCmbGaugeNameUp() { SelchangeCmbGaugeName(1); }
    afx_msg void OnKillfocusCmbGaugeNameDn() { ChangeCmbGaugeName(0); }
    afx_msg void OnKillfocusCmbGaugeNameUp() { ChangeCmbGaugeName(1); }
    afx_msg void OnDnToUp() { CopyGauge(0); }
    afx_msg void OnUpToDn() { CopyGauge(1); }
    afx_msg void OnChangeEFData() { ChangeEFData(0); }
    afx_msg void OnChangeEFData1() { ChangeEFData(1); }
    DECLARE_MESSAGE_MAP()

private:
    void AddFControls(int side);
    void SetBtnSPositions(int side);
    void DestroyList(int side);
    void DestroyEntry(int side);
    // The focus on the entry's whole part, its digits selected, so that keys
    // typed next replace the cell's value.
    void FocusEntry(int side);
    // A character typed into an entry, as a number is written: "-" and "+"
    // give the sign, "." or "," and a digit past a full whole part go on in
    // the fraction; a click on an entry gives it the focus. False when the
    // entry's own handling takes it.
    bool TypeIntoEntry(const MSG& msg);
    // The list's selected row (-1: none) and column.
    int SelectedRow(int side, int& column) const;
    // After a point was added or deleted: the copy of the points, the size of
    // the list and the place of the point buttons.
    void AfterRowsChanged(int side);
    std::vector<tagDPoint> ListPoints(int side) const;
    void TmpPointsListGaugeData(int side);
    bool CheckListGaugeData(int side) const;
    void SaveListGaugeData(int side, int skipRow, int doubleRow);
    void DeleteALL();
    CString Folder(int side) const;
    int FindItemNoCase(int side, const CString& name, int from) const;
    bool IsPending(int side, const CString& name) const;
};
