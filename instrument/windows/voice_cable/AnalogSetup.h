// CAnalogSetup: the set-up dialog of the cable-analysis regimes A_N, A_E,
// A_D, A_F and A_R (registration kinds 6 to 10). It edits the 48-byte cable
// set-up record and the cable generator fields of the live two-channel
// set-up. On the instrument a changed set-up goes to the acquisition thread;
// in a stored session only the norms can change and they are written into
// the session's "Analog.ini". From A_F the mask editor opens, from A_R the
// archive browser in template mode.
#pragma once

#include "CanalData.h"
#include "ExchangeBlockRecords.h"
#include "SpAnalog.h"

#include <platform/ui.h>

class CGlobals;
class CEditFloat;
class CDlgKeysEF;
class CMyMessageBox;

class CAnalogSetup : public CDialog {
    DECLARE_DYNAMIC(CAnalogSetup)
public:
#ifdef Q5_DESKTOP
    enum { IDD = 363 };
    static constexpr UINT IDC_TITLE = 1687, IDC_GAIN = 1689, IDC_RANGE_LABEL = 1690, IDC_RANGE = 1692,
                          IDC_PLUG = 1712, IDC_AVERAGE = 1719, IDC_GENERATOR = 1724, IDC_NORMS = 1725,
                          IDC_UPPER = 1693, IDC_LOWER = 1698, IDC_LEVEL = 1694, IDC_FREQ = 1695, IDC_ATTEN = 1696,
                          IDC_PROT = 1697, IDC_VELOCITY = 1714, IDC_GAUGE = 1793;
#else
    enum { IDD = 366 };
    static constexpr UINT IDC_TITLE = 1632, IDC_GAIN = 1606, IDC_RANGE_LABEL = 1634, IDC_RANGE = 1635,
                          IDC_PLUG = 32812, IDC_AVERAGE = 1656, IDC_GENERATOR = 1665, IDC_NORMS = 1668,
                          IDC_UPPER = 1642, IDC_LOWER = 1643, IDC_LEVEL = 1638, IDC_FREQ = 1639, IDC_ATTEN = 1640,
                          IDC_PROT = 1641, IDC_VELOCITY = 1651, IDC_GAUGE = 1660;
#endif
    static constexpr UINT IDC_AD_FREQ = 1452, IDC_AD_LEVEL = 1451, IDC_AF_LEVEL = 1453;
    static constexpr UINT kIcon = 359;
    static constexpr int kWindowNumber = 29;
    static constexpr int kMemBase = 45000;

    // The numeric fields, in the order of their ids 3990 down to 3979.
    enum Field {
        kLevelMax, kLevelMin, kFreqMax, kFreqMin, kAttenMax, kAttenMin, kProtMax, kProtMin,
        kVelocity, kADFreq, kADLevel, kAFLevel, kFieldCount
    };
    enum Column { kColumnUpper, kColumnLower, kColumnMiddle };
    struct FieldSpec {
        UINT id, label, whole, fraction;
        bool isSigned;
        bool generator;       // offset into the generator record, else into the set-up record
        std::size_t offset;
        Column column;
    };
    static const FieldSpec kFields[kFieldCount];

    // The propagation velocity the reflectometer takes, m/us.
    static constexpr int kVelocityMin = 50, kVelocityMax = 150;
    // Generator modes of the cable regimes.
    static constexpr std::uint32_t kGeneratorOff = 5, kGeneratorAD = 2, kGeneratorAF = 3;

    explicit CAnalogSetup(CWnd* parent = nullptr);
    ~CAnalogSetup() override;
    CAnalogSetup(const CAnalogSetup&) = delete;
    CAnalogSetup& operator=(const CAnalogSetup&) = delete;

