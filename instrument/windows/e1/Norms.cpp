/*
 * Computes the error limits of a digital path from its tag92 record and lays them out as two
 * fixed-width text lines. GetResults92 drives it: GetBasicData92 turns the record into ESR, SESR
 * and BBER, with the path's share taken from the record or summed over the route's sections. For
 * in-service limit types GetOperational92 then turns the two rates into counts for the test
 * duration with a lower and an upper bound. The route and limit functions work on a copy passed
 * through Check92 and share nothing but constant tables.
 */
#include "Norms.h"

#include "CL.h"
#include "DataD.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace {

const TCHAR* const kLimitTypes[] = {u"Долговременные измерения", u"Ввод в эксплуатацию",
                                    u"Ввод после ремонта"};

// Share tables of path types 1 and 2: bound in km, long-term and in-service
// share. The first in-service entry of type 1 is 0.0023 as the norm states it.
struct ShareRow {
    unsigned bound;
    double longTerm;
    double inService;
};
// Bounds must ascend, because the lookup takes the first row that is long enough: 120 km of type 1
// falls into the 150 row.
const ShareRow kType1[] = {{50, 0.0062, 0.0023},  {100, 0.0125, 0.03}, {150, 0.0188, 0.039},
                           {200, 0.025, 0.048},   {300, 0.0375, 0.055}, {400, 0.05, 0.059},
                           {500, 0.0625, 0.063},  {600, 0.075, 0.075}};
const ShareRow kType2[] = {{250, 0.004, 0.015},  {500, 0.008, 0.02},    {750, 0.012, 0.025},
                           {1000, 0.016, 0.03},  {1500, 0.024, 0.038},  {2000, 0.032, 0.045},
                           {2500, 0.04, 0.05},   {5000, 0.08, 0.08},    {7500, 0.12, 0.11},
                           {10000, 0.16, 0.14},  {12500, 0.2, 0.17}};
// Largest share one unbroken run of sections may take, by TypeIndex. Each equals the long-term
// share at the type's maximum length, such as 100 * 0.00075 = 0.075 for type 0.
const double kRunCap[3] = {0.075, 0.075, 0.2};

// Factors of the in-service limits: [transmission system set ? 0 : 1][limit type].
const double kFactors[2][5] = {{1.0, 0.1, 0.125, 0.5, 10.0}, {1.0, 0.5, 0.5, 0.75, 10.0}};

// Types other than 0 and 1 count as 2, matching the default branches of GetPCETypeMaxLength and
// GetPCEAllot92.
int TypeIndex(int type) { return type == 0 || type == 1 ? type : 2; }

// Check92 gets a copy, so the limit functions never hand it the caller's own record.
tag92 Checked(const tag92& r) {
    tag92 c = r;
    Check92(c);
    return c;
}

// The integer part of a shown value + 0.5; values that are not numbers or
// lie beyond int show as 0 and the int limits.
int Shown(double v) {
    v += 0.5;
    // NaN is the one value unequal to itself. It and the range are tested before the cast, since
    // converting such a double to int is undefined.
    if (!(v == v))
        return 0;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}

// Pads or cuts the line to exactly width characters; the extra element holds the terminator
// PMFormatTCHAR writes.
void Lay(std::u16string& line, int width, unsigned alignment) {
    std::u16string out(std::size_t(std::max(width, 0)) + 1, u'\0');
    PMFormatTCHAR(line.c_str(), width, alignment, out.data());
    line.assign(out.c_str());
}

std::u16string Text(const CString& s) { return std::u16string(s.GetString()); }

// The width is that of the whole line after the append, not of the new part, which is what keeps
// the columns aligned. A part too long for its column loses its tail.
void AddValue(std::u16string& line, const TCHAR* format, double value, int width) {
    CString part;
    part.Format(format, Shown(value));
    line += Text(part);
    Lay(line, width, 0);
}

// A value in E form with "%", laid right into 9 characters, after a label.
void AddPercent(std::u16string& line, const TCHAR* label, double value) {
    TCHAR buf[64];
    CL::PMExpFormat2(value * 100, buf, 5, true);
    std::u16string part = std::u16string(buf) + u"%";
    Lay(part, 9, 2);
    line += label;
    line += part;
}

} // namespace

LPCTSTR thLIMIT_TYPE(int index) {
    if (index < 0 || index > 2)
        return u"";
    return kLimitTypes[index];
}

unsigned GetPCETypeMaxLength(unsigned type) {
    switch (type) {
    case 0: return 100;
    case 1: return 600;
    default: return 12500;
    }
}

