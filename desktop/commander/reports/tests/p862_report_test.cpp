// The reports of the speech-quality views over fixture data: the results
// table, the diagram tables with their groupings and split headings, the
// head that goes into the summary only when it is new, the settings
// commands and the font sets of a print after a file report.
#include "P862Report.h"

#include "ReportSession.h"
#include "GoldenFile.h"

#include "Address.h"
#include "CL.h"
#include "HeFo.h"
#include "P862TestData.h"

#include <PrintTesting.h>
#include <platform/commdlg.h>
#include <platform/dialog.h>
#include <platform/paths.h>
#include <platform/print.h>
#include <platform/testing_ui.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using report_test::Linux;
using report_test::ReadFile;
using report_test::Count;

using q5::test::ExpectGolden;

// The cells of the first body row of the first data table.
std::size_t FirstRowCells(const std::string& html) {
    // A page without a table, or with a head and no rows, has no such marker and counts as 0
    // cells. The empty-table check below relies on that.
    const std::size_t body = html.find("<TBODY><TR>");
    if (body == std::string::npos)
        return 0;
    const std::size_t end = html.find("</TR>", body);
    std::size_t n = 0;
    // Each search starts one character past the last hit, and hits at or beyond the row's end stop
    // the count. Without a closing tag `end` is npos, so cells to the end of the page would be
    // counted.
    for (std::size_t at = html.find("<TD", body); at != std::string::npos && at < end; at = html.find("<TD", at + 1))
        ++n;
    return n;
}

TEST(P862Tables, HeadingsGroupingsAndTheSplitName) {
    struct Case {
        int diagram;
        int groups;
        int widths[2];
        std::u16string unit, name, title;
    } cases[] = {
        {P862_HIST, 4, {6, 8}, u"  мс  ", u"%", u"Таблица ЗадержГист %(мс)"},
        {P862_LOSSES, 6, {6, 3}, u"  с  ", u"П|О\r\n |ш", u"Таблица Потери_Ошибки(с)"},
        {P862_DELAY, 4, {6, 8}, u"  с  ", u"мс", u"Таблица Задержка, мс(с)"},
        {P862_FREQ, 4, {6, 8}, u"  Гц  ", u" дБ", u"Таблица АЧХ, дБ(Гц)"},
    };
    for (const Case& c : cases) {
        const P862TableLayout t = P862DiagramTable(c.diagram);
        EXPECT_EQ(t.groups, c.groups) << c.diagram;
        EXPECT_EQ(t.widths[0], c.widths[0]) << c.diagram;
        EXPECT_EQ(t.widths[1], c.widths[1]) << c.diagram;
        EXPECT_EQ(t.unit.Str(), c.unit) << c.diagram;
        EXPECT_EQ(t.name.Str(), c.name) << c.diagram;
        EXPECT_EQ(t.title.Str(), c.title) << c.diagram;
    }
    // Zero groups stands for a diagram without a table. An unknown number such as 77 gets the same
    // answer as the two level diagrams.
    EXPECT_EQ(P862DiagramTable(P862_RECEIVED).groups, 0);
    EXPECT_EQ(P862DiagramTable(P862_SAMPLE).groups, 0);
    EXPECT_EQ(P862DiagramTable(77).groups, 0);

    const BYTE marks[] = {0, 1, 2, 3, 0, 4};
    const std::vector<CString> rows = P862MarkRows(marks, 6);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Str(), u"0.016 0|I");
    EXPECT_EQ(rows[1].Str(), u"0.032 I|0");
    EXPECT_EQ(rows[2].Str(), u"0.048 I|I");
    EXPECT_TRUE(P862MarkRows(nullptr, 6).empty());
    EXPECT_TRUE(P862MarkRows(marks, 0).empty());
}

// Feeds the report from `data` instead of a view, hence the null first argument. Collect returns a
// copy, so a test may change `data` between commands and the next report picks up the new
// contents. Second() opens SettingsSecond to the tests.
class FixtureT : public CP862TReport {
public:
    explicit FixtureT(CGlobals* g) : CP862TReport(nullptr, g) {}
    P862TReportData data;
    int Second() { return SettingsSecond(); }

protected:
    P862TReportData Collect() override { return data; }
};

using FixtureTest = DataReport<CP862TestReport, P862TestReportData>;

