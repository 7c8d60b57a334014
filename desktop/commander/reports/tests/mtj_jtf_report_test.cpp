// The MTJ and JTF reports: golden reports (25 points as 13 and 12 rows side
// by side, the quick-estimate texts, the verdicts), the verdicts of the
// points, and the black-and-white graph as recorded drawing calls: point
// marks on log-log axes and the mask line, over bad points too.
#include "MtjJtfReport.h"

#include "GoldenFile.h"
#include "ReportSession.h"

#include "Address.h"
#include "DataD.h"
#include "HeFo.h"

#include <PrintBase.h>
#include <PrintTesting.h>
#include <platform/commdlg.h>
#include <platform/codepage.h>
#include <platform/dialog.h>
#include <platform/paths.h>
#include <platform/recording_dc.h>
#include <platform/testing_ui.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace {

using report_test::Linux;
using report_test::ReadFile;
using report_test::Count;

using q5::DrawCall;
using q5::test::ExpectGolden;

// Frequencies of 25 points from 20 Hz to 100 kHz.
unsigned Frequency(int i) {
    // Equal steps on a logarithmic axis: each point is about 1.43 times the one before. Index 0
    // gives 20, 12 gives 1414 and 24 gives 20 * 5000 = 100000.
    return unsigned(std::lround(20.0 * std::pow(10.0, i * std::log10(5000.0) / 24.0)));
}

// Places a point relative to the mask at its own frequency, so a factor above 1 passes and one
// below 1 fails wherever the point lies. A start amplitude equal to the result stands for a search
// that ended at its limit; otherwise the start lies 100 higher.
tagDATA_MTJ MtjPoint(int i, double factor, bool atLimit) {
    tagDATA_MTJ p{};
    p.uFreq = Frequency(i);
    p.sES = std::int16_t(i % 3);
    p.uMTJ = unsigned(CDataD::MTJGetThreshold(int(p.uFreq)) * factor + 0.5);
    p.uStart = atLimit ? p.uMTJ : p.uMTJ + 100;
    return p;
}

// The point tables as the view fills them: 13 rows a table.
void FillTables(JitterReportData& d) {
    // The mask, the quick mode and the points must be set before this call, because the texts and
    // colours of the rows are worked out from them.
    const int mask = d.jtfMask;
    const std::size_t n = d.jtf ? d.jtfPoints.size() : d.mtj.size();
    for (std::size_t i = 0; i < n; ++i) {
        JitterReportData::Row row;
        if (d.jtf) {
            const tagDATA_JTF& p = d.jtfPoints[i];
            row.cells[0].Format(u"%d", int(p.uFreq));
            // The amplitude is kept in hundredths, so 150 is printed as 1.50.
            row.cells[1].Format(u"%5.2f", p.uUI / 100.0);
            row.cells[2] = jtfview::GainText(p.dGain);
            row.colours[0] = row.colours[1] = row.colours[2] = jtfview::RowColor(p.dGain, p.uFreq, mask);
        } else {
            const tagDATA_MTJ& p = d.mtj[i];
            row.cells[0].Format(u"%d", int(p.uFreq));
            row.cells[1] = mtjview::UIText(p, d.quick);
            row.cells[2] = mtjview::ESText(p);
            row.colours[0] = row.colours[1] = row.colours[2] = mtjview::RowClass(p, d.quick);
        }
        // Points 0 to 12 go to the first table and 13 to 24 to the second. Rows are appended, so a
        // caller that fills the tables again must clear them first.
        d.tables[i / 13].push_back(row);
        d.shown[i / 13] = true;
    }
}

// Point 4 lies at half the mask and makes the series fail. Points 0, 5, 10, 15 and 20 ended at the
// limit of their search, so the texts of both kinds of point appear in one report.
JitterReportData Mtj25(int quick) {
    JitterReportData d;
    d.channel = 1;
    d.params = true;
    d.maxES = 2;
    d.interval = 10;
    d.quick = short(quick);
    for (int i = 0; i < 25; ++i)
        d.mtj.push_back(MtjPoint(i, i == 4 ? 0.5 : 1.5, i % 5 == 0));
    FillTables(d);
    d.verdict = MtjVerdict(d.mtj, d.quick);
    return d;
}

