// The cable-analysis readers of the data source: the stored A_N, A_E and A_D
// files of port A, and the live views the cable data thread publishes.
#include "AnalogData.h"
#include "DataD.h"
#include "MainSource.h"
#include "MemoFileMap.h"

#include <algorithm>
#include <vector>

namespace {

// Lengths in seconds of levels 0 to 4. The live record counts and the duration LoadSavedAnalog
// returns both come from this table.
constexpr UINT kLevelSeconds[MS_ANALOG_LEVELS] = {1, 60, 900, 3600, 86400};

// Live records of a level: the current second is the index of the newest
// stored second, so its record (a partial one above level 0) counts. The
// window of points and the readers count alike, so the newest point is read.
std::int64_t LiveRecords(int currentSec, int level) {
    const std::int64_t l = kLevelSeconds[level];
    // A second of -1 or below gives no record at any level, and second 0 already opens the first
    // record of every level. At level 1, second 59 gives (59 + 60) / 60 = 1 record and second 60
    // gives 2.
    return (std::max<std::int64_t>(currentSec, -1) + l) / l;
}

} // namespace

// Maps the five level files and works out which intervals the session can be shown in. Earlier
// views are released first, since their pointers are about to be overwritten. The kind is the
// complement of the code, so code 249 selects kind 6, 248 kind 7 and 247 kind 8.
unsigned CMainSource::LoadSavedAnalog(const CString& folder, int code, int& firstInterval, int& lastInterval) {
    UnloadSavedAnalog();
    m_iAnalogKind = 255 - code;
    int missing = 0, best = 1, extra = 0;
    for (int j = 0; j < MS_ANALOG_LEVELS; ++j) {
        m_uSavedCount[0][j] = 0;
        m_uAnalogBytes[j] = 0;
        CString path, name;
        CDataD::GetSavingFileName(&folder, 0, j, path);
        CDataD::GetViewMappingNameST(0, j, name);
        DWORD length = 0;
        m_pSavedAnalog[j] = static_cast<BYTE*>(MapExistingFile(path, name, false, length));
        // A view of zero length counts as missing too, and its count and byte length stay 0, so
        // AnalogRecords finds no record in it.
        if (!m_pSavedAnalog[j] || length == 0) {
            ++missing;
            continue;
        }
        m_uAnalogBytes[j] = length;
        // The count comes from the written records, not from the file length, because the file may
        // end in zero-filled room.
        const UINT count = CDataA::WrittenRecords(m_pSavedAnalog[j], length,
                                                  DWORD(CDataA::ARecordSize(j, m_iAnalogKind)));
        m_uSavedCount[0][j] = count;
        // The coarsest level with at least two records wins, and extra allows up to two further
        // interval codes when it holds more than 4 or more than 14 records. With 20 records extra
        // is 2.
        if (count > 1) {
            best = j;
            extra = 0;
            if (count > 4)
                extra = 1;
            if (count > 14)
                extra = 2;
        }
    }
    // The number of missing files serves from here on as the index of the finest level present.
    // With only the second file absent it is 1, so the first interval is that of the minutes. The
    // cap at 4 keeps the index valid when all five are absent.
    best = std::min(std::max(best, missing), 4);
    missing = std::min(missing, 4);
    firstInterval = CDataA::TimeIntervalToAnalog(missing);
    lastInterval = std::min(CDataA::TimeIntervalToAnalog(best) + extra, 8);
    // The last record counts as a whole one: ten minute records give 600 seconds even if the last
    // minute was cut short.
    return m_uSavedCount[0][missing] * kLevelSeconds[missing];
}

void CMainSource::UnloadSavedAnalog() {
    for (int j = 0; j < MS_ANALOG_LEVELS; ++j) {
        // The pointer is cleared only when Unmap succeeds. The byte length is zeroed in either
        // case, which alone makes AnalogRecords refuse the stored level.
        if (m_pSavedAnalog[j] && Unmap(m_pSavedAnalog[j]))
            m_pSavedAnalog[j] = nullptr;
        m_uAnalogBytes[j] = 0;
    }
}

