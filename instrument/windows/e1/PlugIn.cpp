/*
 * Runs the dialog that edits the two ports' line settings: usage, mode, code, input, frame,
 * alarms, fill bits and slip. The dialog works on its own copy, m_CanalData, m_bUsage and
 * m_dwSlip, and the live source is written in OnSave. PlugInRules decides from the current
 * selections what is enabled and visible, and EnableShowControls applies that after each routed
 * command. PreTranslateMessage keeps pulling the controls into the copy and compares it with the
 * live data to show or hide the caption's OK button. OnSave copies the records to the source, lets
 * the source's checks run, sends the affected blocks to the device and reads the records back.
 */
#include "PlugIn.h"

#include "CL.h"
#include "CommonD.h"
#include "DataD.h"
#include "DlgCasBits.h"
#include "E1Common.h"
#include "ExchangeBlockRecords.h"
#include "Globals.h"
#include "LF.h"
#include "MainSource.h"
#include "MultyCheck.h"
#include "QentisMessages.h"

#include <cstring>

namespace {
using e1::kCaptionHelp;
using e1::kCaptionOk;
// Two port records of 148 bytes back to back, the block SendStructure sends. The asserts stop the
// build if the record layout shifts, since the receiver gets raw bytes.
constexpr int kBlockSize = 2 * int(sizeof(tagCanalData));
static_assert(kBlockSize == 296);
constexpr std::size_t kInsertionAt = offsetof(tagCanalData, ins);
static_assert(kInsertionAt == 20 && sizeof(tagInsertionPart) == 32);

const TCHAR* const kSensTexts[] = {u"-12дБ(КЛ)", u"-43дБ(ДЛ)"};
const TCHAR* const kPlugTexts[] = {u"Согласованно", u"Высокоомно"};
// Indexed by Combo. ComboText checks against these counts before it indexes kPlugTexts and
// kSensTexts, so the entries for those two must not exceed the length of their arrays.
constexpr int kItems[CPlugIn::kCombos] = {3, 2, 2, 2, 4, 4, 5};

// The field of a record that a combo edits.
int FieldOf(const tagCanalData& cd, CPlugIn::Combo combo) {
    // The frame combo has no case of its own and takes the default branch, here as well as in
    // SetField and ComboText; a new Combo value without a case would silently be treated as the
    // frame.
    switch (combo) {
    case CPlugIn::kMode: return cd.usMode;
    case CPlugIn::kCode: return cd.usLineCode;
    case CPlugIn::kPlug: return cd.usPlugB;
    case CPlugIn::kSens: return cd.usSens;
    case CPlugIn::kAmp: return cd.usAmp;
    case CPlugIn::kClock: return cd.bTrSinc;
    default: return cd.usCycleStr;
    }
}

// Must stay the mirror of FieldOf: SetControls loads through one and GetData stores through the
// other. Callers filter out -1 first, because the cast would turn it into 65535, or 255 for the
// clock byte.
void SetField(tagCanalData& cd, CPlugIn::Combo combo, int value) {
    switch (combo) {
    case CPlugIn::kMode: cd.usMode = WORD(value); break;
    case CPlugIn::kCode: cd.usLineCode = WORD(value); break;
    case CPlugIn::kPlug: cd.usPlugB = WORD(value); break;
    case CPlugIn::kSens: cd.usSens = WORD(value); break;
    case CPlugIn::kAmp: cd.usAmp = WORD(value); break;
    case CPlugIn::kClock: cd.bTrSinc = BYTE(value); break;
    default: cd.usCycleStr = WORD(value); break;
    }
}

// A control has no window until DoDataExchange has attached it; the test makes earlier calls do
// nothing.
void Show(CWnd& w, bool show) {
    if (w.m_hWnd)
        w.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void Enable(CWnd& w, bool enable) {
    if (w.m_hWnd)
        w.EnableWindow(enable);
}
} // namespace

// Works from its input alone and touches no window, so the rules can be followed without the
// dialog. Selections may be -1 (nothing selected): such a mode counts as not transmitting and such
// a frame as unframed.
PlugInView PlugInRules(const PlugInRulesInput& in) {
    PlugInView v{};
    const bool idle = !in.recording;
    // Blocks even the fields that other recordings leave open, such as sensitivity and alarms.
    const bool editable = !in.statRecording;
    v.usageEn = idle && !in.cable;
    // Slip applies to usages 2 and 3; below that ReadSlip returns a fixed word whatever the combo
    // shows.
    v.slipEn = idle && in.usageSel >= 2;
    for (int p = 0; p < 2; ++p) {
        PlugInPortView& o = v.port[p];
        const int m = in.mode[p], f = in.frame[p];
        const bool shown = in.shown[p];
        const bool framed = f > 0;  // no selection counts as unframed
        const bool transmitting = m == 0 || m == 2;
        const bool cas = f == 3 || f == 4;
        // Usage 2 locks the mode because OnSelchangeUsage has forced port A to mode 1; a free
        // choice here would break that pairing.
        o.modeEn = idle && !in.bothDelay && !in.cable && !in.jt && in.usageSel != 2 && editable;
        o.codeEn = idle && editable;
        o.frameEn = idle && !in.imitDelay && editable;
        // Unlike the combos above, this one stays open during a recording unless the input is the
        // analog one: cable with recording gives false, recording alone gives true.
        o.sensEn = (!in.cable || !in.recording) && editable;
        // Sensitivity 1 goes with amplification 0, which OnSensChange selects, so the combo is
        // locked to hold that value.
        o.ampEn = o.sensEn && in.sens[p] != 1;
        // In mode 2 the clock is fixed by OnModeChange and must not be edited separately.
        o.clockEn = idle && !in.jt && m != 2 && editable;
        o.fillEn = framed && transmitting && editable;
        o.alarmEn = transmitting && editable;
        o.sisaEn = framed && transmitting;
        o.abcdEn = cas && transmitting;
        o.modeShow = o.codeShow = o.frameShow = o.sensShow = o.ampShow = shown;
        o.clockShow = shown && m != 1;
        // Narrower than the enable rule above: a framed port in mode 2 has fillEn set yet its grid
        // stays hidden, while the two buttons of the next line are shown.
        o.fillShow = o.alarmShow = shown && framed && m == 0;
        o.sisaShow = o.abcdShow = shown && framed && transmitting;
        // The captions are shared by both ports, so one port that needs them is enough; hence the
        // accumulation across the loop.
        v.show1239 = v.show1239 || (shown && framed && transmitting);
        v.show1234 = v.show1234 || (shown && framed && m == 0);
    }
    v.show1366 = v.show1234;
    v.show1502 = in.usageSel == 2;
    return v;
}

BEGIN_MESSAGE_MAP(CPlugIn, CDialog)
    ON_WM_CLOSE()
    ON_WM_PAINT()
    ON_CBN_SELCHANGE(CPlugIn::IDC_USAGE, &CPlugIn::OnSelchangeUsage)
    ON_CBN_SELCHANGE(1096, &CPlugIn::OnSelchangeModeA)
    ON_CBN_SELCHANGE(1099, &CPlugIn::OnSelchangeModeB)
    ON_CBN_SELCHANGE(1220, &CPlugIn::OnSelchangeFrameA)
    ON_CBN_SELCHANGE(1222, &CPlugIn::OnSelchangeFrameB)
    ON_CBN_SELCHANGE(32816, &CPlugIn::OnSelchangeSensA)
    ON_CBN_SELCHANGE(32817, &CPlugIn::OnSelchangeSensB)
    ON_CBN_SELCHANGE(32812, &CPlugIn::OnSelchangePlugA)
    ON_CBN_SELCHANGE(32813, &CPlugIn::OnSelchangePlugB)
    ON_BN_CLICKED(1229, &CPlugIn::OnAisA)
    ON_BN_CLICKED(1235, &CPlugIn::OnAisB)
    ON_BN_CLICKED(1230, &CPlugIn::OnRaiA)
    ON_BN_CLICKED(1236, &CPlugIn::OnRaiB)
    ON_BN_CLICKED(1197, &CPlugIn::OnAbcdA)
    ON_BN_CLICKED(1198, &CPlugIn::OnAbcdB)
    ON_BN_CLICKED(1194, &CPlugIn::OnSisaA)
    ON_BN_CLICKED(1195, &CPlugIn::OnSisaB)
END_MESSAGE_MAP()

CPlugIn::CPlugIn(CWnd* parent) : CDialog(IDD, parent) {}

// m_pGlobals may still be null when the dialog was constructed but never given its globals.
CPlugIn::~CPlugIn() {
    if (m_pGlobals)
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
    // The grid windows go while their CMultyCheck objects still exist; the unique_ptr members
    // release the objects afterwards.
    for (auto& grid : m_pFill)
        if (grid && grid->m_hWnd)
            grid->DestroyWindow();
}


// Returns null for an unknown combo or an index outside its list, so the table lookups below are
// reached with valid indexes only.
const TCHAR* CPlugIn::ComboText(Combo combo, int index) {
    if (index < 0 || combo < 0 || combo >= kCombos || index >= kItems[combo])
        return nullptr;
    switch (combo) {
    case kMode: return CCommonD::thTYPE_REG(index);
    case kCode: return CCommonD::thTYPE_LCODE(index);
    case kPlug: return kPlugTexts[index];
    case kSens: return kSensTexts[index];
    case kAmp: return CDataD::thALL_RC_AMP(index);
    case kClock: return CDataD::thALL_TR_SINC(index);
    default: return CCommonD::thTYPY_CYCLE_STR(index);
    }
}

int CPlugIn::ComboCount(Combo combo) { return combo >= 0 && combo < kCombos ? kItems[combo] : 0; }

// Adds both caption buttons before the base class proceeds; OnInitDialog takes the OK one away
// again, as nothing has been changed at that point.
void CPlugIn::PreSubclassWindow() {
    ModifyStyle(WS_THICKFRAME, 0);
    ModifyStyleEx(0, kCaptionOk | kCaptionHelp);
    CDialog::PreSubclassWindow();
}

// Attaches the member objects to their windows. Until it has run, the handle tests in Show, Enable
// and EnableShowControls skip the work.
void CPlugIn::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_USAGE, m_Usage);
    DDX_Control(dx, IDC_SLIP, m_Slip);
    for (int p = 0; p < 2; ++p) {
        for (int c = 0; c < kCombos; ++c)
            DDX_Control(dx, int(kComboId[c][p]), m_Combo[c][p]);
        DDX_Control(dx, int(kAisId[p]), m_Ais[p]);
        DDX_Control(dx, int(kRaiId[p]), m_Rai[p]);
        DDX_Control(dx, int(kAbcdId[p]), m_Abcd[p]);
        DDX_Control(dx, int(kSisaId[p]), m_Sisa[p]);
        DDX_Control(dx, int(kLabelId[p]), m_Label[p]);
    }
    for (int i = 0; i < 6; ++i)
        DDX_Control(dx, int(kStatics[i]), m_Static[i]);
}

