// CDataThread: the data thread of every E1 registration. Each second the
// acquisition thread posts it the two port records (WM_DATATHREAD_FRAME);
// the thread judges availability, accumulates minutes, 15-minute periods,
// hours, days and the session, writes the session files through its write
// mappings, keeps the live views of the data source current and posts
// WM_DATATHREAD_SECOND with the session second to the main window. Jitter
// values of a running jitter test (WM_DATATHREAD_MEASURES) go to the jitter
// file with every later second.
//
// Set-up by the main program, in this order (see BaseDataThread.h):
//   auto* t = static_cast<CDataThread*>(AfxBeginThread(RUNTIME_CLASS(CDataThread)));
//   t->SetDataSource(&mainSource);
//   t->InitData(channelUsage);
//   t->InitSaving(portMask, &toSave, timeVers, true);
//   then WM_FTDI_SET_DATATHREAD to the acquisition thread with t.
// Messages the thread takes (post them to t->m_nThreadID):
//   WM_DATATHREAD_FRAME    wParam: the acquisition thread's second (not used);
//                          lParam: 80 bytes, tagErrorsFrame of port A then
//                          port B, read at once and not freed.
//   WM_DATATHREAD_MEASURES lParam: a 96-byte block (a 32-bit word whose low
//                          16 bits are the port, doubles at bytes 8, 24, 32
//                          in unit intervals), read at once and not freed.
//   WM_DATATHREAD_DESTROY  ends the recording and the thread.
// Messages to the main window:
//   WM_DATATHREAD_SECOND (posted, wParam the session second just stored),
//   WM_FTDI_WARNING (sent, wParam 5) when a port's second numbers jumped
//                          (not in the MTJ registration, whose held seconds
//                          make them jump as planned),
//   WM_DATATHREAD_EXIT (posted) at the end, WM_LOG_LINE and WM_MESSAGE_BOX.
// WM_FTDI_WARNING waits for the main window: its thread must keep its
// message loop running while this thread lives.
#pragma once

#include "BaseDataThread.h"

#include "ArchiveFiles.h"

#include <memory>

class CE1SessionStats;
class CDataThreadSink;

// Jitter file record size and growth step in bytes.
constexpr std::uint32_t DT_JITTER_REC = 8;
constexpr std::uint32_t DT_JITTER_STEP = 8192;
// Session file record count published with its view.
constexpr UINT DT_FULL_VIEW_COUNT = 300;
// wParam of WM_FTDI_WARNING for a jump in a port's second numbers.
constexpr WPARAM DT_WARNING_SECOND_JUMP = 5;

class CDataThread : public CBaseDataThread {
    DECLARE_DYNCREATE(CDataThread)

protected:
    CDataThread();
    ~CDataThread() override;

public:
    void InitData(unsigned char usage) override;
    void InitSaving(unsigned portMask, const tagToSaveData* toSave, const tagTIME_VERS& timeVers,
                    bool createFiles) override;
    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void CreateTankForSave(int port);
    void GetDataFileNameJ(CString& out) const;
    void SetViewPointerS() override;
    bool CheckMemStorage(void* view, bool removeFolder) override;
    // One second: the records of port A and port B.
    void HandleFrameData(const tagErrorsFrame* twoFrames);
    void HandleMeasures(const BYTE* block);
    void EndOfSecFileS() override;
    void EndOfSaveFile(int port, int level) override;
    void EndOfSaveFiles() override;

private:
    friend class CDataThreadSink;
    // The session files as the statistics see them: views of the mappings,
    // grown on demand.
    BYTE* SinkRecords(int port, int level, std::uint32_t index, std::uint32_t count);
    BYTE* SinkJitter(std::uint32_t index, std::uint32_t count);
    BYTE* Scratch(std::size_t bytes);
    bool GrowJitter(std::uint32_t lastRecord);

    std::unique_ptr<CE1SessionStats> m_pStats;
    std::unique_ptr<CDataThreadSink> m_pSink;
    std::uint32_t m_uExpected[2] = {0, 0};  // next second number per port
    bool m_bNormal = true;                   // false in the delay registration
    // The MTJ registration: the acquisition thread holds the seconds while
    // the generator's jitter is set, so their numbers jump by design.
    bool m_bHeldSeconds = false;
    bool m_bFailed = false;                  // storage failed: nothing is written
    BYTE* m_pFullView[2] = {nullptr, nullptr};
    BYTE* m_pJitterView = nullptr;
    bool m_bJitterFile = false;  // the jitter file was made: it is cut at the end
    std::uint32_t m_uJitterMapped = 0;
    std::uint32_t m_uJitterRec = DT_JITTER_REC;
    std::uint32_t m_uJitterStep = DT_JITTER_STEP;
    tagJitterSecFrame m_Jitter;
    std::unique_ptr<BYTE[]> m_pScratch;  // where the records of an unsaved file go
    std::size_t m_uScratch = 0;

    DECLARE_MESSAGE_MAP()
};
