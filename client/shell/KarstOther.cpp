// Number, date and text helpers of the client (and of the application
// server, which shares the folder, configuration and text functions).
//
// Rounding works on decimal digit strings rather than on binary doubles, so
// that a typed "2.675" rounds to 2.68 as a bookkeeper expects while the
// double 2.675 (which lies just below 2.675) rounds to 2.67.
#include "KarstOther.h"

#include "KarstOtherInternal.h"
#include "SystemMessage.h"
#include "uPinyin.h"

#include "Exceptions.h"
#include "Format.h"
#include "DateTime.h"
#include "Gbk.h"
#include "IniFile.h"
#include "StrUtils.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fnmatch.h>
#include <limits>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

namespace fs = std::filesystem;

// Turns typed text into numbers and dates and back, using shared formats that set the decimals of
// each kind of figure. Text passes through scanNumber, which cuts out the leading number, then
// parseDecimal and roundDecimal, which work on digit strings. Doubles pass through
// RoundWithFormat, which tries integer arithmetic first and falls back to digit strings.
// SetNumberDigits replaces the formats, so it has to run before conversions that need other than
// two decimals. The remaining helpers cover CONFIG.INI, files, the local address and GBK text,
// where positions count bytes.
std::string QtyFormat = "0.00";
std::string PriceFormat = "0.00";
std::string AmountFormat = "0.00";
std::string TaxFormat = "0.00";
std::string DiscountFormat = "0.00";

int QtyDecimals = DefaultNumberDigits;
int PriceDecimals = DefaultNumberDigits;
int AmountDecimals = DefaultNumberDigits;
int TaxDecimals = DefaultNumberDigits;
int DiscountDecimals = DefaultNumberDigits;

namespace karst::shell::Internal {

// `pointWhenNone` matters only for zero or fewer digits. Both "0." and "0" read back as no
// decimals in formatDecimals, while 2 digits give "0.00".
std::string digitFormat(int digits, bool pointWhenNone)
{
    if (digits <= 0)
        return pointWhenNone ? "0." : "0";
    return "0." + std::string(static_cast<size_t>(digits), '0');
}

int formatDecimals(std::string_view format)
{
    const size_t point = format.find('.');
    if (point == std::string_view::npos)
        return 0;
    // Only zeros after the point count as decimals, so "0.00" gives 2 and "0." gives 0.
    return static_cast<int>(std::count(format.begin() + static_cast<std::ptrdiff_t>(point), format.end(), '0'));
}

// The value is held as 0.DIGITS times ten to the exponent, without leading or trailing zeros in
// the digits. "12.50" becomes "125" with exponent 2, and "0.05" becomes "5" with exponent -1. Text
// after the number is ignored, but a missing digit or an exponent mark without digits returns
// false.
bool parseDecimal(std::string_view text, Decimal& out)
{
    out = Decimal{};
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        out.negative = text[i++] == '-';
    int pointShift = 0;       // digits seen before the point
    bool point = false;
    bool any = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            any = true;
            if (c == '0' && out.digits.empty()) {
                // A leading zero moves the point but holds no digit.
                if (point)
                    --pointShift;
                continue;
            }
            out.digits.push_back(c);
            if (!point)
                ++pointShift;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any)
        return false;
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negExp = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            negExp = text[i++] == '-';
        bool expDigits = false;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            expDigits = true;
            // Further exponent digits are consumed but no longer added, which keeps the number
            // below 1000000 and clear of overflow.
            if (exponent < 100000)
                exponent = exponent * 10 + (text[i] - '0');
        }
        if (!expDigits)
            return false;
        if (negExp)
            exponent = -exponent;
    }
    while (!out.digits.empty() && out.digits.back() == '0')
        out.digits.pop_back();
    // Zero has a single form, no digits and exponent 0, and the other helpers test for it by the
    // empty digit string.
    out.exponent = out.digits.empty() ? 0 : static_cast<int>(pointShift + exponent);
    return true;
}

Decimal decimalOf(double x, int significant)
{
    Decimal d;
    if (x == 0.0 || !std::isfinite(x))
        return d;
    char buf[64];
    // The "e" form prints one digit before the point, hence the precision of one less than the
    // wanted significant digits.
    std::snprintf(buf, sizeof buf, "%.*e", significant - 1, x);
    parseDecimal(buf, d);
    return d;
}

