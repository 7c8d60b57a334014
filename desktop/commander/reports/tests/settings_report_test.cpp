// The analyser settings report written as HTML from fixture set-up records.
// Whole reports are compared with golden files (GoldenFile.h); the pieces
// that the layout rests on are also checked against bytes written by hand.
#include "SettingsReport.h"

#include "CL.h"
#include "GoldenFile.h"
#include "HtmlWriter.h"
#include "PrivatePrint.h"
#include "RecordedPage.h"

#include <PrintTesting.h>
#include "SetupFixture.h"

#include <platform/codepage.h>
#include <platform/kernel.h>
#include <platform/print.h>
#include <platform/recording_dc.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using q5::test::ExpectGolden;
using q5::test::ReadBytes;

// The text as the writer stores it: code page 1251.
std::string Ansi(std::u16string_view text) {
    const int n = WideCharToMultiByte(1251, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(1251, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The font tag of the fixed-pitch face up to its colour.
const std::string kFixed = "<font face=\"Courier new\" size=\"-1\" color=";

SYSTEMTIME Start() {
    SYSTEMTIME st{};
    st.wYear = 2026;
    st.wMonth = 3;
    st.wDay = 5;
    st.wHour = 10;
    st.wMinute = 20;
    st.wSecond = 30;
    return st;
}

class SettingsReportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CL::MyCreateDirectory(u"C:\\Reports\\")); }

    SettingsSession Session(FixtureSetups& setups) const {
        SettingsSession s;
        s.setups = &setups;
        s.start = Start();
        s.channelData[0] = s.channelData[1] = true;
        s.reportable = true;
        s.title = u"Zentor Q-5 №1234    Анализ E1";
        s.sessionLine = u"Сеанс 05/03/26 10:20:30";
        s.comment = u"Линия <1> & \"2\"";
        return s;
    }
    // Writes a report into the own file and the summary; true when written.
    bool Write(const SettingsSession& s, int second, const SettingsParts& parts, bool colour, LPCTSTR own) {
        CPMHTML html[2];
        SettingsTarget t;
        t.newSummary = CL::FileExists(u"C:\\Reports\\_SUMMARY.html") == 0;
        EXPECT_TRUE(html[0].Open(own));
        EXPECT_TRUE(html[1].Open(u"C:\\Reports\\_SUMMARY"));
        t.html[0] = &html[0];
        t.html[1] = &html[1];
        t.select = 3;
        t.colour = colour;
        const bool ok = WriteSettingsReport(s, second, parts, t);
        html[0].Close();
        html[1].Close();
        return ok;
    }

    q5::test::TempRoots m_roots;
    q5::test::ScopedTimeZone m_zone{"UTC"};
};

// Channel A: a terminal in "ИКМ31С" changed at second 50, inserting six
// manual error kinds whose rates wrap, with transmit and receive pattern
// slots. Channel B: an unframed terminal. The common set-up: a voice signal
// on slot 2 of channel A, received on B, and the impairments with the slip
// measurement.
void ColourFixture(FixtureSetups& f) {
    tagCanalData& a = f.port[0].now = CanalRecord(0, 2);
    f.port[0].second = 50;
    a.bTrSinc = 1;
    a.cc.sAIS = 1;
    a.cc.usFill = 0x55;
    a.cc.usSiSa[2] = 0x00F0;
    a.cc.usSiSa[6] = 0x8081; // the changed mark in bit 15 is no bit of the grid
    a.ins.usSendErrorsON = 1;
    a.ins.usSendErrors = 0x3F;
    a.ins.usTimeErr = 2;
    const BYTE rates[6][2] = {{255, 3}, {200, 8}, {150, 1}, {99, 4}, {250, 2}, {7, 5}};
    std::memcpy(a.ins.bErrRate, rates, sizeof rates);
    a.uMPTrTS = 0x0000FFFE;
    a.uMPRcTS = 0x00010000;
    a.usMPType = 3;
    f.hand.usError = 4;
    f.port[1].now = CanalRecord(0, 0);
    tagTwoCanalData& c = f.common;
    c.snd.cSignal = 3;
    c.snd.cLevel = 13;
    c.snd.usFreq1 = 1020;
    c.snd.sRcCanal = 2;
    c.snd.sRcTS = 5;
    c.snd.uTrTS[0] = 0x4;
    c.dist.usCanals = 1;
    c.dist.iFreqOffset = -12;
    c.dist.uSlipRef = 1;
    f.commonBefore = c;
}

