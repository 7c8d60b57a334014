/*
 * Binds a norms record to a modal dialog: OnInitDialog fills the controls from the record, and the
 * handlers write single fields back through R(). R() dereferences m_p92, so the caller must set
 * that pointer before opening the dialog. OnResult is the common last step of many handlers; it
 * passes the record to GetResults92 and shows the two texts and the share. The section rows are
 * created at run time inside m_Route, and m_nRows says how many exist. Their notifications are
 * picked up in OnCmdMsg by id range, while the fixed controls go through the message map.
 */
#include "LimitsDlg.h"

#include "CL.h"
#include "DlgKeysEF.h"
#include "E1TextTables.h"
#include "EditFloat.h"
#include "Globals.h"
#include "WidgetMessages.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {
constexpr UINT kIcon = 359;
constexpr DWORD kCaptionOkBtn = 0x80000000;
constexpr DWORD kCaptionHelpBtn = 0x00000400;
// Shared id of the row labels. It lies above the row id ranges (2400 to 2455), so OnCmdMsg cannot
// take a label for an editable row control.
constexpr UINT kNoId = 0xFFFF;
constexpr int kMapText = 1;  // MM_TEXT
// x from and to of the row controls: number, path type, length, unit,
// count list, count label, "ССП " box.
constexpr int kRowX[7][2] = {{6, 21}, {23, 89}, {89, 143}, {146, 162}, {168, 208}, {211, 239}, {245, 295}};

// Null pointers and objects without a window are skipped, so callers can pass row or entry
// pointers without testing them first.
void Show(CWnd* w, bool show) {
    if (w && w->m_hWnd)
        w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}
void Enable(CWnd* w, bool enable) {
    if (w && w->m_hWnd)
        w->EnableWindow(enable);
}
// The window goes before its object, and the reference parameter nulls the caller's own pointer. A
// second call on the same member therefore does nothing, which OnClose, DestroyWindow and the
// destructor rely on.
template <class T>
void Destroy(T*& w) {
    if (w && w->m_hWnd)
        w->DestroyWindow();
    delete w;
    w = nullptr;
}
} // namespace

// ---- Pure pieces -----------------------------------------------------------------------

namespace limits {

const std::vector<float>& Jitter1Values() {
    // Built on the first call and shared afterwards. The entries are running sums, so they carry
    // accumulated rounding and need not equal 0.2 + n * 0.01 bit for bit.
    static const std::vector<float> values = [] {
        std::vector<float> v;
        for (float x = 0.2f; x <= 1.5f; x += 0.01f)
            v.push_back(x);
        return v;
    }();
    return values;
}

// The tolerance bridges the rounding between these running sums and the product that
// GetResultsJ20GZ stores. Entries lie about 0.01 apart, so at most one can match: 0.25 gives index
// 5, while 2.0 matches nothing and gives 0.
int Jitter1Index(float limit) {
    const std::vector<float>& v = Jitter1Values();
    int found = 0;
    for (int i = 0; i < int(v.size()); ++i)
        if (std::fabs(double(v[std::size_t(i)]) - double(limit)) <= 1e-5)
            found = i;
    return found;
}

unsigned MaxLength(const tag92& r, int type) {
    return GetPCETypeMaxLength(r.usInternational ? 2u : unsigned(type));
}

// With a maximum of 600, both 250 and -250 give 250, while 0 and 601 give -1. The 64-bit parameter
// keeps a long input such as 5000000000 recognisably too large instead of letting it wrap into the
// valid range.
int TypedLength(long long typed, unsigned maximum) {
    const long long v = typed < 0 ? -typed : typed;
    return v >= 1 && v <= (long long)maximum ? int(v) : -1;
}

} // namespace limits

