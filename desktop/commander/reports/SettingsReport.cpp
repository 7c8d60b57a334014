// The analyser settings report body.
#include "SettingsReport.h"

#include "CL.h"
#include "CanalsSource.h"
#include "DataD.h"
#include "E1Data.h"
#include "Globals.h"
#include "GlobalsReports.h"
#include "HtmlWriter.h"
#include "MainSource.h"
#include "AnalogData.h"
#include "PrivatePrint.h"

#include <platform/collections.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Print palette and the writers' palette, and the black-and-white one of
// the bit grids: a set bit has background 4 and text colour 1.
constexpr COLORREF kPrintPalette[6] = {0xFFFFFF, 0x00C0C0, 0x0000F0, 0x00C000, 0x800000, 0xC0C0C0};
// COLORREF is 0x00BBGGRR, so entry 2, used for the date of a changed set-up, is red. Entries 1 and
// 4 differ from the paper palette.
constexpr COLORREF kHtmlPalette[6] = {0xFFFFFF, 0x00FFFF, 0x0000F0, 0x00C000, 0xFFFFFF, 0xC0C0C0};
// Entries 1 and 4 make a set bit white on mid grey. Entry 5, behind the fixed CRC4 rows, is the
// same grey in all three palettes.
constexpr COLORREF kMonoPalette[6] = {0xFFFFFF, 0xFFFFFF, 0x000000, 0x000000, 0x7F7F7F, 0xC0C0C0};

// Column of the values in the set-up lines.
constexpr int kValueColumn = 30;
// Width of the channel lines: 70 characters on paper, 80 in HTML.
constexpr int kPaperWidth = 70;
constexpr int kHtmlWidth = 80;

// One bit grid: a caption, header texts or none, widths in characters,
// cells with their alignments (1 centre, 2 right) and colours.
struct Grid {
    // Rows are handed to the writers as bare pointers without a length, so each row of cells, back
    // and text must have Columns() entries, and so must align and, unless it is empty, head.
    CString caption;
    std::vector<CString> head;
    std::vector<int> widths;
    std::vector<int> align;
    std::vector<std::vector<CString>> cells;
    std::vector<std::vector<BYTE>> back, text;
    int Columns() const { return int(widths.size()); }
};

// The report's steps on either target.
class Out {
public:
    // Keeps a reference, not a copy: when Heading narrows the target's select mask, the following
    // lines obey it at once.
    explicit Out(SettingsTarget& t) : m_t(t) {}
    bool Paper() const { return m_t.print != nullptr; }

    // Calls f for each HTML writer whose bit is set in select and whose pointer is not null; with
    // select 1 only html[0] is reached.
    template <class F>
    void Each(F f) {
        for (int i = 0; i < 2; ++i)
            if ((m_t.select & (1 << i)) && m_t.html[i])
                f(*m_t.html[i]);
    }
    void Line(const CString& text, int colour = 0) {
        if (Paper())
            m_t.print->PrintText(text, 2, 0, BYTE(colour), BYTE(0));
        else
            Each([&](CPMHTML& h) { h.WriteText(text, 2, colour, 0); });
    }
    void Empty() {
        if (Paper())
            m_t.print->SkipLines(1);
        else
            Each([](CPMHTML& h) { h.LineBreaks(1); });
    }
    // The font stays in force for later lines until the next call, on paper and in the writers, so
    // a section that turns bold on has to turn it off.
    void Font(int set, int variant) {
        if (Paper())
            m_t.print->SelectFont(set, variant);
        else
            Each([&](CPMHTML& h) {
                h.m_nFont = set;
                h.m_nStyle = variant;
            });
    }
    // These do not test Paper(); they have no effect on a print target because it has no selected
    // HTML writers.
    void PreOn() { Each([](CPMHTML& h) { h.BeginPre(); }); }
    void PreOff() { Each([](CPMHTML& h) { h.EndPre(); }); }
    // CR LF straight into the files.
    void Break() { Each([](CPMHTML& h) { h.WritePreLine(u""); }); }
    void Markup(LPCTSTR markup) { Each([&](CPMHTML& h) { h.WriteMarkup(markup); }); }