// Channel A: a transit channel in "ИКМ30" whose CAS substitution covers
// slots 1, 2 and 17. Channel B: receive only. Slots of no pattern.
void MonoFixture(FixtureSetups& f) {
    tagCanalData& a = f.port[0].now = CanalRecord(2, 3);
    a.cc.usSiSa[0] = 0x00A5;
    a.cc.usSiSa[1] = 0x0003;
    a.cc.uThroughMask = (1u << 1) | (1u << 2) | (1u << 17);
    for (int t = 0; t < 32; ++t)
        a.cc.bABCD[t] = BYTE(t & 0x0F);
    a.cc.bABCD[16] = 0x0B;
    f.port[1].now = CanalRecord(1, 1);
    f.port[1].now.uMPRcTS = 0x3;
    f.hasCommon = true;
    f.common.dist.uDACType = 2;
    f.common.dist.iSinLevel = -105;
    f.common.dist.uSinFreq = 15;
    f.common.dist.uSlipRef = 2;
    f.commonSecond = 20;
    f.commonBefore = f.common;
}

TEST_F(SettingsReportTest, ColourThenMonoIntoOneSummary) {
    FixtureSetups colour;
    ColourFixture(colour);
    SettingsSession s = Session(colour);
    ASSERT_TRUE(Write(s, 100, SettingsParts{}, true, u"C:\\Reports\\Setup000"));

    FixtureSetups mono;
    MonoFixture(mono);
    SettingsSession m = Session(mono);
    m.analog = true; // an E1-level cable session
    m.cable.sRegKind = 7;
    m.cable.iGain = -20;
    m.cable.iRange = 2;
    m.cable.sLast = 15;
    SettingsParts parts;
    parts.voice = false;
    parts.impairments = false;
    ASSERT_TRUE(Write(m, -1, parts, false, u"C:\\Reports\\Setup001"));

    const std::string first = ReadBytes(u"C:\\Reports\\Setup000.html");
    const std::string second = ReadBytes(u"C:\\Reports\\Setup001.html");
    const std::string summary = ReadBytes(u"C:\\Reports\\_SUMMARY.html");
    ExpectGolden("settings_colour.html", first);
    ExpectGolden("settings_mono.html", second);
    ExpectGolden("settings_summary.html", summary);

    // The comment from the session's "Info.txt" cannot add markup.
    EXPECT_NE(first.find(Ansi(u">Линия &lt;1&gt; &amp; \"2\"</td>")), std::string::npos);
    // The title block goes into the summary once, from the first report.
    const std::string title = Ansi(u"Zentor Q-5 №1234");
    EXPECT_NE(second.find(title), std::string::npos);
    EXPECT_EQ(summary.find(title), summary.rfind(title));
    EXPECT_NE(summary.find(title), std::string::npos);

    // The heading at the report second; -1 is one second before the start.
    EXPECT_NE(first.find(Ansi(u"Настройка анализатора 05/03/26 10:22:10")), std::string::npos);
    EXPECT_NE(second.find(Ansi(u"Настройка анализатора 05/03/26 10:20:29")), std::string::npos);
    // A set-up that changed during the session: red in colour, "!!!" else.
    EXPECT_NE(first.find(Ansi(u"color=\"#f00000\"><td ALIGN=\"left\" BGCOLOR=#ffffff>05/03/26 10:21:20</td>")),
              std::string::npos);
    EXPECT_NE(second.find(Ansi(u">05/03/26 10:20:50   !!!</td>")), std::string::npos);

    // Both slot grids in one row of a layout table.
    EXPECT_NE(first.find(Ansi(u"<table border=\"0\"><tr><th VALIGN=TOP><table cellpadding=2 border=\"1\">"
                              u"<CAPTION><H6>КИ передачи:</H6></CAPTION><TBODY>")),
              std::string::npos);
    EXPECT_NE(first.find(Ansi(u"</TBODY></table></th><br><th VALIGN=TOP><table cellpadding=2 border=\"1\">"
                              u"<CAPTION><H6>КИ приема:</H6></CAPTION>")),
              std::string::npos);
    // The S-bits grid has a layout table of its own, closed after it; the
    // CRC-4 structure shows its fixed rows.
    const std::string sBits = Ansi(u"<table border=\"0\"><table cellpadding=2 border=\"1\">"
                                   u"<CAPTION><H6>S-биты FAS/NFAS:</H6></CAPTION><THEAD><TR><TH></TH><TH>1</TH>");
    const std::size_t at = first.find(sBits);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(first.find("</TBODY></table></table>", at), first.find("</TBODY></table>", at));
    EXPECT_NE(first.find("<TD BGCOLOR=#c0c0c0 ALIGN=CENTER>" + kFixed + "\"#000000\">\r\n<p>\r\nC\r\n</p>\r\n"
                         "</font></TD><TD BGCOLOR=#c0c0c0 ALIGN=CENTER>" + kFixed + "\"#000000\">\r\n<p>\r\nR\r\n",
                         at),
              std::string::npos);
    // Without CRC-4 the first row shows the bits of its word, a set bit in
    // grey with white text in black-and-white.
    EXPECT_NE(second.find("<TR><TD BGCOLOR=#ffffff ALIGN=RIGHT>" + kFixed + "\"#000000\">\r\n<p>\r\n FAS Si \r\n"
                          "</p>\r\n</font></TD><TD BGCOLOR=#7f7f7f ALIGN=CENTER>" + kFixed + "\"#ffffff\">\r\n<p>\r\n1\r\n"),
              std::string::npos);
    // CAS in transit: slots outside the substitution mask have empty cells.
    EXPECT_NE(second.find(Ansi(u"CAS xYxx: 1A11")), std::string::npos);
    EXPECT_NE(second.find("\r\n<p>\r\n03\r\n</p>\r\n</font></TD><TD BGCOLOR=#ffffff ALIGN=CENTER>" + kFixed +
                          "\"#000000\">\r\n<p>\r\n\r\n</p>"),
              std::string::npos);
    // The E1-level cable session has its cable section.
    EXPECT_NE(second.find(Ansi(u"Анализ кабеля")), std::string::npos);
    EXPECT_NE(second.find(Ansi(u"Диапазон,МГц:        8.192")), std::string::npos);
    // The received voice line has its macron separator as blanks.
    EXPECT_EQ(first.find("\xAF"), std::string::npos);
}

