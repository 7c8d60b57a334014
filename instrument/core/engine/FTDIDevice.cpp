/*
 * Brings up the measuring module behind an FTDI chip in MPSSE mode and then swaps fixed-size
 * blocks with it. OpenModule finds the device, opens it, loads the DSP firmware and then the FPGA
 * firmware, and applies the charge setting; ExchangeBlock relies on that having succeeded.
 * Commands are gathered in m_pCommand, with m_uFill as the fill level, and sent in one write.
 * Failures are noted in m_uStatus, which later steps test before going on, so a recorded error
 * stops further firmware writes and makes ExchangeBlock fail.
 */
#include "FTDIDevice.h"

#include "CL.h"
#include "CommonFTDI.h"
#include "DataD.h"
#include "EngineMessages.h"
#include "LF.h"
#include "PowerFrame.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// MPSSE: clock one byte 0xFF out on the falling edge, most significant bit
// first, then two bits of 0xFD on the TMS line. Opens every frame.
constexpr BYTE kFramePrefix[] = {0x11, 0x00, 0x00, 0xFF, 0x4B, 0x01, 0xFD};
constexpr BYTE kSyncByte = 0xAA;  // an invalid command; the engine echoes FA AA
constexpr BYTE kInitGpio[] = {0x80, 0x9A, 0xFB, 0x82, 0x0F, 0x06, 0x86, 0x00, 0x00};
// The same first command as in kInitGpio with one bit changed: 0x9A becomes 0x1A, so bit 7 goes
// low and the other low-byte pins keep their levels.
constexpr BYTE kReleaseGpio[] = {0x80, 0x1A, 0xFB};
constexpr BYTE kReadStatus[] = {0x83, 0x87};
constexpr DWORD kChunk = 256;
// Files of 100 bytes or fewer are refused before anything is sent.
constexpr DWORD kMinFirmwareBytes = 101;
constexpr DWORD kDspFirstPart = 16;

constexpr BYTE kSourceNone = 255;
constexpr BYTE kSourceChargeFM = 13;
constexpr short kEventOpened = 902;
constexpr short kEventClosed = 901;

// Step codes of the failed call, logged as the event's source.
enum : BYTE {
    kStepWrite = 18,
    kStepModule = 19,
    kStepResetMode = 20,
    kStepClose = 21,
    kStepPurge = 23,
    kStepMpsse = 24,
    kStepSyncWrite = 25,
    kStepSyncRead = 26,
    kStepStatusWrite = 27,
    kStepStatusRead = 28,
    kStepTimeouts = 29,
    kStepInitGpio = 30,
    kStepReleaseGpio = 31,
    kStepBlockRead = 32,
};

constexpr int kMemCommand = 20012;
constexpr int kMemFirmware = 20013;

bool EndsWithA(const char* text) {
    // FTDI's two-channel chips list each channel as a device of its own, with A or B at the end of
    // the description. The length test keeps an empty description from being read at index -1.
    const std::size_t n = std::strlen(text);
    return n > 0 && text[n - 1] == 'A';
}

} // namespace

CFTDIDevice::CFTDIDevice() {
    // One buffer serves both firmware loading and block exchange. Each starts by resetting
    // m_uFill, so the two must not run at the same time.
    m_pCommand = new (std::nothrow) BYTE[kCommandBytes];
    CL::_CHECK_MEM(m_pCommand, kMemCommand);
}

CFTDIDevice::~CFTDIDevice() {
    // Close also waits 100 ms when no device is open, so destruction takes at least that long.
    Close();
    delete[] m_pCommand;
}

// ---- Enumeration, opening, MPSSE set-up -----------------------------------

