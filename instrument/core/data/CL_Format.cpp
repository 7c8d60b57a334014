// CL: number texts (integer, fixed-point and scientific).
#include "CL.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Beyond this a double no longer converts to a 64-bit integer.
constexpr double kInt64Limit = 9.2e18;

// The buffer must have room for the text plus its closing zero, as no size is passed in. A null
// buffer drops the text.
void CopyOut(TCHAR* buffer, const std::u16string& text) {
    if (!buffer)
        return;
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
}

std::u16string Widen(const char* s) {
    std::u16string out;
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended to 0xFFxx.
    for (; *s; ++s)
        out += char16_t(static_cast<unsigned char>(*s));
    return out;
}

std::u16string DecimalOf(std::uint64_t magnitude) {
    std::u16string digits;
    // The body runs once even for 0, giving "0" rather than an empty text. Digits come out lowest
    // first, so each goes in at the front.
    do {
        digits.insert(digits.begin(), char16_t(u'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude);
    return digits;
}

std::u16string IntegerText(std::int64_t value) {
    // Negated as unsigned, since the magnitude of INT64_MIN does not fit a signed 64-bit integer.
    std::uint64_t magnitude = value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value);
    std::u16string text(value < 0 ? u"-" : u"");
    text += DecimalOf(magnitude);
    return text;
}

// Half away from zero, saturating at the 64-bit range.
std::int64_t RoundAway(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= kInt64Limit)
        return INT64_MAX;
    if (v <= -kInt64Limit)
        return INT64_MIN;
    return std::int64_t(v < 0 ? v - 0.5 : v + 0.5);
}

double RoundDecimals(double m, int decimals) {
    double scale = std::pow(10.0, decimals);
    double r = std::trunc(std::fabs(m) * scale + 0.5) / scale;
    return m < 0 ? -r : r;
}

// A value that does not fit the integer rules: the C library's text of it.
std::u16string FallbackText(double value, int decimals) {
    // The largest double has 309 digits before the point; with a sign, the point and at most 18
    // decimals from the callers it fits.
    char tmp[400];
    std::snprintf(tmp, sizeof tmp, "%.*f", decimals, value);
    return Widen(tmp);
}

} // namespace

void CL::SWprintf_i(TCHAR* buffer, __int64 value) {
    CopyOut(buffer, IntegerText(value));
}

void CL::SWprintf_d(TCHAR* buffer, double value, int width, int decimals) {
    if (decimals < 0)
        decimals = 0;
    if (decimals > 18)
        decimals = 18;
    std::u16string text = u"0";
    if (value != 0) {
        double scale = std::pow(10.0, decimals);
        // Rounds half away from zero: 1.25 with one decimal gives (125 + 5) * 0.1 = 13, later
        // split into "1" and "3".
        double t = ((scale * value) * 10 + (value < 0 ? -5 : 5)) * 0.1;
        // Written as a negated "less than" so that NaN takes this branch too and never reaches the
        // integer cast.
        if (!(std::fabs(t) < kInt64Limit)) {
            text = FallbackText(value, decimals);
        } else {
            std::int64_t n = std::int64_t(t);  // truncated toward zero
            std::uint64_t magnitude = n < 0 ? 0 - std::uint64_t(n) : std::uint64_t(n);
            std::uint64_t unit = 1;
            for (int i = 0; i < decimals; ++i)
                unit *= 10;
            text.clear();
            // The sign follows the rounded number, so -0.04 with one decimal gives "0.0" without a
            // minus.
            if (n < 0)
                text.push_back(u'-');
            text += DecimalOf(magnitude / unit);
            if (decimals > 0) {
                std::u16string fraction = DecimalOf(magnitude % unit);
                text += u'.';
                // The remainder loses its leading zeros: 1.05 with two decimals leaves 5, padded
                // back to "05".
                text += std::u16string(std::size_t(decimals) - fraction.size(), u'0') + fraction;
            }
        }
    }
    if (int(text.size()) < width)
        text.insert(0, std::size_t(width) - text.size(), u' ');
    CopyOut(buffer, text);
}

void CL::PMExpFormat2(double value, TCHAR* buffer, int characters, bool eForm) {
    if (value == 0) {
        CopyOut(buffer, u"0");
        return;
    }
    if (!std::isfinite(value)) {
        CopyOut(buffer, FallbackText(value, 0));
        return;
    }
    if (characters < 2)
        characters = 2;
    // The count covers the leading digit, the point and the decimals; a sign and the exponent come
    // on top.
    int decimals = characters - 2;
    if (decimals > 17)
        decimals = 17;
    int e = int(std::floor(std::log10(std::fabs(value))));
    double m = value / std::pow(10.0, e);
    m = RoundDecimals(m, decimals);
    // Rounding can carry into a second digit: 9999 with two decimals becomes 10.00 and e = 3,
    // corrected here to 1.00 and e = 4.
    while (std::fabs(m) >= 10) {
        m /= 10;
        ++e;
    }
    if (e != 0)
        m = RoundDecimals(m, decimals);
    if (m == 0) {
        CopyOut(buffer, u"0");
        return;
    }
    char tmp[64];
    std::snprintf(tmp, sizeof tmp, "%.*f", decimals, m);
    std::u16string text = Widen(tmp);
    if (e != 0) {
        text += eForm ? u"E" : u"*10^";
        text += IntegerText(e);
    }
    CopyOut(buffer, text);
}

void CL::PMExpFormat3(double value, int limit, TCHAR* buffer, int characters, bool eForm) {
    // The limit is tested on the rounded value: 999.5 with limit 1000 goes to PMExpFormat2, which
    // gets the unrounded value.
    std::int64_t n = RoundAway(value);
    if (n >= limit)
        PMExpFormat2(value, buffer, characters, eForm);
    else
        SWprintf_i(buffer, n);
}
