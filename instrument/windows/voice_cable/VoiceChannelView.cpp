/*
 * Shows one second of a voice channel as a bar spectrum with a table of levels, as an oscillogram,
 * or as both. HandlingData takes the samples of the selected record, has the shared CSpectrSgn
 * compute the spectrum, and keeps levels and samples in the window; UpdateSpectr and UpdateSignal
 * draw from those copies, so a paused window can redraw without the record. Both rely on the
 * column counts and scales that SetFormPositions sets, so the layout has to come first. Display
 * mode, window rectangle, graph positions and pixel size outlive the window in one static state,
 * which OnClose fills and OnInitDialog reads. New data, zoom and cursor changes arrive as messages
 * in WindowProc.
 */
#include "VoiceChannelView.h"

#include "AfpCommon.h"
#include "CL.h"
#include "ColorText.h"
#include "CommonD.h"
#include "DataD.h"
#include "Globals.h"
#include "HorzGraphVert.h"
#include "LF.h"
#include "ObjectStore.h"
#include "StopFrame.h"
#include "SpectrC.h"
#include "VoiceStore.h"

#include <platform/clock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// One instance serves all openings of the window. In start, index 0 is the spectrum and 1 the
// oscillogram, both when kept and when restored.
struct SpectrState {
    int mode = 1;
    CRect rect;
    tagGraphStart start[2];
    UINT pixels = 1;
    tagKeyGuard left, right, upDown, f4;
};
// Returns a reference, so callers change the kept state itself and not a copy.
SpectrState& SpectrKept() {
    static SpectrState s;
    return s;
}

// The position in this list is the display mode: 0 spectrum, 1 both, 2 oscillogram. OnInitDialog
// and OnSelchangeCmbPercent use the combo's selection index as the mode, so the order must not
// change.
const TCHAR* const kModes[3] = {_T("Спектр"), _T("Сп.,Осц."), _T("Осцилл.")};
// One label per 10 dB with the top fixed at 10. SetAxisSpectr takes as many from the end as the
// range needs.
const TCHAR* const kScale[13] = {_T("-110"), _T("-100"), _T(" -90"), _T(" -80"), _T(" -70"), _T(" -60"), _T(" -50"),
                                 _T(" -40"), _T(" -30"), _T(" -20"), _T(" -10"), _T(" 0 "), _T("  10")};
// The table stores code page 1251 bytes: "   Гц   Спектр,дБм0".
constexpr const char* kTableHeader = "   \xC3\xF6   \xD1\xEF\xE5\xEA\xF2\xF0,\xE4\xC1\xEC" "0";
// Spectrum lines joined into one level. A line is 8000 / 4096 = 1.953 Hz wide, so a level covers
// 7.8125 Hz and 512 levels reach 4000 Hz.
constexpr int kBand = 4;
// Fills the levels before a computation, far below the lowest scale label, so that a second
// without a result keeps nothing of the one before.
constexpr double kNoLevel = -1000000000.0;

// Width of the widest value text the spectrum graph can show (every kind of
// signal with its longest readouts), in the given font.
int WidestValueText(CWnd& wnd, CFont* font) {
    tegE1VFCResult r{};
    // Writes 13 adjacent values starting at Freq, here and in HandlingData. The fields of
    // tegE1VFCResult from Freq on must remain such a run, or both places overwrite something else.
    std::fill_n(&r.Freq, 13, -99999.0);
    r.Freq = r.Freq2 = 3999.9;
    r.Level = r.Noise = -88.8;
    r.SN = 88.8;
    CClientDC dc(&wnd);
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    int widest = 0;
    // Kinds start at -1, no recognised signal, while the names start at 0, hence kind + 1 for the
    // name.
    for (short kind = -1; kind <= 5; ++kind) {
        CString values;
        CSpectrSgn::SignalStrParam(kind, r, values);
        CString text = CString(CCommonD::thAllSiglalType(kind + 1)) + _T(":  ") + values;
        // Trailing blanks would count in the measured width and could force the text into rows of
        // its own without need.
        text.TrimRight();
        widest = std::max(widest, int(dc.GetTextExtent(text).cx));
    }
    // The font belongs to the caller, so it must not stay selected when the device context is
    // released.
    if (old)
        dc.SelectObject(old);
    return widest;
}

} // namespace

BEGIN_MESSAGE_MAP(CSpectrView, CVoiceWnd)
    ON_WM_CLOSE()
    ON_CBN_SELCHANGE(CSpectrView::IDC_MODE, &CSpectrView::OnSelchangeCmbPercent)
    ON_CBN_SELCHANGE(CSpectrView::IDC_RECORDS, &CSpectrView::OnSelchangeCmbRec)
    ON_COMMAND(ID_PHOTO, &CSpectrView::OnBtnPhoto)
END_MESSAGE_MAP()

int& CSpectrView::DisplayMode() { return SpectrKept().mode; }

// Also clears the kept rectangle and key guards; the next window opens in mode 1 with one pixel a
// column.
void CSpectrView::ResetSharedState() { SpectrKept() = SpectrState{}; }