bool CFTDIDevice::Enumerate() {
    DWORD count = 0;
    // This call builds the driver's device list that FT_GetDeviceInfoList copies out below, so it
    // must come first.
    FT_STATUS st = FT_CreateDeviceInfoList(&count);
    if (st != FT_OK) {
        m_uStatus = st;
        return false;
    }
    if (count == 0) {
        m_uStatus = FTDI_MODULE_NOT_FOUND;
        return false;
    }
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(count);
    st = FT_GetDeviceInfoList(nodes.data(), &count);
    if (st != FT_OK) {
        m_uStatus = st;
        return false;
    }
    // The second call may change count, so the loop is bounded by the vector's size as well as by
    // the fixed serial and description arrays.
    m_uDevices = std::min<DWORD>({count, DWORD(nodes.size()), DWORD(kMaxDevices)});
    if (m_uDevices == 0) {
        m_uStatus = FTDI_MODULE_NOT_FOUND;
        return false;
    }
    for (DWORD i = 0; i < m_uDevices; ++i) {
        // Copies the whole field and adds a terminator after it, so a serial number that fills all
        // 16 bytes still ends properly.
        std::memcpy(m_szSerial[i], nodes[i].SerialNumber, 16);
        m_szSerial[i][16] = 0;
        std::memcpy(m_szDescription[i], nodes[i].Description, 64);
        m_szDescription[i][64] = 0;
    }
    return true;
}

bool CFTDIDevice::Open(DWORD flag) {
    // A device that is already open is a success and keeps its handle.
    if (m_hDevice[m_iDevice])
        return true;
    // The key must match the flag handed to FT_OpenEx: any flag other than the serial number one
    // selects the description.
    char* key = flag == FT_OPEN_BY_SERIAL_NUMBER ? m_szSerial[m_iDevice] : m_szDescription[m_iDevice];
    FT_HANDLE handle = nullptr;
    const FT_STATUS st = FT_OpenEx(key, flag, &handle);
    if (st != FT_OK) {
        KeepFirstError(st);
        return false;
    }
    if (!handle) {
        KeepFirstError(FT_DEVICE_NOT_OPENED);
        return false;
    }
    m_hDevice[m_iDevice] = handle;
    CLF::LFMessage(u"\r\n", kEventOpened, kSourceNone, 0, nullptr);
    return true;
}

bool CFTDIDevice::SetTimeouts() {
    // One second each for reads and writes. Without a limit, a read from a silent module would
    // block for good.
    const FT_STATUS st = FT_SetTimeouts(GetHandle(), 1000, 1000);
    if (st != FT_OK) {
        KeepFirstError(st);
        LogError(kStepTimeouts);
        return false;
    }
    return true;
}

bool CFTDIDevice::ResetMpsse() {
    // Purging first removes stale bytes that Sync would otherwise take for the start of its
    // answer.
    FT_STATUS st = FT_Purge(GetHandle(), FT_PURGE_RX | FT_PURGE_TX);
    if (st != FT_OK) {
        KeepFirstError(st);
        LogError(kStepPurge);
        return false;
    }
    st = FT_SetBitMode(GetHandle(), 0, FT_BITMODE_MPSSE);
    if (st != FT_OK) {
        KeepFirstError(st);
        LogError(kStepMpsse);
        return false;
    }
    return true;
}

bool CFTDIDevice::Sync() {
    if (!WriteBytes(&kSyncByte, 1, kStepSyncWrite))
        return false;
    BYTE answer[2] = {};
    if (!ReadBytes(answer, 2, kStepSyncRead))
        return false;
    // The answer must be exactly these two bytes; a single leftover byte in front of them would
    // shift the pair and fail the test.
    if (answer[0] != 0xFA || answer[1] != kSyncByte) {
        KeepFirstError(FTDI_MPSSE_ERROR);
        LogError(kStepSyncRead);
        return false;
    }
    return true;
}

bool CFTDIDevice::InitGpio() {
    return WriteBytes(kInitGpio, sizeof(kInitGpio), kStepInitGpio);
}

bool CFTDIDevice::ReleaseGpio() {
    // The power-up goes on whatever this write answers: keep the status.
    const DWORD before = m_uStatus;
    const bool ok = WriteBytes(kReleaseGpio, sizeof(kReleaseGpio), kStepReleaseGpio);
    // With an error left here, LoadFirmwareFile would skip its writes and fail. The failed write
    // still leaves its log entry.
    m_uStatus = before;
    return ok;
}

