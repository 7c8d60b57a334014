/*
 * Runs the dialog that edits the analog set-up record and, for kinds 8 and 9, the generator record
 * that goes with it. On opening, m_Work and m_GenOpen take the records as they stand, from the
 * stored session or the live globals, and fill the controls and the number fields described by
 * kFields. GetData builds m_Edit and m_GenEdit from the controls and compares them with those
 * originals, so it must run before OnSave, which writes what GetData left there. OnSave puts a
 * stored session into its Analog.ini, while a live one on the instrument goes to the globals and
 * on to the device. DeleteALL ends child windows and destroys the fields before the dialog closes.
 */
#include "AnalogSetup.h"

#include "Address.h"
#include "CL.h"
#include "CommonD.h"
#include "DataD.h"
#include "DlgKeysEF.h"
#include "E1Common.h"
#include "E1Data.h"
#include "EditFloat.h"
#include "EngineMessages.h"
#include "Gauge.h"
#include "Globals.h"
#include "LF.h"
#include "MainSource.h"
#include "MyMessageBox.h"
#include "QentisMessages.h"
#include "ViewDir.h"
#ifndef Q5_DESKTOP
#include "FFT.h"
#endif

#include <platform/gdiobj.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Allocation sites of this file (CL::_CHECK_MEM).
constexpr int kMemKeypad = CAnalogSetup::kMemBase + 3;
constexpr int kMemMessageBox = CAnalogSetup::kMemBase + 101;
constexpr int kMemGauge = CAnalogSetup::kMemBase + 103;
constexpr int kMemViewDir = CAnalogSetup::kMemBase + 303;

const char16_t* const kGainTexts[] = {u"-12", u"  0", u"+10", u"+20", u"+30", u"+40"};
// Each code is the negated number of the text at the same index, so "+20" is -20 and "-12" is 12.
// Both code lists must stay in descending order, because GainIndexOf takes the first code that is
// not above the one sought. GainCount holds the list lengths as literals and has to change with
// them.
const int kGainCodes[] = {12, 0, -10, -20, -30, -40};
const char16_t* const kGainTextsR[] = {u" +6", u" +7", u" +8", u" +9", u"+10", u"+11", u"+12"};
const int kGainCodesR[] = {-6, -7, -8, -9, -10, -11, -12};

constexpr int kRangeCount = 4;

// Copies bytes instead of casting the pointer, so a record can be addressed by the bare offsets of
// kFields without alignment or aliasing trouble. The unsigned uSinFreq passes through here as the
// same 32 bits.
std::int32_t Int32At(const void* record, std::size_t offset) {
    std::int32_t v = 0;
    std::memcpy(&v, static_cast<const BYTE*>(record) + offset, sizeof v);
    return v;
}

void SetInt32At(void* record, std::size_t offset, std::int32_t v) {
    std::memcpy(static_cast<BYTE*>(record) + offset, &v, sizeof v);
}

// The range index as the ADC takes it; -1 for a value no range combo offers.
int RangeIndex(const tagASetupStruct& s) { return s.iRange >= 0 && s.iRange < kRangeCount ? s.iRange : -1; }

} // namespace

// The row order is a rule: the field constants index this table and m_pField alike, and GetData
// walks the rows from kLevelMin to kProtMin as one run. The generator flag says which record the
// offset belongs to, so an offset must never be applied without testing it. Two rows share iL, the
// upper level and the velocity; GetData picks one of them by the regime.
const CAnalogSetup::FieldSpec CAnalogSetup::kFields[kFieldCount] = {
    {3990, IDC_LEVEL, 2, 2, true, false, offsetof(tagASetupStruct, iL), kColumnUpper},
    {3989, IDC_LEVEL, 2, 2, true, false, offsetof(tagASetupStruct, iLevelMin), kColumnLower},
    {3988, IDC_FREQ, 5, 2, false, false, offsetof(tagASetupStruct, iFreqMax), kColumnUpper},
    {3987, IDC_FREQ, 5, 2, false, false, offsetof(tagASetupStruct, iFreqMin), kColumnLower},
    {3986, IDC_ATTEN, 2, 2, true, false, offsetof(tagASetupStruct, iAttenMax), kColumnUpper},
    {3985, IDC_ATTEN, 2, 2, true, false, offsetof(tagASetupStruct, iAttenMin), kColumnLower},
    {3984, IDC_PROT, 2, 2, false, false, offsetof(tagASetupStruct, iProtMax), kColumnUpper},
    {3983, IDC_PROT, 2, 2, false, false, offsetof(tagASetupStruct, iProtMin), kColumnLower},
    {3982, IDC_VELOCITY, 3, 0, false, false, offsetof(tagASetupStruct, iL), kColumnMiddle},
    {3981, IDC_AD_FREQ, 5, 1, false, true, offsetof(tagDistortionStructInn, uSinFreq), kColumnLower},
    {3980, IDC_AD_LEVEL, 2, 1, true, true, offsetof(tagDistortionStructInn, iSinLevel), kColumnLower},
    {3979, IDC_AF_LEVEL, 2, 1, true, true, offsetof(tagDistortionStructInn, iNoiseLevel), kColumnLower},
};

