// Where a statistics record of an E1 session begins, shared by every window
// and report that shows a record's time.
#pragma once

#include "ArchiveFiles.h"

#include <cstdint>

// Seconds from the session's start to the start of record `record` of a level
// (a level outside 0..5 as seconds). Every record of the whole-session file
// begins with the session; only daily sessions joined into one view (their
// whole-session records side by side) are a day a record.
constexpr std::int64_t E1RecordStartSeconds(int level, std::int64_t record, bool joinedDays)
{
    if (level < 0 || level >= E1_LEVELS)
        level = E1_LEVEL_SEC;
    if (level == E1_LEVEL_FULL && !joinedDays)
        return 0;
    return record * E1_LEVEL_SECONDS[level];
}
