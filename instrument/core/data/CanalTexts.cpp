// The set-up as short text lines for the channel and voice-frequency views,
// live or as in force at a second of a stored session, with a mask of the
// lines whose value differs from the set-up before.
#include "CanalsSource.h"

#include "CommonD.h"
#include "DataD.h"

#include <platform/collections.h>

#include <algorithm>
#include <cstring>

namespace {

// Shown for an index that lies outside its table (a damaged or foreign record).
constexpr TCHAR kUnknown[] = u"?";
// Closes the receive block and sets the slip measurement apart from the impairment lines; it is
// added straight to the list, so it takes no mask bit.
constexpr TCHAR kSeparator[] = u"\u00AF\u00AF\u00AF\u00AF\u00AF";

// The index comes in as long long so that signed and unsigned 32-bit fields keep their value until
// the range test: a uDACType of 0xFFFFFFFF stays 4294967295, fails the test and gives "?". The
// size must not exceed the number of entries in the table, because the table itself is called
// without a further check.
template <class Table>
CString Word(Table table, long long index, int size) {
    return index >= 0 && index < size ? CString(table(int(index))) : CString(kUnknown);
}

// Appends lines and keeps the mask: each line takes the next bit.
class Lines {
public:
    // Holds a reference, so the list must outlive this object. Bits count the lines added through
    // the object, not the positions in the list: whatever a caller puts into the list directly is
    // missing from the mask.
    explicit Lines(CStringArray& out) : m_out(out) {}
    void Add(const CString& text, bool changed) {
        m_out.Add(text);
        // Shifting a 32-bit value by 32 or more is undefined, so a line past the 32nd still gets
        // its text but can't be marked.
        if (changed && m_bit < 32)
            m_mask |= 1u << m_bit;
        // Advances for unchanged lines too; otherwise the bits would no longer match the line
        // positions.
        ++m_bit;
    }
    UINT Mask() const { return m_mask; }

private:
    CStringArray& m_out;
    UINT m_mask = 0;
    int m_bit = 0;
};

// Sign for one half of a hand state while the insertion is on: 5 gives "(+)", 4 gives "(-)". With
// the insertion off, or with any other code such as the zero of an unfilled state, three blanks
// take its place.
CString Suffix(bool on, std::uint16_t half) {
    if (on && half == 5)
        return u"(+)";
    if (on && half == 4)
        return u"(-)";
    return u"   ";
}

// Compares the mantissa and exponent of all six kinds, so a new rate of a kind that isn't selected
// counts as a difference as well.
bool RatesDiffer(const tagInsertionPart& a, const tagInsertionPart& b) {
    return std::memcmp(a.bErrRate, b.bErrRate, sizeof a.bErrRate) != 0;
}

// Writes the least significant bit first: pattern 0x0B with count 4 gives "1101". The count must
// stay at 32 or below, since a larger shift of the 32-bit pattern is undefined. A blank follows
// digit number spaceAfter; -1 matches no digit and so gives none.
CString Bits(std::uint32_t pattern, int count, int spaceAfter) {
    CString s;
    for (int i = 0; i < count; ++i) {
        s += (pattern >> i) & 1 ? u'1' : u'0';
        if (i + 1 == spaceAfter)
            s += u' ';
    }
    return s;
}

// " " and the name of each inserted error kind followed by "| ".
CString KindList(const tagInsertionPart& ins) {
    // The leading blank is there even when no kind is selected, so callers test for a length above
    // 1 to learn whether a kind was found. Bits above the sixth are ignored.
    CString kinds = u" ";
    for (int k = 0; k < 6; ++k)
        if (ins.usSendErrors & (1u << k))
            kinds += CString(CCommonD::thSEND_ERRORS(k)) + u"| ";
    return kinds;
}

// The rate of error kind k: name, mantissa and exponent, as "CRC4:1*E-3".
CString RateItem(const tagInsertionPart& ins, int k) {
    CString item;
    item.Format(u"%s:%d*", CCommonD::thSEND_ERRORS(k), int(ins.bErrRate[k][0]));
    // An exponent outside 1..8 is shown as "?", as in "CRC4:1*?", while the mantissa is printed as
    // stored.
    const int exponent = ins.bErrRate[k][1];
    if (exponent >= 1 && exponent <= 8) {
        CString e;
        e.Format(u"E-%d", exponent);
        item += e;
    } else {
        item += kUnknown;
    }
    return item;
}

// A value with its number of decimals: the template names the decimals.
CString Scaled(LPCTSTR templ, int decimals, double stored) {
    // Formats twice: the first pass turns "%%.%df" with 2 decimals into "%.2f", the second prints
    // the value. A stored 150 with 2 decimals is divided by 100 and appears as "1.50"; with 0
    // decimals the divisor stays 1. A double holds every 32-bit integer exactly, so signed and
    // unsigned fields can share this helper.
    CString format;
    format.Format(templ, decimals);
    double divisor = 1;
    for (int i = 0; i < decimals; ++i)
        divisor *= 10;
    CString text;
    text.Format(format, stored / divisor);
    return text;
}

} // namespace