IMPLEMENT_DYNAMIC(CAnalogSetup, CDialog)

BEGIN_MESSAGE_MAP(CAnalogSetup, CDialog)
    ON_WM_CLOSE()
    ON_WM_PAINT()
    ON_BN_CLICKED(CAnalogSetup::IDC_NORMS, &CAnalogSetup::OnCkNorm)
    ON_BN_CLICKED(CAnalogSetup::IDC_GAUGE, &CAnalogSetup::OnBtnGauge)
END_MESSAGE_MAP()

// ---- Pure rules ---------------------------------------------------------------------

int CAnalogSetup::GainCount(int kind) { return kind == 10 ? 7 : 6; }

CString CAnalogSetup::GainText(int kind, int index) {
    if (index < 0 || index >= GainCount(kind))
        return CString();
    return CString(kind == 10 ? kGainTextsR[index] : kGainTexts[index]);
}

int CAnalogSetup::GainCode(int kind, int index) {
    // An index outside the list, such as the -1 of an empty selection, falls back to the first
    // entry: 12 in the common list, -6 for kind 10.
    if (index < 0 || index >= GainCount(kind))
        index = 0;
    return kind == 10 ? kGainCodesR[index] : kGainCodes[index];
}

// Finds the entry to show for a code that may not be in the list. For kind 8 and code -5 the
// entries 12 and 0 are too large and -10 is the first that fits, which gives index 2, "+10". For
// kind 10 a code of 0 already fits the first entry, -6.
int CAnalogSetup::GainIndexOf(int kind, int code) {
    for (int i = 0; i < GainCount(kind); ++i)
        if (GainCode(kind, i) <= code)
            return i;
    // A code below the whole list, such as -50, matches nothing and shows the first entry.
    return 0;
}

CString CAnalogSetup::RangeText(int kind, int index) {
    if (index < 0 || index >= kRangeCount)
        return CString();
    if (kind == 10)
        return CSpAnalog::thFREQ(index);
    CString text;
    // The factor takes 0.4 of the ADC frequency and turns kHz into MHz in one step: 10000 would
    // give " 4.000". OnSave limits the generator frequency by the same 0.4.
    text.Format(u"%6.3f", E1Data::FR_KHZ_ADC(index) * 0.0004);
    return text;
}

CString CAnalogSetup::ConsistencyText(int kind, const tagASetupStruct& s) {
    CString text;
    // The level pair is compared for kind 7 alone, since only there are both level fields shown;
    // for kind 10 iL holds the velocity instead. The other pairs are compared for every kind.
    // Equal limits pass, and each failing pair adds its own line to the warning.
    if (kind == 7 && s.iLevelMin > s.iL)
        text += u"Макс.Уровань < Миним.Уровань\n";
    if (s.iFreqMin > s.iFreqMax)
        text += u"Макс.Частота < Миним.Частота\n";
    if (s.iAttenMin > s.iAttenMax)
        text += u"Макс.Затухание < Миним.Затухание\n";
    if (s.iProtMin > s.iProtMax)
        text += u"Макс.Защищенность < Миним.Защищенность\n";
    return text;
}

void CAnalogSetup::SendCableSetup(CGlobals& g) {
#ifndef Q5_DESKTOP
    g.InitAnalogADCControl();
    if (g.m_FTDIOpen)
        g.InitAnalogADC(1);
#else
    (void)g;
#endif
}

// ---- Construction --------------------------------------------------------------------

CAnalogSetup::CAnalogSetup(CWnd* parent) : CDialog(IDD, parent) {
    m_hIcon = ::LoadIcon(::GetModuleHandle(nullptr), MAKEINTRESOURCE(kIcon));
#ifndef Q5_DESKTOP
    // Live change tracking runs on the instrument alone, where it drives the caption OK button.
    // OnOK calls GetData itself and does not depend on it.
    m_bTracking = 1;
#endif
}

CAnalogSetup::~CAnalogSetup() {
    // The fields go here too in case DeleteALL never ran; after it their pointers are null and
    // this does nothing.
    DestroyFields();
    delete m_pKeys;
    delete m_pSub;
    delete m_pMsgBox;
}

