// The user's way through the commander: the stand-in's E1 imitation session
// and its voice-channel session (two stored P.862 results) placed in the
// local archive, each loaded through the archive browser by choosing it and
// pressing its open button, then the analysis, the result tables, the
// voice-channel window and both P.862 views opened from the main window as
// the user opens them. A few screens are held against reference pictures
// (Q5_UPDATE_REFERENCE=1 rewrites them, on purpose only; the views that
// show the stand-in's recording date are written to Q5_E1_SCREENS only, or
// compared without that date's row).
#include "CommanderFixture.h"
#include "../p862/tests/DiagramShot.h"
#include "../../../instrument/windows/tests/DescriptionLines.h"
#include "../../../instrument/windows/tests/KindBoxes.h"

#include "CommanderViewResources.h"
#include "MainResources.h"
#include "P862T.h"
#include "P862TResources.h"
#include "P862Test.h"
#include "P862TestResources.h"
#include "DirTreeCtrl.h"
#include "CL.h"
#include "HorzGraph.h"
#include "ProcessRules.h"
#include "VoiceStore.h"
#include "ViewDir.h"
#include "ReportFrame.h"
#include "SettingDlg.h"
#include "ProcessReport.h"
#include "ProcAReport.h"
#include "PaintBase.h"

#include <PrintTesting.h>
#include <platform/commdlg.h>

#include <platform/dialog.h>
#include <platform/reference_image.h>
#include <platform/screen.h>

#include <functional>
#include <map>
#include <tuple>

namespace {

using namespace vn4_test;

class Journey : public CommanderWithActions {
protected:
    static void SetUpTestSuite() {
        vn4::RegisterResources();
        // Not yet among the program's resources.
        RegisterP862TResources();
        RegisterP862TestResources();
    }

    // The user's click on a main-window button, and what it posts.
    void Press(UINT id) {
        m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        Pump();
    }

    // Through the archive browser: the session chosen in its tree, then its
    // open button clicked.
    void LoadThroughBrowser(const CString& session) {
        bool chosen = false;
        actions[CViewDir::IDD] = [&](HWND dialog) {
            auto* browser = static_cast<CViewDir*>(CWnd::FromHandlePermanent(dialog));
            ASSERT_NE(browser, nullptr);
            Pump();
            EXPECT_GT(ExpectKindNamesWhole(*browser, ::GetSystemMetrics(SM_CXSCREEN)), 0);
            chosen = browser->Tree() && browser->Tree()->SetSelPath(session);
            Pump();
            // The description of the chosen session shows whole.
            if (chosen) {
                EXPECT_GE(ExpectDescriptionWhole(*browser), 2);
            }
            if (CWnd* open = browser->GetDlgItem(int(CViewDir::IDC_OPEN)))
                if (chosen && open->IsWindowEnabled())
                    ::PostMessage(open->m_hWnd, BM_CLICK, 0, 0);
        };
        opened.clear();
        Press(CVN4DlgV::IDC_ARCHIVE);
        actions.erase(CViewDir::IDD);
        ASSERT_EQ(opened, std::vector<UINT>{CViewDir::IDD});
        ASSERT_TRUE(chosen) << q5::ToUtf8(session.GetString());
        EXPECT_EQ(std::u16string(m_dlg->Globals()->m_SessionFolder.GetString()), std::u16string(session.GetString()));
    }