// `keep` counts leading digits, not decimals. A half goes away from zero, because the sign is
// stored apart from the digits.
void roundAt(Decimal& d, int keep)
{
    if (d.digits.empty() || keep >= static_cast<int>(d.digits.size()))
        return;
    // A negative `keep` means the value lies below a tenth of the last kept place, so it becomes
    // zero. With `keep` 0 the first digit still decides: 0.006 at two decimals turns into 0.01.
    if (keep < 0) {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        int k = keep - 1;
        while (k >= 0 && d.digits[static_cast<size_t>(k)] == '9')
            d.digits[static_cast<size_t>(k--)] = '0';
        if (k >= 0) {
            ++d.digits[static_cast<size_t>(k)];
        } else {
            // The carry ran through every kept digit. For 9.95 at one decimal, "99" becomes "00",
            // the inserted 1 makes "100", and the raised exponent gives 10.
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.exponent = 0;
}

double toDouble(const Decimal& d)
{
    if (d.digits.empty())
        return 0.0;
    const std::string text = (d.negative ? "-0." : "0.") + d.digits + "e" + std::to_string(d.exponent);
    return std::strtod(text.c_str(), nullptr);
}

double roundDecimal(Decimal d, int significant, int decimals)
{
    roundAt(d, significant);
    // The exponent is the number of digits before the point, so adding the decimals gives the
    // digits to keep. For 2.675 at two decimals that is 1 + 2 = 3, and "2675" becomes "268". It
    // must be read after the first rounding, whose carry can raise it.
    roundAt(d, d.exponent + decimals);
    return toDouble(d);
}

// Cuts out the number at the front of the text, so "12abc" yields "12". A leading minus is
// accepted but a plus is not, and "+5" yields an empty number. The result may still be no valid
// number: "1e-" passes whole, and the caller's conversion has to settle it.
ScanResult scanNumber(std::string_view text)
{
    ScanResult r;
    if (IsBlank(text)) {
        r.blank = true;
        return r;
    }
    // The sentinel of the walk: the text always ends in a character that
    // stops it, so "1e" stops at the "e".
    std::string s(text);
    s.push_back('!');
    size_t start = 0;
    while (s[start] == ' ')
        ++start;
    size_t p = start;
    if (s[start] == '-')
        ++p;
    size_t i = p;
    bool seenPoint = false;
    while (i < s.size()) {
        const char c = s[i];
        if (c == 'E' || c == 'e') {
            if (i + 1 >= s.size())
                break;
            const char next = s[i + 1];
            if (next != '+' && next != '-' && !(next >= '0' && next <= '9'))
                break;
            i += 2;
        } else if (c >= '0' && c <= '9') {
            ++i;
        } else if (c == '.') {
            if (seenPoint)
                break;
            seenPoint = true;
            ++i;
        } else {
            break;
        }
    }
    // The second test is needed because a text such as "e5" moves the walk forward without any
    // digit in front of the exponent.
    if (i == p || s[start] == 'E' || s[start] == 'e')
        return r;   // value 0
    r.number = s.substr(start, i - start);
    return r;
}

// Accepts year-month-day, or month-day in the current year, with blanks around each part. Anything
// left over after the last part makes it fail.
bool parseShortDate(std::string_view text, TDateTime& out)
{
    size_t i = 0;
    auto blanks = [&] {
        while (i < text.size() && text[i] == ' ')
            ++i;
    };
    auto number = [&](int& value, int& count) {
        blanks();
        value = 0;
        count = 0;
        // The bound ends a part once its value has four digits, so a long run of digits cannot
        // overflow; the next digit then fails as a separator.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 1000) {
            value = value * 10 + (text[i] - '0');
            ++count;
            ++i;
        }
        return count > 0;
    };
    auto separator = [&] {
        blanks();
        if (i < text.size() && text[i] == '-') {
            ++i;
            return true;
        }
        return false;
    };
    int n1, l1, n2, l2, n3, l3;
    if (!number(n1, l1) || !separator() || !number(n2, l2))
        return false;
    int year, month, day, yearDigits;
    const int currentYear = YearOf(Date());
    if (separator()) {
        if (!number(n3, l3))
            return false;
        year = n1;
        yearDigits = l1;
        month = n2;
        day = n3;
    } else {
        year = currentYear;
        yearDigits = 4;
        month = n1;
        day = n2;
    }
    blanks();
    if (i != text.size())
        return false;
    if (yearDigits <= 2) {
        // Two-digit years fall within 50 years either side of today.
        const int pivot = currentYear - 50;
        // The century is chosen from the pivot. With a current year of 2024 the pivot is 1974, so
        // 80 becomes 1980, while 30 first becomes 1930 and then 2030. The test uses the count of
        // typed digits, so "0030" stays year 30.
        year += pivot / 100 * 100;
        if (year < pivot)
            year += 100;
    }
    return TryEncodeDate(year, month, day, out);
}

namespace {
karst::Program& exeDirProgram()
{
    // Returned by reference so that SetExeDirProgram can replace it. Until then the folder is that
    // of the default program, and configFile follows the same choice.
    static karst::Program program = karst::Program::Tillane;
    return program;
}

std::string configFile()
{
    std::string dir;
    GetExeDir(dir);
    return dir + "/CONFIG.INI";
}

// Character `from` to `to` (1-based, inclusive) of a byte string; shorter
// when the text ends before.
std::string copyBytes(const std::string& s, size_t from, size_t to)
{
    // `from` must be at least 1, since 0 would wrap around in the subtraction below. Bytes 6 to 7
    // of "2004-01-02" are "01".
    if (from > s.size())
        return {};
    return s.substr(from - 1, std::min(to, s.size()) - (from - 1));
}
} // namespace

} // namespace karst::shell::Internal

