// Text tables of the set-up and the measurement modes, and the two record
// helpers that belong to them.
#include "CanalData.h"
#include "CommonD.h"
#include "DataD.h"
#include "JitterResult.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using Table = LPCTSTR (*)(int);

// One row of the table test. The name is carried beside the function pointer only so that a
// failure can say which table and index it came from.
struct TextCase {
    const char* table;
    Table fn;
    int index;
    const char16_t* expected; // nullptr: the table answers null
};

// Makes a null answer comparable and printable: a u16string must not be built from a null pointer,
// so null becomes the visible text "<null>".
std::u16string Show(LPCTSTR s) { return s == nullptr ? u"<null>" : std::u16string(s); }

// Pins texts letter for letter, padding spaces included. Index -1 has no common answer: the tables
// tried with it here give null, except thWIN_MAIN_HELP_NAME, which falls back to "WinMain" for -1
// as it does for 11 and 12.
TEST(TextTables, ExactTextsByIndex) {
    const TextCase cases[] = {
        {"thTYPE_REG", CCommonD::thTYPE_REG, 1, u"Приём"},
        {"thTYPE_REGS", CCommonD::thTYPE_REGS, 2, u"Транз "},
        {"thTYPE_REGS", CCommonD::thTYPE_REGS, -1, nullptr},
        {"thTR_REG", CCommonD::thTR_REG, 1, u"     "},
        {"thTR_REG", CCommonD::thTR_REG, -1, nullptr},
        {"thTYPY_CYCLE_STR", CCommonD::thTYPY_CYCLE_STR, 4, u"ИКМ30С"},
        {"thTYPE_LCODE", CCommonD::thTYPE_LCODE, 1, u"AMI"},
        {"thPLUGS", CCommonD::thPLUGS, 1, u"Высок."},
        {"thPLUG", CCommonD::thPLUG, 0, u"Согласованно"},
        {"thPLUGB", CCommonD::thPLUGB, 1, u"Высокоомно"},
        {"thSEND_ERRORS", CCommonD::thSEND_ERRORS, 5, u"E-bit"},
        {"thSEND_ERRORS_TEXT", CCommonD::thSEND_ERRORS_TEXT, 3, u"MFAS"},
        {"thSEND_ERRORS_TEXT", CCommonD::thSEND_ERRORS_TEXT, -1, nullptr},
        {"thSTR_TIME_DEFERR", CCommonD::thSTR_TIME_DEFERR, 1, u" 10с"},
        {"thSTR_TIME_DEFERR", CCommonD::thSTR_TIME_DEFERR, 0, u"Непрер."},
        {"thE1_strDEFFECTS", CCommonD::thE1_strDEFFECTS, 9, u"UNFR 01"},
        {"thSE_strSendErrorsON", CCommonD::thSE_strSendErrorsON, 2, u"Ручной"},
        {"thAllSiglalType", CCommonD::thAllSiglalType, 6, u"МЧС"},
        {"thJAM_TYPE", CCommonD::thJAM_TYPE, 5, u"Выключен"},
        {"thSLIP_TYPE", CCommonD::thSLIP_TYPE, 0, u"Относительно SYNC"},
        {"thE1strVIEWCICLE_", CCommonD::thE1strVIEWCICLE_, 2, u"КИ16"},
        {"thAllRegBg", CDataD::thAllRegBg, 3, u"Измерение ошибок экспл."},
        {"thAllRegBg", CDataD::thAllRegBg, 10, u"Анализ кабеля: Рефлектометр"},
        {"thAllRegBg", CDataD::thAllRegBg, -1, nullptr},
        {"thWIN_MAIN_HELP_NAME", CDataD::thWIN_MAIN_HELP_NAME, 10, u"RegMetA_R"},
        {"thWIN_MAIN_HELP_NAME", CDataD::thWIN_MAIN_HELP_NAME, 11, u"WinMain"},
        {"thWIN_MAIN_HELP_NAME", CDataD::thWIN_MAIN_HELP_NAME, 12, u"WinMain"},
        {"thWIN_MAIN_HELP_NAME", CDataD::thWIN_MAIN_HELP_NAME, -1, u"WinMain"},
        {"thALL_MP_TYPE", CDataD::thALL_MP_TYPE, 0, u"2^7 \u20131."},
        {"thALL_MP_TYPE", CDataD::thALL_MP_TYPE, 4, u"2^20 \u20131."},
        {"thALL_MP_TYPE", CDataD::thALL_MP_TYPE, 5, u"55h Модиф"},
        {"thALL_CANALS_VERS", CDataD::thALL_CANALS_VERS, 0, u"Канал A"},  // Latin A
        {"thALL_CANALS_VERS", CDataD::thALL_CANALS_VERS, 1, u"Канал \u0412"}, // Cyrillic Ve
        {"thALL_CANALS_VERS", CDataD::thALL_CANALS_VERS, 3, u"Канал A,B"},
        {"thALL_CANALS_VERS", CDataD::thALL_CANALS_VERS, -1, nullptr},
        {"thALL_RC_AMP", CDataD::thALL_RC_AMP, 0, u" +0дБ"},
        {"thALL_TR_SINC", CDataD::thALL_TR_SINC, 3, u"Rx B"},
        {"thSTR_SiSa", CDataD::thSTR_SiSa, 0, u" FAS Si "},
        {"thSTR_SiSa", CDataD::thSTR_SiSa, 6, u"   Sa8  "},
        {"thGaugeHelp", CDataD::thGaugeHelp, 42, u"MaskEdit"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "(" + std::to_string(c.index) + ")");
        // Both sides go through Show so that the characters are compared. Comparing the raw
        // pointers would only compare addresses.
        EXPECT_EQ(Show(c.fn(c.index)), Show(c.expected));
    }
}

