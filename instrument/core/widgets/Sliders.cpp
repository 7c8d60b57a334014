// Trackbars with end-zone steps, and the vertical slider with buttons.
#include "Sliders.h"

#include "CL.h"
#include "WidgetMessages.h"

#include <algorithm>

// Provides trackbars that step by one when pressed near their ends, and a window that stacks an up
// button, a vertical trackbar and a down button. Button clicks in that window go through MoveTo,
// which sets the trackbar, refreshes the buttons and sends WM_SLIDERBTN_POS to the parent; a
// WM_NOTIFY reaching the window sends the same message. The position lives in the trackbar alone,
// while the window keeps the span and step that bound button moves. CreateEx has to come before
// SetPos or SetRange, which cannot reach a trackbar that does not exist yet.
IMPLEMENT_DYNAMIC(CVertSliderC, CSliderCtrl)
IMPLEMENT_DYNAMIC(CHorzSliderC, CSliderCtrl)
IMPLEMENT_DYNAMIC(CVertSliderBtnC, CWnd)

BEGIN_MESSAGE_MAP(CVertSliderC, CSliderCtrl)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CHorzSliderC, CSliderCtrl)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CVertSliderBtnC, CWnd)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_BN_CLICKED(CVertSliderBtnC::kDownButton, &CVertSliderBtnC::OnBtnDn)
    ON_BN_CLICKED(CVertSliderBtnC::kUpButton, &CVertSliderBtnC::OnBtnUp)
END_MESSAGE_MAP()

namespace {

// Width of the end zones that step a slider by one.
constexpr int kEndZone = 8;

// A press within the end zones of [0, length) steps the position by one.
void StepInEndZone(CSliderCtrl& slider, int at, int length) {
    int minimum = 0, maximum = 0;
    slider.GetRange(minimum, maximum);
    const int pos = slider.GetPos();
    // For a length of 100, presses at 0 to 7 step down and presses from 93 on step up. The range
    // checks stop the step at either limit.
    if (at < kEndZone && pos > minimum)
        slider.SetPos(pos - 1);
    else if (at > length - kEndZone && pos < maximum)
        slider.SetPos(pos + 1);
}

} // namespace

BOOL CVertSliderC::CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::CreateEx(exStyle, TRACKBAR_CLASS, nullptr, style | TBS_VERT | TBS_BOTH | TBS_NOTICKS, rect, parent,
                        id))
        return FALSE;
    // A press on the channel beside the thumb moves by the page size, so this makes it a single
    // step.
    SetPageSize(1);
    return TRUE;
}

void CVertSliderC::OnLButtonDown(UINT flags, CPoint p) {
    CRect client;
    GetClientRect(&client);
    // Steps before the base handler runs, so the trackbar handles the press with the new position
    // already set.
    StepInEndZone(*this, p.y, client.Height());
    CSliderCtrl::OnLButtonDown(flags, p);
}

BOOL CHorzSliderC::CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::CreateEx(exStyle, TRACKBAR_CLASS, nullptr, style | TBS_BOTH | TBS_NOTICKS, rect, parent, id))
        return FALSE;
    SetPageSize(1);
    return TRUE;
}

void CHorzSliderC::OnLButtonDown(UINT flags, CPoint p) {
    CRect client;
    GetClientRect(&client);
    StepInEndZone(*this, p.x, client.Width());
    CSliderCtrl::OnLButtonDown(flags, p);
}

// ---- CVertSliderBtnC ---------------------------------------------------------

CVertSliderBtnC::~CVertSliderBtnC() {
    // Destroying the window first matters: messages sent meanwhile still reach WindowProc and
    // RefreshButtons, which read the child pointers deleted below.
    if (m_hWnd)
        DestroyWindow();
    delete m_pSlider;
    delete m_pBtnDn;
    delete m_pBtnUp;
}

BOOL CVertSliderBtnC::CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    m_nID = id;
    const BOOL own = CWnd::Create(AfxRegisterWndClass(0), nullptr, style, rect, parent, id);
    if (!own)
        return FALSE;
    // The children start at the full size of the window; OnSize arranges them. It also ignores
    // sizes that arrive before the three exist.
    const CRect inside(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    const DWORD buttonStyle = style | BS_OWNERDRAW;
    m_pBtnDn = new CBitmapBtn;
    CL::_CHECK_MEM(m_pBtnDn, 21001);
    if (m_pBtnDn->Create(u"", buttonStyle, inside, this, kDownButton))
        m_pBtnDn->SetBitmapBtn(kDownPicture, kDownPictureOff);
    m_pBtnUp = new CBitmapBtn;
    CL::_CHECK_MEM(m_pBtnUp, 21002);
    if (m_pBtnUp->Create(u"", buttonStyle, inside, this, kUpButton))
        m_pBtnUp->SetBitmapBtn(kUpPicture, kUpPictureOff);
    m_pSlider = new CVertSliderC;
    CL::_CHECK_MEM(m_pSlider, 21003);
    // The trackbar takes the id after the window's own, so id + 1 must be free in the caller's
    // numbering only if the caller relies on it being distinct.
    m_pSlider->CreateEx(exStyle, style, inside, this, id + 1);
    return TRUE;
}

