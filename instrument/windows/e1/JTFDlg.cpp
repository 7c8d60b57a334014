/*
 * Shows a JTF run as points on a graph with a mask, and as rows in side-by-side lists. ShownData
 * picks the points, live, stored or kept from the finished run, for both views. HandlingData turns
 * them into pixels, while ReloadTablesData writes the gains into rows that UpdateTablesStruct has
 * laid out beforehand. SetFormPositions sets the decade width that the pixel conversion uses, so
 * it has to run before the first drawing. The chosen mask lives in the shared set-up and affects
 * both the mask line and the row colours.
 */
#include "JTFDlg.h"

#include "CL.h"
#include "DataD.h"
#include "E1Common.h"
#include "E1Data.h"
#include "E1TextTables.h"
#include "Globals.h"
#include "LF.h"
#include "PMListCtrl.h"
#include "PaintKinds.h"
#include "TblSetup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace jtfview {

namespace {
// Beyond this a height only says "off the plot"; it keeps the conversion
// to an integer defined.
constexpr double kFarOff = 1e6;

// 0 dB lies at 80 % of the height, rounded to a whole pixel. With 0.02 of the height per dB the
// plot covers 50 dB, from -40 at 0 to +10 at the full height.
double ZeroLine(int h) { return std::floor(0.8 * h + 0.5); }
} // namespace

// The x axis starts at 10 Hz: with 100 pixels per decade 10 Hz gives 0 and 1000 Hz gives 200. At
// height 300 a gain of -20 dB gives -120 + 240 = 120. Frequency 0 has no logarithm and yields no
// pixel, so the caller must skip the point.
bool PointPixel(const tagDATA_JTF& p, int perDecade, int h, POINT& out) {
    if (p.uFreq == 0 || !std::isfinite(p.dGain))
        return false;
    const double x = (std::log10(double(p.uFreq)) - 1.0) * perDecade;
    const double y = std::clamp(std::floor(double(h) * p.dGain * 0.02), -kFarOff, kFarOff) + ZeroLine(h);
    out.x = LONG(std::floor(x));
    out.y = LONG(y);
    return true;
}

// Exactly -40 is still written as a number. The -99 of a point without a gain falls under "<-40".
CString GainText(double gain) {
    if (!std::isfinite(gain))
        return u" - ";
    if (gain < -40)
        return u"<-40";
    // Room for the longest finite double written out (309 digits, sign,
    // point, decimals); the list shows the first characters of its column.
    TCHAR text[352] = {};
    CL::SWprintf_d(text, gain, 6, 2);
    return text;
}

// A gain equal to the threshold keeps colour 0. The frequency is capped so that the conversion to
// int cannot turn negative.
BYTE RowColor(double gain, std::uint32_t freq, int mask) {
    return std::isfinite(gain) && gain > CDataD::JTFGetThreshold(int(std::min<std::uint32_t>(freq, 0x7FFFFFFF)), mask)
               ? 2
               : 0;
}

} // namespace jtfview

IMPLEMENT_DYNAMIC(CJTFDlg, CJTPointsDlg)

BEGIN_MESSAGE_MAP(CJTFDlg, CJTPointsDlg)
    ON_CBN_SELCHANGE(CJTFDlg::IDC_MASK, &CJTFDlg::OnComboMask)
END_MESSAGE_MAP()

namespace {
// The generator amplitude column of a planned frequency.
CString UIColumn(unsigned freq) {
    TCHAR ui[32] = {};
    // The amplitude is in hundredths of UI, so 15 is shown as 0.15.
    CL::SWprintf_d(ui, E1Data::JTF_UIByFreq(freq) * 0.01, 5, 2);
    return ui;
}
} // namespace

