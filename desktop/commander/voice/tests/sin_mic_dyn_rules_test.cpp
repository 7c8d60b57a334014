// The rules of the desktop voice-channel window as tables: the port flags
// for each channel usage, the level combos, the result lines, the P.862
// lines of stored records (damaged ones included), the CAS texts and what
// shows for each signal kind.
#include "SinMicDynRules.h"
#include "VoiceTestText.h"

#include "PM_pesq.h"
#include "SpectrC.h"

#include <platform/codepage.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using voice_test::U8;

// Builds the slice of a port's set-up that the derivation cases vary; the remaining fields are
// zero. In the cases below role 0 is a terminal, 1 a receiver and 2 a transit port; structure 0 is
// unframed, 1 and 2 reserve slot 0 alone, 3 and 4 are PCM30 and reserve slots 0 and 16.
tagCanalData Port(WORD role, WORD structure, std::uint32_t patternSlots = 0) {
    tagCanalData cd{};
    cd.usON = 1;
    cd.usMode = role;
    cd.usCycleStr = structure;
    cd.uMPTrTS = patternSlots;
    return cd;
}

// The mask bit of time slot n, for n from 0 to 31. The shift is done on an unsigned value, so slot
// 31 is as well defined as the others.
constexpr std::uint32_t B(int n) { return std::uint32_t(1) << n; }

// The expected flags of one port, filled by position in the table, so the field order must stay in
// step with the rows.
struct PortExpect {
    bool carries, transmits, cas;
    std::uint32_t takenTr, takenRc;
};

// One channel usage with both ports' own set-ups and what must come out for each port. The usage
// is wider than a byte here and is narrowed only at the call.
struct SetupCase {
    const char* name;
    int usage;
    tagCanalData a, b;
    PortExpect pa, pb;
    bool canTransmit;
};

// Runs both ports through every usage, including the port that is not in use. Such a port carries
// no time slots, but its taken cells and its transmit flag still follow its own set-up: under
// usage 1 port A is expected to transmit and to have slot 0 taken. The pattern's slots enter the
// transmit mask only, so slots 5 and 6 give 0x10061 for transmit and 0x10001 for receive.
TEST(SinMicDynRules, SetupDerivationForEachChannelUsage) {
    const PortExpect none{false, false, false, 0, 0};
    const SetupCase cases[] = {
        // A: PCM30 with CRC-4, terminal, pattern in slots 5 and 6; B: a receiving PCM30 port not in use.
        {"usage 0", 0, Port(0, 4, B(5) | B(6)), Port(1, 3),
         {true, true, true, B(0) | B(16) | B(5) | B(6), B(0) | B(16)}, {false, false, false, B(0) | B(16), B(0) | B(16)},
         true},
        // B: PCM31 transit; A framed but not in use.
        {"usage 1", 1, Port(0, 2), Port(2, 1),
         {false, true, false, B(0), B(0)}, {true, true, false, B(0), B(0)}, true},
        // Both ports on A's set-up: B's own (unframed, receive) does not count.
        {"usage 2", 2, Port(2, 3, B(9)), Port(1, 0),
         {true, true, true, B(0) | B(16) | B(9), B(0) | B(16)}, {true, true, true, B(0) | B(16) | B(9), B(0) | B(16)},
         true},
        // Each its own: A unframed, B a receiving PCM30 port (no CAS: receive only).
        {"usage 3", 3, Port(0, 0), Port(1, 4),
         {false, true, false, 0, 0}, {true, false, false, B(0) | B(16), B(0) | B(16)}, false},
        {"no set-up", 255, Port(0, 4), Port(0, 4), none, none, false},
        {"usage out of range", 7, Port(0, 4), Port(0, 4), none, none, false},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.name);
        const tagSmdSetup s = DeriveSmdSetup(BYTE(c.usage), c.a, c.b);
        // Usages above 3 are folded into the single "no set-up" value: 7 comes back as 255.
        EXPECT_EQ(s.usage, c.usage <= 3 ? c.usage : 255);
        const PortExpect* expect[2] = {&c.pa, &c.pb};
        for (int p = 0; p < 2; ++p) {
            SCOPED_TRACE(p == 0 ? "port A" : "port B");
            EXPECT_EQ(s.port[p].carriesTS, expect[p]->carries);
            EXPECT_EQ(s.port[p].transmits, expect[p]->transmits);
            EXPECT_EQ(s.port[p].casShown, expect[p]->cas);
            EXPECT_EQ(s.port[p].takenTr, expect[p]->takenTr);
            EXPECT_EQ(s.port[p].takenRc, expect[p]->takenRc);
        }
        // Both conditions must hold on the same port. Under usage 3 port A transmits without a
        // frame and port B has a frame but only receives, so the pair cannot send although each
        // condition is met somewhere.
        EXPECT_EQ(s.CanTransmitSignal(), c.canTransmit);
    }
}

