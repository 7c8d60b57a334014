// The acquisition thread's commands: set-up copies, the one-shot requests the
// next outgoing block carries, and the sound path between the module, the
// sound thread and the P.862 session.
#include "FTDIThread.h"

#include "CL.h"
#include "CommonD.h"
#include "E1Data.h"
#include "FTDIDevice.h"
#include "JitterCollector.h"
#include "LF.h"
#include "P862Session.h"
#include "SoundThread.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Each number goes to CL::_CHECK_MEM with the pointer of one allocation, so a failure can be told
// apart by its number.
constexpr int kMemP862 = 58011;
constexpr int kMemCapture = 58012;
constexpr int kMemDecoded = 58013;
constexpr UINT kDestroyExitCode = 5;
// One second of sound: 8000 bytes as A-law, 16000 bytes once decoded to 16-bit samples.
constexpr int kSamples = 8000;
constexpr std::size_t kSoundBytes = sizeof(tagInitSoundStruct);
constexpr std::size_t kCycleBytes = sizeof(tagCycleControl);
constexpr BYTE kSoundSource = 17;
constexpr short kEventCaptureDropped = 1004;

// Bytes 8..15 of the sound set-up: the signal the P.862 session depends on.
bool SameSignal(const tagInitSoundStruct& a, const tagInitSoundStruct& b) {
    // The comparison is on raw bytes, so moving or resizing a field of tagInitSoundStruct silently
    // changes what counts as the same signal.
    return std::memcmp(reinterpret_cast<const BYTE*>(&a) + 8, reinterpret_cast<const BYTE*>(&b) + 8, 8) == 0;
}

// This list must stay in step with the switch in HandleCommand: a message missing here is handed
// back as foreign before the switch is reached.
bool IsOwnCommand(UINT message) {
    switch (message) {
    case WM_BASE_DESTROY:
    case WM_FTDI_CANAL_DATA:
    case WM_FTDI_UPDATE_CYCLE:
    case WM_FTDI_P862_STATE:
    case WM_FTDI_P862_SEND:
    case WM_FTDI_CYCLE_CONTROL:
    case WM_FTDI_SEND_ERRORS:
    case WM_FTDI_PLUGIN_DATA:
    case WM_FTDI_INDICATORS:
    case WM_FTDI_JITTER_CONTROL:
    case WM_FTDI_HAND_STATE:
    case WM_FTDI_MONITOR_FRAME:
    case WM_FTDI_DISTORTION:
    case WM_FTDI_CHARGE:
    case WM_FTDI_TEST_SIGNAL:
    case WM_FTDI_SET_DATATHREAD:
    case WM_FTDI_ADC_CONTROL:
    case WM_FTDI_SOUND_IN:
    case WM_FTDI_SOUND_OUT:
        return true;
    default:
        return false;
    }
}