// ---- The dialog --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CLimitsDlg, CDialog)
    ON_WM_CLOSE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_MOUSEWHEEL()
    ON_CBN_SELCHANGE(CLimitsDlg::IDC_SECTIONS, &CLimitsDlg::OnSelchangeCmbPCECount)
    ON_CBN_SELCHANGE(CLimitsDlg::IDC_LIMIT_TYPE, &CLimitsDlg::OnSelchangeCmbLimitType)
    ON_BN_CLICKED(CLimitsDlg::IDC_INTERNATIONAL, &CLimitsDlg::OnCkM)
    ON_BN_CLICKED(CLimitsDlg::IDC_ONE_DIR, &CLimitsDlg::OnCkAvailOne)
    ON_BN_CLICKED(CLimitsDlg::IDC_PART, &CLimitsDlg::OnCheckPart)
    ON_EN_CHANGE(CLimitsDlg::IDC_PERCENT, &CLimitsDlg::OnChangeEFPercent)
    ON_EN_CHANGE(CLimitsDlg::IDC_USR, &CLimitsDlg::OnChangeEFAvail)
    ON_CBN_SELCHANGE(CLimitsDlg::IDC_DURATION, &CLimitsDlg::OnSelchangeComboDuration)
    ON_CBN_SELCHANGE(CLimitsDlg::IDC_JITTER1, &CLimitsDlg::OnSelchangeComboJ20GZ)
    ON_BN_CLICKED(CLimitsDlg::IDC_NORMS_ON, &CLimitsDlg::OnCheckOK)
    ON_BN_CLICKED(CLimitsDlg::IDC_PARAM, &CLimitsDlg::OnCheckParam)
    ON_BN_CLICKED(CLimitsDlg::IDC_SYSTEM, &CLimitsDlg::OnCheckST)
END_MESSAGE_MAP()

CLimitsDlg::CLimitsDlg(CWnd* parent) : CDialog(IDD, parent) {
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(kIcon) : nullptr;
}

// Rows are released while their parent view m_Route, a member, still exists. After DestroyWindow
// has run, the pointers are null and these calls find nothing left to free.
CLimitsDlg::~CLimitsDlg() {
    DestroyPCE();
    if (m_pKeys) {
        if (m_pKeys->m_hWnd)
            m_pKeys->DestroyWindow();
        delete m_pKeys;
        m_pKeys = nullptr;
    }
    Destroy(m_pPercent);
    Destroy(m_pUsr);
}

// The styles change while the window is being attached, before OnInitDialog measures the dialog to
// place it and to lay out the rows.
void CLimitsDlg::PreSubclassWindow() {
    ModifyStyle(WS_THICKFRAME, 0);
    ModifyStyleEx(0, kCaptionOkBtn | kCaptionHelpBtn);
    CDialog::PreSubclassWindow();
}

// Only attaches controls to members; no values travel here. The base OnInitDialog triggers it, so
// the members have no windows before that call returns.
void CLimitsDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, int(IDC_NORMS_ON), m_NormsOn);
    DDX_Control(dx, int(IDC_PARAM), m_Param);
    DDX_Control(dx, int(IDC_FREQ_LABEL), m_FreqLabel);
    DDX_Control(dx, int(IDC_FREQ), m_Freq);
    DDX_Control(dx, int(IDC_J1_LABEL), m_J1Label);
    DDX_Control(dx, int(IDC_JITTER1), m_Jitter1);
    DDX_Control(dx, int(IDC_J2_LABEL), m_J2Label);
    DDX_Control(dx, int(IDC_JITTER2), m_Jitter2);
    DDX_Control(dx, int(IDC_LIMIT_TYPE), m_LimitType);
    DDX_Control(dx, int(IDC_DURATION), m_Duration);
    DDX_Control(dx, int(IDC_INTERNATIONAL), m_International);
    DDX_Control(dx, int(IDC_SYSTEM), m_System);
    DDX_Control(dx, int(IDC_ONE_DIR), m_OneDir);
    DDX_Control(dx, int(IDC_USR_LABEL), m_UsrLabel);
    DDX_Control(dx, int(IDC_PART), m_Part);
    DDX_Control(dx, int(IDC_SECTIONS_LABEL), m_SectionsLabel);
    DDX_Control(dx, int(IDC_SECTIONS), m_Sections);
    DDX_Control(dx, int(IDC_SHARE), m_Share);
    DDX_Control(dx, int(IDC_RESULT), m_Result);
}

