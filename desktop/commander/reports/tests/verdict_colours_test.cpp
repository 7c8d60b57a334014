// The colours of the verdicts in the colour form of the reports: "OK" green
// (palette index 3) and "ERR" red (index 2), an undetermined MTJ verdict on
// index 1, the results tables' channel lines on the verdict's background;
// black and white in the black-and-white form. The palette texts are the
// HTML writer's default palette, the paper colours the print palette.
#include "CableReport.h"
#include "MtjJtfReport.h"
#include "PulseJitterReport.h"
#include "TablesReport.h"
#include "VoiceReport.h"

#include "ReportSession.h"
#include "RecordedPage.h"

#include "HeFo.h"

#include <platform/recording_dc.h>
#include <platform/testing_ui.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

using report_test::Cp1251;
using report_test::Linux;
using report_test::ReadFile;

// The HTML palette: index 0 is written as black text, 1 yellow, 2 red, 3 green.
const char* const kHtmlText[4] = {"#000000", "#ffff00", "#f00000", "#00c000"};
// Differs from the text palette only at index 0, where a cell without a verdict colour is white
// instead of black.
const char* const kHtmlBack[4] = {"#ffffff", "#ffff00", "#f00000", "#00c000"};
// The print palette: index 1 differs.
const COLORREF kPaper[4] = {RGB(0, 0, 0), RGB(192, 192, 0), RGB(240, 0, 0), RGB(0, 192, 0)};

// A one-line text of a report in the colour of palette entry `index`.
std::string ColouredLine(const std::u16string& text, int index) {
    // The fragment starts inside the tag that sets the colour and runs to the closing cell tag, so
    // a match ties colour, white background and the whole text to one cell. Index 3 gives
    // color="#00c000", then the cell. Blanks at the end of the text count, because the closing tag
    // follows them directly.
    return std::string("color=\"") + kHtmlText[index] + "\"><td ALIGN=\"left\" BGCOLOR=#ffffff>" + Cp1251(text) +
           "</td>";
}

class VerdictColours : public ::testing::Test, protected ReportSession {
protected:
    void SetUp() override {
        StartReports();
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown.
        ASSERT_TRUE(loaded);
        g_HeFo.Clear();
        q5::ui::SetModalHook([](HWND dialog, UINT id) {
            if (id != CDlgPrint::IDD)
                return;
            // Graphs off where the dialog offers them: the tables stay.
            if (HWND graphs = ::GetDlgItem(dialog, int(CDlgPrint::IDC_GRAPHS)); graphs && ::IsWindowVisible(graphs) &&
                                                                                   ::IsWindowEnabled(graphs) &&
                                                                                   ::SendMessage(graphs, BM_GETCHECK, 0, 0))
                ::SendMessage(graphs, BM_CLICK, 0, 0);
            // Comes after the click above, so the graphs box is already cleared when the dialog is
            // answered.
            AnswerOptions(dialog);
        });
    }
    void TearDown() override {
        // The colour mode is a global that outlives the fixture; without the reset, the last mode
        // used would carry over into the next test.
        g_bColorPrint = 0;
        EndReports();
    }
    // The report file written by a file report of `report` in the colour mode.
    template <class Report>
    std::string Written(Report& report, int colour) {
        // Empties the report folder before each run, so the file read below can't be left over
        // from an earlier pass of a loop. A folder that doesn't exist yet is no error for
        // remove_all.
        std::filesystem::remove_all(Linux(u"C:\\Korvane\\Q5Archive\\Reports\\"));
        g_bColorPrint = colour;
        // EXPECT instead of ASSERT, because ASSERT macros return without a value and don't compile
        // in a function that returns a string.
        EXPECT_TRUE(report.OnReportCommand(32785));
        EXPECT_FALSE(report.m_Written.empty());
        // With nothing written, the result is an empty string instead of an access past the end;
        // the caller's search then fails as well.
        return report.m_Written.empty() ? std::string() : ReadFile(report.m_Written[0]);
    }
};

// Builds a small pulse record in which only the two mask verdicts vary: 1 is printed as OK, 0 as
// ERR. Index 0 of the arrays is the positive pulse, index 1 the negative one.
PulseReportData PulseOf(BYTE positiveOk, BYTE negativeOk) {
    PulseReportData d;
    d.hasRecord = true;
    d.record.iPoints = 16;
    // SYSTEMTIME holds the day of the week in third place, ahead of the day of the month, so the 2
    // is a weekday.
    d.record.st = SYSTEMTIME{2026, 12, 2, 15, 2, 40, 5, 0};
    d.record.uPointsMark = ADC_POINTS_MARK;
    d.samples = 8;
    d.stepNs = 10.0;
    d.inMask[0] = positiveOk;
    d.inMask[1] = negativeOk;
    d.ampRange = 3;
    // Fills two mirrored ramps, 0 to 0.7 and 0 to -0.7. The loop bound has to agree with
    // d.samples.
    for (int j = 0; j < 8; ++j) {
        d.values[0].push_back(j * 0.1);
        d.values[1].push_back(-j * 0.1);
    }
    return d;
}

