// A central state object as the host leaves it before the first window:
// data source, general settings record and host state record in place.
#pragma once

#include "Globals.h"
#include "MainSource.h"
#include "StopFrame.h"

#include <platform/kernel.h>
#include <platform/testing.h>

struct GlobalsHost {
    q5::test::TempRoots roots;
    q5::test::MessageBoxRecorder boxes;
    CMainSource source;
    GeneralReg reg{};
    tagHostState host{};
    SYSTEMTIME measStart{}, liveStart{}, storedStart{};
    CGlobals g{&source};

    GlobalsHost() {
        g.m_pGeneralReg = &reg;
        g.m_pHostState = &host;
        g.m_pMeasStart = &measStart;
        g.m_pLiveStart = &liveStart;
        g.m_pStoredStart = &storedStart;
        source.m_pMode = &g.m_Mode;
        host.bCanals = 3;
        host.usCycleCanal = 1;
    }
    void Kind(BYTE k) { reg.bRegKind = k; }
    void PortsOn(bool a, bool b) {
        source.m_CanalData[0].usON = a;
        source.m_CanalData[1].usON = b;
    }
};
