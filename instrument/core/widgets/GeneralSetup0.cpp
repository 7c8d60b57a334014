/*
 * Lets the user pick curve colours, backgrounds, line density and light or dark output, with a
 * live preview, all on the page's own record m_reg. Slider notifications copy the positions into
 * m_reg and repaint the affected part of the preview; the check boxes and the density list write
 * their own bytes. Side 0 is dark and side 1 is light throughout, and a part number 0 to 5 is the
 * slider's index, with -1 for everything. Painting and slider positions go through MendGeneralReg,
 * so bad bytes in the record never index a palette.
 */
#include "GeneralSetup0.h"

#include "CL.h"
#include "ColorsDlg.h"
#include "Globals.h"

#include <algorithm>
#include <cstring>

BEGIN_MESSAGE_MAP(CGeneralSetup0, CDialog)
    ON_WM_CLOSE()
    ON_WM_PAINT()
    ON_BN_CLICKED(CGeneralSetup0::IDC_STANDARD, &CGeneralSetup0::OnBtnDefault)
    ON_CBN_SELCHANGE(CGeneralSetup0::IDC_DENSITY, &CGeneralSetup0::OnSelchangeCmbLw)
    ON_NOTIFY_RANGE(NM_CUSTOMDRAW, CGeneralSetup0::IDC_SLIDER_A_DARK, CGeneralSetup0::IDC_SLIDER_BK_LIGHT,
                    &CGeneralSetup0::OnCustomdrawSlider)
    ON_BN_CLICKED(CGeneralSetup0::IDC_COLORS_DARK, &CGeneralSetup0::OnColors0)
    ON_BN_CLICKED(CGeneralSetup0::IDC_COLORS_LIGHT, &CGeneralSetup0::OnColors1)
    ON_BN_CLICKED(CGeneralSetup0::IDC_GRAPHS_LIGHT, &CGeneralSetup0::OnCheckGL)
    ON_BN_CLICKED(CGeneralSetup0::IDC_GRAPHS_DARK, &CGeneralSetup0::OnCheckGD)
    ON_BN_CLICKED(CGeneralSetup0::IDC_TABLES_LIGHT, &CGeneralSetup0::OnCheckTL)
    ON_BN_CLICKED(CGeneralSetup0::IDC_TABLES_DARK, &CGeneralSetup0::OnCheckTD)
END_MESSAGE_MAP()

namespace {

constexpr UINT kGeneralSetupIcon = 359;
constexpr COLORREF kDarkFrame = 0x7F7F7F;
constexpr COLORREF kLightFrame = 0xDFDFDF;
constexpr int kBoxHeight = 20;
constexpr int kSampleWidth = 16;

// Index of check id 1582..1585 in the page's check array.
int CheckIndex(UINT id) { return int(id - CGeneralSetup0::IDC_GRAPHS_LIGHT); }

} // namespace

CGeneralSetup0::CGeneralSetup0(CWnd* parent) : CDialog(IDD, parent) {
    m_hIcon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(kGeneralSetupIcon));
}

CGeneralSetup0::~CGeneralSetup0() = default;

void CGeneralSetup0::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // The six slider ids run on from IDC_SLIDER_A_DARK: A and B dark, A and B light, then the dark
    // and light backgrounds. Slider 5 is bound last, so the handlers test its window to know that
    // all six are ready.
    for (int i = 0; i < 6; ++i)
        DDX_Control(dx, int(IDC_SLIDER_A_DARK) + i, m_slider[i]);
    // The order is dark A, dark B, light A, light B, so that side * 2 + k finds a letter. The
    // letters are bound after the sliders, which is why PaintRects checks each one for a window.
    DDX_Control(dx, IDC_TEXT_A_DARK, m_letter[0]);
    DDX_Control(dx, IDC_TEXT_B_DARK, m_letter[1]);
    DDX_Control(dx, IDC_TEXT_A_LIGHT, m_letter[2]);
    DDX_Control(dx, IDC_TEXT_B_LIGHT, m_letter[3]);
    DDX_Control(dx, IDC_DENSITY, m_cmbDensity);
    for (int i = 0; i < 4; ++i)
        DDX_Control(dx, int(IDC_GRAPHS_LIGHT) + i, m_check[i]);
    DDX_Control(dx, IDC_COLORS_DARK, m_btnColors[0]);
    DDX_Control(dx, IDC_COLORS_LIGHT, m_btnColors[1]);
}

