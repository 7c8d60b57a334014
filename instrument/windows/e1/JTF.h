// CJTF: the jitter transfer function run of one port and its record file
// "JTF.dat". The run steps the module's jitter generator over a frequency
// list, averages the jitter measured back on the port at each frequency and
// stores, per point, the frequency, the gain in dB and the generator
// amplitude. A stored session's file is opened for reading in the layout of
// its data version. The host drives it; the JTF window shows it.
#pragma once

#include "JTRun.h"

#include <platform/base.h>
#include <platform/winuser.h>

#include <cstddef>
#include <cstdint>

#ifndef WM_JT_DATA
#define WM_JT_DATA (WM_USER + 60)       // 1084: a JTF or MTJ run stepped or gathered a value
#endif
#ifndef WM_JT_FINISHED
#define WM_JT_FINISHED (WM_USER + 77)   // 1101: the last JTF point is done while recording
#endif
static_assert(WM_JT_DATA == 1084 && WM_JT_FINISHED == 1101);

class CGlobals;

#pragma pack(push, 1)
// One JTF point, the record of "JTF.dat".
struct tagDATA_JTF {
    std::uint32_t uFreq;  // 0: Hz
    double dGain;         // 4: dB, -99 when it cannot be formed
    std::uint32_t uUI;    // 12: generator amplitude, hundredths of UI
};
// The 12-byte header of the older layout (data version below 70).
struct tagJTFHeaderOld {
    std::uint32_t uSec;    // seconds from the session start to the end of the run
    std::uint32_t uCount;  // number of records
    std::int16_t sMarker;  // 0x7FFF
    std::int16_t sZero;
};
#pragma pack(pop)
static_assert(sizeof(tagDATA_JTF) == 16 && offsetof(tagDATA_JTF, dGain) == 4 && offsetof(tagDATA_JTF, uUI) == 12);
static_assert(sizeof(tagJTFHeaderOld) == 12 && offsetof(tagJTFHeaderOld, sMarker) == 8);

namespace jtf {
constexpr int kHeaderWords = 4;           // current layout: count, 16, seconds, 0
constexpr int kHeaderBytes = 16;
constexpr int kRecordBytes = 16;
constexpr std::uint8_t kCurrentLayoutVersion = 70;  // data versions from here use the current layout
constexpr double kNoGain = -99.0;
constexpr DWORD kSettleMs = 1500;
constexpr int kDefaultAddition = 10;
constexpr std::int16_t kOldMarker = 0x7FFF;

// The gain of a point: 20 log10(mean / amplitude), amplitude in hundredths of
// UI; -99 when the sum or the amplitude is not positive or the result is not
// finite.
double Gain(double sum, int count, std::uint32_t amplitude);
// The records of an older-layout image that may be shown: the header's count
// when it matches the length and carries the marker, and at most 39; else 0.
std::uint32_t OldLayoutCount(const BYTE* image, std::uint64_t length);
// The port letter's file name in a folder ("" or a folder with or without
// the closing backslash).
CString FileName(const CString& folder, int port);
} // namespace jtf

class CJTF : public CJTRun {
public:
    CJTF();
    // Copies share the record file's views (CMemoFile) and copy every member.
    CJTF(const CJTF& other) = default;
    CJTF& operator=(const CJTF& other) = default;
    ~CJTF() override;

    // ---- Lists ----------------------------------------------------------------
    static unsigned ArrayCount() { return jtlists::kCount; }
    static unsigned ArrayLength(unsigned list) { return jtlists::Length(list); }
    static const unsigned* ArrayIndex(unsigned list, unsigned& length) { return jtlists::Indexes(list, length); }
    static unsigned ArrayFreq(unsigned list, unsigned* out);
    static unsigned ArrayUI(unsigned list, unsigned* out);

    // ---- Accessors -------------------------------------------------------------
    unsigned JTFGetAllCurrentFreq(unsigned* out) const;
    unsigned JTFMaxPointCountDn() const;
    unsigned JTFPointCountDn() const;
    unsigned JTFPointCount() const;
    int JTFCanal() const;
    tagDATA_JTF* GetDATA_JTF() const;
    // The points of the last live run, kept after it ended (the live points
    // are gone then), so that its window can go on showing them.
    unsigned JTFFinishedCount() const { return m_uFinished; }
    const tagDATA_JTF* GetFinishedJTF() const { return m_uFinished ? m_Finished : nullptr; }

#ifndef Q5_DESKTOP
    // ---- The live run ------------------------------------------------------------
    void InitJTF(int port, unsigned list, unsigned first);
    void AddJTFData(double jitter, double frequency, int kind);
    void Stop();
    bool Running() const { return m_nCurrent >= 0; }
#endif

    // ---- A stored session ---------------------------------------------------------
    void LoadSavedJTF(CString& folder);

    std::uint8_t m_bDataVers = jtf::kCurrentLayoutVersion;

private:
#ifndef Q5_DESKTOP
    void SendJTFToFTDIThread();
    void SaveData();
#endif
    void CloseStored() override;
    void LoadOld(const CString& path) override;
    void LoadCurrent(const CString& path) override;
    // The stored points: in the read view, or read whole from an older file.
    tagDATA_JTF* Stored() const { return m_bOldStored ? const_cast<tagDATA_JTF*>(m_OldRecords) : m_pStored; }

    [[maybe_unused]] int m_nAddition = jtf::kDefaultAddition;
    [[maybe_unused]] int m_nCount = 0;
    [[maybe_unused]] double m_dSum = 0;
    [[maybe_unused]] unsigned m_uUI[jtlists::kMaxPoints]{};
    [[maybe_unused]] DWORD m_dwDeadline = 0;
    tagDATA_JTF* m_pLive = nullptr;
    tagDATA_JTF* m_pStored = nullptr;
    std::uint32_t* m_pHeader = nullptr;
    [[maybe_unused]] unsigned m_uMode = 0;
    // An older-layout file, read whole (it is at most 12 + 39 x 16 bytes).
    tagDATA_JTF m_OldRecords[jtlists::kMaxPoints]{};
    bool m_bOldStored = false;
    unsigned m_uStoredCount = 0;
    tagDATA_JTF m_Finished[jtlists::kMaxPoints]{};
    unsigned m_uFinished = 0;
};
