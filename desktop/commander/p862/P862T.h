#pragma once
// The speech-quality results table view: one row per stored short result.
// The user picks the stored full test that the diagram view then shows; the
// choice is the shared selected record index of CGlobals.

#include "BDialog.h"

#include <platform/ui.h>

#include <array>
#include <memory>

class CMemList;
class CSpectrSgn;
class CTableWindow;
struct tagP862_SHORTRESULT;

// Header rows of the table, above the records.
extern const char16_t* const kP862THeader1;
extern const char16_t* const kP862THeader2;

// The first visible record that puts the selected row in the middle of a
// table of visible lines: never before the first row, never so far that the
// last rows leave the window partly empty.
long P862TCentredTop(long selected, long rows, int visible);
// The first visible record that keeps the last of rows records in view after
// a refresh; -1 when the table needs no scrolling (it shows them all).
long P862TLastRowTop(long rows, int visible);
// The row whose full-test index is record + 1 (1-based), only in a stored
// session (mode 4); otherwise, or when no row has it, the last row; -1 for
// no rows.
long P862TRowOfRecord(const tagP862_SHORTRESULT* rows, long count, int record, BYTE mode);
// A record index usable by the views: one outside 0 .. records - 1 (plus
// the live record in live mode) is 0.
int P862TClampSelected(int selected, int records, bool live);
// The index of a row's stored full test (0-based), -1 when it has none.
int P862TFullTest(const tagP862_SHORTRESULT* row);

class CP862T : public CBDialog {
public:
    static constexpr UINT IDD = 118;
    static constexpr int kMenu = 139;
    static constexpr UINT IDC_CAPTION = 1781;
    static constexpr UINT IDC_RECORDS = 1535;
    static constexpr UINT IDC_TABLE = 1186;
    static constexpr UINT ID_DIAGRAMS = 117;
    static constexpr UINT ID_SETUP = 32783;
    static constexpr UINT ID_ORIENTATION = 32801;
    static constexpr UINT ID_REPORT_PRINT = 1610, ID_REPORT_FILE = 32785, ID_SETUP_PRINT = 1615,
                          ID_SETUP_FILE = 1616;
    static constexpr int kCells = 11;
    static constexpr int kCellBytes = 80;
    static constexpr int kMemBase = 51200;

    CP862T(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CP862T() override;

    // The row list's callbacks.
    static void RowText(int index, unsigned char* record, CString& text, CGlobals* globals);
    static COLORREF RowColour(int index, unsigned char* record, CGlobals* globals);

    // For the reports and the tests.
    CTableWindow* Table() const { return m_pTable.get(); }
    CMemList* Rows() const { return m_pRows.get(); }
    CString CaptionText() const;
    CComboBox& RecordCombo() { return m_Records; }
    // Records of the row list.
    long RowCount() const;
    // The short result of the selected row, null without one.
    const tagP862_SHORTRESULT* SelectedRow() const;

protected:
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void SetColorsAndLW() override;
    void PaintPictures() override;
    void OnHelpMF() override;
    void AddPopupMenuItems() override;
    int SetFormPositions() override;
    void OnRestart() override;
    // The report commands (print or write the results or the settings).
    virtual void OnReport(UINT) {}

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnClose();
    afx_msg void OnOrientation() {}
    afx_msg void OnSelchangeRecords();
    DECLARE_MESSAGE_MAP()

private:
    BYTE Mode() const;
    bool Live() const { return (Mode() & 1) != 0; }
    int StoredRecords() const;
    // Attaches the row list to the short results of the mode in force.
    void AttachRows();
    void FillRecords();
    void UpdateCaption();
    // Makes the row of the selected record index the table's selected row,
    // centred when asked, and repaints the table.
    void HighlightSelected(bool centre);
    void CentreSelected();
    // Keeps the selected row's full test as the selected record index.
    void KeepSelectedFullTest();
    void OnCursorState();

    CSpectrSgn* m_pSp = nullptr;
    std::unique_ptr<CTableWindow> m_pTable;
    std::unique_ptr<CMemList> m_pRows;
    CStatic m_Caption;
    CComboBox m_Records;
    std::array<char*, kCells> m_Cells{}; // the report's cell texts, kCellBytes each
};
