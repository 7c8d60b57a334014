// What each report's picture shows: the data of its graph windows, at the
// places the data and the graph's scale put it, not only a picture of the
// right size. Each kind of report picture is written from graph windows of
// the kind its view shows (curves, bars, lines, the chronogram, point marks)
// holding a small fixture; the expected pixels are worked out here from the
// fixture's values and the window's axes.
#include "CableReport.h"
#include "MtjJtfReport.h"
#include "P862Report.h"
#include "ProcAReport.h"
#include "ProcessReport.h"
#include "PulseJitterReport.h"
#include "VoiceReport.h"

#include "PulseSamples.h"
#include "ReportSession.h"

#include "HeFo.h"
#include "PaintKinds.h"

#include <platform/dialog.h>
#include <platform/screen.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using report_test::ReadFile;

// A 16-bit BMP as the reports write it: rows bottom-up, 5 bits a colour.
class Picture {
public:
    explicit Picture(const std::string& bmp) {
        if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M')
            return;
        std::uint32_t offset = 0;
        std::uint16_t bits = 0;
        std::memcpy(&offset, bmp.data() + 10, 4);
        std::memcpy(&width, bmp.data() + 18, 4);
        std::memcpy(&height, bmp.data() + 22, 4);
        std::memcpy(&bits, bmp.data() + 28, 2);
        const std::size_t stride = ((std::size_t(width) * 16 + 31) / 32) * 4;
        if (bits != 16 || width <= 0 || height <= 0 || bmp.size() < offset + stride * std::size_t(height)) {
            width = height = 0;
            return;
        }
        m_bytes = bmp;
        m_offset = offset;
        m_stride = stride;
    }
    // The colour at (x, y) from the top left; white outside.
    COLORREF At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xFFFFFF;
        std::uint16_t p = 0;
        std::memcpy(&p, m_bytes.data() + m_offset + m_stride * std::size_t(height - 1 - y) + std::size_t(x) * 2, 2);
        auto eight = [](int five) { return (five << 3) | (five >> 2); };
        return RGB(eight((p >> 10) & 31), eight((p >> 5) & 31), eight(p & 31));
    }
    std::int32_t width = 0, height = 0;

private:
    std::string m_bytes;
    std::size_t m_offset = 0, m_stride = 0;
};

// Channel A's curves in a colour no other part of a picture has.
constexpr COLORREF kCurve = RGB(255, 0, 0);
constexpr COLORREF kOther = RGB(0, 0, 255);
// The graphs' axes: the left margin, the room of the X labels.
constexpr int kAxisX = 30, kAxisY = 16;
constexpr UINT kPointWidth = 4;

// Where a graph window's data must show in its picture, and, close beside,
// where it must not (left blank by the data): in the window's own pixels.
struct Marks {
    std::vector<CPoint> on, off;
};

// One graph window of a view, the data it was handed (the window keeps
// pointers to it) and the marks that data makes.
struct Graph {
    std::unique_ptr<CPaintBase> painter;
    std::function<Marks(const CPaintBase&)> marks;
    std::vector<UINT> heights;
    std::vector<int> upper, lower;
    std::vector<POINT> points;
    std::vector<WORD> alarms;
    UINT* heightsOf[2] = {nullptr, nullptr};
    int* upperOf[2] = {nullptr, nullptr};
    int* lowerOf[2] = {nullptr, nullptr};
    POINT* pointsOf[2] = {nullptr, nullptr};
};

// The column of point j: the first point's column stands one pixel right of
// the axis (line width 1), the points kPointWidth apart.
int Column(int j) { return kAxisX + 1 + int(kPointWidth) * j; }
// The foot of the plot: below the header, the whole graph height.
int Foot(const CPaintBase& p) { return p.m_nHeaderHeight + p.m_nGraphHeight; }

