/*
 * Lets the user edit, for ports A and B, the test signal: its type, length and pattern bits, the
 * slots used in each direction, and inversion. OnInitDialog copies the live set-up into m_Work and
 * unpacks its 32-bit masks into byte arrays, on which the check grids are built. After a message,
 * PreTranslateMessage has GetData pack the controls back and compare a 32-byte block with the live
 * one, which decides whether the caption shows an OK button. On OK, CheckData clamps the lengths
 * and OnSave writes the block back. Edits made while a recording runs are neither compared nor
 * saved.
 */
#include "SignalDlg.h"

#include "CL.h"
#include "CommonD.h"
#include "DataD.h"
#include "DlgKeysEF.h"
#include "E1Common.h"
#include "EditFloat.h"
#include "Globals.h"
#include "LF.h"
#include "MainSource.h"
#include "MultyCheck.h"
#include "WidgetMessages.h"

#include <cstring>

namespace {
using e1::kCaptionHelp;
using e1::kCaptionOk;
constexpr int kKinds = 8;
constexpr std::size_t kBlockAt = offsetof(tagCanalData, bCarried116);
constexpr std::size_t kBlockSize = 32;
// Bytes 116 to 147, the tail of the record, are what this window compares and saves. A field added
// to tagCanalData stops the build here, before the raw compare and memcpy could cover the wrong
// bytes.
static_assert(kBlockAt == 116 && sizeof(tagCanalData) == kBlockAt + kBlockSize);

BYTE* Block(tagCanalData& cd) { return reinterpret_cast<BYTE*>(&cd) + kBlockAt; }
const BYTE* Block(const tagCanalData& cd) { return reinterpret_cast<const BYTE*>(&cd) + kBlockAt; }

// Null and not yet created windows are accepted, since a port that is off has no grids and no
// length entry.
void Show(CWnd* w, bool show) {
    if (w && w->m_hWnd)
        w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}
void Enable(CWnd* w, bool enable) {
    if (w && w->m_hWnd)
        w->EnableWindow(enable);
}

// The trailing () zeroes the array. Because of nothrow a failure gives null, which _CHECK_MEM
// receives along with a code that tells the allocations apart. DestroyWindow releases the arrays
// with delete[].
template <class T> T* Allocate(std::size_t count, int code) {
    T* p = new (std::nothrow) T[count]();
    CL::_CHECK_MEM(p, code);
    return p;
}
} // namespace

// Builds the per-slot rules: structure slots are barred in both directions, voice slots only for
// transmitting, and closed is the union of the two. With frameStructure 3 and voiceMask 0x20,
// voice holds slot 5, structure holds 0 and 16, and closed holds 0, 5 and 16.
SignalSlots SignalSlotSets(int frameStructure, UINT voiceMask) {
    SignalSlots s;
    if (frameStructure == 0)
        return s;
    for (int n = 0; n < 32; ++n)
        s.voice[n] = s.closed[n] = BYTE((voiceMask >> n) & 1);
    s.structure[0] = s.closed[0] = 1;
    // Structures 1 and 2 reserve slot 0 alone and leave 16 selectable.
    if (frameStructure > 2)
        s.structure[16] = s.closed[16] = 1;
    return s;
}

// Structure slots keep their receive value, voice slots are cleared, and the rest take the
// transmit value. If slot 5 carries voice, receive[5] becomes 0 even where transmit[5] is 1.
void SignalCopyToReceive(const SignalSlots& s, const BYTE* transmit, BYTE* receive) {
    for (int n = 0; n < 32; ++n) {
        if (s.structure[n])
            continue;
        if (!s.closed[n])
            receive[n] = transmit[n];
        if (s.voice[n])
            receive[n] = 0;
    }
}

// Unlike the copy to receive, a voice slot is left as it was here, not cleared.
void SignalCopyToTransmit(const SignalSlots& s, const BYTE* receive, BYTE* transmit) {
    for (int n = 0; n < 32; ++n)
        if (!s.structure[n] && !s.closed[n])
            transmit[n] = receive[n];
}

