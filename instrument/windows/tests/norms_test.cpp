// The norm functions: the worked cases of the norm as one table, the column
// positions of the two norm lines, the text field, the parameter texts, the
// two statements of the norm kept as they stand, and records with any bytes.
#include "CL.h"
#include "Globals.h"
#include "Norms.h"
#include "QentisFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

tag92 Defaults() {
    tag92 r{};
    CGlobals::ReadFile92(nullptr, &r);
    return r;
}

tag92 Route(int limitType, std::initializer_list<std::pair<int, int>> sections) {
    tag92 r = Defaults();
    r.iLimitType = limitType;
    r.sShareFromRoute = 1;
    r.sSections = short(sections.size());
    int i = 0;
    for (auto [type, length] : sections) {
        r.sect[i].iType = type;
        r.sect[i].iLength = length;
        ++i;
    }
    return r;
}

std::u16string S(const CString& s) { return std::u16string(s.GetString()); }
// For the failure messages.
std::string N(const std::u16string& s) { return std::string(LPCSTR(CW2A(s.c_str(), CP_UTF8))); }

} // namespace

TEST(Norms, WorkedCases) {
    struct Case {
        const char* name;
        tag92 r;
        double share, esr, sesr, bber, result;
    };
    tag92 percent = Defaults();
    percent.iShare = 100000;
    tag92 international = Route(0, {{0, 100}});
    international.usInternational = 1;
    const Case cases[] = {
        {"defaults", Defaults(), 0, 0, 0, 0, -1.0},
        {"one МПС 100 km long-term", Route(0, {{0, 100}}), 0.075, 0.003, 0.000075, 0.0000225, 0.075},
        {"МПС 60+50 km one run cut to 100", Route(0, {{0, 60}, {0, 50}}), 0.075, 0.003, 0.000075, 0.0000225,
         0.075},
        {"СМП 3000 km long-term", Route(0, {{2, 3000}}), 0.048, 0.04 * 0.048, 0.001 * 0.048, 0.0003 * 0.048,
         0.048},
        {"СМП 3000 km in service", Route(1, {{2, 3000}}), 0.056, 0.02 * 0.056, 0.001 * 0.056, -1.0, 0.056},
        {"ВЗПС 620 km in service: bad type data", Route(1, {{1, 620}}), 0, 0, 0, -1.0, 0},
        {"ВЗПС 620 km long-term: cut to 600", Route(0, {{1, 620}}), 0.075, 0.003, 0.000075, 0.0000225, 0.075},
        {"percentage 100000", percent, 1.0, 0.04, 0.001, 0.0003, -1.0},
        {"international long-term", international, 0.075, 0.003, 0.0005 * 0.075, 0.0002 * 0.075, 0.075},
    };
    for (const Case& c : cases) {
        tag92 r = c.r;
        double esr, sesr, bber, share = -5;
        GetBasicData92(&r, esr, sesr, bber, &share);
        EXPECT_NEAR(share, c.share, 1e-12) << c.name;
        EXPECT_NEAR(esr, c.esr, 1e-12) << c.name;
        EXPECT_NEAR(sesr, c.sesr, 1e-12) << c.name;
        EXPECT_NEAR(bber, c.bber, 1e-12) << c.name;
        CString one, two;
        EXPECT_NEAR(GetResults92(&r, one, two), c.result, 1e-12) << c.name;
        EXPECT_EQ(std::memcmp(&r, &c.r, sizeof r), 0) << c.name << ": the record is not changed";
    }
}

TEST(Norms, InServiceLinesAndColumns) {
    // СМП 1000 km (share 0.03), limit type 1, system clear, one day.
    tag92 r = Route(1, {{2, 1000}});
    r.iDuration = 3;
    double esr, sesr, bber;
    GetBasicData92(&r, esr, sesr, bber, nullptr);
    double esB, sesB, esS1, esS2, sesS1, sesS2;
    GetOperational92(1, 0, 86400, esr, sesr, esB, sesB, esS1, esS2, sesS1, sesS2);
    EXPECT_NEAR(esB, 25.92, 1e-9);
    EXPECT_NEAR(esS1, 15.74, 0.01);
    EXPECT_NEAR(esS2, 36.10, 0.01);
    EXPECT_NEAR(sesB, 1.296, 1e-9);
    EXPECT_EQ(sesS1, 0.0);
    EXPECT_NEAR(sesS2, 3.57, 0.01);

    CString one, two;
    EXPECT_NEAR(GetResults92(&r, one, two), 0.03, 1e-12);
    EXPECT_EQ(S(one), u"ES:  S1=16    S2=36    BISO=26   ");
    EXPECT_EQ(S(two), u"SES: S1=0     S2=4     BISO=1     US=0    ");
    EXPECT_EQ(one.GetLength(), 33);
    EXPECT_EQ(two.GetLength(), 42);

    // Seven days show the unavailability allowance; option 0 means 900 s.
    r.iDuration = 4;
    r.dMaxUSR = 0.1;
    GetResults92(&r, one, two);
    EXPECT_NE(S(two).find(u" US=605"), std::u16string::npos) << N(S(two));  // 604800 x 0.001
    r.iDuration = 0;
    GetOperational92(1, 1, 900, 1.0, 1.0, esB, sesB, esS1, esS2, sesS1, sesS2);
    EXPECT_DOUBLE_EQ(esB, 90.0);  // factor 0.1 with the system set
    GetResults92(&r, one, two);
    EXPECT_EQ(S(one).substr(0, 8), u"ES:  S1=");
}

