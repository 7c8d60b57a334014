// The keypad dialog and its digit columns.
#include "DlgKeysEF.h"

#include "CL.h"

#include <algorithm>

// Runs a modal keypad that edits a numeric control's value digit by digit, one child window per
// digit. OpenFor starts it, then OnInitDialog reads the digit counts and both values from the
// control, builds the columns and sizes the window around them. While the dialog is open the
// columns hold the digits, and GetDataP and GetDataM refresh m_nValueP and m_nValueM from them. A
// column click that may change the leading zeros is posted back to the dialog, which blanks them
// anew. SaveData must run while the columns still exist, since DestroyWindow frees them.
BEGIN_MESSAGE_MAP(CKeyLine, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDlgKeysEF, CDialog)
    ON_WM_CLOSE()
    ON_WM_PAINT()
    ON_BN_CLICKED(CDlgKeysEF::kZeroButton, &CDlgKeysEF::OnBtnNull)
    ON_BN_CLICKED(CDlgKeysEF::kNineButton, &CDlgKeysEF::OnBtn9)
END_MESSAGE_MAP()

namespace {

// Horizontal step between the columns, and the gap before the fraction.
constexpr int kColumnStep = 21;
constexpr int kFractionGap = 8;
constexpr COLORREF kTopBox = RGB(223, 223, 223);

void DrawCentred(CDC& dc, const RECT& r, const CString& text) {
    RECT box = r;
    dc.DrawText(text, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

} // namespace

// ---- CKeyLine -------------------------------------------------------------------

BOOL CKeyLine::Create(CDlgKeysEF* parent, UINT id, int x, int y, CFont* font) {
    if (!CWnd::CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE | WS_BORDER,
                        CRect(x, y, x + kWidth, y + kHeight), parent, id))
        return FALSE;
    m_pFont = font;
    // Ten keys of 17 pixels under the digit box: key 0 spans 23 to 40 and key 9 spans 176 to 193,
    // within kHeight, 196. Painting and hit testing share these rectangles.
    for (int i = 0; i < 10; ++i)
        m_rcKeys[i] = RECT{1, 23 + 17 * i, 15, 40 + 17 * i};
    m_crKeyBk = ::GetSysColor(COLOR_WINDOW);
    m_crCurKeyBk = ::GetSysColor(COLOR_HIGHLIGHT);
    m_crKeyText = ::GetSysColor(COLOR_BTNTEXT);
    m_crCurKeyText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    return TRUE;
}

void CKeyLine::SetDigit(int digit, int significant) {
    if (digit == m_nDigit && significant == m_nSignificant)
        return;
    m_nDigit = digit;
    m_nSignificant = significant;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CKeyLine::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    const CRect top(1, 0, 15, 17);
    dc.FillSolidRect(&top, kTopBox);
    dc.SetBkColor(kTopBox);
    dc.SetTextColor(RGB(0, 0, 0));
    CString text;
    // A zero without the significant flag is a leading one and stays blank. Other digits are drawn
    // whatever the flag says.
    if (m_nDigit == 0 && !m_nSignificant)
        text = u" ";
    else
        text.Format(u"%d", m_nDigit);
    DrawCentred(dc, top, text);
    CPen line(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc.SelectObject(&line);
    dc.MoveTo(0, 18);
    dc.LineTo(15, 18);
    dc.SelectObject(oldPen);
    for (int i = 0; i < 10; ++i) {
        const bool current = i == m_nDigit;
        const COLORREF back = current ? m_crCurKeyBk : m_crKeyBk;
        const COLORREF ink = current ? m_crCurKeyText : m_crKeyText;
        dc.FillSolidRect(&m_rcKeys[i], back);
        CBrush frame(ink);
        dc.FrameRect(&m_rcKeys[i], &frame);
        dc.SetBkColor(back);
        dc.SetTextColor(ink);
        text.Format(u"%d", i);
        DrawCentred(dc, m_rcKeys[i], text);
    }
    if (old)
        dc.SelectObject(old);
}

void CKeyLine::OnLButtonDown(UINT flags, CPoint p) {
    for (int i = 0; i < 10; ++i) {
        if (!CRect(m_rcKeys[i]).PtInRect(p) || i == m_nDigit)
            continue;
        // Only a change to or from 0 can alter which zeros lead. The notice is posted, not sent,
        // so the dialog handles it after m_nDigit below has its new value.
        if (i == 0 || m_nDigit == 0)
            if (CWnd* parent = GetParent())
                parent->PostMessage(WM_COMMAND, CDlgKeysEF::kColumnNotice, LPARAM(CDlgKeysEF::kColumnNotice));
        m_nDigit = i;
        Invalidate(FALSE);
        break;
    }
    CWnd::OnLButtonDown(flags, p);
}

void CKeyLine::OnClose() {
    CWnd::OnClose();
}

// ---- CDlgKeysEF -----------------------------------------------------------------

CDlgKeysEF::CDlgKeysEF(CWnd* parent) : CDialog(IDD, parent) {}

CDlgKeysEF::~CDlgKeysEF() {
    FreeLines();
}

INT_PTR CDlgKeysEF::OpenFor(CEditFloat* target, CFont* keyFont) {
    if (m_hWnd || !target)
        return -1;
    m_pEdit = target;
    m_pFont = keyFont;
    m_strTitle = target->m_strCaption;
    return DoModal();
}

void CDlgKeysEF::PreSubclassWindow() {
    // The size follows from the columns and no handler lays them out again, so the sizing border
    // is taken away.
    ModifyStyle(WS_THICKFRAME, 0);
    CDialog::PreSubclassWindow();
}

// LineCount must still match the allocated array here, so OnInitDialog calls this before it reads
// new digit counts. The pointer is nulled, which lets the destructor, DestroyWindow and
// OnInitDialog each call it without freeing twice.
void CDlgKeysEF::FreeLines() {
    if (!m_pLines)
        return;
    for (int i = 0; i < LineCount(); ++i) {
        if (m_pLines[i] && m_pLines[i]->m_hWnd)
            m_pLines[i]->DestroyWindow();
        delete m_pLines[i];
    }
    delete[] m_pLines;
    m_pLines = nullptr;
}

BOOL CDlgKeysEF::DestroyWindow() {
    FreeLines();
    return CDialog::DestroyWindow();
}

void CDlgKeysEF::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kZeroButton, m_btnNull);
    DDX_Control(dx, kNineButton, m_btn9);
}

