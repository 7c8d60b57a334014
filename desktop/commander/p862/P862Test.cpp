/*
 * Shows the diagrams of one speech-quality record two at a time, an upper and a lower one, with
 * tables, cursor texts and masks. The selected record index leads through TakeChannel, which finds
 * the channel side, to LoadRecord, which reads the record into m_Parts; RedrawDiagram then turns
 * the parts into pixel arrays held in members and hands them to the painters. Those arrays depend
 * on the frames' size, so a new size or pair means layout first, then LoadRecord and ApplyMasks. A
 * static state block carries the window place, pair, mask switch, zoom and cursors from one window
 * to the next.
 */
#include "P862Test.h"

#include "AfpCommon.h"
#include "CL.h"
#include "ColorText.h"
#include "Gauge.h"
#include "GaugeFile.h"
#include "Globals.h"
#include "HorzGraphVert.h"
#include "ObjectStore.h"
#include "P862RecordCombo.h"
#include "PaintKinds.h"
#include "TableWindow.h"
#include "VoiceCableMessages.h"
#include "VoiceStore.h"

#include <platform/clock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Kept while the program runs: the window, the pair, the mask switch and
// each diagram's zoom, position and value-axis state.
struct SharedState {
    // False until a window has been fully built once; OnInitDialog restores the saved values below
    // only when it is true.
    bool opened = false;
    CRect rect;
    int pair = 0;
    int maskCheck = 0;
    struct Graph {
        // -1 is the starting value OnInitDialog also passes for a frame that has no saved cursors.
        short cursor0 = -1, cursor1 = -1;
        double pointsG = 1.0;
        unsigned char scale = 0;
        short beg = 0;
        short vertPos = 0, vertShift = 0;
    } graph[P862_DIAGRAMS];
    // KeyDown asks these with the tick count before it acts on an arrow key. Left and right have a
    // guard each, up and down share one.
    tagKeyGuard left, right, upDown;
};
// One block serves every window of this class. It is built at the first call and lives until the
// program ends, so closing a window does not lose it.
SharedState& Shared() {
    static SharedState s;
    return s;
}

// Indexed by diagram number, like kTableColumns below. The spaces matter: SetupTables takes the
// width of the table from the length of the header text.
const char16_t* const kTableHeaders[4] = {u"    мс ЗадержГист,%", u"    с     Потери  Ошибки",
                                          u"      с   Задержка,мс", u"   Гц     АЧХ,дБ"};
const int kTableColumns[4] = {2, 3, 2, 2};
const char16_t* const kHistLabels[] = {u" 0 ", u" 20", u" 40", u" 60", u" 80", u"100", u"110", u"120"};
const char16_t* const kLevelLabels[] = {u" 0 ", u" 20", u" 40", u" 60", u" 80", u"100", u"110"};

// The mask files as this view reads them: the kHz shorthand below 7600,
// any number of lines.
tagGaugeReadRule MaskRule() {
    tagGaugeReadRule r = GaugeRuleVoiceWindow();
    r.maxLines = 0;
    return r;
}

// The axis shift of the painters: room for the value labels at the left
// and for the X axis labels and caption below (none without it).
constexpr int kAxisShift = 32;
constexpr int kAxisShiftY = 12;
// The painters' X label format of the time axes: "%6.2f".
constexpr int kSecondsFormat = -2;
// A point or column the painters leave out.
constexpr int kGap = 0x7FFFFFFF;

// The cursors of a frame, the left one first: their visible columns, their
// columns from the frame's start and their data points.
struct tagCursors {
    bool two = false;
    int column[2] = {0, 0};
    int full[2] = {0, 0};
    double point[2] = {0.0, 0.0};
};
// The entries a painter's curve needs: its own points, and at least as many
// as the frame's columns, since a new width reaches the painter before its
// new curve does.
std::size_t Room(const CHorzGraph& f, std::size_t points) {
    // A negative column count is raised to 0 before the cast; as an unsigned size it would turn
    // into a huge allocation.
    return std::max(points, std::size_t(std::max<int>(f.GetMaxPointsCount(), 0)));
}

// Reads both cursors and, with two in use, puts the left one at index 0. Column, full column and
// data point are swapped together, so an index means the same cursor in all three arrays. With one
// cursor nothing is swapped and index 0 is the one to use.
tagCursors OrderedCursors(const CHorzGraph& f) {
    tagCursors c;
    c.two = f.CursorCount() > 1;
    for (int i = 0; i < 2; ++i) {
        c.column[i] = f.Cursor(i);
        c.full[i] = f.FullCursor(i, 0);
        c.point[i] = f.CursorPoint(i, 0);
    }
    if (c.two && c.column[1] < c.column[0]) {
        std::swap(c.column[0], c.column[1]);
        std::swap(c.full[0], c.full[1]);
        std::swap(c.point[0], c.point[1]);
    }
    return c;
}

} // namespace

BEGIN_MESSAGE_MAP(CP862Test, CBDialog)
ON_WM_SIZE()
ON_WM_CLOSE()
ON_CBN_SELCHANGE(CP862Test::IDC_RECORDS, &CP862Test::OnSelchangeRecords)
ON_CBN_SELCHANGE(CP862Test::IDC_PAIRS, &CP862Test::OnSelchangePairs)
ON_COMMAND(CP862Test::ID_ORIENTATION, &CP862Test::OnOrientation)
ON_COMMAND(CP862Test::ID_REPORT_PRINT, &CP862Test::OnReportPrint)
ON_COMMAND(CP862Test::ID_REPORT_FILE, &CP862Test::OnReportFile)
ON_COMMAND(CP862Test::ID_SETUP_PRINT, &CP862Test::OnSetupPrint)
ON_COMMAND(CP862Test::ID_SETUP_FILE, &CP862Test::OnSetupFile)
END_MESSAGE_MAP()

int& CP862Test::MaskCheck() {
    return Shared().maskCheck;
}

// Puts everything back, the mask switch included, so the next window starts as if it were the
// first one.
void CP862Test::ResetSharedState() {
    Shared() = SharedState{};
}

CP862Test::CP862Test(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals)
    : CBDialog(parent, templateId, menuId, toolbarId, globals) {
    for (int d = 0; d < P862_DIAGRAMS; ++d) {
        // The class follows the vert flag of the diagram, and Vert() relies on the same flag for
        // its cast. A failed allocation leaves a null pointer, and the last argument of the check
        // tells the diagrams apart.
        m_pFrame[d] =
            P862DiagramInfo(d).vert ? new (std::nothrow) CHorzGraphVert : new (std::nothrow) CHorzGraph;
        CL::_CHECK_MEM(m_pFrame[d], kMemBase + 1 + d);
    }
    // Captions of the two rows of the losses diagram; OnInitDialog passes them to its painter with
    // the row count 2.
    m_ChronoRows[0] = u"Ош";
    m_ChronoRows[1] = u"П";
}

