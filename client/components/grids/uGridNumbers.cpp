/*
 * Turns cell texts into numbers and numbers into texts by way of a whole number and a power of
 * ten, so that rounding works on decimal digits and not on binary fractions. The readers split the
 * text, drop surplus digits and make the double in one operation; the writers go the other way,
 * from the double to its decimal digits and then to characters. Where a shortcut cannot vouch for
 * its result, the public function calls the general conversion routine instead. Nothing is kept
 * between calls, so their order does not matter.
 */
#include "uGridNumbers.h"

#include "Exceptions.h"
#include "Format.h"
#include "KarstOther.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace karst::grids::Internal {

namespace {

// 10^19 is the last power of ten below 2^64. A drop of 20 or more digits has no entry here, so
// dropDigits answers it before the lookup.
constexpr std::uint64_t kPow10[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};
constexpr double kPow10d[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kMaxExact = 1ull << 53;
constexpr std::uint64_t pow5u(int n) { return n == 0 ? 1ull : 5ull * pow5u(n - 1); }
// 5^27 is the last power of five that fits in 64 bits, hence the limit on p in digits15.
constexpr std::uint64_t kPow5[28] = {pow5u(0),  pow5u(1),  pow5u(2),  pow5u(3),  pow5u(4),  pow5u(5),  pow5u(6),
                                     pow5u(7),  pow5u(8),  pow5u(9),  pow5u(10), pow5u(11), pow5u(12), pow5u(13),
                                     pow5u(14), pow5u(15), pow5u(16), pow5u(17), pow5u(18), pow5u(19), pow5u(20),
                                     pow5u(21), pow5u(22), pow5u(23), pow5u(24), pow5u(25), pow5u(26), pow5u(27)};

int formatDecimals(std::string_view format)
{
    const std::size_t point = format.find('.');
    if (point == std::string_view::npos) return 0;
    int n = 0;
    for (std::size_t i = point; i < format.size(); ++i)
        if (format[i] == '0') ++n;
    return n;
}

// A plain decimal text "[-]digits[.digits]": value = (neg ? -1 : 1) * M *
// 10^-scale, M without trailing zeros, `sig` its digit count.
struct Plain {
    bool neg = false;
    std::uint64_t m = 0;
    int scale = 0;
    int sig = 0;
};

// Gathers the digits in one pass and holds zeros back until a later nonzero digit shows that they
// belong to M. In "1200.50" two zeros are pending when the 5 arrives, so M becomes 12005 with sig
// 5; the final zero stays pending, and scale is 2 - 1 = 1. After a false result p may be half
// filled and must not be used.
bool parsePlain(std::string_view t, Plain& p)
{
    std::size_t i = 0;
    if (i < t.size() && t[i] == '-') {
        p.neg = true;
        ++i;
    }
    bool any = false, point = false;
    int frac = 0, trailingZeros = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            any = true;
            if (point) ++frac;
            if (c == '0') {
                if (p.sig == 0) continue;   // leading zero
                ++trailingZeros;
                continue;
            }
            // Pending zeros become digits now.
            if (p.sig + trailingZeros + 1 > 18) return false;
            // At most 18 digits reach M, so it stays below 10^18 and cannot overflow.
            for (; trailingZeros > 0; --trailingZeros) {
                p.m *= 10;
                ++p.sig;
            }
            p.m = p.m * 10 + std::uint64_t(c - '0');
            ++p.sig;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!any) return false;
    // Zeros at the end of the digits are not part of M.
    p.scale = frac - trailingZeros;
    return true;
}

// M rounded half away from zero after dropping `drop` digits.
std::uint64_t dropDigits(std::uint64_t m, int drop)
{
    if (drop <= 0) return m;
    // A 64-bit m is less than half of 10^20, so it rounds to 0.
    if (drop > 19) return 0;
    const std::uint64_t pw = kPow10[drop];
    std::uint64_t q = m / pw;
    if (m % pw >= pw / 2) ++q;
    return q;
}

// The double nearest to M * 10^-scale; false when that is not a single
// correctly rounded operation on exact values.
bool toDouble(std::uint64_t m, int scale, double& out)
{
    if (m >= kMaxExact) return false;
    if (scale >= 0) {
        if (scale > 22) return false;
        out = double(m) / kPow10d[scale];
    } else {
        if (-scale > 22) return false;
        out = double(m) * kPow10d[-scale];
    }
    return true;
}

// roundDecimal: `significant` digits, then `decimals` places.
bool readPlain(std::string_view text, int significant, int decimals, double& out)
{
    Plain p;
    if (!parsePlain(text, p)) return false;
    // Zero leaves before the sign is applied, so "-0.00" reads as plain 0, not as negative zero.
    if (p.m == 0) {
        out = 0.0;
        return true;
    }
    std::uint64_t m = p.m;
    int scale = p.scale;
    // This rounding must come first because it can change the second one: "0.4999999999999996" has
    // 16 digits, becomes 0.5 at 15 digits and then 1 at no decimals, where a single rounding would
    // give 0.
    if (p.sig > significant) {
        const int drop = p.sig - significant;
        m = dropDigits(m, drop);
        scale -= drop;
    }
    if (scale > decimals) {
        m = dropDigits(m, scale - decimals);
        scale = decimals;
    }
    if (m == 0) {
        out = 0.0;
        return true;
    }
    if (!toDouble(m, scale, out)) return false;
    if (p.neg) out = -out;
    return true;
}

}  // namespace

