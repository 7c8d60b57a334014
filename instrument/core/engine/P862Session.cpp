/*
 * Builds an A-law test signal with DTMF markers around a reference recording, and cuts the
 * returned signal out of one-second deliveries by finding such markers. SetReference rebuilds the
 * test signal and StartSession clears the cut. AddDegradedSecond then searches, fills the tank
 * and, once the end is known, calls StartDataHandling in full handling, which copies both signals
 * into a block for a worker thread. CP862Work is the state shared with that thread; its evaluation
 * flag keeps new seconds out of the tank while a cut is being handled. Messages leave through the
 * sink.
 */
#include "P862Session.h"

#include "Address.h"
#include "CL.h"
#include "CommonFTDI.h"
#include "DTMF.h"
#include "DataD.h"
#include "E1Data.h"
#include "EngineMessages.h"
#include "P862Thread.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kMemBase = 53000;
// How long the end waits for a running scoring and for the thread to end.
constexpr DWORD kScoringEndMs = 2500;
constexpr DWORD kThreadEndMs = 1000;
// Pauses of the session (ms).
constexpr DWORD kHandOverMs = 200;
constexpr DWORD kProgressMs = 20;
constexpr DWORD kUnusableMs = 10;

// A whole number at the start of a text (blanks skipped, a sign allowed),
// limited to +-10^9; 0 when it holds none.
int LeadingInteger(const CString& text) {
    int i = 0;
    const int n = text.GetLength();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long v = 0;
    // The limit is applied at each digit, so a long row of digits cannot overflow. The text " -250
    // ms" gives -250 and "abc" gives 0.
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i)
        v = std::min<long long>(v * 10 + (text[i] - u'0'), 1000000000LL);
    return int(negative ? -v : v);
}

// "P862_FirstPart" of the instrument's key/value file; 0 when the file or
// the key is missing or holds no number.
int ReadFirstPart() {
    const CString path = CDataD::thDEF_INI_FILENAME(0);
    if (CL::FileExists(path) == 0)
        return 0;
    const CString def(u"0");
    CString value;
    CL::ReadFileString("P862_FirstPart", &path, &def, value, true);
    return LeadingInteger(value);
}

void Trace(const char16_t* text) {
    (void)text; // a debug line only
    TRACE(u"%s", text);
}

} // namespace

// ---- Where the messages go ---------------------------------------------------

void CP862Sink::ToWindows(UINT message, WPARAM wParam, LPARAM lParam, DWORD size) {
    CommonFTDI::PostToAllParents(message, wParam, lParam, size, CommonFTDI::AllWindows());
}

void CP862Sink::ToAcquisition(UINT message, WPARAM wParam, LPARAM lParam) {
    CommonFTDI::PostToFTDIThread(message, wParam, lParam);
}

bool CP862Sink::SpectrumWanted() { return CommonFTDI::SpectrP862Required(); }

// ---- Construction and end ------------------------------------------------------

CP862Session::CP862Session(void* resultBuffer, const tagInitSoundStruct& sound, std::shared_ptr<CP862Sink> sink)
    : m_pWork(std::make_shared<CP862Work>()), m_Sound(sound) {
    // A sink given by the caller replaces the default one and so receives the session's messages
    // instead.
    m_pWork->sink = sink ? std::move(sink) : std::make_shared<CP862Sink>();
    m_pWork->result = resultBuffer;
    m_pWork->library = CAddress::_HALBRIK_LIB_();
    m_pDetector = std::make_unique<CDetectDTMF>(kBlockSamples);
    CL::_CHECK_MEM(m_pDetector.get(), kMemBase + 1);
    m_pDetector->Reset();
    m_iSpectrLength = m_pDetector->GetFrameSize();
    m_Reference.assign(size_t(kRefCapacity), 0);
    // Set before ReloadReference, so that the first test signal is already built with the final
    // lead-in.
    SetLeadIn(ReadFirstPart());
    m_Tank.assign(size_t(kTankSize), 0);
    ReloadReference();
}

