// The installer's remote tests: the link's device fixture (drive C: with
// "rapi.dll", the device folder), the installer's folder "C:\Inst", the
// library held loaded so that faults armed before a connection stay armed,
// and a clock on which every pause passes at once.
#pragma once

#include "LinkFixture.h"

#include <platform/clock.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

namespace remote_test {

using namespace link_test;

// A manual clock on which each sleep passes at once and is recorded.
class SleepRecordingClock : public q5::ManualClock {
public:
    SleepRecordingClock() { q5::SetClock(this); }
    ~SleepRecordingClock() override { q5::SetClock(nullptr); }
    SleepRecordingClock(const SleepRecordingClock&) = delete;
    SleepRecordingClock& operator=(const SleepRecordingClock&) = delete;
    void SleepMs(std::uint32_t ms) override {
        sleeps.push_back(ms);
        Advance(ms);
    }
    std::vector<std::uint32_t> sleeps;
};

// Bytes of every file below a folder, by relative path.
inline std::map<std::string, std::string> Tree(const std::string& root) {
    std::map<std::string, std::string> out;
    for (const std::string& f : FilesBelow(root))
        out[f] = ReadFile(fs::path(root) / f);
    return out;
}

// What the instrument writes for its user into its folder as it runs,
// beside the archive and the event log: the regimes' set-ups, a saved
// profile, a pulse dump, the settings texts and the archive browser's
// recent list.
inline void WriteInstrumentSetUps(const std::string& e1) {
    WriteFile(e1 + "/INI_A_D/GenSetup.ini", Pattern(400, 21));
    WriteFile(e1 + "/INI_DELAY/JTSetup.ini", Pattern(28, 22));
    WriteFile(e1 + "/INI_IMIT/Setup92.ini", Pattern(1200, 23));
    WriteFile(e1 + "/INI_SETTING/Tables.ini", Pattern(64, 24));
    WriteFile(e1 + "/ConfigA/line1.prSE", Pattern(900, 25));
    WriteFile(e1 + "/ADC/2026_12_16/08_10_00.dat", Pattern(2048, 26));
    WriteFile(e1 + "/default.txt", "LogFileType=3\r\nSoundReleaseOff=Y\r\n");
    WriteFile(e1 + "/default_CALIBR.txt", "PathToReports=\\SD_CARD\r\n");
    WriteFile(e1 + "/GenReg.ini", Pattern(40, 29));
    WriteFile(e1 + "/_SD_CARDSaveRepeat.dat", Pattern(52, 30));
}

// An instrument root the stand-in recorded one session on, once per test
// program build (a lock keeps parallel test processes from recording
// twice): its card "SD_CARD" holds the archive and "MetReg.ini", and
// "\Korvane\E1\DATA\" its live set-up. Empty when the stand-in failed.
inline std::string StandInRoot() {
    const std::string bin = Q5_BIN_DIR;
    const std::string cache = bin + "/install-test-root";
    const std::string root = cache + "/instrument";
    const int lock = ::open((cache + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock >= 0)
        ::flock(lock, LOCK_EX);
    struct stat program {}, launcher {}, done {};
    const bool fresh = ::stat((bin + "/zentor-q5-main").c_str(), &program) == 0 &&
                       ::stat((bin + "/zentor-q5").c_str(), &launcher) == 0 &&
                       ::stat((cache + "/done").c_str(), &done) == 0 && done.st_mtime >= program.st_mtime &&
                       done.st_mtime >= launcher.st_mtime;
    if (!fresh) {
        fs::remove_all(cache);
        for (const char* sub : {"/instrument/SD_CARD", "/registry", "/run"})
            fs::create_directories(cache + sub);
        const std::string line = "Q5_INSTRUMENT_ROOT='" + root + "' Q5_REGISTRY_ROOT='" + cache +
                                 "/registry' Q5_RUNTIME_DIR='" + cache + "/run' Q5_AUDIO=null Q5_DISPLAY=headless '" +
                                 bin + "/zentor-q5' --quiet --seconds 20 > '" + cache + "/out.txt' 2>&1";
        if (std::system(line.c_str()) == 0 && fs::exists(root + "/SD_CARD/Korvane/E1/MetReg.ini"))
            WriteFile(cache + "/done", "");
    }
    const bool ok = fs::exists(cache + "/done");
    if (lock >= 0) {
        ::flock(lock, LOCK_UN);
        ::close(lock);
    }
    return ok ? root : std::string();
}

class RemoteTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        installer = roots.Drive('C') + "/Inst";
        fs::create_directories(installer);
        // Held for the test, so that the device keeps its armed faults across
        // the connections that the operations open and close.
        library = ::LoadLibraryW(u"rapi.dll");
        ASSERT_NE(library, nullptr);
    }
    void TearDown() override {
        Arm(RAPI_FAULT_NONE, 0, 0);
        LinkTest::TearDown();
        ::FreeLibrary(library);
    }
    void Arm(int fault, DWORD nth, DWORD code) {
        reinterpret_cast<PFN_Q5RapiInjectFault>(::GetProcAddress(library, "Q5RapiInjectFault"))(fault, nth, code);
    }
    DWORD Calls() { return reinterpret_cast<PFN_Q5RapiCalls>(::GetProcAddress(library, "Q5RapiCalls"))(); }
    // Opens a device file as another program would, through a handle of its own.
    HANDLE Hold(LPCWSTR path, DWORD access, DWORD share) {
        auto create = reinterpret_cast<PFN_CeCreateFile>(::GetProcAddress(library, "CeCreateFile"));
        return create(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    void Release(HANDLE h) {
        reinterpret_cast<PFN_CeCloseHandle>(::GetProcAddress(library, "CeCloseHandle"))(h);
    }
    // The device's card folder.
    std::string Card() const { return device + "/SD_Card"; }
    std::vector<std::u16string> BoxTexts() const { return boxes.Texts(); }

    std::string installer;
    HMODULE library = nullptr;
};

} // namespace remote_test
