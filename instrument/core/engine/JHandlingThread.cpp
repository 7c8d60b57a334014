// The desktop build has no jitter thread.
#ifndef Q5_DESKTOP
#include "JHandlingThread.h"

#include "Address.h"
#include "CL.h"
#include "CommonFTDI.h"
#include "DataD.h"
#include "E1Data.h"
#include "EngineMessages.h"
#include "JitterResult.h"

#include <cstdio>
#include <cstring>
#include <mutex>

IMPLEMENT_DYNCREATE(CJHandlingThread, CWinThread)

std::atomic<PFN_E1m_PHJ_Set> CJHandlingThread::s_PHJ_Set{nullptr};
// These pointers belong to the class, not to an object, and are atomic because RequestStop may run
// on another thread than the one that binds them.
std::atomic<PFN_E1m_PHJ> CJHandlingThread::s_PHJ{nullptr};
std::atomic<PFN_E1m_Res_Get> CJHandlingThread::s_Res_Get{nullptr};
std::atomic<PFN_E1m_Stop_Set> CJHandlingThread::s_Stop_Set{nullptr};

namespace {

constexpr double kFsKHz = 1024.0;
// One buffer is 32,768 words of two 8-bit fields, that is 65,536 samples or 64 ms at 1024 kHz.
constexpr int kBufWords = 32768;
constexpr short kBufBits = 8;
// Fills both band values of a record in selective mode, where they do not apply; a band result
// missing in the other mode gives 0 instead.
constexpr double kNoValue = 2147483647.0;
constexpr double kCodeStep = 3.0518509475997192e-05; // 1 / 32,767
constexpr std::size_t kOscClearBytes = 262144;
constexpr std::size_t kSpectrumBytes = JITTER_POINTS * sizeof(double);

// Guards the name, which may be set on one thread while another loads the library; readers get a
// copy made under the lock.
std::mutex s_nameLock;
CString s_libraryName; // empty: the DSP library's own name

CString LibraryName() {
    std::lock_guard guard(s_nameLock);
    return s_libraryName.IsEmpty() ? CString(CAddress::_ONDREL_LIB_()) : s_libraryName;
}

void ErrorBox(LPCTSTR text) {
    ::MessageBox(nullptr, text, nullptr, MB_OK | MB_ICONERROR);
}

// Holds the central state's lock (when there is one) and the write gate.
class RecordLock {
public:
    // The gate is taken first and the central lock second; the destructor releases them in
    // reverse. The lock pointer is read once, so the lock released is the one that was taken, even
    // if shared.lock changes meanwhile.
    explicit RecordLock(tagJitterShared& shared) : m_gate(shared.writeGate), m_lock(shared.lock.load()) {
        if (m_lock)
            m_lock->Lock();
    }
    ~RecordLock() {
        if (m_lock)
            m_lock->Unlock();
    }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

private:
    // Members are initialised in the order of declaration, so the gate must stay above the lock
    // pointer.
    std::lock_guard<std::mutex> m_gate;
    CCriticalSection* m_lock;
};

} // namespace

CJHandlingThread::CJHandlingThread() {
    // Until this thread has bound the library, RequestStop must report false. The pointers are
    // common to all objects, so the code counts on one jitter thread at a time.
    s_Stop_Set = nullptr;
    s_PHJ = nullptr;
}

CJHandlingThread::~CJHandlingThread() {
    UnLoadPHJLib();
}

void CJHandlingThread::SetLibraryName(LPCTSTR name) {
    std::lock_guard guard(s_nameLock);
    s_libraryName = name ? CString(name) : CString();
}

bool CJHandlingThread::RequestStop() {
    // The pointer is read once, so the test and the call use the same value.
    if (PFN_E1m_Stop_Set stop = s_Stop_Set.load()) {
        stop(1);
        return true;
    }
    return false;
}