double ReadLoose(std::string_view text, std::string_view format)
{
    double v;
    if (text.empty()) return 0.0;
    if (readPlain(text, 15, formatDecimals(format), v)) return v;
    return StrToFloatLoose(text, format);
}

double ReadMask(std::string_view text, std::string_view format)
{
    double v;
    if (text.empty()) return 0.0;
    const int decimals = format == "0.00000000" ? 8 : formatDecimals(format);
    if (readPlain(text, 18, decimals, v)) return v;
    try {
        return StrToFloatMask(text, format);
    } catch (const EConvertError&) {
        return 0.0;
    }
}

std::string RoundedText(std::string_view format, double x)
{
    const double v = RoundWithFormat(format, x);
    if (v == 0.0) return "0";
    const double a = std::fabs(v);
    const int n = formatDecimals(format);
    // Written as a negation so that NaN, which fails both comparisons, also goes to FloatToStr.
    if (!(a >= 1e-4 && a < 1e15) || n > 15) return FloatToStr(v);
    const double scaled = a * kPow10d[n];
    if (scaled >= 1e15) return FloatToStr(v);
    const auto q = static_cast<std::uint64_t>(std::llround(scaled));
    // q and 10^n are both exact, so the quotient is the double nearest to q * 10^-n. If it equals
    // a, q holds the right digits; if not, the scaling lost something and FloatToStr decides.
    if (double(q) / kPow10d[n] != a) return FloatToStr(v);
    // Up to 15 digits: the 15-digit text of v is exactly q * 10^-n.
    char buf[40];
    char* end = buf + sizeof buf;
    char* p = end;
    std::uint64_t intPart = q / kPow10[n], frac = q % kPow10[n];
    int fracDigits = n;
    while (fracDigits > 0 && frac % 10 == 0) {
        frac /= 10;
        --fracDigits;
    }
    // The characters are written backwards from the end of buf. Counting places, not digits of
    // frac, keeps the zeros behind the point: 1.05 has frac 5 and two places, so 5 and then 0 are
    // written.
    for (int i = 0; i < fracDigits; ++i) {
        *--p = char('0' + frac % 10);
        frac /= 10;
    }
    if (fracDigits > 0) *--p = '.';
    do {
        *--p = char('0' + intPart % 10);
        intPart /= 10;
    } while (intPart > 0);
    if (v < 0) *--p = '-';
    return std::string(p, end);
}

namespace {

// The 15 significant digits of |x| as FloatToStr prints them (printf rounds
// the exact binary value, ties to even): |x| ~ t * 10^(exp10 - 14), t of 15
// digits. False outside 1e-4 <= |x| < 1e15, where FloatToStr decides.
bool digits15(double x, std::uint64_t& t, int& exp10)
{
    const double a = std::fabs(x);
    if (!(a >= 1e-4 && a < 1e15)) return false;
    int ex = 0;
    // f lies in [0.5, 1), so scaling it by 2^53 gives a whole number and a = m * 2^e without loss.
    const double f = std::frexp(a, &ex);
    const auto m = static_cast<std::uint64_t>(std::ldexp(f, 53));
    const int e = ex - 53;
    // log10(a) lies in [(ex - 1) * log10(2), ex * log10(2)): a first guess
    // of the decimal exponent that the loop corrects by one when needed.
    int E = static_cast<int>(std::floor((ex - 1) * 0.30102999566398120));
    for (int tries = 0; tries < 3; ++tries) {
        const int p = 14 - E;
        if (p < 0 || p > 27) return false;
        const int k = -(e + p);   // |x| * 10^p = m * 5^p / 2^k
        if (k <= 0 || k >= 127) return false;
        // m is below 2^53 and 5^27 below 2^63, so the product stays below 2^116.
        const unsigned __int128 P = static_cast<unsigned __int128>(m) * kPow5[p];
        unsigned __int128 T = P >> k;
        // For 0.0001 the first guess is -5 and T reaches 10^15; the second try with -4 gives 15
        // digits.
        if (T >= kPow10[15]) {
            ++E;
            continue;
        }
        if (T < kPow10[14]) {
            --E;
            continue;
        }
        const unsigned __int128 rem = P - (T << k);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (k - 1);
        if (rem > half || (rem == half && (T & 1))) ++T;
        exp10 = E;
        t = static_cast<std::uint64_t>(T);
        // Rounding up can produce a 16th digit: 0.9999999999999999 gives 10^15, rewritten as 10^14
        // with the exponent one higher.
        if (t == kPow10[15]) {
            t = kPow10[14];
            ++exp10;
        }
        return exp10 < 15 && exp10 >= -4;
    }
    return false;
}

}  // namespace