BOOL CDlgKeysEF::OnInitDialog() {
    CDialog::OnInitDialog();
    FreeLines();
    if (!m_pEdit || !m_pEdit->m_hWnd)
        return TRUE;
    m_nCountP = m_pEdit->GetCountP();
    m_nCountM = m_pEdit->GetCountM();
    m_nValueP = int(m_pEdit->GetValueP());
    m_nValueM = int(m_pEdit->GetValueM());

    const int count = LineCount();
    // At least one element is allocated and all start null, so FreeLines and the digit loops can
    // skip a column that is not there.
    m_pLines = new CKeyLine*[std::size_t(std::max(count, 1))]();
    CL::_CHECK_MEM(m_pLines, 0);
    const int content = kColumnStep * count + 30 + (m_nCountM > 0 ? kFractionGap : 0);
    int inner, x;
    // Narrow keypads are centred in a fixed width. With 3 whole and 2 fraction digits content is
    // 21 * 5 + 30 + 8 = 143, so inner is 152 and x is 9; with 5 and 3 it is 206, so inner is 218
    // and x is 6.
    if (content < 150) {
        inner = 152;
        x = (150 - content) / 2 + 6;
    } else {
        inner = content + 12;
        x = 6;
    }
    // One step left of the first column, so that without columns the two buttons still land at x.
    int last = x - kColumnStep;
    for (int i = 0; i < count; ++i) {
        if (i == int(m_nCountP))
            x += kFractionGap;
        m_pLines[i] = new CKeyLine;
        CL::_CHECK_MEM(m_pLines[i], 0);
        m_pLines[i]->Create(this, kFirstColumn + UINT(i), x, 2, m_pFont);
        m_pLines[i]->m_crKeyText = ::GetSysColor(COLOR_BTNTEXT);
        m_pLines[i]->m_crCurKeyText = RGB(255, 255, 0);
        m_pLines[i]->m_crKeyBk = ::GetSysColor(COLOR_WINDOW);
        m_pLines[i]->m_crCurKeyBk = RGB(0, 0, 128);
        last = x;
        x += kColumnStep;
    }
    SetValuesP();
    if (m_nCountM > 0)
        SetValuesM();
    if (m_btnNull.m_hWnd)
        m_btnNull.MoveWindow(last + kColumnStep, 2, 28, 19);
    if (m_btn9.m_hWnd)
        m_btn9.MoveWindow(last + kColumnStep, 23, 28, 19);

    const int width = inner + 6;
    const int height = ::GetSystemMetrics(SM_CYCAPTION) + 2 + CKeyLine::kHeight + 12;
    CRect area(0, 0, 640, 480);
    if (CWnd* parent = GetParent())
        parent->GetWindowRect(&area);
    else
        area = CRect(CPoint(0, 0), q5::GetScreenSize());
    MoveWindow((area.left + area.right - inner) / 2, (area.top + area.bottom - height) / 2, width, height);
    SetWindowText(m_strTitle);
    return TRUE;
}

