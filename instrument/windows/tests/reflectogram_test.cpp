// The reflectogram window: its arithmetic as tables of cases, then the
// window on reflectometer sessions that the cable analysis computed from the
// imitation's probe with its echo (kEchoDelay samples behind the main peak)
// and stored through its own writer, and live on the announced shots.
#include "Reflectogram.h"

#include "Address.h"
#include "ArchiveResources.h"
#include "CL.h"
#include "E1Data.h"
#include "FFT.h"
#include "HorzGraphVert.h"
#include "ImitationInputs.h"
#include "PaintKinds.h"
#include "QentisFixture.h"
#include "ReflSession.h"
#include "SpAnalog.h"
#include "StopFrame.h"
#include "ViewDir.h"

#include <gtest/gtest.h>
#include <platform/codepage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using qentis_test::Utf8;

} // namespace

TEST(ReflViews, MetresPerSampleAndDistance) {
    struct Case {
        float velocity;
        int rate;
        float before, metres;
    } cases[] = {
        {100.0f, 0, 5.0f, 1.2207031f},          // 81,920 kHz
        {100.0f, 3, 5.0f, 9.765625f},           // 10,240 kHz
        {50.0f, 0, 5.0f, 0.61035156f},
        {0.0f, 0, 5.0f, 5.0f},                  // no velocity: kept
        {-20.0f, 0, 5.0f, 5.0f},
        {100.0f, 32, 5.0f, 5.0f},               // no sampling frequency: kept
        {100.0f, 200, REFL_FIRST_METRES, REFL_FIRST_METRES},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ReflMetresPerSample(c.velocity, E1Data::FR_KHZ_ADC(c.rate), c.before), c.metres)
            << c.velocity << " " << c.rate;
    EXPECT_EQ(ReflMetresPerSample(100.0f, 81920, 0.0f), 1.2207031f);
    // One sample per column: (sample - 6) x metres per sample.
    EXPECT_DOUBLE_EQ(ReflDistance(0, REFL_ORIGIN, REFL_ORIGIN, 1.0, REFL_FIRST_METRES), 0.0);
    EXPECT_DOUBLE_EQ(ReflDistance(0, 48, REFL_ORIGIN, 1.0, 2.0f), 84.0);
    EXPECT_DOUBLE_EQ(ReflDistance(40, 8, REFL_ORIGIN, 1.0, 2.0f), 84.0);  // scrolled by 40 columns
    // Two samples per column, the origin read in column 3.
    EXPECT_DOUBLE_EQ(ReflDistance(0, 24, 3, 2.0, 2.0f), 84.0);
}

