#include "ArchiveFilesSession.h"

#include "E1FandS.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

namespace {
// By value: the records are packed, so no reference to a field is taken.
template <class T>
T Lo(T a, T b)
{
    return b < a ? b : a;
}
template <class T>
T Hi(T a, T b)
{
    return b > a ? b : a;
}
} // namespace

// ---- memory archive ----

CE1MemoryArchive::CE1MemoryArchive() = default;

void CE1MemoryArchive::Grow(std::vector<std::uint8_t>& file, std::uint64_t need, std::uint32_t step)
{
    std::uint64_t len = file.size();
    if (len == 0)
        len = step;
    while (len < need)
        len += step;
    if (len != file.size())
        file.resize(len, 0);
}

std::uint8_t* CE1MemoryArchive::GetRecords(int port, int level, std::uint32_t index, std::uint32_t count)
{
    if (port < 0 || port > 1 || level < 0 || level >= E1_LEVELS)
        return nullptr;
    // Most calls fall inside the file as it is: a period file and the
    // second file are longer than their data by at least one record, the
    // session file has its full length from the first call.
    std::vector<std::uint8_t>& file = m_file[port][level];
    const std::uint32_t size = E1_REC_SIZE[level];
    const std::uint64_t end = (std::uint64_t{index} + count) * size;
    if (m_bUsed[port] && end + size <= file.size())
        return file.data() + std::uint64_t{index} * size;
    return GrowRecords(port, level, index, count);
}

std::uint8_t* CE1MemoryArchive::GrowRecords(int port, int level, std::uint32_t index, std::uint32_t count)
{
    m_bUsed[port] = true;
    std::vector<std::uint8_t>& file = m_file[port][level];
    const std::uint32_t size = E1_REC_SIZE[level];
    const std::uint64_t end = (std::uint64_t{index} + count) * size;
    if (level == E1_LEVEL_FULL) {
        // The session file is mapped once at its full length.
        if (end > E1_FULL_FILE_SIZE)
            return nullptr;
        if (file.empty())
            file.resize(E1_FULL_FILE_SIZE, 0);
    } else {
        // A mapping is always longer than its data by at least one record.
        Grow(file, end + size, CArchiveFiles::GetGrowthStep(level));
    }
    return file.data() + std::uint64_t{index} * size;
}

std::uint8_t* CE1MemoryArchive::GetJitterRecords(std::uint32_t index, std::uint32_t count)
{
    const std::uint64_t end = (std::uint64_t{index} + count) * sizeof(tagJitterSecFrame);
    if (end + sizeof(tagJitterSecFrame) <= m_jitter.size())
        return m_jitter.data() + std::uint64_t{index} * sizeof(tagJitterSecFrame);
    Grow(m_jitter, end + sizeof(tagJitterSecFrame), CArchiveFiles::GetJitterGrowthStep());
    return m_jitter.data() + std::uint64_t{index} * sizeof(tagJitterSecFrame);
}

namespace {
// Reserves a file's memory and touches it once, so that its pages are
// there before the session writes into them.
void ReserveTouched(std::vector<std::uint8_t>& file, std::uint64_t bytes)
{
    const std::size_t used = file.size();
    file.reserve(bytes);
    file.resize(file.capacity(), 0);
    file.resize(used);
}
} // namespace

void CE1MemoryArchive::Reserve(std::uint32_t seconds)
{
    for (int port = 0; port < 2; ++port) {
        for (int level = 0; level < E1_LEVEL_FULL; ++level)
            ReserveTouched(m_file[port][level],
                           CArchiveFiles::GetFinalLength(level, seconds) + 2 * CArchiveFiles::GetGrowthStep(level));
    }
    ReserveTouched(m_jitter, CArchiveFiles::GetFinalJitterLength(seconds) + 2 * CArchiveFiles::GetJitterGrowthStep());
}

void CE1MemoryArchive::End(std::uint32_t seconds)
{
    for (int port = 0; port < 2; ++port) {
        if (!m_bUsed[port])
            continue;
        for (int level = 0; level < E1_LEVELS; ++level)
            m_file[port][level].resize(CArchiveFiles::GetFinalLength(level, seconds), 0);
    }
    m_jitter.resize(CArchiveFiles::GetFinalJitterLength(seconds), 0);
}

// ---- session statistics ----

