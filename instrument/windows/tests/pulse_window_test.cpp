// The pulse window: the capture switched on and off, the blocks it takes,
// the verdicts and lines of good and bad pulses, the gate that keeps the last
// good pulse, the split, the raw dump armed at the start and the pause.
#include "PulseDlg.h"

#include "CL.h"
#include "DataD.h"
#include "ObjectStore.h"
#include "PaintKinds.h"
#include "PulseSignals.h"
#include "QentisFixture.h"
#include "StopFrame.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {
using namespace qentis_test;

constexpr UINT kPulseFixture = 9331;

void RegisterPulseFixture() {
    static bool done = false;
    if (done)
        return;
    done = true;
    q5::ui::DialogTemplate t;
    t.id = kPulseFixture;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.fontFace = u"Q5 Test Fixed";
    t.cx = 320;
    t.cy = 230;
    t.items.push_back({u"STATIC", 1179, u"", 4, 4, 60, 10, WS_VISIBLE, 0});
    t.items.push_back({u"COMBOBOX", 1429, u"", 70, 4, 60, 60, WS_VISIBLE | CBS_DROPDOWNLIST, 0});
    t.items.push_back({u"COMBOBOX", 1543, u"", 140, 4, 30, 60, WS_VISIBLE | CBS_DROPDOWNLIST, 0});
    q5::ui::RegisterDialogTemplate(t);
}

class Pulse : public CImpulsDlg {
public:
    explicit Pulse(CGlobals* g) : CImpulsDlg(nullptr, kPulseFixture, 0, kToolBar, g) {}
};

class PulseWindow : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        RegisterPulseFixture();
        CImpulsDlg::s_Split = 1;
    }
    void TearDown() override {
        if (w && w->m_hWnd)
            w->DestroyWindow();
        w.reset();
        TakeCommands();  // the commands of the closing, freed by the fixture
        QentisTest::TearDown();
    }
    Pulse& Open() {
        w = std::make_unique<Pulse>(g.get());
        EXPECT_TRUE(w->Create(kPulseFixture));
        return *w;
    }
    std::vector<tagADCControl> Controls() {
        std::vector<tagADCControl> out;
        for (const Posted& p : TakeCommands())
            if (p.message == WM_FTDI_ADC_CONTROL && p.lParam)
                out.push_back(*reinterpret_cast<const tagADCControl*>(p.lParam));
        return out;
    }
    std::unique_ptr<Pulse> w;
};

TEST_F(PulseWindow, CaptureIsOnWhileTheWindowLives) {
    OpenLink();
    Pulse& p = Open();
    auto sent = Controls();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sOn, 1);
    EXPECT_EQ(sent[0].usParam, 120);
    EXPECT_DOUBLE_EQ(g->m_ADCScale, 0.003);
    p.DestroyWindow();
    w.reset();
    sent = Controls();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sOn, 0);
}

TEST_F(PulseWindow, GoodPulseIsOkAndOneOutsideTheMaskIsErr) {
    Pulse& p = Open();
    for (const CString& l : p.Lines())
        EXPECT_TRUE(l.IsEmpty() || l == CString(u" "));
    EXPECT_TRUE(p.Verdict(0).IsEmpty());
    std::vector<std::int16_t> block(ADC_PULSE_SAMPLES, 2048);
    const auto good = Pulses(3.0, 3.0);
    p.ShowResult(block.data(), PulseResult(), good.data());
    EXPECT_EQ(p.Verdict(0), CString(u"  OK "));
    EXPECT_EQ(p.Verdict(1), CString(u"  OK "));
    EXPECT_EQ(p.Lines()[0], CString(u"Затухание,дБ=    0.0"));
    const auto bad = Pulses(3.0, 4.2);
    p.ShowResult(block.data(), PulseResult(), bad.data());
    EXPECT_EQ(p.Verdict(0), CString(u"  OK "));
    EXPECT_EQ(p.Verdict(1), CString(u"  ERR"));
}