BOOL CGeneralSetup0::PreTranslateMessage(MSG* msg) {
    // Keeps Enter from pressing the default button of the page.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return TRUE;
    if ((msg->message == WM_KEYDOWN && msg->wParam == VK_F1) || msg->message == WM_HELP) {
        CL::PM_ExecuteHelp(_T("TuningScreen"));
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

BOOL CGeneralSetup0::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    if (m_pGlobals && m_pGlobals->m_pGeneralReg)
        std::memcpy(&m_reg, m_pGlobals->m_pGeneralReg, sizeof m_reg);
    // Sliders 0 to 3 have nine positions and the two backgrounds five, matching the nine lines and
    // five boxes painted beside them. The range has to be set before SlidersFromRecord, because a
    // trackbar limits a position to its current range.
    for (int i = 0; i < 6; ++i)
        m_slider[i].SetRange(0, i < 4 ? 8 : 4, TRUE);
    SlidersFromRecord();

    m_cmbDensity.ResetContent();
    for (LPCTSTR text : {_T("Высокая"), _T("Средняя"), _T("Низкая")})
        m_cmbDensity.AddString(text);
    // A density byte outside the list shows (and then saves) the first entry.
    m_reg.bDensity = MendGeneralReg(m_reg).bDensity;
    m_cmbDensity.SetCurSel(m_reg.bDensity);

    // Each light box is set to the opposite of its dark partner, so a pair starts with exactly one
    // box checked.
    m_check[CheckIndex(IDC_GRAPHS_DARK)].SetCheck(m_reg.bDarkGraphs ? BST_CHECKED : BST_UNCHECKED);
    m_check[CheckIndex(IDC_GRAPHS_LIGHT)].SetCheck(m_reg.bDarkGraphs ? BST_UNCHECKED : BST_CHECKED);
    m_check[CheckIndex(IDC_TABLES_DARK)].SetCheck(m_reg.bDarkTables ? BST_CHECKED : BST_UNCHECKED);
    m_check[CheckIndex(IDC_TABLES_LIGHT)].SetCheck(m_reg.bDarkTables ? BST_UNCHECKED : BST_CHECKED);

#ifndef Q5_DESKTOP
    CWnd* parent = GetParent();
    CRect area;
    if (parent)
        parent->GetClientRect(&area);
    CL::CenterControlsX(this, parent ? area.Width() : 0);
#else // the desktop page centres on its own width
    CRect area;
    GetClientRect(&area);
    CL::CenterControlsX(this, area.Width());
#endif

    m_pColorsDlg = nullptr;
    if (m_pGlobals && m_pGlobals->m_pFontGrid)
        for (UINT id : {IDC_BACK_CAPTION, IDC_DENSITY_CAPTION, IDC_RESULT_CAPTION})
            if (CWnd* caption = GetDlgItem(int(id)))
                caption->SetFont(m_pGlobals->m_pFontGrid);
    return TRUE;
}

// A screen narrower than the two sides (portrait): the six sliders narrow so
// that the light side fits beside the dark one, and the standard-colours
// button moves under the check boxes, where the light side leaves room.
void CGeneralSetup0::FitWidth(int width) {
    // A missing window or width leaves the layout alone. All rectangles used below are in the
    // page's client coordinates.
    if (width <= 0 || !m_hWnd)
        return;
    auto rectOf = [this](HWND h) {
        CRect r;
        ::GetWindowRect(h, &r);
        ScreenToClient(&r);
        return r;
    };
    // Finds the horizontal extent of all the child controls, which decides whether anything has to
    // narrow at all.
    int leftmost = 0, rightmost = 0;
    bool any = false;
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        const CRect r = rectOf(h);
        leftmost = any ? std::min(leftmost, int(r.left)) : int(r.left);
        rightmost = any ? std::max(rightmost, int(r.right)) : int(r.right);
        any = true;
    }
    const int margin = 4;
    const CRect dark = ControlRect(IDC_SLIDER_A_DARK);
    const CRect light = ControlRect(IDC_SLIDER_A_LIGHT);
    if (!any || rightmost - leftmost <= width - 2 * margin || light.left <= dark.right)
        return;
    // The gap keeps its width and the two sliders share what is left. For width 240, leftmost 10,
    // a dark slider from 20 to 140 and a light one from 170, the gap is 30 and each slider becomes
    // (240 - 8 - 10 - 30) / 2 = 96 wide. Below 40 nothing is moved.
    const int gap = light.left - dark.right; // the light letters sit in it
    const int slider = (width - 2 * margin - (dark.left - leftmost) - gap) / 2;
    if (slider < 40)
        return;
    const CRect lowest = ControlRect(IDC_TABLES_DARK);
    const CRect caption = ControlRect(IDC_DENSITY_CAPTION);
    // The button is moved before the loop, so the loop reads its new place and shifts it together
    // with the other controls.
    if (CWnd* standard = GetDlgItem(int(IDC_STANDARD))) {
        const CRect r = ControlRect(IDC_STANDARD);
        standard->MoveWindow(caption.left, lowest.bottom + lowest.Height(), r.Width(), r.Height());
    }
    // Brings the light side up to the narrowed dark slider. In the example dx is 20 + 96 + 30 -
    // 170 = -24.
    const int dx = dark.left + slider + gap - light.left;
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        const CRect r = rectOf(h);
        const int id = ::GetDlgCtrlID(h);
        const bool isSlider = id >= int(IDC_SLIDER_A_DARK) && id <= int(IDC_SLIDER_BK_LIGHT);
        // Whatever starts at or beyond the old right edge of the dark slider belongs to the light
        // side and also moves by dx; then everything shifts so that the leftmost control lands on
        // the margin. In the example the dark slider goes to 14..110 and the light one to
        // 140..236, which leaves 4 free on the right. The dark rectangle is a copy taken earlier,
        // so moving the slider itself does not upset the test.
        const int left = (r.left >= dark.right ? r.left + dx : r.left) + margin - leftmost;
        ::MoveWindow(h, left, r.top, isSlider ? slider : r.Width(), r.Height(), TRUE);
    }
    CL::CenterControlsX(this, width);
    Invalidate();
}