TEST(ReflViews, LabelStepCursorAndResultTexts) {
    struct Case {
        float metres;
        int d, step;
    } cases[] = {
        {REFL_FIRST_METRES, 1, 120}, // 10 x int((124.9 + 4.999) x 0.1)
        {REFL_FIRST_METRES, 2, 60},
        {9.765625f, 1, 1000},
        {0.61035156f, 1, 60},
        {0.0f, 1, 10},               // never a step of 0
        {REFL_FIRST_METRES, 0, 120}, // no discretisation reads as 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReflLabelStep(c.metres, c.d), c.step) << c.metres << " " << c.d;

    EXPECT_DOUBLE_EQ(ReflCursorValue(-5.0, 3.0), -5.0);
    EXPECT_DOUBLE_EQ(ReflCursorValue(-3.0, 3.0), 3.0); // a tie shows the maximum
    EXPECT_EQ(Utf8(ReflCursorText(25.5, 51.27, 48, 0, 0, 0, false)), "25.500(51.3)");
    // Two cursors: the left-most first, then Δ = right minus left, whichever
    // cursor is the right one.
    const std::string both = "100.000(2.4)  25.500(51.3)  Δx=48.8";
    EXPECT_EQ(Utf8(ReflCursorText(100.0, 2.44, 8, 25.5, 51.27, 48, true)), both);
    EXPECT_EQ(Utf8(ReflCursorText(25.5, 51.27, 48, 100.0, 2.44, 8, true)), both);
    EXPECT_EQ(Utf8(ReflCursorText(1.0, 0.0, 6, 1.0, 0.0, 6, true)), "1.000(0.0)  1.000(0.0)  Δx=0.0");

    tagAnalogResults r{};
    r.fLevel = -12.345f;
    r.fProtect = 20.5f;
    EXPECT_EQ(Utf8(ReflResultText(r)), " Уровень,дБм=-12.35   Защищенность,дБ=20.50");
    r.uOverload = 1;
    EXPECT_EQ(Utf8(ReflResultText(r)), " Уровень,дБм=-12.35   Защищенность,дБ=20.50  Перегрузка!");
    EXPECT_EQ(Utf8(ReflNoShotText()), "  Рефлектограмма НЕ построена!");
}

TEST(ReflViews, ColumnWalk) {
    std::vector<float> s(20);
    for (int i = 0; i < 20; ++i)
        s[std::size_t(i)] = float(i % 2 ? -i : i);
    // One sample per column: a point per column, the origin in column 6.
    tagReflWalk w = ReflWalk(s.data(), 20, 0, 10, 1.0, -100.0, 200.0, 200);
    ASSERT_EQ(w.points.size(), 10u);
    EXPECT_EQ(w.origin, 6);
    EXPECT_EQ(w.points[3].x, 3);
    EXPECT_EQ(w.points[3].y, 97);  // (-3 + 100) x 200 / 200
    EXPECT_DOUBLE_EQ(w.maximum[4], 4.0);
    // Two samples per column: column c reads up to sample 2c.
    w = ReflWalk(s.data(), 20, 0, 10, 2.0, -100.0, 200.0, 200);
    EXPECT_EQ(w.origin, 3);
    EXPECT_DOUBLE_EQ(w.minimum[3], -5.0);
    EXPECT_DOUBLE_EQ(w.maximum[3], 6.0);
    EXPECT_EQ(w.points.size(), 19u);  // samples 0..18
    // Samples beyond the count are skipped; a first sample beyond it gives
    // no points and no origin.
    w = ReflWalk(s.data(), 20, 15, 10, 1.0, -100.0, 200.0, 200);
    EXPECT_EQ(w.points.size(), 5u);
    EXPECT_EQ(w.origin, -1);
    w = ReflWalk(s.data(), 20, 40, 10, 1.0, -100.0, 200.0, 200);
    EXPECT_TRUE(w.points.empty());
    EXPECT_TRUE(ReflWalk(nullptr, 20, 0, 10, 1.0, -100.0, 200.0, 200).points.empty());
    EXPECT_TRUE(ReflWalk(s.data(), 20, 0, 10, 0.0, -100.0, 200.0, 200).points.empty());
    // No span: everything at the bottom.
    w = ReflWalk(s.data(), 20, 0, 3, 1.0, -100.0, 0.0, 200);
    EXPECT_EQ(w.points[2].y, 0);
}

// ---- The window ---------------------------------------------------------------------------

namespace {
using namespace qentis_test;
using namespace refl_test;

constexpr UINT kReflTemplate = 9372;

void RegisterReflTemplate() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterHostBitmaps();
    q5host::RegisterArchiveResources();
    q5::ui::DialogTemplate t;
    t.id = kReflTemplate;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.fontFace = u"Q5 Test Fixed";
    t.cx = 320;
    t.cy = 240;
    const DWORD combo = WS_VISIBLE | CBS_DROPDOWNLIST;
    t.items.push_back({u"STATIC", 1179, u"", 60, 2, 100, 9, WS_VISIBLE, 0});
    t.items.push_back({u"STATIC", 1427, u"", 2, 12, 200, 9, WS_VISIBLE, 0});
    t.items.push_back({u"STATIC", 1653, u"", 2, 22, 200, 9, WS_VISIBLE, 0});
    t.items.push_back({u"COMBOBOX", 1543, u"", 270, 1, 44, 60, combo, 0});
    t.items.push_back({u"COMBOBOX", 1523, u"", 270, 14, 44, 60, combo, 0});
    t.items.push_back({u"BUTTON", 1660, u"Шаблон", 270, 28, 44, 12, WS_VISIBLE | BS_PUSHBUTTON, 0});
    t.items.push_back({u"BUTTON", 1652, u"Показать", 270, 42, 44, 10, WS_VISIBLE | BS_AUTOCHECKBOX, 0});
    q5::ui::RegisterDialogTemplate(t);
}

class ReflWindow : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        RegisterReflTemplate();
        CReflView::ResetSharedState();
        roots.CreateCard();
        reg.bRegKind = 10;
        g->m_Colors = {RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 128, 0), RGB(0, 160, 255)};
        g->m_BackColors[0] = RGB(0, 0, 64);
        g->m_BackColors[1] = RGB(255, 255, 255);
        setup.sRegKind = 10;
        setup.iL = 100;
        g->m_pASetup = &setup;
        ASSERT_TRUE(fft.IsLoadedFFT());
    }
    void TearDown() override {
        if (w && w->m_hWnd)
            w->DestroyWindow();
        w.reset();
        CViewDir::DestroyDirTree();
        g->m_pSpAnalog = nullptr;
        g->m_pStopFrame = nullptr;
        g->m_pASetup = nullptr;
        stored.reset();
        QentisTest::TearDown();
    }
    void Store(const std::vector<short>& counts = {REFL_FIRST_SAMPLES}) {
        folder = CAddress::KORVANE_FOLDER() + u"\\DATA\\R1\\";
        shot = WriteReflSession(fft, folder, setup, counts);
        g->m_Mode = 4;
        g->m_SessionFolder = folder;
        stored = std::make_unique<CSpAnalog>();
        stored->m_pMode = &g->m_Mode;
        stored->LoadSavedA(folder);
        ASSERT_EQ(stored->GetRecordsCount(), int(counts.size()));
        g->m_pSpAnalog = stored.get();
    }
    CReflView& Open() {
        w = std::make_unique<CReflView>(nullptr, kReflTemplate, 0, kToolBar, g.get());
        EXPECT_TRUE(w->Create(kReflTemplate));
        Pump();
        return *w;
    }
    void Close() {
        w->SendMessage(WM_CLOSE);
        if (w->m_hWnd)
            w->DestroyWindow();
        w.reset();
    }
    // Puts the cursors at columns of the view and redraws.
    void Cursors(int c0, int c1, int count) {
        CHorzGraphVert& graph = *w->Graph();
        short a, b, beg;
        double pg;
        unsigned char scale;
        graph.GetStartDataValues0(a, b, pg, scale, beg);
        graph.SetStartDataValues0(short(c0), short(c1), pg, scale, beg, count, 0);
        w->HandlingData(false);
    }
    void Picture(const char* name) {
        Pump();
        if (const char* dir = std::getenv("Q5_SHOT_DIR"))
            q5::ui::SaveScreenPng(std::string(dir) + "/" + name + ".png");
    }
    // The strongest value away from the main peak: the echo's sample.
    static int EchoSample(const std::vector<float>& s) {
        const int peak = int(std::max_element(s.begin(), s.end()) - s.begin());
        int echo = -1;
        for (int k = 0; k < int(s.size()); ++k)
            if (std::abs(k - peak) > 2 && (echo < 0 || s[std::size_t(k)] > s[std::size_t(echo)]))
                echo = k;
        return echo;
    }

    CFFT fft;
    tagASetupStruct setup{};
    CString folder;
    ReflShot shot;
    std::unique_ptr<CSpAnalog> stored;
    std::unique_ptr<CReflView> w;
};

} // namespace

