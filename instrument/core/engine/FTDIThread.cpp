/*
 * Runs the timed exchange of blocks with the measuring module, or with its imitation for
 * registration kind 11. OpenSetup takes the set-ups and enables the exchange; a thread timer then
 * drives OnTick, which sends one outgoing block, gets one incoming block and hands it to Dispatch.
 * Dispatch follows the sequence and the current second and splits the block into error frames,
 * monitor, power, jitter and payload parts for the windows, the data thread and the jitter
 * collector. Several posts carry pointers into this thread's own buffers, so LetOwnerRead has to
 * run before these are rewritten or freed. ExitInstance stops the helper objects before it
 * releases the buffers and the device.
 */
#include "FTDIThread.h"

#include "Address.h"
#include "CL.h"
#include "CommonD.h"
#include "DataD.h"
#include "E1Data.h"
#include "FTDIDevice.h"
#include "FTDIImitation.h"
#include "JitterCollector.h"
#include "LF.h"
#include "PowerFrame.h"
#include "P862Session.h"
#include "PowerShare.h"
#include "SoundThread.h"

#include <cstring>
#include <new>

namespace {

constexpr BYTE kSource = 15;
constexpr short kEventLostFrame = 1001;
constexpr short kEventNotReady = 1013;
constexpr short kEventSequence = 1017;
constexpr short kEventGap = 1036;

// Each allocation passes its own code to CL::_CHECK_MEM together with the pointer, so a failed one
// can be told from the others.
constexpr int kMemDevice = 58001;
constexpr int kMemIncoming = 58002;
constexpr int kMemOutgoing = 58003;
constexpr int kMemPowerWindow = 58005;
constexpr int kMemMonitor = 58008;
constexpr int kMemCollector = 58009;
constexpr int kMemPulse = 58101;

// Milliseconds per ten ticks, live and in imitation: the imitation counts a
// second every ten ticks, so one session second is one second of the clock
// (shorter imitation ticks made the seconds run fast).
constexpr DWORD kPeriod = 1000;
constexpr DWORD kGapLogMs = 1000;
constexpr int kPowerWindow = 30;
// A frame's uBits holds this value in registration kind 1 when there is no delay to convert;
// PostSecond then writes 0x7FFFFFFF to both result fields.
constexpr std::uint32_t kNoDelay = 0xFFFFFFFF;
constexpr double kE1Clock = 2048000.0;

// These go out as the wParam of WM_FTDI_WARNING. PowerFrame sends the codes of FirstBlockWarnings
// by the same message, so a new value must not clash with those.
enum : WPARAM {
    kWarnNotReady = 1,
    kWarnStatus = 2,
    kWarnStalled = 6,
};

// The frame ring. A data thread may still hold a slot from its queue when
// the acquisition thread has ended, so the ring outlives every thread
// object: it is zeroed at each opening and never freed.
BYTE g_ring[CFTDIThread::kRingSlots * CFTDIThread::kSlotBytes];

// Copies byte by byte, so the offset needs no alignment and the source may be of another type.
// Nothing checks the bounds: offset plus the size of T must lie inside the object.
template <class T> T ReadAt(const void* p, std::size_t offset) {
    T v{};
    std::memcpy(&v, static_cast<const BYTE*>(p) + offset, sizeof v);
    return v;
}

// The size of T decides how many bytes change, so callers name it: WriteAt<std::uint16_t>(p, 14,
// 0) writes two bytes, while a deduced int would write four.
template <class T> void WriteAt(void* p, std::size_t offset, T value) {
    std::memcpy(static_cast<BYTE*>(p) + offset, &value, sizeof value);
}

} // namespace

IMPLEMENT_DYNCREATE(CFTDIThread, CWinThread)

// ---- Construction ---------------------------------------------------------------

