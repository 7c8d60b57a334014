/*
 * Works out, without touching a window, the folders, records and texts that the archive browser
 * shows. A session path is taken apart by WithBackslash and Component, and its month, day and time
 * folders tell FindDailyFolders where to look for sessions of the same time on later days;
 * CheckDailyRun then cuts that list to an unbroken run and needs it sorted by date. Recent
 * sessions travel as fixed-size records: RecordOfSession builds one, PushRecent puts it in front,
 * WriteRecentFile stores the list, and ReadRecentFile with RecentFolder leads back to the folder.
 * ParseSelection splits a selection text into fields. No state is kept between calls.
 */
#include "ViewDirArchive.h"

#include "Address.h"
#include "CL.h"
#include "DataD.h"

#include <platform/kernel.h>
#include <platform/paths.h>
#include <platform/registry.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace viewdir {

namespace {

// Size of one record in A_FULL.dat and B_FULL.dat; DailyRecordsCount steps through the files by
// it, so it must match their layout exactly.
constexpr int kFullRecordBytes = 300;

bool IsSeparator(TCHAR c) {
    return c == u'\\' || c == u'/';
}

// Decimal digits of text[first, first + count); -1 when one is not a digit.
int Digits(const CString& text, int first, int count) {
    // A range that runs past the end counts as not a number, so callers may pass names of any
    // length without checking first.
    if (first < 0 || first + count > text.GetLength())
        return -1;
    int v = 0;
    for (int i = first; i < first + count; ++i) {
        const TCHAR c = text[i];
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// Reads the leading digits and stops at the first other character: "12ab" gives 12, an empty text
// 0.
std::uint64_t Decimal(const CString& text) {
    std::uint64_t v = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const TCHAR c = text[i];
        if (c < u'0' || c > u'9')
            break;
        // Up to this limit v * 10 + 9 still fits in 64 bits; beyond it the result sticks at the
        // maximum instead of wrapping round to a small number.
        if (v > (UINT64_MAX - 9) / 10)
            return UINT64_MAX;
        v = v * 10 + std::uint64_t(c - u'0');
    }
    return v;
}

CString Number(std::uint64_t v) {
    CString s;
    s.Format(u"%llu", static_cast<unsigned long long>(v));
    return s;
}

// Days since 1970-01-01 of a date of the Gregorian calendar.
long DayNumber(int y, int m, int d) {
    // The year is counted from March, so January and February belong to the year before and the
    // leap day falls at its end. 1970-01-01 becomes year 1969 with era 4, yoe 369, doy 306 and doe
    // 135080; 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The component `fromEnd` places before the last of a folder path (0: the last).
CString Component(const CString& path, int fromEnd) {
    // The closing backslash makes the last component end like the others. In
    // "A:\2023_05\2023_05_17\10_20_30", fromEnd 0 gives "10_20_30", 1 the day and 2 the month;
    // asking for more components than there are gives an empty string.
    CString p = WithBackslash(path);
    int end = p.GetLength() - 1;
    for (int k = 0;; ++k) {
        int start = end - 1;
        while (start >= 0 && !IsSeparator(p[start]))
            --start;
        if (k == fromEnd)
            return p.Mid(start + 1, end - start - 1);
        if (start < 0)
            return CString();
        end = start;
    }
}

// The day of a daily folder from its day folder "YYYY_MM_DD"; -1 when the
// name is not one.
long DayOfFolder(const CString& folder) {
    // The folder's last component is the time of day, so the day stands one place before it.
    const CString day = Component(folder, 1);
    const int y = Digits(day, 0, 4), m = Digits(day, 5, 2), d = Digits(day, 8, 2);
    if (day.GetLength() != 10 || y < 0 || m < 1 || m > 12 || d < 1 || d > 31)
        return -1;
    return DayNumber(y, m, d);
}

// Collects folders named timeName at or below the given one, each with a closing backslash. A
// match is added and not searched further; other folders are entered recursively, at most eight
// levels down, and the list stops growing at kDailyMax.
void SearchDaily(const CString& folder, const CString& timeName, std::vector<CString>& out, int depth) {
    if (depth > 8)
        return;
    const std::vector<FolderEntry> entries = ListFolder(folder);
    // A folder with visible files of its own is a session: nothing below it is searched.
    for (const FolderEntry& e : entries)
        if (!e.folder && !e.hidden && e.name.CompareNoCase(kStatsCache) != 0)
            return;
    for (const FolderEntry& e : entries) {
        if (!e.folder)
            continue;
        const CString path = WithBackslash(folder) + e.name;
        // The comparison ignores case, as Windows file names do.
        if (q5::paths::EqualNoCase(std::u16string_view(e.name.GetString()), timeName.GetString())) {
            if (int(out.size()) < kDailyMax)
                out.push_back(path + u"\\");
        } else {
            SearchDaily(path, timeName, out, depth + 1);
        }
    }
}

// Creates the file anew with the parts one after the other.
bool WriteNewFile(const CString& path, std::initializer_list<std::pair<const void*, UINT>> parts,
                  CFileException* error) {
    // modeCreate empties an existing file, so the parts become its whole content. The destructor
    // closes the file on every way out.
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite, error))
        return false;
    try {
        for (const auto& part : parts)
            if (part.second > 0)
                file.Write(part.first, part.second);
    } catch (CFileException* e) {
        // The caller may pass no error object. The cause is copied out first because the exception
        // is an MFC heap object, which the handler must free with Delete.
        if (error)
            error->m_cause = e->m_cause;
        e->Delete();
        return false;
    }
    return true;
}

} // namespace

