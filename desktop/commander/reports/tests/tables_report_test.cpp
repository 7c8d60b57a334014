// The report frame and the results-tables report: the writer pair's
// routing, the options dialog's rules, the file path with its summary and
// its failures, the print path's outcomes, and golden reports of the
// results tables.
#include "ReportFrame.h"
#include "TablesReport.h"

#include "ReportSession.h"
#include "RecordedPage.h"
#include "GoldenFile.h"

#include "Address.h"
#include "CL.h"
#include "Globals.h"
#include "GlobalsReports.h"
#include "MainSource.h"

#include <PrintTesting.h>
#include <platform/commdlg.h>
#include <platform/dialog.h>
#include <platform/hwnd.h>
#include <platform/testing_ui.h>
#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/print.h>
#include <platform/recording_dc.h>
#include <platform/screen.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using report_test::Linux;
using report_test::ReadFile;
using report_test::Count;
using report_test::Cp1251;
using report_test::Utf16;

using q5::test::ExpectGolden;

// Makes the folder first, since opening a stream does not create missing folders. The stream is a
// temporary, closed when the statement ends, so a reader that follows finds all the bytes.
void WriteFile(const CString& path, const std::string& bytes) {
    CL::MyCreateDirectory(path.Left(path.ReverseFind(u'\\') + 1));
    std::ofstream(Linux(path), std::ios::binary) << bytes;
}

// The program's main window, which shows the boxes of the file layer: here
// it keeps their texts.
class CMainWindow : public CWnd {
public:
    // Creates a window that is not shown and registers it as the program's main window, so
    // messages meant for that window land in WindowProc below. Its title VN4 is what the
    // dark-graph test expects as the box caption.
    CMainWindow() {
        CreateEx(0, AfxRegisterWndClass(0), u"VN4", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr);
        q5::SetMainWindow(m_hWnd);
    }
    // Unregisters before destroying, so that the program never holds the handle of a window
    // already gone.
    ~CMainWindow() override {
        q5::SetMainWindow(nullptr);
        DestroyWindow();
    }
    // The text arrives as a pointer to an array made with new[], and the receiver owns it: it is
    // copied into texts and deleted here. The message is answered at once without opening a
    // dialog; other messages go to the base class.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_MESSAGE_BOX) {
            auto* text = reinterpret_cast<char16_t*>(l);
            texts.emplace_back(text);
            delete[] text;
            return 0;
        }
        return CWnd::WindowProc(msg, w, l);
    }
    std::vector<std::u16string> texts;
};

// The report over fixture data, with a share of the norm the test chooses.
class FixtureReport : public CTablesReport {
public:
    // Replaces the collected table data and the norm calculation and leaves the rest of
    // CTablesReport as it is. Collect hands back what data holds at that moment, so a test can
    // change it between two commands on one report.
    explicit FixtureReport(CGlobals* g) : CTablesReport(nullptr, g) {}
    TablesReportData data;
    double share = -1.0;
    using CReportFrame::m_Flags;
    // The body alone, onto whatever the print object holds.
    void Body() { WriteReportBody(); }

protected:
    TablesReportData Collect() override { return data; }
    // Fixed norm lines and a share set by the test keep the output independent of the norm
    // arithmetic. The print test looks for SESR= from the second line.
    double NormResults(tag92&, CString& first, CString& second) override {
        first = u"USR = 0.5%   ESR = 0.04%";
        second = u"SESR= 0.002%   BBER= 0.0002%";
        return share;
    }
};

// SetUp checks the saving folder because the tests spell out paths below it. The modal hook
// presses the dialogs' buttons in place of a user, as a modal dialog would otherwise wait for
// input. A test that needs other answers sets its own hook, which takes the place of this one.
class TablesReportTest : public ::testing::Test, protected ReportSession {
protected:
    void SetUp() override {
        StartReports();
        ASSERT_EQ(CAddress::COMMON_SAVING_FOLDER().Str(), u"C:\\Korvane\\Q5Archive\\");
        ASSERT_TRUE(loaded);
        q5::ui::SetModalHook([this](HWND dialog, UINT id) {
            dialogs.push_back(id);
            if (id == CDlgPrint::IDD && onOptions)
                onOptions(dialog);
            // The handler may have closed the dialog itself, so the usual answer is given only
            // while the window still exists.
            if (::IsWindow(dialog))
                AnswerOptions(dialog);
        });
    }
    void TearDown() override { EndReports(); }

