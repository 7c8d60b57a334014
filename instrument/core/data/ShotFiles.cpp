/*
 * Vets stored shot images before records are taken from them, and packs and unpacks the mask
 * container. Each open routine closes the CMemoFile, sets its record length, opens it and checks
 * the stored records, so the record readers can later go by index. Pulse images are checked shot
 * by shot and keep their good leading shots, while a jitter image with one bad record is refused
 * whole. The mask container is written by BuildMaskIni and split by ParseMaskIni, which depend on
 * the same three marker words. The text helpers at the end cut mask lines into pairs of strings.
 */
#include "ShotFiles.h"

#include "MemoFile.h"

#include <platform/codepage.h>
#include <platform/kernel.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace q5shots {
namespace {

// Copies the bytes rather than casting the pointer, because a value in a packed image need not be
// aligned for its type.
std::int32_t Int32At(const BYTE* p, std::size_t at) {
    std::int32_t v = 0;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}

// Low byte first, so 0xFFFF0000 is stored as 00 00 FF FF, the byte order FindMark looks for.
void PutWord(std::vector<BYTE>& out, std::uint32_t word) {
    for (int i = 0; i < 4; ++i)
        out.push_back(BYTE(word >> (8 * i)));
}

// Writes no terminator: on reading, the following marker or the end of the image ends the text.
void PutText(std::vector<BYTE>& out, const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i) {
        const auto c = std::uint16_t(text[i]);
        out.push_back(BYTE(c & 0xFF));
        out.push_back(BYTE(c >> 8));
    }
}

} // namespace

// Leaves out untouched on failure. The count limits also keep the size small: at most 2 x (131,072
// + 8 x 4,096 + 48) = 327,776 bytes, so it fits an int.
bool JitterLayout(const BYTE* rec, tagJitterLayout& out) {
    const std::int32_t s = Int32At(rec, 40);
    const std::int32_t p = Int32At(rec, 44);
    if (s < 0 || p < 0 || s > JITTER_MAX_SAMPLES || p > JITTER_MAX_POINTS)
        return false;
    out.samples = s;
    out.points = p;
    out.valuesAt = JITTER_HEAD_BYTES;
    // With 32,768 samples and 364 points the values start at 96, the frequencies at 3,008 and the
    // samples at 5,920; the record ends at 5,920 + 65,536 = 71,456, which is what the size formula
    // gives.
    out.freqsAt = out.valuesAt + 8 * std::size_t(p);
    out.samplesAt = out.freqsAt + 8 * std::size_t(p);
    out.size = 2 * (std::size_t(s) + 8 * std::size_t(p) + 48);
    return true;
}

// recordSize stays 0 unless a non-empty image passes, so a valid image with a count of 0 returns 0
// with a size of 0.
int CheckJitterImage(const BYTE* data, std::size_t size, std::size_t& recordSize) {
    recordSize = 0;
    if (size < 4)
        return -1;
    const std::int32_t count = Int32At(data, 0);
    if (count < 0)
        return 1;
    if (count == 0)
        return size == 4 ? 0 : 1;
    if (size < 4 + JITTER_HEAD_BYTES)
        return 1;
    tagJitterLayout first;
    if (!JitterLayout(data + 4, first))
        return 1;
    // The division comes first: it bounds count by what the image can hold, so the multiplication
    // after it cannot overflow. The second test then refuses leftover bytes.
    if ((size - 4) / first.size < std::size_t(count) || 4 + std::size_t(count) * first.size != size)
        return 1;
    // Only the sizes have to agree. A record with eight more samples and one point fewer has the
    // same size and passes, so each record's own layout must be used to read it.
    for (std::int32_t i = 1; i < count; ++i) {
        tagJitterLayout other;
        const BYTE* rec = data + 4 + std::size_t(i) * first.size;
        if (!JitterLayout(rec, other) || other.size != first.size)
            return 1;
    }
    recordSize = first.size;
    return 0;
}

