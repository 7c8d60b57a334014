// The acquisition thread's sound path with a real sound thread on the layer's
// file and null wave devices, the acquisition thread driven tick by tick on
// the test thread: busy capture and playback slots, "SoundReleaseOff", the
// speech-quality mode, and the microphone looped back by the imitation.
#include "FTDIThread.h"
#include "engine_test_support.h"
#include "OpenRecordFixture.h"

#include "CommonFTDI.h"
#include "DataD.h"
#include "E1Data.h"
#include "EngineMessages.h"
#include "LF.h"
#include "P862Session.h"
#include "SoundThread.h"
#include "WaveHelpers.h"
#include "sound_test_support.h"

#include <platform/clock.h>
#include <platform/ftdi_virtual.h>
#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/testing.h>
#include <platform/wave_protocol.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine_test::Bytes;
using Samples = std::vector<std::int16_t>;

class TestThread : public CFTDIThread {
protected:
    void EndThread(UINT) override {}
};
TestThread* g_thread = nullptr;

// The module's answer: every tenth exchange carries a second of audio
// (A-law of a ramp numbered by the exchange) while audio is on.
bool g_audio = false;
void Answer(std::uint32_t e, tagExchangeBlock& in) {
    q5::ftdi::VirtualModule::DefaultBlock(e, in.bytes);
    for (int c = 0; c < 2; ++c) {
        in.in.usFrame[c] = 1;
        in.in.frame[c].uTimeSec = (e - 1) / 10;
    }
    in.in.bPower[0] = 1;
    if (g_audio && e % 10 == 5) {
        in.in.uKind = 9;
        in.in.usPayload = 8000;
        for (int i = 0; i < 8000; ++i)
            in.in.bPayload[i] = E1Data::alaw_compressB(std::int16_t(e * 100 + i));
    }
}