using namespace karst::shell;

// Keeps each decimal count and its format in step; AmountFixedText relies on both agreeing.
// Negative counts become 0, and 3 gives "0.000".
void SetNumberDigits(int qtyDigits, int priceDigits, int amountDigits, int taxDigits,
                     int discountDigits)
{
    QtyDecimals = std::max(qtyDigits, 0);
    PriceDecimals = std::max(priceDigits, 0);
    AmountDecimals = std::max(amountDigits, 0);
    TaxDecimals = std::max(taxDigits, 0);
    DiscountDecimals = std::max(discountDigits, 0);
    QtyFormat = Internal::digitFormat(QtyDecimals, true);
    PriceFormat = Internal::digitFormat(PriceDecimals, true);
    AmountFormat = Internal::digitFormat(AmountDecimals, true);
    TaxFormat = Internal::digitFormat(TaxDecimals, true);
    DiscountFormat = Internal::digitFormat(DiscountDecimals, true);
}

// ---------------------------------------------------------------------------

namespace {

// The largest powers that fit 64 bits are 10 to the 19th and 5 to the 27th, which is where the
// tables below end. `n` must not be negative, or the recursion would not stop.
constexpr unsigned long long pow10u(int n) { return n == 0 ? 1ull : 10ull * pow10u(n - 1); }
constexpr unsigned long long pow5u(int n) { return n == 0 ? 1ull : 5ull * pow5u(n - 1); }
constexpr double kPow10d[18] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};

