// The acquisition thread driven tick by tick on the test thread with a manual
// clock: the live road through the virtual measuring module (frames, ring,
// sequence, stalls, power, bad blocks), the commands and the requests they put
// into the next outgoing block, and the imitation road.
#include "FTDIThread.h"
#include "engine_test_support.h"
#include "OpenRecordFixture.h"

#include "CommonD.h"
#include "CommonFTDI.h"
#include "DataD.h"
#include "E1Data.h"
#include "EngineMessages.h"
#include "FTDIDevice.h"
#include "FTDIImitation.h"
#include "JitterCollector.h"
#include "JitterResult.h"
#include "LF.h"
#include "P862Session.h"

#include <platform/clock.h>
#include <platform/ftdi_virtual.h>
#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

using engine_test::Bytes;
using engine_test::SteppingClock;
using q5::ftdi::VirtualModule;

// The thread object driven without its own thread: ending is only recorded.
class TestThread : public CFTDIThread {
public:
    UINT ended = 0;

protected:
    void EndThread(UINT code) override { ended = code; }
};

// Status bytes of the module as the thread reads them, altered on demand.
enum class Status { Normal, NoPower, NotReady, Mute };
std::atomic<Status> g_status{Status::Normal};

class FaultyStatus : public q5::ftdi::Backend {
public:
    explicit FaultyStatus(std::shared_ptr<q5::ftdi::Backend> inner) : m_inner(std::move(inner)) {}
    FT_STATUS Enumerate(std::vector<q5::ftdi::DeviceInfo>& devices) override { return m_inner->Enumerate(devices); }
    std::unique_ptr<q5::ftdi::Channel> Open(const q5::ftdi::DeviceInfo& device, FT_STATUS& status) override {
        auto channel = m_inner->Open(device, status);
        return channel ? std::make_unique<Wrapped>(std::move(channel)) : nullptr;
    }

private:
    class Wrapped : public q5::ftdi::Channel {
    public:
        explicit Wrapped(std::unique_ptr<q5::ftdi::Channel> c) : m_c(std::move(c)) {}
        FT_STATUS SetTimeouts(ULONG r, ULONG w) override { return m_c->SetTimeouts(r, w); }
        FT_STATUS Purge(ULONG mask) override { return m_c->Purge(mask); }
        FT_STATUS SetBitMode(UCHAR mask, UCHAR mode) override { return m_c->SetBitMode(mask, mode); }
        FT_STATUS Write(const std::uint8_t* b, DWORD n, DWORD* w) override { return m_c->Write(b, n, w); }
        FT_STATUS Read(std::uint8_t* b, DWORD n, DWORD* r) override {
            // A one-byte read is the status byte.
            if (n == 1 && g_status == Status::Mute) {
                *r = 0;
                return FT_OK;
            }
            const FT_STATUS st = m_c->Read(b, n, r);
            if (n == 1 && g_status == Status::NoPower)
                b[0] &= ~0x08;
            if (n == 1 && g_status == Status::NotReady)
                b[0] &= ~0x01;
            return st;
        }
        FT_STATUS QueueStatus(DWORD* a) override { return m_c->QueueStatus(a); }
        FT_STATUS Close() override { return m_c->Close(); }

    private:
        std::unique_ptr<q5::ftdi::Channel> m_c;
    };
    std::shared_ptr<q5::ftdi::Backend> m_inner;
};

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    Bytes data;
    std::u16string text;
};

// How the module shapes its answer to exchange e (1 first).
using Shape = std::function<void(std::uint32_t e, tagExchangeBlock& in)>;

// Seconds advance every ten exchanges; both frames present; a powered module.
void NormalBlock(std::uint32_t e, tagExchangeBlock& in) {
    VirtualModule::DefaultBlock(e, in.bytes);
    const std::uint32_t second = (e - 1) / 10;
    for (int c = 0; c < 2; ++c) {
        in.in.usFrame[c] = 1;
        in.in.frame[c].uTimeSec = second;
        in.in.frame[c].usLevel = std::uint16_t(100 * c + second);
        in.in.bMonitor[c][0] = std::uint8_t(c + 1);
    }
    in.in.bPower[0] = 1;
    in.in.uCounter = 0x5000 + e;
}

TestThread* g_thread = nullptr;

class AcqThread : public ::testing::Test {
protected:
    void SetUp() override {
        roots.CreateCard();
        q5::ReloadRoots();
        CLF::ResetLogState();
        g_status = Status::Normal;
        main = q5::CreateWindowHandle(&DefWindowProc);
        q5::SetMainWindow(main);
        CommonFTDI::ResetRegistry();
        module = std::make_shared<VirtualModule>();
        shape = &NormalBlock;
        module->SetBlockSource([this](const std::uint8_t*, std::uint32_t e, std::uint8_t* incoming) {
            auto* block = reinterpret_cast<tagExchangeBlock*>(incoming);
            shape(e, *block);
        });
        q5::ftdi::SetBackend(std::make_shared<FaultyStatus>(module));
        WriteFile(CDataD::thDSP_FILENAME(0), Bytes(200, 0x11));
        WriteFile(CDataD::thFPGA_FILENAME(), Bytes(300, 0x22));
        // The sound thread is not used on the instrument under test.
        WriteText(CDataD::thDEF_INI_FILENAME(0), "SoundReleaseOff = Yes\r\n");
        dataThread.m_nThreadID = GetCurrentThreadId();
    }
    void TearDown() override {
        if (thread) {
            thread->ExitInstance();
            thread.reset();
        }
        g_thread = nullptr;
        CommonFTDI::SetThreadOps(CommonFTDI::DefaultThreadOps());
        CommonFTDI::ResetRegistry();
        Collect();
        q5::SetMainWindow(nullptr);
        DestroyWindow(main);
        q5::ftdi::SetBackend(nullptr);
        CLF::ResetLogState();
    }

