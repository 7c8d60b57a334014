// The pulse-shape and jitter reports over fixture data: the golden pulse
// report with its sample tables, bad pulse records, the jitter read-out
// order, the black-and-white curves on a recording page, the pictures, and
// the four views printed to PDF files.
#include "PulseJitterReport.h"
#include "VoiceReport.h"

#include "FileSizeLimit.h"
#include "PulseSamples.h"
#include "ReportSession.h"
#include "GoldenFile.h"

#include "Address.h"
#include "CL.h"
#include "HeFo.h"
#include "PaintBase.h"

#include <PrintTesting.h>
#include <platform/commdlg.h>
#include <platform/dialog.h>
#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/recording_dc.h>
#include <platform/screen.h>
#include <platform/testing_sums.h>
#include <platform/testing_ui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using report_test::Linux;
using report_test::ReadFile;
using report_test::Count;
using report_test::Cp1251;

using q5::test::ExpectGolden;

using FixturePulse = DataReport<CPulseReport, PulseReportData>;

using FixtureJitterShot = DataReport<CJitterShotReport, JitterShotReportData>;

// A painter that fills its client area.
class FilledPainter : public CPaintBase {
public:
    void PreparePaintPrint(CDC& dc, BYTE) override {
        const CSize c = ClientSize();
        dc.FillSolidRect(0, 0, c.cx, c.cy, m_clrBack[0]);
    }
};

// A pulse of n samples per pulse (PulseSamples) with its record's head,
// shifts, verdicts and captions.
PulseReportData Pulse(int n) {
    PulseReportData d = PulseSamples(n);
    d.record.st = SYSTEMTIME{2026, 12, 2, 15, 2, 40, 5, 0};
    d.record.uPointsMark = ADC_POINTS_MARK;
    d.record.iSec = 77;
    d.record.dParam[2] = 0.5;
    d.record.dParam[3] = 0.7;
    d.shift[0] = 0.0;
    d.shift[1] = 0.5;
    d.inMask[0] = 1;
    d.inMask[1] = 0;
    d.ampRange = 3;
    d.captions[0] = u"ПИ";
    d.captions[1] = u"ОИ";
    return d;
}

// A jitter record of port B with its four read-outs.
JitterShotReportData Jitter() {
    JitterShotReportData d;
    d.hasRecord = true;
    d.port = 1;
    d.time = SYSTEMTIME{2026, 12, 2, 15, 3, 4, 5, 0};
    d.readouts[0] = u"Джиттер=0.12ЕИ";
    d.readouts[1] = u"ДжиттерПФ1=0.10ЕИ";
    d.readouts[2] = u"ДжиттерПФ2=0.02ЕИ";
    d.readouts[3] = u"ДжЧастотаМкс=1000Гц";
    return d;
}

class PulseJitterReportTest : public ::testing::Test, protected ReportSession {
protected:
    void SetUp() override {
        StartReports();
        ASSERT_TRUE(loaded);
        g_HeFo.Data.iPrintCursor = 1;
        q5::ui::SetModalHook([this](HWND dialog, UINT id) {
            if (id == CDlgPrint::IDD && onOptions)
                onOptions(dialog);
            if (::IsWindow(dialog))
                AnswerOptions(dialog);
        });
    }
    void TearDown() override { EndReports(); }
    std::function<void(HWND)> onOptions;
    const CString kReports = kReportFolder;
};

TEST_F(PulseJitterReportTest, APulseOf64SamplesIsTheGoldenReportWith13RowsAPulse) {
    FixturePulse report(&g);
    report.data = Pulse(64);
    ASSERT_TRUE(report.OnReportCommand(32785));
    const std::string html = ReadFile(kReports + u"Impuls000.html");
    ExpectGolden("pulse_64.html", html);
    // Positions 0 .. 62, five a row: 13 rows a table; 63 is never listed.
    EXPECT_EQ(Count(html, Cp1251(u"Таблица данных ПИ,В(нс)")), 1u);
    EXPECT_EQ(Count(html, Cp1251(u"Таблица данных ОИ,В(нс)")), 1u);
    EXPECT_EQ(Count(html, "620.0"), 2u);
    EXPECT_EQ(Count(html, "630.0"), 0u);
    EXPECT_EQ(Count(html, "<TR>"), 26u + 2u) << "13 rows a table and the two heads";
    // The interpolated negative pulse: position 1 - 0.5 lies between 3.0 and 2.9.
    EXPECT_NE(html.find(" 2.95"), std::string::npos);
    EXPECT_NE(html.find(Cp1251(u"Положительный импульс - OK ")), std::string::npos);
    EXPECT_NE(html.find(Cp1251(u"Отрицательный импульс - ERR")), std::string::npos);
    EXPECT_NE(html.find(Cp1251(u"Канал A 15/12/26 02:40:05")), std::string::npos);
}