TEST_F(ReflWindow, StoredShotReadsDistancesFromTheOrigin) {
    Store();
    ASSERT_EQ(EchoSample(shot.samples), 8 + q5imit::kEchoDelay);
    CReflView& win = Open();
    EXPECT_FLOAT_EQ(win.Velocity(), 100.0f);
    EXPECT_EQ(win.MetresPerSample(), 1.2207031f);
    ASSERT_EQ(win.SampleCount(), REFL_FIRST_SAMPLES);
    EXPECT_EQ(win.Samples(), shot.samples);
    EXPECT_EQ(win.ResultText(), ReflResultText(shot.result));
    EXPECT_FALSE(win.RecordCombo().IsWindowEnabled()); // one record
    // The whole shot is shown: about two samples per column.
    const double g = win.Graph()->GetPointsG();
    EXPECT_GT(g, 1.0);
    const int n = win.Origin();
    EXPECT_EQ(n, win.Curve().origin);
    EXPECT_EQ(n, int(std::ceil(REFL_ORIGIN / g)));

    // A cursor on the origin's column reads 0 m; the echo's column about
    // (48 - 6) samples further.
    Cursors(n, 0, 1);
    EXPECT_EQ(Utf8(win.CursorText()).substr(Utf8(win.CursorText()).find('(')), "(0.0)");
    const int echoColumn = int((8 + q5imit::kEchoDelay) / g);
    Cursors(echoColumn, n, 2);
    const double echoMetres = ReflDistance(0, echoColumn, n, g, 1.2207031f);
    EXPECT_NEAR(echoMetres, 42 * 1.2207031, 2 * g * 1.2207031);
    const std::string text = Utf8(win.CursorText());
    char expected[64];
    std::snprintf(expected, sizeof expected, "Δx=%2.1f", echoMetres);
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_EQ(text.find("(0.0)"), text.find('(')) << text; // the left cursor first
    Picture("refl");
}

