// The voice-channel windows: their arithmetic as tables of cases, then the
// frequency-response and spectrum windows on stored sessions written by the
// voice-channel store from the multi-tone and test signals.
#include "AFP.h"
#include "VoiceChannelView.h"
#include "VoiceViews.h"

#include "Address.h"
#include "CL.h"
#include "ColorText.h"
#include "DataD.h"
#include "GaugeFile.h"
#include "HostResources.h"
#include "HorzGraphVert.h"
#include "ObjectStore.h"
#include "QentisFixture.h"
#include "ChangedColumns.h"
#include "PaintKinds.h"
#include "SpectrC.h"
#include "StopFrame.h"
#include "TableWindow.h"
#include "VoiceStore.h"

#include <platform/paths.h>
#include <platform/recording_dc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>

namespace fs = std::filesystem;

namespace {
using namespace qentis_test;

using qentis_test::Utf8;

} // namespace

// ---- Arithmetic --------------------------------------------------------------------

TEST(VoiceRecordList, EntriesAndIndexMapping) {
    CString live;
    CDataD::AddStopSymbol(live);
    const auto p862At1 = [](int r) { return r == 1 ? 6 : 3; };
    const auto p862At2 = [](int r) { return r == 2 ? 6 : 3; };
    struct Case {
        const char* name;
        int count;
        bool liveEntry;
        int offset, selected;
        std::function<int(int)> types;
        std::vector<std::string> texts;
        std::vector<int> records;
        int selection;
    } cases[] = {
        {"stored, P862 record 1 left out", 3, false, 0, 2, p862At1, {"1", "3"}, {0, 2}, 1},
        {"live and recording: the live entry first", 2, true, 1, 2, [](int) { return 3; }, {"", "1", "2"}, {0, 1, 2}, 2},
        {"live and recording with a P862 photo", 3, true, 1, 0, p862At2, {"", "1", "3"}, {0, 1, 3}, 0},
        {"a selection that is gone: the first", 2, false, 0, 5, [](int) { return 3; }, {"1", "2"}, {0, 1}, 0},
        {"no records", 0, true, 1, 0, [](int) { return 3; }, {}, {}, 0},
    };
    for (const Case& c : cases) {
        const tagRecList list = VoiceRecordList(c.count, c.liveEntry, c.offset, c.selected, c.types);
        std::vector<std::string> texts;
        std::vector<int> records;
        for (const tagRecEntry& e : list.entries) {
            texts.push_back(e.text == live ? std::string() : Utf8(e.text));
            records.push_back(e.record);
            EXPECT_EQ(VoiceRecordOfEntry(e.text, c.offset), e.record) << c.name << " " << Utf8(e.text);
        }
        EXPECT_EQ(texts, c.texts) << c.name;
        EXPECT_EQ(records, c.records) << c.name;
        EXPECT_EQ(list.selection, c.selection) << c.name;
    }
    for (auto [sel, count, isLive, want] : {std::tuple{-1, 3, false, 0}, {3, 3, false, 0}, {2, 3, false, 2},
                                            {3, 3, true, 3}, {4, 3, true, 0}, {0, 0, false, 0}})
        EXPECT_EQ(ClampVoiceRecord(sel, count, isLive), want) << sel << " " << count;
}

TEST(SpectrArithmetic, SharesLayoutAndColumns) {
    EXPECT_EQ(SpectrShare(0), 100);
    EXPECT_EQ(SpectrShare(1), 55);
    EXPECT_EQ(SpectrShare(2), 0);
    EXPECT_EQ(SpectrShare(3), -1);
    struct Case {
        int mode, client, header, plot, spectrum;
    } cases[] = {{0, 480, 30, 480 - 46 - 2, 432}, {1, 480, 30, 480 - 46 - 14 - 2, (480 - 62) * 55 / 100},
                 {2, 480, 30, 480 - 32 - 14 - 2, 0}, {1, 20, 30, 0, 0}};
    for (const Case& c : cases) {
        const tagSpectrLayout l = SpectrLayout(c.mode, c.client, c.header);
        EXPECT_EQ(l.plot, c.plot) << c.mode;
        EXPECT_EQ(l.spectrum, c.spectrum) << c.mode;
        EXPECT_EQ(l.spectrum + l.oscillogram, l.plot) << c.mode;
    }
    EXPECT_EQ(SpectrColumns(640), 607);
    EXPECT_EQ(SpectrColumns(641), 609);
    EXPECT_EQ(SignalColumns(600, 1), 599);
    EXPECT_EQ(SignalColumns(600, 2), 299);
    EXPECT_EQ(SignalColumns(601, 1), 601);
}

TEST(SpectrArithmetic, ColumnMaximumBinningAndBars) {
    double levels[512];
    for (int i = 0; i < 512; ++i)
        levels[i] = -100 + (i % 7);
    levels[5] = 3.0;
    // Two points per column: column 0 takes point 0, column i the points 2i-1 and 2i.
    const std::vector<double> two = SpectrColumnMaxima(levels, 512, 256, 2.0);
    EXPECT_EQ(two[0], levels[0]);
    EXPECT_EQ(two[1], std::max(levels[1], levels[2]));
    EXPECT_EQ(two[3], 3.0) << "point 5 belongs to column 3";
    EXPECT_EQ(two[2], std::max(levels[3], levels[4]));
    // Fewer points than columns (the band spread over a wide graph): each
    // column shows the point it stands on, with no empty columns between.
    const std::vector<double> spread = SpectrColumnMaxima(levels, 4, 9, 0.5);
    EXPECT_EQ(spread[0], levels[0]);
    EXPECT_EQ(spread[1], levels[0]);
    EXPECT_EQ(spread[2], levels[1]);
    EXPECT_EQ(spread[7], levels[3]);
    EXPECT_EQ(spread[8], -1000000000.0) << "only the points there are count";
    EXPECT_TRUE(SpectrColumnMaxima(nullptr, 512, 3, 1.0).size() == 3);
    for (auto [level, bar] : {std::pair{-80.0, 0}, {-81.0, 0}, {10.0, 90}, {-35.0, 45}, {-79.0, 1}})
        EXPECT_EQ(SpectrBar(level, 90), bar) << level;
}