BOOL CLimitsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_hIcon) {
        SetIcon(m_hIcon, TRUE);
        SetIcon(m_hIcon, FALSE);
    }
    // Without a record the dialog ends here, ahead of the first R().
    if (!m_p92) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    PlaceOnScreen();
    // The fields used as indexes count as their checked values here too.
    Check92(R());
    // Needs the checked limit type, since that decides whether the duration list has entries.
    ReSetDuration();
    m_LimitType.ResetContent();
    for (int i = 0; i < 3; ++i)
        m_LimitType.AddString(thLIMIT_TYPE(i));
    m_LimitType.SetCurSel(R().iLimitType);
    m_Sections.ResetContent();
    for (int i = 1; i <= kRows; ++i) {
        CString n;
        n.Format(u"%d", i);
        m_Sections.AddString(n);
    }
    CreatePCE();
    m_Sections.SetCurSel(R().sSections - 1);
    m_International.SetCheck(R().usInternational ? BST_CHECKED : BST_UNCHECKED);
    m_OneDir.SetCheck(R().sOneDirection ? BST_CHECKED : BST_UNCHECKED);
    // The box means a share entered as a percentage, so it is the inverse of sShareFromRoute. An
    // international connection ticks it whatever that field holds.
    m_Part.SetCheck(R().sShareFromRoute == 0 || R().usInternational ? BST_CHECKED : BST_UNCHECKED);
    m_NormsOn.SetCheck(R().bOn ? BST_CHECKED : BST_UNCHECKED);
    m_Param.SetCheck(R().bSignalOn ? BST_CHECKED : BST_UNCHECKED);
    m_System.SetCheck(R().sSystem ? BST_CHECKED : BST_UNCHECKED);

    m_pKeys = new (std::nothrow) CDlgKeysEF;
    CL::_CHECK_MEM(m_pKeys, kMemKeypad);
    CFont* entryFont = m_pGlobals ? m_pGlobals->m_pFontEdit : nullptr;
    CEditFloat::SetParamL(this, &m_pPercent, m_Part, 3, 3, IDC_PERCENT, 0, entryFont, true, false, 4);
    // SetParamL delivers the entry through the pointer's address, so the pointer is tested before
    // it is used.
    if (m_pPercent) {
        m_Part.GetWindowText(m_pPercent->m_strCaption);
        m_pPercent->SetData(std::clamp(R().iShare, 0, 100000));
    }
    CEditFloat::SetParamL(this, &m_pUsr, m_UsrLabel, 1, 5, IDC_USR, 0, entryFont, true, false, 4);
    if (m_pUsr) {
        m_UsrLabel.GetWindowText(m_pUsr->m_strCaption);
        // The entry works in units of 1/100000: a stored 0.5 appears as 50000, and OnChangeEFAvail
        // divides by the same factor. Negative values, NaN and values from 999999 units up fail
        // the test and show as 0, which also keeps the conversion to int in range.
        const double usr = R().dMaxUSR * 100000.0;
        m_pUsr->SetData(usr >= 0 && usr < 999999.0 ? int(usr) : 0);
    }

    m_Jitter1.ResetContent();
    for (float v : limits::Jitter1Values()) {
        CString t;
        t.Format(u"%4.2f", double(v));
        m_Jitter1.AddString(t);
    }
    m_Jitter1.SetCurSel(limits::Jitter1Index(R().fJitter1));
    CString t;
    t.Format(u"%4.1f", double(R().fFreqLimit));
    m_Freq.SetWindowText(t);
    t.Format(u"%4.2f", double(R().fJitter2));
    m_Jitter2.SetWindowText(t);

    // Comes after the rows and both number entries exist, because it shows, hides and enables
    // them. OnResult in turn reads the jitter selection made above.
    EnableVisibleControls();
    OnResult();
    // Starts as the cancelled result; only OnOK changes it to 1.
    m_nResult = 2;
    DisableParam();
    if (m_pGlobals && m_pGlobals->m_pFontRow)
        m_Result.SetFont(m_pGlobals->m_pFontRow);
    return TRUE;
}

