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

} // namespace karst::books
