/*
 * Works out what the view commands may open and where, from plain values and without touching a
 * window. A session's seconds and record levels decide whether an analysis or the tables open; the
 * start functions then turn them, with what was kept from an earlier analysis, into a level and a
 * position. The rest reads and writes fields of the state record by byte offset. Nothing is stored
 * here, so keeping the memory up to date is the caller's task.
 */
#include "VN4CommandRules.h"

#include <algorithm>
#include <cstring>

namespace vn4 {

int LastSecond(const CommandSession& s) { return std::max(s.seconds[0], s.seconds[1]) - 1; }

namespace {
// Unset levels are -1 and fail. The highest must be above 0, so a session with second records only
// does not pass.
bool LevelsUsable(const CommandSession& s) {
    return s.lowestLevel >= 0 && s.highestLevel > 0 && s.highestLevel >= s.lowestLevel;
}
} // namespace

AnalysisWindow AnalysisTarget(const CommandSession& s) {
    if (!s.processPossible || (s.seconds[0] == 0 && s.seconds[1] == 0))
        return AnalysisWindow::None;
    // One second is no time series.
    if (std::max(s.seconds[0], s.seconds[1]) == 1)
        return AnalysisWindow::None;
    // Tested before the levels, so a cable session opens even when its levels are not usable.
    if (s.cable)
        return AnalysisWindow::ProcA;
    return LevelsUsable(s) ? AnalysisWindow::Process : AnalysisWindow::None;
}

bool TablesOpen(const CommandSession& s) {
    // The longer channel decides: 59 seconds are refused, 60 are enough.
    return s.tablePossible && LevelsUsable(s) && (s.seconds[0] > 0 || s.seconds[1] > 0) &&
           std::max(s.seconds[0], s.seconds[1]) >= 60;
}

AnalysisStart ErrorAnalysisStart(const CommandSession& s, bool first, const AnalysisMemory& kept) {
    AnalysisStart a;
    a.lastSecond = LastSecond(s);
    a.level = first ? s.highestLevel : kept.level;
    a.bySecond = first;
    // With 600 and 300 seconds the first opening stands at second 599. Later ones use the kept
    // position, which is a record index, hence bySecond is false then.
    a.position = first ? a.lastSecond : kept.position;
    a.third = first ? 0 : kept.third;
    return a;
}

AnalysisStart CableAnalysisStart(const CommandSession& s, bool first, const AnalysisMemory& kept) {
    AnalysisStart a;
    a.lastSecond = LastSecond(s);
    a.level = first ? s.highestLevel : kept.cableLevel;
    a.bySecond = true;
    a.position = a.lastSecond;
    return a;
}

AnalysisStart ErrorAnalysisAt(const CommandSession& s, int index, int level, bool first,
                              const AnalysisMemory& kept) {
    AnalysisStart a;
    a.lastSecond = LastSecond(s);
    a.level = level;
    a.bySecond = false;
    a.position = index;
    a.third = first ? 0 : kept.third;
    return a;
}

CString ArchiveCardName(const std::uint8_t (&record)[kStateRecordSize], const CString& programFolder) {
    char16_t text[kCardNameChars];
    std::memcpy(text, record + kCardNameOffset, sizeof text);
    // With no terminator the search stops at the end and the length is 130, which the test below
    // refuses.
    const int length = int(std::find(text, text + kCardNameChars, u'\0') - text);
    if (length >= 1 && length <= 63)
        return CString(text, length);
    CString upper = programFolder;
    upper.MakeUpper();
    return upper;
}

std::int32_t ViewKinds(const std::uint8_t (&record)[kStateRecordSize]) {
    std::int32_t kinds;
    std::memcpy(&kinds, record + kViewKindsOffset, sizeof kinds);
    return kinds;
}

void SetViewKinds(std::uint8_t (&record)[kStateRecordSize], std::int32_t kinds) {
    std::memcpy(record + kViewKindsOffset, &kinds, sizeof kinds);
}

CString SessionFolderName(const CString& sessionPath) {
    CString path = sessionPath;
    // Closing backslashes go first, or the last folder would come out empty: "D:\A\S1\" gives
    // "S1".
    while (!path.IsEmpty() && path[path.GetLength() - 1] == u'\\')
        path = path.Left(path.GetLength() - 1);
    const int slash = path.ReverseFind(u'\\');
    return slash < 0 ? path : path.Mid(slash + 1);
}

} // namespace vn4
