// The cable graph reports: golden reports of the spectrum, the frequency
// response and the reflectogram, the point table's row filler over bad rows,
// the graph picture with the painter put back, printing with a graph window
// that holds no data, and report names that are all taken.
#include "CableReport.h"
#include "MtjJtfReport.h"

#include "GoldenFile.h"
#include "ReportSession.h"

#include "Address.h"
#include "HeFo.h"
#include "ObjectStore.h"
#include "PaintBase.h"
#include "SpAView.h"

#include <PrintTesting.h>
#include <platform/commdlg.h>
#include <platform/dialog.h>
#include <platform/paths.h>
#include <platform/print.h>
#include <platform/testing_ui.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using report_test::Linux;
using report_test::ReadFile;
using report_test::Count;

using q5::test::ExpectGolden;

// Width and height of a BMP file (0, 0 when it is none).
std::pair<int, int> BmpSize(const CString& path) {
    // Width and height are the four-byte fields at offsets 18 and 22, so 26 bytes is the least
    // that holds both. A negative height marks a bitmap stored top row first, which is why the
    // sign is dropped from the result.
    const std::string b = ReadFile(path);
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M')
        return {0, 0};
    std::int32_t w = 0, h = 0;
    std::memcpy(&w, b.data() + 18, 4);
    std::memcpy(&h, b.data() + 22, 4);
    return {w, h < 0 ? -h : h};
}

// Overrides Collect so that a run reports whatever the test put into data instead of asking a view
// for it. The pointers in data, rows and painter, stay owned by the test and must outlive the run.
class FixtureCable : public CCableReport {
public:
    FixtureCable(CGlobals* g, CableReportView v) : CCableReport(nullptr, g, v) {}
    CableReportData data;
    using CReportFrame::m_Flags;

protected:
    CableReportData Collect() override { return data; }
};

// A spectrum list as the view fills it: its heading, then one row a point.
std::unique_ptr<CTableList> SpectrumRows(int points) {
    // Row i stands for i * 20 kHz at a level of -10 - 1.5 * i, so row 11 reads 220 and -26.5. The
    // tests below look for exactly these numbers.
    auto rows = std::make_unique<CTableList>(20);
    rows->AddHeader(u" кГц  Спектр,дБм");
    for (int i = 0; i < points; ++i)
        rows->AddTableText(CableSpectrRow(i, 20.0f, -10.0f - 1.5f * float(i)).c_str(), 0);
    return rows;
}

// The ReportSession base stores and loads the session in its constructor, before SetUp runs, so
// SetUp only has to check loaded. Its g and boxes serve the tests directly.
class CableReportTest : public ::testing::Test, protected ReportSession {
protected:
    void SetUp() override {
        StartReports();
        ASSERT_TRUE(loaded);
        // The headers and footers object is global, so whatever an earlier test left in it would
        // otherwise get into the golden files.
        g_HeFo.Clear();
        g.m_Colors = {0x00FFFF, 0x00FF00, 0x0000FF, 0x008000};
        g.m_BackColors[0] = 0x000000;
        g.m_BackColors[1] = 0xFFFFFF;
        // The hook captures this, not copies, and reads pdf and clicks only when a dialog opens. A
        // test can therefore change either one after SetUp, right up to the command.
        q5::ui::SetModalHook([this](HWND dialog, UINT id) { report_test::AnswerPdfDialogs(dialog, id, pdf, clicks); });
    }
    // The modal hook points at this fixture, so it has to be removed before the fixture is
    // destroyed.
    void TearDown() override { EndReports(); }
    // Emptying the reports folder makes numbering start again at 000, which the names expected
    // below, such as Spectr000.html, depend on. Call it before each run inside a loop.
    void FreshReports() { std::filesystem::remove_all(Linux(u"C:\\Korvane\\Q5Archive\\Reports\\")); }

    std::vector<UINT> clicks;   // in the options dialog before its action button
    std::u16string pdf = u"C:\\cable.pdf";
};

// A top-level window with one painter child of 800 x 480.
struct PainterWindow {
    // The child needs its parent's window to exist when it is created, so the parent comes first
    // and the destructor goes the other way round. The two sizes differ so that a picture of the
    // wrong window shows up in its dimensions.
    PainterWindow() {
        parent.CreateEx(0, AfxRegisterWndClass(0), u"view", WS_POPUP | WS_VISIBLE, 0, 0, 900, 600, nullptr, nullptr);
        painter.Create(nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 480), &parent, 2000);
    }
    ~PainterWindow() {
        painter.DestroyWindow();
        parent.DestroyWindow();
    }
    CWnd parent;
    CPaintBase painter;
};

