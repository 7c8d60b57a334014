// What a stored session folder holds, its one-line description for the
// archive list, and the consistency check of its statistics files (with the
// repair of the first interval records written by old software).
#include "AnalogData.h"
#include "ArchiveFiles.h"
#include "CL.h"
#include "DataD.h"
#include "E1Data.h"
#include "E1FandS.h"
#include "MainSource.h"
#include "MemoFile.h"
#include "MemoFileMap.h"
#include "SessionFiles.h"

#include <platform/msgbox.h>

#include <algorithm>
#include <cstring>

using namespace session_files;

namespace {

constexpr int kNoSession = -2;

// Reading of the registration kind and software mark; kind 255 and mark 0
// when "TwoCanalSetup.ini" cannot be read.
bool ReadKind(const CString& folder, BYTE& kind, BYTE& mark) {
    kind = 255;
    mark = 0;
    return CL::GetRegFromTwoCanalData(folder + u"TwoCanalSetup.ini", kind, &mark);
}

LPCTSTR JitterFileEnding(BYTE kind) { return kind == 5 ? u"JTF.dat" : u"MTJ.dat"; }

// Bytes of the header of a JTF or MTJ file written with the mark.
DWORD JitterHeader(BYTE kind, BYTE mark) {
    if (kind == 5)
        return mark < 0x46 ? 12 : 16;
    return mark < 0x46 ? 16 : 20;
}

// Bytes behind the header (0 for a file shorter than its header).
DWORD JitterPayload(const CString& path, BYTE kind, BYTE mark) {
    DWORD length = CL::FileExists(path);
    DWORD header = JitterHeader(kind, mark);
    return length > header ? length - header : 0;
}

// Points of a JTF or MTJ file. The current layout counts its points in its
// first header word: a run cut off by a power loss leaves the room of the
// points it did not reach behind them, which are no points.
DWORD JitterPoints(const CString& path, BYTE kind, BYTE mark) {
    const DWORD payload = JitterPayload(path, kind, mark);
    if (mark < 0x46 || payload < 16)
        return payload / 16;
    const DWORD header = JitterHeader(kind, mark);
    return DWORD(CMemoFile::CountedRecords(payload + header, int(header / 4), 16, CL::GetFileUINT(path, 0)));
}

CString PortFile(const CString& folder, int port, int level) {
    CString path;
    CDataD::GetSavingFileName(&folder, port, level, path);
    return path;
}

bool HasCanalSetup(const CString& folder, int port) {
    return CL::FileExists(folder + (port == 0 ? u"A" : u"B") + u"CanalSetup.ini") != 0;
}

// The finest level with data of one port, as the archive list weighs it.
struct PortLevels {
    int code = kNoSession;     // 0..3, or -2
    bool found = false;        // some level file exists
    int level = 0;             // the finest level found
    UINT records = 0;          // records of the finest level
    __int64 seconds = 0;       // the duration they cover
    bool cutSeconds = false;   // second file shorter than the session
};

// Interval records of an E1 port's file that the session measured, as the
// loader takes them: no more than its seconds fill, and those numbered as
// their place. The files grow in zero-filled steps ahead of the recording,
// so a session cut off by a power loss leaves room behind its records that
// is no measurement (also after its second files were compressed away).
UINT E1IntervalRecords(const CString& path, int level, UINT whole, UINT sessionSeconds) {
    const UINT span = E1_LEVEL_SECONDS[level];
    const UINT needed = UINT((std::uint64_t(sessionSeconds) + span - 1) / span);
    const UINT n = std::min(whole, needed);
    if (n == 0)
        return 0;
    DWORD mapped = 0;
    const void* view = MapExistingFile(path, nullptr, false, mapped, std::uint64_t(n) * E1_REC_SIZE[level]);
    if (!view)
        return 0;
    const UINT proven = CMainSource::ProvenRecords(level, static_cast<const BYTE*>(view),
                                                   std::min<UINT>(n, mapped / E1_REC_SIZE[level]));
    UnmapReportingFailure(view);
    return proven;
}

// sizes: second, minute, 15-minute, hour record sizes; capSeconds: the
// session's seconds count caps the second records (E1 only); minimum: second
// records a usable session needs; cableKind: a cable kind's files count the
// records written (0: E1, counted by length).
PortLevels FinestLevel(const CString& folder, int port, const DWORD sizes[4], bool capSeconds, UINT sessionSeconds,
                       UINT minimum, int cableKind = 0) {
    static constexpr UINT kLevelSpan[4] = {1, 60, 900, 3600};
    static constexpr UINT kLevelMinimum[4] = {0, 2, 1, 1};
    PortLevels r;
    for (int level = 0; level < 4; ++level) {
        DWORD length = CL::FileExists(PortFile(folder, port, level));
        if (length == 0)
            continue;
        r.found = true;
        UINT n = cableKind ? CDataA::StoredRecords(PortFile(folder, port, level), level, cableKind)
                           : length / sizes[level];
        if (level > 0 && capSeconds)
            n = E1IntervalRecords(PortFile(folder, port, level), level, n, sessionSeconds);
        if (level == 0 && capSeconds) {
            r.cutSeconds = n < sessionSeconds;
            n = std::min(n, sessionSeconds);
        }
        r.level = level;
        r.records = n;
        r.seconds = static_cast<__int64>(n) * kLevelSpan[level];
        r.code = n < (level == 0 ? minimum : kLevelMinimum[level]) ? kNoSession : level;
        return r;
    }
    return r;
}

void E1Sizes(DWORD sizes[4]) {
    sizes[0] = 28;
    sizes[1] = 108;
    sizes[2] = 184;
    sizes[3] = 184;
}

void CableSizes(int kind, DWORD sizes[4]) {
    sizes[0] = DWORD(CDataA::ARecordSize0(kind));
    sizes[1] = sizes[2] = sizes[3] = DWORD(CDataA::ARecordSizeN(kind));
}

int CableResult(int kind, int result) { return IsCableKind(kind) && result >= 0 ? 0xFF - kind : result; }

} // namespace

