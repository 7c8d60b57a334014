#include "globals_host.h"

#include "E1FandS.h"
#include "ErrorsTank.h"
#include "MemoFile.h"

#include <platform/clock.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Globals, NewObjectHasItsDefaults) {
    GlobalsHost h;
    CGlobals& g = h.g;
    EXPECT_EQ(g.m_Mode, 1);
    EXPECT_EQ(g.m_pModeOwner, &g);
    EXPECT_EQ(g.m_LineWidth, 1);
    EXPECT_EQ(g.m_BackColors[0], 0x600000u);
    EXPECT_EQ(g.m_BackColors[1], 0xC0FFFFu);
    EXPECT_EQ(g.m_PaletteA[8], 0xFF00FFu);
    EXPECT_EQ(g.m_PaletteB[8], 0x0050C0u);
    EXPECT_EQ(g.m_PaletteC[4], 0x507F50u);
    EXPECT_EQ(g.m_PaletteD[4], 0xE8E8CCu);
    EXPECT_DOUBLE_EQ(g.m_ADCScale, 0.003);
    EXPECT_DOUBLE_EQ(g.m_DistortionCoef, 0.001168);
    EXPECT_EQ(g.m_PhotoSec, -1);
    EXPECT_EQ(g.m_ProductVersion, 1);
    EXPECT_EQ(g.m_IntervalKind, 1);
    EXPECT_EQ(g.GetFirstInterval(), -1);
    EXPECT_EQ(g.GetSysTimeStart(), &h.liveStart);
    ASSERT_NE(g.m_pErrorsTank[0], nullptr);
    ASSERT_NE(g.m_pErrorsTank[1], nullptr);
    ASSERT_NE(g.m_pFFT, nullptr);
    EXPECT_EQ(g.m_pStopFrame, nullptr);
    ASSERT_NE(g.m_pPulseFile, nullptr);
    EXPECT_EQ(g.m_pPulseFile->GetRecordLengthSt(), 4876);
    EXPECT_EQ(g.m_pJitterFile->GetRecordLengthSt(), 71456);
    EXPECT_EQ(g.m_pPulseFile->GetHeaderWords(), 1);
    EXPECT_EQ(g.m_pJitterFile->m_pMode, &g.m_Mode);
    for (BYTE* block : g.m_pHostBlocks)
        EXPECT_NE(block, nullptr);
}

TEST(Globals, StoredOwnerAnswersTheStoredStartAndInterval) {
    GlobalsHost h;
    h.g.m_FirstInterval = 7;
    struct Case {
        BYTE mode;
        int interval;
        bool storedStart;
    };
    const Case cases[] = {{1, 7, false}, {4, 7, true}, {12, 7, true}, {8, 0, false}, {0, 0, false}};
    for (const Case& c : cases) {
        h.g.m_Mode = c.mode;
        EXPECT_EQ(h.g.GetFirstInterval(), c.interval) << int(c.mode);
        EXPECT_EQ(h.g.GetSysTimeStart(), c.storedStart ? &h.storedStart : &h.liveStart) << int(c.mode);
    }
}

TEST(Globals, RegistrationKindTests) {
    GlobalsHost h;
    using Test = bool (CGlobals::*)() const;
    struct Row {
        const char* name;
        Test test;
        std::initializer_list<int> kinds;
    };
    const Row rows[] = {
        {"Setting", &CGlobals::IsRegSetting, {0}},
        {"Delay", &CGlobals::IsRegDelay, {1}},
        {"ImitDelay", &CGlobals::IsRegImitDelay, {2}},
        {"BothDelay", &CGlobals::IsRegBothDelay, {1, 2}},
        {"StatOrImitDelay", &CGlobals::IsRegStatOrImitDelay, {2, 3}},
        {"Stat", &CGlobals::IsRegStat, {3}},
        {"JT", &CGlobals::IsRegJT, {4, 5}},
        {"MTJ", &CGlobals::IsRegMTJ, {4}},
        {"JTF", &CGlobals::IsRegJTF, {5}},
        {"Analog", &CGlobals::IsRegAnalog, {6, 7, 8, 9, 10}},
        {"A_N", &CGlobals::IsRegA_N, {6}},
        {"A_E", &CGlobals::IsRegA_E, {7}},
        {"A_NE", &CGlobals::IsRegA_NE, {6, 7}},
        {"A_D", &CGlobals::IsRegA_D, {8}},
        {"A_F", &CGlobals::IsRegA_F, {9}},
        {"A_R", &CGlobals::IsRegA_R, {10}},
        {"A_FR", &CGlobals::IsRegA_FR, {9, 10}},
        {"AnalogExcE", &CGlobals::IsRegAnalogExcE, {6, 8, 9, 10}},
        {"Imit", &CGlobals::IsRegImit, {11}},
    };
    for (int k = 0; k <= 12; ++k) {
        h.Kind(BYTE(k));
        for (const Row& r : rows) {
            bool want = false;
            for (int x : r.kinds)
                want = want || x == k;
            EXPECT_EQ((h.g.*r.test)(), want) << r.name << " K=" << k;
        }
    }
}