// ---- golden reports ----------------------------------------------------------------

TEST_F(CableReportTest, ReportsOfTheCableViewsAreTheGoldenBytes) {
    auto rows = SpectrumRows(12);
    struct Case {
        const char* file;
        CableReportView view;
        const char16_t* stem;
        int colour;
        // Fills in what differs between the cases after the common time has been set. The
        // spectrum's function takes rows by reference, so the list has to live as long as the
        // table of cases.
        std::function<void(CableReportData&)> setUp;
    };
    const Case cases[] = {
        {"cable_levels_12_points.html", CableReportView::Spectrum, u"Spectr000.html", 0,
         [&](CableReportData& d) {
             d.readOut = u"Уровень,дБм= -12.5   Частота,кГц= 1024.0";
             d.rows = rows.get();
             d.pointsShown = 12;
         }},
        {"cable_afc_passed_colour.html", CableReportView::Response, u"AFC000.html", 1,
         [](CableReportData& d) {
             // The three response cases differ in the verdict: 1, 0 and 255. The value 255 is
             // neither of the two results and has its own golden file, so it must not be treated
             // as just another non-zero verdict.
             d.readOut = u"Затухание,дБ=12.25  Защищенность,дБ=40.50";
             d.verdict = 1;
         }},
        {"cable_afc_failed_mono.html", CableReportView::Response, u"AFC000.html", 0,
         [](CableReportData& d) {
             d.readOut = u"Затухание,дБ=12.25  Защищенность,дБ=40.50";
             d.verdict = 0;
         }},
        {"cable_afc_no_check.html", CableReportView::Response, u"AFC000.html", 1,
         [](CableReportData& d) {
             d.readOut = u"-";
             d.verdict = 255;
         }},
        {"cable_refl_template_colour.html", CableReportView::Reflectogram, u"Refl000.html", 1,
         [](CableReportData& d) {
             d.readOut = u"Уровень,дБ= -3.5  Защищенность,дБ= 45.0";
             d.speed = 199.9f;
             // The name holds <, > and &, which have a meaning of their own in HTML, so the golden
             // file also fixes how the report writes such characters.
             d.templateName = u"14/12/26 <10:00> & 01";
         }},
        {"cable_refl_template_mono.html", CableReportView::Reflectogram, u"Refl000.html", 0,
         [](CableReportData& d) {
             d.readOut = u"Перегрузка!";
             d.speed = 199.9f;
             d.templateName = u"14/12/26 10:00:01";
         }},
    };
    for (const Case& c : cases) {
        FreshReports();
        FixtureCable report(&g, c.view);
        report.data.time = u"15/12/26 02:31:21";
        c.setUp(report.data);
        // StartReports set this global to black and white, so a case that wants colour has to set
        // it after SetUp and before the command.
        g_bColorPrint = c.colour;
        // The spectrum's graph is left out: its table alone.
        clicks = c.view == CableReportView::Spectrum ? std::vector<UINT>{CDlgPrint::IDC_GRAPHS} : std::vector<UINT>{};
        ASSERT_TRUE(report.OnReportCommand(32785)) << c.file;
        ASSERT_EQ(report.m_Written.size(), 2u) << c.file << ": own and summary, no picture without a painter";
        ExpectGolden(c.file, ReadFile(kReportFolder + c.stem));
    }
}

TEST_F(CableReportTest, TheLegendStandsOnlyInColourWithATemplateAndTheSpeedIsTruncated) {
    struct Case {
        int colour;
        const char16_t* templateName;
        float speed;
        // The number of legend lines expected, curve and template together: 2 when printing in
        // colour with a template named, 0 as soon as either is lacking.
        std::size_t legend;
        // A speed of 199.9 must give 199, not 200. The value -1.0e30 is far outside the range of
        // an int, where a plain conversion from float is undefined, and it must come out as 0. The
        // blank before that 0 keeps the search from matching the end of a longer number.
        const char* speedText;
    } cases[] = {
        {1, u"T", 199.9f, 2, "199\xEC/\xEC\xEA\xF1"}, {0, u"T", 199.9f, 0, "199\xEC"},
        {1, u"", 150.0f, 0, "150\xEC"},              {1, u"", -1.0e30f, 0, " 0\xEC"},
    };
    for (const Case& c : cases) {
        FreshReports();
        FixtureCable report(&g, CableReportView::Reflectogram);
        report.data.speed = c.speed;
        report.data.templateName = c.templateName;
        g_bColorPrint = c.colour;
        ASSERT_TRUE(report.OnReportCommand(32785));
        const std::string own = ReadFile(kReportFolder + u"Refl000.html");
        // "- Рефлектограмма " and "- Шаблон " in code page 1251.
        EXPECT_EQ(Count(own, "- \xD0\xE5\xF4\xEB\xE5\xEA\xF2\xEE\xE3\xF0\xE0\xEC\xEC\xE0 ") +
                      Count(own, "- \xD8\xE0\xE1\xEB\xEE\xED "),
                  c.legend)
            << c.colour << " " << c.speed;
        EXPECT_EQ(Count(own, c.speedText), 1u) << c.speed;
    }
}

