// CPlugIn: the line connection dialog. The user chooses which ports are used
// and, per port, its mode, line code, input connection, sensitivity, gain,
// transmit clock, frame structure, alarm bits, idle fill and the CAS and
// Si/Sa set-up, and the slip reference. It edits copies of the live set-up
// and, on saving, writes them back and sends only what the change needs.
#pragma once

#include "CanalData.h"

#include <platform/ui.h>

#include <array>
#include <memory>

class CGlobals;
class CMultyCheck;

// The enabling and showing of the dialog's controls, apart from the window.
struct PlugInRulesInput {
    bool recording = false;   // recording byte not 0
    bool statRecording = false; // statistics registration with recording byte 2
    bool cable = false, bothDelay = false, imitDelay = false, jt = false;
    int usageSel = 0;         // selection of the usage combo
    bool shown[2]{};
    int mode[2]{}, frame[2]{}, sens[2]{}; // current selections, -1 none
};

struct PlugInPortView {
    bool modeEn, modeShow, codeEn, codeShow, frameEn, frameShow, sensEn, sensShow, ampEn, ampShow;
    bool clockEn, clockShow, fillEn, fillShow, alarmEn, alarmShow, sisaEn, sisaShow, abcdEn, abcdShow;
};

struct PlugInView {
    bool usageEn, slipEn;
    PlugInPortView port[2];
    bool show1239, show1234, show1366, show1502;
};

PlugInView PlugInRules(const PlugInRulesInput& in);

class CPlugIn : public CDialog {
public:
    static constexpr UINT IDD = 244;
    static constexpr BYTE kWindowNumber = 19;
    static constexpr int kMemGrid = 63031;
    static constexpr const TCHAR* kHelpTopic = u"DurI1";

    // Controls of template 244.
    static constexpr UINT IDC_USAGE = 1203, IDC_SLIP = 1524;
    enum Combo { kMode, kCode, kPlug, kSens, kAmp, kClock, kFrame, kCombos };
    static constexpr UINT kComboId[kCombos][2] = {{1096, 1099},   {32814, 32815}, {32812, 32813}, {32816, 32817},
                                                  {32818, 32819}, {1146, 1149},   {1220, 1222}};
    static constexpr UINT kAisId[2] = {1229, 1235}, kRaiId[2] = {1230, 1236};
    static constexpr UINT kAbcdId[2] = {1197, 1198}, kSisaId[2] = {1194, 1195};
    static constexpr UINT kLabelId[2] = {1242, 1243};
    static constexpr UINT kStatics[6] = {1366, 1234, 1239, 1221, 1502, 1592};
    static constexpr UINT kFillGridId = 272;

    explicit CPlugIn(CWnd* parent = nullptr);
    ~CPlugIn() override;

    // Filled by the host before the run.
    tagCanalData m_CanalData[2]{};
    CGlobals* m_pGlobals = nullptr;

    // The items a combo offers (nullptr past the end).
    static const TCHAR* ComboText(Combo combo, int index);
    static int ComboCount(Combo combo);

    bool Changed() const { return m_bChanged != 0; }
    BYTE Usage() const { return m_bUsage; }
    DWORD SlipWord() const { return m_dwSlip; }
    CMultyCheck* FillGrid(int port) const { return m_pFill[port].get(); }
    // The open CAS or Si/Sa dialog, null when none runs.
    CDialog* SubDialog() const { return m_pSubDlg; }

    // Writes the working records into the live set-up and sends what the
    // change needs.
    void OnSave();

#ifndef Q5_DESKTOP
    // With the link open: the live set-up of both ports as the 296-byte
    // block of a structure change (under usage 2 A's record twice, with B's
    // insertion part in the second).
    static void SendStructure(CGlobals& g);
    // With the link open: the impairment, jitter control and indicator
    // blocks that are asked for.
    static void SendControlBlocks(CGlobals& g, bool distortion, bool jitter, bool indicators);
#endif

protected:
    void PreSubclassWindow() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    void OnOK() override;

    afx_msg void OnClose();
    afx_msg void OnPaint();
    afx_msg void OnSelchangeUsage();
    afx_msg void OnSelchangeModeA() { OnModeChange(0); }
    afx_msg void OnSelchangeModeB() { OnModeChange(1); }
    afx_msg void OnSelchangeFrameA() { OnFrameChange(0); }
    afx_msg void OnSelchangeFrameB() { OnFrameChange(1); }
    afx_msg void OnSelchangeSensA() { OnSensChange(0); }
    afx_msg void OnSelchangeSensB() { OnSensChange(1); }
    afx_msg void OnSelchangePlugA() { OnPlugChange(0); }
    afx_msg void OnSelchangePlugB() { OnPlugChange(1); }
    afx_msg void OnAisA() { OnAlarm(0, true); }
    afx_msg void OnAisB() { OnAlarm(1, true); }
    afx_msg void OnRaiA() { OnAlarm(0, false); }
    afx_msg void OnRaiB() { OnAlarm(1, false); }
    afx_msg void OnAbcdA() { OnAbcd(0); }
    afx_msg void OnAbcdB() { OnAbcd(1); }
    afx_msg void OnSisaA() { OnSisa(0); }
    afx_msg void OnSisaB() { OnSisa(1); }

private:
    void OnModeChange(int port);
    void OnFrameChange(int port);
    void OnSensChange(int port);
    void OnPlugChange(int port);
    void OnAlarm(int port, bool ais);
    void OnAbcd(int port);
    void OnSisa(int port);

    void SetForCanalsVers();
    void InitCheckWindows(int port);
    void SetControls();
    void EnableShowControls();
    void GetData();
    DWORD ReadSlip() const;
    bool DiffersFromLive() const;
    int Sel(Combo combo, int port) const { return m_Combo[combo][port].GetCurSel(); }
    void Select(Combo combo, int port, int value);

    DWORD m_dwSlip = 0x10000;
    CComboBox m_Usage, m_Slip;
    CComboBox m_Combo[kCombos][2];
    CButton m_Ais[2], m_Rai[2], m_Abcd[2], m_Sisa[2];
    CStatic m_Label[2];
    CStatic m_Static[6];
    BYTE m_bUsage = 0;
    bool m_bShown[2]{};
    BYTE m_bRecordingAtOpen = 0;
    BYTE m_bChanged = 0;
    BYTE m_bCRC4[2]{};
    CDialog* m_pSubDlg = nullptr;
    std::unique_ptr<CMultyCheck> m_pFill[2];
    TCHAR m_Marks[2][8]{};
    BYTE m_FillStates[2][8]{};
    DECLARE_MESSAGE_MAP()
};