void CGeneralSetup0::SlidersFromRecord() {
    // Bad index bytes (a foreign record) put the sliders on the defaults.
    const GeneralReg shown = MendGeneralReg(m_reg);
    // Same order as m_slider. All six values are taken before the first SetPos, so a slider
    // notification arriving in between cannot change those still to be set.
    const BYTE pos[6] = {shown.bColorA_Dark, shown.bColorB_Dark, shown.bColorA_Light,
                         shown.bColorB_Light, shown.bBkDark,     shown.bBkLight};
    for (int i = 0; i < 6; ++i)
        m_slider[i].SetPos(pos[i]);
}

void CGeneralSetup0::OnOK() {
    m_nResult = 1;
    CDialog::OnOK();
}

void CGeneralSetup0::OnCancel() {
    m_nResult = 2;
    CDialog::OnCancel();
}

void CGeneralSetup0::OnClose() {
    // The colour dialog works on this page's record, so it is closed before the page handles its
    // own closing.
    if (m_pColorsDlg && m_pColorsDlg->m_hWnd)
        m_pColorsDlg->SendMessage(WM_CLOSE);
    Default();
}

// ---- Slider changes and the controls --------------------------------------------

void CGeneralSetup0::OnCustomdrawSlider(UINT id, NMHDR*, LRESULT* result) {
    *result = 0;
    if (!m_slider[5].m_hWnd)
        return; // the controls are still being bound
    // All six positions are read whichever slider sent the notification, so the record matches the
    // controls before anything is painted from it.
    m_reg.bColorA_Dark = BYTE(m_slider[0].GetPos());
    m_reg.bColorB_Dark = BYTE(m_slider[1].GetPos());
    m_reg.bColorA_Light = BYTE(m_slider[2].GetPos());
    m_reg.bColorB_Light = BYTE(m_slider[3].GetPos());
    m_reg.bBkDark = BYTE(m_slider[4].GetPos());
    m_reg.bBkLight = BYTE(m_slider[5].GetPos());
    // The slider's id becomes its part number, so only the preview pieces that depend on it are
    // redrawn: the light A slider gives 2. The notification comes outside WM_PAINT, hence the
    // client DC.
    const int part = (id >= IDC_SLIDER_A_DARK && id <= IDC_SLIDER_BK_LIGHT) ? int(id - IDC_SLIDER_A_DARK) : -1;
    CClientDC dc(this);
    PaintRects(dc, part);
}

