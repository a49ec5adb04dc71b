// The stored procedures of the ledger books: the detail ledger and the
// journals ("D_CW_SubAccount", "D_CW_CashDly"), the trial balance
// ("D_CW_AccountBalance"), the general ledger ("D_CW_GeneralLedger"), the
// auxiliary books ("D_CW_FeiYongBook", "D_CW_FeiYongBookDetail"), the
// openings ("d_cw_ModifyAccountInit") and the multi-column ledger
// ("d_cw_MultiBook", "d_cw_MultiBookYe").
//
// The books read the stored voucher lines (d_cw_Account of vouchers with
// draft 2) and the openings of d_Bursary: the balance when the books were
// started is DebitYe0 - LendYe0, the year's totals before the start are
// Debit0/Lend0. "Include" flags leave out unposted (Accounter empty) or, in
// the cashier journal, unsigned (Casher empty) vouchers when 0. Balances are
// debit-positive unless a result says otherwise.
#pragma once
#include "platform/sql/Procedures.h"

namespace karst::database {

// Adds the procedures, replacing any of the same names.
void RegisterLedgerBookProcedures(karst::sql::ProcedureRegistry& registry);

// Result codes of "d_cw_ModifyAccountInit".
constexpr int kLedgerInitNoAccount = -1;
constexpr int kLedgerInitNotLeaf = -2;

} // namespace karst::database