// Left and Right move the cursor at most once per 150 ms; F4 switches the
// curve style and says which in the date and time, also at most once per
// 150 ms.
TEST_F(ReflWindow, KeysAreGuardedAndF4SwitchesTheCurveStyle) {
    Store();
    CReflView& win = Open();
    clock.Advance(1000);
    const int c = win.Graph()->Cursor(0);
    win.PostMessage(WM_KEYDOWN, VK_RIGHT, 0);
    win.PostMessage(WM_KEYDOWN, VK_RIGHT, 0);
    Pump();
    const int once = win.Graph()->Cursor(0);
    EXPECT_NE(once, c);
    clock.Advance(150);
    win.PostMessage(WM_KEYDOWN, VK_RIGHT, 0);
    Pump();
    EXPECT_EQ(win.Graph()->Cursor(0) - once, once - c);
    win.PostMessage(WM_KEYDOWN, VK_F4, 0);
    win.PostMessage(WM_KEYDOWN, VK_F4, 0);
    Pump();
    EXPECT_EQ(win.DateTimeText(), CString(u"plg"));
    clock.Advance(150);
    win.PostMessage(WM_KEYDOWN, VK_F4, 0);
    Pump();
    EXPECT_EQ(win.DateTimeText(), CString(u"dlt"));
}

// A coarser discretisation from the graph: fewer columns, the label step
// after the formula, and the discretisation kept for the next opening.
TEST_F(ReflWindow, DiscretisationFromTheGraph) {
    Store();
    CReflView* win = &Open();
    CPaintTwo& painter = *win->Graph()->m_pPaintTwo;
    EXPECT_DOUBLE_EQ(painter.m_dStepValueX, 120.0);
    const int columns = win->Graph()->GetMaxPointsCount();
    win->Graph()->SetDiscret(2);
    win->SendMessage(WM_GRAPH_NOTIFY, CReflView::IDC_GRAPH, 0);
    EXPECT_DOUBLE_EQ(win->Graph()->m_pPaintTwo->m_dStepValueX, 60.0);
    EXPECT_LT(win->Graph()->GetMaxPointsCount(), columns / 2 + 2);
    EXPECT_EQ(win->Graph()->GetMaxPointsCount() % 2, 1);
    EXPECT_EQ(win->SampleCount(), REFL_FIRST_SAMPLES);
    Close();
    win = &Open();
    EXPECT_EQ(win->Graph()->GetDiscret(), 2u);
    EXPECT_DOUBLE_EQ(win->Graph()->m_pPaintTwo->m_dStepValueX, 60.0);
    Close();
}

TEST_F(ReflWindow, ShotsTheRecordCannotHoldAreNotDrawn) {
    Store({REFL_FIRST_SAMPLES, 2000, 0});
    g->m_SelRecord = 7; // out of range: the first record
    CReflView& win = Open();
    EXPECT_EQ(g->m_SelRecord, 0);
    ASSERT_EQ(win.SampleCount(), REFL_FIRST_SAMPLES);
    EXPECT_TRUE(win.RecordCombo().IsWindowEnabled());
    for (int sel : {1, 2}) {
        win.RecordCombo().SetCurSel(sel);
        win.SendMessage(WM_COMMAND, MAKEWPARAM(CReflView::IDC_RECORDS, CBN_SELCHANGE),
                        LPARAM(win.RecordCombo().m_hWnd));
        Pump();
        EXPECT_EQ(g->m_SelRecord, sel);
        EXPECT_EQ(win.SampleCount(), 0) << sel;
        EXPECT_EQ(Utf8(win.ResultText()), "  Рефлектограмма НЕ построена!");
        EXPECT_TRUE(win.Curve().points.empty());
    }
}

