// The host tests' whole-window reference pictures: the screen as BMP against
// its reference in the test data, byte for byte. Q5_UPDATE_HOST_REFERENCES=1
// rewrites the reference instead; Q5_E1_SCREENS=<folder> also writes the
// screen there as PNG and BMP to be looked at.
#pragma once

#include <platform/screen.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace q5test {

inline std::vector<std::uint8_t> ReadAllBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// name: the reference's file name ("<name>.bmp"); scratch: a folder for the
// shot; pngName: the PNG's name in Q5_E1_SCREENS.
inline void ExpectScreenAsReference(const std::string& scratch, const std::string& name, const std::string& pngName) {
    const std::string reference = std::string(Q5_TEST_DATA_DIR) + "/" + name;
    const std::string shot = scratch + "/" + name;
    ASSERT_TRUE(q5::ui::SaveScreenBmp(shot));
    if (const char* folder = std::getenv("Q5_E1_SCREENS")) {
        q5::ui::SaveScreenPng(std::string(folder) + "/" + pngName);
        q5::ui::SaveScreenBmp(std::string(folder) + "/" + name);
    }
    const char* update = std::getenv("Q5_UPDATE_HOST_REFERENCES");
    if (update && std::string(update) == "1") {
        EXPECT_TRUE(q5::ui::SaveScreenBmp(reference));
        return;
    }
    const std::vector<std::uint8_t> want = ReadAllBytes(reference);
    ASSERT_FALSE(want.empty()) << reference;
    EXPECT_EQ(ReadAllBytes(shot), want) << name;
}

} // namespace q5test