void CAnalogSetup::PreSubclassWindow() {
    ModifyStyle(WS_THICKFRAME, 0);
#ifndef Q5_DESKTOP
    ModifyStyleEx(0, WS_EX_CAPTIONOKBTN | WS_EX_CONTEXTHELP);
#endif
    CDialog::PreSubclassWindow();
}

void CAnalogSetup::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, int(IDC_RANGE_LABEL), m_RangeLabel);
    DDX_Control(dx, int(IDC_RANGE), m_Range);
    DDX_Control(dx, int(IDC_GAIN), m_Gain);
    DDX_Control(dx, int(IDC_PLUG), m_Plug);
    DDX_Control(dx, int(IDC_AVERAGE), m_Average);
    DDX_Control(dx, int(IDC_GENERATOR), m_Generator);
    DDX_Control(dx, int(IDC_NORMS), m_Norms);
    DDX_Control(dx, int(IDC_UPPER), m_Upper);
    DDX_Control(dx, int(IDC_LOWER), m_Lower);
    DDX_Control(dx, int(IDC_LEVEL), m_Level);
    DDX_Control(dx, int(IDC_FREQ), m_Freq);
    DDX_Control(dx, int(IDC_ATTEN), m_Atten);
    DDX_Control(dx, int(IDC_PROT), m_Prot);
    DDX_Control(dx, int(IDC_TITLE), m_Title);
    DDX_Control(dx, int(IDC_VELOCITY), m_VelocityLabel);
    DDX_Control(dx, int(IDC_AD_LEVEL), m_ADLevelLabel);
    DDX_Control(dx, int(IDC_AD_FREQ), m_ADFreqLabel);
    DDX_Control(dx, int(IDC_AF_LEVEL), m_AFLevelLabel);
    DDX_Control(dx, int(IDC_GAUGE), m_Gauge);
}

bool CAnalogSetup::StoredSession() const {
#ifdef Q5_DESKTOP
    // The desktop tests a bit and the instrument the whole value: mode 5 is a stored session on
    // the desktop, but not on the instrument.
    return (m_pGlobals->m_Mode & 4) != 0;
#else
    return m_pGlobals->m_Mode == 4;
#endif
}

bool CAnalogSetup::LiveNotRecording() const { return (m_pGlobals->m_Mode & 1) && m_pGlobals->m_Recording == 0; }

bool CAnalogSetup::ReadExtendedBounds() const {
    const CString ini = CDataD::thDEF_INI_FILENAME(0);
    // Without the INI file the extended bounds stay off, which keeps the range and the generator
    // fields locked for every kind but 10.
    if (!CL::FileExists(ini))
        return false;
    const CString none;
    CString value;
    CL::ReadFileString("ExtBound", &ini, &none, value, true);
    // The value is taken as written after "=": a blank before it is part of it.
    return !value.IsEmpty() && (value[0] == u'Y' || value[0] == u'y');
}