TEST(SpectrArithmetic, AmplitudeStepHysteresis) {
    struct Step {
        double peak;
        int step;
    };
    struct Case {
        const char* name;
        int start;
        std::vector<Step> steps;
    } cases[] = {
        {"a peak equal to the step moves up at once", 5, {{100, 6}}},
        {"three updates below 0.9 of the next lower step move down one", 5, {{44, 5}, {44, 5}, {44, 4}}},
        {"a peak in between clears the count", 5, {{44, 5}, {44, 5}, {46, 5}, {44, 5}, {44, 5}, {44, 4}}},
        {"an all-zero second changes nothing", 5, {{0, 5}, {0, 5}, {0, 5}}},
        {"never below 0", 0, {{1, 0}, {1, 0}, {1, 0}, {1, 0}}},
        {"never above 14", 5, {{100000, 14}, {100000, 14}}},
        {"up to the first step that holds the peak", 0, {{2000, 13}}},
    };
    for (const Case& c : cases) {
        tagAmpScale a;
        a.step = c.start;
        for (const Step& s : c.steps) {
            a.Update(s.peak);
            EXPECT_EQ(a.step, s.step) << c.name << " peak " << s.peak;
        }
    }
    EXPECT_EQ(SignalY(0, 100, 200), 100);
    EXPECT_EQ(SignalY(100, 100, 200), 200);
    EXPECT_EQ(SignalY(-100, 100, 200), 0);
    const std::vector<CString> labels = SignalLabels(100);
    EXPECT_EQ(Utf8(labels[0]), "-100");
    EXPECT_EQ(Utf8(labels[1]), "-50");
    EXPECT_EQ(Utf8(labels[2]), " 0 ");
    EXPECT_EQ(Utf8(labels[4]), " 100");
}

TEST(SpectrArithmetic, CursorTextsPutTheLeftCursorFirst) {
    const double step = 4 * 8000.0 / 4096;
    EXPECT_EQ(Utf8(SpectrCursorText(100, 20, -10.25, -50.5, step, true)),
              Utf8(SpectrCursorText(20, 100, -50.5, -10.25, step, true)));
    EXPECT_EQ(Utf8(SpectrCursorText(20, 100, -50.5, -10.25, step, true)), "-50.5(156)  -10.2(781)  40.2/625");
    EXPECT_EQ(Utf8(SpectrCursorText(20, 100, -50.5, 0, step, false)), "-50.5(156)");
}

TEST(AfpArithmetic, CurveRowsMasksAndKeyGuard) {
    EXPECT_EQ(AfpCurveY(-10, -10, 60, 120), 0) << "at the bottom";
    EXPECT_EQ(AfpCurveY(-25, -10, 60, 120), 0) << "below the bottom";
    EXPECT_EQ(AfpCurveY(20, -10, 60, 120), 60);
    EXPECT_EQ(AfpCurveY(5, -10, 0, 120), 0) << "no span, no division";
    EXPECT_EQ(Utf8(AfpTableRow(0, 0.5, 40.25)), "  100     0.500     40.250");
    EXPECT_EQ(Utf8(AfpTableRow(37, -1.25, 3)), " 3800    -1.250      3.000");
    const tagDPoint m = AfpMaskToPainter({1000, 2}, -10, 60, 120);
    EXPECT_EQ(m.x, 9.0);
    EXPECT_EQ(m.y, 24.0);
    double flat[AFP_POINTS];
    std::fill(std::begin(flat), std::end(flat), 0.5);
    const std::vector<tagDPoint> lower{{100, -1}, {3800, -1}}, upper{{100, 1}, {3800, 1}}, tight{{100, 0.4}, {3800, 0.4}};
    EXPECT_EQ(AfpVerdict(lower, upper, flat, AFP_POINTS), 1);
    EXPECT_EQ(AfpVerdict(lower, tight, flat, AFP_POINTS), 0);
    EXPECT_EQ(AfpVerdict({}, {}, flat, AFP_POINTS), 255);
    EXPECT_EQ(AfpVerdict(lower, upper, flat, 0), 255);
    tagKeyGuard k;
    EXPECT_TRUE(k.Accept(1000));
    EXPECT_FALSE(k.Accept(1149));
    EXPECT_TRUE(k.Accept(1150));
    EXPECT_TRUE(k.Accept(0xFFFFFFF0u));
    EXPECT_FALSE(k.Accept(0x10u)) << "the tick count wraps";
}

// ---- The windows on a stored session ----------------------------------------------------

namespace {

constexpr UINT kAfpTemplate = 9310, kSpectrTemplate = 9311;

void RegisterVoiceTemplates() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterHostBitmaps();
    for (UINT id : {kAfpTemplate, kSpectrTemplate}) {
        q5::ui::DialogTemplate t;
        t.id = id;
        t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        t.fontFace = u"Q5 Test Fixed";
        t.cx = 320;
        t.cy = 240;
        t.items.push_back({u"STATIC", 1375, u"", 60, 2, 30, 9, WS_VISIBLE, 0});
        t.items.push_back({u"STATIC", 1179, u"", 100, 2, 80, 9, WS_VISIBLE, 0});
        t.items.push_back({u"COMBOBOX", 1543, u"", 270, 1, 40, 60, WS_VISIBLE | CBS_DROPDOWNLIST, 0});
        if (id == kSpectrTemplate)
            t.items.push_back({u"COMBOBOX", 1429, u"", 200, 1, 50, 60, WS_VISIBLE | CBS_DROPDOWNLIST, 0});
        q5::ui::RegisterDialogTemplate(t);
    }
}

// The applied channel: y[n] = x[n] + a x[n - 1].
constexpr double kEcho = 0.2;
double ChannelDb(double f) {
    const double w = 2 * M_PI * f / 8000.0;
    return 10 * std::log10(1 + kEcho * kEcho + 2 * kEcho * std::cos(w));
}

std::vector<short> MultiTone(bool throughChannel) {
    // The generator gives one 10 ms period of the 38 tones; the second repeats it.
    CSpectrC gen;
    std::vector<short> x(8000);
    const short period = gen.Gen_Signal(kSignalMultiTone, -6.0, 0, 0, x.data(), 8000);
    EXPECT_EQ(period, 80);
    for (int n = period; n < 8000 && period > 0; ++n)
        x[std::size_t(n)] = x[std::size_t(n % period)];
    if (!throughChannel)
        return x;
    std::vector<short> y(8000);
    for (int n = 0; n < 8000; ++n)
        y[std::size_t(n)] = short(std::lround(x[std::size_t(n)] + kEcho * x[std::size_t((n + 7999) % 8000)]));
    return y;
}