CP862Session::~CP862Session() {
    CP862Work& w = *m_pWork;
    // Raised first: AddDegradedSecond and PostSpectrum return early from here on.
    w.stopping = true;
    if (w.evaluation && m_ThreadId) {
        // The function pointer is loaded once, so the test and the call use the same value. The
        // call is made only while a scoring runs.
        if (HalbrikExitFn exits = w.exits.load(); exits && w.evaluating)
            exits(1);
        // The thread's end of a scoring: bounded, and the work stays alive
        // for the thread whatever happens here.
        const DWORD until = ::GetTickCount() + kScoringEndMs;
        // The signed difference stays right when the tick count wraps: at 0xFFFFFF00 the limit is
        // 0x000008C4, and the difference is still -2500.
        while (w.evaluating && std::int32_t(::GetTickCount() - until) < 0)
            ::Sleep(10);
    }
    // No result goes into the owner's buffer from now on.
    {
        // SetLock uses the same guard. The owner may free both objects once the session is gone,
        // while the shared work can live on in the thread.
        std::lock_guard guard(w.guard);
        w.result = nullptr;
        w.lock = nullptr;
    }
    m_Tank.clear();
    m_Search.clear();
    m_Spectrum.clear();
    if (m_ThreadId) {
        ::PostThreadMessage(m_ThreadId, WM_BASE_DESTROY, 0, 0);
        if (m_hThread)
            ::WaitForSingleObject(m_hThread, kThreadEndMs);
    }
    if (m_hThread)
        ::CloseHandle(m_hThread);
    // Set after the waits, so that whoever waits for it finds the session's shutdown steps done.
    if (m_hCompletion)
        ::SetEvent(m_hCompletion);
}

void CP862Session::SetLock(CCriticalSection* lock) {
    std::lock_guard guard(m_pWork->guard);
    m_pWork->lock = lock;
}

// The name can change only until the thread exists; later calls have no effect. A null name
// becomes an empty one.
void CP862Session::SetEngineLibrary(LPCTSTR name) {
    if (!m_ThreadId)
        m_pWork->library = name ? CString(name) : CString();
}

// With 8000 samples a second, a firstPart of 0 gives a lead-in of 8000; -8000 and anything below
// give 0.
void CP862Session::SetLeadIn(int firstPart) {
    // The lead-in is never negative and stays within kMaxFirstPart + 8000,
    // so that both markers and the reference lie inside the test signal.
    m_iLeadIn = std::clamp(firstPart, -kSecondSamples, kMaxFirstPart) + kSecondSamples;
    // This is the formula of BuildTestSignal, applied to the longest reference allowed.
    m_iTestCapacity = (m_iLeadIn + 2 * DTMFSequenceSamples() + kRefCapacity + 31999) / kSecondSamples;
    // The lead-in shifts both markers and the reference, so an existing signal has to be built
    // again.
    if (m_iRefPoints > 0)
        BuildTestSignal();
}

// These offsets restate the marker arithmetic used in collection: symbol + 2000 is what
// OnStartMarker adds, and 2 * (1000 - symbol) is the negative of the 2 * symbol - 2000 that goes
// into the end index.
int CP862Session::GetStartOffset() const { return 2 * (1000 - DTMFSymbolSamples()); }
int CP862Session::GetEndOffset() const { return DTMFSymbolSamples() + 2000; }

// ---- Reference and test signal ----------------------------------------------------

void CP862Session::ReloadReference() {
    // The file is picked by its index in the list of names. An index past the end leaves the
    // current reference as it is.
    CArray<CString, CString> names;
    CPM_pesq::ReadP862File(names, nullptr);
    const int index = m_Sound.bCarried19;
    if (index >= names.GetSize())
        return;
    m_iRefSeconds = 0;
    const CString path = CPM_pesq::thP862_Folder() + names[index] + u".wav";
    if (CL::FileExists(path) == 0)
        return;
    CFile f;
    if (!f.Open(path, CFile::modeRead)) {
        CL::MyFormatMessage(::GetLastError(), path);
        return;
    }
    // The fields are read at the fixed places of a plain PCM WAV header: channels at 22, rate at
    // 24, bits at 34. Samples are taken from byte 48 on. A file shorter than the header leaves the
    // values at 0 and fails the format test.
    BYTE head[48]{};
    const ULONGLONG length = f.GetLength();
    std::uint16_t channels = 0, bits = 0;
    std::uint32_t rate = 0;
    if (length >= sizeof head && f.Read(head, sizeof head) == sizeof head) {
        std::memcpy(&channels, head + 22, 2);
        std::memcpy(&rate, head + 24, 4);
        std::memcpy(&bits, head + 34, 2);
    }
    if (channels != 1 || rate != 8000 || bits != 16) {
        CDataD::PMMessBox(CString(u"Недопустимый формат файла ") + path, MB_ICONSTOP);
        return;
    }
    const ULONGLONG n = (length - sizeof head) / 2;
    // The length is rounded up to whole seconds, so 8001 samples count as 2. An empty or overlong
    // file sets the test length to 0, and GetTestSecond then returns null.
    if (n == 0 || (n + 7999) / 8000 >= ULONGLONG(kMaxRefSeconds) || n > ULONGLONG(kRefCapacity)) {
        m_iRefPoints = 0;
        m_iTestSeconds = 0;
        return;
    }
    // The whole buffer is cleared, so a shorter file leaves no remains of a longer one behind its
    // samples.
    std::fill(m_Reference.begin(), m_Reference.end(), std::int16_t(0));
    if (f.Read(m_Reference.data(), UINT(n * 2)) != UINT(n * 2)) {
        m_iRefPoints = 0;
        m_iTestSeconds = 0;
        return;
    }
    SetReference(m_Reference.data(), int(n));
}

