// The set-up text lines of a port, of the voice-frequency sides and of the
// impairment generator, with the mask of the lines changed since the set-up
// before.
#include "CanalsSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A stored session's history reduced to one record and the one before it.
class History : public CCanalsSource {
public:
    tagCanalData now{}, before{};
    tagHandState hand{}, handBefore{};
    // The two seconds differ so that a test can tell which history a reported second came from: 40
    // for the set-up, 70 for the hand state.
    int setupSecond = 40, handSecond = 70;
    tagTwoCanalData two{}, twoBefore{};

    void GetCanalDataSaved(int, tagCanalData* out, tagCanalData* cmp, int& second) override {
        if (out)
            *out = now;
        if (cmp)
            *cmp = before;
        second = setupSecond;
    }
    void GetHandStateSaved(tagHandState* state, tagHandState* cmp, int& second) override {
        *state = hand;
        *cmp = handBefore;
        second = handSecond;
    }
    // Hands out pointers to its own members, so later edits of `two` are seen by the next call.
    // The pointers hold only as long as this object lives. The first argument is ignored.
    void GetTwoCanalDataSaved(BYTE, tagTwoCanalData** out, tagTwoCanalData** cmp, int& second) override {
        *out = &two;
        *cmp = &twoBefore;
        second = setupSecond;
    }
};

using Texts = std::vector<std::u16string>;

// Copies the text into standard strings, so that whole line lists compare by value.
Texts Of(const CStringArray& a) {
    Texts t;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        t.emplace_back(a[i].GetString());
    return t;
}

// Mode 0 prints as terminal, 1 as receive and 2 as transit. Framing 2 is set so that the transmit
// and insertion lines are not cut short by an unframed port.
tagCanalData PortInMode(std::uint16_t mode) {
    tagCanalData cd{};
    cd.usON = 1;
    cd.usMode = mode;
    cd.usCycleStr = 2;
    return cd;
}

} // namespace

