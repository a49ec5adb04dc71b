// The voucher interchange file's procedures ("d_ExportAccount",
// "d_ImportAccountCheck", "d_ImportAccount", "d_ImportAccountDetail").
#pragma once
#include "platform/sql/Procedures.h"

namespace karst::database {

// Adds the procedures, replacing any of the same names.
void RegisterLedgerInterchangeProcedures(karst::sql::ProcedureRegistry& registry);

} // namespace karst::database