// A high of 0 means that the kind has no length; callers test for it before they use the range.
SignalRange SignalLengthRange(int kind) {
    if (kind == 6)
        return {17, 32};
    if (kind == 7)
        return {2, 255};
    return {0, 0};
}

// A stored length outside the range is replaced by the middle, rounded down: (17 + 32) / 2 = 24
// for kind 6, (2 + 255) / 2 = 128 for kind 7. For other kinds the stored value passes through
// unchanged.
int SignalShownLength(int kind, int stored) {
    const SignalRange r = SignalLengthRange(kind);
    if (r.high == 0)
        return stored;
    return stored >= r.low && stored <= r.high ? stored : (r.low + r.high) / 2;
}

BEGIN_MESSAGE_MAP(CSignalDlg, CDialog)
    ON_WM_CLOSE()
    ON_WM_PAINT()
    ON_CBN_SELCHANGE(1086, &CSignalDlg::OnKindA)
    ON_CBN_SELCHANGE(1092, &CSignalDlg::OnKindB)
    ON_EN_CHANGE(1039, &CSignalDlg::OnChangeEditA)
    ON_EN_CHANGE(1040, &CSignalDlg::OnChangeEditB)
    ON_BN_CLICKED(1294, &CSignalDlg::OnToRcA)
    ON_BN_CLICKED(1306, &CSignalDlg::OnToRcB)
    ON_BN_CLICKED(1292, &CSignalDlg::OnToTrA)
    ON_BN_CLICKED(1304, &CSignalDlg::OnToTrB)
END_MESSAGE_MAP()

CSignalDlg::CSignalDlg(CWnd* parent) : CDialog(IDD, parent) {
    // An icon from LoadIcon is shared, so it needs no release.
    m_hIcon = ::LoadIcon(::GetModuleHandle(nullptr), MAKEINTRESOURCE(359));
}

CSignalDlg::~CSignalDlg() {
    // Called from the destructor, this resolves to the class's own DestroyWindow, which frees the
    // grids, entries and byte arrays while the members still exist.
    if (m_hWnd)
        DestroyWindow();
}

bool CSignalDlg::Recording() const { return m_pGlobals->m_Recording != 0; }
bool CSignalDlg::Delay() const { return m_pGlobals->IsRegDelay(); }
bool CSignalDlg::Mtj() const { return m_pGlobals->IsRegMTJ(); }

// The list wins over the working copy, because a new choice reaches usMPType only at the next
// GetData. A port that is off has an unfilled list, GetCurSel gives -1, and the working copy
// answers instead.
int CSignalDlg::Kind(int port) const {
    const int sel = m_Kind[port].m_hWnd ? m_Kind[port].GetCurSel() : -1;
    return sel >= 0 ? sel : m_Work[port].usMPType;
}

// Tests the entry's own style bit, which does not depend on whether the dialog itself is on screen
// yet.
bool CSignalDlg::EntryShown(int port) const {
    return m_pEdit[port] && m_pEdit[port]->m_hWnd && (m_pEdit[port]->GetStyle() & WS_VISIBLE);
}

void CSignalDlg::PreSubclassWindow() {
    ModifyStyle(0x40000, 0);
    ModifyStyleEx(0, kCaptionOk | kCaptionHelp);
    CDialog::PreSubclassWindow();
}