class VoiceWindows : public QentisTest {
protected:
    void SetUp() override {
        QentisTest::SetUp();
        RegisterVoiceTemplates();
        CAFP::ResetSharedState();
        CSpectrView::ResetSharedState();
        reg.bRegKind = 1;
        folder = CAddress::KORVANE_FOLDER() + u"\\DATA\\S1\\";
        g->m_Colors = {RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 128, 0), RGB(0, 160, 255)};
        g->m_BackColors[0] = RGB(0, 0, 64);
        g->m_BackColors[1] = RGB(255, 255, 255);
    }
    void TearDown() override {
        for (CWnd* w : {static_cast<CWnd*>(afp.get()), static_cast<CWnd*>(spectr.get())})
            if (w && w->m_hWnd)
                w->DestroyWindow();
        afp.reset();
        spectr.reset();
        g->m_pSpectrSgn = nullptr;
        store.reset();
        QentisTest::TearDown();
    }
    // The records as the voice-channel store writes them, then the session
    // opened as a stored one.
    void Store(const std::vector<std::vector<short>>& seconds) {
        store = std::make_unique<CSpectrSgn>();
        BYTE writing = 1;
        store->m_pMode = &writing;
        tagSpectrSgnStruct live{};
        store->SetFramePtr(reinterpret_cast<BYTE*>(&live), 0);
        CL::MyCreateDirectory(folder);
        store->InitSaving(folder);
        for (std::size_t i = 0; i < seconds.size(); ++i) {
            live.iSec = int(10 * (i + 1));
            std::copy(seconds[i].begin(), seconds[i].end(), live.sSignal);
            store->SaveSpectrSignal0();
        }
        store->CloseDynamic();
        g->m_Mode = 4;
        g->m_SessionFolder = folder;
        store->m_pMode = &g->m_Mode;
        store->LoadSavedSpectr(folder);
        store->InitCalc(4096, -99999, -99999);
        g->m_pSpectrSgn = store.get();
    }
    CAFP& OpenAfp() {
        afp = std::make_unique<CAFP>(nullptr, kAfpTemplate, 0, kToolBar, g.get());
        EXPECT_TRUE(afp->Create(kAfpTemplate));
        Pump();
        return *afp;
    }
    CSpectrView& OpenSpectr() {
        spectr = std::make_unique<CSpectrView>(nullptr, kSpectrTemplate, 0, kToolBar, g.get());
        EXPECT_TRUE(spectr->Create(kSpectrTemplate));
        Pump();
        return *spectr;
    }
    void CloseAfp() {
        afp->SendMessage(WM_CLOSE);
        Pump();
        if (afp->m_hWnd)
            afp->DestroyWindow();
        afp.reset();
    }
    void Mask(int side, const std::vector<tagDPoint>& points) {
        std::vector<tagDPoint> p = points;
        const CString f = g->AFPGaugeFolder(side);
        WriteGaugeFile(GaugeFilePath(f, u"m"), p.data(), int(p.size()), tagGaugeLimits{100, 3800, -20, 20, 3});
        CString name = u"m";
        g->SaveAFPGaugeIniFile(side, name);
    }
    void Key(CWnd& w, UINT vk) {
        w.PostMessage(WM_KEYDOWN, vk, 0);
        Pump();
    }
    void Shot(const char* name) {
        Pump();
        const char* dir = std::getenv("Q5_SHOT_DIR");
        if (dir)
            q5::ui::SaveScreenPng(std::string(dir) + "/" + name + ".png");
    }
    CString folder;
    std::unique_ptr<CSpectrSgn> store;
    std::unique_ptr<CAFP> afp;
    std::unique_ptr<CSpectrView> spectr;
};

} // namespace

TEST_F(VoiceWindows, FrequencyResponseOfTheMultiToneFollowsTheChannel) {
    Store({MultiTone(true), MultiTone(false)});
    auto& w = OpenAfp();
    ASSERT_EQ(w.SignalKind(), 5);
    ASSERT_EQ(w.ValidPoints(), 38);
    CTableList& rows = *w.Rows();
    ASSERT_EQ(rows.GetCount(), 39) << "the header and 38 rows";
    EXPECT_EQ(std::string(rows.GetText(1)).substr(0, 6), "  100 ");
    EXPECT_EQ(std::string(rows.GetText(38)).substr(0, 6), " 3800 ");
    // The response is relative to 1020 Hz; the window shows attenuation.
    const double ref = ChannelDb(1020);
    for (int i = 0; i < 38; ++i)
        EXPECT_NEAR(w.Response()[i], -(ChannelDb((i + 1) * 100.0) - ref), 0.25) << (i + 1) * 100 << " Hz";
    EXPECT_EQ(w.Verdict(), 255) << "no masks: no verdict";
    EXPECT_EQ(w.RecordCombo().GetCount(), 2);
    EXPECT_TRUE(w.RecordCombo().IsWindowEnabled());
    Shot("afp_640x480");
}

TEST_F(VoiceWindows, VerdictAgainstMasksAroundAndBrokenByTheResponse) {
    Store({MultiTone(true)});
    // The response runs from about -1.5 dB at 100 Hz to 3.1 dB at 3800 Hz.
    Mask(0, {{100, -3}, {3800, -3}});
    Mask(1, {{100, 2}, {1000, 2}, {3800, 4}});
    CAFP::MaskCheck() = 1;
    auto& ok = OpenAfp();
    EXPECT_EQ(ok.Verdict(), 1);
    EXPECT_EQ(ok.Graph()->m_bGaugeResult, 1);
    EXPECT_EQ(ok.MaskPoints(1).size(), 3u);
    Shot("afp_masks_ok");
    CloseAfp();
    Mask(1, {{100, 2}, {2000, 2}, {2500, 0.2}, {3800, 0.2}});
    auto& err = OpenAfp();
    EXPECT_EQ(err.Verdict(), 0) << "the response lies above 0.2 dB beyond 2500 Hz";
    EXPECT_EQ(CAFP::MaskCheck(), 1);
}

// Masks are there but the box is clear: a click on the box draws the verdict
// at once, a second click takes it away.
TEST_F(VoiceWindows, ACheckOfTheMaskBoxDrawsTheVerdictAtOnce) {
    Store({MultiTone(true)});
    Mask(0, {{100, -3}, {3800, -3}});
    Mask(1, {{100, 2}, {1000, 2}, {3800, 4}});
    CAFP::MaskCheck() = 0;
    auto& w = OpenAfp();
    w.ShowWindow(SW_SHOW);
    CHorzGraphVert& frame = *w.Graph();
    ASSERT_TRUE(frame.m_pCkGauge && frame.m_pCkGauge->IsWindowEnabled());
    // Pixels of "OK" in the strip left of the value text.
    auto verdictInk = [&] {
        frame.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        CRect value, f;
        frame.m_pValueText->GetWindowRect(&value);
        frame.GetWindowRect(&f);
        const std::shared_ptr<q5::Raster> screen = q5::ui::GetScreen();
        int ink = 0;
        for (int y = value.top; y < value.bottom; ++y)
            for (int x = f.left; x < value.left; ++x)
                ink += (screen->Row(y)[x] & 0xFFFFFF) == q5::PixelFromColor(RGB(0, 128, 0));
        return ink;
    };
    EXPECT_EQ(verdictInk(), 0);
    frame.m_pCkGauge->SendMessage(BM_CLICK);
    Pump();
    EXPECT_EQ(CAFP::MaskCheck(), 1);
    EXPECT_GT(verdictInk(), 10) << "the verdict is drawn";
    frame.m_pCkGauge->SendMessage(BM_CLICK);
    Pump();
    EXPECT_EQ(verdictInk(), 0);
    CloseAfp();
}

