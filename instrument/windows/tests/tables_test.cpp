// The result tables: verdicts against the norms, which tables, rows and
// header lines a session has, the cell texts, the labels, "Tables.ini" and
// the norms button.
#include "Tables.h"

#include "Norms.h"
#include "QentisFixture.h"
#include "TablesSession.h"

#include <cmath>
#include <fstream>
#include <map>
#include <tuple>

namespace {
using namespace qentis_test;
using namespace tables;

// Gives the tests a standard string, which compares by value against u"" literals and fits into
// the maps and vectors below.
std::u16string U(const CString& s) { return std::u16string(s.GetString()); }

// Builds a record with norms switched on. The limit type and duration are stored unchecked, which
// lets a test pass values out of range. The frequency and jitter limits are filled in even when
// signal is false, so setting bSignalOn later is enough to have them judged.
tag92 Norms(int limitType, int duration, bool signal = false, bool oneDirection = false) {
    tag92 n{};
    n.bOn = 1;
    n.bSignalOn = signal ? 1 : 0;
    n.sOneDirection = oneDirection ? 1 : 0;
    n.iLimitType = limitType;
    n.iDuration = duration;
    n.dMaxUSR = 0.1;
    n.sSections = 1;
    n.iShare = 100000;  // the whole objective
    n.fFreqLimit = 102.4f;
    n.fJitter1 = 1.5f;
    n.fJitter2 = 0.2f;
    return n;
}

// ---- Verdicts ----------------------------------------------------------------------

TEST(TablesVerdicts, Threshold92OverLimitTypeDurationSecondsCountAndRatio) {
    Limits92 op;  // S1 2.4 and S2 7.6 become 2 and 8; BISO 10.5 becomes 11
    op.esLimit1 = 2.4;
    op.esLimit2 = 7.6;
    // The SES limits round to 0 and 3: no such second passes, 1 to 3 are conditional and 4 is
    // rejected. The BISO of 1.4 becomes 1, so over seven days one passes and two fail.
    op.sesLimit1 = 0.2;
    op.sesLimit2 = 3.1;
    op.esBiso = 10.5;
    op.sesBiso = 1.4;
    // Long-term limits are ratios, and both limits of a pair are equal, so there is no conditional
    // band between them.
    Limits92 lt;
    lt.esLimit1 = lt.esLimit2 = 0.04;
    lt.sesLimit1 = lt.sesLimit2 = 0.001;
    lt.bber = 0.0002;
    struct Case {
        int limitType, duration;
        const Limits92* limits;
        // The length of the test picks the operational rule, which is why the rows sit at its
        // edges: 900 and 901 s, 604799 and 604800 s. For unavailability, 0.1 % of 10000 s is 10,
        // and of 604800 s is 604.8, so 604 passes and 605 fails. The one-day operational row
        // allows none, though 0.1 % of 86400 s would be 86.
        int seconds, kind;
        // Operational rules look at the count, long-term ones at the ratio. The ratio is passed in
        // as given: 3456 of 86400 s is exactly 0.04, the objective itself.
        double count, ratio;
        int verdict;
    } cases[] = {
        // Operational, 900 s or less: any errored second fails.
        {1, 0, &op, 900, kKindES, 0, 0, kAccepted},
        {1, 0, &op, 900, kKindES, 1, 0, kRejected},
        {1, 0, &op, 900, kKindSES, 1, 0, kRejected},
        // Between: S1 and S2 rounded, "Условно принят" between them.
        {1, 1, &op, 901, kKindES, 2, 0, kAccepted},
        {1, 1, &op, 3600, kKindES, 3, 0, kConditional},
        {1, 1, &op, 3600, kKindES, 5, 0, kConditional},
        {1, 1, &op, 3600, kKindES, 8, 0, kConditional},
        {1, 1, &op, 3600, kKindES, 9, 0, kRejected},
        {2, 3, &op, 604799, kKindSES, 0, 0, kAccepted},
        {2, 3, &op, 604799, kKindSES, 1, 0, kConditional},
        {2, 3, &op, 604799, kKindSES, 4, 0, kRejected},
        // Seven days and more: BISO rounded.
        {1, 4, &op, 604800, kKindES, 11, 0, kAccepted},
        {1, 4, &op, 604800, kKindES, 12, 0, kRejected},
        {1, 4, &op, 700000, kKindSES, 1, 0, kAccepted},
        {1, 4, &op, 700000, kKindSES, 2, 0, kRejected},
        // Long-term: a ratio equal to its objective passes.
        {0, 0, &lt, 86400, kKindES, 3456, 0.04, kAccepted},
        {0, 0, &lt, 86400, kKindES, 3457, 0.0400001, kRejected},
        {0, 0, &lt, 86400, kKindSES, 86, 0.001, kAccepted},
        {0, 0, &lt, 86400, kKindSES, 87, 0.0010001, kRejected},
        {0, 0, &lt, 86400, kKindBBE, 0, 0.0002, kAccepted},
        {0, 0, &lt, 86400, kKindBBE, 0, 0.00021, kRejected},
        // No BBE verdict under operational limits; an unknown kind has none.
        {1, 4, &op, 604800, kKindBBE, 1000, 1.0, kVerdictNone},
        {0, 0, &lt, 86400, 4, 1, 1.0, kVerdictNone},
        // Unavailability: allowed 0.1 % long-term and for the 7-day option only.
        {0, 2, &lt, 10000, kKindUS, 10, 0, kAccepted},
        {0, 2, &lt, 10000, kKindUS, 11, 0, kRejected},
        {1, 4, &op, 604800, kKindUS, 604, 0, kAccepted},
        {1, 4, &op, 604800, kKindUS, 605, 0, kRejected},
        {1, 3, &op, 86400, kKindUS, 0, 0, kAccepted},
        {1, 3, &op, 86400, kKindUS, 1, 0, kRejected},
    };
    for (const Case& c : cases) {
        // The duration option goes into the record while the seconds are a separate argument, so a
        // row can pair an option with a length just beside a boundary.
        const tag92 n = Norms(c.limitType, c.duration);
        EXPECT_EQ(Threshold92(n, *c.limits, c.count, c.ratio, c.seconds, c.kind), c.verdict)
            << "type " << c.limitType << " option " << c.duration << " " << c.seconds << " s kind " << c.kind
            << " count " << c.count << " ratio " << c.ratio;
    }
}

TEST(TablesVerdicts, LimitsComeFromTheNormFunctions) {
    tag92 n = Norms(1, 2);  // in service, 2 hours
    const Limits92 l = GetLimits92(n);
    double esr = 0, sesr = 0, bber = 0;
    // The expected values are rebuilt from the basic rates: BISO is half the test length times the
    // rate, and the limits lie two square roots to either side. A BISO of 9 would give 3 and 15; a
    // BISO of 1 would give -1 below, which is held at 0.
    GetBasicData92(&n, esr, sesr, bber, nullptr);
    EXPECT_NEAR(l.esBiso, 0.5 * 7200 * esr, 1e-9);
    EXPECT_NEAR(l.esLimit1, std::max(0.0, l.esBiso - 2 * std::sqrt(l.esBiso)), 1e-9);
    EXPECT_NEAR(l.esLimit2, l.esBiso + 2 * std::sqrt(l.esBiso), 1e-9);
    EXPECT_EQ(NormTestSeconds(n), 7200);
    // Long-term norms have no BISO, marked by -1, and the second limit repeats the first, so the
    // verdict has no middle band.
    const Limits92 longTerm = GetLimits92(Norms(0, 2));
    EXPECT_EQ(longTerm.esLimit2, longTerm.esLimit1);
    EXPECT_EQ(longTerm.sesLimit2, longTerm.sesLimit1);
    EXPECT_GT(longTerm.bber, 0);
    EXPECT_EQ(longTerm.esBiso, -1);
    EXPECT_EQ(NormTestSeconds(Norms(0, 0)), 604800);
    // A corrupt record: a duration option and limit type out of range count as 0.
    tag92 bad = Norms(7, 99);
    EXPECT_EQ(NormTestSeconds(bad), 604800);
    EXPECT_EQ(NormTypeText(bad), u"Долговременные измерения");
    EXPECT_EQ(NormTypeText(Norms(2, 4)), u"Ввод после ремонта, 7дней");
}

// ---- Tables, rows and header lines -------------------------------------------------------

Session Channels(bool a, BYTE fa, bool pa, bool b = false, BYTE fb = 0, bool pb = false) {
    // Index 0 is the first channel and 1 the second. Norms, delay and archive keep the defaults of
    // Session, and the tests switch them on afterwards. The second channel is out of use unless
    // asked for.
    Session s;
    s.inUse[0] = a;
    s.frame[0] = fa;
    s.payload[0] = pa;
    s.inUse[1] = b;
    s.frame[1] = fb;
    s.payload[1] = pb;
    return s;
}

// Collects the table numbers in ascending order, so a test can compare the whole list and notice
// an extra table as well as a missing one.
std::vector<int> Offered(const Session& s) {
    std::vector<int> out;
    for (int t = 0; t < kTables; ++t)
        if (TableExists(s, t, 3))
            out.push_back(t);
    return out;
}

// Keeps the order of ListedRows, since the comparison also fixes the order in which rows appear on
// screen.
std::vector<std::u16string> Names(const Session& s, int table) {
    std::vector<std::u16string> out;
    for (int r : ListedRows(s, table))
        out.push_back(U(RowName(s, table, r)));
    return out;
}

TEST(TablesStructure, TablesRowsAndHeaderLinesOverChannelSetUpsAndNorms) {
    struct Case {
        const char* what;
        Session s;
        std::vector<int> tables;
        int table;
        std::vector<std::u16string> rows;
        // Zero means no header. The full header has six lines: the title, two for signal norms,
        // one for the direction, and one each for ES and SES. Without signal norms four remain,
        // and a long-term record with neither option has three.
        int headerLines;
    };
    // Everything else about this session would offer all eight tables; the delay flag alone cuts
    // the offer to table 0 and adds the two delay rows.
    Session delay = Channels(true, 4, true, true, 4, true);
    delay.delay = true;
    delay.norms = Norms(1, 0, true, true);
    Session off = Channels(true, 0, false);
    Session full = Channels(true, 4, true, true, 4, true);
    // The base for two more sessions, which are copied from it and change one thing each: longTerm
    // the norms, archive the flag. A difference in their results therefore comes from that one
    // change.
    full.norms = Norms(1, 2, true, true);
    Session longTerm = full;
    longTerm.norms = Norms(0, 0, false, false);
    // One channel with frame 2 and no payload test: table 3 is not offered, and the rows LOM CAS,
    // MRAI and PL are missing from the defects.
    Session crc = Channels(true, 2, false);
    crc.norms = Norms(1, 0, false, true);
    Session archive = full;
    archive.archive = true;
    const std::vector<std::u16string> param5 = {u"Уровень,дБ", u"ОтклЧастоты,Гц", u"Джиттер,ЕИ", u"ДжиттерПФ1,ЕИ",
                                                u"ДжиттерПФ2,ЕИ"};
    std::vector<std::u16string> param7 = param5;
    param7.push_back(u"Задержка,ЕИ");
    param7.push_back(u"Задержка,мкс");
    Case cases[] = {
        {"delay", delay, {0}, 0, param7, 3},
        {"unframed, no pattern", off, {0, 1, 2, 7}, 1, {u"LOS", u"AIS"}, 0},
        {"unframed errors", off, {0, 1, 2, 7}, 2, {u"Кода", u"Цикл+", u"Цикл-"}, 0},
        {"norms off: table 7 offered, no rows", off, {0, 1, 2, 7}, 7, {}, 0},
        {"CRC-4 without CAS", crc, {0, 1, 2, 4, 5, 6, 7}, 1,
         {u"LOS", u"AIS", u"LOF", u"LOM CRC", u"RAI"}, 0},
        {"CRC-4 errors", crc, {0, 1, 2, 4, 5, 6, 7}, 2, {u"Кода", u"FAS", u"CRC4", u"E-bit", u"Цикл+", u"Цикл-"}, 0},
        {"operational, no signal norms, one direction", crc, {0, 1, 2, 4, 5, 6, 7}, 7,
         {u"M.2100 по FAS и RAI", u"M.2100 по CRC4 и E-bit"}, 4},
        {"operational header of table 4", crc, {0, 1, 2, 4, 5, 6, 7}, 4, {u"AS", u"US", u"ES", u"SES"}, 4},
        {"no header for G.826 under operational norms", crc, {0, 1, 2, 4, 5, 6, 7}, 6,
         {u"AS", u"US", u"ES", u"SES", u"BBE"}, 0},
        {"complete norms header", full, {0, 1, 2, 3, 4, 5, 6, 7}, 7,
         {u"Параметры сигнала", u"G.821 и M.2100 по BER", u"M.2100 по FAS и RAI", u"M.2100 по CRC4 и E-bit"}, 6},
        {"all defects", full, {0, 1, 2, 3, 4, 5, 6, 7}, 1,
         {u"LOS", u"AIS", u"LOF", u"LOM CAS", u"LOM CRC", u"RAI", u"MRAI", u"PL"}, 0},
        {"signal parameters with signal norms", full, {0, 1, 2, 3, 4, 5, 6, 7}, 0, param5, 3},
        {"long-term report", longTerm, {0, 1, 2, 3, 4, 5, 6, 7}, 7, {u"G.826 по CRC4 и E-bit"}, 3},
        {"long-term header of table 6", longTerm, {0, 1, 2, 3, 4, 5, 6, 7}, 6,
         {u"AS", u"US", u"ES", u"SES", u"BBE"}, 3},
        {"no header for table 3 under long-term norms", longTerm, {0, 1, 2, 3, 4, 5, 6, 7}, 3,
         {u"AS", u"US", u"ES", u"SES"}, 0},
        {"archive variant: no norms header", archive, {0, 1, 2, 3, 4, 5, 6, 7}, 7,
         {u"Параметры сигнала", u"G.821 и M.2100 по BER", u"M.2100 по FAS и RAI", u"M.2100 по CRC4 и E-bit"}, 0},
    };
    for (Case& c : cases) {
        EXPECT_EQ(Offered(c.s), c.tables) << c.what;
        EXPECT_EQ(Names(c.s, c.table), c.rows) << c.what;
        EXPECT_EQ(HeaderLines(c.s, c.table), c.headerLines) << c.what;
        // Starts at -1 so that a NormsHeader which never sets the count can't pass for one that
        // reports zero lines.
        int lines = -1;
        NormsHeader(c.s, c.table, &lines);
        EXPECT_EQ(lines, c.headerLines) << c.what << ": the header has as many lines as counted";
    }
}

TEST(TablesStructure, CompleteNormsHeaderOfTheFinalReport) {
    Session s = Channels(true, 4, true);
    s.norms = Norms(1, 2, true, true);
    // The norm functions take a pointer to a record they may write, so they get a copy and the
    // session's own norms stay as set.
    tag92 n = s.norms;
    CString f, j1, j2, es, ses;
    // The limits are formatted by the same functions the program uses, so this test fixes the
    // order, captions and line breaks of the header but not the number formats.
    Add92ParamString(&n, 0, f);
    Add92ParamString(&n, 1, j1);
    Add92ParamString(&n, 2, j2);
    GetResults92(&n, es, ses);
    EXPECT_EQ(U(NormsHeader(s, 7)), U(CString(u"Нормы\nПараметры сигнала:   ОтклЧастоты,Гц") + f +
                                      u"\nДжиттерПФ1,ЕИ" + j1 + u" ДжиттерПФ2,ЕИ" + j2 +
                                      u"\nГотовность в одном направлении\n" + es + u"\n" + ses));
    // With norms switched off the header is empty, even though every limit is still in the record.
    s.norms.bOn = 0;
    EXPECT_TRUE(NormsHeader(s, 7).IsEmpty());
}

// ---- Cells ---------------------------------------------------------------------------------

// Whole-session figures by (port, record, group, graph).
class FakeReader : public Reader {
public:
    // A key that isn't in the map leaves both outputs untouched, so the cell code sees its own
    // starting values. The tests use this for "no figures", which is displayed differently from a
    // stored pair of zeros.
    void LogData(int port, int, int record, const tagE1GistoStruct& g, BYTE, double& count, double& base) override {
        auto it = log.find({port, record, g.usGroup, g.usGraph});
        if (it == log.end())
            return;
        count = it->second.first;
        base = it->second.second;
    }
    // The key order differs from that of the log: port, defect, record here, but port, record,
    // group, graph there.
    void AlarmsData(int port, int, int defect, int record, int& seconds, int& observed) override {
        auto it = alarms.find({port, defect, record});
        if (it == alarms.end())
            return;
        seconds = it->second.first;
        observed = it->second.second;
    }
    // The unnamed argument plays no part in the lookup. A kind may be negative: -1 is the
    // frequency deviation in the tests below.
    void ParamData(int port, int kind, int, int record, int& low, int& high) override {
        auto it = params.find({port, kind, record});
        if (it == params.end())
            return;
        low = it->second.first;
        high = it->second.second;
    }
    std::map<std::tuple<int, int, int, int>, std::pair<double, double>> log;
    std::map<std::tuple<int, int, int>, std::pair<int, int>> alarms;
    std::map<std::tuple<int, int, int>, std::pair<int, int>> params;
};

// Runs FillChannel for one channel and gathers the cell texts by row name. Verdicts are appended
// to the caller's map, so a map used again for the same table must be cleared first, or the old
// verdicts stay in front. The overall verdict starts at 0 on each call and isn't carried from
// table to table.
std::map<std::u16string, std::vector<std::u16string>> Cells(const Session& s, Reader& r, int table, int channel,
                                                            int* overall = nullptr,
                                                            std::map<std::u16string, std::vector<int>>* verdicts = nullptr) {
    int o = 0;
    std::map<std::u16string, std::vector<std::u16string>> out;
    for (const RowCells& rc : FillChannel(s, r, table, channel, o)) {
        // The first list column holds the row name, so there is one cell fewer than there are
        // columns.
        const int columns = ListColumns(table) - 1;
        for (int c = 0; c < columns; ++c) {
            out[U(RowName(s, table, rc.row))].push_back(U(rc.cells[c]));
            if (verdicts)
                (*verdicts)[U(RowName(s, table, rc.row))].push_back(rc.verdicts[c]);
        }
    }
    if (overall)
        *overall = o;
    return out;
}

using V = std::vector<std::u16string>;

TEST(TablesCells, EveryFormatOnASmallFixtureSession) {
    Session s = Channels(true, 4, true, true, 4, true);
    // Seconds count from 0, so second 99 is the hundredth and agrees with the 100 covered seconds.
    s.currentSecond = 99;
    s.coveredSeconds = 100;
    FakeReader r;
    // Errors: a count past 10^10, a frame slip without base, a zero base.
    r.log[{0, 0, 2, 1}] = {12345678901.0, 2.048e12};
    // The negative base is no usable base; the percentage is then taken of the session's 100
    // seconds, giving 5.0000%.
    r.log[{0, 0, 3, 1}] = {5, -0.1};
    // A stored pair of zeros gives a dash for the count and another for the ratio, while a figure
    // that was never stored gives a single short dash.
    r.log[{0, 0, 2, 2}] = {0, 0};
    r.log[{0, 0, 2, 7}] = {3, 0};
    r.log[{0, 0, 2, 3}] = {40, 400000};
    // G.821 by bits, M.2100 by FAS (near end only), G.826 by CRC-4.
    r.log[{0, 0, 4, 11}] = {990, 1000};
    // In these groups graph 11 feeds the row AS, graph 1 the row US and graph 2 the row ES. ES is
    // left out for this group, so its cell must be a dash.
    r.log[{0, 0, 4, 1}] = {10, 1000};
    r.log[{0, 0, 5, 2}] = {0, 0};
    r.log[{0, 0, 7, 11}] = {990, 1000};
    r.log[{0, 0, 7, 2}] = {4, 1000};
    // Table 6 uses finer percentages: 12 of 990000 is 0.00001212, printed as 1.212E-3%, and 4 of
    // 1000 is printed as 4.000E-1%.
    r.log[{0, 0, 7, 4}] = {12, 990000};
    // Group 9 fills the second column of table 6, group 7 the first. One second of 1000 gives
    // 0.10000%.
    r.log[{0, 0, 9, 1}] = {1, 1000};
    // Defects and signal parameters.
    r.alarms[{0, 0, 0}] = {30, 1000};
    r.alarms[{0, 3, 0}] = {0, 0};
    // Levels are stored as tenths without the minus sign, and the high value is printed first: 150
    // becomes -15.0 and 120 becomes -12.0.
    r.params[{0, 0, 0}] = {120, 150};
    // The high value comes first here too, so the pair -3 and 5 is printed as 5÷-3.
    r.params[{0, -1, 0}] = {-3, 5};
    // Equal ends are printed as one value. Jitter is stored in hundredths, so 12 becomes 0.120.
    r.params[{0, 1, 0}] = {12, 12};

    auto t2 = Cells(s, r, 2, 0);
    EXPECT_EQ(t2[u"Битов"], (V{u"1.23457E10  6.0282E-3", u"5    5.0000%"}));
    EXPECT_EQ(t2[u"Кода"], (V{u" –         –", u"– "})) << "a zero base";
    EXPECT_EQ(t2[u"FAS"], (V{u"40  1.0000E-4", u"– "}));
    EXPECT_EQ(t2[u"Цикл+"], (V{u"3          –", u"         –"})) << "frame slips have no base";
    EXPECT_EQ(t2[u"Цикл-"], (V{u"– ", u"         –"}));

    auto t3 = Cells(s, r, 3, 0);
    EXPECT_EQ(t3[u"AS"], V{u"990   99.0000%"});
    EXPECT_EQ(t3[u"US"], V{u"10    1.0000%"});
    EXPECT_EQ(t3[u"ES"], V{u"– "});

    auto t4 = Cells(s, r, 4, 0);
    EXPECT_EQ(t4[u"ES"], (V{u" –         –", u"– "}));

    auto t6 = Cells(s, r, 6, 0);
    EXPECT_EQ(t6[u"AS"], (V{u"990  99.00000%", u"– "}));
    EXPECT_EQ(t6[u"ES"], (V{u"4  4.000E-1%", u"– "}));
    EXPECT_EQ(t6[u"BBE"], (V{u"12  1.212E-3%", u"– "}));
    EXPECT_EQ(t6[u"US"], (V{u"– ", u"1   0.10000%"}));

    auto t1 = Cells(s, r, 1, 0);
    EXPECT_EQ(t1[u"LOS"], V{u"30    3.0000% "});
    EXPECT_EQ(t1[u"LOM CAS"], V{u"– "}) << "nothing observed";

    auto t0 = Cells(s, r, 0, 0);
    EXPECT_EQ(t0[u"Уровень,дБ"], V{u"-15.0÷-12.0"});
    EXPECT_EQ(t0[u"ОтклЧастоты,Гц"], V{u"5÷-3"});
    EXPECT_EQ(t0[u"Джиттер,ЕИ"], V{u"0.120"});
    EXPECT_EQ(t0[u"ДжиттерПФ1,ЕИ"], V{u"– "});

    // Channel B has no figures at all.
    auto b = Cells(s, r, 3, 1);
    EXPECT_EQ(b[u"AS"], V{u"– "});
}

TEST(TablesCells, ArchiveSumsEveryDayWithoutOverflow) {
    Session s = Channels(true, 4, true);
    s.archive = true;
    // One record per day, 45 in all; in the archive variant the cells are sums over them.
    s.fullRecords[0] = 45;
    s.norms = Norms(1, 0);  // not judged in the archive variant
    FakeReader r;
    for (int day = 0; day < 45; ++day) {
        r.log[{0, day, 2, 1}] = {4.0e9, 1.0e14};
        r.log[{0, day, 7, 2}] = {86400, 86400};
    }
    // Replaces day 7 of the bit errors with negative values that must be skipped, not added. The
    // other 44 days give 44 x 4.0e9 = 1.76e11 errors over 4.4e15, hence 4.0000E-5. The ES record
    // of that day stays, so ES sums all 45 days: 45 x 86400 = 3888000.
    r.log[{0, 7, 2, 1}] = {-0.1, -0.1};  // a day without figures
    int overall = 0;
    std::map<std::u16string, std::vector<int>> verdicts;
    auto t2 = Cells(s, r, 2, 0, &overall, &verdicts);
    EXPECT_EQ(t2[u"Битов"][0], u"1.76000E11  4.0000E-5");
    auto t6 = Cells(s, r, 6, 0, &overall, &verdicts);
    EXPECT_EQ(t6[u"ES"][0], u"3888000   1.000E2%");
    // Every second was errored and norms are switched on, yet there is no verdict, because the
    // archive variant doesn't judge.
    EXPECT_EQ(overall, kVerdictNone);
}

TEST(TablesCells, VerdictsRaiseTheOverallVerdictAndTheLabel) {
    Session s = Channels(true, 4, true, false);
    s.norms = Norms(1, 2);  // in service, 2 hours
    // The session doesn't work out its limits from the norms by itself, so a test that wants
    // verdicts has to set both.
    s.limits = GetLimits92(s.norms);
    s.live = true;
    FakeReader r;
    // Duration option 2 leads to record 3. Figures stored under another record would be missed,
    // and the cells would have no figures to judge.
    const int first = 5 - 2;  // the record of the 2-hour test
    r.log[{0, first, 4, 11}] = {100, 100};
    r.log[{0, first, 4, 1}] = {0, 100};
    r.log[{0, first, 4, 2}] = {0, 100};
    int overall = 0;
    std::map<std::u16string, std::vector<int>> verdicts;
    // Second 99 is far short of the 7200 s of the test, so an accepted result must still be
    // labelled as unfinished.
    s.currentSecond = 99;
    Cells(s, r, 3, 0, &overall, &verdicts);
    EXPECT_EQ(verdicts[u"AS"], std::vector<int>{kVerdictNone});
    EXPECT_EQ(verdicts[u"ES"], std::vector<int>{kAccepted});
    EXPECT_EQ(overall, kAccepted);
    EXPECT_EQ(U(ChannelLabel(s, 3, 0, overall).text), u"Измерения не закончены");
    s.currentSecond = 7198;  // live: the next second completes the 2 hours
    EXPECT_EQ(U(ChannelLabel(s, 3, 0, overall).text), u"Принят");
    s.currentSecond = 99;
    r.log[{0, first, 4, 2}] = {100, 100};  // above S2 of a 2-hour test
    // Cells appends to this map; without the clear, the accepted verdict of the first call would
    // stay in front of the new one.
    verdicts.clear();
    Cells(s, r, 3, 0, &overall, &verdicts);
    EXPECT_EQ(verdicts[u"ES"], std::vector<int>{kRejected});
    const Label l = ChannelLabel(s, 3, 0, overall);
    EXPECT_EQ(U(l.text), u"Не принят") << "a rejection finishes the test at once";
    EXPECT_EQ(l.background, kColorRejected);
    // The final report judges the rows of its tables; the signal row is shown
    // but does not count in the overall verdict.
    s.norms.bSignalOn = 1;
    // A deviation of -200 lies outside the limit of 102.4 that Norms put into the record, so the
    // signal row is rejected on the low side.
    r.params[{0, -1, first}] = {-200, 0};
    auto t7 = Cells(s, r, 7, 0, &overall);
    EXPECT_EQ(t7[u"Параметры сигнала"], V{u"Не принят"});
    EXPECT_EQ(t7[u"G.821 и M.2100 по BER"], V{u"Не принят"});
    // No figures were stored for the FAS group, so the row has a plain hyphen in place of a
    // verdict.
    EXPECT_EQ(t7[u"M.2100 по FAS и RAI"], V{u"-"});
    EXPECT_EQ(overall, kRejected);
}

// The final report judges a figure by count / base: errors counted over a
// zero base exceed the objective; none over a zero base pass.
TEST(TablesCells, TheReportJudgesErrorsOverAZeroBaseAsExceeding) {
    Session s = Channels(true, 4, true, false);
    s.norms = Norms(0, 0);  // long-term objectives: the ratio decides
    s.limits = GetLimits92(s.norms);
    s.currentSecond = 99;
    struct Case {
        double count, base;
        const char16_t* verdict;
    };
    // 500 of 1000 is a ratio of 0.5, far over the objective; together with 0 of 1000 it shows that
    // an ordinary base is still judged by division.
    for (const Case c : {Case{5, 0, u"Не принят"}, Case{0, 0, u"Принят"}, Case{0, 1000, u"Принят"},
                         Case{500, 1000, u"Не принят"}}) {
        FakeReader r;
        // These norms read record 0, while the 2-hour test above reads record 3.
        r.log[{0, 0, 7, 2}] = {c.count, c.base};  // G.826 ES
        int overall = 0;
        auto t7 = Cells(s, r, 7, 0, &overall);
        // Long-term norms without signal norms leave a single row in the report, so begin() below
        // is the G.826 row.
        ASSERT_EQ(t7.size(), 1u);
        EXPECT_EQ(t7.begin()->second, V{c.verdict}) << c.count << "/" << c.base;
    }
}

TEST(TablesCells, LabelsOfChannelsAndTables) {
    Session s = Channels(true, 0, false, false);
    // The second channel is out of use, which decides the label and hides the list before the
    // table matters.
    EXPECT_EQ(U(ChannelLabel(s, 0, 1, kVerdictNone).text), u"Выключен");
    EXPECT_FALSE(ChannelLabel(s, 0, 1, kVerdictNone).listShown);
    // The channel is in use but unframed, so table 4 has nothing to display for it.
    EXPECT_EQ(U(ChannelLabel(s, 4, 0, kVerdictNone).text), u"Показатели отсутствуют");
    Label l7 = ChannelLabel(s, 7, 0, kVerdictNone);
    EXPECT_EQ(U(l7.text), u"Нормы не заданы");
    EXPECT_FALSE(l7.listShown);
    EXPECT_TRUE(l7.shown);
    // Without norms for the table the label stays hidden.
    Label l2 = ChannelLabel(s, 2, 0, kVerdictNone);
    EXPECT_TRUE(l2.listShown);
    EXPECT_FALSE(l2.shown);
    // The same session now gets long-term norms and a framed signal, so table 6 is judged, but no
    // verdict exists yet. The label must then appear and say so, not stay hidden.
    s.norms = Norms(0, 0);
    s.frame[0] = 4;
    Label l6 = ChannelLabel(s, 6, 0, kVerdictNone);
    EXPECT_TRUE(l6.shown);
    EXPECT_EQ(U(l6.text), u"Показатели ошибок не измерены");
}

// ---- The window ---------------------------------------------------------------------------------

class TablesWindowTest : public QentisTest {
protected:
    // Creates the folder that holds Tables.ini for this kind of session, so the window can save
    // its settings there when it closes.
    void SetUp() override {
        QentisTest::SetUp();
        g->m_Mode = 4;
        reg.bRegKind = 11;
        std::filesystem::create_directories(roots.CreateCard() + "/Korvane/E1/INI_IMIT");
    }
    // The window works with the state object of the base fixture, so it has to be closed before
    // that is torn down.
    void TearDown() override {
        Close();
        QentisTest::TearDown();
    }
    // Builds the stored session without loading it. Records and a Setup92.ini written between Make
    // and Open are therefore what the window finds.
    tables_session::Session& Make(tables_session::Port a, tables_session::Port b, BYTE kind = 11) {
        m_session = std::make_unique<tables_session::Session>(roots, 3600, kind, a, b);
        return *m_session;
    }
    // Needs a session from Make. The session folder and the time are set before Create, so the
    // window has both when it starts up.
    CTables& Open() {
        EXPECT_TRUE(m_session->Load(source));
        g->m_SessionFolder = m_session->Folder();
        w = std::make_unique<CTables>(nullptr, kWindowTemplate, 0, kToolBar, g.get());
        SYSTEMTIME start{2026, 11, 0, 1, 12, 0, 0, 0};
        // The last second is 3599 counted from 0, which makes the 3600 s of the stored session.
        w->SetTablesTime(start, 3599);
        EXPECT_TRUE(w->Create(kWindowTemplate));
        return *w;
    }
    // Can be called again after the window is gone, as TearDown does after a test that closed it
    // itself. Closing also writes Tables.ini, so tests read the file after this call.
    void Close() {
        if (w && w->m_hWnd)
            w->DestroyWindow();
        w.reset();
    }
    // A file that can't be opened gives an empty vector, which differs from any expected content
    // in these tests.
    std::vector<std::uint8_t> ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::unique_ptr<tables_session::Session> m_session;
    std::unique_ptr<CTables> w;
};

// Byte 2 of the file is the chosen table and byte 3 the number of tables offered. The count is
// written anew on saving, so a 3 read from the file becomes 8. A file that isn't exactly four
// bytes long is ignored as a whole, including bytes 0 and 1.
TEST_F(TablesWindowTest, SettingsFileDefaultsAndFallBackToTableZero) {
    const std::string file = roots.CreateCard() + "/Korvane/E1/INI_IMIT/Tables.ini";
    Make({true, 4, true}, {true, 2, false});
    struct Case {
        std::vector<std::uint8_t> bytes;
        int table;
        std::vector<std::uint8_t> saved;
    } cases[] = {
        {{}, 0, {0, 0, 0, 8}},                  // missing file
        {{7, 9, 5, 3}, 5, {7, 9, 5, 8}},        // bytes 0 and 1 kept
        {{1, 2, 200, 8}, 0, {1, 2, 0, 8}},      // no such table
        {{1, 2, 5}, 0, {0, 0, 0, 8}},           // short
        {{1, 2, 5, 8, 0}, 0, {0, 0, 0, 8}},     // long
    };
    for (const Case& c : cases) {
        // The previous round saved its settings on closing, so without this the "missing file" row
        // would depend on the order of rows.
        std::filesystem::remove(file);
        if (!c.bytes.empty())
            tables_session::WriteBytes(file, c.bytes);
        CTables& t = Open();
        EXPECT_EQ(t.Table(), c.table);
        EXPECT_EQ(t.TableBox().GetCount(), 8);
        Close();
        EXPECT_EQ(ReadFile(file), c.saved);
    }
}

TEST_F(TablesWindowTest, DelaySessionOffersOnlySignalParametersWithSevenRows) {
    const std::string file = roots.CreateCard() + "/Korvane/E1/INI_DELAY/Tables.ini";
    std::filesystem::create_directories(roots.CreateCard() + "/Korvane/E1/INI_DELAY");
    // Table 4 exists in other sessions but not in this one, so the window falls back to table 0
    // and saves that, with a count of 1.
    tables_session::WriteBytes(file, {0, 0, 4, 8});
    Make({true, 4, true}, {true, 4, true}, 1);
    CTables& t = Open();
    EXPECT_EQ(t.TableBox().GetCount(), 1);
    EXPECT_EQ(t.Table(), 0);
    ASSERT_TRUE(t.List(0));
    EXPECT_EQ(t.List(0)->GetItemCount(), 7);
    EXPECT_EQ(std::u16string(t.List(0)->GetCellText(6, 0)), u"Задержка,мкс");
    Close();
    EXPECT_EQ(ReadFile(file), (std::vector<std::uint8_t>{0, 0, 0, 1}));
}

TEST_F(TablesWindowTest, ChannelOffAndNormsOffLabels) {
    Make({true, 0, false}, {false, 0, false});
    CTables& t = Open();
    EXPECT_EQ(t.TableBox().GetCount(), 4) << "tables 0, 1, 2 and 7";
    CString text;
    t.Label(1).GetText(text);
    EXPECT_EQ(U(text), u"Выключен");
    EXPECT_FALSE(t.List(1)->IsWindowVisible());
    // ChooseItem takes a position in the box, not a table number. With tables 0, 1, 2 and 7
    // offered, position 3 is table 7.
    t.ChooseItem(3);  // the final report, norms off
    EXPECT_EQ(t.Table(), 7);
    EXPECT_FALSE(t.List(0)->IsWindowVisible());
    t.Label(0).GetText(text);
    EXPECT_EQ(U(text), u"Нормы не заданы");
    EXPECT_TRUE(t.Label(0).IsWindowVisible());
}

// The table box as the user drops it: the list shows every table of the
// session below the field, a click on one shows it, and the keys move
// through the tables and Return closes the list.
TEST_F(TablesWindowTest, TheDroppedBoxShowsEveryTableAndAClickOrReturnChoosesOne) {
    Make({true, 4, true}, {true, 4, true});
    CTables& t = Open();
    // The clicks below go to screen positions, so the window has to be visible and its messages
    // handled first.
    t.ShowWindow(SW_SHOW);
    Pump();
    CComboBox& box = t.TableBox();
    ASSERT_EQ(box.GetCount(), 8);
    CRect field;
    box.GetWindowRect(&field);
    q5::ui::InjectClick(field.left + 20, field.CenterPoint().y);
    Pump();
    ASSERT_TRUE(box.GetDroppedState());
    CRect list;
    box.GetDroppedControlRect(&list);
    const int row = box.GetItemHeight(0);
    EXPECT_GE(list.Height(), 8 * row) << "all eight tables, no scrolling";
    // A click on the sixth row of the list as it lies on the screen below the field.
    HWND under = ::WindowFromPoint(POINT{field.left + 20, field.bottom + 5 * row + row / 2});
    EXPECT_NE(under, t.m_hWnd) << "the list covers the window there";
    q5::ui::InjectClick(field.left + 20, field.bottom + 5 * row + row / 2);
    Pump();
    EXPECT_FALSE(box.GetDroppedState());
    EXPECT_EQ(t.Table(), 5);
    // Dropped again: Down moves to the next table, Return closes the list.
    q5::ui::InjectClick(field.left + 20, field.CenterPoint().y);
    Pump();
    ASSERT_TRUE(box.GetDroppedState());
    // A key press is two events, down and then up.
    for (const bool down : {true, false})
        q5::ui::InjectKey(VK_DOWN, down);
    Pump();
    for (const bool down : {true, false})
        q5::ui::InjectKey(VK_RETURN, down);
    Pump();
    EXPECT_FALSE(box.GetDroppedState());
    EXPECT_EQ(t.Table(), 6);
}

TEST_F(TablesWindowTest, StoredFiguresOfTheWholeSessionRecord) {
    auto& s = Make({true, 4, true}, {true, 2, false});
    auto rec = s.Record(0);
    // Of 3600 s, 3590 are available, and the other 10 appear as US: 99.7222% and 0.2778%. ES and
    // SES are taken of the available time instead: 7 of 3590 is 0.1950% and 2 of 3590 is 0.0557%.
    tables_session::Put(rec, tables_session::GroupAt(4, 1), 3590);  // available
    tables_session::Put(rec, tables_session::GroupAt(4, 2), 7);     // ES
    tables_session::Put(rec, tables_session::GroupAt(4, 3), 2);     // SES
    tables_session::Put(rec, tables_session::DefectAt(0), 10);      // LOS
    // Record returned a copy to edit, so the changes must be put back, and before Open, which
    // loads the session.
    s.SetRecord(0, rec);
    CTables& t = Open();
    t.ChooseItem(3);  // G.821 by BER
    ASSERT_EQ(t.List(0)->GetItemCount(), 4);
    EXPECT_EQ(std::u16string(t.List(0)->GetCellText(0, 1)), u"3590   99.7222%");
    EXPECT_EQ(std::u16string(t.List(0)->GetCellText(1, 1)), u"10    0.2778%");
    EXPECT_EQ(std::u16string(t.List(0)->GetCellText(2, 1)), u"7    0.1950%");
    EXPECT_EQ(std::u16string(t.List(0)->GetCellText(3, 1)), u"2    0.0557%");
    EXPECT_FALSE(t.List(1)->IsWindowVisible()) << "B has no payload test";
    t.ChooseItem(1);  // defects
    EXPECT_EQ(std::u16string(t.List(0)->GetCellText(0, 1)), u"10    0.2778% ");
}

TEST_F(TablesWindowTest, CorruptNormsAndSessionWithoutItsRecordOpenEveryTable) {
    auto& s = Make({true, 4, true}, {true, 4, true});
    // Every byte 0xFF: out-of-range limit type and duration, NaN limits.
    tables_session::WriteBytes(s.LinuxFolder() + "/Setup92.ini", std::vector<std::uint8_t>(212, 0xFF));
    CTables& t = Open();
    std::filesystem::remove(s.Path(0, 5));  // the whole-session file goes missing
    std::filesystem::remove(s.Path(1, 5));
    // Drops the copy already loaded; otherwise the window could go on showing figures from files
    // that are gone.
    source.UnloadSavedFile(0);
    source.UnloadSavedFile(1);
    ASSERT_EQ(t.TableBox().GetCount(), 8);
    EXPECT_EQ(int(t.Norms().iLimitType), 0);
    EXPECT_EQ(int(t.Norms().iDuration), 0);
    for (int item = 0; item < 8; ++item) {
        t.ChooseItem(item);
        // Stands in for the recording thread reporting a new second, so each table is also
        // refreshed while its record is missing.
        t.SendMessage(WM_DATATHREAD_SECOND, 3600, 0);
        for (int ch = 0; ch < 2; ++ch) {
            CPMListCtrl* list = t.List(ch);
            // A hidden list is skipped, as its cells aren't shown. In a visible one both dash
            // forms count as "no figures": the short dash of the figure tables and the hyphen of
            // the final report.
            for (int r = 0; list->IsWindowVisible() && r < list->GetItemCount(); ++r) {
                const std::u16string cell = list->GetCellText(r, 1);
                EXPECT_TRUE(cell == u"– " || cell == u"-") << item << " " << r << " " << std::string(cell.begin(), cell.end());
            }
        }
    }
}

// The window as its user sees it, landscape and portrait, on a stored session
// judged against long-term norms (written when Q5_QENTIS_SCREENSHOT_DIR names a folder).
TEST_F(TablesWindowTest, ScreensAsPng) {
    const char* dir = std::getenv("Q5_QENTIS_SCREENSHOT_DIR");
    if (!dir || !*dir)
        GTEST_SKIP() << "Q5_QENTIS_SCREENSHOT_DIR names no folder";
    CFont label, list, row;
    label.CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans Condensed");
    list.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans Mono");
    row.CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
    // The state keeps plain pointers to these local fonts, so each window that uses them must be
    // closed before this function returns; the loop below does that.
    g->m_pFontLabel = &label;
    g->m_pFontReport = &list;
    g->m_pFontRow = &row;
    auto& s = Make({true, 4, true}, {true, 2, false});
    for (int p = 0; p < 2; ++p) {
        auto rec = s.Record(p);
        tables_session::Put(rec, tables_session::DefectAt(0), 10 + p);
        tables_session::Put(rec, tables_session::GroupAt(7, 1), 3590 - p);
        // The second channel gets 207 errored seconds against 7 in the first, so the two halves of
        // the picture differ.
        tables_session::Put(rec, tables_session::GroupAt(7, 2), 7 + 200 * p);
        tables_session::Put(rec, tables_session::GroupAt(7, 3), 2);
        tables_session::Put(rec, tables_session::GroupAt(9, 1), 3580);
        tables_session::Put(rec, tables_session::GroupAt(9, 2), 1);
        // 2048000 bits per second over 3600 s; the product doesn't fit into 32 bits.
        tables_session::Put(rec, tables_session::ErrorsAt(0), 7372800000ull, 8);
        tables_session::Put(rec, tables_session::ErrorsAt(1), 12345, 8);
        tables_session::Put(rec, tables_session::Group3At(1), 17);
        s.SetRecord(p, rec);
    }
    tag92 n = Norms(0, 0, true, false);
    // Setup92.ini is the raw memory of the record, so the structure is written byte for byte.
    tables_session::WriteBytes(s.LinuxFolder() + "/Setup92.ini",
                               std::vector<std::uint8_t>(reinterpret_cast<std::uint8_t*>(&n),
                                                         reinterpret_cast<std::uint8_t*>(&n) + sizeof n));
    for (const auto& [w, h, name] : {std::tuple{640, 480, "landscape"}, std::tuple{480, 640, "portrait"}}) {
        // The size is set before the window opens, so that it is laid out for this orientation
        // from the start.
        q5::SetScreenSize(w, h);
        CTables& t = Open();
        for (int item : {6, 2, 7}) {
            t.ChooseItem(item);
            Pump();
            t.UpdateWindow();
            Pump();
            EXPECT_TRUE(q5::ui::SaveScreenPng(std::string(dir) + "/tables_" + std::to_string(t.Table()) + "_" + name +
                                              ".png"));
        }
        Close();
    }
    // The screen size outlives this test, so the landscape size is put back for those that follow.
    q5::SetScreenSize(640, 480);
}

class NormsStub : public CTables {
public:
    using CTables::CTables;
    // Takes the place of the user: it edits the record and returns true for OK. It must be set
    // before OnNorm92, since calling an empty std::function throws.
    std::function<bool(tag92&)> run;

protected:
    bool RunNormsDialog(tag92& record) override { return run(record); }
};

TEST_F(TablesWindowTest, NormsSavedWholeAfterOkAndDroppedWhenRecordingChanged) {
    Make({true, 4, true}, {true, 4, true});
    ASSERT_TRUE(m_session->Load(source));
    g->m_SessionFolder = m_session->Folder();
    CString path;
    g->GetIniFile92(path);
    EXPECT_EQ(U(path), U(m_session->Folder() + u"Setup92.ini"));
    // Repeats the steps of Open by hand, because Open creates a plain CTables and the dialog has
    // to be replaced here.
    auto stub = std::make_unique<NormsStub>(nullptr, kWindowTemplate, 0, kToolBar, g.get());
    SYSTEMTIME start{2026, 11, 0, 1, 12, 0, 0, 0};
    stub->SetTablesTime(start, 3599);
    ASSERT_TRUE(stub->Create(kWindowTemplate));
    tag92 chosen{};
    stub->run = [&](tag92& r) {
        r.bOn = 1;
        r.iLimitType = 1;
        r.iDuration = 1;
        r.sSections = 1;
        r.iShare = 50000;
        // Taken after the edits, so it also holds the fields the window filled in beforehand; the
        // file must match all 212 bytes, not just the five changed here.
        chosen = r;
        return true;
    };
    stub->OnNorm92();
    const auto bytes = ReadFile(m_session->LinuxFolder() + "/Setup92.ini");
    ASSERT_EQ(bytes.size(), 212u);
    EXPECT_EQ(std::memcmp(bytes.data(), &chosen, 212), 0);
    EXPECT_EQ(int(stub->Norms().iLimitType), 1);
    // A positive BISO shows that the limits were worked out anew from the chosen operational
    // norms.
    EXPECT_GT(stub->Limits().esBiso, 0);
    EXPECT_EQ(U(stub->NormTypeText()), u"Ввод в эксплуатацию,  1час");
    // The recording was switched on meanwhile: the change is dropped.
    stub->run = [&](tag92& r) {
        r.iLimitType = 2;
        // Recording starts while the dialog is open, so a check made before it opened would miss
        // this; the state has to be looked at again after OK.
        g->m_Recording = 1;
        return true;
    };
    stub->OnNorm92();
    EXPECT_EQ(int(stub->Norms().iLimitType), 1);
    // Neither the window's record nor the file may change: limit type 2 must appear in neither.
    EXPECT_EQ(ReadFile(m_session->LinuxFolder() + "/Setup92.ini"), bytes);
    g->m_Recording = 0;
    // Close looks after w alone, so this window is destroyed here, while the fixture's state still
    // exists.
    stub->DestroyWindow();
}

} // namespace