double GetPCEAllot92(int type, unsigned length, int limitType) {
    const bool inService = limitType != 0;
    // Zero counts as 1 km and so rounds up to 20 below. Left at zero, c - 20 would wrap to a huge
    // unsigned number.
    if (length == 0)
        length = 1;
    if (type == 0) {
        // Every started 20 km counts in full: 45 km gives 60, a long-term share of 0.045. The ull
        // constant keeps the sum from wrapping.
        const unsigned long long c = (length + 19ull) / 20 * 20;
        if (!inService)
            return double(c) * 0.00075;
        // A product of the three, as the norm states it.
        return double(c - 20) * 0.0005 * 0.035;
    }
    const ShareRow* rows = type == 1 ? kType1 : kType2;
    const std::size_t count = type == 1 ? std::size(kType1) : std::size(kType2);
    const ShareRow* found = nullptr;
    for (std::size_t i = 0; i < count && !found; ++i)
        if (length <= rows[i].bound)
            found = &rows[i];
    // Reached above 600 km for type 1 and above 12500 km for the others.
    if (!found) {
        CDataD::PMMessBox(u"Bad Type data", MB_ICONHAND);
        return 0;
    }
    if (length <= 2500)
        return inService ? found->inService : found->longTerm;
    // Beyond 2500 km the row found has only proved the length is in range; the share comes from a
    // formula in steps of 500 km. 2600 km counts as 3000: 0.048 long-term, 0.056 in service. At
    // the table's bounds both agree.
    const unsigned long long c = (length + 499ull) / 500 * 500;
    if (!inService)
        return double(c) * 0.000016;
    return double(c - 2500) * 0.000012 + 0.05;
}

// In-service share of a route: each section is looked up alone, and the sum of adjacent sections
// of one type is capped. Two type 1 sections of 400 km give 0.059 + 0.059 = 0.118, cut to 0.075.
double GetRouteAllotOp92(tag92* record) {
    if (!record)
        return 0;
    const tag92 r = Checked(*record);
    double total = 0, run = 0;
    int current = r.sect[0].iType;
    for (int i = 0; i < r.sSections; ++i) {
        const tag92Section& s = r.sect[i];
        const double share = GetPCEAllot92(s.iType, unsigned(s.iLength), r.iLimitType);
        if (s.iType == current) {
            run += share;
        } else {
            total += std::min(run, kRunCap[TypeIndex(current)]);
            current = s.iType;
            run = share;
        }
    }
    // The last run has no change of type after it, so it is added here.
    return total + std::min(run, kRunCap[TypeIndex(current)]);
}

// Long-term share of a route: adjacent sections of one type are joined by length before the
// lookup, unlike in GetRouteAllotOp92. Two type 1 sections of 100 km count as 200 km and give
// 0.025.
double GetRouteAllotLong92(tag92* record) {
    if (!record)
        return 0;
    const tag92 r = Checked(*record);
    double total = 0;
    int current = r.sect[0].iType;
    unsigned long long runLength = unsigned(r.sect[0].iLength);
    auto addRun = [&] {
        // Cutting the run to the type's maximum keeps the lookup within its table, so a long run
        // gets the largest share instead of the error message and 0.
        runLength = std::min<unsigned long long>(runLength, GetPCETypeMaxLength(unsigned(current)));
        total += GetPCEAllot92(current, unsigned(runLength), r.iLimitType);
    };
    for (int i = 1; i < r.sSections; ++i) {
        const tag92Section& s = r.sect[i];
        if (s.iType == current) {
            runLength += unsigned(s.iLength);
        } else {
            addRun();
            current = s.iType;
            runLength = unsigned(s.iLength);
        }
    }
    addRun();
    return total;
}

void GetBasicData92(tag92* record, double& ESR, double& SESR, double& BBER, double* share) {
    // Cleared before the null test, so the caller gets defined values in either case.
    ESR = SESR = BBER = 0;
    if (share)
        *share = 0;
    if (!record)
        return;
    tag92 r = Checked(*record);
    const bool inService = r.iLimitType != 0;
    ESR = inService ? 0.02 : 0.04;
    SESR = inService || r.usInternational ? 0.001 : 0.002;
    if (!inService) {
        SESR *= 0.5;
        BBER = r.usInternational ? 0.0002 : 0.0003;
    } else {
        // Negative marks that in-service limits have no BBER; the test before the last scaling
        // keeps the mark intact.
        BBER = -1.0;
    }
    double part = 0, extra = 0;
    if (r.sShareFromRoute) {
        part = inService ? GetRouteAllotOp92(&r) : GetRouteAllotLong92(&r);
        for (int i = 0; i < r.sSections; ++i)
            extra += r.sect[i].usRSP * 0.0005 + (r.sect[i].sSSP ? 0.0001 : 0.0);
    } else {
        // The record's own share is in units of 0.00001, so 5000 means 0.05.
        part = r.iShare * 0.00001;
    }
    if (share)
        *share = part;
    ESR *= part;
    // The sections' additions come after the scaling and are not reduced by the share. A section
    // with usRSP 1 and sSSP set adds 0.0006.
    SESR = SESR * part + extra;
    if (BBER > 0)
        BBER *= part;
}

