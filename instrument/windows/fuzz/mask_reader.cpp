// Fuzzes the tolerance-mask reader with the rule of each of its readers (the
// editor for voice-channel and cable masks, the voice-channel and the cable
// window): the first byte picks the rule, the next two the editor's maximum
// frequency, the rest is the file. The points read are then written back
// through the writer's formatting and clamping.
#include "GaugeFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const unsigned maxFrequency = unsigned(data[1] | data[2] << 8);
    tagGaugeReadRule rule;
    switch (data[0] & 3) {
    case 0:
        rule = GaugeRuleEditor(maxFrequency, false);
        break;
    case 1:
        rule = GaugeRuleEditor(maxFrequency, true);
        break;
    case 2:
        rule = GaugeRuleVoiceWindow();
        break;
    default:
        rule = GaugeRuleCableWindow();
        break;
    }
    const std::vector<tagGaugeRow> rows = ParseGaugeText(data + 3, size - 3, rule);
    if (rows.size() > std::size_t(GAUGE_MAX_POINTS))
        std::abort();
    std::vector<tagDPoint> points = GaugeRowsToPoints(rows);
    tagGaugeLimits limits{100, maxFrequency, -20, 100, unsigned(data[0] >> 2)};
    const std::string text = FormatGaugeText(points.data(), int(points.size()), limits);
    if (text.size() > points.size() * 40)
        std::abort();
    return 0;
}