// Ties the level entries, positions and settings together. A combo starting at magnitude m has 61
// - m entries down to -60, so kind 4 starting at -3 has 58, and its position is setting - 3 - m,
// held at 0 from below.
TEST(SinMicDynRules, LevelCombosShowTheNominalLevelOfTheirSetting) {
    // kind, first entry, entries; every entry reads 3 - its setting dBm0.
    const struct {
        int kind;
        const char* first;
        std::size_t count;
    } kinds[] = {{1, "-20", 41}, {2, "-10", 51}, {3, "0", 61}, {4, "-3", 58}, {5, "-10", 51}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        const std::vector<CString> entries = SmdLevelEntries(k.kind);
        // Stops the test on a wrong count, so that front() and back() are not called on an empty
        // list.
        ASSERT_EQ(entries.size(), k.count);
        EXPECT_EQ(U8(entries.front()), k.first);
        EXPECT_EQ(U8(entries.back()), "-60");
        // Walks the whole combo both ways: the text must match the setting, and the setting must
        // lead back to the same position. For kind 3, position 10 gives setting 13, whose text is
        // 3 - 13 = -10.
        for (int pos = 0; pos < int(entries.size()); ++pos) {
            const int setting = SmdLevelSetting(k.kind, pos);
            EXPECT_EQ(_ttoi(entries[std::size_t(pos)]), 3 - setting);
            EXPECT_EQ(SmdLevelPosition(k.kind, setting), pos);
        }
    }
    // The stand-in's Sin at setting 13 is -10 dBm0, the eleventh entry.
    EXPECT_EQ(SmdLevelPosition(3, 13), 10);
    // The same -10 dBm0 sits at position 7 here, because this combo starts at -3 instead of 0.
    EXPECT_EQ(SmdLevelPosition(4, 13), 7);
    // A setting above the kind's range gives the first entry.
    EXPECT_EQ(SmdLevelPosition(1, 5), 0);
    // The values just outside the range 1 to 5, and -1 for no signal, have no levels.
    for (int kind : {-1, 0, 6})
        EXPECT_TRUE(SmdLevelEntries(kind).empty()) << kind;

    const std::vector<CString> dtmf = SmdDtmfEntries();
    ASSERT_EQ(dtmf.size(), 21u);
    // Settings 3, 13 and 23 hit the first, middle and last of the 21 entries.
    EXPECT_EQ(U8(dtmf[std::size_t(SmdDtmfPosition(3))]), "0");
    EXPECT_EQ(U8(dtmf[std::size_t(SmdDtmfPosition(13))]), "-10");
    EXPECT_EQ(U8(dtmf[std::size_t(SmdDtmfPosition(23))]), "-20");

    // The peak level is 0 - the level byte dBm0.
    const std::vector<CString> peak = SmdPeakEntries();
    ASSERT_EQ(peak.size(), 51u);
    const struct {
        int byte, position;
        const char* text;
    } peaks[] = {{0, 10, "0"}, {-10, 0, "10"}, {13, 23, "-13"}, {40, 50, "-40"}, {100, 50, "-40"}, {-100, 0, "10"}};
    // The position is clamped before it is used as an index: 100 + 10 = 110 becomes 50 and -100 +
    // 10 = -90 becomes 0, so both stay inside the 51 entries.
    for (const auto& p : peaks) {
        EXPECT_EQ(SmdPeakPosition(p.byte), p.position) << p.byte;
        EXPECT_EQ(U8(peak[std::size_t(SmdPeakPosition(p.byte))]), p.text) << p.byte;
    }
}