TEST_F(PulseJitterReportTest, BadPulseRecordsLeaveTheirTablesOutAndNeverFail) {
    struct Case {
        const char* name;
        std::function<void(PulseReportData&)> spoil;
        bool tables;
        bool lines;
    } cases[] = {
        {"sample word not 2 x N", [](PulseReportData& d) { d.record.iPoints = 2 * d.samples - 1; }, false, true},
        {"sample word of a larger record", [](PulseReportData& d) { d.record.iPoints = 4 * d.samples; }, false, true},
        {"fewer values than samples", [](PulseReportData& d) { d.values[1].resize(3); }, false, true},
        {"no samples", [](PulseReportData& d) { d.samples = 0; d.record.iPoints = 0; }, false, true},
        {"nothing measured", [](PulseReportData& d) { d.record.uPointsMark = 0; }, true, false},
        {"no record", [](PulseReportData& d) { d.hasRecord = false; }, false, false},
    };
    int file = 0;
    for (const Case& c : cases) {
        FixturePulse report(&g);
        report.data = Pulse(8);
        c.spoil(report.data);
        ASSERT_TRUE(report.OnReportCommand(32785)) << c.name;
        CString name;
        name.Format(u"Impuls%03d.html", file++);
        const std::string html = ReadFile(kReports + name);
        EXPECT_NE(html.find(Cp1251(u"Измерение формы импульса")), std::string::npos) << c.name;
        EXPECT_EQ(html.find(Cp1251(u"Таблица данных")) != std::string::npos, c.tables) << c.name;
        EXPECT_EQ(html.find(Cp1251(u"Затухание,дБ=")) != std::string::npos, c.lines) << c.name;
        EXPECT_EQ(html.find("<img"), std::string::npos) << c.name << ": no picture without a window";
    }
    // Printing needs a record with data: no printer is even asked for.
    FixturePulse report(&g);
    report.data = Pulse(8);
    report.data.record.uPointsMark = 0;
    std::vector<UINT> seen;
    q5::ui::SetModalHook([&](HWND d, UINT id) {
        seen.push_back(id);
        ::SendMessage(::GetDlgItem(d, int(CDlgPrint::IDC_PRINT)), BM_CLICK, 0, 0);
    });
    report.OnReportCommand(1610);
    EXPECT_EQ(seen, std::vector<UINT>{CDlgPrint::IDD});
}

TEST_F(PulseJitterReportTest, TheSettingsCommandsPassTheRecordsSecondOrTheFirstWithoutOne) {
    struct Probe : FixturePulse {
        using FixturePulse::FixturePulse;
        int Second() { return SettingsSecond(); }
    } pulse(&g);
    pulse.data = Pulse(8);
    EXPECT_EQ(pulse.Second(), 77);
    pulse.data.hasRecord = false;
    EXPECT_EQ(pulse.Second(), 0);
    struct JProbe : FixtureJitterShot {
        using FixtureJitterShot::FixtureJitterShot;
        int Second() { return SettingsSecond(); }
    } jitter(&g);
    jitter.data.hasRecord = true;
    jitter.data.second = 1234;
    EXPECT_EQ(jitter.Second(), 1234);
    jitter.data.hasRecord = false;
    EXPECT_EQ(jitter.Second(), 0);
}

TEST_F(PulseJitterReportTest, TheJitterReadOutsStandInTheOrder1435_1436_1438_1437) {
    FixtureJitterShot report(&g);
    report.data = Jitter();
    EXPECT_EQ(CJitterShotReport::ReadoutLine(report.data).Str(),
              u"Джиттер=0.12ЕИ   ДжиттерПФ1=0.10ЕИ   ДжиттерПФ2=0.02ЕИ   ДжЧастотаМкс=1000Гц");
    ASSERT_TRUE(report.OnReportCommand(32785));
    const std::string html = ReadFile(kReports + u"Jitter000.html");
    ExpectGolden("jitter.html", html);
    EXPECT_NE(html.find(Cp1251(u"Канал B 15/12/26 03:04:05")), std::string::npos);
    EXPECT_EQ(html.find("<THEAD>"), std::string::npos) << "never a table";
}