TEST_F(ReflWindow, TemplateEnablingAndANewTemplateArrivesCleared) {
    Store();
    CReflView& win = Open();
    // No template store: the box is disabled.
    EXPECT_FALSE(win.TemplateCheck().IsWindowEnabled());
    EXPECT_EQ(win.TemplateCombo().GetCount(), 0);

    // The open session as its own template (one record).
    stored->LoadSavedG(nullptr);
    ASSERT_TRUE(stored->IsSelfGauge());
    win.SendMessage(WM_TEMPLATE_SET);
    EXPECT_TRUE(win.TemplateCheck().IsWindowEnabled());
    EXPECT_EQ(win.TemplateCheck().GetCheck(), BST_UNCHECKED);
    win.TemplateCheck().SetCheck(BST_CHECKED);
    win.SendMessage(WM_COMMAND, MAKEWPARAM(CReflView::IDC_TEMPLATE_CHECK, BN_CLICKED),
                    LPARAM(win.TemplateCheck().m_hWnd));
    EXPECT_FALSE(win.TemplateCombo().IsWindowEnabled()); // a single record
    EXPECT_EQ(win.TemplateSamples(), REFL_FIRST_SAMPLES);
    EXPECT_EQ(win.TemplateCurve().points.size(), win.Curve().points.size());
    EXPECT_FALSE(win.TemplateTime().IsEmpty());

    // Another session with three records is chosen in the browser: the main
    // program loads it while the browser ends, and it arrives cleared.
    const CString other = CAddress::KORVANE_FOLDER() + u"\\DATA\\R2\\";
    WriteReflSession(fft, other, setup, {REFL_FIRST_SAMPLES, REFL_FIRST_SAMPLES, REFL_FIRST_SAMPLES});
    CViewDir* seen = nullptr;
    q5::ui::SetModalHook([&](HWND dialog, UINT) {
        auto* dir = dynamic_cast<CViewDir*>(CWnd::FromHandlePermanent(dialog));
        if (!dir)
            return;
        seen = dir;
        EXPECT_EQ(dir->m_nTemplateKind, 3); // the open session is the template
        EXPECT_EQ(dir->m_nViewReg, 1024u);
        EXPECT_EQ(dir->m_bAnalogKinds, 1);
        g->m_GaugeFolder = other;
        stored->LoadSavedG(other);
        dir->EndDialog(IDOK);
    });
    clock.m_sleeps.clear();
    win.SendMessage(WM_COMMAND, MAKEWPARAM(CReflView::IDC_TEMPLATE_BUTTON, BN_CLICKED),
                    LPARAM(win.TemplateCheck().m_hWnd));
    q5::ui::SetModalHook(nullptr);
    ASSERT_NE(seen, nullptr);
    EXPECT_NE(std::find(clock.m_sleeps.begin(), clock.m_sleeps.end(), 400u), clock.m_sleeps.end());
    Pump(); // WM_TEMPLATE_SET
    EXPECT_EQ(win.TemplateCheck().GetCheck(), BST_UNCHECKED);
    EXPECT_TRUE(win.TemplateCheck().IsWindowEnabled());
    EXPECT_FALSE(win.TemplateCombo().IsWindowEnabled());
    EXPECT_EQ(win.TemplateCombo().GetCount(), 3);
    EXPECT_EQ(win.TemplateSamples(), 0);
    EXPECT_TRUE(win.TemplateTime().IsEmpty());
    win.TemplateCheck().SetCheck(BST_CHECKED);
    win.SendMessage(WM_COMMAND, MAKEWPARAM(CReflView::IDC_TEMPLATE_CHECK, BN_CLICKED),
                    LPARAM(win.TemplateCheck().m_hWnd));
    EXPECT_TRUE(win.TemplateCombo().IsWindowEnabled());
    EXPECT_EQ(win.TemplateSamples(), REFL_FIRST_SAMPLES);
    Picture("refl_template");
    stored->UnmapViewSavedG();
}

