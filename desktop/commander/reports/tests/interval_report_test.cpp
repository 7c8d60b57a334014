// The error analysis and the cable time-series reports: the interval
// tables (golden files, header lines and cells checked by hand), the
// channel check, the black-and-white chronogram as recorded drawing calls,
// the windows that hold no data, and bad input that never names a picture
// without its file.
#include "ProcAReport.h"
#include "ProcessReport.h"

#include "ReportSession.h"
#include "GoldenFile.h"

#include "Address.h"
#include "CL.h"
#include "Globals.h"
#include "PaintKinds.h"

#include <PrintTesting.h>
#include <platform/commdlg.h>
#include <platform/dialog.h>
#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/recording_dc.h>
#include <platform/testing_ui.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using report_test::Linux;
using report_test::ReadFile;
using report_test::Cp1251;

using q5::DrawCall;
using q5::test::ExpectGolden;

// Stands in for a live view: the three overrides feed canned data, painters and channel choices
// into the real report code. The using-declarations open single steps, so a test can run either a
// whole command or just one part of it, such as PrintChronogram.
class FixtureProcess : public CProcessReport {
public:
    explicit FixtureProcess(CGlobals* g) : CProcessReport(nullptr, g) {}
    ProcessReportData data;
    std::vector<CPaintBase*> painters;
    // Plays the user's part in the channel dialog by editing the data. Collect returns a reference
    // to the same object, so the report finds the edit when it looks at the data again.
    std::function<void(ProcessReportData&)> onChoose;
    int chosen = 0;
    using CIntervalReport::PrintWindows;
    using CProcessReport::PrintChronogram;
    using CProcessReport::WriteMeasurementTable;
    using CProcessReport::WriteTimeDiagrams;

protected:
    const ProcessReportData& Collect() override { return data; }
    void ChooseChannels() override {
        ++chosen;
        if (onChoose)
            onChoose(data);
    }
    // An empty list means that the view offers no window to take a picture of; a test may also put
    // a null pointer in it to stand for a snapshot that cannot be made.
    std::vector<CPaintBase*> Painters() override { return painters; }
};

// The cable report needs no channel choice or painters here, so only its data is replaced.
class FixtureProcA : public CProcAReport {
public:
    explicit FixtureProcA(CGlobals* g) : CProcAReport(nullptr, g) {}
    ProcAReportData data;

protected:
    const ProcAReportData& Collect() override { return data; }
};

// The first mask holds the alarms that the summary cell marks with 1, the second those it marks
// with I. The index is the record's distance from the base time in intervals, not its place in the
// vector.
IntervalTable::Record Rec(int index, WORD first, WORD second, std::vector<CString> values) {
    IntervalTable::Record r;
    r.index = index;
    r.alarms[0] = first;
    r.alarms[1] = second;
    r.values = std::move(values);
    return r;
}

// Two channels at the 1-minute interval: A with four alarm kinds (MRAI
// longer than three letters, so its name reads "MRA") and two parameter
// rows, B with no alarm kind shown.
ProcessReportData TwoChannels() {
    ProcessReportData d;
    d.interval = 1;
    d.intervalSeconds = 60;
    // SYSTEMTIME lists the day of the week before the day, so this reads Tuesday (2), 15 December
    // 2026, 02:31:00. Swapping the two would move each date the tests expect.
    d.base = SYSTEMTIME{2026, 12, 2, 15, 2, 31, 0, 0};
    // Cursor and first row count intervals from the base: with 60-second records, 3 is 02:34:00
    // and 1 is 02:32:00.
    d.cursor = 3;
    d.first = 1;
    d.seconds = 600;
    d.channel[0] = d.channel[1] = true;
    d.gate = true;
    d.colour[0] = 0x00FF00;
    d.colour[1] = 0xFF00FF;
    IntervalTable& a = d.table[0];
    a.alarmColumn = true;
    a.alarmNames = {u"LOS", u"AIS", u"LOF", u"MRAI"};
    a.alarmBits = {1, 2, 4, 0x80};
    a.rowNames = {u"Количество ошибок Битов", u"Уровень,дБ"};
    // The masks cover the different marks. The second record has LOS in the first mask and MRAI
    // (0x80) in the second, which gives 1|0|0|I. The last has 0x83, that is LOS, AIS and MRAI,
    // with LOF in the second mask, which gives 1|1|I|1.
    a.records = {Rec(1, 0, 0, {u"0", u"-6.1"}), Rec(2, 1, 0x80, {u"12", u"-6.1÷-6.3"}),
                 Rec(3, 4, 4, {u"1234567", u"–"}), Rec(4, 0x83, 0x04, {u"5", u"-5.9"})};
    IntervalTable& b = d.table[1];
    b.alarmColumn = true;
    b.rowNames = {u"Уровень,дБ"};
    // All the low bits are set here although the table names no alarm kind, so the summary cell
    // has to stay empty whatever the masks hold.
    b.records = {Rec(1, 0xFF, 0xFF, {u"-7.0"}), Rec(2, 0, 0, {u"-7.1"})};
    return d;
}

