/*
 * Folds one-second analog records into interval records, and turns runs of stored records into
 * graph points with a minimum and a maximum each. NullStampData prepares an interval record, the
 * AddFrameToStampA functions fold seconds into it, and the GetA_ readers later take the same byte
 * layouts apart, so a change of layout must be made in all of them and in the record sizes.
 * IntervalAndAvr chooses which file a graph reads and how many records make one point. The file
 * checks map a stored file, count its written records and compare the record numbers with their
 * places. The instrument build adds CAnalogTank, which keeps running extremes in memory.
 */
#include "AnalogData.h"

#include "CL.h"
#include "MemoFileMap.h"

#include <platform/kernel.h>
#include <platform/ui.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Fields are copied out of raw record bytes, since a plain cast could read through a misaligned or
// wrongly typed pointer.
template <class T> T Load(const BYTE* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// The argument's type decides how many bytes are written, which is why callers cast to
// std::uint16_t: a plain int would also overwrite the two bytes behind the field.
template <class T> void Store(BYTE* p, T v) { std::memcpy(p, &v, sizeof v); }

// The four tables belong together: an interval's seconds equal its file's seconds per record times
// its records per point. Interval 7 reads the hour file (3) with 4 records per point: 3600 * 4 =
// 14400.
constexpr int kSecInInterval[9] = {1, 5, 15, 60, 300, 900, 3600, 14400, 86400};
constexpr int kIntervalFile[9] = {0, 0, 0, 1, 1, 2, 3, 3, 4};
constexpr unsigned kIntervalAvr[9] = {1, 5, 15, 1, 5, 1, 1, 4, 1};
constexpr unsigned kSecondsPerRecord[5] = {1, 60, 900, 3600, 86400};

// index is the result key that ResultKeyPosition searches for; in the table below it equals the
// entry's place.
struct ResultKey {
    const char16_t* caption;
    const char16_t* key;
    std::int16_t index;
};
// The core's own copy of the DSP library's result-key table.
constexpr ResultKey kResultKeys[34] = {
    {u"Частота,кГц", u"Freq_kHz", 0},           {u"Сигнал,дБм", u"Sign_dBm", 1},
    {u"Затухание,дБ", u"Attn_dB", 2},           {u"Шум,дБм", u"Nois_dBm", 3},
    {u"Защищенность,дБ", u"SNR_dB", 4},         {u"ЗатуханГарм2,дБ", u"HD2_dB", 5},
    {u"ЗатуханГарм3,дБ", u"HD3_dB", 6},         {u"ЗатуханГрм23,дБ", u"HD23_dB", 7},
    {u"Осциллогр,В(мкс)", u"Osc_V_us", 8},      {u"Спектр,дБм(кГц)", u"S_dBm_kHz", 9},
    {u"АЧХ,дБ(кГц)", u"AFC_dB_kHz", 10},        {u"С/Ш,дБ(кГц)", u"IFC_dB_kHz", 11},
    {u"Рефлектометр,%(м)", u"Rnd_pc_m", 12},    {u"Джиттер,ЕИ", u"PHJitter_tct", 13},
    {u"ДжЧастМакс,Гц", u"PHJ_max_Hz", 14},      {u"ДжиттерПФ1,ЕИ", u"PHJ20Hz_tct", 15},
    {u"ДжиттерПФ2,ЕИ", u"PHJ18kHz_tct", 16},    {u"ДжСелект,ЕИ", u"PHJ_Fl_tct", 17},
    {u"ДжОсцилл,ЕИ(мкс)", u"PHJ_tct_us", 18},   {u"ДжСпектр,ЕИ(Гц)", u"PHJ_tct_lgHz", 19},
    {u"АмплитудаПИ,В", u"Pls_AmpPP_V", 20},     {u"АмплитудаОИ,В", u"Pls_AmpNP_V", 21},
    {u"ЗатуханиеПИ,дБ", u"Pls_AttPP_dB", 22},   {u"ЗатуханиеОИ,дБ", u"Pls_AttNP_dB", 23},
    {u"ДлительнПИ,нс", u"Pls_WdtPP_ns", 24},    {u"ДлительнОИ,нс", u"Pls_WdtNP_ns", 25},
    {u"ФронтПИ,нс", u"Pls_RisPP_ns", 26},       {u"ФронтОИ,нс", u"Pls_RisNP_ns", 27},
    {u"СпадПИ,нс", u"Pls_FalPP_ns", 28},        {u"СпадОИ,нс", u"Pls_FalNP_ns", 29},
    {u"БалансЭнер,ед", u"Pls_BlncEnrg", 30},    {u"БалансАмпл,ед", u"Pls_BlncAmpl", 31},
    {u"БалансДлит,ед", u"Pls_BlncWidt", 32},    {u"ФормаИмпульса,В(нс)", u"Pls_V_ns", 33},
};

void FoldMin(float& m, float v) {
    // A comparison with NaN is false, so the negated test takes v when either side is NaN; a NaN
    // held in m therefore gives way to the next value.
    if (!(m < v))
        m = v;
}
void FoldMax(float& m, float v) {
    if (!(m > v))
        m = v;
}

// Record r of a point: its first record, then the following ones.
template <class Fn> int ForEachPoint(int points, int available, unsigned perPoint, Fn&& fn) {
    // With 0 records per point each range would be empty and the loop would never reach the end of
    // the records.
    if (perPoint == 0)
        perPoint = 1;
    int produced = 0;
    for (int i = 0; i < points; ++i) {
        // Multiplied in 64 bits, so that a large point number times perPoint cannot overflow.
        const long long s = (long long)i * perPoint;
        // Points beyond the records are not visited: their output entries stay as they were, and
        // the returned count tells the caller where to stop.
        if (s >= available)
            break;
        // The last point may cover fewer records: 7 records at 5 per point give the ranges 0 to 4
        // and 5 to 6.
        const long long end = std::min<long long>(s + perPoint, available);
        fn(i, int(s), int(end));
        ++produced;
    }
    return produced;
}

// Whether record r of a reader's run is a measurement. Stored records carry
// their number from 1 (second records in 32 bits, interval records in their
// low 16): one whose number is not its place, such as a page a power cut
// left as zeros, is none. A firstNumber of 0 takes every record.
bool IsMeasured(const BYTE* p, int fileType, UINT firstNumber, int r) {
    if (firstNumber == 0)
        return true;
    const UINT number = firstNumber + UINT(r);
    // Interval numbers are compared modulo 65536: the record expected as number 65537 matches when
    // its low 16 bits hold 1.
    return fileType == 0 ? Load<std::uint32_t>(p) == number
                         : Load<std::uint16_t>(p) == std::uint16_t(number);
}

} // namespace