CP862Test::~CP862Test() {
    // The frames go before the row lists, because SetupTables gave their table windows pointers to
    // those lists; no frame may outlive the list its table uses.
    for (CHorzGraph*& f : m_pFrame)
        hg::DeleteChild(f);
    for (CTableList*& r : m_pRows) {
        delete r;
        r = nullptr;
    }
}

void CP862Test::DoDataExchange(CDataExchange* dx) {
    CBDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PAIRS, m_Pairs);
    DDX_Control(dx, IDC_RECORDS, m_Records);
    DDX_Control(dx, IDC_CHANNEL, m_Channel);
    DDX_Control(dx, IDC_DATETIME, m_DateTime);
}

// ---- Helpers ------------------------------------------------------------------------------

int CP862Test::Pair() const {
    return Shared().pair;
}

bool CP862Test::Visible(int diagram) const {
    const tagP862Pair& p = P862Pair(Shared().pair);
    return diagram == p.upper || diagram == p.lower;
}

// The static cast holds only because the constructor creates a CHorzGraphVert exactly where the
// vert flag is set. Diagrams without the flag give null, which callers use to skip the
// vertical-axis steps.
CHorzGraphVert* CP862Test::Vert(int diagram) const {
    return P862DiagramInfo(diagram).vert ? static_cast<CHorzGraphVert*>(m_pFrame[diagram]) : nullptr;
}

CPaintTwo* CP862Test::Painter(int diagram) const {
    return m_pFrame[diagram] ? m_pFrame[diagram]->m_pPaintTwo : nullptr;
}

// Returns null without a store or with an index outside 0 .. count - 1. The size is set in both
// cases, so a caller must look at the pointer first; LoadRecord passes 0 for a null record.
const BYTE* CP862Test::SelectedRecord(int* size) const {
    CSpectrSgn* sp = m_pGlobals->m_pSpectrSgn;
    const int sel = m_pGlobals->m_SelRecord;
    *size = CSpectrSgn::kRecordSize;
    if (!sp || sel < 0 || sel >= sp->GetRecordsCount()) return nullptr;
    return sp->GetRecordPtr(sel);
}

void CP862Test::TakeChannel() {
    int size = 0;
    const BYTE* rec = SelectedRecord(&size);
    std::int32_t second = 0;
    // The four bytes at offset 20 are copied out, since a byte pointer gives no promise of
    // alignment for a 32-bit read.
    if (rec) std::memcpy(&second, rec + 20, sizeof second);
    // 255 stands for no known channel. It is set before the lookup, so it also holds when there is
    // no record, and a looked-up number above 1 is brought back to it below. The drawing code
    // therefore meets only 0, 1 and 255.
    m_bChannel = 255;
    m_wTimeSlot = 0;
    m_cSignal = -1;
    if (rec) m_pGlobals->GetCanalNumberAndTS(second, m_bChannel, m_wTimeSlot, &m_cSignal);
    if (m_bChannel > 1) m_bChannel = 255;
}

// ---- Start --------------------------------------------------------------------------------

BOOL CP862Test::OnInitDialog() {
    CBDialog::OnInitDialog();
    SetWindowText(u"Оценка качества речи");
    ModifyStyle(0, WS_THICKFRAME | WS_MAXIMIZEBOX);
    CGlobals& g = *m_pGlobals;
    SharedState& s = Shared();
    // On the first opening all shared values go back to their defaults except the mask switch,
    // which MaskCheck() lets other code set before any window exists. Later openings keep
    // everything and only restore the window rectangle, unless none was saved.
    if (!s.opened) {
        const int check = s.maskCheck;
        s = SharedState{};
        s.maskCheck = check;
    } else if (!s.rect.IsRectEmpty()) {
        MoveWindow(&s.rect);
    }

    CSpectrSgn* sp = g.m_pSpectrSgn;
    const int count = sp ? sp->GetRecordsCount() : 0;
    // An index that no longer fits the store falls back to record 0. With an empty store it stays
    // 0 as well, and SelectedRecord then returns null because 0 is not below the count.
    if (g.m_SelRecord < 0 || g.m_SelRecord >= count) g.m_SelRecord = 0;
    TakeChannel();
    m_nDelayRange = P862_START_DELAY_RANGE;
    m_nActive = P862Pair(s.pair).upper;

    for (int d : {P862_FREQ, P862_HIST, P862_LOSSES, P862_DELAY, P862_SAMPLE, P862_RECEIVED}) {
        const tagP862DiagramInfo& info = P862DiagramInfo(d);
        CHorzGraph& f = *m_pFrame[d];
        if (CHorzGraphVert* v = Vert(d))
            v->Create(this, info.id, g.m_pFontPlot, info.style, g.m_pFontValue, g.m_pFontMain);
        else
            f.Create(this, info.id, g.m_pFontPlot, info.style, g.m_pFontValue, g.m_pFontMain);
        if (d == P862_HIST) f.SetBegShift(P862_HIST_MARGIN);
        // The values come from OnClose of the previous window. They are applied after Create, when
        // the frame exists, and before its data is drawn.
        if (s.opened) {
            const SharedState::Graph& k = s.graph[d];
            f.SetStartDataValues0(k.cursor0, k.cursor1, k.pointsG, k.scale, k.beg, 1, 0);
        } else {
            f.SetStartDataValues0(-1, -1, 1.0, 0, 0, 1, 0);
        }
        f.SetBtnCursor();
        // The frames' value line has nothing to show here: the cursor texts
        // go to the painters.
        if (f.m_pValueText) f.m_pValueText->SetTextOnly(u"");
        if (f.m_pMainPaint) f.m_pMainPaint->SetAxisShift(kAxisShift, kAxisShiftY);
        f.ShowWindow(SW_HIDE);
        if (d == P862_FREQ) FillPairs();
    }
    if (CHorzGraphVert* v = Vert(P862_FREQ)) {
        v->SetRangeParam(60, 20, 10, 10, 5, 1, -10);
        if (s.opened) v->SetStartPosAndShift(s.graph[P862_FREQ].vertPos, s.graph[P862_FREQ].vertShift, 0);
    }
    if (CHorzGraphVert* v = Vert(P862_DELAY)) {
        // The current delay range is pushed into the frame here, because DrawDelay sets the
        // parameters again only when the range changes.
        const tagP862RangeParams r = P862DelayRangeParams(m_nDelayRange);
        v->SetRangeParam(r.r0, r.r1, r.r2, r.f1, r.f2, r.f3, r.m);
        if (s.opened) v->SetStartPosAndShift(s.graph[P862_DELAY].vertPos, s.graph[P862_DELAY].vertShift, 0);
    }
    for (int d : {P862_FREQ, P862_DELAY})
        if (CHorzGraphVert* v = Vert(d)) {
            v->VertSliderPosSets(0);
            v->SetVScroll(0);
        }
    if (m_pFrame[P862_LOSSES]->m_pPaintChrono) {
        CPaintChrono* c = m_pFrame[P862_LOSSES]->m_pPaintChrono;
        c->SetAxisType(AXIS_TYPE_CHRONO, 2, m_ChronoRows, m_ChronoShown);
        c->SetExistsCount();
    }
    if (g.m_pFontRow) {
        m_Channel.SetFont(g.m_pFontRow);
        m_DateTime.SetFont(g.m_pFontRow);
    }
    SetupTables();

    // LoadGauge comes first: with no mask points it clears the mask switch, which ApplyMasks then
    // reads.
    LoadGauge();
    ApplyMasks();
    SetFormPositions();
    SetColorsAndLW();
    FillRecords();
    for (int d : {P862_RECEIVED, P862_SAMPLE})
        SetTimeAxis(d, P862_SIGNAL_STEP, 6);
    for (CString& t : m_CursorText)
        t.Empty();
    // Set only now, because the frame loop and the vertical axes above use it to tell a first
    // opening from a later one.
    s.opened = true;
    // Before this flag is set, LoadRecord reads the record but returns without drawing, and OnSize
    // does nothing beyond its base call. It has to be on before the LoadRecord call below.
    m_bReady = true;

    LoadRecord();
    // The verdict comes last, since it compares the masks with the frequency data that LoadRecord
    // has just read.
    SetStatics();
    UpdateVerdict();
    return TRUE;
}