    void MonoPalette() { SetPalettes(kMonoPalette, kMonoPalette); }
    void ColourPalette() { SetPalettes(kPrintPalette, kHtmlPalette); }
    // On paper n lines must still fit on the page (else it breaks).
    void NeedLines(int n) {
        if (Paper())
            m_t.print->NeedLines(n);
    }

    // A framed grid; on paper x device units right of the margin.
    void WriteGrid(const Grid& g, int x = 0) {
        // Only paper uses the offset x; in HTML the placing is left to the surrounding markup.
        if (Paper()) {
            PrintGrid(g, x);
            return;
        }
        Each([&](CPMHTML& h) {
            h.BeginTable(g.Columns(), 1, 2);
            h.TableCaption(g.caption, 1);
            if (!g.head.empty())
                h.TableHead(g.head.data());
            h.BeginTableBody();
            for (std::size_t r = 0; r < g.cells.size(); ++r)
                h.TableRow(g.cells[r].data(), g.align.data(), g.back[r].data(), g.text[r].data());
            h.EndTableBody();
            h.EndTable();
        });
    }

private:
    // Copies PALETTE_SIZE entries on paper and reads six for HTML, so both arrays must be at least
    // that long. The palette remains set until the next call.
    void SetPalettes(const COLORREF* print, const COLORREF* html) {
        if (Paper())
            std::copy(print, print + CPrivatePrint::PALETTE_SIZE, m_t.print->m_Palette);
        else
            Each([&](CPMHTML& h) { h.SetPalette(html[0], html[1], html[2], html[3], html[4], html[5]); });
    }

    // The page engine's framed table: a frame of 1 point, 2 points of inset,
    // the caption in bold once above it, the header again after a break.
    void PrintGrid(const Grid& g, int x) {
        CPrivatePrint& p = *m_t.print;
        p.SetTableFormat(g.Columns(), x, 1, 2);
        p.SetTableCaption(g.caption, 1);
        // A null header pointer stands for a grid without a header row, as the time slot grids
        // are.
        p.BeginTable(g.head.empty() ? nullptr : g.head.data(), g.widths.data());
        std::vector<UINT> formats;
        // Alignments become cell formats once per column, and each row uses the same list.
        for (int a : g.align)
            formats.push_back(CPrivatePrint::CellFormat(a));
        for (std::size_t r = 0; r < g.cells.size(); ++r)
            p.PrintTableRow(g.cells[r].data(), formats.data(), g.back[r].data(), g.text[r].data());
        p.EndTable();
    }

    SettingsTarget& m_t;
};

// Pads with a leading zero: 5 gives "05".
CString TwoDigits(int n) {
    CString s;
    s.Format(u"%.2d", n);
    return s;
}

// Time slots 0..31 in four rows of eight; a slot of the mask is marked.
Grid TimeSlotGrid(const CString& caption, UINT mask) {
    Grid g;
    g.caption = caption;
    g.widths.assign(8, 2);
    g.align.assign(8, 1);
    for (int r = 0; r < 4; ++r) {
        std::vector<CString> cells;
        std::vector<BYTE> back, text;
        for (int c = 0; c < 8; ++c) {
            // Mask bit n is slot n. With mask 0x00010002 slots 1 and 16 are marked, that is row 0
            // column 1 and row 2 column 0.
            const int slot = r * 8 + c;
            const bool set = (mask >> slot) & 1;
            cells.push_back(TwoDigits(slot));
            back.push_back(set ? 4 : 0);
            text.push_back(set ? 1 : 0);
        }
        g.cells.push_back(cells);
        g.back.push_back(back);
        g.text.push_back(text);
    }
    return g;
}

// Writes the report section by section. It keeps references to the session, parts and target,
// which must outlive it, and m_out works on the same target. The sections share the current font,
// palette and preformatted state, so each has to leave them as the next one expects.
class Report {
public:
    Report(const SettingsSession& s, int second, const SettingsParts& p, SettingsTarget& t)
        : m_s(s), m_second(second), m_parts(p), m_t(t), m_out(t) {}