TEST_F(SettingsReportTest, ChannelOffAndMissingPartsLeftOut) {
    FixtureSetups f;
    f.port[0].now = CanalRecord(0, 0);
    f.port[0].now.usON = 0;
    f.port[1].now = CanalRecord(1, 1);
    f.hasCommon = false;
    SettingsSession s = Session(f);
    s.comment.Empty();
    ASSERT_TRUE(Write(s, 5, SettingsParts{}, true, u"C:\\Reports\\Setup000"));
    const std::string bytes = ReadBytes(u"C:\\Reports\\Setup000.html");
    const std::string off = Ansi(u"Канал A </td></font></b></tr></table></font></b><font face=\"Courier new\" "
                                 u"size=\"-1\" color=\"#000000\"><table border=\"0\"><tr><font face=\"Courier new\" "
                                 u"size=\"-1\" color=\"#000000\"><td ALIGN=\"left\" BGCOLOR=#ffffff>Выключен</td>");
    EXPECT_NE(bytes.find(off), std::string::npos);
    // Receive only and unframed: no S-bits, no CAS, no slots (no pattern).
    EXPECT_EQ(bytes.find("S-"), std::string::npos);
    EXPECT_EQ(bytes.find("CAS"), std::string::npos);
    EXPECT_EQ(bytes.find("VALIGN"), std::string::npos);
    EXPECT_EQ(bytes.find(Ansi(u"Общие ")) != std::string::npos, true);
}

TEST_F(SettingsReportTest, NothingWrittenIsNoSuccess) {
    FixtureSetups f;
    SettingsSession s = Session(f);
    SettingsTarget none;
    EXPECT_FALSE(WriteSettingsReport(s, 0, SettingsParts{}, none));
    CPMHTML closed;
    none.html[0] = &closed;
    none.select = 1;
    EXPECT_FALSE(WriteSettingsReport(s, 0, SettingsParts{}, none));
    s.setups = nullptr;
    CPMHTML open;
    ASSERT_TRUE(open.Open(u"C:\\Reports\\x"));
    none.html[0] = &open;
    EXPECT_FALSE(WriteSettingsReport(s, 0, SettingsParts{}, none));
}

