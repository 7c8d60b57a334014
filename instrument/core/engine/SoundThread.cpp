/*
 * Plays and records 16-bit sound at 8000 samples a second from one message-driven thread. Requests
 * and device completions arrive as thread messages, pass through PreTranslateMessage to Handle,
 * and end in the playback or the capture object; finished blocks are reported to a partner window
 * or thread by block number. Playback rotates three buffers and goes on only when
 * WM_SOUND_NEXT_OUT arrives, while capture rotates two and queues the next one itself. A playback
 * or capture message with a sample count must come first, since it creates the object and its
 * buffers. The mutex guards the two object pointers and the sample copies that other threads make
 * through FillPlayback and ReadCapture.
 */
#include "SoundThread.h"

#include "CL.h"
#include "DataD.h"
#include "WaveHelpers.h"

#include <platform/wnd.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int kRate = 8000;

// Zero-filled buffer and header; both null when either allocation failed.
template <class Sample>
bool MakeBuffer(Sample*& buffer, WAVEHDR*& header, DWORD bytes, DWORD flags) {
    // The length is given in bytes, so 320 bytes make 160 samples of 16 bits.
    buffer = new (std::nothrow) Sample[bytes / sizeof(Sample)]();
    header = new (std::nothrow) WAVEHDR{};
    if (!buffer || !header) {
        delete[] buffer;
        delete header;
        buffer = nullptr;
        header = nullptr;
        return false;
    }
    header->lpData = reinterpret_cast<LPSTR>(buffer);
    header->dwBufferLength = bytes;
    header->dwFlags = flags;
    return true;
}

// Whether a completion names one of an object's own headers.
template <std::size_t N>
bool HoldsHeader(WAVEHDR* const (&headers)[N], const WAVEHDR* header) {
    // Null is refused first: a slot that was never filled is null too and would match.
    return header && std::find(std::begin(headers), std::end(headers), header) != std::end(headers);
}

// Frees an object's buffers with their headers.
template <std::size_t N>
void FreeBuffers(std::int16_t* (&buffers)[N], WAVEHDR* (&headers)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        delete headers[i];
        delete[] buffers[i];
        headers[i] = nullptr;
        buffers[i] = nullptr;
    }
}

} // namespace

// ---- playback ---------------------------------------------------------------------------

COutSound::COutSound(int samples, CSoundThread* thread) : m_pThread(thread) {
    S_WAVEFORMATEX_PCM(m_wf, kRate);
    // Two bytes a sample: 160 samples give 320 bytes. A zero or negative count gives length 0; the
    // device is then opened, but no buffers are made.
    m_uBufLength = DWORD(std::max(samples, 0)) * 2;
    if (!Open() || m_uBufLength == 0)
        return;
    for (int i = 0; i < 3; ++i) {
        if (!MakeBuffer(m_pBuffer[i], m_pHeader[i], m_uBufLength, 0)) {
            CL::_CHECK_MEM(nullptr, 58020);
            return;
        }
        TrapMMError(waveOutPrepareHeader(m_hWaveOut, m_pHeader[i], sizeof(WAVEHDR)), u"waveOutPrepareHeader");
    }
}

COutSound::~COutSound() {
    if (m_hWaveOut) {
        // The reset makes the device give back every queued block. Without it the headers could
        // not be unprepared and the close would fail, because blocks were still playing.
        Reset();
        for (WAVEHDR* header : m_pHeader)
            if (header)
                TrapMMError(waveOutUnprepareHeader(m_hWaveOut, header, sizeof(WAVEHDR)), u"waveOutUnprepareHeader");
        TrapMMError(waveOutClose(m_hWaveOut), u"waveOutClose");
        m_hWaveOut = nullptr;
    }
    // The device is closed: every completion it sent is queued by now. They
    // name these headers, so they are taken before the headers go.
    MSG msg;
    // The window value -1 limits the search to messages posted to the thread itself. Only the
    // calling thread's queue is searched, so the object has to be deleted on the thread that
    // receives the completions. Each owned block is still reported to the partner, unless the
    // thread is stopping.
    while (PeekMessage(&msg, reinterpret_cast<HWND>(-1), MM_WOM_DONE, MM_WOM_DONE, PM_REMOVE))
        if (Owns(reinterpret_cast<WAVEHDR*>(msg.lParam)))
            m_pThread->PassOnPlayed(reinterpret_cast<WAVEHDR*>(msg.lParam)->dwUser);
    FreeBuffers(m_pBuffer, m_pHeader);
}