// Only binds the template's controls. Values are moved by OnInitDialog and GetData, and the grids
// and length entries are created at run time.
void CSignalDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_USAGE_NOTE, m_UsageNote);
    for (int p = 0; p < 2; ++p) {
        DDX_Control(dx, int(kLabelId[p]), m_Label[p]);
        DDX_Control(dx, int(kTrInvId[p]), m_TrInv[p]);
        DDX_Control(dx, int(kRcInvId[p]), m_RcInv[p]);
        DDX_Control(dx, int(kToTrId[p]), m_ToTr[p]);
        DDX_Control(dx, int(kToRcId[p]), m_ToRc[p]);
        DDX_Control(dx, int(kLenCaptionId[p]), m_LenCaption[p]);
        DDX_Control(dx, int(kStateId[p]), m_State[p]);
        DDX_Control(dx, int(kKindId[p]), m_Kind[p]);
        DDX_Control(dx, int(kRcAnchorId[p]), m_RcAnchor[p]);
        DDX_Control(dx, int(kCaption1Id[p]), m_Caption1[p]);
        DDX_Control(dx, int(kCaption2Id[p]), m_Caption2[p]);
        DDX_Control(dx, int(kNoteId[p]), m_Note[p]);
    }
}

BOOL CSignalDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Done before InitCheckWnd, which measures the label to place the slot grids.
    for (CStatic& label : m_Label)
        e1::MakeRoomForMark(*this, label);
    CGlobals& g = *m_pGlobals;
    CMainSource& s = *g.m_pSource;
    m_pGlobals->LogWindow(LF_WINDOW_ENTER, kWindowNumber);
    SetWindowText(u"ПСП");
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    UINT* voice = nullptr;
    s.GetTwoTS_TR(&voice, 0, true);
    for (int p = 0; p < 2; ++p) {
        const tagCanalData& live = s.m_CanalData[p];
        m_bOn[p] = BYTE(live.usON & 0xFF);
        if (p == 1 && g.m_pHostState->bCanals == 2)
            m_bOn[p] = 0;  // B follows A and is not edited here
        // A port that is off gets no arrays, entry or grids, so later code must test m_bOn or the
        // pointers.
        if (!m_bOn[p])
            continue;
        m_Work[p] = live;
        m_bTransmitting[p] = live.usMode != 1;
        m_bUnframed[p] = live.usCycleStr == 0;
        // Without a voice table the mask is 0 and only the structure slots are barred.
        m_Slots[p] = SignalSlotSets(live.usCycleStr, voice ? voice[p] : 0);
    }
    m_pKeys = new (std::nothrow) CDlgKeysEF;
    CL::_CHECK_MEM(m_pKeys, kMemBase + 1);
    for (int p = 0; p < 2; ++p) {
        if (!m_bOn[p])
            continue;
        tagCanalData& w = m_Work[p];
        // The arrays must exist and be filled before InitCheckWnd, which hands their addresses to
        // the grids.
        m_pTrBytes[p] = Allocate<BYTE>(32, kMemBase + 2);
        m_pRcBytes[p] = Allocate<BYTE>(32, kMemBase + 3);
        CL::PM_Code32ToBytes(w.uMPTrTS, m_pTrBytes[p], 32);
        CL::PM_Code32ToBytes(w.uMPRcTS, m_pRcBytes[p], 32);
        m_Kind[p].ResetContent();
        for (int k = 0; k < kKinds; ++k)
            m_Kind[p].AddString(CDataD::thALL_MP_TYPE(k));
        // A type with no list entry would leave the list without a selection, so the working copy
        // falls back to 0; the live set-up is not touched.
        if (w.usMPType >= kKinds)
            w.usMPType = 0;
        m_Kind[p].SetCurSel(w.usMPType);
        m_RcInv[p].SetCheck(w.sMPRcInv ? BST_CHECKED : BST_UNCHECKED);
        m_TrInv[p].SetCheck(w.sMPTrInv ? BST_CHECKED : BST_UNCHECKED);
        m_pMPBytes[p] = Allocate<BYTE>(32, kMemBase + 4);
        CL::PM_Code32ToBytes(w.uMPPattern, m_pMPBytes[p], 32);
        const int shown = SignalShownLength(w.usMPType, w.usMPBits);
        CEditFloat::SetParamL(this, &m_pEdit[p], m_LenCaption[p], 3, 0, kEditId + UINT(p), 0, g.m_pFontEdit, true,
                              false, 4);
        if (m_pEdit[p])
            m_pEdit[p]->SetValueP(UINT(shown));
        FrControlsForTEST(p);
        InitCheckWnd(p);
    }
    // Runs for both ports, since a port that is off still needs its controls hidden and its state
    // text set.
    for (int p = 0; p < 2; ++p) {
        SetWindowMP(p);
        CString state;
        if (!m_bOn[p])
            state = u"Выключен";
        else if (s.m_CanalData[p].usMode <= 2)
            state = CCommonD::thTR_REG(s.m_CanalData[p].usMode);
        // With m_bCanals at 2, B shows no state at all, not even "Выключен".
        if (p == 1 && s.m_bCanals == 2)
            state.Empty();
        m_State[p].SetWindowText(state);
    }
    EnableControls();
    m_bChanged = 0;
    e1::ShowCaptionOk(*this, false);
    return TRUE;
}

