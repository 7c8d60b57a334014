// The MTJ window: the amplitude and errored-seconds texts, row classes and
// point styles, the three tables of stored and live runs.
#include "MTJDlg.h"

#include "Address.h"
#include "CL.h"
#include "DataD.h"
#include "E1Common.h"
#include "PMListCtrl.h"
#include "PaintKinds.h"
#include "QentisFixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

namespace {
using namespace qentis_test;

constexpr UINT kMTJFixture = 9163;

void RegisterMTJFixture() {
    static bool done = false;
    if (done)
        return;
    done = true;
    q5::ui::DialogTemplate t;
    t.id = kMTJFixture;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.fontFace = u"Q5 Test Fixed";
    t.cx = 320;
    t.cy = 230;
    t.items.push_back({u"STATIC", 1179, u"", 4, 4, 90, 10, WS_VISIBLE, 0});
    t.items.push_back({u"STATIC", 1374, u"", 100, 4, 200, 10, WS_VISIBLE, 0});
    q5::ui::RegisterDialogTemplate(t);
}

TEST(MTJView, AmplitudeAndErroredSecondsTexts) {
    const struct {
        tagDATA_MTJ p;
        int quick;
        const char16_t* ui;
        const char16_t* es;
    } rows[] = {
        {{1000, 0, 2, 4700, 1000}, 0, u"  10.0", u"2"},    // 10.00 UI: one decimal
        {{1000, 0, 0, 4700, 999}, 0, u"  9.99", u"0"},     // below 10: two
        {{16, 0, 0, 6400, 6400}, 0, u">  64.0", u"0"},     // passed at the start
        {{16, 0, 0, 6400, 6400}, 1, u"  64.0", u"0"},      // a quick estimate: no mark
        {{100000, 0, 0x7FFF, 38, 38}, 0, u">  0.38", u"  ?  "},  // not evaluated yet
        {{100000, 0, 1, 38, 37}, 2, u"  0.37", u"1"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(mtjview::UIText(r.p, r.quick), CString(r.ui)) << r.p.uMTJ;
        EXPECT_EQ(mtjview::ESText(r.p), CString(r.es)) << r.p.sES;
        EXPECT_EQ(mtjview::ESText(r.p).GetLength(), r.p.sES == 0x7FFF ? 5 : 1);
    }
    EXPECT_EQ(mtjview::ESText({16, 0, 0x7FFF, 0, 0}).Find(u'?'), 2);
}

TEST(MTJView, RowClassesAndPointStyles) {
    // The mask: 1.50 UI at 1000 Hz, 0.20 UI from 18 kHz on.
    const unsigned mask1000 = unsigned(CDataD::MTJGetThreshold(1000) + 0.5);
    const unsigned mask100k = unsigned(CDataD::MTJGetThreshold(100000) + 0.5);
    ASSERT_EQ(mask1000, 150u);
    ASSERT_EQ(mask100k, 20u);
    const struct {
        tagDATA_MTJ p;
        int quick;
        BYTE cls;
        int style;
    } rows[] = {
        {{1000, 0, 0, 4700, 149}, 0, 2, 0},   // below the mask
        {{1000, 0, 0, 4700, 150}, 0, 0, 0},   // at the mask
        {{1000, 0, 0, 4700, 4700}, 0, 0, 1},  // at least the generator's maximum
        {{100000, 0, 0, 38, 19}, 0, 2, 0},
        {{100000, 0, 0, 38, 20}, 0, 0, 0},
        {{1000, 0, 0, 4700, 4700}, 1, 0, 2},  // quick, passed
        {{1000, 0, 5, 4700, 4699}, 1, 1, 3},  // quick by maxima, failed
        {{1000, 0, 5, 150, 149}, 2, 2, 3},    // quick by the mask, failed
    };
    for (const auto& r : rows) {
        EXPECT_EQ(mtjview::RowClass(r.p, r.quick), r.cls) << r.p.uFreq << " " << r.p.uMTJ << " " << r.quick;
        EXPECT_EQ(mtjview::PointStyle(r.p, r.quick), r.style) << r.p.uFreq << " " << r.p.uMTJ << " " << r.quick;
        const POINT pt = mtjview::PointPixel(r.p, r.quick, 100, 300);
        EXPECT_EQ(pt.x, LONG(std::floor((std::log10(double(r.p.uFreq)) - 1) * 100)));
        EXPECT_EQ(pt.y, LONG(std::floor((std::log10(double(r.p.uMTJ)) - 1) * 100)) + 32767 * r.style);
    }
    EXPECT_EQ(mtjview::PointPixel({1000, 0, 0, 4700, 0}, 0, 100, 300).y, 0);  // no amplitude: at the bottom
}

// The tables of the JTF and MTJ windows keep their spacing where it fits and
// are spread within the client where it does not.
TEST(MTJView, TablesStandWithinTheClient) {
    const struct {
        int client;
        bool wide;
        int widths[3];
        int x, gap;
    } rows[] = {
        {640, true, {150, 150, 150}, 40, 39},   // the usual spacing fits
        {640, true, {170, 170, 170}, 40, 39},   // just fits: 40 + 510 + 78 = 628
        {640, true, {180, 180, 180}, 25, 25},   // shared out: 100 spare, 4 spaces
        {640, true, {180, 180, 0}, 40, 39},     // two tables fit as usual
        {480, false, {150, 150, 150}, 2, 1},
        {480, false, {160, 160, 160}, 0, 0},    // exactly the client
        {300, false, {150, 150, 150}, 0, 0},    // wider than the client: from its left edge
    };
    for (const auto& r : rows) {
        int x = r.wide ? 40 : 2, gap = r.wide ? 39 : 1;
        e1::SpreadWithin(r.client, r.widths, 3, x, gap);
        EXPECT_EQ(x, r.x) << r.client << " " << r.widths[0];
        EXPECT_EQ(gap, r.gap) << r.client << " " << r.widths[0];
    }
}

class TestMTJDlg : public CMTJDlg {
public:
    explicit TestMTJDlg(CGlobals* g) : CMTJDlg(nullptr, kMTJFixture, 0, kToolBar, g) {}
};

class MTJDlgTest : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        RegisterMTJFixture();
        g->m_pDistortionOut = &out;
        folder = CAddress::KORVANE_FOLDER() + u"\\S3\\";
        ASSERT_TRUE(CL::MyCreateDirectory(folder));
        run.m_pGlobals = g.get();
    }
    void TearDown() override {
        if (w && w->m_hWnd)
            w->DestroyWindow();
        w.reset();
        QentisTest::TearDown();
    }
    TestMTJDlg& Open(const SYSTEMTIME* time = nullptr) {
        w = std::make_unique<TestMTJDlg>(g.get());
        w->m_pMTJ = &run;
        if (time)
            w->m_stTime = *time;
        EXPECT_TRUE(w->Create(kMTJFixture));
        return *w;
    }
    // A stored full search of n points of list 0: the first at its start
    // amplitude, the second not evaluated, the rest at 1.00 UI.
    void Stored(unsigned n, short quick = 0) {
        std::vector<BYTE> b(20 + 16 * n);
        const std::uint32_t h[3] = {n, 16, 30};
        const std::int16_t words[4] = {1, 20, quick, 0};
        std::memcpy(b.data(), h, 12);
        std::memcpy(b.data() + 12, words, 8);
        unsigned freqs[39], start[39];
        CMTJ::ArrayFreq(0, freqs);
        CMTJ::ArrayUI(0, start, false);
        for (unsigned i = 0; i < n; ++i) {
            const tagDATA_MTJ p{freqs[i], 0, std::int16_t(i == 1 ? 0x7FFF : 0), start[i], i == 0 ? start[i] : 100};
            std::memcpy(b.data() + 20 + 16 * i, &p, 16);
        }
        ASSERT_TRUE(CL::SaveIniFileFullFN(mtj::FileName(folder, 0), b.data(), UINT(b.size())));
        g->m_Mode = 4;
        run.LoadSavedMTJ(folder);
    }
    static CString Cell(CPMListCtrl* list, int row, int column) { return list->GetCellText(row, column); }
    tagDistortionStructOut out{};
    CString folder;
    CMTJ run;
    std::unique_ptr<TestMTJDlg> w;
};