namespace session_files {

CString SessionFolder(LPCTSTR folder) {
    CString f(folder ? folder : u"");
    if (!f.IsEmpty() && f[f.GetLength() - 1] != u'\\')
        f += u'\\';
    return f;
}

bool ReadCableKind(const CString& folder, int& kind) {
    BYTE setup[kCableSetupSize] = {};
    if (!CL::ReadIniFileFullFN(folder + u"Analog.ini", setup, sizeof setup, true))
        return false;
    kind = setup[0];
    return true;
}

UINT SessionSeconds(const CString& folder, int port) {
    CString path = PortFile(folder, port, 5);
    // A session file too short to hold the count has none.
    if (CL::FileExists(path) < 8)
        return 0;
    return CL::GetFileUINT(path, 4);
}

} // namespace session_files

int E1Data::GetMainData(LPCTSTR folderIn, int* ports) {
    const CString folder = SessionFolder(folderIn);
    BYTE kind = 255;
    BYTE mark = 0;
    if (!ReadKind(folder, kind, mark))
        return 0;
    int dummy = 0;
    int& count = ports ? *ports : dummy;

    if (kind == 5 || kind == 4) {
        for (int port = 0; port < 2; ++port) {
            CString path = folder + (port == 0 ? u"A" : u"B") + JitterFileEnding(kind);
            if (JitterPoints(path, kind, mark) >= 1) {
                count += port + 1;
                return kind == 5 ? 0xFE : 0xFF;
            }
        }
        return kNoSession;
    }

    int cableKind = 0;
    if (ReadCableKind(folder, cableKind)) {
        kind = BYTE(cableKind);
        const int before = count;
        count = before + 1;
        if (CL::FileExists(folder + u"SpectrSgn.dat") > 20)
            return 0xFF - kind;
        count = before;
    }

    DWORD sizes[4];
    const bool cable = IsCableKind(kind);
    if (cable)
        CableSizes(kind, sizes);
    else
        E1Sizes(sizes);
    int result = 0;
    for (int port = 0; port < 2; ++port) {
        if (!HasCanalSetup(folder, port))
            continue;
        PortLevels levels =
            FinestLevel(folder, port, sizes, !cable, SessionSeconds(folder, port), 60, cable ? int(kind) : 0);
        if (!levels.found)
            continue;
        result = levels.code;
        if (result != kNoSession)
            count += port + 1;
    }
    return CableResult(kind, result);
}

__int64 E1Data::ShortSessionSeconds(LPCTSTR folderIn, __int64* shortest) {
    static constexpr __int64 kShortest[4] = {60, 120, 900, 3600};
    const CString folder = SessionFolder(folderIn);
    BYTE kind = 255;
    BYTE mark = 0;
    int ports = 0;
    const int code = GetMainData(folder, &ports);
    if ((code >= 0 && ports >= 1) || !ReadKind(folder, kind, mark) || kind == 4 || kind == 5)
        return -1;
    int cableKind = 0;
    const bool cable = ReadCableKind(folder, cableKind);
    DWORD sizes[4];
    if (cable)
        CableSizes(cableKind, sizes);
    else
        E1Sizes(sizes);
    __int64 seconds = -1;
    int level = 0;
    for (int port = 0; port < 2; ++port) {
        if (!HasCanalSetup(folder, port))
            continue;
        PortLevels levels = FinestLevel(folder, port, sizes, !cable, SessionSeconds(folder, port), 60,
                                        cable ? cableKind : 0);
        // A port set up whose files hold nothing at all (a recording cut
        // before its first second) holds 0 s.
        if (!levels.found)
            levels = PortLevels{kNoSession, true, 0, 0, 0, false};
        if (levels.code != kNoSession || levels.seconds < seconds)
            continue;
        seconds = levels.seconds;
        level = levels.level;
    }
    if (shortest)
        *shortest = seconds < 0 ? 0 : kShortest[level];
    return seconds;
}

