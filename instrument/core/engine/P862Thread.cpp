/*
 * Loads the scoring engine into a message-pumping thread, scores one exchange block per start
 * message and publishes the result record. The three engine entry points live as atomics in the
 * shared CP862Work: LoadEngine sets them, and UnloadEngine clears them before it frees the
 * library, so Score and Abort test them before use. Score runs inside message handling and blocks
 * the thread until the engine returns, so a stop has to come through Abort or the shared flags
 * rather than as a message.
 */
#include "P862Thread.h"

#include "CL.h"
#include "DataD.h"
#include "EngineMessages.h"

#include <cstring>
#include <vector>

IMPLEMENT_DYNCREATE(CP862Thread, CWinThread)

namespace {
constexpr DWORD kStepMs = 50;
}

CP862Thread::~CP862Thread() { UnloadEngine(); }

// Returns TRUE even when the engine did not load: the thread must keep running so that Score can
// answer each start message with state 7.
BOOL CP862Thread::InitInstance() {
    LoadEngine();
    return TRUE;
}

void CP862Thread::LoadEngine() {
    if (m_hLib || !m_pWork)
        return;
    CP862Work& w = *m_pWork;
    m_hLib = ::LoadLibrary(w.library);
    const char16_t* problem = nullptr;
    if (!m_hLib) {
        problem = u"Cannot LOAD PESQ LIBRARY for P862";
    } else {
        auto start = reinterpret_cast<HalbrikStartFn>(::GetProcAddress(m_hLib, kHalbrikStartName));
        auto states = reinterpret_cast<HalbrikStatesFn>(::GetProcAddress(m_hLib, kHalbrikStatesName));
        auto exits = reinterpret_cast<HalbrikExitFn>(::GetProcAddress(m_hLib, kHalbrikExitName));
        if (!start)
            problem = u"Cannot get StartPesq";
        else if (!states)
            problem = u"Cannot get GetStatesPesq";
        else if (!exits)
            problem = u"Cannot get SetExitPesq";
        // A library that lacks one of the three functions publishes none of them.
        if (!problem) {
            w.start = start;
            w.states = states;
            w.exits = exits;
        }
    }
    if (problem) {
        CDataD::PMMessBox(problem, MB_ICONSTOP);
        UnloadEngine();
    }
}

void CP862Thread::UnloadEngine() {
    if (m_pWork) {
        m_pWork->start = nullptr;
        m_pWork->states = nullptr;
        m_pWork->exits = nullptr;
    }
    if (m_hLib)
        ::FreeLibrary(m_hLib);
    // A null handle makes a repeated call harmless; both ExitInstance and the destructor come
    // here.
    m_hLib = nullptr;
}

BOOL CP862Thread::PreTranslateMessage(MSG* pMsg) {
    if (m_pWork && pMsg->message == WM_P862_START && pMsg->wParam == 1) {
        Score(*m_pWork);
        return TRUE;
    }
    if (pMsg->message == WM_BASE_DESTROY) {
        if (m_pWork && m_pWork->threadStop)
            return TRUE;
        if (m_pWork)
            m_pWork->threadStop = true;
        // AfxEndThread does not call ExitInstance, so the engine is released here first.
        ExitInstance();
        AfxEndThread(0, TRUE);
        return TRUE;
    }
    return CWinThread::PreTranslateMessage(pMsg);
}

int CP862Thread::ExitInstance() {
    UnloadEngine();
    return CWinThread::ExitInstance();
}

void CP862Thread::Abort(CP862Work& w) {
    if (HalbrikExitFn exits = w.exits.load(); exits && w.evaluating) {
        w.abortRequested = true;
        // Only asks the engine to stop; Score posts state 7 and clears abortRequested once start()
        // has returned.
        exits(1);
        return;
    }
    w.sink->ToWindows(WM_FTDI_P862_PROGRESS, 7, 0, 0);
    ::Sleep(kStepMs);
    w.abortRequested = false;
}

void CP862Thread::Score(CP862Work& w) {
    if (w.stopping || w.threadStop) {
        w.evaluation = false;
        return;
    }
    tagP862_DLL_INFO* block = w.block;
    if (!block)
        return;
    HalbrikStartFn start = w.start.load();
    if (!start) {
        // No engine: nobody waits for a result that cannot come, and the
        // collection starts again.
        w.evaluation = false;
        w.sink->ToWindows(WM_FTDI_P862_PROGRESS, 7, 0, 0);
        w.sink->ToAcquisition(WM_FTDI_P862_STATE, 0, 1);
        w.sink->ToAcquisition(WM_FTDI_P862_SEND, WPARAM(-1), 0);
        return;
    }
    w.evaluating = true;
    start(block);
    w.evaluating = false;
    if (w.abortRequested) {
        w.sink->ToWindows(WM_FTDI_P862_PROGRESS, 7, 0, 0);
        w.abortRequested = false;
        return;
    }
    if (w.stopping || w.threadStop)
        return;
    w.sink->ToAcquisition(WM_FTDI_P862_STATE, 0, 1);
    ::Sleep(kStepMs);

    // The record is built apart and copied into the owner's buffer under its lock.
    std::vector<BYTE> record(static_cast<size_t>(CPM_pesq::P862BufSize()));
    const int size = CPM_pesq::BuildResult(block, w.markers.cStart, w.markers.cEnd, record.data(),
                                           CPM_pesq::P862BufSize());
    if (size < 0) // a record too large for the buffer: the scoring just ends
        return;
    if (size == 0) {
        w.sink->ToAcquisition(WM_FTDI_P862_SEND, WPARAM(-1), 0);
        return;
    }
    w.sink->ToWindows(WM_FTDI_P862_PROGRESS, 0, 100, 0);
    const auto* r = reinterpret_cast<const tagP862_RESULT*>(record.data());
    if (!w.fullHandling)
        return;
    // Both scores must lie strictly between 0 and 10; exactly 0 or 10 is refused.
    if (!(r->fLQ > 0 && r->fLQ < 10 && r->fMOS > 0 && r->fMOS < 10)) {
        w.sink->ToAcquisition(WM_FTDI_P862_SEND, WPARAM(-1), 0);
        return;
    }
    // stopping is read again under guard because the session may have begun to end during the
    // scoring or the sleep.
    std::unique_lock guard(w.guard);
    if (w.stopping || !w.result)
        return;
    if (w.lock)
        w.lock->Lock();
    std::memcpy(w.result, record.data(), size_t(CPM_pesq::P862BufSize()));
    // Passes the owner's buffer, since the local record dies with this call; size counts only the
    // bytes in use.
    w.sink->ToWindows(WM_FTDI_P862_PROGRESS, 1, reinterpret_cast<LPARAM>(w.result), DWORD(size));
    if (w.lock)
        w.lock->Unlock();
    guard.unlock();
    ::Sleep(kStepMs);
}
