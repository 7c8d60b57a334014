// The cable spectrum window: its arithmetic as tables of cases, then the
// window live on the cable analysis of the imitation's inputs and on stored
// snapshots kept as the instrument keeps them (stop frame, then photo).
#include "SpAView.h"

#include "Address.h"
#include "CL.h"
#include "E1Data.h"
#include "FFT.h"
#include "HorzGraphVert.h"
#include "ImitationInputs.h"
#include "ObjectStore.h"
#include "PaintKinds.h"
#include "QentisFixture.h"
#include "SpAnalog.h"
#include "StopFrame.h"

#include <gtest/gtest.h>
#include <platform/codepage.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using qentis_test::Utf8;

tagAnalogResults Result(short code, unsigned overload) {
    tagAnalogResults r{};
    r.sCode = code;
    r.fLevel = -12.5f;
    r.fFreq = 1000.0f;
    r.fAtten = 22.5f;
    r.fProtect = 40.0f;
    r.uOverload = overload;
    return r;
}

} // namespace

TEST(CableSpectrViews, StepFollowsKindRateAndPoints) {
    EXPECT_FLOAT_EQ(CableSpectrFirstStep(7), 160.0f);
    for (int kind : {6, 8, 9, 10})
        EXPECT_FLOAT_EQ(CableSpectrFirstStep(kind), 20.0f) << kind;
    struct Case {
        int rate, points;
        float before, step;
    } cases[] = {
        {0, 256, 160.0f, 160.0f}, // 81,920 kHz: A_E keeps its first step
        {3, 256, 160.0f, 20.0f},  // 10,240 kHz
        {3, 128, 20.0f, 40.0f},
        {32, 256, 20.0f, 20.0f},  // no sampling frequency: the step stays
        {3, 0, 20.0f, 20.0f},     // no points: the step stays
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CableSpectrStep(E1Data::FR_KHZ_ADC(c.rate), c.points, c.before), c.step) << c.rate;
    // The frequency axis: a label every 32 points, divisions over half the rate.
    EXPECT_DOUBLE_EQ(CableSpectrLabelStep(20.0f, 1.0), 640.0);
    EXPECT_DOUBLE_EQ(CableSpectrDivision(256, 10240, 640.0), 32.0);
    EXPECT_DOUBLE_EQ(CableSpectrDivision(256, 0, 640.0), 0.0);
    EXPECT_DOUBLE_EQ(CableSpectrDivision(256, 10240, 0.0), 0.0);
}

