#include "files_internal.h"

#include <platform/codepage.h>
#include <platform/paths.h>

#include <cerrno>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace q5 {

namespace {

struct Roots {
    std::string instrument;
    std::string drives[26];
    std::string registry;
    std::string runtime;
    std::vector<std::u16string> cards;
};

std::mutex g_pathsLock;
bool g_loaded = false;
Roots g_roots;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string DataHome() {
    std::string home = Env("HOME");
    if (home.empty())
        home = "/tmp";
    return home + "/.local/share/zentor-q5";
}

std::string StripSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

void LoadLocked() {
    if (g_loaded)
        return;
    Roots r;
    std::string base = DataHome();
    r.instrument = Env("Q5_INSTRUMENT_ROOT");
    if (r.instrument.empty())
        r.instrument = base + "/instrument";
    for (int i = 0; i < 26; ++i) {
        std::string name = std::string("Q5_DRIVE_") + char('A' + i);
        r.drives[i] = Env(name.c_str());
        if (r.drives[i].empty())
            r.drives[i] = i == 25 ? "/" : base + "/drives/" + char('a' + i); // Z: is all of Linux
    }
    r.registry = Env("Q5_REGISTRY_ROOT");
    if (r.registry.empty())
        r.registry = base + "/registry";
    r.runtime = Env("Q5_RUNTIME_DIR");
    if (r.runtime.empty()) {
        std::string xdg = Env("XDG_RUNTIME_DIR");
        r.runtime = xdg.empty() ? "/tmp/zentor-q5-" + std::to_string(getuid()) : xdg + "/zentor-q5";
    }
    std::string cards = Env("Q5_CARDS");
    if (!std::getenv("Q5_CARDS"))
        cards = "SD_CARD";
    std::size_t start = 0;
    while (start <= cards.size()) {
        std::size_t comma = cards.find(',', start);
        if (comma == std::string::npos)
            comma = cards.size();
        std::string one = cards.substr(start, comma - start);
        while (!one.empty() && one.front() == ' ')
            one.erase(0, 1);
        while (!one.empty() && one.back() == ' ')
            one.pop_back();
        if (!one.empty())
            r.cards.push_back(FromUtf8(one));
        start = comma + 1;
    }
    r.instrument = StripSlash(r.instrument);
    for (auto& d : r.drives)
        d = StripSlash(d);
    r.registry = StripSlash(r.registry);
    r.runtime = StripSlash(r.runtime);
    g_roots = std::move(r);
    g_loaded = true;
}

Roots GetRoots() {
    std::lock_guard<std::mutex> guard(g_pathsLock);
    LoadLocked();
    return g_roots;
}

// One root under the lock, without copying the others.
template <typename F>
auto WithRoots(F f) {
    std::lock_guard<std::mutex> guard(g_pathsLock);
    LoadLocked();
    return f(static_cast<const Roots&>(g_roots));
}

void MakeFolders(const std::string& path, mode_t mode) {
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (!partial.empty())
            ::mkdir(partial.c_str(), mode);
    }
}

bool Exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

std::u16string Folded(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded)
        c = paths::FoldCase(c);
    return folded;
}

// Calls each(name) for every entry of the folder; false when it cannot be
// read. Reads the entries straight from the descriptor: opendir() would add
// a needless fstat() to every look-up.
template <typename Each>
bool EachEntry(const std::string& dir, Each each) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    alignas(dirent64) char buf[32768];
    bool more = true;
    while (more) {
        ssize_t n = ::getdents64(fd, buf, sizeof(buf));
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n && more;) {
            const auto* e = reinterpret_cast<const dirent64*>(buf + at);
            more = each(e->d_name);
            at += e->d_reclen;
        }
    }
    ::close(fd);
    return true;
}

thread_local FolderNameIndex* t_folderIndex = nullptr;

} // namespace

struct FolderNameIndex::Names {
    std::string folder;
    // Folded name -> the name as it stands (the first of names that fold alike).
    std::unordered_map<std::u16string, std::string> names;
};

FolderNameIndex::FolderNameIndex(const std::string& linuxFolder)
    : m_names(new Names{StripSlash(linuxFolder), {}}), m_outer(t_folderIndex) {
    EachEntry(m_names->folder, [this](const char* name) {
        m_names->names.emplace(Folded(FromUtf8(name)), name);
        return true;
    });
    t_folderIndex = this;
}

FolderNameIndex::~FolderNameIndex() {
    t_folderIndex = m_outer;
    delete m_names;
}

