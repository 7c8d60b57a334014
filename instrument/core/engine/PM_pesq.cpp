/*
 * Turns the engine's exchange block into one self-contained result record, gives bounds-checked
 * access to such records, and keeps the list of reference names on disk. A record is a fixed
 * header followed by arrays that the header locates by byte offset, so it can be copied whole
 * without adjusting pointers. BuildResult drives the conversion: CopyResultsHeader checks counts
 * and scores, SetP862ResultOffsets places the arrays, and the data is then copied or packed behind
 * the header. The mapped block the engine works in belongs to CPM_pesq, which reuses it from one
 * scoring to the next until DeleteP862Result unmaps it.
 */
#include "PM_pesq.h"

#include "Address.h"
#include "CL.h"
#include "FileFind.h"
#include "SortStringArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Next multiple of 4: 5 gives 8, and 8 stays 8.
constexpr std::uint32_t RoundUp4(std::uint32_t n) { return (n + 3u) & ~3u; }

// Reads exactly four bytes, as the code has no terminator. The cast to unsigned char keeps a byte
// above 127 from being sign-extended when it is widened.
CString Code4(const char* code) {
    CString s;
    for (int i = 0; i < 4; ++i)
        s += char16_t(static_cast<unsigned char>(code[i]));
    return s;
}

// True when the array of count elements of elementSize bytes at offset lies
// inside a record of size bytes.
bool Inside(std::uint32_t offset, std::int32_t count, int elementSize, int size) {
    // The sum is taken in 64 bits so that a damaged record cannot wrap round and pass: offset
    // 0xFFFFFFF0 with 8 floats would add up to only 16 in 32 bits. An offset pointing into the
    // header is refused too.
    return count >= 0 && size >= 0 &&
           std::uint64_t(offset) + std::uint64_t(count) * std::uint64_t(elementSize) <= std::uint64_t(size) &&
           offset >= sizeof(tagP862_RESULT);
}

} // namespace

// ---- Result record ---------------------------------------------------------

int CPM_pesq::SetRefDegOffsetsSt(tagP862_RESULT& result, std::uint32_t& cursor) {
    // Places D and E at the cursor, moves it past both and returns the bytes they take. With 3 and
    // 4 levels, D needs 6 bytes rounded to 8 and E needs 8, so pE is pD + 8 and the result is 16.
    const std::uint32_t start = cursor;
    result.pD = cursor;
    cursor += RoundUp4(2u * std::uint32_t(std::max(result.iCountD, 0)));
    result.pE = cursor;
    cursor += RoundUp4(2u * std::uint32_t(std::max(result.iCountE, 0)));
    return int(cursor - start);
}

int CPM_pesq::SetP862ResultOffsets(tagP862_RESULT& result) {
    // The arrays follow the header in the order C, A, flags, B, D, E. Each takes a multiple of 4
    // bytes, which keeps the float arrays aligned relative to the header's end; a negative count
    // takes no space. The return value is the size of the whole record.
    std::uint32_t at = sizeof(tagP862_RESULT);
    result.pC = at;
    at += 4u * std::uint32_t(std::max(result.iCountC, 0));
    result.pA = at;
    at += 4u * std::uint32_t(std::max(result.iCountA, 0));
    result.pFlags = at;
    at += RoundUp4(std::uint32_t(std::max(result.iFlagLength, 0)));
    result.pB = at;
    at += 4u * std::uint32_t(std::max(result.iCountB, 0));
    SetRefDegOffsetsSt(result, at);
    return int(at);
}

int CPM_pesq::CurrentResultSize(tagP862_RESULT* result) {
    if (!result)
        return 0;
    // The rounded length is written back, so the record itself changes; a second call gives the
    // same size. The sum below has to match SetP862ResultOffsets term by term, so a new array must
    // be added to both.
    result->iFlagLength = int(RoundUp4(std::uint32_t(std::max(result->iFlagLength, 0))));
    const auto n = [](std::int32_t c) { return std::uint32_t(std::max(c, 0)); };
    return int(sizeof(tagP862_RESULT) + 4u * (n(result->iCountA) + n(result->iCountB) + n(result->iCountC)) +
               std::uint32_t(result->iFlagLength) + RoundUp4(2u * n(result->iCountD)) +
               RoundUp4(2u * n(result->iCountE)));
}

