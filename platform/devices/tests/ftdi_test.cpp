// The D2XX calls against the virtual measuring module, with the byte streams
// the acquisition code sends.
#include <platform/ftdi_virtual.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Bytes = std::vector<std::uint8_t>;
using q5::ftdi::VirtualModule;

// Drives the D2XX calls against a virtual module that takes the place of the hardware. Each test
// starts with a fresh module installed as the backend, opens channel A in MPSSE mode, writes
// command bytes and then checks both the bytes read back and what the module recorded. The helpers
// build the longer command streams. PowerUp must follow OpenA, and firmware loading and exchanges
// come after PowerUp.
class Module : public ::testing::Test {
protected:
    // Replaces the module and everything it recorded. A test that calls this midway has no handle
    // open at that point.
    void Install(VirtualModule::Config config = {}) {
        module = std::make_shared<VirtualModule>(config);
        q5::ftdi::SetBackend(module);
    }
    void SetUp() override { Install(); }
    // The handle is closed while its module is still the backend. A test that closes it earlier
    // must set it to null, or it would be closed twice.
    void TearDown() override {
        if (handle) FT_Close(handle);
        q5::ftdi::SetBackend(nullptr);
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void OpenA() {
        char description[] = "Q5 Module A";
        ASSERT_EQ(FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, &handle), FT_OK);
        ASSERT_EQ(FT_SetTimeouts(handle, 1000, 1000), FT_OK);
        ASSERT_EQ(FT_Purge(handle, FT_PURGE_RX | FT_PURGE_TX), FT_OK);
        ASSERT_EQ(FT_SetBitMode(handle, 0, FT_BITMODE_MPSSE), FT_OK);
    }
    // Takes a copy because FT_Write wants a pointer to non-const data, while the callers pass
    // temporary lists.
    void Write(Bytes b) {
        DWORD n = 0;
        ASSERT_EQ(FT_Write(handle, b.data(), DWORD(b.size()), &n), FT_OK);
        ASSERT_EQ(n, b.size());
    }
    // Cuts the result to the bytes that came, so a short read shows in the size. ASSERT cannot be
    // used in a function that returns a value.
    Bytes Read(DWORD count) {
        Bytes b(count);
        DWORD n = 0;
        EXPECT_EQ(FT_Read(handle, b.data(), count, &n), FT_OK);
        b.resize(n);
        return b;
    }
    // The sync must be answered before the pins are set. The last write repeats the first pin
    // command with the top bit cleared, 0x9A to 0x1A.
    void PowerUp() {
        Write({0xAA});
        ASSERT_EQ(Read(2), (Bytes{0xFA, 0xAA}));
        Write({0x80, 0x9A, 0xFB, 0x82, 0x0F, 0x06, 0x86, 0x00, 0x00});
        Write({0x80, 0x1A, 0xFB});
    }
    // Each firmware byte as the loader frames it.
    static Bytes FirmwareCommands(const Bytes& firmware) {
        // Every firmware byte becomes 12 command bytes and travels inverted, so 0x07 is sent as
        // 0xF8. The module is expected to give back the original.
        Bytes out;
        for (std::uint8_t b : firmware) {
            const Bytes one{0x11, 0x00, 0x00, 0xFF, 0x4B, 0x01, 0xFD, 0x11, 0x01, 0x00, std::uint8_t(~b), 0xFF};
            out.insert(out.end(), one.begin(), one.end());
        }
        return out;
    }
    // outgoing must hold at least 64 * 256 = 16384 bytes. Each piece of 256 gets 10 bytes before
    // and 4 after it, and one byte ends the stream: 64 * 270 + 1 = 17281.
    static Bytes ExchangeCommand(const Bytes& outgoing) {
        Bytes cmd;
        for (int chunk = 0; chunk < 64; ++chunk) {
            const Bytes head{0x11, 0x00, 0x00, 0xFF, 0x4B, 0x01, 0xFD, 0x35, 0xFF, 0x00};
            cmd.insert(cmd.end(), head.begin(), head.end());
            cmd.insert(cmd.end(), outgoing.begin() + chunk * 256, outgoing.begin() + (chunk + 1) * 256);
            const Bytes tail{0x11, 0x00, 0x00, 0xFF};
            cmd.insert(cmd.end(), tail.begin(), tail.end());
        }
        cmd.push_back(0x87);
        return cmd;
    }
    std::uint8_t Status() {
        Write({0x83, 0x87});
        Bytes b = Read(1);
        // No answer counts as 0, which keeps the index within the vector.
        return b.empty() ? 0 : b[0];
    }

    std::shared_ptr<VirtualModule> module;
    FT_HANDLE handle = nullptr;
};