// At the top of the screen, centred. A dialog nearly as wide as the screen
// (portrait) would leave slivers of the window under it beside its caption:
// it spans the screen instead, before the route view takes its width.
void CLimitsDlg::PlaceOnScreen() {
    CRect window;
    GetWindowRect(&window);
    const int screen = ::GetSystemMetrics(SM_CXSCREEN);
    // On a screen 480 wide, a dialog 440 wide leaves a gap of 20; with a caption 26 high it is
    // stretched to 480. On a screen 800 wide the gap is 180, so it keeps its size and is centred.
    // A dialog wider than the screen has a negative gap and is fitted to the screen as well.
    const int gap = (screen - window.Width()) / 2;
    if (gap < ::GetSystemMetrics(SM_CYCAPTION))
        SetWindowPos(nullptr, 0, 0, screen, window.Height(), SWP_NOZORDER);
    else
        SetWindowPos(nullptr, gap, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// For limit type 0 the list stays empty, nothing can be selected and iDuration is left untouched.
// For the other types iDuration is an index into this list, so a value outside it falls back to 0
// before it is selected.
void CLimitsDlg::ReSetDuration() {
    m_Duration.ResetContent();
    if (R().iLimitType != 0) {
        for (int i = 0; i < e1text::kNormDurations; ++i)
            m_Duration.AddString(e1text::g_NormDurations[i]);
        if (R().iDuration < 0 || R().iDuration >= m_Duration.GetCount())
            R().iDuration = 0;
    }
    m_Duration.SetCurSel(R().iDuration);
}

// Derives the enabled and visible state from the record, not from the controls, so a handler must
// store its change before calling this.
void CLimitsDlg::EnableVisibleControls() {
    const bool inService = R().iLimitType != 0;
    const bool international = R().usInternational != 0;
    Enable(&m_LimitType, true);
    Enable(&m_OneDir, true);
    Enable(&m_International, true);
    Enable(m_pUsr, true);
    if (m_pUsr && m_pUsr->m_hWnd)
        m_pUsr->SetEnableWindows(TRUE);
    Enable(&m_Duration, inService);
    Enable(&m_System, inService);
    Enable(&m_Sections, !international);
    Enable(&m_Part, !international);
    // The USR entry shows for limit type 0 whatever the duration, and for types 1 and 2 only with
    // duration index 4, the last one OnSelchangeComboDuration can store.
    const bool usr = !inService || R().iDuration == 4;
    Show(m_pUsr, usr);
    Show(&m_UsrLabel, usr);
    VisiblePCE();
}

// The percentage entry and the route controls exclude each other, and sShareFromRoute picks which
// group shows. Rows are created hidden, so they stay invisible until this has run after CreatePCE.
void CLimitsDlg::VisiblePCE() {
    const bool fromRoute = R().sShareFromRoute != 0;
    Show(m_pPercent, !fromRoute);
    Show(&m_SectionsLabel, fromRoute);
    Show(&m_Sections, fromRoute);
    Show(&m_Share, fromRoute);
    const bool international = R().usInternational != 0;
    for (int i = 0; i < m_nRows; ++i) {
        const bool visible = i < R().sSections && fromRoute;
        Show(m_pNumber[i], visible);
        Show(m_pLength[i], visible);
        Show(m_pUnit[i], visible);
        // With an international connection a row keeps just its number, length and unit, since
        // limits::MaxLength then ignores the row's path type.
        const bool detail = visible && !international;
        Show(m_pType[i], detail);
        Show(m_pRsp[i], detail);
        Show(m_pRspLabel[i], detail);
        Show(m_pSsp[i], detail);
    }
}

// The switches form a chain: norms on unlocks the signal-parameter box, and both together unlock
// the jitter list.
void CLimitsDlg::DisableParam() {
    Enable(&m_Param, R().bOn != 0);
    Enable(&m_Jitter1, R().bOn != 0 && R().bSignalOn != 0);
}

// Rows take the height of an existing list control, so they follow the dialog's own scaling. The
// floor of 1 keeps the row rectangles from collapsing.
int CLimitsDlg::RowHeight() {
    CRect r;
    m_LimitType.GetWindowRect(&r);
    return std::max(1, int(r.Height()));
}

// Builds the controls for sSections rows, at least 1 and at most kRows. The new pointers overwrite
// the arrays without freeing anything, so DestroyPCE must come first when rows already exist.
void CLimitsDlg::CreatePCE() {
    // Child positions count from the visible corner of the view. Creating rows while it is
    // scrolled would shift them all by the scroll offset.
    if (m_Route.m_hWnd)
        m_Route.ScrollToPosition(POINT{0, 0});
    CRect client;
    GetClientRect(&client);
    const int bar = ::GetSystemMetrics(SM_CXVSCROLL);
    m_Result.MoveWindow(4, client.Height() - 32, std::max(0, client.Width() - bar - 8), 32);
    CRect label;
    m_SectionsLabel.GetWindowRect(&label);
    ScreenToClient(&label);
    const int h = RowHeight();
    const int top = label.bottom + 14;
    // The view gets a whole number of rows above the 32-pixel result line. With a client height of
    // 310, top 100 and h 20, (310 - 32 - 100) / 21 gives 8 rows and a view 171 high.
    const int rows = std::max(0, (client.Height() - 32 - top) / (h + 1));
    const CRect view(0, top, client.Width() - 4, top + rows * (h + 1) + 3);
    // The view outlives DestroyPCE, so a changed section count just moves it instead of creating a
    // second one.
    if (m_Route.m_hWnd) {
        m_Route.MoveWindow(view);
    } else if (!m_Route.CreateEx(0, AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE | WS_BORDER, view, this,
                                 IDC_ROUTE)) {
        // Returning here leaves m_nRows at 0, so the other methods treat the dialog as having no
        // rows.
        AfxMessageBox(u"Failed to create scroll window");
        return;
    } else {
        m_Route.m_clrBk = ::GetSysColor(COLOR_BTNFACE);
    }
    CFont* font = m_LimitType.GetFont();
    const int count = std::clamp<int>(R().sSections, 1, kRows);
    for (int i = 0; i < count; ++i) {
        tag92Section& s = R().sect[i];
        // Rows are one pixel further apart than they are high: with h 20 they start at 1, 22, 43
        // and so on.
        const int y = 1 + i * (h + 1);
        auto rect = [&](int column, int dy, int height) {
            return CRect(kRowX[column][0], y + dy, kRowX[column][1], y + dy + height);
        };
        m_pNumber[i] = new (std::nothrow) CStatic;
        m_pType[i] = new (std::nothrow) CComboBox;
        m_pLength[i] = new (std::nothrow) CEdit;
        m_pUnit[i] = new (std::nothrow) CStatic;
        m_pRsp[i] = new (std::nothrow) CComboBox;
        m_pRspLabel[i] = new (std::nothrow) CStatic;
        m_pSsp[i] = new (std::nothrow) CButton;
        CL::_CHECK_MEM(m_pNumber[i], kMemRow);
        CL::_CHECK_MEM(m_pType[i], kMemRow + 1);
        CL::_CHECK_MEM(m_pLength[i], kMemRow + 2);
        CL::_CHECK_MEM(m_pUnit[i], kMemRow + 3);
        CL::_CHECK_MEM(m_pRsp[i], kMemRow + 4);
        CL::_CHECK_MEM(m_pRspLabel[i], kMemRow + 5);
        CL::_CHECK_MEM(m_pSsp[i], kMemRow + 6);
        CString number;
        number.Format(u"%.2d", i + 1);
        m_pNumber[i]->Create(number, WS_CHILD, rect(0, 2, h), &m_Route, kNoId);
        // The height of a combo box at creation includes its drop-down list, hence several row
        // heights here and for the second list below.
        m_pType[i]->Create(WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, rect(1, 0, 5 * h), &m_Route,
                           IDC_ROW_TYPE + UINT(i));
        m_pLength[i]->CreateEx(WS_EX_CLIENTEDGE, u"EDIT", u"", WS_CHILD | WS_TABSTOP | WS_BORDER, rect(2, 0, h),
                               &m_Route, IDC_ROW_LENGTH + UINT(i));
        m_pUnit[i]->Create(u"км ", WS_CHILD, rect(3, 2, h), &m_Route, kNoId);
        m_pRsp[i]->Create(WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, rect(4, 0, 11 * h), &m_Route,
                          IDC_ROW_RSP + UINT(i));
        m_pRspLabel[i]->Create(u"РСП", WS_CHILD, rect(5, 2, h), &m_Route, kNoId);
        m_pSsp[i]->Create(u"ССП ", WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX, rect(6, 0, h), &m_Route,
                          IDC_ROW_SSP + UINT(i));
        for (CWnd* w : {static_cast<CWnd*>(m_pNumber[i]), static_cast<CWnd*>(m_pType[i]),
                        static_cast<CWnd*>(m_pLength[i]), static_cast<CWnd*>(m_pUnit[i]),
                        static_cast<CWnd*>(m_pRsp[i]), static_cast<CWnd*>(m_pRspLabel[i]),
                        static_cast<CWnd*>(m_pSsp[i])})
            if (font)
                w->SetFont(font);
        for (int k = 0; k < e1text::kPathKinds; ++k)
            m_pType[i]->AddString(e1text::g_PathKinds[k]);
        m_pType[i]->SetCurSel(s.iType);
        for (int k = 0; k <= 9; ++k) {
            CString n;
            n.Format(u"%d", k);
            m_pRsp[i]->AddString(n);
        }
        // The list offers 0 to 9, so a larger stored count is shown as 9; the record itself is not
        // changed here.
        m_pRsp[i]->SetCurSel(std::min<int>(s.usRSP, 9));
        CString length;
        length.Format(u"%d", s.iLength);
        m_pLength[i]->SetWindowText(length);
        m_pSsp[i]->SetCheck(s.sSSP ? BST_CHECKED : BST_UNCHECKED);
    }
    // Set after the loop on purpose. Filling the length edits raises EN_CHANGE, and while m_nRows
    // is still 0 OnCmdMsg ignores it instead of treating it as typing.
    m_nRows = count;
    const int right = kRowX[6][1];
    const int bottom = 1 + count * (h + 1);
    m_Route.SetScrollSizes(kMapText, SIZE{right, bottom});
}

// Runs over the full arrays rather than m_nRows; slots without a row are null, and Destroy skips
// them.
void CLimitsDlg::DestroyPCE() {
    for (int i = 0; i < kRows; ++i) {
        Destroy(m_pNumber[i]);
        Destroy(m_pType[i]);
        Destroy(m_pLength[i]);
        Destroy(m_pUnit[i]);
        Destroy(m_pRsp[i]);
        Destroy(m_pRspLabel[i]);
        Destroy(m_pSsp[i]);
    }
    m_nRows = 0;
}

// Needed whenever a row's maximum may have dropped, through a new path type or a change of
// connection. The unsigned comparison also catches a negative stored length, which is replaced by
// the maximum.
void CLimitsDlg::SetMaxLength(unsigned section) {
    if (section >= unsigned(kRows))
        return;
    tag92Section& s = R().sect[section];
    const unsigned maximum = limits::MaxLength(R(), s.iType);
    if (unsigned(s.iLength) <= maximum)
        return;
    // The record is cut before the edit is rewritten. The new text raises EN_CHANGE, and OnCmdMsg
    // then reads back the same valid number, so the exchange stops there.
    s.iLength = int(maximum);
    if (int(section) < m_nRows && m_pLength[section] && m_pLength[section]->m_hWnd) {
        CString t;
        t.Format(u"%d", s.iLength);
        m_pLength[section]->SetWindowText(t);
    }
}

// Covers the sections in use even when their rows are hidden, because the stored lengths must fit
// the new maximum as well.
void CLimitsDlg::AfterChangePCEorM() {
    VisiblePCE();
    for (int i = 0; i < R().sSections && i < kRows; ++i)
        SetMaxLength(unsigned(i));
    EnableVisibleControls();
}

// Turns the list position back into a limit: entry 5 gives 0.25. With no selection, or before the
// list has a window, the record keeps its value.
void CLimitsDlg::GetResultsJ20GZ() {
    const int n = m_Jitter1.m_hWnd ? m_Jitter1.GetCurSel() : -1;
    if (n >= 0)
        R().fJitter1 = 0.2f + float(n) * 0.01f;
}

void CLimitsDlg::OnResult() {
    // OnSize can get here before the controls are attached.
    if (!m_Result.m_hWnd)
        return;
    GetResultsJ20GZ();
    CString one, two;
    const double share = GetResults92(m_p92, one, two);
    CString s;
    // The share arrives as a fraction: 0.185 is shown as 18.500.
    s.Format(u": %6.3f ", share * 100);
    m_Share.SetWindowText(s);
    CRect client;
    GetClientRect(&client);
    // A client area wider than it is high puts both norm texts on one line; otherwise the second
    // goes below the first.
    m_Result.SetWindowText(one + (client.Width() > client.Height() ? CString(u"  ") : CString(u"\n")) + two);
}

// ---- Handlers ------------------------------------------------------------------------------

void CLimitsDlg::OnSelchangeCmbPCECount() {
    // List position 0 stands for one section. No selection gives -1 + 1 = 0, which the clamp
    // raises to 1.
    R().sSections = short(std::clamp(m_Sections.GetCurSel() + 1, 1, kRows));
    DestroyPCE();
    CreatePCE();
    EnableVisibleControls();
    OnResult();
}

void CLimitsDlg::OnSelchangeCmbLimitType() {
    const int old = R().iLimitType;
    R().iLimitType = std::clamp(m_LimitType.GetCurSel(), 0, 2);
    EnableVisibleControls();
    // The duration list differs only between type 0 and the others. Switching between 1 and 2
    // keeps the list and its selection.
    if ((old == 0) != (R().iLimitType == 0))
        ReSetDuration();
    OnResult();
}

void CLimitsDlg::OnSelchangeComboDuration() {
    R().iDuration = std::clamp(m_Duration.GetCurSel(), 0, 4);
    if (R().iLimitType != 0)
        OnResult();
    // Duration index 4 decides whether the USR entry is visible, so the display is refreshed on
    // each change.
    EnableVisibleControls();
}

void CLimitsDlg::OnCkM() {
    R().usInternational = m_International.GetCheck() == BST_CHECKED ? 1 : 0;
    // An international connection forces the percentage share. The second box is ticked by code,
    // which raises no click, so OnCheckPart does not run and its field is set here.
    if (R().usInternational) {
        R().sShareFromRoute = 0;
        m_Part.SetCheck(BST_CHECKED);
    }
    AfterChangePCEorM();
    OnResult();
}

void CLimitsDlg::OnCheckPart() {
    R().sShareFromRoute = m_Part.GetCheck() == BST_CHECKED ? 0 : 1;
    AfterChangePCEorM();
    OnResult();
}

void CLimitsDlg::OnCheckOK() {
    R().bOn = m_NormsOn.GetCheck() == BST_CHECKED ? 1 : 0;
    OnResult();
    DisableParam();
}

void CLimitsDlg::OnCheckParam() {
    R().bSignalOn = m_Param.GetCheck() == BST_CHECKED ? 1 : 0;
    DisableParam();
}

void CLimitsDlg::OnCheckST() {
    R().sSystem = m_System.GetCheck() == BST_CHECKED ? 1 : 0;
    OnResult();
}

void CLimitsDlg::OnCkAvailOne() { R().sOneDirection = m_OneDir.GetCheck() == BST_CHECKED ? 1 : 0; }

void CLimitsDlg::OnChangeEFPercent() {
    // The pointer is null until OnInitDialog has created the entry and again after OnClose has
    // destroyed it.
    if (!m_pPercent)
        return;
    int v = m_pPercent->GetData();
    // Holds the share within the range OnInitDialog also applies: an entry of 150000 is written
    // back and stored as 100000.
    if (v > 100000) {
        v = 100000;
        m_pPercent->SetData(v);
    }
    R().iShare = v;
    OnResult();
}

void CLimitsDlg::OnChangeEFAvail() {
    if (!m_pUsr)
        return;
    R().dMaxUSR = m_pUsr->GetData() / 100000.0;
    OnResult();
}

void CLimitsDlg::OnSelchangeComboJ20GZ() { GetResultsJ20GZ(); }

// Each kind of row control has a block of 14 ids, and the offset from its base is the row: 2416 is
// the length edit of row 2. The m_nRows test keeps ids of rows not created away from null
// pointers. The message goes on to the base class in every case, so the message map still serves
// the fixed controls.
BOOL CLimitsDlg::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) {
    if (m_p92 && m_hWnd) {
        const int i = int(id) - int(IDC_ROW_TYPE);
        if (code == CBN_CLOSEUP && id >= IDC_ROW_TYPE && id < IDC_ROW_TYPE + kRows && i < m_nRows) {
            R().sect[i].iType = std::clamp(m_pType[i]->GetCurSel(), 0, 2);
            // The new path type may allow less than the stored length.
            SetMaxLength(unsigned(i));
            OnResult();
        } else if (code == EN_CHANGE && id >= IDC_ROW_LENGTH && id < IDC_ROW_LENGTH + kRows &&
                   int(id - IDC_ROW_LENGTH) < m_nRows) {
            const int row = int(id - IDC_ROW_LENGTH);
            CEdit* edit = m_pLength[row];
            if (edit && edit->m_hWnd) {
                CString text;
                edit->GetWindowText(text);
                // Empty or non-numeric text converts to 0, which TypedLength rejects, so clearing
                // the field brings the stored length back.
                const long long typed = _ttoi64(text);
                const int type = std::clamp(m_pType[row]->GetCurSel(), 0, 2);
                const unsigned maximum = limits::MaxLength(R(), type);
                const int v = limits::TypedLength(typed, maximum);
                if (v > 0) {
                    R().sect[row].iLength = v;
                } else {
                    CString back;
                    back.Format(u"%d", std::min<long long>(R().sect[row].iLength, maximum));
                    // Rewriting the text raises EN_CHANGE again. Writing only when the text
                    // differs ends that recursion: with 250 stored and 0 typed, 250 is written
                    // once and accepted on the second pass.
                    if (back != text)
                        edit->SetWindowText(back);
                }
                OnResult();
            }
        } else if (code == CBN_CLOSEUP && id >= IDC_ROW_RSP && id < IDC_ROW_RSP + kRows &&
                   int(id - IDC_ROW_RSP) < m_nRows) {
            const int row = int(id - IDC_ROW_RSP);
            R().sect[row].usRSP = std::uint16_t(std::clamp(m_pRsp[row]->GetCurSel(), 0, 9));
            OnResult();
        } else if (code == BN_CLICKED && id >= IDC_ROW_SSP && id < IDC_ROW_SSP + kRows &&
                   int(id - IDC_ROW_SSP) < m_nRows) {
            const int row = int(id - IDC_ROW_SSP);
            R().sect[row].sSSP = m_pSsp[row]->GetCheck() == BST_CHECKED ? 1 : 0;
            OnResult();
        }
    }
    return CDialog::OnCmdMsg(id, code, extra, handlerInfo);
}

void CLimitsDlg::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // A minimised window reports zero sizes. For others the result is laid out again, as its line
    // break depends on the proportions of the client area.
    if (cx > 0 && cy > 0 && m_p92)
        OnResult();
}