CFTDIThread::CFTDIThread() {
    m_pDevice = new (std::nothrow) CFTDIDevice();
    CL::_CHECK_MEM(m_pDevice, kMemDevice);
    m_pIn = new (std::nothrow) tagExchangeBlock;
    CL::_CHECK_MEM(m_pIn, kMemIncoming);
    m_pOut = new (std::nothrow) tagExchangeBlock;
    CL::_CHECK_MEM(m_pOut, kMemOutgoing);
    std::memset(m_pIn->bytes, 0, sizeof m_pIn->bytes);
    std::memset(m_pOut->bytes, 0, sizeof m_pOut->bytes);

    // Opened for the module's use and never written: it marks the instrument
    // folder as one that holds a running link.
    const CString exchange = CAddress::KORVANE_FOLDER() + _T("\\EXCHANGE.dat");
    CL::MyCreateDirectory(exchange);
    // OPEN_ALWAYS takes an existing file or creates it. A failure is tolerated: the handle is then
    // INVALID_HANDLE_VALUE, which is tested before each close.
    m_hExchangeFile = CreateFile(exchange, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);

    m_pPowerWindow = new (std::nothrow) CE1Avail(kPowerWindow);
    CL::_CHECK_MEM(m_pPowerWindow, kMemPowerWindow);
    m_pPulse = new (std::nothrow) BYTE[m_uPulseSize];
    CL::_CHECK_MEM(m_pPulse, kMemPulse);
    std::memset(m_pPulse, 0, m_uPulseSize);

    const CString ini = CDataD::thDEF_INI_FILENAME(0);
    if (CL::FileExists(ini)) {
        const CString none;
        CString value;
        CL::ReadFileString("SoundReleaseOff", &ini, &none, value, true);
        // The value starts after the equals sign; blanks before it are layout.
        value.TrimLeft(u" \t");
        // Only a value that begins with Y or y turns the sound off; a missing file or an empty
        // value leaves the flag at its default.
        if (!value.IsEmpty() && (value[0] == u'Y' || value[0] == u'y'))
            m_bSoundAllowed = false;
    }
}

CFTDIThread::~CFTDIThread() {
    // Normally freed by ExitInstance; a thread object that never ran frees here.
    delete m_pJitter;
    delete m_pP862;
    ImitExit();
    // After ExitInstance these pointers are null, so the deletes do nothing and no block is freed
    // twice.
    delete m_pDevice;
    delete m_pIn;
    delete m_pOut;
    delete m_pPowerWindow;
    delete[] m_pPulse;
    delete[] m_pPrevMonitor;
    delete[] m_pCapture[0];
    delete[] m_pCapture[1];
    delete[] m_pDecoded;
    if (m_hExchangeFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hExchangeFile);
}

// The C++ remainder takes the sign of the dividend, hence the correction. In a ring of 8 slots,
// for example, second 10 gives slot 2, and second -1 gives remainder -1 and so slot 7.
int CFTDIThread::SlotOf(std::int32_t second) {
    // Computed in the remainder's own range, so that no second, however
    // negative, leaves the ring.
    const int r = int(second % kRingSlots);
    return r < 0 ? r + kRingSlots : r;
}

// ---- Opening ------------------------------------------------------------------------

void CFTDIThread::OpenSetup(tagOpenFTDIStruct& open) {
    m_Setup.iReg = open.iReg;
    m_iMode = open.iReg == 11 ? 2 : 1;
    m_pJitterArea = open.pJitter;
    m_pP862Area = open.pP862Result;
    m_pOpenerLock = open.pLock;
    if (IsImitation())
        ImitOpen();

    m_iFirmware = open.bFirmware;
    m_pDevice->SetFirmwareKind(m_iFirmware);
    m_Requests.SetTestMode(m_iFirmware == 2);

    // Any other size means no EEPROM data: no request is raised and the kept copy stays as it was.
    if (open.uEPromSize == 8192 || open.uEPromSize == 16384) {
        m_Requests.RaiseEPromData(open.uEPromSize);
        m_Setup.eprom = open.eprom;
    }

    m_bCharge = open.bCharge;
    // A module that does not open ends the set-up here, before the channel data, the ring and the
    // exchange flag; the caller learns of it from bOk in the structure it passed.
    if (!IsImitation()) {
        m_pDevice->OpenModule(open.bOk, open.bCharge, &SetSharePowerStateCallback);
        if (!open.bOk)
            return;
    }

    m_Setup.hs = open.hs;
    m_Setup.usADCRate = open.usADCRate;
    m_Setup.jc = open.jc;
    // The collector's constructor reads the jitter control and the ADC rate, so both are copied
    // before this point.
    if (!IsCalibration() && !IsCableKind() && m_pJitterArea && !m_pJitter)
        CreateJitterCollector();

    TakeCanalData(0, open.cd[0]);
    TakeCanalData(1, open.cd[1]);
    // A collector created above got its port mode before the channel set-ups were taken, so the
    // mode is worked out again from the ports now in use.
    if (!IsCalibration())
        SetJitterPortMode();
    m_Setup.snd = open.tcd.snd;
    m_Setup.dist = open.dist;
    m_Setup.usSessionReg = open.tcd.dist.usReg;
    if (IsImitation())
        ImitSetupTaken();

    // Taken and zeroed only while this object has no ring. ExitInstance drops the pointer but
    // leaves the storage alone.
    if (!m_pRing) {
        m_pRing = g_ring;
        std::memset(m_pRing, 0, sizeof g_ring);
    }
    m_iSecond = 0;

    if (!IsCalibration()) {
        if (!IsCableKind())
            StartSoundPath();
        ImitChooseSoundChannel();
    }

    m_iSecond = 0;
    // OnTick skips Exchange until this is set, so it follows the set-ups from which the blocks are
    // built.
    m_bExchange = true;
    if (m_Setup.snd.cSignal == 6) {
        PrepareP862(0);
        m_iRefIndex = 0;
    }
}

