/*
 * Turns a stored record's channel data, settings and result bytes into plain values a window can
 * show: port roles and taken time slots, list entries with their selections, result lines, and
 * flags for what is visible or enabled. The functions keep no state of their own. Each list
 * builder is paired by position with a function that converts a stored setting to an index, so the
 * two must change together. P.862 lines pass through one validating reader before any text is
 * made.
 */
#include "SinMicDynRules.h"

#include "CL.h"
#include "CommonD.h"
#include "PM_pesq.h"
#include "SpectrC.h"

#include <algorithm>
#include <cstring>

namespace {

// The shift is done on an unsigned 32-bit one, so n must stay within 0 to 31.
std::uint32_t Bit(int n) { return std::uint32_t(1) << n; }

// The frame's own slots: 0 of a structured frame, 16 of a PCM30 one.
std::uint32_t FrameSlots(int structure) {
    std::uint32_t m = 0;
    if (structure != 0)
        m |= Bit(0);
    if (structure > 2)
        m |= Bit(16);
    return m;
}

// The frame's own slots count as taken in both directions, while the uMPTrTS slots are added for
// transmitting only. For example, usCycleStr 3 with uMPTrTS 0x6 gives takenRc 0x10001 and takenTr
// 0x10007.
tagSmdPort PortOf(const tagCanalData& cd, bool carries) {
    tagSmdPort p;
    p.carriesTS = carries;
    p.transmits = cd.usMode != 1;
    p.casShown = carries && (cd.usCycleStr == 3 || cd.usCycleStr == 4) && (cd.usMode == 0 || cd.usMode == 2);
    p.takenRc = FrameSlots(cd.usCycleStr);
    p.takenTr = cd.uMPTrTS | p.takenRc;
    return p;
}

// Counts down with both ends included, so the entry at index i is from - i. The position functions
// below rely on this.
std::vector<CString> Numbers(int from, int to) {
    std::vector<CString> out;
    for (int v = from; v >= to; --v) {
        CString s;
        s.Format(u"%d", v);
        out.push_back(s);
    }
    return out;
}

} // namespace

// A port carries time slots only if the usage involves it and its own structure is non-zero. A
// usage above 3 returns the default-constructed set-up, so the default branch below is reached by
// usage 3 alone.
tagSmdSetup DeriveSmdSetup(BYTE usage, const tagCanalData& a, const tagCanalData& b) {
    tagSmdSetup s;
    if (usage > 3)
        return s;
    s.usage = usage;
    const bool framedA = a.usCycleStr != 0, framedB = b.usCycleStr != 0;
    switch (usage) {
    case 0:
        s.port[0] = PortOf(a, framedA);
        s.port[1] = PortOf(b, false);
        break;
    case 1:
        s.port[0] = PortOf(a, false);
        s.port[1] = PortOf(b, framedB);
        break;
    case 2:
        // Both ports run on port A's set-up.
        s.port[0] = PortOf(a, framedA);
        s.port[1] = s.port[0];
        break;
    default:
        s.port[0] = PortOf(a, framedA);
        s.port[1] = PortOf(b, framedB);
        break;
    }
    return s;
}

// Gives the top of the level list as a magnitude without its minus sign. The -1 marks a kind
// without a level list, and the callers test for it.
int SmdLevelFirstMagnitude(int kind) {
    switch (kind) {
    case 1: return 20;
    case 2: return 10;
    case 3: return 0;
    case 4: return 3;
    case 5: return 10;
    default: return -1;
    }
}

std::vector<CString> SmdLevelEntries(int kind) {
    const int first = SmdLevelFirstMagnitude(kind);
    return first < 0 ? std::vector<CString>{} : Numbers(-first, -60);
}

// The setting is the level's magnitude plus 3. For kind 2 the list starts at -10, so setting 15
// gives 15 - 10 - 3 = 2, the entry -12. Settings above the list's top are held at position 0.
int SmdLevelPosition(int kind, int setting) {
    const int first = SmdLevelFirstMagnitude(kind);
    return first < 0 ? 0 : std::max(0, setting - first - 3);
}

