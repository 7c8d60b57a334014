/*
 * Loads stored E1 sessions from their level files, keeps the live set-up within its rules, and
 * answers questions about record counts, cursors and the kind of registration. A load first maps
 * the whole-session record, then the levels from fine to coarse; the finest one found decides how
 * many seconds are really held, and a session record that claims more is replaced by sums of the
 * proven records. Views, counts and seconds are kept per port, and unloading a view does not reset
 * its count, so the two are cleared by separate calls. The length of the loaded session also
 * limits how much of the jitter file and of the set-up histories is mapped, so the session has to
 * be loaded before them. The rule checks change the live set-up in place, and several of them
 * treat port B as a copy of port A when both are used together.
 */
#include "MainSource.h"

#include "ArchiveFiles.h"
#include "CL.h"
#include "DataD.h"
#include "E1Data.h"
#include "E1FandS.h"
#include "LF.h"
#include "MemoFileMap.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UINT MNT_SIZE = 108;
constexpr UINT FULL_RECORD = 300;
constexpr std::uint16_t MODE_RECEIVE_ONLY = 1;

std::uint32_t ReadU32(const BYTE* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

// ---------------------------------------------------------------------------
// Life

CMainSource::CMainSource() {
    CreateMntForSec(1);
    // The nothrow form yields null instead of an exception, and the pointer then goes to the
    // program's own memory check. The trailing parentheses zero the buffer.
    m_pMntPair = new (std::nothrow) BYTE[2 * MNT_SIZE]();
    CL::_CHECK_MEM(m_pMntPair, MS_MEM_BASE + 2);
}

CMainSource::~CMainSource() {
    UnloadCD(1 | 4);
    // Views an owner left loaded are not leaked.
    UnloadSavedFile(0);
    UnloadSavedFile(1);
    UnloadSavedFileJ();
    delete[] m_pMntForSec;
    delete[] m_pMntPair;
    for (BYTE*& p : m_pFullStop) {
        delete[] p;
        p = nullptr;
    }
}

void CMainSource::CreateMntForSec(int count) {
    // Asking again for the same size keeps the buffer and its contents; any other size gives a new
    // zeroed buffer, and a count of zero or less leaves none.
    if (count == m_iMntForSecSize && m_pMntForSec)
        return;
    delete[] m_pMntForSec;
    m_pMntForSec = nullptr;
    m_iMntForSecSize = std::max(count, 0);
    if (m_iMntForSecSize > 0) {
        m_pMntForSec = new (std::nothrow) BYTE[std::size_t(m_iMntForSecSize) * MNT_SIZE]();
        CL::_CHECK_MEM(m_pMntForSec, MS_MEM_BASE + 1);
    }
}

void CMainSource::SetMSCurrentSec(int second) { m_iCurrentSec = second; }

// An unknown level counts as one second, so callers can divide by the result without a check.
UINT CMainSource::LevelSeconds(int level) {
    return level >= 0 && level < MS_LEVELS ? E1_LEVEL_SECONDS[level] : 1;
}

bool CMainSource::Unmap(void* view) { return UnmapReportingFailure(view); }

// ---------------------------------------------------------------------------
// Rules of the live set-up

void CMainSource::SetCanalsON() {
    // With m_bCanals 0 only A is on, with 1 only B, and with any other value both.
    m_CanalData[0].usON = m_bCanals != 1 ? 1 : 0;
    m_CanalData[1].usON = m_bCanals != 0 ? 1 : 0;
}

bool CMainSource::CheckBothCanalData() {
    return IsValidCanalData(m_CanalData[0]) && IsValidCanalData(m_CanalData[1]);
}

void CMainSource::CheckTransmit(int port) {
    tagCanalData& cd = m_CanalData[port ? 1 : 0];
    if (cd.usON && cd.usMode == MODE_RECEIVE_ONLY) {
        cd.uMPTrTS = 0;
        cd.sMPTrInv = 0;
    }
}

void CMainSource::CheckTimeSlots(int port, bool resetPattern) {
    const int p = port ? 1 : 0;
    tagCanalData& cd = m_CanalData[p];
    if (!cd.usON)
        return;
    // The signal settings are shared by both ports, so only the parts that belong to this port may
    // be changed. sRcCanal counts ports from 1, which is why it is compared with p + 1.
    tagInitSoundStruct& snd = m_TwoCanalData.snd;
    const bool signalOn = snd.cSignal >= 0;
    auto receiveOff = [&snd] {
        snd.sRcCanal = 0;
        snd.sRcTS = 255;
    };
    const int f = cd.usCycleStr;
    if (f == 0) {
        if (snd.sRcCanal == p + 1)
            receiveOff();
        if (signalOn)
            snd.uTrTS[p] = 0;
        // With cycle 0 there are no separate time slots, so a mask is either empty or full:
        // 0x0000FF00 becomes 0xFFFFFFFF, and 0 stays 0.
        for (std::uint32_t* mask : {&cd.uMPTrTS, &cd.uMPRcTS})
            if (*mask != 0 && *mask != 0xFFFFFFFFu)
                *mask = 0xFFFFFFFFu;
    }
    // Cycles 3 and 4 lose slot 16 here and slot 0 in the next step, so a full mask ends as
    // 0xFFFEFFFE. Cycles 1 and 2 lose slot 0 only and end as 0xFFFFFFFE.
    if (f == 3 || f == 4) {
        if (snd.sRcCanal == p + 1 && snd.sRcTS == 16)
            receiveOff();
        if (signalOn)
            snd.uTrTS[p] &= ~(1u << 16);
        cd.uMPTrTS &= ~(1u << 16);
        cd.uMPRcTS &= ~(1u << 16);
    }
    if (f >= 1 && f <= 4) {
        if (snd.sRcCanal == p + 1 && snd.sRcTS == 0)
            receiveOff();
        if (signalOn)
            snd.uTrTS[p] &= ~1u;
        cd.uMPTrTS &= ~1u;
        cd.uMPRcTS &= ~1u;
    }
    // The reset comes last, so the receive mask is copied from a transmit mask that already obeys
    // the slot rules.
    if (resetPattern) {
        cd.usMPType = 3;
        cd.uMPRcTS = cd.uMPTrTS;
        cd.sMPTrInv = 0;
        cd.sMPRcInv = 0;
    }
}

// Lets the signal be sent on one port at most, with A taking precedence. The result is true when a
// conflicting slot word was cleared. When neither port can transmit, the signal is turned off
// altogether and the result is false.
bool CMainSource::CheckSinMicTr() {
    auto can = [](const tagCanalData& cd) { return cd.usON != 0 && cd.usMode != MODE_RECEIVE_ONLY; };
    const bool canA = can(m_CanalData[0]);
    const bool canB = m_bCanals == 2 ? canA : can(m_CanalData[1]);
    std::uint32_t* words = m_TwoCanalData.snd.uTrTS;
    if (!canA && !canB) {
        m_TwoCanalData.snd.cSignal = -1;
        words[0] = words[1] = 0;
        return false;
    }
    if (canA) {
        // B's word goes in two cases: both ports are able to send and both have slots chosen, or B
        // cannot send at all. If only B has slots and can send, they stay.
        if ((canB && words[0] != 0 && words[1] != 0) || (!canB && words[1] != 0)) {
            words[1] = 0;
            return true;
        }
        return false;
    }
    if (words[0] != 0) {
        words[0] = 0;
        return true;
    }
    return false;
}

void CMainSource::CheckDefErr() {
    bool errorsLeft = false;
    for (int p = 0; p < 2; ++p) {
        // Under usage 2 B is judged by A's cycle, mode and pattern, but the insertion part
        // corrected further on is B's own.
        const tagCanalData& test = (m_bCanals == 2 && p == 1) ? m_CanalData[0] : m_CanalData[p];
        if (!test.usON || test.usMode == MODE_RECEIVE_ONLY)
            continue;
        tagInsertionPart& ins = m_CanalData[p].ins;
        const int f = test.usCycleStr;
        const bool pattern = test.uMPTrTS != 0;
        // The range is checked first, so DefectExists is asked only about numbers from 1 to 9.
        if (ins.usDefect > 9)
            ins.usDefect = 0;
        if (ins.usDefect != 0 && !E1Data::DefectExists(ins.usDefect, f))
            ins.usDefect = 0;
        if (ins.usDefect == 8 && !pattern)
            ins.usDefect = 0;
        for (int k = 0; k < 6; ++k) {
            if (!E1Data::_ErrorsByType(k, f, pattern)) {
                // An error kind that the cycle or pattern rules out loses its bit, and its rate
                // returns to the pair 1 and 3. For k = 2 a mask of binary 0110 becomes 0010.
                ins.usSendErrors &= std::uint16_t(~(1u << k));
                ins.bErrRate[k][0] = 1;
                ins.bErrRate[k][1] = 3;
            }
        }
        // Under usage 2 the tests read port A, so A's kinds decide for B too.
        const tagInsertionPart& read = (m_bCanals == 2 && p == 1) ? m_CanalData[0].ins : ins;
        if (read.usSendErrors != 0)
            errorsLeft = true;
    }
    // Sending is switched off for both ports together, and only when no transmitting port has an
    // error kind left. Ports that are off or only receive were skipped and cannot keep it on.
    if (!errorsLeft) {
        m_CanalData[0].ins.usSendErrorsON = 0;
        m_CanalData[1].ins.usSendErrorsON = 0;
    }
}

// Corrects the distortion settings in place and returns true when they were already consistent,
// found by comparing them with a copy taken at the start.
bool CMainSource::CheckDS() {
    tagDistortionStructInn& ds = m_TwoCanalData.dist;
    const tagDistortionStructInn before = ds;
    auto rec = [this](int p) -> const tagCanalData& {
        return (m_bCanals == 2 && p == 1) ? m_CanalData[0] : m_CanalData[p];
    };
    auto transmits = [](const tagCanalData& cd) { return cd.usON != 0 && cd.usMode != MODE_RECEIVE_ONLY; };
    auto qualifies = [&](int p) {
        const tagCanalData& cd = rec(p);
        return transmits(cd) && cd.bTrSinc == 0 && cd.bIntSinc == 4;
    };
    const bool qa = qualifies(0);
    const bool qb = qualifies(1);
    // The ports that qualify are stored as bits: 1 for A, 2 for B, 3 for both.
    ds.usCanals = std::uint16_t((qa ? 1 : 0) + (qb ? 2 : 0));
    if ((!qa && !qb) || (!transmits(rec(0)) && !transmits(rec(1))))
        ds.usJitterON = 0;
    if (m_bCanals == 0 || m_bCanals == 1) {
        // With a single port in use the working port follows from it, 1 for A and 2 for B. With
        // both in use the chosen one is kept, and only an unset 0 becomes 1.
        ds.usWorkCanal = std::uint16_t(m_bCanals + 1);
        ds.uSlipRef = 65536;
    }
    if (ds.usWorkCanal == 0)
        ds.usWorkCanal = 1;
    if (!(m_bCanals == 1 || m_CanalData[0].usMode == MODE_RECEIVE_ONLY))
        ds.uDACType = 0;
    return std::memcmp(&before, &ds, sizeof ds) == 0;
}

bool CMainSource::JamIsPossible() { return m_bCanals == 1 || m_CanalData[0].usMode == MODE_RECEIVE_ONLY; }

// Adds 1 for port A and 2 for port B, so 3 means both. Outside a mode with bit 1 the answer is 0.
BYTE CMainSource::TestCanals(bool anyMode, bool live, int second, bool abcd) {
    if (!(Mode() & 1))
        return 0;
    BYTE sum = 0;
    for (int p = 0; p < 2; ++p) {
        tagCanalData cd = {};
        // GetCanalData takes the second by reference, so each port gets its own copy and B is
        // asked for the same moment as A.
        int s = second;
        GetCanalData(p, live, &cd, nullptr, s);
        if (!cd.usON)
            continue;
        // Under usage 2 B repeats A's test, so it is counted only when the caller accepts any
        // mode.
        if (p == 1 && m_bCanals == 2 && !anyMode)
            continue;
        if (!anyMode && cd.usMode != 0 && cd.usMode != 2)
            continue;
        const int f = cd.usCycleStr;
        if (abcd ? (f == 3 || f == 4) : f != 0)
            sum = BYTE(sum + p + 1);
    }
    return sum;
}

BYTE CMainSource::fTestABCDCanals(bool anyMode, bool live, int second) {
    return TestCanals(anyMode, live, second, true);
}

BYTE CMainSource::fTestSISACanals(bool anyMode, bool live, int second) {
    return TestCanals(anyMode, live, second, false);
}

BYTE CMainSource::fViewCycleIsPossible(bool live, int second) {
    if (!(Mode() & 1))
        return 0;
    BYTE sum = 0;
    for (int p = 0; p < 2; ++p) {
        tagCanalData cd = {};
        int s = second;
        GetCanalData(p, live, &cd, nullptr, s);
        if (cd.usON)
            sum = BYTE(sum + p + 1);
    }
    return sum;
}

// The live set-up is asked first, and the recorded one only when history is requested and the live
// answer was 0.
bool CMainSource::bTestABCDIsPossible(bool anyMode, bool history, int second) {
    return fTestABCDCanals(anyMode, true, -9) != 0 || (history && fTestABCDCanals(anyMode, false, second) != 0);
}

bool CMainSource::bTestSISAIsPossible(bool anyMode, bool history, int second) {
    return fTestSISACanals(anyMode, true, -9) != 0 || (history && fTestSISACanals(anyMode, false, second) != 0);
}

bool CMainSource::bViewCycleIsPossible(int second) {
    return fViewCycleIsPossible(true, second) != 0 || fViewCycleIsPossible(false, second) != 0;
}

// ---------------------------------------------------------------------------
// Stored E1 session

UINT CMainSource::LoadSavedFile(const CString& folder, int port, int startLevel, int& level) {
    level = startLevel;
    if (port != 0 && port != 1)
        return 0;
    // A view left from an earlier session would alias the mapping names.
    UnloadSavedFile(port);
    ZeroRecCounts(port);
    m_uSavedSeconds[port] = 0;

    // Maps one level's file read-only and at most maxBytes of it; length returns the bytes mapped.
    // Null means that the level has no data, which is no error by itself.
    auto map = [&](int lv, std::uint64_t maxBytes, DWORD& length) -> BYTE* {
        CString path, name;
        CDataD::GetSavingFileName(&folder, port, lv, path);
        CDataD::GetViewMappingNameST(port, lv, name);
        // Only existing, non-empty regular files, and only as far as the
        // session needs: a missing level is no data there.
        return static_cast<BYTE*>(MapExistingFile(path, name, false, length, maxBytes));
    };

    DWORD length = 0;
    BYTE* full = map(E1_LEVEL_FULL, E1_FULL_FILE_SIZE, length);
    if (full && length < FULL_RECORD) {
        // Too short to hold the session record: the session is unreadable.
        Unmap(full);
        full = nullptr;
    }
    if (!full)
        return 0;
    const UINT header = ReadU32(full + 4);
    if (!SessionRecordPlausible(full)) {
        // A record that counts more of anything than it counts seconds is
        // not a session record: nothing consistent remains to show.
        NoteLoadDisagreement(folder, port, _T("the session record counts more than its seconds"));
        Unmap(full);
        return 0;
    }
    m_pSaved[port][E1_LEVEL_FULL] = full;
    // The whole session and the periods of the in-service norms, as far as
    // the file holds them (live, the tables read the same records).
    m_uSavedCount[port][E1_LEVEL_FULL] = CArchiveFiles::GetRecordCount(E1_LEVEL_FULL, header, length);

    // The finest level kept proves how long the session is: the session
    // record alone never offers a second that no file holds.
    std::uint64_t seconds = header;
    bool finest = true;
    int finestLevel = -1;
    // A start level outside 0 to 3 reduces the load to the day level, as the loop then begins at
    // its last step.
    const int first = startLevel >= 0 && startLevel <= 3 ? startLevel : E1_LEVEL_DAY;
    for (int lv = first; lv <= E1_LEVEL_DAY; ++lv) {
        const std::uint64_t per = E1_LEVEL_SECONDS[lv];
        // Rounded up, because an incomplete last period has a record too: 3700 seconds need (3700
        // + 3599) / 3600 = 2 hour records.
        const std::uint64_t needed = (seconds + per - 1) / per;
        BYTE* view = needed ? map(lv, needed * E1_REC_SIZE[lv], length) : nullptr;
        if (!view)
            continue;
        const UINT count = ProvenRecords(lv, view, UINT(std::min<std::uint64_t>(needed, length / E1_REC_SIZE[lv])));
        if (finest) {
            // A kept file that proves fewer records than the record claims.
            finest = false;
            finestLevel = lv;
            // If the header claims 3700 seconds and the minute file proves 50 records, held is
            // 3000 and the session is shortened to that; the coarser levels are then mapped for
            // 3000 seconds only. With 62 records held is 3720 and the claim stands.
            const std::uint64_t held = std::uint64_t(count) * per;
            if (held < seconds) {
                CString why;
                why.Format(_T("the session record counts %u s, the files hold %u s"), header, UINT(held));
                NoteLoadDisagreement(folder, port, why);
                seconds = held;
                if (seconds == 0) {
                    // Nothing the session record counts is held: unreadable.
                    Unmap(view);
                    UnloadSavedFile(port);
                    ZeroRecCounts(port);
                    return 0;
                }
            }
        }
        if (count == 0) {
            Unmap(view);
            continue;
        }
        m_pSaved[port][lv] = view;
        m_uSavedCount[port][lv] = count;
        // The suggested level ends one step above the coarsest level with more than one record,
        // but never above the day level. If hours have 2 records and days only 1, the result is
        // the day level.
        if (count > 1)
            level = std::min(lv + 1, int(E1_LEVEL_DAY));
    }
    if (seconds < header && finestLevel >= 0) {
        // The session record is disproved: it is offered as the proven
        // records sum it, and counts no more than they hold.
        seconds = std::min<std::uint64_t>(seconds, OfferProvenSessionRecords(folder, port, finestLevel, UINT(seconds)));
        if (seconds == 0) {
            UnloadSavedFile(port);
            ZeroRecCounts(port);
            return 0;
        }
    }
    // The seconds are stored only once the load has succeeded; on the failing paths they stay at
    // the 0 set at the start.
    m_uSavedSeconds[port] = UINT(seconds);
    return UINT(seconds);
}

namespace {
// The first n records of a level's view summed into a session record; second
// records are summed by their minutes, as the recording sums them.
void SumRecords(int level, const BYTE* view, std::uint64_t n, bool normal, tagErrorsStampMax& x) {
    CE1FandS::NullMaxData(&x, normal);
    const std::size_t size = E1_REC_SIZE[level];
    tagErrorsStampMnt m;
    CE1FandS::NullMntData(&m, normal);
    for (std::uint64_t i = 0; i < n; ++i) {
        const BYTE* rec = view + i * size;
        switch (level) {
        case E1_LEVEL_SEC: {
            tagSecRecord packed;
            std::memcpy(&packed, rec, sizeof packed);
            const tagErrorsFrame frame = CArchiveFiles::UnpackSecond(packed, !normal);
            CE1FandS::E1AddSecToMnt(&frame, &m, normal);
            // A minute is closed at every 60th second and at the last one, so an incomplete minute
            // is counted as well. For n = 130 this happens at i = 59, 119 and 129.
            if (i % 60 == 59 || i + 1 == n) {
                CE1FandS::E1AddMntToMax(&m, &x, normal);
                CE1FandS::NullMntData(&m, normal);
            }
            break;
        }
        case E1_LEVEL_MIN:
            std::memcpy(&m, rec, sizeof m);
            CE1FandS::E1AddMntToMax(&m, &x, normal);
            break;
        case E1_LEVEL_MIN15:
        case E1_LEVEL_HOUR: {
            tagErrorsStampHour h;
            std::memcpy(&h, rec, sizeof h);
            CE1FandS::E1AddHourToMax(&h, &x, normal);
            break;
        }
        default: {
            tagErrorsStampMax d;
            std::memcpy(&d, rec, sizeof d);
            CE1FandS::E1AddMaxToMax(&d, &x, normal);
            break;
        }
        }
    }
}
} // namespace

UINT CMainSource::OfferProvenSessionRecords(const CString& folder, int port, int finest, UINT seconds) {
    BYTE kind = 255;
    // The file name is appended directly, so folder must end in a backslash. When the kind cannot
    // be read, the session is treated as normal.
    const bool normal = !(CL::GetRegFromTwoCanalData(folder + _T("TwoCanalSetup.ini"), kind) && kind == 1);
    // The minutes keep what second records lose (jitter, error counts above
    // their bits): they are summed when they hold exactly the proven seconds.
    int level = finest;
    tagErrorsStampMax whole;
    if (finest == E1_LEVEL_SEC && m_pSaved[port][E1_LEVEL_MIN] &&
        m_uSavedCount[port][E1_LEVEL_MIN] == (std::uint64_t{seconds} + 59) / 60) {
        SumRecords(E1_LEVEL_MIN, m_pSaved[port][E1_LEVEL_MIN], m_uSavedCount[port][E1_LEVEL_MIN], normal, whole);
        // The right number of minute records is not enough, since the last one may hold fewer
        // seconds than expected. The minutes replace the second records only when their sum
        // matches exactly.
        if (whole.uCnt[0] == seconds)
            level = E1_LEVEL_MIN;
    }
    const BYTE* view = m_pSaved[port][level];
    const UINT per = E1_LEVEL_SECONDS[level];
    if (level == finest)
        SumRecords(level, view, m_uSavedCount[port][level], normal, whole);
    // A coarse level's last record may hold less than its period.
    seconds = std::min<UINT>(seconds, whole.uCnt[0]);

    const UINT records = m_uSavedCount[port][E1_LEVEL_FULL];
    // The records are about to be rewritten, but the session view is mapped read-only, so the work
    // is done in a copy of its own.
    std::vector<BYTE> own(m_pSaved[port][E1_LEVEL_FULL], m_pSaved[port][E1_LEVEL_FULL] + records * FULL_RECORD);
    for (UINT r = 0; r < records; ++r) {
        BYTE* out = own.data() + r * FULL_RECORD;
        tagErrorsStampMax rec = whole;
        // Records 1..5 hold the first 7 days, 24 hours, 120, 60 and 15 minutes.
        const std::uint64_t period = r == 0 ? seconds : std::uint64_t{E1_FULL_DURATIONS_MIN[E1_FULL_RECORDS - 1 - r]} * 60;
        // A period as long as the session or longer equals the whole session and keeps the full
        // sum. Shorter ones are summed from the level's first records; as the period is below
        // seconds, enough of them exist.
        if (period < seconds) {
            // With hour records, 24 hours are 86400 / 3600 = 24 records, but 15 minutes cannot be
            // cut out of an hour and take the other branch.
            if (period % per == 0) {
                SumRecords(level, view, period / per, normal, rec);
            } else {
                // A period the level cannot cut: the file's record where it
                // holds exactly the period, else nothing.
                std::memcpy(&rec, out, sizeof rec);
                if (rec.uCnt[0] != period || !SessionRecordPlausible(out))
                    CE1FandS::NullMaxData(&rec, normal);
            }
        }
        std::memcpy(out, &rec, sizeof rec);
    }
    // The mapping is released only after everything needed was copied from it. From here on the
    // session view points into m_ProvenFull, which UnloadSavedFile recognises by its address.
    Unmap(m_pSaved[port][E1_LEVEL_FULL]);
    m_ProvenFull[port] = std::move(own);
    m_pSaved[port][E1_LEVEL_FULL] = m_ProvenFull[port].data();
    return whole.uCnt[0];
}

bool CMainSource::SessionRecordPlausible(const BYTE* record) {
    const std::uint32_t seconds = ReadU32(record + 4);
    // Counter 0 is the number of seconds itself, so the comparison starts with counter 1. The test
    // only shows that the counts are possible, not that they are right.
    for (int i = 1; i < E1_STAMP_COUNTERS; ++i) {
        if (ReadU32(record + 4 + 4 * i) > seconds)
            return false;
    }
    return true;
}

namespace {
// The number a record of the level carries for its index: second records
// the session second + 1 in 22 bits, minute to hour records the index + 1 in
// 16 bits, day records the index + 1 in 32 bits.
bool NumberedAsIndex(int level, const BYTE* view, std::uint64_t index) {
    const BYTE* rec = view + index * E1_REC_SIZE[level];
    switch (level) {
    case E1_LEVEL_SEC:
        // The shift drops the low 10 bits, which are not part of the number, and the mask makes
        // both sides wrap alike: index 4194303 is expected to carry 0.
        return (ReadU32(rec + 16) >> 10) == ((index + 1) & 0x3FFFFF);
    case E1_LEVEL_DAY:
        return ReadU32(rec) == std::uint32_t(index + 1);
    default: {
        std::uint16_t n;
        std::memcpy(&n, rec, sizeof n);
        return n == std::uint16_t(index + 1);
    }
    }
}
} // namespace

UINT CMainSource::ProvenRecords(int level, const BYTE* view, UINT count) {
    // Records are written in order: those a file holds are a prefix, and a
    // file left longer by an interrupted recording ends in zeros.
    if (count == 0 || NumberedAsIndex(level, view, count - 1))
        return count;
    // Every record before lo is known to carry its number, and hi is known not to. With 100
    // records of which 40 are proven, mid 49 fails and mid 24 holds, and the range closes at 40.
    // If record 0 already fails, the result is 0.
    UINT lo = 0, hi = count - 1;  // record hi is not the session's
    while (lo < hi) {
        const UINT mid = lo + (hi - lo) / 2;
        if (NumberedAsIndex(level, view, mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void CMainSource::NoteLoadDisagreement(const CString& folder, int port, const CString& why) const {
    if (m_bQuietLoad)
        return;
    CString text;
    text.Format(_T("Stored session %s, port %c: %s"), folder.GetString(), port == 0 ? _T('A') : _T('B'),
                why.GetString());
    CLF::ViewMessage(text);
}

// A port counts only while its session record is loaded, because unloading leaves the old number
// of seconds behind.
UINT CMainSource::GetSavedSeconds() const {
    UINT seconds = 0;
    for (int port = 0; port < 2; ++port)
        if (m_pSaved[port][E1_LEVEL_FULL])
            seconds = std::max(seconds, m_uSavedSeconds[port]);
    return seconds;
}

std::uint64_t CMainSource::HistoryBytesCap(UINT recordSize) const {
    // Set-up changes come from the user: a session holds at most about one
    // per second, and some slack for those of its first second.
    constexpr std::uint64_t kSlack = 65536;
    // A session of 3600 seconds with records of 100 bytes gives (3600 + 65536) * 100 = 6913600
    // bytes.
    return (std::uint64_t{GetSavedSeconds()} + kSlack) * recordSize;
}

void CMainSource::LoadSavedFileJ(const CString& folder, int skip) {
    if (skip != 0)
        return;
    UnloadSavedFileJ();
    // One record per second of the session: without a loaded session, the
    // longer of the two session records of the folder tells how many.
    std::uint64_t seconds = GetSavedSeconds();
    if (!m_pSaved[0][E1_LEVEL_FULL] && !m_pSaved[1][E1_LEVEL_FULL]) {
        // No session loaded: what the folder's files prove, found quietly.
        CMainSource probe;
        // The search runs in a separate object, so the views and counts of this one are not
        // disturbed, and its disagreements are not shown to the user.
        probe.m_bQuietLoad = true;
        for (int port = 0; port < 2; ++port) {
            int level = 0;
            seconds = std::max<std::uint64_t>(seconds, probe.LoadSavedFile(folder, port, 0, level));
            probe.UnloadSavedFile(port);
        }
    }
    if (seconds == 0)
        return;
    CString path, name;
    CDataD::GetSavingFileNameJ(&folder, path);
    CDataD::GetViewMappingNameST(7, 0, name);
    DWORD length = 0;
    BYTE* view = static_cast<BYTE*>(MapExistingFile(path, name, false, length, seconds * sizeof(tagJitterSecFrame)));
    if (!view)
        return;
    m_pSavedJ = view;
    // The division counts whole records only. If not even one is there, the view is released
    // again.
    m_uSavedJCount = length / sizeof(tagJitterSecFrame);
    if (m_uSavedJCount == 0)
        UnloadSavedFileJ();
}

// Builds a session view with one record per stored session instead of the records of one session's
// periods. The result is the sum of their seconds, and folders that give no seconds are skipped.
UINT CMainSource::LoadMultyFiles(const CStringArray& folders, int port) {
    if (port != 0 && port != 1)
        return 0;
    UnloadSavedFile(port);
    ZeroRecCounts(port);
    m_uSavedSeconds[port] = 0;
    // Each session is loaded as one session alone: its session record as far
    // as its files prove it; a session that would be refused is left out.
    std::vector<BYTE> records;
    std::uint64_t total = 0;
    for (INT_PTR i = 0; i < folders.GetSize(); ++i) {
        CString folder = folders[i];
        // LoadSavedFile and the methods it calls add file names directly to the folder, so a
        // missing backslash is supplied here.
        if (folder.IsEmpty() || folder[folder.GetLength() - 1] != _T('\\'))
            folder += _T('\\');
        int level = 0;
        const UINT seconds = LoadSavedFile(folder, port, 0, level);
        const BYTE* full = m_pSaved[port][E1_LEVEL_FULL];
        if (seconds > 0 && full) {
            // Only the first record, that of the whole session, is taken. It must be copied before
            // the unload, which releases the memory behind full.
            records.insert(records.end(), full, full + FULL_RECORD);
            total += seconds;
        }
        UnloadSavedFile(port);
        ZeroRecCounts(port);
    }
    // The loop leaves the seconds of the last session here, so they are cleared before any of the
    // early returns.
    m_uSavedSeconds[port] = 0;
    const std::size_t n = records.size() / FULL_RECORD;
    if (n == 0)
        return 0;
    CString name;
    CDataD::GetViewMappingNameST(port, E1_LEVEL_FULL, name);
    BYTE* view = static_cast<BYTE*>(
        CL::GetFileMappingForWrite(nullptr, DWORD(records.size()), name, MS_MEM_BASE + 5, nullptr));
    if (!view)
        return 0;
    std::memcpy(view, records.data(), records.size());
    m_pSaved[port][E1_LEVEL_FULL] = view;
    m_uSavedCount[port][E1_LEVEL_FULL] = UINT(n);
    // The sum of many sessions can exceed 32 bits and is then held at the largest value instead of
    // wrapping.
    const UINT seconds = UINT(std::min<std::uint64_t>(total, 0xFFFFFFFFu));
    m_uSavedSeconds[port] = seconds;
    return seconds;
}

void CMainSource::UnloadSavedFile(int port) {
    if (port != 0 && port != 1)
        return;
    for (BYTE*& view : m_pSaved[port]) {
        // A session record rebuilt from proven sums lives in a vector and is no mapping, so it
        // must not be unmapped. Swapping with an empty vector frees its memory as well.
        if (view && view == m_ProvenFull[port].data()) {
            view = nullptr;
            std::vector<BYTE>().swap(m_ProvenFull[port]);
        } else if (view && Unmap(view)) {
            // The pointer is cleared only after a successful unmapping. Counts are not touched
            // here; callers reset them with ZeroRecCounts.
            view = nullptr;
        }
    }
}

void CMainSource::UnloadSavedFileJ() {
    if (m_pSavedJ && Unmap(m_pSavedJ)) {
        m_pSavedJ = nullptr;
        m_uSavedJCount = 0;
    }
}

void CMainSource::ZeroRecCounts(int port) {
    if (port == 0 || port == 1)
        std::fill(std::begin(m_uSavedCount[port]), std::end(m_uSavedCount[port]), 0u);
}

// ---------------------------------------------------------------------------
// Counts and cursors

UINT CMainSource::GetRecCount(int port, int level) const {
    if ((port != 0 && port != 1) || level < 0 || level >= MS_LEVELS)
        return 0;
    return m_uSavedCount[port][level];
}

const BYTE* CMainSource::GetSavedView(int port, int level) const {
    if ((port != 0 && port != 1) || level < 0 || level >= MS_LEVELS)
        return nullptr;
    return m_pSaved[port][level];
}

UINT CMainSource::GetFullViewRecords(int port) const { return GetRecCount(port, E1_LEVEL_FULL); }

UINT CMainSource::GetFullViewRecords() const {
    return std::max(m_uSavedCount[0][E1_LEVEL_FULL], m_uSavedCount[1][E1_LEVEL_FULL]);
}

// Turns the last second into the index of the last record, -1 when there is none. With 60 seconds
// per record, second 125 gives (126 + 59) / 60 - 1 = 2, and second -1 gives -1.
int CMainSource::GetCursorMax(int second, int level) const {
    if (level == E1_LEVEL_SEC)
        return second;
    if (level == E1_LEVEL_FULL)
        return int(GetFullViewRecords()) - 1;
    const std::int64_t per = LevelSeconds(level);
    const std::int64_t s = std::max<std::int64_t>(std::int64_t{second} + 1, 0);
    return int((s + per - 1) / per - 1);
}

UINT CMainSource::GetPoints(int port, int level, int anchor, int cursor, int width, int& first) const {
    first = 0;
    std::int64_t e;
    const BYTE mode = Mode();
    // For a stored session the number of records comes from the loaded files; in any other mode it
    // follows from the current second.
    if (mode == 4 || mode == 12)
        e = GetRecCount(port, level);
    else
        e = std::int64_t{GetCursorMax(m_iCurrentSec, level)} + 1;
    if (e <= 0 || cursor < 0 || cursor >= e || width < 1)
        return 0;
    // The span is made even so that both ways of anchoring show the same number of points. For
    // width 10, f is 8 and h is 4: with cursor 20 anchor 1 gives 12 to 20 and anchor 2 gives 16 to
    // 24, nine points each, if there are enough records.
    const int f = (width - 1) & ~1;
    const int h = (width - 1) / 2;
    const std::int64_t last = e - 1;
    std::int64_t start = 0;
    std::int64_t end = 0;
    if (anchor == 1) {
        // Near the start the window cannot reach back far enough and is filled to the right
        // instead: cursor 3 with f = 8 shows 0 to 8, or up to the last record if that comes first.
        end = cursor >= f ? cursor : std::min<std::int64_t>(last, f);
        start = std::max(0, cursor - f);
    } else if (anchor == 2) {
        start = std::max(0, cursor - h);
        end = std::min<std::int64_t>(std::int64_t{cursor} + h, last);
    }
    first = int(start);
    return UINT(end - start + 1);
}

UINT CMainSource::GetSecFromFull(int port, int index) {
    if ((port != 0 && port != 1) || index < 0)
        return 0;
    const BYTE mode = Mode();
    // Bit 4 is tested before bit 1 here, the reverse of HistoryByMode, so with both bits set the
    // stored record is read.
    if (mode & 4) {
        if (m_pSaved[port][E1_LEVEL_FULL] && UINT(index) < m_uSavedCount[port][E1_LEVEL_FULL])
            return ReadU32(m_pSaved[port][E1_LEVEL_FULL] + std::size_t(index) * FULL_RECORD + 4);
        return 0;
    }
    if (mode & 1) {
        // The lock covers the reading as well as the fetching of the pointer, so the view cannot
        // be replaced through SetViewPointer in between.
        CSingleLock lock(&m_csView, TRUE);
        const BYTE* view = m_pLive[port][E1_LEVEL_FULL];
        if (view && UINT(index) < E1_FULL_RECORDS)
            return ReadU32(view + std::size_t(index) * FULL_RECORD + 4);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Whole-session copies for the stop frame

void CMainSource::MapViewFullDataStop(int port) {
    if (port != 0 && port != 1)
        return;
    // The buffer is allocated once and reused, but it is zeroed on each call, so no figures of an
    // earlier stop remain.
    if (!m_pFullStop[port]) {
        m_pFullStop[port] = new (std::nothrow) BYTE[FULL_RECORD];
        CL::_CHECK_MEM(m_pFullStop[port], MS_MEM_BASE + 4);
    }
    std::memset(m_pFullStop[port], 0, FULL_RECORD);
}

void CMainSource::SaveStopFullData(int port) {
    // MapViewFullDataStop must have provided the buffer; without it nothing is saved. If no live
    // view is published, the buffer keeps what it held.
    if ((port != 0 && port != 1) || !m_pFullStop[port])
        return;
    CSingleLock lock(&m_csView, TRUE);
    if (m_pLive[port][E1_LEVEL_FULL])
        std::memcpy(m_pFullStop[port], m_pLive[port][E1_LEVEL_FULL], FULL_RECORD);
}

void CMainSource::UnloadFullDataStop(int port) {
    if (port != 0 && port != 1)
        return;
    delete[] m_pFullStop[port];
    m_pFullStop[port] = nullptr;
}

const BYTE* CMainSource::GetFullDataStop(int port) const {
    return port == 0 || port == 1 ? m_pFullStop[port] : nullptr;
}

// ---------------------------------------------------------------------------
// Registration kind

int CMainSource::GetRegSTCD() {
    const tagTwoCanalData* rec = GetTwoCanalDataByReg();
    // The kind is taken from the first record, the one written at the start. -1 stands for no
    // history as well as for a stored 255.
    if (!rec || GetTwoCanalDataCountByReg() == 0 || rec->bReg == 255)
        return -1;
    return rec->bReg;
}

bool CMainSource::IsSavedMTJ() { return GetRegSTCD() == 4; }

bool CMainSource::IsSavedJTF() { return GetRegSTCD() == 5; }

bool CMainSource::IsSavedJT() {
    const int kind = GetRegSTCD();
    return kind == 4 || kind == 5;
}

int CMainSource::GetShortDataType(CString& text) {
    const int kind = GetRegSTCD();
    // The test also catches the -1 of GetRegSTCD, so thAllRegBg is asked only about kinds 0 to 11.
    if (kind < 0 || kind > 11) {
        text = u"НЕКОРРЕКТНО";
        return -1;
    }
    text = CDataD::thAllRegBg(kind);
    return kind;
}

int CMainSource::CheckSG(int port, tagE1GistoStruct group) {
    // The group and graph are checked against the cycle and pattern in the first record of the
    // mode's history, not against the live set-up.
    return E1Data::_CheckGroupGraph(group.usGroup, group.usGraph, fTypeCycle0(port), fPL_Exists0(port) ? 1 : 0);
}
