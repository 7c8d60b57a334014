// The speech-quality session: its test signal, the cut of the received
// signal, the scoring with its result checks, abort and end, and the whole
// chain with the engine's stand-in.
#include "P862Session.h"
#include "P862Thread.h"

#include "Address.h"
#include "CL.h"
#include "DataD.h"
#include "DTMF.h"
#include "E1Data.h"
#include "EngineMessages.h"

#include "p862_blocks.h"

#include <platform/clock.h>
#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/testing.h>
#include <platform/ui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A clock whose pauses return at once.
class PauseClock : public q5::Clock {
public:
    // The clock is process-wide: the constructor installs this object and the destructor takes it
    // out again, so it has to outlive the sessions and threads that pause on it.
    PauseClock() { q5::SetClock(this); }
    ~PauseClock() override { q5::SetClock(nullptr); }
    std::uint64_t TickMs() override { return m_tick.load(); }
    std::int64_t UtcMs() override { return q5::ManualClock::kDefaultUtcMs + std::int64_t(m_tick.load()); }
    // Adds the pause to the tick without blocking: after a pause of 500 ms the tick reads 500
    // more, and no real time has passed. UtcMs follows the same tick, so both times stay in step.
    void SleepMs(std::uint32_t ms) override { m_tick += ms; }

private:
    // Atomic because the session's thread may pause while the test reads the time.
    std::atomic<std::uint64_t> m_tick{1000};
};

// Keeps what the session and its thread post.
class Recorder : public CP862Sink {
public:
    struct Post {
        UINT message;
        WPARAM w;
        LPARAM l;
    };
    // Called by the session and by its evaluation thread, hence the lock. What l points to belongs
    // to the poster, so the marker and result contents are copied here and not looked up later
    // through the stored post.
    void ToWindows(UINT message, WPARAM w, LPARAM l, DWORD size) override {
        std::lock_guard guard(m_lock);
        // States 5 and 6 come with the marker information. The size check keeps a post of another
        // size from being copied into the structure.
        if (message == WM_FTDI_P862_PROGRESS && (w == 5 || w == 6) && size == sizeof markers)
            std::memcpy(&markers, reinterpret_cast<const void*>(l), sizeof markers);
        if (message == WM_FTDI_P862_PROGRESS && w == 1)
            result.assign(reinterpret_cast<const BYTE*>(l), reinterpret_cast<const BYTE*>(l) + size);
        windows.push_back({message, w, l});
        m_changed.notify_all();
    }
    void ToAcquisition(UINT message, WPARAM w, LPARAM l) override {
        std::lock_guard guard(m_lock);
        acquisition.push_back({message, w, l});
        m_changed.notify_all();
    }
    bool SpectrumWanted() override { return spectrum; }

    // The states of WM_FTDI_P862_PROGRESS, in order.
    std::vector<int> States() {
        std::lock_guard guard(m_lock);
        std::vector<int> out;
        for (const Post& p : windows)
            if (p.message == WM_FTDI_P862_PROGRESS)
                out.push_back(int(p.w));
        return out;
    }
    // Looks at what has arrived up to now and does not wait. For a post from the evaluation thread
    // use WaitFor first.
    bool Has(UINT message, WPARAM w, LPARAM l) {
        std::lock_guard guard(m_lock);
        return std::any_of(acquisition.begin(), acquisition.end(),
                           [&](const Post& p) { return p.message == message && p.w == w && p.l == l; });
    }
    // Waits (on a condition, in real time) for a post to the acquisition:
    // the evaluation thread posts it after its state to the windows.
    bool WaitFor(UINT message, WPARAM w, LPARAM l) {
        // The condition is tested before the first wait, so a post that arrived earlier counts as
        // well. False means 120 seconds of real time went by without it.
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(120), [&] {
            return std::any_of(acquisition.begin(), acquisition.end(),
                               [&](const Post& p) { return p.message == message && p.w == w && p.l == l; });
        });
    }
    // Waits (on a condition, in real time) for one of the states.
    bool WaitForState(std::initializer_list<int> states) {
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(120), [&] {
            return std::any_of(windows.begin(), windows.end(), [&](const Post& p) {
                return p.message == WM_FTDI_P862_PROGRESS && std::find(states.begin(), states.end(), int(p.w)) != states.end();
            });
        });
    }
    // Drops the posts but leaves the copied markers and result as they are.
    void Clear() {
        std::lock_guard guard(m_lock);
        windows.clear();
        acquisition.clear();
    }

    tagP862MarkerInfo markers{};
    std::vector<BYTE> result;
    std::vector<Post> windows, acquisition;
    std::atomic<bool> spectrum{false};

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
};

