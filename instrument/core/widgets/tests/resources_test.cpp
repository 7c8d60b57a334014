// The host's resources, registered once for the whole test program: every
// widget test runs against the real pictures and templates.
#include "HostResources.h"

#include <platform/dialog.h>
#include <platform/gdiobj.h>

#include <gtest/gtest.h>

namespace {

class HostResourcesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(q5host::RegisterHostResources()); }
};

[[maybe_unused]] ::testing::Environment* const g_resources =
    ::testing::AddGlobalTestEnvironment(new HostResourcesEnvironment);

TEST(HostResources, EveryPictureTheWidgetsLoadIsRegistered) {
    // id, width, height: the sizes the layouts are built on.
    const struct { UINT id; int w, h; } pictures[] = {
        {154, 24, 20}, {155, 24, 20}, {158, 24, 20}, {354, 24, 20}, {355, 24, 20}, {357, 24, 20},
        {217, 24, 20}, {219, 24, 20}, {221, 24, 20}, {222, 24, 20}, {223, 24, 20}, {228, 24, 20},
        {229, 24, 20}, {230, 24, 20}, {233, 20, 16}, {234, 20, 16}, {235, 20, 16}, {236, 20, 16},
        {364, 21, 20}, {365, 21, 20}, {367, 20, 16},
        // The message box pictures and the measurement windows' command bar.
        {381, 32, 32}, {382, 32, 32}, {383, 32, 32}, {384, 32, 32}, {130, 16 * 8, 15},
        // The frame view's search buttons.
        {295, 20, 16}, {296, 20, 16}, {298, 20, 16},
        // The analysis window's graph scroll buttons.
        {368, 16, 12}, {369, 16, 12}, {370, 16, 12}, {371, 16, 12},
        {394, 16, 12}, {395, 16, 12}, {396, 16, 12}, {397, 16, 12},
    };
    EXPECT_EQ(q5host::kHostBitmapCount, std::size(pictures));
    for (const auto& p : pictures) {
        const q5::Raster* r = q5::FindBitmapResource(p.id);
        ASSERT_NE(r, nullptr) << p.id;
        EXPECT_EQ(r->Width(), p.w) << p.id;
        EXPECT_EQ(r->Height(), p.h) << p.id;
        // The top-left pixel is the picture's background (the desktop blit
        // leaves that colour out), and every picture shows something else.
        const std::uint32_t bg = r->Get(0, 0);
        bool ink = false;
        for (int y = 0; y < r->Height() && !ink; ++y)
            for (int x = 0; x < r->Width(); ++x)
                ink = ink || r->Get(x, y) != bg;
        EXPECT_TRUE(ink) << p.id;
    }
}

TEST(HostResources, KeypadAndWaitTemplates) {
    const q5::ui::DialogTemplate* keypad = q5::ui::FindDialogTemplate(249);
    ASSERT_NE(keypad, nullptr);
    EXPECT_TRUE(keypad->style & WS_SYSMENU); // the close box saves like OK
    std::vector<UINT> ids;
    for (const auto& item : keypad->items)
        ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<UINT>{1608, 1609}));
    ASSERT_NE(q5::ui::FindDialogTemplate(378), nullptr);
}

} // namespace
