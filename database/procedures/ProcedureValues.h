#pragma once

// Reading procedure arguments and rounding amounts: the forms every
// procedure file uses alike. A file whose rule differs (text kept as it
// stands, a number rounded another way) keeps its own helper.

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/core/Variant.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace karst::database {

// SQL for the name of the operator whose id is `idColumn`, looked up as
// employee `employee` (a left join): the employee's full name, 系统管理员
// for the administrator (id "00000", who is no employee), else empty.
inline std::string OperatorNameSql(const std::string& idColumn, const std::string& employee)
{
    return "coalesce(" + employee + ".FullName, case when rtrim(" + idColumn + ") = '00000' then '系统管理员' else '' end)";
}

// Text of an argument with blanks trimmed; empty for Null/Empty.
inline std::string procText(const Variant& v) { return v.isEmptyOrNull() ? std::string() : Trim(v.toString()); }

// Text of an argument as it stands (not trimmed); empty for Null/Empty.
inline std::string procTextUntrimmed(const Variant& v) { return v.isEmptyOrNull() ? std::string() : v.toString(); }

// The argument's own conversion to a double; 0 for Null/Empty.
inline double procDouble(const Variant& v) { return v.isEmptyOrNull() ? 0.0 : v.toDouble(); }

// A number given as a number or as text (trimmed, 0 when not a number).
inline double procFloat(const Variant& v)
{
    if (v.isEmptyOrNull())
        return 0;
    if (v.isNumeric())
        return v.toDouble();
    return StrToFloatDef(Trim(v.toString()), 0);
}

// An integer given as a number or as text (trimmed, 0 when not a number).
inline long long procInt(const Variant& v)
{
    if (v.isEmptyOrNull())
        return 0;
    if (v.isNumeric())
        return v.toInt64();
    return StrToInt64Def(Trim(v.toString()), 0);
}

inline constexpr int MostDigits = 8;
// The whole number of places a text names (blanks trimmed), up to
// MostDigits; -1 for any other text, the empty one included.
inline int procPlaces(const std::string& text)
{
    const std::string t = Trim(text);
    if (t.empty() || t.size() > 2 || t.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const int d = std::stoi(t);
    return d <= MostDigits ? d : -1;
}
// The places an account set's digit option ("NumDigit", "PriceDigit",
// "AmountDigit", ...) keeps, from its stored text: a whole number up to
// MostDigits; anything else (never set, not a number, out of range), 2.
inline int procDigits(const std::string& stored)
{
    const int d = procPlaces(stored);
    return d < 0 ? 2 : d;
}

// The most places an option may be set to: the amounts keep cents at most,
// the other figures MostDigits.
inline int procMostDigits(const std::string& option)
{
    return SameText(option, "AmountDigit") ? 2 : MostDigits;
}

// An amount rounded to cents with std::round.
inline double procRound2(double x) { return std::round(x * 100.0) / 100.0; }

// Rounded to `digits` places, half away from zero: |x| scaled, nudged by
// 1e-9 and passed to std::round, the sign put back.
inline double procRoundAbs(double x, int digits)
{
    const double f = std::pow(10.0, digits);
    const double r = std::round(std::abs(x) * f + 1e-9) / f;
    return x < 0 ? -r : r;
}

// Rounded to `digits` places, half away from zero: floor(|x| scaled + 0.5
// + 1e-9), the sign put back. Kept apart from procRoundAbs: the two differ
// on values just below a half, and the books they feed keep their figures.
inline double procRoundTo(double x, int digits)
{
    const double f = std::pow(10.0, digits);
    const double r = std::floor(std::fabs(x) * f + 0.5 + 1e-9) / f;
    return x < 0 ? -r : r;
}

// The placeholders of an "in (...)" list, "?, ?, ?": one for each of
// `values`, which are appended to `args` in the same order.
template <class Values>
std::string procPlaceholders(const Values& values, std::vector<Variant>& args)
{
    std::string in;
    for (const auto& v : values) {
        in += in.empty() ? "?" : ", ?";
        args.emplace_back(v);
    }
    return in;
}

// SQL for the part of a line's amount column `amount` that its executed (an
// order's delivered, a bill's returned) quantity toNum takes: toNum's share
// of the amount, rounded to cents (toNum at `price` for a line of no
// quantity). A line's prices are rounded to the price digits while its
// amounts are not worked from them (a tax-included price of 0.97 is 0.86
// before tax on an amount of 858.41 for 1000), so toNum x price would make
// a line executed in full come out above its own amount. `line` is the
// alias of the line's table.
inline std::string ExecutedShareSql(const std::string& line, const std::string& amount, const std::string& price)
{
    return "(case when " + line + ".Num <> 0 then round(" + line + ".toNum * " + line + "." + amount + " / " + line +
           ".Num, 2) else round(" + line + ".toNum * " + line + "." + price + ", 2) end)";
}

// SQL for what is left of a line's amount once its executed part is taken:
// the rest of the line's own amount, so the executed and the left add up to
// it.
inline std::string LeftShareSql(const std::string& line, const std::string& amount, const std::string& price)
{
    return "(" + line + "." + amount + " - " + ExecutedShareSql(line, amount, price) + ")";
}

// A "yyyy-mm-dd" text naming a day of the calendar (leap years counted).
inline bool procCalendarDate(const std::string& d)
{
    if (d.size() != 10 || d[4] != '-' || d[7] != '-')
        return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (d[i] < '0' || d[i] > '9')
            return false;
    const int y = std::stoi(d.substr(0, 4)), m = std::stoi(d.substr(5, 2)), day = std::stoi(d.substr(8, 2));
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || day < 1)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return day <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

} // namespace karst::database
