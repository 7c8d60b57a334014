/*
 * Checks the central state object through the host fixture, which supplies the records it points
 * to. Tests set the mode, the registration kind, the ports or the source's fields directly and
 * then compare what the object's queries answer. Others pass in a settings record or error frames
 * and look at the state left behind. The plain accessors of the session settings record are
 * checked without the object. Fixtures are built inside the tests, so no state of the object is
 * carried from one test to the next.
 */
#include "globals_host.h"

#include "E1FandS.h"
#include "ErrorsTank.h"
#include "MemoFile.h"

#include <platform/clock.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The values a new object has before any settings record is applied.
TEST(Globals, NewObjectHasItsDefaults) {
    GlobalsHost h;
    CGlobals& g = h.g;
    EXPECT_EQ(g.m_Mode, 1);
    // A new object is the owner of its own mode.
    EXPECT_EQ(g.m_pModeOwner, &g);
    EXPECT_EQ(g.m_LineWidth, 1);
    // Colours are stored as 0x00BBGGRR, so 0x600000 is a dark blue and 0xC0FFFF a light yellow.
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
    // The object doesn't create a stop frame itself; one has to be assigned from outside, whereas
    // the tanks, the FFT and the record files are there at once.
    EXPECT_EQ(g.m_pStopFrame, nullptr);
    ASSERT_NE(g.m_pPulseFile, nullptr);
    EXPECT_EQ(g.m_pPulseFile->GetRecordLengthSt(), 4876);
    EXPECT_EQ(g.m_pJitterFile->GetRecordLengthSt(), 71456);
    EXPECT_EQ(g.m_pPulseFile->GetHeaderWords(), 1);
    // The file points at the object's mode instead of holding a copy, so it sees later changes of
    // m_Mode.
    EXPECT_EQ(g.m_pJitterFile->m_pMode, &g.m_Mode);
    for (BYTE* block : g.m_pHostBlocks)
        EXPECT_NE(block, nullptr);
}

// Modes 1, 4 and 12 give the interval that was set, the others 0. The stored start goes with the
// modes that contain 4: 12 is 8 + 4 and has it, 8 alone does not.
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

// Tries each test against each kind, so a test that accepts a kind too many fails just like one
// that misses its own. The combined tests must agree with the single ones: BothDelay is Delay or
// ImitDelay, and AnalogExcE is Analog without kind 7.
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
    // The loop goes one past the highest kind in the table: at 12 all the tests must answer false.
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

