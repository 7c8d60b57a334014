// The analysis settings dialog over the fixture's stored sessions: the
// diagrams page's buttons, questions and checks, and the whole dialog run
// the way the analysis window runs it (compare, ask, store).
#include "CL.h"
#include "PrSetup.h"
#include "WidgetsFixture.h"
#include "help_recorder.h"

#include <platform/caption_buttons.h>
#include <platform/screen.h>

#include <filesystem>
#include <set>

namespace {

using widget_test::Pump;

constexpr UINT kMeasWndChanged = WM_USER + 76; // 1100

class AnalysisSettingsTest : public WidgetsFixture {
protected:
    void SetUp() override {
        WidgetsFixture::SetUp();
        CSetupGisto::ResetLastGroup();
        m_main->SetWindowText(u"Zentor Q-5");
    }
    void TearDown() override {
        q5::ui::SetModalHook(nullptr);
        m_page.reset();
        WidgetsFixture::TearDown();
    }
    // A stored session of the registration kind whose channels are on as given.
    void OpenSession(int kind, bool aOn, bool bOn, std::uint16_t frame = 2) {
        const std::string below = "2026_11/2026_11_29/10_00_0" + std::to_string(kind % 10);
        const std::string linux = CardFolder() + "/Korvane/E1/DATA/" + below;
        std::filesystem::create_directories(linux);
        const CString folder = ArchivePath(below) + u"\\";
        CString saving = folder;
        BYTE mode = 1;
        CMainSource writer;
        writer.m_pMode = &mode;
        writer.m_pSavingFolder = &saving;
        writer.SetMSCurrentSec(0);
        for (int port = 0; port < 2; ++port) {
            tagCanalData cd = widgets_fixture::LiveCanalData();
            cd.usON = (port == 0 ? aOn : bOn) ? 1 : 0;
            cd.usCycleStr = frame;
            writer.Add_SCD_C(port, &cd, true);
        }
        writer.m_TwoCanalData.snd.sRcTS = 255;
        writer.m_TwoCanalData.snd.cSignal = -1;
        writer.AddSTCD(BYTE(kind), true, 0);
        G().m_Mode = 4;
        G().m_SessionFolder = folder;
        for (int port = 0; port < 2; ++port)
            Source().LoadCanalData(port, folder + (port == 0 ? u"ACanalSetup.ini" : u"BCanalSetup.ini"), 4);
        Source().LoadTwoCanalData(folder + u"TwoCanalSetup.ini", 4);
    }
    // The diagrams page on its own, as a child of the main window.
    CSetupGisto& Page(bool ask = true) {
        m_page = std::make_unique<CSetupGisto>();
        m_page->m_pPr = &m_pr;
        m_page->m_pPrBytes = reinterpret_cast<BYTE*>(&m_pr);
        m_page->m_pSource = &Source();
        m_page->m_pGlobals = &G();
        m_page->m_pFontMark = G().m_pFontMark;
        m_page->m_pFontLabel = G().m_pFontLabel;
        m_page->m_pFontMain = G().m_pFontMain;
        m_page->m_bAsk = ask ? 1 : 0;
        EXPECT_TRUE(m_page->Create(CSetupGisto::IDD, m_main.get()));
        m_page->ShowWindow(SW_SHOW);
        Pump();
        m_boxesBefore = m_boxes.Count();
        return *m_page;
    }
    static void Press(CSetupGisto& p, UINT id) {
        p.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(p.GetDlgItem(int(id))->m_hWnd));
        Pump();
    }
    static void SelectRow(CSetupGisto& p, int row) {
        p.m_lbChosen.SetCurSel(row);
        p.SendMessage(WM_COMMAND, MAKEWPARAM(CSetupGisto::kChosen, LBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(p.m_lbChosen.m_hWnd));
        Pump();
    }
    static void SelectGroup(CSetupGisto& p, int index) {
        p.m_cbGroup.SetCurSel(index);
        p.SendMessage(WM_COMMAND, MAKEWPARAM(CSetupGisto::kGroup, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(p.m_cbGroup.m_hWnd));
        Pump();
    }
    static std::vector<CString> Rows(CSetupGisto& p) {
        std::vector<CString> rows;
        for (int i = 0; i < p.m_lbChosen.GetCount(); ++i) {
            CString t;
            p.m_lbChosen.GetText(i, t);
            rows.push_back(t);
        }
        return rows;
    }
    static CString Text(int group, int kind) {
        tagE1GistoStruct e{};
        e.usGroup = std::uint16_t(group);
        e.usGraph = std::uint16_t(kind);
        CString t;
        E1Data::GetGroupAndGraphText(&e, t);
        return t;
    }
    void Put(std::initializer_list<std::pair<int, int>> entries) {
        m_pr.usCount = 0;
        for (const auto& [g, k] : entries)
            e1pr::Insert(m_pr, g, k, -1);
    }
    // The boxes shown since the page opened.
    std::vector<q5::MessageBoxRequest> Boxes() const {
        const auto all = m_boxes.Boxes();
        return {all.begin() + std::ptrdiff_t(std::min(m_boxesBefore, all.size())), all.end()};
    }
    tagE1Pr m_pr{};
    std::unique_ptr<CSetupGisto> m_page;
    std::size_t m_boxesBefore = 0;
};

TEST_F(AnalysisSettingsTest, InsertButtonsPlaceAndMoveTheSelection) {
    OpenSession(11, true, true);
    Put({{2, 1}, {2, 2}});
    CSetupGisto& p = Page(false); // no questions: the buttons alone
    ASSERT_EQ(p.m_cbGroup.GetCount(), 11);
    SelectGroup(p, 2); // "Секунды с ошибками"
    EXPECT_EQ(p.m_lbKinds.GetCount(), 6);
    // ">" before the selected row 1; the selection moves down with it.
    SelectRow(p, 1);
    p.m_lbKinds.SetCurSel(0);
    Press(p, CSetupGisto::kInsert);
    EXPECT_EQ(Rows(p), (std::vector<CString>{Text(2, 1), Text(3, 1), Text(2, 2)}));
    EXPECT_EQ(p.m_lbChosen.GetCurSel(), 2);
    EXPECT_EQ(p.m_nRemembered, 2);
    EXPECT_EQ(p.m_lbKinds.GetCurSel(), 1); // the next kind
    // The same again: already there, nothing changes.
    p.m_lbKinds.SetCurSel(0);
    Press(p, CSetupGisto::kInsert);
    EXPECT_EQ(e1pr::Count(m_pr), 3);
    // "+" without a selection appends the group's kinds in order, skipping those present.
    SelectRow(p, 2); // the remembered row again: the selection clears
    EXPECT_EQ(p.m_lbChosen.GetCurSel(), -1);
    EXPECT_EQ(p.m_nRemembered, -1);
    SelectGroup(p, 3); // G.821: US, ES, SES
    Press(p, CSetupGisto::kAddAll);
    EXPECT_EQ(Rows(p), (std::vector<CString>{Text(2, 1), Text(3, 1), Text(2, 2), Text(4, 1), Text(4, 2), Text(4, 3)}));
    // "+" before a selected row ends in ascending order there.
    SelectGroup(p, 4);
    SelectRow(p, 0);
    Press(p, CSetupGisto::kAddAll);
    EXPECT_EQ(Rows(p)[0], Text(5, 1));
    EXPECT_EQ(Rows(p)[1], Text(5, 2));
    EXPECT_EQ(Rows(p)[2], Text(5, 3));
    EXPECT_EQ(Rows(p)[3], Text(2, 1));
    // "<" removes the selected row and keeps the row number selected.
    SelectRow(p, 8);
    Press(p, CSetupGisto::kRemove);
    EXPECT_EQ(e1pr::Count(m_pr), 8);
    EXPECT_EQ(p.m_lbChosen.GetCurSel(), 7);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AnalysisSettingsTest, TheFitQuestionAndTheLimit) {
    // Only channel B has data, with frame structure 1: CRC-4 errors do not fit.
    OpenSession(11, false, true, 1);
    CSetupGisto& p = Page();
    m_boxes.Script({IDNO});
    EXPECT_EQ(p.InsertGisto(2, 5, -1), -1);
    ASSERT_EQ(Boxes().size(), 1u);
    const auto box = Boxes()[0];
    EXPECT_EQ(box.text, std::u16string((Text(2, 5) +
                                        u" - данный тип графика не соответствует структуре просматриваемых данных.\n "
                                        u"Добавить тем не менее ?")
                                           .GetString()));
    EXPECT_EQ(box.caption, u"Zentor Q-5");
    EXPECT_EQ(e1pr::Count(m_pr), 0);
    m_boxes.Script({IDYES});
    EXPECT_EQ(p.InsertGisto(2, 5, -1), 1);
    // A fitting one (code errors) asks nothing.
    EXPECT_EQ(p.InsertGisto(2, 2, -1), 1);
    EXPECT_EQ(Boxes().size(), 2u);
    // Up to 16; the 17th is refused with the error box.
    for (int g = 1; g <= 3 && e1pr::Count(m_pr) < 16; ++g)
        for (int k = 1; k <= 6 && e1pr::Count(m_pr) < 16; ++k)
            p.InsertGisto(g, k, -1); // the questions are answered Yes by default
    EXPECT_EQ(e1pr::Count(m_pr), 16);
    const std::size_t before = Boxes().size();
    EXPECT_EQ(p.InsertGisto(4, 1, -1), -1); // asked first (it does not fit), then refused
    ASSERT_EQ(Boxes().size(), before + 2);
    EXPECT_EQ(Boxes().back().text, u"Превышено допустимое число(16)\nвыводимых гистограмм!");
    // Without the ask flag: no question, no box, still refused at 16.
    m_pr = {};
    CSetupGisto& quiet = Page(false);
    EXPECT_EQ(quiet.InsertGisto(2, 5, -1), 1);
    for (int g = 1; g <= 3 && e1pr::Count(m_pr) < 16; ++g)
        for (int k = 1; k <= 6 && e1pr::Count(m_pr) < 16; ++k)
            quiet.InsertGisto(g, k, -1);
    EXPECT_EQ(e1pr::Count(m_pr), 16);
    EXPECT_EQ(quiet.InsertGisto(4, 2, -1), -1);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AnalysisSettingsTest, DelayRegistrationShowsOnlyTheSignalGroup) {
    OpenSession(1, true, true);
    Put({{1, 1}, {11, 6}, {2, 2}, {11, 1}});
    CSetupGisto& p = Page();
    EXPECT_EQ(p.m_cbGroup.GetCount(), 1);
    EXPECT_EQ(p.m_lbKinds.GetCount(), 7);
    EXPECT_EQ(p.m_nAlarms, 3);
    EXPECT_EQ(Rows(p), (std::vector<CString>{Text(11, 6), Text(11, 1)}));
    Press(p, CSetupGisto::kRemoveAll);
    EXPECT_EQ(e1pr::Count(m_pr), 2);
    EXPECT_EQ(m_pr.Gisto[0].usGroup, 1);
    EXPECT_EQ(m_pr.Gisto[1].usGroup, 2);
    // ">" in the delay registration takes group 11.
    p.m_lbKinds.SetCurSel(6);
    Press(p, CSetupGisto::kInsert);
    EXPECT_EQ(Rows(p), (std::vector<CString>{Text(11, 7)}));
}

TEST_F(AnalysisSettingsTest, OutsideTheDelayRegistrationItsHistogramsStayHidden) {
    OpenSession(11, true, true);
    Put({{11, 7}, {1, 1}, {11, 6}, {11, 2}});
    CSetupGisto& p = Page();
    EXPECT_EQ(Rows(p), (std::vector<CString>{Text(1, 1), Text(11, 2)}));
    EXPECT_EQ(p.GetFullIndex(1), 3);
    // "<" on row 1 removes record entry 3, not 1.
    SelectRow(p, 1);
    Press(p, CSetupGisto::kRemove);
    EXPECT_EQ(e1pr::Count(m_pr), 3);
    EXPECT_EQ(m_pr.Gisto[2].usGraph, 6);
    Press(p, CSetupGisto::kRemoveAll);
    ASSERT_EQ(e1pr::Count(m_pr), 2);
    EXPECT_EQ(m_pr.Gisto[0].usGraph, 7);
    EXPECT_EQ(m_pr.Gisto[1].usGraph, 6);
}

TEST_F(AnalysisSettingsTest, ChannelChecksAndAlarmRows) {
    OpenSession(11, true, true);
    m_pr.bCanalA = 1;
    m_pr.bCanalB = 0;
    m_pr.iAlarm[2] = 1; // one alarm row only: below the minimum of two
    CSetupGisto& p = Page();
    EXPECT_TRUE(p.m_chkA.IsWindowVisible());
    EXPECT_TRUE(p.m_chkB.IsWindowVisible());
    EXPECT_EQ(m_pr.iAlarm[0], 1);
    EXPECT_EQ(m_pr.iAlarm[1], 1);
    EXPECT_EQ(m_pr.iAlarm[2], 0);
    EXPECT_EQ(p.m_chkAlarm[0].GetCheck(), BST_CHECKED);
    EXPECT_EQ(p.m_chkAlarm[2].GetCheck(), BST_UNCHECKED);
    // Unchecking A (the last chosen channel) checks B again.
    p.m_chkA.SetCheck(BST_UNCHECKED);
    Press(p, CSetupGisto::kCheckA);
    EXPECT_EQ(m_pr.bCanalA, 0);
    EXPECT_EQ(m_pr.bCanalB, 1);
    EXPECT_EQ(p.m_chkB.GetCheck(), BST_CHECKED);
    // Rows follow the chronogram masks of the chosen channels with data:
    // A (frame structure 2) has no LOM row, B (1) neither; PL only with a pattern.
    for (int i = 0; i < e1pr::kAlarms; ++i) {
        const std::uint16_t mask = E1Data::GetChronoTypeMask(Source().fTypeCycle0(1), Source().fPL_Exists0(1) ? 1 : 0);
        EXPECT_EQ(p.m_chkAlarm[i].IsWindowEnabled() != FALSE, (mask & e1pr::AlarmMask(i)) != 0) << i;
    }
    // Clicking away one of the two rows left brings back LOS and AIS.
    p.m_chkAlarm[1].SetCheck(BST_UNCHECKED);
    Press(p, CSetupGisto::kFirstAlarm + 1);
    EXPECT_EQ(m_pr.iAlarm[1], 1);
    EXPECT_EQ(p.m_chkAlarm[1].GetCheck(), BST_CHECKED);
}

TEST_F(AnalysisSettingsTest, ChannelSamplesInTheChosenBackgroundsColours) {
    // The current colours in their order: A dark, B dark, A light, B light.
    G().m_Colors = {RGB(0xA1, 0, 0), RGB(0xB1, 0, 0), RGB(0xA2, 0, 0), RGB(0xB2, 0, 0)};
    OpenSession(11, true, true);
    m_pr.bCanalA = 1;
    m_pr.bCanalB = 1;
    const COLORREF all[4] = {RGB(0xA1, 0, 0), RGB(0xB1, 0, 0), RGB(0xA2, 0, 0), RGB(0xB2, 0, 0)};
    struct Case {
        BYTE light;
        COLORREF a, b;
    };
    for (const Case& c : {Case{0, all[0], all[1]}, Case{1, all[2], all[3]}}) {
        SCOPED_TRACE(testing::Message() << "light " << int(c.light));
        CSetupGisto& p = Page();
        p.m_bLight = c.light;
        p.m_chkA.SetCheck(BST_CHECKED);
        p.m_chkB.SetCheck(BST_CHECKED);
        p.Invalidate();
        p.UpdateWindow();
        Pump();
        const auto screen = q5::ui::GetScreen();
        // The colours found in the band right of each check, where its sample is.
        auto seen = [&](CButton& check) {
            std::set<COLORREF> found;
            CRect r;
            check.GetWindowRect(&r);
            r.left = r.right;
            r.right += r.Width() + 40;
            for (int y = std::max(0L, long(r.top)); y < r.bottom && y < screen->Height(); ++y)
                for (int x = std::max(0L, long(r.left)); x < r.right && x < screen->Width(); ++x)
                    for (COLORREF colour : all)
                        if (screen->Get(x, y) == q5::PixelFromColor(colour))
                            found.insert(colour);
            return found;
        };
        EXPECT_EQ(seen(p.m_chkA), std::set<COLORREF>{c.a});
        EXPECT_EQ(seen(p.m_chkB), std::set<COLORREF>{c.b});
        m_page.reset();
    }
}

TEST_F(AnalysisSettingsTest, OnlyChannelBWithData) {
    OpenSession(11, false, true);
    m_pr.bCanalB = 1;
    CSetupGisto& p = Page();
    EXPECT_FALSE(p.m_chkA.IsWindowVisible());
    EXPECT_TRUE(p.m_chkB.IsWindowVisible());
    EXPECT_FALSE(p.m_chkB.IsWindowEnabled());
}

TEST_F(AnalysisSettingsTest, TheLastGroupIsSharedAndResettable) {
    OpenSession(11, true, true);
    {
        CSetupGisto& p = Page();
        SelectGroup(p, 6);
    }
    CSetupGisto& again = Page();
    EXPECT_EQ(again.m_cbGroup.GetCurSel(), 6);
    EXPECT_EQ(again.m_lbKinds.GetCount(), 4);
    CSetupGisto::ResetLastGroup();
    EXPECT_EQ(Page().m_cbGroup.GetCurSel(), 0);
}

TEST_F(AnalysisSettingsTest, DamagedProcessIniShowsWhatFits) {
    OpenSession(11, true, true);
    Put({{2, 1}, {99, 1}, {3, 40}, {4, 2}});
    m_pr.usCount = 60000;
    m_pr.bVisible = 200;
    m_pr.bControl = 7;
    m_pr.bCanalA = 9;
    for (auto& a : m_pr.iAlarm)
        a = -5;
    const tagE1Pr before = m_pr;
    CSetupGisto& p = Page();
    EXPECT_EQ(Rows(p), (std::vector<CString>{Text(2, 1), Text(4, 2)}));
    EXPECT_EQ(p.m_cbVisible.GetCurSel(), 0);
    EXPECT_EQ(p.m_chkControl.GetCheck(), BST_CHECKED);
    EXPECT_EQ(p.m_chkA.GetCheck(), BST_CHECKED);
    // The list never grows past 16; the bytes outside the list stay.
    EXPECT_EQ(p.InsertGisto(5, 1, -1), -1);
    EXPECT_EQ(0, std::memcmp(&before.bWindow, &m_pr.bWindow, sizeof m_pr.bWindow));
    SelectRow(p, 1);
    Press(p, CSetupGisto::kRemove);
    EXPECT_EQ(e1pr::Count(m_pr), 15);
}

// The analysis window's own flow around the dialog: it runs it, compares
// what comes back, asks and stores, then applies the settings.
struct FlowResult {
    bool stored = false;
    bool generalCopied = false;
};

FlowResult ProcessSetup(CGlobals& g, tagE1Pr& record, const CString& iniPath, int second, const SYSTEMTIME& start,
                        const std::function<void(CPrSetup&)>& inside, int end) {
    FlowResult r;
    auto* dlg = new CPrSetup(nullptr);
    dlg->m_pGlobals = &g;
    dlg->SetPrSetupData(&record);
    dlg->m_nSecond = second;
    dlg->m_stTime = start;
    widget_test::RunModal(*dlg, [&] { inside(*dlg); }, end, CPrSetup::IDD);
    if (dlg->m_nResult == 1) {
        tagE1Pr back{};
        dlg->GetPrSetupData(&back);
        const GeneralReg* reg = dlg->GetGeneralRegPtr();
        const bool recordChanged = std::memcmp(&back, &record, sizeof back) != 0;
        const bool regChanged = std::memcmp(reg, g.m_pGeneralReg, sizeof(GeneralReg)) != 0;
        if (recordChanged || (regChanged && !g.m_Recording)) {
            if (CL::_SAVE_QUESTION(nullptr) == IDYES) {
                if (recordChanged) {
                    record = back;
                    r.stored = CL::SaveIniFileFullFN(iniPath, &record, sizeof record);
                }
                if (regChanged) {
                    *g.m_pGeneralReg = *reg;
                    r.generalCopied = true;
                }
            }
        } else if (regChanged) {
            *g.m_pGeneralReg = *reg;
            r.generalCopied = true;
        }
    }
    g.SetGeneralSetupData(g.m_pGeneralReg);
    ::SendMessage(AfxGetMainWnd()->m_hWnd, kMeasWndChanged, 1, 0);
    delete dlg;
    return r;
}

TEST_F(AnalysisSettingsTest, TheAnalysisWindowsFlowComparesAsksAndStores) {
    OpenSession(11, true, true);
    G().m_FTDIOpen = 1;
    G().m_LogWindows = 1;
    m_GeneralReg.bTabPrSetup = 1;
    tagE1Pr record{};
    record.bCanalA = record.bCanalB = 1;
    e1pr::Insert(record, 2, 1, -1);
    const CString ini = G().m_SessionFolder + u"Process.ini";
    const int loggedBefore = LogLines();

    // OK after adding a histogram: the record is stored whole.
    FlowResult r = ProcessSetup(
        G(), record, ini, 0, m_StoredStart,
        [&](CPrSetup& dlg) {
            ASSERT_NE(dlg.m_pPages[1], nullptr);
            EXPECT_TRUE(dlg.m_pPages[1]->IsWindowVisible()); // the remembered page
            EXPECT_EQ(dlg.GetExStyle() & 0x80000000u, 0x80000000u);
            auto* page = static_cast<CSetupGisto*>(dlg.m_pPages[1]);
            EXPECT_EQ(page->m_bAsk, 1);
            page->InsertGisto(3, 2, -1);
            // The tab control shows the five pages with their texts.
            EXPECT_EQ(dlg.m_tab.GetItemCount(), 5);
        },
        IDOK);
    EXPECT_TRUE(r.stored);
    EXPECT_EQ(e1pr::Count(record), 2);
    tagE1Pr onDisk{};
    ASSERT_TRUE(CL::ReadIniFileFullFN(ini, &onDisk, sizeof onDisk));
    EXPECT_EQ(0, std::memcmp(&onDisk, &record, sizeof record));
    EXPECT_EQ(m_main->Of(kMeasWndChanged).size(), 1u);
    EXPECT_EQ(m_GeneralReg.bTabPrSetup, 1);
    // Opening and closing were logged (window 24), the link and logging bytes being set.
    const int logged = LogLines();
    EXPECT_EQ(logged - loggedBefore, 2);
    G().m_LogWindows = 0;

    // Cancel: nothing is compared or stored, the tab byte is still written.
    const tagE1Pr kept = record;
    r = ProcessSetup(
        G(), record, ini, 0, m_StoredStart,
        [&](CPrSetup& dlg) {
            static_cast<CSetupGisto*>(dlg.m_pPages[1])->InsertGisto(4, 1, -1);
            dlg.m_tab.SetCurSel(3);
            dlg.m_tab.m_nCurrent = 3;
        },
        IDCANCEL);
    EXPECT_FALSE(r.stored);
    EXPECT_EQ(0, std::memcmp(&kept, &record, sizeof record));
    EXPECT_EQ(m_GeneralReg.bTabPrSetup, 3);
    EXPECT_EQ(m_main->Of(kMeasWndChanged).size(), 2u);
    EXPECT_EQ(LogLines(), logged);

    // OK without a change: nothing stored.
    const std::string iniLinux = CardFolder() + "/Korvane/E1/DATA/2026_11/2026_11_29/10_00_01/Process.ini";
    ASSERT_TRUE(std::filesystem::remove(iniLinux));
    r = ProcessSetup(G(), record, ini, 0, m_StoredStart, [](CPrSetup&) {}, IDOK);
    EXPECT_FALSE(r.stored);
    EXPECT_FALSE(r.generalCopied);
    EXPECT_FALSE(std::filesystem::exists(iniLinux));
}

// On either screen the user reaches every control of "Диаграммы" with the
// channel samples beside the checks, and the caption's OK where it is drawn
// confirms the dialog.
TEST_F(AnalysisSettingsTest, TheDiagramsPageAndTheCaptionOkLieOnTheScreenInBothOrientations) {
    OpenSession(11, true, true);
    const CString ini = G().m_SessionFolder + u"Process.ini";
    for (const SIZE size : {SIZE{640, 480}, SIZE{480, 640}}) {
        SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
        q5::SetScreenSize(size.cx, size.cy);
        const CRect screen(0, 0, size.cx, size.cy);
        tagE1Pr record{};
        record.bCanalA = record.bCanalB = 1;
        bool ended = false;
        int result = 0;
        ProcessSetup(
            G(), record, ini, 0, m_StoredStart,
            [&](CPrSetup& dlg) {
                // The user picks the tab.
                ClickTab(dlg.m_tab, 1);
                ASSERT_EQ(dlg.m_tab.m_nCurrent, 1);
                auto* page = static_cast<CSetupGisto*>(dlg.m_pPages[1]);
                int shown = 0;
                for (HWND h = ::GetWindow(page->m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
                    if (!::IsWindowVisible(h))
                        continue;
                    CRect r;
                    ::GetWindowRect(h, &r);
                    CRect inside;
                    inside.IntersectRect(&r, &screen);
                    EXPECT_EQ(inside, r) << "control " << ::GetDlgCtrlID(h) << " reaches off the screen";
                    ++shown;
                }
                EXPECT_GE(shown, 20);
                for (CButton* check : {&page->m_chkA, &page->m_chkB}) {
                    CRect r;
                    check->GetWindowRect(&r);
                    EXPECT_LE(r.right + 4 + 16, size.cx) << "the channel's sample is cut";
                }
                // The caption's OK, left of the close box, on the screen.
                CRect frame;
                dlg.GetWindowRect(&frame);
                const CPoint ok(frame.right - 16 - 18, frame.top + 10);
                ASSERT_TRUE(screen.PtInRect(ok));
                ASSERT_EQ(dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(unsigned(ok.x), unsigned(ok.y))), HTOKBUTTON);
                q5::ui::InjectClick(ok.x, ok.y);
                Pump();
                ended = !dlg.ContinueModal();
                result = dlg.m_nResult;
            },
            IDCANCEL);
        EXPECT_TRUE(ended) << "the caption's OK did not end the dialog";
        EXPECT_EQ(result, 1);
    }
    q5::SetScreenSize(640, 480);
}

TEST_F(AnalysisSettingsTest, F1AndHelpOpenTheTopic) {
    OpenSession(11, true, true);
    widget_test::HelpRecorder help;
    tagE1Pr record{};
    ProcessSetup(
        G(), record, G().m_SessionFolder + u"Process.ini", 0, m_StoredStart,
        [&](CPrSetup& dlg) {
            q5::ui::InjectKey(VK_F1, true);
            q5::ui::InjectKey(VK_F1, false);
            Pump();
            MSG m{};
            m.hwnd = dlg.m_hWnd;
            m.message = WM_HELP;
            dlg.PreTranslateMessage(&m);
        },
        IDCANCEL);
    EXPECT_EQ(help.topics, (std::vector<std::u16string>{u"TuningAB", u"TuningAB"}));
}

TEST_F(AnalysisSettingsTest, ARememberedPageBeyondThePagesOpensTheFirst) {
    OpenSession(11, true, true);
    m_GeneralReg.bTabPrSetup = 77;
    tagE1Pr record{};
    ProcessSetup(
        G(), record, G().m_SessionFolder + u"Process.ini", 0, m_StoredStart,
        [&](CPrSetup& dlg) {
            EXPECT_EQ(dlg.m_tab.m_nCurrent, 0);
            EXPECT_TRUE(dlg.m_pPages[0]->IsWindowVisible());
        },
        IDCANCEL);
    EXPECT_EQ(m_GeneralReg.bTabPrSetup, 0);
}

class AnalysisSettingsNullFontsTest : public AnalysisSettingsTest {
protected:
    bool NullFonts() const override { return true; }
};

TEST_F(AnalysisSettingsNullFontsTest, TheDialogRunsWithoutFonts) {
    OpenSession(11, true, true);
    tagE1Pr record{};
    record.bCanalA = 1;
    const FlowResult r = ProcessSetup(
        G(), record, G().m_SessionFolder + u"Process.ini", 5, m_StoredStart,
        [&](CPrSetup& dlg) {
            for (int i = 0; i < CPrSetup::kPages; ++i)
                EXPECT_NE(dlg.m_pPages[i], nullptr);
            static_cast<CSetupGisto*>(dlg.m_pPages[1])->InsertGisto(2, 1, -1);
        },
        IDOK);
    EXPECT_TRUE(r.stored);
}

} // namespace