// Creates the grids a port still lacks and loads the slot grids from the byte arrays. Both slot
// grids share one height, taken from the label; the anchor gives only the horizontal place of the
// receive grid.
void CSignalDlg::InitCheckWnd(int port) {
    CRect label, anchor, kind;
    m_Label[port].GetWindowRect(&label);
    ScreenToClient(&label);
    m_RcAnchor[port].GetWindowRect(&anchor);
    ScreenToClient(&anchor);
    m_Kind[port].GetWindowRect(&kind);
    ScreenToClient(&kind);
    CFont* font = m_pGlobals->m_pFontMain;
    const UINT flags = CCheckMWnd::kButtonsRight | CCheckMWnd::kNoOkCancel | CCheckMWnd::kNumbered;
    auto slotGrid = [&](CCheckMWnd*& grid, BYTE* bytes, int x, int code, UINT id, const TCHAR* failure) {
        if (grid)
            return;
        grid = new (std::nothrow) CCheckMWnd(bytes, POINT{x, label.bottom + 12}, 32, 8, flags);
        CL::_CHECK_MEM(grid, code);
        grid->SetBgColors(::GetSysColor(COLOR_WINDOW), 0x800000, ::GetSysColor(COLOR_BTNFACE));
        grid->SetTextColors(::GetSysColor(COLOR_BTNTEXT), 0x00FFFF, ::GetSysColor(COLOR_GRAYTEXT));
        grid->SetCheckSize(17, 18);
        grid->SetExternFont(font);
        if (!grid->Create(u"TS", this, id)) {
            ::MessageBox(m_hWnd, failure, nullptr, MB_ICONHAND);
            // A grid whose window failed is dropped to null, so that the null tests elsewhere are
            // enough to skip it.
            delete grid;
            grid = nullptr;
        }
    };
    // A port that does not transmit gets no transmit grid, which is why the copying methods check
    // for both grids.
    if (m_bTransmitting[port]) {
        slotGrid(m_pTrGrid[port], m_pTrBytes[port], label.left + 76, kMemBase + 5, kTrGridId + UINT(port),
                 u"Cannot create WndTS");
        if (m_pTrGrid[port]) {
            m_pTrGrid[port]->DisableCheckS(m_Slots[port].closed.data());
            if (m_bUnframed[port])
                m_pTrGrid[port]->SetChecksActive(0);
        }
    }
    slotGrid(m_pRcGrid[port], m_pRcBytes[port], anchor.left + 76, kMemBase + 6, kRcGridId + UINT(port),
             u"Cannot create WndTSR");
    if (m_pRcGrid[port]) {
        // Only structure slots are barred here, so a voice slot can still be chosen for receiving.
        m_pRcGrid[port]->DisableCheckS(m_Slots[port].structure.data());
        if (m_bUnframed[port])
            m_pRcGrid[port]->SetChecksActive(0);
    }
    if (!m_pMPGrid[port]) {
        CCheckMWnd*& grid = m_pMPGrid[port];
        grid = new (std::nothrow) CCheckMWnd(m_pMPBytes[port], POINT{192, kind.bottom + 8}, 32, 16,
                                             CCheckMWnd::kButtonsRight | CCheckMWnd::kNoOkCancel);
        CL::_CHECK_MEM(grid, kMemBase + 7);
        grid->SetCheckSize(17, 18);
        grid->SetTextColors(::GetSysColor(COLOR_BTNTEXT), 0x008000, ::GetSysColor(COLOR_GRAYTEXT));
        grid->SetBgColors(::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_BTNFACE));
        grid->SetExternFont(font);
        if (!grid->Create(u"MP", this, kPatternGridId + UINT(port))) {
            ::MessageBox(m_hWnd, u"Cannot create WndMP", nullptr, MB_ICONHAND);
            delete grid;
            grid = nullptr;
        }
    }
    // The pattern grid is left out because its visibility depends on the kind and is settled by
    // SetWindowMP.
    for (CCheckMWnd* grid : {m_pTrGrid[port], m_pRcGrid[port]})
        if (grid) {
            grid->ShowWindow(SW_SHOW);
            grid->SetChecks();
        }
}