// Inverse of SmdLevelPosition within the list: kind 2 at position 2 gives 3 + 2 + 10 = 15. The max
// keeps the -1 of a kind without levels out of the sum.
int SmdLevelSetting(int kind, int position) { return 3 + position + std::max(0, SmdLevelFirstMagnitude(kind)); }

std::vector<CString> SmdDtmfEntries() { return Numbers(0, -20); }

// Uses the same offset of 3 as the levels: setting 3 is the entry 0 and setting 23 the entry -20.
int SmdDtmfPosition(int setting) { return setting - 3; }

std::vector<CString> SmdPeakEntries() { return Numbers(10, -40); }

// The peak is held with its sign reversed against the list, which starts at 10: peak -10 gives
// position 0, and peak 40 gives position 50, the entry -40. The clamp matches the list's 51
// entries.
int SmdPeakPosition(int peak) { return std::clamp(peak + 10, 0, 50); }

std::vector<CString> SmdSignalEntries(bool canTransmit) {
    std::vector<CString> out;
    if (canTransmit) {
        for (int i = 0; i < 8; ++i)
            out.emplace_back(CCommonD::thAllSiglalType(i));
    } else {
        out.emplace_back(CCommonD::thAllSiglalType(0));
        out.emplace_back(CCommonD::thAllSiglalType(7));
    }
    return out;
}

// Type -1 selects the first entry. With the full list, type t sits at t + 1; with the two-entry
// list, every other type selects the second.
int SmdSignalSelection(bool canTransmit, int type) {
    if (canTransmit)
        return std::clamp(type, -1, 6) + 1;
    return type != -1 ? 1 : 0;
}

// The heading takes the first place, and values equal to kSmdAbsent use none, so later values move
// up. Table order decides which ones are dropped when the places run out.
std::vector<CString> SmdResultLines(int kind, const tegE1VFCResult& r) {
    std::vector<CString> lines;
    CString head = u"Тип сигнала :";
    if (kind >= 1 && kind <= 6)
        head += CCommonD::thAllSiglalType(kind + 1);
    CL::SetSpaceLength(head, 19, u':');
    lines.push_back(head);
    const struct {
        const char16_t* format;
        double value;
    } values[] = {
        {u"Частота,Гц  =%3.1f", r.Freq},     {u"Частота2,Гц =%3.1f", r.Freq2},    {u"ИзмЧаст,Гц  =%3.1f", r.FreqShift},
        {u"Сигнал,дБм0 =%3.1f", r.Level},    {u"Сигнал2,дБм0=%3.1f", r.Level2},   {u"Затухание,дБ=%3.1f", r.Atten},
        {u"Шум,дБм0    =%3.1f", r.Noise},    {u"ШумПс,дБм0  =%3.1f", r.NoisePs},  {u"Сиг/Шум,дБ  =%3.1f", r.SN},
        {u"Сиг/ШумПс,дБ=%3.1f", r.SNPs},     {u"A2,дБ       =%3.1f", r.A2},       {u"A3,дБ       =%3.1f", r.A3},
        {u"A2+3,дБ     =%3.1f", r.A23},
    };
    for (const auto& v : values) {
        if (v.value == kSmdAbsent)
            continue;
        if (int(lines.size()) == kSmdResultTexts)
            break; // the window has twelve places
        CString line;
        line.Format(v.format, v.value);
        CL::SetSpaceLength(line, 19, u'=');
        lines.push_back(line);
    }
    return lines;
}