// m_pGlobals and m_CanalData must be set before the dialog opens: usage and slip are read from the
// source here, but the port records are taken as they stand.
BOOL CPlugIn::OnInitDialog() {
    CDialog::OnInitDialog();
    for (CStatic& label : m_Label)
        e1::MakeRoomForMark(*this, label);
    CGlobals& g = *m_pGlobals;
    CMainSource& s = *g.m_pSource;
    m_pGlobals->LogWindow(LF_WINDOW_ENTER, kWindowNumber);
    m_bUsage = s.m_bCanals;
    m_dwSlip = s.m_TwoCanalData.dist.uSlipRef;
    m_Slip.ResetContent();
    for (int i = 0; i < 2; ++i)
        m_Slip.AddString(CCommonD::thSLIP_TYPE(i));
    // The list position is the low word alone: 0x10000 has low word 0 and selects the first entry,
    // while a low word of 2 or more selects nothing.
    m_Slip.SetCurSel(LOWORD(m_dwSlip) < 2 ? int(LOWORD(m_dwSlip)) : -1);
    m_bRecordingAtOpen = g.m_Recording;
    m_Usage.ResetContent();
    // With these two kinds of registration just usages 0 and 1 are offered; a stored usage of 2 or
    // 3 then leaves the combo empty while m_bUsage keeps its value.
    const int usages = (g.IsRegBothDelay() || g.IsRegJT()) ? 2 : 4;
    for (int i = 0; i < usages; ++i)
        m_Usage.AddString(CDataD::thALL_CANALS_VERS(i));
    m_Usage.SetCurSel(m_bUsage < usages ? m_bUsage : -1);
    SetForCanalsVers();
    for (int p = 0; p < 2; ++p) {
        const tagCanalData& cd = m_CanalData[p];
        m_bCRC4[p] = cd.usCycleStr == 2 || cd.usCycleStr == 4;
        m_Ais[p].SetCheck(cd.cc.sAIS ? BST_CHECKED : BST_UNCHECKED);
        m_Rai[p].SetCheck(cd.cc.sRAI ? BST_CHECKED : BST_UNCHECKED);
        for (int j = 0; j < 8; ++j) {
            // The first cell is the highest bit: a fill of 0xC0 gives 1,1,0,0,0,0,0,0. GetData
            // packs the cells back in the same order.
            m_FillStates[p][j] = BYTE((cd.cc.usFill >> (7 - j)) & 1);
            m_Marks[p][j] = m_FillStates[p][j] ? u'1' : u'0';
        }
        InitCheckWindows(p);
    }
    // The lists must be filled and selected before EnableShowControls below, because the rules
    // read the selections and not the records.
    SetControls();
    m_bChanged = 0;
    ModifyStyleEx(kCaptionOk, 0);
    EnableShowControls();
    return TRUE;
}