int E1Data::GetCommentTXT(LPCTSTR folderIn, TCHAR* out) {
    static const TCHAR* const kInterval[4] = {u"\n Интервал 1с", u"\n Интервал 1м", u"\n Интервал 15м",
                                              u"\n Интервал 1ч"};
    if (out)
        out[0] = 0;
    if (!CL::PathIsSeance(folderIn))
        return -1;
    const CString folder = SessionFolder(folderIn);
    BYTE kind = 255;
    BYTE mark = 0;
    if (!ReadKind(folder, kind, mark))
        return 0;
    CString reg = kind < 12 ? CString(CDataD::thAllRegBg(kind)) : CString(u"НЕКОРРЕКТНО");

    int result = 0;
    CString portText;
    CString intervalText;
    bool found = false;
    bool points = false;
    __int64 amount = 0;  // seconds, or points of a JTF/MTJ file
    int shownKind = kind;

    if (kind == 5 || kind == 4) {
        for (int port = 0; port < 2; ++port) {
            CString path = folder + (port == 0 ? u"A" : u"B") + JitterFileEnding(kind);
            if (CL::FileExists(path) == 0)
                continue;
            portText += port == 0 ? u'A' : u'B';
            result = kind == 5 ? 0xFE : 0xFF;
            amount = JitterPoints(path, kind, mark);
            found = points = true;
        }
    } else {
        int cableKind = 0;
        if (ReadCableKind(folder, cableKind)) {
            shownKind = cableKind;
            if (cableKind >= 6 && cableKind <= 8) {
                DWORD sizes[4];
                CableSizes(cableKind, sizes);
                PortLevels levels = FinestLevel(folder, 0, sizes, false, 0, 5, cableKind);
                if (levels.found) {
                    result = levels.code;
                    if (result != kNoSession) {
                        portText = u"A";
                        intervalText = kInterval[result];
                        amount = levels.seconds;
                        found = true;
                    }
                }
            }
        } else if (!IsCableKind(kind)) {
            DWORD sizes[4];
            E1Sizes(sizes);
            bool cut = false;
            for (int port = 0; port < 2; ++port) {
                if (!HasCanalSetup(folder, port))
                    continue;
                PortLevels levels = FinestLevel(folder, port, sizes, true, SessionSeconds(folder, port), 60);
                if (!levels.found)
                    continue;
                result = levels.code;
                cut = cut || levels.cutSeconds;
                if (result == kNoSession)
                    continue;
                if (!portText.IsEmpty())
                    portText += u',';
                portText += port == 0 ? u'A' : u'B';
                intervalText = kInterval[result];
                amount = levels.seconds;
                found = true;
            }
            if (cut) {
                reg += u"\n";
                reg += u"НЕКОРРЕКТНО";
            }
        } else {
            shownKind = 255;
        }
    }
    result = CableResult(shownKind, result);

    CString marks = u"|";
    if (CL::FileExists(folder + u"PULSE.dat") > 16)
        marks += u"Им ";
    if (CL::FileExists(folder + u"JITTER.dat") > 16)
        marks += u"Дж ";
    if (CL::FileExists(folder + u"SpectrSgn.dat") > 16 || CL::FileExists(folder + u"P862.dat") > 16)
        marks += SpectrumMark(shownKind);

    if (out) {
        CString text;
        if (found && shownKind != 9 && shownKind != 10) {
            CString amountText;
            if (points)
                amountText.Format(u" точек %d", int(amount));
            else
                CL::PMGetDayHourMin(amount, amountText, true);
            text = portText + u": " + amountText + u"   " + intervalText;
        }
        if (!reg.IsEmpty())
            text += CString(u"$") + reg + u"\n" + marks;
        const int n = std::min(text.GetLength(), kCommentChars - 1);
        std::memcpy(out, static_cast<LPCTSTR>(text), size_t(n) * sizeof(TCHAR));
        out[n] = 0;
    }
    return result;
}
