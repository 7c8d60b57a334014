// A screen of the stand-in compared with its reference picture in the test
// data folder: the whole headless screen as BMP, byte for byte.
// Q5_UPDATE_HOST_REFERENCES=1 rewrites the reference instead, and
// Q5_E1_SCREENS=<folder> also writes the screen there as PNG to look at.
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

inline std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// `scratch` is a folder of the test's own for the screen's copy.
inline void CompareScreenWithReference(const std::string& name, const std::string& scratch) {
    const std::string shot = scratch + "/" + name + ".bmp";
    const std::string reference = std::string(Q5_TEST_DATA_DIR) + "/" + name + ".bmp";
    ASSERT_TRUE(q5::ui::SaveScreenBmp(shot));
    if (const char* folder = std::getenv("Q5_E1_SCREENS"))
        q5::ui::SaveScreenPng(std::string(folder) + "/" + name + ".png");
    const char* update = std::getenv("Q5_UPDATE_HOST_REFERENCES");
    if (update && std::string(update) == "1") {
        EXPECT_TRUE(q5::ui::SaveScreenBmp(reference));
        return;
    }
    const std::vector<std::uint8_t> want = ReadFileBytes(reference);
    ASSERT_FALSE(want.empty()) << reference;
    EXPECT_TRUE(ReadFileBytes(shot) == want) << name << ": the screen differs from its reference";
}

} // namespace q5test