class SoundPath : public ::testing::Test {
protected:
    void SetUp() override {
        roots.CreateCard();
        q5::ReloadRoots();
        CLF::ResetLogState();
        g_audio = false;
        main = q5::CreateWindowHandle(&DefWindowProc);
        q5::SetMainWindow(main);
        CommonFTDI::ResetRegistry();
        module = std::make_shared<q5::ftdi::VirtualModule>();
        module->SetBlockSource([](const std::uint8_t*, std::uint32_t e, std::uint8_t* incoming) {
            Answer(e, *reinterpret_cast<tagExchangeBlock*>(incoming));
        });
        q5::ftdi::SetBackend(module);
        WriteFile(CDataD::thDSP_FILENAME(0), Bytes(200, 0x11));
        WriteFile(CDataD::thFPGA_FILENAME(), Bytes(300, 0x22));
        folder = fs::path(roots.Root()) / "sound";
        fs::create_directories(folder);
        q5::SetWaveDeviceSetting("null");
    }
    void TearDown() override {
        Close();
        CommonFTDI::SetThreadOps(CommonFTDI::DefaultThreadOps());
        CommonFTDI::ResetRegistry();
        Collect();
        q5::SetMainWindow(nullptr);
        DestroyWindow(main);
        q5::ftdi::SetBackend(nullptr);
        q5::ClearWaveDeviceSetting();
        CLF::ResetLogState();
        MSG msg;
        while (PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)) {
        }
    }
    void WriteFile(const CString& windowsPath, const Bytes& bytes) {
        const std::string path = q5::MapPath(static_cast<LPCTSTR>(windowsPath));
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    bool Open(int kind, const std::function<void(tagInitSoundStruct&)>& sound) {
        thread = std::make_unique<TestThread>();
        g_thread = thread.get();
        // The sound thread's messages for the acquisition thread come here.
        thread->m_nThreadID = GetCurrentThreadId();
        q5test::RouteOpenTo(thread.get());
        open = q5test::NewOpenRecord(kind);
        sound(open->tcd.snd);
        const bool ok = CommonFTDI::_OpenThreadM(open.get()) != FALSE;
        if (ok)
            thread->InitInstance();
        if (CSoundThread* s = thread->GetSoundThread()) {
            // The test waits for the sound thread's end, then deletes it.
            s->m_bAutoDelete = FALSE;
            soundThread = s;
        }
        Collect();
        return ok;
    }
    void Close() {
        if (!thread)
            return;
        thread->ExitInstance();
        thread.reset();
        g_thread = nullptr;
        if (soundThread) {
            WaitForSingleObject(soundThread->m_hThread, INFINITE);
            delete soundThread;
            soundThread = nullptr;
        }
    }
    void Send(UINT message, WPARAM wParam, LPARAM lParam = 0) {
        MSG msg{};
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        thread->PreTranslateMessage(&msg);
        Collect();
    }
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock.Advance(100);
            Send(WM_TIMER, thread->GetTimerId() ? thread->GetTimerId() : CFTDIThread::kTimerId);
        }
    }
    // Passes the sound thread's next message of this kind to the acquisition thread.
    LPARAM Relay(UINT message) {
        MSG msg{};
        EXPECT_GT(GetMessage(&msg, reinterpret_cast<HWND>(-1), message, message), 0);
        Send(message, msg.wParam, msg.lParam);
        return msg.lParam;
    }
    // Passes the next captured second on. The capture device may start its
    // wait on the clock only after a tick moved it: the clock moves on until
    // the second is there.
    LPARAM RelayCapture() {
        MSG msg{};
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!PeekMessage(&msg, reinterpret_cast<HWND>(-1), WM_FTDI_SOUND_IN, WM_FTDI_SOUND_IN, PM_REMOVE)) {
            if (std::chrono::steady_clock::now() > until) {
                ADD_FAILURE() << "no captured second";
                return 0;
            }
            clock.Advance(10);
            std::this_thread::yield();
        }
        Send(WM_FTDI_SOUND_IN, msg.wParam, msg.lParam);
        return msg.lParam;
    }
    // Waits until the sound thread has made its playback or capture object.
    void WaitFor(bool (CSoundThread::*has)() const) {
        while (!(soundThread->*has)())
            std::this_thread::yield();
    }
    // The owner's messages: seconds of audio copied as they come (the
    // acquisition thread reuses its buffer), log lines kept.
    void Collect() {
        MSG msg;
        while (PeekMessage(&msg, main, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_FTDI_SOUND_BLOCK) {
                const auto* s = reinterpret_cast<const std::int16_t*>(msg.lParam);
                blocks.emplace_back(s, s + 8000);
            } else if (msg.message == WM_LOG_LINE || msg.message == WM_MESSAGE_BOX) {
                auto* text = reinterpret_cast<char16_t*>(msg.lParam);
                if (msg.message == WM_LOG_LINE)
                    logLines.emplace_back(text);
                delete[] text;
            } else if (msg.message == WM_FTDI_PARENT_RECORD) {
                CommonFTDI::FreeParentRecord(reinterpret_cast<tagFTDIParentRecord*>(msg.lParam));
            }
        }
    }
    template <class... W> int Logged(short number, BYTE source, W... words) const {
        CString expected;
        CLF::GetLFMessage(expected, number, source, words...);
        const std::u16string want(static_cast<LPCTSTR>(expected));
        int n = 0;
        for (const auto& line : logLines)
            n += line.compare(0, want.size(), want) == 0;
        return n;
    }

    q5::test::TempRoots roots;
    sound_test::SteppingClock clock;
    q5::test::MessageBoxRecorder recorder;
    HWND main = nullptr;
    std::shared_ptr<q5::ftdi::VirtualModule> module;
    std::unique_ptr<TestThread> thread;
    std::unique_ptr<tagOpenFTDIStruct> open;
    CSoundThread* soundThread = nullptr;
    fs::path folder;
    std::vector<Samples> blocks;
    std::vector<std::u16string> logLines;
};

// A-law keeps a sample within its quantisation step.
bool WithinAlaw(std::int16_t want, std::int16_t got) {
    return std::abs(int(want) - int(got)) <= std::max(16, std::abs(int(want)) / 16);
}

Samples KnownSignal(int seconds) {
    Samples s(std::size_t(seconds) * 8000);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::int16_t(6000 * std::sin(2 * M_PI * 1020 * double(i) / 8000) + double(i % 8000) - 4000);
    return s;
}

TEST_F(SoundPath, CaptureThatFindsItsSlotBusyIsDroppedAndLogged) {
    const Samples known = KnownSignal(3);
    sound_test::WriteWav(folder / "mic.wav", known);
    q5::SetWaveDeviceSetting(("file:" + (folder / "play.wav").string() + "," + (folder / "mic.wav").string()).c_str());
    ASSERT_TRUE(Open(3, [](tagInitSoundStruct& s) { s.cSignal = 0; }));
    ASSERT_NE(soundThread, nullptr);
    for (int k = 0; k < 3; ++k) {
        clock.WaitForWaiters(1);
        clock.Advance(1000);
        EXPECT_EQ(Relay(WM_FTDI_SOUND_IN), k);
    }
    // Blocks 0 and 1 fill both slots; nothing was sent, so block 2 finds
    // slot 0 busy: dropped, logged with the captured count, slot freed.
    EXPECT_EQ(Logged(1004, 17, 2), 1);
}