TEST_F(SettingsReportTest, BlackAndWhiteGridsLeaveTheWritersPalette) {
    FixtureSetups f;
    MonoFixture(f);
    CPMHTML html;
    ASSERT_TRUE(html.Open(u"C:\\Reports\\Mono"));
    SettingsTarget t;
    t.html[0] = &html;
    t.select = 1;
    ASSERT_TRUE(WriteSettingsReport(Session(f), 0, SettingsParts{}, t));
    // The writers' colours, but index 4 white (not the default dark blue).
    const char16_t* want[6] = {u"#ffffff", u"#ffff00", u"#f00000", u"#00c000", u"#ffffff", u"#c0c0c0"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(html.PaletteText(i), CString(want[i])) << i;
}

TEST_F(SettingsReportTest, CableNormsHideTheNoNormMarker) {
    struct Case {
        std::int16_t kind;
        std::int32_t values[8]; // levels, frequencies, attenuations, protections
        const char16_t* lines;
    } cases[] = {
        {6, {1234, -250, 0, 0, 0, 0, 0, 0}, u"Норма сверху-уровень,дБм   12.34\r\n"},
        {6, {9999, -250, 0, 0, 0, 0, 0, 0}, u""},
        {7, {-9999, -250, 0, 0, 0, 0, 0, 0}, u"Норма снизу- уровень,дБм   -2.50\r\n"},
        {8, {1, 2, 9999999, 204800, 9999, -9999, 3050, 12},
         u"Норма снизу: Частота,кГц       2048.00\r\nНорма сверху:Защишенность,дБ     30.50\r\n"
         u"Норма снизу: Защишенность,дБ      0.12\r\n"},
        {9, {1, 2, 3, 4, 5, 6, 7, 8}, u""},
    };
    for (const Case& c : cases) {
        tagASetupStruct a{};
        a.sRegKind = c.kind;
        a.bNorms = 1;
        std::int32_t* fields[8] = {&a.iL, &a.iLevelMin, &a.iFreqMax, &a.iFreqMin,
                                   &a.iAttenMax, &a.iAttenMin, &a.iProtMax, &a.iProtMin};
        for (int i = 0; i < 8; ++i)
            *fields[i] = c.values[i];
        CPMHTML html;
        ASSERT_TRUE(html.Open(u"C:\\Reports\\Norms"));
        SettingsTarget t;
        t.html[0] = &html;
        t.select = 1;
        WriteCableNorms(&a, t);
        a.bNorms = 0;
        WriteCableNorms(&a, t); // norms off: nothing
        html.Close();
        const std::string bytes = ReadBytes(u"C:\\Reports\\Norms.html");
        const std::string want = "\r\n<pre>\r\n" + Ansi(c.lines) + "\r\n</pre>\r\n<br>\r\n</body>";
        EXPECT_NE(bytes.find(want), std::string::npos) << c.kind;
        EXPECT_EQ(bytes.find("<pre>"), bytes.rfind("<pre>")) << c.kind;
        ::DeleteFileW(u"C:\\Reports\\Norms.html");
    }
}

// ---- on paper -------------------------------------------------------------------

// The report printed onto a recording page of A4 at 300 dpi.
constexpr int kDpi = 300;
int Dev(int points) {
    return ::MulDiv(points, kDpi, 72);
}

struct PaperRun {
    std::vector<q5::DrawCall> calls;
    COLORREF palette[CPrivatePrint::PALETTE_SIZE] = {};
    int left = 0;      // the left margin, device units
    int a = 0;         // width of "A" in the fixed set

    const q5::DrawCall* Text(std::u16string_view text, std::size_t nth = 0) const {
        return RecordedText(calls, text, nth);
    }
    const q5::DrawCall* CellOf(const q5::DrawCall& text) const { return RecordedCellOf(calls, text); }
    // A horizontal frame line from x at y within the band [y0, y1].
    bool FrameLine(int x, int y0, int y1) const {
        return std::any_of(calls.begin(), calls.end(), [&](const q5::DrawCall& c) {
            return c.kind == q5::DrawCall::Line && c.points[0].x == x && c.points[0].y == c.points[1].y &&
                   c.points[1].x > x + 20 && c.points[0].y >= y0 && c.points[0].y <= y1;
        });
    }
};

PaperRun PrintSettings(const SettingsSession& s, int second, bool colour) {
    CPrivatePrint print(CPrintConfig::Commander());
    HDC dc = q5::CreateRecordingDC(q5::RecordingPage{kDpi, 2480, 3508});
    PaperRun run;
    EXPECT_EQ(print.AttachPrinter(dc), 0);
    print.StartDocument();
    const auto [fixed, prop] = print.AddReportFontSets();
    print.SetLineSpacing(2);
    print.BeginPage();
    SettingsTarget t;
    t.print = &print;
    t.colour = colour;
    t.fontFixed = fixed;
    t.fontProp = prop;
    EXPECT_TRUE(WriteSettingsReport(s, second, SettingsParts{}, t));
    print.EndLastPage();
    print.SelectFont(fixed, 0);
    run.a = print.GetTextSize(u"A").cx;
    run.left = print.GetMargins().left;
    print.EndDocument();
    std::copy(std::begin(print.m_Palette), std::end(print.m_Palette), run.palette);
    run.calls = q5::RecordedCalls(dc);
    ::DeleteDC(dc);
    return run;
}

TEST_F(SettingsReportTest, OnPaperTheGridsAreFramedTablesInThePalette) {
    FixtureSetups f;
    ColourFixture(f);
    const PaperRun run = PrintSettings(Session(f), 100, true);

    // The slot grids stand side by side: the receive grid's caption on the
    // transmit grid's line, 8 points right of its frame.
    const q5::DrawCall* tx = run.Text(u"КИ передачи:");
    const q5::DrawCall* rx = run.Text(u"КИ приема:");
    ASSERT_TRUE(tx && rx);
    EXPECT_EQ(tx->points[0].x, run.left);
    EXPECT_EQ(rx->points[0].y, tx->points[0].y);
    EXPECT_TRUE(tx->bold) << "the caption in bold";
    // 8 columns of 2 characters with 2 points of inset, framed by 1 point
    // lines that neighbours share.
    const int half = Dev(1) / 2;
    const int column = 2 * run.a + 2 * half + 2 * Dev(2);
    EXPECT_EQ(rx->points[0].x, run.left + 8 * (column - half) + half + Dev(8));
    EXPECT_TRUE(run.FrameLine(run.left, tx->points[0].y, tx->points[0].y + 2 * tx->fontHeight));
    EXPECT_TRUE(run.FrameLine(rx->points[0].x, rx->points[0].y, rx->points[0].y + 2 * rx->fontHeight));

    // Slot 1 is sent (dark blue under olive), slot 0 not (white); the first
    // "16" is the transmit grid's (not sent), the second the receive grid's.
    const q5::DrawCall* slot0 = run.Text(u"00");
    const q5::DrawCall* slot1 = run.Text(u"01");
    const q5::DrawCall* rx16 = run.Text(u"16", 1);
    ASSERT_TRUE(slot0 && slot1 && rx16);
    ASSERT_TRUE(run.CellOf(*slot0) && run.CellOf(*slot1) && run.CellOf(*rx16));
    EXPECT_EQ(RecordedCellFill(run.calls, *slot0), RGB(255, 255, 255));
    EXPECT_EQ(RecordedCellFill(run.calls, *slot1), RGB(0, 0, 128));
    EXPECT_EQ(slot1->color, RGB(192, 192, 0));
    EXPECT_EQ(slot0->color, RGB(0, 0, 0));
    EXPECT_EQ(RecordedCellFill(run.calls, *rx16), RGB(0, 0, 128));
    EXPECT_GT(rx16->points[0].x, rx->points[0].x);
    EXPECT_LT(slot1->points[0].x, rx->points[0].x);

    // The S-bits: a header row, the CRC-4 rows grey, the row names on the
    // right of their cells.
    const q5::DrawCall* caption = run.Text(u"S-биты FAS/NFAS:");
    const q5::DrawCall* crc = run.Text(u"C");
    const q5::DrawCall* name = run.Text(u"NFAS Si ");
    ASSERT_TRUE(caption && crc && name);
    EXPECT_EQ(caption->points[0].x, run.left);
    EXPECT_GT(crc->points[0].y, caption->points[0].y);
    ASSERT_TRUE(run.CellOf(*crc) && run.CellOf(*name));
    EXPECT_EQ(RecordedCellFill(run.calls, *crc), RGB(192, 192, 192));
    // The row name whole inside its cell, right-aligned.
    const int inset = Dev(1) / 2 + Dev(2);
    EXPECT_GE(name->points[0].x, run.CellOf(*name)->points[0].x + inset);
    EXPECT_EQ(name->points[0].x + name->width, run.CellOf(*name)->points[1].x - inset);
    // The changed set-up's date in red.
    const q5::DrawCall* date = run.Text(u"05/03/26 10:21:20");
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->color, RGB(240, 0, 0));
}

