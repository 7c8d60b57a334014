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

void CE1SessionStats::MakeSingle(Port& p, std::uint32_t sec)
{
    const std::uint32_t slot = sec % E1_AVAIL_RING;
    CE1FandS::NullMntData(&p.single[slot], m_bNormal);
    CE1FandS::E1AddSecToMnt(&p.ring[slot], &p.single[slot], m_bNormal);
}

// Adds a one-second minute record: the same result as adding the second itself.
void CE1SessionStats::AddSingle(const tagErrorsStampMnt& one, tagErrorsStampMnt& to) const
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

// Whether a sum of the working minute wrapped when the new second was added
// (before: without it; after: with it): a wider record that took the minute
// before would then differ from one that takes it now.
bool CE1SessionStats::SumsWrapped(const tagErrorsStampMnt& before, const tagErrorsStampMnt& after)
{
    bool wrapped = after.bCnt[E1C_SECONDS] < before.bCnt[E1C_SECONDS];
    for (int i = 0; i < 4; ++i)
        wrapped |= after.usBBE[i] < before.usBBE[i];
    wrapped |= after.usMFAS < before.usMFAS;
    wrapped |= after.usCRC4 < before.usCRC4;
    wrapped |= after.usEBit < before.usEBit;
    wrapped |= after.uFAS < before.uFAS;
    wrapped |= after.uBits < before.uBits;
    wrapped |= after.uBitErrors < before.uBitErrors;
    wrapped |= after.uCodeErrors < before.uCodeErrors;
    wrapped |= after.usSlipMinus < before.usSlipMinus;
    wrapped |= after.usSlipPlus < before.usSlipPlus;
    return wrapped;
}

void CE1SessionStats::AddRingSeconds(int port, tagErrorsStampMnt& to, std::uint32_t from,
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
                                  const tagErrorsStampMnt* second, Port::Kept& kept, AddFn add, NullFn null)
{
    if (second && kept.valid && kept.idx == idx && !due) {
        // Last second's record in its file, plus the new second.
        Rec* y = Record<Rec>(port, level, idx);
        if (!y) {
            kept.valid = false;
            return;
        }
        add(second, y, m_bNormal);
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
        tagErrorsStampMnt W, V, D;
        if (t >= 0)
            AddRingSeconds(port, p.mnt, static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(t));
        if (!m_pSink || !m_bSinkOk) {
            p.lastWValid = false;
            continue;  // nothing to write: only the final seconds are accumulated
        }
        // The new second alone, when every record of the step is last
        // second's plus it: sums only (no delay extremes) and no sum of the
        // working minute wrapped.
        const tagErrorsStampMnt* second = nullptr;
        if (p.lastWValid && !minuteDue) {
            // The running minute took the oldest provisional second of the
            // previous step: the sum differs only by the new second.
            W = p.lastW;
            AddRingSeconds(port, W, s, s);
            if (m_bNormal && !SumsWrapped(p.lastW, W)) {
                // A second added to an empty minute is the second itself.
                D = p.single[s % E1_AVAIL_RING];
                CE1FandS::AddSecToMntJ(&m_jitter, port, &D);
                second = &D;
            }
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
        if (minuteDue) {
            CE1FandS::NullMntData(&V, m_bNormal);
            AddRingSeconds(port, V, e, s);
            V.usNumber = static_cast<std::uint16_t>(m + 1);
        }
        const tagErrorsStampMnt* pV = minuteDue ? &V : nullptr;

        // Minute file.
        if (auto* w = Record<tagErrorsStampMnt>(port, E1_LEVEL_MIN, minuteDue ? m - 1 : m))
            *w = W;
        if (pV) {
            if (auto* v = Record<tagErrorsStampMnt>(port, E1_LEVEL_MIN, m))
                *v = V;
        }

        WritePeriod(port, E1_LEVEL_MIN15, p.m15, q, minuteDue, qDue, W, pV, second, p.kept[0], addHour, nullHour);
        WritePeriod(port, E1_LEVEL_HOUR, p.hour, h, minuteDue, hDue, W, pV, second, p.kept[1], addHour, nullHour);
        WritePeriod(port, E1_LEVEL_DAY, p.day, d, minuteDue, dDue, W, pV, second, p.kept[2], addMax, nullMax);

        // Session, last: record 0, and the records whose duration has not passed.
        if (auto* x = Record<tagErrorsStampMax>(port, E1_LEVEL_FULL, 0, k)) {
            tagErrorsStampMax& X = p.session1;
            if (second && p.sessionKept) {
                CE1FandS::E1AddMntToMax(second, &X, m_bNormal);
            } else {
                E1CopyRecord(X, p.session);
                CE1FandS::E1AddMntToMax(&W, &X, m_bNormal);
                if (pV)
                    CE1FandS::E1AddMntToMax(pV, &X, m_bNormal);
            }
            p.sessionKept = !minuteDue;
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
void CE1SessionStats::StoreSessionRecord(tagErrorsStampMax& to, const tagErrorsStampMax& from)
{
    std::memcpy(reinterpret_cast<std::uint8_t*>(&to) + offsetof(tagErrorsStampMax, uCnt),
                reinterpret_cast<const std::uint8_t*>(&from) + offsetof(tagErrorsStampMax, uCnt), sizeof(std::uint32_t));
    std::atomic_signal_fence(std::memory_order_seq_cst);
    E1CopyRecord(to, from);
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
            std::memcpy(out + std::size_t{sec - first} * sizeof(r), &r, sizeof(r));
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