// Only kinds 6 and 7 have a length: a bit count of 17 to 32, or a repeat count of 2 to 255. For
// other kinds the entry is hidden and keeps its previous limits.
void CSignalDlg::FrControlsForTEST(int port) {
    const int kind = Kind(port);
    const bool shown = m_bOn[port] && (kind == 6 || kind == 7);
    if (m_pEdit[port]) {
        Show(m_pEdit[port], shown);
        const SignalRange r = SignalLengthRange(kind);
        if (r.high)
            m_pEdit[port]->SetMinMaxP(UINT(r.low), UINT(r.high));
    }
    Show(&m_LenCaption[port], shown);
    m_LenCaption[port].SetWindowText(kind == 6 ? u"Число бит" : u"Повторов");
}

// Adapts the port to its current kind. FrControlsForTEST goes first so that the entry has the new
// limits before a value is written to it. If the entry reads 200 under kind 6, it becomes 24 and
// pattern cells 24 to 31 are disabled.
void CSignalDlg::SetWindowMP(int port) {
    const int kind = Kind(port);
    const bool shown = m_bOn[port] && (kind == 6 || kind == 7);
    Show(m_pMPGrid[port], shown);
    FrControlsForTEST(port);
    if (shown && m_pEdit[port]) {
        const int value = SignalShownLength(kind, int(m_pEdit[port]->GetValueP()));
        m_pEdit[port]->SetValueP(UINT(value));
        // Kind 7 uses all 32 cells, captioned as two sequences; its length counts repeats and does
        // not limit the cells.
        EnableMPCheckS(port, kind == 6 ? unsigned(value) : 32u);
    }
    Show(&m_Caption1[port], shown);
    Show(&m_Caption2[port], shown);
    if (kind == 6) {
        m_Caption1[port].SetWindowText(u" Посл");
        m_Caption2[port].SetWindowText(u"  бит");
    } else if (kind == 7) {
        m_Caption1[port].SetWindowText(u"Посл1");
        m_Caption2[port].SetWindowText(u"Посл2");
    }
}

// Cells from count upwards are disabled: 20 leaves cells 0 to 19 usable, and 32 or more leaves
// them all usable.
void CSignalDlg::EnableMPCheckS(int port, unsigned count) {
    if (!m_pMPGrid[port])
        return;
    BYTE disabled[32];
    for (unsigned i = 0; i < 32; ++i)
        disabled[i] = BYTE(i >= count);
    m_pMPGrid[port]->DisableCheckS(disabled);
    m_pMPGrid[port]->Invalidate(FALSE);
}

// Only under kind 6 does the length decide how many cells count. The value is taken as it stands
// while being typed; clamping waits for CheckData.
void CSignalDlg::ChangeEditFr(int port) {
    if (Kind(port) == 6 && m_pMPGrid[port] && m_pEdit[port])
        EnableMPCheckS(port, m_pEdit[port]->GetValueP());
}