TEST(CableSpectrViews, ResultLineByKindStateAndOverload) {
    struct Case {
        int kind;
        short code;
        unsigned overload;
        const char* text;
    } cases[] = {
        {6, 1, 0, "Уровень,дБм=-12.50"},
        {7, 1, 0, "Уровень E1,дБм=-12.50"},
        {7, 1, 1, "Уровень E1,дБм=-12.50  Перегрузка!"},
        {8, 1, 0, " Частота,кГц=1000.00  Затухание,дБ=22.50  Защищенность,дБ=40.00"},
        {9, 2, 0, "Затухание,дБ=22.50  Защищенность,дБ=40.00"},
        {8, 3, 0, "Затухание,дБ=22.50  Защищенность,дБ=40.00"}, // state 3: no level line
        {6, 3, 0, ""},
        {6, 3, 1, "  Перегрузка!"},
        {8, -1, 0, "-"}, // no result
        {9, -1, 1, "-  Перегрузка!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(CableSpectrResultText(c.kind, Result(c.code, c.overload))), c.text)
            << c.kind << " " << c.code << " " << c.overload;
    EXPECT_EQ(Utf8(CableSpectrNoSpectrumText()), "  Спектр НЕ построен!");
}

TEST(CableSpectrViews, BarsRowsColumnsAndLabels) {
    struct Bar {
        double level, bottom, range;
        int height;
        bool reflectometer;
        UINT bar;
    } bars[] = {
        {-120.0, -120.0, 40.0, 200, false, 0}, // at the lower edge: no bar
        {-130.0, -120.0, 40.0, 200, false, 0},
        {-100.0, -120.0, 40.0, 200, false, 100},
        {-80.0, -120.0, 40.0, 200, false, 200},
        {-119.9, -120.0, 40.0, 200, false, 0}, // 0.5 px is truncated
        {10.0, -120.0, 40.0, 200, true, 50},   // the reflectometer: the level itself
        {-10.0, -120.0, 0.0, 200, false, 0},   // no range
    };
    for (const Bar& b : bars)
        EXPECT_EQ(CableSpectrBar(b.level, b.bottom, b.range, b.height, b.reflectometer), b.bar) << b.level;
    EXPECT_EQ(CableSpectrRow(0, 20.0f, -71.25f), "    0       -71.2");
    EXPECT_EQ(CableSpectrRow(255, 20.0f, -5.0f), " 5100        -5.0");
    EXPECT_EQ(CableSpectrRow(3, 160.0f, 0.0f), "  480         0.0");
    for (int width : {640, 480, 641, 100}) {
        const int columns = CableSpectrColumns(width, 2);
        EXPECT_EQ(columns % 2, 1) << width;
        EXPECT_LE(columns, (width - CHorzGraphVert::GetAddWidth(0x120) - 28) / 2 - 2) << width;
    }
    const std::vector<CString> labels = CableSpectrLabels(-120, 40, 10);
    ASSERT_EQ(labels.size(), 5u);
    EXPECT_EQ(Utf8(labels.front()), " -120");
    EXPECT_EQ(Utf8(labels.back()), " -80");
    EXPECT_EQ(CableSpectrLabels(-120, 140, 5).size(), 15u); // at most 15
    EXPECT_EQ(CableSpectrLabels(-120, 40, 0).size(), 1u);
}

// ---- The window ------------------------------------------------------------------------------

namespace {
using namespace qentis_test;

constexpr UINT kCableSpectrTemplate = 9330;

void RegisterCableSpectrTemplate() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterHostBitmaps();
    q5::ui::DialogTemplate t;
    t.id = kCableSpectrTemplate;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.fontFace = u"Q5 Test Fixed";
    t.cx = 320;
    t.cy = 240;
    t.items.push_back({u"STATIC", 1427, u"", 2, 14, 300, 9, WS_VISIBLE, 0});
    t.items.push_back({u"STATIC", 1179, u"", 100, 2, 80, 9, WS_VISIBLE, 0});
    t.items.push_back({u"COMBOBOX", 1543, u"", 270, 1, 40, 60, WS_VISIBLE | CBS_DROPDOWNLIST, 0});
    q5::ui::RegisterDialogTemplate(t);
}

class CableSpectrumWindow : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        RegisterCableSpectrTemplate();
        CSpAView::ResetSharedState();
        folder = CAddress::KORVANE_FOLDER() + u"\\DATA\\S1\\";
        g->m_Colors = {RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 128, 0), RGB(0, 160, 255)};
        g->m_BackColors[0] = RGB(0, 0, 64);
        g->m_BackColors[1] = RGB(255, 255, 255);
        ASSERT_TRUE(fft.IsLoadedFFT());
    }
    void TearDown() override {
        if (w && w->m_hWnd)
            w->DestroyWindow();
        w.reset();
        g->m_pSpAnalog = nullptr;
        g->m_pStopFrame = nullptr;
        stored.reset();
        source.UnloadCD(4);
        source.UnloadCD(1);
        QentisTest::TearDown();
    }
    // The cable analysis set up as the stand-in sets it up.
    void Analyse(CSpAnalog& sp, int rateCode) {
        sp.SetFFT(&fft);
        sp.InitSpSg(std::uint16_t(rateCode), 0, 120, 0.003, 100.0, 15);
    }
    // One block of the imitation's input of `kind` through the analysis.
    short Feed(CSpAnalog& sp, int kind, int slice = 0) {
        std::vector<std::int16_t> block(q5imit::kBlockSamples);
        EXPECT_TRUE(q5imit::MakeInputBlock(kind, slice, 0.0, block.data()));
        return sp.CalcAnalogSpectr(block.data(), 0);
    }
    // A recorded session of `kind` with `shots` snapshots as the instrument
    // keeps them: each block computed, held in the stop frame, then kept by
    // the photo. recordKind sizes the session's records (another kind's size
    // gives records that cannot hold the results' arrays). The first
    // snapshot may be taken before any block (no result).
    void Record(int kind, int shots, int recordKind, bool firstEmpty = false) {
        CSpAnalog sp;
        Analyse(sp, q5imit::kCableRateCode);
        BYTE writing = 1;
        sp.m_pMode = &writing;
        CL::MyCreateDirectory(folder);
        tagASetupStruct setup{};
        setup.sRegKind = std::int16_t(kind);
        ASSERT_TRUE(CL::SaveIniFileFullFN(folder + _T("Analog.ini"), &setup, sizeof setup));
        sp.InitSavingA(folder, unsigned(recordKind));
        source.m_pSavingFolder = &g->m_LiveFolder;
        g->m_LiveFolder = folder;
        source.AddSTCD(BYTE(kind), true, 0); // the session's set-up history
        CStopFrame frame;
        frame.Load();
        reg.bRegKind = BYTE(kind);
        g->m_pStopFrame = &frame;
        g->m_pSpAnalog = &sp;
        g->m_LiveFolder = folder;
        g->m_Recording = 2;
        for (int i = 0; i < shots; ++i) {
            if (!(firstEmpty && i == 0)) {
                ASSERT_GE(Feed(sp, kind, i), 0);
            }
            if (i == 0)
                sp.GetAnalogResult(shot0, nullptr, nullptr, nullptr);
            g->m_LiveSec = 10 + i;
            g->StartStopFrame();
            frame.StopWrite(false);
            ASSERT_TRUE(frame.AddAnalogData(&sp));
            g->PhotoSpecrtASgn();
            frame.StopWrite(true);
        }
        sp.CloseDynamic();
        g->m_pStopFrame = nullptr;
        g->m_LiveFolder.Empty();
        g->m_Recording = 0;
        // The session opened as the browser opens it.
        g->m_Mode = 4;
        g->m_SessionFolder = folder;
        source.m_pSavingFolder = nullptr;
        source.LoadTwoCanalData(folder + u"TwoCanalSetup.ini", 4);
        stored = std::make_unique<CSpAnalog>();
        stored->m_pMode = &g->m_Mode;
        stored->LoadSavedA(folder);
        ASSERT_EQ(stored->GetRecordsCount(), shots);
        g->m_pSpAnalog = stored.get();
    }
    CSpAView& Open() {
        w = std::make_unique<CSpAView>(nullptr, kCableSpectrTemplate, 0, kToolBar, g.get());
        EXPECT_TRUE(w->Create(kCableSpectrTemplate));
        Pump();
        return *w;
    }
    void Choose(int entry) {
        w->RecordCombo().SetCurSel(entry);
        w->SendMessage(WM_COMMAND, MAKEWPARAM(CSpAView::IDC_RECORDS, CBN_SELCHANGE), LPARAM(w->RecordCombo().m_hWnd));
        Pump();
    }
    void Shot(const char* name) {
        Pump();
        if (const char* dir = std::getenv("Q5_SHOT_DIR"))
            q5::ui::SaveScreenPng(std::string(dir) + "/" + name + ".png");
    }
    CFFT fft;
    CString folder;
    tagAnalogResults shot0{}; // the first snapshot's results
    std::unique_ptr<CSpAnalog> stored;
    std::unique_ptr<CSpAView> w;
};

