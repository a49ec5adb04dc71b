// The stored procedures of the payroll: the income-tax brackets, which pay
// items take part in the income tax, and the pay of each period.
//
// Every program that links karst_database has them in the global registry
// from start-up; a session with a registry of its own (tests, benchmarks)
// adds them with RegisterPayrollProcedures.
#pragma once
#include "platform/sql/Procedures.h"

#include <string>

namespace karst::sql {
class Session;
}

namespace karst::database {

// The account that the pay additions share and the wages are paid from
// (应付工资): the account the chart names for wages payable.
std::string PayWagesAccount(karst::sql::Session& s);

// After a voucher of the payroll was stored anew as `newId` (changed in the
// voucher window; `period` the period the old one booked), its mark holds
// what it now books on the wages payable account: a payment's mark names
// the new voucher and holds its debit less its credit there, the
// allocation's mark of the month its credit less its debit.
void PayVoucherStored(karst::sql::Session& s, long long oldId, int period, long long newId);

// After the voucher `id` was first stored: when it is a month's allocation,
// the month is paid with the items in use, and the amounts that a paused
// item still holds in it go, so that resuming the item later adds nothing
// to a month already booked.
void PayAllocationStored(karst::sql::Session& s, long long id);

// Adds "d_GZ_TaxSetup", "D_GZ_PayData" and "D_GZ_PayPutOut" (replacing
// procedures of those names).
void RegisterPayrollProcedures(karst::sql::ProcedureRegistry& registry);

} // namespace karst::database
