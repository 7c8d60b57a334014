/*
 * Edits two families of level-over-frequency masks, side 0 bounding from below and side 1 from
 * above, each mask being a file of points. For a side, the combo picks the mask, the list shows
 * its points, and a small entry laid over the selected cell writes what is typed back into that
 * cell. Added, copied and renamed masks reach the disk at once, while deletions and point edits
 * wait for OnSave. Change is found by comparing the controls with the state recorded at loading,
 * which happens as messages pass through PreTranslateMessage. The globals and the limits must be
 * set before the dialog opens, since OnInitDialog already loads both sides with them.
 */
#include "Gauge.h"

#include <algorithm>

#include "CL.h"
#include "DataD.h"
#include "DlgKeysEF.h"
#include "EditFloat.h"
#include "Globals.h"
#include "LF.h"
#include "MainSource.h"
#include "MyMessageBox.h"
#include "PMListCtrl.h"
#include "SortStringArray.h"
#include "WidgetMessages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

const CString kHeadersVoice[2] = {CString(_T("Частота,Гц ")), CString(_T("     дБ     "))};
const CString kHeadersCable[2] = {CString(_T("Частота,кГц")), CString(_T("     дБ     "))};
// Added first whenever a combo is filled, so index 0 means that no mask is chosen; such an item
// cannot be deleted, copied or renamed.
constexpr const TCHAR* kNoMask = _T("Отсутствует");

// Names are compared without case, as Windows file names are: "Mask1" and "MASK1" would be the
// same file.
bool SameNoCase(const CString& a, const CString& b) { return a.CompareNoCase(b) == 0; }

} // namespace

// In each pair of ids, element 0 belongs to the lower side (Dn) and element 1 to the upper side
// (Up), the same index as `side` elsewhere.
BEGIN_MESSAGE_MAP(CGauge, CDialog)
    ON_WM_CLOSE()
    ON_WM_PAINT()
    ON_CBN_SELCHANGE(CGauge::kComboId[0], &CGauge::OnSelchangeCmbGaugeNameDn)
    ON_CBN_SELCHANGE(CGauge::kComboId[1], &CGauge::OnSelchangeCmbGaugeNameUp)
    ON_CONTROL(CBN_KILLFOCUS, CGauge::kComboId[0], &CGauge::OnKillfocusCmbGaugeNameDn)
    ON_CONTROL(CBN_KILLFOCUS, CGauge::kComboId[1], &CGauge::OnKillfocusCmbGaugeNameUp)
    ON_BN_CLICKED(CGauge::kNewMaskId[0], &CGauge::OnBtnAddMDn)
    ON_BN_CLICKED(CGauge::kNewMaskId[1], &CGauge::OnBtnAddMUp)
    ON_BN_CLICKED(CGauge::kDelMaskId[0], &CGauge::OnBtnDelMDn)
    ON_BN_CLICKED(CGauge::kDelMaskId[1], &CGauge::OnBtnDelMUp)
    ON_BN_CLICKED(CGauge::kNewPointId[0], &CGauge::OnBtnAddSDn)
    ON_BN_CLICKED(CGauge::kNewPointId[1], &CGauge::OnBtnAddSUp)
    ON_BN_CLICKED(CGauge::kDelPointId[0], &CGauge::OnBtnDelSDn)
    ON_BN_CLICKED(CGauge::kDelPointId[1], &CGauge::OnBtnDelSUp)
    ON_BN_CLICKED(CGauge::kCopyId[0], &CGauge::OnDnToUp)
    ON_BN_CLICKED(CGauge::kCopyId[1], &CGauge::OnUpToDn)
    ON_EN_CHANGE(CGauge::kEntryId[0], &CGauge::OnChangeEFData)
    ON_EN_CHANGE(CGauge::kEntryId[1], &CGauge::OnChangeEFData1)
END_MESSAGE_MAP()

CGauge::CGauge(CWnd* parent) : CDialog(IDD, parent) {
    // LoadIcon returns a shared icon, so the destructor does not destroy it.
    m_hIcon = ::LoadIcon(::GetModuleHandle(nullptr), MAKEINTRESOURCE(359));
}

CGauge::~CGauge() {
    if (m_pGlobals && (m_pGlobals->m_Mode & 1))
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
    // The keypad, the lists and the entries are heap objects owned here; each loses its window
    // before its object is deleted.
    if (m_pKeys) {
        if (m_pKeys->m_hWnd)
            m_pKeys->DestroyWindow();
        delete m_pKeys;
    }
    for (int side = 0; side < 2; ++side)
        DestroyList(side);
}

void CGauge::SetMinMaxValues(unsigned minFrequency, unsigned maxFrequency, int minLevel, int maxLevel,
                             unsigned decimals) {
    m_Limits.minFrequency = minFrequency;
    m_Limits.maxFrequency = maxFrequency;
    m_Limits.minLevel = minLevel;
    m_Limits.maxLevel = maxLevel;
    m_Limits.decimals = decimals;
    // Digits of the largest frequency, which set the width of the frequency entry: 3400 gives
    // int(3.53) + 1 = 4. The lower bound of 1 keeps log10 away from zero.
    m_iFreqDigits = int(std::log10(double(std::max(maxFrequency, 1u)))) + 1;
    // All digits of a level, decimals included: with 1 decimal and a maximum of 40 it is 1 + 1 + 1
    // = 3. ResetEditFloat takes the decimals off again to get the whole part, here 2.
    m_iLevelWidth = int(decimals) + int(std::log10(double(std::max(maxLevel, 1)))) + 1;
}

