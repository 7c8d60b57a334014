/*
 * Edits the distortion settings in a dialog and applies them to the source and the module. m_Win
 * holds the settings last applied; GetData builds m_Work from it and the controls, and the
 * difference between the two is what counts as a change. PreTranslateMessage repeats that
 * comparison after the messages it passes on, so the caption's OK follows the edits. OnOK asks
 * through OKSave, and OnSave sends the result. A delay registration shows a single delay entry in
 * place of the offset and jitter controls.
 */
#include "Distortion.h"

#include "CL.h"
#include "CommonD.h"
#include "DataD.h"
#include "DlgKeysEF.h"
#include "E1Common.h"
#include "EditFloat.h"
#include "FFT.h"
#include "Globals.h"
#include "LF.h"
#include "MainSource.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr BYTE kFromGenerator = 4;
// Entries of the jam list; an analog registration gets one more.
constexpr int kJamTypes = 5;

// Reads a four-byte field by its byte offset, so that one table can drive all entries. The copy
// avoids casting into the structure; the offset must leave four bytes inside it.
std::int32_t FieldAt(const tagDistortionStructInn& d, std::size_t offset) {
    std::int32_t v;
    std::memcpy(&v, reinterpret_cast<const BYTE*>(&d) + offset, sizeof v);
    return v;
}

void SetFieldAt(tagDistortionStructInn& d, std::size_t offset, std::int32_t v) {
    std::memcpy(reinterpret_cast<BYTE*>(&d) + offset, &v, sizeof v);
}

// "FullJitterShow" of "default.txt" beginning with 'Y' or 'y'.
[[maybe_unused]] bool FullJitterShow() {
    // Called only from the part of OnSave that is left out under Q5_DESKTOP, so that build has no
    // use for it.
    const CString ini = CDataD::thDEF_INI_FILENAME(0);
    if (!CL::FileExists(ini))
        return false;
    const CString none;
    CString value;
    CL::ReadFileString("FullJitterShow", &ini, &none, value, true);
    // A missing file or an empty value counts as no.
    return !value.IsEmpty() && (value[0] == u'Y' || value[0] == u'y');
}

} // namespace

// Limits the entry to 125..250000 and rounds it to the nearest multiple of 125: 187 gives 125, 188
// gives 250. Both limits are multiples themselves, so rounding never leaves the range.
int DistortionDelay(int entry) {
    const int limited = std::clamp(entry, 125, 250000);
    return (limited + 62) / 125 * 125;
}

// The row number is also the index into m_Static and m_pEntry, so the rows must stay in the order
// of the entry constants. The offsets are byte positions in tagDistortionStructInn and must be
// changed together with its layout.
const CDistortion::EntrySpec CDistortion::kEntrySpecs[kEntries] = {
    {3990, 1440, 5, 0, 16, true},  {3989, 1441, 2, 2, 8, false},  {3988, 1442, 6, 0, 12, false},
    {3987, 1450, 1, 2, 28, false}, {3986, 1449, 4, 3, 32, false}, {3985, 1448, 3, 2, 36, false},
    {3984, 1451, 2, 1, 40, true},  {3983, 1452, 5, 1, 44, false}, {3982, 1453, 2, 1, 48, true},
    {3981, 1496, 3, 3, 20, false},
};

IMPLEMENT_DYNAMIC(CDistortion, CBDialog)

BEGIN_MESSAGE_MAP(CDistortion, CBDialog)
    ON_WM_CLOSE()
    ON_WM_PAINT()
    ON_BN_CLICKED(CDistortion::IDC_JITTER, &CDistortion::OnCheckJitter)
    ON_CBN_SELCHANGE(CDistortion::IDC_JAM, &CDistortion::OnSelchangeJamType)
    ON_BN_CLICKED(1459, &CDistortion::OnCheckADist)
    ON_BN_CLICKED(1461, &CDistortion::OnCheckBDist)
END_MESSAGE_MAP()