    static std::vector<std::string> ComboEntries(HWND dialog, UINT id) {
        std::vector<std::string> out;
        const int n = int(::SendDlgItemMessage(dialog, int(id), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            CString text;
            static_cast<CComboBox*>(CWnd::FromHandle(::GetDlgItem(dialog, int(id))))->GetLBText(i, text);
            out.push_back(q5::ToUtf8(text.GetString()));
        }
        return out;
    }

    // The shown diagrams of the view (the row above them holds the record's
    // date) against their reference picture.
    static void ExpectDiagrams(CP862Test& view, const std::string& name) {
        view.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        const q5::Raster shot = ShownDiagramsShot(view);
        ASSERT_FALSE(shot.IsEmpty()) << name;
        q5::test::ExpectLikeReference(shot, name);
    }

    // The central state's eleven fonts replaced by the fixed-metric face
    // while it lives, so that pictures do not depend on the machine's fonts.
    class FixedFonts {
    public:
        explicit FixedFonts(CGlobals& g) : m_g(g) {
            for (int i = 0; i < 11; ++i) {
                m_old[i] = g.FontTableEntry(i);
                const int height = i == 4 ? 16 : 12;
                m_fonts[i].CreateFont(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                      u"Q5 Test Fixed");
                m_new[i] = &m_fonts[i];
            }
            g.SetFontTable(m_new);
        }
        ~FixedFonts() { m_g.SetFontTable(m_old); }

    private:
        CGlobals& m_g;
        CFont m_fonts[11];
        CFont* m_new[11] = {};
        CFont* m_old[11] = {};
    };

    // The screen against its reference, after the window has painted.
    void ExpectScreen(HWND window, const std::string& name) {
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        q5::test::ExpectLikeReference(*q5::ui::GetScreen(), "journey_" + name);
    }

    void Look(HWND window, const std::string& name) {
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        if (const char* folder = std::getenv("Q5_E1_SCREENS"))
            q5::ui::SaveScreenPng(std::string(folder) + "/journey_" + name + ".png");
    }

};

TEST_F(Journey, OpenViewsOfAnE1AndAVoiceSessionLoadedThroughTheArchive) {
    const std::string e1 = RecordedSession("e1", "");
    const std::string voice = RecordedSession("voice", "--voice");
    ASSERT_FALSE(e1.empty()) << "the stand-in recorded no E1 session";
    ASSERT_FALSE(voice.empty()) << "the stand-in recorded no voice session";
    // A fixed day and times keep the folder names apart and the pictures
    // still, whenever the stand-in recorded.
    const CString e1Session = Place(e1, "10_00_00", "2026_11_02");
    const CString voiceSession = Place(voice, "11_00_00", "2026_11_02");
    // The analysis settings the instrument leaves in a session whose analysis
    // was looked at there: without them the analysis shows only the alarm
    // chronogram (no graph chosen).
    {
        tagE1Pr pr;
        process::Defaults(pr);
        pr.bVisible = 2;
        pr.bControl = 1;
        for (const auto& [group, graph, scale] : {std::tuple{1, 1, 3}, {2, 1, 4}, {11, 1, 1}}) {
            tagE1GistoStruct& e = pr.Gisto[pr.usCount++];
            e.usGroup = std::uint16_t(group);
            e.usGraph = std::uint16_t(graph);
            e.iEffVal = scale;
        }
        ASSERT_TRUE(CL::SaveIniFileFullFN(e1Session + u"Process.ini", &pr, sizeof pr));
    }
    Open();
    m_dlg->ShowWindow(SW_SHOW);
    Pump();

    // The E1 session: the analysis and the result tables.
    LoadThroughBrowser(e1Session);
    EXPECT_TRUE(Enabled(CVN4DlgV::IDC_ANALYSIS));
    EXPECT_TRUE(Enabled(CVN4DlgV::IDC_TABLES));
    ExpectScreen(m_dlg->m_hWnd, "main_e1");

    actions[vn4::kProcessView.templateId] = [&](HWND dialog) { ExpectScreen(dialog, "analysis"); };
    opened.clear();
    Press(CVN4DlgV::IDC_ANALYSIS);
    EXPECT_EQ(opened, std::vector<UINT>{vn4::kProcessView.templateId});

    actions[vn4::kTablesView.templateId] = [&](HWND dialog) { ExpectScreen(dialog, "tables"); };
    opened.clear();
    Press(CVN4DlgV::IDC_TABLES);
    EXPECT_EQ(opened, std::vector<UINT>{vn4::kTablesView.templateId});

    // The voice session: its voice-channel window, then the P.862 views over
    // its two stored results.
    // The voice session, opened through the archive browser as the E1 one.
    LoadThroughBrowser(voiceSession);
    EXPECT_TRUE(Enabled(CVN4DlgV::IDC_SINMICDYN));
    // Its date line is the stored record's, of the day the stand-in recorded:
    // looked at, not compared.
    actions[vn4::kVoiceChannelsView.templateId] = [&](HWND dialog) { Look(dialog, "voice"); };
    opened.clear();
    Press(CVN4DlgV::IDC_SINMICDYN);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened[0], vn4::kVoiceChannelsView.templateId);

