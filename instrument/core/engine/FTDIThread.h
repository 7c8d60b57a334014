// CFTDIThread: the acquisition thread, the only thread that talks to the
// measuring module. Its timer ticks ten times per measured second; each tick
// builds the outgoing exchange block, exchanges it with the module (or, in
// imitation, plays the module itself) and dispatches the incoming block:
// per-second frames of both ports into a ring of 64 slots and on to the E1
// data thread and the subscribed windows, payloads to the windows, the sound
// path and the jitter collector. Commands arrive as thread messages whose
// heap records the thread frees.
#pragma once

#include "CommonFTDI.h"
#include "E1Avail.h"
#include "ExchangeBlock.h"
#include "PowerFrame.h"

#include <platform/kernel.h>

#include <atomic>
#include <cstdint>

class CFTDIDevice;
class CFTDIImitation;
class CJitterCollector;
class CP862Session;
class CSoundThread;
struct tagImitationContext;

class CFTDIThread : public CWinThread {
    DECLARE_DYNCREATE(CFTDIThread)
public:
    static constexpr int kRingSlots = 64;
    static constexpr int kSlotBytes = 80;
    static constexpr UINT_PTR kTimerId = 0x7003;
    static constexpr DWORD kNoTick = 0x7FFFFFFF;
    static constexpr DWORD kStallMs = 8500;
    static constexpr int kPolls = 200;

    CFTDIThread();
    ~CFTDIThread() override;
    CFTDIThread(const CFTDIThread&) = delete;
    CFTDIThread& operator=(const CFTDIThread&) = delete;

    // The opening set-up, on the opener's thread before the thread runs.
    // Live, it opens the module and may clear open.bOk.
    void OpenSetup(tagOpenFTDIStruct& open);
    // The opener's last step before resuming: indicator control and the
    // cycle-data time slot.
    void FinishSetup(const tagOpenFTDIStruct& open);
    // The event set at the very end of the exit.
    void SetCloseEvent(HANDLE event) { m_hCloseEvent = event; }
    // Asks the jitter collector to dump its next buffer (any thread).
    void SetWriteJitterData();
    // A thread that was never resumed into its work: it runs its exit and
    // ends as soon as it is resumed.
    void Discard();

    BOOL InitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int ExitInstance() override;

    // The ring slot of a second: second modulo 64, for any second.
    static int SlotOf(std::int32_t second);

    // State, for the host and tests (read on the thread or after it ended).
    bool IsImitation() const { return m_iMode == 2; }
    bool IsStopping() const { return m_bStopping; }
    std::int32_t GetCurrentSecond() const { return m_iSecond; }
    std::int32_t GetTicks() const { return m_iTick; }
    DWORD GetPeriod() const { return m_uPeriod; }
    const BYTE* GetSlot(int slot) const { return m_pRing ? m_pRing + slot * kSlotBytes : nullptr; }
    const tagExchangeBlock* GetOutgoing() const { return m_pOut; }
    const tagExchangeBlock* GetIncoming() const { return m_pIn; }
    const tagExchangeSetup& GetSetup() const { return m_Setup; }
    const CExchangeRequests& GetRequests() const { return m_Requests; }
    CFTDIDevice* GetDevice() const { return m_pDevice; }
    CJitterCollector* GetJitterCollector() const { return m_pJitter; }
    CP862Session* GetP862Session() const { return m_pP862; }
    CFTDIImitation* GetImitation() const { return m_pImit; }
    CWinThread* GetDataThread() const { return m_pDataThread; }
    bool IsSoundAllowed() const { return m_bSoundAllowed; }
    bool HasSoundThread() const { return m_pSound != nullptr; }
    CSoundThread* GetSoundThread() const { return m_pSound; }
    bool IsExchangeEnabled() const { return m_bExchange; }
    BYTE GetJitterGate() const { return m_bJitterGate; }
    BYTE GetP862State() const { return m_bP862State; }
    int GetImpairmentMode() const { return m_iImpairment; }
    DWORD GetPauseLength() const { return m_uPauseLength; }
    bool IsPauseRunning() const { return m_bPauseRunning; }
    DWORD GetMonitorMask() const { return m_uMonitorMask; }
    int GetMonitorForce() const { return m_iMonitorForce; }
    UINT_PTR GetTimerId() const { return m_uTimerId; }
    bool IsTimerRunning() const { return m_uTimerId != 0; }

protected:
    // Ends the calling thread; the object is deleted (exit code 5).
    virtual void EndThread(UINT code);

private:
    // ---- Tick and exchange -------------------------------------------------
    void OnTick();
    void Exchange();
    // Polls the status until the block is ready; false ends the exchange
    // for good (warning posted, timer killed).
    bool WaitReady();
    bool PowerPresent();
    void Dispatch();
    void StoreFrames();
    void PostSecond(BYTE* slot);
    void MonitorFrames();
    void PowerFrame();
    void JitterChunk();
    void Payload();
    void CorrectPeriod();
    // Posts a result to the windows, the owner's pause left to LetOwnerRead.
    void PostAll(UINT message, WPARAM wParam, LPARAM lParam = 0, DWORD size = 0);
    // Before posted buffers change: waits for what is left of the owner's pause.
    void LetOwnerRead();
    bool PauseOver() const;
    bool InUse(int channel) const { return m_Setup.cd[channel].usON != 0; }
    bool IsCableKind() const { return m_Setup.iReg >= 6 && m_Setup.iReg <= 10; }
    bool IsCalibration() const { return m_iFirmware == 1; }
    void CreateJitterCollector();
    static void SetSharePowerStateCallback(int state);