CDistortion::CDistortion(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CBDialog(parent, templateId ? templateId : kDefaultTemplate, menuId, toolbarId, globals) {}

// The entries and the keypad are owned through raw pointers and freed here. After OnClose the
// entry pointers are already null, so the first call then finds nothing to do.
CDistortion::~CDistortion() {
    DestroyEntries();
    delete m_pKeys;
    if (m_pGlobals)
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
}

void CDistortion::DoDataExchange(CDataExchange* dx) {
    CBDialog::DoDataExchange(dx);
    DDX_Control(dx, int(IDC_JITTER), m_Jitter);
    for (int i = 0; i < kEntries; ++i)
        DDX_Control(dx, int(kEntrySpecs[i].overStatic), m_Static[i]);
    DDX_Control(dx, int(IDC_TITLE), m_Title);
    DDX_Control(dx, int(IDC_ANCHOR), m_Anchor);
    DDX_Control(dx, int(IDC_JAM), m_Jam);
    DDX_Control(dx, int(IDC_PORT[0]), m_Port[0]);
    DDX_Control(dx, int(IDC_PORT[1]), m_Port[1]);
}

bool CDistortion::DelayRegistration() const { return m_pGlobals->IsRegImitDelay(); }

// With bCanals 2 port 1 follows port 0, so its set-up is read from there.
int CDistortion::From(int port) const { return port == 1 && m_pGlobals->m_pHostState->bCanals == 2 ? 0 : port; }

void CDistortion::OnHelpMF() { CL::PM_ExecuteHelp(kHelpTopic); }

void CDistortion::AddPopupMenuItems() { StandardPopupMenu(int(ID_DISTORTION_WND)); }

void CDistortion::InitCommandBar(int menuId, bool withToolbar) { CBDialog::InitCommandBar(menuId, withToolbar); }

BOOL CDistortion::OnCommand(WPARAM w, LPARAM l) {
    if (LOWORD(w) == ID_HELP_BUTTON) {
        OnHelpMF();
        return TRUE;
    }
    return CBDialog::OnCommand(w, l);
}

int CDistortion::SetFormPositions() {
    CBDialog::SetFormPositions();
    // Returns early while the statics are not yet bound to windows, since their places are needed
    // below.
    if (!m_hWnd || !m_Static[kPulseAmp].m_hWnd)
        return 0;
    // One parameter group shows at a time: the sine and level statics take
    // the places of the pulse statics.
    auto place = [&](CStatic& moved, CStatic& at) {
        CRect r;
        at.GetWindowRect(&r);
        ScreenToClient(&r);
        moved.SetWindowPos(nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    };
    place(m_Static[kSinLevel], m_Static[kPulseAmp]);
    place(m_Static[kSinFreq], m_Static[kPulseFreq]);
    place(m_Static[kNoise], m_Static[kPulseAmp]);
    return 1;
}

void CDistortion::OnFileOrientation() {
    SendToMain(WM_COMMAND, ID_ROTATE_SCREEN, 0);
    SetWndSize();
    CenterControlsX();
}

// The dialog does not stay open over a stop frame: after the base handling it closes itself.
void CDistortion::OnStopFrame() {
    CBDialog::OnStopFrame();
    SendMessage(WM_CLOSE);
}

// Each window is destroyed before its object is deleted. The pointers are set to null because
// other methods test them and GetData then falls back to the applied value.
void CDistortion::DestroyEntries() {
    for (CEditFloat*& e : m_pEntry) {
        if (e && e->m_hWnd)
            e->DestroyWindow();
        delete e;
        e = nullptr;
    }
}

void CDistortion::OnClose() {
    // Tracking ends first, so that messages handled during closing no longer compare controls that
    // are being taken down.
    m_bTracking = 0;
    DestroyEntries();
    // An open keypad is closed first, as its modal loop was started from DoKeyEF of this window.
    // This path ends in CDialog::OnClose and bypasses CBDialog::OnClose.
    if (m_pKeys && m_pKeys->m_hWnd) {
        m_pKeys->SendMessage(WM_CLOSE);
        CDialog::OnClose();
        return;
    }
    CBDialog::OnClose();
}

// Takes a copy of the current state, fills the controls from it, and only then turns tracking on.
// The order matters: statics are placed before the entries are made from them, and the jam list is
// filled before SetDistData selects in it.
BOOL CDistortion::OnInitDialog() {
    CGlobals& g = *m_pGlobals;
    CMainSource& s = *g.m_pSource;
    m_Win = s.m_TwoCanalData.dist;
    // Bit 0 stands for port A being on, bit 1 for port B.
    m_bPresent = BYTE((s.m_CanalData[0].usON ? 1 : 0) | (s.m_CanalData[1].usON ? 2 : 0));
    // Kept so that OKSave can tell whether recording was started or stopped while the dialog was
    // open.
    m_bRecording = g.m_Recording;
    m_Work = tagDistortionStructInn{};
    CBDialog::OnInitDialog();
    g.LogWindow(LF_WINDOW_ENTER, kWindowNumber);
    SetWindowText(u"Искажения");
    e1::ShowCaptionOk(*this, true);
    SetFormPositions();
    m_pKeys = new (std::nothrow) CDlgKeysEF;
    CL::_CHECK_MEM(m_pKeys, kMemKeypad);
    SetEditFloatCtrl();

    const bool analog = g.IsRegAnalog();
    m_Jam.ResetContent();
    for (int i = 0; i < kJamTypes + (analog ? 1 : 0); ++i)
        m_Jam.AddString(CCommonD::thJAM_TYPE(i));
    // The list can be opened only where a jam is possible, and not in the JT or analog
    // registration.
    m_Jam.EnableWindow(s.JamIsPossible() && !g.IsRegJT() && !analog);
    SetDistData();

    const bool delay = DelayRegistration();
    for (CWnd* w : {static_cast<CWnd*>(&m_Static[kOffset]), static_cast<CWnd*>(&m_Title),
                    static_cast<CWnd*>(&m_Jitter), static_cast<CWnd*>(&m_Static[kJitterAmp]),
                    static_cast<CWnd*>(&m_Static[kJitterFreq])})
        w->ShowWindow(delay ? SW_HIDE : SW_SHOW);
    const HFONT label = g.m_pFontLabel ? HFONT(*g.m_pFontLabel) : nullptr;
    for (CWnd* w : {static_cast<CWnd*>(&m_Title), static_cast<CWnd*>(&m_Static[kDelay]),
                    static_cast<CWnd*>(&m_Anchor), static_cast<CWnd*>(&m_Jitter)})
        w->SendMessage(WM_SETFONT, WPARAM(label), TRUE);
    m_Static[kDelay].ShowWindow(delay ? SW_SHOW : SW_HIDE);
    if (m_pEntry[kDelay])
        m_pEntry[kDelay]->ShowWindow(delay ? SW_SHOW : SW_HIDE);

    bool anyBox = false;
    for (int p = 0; p < 2; ++p) {
        const tagCanalData& cd = s.m_CanalData[From(p)];
        const bool present = (m_bPresent >> p) & 1;
        m_bSavedSource[p] = cd.bIntSinc;
        // A port can take its signal from the generator only if it is present, its set-up is on,
        // bTrSinc is 0 and the mode is not 1. The other ports have their box hidden and their
        // source left alone.
        m_bCapable[p] = BYTE(present && cd.usON && cd.bTrSinc == 0 && cd.usMode != 1);
        m_Port[p].SetCheck(m_bSavedSource[p] == kFromGenerator ? BST_CHECKED : BST_UNCHECKED);
        const bool visible = present && !delay && m_bCapable[p];
        m_Port[p].ShowWindow(visible ? SW_SHOW : SW_HIDE);
        m_Port[p].EnableWindow(m_bRecording == 0 && !g.IsRegJTF());
        anyBox = anyBox || visible;
    }
    CString title = u"Ввод искажений";
    // No visible box means that no port can be switched here, and the title says so.
    if (!anyBox)
        title += u" запрещён";
    m_Title.SetWindowText(title);

    // The working sources start equal to the saved ones, and VisibleForDDS reads them, so they
    // must be set before it runs.
    m_bSource[0] = m_bSavedSource[0];
    m_bSource[1] = m_bSavedSource[1];
    VisibleJamControls();
    VisibleForDDS();
    m_bChanged = 0;
    e1::ShowCaptionOk(*this, false);
    SetBtnStopFrame();
    CenterControlsX();
    // Last step: earlier messages would be compared against half-filled controls.
    m_bTracking = 1;
    return TRUE;
}

// Builds one numeric entry per table row from the place of its static, with digits and sign taken
// from the row.
void CDistortion::SetEditFloatCtrl() {
    CFont* font = m_pGlobals->m_pFontEdit;
    for (int i = 0; i < kEntries; ++i) {
        const EntrySpec& e = kEntrySpecs[i];
        CEditFloat::SetParam(this, &m_pEntry[i], m_Static[i], e.whole, e.fraction, e.id, m_nEntryWidth, font, true,
                             e.isSigned, 0, 2);
    }
    if (m_pEntry[kDelay])
        m_pEntry[kDelay]->SetDiscretM(125);
    const bool analog = m_pGlobals->IsRegAnalog();
    for (int i : {kSinLevel, kSinFreq, kNoise})
        if (m_pEntry[i])
            m_pEntry[i]->SetEnableWindows(!analog);
}

// Shows m_Win in the controls, both on opening and after a save.
void CDistortion::SetDistData() {
    const int types = m_Jam.GetCount();
    // Item 0 is chosen if no jam is possible or the stored type lies beyond the list: with five
    // items, type 5 gives 0.
    m_Jam.SetCurSel(m_pGlobals->m_pSource->JamIsPossible() && int(m_Win.uDACType) < types ? int(m_Win.uDACType) : 0);
    m_bJitterOn = BYTE(m_Win.usJitterON != 0);
    m_Jitter.SetCheck(m_bJitterOn ? BST_CHECKED : BST_UNCHECKED);
    for (int i = 0; i < kEntries; ++i)
        if (m_pEntry[i])
            m_pEntry[i]->SetData(FieldAt(m_Win, kEntrySpecs[i].offset));
}

// Type 1 shows the three pulse entries, type 2 the two sine entries, types 3 and 4 the noise
// level. Any other selection, including none, hides them all. The groups share places, so at most
// one may be visible.
void CDistortion::VisibleJamControls() {
    const int type = m_Jam.GetCurSel();
    auto show = [&](int i, bool on) {
        m_Static[i].ShowWindow(on ? SW_SHOW : SW_HIDE);
        if (m_pEntry[i])
            m_pEntry[i]->ShowWindow(on ? SW_SHOW : SW_HIDE);
    };
    for (int i : {kPulseAmp, kPulseFreq, kPulseDur})
        show(i, type == 1);
    for (int i : {kSinLevel, kSinFreq})
        show(i, type == 2);
    show(kNoise, type == 3 || type == 4);
}

// The offset and jitter controls have a meaning only if at least one capable port takes its signal
// from the generator. Amplitude and frequency also need the jitter box ticked, and a delay
// registration hides all three entries.
void CDistortion::VisibleForDDS() {
    const bool g = (m_bCapable[0] && m_bSource[0] == kFromGenerator) || (m_bCapable[1] && m_bSource[1] == kFromGenerator);
    const bool delay = DelayRegistration();
    // A label shows with its entry.
    auto show = [&](int i, bool on) {
        m_Static[i].ShowWindow(on ? SW_SHOW : SW_HIDE);
        if (m_pEntry[i])
            m_pEntry[i]->ShowWindow(on ? SW_SHOW : SW_HIDE);
    };
    show(kOffset, g && !delay);
    m_Jitter.EnableWindow(g && !m_pGlobals->IsRegJTF());
    show(kJitterAmp, g && m_bJitterOn && !delay);
    show(kJitterFreq, g && m_bJitterOn && !delay);
}

void CDistortion::OnCheckJitter() {
    m_bJitterOn = BYTE(m_Jitter.GetCheck() == BST_CHECKED);
    VisibleForDDS();
}

void CDistortion::OnSelchangeJamType() { VisibleJamControls(); }

void CDistortion::OnCheckADist() { OnCheckPort(0); }

void CDistortion::OnCheckBDist() { OnCheckPort(1); }

void CDistortion::OnCheckPort(int port) {
    const BYTE source = m_Port[port].GetCheck() == BST_CHECKED ? kFromGenerator : 0;
    m_bSource[port] = source;
    // Both ports share one set-up here, so the other box and source follow the one just clicked.
    if (m_pGlobals->m_pHostState->bCanals == 2) {
        const int other = 1 - port;
        m_bSource[other] = source;
        m_Port[other].SetCheck(source ? BST_CHECKED : BST_UNCHECKED);
    }
    ChangeDDS();
}

void CDistortion::ChangeDDS() {
    bool any = false;
    for (int p = 0; p < 2; ++p)
        any = any || (((m_bPresent >> p) & 1) && m_bSource[p] == kFromGenerator);
    // Without a port on the generator the jitter is switched off. SetCheck sends no click
    // notification, so OnCheckJitter is called directly to update m_bJitterOn and the visible
    // entries.
    if (!any)
        m_Jitter.SetCheck(BST_UNCHECKED);
    OnCheckJitter();
}

// Collects the controls into m_Work and returns what differs: bit 0 for the parameters, bit 1 for
// a port's source, so 3 means both. Starting from m_Win keeps the fields of hidden groups at their
// applied values, and hiding a group alone is no change.
int CDistortion::GetData() {
    m_Work = m_Win;
    // An entry that does not exist gives the applied value, so it cannot appear as a change.
    auto entry = [&](int i) { return m_pEntry[i] ? m_pEntry[i]->GetData() : FieldAt(m_Win, kEntrySpecs[i].offset); };
    if (DelayRegistration()) {
        m_Work.uDelay = std::uint32_t(DistortionDelay(entry(kDelay)));
    } else {
        m_Work.usJitterON = m_bJitterOn;
        m_Work.iFreqOffset = entry(kOffset);
        // With jitter off, the amplitude and frequency keep their applied values, whatever the
        // hidden entries hold.
        if (m_bJitterOn) {
            m_Work.uJitterAmp = std::uint32_t(entry(kJitterAmp));
            m_Work.uJitterFreq = std::uint32_t(entry(kJitterFreq));
        }
        for (int p = 0; p < 2; ++p)
            if (m_bCapable[p])
                m_bSource[p] = m_Port[p].GetCheck() == BST_CHECKED ? kFromGenerator : 0;
    }
    const int type = m_Jam.GetCurSel();
    // Without a selection the stored type stays.
    if (type >= 0)
        m_Work.uDACType = std::uint32_t(type);
    if (type == 1) {
        for (int i : {kPulseAmp, kPulseFreq, kPulseDur})
            SetFieldAt(m_Work, kEntrySpecs[i].offset, entry(i));
    } else if (type == 2) {
        for (int i : {kSinLevel, kSinFreq})
            SetFieldAt(m_Work, kEntrySpecs[i].offset, entry(i));
    } else if (type == 3 || type == 4) {
        SetFieldAt(m_Work, kEntrySpecs[kNoise].offset, entry(kNoise));
    }
    int result = std::memcmp(&m_Work, &m_Win, sizeof m_Work) != 0 ? 1 : 0;
    for (int p = 0; p < 2; ++p)
        if (m_bCapable[p] && m_bSource[p] != m_bSavedSource[p])
            result |= 2;
    return result;
}

void CDistortion::TrackChanges() {
    const BYTE changed = GetData() ? 1 : 0;
    m_bChanged = changed;
    e1::ShowCaptionOk(*this, changed != 0);
}

BOOL CDistortion::PreTranslateMessage(MSG* msg) {
    // Help and keypad requests are consumed here and do not reach the base class or the change
    // tracking.
    if ((msg->message == WM_KEYDOWN && msg->wParam == VK_F1) || msg->message == WM_HELP) {
        OnHelpMF();
        return TRUE;
    }
    if (msg->message == WM_EDITFLOAT_KEYPAD) {
        DoKeyEF(reinterpret_cast<CEditFloat*>(msg->lParam));
        return TRUE;
    }
    const BOOL handled = CBDialog::PreTranslateMessage(msg);
    // Runs after the base class because handling the message may alter a control. It may also
    // close the window, hence the test of m_hWnd.
    if (m_hWnd && m_bTracking)
        TrackChanges();
    return handled;
}

// Opens the keypad for one entry. The pointer arrives in a message, so it is first matched against
// the dialog's own entries; an unknown one is ignored, as is a request while the keypad is already
// open.
void CDistortion::DoKeyEF(CEditFloat* entry) {
    if (!m_pKeys || m_pKeys->m_hWnd || !entry)
        return;
    for (int i = 0; i < kEntries; ++i) {
        if (m_pEntry[i] != entry)
            continue;
        m_pKeys->m_pEdit = entry;
        m_pKeys->m_pFont = m_pGlobals->m_pFontValue;
        m_Static[i].GetWindowText(m_pKeys->m_strTitle);
        m_pKeys->DoModal();
        // Returns at once: OnClose may have deleted the entry while the keypad was open, so it
        // must not be touched after DoModal.
        return;
    }
}

// Asks only if something differs and the recording state is the same as on opening. True means
// that OnSave has run, in which case OnOK skips the base class.
bool CDistortion::OKSave() {
    if (m_pGlobals->m_Recording == m_bRecording && GetData() != 0 && CL::_SAVE_QUESTION(m_hWnd) == IDYES) {
        OnSave();
        return true;
    }
    return false;
}

void CDistortion::OnOK() {
    if (!OKSave())
        CBDialog::OnOK();
}

// Applies source changes first, then the parameters, and records the parameters as applied only
// after the module has accepted them or when no module is open.
void CDistortion::OnSave() {
    CGlobals& g = *m_pGlobals;
    CMainSource& s = *g.m_pSource;
    GetData();
    const bool follow = g.m_pHostState->bCanals == 2;
    BYTE ports = 0;
    // One bit per port whose source changed. When port 1 follows port 0, only bit 0 can be set.
    if (m_bCapable[0] && m_bSource[0] != m_bSavedSource[0])
        ports |= 1;
    if (!follow && m_bCapable[1] && m_bSource[1] != m_bSavedSource[1])
        ports |= 2;
#ifndef Q5_DESKTOP
    if (ports) {
        m_bSavedSource[0] = m_bSource[0];
        m_bSavedSource[1] = m_bSource[1];
        s.m_CanalData[0].bIntSinc = m_bSource[0];
        if (!follow)
            s.m_CanalData[1].bIntSinc = m_bSource[1];
        s.CheckDS();
        g.UpdatePlugInOrTestSignalData(ports, 1);
        // The source was just updated, so its current usCanals replaces the value copied when the
        // dialog opened; storing m_Work later would otherwise bring the old one back.
        m_Work.usCanals = s.m_TwoCanalData.dist.usCanals;
        g.RestartErrorsTank();
        g.ClearAnalogTank();
    }
    // Has to follow the last change to m_Work, since m_Out is what goes to the module.
    if (g.m_pFFT)
        g.m_pFFT->DistortionInnToOut0(&m_Work, &m_Out, g.m_ADCRate, g.m_DistortionCoef);
    const bool changed = std::memcmp(&m_Work, &m_Win, sizeof m_Work) != 0;
    // Both frequencies and the applied settings are kept now, because m_Win is overwritten below.
    const std::uint32_t oldFreq = m_Win.uJitterFreq, newFreq = m_Work.uJitterFreq;
    const tagDistortionStructInn applied = m_Win;
    m_Win = m_Work;
    // Shows the values as stored: a delay typed as 188 now reads 250.
    SetDistData();
    if (!changed) {
        TrackChanges();
        return;
    }
    if (g.m_FTDIOpen) {
        const UINT w = FullJitterShow() ? UINT(newFreq * 16) : 0;
        if (!g.SendToFTDIThread(WM_FTDI_DISTORTION, w, reinterpret_cast<LPARAM>(&m_Out), sizeof m_Out)) {
            // Nothing reached the module: the change stays pending, to be tried again.
            m_Win = applied;
            TrackChanges();
            ::MessageBox(m_hWnd, u"Искажения не переданы в модуль.\nПовторите сохранение.", u"Искажения",
                         MB_OK | MB_ICONWARNING);
            return;
        }
    }
    // Reached only if the module took the data or is not open, so the shared settings never hold a
    // refused change.
    s.m_TwoCanalData.dist = m_Win;
    if (g.m_Recording)
        s.AddSTCD(g.m_pGeneralReg->bRegKind, false, 32);
    if (g.m_pDistortionOut)
        *g.m_pDistortionOut = m_Out;
    // The jitter control gets its own message, and only for a changed frequency.
    if (newFreq != oldFreq && g.m_pJitterControl) {
        g.m_pJitterControl->dwFrequency = newFreq;
        g.SendToFTDIThread(WM_FTDI_JITTER_CONTROL, 0, reinterpret_cast<LPARAM>(g.m_pJitterControl),
                           sizeof(tagJitterControl));
    }
    TrackChanges();
#else
    (void)ports;
    (void)s;
#endif
}

// The OK state is set again after the base class has painted, from the last tracked result.
void CDistortion::OnPaint() {
    CBDialog::OnPaint();
    e1::ShowCaptionOk(*this, m_bChanged != 0);
}