JitterReportData Jtf25() {
    JitterReportData d;
    d.jtf = true;
    d.jtfMask = 1;
    d.maskText = u"Маска JTF (1)";
    for (int i = 0; i < 25; ++i) {
        tagDATA_JTF p{};
        p.uFreq = Frequency(i);
        // The gain falls evenly from -0.5 dB to -19.7 dB at the last point, apart from two
        // outliers: point 7 rises to 2 dB, and point 20 drops to -45 dB, below the graph's lowest
        // label of -40.
        p.dGain = i == 7 ? 2.0 : i == 20 ? -45.0 : -0.5 - 0.8 * i;
        p.uUI = 150;
        d.jtfPoints.push_back(p);
    }
    FillTables(d);
    d.verdict = JtfVerdict(d.jtfPoints, d.jtfMask);
    return d;
}

// Collect hands out a copy of data each time it is called, so a test can change data between two
// commands on one report and the second command sees the change.
class FixtureJitter : public CJitterReport {
public:
    FixtureJitter(CGlobals* g, bool jtf) : CJitterReport(nullptr, g, jtf) {}
    JitterReportData data;

protected:
    JitterReportData Collect() override { return data; }
};

class JitterReportTest : public ::testing::Test, protected ReportSession {
protected:
    void SetUp() override {
        StartReports();
        ASSERT_TRUE(loaded);
        // Replaces the user in the options dialog; dialogs with other identifiers are ignored. A
        // test that needs the graph installs a hook of its own in place of this one.
        q5::ui::SetModalHook([](HWND dialog, UINT id) {
            if (id != CDlgPrint::IDD)
                return;
            // Graphs off: the table stays, as one of the two must.
            ::SendMessage(::GetDlgItem(dialog, int(CDlgPrint::IDC_GRAPHS)), BM_CLICK, 0, 0);
            AnswerOptions(dialog);
        });
    }
    void TearDown() override { EndReports(); }
};

TEST_F(JitterReportTest, ReportsOfMtjAndJtfAreTheGoldenBytes) {
    struct Case {
        const char* file;
        bool jtf;
        int colour;
        std::function<JitterReportData()> data;
    };
    const Case cases[] = {
        {"mtj_25_points_quick1_colour.html", false, 1, [] { return Mtj25(1); }},
        {"mtj_undetermined_quick2_mono.html", false, 0,
         [] {
             // Cuts the series to three points, the last not evaluated, which makes the verdict
             // undetermined. The old rows must be cleared before the tables are filled again, and
             // the flags of the later tables reset, since filling only sets flags and does not
             // clear them.
             JitterReportData d = Mtj25(2);
             d.mtj.resize(3);
             d.mtj[2].sES = mtj::kNotEvaluated;
             for (auto& t : d.tables)
                 t.clear();
             d.shown[1] = d.shown[2] = false;
             FillTables(d);
             d.verdict = MtjVerdict(d.mtj, d.quick);
             return d;
         }},
        {"jtf_25_points_failed_mono.html", true, 0, [] { return Jtf25(); }},
    };
    for (const Case& c : cases) {
        // Empties the folder so that each case gets number 000 again; two of the three cases would
        // otherwise write MTJ reports with rising numbers.
        std::filesystem::remove_all(Linux(u"C:\\Korvane\\Q5Archive\\Reports\\"));
        FixtureJitter report(&g, c.jtf);
        report.data = c.data();
        // The last case is a black and white one, so the global flag is left at 0 for the tests
        // that follow.
        g_bColorPrint = c.colour;
        ASSERT_TRUE(report.OnReportCommand(32785)) << c.file;
        ExpectGolden(c.file, ReadFile(kReportFolder + (c.jtf ? u"JTF000.html" : u"MTJ000.html")));
    }
}

