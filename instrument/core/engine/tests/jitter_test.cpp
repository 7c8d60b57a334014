// The jitter collector and the jitter thread: the chunk sequences, the dump
// files, one buffer through the real DSP library, the quit, and a stop that
// meets a measurement outlasting its waits.
#include "Address.h"
#include "CL.h"
#include "EngineMessages.h"
#include "ImitationInputs.h"
#include "JHandlingThread.h"
#include "JitterCollector.h"
#include "JitterResult.h"

#include <platform/clock.h>
#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A collector whose hand-over only notes what it would hand to the thread.
class WatchedCollector : public CJitterCollector {
public:
    struct HandOverNote {
        int port;
        DWORD seriesMs;
        int impairment;
    };
    using CJitterCollector::CJitterCollector;
    // One entry per hand-over, in order, so both the count and the sequence can be compared with
    // the expected list.
    std::vector<HandOverNote> notes;

protected:
    // Runs at the moment a buffer is complete and copies what the collector reports then. No
    // jitter thread is started, so nothing clears the busy flag on its own; the scripts do that
    // with Release().
    void HandOver() override { notes.push_back({GetCompletedPort(), SeriesTime(), GetImpairment()}); }
};

std::vector<BYTE> Chunk(BYTE fill) { return std::vector<BYTE>(CJitterCollector::kChunkBytes, fill); }

// Zeroed room for two records, one per port. Area() points into the vector, so a collector built
// on it must not outlive this object.
struct Records {
    std::vector<BYTE> bytes = std::vector<BYTE>(2 * sizeof(tagJitterResult));
    tagJitterResult* Area() { return reinterpret_cast<tagJitterResult*>(bytes.data()); }
};

// One step of a chunk script: a chunk (port, index, impairment), the jitter
// thread's release of the buffer, or time passing.
struct Step {
    enum Kind { kChunk, kRelease, kAdvance } kind;
    int port = 0;
    int index = 0;
    int value = 0;
};
Step C(int port, int index, int impairment = 0) { return {Step::kChunk, port, index, impairment}; }
// Index -1 makes the script runner feed all eight chunks of a buffer, 0 to 7, with the same
// impairment.
Step Buffer(int port, int impairment = 0) { return {Step::kChunk, port, -1, impairment}; }
Step Release() { return {Step::kRelease}; }
// The milliseconds travel in value, the field that carries the impairment in a chunk step.
Step Wait(int ms) { return {Step::kAdvance, 0, 0, ms}; }

} // namespace

