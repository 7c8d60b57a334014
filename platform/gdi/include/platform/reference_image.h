// Tests: compares a screen shot with a reference image (PNG) of the test
// program's data folder (Q5_TEST_DATA_DIR). Q5_UPDATE_REFERENCE=1 rewrites
// the reference; Q5_WRITE_PNG=<folder> also writes the shot there, for
// looking at it.
#pragma once

#include <platform/raster.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace q5::test {

inline void ExpectLikeReference(const q5::Raster& shot, const std::string& name) {
    const std::string reference = std::string(Q5_TEST_DATA_DIR) + "/" + name + ".png";
    if (const char* dir = std::getenv("Q5_WRITE_PNG"))
        q5::WritePngFile(shot, std::string(dir) + "/" + name + ".png");
    if (std::getenv("Q5_UPDATE_REFERENCE")) {
        ASSERT_TRUE(q5::WritePngFile(shot, reference));
        return;
    }
    std::vector<std::uint8_t> bytes;
    FILE* f = std::fopen(reference.c_str(), "rb");
    ASSERT_NE(f, nullptr) << reference << " is missing: run with Q5_UPDATE_REFERENCE=1";
    std::uint8_t buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    q5::Raster expected;
    ASSERT_TRUE(q5::ReadPng(bytes, expected));
    ASSERT_EQ(expected.Width(), shot.Width());
    ASSERT_EQ(expected.Height(), shot.Height());
    int differing = 0;
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x)
            differing += expected.Get(x, y) != shot.Get(x, y);
    EXPECT_EQ(differing, 0) << name << ": pixels differ from the reference";
}

} // namespace q5::test
