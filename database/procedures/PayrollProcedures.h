// The stored procedures of the payroll: the income-tax brackets, which pay
// items take part in the income tax, and the pay of each period.
//
// Every program that links karst_database has them in the global registry
// from start-up; a session with a registry of its own (tests, benchmarks)
// adds them with RegisterPayrollProcedures.
#pragma once
#include "platform/sql/Procedures.h"

namespace karst::database {

// Adds "d_GZ_TaxSetup", "D_GZ_PayData" and "D_GZ_PayPutOut" (replacing
// procedures of those names).
void RegisterPayrollProcedures(karst::sql::ProcedureRegistry& registry);

} // namespace karst::database
