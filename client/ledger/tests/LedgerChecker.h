// The books' own check, worked out from the stored voucher lines
// (d_cw_Account) and the openings only: every voucher balances, every
// period's leaf accounts balance, every account's period movements and
// closings equal its opening plus the lines of its subtree, and no line is
// left in the staging table. Tests run it after every scenario.
#pragma once

#include "platform/sql/SqlTypes.h"

#include <functional>
#include <string>
#include <vector>

namespace ledgertest {

using QueryFn = std::function<karst::sql::ResultSet(const std::string&)>;

// The faults found, one text each; empty when the books hold.
std::vector<std::string> CheckLedger(const QueryFn& query, int currentPeriod);

// The control accounts against their sub-ledgers at `period`'s closing:
// 库存商品 = the stock movements (and the stock table), 应收账款 and 应付账款 =
// the partners' movements (and their balance columns). Holds once every
// posted bill is in a voucher.
std::vector<std::string> CheckSubLedgers(const QueryFn& query, int period);

// Every balance column of every account, for before/after comparisons.
std::vector<std::string> BalanceSnapshot(const QueryFn& query);

} // namespace ledgertest