// Recording disables editing on both ports. Delay mode also fixes kind, length and pattern, while
// Mtj mode fixes only the kind; in both the slot grids stay usable.
void CSignalDlg::EnableControls() {
    const bool idle = !Recording();
    for (int p = 0; p < 2; ++p) {
        const bool on = m_bOn[p] != 0;
        const bool framed = !m_bUnframed[p];
        const bool tr = m_bTransmitting[p] != 0;
        Show(&m_TrInv[p], on && tr && !Delay());
        Enable(&m_TrInv[p], idle);
        Show(&m_RcInv[p], on && !Delay());
        Enable(&m_RcInv[p], idle);
        Show(&m_ToTr[p], false);
        Enable(&m_ToTr[p], idle && framed && tr);
        Show(&m_ToRc[p], on && tr && !Delay() && !Mtj());
        Enable(&m_ToRc[p], idle && framed && tr);
        for (CWnd* w : {static_cast<CWnd*>(&m_Kind[p]), static_cast<CWnd*>(&m_Note[p]),
                        static_cast<CWnd*>(&m_RcAnchor[p])})
            Show(w, on);
        Enable(&m_Kind[p], idle && !Delay() && !Mtj());
        if (on) {
            Enable(m_pEdit[p], idle && !Delay());
            Enable(m_pMPGrid[p], idle && !Delay());
            Enable(m_pTrGrid[p], idle);
            Enable(m_pRcGrid[p], idle);
        }
    }
    Show(&m_UsageNote, m_pGlobals->m_pSource->m_bCanals == 2);
}

void CSignalDlg::BtnToRc(int port) {
    if (!m_pTrGrid[port] || !m_pRcGrid[port])
        return;
    // The array may lag behind the checks on screen, so it is refreshed before the copy; SetChecks
    // then brings the result to the other grid.
    m_pTrGrid[port]->SaveData();
    SignalCopyToReceive(m_Slots[port], m_pTrBytes[port], m_pRcBytes[port]);
    m_pRcGrid[port]->SetChecks();
}

void CSignalDlg::BtnToTr(int port) {
    if (!m_pTrGrid[port] || !m_pRcGrid[port])
        return;
    m_pRcGrid[port]->SaveData();
    SignalCopyToTransmit(m_Slots[port], m_pRcBytes[port], m_pTrBytes[port]);
    m_pTrGrid[port]->SetChecks();
}

BOOL CSignalDlg::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    // In these modes both directions use the same slots: a command from one grid copies all 32 of
    // its bytes to the other.
    if (Delay() || Mtj()) {
        for (int p = 0; p < 2; ++p) {
            if (!m_pTrGrid[p] || !m_pRcGrid[p])
                continue;
            if (id == kRcGridId + UINT(p)) {
                m_pRcGrid[p]->SaveData();
                std::memcpy(m_pTrBytes[p], m_pRcBytes[p], 32);
                m_pTrGrid[p]->SetChecks();
            } else if (id == kTrGridId + UINT(p)) {
                m_pTrGrid[p]->SaveData();
                std::memcpy(m_pRcBytes[p], m_pTrBytes[p], 32);
                m_pRcGrid[p]->SetChecks();
            }
        }
    }
    return CDialog::OnCommand(w, l);
}

// Refreshes the working copy from the controls and returns true when no port that is on differs
// from the live set-up, so false means there is something to save.
bool CSignalDlg::GetData() {
    const CMainSource& s = *m_pGlobals->m_pSource;
    for (int p = 0; p < 2; ++p) {
        if (!m_bOn[p])
            continue;
        tagCanalData& w = m_Work[p];
        const int sel = m_Kind[p].GetCurSel();
        if (sel >= 0)
            w.usMPType = WORD(sel & 0xFF);
        // A hidden entry is not read, so that under a kind without a length its value cannot
        // replace the stored one and pass for a change.
        if (EntryShown(p))
            w.usMPBits = WORD(m_pEdit[p]->GetValueP());
        w.sMPRcInv = m_RcInv[p].GetCheck() == BST_CHECKED;
        w.sMPTrInv = m_TrInv[p].GetCheck() == BST_CHECKED;
        if (m_pRcGrid[p]) {
            m_pRcGrid[p]->SaveData();
            w.uMPRcTS = CL::PM_BytesToCode32(m_pRcBytes[p], 32);
        }
        if (m_pTrGrid[p]) {
            m_pTrGrid[p]->SaveData();
            w.uMPTrTS = CL::PM_BytesToCode32(m_pTrBytes[p], 32);
        }
        if (m_pMPGrid[p]) {
            m_pMPGrid[p]->SaveData();
            w.uMPPattern = CL::PM_BytesToCode32(m_pMPBytes[p], 32);
        }
        if (!CL::PMCompareBytes(Block(w), Block(s.m_CanalData[p]), int(kBlockSize)))
            return false;
    }
    return true;
}