bool COutSound::Open() {
    if (m_hWaveOut)
        return true;
    const MMRESULT r = waveOutOpen(&m_hWaveOut, WAVE_MAPPER, &m_wf, DWORD_PTR(m_pThread->GetCallbackThread()),
                                   reinterpret_cast<DWORD_PTR>(this), CALLBACK_THREAD);
    if (r != MMSYSERR_NOERROR) {
        // A null handle is what makes Reset and the destructor skip the device after a failed
        // open.
        m_hWaveOut = nullptr;
        TrapMMError(r, u"waveOutOpen");
        CDataD::PMMessBox(u"Cannot play sound !(waveOutOpen)", MB_ICONSTOP);
        return false;
    }
    return true;
}

bool COutSound::Owns(const WAVEHDR* header) const { return HoldsHeader(m_pHeader, header); }

void COutSound::WriteBlock() {
    if (!HasBuffers())
        return;
    // Block numbers keep counting while the buffers rotate: block 7 uses buffer 1. The number
    // travels in dwUser and returns with the completion, which is how the partner learns which
    // block was played.
    WAVEHDR* header = m_pHeader[m_iBlock % 3];
    header->dwUser = DWORD_PTR(m_iBlock);
    int block = m_iBlock;
    TrapMMError(waveOutWrite(m_hWaveOut, header, sizeof(WAVEHDR)), u"waveOutWrite", 1, &block);
}

void COutSound::Reset() {
    if (m_hWaveOut)
        TrapMMError(waveOutReset(m_hWaveOut), u"waveOutReset");
}

// The index must be 0 to 2. A prepared header must not change its length, so it is unprepared,
// changed and prepared again.
void COutSound::SetBlockLength(int index, DWORD bytes) {
    WAVEHDR* header = m_pHeader[index];
    if (!header || header->dwBufferLength == bytes)
        return;
    // A header still playing keeps its length (the device reads it).
    if (!TrapMMError(waveOutUnprepareHeader(m_hWaveOut, header, sizeof(WAVEHDR)), u"waveOutUnprepareHeader"))
        return;
    header->dwBufferLength = bytes;
    TrapMMError(waveOutPrepareHeader(m_hWaveOut, header, sizeof(WAVEHDR)), u"waveOutPrepareHeader");
}

// Called for WM_SOUND_NEXT_OUT, not for the device's completion, so a new block is written only
// when it is asked for. A start with a fixed block number plays that one block and ends here.
void COutSound::OnBlockDone() {
    if (!m_bEndless || !HasBuffers())
        return;
    ++m_iBlock;
    WriteBlock();
}

// A negative block starts endless play at block 0; any other number plays just that block. percent
// shortens the block by up to 99 percent, and positive values count as 0.
void COutSound::Start(int block, int percent) {
    if (!HasBuffers())
        return;
    m_bEndless = block < 0;
    m_iBlock = block < 0 ? 0 : block;
    m_uStartTick = ::GetTickCount();
    // A longer or shorter buffer keeps pace with the channel; never past the
    // buffer and never below one sample.
    const double scaled = (std::clamp(percent, -99, 0) + 100) * 0.01 * double(m_uBufLength);
    // Clearing the lowest bit keeps whole 16-bit samples: with 320 bytes and -2 percent, 313.6
    // becomes 313 and then 312. At -99 percent, 3.2 ends as 2.
    SetBlockLength(m_iBlock % 3, std::max<DWORD>(DWORD(scaled) & ~DWORD(1), 2));
    WriteBlock();
}

void COutSound::Stop() {
    m_uStopTick = ::GetTickCount();
    const bool endless = m_bEndless != 0;
    // Cleared before the reset, so that a request for the next block, set off by the returned
    // blocks, writes nothing more. The old value is kept to decide whether the block number and
    // the elapsed milliseconds are shown.
    m_bEndless = 0;
    Reset();
    if (endless) {
        CString text;
        text.Format(u"nBl = %d  TC = %d", m_iBlock, int(m_uStopTick - m_uStartTick));
        CDataD::PMMessBox(text, MB_OK);
    }
}

