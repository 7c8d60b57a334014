// CViewCycle: the window "Просмотр КИ". The raw content of one port's E1
// frames as rows of text: all time slots, the time-slot-0 words or the
// signalling multiframes. Live the first 25 rows of each capture; under the
// pause the whole held capture, with a byte search and a search for faulty
// frame alignment words.
#pragma once

#include "BDialog.h"
#include "BitmapBtn.h"
#include "ObjectStore.h"
#include "TableWindow.h"
#include "ViewCycleRows.h"

#include <memory>
#include <vector>

struct tagGeneralData;

class CViewCycle : public CBDialog {
    DECLARE_DYNAMIC(CViewCycle)
public:
    static constexpr UINT IDC_CHECK_A = 1131, IDC_CHECK_B = 1132, IDC_DATETIME = 1179, IDC_TABLE = 1186;
    static constexpr UINT IDC_VIEW = 1184, IDC_FIND = 1387, IDC_NEXT = 1389, IDC_EDIT = 1433, IDC_BASE = 1679;
    static constexpr UINT kBmpFind = 296, kBmpNext = 298, kBmpDisabled = 295;
    static constexpr int kMemRows = 14001, kMemText = 14002, kMemRows2 = 14003;

    CViewCycle(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CViewCycle() override;

    CTableWindow* Table() const { return m_pTable.get(); }
    CTableList* Rows() const { return m_pRows.get(); }
    int View() const { return m_bView; }
    bool Waiting() const { return m_bWaiting != 0; }
    int FoundPosition() const { return m_nFoundPos; }
    const CString& HighlightText() const { return m_strHighlight; }
    void SetBusy(bool busy) { m_bBusy = BYTE(busy); }
    // The search of the held capture; the row the table went to.
    int Find(int start, CString& text);
    int SetPos();

protected:
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnInitDialog() override;
    void SetColorsAndLW() override;
    void PaintPictures() override;
    void OnHelpMF() override;
    void AddPopupMenuItems() override;
    void SetBtnStopFrame() override;
    int SetFormPositions() override;
    void OnRestart() override;
    void OnFileOrientation() override;

    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    afx_msg void OnSelchangeCmbVc();
    afx_msg void OnCheckA();
    afx_msg void OnCheckB();
    afx_msg void OnChangeEditFind();
    afx_msg void OnBtnFind();
    afx_msg void OnBtnNext();
    afx_msg void OnTSN_HB();

private:
    tagGeneralData& Settings() const;
    bool Logging() const;
    void LogView(short event) const;
    void SetCanalsVisible();
    void SetViewCycleCmb();
    void UpdateViewCycleType(int view);
    void ReStartCycle();
    void SetTableStruct();
    void UpdateCycleData();
    void SetHighlight();
    void EnableVisibleViewCycleCmb();
    void SetStateTxt();
    int LineStartX();
    void OnCheckStop();
    void ShowDateTime();
    const BYTE* Block(bool* held) const;
    void ResetRows();
    void ScrollTo(long row);
    CTableList* MakeRows(int memCode);
    BYTE ColourIndex() const;
    void ClickedPort(int port);

    BYTE m_bView = 0;
    CButton m_CheckB, m_CheckA;
    CStatic m_DateTime;
    std::unique_ptr<CTableWindow> m_pTable;
    CComboBox m_ViewList;
    CBitmapBtn m_Find, m_Next;
    CEdit m_Edit;
    CComboBox m_Base;
    int m_bBinary = 0;
    BYTE m_bSearched = 0;
    BYTE m_bPossible[2] = {};
    BYTE m_bBusy = 0;
    BYTE m_bWaiting = 0;
    std::vector<BYTE> m_Live;  // the window's own copy of the last capture
    BYTE m_bNoLiveData = 0;
    int m_nFirstRow = 0;
    std::unique_ptr<CTableList> m_pRows;
    CString m_strHeader;
    unsigned m_uRowWidth = 0;
    int m_nFoundPos = 0;
    CString m_strHighlight;

    DECLARE_MESSAGE_MAP()
};
