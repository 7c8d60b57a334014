// The host's template of the cable-analysis set-up dialog.
#pragma once

namespace q5host {

// "Настройка измерений": combos 1606, 1635, 32812; boxes 1656, 1665, 1668;
// statics 1632, 1634, 1638..1643, 1651, 1451..1453; button 1660. The
// numeric fields are made at run time on the rows of their labels.
constexpr unsigned kAnalogSetupTemplate = 366;

void RegisterAnalogSetupResources();

} // namespace q5host