// A speech-like reference: voiced stretches with a moving pitch and pauses.
std::vector<std::int16_t> SpeechLike(int samples) {
    std::vector<std::int16_t> out(size_t(samples), 0);
    double phase = 0;
    for (int i = 0; i < samples; ++i) {
        const double t = i / 8000.0;
        // The half-wave of 1.3 Hz gives voiced stretches of about 0.38 s with equally long pauses.
        // The 4 Hz factor moves the level between 0.2 and 1.0 within a stretch.
        const double envelope = std::max(0.0, std::sin(2 * M_PI * 1.3 * t)) * (0.6 + 0.4 * std::sin(2 * M_PI * 4 * t));
        // The phase is summed step by step, so the pitch can glide between 90 and 170 Hz without
        // jumps in the waveform.
        phase += 2 * M_PI * (130 + 40 * std::sin(2 * M_PI * 0.7 * t)) / 8000.0;
        double v = 0;
        for (int h = 1; h <= 12; ++h)
            v += std::sin(h * phase) / h * (h == 3 || h == 7 ? 1.8 : 1.0);
        // Cannot overflow: the harmonic weights add up to about 3.48, which times 4000 stays below
        // 14000.
        out[size_t(i)] = std::int16_t(std::lround(4000 * envelope * v));
    }
    return out;
}

// Common settings of the sessions here. The cLevel of 10 is the L of the level check further down,
// where 10^(-10/10) = 0.1 enters.
tagInitSoundStruct P862Sound() {
    tagInitSoundStruct snd{};
    snd.sRcTS = 1;
    snd.cSignal = 6;
    snd.bDTMFLevel = 6;
    snd.cLevel = 10;
    return snd;
}

// The main window: keeps the texts of the message boxes the library asks for.
class BoxCatcher : public q5::WindowHandler {
public:
    // Registers as the main window, to which the library sends its box texts. They are queued for
    // this thread and reach the texts only when Pump runs.
    BoxCatcher() {
        m_hWnd = q5::CreateWindowHandle(this, u"Zentor Q-5", u"P862TestMain");
        q5::SetMainWindow(m_hWnd);
    }
    // Pumps once more before the window goes, so that texts still in the queue are handled and
    // freed.
    ~BoxCatcher() override {
        Pump();
        q5::SetMainWindow(nullptr);
        ::DestroyWindow(m_hWnd);
    }
    LRESULT HandleWindowMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_MESSAGE_BOX)
            return ::DefWindowProc(hWnd, message, wParam, lParam);
        // The message carries ownership of the text: it is copied and then freed here, on the
        // receiving side.
        auto* text = reinterpret_cast<TCHAR*>(lParam);
        texts.emplace_back(text);
        delete[] text;
        return 0;
    }
    // The boxes asked for so far.
    const std::vector<std::u16string>& Pump() {
        MSG msg;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessage(&msg);
        // A reference to the growing list. A caller that wants a difference has to take the size
        // before the next call.
        return texts;
    }
    std::vector<std::u16string> texts;

private:
    HWND m_hWnd = nullptr;
};

using p862_test::Instrument;

// The received seconds of a channel that returns the test signal after
// `delay` samples of silence, `cycles` times over.
std::vector<std::int16_t> Received(const CP862Session& s, int delay, int cycles) {
    // Must run after SetReference, since it plays back the session's own test signal, expanded
    // from A-law to linear samples.
    std::vector<std::int16_t> out(size_t(delay), CP862Session::kLinearSilence);
    for (int c = 0; c < cycles; ++c)
        for (int k = 0; k < s.GetRefLength(); ++k) {
            const BYTE* second = s.GetTestSecond(k);
            for (int i = 0; i < CP862Session::kSecondSamples; ++i)
                out.push_back(E1Data::alaw_expandB(second[i]));
        }
    // Trims to whole seconds, because the session takes its input by the second. With a delay of 3
    // * 8000 + 1234 samples the last 1234 are cut off.
    out.resize((out.size() / CP862Session::kSecondSamples) * CP862Session::kSecondSamples);
    return out;
}

