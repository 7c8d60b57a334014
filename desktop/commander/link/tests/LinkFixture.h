// A PC whose drive C: holds "rapi.dll" (a link to the built librapi.so) and
// an instrument served as a temporary device folder.
#pragma once

#include "CL.h"
#include "RemoteLink.h"

#include <platform/hwnd.h>
#include <platform/msgbox.h>
#include <platform/testing.h>
#include <platform/wnd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>
#include <string>

namespace link_test {

namespace fs = std::filesystem;

inline void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// The file's bytes in one read ("" for anything but a readable regular file).
inline std::string ReadFile(const fs::path& p) {
    std::error_code error;
    if (!fs::is_regular_file(p, error))
        return {};
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    std::string bytes(std::size_t(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return in ? bytes : std::string();
}

// Relative paths of the files below a local folder.
inline std::set<std::string> FilesBelow(const std::string& root) {
    std::set<std::string> out;
    if (fs::exists(root))
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file())
                out.insert(fs::relative(e.path(), root).string());
    return out;
}

// Bytes that differ from block to block.
inline std::string Pattern(std::size_t n, unsigned seed = 1) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = char((i * 131 + seed * 7 + i / 65536) & 0xFF);
    return s;
}

// The program's main window: collects the error texts posted to it.
class MainWnd : public CWnd {
public:
    MainWnd() { CreateEx(0, AfxRegisterWndClass(0), u"VN4", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr); }
    ~MainWnd() override {
        if (m_hWnd)
            DestroyWindow();
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_MESSAGE_BOX) {
            auto* text = reinterpret_cast<TCHAR*>(l);
            errors.emplace_back(text);
            delete[] text;
            return 0;
        }
        return CWnd::WindowProc(msg, w, l);
    }
    // The error texts posted since the last call.
    std::vector<CString> Take() {
        MSG m;
        while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessage(&m);
        std::vector<CString> out;
        out.swap(errors);
        return out;
    }
    std::vector<CString> errors;
};

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = roots.Root() + "/device";
        fs::create_directories(device + "/SD_Card/Korvane/E1");
        ::setenv("Q5_RAPI_ROOT", device.c_str(), 1);
        ::setenv("Q5_CARDS", "SD_Card,USB HD", 1);
        ::unsetenv("Q5_RAPI_PROCESSOR");
        local = roots.Drive('C') + "/Local";
        PlaceRapi(roots.Drive('C') + "/Windows/System32");
        main = std::make_unique<MainWnd>();
        q5::SetMainWindow(main->m_hWnd);
    }
    void TearDown() override {
        if (RapiLoaded())
            InjectFault(RAPI_FAULT_NONE, 0, 0);
        CloseConnection();
        ::unsetenv("Q5_RAPI_ROOT");
        ::unsetenv("Q5_CARDS");
        ::unsetenv("Q5_RAPI_PROCESSOR");
        main->Take();
        q5::SetMainWindow(nullptr);
        main.reset();
    }
    void PlaceRapi(const std::string& folder) {
        fs::create_directories(folder);
        fs::create_symlink(std::string(Q5_BIN_DIR) + "/librapi.so", folder + "/rapi.dll");
    }
    // Faults go to the loaded library, found by its own name (the link never binds it).
    static void InjectFault(int fault, DWORD nth, DWORD code) {
        if (HMODULE lib = ::LoadLibraryW(u"rapi.dll")) {
            if (auto f = reinterpret_cast<PFN_Q5RapiInjectFault>(::GetProcAddress(lib, "Q5RapiInjectFault")))
                f(fault, nth, code);
            ::FreeLibrary(lib);
        }
    }
    // The calls that reached the device since the last arming.
    static DWORD Calls() {
        DWORD calls = 0;
        if (HMODULE lib = ::LoadLibraryW(u"rapi.dll")) {
            if (auto f = reinterpret_cast<PFN_Q5RapiCalls>(::GetProcAddress(lib, "Q5RapiCalls")))
                calls = f();
            ::FreeLibrary(lib);
        }
        return calls;
    }
    // Remote "\SD_Card\<relative>" as a file of the device.
    void Remote(const std::string& relative, const std::string& bytes) {
        WriteFile(device + "/SD_Card/" + relative, bytes);
    }

    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    std::unique_ptr<MainWnd> main;
    std::string device, local;
};

// A window whose text a copy updates.
class TextWnd : public CWnd {
public:
    explicit TextWnd(LPCTSTR text) {
        CreateEx(0, AfxRegisterWndClass(0), text, WS_POPUP, 0, 0, 100, 20, nullptr, nullptr);
    }
    ~TextWnd() override {
        if (m_hWnd)
            DestroyWindow();
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_SETTEXT && l)
            texts.emplace_back(reinterpret_cast<LPCTSTR>(l));
        return CWnd::WindowProc(msg, w, l);
    }
    std::vector<CString> texts;
};

} // namespace link_test