    void Heading();
    void Channel(int channel);
    void General();
    void Cable();

private:
    // The start of the session plus seconds, as the reports write a time.
    CString TimeAt(int seconds) const {
        // The last argument is seconds and may exceed a minute: 90 gives one and a half minutes
        // after the start.
        const CTime at = CTime(m_s.start) + CTimeSpan(0, 0, 0, seconds);
        CString text;
        CL::PMDateTimeFormatC(&at, text, 0);
        return text;
    }
    // The start of the set-up in force: marked when it changed after the
    // session began.
    void SetupDate(int s) {
        // s counts seconds from the session start, so 0 means an unchanged set-up and gets no
        // mark. A later one is shown in colour 2, or with "!!!" when the report is black and
        // white.
        CString text = TimeAt(s);
        if (s > 0 && !m_t.colour)
            text += u"   !!!";
        m_out.Line(text, s > 0 && m_t.colour ? 2 : 0);
    }
    // Pairs with MonoBack: without the second call the grey palette would stay on for later
    // output. In colour mode neither does anything.
    void Mono() {
        if (!m_t.colour)
            m_out.MonoPalette();
    }
    void MonoBack() {
        if (!m_t.colour)
            m_out.ColourPalette();
    }
    void SpacedLine(CString line, bool blankMacron) {
        CL::SetSpaceLength(line, kValueColumn, u':');
        // The macron is blanked only in HTML; paper prints the line as it came.
        if (blankMacron && !m_out.Paper())
            line.Replace(u'\u00AF', u' ');
        m_out.Line(line);
    }
    void TimeSlots(int channel);
    void SBits(int channel);
    void Cas(int channel);

    const SettingsSession& m_s;
    int m_second;
    const SettingsParts& m_parts;
    SettingsTarget& m_t;
    Out m_out;
};

void Report::Heading() {
    m_out.Font(m_t.fontFixed, 0);
    // The title block goes into the summary only when the summary is new.
    const BYTE select = m_t.select;
    // With both files selected, 3 becomes 1 and the title lines reach only the report's own file.
    // The saved mask is put back before the blank line, so the rest goes to both files again.
    if (!m_out.Paper() && !m_t.newSummary)
        m_t.select &= 1;
    m_out.Line(m_s.title);
    m_out.Line(m_s.sessionLine);
    // The comment is free text and could hold markup characters, so it is escaped for HTML; paper
    // takes it unchanged.
    if (!m_s.comment.IsEmpty())
        m_out.Line(m_out.Paper() ? m_s.comment : HtmlEscapeMarkup(m_s.comment));
    m_t.select = select;
    m_out.Empty();
    m_out.Font(m_t.fontProp, 2);
    m_out.Line(CString(u"Настройка анализатора ") + TimeAt(m_second));
    m_out.Font(m_t.fontFixed, 0);
    // Mode 12 joins several sessions, so their number is added.
    if (m_s.mode == 12) {
        CString line;
        line.Format(u"Результаты измерений за %d %s.", m_s.joinedSessions,
                    LPCTSTR(E1Data::NSeans(m_s.joinedSessions)));
        m_out.Line(line);
    }
}

void Report::Channel(int channel) {
    if (m_out.Paper())
        m_t.print->SetLineSpacing(1);
    CStringArray lines;
    // Goes in as the second asked for and is then used as the start of the set-up in force, which
    // SetupDate prints.
    int s = m_second;
    const bool on = m_s.setups->GetCanalTextsPrint(channel, m_out.Paper() ? kPaperWidth : kHtmlWidth, &lines, s) != 0;
    m_out.Font(m_t.fontFixed, 1);
    // Keeps the channel heading together with the lines that follow it on paper.
    m_out.NeedLines(3);
    m_out.Line(CString(u"Канал ") + (channel == 0 ? u"A" : u"B") + u" ");
    m_out.Font(m_t.fontFixed, 0);
    if (!on) {
        m_out.Line(lines.GetSize() > 0 ? lines[0] : CString(u"Выключен"));
        // Called in this branch too, so that the MonoBack after both branches always has its
        // partner.
        Mono();
    } else {
        SetupDate(s);
        Mono();
        m_out.PreOn();
        for (int i = 1; i < lines.GetSize(); ++i)
            SpacedLine(lines[i], false);
        m_out.PreOff();
        TimeSlots(channel);
        SBits(channel);
        Cas(channel);
    }
    m_out.Empty();
    MonoBack();
}

