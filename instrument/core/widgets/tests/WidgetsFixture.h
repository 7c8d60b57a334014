// The shared fixture of the settings dialog tests: the data source and the
// central state built as the stand-in's start builds them, on fresh roots
// and without an acquisition thread; the host's fonts, records and
// resources; live set-ups; a small stored session whose set-up changes in
// its middle; an archive of session folders; storage cards.
//
// Colleagues add members here with small additive edits.
#pragma once

#include "WidgetTest.h"

#include "CanalData.h"
#include "ExchangeBlockRecords.h"
#include "GeneralReg.h"
#include "Globals.h"
#include "MainSource.h"

#include <platform/base.h>
#include <platform/gdi.h>
#include <platform/msgbox.h>
#include <platform/testing.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CStopFrame;
class CSpectrSgn;
class CSpAnalog;

namespace widgets_fixture {

// The session folders of the fixture's archive, below
// "\SD_CARD\Korvane\E1\DATA\2026_12\".
struct ArchiveSession {
    const char* day;   // "2026_12_14"
    const char* name;  // "10_00_00", or a folder that is no session
    int kind;          // registration kind of its set-up, -1: no set-up file
    int dataBytes;     // bytes of data beside the set-up file
};
extern const ArchiveSession kArchive[];
extern const int kArchiveCount;
// Folders of the archive that hold nothing at all.
extern const char* const kEmptyFolders[];
extern const int kEmptyFolderCount;

// Seconds of the stored session and the second its set-up changes.
constexpr int kStoredSeconds = 60;
constexpr int kStoredChange = 30;

// The live set-up of a port as the stand-in starts it: on, terminal mode,
// HDB3, 31 channels with CRC-4 (frame structure 2).
tagCanalData LiveCanalData();

} // namespace widgets_fixture

class WidgetsFixture : public widget_test::WidgetTest {
public:
    WidgetsFixture();
    ~WidgetsFixture() override;

protected:
    void SetUp() override;
    void TearDown() override;

    // Runs with every font slot null (a derived fixture overrides it).
    virtual bool NullFonts() const { return false; }

    // The central state, as the windows reach it.
    CGlobals& G() { return *m_pGlobals; }
    CMainSource& Source() { return *m_pSource; }

    // ---- Storage cards -----------------------------------------------------
    // A further storage card ("\SD_CARD2", ...): the folder is made and the
    // card list of the roots takes it. Returns the instrument's name of it.
    CString AddCard(const std::string& name);
    // Linux folder of a card.
    std::string CardFolder(const std::string& name = "SD_CARD") const { return m_roots.Instrument() + "/" + name; }

    // ---- Stored session --------------------------------------------------
    // The stored session "\SD_CARD\Korvane\E1\DATA\2026_12\2026_12_13\09_00_00\":
    // kStoredSeconds seconds of both ports; port A's frame structure goes
    // from 2 to 4 and port B's from 1 to 3 at kStoredChange, and the
    // two-channel set-up changes there too. Written on first use.
    const CString& StoredFolder();
    // Loads its set-up histories and files into the data source and puts the
    // central state into the stored mode (4), as the archive browser does.
    void OpenStored();

    // ---- Archive -----------------------------------------------------------
    // Writes the archive of kArchive (on "\SD_CARD"). Returns the Windows
    // path of the archive root "\SD_CARD\Korvane\E1\DATA".
    CString WriteArchive();
    // The Windows path of an archive folder below the root.
    static CString ArchivePath(const std::string& below);

    // ---- Pictures ------------------------------------------------------------
    // Repaints everything, pumps, and compares the screen with the reference
    // image data/<name>.png. Q5_UPDATE_REFERENCE=1 rewrites the reference;
    // Q5_WRITE_PNG=<folder> also writes the picture there.
    void CheckReference(const std::string& name);
    // Repaints every window now and pumps (sliders report through painting).
    static void PaintAll();
    // As the program's loop, until nothing is left (the main window frees
    // the event log lines posted to it, as the host does).
    static void Pump();
    // The user presses a tab of the control, then the program's loop runs.
    static void ClickTab(CTabCtrl& tab, int index);
    // Event log lines the main window received so far.
    int LogLines();
    // Runs the hook once for the next modal dialog of the template, then the
    // dialog ends with the hook's answer. Several can wait, one per template.
    void OnModal(UINT templateId, std::function<int(CWnd& dialog)> hook);

    // ---- The parts ---------------------------------------------------------
    q5::test::TempRoots m_roots;
    q5::test::MessageBoxRecorder m_boxes;
    std::unique_ptr<CMainSource> m_pSource;
    std::unique_ptr<CGlobals> m_pGlobals;
    CStopFrame* m_pStopFrame = nullptr;
    CSpectrSgn* m_pSpectrSgn = nullptr;
    CSpAnalog* m_pSpAnalog = nullptr;

    // Records the host owns.
    GeneralReg m_GeneralReg{};
    tagGeneralData m_GeneralData{};
    SYSTEMTIME m_MeasStart{}, m_LiveStart{}, m_StoredStart{};
    tagDistortionStructOut m_Distortion{};
    tagJTSetup m_JTSetup{};
    tagIndicatorsControl m_Indicators{};
    tagJitterControl m_JitterControl{};
    BYTE m_ASetup[48]{};
    BYTE m_P862Result[1024]{};
    BYTE m_KeepPulseView = 0;

    // The eleven fonts, in the member order of the central state.
    CFont m_Fonts[11];

private:
    class LogLineFreer;
    std::unique_ptr<LogLineFreer> m_logLines;
    std::map<UINT, std::function<int(CWnd&)>> m_modal;
    CString m_stored;
    std::vector<std::string> m_cards;
};

// The same with every font slot null: every dialog must survive it.
class WidgetsFixtureNullFonts : public WidgetsFixture {
protected:
    bool NullFonts() const override { return true; }
};