void CP862Test::FillPairs() {
    m_Pairs.ResetContent();
    for (int i = 0; i < P862_PAIRS; ++i)
        m_Pairs.AddString(P862Pair(i).text);
    // The clamp keeps the list's selection on an existing entry whatever the shared pair holds.
    m_Pairs.SetCurSel(std::clamp(Shared().pair, 0, P862_PAIRS - 1));
}

void CP862Test::SetupTables() {
    CGlobals& g = *m_pGlobals;
    for (int d = 0; d < 4; ++d) {
        // The header's character count becomes both the row width of the list and the column count
        // of the table. The fourth header has 16 characters, leading spaces included, so its table
        // is 16 columns wide.
        const int width = int(std::char_traits<char16_t>::length(kTableHeaders[d]));
        m_pRows[d] = new (std::nothrow) CTableList(static_cast<unsigned short>(width));
        CL::_CHECK_MEM(m_pRows[d], kMemBase + 10 + d);
        if (!m_pRows[d]) continue;
        m_pRows[d]->AddHeader(kTableHeaders[d]);
        if (CTableWindow* t = m_pFrame[d]->m_twRep) {
            t->SetExternalFont(g.m_pFontReport);
            t->SetVertLines(kTableColumns[d], m_TableLines[d]);
            t->SetStoreList(m_pRows[d]);
            t->SetColumnCount(UINT(width));
        }
    }
}

// ---- Records ------------------------------------------------------------------------------

void CP862Test::FillRecords() {
    FillP862RecordCombo(m_Records, *m_pGlobals);
}

void CP862Test::OnSelchangeRecords() {
    const int record = ChosenP862Record(m_Records);
    // Nothing is reloaded when the list has no choice or the user picks the record already shown.
    if (record < 0 || record == m_pGlobals->m_SelRecord) return;
    m_pGlobals->m_SelRecord = record;
    OnNewChoice();
}

// TakeChannel has to run first: the signal number it finds goes into the reading of the record,
// and the channel decides the side on which each curve is drawn.
void CP862Test::OnNewChoice() {
    TakeChannel();
    LoadRecord();
    SetStatics();
    UpdateVerdict();
    Invalidate();
}

void CP862Test::OnRestart() {
    CGlobals& g = *m_pGlobals;
    const bool live = (g.m_Mode & 1) != 0;
    // In live mode (an odd mode number) the selection is put to 0 before the list is refilled,
    // then follows the record the list ended up choosing. If the list chose none, it stays at 0.
    // In a stored session the selection is left alone.
    if (live) g.m_SelRecord = 0;
    FillRecords();
    if (live && ChosenP862Record(m_Records) >= 0) g.m_SelRecord = ChosenP862Record(m_Records);
    OnNewChoice();
}

// Reads the selected record into m_Parts and redraws all six diagrams, hidden ones too. Memory
// running out anywhere in the reading or drawing ends in the handler below, which replaces the
// parts with an empty set and reports the channel; the captions are set after that as well.
void CP862Test::LoadRecord() {
    int size = 0;
    const BYTE* rec = SelectedRecord(&size);
    try {
        m_Parts = ReadP862Record(rec, rec ? size : 0, m_cSignal, m_Storage);
        if (!m_bReady) return;
        for (int d : {P862_FREQ, P862_HIST, P862_LOSSES, P862_DELAY, P862_RECEIVED, P862_SAMPLE})
            RedrawDiagram(d);
    } catch (const std::bad_alloc&) {
        // The view goes on with what it has.
        m_Parts = tagP862Parts{};
        CString text;
        text.Format(u"CP862Test HandleMem Canal=%d", int(m_bChannel));
        CL::ExceptionMessage(nullptr, text);
    }
    SetCaptions();
}

// ---- Drawing ------------------------------------------------------------------------------

void CP862Test::RedrawDiagram(int diagram) {
    if (!m_pFrame[diagram] || !m_pFrame[diagram]->m_hWnd) return;
    switch (diagram) {
    case P862_HIST:
        DrawHist();
        break;
    case P862_LOSSES:
        DrawLosses();
        break;
    case P862_DELAY:
        DrawDelay();
        break;
    case P862_FREQ:
        DrawFreq();
        break;
    default:
        DrawLevels(diagram);
        break;
    }
    m_pFrame[diagram]->SetCursorS();
    if (Visible(diagram)) {
        for (CWnd* w : {static_cast<CWnd*>(m_pFrame[diagram]->m_pMainPaint),
                        static_cast<CWnd*>(m_pFrame[diagram]->m_twRep)})
            if (hg::Live(w)) w->Invalidate();
    }
}

// Rewrites the text table of one of the diagrams that have one. When the row count is unchanged
// the rows are replaced in place; otherwise the list is cleared, and its header, lost with the
// rows, is added again first.
void CP862Test::FillRows(int diagram, const std::vector<std::string>& rows) {
    CTableList* list = m_pRows[diagram];
    if (!list) return;
    const bool matched = list->GetCount() == long(rows.size());
    if (!matched) {
        list->Clear();
        list->AddHeader(kTableHeaders[diagram]);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (matched)
            list->ReplaceTableText(rows[i].c_str(), 0, int(i));
        else
            list->AddTableText(rows[i].c_str(), 0);
    }
    if (CTableWindow* t = m_pFrame[diagram]->m_twRep)
        if (hg::Live(t)) t->Invalidate();
}

// The painter takes two texts, one for each channel side. Channel 1 uses the second, while channel
// 0 and the unknown channel 255 use the first; the other text is empty.
void CP862Test::SetCursorText(int diagram, const CString& text) {
    m_CursorText[diagram] = text;
    CPaintBase* p = m_pFrame[diagram]->m_pMainPaint;
    if (!p) return;
    CString none;
    CString shown = text;
    if (m_bChannel == 1)
        p->SetCursorData(&none, &shown);
    else
        p->SetCursorData(&shown, &none);
}