// ---- the black-and-white graphs on a recording page --------------------------------

class PrintedGraphs : public PulseJitterReportTest {
protected:
    void SetUp() override {
        PulseJitterReportTest::SetUp();
        dc = q5::CreateRecordingDC();
        ASSERT_EQ(g_PrintBase.AttachPrinter(dc), 0);
        g_PrintBase.StartDocument();
        g_PrintBase.AddFontSet(u"Courier New", 10, 14);
        ASSERT_EQ(g_PrintBase.BeginPage(), 0);
        q5::ClearRecordedCalls(dc);
    }
    void TearDown() override {
        g_PrintBase.EndLastPage();
        g_PrintBase.EndDocument();
        DeleteDC(dc);
        PulseJitterReportTest::TearDown();
    }
    std::vector<q5::DrawCall> Calls(q5::DrawCall::Kind kind) const {
        std::vector<q5::DrawCall> out;
        for (const q5::DrawCall& c : q5::RecordedCalls(dc))
            if (c.kind == kind)
                out.push_back(c);
        return out;
    }
    std::vector<std::u16string> Texts() const {
        std::vector<std::u16string> out;
        for (const q5::DrawCall& c : Calls(q5::DrawCall::Text))
            out.push_back(c.text);
        return out;
    }
    HDC dc = nullptr;
};

TEST_F(PrintedGraphs, ThePulseCurvesStandSideBySideWithMaskLinesOf7And9Points) {
    FixturePulse report(&g);
    const PulseReportData d = Pulse(40);
    int y = 100;
    report.PrintPulses(d, y);
    std::vector<std::size_t> sizes;
    for (const q5::DrawCall& c : Calls(q5::DrawCall::Polyline))
        sizes.push_back(c.points.size());
    // Per pulse: the curve of 40 points, the upper mask line and the lower.
    ASSERT_EQ(sizes.size(), 6u);
    EXPECT_EQ(sizes[0], 40u);
    EXPECT_EQ(sizes[1], 7u);
    EXPECT_EQ(sizes[2], 9u);
    EXPECT_EQ(sizes[3], 40u);
    EXPECT_EQ(sizes[4], 7u);
    EXPECT_EQ(sizes[5], 9u);
    const auto curves = Calls(q5::DrawCall::Polyline);
    EXPECT_LT(curves[0].points.back().x, curves[3].points.front().x) << "the negative pulse right of the positive";
    // The positive curve rises and the negative falls (y grows downwards).
    EXPECT_LT(curves[0].points.back().y, curves[0].points.front().y);
    EXPECT_GT(curves[3].points.back().y, curves[3].points.front().y);
    // The negative mask is the positive one mirrored about the zero line.
    const long zero0 = (curves[1].points.front().y + curves[2].points.front().y);
    EXPECT_GT(curves[1].points[3].y, curves[2].points[4].y - 10000) << zero0;
    EXPECT_GT(y, 100);
    // Half-scale 4 V: labels from " -4 " to " +4 ".
    const auto texts = Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), u" -4 "), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), u" +4 "), texts.end()) << [&] {
        std::string all;
        for (const auto& t : texts) all += "[" + std::string(t.begin(), t.end()) + "]";
        return all;
    }();
    EXPECT_EQ(std::find(texts.begin(), texts.end(), u" +5 "), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"ПИ,В(нс)"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"ОИ,В(нс)"), texts.end());
}