TEST_F(JitterReportTest, TwentyFivePointsMakeTablesOfThirteenAndTwelveRows) {
    FixtureJitter report(&g, false);
    report.data = Mtj25(0);
    ASSERT_TRUE(report.OnReportCommand(32785));
    const std::string own = ReadFile(kReportFolder + u"MTJ000.html");
    EXPECT_EQ(Count(own, "<th VALIGN=TOP>"), 2u);
    // The second match splits the page in two, so the rows of each sub-table can be counted apart:
    // 13 + 1 before it and 12 + 1 after it.
    const std::size_t second = own.find("<th VALIGN=TOP>", own.find("<th VALIGN=TOP>") + 1);
    EXPECT_EQ(Count(own.substr(0, second), "<TR>"), 14u) << "a head row and 13 rows";
    EXPECT_EQ(Count(own.substr(second), "<TR>"), 13u) << "a head row and 12 rows";
    // One table shown: one sub-table of all 25.
    report.data.shown[1] = false;
    ASSERT_TRUE(report.OnReportCommand(32785));
    // The first report is still in the folder, so the second one takes the next number.
    const std::string single = ReadFile(kReportFolder + u"MTJ001.html");
    EXPECT_EQ(Count(single, "<th VALIGN=TOP>"), 1u);
    EXPECT_EQ(Count(single, "<TR>"), 26u);
}

