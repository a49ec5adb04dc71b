// Which bracket of the income tax table an amount falls in: one rule for
// the pay windows (the calculator and the pay data) and the pay-cost
// allocation's check on the server. Header only and free of windows and
// sessions, so both sides include it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace karst::payroll {

// The bracket that `taxable` (the amount above the start amount) falls in,
// of `count` brackets whose bounds `bounds(i)` gives as {min, max}; -1 for
// none. Every bracket but the last is closed above (min < taxable <= max);
// the last takes whatever lies above its lower bound.
template <class Bounds>
int IncomeTaxBracket(double taxable, std::size_t count, const Bounds& bounds)
{
    int found = -1;
    for (std::size_t i = 0; i + 1 < count && found < 0; ++i) {
        const std::pair<double, double> b = bounds(i);
        if (b.first < taxable && taxable <= b.second)
            found = static_cast<int>(i);
    }
    if (count > 0 && bounds(count - 1).first < taxable)
        found = static_cast<int>(count - 1);
    return found;
}

// Whether a bracket's quick deduction fits its rate (`ratePercent`, in
// percent): just above its lower bound the bracket taxes lower bound × rate
// less the deduction, which a larger deduction makes negative.
inline bool QuickDeductionFits(double lower, double ratePercent, double quick)
{
    return lower * ratePercent / 100 - quick >= -0.005;
}

// The tax of the bracket found on `taxable`: `rate` (a fraction) of it less
// the quick deduction, to the amounts' digits (2: the cent; 0: whole yuan),
// half away from zero, as worked out by hand. The product of two binary
// amounts lies a hair off its decimal value (3503.05 x 10 % is
// 350.30499999... in floating point), so the digits are read with a
// tolerance far below the last one; rounding the raw product would take
// the half down on one side and up on the other.
inline double IncomeTaxDue(double taxable, double rate, double quick, int digits = 2)
{
    const double scale = std::pow(10.0, digits < 0 ? 0 : digits > 2 ? 2 : digits);
    // A table whose quick deduction outruns its rate owes no tax there, never
    // a negative one.
    const double x = std::max(0.0, taxable * rate - quick);
    return std::round(x * scale + (x < 0 ? -1e-7 : 1e-7)) / scale;
}

} // namespace karst::payroll