void CFTDIThread::SetSharePowerStateCallback(int state) {
    SetSharePowerState(BYTE(state));
}

void CFTDIThread::FinishSetup(const tagOpenFTDIStruct& open) {
    m_Setup.ic = open.ic;
    // A zero keeps the cycle port chosen earlier.
    if (open.bCycleTS != 0)
        m_Setup.usCyclePort = open.bCycleTS;
}

void CFTDIThread::CreateJitterCollector() {
    // Only kind 5 passes a frequency, taken from the second field of the jitter control; the other
    // kinds pass 0.
    const int frequency = m_Setup.iReg == 5 ? int(m_Setup.jc.uField[1]) : 0;
    m_pJitter = new (std::nothrow) CJitterCollector(m_pJitterArea, frequency, m_Setup.usADCRate);
    CL::_CHECK_MEM(m_pJitter, kMemCollector);
    SetJitterPortMode();
}

void CFTDIThread::SetJitterPortMode() {
    // A bit mask of the ports in use: 1 for the first channel, 2 for the second, 3 for both and 0
    // for none.
    if (m_pJitter)
        m_pJitter->SetPortMode(BYTE((InUse(0) ? 1 : 0) + (InUse(1) ? 2 : 0)));
}

void CFTDIThread::SetWriteJitterData() {
    // Only leaves a request. JitterChunk takes it with an atomic exchange when the next usable
    // chunk arrives, so several calls before that chunk count as one.
    m_bWriteJitter = true;
}

void CFTDIThread::Discard() {
    // The flag must be set before the thread resumes: InitInstance then finds it and returns
    // FALSE, and MFC goes straight to ExitInstance without running the message loop.
    m_bDiscarded = true;
    ResumeThread();
}

// ---- Posting to the windows -------------------------------------------------------------

// The owner window reads what the thread posts in the thread's own buffers,
// and gets its pause for it: the buffers stay as they are for that long
// after the post. Instead of sleeping at once, the thread goes on with its
// tick and waits, where the pause has not passed yet, only before it
// rewrites them (the next exchange, the end), normally a tick later.
void CFTDIThread::PostAll(UINT message, WPARAM wParam, LPARAM lParam, DWORD size) {
    if (CommonFTDI::PostLeavingThePause(message, wParam, lParam, size, CommonFTDI::AllWindows())) {
        // A later post moves the end of the pause forward, so the buffers stay untouched for the
        // full pause after the last one.
        m_uOwnerReadsUntil = ::GetTickCount64() + CommonFTDI::kOwnerPauseMs;
        m_bOwnerReads = true;
    }
}

// Sleeps only for what is left of the pause. If it ends at 5050 and the clock shows 5020, the
// thread sleeps 30 ms; at 5050 or later, or with no post since the last call, it does not sleep.
void CFTDIThread::LetOwnerRead() {
    if (!m_bOwnerReads)
        return;
    m_bOwnerReads = false;
    const ULONGLONG now = ::GetTickCount64();
    if (now < m_uOwnerReadsUntil)
        ::Sleep(DWORD(m_uOwnerReadsUntil - now));
}

// ---- Thread life ------------------------------------------------------------------------

BOOL CFTDIThread::InitInstance() {
    if (m_bDiscarded)
        return FALSE;
    m_uPeriod = kPeriod;
    m_bStopping = false;
    // A timer without a window posts WM_TIMER to the thread's own queue, and Windows chooses its
    // identifier, so the returned one is kept. A period of 1000 gives a tick every 100 ms.
    m_uTimerId = ::SetTimer(nullptr, kTimerId, m_uPeriod / 10, nullptr);
    // Marks that there is no earlier tick, so the first OnTick measures no gap from it.
    m_uLastTick = kNoTick;
    m_SeqCheck = CExchangeInCheck();
    m_LastPower = tagPowerFrame{};
    ::Sleep(400);
    return TRUE;
}

void CFTDIThread::EndThread(UINT code) {
    AfxEndThread(code, TRUE);
}

