// The JTF window: point and mask pixels, the gain column and its colours,
// the row of the point being measured, the three lists, and messages that
// find no run.
#include "JTFDlg.h"

#include "Address.h"
#include "CL.h"
#include "DataD.h"
#include "PMListCtrl.h"
#include "PaintKinds.h"
#include "QentisFixture.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {
using namespace qentis_test;

// The template's id and the id given to the window's constructor and to Create have to be the
// same.
constexpr UINT kJTFFixture = 9161;

// The template holds just the static text and the mask box. The three lists and the painter are
// not in it, so the tests that use them rely on the window making them itself.
void RegisterJTFFixture() {
    static bool done = false;
    if (done)
        return;
    done = true;
    q5::ui::DialogTemplate t;
    t.id = kJTFFixture;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.fontFace = u"Q5 Test Fixed";
    t.cx = 320;
    t.cy = 230;
    t.items.push_back({u"STATIC", 1179, u"", 4, 4, 90, 10, WS_VISIBLE, 0});
    t.items.push_back({u"COMBOBOX", 1601, u"", 100, 4, 80, 80, WS_VISIBLE | CBS_DROPDOWNLIST, 0});
    q5::ui::RegisterDialogTemplate(t);
}

// The calls use 100 pixels a decade and a height of 200. x is floor((log10(f) - 1) x 100), so 10
// Hz is at 0 and 16 Hz at 20. y grows upwards at 4 pixels a dB from 160: -45 dB gives -180 + 160 =
// -20. The gain part stops at 1000000, hence 1000160 for 1e300.
TEST(JTFView, PointPixels) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        tagDATA_JTF p;
        bool mapped;
        LONG x, y;
    } rows[] = {
        {{1000, 0.0, 150}, true, 200, 160},     // 0 dB at 80 % of 200
        {{10, 10.0, 150}, true, 0, 200},        // +10 dB at the top
        {{100000, -40.0, 20}, true, 400, 0},    // -40 dB at the bottom
        {{100, -45.0, 150}, true, 100, -20},    // below: the painter's down mark
        {{16, -99.0, 188}, true, 20, -236},
        {{0, 0.0, 150}, false, 0, 0},           // frequency 0 cannot be placed
        {{1000, nan, 150}, false, 0, 0},
        {{1000, inf, 150}, false, 0, 0},
        {{1000, 1e300, 150}, true, 200, 1000160},  // kept a defined integer
    };
    for (const auto& r : rows) {
        // The pixel is compared just for mapped points; after a refusal the caller must not use
        // it.
        POINT pt{-1, -1};
        EXPECT_EQ(jtfview::PointPixel(r.p, 100, 200, pt), r.mapped) << r.p.uFreq << " " << r.p.dGain;
        if (r.mapped) {
            EXPECT_EQ(pt.x, r.x) << r.p.uFreq;
            EXPECT_EQ(pt.y, r.y) << r.p.dGain;
        }
    }
}

// Colour 2 marks a gain above the mask, 0 one that is not. A gain below -40 dB is written "<-40"
// and keeps colour 0, while -40 itself is still written as a number. NaN has neither a text value
// nor a side of the mask, so it shows a dash in colour 0.
TEST(JTFView, GainTextAndRowColour) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double gain;
        std::uint32_t freq;
        int mask;
        const char16_t* text;
        BYTE color;
    } rows[] = {
        {-45.0, 1000, 0, u"<-40", 0},     // never above a mask
        {-99.0, 16, 2, u"<-40", 0},
        {-3.5, 1000, 0, u" -3.50", 2},   // mask 1 of 1000 Hz: -19.5 dB
        {-3.5, 1000, 1, u" -3.50", 0},   // mask 2 of 1000 Hz: 0.5 dB
        {1.25, 20, 0, u"  1.25", 2},
        {0.25, 20, 0, u"  0.25", 0},
        {-40.0, 100000, 2, u"-40.00", 0},
        {nan, 1000, 0, u" - ", 0},
    };
    // A stored gain far off the scale is written out whole, not past a buffer.
    EXPECT_EQ(jtfview::GainText(1e300).Left(6), CString(u"100000"));
    EXPECT_EQ(jtfview::GainText(-1e300), CString(u"<-40"));
    // The huge gain must also come out as above the mask, so the colour does not depend on the
    // text being readable.
    EXPECT_EQ(jtfview::RowColor(1e300, 1000, 0), 2);
    for (const auto& r : rows) {
        EXPECT_EQ(std::u16string(jtfview::GainText(r.gain).GetString()), std::u16string(r.text)) << r.gain;
        EXPECT_EQ(jtfview::RowColor(r.gain, r.freq, r.mask), r.color) << r.gain << " " << r.freq << " " << r.mask;
    }
}

