// Tobrix: the instrument's event-log viewer.
#include "LOGApp.h"

#include <platform/signals_ui.h>
#include <platform/winapp.h>

namespace {
CLOGApp theApp;
}

int main() {
    q5::ui::CloseOnEndSignals();
    return q5::ui::RunApplication();
}
