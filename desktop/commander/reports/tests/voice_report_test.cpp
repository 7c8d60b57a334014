// The voice-channel reports: the signal parameter block, the rows cut from
// the views' text rows, the spectrum's black-and-white axis, the speech body
// of the voice-channel window and its commands.
#include "VoiceReport.h"

#include "ReportSession.h"
#include "GoldenFile.h"

#include "Address.h"
#include "CL.h"
#include "HeFo.h"
#include "ReportHooks.h"

#include <PrintTesting.h>
#include <platform/commdlg.h>
#include <platform/dialog.h>
#include <platform/paths.h>
#include <platform/print.h>
#include <platform/recording_dc.h>
#include <platform/testing_ui.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using report_test::Linux;
using report_test::ReadFile;

using q5::test::ExpectGolden;

TEST(SignalParams, TheSinExampleStandsInTwoColumnsOf35Characters) {
    tegE1VFCResult p = NoSignalParams();
    p.Freq = 1020.0;
    p.Level = -10.0;
    const std::vector<CString> lines = SignalParamsLines(3, p);
    ASSERT_EQ(lines.size(), 2u);
    const std::u16string type = u"Тип сигнала: Sin";
    EXPECT_EQ(lines[0].Str(), type + std::u16string(35 - type.size(), u' ') + u"Частота,Гц=1020.0");
    EXPECT_EQ(lines[1].Str(), u"Сигнал,дБм0=-10.0 ");

    // Nothing measured: the type line alone.
    const std::vector<CString> none = SignalParamsLines(3, NoSignalParams());
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].Str(), type);

    // Two by two in the table's order; an odd item alone on the last line,
    // a line of 35 or more is not padded.
    p.Noise = -60.25;
    p.A23 = -45.0;
    const std::vector<CString> more = SignalParamsLines(4, p);
    ASSERT_EQ(more.size(), 3u);
    EXPECT_EQ(more[1].Str(), u"Сигнал,дБм0=-10.0                  Шум,дБм0=-60.2 ");
    EXPECT_EQ(more[2].Str(), u"A2+3,дБ=-45.0  ");
    // A type outside the table names none.
    EXPECT_EQ(SignalParamsLines(9, NoSignalParams())[0].Str(), u"Тип сигнала: ");
    EXPECT_EQ(SignalParamsLines(-1, NoSignalParams())[0].Str(), u"Тип сигнала: Выкл");
}

TEST(VoiceTableRows, FieldsSplitAtBlanksIntoTheGroupsCells) {
    const std::vector<CString> rows = {
        u"   100      -12.5 ", u"  4000     -80.0", u"", u"     ", u"x",
        u"123456789012345678901234567890123456789", u"  300   -1.25    35.50", u"a b c d e f",
    };
    struct Case {
        int first, groups, cellsPerGroup;
        int filled;
        std::vector<std::u16string> cells; // the first cells written
    } cases[] = {
        // The spectrum: two cells a group; the third field lands in the
        // separator, replaced by its blanks, or past the last column.
        {0, 2, 2, 2, {u"100", u"-12.5", u"  ", u"4000", u"-80.0", u""}},
        // Empty rows and rows without the fields leave cells empty.
        {2, 3, 2, 3, {u"", u"", u"  ", u"", u"", u"  ", u"x", u"", u""}},
        // A row longer than 30 characters is read as its first 30, once.
        {5, 1, 2, 1, {u"123456789012345678901234567890", u"", u""}},
        // The frequency response: three cells a group, all shown.
        {6, 2, 3, 2, {u"300", u"-1.25", u"35.50", u"  ", u"a", u"b", u"c d e f"}},
        // Past the rows: nothing.
        {8, 5, 2, 0, {u""}},
        {-1, 5, 2, 0, {u""}},
    };
    for (const Case& c : cases) {
        CString cells[CViewReport::kMaxColumns];
        EXPECT_EQ(FillTableCells(rows, c.first, c.groups, c.cellsPerGroup, cells), c.filled) << c.first;
        for (std::size_t i = 0; i < c.cells.size(); ++i)
            EXPECT_EQ(cells[i].Str(), c.cells[i]) << c.first << " cell " << i;
    }
}

TEST(VoiceTableRows, TheListsHeadingIsNoPoint) {
    // As the spectrum view fills its list: the heading "   Гц   Спектр,дБм0"
    // (code page 1251) as row 0, then one row a point.
    CTableList list(40);
    EXPECT_TRUE(VoiceTableRows(&list).empty());
    ASSERT_TRUE(list.AddTableText("   \xC3\xF6   \xD1\xEF\xE5\xEA\xF2\xF0,\xE4\xC1\xEC" "0", 0));
    EXPECT_TRUE(VoiceTableRows(&list).empty()) << "the heading alone holds no point";
    ASSERT_TRUE(list.AddTableText("     0      -89.6", 0));
    ASSERT_TRUE(list.AddTableText("     8     -124.1", 0));
    const std::vector<CString> rows = VoiceTableRows(&list);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Str(), u"     0      -89.6");
    EXPECT_EQ(rows[1].Str(), u"     8     -124.1");
    EXPECT_TRUE(VoiceTableRows(nullptr).empty());
}

