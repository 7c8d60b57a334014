// The archive browser's template 266: the instrument's, or the commander's
// (its own ids and captions of five commands, no card row and no unload).
#pragma once

namespace q5host {

constexpr unsigned kArchiveTemplate = 266;

void RegisterArchiveResources(bool desktop = false);

} // namespace q5host
