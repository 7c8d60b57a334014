// The signalling bit dialogs of the line connection settings:
// CDlgABCD edits the CAS bits A, B, C, D of the 30 voice time slots, the
// free bits of time slot 16 and, in mask mode, which slots take part;
// CDlgNFAS edits the Si bits of the FAS and NFAS frames and Sa4 to Sa8,
// eight frames each. The caller fills the data members, runs the dialog
// modally and reads them back; only OK writes them.
#pragma once

#include "MultyCheck.h"

class CGlobals;
struct tagCycleControl;

#include <platform/ui.h>

class CDlgABCD : public CDialog {
public:
    static constexpr UINT IDD = 248;
    static constexpr UINT kToAllButton = 1264, kLabel = 1232;
    static constexpr UINT kGridAnchor[2] = {1305, 1307};
    static constexpr UINT kCheckAnchor[2] = {1367, 1368};
    static constexpr UINT kFirstCheckId = 3070;
    static constexpr UINT kSlotGridId[2] = {3030, 3031};
    static constexpr UINT kToAllGridId = 3100;
    static constexpr UINT kTs16GridId = 274;
    static constexpr int kSlots = 30;

    explicit CDlgABCD(CWnd* parent = nullptr);
    ~CDlgABCD() override;

    // Caller data.
    BYTE m_bABCD[32] = {};   // low 4 bits of bytes 1..15, 17..31: A bit 3 .. D bit 0
    UINT m_uSlotMask = 0;    // bit n: time slot n takes part (mask mode only)
    int m_nMaskMode = 0;
    BYTE m_bCAS[4] = {};     // time slot 16 bits, 0 or 1 each
    BYTE m_bReadOnly = 0;
    CFont* m_pFont[3] = {};  // [1] grids and check boxes, [2] the label

    // Fills the caller data from a port's cycle control (bits, time slot 16,
    // slot mask) with the dialog fonts of the globals.
    void Fill(const tagCycleControl& cc, bool maskMode, const CGlobals& g);

    // Controls of the template.
    CButton m_btnToAll;
    CStatic m_stLabel;
    CStatic m_stGridAnchor[2];
    CStatic m_stCheckAnchor[2];
    HICON m_hIcon = nullptr;

    // Working state.
    BYTE m_bBits[kSlots][4] = {};
    BYTE m_bToAll[4] = {1, 0, 1, 1};
    CButton* m_pCheck[kSlots] = {};
    int m_nTakesPart[kSlots] = {};
    CMultyCheck* m_pWndABCD[2] = {};
    CMultyCheck* m_pWndToAll = nullptr;
    CMultyCheck* m_pWndCAS = nullptr;

    // Slot index 0..29 of time slot 1..15, 17..31; -1 for 0 and 16.
    static int SlotIndex(int timeSlot);
    static int TimeSlot(int slotIndex) { return slotIndex < 15 ? slotIndex + 1 : slotIndex + 2; }

    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;

protected:
    void PreSubclassWindow() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void GetData();
    void BuildControls();
    void ApplySlotDisabling(int half);
    afx_msg void OnBtnToAll();
    afx_msg void OnPaint();
    afx_msg BOOL OnHelpInfo(HELPINFO* info);
    DECLARE_MESSAGE_MAP()
};

class CDlgNFAS : public CDialog {
public:
    static constexpr UINT IDD = 247;
    static constexpr UINT kAnchor = 1246, kAllOnes = 1386, kAllZeros = 1388;
    static constexpr UINT kFirstLabelId = 4010, kFirstGridId = 3030;
    static constexpr int kRows = 7;

    explicit CDlgNFAS(CWnd* parent = nullptr);
    ~CDlgNFAS() override;

    // Caller data: rows FAS Si, NFAS Si, Sa4..Sa8; frame 1 in bit 7.
    USHORT m_usRows[kRows] = {};
    BYTE m_bCRC4 = 0;
    CFont* m_pFont[2] = {};  // [0] the buttons, [1] labels and grids

    CStatic m_stAnchor;
    CButton m_btnAllOnes;
    CButton m_btnAllZeros;
    HICON m_hIcon = nullptr;

    BYTE m_bBits[kRows][8] = {};
    CStatic* m_pLabel[kRows] = {};
    CMultyCheck* m_pWndNFAS[kRows] = {};

    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;

protected:
    void PreSubclassWindow() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void GetData();
    void BuildControls();
    void SetAll(BYTE value);
    afx_msg void OnBtnPlus();
    afx_msg void OnBtnMinus();
    afx_msg BOOL OnHelpInfo(HELPINFO* info);
    DECLARE_MESSAGE_MAP()
};