TEST_F(PulseWindow, AResultThatFailsTheGateKeepsTheLastGoodPulse) {
    Pulse& p = Open();
    std::vector<std::int16_t> block(ADC_PULSE_SAMPLES, 2048);
    // Before any good pulse the verdicts and lines stay empty.
    const auto bad = Pulses(3.0, 4.2);
    p.ShowResult(block.data(), PulseResult(0.0, 100.0), bad.data());
    EXPECT_FALSE(p.HasPulse());
    EXPECT_TRUE(p.Verdict(1).IsEmpty());
    const auto good = Pulses(3.0, 3.0);
    p.ShowResult(block.data(), PulseResult(), good.data());
    const std::vector<CString> lines = p.Lines();
    p.ShowResult(block.data(), PulseResult(0.0, 100.0), bad.data());
    EXPECT_EQ(p.Verdict(1), CString(u"  OK "));
    EXPECT_EQ(p.Lines(), lines);
    tagADCResult invalid = PulseResult();
    invalid.uPointsMark = 0;
    p.ShowResult(block.data(), invalid, bad.data());
    EXPECT_EQ(p.Verdict(1), CString(u"  OK "));
}

TEST_F(PulseWindow, BlocksWithoutSamplesChangeNothingAndExtremesKeepTheFirstIndex) {
    Pulse& p = Open();
    p.SendMessage(WM_ADC_SAMPLES, 0, 0);
    EXPECT_EQ(p.Extremes().maxAt, 0);
    std::vector<std::int16_t> block(ADC_PULSE_SAMPLES, 100);
    block[10] = block[20] = 3000;
    block[5] = block[6] = -7;
    p.SendMessage(WM_ADC_SAMPLES, 0, reinterpret_cast<LPARAM>(block.data()));
    EXPECT_EQ(p.Extremes().maxAt, 10);
    EXPECT_EQ(p.Extremes().minAt, 5);
}

TEST_F(PulseWindow, TheOscillogramSplitHidesThePulseGraphsAndLines) {
    Pulse& p = Open();
    std::vector<std::int16_t> block(ADC_PULSE_SAMPLES, 2048);
    const auto good = Pulses(3.0, 3.0);
    p.ShowResult(block.data(), PulseResult(), good.data());
    EXPECT_TRUE(p.LinesVisible());
    p.SelectSplit(2);
    EXPECT_FALSE(p.LinesVisible());
    EXPECT_FALSE(p.Graph(1)->IsWindowVisible());
    EXPECT_FALSE(p.Graph(2)->IsWindowVisible());
    EXPECT_TRUE(p.Graph(0)->IsWindowVisible());
    EXPECT_EQ(CImpulsDlg::s_Split, 2);
}

// In portrait the result lines stand in three columns a line width (152)
// apart, and each text, in the font of its line, ends before the next
// column: nothing runs into the next value, nothing is cut.
TEST_F(PulseWindow, PortraitColumnsKeepEachLineWithinItsWidth) {
    CFont row;
    row.CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
    g->m_pFontRow = &row;
    q5::SetScreenSize(480, 640);
    Pulse& p = Open();
    p.MoveWindow(0, 0, 480, 616);
    std::vector<std::int16_t> block(ADC_PULSE_SAMPLES, 2048);
    const auto good = Pulses(3.0, 3.0);
    tagADCResult result = PulseResult();
    for (int k = 0; k < ADC_PULSE_PARAMS; ++k)
        result.dParam[k] = k >= 4 && k <= 9 ? 244.1 : 1.0;
    p.ShowResult(block.data(), result, good.data());
    ASSERT_TRUE(p.LinesVisible());
    CRect first;
    p.Line(0)->GetWindowRect(&first);
    for (int i = 0; i < CImpulsDlg::kLines; ++i) {
        CStatic& line = *p.Line(i);
        CRect r;
        line.GetWindowRect(&r);
        EXPECT_EQ(r.left - first.left, (i % 3) * 152) << i;
        CString text;
        line.GetWindowText(text);
        CClientDC dc(&line);
        CFont* old = dc.SelectObject(line.GetFont());
        const int width = dc.GetTextExtent(text).cx;
        dc.SelectObject(old);
        EXPECT_LE(r.left + width, first.left + (i % 3 + 1) * 152 - 2) << Utf8(text);
        EXPECT_LE(width, r.Width()) << Utf8(text) << " is cut";
    }
    w->DestroyWindow();
    g->m_pFontRow = nullptr;
    q5::SetScreenSize(640, 480);
}