void CVertSliderBtnC::SetRange(int minimum, int maximum, BOOL redraw) {
    if (m_pSlider && m_pSlider->m_hWnd)
        m_pSlider->SetRange(minimum, maximum, redraw);
    // The lower end for button moves: a range of 0 to 20 gives a span of 20, where the down button
    // is disabled.
    m_sSpan = short(maximum - minimum);
    RefreshButtons();
}

void CVertSliderBtnC::GetRange(int& minimum, int& maximum) const {
    minimum = maximum = 0;
    if (m_pSlider && m_pSlider->m_hWnd)
        m_pSlider->GetRange(minimum, maximum);
}

int CVertSliderBtnC::GetPos() const {
    return m_pSlider && m_pSlider->m_hWnd ? m_pSlider->GetPos() : 0;
}

void CVertSliderBtnC::SetPos(int pos) {
    if (m_pSlider && m_pSlider->m_hWnd)
        m_pSlider->SetPos(pos);
    RefreshButtons();
}

void CVertSliderBtnC::SetPageSize(int page) {
    if (m_pSlider && m_pSlider->m_hWnd)
        m_pSlider->SetPageSize(page);
}

LRESULT CVertSliderBtnC::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // The trackbar has to follow the window's enabled state, because RefreshButtons derives the
    // buttons' state from the trackbar.
    if (msg == WM_ENABLE && m_pSlider && m_pSlider->m_hWnd)
        m_pSlider->EnableWindow(BOOL(w));
    else if (msg == WM_NOTIFY)
        OnVertSliderPos();
    RefreshButtons();
    return CWnd::WindowProc(msg, w, l);
}

void CVertSliderBtnC::RefreshButtons() {
    if (!m_pSlider || !m_pBtnUp || !m_pBtnDn || !m_pSlider->m_hWnd || !m_pBtnUp->m_hWnd || !m_pBtnDn->m_hWnd)
        return;
    const bool enabled = m_pSlider->IsWindowEnabled();
    const int pos = m_pSlider->GetPos();
    // Up lowers the position and down raises it, so up is disabled at 0 and down at the span; both
    // are disabled with the trackbar.
    const BOOL up = enabled && pos > 0;
    const BOOL down = enabled && pos < m_sSpan;
    // WindowProc calls this for each message, so EnableWindow is called only on a real change,
    // sparing needless messages and repaints.
    if (bool(m_pBtnUp->IsWindowEnabled()) != bool(up))
        m_pBtnUp->EnableWindow(up);
    if (bool(m_pBtnDn->IsWindowEnabled()) != bool(down))
        m_pBtnDn->EnableWindow(down);
}

void CVertSliderBtnC::OnVertSliderPos() {
    // Carries the window's id but not the position, which a receiver can read with GetPos.
    // SendMessage returns only after the parent has handled it.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_SLIDERBTN_POS, m_nID, 0);
}

void CVertSliderBtnC::MoveTo(int pos) {
    // A move that changes nothing, such as a click already at the limit, sends no message to the
    // parent.
    if (!m_pSlider || !m_pSlider->m_hWnd || pos == m_pSlider->GetPos())
        return;
    m_pSlider->SetPos(pos);
    RefreshButtons();
    OnVertSliderPos();
}

void CVertSliderBtnC::OnBtnDn() {
    // Clamped to the span: with a step of 5, position 18 and span 20 the result is 20, not 23.
    if (m_pSlider && m_pSlider->m_hWnd)
        MoveTo(std::min(m_pSlider->GetPos() + m_sStep, int(m_sSpan)));
}

void CVertSliderBtnC::OnBtnUp() {
    if (m_pSlider && m_pSlider->m_hWnd)
        MoveTo(std::max(m_pSlider->GetPos() - m_sStep, 0));
}

void CVertSliderBtnC::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
}

void CVertSliderBtnC::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (cx == 0 || cy == 0 || !m_pSlider || !m_pBtnUp || !m_pBtnDn || !m_pSlider->m_hWnd || !m_pBtnUp->m_hWnd ||
        !m_pBtnDn->m_hWnd)
        return;
    CRect button;
    m_pBtnUp->GetWindowRect(&button);
    const int b = button.Height();
    // The buttons are shown only while one is lower than a quarter of the height, which leaves
    // more than half for the trackbar.
    if (b < cy / 4) {
        const int x = (cx - button.Width()) / 2;
        m_pBtnUp->SetWindowPos(nullptr, x, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        m_pBtnDn->SetWindowPos(nullptr, x, cy - b, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        // With buttons 30 high in a height of 200, 30 is under 33, so the gap is 2 and the
        // trackbar gets 200 - 2 * 32 = 136. In a height of 130 the gap is 1 and it gets 68.
        const int gap = b < cy / 6 ? 2 : 1;
        m_pSlider->MoveWindow(0, b + gap, cx, cy - 2 * (b + gap));
    } else {
        // Too low for buttons: the trackbar takes the whole area, and a later larger size shows
        // the buttons again through SWP_SHOWWINDOW.
        m_pBtnUp->ShowWindow(SW_HIDE);
        m_pBtnDn->ShowWindow(SW_HIDE);
        m_pSlider->MoveWindow(0, 0, cx, cy);
    }
    m_pSlider->ShowWindow(SW_SHOW);
}

void CVertSliderBtnC::OnLButtonDown(UINT flags, CPoint p) {
    CWnd::OnLButtonDown(flags, p);
}