// One mask alone judges on its own side: a lower mask under the response
// gives "OK", one that the response falls below gives "ERR". The verdict is
// drawn whole beside the value text, which starts right of it.
TEST_F(VoiceWindows, ALowerMaskAloneGivesAVerdictDrawnBesideTheValueText) {
    Store({MultiTone(true)});
    CAFP::MaskCheck() = 1;
    struct Row {
        double lower;
        int verdict;
    } rows[] = {{-3, 1}, {0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.lower);
        Mask(0, {{100, r.lower}, {3800, r.lower}});
        auto& w = OpenAfp();
        w.ShowWindow(SW_SHOW);
        Pump();
        EXPECT_EQ(w.Verdict(), r.verdict);
        CHorzGraphVert& frame = *w.Graph();
        frame.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        // The verdict's colour in the strip left of the value text.
        CRect value;
        frame.m_pValueText->GetWindowRect(&value);
        const COLORREF colour = r.verdict ? RGB(0, 128, 0) : RGB(255, 0, 0);
        const std::shared_ptr<q5::Raster> screen = q5::ui::GetScreen();
        CRect f;
        frame.GetWindowRect(&f);
        int inside = 0, under = 0;
        for (int y = value.top; y < value.bottom; ++y)
            for (int x = f.left; x < f.left + 80; ++x) {
                const bool ink = (screen->Row(y)[x] & 0xFFFFFF) == q5::PixelFromColor(colour);
                (x < value.left ? inside : under) += ink;
            }
        EXPECT_GT(inside, 10) << "the verdict is drawn";
        CClientDC dc(&frame);
        CFont* old = frame.m_pValueFont ? dc.SelectObject(frame.m_pValueFont) : nullptr;
        const int verdictRight = f.left + 2 + dc.GetTextExtent(CString(r.verdict ? u"OK" : u"ERR")).cx;
        if (old)
            dc.SelectObject(old);
        EXPECT_LE(verdictRight, value.left) << "the value text covers the verdict";
        CloseAfp();
    }
}

TEST_F(VoiceWindows, NoMaskPointsDisableTheCheckAlsoAtTheNextOpening) {
    Store({MultiTone(true)});
    fs::create_directories(q5::MapPath(std::u16string_view(LPCTSTR(g->AFPGaugeFolder(0)))));
    std::ofstream(q5::MapPath(std::u16string_view(LPCTSTR(g->AFPGaugeFolder(0) + u"\\e.txt")))) << "no points\r\n";
    CString e = u"e";
    g->SaveAFPGaugeIniFile(0, e);
    CAFP::MaskCheck() = 1;
    auto& w = OpenAfp();
    EXPECT_EQ(CAFP::MaskCheck(), 0);
    EXPECT_EQ(w.Graph()->m_nGaugeEnabled, 0);
    EXPECT_EQ(w.Verdict(), 255);
    CloseAfp();
    auto& again = OpenAfp();
    EXPECT_EQ(CAFP::MaskCheck(), 0);
    EXPECT_EQ(again.Graph()->m_nGaugeChecked, 0);
}

TEST_F(VoiceWindows, LeftTwiceWithin150MsMovesOnce) {
    Store({MultiTone(true)});
    auto& w = OpenAfp();
    Key(w, VK_END);
    const int start = w.Graph()->FullCursor(0, 0);
    ASSERT_GT(start, 2);
    clock.Advance(1000);
    // The frame pauses after each step: the next key comes 100 ms after the
    // accepted one, then 150 ms after it.
    const DWORD t0 = ::GetTickCount();
    Key(w, VK_LEFT);
    clock.Advance(t0 + 100 - ::GetTickCount());
    Key(w, VK_LEFT);
    EXPECT_EQ(w.Graph()->FullCursor(0, 0), start - 1);
    clock.Advance(t0 + 150 - ::GetTickCount());
    Key(w, VK_LEFT);
    EXPECT_EQ(w.Graph()->FullCursor(0, 0), start - 2) << "150 ms after the accepted one";
}

TEST_F(VoiceWindows, AMissingRecordClearsTheCurveAndShortRecordsAreRefused) {
    Store({MultiTone(true), MultiTone(true)});
    auto& w = OpenAfp();
    ASSERT_EQ(w.ValidPoints(), 38);
    g->m_SelRecord = 9;
    w.GetData();
    w.HandlingData();
    EXPECT_EQ(w.ValidPoints(), 0);
    EXPECT_EQ(w.SignalKind(), -1);
    EXPECT_EQ(w.Rows()->GetCount(), 1) << "only the header";
    CloseAfp();
    // A file cut inside its second record: the whole first record is read,
    // the cut one is not.
    const std::string path = q5::MapPath(std::u16string_view(LPCTSTR(folder + u"SpectrSgn.dat")));
    store->CloseStatic();
    fs::resize_file(path, fs::file_size(path) - 100);
    store->LoadSavedSpectr(folder);
    EXPECT_EQ(store->GetStaticRecordsCount(), 1);
    g->m_SelRecord = 0;
    auto& cut = OpenAfp();
    EXPECT_EQ(cut.ValidPoints(), 38);
    g->m_SelRecord = 1;
    cut.GetData();
    cut.HandlingData();
    EXPECT_EQ(cut.ValidPoints(), 0);
}

TEST_F(VoiceWindows, SpectrumWindowModesAndTheOscillogram) {
    std::vector<short> zero(8000, 0);
    CSpectrC gen;
    std::vector<short> sine(8000);
    gen.Gen_Signal(kSignalSine, -10.0, 1000, 0, sine.data(), 8000);
    Store({sine, zero, MultiTone(false)});
    auto& w = OpenSpectr();
    EXPECT_EQ(w.RecordCombo().GetCount(), 3);
    EXPECT_EQ(w.ModeCombo().GetCurSel(), 1) << "\"Сп.,Осц.\" at first";
    EXPECT_EQ(w.ResultKind(), 3) << "the sine";
    EXPECT_TRUE(w.SignalShown());
    EXPECT_GT(w.Peak(), 0);
    EXPECT_GT(w.Rows()->GetCount(), 100);
    // The strongest column lies at 1000 Hz.
    const auto& bars = w.Bars();
    const std::size_t top = std::size_t(std::max_element(bars.begin(), bars.end()) - bars.begin());
    // The band (0 .. 4000 Hz) spans the columns.
    const double hz = top * 4000.0 / double(bars.size());
    EXPECT_NEAR(hz, 1000, 20);
    Shot("spectr_640x480");

    // An all-zero second draws no oscillogram.
    w.RecordCombo().SetCurSel(1);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(CSpectrView::IDC_RECORDS, CBN_SELCHANGE), LPARAM(w.RecordCombo().m_hWnd));
    Pump();
    EXPECT_EQ(g->m_SelRecord, 1);
    EXPECT_EQ(w.Peak(), 0);
    EXPECT_FALSE(w.SignalShown());

    // "Осцилл.": no spectrum; "Спектр": the spectrum is the active graph.
    g->m_SelRecord = 0;
    w.ModeCombo().SetCurSel(2);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(CSpectrView::IDC_MODE, CBN_SELCHANGE), LPARAM(w.ModeCombo().m_hWnd));
    Pump();
    EXPECT_EQ(w.ResultKind(), -1);
    EXPECT_TRUE(w.SignalShown());
    EXPECT_FALSE(w.SpectrumGraph()->IsWindowVisible());
    EXPECT_EQ(w.ActiveGraph(), int(CSpectrView::IDC_SIGNAL));
    w.ModeCombo().SetCurSel(0);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(CSpectrView::IDC_MODE, CBN_SELCHANGE), LPARAM(w.ModeCombo().m_hWnd));
    Pump();
    EXPECT_FALSE(w.SignalGraph()->IsWindowVisible());
    EXPECT_EQ(w.ActiveGraph(), int(CSpectrView::IDC_SPECTRUM));
    EXPECT_EQ(CSpectrView::DisplayMode(), 0) << "kept for the next opening";
}