BOOL CAnalogSetup::OnInitDialog() {
    CDialog::OnInitDialog();
    CGlobals& g = *m_pGlobals;
    // The recording state at opening is kept so that OnOK can tell whether a recording started or
    // ended while the dialog was up.
    m_bRecording = g.m_Recording;
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // The record and its kind.
    if (StoredSession()) {
        if (g.m_pSpAnalog)
            g.m_pSpAnalog->GetAnalogSetup(m_Work);
        m_bRegKind = BYTE(m_Work.sRegKind);
    } else {
        if (g.m_pASetup)
            m_Work = *g.m_pASetup;
        m_bRegKind = g.m_pGeneralReg ? g.m_pGeneralReg->bRegKind : BYTE(m_Work.sRegKind);
    }
    // The generator record: the session's while recording or stored, else the live one.
    CMainSource* source = g.m_pSource;
    m_GenOpen = tagDistortionStructInn{};
    if (source) {
        const tagTwoCanalData* tcd = nullptr;
        if (g.m_Recording || StoredSession())
            tcd = source->GetTwoCanalDataByReg();
        m_GenOpen = tcd ? tcd->dist : source->m_TwoCanalData.dist;
    }
    // The two flags start equal; GetData moves only m_nGenOnNow, and a difference between them
    // means that the user switched the generator.
    m_nGenOnOpen = m_nGenOnNow = m_GenOpen.uDACType != kGeneratorOff ? 1 : 0;
    m_Generator.SetCheck(m_nGenOnOpen ? BST_CHECKED : BST_UNCHECKED);
    m_Norms.SetCheck(m_Work.bNorms ? BST_CHECKED : BST_UNCHECKED);
    m_Edit = tagASetupStruct{};

    const LPCTSTR title = CDataD::thAllRegBg(m_bRegKind);
    m_Title.SetWindowText(title ? title : u"");

    m_Range.ResetContent();
    for (int i = 0; i < kRangeCount; ++i)
        m_Range.AddString(RangeText(m_bRegKind, i));
    // An index of -1 leaves the combo without a selection, and GetData then keeps the range of the
    // record.
    m_Range.SetCurSel(RangeIndex(m_Work));
    m_GenEdit = tagDistortionStructInn{};

    m_Gain.ResetContent();
    for (int i = 0; i < GainCount(m_bRegKind); ++i)
        m_Gain.AddString(GainText(m_bRegKind, i));
    // The index shown at opening is remembered because it may only approximate the stored code;
    // GetData takes a gain from the list only when the selection has moved away from it.
    m_nGainOpen = GainIndexOf(m_bRegKind, m_Work.iGain);
    m_Gain.SetCurSel(m_nGainOpen);

    if (g.m_pFontMark) {
        m_Norms.SetFont(g.m_pFontMark);
        m_Title.SetFont(g.m_pFontMark);
    }
    m_Plug.ResetContent();
    m_Plug.AddString(CCommonD::thPLUG(0));
    m_Plug.AddString(CCommonD::thPLUG(1));
    m_Plug.SetCurSel(m_Work.usPlug < 2 ? int(m_Work.usPlug) : -1);
    m_Average.SetCheck(m_Work.sLast > 0 ? BST_CHECKED : BST_UNCHECKED);

    m_bExtBounds = ReadExtendedBounds() ? 1 : 0;

    m_pKeys = new (std::nothrow) CDlgKeysEF;
    CL::_CHECK_MEM(m_pKeys, kMemKeypad);
    // The order matters: the fields must exist before LoadFields fills them, and
    // ShowEnableControls needs the fields, the norms check box and m_bExtBounds all set.
    CreateFields();
    LoadFields();
    ShowEnableControls();
    m_bChanged = 0;
#ifndef Q5_DESKTOP
    e1::ShowCaptionOk(*this, false);
#endif
    m_pMsgBox = new (std::nothrow) CMyMessageBox;
    CL::_CHECK_MEM(m_pMsgBox, kMemMessageBox);
    g.LogWindow(LF_WINDOW_ENTER, kWindowNumber);
    return TRUE;
}

// ---- Fields -----------------------------------------------------------------------------

void CAnalogSetup::CreateFields() {
    // A field stands with its decimal point under the middle of its column's header.
    auto middle = [&](CWnd& w) {
        CRect r;
        w.GetWindowRect(&r);
        // The header rectangle comes in screen coordinates, while the fields are placed in those
        // of the dialog.
        ScreenToClient(&r);
        return (r.left + r.right) / 2;
    };
    const int upper = middle(m_Upper), lower = middle(m_Lower);
    // The third column lies halfway between the headers: middles at 100 and 200 put it at 150. The
    // order of the array must match the kColumn constants.
    const int column[3] = {upper, lower, (upper + lower) / 2};
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldSpec& f = kFields[i];
        CWnd* label = GetDlgItem(int(f.label));
        // A row whose label is not in the dialog template gets no field, which is why the users of
        // m_pField test the pointer.
        if (!label)
            continue;
        CEditFloat::SetParam(this, &m_pField[i], *label, f.whole, f.fraction, f.id, column[f.column],
                             m_pGlobals->m_pFontEdit, true, f.isSigned, 0, 2);
    }
}

void CAnalogSetup::LoadFields() {
    for (int i = 0; i < kFieldCount; ++i)
        if (m_pField[i] && !kFields[i].generator)
            m_pField[i]->SetData(Int32At(&m_Work, kFields[i].offset));
    LoadGeneratorFields();
}

// Kept apart from LoadFields because OnSave calls it again, to show a generator frequency that it
// has lowered.
void CAnalogSetup::LoadGeneratorFields() {
    for (int i = 0; i < kFieldCount; ++i)
        if (m_pField[i] && kFields[i].generator)
            m_pField[i]->SetData(Int32At(&m_GenOpen, kFields[i].offset));
}

// Falls back to the stored value when the field does not exist, so a missing field reads as
// unchanged and never puts a zero into the record.
int CAnalogSetup::FieldValue(int i, std::int32_t stored) const {
    return m_pField[i] ? m_pField[i]->GetData() : stored;
}

void CAnalogSetup::DestroyFields() {
    for (CEditFloat*& f : m_pField) {
        if (f && f->m_hWnd)
            f->DestroyWindow();
        delete f;
        // Clearing the pointer allows a second call, as DeleteALL and then the destructor make,
        // and turns FieldValue back to the stored values.
        f = nullptr;
    }
}