// Reads the set-up in force and the one before it, settles which second the display belongs to,
// then adds the lines in a fixed order and compares each markable value with its predecessor. On
// return, second holds the time of the state shown. The result is the port's on flag, 0 when it is
// off.
int CCanalsSource::GetCanalTexts(tagHandState* hand, int port, int width, CStringArray& out, UINT* maskOut,
                                 int& second, bool live) {
    if (port < 0 || port > 1) {
        out.Add(u"Выключен");
        return 0;
    }
    // Zeroed first, so a record that the lookup leaves unfilled has usON 0 and reads as a port
    // that is off.
    tagCanalData cd{};
    tagCanalData was{};
    // Each lookup works on its own copy of the requested second, so the result of the first can't
    // shift the starting point of the second.
    int setupSecond = second;
    GetCanalData(port, live, &cd, &was, setupSecond);
    tagHandState hs{};
    tagHandState hsWas{};
    int handSecond = second;
    if (hand) {
        // A state passed in by the caller has no predecessor, so both copies are equal and no line
        // is marked for a hand change. A live call without one leaves both zero, which shows
        // blanks instead of a sign.
        hs = hsWas = *hand;
    } else if (!live) {
        GetHandStateSaved(&hs, &hsWas, handSecond);
    }
    const tagInsertionPart& ins = cd.ins;
    const tagInsertionPart& insWas = was.ins;
    const bool defectOn = ins.usDefect != 0;
    const bool errorsOn = ins.usSendErrorsON != 0;
    second = setupSecond;
    // A hand event counts only if its half belongs to an insertion that is on and the code really
    // changed. With the set-up from second 100 and a hand event at 130, a defect code going from 4
    // to 5 gives 130; with defect insertion off the result stays 100.
    if ((defectOn && hs.usDefect != hsWas.usDefect) || (errorsOn && hs.usError != hsWas.usError))
        second = std::max(setupSecond, handSecond);

    // The second is already settled here, so the caller gets it for a port that is off too.
    if (cd.usON == 0) {
        out.Add(u"Выключен");
        if (maskOut)
            *maskOut = 0;
        return 0;
    }
    // Goes into the list directly, so bit 0 of the mask stands for the next line, the mode.
    out.Add(u"Включен");
    Lines lines(out);
    const bool terminal = cd.usMode == 0;
    const bool sends = cd.usMode == 0 || cd.usMode == 2;
    // The lines that pass false keep their place in the mask but aren't marked, even if the value
    // differs from the set-up before.
    lines.Add(CString(u"Режим: ") + Word(CCommonD::thTYPE_REG, cd.usMode, 3), false);
    lines.Add(CString(u"Линейный код:") + Word(CCommonD::thTYPE_LCODE, cd.usLineCode, 2), false);
    lines.Add(CString(u"Структура цикла:") + Word(CCommonD::thTYPY_CYCLE_STR, cd.usCycleStr, 5), false);
    // Receive-only mode has no transmitter clock line, which moves all later bits down: the
    // receiver connection is bit 4 in a sending mode and bit 3 otherwise. Read the mask only
    // together with the list from the same call.
    if (sends)
        lines.Add(CString(u"Синхр.передатчика:") + Word(CDataD::thALL_TR_SINC, cd.bTrSinc, 4), false);
    lines.Add(CString(u"Подкл. приемника:") + Word(CCommonD::thPLUGB, cd.usPlugB, 2), false);
    lines.Add(CString(u"Чувствительность:") + (cd.usSens ? u"-43дБ(ДЛ)" : u"-12дБ(КЛ)"), cd.usSens != was.usSens);
    lines.Add(CString(u"Доп.усиление: ") + Word(CDataD::thALL_RC_AMP, cd.usAmp, 4) + u". ", cd.usAmp != was.usAmp);
    if (terminal) {
        CString unused = u"Индикация неисп.: ";
        if (cd.cc.sAIS)
            unused += u"AIS";
        if (cd.cc.sRAI)
            unused += u"RAI";
        if (!cd.cc.sAIS && !cd.cc.sRAI)
            unused += u"нет";
        // Compares the flags as on or off, so a change from one nonzero value to another isn't
        // marked. With both set the text reads "AISRAI".
        lines.Add(unused, (cd.cc.sAIS != 0) != (was.cc.sAIS != 0) || (cd.cc.sRAI != 0) != (was.cc.sRAI != 0));
        if (cd.usCycleStr != 0) {
            CString fill = u"Заполнение КИ:  ";
            // Written from bit 7 down, so 0xD5 reads "11010101".
            for (int bit = 7; bit >= 0; --bit)
                fill += (cd.cc.usFill >> bit) & 1 ? u'1' : u'0';
            // Just the low byte is shown, so a difference in the high byte must not mark the line.
            lines.Add(fill, (cd.cc.usFill & 0xFF) != (was.cc.usFill & 0xFF));
        }
    }
    if (sends) {
        // The defect table is called without the range check of Word, so this test guards it; for
        // an index of 10 or more both defect lines are left out.
        if (ins.usDefect < 10) {
            lines.Add(CString(u"Ввод дефектов: ") + CCommonD::thE1_strDEFFECTS(ins.usDefect) +
                          Suffix(defectOn, hs.usDefect),
                      ins.usDefect != insWas.usDefect || (defectOn && hs.usDefect != hsWas.usDefect));
            if (defectOn)
                lines.Add(CString(u" продолжительность:") + Word(CCommonD::thSTR_TIME_DEFERR, ins.usTimeDefErr, 8),
                          ins.usTimeDefErr != insWas.usTimeDefErr);
        }
        const bool modeChanged = ins.usSendErrorsON != insWas.usSendErrorsON;
        // The mask 0x3F keeps the six known kinds, the same ones that the loops print.
        const bool kindsChanged = (ins.usSendErrors & 0x3F) != (insWas.usSendErrors & 0x3F);
        const CString modeWord = Word(CCommonD::thSE_strSendErrorsON, ins.usSendErrorsON, 3);
        bool anyKind = false;
        if (ins.usSendErrorsON == 2) {
            CString kinds = KindList(ins);
            // More than the leading blank means that at least one kind is selected; otherwise the
            // "off" line further down is used.
            if (kinds.GetLength() > 1) {
                anyKind = true;
                // Cuts the "| " after the last kind.
                kinds.Truncate(kinds.GetLength() - 2);
                lines.Add(CString(u"Ввод ошибок:  ") + modeWord, modeChanged);
                // When the mode itself changed, the heading line carries the mark and the list of
                // kinds stays unmarked.
                lines.Add(kinds, !modeChanged && kindsChanged);
            }
        } else if (ins.usSendErrorsON == 1) {
            const bool itemsChanged = !modeChanged && (kindsChanged || RatesDiffer(ins, insWas));
            CString work = u"  ";
            for (int k = 0; k < 6; ++k) {
                if (!(ins.usSendErrors & (1u << k)))
                    continue;
                // The heading waits for the first selected kind, so it doesn't appear above an
                // empty list.
                if (!anyKind)
                    lines.Add(CString(u"Ввод ошибок: ") + modeWord + Suffix(true, hs.usError),
                              modeChanged || hs.usError != hsWas.usError);
                anyKind = true;
                const CString item = RateItem(ins, k);
                // The 2 is the length of "| ". With width 30 and items of 10 characters, the line
                // grows from 2 to 14 and 26; a third item would make 38, so it opens a new line. A
                // line closed here keeps its trailing "| ".
                if (work.GetLength() + item.GetLength() + 2 > width) {
                    lines.Add(work, itemsChanged);
                    work = CString(u"  ") + item + u"| ";
                } else {
                    work += item + u"| ";
                }
            }
            // The indent alone has length 2, so nothing is added when no kind was packed.
            if (work.GetLength() > 2) {
                work.Truncate(work.GetLength() - 2);
                lines.Add(work, itemsChanged);
            }
            lines.Add(CString(u" продолжительность:") + Word(CCommonD::thSTR_TIME_DEFERR, ins.usTimeErr, 8),
                      ins.usTimeErr != insWas.usTimeErr);
        }
        // Reached with insertion off, with an unknown mode, and with a mode that is on but has no
        // kind selected.
        if (!anyKind)
            lines.Add(CString(u"Ввод ошибок: ") + u"Выкл" + u".", modeChanged);
        if (cd.uMPTrTS == 0)
            lines.Add(u"Передача ПСП:   нет", false);
        else
            lines.Add(cd.sMPTrInv ? u"Передача ПСП: да,инверсия" : u"Передача ПСП: да,без инверсии", false);
    }
    if (cd.uMPRcTS == 0)
        lines.Add(u"Прием ПСП:нет", false);
    else
        lines.Add(cd.sMPRcInv ? u"Прием ПСП: да,инверсия" : u"Прием ПСП: да,без инверсии", false);
    // A transmit mask counts only in a sending mode, while a receive mask counts in each mode. The
    // limit of 8 guards the table of pattern names.
    if (((sends && cd.uMPTrTS != 0) || cd.uMPRcTS != 0) && cd.usMPType < 8) {
        lines.Add(CString(u"Тип ПСП: ") + CDataD::thALL_MP_TYPE(cd.usMPType), false);
        CString number;
        if (cd.usMPType == 7) {
            number.Format(u"Число повторов: %d", int(cd.usMPBits));
            lines.Add(number, false);
        } else if (cd.usMPType == 6) {
            number.Format(u"Число бит: %d", int(cd.usMPBits));
            lines.Add(number, false);
        }
        // A programmable pattern holds at most 32 bits.
        const int count = cd.usMPType == 7 ? 32 : cd.usMPType == 6 ? std::min<int>(cd.usMPBits, 32) : 0;
        // Kind 7 shows 32 bits in two groups of 16, kind 6 as many as stored up to 32, so a count
        // of 40 shows 32. Other kinds have count 0 and no bit line.
        if (count > 0)
            lines.Add(Bits(cd.uMPPattern, count, cd.usMPType == 7 ? 16 : -1), false);
    }
    if (maskOut)
        *maskOut = lines.Mask();
    return cd.usON;
}