void CLimitsDlg::OnPaint() {
    // Created ahead of the early return because it validates the client area; without it Windows
    // would keep sending WM_PAINT.
    CPaintDC dc(this);
    CRect client, j2, j1;
    GetClientRect(&client);
    if (!m_Jitter2.m_hWnd || !m_Jitter1.m_hWnd)
        return;
    m_Jitter2.GetWindowRect(&j2);
    ScreenToClient(&j2);
    m_Jitter1.GetWindowRect(&j1);
    ScreenToClient(&j1);
    for (int y : {int(j2.bottom) + 3, int(j1.top) - 3}) {
        dc.MoveTo(0, y);
        dc.LineTo(client.Width(), y);
    }
}

// The wheel scrolls the route rows even when the dialog itself receives the message.
BOOL CLimitsDlg::OnMouseWheel(UINT flags, short delta, CPoint p) {
    return m_Route.m_hWnd ? m_Route.OnMouseWheel(flags, delta, p) : FALSE;
}

BOOL CLimitsDlg::PreTranslateMessage(MSG* msg) {
    // Swallowed so that Enter does not press the default button and close the dialog.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return TRUE;
    if ((msg->message == WM_KEYDOWN && msg->wParam == VK_F1) || msg->message == WM_HELP) {
        CL::PM_ExecuteHelp(u"WinNorms");
        return TRUE;
    }
    // The message carries the number entry that wants the keypad in lParam.
    if (msg->message == WM_EDITFLOAT_KEYPAD) {
        DoKeyEF(reinterpret_cast<CEditFloat*>(msg->lParam));
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

void CLimitsDlg::DoKeyEF(CEditFloat* entry) {
    // A keypad that already has a window is in use, so a second request is dropped rather than
    // redirecting it to another entry.
    if (!m_pKeys || m_pKeys->m_hWnd || !entry)
        return;
    m_pKeys->m_pEdit = entry;
    m_pKeys->m_pFont = m_pGlobals ? m_pGlobals->m_pFontValue : nullptr;
    m_pKeys->m_strTitle = entry->m_strCaption;
    m_pKeys->DoModal();
}

LRESULT CLimitsDlg::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
    // A release that lands on the dialog is passed on to both number entries. It is posted, so
    // they handle it after this message is done.
    if (msg == WM_LBUTTONUP)
        for (CEditFloat* e : {m_pPercent, m_pUsr})
            if (e && e->m_hWnd)
                e->PostMessage(WM_LBUTTONUP, w, l);
    return CDialog::DefWindowProc(msg, w, l);
}

void CLimitsDlg::OnClose() {
    Destroy(m_pPercent);
    Destroy(m_pUsr);
    if (m_pKeys && m_pKeys->m_hWnd) {
        m_pKeys->SendMessage(WM_CLOSE);
        return;
    }
    OnCancel();
}

// Child objects are released before the dialog's own window, and the rows before m_Route, which is
// their parent.
BOOL CLimitsDlg::DestroyWindow() {
    if (m_pKeys) {
        if (m_pKeys->m_hWnd)
            m_pKeys->DestroyWindow();
        delete m_pKeys;
        m_pKeys = nullptr;
    }
    DestroyPCE();
    Destroy(m_pPercent);
    Destroy(m_pUsr);
    if (m_Route.m_hWnd)
        m_Route.DestroyWindow();
    return CDialog::DestroyWindow();
}

void CLimitsDlg::OnOK() {
    m_nResult = 1;
    CDialog::OnOK();
}

// Cancelling does not roll anything back, since the handlers have already changed the record. The
// caller has to go by m_nResult, 1 for OK and 2 for cancel.
void CLimitsDlg::OnCancel() {
    m_nResult = 2;
    CDialog::OnCancel();
}
