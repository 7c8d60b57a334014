// CLogStatusList: the viewer's copy of the instrument's binary event log.
// It reads the records of "error.log" and the argument words of "error.dat",
// keeps the records that pass the viewer's filter and serves them to the
// table window as coloured text rows. It reloads the whole log or reads only
// what was appended since the last load, which is how the viewer follows a
// log that the instrument is writing.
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
    CLogStatusList();
    ~CLogStatusList() override;

    // Opens both files for reading, shared with writers. Returns the record
    // count, 0 when a file is missing or cannot be opened.
    int Open();
    void Close();
    bool IsOpen() const { return m_hLog != INVALID_HANDLE_VALUE; }
    // Records in "error.log" now; 0 when either file is missing.
    int CurrentRecordCount();
    // Records in the log at the last load (-1 before the first).
    int LoadedRecordCount() const { return m_nRecords; }

    // Fills the items through the filter: source >= 0 filters by source,
    // else a category base (-1 every record) with include or exclude. An
    // incremental load reads only what was appended since the last load;
    // a log that shrank is read again from the start.
    void Load(int base, int source, bool include, bool incremental);

    void GetText(long row, CString& text) override;
    COLORREF GetColor(long row) override;

    static bool Passes(const tagLF_StructMessage& record, int base, int source, bool include);
    static CString LogPath();
    static CString WordsPath();
    // Both files exist.
    static bool FilesPresent();

    // The words read so far (a copy of "error.dat").
    const std::vector<std::int32_t>& Words() const { return m_Words; }

private:
    const tagLogItem* Item(long row);

    std::vector<std::int32_t> m_Words;
    HANDLE m_hLog = INVALID_HANDLE_VALUE;
    HANDLE m_hDat = INVALID_HANDLE_VALUE;
    int m_nRecords = -1;
    DWORD m_dwWordsLength = 0;
    // Index in "error.dat" of the next record's first word: the sum of
    // the counts of the records read so far.
    std::int64_t m_llNextWord = 0;
};
