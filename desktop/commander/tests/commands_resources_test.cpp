// The views' desktop templates hold the controls that the desktop classes
// bind, and their window menus carry the settings, report, window and help
// commands.
#include "CommanderViewResources.h"

#include "AFP.h"
#include "AnalogSetup.h"
#include "CableAFP.h"
#include "Gauge.h"
#include "GeneralSetup0.h"
#include "InfoDlg.h"
#include "JTFDlg.h"
#include "JitterDlg.h"
#include "LimitsDlg.h"
#include "MTJDlg.h"
#include "Process.h"
#include "ProcA.h"
#include "PulseDlg.h"
#include "Reflectogram.h"
#include "SetupGisto.h"
#include "SpAView.h"
#include "ViewDir.h"
#include "VoiceChannelView.h"

#include <platform/menu.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Registration runs once for the whole suite, because the tests only look up templates and load
// menus of their own and never alter what was registered.
class CommandsResources : public ::testing::Test {
protected:
    // Every lookup below depends on this having succeeded, so a false return is recorded here as a
    // fatal failure.
    static void SetUpTestSuite() { ASSERT_TRUE(vn4::RegisterCommanderViewResources()); }
};

// Searches the template's items in order and returns the first one with the id. The pointer points
// into t.items, so it holds only as long as the template does.
const q5::ui::DialogItem* Item(const q5::ui::DialogTemplate& t, UINT id) {
    for (const auto& i : t.items)
        if (i.id == id)
            return &i;
    // Null is a normal answer here: one check in the first test wants a control present, another
    // wants it absent.
    return nullptr;
}