CSpectrView::CSpectrView(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CVoiceWnd(parent, templateId, menuId, toolbarId, globals) {
    m_pSpectr = new (std::nothrow) CHorzGraph;
    CL::_CHECK_MEM(m_pSpectr, kMemBase + 1);
    m_pSignal = new (std::nothrow) CHorzGraphVert;
    CL::_CHECK_MEM(m_pSignal, kMemBase + 2);
    // Holds HandlingData off for up to 20 s while the dialog is being built. OnInitDialog sets the
    // guard anew once graphs and layout are ready.
    m_dwStartGuard = ::GetTickCount() + 20000;
    m_nActive = int(IDC_SPECTRUM);
    TakeChannel();
}

CSpectrView::~CSpectrView() {
#ifndef Q5_DESKTOP
    if (m_pGlobals && (m_pGlobals->m_Mode & 1))
        m_pGlobals->LogWindow(LF_WINDOW_EXIT, kWindowNumber);
#endif
    hg::DeleteChild(m_pSpectr);
    hg::DeleteChild(m_pSignal);
    // The rows were attached to the spectrum graph in OnInitDialog but are owned here, so they go
    // after the graph.
    delete m_pRows;
}

// Channels 0 and 1 select one of the painter's two rows. Anything higher becomes 2, for which the
// drawing and cursor methods return early, so that it never serves as a row index.
void CSpectrView::TakeChannel() {
    m_pGlobals->GetCanalNumberAndTS(m_bChannel, m_wTimeSlot, nullptr);
    if (m_bChannel > 1)
        m_bChannel = 2;
    // Full size from the start, because UpdateSignal writes points by index up to kSamples.
    m_Points.assign(kSamples, POINT{0, 0});
}

void CSpectrView::DoDataExchange(CDataExchange* dx) {
    CVoiceWnd::DoDataExchange(dx);
    DDX_Control(dx, IDC_MODE, m_Mode);
}

BOOL CSpectrView::OnInitDialog() {
    CBDialog::OnInitDialog();
    SetWindowText(_T("Каналы ТЧ"));
    CGlobals& g = *m_pGlobals;
    SpectrState& s = SpectrKept();
#ifdef Q5_DESKTOP
    // A window of the commander: sizable and maximisable, not minimisable,
    // where it was left.
    ModifyStyle(WS_MINIMIZEBOX, WS_THICKFRAME | WS_MAXIMIZEBOX);
    if (!s.rect.IsRectEmpty())
        MoveWindow(&s.rect);
#else
    if (g.m_Mode & 1)
        g.LogWindow(LF_WINDOW_ENTER, kWindowNumber);
#endif
    // Decides whether the kept graph positions are restored, since they are counted in columns and
    // fit only the same width. On the desktop the window has already been moved to its kept place,
    // so the comparison sees that width.
    const bool restore = SameWidthAsKept(s.rect, *this);
    m_uPixels = s.pixels ? s.pixels : 1;

    m_pFile = g.m_pSpectrSgn;
    // The selection is shared through the globals and may not fit this record list, so it is
    // brought into range before anything reads the record.
    g.m_SelRecord = ClampVoiceRecord(g.m_SelRecord, RecordCount(), Live());
    m_bLiveRecording = (Live() && g.m_Recording) ? 1 : 0;
    // Signal type 6 gets no live entry in the record list; HandlingData takes no samples from such
    // a second either.
    m_bLiveEntry = m_bLiveRecording && g.GetSignalType(-1) != 6;

    m_pSpectr->Create(this, IDC_SPECTRUM, g.m_pFontPlot, 0x802, g.m_pFontValue, g.m_pFontMain);
    m_pSignal->Create(this, IDC_SIGNAL, g.m_pFontPlot, 0x61, g.m_pFontValue, g.m_pFontMain);
    // The order must match the one in OnClose, since both index s.start with it.
    CHorzGraph* graphs[2] = {m_pSpectr, m_pSignal};
    for (int i = 0; i < 2; ++i)
        s.start[i].Restore(*graphs[i], restore);
    m_pSignal->SetDiscret(m_uPixels);
    m_pSignal->SetRangeParam(14, 1, 1, 1, 0, 0, 0);
    m_pSignal->SetVertSliderRangeAndPos(2, 0);
    m_pSignal->SetAmpNumber(AMP_STEP_START, 0);
    m_Amp = tagAmpScale{};

    int mode = s.mode;
    for (const TCHAR* text : kModes)
        m_Mode.AddString(text);
    m_Mode.SetCurSel(mode);
    m_Mode.ShowWindow(SW_SHOW);
    m_pRows = AttachGraphTable(*m_pSpectr, g.m_pFontReport, 2, m_TableLines, 19, 20, kMemBase + 54);
    // The value text's own rows, used where it does not fit beside the
    // graph's buttons; drawn like the graph's own value text.
    for (CColorText& line : m_ValueLine) {
        // Created with an empty rectangle and hidden; SetFormPositions gives the rows their place
        // and shows as many as the text needs.
        line.Create(_T(""), WS_CHILD, CRect(0, 0, 0, 0), this, 0xFFFF);
        line.SetBgColor(::GetSysColor(COLOR_BTNFACE), COLORREF(-1));
        line.SetTXTColor(::GetSysColor(COLOR_BTNTEXT));
        line.SetExternFont(g.m_pFontValue);
    }
    // Sets the column counts and scales, so it must run before the first HandlingData below.
    SetFormPositions();
    SetColorsAndLW();
    m_pSignal->SetPointsG();
    SetBtnStopFrame();
    EnableBtnPhoto();
    SetCmbRec();
    if (g.m_pFontRow) {
        m_Header.SetFont(g.m_pFontRow);
        m_DateTime.SetFont(g.m_pFontRow);
    }
    SetDateTime();
    // HandlingData returns only while the tick count is below the guard, so the present time lets
    // the call below through.
    m_dwStartGuard = ::GetTickCount();
    m_sKind = -1;
    // A paused window or a stored session has its data already and is computed at once. A running
    // one waits at least 500 ms and then follows the arriving blocks.
    if (Frozen() || g.m_Mode == 4)
        HandlingData();
    else
        m_dwStartGuard = ::GetTickCount() + 500;
    return TRUE;
}

// ---- Computing the second -------------------------------------------------------------------

void CSpectrView::HandlingData() {
    if (::GetTickCount() < m_dwStartGuard)
        return;
    CGlobals& g = *m_pGlobals;
    CSpectrSgn* sp = g.m_pSpectrSgn;
    // Without a spectrum object no record is taken. The steps below accept a null record and clear
    // the display instead of leaving the last second on it.
    const BYTE* rec = sp ? SelectedRecord() : nullptr;
    // Stays at the largest int unless the record itself tells its second: bytes 20 to 23 hold it
    // and the samples start at byte 28. memcpy avoids an unaligned read.
    int second = 0x7FFFFFFF;
    if (rec && ((g.m_Recording == 2 && Frozen()) || g.m_Mode == 4))
        std::memcpy(&second, rec + 20, sizeof second);
    if (const tagInitSoundStruct* snd = g.GetInitSoundStruct(second)) {
        // A second of this type is shown without spectrum and oscillogram, even if its record
        // exists.
        if (snd->cSignal == 6) {
            rec = nullptr;
        } else if (sp) {
            // The level is stored as a step down from 3: cLevel 0 gives 3, cLevel 13 gives -10. A
            // negative signal type replaces both frequency and level with -100000.
            double f = double(float(snd->usFreq1)), l = double(float(3 - snd->cLevel));
            if (snd->cSignal < 0)
                f = l = -100000.0;
            // The length 4096 must agree with the divisor in m_dStep below, or the frequencies of
            // table and cursors no longer match the levels.
            sp->InitCalc(4096, f, l);
        }
    }
    const short* samples = rec ? reinterpret_cast<const short*>(rec + 28) : nullptr;
    // Kind, results and levels are reset before the computation, so each path that skips it shows
    // an empty result and not the previous second's.
    m_sKind = -1;
    tegE1VFCResult result{};
    std::fill_n(&result.Freq, 13, -99999.0);
    m_Spectrum.assign(SPECTR_LEVELS, kNoLevel);
    m_dStep = kBand * 8000.0 / 4096.0;
    const int mode = std::clamp(SpectrKept().mode, 0, 2);
    // In mode 2 the spectrum is not visible and is not computed; the kind then stays -1 and the
    // value text is that of no recognised signal.
    if (samples && sp && mode < 2) {
        sp->CalcSpectr(samples);
        m_sKind = sp->GetResult(result, 1);
        if (m_sKind >= 0) {
            double step = m_dStep;
            sp->GetSpectr(kBand, step, m_Spectrum.data(), SPECTR_LEVELS);
            // GetSpectr may change the step; a step of zero or less is ignored, since the
            // frequencies are multiples of it.
            if (step > 0)
                m_dStep = step;
        }
    }
#ifdef Q5_DESKTOP
    m_ReportParams = result;
#endif
    CString text;
    CSpectrSgn::SignalStrParam(m_sKind, result, text);
    // The clamp keeps the name index within 0 to 7 whatever kind was found; -1 gives name 0.
    SetValueText(CString(CCommonD::thAllSiglalType(std::clamp(m_sKind + 1, 0, 7))) + _T(":  ") + text);
    SetHeader(true);
    UpdateSpectr();
    m_dPeak = 0;
    m_bSamples = samples != nullptr;
    if (samples) {
        // The samples are copied because a redraw during a pause uses them later, when the memory
        // behind the record may hold another second.
        m_SamplesBuf.resize(kSamples);
        int lo = 0, hi = 0;
        for (int i = 0; i < kSamples; ++i) {
            // Drops the three low bits: 32767 becomes 4095 and -32768 becomes -4096. Oscillogram,
            // peak and cursor values all use this unit.
            const short v = short(samples[i] >> 3);
            m_SamplesBuf[std::size_t(i)] = v;
            lo = std::min<int>(lo, v);
            hi = std::max<int>(hi, v);
        }
        // The largest distance from zero on either side: lows of -500 and highs of 300 give 500.
        // Since both start at 0, a second of zeros gives 0 and its curve is not shown.
        m_dPeak = std::max(std::abs(lo), std::abs(hi));
    }
    // A changed scale makes the column extremes invalid. Emptying them is the sign for
    // PrepareSignal to allocate them for the new column count.
    if (m_pSignal->SetPointsG()) {
        m_ColMin.clear();
        m_ColMax.clear();
    }
    PrepareSignal();
    UpdateSignal();
}

void CSpectrView::UpdateSpectr() {
    // At such a share SetFormPositions hides the spectrum, so bars and table need no work.
    if (SpectrShare(SpectrKept().mode) <= 19)
        return;
    // The header is row 0, so the level of column i stands in row i + 1; the count checks and
    // ReplaceTableText depend on it.
    if (m_pRows->GetCount() == 0)
        m_pRows->AddTableText(kTableHeader, 0);
    if (!m_pSpectr->m_hWnd || m_bChannel > 1)
        return;
    CPaintTwo* painter = m_pSpectr->m_pPaintTwo;
    if (m_sKind < 0) {
        // No recognised signal (no samples, a P.862 second): no levels to
        // list and no bars; the table keeps its header only.
        if (m_pRows->GetCount() != 1) {
            m_pRows->Clear();
            m_pRows->AddTableText(kTableHeader, 0);
        }
        m_Bars.assign(m_Bars.size(), 0);
        m_CursorText.Empty();
        if (painter) {
            BYTE none[2] = {};
            m_pBarRows[0] = m_pBarRows[1] = nullptr;
            painter->SetLogPoints1(true, none, 0, 0, m_pBarRows);
            CString empty;
            painter->SetCursorData(&empty, &empty);
            painter->Invalidate();
        }
        if (m_pSpectr->m_twRep && m_pSpectr->m_twRep->IsWindowVisible())
            m_pSpectr->m_twRep->Invalidate();
        return;
    }
    m_pSpectr->CheckCursors();
    const int a = std::max(m_pSpectr->GetPointsCount(), 0);
    const double g = SpectrPointsPerColumn();
    m_Bars.assign(std::size_t(std::max(a, 1)), 0);
    // Rows are rebuilt only when the number of columns has changed; otherwise each is replaced in
    // place. 512 columns need 513 rows with the header.
    const bool rebuild = m_pRows->GetCount() != a + 1;
    if (rebuild) {
        m_pRows->Clear();
        m_pRows->AddTableText(kTableHeader, 0);
    }
    // One level for each column from the g levels it covers. Bars, table and cursor text all use
    // this value, so they agree at every zoom.
    const std::vector<double> levels = SpectrColumnMaxima(m_Spectrum.data(), SPECTR_LEVELS, a, g);
    const int h = painter ? painter->GetGraphHeight() : 0;
    for (int i = 0; i < a; ++i) {
        const double level = levels[std::size_t(i)];
        for (int c = 0; c < 2; ++c)
            if (m_pSpectr->FullCursor(c, 0) == i)
                m_CursorLevel[c] = level;
        char row[40];
        // The column's frequency in Hz, rounded. Column 100 at one level a column is 100 x 7.8125
        // = 781.25, shown as 781; at two levels a column it is 1562.5, shown as 1563.
        std::snprintf(row, sizeof row, "  %4d     %8.1f ", int(i * g * m_dStep + 0.5), level);
        if (rebuild)
            m_pRows->AddTableText(row, m_bChannel);
        else
            m_pRows->ReplaceTableText(row, m_bChannel, i + 1);
        m_Bars[std::size_t(i)] = UINT(SpectrBar(level, h));
    }
    BYTE shown[2] = {BYTE(m_bChannel == 0 && m_sKind >= 0), BYTE(m_bChannel == 1 && m_sKind >= 0)};
    // The painter takes one row per channel, and the unused one must be null. The early return for
    // channels above 1 keeps both indices at 0 or 1.
    m_pBarRows[m_bChannel] = m_Bars.data();
    m_pBarRows[1 - m_bChannel] = nullptr;
    if (painter)
        painter->SetLogPoints1(true, shown, 0, UINT(a), m_pBarRows);
    m_pSpectr->SetCursorS();
    UpdateCursorDataSpectr();
    if (painter)
        painter->Invalidate();
    if (m_pSpectr->m_twRep && m_pSpectr->m_twRep->IsWindowVisible())
        m_pSpectr->m_twRep->Invalidate();
}

// Spectrum levels a column covers; times m_dStep this is Hz per column. On the desktop the graph's
// points can lie closer than the levels, so the graph's scale is corrected by the levels per
// point.
double CSpectrView::SpectrPointsPerColumn() const {
#ifdef Q5_DESKTOP
    return m_pSpectr->GetPointsG() * SpectrLevelsPerPoint(m_nSpectrColumns);
#else
    return m_pSpectr->GetPointsG();
#endif
}

void CSpectrView::UpdateCursorDataSpectr() {
    if (m_bChannel > 1 || !m_pSpectr->m_pPaintTwo)
        return;
    const bool two = m_pSpectr->CursorCount() > 1;
    // The fifth argument is Hz per column: at one level a column, a cursor on column 128 stands at
    // 128 x 7.8125 = 1000 Hz.
    m_CursorText = SpectrCursorText(m_pSpectr->FullCursor(0, 0), m_pSpectr->FullCursor(1, 0), m_CursorLevel[0],
                                    m_CursorLevel[1], SpectrPointsPerColumn() * m_dStep, two);
    CString none;
    if (m_bChannel == 0)
        m_pSpectr->m_pPaintTwo->SetCursorData(&m_CursorText, &none);
    else
        m_pSpectr->m_pPaintTwo->SetCursorData(&none, &m_CursorText);
}

// Reduces the samples to a smallest and largest value per column. Only the cursor text reads them;
// the curve itself is drawn from the samples.
void CSpectrView::PrepareSignal() {
    const int length = m_pSignal->GetLen();
    const double g = m_pSignal->GetPointsG();
    if (!m_bSamples || m_nSignalColumns < 2 || length < 1 || length > kSamples - 1 || g <= 0)
        return;
    // Allocated only after someone has emptied them. Old contents do no harm, because each column
    // is overwritten by its first sample.
    if (m_ColMin.empty()) {
        m_ColMin.assign(std::size_t(length + 1), 0);
        m_ColMax.assign(std::size_t(length + 1), 0);
    }
    int i = 0;
    m_ColMin[0] = m_ColMax[0] = m_SamplesBuf[0];
    for (int j = 1; j < kSamples; ++j) {
        const short v = m_SamplesBuf[std::size_t(j)];
        // Column i takes the samples below (i + 1) x g. With g = 2.5, samples 0 to 2 go to column
        // 0 and samples 3 and 4 to column 1; sample 5 then opens column 2 with its own value as
        // both extremes.
        if (j < (i + 1) * g) {
            m_ColMin[std::size_t(i)] = std::min(m_ColMin[std::size_t(i)], v);
            m_ColMax[std::size_t(i)] = std::max(m_ColMax[std::size_t(i)], v);
        } else {
            // Samples beyond the last column are ignored, which keeps the index within the arrays.
            if (++i >= length)
                break;
            m_ColMin[std::size_t(i)] = m_ColMax[std::size_t(i)] = v;
        }
    }
}

void CSpectrView::UpdateSignal() {
    // Remembers the scale of this drawing. OnSizeReaction needs it, because by then the graph
    // already reports the new one.
    m_dSignalG = m_pSignal->GetPointsG();
    m_Shown[0] = m_Shown[1] = 0;
    m_nPoints = 0;
    if (SpectrKept().mode != 0 && !m_bSamples && m_pSignal->m_hWnd) {
        // No samples for this second (none stored, a P.862 second): the
        // oscillogram of an earlier second does not stay.
        if (CPaintTwo* painter = m_pSignal->m_pPaintTwo) {
            m_pPointRows[0] = m_pPointRows[1] = nullptr;
            painter->SetPoints(true, m_Shown, 0, 0, m_pPointRows);
            CString empty;
            painter->SetCursorData(&empty, &empty);
            painter->Invalidate();
        }
        return;
    }
    if (SpectrKept().mode == 0 || !m_bSamples || m_bChannel > 1 || !m_pSignal->m_hWnd)
        return;
    std::fill(m_Points.begin(), m_Points.end(), POINT{0, 0});
    m_pSignal->CheckCursors();
    const int v = m_pSignal->GetBegPoint(), n = m_pSignal->GetPointsCount();
    const double g = m_pSignal->GetPointsG();
    int step = m_Amp.step;
    // If this holds, the step is the graph's own amplitude number, clamped to the table kAmpSteps.
    // Otherwise m_Amp follows the peak of the second.
    if (m_pSignal->IsAutoChecked(0)) {
        step = std::clamp(m_pSignal->GetAmpNumber(0), 0, AMP_STEP_COUNT - 1);
        m_Amp.step = step;
    } else if (m_Amp.Update(m_dPeak)) {
        SetAxisSignal();
    }
    const double amplitude = kAmpSteps[m_Amp.step];
    CPaintTwo* painter = m_pSignal->m_pPaintTwo;
    const int h = painter ? painter->GetGraphHeight() : 0;
    // Sample at the left edge: start column 100 with 2.5 samples a column gives sample 250.
    const int first = int(v * g);
    int next = first;
    int lastY = 0;
    for (int j = 0; j < n && m_nPoints < kSamples; ++j) {
        // Column j takes all samples not yet drawn up to first + floor(j x g), each as a point
        // with the same x. With g = 4, column 1 gets samples 1 to 4 as a vertical stroke, so no
        // peak is lost. With g = 0.5, column 1 gets none and column 2 gets sample 1.
        const int last = first + int(std::floor(j * g));
        for (; next <= last && m_nPoints < kSamples; ++next) {
            // Past the last sample the curve continues level at the last height.
            if (next < kSamples)
                lastY = SignalY(m_SamplesBuf[std::size_t(next)], amplitude, h);
            m_Points[std::size_t(m_nPoints++)] = POINT{j, lastY};
        }
    }
    // A second whose peak is 0 is not drawn.
    m_Shown[0] = m_bChannel == 0 && m_dPeak > 0;
    m_Shown[1] = m_bChannel == 1 && m_dPeak > 0;
    SetAxisSignal();
    m_pPointRows[m_bChannel] = m_Points.data();
    m_pPointRows[1 - m_bChannel] = nullptr;
    if (painter)
        painter->SetPoints(true, m_Shown, 0, UINT(m_nPoints), m_pPointRows);
    m_pSignal->SetCursorS();
    SetHeader(true);
    UpdateSignalCursorData();
    if (painter) {
        // Time of the left edge in whole milliseconds at 0.125 ms a sample: sample 250 is 31.25
        // ms, passed as 31.
        painter->SetStartPointX(double(int(first * 0.125)), -1, 0);
        painter->Invalidate();
    }
}

void CSpectrView::UpdateSignalCursorData() {
    if (m_bChannel > 1 || !m_pSignal->m_pPaintTwo || !m_bSamples)
        return;
    const double g = m_pSignal->GetPointsG();
    int c[2] = {m_pSignal->FullCursor(0, 0), m_pSignal->FullCursor(1, 0)};
    const bool two = m_pSignal->CursorCount() > 1;
    // Two cursors are put in time order, so the text reads from left to right even when the user
    // has moved them past each other.
    if (two && c[1] < c[0])
        std::swap(c[0], c[1]);
    // With more than one sample a column there is no single value under the cursor, so largest and
    // smallest are shown with a division sign between them; otherwise the sample itself.
    const bool columns = g > 1 && !m_ColMin.empty();
    auto one = [&](int p, CString& out) {
        const double ms = p * g * 0.125;
        if (columns) {
            const std::size_t i = std::size_t(std::clamp(p, 0, int(m_ColMin.size()) - 1));
            out.Format(_T("%d%c%d(%5.2f)"), int(m_ColMax[i]), TCHAR(0xF7), int(m_ColMin[i]), ms);
        } else {
            const int s = std::clamp(p, 0, kSamples - 1);
            out.Format(_T(" %d(%5.2f)"), int(m_SamplesBuf[std::size_t(s)]), ms);
        }
    };
    CString text;
    if (!two) {
        one(c[0], text);
    } else if (columns) {
        CString a, b;
        one(c[0], a);
        one(c[1], b);
        text = a + _T("  ") + b;
    } else if (c[0] < kSamples && c[1] < kSamples && c[0] >= 0 && c[1] >= 0) {
        // With single samples the text adds the differences in value and time: cursors on samples
        // 80 and 240 stand at 10.00 and 30.00 ms, 20.00 ms apart. If either is outside the
        // samples, the text stays empty.
        const int va = m_SamplesBuf[std::size_t(c[0])], vb = m_SamplesBuf[std::size_t(c[1])];
        text.Format(_T(" %d(%.2f)  %d(%.2f)  %d/%.2f"), va, c[0] * 0.125, vb, c[1] * 0.125, std::abs(vb - va),
                    std::fabs((c[1] - c[0]) * 0.125));
    }
    CString none;
    if (m_bChannel == 0)
        m_pSignal->m_pPaintTwo->SetCursorData(&text, &none);
    else
        m_pSignal->m_pPaintTwo->SetCursorData(&none, &text);
}

// ---- Axes ------------------------------------------------------------------------------------

void CSpectrView::SetAxisSpectr() {
    CPaintTwo* p = m_pSpectr->m_pPaintTwo;
    if (!p)
        return;
    // Static, so that the array handed to the painter remains valid after the return.
    static CString labels[13];
    const int count = SPECTR_DB_RANGE / 10 + 1;
    // Takes the last labels so that the top stays at 10: for a range of 80 dB, nine labels from
    // index 4, which is -70.
    for (int i = 0; i < count; ++i)
        labels[i] = kScale[13 - count + i];
    p->SetAxisType(2, UINT(count), labels, nullptr);
    p->SetGraphType(3, 0);
    CString caption(_T("Спектр, дБм0(Гц)"));
    p->SetGraphCapture(&caption);
    p->SetAxisShift(p->LabelMargin(24), 12);
    p->SetStartPointX(0, -1, 0);
#ifdef Q5_DESKTOP
    // The band (8 x 500 Hz) spans the visible columns.
    p->SetAxisData(CString(_T("Гц")), 1, m_nSpectrColumns * 0.125, SPECTR_DB_RANGE / 10, 500.0);
#else
    // One level a column: the axis ends with the band.
    const int bandColumns = std::min(m_nSpectrColumns, SPECTR_LEVELS);
    // A division is an eighth of the band: with all 512 levels visible, 64 columns of 7.8125 Hz
    // are the 500 Hz given as its value.
    p->SetAxisData(CString(_T("Гц")), 1, bandColumns * 0.125, SPECTR_DB_RANGE / 10, 500.0);
#endif
}

void CSpectrView::SetAxisSignal() {
    CPaintTwo* p = m_pSignal->m_pPaintTwo;
    if (!p)
        return;
    // The labels follow the amplitude step, so the axis has to be set again whenever m_Amp
    // changes.
    const std::vector<CString> labels = SignalLabels(kAmpSteps[m_Amp.step]);
    for (int i = 0; i < 5; ++i)
        m_Labels[i] = labels[std::size_t(i)];
    p->SetAxisType(2, 5, m_Labels, nullptr);
    p->SetGraphType(8, 0);
    CString caption(_T("Осциллограмма,ед(мс)"));
    p->SetGraphCapture(&caption);
    p->SetAxisShift(p->LabelMargin(34), 12);
    const double g = m_pSignal->GetPointsG();
    // Without Scale() a division is as wide as 100 ms but at least 20 columns. With g = 4 a column
    // is 0.5 ms, giving 200 columns; with g = 50 it is 6.25 ms, and the 16 columns are raised to
    // 20, which is 125 ms.
    double w = m_pSignal->Scale() ? 32.0 : std::max(20.0, g > 0 ? 100.0 / (g * 0.125) : 20.0);
    if (m_uPixels > 1)
        w /= 2;
    // The last argument is the time of one division and is computed after the halving, so the
    // labels stay true: 4 x 200 x 0.125 = 100 ms, or 50 ms for 100 columns.
    p->SetAxisData(CString(_T("мс")), m_uPixels, w, 4, g * w * 0.125);
}

// ---- Records ---------------------------------------------------------------------------------

void CSpectrView::SetCmbRec() { FillRecords(m_bLiveEntry != 0, m_bLiveRecording); }

void CSpectrView::OnSelchangeCmbRec() {
    const int record = ChosenRecord(m_bLiveRecording);
    // Choosing the same record again, or having no selection, must not start a recomputation.
    if (m_Records.GetCurSel() < 0 || record == m_pGlobals->m_SelRecord)
        return;
    // Stored first, because the steps below take their data through the globals.
    m_pGlobals->m_SelRecord = record;
    TakeChannel();
    SetDateTime();
    SetFormPositions();
    HandlingData();
    Invalidate();
}

// Changes the display mode. A running live window is only laid out anew here; its graphs fill with
// the next data.
void CSpectrView::OnSelchangeCmbPercent() {
    const int sel = m_Mode.GetCurSel();
    if (sel < 0 || sel > 2)
        return;
    SpectrKept().mode = sel;
    SetFormPositions();
    if (Frozen() || m_pGlobals->m_Mode == 4)
        HandlingData();
}

void CSpectrView::OnRestart() {
    CGlobals& g = *m_pGlobals;
    RestartRecords(m_bLiveEntry != 0, m_bLiveRecording);
    TakeChannel();
    EnableBtnPhoto();
    if (Frozen() || g.m_Mode == 4)
        HandlingData();
}

void CSpectrView::OnBtnPhoto() {
#ifndef Q5_DESKTOP
    m_pGlobals->PhotoSpecrtSgn();
#endif
    SetCmbRec();
    SetDateTime();
    SetFormPositions();
    SetBtnStopFrame();
    EnableBtnPhoto();
    HandlingData();
    Invalidate();
}

// ---- Messages, commands, keys ------------------------------------------------------------------

LRESULT CSpectrView::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
#ifdef Q5_DESKTOP
    case WM_MEASWND_RELAYOUT:
        OnSizeReaction();
        break;
#else
    case WM_FTDI_SOUND_BLOCK:
        // A block is skipped during the start delay, while the setup table is open, during a pause
        // and on a stored session; what is on the screen then stays.
        if (::GetTickCount() >= m_dwStartGuard && !m_pTblSetup && !Frozen() && m_pGlobals->m_Mode != 4) {
            HandlingData();
            SetDateTime();
        }
        break;
#endif
    case WM_CURSOR_STATE:
        if (l / 8 == LPARAM(IDC_SPECTRUM) + 1 && m_pSpectr->m_hWnd)
            m_pSpectr->SendMessage(msg, w, l);
        else if (l / 8 == LPARAM(IDC_SPECTRUM) && m_pSignal->m_hWnd)
            m_pSignal->SendMessage(msg, w, l);
        break;
    case WM_RECORD_CHANGED:
        SetCmbRec();
        SetFormPositions();
        SetBtnStopFrame();
        EnableBtnPhoto();
        HandlingData();
        SetDateTime();
        break;
    case WM_GRAPH_NOTIFY:
        if (l >= 0 && l <= 9) {
            // Held by the pause, a graph's own change (table, zoom, cursor)
            // redraws the second shown from its kept levels and samples: the
            // acquisition's area under the live record may hold another by now.
            const bool kept = Live() && Frozen() && !m_Spectrum.empty();
            if (w == IDC_SPECTRUM) {
                if (kept)
                    UpdateSpectr();
                else
                    HandlingData();
                m_nActive = int(IDC_SPECTRUM);
            } else if (w == IDC_SIGNAL) {
                const UINT pixels = m_pSignal->GetDiscret();
                // A new pixel size changes the number of columns, so axis and layout are renewed
                // before start point and cursors are set.
                if (pixels != m_uPixels) {
                    m_uPixels = pixels;
                    SetAxisSignal();
                    SetFormPositions();
                    m_pSignal->NewBegPointAndCursor(1.0);
                    m_pSignal->SetHScroll();
                }
                if (l == 1) {
                    m_ColMin.clear();
                    m_ColMax.clear();
                }
                if (kept) {
                    // Must precede the drawing, because the cursor text set there reads the column
                    // extremes.
                    PrepareSignal();
                    UpdateSignal();
                } else {
                    HandlingData();
                }
                m_nActive = int(IDC_SIGNAL);
            }
        }
        break;
    case WM_VIEW_RECALC:
        HandlingData();
        break;
    default:
        break;
    }
    // Messages handled above go on to the base class as well; no case ends the processing.
    return CBDialog::WindowProc(msg, w, l);
}

