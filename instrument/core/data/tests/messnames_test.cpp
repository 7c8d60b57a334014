// Window message names for diagnostic output.
#include "CL.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Name(UINT message) {
    CStringA name("stale");
    CL::GetMessName(message, name);
    return std::string(static_cast<const char*>(name));
}

TEST(MessNames, PaddedNamesAndSharedNumbers) {
    const std::pair<UINT, const char*> cases[] = {
        {0, "WM_NULL             "},
        {26, "WM_WININICHANGE     "},  // before WM_SETTINGCHANGE
        {80, "WM_INPUTLANGCHANGEREQUEST"},
        {256, "WM_KEYFIRST         "}, // before WM_KEYDOWN
        {265, "WM_UNICHAR          "}, // before WM_KEYLAST
        {271, "WM_IME_COMPOSITION  "}, // before WM_IME_KEYLAST
        {269, "WM_IME_STARTCOMPOSITION"},
        {525, "WM_XBUTTONDBLCLK    "}, // before WM_MOUSELAST
        {0x0284, "WM_IME_COMPOSITIONFULL"},
        {0x02A0, "WM_NCMOUSEHOVER     "},
        {0x0319, "WM_APPCOMMAND       "},
        {911, "WM_PENWINLAST       "},
        {1049, "unknown 1049 0x419"},
        {0x0011, "unknown 17 0x11"},   // WM_QUERYENDSESSION has no entry
        {0x020A, "unknown 522 0x20a"}, // nor has WM_MOUSEWHEEL
    };
    for (const auto& [number, expected] : cases)
        EXPECT_EQ(Name(number), expected) << number;
}

TEST(MessNames, EveryKnownNameIsAtLeastTwentyCharacters) {
    int known = 0;
    for (UINT m = 0; m < 1024; ++m) {
        const std::string name = Name(m);
        if (name.rfind("WM_", 0) != 0)
            continue;
        ++known;
        EXPECT_GE(name.size(), 20u) << m;
    }
    // 202 entries, five numbers of which carry two names.
    EXPECT_EQ(known, 197);
}

} // namespace