// Adds the transmit half of the voice-frequency set-up and returns the ports that can send it as
// bits: 1 for A, 2 for B, 3 for both. The bool pointer isn't used.
BYTE CCanalsSource::GetTwoCanalTextsTR(bool*, CStringArray& out, UINT* maskOut, int& second, bool live) {
    tagTwoCanalData* tcd = nullptr;
    tagTwoCanalData* was = nullptr;
    // 16 is the change kind of the voice part, so the two records differ by a voice change and not
    // by one of the impairment block.
    GetTwoCanalData(16, live, &tcd, &was, second);
    if (!tcd)
        return 0;
    // Without an earlier record the current one is compared with itself, which leaves all lines
    // unmarked.
    if (!was)
        was = tcd;
    const tagInitSoundStruct& s = tcd->snd;
    const tagInitSoundStruct& w = was->snd;
    Lines lines(out);
    const int signal = s.cSignal;
    const bool sameSignal = s.cSignal == w.cSignal;
    // The table is entered one place higher than the signal number, so signals 0..6 use entries
    // 1..7 and a signal of 7 or more gives "?". Negative values are handled before the table is
    // used.
    const CString word = signal < 0 ? CString(u"Выключен") : Word(CCommonD::thAllSiglalType, signal + 1, 8);
    lines.Add(CString(signal == 6 ? u"Режим канала ТЧ:" : u"Передача сигнала ТЧ:") + word, !sameSignal);
    BYTE ports = 0;
    bool bothReceive = true;
    for (int p = 0; p < 2; ++p) {
        tagCanalData cd{};
        // A copy, so that the port lookups leave the second found for the voice set-up as it is.
        int at = second;
        GetCanalData(p, live, &cd, nullptr, at);
        bothReceive = bothReceive && cd.usMode == 1;
        // Port 0 adds 1 and port 1 adds 2. A port that is off or in receive-only mode can't
        // transmit and adds nothing.
        if (cd.usON && cd.usMode != 1)
            ports = BYTE(ports + p + 1);
    }
    if (signal >= 0) {
        CString line;
        if (signal == 6 && !bothReceive) {
            // The stored value counts down from 3 dBm0, so 9 is shown as -6.
            line.Format(u"DTMF,дБм0:%d", 3 - int(s.bDTMFLevel));
            lines.Add(line, sameSignal && s.bDTMFLevel != w.bDTMFLevel);
        }
        // For signal 6 the level counts down from 0 instead of 3: a stored 5 is shown as -5 here
        // and as -2 for the other signals.
        if (signal == 6)
            line.Format(u"ПикУровень,дБм0:%d", 0 - int(s.cLevel));
        else
            line.Format(u"Уровень,дБм0:%d", 3 - int(s.cLevel));
        // Levels and frequencies are marked only while the signal kind is the same; after a change
        // of kind the heading alone carries the mark.
        lines.Add(line, sameSignal && s.cLevel != w.cLevel);
        if (signal == 3) {
            line.Format(u"Частота,Гц:%d", int(s.usFreq1));
            lines.Add(line, sameSignal && s.usFreq1 != w.usFreq1);
        } else if (signal == 4) {
            line.Format(u"Частота,Гц:%d,%d", int(s.usFreq1), int(s.usFreq2));
            lines.Add(line, sameSignal && (s.usFreq1 != w.usFreq1 || s.usFreq2 != w.usFreq2));
        }
    }
    if (maskOut)
        *maskOut = lines.Mask();
    // The lines are added in these cases too; the zero tells the caller that no port transmits.
    if (signal < 0 || (bothReceive && signal == 6))
        return 0;
    return ports;
}