    void WriteFile(const CString& windowsPath, const Bytes& bytes) {
        const std::string path = q5::MapPath(static_cast<LPCTSTR>(windowsPath));
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    void WriteText(const CString& windowsPath, const std::string& text) {
        WriteFile(windowsPath, Bytes(text.begin(), text.end()));
    }

    // Opens through the registry with the thread object of the test; the
    // owner window wants every message unless quiet.
    bool Open(int kind, const std::function<void(tagOpenFTDIStruct&)>& edit = {}, bool quiet = false) {
        thread = std::make_unique<TestThread>();
        g_thread = thread.get();
        q5test::RouteOpenTo(thread.get());
        open = q5test::NewOpenRecord(kind);
        if (quiet)
            std::fill(std::begin(open->uMess), std::end(open->uMess), 0u);
        if (edit)
            edit(*open);
        const bool ok = CommonFTDI::_OpenThreadM(open.get()) != FALSE;
        if (ok)
            thread->InitInstance();
        Collect();
        posted.clear();
        return ok;
    }

    void Send(UINT message, WPARAM wParam, LPARAM lParam = 0) {
        MSG msg{};
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        thread->PreTranslateMessage(&msg);
        Collect();
    }
    // A command with a heap copy of the record, as the senders make it.
    void SendRecord(UINT message, WPARAM wParam, const void* record, std::size_t size) {
        void* copy = std::malloc(size);
        std::memcpy(copy, record, size);
        Send(message, wParam, reinterpret_cast<LPARAM>(copy));
    }
    // One timer tick at the given time of the clock (never backwards).
    void TickAt(std::uint64_t tickMs) {
        const std::uint64_t now = clock.TickMs();
        if (tickMs > now)
            clock.Advance(tickMs - now);
        const UINT_PTR id = thread->GetTimerId() ? thread->GetTimerId() : CFTDIThread::kTimerId;
        Send(WM_TIMER, id);
    }
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i)
            TickAt(clock.TickMs() + 100);
    }

    // The owner window's messages and the data thread's frames.
    void Collect() {
        MSG msg;
        while (PeekMessage(&msg, main, 0, 0, PM_REMOVE)) {
            Posted p{msg.message, msg.wParam, msg.lParam, {}, {}};
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(msg.lParam);
            switch (msg.message) {
            case WM_LOG_LINE:
            case WM_MESSAGE_BOX: {
                auto* text = reinterpret_cast<char16_t*>(msg.lParam);
                p.text = text;
                delete[] text;
                break;
            }
            case WM_DATATHREAD_FRAME:
                p.data.assign(bytes, bytes + 80);
                break;
            case WM_FTDI_MONITOR_FRAME:
                p.data.assign(bytes, bytes + 48);
                break;
            case WM_FTDI_POWER_FRAME:
                p.data.assign(bytes, bytes + 32);
                break;
            case WM_FTDI_PARENT_RECORD:
                CommonFTDI::FreeParentRecord(reinterpret_cast<tagFTDIParentRecord*>(msg.lParam));
                break;
            default:
                break;
            }
            posted.push_back(p);
        }
        while (PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE))
            if (msg.message == WM_DATATHREAD_FRAME)
                dataFrames.push_back({msg.message, msg.wParam, msg.lParam, {}, {}});
    }
    std::vector<Posted> Of(UINT message) const {
        std::vector<Posted> out;
        for (const Posted& p : posted)
            if (p.message == message)
                out.push_back(p);
        return out;
    }
    // Log lines of an event with its words.
    template <class... W> int Logged(short number, BYTE source, W... words) const {
        CString expected;
        CLF::GetLFMessage(expected, number, source, words...);
        const std::u16string want(static_cast<LPCTSTR>(expected));
        int n = 0;
        for (const Posted& p : posted)
            if (p.message == WM_LOG_LINE && p.text.compare(0, want.size(), want) == 0)
                ++n;
        return n;
    }
    int LinesWith(const std::u16string& part) const {
        int n = 0;
        for (const Posted& p : posted)
            if (p.message == WM_LOG_LINE && p.text.find(part) != std::u16string::npos)
                ++n;
        return n;
    }
    Bytes LastOut() const { return module->LastOutgoingBlock(); }
    static std::uint32_t U32(const Bytes& b, std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    }
    static std::uint16_t U16(const Bytes& b, std::size_t at) {
        std::uint16_t v = 0;
        std::memcpy(&v, b.data() + at, 2);
        return v;
    }

    q5::test::TempRoots roots;
    SteppingClock clock;
    q5::test::MessageBoxRecorder recorder;
    HWND main = nullptr;
    std::shared_ptr<VirtualModule> module;
    Shape shape;
    CWinThread dataThread;
    std::unique_ptr<TestThread> thread;
    std::unique_ptr<tagOpenFTDIStruct> open;
    std::vector<Posted> posted;
    std::vector<Posted> dataFrames;
};

// ---- The live road ---------------------------------------------------------------