void CP862Test::DrawHist() {
    CHorzGraph& f = *m_pFrame[P862_HIST];
    CPaintTwo* p = f.m_pPaintTwo;
    // The bins are drawn with empty columns on both sides. Bin i sits in column i +
    // P862_HIST_MARGIN, and the cursor code below subtracts the same margin to get back to the
    // bin.
    const int total = P862_HIST_BINS + 2 * P862_HIST_MARGIN;
    m_Hist.assign(std::size_t(total), 0);
    FillRows(P862_HIST, P862HistRows(m_Parts));
    const int h = p ? p->GetGraphHeight() : 0;
    if (m_Parts.valid && m_Parts.hist)
        for (int i = 0; i < P862_HIST_BINS; ++i)
            m_Hist[std::size_t(i + P862_HIST_MARGIN)] = UINT(P862HistHeight(m_Parts.hist[i], h));
    if (!p) return;
    f.CheckCursors();
    // The curve belongs to one side only: the second for channel 1, the first otherwise, so
    // channel 255 is still drawn. The other side's pointer is set to null so that nothing from an
    // earlier channel remains.
    m_Shown[0] = m_bChannel != 1;
    m_Shown[1] = m_bChannel == 1;
    const int c = m_bChannel == 1 ? 1 : 0;
    m_pCurveRows[P862_HIST][c] = m_Parts.valid ? m_Hist.data() : nullptr;
    m_pCurveRows[P862_HIST][1 - c] = nullptr;
    p->SetGraphType(3, 0);
    p->SetLogPoints1(true, m_Shown, 0, m_Parts.valid ? UINT(total) : 0, m_pCurveRows[P862_HIST]);
    for (int i = 0; i < 8; ++i)
        m_ValueLabels[P862_HIST][i] = kHistLabels[i];
    p->SetAxisType(2, 8, m_ValueLabels[P862_HIST], nullptr);
    p->SetAxisShift(kAxisShift, kAxisShiftY);
    const double w = m_Parts.histStep;
    // Marks stand 25 columns apart and are worth 25 steps each, starting at -150 steps. With a
    // step of 2 ms the axis would begin at -300 and go up by 50.
    p->SetAxisData(CString(P862DiagramInfo(P862_HIST).axisX), std::max(p->m_uPointWidth, 1u), 25.0, 7,
                   25.0 * w);
    p->SetStartPointX(w * -150.0, -1, 0);
    // The cursor texts.
    const tagCursors k = OrderedCursors(f);
    // A cursor on the margins or a record without a histogram gives -1e8, a number no share can
    // have, instead of reading outside the array.
    auto share = [&](int col) {
        const int bin = col - P862_HIST_MARGIN;
        return m_Parts.valid && m_Parts.hist && bin >= 0 && bin < P862_HIST_BINS ? double(m_Parts.hist[bin])
                                                                                 : -1e8;
    };
    // Column to milliseconds, measured from the centre bin. With a step of 2 ms, a cursor 10
    // columns to the right of the centre reads 20, and one 10 to the left reads -20.
    auto ms = [&](int col) { return int(std::lround((col - P862_HIST_MARGIN - P862_HIST_CENTRE) * w)); };
    SetCursorText(P862_HIST, P862HistCursorText(k.two, share(k.full[0]), ms(k.full[0]), share(k.full[1]),
                                                ms(k.full[1])));
}

// Sets the X axis for diagrams whose columns can each stand for several data points. A mark comes
// every 20 columns and is worth points per column * step * 20 seconds: at 2 points per column and
// a step of 0.01 s that is 0.4 s. The start label moves with the scroll position. It has to be
// called again after each zoom or scroll.
void CP862Test::SetTimeAxis(int diagram, double step, int divisions) {
    CHorzGraph& f = *m_pFrame[diagram];
    CPaintBase* p = f.m_pMainPaint;
    if (!p) return;
    p->SetAxisShift(kAxisShift, kAxisShiftY);
    p->SetAxisData(CString(P862DiagramInfo(diagram).axisX), 1, 20.0, UINT(std::max(divisions, 1)),
                   f.GetPointsG() * step * 20.0);
    // Seconds with two decimals: the steps are fractions of a second.
    p->SetStartPointX(f.StartPoint() * step, kSecondsFormat, 0);
}

// Fits the frame's zoom to the number of marks, then reduces the marks to one value per visible
// column. The count has to reach the frame before SetPointsG, and only after that are the visible
// column count and the points per column read.
void CP862Test::DrawLosses() {
    CHorzGraph& f = *m_pFrame[P862_LOSSES];
    FillRows(P862_LOSSES, P862LossRows(m_Parts));
    const int count = m_Parts.valid ? m_Parts.markCount : 0;
    f.SetMaxPoints(count);
    f.SetPointsG();
    const int n = std::max(f.GetPointsCount(), 0);
    m_Marks = P862MarkColumns(m_Parts.marks, count, f.GetBegPoint0(), n, f.GetPointsG());
    CPaintChrono* c = f.m_pPaintChrono;
    if (!c) return;
    f.CheckCursors();
    WORD* rows[2] = {nullptr, nullptr};
    rows[m_bChannel == 1 ? 1 : 0] = m_Marks.empty() ? nullptr : m_Marks.data();
    c->SetData(0, count > 0 ? UINT(n) : 0, rows[0], nullptr, rows[1], nullptr);
    SetTimeAxis(P862_LOSSES, P862_FRAME_STEP, 2);
    const tagCursors k = OrderedCursors(f);
    // A cursor outside the drawn columns counts as 0, the same as a column with no mark.
    auto mark = [&](int col) {
        return col >= 0 && col < int(m_Marks.size()) ? BYTE(m_Marks[std::size_t(col)]) : BYTE(0);
    };
    SetCursorText(P862_LOSSES, P862LossCursorText(k.two, mark(k.column[0]), k.point[0] * P862_FRAME_STEP,
                                                  mark(k.column[1]), k.point[1] * P862_FRAME_STEP));
}

