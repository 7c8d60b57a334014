// Lists the dialog templates the stand-in registers, one control a line:
// "template|caption|class|control id|text|style" (ids decimal, style hex),
// read from the program's own tables, so that scripts/gallery-clicks.sh counts
// against what the windows are made of. Built by that script.
#include "HostResources.h"

#include <platform/ui.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out += char(c == '|' || c == '\n' ? ' ' : c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

int main() {
    q5host::RegisterHostResources();
    for (unsigned id = 1; id < 0x10000; ++id) {
        const q5::ui::DialogTemplate* t = q5::ui::FindDialogTemplate(id);
        if (t == nullptr)
            continue;
        if (t->items.empty())
            std::printf("%u|%s||||\n", id, Utf8(t->caption).c_str());
        for (const q5::ui::DialogItem& item : t->items)
            std::printf("%u|%s|%s|%u|%s|%lx\n", id, Utf8(t->caption).c_str(), Utf8(item.className).c_str(), item.id,
                        Utf8(item.text).c_str(), static_cast<unsigned long>(item.style));
    }
    return 0;
}
