/*
 * Carries the Windows module, resource and version calls over to the Linux dynamic loader and an
 * in-memory table. An HMODULE here is a dlopen handle, and a null one stands for the running
 * program. Resources enter through RegisterResource, keyed by the load address of the module that
 * owns them, and FindResourceW and the file version calls read them back from the same list under
 * one mutex. An HRSRC is the address of a list entry, so entries must stay where they are.
 * BuildVersionResource writes the nested block layout that VerQueryValueW later walks, so the two
 * must change together.
 */
#include <platform/codepage.h>
#include <platform/module.h>
#include <platform/paths.h>
#include <platform/shlobj.h>

#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <list>
#include <mutex>
#include <unistd.h>
#include <vector>

#ifndef Q5_BUILD_BIN_DIR
#define Q5_BUILD_BIN_DIR ""
#endif

namespace q5 {

namespace {

// Empty when the link cannot be read. readlink adds no terminator, so the string is built from the
// returned length.
std::string ProgramPath() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

// A path without a slash gives the current folder, while a file directly under the root gives an
// empty string, which FindIn treats as no folder.
std::string Folder(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// "Ondrel.dll", "\Windows\ondrel.DLL" -> "libOndrel.so" (case kept).
std::string LibraryFileName(std::u16string name) {
    auto sep = name.find_last_of(u"\\/");
    if (sep != std::u16string::npos)
        name = name.substr(sep + 1);
    // The size test is strict, so a name that consists only of ".dll" keeps it and stem and suffix
    // are never both lost.
    if (name.size() > 4 && paths::EqualNoCase(name.substr(name.size() - 4), u".dll"))
        name.resize(name.size() - 4);
    return "lib" + ToUtf8(name) + ".so";
}

// The file of that name in dir, matched without regard to case; "" if none.
std::string FindIn(const std::string& dir, const std::string& file) {
    if (dir.empty())
        return {};
    std::string exact = dir + "/" + file;
    // The exact name is tried first, which spares the folder scan in the usual case and makes an
    // exact match win over one that differs in case.
    if (::access(exact.c_str(), R_OK) == 0)
        return exact;
    std::string found;
    if (DIR* d = ::opendir(dir.c_str())) {
        std::u16string wanted = FromUtf8(file);
        while (dirent* e = ::readdir(d))
            if (paths::EqualNoCase(FromUtf8(e->d_name), wanted)) {
                // With several names that differ only in case, the first one readdir delivers is
                // taken, and that order is up to the file system.
                found = dir + "/" + e->d_name;
                break;
            }
        ::closedir(d);
    }
    return found;
}

struct Resource {
    const void* base; // load address of the owning module
    std::u16string type, name; // "#n" for ids
    std::vector<BYTE> data;
};

// Guards g_resources. VersionOf does not take it itself, so its callers must hold it.
std::mutex g_resourcesLock;
std::list<Resource> g_resources; // stable addresses: HRSRC points at an entry

// Turns an id or a name into one comparable string: id 16 becomes "#16", and a text name is
// case-folded. Both registration and look-up go through here, so a plain == on keys ignores case.
// The text "#16" and the id 16 therefore name the same resource.
std::u16string ResourceKey(LPCWSTR r) {
    if (IS_INTRESOURCE(r))
    {
        std::u16string key(u"#");
        key += FromUtf8(std::to_string(reinterpret_cast<ULONG_PTR>(r)));
        return key;
    }
    std::u16string s(r);
    for (auto& c : s)
        c = paths::FoldCase(c);
    return s;
}

// Gives the loader's base address for a handle, to be compared with the dli_fbase stored by
// RegisterResource. Null means the handle could not be resolved.
const void* ModuleBase(HMODULE h) {
    if (!h)
        h = reinterpret_cast<HMODULE>(::dlopen(nullptr, RTLD_NOW));
    struct link_map* map = nullptr;
    if (::dlinfo(h, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return nullptr;
    return reinterpret_cast<const void*>(map->l_addr);
}

} // namespace

std::string ModulePath(HMODULE hModule) {
    if (!hModule)
        return ProgramPath();
    struct link_map* map = nullptr;
    if (::dlinfo(hModule, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return {};
    // The loader leaves the name of the main program empty, so its path has to come from /proc
    // instead.
    if (!map->l_name || !*map->l_name)
        return ProgramPath();
    char real[4096];
    return ::realpath(map->l_name, real) ? std::string(real) : std::string(map->l_name);
}

// Finds the owning module from any address inside it, so a module can register its resources
// without knowing its own handle. The bytes are copied, and the caller's buffer is not needed
// afterwards.
void RegisterResource(const void* codeAddress, LPCWSTR type, LPCWSTR name, const void* data, std::size_t size) {
    Dl_info info{};
    const void* base = ::dladdr(codeAddress, &info) ? info.dli_fbase : nullptr;
    const BYTE* bytes = static_cast<const BYTE*>(data);
    std::lock_guard<std::mutex> guard(g_resourcesLock);
    Resource r{base, ResourceKey(type), ResourceKey(name), std::vector<BYTE>(bytes, bytes + size)};
    for (auto& old : g_resources)
        if (old.base == r.base && old.type == r.type && old.name == r.name) {
            // A repeated registration replaces the bytes inside the existing entry, so an HRSRC
            // handed out earlier still refers to this resource. Data pointers taken from it before
            // do not follow the change.
            old.data = std::move(r.data);
            return;
        }
    g_resources.push_back(std::move(r));
}

namespace {

// One block of a version resource: header, key, value, then the children,
// each part starting on a 32-bit boundary.
struct VersionBlock {
    std::u16string key;
    std::vector<BYTE> value;
    WORD valueLength = 0; // in bytes for binary values, in characters for texts
    WORD type = 1;
    std::vector<VersionBlock> children;

    // Pads by the total size of the output, not by the size of this block. That works because the
    // root block starts at offset 0.
    void Pad(std::vector<BYTE>& out) const {
        while (out.size() % 4)
            out.push_back(0);
    }
    void Write(std::vector<BYTE>& out) const {
        Pad(out);
        std::size_t start = out.size();
        // Reserves the six header bytes, since the length is known only after the children have
        // been written.
        out.resize(start + 6);
        for (char16_t c : key) {
            out.push_back(BYTE(c & 0xFF));
            out.push_back(BYTE(c >> 8));
        }
        out.push_back(0);
        out.push_back(0);
        Pad(out);
        out.insert(out.end(), value.begin(), value.end());
        for (const auto& child : children)
            child.Write(out);
        // Counts from the header to the end of the last child, without the padding in front of the
        // block. The "Translation" block has 6 header bytes, 22 for the key and 2 for its
        // terminator, is padded from 30 to 32, and ends with a 4-byte value at length 36.
        WORD length = WORD(out.size() - start);
        WORD header[3] = {length, valueLength, type};
        // Addressed through the index because the vector may have moved its storage while growing.
        std::memcpy(&out[start], header, sizeof header);
    }
};

// Packs up to four numbers into two DWORDs: "5.1.2600.7" gives ms 0x00050001 and ls 0x0A280007.
// Dots and commas both separate, other characters are skipped, so "5, 1, 2600, 7" gives the same.
// Absent parts stay 0, a fifth is ignored, and each part keeps only its low 16 bits.
void VersionNumbers(const std::u16string& text, DWORD& ms, DWORD& ls) {
    unsigned part[4] = {0, 0, 0, 0};
    std::size_t i = 0;
    for (char16_t c : text) {
        if (c == u'.' || c == u',') {
            if (++i == 4)
                break;
        } else if (c >= u'0' && c <= u'9') {
            part[i] = part[i] * 10 + unsigned(c - u'0');
        }
    }
    ms = (DWORD(part[0] & 0xFFFF) << 16) | (part[1] & 0xFFFF);
    ls = (DWORD(part[2] & 0xFFFF) << 16) | (part[3] & 0xFFFF);
}

} // namespace

std::vector<BYTE> BuildVersionResource(const std::vector<std::pair<std::u16string, std::u16string>>& strings,
                                       bool isLibrary) {
    // Slots 2 and 3 receive the file version and slots 4 and 5 the product version from the
    // strings below; they stay 0 if those keys are absent.
    DWORD fixed[13] = {0xFEEF04BDu, 0x00010000u, 0, 0, 0, 0, 0x3F, 0, 0x00040004u, isLibrary ? 2u : 1u, 0, 0, 0};
    for (const auto& [key, text] : strings) {
        if (key == u"FileVersion")
            VersionNumbers(text, fixed[2], fixed[3]);
        else if (key == u"ProductVersion")
            VersionNumbers(text, fixed[4], fixed[5]);
    }
    VersionBlock root{u"VS_VERSION_INFO", std::vector<BYTE>(sizeof fixed), WORD(sizeof fixed), 0, {}};
    std::memcpy(root.value.data(), fixed, sizeof fixed);

    VersionBlock table{u"041904B0", {}, 0, 1, {}};
    for (const auto& [key, text] : strings) {
        // The length of a text counts characters including the terminator, so "1.0" is stored as 4
        // although it takes 8 bytes.
        VersionBlock s{key, {}, WORD(text.size() + 1), 1, {}};
        for (char16_t c : text) {
            s.value.push_back(BYTE(c & 0xFF));
            s.value.push_back(BYTE(c >> 8));
        }
        s.value.push_back(0);
        s.value.push_back(0);
        table.children.push_back(std::move(s));
    }
    root.children.push_back(VersionBlock{u"StringFileInfo", {}, 0, 1, {table}});
    // Read as little-endian words these bytes are 0x0419 and 0x04B0, the same digits as the key of
    // the string table above. Callers build the path to the strings from this pair, so both must
    // be changed together.
    VersionBlock translation{u"Translation", {0x19, 0x04, 0xB0, 0x04}, 4, 0, {}};
    root.children.push_back(VersionBlock{u"VarFileInfo", {}, 0, 1, {translation}});
    std::vector<BYTE> out;
    root.Write(out);
    return out;
}

} // namespace q5

using namespace q5;

// Any folder in the given name is dropped; only the program's own folder and then the build folder
// are searched. The first folder that holds the file decides: if loading fails there, the second
// is not tried.
HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
    if (!lpLibFileName || !*lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string file = LibraryFileName(lpLibFileName);
    for (const std::string& dir : {Folder(ProgramPath()), std::string(Q5_BUILD_BIN_DIR)}) {
        std::string path = FindIn(dir, file);
        if (path.empty())
            continue;
        if (void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            SetLastError(ERROR_SUCCESS);
            return reinterpret_cast<HMODULE>(h);
        }
        SetLastError(ERROR_BAD_EXE_FORMAT); // there, but cannot be loaded
        return nullptr;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE hLibModule) {
    if (!hLibModule || ::dlclose(hLibModule) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    // Look-up by ordinal has no counterpart in dlsym, so an id in place of a name is reported as a
    // missing procedure.
    if (!hModule || !lpProcName || IS_INTRESOURCE(lpProcName)) {
        SetLastError(hModule ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ::dlerror();
    void* sym = ::dlsym(hModule, lpProcName);
    if (!sym) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

FARPROC GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName) {
    // Ids must be turned away before the conversion, which would otherwise read the small number
    // as a pointer to text.
    if (!lpProcName || IS_INTRESOURCE(lpProcName)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return GetProcAddress(hModule, ToUtf8(lpProcName).c_str());
}

// A null name yields the handle of the program itself. Otherwise the search follows the same
// folders as LoadLibraryW, but goes on to the next one when the file found is not loaded.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
    if (!lpModuleName)
        return reinterpret_cast<HMODULE>(::dlopen(nullptr, RTLD_NOW));
    std::string file = LibraryFileName(lpModuleName);
    for (const std::string& dir : {Folder(ProgramPath()), std::string(Q5_BUILD_BIN_DIR)}) {
        std::string path = FindIn(dir, file);
        if (path.empty())
            continue;
        // Only a library that is already loaded; the extra reference is given back.
        if (void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            ::dlclose(h);
            return reinterpret_cast<HMODULE>(h);
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    std::string path = ModulePath(hModule);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::u16string windows = UnmapPath(path);
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A short buffer gets a terminated prefix and the return value equals nSize: with nSize 4,
    // three characters and the terminator are written and 4 is returned. A full copy returns the
    // length without the terminator, which is always below nSize.
    if (windows.size() + 1 > nSize) {
        std::copy(windows.begin(), windows.begin() + (nSize - 1), lpFilename);
        lpFilename[nSize - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    std::copy(windows.begin(), windows.end(), lpFilename);
    lpFilename[windows.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return DWORD(windows.size());
}

HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
    if (!lpName || !lpType) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const void* base = ModuleBase(hModule);
    std::u16string type = ResourceKey(lpType), name = ResourceKey(lpName);
    std::lock_guard<std::mutex> guard(g_resourcesLock);
    const Resource* any = nullptr;
    for (const auto& r : g_resources) {
        if (r.type != type || r.name != name)
            continue;
        // An entry of the requested module ends the search at once, even if a match from another
        // module came earlier in the list.
        if (r.base == base)
            return reinterpret_cast<HRSRC>(const_cast<Resource*>(&r));
        if (!any)
            any = &r;
    }
    // Resources are few and their ids distinct in practice: one registered by
    // another module is better than none.
    if (any)
        return reinterpret_cast<HRSRC>(const_cast<Resource*>(any));
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC hResInfo) {
    if (!hResInfo) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Hands out the stored bytes themselves, not a copy, so the caller must not free them.
    return reinterpret_cast<Resource*>(hResInfo)->data.data();
}

LPVOID LockResource(HGLOBAL hResData) { return hResData; }

DWORD SizeofResource(HMODULE, HRSRC hResInfo) {
    return hResInfo ? DWORD(reinterpret_cast<Resource*>(hResInfo)->data.size()) : 0;
}

// Nothing is released because the table keeps the bytes. For this call FALSE is the Windows value
// for success.
BOOL FreeResource(HGLOBAL) { return FALSE; }

namespace {

// The version resource of the module file at a Linux path (see module.h).
const Resource* VersionOf(const std::string& path) {
    const void* base = nullptr;
    char real[4096];
    std::string wanted = ::realpath(path.c_str(), real) ? std::string(real) : path;
    if (wanted == ProgramPath()) {
        base = ModuleBase(nullptr);
    } else {
        // dl_iterate_phdr takes a plain function pointer, so the lambda cannot capture and its
        // state travels through this struct.
        struct Search {
            const std::string* wanted;
            const void* base;
        } search{&wanted, nullptr};
        ::dl_iterate_phdr(
            [](struct dl_phdr_info* info, std::size_t, void* data) {
                auto* s = static_cast<Search*>(data);
                char r[4096];
                // Both sides are compared as resolved paths, so symbolic links to a library still
                // match. Returning 1 stops the iteration.
                if (info->dlpi_name && *info->dlpi_name && ::realpath(info->dlpi_name, r) && *s->wanted == r) {
                    s->base = reinterpret_cast<const void*>(info->dlpi_addr);
                    return 1;
                }
                return 0;
            },
            &search);
        base = search.base;
    }
    const Resource* any = nullptr;
    for (const auto& r : g_resources) {
        if (r.type != u"#16" || r.name != u"#1")
            continue;
        if (base && r.base == base)
            return &r;
        if (!any)
            any = &r;
    }
    return any;
}

} // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
    if (lpdwHandle)
        *lpdwHandle = 0;
    // MapPath can take the lock on the path roots while this one is held, so path code must not
    // call back into the resource functions.
    std::lock_guard<std::mutex> guard(g_resourcesLock);
    const Resource* r = VersionOf(MapPath(lptstrFilename));
    if (!r) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    return DWORD(r->data.size());
}

BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
    std::lock_guard<std::mutex> guard(g_resourcesLock);
    const Resource* r = VersionOf(MapPath(lptstrFilename));
    if (!r || !lpData) {
        SetLastError(r ? ERROR_INVALID_PARAMETER : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    // Copies no more than dwLen bytes; a smaller buffer receives only the beginning of the block
    // and the call still returns TRUE.
    std::memcpy(lpData, r->data.data(), std::min<std::size_t>(dwLen, r->data.size()));
    return TRUE;
}

// Walks the block one path component at a time, from the root to the child whose key matches
// without regard to case. A lone "\" has no components and yields the root's value. The block
// carries its own length, so pBlock must hold all of it, and the returned pointer lies inside it
// and lives only as long.
BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
    if (!pBlock || !lpSubBlock || !lplpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const BYTE* data = static_cast<const BYTE*>(pBlock);
    auto word = [&](std::size_t at) { return WORD(data[at] | (data[at + 1] << 8)); };
    auto align = [](std::size_t v) { return (v + 3) & ~std::size_t(3); };
    // The block at offset o: its key, where its value lies, and where its children begin.
    struct Block {
        std::size_t start, end, value, valueBytes, children;
        std::u16string key;
    };
    auto read = [&](std::size_t o) {
        Block b{o, o + word(o), 0, 0, 0, {}};
        std::size_t k = o + 6;
        while (k + 1 < b.end && word(k) != 0) {
            b.key += char16_t(word(k));
            k += 2;
        }
        b.value = align(k + 2);
        // Texts store their length in characters, binary values in bytes, hence the doubling for
        // type 1.
        b.valueBytes = word(o + 4) == 1 ? std::size_t(word(o + 2)) * 2 : word(o + 2);
        b.children = align(b.value + b.valueBytes);
        return b;
    };
    const std::size_t total = word(0);
    Block current = read(0);
    std::u16string path(lpSubBlock);
    std::size_t pos = 0;
    while (pos < path.size()) {
        std::size_t next = path.find(u'\\', pos);
        if (next == std::u16string::npos)
            next = path.size();
        std::u16string part = path.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty())
            continue;
        bool found = false;
        // A child shorter than its own header ends the scan; a length of 0 would otherwise keep
        // the loop on the same offset.
        for (std::size_t o = current.children; o + 6 <= std::min(current.end, total) && word(o) >= 6;) {
            Block child = read(o);
            if (paths::EqualNoCase(child.key, part)) {
                current = child;
                found = true;
                break;
            }
            o = align(child.end);
        }
        if (!found) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            return FALSE;
        }
    }
    *lplpBuffer = const_cast<BYTE*>(data + current.value);
    // Passes on the length as stored: characters with the terminator for a text, bytes for a
    // binary value.
    if (puLen)
        *puLen = UINT(word(current.start + 2));
    // A block that only groups others, such as StringFileInfo, is found but has no value, so the
    // result is FALSE.
    return current.valueBytes > 0 ? TRUE : FALSE;
}

BOOL SHGetSpecialFolderPathW(HWND, LPWSTR lpszPath, int csidl, BOOL) {
    if (!lpszPath)
        return FALSE;
    lpszPath[0] = u'\0';
    if (csidl != CSIDL_PROGRAM_FILES) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The path has 16 characters, so the caller's buffer must hold at least 17. copy writes no
    // terminator, hence the separate one.
    constexpr std::u16string_view folder = u"C:\\Program Files";
    folder.copy(lpszPath, folder.size());
    lpszPath[folder.size()] = u'\0';
    return TRUE;
}