// Must run before the library is loaded, since loading sets up the measurement with this clock
// code. A null collector detaches the thread: the block and both records become null, and buffers
// are then ignored.
void CJHandlingThread::SetCollector(CJitterCollector* collector, std::uint16_t adcClock) {
    m_usAdcClock = adcClock;
    m_pShared = collector ? collector->Shared() : nullptr;
    tagJitterResult* area = m_pShared ? m_pShared->records : nullptr;
    m_pRecordA = area;
    m_pRecordB = area ? area + 1 : nullptr;
    for (tagJitterResult* r : {m_pRecordA, m_pRecordB}) {
        if (!r)
            continue;
        r->iSamples = JITTER_SAMPLES;
        r->iPoints = JITTER_POINTS;
        CDataD::SetJitterResultOfffsets(reinterpret_cast<BYTE*>(r), r);
    }
}

// On FALSE, MFC skips the message loop and goes straight to ExitInstance, which still signals the
// exited event.
BOOL CJHandlingThread::InitInstance() {
    return LoadPHJLib() ? TRUE : FALSE;
}

bool CJHandlingThread::LoadPHJLib() {
    // A repeated call keeps the existing binding and does not set up the measurement again.
    if (m_hLib)
        return true;
    m_hLib = ::LoadLibrary(LibraryName());
    if (!m_hLib) {
        ErrorBox(_T("Cannot LOAD FFT LIBRARY for Jitter"));
        return false;
    }
    const auto fail = [this](LPCTSTR text) {
        ErrorBox(text);
        UnLoadPHJLib();
        return false;
    };
    auto set = reinterpret_cast<PFN_E1m_PHJ_Set>(::GetProcAddress(m_hLib, "E1m_PHJ_Set"));
    if (!set)
        return fail(_T("Cannot get _E1m_PHJ_Set"));
    s_PHJ_Set = set;
    auto phj = reinterpret_cast<PFN_E1m_PHJ>(::GetProcAddress(m_hLib, "E1m_PHJ"));
    if (!phj)
        return fail(_T("Cannot get _E1m_PHJ"));
    s_PHJ = phj;
    // Needs the set-up function bound above. A refused set-up shows a message but does not fail
    // the load.
    SetupPHJ();
    auto res = reinterpret_cast<PFN_E1m_Res_Get>(::GetProcAddress(m_hLib, "E1m_Res_Get"));
    if (!res)
        return fail(_T("Cannot get _E1m_Res_Get"));
    s_Res_Get = res;
    auto stop = reinterpret_cast<PFN_E1m_Stop_Set>(::GetProcAddress(m_hLib, "E1m_Stop_Set"));
    if (!stop)
        return fail(_T("Cannot get _E1m_Stop_Set"));
    // Published last, so RequestStop succeeds only once the other three functions have been found.
    s_Stop_Set = stop;
    return true;
}

void CJHandlingThread::UnLoadPHJLib() {
    // ExitInstance and the destructor both come here; the second call finds no handle and does
    // nothing.
    if (!m_hLib)
        return;
    // The stop request goes to this library too: no pointer outlives it.
    s_PHJ = nullptr;
    s_Stop_Set = nullptr;
    ::FreeLibrary(m_hLib);
    m_hLib = nullptr;
}

void CJHandlingThread::SetupPHJ() {
    PFN_E1m_PHJ_Set set = s_PHJ_Set.load();
    if (!set)
        return;
    const double fc = double(E1Data::FR_KHZ_ADC(m_usAdcClock));
    // Hertz become kilohertz: 1000 is passed as 1.0. Frequency 0 selects the non-selective
    // measurement, and a return of 0 means success.
    if (set(kFsKHz, fc, m_iCurrentFrequency * 0.001, 0.0, kBufWords, kBufBits) != 0)
        return;
    CString text(_T("Ошибка настройки измерителя джиттера "));
    CString values;
    values.Format(_T("_Fs_kHz=%8.1f, _Fc_kHz=%8.1f, _Tavr_s= %3.0f, _Buf_sz=%d, _Buf_pk=%d"), kFsKHz, fc, 0.0,
                  kBufWords, int(kBufBits));
    ErrorBox(text + values);
}

// The position found also indexes m_pValues, because names and values run in parallel; the names
// must therefore be copied in order and without gaps.
int CJHandlingThread::FindResult(int index) const {
    for (int i = 0; i < m_iNames; ++i)
        if (m_Names[i].index == index)
            return i;
    return -1;
}

