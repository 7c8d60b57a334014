// The installer's test bench: fresh drives C: and D: (fixed) and E:
// (removable), a fresh registry whose shell folders lead to D:\Shell, a
// delivery folder D:\Delivery with the installer and its "CMD" tree, and the
// installer's window made modeless.
#pragma once

#include "InstallDlg.h"
#include "InstallResources.h"
#include "InstallUtil.h"
#include "Shortcuts.h"

#include <platform/clock.h>
#include <platform/codepage.h>
#include <platform/hwnd.h>
#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/testing_ui.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace install_test_support {

namespace fs = std::filesystem;

// Missing parent folders are made first, because an ofstream creates only the file itself. Binary
// mode keeps CR LF pairs as given, and an existing file is replaced.
inline void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, so a caller that must tell missing from
// empty has to check existence itself.
inline std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files and folders below a folder, relative, with their contents.
inline std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    std::error_code e;
    // The error code covers only the opening of the root: a missing root gives the end iterator
    // and so an empty map, while a failure during the walk throws. Keys keep the subfolder, as in
    // "Lumetra/Index.txt".
    for (auto it = fs::recursive_directory_iterator(root, e); it != fs::recursive_directory_iterator(); ++it)
        out[fs::relative(it->path(), root).string()] = it->is_directory() ? "<dir>" : Read(it->path());
    return out;
}

inline std::string Text(const CString& text) {
    // The length is passed explicitly, so the conversion does not stop at an embedded NUL.
    return q5::ToUtf8(std::u16string_view(text.GetString(), size_t(text.GetLength())));
}

// desktop-file-validate's verdict on a file: its output, empty when valid.
inline std::string Validate(const fs::path& file) {
    // The single quotes carry the spaces of names such as "Zentor Q-5 Commander.desktop" through
    // the shell; a path with a single quote of its own would break the command. Error output is
    // merged in, so that it counts as part of the verdict.
    const std::string command = "desktop-file-validate '" + file.string() + "' 2>&1";
    std::string output;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, p))
            output.append(buffer, n);
        const int status = ::pclose(p);
        // A failure that printed nothing must not pass for a valid file, since callers take empty
        // output as success.
        if (status != 0 && output.empty()) output = "exit status " + std::to_string(status);
    } else {
        output = "cannot run desktop-file-validate";
    }
    return output;
}

// Sets an environment variable for its lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        const char* old = std::getenv(name);
        // Remembers whether the variable existed at all, so that one set to an empty value is
        // restored as empty and not removed.
        m_had = old != nullptr;
        // The old value is copied before setenv runs, as the pointer from getenv may not survive
        // the change.
        if (m_had) m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_had)
            ::setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name, m_old;
    bool m_had = false;
};

// A manual clock that Sleep moves on: the window's pauses cost no time.
class AdvancingClock : public q5::ManualClock {
public:
    AdvancingClock() { q5::SetClock(this); }
    // Puts back the default clock, not an earlier one, so two of these must not overlap.
    ~AdvancingClock() override { q5::SetClock(nullptr); }
    AdvancingClock(const AdvancingClock&) = delete;
    AdvancingClock& operator=(const AdvancingClock&) = delete;
    void SleepMs(std::uint32_t ms) override { Advance(ms); }
};

// The commander's program files as the delivery's "CMD" holds them.
inline const std::map<std::string, std::string>& DeliveredProgram() {
    static const std::map<std::string, std::string> files{
        {"Q5_Cmd.exe", "the commander"},          {"Q5_Cmd.png", "icon"},
        {"default.txt", "PaintDelta = N\r\n"},    {"librapi.so", "library"},
        {"Lumetra/Index.txt", "Part00=Main\r\n"}, {"Lumetra/Text/Main.txt", "<\\P1/>Text\r\n<\\E/>"},
    };
    return files;
}

