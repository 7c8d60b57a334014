// The norms route as text lines.
#include "SetupTexts.h"

#include "Norms92.h"

#include <algorithm>
#include <cstring>

namespace {

// The record is read by offset: these fields are words of the stored file
// whatever names the norms code gives them.
template <class T>
T At(const tag92& r, std::size_t offset) {
    T value{};
    std::memcpy(&value, reinterpret_cast<const BYTE*>(&r) + offset, sizeof value);
    return value;
}

constexpr int kMaxSections = 14;

} // namespace

void Add92SectionString(int kind, int km, int regenerators, CString& out) {
    // Kinds other than 0 and 1 count as the third, as the norms code reads them.
    static const TCHAR* const kKinds[3] = {u"МПС ", u"ВЗПС", u"СМП "};
    out.Format(u"%s  %dкм", kKinds[kind == 0 || kind == 1 ? kind : 2], km);
    if (regenerators != 0) {
        CString more;
        more.Format(u", число РСП %d", regenerators);
        out += more + u", наличие ССП";
    }
    out += u".";
}

BYTE Get92RouteText(const tag92& route, CStringArray& lines, int flags) {
    const BYTE on = At<BYTE>(route, 0);
    if (on == 0)
        return 0;
    if (At<std::int16_t>(route, 2) == 1 && (flags & 3) != 0)
        lines.Add(u"Готовность в одном направлении");
    if (flags & 2) {
        const std::int32_t kind = At<std::int32_t>(route, 4);
        const std::int32_t flag208 = At<std::int32_t>(route, 208);
        if (kind > 0 && flag208 != 0 && At<std::int16_t>(route, 14) != 0)
            lines.Add(u"Система передачи.");
        if (kind == 0 || flag208 != 0) {
            CString line;
            if (At<std::int16_t>(route, 8) > 0)
                lines.Add(u"Международное соединение");
            if (At<std::int16_t>(route, 10) != 0) {
                // A damaged record cannot name sections beyond the fourteen stored.
                const int count = std::clamp<int>(At<std::int16_t>(route, 12), 0, kMaxSections);
                line.Format(u"Число участков = %d ", count);
                lines.Add(line);
                for (int i = 0; i < count; ++i) {
                    const std::size_t base = 24 + std::size_t(i) * 12;
                    CString section;
                    Add92SectionString(At<std::int32_t>(route, base), At<std::int32_t>(route, base + 4),
                                       At<std::int16_t>(route, base + 8), section);
                    line.Format(u"%d. %s", i + 1, LPCTSTR(section));
                    lines.Add(line);
                }
            } else {
                line.Format(u"Доля нормы,%% = %6.3f ", At<std::int32_t>(route, 204) * 0.001);
                lines.Add(line);
            }
        }
    }
    return on;
}