// Draws a low and a high limit per column, because one column may cover several delay values. The
// vertical range is settled before the bands are computed, since their pixel heights depend on it.
void CP862Test::DrawDelay() {
    CHorzGraphVert& f = *Vert(P862_DELAY);
    FillRows(P862_DELAY, P862DelayRows(m_Parts));
    const int count = m_Parts.valid ? m_Parts.delayCount : 0;
    // The value range follows the largest delay.
    const int a = P862DelayRange(P862LargestDelay(m_Parts.delay, count), m_nDelayRange);
    // The axis parameters and the vertical slider are reset only when the range really changes, so
    // a redraw within the same range keeps the user's vertical scroll.
    if (a != m_nDelayRange) {
        m_nDelayRange = a;
        const tagP862RangeParams r = P862DelayRangeParams(a);
        f.SetRangeParam(r.r0, r.r1, r.r2, r.f1, r.f2, r.f3, r.m);
        f.VertSliderPosSets(0);
        f.SetVScroll(0);
    }
    f.SetMaxPoints(count);
    f.SetPointsG();
    const int n = std::max(f.GetPointsCount(), 0);
    short span = 0, step = 0, shift = 0, start = 0;
    f.GetVertRangeT(&span, &step, &shift, &start);
    CPaintTwo* p = f.m_pPaintTwo;
    const int h = p ? p->GetGraphHeight() : 0;
    m_Bands = P862DelayBands(m_Parts.delay, count, f.GetBegPoint0(), n, f.GetPointsG(), double(start + shift),
                             double(span), h);
    // Both arrays start as all gaps, and only columns with something to show are filled in. With
    // 300 bands and a frame of 500 columns, each array has 500 entries and the last 200 remain
    // gaps.
    m_BandLo.assign(Room(f, m_Bands.size()), kGap);
    m_BandHi.assign(Room(f, m_Bands.size()), kGap);
    for (std::size_t i = 0; i < m_Bands.size(); ++i)
        if (m_Bands[i].shown) {
            m_BandLo[i] = m_Bands[i].lo;
            m_BandHi[i] = m_Bands[i].hi;
        }
    if (!p) return;
    f.CheckCursors();
    const std::vector<CString> labels = P862DelayLabels(start + shift, step, span);
    // The label array has a fixed size, so labels beyond kMaxLabels are dropped rather than
    // written past its end.
    const int nl = std::min(int(labels.size()), kMaxLabels);
    for (int i = 0; i < nl; ++i)
        m_ValueLabels[P862_DELAY][i] = labels[std::size_t(i)];
    p->SetAxisType(2, UINT(nl), m_ValueLabels[P862_DELAY], nullptr);
    p->SetGraphType(4, 0);
    m_Shown[0] = m_bChannel != 1;
    m_Shown[1] = m_bChannel == 1;
    const int c = m_bChannel == 1 ? 1 : 0;
    m_pBandRows[0][c] = m_BandLo.empty() ? nullptr : m_BandLo.data();
    m_pBandRows[1][c] = m_BandHi.empty() ? nullptr : m_BandHi.data();
    // The unused side gets null in both rows, so limits of a previous channel are not drawn there.
    m_pBandRows[0][1 - c] = m_pBandRows[1][1 - c] = nullptr;
    p->SetDltPoints(true, m_Shown, 0, count > 0 ? UINT(n) : 0, m_pBandRows[0], m_pBandRows[1]);
    // One division fewer than there are labels; with no labels this is -1, which SetTimeAxis
    // raises to 1.
    SetTimeAxis(P862_DELAY, P862_FRAME_STEP, nl - 1);
    f.SetVertSliderRangeAndPos(1, 0);
    const tagCursors k = OrderedCursors(f);
    auto band = [&](int col) {
        return col >= 0 && col < int(m_Bands.size()) ? m_Bands[std::size_t(col)] : tagP862Band{};
    };
    SetCursorText(P862_DELAY, P862DelayCursorText(k.two, band(k.column[0]), k.point[0] * P862_FRAME_STEP,
                                                  band(k.column[1]), k.point[1] * P862_FRAME_STEP));
}

// Draws one point per frequency step, with no joining of points into columns. The full cursor
// column is therefore also the index of the frequency value, and times P862_FREQ_STEP it gives the
// frequency for the text.
void CP862Test::DrawFreq() {
    CHorzGraphVert& f = *Vert(P862_FREQ);
    FillRows(P862_FREQ, P862FreqRows(m_Parts));
    const int count = m_Parts.valid ? m_Parts.freqCount : 0;
    short span = 0, step = 0, shift = 0, start = 0;
    f.GetVertRangeT(&span, &step, &shift, &start);
    CPaintTwo* p = f.m_pPaintTwo;
    const int h = p ? p->GetGraphHeight() : 0;
    m_Freq = P862FreqCurve(m_Parts.freq, count, double(start + shift), double(span), h);
    // A height of 0 becomes a gap, so the painter leaves the point out instead of drawing the
    // curve down to the bottom line. The entries added by the resize below are gaps for the same
    // reason.
    for (int& y : m_Freq)
        if (y == 0) y = kGap;
    m_Freq.resize(Room(f, m_Freq.size()), kGap);
    if (!p) return;
    f.CheckCursors();
    const std::vector<CString> labels = P862FreqLabels(start + shift, step, span);
    const int nl = std::min(int(labels.size()), kMaxLabels);
    for (int i = 0; i < nl; ++i)
        m_ValueLabels[P862_FREQ][i] = labels[std::size_t(i)];
    p->SetAxisType(2, UINT(nl), m_ValueLabels[P862_FREQ], nullptr);
    p->SetGraphType(3, 0);
    p->SetPaintPolyline(true);
    p->SetAxisShift(kAxisShift, kAxisShiftY);
    // A mark every 8 points, each worth 8 * P862_FREQ_STEP on the axis. A point width or mark
    // count of 0 is raised to 1.
    p->SetAxisData(CString(P862DiagramInfo(P862_FREQ).axisX), p->m_uPointWidth ? p->m_uPointWidth : 1, 8.0,
                   UINT(std::max(f.YMCount(0), 1)), 8 * P862_FREQ_STEP);
    p->SetStartPointX(0.0, -1, 0);
    m_Shown[0] = m_bChannel != 1;
    m_Shown[1] = m_bChannel == 1;
    const int c = m_bChannel == 1 ? 1 : 0;
    // The painter takes unsigned values. The signed and unsigned types have the same size, and
    // kGap fits both, so the array is passed as it is and not copied.
    m_pCurveRows[P862_FREQ][c] = m_Freq.empty() ? nullptr : reinterpret_cast<UINT*>(m_Freq.data());
    m_pCurveRows[P862_FREQ][1 - c] = nullptr;
    p->SetLogPoints1(true, m_Shown, 0, UINT(count), m_pCurveRows[P862_FREQ]);
    f.SetVertSliderRangeAndPos(1, 0);
    const tagCursors k = OrderedCursors(f);
    auto level = [&](int bin) {
        return m_Parts.freq && bin >= 0 && bin < count ? double(m_Parts.freq[bin]) : -1e8;
    };
    SetCursorText(P862_FREQ, P862FreqCursorText(k.two, level(k.full[0]), k.full[0] * P862_FREQ_STEP,
                                                level(k.full[1]), k.full[1] * P862_FREQ_STEP));
}