    // Two channels of the error-count table: plain, warning and exceeded
    // cells, a division sign and a text longer than a cell.
    static TablesReportData ErrorCounts() {
        // The number after a cell's text is its class: 1 for a warning, 2 for exceeded, left out
        // for plain. Both channels carry the same rows and differ in status and colour. The long
        // cell has 58 eights, a division sign and two digits, 61 characters in all.
        TablesReportData d;
        d.kind = 2;
        for (int ch = 0; ch < 2; ++ch) {
            d.channel[ch] = d.tableExists[ch] = true;
            d.status[ch] = ch == 0 ? u"Принят" : u"Не принят";
            d.statusShown[ch] = true;
            d.channelColour[ch] = ch == 0 ? 0 : 2;
            d.rows[ch] = {
                {{u"FAS"}, {u"        12   1.2E-05"}, {u"     3   0.003", 1}},
                {{u"CRC4"}, {u"       345   3.4E-04", 2}, {u"    17   0.017"}},
                {{u"E-bit ÷ ÷"}, {CString((std::u16string(58, u'8') + u"÷12").c_str())}, {u"     0   0.000"}},
            };
        }
        d.normsExist[0] = d.normsExist[1] = true;
        d.norms.bOn = 1;
        d.normType = u"Долговременные нормы, 1 сутки";
        d.normTypeShown = true;
        d.periodSeconds = 600;
        return d;
    }

    std::vector<UINT> dialogs;
    std::function<void(HWND)> onOptions;
};

// ---- the writer pair -----------------------------------------------------------

TEST_F(TablesReportTest, TheSelectionBitsRouteEachCallToItsWriters) {
    CL::MyCreateDirectory(u"C:\\R\\");
    // Bit 1 of m_nSelect sends a call to m_Html[0] and bit 2 to m_Html[1]: with 2 the marker is
    // found in the summary alone, with 3 in both, with 0 in neither. Text, picture and palette are
    // counted separately because each call has to obey the bits.
    for (BYTE select : {0, 1, 2, 3}) {
        CTwoHTML two;
        const CString own = u"C:\\R\\own" + CString(std::to_string(select).c_str()) + u".html";
        const CString summary = u"C:\\R\\sum" + CString(std::to_string(select).c_str()) + u".html";
        ASSERT_TRUE(two.m_Html[0].Open(own));
        ASSERT_TRUE(two.m_Html[1].Open(summary));
        two.m_nSelect = select;
        two.WriteText(u"marker", 2, 0, 0);
        two.Image(u"pic.bmp", 1280, 480);
        // A colour value holds red in its lowest byte, so 0x010203 appears in HTML as #030201.
        two.SetPalette(0x010203, 0, 0, 0, 0);
        // Both writers now get a text in palette colour 1, whatever was selected before, so
        // #030201 turns up just in the file whose writer received the palette.
        two.m_nSelect = 3;
        two.WriteText(u"x", 2, 1, 0); // palette colour 1 shows the SetPalette that arrived
        two.m_Html[0].Close();
        two.m_Html[1].Close();
        const std::string a = ReadFile(own), b = ReadFile(summary);
        EXPECT_EQ(Count(a, "marker"), select & 1 ? 1u : 0u) << int(select);
        EXPECT_EQ(Count(b, "marker"), select & 2 ? 1u : 0u) << int(select);
        // The picture is written at half its size: 1280 by 480 becomes 640 by 240.
        EXPECT_EQ(Count(a, "<br><table border=\"0\"><img WIDTH=\"640\" HEIGHT=\"240\""), select & 1 ? 1u : 0u);
        EXPECT_EQ(Count(b, "WIDTH=\"640\""), select & 2 ? 1u : 0u);
        EXPECT_EQ(Count(a, "#030201"), select & 1 ? 1u : 0u);
        EXPECT_EQ(Count(b, "#030201"), select & 2 ? 1u : 0u);
    }
}

// ---- the options dialog ----------------------------------------------------------

struct DialogCase {
    // The values from ok to changed are compared after DoModal has returned. The last three are
    // read inside the hook, after the clicks, while the controls still exist.
    const char* name;
    BYTE keepOne, colorWithGraphs, pulse, custom;
    int colourBefore;
    std::vector<UINT> clicks;      // controls clicked before the action button
    bool cancel;
    int ok, first, graphs, tables, colourAfter, changed;
    bool firstShown, graphsEnabled, monoEnabled;
};