TEST_F(CommandsResources, TemplatesHoldTheControlsTheDesktopClassesBind) {
    // Each row pairs a template with control ids taken from the constants of the classes that use
    // them. If a class renumbers a control and the template is not changed with it, or the other
    // way round, the row fails.
    struct Case {
        UINT templateId;
        std::vector<UINT> ids;
    } cases[] = {
        {vn4::kProcessView.templateId,
         {CProcess::IDC_CHECK_A, CProcess::IDC_CHECK_B, CProcess::IDC_TIME, CProcess::IDC_SECOND, CProcess::IDC_INFO,
          CProcess::IDC_INTERVAL, CProcess::IDC_HOME, CProcess::IDC_LEFT, CProcess::IDC_RIGHT, CProcess::IDC_END,
          CProcess::IDC_UP, CProcess::IDC_DOWN, CProcess::IDC_PGUP, CProcess::IDC_PGDN}},
        {vn4::kProcAView.templateId,
         {CProcA::IDC_TIME, CProcA::IDC_SECOND, CProcA::IDC_INTERVAL, CProcA::IDC_HOME, CProcA::IDC_END,
          CProcA::kScrollIds[0], CProcA::kScrollIds[1], CProcA::kScrollIds[2]}},
        {vn4::kCableAfpView.templateId, {CA_AFP::IDC_DATETIME, CA_AFP::IDC_RECORDS}},
        {vn4::kPulseView.templateId, {CImpulsDlg::IDC_DATETIME, CImpulsDlg::IDC_SPLIT, CImpulsDlg::IDC_RECORDS}},
        {vn4::kJitterView.templateId,
         {CDlgJitter::IDC_CHECK_A, CDlgJitter::IDC_CHECK_B, CDlgJitter::IDC_DATETIME, CDlgJitter::IDC_RECORDS,
          CDlgJitter::IDC_VIEW, CDlgJitter::IDC_JITTER, CDlgJitter::IDC_AVERAGE}},
        {vn4::kReflView.templateId,
         {CReflView::IDC_RESULT, CReflView::IDC_DATETIME, CReflView::IDC_RECORDS, CReflView::IDC_TEMPLATE_RECORDS,
          CReflView::IDC_TEMPLATE_CHECK, CReflView::IDC_TEMPLATE_BUTTON, CReflView::IDC_TEMPLATE_TIME}},
        {vn4::kCableSpectrView.templateId, {CSpAView::IDC_RESULT, CSpAView::IDC_DATETIME, CSpAView::IDC_RECORDS}},
        {vn4::kInfoView.templateId,
         {CInfoDlg::IDC_INTERVAL, CInfoDlg::IDC_HOME, CInfoDlg::IDC_END, CInfoDlg::IDC_TIME, CInfoDlg::IDC_CLOSE}},
        {vn4::kJTFView.templateId, {CJTFDlg::IDC_DATETIME, CJTFDlg::IDC_MASK, CMTJDlg::IDC_PARAMS}},
        {vn4::kVoiceSpectrView.templateId, {CSpectrView::IDC_HEADER, CSpectrView::IDC_DATETIME,
                                            CSpectrView::IDC_RECORDS, CSpectrView::IDC_MODE}},
        {vn4::kVoiceAfpView.templateId, {CAFP::IDC_HEADER, CAFP::IDC_DATETIME, CAFP::IDC_RECORDS}},
        {CAnalogSetup::IDD,
         {CAnalogSetup::IDC_TITLE, CAnalogSetup::IDC_GAIN, CAnalogSetup::IDC_RANGE, CAnalogSetup::IDC_PLUG,
          CAnalogSetup::IDC_AVERAGE, CAnalogSetup::IDC_GENERATOR, CAnalogSetup::IDC_NORMS, CAnalogSetup::IDC_UPPER,
          CAnalogSetup::IDC_LOWER, CAnalogSetup::IDC_LEVEL, CAnalogSetup::IDC_FREQ, CAnalogSetup::IDC_ATTEN,
          CAnalogSetup::IDC_PROT, CAnalogSetup::IDC_VELOCITY, CAnalogSetup::IDC_GAUGE}},
        {CGauge::IDD,
         {CGauge::kLabelId[0], CGauge::kLabelId[1], CGauge::kComboId[0], CGauge::kComboId[1], CGauge::kNewMaskId[0],
          CGauge::kDelMaskId[1], CGauge::kNewPointId[0], CGauge::kDelPointId[1], CGauge::kCopyId[0],
          CGauge::kCopyId[1]}},
        {CLimitsDlg::IDD, {CLimitsDlg::IDC_PARAM, CLimitsDlg::IDC_SECTIONS_LABEL, CLimitsDlg::IDC_JITTER1,
                           CLimitsDlg::IDC_NORMS_ON, CLimitsDlg::IDC_SECTIONS}},
        {vn4::kDiagramsPageTemplate, {1755, CSetupGisto::kChosen, CSetupGisto::kGroup}},
        {CGeneralSetup0::IDD, {CGeneralSetup0::IDC_BACK_CAPTION, CGeneralSetup0::IDC_DENSITY_CAPTION,
                               CGeneralSetup0::IDC_RESULT_CAPTION}},
        {CViewDir::IDD, {CViewDir::IDC_ALL_KINDS, CViewDir::IDC_APPLY, CViewDir::IDC_RECOUNT,
                         CViewDir::IDC_OPEN_SESSION, CViewDir::IDC_RECENT}},
    };
    // The two kinds of check are deliberate. A missing template ends the test, since Item would
    // otherwise be given a null reference, while a missing control is only reported and the loop
    // goes on, so one run lists all the gaps.
    for (const Case& c : cases) {
        const auto* t = q5::ui::FindDialogTemplate(c.templateId);
        ASSERT_NE(t, nullptr) << c.templateId;
        for (UINT id : c.ids)
            EXPECT_NE(Item(*t, id), nullptr) << "template " << c.templateId << " control " << id;
    }
    // The instrument's ids of the desktop's changed controls are not there.
    for (auto [templateId, id] : {std::pair{vn4::kReflView.templateId, 1543u}, {vn4::kReflView.templateId, 1660u},
                                  {vn4::kCableSpectrView.templateId, 1543u}, {CGauge::IDD, 1696u},
                                  {CLimitsDlg::IDD, 1597u}, {CAnalogSetup::IDD, 32812u},
                                  {CGeneralSetup0::IDD, 1715u}, {CGeneralSetup0::IDD, 1716u}})
        EXPECT_EQ(Item(*q5::ui::FindDialogTemplate(templateId), id), nullptr) << templateId << " " << id;
}