namespace {
// One second, widened, into a 15-minute, hour or day record.
void AddWideSecond(const E1WideSums& w, tagErrorsStampHour* r)
{
    CE1FandS::E1AddWideToHour(w, r);
}
void AddWideSecond(const E1WideSums& w, tagErrorsStampMax* r)
{
    CE1FandS::E1AddWideToMax(w, r);
}
} // namespace

CE1SessionStats::CE1SessionStats(bool portAOn, bool portBOn, bool normal, CE1ArchiveSink* sink)
    : m_bNormal(normal), m_pSink(sink)
{
    m_port[0].on = portAOn;
    m_port[1].on = portBOn;
    for (Port& p : m_port) {
        std::memset(p.ring, 0, sizeof(p.ring));
        std::memset(p.single, 0, sizeof(p.single));
        CE1FandS::NullMntData(&p.mnt, normal);
        CE1FandS::NullHourData(&p.m15, normal);
        CE1FandS::NullHourData(&p.hour, normal);
        CE1FandS::NullMaxData(&p.day, normal);
        CE1FandS::NullMaxData(&p.session, normal);
    }
    m_jitter.usPort = E1_JITTER_NO_PORT;
    m_jitter.usJit[0] = m_jitter.usJit[1] = m_jitter.usJit[2] = 0;
}

template <class Rec>
Rec* CE1SessionStats::Record(int port, int level, std::uint32_t index, std::uint32_t count)
{
    if (!m_pSink || !m_bSinkOk)
        return nullptr;
    std::uint8_t* p = m_pSink->GetRecords(port, level, index, count);
    if (!p)
        m_bSinkOk = false;  // no more writing once storage has failed
    return reinterpret_cast<Rec*>(p);
}

void CE1SessionStats::HandleFrameData(const tagErrorsFrame* twoFrames)
{
    const std::uint32_t s = m_uCurrent;
    for (int port = 0; port < 2; ++port) {
        Port& p = m_port[port];
        if (!p.on)
            continue;
        tagErrorsFrame& slot = p.ring[s % E1_AVAIL_RING];
        slot = twoFrames[port];
        slot.uTimeSec = s + 1;
        if (p.avail.Step(p.ring, s)) {
            p.lastWValid = false;  // the masks of the provisional seconds changed
            for (std::uint32_t back = 0; back < E1_AVAIL_RING && back <= s; ++back)
                MakeSingle(p, s - back);
        } else {
            MakeSingle(p, s);
        }
    }
    if (s >= m_uStart[0] + 60) {
        FoldMinute();
        m_uStart[0] = s;
    }
    if (s >= m_uStart[1] + 900) {
        for (Port& p : m_port) {
            CE1FandS::NullHourData(&p.m15, m_bNormal);
            p.kept[0].valid = false;
        }
        m_uStart[1] = s;
    }
    if (s >= m_uStart[2] + 3600) {
        for (Port& p : m_port) {
            CE1FandS::NullHourData(&p.hour, m_bNormal);
            p.kept[1].valid = false;
        }
        m_uStart[2] = s;
    }
    if (s >= m_uStart[3] + 86400) {
        for (Port& p : m_port) {
            CE1FandS::NullMaxData(&p.day, m_bNormal);
            p.kept[2].valid = false;
        }
        m_uStart[3] = s;
    }
    // Crash order: the second's own record (and jitter record) is in its
    // file before any period record or the session record counts it, so a
    // program killed at any instant leaves a session that holds every
    // second it counts.
    if (static_cast<std::int64_t>(s) >= m_iLastSaved + 1) {
        SaveSecData();
        m_iLastSaved = s;
    }
    AddCanalMntData();
    m_uCurrent = s + 1;
}

void CE1SessionStats::SetJitter(const tagJitterSecFrame& rec)
{
    if (std::memcmp(&rec, &m_jitter, sizeof(rec)) != 0) {
        // Provisional seconds take the newest record: the working minutes are remade.
        for (Port& p : m_port)
            p.lastWValid = false;
    }
    m_jitter = rec;
}

void CE1SessionStats::FoldMinute()
{
    for (Port& p : m_port) {
        p.lastWValid = false;
        for (Port::Kept& k : p.kept)
            k.valid = false;
        p.sessionKept = false;
        if (!p.on)
            continue;
        CE1FandS::E1AddMntToHour(&p.mnt, &p.m15, m_bNormal);
        CE1FandS::E1AddMntToHour(&p.mnt, &p.hour, m_bNormal);
        CE1FandS::E1AddMntToMax(&p.mnt, &p.day, m_bNormal);
        CE1FandS::E1AddMntToMax(&p.mnt, &p.session, m_bNormal);
        CE1FandS::NullMntData(&p.mnt, m_bNormal);
    }
}