// ---- the point table ---------------------------------------------------------------

TEST_F(CableReportTest, TheRowFillerTakesFivePointsARowAndCutsRowsItCannotHold) {
    // Twelve points: rows of 5, 5 and 2.
    auto rows = SpectrumRows(12);
    CString cells[CViewReport::kMaxColumns];
    int first = 0, filled[4] = {};
    // The start moves by the count each call returns: 0, 5, 10, 12. The fourth call starts past
    // the last point and must return 0, the value that tells a caller the table is finished.
    for (int r = 0; r < 4; ++r) {
        for (auto& c : cells)
            c.Empty();
        filled[r] = CCableReport::FillTableCells(rows.get(), first, 5, cells);
        if (r == 2) {
            // Each point takes three cells: frequency, value and separator. The third row holds
            // points 10 and 11, so point 11 lies in cells 3 to 5: 11 * 20 = 220 and -10 - 1.5 * 11
            // = -26.5. Cells from 6 on must stay as they were emptied above.
            EXPECT_EQ(cells[3].Str(), u"  220");
            EXPECT_EQ(cells[4].Str(), u"-26.5") << "point 11 at 20 kHz a step";
            EXPECT_EQ(cells[5].Str(), u"  ") << "a separator after every group but the row's last";
            EXPECT_TRUE(cells[6].IsEmpty() && cells[7].IsEmpty());
        }
        first += filled[r];
    }
    EXPECT_EQ(filled[0], 5);
    EXPECT_EQ(filled[1], 5);
    EXPECT_EQ(filled[2], 2);
    EXPECT_EQ(filled[3], 0);

    // Rows the view never writes: long, blank, one field, no blank after the
    // frequency; each cell stays within the view's 40-character cell buffer.
    struct Case {
        // The expected cells follow one rule: the first five characters are the frequency, blanks
        // after them are skipped, and the value runs up to character 30 of the row. The run of x
        // thus gives 5 and 25 characters. In the row with trailing words six blanks are skipped,
        // which leaves 30 - 5 - 6 = 19 characters.
        const char* row;
        const char16_t* frequency;
        const char16_t* value;
    } cases[] = {
        {"", u"", u""},
        {"   ", u"   ", u""},
        {"12", u"12", u""},
        {"12345678", u"12345", u"678"},
        {" 1000      -12.5  trailing words past thirty characters", u" 1000", u"-12.5  trailing wor"},
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", u"xxxxx",
         u"xxxxxxxxxxxxxxxxxxxxxxxxx"},
    };
    CTableList wide(80);
    wide.AddHeader(u"head");
    for (const Case& c : cases)
        wide.AddTableText(c.row, 0);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        for (auto& c : cells)
            c.Empty();
        // Asking for one point a row from start i puts case i alone into cells 0 and 1. The
        // heading is not counted among the points.
        ASSERT_EQ(CCableReport::FillTableCells(&wide, i, 1, cells), 1) << i;
        EXPECT_EQ(cells[0].Str(), cases[i].frequency) << i;
        EXPECT_EQ(cells[1].Str(), cases[i].value) << i;
        // With the cut at 30 characters, frequency and value together still fit into one cell
        // buffer.
        EXPECT_LT(cells[0].GetLength() + cells[1].GetLength(), ReportTableBuffers::kCellChars);
    }
    // No list, or a start before the first row, yields no points, so a caller's loop over the
    // returned count ends at once.
    EXPECT_EQ(CCableReport::FillTableCells(nullptr, 0, 5, cells), 0);
    EXPECT_EQ(CCableReport::FillTableCells(&wide, -3, 5, cells), 0);
}

