/*
 * Lets the user choose the frequency list, the first frequency and the options of a JTF or MTJ
 * run. The controls are filled from m_Work, a mended copy of the shared set-up record, and GetData
 * reads them back into it. PreTranslateMessage repeats that after each message outside a recording
 * and compares the copy with the shared record, which decides whether the caption's OK is shown.
 * The shared record changes only in OnSave, after the user has agreed in OnOK.
 */
#include "JTSetup.h"

#include "CL.h"
#include "E1Common.h"
#include "Globals.h"
#include "JTF.h"
#include "LF.h"
#include "MTJ.h"

#include <cstring>

// Picks the Russian ending by the last digit, except for 11 to 19, which take the general form. So
// 21 gets "-ой" and 22 "-х", but 12 and 112 get "-и"; tens holds the last two digits, not the tens
// digit.
CString JTSetupCountText(int n) {
    const int last = n % 10, tens = n % 100;
    const TCHAR* form = u"Измерения на %d-и частотах";
    if (tens < 11 || tens > 19) {
        if (last == 1)
            form = u"Измерения на %d-ой частоте";
        else if (last >= 2 && last <= 4)
            form = u"Измерения на %d-х частотах";
    }
    CString text;
    text.Format(form, n);
    return text;
}

IMPLEMENT_DYNAMIC(CJTSetup, CDialog)

BEGIN_MESSAGE_MAP(CJTSetup, CDialog)
    ON_WM_CLOSE()
    ON_WM_PAINT()
    ON_CBN_SELCHANGE(CJTSetup::IDC_ARRAY, &CJTSetup::OnSelchangeCmbArray)
    ON_CBN_SELCHANGE(CJTSetup::IDC_FIRST, &CJTSetup::OnSelchangeCmbFirst)
    ON_BN_CLICKED(CJTSetup::IDC_SPEED_CHECK, &CJTSetup::OnCheckSpeed)
END_MESSAGE_MAP()

CJTSetup::CJTSetup(CWnd* parent) : CDialog(IDD, parent) {}

CJTSetup::~CJTSetup() {
    if (m_pGlobals)
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
}

void CJTSetup::PreSubclassWindow() {
    ModifyStyle(0x40000, 0);
    ModifyStyleEx(0, e1::kCaptionOk | e1::kCaptionHelp);
    CDialog::PreSubclassWindow();
}

void CJTSetup::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, int(IDC_FREQ_TEXT), m_FreqText);
    DDX_Control(dx, int(IDC_ARRAY), m_Array);
    DDX_Control(dx, int(IDC_FIRST), m_First);
    DDX_Control(dx, int(IDC_COUNT_TEXT), m_CountText);
    DDX_Control(dx, int(IDC_SPEED_CHECK), m_SpeedCheck);
    DDX_Control(dx, int(IDC_SPEED), m_Speed);
    DDX_Control(dx, int(IDC_LABEL1), m_Label1);
    DDX_Control(dx, int(IDC_LABEL2), m_Label2);
    DDX_Control(dx, int(IDC_ERRORS), m_Errors);
    DDX_Control(dx, int(IDC_STEP), m_Step);
    DDX_Control(dx, int(IDC_MASK), m_Mask);
}

// The registration the dialog serves: a stored session's own while one is
// shown (a stored JTF or MTJ run is set up as its kind, whatever the live
// registration is), else the live one.
bool CJTSetup::StoredShown() const { return (m_pGlobals->m_Mode & 4) != 0 && m_pGlobals->m_pSource; }

bool CJTSetup::Jtf() const { return StoredShown() ? m_pGlobals->m_pSource->IsSavedJTF() : m_pGlobals->IsRegJTF(); }

bool CJTSetup::Mtj() const { return StoredShown() ? m_pGlobals->m_pSource->IsSavedMTJ() : m_pGlobals->IsRegMTJ(); }

// Whatever is not MTJ reads the JTF lists. out must have room for the longest list.
unsigned CJTSetup::ListFreqs(unsigned list, unsigned* out) const {
    return Mtj() ? CMTJ::ArrayFreq(list, out) : CJTF::ArrayFreq(list, out);
}