// RoundWithFormat in integer arithmetic for the values bookkeeping meets
// (1e-9 <= |x| < 1e15, up to 17 decimals): the 18-digit expansion of x is
// taken exactly from its binary mantissa (ties to even, as printf rounds),
// rounded half away from zero at `decimals` places and divided by the power
// of ten, which gives the same double as reading the digits back. False
// when the value lies outside that range; the decimal-string path decides
// then.
bool roundWithFormatFast(double x, int decimals, double& out)
{
    if (x == 0.0) {
        out = 0.0;
        return true;
    }
    if (decimals < 0 || decimals > 17)
        return false;
    const double a = std::fabs(x);
    if (!(a >= 1e-9 && a < 1e15))
        return false;
    int ex = 0;
    const double f = std::frexp(a, &ex);
    // A double has 53 mantissa bits, so this scaling loses nothing: the magnitude is exactly m
    // times 2 to the power e.
    const auto m = static_cast<unsigned long long>(std::ldexp(f, 53));
    const int e = ex - 53;
    // log10(a) lies in [(ex - 1) * log10(2), ex * log10(2)): a first guess of
    // the decimal exponent, at most one too small, that the loop corrects.
    int E = static_cast<int>(std::floor((ex - 1) * 0.30102999566398120));
    for (int tries = 0; tries < 3; ++tries) {
        // Scales the value so that its integer part has 18 digits. The bounds keep the table index
        // valid and the product of mantissa and power within 128 bits.
        const int p = 17 - E;
        if (p < 0 || p > 27)
            return false;
        const int k = -(e + p);   // x * 10^p = m * 5^p / 2^k
        if (k <= 0 || k >= 127)
            return false;
        constexpr unsigned long long pow5[28] = {
            pow5u(0),  pow5u(1),  pow5u(2),  pow5u(3),  pow5u(4),  pow5u(5),  pow5u(6),
            pow5u(7),  pow5u(8),  pow5u(9),  pow5u(10), pow5u(11), pow5u(12), pow5u(13),
            pow5u(14), pow5u(15), pow5u(16), pow5u(17), pow5u(18), pow5u(19), pow5u(20),
            pow5u(21), pow5u(22), pow5u(23), pow5u(24), pow5u(25), pow5u(26), pow5u(27)};
        const unsigned __int128 P = static_cast<unsigned __int128>(m) * pow5[p];
        unsigned __int128 T = P >> k;
        // Nineteen digits mean the guessed exponent was one too small. For 1000 the guess is 2,
        // the scaled value reaches 10 to the 18th, and the second try with 3 fits.
        if (T >= pow10u(18)) {
            ++E;
            continue;
        }
        if (T < pow10u(17)) {
            --E;
            continue;
        }
        const unsigned __int128 rem = P - (T << k);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (k - 1);
        // Compares the bits shifted out with exactly half a unit, so the 18th digit is rounded
        // from the full binary value and not from an approximation.
        if (rem > half || (rem == half && (T & 1)))
            ++T;
        // T * 10^(E - 17) holds the 18 digits; keep `decimals` places.
        const int drop = 17 - E - decimals;
        // More decimals are wanted than the 18 digits reach, so the decimal-string path takes
        // over.
        if (drop <= 0)
            return false;
        unsigned long long q = 0;
        // With a larger `drop` the value is below half of the last wanted place, so `q` stays 0
        // and the table is not read past its end.
        if (drop <= 19) {
            constexpr unsigned long long pow10[20] = {
                pow10u(0),  pow10u(1),  pow10u(2),  pow10u(3),  pow10u(4),  pow10u(5),  pow10u(6),
                pow10u(7),  pow10u(8),  pow10u(9),  pow10u(10), pow10u(11), pow10u(12), pow10u(13),
                pow10u(14), pow10u(15), pow10u(16), pow10u(17), pow10u(18), pow10u(19)};
            const auto t = static_cast<unsigned long long>(T);
            q = t / pow10[drop];
            // The double 2.675 has the digits 267499999999999982. At two decimals `drop` is 15,
            // the quotient is 267 and the remainder lies below half, so the result is 2.67.
            if (t % pow10[drop] >= pow10[drop] / 2)
                ++q;
        }
        // Below this bound `q` converts to a double exactly. The powers in kPow10d are exact too,
        // so the division is the one place where the result gets rounded.
        if (q >= (1ull << 53))
            return false;
        // Returned before the sign is applied, so a small negative such as -0.001 at two decimals
        // gives 0 and not a negative zero.
        if (q == 0) {
            out = 0.0;
            return true;
        }
        out = static_cast<double>(q) / kPow10d[decimals];
        if (x < 0)
            out = -out;
        return true;
    }
    return false;
}

} // namespace

double RoundWithFormat(std::string_view format, double x)
{
    // Infinities and NaN have no digits to round and go back unchanged.
    if (!std::isfinite(x))
        return x;
    const int decimals = Internal::formatDecimals(format);
    double out;
    if (roundWithFormatFast(x, decimals, out))
        return out;
    return Internal::roundDecimal(Internal::decimalOf(x, 18), 18, decimals);
}

// Malformed numbers such as "1e-" give 0 here, where StrToFloatMask raises an exception. Text
// after a valid number is ignored in both.
double StrToFloatLoose(std::string_view text, std::string_view format)
{
    const Internal::ScanResult scan = Internal::scanNumber(text);
    if (scan.blank || scan.number.empty())
        return 0.0;
    double value;
    Internal::Decimal d;
    // Two parsers must accept the text: TryStrToFloat rules on validity, while the rounding uses
    // the digits of parseDecimal, so the binary error of `value` never enters the result.
    if (!TryStrToFloat(scan.number, value) || !Internal::parseDecimal(scan.number, d))
        return 0.0;
    // Shortest text of 15 significant digits, then the format's decimals.
    return Internal::roundDecimal(d, 15, Internal::formatDecimals(format));
}