// ---- capture ----------------------------------------------------------------------------

CInSound::CInSound(int samples, CSoundThread* thread) : m_pThread(thread) {
    S_WAVEFORMATEX_PCM(m_wf, kRate);
    m_iSamples = std::max(samples, 0);
    m_uBufLength = DWORD(m_iSamples) * 2;
    if (!Open() || m_uBufLength == 0)
        return;
    for (int i = 0; i < 2; ++i) {
        // MakeBuffer always makes a header as well. The delivered copy never goes to the device,
        // so its header is deleted at once and only the samples are kept.
        WAVEHDR* delivered = nullptr;
        if (!MakeBuffer(m_pBuffer[i], m_pHeader[i], m_uBufLength, WHDR_DONE) ||
            !MakeBuffer(m_pDelivered[i], delivered, m_uBufLength, 0)) {
            CL::_CHECK_MEM(nullptr, 58021);
            return;
        }
        delete delivered;
        TrapMMError(waveInPrepareHeader(m_hWaveIn, m_pHeader[i], sizeof(WAVEHDR)), u"waveInPrepareHeader");
    }
}

CInSound::~CInSound() {
    if (m_hWaveIn) {
        // As for playback, the queued buffers must come back before their headers are unprepared
        // and the device is closed.
        Reset();
        for (WAVEHDR* header : m_pHeader)
            if (header)
                TrapMMError(waveInUnprepareHeader(m_hWaveIn, header, sizeof(WAVEHDR)), u"waveInUnprepareHeader");
        TrapMMError(waveInClose(m_hWaveIn), u"waveInClose");
        m_hWaveIn = nullptr;
    }
    // Buffers returned by the reset carry nothing to pass on; they go with
    // their headers.
    MSG msg;
    while (PeekMessage(&msg, reinterpret_cast<HWND>(-1), MM_WIM_DATA, MM_WIM_DATA, PM_REMOVE)) {
    }
    FreeBuffers(m_pBuffer, m_pHeader);
    // DeleteCapture clears the thread's pointer under the lock before this runs, so ReadCapture
    // can no longer reach these copies.
    for (std::int16_t*& delivered : m_pDelivered) {
        delete[] delivered;
        delivered = nullptr;
    }
}

bool CInSound::Open() {
    if (m_hWaveIn)
        return true;
    WAVEINCAPS caps{};
    // A missing format only brings up the message; whether capture works is decided by waveInOpen
    // below.
    if (waveInGetDevCaps(0, &caps, sizeof caps) != MMSYSERR_NOERROR || !(caps.dwFormats & WAVE_FORMAT_1M08))
        CDataD::PMMessBox(u"Wave format not sapported \n", MB_ICONSTOP);
    MMRESULT r = waveInOpen(&m_hWaveIn, WAVE_MAPPER, &m_wf, DWORD_PTR(m_pThread->GetCallbackThread()),
                            reinterpret_cast<DWORD_PTR>(this), CALLBACK_THREAD);
    if (r == MMSYSERR_NOERROR) {
        // The device runs from here on, but it has nowhere to put samples until Start queues the
        // buffers.
        r = waveInStart(m_hWaveIn);
        if (r != MMSYSERR_NOERROR) {
            TrapMMError(r, u"waveInStart");
            // An opened device that does not start is closed here, because the handle is set to
            // null below and could not be closed later.
            waveInClose(m_hWaveIn);
        }
    } else {
        TrapMMError(r, u"waveInOpen");
    }
    if (r != MMSYSERR_NOERROR) {
        m_hWaveIn = nullptr;
        CDataD::PMMessBox(u"Cannot play sound!", MB_ICONSTOP);
        return false;
    }
    return true;
}

bool CInSound::Owns(const WAVEHDR* header) const { return HoldsHeader(m_pHeader, header); }

