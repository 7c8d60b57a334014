// The commander VN4: views the sessions copied from the instrument.
#include "MainResources.h"
#include "VN4App.h"

#include <platform/screen.h>
#include <platform/signals_ui.h>
#include <platform/ui.h>

int main() {
    q5::ui::CloseOnEndSignals();
    q5::SetScreenSize(1280, 1024);
    vn4::RegisterResources();
    // Message boxes become windows only when a display shows them.
    if (q5::ui::StartDisplay() && q5::ui::DisplayIsShown())
        q5::ui::UseWindowedMessageBoxes(true);
    CVN4App app;
    return q5::ui::RunApplication();
}
