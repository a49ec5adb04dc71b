// Number formatting and parsing with the class library's rules.
#include "Format.h"

#include "Exceptions.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <limits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The result is a view into the caller's text, so it must not outlive it.
std::string_view trimBlanks(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// Decimal digits of |value| rounded half away from zero at `decimals`
// places: returns the digit string (no point) and the position of the point.
// Works on the shortest decimal text that reads back to the same double,
// so 2.675 rounds up as a bookkeeper expects, not down as its binary value
// would.
void roundedDigits(double value, int decimals, std::string& digits, int& pointPos)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", std::fabs(value));
    // Prefer the shortest representation that round-trips.
    for (int prec = 15; prec <= 17; ++prec) {
        // Tries 15, 16 and then 17 significant digits and keeps the first text that reads back
        // exactly. 2.675 is settled at 15 digits as "2.675", so later steps see a true 5 in the
        // last place.
        char b2[64];
        std::snprintf(b2, sizeof b2, "%.*g", prec, std::fabs(value));
        if (std::strtod(b2, nullptr) == std::fabs(value)) {
            std::snprintf(buf, sizeof buf, "%s", b2);
            break;
        }
    }
    // Expand to plain digits with a point position.
    std::string mant;
    // From here the number is a digit string plus the position of its point: 2.675 is "2675" with
    // the point after 1 digit, and 1e20 starts as "1" with the point after 21.
    int exp10 = 0;
    const char* p = buf;
    int pointAt = -1;
    for (; *p && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.')
            pointAt = static_cast<int>(mant.size());
        else
            mant.push_back(*p);
    }
    if (*p == 'e' || *p == 'E')
        exp10 = std::atoi(p + 1);
    if (pointAt < 0)
        pointAt = static_cast<int>(mant.size());
    pointAt += exp10;
    // Strip leading zeros (keeping the point position right).
    size_t lead = 0;
    // Each zero removed from the front moves the point one place left, so 0.05 goes from "005"
    // with point 1 to "5" with point -1. The next loop then pads it to "05" with point 0.
    while (lead + 1 < mant.size() && mant[lead] == '0') {
        ++lead;
        --pointAt;
    }
    mant.erase(0, lead);
    // Pad so that the point lies inside the digits.
    while (pointAt < 0) {
        mant.insert(mant.begin(), '0');
        ++pointAt;
    }
    while (static_cast<int>(mant.size()) < pointAt)
        mant.push_back('0');
    // Round at pointAt + decimals.
    int keep = pointAt + decimals;
    if (keep < 0) {
        digits = "0";
        pointPos = 1;
        return;
    }
    if (keep < static_cast<int>(mant.size())) {
        bool up = mant[static_cast<size_t>(keep)] >= '5';
        mant.resize(static_cast<size_t>(keep));
        if (up) {
            int k = keep - 1;
            // Carries through trailing nines. For 9.995 at two places "999" turns to "000", and a
            // 1 put in front moves the point, giving "1000" with point 2, or 10.00. With no digit
            // kept, 0.6 at zero places becomes "1" the same way.
            while (k >= 0 && mant[static_cast<size_t>(k)] == '9') {
                mant[static_cast<size_t>(k)] = '0';
                --k;
            }
            if (k >= 0) {
                mant[static_cast<size_t>(k)]++;
            } else {
                mant.insert(mant.begin(), '1');
                ++pointAt;
            }
        }
    }
    while (static_cast<int>(mant.size()) < pointAt + decimals)
        mant.push_back('0');
    // Guarantees a digit before the point, so callers can split the string at pointPos and get an
    // integer part that is not empty.
    if (pointAt == 0) {
        mant.insert(mant.begin(), '0');
        pointAt = 1;
    }
    digits = mant;
    pointPos = pointAt;
}