    // ---- Pure rules --------------------------------------------------------------
    // The gain texts of a regime (7 in A_R, else 6) and their codes.
    static int GainCount(int kind);
    static CString GainText(int kind, int index);
    static int GainCode(int kind, int index);
    // The entry shown for a stored gain code: the first whose code is not
    // greater (the codes fall along the list); the first when none is.
    static int GainIndexOf(int kind, int code);
    // The texts of the range combo: pulse widths in A_R, else 0.4 of the
    // ADC sampling frequency in MHz.
    static CString RangeText(int kind, int index);
    // The lines warning of limits in the wrong order (empty: none).
    static CString ConsistencyText(int kind, const tagASetupStruct& setup);
    // Tells the acquisition thread the cable set-up in force: the ADC
    // control, and with the module link open the generator block and the
    // ADC block (InitAnalogADC). The stand-in starts a recording with it too.
    static void SendCableSetup(CGlobals& g);

    // ---- The dialog --------------------------------------------------------------
    // Opens the mask editor (A_F) or the template choice (A_R).
    void OnBtnGauge();
    // Reads the controls into the edited copies; true when nothing differs.
    bool GetData();
    // Applies the edited copies (see the class comment).
    void OnSave();

    CGlobals* m_pGlobals = nullptr;

    // What the tests and the host read back.
    BYTE Kind() const { return m_bRegKind; }
    bool ExtendedBounds() const { return m_bExtBounds != 0; }
    bool Changed() const { return m_bChanged != 0; }
    CEditFloat* FieldAt(int i) const { return m_pField[i]; }
    const tagASetupStruct& WorkingSetup() const { return m_Work; }
    const tagASetupStruct& EditedSetup() const { return m_Edit; }
    const tagDistortionStructInn& EditedGenerator() const { return m_GenEdit; }
    CDialog* SubDialog() const { return m_pSub; }

protected:
    void PreSubclassWindow() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnClose();
    afx_msg void OnPaint();
    afx_msg void OnCkNorm();
    DECLARE_MESSAGE_MAP()

private:
    bool IsRegA_N() const { return m_bRegKind == 6; }
    bool IsRegA_E() const { return m_bRegKind == 7; }
    bool IsRegA_NE() const { return m_bRegKind == 6 || m_bRegKind == 7; }
    bool IsRegA_D() const { return m_bRegKind == 8; }
    bool IsRegA_F() const { return m_bRegKind == 9; }
    bool IsRegA_DF() const { return m_bRegKind == 8 || m_bRegKind == 9; }
    bool IsRegA_R() const { return m_bRegKind == 10; }
    bool StoredSession() const;
    // Live and not recording: the only state in which the acquisition set-up may change.
    bool LiveNotRecording() const;
    // A stored record that could not be read (no cable kind): shown, never written.
    bool Unusable() const { return m_bRegKind < 6 || m_bRegKind > 10; }

    void CreateFields();
    void LoadFields();
    void LoadGeneratorFields();
    void ShowEnableControls();
    void TrackChanges();
    void DoKeyEF(CEditFloat* field);
    void DeleteALL();
    void DestroyFields();
    bool ReadExtendedBounds() const;
    int FieldValue(int i, std::int32_t stored) const;

    CStatic m_RangeLabel;
    CComboBox m_Range, m_Gain, m_Plug;
    CButton m_Average, m_Generator, m_Norms;
    CEditFloat* m_pField[kFieldCount]{};
    CStatic m_Upper, m_Lower, m_Level, m_Freq, m_Atten, m_Prot, m_Title, m_VelocityLabel, m_ADLevelLabel,
        m_ADFreqLabel, m_AFLevelLabel;
    CButton m_Gauge;
    CMyMessageBox* m_pMsgBox = nullptr;
    tagASetupStruct m_Work{};
    tagASetupStruct m_Edit{};
    tagDistortionStructInn m_GenOpen{};
    tagDistortionStructInn m_GenEdit{};
    int m_nGenOnOpen = 0;
    int m_nGenOnNow = 0;
    BYTE m_bRecording = 0;
    HICON m_hIcon = nullptr;
    BYTE m_bChanged = 0;
    CDialog* m_pSub = nullptr;
    BYTE m_bRegKind = 0;
    BYTE m_bExtBounds = 0;
    CDlgKeysEF* m_pKeys = nullptr;
    BYTE m_bTracking = 0;
    // The gain entry shown at opening: the record's code stands for it until another is chosen.
    int m_nGainOpen = 0;
};