// The size check must precede the copy. The caller's head is written before the remaining checks,
// so its content counts only when true is returned.
bool SmdReadP862Result(const BYTE* record, int recordSize, tagP862_RESULT& head) {
    constexpr int kPrefix = 28;
    if (!record || recordSize < kPrefix + int(sizeof(tagP862_RESULT)))
        return false;
    std::memcpy(&head, record + kPrefix, sizeof head);
    if (!CPM_pesq::CheckP862ResultHeader(&head))
        return false;
    // The counts a damaged record may hold decide the size of its parts:
    // they must lie inside what the record holds after its prefix.
    if (head.iCountD < 0 || head.iCountE < 0 || head.iFlagLength < 0 || head.iCountD > recordSize ||
        head.iCountE > recordSize || head.iFlagLength > recordSize)
        return false;
    // The offsets are laid out in a copy, which leaves the caller's head as it was read from the
    // record.
    tagP862_RESULT laid = head;
    const int size = CPM_pesq::SetP862ResultOffsets(laid);
    return size > 0 && size <= recordSize - kPrefix;
}

std::vector<CString> SmdP862Lines(const BYTE* record, int recordSize) {
    tagP862_RESULT head{};
    if (!SmdReadP862Result(record, recordSize, head))
        return {};
    CArray<CString, CString> lines;
    CPM_pesq::GetResultStrings(lines, &head);
    std::vector<CString> out;
    for (INT_PTR i = 0; i < lines.GetSize() && i < 6; ++i)
        out.push_back(lines[i]);
    return out;
}

// Reads the name field directly, without the header check. The search is bounded by the field, so
// a name filling it without a terminating zero is still taken whole.
CString SmdSampleName(const BYTE* record, int recordSize) {
    constexpr int kAt = 28 + int(offsetof(tagP862_RESULT, szRef));
    constexpr int kChars = int(sizeof(tagP862_RESULT::szRef));
    if (!record || recordSize < kAt + kChars)
        return CString();
    const char* text = reinterpret_cast<const char*>(record + kAt);
    const int n = int(std::find(text, text + kChars, '\0') - text);
    return CString(CStringA(text, n));
}

// Channel is 1-based and selects the one port that gets the bits; the other keeps the bare label.
// An abcd of -1 shows dashes, and 10 shows "CAS 1010", highest bit first.
tagSmdCasTexts SmdCasTexts(int channel, short abcd) {
    tagSmdCasTexts t;
    t.port[0] = t.port[1] = u"CAS ";
    if (channel != 1 && channel != 2)
        return t;
    CString& tested = t.port[channel - 1];
    if (abcd == -1) {
        tested = u"CAS ----";
        return t;
    }
    CString bits;
    for (int mask : {8, 4, 2, 1})
        bits += (abcd & mask) ? u"1" : u"0";
    tested.Format(u"CAS %s", bits.GetString());
    return t;
}

// Kind 6 swaps the level, view and result controls for the P.862 ones. Kind -1 still shows the
// views and results, but no level or frequency.
tagSmdVisibility SmdVisibility(const tagSmdVisibilityInput& in) {
    tagSmdVisibility v;
    const bool valid = in.usage != kSmdNoSetup;
    const int k = in.kind;
    if (valid) {
        v.signal = true;
        v.level = k >= 1 && k <= 5;
        v.freq1 = k == 3 || k == 4;
        v.freq2 = k == 4;
        v.views = k >= -1 && k <= 5;
        v.p862 = k == 6;
        v.dtmf = k == 6 && in.canTransmit;
        v.results = k != 6;
        v.dateTime = true;
        v.records = true;
        const bool named = in.channel == 1 || in.channel == 2;
        v.cas[0] = named && in.casShown[0];
        v.cas[1] = named && in.casShown[1];
    }
    // Set outside the valid branch, so it does not depend on the usage.
    v.estimates = !in.savedJT && in.hasP862;
    return v;
}

tagSmdEnabling SmdEnabling(bool stored, int records) {
    tagSmdEnabling e;
    e.setup = !stored;
    e.p862 = !stored;
    e.views = true;
    e.diagrams = records > 0;
    // One record leaves nothing to choose, so the list needs at least two, while the diagrams need
    // just one.
    e.records = records > 1;
    return e;
}