// Usage 0 and 2 show port A, 1 shows port B, 3 shows both. Hidden ports are skipped by GetData and
// DiffersFromLive, so this also decides which records are edited.
void CPlugIn::SetForCanalsVers() {
    m_bShown[0] = m_bUsage != 1;
    m_bShown[1] = m_bUsage == 1 || m_bUsage == 3;
    Show(m_Static[4], m_bUsage == 2);
}

// Builds the port's fill grid once; a second call returns at once. The position comes from the
// port's frame combo and the shared caption, so those controls must already be attached and laid
// out.
void CPlugIn::InitCheckWindows(int port) {
    if (m_pFill[port])
        return;
    m_pFill[port] = std::make_unique<CMultyCheck>();
    CL::_CHECK_MEM(m_pFill[port].get(), kMemGrid);
    CRect frame, caption;
    m_Combo[kFrame][port].GetWindowRect(&frame);
    ScreenToClient(&frame);
    m_Static[1].GetWindowRect(&caption);
    ScreenToClient(&caption);
    CMultyCheck& grid = *m_pFill[port];
    grid.SetPreCreateParam(m_FillStates[port], POINT{frame.left + 52, caption.top}, 13, 20, 8, 8);
    grid.SetExternFont(m_pGlobals->m_pFontGrid);
    grid.SetBgColors(::GetSysColor(COLOR_WINDOW), 0x800000, ::GetSysColor(COLOR_BTNFACE));
    grid.SetTextColors(::GetSysColor(COLOR_BTNTEXT), 0x00FFFF, ::GetSysColor(COLOR_BTNTEXT));
    if (!grid.Create(u"TS", this, kFillGridId + UINT(port))) {
        ::MessageBox(m_hWnd, u"Cannot create m_pWndTS", nullptr, MB_ICONHAND);
        // A null pointer is how the other methods know there is no grid; GetData then keeps the
        // fill states loaded at the start.
        m_pFill[port].reset();
    }
}

