// One acquisition tick's own work: build the outgoing block, exchange it
// through the device layer with a module that answers at once, check and
// dispatch the incoming block (frames into the ring, results posted to the
// owner window). Pauses return at once, so the figure is the tick's work
// without its sleeps. The imitation tick, which builds the module's answer
// itself, is measured beside it.
#include "CommonFTDI.h"
#include "DataD.h"
#include "EngineMessages.h"
#include "FTDIThread.h"
#include "LF.h"
#include "PowerTank.h"

#include <platform/clock.h>
#include <platform/ftdi_virtual.h>
#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/testing.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// A clock moved only by the rig, once per tick; pauses return at once.
class PauseFreeClock : public q5::Clock {
public:
    PauseFreeClock() { q5::SetClock(this); }
    ~PauseFreeClock() override { q5::SetClock(nullptr); }
    std::uint64_t TickMs() override { return m_tick.load(std::memory_order_relaxed); }
    std::int64_t UtcMs() override { return q5::ManualClock::kDefaultUtcMs + std::int64_t(TickMs()); }
    void SleepMs(std::uint32_t) override {}
    void Advance(std::uint64_t ms) { m_tick.fetch_add(ms, std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> m_tick{1000};
};

// The virtual module for the opening; once fast, the channel answers the
// exchange itself: a ready, powered status and a prepared block whose
// sequence and second advance as a module's do.
std::atomic<bool> g_fast{false};

class FastModule : public q5::ftdi::Backend {
public:
    explicit FastModule(std::shared_ptr<q5::ftdi::Backend> inner) : m_inner(std::move(inner)) {}
    FT_STATUS Enumerate(std::vector<q5::ftdi::DeviceInfo>& devices) override { return m_inner->Enumerate(devices); }
    std::unique_ptr<q5::ftdi::Channel> Open(const q5::ftdi::DeviceInfo& device, FT_STATUS& status) override {
        auto channel = m_inner->Open(device, status);
        return channel ? std::make_unique<Fast>(std::move(channel)) : nullptr;
    }

private:
    class Fast : public q5::ftdi::Channel {
    public:
        explicit Fast(std::unique_ptr<q5::ftdi::Channel> c) : m_c(std::move(c)) { Prepare(0); }
        FT_STATUS SetTimeouts(ULONG r, ULONG w) override { return m_c->SetTimeouts(r, w); }
        FT_STATUS Purge(ULONG mask) override { return m_c->Purge(mask); }
        FT_STATUS SetBitMode(UCHAR mask, UCHAR mode) override { return m_c->SetBitMode(mask, mode); }
        FT_STATUS Write(const std::uint8_t* b, DWORD n, DWORD* w) override {
            if (!g_fast)
                return m_c->Write(b, n, w);
            *w = n;
            return FT_OK;
        }
        FT_STATUS Read(std::uint8_t* b, DWORD n, DWORD* r) override {
            if (!g_fast)
                return m_c->Read(b, n, r);
            if (n == 1) {
                b[0] = 0x09;
            } else if (n == sizeof m_block.bytes) {
                ++m_exchange;
                m_block.in.uSeq = m_exchange;
                for (int c = 0; c < 2; ++c)
                    m_block.in.frame[c].uTimeSec = m_exchange / 10;
                std::memcpy(b, m_block.bytes, n);
            } else {
                std::memset(b, 0, n);
            }
            *r = n;
            return FT_OK;
        }
        FT_STATUS QueueStatus(DWORD* a) override { return m_c->QueueStatus(a); }
        FT_STATUS Close() override { return m_c->Close(); }

        void Prepare(std::uint32_t exchange) {
            m_exchange = exchange;
            q5::ftdi::VirtualModule::DefaultBlock(exchange, m_block.bytes);
            m_block.in.usFrame[0] = m_block.in.usFrame[1] = 1;
            m_block.in.bPower[0] = 1;
            m_block.in.usJitterPos = 0xFFFF;
            m_block.in.uKind = EXCHANGE_KIND_CYCLE_FIRST;
            m_block.in.usPayload = EXCHANGE_PAYLOAD_BYTES;
        }

    private:
        std::unique_ptr<q5::ftdi::Channel> m_c;
        tagExchangeBlock m_block{};
        std::uint32_t m_exchange = 0;
    };
    std::shared_ptr<q5::ftdi::Backend> m_inner;
};

void WriteFile(const CString& windowsPath, std::size_t size) {
    const std::string path = q5::MapPath(static_cast<LPCTSTR>(windowsPath));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, '\x11');
}

void Drain(HWND window) {
    MSG msg;
    while (PeekMessage(&msg, window, 0, 0, PM_REMOVE))
        if (msg.message == WM_LOG_LINE || msg.message == WM_MESSAGE_BOX)
            delete[] reinterpret_cast<char16_t*>(msg.lParam);
}

// The owner window wants the results; nothing but the tick itself is timed.
struct TickRig {
    q5::test::TempRoots roots;
    PauseFreeClock clock;
    q5::test::MessageBoxRecorder boxes;
    HWND main = nullptr;
    HANDLE share = nullptr;
    std::unique_ptr<CFTDIThread> thread;
    std::unique_ptr<tagOpenFTDIStruct> open;