inline void CE1SessionStats::MakeSingle(Port& p, std::uint32_t sec)
{
    const std::uint32_t slot = sec % E1_AVAIL_RING;
    if (m_bNormal) {
        CE1FandS::E1MakeSecond(&p.ring[slot], &p.single[slot]);
        return;
    }
    CE1FandS::NullMntData(&p.single[slot], m_bNormal);
    CE1FandS::E1AddSecToMnt(&p.ring[slot], &p.single[slot], m_bNormal);
}


namespace {
// One second alone as a minute record (normal registration) added into a
// working minute, written back into it and, when given, into a second
// record (the minute file's). Every field is read with the width and at
// the offset it was written by this same function a second before, so
// that no load waits for narrower stores. The result is the same as the
// session's AddSingle and, when a jitter record of the port is given, the
// jitter extremes of AddSecToMntJ.
template <class T>
T SecondGet(const std::uint8_t* p, std::size_t off)
{
    T v;
    std::memcpy(&v, p + off, sizeof(T));
    return v;
}
// The one-second record was written moments before, field by field (the
// counters in words of eight bytes): it is read in the same pieces, so that
// no load waits for several narrower stores.
inline auto OneBytes16(const std::uint8_t* p)
{
    using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
    using Halves = std::uint64_t __attribute__((vector_size(16)));
    const Halves h = {SecondGet<std::uint64_t>(p, 0), SecondGet<std::uint64_t>(p, 8)};
    Bytes16 b;
    std::memcpy(&b, &h, sizeof(b));
    return b;
}
inline std::uint32_t OneWords(const std::uint8_t* p)
{
    return SecondGet<std::uint16_t>(p, 0) | std::uint32_t{SecondGet<std::uint16_t>(p, 2)} << 16;
}
template <bool kOut>
struct SecondAdd {
    const std::uint8_t* one;
    std::uint8_t* work;
    std::uint8_t* out;  // used with kOut
    template <class T>
    void Put(std::size_t off, T v) const
    {
        std::memcpy(work + off, &v, sizeof(T));
        if constexpr (kOut)
            std::memcpy(out + off, &v, sizeof(T));
    }
};

// Lanes of 8 and 16 bits added each on its own (wrapping).
constexpr std::uint64_t kSecondLow7 = 0x7F7F7F7F7F7F7F7Full, kSecondHigh8 = 0x8080808080808080ull;
constexpr std::uint64_t kSecondLow15 = 0x7FFF7FFF7FFF7FFFull, kSecondHigh16 = 0x8000800080008000ull;
inline std::uint64_t AddBytes(std::uint64_t a, std::uint64_t b)
{
    return ((a & kSecondLow7) + (b & kSecondLow7)) ^ ((a ^ b) & kSecondHigh8);
}
inline std::uint64_t AddWords(std::uint64_t a, std::uint64_t b)
{
    return ((a & kSecondLow15) + (b & kSecondLow15)) ^ ((a ^ b) & kSecondHigh16);
}
// Returns whether a sum of the working minute wrapped: a wider record that
// took the minute before would then differ from one that takes it now.
template <bool kOut>
bool AddSecondToMinuteAnd(const tagErrorsStampMnt& one, const tagJitterSecFrame* jitter, tagErrorsStampMnt& work,
                          tagErrorsStampMnt* out)
{
    using M = tagErrorsStampMnt;
    const SecondAdd<kOut> x{reinterpret_cast<const std::uint8_t*>(&one), reinterpret_cast<std::uint8_t*>(&work),
                      reinterpret_cast<std::uint8_t*>(out)};
    // Counters 0..47 in three vectors of bytes, 48..51 in a word; then the
    // duplicates (47 = 48, 50 = 51).
    static_assert(offsetof(M, bCnt) == 2 && E1C_RAI + 1 == 47 && E1C_RAI + 4 == 50);
    using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
    const std::uint8_t secondsWas = x.work[2];
    for (int i = 0; i < 3; ++i)
        x.Put(2 + 16 * i, SecondGet<Bytes16>(x.work, 2 + 16 * i) + OneBytes16(x.one + 2 + 16 * i));
    std::uint32_t tail = static_cast<std::uint32_t>(
        AddBytes(SecondGet<std::uint32_t>(x.work, 50), SecondGet<std::uint32_t>(x.one, 50)));
    tail = (tail & 0xFF00FFFFu) | (tail >> 8 & 0x00FF0000u);
    x.Put(50, tail);
    x.Put(49, static_cast<std::uint8_t>(tail));
    bool wrapped = x.work[2] < secondsWas;

    // BBE (four words), MFAS, CRC-4, E-bit: a lane wrapped when it carried out.
    static_assert(offsetof(M, usBBE) == 0x36 && offsetof(M, usMFAS) == 0x3E && offsetof(M, usEBit) == 0x42);
    const auto carried = [](std::uint64_t a, std::uint64_t b, std::uint64_t sum) {
        return (((a & b) | ((a | b) & ~sum)) & kSecondHigh16) != 0;
    };
    const std::uint64_t bbeWas = SecondGet<std::uint64_t>(x.work, 0x36);
    const std::uint64_t bbeOne = SecondGet<std::uint64_t>(x.one, 0x36);
    const std::uint64_t bbe = AddWords(bbeWas, bbeOne);
    const std::uint32_t mcWas = SecondGet<std::uint32_t>(x.work, 0x3E);
    const std::uint32_t mcOne = OneWords(x.one + 0x3E);
    const std::uint32_t mc = static_cast<std::uint32_t>(AddWords(mcWas, mcOne));
    const std::uint16_t ebitWas = SecondGet<std::uint16_t>(x.work, 0x42);
    const auto ebit = static_cast<std::uint16_t>(ebitWas + SecondGet<std::uint16_t>(x.one, 0x42));
    wrapped |= carried(bbeWas, bbeOne, bbe) || carried(mcWas, mcOne, mc) || ebit < ebitWas;
    x.Put(0x36, bbe);
    x.Put(0x3E, mc);
    x.Put(0x42, ebit);

    // FAS, bits, bit errors, code errors.
    static_assert(offsetof(M, uFAS) == 0x44 && offsetof(M, uCodeErrors) == 0x50);
    for (std::size_t off = 0x44; off <= 0x50; off += 4) {
        const std::uint32_t was = SecondGet<std::uint32_t>(x.work, off);
        const std::uint32_t sum = was + SecondGet<std::uint32_t>(x.one, off);
        wrapped |= sum < was;
        x.Put(off, sum);
    }

    // Slips.
    static_assert(offsetof(M, usSlipMinus) == 0x54 && offsetof(M, usSlipPlus) == 0x56);
    const std::uint32_t slipsWas = SecondGet<std::uint32_t>(x.work, 0x54);
    const std::uint32_t slipsOne = OneWords(x.one + 0x54);
    const std::uint32_t slips = static_cast<std::uint32_t>(AddWords(slipsWas, slipsOne));
    wrapped |= carried(slipsWas, slipsOne, slips);
    x.Put(0x54, slips);

    // Frequency and level extremes; the jitter extremes from the jitter
    // record alone.
    static_assert(offsetof(M, sFreqMin) == 0x58 && offsetof(M, usLevelMin) == 0x5C &&
                  offsetof(M, usJitMin) == 0x5E && offsetof(M, usLevelMax) == 0x64 && offsetof(M, usJitMax) == 0x66);
    x.Put(0x58, Lo(SecondGet<std::int16_t>(x.work, 0x58), SecondGet<std::int16_t>(x.one, 0x58)));
    x.Put(0x5A, Hi(SecondGet<std::int16_t>(x.work, 0x5A), SecondGet<std::int16_t>(x.one, 0x5A)));
    x.Put(0x5C, Lo(SecondGet<std::uint16_t>(x.work, 0x5C), SecondGet<std::uint16_t>(x.one, 0x5C)));
    x.Put(0x64, Hi(SecondGet<std::uint16_t>(x.work, 0x64), SecondGet<std::uint16_t>(x.one, 0x64)));
    for (int i = 0; i < 3; ++i) {
        std::uint16_t lo = SecondGet<std::uint16_t>(x.work, 0x5E + 2 * i);
        std::uint16_t hi = SecondGet<std::uint16_t>(x.work, 0x66 + 2 * i);
        if (jitter) {
            lo = Lo(lo, jitter->usJit[i]);
            hi = Hi(hi, jitter->usJit[i]);
        }
        x.Put(0x5E + 2 * i, lo);
        x.Put(0x66 + 2 * i, hi);
    }
    if constexpr (kOut)
        std::memcpy(out, &work, 2);  // the number, replaced by the caller
    return wrapped;
}
bool AddSecondToMinute(const tagErrorsStampMnt& one, const tagJitterSecFrame* jitter, tagErrorsStampMnt& work,
                       tagErrorsStampMnt* out)
{
    return out ? AddSecondToMinuteAnd<true>(one, jitter, work, out)
               : AddSecondToMinuteAnd<false>(one, jitter, work, nullptr);
}
} // namespace