// Runs whole report commands with no user. The modal hook answers the options dialog, pressing the
// check boxes listed in clicks first, and a test sets that list before it sends its command.
class IntervalReportTest : public ::testing::Test, protected ReportSession {
protected:
    void SetUp() override {
        StartReports();
        ASSERT_TRUE(loaded);
        // Report names are numbered by what already lies in the folder, so an emptied folder makes
        // the next report Diagr000.html, the name the tests read back.
        std::filesystem::remove_all(Linux(u"C:\\Korvane\\Q5Archive\\Reports\\"));
        // The hook reads clicks when the dialog opens, not when it is installed, so a test can
        // change the list between two commands. Dialogs with other identifiers are left unanswered
        // here.
        q5::ui::SetModalHook([this](HWND dialog, UINT id) {
            if (id == CDlgPrint::IDD) {
                AnswerOptions(dialog, clicks);
            }
        });
    }
    void TearDown() override { EndReports(); }
    std::vector<UINT> clicks; // in the options dialog before its action button
};

// ---- tables ----------------------------------------------------------------------

TEST_F(IntervalReportTest, TheAlarmHeaderReadsDownwardsAndTheCellsMarkEachMask) {
    struct Case {
        std::vector<CString> names;
        std::vector<WORD> bits;
        WORD first, second;
        std::u16string head, cell;
        // Each alarm kind takes one character and a bar separates neighbours: three kinds need 3 +
        // 2 = 5. With no kind at all the width is still 1, not 0 or a negative number.
        int width;
    };
    // A name is cut to three letters and a shorter one is filled with a dot, so each header has
    // exactly three lines: PL becomes P, L and a dot. In the second case the masks 0x101 and 0x180
    // share the bit 0x100, and PL shows 1, since the first mask wins over the second.
    const Case cases[] = {
        {{u"LOS", u"AIS", u"LOF"}, {1, 2, 4}, 1, 2, u"L|A|L\r\nO|I|O\r\nS|S|F", u"1|I|0", 5},
        {{u"LOS", u"MRAI", u"PL"}, {1, 0x80, 0x100}, 0x101, 0x180, u"L|M|P\r\nO|R|L\r\nS|A|.", u"1|I|1", 5},
        {{u"PL"}, {0x100}, 0, 0, u"P\r\nL\r\n.", u"0", 1},
        // No alarm kind shown: empty header lines, empty cells.
        {{}, {}, 0xFFFF, 0xFFFF, u"\r\n\r\n", u"", 1},
    };
    for (const Case& c : cases) {
        IntervalTable t;
        t.alarmColumn = true;
        t.alarmNames = c.names;
        t.alarmBits = c.bits;
        const IntervalTableHead h = BuildIntervalTableHead(t);
        ASSERT_EQ(h.texts.size(), 2u);
        EXPECT_EQ(h.texts[0].Str(), u" Время ");
        // Eight characters hold a clock time such as 00:01:30; the heading itself is only seven
        // characters long.
        EXPECT_EQ(h.widths[0], 8);
        EXPECT_EQ(h.texts[1].Str(), c.head);
        EXPECT_EQ(h.widths[1], c.width);
        const WORD masks[2] = {c.first, c.second};
        EXPECT_EQ(AlarmSummaryCell(t, masks).Str(), c.cell);
    }
    // A parameter column: its name in at most three lines, as wide as its
    // longest value or header line.
    IntervalTable t;
    t.rowNames = {u"Количество ошибок Битов"};
    // The first value has 20 characters and the longest header line, the first word of the name,
    // has 10, so the value decides the width.
    t.records = {Rec(0, 0, 0, {u"12345678901234567890"}), Rec(1, 0, 0, {u"1"})};
    const IntervalTableHead h = BuildIntervalTableHead(t);
    ASSERT_EQ(h.texts.size(), 2u);
    EXPECT_EQ(h.texts[1].Str(), u"Количество\r\nошибок\r\nБитов");
    EXPECT_EQ(h.widths[1], 20);
    // Two intervals of 60 seconds after 23:59:30 pass midnight, and the clock starts again from
    // zero instead of showing 24:01:30.
    EXPECT_EQ(RecordClock(CTime(SYSTEMTIME{2026, 12, 2, 15, 23, 59, 30, 0}), 60, 2).Str(), u"00:01:30");
}