TEST_F(MTJDlgTest, TablesSplitAtFourteenAndTwentySeven) {
    const struct {
        unsigned points;
        int rows[3];
    } cases[] = {{13, {13, 0, 0}}, {14, {13, 1, 0}}, {26, {13, 13, 0}}, {27, {13, 13, 1}}, {39, {13, 13, 13}}};
    for (const auto& c : cases) {
        Stored(c.points);
        TestMTJDlg& d = Open();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(d.List(i)->GetItemCount(), c.rows[i]) << c.points << " " << i;
            EXPECT_EQ(bool(d.List(i)->IsWindowVisible()), c.rows[i] > 0) << c.points << " " << i;
        }
        EXPECT_EQ(d.ShownPoints(), c.points);
        const int last = int(c.points - 1);
        EXPECT_EQ(CString(Cell(d.List(last / 13), last % 13, 1)).Trim(), CString(u"1.00")) << c.points;
        d.DestroyWindow();
    }
}

TEST_F(MTJDlgTest, StoredRunShowsItsParametersMarksAndStyles) {
    Stored(9);
    TestMTJDlg& d = Open();
    EXPECT_EQ(d.ParamText(), CString(u"Макс.ES=1 Интервал,с=20"));
    EXPECT_EQ(CString(Cell(d.List(0), 0, 1)), CString(u">  64.0"));
    EXPECT_EQ(CString(Cell(d.List(0), 1, 2)).Trim(), CString(u"?"));
    EXPECT_EQ(d.List(0)->GetCellColor(2, 0), 2);  // 1.00 UI below the 1.50 UI mask at 25 Hz
    const int h = d.Painter()->GetGraphHeight();
    EXPECT_EQ(d.Points()[0].y, LONG(std::floor((std::log10(6400.0) - 1) * h / 3)) + 32767);
    EXPECT_EQ(d.Points()[2].y, LONG(std::floor(1.0 * h / 3)));
    d.DestroyWindow();
    Stored(5, 2);
    TestMTJDlg& q = Open();
    EXPECT_EQ(q.ParamText(), CString(u"Макс.ES=1 Интервал,с=20  Быстрая оценка MTJ"));
}