void CGauge::PreSubclassWindow() {
    ModifyStyle(WS_THICKFRAME, 0);
#ifndef Q5_DESKTOP
    ModifyStyleEx(0, WS_EX_CAPTIONOKBTN | WS_EX_CONTEXTHELP);
#else
    ModifyStyleEx(0, WS_EX_CONTEXTHELP);
#endif
    CDialog::PreSubclassWindow();
}

void CGauge::DoDataExchange(CDataExchange* dx) {
    // The base OnInitDialog runs this exchange, so the control members have their windows before
    // the rest of OnInitDialog uses them.
    CDialog::DoDataExchange(dx);
    for (int side = 0; side < 2; ++side) {
        DDX_Control(dx, int(kLabelId[side]), m_Label[side]);
        DDX_Control(dx, int(kComboId[side]), m_Combo[side]);
        DDX_Control(dx, int(kNewMaskId[side]), m_NewMask[side]);
        DDX_Control(dx, int(kDelMaskId[side]), m_DelMask[side]);
        DDX_Control(dx, int(kNewPointId[side]), m_NewPoint[side]);
        DDX_Control(dx, int(kDelPointId[side]), m_DelPoint[side]);
    }
}

CString CGauge::Folder(int side) const { return m_pGlobals->AFPGaugeFolder(side); }

BOOL CGauge::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    CGlobals& g = *m_pGlobals;
    // The recording state at opening; OnOK saves only while it is still the same.
    m_bRecording = g.m_Recording;
    if ((g.m_Mode & 4) && g.m_pSource)
        m_bRegKind = g.m_pSource->GetSavedRegAnalog();
    else if (g.m_pGeneralReg)
        m_bRegKind = g.m_pGeneralReg->bRegKind;
    for (int side = 0; side < 2; ++side) {
        if (g.m_pFontLabel)
            m_Label[side].SetFont(g.m_pFontLabel);
        m_Label[side].SetWindowText(side ? _T("Маска сверху:") : _T("Маска снизу:"));
        // A negative selection tells AddFControls to take the stored choice instead of keeping the
        // current one.
        m_iSel[side] = -1;
    }
    // Must come before AddFControls, which places each list from the rectangle of its combo.
    FitToScreen();
    AddFControls(0);
    AddFControls(1);
    m_pKeys = new (std::nothrow) CDlgKeysEF;
    CL::_CHECK_MEM(m_pKeys, kMemBase + 1);
#ifndef Q5_DESKTOP
    // Nothing is changed yet, so the caption starts without its OK button; OnPaint brings it back
    // with the first change.
    ModifyStyleEx(WS_EX_CAPTIONOKBTN, 0);
    if (g.m_Mode & 1)
        g.LogWindow(LF_WINDOW_ENTER, kWindowNumber);
#endif
    EnableButtons();
    return TRUE;
}

// A screen narrower than the editor (portrait) cannot hold the two sides
// side by side, as each point list is as wide as its two columns: the sides
// are stacked instead, each in its half of a dialog as wide and as tall as
// the screen allows. A side keeps its label and combo on top, its list below
// the combo with the point buttons under it, and its copy and mask buttons in
// a column at the right, clear of any list.
void CGauge::FitToScreen() {
    const int screenW = ::GetSystemMetrics(SM_CXSCREEN), screenH = ::GetSystemMetrics(SM_CYSCREEN);
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // A dialog that fits keeps the layout of its template.
    if (window.Width() <= screenW)
        return;
    // What borders and caption take from the window, needed to work out the client area after the
    // resize below.
    const int frameW = window.Width() - client.Width(), frameH = window.Height() - client.Height();
    const int statusBar = 24;
    const int height = std::max(window.Height(), screenH - statusBar);
    SetWindowPos(nullptr, 0, 0, screenW, height, SWP_NOZORDER);
    const int w = screenW - frameW, h = height - frameH;

    auto place = [](CWnd* c, int x, int y, int cx, int cy) {
        if (c && c->m_hWnd)
            c->SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER);
    };
    auto sizeOf = [this](CWnd* c) {
        CRect r;
        if (c && c->m_hWnd) {
            c->GetWindowRect(&r);
            ScreenToClient(&r);
        }
        return r;
    };
    const int m = 6, gap = 4;
    CWnd* ok = GetDlgItem(IDOK);
    const CRect okRc = sizeOf(ok);
    const int buttonH = sizeOf(&m_NewMask[0]).Height();
    const int labelH = sizeOf(&m_Label[0]).Height();
    const int comboH = sizeOf(&m_Combo[0]).Height();
    // Three columns with two gaps between the margins. A client width of 240 gives (240 - 12 - 8)
    // / 3 = 73: the point buttons stand at 6 and 83, the right column at 161.
    const int buttonW = (w - 2 * m - 2 * gap) / 3;
    const int okTop = h - m - okRc.Height();
    place(ok, (w - okRc.Width()) / 2, okTop, okRc.Width(), okRc.Height());
    // The OK button keeps the bottom of the dialog, and the two sides share equally what is left
    // above it.
    const int half = (okTop - gap) / 2;
    for (int side = 0; side < 2; ++side) {
        const int top = side * half + m;
        const int right = w - m - buttonW;
        place(&m_Label[side], m, top, right - gap - m, labelH);
        const int comboTop = top + labelH + 2;
        place(&m_Combo[side], m, comboTop, right - gap - m, sizeOf(&m_Combo[side]).Height());
        // Only the horizontal place is final here: SetBtnSPositions later moves the point buttons
        // under the filled list and keeps their x.
        const int pointTop = comboTop + comboH + gap;
        place(&m_NewPoint[side], m, pointTop, buttonW, buttonH);
        place(&m_DelPoint[side], m + buttonW + gap, pointTop, buttonW, buttonH);
        int y = comboTop;
        for (CWnd* b : {GetDlgItem(int(kCopyId[side])), static_cast<CWnd*>(&m_NewMask[side]),
                        static_cast<CWnd*>(&m_DelMask[side])}) {
            place(b, right, y, buttonW, buttonH);
            y += buttonH + gap;
        }
    }
}