bool CPM_pesq::CheckP862ResultHeader(const tagP862_RESULT* result) {
    // A and C must have their fixed lengths, while B may vary up to its maximum. Offsets are not
    // looked at here; the Result accessors check them against the size.
    return result && result->iCountC == halbrik::kHistBins && result->iCountB >= 0 &&
           result->iCountB <= _MAX_B_COUNT && result->iCountA == halbrik::kFreqBins;
}

namespace {
// The array of a record at its own offset, or null when it does not lie
// inside the record's size bytes.
template <class T> const T* ArrayOf(const tagP862_RESULT* r, std::uint32_t offset, std::int32_t count, int size) {
    // The address is formed from the record's present position, so it holds wherever the record
    // was copied. A count of 0 with a valid offset gives a non-null pointer to no elements, so
    // callers must go by the count.
    return r && Inside(offset, count, int(sizeof(T)), size)
               ? reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(r) + offset)
               : nullptr;
}
} // namespace

// In this and the following accessors, size is the number of bytes the caller really holds; a
// larger figure would defeat the bounds check.
const float* CPM_pesq::ResultA(const tagP862_RESULT* r, int size) {
    return r ? ArrayOf<float>(r, r->pA, r->iCountA, size) : nullptr;
}
const float* CPM_pesq::ResultB(const tagP862_RESULT* r, int size) {
    return r ? ArrayOf<float>(r, r->pB, r->iCountB, size) : nullptr;
}
const float* CPM_pesq::ResultC(const tagP862_RESULT* r, int size) {
    return r ? ArrayOf<float>(r, r->pC, r->iCountC, size) : nullptr;
}
const std::int16_t* CPM_pesq::ResultD(const tagP862_RESULT* r, int size) {
    return r ? ArrayOf<std::int16_t>(r, r->pD, r->iCountD, size) : nullptr;
}
const std::int16_t* CPM_pesq::ResultE(const tagP862_RESULT* r, int size) {
    return r ? ArrayOf<std::int16_t>(r, r->pE, r->iCountE, size) : nullptr;
}
const BYTE* CPM_pesq::ResultFlags(const tagP862_RESULT* r, int size) {
    return r ? ArrayOf<BYTE>(r, r->pFlags, r->iFlagLength, size) : nullptr;
}

void CPM_pesq::GetResultStrings(CArray<CString, CString>& lines, const tagP862_RESULT* r) {
    lines.RemoveAll();
    if (!r)
        return;
    CString s;
    s.Format(u"LQ,балл      =%5.3f", double(r->fLQ));
    lines.Add(s);
    s.Format(u"MOS,балл     =%5.3f", double(r->fMOS));
    lines.Add(s);
    s.Format(u"ЗадержРазм,мс=%5.2f", double(r->fDelayRange));
    lines.Add(s);
    s.Format(u"ЗадержСКО,мс =%5.2f", double(r->fDelayStd));
    lines.Add(s);
    s.Format(u"Ошибки,ед    =%5.3f", double(r->fErrors));
    lines.Add(s);
    s.Format(u"Потери,ед    =%5.3f", double(r->fLosses));
    lines.Add(s);
    // One sample at 8000 per second lasts 0.000125 s, so 80000 points print as 10.0.
    s.Format(u"%s %s %4.1fc", Code4(r->cStart).GetString(), Code4(r->cEnd).GetString(),
             double(r->iDegPoints) * 0.000125);
    lines.Add(s);
}

// ---- Reference list --------------------------------------------------------

CString CPM_pesq::thP862_Folder() { return CAddress::KORVANE_FOLDER() + u"\\P862\\"; }

CString CPM_pesq::thP862_File(LPCTSTR folder) {
    return (folder ? CString(folder) : CAddress::KORVANE_FOLDER()) + u"\\P862.txt";
}

bool CPM_pesq::IsPlainFileName(const CString& name) {
    if (name.IsEmpty() || name == u"." || name == u"..")
        return false;
    // Refuses path separators, a drive colon and control characters. The final test also refuses
    // two dots inside a name: "a.b" passes, "a..b" does not.
    for (int i = 0; i < name.GetLength(); ++i) {
        const char16_t c = name[i];
        if (c == u'\\' || c == u'/' || c == u':' || c < 0x20)
            return false;
    }
    return name.Find(u"..") < 0;
}