// Turns an interval code and a first point into a pointer to the first record of that point, for
// the three readers below. They hold m_csView while they call it and while they use the pointer,
// which leads straight into a mapped view. Null means that there is nothing to read, and then
// available is 0.
const BYTE* CMainSource::AnalogRecords(int code, int kind, int firstPoint, int& level, unsigned& factor,
                                       int& available, UINT& firstNumber) {
    CDataA::IntervalAndAvr(code, level, factor);
    available = 0;
    firstNumber = 0;
    if (firstPoint < 0)
        return nullptr;
    // The sizes and offsets are 64-bit, so that a large first point times the factor does not wrap
    // before it is compared with the record count.
    const std::uint64_t size = std::uint64_t(CDataA::ARecordSize(level, kind));
    const BYTE* source = nullptr;
    std::uint64_t records = 0;
    if (Mode() & 1) {
        source = m_pLiveAnalog[level];
        records = std::uint64_t(LiveRecords(m_iCurrentSec, level));
        // Never past what the view maps, whichever kind wrote it.
        const std::uint64_t mapped = std::uint64_t(m_uLiveCount[0][level]) *
                                     std::uint64_t(CDataA::ARecordSize(level, m_iAnalogKind ? m_iAnalogKind : kind));
        // The view may have been filled by a registration with another record size. If it maps 100
        // records of 8 bytes and 16-byte records are asked for, only 50 fit.
        records = std::min(records, mapped / size);
    } else if (Mode() == 4) {
        source = m_pSavedAnalog[level];
        records = std::min<std::uint64_t>(m_uSavedCount[0][level], m_uAnalogBytes[level] / size);
    }
    // Each point folds factor records. Point 3 at factor 5 skips 15 records, and the next one
    // carries the number 16.
    const std::uint64_t skip = std::uint64_t(firstPoint) * factor;
    if (!source || skip >= records)
        return nullptr;
    available = int(std::min<std::uint64_t>(records - skip, 0x7FFFFFFF));
    // Only stored records are checked against their place. For live views the number stays 0,
    // which takes every record.
    if (Mode() == 4)
        firstNumber = UINT(skip + 1);
    return source + skip * size;
}

// The lock covers both the lookup and the folding. When AnalogRecords finds nothing the arrays are
// left as they were, so a caller fills them beforehand. The A_E and A_D readers work the same way.
void CMainSource::GetA_N_Data(int second, int first, int count, int code, float* min, float* max) {
    (void)second;
    CSingleLock lock(&m_csView, TRUE);
    int level = 0, available = 0;
    unsigned factor = 1;
    UINT number = 0;
    if (const BYTE* p = AnalogRecords(code, 6, first, level, factor, available, number))
        CDataA::GetA_NDataB(p, count, available, level, factor, min, max, number);
}

void CMainSource::GetA_E_Data(int second, int first, int count, int code, unsigned short* alarms,
                              unsigned short* changes, float* min, float* max) {
    (void)second;
    CSingleLock lock(&m_csView, TRUE);
    int level = 0, available = 0;
    unsigned factor = 1;
    UINT number = 0;
    if (const BYTE* p = AnalogRecords(code, 7, first, level, factor, available, number))
        CDataA::GetA_EDataB(p, count, available, level, factor, alarms, changes, min, max, number);
}

void CMainSource::GetA_D_Data(int second, int first, int count, int code, float* minFreq, float* maxFreq,
                              float* minAtt, float* maxAtt, float* minProt, float* maxProt) {
    (void)second;
    CSingleLock lock(&m_csView, TRUE);
    int level = 0, available = 0;
    unsigned factor = 1;
    UINT number = 0;
    if (const BYTE* p = AnalogRecords(code, 8, first, level, factor, available, number))
        CDataA::GetA_DDataB(p, count, available, level, factor, minFreq, maxFreq, minAtt, maxAtt, minProt,
                            maxProt, number);
}

// Chooses the window of points to draw around a cursor: first receives its start and the result is
// its length, or 0 when the cursor lies outside the points or the width is below 1.
unsigned CMainSource::GetAPoints(int code, int anchor, int cursor, int width, int& first) const {
    first = 0;
    int level = 0;
    unsigned factor = 1;
    CDataA::IntervalAndAvr(code, level, factor);
    std::int64_t e;
    if (Mode() & 4) {
        e = m_uSavedCount[0][level];
    } else {
        e = LiveRecords(m_iCurrentSec, level);
    }
    // Rounds up, so that a last point with fewer records than the factor still counts: 10 records
    // at factor 3 give 4 points.
    const std::int64_t p = (std::max<std::int64_t>(e, 0) + factor - 1) / factor;
    if (p <= 0 || cursor < 0 || cursor >= p || width < 1)
        return 0;
    // The span is made even, so widths 45 and 46 both give 44, a window of at most 45 points.
    const int f = (width - 1) & ~1;
    const int h = (width - 1) / 2;
    std::int64_t start = 0, end = 0;
    // Anchor 1 keeps the cursor at the right edge once it has passed the span. Before that the
    // window stays at the start: cursor 10 with width 45 gives points 0 to 44, or to the last one.
    if (anchor == 1) {
        end = cursor >= f ? cursor : std::min<std::int64_t>(p - 1, f);
        start = std::max(0, cursor - f);
    } else if (anchor == 2) {
        start = std::max(0, cursor - h);
        end = std::min<std::int64_t>(std::int64_t{cursor} + h, p - 1);
    }
    first = int(start);
    return unsigned(end - start + 1);
}