void CP862Session::SetReference(const std::int16_t* samples, int count) {
    count = std::clamp(count, 0, kRefCapacity);
    // ReloadReference passes the internal buffer itself; clearing it here would erase the samples
    // just read.
    if (samples != m_Reference.data()) {
        std::fill(m_Reference.begin(), m_Reference.end(), std::int16_t(0));
        if (samples && count > 0)
            std::memcpy(m_Reference.data(), samples, size_t(count) * 2);
    }
    // Null samples mean an empty reference, whatever count says.
    m_iRefPoints = samples ? count : 0;
    m_iRefSeconds = (m_iRefPoints + kSecondSamples - 1) / kSecondSamples;
    m_pWork->refPoints = m_iRefPoints;
    BuildTestSignal();
}

// The order is lead-in, start marker, 4000 samples of silence, reference, 4000 of silence, end
// marker, silence. With a lead-in of 8000, a marker of 2400 and 40000 reference samples, the
// reference starts at 14400 and the end marker at 58400.
void CP862Session::BuildTestSignal() {
    const int m = DTMFSequenceSamples();
    const int n = m_iRefPoints;
    if (n <= 0) {
        m_iTestSeconds = 0;
        return;
    }
    // The 31999 is made of the two gaps (8000), at least 16000 samples of silence after the end
    // marker, and 7999 for rounding up. The example above gives 84799 / 8000, which is 10 seconds.
    m_iTestSeconds = (m_iLeadIn + 2 * m + n + 31999) / kSecondSamples;
    m_TestSignal.assign(size_t(m_iTestSeconds) * kSecondSamples, E1Data::alaw_compressB(0));
    CGenDTMF gen;
    BYTE* at = m_TestSignal.data() + m_iLeadIn;
    gen.Generate(false, m_Sound.bDTMFLevel, &at);
    int peak = 0;
    for (int i = 0; i < n; ++i)
        peak = std::max(peak, std::abs(int(m_Reference[size_t(i)])));
    BYTE* ref = m_TestSignal.data() + m_iLeadIn + m + 4000;
    // An all-zero reference has no peak to scale by; its stretch keeps the silence filled in
    // above.
    if (peak > 0) {
        // The gain depends on the peak, not on the loudness of the recording. The level counts as
        // attenuation in dB: level 0 brings the peak to about 16208, level 20 to about 1621.
        const double g = 20924.0 * std::sqrt(0.6 * std::pow(10.0, -double(m_Sound.cLevel) / 10.0)) / peak;
        for (int i = 0; i < n; ++i) {
            const double v = std::round(double(m_Reference[size_t(i)]) * g); // half away from zero
            ref[i] = E1Data::alaw_compressB(std::int16_t(std::clamp(v, -32768.0, 32767.0)));
        }
    }
    at = m_TestSignal.data() + m_iLeadIn + m + 4000 + n + 4000;
    gen.Generate(true, m_Sound.bDTMFLevel, &at);
}

// Seconds count from 0. The pointer leads into m_TestSignal, so it must not be kept across a
// rebuild of the signal.
const BYTE* CP862Session::GetTestSecond(int k) const {
    if (k < 0 || k >= m_iTestSeconds || size_t(k + 1) * kSecondSamples > m_TestSignal.size())
        return nullptr;
    return m_TestSignal.data() + size_t(k) * kSecondSamples;
}