// ---- Filling a side -------------------------------------------------------------------

bool CGauge::IsPending(int side, const CString& name) const {
    // Masks deleted in the editor whose files still exist until OnSave; AddFControls leaves them
    // out of the combo.
    for (const CString& p : m_Pending[side])
        if (SameNoCase(p, name))
            return true;
    return false;
}

int CGauge::FindItemNoCase(int side, const CString& name, int from) const {
    CComboBox& combo = const_cast<CComboBox&>(m_Combo[side]);
    // Starting at 1 passes over the "no mask" item, starting at 0 includes it. The result is -1
    // when nothing matches.
    for (int i = from; i < combo.GetCount(); ++i) {
        CString item;
        combo.GetLBText(i, item);
        if (SameNoCase(item, name))
            return i;
    }
    return -1;
}

void CGauge::DestroyEntry(int side) {
    if (!m_pEntry[side])
        return;
    if (m_pEntry[side]->m_hWnd)
        m_pEntry[side]->DestroyWindow();
    delete m_pEntry[side];
    // A null pointer is how the other methods know that the side has no entry, so it must not
    // outlast the object.
    m_pEntry[side] = nullptr;
}

void CGauge::DestroyList(int side) {
    // The entry is a child of the list.
    DestroyEntry(side);
    if (!m_pList[side])
        return;
    if (m_pList[side]->m_hWnd)
        m_pList[side]->DestroyWindow();
    delete m_pList[side];
    m_pList[side] = nullptr;
}

void CGauge::AddFControls(int side) {
    CComboBox& combo = m_Combo[side];
    combo.ResetContent();
    combo.AddString(kNoMask);
    CSortStringArray names;
    const int chosen = m_pGlobals->LoadAFPGaugeStringArray(side, &names);
    // A selection already made survives the refill; only a negative one is replaced by the stored
    // choice, moved by one for the "no mask" item in front.
    if (m_iSel[side] < 0)
        m_iSel[side] = chosen + 1;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        if (!IsPending(side, names[i]))
            combo.AddString(names[i]);
    // The recorded count to which GetData compares the combo. It already lacks the pending masks,
    // so a deletion is noticed through m_Pending and not through this number.
    m_iItems[side] = combo.GetCount();
    // After the last mask is deleted the index would point past the end: with "no mask", A and B
    // and B selected, index 2 becomes 1, which is A.
    if (m_iSel[side] > m_iItems[side] - 1)
        m_iSel[side] = m_iItems[side] - 1;
    combo.GetLBText(m_iSel[side], m_Name[side]);
    m_Label[side].ShowWindow(SW_SHOW);
    combo.ShowWindow(SW_SHOW);
    combo.SetCurSel(m_iSel[side]);

    DestroyList(side);
    CRect rc;
    combo.GetWindowRect(&rc);
    ScreenToClient(&rc);
    m_pList[side] = new (std::nothrow) CPMListCtrl;
    CL::_CHECK_MEM(m_pList[side], kMemBase + 2);
    CPMListCtrl& list = *m_pList[side];
    // Created hidden and with a provisional size; LoadListGauge gives it the real size once the
    // rows are known and then shows it.
    const bool made = list.CreateEx(0, AfxRegisterWndClass(0), _T(""), WS_CHILD | WS_BORDER,
                                    CRect(rc.left, rc.bottom + 4, rc.left + 100, rc.bottom + 60), this, kListId) != FALSE;
    if (!made) {
        ::AfxMessageBox(_T("Cannot create  ListReport"), MB_OK | MB_ICONHAND);
        DestroyList(side);
    } else {
        if (m_pGlobals->m_pFontMain)
            list.SetExternFont(m_pGlobals->m_pFontMain);
        list.SetParam(CPMListCtrl::TYPE_ROW, 2, IsRegA_F() ? kHeadersCable : kHeadersVoice);
        list.WithCurSel(1);
    }
    // The order matters: the buttons are placed under the list, whose height is known only after
    // its rows are loaded.
    LoadListGauge(side, m_iSel[side]);
    SetBtnSPositions(side);
}