// Adds a one-second minute record: the same result as adding the second itself.
inline void CE1SessionStats::AddSingle(const tagErrorsStampMnt& one, tagErrorsStampMnt& to) const
{
    // The byte counters eight at a time, each byte wrapping on its own.
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
    for (int i = 0; i + 8 <= E1_STAMP_COUNTERS; i += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, to.bCnt + i, 8);
        std::memcpy(&b, one.bCnt + i, 8);
        const std::uint64_t sum = ((a & kLow7) + (b & kLow7)) ^ ((a ^ b) & kHigh);
        std::memcpy(to.bCnt + i, &sum, 8);
    }
    for (int i = E1_STAMP_COUNTERS / 8 * 8; i < E1_STAMP_COUNTERS; ++i)
        to.bCnt[i] = static_cast<std::uint8_t>(to.bCnt[i] + one.bCnt[i]);
    to.bCnt[E1C_RAI + 1] = to.bCnt[E1C_RAI + 2];
    to.bCnt[E1C_RAI + 4] = to.bCnt[E1C_RAI + 5];
    if (m_bNormal) {
        for (int i = 0; i < 4; ++i)
            to.usBBE[i] = static_cast<std::uint16_t>(to.usBBE[i] + one.usBBE[i]);
        to.usMFAS = static_cast<std::uint16_t>(to.usMFAS + one.usMFAS);
        to.usCRC4 = static_cast<std::uint16_t>(to.usCRC4 + one.usCRC4);
        to.usEBit = static_cast<std::uint16_t>(to.usEBit + one.usEBit);
        to.uFAS += one.uFAS;
        to.uBits += one.uBits;
        to.uBitErrors += one.uBitErrors;
        to.uCodeErrors += one.uCodeErrors;
    } else {
        to.uFAS = Lo(to.uFAS, one.uFAS);
        to.uBits = Hi(to.uBits, one.uBits);
        to.uBitErrors = Lo(to.uBitErrors, one.uBitErrors);
        to.uCodeErrors = Hi(to.uCodeErrors, one.uCodeErrors);
    }
    to.sFreqMin = Lo(to.sFreqMin, one.sFreqMin);
    to.sFreqMax = Hi(to.sFreqMax, one.sFreqMax);
    to.usLevelMin = Lo(to.usLevelMin, one.usLevelMin);
    to.usLevelMax = Hi(to.usLevelMax, one.usLevelMax);
    to.usSlipMinus = static_cast<std::uint16_t>(to.usSlipMinus + one.usSlipMinus);
    to.usSlipPlus = static_cast<std::uint16_t>(to.usSlipPlus + one.usSlipPlus);
}

