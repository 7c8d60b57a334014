// Dialog 355 through its controls: what it offers for a session, the enable
// rules of its check boxes, and the colour choice it keeps.
#include "SettingDlg.h"
#include "HeFo.h"

#include "PrintTesting.h"
#include "QentisFixture.h"
#include "PrivatePrint.h"
#include "SetupFixture.h"

#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Base of the dialog tests. GoogleTest builds a new fixture object for every test, so changes that
// a test makes to m_session or m_setups never reach the next one.
class SettingDialog : public ::testing::Test {
protected:
    void SetUp() override {
        q5::SetScreenSize(1280, 1024);
        RegisterSettingDlgResources();
        // The session holds only a pointer, so a test can still edit m_setups after this and the
        // dialog works from the edited records.
        m_session.setups = &m_setups;
        m_session.channelData[0] = m_session.channelData[1] = true;
        m_session.reportable = true;
    }
    // The installed hooks refer to locals of the test that set them. Clearing the hook here keeps
    // a later modal dialog from calling into variables that are gone.
    void TearDown() override { q5::ui::SetModalHook(nullptr); }

    // Runs the dialog; the hook acts in it and names the button that ends it.
    INT_PTR Run(bool toPrinter, int& colour, std::function<UINT(HWND)> act) {
        // The lambda holds act by reference, so it is good only while Run is active; the next Run
        // or TearDown replaces it.
        q5::ui::SetModalHook([&](HWND dlg, UINT id) {
            // The hook is told the id of the modal dialog that opened; another dialog is left
            // alone.
            if (id != CSettingDlg::IDD)
                return;
            // act runs to its end while the dialog is still open, so it can read and click
            // controls; only then is the button it returned pressed.
            const UINT end = act(dlg);
            ::SendMessage(::GetDlgItem(dlg, int(end)), BM_CLICK, 0, 0);
        });
        // The dialog writes the kept colour choice back into the caller's variable, which the
        // tests read once DoModal has returned.
        CSettingDlg dlg(nullptr, nullptr, m_session, 0, toPrinter, colour, nullptr);
        return dlg.DoModal();
    }
    static bool Checked(HWND dlg, int id) { return ::IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
    static bool Enabled(HWND dlg, int id) { return ::IsWindowEnabled(::GetDlgItem(dlg, id)) != FALSE; }
    // The click is sent, not posted, so the dialog's handlers have run on return and the new
    // states can be read at once.
    static void Click(HWND dlg, int id) { ::SendMessage(::GetDlgItem(dlg, id), BM_CLICK, 0, 0); }
    static CString Text(HWND h) {
        CString text;
        CWnd::FromHandle(h)->GetWindowText(text);
        return text;
    }
    // Gives two letters and a space per box, in the order of ids: x checked or - unchecked, then e
    // enabled or g greyed. "xg -e " means a first box checked but greyed and a second one
    // unchecked but usable. The trailing space belongs to the expected strings.
    static std::string States(HWND dlg, std::initializer_list<int> ids) {
        std::string s;
        for (int id : ids)
            s += std::string(Checked(dlg, id) ? "x" : "-") + (Enabled(dlg, id) ? "e" : "g") + " ";
        return s;
    }

    // Drive('C') gives the real folder behind C:\, where the printing test looks for its PDF.
    q5::test::TempRoots m_roots;
    // Declared before m_session, which points to it, so it is destroyed after the session.
    FixtureSetups m_setups;
    SettingsSession m_session;
};

// Boxes that need at least one checked channel; with both channels off they are greyed.
constexpr int kChannelParts[] = {CSettingDlg::IDC_PATTERN, CSettingDlg::IDC_SBITS, CSettingDlg::IDC_CAS};

// The states are collected as strings inside the hook and compared after Run, because the controls
// exist only while the dialog is open.
TEST_F(SettingDialog, E1SessionOffersEverythingAndTheEnableRulesFollowTheBoxes) {
    int colour = 1;
    std::string opened, noChannel, oneChannel, noGeneral, general;
    CString caption, run;
    bool colourRadio = false;
    Run(false, colour, [&](HWND dlg) {
        // Optional picture for a person to look at; without the variable the step is skipped and
        // no expectation depends on it.
        if (const char* dir = std::getenv("Q5_COMMANDER_SCREENSHOT_DIR")) {
            ::RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
            q5::ui::SaveScreenPng(std::string(dir) + "/setting355.png");
        }
        caption = Text(dlg);
        run = Text(::GetDlgItem(dlg, CSettingDlg::IDC_RUN));
        colourRadio = Checked(dlg, CSettingDlg::IDC_COLOUR) && !Checked(dlg, CSettingDlg::IDC_MONO);
        opened = States(dlg, {CSettingDlg::IDC_CHANNEL_A, CSettingDlg::IDC_CHANNEL_B, CSettingDlg::IDC_PATTERN,
                              CSettingDlg::IDC_SBITS, CSettingDlg::IDC_CAS, CSettingDlg::IDC_GENERAL,
                              CSettingDlg::IDC_VOICE, CSettingDlg::IDC_IMPAIRMENTS});
        // Channel B is still checked, so the channel parts stay usable.
        Click(dlg, CSettingDlg::IDC_CHANNEL_A);
        oneChannel = States(dlg, {kChannelParts[0], kChannelParts[1], kChannelParts[2]});
        // Now neither channel is checked: the parts turn grey but keep their checks, hence "xg"
        // and not "-g".
        Click(dlg, CSettingDlg::IDC_CHANNEL_B);
        noChannel = States(dlg, {kChannelParts[0], kChannelParts[1], kChannelParts[2]});
        Click(dlg, CSettingDlg::IDC_GENERAL);
        noGeneral = States(dlg, {CSettingDlg::IDC_VOICE, CSettingDlg::IDC_IMPAIRMENTS});
        // Bringing back the general box and channel B alone, with A still off, must make the boxes
        // usable again.
        Click(dlg, CSettingDlg::IDC_GENERAL);
        Click(dlg, CSettingDlg::IDC_CHANNEL_B);
        general = States(dlg, {CSettingDlg::IDC_VOICE, CSettingDlg::IDC_IMPAIRMENTS, kChannelParts[0]});
        // Enter does not close the dialog.
        ::SendMessage(dlg, WM_COMMAND, IDOK, 0);
        return UINT(IDCANCEL);
    });
    EXPECT_EQ(caption, CString(u"Настройка анализатора в файл "));
    EXPECT_EQ(run, CString(u"В файл"));
    EXPECT_TRUE(colourRadio);
    EXPECT_EQ(opened, "xe xe xe xe xe xe xe xe ");
    EXPECT_EQ(oneChannel, "xe xe xe ");
    EXPECT_EQ(noChannel, "xg xg xg ");
    EXPECT_EQ(noGeneral, "xg xg ");
    EXPECT_EQ(general, "xe xe xe ");
    EXPECT_EQ(colour, 1); // "Выход" keeps the colour choice
}

TEST_F(SettingDialog, CableSessionsGreyTheLineSetupExceptTheE1Level) {
    struct Case {
        // True greys all eight boxes whatever the data flags say; false leaves them usable, apart
        // from a channel without data, as B in the third case.
        bool excE;
        bool dataA, dataB;
        const char* want; // A, B, pattern, S-bits, CAS, general, voice, impairments
    } cases[] = {
        {true, false, false, "-g -g -g -g -g xg -g xg "},   // noise: greyed, "Общие", "Искажения" checked
        {true, true, true, "-g xg -g -g -g xg -g xg "},     // channel B keeps its check, greyed
        {false, true, false, "xe -g xe xe xe xe xe xe "},   // the E1 level: usable; no data of B
    };
    for (const Case& c : cases) {
        // m_session carries over between rounds, so every field that the cases vary is set again
        // each time.
        m_session.mode = 4;
        m_session.analog = true;
        m_session.analogExcE = c.excE;
        m_session.channelData[0] = c.dataA;
        m_session.channelData[1] = c.dataB;
        int colour = 0;
        std::string states;
        CString caption, run;
        bool mono = false;
        Run(true, colour, [&](HWND dlg) {
            caption = Text(dlg);
            run = Text(::GetDlgItem(dlg, CSettingDlg::IDC_RUN));
            mono = Checked(dlg, CSettingDlg::IDC_MONO);
            states = States(dlg, {CSettingDlg::IDC_CHANNEL_A, CSettingDlg::IDC_CHANNEL_B, CSettingDlg::IDC_PATTERN,
                                  CSettingDlg::IDC_SBITS, CSettingDlg::IDC_CAS, CSettingDlg::IDC_GENERAL,
                                  CSettingDlg::IDC_VOICE, CSettingDlg::IDC_IMPAIRMENTS});
            return UINT(IDCANCEL);
        });
        EXPECT_EQ(states, c.want) << c.excE << c.dataA << c.dataB;
        EXPECT_EQ(caption, CString(u"Печать настройки анализатора"));
        EXPECT_EQ(run, CString(u"Печать"));
        EXPECT_TRUE(mono);
    }
}

// WM_HELP is sent and handled inside the hook, while the keys and the closing click are posted and
// wait for the dialog's loop. They are taken in order, so the click on Cancel must be posted last.
TEST_F(SettingDialog, HelpShowsItsTopicAndEnterKeepsTheDialog) {
    qentis_test::CHelpRecorder help;
    int colour = 1;
    // The keys go through the dialog's own loop; Enter would run the report
    // (and take the black-and-white choice) were it not swallowed.
    q5::ui::SetModalHook([&](HWND dlg, UINT id) {
        if (id != CSettingDlg::IDD)
            return;
        ::SendMessage(dlg, WM_HELP, 0, 0);
        Click(dlg, CSettingDlg::IDC_MONO);
        HWND box = ::GetDlgItem(dlg, CSettingDlg::IDC_CHANNEL_A);
        ::PostMessage(box, WM_KEYDOWN, VK_F1, 0);
        ::PostMessage(box, WM_KEYDOWN, VK_RETURN, 0);
        ::PostMessage(::GetDlgItem(dlg, IDCANCEL), BM_CLICK, 0, 0);
    });
    // Run is not used here: it would press the end button inside the hook, before the loop could
    // see the posted keys.
    CSettingDlg dlg(nullptr, nullptr, m_session, 0, false, colour, nullptr);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(colour, 1);
    // One topic comes from the sent WM_HELP, the other from F1.
    EXPECT_EQ(help.topics, (std::vector<std::u16string>{u"TuningAB", u"TuningAB"}));
}

TEST_F(SettingDialog, RunKeepsTheColourChoiceAndCloses) {
    for (int choice : {CSettingDlg::IDC_MONO, CSettingDlg::IDC_COLOUR}) {
        // Starts at the opposite of the choice, so the check passes only if the dialog really
        // writes the value: 1 must become 0 for black-and-white, 0 must become 1 for colour.
        int colour = choice == CSettingDlg::IDC_MONO ? 1 : 0;
        const INT_PTR result = Run(true, colour, [&](HWND dlg) {
            Click(dlg, choice);
            return UINT(CSettingDlg::IDC_RUN);
        });
        EXPECT_EQ(colour, choice == CSettingDlg::IDC_COLOUR ? 1 : 0);
        // DoModal returns -1 when the dialog could not be created.
        EXPECT_NE(result, -1);
    }
}

TEST_F(SettingDialog, PrintsThroughTheChosenPrinter) {
    // A fixed zone keeps the printed time independent of the machine's own setting.
    q5::test::ScopedTimeZone zone("UTC");
    m_session.start.wYear = 2026;
    m_session.start.wMonth = 3;
    m_session.start.wDay = 5;
    m_session.title = u"Zentor Q-5 №77";
    m_session.sessionLine = u"Сеанс 05/03/26 00:00:00";
    m_setups.port[0].now = CanalRecord(0, 1);
    // Bit 7 is printed first in the row, so 0x80 gives "FAS Si 1 0 0 0 0 0 0 0".
    m_setups.port[0].now.cc.usSiSa[0] = 0x80;
    m_setups.port[1].now = CanalRecord(0, 0);
    // A channel that is off prints only as "Канал B Выключен" in the text expected below.
    m_setups.port[1].now.usON = 0;
    const std::string pdf = m_roots.Drive('C') + "/settings.pdf";
    // The report's dialog runs the print; the print dialog chooses the PDF printer.
    q5::test::ChoosePdfPrinter(u"C:\\settings.pdf", [](HWND d) {
        // GetDlgItem gives null for a dialog without this button, and then nothing is clicked.
        if (HWND run = ::GetDlgItem(d, CSettingDlg::IDC_RUN))
            ::SendMessage(run, BM_CLICK, 0, 0);
    });
    // The running header, a heading and a signature of the page header block.
    g_HeFo.SetText(HEFO_HEADER, u"Шапка");
    g_HeFo.SetText(HEFO_FIRST_HEADING, u"Заголовок");
    g_HeFo.SetText(HEFO_FIRST_SIGNATURE, u"Подпись");
    g_HeFo.bLoaded = true;
    CPrivatePrint printer(CPrintConfig::Commander());
    int colour = 0;
    CSettingDlg dlg(nullptr, nullptr, m_session, 0, true, colour, &printer);
    dlg.DoModal();
    // g_HeFo is global. It is reset before the first ASSERT, which could leave the test early and
    // let these texts reach other tests.
    g_HeFo = CHeFo{};
    const std::vector<q5::test::PdfPage> printed = q5::test::ReadPdfWords(pdf);
    ASSERT_EQ(printed.size(), 1u);
    const std::string text = printed[0].Text();
    // rfind from position 0 can match only at the very start, so this checks that header, heading
    // and title open the page in that order.
    EXPECT_EQ(text.rfind("Шапка Заголовок Zentor", 0), 0u) << text;
    // Both texts must be found before their order is compared: a missing one gives npos, the
    // largest value, which could satisfy the comparison.
    ASSERT_NE(text.find("Общие"), std::string::npos);
    ASSERT_NE(text.find("Подпись"), std::string::npos);
    EXPECT_GT(text.find("Подпись"), text.find("Общие")) << text;
    // The printer object belongs to the caller, so the page callback must be off again once the
    // dialog has finished with it.
    EXPECT_FALSE(printer.IsPageCallbackOn());
    for (const char* want : {"Zentor Q-5 №77", "Настройка анализатора 05/03/26 00:00:00", "Канал A", "ИКМ31",
                             "S-биты FAS/NFAS:", "FAS Si 1 0 0 0 0 0 0 0", "Канал B Выключен", "Общие"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

} // namespace