void CInSound::AddBuffer() {
    if (!HasBuffers())
        return;
    WAVEHDR* header = m_pHeader[m_iBlock & 1];
    header->dwUser = DWORD_PTR(m_iBlock);
    TrapMMError(waveInAddBuffer(m_hWaveIn, header, sizeof(WAVEHDR)), u"waveInAddBuffer");
}

// Two buffers are queued so that the device can fill one while the other is being copied. m_iBlock
// is left at 1, the last number queued.
void CInSound::Start() {
    if (!HasBuffers())
        return;
    m_bCapturing = 1;
    m_iBlock = 0;
    AddBuffer();
    m_iBlock = 1;
    AddBuffer();
}

void CInSound::OnData() {
    if (!m_bCapturing)
        return;
    // The first completion raises the number from 1 to 2, which is buffer 0 again, the one that
    // has just come back; the next raises it to 3, buffer 1.
    ++m_iBlock;
    AddBuffer();
}

void CInSound::Stop() {
    // Cleared before the reset: the reset returns the queued buffers as completions, and OnData
    // would otherwise queue them again.
    m_bCapturing = 0;
    Reset();
}

void CInSound::Reset() {
    if (m_hWaveIn)
        TrapMMError(waveInReset(m_hWaveIn), u"waveInReset");
}

// The caller holds the thread's lock, since ReadCapture may be copying from the same place.
void CInSound::Deliver(const WAVEHDR& header) {
    std::int16_t* out = m_pDelivered[header.dwUser & 1];
    const DWORD bytes = std::min(header.dwBytesRecorded, m_uBufLength);
    std::memcpy(out, header.lpData, bytes);
    // The rest is zeroed so that a short block does not end in older samples: with 200 of 320
    // bytes recorded, the last 120 become silence.
    std::memset(reinterpret_cast<BYTE*>(out) + bytes, 0, m_uBufLength - bytes);
}

// ---- the thread -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSoundThread, CWinThread)

CSoundThread::CSoundThread() = default;

// After a normal ExitInstance both pointers are null already and these calls do nothing.
CSoundThread::~CSoundThread() {
    DeletePlayback();
    DeleteCapture();
}

BOOL CSoundThread::InitInstance() {
    m_hExitEvent = nullptr;
    return TRUE;
}

// Thread messages belong to no window, so they are caught here, before the message loop would
// dispatch them.
BOOL CSoundThread::PreTranslateMessage(MSG* pMsg) {
    switch (pMsg->message) {
    case MM_WOM_DONE:
    case MM_WIM_DATA:
    case WM_SOUND_CAPTURE:
    case WM_SOUND_PLAYBACK:
    case WM_SOUND_NEXT_OUT:
    case WM_SOUND_PLAY:
    case WM_SOUND_STOP_PLAY:
    case WM_SOUND_DESTROY:
    case WM_SOUND_NEXT_IN:
    case WM_START_GET:
    case WM_SOUND_STOP_GET:
        // Once the end has begun, other sound messages are swallowed, so that none starts or uses
        // an object being taken down.
        if (m_bStopping && pMsg->message != WM_SOUND_DESTROY)
            return TRUE;
        if (Handle(pMsg))
            return TRUE;
        break;
    default:
        break;
    }
    return CWinThread::PreTranslateMessage(pMsg);
}