TEST_F(VoiceWindows, PortraitScreen) {
    q5::SetScreenSize(480, 640);
    Store({MultiTone(true)});
    Mask(0, {{100, -3}, {3800, -3}});
    Mask(1, {{100, 2}, {1000, 2}, {3800, 4}});
    CAFP::MaskCheck() = 1;
    EXPECT_EQ(OpenAfp().ValidPoints(), 38);
    Shot("afp_portrait");
    CloseAfp();
    EXPECT_EQ(OpenSpectr().ResultKind(), 5);
    Shot("spectr_portrait");
}

// In both orientations, with the stand-in's fonts, the top row's texts and
// combos do not cover one another, and the value text has room for the
// widest readout of its kind of signal, clear of the graph's buttons.
TEST_F(VoiceWindows, SpectrumControlsAndTextsStayWholeInBothOrientations) {
    CFont row, value;
    row.CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
    value.CreateFont(-18, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
    g->m_pFontRow = &row;
    g->m_pFontValue = &value;
    CSpectrC gen;
    std::vector<short> sine(8000);
    gen.Gen_Signal(kSignalSine, -10.0, 1000, 0, sine.data(), 8000);
    Store({sine, sine});
    for (const SIZE screen : {SIZE{640, 480}, SIZE{480, 640}}) {
        SCOPED_TRACE(screen.cx);
        q5::SetScreenSize(screen.cx, screen.cy);
        CSpectrView& w = OpenSpectr();
        ASSERT_EQ(w.ResultKind(), 3);
        auto rect = [&](CWnd& c) {
            CRect r;
            c.GetWindowRect(&r);
            w.ScreenToClient(&r);
            return r;
        };
        CRect client;
        w.GetClientRect(&client);
        CWnd* date = w.GetDlgItem(int(CVoiceWnd::IDC_DATETIME));
        CWnd* header = w.GetDlgItem(int(CVoiceWnd::IDC_HEADER));
        ASSERT_TRUE(date && header);
        const CRect boxes[4] = {rect(*header), rect(*date), rect(w.ModeCombo()), rect(w.RecordCombo())};
        for (int i = 0; i < 4; ++i) {
            EXPECT_GE(boxes[i].left, 0) << i;
            EXPECT_LE(boxes[i].right, client.right) << i;
            for (int j = i + 1; j < 4; ++j) {
                CRect both;
                EXPECT_FALSE(both.IntersectRect(&boxes[i], &boxes[j])) << i << " and " << j;
            }
        }
        // The date and time text fits its box.
        CString when;
        date->GetWindowText(when);
        ASSERT_FALSE(when.IsEmpty());
        CClientDC dc(date);
        CFont* old = dc.SelectObject(&row);
        EXPECT_LE(dc.GetTextExtent(when).cx, boxes[1].Width());
        // The value text: whole in its box (the graph's own beside its
        // buttons, or the window's rows above the graph), nothing over it.
        CHorzGraph& graph = *w.SpectrumGraph();
        CColorText* own = graph.m_pValueText;
        ASSERT_TRUE(own && own->m_hWnd);
        CString whole;
        own->GetText(whole);
        ASSERT_NE(whole.Find(u"Сигнал,дБм0="), -1) << q5::ToUtf8(std::u16string(whole.GetString()));
        std::vector<CColorText*> lines;
        if (w.ValueLines() == 0)
            lines.push_back(own);
        for (int i = 0; i < w.ValueLines(); ++i)
            lines.push_back(&w.ValueLine(i));
        EXPECT_EQ(w.ValueLines() == 0, bool(own->IsWindowVisible()));
        dc.SelectObject(&value);
        // The widest readout, two frequencies of the dual tone, fits the
        // rows as they are split.
        const int room = w.ValueLines() == 0 ? 0 : rect(w.ValueLine(0)).Width();
        CString joined;
        for (CColorText* line : lines) {
            ASSERT_TRUE(line->IsWindowVisible());
            CString shown;
            line->GetText(shown);
            joined += shown;
            CRect box;
            line->GetWindowRect(&box);
            shown.TrimRight();
            EXPECT_LE(dc.GetTextExtent(shown).cx, box.Width()) << q5::ToUtf8(std::u16string(shown.GetString()));
            CRect graphBox, both;
            graph.GetWindowRect(&graphBox);
            if (line != own) {
                EXPECT_FALSE(both.IntersectRect(&box, &graphBox));
                continue;
            }
            for (CWnd* c = graph.GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) {
                if (c->m_hWnd == own->m_hWnd || !c->IsWindowVisible())
                    continue;
                CRect r;
                c->GetWindowRect(&r);
                EXPECT_FALSE(both.IntersectRect(&r, &box)) << "child " << c->GetDlgCtrlID();
            }
        }
        whole.Remove(u' ');
        joined.Remove(u' ');
        EXPECT_EQ(std::u16string(joined.GetString()), std::u16string(whole.GetString())) << "nothing lost";
        const int widest = dc.GetTextExtent(CString(u"Sin2:  Частота,Гц=3999.9   Частота2,Гц=3999.9")).cx;
        if (w.ValueLines() == 0) {
            CRect box;
            own->GetWindowRect(&box);
            EXPECT_LE(widest, box.Width());
        } else if (w.ValueLines() == 1) {
            EXPECT_LE(widest, room);
        } else {
            EXPECT_LE(dc.GetTextExtent(CString(u"Sin2:  Частота,Гц=3999.9")).cx, room);
            EXPECT_LE(dc.GetTextExtent(CString(u"Частота2,Гц=3999.9")).cx, room);
        }
        dc.SelectObject(old);
        Shot(screen.cx == 640 ? "spectr_whole_landscape" : "spectr_whole_portrait");
        // Without the spectrum ("Осцилл.") its value rows go with it.
        for (int mode : {2, 0}) {
            w.ModeCombo().SetCurSel(mode);
            w.SendMessage(WM_COMMAND, MAKEWPARAM(CSpectrView::IDC_MODE, CBN_SELCHANGE), LPARAM(w.ModeCombo().m_hWnd));
            Pump();
            EXPECT_EQ(bool(w.ValueLine(0).IsWindowVisible()), mode == 0 && w.ValueLines() > 0) << mode;
            EXPECT_FALSE(own->IsWindowVisible() && mode == 2) << mode;
        }
        spectr->DestroyWindow();
        spectr.reset();
    }
    q5::SetScreenSize(640, 480);
    g->m_pFontRow = nullptr;
    g->m_pFontValue = nullptr;
}

// Both graphs' value labels stand whole left of their axis, in the
// stand-in's plot font and in the wider default one, in both orientations.
TEST_F(VoiceWindows, ValueLabelsStayWholeLeftOfTheAxis) {
    CFont condensed;
    condensed.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans Condensed");
    CSpectrC gen;
    std::vector<short> sine(8000);
    gen.Gen_Signal(kSignalSine, -10.0, 1000, 0, sine.data(), 8000);
    Store({sine});
    for (CFont* font : {&condensed, static_cast<CFont*>(nullptr)}) {
        g->m_pFontPlot = font;
        for (const SIZE screen : {SIZE{640, 480}, SIZE{480, 640}}) {
            SCOPED_TRACE(testing::Message() << screen.cx << (font ? " condensed" : " default font"));
            q5::SetScreenSize(screen.cx, screen.cy);
            CSpectrView& w = OpenSpectr();
            ASSERT_EQ(w.ResultKind(), 3);
            w.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            Pump();
            for (CHorzGraph* graph : {static_cast<CHorzGraph*>(w.SpectrumGraph()),
                                      static_cast<CHorzGraph*>(w.SignalGraph())}) {
                CPaintTwo* p = graph->m_pPaintTwo;
                ASSERT_TRUE(p && p->IsWindowVisible());
                ASSERT_GE(p->m_uVertCount, 5u);
                EXPECT_EQ(LabelInkOverTheAxis(*p), 0) << "labels run under the axis of " << graph->GetDlgCtrlID();
            }
            Shot(screen.cx == 640 ? "spectr_labels_landscape" : "spectr_labels_portrait");
            spectr->DestroyWindow();
            spectr.reset();
        }
    }
    q5::SetScreenSize(640, 480);
    g->m_pFontPlot = nullptr;
}

TEST_F(VoiceWindows, ASelectedIndexOutOfRangeIsTakenBackToTheFirst) {
    Store({MultiTone(true)});
    g->m_SelRecord = 40;
    auto& w = OpenSpectr();
    EXPECT_EQ(g->m_SelRecord, 0);
    EXPECT_EQ(w.RecordCombo().GetCurSel(), 0);
    EXPECT_FALSE(w.RecordCombo().IsWindowEnabled()) << "one stored record";
}

// The tables show their code page 1251 headers as the user reads them, and
// take the colour set chosen in the general settings: rows in their port's
// colour, the set's background and the highlight derived from it.
TEST_F(VoiceWindows, TableHeadersAndColoursOfTheChosenSet) {
    Store({MultiTone(true)});
    struct Set {
        BYTE dark;
        COLORREF a, back, highlight;
    } sets[] = {
        {1, RGB(255, 255, 0), RGB(0, 0, 64), RGB(64, 64, 128)},       // components + 64
        {0, RGB(255, 128, 0), RGB(255, 255, 255), RGB(191, 191, 191)}, // components - 64
    };
    for (const Set& set : sets) {
        SCOPED_TRACE(int(set.dark));
        reg.bDarkGraphs = set.dark;
        CAFP& w = OpenAfp();
        CString header;
        w.Rows()->GetText(0, header);
        EXPECT_EQ(Utf8(header), "  Гц     АЧХ,дБ     С/Ш,дБ   ");
        EXPECT_EQ(w.Rows()->GetColor(1), set.a) << "port A's row";
        CTableWindow* table = w.Graph()->m_twRep;
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->m_clrBk, set.back);
        EXPECT_EQ(table->m_clrHighlight, set.highlight);
        EXPECT_FALSE(table->m_bHighlight) << "no highlighted row";
        CloseAfp();
        CSpectrView& v = OpenSpectr();
        v.Rows()->GetText(0, header);
        EXPECT_EQ(Utf8(header), "   Гц   Спектр,дБм0");
        EXPECT_EQ(v.SpectrumGraph()->m_twRep->m_clrHighlight, set.highlight);
        v.DestroyWindow();
        spectr.reset();
    }
}

