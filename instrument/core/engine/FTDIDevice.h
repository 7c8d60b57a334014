// CFTDIDevice: channel A of the measuring module's dual FTDI chip in MPSSE
// mode. Finds the chip, powers the module through the GPIO lines, streams the
// DSP and FPGA firmware, reads the status byte and exchanges one 16,384-byte
// block each way. The only code that talks to the chip.
#pragma once

#include <platform/ftd2xx.h>
#include <platform/kernel.h>

#include <cstdint>

// The link's own status codes above the D2XX numbers 0..18.
enum : DWORD {
    FTDI_MODULE_NOT_FOUND = 19,
    FTDI_READ_COUNT = 20,
    FTDI_WRITE_COUNT = 21,
    FTDI_MPSSE_ERROR = 22,
    FTDI_LOW_POWER = 23,
    FTDI_DSP_FILE = 24,
    FTDI_FPGA_FILE = 25,
    FTDI_FIRMWARE_FILE = 26,
};

class CFTDIDevice {
public:
    static constexpr int kMaxDevices = 4;
    static constexpr DWORD kBlockBytes = 16384;
    static constexpr DWORD kCommandBytes = 32768;
    // A firmware piece is written once the command fill exceeds this.
    static constexpr DWORD kFirmwareFlushAt = 32704;
    // Bytes of the exchange command: 64 chunks of 270 bytes and the final 87.
    static constexpr DWORD kExchangeCommandBytes = 17281;

    // Called with 0 before the power-up, 1 when it fails.
    using PowerStateCallback = void (*)(int state);

    CFTDIDevice();
    ~CFTDIDevice();
    CFTDIDevice(const CFTDIDevice&) = delete;
    CFTDIDevice& operator=(const CFTDIDevice&) = delete;

    // Finds the chip, powers and loads the module; on failure tells the user
    // and clears ok. Always ends with a 300 ms pause.
    void OpenModule(BYTE& ok, BYTE charge, PowerStateCallback powerState);
    // A negative device keeps the chosen one.
    bool PowerUpAndLoad(int device);
    bool ReadStatus();
    bool ExchangeBlock(BYTE* incoming, const BYTE* outgoing);
    bool ChargeFM();
    void Close();

    DWORD GetDeviceCount() const { return m_uDevices; }
    DWORD GetStatus() const { return m_uStatus; }
    void SetStatus(DWORD status) { m_uStatus = status; }
    int GetChosenDevice() const { return m_iDevice; }
    FT_HANDLE GetHandle() const { return m_hDevice[m_iDevice]; }
    void SetHandle(FT_HANDLE handle) { m_hDevice[m_iDevice] = handle; }
    void SetCharge(BYTE charge) { m_bCharge = charge; }
    void SetFirmwareKind(int kind) { m_iFirmware = kind; }
    BYTE GetStatusByte() const { return m_bStatus; }
    bool IsPowered() const { return (m_bStatus & 0x08) != 0; }
    bool IsReady() const { return (m_bStatus & 0x01) != 0; }

protected:
    bool Enumerate();
    bool Open(DWORD flag);
    bool SetTimeouts();
    bool ResetMpsse();
    bool Sync();
    bool InitGpio();
    bool ReleaseGpio();
    bool LoadFirmwareFile(HANDLE file, DWORD firstPart);
    void LogError(BYTE step);

private:
    // Writes bytes in one FT_Write; a failed or short write sets 21 and logs step.
    bool WriteBytes(const BYTE* bytes, DWORD count, BYTE step);
    bool ReadBytes(BYTE* bytes, DWORD count, BYTE step);
    void Append(BYTE b);
    void AppendFirmwareByte(BYTE b);
    void AppendFramePrefix();
    bool WriteBuffer();
    void FlushAndSync();
    void KeepFirstError(DWORD status) {
        if (m_uStatus == 0)
            m_uStatus = status;
    }

    int m_iDevice = 0;
    BYTE m_bCharge = 1;
    char m_szSerial[kMaxDevices][17] = {};
    char m_szDescription[kMaxDevices][65] = {};
    DWORD m_uDevices = 0;
    DWORD m_uStatus = 0;
    FT_HANDLE m_hDevice[kMaxDevices] = {};
    BYTE m_bStatus = 0;
    BYTE* m_pCommand = nullptr;
    DWORD m_uFill = 0;
    int m_iFirmware = 0;
};
