/*
 * Edits three colours of one set, dark or light, with nine sliders: three groups of red, green and
 * blue. The sliders' custom-draw notice serves as the change signal and leads to ApplyGroup, which
 * writes the colour into the record and the live palette at once, without waiting for OK, and has
 * the main window preview it. m_nSet and m_pReg must be set before the dialog opens, because
 * OnInitDialog reads them.
 */
#include "ColorsDlg.h"

#include "GeneralSetup0.h"
#include "Globals.h"
#include "WidgetMessages.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CColorsDlg, CDialog)

BEGIN_MESSAGE_MAP(CColorsDlg, CDialog)
    ON_WM_CLOSE()
    ON_NOTIFY_RANGE(NM_CUSTOMDRAW, CColorsDlg::IDC_FIRST_SLIDER, CColorsDlg::IDC_LAST_SLIDER,
                    &CColorsDlg::OnCustomdrawSlider)
END_MESSAGE_MAP()

namespace {

constexpr UINT kColorsIcon = 359;

void Preview(WPARAM w, LPARAM l) {
    if (CWnd* main = AfxGetMainWnd())
        if (main->m_hWnd)
            ::SendMessage(main->m_hWnd, WM_COLORS_PREVIEW, w, l);
}

// The three value formats, made once.
const CString& Format(int component) {
    static const CString formats[3] = {CString(_T("Красный %d")), CString(_T("Зеленый %d")),
                                       CString(_T("Голубой %d"))};
    return formats[component];
}

} // namespace

CColorsDlg::CColorsDlg(CWnd* parent) : CDialog(IDD, parent) {
    m_hIcon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(kColorsIcon));
    Preview(1, 1);
}

CColorsDlg::~CColorsDlg() { Preview(1, 0); }

CString CColorsDlg::ValueText(int component, int value) {
    CString text;
    text.Format(Format(component), value);
    return text;
}

// Byte offset of a colour in the record. Group 0 keeps its two sets side by side at 16 and 20;
// groups 1 and 2 alternate by set, at 24 and 28, then 32 and 36.
int CColorsDlg::RecordOffset(int group, int set) {
    switch (group) {
    case 0: return 16 + 4 * set;
    case 1: return 24 + 8 * set;
    default: return 28 + 8 * set;
    }
}

void CColorsDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CAPTION, m_caption);
    for (int i = 0; i < 9; ++i) {
        DDX_Control(dx, int(IDC_FIRST_SLIDER) + i, m_slider[i]);
        DDX_Control(dx, int(IDC_FIRST_VALUE) + i, m_value[i]);
    }
}

BOOL CColorsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    m_caption.SetWindowText(m_nSet == 0 ? _T("На темном фоне") : _T("На светлом фоне"));
    for (int group = 0; group < 3; ++group) {
        DWORD colour = 0;
        if (m_pReg)
            std::memcpy(&colour, reinterpret_cast<const BYTE*>(m_pReg) + RecordOffset(group, m_nSet), sizeof colour);
        for (int c = 0; c < 3; ++c) {
            CSliderCtrl& s = m_slider[group * 3 + c];
            // The range is set before the position, which the slider limits to it. In group 0 the
            // dark set stops at 127 and the light set starts there, so a stored 200 in the dark
            // set becomes 127.
            if (group == 0)
                s.SetRange(m_nSet == 0 ? 0 : 127, m_nSet == 0 ? 127 : 255, TRUE);
            else
                s.SetRange(0, 255, TRUE);
            s.SetPos(int((colour >> (8 * c)) & 0xFF));
        }
    }
    m_bFirstDraw = 1;
    return TRUE;
}

void CColorsDlg::OnOK() { CDialog::OnOK(); }

void CColorsDlg::OnClose() { Default(); }

void CColorsDlg::OnCustomdrawSlider(UINT id, NMHDR*, LRESULT* result) {
    *result = 0;
    // DoDataExchange binds m_value[8] last, so once it has a window the other sliders and values
    // are bound too.
    if (!m_value[8].m_hWnd || id < IDC_FIRST_SLIDER || id > IDC_LAST_SLIDER)
        return;
    ApplyGroup(int(id - IDC_FIRST_SLIDER) / 3);
}

void CColorsDlg::ApplyGroup(int group) {
    int pos[3];
    for (int c = 0; c < 3; ++c) {
        pos[c] = m_slider[group * 3 + c].GetPos();
        m_value[group * 3 + c].SetWindowText(ValueText(c, pos[c]));
    }
    const DWORD colour = DWORD(pos[0] & 0xFF) | DWORD(pos[1] & 0xFF) << 8 | DWORD(pos[2] & 0xFF) << 16;
    if (m_pReg)
        std::memcpy(reinterpret_cast<BYTE*>(m_pReg) + RecordOffset(group, m_nSet), &colour, sizeof colour);
    if (!m_pGlobals)
        return;
    CGlobals& g = *m_pGlobals;
    COLORREF& live = group == 0 ? (m_nSet == 0 ? g.m_PaletteC[4] : g.m_PaletteD[4])
                                : (m_nSet == 0 ? g.m_PaletteA[6 + group] : g.m_PaletteB[6 + group]);
    const bool changed = live != colour;
    live = colour;
    const bool first = m_bFirstDraw != 0;
    m_bFirstDraw = 0;
    // Custom-draw notices come with each slider repaint, not just with a move. Unchanged colours
    // stop here, except on the first draw, which must still bring up the preview.
    if (!changed && !first)
        return;
    // Set 0 is the dark set: a flag of 1 uses it.
    const bool tables = (m_nSet == 0) == (m_bDarkTables != 0);
    const bool graphs = (m_nSet == 0) == (m_bDarkGraphs != 0);
    // Previews are sent when this set is in use: set 1 with m_bDarkTables 0 counts for the tables,
    // set 0 with that flag 0 does not.
    if (tables || graphs) {
        if (m_pReg)
            g.SetGeneralSetupData(m_pReg);
        Preview(2, 0);
        Preview(3, (tables ? 1 : 0) | (graphs ? 2 : 0));
    }
    if (m_pPage && m_pPage->m_hWnd) {
        m_pPage->PaintMultiRectS();
        m_pPage->PaintRects();
    }
}
