// CHead: the editor of the page headers and footers (template 354). Its 14
// rows (an edit, an alignment list and a style list each) are made at run
// time; the edits take the alignment and the font of their style.
#pragma once

#include "HeFo.h"

#include <platform/ui.h>

#include <array>
#include <memory>

class CGlobals;

class CHead : public CDialog {
public:
    static constexpr UINT IDD = 354;
    static constexpr UINT IDI_ICON = 359;
    enum : UINT {
        IDC_PRINT_CURSOR = 1613,
        IDC_CLEAR = 1597,
        IDC_SAVE_ALL = 1608,
        IDC_SAVE_SESSION = 1609,
        IDC_LABEL_HEADER = 1620,
        IDC_LABEL_HEADINGS = 1621,
        IDC_LABEL_SIGNATURES = 1622,
        IDC_EDIT_FIRST = 3000,  // + row
        IDC_LISTS_FIRST = 3100, // + row: the alignment and the style list of the row
    };
    // Pixels of the run-time layout.
    static constexpr int kRowStep = 30;
    static constexpr int kRowHeight = 26;
    static constexpr int kLeft = 8;
    static constexpr int kFirstRowTop = 26;
    static constexpr int kSignatureGap = 22;

    CHead(CGlobals* globals, CWnd* parent = nullptr);
    ~CHead() override;

    // The row's controls, for the tests.
    CEdit* Edit(int row) const { return m_rows[std::size_t(row)].edit.get(); }
    CComboBox* AlignList(int row) const { return m_rows[std::size_t(row)].align.get(); }
    CComboBox* StyleList(int row) const { return m_rows[std::size_t(row)].style.get(); }
    static int RowTop(int row);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnCancel() override;
    void OnOK() override {}
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnClose();
    afx_msg void OnClear();
    afx_msg void OnSaveAll();
    afx_msg void OnSaveSession();
    DECLARE_MESSAGE_MAP()

private:
    struct Row {
        std::unique_ptr<CEdit> edit;
        std::unique_ptr<CComboBox> align;
        std::unique_ptr<CComboBox> style;
    };
    void MakeEdit(int row, int align, int style, const CString& text);
    void ShowRow(int row);
    void ReadRows();
    void Relayout(int width);
    void OnAlignChanged(int row);
    void OnStyleChanged(int row);
    CFont* StyleFont(int style);

    CGlobals* m_pGlobals;
    HICON m_hIcon = nullptr;
    std::array<Row, HEFO_ENTRIES> m_rows;
    CFont m_listFont;
    std::array<CFont, 4> m_styleFonts;
};

// Registers template 354.
void RegisterHeadResources();