// The index of the largest level.
int PeakAt(const std::vector<float>& v) { return int(std::max_element(v.begin(), v.end()) - v.begin()); }

} // namespace

// A stored A_D session: the attenuated tone of 1000 kHz stands out of the
// spectrum at 1000 kHz; table, bars and result line follow the record.
TEST_F(CableSpectrumWindow, StoredToneShowsAtItsFrequency) {
    Record(8, 2, 8);
    g->m_SelRecord = 7; // out of range: the first record
    CSpAView& win = Open();
    EXPECT_EQ(g->m_SelRecord, 0);
    EXPECT_EQ(win.Kind(), 8);
    EXPECT_EQ(win.SamplingKHz(), 10240);
    ASSERT_EQ(win.Points(), shot0.sPoints1);
    ASSERT_EQ(int(win.Spectrum().size()), win.Points());
    EXPECT_FLOAT_EQ(win.Step(), 5120.0f / float(win.Points()));
    const int peak = PeakAt(win.Spectrum());
    EXPECT_NEAR(peak * win.Step(), 1000.0, win.Step());
    EXPECT_EQ(Utf8(win.ResultText()), Utf8(CableSpectrResultText(8, shot0)));
    // One table row per point, the header kept apart.
    CTableList& rows = *win.Rows();
    ASSERT_EQ(rows.GetCount(), win.Points());
    EXPECT_EQ(rows.HeaderRowCount(), 1);
    EXPECT_EQ(std::string(rows.GetText(rows.HeaderRowCount() + peak)),
              CableSpectrRow(peak, win.Step(), win.Spectrum()[std::size_t(peak)]));
    // Bars: the highest at the peak's column; none at or below the lower edge.
    CHorzGraphVert& graph = *win.Graph();
    short range = 0, shift = 0, start = 0;
    graph.GetVertRangeT(&range, nullptr, &shift, &start);
    const double bottom = start + shift;
    const int columns = graph.GetPointsCount();
    ASSERT_GT(columns, 0);
    ASSERT_EQ(graph.GetPointsG(), 1.0); // the screen shows every point
    EXPECT_EQ(int(std::max_element(win.Bars().begin(), win.Bars().begin() + columns) - win.Bars().begin()), peak);
    for (int i = 0; i < columns; ++i)
        if (win.Spectrum()[std::size_t(i)] <= bottom) {
            EXPECT_EQ(win.Bars()[std::size_t(i)], 0u) << i;
        }
    EXPECT_EQ(win.RecordCombo().GetCount(), 2);
    EXPECT_TRUE(win.RecordCombo().IsWindowEnabled());
    Shot("cable_spectrum");
    // Turned to portrait: laid out again on the narrower screen.
    q5::SetScreenSize(480, 640);
    win.SendMessage(WM_COMMAND, ID_ROTATE_SCREEN, 0);
    Pump();
    EXPECT_EQ(win.Columns() % 2, 1);
    EXPECT_LT(win.Columns(), 256);
    EXPECT_GT(win.Bars()[0] + win.Bars()[1], 0u);
    Shot("cable_spectrum_portrait");

    // The second record, and a record index gone out of range.
    Choose(1);
    EXPECT_EQ(g->m_SelRecord, 1);
    g->m_SelRecord = 99;
    win.SendMessage(WM_RECORD_CHANGED, 0, 0);
    EXPECT_EQ(Utf8(win.ResultText()), "  Спектр НЕ построен!");
}