// ---- Visibility ---------------------------------------------------------------------------

void CAnalogSetup::ShowEnableControls() {
    // Runs at opening and again on each click of the norms box. The kind decides which limits
    // belong to the dialog: 6 has the upper level, 7 both levels, 8 the frequency, attenuation and
    // protection pairs; these need the norms box checked as well. The velocity of kind 10 and the
    // generator fields of 8 and 9 do not depend on it.
    const BYTE k = m_bRegKind;
    const bool n = m_Norms.GetCheck() == BST_CHECKED;
    const bool l = LiveNotRecording();
    const bool x = m_bExtBounds != 0;
    auto show = [](CWnd& w, bool on) { w.ShowWindow(on ? SW_SHOW : SW_HIDE); };
    auto showField = [&](int i, bool on) {
        if (m_pField[i])
            m_pField[i]->ShowWindow(on ? SW_SHOW : SW_HIDE);
    };
    auto enableField = [&](int i, bool on) {
        if (m_pField[i])
            m_pField[i]->SetEnableWindows(on);
    };
    show(m_Upper, n);
    show(m_Lower, n);
    show(m_Level, n && (k == 6 || k == 7));
    showField(kLevelMax, n && (k == 6 || k == 7));
    showField(kLevelMin, n && k == 7);
    for (CStatic* s : {&m_Freq, &m_Atten, &m_Prot})
        show(*s, n && k == 8);
    for (int i : {kFreqMax, kFreqMin, kAttenMax, kAttenMin, kProtMax, kProtMin})
        showField(i, n && k == 8);
    show(m_Norms, k == 6 || k == 7 || k == 8);
    show(m_RangeLabel, true);
    show(m_Range, true);
    m_RangeLabel.SetWindowText(k == 10 ? u"Импульс, нс" : u"Диапазон, МГц");
    show(m_VelocityLabel, k == 10);
    showField(kVelocity, k == 10);
    show(m_Generator, k == 8 || k == 9);
    show(m_ADLevelLabel, k == 8);
    show(m_ADFreqLabel, k == 8);
    showField(kADLevel, k == 8);
    showField(kADFreq, k == 8);
    show(m_AFLevelLabel, k == 9);
    showField(kAFLevel, k == 9);
    if (k == 9)
        m_Gauge.SetWindowText(u"Маски");
    else if (k == 10)
        m_Gauge.SetWindowText(u"Шаблон");
    show(m_Gauge, k == 9 || k == 10);

    m_Gain.EnableWindow(l);
    m_Average.EnableWindow(l);
    m_Generator.EnableWindow(l);
    m_Plug.EnableWindow(l && k != 10 && k != 7);
    // Kind 10 may change its range in any live session that is not recording, the other kinds only
    // with ExtBound set in the INI file, and kind 7 not at all. The generator fields follow the
    // same condition.
    const bool acquisition = l && (k == 10 || x) && k != 7;
    m_Range.EnableWindow(acquisition);
    for (int i : {kADFreq, kADLevel, kAFLevel})
        enableField(i, acquisition);
}

void CAnalogSetup::OnCkNorm() { ShowEnableControls(); }

// ---- Reading the controls -----------------------------------------------------------------