// A value outside the list clears the selection. SetCurSel sends no CBN_SELCHANGE, so handlers
// that follow from a selection do not run by themselves.
void CPlugIn::Select(Combo combo, int port, int value) {
    CComboBox& box = m_Combo[combo][port];
    box.SetCurSel(value >= 0 && value < box.GetCount() ? value : -1);
}

void CPlugIn::SetControls() {
    for (int p = 0; p < 2; ++p)
        for (int c = 0; c < kCombos; ++c) {
            CComboBox& box = m_Combo[c][p];
            box.ResetContent();
            for (int i = 0; i < kItems[c]; ++i)
                box.AddString(ComboText(Combo(c), i));
            Select(Combo(c), p, FieldOf(m_CanalData[p], Combo(c)));
        }
}

// Gathers registration, recording and selections, asks PlugInRules and applies the answer. It
// changes no record, so it may be repeated freely.
void CPlugIn::EnableShowControls() {
    if (!m_Usage.m_hWnd)
        return;
    CGlobals& g = *m_pGlobals;
    PlugInRulesInput in;
    in.recording = g.m_Recording != 0;
    // Needs both the statistical registration and recording state 2; other recordings merely clear
    // the idle condition in the rules.
    in.statRecording = g.IsRegStat() && g.m_Recording == 2;
    in.cable = g.IsRegAnalog();
    in.bothDelay = g.IsRegBothDelay();
    in.imitDelay = g.IsRegImitDelay();
    in.jt = g.IsRegJT();
    in.usageSel = m_Usage.GetCurSel();
    for (int p = 0; p < 2; ++p) {
        in.shown[p] = m_bShown[p];
        in.mode[p] = Sel(kMode, p);
        in.frame[p] = Sel(kFrame, p);
        in.sens[p] = Sel(kSens, p);
    }
    const PlugInView v = PlugInRules(in);
    Enable(m_Usage, v.usageEn);
    Enable(m_Slip, v.slipEn);
    for (int p = 0; p < 2; ++p) {
        const PlugInPortView& o = v.port[p];
        // Holds references to the member controls, so it lives for one pass of the loop. The plug
        // combo has no flags of its own and follows the code combo.
        const struct {
            CWnd& w;
            bool en, show;
        } rows[] = {{m_Combo[kMode][p], o.modeEn, o.modeShow},   {m_Combo[kCode][p], o.codeEn, o.codeShow},
                    {m_Combo[kPlug][p], o.codeEn, o.codeShow},   {m_Combo[kFrame][p], o.frameEn, o.frameShow},
                    {m_Combo[kSens][p], o.sensEn, o.sensShow},   {m_Combo[kAmp][p], o.ampEn, o.ampShow},
                    {m_Combo[kClock][p], o.clockEn, o.clockShow}, {m_Ais[p], o.alarmEn, o.alarmShow},
                    {m_Rai[p], o.alarmEn, o.alarmShow},          {m_Sisa[p], o.sisaEn, o.sisaShow},
                    {m_Abcd[p], o.abcdEn, o.abcdShow},           {m_Label[p], true, m_bShown[p]}};
        for (const auto& r : rows) {
            Enable(r.w, r.en);
            Show(r.w, r.show);
        }
        if (CMultyCheck* grid = m_pFill[p].get()) {
            // The argument is inverted: 1 disables the cells, 0 frees them.
            grid->DisableAllCheckS(o.fillEn ? 0 : 1);
            grid->SetDisabledMarks(m_Marks[p]);
            Show(*grid, o.fillShow);
            grid->Invalidate(FALSE);
        }
    }
    Show(m_Static[2], v.show1239);
    Show(m_Static[1], v.show1234);
    Show(m_Static[0], v.show1366);
    Show(m_Static[4], v.show1502);
}