double StrToFloatMask(std::string_view text, std::string_view format)
{
    const Internal::ScanResult scan = Internal::scanNumber(text);
    // Blank text, or text that does not start with a number, gives 0 without an exception; only a
    // number that was started and is malformed raises.
    if (scan.blank || scan.number.empty())
        return 0.0;
    StrToFloat(scan.number);   // raises EConvertError for "1e-", "." and the like
    Internal::Decimal d;
    Internal::parseDecimal(scan.number, d);
    // The typed value at full (18-digit) precision, rounded once.
    return Internal::roundDecimal(d, 18, Internal::formatDecimals(format));
}

double StrToFloatDigits(std::string_view text, int digits)
{
    return StrToFloatMask(text, Internal::digitFormat(digits, false));
}

// The format is read at each call, so the decimals follow the latest SetNumberDigits and are two
// before it.
double StrToQty(std::string_view text) { return StrToFloatLoose(text, QtyFormat); }
double StrToPrice(std::string_view text) { return StrToFloatLoose(text, PriceFormat); }
double StrToAmount(std::string_view text) { return StrToFloatLoose(text, AmountFormat); }
double StrToDiscount(std::string_view text) { return StrToFloatLoose(text, DiscountFormat); }
double StrToTaxRate(std::string_view text) { return StrToFloatLoose(text, DiscountFormat); }

int StrToIntLooseSigned(std::string_view text)
{
    // Only a minus in the very first position is handled here; with a blank in front, the whole
    // text goes on unchanged.
    if (!text.empty() && text[0] == '-')
        return -StrToIntLoose(text.substr(1));
    return StrToIntLoose(text);
}

// The whole text after leading blanks must be a number, or the result is 0: "12a" gives 0, and so
// does a trailing blank. A caller cannot tell such a failure from a real zero. "$1F", "x1F" and
// "0x1F" all give 31.
int ValInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return 0;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Checked after each digit, so the 64-bit value stays far from wrapping however long the
        // text is.
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    if (base == 10) {
        // The negative side reaches one further, so -2147483648 is accepted. The sign is applied
        // in 64 bits because that magnitude does not fit an int.
        const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
        if (value > limit)
            return 0;
        return negative ? static_cast<int>(-static_cast<std::int64_t>(value)) : static_cast<int>(value);
    }
    // Hexadecimal fills all 32 bits ($FFFFFFFF is -1); the sign wraps too.
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    if (negative)
        bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

void NormalizeNumberText(std::string_view text, char letter, std::string& out)
{
    // The text is first rounded to eight decimals and then to those of the kind. For a letter
    // RoundByKindToStr does not know, `out` keeps its old content.
    RoundByKindToStr(letter, out, StrToFloatLoose(text, "0.00000000"));
}

// ---------------------------------------------------------------------------

void RoundByKindToStr(char letter, std::string& out, double x)
{
    const std::string* format = nullptr;
    switch (letter) {
    case 'A': format = &AmountFormat; break;
    case 'D': format = &DiscountFormat; break;
    case 'N': format = &QtyFormat; break;
    case 'P': format = &PriceFormat; break;
    case 'T': format = &TaxFormat; break;
    default: return;
    }
    out = FloatToStr(RoundWithFormat(*format, x));
}

void QtyToStr(std::string& out, double x) { out = FloatToStr(RoundWithFormat(QtyFormat, x)); }
void AmountToStr(std::string& out, double x) { out = FloatToStr(RoundWithFormat(AmountFormat, x)); }

// Keeps trailing zeros: 2.5 at two decimals gives "2.50". The value is rounded by the same rule as
// AmountToStr first, so that FormatFloat has only the layout left to do.
std::string AmountFixedText(double x)
{
    const std::string format = AmountDecimals > 0 ? "0." + std::string(static_cast<size_t>(AmountDecimals), '0') : "0";
    return FormatFloat(format, RoundWithFormat(AmountFormat, x));
}
void PriceToStr(std::string& out, double x) { out = FloatToStr(RoundWithFormat(PriceFormat, x)); }
void DiscountToStr(std::string& out, double x) { out = FloatToStr(RoundWithFormat(DiscountFormat, x)); }
void TaxToStr(std::string& out, double x) { out = FloatToStr(RoundWithFormat(TaxFormat, x)); }

