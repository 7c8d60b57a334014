/*
 * Dialog that sets which defects and bit errors are inserted on the two ports, and the register
 * indicator choice. Opening copies the live records into m_Sent and m_Work; the controls then edit
 * m_Work, partly through GetTrErrTMPData, which reads the grids. TrackChanges copies m_Work over
 * m_Sent and compares it with the live records to drive the change mark in the caption.
 * DoneAndSave works out what differs, informs the device thread when the device is open, and then
 * makes m_Sent the live record. The grids must be read before TrackChanges, or their latest edits
 * are missed.
 */
#include "SendErrors.h"

#include "CL.h"
#include "CommonD.h"
#include "E1Common.h"
#include "E1Data.h"
#include "Globals.h"
#include "LF.h"
#include "MainSource.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kMantissas = 9, kExponents = 8, kDurations = 8;
// Bit n of a mask stands for item n of ExponentItems, so 0xFC clears bits 0 and 1 and drops E-1
// and E-2.
constexpr WORD kAll = 0xFF;
constexpr WORD kFromE3 = 0xFC;  // E-3 .. E-8
constexpr WORD kE7E8 = 0xC0;
// Per line: the exponents allowed with "1", with "2" and "5", and with the
// other mantissas.
constexpr WORD kRatioRows[CSendErrors::kLines][3] = {
    {kAll, kE7E8, 0}, {kFromE3, kFromE3, 0}, {kAll, kAll, 0}, {kAll, kAll, 0}, {kAll, kAll, 0x01}, {kAll, kAll, 0x01}};

const CString* MantissaItems() {
    static const CString items[kMantissas] = {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"};
    return items;
}
const CString* ExponentItems() {
    static const CString items[kExponents] = {u"E-1", u"E-2", u"E-3", u"E-4", u"E-5", u"E-6", u"E-7", u"E-8"};
    return items;
}

// Byte pair of a ratio: item indices + 1, a type not inserted stores (1, 3).
constexpr BYTE kOffPair[2] = {1, 3};
} // namespace

// Codes 0 and 9 are offered whatever the arguments; 1 to 7 depend on the frame structure and 8 on
// a pattern. A structure outside 0..4 adds no defects and no error types, so with a pattern its
// list is 0, 8, 9.
InsertionOffer InsertionOffers(int frameStructure, bool pattern) {
    InsertionOffer o;
    o.defects.push_back(0);
    const bool known = frameStructure >= 0 && frameStructure <= 4;
    for (int d = 1; d <= 7; ++d)
        if (known && E1Data::DefectExists(d, std::uint8_t(frameStructure)))
            o.defects.push_back(d);
    if (pattern)
        o.defects.push_back(8);
    o.defects.push_back(9);
    for (int i = 0; i < CSendErrors::kLines && known; ++i)
        if (E1Data::_ErrorsByType(i, std::uint8_t(frameStructure), pattern ? 1 : 0))
            o.errorTypes = WORD(o.errorTypes | (1u << i));
    return o;
}

WORD InsertionRatioMask(int line, int mantissa) {
    if (line < 0 || line >= CSendErrors::kLines || mantissa < 0 || mantissa >= kMantissas)
        return 0;
    const int column = mantissa == 0 ? 0 : (mantissa == 1 || mantissa == 4) ? 1 : 2;
    return kRatioRows[line][column];
}

IMPLEMENT_DYNAMIC(CSendErrors, CBDialog)

BEGIN_MESSAGE_MAP(CSendErrors, CBDialog)
    ON_WM_PAINT()
    ON_CBN_SELCHANGE(1081, &CSendErrors::OnSelchangeComboDefect)
    ON_CBN_SELCHANGE(1082, &CSendErrors::OnSelchangeComboDefect)
    ON_CBN_SELCHANGE(CSendErrors::IDC_ERR_MODE, &CSendErrors::OnSelchangeComboErr)
    ON_CBN_SELCHANGE(CSendErrors::IDC_IND, &CSendErrors::OnSelchangeComboRegInd)
    ON_CBN_SELCHANGE(CSendErrors::IDC_TIME_DEFECT, &CSendErrors::OnSelchangeTime)
    ON_CBN_SELCHANGE(CSendErrors::IDC_TIME_ERR, &CSendErrors::OnSelchangeTime)
