// The commander's members of the central state: its font table.
#ifdef Q5_DESKTOP
#include "Globals.h"

namespace {
// Pointers to members, so this one order fixes which font an index means for both SetFontTable and
// FontTableEntry; index 0 is m_pFontMain, 10 is m_pFontLabel.
CFont* CGlobals::* const kFontSlots[11] = {
    &CGlobals::m_pFontMain,  &CGlobals::m_pFontPlot,   &CGlobals::m_pFontGrid,   &CGlobals::m_pFontSetupGrid,
    &CGlobals::m_pFontMark,  &CGlobals::m_pFontRow,    &CGlobals::m_pFontEdit,   &CGlobals::m_pFontReport,
    &CGlobals::m_pFontValue, &CGlobals::m_pFontToolTip, &CGlobals::m_pFontLabel,
};
} // namespace

void CGlobals::SetFontTable(CFont* const (&fonts)[11]) {
    for (int i = 0; i < 11; ++i)
        this->*kFontSlots[i] = fonts[i];
}

CFont* CGlobals::FontTableEntry(int index) const {
    // Outside 0 to 10 the answer is null, not a read past the table.
    return index >= 0 && index < 11 ? this->*kFontSlots[index] : nullptr;
}
#endif