// ---- Collection ----------------------------------------------------------------

void CP862Session::ResetDetector() {
    m_pDetector->Reset();
    m_pDetector->ClearKeyText();
}

// Only 0 and 1 change the handling mode; other values, such as the 255 used in this class, keep
// it. The tank's contents stay, since resetting the indices is enough.
void CP862Session::StartSession(BYTE flags) {
    if (flags == 0 || flags == 1)
        m_pWork->fullHandling = flags != 0;
    m_iWrite = 0;
    // INT_MAX stands for an index not found yet, and AddDegradedSecond chooses its steps by it.
    m_iBeginning = INT_MAX;
    m_iEnd = INT_MAX;
    m_iDegPoints = 0;
    m_pWork->evaluation = false;
    m_iPut = 0;
    m_iCarried = 0;
    m_bReadyTraced = false;
    ResetDetector();
}

// Stops at the first marker and returns its position counted from the start of the search buffer,
// or INT_MAX. The sign must be read before the block offset is added: an end result of -30 in
// block 2 returns 2 * kBlockSamples - 30, which no longer looks negative.
int CP862Session::FindMarker(int blocks, bool& start) {
    const bool wanted = m_pWork->sink->SpectrumWanted();
    for (int i = 0; i < blocks; ++i) {
        const int r = m_pDetector->ProcessBlock(m_Search.data() + kBlockSamples * i);
        // The detector has just worked on this block, so its power values are reused instead of
        // calculating a spectrum.
        if (i == 0 && wanted)
            PostSpectrum(m_pDetector->GetPower());
        if (r != INT_MAX) {
            // A start result is zero or positive, an end result negative.
            start = r >= 0;
            return r + kBlockSamples * i;
        }
    }
    return INT_MAX;
}

namespace {
// The last four keys the detector collected (zero-padded).
void LastFourKeys(const char* keys, char* out) {
    std::memset(out, 0, 4);
    if (!keys)
        return;
    // The keys "12345" give "2345"; "79" gives 7, 9 and two zero bytes. Four keys leave no
    // terminator, so readers must pass the length.
    const size_t n = std::strlen(keys);
    const size_t from = n > 4 ? n - 4 : 0;
    std::memcpy(out, keys + from, n - from);
}
} // namespace

void CP862Session::OnStartMarker(int position) {
    CP862Work& w = *m_pWork;
    // The index may lie beyond the current second. Position 6700 with a symbol of 800 gives 9500,
    // which AddDegradedSecond brings down by skipping seconds.
    m_iBeginning = position + DTMFSymbolSamples() + 2000;
    m_iWrite = 0;
    m_iEnd = INT_MAX;
    // The keys have to be copied before ResetDetector clears them.
    LastFourKeys(m_pDetector->GetKeyText(), w.markers.cStart);
    w.markers.bStartZero = 0;
    ResetDetector();
    if (w.fullHandling)
        w.sink->ToAcquisition(WM_FTDI_P862_STATE, 1, LPARAM(-1));
    w.sink->ToWindows(WM_FTDI_P862_PROGRESS, 5, reinterpret_cast<LPARAM>(&w.markers), sizeof w.markers);
}

// The limits are not symmetric. For a reference of 40000 samples, lengths from 36000 to 56000
// pass; for 60000 the range is 56000 to 80000, as a third then exceeds 16000.
bool CP862Session::DegradedLengthUsable(int degraded, int reference) {
    return !(reference > degraded + 4000 || degraded > reference + std::max(reference / 3, 16000));
}

// The end index is stored before the length is judged and stays set even when the result is false.
bool CP862Session::CheckEnd(int endIndex) {
    m_iEnd = endIndex;
    if (!DegradedLengthUsable(m_iEnd - m_iBeginning, m_iRefPoints)) {
        ::Sleep(kUnusableMs);
        m_pWork->sink->ToWindows(WM_FTDI_P862_PROGRESS, 2, 0, 0);
        ResetDetector();
        return false;
    }
    return true;
}