void CPM_pesq::CreateP862File() {
    CSortStringArray names;
    CPMFileFind find;
    BOOL more = find.FindFile(thP862_Folder() + u"*.wa?");
    while (more) {
        more = find.FindNextFile();
        if (find.IsDots() || find.IsDirectory())
            continue;
        // Cuts off the dot and the three-character ending; a name of four characters or fewer
        // would leave nothing.
        const CString file = find.GetFileName();
        if (file.GetLength() > 4)
            names.Add(file.Left(file.GetLength() - 4));
    }
    find.Close();
    // With no speech files no list is written, so a later ReadP862File that finds none tries
    // again.
    if (names.GetSize() == 0)
        return;
    // Sorting puts equal names side by side, which the comparison with the previous entry relies
    // on: x.wav and x.wax give one entry x.
    names.Sort();
    std::u16string body;
    int distinct = 0;
    for (int i = 0; i < names.GetSize(); ++i) {
        if (i > 0 && names[i] == names[i - 1])
            continue;
        ++distinct;
        body += u'\n';
        body += names[i].GetString();
    }
    body += u'\n';
    CString head;
    // Padded with spaces to four characters, because ReadP862File takes the count from exactly the
    // first four.
    head.Format(u"%4d", distinct);
    const std::u16string text = std::u16string(head.GetString()) + body;
    CFile f;
    if (!f.Open(thP862_File(nullptr), CFile::modeCreate | CFile::modeWrite))
        return;
    // Written as raw UTF-16 units without a byte order mark, which would shift the count from
    // where the reader expects it.
    f.Write(text.data(), UINT(text.size() * sizeof(char16_t)));
    f.Close();
}

void CPM_pesq::ReadP862File(CArray<CString, CString>& names, LPCTSTR folder) {
    // A list that already holds names is left as it is; the caller must empty it to force a new
    // read.
    if (names.GetSize() > 0)
        return;
    const CString path = thP862_File(folder);
    if (CL::FileExists(path) == 0)
        CreateP862File();
    CFile f;
    if (!f.Open(path, CFile::modeRead))
        return;
    const ULONGLONG length = f.GetLength();
    // A list far longer than any folder's names is not read.
    if (length < 8 || length > (1u << 22))
        return;
    std::vector<char16_t> text(size_t(length / 2));
    if (f.Read(text.data(), UINT(text.size() * 2)) != UINT(text.size() * 2))
        return;
    f.Close();
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        const char16_t c = text[size_t(i)];
        if (c >= u'0' && c <= u'9')
            count = count * 10 + (c - u'0');
        else if (c != u' ')
            return;
    }
    // Each name follows a line feed; the last name is closed by a line feed too.
    size_t at = 4;
    // Here at stands on the line feed before a name. For a count of 2 with names ab and cd, at is
    // 4 and ab spans 5 to 7; at then becomes 7, cd spans 8 to 10, and the count reaches 0.
    while (count > 0 && at < text.size() && text[at] == u'\n') {
        const size_t begin = at + 1;
        size_t end = begin;
        while (end < text.size() && text[end] != u'\n')
            ++end;
        // A last name without its closing line feed may be cut short, so it is dropped.
        if (end >= text.size())
            break;
        const CString name(text.data() + begin, int(end - begin));
        if (IsPlainFileName(name))
            names.Add(name);
        // A refused name is counted as well, since the header gives the number of entries in the
        // file, not of accepted ones.
        --count;
        at = end;
    }
}

#ifndef Q5_DESKTOP
// ---- Engine exchange (instrument only) ---------------------------------------

CPM_pesq::~CPM_pesq() { DeleteP862Result(); }

void CPM_pesq::DeleteP862Result() {
    m_dwSize = 0;
    if (m_pView && !::UnmapViewOfFile(m_pView))
        CL::MyFormatMessage(::GetLastError(), u"UnmapView");
    m_pView = nullptr;
}

// Returns the total size of the block, or 0 when its header gives no valid layout; in that case
// the placeholders are not set.
std::uint32_t CPM_pesq::SetP862OffsetsForDll(tagP862_DLL_INFO& block) {
    halbrik::HalbrikLayout layout;
    if (!halbrik::ComputeHalbrikLayout(block, layout))
        return 0;
    halbrik::SetHalbrikPlaceholders(block, layout);
    return layout.total;
}