bool CAnalogSetup::GetData() {
    // Starting from a full copy of m_Work carries over the members that no control shows, so the
    // byte comparison at the end finds only what the controls changed. The result is true when
    // nothing differs.
    m_Edit = m_Work;
    if (IsRegA_R()) {
        const int v = FieldValue(kVelocity, m_Work.iL);
        // A velocity outside kVelocityMin to kVelocityMax is pulled to the nearer bound and
        // written back into its field, so the screen shows what would be saved. While tracking is
        // on this happens during typing, not only at the end.
        const int clamped = std::clamp(v, kVelocityMin, kVelocityMax);
        if (clamped != v && m_pField[kVelocity])
            m_pField[kVelocity]->SetData(clamped);
        m_Edit.iL = clamped;
    } else {
        // Outside the reflectometer iL comes from the upper level field; the velocity field was
        // loaded from the same member but is not read.
        m_Edit.iL = FieldValue(kLevelMax, m_Work.iL);
    }
    for (int i = kLevelMin; i <= kProtMin; ++i)
        SetInt32At(&m_Edit, kFields[i].offset, FieldValue(i, Int32At(&m_Work, kFields[i].offset)));

    // A record whose range no entry offers keeps it until one is chosen.
    const int range = m_Range.GetCurSel();
    if (range >= 0)
        m_Edit.iRange = range;
    // A record whose gain code the regime's list does not hold (0 dB in the
    // reflectometer) shows the entry GainIndexOf gives it; the record keeps
    // its code until the user chooses another entry.
    const int gain = m_Gain.GetCurSel();
    if (gain != m_nGainOpen)
        m_Edit.iGain = GainCode(m_bRegKind, gain);
    const int plug = m_Plug.GetCurSel();
    if (plug >= 0)
        m_Edit.usPlug = std::uint16_t(plug);
    m_Edit.sLast = m_Average.GetCheck() == BST_CHECKED ? 15 : 0;
    m_Edit.bNorms = m_Norms.GetCheck() == BST_CHECKED ? 1 : 0;

    // In regimes without a generator m_nGenOnNow keeps its opening value, so the check box cannot
    // count as a change there.
    if (IsRegA_DF())
        m_nGenOnNow = m_Generator.GetCheck() == BST_CHECKED ? 1 : 0;
    m_GenEdit = m_GenOpen;
    bool generatorSame = m_nGenOnNow == m_nGenOnOpen;
    for (int i : {kADFreq, kADLevel, kAFLevel}) {
        // Lets through only the fields of the current regime: the noise level for IsRegA_F, the
        // sine level and frequency for the other generator regime, and none elsewhere. The skipped
        // members keep their values from m_GenOpen.
        if ((i == kAFLevel) != IsRegA_F() || !IsRegA_DF())
            continue;
        SetInt32At(&m_GenEdit, kFields[i].offset, FieldValue(i, Int32At(&m_GenOpen, kFields[i].offset)));
        generatorSame = generatorSame && Int32At(&m_GenEdit, kFields[i].offset) == Int32At(&m_GenOpen, kFields[i].offset);
    }
    return generatorSame && std::memcmp(&m_Edit, &m_Work, sizeof m_Edit) == 0;
}

void CAnalogSetup::TrackChanges() {
    const BYTE changed = GetData() ? 0 : 1;
    // Repainting only when the state flips matters because this runs after every message; an
    // unconditional Invalidate would produce a paint message each time and never let the queue
    // rest.
    if (changed == m_bChanged)
        return;
    m_bChanged = changed;
    Invalidate();
}

BOOL CAnalogSetup::PreTranslateMessage(MSG* msg) {
#ifndef Q5_DESKTOP
    // Enter is swallowed, as in every set-up window of the instrument: the
    // dialog ends with its caption OK (or its close), never with a key that
    // would take the edits along unasked.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return TRUE;
#endif
    if (msg->message == WM_HELP || (msg->message == WM_KEYDOWN && msg->wParam == VK_F1)) {
        CL::PM_ExecuteHelp(CSpAnalog::thAnalogHelp(m_bRegKind));
        return TRUE;
    }
    // The keypad request is caught here, before dispatch, so it has to be posted: a sent message
    // does not pass through PreTranslateMessage.
    if (msg->message == WM_EDITFLOAT_KEYPAD) {
        DoKeyEF(reinterpret_cast<CEditFloat*>(msg->lParam));
        return TRUE;
    }
    const BOOL handled = CDialog::PreTranslateMessage(msg);
    // The base call may have dispatched the very message that closed the dialog, so the window and
    // the tracking flag are tested again before the controls are read.
    if (m_hWnd && m_bTracking)
        TrackChanges();
    return handled;
}

void CAnalogSetup::OnPaint() {
    CPaintDC dc(this);
#ifndef Q5_DESKTOP
    // The button is set during painting, which is how the Invalidate in TrackChanges reaches it.
    e1::ShowCaptionOk(*this, m_bChanged != 0);
#endif
}

void CAnalogSetup::DoKeyEF(CEditFloat* field) {
    // The keypad is one shared object, so a request that arrives while its window is open is
    // dropped.
    if (!m_pKeys || m_pKeys->m_hWnd || !field)
        return;
    for (int i = 0; i < kFieldCount; ++i) {
        // The pointer from the message is only compared with the existing fields until one
        // matches, so a request for a field already destroyed finds nothing and opens no keypad.
        if (m_pField[i] != field)
            continue;
        m_pKeys->m_pEdit = field;
        m_pKeys->m_pFont = m_pGlobals->m_pFontValue;
        if (CWnd* label = GetDlgItem(int(kFields[i].label)))
            label->GetWindowText(m_pKeys->m_strTitle);
        m_pKeys->DoModal();
        return;
    }
}

// ---- Saving ---------------------------------------------------------------------------------