// F4 toggles the one drawing switch of the central state, which every
// spectrum window shares, at most once in 150 ms.
TEST_F(VoiceWindows, F4TogglesTheSharedDrawingSwitch) {
    Store({MultiTone(true)});
    g->m_DrawSwitch = 0;
    CSpectrView& w = OpenSpectr();
    clock.Advance(1000);
    Key(w, VK_F4);
    EXPECT_EQ(g->m_DrawSwitch, 1);
    CString text;
    w.GetDlgItem(CSpectrView::IDC_DATETIME)->GetWindowText(text);
    EXPECT_EQ(Utf8(text), "dlt");
    Key(w, VK_F4);
    EXPECT_EQ(g->m_DrawSwitch, 1) << "within 150 ms";
    clock.Advance(200);
    Key(w, VK_F4);
    EXPECT_EQ(g->m_DrawSwitch, 0);
    w.GetDlgItem(CSpectrView::IDC_DATETIME)->GetWindowText(text);
    EXPECT_EQ(Utf8(text), "plg");
}

// A second without a recognised signal lists no levels. On the
// instrument's screen, wider than the band's 512 levels, each level keeps a
// column of its own: 512 rows a level apart, the cursor steps by one level,
// and the painter keeps all the screen's columns, those right of the band
// empty, its X axis going on past 4000 Hz.
TEST_F(VoiceWindows, NoLevelsWithoutASignalAndThePainterHasAllTheColumns) {
    Store({MultiTone(true)});
    CSpectrView& w = OpenSpectr();
    ASSERT_GE(w.ResultKind(), 0);
    const int columns = w.Rows()->GetCount() - 1;
    ASSERT_GT(SpectrColumns(640), 512) << "a screen wider than the band's 512 levels";
    EXPECT_EQ(columns, 512) << "a row a level";
    // A level is 8000 / 1024 = 7.8125 Hz wide.
    EXPECT_EQ(std::atoi(w.Rows()->GetText(2)), 8);
    EXPECT_EQ(std::atoi(w.Rows()->GetText(columns)), 3992);
    // The window's width - 32, made odd: on the 640-pixel screen about 95
    // columns right of the band; the painter (its axis 24 pixels in) has
    // them all.
    CRect window;
    w.GetClientRect(&window);
    const int all = (window.Width() - 32) % 2 ? window.Width() - 32 : window.Width() - 33;
    ASSERT_GT(all, 512 + 90);
    CPaintTwo* painter = w.SpectrumGraph()->m_pPaintTwo;
    CRect client;
    painter->GetClientRect(&client);
    EXPECT_GE(client.Width() - 24, all);
    EXPECT_EQ(w.SpectrumGraph()->GetMaxPointsCount(), all);
    // The cursor moved one step to the right stands one level further.
    const auto cursorHz = [&] {
        const CString text = w.CursorText();
        return std::atoi(q5::ToUtf8(text.Mid(text.Find(u'(') + 1).GetString()).c_str());
    };
    const int before = cursorHz();
    Key(w, VK_RIGHT);
    EXPECT_EQ(cursorHz() - before, 8) << q5::ToUtf8(w.CursorText().GetString());
    // A record that is not there: no samples, no signal.
    g->m_SelRecord = 5;
    w.HandlingData();
    ASSERT_EQ(w.ResultKind(), -1);
    EXPECT_EQ(w.Rows()->GetCount(), 1) << "the header only, no -1000000000 rows";
    EXPECT_TRUE(std::all_of(w.Bars().begin(), w.Bars().end(), [](UINT b) { return b == 0; }));
}

