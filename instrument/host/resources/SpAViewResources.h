// The host's template of the cable spectrum window: the result line, the
// date and time and the record list; the graph is made by the window.
#pragma once

namespace q5host {

constexpr unsigned kCableSpectrTemplate = 2140;  // "Спектр": result 1427, date 1179, records 1543

void RegisterSpAViewResources();

} // namespace q5host
