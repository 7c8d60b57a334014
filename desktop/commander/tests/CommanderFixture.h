// The commander's test bench: the program placed at "C:\Korvane\Q5Cmd\" of
// fresh drives, its main window made modeless, sessions recorded by the
// stand-in (once per build, shared by every test process of the program) and
// placed in the local archive as the import places them, and a small builder
// for the kinds the stand-in does not record.
#pragma once

#include <platform/testing_ui.h>
#include "Address.h"
#include "CL.h"
#include "E1Data.h"
#include "Globals.h"
#include "MainResources.h"
#include "MainSource.h"
#include "AFP.h"
#include "CableAFP.h"
#include "P862Test.h"
#include "Reflectogram.h"
#include "SpAView.h"
#include "VoiceChannelView.h"
#include "VN4App.h"
#include "VN4DlgV.h"
#include "SessionMakers.h"

#include <platform/clock.h>
#include <platform/codepage.h>
#include <platform/commdlg.h>
#include <platform/dialog.h>
#include <platform/hwnd.h>
#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/screen.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

namespace vn4_test {

namespace fs = std::filesystem;

inline constexpr const char16_t* kModulePath = u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe";
inline constexpr const char16_t* kArchive = u"C:\\Korvane\\Q5Archive\\";
// The instrument folder of the placed sessions, as the import names it.
inline constexpr const char16_t* kInstrument = u"C:\\Korvane\\Q5Archive\\Q5#0151201\\";

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const void* data, std::size_t size) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
}

inline std::string Linux(const CString& windowsPath) {
    return q5::MapPath(std::u16string_view(windowsPath.GetString(), std::size_t(windowsPath.GetLength())));
}

using q5::test::Pump;

// A manual clock that Sleep moves on: the windows' pauses cost no time.
// Width and height of a BMP file's picture (0, 0 for no BMP).
inline std::pair<int, int> BmpSize(const std::vector<std::uint8_t>& bmp) {
    if (bmp.size() < 26 || bmp[0] != 'B' || bmp[1] != 'M')
        return {0, 0};
    std::int32_t w = 0, h = 0;
    std::memcpy(&w, bmp.data() + 18, 4);
    std::memcpy(&h, bmp.data() + 22, 4);
    return {w, h < 0 ? -h : h};
}

// The answers of the print dialog (the layer's PDF printer, the list's last)
// and of its save dialog (file, a Windows path), among a test's dialog actions.
inline void AnswerPrintToPdf(std::map<UINT, std::function<void(HWND)>>& actions, const char16_t* file) {
    actions[q5::ui::kPrintDialogTemplate] = [](HWND dialog) {
        HWND list = ::GetDlgItem(dialog, cmb4);
        ::SendMessage(list, CB_SETCURSEL, ::SendMessage(list, CB_GETCOUNT, 0, 0) - 1, 0);
        ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
    };
    actions[q5::ui::kFileDialogTemplate] = [file](HWND dialog) {
        ::SetDlgItemText(dialog, edt1, file);
        ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
    };
}

class AdvancingClock : public q5::ManualClock {
public:
    AdvancingClock() { q5::SetClock(this); }
    ~AdvancingClock() override { q5::SetClock(nullptr); }
    AdvancingClock(const AdvancingClock&) = delete;
    AdvancingClock& operator=(const AdvancingClock&) = delete;
    void SleepMs(std::uint32_t ms) override { Advance(ms); }
};

