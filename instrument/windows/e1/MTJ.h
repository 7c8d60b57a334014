// CMTJ: the maximum tolerable jitter run of one port and its record file
// "MTJ.dat". Here: the object with its members, the frequency lists (the same
// table as the JTF run's) and the accessors its window and the set-up dialog
// read. The run itself, its file layouts and its loader extend this class.
#pragma once

#include "CanalData.h"
#include "JTSetupRecord.h"
#include "MemoFile.h"

#include <cstddef>
#include <cstdint>

class CGlobals;
class CErrorsTank;

#pragma pack(push, 1)
// One MTJ point (both file layouts).
struct tagDATA_MTJ {
    std::uint32_t uFreq;  // 0: Hz
    std::int16_t sZero;   // 4
    std::int16_t sES;     // 6: errored seconds at the reported amplitude, 0x7FFF not evaluated
    std::uint32_t uStart; // 8: start amplitude, hundredths of UI
    std::uint32_t uMTJ;   // 12: tolerated amplitude, hundredths of UI
};
#pragma pack(pop)
static_assert(sizeof(tagDATA_MTJ) == 16 && offsetof(tagDATA_MTJ, sES) == 6 && offsetof(tagDATA_MTJ, uMTJ) == 12);

namespace mtj {
constexpr int kHeaderWords = 5;
constexpr int kRecordBytes = 16;
constexpr std::uint8_t kCurrentLayoutVersion = 70;
} // namespace mtj

class CMTJ : public CMemoFile {
public:
    CMTJ();
    // Copies share the record file's views (CMemoFile) and copy every member.
    CMTJ(const CMTJ& other) = default;
    CMTJ& operator=(const CMTJ& other) = default;
    ~CMTJ() override;

    static unsigned ArrayCount() { return jtlists::kCount; }
    static unsigned ArrayLength(unsigned list) { return jtlists::Length(list); }
    static const unsigned* ArrayIndex(unsigned list, unsigned& length) { return jtlists::Indexes(list, length); }
    static unsigned ArrayFreq(unsigned list, unsigned* out);

    short GetSpeedDn() const { return m_sSpeed; }
    int JTSecCountSt() const { return m_nSecSt; }
    unsigned MTJMaxPointCountDn() const { return m_uFreqCount > m_uFirst ? m_uFreqCount - m_uFirst : 0; }
    int MTJCanal() const;
    tagDATA_MTJ* GetDATA_MTJ() const;
    unsigned MTJPointCount() const;
    // Speed, error threshold and step seconds of a header.
    void GetMTJHeaderParam0(short& speed, short& errors, short& seconds) const;
    void GetMTJHeaderParam46(short& speed, short& errors, short& seconds) const;
    void GetMTJHeaderParamDn(short& speed, short& errors, short& seconds) const;
    void GetMTJHeaderParamSt(short& speed, short& errors, short& seconds) const;
    void GetMTJHeaderParam(short& speed, short& errors, short& seconds) const;

    std::uint8_t m_bDataVers = mtj::kCurrentLayoutVersion;
    CGlobals* m_pGlobals = nullptr;

protected:
    bool LiveMode() const;
    bool StoredMode() const;

    int m_nSecSt = 0;
    unsigned m_uFirst = 0;
    unsigned m_uFreq[jtlists::kMaxPoints]{};
    unsigned m_uMTJ[jtlists::kMaxPoints]{};
    short m_sSpeed = 0;
    CErrorsTank* m_pErrorsTank = nullptr;
    tagDistortionStructInn m_SavedDist{};
    tagInsertionPart m_SavedIns{};
    unsigned m_uFreqCount = 0;
    tagDATA_MTJ* m_pLive = nullptr;
    tagDATA_MTJ* m_pStored = nullptr;
    BYTE* m_pHeader = nullptr;
    DWORD m_dwDeadline = 0;
    int m_nCanal = 0;
    int m_nCanalSt = 0;
    unsigned m_uState[2]{};
    int m_nCurrent = -1;
    unsigned m_uAmp[5] = {10, 10, 0, 10, 0x8000};  // current, low bound, high bound, last passing, its ES
    int m_nErrLimit = 0;
    int m_nStepSec = 0;
    unsigned m_uStoredCount = 0;
};