BOOL CJTSetup::OnInitDialog() {
    CDialog::OnInitDialog();
    CGlobals& g = *m_pGlobals;
    g.LogWindow(LF_WINDOW_ENTER, kWindowNumber);
    m_hIcon = ::LoadIcon(::GetModuleHandle(nullptr), MAKEINTRESOURCE(359));
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // A record from a profile or a file may hold anything: its list, first
    // index and mask are shown as the runs would read them.
    const tagJTSetup live = g.m_pJTSetup ? *g.m_pJTSetup : tagJTSetup{};
    // If mending changed something, m_Work already differs from the shared record, so the dialog
    // can offer OK before the user has touched a control.
    m_Work = MendJTSetup(live);
    if (Jtf()) {
        SetWindowText(u"Настройка измерений JTF");
        m_uLists = jtlists::kCount;
        for (CWnd* w : {static_cast<CWnd*>(&m_SpeedCheck), static_cast<CWnd*>(&m_Speed),
                        static_cast<CWnd*>(&m_Errors), static_cast<CWnd*>(&m_Step), static_cast<CWnd*>(&m_Label1),
                        static_cast<CWnd*>(&m_Label2)})
            w->ShowWindow(SW_HIDE);
        m_Mask.ShowWindow(SW_SHOW);
        m_Mask.ResetContent();
        for (int n = 1; n <= 3; ++n) {
            CString item;
            item.Format(u"Маска JTF (%d)", n);
            m_Mask.AddString(item);
        }
        m_Mask.SetCurSel(m_Work.iJTFMask);
    } else if (Mtj()) {
        SetWindowText(u"Настройка измерений MTJ");
        m_uLists = jtlists::kCount;
        m_Errors.ResetContent();
        for (const TCHAR* t : {u"0", u"1", u"2"})
            m_Errors.AddString(t);
        // Limits the index to the three entries: -3 selects "0" and 7 selects "2".
        m_Errors.SetCurSel(m_Work.iErrLimit < 0 ? 0 : m_Work.iErrLimit >= 2 ? 2 : m_Work.iErrLimit);
        m_Step.ResetContent();
        for (const TCHAR* t : {u"10", u"20", u"30"})
            m_Step.AddString(t);
        // A step of 20 gives 20 / 10 - 1 = 1, the entry "20", and GetData turns it back with 1 *
        // 10 + 10. A value that is not in the list, such as 25 or 40, selects "30".
        const int step = m_Work.iStepSec / 10 - 1;
        m_Step.SetCurSel(m_Work.iStepSec % 10 == 0 && step >= 0 && step <= 2 ? step : 2);
        m_SpeedCheck.SetCheck(m_Work.iSpeed != 0 ? BST_CHECKED : BST_UNCHECKED);
        m_Speed.ResetContent();
        m_Speed.AddString(u"По максимальным амплитудам");
        m_Speed.AddString(u"По маске MTJ G.823");
        // iSpeed 0 means off, and 1 and 2 are the combo's entries 0 and 1. Any other value selects
        // the first entry.
        m_Speed.SetCurSel(m_Work.iSpeed >= 1 && m_Work.iSpeed <= 2 ? m_Work.iSpeed - 1 : 0);
        m_Speed.EnableWindow(m_Work.iSpeed != 0);
        m_Mask.ShowWindow(SW_HIDE);
    } else {
        SetWindowText(u"");
        // With neither kind of run there is nothing to edit. The count of 0 is what GetData looks
        // at to leave the controls alone.
        m_uLists = 0;
        return TRUE;
    }
    m_uList = unsigned(m_Work.iArray);
    m_uFirst = unsigned(m_Work.iFirst);
    m_Array.ResetContent();
    for (unsigned list = 0; list < m_uLists; ++list) {
        CString item;
        // The combo shows how many frequencies each list has, while the entry's index is the list
        // number kept in m_uList.
        item.Format(u"%d", int(Mtj() ? CMTJ::ArrayLength(list) : CJTF::ArrayLength(list)));
        m_Array.AddString(item);
    }
    m_Array.SetCurSel(int(m_uList));
    // Needs m_uList and m_uFirst set above. It comes before SetTextMinusFirst, which uses the new
    // count and the first index it may have reset.
    SetNewFreqArray();
    SetTextMinusFirst();
    m_bChanged = 0;
    e1::ShowCaptionOk(*this, false);
    return TRUE;
}

void CJTSetup::SetNewFreqArray() {
    m_uFreqCount = ListFreqs(m_uList, m_uFreqs);
    CString text = u"Частоты,Гц : ";
    m_First.ResetContent();
    for (unsigned i = 0; i < m_uFreqCount; ++i) {
        CString f;
        f.Format(u"%d", int(m_uFreqs[i]));
        text += i ? u", " + f : f;
        m_First.AddString(f);
    }
    m_FreqText.SetWindowText(text);
    // A first index that still fits the new list is kept; index 12 in a list of 10 goes back to 0.
    if (m_uFirst >= m_uFreqCount)
        m_uFirst = 0;
    m_First.SetCurSel(int(m_uFirst));
}

void CJTSetup::SetTextMinusFirst() {
    // The run measures from the first index to the list's end: 20 frequencies with first index 5
    // leave 15.
    m_CountText.SetWindowText(JTSetupCountText(int(m_uFreqCount) - int(m_uFirst)));
}