// Second records start with a 32-bit number. Kind 6 adds one float (8 bytes), kind 7 two 16-bit
// alarm words and a float (12), kind 8 three floats (16).
int CDataA::ARecordSize0(int kind) { return kind == 6 ? 8 : kind == 8 ? 16 : 12; }

// Interval records hold a minimum and a maximum for each value: 4 + 2 * 4 = 12 bytes for kinds 6
// and 7, 4 + 6 * 4 = 28 for kind 8.
int CDataA::ARecordSizeN(int kind) { return kind == 8 ? 28 : 12; }

int CDataA::ARecordSize(int interval, int kind) { return interval ? ARecordSizeN(kind) : ARecordSize0(kind); }

// Bytes one hour takes in the given file and all coarser ones: 65 interval records are 60 minutes,
// 4 quarters and 1 hour. Kind 6 from the second file on needs 8 * 3600 + 65 * 12 + 13 = 29593.
int CDataA::AGetSizePerHour(int fileType, int kind) {
    const int n = ARecordSizeN(kind);
    const int day = n + 1; // the day file's share of one hour, rounded up
    switch (fileType) {
    case 0: return ARecordSize0(kind) * 3600 + 65 * n + day;
    case 1: return 65 * n + day;
    case 2: return 5 * n + day;
    case 3: return n + day;
    case 4: return day;
    default: return 1;
    }
}

int CDataA::A_SEC_IN_INTERVAL(int i) { return (i >= 0 && i <= 8) ? kSecInInterval[i] : 1; }