class TestJTFDlg : public CJTFDlg {
public:
    explicit TestJTFDlg(CGlobals* g) : CJTFDlg(nullptr, kJTFFixture, 0, kToolBar, g) {}
    CComboBox& Mask() { return *static_cast<CComboBox*>(GetDlgItem(IDC_MASK)); }
};

// Holds what the window points to: the set-up, the output record and the run. Tests fill these
// first and then open the window, which reads them while it is created.
class JTFDlgTest : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        RegisterJTFFixture();
        g->m_pJTSetup = &setup;
        g->m_pDistortionOut = &out;
        folder = CAddress::KORVANE_FOLDER() + u"\\S2\\";
        ASSERT_TRUE(CL::MyCreateDirectory(folder));
        run.m_pGlobals = g.get();
    }
    // The window is taken down while run, setup and out still exist, and before the base fixture
    // lets go of the globals.
    void TearDown() override {
        if (w && w->m_hWnd)
            w->DestroyWindow();
        w.reset();
        QentisTest::TearDown();
    }
    // The run is attached before Create, so the first drawing already has its points.
    TestJTFDlg& Open() {
        w = std::make_unique<TestJTFDlg>(g.get());
        w->m_pJTF = &run;
        EXPECT_TRUE(w->Create(kJTFFixture));
        return *w;
    }
    // A stored run of n points of list 0 from 16 Hz: +2 dB, then 0 dB.
    void Stored(unsigned n, int port = 0) {
        // A 16-byte header that starts with the point count, then 16 bytes for each point: 39
        // points make 16 + 16 x 39 = 640 bytes. n may be at most 39, the length of list 0 and of
        // the freqs array.
        std::vector<BYTE> b(16 + 16 * n);
        const std::uint32_t h[4] = {n, 16, 30, 0};
        std::memcpy(b.data(), h, 16);
        unsigned freqs[39];
        CJTF::ArrayFreq(0, freqs);
        for (unsigned i = 0; i < n; ++i) {
            const tagDATA_JTF p{freqs[i], i == 0 ? 2.0 : 0.0, 150};
            std::memcpy(b.data() + 16 + 16 * i, &p, 16);
        }
        // A failed assertion leaves this helper and not the calling test, which would then go on
        // without a loaded run.
        ASSERT_TRUE(CL::SaveIniFileFullFN(jtf::FileName(folder, port), b.data(), UINT(b.size())));
        g->m_Mode = 4;
        run.LoadSavedJTF(folder);
    }
    static CString Cell(CPMListCtrl* list, int row, int column) { return list->GetCellText(row, column); }
    tagJTSetup setup{};
    tagDistortionStructOut out{};
    CString folder;
    CJTF run;
    std::unique_ptr<TestJTFDlg> w;
};

// Full lists are the upper limit: 39 = 3 x 13. Row 12 of the third list is point 2 x 13 + 12 = 38,
// the last one, at 100000 Hz.
TEST_F(JTFDlgTest, ThirtyNinePointsFillThreeListsOfThirteen) {
    Stored(39);
    TestJTFDlg& d = Open();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.List(i)->GetItemCount(), 13) << i;
        EXPECT_TRUE(d.List(i)->IsWindowVisible()) << i;
    }
    EXPECT_EQ(CString(Cell(d.List(0), 0, 0)).Trim(), CString(u"16"));
    EXPECT_EQ(CString(Cell(d.List(0), 0, 1)).Trim(), CString(u"1.88"));
    EXPECT_EQ(CString(Cell(d.List(2), 12, 0)).Trim(), CString(u"100000"));
    EXPECT_EQ(d.ShownPoints(), 39u);
    // The plot: point 0 at 16 Hz, 2 dB.
    const int h = d.Painter()->GetGraphHeight();
    EXPECT_EQ(d.Points()[0].x, LONG(std::floor((std::log10(16.0) - 1) * d.PerDecade())));
    EXPECT_EQ(d.Points()[0].y, LONG(std::floor(h * 2.0 * 0.02) + std::floor(0.8 * h + 0.5)));
    EXPECT_EQ(d.Painter()->uPointCount, 39u);
}

// Nine points fit into the first list's thirteen rows, so the other two lists stay hidden.
TEST_F(JTFDlgTest, NinePointsShowOneListAndAMaskChangeRecolours) {
    Stored(9);
    TestJTFDlg& d = Open();
    EXPECT_TRUE(d.List(0)->IsWindowVisible());
    EXPECT_FALSE(d.List(1)->IsWindowVisible());
    EXPECT_FALSE(d.List(2)->IsWindowVisible());
    // Point 5 (50 Hz, 0 dB): above mask 1 (falling from 40 Hz), below mask 2 (0.5 dB up to 1400 Hz).
    EXPECT_EQ(d.List(0)->GetCellColor(5, 0), 2);
    EXPECT_EQ(d.List(0)->GetCellColor(0, 0), 2);  // 16 Hz, +2 dB: above every mask
    d.Mask().SetCurSel(1);
    // SetCurSel alone does not notify the window. The message makes it store the new mask index in
    // the shared set-up and colour the rows again, without new data from the run.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CJTFDlg::IDC_MASK, CBN_SELCHANGE), reinterpret_cast<LPARAM>(d.Mask().m_hWnd));
    EXPECT_EQ(int(setup.iJTFMask), 1);
    EXPECT_EQ(d.List(0)->GetCellColor(5, 0), 0);
    EXPECT_EQ(d.List(0)->GetCellColor(0, 0), 2);
}