// One section of a number pattern after parsing. parseSection fills it and applySection reads it;
// the sign is not part of it, since FormatFloat deals with that.
struct Section {
    std::string prefix, suffix;
    int minInt = 0;        // '0's before the point
    int minFrac = 0;       // '0's after the point
    int maxFrac = 0;       // '0's and '#'s after the point
    bool thousands = false;
    bool hasPoint = false;
    bool hasDigits = false;
    bool scientific = false;
    bool expPlus = false;  // E+ shows the sign always
    int expDigits = 0;
    char expChar = 'E';
};

// Splits at semicolons outside quotes and leaves the quotes in place for parseSection to remove.
// The result has at least one entry, possibly empty, so FormatFloat may use the first without a
// check.
std::vector<std::string> splitSections(std::string_view f)
{
    std::vector<std::string> out(1);
    char quote = 0;
    for (char c : f) {
        if (quote) {
            if (c == quote)
                quote = 0;
            out.back() += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            out.back() += c;
        } else if (c == ';') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// Literals gather in `pending`: what stands before the first placeholder becomes the prefix and
// what is left at the end the suffix. "[0.00] kg" gives prefix "[" and suffix "] kg".
Section parseSection(std::string_view f)
{
    Section s;
    bool seenDigit = false;
    bool afterPoint = false;
    std::string pending;  // literals since the last placeholder
    for (size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        if (c == '"' || c == '\'') {
            size_t close = f.find(c, i + 1);
            if (close == std::string_view::npos)
                close = f.size();
            pending.append(f.substr(i + 1, close - i - 1));
            i = close;
            continue;
        }
        // An E counts as an exponent only after a digit placeholder and before a plus or minus;
        // otherwise it is ordinary text.
        if ((c == 'E' || c == 'e') && i + 1 < f.size() && (f[i + 1] == '+' || f[i + 1] == '-') && seenDigit &&
            !s.scientific) {
            s.scientific = true;
            s.expChar = c;
            s.expPlus = f[i + 1] == '+';
            i += 2;
            while (i < f.size() && f[i] == '0') {
                ++s.expDigits;
                ++i;
            }
            // Steps back one, because the for loop advances past the last exponent zero itself.
            --i;
            pending.clear();
            continue;
        }
        if (c == '0' || c == '#') {
            if (!seenDigit)
                s.prefix = pending;
            pending.clear();
            seenDigit = true;
            s.hasDigits = true;
            if (afterPoint) {
                // minFrac takes the position of the latest '0', so a '#' before it is forced to
                // show as well: "0.#0" prints 1.5 as 1.50.
                ++s.maxFrac;
                if (c == '0')
                    s.minFrac = s.maxFrac;
            } else if (c == '0') {
                ++s.minInt;
            } else if (s.minInt > 0) {
                // A '#' after a '0' in the integer part still shows a digit.
                ++s.minInt;
            }
            continue;
        }
        if (c == '.' && !afterPoint && !s.scientific) {
            if (!seenDigit)
                s.prefix = pending, pending.clear();
            afterPoint = true;
            s.hasPoint = true;
            seenDigit = true;
            continue;
        }
        // The position of the comma does not matter: one anywhere before the point turns grouping
        // on for the whole integer part.
        if (c == ',' && !afterPoint) {
            s.thousands = true;
            continue;
        }
        if (c == '\\' && i + 1 < f.size()) {
            pending += f[++i];
            continue;
        }
        pending += c;
    }
    if (!seenDigit)
        s.prefix = pending;
    else
        s.suffix = pending;
    return s;
}

// Puts a comma wherever a multiple of three digits is still to come, so "1234567" becomes
// "1,234,567".
std::string groupThousands(const std::string& intDigits)
{
    std::string out;
    const int n = static_cast<int>(intDigits.size());
    for (int i = 0; i < n; ++i) {
        out += intDigits[static_cast<size_t>(i)];
        const int left = n - 1 - i;
        if (left > 0 && left % 3 == 0)
            out += ',';
    }
    return out;
}

// Formats the magnitude only, since roundedDigits and the scientific branch both drop the sign.
// FormatFloat must add a minus or choose a section that shows one.
std::string applySection(const Section& s, double value)
{
    // A section without placeholders is pure text, such as a word shown in place of zero.
    if (!s.hasDigits)
        return s.prefix;
    std::string body;
    if (s.scientific) {
        int exp10 = 0;
        double a = std::fabs(value);
        int intDigits = std::max(1, s.minInt);
        if (a != 0.0) {
            // Chooses the exponent so that the mantissa has intDigits digits before the point.
            // With "0.00E+00", 12345 gets exponent 4 and prints as 1.23E+04; with two integer
            // zeros the exponent would be 3.
            exp10 = static_cast<int>(std::floor(std::log10(a))) - (intDigits - 1);
            std::string digits;
            int point;
            roundedDigits(a / std::pow(10.0, exp10), s.maxFrac, digits, point);
            // 9.996 at two places rounds to 10.00, one digit too many. The exponent goes up by one
            // and 0.9996 is rounded instead, giving 1.00E+01.
            if (point > intDigits) {  // rounding carried into another digit
                ++exp10;
                roundedDigits(a / std::pow(10.0, exp10), s.maxFrac, digits, point);
            }
            body = digits.substr(0, static_cast<size_t>(point));
            std::string frac = digits.substr(static_cast<size_t>(point));
            while (static_cast<int>(frac.size()) > s.minFrac && !frac.empty() && frac.back() == '0')
                frac.pop_back();
            if (!frac.empty())
                body += "." + frac;
        } else {
            // Zero is built by hand because it has no logarithm; its exponent stays 0.
            body = std::string(static_cast<size_t>(intDigits), '0');
            if (s.minFrac > 0)
                body += "." + std::string(static_cast<size_t>(s.minFrac), '0');
        }
        body += s.expChar;
        if (exp10 < 0)
            body += '-';
        else if (s.expPlus)
            body += '+';
        std::string e = std::to_string(std::abs(exp10));
        while (static_cast<int>(e.size()) < s.expDigits)
            e.insert(e.begin(), '0');
        body += e;
        return s.prefix + body + s.suffix;
    }
    std::string digits;
    int point;
    roundedDigits(value, s.maxFrac, digits, point);
    std::string intPart = digits.substr(0, static_cast<size_t>(point));
    std::string frac = digits.substr(static_cast<size_t>(point));
    // Integer part: drop leading zeros down to the minimum count.
    size_t lead = 0;
    // All leading zeros go, even the only one, and minInt puts back as many as the pattern asks
    // for: 0.5 prints as ".5" with "#.##" and as "0.5" with "0.##".
    while (lead < intPart.size() && intPart[lead] == '0')
        ++lead;
    intPart.erase(0, lead);
    while (static_cast<int>(intPart.size()) < s.minInt)
        intPart.insert(intPart.begin(), '0');
    while (static_cast<int>(frac.size()) > s.minFrac && frac.back() == '0')
        frac.pop_back();
    // Grouping comes after the zero padding, so forced zeros are grouped as well.
    if (s.thousands)
        intPart = groupThousands(intPart);
    body = intPart;
    if (!frac.empty())
        body += "." + frac;
    return s.prefix + body + s.suffix;
}

// Tells whether the value would show only zeros at this section's precision. In scientific form
// only an exact zero counts, because the exponent keeps small values visible.
bool isZeroAt(double value, const Section& s)
{
    if (value == 0.0)
        return true;
    if (s.scientific)
        return false;
    std::string digits;
    int point;
    roundedDigits(value, s.maxFrac, digits, point);
    return digits.find_first_not_of('0') == std::string::npos;
}

} // namespace

// Sections are positive;negative;zero, and a missing or empty one falls back to the first. NaN and
// infinity are answered before any digit work, which needs a finite number.
std::string FormatFloat(std::string_view format, double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (format.empty())
        return FloatToStr(value);
    std::vector<std::string> sections = splitSections(format);
    Section pos = parseSection(sections[0]);
    // The zero test comes before the sign test and uses the first section's precision: -0.004 with
    // "0.00" counts as zero and loses its minus.
    if (isZeroAt(value, pos)) {
        if (sections.size() >= 3 && !sections[2].empty())
            return applySection(parseSection(sections[2]), 0.0);
        return applySection(pos, 0.0);  // no "-0.00"
    }
    if (value < 0) {
        if (sections.size() >= 2 && !sections[1].empty()) {
            // The negative section gets the magnitude and must show the sign itself: "0.00;(0.00)"
            // prints -1.5 as (1.50).
            Section neg = parseSection(sections[1]);
            return applySection(neg, -value);
        }
        return "-" + applySection(pos, -value);
    }
    return applySection(pos, value);
}

std::string FloatToStr(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (value == 0.0)
        return "0";
    char buf[40];
    // Fifteen digits hide binary noise, so 0.1 + 0.2 prints as 0.3. The price is that the text
    // need not read back to exactly the same double.
    std::snprintf(buf, sizeof buf, "%.14e", value);  // 15 significant digits
    // buf: [-]d.dddddddddddddde[+-]xx
    std::string s(buf);
    const size_t e = s.find('e');
    const int exp10 = std::atoi(s.c_str() + e + 1);
    const bool neg = s[0] == '-';
    std::string digits;
    for (size_t i = neg ? 1 : 0; i < e; ++i)
        if (std::isdigit(static_cast<unsigned char>(s[i])))
            digits += s[i];
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out = neg ? "-" : "";
    // Plain notation covers exponents -4 to 14: 0.0001 stays as it is, 0.00001 becomes 1E-5 and
    // 1e15 becomes 1E15.
    if (exp10 >= 15 || exp10 < -4) {
        out += digits[0];
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += "E" + std::to_string(exp10);
        return out;
    }
    if (exp10 >= 0) {
        const size_t intLen = static_cast<size_t>(exp10) + 1;
        // Trailing zeros were stripped above, so whole numbers get them back here: 1200 has digits
        // "12" and needs four places.
        if (digits.size() <= intLen) {
            out += digits + std::string(intLen - digits.size(), '0');
        } else {
            out += digits.substr(0, intLen) + "." + digits.substr(intLen);
        }
    } else {
        out += "0." + std::string(static_cast<size_t>(-exp10 - 1), '0') + digits;
    }
    return out;
}

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

// Accepts an optional sign, then decimal digits or hexadecimal after "$" or "0x", so "-$10" is
// -16. `out` is set only on success.
bool TryStrToInt64(std::string_view text, std::int64_t& out)
{
    std::string_view s = trimBlanks(text);
    if (s.empty())
        return false;
    bool neg = false;
    size_t i = 0;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size())
        return false;
    unsigned long long v = 0;
    // The negative range reaches one further than the positive. Hexadecimal text obeys the same
    // limit, so sixteen F digits are refused, not read as -1.
    const unsigned long long limit = neg ? 9223372036854775808ULL : 9223372036854775807ULL;
    for (; i < s.size(); ++i) {
        int dv;
        char c = s[i];
        if (c >= '0' && c <= '9')
            dv = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            dv = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            dv = c - 'A' + 10;
        else
            return false;
        // Tests before multiplying, so v itself cannot overflow.
        if (v > (limit - static_cast<unsigned long long>(dv)) / static_cast<unsigned long long>(base))
            return false;
        v = v * static_cast<unsigned long long>(base) + static_cast<unsigned long long>(dv);
    }
    // Negating while still unsigned handles the lowest value, whose magnitude does not fit a
    // signed 64-bit integer.
    out = neg ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
    return true;
}

