// The stored procedures behind production assembly and consignment:
// production templates (list, header, lines, save) and the draft an
// assembly bill is made from; consigned stock, settlements and partners
// level by level; the consignment detail ledgers; consigned goods per
// partner; the opening consigned stock.
//
// Every program that links karst_database has them in the global registry
// from start-up; a session with a registry of its own adds them with
// RegisterAssemblyProcedures.
#pragma once
#include "platform/sql/Procedures.h"

namespace karst::database {

// Adds "d_Jxc_ProductRead", "d_Jxc_ProductAdd", "d_ProductToBakDly",
// "d_CommissionStockQuery", "d_jxc_CommissionJS", "d_jxc_CommissionUtype",
// "d_jxc_CommissionDetail", "d_jxc_CommissionUGoods", "d_GetIniCommission"
// and "d_ModifyInicommission".
void RegisterAssemblyProcedures(karst::sql::ProcedureRegistry& registry);

// Return codes of "d_ModifyInicommission" besides 0 (done).
constexpr int IniCommissionClassified = -99;   // goods unknown, a class or stopped
constexpr int IniCommissionBooksStarted = -11; // the books are started: openings are read-only
constexpr int IniCommissionBadFigures = -1001; // quantity and amount not both 0 or both above 0
constexpr int IniCommissionBadPartner = -133;  // partner unknown, a class or deleted

} // namespace karst::database