// Splits the whole value from the right and blanks its leading zeros. With four columns 70 becomes
// 0, 0, 7, 0: the first two stay blank, the last is drawn. The last column is always significant,
// so a value of 0 still shows one 0.
void CDlgKeysEF::SetValuesP() {
    if (!m_pLines)
        return;
    const int count = int(m_nCountP);
    int value = std::max(m_nValueP, 0);
    int digits[CEditFloat::kMaxDigits] = {};
    for (int i = count - 1; i >= 0; --i, value /= 10)
        digits[i] = value % 10;
    bool nonzero = false;
    for (int i = 0; i < count; ++i) {
        if (m_pLines[i])
            m_pLines[i]->SetDigit(digits[i], i == count - 1 || nonzero);
        nonzero = nonzero || digits[i] != 0;
    }
}

// Fraction zeros are all significant, so 5 in three columns shows as 005.
void CDlgKeysEF::SetValuesM() {
    if (!m_pLines)
        return;
    int value = std::max(m_nValueM, 0);
    for (int i = LineCount() - 1; i >= int(m_nCountP); --i, value /= 10)
        if (m_pLines[i])
            m_pLines[i]->SetDigit(value % 10, 1);
}

void CDlgKeysEF::GetDataP() {
    m_nValueP = 0;
    for (int i = 0; m_pLines && i < int(m_nCountP); ++i)
        m_nValueP = m_nValueP * 10 + (m_pLines[i] ? m_pLines[i]->m_nDigit : 0);
}

void CDlgKeysEF::GetDataM() {
    m_nValueM = 0;
    for (int i = int(m_nCountP); m_pLines && i < LineCount(); ++i)
        m_nValueM = m_nValueM * 10 + (m_pLines[i] ? m_pLines[i]->m_nDigit : 0);
}

BOOL CDlgKeysEF::OnCommand(WPARAM w, LPARAM l) {
    // Reading the digits and setting them again keeps the value and only recomputes which zeros
    // are blank.
    if (w == kColumnNotice || l == LPARAM(kColumnNotice)) {
        GetDataP();
        SetValuesP();
        return TRUE;
    }
    return CDialog::OnCommand(w, l);
}

void CDlgKeysEF::OnPaint() {
    CPaintDC dc(this);
    // The count is tested first: without a fraction, index m_nCountP lies past the last column.
    if (m_nCountM == 0 || !m_pLines || !m_pLines[m_nCountP] || !m_pLines[m_nCountP]->m_hWnd)
        return;
    CRect column;
    m_pLines[m_nCountP]->GetWindowRect(&column);
    ScreenToClient(&column);
    dc.FillSolidRect(column.left - 6, column.top + 14, 2, 2, ::GetSysColor(COLOR_BTNTEXT));
}

void CDlgKeysEF::OnBtnNull() {
    // With 3 whole and 2 fraction digits, columns 0 and 1 go blank and columns 2 to 4 show 0.
    for (int i = 0; m_pLines && i < LineCount(); ++i)
        if (m_pLines[i])
            m_pLines[i]->SetDigit(0, i >= int(m_nCountP) - 1);
}

void CDlgKeysEF::OnBtn9() {
    for (int i = 0; m_pLines && i < LineCount(); ++i)
        if (m_pLines[i])
            m_pLines[i]->SetDigit(9, 1);
}

void CDlgKeysEF::SaveData() {
    if (!m_pEdit || !m_pEdit->m_hWnd)
        return;
    GetDataP();
    m_pEdit->SetValueP(UINT(m_nValueP)); // limited to the control's range
    if (m_nCountM > 0) {
        GetDataM();
        m_pEdit->SetValueM(UINT(m_nValueM));
    }
    // Sent after both parts are written, so a parent that reads the control on this message gets
    // the new whole and fraction.
    m_pEdit->SendChangeMessage();
}

void CDlgKeysEF::OnOK() {
    SaveData();
    CDialog::OnOK();
}

void CDlgKeysEF::OnClose() {
    SaveData();
    CWnd::OnClose();
}
