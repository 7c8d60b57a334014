// Tobrix: the instrument's event-log viewer.
#include "LOGApp.h"

#include <platform/winapp.h>

namespace {
CLOGApp theApp;
}

int main() { return q5::ui::RunApplication(); }