TEST(SpeechChannelLine, PortLetterAndSlotOrOneBlank) {
    EXPECT_EQ(CSinMicDynReport::SpeechChannelLine(2, 16).Str(), u"Канал B КИ16");
    EXPECT_EQ(CSinMicDynReport::SpeechChannelLine(1, 1).Str(), u"Канал A КИ1");
    EXPECT_EQ(CSinMicDynReport::SpeechChannelLine(0, 16).Str(), u"Канал  ");
    EXPECT_EQ(CSinMicDynReport::SpeechChannelLine(3, 16).Str(), u"Канал  ");
}

template <class Base>
using Fixture = DataReport<Base, VoiceReportData>;

class VoiceReportTest : public ::testing::Test, protected ReportSession {
protected:
    void SetUp() override {
        StartReports();
        ASSERT_TRUE(loaded);
        g_HeFo.Data.iPrintCursor = 1;
        q5::ui::SetModalHook([](HWND dialog, UINT) {
            AnswerOptions(dialog);
        });
    }
    void TearDown() override { EndReports(); }
    // A P.862 record of port 2, time slot 16 with a sample name holding markup.
    static VoiceReportData Speech() {
        VoiceReportData d;
        d.hasRecord = true;
        d.signalType = 6;
        d.port = 2;
        d.timeSlot = 16;
        d.sampleName = u"<b>Male&1</b>";
        d.recordTime = u"15/12/26 02:41:00";
        d.p862Lines = {u"LQ,балл      =3.912", u"MOS,балл     =4.100", u"ЗадержРазм,мс=1.50",
                       u"ЗадержСКО,мс =0.25",  u"Ошибки,ед    =0.000", u"Потери,ед    =0.000",
                       u"STR0 END0  8.0c"};
        return d;
    }
    const CString kReports = kReportFolder;
    // A page of the print object on a recording context; null when none.
    static HDC StartRecordedPage() {
        HDC dc = q5::CreateRecordingDC();
        if (g_PrintBase.AttachPrinter(dc) != 0)
            return nullptr;
        g_PrintBase.StartDocument();
        g_PrintBase.AddFontSet(u"Courier New", 10, 14);
        return g_PrintBase.BeginPage() == 0 ? dc : nullptr;
    }
    static void EndRecordedPage(HDC dc) {
        g_PrintBase.EndLastPage();
        g_PrintBase.EndDocument();
        DeleteDC(dc);
    }
};

