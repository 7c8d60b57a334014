// The FTDI device against the virtual measuring module: the exact byte
// streams of power-up, firmware load and exchange, and the failure codes.
#include "FTDIDevice.h"
#include "engine_test_support.h"

#include "CommonFTDI.h"
#include "DataD.h"
#include "EngineMessages.h"

#include <platform/clock.h>
#include <platform/ftdi_virtual.h>
#include <platform/kernel.h>
#include <platform/msgbox.h>
#include <platform/paths.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using engine_test::Bytes;
using q5::ftdi::VirtualModule;

// The failure test compares the posted text exactly, so the trailing space counts: for status 23
// the battery sentence is appended directly after it.
const char16_t kCannotOpen[] = u"Невозможно включить измерительный модуль. ";
const char16_t kBattery[] = u"Батарея измерительного модуля разряжена.";

// Counts the bytes of each FT_Write, passing everything to the module.
class WriteSizes : public q5::ftdi::Backend {
public:
    explicit WriteSizes(std::shared_ptr<q5::ftdi::Backend> inner) : m_inner(std::move(inner)) {}
    FT_STATUS Enumerate(std::vector<q5::ftdi::DeviceInfo>& devices) override { return m_inner->Enumerate(devices); }
    // A null channel is passed on as null with the inner backend's status, so a failed open looks
    // the same with and without the wrapper.
    std::unique_ptr<q5::ftdi::Channel> Open(const q5::ftdi::DeviceInfo& device, FT_STATUS& status) override {
        auto channel = m_inner->Open(device, status);
        return channel ? std::make_unique<Recording>(std::move(channel), this) : nullptr;
    }
    // Collects the sizes over all channels opened through this object, in call order. Nothing
    // clears it, so a test that wants a fresh list makes a new wrapper.
    std::vector<DWORD> sizes;

private:
    class Recording : public q5::ftdi::Channel {
    public:
        Recording(std::unique_ptr<q5::ftdi::Channel> c, WriteSizes* owner) : m_c(std::move(c)), m_owner(owner) {}
        FT_STATUS SetTimeouts(ULONG r, ULONG w) override { return m_c->SetTimeouts(r, w); }
        FT_STATUS Purge(ULONG mask) override { return m_c->Purge(mask); }
        FT_STATUS SetBitMode(UCHAR mask, UCHAR mode) override { return m_c->SetBitMode(mask, mode); }
        FT_STATUS Write(const std::uint8_t* b, DWORD n, DWORD* w) override {
            // The requested size is noted before the call goes on, so a write that fails or comes
            // out short is listed as well.
            m_owner->sizes.push_back(n);
            return m_c->Write(b, n, w);
        }
        FT_STATUS Read(std::uint8_t* b, DWORD n, DWORD* r) override { return m_c->Read(b, n, r); }
        FT_STATUS QueueStatus(DWORD* a) override { return m_c->QueueStatus(a); }
        FT_STATUS Close() override { return m_c->Close(); }

    private:
        std::unique_ptr<q5::ftdi::Channel> m_c;
        // Not owned. The WriteSizes object has to outlive each channel it handed out; the tests
        // hold it in a local that is declared before the device.
        WriteSizes* m_owner;
    };
    std::shared_ptr<q5::ftdi::Backend> m_inner;
};

// A chip list of our own; nothing can be opened.
class Listing : public q5::ftdi::Backend {
public:
    explicit Listing(std::vector<std::string> descriptions) : m_descriptions(std::move(descriptions)) {}
    FT_STATUS Enumerate(std::vector<q5::ftdi::DeviceInfo>& devices) override {
        // The serial number is taken from the current length, SN0, SN1 and so on, so the list has
        // to start empty at each enumeration.
        devices.clear();
        for (const auto& d : m_descriptions)
            devices.push_back({"SN" + std::to_string(devices.size()), d});
        return FT_OK;
    }
    // Enumeration succeeds while opening fails, which lets a test tell "no device matched" (status
    // 19) from "a device was picked and its opening was tried".
    std::unique_ptr<q5::ftdi::Channel> Open(const q5::ftdi::DeviceInfo&, FT_STATUS& status) override {
        status = FT_DEVICE_NOT_FOUND;
        return nullptr;
    }

private:
    std::vector<std::string> m_descriptions;
};

