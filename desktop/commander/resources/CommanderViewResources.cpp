/*
 * Builds the dialog templates and menu bars of the view windows and registers them with q5::ui
 * under fixed numbers. RegisterCommanderViewResources is the way in and runs the shared
 * registration first, then the templates, then the menus. Templates come from builder functions,
 * and some are merged, captioned or given other ids here before they are registered. Menus start
 * as short ViewMenu rows, which MenuBar expands into full bars, so a popup common to the views is
 * changed in one place.
 */
#include "CommanderViewResources.h"

#include <AnalogSetupResources.h>
#include <ArchiveResources.h>
#include <CableProcAResources.h>
#include <HostResources.h>
#include <JTFResources.h>
#include <JitterPulseResources.h>
#include <MTJResources.h>
#include <NormsInfoResources.h>
#include <ProcessResources.h>
#include <ReflResources.h>
#include <SpAViewResources.h>
#include <TablesResources.h>
#include <VoiceCableResources.h>

#include <platform/menu.h>
#include <platform/ui.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace vn4 {

namespace {

using q5::ui::DialogTemplate;
using q5::ui::MenuResourceItem;
using Items = std::vector<MenuResourceItem>;

constexpr unsigned kDesktopRecords = 1535;
constexpr unsigned kScreenPageTemplate = 160;
constexpr unsigned kInstrumentBackCaption = 1716, kInstrumentResultCaption = 1715;
constexpr unsigned kDesktopBackCaption = 1800, kDesktopResultCaption = 1801;

// One template for two windows (the analysis windows on 149, JTF and MTJ on
// 113): the items of both; an item that only one of them binds starts hidden,
// and that window shows it itself.
DialogTemplate Joined(DialogTemplate first, const DialogTemplate& second) {
    // Items are matched by id alone, so two controls with one id count as the same even if their
    // class or text differs.
    auto has = [](const DialogTemplate& t, unsigned id) {
        return std::any_of(t.items.begin(), t.items.end(), [id](const auto& i) { return i.id == id; });
    };
    // With ids 1 and 2 in first and 2 and 3 in second, 1 is hidden here, 2 stays as first has it
    // and 3 is added hidden below. For a shared id the second template's version is dropped.
    for (auto& item : first.items)
        if (!has(second, item.id))
            item.style &= ~DWORD(WS_VISIBLE);
    for (auto item : second.items)
        if (!has(first, item.id)) {
            // The test above also sees the items added so far, so an id that occurs twice in
            // second alone is added once.
            item.style &= ~DWORD(WS_VISIBLE);
            first.items.push_back(std::move(item));
        }
    // Number, caption, size and window style are those of first; second contributes items only.
    return first;
}

// The screen page (160) with the commander's ids of its two group captions,
// which the page's desktop build gives the grid font.
void RegisterScreenPage() {
    const DialogTemplate* shared = q5::ui::FindDialogTemplate(kScreenPageTemplate);
    if (!shared)
        return;
    // The ids are changed in a copy, which keeps number 160 and is registered under it again.
    DialogTemplate page = *shared;
    for (auto& item : page.items) {
        // The numbers cross over: 1716 becomes 1800, while 1715 becomes 1801.
        if (item.id == kInstrumentBackCaption)
            item.id = kDesktopBackCaption;
        else if (item.id == kInstrumentResultCaption)
            item.id = kDesktopResultCaption;
    }
    q5::ui::RegisterDialogTemplate(page);
}

// Takes the template by value, so a builder's result can be captioned in place inside the list in
// RegisterTemplates.
DialogTemplate Captioned(DialogTemplate t, const char16_t* caption) {
    t.caption = caption;
    return t;
}

void RegisterTemplates() {
    using namespace q5host;
    // The first two share number 149 and the last two share 113, so each pair has to become one
    // template before it is registered.
    const DialogTemplate process = ProcessTemplate(kProcessView.templateId);
    const DialogTemplate procA = CableProcATemplate(kProcAView.templateId);
    const DialogTemplate jtf = JTFTemplate(kJTFView.templateId);
    const DialogTemplate mtj = MTJTemplate(kMTJView.templateId);
    for (const DialogTemplate& t : {
             Joined(process, procA),
             TablesTemplate(kTablesView.templateId),
             CableAfpTemplate(kCableAfpView.templateId, kDesktopRecords),
             Captioned(PulseTemplate(kPulseView.templateId), u"Импульс"),
             Captioned(JitterTemplate(kJitterView.templateId), u"Джиттер"),
             ReflTemplate(kReflView.templateId, kDesktopReflIds),
             CableSpectrTemplate(kCableSpectrView.templateId, kDesktopRecords),
             InfoTemplate(kInfoView.templateId),
             Captioned(Joined(jtf, mtj), u"Измерение"),
             VoiceWindowTemplate(kVoiceSpectrView.templateId, u"Спектр", kDesktopRecords, true),
             VoiceWindowTemplate(kVoiceAfpView.templateId, u"АЧХ", kDesktopRecords, false),
             AnalogSetupTemplate(kDesktopAnalogSetupIds),
             MaskEditorTemplate(kDesktopMaskEditorIds),
             LimitsTemplate(kDesktopLimitsIds),
             DiagramsPageTemplate(kDiagramsPageTemplate, 1755),
         })
        q5::ui::RegisterDialogTemplate(t);
    RegisterArchiveResources(true);
    // Does nothing when 160 is not registered yet, so it has to stay behind whatever registers
    // that page.
    RegisterScreenPage();
}

// A view's window menu: its own settings, the two report popups with the
// view's label, the windows it can switch to and the help.
struct ViewMenu {
    unsigned id;
    const char16_t* reportLabel;  // null: the view has no reports
    Items setup;                  // before "Настройка анализатора"
    Items windows;                // "&Окна", left out when empty
};

// The report label decides several parts at once. With a null label, as for kInfoView, the setup
// popup holds only the main menu and exit entries, and the print and file popups are left out.
Items MenuBar(const ViewMenu& m) {
    Items setup = m.setup;
    if (m.reportLabel) {
        setup.emplace_back(u"&Настройка анализатора", 32783);
        setup.emplace_back(u"&Заголовки и подписи", 32847);
    }
    setup.emplace_back(u"&Главное меню", 32802);
    setup.emplace_back(u"Вы&ход", 57665);
    Items bar;
    // The local list is moved into the bar and must not be used after this.
    bar.emplace_back(u"&Настройка", std::move(setup));
    if (m.reportLabel) {
        // One caption stands for three commands: 32783 in the setup popup, 1615 for printing and
        // 1616 for the file.
        bar.emplace_back(u"Печа&ть", Items{{u"&Настройка анализатора", 1615}, {m.reportLabel, 1610}});
        bar.emplace_back(u"В &файл",
                         Items{{u"&Настройка анализатора", 1616}, {m.reportLabel, 32785}, {u"&Просмотр", 32851}});
    }
    if (!m.windows.empty())
        bar.emplace_back(u"&Окна", m.windows);
    bar.emplace_back(u"&Помощь", Items{{u"&Справка  F1", 1002}});
    return bar;
}

void RegisterMenus() {
    // Ids 264 and 1503 each appear under two captions, one for the cable views and one for the
    // others. No row below uses both captions of an id, so a menu never shows one command twice.
    const MenuResourceItem analysis(u"&Анализ", 32772), tables(u"&Отчет", 32774), pulse(u"&Импульс", 264),
        jitter(u"&Джиттер", 1503), voice(u"&Каналы ТЧ", 32807), cableSpectr(u"&Спектр", 1503),
        cableAfp(u"&АЧХ", 264);
    // kMTJView has no row because its menu number, 136, is that of kJTFView. The window lists
    // leave out the view's own entry.
    const ViewMenu menus[] = {
        {kProcessView.menuId, u"&Результаты", {{u"Настройка &графиков", 32786}},
         {{u"&Таблица", 1113}, tables, pulse, jitter, voice}},
        {kProcAView.menuId, u"&Результаты", {}, {cableSpectr}},
        {kTablesView.menuId, u"&Отчет", {{u"&Нормы", 1561}}, {analysis, pulse, jitter, voice}},
        {kCableSpectrView.menuId, u"&Спектр ", {}, {analysis, cableAfp}},
        {kCableAfpView.menuId, u"&АЧХ", {}, {cableSpectr}},
        {kReflView.menuId, u"&Рефлектограмма", {}, {}},
        {kJTFView.menuId, u"&Результаты", {}, {}},
        {kPulseView.menuId, u"&Результаты", {}, {analysis, tables, jitter, voice}},
        {kJitterView.menuId, u"&Спектр джиттера", {}, {analysis, tables, pulse, voice}},
        {kVoiceSpectrView.menuId, u"&Спектр ТЧ", {}, {}},
        {kVoiceAfpView.menuId, u"&АЧХ и С/Ш", {}, {}},
        {kInfoView.menuId, nullptr, {}, {analysis}},
    };
    for (const ViewMenu& m : menus)
        q5::ui::RegisterMenuResource(m.id, MenuBar(m));
}

} // namespace

// The result is that of the shared registration alone; templates and menus are registered even
// when it is false.
bool RegisterCommanderViewResources() {
    const bool ok = q5host::RegisterSharedResources();
    RegisterTemplates();
    RegisterMenus();
    return ok;
}

} // namespace vn4
