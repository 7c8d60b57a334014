// The registry's link to the acquisition thread class: how it is started,
// finished, told to end and discarded.
#include "CommonFTDI.h"

#include "FTDIThread.h"

namespace {

CWinThread* CreateThread(tagOpenFTDIStruct& open) {
    auto* thread =
        static_cast<CFTDIThread*>(AfxBeginThread(RUNTIME_CLASS(CFTDIThread), 3, 0, CREATE_SUSPENDED));
    if (!thread)
        return nullptr;
    // Runs on the opener's thread while the new one is still suspended, so the set-up is complete
    // before the message loop can start. The thread is returned whether or not the module opened;
    // open.bOk tells the caller which.
    thread->OpenSetup(open);
    return thread;
}

// The cast is unchecked, here and in the functions below, so only a thread made by CreateThread
// may be passed.
void Finish(CWinThread* thread, const tagOpenFTDIStruct& open) {
    static_cast<CFTDIThread*>(thread)->FinishSetup(open);
}

void SetCloseEvent(CWinThread* thread, HANDLE event) {
    static_cast<CFTDIThread*>(thread)->SetCloseEvent(event);
}

void SetWriteJitter(CWinThread* thread) {
    static_cast<CFTDIThread*>(thread)->SetWriteJitterData();
}

void Discard(CWinThread* thread) {
    static_cast<CFTDIThread*>(thread)->Discard();
}

} // namespace

CommonFTDI::ThreadOps CommonFTDI::DefaultThreadOps() {
    ThreadOps ops;
    ops.create = &CreateThread;
    ops.finish = &Finish;
    ops.setCloseEvent = &SetCloseEvent;
    ops.setWriteJitter = &SetWriteJitter;
    ops.discard = &Discard;
    return ops;
}