BOOL CSpectrView::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    BOOL result = FALSE;
    if (VoiceCommand(id, ID_AFP, w, l, result))
        return result;
    result = CBDialog::OnCommand(w, l);
    // Done after the base class has processed the command. A running live window needs no call,
    // since the next block brings the recomputation.
    if (id == ID_SETUP && (Frozen() || m_pGlobals->m_Mode == 4))
        HandlingData();
    return result;
}

BOOL CSpectrView::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        const DWORD now = ::GetTickCount();
        SpectrState& s = SpectrKept();
        // Keys act on the graph used last. SetFormPositions moves this choice to the visible graph
        // when the other one is hidden.
        CHorzGraph* active = m_nActive == int(IDC_SIGNAL) ? static_cast<CHorzGraph*>(m_pSignal) : m_pSpectr;
        switch (msg->wParam) {
        case VK_END:
            active->OnBtnEnd();
            return TRUE;
        case VK_HOME:
            active->OnBtnHome();
            return TRUE;
        case VK_LEFT:
            // The guard decides whether this press counts. A press it rejects is still consumed,
            // so that it does not reach the dialog's own arrow key handling.
            if (s.left.Accept(now))
                active->Left1Step();
            return TRUE;
        case VK_RIGHT:
            if (s.right.Accept(now))
                active->Right1Step();
            return TRUE;
        case VK_UP:
        case VK_DOWN:
            if (s.upDown.Accept(now))
                m_nActive = m_nActive == int(IDC_SPECTRUM) ? int(IDC_SIGNAL) : int(IDC_SPECTRUM);
            return TRUE;
        // Consumed, because the dialog would otherwise take Enter as its default button.
        case VK_RETURN:
            return TRUE;
        case VK_F4:
            if (!s.f4.Accept(now))
                return TRUE;
            // The shared drawing switch of the central state.
            m_pGlobals->m_DrawSwitch = m_pGlobals->m_DrawSwitch ? 0 : 1;
            if (CPaintTwo* p = m_pSignal->m_pPaintTwo) {
                // Exactly one of the two drawing styles is on, so both are always set together.
                const bool delta = m_pGlobals->m_DrawSwitch != 0;
                p->SetPaintDelta(delta);
                p->SetPaintPolygon(!delta);
                p->Invalidate();
            }
            // Shows the chosen style in the date and time field until SetDateTime writes there
            // again.
            m_DateTime.SetWindowText(m_pGlobals->m_DrawSwitch ? _T("dlt") : _T("plg"));
            break;
        default:
            break;
        }
    }
    if (m_pSpectr->m_hWnd)
        m_pSpectr->EnableHorzBtn();
    if (m_pSignal->m_hWnd)
        m_pSignal->EnableHorzBtn();
    return CBDialog::PreTranslateMessage(msg);
}

