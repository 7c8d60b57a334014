// The help set of the source tree and whole files, for the help tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The help set as the source tree holds it (tests/data is beside it).
inline const std::filesystem::path kHelpContent =
    std::filesystem::path(Q5_TEST_DATA_DIR).parent_path().parent_path() / "content";

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