TEST_F(VoiceReportTest, TheSpeechBodyIsTheGoldenReportWithTheSampleNameEscaped) {
    Fixture<CSinMicDynReport> report(&g);
    report.data = Speech();
    ASSERT_TRUE(report.OnReportCommand(32785));
    const std::string html = ReadFile(kReports + u"VF000.html");
    ExpectGolden("voice_speech.html", html);
    EXPECT_EQ(html.find("<b>Male"), std::string::npos);
    EXPECT_NE(html.find("&lt;b&gt;Male&amp;1&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(report.m_Written.size(), 2u) << "own file and summary, no picture";

    // A "Sin" record: the caption line and the parameter block.
    report.data = VoiceReportData{};
    report.data.signalType = 3;
    report.data.channelCaption = u"Канал A КИ1 15/12/26 02:41:00";
    report.data.params.Freq = 1020.0;
    report.data.params.Level = -10.0;
    ASSERT_TRUE(report.OnReportCommand(32785));
    ExpectGolden("voice_sin.html", ReadFile(kReports + u"VF001.html"));
}

TEST_F(VoiceReportTest, TheVoiceWindowAlwaysPrintsOn1610AndWritesOn32785WithTheReportFontSets) {
    Fixture<CSinMicDynReport> report(&g);
    report.data = Speech();
    std::vector<UINT> dialogs;
    q5::ui::SetModalHook([&](HWND d, UINT id) {
        dialogs.push_back(id);
        if (id == q5::ui::kFileDialogTemplate) {
            ::SetDlgItemText(d, edt1, u"C:\\voice.pdf");
            ::SendMessage(d, WM_COMMAND, IDOK, 0);
            return;
        }
        HWND list = ::GetDlgItem(d, cmb4);
        ::SendMessage(list, CB_SETCURSEL, ::SendMessage(list, CB_GETCOUNT, 0, 0) - 1, 0);
        ::SendMessage(d, WM_COMMAND, IDOK, 0);
    });
    // A file report first leaves the file path's sets 2 and 1.
    ASSERT_TRUE(report.OnReportCommand(32785));
    EXPECT_EQ(report.m_nFontFixed, 2);
    EXPECT_EQ(report.m_nFontProp, 1);
    EXPECT_EQ(std::count(dialogs.begin(), dialogs.end(), UINT(CDlgPrint::IDD)), 0) << "no options dialog";
    ASSERT_TRUE(report.OnReportCommand(1610));
    const int fixed = g_PrintBase.AddFontSet(u"Courier New", 10, 14);
    const int prop = g_PrintBase.AddFontSet(u"Arial", 10, 14);
    EXPECT_EQ(report.m_nFontFixed, fixed);
    EXPECT_EQ(report.m_nFontProp, prop);
    const auto pages = q5::test::ReadPdfWords(Linux(u"C:\\voice.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    const std::string text = pages[0].Text();
    for (const char* word : {"Оценка", "передачи", "речи", "КИ16", "LQ,балл", "8.0c"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
    // And a file again, whatever ran before.
    ASSERT_TRUE(report.OnReportCommand(32785));
    EXPECT_TRUE(std::filesystem::exists(Linux(kReports + u"VF001.html")));
    EXPECT_EQ(std::count(dialogs.begin(), dialogs.end(), UINT(CDlgPrint::IDD)), 0);
}

TEST_F(VoiceReportTest, TheFrequencyResponseFileCarriesItsVerdictAndThreeColumnTable) {
    Fixture<CAFPReport> report(&g);
    report.data.signalType = 5;
    report.data.channelCaption = u"Канал A КИ1 ";
    report.data.verdict = 0;
    report.data.points = 4;
    report.data.rows = {u"  100     -0.50     40.0", u"  200     -0.25     41.5", u"  300      0.00     42.0",
                        u"  400      0.10     43.0"};
    g_bColorPrint = 1;
    ASSERT_TRUE(report.OnReportCommand(32785));
    const std::string html = ReadFile(kReports + u"VF_AFC000.html");
    ExpectGolden("voice_afc.html", html);
    EXPECT_NE(html.find("<PRE>43.0</PRE>"), std::string::npos);
    // No points: no table.
    report.data.points = 0;
    report.data.verdict = 255;
    ASSERT_TRUE(report.OnReportCommand(32785));
    const std::string bare = ReadFile(kReports + u"VF_AFC001.html");
    EXPECT_EQ(bare.find("<THEAD>"), std::string::npos);
    EXPECT_EQ(bare.find("OK "), std::string::npos);
    EXPECT_EQ(bare.find("ERR"), std::string::npos);
}

// On paper a data table that ends its page is the page's end: the line after
// it would start a page holding nothing but its running head ("Стр. 2").
TEST_F(VoiceReportTest, ATableThatEndsItsPageStartsNoPageOfItsOwn) {
    Fixture<CAFPReport> report(&g);
    report.data.signalType = 5;
    report.data.points = 38;
    for (int i = 1; i <= 38; ++i) {
        CString row;
        row.Format(u" %4d  %8.3f   %8.3f", 100 * i, -0.01 * i, 60.0 + i);
        report.data.rows.push_back(row);
    }
    HDC dc = StartRecordedPage();
    ASSERT_TRUE(dc);
    CPrivatePrint& p = g_PrintBase;
    std::tie(report.m_nFontFixed, report.m_nFontProp) = p.AddReportFontSets();
    p.SetPageCallback(ReportPageHeader);
    p.SetPageCallbackOn(true);
    g_bToPrinter = 1;
    // The table's height with the line after it, on a page of room (below
    // the page's running head).
    p.SkipLines(1);
    const int top = p.GetY();
    report.WriteReportTable(report.data);
    const int line = p.GetTextSize(u"A").cy;
    const int height = p.GetY() - top;
    ASSERT_GT(height, 14 * line) << "the caption, the header and 13 rows of three tones";
    // The same table on the next page, half a line short of room for the
    // line after it.
    p.NewPage();
    const int bottom = p.GetPageSize().cy - p.GetMargins().bottom;
    p.SetY(bottom - height + line / 2);
    q5::ClearRecordedCalls(dc);
    report.WriteReportTable(report.data);
    p.EndLastPage();
    p.EndDocument();
    g_bToPrinter = 0;
    const std::vector<q5::DrawCall> calls = q5::RecordedCalls(dc);
    DeleteDC(dc);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const q5::DrawCall& c) { return c.kind == q5::DrawCall::StartPage; }),
              0)
        << "a page started after the table";
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(),
                             [](const q5::DrawCall& c) { return c.kind == q5::DrawCall::Text && c.text == u"Стр. 3"; }));
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                            [](const q5::DrawCall& c) { return c.kind == q5::DrawCall::Text && c.text == u"3800"; }))
        << "the last row printed";
}

