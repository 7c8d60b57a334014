// The record chooser both speech-quality views share: the stored
// voice-channel records that hold a speech-quality test, by number.
#pragma once

#include <platform/ui.h>

class CGlobals;

// Refills the combo: in a stored session of at least two records, "%d" of
// i + 1 for each record i taken under the speech-quality set-up, the
// selected record's entry chosen (the first when it has none); otherwise the
// combo stays empty and disabled. A negative selected index becomes 0.
void FillP862RecordCombo(CComboBox& combo, CGlobals& g);
// The record index of the combo's chosen entry, -1 for none.
int ChosenP862Record(CComboBox& combo);