    int records = -1;
    actions[vn4::kP862TableView.templateId] = [&](HWND dialog) {
        // A row for each stored P.862 result.
        if (auto* view = dynamic_cast<CP862T*>(CWnd::FromHandlePermanent(dialog)))
            records = int(view->RowCount());
        // Its caption line holds the date the stand-in stored: looked at, not compared.
        Look(dialog, "p862_table");
    };
    opened.clear();
    {
        CP862T table(m_dlg.get(), vn4::kP862TableView.templateId, int(vn4::kP862TableView.menuId), vn4::kViewToolbar,
                     m_dlg->Globals());
        table.DoModal();
    }
    Pump();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened[0], vn4::kP862TableView.templateId);
    EXPECT_EQ(records, 2);

    // The diagram view over the same results: it opens on its template, its
    // record chooser lists the two stored tests and its pair selector all
    // pairs; three pairs are held against their pictures, drawn with the
    // fixed-metric face.
    opened.clear();
    std::vector<std::string> recordEntries, pairs;
    actions[vn4::kP862TestView.templateId] = [&](HWND dialog) {
        // The painters take their cursors from posted messages.
        Pump();
        recordEntries = ComboEntries(dialog, CP862Test::IDC_RECORDS);
        pairs = ComboEntries(dialog, CP862Test::IDC_PAIRS);
        Look(dialog, "p862_diagram");
        auto* view = dynamic_cast<CP862Test*>(CWnd::FromHandlePermanent(dialog));
        ASSERT_NE(view, nullptr);
        for (const auto& [pair, name] : {std::pair{0, "journey_p862_freq_delay"}, {12, "journey_p862_hist_losses"},
                                         {20, "journey_p862_levels"}}) {
            ::SendDlgItemMessage(dialog, int(CP862Test::IDC_PAIRS), CB_SETCURSEL, WPARAM(pair), 0);
            ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(CP862Test::IDC_PAIRS, CBN_SELCHANGE),
                          LPARAM(::GetDlgItem(dialog, int(CP862Test::IDC_PAIRS))));
            Pump();
            ASSERT_EQ(view->Pair(), pair);
            ExpectDiagrams(*view, name);
        }
    };
    {
        FixedFonts fixed(*m_dlg->Globals());
        CP862Test diagram(m_dlg.get(), vn4::kP862TestView.templateId, int(vn4::kP862TestView.menuId),
                          vn4::kViewToolbar, m_dlg->Globals());
        diagram.DoModal();
    }
    // The stored records whose second has the P.862 set-up, by their numbers.
    std::vector<std::string> p862Records;
    CGlobals& g = *m_dlg->Globals();
    for (int i = 0; g.m_pSpectrSgn && i < g.m_pSpectrSgn->GetRecordsCount(); ++i)
        if (g.GetSignalType(i) == 6)
            p862Records.push_back(std::to_string(i + 1));
    EXPECT_GE(p862Records.size(), 2u);
    EXPECT_EQ(recordEntries, p862Records);
    ASSERT_EQ(pairs.size(), 22u);
    EXPECT_EQ(pairs[0], "АЧХ,Зд");
    EXPECT_EQ(pairs[4], "АЧХ,0бр");
    EXPECT_EQ(pairs[12], "ЗдГис,П_0ш");
    EXPECT_EQ(pairs[21], "Прин,Обр");
    Pump();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened[0], vn4::kP862TestView.templateId);
    EXPECT_EQ(std::u16string(m_dlg->Globals()->m_SessionFolder.GetString()), std::u16string(voiceSession.GetString()));
}

