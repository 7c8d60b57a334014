// The main window's view commands: each opens its view modally over the
// loaded session with its desktop template and menu, shows the view's title
// in the main window's caption while it runs, and keeps what the next opening
// needs. The main window hands its members over in a CommandContext.
#pragma once

#include "VN4CommandRules.h"

#include <platform/base.h>
#include <platform/ui.h>

#include <cstdint>
#include <functional>

class CBDialog;
class CDialog;
class CGlobals;
class CJTF;
class CMainSource;
class CMTJ;
class CWnd;

namespace vn4 {

struct CommandContext {
    CWnd* main = nullptr;             // caption while a view runs; target of its own messages
    CGlobals* globals = nullptr;
    CMainSource* source = nullptr;
    const std::uint32_t* seconds = nullptr;  // the stored seconds of channels A and B
    std::uint8_t* state = nullptr;    // the 400-byte state record "GenSetup.ini"
    CJTF* jtf = nullptr;
    CMTJ* mtj = nullptr;
    CDialog** openView = nullptr;     // the one view that runs, or null
    bool* firstAnalysis = nullptr;    // the E1 analysis window's first-analysis flag
    bool* firstCableAnalysis = nullptr;
    AnalysisMemory* kept = nullptr;   // process-wide, for the life of the program
    CString programFolder;            // without its trailing backslash
    CString programTitle;             // caption of every message box
};

// What the commands read of the loaded session.
CommandSession SessionOf(const CommandContext& c);

// 32804: the archive browser. 32772: the analysis; 32774: the result tables;
// 1561: the norms; 264: pulse shape or cable frequency response; 1503:
// jitter, cable spectrum or reflectogram; 1152: delete the session;
// 32782: the screen settings page; 32783: the analyser settings.
void OnArchive(CommandContext& c);
void OnAnalysis(CommandContext& c);
// The analysis at a record index and level (from the interval information).
void OpenAnalysisAt(CommandContext& c, int index, int level);
void OnTables(CommandContext& c);
void OnNorms(CommandContext& c);
void OnPulse(CommandContext& c);
void OnJitter(CommandContext& c);
void OnDelete(CommandContext& c);
void OnScreenSettings(CommandContext& c);
void OnAnalyserSettings(CommandContext& c);
// WM_OPEN_INFO_VIEW: the interval information at the cursor and level; the
// analysis follows unless it closed with 255.
void OpenInfoView(CommandContext& c, int cursor, int level);
// The colours changed: an open view of the CBDialog kind hears it.
void ColorsChanged(CommandContext& c);

// Runs a view modally as the one open view, with the title in the main
// window's caption (put back afterwards); returns its result byte and
// deletes it. The step runs after the modal loop, before the view is deleted.
int RunView(CommandContext& c, CBDialog* view, const CString& title,
            const std::function<void(CBDialog&)>& after = {});

// The norms record's file is written back in whole; false on a failed write.
bool SaveNorms(const CString& path, const void* record);

// The delete step after the question: unload (through the main window),
// wait, remove the folder, refresh the archive's statistics or say it failed.
// Returns whether the folder is gone.
bool DeleteSessionFolder(CommandContext& c, const CString& folder);

} // namespace vn4