void CAnalogSetup::OnOK() {
    // The tests run from left to right: the question appears only if the recording state is still
    // that of the opening, the dialog is usable and GetData reports a difference. That GetData
    // call also fills m_Edit and m_GenEdit for OnSave. If a recording began meanwhile, the edits
    // are dropped without a question.
    if (m_pGlobals->m_Recording == m_bRecording && !Unusable() && !GetData() &&
        CL::_SAVE_QUESTION(m_hWnd) == IDYES) {
        OnSave();
        PostMessage(WM_NULL);
    }
    // Runs after the save, since it destroys the fields that GetData reads.
    DeleteALL();
    CDialog::OnOK();
}

void CAnalogSetup::OnSave() {
    CGlobals& g = *m_pGlobals;
    if (Unusable())
        return;
    const CString warning = ConsistencyText(m_bRegKind, m_Edit);
    if (!warning.IsEmpty()) {
        const CString text = warning + u"\nЗаписать тем не менее ?";
#ifdef Q5_DESKTOP
        const int answer = ::MessageBox(m_hWnd, text, nullptr, MB_YESNO | MB_ICONQUESTION);
#else
        // Without a message box object the answer counts as No, so a contradictory record is not
        // written unasked.
        const int answer = m_pMsgBox ? MyMessageBox(*m_pMsgBox, text, nullptr, MB_YESNO | MB_ICONQUESTION,
                                                    ::GetSysColor(COLOR_BTNTEXT))
                                     : IDNO;
#endif
        // Only "Да" writes: the box closed without an answer (the
        // program's end) says Cancel.
        if (answer != IDYES)
            return;
    }
    m_Work = m_Edit;

    if (StoredSession()) {
        CString folder = g.m_SessionFolder;
        if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'\\')
            folder += u"\\";
        if (CL::SaveIniFileFullFN(folder + u"Analog.ini", &m_Work, sizeof m_Work)) {
            // The session object reads its set-up again from the file just written, so it and the
            // file agree.
            if (g.m_pSpAnalog)
                g.m_pSpAnalog->LoadASetup(folder);
        } else if (g.m_pSpAnalog) {
            // Nothing was written: the session's record stays what it was.
            g.m_pSpAnalog->GetAnalogSetup(m_Work);
        }
        return;
    }
#ifndef Q5_DESKTOP
    CMainSource* source = g.m_pSource;
    bool changed = false;
    if (IsRegA_DF() && m_nGenOnNow != m_nGenOnOpen) {
        m_nGenOnOpen = m_nGenOnNow;
        // The type is rewritten only when the switch was moved; otherwise m_GenEdit keeps the type
        // it copied from m_GenOpen.
        m_GenEdit.uDACType = !m_nGenOnNow ? kGeneratorOff : IsRegA_D() ? kGeneratorAD : kGeneratorAF;
        changed = true;
    }
    const bool levelChanged = IsRegA_D() ? (m_GenEdit.iSinLevel != m_GenOpen.iSinLevel ||
                                            m_GenEdit.uSinFreq != m_GenOpen.uSinFreq)
                                         : IsRegA_F() && m_GenEdit.iNoiseLevel != m_GenOpen.iNoiseLevel;
    if (levelChanged) {
        if (source)
            source->m_TwoCanalData.dist = m_GenEdit;
        changed = true;
    }
    if (g.m_pASetup) {
        // The comparison must come before the assignment below it, which overwrites the old range.
        // A new range counts as a generator change because the limit and the conversion further
        // down depend on the sampling rate.
        if (!IsRegA_E() && m_Edit.iRange != g.m_pASetup->iRange)
            changed = true;
        *g.m_pASetup = m_Edit;
    }
    if (changed) {
        tagDistortionStructInn processed = m_GenEdit;
        // A generator frequency at or above 0.4 of the sampling frequency is lowered to it.
        const int rate = RangeIndex(m_Edit);
        const int sampling = rate >= 0 ? E1Data::FR_KHZ_ADC(rate) : 0;
        if (sampling > 0) {
            // The factor 10 brings kHz to the tenths in which uSinFreq is kept, matching the one
            // decimal of its field. A sampling frequency of 10000 gives 4000 * 10 = 40000, shown
            // as 4000.0; an entry of 45000 would become 40000. With no valid range sampling is 0
            // and no limit applies.
            const std::uint32_t limit = std::uint32_t(0.4 * sampling) * 10u;
            if (processed.uSinFreq >= limit)
                processed.uSinFreq = limit;
        }
        tagDistortionStructOut local{};
        // The shared output record is used if there is one; the local one only gives the
        // conversion a place to write otherwise.
        tagDistortionStructOut& out = g.m_pDistortionOut ? *g.m_pDistortionOut : local;
        if (g.m_pFFT && rate >= 0)
            g.m_pFFT->DistortionInnToOut0(&processed, &out, std::uint16_t(rate), g.m_DistortionCoef);
        const bool same = source && std::memcmp(&source->m_TwoCanalData.dist, &processed, sizeof processed) == 0;
        m_GenEdit = processed;
        m_GenOpen = processed;
        if (source)
            source->m_TwoCanalData.dist = processed;
        LoadGeneratorFields();
        if (g.m_FTDIOpen && g.m_pASetup && rate >= 0)
            g.m_ADCRate = std::uint16_t(g.m_pASetup->iRange);
        if (!same) {
            const bool sent =
                !g.m_FTDIOpen ||
                g.SendToFTDIThread(WM_FTDI_DISTORTION, 0, reinterpret_cast<LPARAM>(&out), sizeof out);
            if (sent && source) {
                source->m_TwoCanalData.dist = processed;
                if (g.m_Recording)
                    source->AddSTCD(m_bRegKind, false, 32);
            }
        }
    }
    // Gets nothing but the globals, so it comes last, after the new record and rate have been
    // stored there.
    SendCableSetup(g);