// Messages whose lParam is a heap record of the sender, freed here.
bool CarriesRecord(UINT message) {
    // Only messages whose lParam came from the heap belong here. The cycle port, the data thread's
    // pointer and the sound buffer numbers also travel in lParam and would be passed to free if
    // listed.
    switch (message) {
    case WM_FTDI_CANAL_DATA:
    case WM_FTDI_P862_SEND:
    case WM_FTDI_CYCLE_CONTROL:
    case WM_FTDI_SEND_ERRORS:
    case WM_FTDI_PLUGIN_DATA:
    case WM_FTDI_INDICATORS:
    case WM_FTDI_JITTER_CONTROL:
    case WM_FTDI_DISTORTION:
    case WM_FTDI_TEST_SIGNAL:
    case WM_FTDI_ADC_CONTROL:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- Taking set-ups ---------------------------------------------------------------------

void CFTDIThread::NormaliseInsertion(tagInsertionPart& ins) {
    // The row position becomes its defect bit, the duration indexes durations.
    ins.usDefect = E1Data::_DefectToPos(int(ins.usDefect));
    // The look-up works in place and cannot be repeated, since a second run would use a duration
    // as an index. Both callers therefore copy the sender's values in again just before
    // normalising.
    ins.usTimeDefErr = CCommonD::usTIME_DEFERR(int(ins.usTimeDefErr));
    ins.usTimeErr = CCommonD::usTIME_DEFERR(int(ins.usTimeErr));
}

void CFTDIThread::TakeCanalData(int channel, const tagCanalData& in) {
    // True only for channel 0 and, of the cable kinds 6 to 10, for all but 7. With iReg 8, channel
    // 0 gives true and channel 1 false; with iReg 7 both give false.
    const bool cableWithoutA = channel == 0 && (m_Setup.iReg == 6 || m_Setup.iReg == 8 || m_Setup.iReg == 9 ||
                                                m_Setup.iReg == 10);
    // Zeroed first, so a field the conversion leaves alone enters the set-up as zero and not as
    // stack garbage.
    tagCanalDataOut out{};
    CCommonD::CanalDataToOut(&in, &out, cableWithoutA);
    std::memcpy(&m_Setup.cd[channel], &out, sizeof out);
    NormaliseInsertion(m_Setup.cd[channel].ins);
}

// ---- Dispatching --------------------------------------------------------------------------

bool CFTDIThread::HandleCommand(MSG* pMsg) {
    const UINT message = pMsg->message;
    if (!IsOwnCommand(message))
        return false;
    const WPARAM wParam = pMsg->wParam;
    const LPARAM lParam = pMsg->lParam;
    auto* record = reinterpret_cast<BYTE*>(lParam);
    // Ownership is settled before dispatch. Handlers only borrow the record and must copy what
    // they keep, because it is released after the switch; senders must allocate it with the malloc
    // family.
    const bool owned = CarriesRecord(message) && record != nullptr;

    // Tested ahead of the stopping flag, so a further destroy message still reaches OnDestroy when
    // an earlier exit threw and left the flag set.
    if (message == WM_BASE_DESTROY) {
        OnDestroy();
        return true;
    }
    // While stopping, own commands are swallowed without touching the set-up, but their records
    // are still freed or they would leak.
    if (m_bStopping) {
        if (owned)
            std::free(record);
        return true;
    }

    switch (message) {
    case WM_FTDI_CANAL_DATA:
        if (record)
            OnCanalData(record);
        break;
    case WM_FTDI_UPDATE_CYCLE: {
        // The port is the low 16 bits of lParam. An unchanged port raises no request.
        const auto port = std::uint16_t(lParam & 0xFFFF);
        if (port != m_Setup.usCyclePort) {
            m_Setup.usCyclePort = port;
            m_Requests.Raise(CExchangeRequests::UpdateCycleData);
        }
        break;
    }
    case WM_FTDI_P862_STATE:
        // A negative value means "leave as it is", separately for each parameter: wParam -1 with
        // lParam 1 keeps the jitter gate and sets the P.862 state to 1.
        if (int(wParam) >= 0)
            m_bJitterGate = BYTE(wParam);
        if (int(lParam) >= 0)
            m_bP862State = BYTE(lParam);
        break;
    case WM_FTDI_P862_SEND:
        OnP862Send(wParam, record);
        break;
    case WM_FTDI_CYCLE_CONTROL:
        OnCycleControl(wParam, record);
        break;
    case WM_FTDI_SEND_ERRORS:
        OnSendErrors(wParam, record);
        break;
    case WM_FTDI_PLUGIN_DATA:
    case WM_FTDI_TEST_SIGNAL:
        OnChannelRecords(message, wParam, record);
        break;
    case WM_FTDI_INDICATORS:
        m_Requests.Raise(CExchangeRequests::UpdateIndicators);
        if (record)
            std::memcpy(&m_Setup.ic, record, sizeof m_Setup.ic);
        {
            // Written after the record is copied, so the on/off word from wParam wins over the
            // record's first two bytes. Without a record only this word changes.
            const std::uint16_t on = wParam ? 1 : 0;
            std::memcpy(m_Setup.ic.bytes, &on, sizeof on);
        }
        break;
    case WM_FTDI_JITTER_CONTROL:
        if (record && !IsCalibration())
            OnJitterControl(record);
        break;
    case WM_FTDI_HAND_STATE: {
        const auto value = std::uint32_t(wParam);
        std::memcpy(&m_Setup.hs, &value, sizeof m_Setup.hs);
        break;
    }
    case WM_FTDI_MONITOR_FRAME:
        m_iMonitorForce = 1;
        m_uMonitorMask = DWORD(wParam);
        CLF::ViewMessage(u"MonitorFrameRC");
        break;
    case WM_FTDI_DISTORTION:
        OnDistortion(wParam, record);
        break;
    case WM_FTDI_CHARGE:
        m_bCharge = BYTE(wParam);
        // The value is kept in m_bCharge even without a device, and ChargeFM is called only when
        // the device has a handle.
        if (m_pDevice) {
            m_pDevice->SetCharge(m_bCharge);
            if (m_pDevice->GetHandle())
                m_pDevice->ChargeFM();
        }
        break;
    case WM_FTDI_SET_DATATHREAD:
        if (wParam) {
            m_pDataThread = reinterpret_cast<CWinThread*>(lParam);
            // The wait for the data thread is no stall.
            m_uLastTick = kNoTick;
        } else {
            m_pDataThread = nullptr;
        }
        break;
    case WM_FTDI_ADC_CONTROL:
        OnAdcControl(wParam, record);
        break;
    case WM_FTDI_SOUND_IN:
        OnSoundIn(lParam);
        break;
    case WM_FTDI_SOUND_OUT:
        OnSoundOut(lParam);
        break;
    default:
        break;
    }
    if (owned)
        std::free(record);
    return true;
}

// The windows are told first, while the last sequence and counter are still at hand, and the flag
// is set before the exit runs. If the exit throws a CException the thread is not ended. After
// EndThread the object is gone, so nothing may touch a member behind it.
void CFTDIThread::OnDestroy() {
    PostToAllParentsStopped();
    m_bStopping = true;
    ::Sleep(20);
    try {
        ExitInstance();
    } catch (CException* e) {
        CL::ExceptionMessage(e, u"WM_BASE_DESTROY ");
        e->Delete();
        return;
    }
    EndThread(kDestroyExitCode);
}

void CFTDIThread::PostToAllParentsStopped() {
    CommonFTDI::PostToAllParents(WM_FTDI_STOPPED, m_uLastSeq, LPARAM(m_uLastCounter), 0, CommonFTDI::AllWindows());
}

void CFTDIThread::OnCanalData(const BYTE* record) {
    m_Requests.Raise(CExchangeRequests::GeneralRestart);
    // The record must hold both channels back to back; unlike the flagged commands it has no way
    // to leave one out.
    tagCanalData cd[2];
    std::memcpy(cd, record, sizeof cd);
    TakeCanalData(0, cd[0]);
    TakeCanalData(1, cd[1]);
    if (!IsCalibration())
        SetJitterPortMode();
    ImitChooseSoundChannel();
}

void CFTDIThread::OnChannelRecords(UINT message, WPARAM flags, const BYTE* record) {
    // The request is raised even without a record; the next block then carries the set-up as it
    // stands.
    m_Requests.Raise(message == WM_FTDI_PLUGIN_DATA ? CExchangeRequests::PlugInData
                                                    : CExchangeRequests::TestSignalData);
    if (!record)
        return;
    const BYTE* next = record;
    for (int c = 0; c < 2; ++c) {
        // Records are packed: a channel whose bit is clear takes no room. With flags 2 the first
        // record belongs to channel 1, with flags 3 the records are channel 0, then channel 1.
        if (!(flags & (WPARAM(1) << c)))
            continue;
        tagCanalData cd;
        std::memcpy(&cd, next, sizeof cd);
        next += sizeof cd;
        TakeCanalData(c, cd);
    }
}

void CFTDIThread::OnCycleControl(WPARAM flags, const BYTE* record) {
    // Done even when no record follows; ReceivedAudio allocates the buffer again when it needs it.
    FreeDecoded();
    if (!record)
        return;
    const BYTE* next = record;
    // The sound set-up, if flagged, comes first and the flagged cycle controls follow it. With
    // flags 0x12 channel 1's control starts at offset kSoundBytes and channel 0 has none.
    if (flags & 0x10) {
        // Saved before ChangeSoundSetup overwrites it, because the switch into signal 6 is
        // detected below by comparing old with new.
        const tagInitSoundStruct old = m_Setup.snd;
        tagInitSoundStruct snd;
        std::memcpy(&snd, next, kSoundBytes);
        next += kSoundBytes;
        ChangeSoundSetup(snd);
        if (m_pP862) {
            // Compared with the session's own copy and not with the old set-up: OnP862Send can
            // give the session a signal that m_Setup.snd never held.
            if (!SameSignal(m_pP862->GetSound(), snd)) {
                m_pP862->SetSound(snd);
                if (snd.cSignal == 6) {
                    m_pP862->ReloadReference();
                    m_iRefIndex = 0;
                }
                // Only a change into signal 6 starts the session here. A change of other signal
                // bytes within 6 reloads the reference and restarts it at second 0.
                if (old.cSignal != 6 && snd.cSignal == 6)
                    PrepareP862(0);
                m_bP862State = 1;
                if (snd.cSignal != 6) {
                    m_pP862->Stop();
                    // An index equal to the length fails the "index < length" tests in ChooseAudio
                    // and ReceivedAudio, so no reference second is taken until the index is reset.
                    m_iRefIndex = m_pP862->GetRefLength();
                }
            }
        } else {
            // The new session is built from m_Setup.snd, so ChangeSoundSetup has to run before
            // this.
            PrepareP862(0);
            m_bP862State = 1;
        }
        m_Requests.Raise(CExchangeRequests::ReInitSound);
    }
    for (int c = 0; c < 2; ++c) {
        if (!(flags & (WPARAM(1) << c)))
            continue;
        std::memcpy(&m_Setup.cd[c].cc, next, kCycleBytes);
        next += kCycleBytes;
        m_Requests.Raise(CExchangeRequests::UpdateCycleControl);
    }
}

void CFTDIThread::OnSendErrors(WPARAM flags, const BYTE* record) {
    // The record holds the insertion parts of both channels whatever the flags say; here the flags
    // choose only the hand actions.
    if (record) {
        for (int c = 0; c < 2; ++c) {
            std::memcpy(&m_Setup.cd[c].ins, record + c * sizeof(tagInsertionPart), sizeof(tagInsertionPart));
            NormaliseInsertion(m_Setup.cd[c].ins);
        }
        m_Requests.Raise(CExchangeRequests::TransErrData);
    }
    // A hand action replaces the plain data request: the new values stay in the set-up, but
    // TransErrData raised above is taken back. With flags 0x0C both hand requests are raised.
    if (flags & 0x04) {
        m_Requests.Withdraw(CExchangeRequests::TransErrData);
        if (IsImitation())
            ImitSendErrors(0x04);
        m_Requests.Raise(CExchangeRequests::HandDefect);
    }
    if (flags & 0x08) {
        if (IsImitation())
            ImitSendErrors(0x08);
        m_Requests.Raise(CExchangeRequests::HandErrors);
        m_Requests.Withdraw(CExchangeRequests::TransErrData);
    }
}

void CFTDIThread::OnJitterControl(const BYTE* record) {
    tagJitterControl jc;
    std::memcpy(&jc, record, sizeof jc);
    // Only the low 16 bits of the first field decide whether the module needs an update. A change
    // from 0x00010005 to 0x00020005 is stored but raises nothing.
    const auto first = [](const tagJitterControl& j) { return std::uint16_t(j.uField[0] & 0xFFFF); };
    if (first(jc) != first(m_Setup.jc))
        m_Requests.Raise(CExchangeRequests::UpdateJitter);
    // Must precede the assignment below, which would make old and new equal. Only kind 5 selects a
    // frequency, and only a changed one is passed on.
    if (m_Setup.iReg == 5 && jc.uField[1] != m_Setup.jc.uField[1] && m_pJitter)
        m_pJitter->SetSelectFrequency(int(jc.uField[1]));
    m_Setup.jc = jc;
    if (IsImitation())
        ImitJitterControl();
}

void CFTDIThread::OnDistortion(WPARAM wParam, const BYTE* record) {
    m_Requests.Raise(CExchangeRequests::UpdateDistortion);
    if (record)
        std::memcpy(&m_Setup.dist, record, sizeof m_Setup.dist);
    // wParam packs the impairment mode in its low four bits and the selective frequency above
    // them. 0x3E82 gives mode 2 and frequency 1000, hence a pause of 3000.
    m_iImpairment = int(wParam & 0x0F);
    const auto selective = std::uint32_t(wParam >> 4);
    // Kept in the jitter set-up as well, so a later jitter command with the same frequency is not
    // taken for a change.
    m_Setup.jc.uField[1] = selective;
    m_uPauseLength = m_iImpairment == 1 ? 7500 : (m_iImpairment == 2 || m_iImpairment == 3) ? 3000 : 0;
    if (m_pJitter)
        m_pJitter->SetSelectFrequency(m_Setup.iReg == 5 ? int(selective) : 0);
    // Each such command starts the pause afresh from now, even if one is running. Modes above 3
    // also mark it as running, with length 0.
    if ((m_Setup.iReg == 4 || m_Setup.iReg == 5) && m_iImpairment != 0) {
        m_uPauseStart = ::GetTickCount();
        m_bPauseRunning = true;
    } else {
        m_bPauseRunning = false;
    }
}

void CFTDIThread::OnAdcControl(WPARAM wParam, const BYTE* record) {
    m_Requests.Raise(CExchangeRequests::UpdateViewImpuls);
    // Without a record the rate in wParam is ignored too; only the request goes out.
    if (!record)
        return;
    m_Setup.usADCRate = std::uint16_t(wParam);
    std::memcpy(&m_Setup.adc, record, sizeof m_Setup.adc);
    if (IsImitation())
        ImitAdcControl();
}

// ---- P.862 --------------------------------------------------------------------------------

void CFTDIThread::OnP862Send(WPARAM wParam, const BYTE* record) {
    // Three forms share this message: a record sets the signal and starts full handling, a
    // non-zero wParam starts with that handling byte, and neither of them stops the session.
    if (record) {
        tagInitSoundStruct snd;
        std::memcpy(&snd, record, kSoundBytes);
        // The same signal sent again keeps the reference and the position in it; only a different
        // one reloads and rewinds.
        if (m_pP862 && !SameSignal(m_pP862->GetSound(), snd)) {
            m_pP862->SetSound(snd);
            m_pP862->ReloadReference();
            m_iRefIndex = 0;
        }
        PrepareP862(1);
        m_bP862State = 1;
        return;
    }
    if (wParam != 0) {
        PrepareP862(BYTE(wParam & 0xFF));
        return;
    }
    m_bJitterGate = 0;
    m_bP862State = 0;
    if (m_pP862) {
        m_pP862->Stop();
        PrepareP862(0);
    } else {
        // With no session to stop, the progress message is posted from here.
        CommonFTDI::PostToAllParents(WM_FTDI_P862_PROGRESS, 7, 0, 0, CommonFTDI::AllWindows());
    }
}

void CFTDIThread::PrepareP862(BYTE fullHandling) {
    // The session is created on first use and reused afterwards. It is checked and given its lock
    // before m_pP862 is set, and the pointer is set under m_P862Lock, which ReceivedAudio also
    // holds while using it.
    if (!m_pP862) {
        auto* session = new (std::nothrow) CP862Session(m_pP862Area, m_Setup.snd);
        CL::_CHECK_MEM(session, kMemP862);
        session->SetLock(m_pOpenerLock);
        CSingleLock guard(&m_P862Lock, TRUE);
        m_pP862 = session;
    }
    m_pP862->StartSession(fullHandling);
    TRACE(u"InitP862 bFullHandling==%d\n", int(fullHandling));
}

// ---- Sound path ---------------------------------------------------------------------------

void CFTDIThread::StartSoundPath() {
    // If sound is not allowed or the thread cannot be started, m_pSound stays null and the rest of
    // the sound path is skipped.
    if (m_bSoundAllowed) {
        m_pSound = static_cast<CSoundThread*>(
            AfxBeginThread(RUNTIME_CLASS(CSoundThread), 3, 0, CREATE_SUSPENDED));
        if (m_pSound) {
            bool posted = true;
            if (m_Setup.snd.cSignal == 0)
                posted = m_pSound->PostThreadMessage(WM_SOUND_CAPTURE, kSamples, reinterpret_cast<LPARAM>(this));
            if (posted && m_Setup.snd.sRcCanal != 0)
                m_pSound->PostThreadMessage(WM_SOUND_PLAYBACK, kSamples, reinterpret_cast<LPARAM>(this));
        }
    }
    FreeDecoded();
    if (m_pSound) {
        // Allocated once and kept for later starts. Both are needed, as OnSoundIn gives up if
        // either is missing.
        for (BYTE*& capture : m_pCapture) {
            if (!capture) {
                capture = new (std::nothrow) BYTE[kSamples + 1];
                CL::_CHECK_MEM(capture, kMemCapture);
                std::memset(capture, 0, kSamples + 1);
            }
        }
        m_pSound->ResumeThread();
    }
}

void CFTDIThread::ChangeSoundSetup(const tagInitSoundStruct& snd) {
    // The exchange flag is down while the set-up changes and up again at the end, whatever it was
    // before. In calibration only the set-up itself is stored.
    m_bExchange = false;
    m_Setup.snd = snd;
    if (!IsCalibration()) {
        FreeDecoded();
        if (m_pSound) {
            // A length of 8000 starts the direction and 0 stops it. Both messages go out on every
            // change, even for a direction that stays the same.
            m_pSound->PostThreadMessage(WM_SOUND_CAPTURE, snd.cSignal == 0 ? kSamples : 0,
                                        reinterpret_cast<LPARAM>(this));
            m_pSound->PostThreadMessage(WM_SOUND_PLAYBACK, snd.sRcCanal != 0 ? kSamples : 0,
                                        reinterpret_cast<LPARAM>(this));
            // A stopped playback returns no buffers: the next one starts free.
            if (snd.sRcCanal == 0)
                std::fill(std::begin(m_bPlayBusy), std::end(m_bPlayBusy), false);
        }
        if (IsImitation())
            ImitSoundChanged();
    }
    m_bExchange = true;
}

const BYTE* CFTDIThread::ChooseAudio() {
    // The signed difference keeps the test right when the tick count wraps: a request at
    // 0xFFFFFFF0 seen at 0x10 gives 32 and is due. Until all conditions hold the request stays
    // pending. A due reference goes ahead of captured sound.
    if (m_bRefRequest && m_Setup.snd.cSignal == 6 && CommonFTDI::ResultsP862Required() &&
        std::int32_t(::GetTickCount() - m_uRefRequest) > 0) {
        m_bRefRequest = false;
        // Static because the caller receives a pointer to it after this function has returned.
        static const BYTE silence[kSamples] = {};
        const BYTE* second = silence;
        if (m_pP862 && m_iRefIndex < m_pP862->GetRefLength()) {
            if (const BYTE* ref = m_pP862->GetTestSecond(m_iRefIndex))
                second = ref;
            // Wraps to the start: with length 10, index 9 is followed by 0. The enclosing test
            // ensures the length is above zero, so the division is defined.
            m_iRefIndex = (m_iRefIndex + 1) % m_pP862->GetRefLength();
        }
        return second;
    }
    // A captured second is handed out once: clearing both marks stops the next tick from sending
    // it again, and null is returned until OnSoundIn delivers another.
    if (m_iLastCaptured >= 0 && m_pCapture[m_iLastCaptured] && m_bCaptureBusy[m_iLastCaptured]) {
        const int slot = m_iLastCaptured;
        m_bCaptureBusy[slot] = 0;
        m_iLastCaptured = -1;
        return m_pCapture[slot];
    }
    return nullptr;
}

void CFTDIThread::ReceivedAudio() {
    tagExchangeIn& in = m_pIn->in;
    if (in.usPayload == 0)
        return;
    const tagInitSoundStruct& snd = m_Setup.snd;
    // In imitation the payload is overwritten with the reference second, so the P.862 session is
    // fed the reference as if it had come back over the line.
    if (IsImitation() && snd.cSignal == 6 && m_pP862 && m_iRefIndex < m_pP862->GetRefLength()) {
        if (const BYTE* ref = m_pP862->GetTestSecond(m_iRefIndex))
            std::memcpy(in.bPayload, ref, kSamples);
        m_iRefIndex = (m_iRefIndex + 1) % m_pP862->GetRefLength();
    }

    // The second is decoded into the thread's own buffer and copied into a
    // free playback buffer: the sound thread may delete its buffers at any time.
    if (!m_pDecoded) {
        m_pDecoded = new (std::nothrow) std::int16_t[kSamples];
        CL::_CHECK_MEM(m_pDecoded, kMemDecoded);
        std::memset(m_pDecoded, 0, kSamples * sizeof(std::int16_t));
    }
    for (int i = 0; i < kSamples; ++i)
        m_pDecoded[i] = E1Data::alaw_expandB(in.bPayload[i]);
    // The counter moves only when a buffer was filled. With m_uPlayed at 7 the slot is 1; while
    // that slot is busy the second is not played and the next one tries slot 1 again.
    const int slot = int(m_uPlayed % 3);
    std::int16_t* samples = nullptr;
    if (m_pSound && !m_bPlayBusy[slot] && m_pSound->FillPlayback(slot, m_pDecoded, kSamples)) {
        if (snd.sRcTS != 255)
            m_pSound->PostThreadMessage(WM_SOUND_PLAY, WPARAM(m_uPlayed), 0);
        m_bPlayBusy[slot] = true;
        ++m_uPlayed;
        samples = m_pDecoded;
        ::Sleep(5);
    } else if (snd.sRcTS < 255) {
        samples = m_pDecoded;
    }
    if (!samples)
        return;
    {
        // Keeps the session pointer steady from the test to the end of AddDegradedSecond. The
        // posting below needs no session and stays outside the lock.
        CSingleLock guard(&m_P862Lock, TRUE);
        if (m_pP862 && snd.cSignal == 6) {
            if (CommonFTDI::ResultsP862Required())
                m_pP862->AddDegradedSecond(samples);
            else
                TRACE(u"NOT ResultsP862Required\n");
        }
    }
    if (snd.cSignal != 6 && CommonFTDI::SinMicDynRequired())
        CommonFTDI::PostToAllParents(WM_FTDI_SOUND_BLOCK, 0, reinterpret_cast<LPARAM>(samples),
                                     kSamples * sizeof(std::int16_t), CommonFTDI::AllWindows());
}

void CFTDIThread::OnSoundIn(LPARAM buffer) {
    if (!m_pSound || !m_pSound->HasCapture() || !m_pCapture[0] || !m_pCapture[1])
        return;
    const int slot = int(m_uCaptured % 2);
    // ChooseAudio hands out only the latest second, so an older one can stay busy. If slots 0 and
    // 1 fill with no send between, slot 1 is sent and slot 0 remains; the next buffer is dropped,
    // slot 0 is freed, and the buffer after it goes there.
    if (m_bCaptureBusy[slot]) {
        CLF::LFMessage1(nullptr, kEventCaptureDropped, kSoundSource, 1, m_uCaptured);
        m_bCaptureBusy[slot] = 0;
        return;
    }
    std::vector<std::int16_t> samples(kSamples);
    // The low bit of the message's number picks one of the sound thread's two buffers. If the read
    // fails, the slot and the counter stay as they were.
    if (!m_pSound->ReadCapture(int(buffer & 1), samples.data(), kSamples))
        return;
    for (int i = 0; i < kSamples; ++i)
        m_pCapture[slot][i] = E1Data::alaw_compressB(samples[i]);
    // Marked only after all 8000 samples are encoded, so ChooseAudio finds a complete second.
    ++m_uCaptured;
    m_bCaptureBusy[slot] = 1;
    m_iLastCaptured = slot;
}

void CFTDIThread::OnSoundOut(LPARAM buffer) {
    // Uses the same modulo 3 as ReceivedAudio, so a running number and its slot number free the
    // same buffer. Until this arrives the slot refuses new sound.
    if (m_pSound)
        m_bPlayBusy[std::uint32_t(buffer) % 3] = false;
}

void CFTDIThread::FreeDecoded() {
    delete[] m_pDecoded;
    // Null tells ReceivedAudio to allocate anew and makes a repeated call harmless.
    m_pDecoded = nullptr;
}