std::string FloatText(double x)
{
    if (x == 0.0) return "0";
    std::uint64_t t = 0;
    int exp10 = 0;
    if (!digits15(x, t, exp10)) return FloatToStr(x);
    char digits[16];
    for (int i = 14; i >= 0; --i) {
        digits[i] = char('0' + t % 10);
        t /= 10;
    }
    int n = 15;
    while (n > 1 && digits[n - 1] == '0') --n;
    std::string out;
    out.reserve(24);
    if (x < 0) out.push_back('-');
    // exp10 is the power of ten of the first digit. 1234.5 has exp10 3, so four digits stand
    // before the point; 1200 keeps only the digits 12 and is filled up with two zeros.
    if (exp10 >= 0) {
        const int intLen = exp10 + 1;
        if (n <= intLen) {
            out.append(digits, digits + n);
            out.append(std::size_t(intLen - n), '0');
        } else {
            out.append(digits, digits + intLen);
            out.push_back('.');
            out.append(digits + intLen, digits + n);
        }
    } else {
        out.append("0.");
        out.append(std::size_t(-exp10 - 1), '0');
        out.append(digits, digits + n);
    }
    return out;
}

double MaskOfFloat(double x)
{
    if (x == 0.0) return 0.0;
    std::uint64_t t = 0;
    int exp10 = 0;
    if (!digits15(x, t, exp10)) return ReadMask(FloatText(x), "0.00000000");
    int scale = 14 - exp10;   // the value is t * 10^-scale
    // 0.123456785 has t = 123456785000000 and scale 15; dropping seven digits leaves exactly half,
    // so the result is 0.12345679.
    if (scale > 8) {
        t = dropDigits(t, scale - 8);
        scale = 8;
    }
    if (t == 0) return 0.0;
    double v;
    if (!toDouble(t, scale, v)) return ReadMask(FloatText(x), "0.00000000");
    return x < 0 ? -v : v;
}

std::string FormatFixed(double x, int d)
{
    static const char* const formats[9] = {"0",       "0.0",      "0.00",      "0.000",     "0.0000",
                                           "0.00000", "0.000000", "0.0000000", "0.00000000"};
    if (d < 0 || d > 8 || !std::isfinite(x)) return FormatFloat(formats[d < 0 ? 0 : d > 8 ? 8 : d], x);
    auto zero = [d] { return d == 0 ? std::string("0") : "0." + std::string(std::size_t(d), '0'); };
    if (x == 0.0) return zero();
    // The shortest text that reads back as |x| (what FormatFloat rounds).
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
    char mant[96];
    int len = 0, exp10 = 0;
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.') mant[len++] = *p;
    if (p < res.ptr) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exp10);
    int pointAt = exp10 + 1;
    // The limit also bounds the zeros written into mant, which must hold them together with the
    // digits, d places and one carry.
    if (pointAt < -40 || pointAt > 40) return FormatFloat(formats[d], x);
    // Digits with the point inside them.
    if (pointAt < 0) {
        // 0.00123 arrives as "123" with pointAt -2 and becomes "00123" with pointAt 0.
        const int shift = -pointAt;
        for (int i = len - 1; i >= 0; --i) mant[i + shift] = mant[i];
        for (int i = 0; i < shift; ++i) mant[i] = '0';
        len += shift;
        pointAt = 0;
    }
    while (len < pointAt) mant[len++] = '0';
    const int keep = pointAt + d;
    if (keep < len) {
        // The shortest text decides, not the binary value: 1.005 with two decimals has the digits
        // 1005 and becomes 1.01, although the double lies slightly below 1.005.
        const bool up = mant[keep] >= '5';
        len = keep;
        if (up) {
            int k = keep - 1;
            while (k >= 0 && mant[k] == '9') mant[k--] = '0';
            if (k >= 0) {
                ++mant[k];
            } else {
                // The carry ran past the first digit: 9.996 with two decimals turns 999 into 000,
                // gets a 1 in front and reads 10.00.
                for (int i = len - 1; i >= 0; --i) mant[i + 1] = mant[i];
                mant[0] = '1';
                ++len;
                ++pointAt;
            }
        }
    }
    while (len < pointAt + d) mant[len++] = '0';
    bool allZero = true;
    for (int i = 0; i < len; ++i)
        if (mant[i] != '0') allZero = false;
    // -0.001 with two decimals has only zeros left and gives "0.00" without a minus sign.
    if (allZero) return zero();
    std::string out;
    out.reserve(std::size_t(len) + 3);
    if (x < 0) out.push_back('-');
    int lead = 0;
    while (lead < pointAt && mant[lead] == '0') ++lead;
    if (lead == pointAt) out.push_back('0');
    else out.append(mant + lead, mant + pointAt);
    if (d > 0) {
        out.push_back('.');
        out.append(mant + pointAt, mant + pointAt + d);
    }
    return out;
}

}  // namespace karst::grids::Internal