void CJTSetup::OnSelchangeCmbArray() {
    const int sel = m_Array.GetCurSel();
    m_uList = sel < 0 ? 0 : unsigned(sel);
    SetNewFreqArray();
    SetTextMinusFirst();
}

void CJTSetup::OnSelchangeCmbFirst() {
    const int sel = m_First.GetCurSel();
    m_uFirst = sel < 0 ? 0 : unsigned(sel);
    SetTextMinusFirst();
}

// The entry is taken from m_Work and not from the combo. Once GetData has stored 0 for an unticked
// box, ticking it again selects the first entry.
void CJTSetup::OnCheckSpeed() {
    const bool on = m_SpeedCheck.GetCheck() == BST_CHECKED;
    m_Speed.EnableWindow(on);
    m_Speed.SetCurSel(m_Work.iSpeed >= 1 && m_Work.iSpeed <= 2 ? m_Work.iSpeed - 1 : 0);
}

// Compares all bytes of the record, fields without a control included. A missing shared record
// counts as different.
bool CJTSetup::Differs() const {
    return !m_pGlobals->m_pJTSetup || std::memcmp(&m_Work, m_pGlobals->m_pJTSetup, sizeof m_Work) != 0;
}

// True means that nothing differs, not that reading worked. Reading the controls into m_Work is a
// side effect on which OnSave relies. Without a selected first frequency it returns false before
// m_Work is touched.
bool CJTSetup::GetData() {
    if (m_uLists == 0)
        return !Differs();
    const int first = m_First.GetCurSel();
    if (first < 0)
        return false;
    m_Work.iArray = int(m_uList);
    m_Work.iFirst = first;
    if (Jtf()) {
        const int mask = m_Mask.GetCurSel();
        m_Work.iJTFMask = mask < 0 ? 0 : mask;
    } else {
        m_Work.iSpeed = m_SpeedCheck.GetCheck() == BST_CHECKED ? m_Speed.GetCurSel() + 1 : 0;
        m_Work.iErrLimit = m_Errors.GetCurSel();
        m_Work.iStepSec = m_Step.GetCurSel() * 10 + 10;
    }
    return !Differs();
}

void CJTSetup::OnSave() {
    if (m_pGlobals->m_pJTSetup)
        *m_pGlobals->m_pJTSetup = m_Work;
}

BOOL CJTSetup::PreTranslateMessage(MSG* msg) {
    if ((msg->message == WM_KEYDOWN && msg->wParam == VK_F1) || msg->message == WM_HELP) {
        CL::PM_ExecuteHelp(Jtf() ? u"TuningJTF" : u"TuningMTJ");
        return TRUE;
    }
    const BOOL handled = CDialog::PreTranslateMessage(msg);
    // The base class may have closed the window while handling the message, so m_hWnd is tested
    // before the controls are read.
    if (m_hWnd && !m_pGlobals->m_Recording) {
        const BYTE changed = GetData() ? 0 : 1;
        // Repaints only when the state flips. The paint message comes through here as well, so
        // invalidating each time would keep the dialog repainting without end.
        if (changed != m_bChanged) {
            m_bChanged = changed;
            Invalidate(TRUE);
        }
    }
    return handled;
}

void CJTSetup::OnOK() {
    // GetData is also false when no first frequency is selected, and then there is nothing valid
    // to save, hence the second test. After a yes the dialog saves and stays open; with no
    // changes, or after a no, it closes.
    if (!GetData() && m_First.GetCurSel() >= 0 && CL::_SAVE_QUESTION(m_hWnd) == IDYES) {
        OnSave();
        // An empty message that takes the loop through PreTranslateMessage once more, so the
        // comparison is repeated after saving and the caption's OK goes off.
        PostMessage(WM_NULL);
        return;
    }
    CDialog::OnOK();
}

void CJTSetup::OnClose() { CDialog::OnCancel(); }

void CJTSetup::OnPaint() {
    CPaintDC dc(this);
    // The caption's OK follows m_bChanged here, which is why a flipped state only has to
    // invalidate the window.
    e1::ShowCaptionOk(*this, m_bChanged != 0);
    CRect mark(2, 2, 18, 19);
    CL::PaintCanalMark(&dc, &mark, MarkChannel(m_pGlobals->m_pHostState ? m_pGlobals->m_pHostState->bCanals : 0));
}

// The mark draws "A" + channel: the usage byte itself would draw "C" or "D"
// for the two-port usages. Only port B alone is marked B.
BYTE CJTSetup::MarkChannel(BYTE usage) { return usage == 1 ? 1 : 0; }
