// CMTJ: the maximum tolerable jitter run of one port and its record file
// "MTJ.dat". Here: the object with its members, the frequency lists (the same
// table as the JTF run's) and the accessors its window and the set-up dialog
// read. The run itself, its file layouts and its loader extend this class.
#pragma once

#include "JTRun.h"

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

#ifndef WM_JITTER_STEP
#define WM_JITTER_STEP (WM_USER + 60)   // 1084: the MTJ run commanded a new amplitude
#endif
#ifndef WM_MTJ_FINISHED
#define WM_MTJ_FINISHED (WM_USER + 77)  // 1101: wParam 0 all points done while saving, 1 loss of signal
#endif

namespace mtj {
constexpr int kHeaderWords = 5;
constexpr int kRecordBytes = 16;
constexpr int kHeaderBytes = 4 * kHeaderWords;
constexpr int kOldHeaderBytes = 16;
constexpr std::uint8_t kCurrentLayoutVersion = 70;
constexpr std::int16_t kNotEvaluated = 0x7FFF;
constexpr std::int16_t kOldMarker = 0x7FFF;
constexpr unsigned kLowBound = 10;       // 0.10 UI, where every search may end
constexpr unsigned kNoPassES = 0x8000;   // no amplitude of the point passed yet
constexpr UINT kLossCommand = 1199;      // WM_COMMAND to the main window on loss of signal

// "<folder>\AMTJ.dat" or "<folder>\BMTJ.dat".
CString FileName(const CString& folder, int port);
// Records of an older ("0" layout) file image: the header's count when it
// matches the length, the marker word is in place and there are at most 39;
// else 0.
unsigned OldLayoutCount(const BYTE* image, std::uint64_t length);
// The next amplitude of a search step from current within [low, high]; the
// bounds move. up: the current amplitude passed.
unsigned NextAmplitude(unsigned current, unsigned& low, unsigned& high, bool up);
} // namespace mtj

class CMTJ : public CJTRun {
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
    static unsigned ArrayUI(unsigned list, unsigned* out, bool maskAmplitudes);
    unsigned MTJGetAllCurrentFreq(unsigned* out) const;

    // A stored session of the folder: port A's file, else port B's.
    void LoadSavedMTJ(CString& folder);
#ifndef Q5_DESKTOP
    void InitMTJ(int port, const tagJTSetup* setup);
    void AddErrorsData();
    void Stop();
    bool Running() const { return m_nCurrent >= 0; }
    unsigned MTJFinishedCountDn() const;
#endif

    short GetSpeedDn() const { return m_sSpeed; }
    unsigned MTJMaxPointCountDn() const { return PlannedCount(); }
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

protected:
    void CloseStored() override;
    void LoadOld(const CString& path) override;
    void LoadCurrent(const CString& path) override;
    const BYTE* StoredHeader() const;
#ifndef Q5_DESKTOP
    // Seconds since the tanks were restarted and the errored seconds
    // (negative: loss of signal) of the measured port.
    virtual void ReadErrors(int& seconds, int& errored) const;
    // Converts the live impairment set-up for the generator; the amplitude
    // read back afterwards is the one the generator gives.
    virtual void ConvertSetup();
    void GoToNextPoint();
    bool GoToNextToleranceUI(bool up);
    void SendToFTDIThread(bool first);
    void SaveData();
    void FinishPoint(bool passed, unsigned errored);
    void NextPoint();
#endif

    bool m_bOldStored = false;
    BYTE m_OldImage[mtj::kOldHeaderBytes + jtlists::kMaxPoints * mtj::kRecordBytes]{};

    unsigned m_uMTJ[jtlists::kMaxPoints]{};
    short m_sSpeed = 0;
    CErrorsTank* m_pErrorsTank = nullptr;
    tagInsertionPart m_SavedIns{};
    tagDATA_MTJ* m_pLive = nullptr;
    tagDATA_MTJ* m_pStored = nullptr;
    BYTE* m_pHeader = nullptr;
    DWORD m_dwDeadline = 0;
    // Commanded and not yet settled: the seconds counted so far may still
    // hold the previous amplitude.
    bool m_bSettling = false;
    unsigned m_uState[2]{};
    unsigned m_uAmp[5] = {10, 10, 0, 10, 0x8000};  // current, low bound, high bound, last passing, its ES
    int m_nErrLimit = 0;
    int m_nStepSec = 0;
    unsigned m_uStoredCount = 0;
};