double RoundToDigits(int digits, double x)
{
    return RoundWithFormat(Internal::digitFormat(digits, false), x);
}

void RoundToDigitsStr(int digits, std::string& out, double x)
{
    out = FloatToStr(RoundToDigits(digits, x));
}

void RatioQtyToStr(std::string& out, double a, double b)
{
    // A zero divisor gives an empty text, not a zero quantity.
    if (b == 0.0) {
        out.clear();
        return;
    }
    QtyToStr(out, a / b);
}

void FloatToText(std::string& out, double x) { out = FloatToStr(x); }

int FloatIntPart(double x)
{
    const std::string text = FloatToStr(x);
    // Cuts the text at the point, so 12.75 gives 12 without rounding up. Without a point, find
    // returns npos and the whole text is taken.
    return StrToIntLoose(std::string_view(text).substr(0, text.find('.')));
}

// ---------------------------------------------------------------------------

void DateToText(std::string& out, TDateTime date) { out = FormatDateTime("yyyy-mm-dd", date); }

void DayNumberToDateText(int day, std::string& out) { out = FormatDateTime("yyyy-mm-dd", day); }

int DateTextToDayNumber(std::string_view text)
{
    // The message does not end the call. Blank text still goes on to the parser, fails there and
    // raises the exception below.
    if (IsBlank(text))
        ShowSystemMessage("ERROR EMPTY DATESTRING!", "TTT");
    std::string local;
    ToLocalDateText(text, local);
    TDateTime date;
    if (!Internal::parseShortDate(local, date))
        throw EConvertError("'" + local + "' is not a valid date");
    return static_cast<int>(std::trunc(date));
}

// Takes year, month and day from fixed byte positions and puts "-" between them, whatever stood
// there: "2004/01/02" becomes "2004-01-02". Month and day therefore need two digits each, and text
// after the tenth byte is dropped.
void ToLocalDateText(std::string_view text, std::string& out)
{
    const std::string bytes = gbk::fromUtf8(text);
    out = gbk::toUtf8(Internal::copyBytes(bytes, 1, 4) + "-" + Internal::copyBytes(bytes, 6, 7) + "-" +
                      Internal::copyBytes(bytes, 9, 10));
}

TImportNumber ReadImportNumber(std::string_view text, double& out)
{
    // Set first, so every failing return leaves 0 behind. Blank text counts as a valid 0.
    out = 0;
    if (Trim(std::string(text)).empty())
        return TImportNumber::Ok;
    double v = 0;
    if (!TryStrToFloat(text, v)) {
        // A decimal number too large for a double is out of range, not
        // "no number".
        const std::string t = Trim(std::string(text));
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so an old value
        // would mislead the test below. Texts holding x, n or i are kept out of the range case,
        // which covers hexadecimal, "nan" and "inf".
        errno = 0;
        std::strtod(t.c_str(), &end);
        const bool decimal = t.find_first_of("xXnNiI") == std::string::npos;
        return decimal && errno == ERANGE && end && *end == '\0' ? TImportNumber::OutOfRange : TImportNumber::NotNumber;
    }
    // The limit itself is already out of range.
    if (!std::isfinite(v) || std::fabs(v) >= ImportNumberLimit)
        return TImportNumber::OutOfRange;
    out = v;
    return TImportNumber::Ok;
}

bool IsCalendarDate(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    // With digits confirmed in these positions, the stoi calls below cannot throw.
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return false;
    const int year = std::stoi(std::string(text.substr(0, 4)));
    const int month = std::stoi(std::string(text.substr(5, 2)));
    const int day = std::stoi(std::string(text.substr(8, 2)));
    return year >= 1 && IsValidDate(year, month, day);
}

// The views point into `bytes`, so that buffer must outlive the result. CR, LF and CRLF each end
// one line, empty lines are kept, and a break at the very end adds none: "a\r\n\r\nb\n" gives "a",
// "" and "b".
std::vector<std::string_view> SplitFileLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