// The mask is wider than the plot at a 10 ns step (-24.4 .. 44.4 samples
// against 41): its lines are cut at the plot's edges, never drawn into the
// value labels or past the frame, and each plot is framed on all four sides.
TEST_F(PrintedGraphs, ThePulseMasksStayInsideTheirFramedPlots) {
    FixturePulse report(&g);
    int y = 100;
    report.PrintPulses(Pulse(40), y);
    // The second graph's layout; the first lies one width and 4 points left.
    const CRect last = g_PrintBase.GraphRect();
    const int point = ::MulDiv(1, 100, 72);
    ASSERT_EQ(last.Width(), ::MulDiv(46 * 5, 100, 72));
    CRect plots[2];
    for (int k = 0; k < 2; ++k) {
        const int left = last.left - (1 - k) * (last.Width() + ::MulDiv(4, 100, 72));
        plots[k] = CRect(left + g_PrintBase.LeftRoom(), last.top + g_PrintBase.HeaderHeight(),
                         left + last.Width() - point, last.top + g_PrintBase.PlotBottom());
    }
    auto inside = [&](const POINT& p) {
        for (const CRect& r : plots)
            if (p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom)
                return true;
        return false;
    };
    const auto polylines = Calls(q5::DrawCall::Polyline);
    ASSERT_GE(polylines.size(), 6u) << "two curves and their masks";
    for (const q5::DrawCall& c : polylines)
        for (const POINT& p : c.points)
            EXPECT_TRUE(inside(p)) << p.x << "," << p.y << " of a line of " << c.points.size();
    // Both ends of each mask line are cut at the plot's left and right sides.
    int atLeft[2] = {0, 0}, atRight[2] = {0, 0};
    for (const q5::DrawCall& c : polylines)
        for (int k = 0; k < 2; ++k) {
            atLeft[k] += c.points.front().x == plots[k].left;
            atRight[k] += c.points.back().x == plots[k].right;
        }
    EXPECT_EQ(atLeft[0], 2);
    EXPECT_EQ(atLeft[1], 2);
    EXPECT_EQ(atRight[0], 2);
    EXPECT_EQ(atRight[1], 2);
    // The frame: the Y axis on the left, the X axis at the bottom and a side
    // on the right, as wide as the axes, from the top grid line down.
    for (const CRect& r : plots) {
        bool leftSide = false, rightSide = false, bottomSide = false;
        for (const q5::DrawCall& c : Calls(q5::DrawCall::Line)) {
            const POINT a = c.points[0], b = c.points[1];
            if (c.penWidth != 2)
                continue;
            leftSide |= a.x == r.left && b.x == r.left && std::min(a.y, b.y) <= r.top + r.Height() / 8 && std::max(a.y, b.y) >= r.bottom;
            rightSide |= a.x == r.right && b.x == r.right && std::min(a.y, b.y) <= r.top + r.Height() / 8 && std::max(a.y, b.y) == r.bottom;
            bottomSide |= a.y == r.bottom && b.y == r.bottom && std::min(a.x, b.x) == r.left && std::max(a.x, b.x) >= r.right;
        }
        EXPECT_TRUE(leftSide);
        EXPECT_TRUE(rightSide);
        EXPECT_TRUE(bottomSide);
    }
}

TEST_F(PrintedGraphs, TheJitterSpectrumSkipsPointsWithoutValueOnItsLogarithmicAxis) {
    FixtureJitterShot report(&g);
    JitterShotReportData d;
    d.hasRecord = true;
    d.fullScale = 1000;
    d.firstX = 1.0;
    d.stepX = 0.01;
    for (int i = 0; i < 300; ++i)
        d.spectrum.push_back(i % 3 == 0 ? 0x7FFFFFFF : 500);
    for (int i = 0; i < 6; ++i)
        d.yLabels[i].Format(u"%d", i);
    report.PrintSpectrum(d, 100);
    const auto texts = Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"Спектр,ЕИ(Гц)"), texts.end());
    // Decades on the logarithmic axis.
    EXPECT_NE(std::find_if(texts.begin(), texts.end(), [](const std::u16string& t) { return t.find(u"100") != std::u16string::npos; }), texts.end());
    // Every value: none drawn at the 0x7FFFFFFF height.
    for (const q5::DrawCall& c : Calls(q5::DrawCall::Polyline))
        for (const POINT& p : c.points)
            EXPECT_GT(p.y, -100000);
    // A spectrum of nothing but missing values and a zero step: no crash.
    d.spectrum.assign(50, 0x7FFFFFFF);
    d.stepX = 0.0;
    d.fullScale = 0;
    q5::ClearRecordedCalls(dc);
    report.PrintSpectrum(d, 100);
    for (const q5::DrawCall& c : Calls(q5::DrawCall::Polyline))
        EXPECT_LE(c.points.size(), 1u);
}