namespace {

// What one measurement can put into a shot. The samples are 16-bit ADC codes
// taken at 0.003 V a code (the pulse window's scale at its input gain of
// 0 dB) about the mid code: a sample lies within 32,768 x 0.003 = 98.304 V,
// and an amplitude or a pulse value, an average of samples less a baseline
// averaged the same way, within twice that. An attenuation is 20 log10(3 V /
// amplitude) for an amplitude above 3 V less 50 dB, else 50 dB: at least
// 20 log10(3 / 196.608) = -36.33 dB. Widths, rises and falls are differences
// of instants inside one pulse window, which spans at most one unit interval
// of the 2048 kbit/s line (488.28125 ns). Balances are ratios of these. No
// measurement gives NaN or an infinity; the shape has 2 x 40 values at most.
constexpr double kPulseVoltsMax = 2 * 32768 * 0.003;
constexpr double kPulseAttenuationMin = -36.4;
constexpr double kPulseAttenuationMax = 50.0;
constexpr double kPulseTimeMaxNs = 1e9 / 2048000.0;

bool WithinPulse(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }

double DoubleAt(const BYTE* p, std::size_t at) {
    double v = 0;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}

} // namespace

// The time conversion serves only as a test for a real date; its result is dropped. Parameters
// from index 10 on need only be finite, and all value slots are checked, even those beyond
// iPoints.
bool PulseShotPlausible(const BYTE* record) {
    tagADCResult r;
    std::memcpy(&r, record, sizeof r);
    FILETIME ft;
    if (r.iSec < 0 || r.iPoints < 0 || r.iPoints > ADC_PULSE_POINTS || !::SystemTimeToFileTime(&r.st, &ft))
        return false;
    for (int k = 0; k < ADC_PULSE_PARAMS; ++k) {
        const double v = ADCParam(r, k);
        bool ok = std::isfinite(v);
        if (k < 2) // amplitudes, V
            ok = WithinPulse(v, -kPulseVoltsMax, kPulseVoltsMax);
        else if (k < 4) // attenuations, dB
            ok = WithinPulse(v, kPulseAttenuationMin, kPulseAttenuationMax);
        else if (k < 10) // widths, rise and fall times, ns
            ok = WithinPulse(v, -kPulseTimeMaxNs, kPulseTimeMaxNs);
        if (!ok)
            return false;
    }
    for (int j = 0; j < ADC_PULSE_POINTS; ++j)
        if (!WithinPulse(DoubleAt(record, ADC_POINTS_MARK + sizeof(double) * std::size_t(j)), -kPulseVoltsMax,
                         kPulseVoltsMax))
            return false;
    return true;
}

int CheckPulseImage(const BYTE* data, std::size_t size, int* shots) {
    if (shots)
        *shots = 0;
    if (size < 4)
        return -1;
    const std::int32_t count = Int32At(data, 0);
    if (count < 0 || count > PULSE_MAX_SHOTS)
        return 1;
    // Takes the smaller of the shots that fit and the shots counted: a count of 3 with 9,856 bytes
    // gives 9,852 / 4,876 = 2 whole shots.
    const std::size_t whole = std::min((size - 4) / PULSE_RECORD_BYTES, std::size_t(count));
    std::size_t held = 0;
    while (held < whole && PulseShotPlausible(data + 4 + held * PULSE_RECORD_BYTES))
        ++held;
    // A bad first shot means damage, but an image with no whole shot returns 0 with no shots,
    // which OpenPulseFile reports as -1.
    if (held == 0 && whole > 0)
        return 1;
    if (shots)
        *shots = int(held);
    return 0;
}

bool IsPlainFileName(const CString& name) {
    // A lone "." is refused too, since it names the folder itself.
    if (name.IsEmpty() || name.GetLength() > MASK_NAME_MAX || name == _T(".") || name.Find(_T("..")) >= 0)
        return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        const TCHAR c = name[i];
        if (c == _T('\\') || c == _T('/') || c == _T(':') || c < 0x20)
            return false;
    }
    return true;
}

std::vector<BYTE> BuildMaskIni(const CString& chosen, const std::vector<tagMaskFile>& masks) {
    std::vector<BYTE> out;
    PutText(out, chosen);
    for (const tagMaskFile& m : masks) {
        PutWord(out, 0xFFFF0000u);
        PutText(out, m.name);
        PutWord(out, 0xFEFE0000u);
        out.insert(out.end(), m.bytes.begin(), m.bytes.end());
        PutWord(out, 0xFDFD0000u);
    }
    return out;
}