TEST_F(VerdictColours, PulseVerdictsInTheirColoursInTheFile) {
    DataReport<CPulseReport, PulseReportData> report(&g);
    // Eight runs: both verdicts in every combination, each in both modes. The mixed pairs matter
    // most, since they would show one pulse taking the other's colour.
    for (BYTE positive : {0, 1})
        for (BYTE negative : {0, 1})
            for (int colour : {0, 1}) {
                report.data = PulseOf(positive, negative);
                const std::string html = Written(report, colour);
                // In colour, a pass gives 3 and a failure 2; in black and white both give 0,
                // whatever the verdict.
                const auto index = [&](BYTE ok) { return colour ? (ok ? 3 : 2) : 0; };
                // BYTE is a character type, so without the casts the verdicts would be streamed as
                // control characters.
                SCOPED_TRACE(testing::Message() << int(positive) << int(negative) << " colour " << colour);
                EXPECT_NE(html.find(ColouredLine(std::u16string(u"Положительный импульс - ") + (positive ? u"OK " : u"ERR"),
                                                 index(positive))),
                          std::string::npos);
                EXPECT_NE(html.find(ColouredLine(std::u16string(u"Отрицательный импульс - ") + (negative ? u"OK " : u"ERR"),
                                                 index(negative))),
                          std::string::npos);
            }
}

// The pulse body printed onto a recording page of the given size.
class PaperPulse : public DataReport<CPulseReport, PulseReportData> {
public:
    using DataReport::DataReport;
    // Calls the report body directly instead of going through OnReportCommand, so the printer,
    // document, fonts and page are set up here, in that order. A width greater than the height
    // makes the page landscape.
    std::vector<q5::DrawCall> Print(int width, int height, int colour) {
        HDC dc = q5::CreateRecordingDC(q5::RecordingPage{300, width, height});
        CPrivatePrint& p = g_PrintBase;
        EXPECT_EQ(p.AttachPrinter(dc), 0);
        p.StartDocument();
        std::tie(m_nFontFixed, m_nFontProp) = p.AddReportFontSets();
        p.SetLineSpacing(1);
        p.BeginPage();
        // Both globals are set just for the body. The printer flag is cleared again below, so that
        // a later file report doesn't start in printer mode.
        g_bToPrinter = 1;
        g_bColorPrint = colour;
        WriteReportBody();
        p.EndLastPage();
        p.EndDocument();
        g_bToPrinter = 0;
        // Copies the recorded calls into a local vector before the context that holds them is
        // deleted.
        std::vector<q5::DrawCall> calls = q5::RecordedCalls(dc);
        ::DeleteDC(dc);
        return calls;
    }
};

TEST_F(VerdictColours, PulseVerdictsInTheirColoursOnPaper) {
    PaperPulse report(&g);
    report.data = PulseOf(1, 0);
    // Portrait: a line a pulse, each in its verdict's colour.
    const auto portrait = report.Print(2480, 3508, 1);
    const q5::DrawCall* ok = RecordedText(portrait, u"Положительный импульс - OK ");
    const q5::DrawCall* err = RecordedText(portrait, u"Отрицательный импульс - ERR");
    // Has to be fatal: both pointers are dereferenced next, and a text that was not found leaves a
    // null one.
    ASSERT_TRUE(ok && err);
    EXPECT_EQ(ok->color, kPaper[3]);
    EXPECT_EQ(err->color, kPaper[2]);
    // Landscape: one line in the negative pulse's colour.
    const auto landscape = report.Print(3508, 2480, 1);
    // Each verdict takes three characters, "OK " or "ERR", and two blanks separate the pulses,
    // which makes three blanks after OK here and two after ERR below.
    const q5::DrawCall* both = RecordedText(landscape, u"Положительный импульс - OK   Отрицательный импульс - ERR");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->color, kPaper[2]);
    // Swapping the verdicts shows that the negative pulse alone decides. The first case would also
    // fit a rule that any failure turns the line red; here the positive pulse fails and the line
    // is still green.
    report.data = PulseOf(0, 1);
    const auto landscapeOk = report.Print(3508, 2480, 1);
    const q5::DrawCall* bothOk = RecordedText(landscapeOk, u"Положительный импульс - ERR  Отрицательный импульс - OK ");
    ASSERT_NE(bothOk, nullptr);
    EXPECT_EQ(bothOk->color, kPaper[3]);
    // Black and white: black.
    const auto mono = report.Print(2480, 3508, 0);
    // The data is still that of the last landscape run, positive failed and negative passed, so
    // both kinds of verdict are checked for black.
    ASSERT_NE(RecordedText(mono, u"Положительный импульс - ERR"), nullptr);
    EXPECT_EQ(RecordedText(mono, u"Положительный импульс - ERR")->color, kPaper[0]);
    EXPECT_EQ(RecordedText(mono, u"Отрицательный импульс - OK ")->color, kPaper[0]);
}

