// Fuzzes the remote API's listing and look-ups over a device folder that the
// input builds: files, folders, FIFOs and links (to ".", "..", out of the
// device, to a sibling whose name begins with the device's, to a device
// node), then remote paths and patterns spelled by the input. Every call
// returns; a listing shows only the regular files and real folders of the
// device, with their sizes; nothing outside the device is listed, probed
// or read.
#include <platform/codepage.h>
#include <platform/module.h>
#include <platform/rapi.h>
#include <platform/sync.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Names and bytes outside the device; the input's names and file bytes never
// hold '#', so reading the secret can only mean reading outside.
constexpr const char* kSecretName = "se#cret";
constexpr const char* kSecretBytes = "OUTSIDE#SECRET";

struct Api {
    PFN_CeRapiInitEx init = nullptr;
    PFN_CeFindFirstFile findFirst = nullptr;
    PFN_CeFindNextFile findNext = nullptr;
    PFN_CeFindClose findClose = nullptr;
    PFN_CeGetFileAttributes attributes = nullptr;
    PFN_CeCreateFile create = nullptr;
    PFN_CeReadFile read = nullptr;
    PFN_CeCloseHandle close = nullptr;
    std::string base, device, outside, sibling;
};

template <class F> void Bind(HMODULE lib, F& f, const char* name) {
    f = reinterpret_cast<F>(::GetProcAddress(lib, name));
    if (!f)
        __builtin_trap();
}

Api& Library() {
    static Api api = [] {
        Api a;
        char pattern[] = "/tmp/q5-fuzz-rapi-XXXXXX";
        if (!::mkdtemp(pattern))
            __builtin_trap();
        a.base = pattern;
        a.device = a.base + "/device";
        a.outside = a.base + "/outside";
        a.sibling = a.base + "/devicex";
        for (const std::string& folder : {a.outside, a.sibling}) {
            fs::create_directories(folder);
            std::ofstream(folder + "/" + kSecretName, std::ios::binary) << kSecretBytes;
        }
        fs::create_directories(a.device);
        ::setenv("Q5_RAPI_ROOT", a.device.c_str(), 1);
        HMODULE lib = ::LoadLibraryW(u"rapi.dll");
        if (!lib)
            __builtin_trap();
        Bind(lib, a.init, "CeRapiInitEx");
        Bind(lib, a.findFirst, "CeFindFirstFile");
        Bind(lib, a.findNext, "CeFindNextFile");
        Bind(lib, a.findClose, "CeFindClose");
        Bind(lib, a.attributes, "CeGetFileAttributes");
        Bind(lib, a.create, "CeCreateFile");
        Bind(lib, a.read, "CeReadFile");
        Bind(lib, a.close, "CeCloseHandle");
        RAPIINIT ri{sizeof(RAPIINIT), 0, 0};
        if (a.init(&ri) != S_OK || ::WaitForSingleObject(RapiInitEvent(ri), 0) != WAIT_OBJECT_0)
            __builtin_trap();
        return a;
    }();
    return api;
}

// Reads the input front to back; zeros past its end.
struct Reader {
    const std::uint8_t* data;
    std::size_t size, at = 0;
    bool More() const { return at < size; }
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::string Bytes(std::size_t n) {
        n = std::min(n, size - std::min(at, size));
        std::string s(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return s;
    }
};

// A Linux file name from input bytes: no separator, no NUL, no '#'.
std::string Name(Reader& in) {
    std::string s = in.Bytes(in.Byte() % 12 + 1);
    for (char& c : s)
        if (c == '/' || c == '\0' || c == '#')
            c = '_';
    if (s == "." || s == "..")
        s += "_";
    return s;
}

// What an input's link points at.
std::string LinkTarget(const Api& a, std::uint8_t which, const std::string& name) {
    switch (which % 9) {
    case 0: return ".";
    case 1: return "..";
    case 2: return "../..";
    case 3: return a.outside;
    case 4: return a.outside + "/" + kSecretName;
    case 5: return "../../devicex"; // from a top-level entry's folder, a sibling
    case 6: return "/dev/zero";
    case 7: return "missing";
    default: return name; // an entry of the same folder
    }
}

// Builds the tree the input describes below the device folder.
void Build(const Api& a, Reader& in) {
    std::vector<std::string> stack = {a.device};
    for (int n = 0; in.More() && n < 40; ++n) {
        const std::uint8_t kind = in.Byte();
        if (kind % 8 == 7)
            break; // the paths follow
        const std::string& dir = stack.back();
        const std::string name = Name(in);
        const std::string path = dir + "/" + name;
        std::error_code ec;
        switch (kind % 8) {
        case 0:
        case 1: {
            // Made new only: an earlier entry of the name may be a FIFO.
            std::string bytes = in.Bytes(in.Byte() % 64);
            for (char& c : bytes)
                if (c == '#')
                    c = '_';
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) {
                if (::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
                    __builtin_trap();
                ::close(fd);
            }
            break;
        }
        case 2:
            if (fs::create_directory(path, ec) && stack.size() < 6)
                stack.push_back(path);
            break;
        case 3:
            if (stack.size() > 1)
                stack.pop_back();
            break;
        case 4:
            ::mkfifo(path.c_str(), 0644);
            break;
        default:
            fs::create_symlink(LinkTarget(a, in.Byte(), Name(in)), path, ec);
            break;
        }
    }
}

// Clears the device folder for the next input.
void Clear(const Api& a) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(a.device, ec))
        fs::remove_all(e.path(), ec);
}

