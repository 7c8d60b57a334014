// The readers of the E1 statistics that the error-analysis, interval and
// results windows draw from: stored or live records by the mode byte, read
// under the view lock, turned into pixel extents or handed to E1Data.
#include "MainSource.h"

#include "ArchiveFiles.h"
#include "E1Data.h"
#include "E1FandS.h"
#include "SessionFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using session_files::Read16;
using session_files::Read32;

namespace {

// Marks a missing value in extents, bars and cursor values. Px stops at 2147483000, so a computed
// extent, even widened by 1, cannot be mistaken for it.
constexpr int kNoValue = 2147483647;

// trunc(v x scale), kept inside the int range so that +-1 cannot overflow.
int Px(double v, double scale) {
    double p = std::trunc(v * scale);
    // Only NaN differs from itself. It would pass through the clamp, and converting it to int is
    // undefined.
    if (!(p == p))
        return 0;
    return int(std::clamp(p, -2147483000.0, 2147483000.0));
}

int ReadS16(const BYTE* p) {
    std::int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Copies the packed record out before unpacking, so its place in the view needs no alignment.
tagErrorsFrame SecondAt(const BYTE* records, int i, bool delay) {
    tagSecRecord rec;
    std::memcpy(&rec, records + std::size_t(i) * sizeof rec, sizeof rec);
    return CArchiveFiles::UnpackSecond(rec, delay);
}

// Run before any record is looked for, so a request without data leaves zero extents rather than
// old ones.
void Clear(int* a, int count) {
    if (a && count > 0)
        std::fill(a, a + count, 0);
}

// The per-record extents; the callers that want only the cursor values (the
// interval table) pass no arrays.
void Extent(int* lower, int* upper, int i, int lo, int hi) {
    if (lower)
        lower[i] = lo;
    if (upper)
        upper[i] = hi;
}

// Either output may be null. When the cursor lies outside the range read, the caller's values stay
// as they were.
void AtCursor(int index, int cursor, int* out1, int v1, int* out2, int v2) {
    if (index != cursor)
        return;
    if (out1)
        *out1 = v1;
    if (out2)
        *out2 = v2;
}

// The sum is taken in 64 bits so it cannot overflow. First 90 with count 20 against 100 records
// fails, as 110 > 100; a count of 0 fails too.
bool RangeOk(int first, int count, UINT available) {
    return first >= 0 && count > 0 && std::int64_t(first) + count <= std::int64_t(available);
}

// The lock of the live views, held only while a reader reads live.
class LiveLock {
public:
    // For stored data the pointer stays null and nothing is locked or unlocked.
    LiveLock(CCriticalSection& cs, bool live) : m_cs(live ? &cs : nullptr) {
        if (m_cs)
            m_cs->Lock();
    }
    ~LiveLock() {
        if (m_cs)
            m_cs->Unlock();
    }
    // A copy would unlock the section a second time in its destructor.
    LiveLock(const LiveLock&) = delete;
    LiveLock& operator=(const LiveLock&) = delete;

private:
    CCriticalSection* m_cs;
};

// Hands count records of the level to the E1 tables of the group: value and
// bars of record n, and the second value (units or base) where the group has one.
void LogGroups(const BYTE* records, int level, int count, tagE1GistoStruct group, BYTE option, int scale, int n,
               double* values, unsigned* bars, double* values2) {
    // Both callers refuse a zero scale or iEffVal beforehand. On an axis of s pixels per decade,
    // multiplying a value by expo moves it half a pixel: s = 20 gives 10^0.025, about 1.059.
    const double s = double(scale) / double(group.iEffVal);
    const double expo = std::pow(10.0, 0.5 / s);
    switch (group.usGroup) {
    case 1:
    case 3:
        E1Data::GetLogGroup13Data(records, level, count, &group, s, expo, n, values, bars);
        break;
    case 2:
        E1Data::GetLogGroup2Data(records, level, count, group.usGraph, s, expo, n, values, bars, values2);
        break;
    default:
        // Group 4 is drawn with option 0 whatever the caller passed. Groups outside 1 to 10 write
        // nothing, so the outputs keep their former contents.
        if (group.usGroup >= 4 && group.usGroup <= 10)
            E1Data::GetLogGroup4AData(records, level, count, &group, group.usGroup == 4 ? 0 : option, s, expo, n,
                                      values, bars, values2);
        break;
    }
}

} // namespace

// The full level looks at single bits, the others at the whole byte: mode 3 reads live at the full
// level but at no other. StatsRecords chooses its view by the same test, so lock and view agree.
bool CMainSource::ReadsLive(int level) const {
    const BYTE mode = Mode();
    return level == E1_LEVEL_FULL ? !(mode & 4) && (mode & 1) : mode == 1;
}

// Returns a pointer into the view itself, not a copy, or null unless the whole range is there. For
// live data the caller must take the LiveLock before this call and hold it until it has finished
// with the records.
const BYTE* CMainSource::StatsRecords(int source, int port, int level, int first, int count, bool offset) const {
    if ((port != 0 && port != 1) || level < 0 || level >= MS_LEVELS)
        return nullptr;
    const BYTE mode = Mode();
    const bool stored = level == E1_LEVEL_FULL ? (mode & 4) != 0 : mode == 4;
    const bool live = !stored && ReadsLive(level);
    if (!stored && !live)
        return nullptr;
    // Without the offset the records start at the view's first record.
    const int from = level == E1_LEVEL_FULL && !offset ? 0 : first;
    const std::size_t size = E1_REC_SIZE[level];
    // Here the data is one single record, so first is ignored and only a count of 1 passes.
    if (live && level == E1_LEVEL_FULL && source == 2) {
        const BYTE* stop = GetFullDataStop(port);
        return stop && RangeOk(0, count, 1) ? stop : nullptr;
    }
    const BYTE* view = stored ? m_pSaved[port][level] : m_pLive[port][level];
    const UINT available = stored ? m_uSavedCount[port][level] : m_uLiveCount[port][level];
    if (!view || !RangeOk(from, count, available))
        return nullptr;
    return view + std::size_t(from) * size;
}

// ---- Per-second minute stamps ---------------------------------------------

void CMainSource::PrepareSecDataInMnt(int port, int first, int count) {
    if (!m_pMntForSec || (port != 0 && port != 1) || fCanalData(port) == 0)
        return;
    // The whole buffer is cleared before the range is checked, so a request that fails later
    // leaves empty stamps and not those of an earlier range.
    std::memset(m_pMntForSec, 0, std::size_t(m_iMntForSecSize) * sizeof(tagErrorsStampMnt));
    if (count > m_iMntForSecSize)
        return;
    const bool normal = GetRegSTCD() != 1;
    LiveLock lock(m_csView, ReadsLive(0));
    const BYTE* records = StatsRecords(1, port, 0, first, count, true);
    if (!records)
        return;
    auto* stamps = reinterpret_cast<tagErrorsStampMnt*>(m_pMntForSec);
    for (int i = 0; i < count; ++i) {
        tagErrorsFrame frame = SecondAt(records, i, false);
        CE1FandS::E1AddSecToMnt(&frame, &stamps[i], normal);
    }
}

// Prepares the single second that GetInfoLogSecData reads, in a slot per port, so the two ports do
// not overwrite each other.
void CMainSource::PrepareInfoSecDataInMnt(int port, int second) {
    if (!m_pMntPair || (port != 0 && port != 1) || fCanalData(port) == 0)
        return;
    auto* stamp = reinterpret_cast<tagErrorsStampMnt*>(m_pMntPair) + port;
    std::memset(stamp, 0, sizeof *stamp);
    // A negative second leaves the port's stamp zeroed.
    if (second < 0)
        return;
    const bool normal = GetRegSTCD() != 1;
    LiveLock lock(m_csView, ReadsLive(0));
    const BYTE* record = StatsRecords(1, port, 0, second, 1, true);
    if (!record)
        return;
    tagErrorsFrame frame = SecondAt(record, 0, false);
    CE1FandS::E1AddSecToMnt(&frame, stamp, normal);
}

// ---- Count graphs -----------------------------------------------------------

void CMainSource::GetLogData(int port, int level, int source, int cursor, int first, int count,
                             tagE1GistoStruct group, BYTE option, int scale, double* values, unsigned* bars,
                             double* values2) {
    if ((port != 0 && port != 1) || fCanalData(port) == 0)
        return;
    if (CheckSG(port, group) || group.usGroup == 11) {
        GetLogMHDData(source, port, level, first, count, group, option, scale, cursor, values, bars, values2);
        return;
    }
    // A group the port does not allow gets kNoValue in the first bar and zeros in the rest; values
    // and values2 are not touched.
    if (bars && count > 0) {
        std::fill(bars, bars + count, 0u);
        bars[0] = unsigned(kNoValue);
    }
}

void CMainSource::GetLogMHDData(int source, int port, int level, int first, int count, tagE1GistoStruct group,
                                BYTE option, int scale, int cursor, double* values, unsigned* bars,
                                double* values2) {
    if (group.iEffVal == 0 || scale == 0 || count <= 0)
        return;
    // Level 0 takes no lock, as it reads the prepared stamps and not the live view;
    // PrepareSecDataInMnt held the lock while filling them.
    LiveLock lock(m_csView, level != 0 && ReadsLive(level));
    const BYTE* records = nullptr;
    int recordLevel = level;
    if (level == 0) {
        // The minute stamps of the seconds, prepared by PrepareSecDataInMnt.
        if (count > m_iMntForSecSize)
            return;
        // The stamps begin at the second the preparation started from, so first is not added here.
        // They have the layout of level 1 records and are passed on as such.
        records = m_pMntForSec;
        recordLevel = 1;
    } else {
        records = StatsRecords(source, port, level, first, count, true);
    }
    if (!records)
        return;
    // The cursor becomes an index into the range: first 100 and cursor 130 give record 30.
    LogGroups(records, recordLevel, count, group, option, scale, cursor - first, values, bars, values2);
}

void CMainSource::GetInfoLogData(int port, int level, int source, int cursor, int first, int count,
                                 tagE1GistoStruct group, BYTE option, int scale, double& result) {
    if ((port != 0 && port != 1) || fCanalData(port) == 0)
        return;
    if (!CheckSG(port, group) && group.usGroup != 11)
        return;
    // Starts from the caller's result, so it comes back unchanged when no record is found.
    double value = result;
    if (level == 0)
        GetInfoLogSecData(source, port, group, option, scale, value, nullptr);
    else
        GetLogMHDData(source, port, level, first, count, group, option, scale, cursor, &value, nullptr, nullptr);
    result = value;
}

// The port's slot holds a single stamp, hence a count of 1 and record 0. PrepareInfoSecDataInMnt
// must have filled it for the wanted second.
void CMainSource::GetInfoLogSecData(int, int port, tagE1GistoStruct group, BYTE option, int scale, double& result,
                                    unsigned* bar) {
    if (!m_pMntPair || (port != 0 && port != 1) || group.iEffVal == 0 || scale == 0)
        return;
    const BYTE* record = m_pMntPair + std::size_t(port) * sizeof(tagErrorsStampMnt);
    LogGroups(record, 1, 1, group, option, scale, 0, &result, bar, nullptr);
}

// ---- Chronology and defect counts ---------------------------------------------

void CMainSource::GetChronoData(int port, int level, int first, int count, USHORT* alarms1, USHORT* alarms2) {
    if ((port != 0 && port != 1) || fCanalData(port) == 0)
        return;
    if (level == 0)
        GetSecChronoData(port, first, count, alarms1, alarms2);
    else
        GetMHDChronoData(port, level, first, count, alarms1, alarms2);
}

// Both arrays are required; without records or with either one null, neither is written.
void CMainSource::GetSecChronoData(int port, int first, int count, USHORT* alarms1, USHORT* alarms2) {
    LiveLock lock(m_csView, ReadsLive(0));
    const BYTE* records = StatsRecords(1, port, 0, first, count, true);
    if (!records || !alarms1 || !alarms2)
        return;
    for (int i = 0; i < count; ++i) {
        tagErrorsFrame frame = SecondAt(records, i, false);
        alarms1[i] = frame.usDefects1;
        alarms2[i] = frame.usDefects2;
    }
}

void CMainSource::GetMHDChronoData(int port, int level, int first, int count, USHORT* alarms1, USHORT* alarms2) {
    if (level < 1 || level > 5)
        return;
    LiveLock lock(m_csView, ReadsLive(level));
    // Without the offset a request at the full level starts at the view's first record, whatever
    // first is.
    const BYTE* records = StatsRecords(1, port, level, first, count, false);
    if (!records || !alarms1 || !alarms2)
        return;
    E1Data::GetMHDAlarms(records, level, count, alarms1, alarms2);
}

void CMainSource::GetAlarmsDataT(int port, int level, int source, USHORT kind, int index, int* value, int* seconds) {
    if ((port != 0 && port != 1) || level == 0 || fCanalData(port) == 0)
        return;
    GetAlarmsData(source, port, level, kind, index, value, seconds);
}

// Reads one record, at index; value and seconds keep their contents when it is not available.
void CMainSource::GetAlarmsData(int source, int port, int level, USHORT kind, int index, int* value, int* seconds) {
    if (level < 1 || level > 5)
        return;
    LiveLock lock(m_csView, ReadsLive(level));
    const BYTE* record = StatsRecords(source, port, level, index, 1, false);
    if (!record)
        return;
    E1Data::GetAlarmsValue(record, level, kind, value, seconds);
}

// ---- Parameter graphs ------------------------------------------------------------

void CMainSource::GetFreqData(int port, int level, int source, int cursor, int first, int count, double scale,
                              int* out1, int* out2, int* lower, int* upper) {
    if ((port != 0 && port != 1) || fCanalData(port) == 0)
        return;
    Clear(lower, count);
    Clear(upper, count);
    if (level == 0)
        GetFreqSecData(port, cursor, first, count, scale, out1, out2, lower, upper);
    else
        GetFreqMHDData(source, port, level, cursor, first, count, scale, out1, out2, lower, upper);
}

void CMainSource::GetFreqSecData(int port, int cursor, int first, int count, double scale, int* out1, int* out2,
                                 int* lower, int* upper) {
    LiveLock lock(m_csView, ReadsLive(0));
    const BYTE* records = StatsRecords(1, port, 0, first, count, true);
    if (!records)
        return;
    for (int i = 0; i < count; ++i) {
        const int v = SecondAt(records, i, false).iFreqDev;
        const int p = Px(v, scale);
        // One value is drawn three pixels high: 7 at a scale of 0.5 truncates to 3 and gives 2 to
        // 4. Both cursor outputs get the unscaled value.
        Extent(lower, upper, i, p - 1, p + 1);
        AtCursor(first + i, cursor, out1, v, out2, v);
    }
}

void CMainSource::GetFreqMHDData(int source, int port, int level, int cursor, int first, int count, double scale,
                                 int* out1, int* out2, int* lower, int* upper) {
    if (level < 1 || level > 5)
        return;
    LiveLock lock(m_csView, ReadsLive(level));
    const BYTE* records = StatsRecords(source, port, level, first, count, false);
    if (!records)
        return;
    // The low and high deviations are neighbouring signed 16-bit words whose place depends on the
    // record layout: one for level 1, one for levels 2 and 3, one for 4 and 5.
    const int at = level == 1 ? 88 : level <= 3 ? 164 : 280;
    const std::size_t size = E1_REC_SIZE[level];
    for (int i = 0; i < count; ++i) {
        const BYTE* rec = records + std::size_t(i) * size;
        const int lo = ReadS16(rec + at);
        const int hi = ReadS16(rec + at + 2);
        int l = Px(lo, scale);
        int u = Px(hi, scale);
        // Keeps a flat range visible: 5 and 6 at a scale of 0.25 both truncate to 1 and are
        // widened to 0 to 2.
        if (l == u) {
            --l;
            ++u;
        }
        Extent(lower, upper, i, l, u);
        AtCursor(first + i, cursor, out1, lo, out2, hi);
    }
}

void CMainSource::GetUINTData(int port, int graph, int level, int source, int cursor, int first, int count,
                              double scale, int* out1, int* out2, int* lower, int* upper) {
    if ((port != 0 && port != 1) || fCanalData(port) == 0)
        return;
    Clear(lower, count);
    Clear(upper, count);
    // IsDelayGraph numbers its graphs two higher than this method. At level 0, graph 0 and the
    // delay graphs come from the second records; the others come from the jitter records, whose
    // index starts at 0 for graph 1.
    if (level > 0)
        GetUINTMHDData(source, port, graph, level, cursor, first, count, scale, out1, out2, lower, upper);
    else if (graph < 1 || E1Data::IsDelayGraph(std::uint16_t(graph + 2)))
        GetUINTSecData(port, graph, cursor, first, count, scale, out1, out2, lower, upper);
    else
        GetJitterSecData(port, graph - 1, cursor, first, count, scale, out1, out2, lower, upper);
}

void CMainSource::GetUINTSecData(int port, int graph, int cursor, int first, int count, double scale, int* out1,
                                 int* out2, int* lower, int* upper) {
    LiveLock lock(m_csView, ReadsLive(0));
    const BYTE* records = StatsRecords(1, port, 0, first, count, true);
    if (!records)
        return;
    const bool delay = E1Data::IsDelayGraph(std::uint16_t(graph + 2));
    for (int i = 0; i < count; ++i) {
        const tagErrorsFrame frame = SecondAt(records, i, delay);
        // The delay flag given to SecondAt must match the graph, since uBits and uBitErrors are
        // read from the frame it unpacks. A graph other than 0, 4 and 5 gives 0.
        UINT v = graph == 4 ? frame.uBits : graph == 5 ? frame.uBitErrors : graph == 0 ? frame.usLevel : 0;
        if (v == UINT(kNoValue)) {
            Extent(lower, upper, i, kNoValue, kNoValue);
        } else {
            const int p = Px(double(v), scale);
            // The lower end stops at -1, so a value of 0 is drawn from -1 to 1.
            Extent(lower, upper, i, std::max(p - 1, -1), p + 1);
        }
        AtCursor(first + i, cursor, out1, int(v), out2, int(v));
    }
}

// Jitter seconds lie in a view of their own with its own count, so StatsRecords is not used and
// the mode and range are checked here.
void CMainSource::GetJitterSecData(int port, int index, int cursor, int first, int count, double scale, int* out1,
                                   int* out2, int* lower, int* upper) {
    if (index < 0 || index > 2)
        return;
    const bool live = ReadsLive(0);
    if (!live && Mode() != 4)
        return;
    LiveLock lock(m_csView, live);
    const BYTE* view = live ? m_pLiveJ : m_pSavedJ;
    const UINT available = live ? m_uLiveJCount : m_uSavedJCount;
    if (!view || !RangeOk(first, count, available))
        return;
    for (int i = 0; i < count; ++i) {
        const BYTE* rec = view + (std::size_t(first) + i) * sizeof(tagJitterSecFrame);
        // Both ports share this view, and the first word of a record names its port. Another
        // port's record counts as 0xFFFF, no value; otherwise index 1, for example, reads the word
        // at byte 4.
        const UINT v = Read16(rec) == UINT(port) ? Read16(rec + 2 + 2 * index) : 0xFFFF;
        const int p = Px(double(v), scale);
        // For a missing value only the lower extent and out1 carry kNoValue; the upper extent and
        // out2 still come from 65,535, so callers must test the former.
        Extent(lower, upper, i, v <= 0xFFFE ? std::max(p - 1, -1) : kNoValue, p + 1);
        AtCursor(first + i, cursor, out1, v == 0xFFFF ? kNoValue : int(v), out2, int(v));
    }
}

void CMainSource::GetUINTMHDData(int source, int port, int graph, int level, int cursor, int first, int count,
                                 double scale, int* out1, int* out2, int* lower, int* upper) {
    if (level < 1 || level > 5 || graph < 0 || graph > 5)
        return;
    LiveLock lock(m_csView, ReadsLive(level));
    const BYTE* records = StatsRecords(source, port, level, first, count, false);
    if (!records)
        return;
    // Selects the offsets below by record layout: level 1, levels 2 and 3, or levels 4 and 5.
    const int band = level == 1 ? 0 : level <= 3 ? 1 : 2;
    const bool delay = E1Data::IsDelayGraph(std::uint16_t(graph + 2));
    static constexpr int kDelayUI[3] = {68, 140, 256};
    static constexpr int kDelayUs[3] = {76, 148, 264};
    static constexpr int kMin[3] = {92, 168, 284};
    static constexpr int kMax[3] = {100, 176, 292};
    const std::size_t size = E1_REC_SIZE[level];
    for (int i = 0; i < count; ++i) {
        const BYTE* rec = records + std::size_t(i) * size;
        UINT t;
        UINT u;
        if (delay) {
            // Delay values are pairs of 32-bit words, lowest then highest; the other graphs use
            // 16-bit words from two separate tables indexed by graph.
            const int at = graph == 4 ? kDelayUI[band] : kDelayUs[band];
            t = Read32(rec + at);
            u = Read32(rec + at + 4);
        } else {
            t = Read16(rec + kMin[band] + 2 * graph);
            u = Read16(rec + kMax[band] + 2 * graph);
            // Widens the 16-bit mark for no value to the common one. Graph 0 is left out, so
            // 0xFFFF stays an ordinary number there.
            if (graph >= 1 && t == 0xFFFF)
                t = UINT(kNoValue);
        }
        // The cursor gets the values as stored, before scaling and widening.
        AtCursor(first + i, cursor, out1, int(t), out2, int(u));
        int l = t < UINT(kNoValue) ? std::max(Px(double(t), scale), -1) : kNoValue;
        int h = Px(double(u), scale);
        // Gives a flat range some height without pushing its lower end below 0: 3 and 3 become 2
        // to 4, but 0 and 0 become 0 to 1. A missing minimum is left marked.
        if (l != kNoValue && h - l < 1) {
            if (l > 0)
                --l;
            ++h;
        }
        Extent(lower, upper, i, l, h);
    }
}
