// The sound thread on the layer's file and null wave devices, paced by the
// manual clock: playback lengths and order, endless play and its stop text,
// capture of a known WAV, partners, devices that do not open, a playback
// that goes away with buffers in flight; and the wave helpers.
#include "SoundThread.h"
#include "engine_test_support.h"

#include "LF.h"
#include "WaveHelpers.h"
#include "sound_test_support.h"

#include <platform/clock.h>
#include <platform/kernel.h>
#include <platform/messages.h>
#include <platform/testing.h>
#include <platform/wave_protocol.h>
#include <platform/wnd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine_test::Bytes;
using engine_test::ReadFile;

class SoundThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(roots.Root()) / "sound";
        fs::create_directories(folder);
        main = q5::CreateWindowHandle(&DefWindowProc);
        q5::SetMainWindow(main);
        partner.m_nThreadID = GetCurrentThreadId();
        CLF::ResetLogState();
        q5::SetDebugOutputSink([this](const std::u16string& text) {
            std::lock_guard guard(debugLock);
            debug.push_back(text);
        });
    }
    void TearDown() override {
        if (sound)
            Destroy();
        Boxes();
        q5::SetDebugOutputSink({});
        q5::ClearWaveDeviceSetting();
        q5::SetMainWindow(nullptr);
        DestroyWindow(main);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    void Start(const std::string& device) {
        q5::SetWaveDeviceSetting(device.c_str());
        sound = static_cast<CSoundThread*>(AfxBeginThread(RUNTIME_CLASS(CSoundThread)));
        ASSERT_NE(sound, nullptr);
    }
    void Post(UINT message, WPARAM w, LPARAM l = 0) { ASSERT_TRUE(sound->PostThreadMessage(message, w, l)); }
    void Destroy() {
        HANDLE ended = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        Post(WM_SOUND_DESTROY, 0, reinterpret_cast<LPARAM>(ended));
        EXPECT_EQ(WaitForSingleObject(ended, INFINITE), WAIT_OBJECT_0);
        CloseHandle(ended);
        sound = nullptr;
    }
    // Lets the device's worker finish the buffer it waits on (ms of play
    // time), then waits for the message it leads to (lParam: the block).
    MSG Next(UINT message, std::uint64_t ms = 1000, HWND to = reinterpret_cast<HWND>(-1)) {
        clock.WaitForWaiters(1);
        clock.Advance(ms);
        MSG msg{};
        EXPECT_GT(GetMessage(&msg, to, message, message), 0);
        return msg;
    }
    // The next message box asked of the main window.
    std::u16string NextBox() {
        MSG msg{};
        EXPECT_GT(GetMessage(&msg, main, WM_MESSAGE_BOX, WM_MESSAGE_BOX), 0);
        auto* text = reinterpret_cast<char16_t*>(msg.lParam);
        std::u16string out(text);
        delete[] text;
        return out;
    }
    // Texts of the message boxes asked of the main window.
    std::vector<std::u16string> Boxes() {
        std::vector<std::u16string> texts;
        MSG msg;
        while (PeekMessage(&msg, main, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_MESSAGE_BOX || msg.message == WM_LOG_LINE) {
                auto* text = reinterpret_cast<char16_t*>(msg.lParam);
                if (msg.message == WM_MESSAGE_BOX)
                    texts.emplace_back(text);
                delete[] text;
            }
        }
        return texts;
    }
    std::vector<std::u16string> DebugLines() {
        std::lock_guard guard(debugLock);
        return debug;
    }
    // Sound data of the playback file.
    std::size_t PlayedBytes() const {
        const Bytes b = ReadFile(folder / "play.wav");
        q5::WavContents wav;
        return q5::ParseWav(b.data(), b.size(), wav) ? wav.dataBytes : 0;
    }

    q5::test::TempRoots roots;
    sound_test::SteppingClock clock;
    fs::path folder;
    HWND main = nullptr;
    CWinThread partner;
    CSoundThread* sound = nullptr;
    std::mutex debugLock;
    std::vector<std::u16string> debug;
};

TEST_F(SoundThreadTest, BlockFourAtMinusTenPercentPlaysBufferOneShortened) {
    Start("file:" + (folder / "play.wav").string());
    Post(WM_SOUND_PLAYBACK, 8000, reinterpret_cast<LPARAM>(&partner));
    Post(WM_SOUND_PLAY, 4, LPARAM(-10));
    EXPECT_EQ(Next(WM_FTDI_SOUND_OUT).lParam, 4);
    EXPECT_EQ(PlayedBytes(), 14400u);
    // Block 5 in buffer 2 at full length, with the samples the partner put in.
    std::vector<std::int16_t> ramp(8000);
    for (int i = 0; i < 8000; ++i)
        ramp[std::size_t(i)] = std::int16_t(i - 4000);
    ASSERT_TRUE(sound->FillPlayback(2, ramp.data(), 8000));
    Post(WM_SOUND_PLAY, 5, 0);
    EXPECT_EQ(Next(WM_FTDI_SOUND_OUT).lParam, 5);
    const Bytes wav = ReadFile(folder / "play.wav");
    ASSERT_EQ(PlayedBytes(), 14400u + 16000u);
    EXPECT_EQ(std::memcmp(wav.data() + q5::kWavHeaderBytes + 14400, ramp.data(), 16000), 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SoundThreadTest, EndlessPlayGoesRoundTheBuffersUntilStopped) {
    Start("null");
    Post(WM_SOUND_PLAYBACK, 800, reinterpret_cast<LPARAM>(&partner));
    const std::uint64_t started = clock.TickMs();
    Post(WM_SOUND_PLAY, WPARAM(-1), 0);
    for (int block = 0; block < 4; ++block) {
        EXPECT_EQ(Next(WM_FTDI_SOUND_OUT, 100).lParam, block);
        Post(WM_SOUND_NEXT_OUT, 0);
    }
    Post(WM_SOUND_STOP_PLAY, 0);
    // The stop text: the block reached and the milliseconds played.
    EXPECT_EQ(NextBox(), u"nBl = 4  TC = 400");
    EXPECT_EQ(clock.TickMs() - started, 400u);
}

TEST_F(SoundThreadTest, CaptureDeliversTheFileInAlternatingBuffers) {
    std::vector<std::int16_t> known(20000);
    for (std::size_t i = 0; i < known.size(); ++i)
        known[i] = std::int16_t(8000 * std::sin(2 * M_PI * 1020 * double(i) / 8000));
    sound_test::WriteWav(folder / "mic.wav", known);
    Start("file:" + (folder / "play.wav").string() + "," + (folder / "mic.wav").string());
    Post(WM_SOUND_CAPTURE, 8000, reinterpret_cast<LPARAM>(&partner));

    // Another request while capturing only names a new partner (here a
    // window): the blocks go on where they were.
    CWnd window;
    window.m_hWnd = q5::CreateWindowHandle(&DefWindowProc);
    std::vector<std::int16_t> got(8000);
    for (int block = 0; block < 3; ++block) {
        if (block == 2)
            Post(WM_SOUND_CAPTURE, 8000, reinterpret_cast<LPARAM>(&window));
        const LPARAM n = Next(WM_FTDI_SOUND_IN, 1000, block == 2 ? window.m_hWnd : reinterpret_cast<HWND>(-1)).lParam;
        ASSERT_EQ(n, block);
        ASSERT_TRUE(sound->ReadCapture(int(n), got.data(), 8000));
        for (int i = 0; i < 8000; ++i) {
            const std::size_t at = std::size_t(block * 8000 + i);
            ASSERT_EQ(got[std::size_t(i)], at < known.size() ? known[at] : 0) << block << " " << i;
        }
    }
    Post(WM_SOUND_CAPTURE, 0, 0);
    Destroy();
    DestroyWindow(window.m_hWnd);
    window.m_hWnd = nullptr;
}

TEST_F(SoundThreadTest, DevicesThatDoNotOpenAreShownAndPlayNothing) {
    struct Case {
        std::string device;
    };
    const Case cases[] = {{"alsa:q5-no-such-device"},
                          {"file:" + (folder / "no" / "play.wav").string() + "," + (folder / "no" / "mic.wav").string()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Start(c.device);
        Post(WM_SOUND_PLAYBACK, 8000, reinterpret_cast<LPARAM>(&partner));
        Post(WM_SOUND_PLAY, 0, 0);
        Post(WM_SOUND_NEXT_OUT, 0);
        Post(WM_SOUND_PLAY, WPARAM(-1), 0);
        Post(WM_SOUND_STOP_PLAY, 0);
        // The capture side: its own text, and nothing to read.
        Post(WM_SOUND_CAPTURE, 8000, reinterpret_cast<LPARAM>(&partner));
        Post(WM_START_GET, 0);
        Post(WM_SOUND_NEXT_IN, 0);
        Destroy();
        EXPECT_EQ(NextBox(), u"Cannot play sound !(waveOutOpen)");
        std::u16string box;
        while (box != u"Cannot play sound!")
            box = NextBox(); // after "Wave format not sapported \n" where the device has no capabilities
        bool logged = false;
        for (const auto& line : DebugLines())
            logged = logged || line.find(u"ERROR : waveOutOpen returned ") != std::u16string::npos;
        EXPECT_TRUE(logged);
        MSG msg;
        EXPECT_FALSE(PeekMessage(&msg, reinterpret_cast<HWND>(-1), WM_FTDI_SOUND_OUT, WM_FTDI_SOUND_OUT, PM_REMOVE));
    }
}

TEST_F(SoundThreadTest, PlaybackThatGoesAwayReturnsItsQueuedBuffers) {
    Start("null");
    Post(WM_SOUND_PLAYBACK, 8000, reinterpret_cast<LPARAM>(&partner));
    Post(WM_SOUND_PLAY, 0, 0);
    Post(WM_SOUND_PLAY, 1, 0);
    Post(WM_SOUND_PLAY, 2, 0);
    // Stopped with three buffers queued: the partner hears of each before
    // their headers go, and the new playback's blocks follow.
    Post(WM_SOUND_PLAYBACK, 0, 0);
    Post(WM_SOUND_PLAYBACK, 8000, reinterpret_cast<LPARAM>(&partner));
    Post(WM_SOUND_PLAY, 7, 0);
    // Block 0 may finish playing before the stop arrives, and block 7 needs
    // its play time: the clock moves on until all four are heard of.
    std::vector<LPARAM> blocks;
    MSG msg{};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (blocks.size() < 4 && std::chrono::steady_clock::now() < until) {
        if (PeekMessage(&msg, reinterpret_cast<HWND>(-1), WM_FTDI_SOUND_OUT, WM_FTDI_SOUND_OUT, PM_REMOVE)) {
            blocks.push_back(msg.lParam);
            continue;
        }
        clock.Advance(100);
        std::this_thread::yield();
    }
    // Block 0 finishing as the stop comes may be heard of after 1 and 2;
    // the queued three always come before the new playback's block.
    ASSERT_EQ(blocks.size(), 4u);
    std::sort(blocks.begin(), blocks.begin() + 3);
    EXPECT_EQ(blocks, (std::vector<LPARAM>{0, 1, 2, 7}));
    EXPECT_FALSE(sound->FillPlayback(3, nullptr, 8000));
    Destroy();
}

TEST_F(SoundThreadTest, AfterDestroyTheThreadHasEndedAndFreedItsDevices) {
    Start("file:" + (folder / "play.wav").string());
    Post(WM_SOUND_PLAYBACK, 8000, reinterpret_cast<LPARAM>(&partner));
    Post(WM_SOUND_PLAY, WPARAM(-1), 0);
    clock.WaitForWaiters(1);
    Destroy();
    // The endless play was stopped on the way out: its text was shown.
    EXPECT_EQ(NextBox(), u"nBl = 0  TC = 0");
}

TEST(WaveHelpers, FormatsAndErrorTexts) {
    WAVEFORMATEX pcm{}, alaw{};
    S_WAVEFORMATEX_PCM(pcm, 8000);
    S_WAVEFORMATEX_ALAW(alaw, 8000);
    EXPECT_EQ(pcm.wFormatTag, 1);
    EXPECT_EQ(pcm.nAvgBytesPerSec, 16000u);
    EXPECT_EQ(pcm.nBlockAlign, 2);
    EXPECT_EQ(pcm.wBitsPerSample, 16);
    EXPECT_EQ(alaw.wFormatTag, 6);
    EXPECT_EQ(alaw.nAvgBytesPerSec, 8000u);
    EXPECT_EQ(alaw.nBlockAlign, 1);
    EXPECT_EQ(alaw.wBitsPerSample, 8);
    EXPECT_EQ(alaw.cbSize, 0);

    struct Case {
        unsigned code;
        const char16_t* text;
    };
    const Case cases[] = {
        {33, u"ERROR : waveOutOpen returned  : There is another waveform resource still playing.."},
        {32, u"ERROR : waveOutOpen returned  : Attempt to open an unsupported waveform-audio format.."},
        {34, u"ERROR : waveOutOpen returned  : Header is not prepared.."},
        {35, u"ERROR : waveOutOpen returned  : Device is synchronous.."},
        {21, u"ERROR : waveOutOpen returned an unrecognized error code (21).."},
        {4000000000u, u"ERROR : waveOutOpen returned an unrecognized error code (-294967296).."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::u16string(GetMMErrorText(c.code, u"waveOutOpen").GetString()), c.text) << c.code;
    // Codes 0..20: the wave service's own text.
    WCHAR system[129] = {};
    waveOutGetErrorText(MMSYSERR_NOMEM, system, 128);
    EXPECT_EQ(std::u16string(GetMMErrorText(MMSYSERR_NOMEM, u"waveInOpen").GetString()),
              u"ERROR : waveInOpen returned " + std::u16string(system) + u".");

    EXPECT_TRUE(TrapMMError(0, u"waveOutWrite"));
    int block = 12;
    EXPECT_FALSE(TrapMMError(WAVERR_UNPREPARED, u"waveOutWrite", 1, &block));
}

} // namespace