bool TryStrToInt(std::string_view text, int& out)
{
    std::int64_t v;
    if (!TryStrToInt64(text, v) || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

bool TryStrToFloat(std::string_view text, double& out)
{
    std::string_view s = trimBlanks(text);
    if (s.empty())
        return false;
    // Validate the shape first: strtod would also take "inf", "nan" and hex.
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-')
        ++i;
    size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i, ++digits;
    }
    // One digit on either side of the point is enough: ".5" and "5." pass, "." does not.
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t ed = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i, ++ed;
        if (ed == 0)
            return false;
    }
    if (i != s.size())
        return false;
    // strtod needs a terminated string, which a string_view does not promise.
    std::string copy(s);
    errno = 0;
    double v = std::strtod(copy.c_str(), nullptr);
    // Only overflow is refused; a number too small to represent is accepted as strtod returns it.
    if (errno == ERANGE && std::isinf(v))
        return false;
    out = v;
    return true;
}

std::int64_t StrToInt64(std::string_view text)
{
    std::int64_t v;
    if (!TryStrToInt64(text, v))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return v;
}

int StrToInt(std::string_view text)
{
    int v;
    if (!TryStrToInt(text, v))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return v;
}

double StrToFloat(std::string_view text)
{
    double v;
    if (!TryStrToFloat(text, v))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return v;
}