// `utf8` is filled even when the result is false.
bool GbkLineToUtf8(std::string_view bytes, std::string& utf8)
{
    utf8 = gbk::toUtf8(bytes);
    // The codec puts U+FFFD for a byte it cannot read; GBK itself has no
    // such character.
    return utf8.find("\xEF\xBF\xBD") == std::string::npos;
}

// The mark is removed from the caller's view, so the lines split from it afterwards start with
// real text; without a mark the view stays as it was.
bool InterchangeFileIsUtf8(std::string_view& bytes, std::string_view heading)
{
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    if (bytes.substr(0, mark.size()) == mark) {
        bytes.remove_prefix(mark.size());
        return true;
    }
    const std::size_t end = bytes.find_first_of("\r\n");
    // Valid UTF-8 alone proves little, since plain ASCII passes too, so the heading must also
    // appear in the first line.
    return gbk::isUtf8(bytes) && bytes.substr(0, end).find(heading) != std::string_view::npos;
}

bool InterchangeLineToUtf8(std::string_view bytes, bool utf8, std::string& text)
{
    if (!utf8)
        return GbkLineToUtf8(bytes, text);
    text.assign(bytes);
    return gbk::isUtf8(bytes);
}

// Reads the parts at fixed byte positions and does not look at the separators. The month is
// checked before DaysInAMonth is asked: "2004-02-30" fails because that month has 29 days.
bool IsBadDateText(std::string_view text)
{
    const std::string bytes = gbk::fromUtf8(text);
    const int year = StrToIntLoose(Internal::copyBytes(bytes, 1, 4));
    if (year < 1 || year > 9999)
        return true;
    const std::string monthText = Internal::copyBytes(bytes, 6, 7);
    const int month = StrToIntLoose(monthText);
    if (month < 1 || month > 12)
        return true;
    // The first character must match the value, so months 1 to 9 need their leading zero.
    if (monthText[0] != (month <= 9 ? '0' : '1'))
        return true;
    const int days = DaysInAMonth(year, month);
    const std::string dayText = Internal::copyBytes(bytes, 9, 10);
    const int day = StrToIntLoose(dayText);
    if (day < 1 || day > days)
        return true;
    if (day <= 9 && dayText[0] != '0')
        return true;
    return false;
}

// Returns true for a bad date, so callers stop on true. `show` decides only about the message, not
// the result.
bool CheckDateText(std::string_view text, bool show)
{
    const bool bad = IsBadDateText(text);
    if (bad && show)
        ShowSystemMessage("日期输入错误，正确格式应该是：2004-01-01", "错误");
    return bad;
}

TDateTime StrToDateDefault(std::string_view text, TDateTime def)
{
    TDateTime date;
    return Internal::parseShortDate(text, date) ? date : def;
}

// ---------------------------------------------------------------------------

void SetExeDirProgram(karst::Program program) { Internal::exeDirProgram() = program; }

void GetExeDir(std::string& out)
{
    out = karst::ProgramHome(Internal::exeDirProgram()).string();
    // Callers append "/..." to the folder, so trailing slashes go; a lone "/" is kept.
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
}

void GetDataDir(std::string& out)
{
    GetExeDir(out);
    out += "/data";
}

void ReadServerConfig(std::string_view key, std::string_view def, std::string& value)
{
    value = TIniFile(Internal::configFile()).ReadString("SERVER", key, def);
}

void WriteServerConfig(std::string_view key, std::string_view value)
{
    TIniFile(Internal::configFile()).WriteString("SERVER", key, value);
}

void ReadConfigIni(std::string_view section, std::string_view key, std::string& value)
{
    value = TIniFile(Internal::configFile()).ReadString(section, key, "");
}

void WriteConfigIni(std::string_view section, std::string_view key, std::string_view value)
{
    TIniFile(Internal::configFile()).WriteString(section, key, value);
}