bool CFTDIDevice::ChargeFM() {
    // The two values differ only in bit 1, which is cleared for charging. Without charging the
    // command repeats the 0x0F already set by kInitGpio.
    const BYTE bytes[] = {0x82, BYTE(m_bCharge ? 0x0D : 0x0F), 0x06};
    DWORD written = 0;
    FT_STATUS st = FT_Write(GetHandle(), const_cast<BYTE*>(bytes), sizeof(bytes), &written);
    // FT_Write can report FT_OK after a short write, so the count is turned into an error of its
    // own.
    if (st == FT_OK && written != sizeof(bytes))
        st = FTDI_WRITE_COUNT;
    if (st == FT_OK)
        return true;
    KeepFirstError(st);
    CString status;
    CDataD::FTDIGetErrorTextStr(st, status);
    CString text(u"ChargeFM\r\n FT_Write");
    text += status;
    CLF::LFMessage(text, short(LF_LINK_ERROR_BASE + st), kSourceChargeFM, 0, nullptr);
    return false;
}

bool CFTDIDevice::ReadStatus() {
    if (!WriteBytes(kReadStatus, sizeof(kReadStatus), kStepStatusWrite))
        return false;
    BYTE status = 0;
    if (!ReadBytes(&status, 1, kStepStatusRead))
        return false;
    // Stored only after a complete answer; a failed request leaves the previous status in place.
    m_bStatus = status;
    return true;
}

// ---- Raw reads and writes ---------------------------------------------------

bool CFTDIDevice::WriteBytes(const BYTE* bytes, DWORD count, BYTE step) {
    if (!GetHandle()) {
        KeepFirstError(FT_DEVICE_NOT_OPENED);
        return false;
    }
    DWORD written = 0;
    const FT_STATUS st = FT_Write(GetHandle(), const_cast<BYTE*>(bytes), count, &written);
    // A driver error and a short write are both recorded as FTDI_WRITE_COUNT; the step code in the
    // log tells which call failed.
    if (st != FT_OK || written != count) {
        KeepFirstError(FTDI_WRITE_COUNT);
        LogError(step);
        return false;
    }
    return true;
}

bool CFTDIDevice::ReadBytes(BYTE* bytes, DWORD count, BYTE step) {
    if (!GetHandle()) {
        KeepFirstError(FT_DEVICE_NOT_OPENED);
        return false;
    }
    DWORD read = 0;
    const FT_STATUS st = FT_Read(GetHandle(), bytes, count, &read);
    // A timeout shows up as FT_OK with too few bytes, so the count has to be tested along with the
    // status.
    if (st != FT_OK || read != count) {
        KeepFirstError(FTDI_READ_COUNT);
        LogError(step);
        return false;
    }
    return true;
}

// ---- The command buffer -----------------------------------------------------

void CFTDIDevice::Append(BYTE b) {
    // Bytes beyond the end are dropped without an error, so callers must keep their command
    // sequences within kCommandBytes.
    if (m_uFill < kCommandBytes)
        m_pCommand[m_uFill++] = b;
}

void CFTDIDevice::AppendFramePrefix() {
    for (BYTE b : kFramePrefix)
        Append(b);
}

void CFTDIDevice::AppendFirmwareByte(BYTE b) {
    // One firmware byte takes 12 command bytes: 7 of prefix and the 5 below. The length field
    // holds the count minus one, low byte first, so 01 00 means two bytes. A firmware byte of 0x12
    // goes out as 0xED.
    AppendFramePrefix();
    // Two bytes out: the inverted firmware byte, then 0xFF.
    for (BYTE c : {BYTE(0x11), BYTE(0x01), BYTE(0x00), BYTE(~b), BYTE(0xFF)})
        Append(c);
    // Tested after the 12 bytes are in, so kFirmwareFlushAt must lie at least 12 below
    // kCommandBytes.
    if (m_uFill > kFirmwareFlushAt) {
        if (m_uStatus == 0)
            WriteBuffer();
        // Emptied even when the write was skipped or failed, so the caller's loop can run to its
        // end without overfilling the buffer.
        m_uFill = 0;
    }
}

bool CFTDIDevice::WriteBuffer() {
    if (!GetHandle()) {
        KeepFirstError(FT_DEVICE_NOT_OPENED);
        return false;
    }
    // Leaves m_uFill alone; each caller resets it after the write.
    return WriteBytes(m_pCommand, m_uFill, kStepWrite);
}

