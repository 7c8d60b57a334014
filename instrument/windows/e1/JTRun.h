// CJTRun: what the two jitter tolerance runs (JTF and MTJ) share. The
// planned frequency list from a first index, the port, live or stored mode
// from the globals, the stored session's file of a port ("A…" or "B…" in the
// session folder), and on the instrument the generator's jitter set-up for a
// point, the run's end (seconds since the session start, the file cut to the
// measured points) and the restore of the impairments.
#pragma once

#include "CanalData.h"
#include "JTSetupRecord.h"
#include "MemoFile.h"

#include <platform/base.h>

#include <cstdint>

class CGlobals;

namespace jtrun {
// The port letter's file name in a folder ("" or a folder with or without
// the closing backslash): folder\AJTF.dat or folder\BJTF.dat for "JTF.dat".
CString FileName(const CString& folder, int port, const TCHAR* name);
} // namespace jtrun

class CJTRun : public CMemoFile {
public:
    CJTRun(int recordBytes, int headerWords) : CMemoFile(recordBytes, headerWords) {}
    CJTRun(const CJTRun& other) = default;
    CJTRun& operator=(const CJTRun& other) = default;

    int JTSecCountSt() const { return m_nSecSt; }

    CGlobals* m_pGlobals = nullptr;

protected:
    bool LiveMode() const;
    bool StoredMode() const;
    // The live port, the stored one, else 0.
    int Canal() const;
    // The planned frequencies from the first index, and their number.
    unsigned CurrentFreqs(unsigned* out) const;
    unsigned PlannedCount() const { return m_uFreqCount > m_uFirst ? m_uFreqCount - m_uFirst : 0; }
    // A stored session of the folder: port A's file, else port B's, read in
    // the older layout or the current one; the run's seconds go to the globals.
    void LoadSaved(const CString& folder, const TCHAR* name, bool oldLayout);
    virtual void CloseStored() = 0;
    virtual void LoadOld(const CString& path) = 0;
    virtual void LoadCurrent(const CString& path) = 0;

#ifndef Q5_DESKTOP
    // The port's generator set for jitter: the working port, the internal
    // clock, the jitter control's port, jitter on. The caller gives amplitude
    // and frequency.
    tagDistortionStructInn& TuneGenerator();
    // Seconds from the session start to now; 0 without a start.
    std::int64_t SecondsSinceStart() const;
    // Closes the live file; one of fewer points than planned is cut after
    // the measured ones.
    void CloseAndTrim(unsigned measured, unsigned headerBytes, unsigned recordBytes);
    // The saved impairments back and, with the module open, sent with the
    // given distortion word and both ports' insertions.
    void RestoreGenerator(WPARAM distortionWord);
    void SendBothInsertions() const;
    void SendToMain(UINT msg, WPARAM w = 0) const;

    tagDistortionStructInn m_SavedDist{};
#endif

    int m_nSecSt = 0;
    unsigned m_uFirst = 0;
    unsigned m_uFreq[jtlists::kMaxPoints]{};
    unsigned m_uFreqCount = 0;
    int m_nCanal = 0;
    int m_nCanalSt = 0;
    int m_nCurrent = -1;
};