// The order matters: sound, jitter and P.862 objects are stopped first because they may still use
// this object's data, and the close event comes last. Each freed pointer is set to null, since the
// destructor runs over the same members later.
int CFTDIThread::ExitInstance() {
    LetOwnerRead();
    if (m_uTimerId) {
        ::KillTimer(nullptr, m_uTimerId);
        m_uTimerId = 0;
    }
    if (m_pSound) {
        // The sound thread reads this thread as its partner until it ends:
        // wait for its end (bounded) before this object may go.
        // An event that was not set may still be set by it later: kept then.
        HANDLE ended = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        if (!m_pSound->PostThreadMessage(WM_SOUND_DESTROY, 0, reinterpret_cast<LPARAM>(ended)) || !ended)
            ::Sleep(200);
        else if (WaitForSingleObject(ended, 2000) == WAIT_OBJECT_0)
            CloseHandle(ended);
        m_pSound = nullptr;
    }
    if (m_pJitter) {
        HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        // Read before Stop, which may end the measuring; a running measurement gets the longer
        // wait of 2800 ms.
        const bool measuring = m_pJitter->IsMeasuring();
        m_pJitter->SetStopEvent(event);
        m_pJitter->Stop();
        delete m_pJitter;
        m_pJitter = nullptr;
        if (event) {
            WaitForSingleObject(event, measuring ? 2800 : 1500);
            CloseHandle(event);
        }
    }
    if (m_pP862) {
        // Held through the delete and the wait, so another user of this lock can't reach the P.862
        // object while it goes away.
        CSingleLock guard(&m_P862Lock, TRUE);
        HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        m_pP862->SetCompletionEvent(event);
        delete m_pP862;
        m_pP862 = nullptr;
        if (event) {
            WaitForSingleObject(event, 2000);
            CloseHandle(event);
        }
    }
    for (BYTE*& capture : m_pCapture) {
        delete[] capture;
        capture = nullptr;
    }
    m_pRing = nullptr;
    FreeDecoded();
    if (m_pDevice) {
        if (m_pDevice->GetHandle()) {
            m_pDevice->Close();
            SetSharePowerState(1);
        }
        delete m_pDevice;
        m_pDevice = nullptr;
    }
    delete m_pIn;
    m_pIn = nullptr;
    delete m_pOut;
    m_pOut = nullptr;
    ImitExit();
    if (m_hExchangeFile != INVALID_HANDLE_VALUE) {
        CloseHandle(m_hExchangeFile);
        m_hExchangeFile = INVALID_HANDLE_VALUE;
    }
    delete[] m_pPrevMonitor;
    m_pPrevMonitor = nullptr;
    delete m_pPowerWindow;
    m_pPowerWindow = nullptr;
    delete[] m_pPulse;
    m_pPulse = nullptr;
    // Set only after the releases above, so a waiter may count on them being done. It does not
    // mean that the thread has ended: the base ExitInstance still follows.
    if (HANDLE event = m_hCloseEvent) {
        m_hCloseEvent = nullptr;
        SetEvent(event);
    }
    return CWinThread::ExitInstance();
}

// Thread timer messages and posted commands have no window whose procedure could receive them, so
// they are handled here, before dispatch.
BOOL CFTDIThread::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->hwnd == nullptr && pMsg->message == WM_TIMER &&
        (pMsg->wParam == m_uTimerId || pMsg->wParam == kTimerId)) {
        OnTick();
        // A stalled tick ends here.
        if (m_bStalled)
            return TRUE;
        return CWinThread::PreTranslateMessage(pMsg);
    }
    if (pMsg->hwnd == nullptr && HandleCommand(pMsg)) {
        if (pMsg->message == WM_BASE_DESTROY)
            return FALSE;
    }
    return CWinThread::PreTranslateMessage(pMsg);
}

// ---- The tick ---------------------------------------------------------------------------

void CFTDIThread::OnTick() {
    m_bStalled = false;
    const DWORD before = ::GetTickCount();
    // Comes before the stop check, so shared power messages are still served while the thread is
    // stopping.
    CheckSharePowerMessages(&m_LastPower);
    const DWORD took = ::GetTickCount() - before;
    if (took > 200)
        TRACE(u"ReadPowerHandeling dltTime==%d  \n", int(took));

    if (m_bStopping)
        return;
    // Counts every tick that gets this far, including those that end without an exchange, such as
    // a stalled one. In live mode Build receives this count.
    ++m_iTick;
    if (!IsImitation() && !m_pDevice)
        return;

    if (!IsImitation()) {
        const DWORD now = ::GetTickCount();
        if (m_uLastTick < kNoTick) {
            // Unsigned subtraction keeps the gap right when the millisecond counter wraps round to
            // zero.
            const DWORD gap = now - m_uLastTick;
            if (gap >= kGapLogMs)
                CLF::LFMessage1(nullptr, kEventGap, kSource, 1, gap);
            if (gap > kStallMs) {
                // Every further tick repeats the warning: the last tick time stays.
                PostAll(WM_FTDI_WARNING, kWarnStalled);
                ::Sleep(100);
                m_bStalled = true;
                return;
            }
        }
        m_uLastTick = now;
    }

    if (m_bExchange)
        Exchange();

    if (IsImitation() && m_iTick % 10 == 0 && m_Setup.snd.sRcCanal != 0)
        CorrectPeriod();
}