void Report::TimeSlots(int channel) {
    UINT masks[2] = {0, 0};
    // Second -9 lies before every record: the set-up at the session start.
    const BYTE present = m_s.setups->GetMP(channel, masks[0], masks[1], -9, false);
    // Leaves before any markup is written, so the layout table is never opened without being
    // closed. Bit 0 of present stands for the transmit grid, bit 1 for the receive grid.
    if (present == 0 || !m_parts.patternSlots)
        return;
    m_out.Empty();
    // On paper the grids stand side by side from y0 (one below the other when
    // the first broke the page); ymax is the bottom of the lower one.
    CPrivatePrint* p = m_out.Paper() ? m_t.print : nullptr;
    int y0 = 0, ymax = 0, x = 0;
    if (p) {
        p->NeedLines(6);
        // Cleared so that a position left by an earlier table cannot shift the first grid or
        // mislead the comparison in the loop.
        p->m_nNextTableX = 0;
        y0 = ymax = p->GetY();
    }
    m_out.Markup(u"<table border=\"0\"><tr>");
    static const TCHAR* const kCaptions[2] = {u"КИ передачи:", u"КИ приема:"};
    for (int k = 0; k < 2; ++k) {
        if (!(present & (1 << k)))
            continue;
        if (p)
            p->SetY(y0);
        m_out.Markup(u"<th VALIGN=TOP>");
        m_out.WriteGrid(TimeSlotGrid(kCaptions[k], masks[k]), x);
        m_out.Markup(u"</th>");
        m_out.Empty();
        if (p) {
            // An unchanged m_nNextTableX means there is no place beside the grid just printed, so
            // the next one starts at the current height. Otherwise, say when it moved from 0 to
            // 200, y0 stays and the next grid starts at x 200 on the same height.
            if (p->m_nNextTableX == x)
                y0 = p->GetY();
            ymax = std::max(ymax, p->GetY());
            x = p->m_nNextTableX;
        }
    }
    if (p) {
        // Later tables must start at the margin again, and the text continues below the lower
        // grid.
        p->m_nNextTableX = 0;
        p->SetY(ymax);
    }
    m_out.Markup(u"</tr></table>");
}

void Report::SBits(int channel) {
    USHORT words[7] = {};
    const short structure = m_s.setups->GetSiSa(channel, words, m_second, false);
    // A negative structure means there are no S-bits to show.
    if (structure < 0 || !m_parts.sBits)
        return;
    // Structures 2 and 4 replace the first two rows by fixed text on the grey background; words[0]
    // and words[1] are then not shown.
    const bool crc4 = structure == 2 || structure == 4;
    m_out.NeedLines(9);
    m_out.Empty();
    Grid g;
    g.caption = u"S-биты FAS/NFAS:";
    g.head = {u"", u"1", u"2", u"3", u"4", u"1", u"2", u"3", u"4"};
    // The row names are eight characters wide (" FAS Si ", "NFAS Si "): a
    // first column of seven would cut their first letter on paper.
    g.widths = {8, 1, 1, 1, 1, 1, 1, 1, 1};
    g.align = {2, 1, 1, 1, 1, 1, 1, 1, 1};
    // Eight characters, one per bit column, plus the terminator. Row 1 therefore fills its cells
    // with 0, 0, 1, 0, 1, 1, E, E.
    static const char16_t kCrcRows[2][9] = {u"CRC4CRC4", u"001011EE"};
    for (int r = 0; r < 7; ++r) {
        std::vector<CString> cells{CDataD::thSTR_SiSa(r)};
        std::vector<BYTE> back{0}, text{0};
        if (crc4 && r < 2) {
            for (int c = 0; c < 8; ++c) {
                cells.push_back(CString(kCrcRows[r][c]));
                back.push_back(5);
                text.push_back(0);
            }
        } else {
            BYTE bits[8] = {};
            CL::PM_USHORTToBytes8_L(words[r], bits, 8, 0);
            for (BYTE b : bits) {
                cells.push_back(b ? CString(u"1") : CString(u"0"));
                back.push_back(b ? 4 : 0);
                text.push_back(b ? 1 : 0);
            }
        }
        g.cells.push_back(cells);
        g.back.push_back(back);
        g.text.push_back(text);
    }
    // A layout table of its own around the grid, closed after it.
    m_out.Markup(u"<table border=\"0\">");
    m_out.WriteGrid(g);
    m_out.Markup(u"</table>");
}