// The results tables of the E1 session as reports: the file report twice
// (two numbered reports, one summary with the title block once and both
// bodies, "Prop.dat"), the settings report's command, and a print to a PDF
// file whose texts come back in order.
TEST_F(Journey, ResultsTablesReportedToFilesAndPrintedToPdf) {
    const std::string e1 = RecordedSession("e1", "");
    ASSERT_FALSE(e1.empty()) << "the stand-in recorded no E1 session";
    const CString session = Place(e1, "10_00_00", "2026_11_02");
    q5::test::MessageBoxRecorder boxes;
    Open();
    m_dlg->ShowWindow(SW_SHOW);
    Pump();
    LoadThroughBrowser(session);

    const std::string pdf = Linux(u"C:\\tables.pdf");
    actions[CDlgPrint::IDD] = [](HWND dialog) {
        ::SendMessage(::GetDlgItem(dialog, int(CDlgPrint::IDC_PRINT)), BM_CLICK, 0, 0);
    };
    AnswerPrintToPdf(actions, u"C:\\tables.pdf");
    // The settings report with all its parts, into its file.
    actions[CSettingDlg::IDD] = [](HWND dialog) {
        ::SendMessage(::GetDlgItem(dialog, int(CSettingDlg::IDC_RUN)), BM_CLICK, 0, 0);
    };
    actions[vn4::kTablesView.templateId] = [](HWND view) {
        for (UINT command : {32785u, 32785u, 1616u, 1610u})
            ::SendMessage(view, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    };
    opened.clear();
    Press(CVN4DlgV::IDC_TABLES);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened[0], vn4::kTablesView.templateId);

    CString reports = session;
    reports.Replace(u"Q5Archive\\", u"Q5Archive\\Reports\\");
    const auto own0 = ReadBytes(Linux(reports + u"Report000.html"));
    const auto own1 = ReadBytes(Linux(reports + u"Report001.html"));
    const auto summaryBytes = ReadBytes(Linux(reports + u"_SUMMARY.html"));
    const std::string summary(summaryBytes.begin(), summaryBytes.end());
    ASSERT_FALSE(own0.empty());
    ASSERT_FALSE(own1.empty());
    auto count = [](const std::string& text, const std::string& piece) {
        std::size_t n = 0;
        for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
            ++n;
        return n;
    };
    // "Zentor Q-5 №0151201" and "Канал A" in code page 1251.
    const std::string title = "Zentor Q-5 \xB9" "0151201";
    const std::string channelA = "\xCA\xE0\xED\xE0\xEB A";
    EXPECT_EQ(count(summary, title), 1u);
    EXPECT_EQ(count(summary, channelA), 3u) << "two results reports and the settings report";
    EXPECT_EQ(count(summary, "</body>"), 1u);
    EXPECT_EQ(count(std::string(own1.begin(), own1.end()), title), 1u);
    EXPECT_EQ(ReadBytes(Linux(reports + u"Prop.dat")).size(), 8u);
    ASSERT_GE(boxes.Texts().size(), 3u);
    EXPECT_EQ(boxes.Texts()[0].rfind(u"Сохранено в файлах Report000.html, _SUMMARY.html\nв папке ", 0), 0u);
    EXPECT_EQ(boxes.Texts()[2].rfind(u"Сохранено в файлах Setup000.html и _SUMMARY.html\nв папке ", 0), 0u);

    // 1616 wrote "Setup000.html": the title block, the heading at the period's
    // end, both channels' sections with their set-up, and the common section.
    const auto setupBytes = ReadBytes(Linux(reports + u"Setup000.html"));
    const std::string setup(setupBytes.begin(), setupBytes.end());
    std::size_t from = 0;
    for (const std::string& piece : {title, std::string("\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE0 "),
                                     channelA + " ", std::string("\xCA\xE0\xED\xE0\xEB B "),
                                     std::string("\xCE\xE1\xF9\xE8\xE5 "), std::string("</body>")}) {
        const std::size_t found = setup.find(piece, from);
        ASSERT_NE(found, std::string::npos) << piece;
        from = found;
    }
    EXPECT_EQ(count(setup, "</body>"), 1u);

    // Q5_REPORT_SCREENS names a folder to keep the report and the printout in.
    if (const char* folder = std::getenv("Q5_REPORT_SCREENS")) {
        std::error_code e;
        fs::copy_file(Linux(reports + u"_SUMMARY.html"), std::string(folder) + "/journey_SUMMARY.html",
                      fs::copy_options::overwrite_existing, e);
        fs::copy_file(pdf, std::string(folder) + "/journey_tables.pdf", fs::copy_options::overwrite_existing, e);
    }
    const auto pages = q5::test::ReadPdfWords(pdf);
    ASSERT_FALSE(pages.empty());
    const std::string text = pages[0].Text();
    std::size_t at = 0;
    for (const char* word : {"Zentor", "№0151201", "Сеанс", "Канал", "A"}) {
        const std::size_t found = text.find(word, at);
        ASSERT_NE(found, std::string::npos) << word << " in " << text;
        at = found;
    }
}