// The reverse of kIntervalFile: for each file type, the interval that shows one record per point,
// such as 5 (900 s) for the quarter-hour file.
int CDataA::TimeIntervalToAnalog(int fileType) {
    static const int map[5] = {0, 3, 5, 6, 8};
    return (fileType >= 0 && fileType <= 4) ? map[fileType] : 0;
}

void CDataA::IntervalAndAvr(int i, int& fileType, unsigned& perPoint) {
    if (i < 0 || i > 8)
        i = 0; // an interval code outside the table reads as one second
    fileType = kIntervalFile[i];
    perPoint = kIntervalAvr[i];
}

// Finds the longest interval strictly shorter than the given time; the table rises, so the last
// match wins. 900 seconds give 4 (300 s), 901 give 5, and 1 or less gives 0.
int CDataA::GetEndIntervalA(int seconds) {
    int end = 0;
    for (int i = 0; i <= 8; ++i)
        if (kSecInInterval[i] < seconds)
            end = i;
    return end;
}

unsigned CDataA::SecondsPerRecord(int fileType) {
    return (fileType >= 0 && fileType <= 4) ? kSecondsPerRecord[fileType] : 1;
}

// The interval record must come from NullStampData, whose empty marks are the starting pair of the
// fold. The second's value lies at offset 4, the interval's minimum at 4 and maximum at 8.
void CDataA::AddFrameToStampA_N(const void* second, void* interval) {
    const float v = Load<float>(static_cast<const BYTE*>(second) + 4);
    auto* r = static_cast<BYTE*>(interval);
    float mn = Load<float>(r + 4), mx = Load<float>(r + 8);
    FoldMin(mn, v);
    FoldMax(mx, v);
    Store(r + 4, mn);
    Store(r + 8, mx);
}

void CDataA::AddFrameToStampA_E(const void* second, void* interval) {
    const auto* s = static_cast<const BYTE*>(second);
    auto* r = static_cast<BYTE*>(interval);
    const float v = Load<float>(s + 8);
    float mn = Load<float>(r + 4), mx = Load<float>(r + 8);
    FoldMin(mn, v);
    FoldMax(mx, v);
    Store(r + 4, mn);
    Store(r + 8, mx);
    // Both alarm words of the second are merged, and only their low three bits are kept.
    const unsigned e = (Load<std::uint16_t>(s + 4) | Load<std::uint16_t>(s + 6)) & 7u;
    const unsigned old = Load<std::uint16_t>(r + 2);
    // Bit 15 marks a record without any second yet: the first one replaces the word and so clears
    // the mark. Later ones gather alarms in bits 0 to 2 and copy those already there to bits 4 to
    // 6. Alarms 1, 2, 0 make the word 0x0001, 0x0013, 0x0033.
    const unsigned word = (old & 0x8000u) ? e : (old | e | ((old & 7u) << 4));
    Store(r + 2, std::uint16_t(word));
}

// The three values of a second, at offsets 4, 8 and 12, go to three minima at the same offsets and
// three maxima at 16, 20 and 24. Needs a record prepared by NullStampData for kind 8.
void CDataA::AddFrameToStampA_D(const void* second, void* interval) {
    const auto* s = static_cast<const BYTE*>(second);
    auto* r = static_cast<BYTE*>(interval);
    for (int k = 0; k < 3; ++k) {
        const float v = Load<float>(s + 4 + 4 * k);
        float mn = Load<float>(r + 4 + 4 * k), mx = Load<float>(r + 16 + 4 * k);
        FoldMin(mn, v);
        FoldMax(mx, v);
        Store(r + 4 + 4 * k, mn);
        Store(r + 16 + 4 * k, mx);
    }
}

