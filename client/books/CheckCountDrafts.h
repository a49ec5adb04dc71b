// What a stock count turns into: the counted lines above their book
// quantity go into an overage draft (报溢单, 27), those below into a loss
// draft (报损单, 28), each with the difference as a positive quantity at the
// count's price. Lines that agree give nothing.
#pragma once

#include "BookDrafts.h"

#include <string>
#include <vector>

namespace karst::books {

struct TCountLine {
    std::string Gid;
    double Num = 0;     // book quantity on the count date
    double CNum = 0;    // counted quantity
    double Price = 0;   // cost price of the count
    // What the count grid shows of the goods.
    std::string PersonCode, FullName, Standard, Type, Area, Unit1, Unit2;
    double UnitRate = 0;   // units per auxiliary unit
    double Amount = 0;     // book amount on the count date
};

inline constexpr int OverageBilType = 27;
inline constexpr int LossBilType = 28;

// The lines of the overage and the loss draft of a count in `sid` dated
// `date`; an empty vector when there is nothing of that kind.
void SplitCountLines(const std::vector<TCountLine>& count, const std::string& sid, const std::string& date,
                     int period, TBookLines& overage, TBookLines& loss);

// A draft header of `type` for the count's lines (amount = Σ line amounts).
TBookTitle CountDraftTitle(int type, const std::string& sid, const std::string& date, int period,
                           const std::string& inputId, const TBookLines& lines);

// A quantity in the goods' two units: with a rate above 1 (auxiliary unit
// = rate × unit) whole auxiliary units first, then the rest in units
// (rate 24, 瓶 and 箱: 50 gives "2箱2瓶"); with a rate below 1 whole units
// first, then the rest in auxiliary units. A rate of 0 or 1 gives the bare
// quantity; a quantity of 0 with another rate gives "".
std::string AuxQtyText(const std::string& unit, const std::string& auxUnit, double rate, double qty);

} // namespace karst::books