// The error analysis of the E1 session as a report with pictures: graphs
// and colour chosen in the options dialog, the file report names its
// stacked picture, which exists with the windows' size; the same report
// printed to a PDF file holds the title block and the table's texts. The
// painters show as before after each.
TEST_F(Journey, ErrorAnalysisReportedWithItsPictureAndPrintedToPdf) {
    const std::string e1 = RecordedSession("e1", "");
    ASSERT_FALSE(e1.empty()) << "the stand-in recorded no E1 session";
    const CString session = Place(e1, "12_00_00", "2026_11_02");
    {
        tagE1Pr pr;
        process::Defaults(pr);
        pr.bVisible = 2;
        for (const auto& [group, graph, scale] : {std::tuple{1, 1, 3}, {2, 1, 4}, {11, 1, 1}}) {
            tagE1GistoStruct& e = pr.Gisto[pr.usCount++];
            e.usGroup = std::uint16_t(group);
            e.usGraph = std::uint16_t(graph);
            e.iEffVal = scale;
        }
        ASSERT_TRUE(CL::SaveIniFileFullFN(session + u"Process.ini", &pr, sizeof pr));
    }
    q5::test::MessageBoxRecorder boxes;
    Open();
    m_dlg->ShowWindow(SW_SHOW);
    Pump();
    LoadThroughBrowser(session);

    const int colourBefore = g_bColorPrint;
    actions[CDlgPrint::IDD] = [](HWND dialog) {
        // Graphs stay checked; colour, so that both channels go on paper.
        ::SendMessage(::GetDlgItem(dialog, int(CDlgPrint::IDC_COLOR)), BM_CLICK, 0, 0);
        ::SendMessage(::GetDlgItem(dialog, int(CDlgPrint::IDC_PRINT)), BM_CLICK, 0, 0);
    };
    AnswerPrintToPdf(actions, u"C:\\analysis.pdf");
    struct PainterState {
        COLORREF back[2];
        tagTwoCanalColors curves;
        int colourSet;
        BYTE cursor;
        bool operator==(const PainterState& o) const {
            return back[0] == o.back[0] && back[1] == o.back[1] && curves.crA1 == o.curves.crA1 &&
                   curves.crA2 == o.curves.crA2 && curves.crB1 == o.curves.crB1 && curves.crB2 == o.curves.crB2 &&
                   colourSet == o.colourSet && cursor == o.cursor;
        }
    };
    auto stateOf = [](const std::vector<CPaintBase*>& painters) {
        std::vector<PainterState> out;
        for (CPaintBase* p : painters)
            out.push_back({{p->m_clrBack[0], p->m_clrBack[1]}, p->m_clrCanal, p->m_nColorSet, p->m_uPaintCursor});
        return out;
    };
    int width = 0, height = 0;
    std::size_t painters = 0;
    actions[vn4::kProcessView.templateId] = [&](HWND view) {
        auto* process = dynamic_cast<CCmdProcess*>(CWnd::FromHandlePermanent(view));
        ASSERT_NE(process, nullptr);
        const std::vector<CPaintBase*> shown = process->ReportPainters();
        painters = shown.size();
        for (CPaintBase* p : shown) {
            if (!p->IsWindowVisible())
                continue;
            CRect r;
            p->GetWindowRect(&r);
            width = std::max(width, int(r.Width()));
            height += r.Height();
        }
        const auto before = stateOf(shown);
        for (UINT command : {32785u, 1610u}) {
            ::SendMessage(view, WM_COMMAND, MAKEWPARAM(command, 0), 0);
            EXPECT_TRUE(stateOf(shown) == before) << command;
        }
    };
    opened.clear();
    Press(CVN4DlgV::IDC_ANALYSIS);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened[0], vn4::kProcessView.templateId);
    EXPECT_GE(painters, 2u);

    CString reports = session;
    reports.Replace(u"Q5Archive\\", u"Q5Archive\\Reports\\");
    const auto ownBytes = ReadBytes(Linux(reports + u"Diagr000.html"));
    const std::string own(ownBytes.begin(), ownBytes.end());
    ASSERT_FALSE(own.empty());
    // Every picture named lies beside the report, of the stacked windows' size.
    std::size_t named = 0;
    for (std::size_t at = own.find("src=\""); at != std::string::npos; at = own.find("src=\"", at + 1)) {
        const std::size_t end = own.find('"', at + 5);
        const std::string name = own.substr(at + 5, end - at - 5);
        EXPECT_EQ(BmpSize(ReadBytes(Linux(reports) + "/" + name)), std::make_pair(width, height)) << name;
        ++named;
    }
    EXPECT_EQ(named, 1u);
    EXPECT_NE(own.find("Diagr000.bmp"), std::string::npos);
    // "Временные диаграммы" and "Таблица измерений параметров" in code page 1251.
    EXPECT_NE(own.find("\xC2\xF0\xE5\xEC\xE5\xED\xED\xFB\xE5 \xE4\xE8\xE0\xE3\xF0\xE0\xEC\xEC\xFB"), std::string::npos);
    EXPECT_NE(own.find("\xD2\xE0\xE1\xEB\xE8\xF6\xE0"), std::string::npos);
    ASSERT_FALSE(boxes.Texts().empty());
    EXPECT_EQ(boxes.Texts()[0].rfind(u"Сохранено в файлах Diagr000.html, _SUMMARY.html, Diagr000.bmp\nв папке ", 0),
              0u);

    const std::string pdf = Linux(u"C:\\analysis.pdf");
    if (const char* folder = std::getenv("Q5_REPORT_SCREENS")) {
        std::error_code e;
        fs::copy_file(Linux(reports + u"Diagr000.bmp"), std::string(folder) + "/journey_Diagr000.bmp",
                      fs::copy_options::overwrite_existing, e);
        fs::copy_file(pdf, std::string(folder) + "/journey_analysis.pdf", fs::copy_options::overwrite_existing, e);
    }
    const auto pages = q5::test::ReadPdfWords(pdf);
    ASSERT_FALSE(pages.empty());
    std::string text;
    for (const auto& page : pages)
        text += page.Text() + " ";
    std::size_t at = 0;
    for (const char* word : {"Zentor", "№0151201", "Сеанс", "Временные", "курсора:", "Канал", "Таблица", "Время"}) {
        const std::size_t found = text.find(word, at);
        ASSERT_NE(found, std::string::npos) << word << " in " << text;
        at = found;
    }
    g_bColorPrint = colourBefore;
}

