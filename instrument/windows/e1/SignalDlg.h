// CSignalDlg: the dialog "ПСП". Per port the test pattern the module sends
// and expects: its kind, the length of a programmable word or the repeat
// count of the alternating sequences, the pattern bits, the inversions and
// the time slots of each direction. It edits the test-pattern block of the
// live set-up and sends the changed set-ups.
#pragma once

#include "CanalData.h"

#include <platform/ui.h>

#include <array>

class CGlobals;
class CCheckMWnd;
class CEditFloat;
class CDlgKeysEF;

// The slot sets of a port: one byte per time slot, 1 = set.
struct SignalSlots {
    std::array<BYTE, 32> structure{}; // frame alignment slots: not for reception
    std::array<BYTE, 32> voice{};     // slots of the voice-channel set-up
    std::array<BYTE, 32> closed{};    // voice + structure: not for transmission
};
SignalSlots SignalSlotSets(int frameStructure, UINT voiceMask);
// Copy to receive: slots neither closed nor structure take the transmit
// state, voice slots are cleared.
void SignalCopyToReceive(const SignalSlots& s, const BYTE* transmit, BYTE* receive);
// Copy to transmit: slots neither closed nor structure take the receive state.
void SignalCopyToTransmit(const SignalSlots& s, const BYTE* receive, BYTE* transmit);
// The length range of a pattern kind (kinds 6 and 7), {0, 0} otherwise.
struct SignalRange {
    int low, high;
};
SignalRange SignalLengthRange(int kind);
// The length shown for a stored one: inside the range as it is, else the
// middle of the range.
int SignalShownLength(int kind, int stored);

class CSignalDlg : public CDialog {
public:
    static constexpr UINT IDD = 180;
    static constexpr BYTE kWindowNumber = 20;
    static constexpr int kMemBase = 66000;
    static constexpr const TCHAR* kHelpTopic = u"WinPRBS";
    static constexpr const TCHAR* kDelayWarning = u"Выбранный режим требует задания КИ для передачи и приема!";
    static constexpr UINT IDC_USAGE_NOTE = 1506;
    static constexpr UINT kLabelId[2] = {1242, 1243}, kTrInvId[2] = {1087, 1097}, kRcInvId[2] = {1085, 1089};
    static constexpr UINT kToTrId[2] = {1292, 1304}, kToRcId[2] = {1294, 1306}, kLenCaptionId[2] = {1142, 1145};
    static constexpr UINT kStateId[2] = {1245, 1248}, kKindId[2] = {1086, 1092}, kRcAnchorId[2] = {1091, 1095};
    static constexpr UINT kCaption1Id[2] = {1492, 1497}, kCaption2Id[2] = {1493, 1498};
    static constexpr UINT kNoteId[2] = {1246, 1247}, kEditId = 1039;
    static constexpr UINT kTrGridId = 631, kRcGridId = 633, kPatternGridId = 111;

    explicit CSignalDlg(CWnd* parent = nullptr);
    ~CSignalDlg() override;

    CGlobals* m_pGlobals = nullptr;

    bool Changed() const { return m_bChanged != 0; }
    const tagCanalData& Working(int port) const { return m_Work[port]; }
    CCheckMWnd* TrGrid(int port) const { return m_pTrGrid[port]; }
    CCheckMWnd* RcGrid(int port) const { return m_pRcGrid[port]; }
    CCheckMWnd* PatternGrid(int port) const { return m_pMPGrid[port]; }
    CEditFloat* Entry(int port) const { return m_pEdit[port]; }
    const BYTE* TrBytes(int port) const { return m_pTrBytes[port]; }
    const BYTE* RcBytes(int port) const { return m_pRcBytes[port]; }
    bool PortOn(int port) const { return m_bOn[port] != 0; }
    BOOL DestroyWindow() override;

protected:
    void PreSubclassWindow() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnClose();
    afx_msg void OnPaint();
    afx_msg void OnKindA() { SetWindowMP(0); }
    afx_msg void OnKindB() { SetWindowMP(1); }
    afx_msg void OnChangeEditA() { ChangeEditFr(0); }
    afx_msg void OnChangeEditB() { ChangeEditFr(1); }
    afx_msg void OnToRcA() { BtnToRc(0); }
    afx_msg void OnToRcB() { BtnToRc(1); }
    afx_msg void OnToTrA() { BtnToTr(0); }
    afx_msg void OnToTrB() { BtnToTr(1); }

    void EnableControls();
    void DoKeyEF(CEditFloat* entry);
    void EnableMPCheckS(int port, unsigned count);
    void OnSave(bool valid);
    bool CheckRegDelay() const;
    void FrControlsForTEST(int port);
    void InitCheckWnd(int port);
    void SetWindowMP(int port);
    void ChangeEditFr(int port);
    bool GetData();
    bool CheckData();
    void BtnToRc(int port);
    void BtnToTr(int port);

private:
    bool Recording() const;
    bool Delay() const;
    bool Mtj() const;
    int Kind(int port) const;
    bool EntryShown(int port) const;

    tagCanalData m_Work[2]{};
    CStatic m_UsageNote;
    CStatic m_Label[2];
    CButton m_TrInv[2], m_RcInv[2], m_ToTr[2], m_ToRc[2];
    CStatic m_LenCaption[2], m_State[2];
    CComboBox m_Kind[2];
    CStatic m_RcAnchor[2], m_Caption1[2], m_Caption2[2], m_Note[2];
    CEditFloat* m_pEdit[2] = {};
    CDlgKeysEF* m_pKeys = nullptr;
    HICON m_hIcon = nullptr;
    BYTE m_bOn[2]{};
    int m_bUnframed[2]{};
    int m_bTransmitting[2]{};
    SignalSlots m_Slots[2];
    BYTE m_bChanged = 0;
    CCheckMWnd* m_pTrGrid[2] = {};
    BYTE* m_pTrBytes[2] = {};
    CCheckMWnd* m_pRcGrid[2] = {};
    BYTE* m_pRcBytes[2] = {};
    CCheckMWnd* m_pMPGrid[2] = {};
    BYTE* m_pMPBytes[2] = {};
    DECLARE_MESSAGE_MAP()
};