// These three tables answer an empty text, not null, on both sides of their range, so a caller can
// use the result without a null check.
TEST(TextTables, IndexesOutsideATableGiveAnEmptyText) {
    // Set-up records come from session files and may hold any value.
    for (Table fn : {CCommonD::thTYPY_CYCLE_STR, CCommonD::thE1_strDEFFECTS, CDataD::thALL_RC_AMP}) {
        // ASSERT, not EXPECT: a null here has to stop the test before the next line builds a
        // string from it.
        ASSERT_NE(fn(1000), nullptr);
        EXPECT_EQ(std::u16string(fn(1000)), u"");
        EXPECT_EQ(std::u16string(fn(-7)), u"");
    }
    // Index 8 is the first one past the eight values checked in CompanionNumbers. It gives 0, the
    // same number as index 0.
    EXPECT_EQ(CCommonD::usTIME_DEFERR(8), 0);
}

// Numbers that go with the text tables by index. A change in the order of a text table has to be
// made here too.
TEST(TextTables, CompanionNumbers) {
    // Milliseconds in the order of thSTR_TIME_DEFERR: index 1 is the text " 10с" and 10000 here,
    // index 0 is "Непрер." and 0.
    const WORD ms[] = {0, 10000, 5000, 2000, 1000, 500, 200, 100};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(CCommonD::usTIME_DEFERR(i), ms[i]) << i;
    // Each error kind has its own bit, so kind 5 gives 1 << 5 = 32.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(CCommonD::SE_usSendErrorsAll(i), 1 << i) << i;

    // The last two are a day, 24 * 60 = 1440, and seven days, 7 * 1440 = 10080.
    const int minutes[] = {15, 60, 120, 1440, 10080};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(CDataD::Get92MntDurationOp(i), minutes[i]);
        EXPECT_EQ(CDataD::Get92MntDuration(1, i), minutes[i]);
        // With a first argument of 0 the index has no effect and the longest duration, 10080,
        // comes back.
        EXPECT_EQ(CDataD::Get92MntDuration(0, i), 10080);
    }
    EXPECT_EQ(CDataD::Get92MntDuration(1, -1), 0);
}