TEST_F(ReflWindow, ReopeningAtTheSameWidthRestoresTheView) {
    Store();
    stored->LoadSavedG(nullptr); // the session as its own template
    CReflView* win = &Open();
    win->TemplateCheck().SetCheck(BST_CHECKED);
    win->SendMessage(WM_COMMAND, MAKEWPARAM(CReflView::IDC_TEMPLATE_CHECK, BN_CLICKED),
                     LPARAM(win->TemplateCheck().m_hWnd));
    Cursors(10, 30, 2);
    win->Graph()->SetStartPosAndShift(2, 10, 0);
    Close();

    win = &Open();
    CHorzGraphVert& graph = *win->Graph();
    EXPECT_EQ(graph.Cursor(0), 10);
    EXPECT_EQ(graph.Cursor(1), 30);
    EXPECT_EQ(graph.CursorCount(), 2);
    EXPECT_EQ(win->TemplateCheck().GetCheck(), BST_CHECKED);
    EXPECT_EQ(win->TemplateSamples(), REFL_FIRST_SAMPLES);
    short pos = 0, shift = 0;
    graph.GetStartPosAndShift(pos, shift, 0);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(shift, 10);
    Close();

    // Another width: the defaults, but the vertical position kept.
    q5::SetScreenSize(480, 640);
    win = &Open();
    EXPECT_EQ(win->Graph()->CursorCount(), 1);
    EXPECT_NE(win->Graph()->Cursor(0), 10);
    win->Graph()->GetStartPosAndShift(pos, shift, 0);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(shift, 10);
    Picture("refl_portrait");
    Close();
    q5::SetScreenSize(640, 480);
}