// The selection must be computed with the same canTransmit as the list, since the same type lands
// elsewhere: type 6 would be entry 7 of the full list but is entry 1 of the short one. In the
// short list type 0 also selects P862; only -1 selects the off entry.
TEST(SinMicDynRules, SignalComboListsWhatTheChannelCanSend) {
    const std::vector<CString> all = SmdSignalEntries(true);
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(U8(all[0]), "Выкл");
    EXPECT_EQ(U8(all[4]), "Sin");
    EXPECT_EQ(U8(all[7]), "P862");
    EXPECT_EQ(SmdSignalSelection(true, 3), 4);
    EXPECT_EQ(SmdSignalSelection(true, -1), 0);
    const std::vector<CString> two = SmdSignalEntries(false);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(U8(two[1]), "P862");
    EXPECT_EQ(SmdSignalSelection(false, -1), 0);
    EXPECT_EQ(SmdSignalSelection(false, 6), 1);
    EXPECT_EQ(SmdSignalSelection(false, 0), 1);
}

// A result with its thirteen values marked as not measured. A test then sets just the values it
// wants, and the lines of the others must be missing.
tegE1VFCResult Absent() {
    tegE1VFCResult r;
    for (double* v : {&r.Freq, &r.Freq2, &r.FreqShift, &r.Level, &r.Level2, &r.Atten, &r.Noise, &r.NoisePs, &r.SN,
                      &r.SNPs, &r.A2, &r.A3, &r.A23})
        *v = -99999.0;
    return r;
}

// Converts whole lists so that they can be compared with UTF-8 literals, order and length
// included.
std::vector<std::string> U8Lines(const std::vector<CString>& lines) {
    std::vector<std::string> out;
    for (const CString& l : lines)
        out.push_back(U8(l));
    return out;
}

// The label up to its colon or equals sign takes 13 characters and six blanks follow, which puts
// the value at index 19. Values are rounded to one decimal: 41.96 reads 42.0.
TEST(SinMicDynRules, ResultLinesNameTheKindAndPutEachValueAtColumn19) {
    tegE1VFCResult sin = Absent();
    sin.Freq = 1020.04;
    sin.Level = -10.02;
    sin.SN = 41.96;
    EXPECT_EQ(U8Lines(SmdResultLines(3, sin)),
              (std::vector<std::string>{"Тип сигнала :      Sin", "Частота,Гц  =      1020.0",
                                        "Сигнал,дБм0 =      -10.0", "Сиг/Шум,дБ  =      42.0"}));
    // The microphone and an unknown kind have no name.
    EXPECT_EQ(U8Lines(SmdResultLines(0, Absent())), (std::vector<std::string>{"Тип сигнала :      "}));
    EXPECT_EQ(U8Lines(SmdResultLines(-1, Absent())), (std::vector<std::string>{"Тип сигнала :      "}));
    tegE1VFCResult noise = Absent();
    noise.NoisePs = -70.0;
    EXPECT_EQ(U8Lines(SmdResultLines(1, noise)),
              (std::vector<std::string>{"Тип сигнала :      Шум", "ШумПс,дБм0  =      -70.0"}));
    // Every value present: the twelve places take the first eleven.
    tegE1VFCResult all{};
    // Zero counts as a measured value, unlike the absent marker, so this zeroed result fills the
    // list up to its limit.
    const std::vector<CString> lines = SmdResultLines(4, all);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(U8(lines[0]), "Тип сигнала :      Sin2");
    EXPECT_EQ(U8(lines[11]), "A2,дБ       =      0.0");
}

