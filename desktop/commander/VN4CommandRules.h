// The rules of the main window's view commands that do not need a window:
// which analysis window a session opens and where, whether the result tables
// open, what is remembered between analyses, and the archive browser's card
// name.
#pragma once

#include <platform/base.h>

#include <cstddef>
#include <cstdint>

namespace vn4 {

// What the commands read of the loaded session.
struct CommandSession {
    bool processPossible = false;  // CGlobals::ProcessIsPossible
    bool tablePossible = false;    // CGlobals::TableIsPossible
    bool cable = false;            // CMainSource::IsSavedAnalog
    int seconds[2] = {0, 0};       // the stored seconds of channels A and B
    int lowestLevel = -1;          // record levels: 0 s, 1 min, 2 15 min, 3 h, 4 day
    int highestLevel = -1;
};

// The larger seconds count less 1 (-1 with no seconds).
int LastSecond(const CommandSession& s);

enum class AnalysisWindow { None, Process, ProcA };
// The window that "Анализ" opens, or none.
AnalysisWindow AnalysisTarget(const CommandSession& s);
// Whether "Отчет" opens the result tables.
bool TablesOpen(const CommandSession& s);

// Kept for the life of the program between analyses.
struct AnalysisMemory {
    int level = 0;     // E1 analysis: interval level
    int position = 0;  // E1 analysis: its cursor, the record index at that level
    int third = 0;     // E1 analysis: its first graph
    int cableLevel = 0;
    int cablePosition = 0;
};

// Where an analysis window opens. With bySecond the position is a second
// (the window finds its record), otherwise a record index.
struct AnalysisStart {
    int lastSecond = 0;
    int level = 0;
    int position = 0;
    bool bySecond = true;
    int third = 0;
};
AnalysisStart ErrorAnalysisStart(const CommandSession& s, bool first, const AnalysisMemory& kept);
// The cable time series: its kept level, at the last second.
AnalysisStart CableAnalysisStart(const CommandSession& s, bool first, const AnalysisMemory& kept);
// Opened from the interval information window at its index and level.
AnalysisStart ErrorAnalysisAt(const CommandSession& s, int index, int level, bool first,
                              const AnalysisMemory& kept);

// The state record "GenSetup.ini": the card name at 92 (wide text up to the
// kind mask) and the archive browser's kind mask at 352.
constexpr std::size_t kStateRecordSize = 400;
constexpr std::size_t kCardNameOffset = 92;
constexpr std::size_t kViewKindsOffset = 352;
constexpr int kCardNameChars = int((kViewKindsOffset - kCardNameOffset) / 2);
static_assert(kCardNameChars == 130);

// The card name for the archive browser: the record's text when it has 1 to
// 63 characters, else the program folder in capitals. A text without a
// terminator before the kind mask counts as too long.
CString ArchiveCardName(const std::uint8_t (&record)[kStateRecordSize], const CString& programFolder);
std::int32_t ViewKinds(const std::uint8_t (&record)[kStateRecordSize]);
void SetViewKinds(std::uint8_t (&record)[kStateRecordSize], std::int32_t kinds);

// The name shown by "Удалить": the session path's last folder.
CString SessionFolderName(const CString& sessionPath);

} // namespace vn4