TEST_F(IntervalReportTest, TheSettingsSecondIsTheEndOfTheCursorsRecordWithinTheSession) {
    struct Case {
        int seconds, intervalSeconds, cursor, interval, second;
    };
    // For intervals above a second the expected value is the smaller of (cursor + 1) *
    // intervalSeconds and the session's length. Cursor 3 gives 4 * 60 = 240; cursor 3 at 900
    // seconds gives 3600, which is cut to 100. Interval 0 takes the cursor unchanged, and an empty
    // session gives 0.
    const Case cases[] = {
        {600, 60, 3, 1, 240},      // the end of the fourth minute
        {600, 1, 5, 0, 5},         // seconds: the cursor's own second
        {100, 900, 3, 2, 100},     // never past the session
        {86400 * 3, 86400, 2, 4, 86400 * 3},
        {0, 60, 0, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntervalReportSecond(c.seconds, c.intervalSeconds, c.cursor, c.interval), c.second)
            << c.seconds << " " << c.cursor;
}

TEST_F(IntervalReportTest, ErrorAnalysisTablesAreTheGoldenBytes) {
    FixtureProcess report(&g);
    report.data = TwoChannels();
    // The click unticks the graphs, which are on when the dialog opens, so the output depends on
    // the table code alone and can be compared byte for byte.
    clicks = {CDlgPrint::IDC_GRAPHS}; // tables only
    // The HTML tests send this command and read the result from the report folder; the PDF tests
    // send 1610.
    ASSERT_TRUE(report.OnReportCommand(32785));
    ASSERT_EQ(report.m_Written.size(), 2u);
    const std::string own = ReadFile(kReportFolder + u"Diagr000.html");
    ExpectGolden("process_tables.html", own);
    EXPECT_EQ(own.find("<img"), std::string::npos);
    // The division sign of a range passes the escape.
    EXPECT_NE(own.find("-6.1&divide;-6.3"), std::string::npos);
    // The report is written in code page 1251 while the literal here is UTF-16, so the expected
    // text must be converted before the bytes are searched.
    EXPECT_NE(own.find(Cp1251(u"Интервал измерений:  1м")), std::string::npos);
}

TEST_F(IntervalReportTest, CableTimeSeriesTableAtFourHoursIsTheGoldenBytes) {
    FixtureProcA report(&g);
    ProcAReportData& d = report.data;
    d.interval = 7;
    d.intervalSeconds = 14400;
    // Midnight as the base makes the expected times plain multiples of the interval: 14400 seconds
    // is four hours, so records 1 and 2 begin at 04:00:00 and 08:00:00.
    d.base = SYSTEMTIME{2026, 12, 2, 15, 0, 0, 0, 0};
    d.kind = 7;
    d.gate = true;
    d.table.alarmColumn = true;
    d.table.alarmNames = {u"LOS", u"AIS", u"LOF"};
    d.table.alarmBits = {1, 2, 4};
    d.table.rowNames = {u"Уровень E1,дБм"};
    // The last record has the second mask 6, that is AIS and LOF, which gives 0|I|I, beside an
    // empty value. A range and an empty cell thus stand in the same column.
    d.table.records = {Rec(0, 0, 0, {u" -6.100"}), Rec(1, 1, 0, {u" -6.200÷ -5.900"}), Rec(2, 0, 6, {u""})};
    clicks = {CDlgPrint::IDC_GRAPHS};
    ASSERT_TRUE(report.OnReportCommand(32785));
    const std::string own = ReadFile(kReportFolder + u"Diagr000.html");
    ExpectGolden("proca_kind7_4h.html", own);
    // Two blanks in all before the digit.
    EXPECT_NE(own.find(Cp1251(u"Интервал измерений:  4ч")), std::string::npos);
    EXPECT_NE(own.find("04:00:00"), std::string::npos);
    EXPECT_NE(own.find("08:00:00"), std::string::npos);
    // The header is searched as raw bytes with its line breaks, so a change in how the lines are
    // joined shows here even if the golden file is renewed.
    EXPECT_NE(own.find("L|A|L\r\nO|I|O\r\nS|S|F"), std::string::npos);
    // A file report with graphs unchecked: no picture, two files.
    EXPECT_EQ(report.m_Written.size(), 2u);
}

// ---- the channel check --------------------------------------------------------------

TEST_F(IntervalReportTest, TheChannelCheckAsksUntilItPassesOrIsRefused) {
    // One row is one run of the command: the print options and channels at the start, the scripted
    // answers to message boxes, then the first box expected, whether a report appears and how
    // often the channel dialog opens.
    struct Case {
        const char* name;
        int colour;
        bool graphs;
        bool channels[2];
        std::initializer_list<int> answers;
        std::u16string box;
        bool written;
        int chosen;
    };
    // Black and white graphs need exactly one channel, colour graphs at least one, and tables
    // alone accept both. On a failed check Cancel gives the report up, while OK opens the channel
    // dialog and the check runs again.
    const Case cases[] = {
        {"b/w graphs two channels, cancel", 0, true, {true, true}, {IDCANCEL}, u"Выберите один канал для печати !",
         false, 0},
        {"b/w graphs two channels, OK chooses one", 0, true, {true, true}, {IDOK},
         u"Выберите один канал для печати !", true, 1},
        {"b/w tables only: both channels", 0, false, {true, true}, {}, u"", true, 0},
        {"colour without channels, cancel", 1, true, {false, false}, {IDCANCEL},
         u"Выберите хотя бы один канал для печати !", false, 0},
        {"colour two channels", 1, true, {true, true}, {}, u"", true, 0},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(Linux(u"C:\\Korvane\\Q5Archive\\Reports\\"));
        q5::test::MessageBoxRecorder boxes;
        boxes.Script(c.answers);
        FixtureProcess report(&g);
        report.data = TwoChannels();
        report.data.channel[0] = c.channels[0];
        report.data.channel[1] = c.channels[1];
        // Only the case answered with OK gets here. It drops channel A, so the second check finds
        // channel B alone and passes.
        report.onChoose = [](ProcessReportData& d) { d.channel[0] = false; };
        g_bColorPrint = c.colour;
        // With no click the graphs stay ticked; one click on the box turns them off.
        clicks = c.graphs ? std::vector<UINT>{} : std::vector<UINT>{CDlgPrint::IDC_GRAPHS};
        report.OnReportCommand(32785);
        const std::string own = ReadFile(kReportFolder + u"Diagr000.html");
        // An empty read counts as no report, which works because the folder was emptied at the
        // start of the round.
        EXPECT_EQ(!own.empty(), c.written) << c.name;
        EXPECT_EQ(report.chosen, c.chosen) << c.name;
        const auto texts = boxes.Texts();
        if (c.box.empty()) {
            // A report that passes the check may still announce that it was saved. That box is
            // accepted but not required; a channel warning in its place fails the case.
            EXPECT_TRUE(texts.empty() || texts[0].rfind(u"Сохранено", 0) == 0) << c.name;
        } else {
            ASSERT_FALSE(texts.empty()) << c.name;
            EXPECT_EQ(texts[0], c.box) << c.name;
        }
        if (!c.graphs && c.written) {
            EXPECT_NE(own.find(Cp1251(u"Канал A")), std::string::npos) << c.name;
            EXPECT_NE(own.find(Cp1251(u"Канал B")), std::string::npos) << c.name;
        }
    }
    // The colour flag is global and would reach the tests that follow, which count on black and
    // white unless they set it themselves.
    g_bColorPrint = 0;
}

// ---- bad input -----------------------------------------------------------------------

// Every picture a report names lies beside it.
void ExpectPicturesExist(const std::string& html, const char* name) {
    // The offset 5 steps over src=" itself, and the name runs up to the closing quote. For a match
    // at 10 the name starts at 15. The search then goes on from the next character, so each
    // further picture is found too.
    for (std::size_t at = html.find("src=\""); at != std::string::npos; at = html.find("src=\"", at + 1)) {
        const std::size_t end = html.find('"', at + 5);
        const std::string file = Linux(kReportFolder) + "/" + html.substr(at + 5, end - at - 5);
        EXPECT_TRUE(std::filesystem::exists(file)) << name << ": " << file;
    }
}

TEST_F(IntervalReportTest, BadInputNeverCrashesNorNamesAPictureWithoutItsFile) {
    struct Case {
        const char* name;
        // Runs after the sound two-channel data has been put in, so a case spoils only what it is
        // about and leaves the rest as it was.
        std::function<void(FixtureProcess&)> setUp;
        bool written;
    };
    const Case cases[] = {
        {"a view without records", [](FixtureProcess& r) { r.data = ProcessReportData{}; }, false},
        {"graphs chosen, the snapshot cannot be made", [](FixtureProcess& r) { r.painters = {nullptr}; }, true},
        {"a channel without rows",
         [](FixtureProcess& r) {
             // Row names and alarm names remain, so the tables still have a header but no rows
             // beneath it. The report is written all the same, unlike the view that has no tables
             // filled in at all.
             r.data.table[0].records.clear();
             r.data.table[1].records.clear();
         },
         true},
        {"values longer than their headers and a damaged base time",
         [](FixtureProcess& r) {
             // An all-zero SYSTEMTIME has month 0 and day 0, which is no calendar date, yet the
             // row times are still worked out from it.
             r.data.base = SYSTEMTIME{};
             // The single value of 300 digits also leaves this record one value short of its
             // table's two row names.
             r.data.table[0].records[0].values = {CString(std::u16string(300, u'9').c_str())};
         },
         true},
        {"1,000 report names taken",
         [](FixtureProcess&) {
             // The round has just deleted the folder, so it must exist again before the files can
             // be created in it.
             CL::MyCreateDirectory(kReportFolder);
             // Takes each name from Diagr000.html to Diagr999.html; %.3d pads with zeros, so 7
             // gives Diagr007.html. With no number left the report has to give up instead of
             // overwriting a file.
             for (int i = 0; i < 1000; ++i) {
                 CString name;
                 name.Format(u"Diagr%.3d.html", i);
                 std::ofstream(Linux(kReportFolder + name)) << "x";
             }
         },
         false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(Linux(u"C:\\Korvane\\Q5Archive\\Reports\\"));
        q5::test::MessageBoxRecorder boxes;
        // In black and white the two channels with graphs would be stopped by the channel check
        // before the bad data was ever reached.
        g_bColorPrint = 1;
        FixtureProcess report(&g);
        report.data = TwoChannels();
        c.setUp(report);
        clicks = {};
        report.OnReportCommand(32785);
        const std::string own = ReadFile(kReportFolder + u"Diagr000.html");
        // The list of written files is asked, not the file on disk: in the case of the taken names
        // Diagr000.html exists already, holding only an x.
        const bool written = !report.m_Written.empty();
        EXPECT_EQ(written, c.written) << c.name;
        if (written) {
            ExpectPicturesExist(own, c.name);
            // No case supplies a window that can be drawn, so beyond having no dangling name the
            // page must have no picture tag at all.
            EXPECT_EQ(own.find("<img"), std::string::npos) << c.name;
        }
    }
    g_bColorPrint = 0;
}

// ---- paper ---------------------------------------------------------------------------

class PaperTest : public IntervalReportTest {
protected:
    // Opens a page on a recording device context, so the printing steps can be called without a
    // command or dialogs. The order matters: the printer is attached before the document starts,
    // and the page and font are ready before text is printed. The reports draw through the global
    // g_PrintBase, which is why it is prepared here and not a local object.
    void SetUp() override {
        IntervalReportTest::SetUp();
        dc = q5::CreateRecordingDC();
        ASSERT_EQ(g_PrintBase.AttachPrinter(dc), 0);
        g_PrintBase.StartDocument();
        font = g_PrintBase.AddFontSet(u"Courier New", 10, 14);
        ASSERT_EQ(g_PrintBase.BeginPage(), 0);
        g_PrintBase.SelectFont(font, 0);
        g_PrintBase.PrintText(u"", 2);
        g_bToPrinter = 1;
    }
    // Undoes SetUp backwards. The page and the document are ended while the device context still
    // exists, and the global printer flag is cleared so that later tests write files again.
    void TearDown() override {
        g_PrintBase.EndLastPage();
        g_PrintBase.EndDocument();
        DeleteDC(dc);
        g_bToPrinter = 0;
        IntervalReportTest::TearDown();
    }
    // Picks the calls of one kind in the order they were recorded. Tests clear the record just
    // before the step they examine, or the calls of SetUp would be counted as well.
    std::vector<DrawCall> Calls(DrawCall::Kind kind) const {
        std::vector<DrawCall> out;
        for (const DrawCall& c : q5::RecordedCalls(dc))
            if (c.kind == kind)
                out.push_back(c);
        return out;
    }
    HDC dc = nullptr;
    int font = -1;
};

TEST_F(PaperTest, TheBlackAndWhiteChronogramHasItsRowsKindsAndLabelsOnlyUnderTheLastGraph) {
    FixtureProcess report(&g);
    // PrintChronogram is called directly, so the test must hand over the font that a full print
    // command would have prepared.
    report.m_nFontFixed = report.m_nFontProp = font;
    ProcessReportData d = TwoChannels();
    // LOS, AIS, LOF and RAI shown: four of the eight rows.
    const int shown[8] = {1, 1, 1, 0, 0, 1, 0, 0};
    // Entries 0, 1, 2 and 5 are shown. Hidden rows are skipped when positions are counted, so
    // entry 5 becomes the fourth row.
    std::copy(shown, shown + 8, d.chronoShown);
    constexpr int kPoints = 20;
    d.windowFirst = 0;
    // For each channel the first series holds the alarms that fill an interval and the second
    // those that cover part of it, one mask for each point.
    d.chrono[0][0].assign(kPoints, 0);
    d.chrono[0][1].assign(kPoints, 0);
    d.chrono[0][0][2] = 1;    // a whole LOS interval
    d.chrono[0][1][4] = 0x40; // part of an RAI interval
    ProcessPrintedGraph curve;
    curve.caption = u"Количество ошибок Битов";
    curve.sourceHeight = 100;
    curve.values.assign(kPoints, 0);
    curve.values[1] = 50;
    curve.values[3] = 100;
    // The letters are deliberate for the test: the X labels are later found as texts made of
    // digits, blanks and colons only, and these Y labels must not be taken for them.
    curve.labels = {u"y0", u"y1", u"y2"};
    ProcessPrintedGraph bars;
    bars.caption = u"Уровень,дБ";
    bars.minMax = true;
    bars.sourceHeight = 100;
    // This value marks a point without data. Filling both series with it leaves point 5 as the
    // only one that may give a bar.
    bars.max.assign(kPoints, 0x7FFFFFFF);
    bars.min.assign(kPoints, 0x7FFFFFFF);
    bars.max[5] = 20, bars.min[5] = -10;
    bars.labels = {u"z0", u"z1", u"z2", u"z3", u"z4"};
    d.graphs[0] = {curve, bars};

    // Taken before anything is printed, because printing moves the position on and the expected
    // heights are measured from the old one.
    const int top = g_PrintBase.GetY();
    const int line = g_PrintBase.GetLineHeight();
    q5::ClearRecordedCalls(dc);
    report.PrintChronogram(d, 0);

    // The chronogram is as high as its four rows need: the 16-point header,
    // four lines and a half, and four hidden rows of a seventh of a line.
    const int header = 22; // 16 points at 100 dpi
    const int height = header + 4 * line + line / 2 + 4 * line / 7;
    // With a line height of 14, for example, the height is 22 + 56 + 7 + 8 = 93 and a row is (93 -
    // 22) / 4 = 17, rounded down. The divisions must be whole-number ones to land on the same
    // pixel as the drawing code.
    const int rowHeight = (height - header) / 4;
    const int bottom = top + height;
    std::vector<DrawCall> chronoBars;
    for (const DrawCall& c : Calls(DrawCall::FillRect))
        if (c.points[0].y >= top && c.points[1].y <= bottom + 2)
            chronoBars.push_back(c);
    // Two marked points, two bars: points with mask 0 draw nothing, and the bars of the graphs
    // further down were left out by their position.
    ASSERT_EQ(chronoBars.size(), 2u);
    // LOS, row 0: the whole row (its foot cut at the graph's edge). RAI,
    // the fourth shown row: the lower half of its row.
    EXPECT_EQ(chronoBars[0].points[0].y, bottom - rowHeight + 1);
    EXPECT_EQ(chronoBars[0].points[1].y, bottom);
    // Rows are counted from the bottom edge upwards. With a row height of 17 this bar runs from
    // bottom - 57 to bottom - 50, the lower half of the fourth row.
    EXPECT_EQ(chronoBars[1].points[0].y, bottom - 3 * rowHeight - rowHeight / 2 + 2);
    EXPECT_EQ(chronoBars[1].points[1].y, bottom - 3 * rowHeight + 1);

    // Captions: the chronogram's, then the two graphs'.
    int chronoY = -1, curveY = -1, barsY = -1;
    std::vector<DrawCall> digits;
    for (const DrawCall& c : Calls(DrawCall::Text)) {
        if (c.text == u"Хронограмма аварий")
            chronoY = c.points[0].y;
        else if (c.text == curve.caption.Str())
            curveY = c.points[0].y;
        else if (c.text == bars.caption.Str())
            barsY = c.points[0].y;
        else if (!c.text.empty() && c.text.find_first_not_of(u" 0123456789:") == std::u16string::npos)
            digits.push_back(c);
    }
    // The positions start at -1, so a caption that was not printed fails here or in the next two
    // checks.
    ASSERT_GE(chronoY, top);
    ASSERT_GT(curveY, chronoY);
    ASSERT_GT(barsY, curveY);
    // The X labels stand only under the last graph.
    ASSERT_FALSE(digits.empty());
    for (const DrawCall& c : digits)
        EXPECT_GT(c.points[0].y, barsY) << q5::ToUtf8(c.text);

    // The curve (kind 3): bars down to its bottom for the two values; the
    // min-max graph (kind 4): one bar about its middle.
    std::vector<DrawCall> curveBars, rangeBars;
    // Bars are told apart by the captions: between the two captions they belong to the curve,
    // below the second to the min-max graph. Those of the chronogram lie above both and are passed
    // over.
    for (const DrawCall& c : Calls(DrawCall::FillRect)) {
        if (c.points[0].y > curveY && c.points[1].y < barsY)
            curveBars.push_back(c);
        else if (c.points[0].y > barsY)
            rangeBars.push_back(c);
    }
    ASSERT_EQ(curveBars.size(), 2u);
    // Both bars stand on the same foot, so only their tops show the value; y grows downwards, and
    // the higher value has the smaller y.
    EXPECT_EQ(curveBars[0].points[1].y, curveBars[1].points[1].y);
    EXPECT_LT(curveBars[1].points[0].y, curveBars[0].points[0].y); // 100 is higher than 50
    ASSERT_EQ(rangeBars.size(), 1u);
    // Every graph at most a third of the printable height.
    const CRect m = g_PrintBase.GetMargins();
    const int third = (g_PrintBase.GetPageSize().cy - m.top - m.bottom) / 3;
    EXPECT_LE(barsY - curveY, third + 5);
}

// At the whole-session interval the printed report's cursor time, its
// table's start and its chronogram's labels are those of the session's
// start, since every record of the whole-session file begins with the
// session; daily sessions joined into one view are a day a record.
TEST_F(PaperTest, TheWholeSessionsRecordsPrintTheSessionsStart) {
    struct Case {
        const char* what;
        int sessions;
        const char16_t *cursor, *first;
        std::vector<std::u16string> labels; // the divisions after the first, 5 records apart
    } cases[] = {
        {"one session", 0, u"15/12/26 02:31:00", u"15/12/26 02:31:00", {u"15", u"15", u"15", u"15"}},
        {"six joined days", 6, u"18/12/26 02:31:00", u"16/12/26 02:31:00", {u"20", u"25", u"30", u"4"}},
    };
    // With no joined sessions the cursor and the first row both stay at the base, 15 December.
    // With six, a record is a day: cursor 3 gives the 18th and first row 1 the 16th. The labels go
    // up by five days, 20, 25, 30, and then 35 - 31 = 4 in January.
    for (const Case& c : cases) {
        FixtureProcess report(&g);
        report.m_nFontFixed = report.m_nFontProp = font;
        ProcessReportData d = TwoChannels();
        d.interval = 5;
        d.intervalSeconds = 86400;
        d.sessions = c.sessions;
        d.cursor = 3;
        d.first = 1;
        d.windowFirst = 0;
        d.chronoShown[0] = 1;
        d.chrono[0][0].assign(6, 0);
        d.chrono[0][1].assign(6, 0);
        q5::ClearRecordedCalls(dc);
        report.WriteTimeDiagrams(d);
        report.PrintChronogram(d, 0);
        report.WriteMeasurementTable(d);
        std::u16string texts;
        std::vector<std::u16string> labels;
        for (const DrawCall& t : Calls(DrawCall::Text)) {
            texts += t.text + u"\n";
            // Unlike the chronogram test this one leaves the colon out, so clock times are not
            // taken for day labels. Leading blanks only pad the text and are cut off.
            if (!t.text.empty() && t.text.find_first_not_of(u" 0123456789") == std::u16string::npos)
                labels.push_back(t.text.substr(t.text.find_first_not_of(u' ')));
        }
        EXPECT_NE(texts.find(std::u16string(u"Положение курсора: ") + c.cursor), std::u16string::npos)
            << c.what;
        EXPECT_NE(texts.find(std::u16string(u"Начало таблицы: ") + c.first), std::u16string::npos) << c.what;
        ASSERT_GE(labels.size(), c.labels.size()) << c.what;
        // Other texts made of digits may follow, so only the first four are compared. This is why
        // the chronogram is printed before the table.
        labels.resize(c.labels.size());
        EXPECT_EQ(labels, c.labels) << c.what;
    }
}

TEST_F(PaperTest, AWindowWithoutDataPrintsNothingAndKeepsThePosition) {
    CWnd parent;
    parent.CreateEx(0, AfxRegisterWndClass(0), u"P", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr);
    CPaintTwo empty, full;
    ASSERT_TRUE(empty.Create(nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &parent, 1));
    ASSERT_TRUE(full.Create(nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 100, 200, 200), &parent, 2));
    // A nonzero point count is what makes this window one with data; the other keeps its initial
    // state.
    full.uPointCount = 3;
    FixtureProcess report(&g);
    const int y = g_PrintBase.GetY();
    q5::ClearRecordedCalls(dc);
    report.PrintWindows({&empty});
    EXPECT_EQ(g_PrintBase.GetY(), y);
    EXPECT_TRUE(Calls(DrawCall::Picture).empty());
    // A window with data goes below the position, the next 5 units lower.
    report.PrintWindows({&empty, &full});
    EXPECT_EQ(Calls(DrawCall::Picture).size(), 1u);
    const auto pictures = Calls(DrawCall::Picture);
    ASSERT_EQ(pictures.size(), 1u);
    // The empty window in front takes up no room: the picture starts at the very position that was
    // read before the first call.
    EXPECT_EQ(pictures[0].points[0].y, y);
    EXPECT_EQ(g_PrintBase.GetY(), int(pictures[0].points[1].y) + 5);
    // The children are destroyed before their parent, while the objects that wrap them still
    // exist.
    full.DestroyWindow();
    empty.DestroyWindow();
    parent.DestroyWindow();
}

// ---- printed to PDF --------------------------------------------------------------------

TEST_F(IntervalReportTest, BothReportsPrintToPdfInBlackAndWhite) {
    {
        FixtureProcess report(&g);
        report.data = TwoChannels();
        // Black and white graphs accept one channel only; with both on, the command would stop at
        // the message box.
        report.data.channel[1] = false;
        const int shown[8] = {1, 1, 1, 0, 0, 0, 0, 0};
        std::copy(shown, shown + 8, report.data.chronoShown);
        report.data.chrono[0][0] = {0, 1, 0, 4, 0};
        report.data.chrono[0][1] = {0, 0, 2, 0, 0};
        ProcessPrintedGraph curve;
        curve.caption = u"Количество ошибок Битов";
        curve.sourceHeight = 100;
        curve.values = {0, 30, 60, 90, 0};
        curve.labels = {u"0", u"10", u"100"};
        report.data.graphs[0] = {curve};
        // Must come before the command, which opens its dialogs at once and needs the answers and
        // the file name ready.
        report_test::ScriptPdf(u"C:\\process.pdf");
        report.OnReportCommand(1610);
        const auto pages = q5::test::ReadPdfWords(Linux(u"C:\\process.pdf"));
        ASSERT_FALSE(pages.empty());
        std::string text;
        for (const auto& page : pages)
            text += page.Text() + " ";
        std::size_t at = 0;
        // Each search starts at the previous hit, so the words must appear in this order, not just
        // somewhere. The time at the end is that of record 2: 02:31:00 plus two minutes. The pages
        // are joined first, so a page break between two words does no harm.
        for (const char* word : {"Zentor", "Временные", "Хронограмма", "Количество", "Таблица", "Время", "02:33:00"}) {
            const std::size_t found = text.find(word, at);
            ASSERT_NE(found, std::string::npos) << word << " in " << text;
            at = found;
        }
        if (const char* folder = std::getenv("Q5_REPORT_SCREENS"))
            std::filesystem::copy_file(Linux(u"C:\\process.pdf"), std::string(folder) + "/process_mono.pdf",
                                       std::filesystem::copy_options::overwrite_existing);
    }
    {
        FixtureProcA report(&g);
        ProcAReportData& d = report.data;
        d.interval = 3;
        d.intervalSeconds = 60;
        d.base = SYSTEMTIME{2026, 12, 2, 15, 10, 0, 0, 0};
        d.kind = 6;
        d.gate = true;
        d.setup.sRegKind = 6;
        d.setup.bNorms = 1;
        // The norm is given in hundredths: -1500 is the -15.00 looked for in the printed text.
        d.setup.iL = -1500;
        d.table.rowNames = {u"Уровень шума,дБм"};
        d.table.records = {Rec(0, 0, 0, {u"-60.100"}), Rec(1, 0, 0, {u"-61.000÷-59.000"})};
        report_test::ScriptPdf(u"C:\\proca.pdf");
        report.OnReportCommand(1610);
        const auto pages = q5::test::ReadPdfWords(Linux(u"C:\\proca.pdf"));
        ASSERT_FALSE(pages.empty());
        // Only the first page is read, so the heading, the norm and the start of the table must
        // all fit on it.
        const std::string text = pages[0].Text();
        std::size_t at = 0;
        for (const char* word : {"Zentor", "Временные", "Канал", "Норма", "-15.00", "Таблица", "10:01:00"}) {
            const std::size_t found = text.find(word, at);
            ASSERT_NE(found, std::string::npos) << word << " in " << text;
            at = found;
        }
    }
}

} // namespace
