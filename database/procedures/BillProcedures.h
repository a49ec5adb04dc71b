// The procedures of the bill windows: loading a bill with the operator's
// right to see it, the default price of goods for a partner, review
// signatures, the stock alarm of picked goods and the account amounts of a
// bill.
#pragma once

#include "platform/sql/Procedures.h"

namespace karst::database {

void RegisterBillProcedures(karst::sql::ProcedureRegistry& r);

} // namespace karst::database
