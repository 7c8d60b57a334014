// The host tests' whole-window reference pictures: the screen as BMP against
// its reference in the test data, byte for byte or over the rows above the
// main screen's status strip. Q5_UPDATE_HOST_REFERENCES=1 rewrites the
// reference instead; Q5_E1_SCREENS=<folder> also writes the screen there as
// PNG and BMP to be looked at.
#pragma once

#include "TestFiles.h"

#include <platform/raster.h>
#include <platform/screen.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace q5test {

// The screen saved into scratch and, unless the references are being
// rewritten, the reference read; false when they are rewritten.
inline bool ShotAndReference(const std::string& scratch, const std::string& name, const std::string& pngName,
                             std::string& shot, std::string& reference) {
    reference = std::string(Q5_TEST_DATA_DIR) + "/" + name;
    shot = scratch + "/" + name;
    EXPECT_TRUE(q5::ui::SaveScreenBmp(shot));
    if (const char* folder = std::getenv("Q5_E1_SCREENS")) {
        q5::ui::SaveScreenPng(std::string(folder) + "/" + pngName);
        q5::ui::SaveScreenBmp(std::string(folder) + "/" + name);
    }
    const char* update = std::getenv("Q5_UPDATE_HOST_REFERENCES");
    if (update && std::string(update) == "1") {
        EXPECT_TRUE(q5::ui::SaveScreenBmp(reference));
        return false;
    }
    return true;
}

// name: the reference's file name ("<name>.bmp"); scratch: a folder for the
// shot; pngName: the PNG's name in Q5_E1_SCREENS.
inline void ExpectScreenAsReference(const std::string& scratch, const std::string& name, const std::string& pngName) {
    std::string shot, reference;
    if (!ShotAndReference(scratch, name, pngName, shot, reference))
        return;
    const std::vector<std::uint8_t> want = ReadAllBytes(reference);
    ASSERT_FALSE(want.empty()) << reference;
    EXPECT_EQ(ReadAllBytes(shot), want) << name;
}

// The same over the screen's rows above the bottom `ignored` ones (the main
// screen's status strip, whose seconds move on).
inline void ExpectScreenAsReferenceAbove(const std::string& scratch, const std::string& name,
                                         const std::string& pngName, int ignored) {
    std::string shot, reference;
    if (!ShotAndReference(scratch, name, pngName, shot, reference))
        return;
    q5::Raster got, want;
    ASSERT_TRUE(q5::ReadBmpFile(shot, got));
    ASSERT_TRUE(q5::ReadBmpFile(reference, want)) << reference;
    ASSERT_EQ(got.Width(), want.Width()) << name;
    ASSERT_EQ(got.Height(), want.Height()) << name;
    int differing = 0;
    for (int y = 0; y < got.Height() - ignored; ++y)
        differing += std::memcmp(got.Row(y), want.Row(y), std::size_t(got.Width()) * 4) != 0;
    EXPECT_EQ(differing, 0) << name << ": rows differ from the reference";
}

} // namespace q5test