TEST(Norms, LongTermLines) {
    tag92 r = Route(0, {{0, 100}});
    CString one, two;
    GetResults92(&r, one, two);
    EXPECT_EQ(S(one).substr(0, 5), u"USR =");
    EXPECT_EQ(S(one).find(u"   ESR ="), 14u) << N(S(one));
    EXPECT_EQ(S(two).find(u"   BBER="), 14u) << N(S(two));
    EXPECT_EQ(S(one).back(), u'%');
    EXPECT_EQ(one.GetLength(), 31);
    EXPECT_EQ(two.GetLength(), 31);
    EXPECT_NE(S(one).find(u"0.10000%"), std::u16string::npos) << N(S(one));
    EXPECT_NE(S(one).find(u"E-1%"), std::u16string::npos) << N(S(one));  // ESR 0.3 %
}

TEST(Norms, StatementsKeptAsWritten) {
    // In service, path type 0: (c - 20) x 0.0005 x 0.035, not + 0.035.
    EXPECT_DOUBLE_EQ(GetPCEAllot92(0, 100, 1), 80 * 0.0005 * 0.035);
    EXPECT_DOUBLE_EQ(GetPCEAllot92(0, 1, 2), 0.0);
    EXPECT_DOUBLE_EQ(GetPCEAllot92(0, 41, 0), 60 * 0.00075);
    // The first in-service "ВЗПС" entry.
    EXPECT_DOUBLE_EQ(GetPCEAllot92(1, 50, 1), 0.0023);
    EXPECT_DOUBLE_EQ(GetPCEAllot92(1, 50, 0), 0.0062);
    EXPECT_DOUBLE_EQ(GetPCEAllot92(1, 51, 1), 0.03);
    // A path type other than 0 and 1 reads the table of type 2.
    EXPECT_DOUBLE_EQ(GetPCEAllot92(7, 250, 0), 0.004);
}

TEST(Norms, RunsAndCaps) {
    // Two ВЗПС runs split by an МПС section: each run capped on its own.
    tag92 r = Route(1, {{1, 600}, {1, 600}, {0, 100}, {1, 600}});
    EXPECT_NEAR(GetRouteAllotOp92(&r), 0.075 + 80 * 0.0005 * 0.035 + 0.075, 1e-12);
    // Long-term: 700 km of ВЗПС cut to 600.
    tag92 l = Route(0, {{1, 300}, {1, 400}, {2, 250}});
    EXPECT_NEAR(GetRouteAllotLong92(&l), 0.075 + 0.004, 1e-12);
    // "РСП" and "ССП " add to SESR only.
    tag92 x = Route(0, {{0, 100}, {2, 250}});
    x.sect[0].usRSP = 2;
    x.sect[1].sSSP = 1;
    x.sect[5].usRSP = 9;  // not in use
    double esr, sesr, bber, share;
    GetBasicData92(&x, esr, sesr, bber, &share);
    EXPECT_NEAR(sesr, 0.001 * share + 0.001 + 0.0001, 1e-12);
}

TEST(Norms, TextField) {
    struct Case {
        const char16_t* text;
        int width;
        unsigned alignment;
        const char16_t* out;
    } cases[] = {
        {u"ab", 5, 1, u" ab  "}, {u"ab", 5, 2, u"   ab"}, {u"ab", 5, 0, u"ab   "}, {u"ab", 5, 9, u"ab   "},
        {u"abcdefg", 5, 0, u"abcde"}, {u"abcdefg", 5, 2, u"abcde"}, {u"", 3, 1, u"   "}, {u"ab", 0, 0, u""},
    };
    for (const Case& c : cases) {
        TCHAR out[16];
        PMFormatTCHAR(c.text, c.width, c.alignment, out);
        EXPECT_EQ(std::u16string(out), c.out) << c.width << " " << c.alignment;
    }
    TCHAR same[8] = u"xy";  // in place
    PMFormatTCHAR(same, 4, 2, same);
    EXPECT_EQ(std::u16string(same), u"  xy");
}