class P862ReportTest : public ::testing::Test, protected ReportSession {
protected:
    void SetUp() override {
        StartReports();
        ASSERT_TRUE(loaded);
        g_HeFo.Data.iPrintCursor = 1;
        // Records every dialog in the order it opens but answers only the print options. A test
        // that opens another dialog has to set its own hook.
        q5::ui::SetModalHook([this](HWND dialog, UINT id) {
            dialogs.push_back(id);
            if (id == CDlgPrint::IDD)
                AnswerOptions(dialog);
        });
    }
    void TearDown() override { EndReports(); }
    // Three rows of 11 cells each. The name "Male<1>" carries markup characters so that the
    // escaping shows in the page.
    static P862TReportData Table() {
        P862TReportData d;
        d.second = 95;
        d.date = u"15/12/26";
        for (int i = 0; i < 3; ++i) {
            CString n;
            n.Format(u"%d", i + 1);
            d.rows.push_back({n, u"02:41:0" + n, u"Male<1>", u"3.912", u"4.100", u"1.50", u"0.25", u"0.000", u"0.000",
                              u" B ", u"16 "});
        }
        return d;
    }
    static P862TestReportData Diagrams(int upper, int lower) {
        P862TestReportData d;
        d.valid = true;
        d.second = 95;
        d.channelCaption = u"Канал B КИ16";
        d.sampleName = u"Male&1";
        d.resultLines = {u"LQ,балл      =3.912", u"STR0 END0  8.0c"};
        d.diagrams[0] = upper;
        d.diagrams[1] = lower;
        d.names[0] = P862DiagramInfo(upper).name;
        d.names[1] = P862DiagramInfo(lower).name;
        for (int k = 0; k < 2; ++k) {
            for (int i = 0; i < 7; ++i) {
                CString row;
                // The rows are laid out to match the widths of P862DiagramTable: "0.016 " and
                // "I|0" are 6 and 3 characters. The other format gives 6 characters, 5 blanks and
                // 8 characters, for widths 6 and 8.
                if (d.diagrams[k] == P862_LOSSES)
                    row.Format(u"%.3f %s", i * 0.016, i % 2 ? u"I|0" : u"0|I");
                else
                    row.Format(u" %5d     %8.3f", i * 10, i * 1.5);
                d.rows[k].push_back(row);
            }
        }
        return d;
    }
    std::vector<UINT> dialogs;
    const CString kReports = kReportFolder;
};

TEST_F(P862ReportTest, TheResultsTableIsGoldenAndTheHeadGoesIntoTheSummaryOnlyWhenNew) {
    FixtureT report(&g);
    report.data = Table();
    ASSERT_TRUE(report.OnReportCommand(32785));
    EXPECT_TRUE(dialogs.empty()) << "the results table has no options";
    const std::string first = ReadFile(kReports + u"VF_P862T000.html");
    ExpectGolden("p862_table.html", first);
    EXPECT_EQ(FirstRowCells(first), 11u);
    EXPECT_NE(first.find("Male&lt;1&gt;"), std::string::npos);
    // A second report: its head into its own file only, the rest into both.
    report.data.rows.resize(1);
    ASSERT_TRUE(report.OnReportCommand(32785));
    const std::string second = ReadFile(kReports + u"VF_P862T001.html");
    const std::string summary = ReadFile(kReports + u"_SUMMARY.html");
    // The literal is split because a hex escape takes in all the hex digits that follow it;
    // unsplit, the digits of the number would become part of \xB9. The pages are compared as
    // Windows-1251 bytes.
    const std::string head = "Zentor Q-5 \xB9" "0151201";
    EXPECT_EQ(Count(second, head), 1u);
    // Two reports have gone into the summary by now, so a count of 1 shows that the second left
    // its head out, while the title counted next appears twice.
    EXPECT_EQ(Count(summary, head), 1u);
    EXPECT_EQ(Count(summary, "\xCE\xF6\xE5\xED\xEA\xE0 \xEA\xE0\xF7\xE5\xF1\xF2\xE2\xE0 \xF0\xE5\xF7\xE8"), 2u)
        << "\"Оценка качества речи\" of both reports";

    // An empty table: the head row only, no date.
    report.data = P862TReportData{};
    ASSERT_TRUE(report.OnReportCommand(32785));
    const std::string empty = ReadFile(kReports + u"VF_P862T002.html");
    EXPECT_EQ(Count(empty, "<THEAD>"), 1u);
    EXPECT_EQ(FirstRowCells(empty), 0u);
}