TEST(JitterCollector, ChunkSequences) {
    struct Case {
        const char* name;
        BYTE mode;
        std::vector<Step> steps;
        std::vector<std::pair<int, DWORD>> handed; // port, series time
        // Compared only when something was handed over, so cases without a hand-over can leave it
        // at 0.
        int impairment = 0;                        // of the last hand-over
    };
    // The first buffer merely starts the collector, so a single hand-over takes two. Series time
    // counts from the first buffer handed over: in the unbroken case the waits of 700 and 300 ms
    // give 0, 700 and 1000. In mode 3, after port 1 was handed over, a further Buffer(1) is passed
    // by because port 0 has its turn; the following Buffer(0) is taken with series time 0, since
    // the port changed. A dropped buffer also puts the next series time back to 0, while chunks
    // ignored during busy do not.
    const std::vector<Case> cases = {
        {"the first start is skipped", 1, {Buffer(0), Buffer(0)}, {{0, 0}}},
        {"mode 0 takes nothing", 0, {Buffer(0), Buffer(0), Buffer(1), Buffer(1)}, {}},
        {"mode 2 takes port B only", 2, {Buffer(1), Buffer(0), Buffer(1)}, {{1, 0}}},
        {"an unbroken series grows", 1,
         {Buffer(0), Buffer(0), Release(), Wait(700), Buffer(0), Release(), Wait(300), Buffer(0)},
         {{0, 0}, {0, 700}, {0, 1000}}},
        {"mode 3: the ports take turns, each change starts a series", 3,
         {Buffer(1), Buffer(1), Release(), Wait(500), Buffer(1), Buffer(0), Release(), Wait(500), Buffer(1)},
         {{1, 0}, {0, 0}, {1, 0}}},
        {"mode 1: a chunk 0 mid-buffer restarts it unbroken", 1,
         {Buffer(0), Buffer(0), Release(), Wait(400), C(0, 0), C(0, 1), C(0, 2), Buffer(0)},
         {{0, 0}, {0, 400}}},
        {"mode 3: a chunk 0 of the filling port mid-buffer drops it", 3,
         {Buffer(1), Buffer(1), Release(), C(0, 0), C(0, 1), C(0, 0), C(0, 1), C(0, 2), C(0, 3), C(0, 4), C(0, 5),
          C(0, 6), C(0, 7), Buffer(1)},
         {{1, 0}, {1, 0}}},
        {"a chunk out of order drops the buffer and breaks the series", 1,
         {Buffer(0), Buffer(0), Release(), Wait(400), C(0, 0), C(0, 1), C(0, 3), C(0, 4), C(0, 5), C(0, 6),
          C(0, 7), Wait(100), Buffer(0)},
         {{0, 0}, {0, 0}}},
        {"a chunk of the other port mid-buffer drops it", 3,
         {Buffer(1), Buffer(1), Release(), C(0, 0), C(0, 1), C(1, 2), C(0, 2), C(0, 3), C(0, 4), C(0, 5), C(0, 6),
          C(0, 7), Buffer(0), Buffer(1)},
         {{1, 0}, {1, 0}}},
        {"chunks while busy are ignored and leave the series whole", 1,
         {Buffer(0), Buffer(0), Wait(200), C(0, 0), C(0, 5), C(1, 3), Buffer(0), Release(), Wait(200), Buffer(0)},
         {{0, 0}, {0, 400}}},
        {"the impairment is latched with chunk 0", 1, {Buffer(0), C(0, 0, 7), Buffer(0, 9)}, {{0, 0}}, 9},
        {"the chunk 0 of a buffer latches, later chunks do not", 1,
         {Buffer(0), C(0, 0, 5), C(0, 1, 6), C(0, 2, 6), C(0, 3, 6), C(0, 4, 6), C(0, 5, 6), C(0, 6, 6), C(0, 7, 6)},
         {{0, 0}}, 5},
    };
    Records records;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new clock and collector for each case: time moves only by the Wait steps, and no
        // series or half-filled buffer carries over from the case before.
        q5::ScopedManualClock clock;
        WatchedCollector w(records.Area(), 0, 0);
        w.SetPortMode(c.mode);
        for (const Step& s : c.steps) {
            if (s.kind == Step::kRelease) {
                // Does by hand what the jitter thread does after measuring. Without it the buffer
                // stays busy and the following chunks of the script would be ignored.
                w.Shared()->busy = 0;
                w.Shared()->ready = 0;
            } else if (s.kind == Step::kAdvance) {
                clock.Advance(std::uint64_t(s.value));
            } else if (s.index >= 0) {
                // Chunk n is filled with n + 1, so its place in the buffer can be checked
                // afterwards. AddChunk takes the byte position, not the index: chunk 7 is 7 * 8192
                // = 57344, which still fits 16 bits.
                const auto bytes = Chunk(BYTE(s.index + 1));
                w.AddChunk(BYTE(s.port), std::uint16_t(s.index * 8192), bytes.data(), s.value);
            } else {
                for (int i = 0; i < 8; ++i) {
                    const auto bytes = Chunk(BYTE(i + 1));
                    w.AddChunk(BYTE(s.port), std::uint16_t(i * 8192), bytes.data(), s.value);
                }
            }
        }
        // Must stop the test on a mismatch, because the loop below indexes the notes by the
        // positions of the expected list.
        ASSERT_EQ(w.notes.size(), c.handed.size());
        for (std::size_t i = 0; i < c.handed.size(); ++i) {
            EXPECT_EQ(w.notes[i].port, c.handed[i].first) << i;
            EXPECT_EQ(w.notes[i].seriesMs, c.handed[i].second) << i;
        }
        if (!w.notes.empty()) {
            EXPECT_EQ(w.notes.back().impairment, c.impairment);
            // A handed buffer holds its eight chunks in order and stays busy.
            EXPECT_TRUE(w.IsBusy());
            // Looks at one byte inside each chunk: for i = 3 that is byte 24593, which must hold
            // 4.
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(w.GetBuffer()[i * 8192 + 17], BYTE(i + 1)) << i;
        }
    }
}

