/*
 * Registers the screen and diagrams page templates, filled in with the page classes' own ids;
 * without Q5_DESKTOP only the header remains.
 */
#include "SettingsPageTemplates.h"

#ifdef Q5_DESKTOP

#include "GeneralSetup0.h"
#include "SetupGisto.h"

namespace settings_pages {

void RegisterDesktopSettingsPages() {
    // The template's id is fixed in the header, so a differing page IDD must stop the build.
    static_assert(CGeneralSetup0::IDD == kScreenPage);
    q5::ui::RegisterDialogTemplate(ScreenPageTemplate(WORD(CGeneralSetup0::IDC_BACK_CAPTION),
                                                      WORD(CGeneralSetup0::IDC_RESULT_CAPTION)));
    q5::ui::RegisterDialogTemplate(DiagramsPageTemplate(WORD(CSetupGisto::IDD), WORD(CSetupGisto::kAnchor)));
}

} // namespace settings_pages

#endif // Q5_DESKTOP