TEST_F(SettingsReportTest, OnPaperBlackAndWhiteGridsAreGreyAndThePaletteComesBack) {
    FixtureSetups f;
    MonoFixture(f);
    const PaperRun run = PrintSettings(Session(f), 0, false);
    // Channel A in transit: slots 1 and 17 of the substitution mask show
    // their bits, slots 3 and 19 none; the CAS grid's header stands above.
    const q5::DrawCall* head = run.Text(u"КИ");
    const q5::DrawCall* slot1 = run.Text(u"01");
    const q5::DrawCall* slot3 = run.Text(u"03");
    ASSERT_TRUE(head && slot1 && slot3);
    EXPECT_LT(head->points[0].y, slot1->points[0].y);
    auto bits = [&](const q5::DrawCall* row) {
        int n = 0;
        for (const auto& c : run.calls)
            if (c.kind == q5::DrawCall::Text && (c.text == u"0" || c.text == u"1") && c.points[0].y == row->points[0].y)
                ++n;
        return n;
    };
    EXPECT_EQ(bits(slot1), 8);
    EXPECT_EQ(bits(slot3), 0);
    const q5::DrawCall* set = nullptr;
    for (const auto& c : run.calls)
        if (c.kind == q5::DrawCall::Text && c.text == u"1" && c.points[0].y > head->points[0].y)
            set = set ? set : &c;
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(RecordedCellFill(run.calls, *set), RGB(127, 127, 127));
    EXPECT_EQ(set->color, RGB(255, 255, 255));
    // After the grids the colour palette is in force again.
    const COLORREF colour[6] = {RGB(255, 255, 255), RGB(192, 192, 0), RGB(240, 0, 0),
                                RGB(0, 192, 0),     RGB(0, 0, 128),   RGB(192, 192, 192)};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(run.palette[i], colour[i]) << i;
}