// Both pulse tables list the pulse's rows under their headers and each
// graph reads out its cursor: the pulses at their first cursor (row 20, on
// the flat top of the fixture's pulses), the oscillogram the block's level.
TEST_F(PulseWindow, TablesAndCursorReadOutsShowThePulseAndTheBlock) {
    Pulse& p = Open();
    for (int k = 0; k < 2; ++k) {
        ASSERT_NE(p.Table(k), nullptr);
        EXPECT_EQ(p.Table(k)->GetCount(), 0);
    }
    EXPECT_TRUE(p.CursorText(1).IsEmpty());
    // 1000 steps above the middle of the ADC: 3.00 V at gain 0.
    std::vector<std::int16_t> block(ADC_PULSE_SAMPLES, 3048);
    const auto good = Pulses(2.4, 2.0);
    p.ShowResult(block.data(), PulseResult(), good.data());
    struct Case {
        int pulse;
        const char16_t* header;
        const char16_t* row20;
        const char16_t* cursor;
    };
    const Case cases[] = {{0, u"  нс        ПИ, В", u"244.1         2.40", u" 2.40(244.1)"},
                          {1, u"  нс        ОИ, В", u"244.1        -2.00", u"-2.00(244.1)"}};
    for (const Case& c : cases) {
        CTableList& t = *p.Table(c.pulse);
        EXPECT_EQ(t.GetCount(), 39) << c.pulse;
        CString text;
        t.GetText(0, text);
        EXPECT_EQ(text, CString(c.header)) << c.pulse;
        t.GetText(1 + 20, text);
        EXPECT_EQ(text, CString(c.row20)) << c.pulse;
        EXPECT_EQ(p.CursorText(1 + c.pulse), CString(c.cursor)) << c.pulse;
    }
    EXPECT_EQ(p.CursorText(0).Left(7), CString(u"  3.00("));
    // A new pulse replaces the rows.
    const auto lower = Pulses(1.2, 1.0);
    p.ShowResult(block.data(), PulseResult(), lower.data());
    CString text;
    p.Table(0)->GetText(1 + 20, text);
    EXPECT_EQ(text, CString(u"244.1         1.20"));
    EXPECT_EQ(p.Table(0)->GetCount(), 39);
}

// Pixels of a graph's plot (the oscillogram unless told) drawn in the
// curve's colour on the screen.
int CurvePixels(CImpulsDlg& p, int graph = 0) {
    Pump();
    CPaintTwo& paint = *p.Graph(graph)->m_pPaintTwo;
    paint.UpdateWindow();
    const COLORREF curve = (paint.m_nColorSet & 1) ? paint.m_clrCanal.crB1 : paint.m_clrCanal.crA1;
    const std::uint32_t want = q5::PixelFromColor(curve);
    const std::shared_ptr<q5::Raster> screen = q5::ui::GetScreen();
    CRect r;
    paint.GetWindowRect(&r);
    int n = 0;
    for (int y = std::max(0L, long(r.top)); y < r.bottom && y < screen->Height(); ++y)
        for (int x = std::max(0L, long(r.left)); x < r.right && x < screen->Width(); ++x)
            n += (screen->Row(y)[x] & 0xFFFFFF) == want;
    return n;
}

