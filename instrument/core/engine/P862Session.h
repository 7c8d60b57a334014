// CP862Session: the speech-quality test of a voice channel. It builds the
// test signal (a reference speech file framed by two DTMF marker sequences)
// that the acquisition thread transmits second by second, collects the
// received seconds, finds the markers, cuts out the received copy of the
// reference and hands it to CP862Thread, which has the engine Halbrik score
// it and posts the result record.
//
// The session and its evaluation thread share one CP862Work: the exchange
// block, the flags and the place the result goes. The session lets go of it
// after a bounded wait on destruction; the thread keeps it for as long as it
// still runs, so nothing either side uses is freed under it, and the thread
// never reaches the session object itself.
#pragma once

#include "CanalData.h"
#include "PM_pesq.h"

#include <platform/kernel.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CCriticalSection;
class CDetectDTMF;

#pragma pack(push, 1)
// Posted with states 5 and 6: the codes read at both markers and the
// degraded length.
struct tagP862MarkerInfo {
    char cStart[4];          // 0: last four keys collected at the start marker
    std::uint8_t bStartZero; // 4: 0
    std::uint8_t pad5[3];
    char cEnd[4];            // 8: the same at the end marker
    std::uint8_t bEndZero;   // 12: 0
    std::uint8_t pad13[3];
    std::int32_t iDegPoints; // 16
};
#pragma pack(pop)
static_assert(sizeof(tagP862MarkerInfo) == 20);
static_assert(offsetof(tagP862MarkerInfo, cEnd) == 8);
static_assert(offsetof(tagP862MarkerInfo, iDegPoints) == 16);

// Where the session's and the thread's messages go: the subscribed windows
// and the acquisition thread. Tests put a recorder in its place.
class CP862Sink {
public:
    virtual ~CP862Sink() = default;
    // WM_FTDI_P862_PROGRESS (or WM_FTDI_P862_SPECTRUM) to the subscribers.
    virtual void ToWindows(UINT message, WPARAM wParam, LPARAM lParam, DWORD size);
    // WM_FTDI_P862_STATE / WM_FTDI_P862_SEND to the acquisition thread.
    virtual void ToAcquisition(UINT message, WPARAM wParam, LPARAM lParam);
    virtual bool SpectrumWanted();
};

// What the session and its evaluation thread share.
struct CP862Work {
    std::shared_ptr<CP862Sink> sink;
    CPM_pesq pesq;
    tagP862_DLL_INFO* block = nullptr;
    tagP862MarkerInfo markers{};
    // The owner's result buffer and lock; used only while `guard` is held
    // and the session is not stopping. The thread holds it only to copy one
    // finished record, so the session's end waits for no scoring.
    std::mutex guard;
    void* result = nullptr;
    CCriticalSection* lock = nullptr;
    std::atomic<bool> stopping{false};
    std::atomic<bool> fullHandling{false};
    std::atomic<bool> evaluation{false}; // the session's evaluation flag
    std::atomic<bool> evaluating{false}; // the engine runs
    std::atomic<bool> abortRequested{false};
    std::atomic<bool> threadStop{false};
    std::atomic<int> refPoints{0};
    std::atomic<int> degPoints{0};
    // The engine: its file name and, while loaded, its entry points.
    CString library;
    std::atomic<HalbrikStartFn> start{nullptr};
    std::atomic<HalbrikStatesFn> states{nullptr};
    std::atomic<HalbrikExitFn> exits{nullptr};
};

class CP862Session {
public:
    static constexpr int kSecondSamples = 8000;
    static constexpr int kBlockSamples = 512;
    static constexpr int kSearchSamples = 8512;
    static constexpr int kTankSize = 280000;
    static constexpr int kRefCapacity = CPM_pesq::_MAX_P862_REF_POINTS;
    static constexpr int kMaxRefSeconds = 30;
    // Largest "P862_FirstPart": the lead-in stays within a minute.
    static constexpr int kMaxFirstPart = 52000;
    // A-law silence and its linear value.
    static constexpr BYTE kAlawSilence = 0xD5;
    static constexpr int kLinearSilence = 8;