// ---- Test signal ---------------------------------------------------------------

TEST(P862Session, TestSignalOfReferenceFramedByMarkers) {
    Instrument inst;
    ASSERT_EQ(DTMFSymbolSamples(), 960);
    const auto ref = SpeechLike(40000);
    // No owner buffer is needed, as nothing is scored in this test.
    CP862Session s(nullptr, P862Sound(), std::make_shared<Recorder>());
    EXPECT_EQ(s.GetRefLength(), 0);
    EXPECT_EQ(s.GetTestSecond(0), nullptr);
    s.SetReference(ref.data(), 40000);
    EXPECT_EQ(s.GetLeadIn(), 8000);
    // (8000 + 28,800 + 40,000 + 31,999) / 8000
    ASSERT_EQ(s.GetRefLength(), 13);
    EXPECT_EQ(s.GetRefSeconds(), 5);
    EXPECT_NE(s.GetTestSecond(12), nullptr);
    EXPECT_EQ(s.GetTestSecond(13), nullptr);
    std::vector<BYTE> signal;
    for (int k = 0; k < 13; ++k)
        signal.insert(signal.end(), s.GetTestSecond(k), s.GetTestSecond(k) + 8000);
    const auto silent = [&](int from, int to) {
        return std::all_of(signal.begin() + from, signal.begin() + to,
                           [](BYTE b) { return b == CP862Session::kAlawSilence; });
    };
    EXPECT_TRUE(silent(0, 8000));                       // lead-in
    // 480 samples are half of one 960-sample key, enough to tell a tone from silence.
    EXPECT_FALSE(silent(8000, 8000 + 480));             // first key of the start marker
    EXPECT_TRUE(silent(8000 + 14400, 8000 + 14400 + 4000));
    // 26,400. The end marker then starts at 70,400 and ends at 84,800, and the rest up to 104,000
    // is silence.
    const int refAt = 8000 + 14400 + 4000;
    EXPECT_FALSE(silent(refAt + 40000 + 4000, refAt + 40000 + 4000 + 480)); // end marker
    EXPECT_TRUE(silent(refAt + 40000 + 4000 + 14400, 13 * 8000));
    // The reference at its level: the peak at 20924 x sqrt(0.6 x 10^(-L/10)).
    int peak = 0;
    for (int i = 0; i < 40000; ++i)
        peak = std::max(peak, std::abs(int(E1Data::alaw_expandB(signal[size_t(refAt + i)]))));
    // About 5125 for L = 10. The 3 percent leave room for the coarse steps of A-law.
    const double expected = 20924.0 * std::sqrt(0.6 * std::pow(10.0, -1.0));
    EXPECT_NEAR(peak, expected, expected * 0.03);
    // A silent reference is sent as silence.
    const std::vector<std::int16_t> zeros(16000, 0);
    // A second call on the same session replaces the reference and rebuilds the whole test signal.
    s.SetReference(zeros.data(), 16000);
    // Sample 26,400 lies in second 3 at position 2400, so the 100 samples looked at stay within
    // that second.
    const BYTE* second = s.GetTestSecond(refAt / 8000);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(std::all_of(second + refAt % 8000, second + refAt % 8000 + 100,
                            [](BYTE b) { return b == CP862Session::kAlawSilence; }));
}