void CGeneralSetup0::OnSelchangeCmbLw() {
    const int sel = m_cmbDensity.GetCurSel();
    // GetCurSel gives -1 when nothing is selected; the record then keeps its density.
    if (sel >= 0)
        m_reg.bDensity = BYTE(sel);
    Invalidate();
}

void CGeneralSetup0::OnBtnDefault() {
    // Only the six index bytes are reset. The density, the check boxes and the other bytes of the
    // record stay as they are.
    m_reg.bColorA_Dark = 0;
    m_reg.bColorB_Dark = 1;
    m_reg.bColorA_Light = 0;
    m_reg.bColorB_Light = 1;
    m_reg.bBkDark = 0;
    m_reg.bBkLight = 0;
    SlidersFromRecord();
    PaintRects();
}

void CGeneralSetup0::ClickPair(int clicked, int partner) {
    // The box is taken to be still in its state from before the click, and the toggle is done
    // here; a check box that toggles itself would be flipped twice. Unchecking a box checks its
    // partner, so one of the two is always on. Clicking a checked light graphs box clears it,
    // checks the dark one and sets bDarkGraphs to 1.
    const bool on = m_check[clicked].GetCheck() != BST_CHECKED;
    m_check[clicked].SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
    m_check[partner].SetCheck(on ? BST_UNCHECKED : BST_CHECKED);
    m_reg.bDarkGraphs = m_check[CheckIndex(IDC_GRAPHS_DARK)].GetCheck() == BST_CHECKED ? 1 : 0;
    m_reg.bDarkTables = m_check[CheckIndex(IDC_TABLES_DARK)].GetCheck() == BST_CHECKED ? 1 : 0;
}

void CGeneralSetup0::OnCheckGL() { ClickPair(CheckIndex(IDC_GRAPHS_LIGHT), CheckIndex(IDC_GRAPHS_DARK)); }
void CGeneralSetup0::OnCheckGD() { ClickPair(CheckIndex(IDC_GRAPHS_DARK), CheckIndex(IDC_GRAPHS_LIGHT)); }
void CGeneralSetup0::OnCheckTL() { ClickPair(CheckIndex(IDC_TABLES_LIGHT), CheckIndex(IDC_TABLES_DARK)); }
void CGeneralSetup0::OnCheckTD() { ClickPair(CheckIndex(IDC_TABLES_DARK), CheckIndex(IDC_TABLES_LIGHT)); }

// ---- Custom colours ---------------------------------------------------------------