TEST_F(JitterReportTest, PrintsTheTableAndTheGraphDrawnAnewInBlackAndWhite) {
    std::vector<UINT> seen;
    // Takes the place of the hook from SetUp, which would switch the graph off. The file name is
    // captured by value because the hook goes on running after this function has returned, while
    // seen is shared so that the test can check which dialogs came up.
    auto script = [&seen](const std::u16string& file) {
        q5::ui::SetModalHook([&seen, file](HWND dialog, UINT id) {
            seen.push_back(id);
            if (id == CDlgPrint::IDD) {
                AnswerOptions(dialog);
            } else if (id == q5::ui::kFileDialogTemplate) {
                ::SetDlgItemText(dialog, edt1, file.c_str());
                ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
            } else {
                // What is neither the options nor the file dialog is taken for the print dialog;
                // the last entry of its printer list is chosen, the one that leads to the PDF
                // file.
                HWND list = ::GetDlgItem(dialog, cmb4);
                ::SendMessage(list, CB_SETCURSEL, ::SendMessage(list, CB_GETCOUNT, 0, 0) - 1, 0);
                ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
            }
        });
    };
    for (bool jtf : {false, true}) {
        const std::u16string file = jtf ? u"C:\\jtf.pdf" : u"C:\\mtj.pdf";
        script(file);
        FixtureJitter report(&g, jtf);
        report.data = jtf ? Jtf25() : Mtj25(0);
        report.OnReportCommand(1610);
        const auto pages = q5::test::ReadPdfWords(Linux(CString(file.c_str())));
        ASSERT_FALSE(pages.empty()) << jtf;
        std::string text;
        for (const auto& page : pages)
            text += page.Text() + " ";
        std::size_t at = 0;
        // Searched one after the other, so the check covers the order on paper: heading, settings,
        // table with the mask column, then the graph with its axis labels.
        for (const char* word : {"Zentor", "Канал", "Контроль", jtf ? "Маска,дБ" : "Маска,ЕИ",
                                 jtf ? "JTF," : "MTJ,", jtf ? "-40" : "0,1", "Гц"}) {
            const std::size_t found = text.find(word, at);
            ASSERT_NE(found, std::string::npos) << word << " in " << text;
            at = found;
        }
        if (const char* keep = std::getenv("Q5_REPORT_SCREENS"))
            std::filesystem::copy_file(Linux(CString(file.c_str())),
                                       std::string(keep) + (jtf ? "/jtf_mono.pdf" : "/mtj_mono.pdf"),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    // Without a measured point nothing is printed and no printer is asked for.
    seen.clear();
    script(u"C:\\none.pdf");
    FixtureJitter empty(&g, false);
    empty.OnReportCommand(1610);
    // The options dialog is the only one seen: the command ends after it, before a printer or a
    // file name is asked for.
    EXPECT_EQ(seen, std::vector<UINT>{CDlgPrint::IDD});
    EXPECT_FALSE(std::filesystem::exists(Linux(u"C:\\none.pdf")));
}

// The verdict is 0 for passed, 1 for undetermined and 2 for failed. Undetermined outranks failed:
// one point that was not evaluated, or whose gain is not a number, gives 1 even beside a failing
// point. An empty series is undetermined too.
TEST(JitterVerdicts, ThePointsGiveTheVerdict) {
    tagDATA_MTJ pass = MtjPoint(3, 2.0, false), below = MtjPoint(3, 0.5, false), open = pass;
    open.sES = mtj::kNotEvaluated;
    EXPECT_EQ(MtjVerdict({}, 0), 1);
    EXPECT_EQ(MtjVerdict({pass, pass}, 0), 0);
    EXPECT_EQ(MtjVerdict({pass, below}, 0), 2);
    EXPECT_EQ(MtjVerdict({below, open}, 0), 1);
    tagDATA_JTF ok{1000, -0.5, 100}, high{1000, 3.0, 100}, none{1000, std::nan(""), 100};
    EXPECT_EQ(JtfVerdict({}, 1), 1);
    EXPECT_EQ(JtfVerdict({ok}, 1), 0);
    EXPECT_EQ(JtfVerdict({ok, high}, 1), 2);
    EXPECT_EQ(JtfVerdict({high, none}, 1), 1);
}

// ---- the black-and-white graph -----------------------------------------------------

class JitterGraphTest : public ::testing::Test {
protected:
    // Uses a print object of its own instead of the global one, since the drawing function is
    // given its target. The record is cleared last, so the tests see the calls of the graph alone.
    void SetUp() override {
        dc = q5::CreateRecordingDC();
        ASSERT_EQ(print.AttachPrinter(dc), 0);
        print.StartDocument();
        print.AddFontSet(u"Courier New", 10, 14);
        ASSERT_EQ(print.BeginPage(), 0);
        print.PrintText(u"", 2);
        q5::ClearRecordedCalls(dc);
    }
    void TearDown() override {
        print.EndLastPage();
        print.EndDocument();
        DeleteDC(dc);
    }
    std::vector<DrawCall> Calls(DrawCall::Kind kind) const {
        std::vector<DrawCall> out;
        for (const DrawCall& c : q5::RecordedCalls(dc))
            if (c.kind == kind)
                out.push_back(c);
        return out;
    }
    bool HasText(const std::u16string& t) const {
        for (const DrawCall& c : Calls(DrawCall::Text))
            if (c.text == t)
                return true;
        return false;
    }
    std::string Texts() const {
        std::string out;
        for (const DrawCall& c : Calls(DrawCall::Text))
            out += "[" + q5::ToUtf8(c.text) + "]";
        return out;
    }
    // Arrows as ('^' or 'v', x, y of the head's base).
    std::vector<std::tuple<char, long, long>> Arrows() const {
        // The third corner is the tip and the first lies on the base. As y grows downwards, a tip
        // with the smaller y points up. The result pairs the tip's x with the base's y.
        std::vector<std::tuple<char, long, long>> out;
        for (const DrawCall& c : Calls(DrawCall::Polygon))
            out.emplace_back(c.points[2].y < c.points[0].y ? '^' : 'v', c.points[2].x, c.points[0].y);
        return out;
    }
    CPrintBase print;
    HDC dc = nullptr;
};

TEST_F(JitterGraphTest, MtjMarksCrossesAndUpArrowsOnLogLogAxesWithTheG823Mask) {
    JitterReportData d;
    // The frequencies are 20, 168, 1414 and 11892 Hz, all at 1.5 times the mask. The second and
    // the fourth ended at their limit and become arrows, the other two crosses.
    d.mtj = {MtjPoint(0, 1.5, false), MtjPoint(6, 1.5, true), MtjPoint(12, 1.5, false),
             MtjPoint(18, 1.5, true)};
    // The point tables list more rows than there are measured points: the
    // marks are the points' only.
    d.tables[0].resize(13);
    d.tables[1].resize(12);
    // The result is the number of marks drawn. The 100 passed here is the top edge, which is why
    // the positions below are compared with 100 plus an offset of the print object.
    EXPECT_EQ(DrawJitterGraph(print, d, 50, 100, 700, 1000, 50), 4);
    // Two points at the limit of their search: two up arrows, on the plot.
    const auto arrows = Arrows();
    ASSERT_EQ(arrows.size(), 2u);
    for (const auto& [kind, x, y] : arrows) {
        EXPECT_EQ(kind, '^');
        EXPECT_GT(y, 100 + print.HeaderHeight());
        EXPECT_LT(y, 100 + print.PlotBottom());
    }
    EXPECT_LT(std::get<1>(arrows[0]), std::get<1>(arrows[1])) << "higher frequencies lie further right";
    // The G.823 mask: one line of its five points, pen 3.
    const auto lines = Calls(DrawCall::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points.size(), 5u);
    EXPECT_EQ(lines[0].penWidth, 3);
    // Falling from 188 to 20 hundredths of UI: its last point lies lower.
    EXPECT_GT(lines[0].points[4].y, lines[0].points[0].y);
    for (const char16_t* label : {u"0,1", u" 1", u"10", u"100", u"MTJ, ЕИ(Гц)"})
        EXPECT_TRUE(HasText(label)) << Texts();
    // Portrait: half the printable height; three decades of log lines.
    EXPECT_EQ(print.GraphRect().Height(), 500);
}

TEST_F(JitterGraphTest, BadPointsStayOnThePlotOrAreLeftOut) {
    // MTJ: amplitude 0 is a down arrow at the bottom; a quick estimate marks
    // a point below its limit with a dash; frequency 0 lies left of the plot.
    JitterReportData m;
    m.quick = 1;
    tagDATA_MTJ zero = MtjPoint(5, 1.0, false);
    // Zero has no logarithm, so this point cannot be placed by its value and has to be held at the
    // lower edge.
    zero.uMTJ = 0;
    tagDATA_MTJ noFrequency = MtjPoint(8, 1.0, false);
    noFrequency.uFreq = 0;
    m.mtj = {zero, noFrequency};
    DrawJitterGraph(print, m, 50, 100, 700, 1000, 50);
    auto arrows = Arrows();
    // Only the point of amplitude 0 gives an arrow; the one without a frequency must leave none.
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(std::get<0>(arrows[0]), 'v');
    EXPECT_EQ(std::get<2>(arrows[0]), 100 + print.PlotBottom());

    // JTF: -50 dB and -1e300 dB are down arrows at the bottom, +5 dB lies
    // above 0 dB, a gain that is not a number is not drawn.
    q5::ClearRecordedCalls(dc);
    JitterReportData j;
    j.jtf = true;
    j.jtfMask = 2;
    j.jtfPoints = {{1000, -50.0, 0},
                   {2000, -1.0e300, 0},
                   {4000, std::numeric_limits<double>::quiet_NaN(), 0},
                   {8000, std::numeric_limits<double>::infinity(), 0},
                   {16000, 5.0, 0}};
    // Three marks from five points: the two gains below the scale and the +5 dB point count, while
    // the one that is not a number and the infinite one are left out. Only the first two are
    // arrows.
    EXPECT_EQ(DrawJitterGraph(print, j, 50, 100, 700, 1000, 50), 3);
    arrows = Arrows();
    ASSERT_EQ(arrows.size(), 2u);
    for (const auto& [kind, x, y] : arrows) {
        EXPECT_EQ(kind, 'v');
        EXPECT_EQ(y, 100 + print.PlotBottom());
    }
    const auto lines = Calls(DrawCall::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    // This mask is a line of four points, and the bad gains beside it must not change that.
    EXPECT_EQ(lines[0].points.size(), 4u);
    for (const char16_t* label : {u"-40", u"+10", u"JTF, дБ(Гц)"})
        EXPECT_TRUE(HasText(label)) << Texts();
}

} // namespace