END_MESSAGE_MAP()

CSendErrors::CSendErrors(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CBDialog(parent, templateId ? templateId : kDefaultTemplate, menuId, toolbarId, globals) {}

CSendErrors::~CSendErrors() {
    if (m_pGlobals)
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
}


// The line labels are allocated in InitCombo and owned here, so they go before the base class
// destroys the parent window. The loop variable is a reference so that the null reaches the
// member, and InitCombo can then create the labels again.
BOOL CSendErrors::DestroyWindow() {
    for (CStatic*& label : m_pLineLabel) {
        if (label && label->m_hWnd)
            label->DestroyWindow();
        delete label;
        label = nullptr;
    }
    return CBDialog::DestroyWindow();
}

void CSendErrors::DoDataExchange(CDataExchange* dx) {
    CBDialog::DoDataExchange(dx);
    DDX_Control(dx, int(IDC_LABEL[0]), m_Label[0]);
    DDX_Control(dx, int(IDC_LABEL[1]), m_Label[1]);
    DDX_Control(dx, int(IDC_IND_CAPTION), m_IndCaption);
    DDX_Control(dx, int(IDC_ERR_MODE), m_ErrMode);
    DDX_Control(dx, int(IDC_IND), m_Ind);
    for (int i = 0; i < 3; ++i)
        DDX_Control(dx, int(IDC_STATICS[i]), m_Static[i]);
    DDX_Control(dx, int(IDC_TIME_DEFECT), m_TimeDefect);
    DDX_Control(dx, int(IDC_TIME_ERR), m_TimeErr);
    for (int p = 0; p < 2; ++p) {
        DDX_Control(dx, int(IDC_DEFECT[p]), m_Defect[p]);
        DDX_Control(dx, int(IDC_GRID[p]), m_Grid[p]);
    }
}

LRESULT CSendErrors::DefWindowProc(UINT msg, WPARAM w, LPARAM l) { return CBDialog::DefWindowProc(msg, w, l); }

void CSendErrors::OnNewData(UINT second) {
    m_nLastSecond = second;
    HideSendButtonsSE(false);
}

// The same flag goes to this window's buttons and to the main window. New data passes false, a
// save passes true.
void CSendErrors::HideSendButtonsSE(bool onlyIfChanged) {
    HideSendButtons(onlyIfChanged ? 1 : 0);
    SendToMain(WM_MEASWND_REFRESH, onlyIfChanged ? 1 : 0, 0);
}

void CSendErrors::OnHelpMF() { CL::PM_ExecuteHelp(kHelpTopic); }

void CSendErrors::AddPopupMenuItems() { StandardPopupMenu(int(ID_SEND_ERRORS_WND)); }

void CSendErrors::InitCommandBar(int menuId, bool withToolbar) { CBDialog::InitCommandBar(menuId, withToolbar); }

int CSendErrors::SetFormPositions() {
    CBDialog::SetFormPositions();
    return m_hWnd ? 1 : 0;
}

void CSendErrors::OnFileOrientation() {
    SendToMain(WM_COMMAND, ID_ROTATE_SCREEN, 0);
    SetWndSize();
    CenterControlsX();
}

void CSendErrors::OnStopFrame() {
    CBDialog::OnStopFrame();
    SendMessage(WM_CLOSE);
}

// The order matters: InitCombo reads m_Sent and the per-port flags, so both are filled before it
// runs, and the working copies are set after the controls.
BOOL CSendErrors::OnInitDialog() {
    CGlobals& g = *m_pGlobals;
    CMainSource& s = *g.m_pSource;
    for (int p = 0; p < 2; ++p)
        m_Sent[p] = s.m_CanalData[p].ins;
    if (g.m_pIndicators)
        m_SentInd = *g.m_pIndicators;
    CBDialog::OnInitDialog();
    for (CStatic& label : m_Label)
        e1::MakeRoomForMark(*this, label);
    m_pGlobals->LogWindow(LF_WINDOW_ENTER, kWindowNumber);
    SetWindowText(kCaption);
    const HFONT label = g.m_pFontLabel ? HFONT(*g.m_pFontLabel) : nullptr;
    for (CWnd* w : {static_cast<CWnd*>(&m_Static[0]), static_cast<CWnd*>(&m_Static[2]),
                    static_cast<CWnd*>(&m_IndCaption)})
        w->SendMessage(WM_SETFONT, WPARAM(label), TRUE);
    SetFormPositions();
    const bool both = s.m_bCanals == 2;
    for (int p = 0; p < 2; ++p) {
        // With both channels in use, port 1 takes its mode and pattern from channel 0; its on
        // state and frame structure remain its own.
        const int from = both ? 0 : p;
        m_bOn[p] = BYTE(s.m_CanalData[p].usON != 0);
        m_bStructure[p] = s.fTypeCycle(p, true);
        const WORD mode = s.m_CanalData[from].usMode;
        m_bTransmits[p] = BYTE(mode == 0 || mode == 2);
        m_bPattern[p] = BYTE(s.fPL_ExistsTR(from));
    }
    InitCombo();
    OnSelchangeComboDefect();
    // The indicator caption and list go 30 pixels below the first grid and keep their own left
    // edges. GetWindowRect gives screen coordinates, so both rectangles are converted to client
    // ones first.
    CRect grid;
    m_Grid[0].GetWindowRect(&grid);
    ScreenToClient(&grid);
    for (CWnd* w : {static_cast<CWnd*>(&m_IndCaption), static_cast<CWnd*>(&m_Ind)}) {
        CRect r;
        w->GetWindowRect(&r);
        ScreenToClient(&r);
        w->SetWindowPos(nullptr, r.left, grid.bottom + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    m_Ind.ResetContent();
    m_Ind.AddString(u"ERR");
    m_Ind.AddString(u"SER");
    // Bytes 6 and 7 form one little-endian word. Values 0 and 1 select an entry; bytes 0, 1 would
    // be 256 and leave the list without a selection.
    m_Ind.SetCurSel(m_SentInd.bytes[6] <= 1 && m_SentInd.bytes[7] == 0 ? m_SentInd.bytes[6] : -1);
    // Overwrites the defects that OnSelchangeComboDefect has just put into m_Work, so the window
    // opens with the stored records and no change mark.
    m_Work[0] = m_Sent[0];
    m_Work[1] = m_Sent[1];
    m_WorkInd = m_SentInd;
    m_bChanged = 0;
    e1::ShowCaptionOk(*this, false);
    SetBtnStopFrame();
    CenterControlsX();
    return TRUE;
}

void CSendErrors::InitCombo() {
    CGlobals& g = *m_pGlobals;
    m_ErrMode.ResetContent();
    for (int i = 0; i < 3; ++i)
        m_ErrMode.AddString(CCommonD::thSE_strSendErrorsON(i));
    // One mode list serves both ports, so their modes are merged and capped at the last entry: 1
    // and 0 give 1, 1 and 2 give 3 and thus 2. Mode 0 disables the grids, and the ratio boxes work
    // in mode 1.
    const int m = std::min(m_Sent[0].usSendErrorsON | m_Sent[1].usSendErrorsON, 2);
    m_ErrMode.SetCurSel(m);
    static const UINT mantissas = kMantissas, exponents = kExponents;
    for (int p = 0; p < 2; ++p) {
        const InsertionOffer offer = InsertionOffers(m_bStructure[p], m_bPattern[p] != 0);
        CComboBox& defect = m_Defect[p];
        defect.ResetContent();
        int selected = 0;
        for (int code : offer.defects) {
            const int item = defect.AddString(CCommonD::thE1_strDEFFECTS(code));
            // The list position is not the code, because defects that are not offered are left
            // out: with 0, 8, 9 the second entry is code 8. The code therefore travels as item
            // data. A stored defect that is not offered leaves entry 0 selected.
            defect.SetItemData(item, DWORD_PTR(code));
            if (code == m_Sent[p].usDefect)
                selected = item;
        }
        defect.SetCurSel(selected);

        CCheckCombo& grid = m_Grid[p];
        grid.ResetContent();
        grid.SetParams(g.m_pFontGrid, 36, &mantissas, MantissaItems(), 46, &exponents, ExponentItems());
        for (int line = 0; line < kLines; ++line) {
            WORD masks[kMantissas];
            for (int i = 0; i < kMantissas; ++i)
                masks[i] = InsertionRatioMask(line, i);
            grid.SetRowMask(masks, line);
        }
        for (int line = 0; line < kLines; ++line)
            grid.AddLine(u" ");
        grid.EnableWindow(m != 0);
        grid.SetComboEnable(m == 1);
        if (Usable(p)) {
            for (int line = 0; line < kLines; ++line) {
                // Ratios are stored as item index plus 1, so the pair 1, 3 selects "1" and "E-3".
                // A stored 0 is held at the first item instead of becoming -1.
                const int mant = std::max(m_Sent[p].bErrRate[line][0] - 1, 0);
                const int expo = std::max(m_Sent[p].bErrRate[line][1] - 1, 0);
                grid.ResetCombo(line, expo);
                grid.SetCheck(line, (m_Sent[p].usSendErrors >> line) & 1 ? BST_CHECKED : BST_UNCHECKED);
                grid.SetTwoComboInd(line, mant, expo);
            }
        }
        CRect r;
        grid.GetWindowRect(&r);
        if (grid.GetInHeight() > r.Height())
            grid.SetScrollWnd();
        else
            grid.DeflateHeight();
        // Comes after the mode has enabled the grid, so a port that is not usable ends up disabled
        // in each mode.
        if (Usable(p)) {
            EnableByTypeCycle(p);
        } else {
            defect.EnableWindow(FALSE);
            grid.EnableWindow(FALSE);
        }
    }
    const bool any = Usable(0) || Usable(1);
    m_TimeDefect.EnableWindow(any);
    if (!any)
        m_ErrMode.EnableWindow(FALSE);
    if (!m_pLineLabel[0]) {
        CRect a, b;
        m_Grid[0].GetWindowRect(&a);
        m_Grid[1].GetWindowRect(&b);
        ScreenToClient(&a);
        ScreenToClient(&b);
        const int period = m_Grid[0].GetItemsYPeriod();
        for (int line = 0; line < kLines; ++line) {
            m_pLineLabel[line] = new CStatic;
            CL::_CHECK_MEM(m_pLineLabel[line], kMemLabels);
            const int top = a.top + 4 + line * period;
            m_pLineLabel[line]->Create(CCommonD::thSEND_ERRORS_TEXT(line), WS_CHILD | WS_VISIBLE | SS_CENTER,
                                       CRect(a.right, top, b.left, top + 16), this);
            if (g.m_pFontRow)
                m_pLineLabel[line]->SetFont(g.m_pFontRow);
        }
    }
    for (CComboBox* box : {&m_TimeDefect, &m_TimeErr}) {
        box->ResetContent();
        for (int i = 0; i < kDurations; ++i)
            box->AddString(CCommonD::thSTR_TIME_DEFERR(i));
    }
    // The two durations are shown from port 0, and OnSelchangeTime writes them to both ports. A
    // stored value of 8 or more leaves the list without a selection.
    m_TimeDefect.SetCurSel(m_Sent[0].usTimeDefErr < kDurations ? m_Sent[0].usTimeDefErr : -1);
    m_TimeErr.SetCurSel(m_Sent[0].usTimeErr < kDurations ? m_Sent[0].usTimeErr : -1);
    m_TimeErr.EnableWindow(m == 1);
}

// Disables lines whose error type the port's frame structure or pattern does not offer. It enables
// nothing, so it has to run after the mode has set the grid's state.
void CSendErrors::EnableByTypeCycle(int port) {
    const WORD offered = InsertionOffers(m_bStructure[port], m_bPattern[port] != 0).errorTypes;
    for (int line = 0; line < kLines; ++line)
        if (m_Grid[port].IsCheckEnabled(line) && !((offered >> line) & 1))
            m_Grid[port].EnableCheck(line, false);
}

// Serves both defect lists and reads both ports each time. It leaves the comparison with the live
// record to TrackChanges, which PreTranslateMessage runs.
void CSendErrors::OnSelchangeComboDefect() {
    for (int p = 0; p < 2; ++p) {
        if (!Usable(p))
            continue;
        const int sel = m_Defect[p].GetCurSel();
        if (sel >= 0)
            m_Work[p].usDefect = WORD(m_Defect[p].GetItemData(sel));
    }
}

// The mode is common, so both working records take it, even for a port that is not usable.
// EnableByTypeCycle follows the two enable calls so that lines not offered end up disabled.
void CSendErrors::OnSelchangeComboErr() {
    const int sel = m_ErrMode.GetCurSel();
    if (sel < 0)
        return;
    m_Work[0].usSendErrorsON = m_Work[1].usSendErrorsON = WORD(sel);
    for (int p = 0; p < 2; ++p) {
        if (!Usable(p))
            continue;
        m_Grid[p].EnableWindow(sel != 0);
        m_Grid[p].SetComboEnable(sel == 1);
        EnableByTypeCycle(p);
        m_Grid[p].Invalidate();
    }
    m_TimeErr.EnableWindow(sel == 1);
}

void CSendErrors::OnSelchangeComboRegInd() {
    const int sel = m_Ind.GetCurSel();
    const WORD value = WORD(sel < 0 ? 0 : sel);
    // Writes the choice as a little-endian word, the layout OnInitDialog reads: entry 1 becomes
    // bytes 1, 0. No selection is stored as 0.
    std::memcpy(&m_WorkInd.bytes[6], &value, 2);
}

void CSendErrors::OnSelchangeTime() {
    const int d = m_TimeDefect.GetCurSel(), e = m_TimeErr.GetCurSel();
    for (tagInsertionPart& w : m_Work) {
        if (d >= 0)
            w.usTimeDefErr = WORD(d);
        if (e >= 0)
            w.usTimeErr = WORD(e);
    }
    TrackChanges();
}

void CSendErrors::GetTrErrTMPData() {
    for (int p = 0; p < 2; ++p) {
        if (!Usable(p))
            continue;
        tagInsertionPart& w = m_Work[p];
        const WORD offered = InsertionOffers(m_bStructure[p], m_bPattern[p] != 0).errorTypes;
        w.usSendErrors = 0;
        for (int line = 0; line < kLines; ++line) {
            int mant = -1, expo = -1;
            if (m_Grid[p].GetCheck(line) == BST_CHECKED && ((offered >> line) & 1)) {
                m_Grid[p].GetTwoComboInd(line, mant, expo);
                w.usSendErrors = WORD(w.usSendErrors | (1u << line));
                w.bErrRate[line][0] = BYTE(std::max(mant, 0) + 1);
                w.bErrRate[line][1] = BYTE(std::max(expo, 0) + 1);
            } else {
                // An unchecked or unoffered line gets a fixed pair, so that what its boxes still
                // show does not count as a change in the byte comparison.
                w.bErrRate[line][0] = kOffPair[0];
                w.bErrRate[line][1] = kOffPair[1];
            }
        }
    }
}

// m_Work is the master here: a value put into m_Sent alone is lost at the next call. The records
// are compared byte by byte with the live ones.
void CSendErrors::TrackChanges() {
    const CGlobals& g = *m_pGlobals;
    const CMainSource& s = *g.m_pSource;
    m_Sent[0] = m_Work[0];
    m_Sent[1] = m_Work[1];
    m_SentInd = m_WorkInd;
    bool changed = g.m_pIndicators && std::memcmp(&m_SentInd, g.m_pIndicators, sizeof m_SentInd) != 0;
    for (int p = 0; p < 2; ++p)
        changed = changed || std::memcmp(&m_Sent[p], &s.m_CanalData[p].ins, sizeof(tagInsertionPart)) != 0;
    // The caption is redrawn when the state flips and not on each call, because
    // PreTranslateMessage gets here with each message.
    if (BYTE(changed) != m_bChanged) {
        m_bChanged = BYTE(changed);
        e1::ShowCaptionOk(*this, changed);
        Invalidate(FALSE);
    }
}

BOOL CSendErrors::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    if (id == ID_HELP_BUTTON) {
        OnHelpMF();
        return TRUE;
    }
    if (id == ID_WND_SIZE) {
        if (!PauseHeld())
            OKSave();
        return TRUE;
    }
    // Commands from the grids and their inner controls. The grids are read first, since
    // TrackChanges looks at m_Work alone.
    if ((id >= IDC_GRID[0] && id <= IDC_GRID[0] + 48) || (id >= IDC_GRID[1] && id <= IDC_GRID[1] + 48)) {
        GetTrErrTMPData();
        TrackChanges();
    } else if (id == 1382 || id == 1383 || (id >= 3030 && id <= 3035)) {
        TrackChanges();
    }
    return CBDialog::OnCommand(w, l);
}

BOOL CSendErrors::PreTranslateMessage(MSG* msg) {
    const BOOL handled = CBDialog::PreTranslateMessage(msg);
    // Picks up edits that handlers left in m_Work without comparing them, such as a new defect.
    // The handle checks cover a message that closed the window and controls that are not attached
    // yet.
    if (m_hWnd && m_Ind.m_hWnd)
        TrackChanges();
    return handled;
}

// Returns true when there were changes and the user agreed to save them. After a refusal the edits
// stay in m_Work and the result is false, as it is without changes.
bool CSendErrors::OKSave() {
    GetTrErrTMPData();
    TrackChanges();
    if (m_bChanged && CL::_SAVE_QUESTION(m_hWnd) == IDYES) {
        DoneAndSave();
        PostMessage(WM_NULL);
        return true;
    }
    return false;
}

// A save keeps the dialog open; without changes, or after a refusal, the base class handles OK.
void CSendErrors::OnOK() {
    if (!OKSave())
        CBDialog::OnOK();
}

void CSendErrors::DoneAndSave() {
    CGlobals& g = *m_pGlobals;
    CMainSource& s = *g.m_pSource;
    TrackChanges();
    // Without a checked error type on a usable port there is nothing to insert, so the mode is
    // switched off. It is cleared in both copies: m_Sent is compared below, and m_Work would bring
    // the old mode back at the next TrackChanges.
    if (!(Usable(0) && m_Sent[0].usSendErrors) && !(Usable(1) && m_Sent[1].usSendErrors)) {
        for (int p = 0; p < 2; ++p)
            m_Sent[p].usSendErrorsON = m_Work[p].usSendErrorsON = 0;
        m_ErrMode.SetCurSel(0);
        OnSelchangeComboErr();
    }
    // These point into the live records, so the comparisons below must be finished before the
    // assignment near the end replaces them.
    const tagInsertionPart* live[2] = {&s.m_CanalData[0].ins, &s.m_CanalData[1].ins};
    BYTE changedPorts = 0;
    for (int p = 0; p < 2; ++p)
        if (std::memcmp(&m_Sent[p], live[p], sizeof(tagInsertionPart)) != 0)
            changedPorts = BYTE(changedPorts | (1 << p));
    // Bytes 2..17 of the record: mode, types and ratios.
    auto errorBytesDiffer = [&](int p) {
        // 16 bytes are 2 for the mode, 2 for the types and 6 x 2 for the ratios. The defect and
        // the two durations are compared separately.
        return std::memcmp(reinterpret_cast<const BYTE*>(&m_Sent[p]) + 2, reinterpret_cast<const BYTE*>(live[p]) + 2,
                           16) != 0;
    };
    // Bit 4 reports a changed defect or defect duration, bit 8 a changed error setting or error
    // duration; a change of both gives 12.
    UINT flags = 0;
    if (changedPorts) {
        bool defect = false, error = false;
        for (int p = 0; p < 2; ++p) {
            defect = defect || m_Sent[p].usDefect != live[p]->usDefect ||
                     m_Sent[p].usTimeDefErr != live[p]->usTimeDefErr;
            error = error || errorBytesDiffer(p) || m_Sent[p].usTimeErr != live[p]->usTimeErr;
        }
        if (defect) {
            flags |= 4;
            // The hand goes down as soon as one port has a non-zero defect code, even if the
            // change was on the other port.
            g.m_DefectHand = (m_Sent[0].usDefect || m_Sent[1].usDefect) ? HAND_DOWN : HAND_UP;
        }
        if (error)
            flags |= 8;
    }
    const bool indicators = g.m_pIndicators && std::memcmp(&m_SentInd, g.m_pIndicators, sizeof m_SentInd) != 0;
    if (g.m_FTDIOpen) {
#ifndef Q5_DESKTOP
        if (indicators)
            g.SendToFTDIThread(WM_FTDI_INDICATORS, 0, reinterpret_cast<LPARAM>(&m_SentInd), sizeof m_SentInd);
#endif
        if (flags) {
            bool anyChanged = false, automatic = false;
            // The error hand moves when a port that is switched on has new error settings; a
            // changed duration alone leaves it as it was. One such port in mode 1 is enough to put
            // it down.
            for (int p = 0; p < 2; ++p)
                if (s.m_CanalData[p].usON && errorBytesDiffer(p)) {
                    anyChanged = true;
                    automatic = automatic || m_Sent[p].usSendErrorsON == 1;
                }
            if (anyChanged)
                g.m_ErrorHand = automatic ? HAND_DOWN : HAND_UP;
            OnChangeHandState();
#ifndef Q5_DESKTOP
            // Both port records go in one message, even if one of them changed.
            g.SendToFTDIThread(WM_FTDI_SEND_ERRORS, flags, reinterpret_cast<LPARAM>(m_Sent), 2 * sizeof(tagInsertionPart));
#endif
        }
    }
    // Outside the check for an open device, so settings are kept and recorded without one as well.
    if (indicators)
        *g.m_pIndicators = m_SentInd;
    if (flags) {
        for (int p = 0; p < 2; ++p)
            s.m_CanalData[p].ins = m_Sent[p];
        // During a recording the changed ports are entered first, then the positions of both
        // hands. With changedPorts 2 only port 1 gets an entry.
        if (g.m_Recording) {
            for (int p = 0; p < 2; ++p)
                if ((changedPorts >> p) & 1)
                    s.AddSCD(p, false);
            s.AddDefErr(0, tagHandState{g.m_DefectHand, g.m_ErrorHand}, false);
        }
    }
    if (flags || indicators)
        HideSendButtonsSE(true);
    // The live records now hold the new settings, so this comparison takes the change mark off the
    // caption.
    TrackChanges();
}

void CSendErrors::OnPaint() {
    // The base class paints first, so that the port marks drawn afterwards lie on top.
    CBDialog::OnPaint();
    CClientDC dc(this);
    e1::ShowCaptionOk(*this, m_bChanged != 0);
    for (int p = 0; p < 2; ++p)
        e1::PaintMarkAtLabel(dc, *this, m_Label[p], BYTE(p));
}