int StrToIntDef(std::string_view text, int def)
{
    int v;
    return TryStrToInt(text, v) ? v : def;
}

std::int64_t StrToInt64Def(std::string_view text, std::int64_t def)
{
    std::int64_t v;
    return TryStrToInt64(text, v) ? v : def;
}

double StrToFloatDef(std::string_view text, double def)
{
    double v;
    return TryStrToFloat(text, v) ? v : def;
}

// Never fails: reads the digits after leading spaces and stops at the first other character. "12
// kg" gives 12, while "-5", an empty text and a number above the 32-bit maximum give 0.
int StrToIntLoose(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::int64_t value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, which also keeps the 64-bit sum from overflowing on a long run
        // of digits.
        if (value > std::numeric_limits<std::int32_t>::max())
            return 0;
    }
    return digits ? static_cast<int>(value) : 0;
}

// Text that is none of the words is tried as a number, where nonzero means true. That lets the
// "-1" and "0" of BoolToStr read back correctly.
bool TryStrToBool(std::string_view text, bool& out)
{
    std::string s(trimBlanks(text));
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (s == "true" || s == "yes" || s == "t" || s == "y") {
        out = true;
        return true;
    }
    if (s == "false" || s == "no" || s == "f" || s == "n") {
        out = false;
        return true;
    }
    double d;
    if (TryStrToFloat(s, d)) {
        out = d != 0.0;
        return true;
    }
    return false;
}

bool StrToBool(std::string_view text)
{
    bool b;
    if (!TryStrToBool(text, b))
        throw EConvertError("'" + std::string(text) + "' is not a valid boolean value");
    return b;
}

std::string BoolToStr(bool value, bool useText)
{
    if (useText)
        return value ? "True" : "False";
    return value ? "-1" : "0";
}

double RoundTo(double value, int digits)
{
    if (!std::isfinite(value))
        return value;
    // Negative digits round to tens, hundreds and so on by scaling: 1250 at -2 becomes 12.5,
    // rounds to 13 and returns 1300.
    if (digits < 0) {
        const double scale = std::pow(10.0, -digits);
        return RoundTo(value / scale, 0) * scale;
    }
    std::string d;
    int point;
    roundedDigits(value, digits, d, point);
    std::string text = d.substr(0, static_cast<size_t>(point));
    if (static_cast<int>(d.size()) > point)
        text += "." + d.substr(static_cast<size_t>(point));
    double r = std::strtod(text.c_str(), nullptr);
    // The digits carry no sign, so it is restored here, and halves round away from zero on both
    // sides: -2.675 at two places gives -2.68.
    return value < 0 ? -r : r;
}