void CSpectrView::OnHelpMF() { CL::PM_ExecuteHelp(_T("WinVF_Spectr")); }

void CSpectrView::AddPopupMenuItems() { AddVoiceMenuItems(ID_AFP, _T("АЧХ")); }

// ---- Layout and colours ----------------------------------------------------------------------

int CSpectrView::SetFormPositions() {
    if (!m_pFile || !CBDialog::SetFormPositions())
        return 0;
    if (!m_Records.m_hWnd || !m_pSpectr->m_hWnd || !m_pSignal->m_hWnd)
        return 1;
    CRect client, combo, mode, date;
    GetClientRect(&client);
    m_Records.GetWindowRect(&combo);
    m_Mode.GetWindowRect(&mode);
    PlaceTopRow(4);
    m_DateTime.GetWindowRect(&date);
    ScreenToClient(&date);
    // The combos stand at the right of the top row; where they would cover
    // the date and time (portrait), they take a row of their own below it.
    const int modeLeft = client.right - combo.Width() - mode.Width() - 6;
    // Example: client width 480, combos 120 and 90 wide, so the mode combo would start at 480 -
    // 120 - 90 - 6 = 264. With the date ending at 270 that is below 274, and the combos move to
    // their own row.
    const int comboRow = modeLeft < date.right + 4 ? std::max(combo.Height(), mode.Height()) + 2 : 0;
    const int comboTop = comboRow > 0 ? m_nToolbarHeight + 1 : 2;
    m_Records.SetWindowPos(nullptr, client.right - combo.Width() - 2, comboTop, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    m_Mode.SetWindowPos(nullptr, modeLeft, comboTop, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    m_Mode.ShowWindow(SW_SHOW);

    int modeIndex = SpectrKept().mode;
    // A negative share marks an unknown mode. The kept mode is set back to 1 as well, so the
    // message does not return with each layout.
    if (SpectrShare(modeIndex) < 0) {
        ::AfxMessageBox(_T("Error g_iSpectrSel"), MB_OK);
        modeIndex = SpectrKept().mode = 1;
    }
    const int m = SpectrShare(modeIndex);
    // The graphs start below the combos also where there is no command bar
    // (the commander's window).
    const int headerHeight = std::max(m_nToolbarHeight + comboRow, comboTop + std::max(combo.Height(), mode.Height()));
    const tagSpectrLayout layout = SpectrLayout(modeIndex, client.Height(), headerHeight);
    const int top = headerHeight + (m > 20 ? 16 : 2);

    m_nSpectrColumns = SpectrColumns(client.Width());
#ifdef Q5_DESKTOP
    // The commander's window: more columns than levels spread the band over
    // the whole width.
    m_pSpectr->SetMaxPoints(SpectrGraphPoints(m_nSpectrColumns));
    m_pSpectr->SetMaxPointsCount(short(m_nSpectrColumns));
#else
    // The instrument's screen: one level a column; the painter has all the
    // columns, those right of the band's 512 levels stay empty.
    m_pSpectr->SetMaxPoints(SPECTR_LEVELS);
    m_pSpectr->SetMaxPointsCount(short(m_nSpectrColumns));
#endif
    m_pSpectr->SetHScroll();
    m_pSpectr->SetPointsG();
    m_pSpectr->SliderHSets();

    // The label margin of 34 is the same number SetAxisSignal passes to LabelMargin; change both
    // together.
    m_nSignalColumns = SignalColumns(client.Width() - CHorzGraphVert::GetAddWidth(0x20) - 34, int(m_uPixels));
    m_pSignal->SetMaxPoints(kSamples);
    m_pSignal->SetMaxPointsCount(short(m_nSignalColumns));
    m_pSignal->SetHScroll();
    if (m_pSignal->SetPointsG()) {
        m_ColMin.clear();
        m_ColMax.clear();
    }
    m_pSignal->SliderHSets();

    if (m < 21) {
        m_pSpectr->ShowWindow(SW_HIDE);
        for (CColorText& line : m_ValueLine)
            if (line.m_hWnd)
                line.ShowWindow(SW_HIDE);
        m_nActive = int(IDC_SIGNAL);
    } else {
        // Placed at full height first, since only then does the graph's value field have its real
        // width for the comparison below. If rows are needed, a second call moves the graph down.
        m_pSpectr->SetPositions(0, top, client.Width(), layout.spectrum, 0);
        // Where the widest value text does not fit beside the graph's
        // buttons, it takes a row of its own above the graph, or two where
        // the row is narrower still (portrait).
        m_nValueLines = 0;
        CColorText* value = m_pSpectr->m_pValueText;
        if (value && value->m_hWnd && m_ValueLine[0].m_hWnd) {
            CRect r;
            value->GetWindowRect(&r);
            const int widest = WidestValueText(*this, m_pGlobals->m_pFontValue);
            if (widest > r.Width()) {
                // For a client width of 240, a text up to 236 wide gets one row and a wider one
                // two. With a font height of 14 each row takes 16 pixels from the spectrum's
                // height.
                m_nValueLines = widest > client.Width() - 4 ? 2 : 1;
                CClientDC dc(this);
                const int line = FontLineHeight(dc, m_pGlobals->m_pFontValue) + 2, rows = m_nValueLines * line;
                for (int i = 0; i < 2; ++i)
                    m_ValueLine[i].MoveWindow(2, top + i * line, client.Width() - 4, line);
                m_pSpectr->SetPositions(0, top + rows, client.Width(), std::max(0, layout.spectrum - rows), 0);
            }
            value->ShowWindow(m_nValueLines ? SW_HIDE : SW_SHOW);
        }
        for (int i = 0; i < 2; ++i)
            if (m_ValueLine[i].m_hWnd)
                m_ValueLine[i].ShowWindow(i < m_nValueLines ? SW_SHOW : SW_HIDE);
        ShowValueText();
        if (m_nValueLines == 0)
            FitValueText(*m_pSpectr, m_pGlobals->m_pFontValue);
        m_pSpectr->ShowWindow(SW_SHOW);
    }
    if (m > 79) {
        m_pSignal->ShowWindow(SW_HIDE);
        m_nActive = int(IDC_SPECTRUM);
    } else {
        m_pSignal->SetPositions(0, top + layout.spectrum + (m < 80 ? 14 : 0), client.Width(), layout.oscillogram);
        m_pSignal->ShowWindow(SW_SHOW);
        SetHeader(true);
    }
    // Both axes use the column counts and scales set above, so they come after them.
    SetAxisSpectr();
    SetAxisSignal();
    PlaceTopRow(4);
    return 1;
}

// The text is kept, because a later layout may move it between the graph's field and the separate
// rows, and ShowValueText fills them from this copy.
void CSpectrView::SetValueText(const CString& text) {
    m_ValueText = text;
    if (CColorText* value = m_pSpectr->m_pValueText)
        value->SetTextOnly(text);
    ShowValueText();
}

void CSpectrView::ShowValueText() {
    if (m_nValueLines == 0 || !m_ValueLine[0].m_hWnd)
        return;
    // Two rows: the kind and its first readout, then the others.
    CString first = m_ValueText, rest;
    // Splits at the first run of three blanks. Without one, the first row takes the whole text and
    // the second is emptied.
    const int gap = m_nValueLines > 1 ? m_ValueText.Find(_T("   ")) : -1;
    if (gap >= 0) {
        first = m_ValueText.Left(gap);
        rest = m_ValueText.Mid(gap);
        rest.TrimLeft();
    }
    m_ValueLine[0].SetTextOnly(first);
    m_ValueLine[1].SetTextOnly(rest);
}

void CSpectrView::SetColorsAndLW() {
    ApplyColours({m_pSpectr->m_pPaintTwo, m_pSignal->m_pPaintTwo}, m_pRows, m_pSpectr->m_twRep);
}

void CSpectrView::PaintPictures() {
    // Any of these may not exist yet or no longer, so each is checked before it is invalidated.
    for (CWnd* w : {static_cast<CWnd*>(m_pSignal->m_pPaintTwo), static_cast<CWnd*>(m_pSpectr->m_pPaintTwo),
                    static_cast<CWnd*>(m_pSpectr->m_twRep)})
        if (hg::Live(w))
            w->Invalidate();
}

void CSpectrView::OnFileOrientation() {
    // The screen is turned first, because the window size and then the layout are taken from the
    // result.
    SendToMain(WM_COMMAND, ID_ROTATE_SCREEN, 0);
    SetWndSize();
    OnSizeReaction();
}

void CSpectrView::OnSizeReaction() {
    // The oscillogram keeps its samples across the new width; the resize
    // has already laid the graph out, so the drawn scale is the old one.
    const double before = m_dSignalG > 0 ? m_dSignalG : m_pSignal->GetPointsG();
    SetAxisSignal();
    // Returns 0 when nothing was laid out; the scales below would then have no valid widths.
    if (!SetFormPositions())
        return;
    m_uPixels = m_pSignal->GetDiscret() ? m_pSignal->GetDiscret() : 1;
    SetAxisSignal();
    SetBtnStopFrame();
    EnableBtnPhoto();
    if (m_pSignal->SetPointsG()) {
        m_ColMin.clear();
        m_ColMax.clear();
    }
    const double after = m_pSignal->GetPointsG();
    // Scales start point and cursors by the ratio of samples a column: from 4 to 2 the factor is
    // 2, so start column 100 becomes 200 and still shows sample 400. An unchanged or zero scale
    // gives 1.
    m_pSignal->NewBegPointAndCursor(after > 0 && after != before ? before / after : 1.0);
    // Taken over at once, so that another resize before the next drawing starts from this scale.
    m_dSignalG = after;
    m_pSignal->CheckCursors();
    m_pSignal->SetCursorS();
    m_pSignal->SliderHSets();
    m_pSignal->SetHScroll();
    // Posted and not called, so the recomputation runs after the resize has been processed.
    PostMessage(WM_VIEW_RECALC);
}

void CSpectrView::OnClose() {
    SpectrState& s = SpectrKept();
    // Rectangle and graph positions are read while the windows still exist, so this must precede
    // the base class call.
    GetWindowRect(&s.rect);
    CHorzGraph* graphs[2] = {m_pSpectr, m_pSignal};
    for (int i = 0; i < 2; ++i)
        s.start[i].Keep(*graphs[i]);
    s.pixels = m_uPixels;
    CBDialog::OnClose();
}