// Reads the WS_VISIBLE bit stored in the template, not the state of a running window. A control
// without the bit stays hidden until code shows it, so a window that shares the template does not
// display controls it has no use for.
TEST_F(CommandsResources, SharedTemplatesShowOnlyWhatBothWindowsUse) {
    const auto* t = q5::ui::FindDialogTemplate(vn4::kProcessView.templateId);
    ASSERT_NE(t, nullptr);
    // Bound by both analysis windows: shown; by one: hidden until that one shows it.
    EXPECT_TRUE(Item(*t, CProcess::IDC_TIME)->style & WS_VISIBLE);
    // The interval control appears in the id lists of both CProcess and CProcA in the first test,
    // so it starts visible.
    EXPECT_TRUE(Item(*t, CProcess::IDC_INTERVAL)->style & WS_VISIBLE);
    // IDC_CHECK_A is listed for CProcess but not for CProcA, so it has to start hidden.
    EXPECT_FALSE(Item(*t, CProcess::IDC_CHECK_A)->style & WS_VISIBLE);
    // This id comes from CProcA but is looked up in the template of kProcessView, which shows that
    // one template holds the controls of both classes.
    EXPECT_FALSE(Item(*t, CProcA::kScrollIds[0])->style & WS_VISIBLE);
    // The second shared template follows the same rule: the date and time control is shown, while
    // the mask, an id of CJTFDlg, and the parameters, an id of CMTJDlg, start hidden.
    const auto* jt = q5::ui::FindDialogTemplate(vn4::kJTFView.templateId);
    EXPECT_TRUE(Item(*jt, CJTFDlg::IDC_DATETIME)->style & WS_VISIBLE);
    EXPECT_FALSE(Item(*jt, CJTFDlg::IDC_MASK)->style & WS_VISIBLE);
    EXPECT_FALSE(Item(*jt, CMTJDlg::IDC_PARAMS)->style & WS_VISIBLE);
}

// The flags decide how item is read: as a zero-based position with MF_BYPOSITION, or as a command
// id with MF_BYCOMMAND.
std::u16string Text(HMENU menu, UINT item, UINT flags) {
    // Zeroed so that an item that is not found reads as an empty string, which then fails the
    // comparison with the expected label. There is room for 127 characters and the terminator.
    char16_t buffer[128] = {};
    ::GetMenuString(menu, item, buffer, 128, flags);
    return buffer;
}

// The popup of the menu bar whose title is given, or null.
HMENU Popup(HMENU bar, const std::u16string& title) {
    // Titles are compared exactly, including the ampersand that marks the access key, so moving
    // the ampersand in a resource makes the popup unfindable here. The popup returned belongs to
    // the bar and goes away when the bar is destroyed.
    for (int i = 0; i < ::GetMenuItemCount(bar); ++i)
        if (Text(bar, UINT(i), MF_BYPOSITION) == title)
            return ::GetSubMenu(bar, i);
    return nullptr;
}