// A cable session that a power cut ended: its files hold the seconds it
// measured and the zero-filled room they had grown by (a step of 8192 bytes
// of the second file, and the interval files' own steps). The commander's
// main window, its time series view and that view's report show the
// measured seconds alone, as the instrument does.
TEST_F(Journey, ACableSessionCutByAPowerLossShowsTheSecondsItMeasured) {
    const std::string cable = RecordedSession("cable_A_N", "--cable A_N --seconds 70");
    ASSERT_FALSE(cable.empty()) << "the stand-in recorded no cable session";
    const CString session = Place(cable, "14_00_00", "2026_11_03");
    const std::string folder = Linux(session);
    const std::pair<const char*, std::uintmax_t> room[] = {
        {"A_SEC.dat", 8192}, {"A_MIN.dat", 256}, {"A_MIN15.dat", 128}, {"A_HOUR.dat", 64}, {"A_DAY.dat", 32}};
    std::uintmax_t measured = 0;
    for (const auto& [file, grown] : room) {
        const fs::path path = fs::path(folder) / file;
        ASSERT_TRUE(fs::exists(path)) << file;
        if (measured == 0)
            measured = fs::file_size(path) / 8;
        ASSERT_LT(fs::file_size(path), grown) << file;
        fs::resize_file(path, grown);
    }
    ASSERT_EQ(measured, 70u);
    q5::test::MessageBoxRecorder boxes;
    Open();
    m_dlg->ShowWindow(SW_SHOW);
    Pump();
    LoadThroughBrowser(session);
    EXPECT_EQ(m_dlg->SecondsA(), measured);
    EXPECT_EQ(m_dlg->Source()->GetRecCount(0, 0), measured);

    int lastSecond = -1, records = -1;
    float lowest = 1000, highest = -1000;
    actions[vn4::kProcAView.templateId] = [&](HWND view) {
        auto* proca = dynamic_cast<CCmdProcA*>(CWnd::FromHandlePermanent(view));
        ASSERT_NE(proca, nullptr);
        const ProcAReportData d = proca->ReportData();
        lastSecond = d.seconds;
        records = int(d.table.records.size());
        // Every number of the table's texts.
        for (const auto& r : d.table.records)
            for (const CString& v : r.values) {
                const std::string text(static_cast<LPCTSTR>(v), static_cast<LPCTSTR>(v) + v.GetLength());
                const char* p = text.c_str();
                while (*p) {
                    char* end = nullptr;
                    const float f = std::strtof(p, &end);
                    if (end == p) {
                        ++p;
                        continue;
                    }
                    lowest = std::min(lowest, f);
                    highest = std::max(highest, f);
                    p = end;
                }
            }
    };
    opened.clear();
    Press(CVN4DlgV::IDC_ANALYSIS);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened[0], vn4::kProcAView.templateId);
    EXPECT_EQ(lastSecond, int(measured) - 1) << "the view's newest second is the last one measured";
    EXPECT_GT(records, 0);
    EXPECT_LE(records, int(measured));
    // The stand-in's noise lies near -18 dBm: no 0 dBm of the room.
    EXPECT_LT(highest, -1.0f);
    EXPECT_GT(lowest, -100.0f);
    EXPECT_TRUE(boxes.Texts().empty());
}