TEST_F(JTFDlgTest, DamagedStoredPointsAreListedButNotPlotted) {
    std::vector<BYTE> b(16 + 16 * 3);
    const std::uint32_t h[4] = {3, 16, 30, 0};
    std::memcpy(b.data(), h, 16);
    // One point of each sort: frequency 0 has no logarithm, a NaN gain has no height, and the
    // third is sound. So one point is plotted, while the list still has a row for the NaN point.
    const tagDATA_JTF p[3] = {{0, 1.0, 150}, {100, std::numeric_limits<double>::quiet_NaN(), 150}, {1000, -2, 150}};
    std::memcpy(b.data() + 16, p, sizeof p);
    // Written under port 1, unlike the default of Stored(). The load is given the folder alone and
    // has to find the run of either port.
    ASSERT_TRUE(CL::SaveIniFileFullFN(jtf::FileName(folder, 1), b.data(), UINT(b.size())));
    g->m_Mode = 4;
    run.LoadSavedJTF(folder);
    setup.iJTFMask = 9;  // read as mask 0
    TestJTFDlg& d = Open();
    EXPECT_EQ(d.ShownPoints(), 1u);
    EXPECT_EQ(d.Mask().GetCurSel(), 0);
    EXPECT_EQ(CString(Cell(d.List(0), 1, 2)).Trim(), CString(u"-"));
}

TEST_F(JTFDlgTest, LiveRunShowsTheMeasuredPointAsAQuestionMark) {
    g->m_Mode = 1;
    g->m_LiveFolder = folder;
    // Without the link the generator is not retuned: the live amplitude is the test's.
    source.m_TwoCanalData.dist.uJitterAmp = 188;
    // With this setting a point needs two results before the run moves on, which is why the first
    // AddJTFData below leaves the question mark in place. It is saved before InitJTF so that the
    // run starts with it.
    const std::string text = "JTF_ADDITION = 2\r\n";
    ASSERT_TRUE(CL::SaveIniFileFullFN(CDataD::thDEF_INI_FILENAME(0), text.data(), UINT(text.size())));
    run.InitJTF(0, 2, 0);
    TestJTFDlg& d = Open();
    // All five frequencies of list 2 have a row from the start, before anything is measured.
    EXPECT_EQ(d.List(0)->GetItemCount(), 5);
    EXPECT_EQ(CString(Cell(d.List(0), 0, 2)).Trim(), CString(u"?"));
    clock.Advance(1500);
    run.AddJTFData(1.88, 16, 1);
    d.SendMessage(WM_JT_DATA);
    EXPECT_EQ(CString(Cell(d.List(0), 0, 2)).Trim(), CString(u"?"));
    // The row being measured has no gain to hold against the mask yet, so it keeps the plain
    // colour.
    EXPECT_EQ(d.List(0)->GetCellColor(0, 0), 0);
    run.AddJTFData(1.88, 16, 1);  // point 0 done, point 1 measured
    d.SendMessage(WM_JT_DATA);
    // Both results were 1.88 against the live amplitude of 188, so output equals input and the
    // gain is 0 dB. The question mark moves to the next row.
    EXPECT_EQ(CString(Cell(d.List(0), 0, 2)).Trim(), CString(u"0"));
    EXPECT_EQ(CString(Cell(d.List(0), 1, 2)).Trim(), CString(u"?"));
    // After the run the window keeps its points.
    run.Stop();
    d.SendMessage(WM_JT_DATA);
    EXPECT_EQ(CString(Cell(d.List(0), 0, 2)).Trim(), CString(u"0"));
    // One of the five points was finished; the point under way at the stop does not count as
    // shown.
    EXPECT_EQ(d.ShownPoints(), 1u);
}

// Open() is avoided here because it would attach the run. Both the creation and a data message
// must cope with a window that was given none.
TEST_F(JTFDlgTest, WithoutARunNothingIsDrawn) {
    w = std::make_unique<TestJTFDlg>(g.get());
    ASSERT_TRUE(w->Create(kJTFFixture));
    w->SendMessage(WM_JT_DATA);
    EXPECT_EQ(w->ShownPoints(), 0u);
    EXPECT_FALSE(w->List(0)->IsWindowVisible());
}

} // namespace