void CDataA::NullStampData(int kind, void* interval, std::uint32_t number, bool first) {
    auto* r = static_cast<BYTE*>(interval);
    switch (kind) {
    case 6:
        Store(r, number);
        Store(r + 4, A_EMPTY_MIN);
        Store(r + 8, A_EMPTY_MAX);
        break;
    case 7:
        if (first) {
            Store(r, std::uint16_t(number));
            // The mark that AddFrameToStampA_E looks for: while it stands, no second has been
            // folded in.
            Store(r + 2, std::uint16_t(0x8000));
        } else {
            // A 32-bit store also covers the alarm word at offset 2; on a little-endian machine a
            // number below 65536 leaves that word zero.
            Store(r, number);
        }
        Store(r + 4, A_EMPTY_MIN);
        Store(r + 8, A_EMPTY_MAX);
        break;
    case 8:
        Store(r, number);
        for (int k = 0; k < 3; ++k) {
            Store(r + 4 + 4 * k, A_EMPTY_MIN);
            Store(r + 16 + 4 * k, A_EMPTY_MAX);
        }
        break;
    default:
        break;
    }
}

// Returns the number of points filled. A point whose records are all unmeasured still counts and
// gets the empty marks, so gaps keep their place on the time axis. Either output may be null;
// firstNumber is the number expected in the first record, or 0 to accept all.
int CDataA::GetA_NDataB(const BYTE* records, int points, int available, int fileType, unsigned perPoint,
                        float* min, float* max, UINT firstNumber) {
    if (!records)
        return 0;
    const int size = ARecordSize(fileType, 6);
    return ForEachPoint(points, available, perPoint, [&](int i, int s, int end) {
        float mn = A_EMPTY_MIN, mx = A_EMPTY_MAX;
        bool any = false;
        for (int r = s; r < end; ++r) {
            const BYTE* p = records + std::size_t(r) * size;
            if (!IsMeasured(p, fileType, firstNumber, r))
                continue;
            const float a = Load<float>(p + 4);
            // A second record has a single value, which serves as both minimum and maximum; offset
            // 8 would already be the next record.
            const float b = fileType ? Load<float>(p + 8) : a;
            // The first measured record sets the pair outright, so the empty marks never mix with
            // real values.
            if (!any) {
                mn = a;
                mx = b;
                any = true;
            } else {
                mn = std::min(mn, a);
                mx = std::max(mx, b);
            }
        }
        if (min)
            min[i] = mn;
        if (max)
            max[i] = mx;
    });
}

// Works like GetA_NDataB, with two more outputs: the alarm bits seen in the point and the bits
// that changed or were flagged. A point without a measured record gets 0 in both.
int CDataA::GetA_EDataB(const BYTE* records, int points, int available, int fileType, unsigned perPoint,
                        unsigned short* alarms, unsigned short* changes, float* min, float* max,
                        UINT firstNumber) {
    if (!records)
        return 0;
    const int size = ARecordSize(fileType, 7);
    return ForEachPoint(points, available, perPoint, [&](int i, int s, int end) {
        float mn = A_EMPTY_MIN, mx = A_EMPTY_MAX;
        unsigned al = 0, ch = 0;
        bool any = false;
        for (int r = s; r < end; ++r) {
            const BYTE* p = records + std::size_t(r) * size;
            if (!IsMeasured(p, fileType, firstNumber, r))
                continue;
            float a, b;
            if (fileType == 0) {
                a = b = Load<float>(p + 8);
                const unsigned first = Load<std::uint16_t>(p + 4) & 7u;
                const unsigned second = Load<std::uint16_t>(p + 6) & 7u;
                if (!any) {
                    al = first;
                    ch = second;
                } else {
                    // The new alarms are compared with all those gathered so far, so this must run
                    // before al takes them in. With al = 1, first = 2 and second = 0, ch gains 3
                    // and al becomes 3.
                    ch |= (al ^ first) | second;
                    al |= first;
                }
            } else {
                a = Load<float>(p + 4);
                b = Load<float>(p + 8);
                // The word built by AddFrameToStampA_E: 0x0033 gives alarms 3 and changes 3. The
                // masks drop bit 15, so a record still marked as new reads as free of alarms.
                const unsigned d = Load<std::uint16_t>(p + 2);
                if (!any) {
                    al = d & 7u;
                    ch = (d >> 4) & 7u;
                } else {
                    ch |= (al ^ (d & 7u)) | ((d & 0x70u) >> 4);
                    al |= d & 7u;
                }
            }
            if (!any) {
                mn = a;
                mx = b;
                any = true;
            } else {
                mn = std::min(mn, a);
                mx = std::max(mx, b);
            }
        }
        if (alarms)
            alarms[i] = (unsigned short)al;
        if (changes)
            changes[i] = (unsigned short)ch;
        if (min)
            min[i] = mn;
        if (max)
            max[i] = mx;
    });
}