TEST_F(CableReportTest, AGraphWithoutVisiblePointsLeavesTheTableOut) {
    auto rows = SpectrumRows(3);
    // The list keeps its three rows in all runs, so only pointsShown decides whether the table
    // appears. Zero and a negative count must act alike.
    for (int shown : {3, 0, -1}) {
        FreshReports();
        FixtureCable report(&g, CableReportView::Spectrum);
        report.data.rows = rows.get();
        report.data.pointsShown = shown;
        ASSERT_TRUE(report.OnReportCommand(32785));
        // "Таблица данных" in code page 1251.
        EXPECT_EQ(Count(ReadFile(kReportFolder + u"Spectr000.html"),
                        "\xD2\xE0\xE1\xEB\xE8\xF6\xE0 \xE4\xE0\xED\xED\xFB\xF5"),
                  shown > 0 ? 1u : 0u)
            << shown;
    }
}

// ---- pictures ------------------------------------------------------------------------

TEST_F(CableReportTest, ThePictureIsTheGraphWindowAndThePainterIsPutBack) {
    PainterWindow w;
    CPaintBase& p = w.painter;
    DWORD back[2] = {0x000000, 0xFFFFFF};
    p.SetColorsAndLW(back, &g.m_Colors, 2);
    p.SetDarkLightColors(1);  // the dark scheme
    p.m_uPaintCursor = 3;
    // The state is copied only after the dark scheme and the cursor have been set. A report that
    // put back default values instead of the painter's own would fail the comparisons below.
    const tagTwoCanalColors curves = p.m_clrCanal;
    const COLORREF background[2] = {p.m_clrBack[0], p.m_clrBack[1]};
    const int set = p.m_nColorSet;
    g.m_pGeneralReg->bDarkGraphs = 1;
    auto rows = SpectrumRows(7);
    for (int colour : {0, 1}) {
        FreshReports();
        g_bColorPrint = colour;
        FixtureCable report(&g, CableReportView::Spectrum);
        report.data.painter = &p;
        report.data.lineWidth = 2;
        report.data.rows = rows.get();
        report.data.pointsShown = 7;
        ASSERT_TRUE(report.OnReportCommand(32785));
        ASSERT_EQ(report.m_Written.size(), 3u);
        // The size is that of the painter child, 800 x 480, and not of the 900 x 600 window around
        // it.
        EXPECT_EQ(BmpSize(kReportFolder + u"Spectr000.bmp"), std::make_pair(800, 480)) << colour;
        const std::string own = ReadFile(kReportFolder + u"Spectr000.html");
        const std::size_t image = own.find("Spectr000.bmp");
        ASSERT_NE(image, std::string::npos);
        EXPECT_LT(image, own.find("\xD2\xE0\xE1\xEB\xE8\xF6\xE0")) << "the picture comes before the table";
        // The summary repeats the report's part, so it must name the picture just as often as the
        // report's own file does.
        EXPECT_EQ(Count(ReadFile(kReportFolder + u"_SUMMARY.html"), "Spectr000.bmp"),
                  Count(own, "Spectr000.bmp"));
        // Making the picture may change colours, line width and cursor, but the same painter goes
        // on drawing on the screen, so everything must be back after each run, in black and white
        // as in colour.
        EXPECT_EQ(p.m_clrCanal.crA1, curves.crA1) << colour;
        EXPECT_EQ(p.m_clrCanal.crB2, curves.crB2) << colour;
        EXPECT_EQ(p.m_clrBack[0], background[0]) << colour;
        EXPECT_EQ(p.m_clrBack[1], background[1]) << colour;
        EXPECT_EQ(p.m_nColorSet, set) << colour;
        EXPECT_EQ(p.m_uLW, 2u) << colour;
        EXPECT_EQ(p.m_uPaintCursor, 3) << colour;
    }

    // A picture that cannot be made: the report names none and the box none.
    FreshReports();
    // A hidden window gives no picture. The run must still succeed with two files, its own and the
    // summary, and neither the HTML nor the last message box may mention a .bmp that does not
    // exist.
    p.ShowWindow(SW_HIDE);
    FixtureCable report(&g, CableReportView::Spectrum);
    report.data.painter = &p;
    ASSERT_TRUE(report.OnReportCommand(32785));
    EXPECT_EQ(report.m_Written.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(Linux(kReportFolder + u"Spectr000.bmp")));
    EXPECT_EQ(Count(ReadFile(kReportFolder + u"Spectr000.html"), ".bmp"), 0u);
    const auto texts = boxes.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().find(u".bmp"), std::u16string::npos);
}

// ---- printing ------------------------------------------------------------------------

