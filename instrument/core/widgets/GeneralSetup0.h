// CGeneralSetup0: the screen settings page ("Экран") of the tabbed settings
// dialogs. It edits a copy of the general settings record: the colour
// indexes of the two channels on the dark and the light background, the two
// backgrounds, the plot density and which background the graphs and the
// tables use; the colour editor sets the custom colours of a side.
#pragma once

#include "ColorText.h"
#include "GeneralReg.h"

#include <platform/ui.h>

class CGlobals;
class CColorsDlg;

class CGeneralSetup0 : public CDialog {
public:
    static constexpr UINT IDD = 160;
    // Sliders: A and B on the dark side, A and B on the light side, the
    // dark and the light background; parts 0..5 in this order.
    static constexpr UINT IDC_SLIDER_A_DARK = 1356;
    static constexpr UINT IDC_SLIDER_B_DARK = 1357;
    static constexpr UINT IDC_SLIDER_A_LIGHT = 1358;
    static constexpr UINT IDC_SLIDER_B_LIGHT = 1359;
    static constexpr UINT IDC_SLIDER_BK_DARK = 1360;
    static constexpr UINT IDC_SLIDER_BK_LIGHT = 1361;
    static constexpr UINT IDC_TEXT_A_DARK = 1347;
    static constexpr UINT IDC_TEXT_B_DARK = 1348;
    static constexpr UINT IDC_TEXT_A_LIGHT = 1349;
    static constexpr UINT IDC_TEXT_B_LIGHT = 1350;
    static constexpr UINT IDC_DENSITY_CAPTION = 1406;
    static constexpr UINT IDC_DENSITY = 1407;
    static constexpr UINT IDC_GRAPHS_LIGHT = 1582;
    static constexpr UINT IDC_GRAPHS_DARK = 1583;
    static constexpr UINT IDC_TABLES_LIGHT = 1584;
    static constexpr UINT IDC_TABLES_DARK = 1585;
    static constexpr UINT IDC_STANDARD = 1355;
    static constexpr UINT IDC_COLORS_DARK = 1562;
    static constexpr UINT IDC_COLORS_LIGHT = 1563;
#ifndef Q5_DESKTOP
    static constexpr UINT IDC_BACK_CAPTION = 1716;
    static constexpr UINT IDC_RESULT_CAPTION = 1715;
#else // the commander's template 160
    static constexpr UINT IDC_BACK_CAPTION = 1800;
    static constexpr UINT IDC_RESULT_CAPTION = 1801;
#endif

    explicit CGeneralSetup0(CWnd* parent = nullptr);
    ~CGeneralSetup0() override;

    GeneralReg* GetGeneralRegPtr() { return &m_reg; }
    // Repaint the samples and the background boxes on a window context; the
    // colour editor calls them while its sliders move.
    void PaintRects();
    void PaintMultiRectS();
    // Fits the page's controls into a narrower width (portrait) and centres them.
    void FitWidth(int width);

    CGlobals* m_pGlobals = nullptr;
    int m_nResult = 2;
    CSliderCtrl m_slider[6]; // parts 0..5, ids 1356..1361
    CColorText m_letter[4];  // 1347 A dark, 1348 B dark, 1349 A light, 1350 B light
    CComboBox m_cmbDensity;
    CButton m_check[4]; // 1582..1585
    CButton m_btnColors[2];
    CColorsDlg* m_pColorsDlg = nullptr;
    HICON m_hIcon = nullptr;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void PaintRects(CDC& dc, int part);
    void PaintMultiRectS(CDC& dc);
    // Runs the colour editor of a side (0 dark, 1 light) on the page's record.
    void DlgColors(int side);

    afx_msg void OnClose();
    afx_msg void OnPaint();
    afx_msg void OnBtnDefault();
    afx_msg void OnSelchangeCmbLw();
    afx_msg void OnCustomdrawSlider(UINT id, NMHDR* hdr, LRESULT* result);
    afx_msg void OnColors0();
    afx_msg void OnColors1();
    afx_msg void OnCheckGL();
    afx_msg void OnCheckGD();
    afx_msg void OnCheckTL();
    afx_msg void OnCheckTD();
    DECLARE_MESSAGE_MAP()

private:
    // A side's custom colours seeded with what it shows, its sliders on the
    // custom entries, then the colour editor.
    void SeedCustom(int side);
    // The live colours a side shows now: background, A, B.
    void ShownColors(int side, COLORREF out[3]) const;
    // A click on a check of a pair: it toggles, its partner takes the opposite.
    void ClickPair(int clicked, int partner);
    void SlidersFromRecord();
    // The rectangle of a control in the page's coordinates.
    CRect ControlRect(UINT id) const;
    CRect ChannelRect(int part) const;

    GeneralReg m_reg{};
};