TEST_F(AcqThread, LiveSecondsReachRingDataThreadAndWindows) {
    ASSERT_TRUE(Open(3));
    EXPECT_TRUE(CommonFTDI::IsOpen());
    EXPECT_EQ(thread->GetPeriod(), 1000u);
    Send(WM_FTDI_SET_DATATHREAD, 1, reinterpret_cast<LPARAM>(&dataThread));

    Tick();
    // The first block: tick 1, flags 1, the initialisation part.
    Bytes out = LastOut();
    EXPECT_EQ(U32(out, 0), 1u);
    EXPECT_EQ(U32(out, 8), 1u);
    EXPECT_EQ(U16(out, 12), 472u);
    EXPECT_EQ(U16(out, 188 + 4), 1u);  // channel A in use
    EXPECT_EQ(U16(out, 600), 3u);      // registration kind
    ASSERT_EQ(Of(WM_FTDI_POWER_FRAME).size(), 1u);
    EXPECT_EQ(Of(WM_FTDI_POWER_FRAME)[0].wParam, 1u);  // a fault-free first block

    Tick(30);
    out = LastOut();
    EXPECT_EQ(U32(out, 0), 31u);
    EXPECT_EQ(std::int32_t(U32(out, 4)), 2);  // taken before this exchange

    // The opening's second is 0: seconds 1, 2 and 3 each once, to the
    // windows and the data thread.
    const auto frames = Of(WM_DATATHREAD_FRAME);
    ASSERT_EQ(frames.size(), 3u);
    ASSERT_EQ(dataFrames.size(), 3u);
    for (int s = 1; s <= 3; ++s) {
        const Posted& p = frames[s - 1];
        EXPECT_EQ(p.wParam, WPARAM(s));
        EXPECT_EQ(dataFrames[s - 1].wParam, WPARAM(s));
        EXPECT_EQ(p.lParam, reinterpret_cast<LPARAM>(thread->GetSlot(s)));
        EXPECT_EQ(dataFrames[s - 1].lParam, p.lParam);
        tagErrorsFrame f[2];
        std::memcpy(f, p.data.data(), sizeof f);
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(f[c].uTimeSec, std::uint32_t(s + 1));
            EXPECT_EQ(f[c].usLevel, 100 * c + s);
        }
    }
    EXPECT_EQ(Of(WM_FTDI_POWER_FRAME).size(), 31u);
    // Monitor frames: both bits while forced, then only changes.
    const auto monitor = Of(WM_FTDI_MONITOR_FRAME);
    ASSERT_EQ(monitor.size(), 31u);
    EXPECT_EQ(monitor[0].wParam, 3u);
    EXPECT_EQ(monitor[1].wParam, 0u);
    EXPECT_EQ(Of(WM_FTDI_BLOCK_ERROR).size(), 0u);
    EXPECT_EQ(Logged(1001, 15, 0, 1), 0);
}

TEST_F(AcqThread, ChannelBAloneGivesTheSecond) {
    ASSERT_TRUE(Open(3, [](tagOpenFTDIStruct& o) { o.cd[0].usON = 0; }));
    shape = [](std::uint32_t e, tagExchangeBlock& in) {
        NormalBlock(e, in);
        in.in.frame[0].uTimeSec = 77;  // not in use: never read
        in.in.usFrame[0] = 0;
        in.in.frame[1].uTimeSec = 5 + (e - 1) / 10;
    };
    Tick(12);
    const auto frames = Of(WM_DATATHREAD_FRAME);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].wParam, 5u);
    EXPECT_EQ(frames[1].wParam, 6u);
    tagErrorsFrame f[2];
    std::memcpy(f, frames[1].data.data(), sizeof f);
    EXPECT_EQ(f[1].uTimeSec, 7u);
}

TEST_F(AcqThread, RingSlotsHoldEverySecond) {
    struct Case {
        std::int32_t second;
        int slot;
    };
    for (const Case& c : {Case{0, 0}, Case{63, 63}, Case{64, 0}, Case{-1, 63}, Case{-64, 0}, Case{-65, 63},
                          Case{INT_MAX, 63}, Case{INT_MIN, 0}, Case{INT_MIN + 1, 1}})
        EXPECT_EQ(CFTDIThread::SlotOf(c.second), c.slot) << c.second;

    // Seconds -1, 0 and 64 from the module land in slots 63, 0 and 0.
    ASSERT_TRUE(Open(3));
    shape = [](std::uint32_t e, tagExchangeBlock& in) {
        NormalBlock(e, in);
        const std::int32_t seconds[] = {-1, 0, 64};
        for (int c = 0; c < 2; ++c)
            in.in.frame[c].uTimeSec = std::uint32_t(seconds[std::min<std::uint32_t>((e - 1) / 10, 2)]);
    };
    Tick(21);
    const auto frames = Of(WM_DATATHREAD_FRAME);
    ASSERT_EQ(frames.size(), 3u);
    const int slots[] = {63, 0, 0};
    const std::int32_t seconds[] = {-1, 0, 64};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::int32_t(frames[i].wParam), seconds[i]);
        EXPECT_EQ(frames[i].lParam, reinterpret_cast<LPARAM>(thread->GetSlot(slots[i])));
        EXPECT_EQ(U32(frames[i].data, 0), std::uint32_t(seconds[i] + 1));
    }
}

TEST_F(AcqThread, LostFrameAndSequenceErrorAreReported) {
    ASSERT_TRUE(Open(3));
    shape = [](std::uint32_t e, tagExchangeBlock& in) {
        NormalBlock(e, in);
        // Channel B brings no frame in second 1; the module skips block 15
        // and, later, block 25 (reported once only).
        if ((e - 1) / 10 == 1)
            in.in.usFrame[1] = 0;
        if (e >= 15)
            in.in.uSeq = e + 1;
        if (e >= 25)
            in.in.uSeq = e + 2;
    };
    Tick(30);
    EXPECT_EQ(Logged(1001, 15, 1, 2), 1);
    EXPECT_EQ(Logged(1001, 15, 0, 2), 0);
    EXPECT_EQ(Logged(1017, 15, 14, 16), 1);
    EXPECT_EQ(Of(WM_FATAL_ERROR).size(), 1u);
    ASSERT_EQ(Of(WM_MESSAGE_BOX).size(), 1u);
    EXPECT_EQ(Of(WM_MESSAGE_BOX)[0].wParam, WPARAM(MB_ICONSTOP));
    // Second 1's slot: A stored, B zeroed.
    const auto frames = Of(WM_DATATHREAD_FRAME);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(U32(frames[0].data, 0), 2u);
    EXPECT_EQ(U32(frames[0].data, 40), 0u);
}