// Applying a settings record: the current colours come from the four
// tables by the record's index bytes, entries 7, 8 (results) and 4
// (backgrounds) being the record's own colours; an index byte outside its
// table (a foreign or damaged record) takes its default, 0 for A and the
// backgrounds, 1 for B; a density above 2 draws with width 1.
TEST(Globals, GeneralSetupTakesColoursAndLineWidth) {
    const DWORD own[6] = {0x010203, 0x040506, 0x0A0B0C, 0x0D0E0F, 0x111213, 0x141516};
    // The order in which the record stores its own colours, one DWORD each from byte 16 on. It
    // differs from the order of the index bytes, so the tables below pick by name.
    enum { BkDark, BkLight, ADark, BDark, ALight, BLight };
    struct Case {
        const char* name;
        BYTE aDark, aLight, bDark, bLight, bkDark, bkLight, density;
        // The letters change meaning here. In the index bytes A and B are the two results; in
        // these colours they are the dark and the light table. So crA1 and crA2 come from
        // bColorA_Dark and bColorB_Dark, while crB1 and crB2 come from bColorA_Light and
        // bColorB_Light.
        COLORREF crA1, crA2, crB1, crB2, back0, back1;
        int width;
    };
    // Tables of the defaults: dark results, light results, dark and light backgrounds.
    const COLORREF A[9] = {0xFFFF00, 0xFF00FF, 0xC0C0C0, 0xC0FFFF, 0x0000FF, 0x00FF00, 0xFFC0C0, own[ADark], own[BDark]};
    const COLORREF B[9] = {0xFF0000, 0x0000FF, 0x800000, 0x0000BF, 0x800080, 0x808000, 0x000080, own[ALight], own[BLight]};
    const COLORREF C[5] = {0x000000, 0x600000, 0x006060, 0x000060, own[BkDark]};
    const COLORREF D[5] = {0xFFFFFF, 0xC0FFC0, 0xC0C0C0, 0xFFFF80, own[BkLight]};
    // In the third row the bytes 3, 1, 5, 6 give A[3], A[5], B[1] and B[6]. The width is the
    // density plus one, so 0, 1 and 2 give 1, 2 and 3, and a density of 3 falls back to 1. In the
    // last row 9 is the first index past the result tables and 5 the first past the backgrounds.
    const Case cases[] = {
        {"defaults", 0, 0, 1, 1, 0, 0, 0, A[0], A[1], B[0], B[1], C[0], D[0], 1},
        {"own colours", 7, 8, 8, 7, 4, 4, 2, A[7], A[8], B[8], B[7], C[4], D[4], 3},
        {"table entries", 3, 1, 5, 6, 2, 3, 1, A[3], A[5], B[1], B[6], C[2], D[3], 2},
        {"bad indexes", 9, 200, 9, 255, 5, 99, 3, A[0], A[1], B[0], B[1], C[0], D[0], 1},
    };
    for (const Case& c : cases) {
        // A new object for each case, since applying a record changes the tables as well as the
        // current colours.
        GlobalsHost h;
        GeneralReg in{};
        in.bRegKind = 3;
        in.bColorA_Dark = c.aDark;
        in.bColorA_Light = c.aLight;
        in.bColorB_Dark = c.bDark;
        in.bColorB_Light = c.bLight;
        in.bBkDark = c.bkDark;
        in.bBkLight = c.bkLight;
        in.bDensity = c.density;
        std::memcpy(reinterpret_cast<BYTE*>(&in) + 16, own, sizeof own);
        const GeneralReg before = in;
        h.g.SetGeneralSetupData(&in);
        // The record is also copied into the one the object points to, which here belongs to the
        // host.
        EXPECT_EQ(h.reg.bRegKind, 3) << c.name;
        EXPECT_EQ(h.g.m_LineWidth, c.width) << c.name;
        EXPECT_EQ(h.g.m_Colors.crA1, c.crA1) << c.name;
        EXPECT_EQ(h.g.m_Colors.crA2, c.crA2) << c.name;
        EXPECT_EQ(h.g.m_Colors.crB1, c.crB1) << c.name;
        EXPECT_EQ(h.g.m_Colors.crB2, c.crB2) << c.name;
        EXPECT_EQ(h.g.m_BackColors[0], c.back0) << c.name;
        EXPECT_EQ(h.g.m_BackColors[1], c.back1) << c.name;
        // The whole tables are compared: the record's own colours are entered even when no index
        // selects them, and the fixed entries stay as they were.
        EXPECT_EQ(std::memcmp(h.g.m_PaletteA, A, sizeof A), 0) << c.name;
        EXPECT_EQ(std::memcmp(h.g.m_PaletteB, B, sizeof B), 0) << c.name;
        EXPECT_EQ(std::memcmp(h.g.m_PaletteC, C, sizeof C), 0) << c.name;
        EXPECT_EQ(std::memcmp(h.g.m_PaletteD, D, sizeof D), 0) << c.name;
        EXPECT_EQ(std::memcmp(&in, &before, sizeof in), 0) << c.name; // the record is not rewritten
    }
}

TEST(Globals, SessionSettingsRecordFields) {
    tagGeneralData d{};
    // A full 32-character card name has no terminator: at most 32 are read.
    for (int i = 0; i < GD_CARD_CHARS; ++i)
        d.szCard[i] = u'C';
    // A mark outside the card name, to show that storing a name that is too long doesn't reach
    // this field.
    d.szViewPath[0] = u'X';
    EXPECT_EQ(GetGeneralDataCard(d), CString(std::u16string(32, u'C').c_str()));
    // A longer name is stored as 31 characters and a terminator.
    SetGeneralDataCard(d, CString(std::u16string(40, u'N').c_str()));
    EXPECT_EQ(GetGeneralDataCard(d), CString(std::u16string(31, u'N').c_str()));
    EXPECT_EQ(d.szCard[31], 0);
    EXPECT_EQ(d.szViewPath[0], u'X');
    // A shorter name replaces a longer one, and nothing of the longer one may be read after it.
    SetGeneralDataCard(d, CString(u"\\SD_CARD"));
    EXPECT_EQ(GetGeneralDataCard(d), CString(u"\\SD_CARD"));
    // The duration is kept within 45 days, whatever the record holds.
    struct Minutes {
        std::int32_t stored;
        std::uint32_t used;
    };
    // 45 days are 45 * 24 * 60 = 64800 minutes. The value 64801 is cut to that, and so is -1,
    // which becomes 4294967295 as an unsigned number and so lies above the limit instead of
    // turning into 0.
    for (const Minutes& m : {Minutes{0, 0}, Minutes{64800, 64800}, Minutes{64801, 64800}, Minutes{-1, 64800}})
        EXPECT_EQ((d.iPlannedMinutes = m.stored, GeneralDataMinutes(d)), m.used) << m.stored;
    // The frame-view word: port, view, display base.
    d.usCycleCanal = 2;
    d.bCycleView = 1;
    d.bCycleBase = 1;
    // The port takes the low 16 bits, the view the next byte and the base the top byte: 2, 1 and 1
    // give 0x01010002.
    EXPECT_EQ(GeneralDataCycleWord(d), 0x01010002u);
    BYTE raw[400];
    std::memcpy(raw, &d, sizeof raw);
    // Fixes the byte layout: the port's low byte is at offset 348 and the view at 350. Moving a
    // field in the record would break this.
    EXPECT_EQ(raw[348], 2);
    EXPECT_EQ(raw[350], 1);
}