inline void CE1SessionStats::AddRingSeconds(int port, tagErrorsStampMnt& to, std::uint32_t from,
                                     std::uint32_t last) const
{
    const Port& p = m_port[port];
    for (std::uint32_t sec = from; sec <= last; ++sec)
        AddSingle(p.single[sec % E1_AVAIL_RING], to);
    // Every second added takes the same jitter record.
    if (from <= last)
        CE1FandS::AddSecToMntJ(&m_jitter, port, &to);
}

// A 15-minute, hour or day file: the running record plus the minutes of this
// step; when the period has ended, it is the finished period and the new one
// starts with the seconds after the boundary.
template <class Rec, class AddFn, class NullFn>
void CE1SessionStats::WritePeriod(int port, int level, const Rec& running, std::uint32_t idx, bool minuteDue,
                                  bool due, const tagErrorsStampMnt& W, const tagErrorsStampMnt* V,
                                  const E1WideSums* second, Port::Kept& kept, AddFn add, NullFn null)
{
    if (second && kept.valid && kept.idx == idx && !due) {
        // Last second's record in its file, plus the new second.
        Rec* y = Record<Rec>(port, level, idx);
        if (!y) {
            kept.valid = false;
            return;
        }
        AddWideSecond(*second, y);
        return;
    }
    kept.valid = false;
    Rec* y = Record<Rec>(port, level, due ? idx - 1 : idx);
    if (!y)
        return;
    E1CopyRecord(*y, running);
    add(&W, y, m_bNormal);
    if (minuteDue && !due && V)
        add(V, y, m_bNormal);
    y->SetNumber(due ? idx : idx + 1);
    kept.valid = !minuteDue && !due;
    kept.idx = idx;
    if (minuteDue && due) {
        Rec* z = Record<Rec>(port, level, idx);
        if (!z)
            return;
        null(z, m_bNormal);
        if (V)
            add(V, z, m_bNormal);
        z->SetNumber(idx + 1);
    }
}