class ReportPictures : public ::testing::Test, protected ReportSession {
protected:
    void SetUp() override {
        StartReports();
        ASSERT_TRUE(loaded);
        q5::SetScreenSize(1280, 1024);
        g_bColorPrint = 1; // the windows' own colours: line widths and places as on screen
        g_HeFo.Data.iPrintCursor = 0;
        q5::ui::SetModalHook([](HWND dialog, UINT id) {
            if (id == CDlgPrint::IDD)
                AnswerOptions(dialog, {CDlgPrint::IDC_COLOR});
        });
        view.CreateEx(0, AfxRegisterWndClass(0), u"View", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 800, nullptr, nullptr);
    }
    void TearDown() override {
        for (auto& graph : graphs)
            graph->painter->DestroyWindow();
        graphs.clear();
        view.DestroyWindow();
        g_bColorPrint = 0;
        EndReports();
    }

    // A graph window of the view, set up as the views set theirs up.
    template <class P>
    P& Window(const CRect& place) {
        auto graph = std::make_unique<Graph>();
        auto painter = std::make_unique<P>();
        P& p = *painter;
        EXPECT_TRUE(p.Create(nullptr, WS_CHILD | WS_VISIBLE, place, &view, UINT(2000 + graphs.size())));
        DWORD back[2] = {0xFFFFFF, 0xFFFFFF};
        tagTwoCanalColors colours{kCurve, kOther, kCurve, kOther};
        p.SetColorsAndLW(back, &colours, 1);
        p.SetAxisShift(kAxisX, kAxisY);
        p.SetAxisData(CString(u"x"), kPointWidth, 0.0, 4, 1.0);
        p.SetStartPointX(0, -1, 0);
        p.SetPaintCursor(0);
        graph->painter = std::move(painter);
        graphs.push_back(std::move(graph));
        return p;
    }