// A stored P.862 record: the 28-byte prefix, then the result head and parts.
std::vector<BYTE> P862Record(int countB, int countD, int countE, int flags) {
    // The 28-byte prefix plus 16000 bytes of result. Only the head is filled; the parts stay zero,
    // since the checks here depend on the counts.
    std::vector<BYTE> rec(16028, 0);
    tagP862_RESULT h{};
    // These values are exact binary fractions, so the expected texts do not depend on rounding.
    h.fLQ = 3.5f;
    h.fMOS = 3.25f;
    h.fDelayRange = 1.5f;
    h.fDelayStd = 0.25f;
    h.fErrors = 0.125f;
    h.fLosses = 0.5f;
    std::memcpy(h.szRef, "ref01.wav", 9);
    std::memcpy(h.cStart, "ABCD", 4);
    std::memcpy(h.cEnd, "EFGH", 4);
    h.iDegPoints = 80000;
    h.iCountA = 128;
    h.iCountB = countB;
    h.iCountC = 251;
    h.iCountD = countD;
    h.iCountE = countE;
    h.iFlagLength = flags;
    std::memcpy(rec.data() + 28, &h, sizeof h);
    return rec;
}

// A record yields its lines only when its counts are plausible one by one and their sum fits the
// result. The sample name is read separately and ends at its terminator or after 12 bytes.
TEST(SinMicDynRules, P862LinesOnlyFromARecordWhoseResultHolds) {
    // 128 + 4 x (251 + 128 + 1850) + 500 + 2 x 1500 + 2 x 1500 = 15544 bytes of 16000.
    const std::vector<BYTE> good = P862Record(1850, 1500, 1500, 500);
    EXPECT_EQ(U8Lines(SmdP862Lines(good.data(), int(good.size()))),
              (std::vector<std::string>{"LQ,балл      =3.500", "MOS,балл     =3.250", "ЗадержРазм,мс= 1.50",
                                        "ЗадержСКО,мс = 0.25", "Ошибки,ед    =0.125", "Потери,ед    =0.500"}));
    EXPECT_EQ(U8(SmdSampleName(good.data(), int(good.size()))), "ref01.wav");

    // Each row breaks one rule. Doubling 0x40000000 passes the 32-bit signed maximum, so a sum
    // kept in int could wrap and seem to fit. A count of -4 makes the sum smaller, and a delay
    // count of 1851 gives only 9048 bytes, so neither would be caught by the size limit alone.
    const struct {
        const char* name;
        std::vector<BYTE> record;
    } bad[] = {
        {"parts past the record", P862Record(1850, 1800, 1800, 500)},
        // 16010 bytes: inside the 16028 of the record, but 10 past the result's 16000.
        {"parts past the result", P862Record(1850, 1617, 1616, 500)},
        {"a count beyond any record", P862Record(1850, 0x40000000, 0, 0)},
        {"a negative count", P862Record(1850, -4, 0, 0)},
        {"delay count above 1850", P862Record(1851, 0, 0, 0)},
    };
    for (const auto& b : bad)
        EXPECT_TRUE(SmdP862Lines(b.record.data(), int(b.record.size())).empty()) << b.name;
    std::vector<BYTE> histogram = good;
    // Changes 251 to 250 through the low byte, which comes first on a little-endian machine. The
    // record would still fit, so it is the exact count that rejects it.
    histogram[28 + offsetof(tagP862_RESULT, iCountC)] = 250;
    EXPECT_TRUE(SmdP862Lines(histogram.data(), int(histogram.size())).empty());
    // A record shorter than its head.
    EXPECT_TRUE(SmdP862Lines(good.data(), 100).empty());

    // A sample name that fills its 12 bytes.
    std::vector<BYTE> full = good;
    // The name starts 32 bytes into the head, at record byte 60. Twelve letters leave no
    // terminator, and XYZ in the bytes behind them would show up if the reader ran on.
    std::memcpy(full.data() + 60, "abcdefghijklXYZ", 15);
    EXPECT_EQ(U8(SmdSampleName(full.data(), int(full.size()))), "abcdefghijkl");
}

TEST(SinMicDynRules, CasTextsOfTheTestedPort) {
    // The bits are written highest first with leading zeros kept: 10 reads 1010 and 1 reads 0001.
    // A value of -1 gives dashes, and channels 0 and 3 name no port, so both labels stay bare.
    const struct {
        int channel;
        short abcd;
        const char* a;
        const char* b;
    } cases[] = {
        {1, -1, "CAS ----", "CAS "}, {1, 1, "CAS 0001", "CAS "},   {2, 10, "CAS ", "CAS 1010"},
        {2, 8, "CAS ", "CAS 1000"},  {0, 5, "CAS ", "CAS "},       {3, 5, "CAS ", "CAS "},
    };
    for (const auto& c : cases) {
        const tagSmdCasTexts t = SmdCasTexts(c.channel, c.abcd);
        EXPECT_EQ(U8(t.port[0]), c.a) << c.channel << " " << c.abcd;
        EXPECT_EQ(U8(t.port[1]), c.b) << c.channel << " " << c.abcd;
    }
}