TEST_F(TablesReportTest, TheOptionsDialogKeepsItsRules) {
    // In the first row 1626 takes the tables off, then 1133 takes the graphs off, and keep one
    // brings the tables back: graphs 0, tables 1. The same clicks without keep one leave both at
    // 0. With m_bColorWithGraphs set, 1625 chooses colour, but taking the graphs off returns it to
    // 0 and disables the black-and-white button. Cancel leaves the three choices at 0 and the
    // colour at its old 1.
    const DialogCase cases[] = {
        {"keep one: graphs off checks tables", 1, 0, 0, 0, 0, {1626, 1133}, false, 1, 1, 0, 1, 0, 0, false, true, true},
        {"keep one: tables off checks graphs", 1, 0, 0, 0, 0, {1626}, false, 1, 1, 1, 0, 0, 0, false, true, true},
        {"without keep one both go off", 0, 0, 0, 0, 0, {1626, 1133}, false, 1, 1, 0, 0, 0, 0, false, true, true},
        {"colour with graphs: graphs off keeps mono", 1, 1, 0, 0, 0, {1625, 1133}, false, 1, 1, 0, 1, 0, 0, false,
         true, false},
        {"colour chosen with graphs on", 1, 1, 0, 0, 0, {1625}, false, 1, 1, 1, 1, 1, 1, false, true, true},
        {"cancel keeps the colour", 0, 0, 0, 0, 1, {1624}, true, 0, 0, 0, 0, 1, 0, false, true, true},
        {"pulse mode 1: oscillogram off", 0, 0, 1, 0, 0, {}, false, 1, 1, 0, 1, 0, 0, true, false, true},
        {"pulse mode 2: pulse shape off", 0, 0, 2, 0, 0, {}, false, 1, 0, 1, 1, 0, 0, true, true, true},
        {"custom captions", 0, 0, 0, 1, 0, {}, false, 1, 1, 1, 1, 0, 0, true, true, true},
    };
    for (const DialogCase& c : cases) {
        // The dialog can change the global colour flag, so it is set anew for each row.
        // g_bToPrinter at 0 selects the file wording, В файл, in both caption and button.
        g_bColorPrint = c.colourBefore;
        g_bToPrinter = 0;
        CDlgPrint d;
        d.m_bShowOptions = 1;
        d.m_bKeepOne = c.keepOne;
        d.m_bColorWithGraphs = c.colorWithGraphs;
        d.m_nPulseMode = c.pulse;
        d.m_bCustomCaptions = c.custom;
        d.m_strCaption1 = u"Первый";
        d.m_strCaption2 = u"Второй";
        CString caption, button, first, graphsText;
        bool firstShown = false, graphsEnabled = false, monoEnabled = false;
        // Runs while the dialog is open: first the clicks, then the texts and states they led to,
        // and last the closing button, after which the controls can no longer be asked.
        q5::ui::SetModalHook([&](HWND dialog, UINT) {
            for (UINT id : c.clicks)
                ::SendMessage(::GetDlgItem(dialog, int(id)), BM_CLICK, 0, 0);
            CWnd* w = CWnd::FromHandle(dialog);
            w->GetWindowText(caption);
            w->GetDlgItem(CDlgPrint::IDC_PRINT)->GetWindowText(button);
            w->GetDlgItem(CDlgPrint::IDC_FIRST)->GetWindowText(first);
            w->GetDlgItem(CDlgPrint::IDC_GRAPHS)->GetWindowText(graphsText);
            firstShown = w->GetDlgItem(CDlgPrint::IDC_FIRST)->IsWindowVisible();
            graphsEnabled = w->GetDlgItem(CDlgPrint::IDC_GRAPHS)->IsWindowEnabled();
            monoEnabled = w->GetDlgItem(CDlgPrint::IDC_MONO)->IsWindowEnabled();
            ::SendMessage(::GetDlgItem(dialog, c.cancel ? IDCANCEL : int(CDlgPrint::IDC_PRINT)), BM_CLICK, 0, 0);
        });
        d.DoModal();
        EXPECT_EQ(d.m_bOK, c.ok) << c.name;
        EXPECT_EQ(d.m_bFirst, c.first) << c.name;
        EXPECT_EQ(d.m_bGraphs, c.graphs) << c.name;
        EXPECT_EQ(d.m_bTables, c.tables) << c.name;
        EXPECT_EQ(g_bColorPrint, c.colourAfter) << c.name;
        EXPECT_EQ(d.m_bColorChanged, c.changed) << c.name;
        EXPECT_EQ(firstShown, c.firstShown) << c.name;
        EXPECT_EQ(graphsEnabled, c.graphsEnabled) << c.name;
        EXPECT_EQ(monoEnabled, c.monoEnabled) << c.name;
        EXPECT_EQ(caption.Str(), u"В файл результаты ") << c.name;
        EXPECT_EQ(button.Str(), u"В файл") << c.name;
        if (c.pulse) {
            EXPECT_EQ(first.Str(), u"Форма импульса") << c.name;
            EXPECT_EQ(graphsText.Str(), u"Осциллограмма") << c.name;
        }
        if (c.custom) {
            EXPECT_EQ(first.Str(), u"Первый") << c.name;
            EXPECT_EQ(graphsText.Str(), u"Второй") << c.name;
        }
    }
    // The printer target names its button and caption so. (Q5_REPORT_SCREENS
    // names a folder for the dialog's picture.)
    g_bToPrinter = 1;
    q5::SetScreenSize(1280, 1024);
    CDlgPrint d;
    d.m_bShowOptions = 1;
    CString caption, button;
    // Paints the dialog at once, so that a saved picture shows it complete. The close message is
    // posted, not sent, so the hook finishes before the dialog handles it. A dialog closed this
    // way must leave m_bOK at 0.
    q5::ui::SetModalHook([&](HWND dialog, UINT) {
        ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        if (const char* folder = std::getenv("Q5_REPORT_SCREENS"))
            q5::ui::SaveScreenPng(std::string(folder) + "/dlgprint_353.png");
        CWnd::FromHandle(dialog)->GetWindowText(caption);
        CWnd::FromHandle(dialog)->GetDlgItem(CDlgPrint::IDC_PRINT)->GetWindowText(button);
        ::PostMessage(dialog, WM_CLOSE, 0, 0);
    });
    d.DoModal();
    EXPECT_EQ(d.m_bOK, 0);
    EXPECT_EQ(caption.Str(), u"Печать результатов ");
    EXPECT_EQ(button.Str(), u"Печать");
}