#endif
}

// ---- Masks and template -------------------------------------------------------------------------

void CAnalogSetup::OnBtnGauge() {
    CGlobals& g = *m_pGlobals;
    // DoModal below keeps dispatching messages, so a second click could arrive here; a set m_pSub
    // marks the window as still open.
    if (m_pSub)
        return;
    if (IsRegA_R()) {
        auto* dir = new (std::nothrow) CViewDir(this);
        CL::_CHECK_MEM(dir, kMemViewDir);
        if (!dir)
            return;
        dir->m_pGlobals = &g;
        CString card = CAddress::KORVANE_FOLDER();
        card.MakeUpper();
        if (g.m_pHostState) {
            // The template folder counts only with 1 to 63 characters and its end within the field.
            const char16_t* path = g.m_pHostState->szTemplatePath;
            int n = 0;
            // The scan stops after 64 characters, so a field without a terminator ends with n at
            // 64 and is ignored like an empty one; the default folder then stays. A path of 63
            // characters is the longest accepted.
            while (n < 64 && path[n])
                ++n;
            if (n >= 1 && n <= 63)
                card = CString(path, n);
        }
        // At most 63 characters are copied, which leaves room for the terminator written after
        // them.
        const int copy = std::min(card.GetLength(), 63);
        std::memcpy(dir->m_szCardName, card.GetString(), std::size_t(copy) * sizeof(TCHAR));
        dir->m_szCardName[copy] = 0;
        if ((g.m_Mode & 1) && g.m_Recording < 2)
            dir->m_nTemplateKind = 1;
        else
            dir->m_nTemplateKind = g.m_pSpAnalog && g.m_pSpAnalog->IsSelfGauge() ? 3 : 2;
        dir->m_nViewReg = 1024;
        dir->m_bAnalogKinds = 1;
        m_pSub = dir;
    } else if (IsRegA_F()) {
        auto* gauge = new (std::nothrow) CGauge(this);
        CL::_CHECK_MEM(gauge, kMemGauge);
        if (!gauge)
            return;
        gauge->m_pGlobals = &g;
        gauge->SetMinMaxValues(40, 4080, -20, 100, 3);
        m_pSub = gauge;
    } else {
        return;
    }
    m_pSub->DoModal();
    // The object is freed here, once its modal run has returned. DeleteALL only closes its window
    // and leaves the pointer alone, because this function may still be waiting in DoModal.
    delete m_pSub;
    m_pSub = nullptr;
}

// ---- Closing ---------------------------------------------------------------------------------------

void CAnalogSetup::OnClose() {
    // Closing this way drops the edits without the question that OnOK asks.
    DeleteALL();
    CDialog::OnClose();
}

void CAnalogSetup::DeleteALL() {
    // Tracking stops first, as the closing steps below can still let messages through
    // PreTranslateMessage, and TrackChanges would then compare controls that are being taken down.
    m_bTracking = 0;
    // An open mask editor or archive browser ends its modal run before the
    // fields go; it is closed at once, on this thread.
    if (m_pSub && m_pSub->m_hWnd)
        m_pSub->SendMessage(WM_CLOSE);
    DestroyFields();
    // Only the windows are closed; the keypad and message box objects live until the destructor,
    // since DoKeyEF or OnSave may still be inside their modal calls.
    if (m_pKeys && m_pKeys->m_hWnd)
        m_pKeys->SendMessage(WM_CLOSE);
    if (m_pMsgBox && m_pMsgBox->m_hWnd)
        m_pMsgBox->SendMessage(WM_CLOSE);
}