// The first part varies the kind with everything else permitting; the second takes the other
// inputs away one at a time on the same input object, so the order of its steps matters.
TEST(SinMicDynRules, VisibilityBySignalKind) {
    // kind: level, freq1, freq2, views, p862, results.
    const struct {
        int kind;
        bool level, freq1, freq2, views, p862, results;
    } rows[] = {
        {-1, false, false, false, true, false, true}, {0, false, false, false, true, false, true},
        {1, true, false, false, true, false, true},   {2, true, false, false, true, false, true},
        {3, true, true, false, true, false, true},    {4, true, true, true, true, false, true},
        {5, true, false, false, true, false, true},   {6, false, false, false, false, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.kind);
        tagSmdVisibilityInput in;
        in.kind = r.kind;
        in.usage = 3;
        in.canTransmit = true;
        in.channel = 1;
        in.casShown[0] = true;
        in.casShown[1] = true;
        const tagSmdVisibility v = SmdVisibility(in);
        EXPECT_TRUE(v.signal);
        EXPECT_EQ(v.level, r.level);
        EXPECT_EQ(v.freq1, r.freq1);
        EXPECT_EQ(v.freq2, r.freq2);
        EXPECT_EQ(v.views, r.views);
        EXPECT_EQ(v.p862, r.p862);
        // The DTMF combo can be compared with the P.862 column only because canTransmit is set in
        // this loop.
        EXPECT_EQ(v.dtmf, r.p862);
        EXPECT_EQ(v.results, r.results);
        EXPECT_TRUE(v.dateTime);
        EXPECT_TRUE(v.records);
        EXPECT_TRUE(v.cas[0] && v.cas[1]);
    }
    tagSmdVisibilityInput in;
    in.kind = 6;
    in.usage = 0;
    in.channel = 2;
    in.casShown[0] = true;
    // DTMF only when a port can send; CAS by the port's own flag.
    tagSmdVisibility v = SmdVisibility(in);
    EXPECT_TRUE(v.p862);
    EXPECT_FALSE(v.dtmf);
    EXPECT_TRUE(v.cas[0]);
    EXPECT_FALSE(v.cas[1]);
    // Without a tested channel the CAS label hides even though port A's own flag is still set.
    in.channel = 0;
    EXPECT_FALSE(SmdVisibility(in).cas[0]);
    // No set-up: the whole set hides; "Оценки" goes by the session alone.
    in.usage = 255;
    in.hasP862 = true;
    in.channel = 1;
    v = SmdVisibility(in);
    // The CAS flag and a valid channel are still in place here, so the missing set-up alone must
    // hide everything.
    EXPECT_FALSE(v.signal || v.level || v.freq1 || v.views || v.p862 || v.results || v.dateTime || v.records ||
                 v.cas[0]);
    EXPECT_TRUE(v.estimates);
    in.savedJT = true;
    EXPECT_FALSE(SmdVisibility(in).estimates);
    // Restored before the P.862 results are taken away, so that the last check fails for that one
    // reason.
    in.savedJT = false;
    in.hasP862 = false;
    EXPECT_FALSE(SmdVisibility(in).estimates);
}

// The views stay enabled even without records. The diagrams need at least one record, and the
// record combo needs two, since a single record leaves nothing to choose.
TEST(SinMicDynRules, StoredSessionEnablesOnlyTheViews) {
    const tagSmdEnabling none = SmdEnabling(true, 0);
    EXPECT_FALSE(none.setup || none.p862 || none.diagrams || none.records);
    EXPECT_TRUE(none.views);
    EXPECT_TRUE(SmdEnabling(true, 1).diagrams);
    EXPECT_FALSE(SmdEnabling(true, 1).records);
    EXPECT_TRUE(SmdEnabling(true, 2).records);
}

} // namespace
