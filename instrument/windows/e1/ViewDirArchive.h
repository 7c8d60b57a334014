// The archive browser's work apart from its window: the recent list
// ("SaveRepeat.dat"), the reading of a folder's selection text, the run of
// daily sessions of the multi-day view, the session-path field rule, the
// path protection rule and the session comment ("Info.txt").
#pragma once

#include <platform/base.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)
// One record of the recent list.
struct tagSaveRepeatRecord {
    std::int32_t iSerial; // 0: the instrument's serial (0 on the instrument)
    std::int32_t iReg;    // 4: registration kind of the session, 255 unreadable
    SYSTEMTIME st;        // 8: session start, from the session path
};
#pragma pack(pop)
static_assert(sizeof(tagSaveRepeatRecord) == 24);
static_assert(offsetof(tagSaveRepeatRecord, iSerial) == 0);
static_assert(offsetof(tagSaveRepeatRecord, iReg) == 4);
static_assert(offsetof(tagSaveRepeatRecord, st) == 8);
static_assert(sizeof(SYSTEMTIME) == 16);

namespace viewdir {

constexpr int kRecentMax = 20;
constexpr int kDailyMax = 45;
// Characters of the session and template path fields, terminator included.
constexpr int kPathField = 64;
// Records count of a daily run may stray this far from the first day's.
constexpr std::uint32_t kDailyCountSpread = 30;
// The statistics cache a session folder keeps beside its records.
inline constexpr TCHAR kStatsCache[] = u"FolderParam.ttt";

// ---- Recent list ----------------------------------------------------------
// The file of a card's recent list: the instrument folder, the card name
// with ":" and "\" as "_", "SaveRepeat.dat" ("SaveRepeatG.dat" for templates).
CString RecentFileName(const CString& card, bool templateMode);
// True for a record whose time names a possible session folder.
bool RecentTimeValid(const SYSTEMTIME& st);
// Reads the records the file holds: the count is bounded by the file's
// length and by 20; a negative count reads nothing. False (the list empty)
// when the file cannot be opened; *error then describes it.
bool ReadRecentFile(const CString& path, std::vector<tagSaveRepeatRecord>& out, CFileException* error);
// Writes the file anew with the count and the records (at most 20).
bool WriteRecentFile(const CString& path, const std::vector<tagSaveRepeatRecord>& records, CFileException* error);
// The new record first, then the old ones in order without its byte-equal
// copies, at most 20 in all.
std::vector<tagSaveRepeatRecord> PushRecent(const tagSaveRepeatRecord& record,
                                            const std::vector<tagSaveRepeatRecord>& old);
// The record of a session folder: kind from its "TwoCanalSetup.ini" (255
// when unreadable), start time from its path.
tagSaveRepeatRecord RecordOfSession(const CString& sessionPath, std::int32_t serial);
// The session folder a record names below the archive root (trailing backslash).
CString RecentFolder(const CString& archiveRoot, const tagSaveRepeatRecord& record);
// The commander's local archive keeps each instrument's sessions below
// "Q5#" + its 7-digit serial: the serial a path names (0 without "#"), and
// the session folder of a record there.
std::int32_t SerialOfPath(const CString& path);
CString DesktopRecentFolder(const CString& archiveRoot, const tagSaveRepeatRecord& record);
// The refusal of a session whose instrument the TD-3 system is taking in
// (the commander's key, "Numbers\<serial>", value "DeviceInCopy" not 0);
// empty when the session may be opened.
CString TD3Refusal(const CString& sessionPath);
// The line of the recent combo: the time path without its last backslash,
// a blank and the kind's name (kinds 0..11 only).
CString RecentLine(const tagSaveRepeatRecord& record);

// ---- Selection text of the folder tree ------------------------------------
// "1023B", "1KB" up to 9216 KB, then "9MB".
CString SizeText(std::uint64_t bytes);

struct SelectionInfo {
    std::uint64_t bytes = 0;
    std::uint64_t sessions = 0;
    CString sizeText;     // "Сеансов n\n" (n not 0) and the size
    CString description;  // " " + the text before "$" (all of it without "$")
    CString comment;      // " " + the text after "|", empty when nothing follows
    CString kindName;     // between "$" and "|"; empty without "$"
    bool hasKind = false;
    bool seconds = false; // "1с": per-second data present
    bool minutes = false; // "1м": per-minute data present
    bool jitter = false;  // a JTF or MTJ session
    bool cable = false;   // "Анализ кабеля"
};
// Reads the tree's text "bytes^sessions\ndescription" of a selection level
// (0 nothing, 1 folder, 2 session). A text without a line feed leaves all
// empty; one without "^" counts 0 bytes and 0 sessions.
SelectionInfo ParseSelection(int level, const CString& text);

// ---- Folders --------------------------------------------------------------------
struct FolderEntry {
    CString name;
    bool folder;
    bool hidden;
};
// The entries of a folder but "." names and links (empty when it cannot be listed).
std::vector<FolderEntry> ListFolder(const CString& folder);

// ---- Paths ------------------------------------------------------------------
// Windows path with "/" as "\" and a trailing backslash.
CString WithBackslash(const CString& path);
// True when `path` equals `folder` or lies inside it; "/" and "\" alike,
// case ignored, as the card's file system maps names.
bool PathInside(const CString& path, const CString& folder);
// The folder's own name (last component of a path with or without its backslash).
CString FolderName(const CString& path);
// The session-path field rule: a path longer than 63 characters loses its
// last backslash and what follows, and never more than 63 are kept.
void CopyPathField(char16_t (&field)[kPathField], const CString& path);

// ---- Multi-day view -------------------------------------------------------------
// Seconds counted by the whole-session files "A_FULL.dat" and "B_FULL.dat"
// of a session folder (sum of the 32-bit words at offset 4 of their 300-byte
// records; a missing file counts 0).
std::uint32_t DailyRecordsCount(const CString& folder);
// The folders of the same time of day in the session's month (from its day
// on) and the two following months, sorted, at most 45.
std::vector<CString> FindDailyFolders(const CString& sessionPath);
// Keeps the run of consecutive calendar days whose counts stay within 30 of
// the first day's; a first day of count 0 empties the list.
void CheckDailyRun(std::vector<CString>& folders);

// ---- Comment ------------------------------------------------------------------------
// Writes "Info.txt" of the folder anew: the text as UTF-16LE, no byte-order
// mark, no terminator (an empty text leaves an empty file).
bool WriteInfoFile(const CString& folder, const CString& text, CFileException* error);

} // namespace viewdir