namespace {

// The labels of a painter's X axis as drawn, by value: the screen x each is
// centred over.
std::map<int, int> AxisLabelsOnScreen(CPaintBase& painter) {
    HDC h = q5::CreateRecordingDC();
    CDC dc;
    dc.Attach(h);
    CFont* old = painter.m_pFont ? dc.SelectObject(painter.m_pFont) : nullptr;
    painter.SetXYParam();
    painter.PreparePaintPrint(dc, painter.m_uPaintCursor);
    if (old) dc.SelectObject(old);
    dc.Detach();
    const int axisY = painter.m_nHeaderHeight + painter.m_nGraphHeight + 1;
    std::map<int, int> labels;
    for (const q5::DrawCall& c : q5::RecordedCalls(h)) {
        if (c.kind != q5::DrawCall::Text || c.points.empty() || c.points[0].y <= axisY) continue;
        const std::string text = q5::ToUtf8(c.text);
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        if (end == text.c_str() || *end != '\0') continue; // the unit
        CPoint centre(c.points[0].x + c.width / 2, 0);
        painter.ClientToScreen(&centre);
        labels[int(value)] = centre.x;
    }
    ::DeleteDC(h);
    return labels;
}

} // namespace

// On the instrument's screen the bars of 1000 Hz and 3500 Hz stand one
// pixel a level apart: 2500 Hz / 7.8125 Hz = 320 pixels (the picture of a
// silent second taken away leaves the bars alone), each under the axis'
// label that names its frequency.
TEST_F(VoiceWindows, SpectrumBarsStandOneLevelAColumnUnderTheirLabels) {
    // Each at -10 dBm0 (0 dBm0: a peak of 22921).
    std::vector<short> tones(8000);
    for (int k = 0; k < 8000; ++k) {
        double v = 0;
        for (const double hz : {1000.0, 3500.0})
            v += 22921.0 * std::pow(10.0, -0.5) * std::sin(2 * std::numbers::pi * hz * k / 8000.0);
        tones[std::size_t(k)] = short(std::lround(v));
    }
    Store({tones, std::vector<short>(8000, 0)});
    CSpectrView& w = OpenSpectr();
    w.ShowWindow(SW_SHOW);
    const auto choose = [&](int index) {
        w.RecordCombo().SetCurSel(index);
        w.SendMessage(WM_COMMAND, MAKEWPARAM(CSpectrView::IDC_RECORDS, CBN_SELCHANGE),
                      LPARAM(w.RecordCombo().m_hWnd));
        w.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
        return *q5::ui::GetScreen();
    };
    const q5::Raster both = choose(0);
    ASSERT_GE(w.ResultKind(), 0) << "a signal recognised";
    const q5::Raster silent = choose(1);
    CRect plot;
    w.SpectrumGraph()->m_pPaintTwo->GetWindowRect(&plot);
    plot.top = plot.CenterPoint().y; // the bars' feet, below the value texts
    const std::vector<int> bars = ChangedColumns(both, silent, plot);
    ASSERT_FALSE(bars.empty());
    EXPECT_NEAR(bars.back() - bars.front(), 320, 6) << "from x " << bars.front() << " to x " << bars.back();
    // Each tone's bars (a few columns about its level) under its label.
    choose(0);
    const std::map<int, int> labels = AxisLabelsOnScreen(*w.SpectrumGraph()->m_pPaintTwo);
    for (const int hz : {1000, 3500}) {
        SCOPED_TRACE(hz);
        ASSERT_TRUE(labels.count(hz)) << "no label " << hz;
        const int near = hz == 1000 ? bars.front() : bars.back();
        std::vector<int> tone;
        std::copy_if(bars.begin(), bars.end(), std::back_inserter(tone),
                     [&](int x) { return std::abs(x - near) < 20; });
        EXPECT_NEAR((tone.front() + tone.back()) / 2.0, labels.at(hz), 2.5)
            << "bars from x " << tone.front() << " to " << tone.back();
    }
}

// A chosen record past the records gives the zero time, not the clock.
TEST_F(VoiceWindows, RecordTimeOfAMissingRecordIsTheZeroTime) {
    Store({MultiTone(true)});
    g->m_SelRecord = 0;
    CString first;
    g->GetSMDDateTimeText(first);
    const SYSTEMTIME st = store->GetSysTime(0);
    CString want;
    CL::PMDateTimeFormat(&st, want, 2);
    EXPECT_EQ(first, want);
    g->m_SelRecord = 3;
    CString past;
    g->GetSMDDateTimeText(past);
    const SYSTEMTIME zero{};
    CL::PMDateTimeFormat(&zero, want, 2);
    EXPECT_EQ(past, want);
}