namespace {

// The index of dir on this thread, if one serves it.
FolderNameIndex::Names* IndexOf(const std::string& dir) {
    FolderNameIndex::Names* names = t_folderIndex ? t_folderIndex->Serves() : nullptr;
    return names && names->folder == StripSlash(dir) ? names : nullptr;
}

// The entry of folder dir whose name equals name without regard to case.
bool FindNoCase(const std::string& dir, const std::u16string& name, std::string& found) {
    if (FolderNameIndex::Names* index = IndexOf(dir)) {
        // A name looked up is kept as it is written: it stands so once made,
        // and a mapping gives it so while it is missing.
        const auto hit = index->names.try_emplace(Folded(name), ToUtf8(name)).first;
        found = hit->second;
        return true;
    }
    bool ok = false;
    EachEntry(dir, [&](const char* entry) {
        if (paths::EqualNoCase(FromUtf8(entry), name)) {
            found = entry;
            ok = true;
        }
        return !ok;
    });
    return ok;
}

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty())
        return name;
    if (dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }

} // namespace

void ReloadRoots() {
    std::lock_guard<std::mutex> guard(g_pathsLock);
    g_loaded = false;
    LoadLocked();
}

std::string InstrumentRoot() {
    return WithRoots([](const Roots& r) { return r.instrument; });
}

std::string DriveRoot(char16_t letter) {
    char16_t up = (letter >= u'a' && letter <= u'z') ? char16_t(letter - 32) : letter;
    if (up < u'A' || up > u'Z')
        return {};
    return WithRoots([up](const Roots& r) { return r.drives[up - u'A']; });
}

std::string RegistryRoot() {
    return WithRoots([](const Roots& r) { return r.registry; });
}

std::string RuntimeDir() {
    std::string dir = WithRoots([](const Roots& r) { return r.runtime; });
    MakeFolders(dir, 0700);
    return dir;
}

std::string MapPath(LPCWSTR path) { return MapPath(std::u16string_view(path ? path : u"")); }

std::string MapPath(std::u16string_view path) { return MapPath(path, nullptr); }

namespace {

// A Windows path split into its root's Linux folder and its components, with
// "." and ".." resolved without leaving the root.
struct SplitPath {
    std::string root;
    std::vector<std::u16string> parts;
    std::size_t fixedParts = 0; // leading ".." of a relative path stay as they are
};

SplitPath SplitWindowsPath(std::u16string_view path) {
    SplitPath split;
    std::string& root = split.root;
    std::vector<std::u16string>& parts = split.parts;
    std::size_t& fixedParts = split.fixedParts;
    std::size_t pos = 0;
    if (path.size() >= 2 && path[1] == u':' && !(root = DriveRoot(path[0])).empty()) {
        pos = 2;
    } else if (!path.empty() && IsSep(path[0])) {
        root = InstrumentRoot();
    }
    while (pos <= path.size()) {
        std::size_t end = pos;
        while (end < path.size() && !IsSep(path[end]))
            ++end;
        std::u16string part(path.substr(pos, end - pos));
        if (part.empty() || part == u".") {
        } else if (part == u"..") {
            if (parts.size() > fixedParts)
                parts.pop_back();
            else if (root.empty()) {
                parts.push_back(part);
                ++fixedParts;
            }
        } else {
            parts.push_back(part);
        }
        pos = end + 1;
    }
    return split;
}

// Appends name to dir as Join does, in place.
void AppendPart(std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    dir += name;
}

// The root joined with the first count components as they stand.
std::string JoinExactParts(const std::string& root, const std::vector<std::string>& exact, std::size_t count) {
    std::string p = root;
    for (std::size_t i = 0; i < count; ++i)
        AppendPart(p, exact[i]);
    return p;
}

std::vector<std::string> ExactParts(const SplitPath& split) {
    std::vector<std::string> exact(split.parts.size());
    for (std::size_t i = 0; i < split.parts.size(); ++i)
        exact[i] = ToUtf8(split.parts[i]);
    return exact;
}

} // namespace

std::string MapPathAsWritten(std::u16string_view path) {
    const SplitPath split = SplitWindowsPath(path);
    if (split.parts.size() <= split.fixedParts)
        return std::string();
    std::string p = split.root;
    for (const std::u16string& part : split.parts)
        AppendPart(p, ToUtf8(part));
    return p;
}