// ---- Recent list ----------------------------------------------------------------

CString RecentFileName(const CString& card, bool templateMode) {
    // Colons and backslashes cannot stand in a file name, so the card "A:\" gives
    // "A__SaveRepeat.dat". The spelling matters: "A:" without the backslash gives "A_" and thus
    // another file, so reader and writer must pass the card in the same form.
    CString name = card;
    name.Replace(u':', u'_');
    name.Replace(u'\\', u'_');
    return WithBackslash(CAddress::KORVANE_FOLDER()) + name + (templateMode ? u"SaveRepeatG.dat" : u"SaveRepeat.dat");
}

// Checks each field against its own range. ReadRecentFile does not apply this test; it returns the
// records as they are stored.
bool RecentTimeValid(const SYSTEMTIME& st) {
    return st.wYear >= 2007 && st.wYear <= 2099 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
           st.wDay <= 31 && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60;
}

// The file is a 32-bit count followed by the raw records. False means that it could not be opened;
// a file too short for the count gives true and an empty list, and a short record ends the list at
// the last whole one.
bool ReadRecentFile(const CString& path, std::vector<tagSaveRepeatRecord>& out, CFileException* error) {
    out.clear();
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, error))
        return false;
    const ULONGLONG length = file.GetLength();
    std::int32_t count = 0;
    if (length < sizeof count || file.Read(&count, sizeof count) != sizeof count)
        return true;
    const ULONGLONG fits = (length - sizeof count) / sizeof(tagSaveRepeatRecord);
    // The stored count is not relied on: a count of 5 in a file holding two whole records reads
    // two, and a negative count reads none.
    const std::int64_t n = std::min<std::int64_t>({std::int64_t(count), std::int64_t(fits), kRecentMax});
    for (std::int64_t i = 0; i < n; ++i) {
        tagSaveRepeatRecord r{};
        if (file.Read(&r, sizeof r) != sizeof r)
            break;
        out.push_back(r);
    }
    return true;
}

bool WriteRecentFile(const CString& path, const std::vector<tagSaveRepeatRecord>& records, CFileException* error) {
    // The count is capped before it is written, and the same capped number sets the byte length of
    // the records, so the two cannot disagree. An empty list writes a count of 0 and nothing after
    // it.
    const std::int32_t count = std::int32_t(std::min<std::size_t>(records.size(), kRecentMax));
    return WriteNewFile(path, {{&count, UINT(sizeof count)}, {records.data(), UINT(count * sizeof(tagSaveRepeatRecord))}},
                        error);
}

// The new record goes first and an equal older one is dropped, so reopening a session moves it to
// the top. When the list is full, the records at its end fall off.
std::vector<tagSaveRepeatRecord> PushRecent(const tagSaveRepeatRecord& record,
                                            const std::vector<tagSaveRepeatRecord>& old) {
    std::vector<tagSaveRepeatRecord> out{record};
    for (const tagSaveRepeatRecord& r : old) {
        if (int(out.size()) >= kRecentMax)
            break;
        // Equality is byte for byte, so every field counts, including the milliseconds and weekday
        // of the time. Records must therefore be zeroed before they are filled, as RecordOfSession
        // does.
        if (std::memcmp(&r, &record, sizeof r) != 0)
            out.push_back(r);
    }
    return out;
}

tagSaveRepeatRecord RecordOfSession(const CString& sessionPath, std::int32_t serial) {
    tagSaveRepeatRecord r{};
    r.iSerial = serial;
    BYTE kind = 255;
    if (!CL::GetRegFromTwoCanalData(WithBackslash(sessionPath) + u"TwoCanalSetup.ini", kind))
        kind = 255;
    r.iReg = kind;
    const CString path = WithBackslash(sessionPath);
    CL::PMReadSystemTimeFromPath(&path, r.st);
    return r;
}

CString RecentFolder(const CString& archiveRoot, const tagSaveRepeatRecord& record) {
#ifdef Q5_DESKTOP
    return DesktopRecentFolder(archiveRoot, record);
#else
    CString time;
    CL::SysTimeToPath(record.st, time);
    return WithBackslash(archiveRoot) + time;
#endif
}

// Reads at most seven digits after the first '#', which keeps the value within 32 bits:
// "Q5#0000123\" gives 123. Without a '#', or without a digit after it, the result is 0.
std::int32_t SerialOfPath(const CString& path) {
    const int hash = path.Find(u'#');
    if (hash < 0)
        return 0;
    std::int32_t serial = 0;
    for (int i = hash + 1; i < path.GetLength() && i < hash + 8; ++i) {
        const TCHAR c = path[i];
        if (c < u'0' || c > u'9')
            break;
        serial = serial * 10 + (c - u'0');
    }
    return serial;
}

CString DesktopRecentFolder(const CString& archiveRoot, const tagSaveRepeatRecord& record) {
    CString time, serial;
    CL::SysTimeToPath(record.st, time);
    // Seven digits with leading zeros, the form SerialOfPath reads back: 123 becomes
    // "Q5#0000123\". A negative serial is written as 0.
    serial.Format(u"Q5#%07d\\", int(record.iSerial < 0 ? 0 : record.iSerial));
    return WithBackslash(archiveRoot) + serial + time;
}