void CFTDIThread::CorrectPeriod() {
    if (!m_pImit)
        return;
    int period = int(m_uPeriod);
    if (m_pImit->CorrectPeriod(::GetTickCount(), m_iSecond, period) && DWORD(period) != m_uPeriod) {
        m_uPeriod = DWORD(period);
        // With no window, SetTimer replaces the timer that has the given identifier instead of
        // adding a second one. A period of 1020, for example, gives ticks of 102 ms.
        m_uTimerId = ::SetTimer(nullptr, m_uTimerId ? m_uTimerId : kTimerId, m_uPeriod / 10, nullptr);
    }
}

void CFTDIThread::Exchange() {
    LetOwnerRead();
    if (IsImitation()) {
        ImitBuild();
    } else {
        const BYTE* audio = ChooseAudio();
        CExchangeOutBuilder::Build(*m_pOut, std::uint32_t(m_iTick), m_iSecond, audio, m_Requests, m_Setup);
    }
    // While the P.862 state is 2, progress is asked for once in ten ticks, not on each one.
    if (m_Setup.snd.cSignal == 6 && m_pP862 && m_iTick % 10 == 0 && m_bP862State == 2)
        m_pP862->QueryProgress(m_iTick);

    if (IsImitation()) {
        ImitReceive();
    } else {
        // WaitReady has to come first: PowerPresent reads no status itself and uses the device as
        // the last poll left it.
        if (!WaitReady())
            return;
        if (!PowerPresent())
            return;
        if (!m_pDevice->ExchangeBlock(m_pIn->bytes, m_pOut->bytes))
            return;
        // Cleared only after a completed exchange, so one loss of power is reported once and a
        // later loss is reported again.
        m_bPowerReported = false;
    }
    Dispatch();
}

// Polls the status at most kPolls times. Ready needs both a successful read and the ready state;
// the 10 ms pause follows only a read that succeeded without it, while a failed read is retried at
// once.
bool CFTDIThread::WaitReady() {
    int notReady = 0;
    bool ready = false;
    bool lastRead = false;
    for (int poll = 0; poll < kPolls; ++poll) {
        lastRead = m_pDevice->ReadStatus();
        if (lastRead && m_pDevice->IsReady()) {
            ready = true;
            break;
        }
        ++notReady;
        if (lastRead)
            ::Sleep(10);
    }
    // Logged even if the module became ready in the end: with 20 polls, for example, from the
    // tenth unsuccessful one on.
    if (notReady >= kPolls / 2)
        CLF::LFMessage1(nullptr, kEventNotReady, kSource, 1, notReady);
    if (ready)
        return true;
    // The exchange stops for good: only a new opening loads the module again.
    ::MessageBeep(MB_ICONHAND);
    // Without the timer no further tick arrives, so this warning is sent once.
    if (m_uTimerId) {
        ::KillTimer(nullptr, m_uTimerId);
        m_uTimerId = 0;
    }
    // The last poll decides the code: status read but not ready, or status not read at all.
    PostAll(WM_FTDI_WARNING, lastRead ? kWarnNotReady : kWarnStatus);
    ::Sleep(50);
    return false;
}

bool CFTDIThread::PowerPresent() {
    // The window is fed the absence of power, so true means unpowered. Its result, not this single
    // reading, decides: only 0 counts as missing power.
    if (m_pPowerWindow->AddBitPower(!m_pDevice->IsPowered()) != 0)
        return true;
    if (!m_bPowerReported) {
        PostAll(WM_FTDI_POWER, POWER_MISSING);
        ::Sleep(50);
        m_bPowerReported = true;
    }
    return false;
}

// ---- The incoming block -----------------------------------------------------------------