TEST_F(AcqThread, DelayIsPostedInMicroseconds) {
    // Port B's transmitter runs on the impairment set-up's clock (+1000 Hz).
    ASSERT_TRUE(Open(1, [](tagOpenFTDIStruct& o) {
        o.cd[1].bTrSinc = 4;
        const std::int32_t offset = 1000;
        std::memcpy(o.dist.bytes, &offset, sizeof offset);
    }));
    shape = [](std::uint32_t e, tagExchangeBlock& in) {
        NormalBlock(e, in);
        in.in.frame[0].uBits = e > 20 ? 0xFFFFFFFF : 20490;
        in.in.frame[1].uBits = 20490;
    };
    Tick(11);
    const auto frames = Of(WM_DATATHREAD_FRAME);
    ASSERT_EQ(frames.size(), 1u);
    tagErrorsFrame f[2];
    std::memcpy(f, frames[0].data.data(), sizeof f);
    EXPECT_EQ(f[0].uBitErrors, 10005u);  // 20490 UI at 2,048,000 Hz
    EXPECT_EQ(f[1].uBitErrors, 10000u);  // at 2,049,000 Hz
    Tick(10);
    std::memcpy(f, Of(WM_DATATHREAD_FRAME).back().data.data(), sizeof f);
    EXPECT_EQ(f[0].uBits, 0x7FFFFFFFu);  // no value
    EXPECT_EQ(f[0].uBitErrors, 0x7FFFFFFFu);
}

TEST_F(AcqThread, PayloadsGoToTheWindowsByKind) {
    ASSERT_TRUE(Open(3));
    shape = [](std::uint32_t e, tagExchangeBlock& in) {
        NormalBlock(e, in);
        struct Payload {
            std::uint32_t exchange, kind;
            std::uint16_t count;
        };
        // Cycle data of second 1 is held back; from second 2 it goes out.
        const Payload payloads[] = {{14, 6, 8000}, {22, 2, 80}, {23, 5, 4096}, {24, 7, 8000},
                                    {25, 9, 0},    {26, 3, 8000}, {27, 8, 0}};
        for (const Payload& p : payloads)
            if (p.exchange == e) {
                in.in.uKind = p.kind;
                in.in.usPayload = p.count;
                in.in.usCycleNumber = 41;
                std::memset(in.in.bPayload, int(p.kind), sizeof in.in.bPayload);
            }
    };
    Tick(30);
    const auto data80 = Of(WM_FTDI_DATA80);
    ASSERT_EQ(data80.size(), 1u);
    const auto pulse = Of(WM_FTDI_PULSE_DATA);
    ASSERT_EQ(pulse.size(), 1u);
    EXPECT_EQ(*reinterpret_cast<const std::uint8_t*>(pulse[0].lParam), 5);  // a copy kept by the thread
    const auto cycle = Of(WM_FTDI_CYCLE_DATA);
    ASSERT_EQ(cycle.size(), 2u);
    EXPECT_EQ(cycle[0].wParam, WPARAM(42 | (7u << 24)));
    // Kind 8 without a payload: the complement of the number, no data this cycle.
    EXPECT_EQ(cycle[1].wParam, ~WPARAM(41));

    // While the speech-quality test evaluates (state 2), pulse and cycle data
    // and monitor frames stay with the thread.
    Send(WM_FTDI_P862_STATE, WPARAM(-1), 2);
    EXPECT_EQ(thread->GetP862State(), 2);
    shape = [](std::uint32_t e, tagExchangeBlock& in) {
        NormalBlock(e, in);
        in.in.uKind = e % 2 ? 5 : 6;
        in.in.usPayload = 4096;
    };
    posted.clear();
    Tick(4);
    EXPECT_EQ(Of(WM_FTDI_PULSE_DATA).size(), 0u);
    EXPECT_EQ(Of(WM_FTDI_CYCLE_DATA).size(), 0u);
    EXPECT_EQ(Of(WM_FTDI_MONITOR_FRAME).size(), 0u);
    EXPECT_EQ(Of(WM_FTDI_POWER_FRAME).size(), 4u);
}

TEST_F(AcqThread, ReceivedAudioWithoutSoundThread) {
    struct Case {
        std::int16_t slot;  // listened time slot, 255 none
        std::int8_t signal; // sound mode, 6 the speech-quality test
        std::size_t posted;
        std::uint32_t toSession;
    };
    for (const Case& c : {Case{5, -1, 1, 0}, Case{255, -1, 0, 0}, Case{5, 6, 0, 1}}) {
        SCOPED_TRACE(c.slot * 100 + c.signal);
        posted.clear();
        ASSERT_TRUE(Open(3, [&c](tagOpenFTDIStruct& o) {
            o.tcd.snd.sRcTS = c.slot;
            o.tcd.snd.cSignal = c.signal;
        }));
        EXPECT_FALSE(thread->HasSoundThread());
        // One second of audio in the module's fifth answer from now.
        const std::uint32_t audio = module->Exchanges() + 5;
        shape = [audio](std::uint32_t e, tagExchangeBlock& in) {
            NormalBlock(e, in);
            if (e == audio) {
                in.in.uKind = 9;
                in.in.usPayload = 8000;
                std::memset(in.in.bPayload, 0xD5, 8000);
            }
        };
        Tick(6);
        const auto blocks = Of(WM_FTDI_SOUND_BLOCK);
        ASSERT_EQ(blocks.size(), c.posted);
        if (!blocks.empty()) {
            EXPECT_EQ(*reinterpret_cast<const std::int16_t*>(blocks[0].lParam), E1Data::alaw_expandB(0xD5));
        }
        CP862Session* session = thread->GetP862Session();
        EXPECT_EQ(session ? session->GetReceivedSeconds() : 0u, c.toSession);
        thread->ExitInstance();
        thread.reset();
        CommonFTDI::ResetRegistry();
    }
}

