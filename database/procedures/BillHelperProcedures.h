// The procedures of the bill helpers: the source-bill picker and the bill
// finder, the drafts list and the review list, deleting and copying drafts,
// the payment history of a bill, and the bill interchange file (the bills
// to export with their lines, the checks of an imported file's codes and
// names, and writing imported bills as drafts).
#pragma once

#include "platform/sql/Procedures.h"

namespace karst::database {

void RegisterBillHelperProcedures(karst::sql::ProcedureRegistry& r);

// The bill types the interchange file carries: purchases, purchase
// returns, payments, sales, sales returns and receipts.
bool IsInterchangeBillType(long long type);

} // namespace karst::database