// Adds at most one line for the receiver and then the separator. The second is taken by value, so
// unlike the transmit half this method doesn't report when the set-up took effect.
void CCanalsSource::GetTwoCanalTextsRC(CStringArray& out, UINT* maskOut, int second, bool live) {
    if (maskOut)
        *maskOut = 0;
    tagTwoCanalData* tcd = nullptr;
    tagTwoCanalData* was = nullptr;
    GetTwoCanalData(16, live, &tcd, &was, second);
    if (tcd) {
        if (!was)
            was = tcd;
        const tagInitSoundStruct& s = tcd->snd;
        const tagInitSoundStruct& w = was->snd;
        bool changed = false;
        if (s.sRcCanal == 0) {
            out.Add(u"Прием сигнала ТЧ: Выключен");
            changed = s.sRcCanal != w.sRcCanal;
        } else if (s.sRcTS >= 0 && s.sRcTS < 32) {
            CString line;
            // 64 plus the port number gives the letter: 65 is "A", 66 is "B".
            line.Format(u"Прием сигнала ТЧ:%c КИ%d ", int(64 + s.sRcCanal), int(s.sRcTS));
            out.Add(line);
            changed = s.sRcCanal != w.sRcCanal || s.sRcTS != w.sRcTS;
        }
        // Only one line can be marked, so bit 0 is enough.
        if (changed && maskOut)
            *maskOut = 1;
    }
    // Added even when no set-up was found, so the block still ends with it.
    out.Add(kSeparator);
}