    // ---- Commands -----------------------------------------------------------
    // True when the message was one of the thread's own (its record freed).
    bool HandleCommand(MSG* pMsg);
    void OnDestroy();
    void PostToAllParentsStopped();
    void TakeCanalData(int channel, const tagCanalData& in);
    static void NormaliseInsertion(tagInsertionPart& ins);
    void OnCanalData(const BYTE* record);
    void OnChannelRecords(UINT message, WPARAM flags, const BYTE* record);
    void OnCycleControl(WPARAM flags, const BYTE* record);
    void OnSendErrors(WPARAM flags, const BYTE* record);
    void OnJitterControl(const BYTE* record);
    void OnDistortion(WPARAM wParam, const BYTE* record);
    void OnAdcControl(WPARAM wParam, const BYTE* record);
    void OnP862Send(WPARAM wParam, const BYTE* record);
    void PrepareP862(BYTE fullHandling);
    void SetJitterPortMode();

    // ---- Sound path ---------------------------------------------------------
    void StartSoundPath();
    void ChangeSoundSetup(const tagInitSoundStruct& snd);
    // The 8000 A-law bytes to send this tick, or null.
    const BYTE* ChooseAudio();
    void ReceivedAudio();
    void OnSoundIn(LPARAM buffer);
    void OnSoundOut(LPARAM buffer);
    void FreeDecoded();

    // ---- Imitation (the module's part played by the thread) ----------------
    void ImitOpen();
    void ImitSetupTaken();
    void ImitBuild();
    void ImitReceive();
    void ImitSendErrors(WPARAM flags);
    void ImitAdcControl();
    void ImitJitterControl();
    void ImitSoundChanged();
    void ImitChooseSoundChannel();
    void ImitExit();
    tagImitationContext ImitContext();

    // Links and owned parts.
    CWinThread* m_pDataThread = nullptr;
    CFTDIDevice* m_pDevice = nullptr;
    BYTE* m_pRing = nullptr;
    CCriticalSection* m_pOpenerLock = nullptr;
    tagJitterResult* m_pJitterArea = nullptr;
    void* m_pP862Area = nullptr;
    CJitterCollector* m_pJitter = nullptr;
    CP862Session* m_pP862 = nullptr;
    CSoundThread* m_pSound = nullptr;
    CFTDIImitation* m_pImit = nullptr;
    CE1Avail* m_pPowerWindow = nullptr;
    HANDLE m_hExchangeFile = INVALID_HANDLE_VALUE;
    HANDLE m_hCloseEvent = nullptr;

    // Blocks and set-up.
    tagExchangeBlock* m_pIn = nullptr;
    tagExchangeBlock* m_pOut = nullptr;
    tagExchangeSetup m_Setup{};
    CExchangeRequests m_Requests;
    CExchangeInCheck m_SeqCheck;
    BYTE m_bCharge = 1;

    // Modes.
    int m_iMode = 0;        // 1 live, 2 imitation
    int m_iFirmware = 0;    // 0 normal, 1 calibration, 2 test
    bool m_bStopping = false;
    bool m_bExchange = false;
    bool m_bDiscarded = false;
    bool m_bStalled = false;
    // Set from the opener's thread, handed to the collector on this one.
    std::atomic<bool> m_bWriteJitter{false};

    // Counters of the road.
    std::uint32_t m_uLastSeq = 0;
    std::uint32_t m_uLastCounter = 0;
    std::int32_t m_iTick = 0;
    std::int32_t m_iSecond = 0;
    bool m_bPending[2] = {};

    // Timer.
    UINT_PTR m_uTimerId = 0;
    DWORD m_uPeriod = 1000;
    DWORD m_uLastTick = kNoTick;

    // Results kept for the windows; the owner may read them until then.
    ULONGLONG m_uOwnerReadsUntil = 0;
    bool m_bOwnerReads = false;
    tagPowerFrame m_LastPower{};
    // The frames posted to the owner, one slot each, reused after kPowerSlots.
    static constexpr unsigned kPowerSlots = 256;
    tagPowerFrame m_PowerPosted[kPowerSlots]{};
    unsigned m_uPowerSlot = 0;
    bool m_bPowerReported = false;
    BYTE m_bData80[80] = {};
    BYTE* m_pPulse = nullptr;
    DWORD m_uPulseSize = 4096;
    BYTE* m_pPrevMonitor = nullptr;
    int m_iMonitorForce = 1;
    DWORD m_uMonitorMask = 1;

    // Jitter and impairments.
    BYTE m_bJitterGate = 0;
    int m_iImpairment = 0;
    DWORD m_uPauseStart = 0;
    DWORD m_uPauseLength = 0;
    bool m_bPauseRunning = false;

    // P.862.
    BYTE m_bP862State = 0;
    CCriticalSection m_P862Lock;
    int m_iRefIndex = 0;
    DWORD m_uRefRequest = 0;
    bool m_bRefRequest = false;

    // Sound path.
    bool m_bSoundAllowed = true;
    BYTE* m_pCapture[2] = {};
    std::uint8_t m_bCaptureBusy[2] = {};
    std::uint32_t m_uCaptured = 0;
    std::int32_t m_iLastCaptured = -1;
    bool m_bPlayBusy[3] = {};
    std::uint32_t m_uPlayed = 0;
    std::int16_t* m_pDecoded = nullptr;
};