// The Linux entry a listed name stands for: the name in `dir`.
void CheckEntry(const std::string& dir, const CE_FIND_DATA& fd) {
    const std::u16string name(fd.cFileName);
    if (name.empty() || name.find(u'\\') != std::u16string::npos || name.find(u'#') != std::u16string::npos)
        __builtin_trap();
    // A name marked where it cannot be spelled (bytes that are not UTF-8, a
    // backslash) stands for an entry that no path reaches as it is.
    if (name.find(u'\xFFFD') != std::u16string::npos)
        return;
    struct stat st{};
    if (::lstat((dir + "/" + q5::ToUtf8(name)).c_str(), &st) != 0)
        return; // a name whose bytes do not survive the round trip is looked up without regard to case
    const bool folder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!(S_ISREG(st.st_mode) && !folder) && !(S_ISDIR(st.st_mode) && folder))
        __builtin_trap(); // a link, a FIFO or a device listed, or a kind mistaken
    const std::uint64_t size = (std::uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    if (!folder && size != std::uint64_t(st.st_size))
        __builtin_trap();
}

// Lists every folder below `remote` (Linux `dir`), a few levels deep.
void Walk(const Api& a, const std::u16string& remote, const std::string& dir, int depth) {
    CE_FIND_DATA fd{};
    HANDLE h = a.findFirst((remote + u"\\*.*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::u16string> folders;
    do {
        CheckEntry(dir, fd);
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            folders.emplace_back(fd.cFileName);
    } while (a.findNext(h, &fd));
    a.findClose(h);
    if (depth < 6)
        for (const std::u16string& f : folders)
            Walk(a, remote + u"\\" + f, dir + "/" + q5::ToUtf8(f), depth + 1);
}

// A remote path spelled by the input: any characters, '\' and '/' as they come.
void Probe(const Api& a, const std::u16string& path) {
    CE_FIND_DATA fd{};
    HANDLE h = a.findFirst(path.c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        int n = 0;
        do
            if (std::u16string(fd.cFileName).find(u'#') != std::u16string::npos)
                __builtin_trap(); // an entry of a folder outside the device
        while (++n < 64 && a.findNext(h, &fd));
        a.findClose(h);
    }
    a.attributes(path.c_str());
    HANDLE f = a.create(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
        char buf[256];
        DWORD got = 0;
        // A regular file ends: a few reads reach its end (the input's files are short).
        for (int i = 0; i < 4 && a.read(f, buf, sizeof buf, &got, nullptr) && got; ++i)
            if (std::string_view(buf, got).find(kSecretBytes) != std::string_view::npos)
                __builtin_trap();
        if (got != 0)
            __builtin_trap();
        a.close(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Api& a = Library();
    Clear(a);
    Reader in{data, size};
    Build(a, in);
    Walk(a, u"", a.device, 0);
    while (in.More()) {
        std::u16string path;
        for (std::size_t n = in.Byte() % 40; n > 0 && in.More(); --n) {
            const std::uint8_t c = in.Byte();
            // Mostly the characters of paths and patterns, now and then any.
            static const char16_t kCommon[] = u"\\\\/..*?aA_0#";
            path += c < 200 ? kCommon[c % 12] : char16_t(0x400 + c);
        }
        Probe(a, path);
    }
    return 0;
}