TEST_F(VoiceReportTest, TheSpectrumTableShowsTheFirstTwoFieldsOfTheRows) {
    Fixture<CSpectrReport> report(&g);
    report.data.signalType = 3;
    report.data.points = 6;
    for (int i = 0; i < 6; ++i) {
        CString row;
        row.Format(u"  %4d     %8.1f  XX", 500 * i, -10.0 * i);
        report.data.rows.push_back(row);
    }
    ASSERT_TRUE(report.OnReportCommand(32785));
    const std::string html = ReadFile(kReports + u"VF_Spectr000.html");
    ExpectGolden("voice_levels.html", html);
    EXPECT_EQ(html.find("XX"), std::string::npos);
    EXPECT_NE(html.find("<PRE>2500</PRE>"), std::string::npos);
}

TEST_F(VoiceReportTest, TheBlackAndWhiteSpectrumAxisRunsFrom10Minus10nToPlus10) {
    HDC dc = StartRecordedPage();
    ASSERT_TRUE(dc);
    Fixture<CSpectrReport> report(&g);
    VoiceReportData d;
    d.yRangeDb = 60;
    d.fullScale = 100;
    for (int i = 0; i < 200; ++i)
        d.spectrum.push_back(i == 7 ? 0x7FFFFFFF : i % 100);
    for (int n : {6, 12}) {
        d.yRangeDb = n * 10;
        q5::ClearRecordedCalls(dc);
        const int bottom = report.PrintSpectrum(d, 150);
        EXPECT_GT(bottom, 150);
        std::vector<std::u16string> texts;
        for (const q5::DrawCall& c : q5::RecordedCalls(dc))
            if (c.kind == q5::DrawCall::Text)
                texts.push_back(c.text);
        CString lowest;
        lowest.Format(u"%4d", 10 - 10 * n);
        if (n == 12)
            lowest = u"-110";
        EXPECT_NE(std::find(texts.begin(), texts.end(), lowest.Str()), texts.end()) << n;
        EXPECT_NE(std::find(texts.begin(), texts.end(), u"  10"), texts.end()) << n;
        CString below;
        below.Format(u"%4d", -10 * n);
        EXPECT_EQ(std::find(texts.begin(), texts.end(), below.Str()), texts.end()) << n;
        EXPECT_NE(std::find(texts.begin(), texts.end(), u"Спектр, дБм0(Гц)"), texts.end());
    }
    EndRecordedPage(dc);
}

TEST_F(VoiceReportTest, TheBlackAndWhiteSpectrumLabelsTheBandItsPointsCover) {
    HDC dc = StartRecordedPage();
    ASSERT_TRUE(dc);
    Fixture<CSpectrReport> report(&g);
    // The points span 0 .. 4000 Hz: point i stands at i * 4000 / N Hz.
    struct Case {
        int points;
        bool fit; // all points fit the page
    } cases[] = {{200, true}, {1024, false}};
    for (const Case& c : cases) {
        VoiceReportData d;
        d.yRangeDb = 80;
        d.fullScale = 100;
        d.spectrum.assign(std::size_t(c.points), 50);
        q5::ClearRecordedCalls(dc);
        report.PrintSpectrum(d, 150);
        const CPrintBase& p = g_PrintBase;
        const CRect rect = p.GraphRect();
        ASSERT_EQ(p.m_nXSteps >= c.points, c.fit) << c.points;
        const int shown = std::min(c.points, p.m_nXSteps);
        const int lastX = rect.left + p.LeftRoom() + shown * p.Step();
        std::vector<int> values;
        for (const q5::DrawCall& call : q5::RecordedCalls(dc)) {
            if (call.kind != q5::DrawCall::Text || call.points.empty())
                continue;
            const POINT at = call.points[0];
            if (at.y <= rect.top + p.PlotBottom() || at.x <= rect.left + p.LeftRoom())
                continue; // not an X label
            if (call.text == u"Гц")
                continue;
            const int hz = std::stoi(std::string(call.text.begin(), call.text.end()));
            values.push_back(hz);
            // Centred over the point of its frequency.
            const double point = hz * double(c.points) / 4000.0;
            const int centre = at.x + call.width / 2;
            EXPECT_NEAR(centre, rect.left + p.LeftRoom() + point * p.Step(), 2.0) << c.points << " " << hz;
            EXPECT_LE(at.x + call.width, lastX) << c.points << " " << hz << ": past the data";
        }
        ASSERT_FALSE(values.empty()) << c.points;
        EXPECT_EQ(values.front(), 500) << c.points;
        EXPECT_LT(values.back(), 4000) << c.points;
    }
    EndRecordedPage(dc);
}

} // namespace