    // Curves (spectra, frequency responses, the analysis graphs): a vertical
    // line from the foot up to each point's height, 10 + 7 j pixels.
    CPaintBase* Curves(const CRect& place) {
        CPaintTwo& p = Window<CPaintTwo>(place);
        p.SetGraphType(3, 0);
        Graph& graph = *graphs.back();
        for (int j = 0; j < 10; ++j)
            graph.heights.push_back(UINT(10 + 7 * j));
        graph.heightsOf[0] = graph.heights.data();
        BYTE shown[2] = {1, 0};
        p.SetLogPoints1(true, shown, 0, 10, graph.heightsOf);
        graph.marks = [](const CPaintBase& w) {
            Marks m;
            for (int j = 0; j < 10; ++j) {
                const int top = Foot(w) - (10 + 7 * j);
                m.on.push_back({Column(j), top + 1});
                m.on.push_back({Column(j), (top + Foot(w)) / 2});
                m.off.push_back({Column(j), top - 2});
                m.off.push_back({Column(j) + 2, (top + Foot(w)) / 2});
            }
            return m;
        };
        return &p;
    }
    // Bars (the pulse, the cable time series, histograms): from 5 pixels
    // above the foot up to 30 + 4 j pixels.
    CPaintBase* Bars(const CRect& place) {
        CPaintTwo& p = Window<CPaintTwo>(place);
        p.SetGraphType(4, 0);
        Graph& graph = *graphs.back();
        for (int j = 0; j < 8; ++j) {
            graph.upper.push_back(30 + 4 * j);
            graph.lower.push_back(5);
        }
        graph.upperOf[0] = graph.upper.data();
        graph.lowerOf[0] = graph.lower.data();
        BYTE shown[2] = {1, 0};
        p.SetDltPoints(true, shown, 0, 8, graph.upperOf, graph.lowerOf);
        graph.marks = [](const CPaintBase& w) {
            Marks m;
            for (int j = 0; j < 8; ++j) {
                const int top = Foot(w) - (30 + 4 * j);
                m.on.push_back({Column(j), top + 1});
                m.on.push_back({Column(j), Foot(w) - 6});
                m.off.push_back({Column(j), top - 2});
                m.off.push_back({Column(j), Foot(w) - 2});
                m.off.push_back({Column(j) + 2, Foot(w) - 15});
            }
            return m;
        };
        return &p;
    }
    // Lines (the reflectogram, the oscillogram): 25 pixels up over points 0
    // to 6, then 60 pixels up over points 10 to 14.
    CPaintBase* Lines(const CRect& place) {
        CPaintTwo& p = Window<CPaintTwo>(place);
        p.SetGraphType(8, 0);
        Graph& graph = *graphs.back();
        for (int x = 0; x <= 6; x += 2)
            graph.points.push_back({x, 25});
        for (int x = 10; x <= 14; x += 2)
            graph.points.push_back({x, 60});
        graph.pointsOf[0] = graph.points.data();
        BYTE shown[2] = {1, 0};
        p.SetPoints(true, shown, 0, UINT(graph.points.size()), graph.pointsOf);
        graph.marks = [](const CPaintBase& w) {
            Marks m;
            for (int j : {1, 3, 5}) {
                m.on.push_back({Column(j), Foot(w) - 25});
                m.off.push_back({Column(j), Foot(w) - 28});
                m.off.push_back({Column(j), Foot(w) - 60});
            }
            for (int j : {11, 13}) {
                m.on.push_back({Column(j), Foot(w) - 60});
                m.off.push_back({Column(j), Foot(w) - 25});
            }
            return m;
        };
        return &p;
    }
    // The alarm chronogram: eight rows of equal height from the foot up, LOS
    // (row 0) over records 2 to 4, LOF (row 2) at record 6.
    CPaintBase* Chrono(const CRect& place) {
        CPaintChrono& p = Window<CPaintChrono>(place);
        static CString names[8] = {u"LOS", u"AIS", u"LOF", u"LOM", u"CRC", u"RAI", u"MRA", u"PL"};
        p.SetAxisType(1, 8, names, nullptr);
        p.SetAxisData(CString(u"x"), kPointWidth, 0.0, 1, 1.0);
        Graph& graph = *graphs.back();
        graph.alarms.assign(10, 0);
        for (int j = 2; j <= 4; ++j)
            graph.alarms[std::size_t(j)] |= 0x0001;
        graph.alarms[6] |= 0x0004;
        p.SetData(0, 10, graph.alarms.data(), nullptr, nullptr, nullptr);
        graph.marks = [](const CPaintBase& w) {
            Marks m;
            const int row = w.m_nGraphHeight / 8;
            // The middle of row k, counted from the foot.
            auto middle = [&](int k) { return Foot(w) + 1 - k * row - row / 2; };
            for (int j = 2; j <= 4; ++j) {
                m.on.push_back({Column(j), middle(0)});
                m.off.push_back({Column(j), middle(1)});
                m.off.push_back({Column(j), middle(2)});
            }
            m.off.push_back({Column(1), middle(0)});
            m.off.push_back({Column(5), middle(0)});
            m.on.push_back({Column(6), middle(2)});
            m.off.push_back({Column(6), middle(0)});
            return m;
        };
        return &p;
    }
    // Point marks (MTJ and JTF): a cross of 9 pixels at each point.
    CPaintBase* Crosses(const CRect& place) {
        CPaintPoints& p = Window<CPaintPoints>(place);
        Graph& graph = *graphs.back();
        graph.points = {{2, 30}, {6, 50}, {12, 70}};
        p.SetPoints(0, 0, UINT(graph.points.size()), graph.points.data());
        graph.marks = [points = graph.points](const CPaintBase& w) {
            Marks m;
            for (const POINT& at : points) {
                const int x = Column(int(at.x)), y = Foot(w) + 1 - int(at.y);
                m.on.push_back({x, y - 3});
                m.on.push_back({x + 3, y});
                m.off.push_back({x + 3, y - 3});
                m.off.push_back({x, y - 7});
            }
            return m;
        };
        return &p;
    }