void Report::Cas(int channel) {
    UINT slotMask = 0, changed = 0;
    int through = 0;
    BYTE abcd[32] = {};
    if (!m_s.setups->GetABCD_34(channel, slotMask, through, abcd, changed, m_second, false) || !m_parts.cas)
        return;
    m_out.Empty();
    m_out.Font(m_t.fontFixed, 0);
    Grid g;
    g.caption = u"Биты CAS:";
    g.head = {u"КИ", u"A", u"B", u"C", u"D", u"", u"КИ", u"A", u"B", u"C", u"D"};
    g.widths = {2, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1};
    g.align.assign(11, 1);
    // Adds five cells for one slot, its number and four bits. Two halves and the empty column
    // between them make the 11 columns set in widths and align.
    auto half = [&](int slot, std::vector<CString>& cells, std::vector<BYTE>& back, std::vector<BYTE>& text) {
        cells.push_back(TwoDigits(slot));
        back.push_back(0);
        text.push_back(0);
        // When through is 0 all slots show their bits. Otherwise only slots in slotMask do, and
        // the rest keep their number but have blank, uncoloured cells.
        const bool shows = !through || ((slotMask >> slot) & 1);
        BYTE bits[8] = {};
        CL::PM_BYTEToBytes8(abcd[slot], bits, 4);
        for (int b = 0; b < 4; ++b) {
            cells.push_back(!shows ? CString() : bits[b] ? CString(u"1") : CString(u"0"));
            back.push_back(shows && bits[b] ? 4 : 0);
            text.push_back(shows && bits[b] ? 1 : 0);
        }
    };
    // Row 0 pairs slots 1 and 17, row 14 pairs 15 and 31. Slots 0 and 16 are left out of the grid;
    // the entry for 16 gets its own line below.
    for (int r = 0; r < 15; ++r) {
        std::vector<CString> cells;
        std::vector<BYTE> back, text;
        half(r + 1, cells, back, text);
        cells.push_back(CString());
        back.push_back(0);
        text.push_back(0);
        half(r + 17, cells, back, text);
        g.cells.push_back(cells);
        g.back.push_back(back);
        g.text.push_back(text);
    }
    m_out.WriteGrid(g);
    m_out.Empty();
    BYTE bits[8] = {};
    CL::PM_BYTEToBytes8(abcd[16], bits, 4);
    CString line = u"CAS xYxx: ";
    // The second place always shows the letter A, whatever its bit is: bits 1, 0, 1, 1 give
    // "1A11".
    for (int b = 0; b < 4; ++b)
        line += b == 1 ? u'A' : bits[b] ? u'1' : u'0';
    m_out.Line(line);
}

