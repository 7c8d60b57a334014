/*
 * Checks the folders and the storage card and words what is wrong for the user. The checking
 * functions return an empty string when they find nothing, and otherwise the first problem met, so
 * later checks can rely on the earlier ones.
 */
#include "HostStorage.h"

#include "CL.h"

#include <platform/codepage.h>
#include <platform/kernel.h>
#include <platform/paths.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace q5host {

CString ErrorText(DWORD code) {
    if (code == 0)
        return CString(u"no error code was given");
    std::u16string text = q5::ErrorMessageText(code);
    // System messages often end in a line break, which would split the sentence they are placed
    // in.
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' '))
        text.pop_back();
    return CString(text.c_str());
}

std::string FolderProblem(const std::string& what, const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return what + " " + path + " cannot be used: " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return what + " " + path + " is not a folder";
    // Creating files in a folder takes both write and search permission.
    if (::access(path.c_str(), W_OK | X_OK) != 0)
        return what + " " + path + " cannot be written: " + std::strerror(errno);
    return {};
}

std::string RootsProblem() {
    std::string why = FolderProblem("the runtime folder (Q5_RUNTIME_DIR)", q5::RuntimeDir());
    if (why.empty()) {
        // Made with its parents, as the desktop programs make it: a first
        // start in a fresh home has no ~/.local/share/zentor-q5 yet.
        const std::string registry = q5::RegistryRoot();
        std::error_code ec;
        // The error code is ignored because the check that follows reports a folder that could not
        // be made.
        std::filesystem::create_directories(registry, ec);
        why = FolderProblem("the registry folder (Q5_REGISTRY_ROOT)", registry);
    }
    return why;
}

std::string StorageProblem(const char16_t* card, int kbNeeded) {
    const std::string root = q5::InstrumentRoot();
    struct stat st;
    // A missing root passes here and shows up as a missing card below; only a root that exists as
    // something else is reported.
    if (::stat(root.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return "the instrument root (Q5_INSTRUMENT_ROOT) " + root + " is not a folder";
    const std::string path = q5::MapPath(std::u16string_view(card));
    if (::stat(path.c_str(), &st) != 0)
        return "the storage card is missing: " + path + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return "the storage card " + path + " is not a folder";
    if (!q5::IsStorageCard(path)) {
        const char* cards = std::getenv("Q5_CARDS");
        return "the folder " + path + " is no storage card: Q5_CARDS names " +
               (cards && *cards ? "only \"" + std::string(cards) + "\"" : std::string("no card"));
    }
    struct statvfs vfs;
    // The mount flag is asked as well as the access rights; if statvfs fails, the access check
    // alone decides.
    if (::access(path.c_str(), W_OK) != 0 || (::statvfs(path.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)))
        return "the storage card " + path + " is read-only";
    const CString name(card);
    int freeKB = 0;
    // Free space must exceed the need: with 500 KB needed, 500 free is refused and 501 passes. If
    // the space cannot be read, the card is not reported as full.
    if (CL::GetFreeSpaceOnDrive(&name, freeKB) && freeKB <= kbNeeded)
        return "the storage card " + path + " is full: " + std::to_string(freeKB) + " KB free, more than " +
               std::to_string(kbNeeded) + " KB needed";
    return {};
}

} // namespace q5host