class InstallBench : public ::testing::Test {
protected:
    void SetUp() override {
        q5::SetScreenSize(1280, 1024);
        RegisterInstallResources();
        fs::create_directories(D() / "Shell/Desktop");
        fs::create_directories(m_roots.Drive('E'));
        for (const auto& [name, bytes] : DeliveredProgram())
            Write(D() / "Delivery/CMD" / name, bytes);
        Write(D() / "Delivery/q5-install", "installer");
        SetInstallerProgramPath(u"D:\\Delivery\\q5-install");
        SetShellFolder(u"Programs", u"D:\\Shell\\Programs");
        SetShellFolder(u"Desktop", u"D:\\Shell\\Desktop");
    }
    void TearDown() override {
        // The window goes while the clock, the drives and the environment that it ran with are
        // still in place.
        Close();
        SetInstallerProgramPath(CString());
    }

public:
    fs::path C() const { return m_roots.Drive('C'); }
    fs::path D() const { return m_roots.Drive('D'); }
    fs::path GroupLink() const { return D() / "Shell/Programs/Zentor Q-5/Zentor Q-5 Commander.desktop"; }
    fs::path DesktopLink() const { return D() / "Shell/Desktop/Zentor Q-5 Commander.desktop"; }

    // The value is stored with its terminator: "D:\Shell\Desktop" has 16 characters, so 17 units
    // or 34 bytes are written. A failed assertion leaves only this function, and the calling test
    // goes on.
    static void SetShellFolder(LPCTSTR name, const CString& folder) {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyEx(HKEY_CURRENT_USER, kShellFoldersKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                   &key, nullptr),
                  ERROR_SUCCESS);
        ::RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.GetString()),
                        DWORD((folder.GetLength() + 1) * sizeof(TCHAR)));
        ::RegCloseKey(key);
    }

    static CString FullPath() { return ReadRegString(kCommanderKey, kFullPathValue); }

    CInstallDlg& Open() {
        m_dlg = std::make_unique<CInstallDlg>();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(m_dlg->Create(CInstallDlg::IDD));
        q5::SetMainWindow(m_dlg->m_hWnd);
        q5::test::Pump();
        return *m_dlg;
    }
    void Close() {
        // Makes a second call harmless: a test may close the window itself before TearDown does.
        if (!m_dlg) return;
        q5::test::Pump();
        // The messages just pumped may already have destroyed the window, which leaves the object
        // without a handle.
        if (m_dlg->m_hWnd) m_dlg->DestroyWindow();
        q5::SetMainWindow(nullptr);
        m_dlg.reset();
    }
    // A click on a button of the window, refused when it is disabled.
    bool Click(int id) {
        CWnd* button = m_dlg->GetDlgItem(id);
        // A message sent straight to the dialog would reach its handler even with the button
        // disabled, so the state is checked here.
        if (!button || !button->IsWindowEnabled()) return false;
        m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button->m_hWnd));
        q5::test::Pump();
        return true;
    }
    // Chooses a drive in the combo box as the user does.
    void ChooseDrive(const CString& drive) {
        const int index = m_dlg->m_comboDrives.FindStringExact(-1, drive);
        ASSERT_GE(index, 0) << Text(drive);
        // SetCurSel does not notify the parent, so the selection change is sent by hand below;
        // without it the dialog would not react to the new drive.
        m_dlg->m_comboDrives.SetCurSel(index);
        m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(1002, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(m_dlg->m_comboDrives.m_hWnd));
        q5::test::Pump();
    }
    CString ControlText(int id) const {
        CString text;
        // The control must exist, as its pointer is used unchecked.
        m_dlg->GetDlgItem(id)->GetWindowText(text);
        return text;
    }
    std::vector<CString> Drives() const {
        std::vector<CString> out;
        for (int i = 0; i < m_dlg->m_comboDrives.GetCount(); ++i) {
            CString text;
            m_dlg->m_comboDrives.GetLBText(i, text);
            out.push_back(text);
        }
        return out;
    }
    bool RemoveEnabled() const { return m_dlg->GetDlgItem(1001)->IsWindowEnabled(); }

protected:
    // Declared first because the environment values below are built from its root; it is also
    // destroyed last, after those variables are restored.
    q5::test::TempRoots m_roots;
    ScopedEnv m_removable{"Q5_REMOVABLE_DRIVES", "E"};
    // The user's own folders stay out of reach, whatever a test forgets.
    ScopedEnv m_home{"HOME", m_roots.Root() + "/home"};
    ScopedEnv m_dataHome{"XDG_DATA_HOME", m_roots.Root() + "/home/.local/share"};
    ScopedEnv m_configHome{"XDG_CONFIG_HOME", m_roots.Root() + "/home/.config"};
    AdvancingClock m_clock;
    // Declared last, so that a dialog still open is destroyed before the clock and the drives.
    std::unique_ptr<CInstallDlg> m_dlg;
};

} // namespace install_test_support
