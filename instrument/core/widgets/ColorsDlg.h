// CColorsDlg: the colour editor of one colour set of the general settings
// record (the dark or the light background set). Red, green and blue
// sliders edit the set's background and its line colours A and B; every
// change is stored in the record and in the live colours at once, and the
// application's main window hears of it (WM_COLORS_PREVIEW). Cancel keeps
// what the sliders applied.
#pragma once

#include "GeneralReg.h"

#include <platform/ui.h>

class CGlobals;
class CGeneralSetup0;

class CColorsDlg : public CDialog {
    DECLARE_DYNAMIC(CColorsDlg)
public:
    static constexpr UINT IDD = 324;
    static constexpr UINT IDC_CAPTION = 1563;
    static constexpr UINT IDC_FIRST_SLIDER = 1564; // 1564..1566 background, 1567..1569 A, 1570..1572 B
    static constexpr UINT IDC_LAST_SLIDER = 1572;
    static constexpr UINT IDC_FIRST_VALUE = 1573; // value texts in the same order, 1573..1581

    // Tells the main window that the editor opened (WM_COLORS_PREVIEW 1, 1).
    explicit CColorsDlg(CWnd* parent = nullptr);
    // ... and that it closed (1, 0).
    ~CColorsDlg() override;

    // The value line of a slider: "Красный %d", "Зеленый %d", "Голубой %d".
    static CString ValueText(int component, int value);
    // Offset of a group's colour word in the record: the background at
    // 16 + 4 x set, line colour A at 24 + 8 x set, B at 28 + 8 x set.
    static int RecordOffset(int group, int set);

    GeneralReg* m_pReg = nullptr;
    CGlobals* m_pGlobals = nullptr;
    BYTE m_bDarkTables = 0;
    BYTE m_bDarkGraphs = 0;
    int m_nSet = 0; // 0 dark background set, 1 light
    CGeneralSetup0* m_pPage = nullptr;
    CStatic m_caption;
    CSliderCtrl m_slider[9];
    CStatic m_value[9];
    HICON m_hIcon = nullptr;
    BYTE m_bFirstDraw = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnClose();
    afx_msg void OnCustomdrawSlider(UINT id, NMHDR* hdr, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void ApplyGroup(int group);
};