// A pulse with an attenuation no line can have (a damaged shot that passed
// the reader) scales the mask (to pixels a billion away, or infinity) and
// the amplitude far beyond the graphs: the window still draws at once, the
// pulses in their graphs, outside the mask. The alarm only ends a drawing
// that never returns.
TEST_F(PulseWindow, AbsurdAttenuationsAreDrawnAtOnce) {
    Pulse& p = Open();
    std::vector<std::int16_t> block(ADC_PULSE_SAMPLES, 2048);
    const auto good = Pulses(3.0, 3.0);
    const double attenuations[] = {-1000.0, -1.0e6, -1.0e300};
    ::alarm(120);
    for (double att : attenuations) {
        p.ShowResult(block.data(), PulseResult(att), good.data());
        for (int graph = 1; graph <= 2; ++graph)
            EXPECT_GT(CurvePixels(p, graph), 50) << att << ", graph " << graph;
        EXPECT_EQ(p.Verdict(0), CString(u"  ERR")) << att;
        EXPECT_EQ(p.Verdict(1), CString(u"  ERR")) << att;
        EXPECT_EQ(Utf8(p.Lines()[0]).rfind("Затухание,дБ=", 0), 0u) << att;
    }
    ::alarm(0);
    // A good pulse afterwards is judged and drawn as ever.
    p.ShowResult(block.data(), PulseResult(), good.data());
    EXPECT_EQ(p.Verdict(0), CString(u"  OK "));
    EXPECT_GT(CurvePixels(p, 1), 50);
}

// A real shot at the ADC's edge: -36.33 dB gives a nominal amplitude of
// 3 x 10^(36.33 / 20) = 196.6 V on the 8 V scale, a mask about 12 graph
// heights tall. The mask is drawn in its graph and nowhere else: not over the
// title row's read-out, not over the time axis's labels below the graph.
TEST_F(PulseWindow, AMaskFarBeyondTheScaleStaysInItsGraph) {
    Pulse& p = Open();
    p.ShowWindow(SW_SHOW);
    std::vector<std::int16_t> block(ADC_PULSE_SAMPLES, 2048);
    const auto edge = Pulses(196.608, 196.608);
    p.ShowResult(block.data(), PulseResult(-36.33), edge.data());
    Pump();
    for (int graph = 1; graph <= 2; ++graph) {
        CPaintTwo& paint = *p.Graph(graph)->m_pPaintTwo;
        // The mask is drawn in the colour of the painter's second series,
        // which has no curve nor read-out: one no other ink shares here.
        const COLORREF maskColour = RGB(0x12, 0xAB, 0xCD);
        ((paint.m_nColorSet & 1) ? paint.m_clrCanal.crB2 : paint.m_clrCanal.crA2) = maskColour;
        paint.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        const std::uint32_t want = q5::PixelFromColor(maskColour);
        const std::shared_ptr<q5::Raster> screen = q5::ui::GetScreen();
        CRect r;
        paint.GetWindowRect(&r);
        const int header = paint.GetHeaderHeight(), bottom = header + paint.GetGraphHeight() + 1;
        ASSERT_GT(header, 0);
        ASSERT_LT(bottom, r.Height());
        int title = 0, graphArea = 0, labels = 0;
        for (int y = 0; y < r.Height() && r.top + y < screen->Height(); ++y)
            for (int x = 0; x < r.Width() && r.left + x < screen->Width(); ++x) {
                if ((screen->Row(r.top + y)[r.left + x] & 0xFFFFFF) != want)
                    continue;
                (y < header ? title : y <= bottom ? graphArea : labels)++;
            }
        EXPECT_GT(graphArea, 0) << "graph " << graph << ": the mask is drawn";
        EXPECT_EQ(title, 0) << "graph " << graph << ": mask pixels over the title row";
        EXPECT_EQ(labels, 0) << "graph " << graph << ": mask pixels over the time axis's labels";
    }
}

CString TimeText(CImpulsDlg& p) {
    CString text;
    p.GetDlgItem(CImpulsDlg::IDC_DATETIME)->GetWindowText(text);
    return text;
}