TEST(TextTables, LinkStatusTexts) {
    const std::pair<DWORD, const char16_t*> cases[] = {
        {0, u" OK"},
        {12, u" FT_EEPROM_WRITE_FAILED"},
        {18, u" OTHER_ERROR"},
        {19, u" FM_NOT_FOUND"},
        {23, u" LOW POWER"},
        {28, u" DEVICE_TEST END"},
        {29, u"FTDI ??"},
        {0xFFFFFFFF, u"FTDI ??"},
    };
    for (const auto& [code, expected] : cases) {
        // Starting from "old" shows that the call replaces the string: an append or an untouched
        // output would fail the comparison.
        CString out(u"old");
        CDataD::FTDIGetErrorTextStr(code, out);
        EXPECT_EQ(std::u16string(static_cast<LPCTSTR>(out)), expected) << code;
    }
}

TEST(CanalDataToOut, ResolvesTheClockSourceAndClearsThePortWord) {
    // Because 7 is odd, i * 7 + 1 gives 148 different byte values, so a byte copied from the wrong
    // offset is noticed. Bytes 4 and 5 become 29 and 36, both non-zero, which makes the clearing
    // visible.
    BYTE in[148];
    for (int i = 0; i < 148; ++i)
        in[i] = static_cast<BYTE>(i * 7 + 1);
    const auto* canal = reinterpret_cast<const tagCanalData*>(in);

    struct Case {
        BYTE clock, variant;
        bool clear;
        BYTE out14, out4;
    } cases[] = {
        {2, 4, false, 2, in[4]}, // an external source wins
        {0, 4, false, 4, in[4]}, // internal: the variant
        {0, 0, true, 0, 0},      // cleared port word
    };
    for (const Case& c : cases) {
        in[14] = c.clock;
        in[15] = c.variant;
        tagCanalDataOut out;
        // The output is filled with a non-zero value first, so the zeros expected below must have
        // been written by the helper.
        std::memset(&out, 0xEE, sizeof out);
        CCommonD::CanalDataToOut(canal, &out, c.clear);
        EXPECT_EQ(out.bytes[14], c.out14);
        // Zero in all three cases: the variant is either moved into byte 14 or dropped, and is not
        // passed on in its own place.
        EXPECT_EQ(out.bytes[15], 0);
        EXPECT_EQ(out.bytes[4], c.out4);
        EXPECT_EQ(out.bytes[5], c.clear ? 0 : in[5]);
        // Everything else is copied as it is.
        for (int i = 0; i < 148; ++i) {
            if (i != 4 && i != 5 && i != 14 && i != 15) {
                ASSERT_EQ(out.bytes[i], in[i]) << i;
            }
        }
    }
}

// The counts determine the layout: a 96-byte head, two arrays of 364 * 8 = 2912 bytes at 96 and
// 3008, then 32768 * 2 = 65536 bytes at 5920, which ends at 71456.
TEST(JitterRecord, OffsetsAndSize) {
    auto record = std::make_unique<tagJitterResult>();
    std::memset(record.get(), 0, sizeof(tagJitterResult));
    record->iSamples = 32768;
    record->iPoints = 364;
    auto* raw = reinterpret_cast<BYTE*>(record.get());
    // Both arguments are the same record: the counts are read from it and the offsets are written
    // back into it, at byte 64.
    EXPECT_EQ(CDataD::SetJitterResultOfffsets(raw, record.get()), 71456);

    // The address words hold the arrays' offsets, in their order.
    DWORD words[3];
    std::memcpy(words, raw + 64, sizeof words);
    EXPECT_EQ(words[0], 5920u);
    EXPECT_EQ(words[1], 96u);
    EXPECT_EQ(words[2], 3008u);

    // Without samples and points only the 96-byte head is left.
    record->iSamples = 0;
    record->iPoints = 0;
    EXPECT_EQ(CDataD::SetJitterResultOfffsets(raw, record.get()), 96);
}

} // namespace