TEST(JitterCollector, DumpWritesTheBufferAndItsText) {
    q5::test::TempRoots roots;
    // The folder and file names come from the clock's date and time, so the zone is pinned for the
    // names expected below.
    q5::test::ScopedTimeZone utc;
    q5::ScopedManualClock clock; // 2026-01-01 00:00:00
    // 3,723,000 ms are 3600 + 120 + 3 seconds.
    clock.Advance(3723000);      // 01:02:03
    Records records;
    WatchedCollector w(records.Area(), 0, 0);
    w.SetPortMode(2);
    // Deviation of port 1, the port measured here. It shows up in the text's first line as 2048000
    // - 12 = 2047988.
    w.SetFreqDeviation(1, -12);
    std::vector<BYTE> chunk(8192);
    // Two rounds, because the first buffer after the start is skipped; the second one is handed
    // over and dumped.
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 8; ++i) {
            for (int b = 0; b < 8192; ++b)
                chunk[std::size_t(b)] = BYTE(b * 7 + i);
            // The request is set just before the last chunk, so it is pending when that chunk
            // completes the buffer. Writing the dump clears it again, which the check after the
            // loops relies on.
            if (k == 1 && i == 7)
                w.SetWriteRequest();
            w.AddChunk(1, std::uint16_t(i * 8192), chunk.data(), 0);
        }
    EXPECT_FALSE(w.GetWriteRequest());
    const CString korvane = CAddress::KORVANE_FOLDER();
    // MapPath turns the instrument's path into the host path below the temporary roots, where the
    // standard file classes can open it.
    const std::filesystem::path base =
        std::filesystem::path(q5::MapPath(std::u16string_view(LPCTSTR(korvane), std::size_t(korvane.GetLength())))) /
        "JITTER" / "2026_01_01";
    std::ifstream dat(base / "01_02_03.dat", std::ios::binary);
    ASSERT_TRUE(dat.good());
    std::vector<char> bytes((std::istreambuf_iterator<char>(dat)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 65536u);
    EXPECT_EQ(std::memcmp(bytes.data(), w.GetBuffer(), 65536), 0);
    EXPECT_TRUE(std::filesystem::is_directory(base / "01_02_03"));
    std::ifstream txt(base / "01_02_03.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(txt)), std::istreambuf_iterator<char>());
    char first[32];
    // The text holds 16-bit words with the low byte first. The buffer starts with the bytes 0 and
    // 7, so the first word reads 0x0700.
    std::snprintf(first, sizeof first, "0x%04x,\n", unsigned(w.GetBuffer()[0] | w.GetBuffer()[1] << 8));
    EXPECT_EQ(text.substr(0, 13), "Freq=2047988\n");
    EXPECT_EQ(text.substr(13, 8), first);
    // The heading line has 13 characters. The 65536 bytes make 32768 words, and each is written as
    // 8 characters, such as "0x0700," and the line feed, giving 262157 in total.
    EXPECT_EQ(text.size(), 13u + 32768u * 8u);
    EXPECT_EQ(text.back(), '\n');
}

// ---- One buffer through the DSP library ----------------------------------------

namespace {

// A jitter thread object measured on the test's own thread.
struct Measure {
    // Sets the library name before the thread object exists, and never starts that thread:
    // MeasureBuffer runs on the caller's thread, so its results can be read as soon as it returns.
    // A null name selects the default library.
    explicit Measure(LPCTSTR lib = nullptr) {
        CJHandlingThread::SetLibraryName(lib);
        collector = std::make_unique<CJitterCollector>(records.Area(), 0, std::uint16_t(q5imit::kJitterRateCode));
        thread = std::make_unique<CJHandlingThread>();
        // The unique_ptr owns the object; with auto-delete on it could be deleted a second time.
        thread->m_bAutoDelete = FALSE;
        thread->SetCollector(collector.get(), collector->GetAdcClock());
    }
    // The thread goes first because it holds a pointer to the collector. The library name is
    // static, so it is reset here or it would reach the next test.
    ~Measure() {
        thread.reset();
        CJHandlingThread::SetLibraryName(nullptr);
    }
    // Writing here bypasses AddChunk, so no hand-over takes place and a test that needs the busy
    // flag sets it itself.
    BYTE* Buffer() { return collector->Shared()->buffer.get(); }
    // Declared first and therefore destroyed last, after the collector that points into it.
    Records records;
    std::unique_ptr<CJitterCollector> collector;
    std::unique_ptr<CJHandlingThread> thread;
};

double Phase(const tagJitterResult& r, int i) { return r.dOffset + r.sSamples[i] * r.dScale; }

} // namespace

TEST(JitterThread, MeasuresSinusoidalJitterWidebandAndSelective) {
    Measure m;
    ASSERT_TRUE(m.thread->LoadPHJLib());
    q5imit::MakeJitterSamples(q5imit::kJitterPeakToPeakUi, q5imit::kJitterHz, q5imit::kJitterRateCode, m.Buffer());
    // Set by hand so that the check further down can show that the measurement releases the
    // buffer.
    m.collector->Shared()->busy = 1;
    m.thread->MeasureBuffer(1, 0.0, 0.0, 6);
    // A reference to the live record, not a copy: later measurements of port 1 change what b
    // shows.
    const tagJitterResult& b = *m.thread->Record(1);
    EXPECT_EQ(b.iCanal, 1);
    EXPECT_EQ(b.iSamples, 32768);
    EXPECT_EQ(b.iPoints, 364);
    // The three positions follow from 364 points of 8 bytes: 96 + 2912 = 3008 for the frequencies,
    // and 3008 + 2912 = 5920 for the samples.
    EXPECT_EQ(b.pSamples, 5920u);
    EXPECT_EQ(b.pValues, 96u);
    EXPECT_EQ(b.pFreqs, 3008u);
    EXPECT_NEAR(b.dJitter, 1.0, 0.08);
    EXPECT_NEAR(b.dMaxHz, 1000.0, 10.0);
    EXPECT_GT(b.dJitterBand1, 0.0);
    EXPECT_LE(b.dJitterBand1, b.dJitter);
    EXPECT_LE(b.dJitterBand2, b.dJitterBand1);
    // The quantised oscillogram spans the 16-bit codes and gives the sine back.
    int lo = 0, hi = 0;
    for (int i = 0; i < 32768; ++i) {
        lo = std::min<int>(lo, b.sSamples[i]);
        hi = std::max<int>(hi, b.sSamples[i]);
    }
    // The scale is chosen so that the extremes land on plus and minus 32767; the code -32768 stays
    // unused.
    EXPECT_EQ(hi, 32767);
    EXPECT_EQ(lo, -32767);
    double top = -1e9, bottom = 1e9;
    for (int i = 0; i < 32768; ++i) {
        top = std::max(top, Phase(b, i));
        bottom = std::min(bottom, Phase(b, i));
    }
    EXPECT_NEAR(top - bottom, 1.0, 0.08);
    // Neighbouring samples of a slow sine lie close together, so a phase jump at the start would
    // show here.
    EXPECT_NEAR(Phase(b, 1) - Phase(b, 0), 0.0, 0.02);
    // The spectrum: frequencies as log10 Hz from 7.8 Hz, the peak band near 1 kHz.
    EXPECT_NEAR(b.dFreqs[0], std::log10(7.8125), 0.01);
    int peak = 0;
    for (int i = 1; i < 364; ++i)
        if (b.dValues[i] > b.dValues[peak])
            peak = i;
    // Wider than the 10 Hz allowed for dMaxHz, because the peak can only be reported at one of the
    // 364 spectrum points.
    EXPECT_NEAR(std::pow(10.0, b.dFreqs[peak]), 1000.0, 40.0);
    EXPECT_FALSE(m.collector->IsBusy());
    EXPECT_EQ(m.thread->Record(0)->iCanal, 0); // port A's record untouched
    EXPECT_EQ(m.thread->Record(0)->dJitter, 0.0);

    // Selective at the jitter's frequency: no band values, the jitter from
    // the selective result; the request takes effect at the next buffer.
    m.thread->RequestFrequency(1000);
    EXPECT_EQ(m.thread->GetCurrentFrequency(), 0);
    // The buffer is not refilled: the sine from before is measured again, this time into the
    // record of port 0.
    m.thread->MeasureBuffer(0, 0.0, 0.0, 6);
    EXPECT_EQ(m.thread->GetCurrentFrequency(), 1000);
    const tagJitterResult& a = *m.thread->Record(0);
    // 2147483647 is INT_MAX held in a double, the mark for a band without a value.
    EXPECT_EQ(a.dJitterBand1, 2147483647.0);
    EXPECT_EQ(a.dJitterBand2, 2147483647.0);
    EXPECT_GT(a.dJitter, 0.1);
    EXPECT_NEAR(a.dMaxHz, 1000.0, 10.0);

    // A block without jitter: no strongest component, so the frequency field
    // holds the selective frequency (0 wideband); a constant oscillogram
    // keeps the previous codes.
    const std::vector<SHORT> codes(b.sSamples, b.sSamples + 32768);
    std::memset(m.Buffer(), 0, 65536);
    m.thread->RequestFrequency(0);
    m.thread->MeasureBuffer(1, 0.0, 0.0, 0);
    EXPECT_EQ(b.dMaxHz, 0.0);
    EXPECT_EQ(b.dJitter, 0.0);
    // With scale 0 the retained codes no longer matter: Phase gives dOffset for all of them.
    EXPECT_EQ(b.dScale, 0.0);
    EXPECT_EQ(std::memcmp(codes.data(), b.sSamples, sizeof b.sSamples), 0);
    std::memset(m.Buffer(), 0, 65536);
    m.thread->RequestFrequency(2000);
    m.thread->MeasureBuffer(1, 0.0, 0.0, 0);
    EXPECT_EQ(b.dMaxHz, 2000.0);
}

TEST(JitterThread, ChannelAboveOneIsIgnoredAndKeepsTheBufferBusy) {
    Measure m;
    ASSERT_TRUE(m.thread->LoadPHJLib());
    m.collector->Shared()->busy = 1;
    MSG msg{};
    // The message is passed straight to the handler, with no queue or running thread; wParam
    // carries the channel, and 0 and 1 are the valid ones.
    msg.message = WM_JITTER_BUFFER;
    msg.wParam = 2;
    m.thread->PreTranslateMessage(&msg);
    EXPECT_TRUE(m.collector->IsBusy());
    // A tick still at 0 shows that the record was not filled either.
    EXPECT_EQ(m.thread->Record(0)->dwTick, 0u);
}

TEST(JitterThread, MissingLibraryOrFunctionShowsItsBox) {
    q5::test::MessageBoxRecorder boxes;
    {
        // Separate scopes, so that the first object has reset the static library name before the
        // second sets its own.
        Measure m(_T("NoSuchDsp.dll"));
        EXPECT_FALSE(m.thread->LoadPHJLib());
    }
    {
        Measure m(_T("RecordingDsp.dll")); // has no phase-jitter functions
        EXPECT_FALSE(m.thread->LoadPHJLib());
    }
    const auto texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], u"Cannot LOAD FFT LIBRARY for Jitter");
    EXPECT_EQ(texts[1], u"Cannot get _E1m_PHJ_Set");
    EXPECT_FALSE(CJHandlingThread::RequestStop());
}