TEST_F(AcqThread, JitterChunksReachTheCollectorUntilTheGateCloses) {
    static std::vector<std::uint8_t> records(2 * sizeof(tagJitterResult));
    ASSERT_TRUE(Open(3, [](tagOpenFTDIStruct& o) {
        o.pJitter = reinterpret_cast<tagJitterResult*>(records.data());
        o.cd[1].usON = 0;
    }));
    CJitterCollector* collector = thread->GetJitterCollector();
    ASSERT_NE(collector, nullptr);
    EXPECT_EQ(collector->GetPortMode(), 1);
    // Chunks at the positions of the buffer, but none (0xFFFF) on blocks
    // 3, 7, 11 and 15.
    shape = [](std::uint32_t e, tagExchangeBlock& in) {
        NormalBlock(e, in);
        in.in.usJitterPos = e % 4 == 3 ? 0xFFFF : std::uint16_t((e % 8) * 8192);
        in.in.frame[0].iFreqDev = 7;
    };
    Tick(8);
    EXPECT_EQ(collector->GetChunkCount(), 6u);
    // Gate 1 turns into 2 at the next chunk at position 0 (block 16), which
    // is no longer fed.
    Send(WM_FTDI_P862_STATE, 1, LPARAM(-1));
    Tick(8);
    EXPECT_EQ(thread->GetJitterGate(), 2);
    EXPECT_EQ(collector->GetChunkCount(), 11u);
    Send(WM_FTDI_P862_STATE, 0, LPARAM(-1));
    Tick(2);
    EXPECT_EQ(collector->GetChunkCount(), 13u);
    // Each stored second gives the collector the port's frequency deviation.
    EXPECT_EQ(collector->GetFreqDeviation(0), 7);
}

TEST_F(AcqThread, NoLostFrameEventForJitterKinds) {
    ASSERT_TRUE(Open(4));
    shape = [](std::uint32_t e, tagExchangeBlock& in) {
        NormalBlock(e, in);
        if ((e - 1) / 10 == 1)
            in.in.usFrame[1] = 0;
    };
    Tick(25);
    EXPECT_EQ(Logged(1001, 15, 1, 2), 0);
}

TEST_F(AcqThread, StallGapsWarnAndStopExchanging) {
    ASSERT_TRUE(Open(3, {}, true));
    std::uint64_t t = clock.TickMs() + 100;
    TickAt(t);
    TickAt(t += 1000);  // a gap of exactly 1000 ms is logged
    EXPECT_EQ(Logged(1036, 15, 1000), 1);
    TickAt(t += 999);
    EXPECT_EQ(Logged(1036, 15, 999), 0);
    TickAt(t += 8500);  // not a stall
    EXPECT_EQ(Logged(1036, 15, 8500), 1);
    const std::uint32_t exchanges = module->Exchanges();
    EXPECT_EQ(exchanges, 4u);

    CommonFTDI::UpdateFromFTDIMessageListM(1, std::vector<std::uint32_t>{WM_FTDI_WARNING}.data());
    TickAt(t += 8501);  // a stall: warning, no exchange
    TickAt(t += 100);   // and every tick after it
    const auto warnings = Of(WM_FTDI_WARNING);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].wParam, 6u);
    EXPECT_EQ(warnings[1].wParam, 6u);
    EXPECT_EQ(module->Exchanges(), exchanges);

    // Attaching a data thread forgets the last tick: the exchange resumes.
    Send(WM_FTDI_SET_DATATHREAD, 1, reinterpret_cast<LPARAM>(&dataThread));
    TickAt(t += 100);
    EXPECT_EQ(module->Exchanges(), exchanges + 1);
    EXPECT_EQ(thread->GetDataThread(), &dataThread);
}

TEST_F(AcqThread, MissingPowerStopsTheExchangeOnTheThirtyFirstTick) {
    ASSERT_TRUE(Open(3));
    Tick();
    const std::uint32_t before = module->Exchanges();
    g_status = Status::NoPower;
    Tick(30);
    EXPECT_EQ(module->Exchanges(), before + 30);
    EXPECT_EQ(Of(WM_FTDI_POWER).size(), 0u);
    Tick(5);
    EXPECT_EQ(module->Exchanges(), before + 30);
    ASSERT_EQ(Of(WM_FTDI_POWER).size(), 1u);
    EXPECT_EQ(Of(WM_FTDI_POWER)[0].wParam, 1038u);
    g_status = Status::Normal;
    Tick();
    EXPECT_EQ(module->Exchanges(), before + 31);
    EXPECT_TRUE(thread->IsTimerRunning());
}

// ---- Bad answers of the module --------------------------------------------------------

TEST_F(AcqThread, ModuleThatAnswersNothingEndsTheExchange) {
    struct Case {
        Status status;
        WPARAM warning;
    };
    for (const Case& c : {Case{Status::Mute, 2}, Case{Status::NotReady, 1}}) {
        SCOPED_TRACE(int(c.status));
        posted.clear();
        ASSERT_TRUE(Open(3));
        Tick();
        const std::uint32_t before = module->Exchanges();
        g_status = c.status;
        const long beeps = q5::MessageBeepCount();
        Tick();
        EXPECT_EQ(module->Exchanges(), before);
        ASSERT_EQ(Of(WM_FTDI_WARNING).size(), 1u);
        EXPECT_EQ(Of(WM_FTDI_WARNING)[0].wParam, c.warning);
        EXPECT_FALSE(thread->IsTimerRunning());  // no further tick comes
        EXPECT_EQ(q5::MessageBeepCount(), beeps + 1);
        EXPECT_EQ(Logged(1013, 15, 200), 1);
        g_status = Status::Normal;
        thread->ExitInstance();
        thread.reset();
        CommonFTDI::ResetRegistry();
    }
}