TEST_F(P862ReportTest, TheDiagramTablesGroup11And17ColumnsWithTheSplitHeading) {
    FixtureTest report(&g);
    report.data = Diagrams(P862_HIST, P862_LOSSES);
    ASSERT_TRUE(report.OnReportCommand(32785));
    ASSERT_EQ(dialogs, std::vector<UINT>{CDlgPrint::IDD});
    const std::string html = ReadFile(kReports + u"VF_P862D000.html");
    ExpectGolden("p862_diagrams.html", html);
    EXPECT_EQ(FirstRowCells(html), 11u);
    // The inner search finds the first table's body, and stepping one past it makes the outer
    // search find the second. The assertion must come before substr, which throws when given npos.
    const std::size_t second = html.find("<TBODY><TR>", html.find("<TBODY><TR>") + 1);
    ASSERT_NE(second, std::string::npos);
    // FirstRowCells looks only at the first body it meets, so the page is cut to start at the
    // second table. Both counts are three columns a group less one: 4 * 3 - 1 = 11 and 6 * 3 - 1 =
    // 17.
    EXPECT_EQ(FirstRowCells(html.substr(second)), 17u);
    // The heading "П|О  |ш" in two lines, the marks centred.
    EXPECT_NE(html.find("\xCF|\xCE\r\n |\xF8"), std::string::npos);
    EXPECT_NE(html.find("<TD ALIGN=CENTER><PRE>0|I</PRE>"), std::string::npos);
    EXPECT_NE(html.find("Male&amp;1"), std::string::npos);
    // Without a window no picture is written or named.
    EXPECT_EQ(html.find("<img"), std::string::npos);
    // The report's own page and the summary; a picture would be a third file.
    EXPECT_EQ(report.m_Written.size(), 2u);

    // The two level diagrams have no tables and none is offered.
    report.data = Diagrams(P862_SAMPLE, P862_RECEIVED);
    report.data.tablesOffered = false;
    ASSERT_TRUE(report.OnReportCommand(32785));
    EXPECT_EQ(ReadFile(kReports + u"VF_P862D001.html").find("<THEAD>"), std::string::npos);
    // Bit 4 of the options belongs to the tables and must be clear when they are not offered.
    EXPECT_EQ(report.m_nOptions & 4, 0);
}

TEST_F(P862ReportTest, TheSettingsOfTheTableAreBlackAndWhiteForTheSelectedRowsSecond) {
    FixtureT report(&g);
    report.data = Table();
    EXPECT_EQ(report.Second(), 95);
    report.data.second = 0;
    // The second follows the data at each call and is not kept from the earlier one.
    EXPECT_EQ(report.Second(), 0);
    // The settings dialog opens; it is left with its cancel button.
    q5::ui::SetModalHook([this](HWND dialog, UINT id) {
        dialogs.push_back(id);
        ::SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    // Starts from colour so that the 0 afterwards can only come from the command, even though its
    // dialog is cancelled.
    g_bColorPrint = 1;
    report.OnReportCommand(1616);
    EXPECT_EQ(g_bColorPrint, 0);
    EXPECT_EQ(dialogs.size(), 1u);
}

TEST_F(P862ReportTest, APrintAfterAFileReportTakesTheReportFontSets) {
    FixtureT report(&g);
    report.data = Table();
    ASSERT_TRUE(report.OnReportCommand(32785));
    // The file report leaves its own font number here, which the print below must replace.
    EXPECT_EQ(report.m_nFontFixed, 2);
    q5::ui::SetModalHook([](HWND d, UINT id) {
        // Two dialogs pass through this hook: the printer choice, where the last list entry is
        // taken, and the file dialog that then asks for the PDF's name.
        if (id == q5::ui::kFileDialogTemplate) {
            ::SetDlgItemText(d, edt1, u"C:\\p862.pdf");
            ::SendMessage(d, WM_COMMAND, IDOK, 0);
            return;
        }
        HWND list = ::GetDlgItem(d, cmb4);
        ::SendMessage(list, CB_SETCURSEL, ::SendMessage(list, CB_GETCOUNT, 0, 0) - 1, 0);
        ::SendMessage(d, WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(report.OnReportCommand(1610));
    // Asking for the same face and sizes again must give back the number of the existing set, or
    // this comparison could not hold.
    EXPECT_EQ(report.m_nFontFixed, g_PrintBase.AddFontSet(u"Courier New", 10, 14));
    EXPECT_EQ(report.m_nFontProp, g_PrintBase.AddFontSet(u"Arial", 10, 14));
    const auto pages = q5::test::ReadPdfWords(Linux(u"C:\\p862.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    const std::string text = pages[0].Text();
    // Each search starts at the top of the page text, so the order of the words is not checked.
    for (const char* word : {"Оценка", "качества", "Таблица", "результатов", "15/12/26", "3.912", "MOS,"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
}

} // namespace