void CE1SessionStats::AddCanalMntData()
{
    const std::uint32_t s = m_uCurrent;
    const std::int64_t t = static_cast<std::int64_t>(s) - 9;
    const std::uint32_t m = s / 60, q = s / 900, h = s / 3600, d = s / 86400;
    // Truncation towards zero: a negative t lies in period 0.
    const bool minuteDue = t / 60 < m;
    const bool qDue = t / 900 < q;
    const bool hDue = t / 3600 < h;
    const bool dDue = t / 86400 < d;
    const std::uint32_t e = minuteDue ? m * 60 : s + 1;

    // Records of the session file still running at s (record 0 always).
    std::uint32_t k = 1;
    for (std::uint32_t minutes : E1_FULL_DURATIONS_MIN)
        k += minutes * 60 > s ? 1 : 0;

    const auto addHour = [](const tagErrorsStampMnt* a, tagErrorsStampHour* b, bool n) {
        CE1FandS::E1AddMntToHour(a, b, n);
    };
    const auto nullHour = [](tagErrorsStampHour* r, bool n) { CE1FandS::NullHourData(r, n); };
    const auto addMax = [](const tagErrorsStampMnt* a, tagErrorsStampMax* b, bool n) {
        CE1FandS::E1AddMntToMax(a, b, n);
    };
    const auto nullMax = [](tagErrorsStampMax* r, bool n) { CE1FandS::NullMaxData(r, n); };

    for (int port = 0; port < 2; ++port) {
        Port& p = m_port[port];
        if (!p.on)
            continue;
        tagErrorsStampMnt W, V;
        E1WideSums wide;
        // The jitter record every second of this step takes, if it is the port's.
        const tagJitterSecFrame* jit = m_jitter.usPort == port ? &m_jitter : nullptr;
        if (t >= 0) {
            if (m_bNormal)
                AddSecondToMinuteAnd<false>(p.single[t % E1_AVAIL_RING], jit, p.mnt, nullptr);
            else
                AddRingSeconds(port, p.mnt, static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(t));
        }
        if (!m_pSink || !m_bSinkOk) {
            p.lastWValid = false;
            continue;  // nothing to write: only the final seconds are accumulated
        }
        // The new second alone, when every record of the step is last
        // second's plus it: sums only (no delay extremes) and no sum of the
        // working minute wrapped.
        const E1WideSums* second = nullptr;
        const auto kept = [&](const Port::Kept& k, std::uint32_t idx, bool due) {
            return k.valid && k.idx == idx && !due;
        };
        const tagErrorsStampMnt& one = p.single[s % E1_AVAIL_RING];
        if (p.lastWValid && m_bNormal && !minuteDue) {
            // The running minute took the oldest provisional second of the
            // previous step: the sum differs only by the new second, which
            // goes into the kept sum and the minute file's record at once.
            auto* w = Record<tagErrorsStampMnt>(port, E1_LEVEL_MIN, m);
            if (!AddSecondToMinute(one, jit, p.lastW, w)) {
                // A second added to an empty minute is the second itself.
                CE1FandS::E1MakeWideSums(one, wide);
                if (jit)
                    CE1FandS::E1AddJitterToWide(*jit, wide);
                second = &wide;
            }
            if (w)
                w->usNumber = static_cast<std::uint16_t>(m + 1);
            if (!second || !kept(p.kept[0], q, qDue) || !kept(p.kept[1], h, hDue) || !kept(p.kept[2], d, dDue) ||
                !p.sessionKept) {
                W = p.lastW;  // a record that is not kept takes the whole minute
                W.usNumber = static_cast<std::uint16_t>(m + 1);
            }
        } else if (p.lastWValid && m_bNormal && !qDue) {
            // The first nine seconds of a minute, inside a 15-minute period:
            // the finished minute is last second's (its final seconds were
            // provisional ones), and the new minute grows by the new second.
            if (s == e)
                CE1FandS::NullMntData(&p.lastV, true);
            if (auto* w = Record<tagErrorsStampMnt>(port, E1_LEVEL_MIN, m - 1)) {
                E1CopyRecord(*w, p.lastW);
                w->usNumber = static_cast<std::uint16_t>(m);
            }
            auto* v = Record<tagErrorsStampMnt>(port, E1_LEVEL_MIN, m);
            if (!AddSecondToMinute(one, jit, p.lastV, v)) {
                CE1FandS::E1MakeWideSums(one, wide);
                if (jit)
                    CE1FandS::E1AddJitterToWide(*jit, wide);
                second = &wide;
            }
            if (v)
                v->usNumber = static_cast<std::uint16_t>(m + 1);
            if (!second || !kept(p.kept[0], q, qDue) || !kept(p.kept[1], h, hDue) || !kept(p.kept[2], d, dDue) ||
                !p.sessionKept) {
                W = p.lastW;
                W.usNumber = static_cast<std::uint16_t>(m);
                V = p.lastV;
                V.usNumber = static_cast<std::uint16_t>(m + 1);
            }
        } else {
            if (p.lastWValid && !minuteDue) {
                W = p.lastW;
                AddRingSeconds(port, W, s, s);
            } else {
                if (t < 0)
                    CE1FandS::NullMntData(&W, m_bNormal);
                else
                    W = p.mnt;
                const std::uint32_t from = s >= 8 ? s - 8 : 0;
                if (e > from)
                    AddRingSeconds(port, W, from, e - 1);
            }
            p.lastW = W;
            p.lastWValid = !minuteDue;
            W.usNumber = static_cast<std::uint16_t>(minuteDue ? m : m + 1);
            if (auto* w = Record<tagErrorsStampMnt>(port, E1_LEVEL_MIN, minuteDue ? m - 1 : m))
                *w = W;
            if (minuteDue) {
                CE1FandS::NullMntData(&V, m_bNormal);
                AddRingSeconds(port, V, e, s);
                V.usNumber = static_cast<std::uint16_t>(m + 1);
                if (auto* v = Record<tagErrorsStampMnt>(port, E1_LEVEL_MIN, m))
                    *v = V;
            }
        }
        const tagErrorsStampMnt* pV = minuteDue ? &V : nullptr;

        WritePeriod(port, E1_LEVEL_MIN15, p.m15, q, minuteDue, qDue, W, pV, second, p.kept[0], addHour, nullHour);
        WritePeriod(port, E1_LEVEL_HOUR, p.hour, h, minuteDue, hDue, W, pV, second, p.kept[1], addHour, nullHour);
        WritePeriod(port, E1_LEVEL_DAY, p.day, d, minuteDue, dDue, W, pV, second, p.kept[2], addMax, nullMax);

        // Session, last: record 0, and the records whose duration has not passed.
        if (auto* x = Record<tagErrorsStampMax>(port, E1_LEVEL_FULL, 0, k)) {
            tagErrorsStampMax& X = p.session1;
            if (second && p.sessionKept) {
                // Last second's record plus the new second, also while the
                // finished minute is still provisional.
                CE1FandS::E1AddWideToMax(*second, &X);
            } else {
                E1CopyRecord(X, p.session);
                CE1FandS::E1AddMntToMax(&W, &X, m_bNormal);
                if (pV)
                    CE1FandS::E1AddMntToMax(pV, &X, m_bNormal);
                p.sessionKept = !minuteDue;
            }
            for (std::uint32_t i = 0; i < k; ++i)
                StoreSessionRecord(x[i], X);
        } else {
            p.sessionKept = false;
        }
    }
}