// Adds the impairment lines, then the DAC signal and the slip reference. The mask works both ways:
// all bits set on entry asks for the list without phase jitter, and on return it holds the marks.
int CCanalsSource::GetTwoCanalTextsDistortion(CStringArray& out, UINT& mask, int& second, bool live) {
    // Must be read before the mask is cleared, or the request would be lost.
    const bool noPhaseJitter = mask == 0xFFFFFFFF;
    mask = 0;
    tagTwoCanalData* tcd = nullptr;
    tagTwoCanalData* was = nullptr;
    // 32 is the change kind of the impairment block.
    GetTwoCanalData(32, live, &tcd, &was, second);
    if (!tcd)
        return 0;
    if (!was)
        was = tcd;
    const tagDistortionStructInn& d = tcd->dist;
    const tagDistortionStructInn& w = was->dist;
    UINT c = 1;
    // Works like Lines::Add. The bit is unsigned and would become 0 after 32 shifts, so further
    // lines would simply stay unmarked.
    auto add = [&](const CString& text, bool changed) {
        out.Add(text);
        if (changed)
            mask |= c;
        c <<= 1;
    };
    CString line;
    // Registration kinds 2 and 6..10 have no port, frequency or jitter lines; kind 2 shows the
    // delay further down instead.
    if (d.usReg != 2 && !(d.usReg >= 6 && d.usReg <= 10)) {
        if (d.usCanals == 0) {
            add(CString(u"Ввод искажений:") + u"Выключен", d.usCanals != w.usCanals);
        } else {
            static const TCHAR* const kPorts[3] = {u"A ", u"B", u"A,B"};
            // The branch above has taken 0, so the index is 0..2 for values 1..3; a larger value
            // shows "?".
            add(CString(u"Ввод искажений:") + (d.usCanals <= 3 ? kPorts[d.usCanals - 1] : kUnknown),
                d.usCanals != w.usCanals);
            line.Format(u"Отклонение частоты,Гц:%d", int(d.iFreqOffset));
            add(line, d.iFreqOffset != w.iFreqOffset);
            if (!noPhaseJitter) {
                if (d.usJitterON) {
                    add(u"Джиттер фазы: ", d.usJitterON != w.usJitterON);
                    add(Scaled(u" Размах,ЕИ: %%.%df", 2, d.uJitterAmp), d.uJitterAmp != w.uJitterAmp);
                    add(Scaled(u" Частота,Гц: %%.%df", 0, d.uJitterFreq), d.uJitterFreq != w.uJitterFreq);
                } else {
                    add(CString(u"Джиттер фазы: ") + u" Выключен", d.usJitterON != w.usJitterON);
                }
            }
        }
    }
    if (d.usReg == 2) {
        line.Format(u"Задержка,ЕИ: %d ", int(d.uDelay));
        add(line, d.uDelay != w.uDelay);
    }
    const bool sameKind = d.uDACType == w.uDACType;
    add(CString(u"Сигнал ЦАП: ") + Word(CCommonD::thJAM_TYPE, d.uDACType, 6), !sameKind);
    // Each signal kind has its own parameters, marked only if the kind itself stayed the same.
    // Kinds 3 and 4 share the noise level; 0, 5 and unknown kinds have just the heading.
    switch (d.uDACType) {
    case 1:
        add(Scaled(u" Амплитуда,В:  %%.%df", 2, d.uPulseAmp), sameKind && d.uPulseAmp != w.uPulseAmp);
        // Stored in thousandths of a hertz: 12500 is shown as "12.500".
        add(Scaled(u" Частота,Гц: %%.%df", 3, d.uPulseFreq), sameKind && d.uPulseFreq != w.uPulseFreq);
        add(Scaled(u" Длительность,мкс:  %%.%df", 2, d.uPulseDur), sameKind && d.uPulseDur != w.uPulseDur);
        break;
    case 2:
        add(Scaled(u" Уровень,дБм: %%.%df", 1, d.iSinLevel), sameKind && d.iSinLevel != w.iSinLevel);
        add(Scaled(u" Частота,кГц:  %%.%df", 1, d.uSinFreq), sameKind && d.uSinFreq != w.uSinFreq);
        break;
    case 3:
    case 4:
        add(Scaled(u" Уровень,дБм:  %%.%df", 1, d.iNoiseLevel), sameKind && d.iNoiseLevel != w.iNoiseLevel);
        break;
    default:
        break;
    }
    // These lines bypass the mask, and the return value 1 tells the caller that they end the list.
    // A reference of 2 or more means none and returns 0.
    if (d.uSlipRef < 2) {
        out.Add(kSeparator);
        out.Add(u"\u0060");
        out.Add(CString(u"Изм. проскальзываний: ") + CCommonD::thSLIP_TYPE(d.uSlipRef != 0));
        return 1;
    }
    return 0;
}