// Serves both signal diagrams: the received signal uses m_Levels[0], the reference m_Levels[1].
// Each needs its own array, because both diagrams can be on screen together and a painter works
// from the array it was given.
void CP862Test::DrawLevels(int diagram) {
    CHorzGraph& f = *m_pFrame[diagram];
    const bool received = diagram == P862_RECEIVED;
    const std::int16_t* levels = received ? m_Parts.received : m_Parts.reference;
    const int count = m_Parts.valid ? (received ? m_Parts.receivedCount : m_Parts.referenceCount) : 0;
    f.SetMaxPoints(count);
    f.SetPointsG();
    const int n = std::max(f.GetPointsCount(), 0);
    CPaintTwo* p = f.m_pPaintTwo;
    const int h = p ? p->GetGraphHeight() : 0;
    std::vector<int>& out = m_Levels[received ? 0 : 1];
    out = P862LevelColumns(levels, count, f.GetBegPoint0(), n, f.GetPointsG(), h);
    out.resize(Room(f, out.size()), kGap);
    if (!p) return;
    f.CheckCursors();
    for (int i = 0; i < 7; ++i)
        m_ValueLabels[diagram][i] = kLevelLabels[i];
    p->SetAxisType(2, 7, m_ValueLabels[diagram], nullptr);
    p->SetGraphType(3, 0);
    p->SetPaintPolyline(true);
    m_Shown[0] = m_bChannel != 1;
    m_Shown[1] = m_bChannel == 1;
    const int c = m_bChannel == 1 ? 1 : 0;
    m_pCurveRows[diagram][c] = out.empty() ? nullptr : reinterpret_cast<UINT*>(out.data());
    m_pCurveRows[diagram][1 - c] = nullptr;
    p->SetLogPoints1(true, m_Shown, 0, count > 0 ? UINT(n) : 0, m_pCurveRows[diagram]);
    SetTimeAxis(diagram, P862_SIGNAL_STEP, 6);
    const tagCursors k = OrderedCursors(f);
    // Turns a height in pixels back into a level on a scale of 0 to 100. With a graph 200 pixels
    // high a pixel is worth 0.5, so a column of 80 pixels reads 40. Without a height the factor is
    // 0, which avoids a division by zero.
    const double perPixel = h > 0 ? 100.0 / h : 0.0;
    // Columns from n on are only padding filled with kGap; the bound keeps that huge number from
    // being shown as a level.
    auto level = [&](int col) {
        return col >= 0 && col < std::min(n, int(out.size())) ? out[std::size_t(col)] * perPixel : 0.0;
    };
    SetCursorText(diagram, P862LevelCursorText(k.two, level(k.column[0]), k.point[0] * P862_SIGNAL_STEP,
                                               level(k.column[1]), k.point[1] * P862_SIGNAL_STEP));
}

// Only the upper diagram of the pair carries the LQ and MOS scores, and only for a valid record.
// The texts are members because the painters are given their addresses. A new pair needs new
// captions, which ChoosePair gets through LoadRecord.
void CP862Test::SetCaptions() {
    const tagP862Pair& pair = P862Pair(Shared().pair);
    for (int d = 0; d < P862_DIAGRAMS; ++d) {
        const tagP862DiagramInfo& info = P862DiagramInfo(d);
        CString caption = CString(info.name) + info.captionTail;
        if (d == pair.upper && m_Parts.valid) {
            CString scores;
            scores.Format(u"LQ,балл=%.3f  MOS,балл=%.3f", double(m_Parts.head.fLQ),
                          double(m_Parts.head.fMOS));
            caption += u"  " + scores;
        }
        m_Captions[d] = caption;
        if (CPaintBase* p = m_pFrame[d]->m_pMainPaint) p->SetGraphCapture(&m_Captions[d]);
    }
}

// Shows the time slot and date, and places the channel mark. The mark goes to A for channel 0 and
// to B for channel 1, while the other is moved to kNoMark; with channel 255 the slot text is empty
// and neither mark is placed.
void CP862Test::SetStatics() {
    CString channel;
    if (m_bChannel <= 1) channel.Format(u" КИ%d   ", int(m_wTimeSlot));
    if (m_Channel.m_hWnd) m_Channel.SetWindowText(channel);
    CString when;
    m_pGlobals->GetSMDDateTimeText(when);
    if (m_DateTime.m_hWnd) m_DateTime.SetWindowText(when);
    if (m_bChannel <= 1) {
        (m_bChannel == 0 ? m_MarkA : m_MarkB) = POINT{4, 4};
        (m_bChannel == 0 ? m_MarkB : m_MarkA) = POINT{kNoMark, kNoMark};
    } else {
        m_MarkA = m_MarkB = POINT{kNoMark, kNoMark};
    }
}

// ---- Masks --------------------------------------------------------------------------------

void CP862Test::LoadGauge() {
    // One non-empty side is enough to make the mask switch usable. With both empty the shared
    // switch is turned off too, so the frame does not show a checked switch with no mask behind
    // it.
    for (int side = 0; side < 2; ++side)
        m_Mask[side] = LoadChosenMask(*m_pGlobals, side, MaskRule());
    const bool any = !m_Mask[0].empty() || !m_Mask[1].empty();
    if (!any) Shared().maskCheck = 0;
    if (CHorzGraphVert* v = Vert(P862_FREQ)) {
        v->EnableGaugeCheck(any ? 1 : 0);
        v->SetGaugeChecked(Shared().maskCheck);
    }
}

// Converts the mask points to painter coordinates with the same vertical range and height as the
// frequency curve. It has to run again whenever either changes, as after a resize or a vertical
// scroll; otherwise mask and curve would no longer match.
void CP862Test::ApplyMasks() {
    CHorzGraphVert* f = Vert(P862_FREQ);
    if (!f) return;
    short span = 0, shift = 0, start = 0;
    f->GetVertRangeT(&span, nullptr, &shift, &start);
    const int h = f->m_pPaintTwo ? f->m_pPaintTwo->GetGraphHeight() : 0;
    for (int side = 0; side < 2; ++side) {
        m_MaskPaint[side].clear();
        for (const tagDPoint& p : m_Mask[side])
            m_MaskPaint[side].push_back(P862MaskToPainter(p, double(start + shift), double(span), h));
        // The pointer is taken only after the last push_back, since a growing vector may move its
        // points. An empty side is passed as null with a count of 0.
        m_pMaskLines[side] = m_MaskPaint[side].empty() ? nullptr : m_MaskPaint[side].data();
        m_MaskCounts[side] = UINT(m_MaskPaint[side].size());
    }
    ShowMasks(f->m_pPaintTwo, Shared().maskCheck != 0, m_MaskCounts, m_pMaskLines, m_MaskKinds);
    UpdateVerdict();
}

// 255 means no verdict. A real one needs the mask switch on and a valid record, and the frame
// shows it only while its own check mark is set.
void CP862Test::UpdateVerdict() {
    m_bVerdict = 255;
    if (Shared().maskCheck && m_Parts.valid)
        m_bVerdict = P862MaskVerdict(m_Mask[0], m_Mask[1], m_Parts.freq, m_Parts.freqCount);
    if (CHorzGraphVert* f = Vert(P862_FREQ)) {
        f->m_bGaugeResult = f->m_nGaugeChecked ? m_bVerdict : 255;
        if (f->m_hWnd) f->Invalidate();
    }
}