// Expects exactly kSecondSamples samples, which are copied before the call returns. One call can
// find a marker, store the second and complete the cut, so the order of the numbered steps
// matters.
void CP862Session::AddDegradedSecond(const std::int16_t* samples) {
    CP862Work& w = *m_pWork;
    if (!samples || w.stopping || m_Tank.empty())
        return;
    ++m_uReceived;
    // 1. Handed over: the thread scores.
    if (w.evaluation) {
        if (!m_bReadyTraced)
            Trace(u"IsTankReady\n");
        m_bReadyTraced = true;
        // Without full handling nothing is scored, so just this one second is skipped and
        // collecting resumes with the next.
        if (!w.fullHandling)
            w.evaluation = false;
        return;
    }
    // 2. The search buffer: the last call's partial block, then this second.
    if (m_Search.empty())
        m_Search.assign(size_t(kSearchSamples), 0);
    // The samples after the last whole block move to the front, so a marker that crosses the
    // border between two deliveries is still seen in unbroken blocks. The areas may overlap, hence
    // memmove.
    if (m_iCarried > 0)
        std::memmove(m_Search.data(), m_Search.data() + (m_iPut - m_iCarried), size_t(m_iCarried) * 2);
    std::memcpy(m_Search.data() + m_iCarried, samples, size_t(kSecondSamples) * 2);
    m_iPut = m_iCarried + kSecondSamples;
    // If a block had 205 samples, the first second would give 39 blocks and carry 5 samples over;
    // the next would start from 8005 samples and carry 10.
    const int blocks = m_iPut / kBlockSamples;
    m_iCarried = m_iPut % kBlockSamples;
    // This is the tank offset of the current second. It turns a marker position into a tank index
    // further down.
    int before = m_iWrite; // T
    bool searched = false;
    // 3. Looking for the start.
    if (m_iBeginning == INT_MAX) {
        bool start = false;
        const int p = FindMarker(blocks, start);
        searched = true;
        if (p != INT_MAX && start) {
            OnStartMarker(p);
            before = 0;
        } else if (p != INT_MAX) {
            // An end marker without a start is reported, and the search goes on with a fresh
            // detector.
            ResetDetector();
            w.sink->ToWindows(WM_FTDI_P862_PROGRESS, 4, 0, 0);
        }
    }
    // 4.
    if (before >= 2 * kSecondSamples)
        w.sink->ToWindows(WM_FTDI_P862_PROGRESS, 4, 0, 0);
    // 5.
    if (m_iBeginning == INT_MAX) {
        if (!searched)
            PostSpectrum(nullptr);
        return;
    }
    for (;;) {
        // 6. The tank starts with the second that holds the reference start.
        if (m_iBeginning > kSecondSamples) {
            // A start index of 9500 becomes 1500 and this second is not stored; the next one then
            // goes to the front of the tank.
            m_iBeginning -= kSecondSamples;
            return;
        }
        // 7.
        if (m_iWrite + kSecondSamples > kTankSize) {
            m_iWrite = kTankSize; // full: the cut ends here
            break;
        }
        std::memcpy(m_Tank.data() + m_iWrite, samples, size_t(kSecondSamples) * 2);
        // The end is searched only once an earlier second is in the tank, so the second that
        // brought the start marker is not searched twice.
        if (m_iEnd == INT_MAX && before >= kSecondSamples) {
            bool start = false;
            const int p = FindMarker(blocks, start);
            searched = true;
            if (p != INT_MAX && start) {
                OnStartMarker(p); // a new start restarts the cut with this second
                before = 0;
                // The second pass stores this second again at the front of the tank. It cannot
                // search once more, because before is now 0.
                continue;
            }
            if (p != INT_MAX && !CheckEnd(p + 2 * DTMFSymbolSamples() - 2000 + before)) {
                // Reported only: the end index stays set and the next second
                // takes this one's place in the tank and completes the cut.
                return;
            }
        }
        break;
    }
    // 8.
    m_iWrite = std::min(m_iWrite + kSecondSamples, kTankSize);
    // Another second would not fit and no end was seen, so the cut is abandoned and the search for
    // a start begins again in the same mode.
    if (m_iEnd == INT_MAX && m_iWrite + kSecondSamples > kTankSize) {
        Trace(w.fullHandling ? u"StartSession FullHandling\n" : u"StartSession - NOT FullHandling\n");
        StartSession(255);
        return;
    }
    // 9.
    if (m_iWrite >= kTankSize || m_iEnd != INT_MAX) {
        // An end index of 50600 with a start index of 1500 gives 49100 samples.
        m_iDegPoints = std::min(m_iEnd, kTankSize) - m_iBeginning;
        LastFourKeys(m_pDetector->GetKeyText(), w.markers.cEnd);
        w.markers.bEndZero = 0;
        w.markers.iDegPoints = m_iDegPoints;
        w.sink->ToWindows(WM_FTDI_P862_PROGRESS, 6, reinterpret_cast<LPARAM>(&w.markers), sizeof w.markers);
        // A cut above the limit is reported and never reaches the scoring.
        if ((m_iWrite >= kTankSize && m_iEnd == INT_MAX) || m_iDegPoints > CPM_pesq::_MAX_P862_DEG_POINTS) {
            w.sink->ToWindows(WM_FTDI_P862_PROGRESS, 2, 0, 0);
            w.sink->ToAcquisition(WM_FTDI_P862_SEND, WPARAM(-1), 0);
            if (!searched)
                PostSpectrum(nullptr);
            ResetDetector();
            Trace(u"uPoints>=m_uTankSize&&m_uEnd==UINT_MAX||m_iSzDeg>CPM_pesq::_MAX_P862_DEG_POINTS\n");
            return;
        }
        // 10. The degraded signal is the tank from the start index on.
        if (m_iDegPoints <= 0 || m_iBeginning + m_iDegPoints > kTankSize) {
            CString line;
            line.Format(u"iSzDeg= %d uTankSize=%d iBeginning=%d\n", m_iDegPoints, kTankSize, m_iBeginning);
            Trace(line);
        } else {
            const std::int16_t first = m_Tank[size_t(m_iBeginning)];
            const std::int16_t last = m_Tank[size_t(m_iBeginning + m_iDegPoints - 1)];
            // The cut should begin and end in silence and be about 4000 samples longer than the
            // reference. A deviation is only traced and signalled by beeps; the cut is still
            // handed on.
            if (first != kLinearSilence || last != kLinearSilence ||
                std::abs(m_iDegPoints - m_iRefPoints - 4000) > 14400) {
                CString line;
                line.Format(u"iSgn=%d iDeg=%d Beg= %d End=%d  %5.2fsec %s %s \n", m_iRefPoints, m_iDegPoints,
                            int(first), int(last), m_iDegPoints * 0.000125,
                            CString(w.markers.cStart, 4).GetString(), CString(w.markers.cEnd, 4).GetString());
                Trace(line);
                ::MessageBeep(MB_ICONHAND);
                ::Sleep(100);
                ::MessageBeep(MB_ICONHAND);
            }
        }
        w.degPoints = m_iDegPoints;
        if (w.fullHandling) {
            Trace(u"StartDataHandling FullHandling \n");
            // Set before StartDataHandling, which takes the flag back when it has to drop the cut.
            w.evaluation = true;
            w.sink->ToAcquisition(WM_FTDI_P862_STATE, WPARAM(-1), 2);
            StartDataHandling();
            ResetDetector();
        } else {
            Trace(u"StartSession - NOT FullHandling -2\n");
            // StartSession clears the evaluation flag, so it can only be set afterwards.
            StartSession(255);
            w.evaluation = true;
        }
        return;
    }
    // 11.
    if (!searched)
        PostSpectrum(nullptr);
}