    // The picture file holds each graph window at its place: one below the
    // other, or side by side.
    void ExpectShown(const CString& file, const std::vector<CPaintBase*>& shown, bool sideBySide = false) {
        SCOPED_TRACE(q5::ToUtf8(file));
        const Picture picture(ReadFile(kReportFolder + file));
        ASSERT_GT(picture.width, 0) << "no picture";
        // With Q5_REPORT_OUT_DIR set, the picture is kept there to look at.
        if (const char* out = std::getenv("Q5_REPORT_OUT_DIR"))
            std::filesystem::copy_file(report_test::Linux(kReportFolder + file),
                                       std::filesystem::path(out) / q5::ToUtf8(file),
                                       std::filesystem::copy_options::overwrite_existing);
        int at = 0;
        for (CPaintBase* p : shown) {
            const Graph* graph = nullptr;
            for (const auto& g : graphs)
                if (g->painter.get() == p)
                    graph = g.get();
            ASSERT_NE(graph, nullptr);
            ASSERT_GT(p->m_nGraphHeight, 60) << "a plot too low for the fixture";
            const CPoint origin = sideBySide ? CPoint(at, 0) : CPoint(0, at);
            const Marks m = graph->marks(*p);
            for (const CPoint& q : m.on)
                EXPECT_EQ(picture.At(origin.x + q.x, origin.y + q.y), kCurve)
                    << "no data at " << q.x << "," << q.y << " of the window at " << origin.x << "," << origin.y;
            for (const CPoint& q : m.off)
                EXPECT_NE(picture.At(origin.x + q.x, origin.y + q.y), kCurve)
                    << "data at " << q.x << "," << q.y << " of the window at " << origin.x << "," << origin.y;
            CRect r;
            p->GetWindowRect(&r);
            at += sideBySide ? r.Width() : r.Height();
        }
    }

    CWnd view;
    std::vector<std::unique_ptr<Graph>> graphs;
};

// ---- the reports ---------------------------------------------------------------------

class ProcessPictures : public CProcessReport {
public:
    explicit ProcessPictures(CGlobals* g) : CProcessReport(nullptr, g) {}
    ProcessReportData data;
    std::vector<CPaintBase*> painters;

protected:
    const ProcessReportData& Collect() override { return data; }
    std::vector<CPaintBase*> Painters() override { return painters; }
};

class ProcAPictures : public CProcAReport {
public:
    explicit ProcAPictures(CGlobals* g) : CProcAReport(nullptr, g) {}
    ProcAReportData data;
    std::vector<CPaintBase*> painters;

protected:
    const ProcAReportData& Collect() override { return data; }
    std::vector<CPaintBase*> Painters() override { return painters; }
};

// The error analysis: the chronogram above the graphs, one picture.
TEST_F(ReportPictures, TheErrorAnalysisShowsItsChronogramAndGraphs) {
    ProcessPictures report(&g);
    report.data.interval = 1;
    report.data.intervalSeconds = 60;
    report.data.seconds = 600;
    report.data.channel[0] = true;
    report.data.gate = true;
    report.painters = {Chrono({0, 0, 400, 150}), Curves({0, 150, 400, 260}), Bars({0, 260, 400, 370})};
    ASSERT_TRUE(report.OnReportCommand(32785));
    ExpectShown(u"Diagr000.bmp", report.painters);
}

// The cable time series: its graphs of minimum and maximum bars.
TEST_F(ReportPictures, TheCableTimeSeriesShowsItsBars) {
    ProcAPictures report(&g);
    report.data.seconds = 600;
    report.data.kind = 6;
    report.data.gate = true;
    report.painters = {Bars({0, 0, 400, 120}), Curves({0, 120, 400, 240})};
    ASSERT_TRUE(report.OnReportCommand(32785));
    ExpectShown(u"Diagr000.bmp", report.painters);
}

// The cable views: the reflectogram's lines, the spectrum's and the
// frequency response's curves.
TEST_F(ReportPictures, TheCableViewsShowTheirCurves) {
    const struct {
        CableReportView view;
        const char16_t* file;
        bool lines;
    } cases[] = {
        {CableReportView::Reflectogram, u"Refl000.bmp", true},
        {CableReportView::Spectrum, u"Spectr000.bmp", false},
        {CableReportView::Response, u"AFC000.bmp", false},
    };
    for (const auto& c : cases) {
        DataReport<CCableReport, CableReportData> report(&g, c.view);
        report.data.painter = c.lines ? Lines({0, 0, 500, 300}) : Curves({0, 0, 500, 300});
        ASSERT_TRUE(report.OnReportCommand(32785));
        ExpectShown(c.file, {report.data.painter});
    }
}

