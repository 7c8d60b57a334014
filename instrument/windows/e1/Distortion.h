// CDistortion: the window "Искажения". Which ports transmit from the module's
// generator, the clock's frequency deviation, phase jitter, the imitation
// delay and an interfering signal of one of the jam types. It edits a working
// copy of the impairment part of the live set-up and, on saving, has it turned
// into the generator block that goes to the acquisition thread.
#pragma once

#include "BDialog.h"
#include "CanalData.h"
#include "ExchangeBlockRecords.h"

class CEditFloat;
class CDlgKeysEF;

// The imitation delay as the generator takes it: 125..250000 UI in steps
// of 125, the nearest step.
int DistortionDelay(int entry);

class CDistortion : public CBDialog {
    DECLARE_DYNAMIC(CDistortion)
public:
    static constexpr BYTE kWindowNumber = 21;
    static constexpr int kMemKeypad = 29031;
    static constexpr const TCHAR* kHelpTopic = u"WinDistortion";
    static constexpr UINT IDC_JITTER = 1417, IDC_JAM = 1430, IDC_TITLE = 1460, IDC_ANCHOR = 1507;
    static constexpr UINT IDC_PORT[2] = {1459, 1461};
    static constexpr int kEntries = 10;
    // Entry ids, the statics they are made over, their digits and fields.
    struct EntrySpec {
        UINT id, overStatic, whole, fraction;
        std::size_t offset;
        bool isSigned;
    };
    static const EntrySpec kEntrySpecs[kEntries];
    enum Entry { kOffset, kJitterAmp, kJitterFreq, kPulseAmp, kPulseFreq, kPulseDur, kSinLevel, kSinFreq, kNoise, kDelay };
    static constexpr int kEntryX = 260;

    CDistortion(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals);
    ~CDistortion() override;

    // Bit 0: the working copy differs from the window copy; bit 1: a port's
    // source in the controls differs from its saved one.
    int GetData();
    // Applies the controls (the caption OK button's Yes).
    void OnSave();
    bool Changed() const { return m_bChanged != 0; }
    const tagDistortionStructInn& WindowCopy() const { return m_Win; }
    const tagDistortionStructInn& WorkingCopy() const { return m_Work; }
    CEditFloat* EntryAt(int i) const { return m_pEntry[i]; }
    bool Capable(int port) const { return m_bCapable[port] != 0; }
    BYTE ControlSource(int port) const { return m_bSource[port]; }

protected:
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnHelpMF() override;
    void AddPopupMenuItems() override;
    void InitCommandBar(int menuId, bool withToolbar) override;
    int SetFormPositions() override;
    void OnRestart() override { SetBtnStopFrame(); }
    void OnFileOrientation() override;
    void OnStopFrame() override;

    afx_msg void OnClose();
    afx_msg void OnCheckJitter();
    afx_msg void OnSelchangeJamType();
    afx_msg void OnCheckADist();
    afx_msg void OnCheckBDist();
    afx_msg void OnPaint();

private:
    void OnCheckPort(int port);
    void ChangeDDS();
    void SetEditFloatCtrl();
    void SetDistData();
    void VisibleJamControls();
    void VisibleForDDS();
    void TrackChanges();
    bool OKSave();
    void DoKeyEF(CEditFloat* entry);
    bool DelayRegistration() const;
    void DestroyEntries();
    // The port whose set-up a port follows (usage 2: B takes A's).
    int From(int port) const;

    CButton m_Jitter;
    CStatic m_Static[kEntries];
    CStatic m_Title, m_Anchor;
    CComboBox m_Jam;
    CButton m_Port[2];
    CDlgKeysEF* m_pKeys = nullptr;
    BYTE m_bPresent = 0;
    tagDistortionStructInn m_Win{};
    tagDistortionStructInn m_Work{};
    [[maybe_unused]] tagDistortionStructOut m_Out{};
    BYTE m_bJitterOn = 0;
    BYTE m_bCapable[2]{};
    BYTE m_bSavedSource[2]{};
    BYTE m_bSource[2]{};
    int m_nEntryWidth = kEntryX;
    BYTE m_bChanged = 0;
    BYTE m_bRecording = 0;
    BYTE m_bTracking = 0;
    CEditFloat* m_pEntry[kEntries]{};
    DECLARE_MESSAGE_MAP()
};