// Clamps to the nearest limit, not to the middle as SignalShownLength does: under kind 6, 12
// becomes 17 and 40 becomes 32. Returns false if anything was corrected, which tells OnSave to
// refresh the entries. Needs GetData first, since the kind is read from the working copy.
bool CSignalDlg::CheckData() {
    bool valid = true;
    for (int p = 0; p < 2; ++p) {
        const int kind = m_Work[p].usMPType;
        if (!m_bOn[p] || (kind != 6 && kind != 7))
            continue;
        const SignalRange r = SignalLengthRange(kind);
        const int value = EntryShown(p) ? int(m_pEdit[p]->GetValueP()) : int(m_Work[p].usMPBits);
        if (value < r.low || value > r.high) {
            m_Work[p].usMPBits = WORD(value < r.low ? r.low : r.high);
            valid = false;
        }
    }
    return valid;
}

void CSignalDlg::OnSave(bool valid) {
    CGlobals& g = *m_pGlobals;
    CMainSource& s = *g.m_pSource;
    BYTE mask = 0;
    for (int p = 0; p < 2; ++p) {
        if (!m_bOn[p])
            continue;
        // The comparison must precede the memcpy, after which the blocks are equal. Bit 0 stands
        // for A and bit 1 for B, so 3 means both changed.
        if (!CL::PMCompareBytes(Block(m_Work[p]), Block(s.m_CanalData[p]), int(kBlockSize)))
            mask = BYTE(mask | (1 << p));
        // Only this window's block is written; the rest of m_Work dates from the opening and would
        // overwrite newer live values.
        std::memcpy(Block(s.m_CanalData[p]), Block(m_Work[p]), kBlockSize);
        if (!valid && m_pEdit[p]) {
            m_pEdit[p]->SetValueP(m_Work[p].usMPBits);
            EnableMPCheckS(p, m_Work[p].usMPType == 6 ? m_Work[p].usMPBits : 32u);
        }
    }
    // The mask can be 0 here: with 17 live and 12 entered, clamping restores 17 and nothing
    // differs. CheckDefErr is then skipped, while the update below still gets the empty mask.
    if (mask)
        s.CheckDefErr();
#ifndef Q5_DESKTOP
    g.UpdatePlugInOrTestSignalData(mask, 2);
#endif
}

// Each port that is on needs at least one slot in both directions. It reads the working copy, so a
// port without a transmit grid is judged by the mask loaded at opening.
bool CSignalDlg::CheckRegDelay() const {
    for (int p = 0; p < 2; ++p)
        if (m_bOn[p] && (m_Work[p].uMPTrTS == 0 || m_Work[p].uMPRcTS == 0))
            return false;
    return true;
}