TEST_F(AcqThread, WrongTrailerAndGarbageAreReportedNotStored) {
    ASSERT_TRUE(Open(3));
    Tick();
    // The outgoing byte order at the end: a wrong trailer.
    shape = [](std::uint32_t e, tagExchangeBlock& in) {
        NormalBlock(e, in);
        const std::uint8_t wrong[4] = {0x0A, 0xFA, 0x5F, 0x50};
        std::memcpy(in.bytes + 16380, wrong, 4);
        in.in.usEvents = 0x7F;
    };
    Tick(15);
    EXPECT_EQ(Of(WM_FTDI_BLOCK_ERROR).size(), 15u);
    EXPECT_EQ(Of(WM_DATATHREAD_FRAME).size(), 0u);
    EXPECT_EQ(Of(WM_FTDI_MODULE_EVENTS).size(), 0u);
    EXPECT_EQ(Of(WM_FTDI_POWER_FRAME).size(), 1u);  // the first, good block only
    // The second number is still taken.
    EXPECT_EQ(thread->GetCurrentSecond(), 1);

    // Garbage of every byte.
    std::uint32_t seed = 12345;
    shape = [&seed](std::uint32_t, tagExchangeBlock& in) {
        for (std::uint8_t& b : in.bytes) {
            seed = seed * 1103515245u + 12345u;
            b = std::uint8_t(seed >> 16);
        }
    };
    posted.clear();
    Tick(20);
    EXPECT_EQ(Of(WM_FTDI_BLOCK_ERROR).size(), 20u);
    EXPECT_EQ(Of(WM_DATATHREAD_FRAME).size(), 0u);
    EXPECT_LE(Of(WM_FATAL_ERROR).size(), 1u);
}

TEST_F(AcqThread, CalibrationPostsNoFrames) {
    WriteFile(CDataD::thDSP_FILENAME(1), Bytes(200, 0x11));
    ASSERT_TRUE(Open(3, [](tagOpenFTDIStruct& o) { o.bFirmware = 1; }));
    Send(WM_FTDI_SET_DATATHREAD, 1, reinterpret_cast<LPARAM>(&dataThread));
    Tick(25);
    EXPECT_EQ(Of(WM_DATATHREAD_FRAME).size(), 0u);
    EXPECT_EQ(dataFrames.size(), 0u);
    EXPECT_EQ(Of(WM_FTDI_MONITOR_FRAME).size(), 0u);
    EXPECT_EQ(Of(WM_FTDI_POWER_FRAME).size(), 25u);
}

TEST_F(AcqThread, OpeningWithoutModuleFailsWithoutThread) {
    // The real thread class: its opening finds no module and is discarded.
    module = std::make_shared<VirtualModule>(VirtualModule::Config{0});
    q5::ftdi::SetBackend(module);
    // Hand the discarded thread an event, so that the test outlives it.
    static HANDLE ended = nullptr;
    ended = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    CommonFTDI::ThreadOps ops = CommonFTDI::DefaultThreadOps();
    static void (*discard)(CWinThread*) = ops.discard;
    ops.discard = [](CWinThread* t) {
        static_cast<CFTDIThread*>(t)->SetCloseEvent(ended);
        discard(t);
    };
    CommonFTDI::SetThreadOps(ops);
    auto o = std::make_unique<tagOpenFTDIStruct>();
    o->iReg = 3;
    o->bOk = 1;
    CommonFTDI::GetAllMessFromFTDIProg(o->uMess);
    EXPECT_FALSE(CommonFTDI::_OpenThreadM(o.get()));
    EXPECT_EQ(WaitForSingleObject(ended, INFINITE), WAIT_OBJECT_0);
    CloseHandle(ended);
    EXPECT_EQ(o->bOk, 0);
    EXPECT_FALSE(CommonFTDI::IsOpen());
    EXPECT_EQ(CommonFTDI::GetThread(), nullptr);
    Collect();
    const auto state = Of(WM_FTDI_STATE);
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0].wParam, 0u);
    // Nothing can be posted to a thread that is not there.
    EXPECT_FALSE(CommonFTDI::PostToFTDIThread(WM_FTDI_HAND_STATE, 1, 0));
}

// ---- Commands ----------------------------------------------------------------------------

TEST_F(AcqThread, CommandsReachTheNextOutgoingBlock) {
    ASSERT_TRUE(Open(3, [](tagOpenFTDIStruct& o) {
        o.uEPromSize = 16384;
        o.eprom.bytes[0] = 0x5A;
    }));
    Tick();
    Tick();  // the module-memory request goes out once, after the first block
    Bytes out = LastOut();
    EXPECT_EQ(U32(out, 8), 0x4000u);
    EXPECT_EQ(out[608], 0x5A);
    Tick();
    EXPECT_EQ(U32(LastOut(), 8), 0u);
    EXPECT_EQ(U16(LastOut(), 12), 0u);

    tagCanalData two[2]{};
    two[0].usON = 1;
    two[1].usON = 1;
    two[1].usCycleStr = 3;
    tagCanalData b{};
    b.usON = 1;
    b.usCycleStr = 4;
    Bytes cycle(64, 0x33);
    Bytes sound(24, 0);
    sound[4] = 255;  // no listened time slot
    sound[8] = 0xFF; // no signal
    tagJitterControl jc{};
    jc.uField[0] = 2;
    Bytes dist(40, 0x44);
    Bytes adc(16, 0x55);
    tagInsertionPart ins[2]{};
    ins[0].usDefect = 3;
    ins[0].usTimeDefErr = 1;
    ins[1].usDefect = 9;

    using Check = std::function<void(const Bytes&)>;
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        const void* record;
        std::size_t size;
        std::uint32_t flags;
        Check check;
    };
    const Case cases[] = {
        {"canal data", WM_FTDI_CANAL_DATA, 0, two, sizeof two, 0x31, {}},
        {"cycle port", WM_FTDI_UPDATE_CYCLE, 0, nullptr, 2, 0x02, [](const Bytes& o) { EXPECT_EQ(U16(o, 548), 2u); }},
        {"same cycle port", WM_FTDI_UPDATE_CYCLE, 0, nullptr, 2, 0, {}},
        {"cycle control", WM_FTDI_CYCLE_CONTROL, 0x01, cycle.data(), 64, 0x200,
         [](const Bytes& o) { EXPECT_EQ(o[188 + 52], 0x33); }},
        {"sound set-up", WM_FTDI_CYCLE_CONTROL, 0x10, sound.data(), 24, 0x08, {}},
        {"plug-in of B", WM_FTDI_PLUGIN_DATA, 0x02, &b, sizeof b, 0x240,
         [](const Bytes& o) {
             EXPECT_EQ(U16(o, 336 + 10), 4u);  // the first record went to B
             EXPECT_EQ(U16(o, 188 + 10), 0u);
         }},
        {"test signal", WM_FTDI_TEST_SIGNAL, 0x01, two, sizeof two[0], 0x1000, {}},
        {"indicators", WM_FTDI_INDICATORS, 1, nullptr, 0, 0x80, [](const Bytes& o) { EXPECT_EQ(U16(o, 552), 1u); }},
        {"jitter control", WM_FTDI_JITTER_CONTROL, 0, &jc, sizeof jc, 0x100, {}},
        {"same jitter port", WM_FTDI_JITTER_CONTROL, 0, &jc, sizeof jc, 0, {}},
        {"impairments", WM_FTDI_DISTORTION, 0x52, dist.data(), 40, 0x800,
         [this](const Bytes& o) {
             EXPECT_EQ(thread->GetImpairmentMode(), 2);
             EXPECT_EQ(thread->GetPauseLength(), 3000u);
             EXPECT_EQ(U32(o, 564 + 4), 5u);  // selective frequency
         }},
        {"pulse capture", WM_FTDI_ADC_CONTROL, 7, adc.data(), 16, 0x400,
         [](const Bytes& o) { EXPECT_EQ(U16(o, 602), 7u); }},
        {"insertion records", WM_FTDI_SEND_ERRORS, 0, ins, sizeof ins, 0x04, {}},
        {"one-shot defect", WM_FTDI_SEND_ERRORS, 0x04, ins, sizeof ins, 0x10,
         [](const Bytes& o) {
             // The records, normalised, travel with the defect request.
             EXPECT_EQ(U16(o, 188 + 20), E1Data::_DefectToPos(3));
             EXPECT_EQ(U16(o, 188 + 38), CCommonD::usTIME_DEFERR(1));
             EXPECT_EQ(U16(o, 336 + 20), E1Data::_DefectToPos(9));
         }},
        {"one-shot errors", WM_FTDI_SEND_ERRORS, 0x08, nullptr, 0, 0x20, {}},
        {"hand state", WM_FTDI_HAND_STATE, 0x00010001, nullptr, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.record)
            SendRecord(c.message, c.wParam, c.record, c.size);
        else
            Send(c.message, c.wParam, LPARAM(c.size));
        Tick();
        out = LastOut();
        EXPECT_EQ(U32(out, 8), c.flags);
        EXPECT_EQ(U16(out, 12), c.flags ? 472u : 0u);
        if (c.check)
            c.check(out);
    }
    EXPECT_EQ(LinesWith(u"HandDefect"), 1);
    // The hand state goes out with the next set-up.
    Send(WM_FTDI_INDICATORS, 0);
    Tick();
    out = LastOut();
    EXPECT_EQ(U16(out, 596), 1u);
    EXPECT_EQ(U16(out, 598), 1u);
    EXPECT_EQ(U16(out, 552), 0u);
}

TEST_F(AcqThread, MonitorCommandForcesBothBits) {
    ASSERT_TRUE(Open(3));
    Tick(3);
    Send(WM_FTDI_MONITOR_FRAME, 3);
    EXPECT_EQ(thread->GetMonitorMask(), 3u);
    Tick();
    const auto monitor = Of(WM_FTDI_MONITOR_FRAME);
    ASSERT_FALSE(monitor.empty());
    EXPECT_EQ(monitor.back().wParam, 3u);
    EXPECT_EQ(LinesWith(u"MonitorFrameRC"), 1);
}

TEST_F(AcqThread, DestroyStopsAndLaterCommandsOnlyFreeTheirRecords) {
    ASSERT_TRUE(Open(3));
    HANDLE closed = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    thread->SetCloseEvent(closed);
    Tick(3);
    Send(WM_BASE_DESTROY, 0);
    EXPECT_EQ(thread->ended, 5u);
    EXPECT_TRUE(thread->IsStopping());
    EXPECT_EQ(WaitForSingleObject(closed, 0), WAIT_OBJECT_0);
    CloseHandle(closed);
    const auto stopped = Of(WM_FTDI_STOPPED);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].wParam, 3u);
    EXPECT_EQ(stopped[0].lParam, LPARAM(0x5003));

    // Records sent after the exit are freed (the leak check would tell).
    tagCanalData two[2]{};
    SendRecord(WM_FTDI_CANAL_DATA, 0, two, sizeof two);
    const Bytes dist(40, 1);
    SendRecord(WM_FTDI_DISTORTION, 0x11, dist.data(), dist.size());
    EXPECT_EQ(thread->GetImpairmentMode(), 0);
    EXPECT_FALSE(thread->GetRequests().AnyPending());
    Tick();
    EXPECT_EQ(Of(WM_DATATHREAD_FRAME).size(), 0u);
}

