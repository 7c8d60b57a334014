/*
 * Feeds hand-built frames to the power tank and checks what comes back through its getters and as
 * window messages; the later tests check the memory block shared with the power manager byte by
 * byte. Messages end up in the static lists of PowerMainWindow, and those waiting in the queue get
 * there only once Pump has run. The status last announced is held outside the single tank, so
 * tests that may change it call ResetAnnouncedStatus before they end. The share tests create the
 * mapping themselves, playing the power manager's part.
 */
#include "PowerTank.h"

#include "EngineMessages.h"
#include "LF.h"

#include <platform/clock.h>
#include <platform/kernel.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A main window that records what it is sent and frees posted texts.
struct PowerMainWindow {
    // Static because Proc is a plain callback without an object; the constructor empties both
    // lists, so only one such window should live at a time.
    static inline std::vector<std::pair<UINT, WPARAM>> s_got;
    static inline std::vector<std::u16string> s_log;
    HWND hwnd = nullptr;

    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_FTDI_POWER || m == WM_MESSAGE_BOX)
            s_got.emplace_back(m, w);
        // The text is copied here before the block below frees the array, which belongs to the
        // receiver of the message.
        if (m == WM_LOG_LINE)
            s_log.emplace_back(reinterpret_cast<const TCHAR*>(l));
        if (m == WM_MESSAGE_BOX || m == WM_LOG_LINE)
            delete[] reinterpret_cast<TCHAR*>(l);
        return ::DefWindowProc(h, m, w, l);
    }
    PowerMainWindow() {
        s_got.clear();
        s_log.clear();
        hwnd = q5::CreateWindowHandle(&Proc, u"Main");
        q5::SetMainWindow(hwnd);
    }
    // Pumping comes first, since texts still queued when the window dies would never reach Proc
    // and their arrays would leak. The main window is withdrawn before it is destroyed, so no one
    // is left with a dead handle.
    ~PowerMainWindow() {
        Pump();
        q5::SetMainWindow(nullptr);
        ::DestroyWindow(hwnd);
    }
    void Pump() {
        MSG msg;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessage(&msg);
    }
    int Count(UINT message) const {
        int n = 0;
        for (auto& [m, w] : s_got)
            n += m == message;
        return n;
    }
};

// The fixed versions read as high byte, dot, low byte: 0x0105 is 1.05 and 0x0203 is 2.03.
tagPowerFrame Frame(WORD mcu, WORD charge, WORD status = 0, WORD present = 1) {
    tagPowerFrame f{};
    f.usPresent = present;
    f.usMCUVers = mcu;
    f.usCharge = charge;
    f.usStatus = status;
    f.usDSPVers = 0x0105;
    f.usFPGAVers = 0x0203;
    return f;
}

TEST(PowerTank, StatusFollowsChargeAndIsAnnouncedOnChange) {
    q5::test::TempRoots roots;
    PowerMainWindow main;
    struct Case {
        WORD charge, status;
        int want;
        bool beep;
    };
    // The order of the rows matters: each status differs from the one before, so each row must be
    // announced. Charge 10 is low while 11 is not, and status bit 0x20 turns the critical charge 7
    // into charging.
    const Case cases[] = {
        {50, 0, POWER_NOT_CHARGING, false}, {10, 0, POWER_LOW, true},           {7, 0, POWER_CRITICAL, true},
        {7, 0x20, POWER_CHARGING, false},   {11, 0, POWER_NOT_CHARGING, false},
    };
    CPowerTank::ResetAnnouncedStatus();
    CPowerTank tank;
    for (const Case& c : cases) {
        PowerMainWindow::s_got.clear();
        // The beep count runs on across rows, so only the difference counts: row two adds its
        // frame twice and must still give exactly 1.
        const long beeps = q5::MessageBeepCount();
        const tagPowerFrame f = Frame(0x2305, c.charge, c.status);
        tank.AddPowerFrame(&f);
        tank.AddPowerFrame(&f); // the same status again: announced once
        EXPECT_EQ(tank.GatLastPowerStatus(), c.want) << c.charge;
        // No Pump is needed before this count, so the announcement has to arrive during
        // AddPowerFrame. The assertion stops the test before an empty list is indexed below.
        ASSERT_EQ(main.Count(WM_FTDI_POWER), 1) << c.charge;
        EXPECT_EQ(PowerMainWindow::s_got[0].second, WPARAM(c.want));
        EXPECT_EQ(q5::MessageBeepCount() - beeps, c.beep ? 1 : 0) << c.charge;
    }
    CPowerTank::ResetAnnouncedStatus();
}