void CJHandlingThread::MeasureBuffer(int channel, double deviation, double seriesSeconds, int impairment) {
    if (m_bQuitting || channel < 0 || channel > 1 || !m_pShared)
        return;
    tagJitterShared& shared = *m_pShared;
    PFN_E1m_PHJ phj = s_PHJ.load();
    PFN_E1m_Res_Get resGet = s_Res_Get.load();
    tagJitterResult* rec = Record(channel);
    if (phj && resGet && rec && shared.buffer) {
        // A requested frequency takes effect here, between two buffers. Several requests before a
        // buffer collapse into the last one, and a running measurement keeps its settings.
        const int wanted = m_iRequestedFrequency.load();
        if (wanted != m_iCurrentFrequency) {
            m_iCurrentFrequency = wanted;
            SetupPHJ();
        }
        phj(reinterpret_cast<unsigned short*>(shared.buffer.get()), deviation, seriesSeconds, 1);
        Nam* names = nullptr;
        m_pValues = nullptr;
        const short count = resGet(&m_pValues, &names);
        m_iNames = 0;
        // The copy is capped by the size of m_Names; a zero or negative count leaves no names, so
        // every lookup fails and the record is not written.
        if (names && m_pValues)
            for (int i = 0; i < count && i < kOndrelResultCount; ++i)
                m_Names[m_iNames++] = names[i];
        if (m_bQuitting)
            return;
        const bool selective = m_iCurrentFrequency != 0;
        const auto values = [this](int index) -> Val* {
            const int at = FindResult(index);
            return at < 0 ? nullptr : &m_pValues[at];
        };
        const auto has = [](const Val* v) { return v && v->n > 0 && v->y; };
        // This one value decides whether the record is written at all; the other results are
        // optional and have fallbacks or are skipped.
        Val* deciding = values(selective ? kPHJ_Fl_tct : kPHJitter_tct);
        bool post = false;
        {
            RecordLock guard(shared);
            // Once the stop has begun nothing is written: the records'
            // owner may free them when the stop returns.
            if (!shared.stopping && has(deciding)) {
                rec->iCanal = channel;
                rec->dwTick = ::GetTickCount();
                rec->dJitter = deciding->y[0];
                const Val* maxHz = values(kPHJ_max_Hz);
                rec->dMaxHz = has(maxHz) ? maxHz->y[0] : double(m_iCurrentFrequency);
                const Val* band1 = values(kPHJ20Hz_tct);
                const Val* band2 = values(kPHJ18kHz_tct);
                rec->dJitterBand2 = selective ? kNoValue : (has(band2) ? band2->y[0] : 0.0);
                rec->dJitterBand1 = selective ? kNoValue : (has(band1) ? band1->y[0] : 0.0);
                Val* osc = values(kPHJ_tct_us);
                if (has(osc)) {
                    const int n = osc->n < JITTER_SAMPLES ? osc->n : JITTER_SAMPLES;
                    double largest = -2147483648.0, smallest = 2147483647.0;
                    for (int i = 0; i < n; ++i) {
                        const double v = osc->y[i];
                        if (!(largest > v))
                            largest = v;
                        if (!(smallest < v))
                            smallest = v;
                    }
                    // Maps the trace onto the full 16-bit range, with value = dOffset + code *
                    // dScale. Samples from 1.0 to 3.0 give offset 2.0 and scale 1/32767, so 3.0
                    // becomes 32767 and 1.0 becomes -32767.
                    const double offset = (smallest + largest) * 0.5;
                    const double scale = (largest - offset) * kCodeStep;
                    rec->dOffset = offset;
                    rec->dScale = scale;
                    // A flat trace has scale 0 and would divide by zero. The old codes may stay,
                    // since any code times 0 still yields the offset.
                    if (scale != 0.0) {
                        const double inv = 1.0 / scale;
                        for (int i = 0; i < n; ++i) {
                            const double p = (osc->y[i] - offset) * inv;
                            // The cast cuts towards zero, so half is added away from zero first:
                            // 2.6 gives 3 and -2.6 gives -3.
                            rec->sSamples[i] = SHORT(p > 0 ? p + 0.5 : p - 0.5);
                        }
                    }
                    // Wiping must follow the coding loop, which still reads these samples. At most
                    // 32,768 doubles are cleared.
                    std::memset(osc->y, 0, std::min<std::size_t>(kOscClearBytes, std::size_t(osc->n) * sizeof(double)));
                }
                Val* spectrum = values(kPHJ_tct_lgHz);
                if (has(spectrum) && spectrum->x) {
                    // The size is capped at JITTER_POINTS doubles to fit the record's arrays. A
                    // shorter spectrum leaves the tail of the record as it was.
                    const std::size_t bytes =
                        std::min<std::size_t>(kSpectrumBytes, std::size_t(spectrum->n) * sizeof(double));
                    std::memcpy(rec->dValues, spectrum->y, bytes);
                    std::memset(spectrum->y, 0, bytes);
                    std::memcpy(rec->dFreqs, spectrum->x, bytes);
                    std::memset(spectrum->x, 0, bytes);
                }
                // With a stop event present the record is still filled but not announced. The
                // choice is made under the lock, the posting after its release, so the lock is not
                // held while windows are notified.
                post = shared.stopEvent.load() == nullptr;
                if (post)
                    rec->iSamples = JITTER_SAMPLES;
            }
        }
        if (post) {
            CommonFTDI::PostToAllParents(WM_FTDI_JITTER_SHOT, WPARAM(impairment), reinterpret_cast<LPARAM>(rec),
                                         kRecordBytes, CommonFTDI::AllWindows());
        }
    }
    if (m_bQuitting)
        return;
    // Reached even when nothing could be measured, so the buffer is given back. The flags are
    // cleared before the event is set, so whoever wakes on done finds the buffer free.
    shared.busy = 0;
    shared.ready = 0;
    if (shared.done)
        ::SetEvent(shared.done);
}