void CGauge::LoadListGauge(int side, int comboIndex) {
    CPMListCtrl* list = m_pList[side];
    if (list)
        list->DeleteAllItems0();
    // Covers "no mask" (0), no selection (-1) and an index past the end. The recorded points are
    // emptied too, so the hidden list counts as unchanged.
    if (comboIndex <= 0 || comboIndex >= m_Combo[side].GetCount()) {
        if (list)
            list->ShowWindow(SW_HIDE);
        m_iPoints[side] = 0;
        m_Points[side].clear();
        return;
    }
    CString name;
    m_Combo[side].GetLBText(comboIndex, name);
    const std::vector<tagGaugeRow> rows =
        ReadGaugeFile(GaugeFilePath(Folder(side), name), GaugeRuleEditor(m_Limits.maxFrequency, IsRegA_F()),
                      _T(" AnalogSetup::LoadListGauge"));
    if (list) {
        for (const tagGaugeRow& r : rows) {
            const CString cells[2] = {r.frequency, r.level};
            list->AppendRow(cells);
        }
        if (list->GetItemCount() > 0)
            list->SetCurSel(0, 0);
        CRect rc;
        m_Combo[side].GetWindowRect(&rc);
        ScreenToClient(&rc);
        // The list is sized to show its rows and placed 4 pixels below the combo.
        list->SetWindowPos(nullptr, rc.left, rc.bottom + 4, list->GetRowWidth(), list->GetListHeight() + 6,
                           SWP_NOZORDER);
        list->ShowWindow(SW_SHOW);
        list->Invalidate();
    }
    // From here on the side counts as unchanged: the row count and the points are recorded from
    // the list itself, so later comparisons go through the same conversion from text.
    m_iPoints[side] = list ? list->GetItemCount() : 0;
    TmpPointsListGaugeData(side);
}

void CGauge::SetBtnSPositions(int side) {
    CRect anchor;
    CPMListCtrl* list = m_pList[side];
    // A list without rows is hidden or has nothing to show, so the buttons then move up under the
    // combo.
    if (list && list->m_hWnd && list->GetItemCount() > 0)
        list->GetWindowRect(&anchor);
    else
        m_Combo[side].GetWindowRect(&anchor);
    ScreenToClient(&anchor);
    for (CButton* b : {&m_NewPoint[side], &m_DelPoint[side]}) {
        CRect rc;
        b->GetWindowRect(&rc);
        ScreenToClient(&rc);
        b->SetWindowPos(nullptr, rc.left, anchor.bottom + 4, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    }
}

// ---- Points of the list ----------------------------------------------------------------

std::vector<tagDPoint> CGauge::ListPoints(int side) const {
    std::vector<tagDPoint> out;
    CPMListCtrl* list = m_pList[side];
    if (!list)
        return out;
    // The points keep the order of the rows; nothing is sorted here. A side without a list gives
    // no points.
    for (int r = 0; r < list->GetItemCount(); ++r)
        out.push_back({WideTextToDouble(list->GetCellText(r, 0)), WideTextToDouble(list->GetCellText(r, 1))});
    return out;
}

void CGauge::TmpPointsListGaugeData(int side) { m_Points[side] = ListPoints(side); }

bool CGauge::CheckListGaugeData(int side) const {
    const std::vector<tagDPoint> now = ListPoints(side);
    // True means unchanged. An empty list passes here because GetData compares the number of rows
    // on its own.
    if (now.empty())
        return true;
    // The sizes are compared first, so memcmp never reads past the shorter array. The comparison
    // is bitwise, which suits values that both come from ListPoints.
    return now.size() == m_Points[side].size() &&
           std::memcmp(now.data(), m_Points[side].data(), now.size() * sizeof(tagDPoint)) == 0;
}

void CGauge::SaveListGaugeData(int side, int skipRow, int doubleRow) {
    CPMListCtrl* list = m_pList[side];
    if (!list || list->GetItemCount() == 0)
        return;
    // Row `skipRow` is left out and row `doubleRow` written twice; -1 asks for neither. Rows A, B,
    // C with skip 1 and double 2 give A, C, C. If both name the same row, it is left out.
    const std::vector<tagDPoint> rows = ListPoints(side);
    std::vector<tagDPoint> points;
    for (int r = 0; r < int(rows.size()); ++r) {
        if (r == skipRow)
            continue;
        points.push_back(rows[std::size_t(r)]);
        if (r == doubleRow)
            points.push_back(rows[std::size_t(r)]);
    }
    CString name;
    m_Combo[side].GetLBText(m_iSel[side], name);
    SaveGaugePoints(side, name, int(points.size()), points.data());
}

bool CGauge::SaveGaugePoints(int side, const CString& name, int count, tagDPoint* points) {
    // Checked before the path is built, so a text that is no mask name never becomes part of a
    // file path.
    if (!m_pGlobals->IsMaskName(side, name))
        return false;
    return WriteGaugeFile(GaugeFilePath(Folder(side), name), points, count, m_Limits);
}

// ---- Change state and enabling -----------------------------------------------------------

bool CGauge::GetData() {
    // Returns true when nothing differs from the recorded state, false as soon as one side has
    // something to save.
    for (int side = 0; side < 2; ++side) {
        CComboBox& combo = m_Combo[side];
        if (!m_Pending[side].empty() || combo.GetCount() != m_iItems[side])
            return false;
        if (combo.GetCount() > 0) {
            if (combo.GetCurSel() != m_iSel[side])
                return false;
            CString item;
            if (m_iSel[side] >= 0)
                combo.GetLBText(m_iSel[side], item);
            // This also catches another mask being chosen: the selection handler moves m_iSel
            // along with the combo, but m_Name stays as it was loaded or saved last.
            if (item != m_Name[side])
                return false;
        }
        const int rows = m_pList[side] ? m_pList[side]->GetItemCount() : 0;
        // AfterRowsChanged renews m_Points but not m_iPoints, so an added row shows as a count,
        // say 3 against 2, while an edited cell shows in the comparison of the points.
        if (rows != m_iPoints[side] || !CheckListGaugeData(side))
            return false;
    }
    return true;
}

void CGauge::EnableButtons() {
    for (int side = 0; side < 2; ++side) {
        // Messages can pass through PreTranslateMessage before the controls are attached.
        if (!m_NewMask[side].m_hWnd)
            continue;
        int row = -1, column = 0;
        const int rows = m_pList[side] ? m_pList[side]->GetItemCount() : 0;
        if (m_pList[side])
            m_pList[side]->GetCurSel(&row, &column);
        const bool selected = row >= 0 && row < rows;
        m_NewMask[side].EnableWindow(m_Combo[side].GetCount() < kMaxComboItems);
        m_DelMask[side].EnableWindow(m_iSel[side] > 0);
        // A new point is a copy of the selected row, so a row must be selected and the list must
        // be below its limit.
        m_NewPoint[side].EnableWindow(m_iSel[side] != 0 && rows < GAUGE_MAX_POINTS && selected);
        // A mask keeps at least two points: with three rows one may go, with two the button is
        // disabled.
        m_DelPoint[side].EnableWindow(m_iSel[side] != 0 && rows > 2 && selected);
    }
}

BOOL CGauge::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_HELP || (msg->message == WM_KEYDOWN && msg->wParam == VK_F1)) {
#ifndef Q5_DESKTOP
        CL::PM_ExecuteHelp(CDataD::thGaugeHelp(0));
#endif
        return TRUE;
    }
    // The message carries its entry in lParam. It has to be posted, not sent, because
    // PreTranslateMessage sees only messages taken from the queue.
    if (msg->message == WM_EDITFLOAT_KEYPAD) {
        DoKeyEF(reinterpret_cast<CEditFloat*>(msg->lParam));
        return TRUE;
    }
