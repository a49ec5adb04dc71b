// The stored procedures behind the purchase and sales summaries: totals by
// a kind of base record (tree level or leaf list), gross profit per bill,
// price analysis and one goods' months.
//
// Every program that links karst_database has them in the global registry
// from start-up; a session with a registry of its own adds them with
// RegisterSummaryProcedures.
#pragma once
#include "platform/sql/Procedures.h"

#include <string>
#include <vector>

namespace karst::database {

// Adds "D_Jxc_BuyGatherBook", "D_Jxc_saleGatherBook",
// "D_Jxc_BuyGatherBookLie", "D_Jxc_SaleGatherBookLie",
// "D_Jxc_BilProfitBook", "D_jxc_SaleAnalyse", "D_jxc_BilStatistic",
// "d_Jxc_YearMonthDay", "D_Jxc_wastebook", "d_Jxc_GoodsAssay",
// "D_Jxc_SaleDetailBook", "d_Priceprepare" and "d_GetPriceprepare".
void RegisterSummaryProcedures(karst::sql::ProcedureRegistry& registry);

// The bill search over posted bills and orders ("D_jxc_BilQuery" with
// @cMode "Y"): one row per bill with its goods quantity; the ids pick
// subtrees, the bill-type list picks types (nothing or "0": all), the
// number, summary and remark texts match as literal parts.
int BilQueryPosted(karst::sql::ProcCall& call);

// The bill types of a condition's list ("12,13"; commas, semicolons or
// blanks between them); empty for nothing, "0" or no valid type.
std::vector<long long> BillTypeList(const std::string& text);

} // namespace karst::database