// Live, recording, one pulse already stored: the pause holds the pulse on
// screen (its oscillogram drawn, its time the pause's with the stop mark),
// and record 0 shows it again after a stored record was looked at.
TEST_F(PulseWindow, ThePauseHoldsThePulseWithItsOscillogramAndTheStopMark) {
    const std::string dir = roots.CreateCard() + "/rec";
    std::filesystem::create_directories(dir);
    g->m_Mode = 1;
    g->m_Recording = 1;
    g->m_LiveFolder = u"\\SD_CARD\\rec\\";
    g->InitSavingPulse();
    tagADCPulseRecord stored{};
    stored.result = PulseResult();
    stored.result.st = SYSTEMTIME{2026, 12, 3, 16, 10, 0, 0, 0};
    const auto small = Pulses(1.0, 1.0);
    std::memcpy(stored.dPoints, small.data(), sizeof stored.dPoints);
    std::fill(std::begin(stored.usSamples), std::end(stored.usSamples), std::uint16_t(2048));
    ASSERT_TRUE(g->m_pPulseFile->AddDynamicRecord(&stored));

    CStopFrame frame;
    frame.Load();
    g->m_pStopFrame = &frame;
    Pulse& p = Open();
    // A block that swings over the whole range, and a good pulse.
    std::vector<std::int16_t> block(ADC_PULSE_SAMPLES);
    for (int i = 0; i < ADC_PULSE_SAMPLES; ++i)
        block[std::size_t(i)] = std::int16_t(2048 + 1500 * std::sin(i * 0.05));
    const auto good = Pulses(3.0, 3.0);
    p.ShowResult(block.data(), PulseResult(), good.data());
    const int live = CurvePixels(p);
    ASSERT_GT(live, 50);

    // The host holds the pause when the window asks for it.
    tagSTOPFRAME_HeaderS header{};
    header.iSec = 1234;
    header.st = SYSTEMTIME{2026, 12, 3, 16, 10, 20, 30, 0};
    frame.StartStopFrame(&header);
    frame.StartWrite();
    frame.StopWrite(false);
    p.SendMessage(WM_COMMAND, ID_PAUSE);
    CString pauseTime;
    CL::PMDateTimeFormat(&header.st, pauseTime, 2);
    CString marked = pauseTime;
    CDataD::AddStopSymbol(marked);
    EXPECT_TRUE(frame.PulseExists());
    EXPECT_EQ(Utf8(TimeText(p)), Utf8(marked));
    EXPECT_GT(CurvePixels(p), live / 2) << "the held oscillogram is drawn";

    // A stored record, then the held one again.
    CComboBox& records = *static_cast<CComboBox*>(p.GetDlgItem(CImpulsDlg::IDC_RECORDS));
    ASSERT_EQ(records.GetCount(), 2);
    records.SetCurSel(1);
    p.SendMessage(WM_COMMAND, MAKEWPARAM(CImpulsDlg::IDC_RECORDS, CBN_SELCHANGE), LPARAM(records.m_hWnd));
    CString storedTime;
    CL::PMDateTimeFormat(&stored.result.st, storedTime, 2);
    EXPECT_EQ(Utf8(TimeText(p)), Utf8(storedTime));
    records.SetCurSel(0);
    p.SendMessage(WM_COMMAND, MAKEWPARAM(CImpulsDlg::IDC_RECORDS, CBN_SELCHANGE), LPARAM(records.m_hWnd));
    EXPECT_EQ(Utf8(TimeText(p)), Utf8(marked));
    EXPECT_GT(CurvePixels(p), live / 2);

    p.DestroyWindow();
    w.reset();
    g->m_pStopFrame = nullptr;
    g->m_pPulseFile->CloseDynamic();
}

// Opened while the pause holds a stop frame without a pulse, the window sets
// the analysis windows' cursor to follow the newest record.
TEST_F(PulseWindow, OpenedUnderAPauseWithoutAPulseTheCursorFollowsAgain) {
    CStopFrame frame;
    frame.Load();
    tagSTOPFRAME_HeaderS header{};
    header.iSec = 5;
    frame.StartStopFrame(&header);
    frame.StartWrite();
    frame.StopWrite(true);
    g->m_pStopFrame = &frame;
    g->m_IntervalKind = 2;
    Open();
    EXPECT_EQ(g->m_IntervalKind, 1);
    w->DestroyWindow();
    w.reset();
    g->m_pStopFrame = nullptr;
}

} // namespace