TEST_F(CableReportTest, APrintWithAGraphWindowWithoutDataPutsTheTableBelowTheTexts) {
    PainterWindow w;  // the painter holds no data
    auto rows = SpectrumRows(12);
    FixtureCable report(&g, CableReportView::Spectrum);
    report.data.time = u"15/12/26 02:31:21";
    report.data.readOut = u"Уровень,дБм= -12.5";
    report.data.painter = &w.painter;
    report.data.rows = rows.get();
    report.data.pointsShown = 12;
    pdf = u"C:\\spectrum.pdf";
    // This command goes through the print dialogs, which the hook answers with the path in pdf, so
    // pdf has to be set before it.
    report.OnReportCommand(1610);
    const auto pages = q5::test::ReadPdfWords(Linux(u"C:\\spectrum.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    const q5::test::PdfWord* title = pages[0].Find("Спектр");
    const q5::test::PdfWord* caption = pages[0].Find("Таблица");
    // The value of point 11, the last in the table. Finding it on the only page, with its lower
    // edge above the page's end, shows that the whole table fitted below the texts.
    const q5::test::PdfWord* last = pages[0].Find("-26.5");
    ASSERT_TRUE(title && caption && last) << pages[0].Text();
    EXPECT_LT(title->yMax, caption->yMin);
    EXPECT_LT(caption->yMax, last->yMin);
    EXPECT_LT(last->yMax, pages[0].height);
}

TEST_F(CableReportTest, AColourPrintOfTheReflectogramFollowsEachLegendLineWithItsCurvesRule) {
    PainterWindow w;
    FixtureCable report(&g, CableReportView::Reflectogram);
    report.data.time = u"15/12/26 02:31:21";
    report.data.readOut = u"Уровень,дБ= -3.5  Защищенность,дБ= 45.0";
    report.data.speed = 199.9f;
    report.data.templateName = u"14/12/26 10:00:01";
    report.data.painter = &w.painter;
    g_bColorPrint = 1;
    pdf = u"C:\\refl.pdf";
    report.OnReportCommand(1610);
    const auto pages = q5::test::ReadPdfWords(Linux(u"C:\\refl.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    const std::string text = pages[0].Text();
    std::size_t at = 0;
    // Each search starts just after the previous hit, so the words must come in this order. The
    // second "Рефлектограмма" and the second "Шаблон" can therefore only be matched by the legend
    // lines, not by the title or the template's name line.
    for (const char* word : {"Рефлектограмма", "Канал", "Скорость", "199м/мкс", "Шаблон", "Рефлектограмма", "Шаблон"}) {
        const std::size_t found = text.find(word, at);
        ASSERT_NE(found, std::string::npos) << word << " in " << text;
        at = found + 1;
    }
    // When the variable names a folder, the printed page is kept there for viewing. The folder
    // must already exist, because copy_file creates none and throws on failure.
    if (const char* keep = std::getenv("Q5_REPORT_SCREENS"))
        std::filesystem::copy_file(Linux(u"C:\\refl.pdf"), std::string(keep) + "/refl_colour.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
}

// ---- bad input -----------------------------------------------------------------------

TEST_F(CableReportTest, AllReportNamesTakenWriteNothingAndNameNoPicture) {
    PainterWindow w;
    FreshReports();
    CL::MyCreateDirectory(kReportFolder);
    // Takes all the three-digit names from Spectr000 to Spectr999, so no number is left for the
    // report.
    for (int i = 0; i < 1000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Spectr%03d.html", i);
        std::ofstream(Linux(kReportFolder + CString(name))) << "x";
    }
    FixtureCable report(&g, CableReportView::Spectrum);
    report.data.painter = &w.painter;
    // Either outcome is accepted, a refused command or one that succeeds with nothing written.
    // What counts is that no file appears, that numbering does not run on to 1000 and that the
    // last existing file keeps its content.
    EXPECT_FALSE(report.OnReportCommand(32785) && !report.m_Written.empty());
    EXPECT_TRUE(report.m_Written.empty());
    EXPECT_FALSE(std::filesystem::exists(Linux(kReportFolder + u"Spectr1000.bmp")));
    EXPECT_EQ(ReadFile(kReportFolder + u"Spectr999.html"), "x");
}

TEST_F(CableReportTest, TheSettingsSecondIsTheRecordsOrNone) {
    // Without globals, or with globals that hold no spectrum record, the second falls back to 0,
    // so callers need no check of their own. The jitter report uses -1 instead, and the two values
    // must not be mixed up.
    EXPECT_EQ(CCableReport::RecordSecond(nullptr), 0);
    g.m_pSpAnalog = nullptr;
    EXPECT_EQ(CCableReport::RecordSecond(&g), 0);
    EXPECT_EQ(CJitterReport::kSettingsSecond, -1);
}

} // namespace