// The low half of a marker word is itself a zero character, so the name also ends at the first
// marker when size reaches beyond it.
CString ChosenMaskName(const BYTE* data, std::size_t size) {
    CString name;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const TCHAR c = TCHAR(data[i] | data[i + 1] << 8);
        if (c == 0)
            break;
        name += c;
    }
    return name;
}

namespace {

// The largest size_t, which no offset inside an image can equal.
constexpr std::size_t kNoMark = std::size_t(-1);

// The first marker word 0xMMMM0000 at or after from, trying every step-th
// offset (names are UTF-16, mask contents any bytes); kNoMark when none.
std::size_t FindMark(const BYTE* data, std::size_t size, std::size_t from, BYTE mark, std::size_t step) {
    // Testing i < size first keeps the unsigned size - i from wrapping around.
    for (std::size_t i = from; i < size && size - i >= 4; i += step)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == mark && data[i + 3] == mark)
            return i;
    return kNoMark;
}

CString TextBetween(const BYTE* data, std::size_t from, std::size_t to) {
    CString text;
    for (std::size_t i = from; i + 1 < to; i += 2)
        text += TCHAR(data[i] | data[i + 1] << 8);
    return text;
}

} // namespace

// Null data is read as an empty image, giving an empty name, no masks and complete left true.
tagMaskIni ParseMaskIni(const BYTE* data, std::size_t size) {
    tagMaskIni out;
    if (!data)
        size = 0;
    // A step of 2 stays on character boundaries, so a marker pattern formed by halves of
    // neighbouring characters is not matched.
    std::size_t at = FindMark(data, size, 0, 0xFF, 2);
    out.chosen = ChosenMaskName(data, at == kNoMark ? size : at);
    while (at != kNoMark) {
        const std::size_t name = at + 4;
        const std::size_t nameEnd = FindMark(data, size, name, 0xFE, 2);
        if (nameEnd == kNoMark) {
            out.complete = false;
            break;
        }
        const std::size_t bytes = nameEnd + 4;
        const std::size_t bytesEnd = FindMark(data, size, bytes, 0xFD, 1);
        if (bytesEnd == kNoMark) {
            out.complete = false;
            break;
        }
        tagMaskFile m;
        m.name = TextBetween(data, name, nameEnd);
        m.bytes.assign(data + bytes, data + bytesEnd);
        out.masks.push_back(std::move(m));
        at = bytesEnd + 4;
        // An end exactly behind the last marker is the normal finish. Masks already read are kept
        // if what follows turns out broken.
        if (at == size)
            break;
        // The next entry starts right behind; anything else is broken.
        if (FindMark(data, std::min(size, at + 4), at, 0xFF, 4) != at) {
            out.complete = false;
            break;
        }
    }
    return out;
}

// Counts line ends plus one, so null or empty text gives 1. For "ab\r\ncd\r\nef" both counts are
// 3; the tie picks '\r', and GetTwoStrings then skips the '\n' behind it.
int GetStringCount(const char* text, char* lineEnd) {
    const std::size_t n = text ? std::strlen(text) : 0;
    const auto count = [text, n](char c) {
        int hits = 0;
        // Each search starts two characters after the start or the last hit.
        for (std::size_t from = 2; from < n;) {
            const void* hit = std::memchr(text + from, c, n - from);
            if (!hit)
                break;
            ++hits;
            from = std::size_t(static_cast<const char*>(hit) - text) + 2;
        }
        return hits + 1;
    };
    const int cr = count('\r');
    const int lf = count('\n');
    if (lineEnd)
        *lineEnd = cr < lf ? '\n' : '\r';
    return cr > lf ? cr : lf;
}

