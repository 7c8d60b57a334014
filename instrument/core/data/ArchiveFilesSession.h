// One recorded E1 session's statistics, second by second: the ring of the
// last ten seconds, availability, the running minute, 15-minute, hour, day
// and session records, and what each second writes into the session's
// statistics files. The files are reached through a sink, so that the data
// thread writes into its mappings and tests and benchmarks into memory.
#pragma once

#include "ArchiveFiles.h"
#include "E1Avail.h"
#include "E1Errors.h"

#include <cstdint>
#include <vector>

struct E1WideSums;

// Where the statistics files of a session go.
class CE1ArchiveSink {
public:
    virtual ~CE1ArchiveSink() = default;
    // The memory of records index .. index + count - 1 of a port's level
    // file, grown as needed; valid until the next call. Null: the file has
    // no view (storage failure).
    virtual std::uint8_t* GetRecords(int port, int level, std::uint32_t index, std::uint32_t count) = 0;
    // The same for the jitter file.
    virtual std::uint8_t* GetJitterRecords(std::uint32_t index, std::uint32_t count) = 0;
    // The session has ended after the given number of seconds.
    virtual void End(std::uint32_t seconds) = 0;
};

// The files of one session held in memory: each file grows in the steps the
// data thread's mappings use and is cut to its data at the end.
class CE1MemoryArchive : public CE1ArchiveSink {
public:
    CE1MemoryArchive();
    std::uint8_t* GetRecords(int port, int level, std::uint32_t index, std::uint32_t count) override;
    std::uint8_t* GetJitterRecords(std::uint32_t index, std::uint32_t count) override;
    // Reserves memory for a session of the given length, its pages touched,
    // so that growing the files allocates nothing.
    void Reserve(std::uint32_t seconds);
    void End(std::uint32_t seconds) override;

    const std::vector<std::uint8_t>& GetFile(int port, int level) const { return m_file[port][level]; }
    const std::vector<std::uint8_t>& GetJitterFile() const { return m_jitter; }
    // Whether a port's files were written at all.
    bool HasPort(int port) const { return m_bUsed[port]; }

private:
    std::uint8_t* GrowRecords(int port, int level, std::uint32_t index, std::uint32_t count);
    static void Grow(std::vector<std::uint8_t>& file, std::uint64_t need, std::uint32_t step);
    std::vector<std::uint8_t> m_file[2][E1_LEVELS];
    std::vector<std::uint8_t> m_jitter;
    bool m_bUsed[2] = {false, false};
};

class CE1SessionStats {
public:
    // portOn: which ports are measured; normal: false in the delay registration;
    // sink may be null (nothing is written).
    CE1SessionStats(bool portAOn, bool portBOn, bool normal, CE1ArchiveSink* sink);

    // One second: the records of port A and port B (an off port's is ignored).
    void HandleFrameData(const tagErrorsFrame* twoFrames);
    // The latest jitter measurement; every later second gets a copy.
    void SetJitter(const tagJitterSecFrame& rec);
    // Ends the session: the files are cut to their data.
    void End();

    // Seconds handled so far.
    std::uint32_t GetCurrentSec() const { return m_uCurrent; }
    // The availability mask of a port's latest second and whether it changed.
    std::uint16_t GetAvailMask(int port) const { return m_port[port].avail.GetMask(); }
    // The running records (finished minutes of their period).
    const tagErrorsStampMax& GetSessionRecord(int port) const { return m_port[port].session; }

private:
    struct Port {
        bool on = false;
        tagErrorsFrame ring[E1_AVAIL_RING];
        // Each ring second alone as a minute record, remade when its mask
        // changes, so that the provisional seconds are added without
        // judging them again every second.
        tagErrorsStampMnt single[E1_AVAIL_RING];
        // The previous second's working minute: while nothing else changed,
        // this second's is that one plus the new second.
        tagErrorsStampMnt lastW;
        bool lastWValid = false;
        // In the first nine seconds of a minute, while the finished minute
        // is still provisional: the new minute as far as it has come.
        tagErrorsStampMnt lastV;
        CE1PortAvail avail;
        tagErrorsStampMnt mnt;
        tagErrorsStampHour m15, hour;
        tagErrorsStampMax day, session;
        // The 15-minute, hour and day records written last second (their
        // index), and the session record: while the working minute (or, in
        // the first nine seconds of a minute, the new one) only grows by the
        // new second, each is last second's plus that second.
        struct Kept {
            bool valid = false;
            std::uint32_t idx = 0;
        } kept[3];
        bool sessionKept = false;
        tagErrorsStampMax session1;
    };

    void FoldMinute();
    void AddCanalMntData();
    template <class Rec, class AddFn, class NullFn>
    void WritePeriod(int port, int level, const Rec& running, std::uint32_t idx, bool minuteDue, bool due,
                     const tagErrorsStampMnt& W, const tagErrorsStampMnt* V, const E1WideSums* second,
                     Port::Kept& kept, AddFn add, NullFn null);
    void SaveSecData();
    static void StoreSessionRecord(tagErrorsStampMax& to, const tagErrorsStampMax& from);
    void MakeSingle(Port& p, std::uint32_t sec);
    void AddSingle(const tagErrorsStampMnt& one, tagErrorsStampMnt& to) const;
    void AddRingSeconds(int port, tagErrorsStampMnt& to, std::uint32_t from, std::uint32_t to_last) const;
    template <class Rec>
    Rec* Record(int port, int level, std::uint32_t index, std::uint32_t count = 1);

    Port m_port[2];
    bool m_bNormal;
    CE1ArchiveSink* m_pSink;
    bool m_bSinkOk = true;
    tagJitterSecFrame m_jitter;
    std::uint32_t m_uCurrent = 0;
    std::int64_t m_iLastSaved = -1;
    std::uint32_t m_uStart[4] = {9, 9, 9, 9};  // minute, 15 minutes, hour, day
};