// ---- golden reports --------------------------------------------------------------

struct GoldenCase {
    // setUp fills the report's data and may change the report or the globals. It receives the
    // fixture itself as GlobalsHost, so h.g is the same g the report was built on.
    const char* file;
    std::function<void(TablesReportData&, FixtureReport&, GlobalsHost&)> setUp;
    int colour;
};

TEST_F(TablesReportTest, ReportsOfTheResultsTablesAreTheGoldenBytes) {
    const GoldenCase cases[] = {
        {"tables_kind2_colour.html",
         [](TablesReportData& d, FixtureReport& r, GlobalsHost&) {
             d = ErrorCounts();
             r.share = 0.01234;
         },
         1},
        {"tables_kind2_mono.html",
         [](TablesReportData& d, FixtureReport&, GlobalsHost&) { d = ErrorCounts(); }, 0},
        {"tables_kind0_norms.html",
         [](TablesReportData& d, FixtureReport&, GlobalsHost&) {
             d = ErrorCounts();
             d.kind = 0;
             d.norms.bSignalOn = 1;
             d.norms.fFreqLimit = 102.4f;
             d.norms.fJitter1 = 1.5f;
             d.norms.fJitter2 = 0.2f;
             for (auto& rows : d.rows)
                 rows = {{{u"Уровень, дБ"}, {u"  -6.1 ... -5.9"}}, {{u"Частота, Гц"}, {u"     +12", 2}}};
         },
         0},
        {"tables_kind7_channel_b_daily.html",
         [](TablesReportData& d, FixtureReport&, GlobalsHost& h) {
             // With channel A switched off and no norms, channel B stands alone in the report.
             // This case also changes the globals, to mode 12 and one archive folder, which is why
             // the loop resets both.
             d = ErrorCounts();
             d.kind = 7;
             d.channel[0] = false;
             d.normsExist[0] = d.normsExist[1] = false;
             d.statusShown[1] = true;
             d.status[1] = u"Нормы не заданы";
             d.tableExists[1] = true;
             d.rows[1] = {{{u"ES"}, {u"Принят"}}, {{u"SES"}, {u"Условно принят", 1}}};
             d.normTypeShown = false;
             d.sessions = 3;
             h.g.m_Mode = 12;
             h.g.m_ArchiveFolders.Add(kReportSession);
         },
         0},
    };
    for (const GoldenCase& c : cases) {
        // An empty reports folder makes the numbering start at Report000 and the summary start
        // afresh, as the file names read below expect. The mode and the folder list are reset
        // before setUp runs, since setUp may change them.
        std::filesystem::remove_all(Linux(u"C:\\Korvane\\Q5Archive\\Reports\\"));
        g.m_Mode = 4;
        g.m_ArchiveFolders.RemoveAll();
        FixtureReport report(&g);
        c.setUp(report.data, report, *this);
        g_bColorPrint = c.colour;
        // The session's comment contains angle brackets and an ampersand, so the golden bytes also
        // fix how such characters come out.
        WriteFile(kReportSession + u"Info.txt", Utf16(u"Линия <b>&</b>"));
        ASSERT_TRUE(report.OnReportCommand(32785)) << c.file;
        ASSERT_EQ(report.m_Written.size(), 2u) << c.file;
        ExpectGolden(c.file, ReadFile(kReportFolder + u"Report000.html"));
        // A new summary carries the same report.
        EXPECT_EQ(ReadFile(kReportFolder + u"_SUMMARY.html"), ReadFile(kReportFolder + u"Report000.html"))
            << c.file;
    }
}

