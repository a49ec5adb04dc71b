// The stored procedures behind the stock books: stock by warehouse, class
// and price, one goods' movements with its opening and closing figures, the
// movement table's bill lines and current stock, the distribution over the
// chosen warehouses, stock limits and alarms, orders due, and best and slow
// sellers.
//
// Every program that links karst_database has them in the global registry
// from start-up; a session with a registry of its own (tests, benchmarks)
// adds them with RegisterStockBookProcedures.
#pragma once
#include "platform/sql/Procedures.h"

namespace karst::database {

// Adds "D_GoodsStatus", "d_getOneGoodDetal", "d_GetGoodBeginData",
// "d_GetOneGoodCurrent", "d_jxc_StockChangeBil", "d_jxc_StockChangeStock",
// "D_GoodsFenbu", "d_Jxc_GoodsFB", "d_jxc_StockWarnSet",
// "d_jxc_StockWarnSetAdd", "d_jxc_StockWarn", "d_OrderDateWarn" and
// "d_jxc_salable" (replacing procedures of those names).
void RegisterStockBookProcedures(karst::sql::ProcedureRegistry& registry);

} // namespace karst::database
