// The installer: installs and removes the commander and updates the
// instrument's software.
#include "InstallApp.h"
#include "InstallResources.h"

#include <platform/screen.h>
#include <platform/signals_ui.h>
#include <platform/ui.h>

int main() {
    q5::ui::CloseOnEndSignals();
    q5::SetScreenSize(1280, 1024);
    RegisterInstallResources();
    // Message boxes become windows only when a display shows them.
    if (q5::ui::StartDisplay() && q5::ui::DisplayIsShown()) q5::ui::UseWindowedMessageBoxes(true);
    CInstallApp app;
    return q5::ui::RunApplication();
}
