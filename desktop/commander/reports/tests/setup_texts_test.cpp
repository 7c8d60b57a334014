// The long form of a port's set-up and the norms route, as the reports
// print them. The expected lines are written out by hand.
#include "SetupTexts.h"

#include "Norms92.h"
#include "SetupFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::u16string> Lines(const CStringArray& a) {
    std::vector<std::u16string> out;
    for (int i = 0; i < a.GetSize(); ++i)
        out.emplace_back(a[i].Str());
    return out;
}

// The second passes in and out by reference, so a caller can see which moment the text was taken
// for. The function's own result, 1 for a port that is on and 0 for one that is off, goes out
// through a non-null `on`.
std::vector<std::u16string> Print(FixtureSetups& src, int port, int width, int& second, int* on = nullptr) {
    CStringArray lines;
    const int result = src.GetCanalTextsPrint(port, width, &lines, second);
    if (on)
        *on = result;
    return Lines(lines);
}

// The transmit side is filled with non-zero defects, errors and time slots, so a line leaking from
// it in receive-only mode would break the comparison. The whole list is compared, so the order
// counts as well as the wording.
TEST(CanalTextsPrint, ReceiveOnlyHasNoTransmitSideButTheReceivedPattern) {
    FixtureSetups src;
    tagCanalData& cd = src.port[1].now = CanalRecord(1, 1);
    cd.usLineCode = 1;
    cd.usPlugB = 1;
    cd.usSens = 1;
    cd.usAmp = 2;
    cd.ins.usDefect = 3;          // set, but not transmitted
    cd.ins.usSendErrorsON = 1;
    cd.ins.usSendErrors = 0x3F;
    cd.uMPTrTS = 0xFFFF;          // ignored in receive-only mode
    cd.uMPRcTS = 0x2;
    cd.sMPRcInv = 1;
    cd.usMPType = 6;
    cd.usMPBits = 5;
    // The pattern prints lowest bit first and as long as usMPBits says: 0b10110 with 5 bits
    // becomes 01101.
    cd.uMPPattern = 0b10110;
    src.port[1].second = 40;
    int second = 100;
    int on = 0;
    const std::vector<std::u16string> want = {
        u"Включен",
        u"Режим:Приём",
        u"Линейный код: AMI",
        u"Структура цикла: ИКМ31",
        u"Подключение приемника:  Высокоомно",
        u"Чувствительность: -43дБ(ДЛ)",
        u"Доп. усиление приемника:+26дБ. ",
        u"Прием ПСП:   да,инверсия",
        u"Тип ПСП: Прогр.",
        u" Число бит:  5",
        u"01101",
    };
    EXPECT_EQ(Print(src, 1, 80, second, &on), want);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(second, 40);
}

TEST(CanalTextsPrint, UnframedTerminalHasTheIndicationButNoFill) {
    FixtureSetups src;
    tagCanalData& cd = src.port[0].now = CanalRecord(0, 0);
    cd.bTrSinc = 2;
    cd.cc.sRAI = 1;
    cd.cc.usFill = 0x0F;
    cd.ins.usDefect = 2;
    cd.ins.usTimeDefErr = 4;
    cd.ins.usSendErrorsON = 2; // types listed
    // Bits 0 and 4 are set in 0x11, which picks the first and the fifth of the six error names:
    // Битов and CRC4.
    cd.ins.usSendErrors = 0x11;
    cd.uMPTrTS = 1;
    cd.usMPType = 7;
    cd.usMPBits = 3;
    // Type 7 takes usMPBits as a number of repeats and prints the pattern as two 16-bit words, low
    // word first and lowest bit first: 0x0003 gives 1100000000000000, then 0x0001 gives
    // 1000000000000000.
    cd.uMPPattern = 0x00010003;
    src.hand.usDefect = 4;
    int second = 10;
    const std::vector<std::u16string> want = {
        u"Включен",
        u"Режим:Терминал",
        u"Линейный код: HDB3",
        u"Структура цикла: НЕСТР",
        u"Синхронизация передатчика: Rx A",
        u"Подключение приемника:  Согласованно",
        u"Чувствительность: -12дБ(КЛ)",
        u"Доп. усиление приемника: +0дБ. ",
        u"Индикация неисправности: RAI",
        u"Ввод дефектов:AIS(-)",
        u" продолжительность:1.0с",
        u"Ввод ошибок: Ручной",
        u" Битов| CRC4|.",
        u"Передача ПСП: да,без инверсии",
        u"Прием ПСП: нет",
        u"Тип ПСП: Альт.",
        u" Число повторов: 3",
        u"1100000000000000 1000000000000000",
    };
    EXPECT_EQ(Print(src, 0, 80, second), want);
    // A framed terminal adds the fill, lowest bit first.
    cd.usCycleStr = 1;
    // cd refers to the record inside src, so changing the frame structure there is enough for a
    // second print. The fill comes right after the indication, at index 9, where the defects line
    // stood before.
    const std::vector<std::u16string> framed = Print(src, 0, 80, second);
    ASSERT_GT(framed.size(), 9u);
    EXPECT_EQ(framed[9], u"Заполнение КИ: 11110000");
}