    // The owner's result area (CPM_pesq::P862BufSize bytes) and the 24-byte
    // sound set-up.
    CP862Session(void* resultBuffer, const tagInitSoundStruct& sound, std::shared_ptr<CP862Sink> sink = nullptr);
    // Stops a running scoring, waits a bounded time for the thread, and sets
    // the owner's completion event, when one was given, at the end.
    ~CP862Session();
    CP862Session(const CP862Session&) = delete;
    CP862Session& operator=(const CP862Session&) = delete;

    // Flags 0 or 1 set the full-handling flag; any value restarts the collection.
    void StartSession(BYTE flags);
    void ReloadReference();
    // One received second of 8000 samples; called under the owner's lock.
    void AddDegradedSecond(const std::int16_t* samples);
    void QueryProgress(int tick);
    void Stop();

    void SetLock(CCriticalSection* lock);
    void SetCompletionEvent(HANDLE event) { m_hCompletion = event; }
    // The engine's file name (default: CAddress::_HALBRIK_LIB_), before the
    // first scoring.
    void SetEngineLibrary(LPCTSTR name);
    const tagInitSoundStruct& GetSound() const { return m_Sound; }
    void SetSound(const tagInitSoundStruct& sound) { m_Sound = sound; }
    // Length of the test signal in whole seconds (0: no reference loaded).
    int GetRefLength() const { return m_iTestSeconds; }
    // Second k of the test signal: 8000 A-law bytes, or null.
    const BYTE* GetTestSecond(int k) const;
    bool GetFullHandling() const { return m_pWork->fullHandling; }
    bool GetEvaluation() const { return m_pWork->evaluation; }
    std::uint32_t GetReceivedSeconds() const { return m_uReceived; }
    int GetLeadIn() const { return m_iLeadIn; }
    int GetRefPoints() const { return m_iRefPoints; }
    int GetRefSeconds() const { return m_iRefSeconds; }
    int GetBeginning() const { return m_iBeginning; }
    int GetEnd() const { return m_iEnd; }
    int GetDegPoints() const { return m_iDegPoints; }
    int GetTankPoints() const { return m_iWrite; }
    const std::int16_t* GetTank() const { return m_Tank.data(); }
    const tagP862MarkerInfo& GetMarkers() const { return m_pWork->markers; }
    // True when a received length between the markers suits a reference of
    // that length: from R - 4000 up to R + max(R / 3, 16000).
    static bool DegradedLengthUsable(int degraded, int reference);
    // The two marker offsets 2 x (1000 - S) and S + 2000.
    int GetStartOffset() const;
    int GetEndOffset() const;

    // The reference and the lead-in directly, for a reference not taken
    // from the list (tests, benchmarks).
    void SetReference(const std::int16_t* samples, int count);
    void SetLeadIn(int firstPart);

private:
    // Finds a marker in blocks of the search buffer: its position and kind.
    int FindMarker(int blocks, bool& start);
    void OnStartMarker(int position);
    bool CheckEnd(int endIndex);
    void StartDataHandling();
    void PostSpectrum(const double* power);
    void BuildTestSignal();
    void ResetDetector();

    HANDLE m_hCompletion = nullptr;
    std::shared_ptr<CP862Work> m_pWork;
    std::unique_ptr<CDetectDTMF> m_pDetector;
    DWORD m_ThreadId = 0;
    HANDLE m_hThread = nullptr;
    int m_iLeadIn = 8000;
    int m_iSpectrLength = 0;
    tagInitSoundStruct m_Sound{};
    std::vector<std::int16_t> m_Tank;
    int m_iWrite = 0;
    int m_iBeginning = INT_MAX;
    int m_iEnd = INT_MAX;
    int m_iDegPoints = 0;
    std::vector<std::int16_t> m_Search;
    int m_iPut = 0;
    int m_iCarried = 0;
    std::vector<BYTE> m_TestSignal;
    int m_iRefSeconds = 0;
    int m_iTestSeconds = 0;
    int m_iTestCapacity = 0;
    std::vector<std::int16_t> m_Reference;
    int m_iRefPoints = 0;
    std::vector<float> m_Spectrum;
    std::uint32_t m_uReceived = 0;
    bool m_bReadyTraced = false;
};
