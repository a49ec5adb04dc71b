// Numbers as text the way the class library writes and reads them. The
// decimal separator is always "." and the thousands separator ",".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Pattern letters: 0 (digit), # (optional digit), . (decimal point),
// , (thousands grouping when anywhere before the point), E+ E- e+ e-
// (scientific), '…' and "…" literals, and up to three sections separated by
// ';' (positive; negative; zero). Rounds half away from zero.
std::string FormatFloat(std::string_view format, double value);

// 15 significant digits in the shortest form: no trailing zeros, no
// exponent between 1e-5 and 1e15 ("0.1", "12.5", "1E15", "1E-5", "-0.5").
std::string FloatToStr(double value);

std::string IntToStr(std::int64_t value);

// Blanks around the text are ignored. Integers accept a leading sign and
// "$" hexadecimal. Floats accept a sign, digits with one ".", and an
// exponent. Anything else raises EConvertError "'x' is not a valid integer
// value" / "'x' is not a valid floating point value".
std::int64_t StrToInt64(std::string_view text);
int StrToInt(std::string_view text);
double StrToFloat(std::string_view text);
bool TryStrToInt64(std::string_view text, std::int64_t& out);
bool TryStrToInt(std::string_view text, int& out);
bool TryStrToFloat(std::string_view text, double& out);
int StrToIntDef(std::string_view text, int def);
std::int64_t StrToInt64Def(std::string_view text, std::int64_t def);
double StrToFloatDef(std::string_view text, double def);
// The whole number an option text or a typed figure begins with: leading
// blanks skipped, then the run of digits; no digit, or a value beyond 32
// bits, gives 0. "-5" gives 0.
int StrToIntLoose(std::string_view text);

// "True"/"False" and the class library's Boolean texts ("true", "1", "0",
// "-1", "yes", "no" without regard to case).
bool StrToBool(std::string_view text);
bool TryStrToBool(std::string_view text, bool& out);
std::string BoolToStr(bool value, bool useText = true);   // "True"/"False" or "-1"/"0"

// Rounding half away from zero to `digits` decimals, robust against binary
// representation (2.675 -> 2.68).
double RoundTo(double value, int digits);