// Returns 0 for a missing file, a directory or an error, so 0 does not prove that an empty file
// exists. Wildcards work in the last path part only.
std::int64_t FileSizeOf(std::string_view path)
{
    std::error_code ec;
    const fs::path p{std::string(path)};
    std::string pattern = p.filename().string();
    auto sizeOf = [&](const fs::path& file) -> std::int64_t {
        std::error_code e;
        if (!fs::is_regular_file(file, e))
            return 0;
        const auto size = fs::file_size(file, e);
        return e ? 0 : static_cast<std::int64_t>(size);
    };
    if (pattern.find_first_of("*?") == std::string::npos)
        return sizeOf(p);
    if (pattern == "*.*")
        pattern = "*";   // every name, with or without an extension
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::vector<std::string> names;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
            names.push_back(name);
    }
    if (names.empty())
        return 0;
    // A directory is listed in no fixed order; sorting makes the chosen match the same on each
    // call.
    std::sort(names.begin(), names.end());
    return sizeOf(dir / names.front());
}

void GetComputerNameText(std::string& out) { out = karst::ComputerName(); }

void GetLocalIP(std::string& out)
{
    out.clear();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(karst::ComputerName().c_str(), nullptr, &hints, &list) != 0 || !list)
        return;
    std::string loopback;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        // In host byte order the top eight bits are the first octet, which is what the loopback
        // test needs.
        const std::uint32_t host = ntohl(in->sin_addr.s_addr);
        char text[32];
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", host >> 24, (host >> 16) & 0xFF,
                      (host >> 8) & 0xFF, host & 0xFF);
        if ((host >> 24) != 127) {
            out = text;
            break;
        }
        if (loopback.empty())
            loopback = text;
    }
    ::freeaddrinfo(list);
    if (out.empty()) {
        // Debian names the host 127.0.1.1; the address of the network
        // interface is what the server's list of workstations wants.
        const std::string iface = karst::LocalIPAddress();
        out = iface != "127.0.0.1" ? iface : loopback;
    }
}

// ---------------------------------------------------------------------------

bool IsBlank(std::string_view text)
{
    // Only the space character counts, so a tab makes a text non-blank; an empty text is blank.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

void RemoveSpaces(std::string_view text, std::string& out)
{
    // Built apart from `out`, because `text` may be a view into that same string.
    std::string result;
    result.reserve(text.size());
    for (char c : text)
        if (c != ' ')
            result.push_back(c);
    out = std::move(result);
}

void SpaceStr(int count, std::string& out)
{
    out = (count < 0 || count > 254) ? std::string() : std::string(static_cast<size_t>(count), ' ');
}

void TwoDigitStr(int n, std::string& out)
{
    out = (n < 10 ? "0" : "") + std::to_string(n);
}

void AppendRepeatedChar(char ch, int n, std::string& text)
{
    // Appends one more than `n`: 0 adds one character, and a negative `n` adds none.
    if (n >= 0)
        text.append(static_cast<size_t>(n) + 1, ch);
}

void QuotedSQL(std::string_view text, std::string& out) { out = QuotedStr(text); }

void ShortenText(std::string_view text, std::string& out)
{
    if (gbk::byteLength(Trim(text)) > 3)
        out = gbk::leftBytes(text, 6) + "..";
    else
        out = std::string(text);
}

void LevelIndent(std::string_view treeId, std::string& out)
{
    // Each level takes five bytes of the tree id. Fifteen bytes are three levels and give 4
    // spaces, one level gives none, and an empty id gives -2, which SpaceStr turns into an empty
    // text.
    const auto levels = static_cast<int>(std::lround(static_cast<double>(gbk::byteLength(treeId)) / 5.0));
    SpaceStr(levels * 2 - 2, out);
}

int IntMax(int a, int b) { return a > b ? a : b; }

// Letters are appended to `code`, so it must come in empty for a fresh code. Pairs without an
// initial add nothing, and a single byte left at the end is not looked at.
void MakePyCode(std::string_view name, std::string& code)
{
    const std::string bytes = gbk::fromUtf8(name);
    for (size_t pos = 0; pos + 1 < bytes.size();) {
        const auto first = static_cast<unsigned char>(bytes[pos]);
        const auto second = static_cast<unsigned char>(bytes[pos + 1]);
        const char letter = karst::shell::Internal::pinyinInitialOfPair(first, second);
        if (letter)
            code.push_back(letter);
        // A single-byte character before a Chinese one is a step of its
        // own: taking the Chinese character's first byte with it would pair
        // the bytes of two characters from there on, and the code would
        // hold initials of characters the name does not have.
        pos += first < 0x81 && second >= 0x81 ? 1 : 2;
    }
}
