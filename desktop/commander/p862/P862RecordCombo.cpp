/*
 * The entry text is the only link between the two functions here. Filling writes each record's
 * index plus one, and reading the choice parses that number back, because skipped records make
 * entry positions differ from record indices.
 */
#include "P862RecordCombo.h"

#include "Globals.h"
#include "P862TestData.h"
#include "VoiceStore.h"

void FillP862RecordCombo(CComboBox& combo, CGlobals& g) {
    if (!combo.m_hWnd) return;
    combo.ResetContent();
    const int records = g.m_pSpectrSgn ? g.m_pSpectrSgn->GetRecordsCount() : 0;
    if ((g.m_Mode & 1) || records < 2) {
        combo.EnableWindow(FALSE);
        return;
    }
    if (g.m_SelRecord < 0) g.m_SelRecord = 0;
    int chosen = -1;
    for (int i = 0; i < records; ++i) {
        // With records 0 and 2 of the right type, the combo offers "1" and "3".
        if (g.GetSignalType(i) != P862_SIGNAL_TYPE) continue;
        CString text;
        text.Format(u"%d", i + 1);
        const int entry = combo.AddString(text);
        if (i == g.m_SelRecord) chosen = entry;
    }
    const int entries = combo.GetCount();
    combo.EnableWindow(entries > 0);
    if (entries > 0) combo.SetCurSel(chosen >= 0 ? chosen : 0);
}

int ChosenP862Record(CComboBox& combo) {
    const int entry = combo.GetCurSel();
    if (entry < 0) return -1;
    CString text;
    combo.GetLBText(entry, text);
    const int number = _ttoi(text);
    return number >= 1 ? number - 1 : -1;
}
