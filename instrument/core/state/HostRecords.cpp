/*
 * Puts the records a caller owns into their starting state and points the central state at them.
 * Only their addresses are stored, so the records must outlive the central state's use of them.
 */
#include "HostRecords.h"

#include "DataD.h"
#include "SpAnalog.h"
#include "VoiceStore.h"

#include <cstring>

void AttachHostRecords(CGlobals& g, const HostRecordRefs& r, const CString& card) {
    CDataD::SetDefGeneralReg(r.reg);
    // The clearing comes first, because it would wipe bCanals and the card set below.
    std::memset(&r.host, 0, sizeof r.host);
    r.host.bCanals = 3; // both ports with their own set-ups
    SetGeneralDataCard(r.host, card);
    g.m_pGeneralReg = &r.reg;
    g.m_pHostState = &r.host;
    g.m_pMeasStart = &r.measStart;
    g.m_pLiveStart = &r.liveStart;
    g.m_pStoredStart = &r.storedStart;
    g.m_pDistortionOut = &r.distortion;
    g.m_pJTSetup = &r.jtSetup;
    g.m_pIndicators = &r.indicators;
    g.m_pJitterControl = &r.jitter;
}

#ifndef Q5_DESKTOP
void MakeCentralStores(CGlobals& g, GeneralReg& reg, CSpectrSgn*& voice, CSpAnalog*& cable) {
    g.SetGeneralSetupData(&reg);
    g.GetCurrentVersion();
    g.m_pSpectrSgn = voice = new CSpectrSgn;
    g.m_pSpAnalog = cable = new CSpAnalog;
    cable->SetFFT(g.m_pFFT);
}
#endif