TEST(PowerTank, OldMicrocontrollerReportsNoStatusButVersionsOnce) {
    q5::test::TempRoots roots;
    CPowerTank tank;
    EXPECT_TRUE(tank.IsClear());
    CString dsp, mcu, fpga;
    tank.DSPVers(dsp);
    tank.MCUVers(mcu);
    tank.FPGAVers(fpga);
    EXPECT_EQ(dsp, CString(u"DSP: -.--"));
    EXPECT_EQ(mcu, CString(u"MCU: -.--"));
    EXPECT_EQ(fpga, CString(u"FPGA: -.--"));

    // Charge 5 is below the critical 7 of the test above, yet microcontroller version 0x0FFF must
    // leave the status at 0.
    tagPowerFrame f = Frame(0x0FFF, 5);
    tank.AddPowerFrame(&f);
    EXPECT_EQ(tank.GatLastPowerStatus(), 0);
    EXPECT_EQ(tank.US_MCUVers(), 0x0FFF);
    f.usMCUVers = 0x2305;
    f.usDSPVers = 0x0999;
    tank.AddPowerFrame(&f);
    EXPECT_EQ(tank.US_DSPVers(), 0x0105); // taken once
    // 2 is the top digit of 0x2305, so this value follows the second frame although the DSP
    // version stays with the first.
    EXPECT_EQ(tank.PowerMCUVersion(), 2);

    CPowerTank known;
    const tagPowerFrame g = Frame(0x2305, 50);
    known.AddPowerFrame(&g);
    known.DSPVers(dsp);
    known.MCUVers(mcu);
    known.FPGAVers(fpga);
    EXPECT_EQ(dsp, CString(u"DSP: 1.05"));
    EXPECT_EQ(mcu, CString(u"MCU: 2.3.05"));
    EXPECT_EQ(fpga, CString(u"FPGA: 2.03"));
    known.AddUSBError();
    EXPECT_EQ(known.USBErrors(), 1);
    known.Clear();
    EXPECT_TRUE(known.IsClear());
    CPowerTank::ResetAnnouncedStatus();
}

TEST(PowerTank, MissingPowerDataIsReportedOncePer200Frames) {
    q5::test::TempRoots roots;
    // The clock stands still, so the limit tested here is one of frames and not of time.
    q5::ScopedManualClock clock;
    PowerMainWindow main;
    CPowerTank tank;
    // The last argument sets usPresent to 0, which marks the power data as missing.
    const tagPowerFrame f = Frame(0x2305, 50, 0, 0);
    for (int i = 0; i < 200; ++i)
        tank.AddPowerFrame(&f);
    main.Pump();
    EXPECT_EQ(main.Count(WM_MESSAGE_BOX), 0);
    // Frame 201 brings the box; the 200 after it, up to frame 401, must add none.
    tank.AddPowerFrame(&f);
    main.Pump();
    EXPECT_EQ(main.Count(WM_MESSAGE_BOX), 1);
    for (int i = 0; i < 200; ++i)
        tank.AddPowerFrame(&f);
    main.Pump();
    EXPECT_EQ(main.Count(WM_MESSAGE_BOX), 1);
    CPowerTank::ResetAnnouncedStatus();
}

TEST(PowerTank, ChangedErrorCountsAreLogged) {
    q5::test::TempRoots roots;
    q5::ScopedManualClock clock;
    CLF::ResetLogState();
    PowerMainWindow main;
    CPowerTank tank;
    tagPowerFrame f = Frame(0x0FFF, 50);
    tank.AddPowerFrame(&f); // no change from a cleared tank: nothing logged
    // The frame's four counters appear in the line as 1, 2, 3 and 4; the 0 after USB comes from
    // none of them.
    f.usI2CErrors = 1;
    f.usUSBErrors = 2;
    f.bRegErrors[0] = 3;
    f.bRegErrors[1] = 4;
    tank.AddPowerFrame(&f);
    main.Pump();
    ASSERT_EQ(PowerMainWindow::s_log.size(), 1u);
    EXPECT_NE(PowerMainWindow::s_log[0].find(u"PowerErrors I2C: 1  USB: 2 0  REG: 3 4"),
              std::u16string::npos);
    CLF::ResetLogState();
}

