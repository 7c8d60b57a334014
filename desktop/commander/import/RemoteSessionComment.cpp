// The remote session description, read file by file over the link.
#include "RemoteSessionComment.h"

#include "AnalogData.h"
#include "CL.h"
#include "DataD.h"
#include "RemoteLink.h"
#include "SessionFiles.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds a one-line description of a session folder that is read over the link.
// GetRemoteSessionComment takes the kind from TwoCanalSetup.ini and then counts points for kinds 4
// and 5, or works out a duration from the finest level file present. The interval functions write
// into the caller's variables and leave them alone when they find nothing, so the starting values
// matter. A final amount of zero leaves the description empty.
constexpr DWORD kAbsent = 0xFFFFFFFF;
constexpr TCHAR kChannels[2] = {u'A', u'B'};
// Ordered from finest to coarsest. The file names, interval names, seconds and the record size and
// minimum tables below share one index.
constexpr const TCHAR* kLevelFiles[4] = {u"_SEC.dat", u"_MIN.dat", u"_MIN15.dat", u"_HOUR.dat"};
constexpr const TCHAR* kIntervals[4] = {u"Интервал 1с", u"Интервал 1м", u"Интервал 15м", u"Интервал 1ч"};
constexpr __int64 kLevelSeconds[4] = {1, 60, 900, 3600};

// An empty folder becomes a lone backslash, so callers can append a file name directly.
CString WithBackslash(const CString& folder) {
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != u'\\')
        return folder + u'\\';
    return folder;
}

// A remote file's length, 0 for an absent one (absent files never count).
DWORD PresentLength(const CString& path) {
    const DWORD length = RemoteGetFileLength(path);
    return length == kAbsent ? 0 : length;
}

bool HasCanalSetup(const CString& folder, TCHAR channel) {
    return RemoteFileExists(folder + channel + u"CanalSetup.ini") != 0;
}

// The finest level file of a channel that exists: its records and level;
// false when none exists. sizes: bytes per record of the four levels.
bool FinestLevel(const CString& folder, TCHAR channel, const DWORD sizes[4], int& level, DWORD& records) {
    // The first file that exists decides, even if it is too short for one record: it then counts 0
    // records and no coarser level is tried. A 2800-byte "_SEC.dat" with 28-byte records gives
    // level 0 and 100 records.
    for (level = 0; level < 4; ++level) {
        const DWORD length = RemoteGetFileLength(folder + channel + kLevelFiles[level]);
        if (length == kAbsent)
            continue;
        records = sizes[level] ? length / sizes[level] : 0;
        return true;
    }
    return false;
}

// The seconds a channel's session file counts; -1 when it cannot be read.
__int64 RemoteSessionSeconds(const CString& folder, TCHAR channel) {
    BYTE head[8] = {};
    // Anything short of the full 8 bytes counts as unreadable, so the number at offset 4 is never
    // taken from a partial read.
    if (ReadRemoteFile(folder + channel + u"_FULL.dat", head, sizeof head) != sizeof head)
        return -1;
    return static_cast<__int64>(session_files::Read32(head + 4));
}

} // namespace

void GetSessionInterval(const CString& folderIn, __int64& duration, CString& channels, CString& interval) {
    static constexpr DWORD kSizes[4] = {28, 108, 184, 184};
    // Fewest records for a channel to be listed: 60 one-second records, 2 one-minute ones, or 1 at
    // the coarser levels.
    static constexpr DWORD kMinimum[4] = {60, 2, 1, 1};
    const CString folder = WithBackslash(folderIn);
    for (TCHAR channel : kChannels) {
        if (!HasCanalSetup(folder, channel))
            continue;
        int level = 0;
        DWORD records = 0;
        if (!FinestLevel(folder, channel, kSizes, level, records))
            continue;
        // Interval files grow in zero-filled blocks ahead of the recording: a
        // session cut off by a power loss (its seconds compressed away later)
        // measured no more intervals than its seconds fill.
        const __int64 seconds = level > 0 ? RemoteSessionSeconds(folder, channel) : -1;
        if (seconds >= 0) {
            // Rounds up so that a partly filled interval still counts. With 130 seconds at the
            // one-minute level, (130 + 59) / 60 gives 3, so 5 records in the file become 3 and the
            // duration 180.
            const __int64 span = kLevelSeconds[level];
            records = DWORD(std::min<__int64>(records, (seconds + span - 1) / span));
        }
        // Too few records leave the channel out; its duration still counts.
        duration = static_cast<__int64>(records) * kLevelSeconds[level];
        if (records < kMinimum[level])
            continue;
        if (!channels.IsEmpty())
            channels += u',';
        channels += channel;
        // Duration and interval are single values for both channels, so B overwrites what A set.
        interval = kIntervals[level];
    }
}