tagP862_DLL_INFO* CPM_pesq::AllocP862ForDll(tagP862_DLL_INFO** out, int degradedLength, int referenceLength) {
    if (out)
        *out = nullptr;
    // The header is worked out in a local first, so unusable lengths return null without touching
    // a block that is already mapped.
    tagP862_DLL_INFO head{};
    halbrik::HalbrikLayout layout;
    if (degradedLength < 0 || referenceLength < 0 || degradedLength > _MAX_P862_DEG_POINTS ||
        referenceLength > _MAX_P862_REF_POINTS ||
        !halbrik::PrepareHalbrikHeader(head, layout, degradedLength, referenceLength))
        return nullptr;
    if (!m_pView) {
        const CString file = CAddress::KORVANE_FOLDER() + u"\\p862Mapping.dat";
        m_pView = static_cast<tagP862_DLL_INFO*>(
            CL::GetFileMappingForWrite(&file, _P862_MAPPING_SIZE, u"p862MappingBuf", P862_MEM_BASE + 21));
        if (m_pView)
            m_dwSize = _P862_MAPPING_SIZE;
    }
    CL::_CHECK_MEM(m_pView, P862_MEM_BASE + 21);
    if (!m_pView)
        return nullptr;
    // The view is reused between scorings, so clearing it keeps earlier results from being taken
    // for new ones. The pointer handed out stays owned by this object and is valid until
    // DeleteP862Result; the caller must not free it.
    std::memset(m_pView, 0, m_dwSize);
    std::memcpy(m_pView, &head, sizeof head);
    if (out)
        *out = m_pView;
    return m_pView;
}
void CPM_pesq::CopyP862SavedFile() {
    CString folder = CAddress::KORVANE_FOLDER();
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != u'\\')
        folder += u'\\';
    const CString source = folder + u"P862ForDLL.dat";
    if (CL::FileExists(source) == 0)
        return;
    const CString target = folder + u"ForDLL_TMP\\";
    CL::MyCreateDirectory(target);
    CString name;
    // Stops at the first number taken by neither a file nor a folder. When all 100 are taken, name
    // stays at number 99 and CopyFile, called with FALSE, overwrites that file.
    for (int i = 0; i < 100; ++i) {
        name.Format(u"%sP862ForDLL%.2d.dat", target.GetString(), i);
        if (CL::GetFileLength(name) == 0xFFFFFFFF && !CL::FolderExists(name))
            break;
    }
    ::CopyFile(source, name, FALSE);
}
#else
CPM_pesq::~CPM_pesq() = default;

// The commander runs no speech-quality test: it has no exchange block.
tagP862_DLL_INFO* CPM_pesq::AllocP862ForDll(tagP862_DLL_INFO** out, int, int) {
    if (out)
        *out = nullptr;
    return nullptr;
}
#endif

// Returns 0 when the block's counts and scores are usable, otherwise a set of bits telling what is
// wrong. A null argument also returns a non-zero value, so it cannot pass for success.
int CPM_pesq::CopyResultsHeader(const tagP862_DLL_INFO* b, tagP862_RESULT* r) {
    if (!b || !r)
        return kNegativeCount;
    r->fLQ = b->fLQ;
    r->fMOS = b->fMOS;
    r->fDelayRange = b->fDelayRange;
    r->fDelayStd = b->fDelayStd;
    r->fOverallDelay = b->fOverallDelay;
    r->fErrors = b->fErrors;
    r->fLosses = b->fLosses;
    r->iCountA = b->iCountFreq;
    r->iCountB = b->iCountFrame;
    r->iCountC = b->iCountHist;
    r->iCountD = b->iCountRefLevel;
    r->iCountE = b->iCountDegLevel;
    r->iFlagLength = b->iCountMarks;
    // The block's lengths include _P862_PADDING extra points, which the record leaves out.
    r->iDegPoints = b->iDegPoints - _P862_PADDING;
    r->iRefPoints = b->iRefPoints - _P862_PADDING;
    // Bit i: count i above its capacity.
    const std::int32_t caps[] = {b->iCapFreq, b->iCapFrame, b->iCapHist, b->iCapRefLevel, b->iCapDegLevel,
                                 b->iCapMarks};
    // Must keep the order of caps, as the index is the bit number: if only the second count
    // exceeds its capacity, say 25 against 20, bit 1 is set and the result is 2.
    const std::int32_t counts[] = {b->iCountFreq, b->iCountFrame, b->iCountHist, b->iCountRefLevel,
                                   b->iCountDegLevel, b->iCountMarks};
    int bits = 0;
    for (int i = 0; i < 6; ++i) {
        if (caps[i] < counts[i])
            bits |= 1 << i;
        if (counts[i] < 0)
            bits |= kNegativeCount;
    }
    for (float v : {b->fLQ, b->fMOS, b->fDelayRange, b->fDelayStd, b->fOverallDelay, b->fErrors, b->fLosses})
        if (!std::isfinite(v))
            bits |= kNotFinite;
    // The histogram's axis, reached through the block's own capacities.
    halbrik::HalbrikLayout layout;
    // With bits at 0 no count exceeds its capacity, so the last axis index can be read, and a
    // count above 1 keeps the divisor from being zero. An axis from 0 to 8 with 5 bins gives a
    // step of 2.
    if (bits == 0 && r->iCountC > 1 && halbrik::ComputeHalbrikLayout(*b, layout)) {
        const auto* axis = reinterpret_cast<const float*>(reinterpret_cast<const BYTE*>(b) + layout.histAxis);
        const float step = (axis[r->iCountC - 1] - axis[0]) / float(r->iCountC - 1);
        r->fHistStep = std::isfinite(step) ? step : 0.0f;
    }
    return bits;
}