void CFTDIThread::Dispatch() {
    const tagExchangeIn& in = m_pIn->in;
    m_uLastSeq = in.uSeq;
    m_uLastCounter = in.uCounter;
    std::int32_t second;
    // The imitation carries its second in the counter word. A live block gives it in the first
    // word of a frame, taken from the first channel if that is in use, else from the second.
    if (IsImitation())
        second = std::int32_t(in.uCounter);
    else
        second = std::int32_t(InUse(0) ? in.frame[0].uTimeSec : in.frame[1].uTimeSec);

    // Fetched before the check so that the log and the message can name both the earlier number
    // and the one that came.
    const std::uint32_t previous = m_SeqCheck.GetPrevious();
    if (!m_SeqCheck.CheckSequence(in.uSeq)) {
        CLF::LFMessage1(nullptr, kEventSequence, kSource, 2, previous, in.uSeq);
        CString text;
        CLF::GetLFMessage(text, kEventSequence, kSource, previous, in.uSeq);
        CDataD::PMMessBox(text, MB_ICONSTOP);
        PostAll(WM_FATAL_ERROR, 0);
    }

    const bool framePresent = in.usFrame[0] != 0 || in.usFrame[1] != 0;
    // A new second begins only with a block that carries a frame. A channel still pending then
    // never got its frame for the old second: if channel 1 is pending when second 42 arrives, the
    // event is logged with 1 and 42. Kinds 4 and 5 are not logged.
    if (framePresent && second != m_iSecond) {
        if (m_Setup.iReg != 4 && m_Setup.iReg != 5)
            for (int c = 0; c < 2; ++c)
                if (InUse(c) && m_bPending[c])
                    CLF::LFMessage1(nullptr, kEventLostFrame, kSource, 2, c, second);
        m_iSecond = second;
        for (int c = 0; c < 2; ++c)
            m_bPending[c] = InUse(c);
    }

    // Imitated blocks skip the trailer check. A live block that fails it is reported, and its
    // frames, events, power and jitter are ignored; Payload lies outside this check.
    if (IsImitation() || CExchangeInCheck::TrailerOk(*m_pIn)) {
        const bool pauseRunning = !PauseOver();
        // In kind 4, impairment states 1 and 2 hold the frames back throughout, state 3 only while
        // the pause runs. The channels stay pending meanwhile, so a frame of the same second can
        // still be stored after the hold.
        const bool mtjHold = m_Setup.iReg == 4 &&
                             (m_iImpairment == 1 || m_iImpairment == 2 || (m_iImpairment == 3 && pauseRunning));
        if (!mtjHold)
            StoreFrames();
        if (!IsCableKind() && m_bP862State != 2)
            MonitorFrames();
        if (!m_bStopping) {
            // The low seven event bits go out together in one message. Bit 7 is the reference
            // request: its time is noted once and does not move while the request is outstanding.
            if (const WPARAM events = in.usEvents & 0x7F)
                PostAll(WM_FTDI_MODULE_EVENTS, events);
            if ((in.usEvents & 0x80) && !m_bRefRequest) {
                m_uRefRequest = ::GetTickCount();
                m_bRefRequest = true;
            }
        }
        PowerFrame();
        // Kind 5 differs from the frame hold above: states 1 and 2 hold the jitter chunks only
        // during the pause, and states from 3 up hold them all the time.
        const bool jtfHold = m_Setup.iReg == 5 &&
                             (((m_iImpairment == 1 || m_iImpairment == 2) && pauseRunning) || m_iImpairment >= 3);
        if (!jtfHold)
            JitterChunk();
    } else {
        PostAll(WM_FTDI_BLOCK_ERROR, 0);
    }

    // Dropping the flag makes the end of the pause final; otherwise the wrapping tick counter
    // would make an old pause seem to run again.
    if (m_bPauseRunning && PauseOver())
        m_bPauseRunning = false;

    Payload();
}

bool CFTDIThread::PauseOver() const {
    // No pause counts as over. The limit itself still belongs to the pause: started at 1000 with
    // length 500, it runs at 1500 and is over at 1501.
    return !m_bPauseRunning || ::GetTickCount() - m_uPauseStart > m_uPauseLength;
}