int CDataA::GetA_DDataB(const BYTE* records, int points, int available, int fileType, unsigned perPoint,
                        float* minFreq, float* maxFreq, float* minAtt, float* maxAtt, float* minProt,
                        float* maxProt, UINT firstNumber) {
    if (!records)
        return 0;
    const int size = ARecordSize(fileType, 8);
    // The order follows the record's fields: frequency, attenuation, protection. CAnalogTank keeps
    // its slots in another order.
    float* mins[3] = {minFreq, minAtt, minProt};
    float* maxs[3] = {maxFreq, maxAtt, maxProt};
    return ForEachPoint(points, available, perPoint, [&](int i, int s, int end) {
        float mn[3] = {A_EMPTY_MIN, A_EMPTY_MIN, A_EMPTY_MIN};
        float mx[3] = {A_EMPTY_MAX, A_EMPTY_MAX, A_EMPTY_MAX};
        bool any = false;
        for (int r = s; r < end; ++r) {
            const BYTE* p = records + std::size_t(r) * size;
            if (!IsMeasured(p, fileType, firstNumber, r))
                continue;
            for (int k = 0; k < 3; ++k) {
                const float a = Load<float>(p + 4 + 4 * k);
                const float b = fileType ? Load<float>(p + 16 + 4 * k) : a;
                if (!any) {
                    mn[k] = a;
                    mx[k] = b;
                } else {
                    mn[k] = std::min(mn[k], a);
                    mx[k] = std::max(mx[k], b);
                }
            }
            // Set only after all three values: set inside the inner loop, it would make the second
            // and third value fold against the empty marks.
            any = true;
        }
        for (int k = 0; k < 3; ++k) {
            if (mins[k])
                mins[k][i] = mn[k];
            if (maxs[k])
                maxs[k][i] = mx[k];
        }
    });
}

namespace {

// Maps a stored cable file for a check: 0 and null view when it is missing,
// A_EMPTY_FILE (with the box) when empty, 0 when it cannot be mapped whole.
int MapForCheck(CString* path, LPCTSTR mapping, const BYTE*& view, DWORD& length) {
    // Cleared before any return, since AnalyzeFile tells from a null view that there is nothing to
    // check or release.
    view = nullptr;
    length = 0;
    if (::GetFileAttributes(*path) == INVALID_FILE_ATTRIBUTES)
        return 0;
    length = CL::GetFileLength(*path);
    if (length == 0) {
        AfxMessageBox(CString(_T("Пустой файл \n")) + *path, MB_ICONSTOP);
        return A_EMPTY_FILE;
    }
    // This value counts as an unknown length; the file is passed over with 0 and no message.
    if (length == 0xFFFFFFFFu)
        return 0;
    DWORD mapped = 0;
    // A stored file that cannot be mapped is a damaged session, not a lack
    // of memory: no fatal check here.
    view = static_cast<const BYTE*>(CL::GetFileMappingForView(path, 0, mapping, CL::NO_MEM_CHECK, &mapped));
    // A partly mapped file is given up, because records are counted from the full length and would
    // be read past the mapped bytes.
    if (view && mapped != length) {
        ::UnmapViewOfFile(view);
        view = nullptr;
    }
    return 0;
}

void Release(const BYTE* view) {
    if (view && !::UnmapViewOfFile(view))
        CL::MyFormatMessage(::GetLastError(), _T("UnmapView"));
}

} // namespace