// Writes the voice part if chosen, then the date of the impairment set-up and, if chosen, its
// lines. It returns with the preformatted block still open; Cable or the end of
// WriteSettingsReport closes it.
void Report::General() {
    m_out.Font(m_t.fontFixed, 1);
    m_out.Line(u"Общие ");
    m_out.Font(m_t.fontFixed, 0);
    CCanalsSource& src = *m_s.setups;
    if (m_parts.voice) {
        CStringArray transmit, receive;
        int s = m_second;
        const BYTE channels = src.GetTwoCanalTextsTR(nullptr, transmit, nullptr, s, false);
        src.GetTwoCanalTextsRC(receive, nullptr, m_second, false);
        SetupDate(s);
        m_out.PreOn();
        for (int i = 0; i < transmit.GetSize(); ++i)
            SpacedLine(transmit[i], false);
        UINT* masks = nullptr;
        src.GetTwoTS_TR(&masks, m_second, false);
        Mono();
        for (int c = 0; c < 2; ++c) {
            // Skips a channel that is not in the bit mask or has no transmit slots. The pointer
            // may still be null after the call, so it is tested before indexing.
            if (!(channels & (1 << c)) || !masks || masks[c] == 0)
                continue;
            m_out.Empty();
            m_out.NeedLines(6);
            CString caption;
            caption.Format(u"КИ передачи %c: ", int(c == 0 ? u'A' : u'B'));
            m_out.WriteGrid(TimeSlotGrid(caption, masks[c]));
            m_out.Empty();
        }
        MonoBack();
        for (int i = 0; i < receive.GetSize(); ++i)
            SpacedLine(receive[i], true);
    }
    CStringArray lines;
    UINT mask = m_s.jt ? 0xFFFFFFFF : 0;
    int s = m_second;
    src.GetTwoCanalTextsDistortion(lines, mask, s, false);
    const int n = int(lines.GetSize());
    for (int i = m_parts.impairments ? 0 : n; i <= n; ++i) {
        if (i == (m_parts.impairments ? 0 : n)) {
            // The date is written outside the preformatted block, which the voice part may have
            // left open.
            m_out.PreOff();
            SetupDate(s);
            m_out.PreOn();
            continue;
        }
        const CString& line = lines[i - 1];
        // A line holding just a grave accent is a marker: the start time of the session is written
        // in its place.
        if (line == CString(u"\u0060")) {
            m_out.PreOff();
            m_out.Line(TimeAt(0));
            m_out.PreOn();
        } else {
            SpacedLine(line, true);
        }
    }
}

void Report::Cable() {
    const tagASetupStruct& a = m_s.cable;
    m_out.Empty();
    // Closes the block that General left open, so that the bold heading stands outside it.
    m_out.PreOff();
    m_out.Font(m_t.fontFixed, 1);
    m_out.Line(u"Анализ кабеля");
    m_out.Font(m_t.fontFixed, 0);
    m_out.PreOn();
    CString line;
    // The stored gain has the opposite sign: -20 is printed as 20.
    line.Format(u"Усиление,дБ:         %d", -a.iGain);
    m_out.Line(line);
    m_out.Line(CString(u"Подключение АЦП:   ") + (a.usPlug != 0 ? u"  Высокоомно" : u"  Согласованно"));
    // For kind 10 iRange selects a named pulse; for other kinds it is a range code turned into
    // MHz.
    if (a.sRegKind == 10) {
        line.Format(u"Импульс,нс:         %s", LPCTSTR(CSpAnalog::thFREQ(a.iRange)));
    } else {
        // A damaged range code would shift past the word: none beyond 31.
        const int code = a.iRange >= 0 && a.iRange < 31 ? a.iRange : 0;
        // A value of 5000 from the table is printed as 2.000.
        line.Format(u"Диапазон,МГц:        %.3f", E1Data::FR_KHZ_ADC(code) / 2500.0);
    }
    m_out.Line(line);
    line.Format(u"Время усреднения,с:  %d", int(a.sLast));
    m_out.Line(line);
    m_out.PreOff();
}

// Looks only at the selected HTML writers, so for a print target it returns false.
bool Failed(const SettingsTarget& t) {
    for (int i = 0; i < 2; ++i)
        if ((t.select & (1 << i)) && t.html[i] && t.html[i]->WriteFailed())
            return true;
    return false;
}

bool AnyTarget(const SettingsTarget& t) {
    if (t.print)
        return t.print->IsOpen();
    for (int i = 0; i < 2; ++i)
        if ((t.select & (1 << i)) && t.html[i] && t.html[i]->IsOpen())
            return true;
    return false;
}

} // namespace

// Writes the heading, channels A and B, the general section and the cable section, in that order.
// It returns false without writing when there is no set-up source or no open target, and also when
// a selected file had a write error. Opening, closing and committing are left to the caller.
bool WriteSettingsReport(const SettingsSession& session, int reportSecond, const SettingsParts& parts,
                         SettingsTarget& target) {
    if (!session.setups || !AnyTarget(target))
        return false;
    Report report(session, reportSecond, parts, target);
    Out out(target);
    report.Heading();
    for (int c = 0; c < 2; ++c) {
        if (!parts.channel[c])
            continue;
        if (out.Paper())
            out.Empty();
        else
            out.Break();
        report.Channel(c);
    }
    if (parts.general) {
        if (out.Paper())
            out.Empty();
        else
            out.Break();
        report.General();
    }
    // The cable section needs both bit 4 of the mode and saved analog data; no check box governs
    // it.
    if ((session.mode & 4) && session.analog) {
        if (out.Paper())
            out.Empty();
        report.Cable();
    }
    // Ends the block that General leaves open when no cable section follows.
    out.PreOff();
    return !Failed(target);
}