BOOL CSignalDlg::PreTranslateMessage(MSG* msg) {
    if ((msg->message == WM_KEYDOWN && msg->wParam == VK_F1) || msg->message == WM_HELP) {
        CL::PM_ExecuteHelp(kHelpTopic);
        return TRUE;
    }
    if (msg->message == WM_EDITFLOAT_KEYPAD) {
        DoKeyEF(reinterpret_cast<CEditFloat*>(msg->lParam));
        return TRUE;
    }
    // Enter is swallowed so that it cannot trigger the default button and with it OnOK.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return TRUE;
    const BOOL handled = CDialog::PreTranslateMessage(msg);
    // Compared after the base class has handled the message, so that the controls already hold
    // their new state. That handling may also have closed the window, hence the handle test.
    if (m_hWnd && !Recording()) {
        const BYTE changed = GetData() ? 0 : 1;
        if (changed != m_bChanged) {
            m_bChanged = changed;
            // The caption is drawn before the client: the button must be
            // there (or gone) before the repaint, not set inside it.
            e1::ShowCaptionOk(*this, changed != 0);
            Invalidate(TRUE);
        }
    }
    return handled;
}

void CSignalDlg::DoKeyEF(CEditFloat* entry) {
    if (!m_pKeys || m_pKeys->m_hWnd || !entry)
        return;
    const int port = entry == m_pEdit[1] ? 1 : 0;
    // Any entry other than B's was taken as A's above; this rejects one that belongs to neither
    // port.
    if (entry != m_pEdit[port])
        return;
    m_pKeys->m_pEdit = entry;
    m_pKeys->m_pFont = m_pGlobals->m_pFontValue;
    m_LenCaption[port].GetWindowText(m_pKeys->m_strTitle);
    m_pKeys->DoModal();
}

// After a save the window stays open. With nothing to save, or when the question is not answered
// with yes, it closes and the edits are dropped.
void CSignalDlg::OnOK() {
    bool applied = false;
    if (!Recording() && !GetData() && CL::_SAVE_QUESTION(m_hWnd) == IDYES) {
        OnSave(CheckData());
        // An empty message makes PreTranslateMessage compare again, so the OK button goes once
        // nothing differs.
        PostMessage(WM_NULL);
        applied = true;
    }
    // This is only a warning: it neither undoes a save nor keeps the window open.
    if ((Delay() || Mtj()) && !CheckRegDelay()) {
        CString title;
        if (CWnd* main = AfxGetMainWnd())
            main->GetWindowText(title);
        ::MessageBox(m_hWnd, kDelayWarning, title, MB_ICONHAND);
    }
    if (!applied)
        CDialog::OnOK();
}

void CSignalDlg::OnPaint() {
    CPaintDC dc(this);
    e1::ShowCaptionOk(*this, m_bChanged != 0);
    for (int p = 0; p < 2; ++p)
        e1::PaintMarkAtLabel(dc, *this, m_Label[p], BYTE(p));
}

// Closing this way drops unsaved edits without asking. An open keypad is closed first, by
// SendMessage, so that it has handled the request before the dialog ends.
void CSignalDlg::OnClose() {
    if (m_pKeys && m_pKeys->m_hWnd)
        m_pKeys->SendMessage(WM_CLOSE);
    CDialog::OnCancel();
    m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
}

// Order matters: the keypad refers to an entry and goes first, the grids go before the byte arrays
// they were built on, and the dialog's own window goes last. Pointers are set to null, so a second
// call finds nothing to free.
BOOL CSignalDlg::DestroyWindow() {
    if (m_pKeys) {
        if (m_pKeys->m_hWnd)
            m_pKeys->DestroyWindow();
        delete m_pKeys;
        m_pKeys = nullptr;
    }
    for (int p = 0; p < 2; ++p) {
        for (CCheckMWnd** grid : {&m_pTrGrid[p], &m_pRcGrid[p], &m_pMPGrid[p]}) {
            if (*grid && (*grid)->m_hWnd)
                (*grid)->DestroyWindow();
            delete *grid;
            *grid = nullptr;
        }
        if (m_pEdit[p] && m_pEdit[p]->m_hWnd)
            m_pEdit[p]->DestroyWindow();
        delete m_pEdit[p];
        m_pEdit[p] = nullptr;
        for (BYTE** bytes : {&m_pTrBytes[p], &m_pRcBytes[p], &m_pMPBytes[p]}) {
            delete[] *bytes;
            *bytes = nullptr;
        }
    }
    return CDialog::DestroyWindow();
}