// Returns the bytes used, 0 when the input or the block is unusable, and -1 when the arrays do not
// fit. Score reacts differently to 0 and -1, so the two must stay distinct.
int CPM_pesq::BuildResult(const tagP862_DLL_INFO* block, const char* startCode, const char* endCode, BYTE* buffer,
                          int bufferSize) {
    if (!block || !buffer || bufferSize < int(sizeof(tagP862_RESULT)))
        return 0;
    // Clears the whole buffer, so the rounding gaps and the unused tail are zero; Score later
    // copies the full buffer, not just the used part.
    std::memset(buffer, 0, size_t(bufferSize));
    auto* r = reinterpret_cast<tagP862_RESULT*>(buffer);
    halbrik::HalbrikLayout layout;
    if (CopyResultsHeader(block, r) != 0 || !halbrik::ComputeHalbrikLayout(*block, layout))
        return 0;
    if (startCode)
        std::memcpy(r->cStart, startCode, 4);
    if (endCode)
        std::memcpy(r->cEnd, endCode, 4);
    // Needs the counts from CopyResultsHeader, and must come before any array is written, since
    // only now is it known whether they fit.
    const int size = SetP862ResultOffsets(*r);
    if (size > bufferSize)
        return -1;
    CurrentResultSize(r); // rounds the flag length; the offsets already allow for it
    const BYTE* base = reinterpret_cast<const BYTE*>(block);
    if (r->iCountC > 0)
        std::memcpy(buffer + r->pC, base + layout.hist, 4u * std::uint32_t(r->iCountC));
    if (r->iCountB > 0)
        std::memcpy(buffer + r->pB, base + layout.frameDelay, 4u * std::uint32_t(r->iCountB));
    if (r->iCountA > 0)
        std::memcpy(buffer + r->pA, base + layout.freq, 4u * std::uint32_t(r->iCountA));
    // The mark arrays hold their capacity rounded up to 4 bytes, so the
    // rounded flag length stays inside them.
    for (int i = 0; i < r->iFlagLength; ++i)
        buffer[r->pFlags + std::uint32_t(i)] = BYTE(0xF0 | (base[layout.errorMarks + std::uint32_t(i)] ? 1 : 0) |
                                                    (base[layout.lossMarks + std::uint32_t(i)] ? 2 : 0));
    // Packs a level into 16 bits as hundredths: -12.5 becomes -1250, and 400 would be 40000 and is
    // held at 32767. A value that is not finite becomes INT16_MIN, the same as the lower limit.
    const auto toLevel = [](float v) {
        if (!std::isfinite(v))
            return std::int16_t(INT16_MIN);
        const double x = std::round(double(v) * 100.0); // half away from zero
        return std::int16_t(std::clamp(x, double(INT16_MIN), double(INT16_MAX)));
    };
    const auto* d = reinterpret_cast<const float*>(base + layout.refLevel);
    const auto* e = reinterpret_cast<const float*>(base + layout.degLevel);
    auto* dOut = reinterpret_cast<std::int16_t*>(buffer + r->pD);
    auto* eOut = reinterpret_cast<std::int16_t*>(buffer + r->pE);
    for (int i = 0; i < r->iCountD; ++i)
        dOut[i] = toLevel(d[i]);
    for (int i = 0; i < r->iCountE; ++i)
        eOut[i] = toLevel(e[i]);
    return size;
}
