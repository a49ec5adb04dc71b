/*
 * Turns the differences of a stock count into draft lines and a draft header, and writes a
 * quantity in two units. SplitCountLines passes each differing line through addCountLine into one
 * of two line tables, and CountDraftTitle sums the amounts of such a table, so it has to run after
 * the table is filled. AuxQtyText stands apart from both.
 */
#include "CheckCountDrafts.h"

#include <cmath>
#include <sstream>

namespace karst::books {

namespace {

double countRound2(double x)
{
    // Rounds the absolute value so that -x mirrors x. The 1e-9 lifts products that binary floating
    // point holds just too low: 1.005 * 100 comes out slightly under 100.5 and would otherwise
    // give 1.00 instead of 1.01.
    const double r = std::round(std::abs(x) * 100 + 1e-9) / 100;
    return x < 0 ? -r : r;
}

void addCountLine(TBookLines& lines, int type, const TCountLine& c, double qty, const std::string& sid,
                  const std::string& date, int period)
{
    TBookLine& l = lines.AddRow();
    l.BilType = type;
    l.Date = date;
    l.Period = period;
    l.Sid = sid;
    l.Gid = c.Gid;
    l.Num = qty;
    l.Price = c.Price;
    l.Amount = countRound2(qty * c.Price);
    l.DiscountPrice = l.Price;
    l.DiscountAmount = l.Amount;
    l.TaxPrice = l.Price;
    l.TaxAmount = l.Amount;
    l.CostPrice = c.Price;
}

std::string countNumberText(double x)
{
    std::ostringstream os;
    // The stream's default of six digits would write 1234567 as 1.23457e+06.
    os.precision(15);
    os << x;
    return os.str();
}

} // namespace

std::string AuxQtyText(const std::string& unit, const std::string& auxUnit, double rate, double qty)
{
    if (rate == 0 || rate == 1)
        return countNumberText(qty);
    std::string out = qty < 0 ? "-" : "";
    const double a = std::abs(qty);
    if (rate > 1) {
        // Rounding the quotient before the floor lets a hair's breadth count as full: at rate 24,
        // 47.999 gives 1.99996, then 2, and the negative rest is not written.
        const double whole = std::floor(std::round(a / rate * 10000) / 10000);
        if (whole > 0)
            out += countNumberText(whole) + auxUnit;
        const double rest = std::round((a - rate * whole) * 1e9) / 1e9;
        if (rest > 0)
            out += countNumberText(rest) + unit;
    } else {
        const double whole = std::floor(a);
        if (whole > 0)
            out += countNumberText(whole) + unit;
        // At rate 0.5, a quantity of 3.5 gives 3 units, and the left 0.5 / 0.5 makes 1 auxiliary
        // unit.
        const double rest = std::round((a - whole) / rate * 1e9) / 1e9;
        if (rest > 0)
            out += countNumberText(rest) + auxUnit;
    }
    // A negative quantity too small to leave any part would otherwise show a lone minus sign.
    return out == "-" ? std::string() : out;
}

void SplitCountLines(const std::vector<TCountLine>& count, const std::string& sid, const std::string& date,
                     int period, TBookLines& overage, TBookLines& loss)
{
    for (const TCountLine& c : count) {
        const double diff = c.CNum - c.Num;
        if (diff > 1e-9)
            addCountLine(overage, OverageBilType, c, diff, sid, date, period);
        else if (diff < -1e-9)
            addCountLine(loss, LossBilType, c, -diff, sid, date, period);
    }
}

TBookTitle CountDraftTitle(int type, const std::string& sid, const std::string& date, int period,
                           const std::string& inputId, const TBookLines& lines)
{
    TBookTitle t;
    t.BilType = type;
    t.Date = date;
    t.Period = period;
    t.Sid = sid;
    t.InputId = inputId;
    t.Summary = type == OverageBilType ? " 库存盘点：报溢" : " 库存盘点：报损";
    double total = 0;
    for (const TBookLine& l : lines.Rows)
        total += l.Amount;
    t.Amount = countRound2(total);
    return t;
}

} // namespace karst::books
