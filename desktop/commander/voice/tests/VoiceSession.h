// The stand-in's voice-channel session for the window tests: the stand-in
// (zentor-q5 --voice, beside the tests) records it once into a folder of
// the build; each test copies it into its own temporary instrument root and
// loads it in stored mode as the main window does: both ports' set-up
// histories, the common set-up history and the voice-channel records.
#pragma once

#include "Address.h"
#include "CL.h"
#include "GeneralReg.h"
#include "Globals.h"
#include "MainSource.h"
#include "VoiceStore.h"
#include "../../tests/SessionMakers.h"

#include <platform/codepage.h>
#include <platform/gdi.h>
#include <platform/hwnd.h>
#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/process.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace voice_test {

namespace fs = std::filesystem;

// The folder below root that holds "SpectrSgn.dat", empty when none does.
inline fs::path FindSession(const fs::path& root) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().filename() == "SpectrSgn.dat")
            return it->path().parent_path();
    return {};
}

// Records the session into a fresh instrument root; the session folder, or
// empty with the reason in error.
inline fs::path RecordVoiceSession(const q5::test::TempRoots& roots, std::string& error) {
    roots.CreateCard();
    std::u16string line = u"zentor-q5 --voice --quiet";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        error = "zentor-q5 not found beside the tests";
        return {};
    }
    const DWORD wait = WaitForSingleObject(pi.hProcess, 600000);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    if (wait != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    if (wait != WAIT_OBJECT_0 || code != 0) {
        error = "zentor-q5 --voice failed with " + std::to_string(code);
        return {};
    }
    return FindSession(roots.Instrument());
}

// The session recorded once per build of what makes it: kept in a folder beside the test
// programs, made under a temporary name and renamed whole, so that test
// processes that run at once never see half of it.
inline fs::path CachedSession(std::string& error) {
    // Named after what makes the session (the stand-in and its libraries),
    // so that any of them built anew records again.
    std::error_code ec;
    const fs::path cache = fs::path(Q5_BIN_DIR) / ("commander-voice-session-" + vn4_test::SessionMakersStamp(Q5_BIN_DIR));
    if (fs::exists(cache / "SpectrSgn.dat"))
        return cache;
    fs::path folder;
    {
        q5::test::TempRoots roots;
        folder = RecordVoiceSession(roots, error);
        if (folder.empty())
            return {};
        const fs::path part = fs::path(Q5_BIN_DIR) / ("commander-voice-session." + std::to_string(::getpid()));
        fs::remove_all(part);
        fs::copy(folder, part, fs::copy_options::recursive);
        fs::rename(part, cache, ec);
        if (ec) // another test process was first
            fs::remove_all(part);
    }
    return cache;
}

// Runs the queued messages: translated and dispatched.
inline void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

// The session's Windows folder for a Linux folder below the instrument root.
inline CString WindowsFolder(const q5::test::TempRoots& roots, const fs::path& folder) {
    std::string rel = fs::relative(folder, roots.Instrument()).generic_string();
    for (char& c : rel)
        if (c == '/')
            c = '\\';
    return CString(q5::FromUtf8("\\" + rel + "\\").c_str());
}

// A central state in stored mode over a loaded session folder.
struct LoadedSession {
    CMainSource source;
    GeneralReg reg{};
    tagHostState host{};
    SYSTEMTIME start{};
    CSpectrSgn store;
    std::unique_ptr<CGlobals> g;
    CFont fontRow, fontGrid, fontEdit, fontMark, fontLabel, fontMain;

    LoadedSession() {
        g = std::make_unique<CGlobals>(&source);
        g->m_pGeneralReg = &reg;
        g->m_pHostState = &host;
        g->m_pStoredStart = &start;
        g->m_pLiveStart = &start;
        g->m_pMeasStart = &start;
        g->m_Mode = 4;
        source.m_pMode = &g->m_Mode;
        store.m_pMode = &g->m_Mode;
        g->m_pSpectrSgn = &store;
        const struct {
            CFont& font;
            int height, weight;
            const char16_t* face;
        } fonts[] = {{fontRow, -13, 400, u"Courier New"}, {fontGrid, -11, 400, u"Tahoma"},
                     {fontEdit, -13, 700, u"Tahoma"},     {fontMark, -13, 700, u"Tahoma"},
                     {fontLabel, -11, 400, u"Tahoma"},    {fontMain, -11, 400, u"Tahoma"}};
        for (const auto& f : fonts)
            f.font.CreateFont(f.height, 0, 0, 0, f.weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, f.face);
        g->m_pFontRow = &fontRow;
        g->m_pFontGrid = &fontGrid;
        g->m_pFontEdit = &fontEdit;
        g->m_pFontMark = &fontMark;
        g->m_pFontLabel = &fontLabel;
        g->m_pFontMain = &fontMain;
    }
    ~LoadedSession() { g->m_pSpectrSgn = nullptr; }

    // The set-up histories of the ports that have one, the common one and
    // the voice-channel records (a short voice session has no E1 code).
    bool Load(const CString& folder) {
        g->m_SessionFolder = folder;
        for (int port = 0; port < 2; ++port)
            source.LoadCanalData(port, folder + (port == 0 ? u"ACanalSetup.ini" : u"BCanalSetup.ini"), 4);
        source.LoadTwoCanalData(folder + u"TwoCanalSetup.ini", 4);
        store.LoadSavedSpectr(folder);
        if (store.GetRecordsCount() <= 0)
            ADD_FAILURE() << "no voice-channel records in " << q5::ToUtf8(folder.GetString());
        return store.GetRecordsCount() > 0;
    }
};

// The end of a test's stand-in for the commander's main window: no modal
// hook any more, the queued messages run, the window destroyed.
inline void EndMainWindow(HWND& main) {
    q5::ui::SetModalHook(nullptr);
    Pump();
    q5::SetMainWindow(nullptr);
    if (main)
        DestroyWindow(main);
    main = nullptr;
}

// The session imported into the commander's local archive beside its
// program ("C:\Korvane\Q5Cmd\"), with a plain window as the commander's
// main window.
class ImportedVoiceSession : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        const fs::path cached = CachedSession(error);
        ASSERT_FALSE(cached.empty()) << error;
        roots = std::make_unique<q5::test::TempRoots>();
        CAddress::SetModulePath(u"C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe");
        const fs::path folder = q5::MapPath(std::u16string_view(LPCTSTR(kSession)));
        fs::create_directories(folder.parent_path());
        fs::copy(cached, folder, fs::copy_options::recursive);
        main = CreateWindowEx(0, u"STATIC", u"VN4", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        q5::SetMainWindow(main);
    }
    void TearDown() override {
        EndMainWindow(main);
        CAddress::SetModulePath(CString());
    }
    const CString kSession = u"C:\\Korvane\\Q5Archive\\Q5#0151201\\2026_12\\2026_12_15\\10_00_00\\";
    const CString kReports = u"C:\\Korvane\\Q5Archive\\Reports\\Q5#0151201\\2026_12\\2026_12_15\\10_00_00\\";
    std::unique_ptr<q5::test::TempRoots> roots;
    q5::test::MessageBoxRecorder boxes;
    HWND main = nullptr;
};

} // namespace voice_test
