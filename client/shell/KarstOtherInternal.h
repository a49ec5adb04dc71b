// Pieces of the number and date helpers that the module's tests reach but
// the rest of the program does not use.
#pragma once

#include "DateTime.h"

#include <string>
#include <string_view>

namespace karst::shell::Internal {

// A decimal number 0.<digits> x 10^exponent; no leading or trailing zero
// digits; zero has no digits.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// "0." plus `digits` zeros; for digits <= 0 "0." or "0".
std::string digitFormat(int digits, bool pointWhenNone);
// How many zeros the format has after its point.
int formatDecimals(std::string_view format);
// Reads [blanks][sign]digits[.digits][e[sign]digits]; false without digits.
bool parseDecimal(std::string_view text, Decimal& out);
// The value's decimal expansion to `significant` digits.
Decimal decimalOf(double x, int significant);
// Keeps the first `keep` digits, rounding half away from zero.
void roundAt(Decimal& d, int keep);
double toDouble(const Decimal& d);
// Rounds to `significant` digits, then to `decimals` places.
double roundDecimal(Decimal d, int significant, int decimals);

// The tolerant scan of a typed number: `blank` for a blank text; otherwise
// the scanned number text (sign included), empty when the value is 0
// without conversion.
struct ScanResult {
    bool blank = false;
    std::string number;
};
ScanResult scanNumber(std::string_view text);

// The short-date rules: year, month and day separated by "-", blanks around
// the parts, a year of one or two digits within 50 years of today, or month
// and day alone in the current year.
bool parseShortDate(std::string_view text, TDateTime& out);

} // namespace karst::shell::Internal