TEST_F(TablesReportTest, TheSummaryGetsTheTitleBlockOnceAndEveryBody) {
    FixtureReport report(&g);
    report.data = ErrorCounts();
    WriteFile(kReportSession + u"Info.txt", Utf16(u"Комментарий"));
    ASSERT_TRUE(report.OnReportCommand(32785));
    // Another kind gives the second body a different heading, so the two can be counted apart in
    // the summary. The line of channel A, common to both bodies, is expected twice there.
    report.data.kind = 0;
    ASSERT_TRUE(report.OnReportCommand(32785));
    const std::string first = ReadFile(kReportFolder + u"Report000.html");
    const std::string second = ReadFile(kReportFolder + u"Report001.html");
    const std::string summary = ReadFile(kReportFolder + u"_SUMMARY.html");
    const std::string title = Cp1251(u"Zentor Q-5 №0151201");
    const std::string comment = Cp1251(u"Комментарий");
    EXPECT_EQ(Count(first, title), 1u);
    EXPECT_EQ(Count(second, title), 1u);
    EXPECT_EQ(Count(second, comment), 1u);
    EXPECT_EQ(Count(summary, title), 1u);
    EXPECT_EQ(Count(summary, comment), 1u);
    EXPECT_EQ(Count(summary, Cp1251(u"Количество ошибок и секунд с ошибками")), 1u);
    EXPECT_EQ(Count(summary, Cp1251(u"Параметры сигнала")), 1u);
    EXPECT_EQ(Count(summary, Cp1251(u"Канал A  ")), 2u);
    // A second closing tag would mean that the new body was put after the end of the document
    // instead of inside it.
    EXPECT_EQ(Count(summary, "</body>"), 1u);
    EXPECT_EQ(ReadFile(kReportFolder + u"Prop.dat").size(), sizeof(tagPropDat));
    // Each box names the files written in the reports folder.
    const auto texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 2u);
    const std::u16string folder = kReportFolder.Left(kReportFolder.GetLength() - 1).Str();
    EXPECT_EQ(texts[0], u"Сохранено в файлах Report000.html, _SUMMARY.html\nв папке " + folder);
    EXPECT_EQ(texts[1], u"Сохранено в файлах Report001.html, _SUMMARY.html\nв папке " + folder);
}

TEST_F(TablesReportTest, AFileThatCannotBeWrittenIsReportedAndNotCalledSaved) {
    CMainWindow main;
    FixtureReport report(&g);
    report.data = ErrorCounts();
    // The own file's name is taken by a folder: the report cannot take it.
    CL::MyCreateDirectory(kReportFolder + u"Report000.html\\");
    // A true result alone is not ruled out; what must not happen is true together with a list of
    // written files.
    EXPECT_FALSE(report.OnReportCommand(32785) && !report.m_Written.empty());
    // Lets posted messages arrive. Without it the main window's list would be empty even if a box
    // had been posted there.
    q5::test::Pump();
    // Told at once in a box of its own, not posted to the main window.
    EXPECT_TRUE(main.texts.empty());
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0].rfind(u"Отчет не сохранен: ", 0), 0u);
    EXPECT_NE(boxes.Texts()[0].find(kReportFolder.Str() + u"Report000.html"), std::u16string::npos);
    EXPECT_TRUE(report.m_Written.empty());

    // A summary that cannot be opened: the report is not saved either, and
    // nothing of it stays.
    std::filesystem::remove_all(Linux(kReportFolder));
    // With the folder removed first, the name Report000 is free again and the summary is the one
    // obstacle. The box must name the summary, and the report's own file must be gone too, or a
    // report called not saved would still lie in the folder.
    CL::MyCreateDirectory(kReportFolder + u"_SUMMARY.html\\");
    EXPECT_FALSE(report.OnReportCommand(32785) && !report.m_Written.empty());
    const auto texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].rfind(u"Отчет не сохранен: ", 0), 0u);
    EXPECT_NE(texts[1].find(kReportFolder.Str() + u"_SUMMARY.html"), std::u16string::npos);
    EXPECT_FALSE(std::filesystem::exists(Linux(kReportFolder + u"Report000.html")));
}