#ifdef Q5_DESKTOP
namespace {

// "(+)" or "(-)" for the polarity code of a hand state, else two blanks.
CString Polarity(std::uint16_t code) {
    // Pads with two blanks, where Suffix uses three.
    return code == 5 ? CString(u"(+)") : code == 4 ? CString(u"(-)") : CString(u"  ");
}

} // namespace

// Printed form of a stored set-up: it reads history, not the live state, and gives no mask. Any
// port number other than 0 is taken as port B. With a null list it just works out the second and
// returns the on flag.
int CCanalsSource::GetCanalTextsPrint(int port, int width, CStringArray* out, int& second) {
    const int p = port == 0 ? 0 : 1;
    tagCanalData cd{};
    tagCanalData was{};
    int setupSecond = second;
    GetCanalData(p, false, &cd, &was, setupSecond);
    tagHandState hs{};
    tagHandState hsWas{};
    int handSecond = second;
    GetHandStateSaved(&hs, &hsWas, handSecond);
    const tagInsertionPart& ins = cd.ins;
    // The hand state counts only where it changed the insertion shown.
    const bool sameDefect = ins.usDefect == 0 || hs.usDefect == hsWas.usDefect;
    const bool sameErrors = ins.usSendErrorsON == 0 || hs.usError == hsWas.usError;
    // Set-up at 100 and hand event at 130 give 130 if a shown insertion changed its sign, else
    // 100.
    second = sameDefect && sameErrors ? setupSecond : std::max(setupSecond, handSecond);
    // Placed after the second is settled, so a caller can ask for the time alone.
    if (!out)
        return cd.usON;

    CStringArray& lines = *out;
    if (cd.usON == 0) {
        lines.Add(u"Выключен");
        return 0;
    }
    const bool sends = cd.usMode == 0 || cd.usMode == 2;
    lines.Add(u"Включен");
    lines.Add(CString(u"Режим:") + Word(CCommonD::thTYPE_REG, cd.usMode, 3));
    lines.Add(CString(u"Линейный код: ") + Word(CCommonD::thTYPE_LCODE, cd.usLineCode, 2));
    lines.Add(CString(u"Структура цикла: ") + Word(CCommonD::thTYPY_CYCLE_STR, cd.usCycleStr, 5));
    if (sends)
        lines.Add(CString(u"Синхронизация передатчика: ") + Word(CDataD::thALL_TR_SINC, cd.bTrSinc, 4));
    lines.Add(CString(u"Подключение приемника:  ") + Word(CCommonD::thPLUG, cd.usPlugB, 2));
    lines.Add(CString(u"Чувствительность: ") + (cd.usSens ? u"-43дБ(ДЛ)" : u"-12дБ(КЛ)"));
    lines.Add(CString(u"Доп. усиление приемника:") + Word(CDataD::thALL_RC_AMP, cd.usAmp, 4) + u". ");
    if (cd.usMode == 0) {
        CString indication = u"Индикация неисправности: ";
        if (cd.cc.sAIS)
            indication += u"AIS";
        if (cd.cc.sRAI)
            indication += u"RAI";
        if (!cd.cc.sAIS && !cd.cc.sRAI)
            indication += u"нет";
        lines.Add(indication);
        if (cd.usCycleStr != 0)
            lines.Add(CString(u"Заполнение КИ: ") + Bits(cd.cc.usFill, 8, -1));
    }
    if (sends) {
        if (ins.usDefect < 10) {
            lines.Add(CString(u"Ввод дефектов:") + CCommonD::thE1_strDEFFECTS(ins.usDefect) +
                      (ins.usDefect != 0 ? Polarity(hs.usDefect) : CString(u"  ")));
            if (ins.usDefect != 0)
                lines.Add(CString(u" продолжительность:") + Word(CCommonD::thSTR_TIME_DEFERR, ins.usTimeDefErr, 8));
        }
        const CString modeWord = Word(CCommonD::thSE_strSendErrorsON, ins.usSendErrorsON, 3);
        bool anyKind = false;
        if (ins.usSendErrorsON == 2) {
            CString kinds = KindList(ins);
            if (kinds.GetLength() > 1) {
                anyKind = true;
                // Replaces the final blank by a full stop, so the list ends in "|.".
                kinds.SetAt(kinds.GetLength() - 1, u'.');
                lines.Add(CString(u"Ввод ошибок: ") + modeWord);
                lines.Add(kinds);
            }
        } else if (ins.usSendErrorsON == 1) {
            CString packed = u"  ";
            for (int k = 0; k < 6; ++k) {
                if (!(ins.usSendErrors & (1u << k)))
                    continue;
                if (!anyKind)
                    lines.Add(CString(u"Ввод ошибок:  ") + modeWord + Polarity(hs.usError));
                anyKind = true;
                const CString item = RateItem(ins, k);
                // Same width rule as on screen: indent, items and the 2 characters of "| " must
                // fit, else the collected line is written and a new one begins with the indent.
                if (packed.GetLength() + item.GetLength() + 2 > width) {
                    lines.Add(packed);
                    packed = u"  ";
                }
                packed += item + u"| ";
            }
            // The duration belongs to the listed kinds, so it is left out when none is selected.
            if (anyKind) {
                if (packed.GetLength() > 2) {
                    packed.Truncate(packed.GetLength() - 2);
                    lines.Add(packed);
                }
                lines.Add(CString(u" продолжительность:") + Word(CCommonD::thSTR_TIME_DEFERR, ins.usTimeErr, 8));
            }
        }
        if (!anyKind)
            lines.Add(CString(u"Ввод ошибок: ") + CCommonD::thSE_strSendErrorsON(0) + u".");
        if (cd.uMPTrTS == 0)
            lines.Add(u"Передача ПСП: нет");
        else
            lines.Add(cd.sMPTrInv ? u"Передача ПСП: да,инверсия" : u"Передача ПСП: да,без инверсии");
    }
    if (cd.uMPRcTS == 0)
        lines.Add(u"Прием ПСП: нет");
    else
        lines.Add(cd.sMPRcInv ? u"Прием ПСП:   да,инверсия" : u"Прием ПСП: да,без инверсии");
    if ((sends && cd.uMPTrTS != 0) || cd.uMPRcTS != 0) {
        // A kind outside the table keeps its heading with an empty name.
        lines.Add(CString(u"Тип ПСП: ") + (cd.usMPType < 8 ? CDataD::thALL_MP_TYPE(cd.usMPType) : u""));
        CString number;
        int count = 0;
        if (cd.usMPType == 7) {
            number.Format(u" Число повторов: %d", int(cd.usMPBits));
            lines.Add(number);
            // With zero repeats the pattern bits are left out.
            count = cd.usMPBits != 0 ? 32 : 0;
        } else if (cd.usMPType == 6) {
            number.Format(u" Число бит:  %d", int(cd.usMPBits));
            lines.Add(number);
            // The pattern word holds 32 bits; a larger count shows those.
            count = std::min<int>(cd.usMPBits, 32);
        }
        if (count > 0)
            lines.Add(Bits(cd.uMPPattern, count, cd.usMPType == 7 ? 16 : -1));
    }
    return cd.usON;
}
#endif