std::string MapPath(std::u16string_view path, PathProbe* probe) {
    if (probe)
        probe->known = false;
    const SplitPath split = SplitWindowsPath(path);
    const std::string& root = split.root;
    const std::vector<std::u16string>& parts = split.parts;
    const std::size_t fixedParts = split.fixedParts;

    // Most paths exist with their exact case: then every prefix does too and
    // each component is taken as it stands, so one lstat answers for all.
    // Otherwise the parent is tried the same way (a file about to be made),
    // and only the rest is looked up component by component.
    const std::vector<std::string> exact = ExactParts(split);
    auto joined = [&](std::size_t count) { return JoinExactParts(root, exact, count); };
    const std::size_t checked = parts.size() > fixedParts ? parts.size() - fixedParts : 0;
    bool fullMissing = false; // the whole path as written is known not to exist
    if (checked > 0) {
        std::string full = joined(parts.size());
        struct stat st;
        if (::lstat(full.c_str(), &st) == 0) {
            if (probe && !S_ISLNK(st.st_mode)) {
                probe->known = true;
                probe->exists = true;
                probe->st = st;
            }
            return full;
        }
        fullMissing = errno == ENOENT;
    }
    std::size_t start = 0; // components known to exist with their exact case
    if (checked > 1 && Exists(joined(parts.size() - 1)))
        start = parts.size() - 1; // then the root exists as well
    else if (!root.empty() && !Exists(root))
        MakeFolders(root, 0755);

    std::string result = joined(start);
    bool missing = false; // once a component is missing, the rest cannot exist
    for (std::size_t i = start; i < parts.size(); ++i) {
        std::string candidate = Join(result, exact[i]);
        // The last component under an existing parent was looked at above.
        const bool lastUnderParent = fullMissing && start > 0 && i + 1 == parts.size();
        if (!missing && i >= fixedParts && (lastUnderParent || !Exists(candidate))) {
            std::string found;
            if (FindNoCase(result, parts[i], found)) {
                candidate = Join(result, found);
            } else {
                missing = true;
                if (probe && lastUnderParent) {
                    probe->known = true;
                    probe->exists = false;
                }
            }
        }
        result = candidate;
    }
    if (result.empty())
        result = root.empty() ? "." : root;
    return result;
}

std::u16string UnmapPath(const std::string& linuxPath) {
    Roots r = GetRoots();
    auto under = [&](const std::string& root) {
        if (root == "/")
            return !linuxPath.empty() && linuxPath[0] == '/';
        return linuxPath == root || (linuxPath.size() > root.size() && linuxPath.compare(0, root.size(), root) == 0 &&
                                     linuxPath[root.size()] == '/');
    };
    std::size_t best = 0;
    std::u16string prefix;
    if (under(r.instrument)) {
        best = r.instrument.size();
        prefix = u"";
    }
    bool found = best > 0;
    for (int i = 0; i < 26; ++i) {
        if ((!found || r.drives[i].size() > best) && under(r.drives[i])) {
            found = true;
            best = r.drives[i] == "/" ? 0 : r.drives[i].size();
            prefix = std::u16string(1, char16_t(u'A' + i)) + u":";
        }
    }
    if (!found)
        return FromUtf8(linuxPath);
    std::u16string rest = FromUtf8(linuxPath.substr(best));
    for (auto& c : rest)
        if (c == u'/')
            c = u'\\';
    if (rest.empty())
        rest.push_back(u'\\');
    std::u16string path(prefix);
    path += rest;
    return path;
}

bool IsStorageCard(const std::string& linuxPath) {
    std::string p = StripSlash(linuxPath);
    return WithRoots([&p](const Roots& r) {
        if (p.size() <= r.instrument.size() + 1 || p.compare(0, r.instrument.size(), r.instrument) != 0 ||
            p[r.instrument.size()] != '/')
            return false;
        std::string name = p.substr(r.instrument.size() + 1);
        if (name.find('/') != std::string::npos)
            return false;
        std::u16string wide = FromUtf8(name);
        for (const auto& card : r.cards)
            if (paths::EqualNoCase(card, wide))
                return true;
        return false;
    });
}

namespace paths {

char16_t FoldCase(char16_t c) {
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return char16_t(c + 32);
    if (c >= 0x0410 && c <= 0x042F) // А..Я
        return char16_t(c + 32);
    if (c >= 0x0400 && c <= 0x040F) // Ѐ..Џ (Ё, Є, Ї, Ў ...)
        return char16_t(c + 80);
    if (((c >= 0x0460 && c <= 0x0481) || (c >= 0x048A && c <= 0x04BF) || (c >= 0x04D0 && c <= 0x04FF)) &&
        (c & 1) == 0)
        return char16_t(c + 1); // paired Cyrillic letters: even upper, odd lower
    return c;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

namespace {
bool Match(std::u16string_view p, std::u16string_view n) {
    // Iterative match with back-tracking to the last '*'.
    std::size_t pi = 0, ni = 0, star = std::u16string_view::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == u'?' || (p[pi] != u'*' && FoldCase(p[pi]) == FoldCase(n[ni])))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == u'*') {
            star = pi++;
            mark = ni;
        } else if (star != std::u16string_view::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == u'*')
        ++pi;
    return pi == p.size();
}
} // namespace

bool MatchWildcard(std::u16string_view pattern, std::u16string_view name) {
    if (Match(pattern, name))
        return true;
    // "name.*" also matches "name", and "*.*" every name.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*" &&
        name.find(u'.') == std::u16string_view::npos)
        return Match(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

} // namespace paths

} // namespace q5
