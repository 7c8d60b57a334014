// CSpectrSgn: the voice-channel analysis store. It owns the frequency
// analysis object the voice-channel windows compute with and stores
// one-second snapshots of the channel in "SpectrSgn.dat" of the session.
// The speech-quality results ("P862.dat") and their texts are not kept yet.
#pragma once

#include "MemoFile.h"

#include <platform/base.h>
#include <platform/kernel.h>

#include <cstdint>

class CSpectrC;
struct tegE1VFCResult;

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

    // Opens "SpectrSgn.dat" of the session folder (with its backslash) for appending.
    void InitSaving(LPCTSTR folder);
    // Appends the live record, numbered after the stored ones.
    void SaveSpectrSignal0();
    // Opens a stored session's snapshots; a bad file leaves nothing open.
    void LoadSavedSpectr(LPCTSTR folder);

    tagSpectrSgnStruct* GetStruct(int index);
    short* GetSignal(int index);
    int GetTimeSec(int index);
    SYSTEMTIME GetSysTime(int index);
    short GetCAS(int index);
    int GetPoints() const { return m_iPoints; }
    const CString& GetFolder() const { return m_Folder; }

private:
    CSpectrC* m_pSpectr = nullptr;
    std::int32_t m_iPoints;
    BYTE* m_p862Write = nullptr;
    BYTE* m_p862Read = nullptr;
    std::int32_t m_i862WriteCount = 0;
    std::int32_t m_i862ReadCount = 0;
    CString m_Folder;
};
