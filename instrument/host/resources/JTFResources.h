// The host's templates of the JTF window, the JTF/MTJ set-up dialog and the
// impairment window.
#pragma once

#include <platform/ui.h>

namespace q5host {

constexpr unsigned kJTSetupTemplate = 207;     // JTF/MTJ set-up: 1601..1607, 1311, 1623..1626
constexpr unsigned kJTFTemplate = 2120;        // "Измерение JTF": date 1179, mask 1601
constexpr unsigned kDistortionTemplate = 2121; // "Искажения": anchor 1507, statics 1440..1453, 1496

q5::ui::DialogTemplate JTFTemplate(unsigned id);
void RegisterJTFResources();

} // namespace q5host