// Refreshes after the base class has run the handler, so the rules see its new selections; this
// covers handlers that do not refresh themselves, such as OnFrameChange. The handler may have
// destroyed the window, hence the test.
BOOL CPlugIn::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) {
    const BOOL handled = CDialog::OnCmdMsg(id, code, extra, handlerInfo);
    if (m_hWnd)
        EnableShowControls();
    return handled;
}

// Applies a new usage to the dialog's copy only. For example, usage 2 turns both records on,
// though SetForCanalsVers shows port A alone.
void CPlugIn::OnSelchangeUsage() {
    const int sel = m_Usage.GetCurSel();
    if (sel < 0)
        return;
    m_bUsage = BYTE(sel);
    tagCanalData& a = m_CanalData[0];
    tagCanalData& b = m_CanalData[1];
    a.usON = m_bUsage != 1;
    b.usON = m_bUsage != 0;
    // Record and combo are set together: if only the record were changed, the next GetData would
    // overwrite it with the old selection.
    if (m_bUsage == 2) {
        a.usMode = 1;
        Select(kMode, 0, 1);
    }
    // Same word as ReadSlip returns for these usages, so the comparison with the live data sees
    // one consistent value.
    if (m_bUsage < 2) {
        m_dwSlip = 0x10000;
        m_Slip.SetCurSel(0);
    }
    SetForCanalsVers();
    EnableShowControls();
    // The letter boxes are painted on the form beside their labels: the one
    // of a port no longer used goes with its label, the other one appears.
    Invalidate();
}

void CPlugIn::OnModeChange(int port) {
    // Mode 2 dictates the clock: item 2 for port 0 and item 3 for port 1.
    if (Sel(kMode, port) == 2)
        Select(kClock, port, 2 + port);
    EnableShowControls();
}

// Keeps the flag that OnSisa hands to its dialog in step with the frame; frames 2 and 4 set it.
void CPlugIn::OnFrameChange(int port) {
    const int f = Sel(kFrame, port);
    m_bCRC4[port] = f == 2 || f == 4;
}

// Sensitivity 1 forces amplification 0. Going back to sensitivity 0 selects amplification 2 when
// the plug is 1; with plug 0 the amplification stays as it is.
void CPlugIn::OnSensChange(int port) {
    const int s = Sel(kSens, port);
    if (s == 1)
        Select(kAmp, port, 0);
    else if (s == 0 && Sel(kPlug, port) == 1)
        Select(kAmp, port, 2);
    EnableShowControls();
}

// Matters at sensitivity 0 only. Plug 0 resets the amplification to 0; plug 1 replaces just a 0 by
// 2, so a chosen 3 survives.
void CPlugIn::OnPlugChange(int port) {
    if (Sel(kSens, port) == 0) {
        const int plug = Sel(kPlug, port);
        if (plug == 0)
            Select(kAmp, port, 0);
        else if (plug == 1 && Sel(kAmp, port) == 0)
            Select(kAmp, port, 2);
    }
    EnableShowControls();
}

// The two alarms exclude each other, but both may be off: clearing one does not set the other.
// SetCheck sends no click, so the handlers do not call each other.
void CPlugIn::OnAlarm(int port, bool ais) {
    CButton& clicked = ais ? m_Ais[port] : m_Rai[port];
    CButton& other = ais ? m_Rai[port] : m_Ais[port];
    if (clicked.GetCheck() == BST_CHECKED)
        other.SetCheck(BST_UNCHECKED);
}

