// What the acquisition-thread tests share to open the thread: the open
// record they start from, and the route that makes CommonFTDI open a thread
// object of the test (run on the test's own thread) in place of a new one.
#pragma once

#include "CommonFTDI.h"
#include "FTDIThread.h"

#include <memory>

namespace q5test {

// Both ports on, no sound time slot, no test signal; every message of the
// main program wanted.
inline std::unique_ptr<tagOpenFTDIStruct> NewOpenRecord(int kind) {
    auto open = std::make_unique<tagOpenFTDIStruct>();
    open->iReg = kind;
    open->bOk = 1;
    open->cd[0].usON = 1;
    open->cd[1].usON = 1;
    open->tcd.snd.sRcTS = 255;
    open->tcd.snd.cSignal = -1;
    CommonFTDI::GetAllMessFromFTDIProg(open->uMess);
    return open;
}

inline CFTDIThread* g_routedThread = nullptr;

// The next _OpenThreadM sets up `thread` instead of starting a thread.
inline void RouteOpenTo(CFTDIThread* thread) {
    g_routedThread = thread;
    CommonFTDI::ThreadOps ops;
    ops.create = [](tagOpenFTDIStruct& o) -> CWinThread* {
        g_routedThread->OpenSetup(o);
        return g_routedThread;
    };
    ops.finish = [](CWinThread* t, const tagOpenFTDIStruct& o) { static_cast<CFTDIThread*>(t)->FinishSetup(o); };
    ops.setCloseEvent = [](CWinThread* t, HANDLE e) { static_cast<CFTDIThread*>(t)->SetCloseEvent(e); };
    CommonFTDI::SetThreadOps(ops);
}

} // namespace q5test