void CFTDIDevice::FlushAndSync() {
    if (m_uFill > 0) {
        if (m_uStatus == 0)
            WriteBuffer();
        m_uFill = 0;
    }
    // The engine works through its commands in order, so the echo shows that everything queued
    // before it has been processed.
    if (m_uStatus == 0)
        Sync();
}

// ---- Power-up and firmware --------------------------------------------------

bool CFTDIDevice::LoadFirmwareFile(HANDLE file, DWORD firstPart) {
    // The caller opens and closes the file. m_uStatus must be 0 on entry, since an older error
    // suppresses the writes and makes the result false.
    if (!ReadStatus())
        return false;
    if (!IsPowered()) {
        KeepFirstError(FTDI_LOW_POWER);
        return false;
    }
    m_uFill = 0;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    // A nonzero high half means a file of 4 GiB or more, which is refused like one that is too
    // short.
    if (size == INVALID_FILE_SIZE || high != 0 || size < kMinFirmwareBytes) {
        KeepFirstError(FTDI_FIRMWARE_FILE);
        return false;
    }
    BYTE* data = new (std::nothrow) BYTE[size];
    CL::_CHECK_MEM(data, kMemFirmware);
    DWORD read = 0;
    if (!ReadFile(file, data, size, &read, nullptr) || read != size) {
        delete[] data;
        KeepFirstError(FTDI_FIRMWARE_FILE);
        return false;
    }
    DWORD from = 0;
    // The first part is sent and confirmed on its own, followed by a pause. For the DSP that is
    // bytes 0 to 15; the second loop goes on at byte 16. With firstPart 0 the file goes out in one
    // run.
    if (firstPart > 0) {
        for (; from < firstPart && from < size; ++from)
            AppendFirmwareByte(data[from]);
        FlushAndSync();
        if (m_uStatus == 0)
            ::Sleep(60);
    }
    if (m_uStatus == 0) {
        for (; from < size; ++from)
            AppendFirmwareByte(data[from]);
        FlushAndSync();
    }
    delete[] data;
    return m_uStatus == 0;
}