// True when the message is consumed here.
bool CSoundThread::Handle(MSG* pMsg) {
    const LPCTSTR context = pMsg->message == MM_WOM_DONE         ? u"WOM_DONE"
                            : pMsg->message == WM_SOUND_DESTROY ? u"WM_SOUND_DESTROY "
                            : pMsg->message == WM_START_GET     ? u"WM_START_GET "
                                                                : u"PreTranslateMessage -ThoundThread ";
    try {
        switch (pMsg->message) {
        case MM_WOM_DONE:
            OnWaveOutDone(reinterpret_cast<WAVEHDR*>(pMsg->lParam));
            break;
        case MM_WIM_DATA:
            OnWaveInData(reinterpret_cast<WAVEHDR*>(pMsg->lParam));
            break;
        case WM_SOUND_CAPTURE:
            OnCapture(pMsg->wParam, pMsg->lParam);
            return true;
        case WM_SOUND_PLAYBACK:
            OnPlayback(pMsg->wParam, pMsg->lParam);
            return true;
        case WM_SOUND_NEXT_OUT:
            if (m_pOut)
                m_pOut->OnBlockDone();
            break;
        case WM_SOUND_PLAY:
            if (m_pOut)
                m_pOut->Start(int(pMsg->wParam), int(pMsg->lParam));
            break;
        case WM_SOUND_STOP_PLAY:
            if (m_pOut)
                m_pOut->Stop();
            break;
        case WM_SOUND_DESTROY:
            // Set before the objects are stopped, because PassOnPlayed checks it and then no
            // longer posts the returned blocks to the partner.
            m_bStopping = true;
            m_hExitEvent = reinterpret_cast<HANDLE>(pMsg->lParam);
            if (m_pOut)
                m_pOut->Stop();
            if (m_pIn)
                m_pIn->Stop();
            // AfxEndThread does not call ExitInstance, so it is called by hand to close the
            // devices and signal the event. The event therefore says that the sound objects are
            // gone, not that the thread has ended.
            ExitInstance();
            // This call deletes the thread object and does not return, so control never runs on
            // into the next case.
            AfxEndThread(0, TRUE);
        case WM_SOUND_NEXT_IN:
            if (m_pIn)
                m_pIn->OnData();
            break;
        case WM_START_GET:
            if (m_pIn)
                m_pIn->Start();
            break;
        case WM_SOUND_STOP_GET:
            if (m_pIn)
                m_pIn->Stop();
            break;
        default:
            break;
        }
    } catch (CException* e) {
        if (pMsg->message == MM_WIM_DATA) {
            CString text;
            const auto* h = reinterpret_cast<const WAVEHDR*>(pMsg->lParam);
            // Owns compares pointers only, so dwUser is read just for a header of the present
            // object; for others the text shows -1.
            text.Format(u"MM_WIM_DATA : nN=%d ", m_pIn && m_pIn->Owns(h) ? int(h->dwUser) : -1);
            CL::ExceptionMessage(e, text);
        } else {
            CL::ExceptionMessage(e, context);
        }
        // Class library exceptions are caught by pointer and have to be released by the handler.
        e->Delete();
    }
    return false;
}

// The window has precedence over the thread; with neither set, nothing is posted. The block number
// goes in lParam.
void CSoundThread::PostToPartner(CWnd* window, CWinThread* thread, UINT message, LPARAM block) {
    if (window)
        ::PostMessage(window->m_hWnd, message, 0, block);
    else if (thread)
        thread->PostThreadMessage(message, 0, block);
}

void CSoundThread::OnWaveOutDone(WAVEHDR* header) {
    // Only headers of the present object (a deleted one took its own).
    if (!m_pOut || !m_pOut->Owns(header))
        return;
    header->dwFlags &= ~DWORD(WHDR_DONE);
    PassOnPlayed(header->dwUser);
}

void CSoundThread::PassOnPlayed(DWORD_PTR block) {
    if (!m_bStopping)
        PostToPartner(m_pOutWnd, m_pOutThread, WM_FTDI_SOUND_OUT, LPARAM(block));
}

void CSoundThread::OnWaveInData(WAVEHDR* header) {
    if (!m_pIn || !m_pIn->Owns(header))
        return;
    {
        // The samples are copied before the partner is told and before the buffer goes back to the
        // device. Block 7 lies in copy 1 until block 9 replaces it, so the partner has to read it
        // before then.
        std::lock_guard<std::mutex> guard(m_lock);
        m_pIn->Deliver(*header);
    }
    PostToPartner(m_pInWnd, m_pInThread, WM_FTDI_SOUND_IN, LPARAM(header->dwUser));
    header->dwBytesRecorded = 0;
    m_pIn->OnData();
    ::Sleep(1);
}

namespace {

// The partner as a window, or else as a thread of the class library.
void SplitPartner(LPARAM partner, CWnd*& window, CWinThread*& thread) {
    // The value must be a CObject pointer or 0. Whatever is not a CWnd is taken to be a CWinThread
    // without a further check, so no other class may be passed.
    auto* object = reinterpret_cast<CObject*>(partner);
    window = object && object->IsKindOf(RUNTIME_CLASS(CWnd)) ? static_cast<CWnd*>(object) : nullptr;
    thread = object && !window ? static_cast<CWinThread*>(object) : nullptr;
}

} // namespace