// Returns the text to show when the registry marks this serial as being copied, and an empty
// string when there is no objection. A path without a serial, a missing key or an unreadable value
// all count as no objection.
CString TD3Refusal(const CString& sessionPath) {
    const int hash = sessionPath.Find(u'#');
    if (hash < 0)
        return CString();
    // The serial stays text because its leading zeros are part of the key name. A backslash among
    // the seven characters means the number is shorter than that, and no key is looked up.
    const CString serial = sessionPath.Mid(hash + 1, 7);
    if (serial.IsEmpty() || serial.Find(u'\\') >= 0)
        return CString();
    HKEY key = nullptr;
    const CString sub = CString(CAddress::_ZENTORQ5_REGISTRY_CMD()) + u"Numbers\\" + serial;
    if (::RegOpenKeyEx(HKEY_LOCAL_MACHINE, sub, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return CString();
    DWORD value = 0, size = sizeof value, type = 0;
    const bool busy = ::RegQueryValueEx(key, u"DeviceInCopy", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                          ERROR_SUCCESS &&
                      value != 0;
    ::RegCloseKey(key);
    return busy ? u"Система TD-3 производит ввод измерений Zentor Q-5 " + serial : CString();
}

CString RecentLine(const tagSaveRepeatRecord& record) {
    CString time;
    CL::SysTimeToPath(record.st, time);
    // The test keeps an empty time from being truncated to a negative length.
    if (!time.IsEmpty())
        time.Truncate(time.GetLength() - 1);
    time += u" ";
    if (record.iReg >= 0 && record.iReg <= 11)
        time += CDataD::thAllRegBg(record.iReg);
    return time;
}

// ---- Selection text ---------------------------------------------------------------

CString SizeText(std::uint64_t bytes) {
    if (bytes < 1024)
        return Number(bytes) + u"B";
    // Kilobytes are rounded down, so 1536 bytes show as "1KB". Above 9216 KB the size is rounded
    // to the nearest megabyte: 10000 KB gives (10000 + 512) / 1024, shown as "10MB".
    const std::uint64_t kb = bytes / 1024;
    if (kb <= 9216)
        return Number(kb) + u"KB";
    return Number((kb + 512) / 1024) + u"MB";
}

// Expects "bytes^sessions", a line feed, then "description$kind|comment", where the caret, dollar
// and bar parts may be missing. For "2097152^3\n1с$X|note" the size text is "Сеансов 3\n2048KB",
// seconds is set, the kind is "X" and the comment " note". Level 0 or a text without a line feed
// gives the default result.
SelectionInfo ParseSelection(int level, const CString& text) {
    SelectionInfo s;
    const int lf = text.Find(u'\n');
    if (level == 0 || lf < 0)
        return s;
    const CString head = text.Left(lf);
    CString description = text.Mid(lf + 1);
    const int caret = head.Find(u'^');
    if (caret >= 0) {
        s.bytes = Decimal(head.Left(caret));
        s.sessions = Decimal(head.Mid(caret + 1));
    }
    if (s.sessions != 0)
        s.sizeText = u"Сеансов " + Number(s.sessions) + u"\n";
    s.sizeText += SizeText(s.bytes);

    // These four searches must come before the description is cut at the dollar, since they also
    // look at the kind name behind it.
    s.seconds = description.Find(u"1с") >= 0;
    s.minutes = description.Find(u"1м") >= 0;
    s.jitter = description.Find(CDataD::thAllRegBg(5)) >= 0 || description.Find(CDataD::thAllRegBg(4)) >= 0;
    s.cable = description.Find(u"Анализ кабеля") >= 0;
    const int dollar = description.Find(u'$');
    if (dollar >= 0) {
        const int bar = description.Find(u'|', dollar + 1);
        s.hasKind = true;
        s.kindName = bar >= 0 ? description.Mid(dollar + 1, bar - dollar - 1) : description.Mid(dollar + 1);
        if (bar >= 0 && bar + 1 < description.GetLength())
            s.comment = u" " + description.Mid(bar + 1);
        description = u" " + description.Left(dollar);
    }
    s.description = description;
    return s;
}

// ---- Folders ----------------------------------------------------------------------------

std::vector<FolderEntry> ListFolder(const CString& folder) {
    std::vector<FolderEntry> out;
    WIN32_FIND_DATAW fd{};
    HANDLE h = ::FindFirstFileW(WithBackslash(folder) + u"*.*", &fd);
    // A folder that cannot be listed gives the same empty result as one without entries.
    if (h == INVALID_HANDLE_VALUE)
        return out;
    do {
        // The dot test drops "." and "..", and with them other names that begin with a dot.
        // Skipping reparse points keeps the recursion of SearchDaily from following a junction
        // back into a parent folder.
        if (fd.cFileName[0] == u'.' || (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        out.push_back({CString(fd.cFileName), (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       (fd.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0});
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    return out;
}

// ---- Paths ---------------------------------------------------------------------------

CString WithBackslash(const CString& path) {
    // An empty path stays empty rather than turning into "\", which would mean the root of the
    // current drive.
    CString p = path;
    p.Replace(u'/', u'\\');
    if (!p.IsEmpty() && p[p.GetLength() - 1] != u'\\')
        p += u'\\';
    return p;
}

bool PathInside(const CString& path, const CString& folder) {
    if (path.IsEmpty() || folder.IsEmpty())
        return false;
    // Both sides end in a backslash before the prefix is compared, so "A:\Data2" does not count as
    // inside "A:\Data". A folder does count as inside itself.
    const CString p = WithBackslash(path), f = WithBackslash(folder);
    if (p.GetLength() < f.GetLength())
        return false;
    return q5::paths::EqualNoCase(std::u16string_view(p.GetString(), size_t(f.GetLength())),
                                  std::u16string_view(f.GetString()));
}

CString FolderName(const CString& path) {
    return Component(path, 0);
}

// A path too long for the field loses its last component first, so that what remains still names a
// folder; if that is not enough, it is cut at the field's length.
void CopyPathField(char16_t (&field)[kPathField], const CString& path) {
    CString p = path;
    if (p.GetLength() > kPathField - 1) {
        const int cut = p.ReverseFind(u'\\');
        if (cut >= 0)
            p.Truncate(cut);
        if (p.GetLength() > kPathField - 1)
            p.Truncate(kPathField - 1);
    }
    // Zeroing the whole field supplies the terminator, for which one character was kept free, and
    // leaves no old characters behind the text.
    std::memset(field, 0, sizeof field);
    std::memcpy(field, p.GetString(), size_t(p.GetLength()) * sizeof(char16_t));
}

// ---- Multi-day view ---------------------------------------------------------------------

std::uint32_t DailyRecordsCount(const CString& folder) {
    // The result is not a number of records but the sum of the 32-bit value at byte 4 of each
    // record, over both files. A file that cannot be opened adds nothing, and an incomplete record
    // at the end is ignored.
    std::uint32_t sum = 0;
    for (const char16_t* name : {u"A_FULL.dat", u"B_FULL.dat"}) {
        CFile file;
        if (!file.Open(WithBackslash(folder) + name, CFile::modeRead | CFile::shareDenyNone))
            continue;
        BYTE record[kFullRecordBytes];
        while (file.Read(record, sizeof record) == sizeof record) {
            std::uint32_t seconds = 0;
            std::memcpy(&seconds, record + 4, sizeof seconds);
            sum += seconds;
        }
    }
    return sum;
}

std::vector<CString> FindDailyFolders(const CString& sessionPath) {
    std::vector<CString> out;
    const CString session = WithBackslash(sessionPath);
    const CString timeName = Component(session, 0), dayName = Component(session, 1), monthName = Component(session, 2);
    const int year = Digits(monthName, 0, 4), month = Digits(monthName, 5, 2);
    if (timeName.IsEmpty() || year < 0 || month < 1 || month > 12)
        return out;
    // The archive root: what stands before the month folder.
    const CString monthFolder = session.Left(session.GetLength() - timeName.GetLength() - dayName.GetLength() - 2);
    // Two closing backslashes were taken off with time and day, one goes with the month:
    // "A:\2023_05\2023_05_17\10_20_30\" leaves "A:\2023_05\" and then "A:\".
    const CString root = monthFolder.Left(monthFolder.GetLength() - monthName.GetLength() - 1);
    for (int k = 0; k < 3; ++k) {
        // Months are counted from 0 so that division carries into the year: from December 2023 the
        // values 11, 12 and 13 give 2023_12, 2024_01 and 2024_02.
        const int m0 = month - 1 + k;
        CString name;
        name.Format(u"%d_%.2d", year + m0 / 12, m0 % 12 + 1);
        const CString folder = root + name + u"\\";
        for (const FolderEntry& e : ListFolder(folder)) {
            // In the session's own month, days before it are skipped. Comparing names as text
            // works because month and day have leading zeros; the session's own day stays in.
            if (!e.folder || (k == 0 && e.name.Compare(dayName) < 0))
                continue;
            SearchDaily(folder + e.name, timeName, out, 0);
        }
    }
    // The paths share one root, so text order is date order, which CheckDailyRun relies on.
    std::sort(out.begin(), out.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
    if (int(out.size()) > kDailyMax)
        out.resize(kDailyMax);
    return out;
}

// Shortens the list to its leading run: each day must follow the one before, and its sum must lie
// within kDailyCountSpread of the first folder's. Days 17, 18 and 20 keep two folders. A list of
// fewer than two is left as it is, and a first folder with a sum of 0 empties the list.
void CheckDailyRun(std::vector<CString>& folders) {
    if (folders.size() < 2)
        return;
    const std::uint32_t first = DailyRecordsCount(folders[0]);
    if (first == 0) {
        folders.clear();
        return;
    }
    // Consecutive calendar days: daylight-saving changes keep the run.
    long previous = DayOfFolder(folders[0]);
    size_t kept = 1;
    for (; kept < folders.size(); ++kept) {
        const long day = DayOfFolder(folders[kept]);
        const std::uint32_t count = DailyRecordsCount(folders[kept]);
        // The values are unsigned, so the smaller is taken from the larger. Measuring against the
        // first day, not the previous one, keeps small differences from adding up along the run.
        const std::uint32_t spread = count > first ? count - first : first - count;
        if (previous < 0 || day != previous + 1 || spread > kDailyCountSpread)
            break;
        previous = day;
    }
    folders.resize(kept);
}

// ---- Comment -------------------------------------------------------------------------------

bool WriteInfoFile(const CString& folder, const CString& text, CFileException* error) {
    // The text is stored as bare UTF-16 code units, without byte order mark or terminator; an
    // empty text leaves an empty file.
    return WriteNewFile(WithBackslash(folder) + u"Info.txt",
                        {{text.GetString(), UINT(text.GetLength() * sizeof(char16_t))}}, error);
}

} // namespace viewdir
