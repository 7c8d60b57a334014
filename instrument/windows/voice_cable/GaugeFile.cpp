/*
 * Turns mask texts into rows and points, and clamped points back into text. On the way in,
 * ReadGaugeFile loads the bytes and ParseGaugeText splits them into text pairs under a rule that
 * the caller picks from the GaugeRule functions; GaugeRowsToPoints then makes numbers of them. On
 * the way out, WriteGaugeFile has FormatGaugeText clamp the caller's own array and stores the
 * result. No state is kept between calls, and file errors are reported here, so callers see just
 * empty rows or false.
 */
#include "GaugeFile.h"

#include "CL.h"
#include "ShotFiles.h"

#include <platform/codepage.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Mask files are a few hundred bytes; anything beyond this is not a mask.
constexpr ULONGLONG kMaxGaugeFileBytes = 64u * 1024u * 1024u;

// The search length of 14 leaves out the terminating zero of kAllowed. An exponent such as "1e3"
// is refused because of its letter, and a header line of words drops out the same way.
bool AllowedChars(const CString& text) {
    static const char16_t kAllowed[] = u" 0123456789.+-";
    for (int i = 0; i < text.GetLength(); ++i)
        if (!std::char_traits<char16_t>::find(kAllowed, 14, text[i]))
            return false;
    return true;
}

// value x 1000 truncated, saturated to the int range.
long long Thousandfold(double value) {
    // Both tests are negated so that a NaN, for which every comparison is false, ends at INT_MIN
    // instead of reaching the integer cast.
    const double v = std::trunc(value * 1000.0);
    if (!(v > double(INT_MIN)))
        return INT_MIN;
    if (!(v < double(INT_MAX)))
        return INT_MAX;
    return static_cast<long long>(v);
}

// A dot marks a value in kHz, but the search starts at index 1, so a dot in first place does not
// count. With maxFrequency 4000 the bound is 8000: "0.3" gives 300 and becomes " 300", while
// "1020.5" gives 1020500 and stays as written.
void ApplyShorthand(CString& frequency, const tagGaugeReadRule& rule) {
    if (rule.shorthand == tagGaugeReadRule::kNoShorthand || frequency.Find(_T('.'), 1) < 0)
        return;
    const int hz = int(Thousandfold(WideTextToDouble(frequency)));
    // The unsigned comparison turns a negative hz into a huge number, so the editor's rule leaves
    // negative values alone; the 7600 rule compares signed and does convert them.
    const bool take = rule.shorthand == tagGaugeReadRule::kBelowTwiceMax
                          ? unsigned(hz) < 2u * rule.maxFrequency
                          : hz < 7600;
    if (take)
        frequency.Format(_T(" %d"), hz);
}

} // namespace

tagGaugeReadRule GaugeRuleEditor(unsigned maxFrequency, bool cableKind) {
    tagGaugeReadRule r;
    r.shorthand = cableKind ? tagGaugeReadRule::kNoShorthand : tagGaugeReadRule::kBelowTwiceMax;
    r.maxFrequency = maxFrequency;
    return r;
}

// The bound of 127 lines is tested before any row is read, so a longer text gives no rows at all,
// not its first 16.
tagGaugeReadRule GaugeRuleVoiceWindow() {
    tagGaugeReadRule r;
    r.shorthand = tagGaugeReadRule::kBelow7600;
    r.maxLines = 127;
    return r;
}

tagGaugeReadRule GaugeRuleCableWindow() {
    return tagGaugeReadRule{};
}