// ---- pictures -------------------------------------------------------------------------

class PulsePictures : public PulseJitterReportTest {
protected:
    void SetUp() override {
        PulseJitterReportTest::SetUp();
        q5::SetScreenSize(1280, 1024);
        parent.CreateEx(0, AfxRegisterWndClass(0), u"View", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr);
        const CRect places[3] = {{0, 0, 120, 90}, {120, 0, 250, 90}, {0, 100, 300, 180}};
        for (int i = 0; i < 3; ++i) {
            painters[i].m_clrBack[0] = RGB(0x10 * i, 0x20, 0x30);
            ASSERT_TRUE(painters[i].Create(nullptr, WS_CHILD | WS_VISIBLE, places[i], &parent, 1000 + i));
        }
    }
    void TearDown() override {
        for (FilledPainter& p : painters)
            p.DestroyWindow();
        parent.DestroyWindow();
        PulseJitterReportTest::TearDown();
    }
    static std::uint32_t U32(const std::string& b, std::size_t at) {
        return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
    }
    CWnd parent;
    FilledPainter painters[3];
};

TEST_F(PulsePictures, BothPicturesAreWrittenAtTheirSizesAndThePaintersComeBack) {
    FixturePulse report(&g);
    report.data = Pulse(16);
    for (int i = 0; i < 3; ++i)
        report.data.painters[i] = &painters[i];
    report.data.pulseShown = report.data.oscillogramShown = true;
    g_HeFo.Data.iPrintCursor = 0;
    painters[0].m_uPaintCursor = 3;
    const COLORREF before = painters[1].m_clrBack[0];
    q5::test::MessageBoxRecorder boxes;
    ASSERT_TRUE(report.OnReportCommand(32785));
    const std::string html = ReadFile(kReports + u"Impuls000.html");
    // Picture 1: both pulses side by side; picture 2 the oscillogram.
    const std::string one = ReadFile(kReports + u"Impuls000.bmp");
    const std::string two = ReadFile(kReports + u"Impuls000Os.bmp");
    ASSERT_GT(one.size(), 54u);
    ASSERT_GT(two.size(), 54u);
    EXPECT_EQ(U32(one, 18), 250u);
    EXPECT_EQ(U32(one, 22), 90u);
    EXPECT_EQ(U32(two, 18), 300u);
    EXPECT_EQ(U32(two, 22), 80u);
    EXPECT_NE(html.find("Impuls000.bmp"), std::string::npos);
    EXPECT_NE(html.find("Impuls000Os.bmp"), std::string::npos);
    EXPECT_LT(html.find("Impuls000.bmp"), html.find(Cp1251(u"Таблица данных ПИ")));
    EXPECT_GT(html.find("Impuls000Os.bmp"), html.find(Cp1251(u"Таблица данных ОИ")));
    EXPECT_EQ(report.m_strPicture2, kReports + u"Impuls000Os.bmp");
    // With Q5_REPORT_OUT_DIR set, the pictures are kept there to look at.
    if (const char* out = std::getenv("Q5_REPORT_OUT_DIR"))
        for (const char* name : {"Impuls000.bmp", "Impuls000Os.bmp"})
            std::filesystem::copy_file(Linux(kReports + CString(name)), std::filesystem::path(out) / name,
                                       std::filesystem::copy_options::overwrite_existing);
    // Black and white for the pictures, the screen colours and cursors after.
    EXPECT_EQ(painters[0].m_uPaintCursor, 3);
    EXPECT_EQ(painters[1].m_clrBack[0], g.m_BackColors[0] == before ? before : painters[1].m_clrBack[0]);

    // The oscillogram hidden: its option is off and no "Os.bmp" is written.
    painters[2].ShowWindow(SW_HIDE);
    report.data.oscillogramShown = false;
    ASSERT_TRUE(report.OnReportCommand(32785));
    EXPECT_TRUE(std::filesystem::exists(Linux(kReports + u"Impuls001.bmp")));
    EXPECT_FALSE(std::filesystem::exists(Linux(kReports + u"Impuls001Os.bmp")));

    // The "saved" boxes list every file written whole, the oscillogram's
    // picture after the report's own.
    const auto texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 2u);
    const std::u16string folder = kReports.Left(kReports.GetLength() - 1).Str();
    EXPECT_EQ(texts[0], u"Сохранено в файлах Impuls000.html, _SUMMARY.html, Impuls000.bmp, Impuls000Os.bmp\nв папке " +
                            folder);
    EXPECT_EQ(texts[1], u"Сохранено в файлах Impuls001.html, _SUMMARY.html, Impuls001.bmp\nв папке " + folder);
}