// Landscape and portrait with the host's faces: the texts, the graph and the
// three tables stand within the client and apart (the graph gives up height
// for the tables), the amplitude axis has one division per decade so that its
// labels sit at the points' heights. With Q5_QENTIS_SCREENSHOT_DIR naming a
// folder the screens are written there.
TEST_F(MTJDlgTest, LayoutInBothOrientations) {
    CFont main, value, plot;
    main.CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
    value.CreateFont(-18, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
    plot.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans Condensed");
    g->m_pFontMain = &main;
    g->m_pFontValue = &value;
    g->m_pFontPlot = &plot;
    const SYSTEMTIME time{2026, 3, 0, 14, 10, 20, 30, 0};
    const char* dir = std::getenv("Q5_QENTIS_SCREENSHOT_DIR");
    for (const auto& [sw, sh, name] : {std::tuple{640, 480, "landscape"}, std::tuple{480, 640, "portrait"}}) {
        q5::SetScreenSize(sw, sh);
        for (short quick : {short(0), short(2)}) {
            Stored(39, quick);
            TestMTJDlg& d = Open(&time);
            Pump();
            CRect client;
            d.GetClientRect(&client);
            auto rectOf = [&](CWnd* w) {
                CRect r;
                w->GetWindowRect(&r);
                d.ScreenToClient(&r);
                return r;
            };
            const CRect date = rectOf(d.GetDlgItem(int(CMTJDlg::IDC_DATETIME)));
            const CRect params = rectOf(d.GetDlgItem(int(CMTJDlg::IDC_PARAMS)));
            const CRect graph = rectOf(d.Painter());
            CRect none;
            EXPECT_FALSE(none.IntersectRect(&date, &params)) << name << quick;
            EXPECT_LE(params.right, client.right) << name << quick;
            EXPECT_GE(graph.top, std::max(date.bottom, params.bottom)) << name << quick;
            // Each text as large as it is in its font.
            for (CWnd* w : {d.GetDlgItem(int(CMTJDlg::IDC_DATETIME)), d.GetDlgItem(int(CMTJDlg::IDC_PARAMS))}) {
                CString text;
                w->GetWindowText(text);
                CClientDC dc(w);
                CFont* old = dc.SelectObject(&main);
                const CSize extent = dc.GetTextExtent(text);
                dc.SelectObject(old);
                EXPECT_FALSE(text.IsEmpty()) << name;
                EXPECT_GE(rectOf(w).Width(), extent.cx) << name << quick;
                EXPECT_GE(rectOf(w).Height(), extent.cy) << name << quick;
            }
            CRect last = graph;
            for (int i = 0; i < 3; ++i) {
                const CRect r = rectOf(d.List(i));
                EXPECT_GE(r.left, 0) << name << i;
                EXPECT_LE(r.right, client.right) << name << i;
                EXPECT_LE(r.bottom, client.bottom) << name << i;
                EXPECT_GE(r.top, graph.bottom) << name << i;
                if (i > 0) {
                    EXPECT_GE(r.left, last.right) << name << i;
                }
                last = r;
            }
            const int h = d.Painter()->GetGraphHeight();
            EXPECT_EQ(h % mtjview::kDecadesY, 0) << name;
            if (quick == 0) {
                EXPECT_EQ(d.Points()[2].y, LONG(h / 3)) << name;  // 1.00 UI on the second label's line
            }
            if (dir && *dir) {
                EXPECT_TRUE(q5::ui::SaveScreenPng(std::string(dir) + "/mtj_" + name + (quick ? "_quick" : "") + ".png"));
            }
            d.DestroyWindow();
        }
    }
    q5::SetScreenSize(640, 480);
}

TEST_F(MTJDlgTest, WithoutARunNothingIsDrawn) {
    g->m_Mode = 4;
    TestMTJDlg& d = Open();
    EXPECT_EQ(d.ShownPoints(), 0u);
    EXPECT_FALSE(d.List(0)->IsWindowVisible());
    d.SendMessage(WM_JITTER_STEP, 0, 0);
    EXPECT_EQ(d.ShownPoints(), 0u);
}

} // namespace