// ---- the print path ----------------------------------------------------------------

TEST_F(TablesReportTest, APrinterThatCannotBeReachedShowsNotReadyAndPrintsNothing) {
    FixtureReport report(&g);
    report.data = ErrorCounts();
    // The name together with m_bLastTarget at 1 stands for a printer kept from an earlier print,
    // so the report tries to reach this one.
    report.m_szPrinter = u"Нет такого принтера";
    report.m_bLastTarget = 1;
    report.OnReportCommand(1610);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"Принтер не готов");
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONERROR, UINT(MB_ICONERROR));
}

TEST_F(TablesReportTest, PrintingGoesToTheChosenPrinterAndAFileReportForgetsIt) {
    FixtureReport report(&g);
    report.data = ErrorCounts();
    const std::string pdf = Linux(u"C:\\out.pdf");
    const std::string pdf2 = Linux(u"C:\\out2.pdf");
    report_test::ScriptPdf(u"C:\\out.pdf");
    report.OnReportCommand(1610);
    EXPECT_EQ(report.m_szPrinter.Str(), q5::kPdfPrinterName);
    EXPECT_GE(report.m_nFontFixed, 0);
    const auto pages = q5::test::ReadPdfWords(pdf);
    ASSERT_EQ(pages.size(), 1u);
    const std::string text = pages[0].Text();
    for (const char* word : {"Zentor", "Q-5", "№0151201", "Канал", "CRC4", "Нормы", "SESR="})
        EXPECT_NE(text.find(word), std::string::npos) << word;
    // Positions are compared, so the order of the blocks on the page is checked as well as their
    // presence: title before channel, table before norms.
    EXPECT_LT(text.find("Zentor"), text.find("Канал"));
    EXPECT_LT(text.find("CRC4"), text.find("Нормы"));

    // A file report in between: the printer and the fonts are chosen anew.
    q5::ui::SetModalHook([](HWND d, UINT) { ::SendMessage(::GetDlgItem(d, int(CDlgPrint::IDC_PRINT)), BM_CLICK, 0, 0); });
    report.OnReportCommand(32785);
    EXPECT_TRUE(report.m_szPrinter.IsEmpty());
    EXPECT_EQ(report.m_bLastTarget, 0);

    // The final report without norms prints nothing and asks for no printer.
    report.data.kind = 7;
    report.data.normsExist[0] = report.data.normsExist[1] = false;
    // Collects the id of each modal dialog the hook is called for. The options dialog must be the
    // only one, so a further dialog on the way to the printer would show as a second id.
    std::vector<UINT> seen;
    q5::ui::SetModalHook([&](HWND d, UINT id) {
        seen.push_back(id);
        ::SendMessage(::GetDlgItem(d, int(CDlgPrint::IDC_PRINT)), BM_CLICK, 0, 0);
    });
    report.OnReportCommand(1610);
    EXPECT_EQ(seen, std::vector<UINT>{CDlgPrint::IDD});
    EXPECT_FALSE(std::filesystem::exists(pdf2));
}

// The body printed through the frame onto a recording page (A4 at 300 dpi).
std::vector<q5::DrawCall> PrintBody(FixtureReport& report, int colour, int* left = nullptr) {
    // Drives the print object by hand in the order the body needs: attach the printer, start the
    // document, add the fonts, begin the page. The two font numbers have to be in the report
    // before Body runs, because the command that would otherwise lead there is bypassed.
    HDC dc = q5::CreateRecordingDC(q5::RecordingPage{300, 2480, 3508});
    CPrivatePrint& p = g_PrintBase;
    EXPECT_EQ(p.AttachPrinter(dc), 0);
    p.StartDocument();
    std::tie(report.m_nFontFixed, report.m_nFontProp) = p.AddReportFontSets();
    p.SetLineSpacing(1);
    p.BeginPage();
    // Both globals steer the body's output. g_bToPrinter goes back to 0 afterwards so that it does
    // not carry over into later work, while g_bColorPrint stays as passed.
    g_bToPrinter = 1;
    g_bColorPrint = colour;
    report.Body();
    if (left)
        *left = p.GetMargins().left;
    p.EndLastPage();
    p.EndDocument();
    g_bToPrinter = 0;
    // The recorded calls are taken out before the device context that holds them is deleted.
    std::vector<q5::DrawCall> calls = q5::RecordedCalls(dc);
    ::DeleteDC(dc);
    return calls;
}

