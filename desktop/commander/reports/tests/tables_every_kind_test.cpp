// The results-tables report of every table kind: for each kind the view
// offers, the report's table is the view's table (its columns, its rows,
// each cell as the view shows it); and a two-sided table (near and far end
// side by side) as golden bytes in the file and as golden words on paper.
#include "TablesReport.h"

#include "ReportSession.h"
#include "GoldenFile.h"

#include "CommanderViewResources.h"
#include "HeFo.h"
#include "TablesSession.h"

#include <PrintTesting.h>
#include <platform/codepage.h>
#include <platform/screen.h>
#include <platform/testing_ui.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using report_test::Linux;
using report_test::ReadFile;

// The tables of a report file: each a list of rows (the header first), each
// a list of cell texts, as the HTML holds them.
using HtmlTable = std::vector<std::vector<std::string>>;

std::vector<HtmlTable> TablesOf(const std::string& html) {
    std::vector<HtmlTable> tables;
    for (std::size_t at = html.find("<table cellpadding"); at != std::string::npos;
         at = html.find("<table cellpadding", at + 1)) {
        const std::size_t end = html.find("</table>", at);
        const std::string t = html.substr(at, end - at);
        HtmlTable table;
        for (std::size_t row = t.find("<TR>"); row != std::string::npos; row = t.find("<TR>", row + 1)) {
            const std::string r = t.substr(row, t.find("</TR>", row) - row);
            std::vector<std::string> cells;
            for (std::size_t pre = r.find("<PRE>"); pre != std::string::npos; pre = r.find("<PRE>", pre + 1))
                cells.push_back(r.substr(pre + 5, r.find("</PRE>", pre) - pre - 5));
            table.push_back(cells);
        }
        tables.push_back(table);
    }
    return tables;
}

class TablesEveryKind : public ::testing::Test, protected ReportSession {
protected:
    void SetUp() override {
        StartReports();
        // No page header block left by an earlier test: the page starts
        // where a fresh program starts it.
        g_HeFo.Clear();
        g_HeFo.bLoaded = false;
        q5::SetScreenSize(1280, 1024);
        ASSERT_TRUE(vn4::RegisterCommanderViewResources());
        q5::ui::SetModalHook([](HWND dialog, UINT id) {
            if (id == CDlgPrint::IDD)
                AnswerOptions(dialog);
        });
    }
    void TearDown() override {
        g_bColorPrint = 0;
        EndReports();
    }
};

TEST_F(TablesEveryKind, TheReportsTableIsTheViewsTableInEveryKind) {
    // Both ports framed with CRC-4 and a payload test: every kind is offered.
    tables_session::Session s(roots, 3600, 11, {true, 4, true}, {true, 4, true});
    for (int port = 0; port < 2; ++port) {
        // Counters that differ from field to field and from port to port,
        // all below the session's seconds, so that no column can stand in
        // for another.
        auto rec = s.Record(port);
        for (int i = 0; 8 + 4 * i < 0xE4; ++i)
            tables_session::Put(rec, 8 + 4 * i, std::uint64_t(5 + (i * 37 + port * 11) % 900));
        for (int graph = 1; graph <= 8; ++graph)
            tables_session::Put(rec, tables_session::ErrorsAt(graph), std::uint64_t(1000 + 13 * graph + port),
                                tables_session::ErrorsWidth(graph));
        s.SetRecord(port, rec);
    }
    // Long-term norms with the signal parameters: the final report judges.
    tag92 norms{};
    norms.bOn = 1;
    norms.bSignalOn = 1;
    norms.dMaxUSR = 0.1;
    norms.sSections = 1;
    norms.iShare = 100000;
    norms.fFreqLimit = 102.4f;
    norms.fJitter1 = 1.5f;
    norms.fJitter2 = 0.2f;
    tables_session::WriteBytes(s.LinuxFolder() + "/Setup92.ini",
                               std::vector<std::uint8_t>(reinterpret_cast<std::uint8_t*>(&norms),
                                                         reinterpret_cast<std::uint8_t*>(&norms) + sizeof norms));
    reg.bRegKind = 11;
    g.m_Mode = 4;
    ASSERT_TRUE(s.Load(source));
    g.m_SessionFolder = s.Folder();
    CCmdTables view(nullptr, vn4::kTablesView.templateId, int(vn4::kTablesView.menuId), vn4::kViewToolbar, &g);
    view.SetTablesTime(SYSTEMTIME{2026, 11, 0, 1, 12, 0, 0, 0}, 3599);
    ASSERT_TRUE(view.Create(vn4::kTablesView.templateId));
    view.ShowWindow(SW_SHOW);
    // The reports go to the reports folder of the archive's session.
    g.m_SessionFolder = kReportSession;
    ASSERT_EQ(view.TableBox().GetCount(), 8);
    std::vector<int> kinds;
    for (int item = 0; item < view.TableBox().GetCount(); ++item) {
        view.ChooseItem(item);
        const int kind = view.Table();
        kinds.push_back(kind);
        std::filesystem::remove_all(Linux(u"C:\\Korvane\\Q5Archive\\Reports\\"));
        ASSERT_TRUE(view.Report().OnReportCommand(32785)) << kind;
        const std::vector<HtmlTable> tables = TablesOf(ReadFile(kReportFolder + u"Report000.html"));
        std::size_t next = 0;
        for (int ch = 0; ch < 2; ++ch) {
            CPMListCtrl* list = view.List(ch);
            ASSERT_NE(list, nullptr);
            if (!list->IsWindowVisible())
                continue;
            SCOPED_TRACE(testing::Message() << "kind " << kind << " channel " << ch);
            ASSERT_LT(next, tables.size());
            const HtmlTable& t = tables[next++];
            const int columns = list->GetColumnCount();
            ASSERT_EQ(t.size(), std::size_t(list->GetItemCount()) + 1) << "the header and a row a view row";
            for (const auto& row : t)
                ASSERT_EQ(row.size(), std::size_t(columns));
            for (int r = 0; r < list->GetItemCount(); ++r)
                for (int c = 0; c < columns; ++c) {
                    // Black and white: a warning or exceeded cell is marked.
                    const BYTE colour = list->GetCellColor(r, c);
                    const std::u16string mark = colour == 1 ? u"? " : colour == 2 ? u"! " : u"";
                    const std::u16string text = (mark + list->GetCellText(r, c)).substr(0, 63);
                    EXPECT_EQ(t[std::size_t(r) + 1][std::size_t(c)], q5::ToCp1251(text)) << "row " << r << " column " << c;
                }
        }
        EXPECT_EQ(next, tables.size()) << "kind " << kind << ": a table a channel that shows one";
    }
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    view.DestroyWindow();
}