// Cuts the caller's buffer in place by writing a zero over the line end, and returns the next
// line, or null after the last.
char* GetTwoStrings(char* line, CString& first, CString& second, char lineEnd) {
    if (!line)
        return nullptr;
    char* next = std::strchr(line, lineEnd);
    if (next) {
        *next++ = 0;
        if (*next == '\n')
            ++next;
        if (!*next)
            next = nullptr;
    }
    // The mask files are written in code page 1251.
    CString text;
    for (const char* p = line; *p; ++p)
        text += TCHAR(q5::Cp1251ToWide(BYTE(*p)));
    text.Trim();
    const int blank = text.Find(_T(' '));
    // Without a blank inside the trimmed line both strings keep their former values. " 12.5  0.8
    // x" gives "12.5" and "0.8"; the rest is ignored.
    if (blank > 0) {
        first = text.Left(blank);
        CString rest = text.Mid(blank);
        rest.TrimLeft(_T(' '));
        const int end = rest.Find(_T(' '));
        second = end >= 0 ? rest.Left(end) : rest;
    }
    return next;
}

// The file is closed again on each failure after opening, and the limit set at the end keeps
// readers to the checked shots.
int OpenPulseFile(CMemoFile& file, const CString& path) {
    file.CloseStatic();
    file.ResetRecordLengthSt(int(PULSE_RECORD_BYTES));
    file.OpenStatic(path, false);
    if (!file.GetStaticView())
        return -1;
    int shots = 0;
    const int check = CheckPulseImage(file.GetStaticView(), file.GetStaticLength(), &shots);
    if (check != 0 || shots == 0) {
        file.CloseStatic();
        return check != 0 ? 1 : -1;
    }
    file.LimitStaticRecords(shots);
    return 0;
}

int OpenJitterFile(CMemoFile& file, const CString& path) {
    file.CloseStatic();
    // The record size comes from the first record's counts.
    BYTE head[4 + JITTER_HEAD_BYTES] = {};
    {
        CFile f;
        if (!f.Open(path, CFile::modeRead | CFile::typeBinary))
            return -1;
        // A file of just four bytes is a bare count word without records; any other length below
        // the full head is damaged.
        if (f.Read(head, sizeof head) != sizeof head)
            return f.GetLength() == 4 ? file.OpenStaticForView(path) : 1;
    }
    tagJitterLayout first;
    if (!JitterLayout(head + 4, first))
        return 1;
    file.ResetRecordLengthSt(int(first.size));
    int r = file.OpenStaticForView(path);
    if (r != 0) {
        file.CloseStatic();
        return r;
    }
    // The mode pointer is turned to a local 4 for the checking loop. The loop records failure in r
    // instead of returning, so the pointer is restored before the local goes out of scope.
    BYTE mode = 4;
    BYTE* const saved = file.m_pMode;
    file.m_pMode = &mode;
    for (int i = 0; i < file.GetStaticRecordsCount() && r == 0; ++i) {
        const BYTE* rec = file.GetRecordPtr(i);
        tagJitterLayout other;
        if (!rec || !JitterLayout(rec, other) || other.size != first.size)
            r = 1;
    }
    file.m_pMode = saved;
    if (r != 0)
        file.CloseStatic();
    return r;
}

// Needs the mode byte at 4 and the pulse record length set; out is written only on success.
bool ReadPulseRecord(CMemoFile& file, int index, tagADCPulseRecord& out) {
    if (!file.m_pMode || *file.m_pMode != 4 || file.GetRecordLengthSt() != int(PULSE_RECORD_BYTES))
        return false;
    const BYTE* rec = file.GetRecordPtr(index);
    if (!rec)
        return false;
    std::memcpy(&out, rec, sizeof out);
    // Must follow the copy, which brings in the mark as stored in the file.
    SetADCPointsMark(&out, ADC_POINTS_MARK);
    return true;
}

// Checks the counts again on each read, since callers index by the layout's offsets. The layout
// may already be filled when null is returned for a wrong size.
const BYTE* JitterRecord(CMemoFile& file, int index, tagJitterLayout& layout) {
    const BYTE* rec = file.GetRecordPtr(index);
    if (!rec || !JitterLayout(rec, layout) || layout.size != std::size_t(file.GetRecordLengthSt()))
        return nullptr;
    return rec;
}

} // namespace q5shots
