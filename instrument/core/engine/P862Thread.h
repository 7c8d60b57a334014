// CP862Thread: the speech-quality evaluation thread. It loads the engine
// Halbrik, runs the scoring of the exchange block the session prepared and
// turns the engine's output into the result record it posts.
#pragma once

#include "P862Session.h"

#include <platform/kernel.h>

#include <memory>

class CP862Thread : public CWinThread {
    DECLARE_DYNCREATE(CP862Thread)
public:
    // Below normal, as the scoring may take seconds.
    static constexpr int kPriority = 4;

    CP862Thread() = default;
    ~CP862Thread() override;

    // Before the thread is resumed.
    void SetWork(std::shared_ptr<CP862Work> work) { m_pWork = std::move(work); }

    BOOL InitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int ExitInstance() override;

    // Stops a running scoring (the thread then posts state 7), or posts
    // state 7 at once when nothing runs.
    static void Abort(CP862Work& work);

    // The scoring of the block in the work; runs on the calling thread.
    static void Score(CP862Work& work);

private:
    void LoadEngine();
    void UnloadEngine();

    std::shared_ptr<CP862Work> m_pWork;
    HMODULE m_hLib = nullptr;
};