TEST(Globals, GeneralSetupTakesColoursAndLineWidth) {
    GlobalsHost h;
    GeneralReg in{};
    in.bRegKind = 3;
    in.bColorA_Dark = 7;  // byte 2: palette A entry 7, the record's own colour
    in.bColorA_Light = 1; // byte 3: palette B entry 1
    in.bColorB_Dark = 8;  // byte 4: palette A entry 8
    in.bColorB_Light = 7; // byte 5: palette B entry 7
    in.bBkDark = 4;       // byte 6: palette C's user colour
    in.bBkLight = 2;      // byte 7: palette D entry 2
    in.bDensity = 0;
    const DWORD users[6] = {0x010203, 0x040506, 0x0A0B0C, 0x0D0E0F, 0x111213, 0x141516};
    std::memcpy(reinterpret_cast<BYTE*>(&in) + 16, users, sizeof users);
    h.g.SetGeneralSetupData(&in);
    EXPECT_EQ(h.reg.bRegKind, 3);
    EXPECT_EQ(h.g.m_LineWidth, 1);
    EXPECT_EQ(h.g.m_Colors.crA1, 0x0A0B0Cu);
    EXPECT_EQ(h.g.m_Colors.crA2, 0x0D0E0Fu);
    EXPECT_EQ(h.g.m_Colors.crB1, 0x0000FFu);
    EXPECT_EQ(h.g.m_Colors.crB2, 0x111213u);
    EXPECT_EQ(h.g.m_BackColors[0], 0x010203u);
    EXPECT_EQ(h.g.m_BackColors[1], 0xC0C0C0u);
    EXPECT_EQ(h.g.m_PaletteB[8], 0x141516u);

    in.bDensity = 2;
    in.bColorA_Dark = 200; // a damaged record never reads outside a palette
    h.g.SetGeneralSetupData(&in);
    EXPECT_EQ(h.g.m_LineWidth, 3);
    EXPECT_EQ(h.g.m_Colors.crA1, h.g.m_PaletteA[0]);
}

TEST(Globals, VersionsGiveTheSoftwareMark) {
    GlobalsHost h;
    h.g.GetCurrentVersion();
    EXPECT_EQ(h.g.m_FileVersionText, CString(u"05"));
    EXPECT_EQ(h.g.m_ProductVersionText, CString(u"05"));
    EXPECT_EQ(h.g.m_FileVersion, 1000000005);
    EXPECT_EQ(h.g.m_ProductVersion, 1000000005);
    EXPECT_EQ(h.g.GetVersByte(), 0x55);
}

TEST(Globals, StorageEstimate) {
    GlobalsHost h;
    const int perHourKB = int(CE1FandS::E1GetSizePerHour(0, true) / 1024.0);
    struct Case {
        bool a, b;
        int minutes;
        int kb;
    };
    const Case cases[] = {
        {true, true, 0, 2 * 24 + 1000},
        {true, false, 0, 24 + 1000},
        {false, false, 0, 1000},
        {true, true, 120, 2 * (perHourKB * 2) + 1000},
    };
    for (const Case& c : cases) {
        h.PortsOn(c.a, c.b);
        h.host.iPlannedMinutes = c.minutes;
        EXPECT_NEAR(h.g.StorageNeededKB(), c.kb, 2) << c.minutes;
    }
    h.PortsOn(true, true);
    h.host.iPlannedMinutes = 0;
    EXPECT_EQ(h.g.StorageNeededKB(), 1048);

    // A card that is not there: the user is told, the answer is 1.
    std::memcpy(h.host.szCard, u"\\NO_CARD", sizeof u"\\NO_CARD");
    const std::size_t before = h.boxes.Count();
    EXPECT_EQ(h.g.CheckStorageMemory(), 1);
    EXPECT_EQ(h.boxes.Count(), before + 1);
    h.roots.CreateCard();
    std::memcpy(h.host.szCard, u"\\SD_CARD", sizeof u"\\SD_CARD");
    EXPECT_EQ(h.g.CheckStorageMemory(), 0);
}

TEST(Globals, CurrentTimeOfARecordingIsItsStartPlusItsSeconds) {
    q5::ScopedManualClock clock;
    GlobalsHost h;
    SYSTEMTIME now{};
    h.g.GetCurrentSysTime(now);
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    EXPECT_EQ(std::memcmp(&now, &local, sizeof now), 0);

    h.liveStart = SYSTEMTIME{2026, 3, 0, 28, 23, 59, 30, 0};
    h.g.m_Recording = 2;
    h.g.m_LiveSec = 3600 + 45;
    h.g.GetCurrentSysTime(now);
    EXPECT_EQ(now.wDay, 29);
    EXPECT_EQ(now.wHour, 1);
    EXPECT_EQ(now.wMinute, 0);
    EXPECT_EQ(now.wSecond, 15);
}

TEST(Globals, SignalTypeQueries) {
    GlobalsHost h;
    h.source.m_TwoCanalData.snd.cSignal = 6;
    EXPECT_TRUE(h.g.IsSignalTypeP862());
    EXPECT_EQ(h.g.GetSignalType(-1), 6);
    EXPECT_EQ(h.g.GetSignalType(0), 6);
    EXPECT_EQ(h.g.GetSignalType(3), -1);
    h.source.m_TwoCanalData.snd.cSignal = 2;
    EXPECT_FALSE(h.g.IsSignalTypeP862());

    h.source.m_TwoCanalData.snd.sRcCanal = 2;
    h.source.m_TwoCanalData.snd.sRcTS = 17;
    BYTE channel = 9;
    WORD slot = 9;
    char type = 0;
    h.g.GetCanalNumberAndTS(channel, slot, &type);
    EXPECT_EQ(channel, 1);
    EXPECT_EQ(slot, 17);
    EXPECT_EQ(type, 2);
}

TEST(Globals, RestartErrorsTankClearsBothTanks) {
    GlobalsHost h;
    h.Kind(1);
    tagErrorsFrame f{};
    f.uBits = 2048000;
    f.usDefects1 = 1;
    h.g.m_pErrorsTank[0]->AddErrorsFrame(&f);
    h.g.m_pErrorsTank[1]->AddErrorsFrame(&f);
    h.g.RestartErrorsTank();
    EXPECT_TRUE(h.g.m_pErrorsTank[0]->DataNotExists());
    EXPECT_TRUE(h.g.m_pErrorsTank[1]->DataNotExists());
}

} // namespace