// ---- Imitation ---------------------------------------------------------------------------

TEST_F(AcqThread, ImitationRecordsTheDefaultPattern) {
    ASSERT_TRUE(Open(11));
    ASSERT_TRUE(thread->IsImitation());
    ASSERT_NE(thread->GetImitation(), nullptr);
    EXPECT_EQ(thread->GetPeriod(), 1000u);
    EXPECT_EQ(module->Exchanges(), 0u);
    Send(WM_FTDI_SET_DATATHREAD, 1, reinterpret_cast<LPARAM>(&dataThread));
    Tick(52 * 10 + 2);
    EXPECT_EQ(module->Exchanges(), 0u);
    const auto frames = Of(WM_DATATHREAD_FRAME);
    ASSERT_GE(frames.size(), 52u);
    EXPECT_EQ(dataFrames.size(), frames.size());
    EXPECT_EQ(Of(WM_FTDI_BLOCK_ERROR).size(), 0u);
    EXPECT_EQ(Of(WM_FATAL_ERROR).size(), 0u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto s = std::int32_t(frames[i].wParam);
        EXPECT_EQ(s, std::int32_t(i + 1));
        tagErrorsFrame f[2];
        std::memcpy(f, frames[i].data.data(), sizeof f);
        EXPECT_EQ(f[0].uTimeSec, std::uint32_t(s + 1));
        // LOS on A in imitated seconds 0..49, on B from 50; the first block
        // of a second was built while the thread still stood at the one before.
        const std::int32_t imitated = s - 1;
        EXPECT_EQ(f[0].usDefects1 & 1, imitated < 50 ? 1 : 0) << s;
        EXPECT_EQ(f[1].usDefects1 & 1, imitated >= 50 ? 1 : 0) << s;
    }
    // A powered module in every power frame.
    const auto power = Of(WM_FTDI_POWER_FRAME);
    ASSERT_FALSE(power.empty());
    EXPECT_EQ(U16(power.back().data, 0), 1u);
}

// An owner that reads a power frame later than its pause still finds the frame
// it was sent: the following frames are written elsewhere.
TEST_F(AcqThread, EachPostedPowerFrameKeepsItsOwnBytes) {
    ASSERT_TRUE(Open(11));
    Tick(6);
    const auto power = Of(WM_FTDI_POWER_FRAME);
    ASSERT_GE(power.size(), 4u);
    std::set<LPARAM> places;
    for (const Posted& p : power) {
        EXPECT_TRUE(places.insert(p.lParam).second) << "two frames posted at one place";
        EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(p.lParam), p.data.data(), p.data.size()), 0);
    }
}

// The owner reads the posted results in the thread's own buffers and has its
// pause for it, but the tick does not wait: the thread pauses only when its
// next exchange, which rewrites them, would come sooner.
TEST_F(AcqThread, OwnersPauseComesBeforeTheNextExchangeNotWithinTheTick) {
    ASSERT_TRUE(Open(11));
    Tick(3);
    posted.clear();
    const std::uint64_t t = clock.TickMs() + 100;
    TickAt(t);
    EXPECT_FALSE(Of(WM_FTDI_MONITOR_FRAME).empty());
    EXPECT_FALSE(Of(WM_FTDI_POWER_FRAME).empty());
    EXPECT_EQ(clock.TickMs(), t);
    posted.clear();
    TickAt(t + 4);
    EXPECT_EQ(clock.TickMs(), t + CommonFTDI::kOwnerPauseMs);
    EXPECT_FALSE(Of(WM_FTDI_POWER_FRAME).empty());
}

TEST_F(AcqThread, ImitationCommandsReachTheImitation) {
    ASSERT_TRUE(Open(11));
    Tick(12);
    tagInsertionPart ins[2]{};
    ins[0].usDefect = 1;
    ins[1].usDefect = 1;
    SendRecord(WM_FTDI_SEND_ERRORS, 0x04, ins, sizeof ins);
    EXPECT_EQ(thread->GetImitation()->GetOneShot(0).iDefectTicks, 10);
    EXPECT_EQ(thread->GetImitation()->GetOneShot(0).usDefect, E1Data::_DefectToPos(1));
    tagJitterControl jc{};
    jc.uField[0] = 1;
    SendRecord(WM_FTDI_JITTER_CONTROL, 0, &jc, sizeof jc);
    EXPECT_FALSE(thread->GetImitation()->IsJitterOn());  // no jitter file
}

TEST_F(AcqThread, ImitationCorrectsItsPeriodWhileASoundChannelIsSelected) {
    ASSERT_TRUE(Open(11, [](tagOpenFTDIStruct& o) { o.tcd.snd.sRcCanal = 1; }, true));
    // Ticks at exactly 93 ms: ten take 930 ms, under 980, so the period grows.
    std::uint64_t t = clock.TickMs();
    for (int i = 0; i < 20; ++i)
        TickAt(t += 93);
    EXPECT_EQ(thread->GetPeriod(), 1020u);
    // Ticks at 103 ms: 1030 ms per ten, over 1020, so it shrinks again.
    for (int i = 0; i < 10; ++i)
        TickAt(t += 103);
    EXPECT_EQ(thread->GetPeriod(), 1000u);
}

} // namespace