#ifdef Q5_DESKTOP
    // Swallowed so that Enter does not press the default button of the dialog while a value is
    // being typed.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return TRUE;
#endif
    // Has to run before the dialog's own handling, so that a key meant for the sign or the
    // fraction does not land in the whole part.
    if (TypeIntoEntry(*msg))
        return TRUE;
    EnableButtons();
    const BOOL taken = CDialog::PreTranslateMessage(msg);
    // DeleteALL clears m_bTracking on closing, and the handling above may have taken the window
    // away; in both cases nothing is compared any more.
    if (m_bTracking && m_hWnd) {
        const BYTE changed = GetData() ? 0 : 1;
        // Acts only when the state flips, otherwise every message would cause a repaint. On the
        // instrument it is the repaint that switches the OK button in the caption.
        if (changed != m_bChanged) {
            m_bChanged = changed;
#ifdef Q5_DESKTOP
            if (CWnd* ok = GetDlgItem(IDOK))
                ok->EnableWindow(changed);
#endif
            Invalidate();
        }
    }
    return taken;
}

LRESULT CGauge::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_CURSOR_STATE)
        for (int side = 0; side < 2; ++side)
            if (m_pList[side] && m_pList[side]->m_hWnd && HWND(l) == m_pList[side]->m_hWnd) {
                // The cursor of one of the lists has moved: the entry is made anew over the cell
                // now selected.
                ResetEditFloat(side);
                return 0;
            }
    return CDialog::WindowProc(msg, w, l);
}

void CGauge::OnPaint() {
    // Even with nothing drawn, the paint DC must be made: it validates the window, and without
    // that WM_PAINT would keep coming.
    CPaintDC dc(this);
#ifndef Q5_DESKTOP
    // The caption is redrawn with the button, or it shows the state of the
    // change before.
    if (m_bChanged)
        ModifyStyleEx(0, WS_EX_CAPTIONOKBTN, SWP_FRAMECHANGED);
    else
        ModifyStyleEx(WS_EX_CAPTIONOKBTN, 0, SWP_FRAMECHANGED);
#endif
}

// ---- Masks -------------------------------------------------------------------------------