void GetSessionIntervalA(const CString& folderIn, int kind, __int64& duration, CString& channels, CString& interval) {
    if (kind >= 9)
        return;
    const CString folder = WithBackslash(folderIn);
    if (!HasCanalSetup(folder, u'A'))
        return;
    const DWORD perSecond = DWORD(CDataA::ARecordSize0(kind));
    const DWORD perInterval = DWORD(CDataA::ARecordSizeN(kind));
    // The three coarser levels share one record size; the one-second level has its own.
    const DWORD sizes[4] = {perSecond, perInterval, perInterval, perInterval};
    static constexpr DWORD kMinimum[4] = {5, 2, 1, 1};
    int level = 0;
    DWORD records = 0;
    if (!FinestLevel(folder, u'A', sizes, level, records))
        return;
    // Until this line the caller's duration stands, so a folder without usable level files keeps
    // the value it came with.
    duration = static_cast<__int64>(records) * kLevelSeconds[level];
    if (records < kMinimum[level])
        return;
    channels = u"A";
    interval = kIntervals[level];
}

bool ReadRemoteAnalogSetup(const CString& folderIn, int& kind, __int64& duration) {
    const CString path = WithBackslash(folderIn) + u"Analog.ini";
    if (RemoteFileExists(path) == 0)
        return false;
    BYTE setup[48] = {};
    if (ReadRemoteFile(path, setup, sizeof setup) == 0)
        return false;
    kind = setup[0];
    // A placeholder of one second. GetSessionIntervalA may replace it; otherwise it keeps the
    // amount from being zero, which would suppress the description.
    duration = 1;
    return true;
}

void GetSessionDataMarks(const CString& folderIn, int kind, CString& marks) {
    const CString folder = WithBackslash(folderIn);
    // A file of exactly 16 bytes earns no mark, and neither does an absent one, whose length is
    // taken as 0.
    if (PresentLength(folder + u"PULSE.dat") > 16)
        marks += u"Им ";
    if (PresentLength(folder + u"JITTER.dat") > 16)
        marks += u"Дж ";
    if (PresentLength(folder + u"SpectrSgn.dat") > 16 || PresentLength(folder + u"P862.dat") > 63)
        marks += session_files::SpectrumMark(kind);
}

void GetRemoteSessionComment(LPCTSTR folderIn, TCHAR* out) {
    if (!out)
        return;
    // Cleared first, so each early return leaves an empty text. The buffer needs room for
    // REMOTE_COMMENT_CHARS characters and a terminator.
    out[0] = 0;
    const CString folder = WithBackslash(CString(folderIn ? folderIn : u""));
    if (!CL::PathIsSeance(folder))
        return;
    BYTE registered = 255, format = 0;
    if (!RemoteGetRegFromTwoCanalData(folder + u"TwoCanalSetup.ini", registered, &format))
        return;
    int kind = registered;
    // The name is fixed from the registered kind here; Analog.ini may change kind below, which
    // then affects the interval and the marks.
    const CString kindName = kind >= 12 ? CString(u"НЕКОРРЕКТНО") : CString(CDataD::thAllRegBg(kind));

    CString channels, interval, amountText;
    __int64 amount = 0;
    if (kind == 4 || kind == 5) {
        // The header length depends on kind and format. For kind 4 with format 70 it is 20 bytes,
        // so a file of 340 bytes holds (340 - 20) / 16 = 20 points.
        const DWORD header = kind == 4 ? (format < 70 ? 16 : 20) : (format < 70 ? 12 : 16);
        for (TCHAR channel : kChannels) {
            const DWORD length = RemoteGetFileLength(folder + channel + (kind == 4 ? u"MTJ.dat" : u"JTF.dat"));
            if (length == 0 || length == kAbsent)
                continue;
            channels += channel;
            // A file shorter than its header holds no points.
            amount = length > header ? (length - header) / 16 : 0;
        }
        amountText.Format(u" точек %d", int(amount));
    } else {
        __int64 duration = 0;
        if (ReadRemoteAnalogSetup(folder, kind, duration)) {
            amount = duration;
            GetSessionIntervalA(folder, kind, amount, channels, interval);
        } else {
            GetSessionInterval(folder, amount, channels, interval);
        }
        CL::PMGetDayHourMin(amount, amountText, true);
    }
    CString marks = u"|";
    GetSessionDataMarks(folder, kind, marks);
    if (amount == 0)
        return;
    CString text = channels + u": " + amountText + u"   " + interval;
    // These two kinds lose the channel and interval part, leaving the kind name and marks after
    // "$".
    if (kind == 9 || kind == 10)
        text.Empty();
    if (!kindName.IsEmpty())
        text += u"$" + kindName + marks;
    // A longer text is cut to leave room for the terminator.
    const int n = std::min(text.GetLength(), REMOTE_COMMENT_CHARS);
    std::memcpy(out, LPCTSTR(text), std::size_t(n) * sizeof(TCHAR));
    out[n] = 0;
}
