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

class Journey : public Commander {
protected:
    static void SetUpTestSuite() {
        vn4::RegisterResources();
        // Not yet among the program's resources.
        RegisterP862TResources();
        RegisterP862TestResources();
    }

    void SetUp() override {
        Commander::SetUp();
        q5::ui::SetModalHook([this](HWND dialog, UINT templateId) {
            opened.push_back(templateId);
            auto action = actions.find(templateId);
            if (action != actions.end())
                action->second(dialog);
            // Whatever the step leaves open is closed as the user closes it.
            if (::IsWindow(dialog))
                ::PostMessage(dialog, WM_CLOSE, 0, 0);
        });
    }
    void TearDown() override {
        q5::ui::SetModalHook(nullptr);
        Commander::TearDown();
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

    std::vector<UINT> opened;
    std::map<UINT, std::function<void(HWND)>> actions;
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
    actions[q5::ui::kPrintDialogTemplate] = [](HWND dialog) {
        HWND list = ::GetDlgItem(dialog, cmb4);
        ::SendMessage(list, CB_SETCURSEL, ::SendMessage(list, CB_GETCOUNT, 0, 0) - 1, 0);
        ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
    };
    actions[q5::ui::kFileDialogTemplate] = [](HWND dialog) {
        ::SetDlgItemText(dialog, edt1, u"C:\\tables.pdf");
        ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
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
    EXPECT_EQ(count(summary, channelA), 2u);
    EXPECT_EQ(count(summary, "</body>"), 1u);
    EXPECT_EQ(count(std::string(own1.begin(), own1.end()), title), 1u);
    EXPECT_EQ(ReadBytes(Linux(reports + u"Prop.dat")).size(), 8u);
    ASSERT_GE(boxes.Texts().size(), 2u);
    EXPECT_EQ(boxes.Texts()[0].rfind(u"Сохранено в файлах Report000.html, _SUMMARY.html\nв папке ", 0), 0u);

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

} // namespace