// Edits the port's signalling bytes in the dialog's copy. The result of DoModal is not consulted:
// whatever the sub-dialog's fields hold afterwards is copied back.
void CPlugIn::OnAbcd(int port) {
    tagCycleControl& cc = m_CanalData[port].cc;
    CDlgABCD dlg;
    dlg.Fill(cc, Sel(kMode, port) == 2, *m_pGlobals);
    // Lets OnClose reach the sub-dialog while it runs. It points to a local object and must be
    // cleared as soon as DoModal returns.
    m_pSubDlg = &dlg;
    dlg.DoModal();
    m_pSubDlg = nullptr;
    SetFocus();
    std::memcpy(cc.bABCD, dlg.m_bABCD, sizeof cc.bABCD);
    // Byte 16 is shared: the high half is kept and the low half is rebuilt from the four CAS bits,
    // the first in bit 3. With 0x50 and bits 1,0,1,1 the result is 0x5B. This must follow the
    // memcpy, which overwrites the whole array.
    BYTE ts16 = BYTE(cc.bABCD[16] & 0xF0);
    for (int i = 0; i < 4; ++i)
        ts16 = BYTE(ts16 | ((dlg.m_bCAS[i] & 1) << (3 - i)));
    cc.bABCD[16] = ts16;
    cc.uThroughMask = dlg.m_uSlotMask;
    if (dlg.m_hWnd)
        dlg.DestroyWindow();
}

// Same pattern as OnAbcd: rows are copied in, edited and copied back whatever DoModal returns.
void CPlugIn::OnSisa(int port) {
    tagCycleControl& cc = m_CanalData[port].cc;
    CDlgNFAS dlg;
    dlg.m_pFont[0] = m_pGlobals->m_pFontMark;
    dlg.m_pFont[1] = m_pGlobals->m_pFontGrid;
    std::memcpy(dlg.m_usRows, cc.usSiSa, sizeof cc.usSiSa);
    dlg.m_bCRC4 = m_bCRC4[port];
    m_pSubDlg = &dlg;
    dlg.DoModal();
    m_pSubDlg = nullptr;
    std::memcpy(cc.usSiSa, dlg.m_usRows, sizeof cc.usSiSa);
    if (dlg.m_hWnd)
        dlg.DestroyWindow();
}

// A usage below 2, including no selection, gives 0x10000. Otherwise the list position becomes the
// whole word, so its high half is 0.
DWORD CPlugIn::ReadSlip() const {
    const int sel = m_Slip.GetCurSel();
    if (m_Usage.GetCurSel() < 2)
        return 0x10000;
    // No slip choice keeps the word as it was.
    return sel >= 0 ? DWORD(sel) : m_dwSlip;
}

// Copies the controls into the dialog's records. Hidden ports are left alone and an empty combo
// keeps its field, so a value that fits no list entry is not lost.
void CPlugIn::GetData() {
    for (int p = 0; p < 2; ++p) {
        if (!m_bShown[p])
            continue;
        tagCanalData& cd = m_CanalData[p];
        for (int c = 0; c < kCombos; ++c) {
            const int sel = Sel(Combo(c), p);
            if (sel >= 0)
                SetField(cd, Combo(c), sel);
        }
        cd.cc.sAIS = m_Ais[p].GetCheck() == BST_CHECKED;
        cd.cc.sRAI = m_Rai[p].GetCheck() == BST_CHECKED;
        if (m_pFill[p])
            m_pFill[p]->SaveData(m_FillStates[p]);
        WORD fill = 0;
        for (int j = 0; j < 8; ++j)
            fill = WORD(fill | ((m_FillStates[p][j] ? 1 : 0) << (7 - j)));
        cd.cc.usFill = fill;
    }
    m_dwSlip = ReadSlip();
}

// Compares the dialog's copy, not the controls, so GetData has to run first. Whole records are
// compared, which also catches edits made through the sub-dialogs.
bool CPlugIn::DiffersFromLive() const {
    const CMainSource& s = *m_pGlobals->m_pSource;
    if (m_bUsage != s.m_bCanals || m_dwSlip != s.m_TwoCanalData.dist.uSlipRef)
        return true;
    for (int p = 0; p < 2; ++p)
        if (m_bShown[p] && std::memcmp(&m_CanalData[p], &s.m_CanalData[p], sizeof(tagCanalData)) != 0)
            return true;
    return false;
}

// Swallows Enter so that it cannot trigger the dialog's default action. After other messages it
// refreshes the copy and the changed flag, so edits need no notification of their own.
BOOL CPlugIn::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return TRUE;
    if ((msg->message == WM_KEYDOWN && msg->wParam == VK_F1) || msg->message == WM_HELP) {
        CL::PM_ExecuteHelp(kHelpTopic);
        return TRUE;
    }
    const BOOL handled = CDialog::PreTranslateMessage(msg);
    // The base call may have closed the dialog; the controls are read only while their windows
    // exist.
    if (m_hWnd && m_Usage.m_hWnd) {
        GetData();
        const BYTE changed = DiffersFromLive() ? 1 : 0;
        // Repaints on a change of state only; doing it on each message would keep producing new
        // paint messages.
        if (changed != m_bChanged) {
            m_bChanged = changed;
            // The caption is drawn before the client: the button must be
            // there (or gone) before the repaint, not set inside it.
            e1::ShowCaptionOk(*this, changed != 0);
            Invalidate();
        }
    }
    return handled;
}