// Printed to a PDF file: the grids' texts come back whole and in place.
// (Q5_REPORT_SCREENS names a folder to keep the file in.)
TEST_F(SettingsReportTest, APrintToPdfKeepsTheGridsWholeAndSideBySide) {
    for (const bool colour : {true, false}) {
        FixtureSetups f;
        colour ? ColourFixture(f) : MonoFixture(f);
        const std::string pdf = m_roots.Root() + (colour ? "/settings_colour.pdf" : "/settings_mono.pdf");
        HDC dc = q5::CreatePrinterDC(pdf);
        CPrivatePrint print(CPrintConfig::Commander());
        ASSERT_EQ(print.AttachPrinter(dc), 0);
        print.StartDocument();
        const auto [fixed, prop] = print.AddReportFontSets();
        print.ResetMargins();
        print.SetLineSpacing(2);
        print.BeginPage();
        SettingsTarget t;
        t.print = &print;
        t.colour = colour;
        t.fontFixed = fixed;
        t.fontProp = prop;
        ASSERT_TRUE(WriteSettingsReport(Session(f), colour ? 100 : 0, SettingsParts{}, t));
        print.EndLastPage();
        print.EndDocument();
        ::DeleteDC(dc);
        if (const char* folder = std::getenv("Q5_REPORT_SCREENS"))
            std::filesystem::copy_file(pdf, std::string(folder) + pdf.substr(pdf.rfind('/')),
                                       std::filesystem::copy_options::overwrite_existing);
        const auto pages = q5::test::ReadPdfWords(pdf);
        ASSERT_FALSE(pages.empty());
        const q5::test::PdfPage& page = pages[0];
        ASSERT_NE(page.Find("NFAS"), nullptr) << "the row name keeps its first letter";
        if (colour) {
            const auto* tx = page.Find("передачи:");
            const auto* rx = page.Find("приема:");
            ASSERT_TRUE(tx && rx);
            EXPECT_NEAR(rx->yMin, tx->yMin, 0.5) << "side by side";
            EXPECT_GT(rx->xMin, tx->xMax);
        } else {
            EXPECT_NE(page.Text().find("CAS xYxx: 1A11"), std::string::npos);
        }
    }
}

} // namespace
