// CMemoFile: a record file, a header of 32-bit words (count; with two or more
// words also the record size) followed by fixed-size records, reached through
// named file mappings. The static side views a stored file; the dynamic side
// grows the file of the session being recorded by one record at a time.
#pragma once

#include <platform/base.h>
#include <platform/kernel.h>

#include <cstdint>

// Allocation and mapping sites of record files (CL::_CHECK_MEM numbers).
constexpr int MEMO_MEM_BASE = 39000;

class CMemoFile {
public:
    CMemoFile() = default;
    CMemoFile(int recordSize, int headerWords);
    // Copies share the views; only the object that mapped them unmaps them.
    CMemoFile(const CMemoFile& other);
    CMemoFile& operator=(const CMemoFile& other);
    virtual ~CMemoFile();

    virtual void CloseStatic();
    virtual void CloseDynamic();

    // 0 ready; positive: the header count, which does not match the file
    // length (no records are readable then); -1 missing, empty or invalid.
    int OpenStaticForView(const CString& path) { return OpenStatic(path, false); }
    int OpenStaticForWrite(const CString& path) { return OpenStatic(path, true); }
    int OpenStatic(const CString& path, bool writable);
    // A stored file of the session's own writing, read-only: its counted
    // records, as many as the file holds whole. A recording cut off by a
    // power loss leaves the file longer than its count (room it had grown
    // for the records to come) or, rarely, shorter: neither hides the
    // records it holds. 0 ready (count > 0); -1 nothing to read.
    int OpenStaticCounted(const CString& path);
    // The records of such a file to read: its count, at most the records the
    // length holds whole after the header; 0 when none is readable.
    static int CountedRecords(DWORD length, int headerWords, int recordSize, std::int64_t count);
    // The static view and its mapped length (null and 0 when closed), for a
    // reader that checks the records before it takes them.
    const BYTE* GetStaticView() const { return m_pViewSt; }
    DWORD GetStaticLength() const { return m_pViewSt ? m_dwLengthSt : 0; }
    // Reads no more than the first count records of the static file.
    void LimitStaticRecords(int count) {
        if (count < m_iCountSt)
            m_iCountSt = count < 0 ? 0 : count;
    }

    // Opens the file of the session being recorded. An existing file whose
    // header and length agree keeps its records and is appended to; any
    // other file starts anew, so the file stays readable by OpenStatic.
    // A file the card refuses to make or grow is reported to the recording
    // (CStorageFault) with the layer's error, kept for GetDynamicError; the
    // call fails and the program goes on.
    int OpenDynamic(const CString& path);
    int GetMappingForWriteDn(int count);
    // Appends a record: prefixLength bytes of prefix, then the first
    // (record size - prefixLength) bytes of record. 1 on success, 0 on failure.
    // After a refused growth no record is added until the next OpenDynamic;
    // the file and the view keep the records written before.
    int AddDynamicRecord(const void* record, int prefixLength = 0, const void* prefix = nullptr);
    // The layer's error of the last refused claim or creation (0: none).
    DWORD GetDynamicError() const { return m_dwErrorDn; }

    BYTE* GetRecordPtr(int index, int subIndex = 0);
    int GetRecordsCount() const;
    int GetStaticRecordsCount() const { return m_iCountSt; }
    int GetDynamicRecordsCount() const { return m_iCountDn; }
    void SetFramePtr(BYTE* buffer, int stride);
    void ResetRecordLengthSt(int size) { m_iRecSizeSt = size; }
    void ResetRecordLengthDn(int size) { m_iRecSizeDn = size; }
    int GetRecordLengthSt() const { return m_iRecSizeSt; }
    int GetRecordLengthDn() const { return m_iRecSizeDn; }
    int GetHeaderWords() const { return m_iHeaderWords; }
    const CString& GetStaticPath() const { return m_strPathSt; }
    const CString& GetDynamicPath() const { return m_strPathDn; }

    // The mapping name: the file's name between the last backslash and the
    // last point, followed by suffix.
    static CString MappingName(const CString& path, const CString& suffix);

    BYTE* m_pMode = nullptr; // the mode byte of CGlobals: 1 live, 4 stored

protected:
    int m_iHeaderWords = 0;
    int m_iRecSizeSt = 0;
    int m_iRecSizeDn = 0;
    int m_iCountSt = 0;
    int m_iCountDn = 0;
    BYTE* m_pViewSt = nullptr;
    BYTE* m_pViewDn = nullptr;
    BYTE* m_pLive = nullptr;
    int m_iLiveStride = 0;
    CString m_strPathSt;
    CString m_strPathDn;

private:
    bool StaticRecordInFile(int index) const;
    DWORD m_dwLengthSt = 0;      // mapped length of the static file
    DWORD m_dwErrorDn = 0;       // the card refused the dynamic file
    bool m_bOwnsSt = true;       // false while the view is a copy's
    bool m_bOwnsDn = true;
};