int CMainSource::GetCursorMaxA(int second, int code) {
    if (code == 0)
        return second;
    const std::int64_t l = CDataA::A_SEC_IN_INTERVAL(code);
    // Index of the last interval begun within that many seconds: with intervals of 60 seconds, 60
    // gives 0, 61 gives 1 and 0 gives -1.
    return int((std::int64_t{second} + l - 1) / l - 1);
}

namespace {

// The extremes of the arrays a reader filled over n points.
void Extremes(const float* mins, const float* maxs, int n, float* min, float* max) {
    if (min)
        *min = *std::min_element(mins, mins + n);
    if (max)
        *max = *std::max_element(maxs, maxs + n);
}

} // namespace

void CMainSource::GetA_N_DataMinMax(int second, float* min, float* max) {
    AnalogMinMax(second, 6, min, max);
}

void CMainSource::GetA_E_DataMinMax(int second, float* min, float* max) {
    AnalogMinMax(second, 7, min, max);
}

// Folds the first points at interval code 8, the highest that LoadSavedAnalog reports, into one
// pair. With no points the outputs keep their values.
void CMainSource::AnalogMinMax(int second, int kind, float* min, float* max) {
    int first = 0;
    const unsigned p = GetAPoints(8, 1, 0, 45, first);
    // Cursor 0 with width 45 ends the window at point 44 at the latest, so the arrays of 45
    // suffice. The test guards them should the window rule change.
    if (p == 0 || p > 45)
        return;
    float mn[45], mx[45];
    // The reader may return without writing, so the empty values must be in place before Extremes
    // looks at the arrays.
    std::fill_n(mn, 45, A_EMPTY_MIN);
    std::fill_n(mx, 45, A_EMPTY_MAX);
    if (kind == 6)
        GetA_N_Data(second, first, int(p), 8, mn, mx);
    else
        GetA_E_Data(second, first, int(p), 8, nullptr, nullptr, mn, mx);
    Extremes(mn, mx, int(p), min, max);
}

void CMainSource::GetA_D_DataMinMax(int second, float* minFreq, float* maxFreq, float* minAtt, float* maxAtt,
                                    float* minProt, float* maxProt) {
    int first = 0;
    const unsigned p = GetAPoints(8, 1, 0, 45, first);
    if (p == 0 || p > 45)
        return;
    float v[6][45];
    // Even rows hold minima and odd rows maxima, in the argument order of GetA_D_Data.
    for (int k = 0; k < 6; ++k)
        std::fill_n(v[k], 45, k % 2 ? A_EMPTY_MAX : A_EMPTY_MIN);
    GetA_D_Data(second, first, int(p), 8, v[0], v[1], v[2], v[3], v[4], v[5]);
    Extremes(v[0], v[1], int(p), minFreq, maxFreq);
    Extremes(v[2], v[3], int(p), minAtt, maxAtt);
    Extremes(v[4], v[5], int(p), minProt, maxProt);
}

// 255 means no stored cable session and fails every kind test below. A first entry that itself
// holds 255 takes the kind LoadSavedAnalog derived from its code.
BYTE CMainSource::GetSavedRegAnalog() {
    if (!m_SavedCD.pTCD || m_SavedCD.uTCDCount == 0)
        return 255;
    const BYTE kind = m_SavedCD.pTCD[0].bReg;
    return kind == 255 ? BYTE(m_iAnalogKind) : kind;
}

bool CMainSource::IsSavedAnalog() {
    const int k = GetSavedRegAnalog();
    return k >= 6 && k <= 10;
}
bool CMainSource::IsSavedA_N() { return GetSavedRegAnalog() == 6; }
bool CMainSource::IsSavedA_E() { return GetSavedRegAnalog() == 7; }
bool CMainSource::IsSavedA_D() { return GetSavedRegAnalog() == 8; }
bool CMainSource::IsSavedA_F() { return GetSavedRegAnalog() == 9; }
bool CMainSource::IsSavedA_R() { return GetSavedRegAnalog() == 10; }
bool CMainSource::IsSavedA_NED() {
    const int k = GetSavedRegAnalog();
    return k >= 6 && k <= 8;
}
// Unlike IsSavedA_NED, this also accepts kinds 9 and 10.
bool CMainSource::IsSavedAnalogExcE() { return IsSavedAnalog() && GetSavedRegAnalog() != 7; }