void CP862Test::OnBtnGauge() {
    CGauge* editor = new (std::nothrow) CGauge(nullptr);
    CL::_CHECK_MEM(editor, kMemBase + 20);
    if (editor) {
        editor->m_pGlobals = m_pGlobals;
        editor->SetMinMaxValues(100, 3800, -2, 2, 3);
        editor->DoModal();
        delete editor;
    }
    // The masks are read again however the editor was left, so a changed choice or changed points
    // show at once.
    LoadGauge();
    ApplyMasks();
}

// ---- Messages, commands, keys -------------------------------------------------------------

LRESULT CP862Test::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_DATATHREAD_SECOND:
        OnNewData(UINT(w));
        return 0;
    case WM_CURSOR_STATE: {
        // To the frame of the painter that sent it.
        const int d = P862DiagramOfId(UINT(l >> 3));
        // The painter's id is its frame's id plus 1, sent above the low three bits of l. For a
        // frame id of 200 the painter is 201, and l lies between 1608 and 1615. Messages from
        // other senders are dropped.
        if (d >= 0 && UINT(l >> 3) == P862DiagramInfo(d).id + 1 && m_pFrame[d]->m_hWnd)
            m_pFrame[d]->SendMessage(msg, w, l);
        return 0;
    }
    case WM_RECORD_CHANGED:
        FillRecords();
        SetFormPositions();
        return 0;
    case WM_GRAPH_NOTIFY: {
        const int d = P862DiagramOfId(UINT(w));
        if (d < 0 || UINT(w) != P862DiagramInfo(d).id) break;
        // Code 20 opens the mask editor, which reloads and redraws the masks itself, so the
        // general redraw below is skipped.
        if (d == P862_FREQ && l == 20) {
            OnBtnGauge();
            return 0;
        }
        // Codes from 30 on carry the new switch state: 30 is off, 31 is on.
        if (d == P862_FREQ && l >= 30) {
            Shared().maskCheck = int(l - 30);
            ApplyMasks();
        }
        // Any other notice from a visible frame means that its view has changed, so its arrays are
        // computed again. The frame also becomes the one that the keys act on.
        if (Visible(d)) {
            RedrawDiagram(d);
            if (d == P862_FREQ) ApplyMasks();
            m_nActive = d;
        }
        return 0;
    }
    default:
        break;
    }
    return CBDialog::WindowProc(msg, w, l);
}

BOOL CP862Test::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    switch (id) {
    case ID_TABLE_VIEW:
        // The result code is set before the close message, because SendMessage returns only after
        // the closing has been handled.
        m_bResultCode = 2;
        SendMessage(WM_CLOSE);
        return TRUE;
    case ID_HELP_CMD:
        OnHelpMF();
        return TRUE;
    case ID_SETUP: {
        int size = 0;
        const BYTE* rec = SelectedRecord(&size);
        std::int32_t second = 0;
        // Only a stored session (mode 4) passes the value from the selected record to the setup;
        // in other modes it stays 0. The record is also read again only in that mode.
        if (rec && m_pGlobals->m_Mode == 4) std::memcpy(&second, rec + 20, sizeof second);
        SetCommonSetup(second);
        SetFormPositions();
        if (m_pGlobals->m_Mode == 4) LoadRecord();
        return TRUE;
    }
    // IDOK is swallowed so that Enter does not close the dialog.
    case IDOK:
        return TRUE;
    default:
        break;
    }
    return CBDialog::OnCommand(w, l);
}

// True means the key is used up. That is also the answer when a guard refuses an arrow key or the
// frame has no window, so a refused key does not travel on to the controls.
bool CP862Test::KeyDown(WPARAM key) {
    SharedState& s = Shared();
    CHorzGraph* f = m_pFrame[m_nActive];
    const DWORD now = ::GetTickCount();
    switch (key) {
    case VK_END:
        if (f && f->m_hWnd) f->OnBtnEnd();
        return true;
    case VK_HOME:
        if (f && f->m_hWnd) f->OnBtnHome();
        return true;
    case VK_LEFT:
        if (s.left.Accept(now) && f && f->m_hWnd) f->Left1Step();
        return true;
    case VK_RIGHT:
        if (s.right.Accept(now) && f && f->m_hWnd) f->Right1Step();
        return true;
    case VK_UP:
    case VK_DOWN:
        if (s.upDown.Accept(now)) {
            const tagP862Pair& p = P862Pair(s.pair);
            // Up and down do not move anything; they choose which diagram of the pair the other
            // keys work on.
            m_nActive = key == VK_UP ? p.upper : p.lower;
        }
        return true;
    case VK_RETURN:
        return true;
    default:
        return false;
    }
}

BOOL CP862Test::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && KeyDown(msg->wParam)) return TRUE;
    // The view's own keys come first, then the frames on screen get the message, and the dialog's
    // normal handling sees only what they leave.
    for (int d = 0; d < P862_DIAGRAMS; ++d)
        if (Visible(d) && m_pFrame[d] && m_pFrame[d]->m_hWnd && m_pFrame[d]->PreTranslateMessage(msg))
            return TRUE;
    return CBDialog::PreTranslateMessage(msg);
}

void CP862Test::OnHelpMF() {
    CL::PM_ExecuteHelp(u"WinP862D");
}

void CP862Test::AddPopupMenuItems() {
    if (!m_pPopupMenu) return;
    if (m_pGlobals->m_Mode == 4 || m_pGlobals->m_Mode == 12)
        m_pPopupMenu->AppendMenu(MF_STRING, ID_TABLE_VIEW, u"Оценки");
    m_pPopupMenu->AppendMenu(MF_STRING, 32802, u"Главное меню");
    m_pPopupMenu->AppendMenu(MF_STRING, 57665, u"Выход");
}

void CP862Test::ChoosePair(int pair) {
    // The pair is stored before anything else, because the layout, Visible() and the captions all
    // read it from the shared state. The layout then shows the new frames and sets their columns,
    // which LoadRecord needs for the drawing.
    Shared().pair = std::clamp(pair, 0, P862_PAIRS - 1);
    if (m_Pairs.m_hWnd) m_Pairs.SetCurSel(Shared().pair);
    m_nActive = P862Pair(Shared().pair).upper;
    SetFormPositions();
    LoadRecord();
    ApplyMasks();
}

void CP862Test::OnSelchangePairs() {
    const int sel = m_Pairs.GetCurSel();
    if (sel >= 0) ChoosePair(sel);
}

// ---- Layout and colours -------------------------------------------------------------------