// Expected counts are factor * seconds * rate, and the bounds lie two square roots either side.
// With 86400 s, an ESR of 0.001 and factor 0.5, BISO is 43.2, S1 about 30.05 and S2 about 56.35.
// An unknown limit type counts as 0.
void GetOperational92(int limitType, short system, int seconds, double ESR, double SESR,
                      double& esBISO, double& sesBISO, double& esS1, double& esS2,
                      double& sesS1, double& sesS2) {
    if (limitType < 0 || limitType > 2)
        limitType = 0;
    const double f = kFactors[system ? 0 : 1][limitType];
    esBISO = f * (double(seconds) * ESR);
    sesBISO = f * (double(seconds) * SESR);
    auto bounds = [](double biso, double& s1, double& s2) {
        const double root = std::sqrt(biso);
        s1 = biso - 2 * root;
        // A BISO between 0 and 4 would put the lower bound below zero.
        if (s1 < 0)
            s1 = 0;
        s2 = biso + 2 * root;
    };
    bounds(esBISO, esS1, esS2);
    bounds(sesBISO, sesS1, sesS2);
}

double GetResults92(tag92* record, CString& first, CString& second) {
    first.Empty();
    second.Empty();
    if (!record)
        return -1.0;
    tag92 r = Checked(*record);
    double ESR, SESR, BBER, share;
    GetBasicData92(&r, ESR, SESR, BBER, &share);
    std::u16string one, two;
    if (r.iLimitType != 0) {
        const int T = CDataD::Get92MntDurationOp(r.iDuration) * 60;
        double esB, sesB, esS1, esS2, sesS1, sesS2;
        GetOperational92(r.iLimitType, r.sSystem, T, ESR, SESR, esB, sesB, esS1, esS2, sesS1, sesS2);
        // Limit types 1 and 2 are the only in-service ones after the check.
        const bool biso = r.iLimitType == 1 || r.iLimitType == 2;
        // Widths are running column ends: the label fills 5, then S1 ends at 14, S2 at 23 and BISO
        // at 33.
        auto line = [&](std::u16string& l, const TCHAR* head, double b, double s1, double s2) {
            l = head;
            Lay(l, 5, 0);
            AddValue(l, u"S1=%d", s1, 14);
            AddValue(l, u"S2=%d", s2, 23);
            if (biso)
                AddValue(l, u"BISO=%d", b, 33);
        };
        line(one, u"ES:", esB, esS1, esS2);
        line(two, u"SES:", sesB, sesS1, sesS2);
        // dMaxUSR is a percentage, hence the 0.01. Durations other than 4 show US=0.
        const double us = r.iDuration == 4 ? double(T) * r.dMaxUSR * 0.01 : 0.0;
        AddValue(two, u" US=%d", us, biso ? 42 : 32);
    } else {
        // Room for any double in fixed point: a record may hold any value.
        TCHAR buf[400];
        CL::SWprintf_d(buf, r.dMaxUSR, 8, 5);
        std::u16string usr = std::u16string(buf) + u"%";
        Lay(usr, 9, 2);
        one = u"USR =" + usr;
        AddPercent(one, u"   ESR =", ESR);
        AddPercent(two, u"SESR=", SESR);
        AddPercent(two, u"   BBER=", BBER);
    }
    first = CString(one.c_str());
    second = CString(two.c_str());
    // -1 tells the caller that the share was not computed from the route.
    return r.sShareFromRoute ? share : -1.0;
}

// The text is emptied first, so a null record or a parameter outside 0 to 2 yields an empty
// string.
void Add92ParamString(tag92* r, int parameter, CString& text) {
    text.Empty();
    if (!r)
        return;
    switch (parameter) {
    case 0: text.Format(u"<=%3.1f ", double(r->fFreqLimit)); break;
    case 1: text.Format(u"<=%4.2f ", double(r->fJitter1)); break;
    case 2: text.Format(u"<=%4.2f ", double(r->fJitter2)); break;
    default: break;
    }
}

// Writes exactly width characters and a terminator, so out needs room for width + 1. Alignment 2
// is right, 1 centred, anything else left; longer text keeps its beginning and null text gives
// blanks.
void PMFormatTCHAR(const TCHAR* text, int width, unsigned alignment, TCHAR* out) {
    if (!out)
        return;
    if (width < 0)
        width = 0;
    std::u16string field(std::size_t(width), u' ');
    const std::u16string source = text ? text : u"";
    const int n = int(std::min<std::size_t>(source.size(), std::size_t(width)));
    int offset = 0;
    if (alignment == 2)
        offset = width - n;
    else if (alignment == 1)
        offset = (width - n) / 2;
    field.replace(std::size_t(offset), std::size_t(n), source, 0, std::size_t(n));
    field.copy(out, field.size());
    out[field.size()] = 0;
}