TEST_F(Module, EnumeratesBothChannelsOfTheChip) {
    DWORD count = 0;
    ASSERT_EQ(FT_CreateDeviceInfoList(&count), FT_OK);
    ASSERT_EQ(count, 2u);
    FT_DEVICE_LIST_INFO_NODE nodes[2]{};
    ASSERT_EQ(FT_GetDeviceInfoList(nodes, &count), FT_OK);
    EXPECT_STREQ(nodes[0].Description, "Q5 Module A");
    EXPECT_STREQ(nodes[1].Description, "Q5 Module B");
    EXPECT_STREQ(nodes[0].SerialNumber, "Q5VM0001A");

    // With no chip the list is empty and opening fails. The handle must stay null, as TearDown
    // closes any other value.
    Install({.chips = 0});
    ASSERT_EQ(FT_CreateDeviceInfoList(&count), FT_OK);
    EXPECT_EQ(count, 0u);
    char description[] = "Q5 Module A";
    EXPECT_EQ(FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, &handle), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(Module, SyncAnswersTheBadCommandEchoOrAFakedBadLink) {
    OpenA();
    Write({0xAA});
    EXPECT_EQ(Read(2), (Bytes{0xFA, 0xAA}));
    EXPECT_TRUE(Read(2).empty());  // nothing more comes: the read times out short
    FT_Close(handle);
    handle = nullptr;
    Install({.syncSecond = 0xAB});
    OpenA();
    Write({0xAA});
    EXPECT_EQ(Read(2), (Bytes{0xFA, 0xAB}));
}

TEST_F(Module, PowerUpFirmwareLoadAndStatusBits) {
    OpenA();
    PowerUp();
    EXPECT_EQ(module->LowGpio(), 0x1A);
    // The mask picks two bits: 0x08 follows the power and 0x01 is set once the module runs.
    EXPECT_EQ(Status() & 0x09, 0x08);  // powered, not yet running

    Bytes dsp(150), fpga(120);
    // The two patterns change from byte to byte, so a lost or swapped byte shows in the
    // comparison.
    for (std::size_t i = 0; i < dsp.size(); ++i) dsp[i] = std::uint8_t(i * 7);
    for (std::size_t i = 0; i < fpga.size(); ++i) fpga[i] = std::uint8_t(255 - i);
    // The DSP file goes as 16 bytes, a sync, then the rest and a sync; the FPGA file in one run.
    Bytes first(dsp.begin(), dsp.begin() + 16), rest(dsp.begin() + 16, dsp.end());
    for (const Bytes* part : {&first, &rest, &fpga}) {
        Write(FirmwareCommands(*part));
        Write({0xAA});
        EXPECT_EQ(Read(2), (Bytes{0xFA, 0xAA}));
    }
    Write({0x82, 0x0D, 0x06});  // charge line
    Bytes all = dsp;
    all.insert(all.end(), fpga.begin(), fpga.end());
    EXPECT_EQ(module->Firmware(), all);
    // Each entry is the count of firmware bytes received when a sync came: 16, then 150, then 150
    // + 120. The sync in PowerUp is not among them.
    EXPECT_EQ(module->FirmwareSyncs(), (std::vector<std::size_t>{16, 150, 270}));
    EXPECT_TRUE(module->IsRunning());
    EXPECT_EQ(Status() & 0x09, 0x09);

    module->SetPowered(false);
    EXPECT_EQ(Status() & 0x08, 0);
}

TEST_F(Module, ExchangeReturnsSequencedBlocksWithTheTrailer) {
    OpenA();
    PowerUp();
    Bytes outgoing(16384, 0);
    for (std::uint32_t tick = 1; tick <= 3; ++tick) {
        // The tick goes in the first four bytes of the block. The module numbers its answers from
        // 1, so both counts run together.
        std::memcpy(outgoing.data(), &tick, 4);
        const Bytes cmd = ExchangeCommand(outgoing);
        ASSERT_EQ(cmd.size(), 17281u);
        Write(cmd);
        const Bytes in = Read(16384);
        ASSERT_EQ(in.size(), 16384u);
        std::uint32_t seq = 0;
        std::memcpy(&seq, in.data(), 4);
        EXPECT_EQ(seq, tick);
        EXPECT_EQ(Bytes(in.end() - 4, in.end()), (Bytes{0x5F, 0x50, 0x0A, 0xFA}));
        EXPECT_EQ(module->LastOutgoingBlock(), outgoing);
    }
    EXPECT_EQ(module->Exchanges(), 3u);

    // A source of its own sees the last outgoing block.
    std::uint32_t seenTick = 0;
    module->SetBlockSource([&](const std::uint8_t* out, std::uint32_t n, std::uint8_t* in) {
        std::memcpy(&seenTick, out, 4);
        VirtualModule::DefaultBlock(n * 10, in);
    });
    Write(ExchangeCommand(outgoing));
    const Bytes in = Read(16384);
    EXPECT_EQ(seenTick, 3u);
    // This is the fourth exchange, so the source gets n = 4 and the block carries 40. The outgoing
    // block was not changed and still holds tick 3.
    EXPECT_EQ(in[0], 40);
}

TEST_F(Module, CommandsSplitAcrossWritesAreJoined) {
    OpenA();
    // The cuts fall inside commands: the pin command lacks its last byte after the first write,
    // and the second write ends between the two status bytes.
    Write({0x80, 0x9A});
    Write({0xFB, 0x83});
    Write({0x87});
    EXPECT_EQ(module->LowGpio(), 0x9A);
    EXPECT_EQ(Read(1).size(), 1u);
}

} // namespace