// The seconds word goes first: every counter of the record is a count of
// seconds, so a record caught half-written by a killed program never counts
// more of anything than it counts seconds.
inline void CE1SessionStats::StoreSessionRecord(tagErrorsStampMax& to, const tagErrorsStampMax& from)
{
    std::memcpy(reinterpret_cast<std::uint8_t*>(&to) + offsetof(tagErrorsStampMax, uCnt),
                reinterpret_cast<const std::uint8_t*>(&from) + offsetof(tagErrorsStampMax, uCnt), sizeof(std::uint32_t));
    std::atomic_signal_fence(std::memory_order_seq_cst);
    // In the pieces in which a second is added into the record
    // (E1AddWideToMax), so that each load takes one whole store.
    auto* d = reinterpret_cast<std::uint8_t*>(&to);
    const auto* s = reinterpret_cast<const std::uint8_t*>(&from);
    const auto piece = [d, s](std::size_t off, auto width) {
        decltype(width) v;
        std::memcpy(&v, s + off, sizeof(v));
        std::memcpy(d + off, &v, sizeof(v));
    };
    using Piece16 = std::uint8_t __attribute__((vector_size(16)));
    piece(0, std::uint32_t{});
    for (std::size_t off = offsetof(tagErrorsStampMax, uCnt); off < offsetof(tagErrorsStampMax, uMFAS); off += 16)
        piece(off, Piece16{});
    for (std::size_t off = offsetof(tagErrorsStampMax, uMFAS); off < offsetof(tagErrorsStampMax, u64FAS); off += 4)
        piece(off, std::uint32_t{});
    piece(offsetof(tagErrorsStampMax, u64FAS), Piece16{});
    piece(offsetof(tagErrorsStampMax, u64BitErrors), Piece16{});
    piece(offsetof(tagErrorsStampMax, uSlipMinus), std::uint32_t{});
    piece(offsetof(tagErrorsStampMax, uSlipPlus), std::uint32_t{});
    piece(offsetof(tagErrorsStampMax, sFreqMin), Piece16{});
    piece(offsetof(tagErrorsStampMax, usJitMax) + 2, std::uint16_t{});
    piece(offsetof(tagErrorsStampMax, usJitMax) + 4, std::uint16_t{});
    static_assert(offsetof(tagErrorsStampMax, uMFAS) - offsetof(tagErrorsStampMax, uCnt) == 14 * 16);
    static_assert(offsetof(tagErrorsStampMax, sFreqMin) + 16 == offsetof(tagErrorsStampMax, usJitMax) + 2);
    static_assert(offsetof(tagErrorsStampMax, usJitMax) + 6 == sizeof(tagErrorsStampMax));
}

