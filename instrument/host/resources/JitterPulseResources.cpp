#include "JitterPulseResources.h"

#include "TemplateBuilder.h"

#include <platform/ui.h>

namespace q5host {

namespace {

using namespace templates;

} // namespace

// The port boxes, the time, the record and view lists on the top line; the
// four readouts and the average below the command bar. The graph frames are
// made by the window.
q5::ui::DialogTemplate JitterTemplate(unsigned id) {
    Builder b(id, WS_POPUP | WS_CAPTION | WS_VISIBLE, 300, 220);
    b.Add(u"BUTTON", 1131, u"A", 90, 1, 20, 11, kCheck);
    b.Add(u"BUTTON", 1132, u"\u0412", 112, 1, 20, 11, kCheck);
    b.Add(u"STATIC", 1179, u"", 134, 3, 70, 9, kLabel);
    b.Add(u"COMBOBOX", 1543, u"", 206, 1, 30, 80, kCombo);
    b.Add(u"COMBOBOX", 1429, u"", 238, 1, 60, 60, kCombo);
    b.Add(u"STATIC", 1435, u"", 2, 16, 148, 9, kLabel);
    b.Add(u"STATIC", 1437, u"", 150, 16, 148, 9, kLabel);
    b.Add(u"STATIC", 1436, u"", 2, 26, 148, 9, kLabel);
    b.Add(u"STATIC", 1438, u"", 150, 26, 148, 9, kLabel);
    b.Add(u"STATIC", 1628, u"", 150, 36, 148, 9, kLabel);
    return b.t;
}

// The time, the record list and the split list on the top line; the three
// graph frames and the result lines are made by the window.
q5::ui::DialogTemplate PulseTemplate(unsigned id) {
    Builder b(id, WS_POPUP | WS_CAPTION | WS_VISIBLE, 300, 220);
    b.Add(u"STATIC", 1179, u"", 134, 3, 70, 9, kLabel);
    b.Add(u"COMBOBOX", 1543, u"", 206, 1, 30, 80, kCombo);
    b.Add(u"COMBOBOX", 1429, u"", 238, 1, 60, 60, kCombo);
    return b.t;
}

void RegisterJitterPulseResources() {
    q5::ui::RegisterDialogTemplate(JitterTemplate(kJitterTemplate));
    q5::ui::RegisterDialogTemplate(PulseTemplate(kPulseTemplate));
}

} // namespace q5host