void CSoundThread::OnCapture(WPARAM samples, LPARAM partner) {
    // A count of 0 is the request to stop and delete the capture.
    if (samples == 0) {
        if (m_pIn)
            m_pIn->Stop();
        DeleteCapture();
        return;
    }
    m_iInSamples = int(samples);
    SplitPartner(partner, m_pInWnd, m_pInThread);
    // An existing object keeps its buffers and length; only the partner changes for it. A new
    // length needs a message with 0 first.
    if (m_pIn)
        return;
    auto* in = new (std::nothrow) CInSound(m_iInSamples, this);
    CL::_CHECK_MEM(in, 58022);
    if (!in)
        return;
    {
        // The object is built before the lock is taken, so other threads see either null or a
        // finished object and do not wait while the device opens.
        std::lock_guard<std::mutex> guard(m_lock);
        m_pIn = in;
    }
    // Capture starts at once, whereas playback waits for WM_SOUND_PLAY, which leaves time to fill
    // its buffers.
    m_pIn->Start();
}

void CSoundThread::OnPlayback(WPARAM samples, LPARAM partner) {
    if (samples == 0) {
        if (m_pOut)
            m_pOut->Stop();
        DeletePlayback();
        return;
    }
    m_iOutSamples = int(samples);
    SplitPartner(partner, m_pOutWnd, m_pOutThread);
    if (m_pOut)
        return;
    auto* out = new (std::nothrow) COutSound(m_iOutSamples, this);
    CL::_CHECK_MEM(out, 58023);
    std::lock_guard<std::mutex> guard(m_lock);
    // After a failed allocation this stores null, which the message handlers and FillPlayback
    // check for.
    m_pOut = out;
}

void CSoundThread::DeletePlayback() {
    COutSound* out = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The pointer is taken out under the lock and the object deleted after it. FillPlayback
        // either finishes its copy first or finds null, and no caller waits while the device
        // closes.
        std::swap(out, m_pOut);
    }
    delete out;
}

void CSoundThread::DeleteCapture() {
    CInSound* in = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::swap(in, m_pIn);
    }
    delete in;
}

int CSoundThread::ExitInstance() {
    DeletePlayback();
    DeleteCapture();
    // Signalled only after both devices are closed, so whoever waits for the event finds them
    // released.
    if (m_hExitEvent)
        SetEvent(m_hExitEvent);
    return CWinThread::ExitInstance();
}

// n is a buffer index from 0 to 2, so the caller reduces a block number modulo 3 first. The lock
// is held during the copy, which keeps the buffer from being deleted meanwhile.
bool CSoundThread::FillPlayback(int n, const std::int16_t* samples, int count) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_pOut || !m_pOut->HasBuffers() || n < 0 || n > 2 || !samples)
        return false;
    // A count outside the buffer is clamped, not refused: with 160 samples, 200 copies 160 and -5
    // copies none, both with true. After a shorter count the rest keeps its old samples.
    std::memcpy(m_pOut->GetBuffer(n), samples, sizeof(std::int16_t) * std::clamp(count, 0, m_pOut->GetSamples()));
    return true;
}

bool CSoundThread::ReadCapture(int n, std::int16_t* samples, int count) const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_pIn || !m_pIn->HasBuffers() || !samples)
        return false;
    // The lowest bit picks the copy, so the block number from WM_FTDI_SOUND_IN can be passed
    // unchanged: 7 reads copy 1.
    std::memcpy(samples, m_pIn->GetDelivered(n & 1), sizeof(std::int16_t) * std::clamp(count, 0, m_pIn->GetSamples()));
    return true;
}

// The answer holds only for the moment; the object may be deleted right after, which is why
// FillPlayback checks again under the lock.
bool CSoundThread::HasPlayback() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pOut && m_pOut->HasBuffers();
}

bool CSoundThread::HasCapture() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pIn && m_pIn->HasBuffers();
}