void CGauge::AddGauge(int side) {
    CString name;
    m_pGlobals->AddAFPGauge(side, name);
    // A new mask is a flat line at 15 % of the limit of its side: with limits of -40 and 40 the
    // lower one lies at -6 and the upper one at 6, across the whole frequency range.
    const double y0 = 0.15 * (side ? m_Limits.maxLevel : m_Limits.minLevel);
    tagDPoint points[2] = {{double(m_Limits.minFrequency), y0}, {double(m_Limits.maxFrequency), y0}};
    SaveGaugePoints(side, name, 2, points);
    m_pGlobals->SaveAFPGaugeIniFile(side, name);
    DestroyList(side);
    // Forgets the old selection, so that AddFControls takes the choice stored in the line above
    // the rebuild.
    m_iSel[side] = -1;
    AddFControls(side);
}

void CGauge::DelGauge(int side) {
    if (m_iSel[side] < 1)
        return;
    CString name;
    m_Combo[side].GetLBText(m_iSel[side], name);
    // The file stays until OnSave, so closing without saving keeps the mask.
    m_Pending[side].push_back(name);
    DestroyList(side);
    // m_iSel is left as it is: the mask that followed the deleted one moves into its place, or the
    // last one is taken.
    AddFControls(side);
}

void CGauge::CopyGauge(int side) {
    if (m_iSel[side] < 1)
        return;
    const int target = (side + 1) % 2;
    CString name;
    m_Combo[side].GetLBText(m_iSel[side], name);
    if (FindItemNoCase(target, name, 1) >= 0) {
        // During a recording an existing mask is not replaced, and no question is put on the
        // screen.
        if (m_pGlobals->m_Recording)
            return;
        CString text;
        text.Format(_T("\"%s\"\nуже существует.\n  Заменить? "), LPCTSTR(name));
        CString caption;
        if (CWnd* main = AfxGetMainWnd())
            main->GetWindowText(caption);
        if (::MessageBox(m_hWnd, text, caption, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    // Taken from the list and not from the file, so edits not yet saved are copied as well.
    std::vector<tagDPoint> points = ListPoints(side);
    SaveGaugePoints(target, name, int(points.size()), points.data());
    m_pGlobals->SaveAFPGaugeIniFile(target, name);
    DestroyList(target);
    AddFControls(target);
}

void CGauge::ChangeCmbGaugeName(int side) {
    CComboBox& combo = m_Combo[side];
    if (m_iSel[side] == 0 || m_iSel[side] >= combo.GetCount())
        return;
    CString text;
    combo.GetWindowText(text);
    // An unchanged name is found in the combo and ends here, as does one differing only in case.
    // The search from 0 also keeps a mask from taking the text of the "no mask" item.
    if (text.IsEmpty() || FindItemNoCase(side, text, 0) >= 0)
        return;
    CString old;
    combo.GetLBText(m_iSel[side], old);
    // A typed name that is no plain mask name is not used: the item keeps its name.
    if (!m_pGlobals->IsMaskName(side, text) || !m_pGlobals->RenameAFPGaugeFile(side, old, text)) {
        combo.SetCurSel(m_iSel[side]);
        return;
    }
    // The item is exchanged at the same index, so m_iSel stays valid. m_Name keeps the old name,
    // and GetData therefore reports a change.
    combo.DeleteString(UINT(m_iSel[side]));
    combo.InsertString(m_iSel[side], text);
    combo.SetCurSel(m_iSel[side]);
}

void CGauge::SelchangeCmbGaugeName(int side) {
    // Must come before m_iSel moves: a typed name belongs to the item that was selected until now.
    ChangeCmbGaugeName(side);
    DestroyEntry(side);
    m_iSel[side] = m_Combo[side].GetCurSel();
    LoadListGauge(side, m_iSel[side]);
    SetBtnSPositions(side);
}

// ---- Points ------------------------------------------------------------------------------

int CGauge::SelectedRow(int side, int& column) const {
    int row = -1;
    column = 0;
    CPMListCtrl* list = m_pList[side];
    if (!list)
        return -1;
    list->GetCurSel(&row, &column);
    // A row that no longer exists counts as no selection, so callers need to test only for a
    // negative result.
    return row >= 0 && row < list->GetItemCount() ? row : -1;
}

void CGauge::ResetEditFloat(int side) {
    // Goes first, so that no entry is left over an old cell when no row is selected any more.
    DestroyEntry(side);
    CPMListCtrl* list = m_pList[side];
    int column = 0;
    const int row = SelectedRow(side, column);
    if (row < 0)
        return;
    RECT cell;
    list->GetSelCellRect(cell);
    const POINT at{cell.right - kEntryInset, cell.top + 1};
    CFont* font = m_pGlobals ? m_pGlobals->m_pFontLabel : nullptr;
    const double value = WideTextToDouble(list->GetCellText(row, column));
    const UINT id = kEntryId[side];
    if (column == 0) {
        CEditFloat::SetParamLT(list, &m_pEntry[side], at, UINT(m_iFreqDigits), 0, id, font, true, false, 0);
        if (m_pEntry[side]) {
            m_pEntry[side]->SetMinMaxP(m_Limits.minFrequency, m_Limits.maxFrequency);
            // The lower bound is 0 and not the minimum frequency, so a smaller value from the file
            // is shown as it stands; ChangeEFData applies the minimum once something is typed.
            m_pEntry[side]->SetData(int(std::clamp(value, 0.0, double(m_Limits.maxFrequency))));
        }
    } else {
        // The entry holds a level as a whole number scaled by its decimals: -12.5 with 1 decimal
        // is set as -125, and ChangeEFData divides it back.
        const UINT decimals = m_Limits.decimals;
        CEditFloat::SetParamLT(list, &m_pEntry[side], at, UINT(std::max(m_iLevelWidth - int(decimals), 1)), decimals,
                               id, font, true, true, 0);
        if (m_pEntry[side]) {
            // Truncated like the cell's own number; the clamp keeps it an int.
            const double scaled = value * std::pow(10.0, double(decimals));
            m_pEntry[side]->SetData(int(std::clamp(scaled, -2147483647.0, 2147483647.0)));
        }
    }
    // Keys typed now belong to the cell: left on the name combo they would
    // rename the mask when it loses the focus.
    FocusEntry(side);
}

void CGauge::FocusEntry(int side) {
    CEditFloat* entry = m_pEntry[side];
    if (!entry || !entry->m_hWnd || !entry->m_pEditP || !entry->m_pEditP->m_hWnd)
        return;
    entry->m_pEditP->SetFocus();
    // With everything selected, the first key typed replaces the old value.
    entry->m_pEditP->SetSel(0, -1);
}

bool CGauge::TypeIntoEntry(const MSG& msg) {
    if (msg.message == WM_LBUTTONDOWN) {
        // A click on an entry beside its edits (its sign, its arrows) takes
        // the focus there too; the press itself goes on as usual.
        const HWND focus = ::GetFocus();
        for (int side = 0; side < 2; ++side)
            if (m_pEntry[side] && m_pEntry[side]->m_hWnd && msg.hwnd == m_pEntry[side]->m_hWnd &&
                focus != msg.hwnd && !::IsChild(msg.hwnd, focus))
                FocusEntry(side);
        return false;
    }
    if (msg.message != WM_CHAR)
        return false;
    // Finds the entry whose edit the key is meant for; keys for other controls, such as the name
    // combo, fall through untouched.
    for (CEditFloat* entry : m_pEntry) {
        if (!entry || !entry->m_hWnd || !entry->m_pEditP || !entry->m_pEditP->m_hWnd)
            continue;
        CEdit* whole = entry->m_pEditP;
        CEdit* fraction = entry->m_pEditM && entry->m_pEditM->m_hWnd ? entry->m_pEditM : nullptr;
        if (msg.hwnd != whole->m_hWnd && !(fraction && msg.hwnd == fraction->m_hWnd))
            continue;
        const auto c = char16_t(msg.wParam);
        // A sign may be typed at any position of either part. It sets the sign of the entry
        // instead of becoming a character, and the change is announced by hand because no edit
        // text has changed.
        if ((c == u'-' || c == u'+') && entry->m_bSigned) {
            entry->m_nSign = c == u'-' ? -1 : 1;
            entry->Invalidate(FALSE);
            entry->SendChangeMessage();
            return true;
        }
        // A key in the fraction, or in an entry without one, goes its usual way; only the whole
        // part passes keys on.
        if (!fraction || msg.hwnd != whole->m_hWnd)
            return false;
        int start = 0, end = 0;
        whole->GetSel(start, end);
        // Full means that no text is selected and all places are taken. With two places holding
        // "12", typing 5 puts it into the fraction, giving 12.5; with text selected, the digit
        // would replace it instead.
        const bool full = start == end && whole->GetWindowTextLength() >= int(entry->GetCountP());
        if (c == u'.' || c == u',' || (c >= u'0' && c <= u'9' && full)) {
            // Keys already queued for the whole part follow the first one.
            if (::GetFocus() != fraction->m_hWnd) {
                fraction->SetFocus();
                fraction->SetSel(0, -1);
            }
            // A separator only moves the focus and is then dropped, while a digit must still reach
            // the fraction, as its own message is swallowed.
            if (c >= u'0' && c <= u'9')
                fraction->SendMessage(WM_CHAR, msg.wParam, msg.lParam);
            return true;
        }
        return false;
    }
    return false;
}

void CGauge::ChangeEFData(int side) {
    CEditFloat* entry = m_pEntry[side];
    CPMListCtrl* list = m_pList[side];
    int column = 0;
    const int row = SelectedRow(side, column);
    // Without an entry window and a selected row there is no cell to write to.
    if (!entry || !entry->m_hWnd || row < 0)
        return;
    const __int64 v = entry->GetData();
    TCHAR text[64] = {};
    if (column == 0) {
        // Only the cell is limited, not the entry, so typing can go on: with a minimum of 300, the
        // first key 3 puts 300 into the cell while the entry still shows 3.
        CL::SWprintf_i(text, std::clamp<__int64>(v, m_Limits.minFrequency, m_Limits.maxFrequency));
    } else {
        const double level = std::clamp(double(v) / std::pow(10.0, double(m_Limits.decimals)),
                                        double(m_Limits.minLevel), double(m_Limits.maxLevel));
        CL::SWprintf_d(text, level, 5, int(m_Limits.decimals));
    }
    const TCHAR* cells[1] = {text};
    // The column range excludes its end, so just the edited cell is replaced.
    list->ReplacePartOfRow(row, cells, BYTE(column), BYTE(column + 1));
    list->Invalidate();
}

void CGauge::DoKeyEF(CEditFloat* entry) {
    if (!m_pKeys || m_pKeys->m_hWnd || !entry || !entry->m_hWnd)
        return;
    CWnd* list = entry->GetParent();
    CRect own, parent;
    entry->GetWindowRect(&own);
    if (list)
        list->GetWindowRect(&parent);
    else
        parent = own;
    const CString* headers = IsRegA_F() ? kHeadersCable : kHeadersVoice;
    // The column is told from the room right of the entry. In a list ending at 200, an entry 60
    // wide that ends at 100 leaves 100, more than 30, so it is the frequency; ending at 195 it
    // leaves 5 and is the level.
    entry->m_strCaption = parent.right - own.right > own.Width() / 2 ? headers[0] : headers[1];
    m_pKeys->OpenFor(entry, m_pGlobals ? m_pGlobals->m_pFontValue : nullptr);
    // Back from the keypad, typing goes on in the same entry.
    for (int side = 0; side < 2; ++side)
        if (m_pEntry[side] == entry)
            FocusEntry(side);
}

void CGauge::AfterRowsChanged(int side) {
    CPMListCtrl* list = m_pList[side];
    // An open entry still lies over the cell selected before, so it is made anew for the current
    // one.
    if (m_pEntry[side])
        ResetEditFloat(side);
    TmpPointsListGaugeData(side);
    list->SetWindowPos(nullptr, 0, 0, list->GetRowWidth(), list->GetListHeight() + 6, SWP_NOZORDER | SWP_NOMOVE);
    list->Invalidate();
    SetBtnSPositions(side);
}

void CGauge::AddGaugeString(int side) {
    int column = 0;
    const int row = SelectedRow(side, column);
    if (row < 0)
        return;
    CPMListCtrl* list = m_pList[side];
    // These copies keep the text alive that the pointers below refer to during the insertion.
    const CString cells[2] = {list->GetCellText(row, 0), list->GetCellText(row, 1)};
    const TCHAR* texts[2] = {cells[0], cells[1]};
    list->InsertItem0(row + 1, texts);
    // The copy is selected, ready to be changed into the new point.
    list->SetCurSel(row + 1, column);
    AfterRowsChanged(side);
}

void CGauge::DelGaugeString(int side) {
    int column = 0;
    const int row = SelectedRow(side, column);
    if (row < 0)
        return;
    m_pList[side]->DeleteItem0(row);
    // The row above is selected, or the first one again when row 0 was deleted.
    m_pList[side]->SetCurSel(row > 0 ? row - 1 : 0, column);
    AfterRowsChanged(side);
}

// ---- Save, OK, close ---------------------------------------------------------------------

void CGauge::OnSave() {
    for (int side = 0; side < 2; ++side) {
        for (CString& name : m_Pending[side])
            m_pGlobals->DeleteAFPGaugeFile(side, name);
        // Emptied, or GetData would go on reporting a change and the next save would delete the
        // same names again.
        m_Pending[side].clear();
    }
    if (m_Combo[0].GetCount() == 0 && m_Combo[1].GetCount() == 0)
        return;
    for (int side = 0; side < 2; ++side) {
        // Applies a name typed into the combo that has not been taken over yet; the saving below
        // then uses the new name.
        ChangeCmbGaugeName(side);
        CComboBox& combo = m_Combo[side];
        if (combo.GetCount() == 0)
            continue;
        combo.SetCurSel(m_iSel[side]);
        combo.GetLBText(m_iSel[side], m_Name[side]);
        // The mask is written before "MASK.ini", which carries a copy of
        // every mask of the folder. "Отсутствует" is no mask name: "MASK.ini"
        // then names none.
        SaveListGaugeData(side, -1, -1);
        m_pGlobals->SaveAFPGaugeIniFile(side, m_Name[side]);
        // The recorded state is renewed after writing, so GetData finds nothing changed until the
        // next edit.
        m_iItems[side] = combo.GetCount();
        m_iPoints[side] = m_pList[side] ? m_pList[side]->GetItemCount() : 0;
        TmpPointsListGaugeData(side);
    }
}

void CGauge::OnOK() {
    // With changes, OK saves and leaves the dialog open; the next OK closes it. If recording has
    // started or stopped since the opening, the dialog closes without saving.
    if (m_bRecording == m_pGlobals->m_Recording && !GetData()) {
        OnSave();
        // An empty message that makes PreTranslateMessage compare once more, so that the OK button
        // reflects the saved state without waiting for further input.
        PostMessage(WM_NULL);
        return;
    }
    DeleteALL();
    EndDialog(IDOK);
}

void CGauge::OnClose() {
    // Nothing is saved on this way out: pending deletions and edited points are dropped.
    DeleteALL();
    CDialog::OnClose();
}

void CGauge::DeleteALL() {
    // Stops the comparison in PreTranslateMessage while the dialog is closing.
    m_bTracking = 0;
    // Sent and not posted, so the keypad has handled the close before the dialog itself ends; its
    // object is deleted in the destructor.
    if (m_pKeys && m_pKeys->m_hWnd)
        m_pKeys->SendMessage(WM_CLOSE);
}