    explicit TickRig(int kind) {
        roots.CreateCard();
        q5::ReloadRoots();
        CLF::ResetLogState();
        main = q5::CreateWindowHandle(&DefWindowProc);
        q5::SetMainWindow(main);
        CommonFTDI::ResetRegistry();
        WriteFile(CDataD::thDSP_FILENAME(0), 200);
        WriteFile(CDataD::thFPGA_FILENAME(), 300);
        const std::string ini = "SoundReleaseOff = Y\r\n";
        const std::string iniPath = q5::MapPath(static_cast<LPCTSTR>(CDataD::thDEF_INI_FILENAME(0)));
        std::filesystem::create_directories(std::filesystem::path(iniPath).parent_path());
        std::ofstream(iniPath, std::ios::binary) << ini;
        // The power manager's share exists on the instrument; the tick reads it.
        share = ::CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, _T("PowerControlMap"));
        g_fast = false;
        q5::ftdi::SetBackend(std::make_shared<FastModule>(std::make_shared<q5::ftdi::VirtualModule>()));

        thread = std::make_unique<CFTDIThread>();
        open = std::make_unique<tagOpenFTDIStruct>();
        open->iReg = kind;
        open->bOk = 1;
        open->cd[0].usON = open->cd[1].usON = 1;
        open->tcd.snd.sRcTS = 255;
        open->tcd.snd.cSignal = -1;
        CommonFTDI::GetAllMessFromFTDIProg(open->uMess);
        static CFTDIThread* s_thread = nullptr;
        s_thread = thread.get();
        CommonFTDI::ThreadOps ops;
        ops.create = [](tagOpenFTDIStruct& o) -> CWinThread* {
            s_thread->OpenSetup(o);
            return s_thread;
        };
        CommonFTDI::SetThreadOps(ops);
        ok = CommonFTDI::_OpenThreadM(open.get()) != FALSE;
        thread->InitInstance();
        g_fast = true;
        Drain(main);
    }
    ~TickRig() {
        thread->ExitInstance();
        thread.reset();
        CommonFTDI::SetThreadOps(CommonFTDI::DefaultThreadOps());
        CommonFTDI::ResetRegistry();
        Drain(main);
        q5::SetMainWindow(nullptr);
        DestroyWindow(main);
        q5::ftdi::SetBackend(nullptr);
        CLF::ResetLogState();
        FinalClosePowerShare(false);
        if (share)
            CloseHandle(share);
    }
    void Tick() {
        clock.Advance(100);
        MSG msg{};
        msg.message = WM_TIMER;
        msg.wParam = thread->GetTimerId() ? thread->GetTimerId() : CFTDIThread::kTimerId;
        thread->PreTranslateMessage(&msg);
    }
    bool ok = false;
};

DWORD PlentyOfMemory() { return 64u << 20; }

// Argument 1 answers the posting's free-memory check at once; 0 asks the
// platform layer, which reads /proc/meminfo on every post.
void RunTicks(benchmark::State& state, int kind) {
    TickRig rig(kind);
    CommonFTDI::SetFreeMemoryProbe(state.range(0) ? &PlentyOfMemory : nullptr);
    if (!rig.ok) {
        state.SkipWithError("the module could not be opened");
        return;
    }
    std::int64_t ticks = 0;
    for (auto _ : state) {
        rig.Tick();
        ++ticks;
        if (ticks % 64 == 0) {
            state.PauseTiming();
            Drain(rig.main);
            state.ResumeTiming();
        }
    }
    state.counters["second"] = double(rig.thread->GetCurrentSecond());
    CommonFTDI::SetFreeMemoryProbe(nullptr);
}

void BM_AcquisitionTickLive(benchmark::State& state) { RunTicks(state, 3); }
BENCHMARK(BM_AcquisitionTickLive)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AcquisitionTickImitation(benchmark::State& state) { RunTicks(state, 11); }
BENCHMARK(BM_AcquisitionTickImitation)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