void CE1SessionStats::SaveSecData()
{
    const std::uint32_t s = m_uCurrent;
    const std::uint32_t f = static_cast<std::uint32_t>(std::max<std::int64_t>(m_iLastSaved + 1, 0));
    if (f > s || !m_pSink || !m_bSinkOk)
        return;
    for (int port = 0; port < 2; ++port) {
        const Port& p = m_port[port];
        if (!p.on)
            continue;
        // After a mask change the last nine seconds are written again; never
        // more than the ring holds, never before second 0.
        std::uint32_t first = f;
        if (p.avail.Changed())
            first = f - std::min({s, f, 9u});
        first = std::max(first, s >= E1_AVAIL_RING - 1 ? s - (E1_AVAIL_RING - 1) : 0u);
        std::uint8_t* out = m_pSink->GetRecords(port, E1_LEVEL_SEC, first, s - first + 1);
        if (!out) {
            m_bSinkOk = false;
            return;
        }
        for (std::uint32_t sec = first; sec <= s; ++sec) {
            const tagSecRecord r = CArchiveFiles::PackSecond(p.ring[sec % E1_AVAIL_RING], sec, !m_bNormal);
            // Word by word from the registers: the record gathered in memory
            // would be read back wider than it was written.
            std::uint8_t* to = out + std::size_t{sec - first} * sizeof(r);
            for (int j = 0; j < 7; ++j) {
                const std::uint32_t word = r.uWord[j];
                std::memcpy(to + 4 * j, &word, 4);
            }
        }
    }
    std::uint8_t* jit = m_pSink->GetJitterRecords(f, s - f + 1);
    if (!jit) {
        m_bSinkOk = false;
        return;
    }
    for (std::uint32_t sec = f; sec <= s; ++sec)
        std::memcpy(jit + std::size_t{sec - f} * sizeof(m_jitter), &m_jitter, sizeof(m_jitter));
}

void CE1SessionStats::End()
{
    if (m_pSink)
        m_pSink->End(m_uCurrent);
}