// Global because the power callback is a plain function without a context argument. SetUp clears
// it, and a test that opens several devices has to clear it between them.
std::vector<int> g_powerStates;
void RecordPowerState(int state) { g_powerStates.push_back(state); }

// Expands the half-open range [from, to) into twelve command bytes per firmware byte, so 16
// firmware bytes become 192. Taking a range lets the caller put a sync byte in the middle of a
// file. The end must not exceed the firmware's size.
Bytes FirmwareCommands(const Bytes& firmware, std::size_t from, std::size_t to) {
    Bytes out;
    for (std::size_t i = from; i < to; ++i) {
        // The firmware byte travels complemented. The ~ operator promotes to int, so the cast is
        // needed to get one byte back: 0x05 becomes 0xFA.
        const Bytes one{0x11, 0x00, 0x00, 0xFF, 0x4B, 0x01, 0xFD, 0x11, 0x01, 0x00, std::uint8_t(~firmware[i]), 0xFF};
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

// Byte i is i * mul + 5 modulo 256; with mul 7 the bytes start 5, 12, 19, and byte 36 wraps from
// 257 to 1. An odd multiplier gives 256 different values before repeating, and a different
// multiplier per buffer makes swapped data show.
Bytes Pattern(std::size_t n, int mul) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = std::uint8_t(i * mul + 5);
    return b;
}

// A clock whose pauses return at once and are recorded.
class RecordingPauseClock : public q5::Clock {
public:
    // Being a fixture member, the clock is installed before SetUp runs and is taken out only after
    // TearDown.
    RecordingPauseClock() { q5::SetClock(this); }
    ~RecordingPauseClock() override { q5::SetClock(nullptr); }
    std::uint64_t TickMs() override { return m_tick.load(); }
    std::int64_t UtcMs() override { return q5::ManualClock::kDefaultUtcMs + std::int64_t(m_tick.load()); }
    // The tick moves on by the length of the pause, so code that measures elapsed time sees the
    // wait even though no real time passes.
    void SleepMs(std::uint32_t ms) override {
        std::lock_guard guard(m_lock);
        pauses.push_back(ms);
        m_tick += ms;
    }
    // Paced clears and copies this without the lock, so its work must not leave a thread behind
    // that can still sleep.
    std::vector<DWORD> pauses;

private:
    std::mutex m_lock;
    std::atomic<std::uint64_t> m_tick{1000};
};

// A copy of one queued message. The text is filled for message boxes and log lines only, because
// their heap string is freed as soon as it has been read.
struct DevicePosted {
    UINT message;
    WPARAM wParam;
    std::u16string text;
};

class Device : public ::testing::Test {
protected:
    void SetUp() override {
        roots.CreateCard();
        q5::ReloadRoots();
        main = q5::CreateWindowHandle(&DefWindowProc);
        q5::SetMainWindow(main);
        CommonFTDI::ResetRegistry();
        Install({});
        g_powerStates.clear();
    }
    void TearDown() override {
        // Has to come before DestroyWindow: queued messages carry heap texts and parent records in
        // lParam, and Drain is what frees them.
        Drain();
        q5::SetMainWindow(nullptr);
        DestroyWindow(main);
        q5::ftdi::SetBackend(nullptr);
        CommonFTDI::ResetRegistry();
    }
    // The fixture keeps its own reference, so a test can still inspect the module after the device
    // has closed. Calling it again replaces the module and drops any wrapper set as backend.
    void Install(VirtualModule::Config config) {
        module = std::make_shared<VirtualModule>(config);
        q5::ftdi::SetBackend(module);
    }
    void WriteFile(const CString& windowsPath, const Bytes& bytes) {
        const std::string path = q5::MapPath(static_cast<LPCTSTR>(windowsPath));
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream is closed at the end of the statement, so the file is complete when
        // the method returns. An existing file is overwritten.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // A size of 0 writes nothing but does not delete a file from an earlier call; a test that
    // needs a missing file has to remove the old one first.
    void Firmware(std::size_t dsp, std::size_t fpga) {
        dspBytes = Pattern(dsp, 7);
        fpgaBytes = Pattern(fpga, 13);
        if (dsp)
            WriteFile(CDataD::thDSP_FILENAME(0), dspBytes);
        if (fpga)
            WriteFile(CDataD::thFPGA_FILENAME(), fpgaBytes);
    }
    // Runs work and returns the pauses it made, in order.
    std::vector<DWORD> Paced(const std::function<void()>& work) {
        clock.pauses.clear();
        work();
        return clock.pauses;
    }
    // The main window's messages, heap texts freed.
    std::vector<DevicePosted> Drain() {
        std::vector<DevicePosted> out;
        MSG msg;
        while (PeekMessage(&msg, main, 0, 0, PM_REMOVE)) {
            DevicePosted p{msg.message, msg.wParam, {}};
            if (msg.message == WM_MESSAGE_BOX || msg.message == WM_LOG_LINE) {
                auto* text = reinterpret_cast<char16_t*>(msg.lParam);
                // The text is copied into the result before the delete, since the receiver of the
                // message owns the heap string.
                p.text = text;
                delete[] text;
            } else if (msg.message == WM_FTDI_PARENT_RECORD) {
                CommonFTDI::FreeParentRecord(reinterpret_cast<tagFTDIParentRecord*>(msg.lParam));
            }
            out.push_back(p);
        }
        return out;
    }
    // Empties the whole queue, so messages of other kinds are lost. A test that needs those as
    // well has to call Drain and filter the result itself.
    std::vector<std::u16string> Boxes() {
        std::vector<std::u16string> texts;
        for (const DevicePosted& p : Drain())
            if (p.message == WM_MESSAGE_BOX)
                texts.push_back(p.text);
        return texts;
    }

    q5::test::TempRoots roots;
    RecordingPauseClock clock;
    q5::test::MessageBoxRecorder recorder;
    std::shared_ptr<VirtualModule> module;
    HWND main = nullptr;
    Bytes dspBytes, fpgaBytes;
};

TEST_F(Device, OpensLoadsExchangesAndClosesWithTheModulesByteStreams) {
    // Both sizes lie above 100 bytes, a length that the failure test sees refused with status 26,
    // and the DSP file is long enough to continue after its first 16 bytes.
    Firmware(150, 120);
    auto sizes = std::make_shared<WriteSizes>(module);
    // The wrapper replaces the module as backend but passes everything to it, so the byte stream
    // and the write sizes come from the same run.
    q5::ftdi::SetBackend(sizes);
    BYTE ok = 1;
    DWORD status = 99;
    Bytes incoming(16384), outgoing = Pattern(16384, 3);
    bool exchanged = false;
    // The device lives inside the lambda so that its destructor runs within the recording; the
    // last pause of 100 comes from there.
    const std::vector<DWORD> paused = Paced([&] {
        CFTDIDevice device;
        device.OpenModule(ok, 1, &RecordPowerState);
        status = device.GetStatus();
        exchanged = device.ExchangeBlock(incoming.data(), outgoing.data());
    });
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(g_powerStates, std::vector<int>{0});
    // After the power-up, within the DSP file, between the files, at the end
    // of the opening, and when the device closes.
    EXPECT_EQ(paused, (std::vector<DWORD>{60, 200, 60, 100, 300, 100}));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(recorder.Count(), 0u);

    Bytes expected{0xAA, 0x80, 0x9A, 0xFB, 0x82, 0x0F, 0x06, 0x86, 0x00, 0x00, 0x80, 0x1A, 0xFB};
    auto add = [&](const Bytes& b) { expected.insert(expected.end(), b.begin(), b.end()); };
    add({0x83, 0x87});
    add(FirmwareCommands(dspBytes, 0, 16));
    add({0xAA});
    add(FirmwareCommands(dspBytes, 16, 150));
    add({0xAA, 0x83, 0x87});
    add(FirmwareCommands(fpgaBytes, 0, 120));
    add({0xAA, 0x82, 0x0D, 0x06});
    // Marks where the opening ends, so the length of the exchange can be checked by itself.
    const std::size_t loadBytes = expected.size();
    // The 16384-byte block goes out as 64 chunks of 256 bytes, each with 10 bytes before and 4
    // after: 64 * 270 = 17280, and the closing 0x87 makes 17281.
    for (int chunk = 0; chunk < 64; ++chunk) {
        add({0x11, 0x00, 0x00, 0xFF, 0x4B, 0x01, 0xFD, 0x35, 0xFF, 0x00});
        expected.insert(expected.end(), outgoing.begin() + chunk * 256, outgoing.begin() + (chunk + 1) * 256);
        add({0x11, 0x00, 0x00, 0xFF});
    }
    add({0x87});
    EXPECT_EQ(expected.size() - loadBytes, 17281u);
    EXPECT_EQ(module->Written(), expected);
    // Shows how the stream is cut: 192 is the first 16 DSP bytes at 12 each, 134 is what remains
    // of 150, and the whole exchange is a single write.
    EXPECT_EQ(sizes->sizes, (std::vector<DWORD>{1, 9, 3, 2, 192, 1, 134 * 12, 1, 2, 120 * 12, 1, 3, 17281}));

    Bytes all = dspBytes;
    all.insert(all.end(), fpgaBytes.begin(), fpgaBytes.end());
    EXPECT_EQ(module->Firmware(), all);
    // Positions count firmware bytes over both files: after the first 16, after the DSP file at
    // 150, and after the FPGA file at 150 + 120 = 270. The 0xAA sent before any firmware is not
    // among them.
    EXPECT_EQ(module->FirmwareSyncs(), (std::vector<std::size_t>{16, 150, 270}));
    EXPECT_TRUE(module->IsRunning());
    // The value byte of the last 0x82 command. It differs from 0x0F in bit 1 only, and the next
    // test gets 0x0F after SetCharge(0).
    EXPECT_EQ(module->HighGpio(), 0x0D);

    ASSERT_TRUE(exchanged);
    EXPECT_EQ(module->LastOutgoingBlock(), outgoing);
    EXPECT_EQ(incoming[0], 1);
    EXPECT_EQ(Bytes(incoming.end() - 4, incoming.end()), (Bytes{0x5F, 0x50, 0x0A, 0xFA}));
}

TEST_F(Device, LongFirmwareGoesInPiecesOf32712CommandBytes) {
    // After the first 16 bytes, 6000 remain, giving 72000 command bytes: two pieces of 32712 and
    // one of 6576. As 32712 is 12 * 2726, no piece cuts a command in two. The FPGA file is one
    // byte longer than the refused 100.
    Firmware(16 + 6000, 101);
    auto sizes = std::make_shared<WriteSizes>(module);
    q5::ftdi::SetBackend(sizes);
    BYTE ok = 1;
    Paced([&] {
        CFTDIDevice device;
        // Must precede OpenModule, because the charge flag goes out with the last command of the
        // opening.
        device.SetCharge(0);
        device.OpenModule(ok, 0, nullptr);
    });
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(sizes->sizes, (std::vector<DWORD>{1, 9, 3, 2, 192, 1, 32712, 32712, 6000 * 12 - 2 * 32712, 1, 2,
                                                101 * 12, 1, 3}));
    EXPECT_EQ(module->Firmware().size(), 6117u);
    EXPECT_EQ(module->HighGpio(), 0x0F);  // charge flag clear
}

TEST_F(Device, FailuresClearTheOkByteAndTellTheUser) {
    // Each row spoils one condition and leaves the others good. Once a device has been opened the
    // callback reports 0 and then, on failure, 1; without a device it is not called. Only the
    // missing DSP file also raises a modal box.
    const struct {
        const char* name;
        VirtualModule::Config config;
        std::size_t dsp, fpga;  // 0: file missing
        DWORD status;
        std::vector<int> powerStates;
        std::size_t modalBoxes;
    } cases[] = {
        {"no device", {.chips = 0}, 150, 150, 19, {}, 0},
        {"sync answer FA AB", {.syncSecond = 0xAB}, 150, 150, 22, {0, 1}, 0},
        {"no power", {.powered = false}, 150, 150, 23, {0, 1}, 0},
        {"DSP file missing", {}, 0, 150, 24, {0, 1}, 1},
        {"FPGA file missing", {}, 150, 0, 25, {0, 1}, 0},
        {"DSP file of 100 bytes", {}, 100, 150, 26, {0, 1}, 0},
        {"FPGA file of 100 bytes", {}, 150, 100, 26, {0, 1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the files of the previous case would remain, and the "file missing" rows,
        // which write nothing, would find them.
        std::filesystem::remove_all(q5::MapPath(u"\\SD_CARD\\Korvane"));
        Install(c.config);
        Firmware(c.dsp, c.fpga);
        g_powerStates.clear();
        // The recorder goes on counting over the whole test, so each case looks at the increase.
        const std::size_t boxesBefore = recorder.Count();
        BYTE ok = 1;
        DWORD status = 0;
        bool handleLeft = true;
        Paced([&] {
            CFTDIDevice device;
            device.OpenModule(ok, 1, &RecordPowerState);
            status = device.GetStatus();
            // Read while the device still exists, which shows that the failed opening itself gave
            // up the handle and not the destructor.
            handleLeft = device.GetHandle() != nullptr;
        });
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(status, c.status);
        EXPECT_FALSE(handleLeft);
        EXPECT_EQ(g_powerStates, c.powerStates);
        std::u16string text = kCannotOpen;
        if (c.status == 23)
            text += kBattery;
        EXPECT_EQ(Boxes(), std::vector<std::u16string>{text});
        // An assertion that stops the test, since the lines below take the last recorded box and
        // need one to exist.
        ASSERT_EQ(recorder.Count() - boxesBefore, c.modalBoxes);
        if (c.modalBoxes) {
            EXPECT_EQ(recorder.Boxes().back().text, u"Отсутствует *.b00 файл ");
            EXPECT_EQ(recorder.Boxes().back().type & MB_ICONSTOP, UINT(MB_ICONSTOP));
        }
    }
}

TEST_F(Device, TheDeviceWhoseDescriptionEndsInAIsChosen) {
    // The match is exact: a lower-case "a" and an empty description choose nothing. In the row of
    // five, the last "A" would win as the later one, but it falls outside the four kept, so index
    // 1 is chosen.
    const struct {
        std::vector<std::string> descriptions;
        int chosen;  // -1: none, status 19
    } cases[] = {
        {{"Q5 Module A", "Q5 Module B"}, 0},
        {{"Q5 Module B", "Q5 Module A"}, 1},
        {{"One A", "One B", "Two A", "Two B"}, 2},  // the later of two wins
        {{"B", "A", "C", "D", "Fifth A"}, 1},      // only four are kept
        {{"Q5 Module B"}, -1},
        {{"", "a"}, -1},
    };
    for (const auto& c : cases) {
        q5::ftdi::SetBackend(std::make_shared<Listing>(c.descriptions));
        BYTE ok = 1;
        DWORD status = 0;
        // Neither an index nor -1, so a value that was not read back from the device would stand
        // out.
        int chosen = -2;
        DWORD count = 0;
        Paced([&] {
            CFTDIDevice device;
            device.OpenModule(ok, 1, nullptr);
            status = device.GetStatus();
            chosen = device.GetChosenDevice();
            count = device.GetDeviceCount();
        });
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(count, std::min<DWORD>(4, DWORD(c.descriptions.size())));
        if (c.chosen < 0) {
            EXPECT_EQ(status, 19u);
        } else {
            EXPECT_EQ(chosen, c.chosen);
            EXPECT_EQ(status, DWORD(FT_DEVICE_NOT_FOUND));  // the listing opens nothing
        }
        // Each failed opening leaves messages in the queue; they are freed here before the next
        // round.
        Drain();
    }
}

TEST_F(Device, LowPowerIsPostedToTheOwnerWindow) {
    // Register the owner with a thread that only waits to be ended.
    static std::atomic<HANDLE> closeEvent{nullptr};
    CommonFTDI::ThreadOps ops;
    // The thread is created suspended, so it does not run before the code that asked for it lets
    // it go.
    ops.create = [](tagOpenFTDIStruct&) -> CWinThread* {
        return AfxBeginThread(
            [](LPVOID) -> UINT {
                // Polled: a blocked GetMessage can miss the wake-up (window layer).
                MSG msg;
                // The message is looked at only after PeekMessage has fetched one, so msg is not
                // read unset. Anything other than WM_BASE_DESTROY is thrown away.
                while (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) || msg.message != WM_BASE_DESTROY)
                    std::this_thread::yield();
                SetEvent(closeEvent.load());
                return 0;
            },
            nullptr, 3, 0, CREATE_SUSPENDED);
    };
    // The handle is kept in a static because neither lambda captures anything; the thread signals
    // it as its last act, so it must be stored before the closing message arrives.
    ops.setCloseEvent = [](CWinThread*, HANDLE event) { closeEvent = event; };
    CommonFTDI::SetThreadOps(ops);
    auto open = std::make_unique<tagOpenFTDIStruct>();
    open->iReg = 11;
    open->bOk = 1;
    open->uMess[0] = WM_FTDI_POWER;
    // The registry gets a bare pointer. The unique_ptr keeps the structure alive past
    // _CloseThreadM below.
    ASSERT_TRUE(CommonFTDI::_OpenThreadM(open.get()));

    Install({.powered = false});
    Firmware(150, 150);
    BYTE ok = 1;
    Paced([&] {
        CFTDIDevice device;
        device.OpenModule(ok, 1, nullptr);
    });
    int powerPosts = 0;
    for (const DevicePosted& p : Drain())
        if (p.message == WM_FTDI_POWER) {
            ++powerPosts;
            EXPECT_EQ(p.wParam, 1038u);
        }
    EXPECT_EQ(powerPosts, 1);
    // The thread is ended while the operations that made it are still installed; only then are the
    // default ones put back.
    CommonFTDI::_CloseThreadM();
    CommonFTDI::SetThreadOps(CommonFTDI::DefaultThreadOps());
}

TEST_F(Device, ClosingWithoutAHandleOnlyPauses) {
    std::vector<DWORD> paused = Paced([] {
        CFTDIDevice device;
        device.Close();
        device.SetStatus(0);
    });
    // Once by Close, once by the destructor.
    EXPECT_EQ(paused, (std::vector<DWORD>{100, 100}));
    EXPECT_TRUE(module->Written().empty());

    // An exchange without an opened device fails at once with status 3.
    bool exchanged = true;
    DWORD status = 0;
    paused = Paced([&] {
        CFTDIDevice device;
        // Full-size buffers, so the missing handle is the only reason left for the exchange to
        // fail.
        Bytes in(16384), out(16384);
        exchanged = device.ExchangeBlock(in.data(), out.data());
        status = device.GetStatus();
    });
    EXPECT_FALSE(exchanged);
    EXPECT_EQ(status, 3u);
}

} // namespace