void CFTDIThread::StoreFrames() {
    const tagExchangeIn& in = m_pIn->in;
    if (m_bStopping || (in.usFrame[0] == 0 && in.usFrame[1] == 0) || !m_pRing)
        return;
    BYTE* slot = m_pRing + SlotOf(m_iSecond) * kSlotBytes;
    bool stored = false;
    for (int c = 0; c < 2; ++c) {
        // A channel is stored once per second. If only the first channel's frame has come, the
        // other half is zeroed and the slot posted; when the second frame follows within the same
        // second, the first half is left alone and the slot is posted again.
        if (!m_bPending[c])
            continue;
        BYTE* half = slot + c * sizeof(tagErrorsFrame);
        if (InUse(c) && in.usFrame[c] != 0) {
            std::memcpy(half, &in.frame[c], sizeof(tagErrorsFrame));
            // The stored first word is the second plus one, so second 0 gives 1 and a zeroed half
            // can't be taken for a frame.
            WriteAt<std::uint32_t>(half, 0, std::uint32_t(m_iSecond + 1));
            m_bPending[c] = false;
            stored = true;
        } else {
            // Removes what an older second left in this slot; the channel stays pending.
            std::memset(half, 0, sizeof(tagErrorsFrame));
        }
    }
    if (stored)
        PostSecond(slot);
}

void CFTDIThread::PostSecond(BYTE* slot) {
    if (IsCalibration())
        return;
    auto* frames = reinterpret_cast<tagErrorsFrame*>(slot);
    if (m_Setup.iReg == 1) {
        for (int c = 0; c < 2; ++c) {
            if (!InUse(c))
                continue;
            tagErrorsFrame& f = frames[c];
            if (f.uBits == kNoDelay) {
                f.uBits = 0x7FFFFFFF;
                f.uBitErrors = 0x7FFFFFFF;
                continue;
            }
            double clock = kE1Clock;
            if (ReadAt<std::uint16_t>(&m_Setup.cd[c], 14) == 4)
                clock += ReadAt<std::int32_t>(&m_Setup.dist, 0);
            // Turns a delay in bits into whole microseconds, rounded: at the nominal clock 2048
            // bits give 1000 and 2050 bits give 1001. The test on the clock keeps a large negative
            // offset from causing a division by zero or a negative result.
            f.uBitErrors = clock > 0 ? std::uint32_t(double(f.uBits) * 1000000.0 / clock + 0.5) : 0;
        }
    }
    // Dispatch stores frames before it handles the jitter chunk, so the collector has this
    // second's deviation before the chunk of the same block.
    if (m_pJitter)
        for (int c = 0; c < 2; ++c)
            if (InUse(c))
                m_pJitter->SetFreqDeviation(c, frames[c].iFreqDev);
    // The data thread receives a pointer into the ring, not a copy, so it must be done with the
    // slot before the ring comes round to it again.
    if (m_pDataThread &&
        m_pDataThread->PostThreadMessage(WM_DATATHREAD_FRAME, WPARAM(m_iSecond), reinterpret_cast<LPARAM>(slot)))
        ::Sleep(50);
    PostAll(WM_DATATHREAD_FRAME, WPARAM(m_iSecond), reinterpret_cast<LPARAM>(slot), kSlotBytes);
}

void CFTDIThread::MonitorFrames() {
    const tagExchangeIn& in = m_pIn->in;
    if (m_bStopping || IsCalibration() || (in.usFrame[0] == 0 && in.usFrame[1] == 0))
        return;
    constexpr std::size_t kBytes = sizeof in.bMonitor;
    if (!m_pPrevMonitor) {
        m_pPrevMonitor = new (std::nothrow) BYTE[kBytes];
        CL::_CHECK_MEM(m_pPrevMonitor, kMemMonitor);
        std::memset(m_pPrevMonitor, 0, kBytes);
    }
    WPARAM bits = 0;
    // A countdown: set to 3, it lets two frames be compared as usual and makes the third report
    // both parts whatever they hold.
    if (m_iMonitorForce == 1) {
        bits = 3;
    } else {
        for (int c = 0; c < 2; ++c) {
            const BYTE* now = in.bMonitor[c];
            const BYTE* was = m_pPrevMonitor + c * 24;
            // Mask bit 0 watches bytes 0 to 15 and bit 0 of byte 23; mask bit 1 watches bytes 16
            // to 22 and bit 1 of byte 23. A change in either channel sets the bit.
            if ((m_uMonitorMask & 1) && (std::memcmp(now, was, 16) != 0 || ((now[23] ^ was[23]) & 1)))
                bits |= 1;
            if ((m_uMonitorMask & 2) && (std::memcmp(now + 16, was + 16, 7) != 0 || ((now[23] ^ was[23]) & 2)))
                bits |= 2;
        }
    }
    if (m_iMonitorForce > 0)
        --m_iMonitorForce;
    // The reference moves only when something is reported, so a change that the mask hides still
    // differs from it on later frames.
    if (bits)
        std::memcpy(m_pPrevMonitor, in.bMonitor, kBytes);
    // Posted even when no bit is set, and straight from the incoming block, which the next
    // exchange overwrites.
    PostAll(WM_FTDI_MONITOR_FRAME, bits, reinterpret_cast<LPARAM>(in.bMonitor), DWORD(kBytes));
}

