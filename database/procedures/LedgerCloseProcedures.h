// The stored procedures that move vouchers through posting and close the
// books: the audit and cashier lists ("D_CW_Check" list modes 15 and 5),
// bulk posting and its undoing ("D_CW_Accounts"), the period list and bulk
// cancelling of audits ("D_CW_KeepAccounts"), the accounting periods
// ("d_DoMonthProc"), the profit-and-loss carry-forward
// ("D_CW_JieZhanShunYi"), the month close and its undoing
// ("D_SetMonthOver") and the voucher search ("D_CW_Search").
//
// A carry-forward voucher is an entered voucher (Type '1') with SourceBilId
// -3; undoing a posting removes such vouchers when they are left unposted.
#pragma once
#include "platform/sql/Procedures.h"

namespace karst::database {

// Adds the procedures, replacing any of the same names.
void RegisterLedgerCloseProcedures(karst::sql::ProcedureRegistry& registry);

// The year close ("D_JXC_YearClose").
void RegisterLedgerYearClose(karst::sql::ProcedureRegistry& registry);

// The audit (15) and cashier (5) lists of "D_CW_Check": one row per voucher
// line of the stored vouchers dated within the call's dates.
int LedgerCheckList(karst::sql::ProcCall& call, int mode);

// SourceBilId of a carry-forward voucher.
constexpr int kCarryForwardSource = -3;

} // namespace karst::database