// Asks about saving only if the recording state is the one found at opening and something differs.
// Yes saves and leaves the dialog open; in the other cases it closes without saving.
void CPlugIn::OnOK() {
    GetData();
    if (m_pGlobals->m_Recording == m_bRecordingAtOpen && DiffersFromLive() &&
        CL::_SAVE_QUESTION(m_hWnd) == IDYES) {
        OnSave();
        // The empty message sends the loop through PreTranslateMessage once more, which recomputes
        // m_bChanged and updates the caption button.
        PostMessage(WM_NULL);
        return;
    }
    CDialog::OnOK();
}

// The order matters: what changed is determined first, then the live records are overwritten and
// checked, and only then are blocks sent, so the device gets the checked values.
void CPlugIn::OnSave() {
    CGlobals& g = *m_pGlobals;
    CMainSource& s = *g.m_pSource;
    bool structure = false;
    // Structure means a new usage, or a new mode or frame on either port; it selects the full
    // block instead of the partial update.
    if (m_bUsage != g.m_pHostState->bCanals) {
        g.m_pHostState->bCanals = m_bUsage;
        s.m_bCanals = m_bUsage;
        s.SetCanalsON();
        structure = true;
    } else {
        for (int p = 0; p < 2; ++p)
            structure = structure || m_CanalData[p].usMode != s.m_CanalData[p].usMode ||
                        m_CanalData[p].usCycleStr != s.m_CanalData[p].usCycleStr;
    }
    // Taken before the loop below overwrites the live records; afterwards old and new frames could
    // no longer be told apart. The same holds for cableInput.
    const WORD liveFrame[2] = {s.m_CanalData[0].usCycleStr, s.m_CanalData[1].usCycleStr};
    [[maybe_unused]] const bool cableInput = g.IsRegA_E() && m_CanalData[0].usPlugB != s.m_CanalData[0].usPlugB;
    BYTE mask = 0;
    for (int p = 0; p < 2; ++p) {
        // Bit 0 stands for port 0 and bit 1 for port 1: a change on the second port alone gives 2.
        if (std::memcmp(&m_CanalData[p], &s.m_CanalData[p], sizeof(tagCanalData)) != 0)
            mask = BYTE(mask | (1 << p));
        s.m_CanalData[p] = m_CanalData[p];
        // The time slots are checked only when the frame really changed, whereas CheckTransmit
        // runs for both ports on each save.
        if (s.m_CanalData[p].usCycleStr != liveFrame[p])
            s.CheckTimeSlots(p, g.IsRegDelay());
        s.CheckTransmit(p);
    }
    s.CheckDefErr();
#ifndef Q5_DESKTOP
    if (structure)
        SendStructure(g);
    else
        g.UpdatePlugInOrTestSignalData(mask, 1);
    if (cableInput) {
        g.InitAnalogADCControl();
        g.InitAnalogADC(1);
    }
#endif
    // Read only in the blocks left out of the desktop build, hence the attribute.
    [[maybe_unused]] bool slipChanged = false;
    const DWORD slip = ReadSlip();
    if (slip != s.m_TwoCanalData.dist.uSlipRef) {
        s.m_TwoCanalData.dist.uSlipRef = slip;
        // The outgoing block carries just the low word of the slip, at byte 20; it is patched here
        // so that SendControlBlocks sends the new value.
        if (g.m_pDistortionOut) {
            const WORD low = LOWORD(slip);
            std::memcpy(g.m_pDistortionOut->bytes + 20, &low, 2);
        }
        slipChanged = true;
    }
    m_dwSlip = slip;
    [[maybe_unused]] const bool rebuilt = s.CheckDS();
#ifndef Q5_DESKTOP
    // Refreshes the outgoing distortion block from the rebuilt data and so must precede
    // SendControlBlocks.
    if (rebuilt)
        g.DistortionInnToOutGL();
    // The check stands left of the || on purpose-critical ground: it runs even when structure is
    // already true. Swapping the operands would skip it, and the same goes for the two checks
    // below.
    const bool jitter = g.CheckJC() || structure;
    const bool indicators = g.CheckIndicators() || structure;
    SendControlBlocks(g, rebuilt || slipChanged, jitter, indicators);
    if (s.CheckSinMicTr() || structure)
        g.AfterSaveSinMicDyn(16);
#endif
    // Takes back the records as the source's checks left them, so that the dialog does not report
    // a difference right after saving.
    m_CanalData[0] = s.m_CanalData[0];
    m_CanalData[1] = s.m_CanalData[1];
#ifndef Q5_DESKTOP
    if (structure || slipChanged)
        g.RestartErrorsTank();
#endif
}