TEST(CanalTextsPrint, SixManualRatesWrapAtTheWidth) {
    FixtureSetups src;
    tagCanalData& cd = src.port[0].now = CanalRecord(2, 3);
    cd.ins.usSendErrorsON = 1;
    cd.ins.usSendErrors = 0x3F;
    cd.ins.usTimeErr = 7;
    // A pair is a factor and a negative power of ten, in the order of the error bits: {25, 8}
    // prints as 25*E-8. The power 9 in the fifth pair comes out as a question mark, 1*?.
    const BYTE rates[6][2] = {{1, 3}, {25, 8}, {2, 1}, {3, 4}, {1, 9}, {7, 2}};
    std::memcpy(cd.ins.bErrRate, rates, sizeof rates);
    src.hand.usError = 5;
    int second = 0;
    const std::vector<std::u16string> lines = Print(src, 0, 30, second);
    // Cuts off the eight set-up lines in front and the last two lines, which leaves the defect and
    // error insertion. At 30 characters the first two rates take 28 with their separators, so the
    // FAS rate has to start a new line.
    const std::vector<std::u16string> errors(lines.begin() + 8, lines.end() - 2);
    const std::vector<std::u16string> want = {
        u"Ввод дефектов:Выкл.  ",
        u"Ввод ошибок:  Автомат(+)",
        u"  Битов:1*E-3| Кода:25*E-8| ",
        u"  FAS:2*E-1| MFAS:3*E-4| ",
        u"  CRC4:1*?| E-bit:7*E-2",
        u" продолжительность:0.1с",
    };
    EXPECT_EQ(errors, want);
    // At 80 characters all six fit on one line.
    const std::vector<std::u16string> wide = Print(src, 0, 80, second);
    EXPECT_EQ(wide[10], u"  Битов:1*E-3| Кода:25*E-8| FAS:2*E-1| MFAS:3*E-4| CRC4:1*?| E-bit:7*E-2");
}

TEST(CanalTextsPrint, OffPortAndTheSecondOfTheSetupShown) {
    FixtureSetups src;
    src.port[0].second = 30;
    src.handSecond = 70;
    int second = 100;
    int on = 1;
    EXPECT_EQ(Print(src, 0, 80, second, &on), std::vector<std::u16string>{u"Выключен"});
    EXPECT_EQ(on, 0);
    EXPECT_EQ(second, 30);
    // The later hand state counts only where it changed an insertion shown.
    struct Case {
        std::uint16_t defect, errorsOn, hand, handBefore;
        int want;
    } cases[] = {
        {0, 0, 5, 4, 30}, {2, 0, 5, 5, 30}, {2, 0, 5, 4, 70}, {0, 1, 5, 4, 70}, {0, 1, 5, 5, 30},
    };
    // The result is 70, the hand state's second, when an insertion is on and the hand state
    // differs from the one before. {0, 0, 5, 4} has a change but no insertion and stays at 30.
    for (const Case& c : cases) {
        src.port[0].now = CanalRecord(0, 1);
        src.port[0].now.ins.usDefect = c.defect;
        src.port[0].now.ins.usSendErrorsON = c.errorsOn;
        src.hand = {c.hand, c.hand};
        src.handBefore = {c.handBefore, c.handBefore};
        second = 100;
        Print(src, 0, 80, second);
        EXPECT_EQ(second, c.want) << c.defect << " " << c.errorsOn << " " << c.hand << c.handBefore;
    }
}

TEST(RouteText, SectionsShareAndOneDirection) {
    CString text;
    // One CString goes through three calls and is compared whole, so the function must replace the
    // text, not append to it. Kind 9 falls to the same name as kind 2 below, СМП.
    Add92SectionString(0, 120, 0, text);
    EXPECT_EQ(text, CString(u"МПС   120км."));
    Add92SectionString(1, 7, 3, text);
    EXPECT_EQ(text, CString(u"ВЗПС  7км, число РСП 3, наличие ССП."));
    Add92SectionString(9, 1, 0, text);
    EXPECT_EQ(text, CString(u"СМП   1км."));

    tag92 r{};
    CStringArray lines;
    EXPECT_EQ(Get92RouteText(r, lines, 3), 0);
    EXPECT_EQ(lines.GetSize(), 0);

    r.bOn = 1;
    r.sOneDirection = 1;
    r.usInternational = 1;
    r.sShareFromRoute = 1;
    r.sSections = 2;
    r.sect[0] = {0, 120, 0, 0};
    r.sect[1] = {2, 45, 2, 1};
    EXPECT_EQ(Get92RouteText(r, lines, 2), 1);
    EXPECT_EQ(Lines(lines), (std::vector<std::u16string>{u"Готовность в одном направлении",
                                                         u"Международное соединение", u"Число участков = 2 ",
                                                         u"1. МПС   120км.",
                                                         u"2. СМП   45км, число РСП 2, наличие ССП."}));
    // Flag 1 alone: the direction only. The share instead of sections; a
    // system kind with both flags.
    lines.RemoveAll();
    Get92RouteText(r, lines, 1);
    EXPECT_EQ(Lines(lines), std::vector<std::u16string>{u"Готовность в одном направлении"});
    lines.RemoveAll();
    r.sOneDirection = 0;
    r.usInternational = 0;
    r.sShareFromRoute = 0;
    // The share is in thousandths of a percent: 1234 prints as 1.234.
    r.iShare = 1234;
    r.iLimitType = 1;
    r.iDuration = 2;
    r.sSystem = 1;
    Get92RouteText(r, lines, 2);
    EXPECT_EQ(Lines(lines), (std::vector<std::u16string>{u"Система передачи.", u"Доля нормы,% =  1.234 "}));
    // A system kind without the flag at 208 writes neither block.
    lines.RemoveAll();
    r.iDuration = 0;
    Get92RouteText(r, lines, 2);
    EXPECT_EQ(lines.GetSize(), 0);
    // A damaged count names no more than the fourteen sections stored.
    lines.RemoveAll();
    r.iLimitType = 0;
    r.sShareFromRoute = 1;
    // One line for the count and fourteen for the sections make the 15 expected.
    r.sSections = 300;
    Get92RouteText(r, lines, 2);
    EXPECT_EQ(lines.GetSize(), 15);
}

} // namespace