int CP862Test::SetFormPositions() {
    if (!CBDialog::SetFormPositions()) return 0;
    if (!m_bReady && !m_pFrame[P862_FREQ]->m_hWnd) return 1;
    if (!m_Records.m_hWnd || !m_Pairs.m_hWnd) return 1;
    CRect client, records, pairs, channel;
    GetClientRect(&client);
    m_Records.GetWindowRect(&records);
    m_Pairs.GetWindowRect(&pairs);
    m_Channel.GetWindowRect(&channel);
    const int top = m_nToolbarHeight;
    m_Records.SetWindowPos(nullptr, client.right - records.Width(), top + 2, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    m_Pairs.SetWindowPos(nullptr, client.right - records.Width() - pairs.Width() - 2, top + 2, 0, 0,
                         SWP_NOZORDER | SWP_NOSIZE);
    m_Channel.SetWindowPos(nullptr, 21, top + 1, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    m_DateTime.SetWindowPos(nullptr, channel.Width() + 25, top + 1, 0, 0, SWP_NOZORDER | SWP_NOSIZE);

    const int width = client.Width();
    const int y0 = top + 2 + std::max(records.Height(), pairs.Height()) + 2;
    // Both diagrams get the same height. With a client height of 600 and y0 at 40 each is 280
    // high, and the lower one starts at 320. A window too small for the top row gives 0, not a
    // negative height.
    const int half = std::max((client.Height() - y0) / 2, 0);
    const int scroll = ::GetSystemMetrics(SM_CXVSCROLL);
    const tagP862Pair& pair = P862Pair(Shared().pair);
    for (int d = 0; d < P862_DIAGRAMS; ++d) {
        CHorzGraph* f = m_pFrame[d];
        if (!f || !f->m_hWnd) continue;
        if (d != pair.upper && d != pair.lower) {
            f->ShowWindow(SW_HIDE);
            continue;
        }
        const int y = d == pair.upper ? y0 : y0 + half;
        int x = 0, w = width;
        // The frequency and histogram diagrams have a fixed number of points, so the width of a
        // point is fitted to the window and the frame is centred: a frame of 800 in a window of
        // 1000 starts at 100.
        if (d == P862_FREQ) {
            const int px = P862FreqPixels(width, scroll);
            w = std::min(width, px * P862_FREQ_SHOWN + 2 + scroll + 52);
            x = (width - w) / 2;
            if (f->m_pPaintTwo) f->m_pPaintTwo->m_uPointWidth = UINT(px);
            f->SetMaxPoints(P862_FREQ_SHOWN);
            f->SetMaxPointsCount(short(P862_FREQ_SHOWN));
        } else if (d == P862_HIST) {
            const int px = P862HistPixels(width);
            const int total = P862_HIST_BINS + 2 * P862_HIST_MARGIN;
            w = std::min(width, px * total + 30);
            x = (width - w) / 2;
            if (f->m_pPaintTwo) f->m_pPaintTwo->m_uPointWidth = UINT(px);
            f->SetMaxPoints(total);
            f->SetMaxPointsCount(short(total));
        } else {
            // The other diagrams take as many columns as fit: a width of 1000 leaves 960 after the
            // label shift and border, less the room for a vertical slider where there is one. The
            // clamp keeps at least one column and stays within a short.
            int columns = width - kAxisShift - 8;
            if (CHorzGraphVert* v = Vert(d)) columns -= CHorzGraphVert::GetAddWidth(v->m_dwStyle);
            f->SetMaxPointsCount(short(std::clamp(columns, 1, 4096)));
        }
        // The zoom, slider and scroll are worked out from the point counts set above, so these
        // calls have to follow both branches.
        f->SetPointsG();
        f->SliderHSets();
        f->SetHScroll();
        if (CHorzGraphVert* v = Vert(d))
            v->SetPositions(x, y, w, half);
        else
            f->SetPositions(x, y, w, half, 0);
        f->ShowWindow(SW_SHOW);
    }
    return 1;
}

// A size of zero, as when the window is minimised, is ignored. Otherwise the curves and masks are
// computed again, because they are stored in pixels of the old size.
void CP862Test::OnSize(UINT type, int cx, int cy) {
    CBDialog::OnSize(type, cx, cy);
    if (!m_bReady || cx == 0 || cy == 0) return;
    if (!SetFormPositions()) return;
    SetColorsAndLW();
    LoadRecord();
    ApplyMasks();
}

void CP862Test::SetColorsAndLW() {
    CGlobals& g = *m_pGlobals;
    const bool dark = g.m_pGeneralReg && g.m_pGeneralReg->bDarkGraphs;
    DWORD back[2] = {g.m_BackColors[0], g.m_BackColors[1]};
    for (CHorzGraph* f : m_pFrame) {
        if (!f) continue;
        for (CPaintBase* p : {f->m_pMainPaint, static_cast<CPaintBase*>(f->m_pPaintTwo2)})
            if (p) {
                p->SetDarkLightColors(dark);
                // The painters get both background colours and a line width of at least 1, even
                // when the setting is 0 or negative.
                p->SetColorsAndLW(back, &g.m_Colors, UINT(std::max(g.m_LineWidth, 1)));
            }
    }
    // Tables: the channel's colour and, shifted by 64 per component, its second.
    const COLORREF text = dark ? g.m_Colors.crA1 : g.m_Colors.crB1;
    // The components wrap around at 256 and are not cut off at the ends. On dark graphs 200
    // becomes 264 and then 8; on light ones 40 becomes 232. Adding 256 before the remainder keeps
    // it from being negative.
    const auto shifted = [dark](COLORREF c) {
        const auto part = [dark](int v) { return (dark ? v + 64 : v - 64 + 256) % 256; };
        return RGB(part(GetRValue(c)), part(GetGValue(c)), part(GetBValue(c)));
    };
    for (int d = 0; d < 4; ++d) {
        if (m_pRows[d]) m_pRows[d]->Set3Colors(text, shifted(text), shifted(text));
        if (CTableWindow* t = m_pFrame[d] ? m_pFrame[d]->m_twRep : nullptr)
            t->SetBgColor(::GetSysColor(COLOR_BTNFACE));
    }
}

void CP862Test::PaintPictures() {
    for (int d = 0; d < P862_DIAGRAMS; ++d) {
        if (!Visible(d) || !m_pFrame[d]) continue;
        for (CWnd* w :
             {static_cast<CWnd*>(m_pFrame[d]->m_pMainPaint), static_cast<CWnd*>(m_pFrame[d]->m_twRep)})
            if (hg::Live(w) && w->IsWindowVisible()) w->Invalidate();
    }
}

// Saves the window rectangle and each frame's cursors, zoom and scroll for the next opening. This
// has to happen before the base class closes the dialog, while the windows can still be asked.
void CP862Test::OnClose() {
    SharedState& s = Shared();
    GetWindowRect(&s.rect);
    for (int d = 0; d < P862_DIAGRAMS; ++d) {
        if (!m_pFrame[d]) continue;
        SharedState::Graph& k = s.graph[d];
        m_pFrame[d]->GetStartDataValues0(k.cursor0, k.cursor1, k.pointsG, k.scale, k.beg);
        if (CHorzGraphVert* v = Vert(d)) v->GetStartPosAndShift(k.vertPos, k.vertShift, 0);
    }
    CBDialog::OnClose();
}
