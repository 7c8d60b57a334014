// CLogStatusList: the viewer's copy of the instrument's binary event log.
// It reads the records of "error.log" and the argument words of "error.dat",
// keeps the records that pass the viewer's filter and serves them to the
// table window as coloured text rows. It reloads the whole log or reads only
// what was appended since the last load, which is how the viewer follows a
// log that the instrument is writing. It reads no more than its bound of
// records, a chunk at a time, and only the words those records refer to.
#pragma once

#include "ObjectStore.h"
#include "LF.h"

#include <platform/base.h>
#include <platform/kernel.h>

#include <cstdint>
#include <vector>

#pragma pack(push, 1)
// One kept record: the record as stored and the index of its first word.
struct tagLogItem {
    tagLF_StructMessage record;
    INT iWord;
};
#pragma pack(pop)
static_assert(sizeof(tagLogItem) == 12);
static_assert(offsetof(tagLogItem, iWord) == 8);

class CLogStatusList : public CObjectStore {
public:
    // The most records read: 8 MiB of "error.log", years of an instrument's
    // events (the writer damps repeats) and more rows than anyone scrolls
    // through. The records kept and their words stay under 32 MiB.
    static constexpr std::int64_t kMaxRecords = std::int64_t(1) << 20;
    // The words that many records can have: the writer stores at most five.
    static constexpr std::int64_t kMaxWords = kMaxRecords * 5;

    CLogStatusList();
    ~CLogStatusList() override;

    // Opens both files for reading, shared with writers. Returns the record
    // count, 0 when a file is missing or cannot be opened.
    int Open();
    void Close();
    bool IsOpen() const { return m_hLog != INVALID_HANDLE_VALUE; }
    // Records in "error.log" now, as far as they are whole and within the
    // bound; 0 when either file is missing.
    int CurrentRecordCount();
    // Records in the log at the last load (-1 before the first).
    int LoadedRecordCount() const { return m_nRecords; }

    // Fills the items through the filter: source >= 0 filters by source,
    // else a category base (-1 every record) with include or exclude. An
    // incremental load reads only what was appended since the last load;
    // a log that shrank is read again from the start.
    void Load(int base, int source, bool include, bool incremental);
    // The last load stopped at the bound: the log holds more whole records.
    bool Cut() const { return m_bCut; }

    void GetText(long row, CString& text) override;
    COLORREF GetColor(long row) override;

    static bool Passes(const tagLF_StructMessage& record, int base, int source, bool include);
    static CString LogPath();
    static CString WordsPath();
    // Both files exist.
    static bool FilesPresent();

    // The words read so far: "error.dat" as far as the records read refer
    // to it.
    const std::vector<std::int32_t>& Words() const { return m_Words; }

private:
    const tagLogItem* Item(long row);

    std::vector<std::int32_t> m_Words;
    HANDLE m_hLog = INVALID_HANDLE_VALUE;
    HANDLE m_hDat = INVALID_HANDLE_VALUE;
    int m_nRecords = -1;
    bool m_bCut = false;
    // Index in "error.dat" of the next record's first word: the sum of
    // the counts of the records read so far.
    std::int64_t m_llNextWord = 0;
};