TEST(P862Session, LeadInFromTheKeyValueFileIsClamped) {
    Instrument inst;
    const auto ref = SpeechLike(8000);
    // The expected lead-in is the file's value plus 8000, kept within bounds: 4000 gives 12000,
    // -20000 would give -12000 and becomes 0, and a huge number stops at kMaxFirstPart. A value
    // that is no number, or a missing key, counts as 0.
    struct Case {
        const char* text;
        int leadIn;
    } cases[] = {
        {"P862_FirstPart = 4000\n", 12000},
        {"P862_FirstPart = -20000\n", 0},
        {"P862_FirstPart = 999999999999\n", CP862Session::kMaxFirstPart + 8000},
        {"P862_FirstPart = many\n", 8000},
        {"OTHER = 5\n", 8000},
    };
    for (const Case& c : cases) {
        // Written before the session is built, so that the session finds this case's value.
        inst.DefaultText(c.text);
        CP862Session s(nullptr, P862Sound(), std::make_shared<Recorder>());
        s.SetReference(ref.data(), int(ref.size()));
        EXPECT_EQ(s.GetLeadIn(), c.leadIn) << c.text;
        // The end marker and the trailing silence always fit.
        ASSERT_GT(s.GetRefLength(), 0);
        // Lead-in, start marker, half a second of silence, the one-second reference and another
        // half second. For a lead-in of 12000 this is 42,400, and the end marker is over at
        // 56,800.
        const int endMarker = s.GetLeadIn() + DTMFSequenceSamples() + 4000 + 8000 + 4000;
        EXPECT_LE(endMarker + DTMFSequenceSamples(), 8000 * s.GetRefLength()) << c.text;
        // The first key's tone starts at the lead-in.
        const BYTE* at = s.GetTestSecond(s.GetLeadIn() / 8000) + s.GetLeadIn() % 8000;
        EXPECT_FALSE(std::all_of(at, at + 100, [](BYTE b) { return b == CP862Session::kAlawSilence; })) << c.text;
    }
}