std::vector<tagGaugeRow> ParseGaugeText(const BYTE* data, std::size_t size, const tagGaugeReadRule& rule) {
    std::vector<tagGaugeRow> rows;
    if (!data || size == 0)
        return rows;
    // Works on a copy because the separators are rewritten in place, and adds a zero so that the
    // string functions stop at the end of the data.
    std::vector<char> text(data, data + size);
    text.push_back(0);
    // Decimal commas become dots and the other separators become blanks, so "1020,5;-3,5" reads as
    // "1020.5 -3.5".
    for (char& c : text) {
        if (c == '\t' || c == ';' || c == ':' || c == '?' || c == '!')
            c = ' ';
        else if (c == ',')
            c = '.';
    }
    char separator = '\r';
    // The separator is handed over by address, so the count has to come before the loop, which
    // passes on whatever value it holds afterwards.
    const int lines = q5shots::GetStringCount(text.data(), &separator);
    if (rule.maxLines > 0 && lines > rule.maxLines)
        return rows;
    char* line = text.data();
    // Lines skipped for an empty field or a foreign character do not use up one of the 16 places.
    while (line && rows.size() < std::size_t(GAUGE_MAX_POINTS)) {
        tagGaugeRow row;
        line = q5shots::GetTwoStrings(line, row.frequency, row.level, separator);
        if (row.frequency.IsEmpty() || row.level.IsEmpty())
            continue;
        if (!AllowedChars(row.frequency) || !AllowedChars(row.level))
            continue;
        ApplyShorthand(row.frequency, rule);
        rows.push_back(row);
    }
    return rows;
}

std::vector<tagDPoint> GaugeRowsToPoints(const std::vector<tagGaugeRow>& rows) {
    std::vector<tagDPoint> points;
    points.reserve(rows.size());
    for (const tagGaugeRow& r : rows)
        points.push_back({WideTextToDouble(r.frequency), WideTextToDouble(r.level)});
    return points;
}

CString GaugeFilePath(const CString& folder, const CString& name) {
    CString path = folder;
    if (path.IsEmpty() || path[path.GetLength() - 1] != _T('\\'))
        path += _T('\\');
    return path + name + _T(".txt");
}

std::vector<tagGaugeRow> ReadGaugeFile(const CString& path, const tagGaugeReadRule& rule, LPCTSTR context) {
    // A missing file is an ordinary case and returns before CFile could throw and raise a message.
    if (::GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        return {};
    std::vector<BYTE> bytes;
    try {
        CFile file(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone);
        const ULONGLONG length = file.GetLength();
        if (length > kMaxGaugeFileBytes)
            return {};
        bytes.resize(std::size_t(length));
        // Read may deliver fewer bytes than asked for; the second resize cuts off the unread tail.
        if (!bytes.empty())
            bytes.resize(file.Read(bytes.data(), UINT(bytes.size())));
    } catch (CException* e) {
        CL::ExceptionMessage(e, context);
        e->Delete();
        return {};
    }
    return ParseGaugeText(bytes.data(), bytes.size(), rule);
}

std::string FormatGaugeText(tagDPoint* points, int count, const tagGaugeLimits& limits) {
    // The format is built once per call: 3 decimals give "%4.0f %5.3f". The cap of 9, together
    // with the clamping below, keeps each line well within the 64 characters.
    const unsigned decimals = std::min(limits.decimals, 9u);
    char format[32];
    std::snprintf(format, sizeof format, "%%4.0f %%5.%uf", decimals);
    std::string text;
    char line[64];
    for (int i = 0; points && i < count; ++i) {
        tagDPoint& p = points[i];
        // The clamped values go back into the caller's array. The frequency's fraction is lost
        // only in the text: 1020.7 is written as 1021, but the point in memory keeps 1020.7.
        p.x = std::max(p.x, double(limits.minFrequency));
        p.x = std::min(p.x, double(limits.maxFrequency));
        p.y = std::min(p.y, double(limits.maxLevel));
        p.y = std::max(p.y, double(limits.minLevel));
        std::snprintf(line, sizeof line, format, p.x, p.y);
        text += line;
        text += "\r\n";
    }
    return text;
}

bool WriteGaugeFile(const CString& path, tagDPoint* points, int count, const tagGaugeLimits& limits) {
    const int slash = path.ReverseFind(_T('\\'));
    if (slash > 0)
        CL::MyCreateDirectory(path.Left(slash + 1));
    // The text is made before the file is opened, so the points are clamped even when the write
    // then fails.
    const std::string text = FormatGaugeText(points, count, limits);
    try {
        CFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        if (!text.empty())
            file.Write(text.data(), UINT(text.size()));
        // Closing inside the try lets a failure at this point be reported and returned as false
        // too.
        file.Close();
    } catch (CException* e) {
        CL::ExceptionMessage(e, _T(" AFP::SaveGaugePoints"));
        e->Delete();
        return false;
    }
    return true;
}