namespace {

// Maps a stored cable file, counts its records of size bytes and runs the
// check on them; a file shorter than one record gives 1.
template <class Check> int AnalyzeFile(CString* path, LPCTSTR mapping, DWORD size, Check&& check) {
    const BYTE* view = nullptr;
    DWORD length = 0;
    const int mapped = MapForCheck(path, mapping, view, length);
    // A missing or unmappable file ends here with 0, the same result as a file that passes its
    // check.
    if (mapped != 0 || !view)
        return mapped;
    const DWORD count = CDataA::WrittenRecords(view, length, size);
    // A count of 0 must not reach the check, which reads the first record and the one at count -
    // 1.
    const int result = count == 0 ? 1 : check(view, count);
    Release(view);
    return result;
}

// withNumber must match the format: with it the text needs %d before %s, without it %s alone,
// because the arguments are passed unchecked.
void Warn(LPCTSTR format, int number, const CString* path, bool withNumber) {
    CString text;
    if (withNumber)
        text.Format(format, number, static_cast<LPCTSTR>(*path));
    else
        text.Format(format, static_cast<LPCTSTR>(*path));
    AfxMessageBox(text, MB_ICONINFORMATION);
}

} // namespace

// Each failed test shows a message and adds 1, so the result runs from 0 to 2 for a file with
// records.
int CDataA::SecFileAnalyzeA(CString* path, int kind) {
    const DWORD size = DWORD(ARecordSize0(kind));
    return AnalyzeFile(path, _T("Saved Sec File Mapping"), size, [&](const BYTE* view, DWORD count) {
        int result = 0;
        if (Load<std::uint32_t>(view) != 1) {
            Warn(_T("Файл секундных данных %s некорректен"), 0, path, false);
            ++result;
        }
        // Numbers run from 1 without gaps, so the last one equals the count: 3600 records must end
        // with number 3600.
        if (Load<std::uint32_t>(view + (count - 1) * size) != count) {
            Warn(_T("Файл секундных данных %s  некорректен"), 0, path, false);
            ++result;
        }
        return result;
    });
}

int CDataA::FramesFileAnalyzeA(CString* path, int kind) {
    const DWORD size = DWORD(ARecordSizeN(kind));
    return AnalyzeFile(path, _T("Saved Mnt File Mapping"), size, [&](const BYTE* view, DWORD count) {
        int result = 0;
        const unsigned first = Load<std::uint16_t>(view);
        if (first != 1) {
            Warn(_T("\nBad First Number (%d)!=1 in MntFile %s"), int(first), path, true);
            result = 1;
        }
        // Interval numbers are compared in 16 bits, so the count is cut down likewise: with 65537
        // records the last must carry 1. Both tests set the result to 1 rather than adding up.
        if (Load<std::uint16_t>(view + (count - 1) * size) != (count & 0xFFFFu)) {
            Warn(_T("Файл  данных %s  некорректен"), 0, path, false);
            result = 1;
        }
        return result;
    });
}

UINT CDataA::WrittenRecords(const BYTE* view, DWORD length, DWORD recordSize) {
    // A record shorter than 4 bytes has no room for the word tested below; this also keeps a size
    // of 0 out of the division.
    if (!view || recordSize < 4)
        return 0;
    UINT n = length / recordSize;
    // Strips records from the end while their first four bytes are zero; zero records in the
    // middle stay counted. 100 bytes at 12 give 8 whole records, and two zero ones at the end
    // leave 6.
    while (n > 0 && Load<std::uint32_t>(view + std::size_t(n - 1) * recordSize) == 0)
        --n;
    return n;
}

UINT CDataA::StoredRecords(const CString& path, int fileType, int kind) {
    DWORD length = 0;
    const void* view = MapExistingFile(path, nullptr, false, length);
    if (!view)
        return 0;
    const UINT n = WrittenRecords(static_cast<const BYTE*>(view), length, DWORD(ARecordSize(fileType, kind)));
    UnmapReportingFailure(view);
    return n;
}

