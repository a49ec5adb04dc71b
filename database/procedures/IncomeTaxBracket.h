// Which bracket of the income tax table an amount falls in: one rule for
// the pay windows (the calculator and the pay data) and the pay-cost
// allocation's check on the server. Header only and free of windows and
// sessions, so both sides include it.
#pragma once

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

} // namespace karst::payroll