class FixtureCableVerdict : public CCableReport {
public:
    explicit FixtureCableVerdict(CGlobals* g) : CCableReport(nullptr, g, CableReportView::Response) {}
    CableReportData data;

protected:
    // Hands the report a copy of the public data, so a test can change the verdict between runs
    // and the next run picks it up.
    CableReportData Collect() override { return data; }
};

class FixtureJitterVerdict : public CJitterReport {
public:
    explicit FixtureJitterVerdict(CGlobals* g) : CJitterReport(nullptr, g, false) {}
    JitterReportData data;

protected:
    JitterReportData Collect() override { return data; }
};

TEST_F(VerdictColours, MaskVerdictsOfTheCableVoiceAndMtjReports) {
    struct Case {
        const char* name;
        std::function<std::string(int colour)> write;
        // The passed text ends in a blank for cable and voice but not for MTJ; the search is
        // exact, so the difference has to be kept.
        std::u16string line;
        int index;  // in colour
    };
    FixtureCableVerdict cable(&g);
    cable.data.time = u"15/12/26 02:31:21";
    cable.data.readOut = u"Затухание,дБ=12.25";
    DataReport<CAFPReport, VoiceReportData> voice(&g);
    voice.data.signalType = 5;
    voice.data.channelCaption = u"Канал A КИ1 ";
    FixtureJitterVerdict mtj(&g);
    mtj.data.channel = 0;
    // The verdict codes run in opposite senses: for cable and voice 1 is a pass and 0 a failure,
    // while for MTJ 0 is a pass, 1 undetermined and 2 a failure. The lambdas capture the reports
    // by reference and set the verdict just before writing, so the reports must outlive this
    // table.
    const Case cases[] = {
        {"cable passed", [&](int c) { cable.data.verdict = 1; return Written(cable, c); }, u"Контроль маски АЧХ - OK ", 3},
        {"cable failed", [&](int c) { cable.data.verdict = 0; return Written(cable, c); }, u"Контроль маски АЧХ - ERR", 2},
        {"voice passed", [&](int c) { voice.data.verdict = 1; return Written(voice, c); }, u"Контроль маски АЧХ - OK ", 3},
        {"voice failed", [&](int c) { voice.data.verdict = 0; return Written(voice, c); }, u"Контроль маски АЧХ - ERR", 2},
        {"MTJ passed", [&](int c) { mtj.data.verdict = 0; return Written(mtj, c); }, u"Контроль маски - OK", 3},
        {"MTJ undetermined", [&](int c) { mtj.data.verdict = 1; return Written(mtj, c); }, u"Контроль маски - ??", 1},
        {"MTJ failed", [&](int c) { mtj.data.verdict = 2; return Written(mtj, c); }, u"Контроль маски - ERR", 2},
    };
    for (const Case& c : cases)
        for (int colour : {0, 1}) {
            const std::string html = c.write(colour);
            EXPECT_NE(html.find(ColouredLine(c.line, colour ? c.index : 0)), std::string::npos)
                << c.name << " colour " << colour;
        }
}

TEST_F(VerdictColours, TheResultsTablesChannelLinesStandOnTheirVerdictsBackground) {
    DataReport<CTablesReport, TablesReportData> report(&g);
    report.data.kind = 7;
    // The status texts stay fixed while the colours change. In the last pair channel B reads as
    // not accepted yet is expected on green, so the background must come from channelColour and
    // not from the wording.
    const std::u16string status[2] = {u"Принят", u"Не принят"};
    for (int ch = 0; ch < 2; ++ch) {
        report.data.channel[ch] = true;
        report.data.statusShown[ch] = true;
        report.data.status[ch] = CString(status[ch].c_str());
    }
    // The view's verdict palette indexes: none (-1 reads as 0), 1, 2 and 3.
    const int verdicts[][2] = {{3, 2}, {1, -1}, {-1, 3}};
    for (const auto& v : verdicts)
        for (int colour : {0, 1}) {
            report.data.channelColour[0] = v[0];
            report.data.channelColour[1] = v[1];
            const std::string html = Written(report, colour);
            for (int ch = 0; ch < 2; ++ch) {
                // Clamping -1 to 0 selects white and keeps the index inside kHtmlBack. A verdict
                // of 3 gives #00c000 in colour and white in black and white.
                const int back = colour ? std::max(v[ch], 0) : 0;
                const std::string line = std::string("BGCOLOR=") + kHtmlBack[back] + ">" +
                                         Cp1251((ch == 0 ? u"Канал A  " : u"Канал B  ") + status[ch]) + "</td>";
                EXPECT_NE(html.find(line), std::string::npos) << "channel " << ch << " verdict " << v[ch] << " colour "
                                                               << colour;
            }
        }
}

} // namespace