// The cable time series of a stand-in E1-level session (A_E) as a report in
// black and white: the stacked picture of its windows in the print colours,
// the screen colours back afterwards, the table with its LOS, AIS and LOF
// column and a row per interval record.
TEST_F(Journey, CableTimeSeriesReportedInBlackAndWhite) {
    const std::string cable = RecordedSession("cable_A_E", "--cable A_E --seconds 70");
    ASSERT_FALSE(cable.empty()) << "the stand-in recorded no cable session";
    const CString session = Place(cable, "13_00_00", "2026_11_02");
    q5::test::MessageBoxRecorder boxes;
    Open();
    m_dlg->ShowWindow(SW_SHOW);
    Pump();
    LoadThroughBrowser(session);

    const int colourBefore = g_bColorPrint;
    actions[CDlgPrint::IDD] = [](HWND dialog) {
        ::SendMessage(::GetDlgItem(dialog, int(CDlgPrint::IDC_MONO)), BM_CLICK, 0, 0);
        ::SendMessage(::GetDlgItem(dialog, int(CDlgPrint::IDC_PRINT)), BM_CLICK, 0, 0);
    };
    int width = 0, height = 0, records = 0;
    std::vector<COLORREF> backBefore, backAfter;
    actions[vn4::kProcAView.templateId] = [&](HWND view) {
        auto* proca = dynamic_cast<CCmdProcA*>(CWnd::FromHandlePermanent(view));
        ASSERT_NE(proca, nullptr);
        const std::vector<CPaintBase*> painters = proca->ReportPainters();
        for (CPaintBase* p : painters) {
            if (!p->IsWindowVisible())
                continue;
            CRect r;
            p->GetWindowRect(&r);
            width = std::max(width, int(r.Width()));
            height += r.Height();
            backBefore.push_back(p->m_clrBack[p->m_nColorSet & 1]);
        }
        records = int(proca->ReportData().table.records.size());
        // To a file, then on paper: the screen colours are back after each.
        for (UINT command : {32785u, 1610u}) {
            ::SendMessage(view, WM_COMMAND, MAKEWPARAM(command, 0), 0);
            std::vector<COLORREF> now;
            for (CPaintBase* p : painters)
                if (p->IsWindowVisible())
                    now.push_back(p->m_clrBack[p->m_nColorSet & 1]);
            backAfter.insert(backAfter.end(), now.begin(), now.end());
            EXPECT_EQ(now, backBefore) << command;
        }
    };
    AnswerPrintToPdf(actions, u"C:\\cable.pdf");
    opened.clear();
    Press(CVN4DlgV::IDC_ANALYSIS);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened[0], vn4::kProcAView.templateId);
    EXPECT_FALSE(backBefore.empty());
    EXPECT_EQ(backAfter.size(), 2 * backBefore.size());
    EXPECT_GT(records, 0);
    const auto pages = q5::test::ReadPdfWords(Linux(u"C:\\cable.pdf"));
    ASSERT_FALSE(pages.empty());
    std::string text;
    for (const auto& page : pages)
        text += page.Text() + " ";
    std::size_t at = 0;
    for (const char* word : {"Zentor", "Временные", "Канал", "Таблица", "Время", "Уровень"}) {
        const std::size_t found = text.find(word, at);
        ASSERT_NE(found, std::string::npos) << word << " in " << text;
        at = found;
    }

    CString reports = session;
    reports.Replace(u"Q5Archive\\", u"Q5Archive\\Reports\\");
    const auto ownBytes = ReadBytes(Linux(reports + u"Diagr000.html"));
    const std::string own(ownBytes.begin(), ownBytes.end());
    ASSERT_FALSE(own.empty());
    EXPECT_NE(own.find("src=\"Diagr000.bmp\""), std::string::npos);
    EXPECT_EQ(BmpSize(ReadBytes(Linux(reports + u"Diagr000.bmp"))), std::make_pair(width, height));
    EXPECT_NE(own.find("L|A|L\r\nO|I|O\r\nS|S|F"), std::string::npos);
    std::size_t rows = 0;
    for (std::size_t at = own.find("<TR><TD"); at != std::string::npos; at = own.find("<TR><TD", at + 1))
        ++rows;
    EXPECT_EQ(rows, std::size_t(records));
    ASSERT_FALSE(boxes.Texts().empty());
    EXPECT_EQ(boxes.Texts()[0].rfind(u"Сохранено в файлах Diagr000.html, _SUMMARY.html, Diagr000.bmp\nв папке ", 0),
              0u);
    if (const char* folder = std::getenv("Q5_REPORT_SCREENS")) {
        std::error_code e;
        fs::copy_file(Linux(reports + u"Diagr000.bmp"), std::string(folder) + "/journey_cable_Diagr000.bmp",
                      fs::copy_options::overwrite_existing, e);
        fs::copy_file(Linux(reports + u"Diagr000.html"), std::string(folder) + "/journey_cable_Diagr000.html",
                      fs::copy_options::overwrite_existing, e);
        fs::copy_file(Linux(u"C:\\cable.pdf"), std::string(folder) + "/journey_cable.pdf",
                      fs::copy_options::overwrite_existing, e);
    }
    g_bColorPrint = colourBefore;
}

} // namespace