TEST(CanalTexts, PortLinesAndMasks) {
    struct Case {
        const char* name;
        int port, width;
        void (*setup)(History&);
        Texts lines;
        UINT mask;
        int result;
    } cases[] = {
        {"off", 0, 40, [](History& h) { h.now.usON = 0; }, {u"Выключен"}, 0, 0},
        {"port 2", 2, 40, [](History&) {}, {u"Выключен"}, 0xABCD, 0},
        {"receive, sensitivity changed", 0, 40,
         [](History& h) {
             h.now = h.before = PortInMode(1);
             // The mask does not count the first line, so the mode line is bit 0. Sensitivity is
             // the sixth line here and gets bit 4. In terminal mode a transmit clock line comes
             // before it and moves it to bit 5.
             h.now.usSens = 1;
         },
         {u"Включен", u"Режим: Приём", u"Линейный код:HDB3", u"Структура цикла:ИКМ31С",
          u"Подкл. приемника:Согласованно", u"Чувствительность:-43дБ(ДЛ)", u"Доп.усиление:  +0дБ. ",
          u"Прием ПСП:нет"},
         1u << 4, 1},
        {"terminal, manual insertion", 0, 40,
         [](History& h) {
             h.now = h.before = PortInMode(0);
             h.now.usSens = 1;
             h.now.cc.sAIS = 1;
             // The bits 10100101 read the same from both ends, so this value does not show the
             // print order; the pattern below does.
             h.now.cc.usFill = 0xA5;
             h.now.ins.usSendErrorsON = 2;
             h.now.ins.usSendErrors = 0x3;
             // Manual insertion was already on before, so its own line is not marked. Only the
             // list of kinds below it is, as bit 11.
             h.before.ins.usSendErrorsON = 2;
             h.now.uMPTrTS = 2;
             h.now.usMPType = 7;
             h.now.usMPBits = 3;
             // Printed lowest bit first and in two halves: the low half 0x0003 gives 11 and
             // fourteen zeros, the high half 0x0001 gives 1 and fifteen zeros. The pattern lines
             // differ from the earlier record too, but no mask bit is expected for them.
             h.now.uMPPattern = 0x00010003;
         },
         {u"Включен", u"Режим: Терминал", u"Линейный код:HDB3", u"Структура цикла:ИКМ31С",
          u"Синхр.передатчика:Внутр.", u"Подкл. приемника:Согласованно", u"Чувствительность:-43дБ(ДЛ)",
          u"Доп.усиление:  +0дБ. ", u"Индикация неисп.: AIS", u"Заполнение КИ:  10100101",
          u"Ввод дефектов: Выкл.   ", u"Ввод ошибок:  Ручной", u" Битов| Кода", u"Передача ПСП: да,без инверсии",
          u"Прием ПСП:нет", u"Тип ПСП: Альт.", u"Число повторов: 3", u"1100000000000000 1000000000000000"},
         (1u << 5) | (1u << 7) | (1u << 8) | (1u << 11), 1},
        {"automatic insertion wraps at the width", 1, 12,
         [](History& h) {
             h.now = h.before = PortInMode(2);
             h.now.ins.usSendErrorsON = 1;
             // Bits 0 and 2 select the first and third kinds, each with its own rate pair. The
             // first entry alone is longer than the width of 12, so the text wraps at once and
             // leaves a line with only the indent.
             h.now.ins.usSendErrors = 0x5;
             h.now.ins.bErrRate[0][0] = 1;
             // The pair 1 and 3 prints as 1*E-3. The second value is the negative exponent, and
             // one outside the table prints as a question mark.
             h.now.ins.bErrRate[0][1] = 3;
             h.now.ins.bErrRate[2][0] = 2;
             h.now.ins.bErrRate[2][1] = 9;  // outside the exponents
             h.now.ins.usTimeErr = 1;
             // The hand value 5 prints as (+) after the automatic mode; the next test shows 4 as
             // (-).
             h.hand.usError = 5;
             h.now.uMPRcTS = 1;
             h.now.sMPRcInv = 1;
             h.now.usMPType = 6;
             h.now.usMPBits = 4;
             h.now.uMPPattern = 0x9;
         },
         {u"Включен", u"Режим: Транзит", u"Линейный код:HDB3", u"Структура цикла:ИКМ31С",
          u"Синхр.передатчика:Внутр.", u"Подкл. приемника:Согласованно", u"Чувствительность:-12дБ(КЛ)",
          u"Доп.усиление:  +0дБ. ", u"Ввод дефектов: Выкл.   ", u"Ввод ошибок: Автомат(+)", u"  ",
          u"  Битов:1*E-3| ", u"  FAS:2*?", u" продолжительность: 10с", u"Передача ПСП:   нет",
          u"Прием ПСП: да,инверсия", u"Тип ПСП: Прогр.", u"Число бит: 4", u"1001"},
         (1u << 8) | (1u << 12), 1},
        {"automatic insertion without kinds", 0, 40,
         [](History& h) {
             h.now = h.before = PortInMode(2);
             // Automatic mode with no error kind selected prints as switched off, yet the line
             // still counts as changed because the stored switch differs.
             h.now.ins.usSendErrorsON = 1;
             h.now.ins.usDefect = 12;  // outside the defects: no line
         },
         {u"Включен", u"Режим: Транзит", u"Линейный код:HDB3", u"Структура цикла:ИКМ31С",
          u"Синхр.передатчика:Внутр.", u"Подкл. приемника:Согласованно", u"Чувствительность:-12дБ(КЛ)",
          u"Доп.усиление:  +0дБ. ", u" продолжительность:Непрер.", u"Ввод ошибок: Выкл.",
          u"Передача ПСП:   нет", u"Прием ПСП:нет"},
         1u << 8, 1},
        {"indexes outside their tables", 0, 40,
         [](History& h) {
             h.now = h.before = PortInMode(1);
             h.now.usLineCode = 7;
             h.now.usCycleStr = 9;
             h.now.usPlugB = 5;
             // An index past its table prints a question mark instead of reading beyond the end.
             // Of the four altered fields, only the gain sets a mask bit.
             h.now.usAmp = 4;
         },
         {u"Включен", u"Режим: Приём", u"Линейный код:?", u"Структура цикла:?", u"Подкл. приемника:?",
          u"Чувствительность:-12дБ(КЛ)", u"Доп.усиление: ?. ", u"Прием ПСП:нет"},
         1u << 5, 1},
    };
    for (const Case& c : cases) {
        History h;
        c.setup(h);
        CStringArray out;
        // The start value shows whether the mask is written at all. A port that is off sets it to
        // 0, while port 2, which does not exist, leaves 0xABCD.
        UINT mask = 0xABCD;
        int second = 100;
        // With no hand state given, the method asks the history for one, which is how the (+) of
        // the automatic case gets in.
        EXPECT_EQ(h.GetCanalTexts(nullptr, c.port, c.width, out, &mask, second, false), c.result) << c.name;
        EXPECT_EQ(Of(out), c.lines) << c.name;
        EXPECT_EQ(mask, c.mask) << c.name;
    }
}