TEST_F(CommandsResources, ViewMenusCarryTheirCommands) {
    // The label is expected under two different command ids, 1610 in the print popup and 32785 in
    // the file popup, so changing one of them alone breaks the row.
    struct Case {
        UINT menu;
        const char16_t* label;  // of 1610 and 32785; null without reports
    } cases[] = {
        {vn4::kProcessView.menuId, u"&Результаты"}, {vn4::kProcAView.menuId, u"&Результаты"},
        {vn4::kTablesView.menuId, u"&Отчет"},       {vn4::kCableSpectrView.menuId, u"&Спектр "},
        {vn4::kCableAfpView.menuId, u"&АЧХ"},       {vn4::kReflView.menuId, u"&Рефлектограмма"},
        {vn4::kJTFView.menuId, u"&Результаты"},     {vn4::kPulseView.menuId, u"&Результаты"},
        {vn4::kJitterView.menuId, u"&Спектр джиттера"}, {vn4::kVoiceSpectrView.menuId, u"&Спектр ТЧ"},
        {vn4::kVoiceAfpView.menuId, u"&АЧХ и С/Ш"}, {vn4::kInfoView.menuId, nullptr},
    };
    for (const Case& c : cases) {
        // Each row loads its own copy of the bar. It is attached to no window, so nothing else
        // frees it and the row has to end with DestroyMenu.
        HMENU bar = ::LoadMenu(nullptr, MAKEINTRESOURCE(c.menu));
        ASSERT_NE(bar, nullptr) << c.menu;
        // Later lookups by command go through this popup instead of the bar, so a command that
        // sits under another title does not pass.
        HMENU setup = Popup(bar, u"&Настройка");
        ASSERT_NE(setup, nullptr) << c.menu;
        EXPECT_EQ(Text(setup, 32802, MF_BYCOMMAND), u"&Главное меню") << c.menu;
        EXPECT_EQ(Text(setup, 57665, MF_BYCOMMAND), u"Вы&ход") << c.menu;
        HMENU help = Popup(bar, u"&Помощь");
        ASSERT_NE(help, nullptr) << c.menu;
        EXPECT_EQ(Text(help, 1002, MF_BYCOMMAND), u"&Справка  F1");
        // No orientation command on the desktop.
        EXPECT_EQ(::GetMenuState(bar, 32801, MF_BYCOMMAND), UINT(-1)) << c.menu;
        // Both popups are fetched before the label is looked at, because the row without reports
        // has to prove that they are absent.
        HMENU print = Popup(bar, u"Печа&ть");
        HMENU file = Popup(bar, u"В &файл");
        // Only the kInfoView row has a null label. It must have neither popup, and it frees its
        // bar here because continue skips the call at the end of the loop.
        if (!c.label) {
            EXPECT_EQ(print, nullptr);
            EXPECT_EQ(file, nullptr);
            ::DestroyMenu(bar);
            continue;
        }
        ASSERT_NE(print, nullptr) << c.menu;
        ASSERT_NE(file, nullptr) << c.menu;
        // Checked only after the branch above, so this settings command is required just of the
        // menus that have reports.
        EXPECT_EQ(Text(setup, 32783, MF_BYCOMMAND), u"&Настройка анализатора") << c.menu;
        // The count, together with the two ids found below, fixes the popup's whole content: 1615
        // comes first, so 1610 can only be the second item.
        EXPECT_EQ(::GetMenuItemCount(print), 2);
        EXPECT_EQ(::GetMenuItemID(print, 0), 1615u);
        EXPECT_EQ(Text(print, 1615, MF_BYCOMMAND), u"&Настройка анализатора");
        EXPECT_EQ(Text(print, 1610, MF_BYCOMMAND), c.label) << c.menu;
        // Three items and three different ids found by command leave no room for anything else in
        // this popup, though their order is not checked.
        EXPECT_EQ(::GetMenuItemCount(file), 3);
        EXPECT_EQ(Text(file, 1616, MF_BYCOMMAND), u"&Настройка анализатора");
        EXPECT_EQ(Text(file, 32785, MF_BYCOMMAND), c.label) << c.menu;
        EXPECT_EQ(Text(file, 32851, MF_BYCOMMAND), u"&Просмотр");
        ::DestroyMenu(bar);
    }
}

// GetMenuState answers UINT(-1) for a command the menu does not hold, and both checks in the loop
// rest on that value.
TEST_F(CommandsResources, WindowsMenuLeavesOutTheViewsOwnCommand) {
    struct Case {
        // The second number is the command that must be missing from that view's own windows
        // popup, for example 264 for kPulseView.
        UINT menu, own;
    } cases[] = {{vn4::kTablesView.menuId, 32774}, {vn4::kPulseView.menuId, 264},
                 {vn4::kJitterView.menuId, 1503}, {vn4::kProcessView.menuId, 32772}};
    for (const Case& c : cases) {
        HMENU bar = ::LoadMenu(nullptr, MAKEINTRESOURCE(c.menu));
        HMENU windows = Popup(bar, u"&Окна");
        ASSERT_NE(windows, nullptr) << c.menu;
        EXPECT_EQ(::GetMenuState(windows, c.own, MF_BYCOMMAND), UINT(-1)) << c.menu;
        // The counterpart to the check above: 32807 has to be found, so a popup that is empty or
        // cannot be searched does not pass as one that merely leaves out its own command.
        EXPECT_NE(::GetMenuState(windows, 32807, MF_BYCOMMAND), UINT(-1)) << c.menu;
        ::DestroyMenu(bar);
    }
}

} // namespace