TEST(PowerShare, WithoutThePowerManagerNothingHappens) {
    q5::test::TempRoots roots;
    const tagPowerFrame f = Frame(0x2305, 50);
    EXPECT_FALSE(CheckSharePowerMessages(&f));
    EXPECT_FALSE(IsPowerShareMapped());
    EXPECT_EQ(GetZavovidVersion(), -1);
    // These three calls have no result to check: they only have to return when there is no
    // mapping.
    SetSharePowerValues(&f);
    SetShareOrientation(1);
    FinalClosePowerShare(true);
}

TEST(PowerShare, ValuesAndStatesAtTheirPositions) {
    q5::test::TempRoots roots;
    q5::ScopedManualClock clock(123456);
    // The power manager's block.
    HANDLE manager =
        ::CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 128, u"PowerControlMap");
    ASSERT_NE(manager, nullptr);
    auto* block = static_cast<BYTE*>(::MapViewOfFile(manager, FILE_MAP_ALL_ACCESS, 0, 0, 128));
    ASSERT_NE(block, nullptr);
    const std::int32_t zavovid = 0x01020304;
    // Copied with memcpy because offset 55 is not aligned for a 32-bit value; the floats and times
    // below are read the same way.
    std::memcpy(block + 55, &zavovid, 4);

    FirstOpenPowerShare();
    ASSERT_TRUE(IsPowerShareMapped());
    EXPECT_EQ(GetZavovidVersion(), zavovid);
    // The position holds a single byte, so 0x102 arrives as 0x02.
    SetShareOrientation(0x102);
    EXPECT_EQ(block[45], 0x02);

    tagPowerFrame f = Frame(0x2305, 64, 0x1234);
    f.usSupply1 = 2000;
    f.usSupply6 = 10000;
    SetSharePowerValues(&f);
    float floats[7];
    // Seven floats fill bytes 10 to 37, and the status byte follows at 38. The charge comes first;
    // supplies 2000 and 10000 become 1.0 and 5.0, a two-thousandth each.
    std::memcpy(floats, block + 10, sizeof floats);
    EXPECT_FLOAT_EQ(floats[0], 64.0f);
    EXPECT_FLOAT_EQ(floats[1], 1.0f);
    EXPECT_FLOAT_EQ(floats[6], 5.0f);
    EXPECT_EQ(block[38], 0x34);
    DWORD t1 = 0, t2 = 0;
    std::memcpy(&t1, block + 47, 4);
    std::memcpy(&t2, block + 51, 4);
    EXPECT_EQ(t1, 123456u);
    EXPECT_EQ(t2, 123456u);

    // For the old microcontroller the block gets fixed values such as 90.0, 3.3 and 80, not the
    // frame's charge of 1.
    const tagPowerFrame old = Frame(0x0FFF, 1);
    SetSharePowerValues(&old);
    std::memcpy(floats, block + 10, sizeof floats);
    EXPECT_FLOAT_EQ(floats[0], 90.0f);
    EXPECT_FLOAT_EQ(floats[4], 3.3f);
    EXPECT_EQ(block[38], 80);

    block[0] = 2; // shutdown demanded, no reason: only the fatal-error post
    EXPECT_TRUE(CheckSharePowerMessages(&f));
    SetSharePowerState(1);
    EXPECT_EQ(block[0], 1);
    // Set back to 0 so that the 1 found after closing must have been written by
    // FinalClosePowerShare.
    block[0] = 0;
    FinalClosePowerShare(true);
    EXPECT_EQ(block[0], 1);
    EXPECT_FALSE(IsPowerShareMapped());

    ::UnmapViewOfFile(block);
    ::CloseHandle(manager);
}

TEST(PowerShare, MemoryDivisionIsAbsentHere) {
    // The device's system library does not exist here: the division is
    // skipped without a box, where a library that is there but broken or
    // lacks its functions would be reported.
    HMODULE core = ::LoadLibrary(_T("Coredll.dll"));
    ASSERT_EQ(core, nullptr);
    EXPECT_EQ(::GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    q5::test::MessageBoxRecorder boxes;
    SetMemoryDivision(0.5);
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace
