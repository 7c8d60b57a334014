// The key of the test caches of sessions that the stand-in records: what
// those sessions are made from, so that a cache is made again whenever any
// of it was built anew.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace vn4_test {

// What the stand-in's sessions are made from, as a key of the recorded
// ones: the stand-in (zentor-q5 and the zentor-q5-main it starts) and every
// shared library beside it (the engine, the windows, the DSP, the speech
// engine, the layer), each by name, size and modification time to the
// nanosecond. A library rebuilt alone gives a new key; a test program rebuilt
// does not. Empty when the stand-in is missing.
inline std::string SessionMakersKey(const std::string& bin) {
    std::map<std::string, std::string> makers;
    std::error_code e;
    for (const auto& entry : std::filesystem::directory_iterator(bin, e)) {
        const std::string name = entry.path().filename().string();
        const bool library =
            name.rfind("lib", 0) == 0 && (name.ends_with(".so") || name.find(".so.") != std::string::npos);
        if (name != "zentor-q5" && name != "zentor-q5-main" && !library)
            continue;
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        makers[name] = std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
                       std::to_string(st.st_mtim.tv_nsec);
    }
    if (!makers.count("zentor-q5"))
        return {};
    std::string key;
    for (const auto& [name, stamp] : makers)
        key += name + " " + stamp + "\n";
    return key;
}

// The same key as a short name for a folder or a stamp file.
inline std::string SessionMakersStamp(const std::string& bin) {
    const std::string key = SessionMakersKey(bin);
    return key.empty() ? std::string() : std::to_string(std::hash<std::string>{}(key));
}

} // namespace vn4_test