// ---- a two-sided kind, golden --------------------------------------------------------

class TwoSidedReport : public DataReport<CTablesReport, TablesReportData> {
public:
    using DataReport::DataReport;

protected:
    double NormResults(tag92&, CString& first, CString& second) override {
        first = u"ES = 0.04%   SES= 0.002%";
        second = u"BBE= 0.0002%";
        return 0.5;
    }
};

// M.2100 by CRC-4 and E-bit, channel A passed, channel B failed on its far
// end; a warning and an exceeded cell, a far-end column wider than near.
TablesReportData TwoSided() {
    TablesReportData d;
    d.kind = 5;
    for (int ch = 0; ch < 2; ++ch) {
        d.channel[ch] = d.tableExists[ch] = d.normsExist[ch] = true;
        d.statusShown[ch] = true;
    }
    d.status[0] = u"Принят";
    d.status[1] = u"Не принят";
    d.channelColour[0] = 3;
    d.channelColour[1] = 2;
    d.rows[0] = {
        {{u"Время готовн."}, {u"3590   99.72%"}, {u"3590   99.72%"}},
        {{u"ES"}, {u"7    0.19%"}, {u"12    0.33%", 1}},
        {{u"SES"}, {u"2    0.06%"}, {u"0    0.00%"}},
    };
    d.rows[1] = {
        {{u"Время готовн."}, {u"3600  100.00%"}, {u"3541   98.36%"}},
        {{u"ES"}, {u"0    0.00%"}, {u"245    6.92%", 2}},
        {{u"SES"}, {u"0    0.00%"}, {u"37    1.04%", 2}},
    };
    d.norms.bOn = 1;
    d.normType = u"Долговременные нормы, 1 сутки";
    d.normTypeShown = true;
    d.periodSeconds = 3600;
    return d;
}

TEST_F(TablesEveryKind, ATwoSidedTableIsTheGoldenFileInColourAndBlackAndWhite) {
    ASSERT_TRUE(loaded);
    for (int colour : {1, 0}) {
        std::filesystem::remove_all(Linux(u"C:\\Korvane\\Q5Archive\\Reports\\"));
        TwoSidedReport report(&g);
        report.data = TwoSided();
        g_bColorPrint = colour;
        ASSERT_TRUE(report.OnReportCommand(32785));
        const std::string html = ReadFile(kReportFolder + u"Report000.html");
        q5::test::ExpectGolden(colour ? "tables_kind5_two_sided_colour.html" : "tables_kind5_two_sided_mono.html",
                               html);
        // Three columns a table, the far end's header and cells last.
        for (const HtmlTable& t : TablesOf(html)) {
            ASSERT_EQ(t.size(), 4u);
            for (const auto& row : t)
                ASSERT_EQ(row.size(), 3u);
            EXPECT_EQ(t[0][2], q5::ToCp1251(u"   Дальняя сторона    "));
        }
    }
}

TEST_F(TablesEveryKind, ATwoSidedTableIsTheGoldenWordsOnPaper) {
    ASSERT_TRUE(loaded);
    TwoSidedReport report(&g);
    report.data = TwoSided();
    g_bColorPrint = 1;
    report_test::ScriptPdf(u"C:\\two_sided.pdf");
    report.OnReportCommand(1610);
    const auto pages = q5::test::ReadPdfWords(Linux(u"C:\\two_sided.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    // Each word with its box, to a tenth of a point: the columns' alignment
    // (the numbers' right edges) is part of it.
    std::string words;
    for (const auto& w : pages[0].words) {
        char box[80];
        std::snprintf(box, sizeof box, "%7.1f %7.1f %7.1f ", w.xMin, w.xMax, w.yMax);
        words += box + w.text + "\n";
    }
    q5::test::ExpectGolden("tables_kind5_two_sided_paper.txt", words);
    // The far end's shares stand right-aligned in their column.
    const auto* far = pages[0].Find("Дальняя");
    ASSERT_NE(far, nullptr);
    std::vector<double> rightEdges;
    for (const auto& w : pages[0].words)
        if (w.xMin > far->xMin - 1 && !w.text.empty() && w.text.back() == '%')
            rightEdges.push_back(w.xMax);
    ASSERT_EQ(rightEdges.size(), 6u) << "three rows a channel";
    for (double x : rightEdges)
        EXPECT_NEAR(x, rightEdges[0], 0.5);
}

} // namespace