// Held by the pause, the second shown stays while the user switches the
// spectrum's table on and off: the acquisition's area under the live record
// is not read again (here it is cleared meanwhile, as a P.862 test clears it).
TEST_F(VoiceWindows, ThePausedSecondStaysWhenTheTableIsSwitchedOnAndOff) {
    store = std::make_unique<CSpectrSgn>();
    g->m_Mode = 1;
    store->m_pMode = &g->m_Mode;
    tagSpectrSgnStruct live{};
    CSpectrC gen;
    gen.Gen_Signal(kSignalSine, -10.0, 1000, 0, live.sSignal, 8000);
    store->SetFramePtr(reinterpret_cast<BYTE*>(&live), 0);
    store->InitCalc(4096, -99999, -99999);
    g->m_pSpectrSgn = store.get();
    CStopFrame frame;
    frame.Load();
    tagSTOPFRAME_HeaderS header{};
    header.iSec = 7;
    frame.StartStopFrame(&header);
    frame.StopWrite(true);
    g->m_pStopFrame = &frame;
    g->m_SelRecord = 0;
    tagInitSoundStruct& snd = source.m_TwoCanalData.snd;
    snd.sRcCanal = 1;
    snd.sRcTS = 1;
    snd.cSignal = 3;
    snd.usFreq1 = 1000;
    snd.cLevel = 13;

    CSpectrView& w = OpenSpectr();
    ASSERT_EQ(w.ResultKind(), 3) << "the paused sine";
    ASSERT_TRUE(w.SignalShown());
    const std::vector<UINT> bars = w.Bars();
    const int rows = w.Rows()->GetCount();
    CString before;
    w.SpectrumGraph()->m_pValueText->GetText(before);
    ASSERT_EQ(Utf8(before).rfind("Sin:", 0), 0u) << Utf8(before);

    std::fill(std::begin(live.sSignal), std::end(live.sSignal), short(0));
    for (int i = 0; i < 2; ++i) {
        w.SpectrumGraph()->SendMessage(WM_COMMAND, CHorzGraph::ID_TABLE_BTN);
        Pump();
    }
    EXPECT_EQ(w.ResultKind(), 3);
    CString after;
    w.SpectrumGraph()->m_pValueText->GetText(after);
    EXPECT_EQ(Utf8(after), Utf8(before));
    EXPECT_EQ(w.Bars(), bars);
    EXPECT_EQ(w.Rows()->GetCount(), rows);
    EXPECT_TRUE(w.SignalShown()) << "the oscillogram stays too";
    w.DestroyWindow();
    spectr.reset();
    g->m_pStopFrame = nullptr;
}

// "Повернуть экран": the oscillogram keeps its zoom step and the sample
// under its cursor, whether the turn changes the samples a column holds
// (the whole second in view) or not (zoomed in and moved on, where the
// cursor's column comes to the middle).
TEST_F(VoiceWindows, AfterTheTurnTheOscillogramKeepsItsSamples) {
    Store({MultiTone(true)});
    for (const int zoom : {0, 2}) {
        q5::SetScreenSize(640, 480);
        CSpectrView::ResetSharedState();
        CSpectrView& w = OpenSpectr();
        CHorzGraphVert& osc = *w.SignalGraph();
        for (int i = 0; i < zoom; ++i) {
            osc.SendMessage(WM_COMMAND, CHorzGraph::ID_ZOOM_IN);
            Pump();
        }
        for (int i = 0; i < 300; ++i)
            osc.Right1Step();
        Pump();
        const double g = osc.GetPointsG();
        const int scale = osc.Scale();
        const double sample = osc.CursorPoint(0, 0);
        ASSERT_GT(osc.Cursor(0), 100) << zoom;
        ASSERT_EQ(scale > 0, zoom > 0);

        q5::SetScreenSize(480, 640);
        w.SendMessage(WM_COMMAND, ID_ROTATE_SCREEN);
        Pump();
        const double turned = osc.GetPointsG();
        if (zoom == 0) {
            EXPECT_GT(turned, g) << "the narrower screen holds more samples a column";
        }
        EXPECT_EQ(osc.Scale(), scale) << zoom;
        EXPECT_NEAR(osc.CursorPoint(0, 0), sample, turned) << "zoom " << zoom << ", from sample " << sample;
        if (zoom > 0) {
            EXPECT_NEAR(osc.Cursor(0), osc.GetPointsCount() / 2, 1) << "the cursor's column in the middle";
        }
        w.DestroyWindow();
        spectr.reset();
    }
    q5::SetScreenSize(640, 480);
}

// The value text takes the globals' value font only where its line fits its
// window whole (its width, and its height up to the graph's top), else the
// row font, else the plot font, else the plot face made smaller until it
// fits: a short text whose value-font line is higher than the room above the
// graph drops to the row font; the multi-tone's long text to a font it fits.
TEST_F(VoiceWindows, ValueTextTakesTheFirstFontItsLineFitsWholeIn) {
    CFont value, row, plot;
    for (auto [font, height] : {std::pair{&value, 30}, std::pair{&row, 14}, std::pair{&plot, 12}})
        ASSERT_TRUE(font->CreateFont(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                     u"Q5 Test Fixed"));
    g->m_pFontValue = &value;
    g->m_pFontRow = &row;
    g->m_pFontPlot = &plot;
    Store({MultiTone(true)});
    auto& w = OpenAfp();
    CHorzGraphVert& graph = *w.Graph();
    CColorText& text = *graph.m_pValueText;
    // The line of `shown` in `font`, as the text draws it.
    struct Line {
        int width, height;
    };
    auto line = [&](CFont* font, const CString& shown) {
        CClientDC dc(&text);
        CFont* old = dc.SelectObject(font);
        TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        CString seen = shown;
        seen.TrimRight();
        const Line l{int(dc.GetTextExtent(seen).cx), int(tm.tmHeight)};
        dc.SelectObject(old);
        return l;
    };
    auto box = [&] {
        CRect r;
        text.GetWindowRect(&r);
        graph.ScreenToClient(&r);
        return r;
    };
    CString shown;
    text.GetText(shown);
    ASSERT_GT(shown.GetLength(), 30) << "the kind and the multi-tone's levels";
    // Not whole in any of the three: a smaller font, in which it is.
    CRect r = box();
    for (CFont* f : {&value, &row, &plot}) {
        const Line l = line(f, shown);
        EXPECT_TRUE(l.width > r.Width() || l.height > r.bottom);
    }
    CFont* chosen = text.GetExternFont();
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen != &value && chosen != &row && chosen != &plot);
    const Line fitted = line(chosen, shown);
    EXPECT_LE(fitted.width, r.Width());
    EXPECT_LE(fitted.height, r.Height());
    EXPECT_GE(fitted.height, 8);

    // A missing record: "Выкл" fits the width in the value font, but its
    // line is higher than the room above the graph.
    g->m_SelRecord = 9;
    w.GetData();
    text.GetText(shown);
    ASSERT_EQ(shown, CString(u"Выкл"));
    r = box();
    ASSERT_LE(line(&value, shown).width, r.Width());
    ASSERT_GT(line(&value, shown).height, r.bottom);
    EXPECT_EQ(text.GetExternFont(), &row);
    EXPECT_LE(line(&row, shown).height, r.Height());
    CloseAfp();
    g->m_pFontValue = g->m_pFontRow = g->m_pFontPlot = nullptr;
}
