// The records the main program owns and hands to the central state by
// pointer, and its start of them: the stand-in and the widget tests start
// the central state the same way.
#pragma once

#include "Globals.h"

struct HostRecordRefs {
    GeneralReg& reg;
    tagGeneralData& host;
    SYSTEMTIME& measStart;
    SYSTEMTIME& liveStart;
    SYSTEMTIME& storedStart;
    tagDistortionStructOut& distortion;
    tagJTSetup& jtSetup;
    tagIndicatorsControl& indicators;
    tagJitterControl& jitter;
};

// The default general set-up, a host state with both ports on their own
// set-ups and `card` as the storage card, and the central state's pointers
// set to the records.
void AttachHostRecords(CGlobals& g, const HostRecordRefs& r, const CString& card);

#ifndef Q5_DESKTOP
// The central state takes the general set-up `reg` and its version, and gets
// its two spectrum stores, the voice channel's and the cable's (with the
// central FFT); the caller owns them and deletes them at its end. Only the
// instrument computes spectra: the desktop's central state has no FFT.
void MakeCentralStores(CGlobals& g, GeneralReg& reg, CSpectrSgn*& voice, CSpAnalog*& cable);
#endif