namespace {
// A jitter thread whose end is only noted.
class NotedEnd : public CJHandlingThread {
public:
    int ends = 0;

protected:
    // Replaced because the destroy message is handled on the test's own thread, which has to go on
    // running afterwards.
    void EndThread(UINT code) override {
        EXPECT_EQ(code, UINT(kExitCode));
        ++ends;
    }
};
} // namespace

TEST(JitterThread, SecondDestroyIsHandledAndChangesNothing) {
    Records records;
    CJitterCollector collector(records.Area(), 0, 0);
    NotedEnd t;
    t.m_bAutoDelete = FALSE;
    t.SetCollector(&collector, 0);
    MSG msg{};
    msg.message = WM_BASE_DESTROY;
    EXPECT_TRUE(t.PreTranslateMessage(&msg));
    EXPECT_TRUE(t.IsQuitting());
    EXPECT_EQ(t.ends, 1);
    // The exit event was set for the collector's stop.
    EXPECT_EQ(::WaitForSingleObject(collector.Shared()->exited, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(t.PreTranslateMessage(&msg));
    EXPECT_EQ(t.ends, 1);
    EXPECT_EQ(::WaitForSingleObject(collector.Shared()->exited, 0), DWORD(WAIT_TIMEOUT));
    // A quitting thread measures nothing and leaves the buffer busy.
    collector.Shared()->busy = 1;
    t.MeasureBuffer(0, 0.0, 0.0, 0);
    EXPECT_TRUE(collector.IsBusy());
}

// ---- The thread running, with a measurement held by the test ----------------------

namespace {
// Loads the same library the jitter thread loads. Both get one module within the process, so what
// is set through this handle governs the thread's calls, and the counters seen here are the
// thread's.
struct Holding {
    HMODULE lib = ::LoadLibrary(_T("HoldingDsp.dll"));
    template <class F> F Fn(const char* name) { return reinterpret_cast<F>(::GetProcAddress(lib, name)); }
    void Hold(bool on) { Fn<void (*)(bool)>("HoldSet")(on); }
    void WaitInside() { Fn<void (*)()>("HoldWaitInside")(); }
    int Calls() { return Fn<int (*)()>("HoldCalls")(); }
    int Stops() { return Fn<int (*)()>("HoldStops")(); }
    double Selective() { return Fn<double (*)()>("HoldSelective")(); }
    // Gives back this object's own reference; a reference the thread still holds keeps the library
    // loaded.
    ~Holding() {
        if (lib)
            ::FreeLibrary(lib);
    }
};

// Moves the manual clock on whenever someone waits on it, until done.
void AdvanceUntil(q5::ManualClock& clock, const std::atomic<bool>& done) {
    while (!done) {
        if (clock.Waiters() > 0)
            clock.Advance(50);
        else
            std::this_thread::yield();
    }
}

// Port 0 throughout, so the collector must be in a mode that takes it. Two buffers yield one
// hand-over, one buffer after the start yields none.
void FeedBuffers(CJitterCollector& c, int buffers) {
    std::vector<BYTE> chunk(8192, 0x11);
    for (int k = 0; k < buffers; ++k)
        for (int i = 0; i < 8; ++i)
            c.AddChunk(0, std::uint16_t(i * 8192), chunk.data(), 3);
}
} // namespace

TEST(JitterThread, StopMeetingALongMeasurementFreesNothingTheThreadStillUses) {
    Holding dsp;
    ASSERT_NE(dsp.lib, nullptr);
    CJHandlingThread::SetLibraryName(_T("HoldingDsp.dll"));
    q5::ScopedManualClock clock;
    Records records;
    records.Area()[0].iCanal = 77; // a record the thread must not write
    // A plain pointer, since the collector is deleted below by another thread while the
    // measurement is still going on.
    auto* collector = new CJitterCollector(records.Area(), 250, 0);
    collector->SetPortMode(1);
    // Must precede the feeding, or the measurement could be over before the stop.
    dsp.Hold(true);
    {
        std::atomic<bool> fed{false};
        std::thread feeder([&] {
            FeedBuffers(*collector, 2); // the warm-up buffer, then one handed over
            fed = true;
        });
        AdvanceUntil(clock, fed);
        feeder.join();
    }
    // Taken while the collector exists. The separate handle opened from it outlives the collector
    // and lets the test wait for the thread's end.
    const DWORD id = collector->GetThreadId();
    ASSERT_NE(id, 0u);
    HANDLE handle = ::OpenThread(SYNCHRONIZE, FALSE, id);
    ASSERT_NE(handle, nullptr);
    // Returns once the measurement is inside the library, so the stop below surely meets it there.
    dsp.WaitInside();
    EXPECT_TRUE(collector->IsMeasuring());
    EXPECT_DOUBLE_EQ(dsp.Selective(), 0.25); // 250 Hz, set up before the buffer

    // The stop gives up after its bounded waits; the collector goes at once.
    {
        std::atomic<bool> stopped{false};
        HANDLE stopEvent = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
        std::thread stopper([&] {
            collector->SetStopEvent(stopEvent);
            collector->Stop();
            delete collector;
            stopped = true;
        });
        // Stop waits on the manual clock; without this thread moving it on, its bounded waits
        // would never run out.
        AdvanceUntil(clock, stopped);
        stopper.join();
        EXPECT_EQ(::WaitForSingleObject(stopEvent, 0), WAIT_OBJECT_0);
        ::CloseHandle(stopEvent);
    }
    EXPECT_EQ(dsp.Stops(), 1);
    // The measurement ends now: the thread reads the buffer, releases it and
    // quits; the record stays as it was.
    dsp.Hold(false);
    EXPECT_EQ(::WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ::GetExitCodeThread(handle, &code);
    EXPECT_EQ(code, DWORD(CJHandlingThread::kExitCode));
    ::CloseHandle(handle);
    EXPECT_EQ(dsp.Calls(), 1);
    // The measurement did finish, yet its result was dropped: the 77 written at the start is still
    // there.
    EXPECT_EQ(records.Area()[0].iCanal, 77);
    EXPECT_EQ(records.Area()[0].dJitter, 0.0);
    CJHandlingThread::SetLibraryName(nullptr);
}

TEST(JitterThread, RunningThreadWritesTheRecordAndQuitsOnStop) {
    Holding dsp;
    CJHandlingThread::SetLibraryName(_T("HoldingDsp.dll"));
    q5::ScopedManualClock clock;
    Records records;
    CJitterCollector collector(records.Area(), 0, 0);
    collector.SetPortMode(1);
    dsp.Hold(false);
    // The counter lives in the library and may already include calls from an earlier test, so the
    // check uses the difference.
    const int before = dsp.Calls();
    std::atomic<bool> fed{false};
    std::thread feeder([&] {
        FeedBuffers(collector, 2);
        ::WaitForSingleObject(collector.Shared()->done, INFINITE);
        fed = true;
    });
    AdvanceUntil(clock, fed);
    feeder.join();
    EXPECT_EQ(dsp.Calls(), before + 1);
    EXPECT_DOUBLE_EQ(records.Area()[0].dJitter, 0.25);
    EXPECT_EQ(records.Area()[0].iCanal, 0);
    EXPECT_FALSE(collector.IsBusy());
    // Opened before the stop, while the id still names a living thread.
    HANDLE handle = ::OpenThread(SYNCHRONIZE, FALSE, collector.GetThreadId());
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        collector.Stop();
        stopped = true;
    });
    AdvanceUntil(clock, stopped);
    stopper.join();
    EXPECT_EQ(::WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
    ::CloseHandle(handle);
    // Chunks after the stop are not taken.
    const std::uint32_t chunks = collector.GetChunkCount();
    FeedBuffers(collector, 1);
    EXPECT_EQ(collector.GetChunkCount(), chunks);
    CJHandlingThread::SetLibraryName(nullptr);
}