// The stand-in's sessions, recorded once per build of what makes them
// (SessionMakersKey) into the build folder (a lock file keeps parallel test
// processes from recording twice). Returns the Linux path of the session
// folder, empty on failure.
inline std::string RecordedSession(const std::string& name, const std::string& options) {
    const std::string bin = Q5_BIN_DIR;
    const std::string program = bin + "/zentor-q5";
    const std::string makers = SessionMakersKey(bin);
    if (makers.empty())
        return {};
    const std::string stamp = makers + options;
    const std::string cache = bin + "/commander-test-sessions/" + name;
    fs::create_directories(cache);
    const int lock = ::open((cache + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock >= 0)
        ::flock(lock, LOCK_EX);
    std::string found;
    auto findSession = [&]() -> std::string {
        const fs::path data = fs::path(cache) / "instrument/SD_CARD/Korvane/E1/DATA";
        std::error_code e;
        for (auto& month : fs::directory_iterator(data, e))
            for (auto& day : fs::directory_iterator(month.path(), e))
                for (auto& time : fs::directory_iterator(day.path(), e))
                    if (time.is_directory())
                        return time.path().string();
        return {};
    };
    const auto marker = ReadBytes(cache + "/done");
    if (std::string(marker.begin(), marker.end()) == stamp)
        found = findSession();
    if (found.empty()) {
        fs::remove_all(cache + "/instrument");
        fs::create_directories(cache + "/instrument/SD_CARD");
        fs::create_directories(cache + "/registry");
        fs::create_directories(cache + "/run");
        const std::string line = "Q5_INSTRUMENT_ROOT='" + cache + "/instrument' Q5_REGISTRY_ROOT='" + cache +
                                 "/registry' Q5_RUNTIME_DIR='" + cache + "/run' Q5_AUDIO=null Q5_DISPLAY=headless '" +
                                 program + "' --quiet " + options + " > '" + cache + "/out.txt' 2>&1";
        if (std::system(line.c_str()) == 0) {
            found = findSession();
            if (!found.empty())
                WriteBytes(cache + "/done", stamp.data(), stamp.size());
        }
    }
    if (lock >= 0) {
        ::flock(lock, LOCK_UN);
        ::close(lock);
    }
    return found;
}

// The stand-in's identity file of a recorded session's instrument folder.
inline std::string RecordedIdentity(const std::string& session) {
    return (fs::path(session).parent_path().parent_path().parent_path().parent_path() / "MetReg.ini").string();
}

// The commander's program folder on fresh drives and its main window.
class Commander : public ::testing::Test {
protected:
    void SetUp() override {
        q5::SetScreenSize(1280, 1024);
        CAddress::SetModulePath(kModulePath);
        vn4::RegisterMainResources();
        fs::create_directories(m_roots.Drive('C') + "/Korvane/Q5Cmd");
        ForgetKeptViewStates();
    }
    void TearDown() override {
        CloseWindow();
        CAddress::SetModulePath(CString());
    }

    // The views keep their window, choices and zoom from one opening to the
    // next while the program runs; each test starts as a fresh program.
    static void ForgetKeptViewStates() {
        CP862Test::ResetSharedState();
        CSpectrView::ResetSharedState();
        CAFP::ResetSharedState();
        CA_AFP::ResetSharedState();
        CReflView::ResetSharedState();
        CSpAView::ResetSharedState();
    }

public:
    // The main window as the program runs it, without its modal loop.
    CVN4DlgV& Open(LPCTSTR commandLine = nullptr) {
        m_dlg = std::make_unique<CVN4DlgV>(nullptr, CVN4DlgV::IDD, CVN4DlgV::kMenu, CVN4DlgV::kToolbar, commandLine);
        m_dlg->GenReg() = vn4::ReadGeneralReg();
        EXPECT_TRUE(m_dlg->Create(CVN4DlgV::IDD));
        q5::SetMainWindow(m_dlg->m_hWnd);
        return *m_dlg;
    }
    void CloseWindow() {
        if (!m_dlg)
            return;
        Pump();
        if (m_dlg->m_hWnd)
            m_dlg->DestroyWindow();
        q5::SetMainWindow(nullptr);
        m_dlg.reset();
    }

    std::string ProgramFile(const std::string& name) const { return m_roots.Drive('C') + "/Korvane/Q5Cmd/" + name; }

    // Places a recorded session in the local archive with the stand-in's
    // identity: "Q5#0151201\<month>\<day>\<time>\". Returns its Windows path.
    CString Place(const std::string& recorded, const std::string& time = {}, const std::string& dayName = {}) {
        const fs::path from(recorded);
        const std::string t = time.empty() ? from.filename().string() : time;
        const std::string day = dayName.empty() ? from.parent_path().filename().string() : dayName;
        const std::string month = day.size() >= 7 ? day.substr(0, 7) : from.parent_path().parent_path().filename().string();
        const std::string instrument = m_roots.Drive('C') + "/Korvane/Q5Archive/Q5#0151201";
        const std::string to = instrument + "/" + month + "/" + day + "/" + t;
        fs::create_directories(to);
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::error_code e;
        fs::copy_file(RecordedIdentity(recorded), instrument + "/MetReg.ini", fs::copy_options::overwrite_existing, e);
        return CString(kInstrument) + q5::FromUtf8(month + "\\" + day + "\\" + t + "\\").c_str();
    }

    // The main window shown, with a recorded session placed and loaded as
    // the archive browser loads the one chosen. Returns its Windows path.
    CString ShowLoaded(const std::string& recorded) {
        const CString session = Place(recorded);
        Open();
        m_dlg->ShowWindow(SW_SHOW);
        Pump();
        Select(session, 3, std::max(CodeOf(session), 0));
        Pump();
        return session;
    }

    // A session the stand-in does not record: its two-channel set-up of one
    // record of the kind, a start time, and the files given (name, bytes).
    CString Build(BYTE kind, const std::string& time,
                  const std::vector<std::pair<std::string, std::vector<BYTE>>>& files = {}) {
        const std::string day = "2026_01_01";
        const std::string folder = m_roots.Drive('C') + "/Korvane/Q5Archive/Q5#0151201/2026_01/" + day + "/" + time;
        fs::create_directories(folder);
        tagTwoCanalData two{};
        two.bReg = kind;
        two.bVers = 0x55;
        WriteBytes(folder + "/TwoCanalSetup.ini", &two, sizeof two);
        tagTIME_VERS tv{};
        tv.st.wYear = 2026;
        tv.st.wMonth = 1;
        tv.st.wDay = 1;
        WriteBytes(folder + "/SysTime.ini", &tv, sizeof tv);
        for (const auto& [name, bytes] : files)
            WriteBytes(folder + "/" + name, bytes.data(), bytes.size());
        return CString(kInstrument) + q5::FromUtf8("2026_01\\" + day + "\\" + time + "\\").c_str();
    }
    std::string LinuxOf(const CString& session) const { return Linux(session); }

    // The archive browser's choice: the path, then the message it posts.
    void Select(const CString& session, int mask, int code) {
        m_dlg->Globals()->m_SessionFolder = session;
        m_dlg->SendMessage(WM_SESSION_SELECTED, WPARAM(mask), LPARAM(code));
    }
    // As the browser chooses: the code the data core gives the folder.
    int CodeOf(const CString& session) {
        int ports = 0;
        return E1Data::GetMainData(session, &ports);
    }

    CString Text(UINT id) const {
        CString t;
        if (CWnd* c = m_dlg->GetDlgItem(id))
            c->GetWindowText(t);
        return t;
    }
    bool Enabled(UINT id) const {
        CWnd* c = m_dlg->GetDlgItem(id);
        return c && c->IsWindowEnabled();
    }

    q5::test::TempRoots m_roots;
    q5::test::MessageBoxRecorder m_boxes;
    std::unique_ptr<CVN4DlgV> m_dlg;
};

// The main window open with every resource of the program, each modal
// dialog handed to Shown as it comes up (the hook runs before its loop).
class CommanderViews : public Commander {
protected:
    static void SetUpTestSuite() { vn4::RegisterResources(); }
    void SetUp() override {
        Commander::SetUp();
        Open();
        q5::ui::SetModalHook([this](HWND dialog, UINT templateId) { Shown(dialog, templateId); });
    }
    void TearDown() override {
        q5::ui::SetModalHook(nullptr);
        Commander::TearDown();
    }
    virtual void Shown(HWND dialog, UINT templateId) = 0;
};

// The main window with every resource of the program; each modal dialog
// runs the test's action for its template (and is remembered in opened),
// then whatever it leaves open is closed as the user closes it.
class CommanderWithActions : public Commander {
protected:
    static void SetUpTestSuite() { vn4::RegisterResources(); }
    void SetUp() override {
        Commander::SetUp();
        q5::ui::SetModalHook([this](HWND dialog, UINT templateId) {
            opened.push_back(templateId);
            auto action = actions.find(templateId);
            if (action != actions.end())
                action->second(dialog);
            if (::IsWindow(dialog))
                ::PostMessage(dialog, WM_CLOSE, 0, 0);
        });
    }
    void TearDown() override {
        q5::ui::SetModalHook(nullptr);
        Commander::TearDown();
    }
    std::vector<UINT> opened;
    std::map<UINT, std::function<void(HWND)>> actions;
};

} // namespace vn4_test
