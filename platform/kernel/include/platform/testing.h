// Test support: fresh roots for every path the kernel layer maps.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace q5::test {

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
