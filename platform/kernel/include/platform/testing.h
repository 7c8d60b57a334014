// Test support: fresh roots for every path the kernel layer maps.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace q5::test {

// Sets the time zone (TZ) for its lifetime, so that local times are known,
// then restores the zone before it.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone = "UTC") {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

// Points every root (instrument, drives A..Y, registry, runtime, cards) at a
// fresh temporary folder for its lifetime, then removes the folder and
// restores the environment. Not for use from several threads at once.
class TempRoots {
public:
    TempRoots();
    ~TempRoots();
    TempRoots(const TempRoots&) = delete;
    TempRoots& operator=(const TempRoots&) = delete;

    const std::string& Root() const { return m_root; }
    std::string Instrument() const { return m_root + "/instrument"; }
    // The folder of a drive A..Y (Z: is left as the whole Linux file system).
    std::string Drive(char letter) const;
    std::string Registry() const { return m_root + "/registry"; }
    std::string Runtime() const { return m_root + "/run"; }
    // Creates a storage card folder in the instrument root and returns it.
    std::string CreateCard(const std::string& name = "SD_CARD") const;

private:
    std::string m_root;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_saved; // name, (was set, value)
};

} // namespace q5::test