TEST(CanalTexts, SecondFollowsTheHandStateWhenItChanged) {
    History h;
    h.now = h.before = PortInMode(0);
    // The defect is the same in both records, so only the hand state, 4 against 5, can mark the
    // defect line and move the second to 70.
    h.now.ins.usDefect = h.before.ins.usDefect = 1;
    h.hand.usDefect = 4;
    h.handBefore.usDefect = 5;
    CStringArray out;
    UINT mask = 0;
    int second = 100;
    h.GetCanalTexts(nullptr, 0, 40, out, &mask, second, false);
    EXPECT_EQ(second, 70);
    EXPECT_EQ(Of(out)[10], u"Ввод дефектов: LOS(-)");
    EXPECT_EQ(Of(out)[11], u" продолжительность:Непрер.");
    EXPECT_EQ(mask & (1u << 9), 1u << 9);
    // A hand state given by the caller is its own comparison.
    tagHandState given{4, 4};
    // The second is set back to 100 so that 40 must be written by this call. With no hand change
    // to report, the time of the set-up applies.
    second = 100;
    h.GetCanalTexts(&given, 0, 40, out, &mask, second, false);
    EXPECT_EQ(second, 40);
    EXPECT_EQ(mask & (1u << 9), 0u);
}

TEST(CanalTexts, VoiceFrequencyAndImpairmentLines) {
    History h;
    h.now = PortInMode(0);
    h.two.snd.cSignal = 4;
    h.two.snd.cLevel = 13;
    h.two.snd.usFreq1 = 1020;
    h.two.snd.usFreq2 = 2040;
    h.twoBefore = h.two;
    // Only the second frequency differs. Here the mask counts from the first line, unlike the port
    // lines, so the third line gives 4.
    h.twoBefore.snd.usFreq2 = 800;
    CStringArray out;
    UINT mask = 0;
    int second = 5;
    EXPECT_EQ(h.GetTwoCanalTextsTR(nullptr, out, &mask, second, false), 3);
    EXPECT_EQ(Of(out), (Texts{u"Передача сигнала ТЧ:Sin2", u"Уровень,дБм0:-10", u"Частота,Гц:1020,2040"}));
    EXPECT_EQ(mask, 4u);

    out.RemoveAll();
    h.two.snd.cSignal = h.twoBefore.snd.cSignal = 6;
    h.two.snd.bDTMFLevel = 5;
    // The history gives the same record for both ports, so this one change makes both receive
    // only. The result drops from 3 to 0, but the lines are still produced.
    h.now.usMode = 1;
    EXPECT_EQ(h.GetTwoCanalTextsTR(nullptr, out, &mask, second, false), 0);  // both ports receive only
    EXPECT_EQ(Of(out), (Texts{u"Режим канала ТЧ:P862", u"ПикУровень,дБм0:-13"}));

    out.RemoveAll();
    h.two.snd.sRcCanal = 2;
    h.two.snd.sRcTS = 16;
    h.GetTwoCanalTextsRC(out, &mask, 0, false);
    EXPECT_EQ(Of(out), (Texts{u"Прием сигнала ТЧ:B КИ16 ", u"\u00AF\u00AF\u00AF\u00AF\u00AF"}));
    EXPECT_EQ(mask, 1u);
    out.RemoveAll();
    // Slot 40 is outside the frame: the receive line is left out and only the separator remains.
    // The slot and channel match the earlier record, so the mask is 0.
    h.two.snd.sRcTS = h.twoBefore.snd.sRcTS = 40;
    h.twoBefore.snd.sRcCanal = 2;
    h.GetTwoCanalTextsRC(out, &mask, 0, false);
    EXPECT_EQ(Of(out), (Texts{u"\u00AF\u00AF\u00AF\u00AF\u00AF"}));
    EXPECT_EQ(mask, 0u);

    // Impairments with phase jitter, a pulse signal and the slip lines.
    auto& d = h.two.dist;
    d.usCanals = 3;
    d.iFreqOffset = -12;
    d.usJitterON = 1;
    // Stored in hundredths, so 150 prints as 1.50. The pulse amplitude 240 likewise gives 2.40,
    // and the pulse frequency 1500 prints in thousandths as 1.500.
    d.uJitterAmp = 150;
    d.uJitterFreq = 20;
    d.uDACType = 1;
    d.uPulseAmp = 240;
    d.uPulseFreq = 1500;
    d.uPulseDur = 5;
    d.uSlipRef = 1;
    h.twoBefore.dist = d;
    h.twoBefore.dist.uJitterFreq = 30;
    h.twoBefore.dist.uPulseDur = 6;
    out.RemoveAll();
    mask = 0;
    EXPECT_EQ(h.GetTwoCanalTextsDistortion(out, mask, second, false), 1);
    EXPECT_EQ(Of(out), (Texts{u"Ввод искажений:A,B", u"Отклонение частоты,Гц:-12", u"Джиттер фазы: ",
                              u" Размах,ЕИ: 1.50", u" Частота,Гц: 20", u"Сигнал ЦАП: Импульсный",
                              u" Амплитуда,В:  2.40", u" Частота,Гц: 1.500", u" Длительность,мкс:  0.05",
                              u"\u00AF\u00AF\u00AF\u00AF\u00AF", u"\u0060", u"Изм. проскальзываний: Относительно RxA"}));
    EXPECT_EQ(mask, 16u | 256u);
    // Phase-jitter lines suppressed: the next lines start at value 4.
    out.RemoveAll();
    // All bits are set beforehand but 8 is expected, so stale bits must not survive the call.
    mask = 0xFFFFFFFF;
    d.uSlipRef = 2;
    d.uDACType = 3;
    d.iNoiseLevel = -235;
    // Kept equal to the current type, so the signal line itself is not marked.
    h.twoBefore.dist.uDACType = 3;
    EXPECT_EQ(h.GetTwoCanalTextsDistortion(out, mask, second, false), 0);
    EXPECT_EQ(Of(out), (Texts{u"Ввод искажений:A,B", u"Отклонение частоты,Гц:-12", u"Сигнал ЦАП: МЧС",
                              u" Уровень,дБм:  -23.5"}));
    EXPECT_EQ(mask, 8u);
    // Delay registration: no impairment lines, the delay instead.
    out.RemoveAll();
    mask = 0;
    d.usReg = 2;
    d.uDelay = 33;
    d.uDACType = 0;
    EXPECT_EQ(h.GetTwoCanalTextsDistortion(out, mask, second, false), 0);
    EXPECT_EQ(Of(out), (Texts{u"Задержка,ЕИ: 33 ", u"Сигнал ЦАП: Выключен"}));
    EXPECT_EQ(mask, 1u | 2u);
}