// Writes the limits that belong to the measurement kind, or nothing when norms are switched off.
// Kind 6 has one level limit, kind 7 an upper and a lower one, kind 8 pairs for frequency,
// attenuation and protection.
void WriteCableNorms(const tagASetupStruct* setup, SettingsTarget& target) {
    if (!setup || setup->bNorms == 0)
        return;
    Out out(target);
    out.PreOn();
    const int kind = setup->sRegKind;
    const int width = kind == 8 ? 9 : 6;
    // Values are stored in hundredths: 1250 becomes "12.50", padded on the left to 9 characters
    // for kind 8 and to 6 otherwise. A limit for which IsMaxNormA returns true is left out.
    auto norm = [&](LPCTSTR name, int value, unsigned whole) {
        if (IsMaxNormA(value, whole, 2))
            return;
        CString number;
        number.Format(u"%*.2f", width, value * 0.01);
        out.Line(CString(name) + number);
    };
    if (kind == 6) {
        norm(u"Норма сверху-уровень,дБм  ", setup->iL, 2);
    } else if (kind == 7) {
        norm(u"Норма сверху-уровень,дБм  ", setup->iL, 2);
        norm(u"Норма снизу- уровень,дБм  ", setup->iLevelMin, 2);
    } else if (kind == 8) {
        norm(u"Норма сверху:Частота,кГц     ", setup->iFreqMax, 5);
        norm(u"Норма снизу: Частота,кГц     ", setup->iFreqMin, 5);
        norm(u"Норма сверху:Затухание,дБ    ", setup->iAttenMax, 2);
        norm(u"Норма снизу: Затухание,дБ    ", setup->iAttenMin, 2);
        norm(u"Норма сверху:Защишенность,дБ ", setup->iProtMax, 2);
        norm(u"Норма снизу: Защишенность,дБ ", setup->iProtMin, 2);
    }
    if (out.Paper()) {
        out.Empty();
    } else {
        out.PreOff();
        out.Each([](CPMHTML& h) { h.LineBreaks(1); });
    }
}

// Gathers what the report and its dialog need to know about the session. The result holds a
// pointer to the source, not a copy, so the source must stay alive while it is used. Without a
// source the title and data flags keep their initial values.
SettingsSession SettingsSessionOf(CGlobals& g) {
    SettingsSession s;
    CMainSource* source = g.m_pSource;
    s.setups = source;
    if (const SYSTEMTIME* start = g.GetSysTimeStart())
        s.start = *start;
    s.mode = g.m_Mode;
    s.joinedSessions = int(g.m_ArchiveFolders.GetSize());
    if (source) {
        s.channelData[0] = source->fCanalData(0) != 0;
        s.channelData[1] = source->fCanalData(1) != 0;
        s.jt = source->IsSavedJT();
        s.analog = source->IsSavedAnalog();
        s.analogExcE = source->IsSavedAnalogExcE();
        // Any one kind of data is enough; ShowSettingsReport opens no dialog when this is false.
        s.reportable = g.TableOrProcessIsPossible() || s.jt || s.analog;
        CString kind;
        source->GetShortDataType(kind);
        s.title = CString(u"Zentor Q-5 №") + GetSessionSerial(g) + u"    " + kind;
    }
    if (g.m_pSpAnalog)
        g.m_pSpAnalog->GetAnalogSetup(s.cable);
    CString start;
    // A start with a year below 1900, such as a zeroed SYSTEMTIME, is replaced by time 0, the
    // beginning of 1970 in UTC, so that there is still a valid time to format.
    const CTime at = s.start.wYear >= 1900 ? CTime(s.start) : CTime(time_t(0));
    CL::PMDateTimeFormatC(&at, start, 0);
    s.sessionLine = CString(s.mode == 12 ? u"Ежедневно с " : u"Сеанс ") + start;
    g.ReadInfoFile(s.mode == 12, s.comment);
    return s;
}
