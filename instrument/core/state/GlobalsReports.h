// The reports folder of a loaded session and its side files: the commander
// writes every file report of a session into the session's path below
// "Q5Archive\Reports\" instead of "Q5Archive\", numbered per report type.
#pragma once

#include <platform/base.h>

#include <cstddef>
#include <cstdint>

#ifdef Q5_DESKTOP
class CGlobals;
class CMainSource;

// Report type indexes 0..14; their names are the stems of the report files.
constexpr int REPORT_TYPE_COUNT = 15;
// Numbers 000..999 of one report type.
constexpr int REPORT_NUMBERS = 1000;

// Type name of a report type index ("Diagr" ... "VF_P862T"); "" outside 0..14.
LPCTSTR thREPORT_TYPE(int index);

#pragma pack(push, 1)
// "Prop.dat" of a reports folder (8 bytes, little-endian): what the reports
// browser shows of the session without loading it.
struct tagPropDat {
    std::int32_t iRegKind; // 0: registration kind 0..11, -1 unknown
    std::int32_t iLength;  // 4: session length in seconds
};
#pragma pack(pop)
static_assert(sizeof(tagPropDat) == 8);
static_assert(offsetof(tagPropDat, iLength) == 4);

// Registration kind of the loaded session's common set-up record; -1 without
// a record (or a source) or when its kind byte is 255.
int GetSessionRegKind(CMainSource* source);
// Writes "Prop.dat" (the kind of source and length) into folder, making the
// folder when it is missing.
void WritePropDat(CMainSource* source, int length, const CString& folder);
// Folder of the loaded session: the session path, or for the archive
// variant the first of its daily folders; empty without a session.
CString ReportSessionPath(const CGlobals& g, bool archive);
// The reports folder of a session folder: "Q5Archive\" becomes
// "Q5Archive\Reports\" (a session outside the archive keeps its own
// folder), with a trailing backslash; empty for an empty path.
CString ReportsFolderOf(const CString& sessionPath);
// True when the reports folder lies inside an archive's "Reports\" folder,
// and so holds nothing but reports.
bool IsReportsArchiveFolder(const CString& reportsFolder);
// Instrument serial of the loaded session for report titles: the 7
// characters after the archive root and "Q5#"; empty without a session or
// when the session does not lie in an instrument's folder of the archive.
CString GetSessionSerial(const CGlobals& g);
#endif