// The result line shows whole in both orientations: where it is wider than
// its place beside the column it takes two rows, and the graph starts below.
TEST_F(ReflWindow, TheResultLineShowsWholeInBothOrientations) {
    Store();
    // The stand-in's bold value font.
    CFont bold;
    bold.CreateFont(-18, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
    g->m_pFontValue = &bold;
    for (const SIZE screen : {SIZE{640, 480}, SIZE{480, 640}}) {
        q5::SetScreenSize(screen.cx, screen.cy);
        CReflView& win = Open();
        CWnd* result = win.GetDlgItem(int(CReflView::IDC_RESULT));
        ASSERT_NE(result, nullptr);
        CString text;
        result->GetWindowText(text);
        ASSERT_NE(text.Find(u"Защищенность"), -1);
        CRect r, graph;
        result->GetWindowRect(&r);
        win.Graph()->GetWindowRect(&graph);
        CClientDC dc(result);
        CFont* old = dc.SelectObject(result->GetFont());
        const CSize line = dc.GetTextExtent(text);
        dc.SelectObject(old);
        const int rows = std::max(int(r.Height() / line.cy), 1);
        EXPECT_LE(line.cx, r.Width() * rows) << screen.cx << " " << q5::ToUtf8(std::u16string(text.GetString()));
        EXPECT_LE(r.bottom, graph.top) << screen.cx;
        Picture(screen.cx == 640 ? "refl_result_landscape" : "refl_result_portrait");
        Close();
    }
    q5::SetScreenSize(640, 480);
    g->m_pFontValue = nullptr;
}

// The plot's width as drawn: beside the column of combos (landscape) it ends
// left of them; starting below it (portrait) it takes the screen's width but
// for the graph's own axis and slider margins.
TEST_F(ReflWindow, ThePlotTakesTheWidthTheColumnLeavesInBothOrientations) {
    Store();
    CFont bold; // the stand-in's bold value font: two result rows in portrait
    bold.CreateFont(-18, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
    g->m_pFontValue = &bold;
    for (const SIZE screen : {SIZE{640, 480}, SIZE{480, 640}}) {
        SCOPED_TRACE(std::to_string(screen.cx) + " x " + std::to_string(screen.cy));
        q5::SetScreenSize(screen.cx, screen.cy);
        CReflView& win = Open();
        win.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        Picture(screen.cx == 640 ? "refl_width_landscape" : "refl_width_portrait");
        CRect plot, column;
        win.Graph()->m_pPaintTwo->GetWindowRect(&plot);
        win.TemplateCheck().GetWindowRect(&column);
        // The plot's background (the light one) along its middle row.
        const auto shot = q5::ui::GetScreen();
        const std::uint32_t back = q5::PixelFromColor(g->m_BackColors[1]);
        int right = -1;
        for (int x = 0; x < shot->Width(); ++x)
            if (shot->Get(x, int(plot.CenterPoint().y)) == back)
                right = x;
        ASSERT_GE(right, 0) << "no plot drawn";
        if (screen.cx == 640) {
            EXPECT_LT(right, column.left) << "the plot runs under the combos";
        } else {
            EXPECT_GE(right, screen.cx - 60) << "the plot ends at " << right << " of " << screen.cx;
            CRect graph;
            win.Graph()->GetWindowRect(&graph);
            EXPECT_GE(graph.top, column.bottom) << "the graph runs into the column";
        }
        Close();
    }
    q5::SetScreenSize(640, 480);
    g->m_pFontValue = nullptr;
}

// Live: each announced shot is drawn, at the velocity and rate in force; a
// held pause ignores the announcement.
TEST_F(ReflWindow, LiveFollowsTheAnnouncementExceptDuringAPause) {
    CSpAnalog sp;
    BYTE writing = 1;
    sp.m_pMode = &writing;
    sp.SetFFT(&fft);
    sp.InitSpSg(q5imit::kPulseRateCode, 0, 120, 0.003, 100.0, 0);
    g->m_Mode = 1;
    g->m_ADCRate = q5imit::kPulseRateCode;
    g->m_pSpAnalog = &sp;
    CReflView& win = Open();
    EXPECT_EQ(win.SampleCount(), 0); // no shot yet
    EXPECT_EQ(Utf8(win.ResultText()), "  Рефлектограмма НЕ построена!");

    ASSERT_TRUE(ComputeReflBlock(sp, 0));
    win.PostMessage(WM_ANALOG_BLOCK, 0, 0);
    Pump();
    ASSERT_EQ(win.SampleCount(), REFL_FIRST_SAMPLES);
    EXPECT_EQ(win.MetresPerSample(), 1.2207031f);
    EXPECT_EQ(EchoSample(win.Samples()), 8 + q5imit::kEchoDelay);

    // The velocity and the rate are taken at every shot; a velocity of 0 or
    // a rate code without a frequency keep the scale.
    struct Case {
        std::int32_t velocity;
        std::uint16_t rate;
        float metres;
    } cases[] = {{50, 0, 0.61035156f}, {0, 0, 0.61035156f}, {100, 40, 0.61035156f}, {100, 3, 9.765625f}};
    for (const Case& c : cases) {
        setup.iL = c.velocity;
        g->m_ADCRate = c.rate;
        win.PostMessage(WM_ANALOG_BLOCK, 0, 0);
        Pump();
        EXPECT_FLOAT_EQ(win.MetresPerSample(), c.metres) << c.velocity << " " << c.rate;
        EXPECT_FALSE(win.Curve().points.empty());
    }

    // A pause is held: the announcement changes nothing.
    CStopFrame frame;
    g->m_pStopFrame = &frame;
    frame.StartWrite();
    frame.GetHeaderPtrS()->iSec = 12;
    frame.StopWrite(true);
    const int before = win.Redraws();
    setup.iL = 100;
    g->m_ADCRate = 0;
    win.PostMessage(WM_ANALOG_BLOCK, 0, 0);
    Pump();
    EXPECT_EQ(win.Redraws(), before);
    EXPECT_FLOAT_EQ(win.MetresPerSample(), 9.765625f);
    g->m_pStopFrame = nullptr;
    win.PostMessage(WM_ANALOG_BLOCK, 0, 0);
    Pump();
    EXPECT_GT(win.Redraws(), before);
    EXPECT_EQ(win.MetresPerSample(), 1.2207031f);
    EXPECT_FALSE(win.PhotoShown());
    win.DestroyWindow();

    // The photo button: only while a pause is held during the recording of
    // a session whose folder is known, and not for the second already taken.
    g->m_pStopFrame = &frame;
    g->m_Recording = 1;
    g->m_LiveFolder = CAddress::KORVANE_FOLDER() + u"\\DATA\\R9\\";
    for (int taken : {-1, 12}) {
        g->m_PhotoSec = taken;
        CReflView& held = Open();
        EXPECT_EQ(held.PhotoShown(), taken != 12);
        EXPECT_TRUE(held.RecordCombo().IsWindowEnabled() == FALSE); // no stored shots yet
        held.DestroyWindow();
    }
    g->m_Recording = 0;
    g->m_pStopFrame = nullptr;
}
