// The host's template of the cable-analysis set-up dialog.
#pragma once

#include <platform/ui.h>

namespace q5host {

// "Настройка измерений": combos 1606, 1635, 32812; boxes 1656, 1665, 1668;
// statics 1632, 1634, 1638..1643, 1651, 1451..1453; button 1660. The
// numeric fields are made at run time on the rows of their labels.
constexpr unsigned kAnalogSetupTemplate = 366;

// The template's id and the ids of its controls, which differ between the
// instrument and the commander.
struct AnalogSetupIds {
    unsigned templateId, title, gain, rangeLabel, range, plug, average, generator, norms, upper, lower, level,
        freq, atten, prot, velocity, gauge;
};
constexpr AnalogSetupIds kAnalogSetupIds{kAnalogSetupTemplate, 1632, 1606, 1634, 1635, 32812, 1656, 1665, 1668,
                                         1642, 1643, 1638, 1639, 1640, 1641, 1651, 1660};
constexpr AnalogSetupIds kDesktopAnalogSetupIds{363, 1687, 1689, 1690, 1692, 1712, 1719, 1724, 1725,
                                                1693, 1698, 1694, 1695, 1696, 1697, 1714, 1793};

q5::ui::DialogTemplate AnalogSetupTemplate(const AnalogSetupIds& ids);
void RegisterAnalogSetupResources();

} // namespace q5host