const q5::DrawCall* FindText(const std::vector<q5::DrawCall>& calls, std::u16string_view text, int page = 0) {
    return RecordedText(calls, text, 0, page);
}

TEST_F(TablesReportTest, OnPaperTheTablesAreFramedWithTheirHeaderAgainAfterABreak) {
    FixtureReport report(&g);
    report.data = ErrorCounts();
    for (int i = 0; i < 150; ++i)
        report.data.rows[0].push_back({{u"Строка"}, {CString(std::to_string(i).c_str())}, {u"0"}});
    int left = 0;
    const auto calls = PrintBody(report, 1, &left);

    // The header of kind 2 on page 1 and again at the top of the table's
    // part on page 2.
    const q5::DrawCall* head1 = FindText(calls, u"Ошибки", 1);
    const q5::DrawCall* head2 = FindText(calls, u"Ошибки", 2);
    ASSERT_TRUE(head1 && head2);
    const q5::DrawCall* row2 = nullptr;
    for (const auto& c : calls)
        if (c.kind == q5::DrawCall::Text && c.page == 2 && c.text == u"Строка" && !row2)
            row2 = &c;
    ASSERT_NE(row2, nullptr);
    EXPECT_LT(head2->points[0].y, row2->points[0].y) << "the header above the rows that went on";
    // Framed: a frame line across the table above the header, cells that
    // share their frames, the number right-aligned in its cell.
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const q5::DrawCall& c) {
        // The line wanted is horizontal, starts at the left margin, lies above the header text by
        // less than the font height and reaches more than 200 dots past the text's start. These
        // limits keep a short cell edge or a lower frame line from being taken for it.
        return c.kind == q5::DrawCall::Line && c.page == 1 && c.points[0].x == left &&
               c.points[0].y == c.points[1].y && c.points[0].y < head1->points[0].y &&
               c.points[0].y > head1->points[0].y - head1->fontHeight && c.points[1].x > head1->points[0].x + 200;
    }));
    const q5::DrawCall* number = FindText(calls, u"149");
    ASSERT_NE(number, nullptr);
    // Half the frame line plus the padding, rounded to dots at each step: 1 point at 300 dpi is 4
    // dots and half of it 2, 2 points are 8, so the number must end 10 dots inside the right
    // frame.
    const int inset = ::MulDiv(1, 300, 72) / 2 + ::MulDiv(2, 300, 72);
    ASSERT_NE(RecordedCellOf(calls, *number), nullptr);
    EXPECT_EQ(number->points[0].x + number->width, RecordedCellOf(calls, *number)->points[1].x - inset);

    // Colour mode: the cells of warning and exceeded classes in palette
    // entries 1 and 2, the text unmarked; channel B's line on entry 2.
    const q5::DrawCall* warning = FindText(calls, u"     3   0.003");
    const q5::DrawCall* exceeded = FindText(calls, u"       345   3.4E-04");
    const q5::DrawCall* plain = FindText(calls, u"    17   0.017");
    ASSERT_TRUE(warning && exceeded && plain);
    EXPECT_EQ(RecordedCellFill(calls, *warning), RGB(192, 192, 0));
    EXPECT_EQ(RecordedCellFill(calls, *exceeded), RGB(240, 0, 0));
    EXPECT_EQ(RecordedCellFill(calls, *plain), RGB(255, 255, 255));
    const q5::DrawCall* channelB = FindText(calls, u"Канал B  Не принят");
    ASSERT_NE(channelB, nullptr);
    EXPECT_TRUE(channelB->filled);
    EXPECT_EQ(channelB->fill, RGB(240, 0, 0));
    EXPECT_FALSE(FindText(calls, u"Канал A  Принят")->filled);

    // Black-and-white: marks instead of colours.
    const auto mono = PrintBody(report, 0);
    // The mark and a blank go before the cell's own text, so its seven leading spaces become an
    // exclamation mark and eight spaces.
    const q5::DrawCall* marked = FindText(mono, u"!        345   3.4E-04");
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(RecordedCellFill(mono, *marked), RGB(255, 255, 255));
    EXPECT_FALSE(FindText(mono, u"Канал B  Не принят")->filled);
}