BOOL CJHandlingThread::PreTranslateMessage(MSG* pMsg) {
    switch (pMsg->message) {
    case WM_BASE_DESTROY:
        if (!m_bQuitting)
            Quit();
        return TRUE;
    case WM_JITTER_BUFFER:
        if (m_pShared && !m_pShared->stopping) {
            const int channel = int(pMsg->wParam);
            // The channel is checked before it indexes freqDev. The value is scaled to a fraction
            // of 2,048,000, so 2048 gives 0.001.
            const double deviation = channel == 0 || channel == 1
                                         ? m_pShared->freqDev[channel].load() * (1.0 / 2048000.0)
                                         : 0.0;
            MeasureBuffer(channel, deviation, double(pMsg->lParam) * 0.001, m_pShared->impairment);
        }
        // Tested again after the measurement, because a stop may have begun meanwhile. It also
        // covers a buffer skipped above, so a waiter on done is released either way.
        if (m_pShared && m_pShared->stopping && m_pShared->done)
            ::SetEvent(m_pShared->done);
        break;
    case WM_JITTER_FREQUENCY:
        RequestFrequency(int(pMsg->wParam));
        break;
    default:
        break;
    }
    return CWinThread::PreTranslateMessage(pMsg);
}

void CJHandlingThread::Quit() {
    // Set before the clean-up, so that a second WM_BASE_DESTROY does not start it again.
    m_bQuitting = true;
    try {
        // AfxEndThread does not call ExitInstance, so the library and the exited event are dealt
        // with here first.
        ExitInstance();
    } catch (CException* e) {
        CL::ExceptionMessage(e, _T("WM_BASE_DESTROY "));
        e->Delete();
    }
    EndThread(kExitCode);
}

void CJHandlingThread::EndThread(UINT code) {
    // TRUE lets MFC delete the thread object, and the call does not return, so nothing may touch
    // members after it.
    AfxEndThread(code, TRUE);
}

int CJHandlingThread::ExitInstance() {
    // The library is released before exited is signalled, so a waiter on that event can count on
    // the unloading being done.
    UnLoadPHJLib();
    if (m_pShared && m_pShared->exited)
        ::SetEvent(m_pShared->exited);
    return CWinThread::ExitInstance();
}
#endif // Q5_DESKTOP