TEST(P862Session, ReferenceFilesFromTheList) {
    Instrument inst;
    BoxCatcher boxes;
    const CString refs = CPM_pesq::thP862_Folder();
    CL::MyCreateDirectory(refs);
    const auto wav = [&](const char16_t* name, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                         int samples) {
        // The header is left at zero except for the three fields the cases vary: channels at byte
        // 22, sample rate at 24 and bits per sample at 34. The samples start at byte 48.
        std::vector<char> bytes(48 + 2 * size_t(samples), 0);
        std::memcpy(bytes.data() + 22, &channels, 2);
        std::memcpy(bytes.data() + 24, &rate, 4);
        std::memcpy(bytes.data() + 34, &bits, 2);
        for (int i = 0; i < samples; ++i) {
            const std::int16_t v = std::int16_t(3000 * std::sin(i * 0.3));
            std::memcpy(bytes.data() + 48 + 2 * i, &v, 2);
        }
        std::ofstream(q5::MapPath(std::u16string_view((refs + name).GetString())), std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
    };
    wav(u"a_good.wav", 1, 8000, 16, 20000);
    wav(u"b_stereo.wav", 2, 8000, 16, 20000);
    wav(u"c_long.wav", 1, 8000, 16, 30 * 8000);
    wav(u"d_short.wav", 1, 8000, 16, 0);
    // Number 0 is the usable file. The stereo one is refused with a message box, while the
    // 30-second file, the empty one and number 4, for which there is no file, leave the session
    // without a reference and show no box.
    struct Case {
        int number;
        int refPoints;
        std::size_t boxes;
    } cases[] = {{0, 20000, 0}, {1, 0, 1}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    for (const Case& c : cases) {
        tagInitSoundStruct snd = P862Sound();
        snd.bCarried19 = BYTE(c.number);
        // The catcher keeps all texts since it was built, so the count from before is subtracted
        // to get this session's boxes.
        const std::size_t before = boxes.Pump().size();
        CP862Session s(nullptr, snd, std::make_shared<Recorder>());
        EXPECT_EQ(s.GetRefPoints(), c.refPoints) << c.number;
        // Without a reference there must be no test signal either.
        EXPECT_EQ(s.GetRefLength() > 0, c.refPoints > 0) << c.number;
        EXPECT_EQ(boxes.Pump().size() - before, c.boxes) << c.number;
    }
}

TEST(P862Session, LengthLimitsOfTheReceivedSignal) {
    // The pairs sit on a limit and one sample beyond it, so both limits are inclusive: 36,000 to
    // 56,000 samples for a reference of 40,000, and 56,000 to 80,000 for one of 60,000.
    struct Case {
        int degraded, reference;
        bool usable;
    } cases[] = {
        {36000, 40000, true},  {56000, 40000, true},  {35999, 40000, false}, {56001, 40000, false},
        {80000, 60000, true},  {80001, 60000, false}, {56000, 60000, true},  {55999, 60000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CP862Session::DegradedLengthUsable(c.degraded, c.reference), c.usable)
            << c.degraded << " of " << c.reference;
}

// ---- Scoring -----------------------------------------------------------------------

std::atomic<float> g_lq{0}, g_mos{0};
// The engine's functions are plain function pointers without a context argument, so the tests
// steer them through globals. These are atomic because the scoring can run on another thread.
std::atomic<bool> g_exitAsked{false}, g_running{false};

int FixedScore(tagP862_DLL_INFO* b) {
    b->fLQ = g_lq;
    b->fMOS = g_mos;
    return 0;
}
// Reports that it has been entered and then spins until AskExit gets a value other than 0. Its
// return value of 1 stands for a scoring that did not complete, where FixedScore returns 0.
int WaitsForExit(tagP862_DLL_INFO*) {
    g_running = true;
    while (!g_exitAsked)
        std::this_thread::yield();
    return 1;
}
int AskExit(std::int32_t v) {
    g_exitAsked = v != 0;
    return 0;
}
int NoStates(std::int32_t* p) {
    *p = 42;
    return 0;
}

// A complete scoring job without a session: the work structure points at this object's block,
// buffer and lock, and at the engine functions above. Score can be called on it directly, and the
// object must stay alive until the call is over.
struct Scoring {
    PauseClock clock;
    std::shared_ptr<Recorder> sink = std::make_shared<Recorder>();
    CP862Work work;
    ScoredBlock block;
    CCriticalSection lock;
    // Starts as zeros, so a test can tell from any other byte that a result was written.
    std::vector<BYTE> owner = std::vector<BYTE>(CPM_pesq::P862BufSize());
    Scoring() {
        work.sink = sink;
        work.block = &block.b();
        work.result = owner.data();
        work.lock = &lock;
        work.fullHandling = true;
        work.start = &FixedScore;
        work.states = &NoStates;
        work.exits = &AskExit;
        // Four characters without a terminator; the result's fields must be read with an explicit
        // length too.
        std::memcpy(work.markers.cStart, "7181", 4);
        std::memcpy(work.markers.cEnd, "2324", 4);
    }
};

TEST(P862Scoring, ResultsPostedOnlyWithScoresInRange) {
    // A score out of range is not shown, and the session is asked to start over by the post with
    // -1. NaN needs its own case because it fails all ordered comparisons, so a test for "too
    // small or too large" alone would let it through. With full handling off there is neither a
    // result nor a restart, however good the scores are.
    struct Case {
        const char* what;
        float lq, mos;
        bool full;
        bool posted;
        bool restart;
    } cases[] = {
        {"good", 4.2f, 3.9f, true, true, false},
        {"MOS 0 dropped", 4.2f, 0.0f, true, false, true},
        {"LQ 10 dropped", 10.0f, 4.0f, true, false, true},
        {"negative LQ dropped", -0.2f, 1.0f, true, false, true},
        {"NaN dropped", std::nanf(""), 4.0f, true, false, true},
        {"only collecting", 4.2f, 3.9f, false, false, false},
    };
    for (const Case& c : cases) {
        Scoring s;
        g_lq = c.lq;
        g_mos = c.mos;
        s.work.fullHandling = c.full;
        // Runs on the test's thread, so all posts are there when it returns and no waiting is
        // needed.
        CP862Thread::Score(s.work);
        const std::vector<int> states = s.sink->States();
        EXPECT_EQ(std::count(states.begin(), states.end(), 1), c.posted ? 1 : 0) << c.what;
        EXPECT_EQ(s.sink->Has(WM_FTDI_P862_SEND, WPARAM(-1), 0), c.restart) << c.what;
        if (c.posted) {
            EXPECT_TRUE(s.sink->Has(WM_FTDI_P862_STATE, 0, 1));
            const auto* r = reinterpret_cast<const tagP862_RESULT*>(s.owner.data());
            EXPECT_FLOAT_EQ(r->fLQ, c.lq);
            EXPECT_EQ(std::string(r->cStart, 4), "7181");
            // The posted size is the one computed from the result's own contents, not the size of
            // the owner's buffer.
            EXPECT_EQ(s.sink->result.size(), size_t(CPM_pesq::CurrentResultSize(const_cast<tagP862_RESULT*>(r))));
        } else {
            EXPECT_TRUE(std::all_of(s.owner.begin(), s.owner.end(), [](BYTE b) { return b == 0; })) << c.what;
        }
    }
}

TEST(P862Scoring, OverrunMissingEngineAndStoppingSession) {
    {
        Scoring s; // the engine wrote more frames than the block holds
        g_lq = 4.0f;
        g_mos = 4.0f;
        // One frame more than the capacity is enough for the block to be rejected, although both
        // scores are in range.
        s.block.b().iCountFrame = s.block.b().iCapFrame + 1;
        CP862Thread::Score(s.work);
        EXPECT_TRUE(s.sink->Has(WM_FTDI_P862_SEND, WPARAM(-1), 0));
        const std::vector<int> states = s.sink->States();
        EXPECT_EQ(std::count(states.begin(), states.end(), 1), 0);
    }
    {
        Scoring s; // a result too large for the buffer: the scoring just ends
        g_lq = 4.0f;
        g_mos = 4.0f;
        // Blocks for 200,000 samples with both level lists filled to capacity make a result that
        // exceeds P862BufSize. Unlike an overrun, this does not ask for a restart.
        ScoredBlock big(200000, 200000);
        big.b().iCountRefLevel = big.b().iCapRefLevel;
        big.b().iCountDegLevel = big.b().iCapDegLevel;
        s.work.block = &big.b();
        CP862Thread::Score(s.work);
        EXPECT_FALSE(s.sink->Has(WM_FTDI_P862_SEND, WPARAM(-1), 0));
        const std::vector<int> states = s.sink->States();
        EXPECT_EQ(std::count(states.begin(), states.end(), 1), 0);
        EXPECT_TRUE(std::all_of(s.owner.begin(), s.owner.end(), [](BYTE v) { return v == 0; }));
    }
    {
        Scoring s; // no engine: nobody is left waiting
        s.work.start = nullptr;
        // Set beforehand so that the check below can show that Score clears it even when there is
        // no engine to call.
        s.work.evaluation = true;
        CP862Thread::Score(s.work);
        EXPECT_EQ(s.sink->States(), std::vector<int>{7});
        EXPECT_TRUE(s.sink->Has(WM_FTDI_P862_STATE, 0, 1));
        EXPECT_TRUE(s.sink->Has(WM_FTDI_P862_SEND, WPARAM(-1), 0));
        EXPECT_FALSE(s.work.evaluation);
    }
    {
        Scoring s; // the session ends: nothing more is scored
        // The stop flag is honoured before the engine is called: no state is posted at all, yet
        // the evaluation flag is still cleared.
        s.work.stopping = true;
        s.work.evaluation = true;
        CP862Thread::Score(s.work);
        EXPECT_TRUE(s.sink->States().empty());
        EXPECT_FALSE(s.work.evaluation);
    }
}

TEST(P862Scoring, AbortWithAndWithoutARunningScoring) {
    {
        Scoring s;
        // With no scoring under way Abort posts state 7 itself.
        CP862Thread::Abort(s.work);
        EXPECT_EQ(s.sink->States(), std::vector<int>{7});
    }
    Scoring s;
    // Reset first, because a value left over from an earlier run would let the engine function
    // return at once.
    g_exitAsked = false;
    g_running = false;
    s.work.start = &WaitsForExit;
    std::thread scoring([&] { CP862Thread::Score(s.work); });
    // Both conditions are needed: the engine function has been entered, and the work is marked as
    // evaluating. Only then does Abort meet a running scoring.
    while (!g_running || !s.work.evaluating)
        std::this_thread::yield();
    CP862Thread::Abort(s.work);
    scoring.join();
    EXPECT_TRUE(g_exitAsked);
    // One state 7 in all, although two threads took part in the abort.
    EXPECT_EQ(s.sink->States(), std::vector<int>{7});
    EXPECT_FALSE(s.work.abortRequested);
    EXPECT_FALSE(s.sink->Has(WM_FTDI_P862_STATE, 0, 1));
}

TEST(P862Session, StopWithoutAThreadPostsAbortAtOnce) {
    Instrument inst;
    PauseClock clock;
    auto sink = std::make_shared<Recorder>();
    CP862Session s(nullptr, P862Sound(), sink);
    s.Stop();
    EXPECT_EQ(sink->States(), std::vector<int>{7});
    // The session counts as handed over after a stop, which also ends the loop in Feed.
    EXPECT_TRUE(s.GetEvaluation());
}

// ---- The whole chain -------------------------------------------------------------

// Feeds the received signal second by second until the session hands it over.
void Feed(CP862Session& s, const std::vector<std::int16_t>& rx) {
    // Stops as soon as the session has handed the signal over; the remaining seconds are not
    // needed.
    for (size_t at = 0; at + 8000 <= rx.size() && !s.GetEvaluation(); at += 8000)
        s.AddDegradedSecond(rx.data() + at);
}

TEST(P862Chain, MarkersFoundSignalCutAndScoredHigh) {
    Instrument inst;
    PauseClock clock;
    auto sink = std::make_shared<Recorder>();
    std::vector<BYTE> owner(CPM_pesq::P862BufSize());
    CCriticalSection lock;
    const auto ref = SpeechLike(48000);
    {
        tagInitSoundStruct snd = P862Sound();
        snd.cLevel = 0; // the reference at full level: the A-law error stays small
        CP862Session s(owner.data(), snd, sink);
        s.SetLock(&lock);
        s.SetReference(ref.data(), int(ref.size()));
        s.StartSession(1);
        // 25,234 samples, on purpose not a whole number of seconds, so the signal's parts do not
        // line up with the seconds fed in.
        const int delay = 3 * 8000 + 1234;
        Feed(s, Received(s, delay, 2));
        ASSERT_TRUE(s.GetEvaluation());
        // The keys collected when each marker was recognised: the first
        // four of either sequence suffice.
        EXPECT_EQ(std::string(sink->markers.cStart, 4), "1213");
        EXPECT_EQ(std::string(sink->markers.cEnd, 4), "2324");
        // The cut: from within the silence before the reference to within
        // the silence after it.
        const int deg = s.GetDegPoints();
        // The 4000 are the share of the silences before and after the reference that falls into
        // the cut; each of them is 4000 long.
        EXPECT_NEAR(deg, 48000 + 4000, 1000);
        EXPECT_EQ(sink->markers.iDegPoints, deg);
        EXPECT_EQ(s.GetTank()[s.GetBeginning()], CP862Session::kLinearSilence);
        EXPECT_EQ(s.GetTank()[s.GetBeginning() + deg - 1], CP862Session::kLinearSilence);
        EXPECT_TRUE(sink->Has(WM_FTDI_P862_STATE, 1, LPARAM(-1)));
        EXPECT_TRUE(sink->Has(WM_FTDI_P862_STATE, WPARAM(-1), 2));
        // Waiting for 7 as well makes a failed scoring show up at once and not after the full
        // timeout. It must come before the session's scope ends, because the result is needed
        // below.
        ASSERT_TRUE(sink->WaitForState({1, 7}));
    }
    const std::vector<int> states = sink->States();
    EXPECT_NE(std::find(states.begin(), states.end(), 5), states.end());
    EXPECT_NE(std::find(states.begin(), states.end(), 6), states.end());
    ASSERT_EQ(std::count(states.begin(), states.end(), 1), 1);
    const auto* r = reinterpret_cast<const tagP862_RESULT*>(owner.data());
    EXPECT_TRUE(CPM_pesq::CheckP862ResultHeader(r));
    EXPECT_GT(r->fLQ, 3.8f);
    EXPECT_GT(r->fMOS, 3.8f);
    EXPECT_LT(std::abs(r->fOverallDelay), 300.0f);
    EXPECT_EQ(sink->result.size(), size_t(CPM_pesq::CurrentResultSize(const_cast<tagP862_RESULT*>(r))));
}

// An end marker whose length fails the limits is reported (state 2) and the
// write position stays: the next second takes that second's place in the
// tank and completes the cut.
TEST(P862Chain, AnEndOutsideTheLimitsLetsTheNextSecondOverwriteItsSecond) {
    Instrument inst;
    PauseClock clock;
    auto sink = std::make_shared<Recorder>();
    std::vector<BYTE> owner(CPM_pesq::P862BufSize());
    tagInitSoundStruct snd = P862Sound();
    snd.cLevel = 0;
    CP862Session s(owner.data(), snd, sink);
    const auto sent = SpeechLike(48000);
    s.SetReference(sent.data(), int(sent.size()));
    s.StartSession(1);
    // Made while the long reference is set. The swap below then leaves a cut of about 52,000
    // samples facing a reference of 16,000, which is far too long.
    std::vector<std::int16_t> rx = Received(s, 3 * 8000 + 1234, 2);
    // The reference now expected is far shorter than the one received.
    const auto shorter = SpeechLike(16000);
    s.SetReference(shorter.data(), int(shorter.size()));
    bool reported = false;
    // Needs two full seconds ahead, because the body feeds the following second as well once the
    // state was reported.
    for (size_t at = 0; at + 16000 <= rx.size() && !reported; at += 8000) {
        const int before = s.GetTankPoints();
        const size_t states = sink->States().size();
        s.AddDegradedSecond(rx.data() + at);
        const std::vector<int> now = sink->States();
        // Searches only the states added by this second, so an older post cannot be mistaken for
        // the report.
        if (std::find(now.begin() + std::ptrdiff_t(states), now.end(), 2) == now.end())
            continue;
        reported = true;
        ASSERT_NE(s.GetEnd(), INT_MAX);
        EXPECT_EQ(s.GetTankPoints(), before) << "the second with the end stays overwritable";
        s.AddDegradedSecond(rx.data() + at + 8000);
        EXPECT_EQ(s.GetTankPoints(), before + 8000);
        EXPECT_TRUE(std::equal(rx.begin() + std::ptrdiff_t(at + 8000), rx.begin() + std::ptrdiff_t(at + 16000),
                               s.GetTank() + before));
    }
    EXPECT_TRUE(reported);
}

TEST(P862Chain, MissingEngineReportedAndSessionEndsWhileScoring) {
    Instrument inst;
    PauseClock clock;
    BoxCatcher boxes;
    const auto ref = SpeechLike(24000);
    {
        auto sink = std::make_shared<Recorder>();
        CP862Session s(nullptr, P862Sound(), sink);
        s.SetEngineLibrary(u"NoSuchEngine.dll");
        s.SetReference(ref.data(), int(ref.size()));
        s.StartSession(1);
        Feed(s, Received(s, 5000, 2));
        // The missing engine is reported by the evaluation thread, so the test has to wait. The
        // restart request may come after state 7 and gets its own wait.
        ASSERT_TRUE(sink->WaitForState({7}));
        EXPECT_TRUE(sink->WaitFor(WM_FTDI_P862_SEND, WPARAM(-1), 0));
        EXPECT_TRUE(sink->Has(WM_FTDI_P862_STATE, 0, 1));
        const std::vector<int> states = sink->States();
        EXPECT_EQ(std::count(states.begin(), states.end(), 1), 0);
    }
    // The text lies in this thread's message queue until it is pumped.
    ASSERT_GE(boxes.Pump().size(), 1u);
    EXPECT_EQ(boxes.texts[0], u"Cannot LOAD PESQ LIBRARY for P862");

    // The owner's buffer goes right after the session: the thread, maybe
    // still scoring, never writes into it.
    auto sink = std::make_shared<Recorder>();
    // On the heap so that it can be freed below while the thread may still be scoring. The sink is
    // shared and therefore lives as long as somebody holds it.
    auto owner = std::make_unique<std::vector<BYTE>>(CPM_pesq::P862BufSize());
    {
        CP862Session s(owner->data(), P862Sound(), sink);
        s.SetReference(ref.data(), int(ref.size()));
        s.StartSession(1);
        Feed(s, Received(s, 5000, 2));
        EXPECT_TRUE(s.GetEvaluation());
    }
    owner.reset();
}

} // namespace