// A report that asks the dark-scheme question: it only counts how often it
// got past the question.
class DarkQuestionReport : public CReportFrame {
public:
    explicit DarkQuestionReport(CGlobals* g) : CReportFrame(nullptr, g, ReportFlags{}) {}
    int passed = 0;

protected:
    bool CheckBeforeOutput() override {
        // Reached once the question is settled, so the count tells whether the report went on.
        // Returning false ends the run here, before a printer or a file is needed.
        ++passed;
        return false;
    }
    void WriteReportBody() override {}
};

TEST_F(TablesReportTest, AColourPrintOfDarkGraphsAsksFirst) {
    // The question needs four things at once: colour settings present, dark graphs, colour output
    // and the printer. The first two rows have them all and differ in the answer. The others take
    // away one each, and there the scripted No must not stop the report.
    struct Case {
        const char* name;
        bool settings, dark;
        int colour;
        UINT command;
        int answer;
        bool asked, passed;
    } cases[] = {
        {"dark, colour, printer: yes", true, true, 1, 1610, IDYES, true, true},
        {"dark, colour, printer: no", true, true, 1, 1610, IDNO, true, false},
        {"dark, black-and-white", true, true, 0, 1610, IDNO, false, true},
        {"light, colour", true, false, 1, 1610, IDNO, false, true},
        {"dark, colour, to file", true, true, 1, 32785, IDNO, false, true},
        {"no colour settings", false, true, 1, 1610, IDNO, false, true},
    };
    CMainWindow main;
    for (const Case& c : cases) {
        q5::test::MessageBoxRecorder answers;
        answers.Script({c.answer});
        reg.bDarkGraphs = c.dark ? 1 : 0;
        // A null pointer stands for missing colour settings. The pointer is put back right after
        // the command, before the checks, so a failed assertion that leaves the test cannot leave
        // the globals without their settings.
        g.m_pGeneralReg = c.settings ? &reg : nullptr;
        g_bColorPrint = c.colour;
        DarkQuestionReport report(&g);
        report.OnReportCommand(c.command);
        g.m_pGeneralReg = &reg;
        EXPECT_EQ(report.passed, c.passed ? 1 : 0) << c.name;
        ASSERT_EQ(answers.Count(), c.asked ? 1u : 0u) << c.name;
        if (!c.asked)
            continue;
        const auto box = answers.Boxes()[0];
        EXPECT_EQ(answers.Texts()[0], u"Печать графиков на темном фоне не рекомендуется.\nПродолжить тем не менее ?")
            << c.name;
        EXPECT_EQ(box.caption, u"VN4") << "the main window's title";
        EXPECT_EQ(box.type & (MB_YESNO | MB_ICONQUESTION), UINT(MB_YESNO | MB_ICONQUESTION)) << c.name;
    }
}

TEST_F(TablesReportTest, ALongTableGoesOnToASecondPageWithItsNumber) {
    FixtureReport report(&g);
    report.data = ErrorCounts();
    // With the three rows from ErrorCounts channel A has 123, more than one page holds. This print
    // runs the whole command into a real PDF, where PrintBody calls the body alone on a recording
    // page.
    for (int i = 0; i < 120; ++i)
        report.data.rows[0].push_back({{u"Строка"}, {CString(std::to_string(i).c_str())}, {u"0"}});
    g_bColorPrint = 1; // cells in their colours
    report_test::ScriptPdf(u"C:\\long.pdf");
    report.OnReportCommand(1610);
    if (const char* folder = std::getenv("Q5_REPORT_SCREENS"))
        std::filesystem::copy_file(Linux(u"C:\\long.pdf"), std::string(folder) + "/tables_long.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
    const auto pages = q5::test::ReadPdfWords(Linux(u"C:\\long.pdf"));
    ASSERT_GE(pages.size(), 2u);
    // Page numbers begin with the second page: the first has no Стр. at all, and the second says
    // Стр. 2.
    EXPECT_EQ(pages[0].Find("Стр."), nullptr);
    ASSERT_NE(pages[1].Find("Стр."), nullptr);
    EXPECT_NE(pages[1].Text().find("Стр. 2"), std::string::npos);
    // The table's header rows again at the top of its part on page 2.
    const auto* head = pages[1].Find("Ошибки");
    const auto* row = pages[1].Find("Строка");
    ASSERT_TRUE(head && row);
    // Heights grow downwards here, so the header's lower edge must have a smaller value than the
    // row's upper edge.
    EXPECT_LT(head->yMax, row->yMin);
}

} // namespace
