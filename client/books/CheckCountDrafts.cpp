#include "CheckCountDrafts.h"

#include <cmath>

namespace karst::books {

namespace {

double countRound2(double x)
{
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

} // namespace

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
    t.Summary = type == OverageBilType ? "盘点报溢" : "盘点报损";
    double total = 0;
    for (const TBookLine& l : lines.Rows)
        total += l.Amount;
    t.Amount = countRound2(total);
    return t;
}

} // namespace karst::books