bool CFTDIDevice::PowerUpAndLoad(int device) {
    // An index out of range is ignored and the device chosen earlier is kept.
    if (device >= 0 && device < kMaxDevices)
        m_iDevice = device;
    // The order matters: timeouts and mode need an open handle, and Sync needs MPSSE mode. The
    // first failure ends the chain.
    if (!Open(FT_OPEN_BY_DESCRIPTION) || !SetTimeouts() || !ResetMpsse() || !Sync() || !InitGpio())
        return false;
    ::Sleep(60);
    ReleaseGpio();
    ::Sleep(200);

    const CString dspName = CDataD::thDSP_FILENAME(m_iFirmware);
    HANDLE dsp = CreateFile(dspName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (dsp == INVALID_HANDLE_VALUE) {
        ::MessageBox(nullptr, u"Отсутствует *.b00 файл ", nullptr, MB_OK | MB_ICONSTOP);
        KeepFirstError(FTDI_DSP_FILE);
        return false;
    }
    const bool dspLoaded = LoadFirmwareFile(dsp, kDspFirstPart);
    // Closed before the result is tested, so a failed load does not leak the handle.
    CloseHandle(dsp);
    if (!dspLoaded)
        return false;

    ::Sleep(100);
    HANDLE fpga =
        CreateFile(CDataD::thFPGA_FILENAME(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (fpga == INVALID_HANDLE_VALUE) {
        KeepFirstError(FTDI_FPGA_FILE);
        return false;
    }
    const bool fpgaLoaded = LoadFirmwareFile(fpga, 0);
    CloseHandle(fpga);
    if (!fpgaLoaded)
        return false;
    // The charge setting is applied last, only when both firmware files have loaded.
    return ChargeFM();
}

void CFTDIDevice::OpenModule(BYTE& ok, BYTE charge, PowerStateCallback powerState) {
    // ok is both input and output. If it arrives as 0, the devices are still enumerated but none
    // is opened, and no message appears unless the enumeration fails.
    DWORD failure = 0;
    if (!Enumerate()) {
        LogError(kStepModule);
        ok = 0;
        failure = m_uStatus;
    }
    if (ok) {
        // The loop does not stop at a match, so with several descriptions ending in A the last one
        // is used.
        int chosen = -1;
        for (DWORD i = 0; i < m_uDevices; ++i)
            if (EndsWithA(m_szDescription[i]))
                chosen = int(i);
        if (chosen < 0) {
            ok = 0;
            KeepFirstError(FTDI_MODULE_NOT_FOUND);
            failure = FTDI_MODULE_NOT_FOUND;
        } else {
            m_iDevice = chosen;
        }
    }
    if (ok) {
        // Must be set before PowerUpAndLoad, whose last step, ChargeFM, reads it.
        m_bCharge = charge;
        if (powerState)
            powerState(0);
        if (!PowerUpAndLoad(m_iDevice)) {
            LogError(kStepModule);
            // Saved before Close, which can run into errors of its own; the message below depends
            // on this code.
            failure = m_uStatus;
            Close();
            ok = 0;
            if (powerState)
                powerState(1);
        }
    }
    if (failure != 0) {
        CString text(u"Невозможно включить измерительный модуль. ");
        if (failure == FTDI_LOW_POWER)
            text += u"Батарея измерительного модуля разряжена.";
        CDataD::PMMessBox(text, MB_ICONSTOP);
        ok = 0;
    }
    ::Sleep(300);
}

// ---- Exchange and closing ---------------------------------------------------

bool CFTDIDevice::ExchangeBlock(BYTE* incoming, const BYTE* outgoing) {
    if (!m_pCommand)
        return false;
    m_uFill = 0;
    // Each 256-byte chunk takes 7 + 3 + 256 + 4 = 270 command bytes, so a block of 16,384 bytes
    // needs 64 * 270 + 1 = 17,281. kCommandBytes must hold them all, and kBlockBytes must be a
    // multiple of 256.
    for (DWORD chunk = 0; chunk < kBlockBytes / kChunk; ++chunk) {
        AppendFramePrefix();
        // Clock 256 bytes in and out, most significant bit first.
        Append(0x35);
        // FF 00 is again the count minus one: 255 stands for 256 bytes.
        Append(0xFF);
        Append(0x00);
        for (DWORD i = 0; i < kChunk; ++i)
            Append(outgoing[chunk * kChunk + i]);
        // This closing byte, like the prefix, is only written and returns nothing, so exactly 256
        // bytes come back per chunk.
        for (BYTE b : {BYTE(0x11), BYTE(0x00), BYTE(0x00), BYTE(0xFF)})
            Append(b);
    }
    // Without it the last incoming bytes could wait in the chip until its latency timer runs out.
    Append(0x87);  // send immediately
    WriteBuffer();
    m_uFill = 0;
    // An error from before this call also ends here, although the block has already been written.
    if (m_uStatus != 0)
        return false;
    return ReadBytes(incoming, kBlockBytes, kStepBlockRead);
}

void CFTDIDevice::Close() {
    if (m_hDevice[m_iDevice]) {
        // A failure here is logged but does not keep the handle from being closed.
        FT_STATUS st = FT_SetBitMode(m_hDevice[m_iDevice], 0, FT_BITMODE_RESET);
        if (st != FT_OK) {
            KeepFirstError(st);
            LogError(kStepResetMode);
        }
        st = FT_Close(m_hDevice[m_iDevice]);
        if (st != FT_OK) {
            KeepFirstError(st);
            LogError(kStepClose);
        } else {
            // Cleared only after a successful close, so a later Close tries again with the same
            // handle.
            m_hDevice[m_iDevice] = nullptr;
            CLF::LFMessage(u"FtClose успешно", kEventClosed, kSourceNone, 0, nullptr);
        }
    }
    ::Sleep(100);
}

void CFTDIDevice::LogError(BYTE step) {
    // Logs the current m_uStatus, so the error must be recorded before this call. Low power is
    // also posted to the windows; LoadFirmwareFile only records it, and the post follows when
    // OpenModule logs the failure.
    CLF::LFMessage(nullptr, short(LF_LINK_ERROR_BASE + m_uStatus), step, 0, nullptr);
    if (m_uStatus == FTDI_LOW_POWER)
        CommonFTDI::PostToAllParents(WM_FTDI_POWER, POWER_MISSING, 0, 0, CommonFTDI::AllWindows());
}