CJTFDlg::CJTFDlg(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CJTPointsDlg(parent, templateId, menuId, toolbarId, globals,
                   Kind{kWindowNumber, kMemBase, WM_JT_DATA, ID_GENERAL_SETUP, 5, true, 4}) {}

CJTFDlg::~CJTFDlg() { ReleaseParts(); }

void CJTFDlg::DoDataExchange(CDataExchange* dx) {
    CJTPointsDlg::DoDataExchange(dx);
    DDX_Control(dx, int(IDC_MASK), m_Mask);
}

void CJTFDlg::OnHelpMF() { CL::PM_ExecuteHelp(kHelpTopic); }

// A zero-based index, the same as the position in the combo box; without a set-up the first mask
// applies.
int CJTFDlg::MaskType() const {
    const tagJTSetup* s = m_pGlobals->m_pJTSetup;
    return s ? MendJTSetup(*s).iJTFMask : 0;
}

// Returns null with a count of 0 when there is nothing to show. The count is held to m_nCapacity,
// so a failed allocation, which sets that to 0, leaves no points to draw or list.
const tagDATA_JTF* CJTFDlg::ShownData(unsigned& count, bool& measuring) const {
    count = 0;
    measuring = false;
    if (!m_pJTF)
        return nullptr;
    if (const tagDATA_JTF* points = m_pJTF->GetDATA_JTF()) {
        count = std::min(m_pJTF->JTFPointCount(), unsigned(m_nCapacity));
        // Live: the last point is the one being measured until it completes.
        measuring = (m_pGlobals->m_Mode & 1) && count > m_pJTF->JTFPointCountDn();
        return points;
    }
    // After a live run has stopped its points are gone from the file view, so the copy made at its
    // end is shown instead.
    if ((m_pGlobals->m_Mode & 1) && m_pJTF->GetFinishedJTF()) {
        count = std::min(m_pJTF->JTFFinishedCount(), unsigned(m_nCapacity));
        return m_pJTF->GetFinishedJTF();
    }
    return nullptr;
}

#ifdef Q5_DESKTOP
const tagDATA_JTF* CJTFDlg::ReportPoints(unsigned& count) const {
    bool measuring = false;
    const tagDATA_JTF* points = ShownData(count, measuring);
    // The point still being measured has no final gain and is left out of the report.
    if (measuring && count > 0)
        --count;
    return points;
}
#endif

BOOL CJTFDlg::OnInitDialog() {
    CGlobals& g = *m_pGlobals;
#ifdef Q5_DESKTOP
    m_Report.Reset();
#endif
    if (m_pJTF)
        TakeRun(m_pJTF->JTFCanal(), m_pJTF->JTFPointCount(), m_pJTF->JTFMaxPointCountDn());
    if (!AllocatePoints()) {
        CString text;
        text.Format(u"CJTFDlg HandleMem CanalNumber=%d", int(m_nCapacity));
        ::MessageBox(nullptr, text, nullptr, MB_OK);
        m_nCapacity = 0;
    }
    AllocateGraph();

    CJTPointsDlg::OnInitDialog();
    m_pPaint->Create(u" ", WS_CHILD, CRect(0, 0, 10, 10), this, IDC_PAINTER);
    SetColorsAndLW();
    m_pPaint->SendMessage(WM_CURSOR_STATE, 3, LPARAM(-1));
    g.LogWindow(LF_WINDOW_ENTER, kWindowNumber);
    m_Mask.ShowWindow(SW_SHOW);
    SetWindowText(u"Измерение JTF");
    // The lists must exist before SetFormPositions, which places them and fills in their gains.
    CreateTables();
    SetAxisToPicture();
    SetFormPositions();
    SetBtnStopFrame();
    m_Mask.ResetContent();
    // The labels count from 1 but the positions from 0, so "(1)" is mask index 0. The selection
    // can be set only after the items are there.
    for (int n = 1; n <= 3; ++n) {
        CString item;
        item.Format(u"Маска JTF (%d)", n);
        m_Mask.AddString(item);
    }
    m_Mask.SetCurSel(MaskType());
    m_pPaint->ShowWindow(SW_SHOW);
    // Drawn after the layout, because it needs the decade width and the graph's height.
    HandlingData();
    if (g.m_pFontMain)
        m_DateTime.SetFont(g.m_pFontMain);
    SetDateTime();
    return TRUE;
}

void CJTFDlg::SetAxisToPicture() { SetAxes(e1text::kJtfLevels, e1text::g_JtfLevels, 5, u"JTF, дБ(Гц)"); }

void CJTFDlg::HandlingData() {
    if (!m_pPaint || !m_pPaint->m_hWnd)
        return;
    unsigned count = 0;
    bool measuring = false;
    const tagDATA_JTF* data = ShownData(count, measuring);
    ClearPoints();
    if (!data || count == 0) {
        ShowNoPoints(m_bCanal);
        return;
    }
    if (m_bCanal > 1)
        return;
    const int h = m_pPaint->GetGraphHeight();
    m_nPaintHeight = h;
    // Points without a pixel are skipped, so m_uShown can end below count and the shown points
    // stay without gaps.
    for (unsigned i = 0; i < count && i < m_Points.size(); ++i) {
        POINT pt;
        if (jtfview::PointPixel(data[i], m_nPerDecade, h, pt))
            m_Points[m_uShown++] = pt;
    }
    const int type = MaskType();
    const double* fx = CDataD::JTFGetMaskPointsX(type);
    const double* fy = CDataD::JTFGetMaskPointsY(type);
    // The same zero line and 0.02 scale as PointPixel uses; a change to one must be made to the
    // other, or the mask no longer lines up with the points.
    const double z = std::floor(0.8 * h + 0.5);
    for (int i = 0; i < 4; ++i)
        m_pMask[i] = tagDPoint{FreqX(fx[i]), double(h) * fy[i] * 0.02 + z};
    ShowPoints();
}

void CJTFDlg::CreateTables() {
    static const CString headers[3] = {u"  Гц ", u" ЕИ ", u" дБ "};
    CreateLists(headers);
    UpdateTablesStruct();
}

void CJTFDlg::UpdateTablesStruct() {
    unsigned* freqs = FreqBuffer();
    unsigned n = 0;
    // A stored session lists the frequencies it recorded. A live run lists the planned ones, so
    // the rows are there before their points are measured.
    if (m_pJTF)
        n = Stored() ? StoredFreqs(m_pJTF->GetDATA_JTF()) : m_pJTF->JTFGetAllCurrentFreq(freqs);
    FillTables(n, UIColumn);
}

void CJTFDlg::ReloadTablesData() {
    unsigned count = 0;
    bool measuring = false;
    const tagDATA_JTF* data = ShownData(count, measuring);
    const int mask = MaskType();
    for (unsigned i = 0; data && i < count && i < m_Freqs.size(); ++i) {
        // The points run on from list to list: index kRowsPerList is row 0 of the second list.
        CPMListCtrl& list = *m_pList[i / kRowsPerList];
        const int row = int(i % kRowsPerList);
        const bool current = measuring && i + 1 == count;
        const CString text = current ? CString(jtfview::kMeasuring) : jtfview::GainText(data[i].dGain);
        const TCHAR* cells[1] = {text.GetString()};
        // Replaces the gain column alone; frequency and amplitude stay as FillTables wrote them.
        list.ReplacePartOfRow(row, cells, 2, 3);
        const BYTE color[1] = {BYTE(current ? 0 : jtfview::RowColor(data[i].dGain, data[i].uFreq, mask))};
        list.ReplaceRowColor(row, color);
    }
    InvalidateLists();
}

void CJTFDlg::SetDateTime() {
    const CString text = DateTimeText();
    if (m_DateTime.m_hWnd)
        m_DateTime.SetWindowText(text);
}

void CJTFDlg::OnComboMask() {
    const int sel = m_Mask.GetCurSel();
    // No selection is reported as a negative index and counts as the first mask. The index is
    // stored before the redraw, since MaskType reads it back for the line and for the row
    // thresholds.
    if (tagJTSetup* s = m_pGlobals->m_pJTSetup)
        s->iJTFMask = sel < 0 ? 0 : sel;
    HandlingData();
    ReloadTablesData();
}

int CJTFDlg::SetFormPositions() {
    CRect client, bar;
    if (!BeginLayout(client, bar))
        return 0;
    // The shown port's mark right of the command bar, the other one off-screen.
    POINT& shown = m_bCanal ? m_MarkB : m_MarkA;
    POINT& other = m_bCanal ? m_MarkA : m_MarkB;
    shown = POINT{bar.right + 1, 3};
    other = POINT{kNoMark, kNoMark};
    CRect r;
    m_DateTime.GetWindowRect(&r);
    ScreenToClient(&r);
    // Leaves 21 pixels for the port mark between the command bar and the time.
    const int dx = bar.right + 1 + 21;
    // As wide as a whole date and time in its font, whatever the template gives.
    int timeWidth = r.Width();
    {
        CClientDC dc(&m_DateTime);
        // The font the text is shown in: the main font, given after the layout.
        CFont* font = m_pGlobals->m_pFontMain ? m_pGlobals->m_pFontMain : m_DateTime.GetFont();
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        timeWidth = std::max(timeWidth, int(dc.GetTextExtent(CString(u"00/00/00 00:00:00")).cx) + 4);
        if (old)
            dc.SelectObject(old);
    }
    m_DateTime.SetWindowPos(nullptr, dx, r.top, timeWidth, r.Height(), SWP_NOZORDER);
    // The mask box is placed by this width, so it has to follow the widened time field.
    r.right = r.left + timeWidth;
    CRect m;
    m_Mask.GetWindowRect(&m);
    ScreenToClient(&m);
    m_Mask.SetWindowPos(nullptr, dx + r.Width() + 4, m.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

    // A client area of 640 x 480 allows 103 pixels per decade by height and 143 by width; the
    // smaller wins and the plot is 412 wide. The lower bound of 1 keeps the scale positive in a
    // tiny window.
    const int height = client.Height(), width = client.Width();
    // Four decades; a narrow (portrait) screen keeps the plot within its width.
    const int perDecade = std::max(1, std::min((height - 68) / 4, (width - 66) / 4));
    m_nPerDecade = short(perDecade);
    m_nPlotWidth = short(4 * perDecade);
    const bool wide = Landscape();
    // About half the client height, a little less in landscape: 480 gives 226 there, while a
    // portrait height of 640 gives 333.
    const int plotHeight = int((height - 4) / 2.0 * (wide ? 0.95 : 1.05));
    const int top = TopRowBottom(int(bar.bottom), {&m_DateTime, &m_Mask}) + 1;
    PlaceGraph(top, plotHeight);
    // The value font where the three lists fit side by side, else the host
    // font with which they are narrowest, so that they stay on the screen.
    e1::PlaceTablesSideBySide(*m_pGlobals, m_pList, width, wide, wide ? 40 : 2, wide ? 40 : 1,
                              top + plotHeight + (wide ? 1 : 6));
    ReloadTablesData();
    return 1;
}