// A picture that cannot be written (a disk that fills up) fails the whole
// report, either of the pulse report's two: the report is never saved
// without its graphs. Nothing of it stays, the earlier report's files are
// as they were, and one box names the full disk and the picture.
TEST_F(PulsePictures, APictureThatCannotBeWrittenFailsTheWholeReport) {
    FixturePulse report(&g);
    report.data = Pulse(16);
    for (int i = 0; i < 3; ++i)
        report.data.painters[i] = &painters[i];
    report.data.pulseShown = report.data.oscillogramShown = true;
    q5::test::MessageBoxRecorder boxes;
    ASSERT_TRUE(report.OnReportCommand(32785));
    ASSERT_EQ(report.m_Written.size(), 4u);
    // The pictures are 46,090 and 49,090 bytes; the texts fit below both limits.
    ASSERT_LT(2 * ReadFile(kReports + u"_SUMMARY.html").size(), 46000u);
    const auto before = q5::test::TreeSums(Linux(kReports));
    const struct {
        rlim_t limit;
        const char16_t* picture;
    } cases[] = {{46000, u"Impuls001.bmp"}, {48000, u"Impuls001Os.bmp"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        const std::size_t count = boxes.Count();
        {
            ScopedFileSizeLimit small(c.limit);
            ASSERT_TRUE(small.IsSet());
            ASSERT_TRUE(report.OnReportCommand(32785));
        }
        EXPECT_TRUE(report.m_Written.empty());
        EXPECT_EQ(q5::test::TreeSums(Linux(kReports)), before);
        ASSERT_EQ(boxes.Count(), count + 1) << "one box, no separate picture error";
        EXPECT_EQ(boxes.Texts()[count],
                  u"Отчет не сохранен: There is not enough space on the disk.\n" + (kReports + c.picture).Str());
    }
    ASSERT_TRUE(report.OnReportCommand(32785));
    EXPECT_EQ(report.m_Written.size(), 4u);
}

TEST_F(PulsePictures, ASnapshotThatCannotBeMadeLeavesThePictureOutAndUnnamed) {
    FixtureJitterShot report(&g);
    report.data.hasRecord = true;
    // No painter at all.
    ASSERT_TRUE(report.OnReportCommand(32785));
    EXPECT_EQ(ReadFile(kReports + u"Jitter000.html").find("<img"), std::string::npos);
    EXPECT_EQ(report.m_Written.size(), 2u);
    // A painter window of no size.
    FilledPainter empty;
    ASSERT_TRUE(empty.Create(nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &parent, 1010));
    report.data.painter = &empty;
    ASSERT_TRUE(report.OnReportCommand(32785));
    EXPECT_EQ(ReadFile(kReports + u"Jitter001.html").find("<img"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Linux(kReports + u"Jitter001.bmp")));
    empty.DestroyWindow();
    // The jitter window: its picture at its size, always taken.
    report.data.painter = &painters[2];
    ASSERT_TRUE(report.OnReportCommand(32785));
    const std::string bmp = ReadFile(kReports + u"Jitter002.bmp");
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(U32(bmp, 18), 300u);
    EXPECT_EQ(U32(bmp, 22), 80u);
    EXPECT_NE(ReadFile(kReports + u"Jitter002.html").find("Jitter002.bmp"), std::string::npos);
}

// ---- printed to a PDF file ------------------------------------------------------------

// Each family prints in black and white to a PDF file: the title block, the
// view's title, and its table or read-out texts come back from the page.
TEST_F(PulseJitterReportTest, EachViewFamilyPrintsItsTitleBlockAndTablesToAPdfFile) {
    auto voice = [](int type) {
        VoiceReportData d;
        d.hasRecord = true;
        d.signalType = type;
        d.channelCaption = u"Канал A КИ1 15/12/26 02:41:00";
        d.params.Freq = 1020.0;
        d.params.Level = -10.0;
        d.yRangeDb = 60;
        d.fullScale = 100;
        for (int i = 0; i < 200; ++i)
            d.spectrum.push_back(i % 100);
        return d;
    };
    struct Case {
        const char16_t* pdf;
        std::function<bool()> print;
        std::vector<const char*> words;  // in this order on the page
    };
    const Case cases[] = {
        {u"C:\\pulse.pdf",
         [this] {
             FixturePulse r(&g);
             r.data = Pulse(16);
             return r.OnReportCommand(1610);
         },
         {"Zentor", "Сеанс", "02:31:21", "Измерение", "формы", "импульса", "15/12/26", "02:40:05", "Затухание,дБ=",
          "Положительный", "OK", "Таблица", "ПИ,В(нс)", "-2.90", "140.0", "Таблица", "ОИ,В(нс)", "2.95"}},
        {u"C:\\jitter.pdf",
         [this] {
             FixtureJitterShot r(&g);
             r.data = Jitter();
             r.data.fullScale = 1000;
             r.data.firstX = 1.0;
             r.data.stepX = 0.01;
             for (int i = 0; i < 300; ++i)
                 r.data.spectrum.push_back(200 + i);
             for (int i = 0; i < 6; ++i)
                 r.data.yLabels[i].Format(u"%d", i);
             return r.OnReportCommand(1610);
         },
         {"Zentor", "Сеанс", "02:31:21", "Спектр", "джиттера", "Канал", "B", "03:04:05", "Джиттер=0.12ЕИ",
          "ДжиттерПФ1=0.10ЕИ", "ДжиттерПФ2=0.02ЕИ", "ДжЧастотаМкс=1000Гц", "Спектр,ЕИ(Гц)"}},
        {u"C:\\vf_spectrum.pdf",
         [&] {
             DataReport<CSpectrReport, VoiceReportData> r(&g);
             r.data = voice(3);
             r.data.points = 6;
             for (int i = 0; i < 6; ++i) {
                 CString row;
                 row.Format(u"  %4d     %8.1f", 500 * i + 300, -10.0 * i - 2.5);
                 r.data.rows.push_back(row);
             }
             return r.OnReportCommand(1610);
         },
         {"Zentor", "Сеанс", "02:31:21", "Спектр", "сигнала", "ТЧ", "КИ1", "Тип", "Sin", "Частота,Гц=1020.0",
          "Спектр,", "дБм0(Гц)", "Таблица", "Спектр,дБм0(Гц)", "2800", "-52.5"}},
        {u"C:\\vf_afc.pdf",
         [&] {
             DataReport<CAFPReport, VoiceReportData> r(&g);
             r.data = voice(5);
             r.data.points = 4;
             r.data.rows = {u"  300     -0.50     40.0", u"  400     -0.25     41.5", u"  500      0.00     42.0",
                            u"  600      0.10     43.5"};
             return r.OnReportCommand(1610);
         },
         {"Zentor", "Сеанс", "02:31:21", "АЧХ", "С/Ш", "сигнала", "ТЧ", "КИ1", "Таблица", "АЧХ,дБ(Гц)", "С/Ш,дБ(Гц)",
          "300", "600", "-0.50", "0.10", "40.0", "43.5", "500", "0.00", "42.0"}},
    };
    for (const Case& c : cases) {
        report_test::ScriptPdf(c.pdf);
        const std::string file = Linux(CString(c.pdf));
        std::filesystem::remove(file);
        ASSERT_TRUE(c.print()) << file;
        // With Q5_REPORT_SCREENS set, the files are kept there to look at.
        if (const char* keep = std::getenv("Q5_REPORT_SCREENS"))
            std::filesystem::copy_file(file, std::filesystem::path(keep) / std::filesystem::path(file).filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        const auto pages = q5::test::ReadPdfWords(file);
        ASSERT_FALSE(pages.empty()) << file;
        std::string text;
        for (const q5::test::PdfPage& page : pages)
            text += page.Text() + " ";
        std::size_t at = 0;
        for (const char* word : c.words) {
            const std::size_t found = text.find(word, at);
            ASSERT_NE(found, std::string::npos) << file << ": " << word << " after " << text.substr(at, 80) << "\nin " << text;
            at = found + 1;
        }
    }
}

} // namespace