void CFTDIThread::PowerFrame() {
    if (m_bStopping)
        return;
    tagExchangeIn& in = m_pIn->in;
    WPARAM first = 0;
    if (IsImitation()) {
        WriteAt<std::uint16_t>(in.bPower, 0, 1);
        WriteAt<std::uint16_t>(in.bPower, 14, 0);
    } else if (in.uSeq == 1) {
        // Only the first live block is examined. A warning code replaces its power frame, which is
        // then neither shared nor posted.
        if (const int code = CExchangeInCheck::FirstBlockWarnings(*m_pIn)) {
            PostAll(WM_FTDI_WARNING, WPARAM(code));
            return;
        }
        first = 1;
    }
    std::memcpy(&m_LastPower, in.bPower, sizeof m_LastPower);
    SetSharePowerValues(&m_LastPower);
    // Each post gets a slot of its own, which the next frames leave alone: an
    // owner that reads later than its pause still reads the whole frame it was
    // sent, never one half rewritten by the next exchange.
    tagPowerFrame& posted = m_PowerPosted[m_uPowerSlot++ % kPowerSlots];
    posted = m_LastPower;
    PostAll(WM_FTDI_POWER_FRAME, first, reinterpret_cast<LPARAM>(&posted), sizeof posted);
}

void CFTDIThread::JitterChunk() {
    const tagExchangeIn& in = m_pIn->in;
    if (m_bStopping || IsCalibration() || !m_pJitterArea || m_Setup.iReg == 2 || IsCableKind())
        return;
    // Gate 1 lets the buffer in progress run to its end: chunks at later positions still pass, and
    // the next position 0 closes the gate, so no new buffer is begun.
    if (m_bJitterGate == 1 && in.usJitterPos == 0)
        m_bJitterGate = 2;
    if (m_bJitterGate == 2)
        return;
    if (!m_pJitter)
        CreateJitterCollector();
    if (!CExchangeInCheck::HasJitterChunk(*m_pIn))
        return;
    if (m_bWriteJitter.exchange(false))
        m_pJitter->SetWriteRequest();
    m_pJitter->SetLock(m_pOpenerLock);
    // The control value is passed on less one, as a byte: 1 becomes 0, 2 becomes 1, and 0 wraps to
    // 255.
    m_pJitter->SetJitterControlByte(BYTE(ReadAt<std::uint16_t>(&m_Setup.jc, 0) - 1));
    m_pJitter->AddChunk(BYTE(in.usJitterPort & 0xFF), in.usJitterPos, in.bJitter, m_iImpairment);
}

void CFTDIThread::Payload() {
    const tagExchangeIn& in = m_pIn->in;
    switch (CExchangeInCheck::PayloadKind(*m_pIn)) {
    case EXCHANGE_KIND_DATA80:
        std::memcpy(m_bData80, in.bPayload, sizeof m_bData80);
        PostAll(WM_FTDI_DATA80, 0, reinterpret_cast<LPARAM>(m_bData80), sizeof m_bData80);
        break;
    case EXCHANGE_KIND_PULSE:
        if (m_bP862State != 2) {
            std::memcpy(m_pPulse, in.bPayload, m_uPulseSize);
            PostAll(WM_FTDI_PULSE_DATA, 0, reinterpret_cast<LPARAM>(m_pPulse), m_uPulseSize);
        }
        break;
    case 6:
    case 7:
    case EXCHANGE_KIND_CYCLE_LAST:
        // Cycle data are passed on from second 2, and not while the P.862 state is 2, which also
        // holds back pulse data and monitor frames.
        if (m_bP862State != 2 && !IsCalibration() && m_iSecond >= 2) {
            const WPARAM number = in.usCycleNumber;
            // With a payload, the low bits hold the cycle number plus one and the kind starts at
            // bit 24: kind 7 with number 4 gives 0x07000005. Without one, the inverted number is
            // sent, so number 4 gives a value whose low 32 bits are 0xFFFFFFFB.
            const WPARAM w = in.usPayload != 0 ? ((number + 1) | (WPARAM(in.uKind) << 24)) : WPARAM(~number);
            PostAll(WM_FTDI_CYCLE_DATA, w, reinterpret_cast<LPARAM>(in.bPayload), EXCHANGE_PAYLOAD_BYTES);
        }
        break;
    case EXCHANGE_KIND_AUDIO:
        if (!IsCalibration())
            ReceivedAudio();
        break;
    default:
        break;
    }
}