TEST(Globals, VersionsGiveTheSoftwareMark) {
    GlobalsHost h;
    // A new object starts with product version 1, so the versions have to be read before the
    // texts, the numbers and the mark are checked.
    h.g.GetCurrentVersion();
    EXPECT_EQ(h.g.m_FileVersionText, CString(u"05"));
    EXPECT_EQ(h.g.m_ProductVersionText, CString(u"05"));
    EXPECT_EQ(h.g.m_FileVersion, 1000000005);
    EXPECT_EQ(h.g.m_ProductVersion, 1000000005);
    EXPECT_EQ(h.g.GetVersByte(), 0x55);
}

TEST(Globals, StorageEstimate) {
    GlobalsHost h;
    // Converts the size for one port and one hour to whole KB by cutting off the fraction.
    const int perHourKB = int(CE1FandS::E1GetSizePerHour(0, true) / 1024.0);
    struct Case {
        bool a, b;
        int minutes;
        int kb;
    };
    // The estimate is 1000 KB plus a share for each port that is on. With no planned duration the
    // share is 24 KB, so two ports need 1048; with 120 minutes it is two hours of data, and the 24
    // KB no longer appear.
    const Case cases[] = {
        {true, true, 0, 2 * 24 + 1000},
        {true, false, 0, 24 + 1000},
        {false, false, 0, 1000},
        {true, true, 120, 2 * (perHourKB * 2) + 1000},
    };
    for (const Case& c : cases) {
        h.PortsOn(c.a, c.b);
        h.host.iPlannedMinutes = c.minutes;
        // The expected value is built from a figure already cut to whole KB, so a small difference
        // is allowed.
        EXPECT_NEAR(h.g.StorageNeededKB(), c.kb, 2) << c.minutes;
    }
    h.PortsOn(true, true);
    h.host.iPlannedMinutes = 0;
    EXPECT_EQ(h.g.StorageNeededKB(), 1048);

    // A card that is not there: the user is told, the answer is 1.
    std::memcpy(h.host.szCard, u"\\NO_CARD", sizeof u"\\NO_CARD");
    // Counted first, so that the check asks for exactly one box from this call, whatever was
    // recorded before.
    const std::size_t before = h.boxes.Count();
    EXPECT_EQ(h.g.CheckStorageMemory(), 1);
    EXPECT_EQ(h.boxes.Count(), before + 1);
    // The folder must exist before the second check; the answer 0 then means the card was found
    // and has enough room.
    h.roots.CreateCard();
    std::memcpy(h.host.szCard, u"\\SD_CARD", sizeof u"\\SD_CARD");
    EXPECT_EQ(h.g.CheckStorageMemory(), 0);
}

TEST(Globals, CurrentTimeOfARecordingIsItsStartPlusItsSeconds) {
    // The clock stands still, so the object's reading and the one taken just after it can be
    // compared byte for byte, milliseconds included.
    q5::ScopedManualClock clock;
    GlobalsHost h;
    SYSTEMTIME now{};
    h.g.GetCurrentSysTime(now);
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    EXPECT_EQ(std::memcmp(&now, &local, sizeof now), 0);

    // The count of 3645 seconds is 1:00:45. Added to 23:59:30 it passes midnight and gives
    // 01:00:15 on the 29th, so the day has to be carried over too.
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
    // Both -1 and 0 are answered with the source's signal type; 3 is outside the range and gives
    // -1.
    EXPECT_EQ(h.g.GetSignalType(-1), 6);
    EXPECT_EQ(h.g.GetSignalType(0), 6);
    EXPECT_EQ(h.g.GetSignalType(3), -1);
    h.source.m_TwoCanalData.snd.cSignal = 2;
    EXPECT_FALSE(h.g.IsSignalTypeP862());

    h.source.m_TwoCanalData.snd.sRcCanal = 2;
    h.source.m_TwoCanalData.snd.sRcTS = 17;
    // Start values that differ from the expected results, so an output left unset is noticed.
    BYTE channel = 9;
    WORD slot = 9;
    char type = 0;
    h.g.GetCanalNumberAndTS(channel, slot, &type);
    // The port is returned counted from zero, so 2 becomes 1, while the time slot is passed on
    // unchanged.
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
    // A missing tank is passed over; the other one is still cleared.
    for (int missing = 0; missing < 2; ++missing) {
        // The pointer is kept and put back at the end of the round. The second round uses tank 0
        // as the other tank, and it would be null there if the first round had not restored it.
        CErrorsTank* kept = h.g.m_pErrorsTank[missing];
        h.g.m_pErrorsTank[missing] = nullptr;
        CErrorsTank* other = h.g.m_pErrorsTank[1 - missing];
        other->AddErrorsFrame(&f);
        h.g.RestartErrorsTank();
        EXPECT_TRUE(other->DataNotExists()) << missing;
        h.g.m_pErrorsTank[missing] = kept;
    }
}

} // namespace