TEST_F(SoundPath, BusyPlaybackSlotsStillFeedTheWindowsWhileASlotIsListened) {
    struct Case {
        std::int16_t slot;    // listened time slot, 255 none
        std::size_t posted;   // of four seconds
    };
    for (const Case& c : {Case{5, 4}, Case{255, 3}}) {
        SCOPED_TRACE(c.slot);
        blocks.clear();
        ASSERT_TRUE(Open(3, [&](tagInitSoundStruct& s) {
            s.sRcCanal = 1;
            s.sRcTS = c.slot;
        }));
        ASSERT_NE(soundThread, nullptr);
        WaitFor(&CSoundThread::HasPlayback);
        g_audio = true;
        // Four seconds while nothing is played back: three slots fill.
        Tick(40);
        EXPECT_EQ(blocks.size(), c.posted);
        // Each a second of its own.
        for (std::size_t k = 1; k < blocks.size(); ++k)
            EXPECT_NE(blocks[k - 1][0], blocks[k][0]);
        Close();
        g_audio = false;
        CommonFTDI::ResetRegistry();
    }
}

TEST_F(SoundPath, PlayedBuffersComeBackAsFreeSlots) {
    ASSERT_TRUE(Open(3, [](tagInitSoundStruct& s) {
        s.sRcCanal = 1;
        s.sRcTS = 5;
    }));
    WaitFor(&CSoundThread::HasPlayback);
    g_audio = true;
    for (int second = 0; second < 5; ++second) {
        Tick(10);
        // Each second is played (block number = played count) and comes back.
        clock.WaitForWaiters(1);
        clock.Advance(1000);
        EXPECT_EQ(Relay(WM_FTDI_SOUND_OUT), second);
    }
    EXPECT_EQ(blocks.size(), 5u);
}

TEST_F(SoundPath, SpeechQualityModeFeedsTheSessionNotTheWindows) {
    ASSERT_TRUE(Open(3, [](tagInitSoundStruct& s) {
        s.sRcCanal = 1;
        s.sRcTS = 5;
        s.cSignal = 6;
    }));
    WaitFor(&CSoundThread::HasPlayback);
    g_audio = true;
    Tick(20);
    ASSERT_NE(thread->GetP862Session(), nullptr);
    EXPECT_EQ(thread->GetP862Session()->GetReceivedSeconds(), 2u);
    EXPECT_TRUE(blocks.empty());
}

TEST_F(SoundPath, SoundReleaseOffNeedsAYes) {
    struct Case {
        const char* value;
        bool soundThreadRuns;
    };
    const Case cases[] = {{"Yes", false}, {" yes, please", false}, {"No", true},
                          {"\xff\xfe\x01garbage", true}, {"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WriteFile(CDataD::thDEF_INI_FILENAME(0), Bytes());
        std::ofstream(q5::MapPath(static_cast<LPCTSTR>(CDataD::thDEF_INI_FILENAME(0))), std::ios::binary)
            << "SoundReleaseOff =" << c.value << "\r\n";
        ASSERT_TRUE(Open(3, [](tagInitSoundStruct& s) { s.sRcCanal = 1; }));
        EXPECT_EQ(thread->HasSoundThread(), c.soundThreadRuns);
        Close();
        CommonFTDI::ResetRegistry();
    }
}

TEST_F(SoundPath, MicrophoneLoopsBackInImitation) {
    const Samples known = KnownSignal(3);
    sound_test::WriteWav(folder / "mic.wav", known);
    q5::SetWaveDeviceSetting(("file:" + (folder / "play.wav").string() + "," + (folder / "mic.wav").string()).c_str());
    ASSERT_TRUE(Open(11, [](tagInitSoundStruct& s) {
        s.cSignal = 0;
        s.sRcTS = 1;
    }));
    ASSERT_TRUE(thread->IsImitation());
    ASSERT_NE(soundThread, nullptr);
    clock.WaitForWaiters(1); // the capture has started on this clock
    int relayed = 0;
    for (int second = 0; second < 6; ++second) {
        Tick(10);
        // The capture of each passed second is there by now.
        if (relayed < 3) {
            RelayCapture();
            ++relayed;
        }
    }
    Tick(20);
    // The captured seconds come back in order, within A-law's step.
    ASSERT_GE(blocks.size(), 3u);
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i < 8000; ++i)
            ASSERT_TRUE(WithinAlaw(known[std::size_t(s * 8000 + i)], blocks[std::size_t(s)][std::size_t(i)]))
                << s << " " << i << ": " << known[std::size_t(s * 8000 + i)] << " "
                << blocks[std::size_t(s)][std::size_t(i)];
}

} // namespace
