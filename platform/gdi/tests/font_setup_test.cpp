// The font engine's fontconfig set-up in a program of its own: with the
// user's config folder a long path (a home deep in a long TMPDIR), setting
// up and measuring text leaves nothing for the leak checker at the exit.
#include <platform/gdi.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(FontSetup, ALongConfigFolderLeaksNothing) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // A fresh program, so that fontconfig is set up under the long folder.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const char* home = std::getenv("HOME");
            const std::string config = std::string(home ? home : "/") + "/" + std::string(150, 'c') + "/.config";
            ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            HDC dc = CreateCompatibleDC(nullptr);
            HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
            HGDIOBJ old = SelectObject(dc, font);
            SIZE size{};
            const bool measured = GetTextExtentPoint32(dc, u"Zentor", 6, &size) && size.cx > 0;
            SelectObject(dc, old);
            DeleteObject(font);
            DeleteDC(dc);
            std::exit(measured ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace
