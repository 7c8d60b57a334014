// Test support: a checksum of every entry below a folder, links not
// followed, to show that a user's files are unchanged byte for byte.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace q5::test {

// Relative path -> "file <size> <FNV-1a 64 of the bytes> <mode>",
// "folder <mode>" or "link -> <target>", for every entry below root.
inline std::map<std::string, std::string> TreeSums(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = fs::relative(path, root).generic_string();
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            out[name] = "gone";
            continue;
        }
        char mode[16];
        std::snprintf(mode, sizeof mode, "%o", unsigned(st.st_mode & 07777));
        if (S_ISLNK(st.st_mode)) {
            out[name] = "link -> " + fs::read_symlink(path, error).string();
        } else if (S_ISDIR(st.st_mode)) {
            out[name] = std::string("folder ") + mode;
        } else {
            std::uint64_t hash = 14695981039346656037ull;
            std::ifstream in(path, std::ios::binary);
            char buffer[4096];
            while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
                for (std::streamsize i = 0; i < in.gcount(); ++i)
                    hash = (hash ^ std::uint8_t(buffer[i])) * 1099511628211ull;
            char sum[64];
            std::snprintf(sum, sizeof sum, "file %lld %016llx %s", static_cast<long long>(st.st_size),
                          static_cast<unsigned long long>(hash), mode);
            out[name] = sum;
        }
    }
    return out;
}

} // namespace q5::test