void CGeneralSetup0::ShownColors(int side, COLORREF out[3]) const {
    // Fills out in the order background, A, B, the group order that SeedCustom also uses. Without
    // the globals there are no palettes, and all three come out black.
    const GeneralReg shown = MendGeneralReg(m_reg);
    if (!m_pGlobals) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    const CGlobals& g = *m_pGlobals;
    if (side == 0) {
        out[0] = g.m_PaletteC[shown.bBkDark];
        out[1] = g.m_PaletteA[shown.bColorA_Dark];
        out[2] = g.m_PaletteA[shown.bColorB_Dark];
    } else {
        out[0] = g.m_PaletteD[shown.bBkLight];
        out[1] = g.m_PaletteB[shown.bColorA_Light];
        out[2] = g.m_PaletteB[shown.bColorB_Light];
    }
}

void CGeneralSetup0::OnColors0() { SeedCustom(0); }
void CGeneralSetup0::OnColors1() { SeedCustom(1); }

void CGeneralSetup0::SeedCustom(int side) {
    // Starts the custom colours from those now on show. They must be looked up before the index
    // bytes change below, because ShownColors finds them through those same bytes.
    COLORREF shown[3];
    ShownColors(side, shown);
    for (int group = 0; group < 3; ++group)
        std::memcpy(reinterpret_cast<BYTE*>(&m_reg) + CColorsDlg::RecordOffset(group, side), &shown[group],
                    sizeof shown[group]);
    (side ? m_reg.bBkLight : m_reg.bBkDark) = 4;
    (side ? m_reg.bColorA_Light : m_reg.bColorA_Dark) = 7;
    (side ? m_reg.bColorB_Light : m_reg.bColorB_Dark) = 8;
    // The sliders follow the new index bytes, since the next slider notification copies their
    // positions back into the record. Side 0 sets sliders 0, 1 and 4, side 1 sets 2, 3 and 5.
    m_slider[side * 2].SetPos(7);
    m_slider[side * 2 + 1].SetPos(8);
    m_slider[4 + side].SetPos(4);
    DlgColors(side);
}

void CGeneralSetup0::DlgColors(int side) {
    // The pointer is a member so that OnClose can reach the dialog while DoModal is running. It
    // goes back to null after the delete, so that later checks do not touch a dead object.
    m_pColorsDlg = new CColorsDlg(this);
    CL::_CHECK_MEM(m_pColorsDlg, 0);
    // The dialog gets the page's own record, not a copy, so what it writes there is at once what
    // the page paints from.
    m_pColorsDlg->m_pReg = &m_reg;
    m_pColorsDlg->m_nSet = side;
    m_pColorsDlg->m_pPage = this;
    m_pColorsDlg->m_bDarkTables = m_reg.bDarkTables;
    m_pColorsDlg->m_bDarkGraphs = m_reg.bDarkGraphs;
    m_pColorsDlg->m_pGlobals = m_pGlobals;
    m_pColorsDlg->DoModal();
    delete m_pColorsDlg;
    m_pColorsDlg = nullptr;
}

// ---- Painting -----------------------------------------------------------------------

CRect CGeneralSetup0::ControlRect(UINT id) const {
    CRect r;
    if (CWnd* c = GetDlgItem(int(id))) {
        c->GetWindowRect(&r);
        ScreenToClient(&r);
    }
    return r;
}

CRect CGeneralSetup0::ChannelRect(int part) const {
    CRect channel;
    // The slider reports its channel in its own client coordinates, so the slider's corner is
    // added: a channel from 8 to 92 in a slider at 20 becomes 28 to 112 on the page.
    m_slider[part].GetChannelRect(&channel);
    const CRect slider = ControlRect(IDC_SLIDER_A_DARK + UINT(part));
    channel.OffsetRect(slider.left, slider.top);
    return channel;
}

void CGeneralSetup0::PaintRects() {
    if (!m_hWnd)
        return;
    // For repaints outside WM_PAINT; -1 draws every part on both sides.
    CClientDC dc(this);
    PaintRects(dc, -1);
}