// Records that cannot hold the results' arrays, and a result without points.
TEST_F(CableSpectrumWindow, RecordsWithoutASpectrumShowNone) {
    Record(8, 2, 0); // records of the head and results only
    CSpAView& win = Open();
    EXPECT_EQ(Utf8(win.ResultText()), "  Спектр НЕ построен!");
    EXPECT_TRUE(win.Spectrum().empty());
    EXPECT_EQ(win.Points(), CSpAView::kFirstPoints);

    w->DestroyWindow();
    w.reset();
    folder = CAddress::KORVANE_FOLDER() + u"\\DATA\\S2\\";
    Record(6, 2, 6, true); // the first kept before any result
    CSpAView& again = Open();
    EXPECT_EQ(Utf8(again.ResultText()), "-");
    EXPECT_TRUE(again.Spectrum().empty());
    Choose(1);
    EXPECT_FALSE(again.Spectrum().empty());
    EXPECT_EQ(Utf8(again.ResultText()).rfind("Уровень,дБм=", 0), 0u);
}

// Live A_E: 160 kHz before the first result, the step of the ADC rate with
// each result announced by 1091, nothing new while paused, and no division
// by a rate without a frequency.
TEST_F(CableSpectrumWindow, LiveStepFollowsTheRateAndThePauseFreezes) {
    CSpAnalog sp;
    Analyse(sp, q5imit::kCableRateCode);
    BYTE writing = 1;
    sp.m_pMode = &writing;
    reg.bRegKind = 7;
    g->m_Mode = 1;
    g->m_ADCRate = 0; // 81,920 kHz
    g->m_pSpAnalog = &sp;
    CSpAView& win = Open();
    EXPECT_FLOAT_EQ(win.Step(), 160.0f);
    EXPECT_EQ(Utf8(win.ResultText()), "-");
    EXPECT_FALSE(win.RecordCombo().IsWindowEnabled());

    ASSERT_GE(Feed(sp, 7), 0);
    g->m_ADCRate = 3; // 10,240 kHz
    win.PostMessage(WM_ANALOG_BLOCK, 0, 0);
    Pump();
    ASSERT_EQ(win.Points(), 256) << "the analysis gives 256 spectrum points";
    EXPECT_FLOAT_EQ(win.Step(), 20.0f);
    EXPECT_EQ(Utf8(win.ResultText()).rfind("Уровень E1,дБм=", 0), 0u);
    EXPECT_EQ(std::string(win.Rows()->GetText(1 + 255)).substr(0, 5), " 5100");
    Shot("cable_spectrum_live");

    // Paused: the announcement is not taken.
    CStopFrame frame;
    frame.Load();
    g->m_pStopFrame = &frame;
    g->m_Recording = 2;
    g->m_LiveSec = 12;
    g->StartStopFrame();
    const int before = win.Updates();
    g->m_ADCRate = 4;
    win.PostMessage(WM_ANALOG_BLOCK, 0, 0);
    Pump();
    EXPECT_EQ(win.Updates(), before);
    EXPECT_FLOAT_EQ(win.Step(), 20.0f);
    frame.ClearAll();

    // A rate code without a sampling frequency keeps the step.
    g->m_ADCRate = 40;
    win.PostMessage(WM_ANALOG_BLOCK, 0, 0);
    Pump();
    EXPECT_GT(win.Updates(), before);
    EXPECT_FLOAT_EQ(win.Step(), 20.0f);
    win.DestroyWindow();
    g->m_pSpAnalog = nullptr;
}