TEST(Norms, ParameterTextsAndTables) {
    tag92 r = Defaults();
    CString t;
    Add92ParamString(&r, 0, t);
    EXPECT_EQ(S(t), u"<=102.4 ");
    Add92ParamString(&r, 1, t);
    EXPECT_EQ(S(t), u"<=1.50 ");
    Add92ParamString(&r, 2, t);
    EXPECT_EQ(S(t), u"<=0.20 ");
    Add92ParamString(&r, 3, t);
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(std::u16string(thLIMIT_TYPE(0)), u"Долговременные измерения");
    EXPECT_EQ(std::u16string(thLIMIT_TYPE(2)), u"Ввод после ремонта");
    EXPECT_EQ(std::u16string(thLIMIT_TYPE(3)), u"");
    EXPECT_EQ(GetPCETypeMaxLength(0), 100u);
    EXPECT_EQ(GetPCETypeMaxLength(1), 600u);
    EXPECT_EQ(GetPCETypeMaxLength(2), 12500u);
    EXPECT_EQ(GetPCETypeMaxLength(99), 12500u);
}

// Records with any bytes: bad fields count as their checked values, nothing
// indexes past a table, and the file is repaired only in memory.
TEST(Norms, UncheckedFieldsCountAsChecked) {
    tag92 bad = Route(5, {{9, 0}, {-3, -40}});
    bad.iDuration = 77;
    tag92 good = Route(0, {{2, 1}, {2, 1}});
    double a[4], b[4];
    GetBasicData92(&bad, a[0], a[1], a[2], &a[3]);
    GetBasicData92(&good, b[0], b[1], b[2], &b[3]);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(a[i], b[i]) << i;
    CString one, two, g1, g2;
    GetResults92(&bad, one, two);
    GetResults92(&good, g1, g2);
    EXPECT_EQ(S(one), S(g1));
    EXPECT_EQ(S(two), S(g2));

    // In service with a duration option outside 0..4: 15 minutes; a length
    // of 0 counts 1, so c - 20 does not wrap.
    tag92 op = Route(2, {{0, 0}});
    op.iDuration = -1;
    op.sSections = 0;
    double esr, sesr, bber, share;
    GetBasicData92(&op, esr, sesr, bber, &share);
    EXPECT_DOUBLE_EQ(share, 0.0);
    GetResults92(&op, one, two);
    EXPECT_EQ(S(one).substr(0, 5), u"ES:  ");

    // Section counts beyond 14 and huge shares or USR still give numbers.
    tag92 wild;
    std::memset(&wild, 0xA5, sizeof wild);
    wild.dMaxUSR = std::nan("");
    GetResults92(&wild, one, two);
    GetBasicData92(&wild, esr, sesr, bber, &share);
    EXPECT_TRUE(std::isfinite(esr));
    tag92 big = Defaults();
    big.iLimitType = 1;
    big.iShare = 0x7FFFFFFF;
    big.iDuration = 4;
    big.dMaxUSR = 1e300;
    GetResults92(&big, one, two);
    EXPECT_EQ(two.GetLength(), 42);  // values too long for their fields are cut
    big.iShare = 0;
    GetResults92(&big, one, two);
    EXPECT_EQ(S(two).substr(33), u" US=21474") << N(S(two));
    // Null records.
    EXPECT_EQ(GetResults92(nullptr, one, two), -1.0);
    GetBasicData92(nullptr, esr, sesr, bber, &share);
    EXPECT_EQ(share, 0.0);
}

class NormsFile : public qentis_test::QentisTest {};

TEST_F(NormsFile, ReadFileChecksIndexFields) {
    CString path;
    g->GetIniFile92(path);
    tag92 bad = Route(7, {{3, 0}, {1, -5}, {0, 50}});
    bad.iDuration = 9;
    ASSERT_TRUE(CL::SaveIniFileFullFN(path, &bad, sizeof bad));
    tag92 r{};
    CGlobals::ReadFile92(&path, &r);
    EXPECT_EQ(r.iLimitType, 0);
    EXPECT_EQ(r.iDuration, 0);
    EXPECT_EQ(r.sSections, 3);
    EXPECT_EQ(r.sect[0].iType, 2);
    EXPECT_EQ(r.sect[0].iLength, 1);
    EXPECT_EQ(r.sect[1].iType, 1);
    EXPECT_EQ(r.sect[1].iLength, 1);
    EXPECT_EQ(r.sect[2].iLength, 50);
    // The file itself keeps its bytes until it is saved again.
    tag92 onDisk{};
    ASSERT_TRUE(CL::ReadIniFileFullFN(path, &onDisk, sizeof onDisk, true));
    EXPECT_EQ(std::memcmp(&onDisk, &bad, sizeof bad), 0);
}
