// CSpectrSgn: the voice-channel analysis store. It owns the frequency
// analysis object the voice-channel windows compute with and stores
// one-second snapshots of the channel in "SpectrSgn.dat" of the session,
// keeps the short speech-quality results of the session in "P862.dat" and
// turns an evaluation result into the line of text the windows show.
#pragma once

#include "MemoFile.h"
#include "PM_pesq.h"

#include <platform/base.h>
#include <platform/kernel.h>

#include <cstdint>

class CSpectrC;
struct tegE1VFCResult;

// Copies source over target, then deletes source: 0 done, 1 failed.
int CopyThenDeleteFile(LPCTSTR source, LPCTSTR target);
// The text read as a decimal number (leading blanks skipped, the longest
// valid prefix), 0.0 when it holds none.
double WideTextToDouble(LPCTSTR text);

#pragma pack(push, 1)
// One stored snapshot of the voice channel (16028 bytes).
struct tagSpectrSgnStruct {
    std::int32_t iNumber;     // 0: counted from 1
    SYSTEMTIME st;            // 4
    std::int32_t iSec;        // 20: second of the session
    std::int16_t sCAS;        // 24: ABCD bits, -1 unknown
    std::uint16_t usSetup;    // 26
    std::int16_t sSignal[8000]; // 28: one second of linear samples
};
#pragma pack(pop)
static_assert(sizeof(tagSpectrSgnStruct) == 16028);
static_assert(offsetof(tagSpectrSgnStruct, iSec) == 20);
static_assert(offsetof(tagSpectrSgnStruct, sSignal) == 28);

constexpr int SPECTRSGN_MEM_BASE = 7000;

class CSpectrSgn : public CMemoFile {
public:
    static constexpr int kRecordSize = int(sizeof(tagSpectrSgnStruct));

    CSpectrSgn() : CSpectrSgn(4096) {}
    explicit CSpectrSgn(int points);
    // The analysis object is owned: a copy would delete it twice.
    CSpectrSgn(const CSpectrSgn&) = delete;
    CSpectrSgn& operator=(const CSpectrSgn&) = delete;
    ~CSpectrSgn() override;

    void CloseStatic() override;
    void CloseDynamic() override;

    void InitCalc(short points, double refFreq, double refLevel);
    double* CalcSpectr(const short* samples);
    short GetResult(tegE1VFCResult& result, short kind);
    short GetSpectr(short band, double& step, double* out, short max);
    int GetMTTS(double* relResponse, double* toneSN);
    // The one-line text of an evaluation result of the given kind (1 noise,
    // 2 and 5 level and signal-to-noise, 3 frequency and level, 4 both
    // frequencies); empty for a negative kind.
    static void SignalStrParam(short kind, tegE1VFCResult result, CString& out);

    // Opens a stored session's snapshots and short results; a bad file
    // leaves nothing of it open.
    void LoadSavedSpectr(LPCTSTR folder);
#ifndef Q5_DESKTOP
    // The writing side of a live session; the desktop only reads.
    // Opens "SpectrSgn.dat" of the session folder (with its backslash) for appending.
    void InitSaving(LPCTSTR folder);
    // Appends the live record, numbered after the stored ones.
    void SaveSpectrSignal0();
    // Appends one short result (the first 64 bytes of a result head) to
    // "P862.dat" of the session; its snapshot number stays -1.
    void SaveSmallP862(const BYTE* shortResult);
    // The current snapshot count into the last short result.
    void SaveSmallP862RecordNumber();
#endif
    // Maps a stored session's "P862.dat"; only the whole records it holds
    // are counted.
    void Load862Saved(LPCTSTR folder);

    // Short results of the mode in force: the stored ones (mode 4), the
    // session's own (a live, odd mode), none otherwise.
    int GetRecords862Count();
    BYTE* Get862Buffer();
    tagP862_SHORTRESULT* GetRecord862(int index);

    tagSpectrSgnStruct* GetStruct(int index);
    short* GetSignal(int index);
    int GetTimeSec(int index);
    SYSTEMTIME GetSysTime(int index);
    short GetCAS(int index);
    int GetPoints() const { return m_iPoints; }
    const CString& GetFolder() const { return m_Folder; }

protected:
    // Maps "P862.dat" for count results; false when the card refused it
    // (reported as a storage failure, the kept results stay mapped).
    bool GetMappingForWrite862Storage(int count);
    void UnmapView862Storage();
    void UnmapView862SavedST();
    int GetRecords862Storage() const { return m_i862WriteCount; }
    int GetRecords862SavedST() const { return m_i862ReadCount; }
    tagP862_SHORTRESULT* GetRecord862Storage(int index);
    tagP862_SHORTRESULT* GetRecord862SavedST(int index);
    BYTE* Get862StorageBuffer() { return m_p862Write ? m_p862Write + 4 : nullptr; }
    BYTE* Get862SavedSTBuffer() { return m_p862Read ? m_p862Read + 4 : nullptr; }

private:
    CSpectrC* m_pSpectr = nullptr;
    std::int32_t m_iPoints;
    BYTE* m_p862Write = nullptr;
    BYTE* m_p862Read = nullptr;
    std::int32_t m_i862WriteCount = 0;
    std::int32_t m_i862ReadCount = 0;
    CString m_Folder;
    DWORD m_dw862WriteSize = 0; // bytes of the write view
};