void CGeneralSetup0::PaintMultiRectS() {
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    PaintMultiRectS(dc);
}

void CGeneralSetup0::PaintMultiRectS(CDC& dc) {
    if (!m_pGlobals || !m_slider[5].m_hWnd)
        return;
    // Five boxes under each background slider, spread over the width of its channel, so that they
    // line up with its five positions.
    for (int side = 0; side < 2; ++side) {
        const int part = 4 + side;
        const CRect slider = ControlRect(IDC_SLIDER_A_DARK + UINT(part));
        const CRect channel = ChannelRect(part);
        CRect boxes(channel.left, slider.bottom, channel.right, slider.bottom + kBoxHeight);
        CL::PM_PaintMultiRect(dc, boxes, 5, side ? m_pGlobals->m_PaletteD : m_pGlobals->m_PaletteC,
                              side ? kLightFrame : kDarkFrame);
    }
}

void CGeneralSetup0::PaintRects(CDC& dc, int part) {
    if (!m_pGlobals || !m_slider[5].m_hWnd)
        return;
    const CGlobals& g = *m_pGlobals;
    const GeneralReg shown = MendGeneralReg(m_reg);
    for (int side = 0; side < 2; ++side) {
        // For side 1 these are sliders 2, 3 and 5. A part that belongs to the other side matches
        // none of the tests below, so that side is left undrawn.
        const int upper = side * 2, lower = side * 2 + 1, back = 4 + side;
        COLORREF colours[3];
        ShownColors(side, colours);
        const CRect top = ControlRect(IDC_SLIDER_A_DARK + UINT(upper));
        const CRect bottom = ControlRect(IDC_SLIDER_A_DARK + UINT(lower));
        const CRect channel = ChannelRect(upper);
        // The strip fills the space between the A slider and the B slider. It shows all nine
        // colours on the chosen background, so it depends on the background slider alone and is
        // not redrawn for a change of A or B.
        CRect strip(channel.left, top.bottom, channel.right, bottom.top);
        if (part == -1 || part == back)
            CL::PM_PaintMultiLine(dc, strip, 9, colours[0], side ? g.m_PaletteB : g.m_PaletteA);

        // The letters A and B in the side's chosen colours.
        const int letterParts[2] = {upper, lower};
        for (int k = 0; k < 2; ++k) {
            CColorText& letter = m_letter[side * 2 + k];
            if (!letter.m_hWnd)
                continue;
            // A letter is redrawn for its own slider or for the background it stands on, but not
            // for the other letter's slider.
            if (part == -1 || part == letterParts[k] || part == back) {
                letter.SetBgColor(colours[0], COLORREF(-1));
                letter.SetText(k ? _T("B") : _T("A"), colours[1 + k], 1);
            }
        }

        // A two-line sample in the side's colours, beside the letters.
        const bool sample = part == -1 || part == upper || part == lower || part == back;
        if (sample) {
            const CRect letterB = ControlRect(side ? IDC_TEXT_B_LIGHT : IDC_TEXT_B_DARK);
            CRect r = strip;
            // The sample keeps the strip's height but is moved to start 2 pixels right of the
            // letter B's left edge, and is then cut to kSampleWidth.
            r.OffsetRect(letterB.left + 2 - r.left, 0);
            r.right = r.left + kSampleWidth;
            // The density index plus 2 is passed on, so the entries 0, 1 and 2 give 2, 3 and 4.
            CL::PM_PaintTwoLineInRect(dc, r, 1, colours[0], colours[1], colours[2], shown.bDensity + 2);
        }
    }
}

void CGeneralSetup0::OnPaint() {
    // CPaintDC must be made even when the painters below return early, as it marks the area as
    // painted; without it WM_PAINT would keep coming.
    CPaintDC dc(this);
    PaintMultiRectS(dc);
    PaintRects(dc, -1);
}