#ifndef Q5_DESKTOP
// Sends both port records as one block; does nothing while the device is not open.
void CPlugIn::SendStructure(CGlobals& g) {
    if (!g.m_FTDIOpen)
        return;
    const CMainSource& s = *g.m_pSource;
    BYTE block[kBlockSize];
    std::memcpy(block, &s.m_CanalData[0], sizeof(tagCanalData));
    // For usage 2 the second half is port A's record again, except for the insertion part, which
    // comes from port B. It lands at 148 + 20 = 168 and fills bytes 168 to 199 of the block.
    if (s.m_bCanals == 2) {
        std::memcpy(block + sizeof(tagCanalData), &s.m_CanalData[0], sizeof(tagCanalData));
        std::memcpy(block + sizeof(tagCanalData) + kInsertionAt, &s.m_CanalData[1].ins, sizeof(tagInsertionPart));
    } else {
        std::memcpy(block + sizeof(tagCanalData), &s.m_CanalData[1], sizeof(tagCanalData));
    }
    g.SendToFTDIThread(WM_FTDI_CANAL_DATA, 0, reinterpret_cast<LPARAM>(block), kBlockSize);
    ::Sleep(100);
}

// Sends the blocks whose flag is set, in a fixed order; a block that does not exist is skipped.
void CPlugIn::SendControlBlocks(CGlobals& g, bool distortion, bool jitter, bool indicators) {
    if (!g.m_FTDIOpen)
        return;
    if (distortion && g.m_pDistortionOut)
        g.SendToFTDIThread(WM_FTDI_DISTORTION, 0, reinterpret_cast<LPARAM>(g.m_pDistortionOut),
                           sizeof(tagDistortionStructOut));
    if (jitter && g.m_pJitterControl)
        g.SendToFTDIThread(WM_FTDI_JITTER_CONTROL, 0, reinterpret_cast<LPARAM>(g.m_pJitterControl),
                           sizeof(tagJitterControl));
    if (indicators && g.m_pIndicators)
        g.SendToFTDIThread(WM_FTDI_INDICATORS, 0, reinterpret_cast<LPARAM>(g.m_pIndicators),
                           sizeof(tagIndicatorsControl));
}
#endif

// Draws what the controls do not: the port marks, the caption button and the separators. It also
// places the usage note under port B's label.
void CPlugIn::OnPaint() {
    CPaintDC dc(this);
    e1::ShowCaptionOk(*this, m_bChanged != 0);
    for (int p = 0; p < 2; ++p)
        if (m_Label[p].m_hWnd && m_Label[p].IsWindowVisible())
            e1::PaintMarkAtLabel(dc, *this, m_Label[p], BYTE(p));
    if (m_Label[1].m_hWnd && m_Static[4].m_hWnd) {
        CRect b;
        m_Label[1].GetWindowRect(&b);
        ScreenToClient(&b);
        CRect now;
        m_Static[4].GetWindowRect(&now);
        ScreenToClient(&now);
        // Moving repaints the form: only when the note is not yet in place.
        if (now.left != b.left + 6 || now.top != b.bottom + 8)
            m_Static[4].SetWindowPos(nullptr, b.left + 6, b.bottom + 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    // Separator lines under the rows of the form.
    if (m_Static[3].m_hWnd && m_Combo[kFrame][1].m_hWnd) {
        CRect left, right;
        m_Static[3].GetWindowRect(&left);
        m_Combo[kFrame][1].GetWindowRect(&right);
        ScreenToClient(&left);
        ScreenToClient(&right);
        CPen pen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
        CPen* old = dc.SelectObject(&pen);
        for (const Combo c : {kMode, kCode, kPlug, kSens, kAmp, kClock, kFrame}) {
            CRect row;
            m_Combo[c][0].GetWindowRect(&row);
            ScreenToClient(&row);
            dc.MoveTo(left.left, row.bottom + 4);
            dc.LineTo(right.right, row.bottom + 4);
        }
        // The pen must be out of the device context before its destructor deletes it at the end of
        // the block.
        dc.SelectObject(old);
    }
}

// Ends a nested modal dialog first, because its object lives on the stack of OnAbcd or OnSisa
// below this call. Closing this way cancels without the save question that OnOK asks.
void CPlugIn::OnClose() {
    if (m_pSubDlg && m_pSubDlg->m_hWnd) {
        m_pSubDlg->SendMessage(WM_CLOSE);
    } else if (HWND active = ::GetActiveWindow(); active && active != m_hWnd) {
        // Another window in its own modal run: ask it to close, so that its
        // run ends through its cancel path before ours.
        ::SendMessage(active, WM_CLOSE, 0, 0);
    }
    CDialog::OnCancel();
}
