#include <platform/paths.h>
#include <platform/testing.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace q5::test {

namespace {
const char* const kFixed[] = {"Q5_INSTRUMENT_ROOT", "Q5_REGISTRY_ROOT", "Q5_RUNTIME_DIR", "Q5_CARDS"};
}

TempRoots::TempRoots() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/q5-roots-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        throw std::runtime_error("TempRoots: mkdtemp failed");
    m_root = buf.data();

    auto set = [this](const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        m_saved.push_back({name, {old != nullptr, old ? old : ""}});
        ::setenv(name.c_str(), value.c_str(), 1);
    };
    set(kFixed[0], Instrument());
    set(kFixed[1], Registry());
    set(kFixed[2], Runtime());
    set(kFixed[3], "SD_CARD");
    for (char c = 'A'; c <= 'Y'; ++c)
        set(std::string("Q5_DRIVE_") + c, Drive(c));
    // Z: stays the whole Linux file system, where programs outside the roots lie.
    const char* z = std::getenv("Q5_DRIVE_Z");
    m_saved.push_back({"Q5_DRIVE_Z", {z != nullptr, z ? z : ""}});
    ::unsetenv("Q5_DRIVE_Z");
    std::filesystem::create_directories(Instrument());
    std::filesystem::create_directories(Drive('C'));
    std::filesystem::create_directories(Registry());
    std::filesystem::create_directories(Runtime());
    ReloadRoots();
}

TempRoots::~TempRoots() {
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->second.first)
            ::setenv(it->first.c_str(), it->second.second.c_str(), 1);
        else
            ::unsetenv(it->first.c_str());
    }
    ReloadRoots();
    std::error_code ec;
    // Read-only files and folders made by a test must not stop the clean-up.
    for (auto& e : std::filesystem::recursive_directory_iterator(m_root, ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_root, ec);
}

std::string TempRoots::Drive(char letter) const {
    char lower = (letter >= 'A' && letter <= 'Z') ? char(letter + 32) : letter;
    return m_root + "/drives/" + lower;
}

std::string TempRoots::CreateCard(const std::string& name) const {
    std::string path = Instrument() + "/" + name;
    std::filesystem::create_directories(path);
    return path;
}

} // namespace q5::test