// The voice channel's spectrum, and its frequency response above the
// signal-to-noise graph.
TEST_F(ReportPictures, TheVoiceViewsShowTheirCurves) {
    {
        DataReport<CSpectrReport, VoiceReportData> report(&g);
        report.data.hasRecord = true;
        report.data.painters[0] = Curves({0, 0, 500, 300});
        ASSERT_TRUE(report.OnReportCommand(32785));
        ExpectShown(u"VF_Spectr000.bmp", {report.data.painters[0]});
    }
    DataReport<CAFPReport, VoiceReportData> report(&g);
    report.data.hasRecord = true;
    report.data.painters[0] = Curves({0, 0, 500, 200});
    report.data.painters[1] = Lines({0, 200, 500, 400});
    ASSERT_TRUE(report.OnReportCommand(32785));
    ExpectShown(u"VF_AFC000.bmp", {report.data.painters[0], report.data.painters[1]});
}

// The pulse: both pulses side by side in the first picture, the
// oscillogram in its own; the jitter window's spectrum.
TEST_F(ReportPictures, ThePulseAndJitterViewsShowTheirGraphs) {
    {
        DataReport<CPulseReport, PulseReportData> report(&g);
        report.data = PulseSamples(16);
        report.data.painters[0] = Bars({0, 0, 250, 200});
        report.data.painters[1] = Curves({250, 0, 500, 200});
        report.data.painters[2] = Lines({0, 200, 500, 400});
        report.data.pulseShown = report.data.oscillogramShown = true;
        ASSERT_TRUE(report.OnReportCommand(32785));
        ExpectShown(u"Impuls000.bmp", {report.data.painters[0], report.data.painters[1]}, true);
        ExpectShown(u"Impuls000Os.bmp", {report.data.painters[2]});
    }
    DataReport<CJitterShotReport, JitterShotReportData> report(&g);
    report.data.hasRecord = true;
    report.data.painter = Curves({0, 0, 500, 300});
    ASSERT_TRUE(report.OnReportCommand(32785));
    ExpectShown(u"Jitter000.bmp", {report.data.painter});
}

// MTJ and JTF: their points as marks.
TEST_F(ReportPictures, MtjAndJtfShowTheirPoints) {
    for (const bool jtf : {false, true}) {
        DataReport<CJitterReport, JitterReportData> report(&g, jtf);
        report.data.jtf = jtf;
        if (jtf)
            report.data.jtfPoints.resize(3);
        else
            report.data.mtj.resize(3);
        report.data.painter = Crosses({0, 0, 500, 300});
        ASSERT_TRUE(report.OnReportCommand(32785));
        ExpectShown(jtf ? u"JTF000.bmp" : u"MTJ000.bmp", {report.data.painter});
    }
}

// The P.862 test: the upper and the lower diagram, each in its picture.
TEST_F(ReportPictures, TheP862DiagramsShowTheirGraphs) {
    DataReport<CP862TestReport, P862TestReportData> report(&g);
    report.data.valid = true;
    report.data.diagrams[0] = 1;
    report.data.diagrams[1] = 12;
    report.data.names[0] = P862DiagramInfo(1).name;
    report.data.names[1] = P862DiagramInfo(12).name;
    report.data.painters[0] = Curves({0, 0, 500, 250});
    report.data.painters[1] = Bars({0, 250, 500, 500});
    ASSERT_TRUE(report.OnReportCommand(32785));
    ExpectShown(u"VF_P862D000H.bmp", {report.data.painters[0]});
    ExpectShown(u"VF_P862D000L.bmp", {report.data.painters[1]});
}

} // namespace