void CP862Session::PostSpectrum(const double* power) {
    CP862Work& w = *m_pWork;
    if (w.stopping || !w.sink->SpectrumWanted() || m_iSpectrLength <= 0)
        return;
    if (!power) {
        // Without ready power values the spectrum comes from the start of the search buffer, which
        // does not exist before the first searched second.
        if (m_Search.empty())
            return;
        power = m_pDetector->CalcSpectr(m_Search.data());
    }
    if (!power)
        return;
    const int n = m_iSpectrLength / 2;
    if (m_Spectrum.empty())
        m_Spectrum.assign(size_t(n), 0.0f);
    // The floor matches the formula, since 1e-10 is exactly -100 dB, and it keeps zero away from
    // the logarithm. A power of 0.001 gives -30.
    for (int i = 0; i < n; ++i)
        m_Spectrum[size_t(i)] = power[i] < 1e-10 ? -100.0f : float(10.0 * std::log10(power[i]));
    w.sink->ToWindows(WM_FTDI_P862_SPECTRUM, WPARAM(n), reinterpret_cast<LPARAM>(m_Spectrum.data()),
                      DWORD(4 * n));
}

// ---- Hand-over to the evaluation thread -----------------------------------------------

void CP862Session::StartDataHandling() {
    // The caller has already set evaluation, so each early exit must go through dropped, or later
    // seconds would stay shut out.
    CP862Work& w = *m_pWork;
    const auto dropped = [&] {
        // Nothing will be scored: the owner leaves its scoring state and the
        // collection starts again.
        w.evaluation = false;
        w.sink->ToAcquisition(WM_FTDI_P862_STATE, 0, 1);
        w.sink->ToAcquisition(WM_FTDI_P862_SEND, WPARAM(-1), 0);
    };
    // 1. Too short, or the engine is still busy with the last one.
    if (m_iDegPoints < kSecondSamples || w.evaluating)
        return dropped();
    // 2. The thread, on first use.
    if (!m_ThreadId) {
        // Created suspended, so that the shared work is in place before the thread runs.
        auto* thread = static_cast<CP862Thread*>(
            AfxBeginThread(RUNTIME_CLASS(CP862Thread), CP862Thread::kPriority, 0, CREATE_SUSPENDED));
        if (!thread)
            return dropped();
        thread->SetWork(m_pWork);
        m_ThreadId = thread->m_nThreadID;
        // A handle of the session's own lets the destructor wait for the thread even if the thread
        // object has gone. Without it the destructor skips that wait.
        m_hThread = ::OpenThread(SYNCHRONIZE, FALSE, m_ThreadId);
        thread->ResumeThread();
    }
    // 3. The exchange block with both signals from element 2400 on.
    tagP862_DLL_INFO* block = nullptr;
    // Allocation and copy loop use the same limited count, so the copy stays within the length
    // asked for.
    const int deg = std::min(m_iDegPoints, CPM_pesq::_MAX_P862_DEG_POINTS);
    if (!w.pesq.AllocP862ForDll(&block, deg, m_iRefPoints) || !block)
        return dropped();
    halbrik::HalbrikLayout layout;
    halbrik::ComputeHalbrikLayout(*block, layout);
    block->iSampleRate = 8000;
    block->fToneHz = 1020.0f;
    // The layout offset counts bytes while the signal start counts floats, so the cast to float
    // has to come between the two additions.
    auto* ref = reinterpret_cast<float*>(reinterpret_cast<BYTE*>(block) + layout.ref) + CPM_pesq::_P862_SIGNAL_START;
    auto* degraded =
        reinterpret_cast<float*>(reinterpret_cast<BYTE*>(block) + layout.deg) + CPM_pesq::_P862_SIGNAL_START;
    for (int i = 0; i < m_iRefPoints; ++i)
        ref[i] = float(m_Reference[size_t(i)]);
    for (int i = 0; i < deg; ++i)
        degraded[i] = float(m_Tank[size_t(m_iBeginning + i)]);
    // Stored before the start message is posted, so the thread finds the block when it handles
    // that message.
    w.block = block;
    ::PostThreadMessage(m_ThreadId, WM_P862_START, 1, 0);
    ::Sleep(kHandOverMs);
}

// ---- Progress and stop ---------------------------------------------------------

void CP862Session::QueryProgress(int tick) {
    (void)tick;
    CP862Work& w = *m_pWork;
    // Loaded once, so the null test and the call use the same pointer.
    HalbrikStatesFn states = w.states.load();
    if (!w.evaluating || !states)
        return;
    // This value is reported if the library's function writes nothing.
    std::int32_t value = 50;
    states(&value);
    w.sink->ToWindows(WM_FTDI_P862_PROGRESS, 0, LPARAM(value), 0);
    ::Sleep(kProgressMs);
}

// In full handling the raised evaluation flag shuts out further seconds until StartSession clears
// it. Before a thread exists there is nothing to abort, so the session posts the progress message
// itself.
void CP862Session::Stop() {
    CP862Work& w = *m_pWork;
    w.evaluation = true;
    if (m_ThreadId) {
        CP862Thread::Abort(w);
        ::Sleep(kProgressMs);
    } else {
        w.sink->ToWindows(WM_FTDI_P862_PROGRESS, 7, 0, 0);
    }
}