int CDataA::SavedFileAnalyzeA(CString* folder, int code) {
    // The code counts down from 255: 249 stands for kind 6, 248 for 7 and 247 for 8.
    const int kind = 255 - code;
    CString base = folder ? *folder : CString();
    if (base.IsEmpty() || base[base.GetLength() - 1] != _T('\\'))
        base += _T("\\");
    // The order is the file type: place 0 is the second file and goes to SecFileAnalyzeA, the
    // others hold interval records.
    static const LPCTSTR names[5] = {_T("A_SEC.dat"), _T("A_MIN.dat"), _T("A_MIN15.dat"), _T("A_HOUR.dat"),
                                     _T("A_DAY.dat")};
    // Summed in 64 bits, so that several A_EMPTY_FILE results cannot wrap around to a positive
    // number.
    long long sum = 0;
    for (int t = 0; t < 5; ++t) {
        CString path = base + names[t];
        sum += t == 0 ? SecFileAnalyzeA(&path, kind) : FramesFileAnalyzeA(&path, kind);
    }
    // Any empty file makes the sum negative, however many files are empty.
    return sum < 0 ? int(std::max<long long>(sum, INT_MIN)) : int(sum);
}

int CDataA::ResultKeyPosition(int key) {
    for (int i = 0; i < 34; ++i)
        if (kResultKeys[i].index == key)
            return i;
    return -1;
}

const char16_t* CDataA::ResultKeyText(int position) {
    // The range test also catches the -1 ResultKeyPosition gives for an unknown key, so its result
    // can be passed on directly.
    return (position >= 0 && position < 34) ? kResultKeys[position].key : nullptr;
}

const char16_t* CDataA::ResultKeyCaption(int position) {
    return (position >= 0 && position < 34) ? kResultKeys[position].caption : nullptr;
}

// Tells whether a value shows nines in all its digits, whatever its sign: 3 whole and 2 fraction
// digits match 99999 and -99999.
bool IsMaxNormA(int value, unsigned whole, unsigned fraction) {
    const unsigned digits = whole + fraction;
    // An int has at most 10 digits, so a longer row of nines cannot occur; the limit also keeps
    // the power of ten within 64 bits.
    if (digits > 10)
        return false;
    long long limit = 1;
    for (unsigned i = 0; i < digits; ++i)
        limit *= 10;
    // Widened before the absolute value is taken, because the lowest int has no positive
    // counterpart in 32 bits.
    return std::llabs((long long)value) == limit - 1;
}

#ifndef Q5_DESKTOP
void CAnalogTank::Clear() {
    for (int k = 0; k < 3; ++k) {
        m_Min[k] = A_EMPTY_MIN;
        m_Max[k] = A_EMPTY_MAX;
    }
}

void CAnalogTank::Fold(int slot, float v) {
    FoldMin(m_Min[slot], v);
    FoldMax(m_Max[slot], v);
}

void CAnalogTank::NewDataNE(const tagAnalogResults* r) {
    if (r)
        Fold(0, r->fLevel);
}

void CAnalogTank::NewDataD(const tagAnalogResults* r) {
    if (!r)
        return;
    // Slot 0 holds attenuation and slot 1 frequency, unlike the stored records; GetA_D_MinMax and
    // ToStopFrame rely on this order.
    Fold(0, r->fAtten);
    Fold(1, r->fFreq);
    Fold(2, r->fProtect);
}

// Reads slot 0, the one NewDataNE fills; before any value it gives the empty marks set by Clear.
void CAnalogTank::GetA_N_MinMax(float* min, float* max) const {
    if (min)
        *min = m_Min[0];
    if (max)
        *max = m_Max[0];
}

void CAnalogTank::GetA_D_MinMax(float* minFreq, float* maxFreq, float* minAtt, float* maxAtt, float* minProt,
                                float* maxProt) const {
    if (minFreq)
        *minFreq = m_Min[1];
    if (maxFreq)
        *maxFreq = m_Max[1];
    if (minAtt)
        *minAtt = m_Min[0];
    if (maxAtt)
        *maxAtt = m_Max[0];
    if (minProt)
        *minProt = m_Min[2];
    if (maxProt)
        *maxProt = m_Max[2];
}

// Writes 24 bytes, which dest must have room for: the three minima in slot order, then the three
// maxima.
void CAnalogTank::ToStopFrame(unsigned char* dest) const {
    if (!dest)
        return;
    std::memcpy(dest, m_Min, 12);
    std::memcpy(dest + 12, m_Max, 12);
}
#endif
