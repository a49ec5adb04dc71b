// The stored procedures behind the trade books: stock counts and their lines,
// purchase advice, receivable/payable books and details, bill balances with
// their settlements and returns, invoices recorded against bills, and the
// order books (summaries, lines, order list, deletion and forced completion).
//
// Every program that links karst_database has them in the global registry
// from start-up; a session with a registry of its own adds them with
// RegisterTradeBookProcedures.
#pragma once
#include "platform/sql/Procedures.h"

namespace karst::database {

// Adds "d_Jxc_SaveCheckCount", "d_Jxc_SaveCheckCountDetail",
// "d_Jxc_CheckCountDetail", "d_CheckCountNum", "d_getadvise", "D_APAPBOOK",
// "D_APAPDetail", "d_Jxc_BalanceQuery", "d_Jxc_BalanceDetail",
// "D_ARAP_InvoiceManage", "D_Jxc_OrderGatherBook", "D_Jxc_OrderDetailBook",
// "D_Jxc_OrderDetaiL", "D_Jxc_OrderBil" and "d_Jxc_OrderDo".
void RegisterTradeBookProcedures(karst::sql::ProcedureRegistry& registry);

} // namespace karst::database