// Live with records kept: the combo offers the live entry and every record,
// but only while a pause holds the picture.
TEST_F(CableSpectrumWindow, LiveRecordsAreOfferedOnlyWhilePaused) {
    Record(8, 2, 8);
    BYTE keptMode = 4; // the store keeps its two records
    stored->m_pMode = &keptMode;
    g->m_Mode = 1;
    CSpAView& win = Open();
    EXPECT_EQ(win.RecordCombo().GetCount(), 3);
    EXPECT_FALSE(win.RecordCombo().IsWindowEnabled());
    CStopFrame frame;
    frame.Load();
    g->m_pStopFrame = &frame;
    g->m_Recording = 2;
    g->m_LiveSec = 12;
    g->StartStopFrame();
    win.SetCmbRec();
    EXPECT_EQ(win.RecordCombo().GetCount(), 3);
    EXPECT_TRUE(win.RecordCombo().IsWindowEnabled());
    frame.ClearAll();
    win.DestroyWindow();
    g->m_pStopFrame = nullptr;
}

// The result line stays whole in both orientations: where it is wider than
// the window (portrait), the line is as tall as the lines it wraps into, and
// the graph starts below it.
TEST_F(CableSpectrumWindow, TheResultLineIsWholeInBothOrientations) {
    Record(8, 2, 8);
    CFont row; // the instrument's text-row font
    row.CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
    g->m_pFontRow = &row;
    for (const SIZE screen : {SIZE{640, 480}, SIZE{480, 640}}) {
        SCOPED_TRACE(screen.cx);
        q5::SetScreenSize(screen.cx, screen.cy);
        CSpAView& win = Open();
        CWnd* result = win.GetDlgItem(1427);
        ASSERT_TRUE(result);
        const CString text = win.ResultText();
        ASSERT_NE(text.Find(u"Защищенность"), -1);
        CRect line, graph;
        result->GetWindowRect(&line);
        win.Graph()->GetWindowRect(&graph);
        CClientDC dc(result);
        CFont* old = dc.SelectObject(result->GetFont());
        const CSize extent = dc.GetTextExtent(text);
        dc.SelectObject(old);
        const int lines = (int(extent.cx) + line.Width() - 1) / line.Width();
        EXPECT_GE(line.Height(), lines * int(extent.cy)) << lines << " lines";
        EXPECT_GE(graph.top, line.bottom);
        win.DestroyWindow();
        w.reset();
    }
    g->m_pFontRow = nullptr;
    q5::SetScreenSize(640, 480);
}

// The value labels down to " -120" stand whole left of the axis, in the
// stand-in's plot font, in both orientations (they ran under the bars).
TEST_F(CableSpectrumWindow, ValueLabelsStayWholeLeftOfTheAxis) {
    Record(8, 2, 8);
    CFont plot;
    plot.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans Condensed");
    g->m_pFontPlot = &plot;
    for (const SIZE screen : {SIZE{640, 480}, SIZE{480, 640}}) {
        SCOPED_TRACE(screen.cx);
        q5::SetScreenSize(screen.cx, screen.cy);
        CSpAView& win = Open();
        win.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        CPaintTwo* p = win.Graph()->m_pPaintTwo;
        ASSERT_TRUE(p && p->IsWindowVisible());
        ASSERT_GE(p->m_uVertCount, 2u);
        EXPECT_NE(Utf8(p->m_pVertNames[0]).find("-1"), std::string::npos) << "three digits at the bottom";
        EXPECT_EQ(LabelInkOverTheAxis(*p), 0);
        Shot(screen.cx == 640 ? "cable_spectrum_labels" : "cable_spectrum_labels_portrait");
        win.DestroyWindow();
        w.reset();
    }
    g->m_pFontPlot = nullptr;
    q5::SetScreenSize(640, 480);
}
