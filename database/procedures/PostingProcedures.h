// The stored procedures of bill posting: "D_createbill" (posts a staged
// bill inside the save's transaction), "D_CreateRedBil" (red reversal),
// "D_GetOneCostPrice" (cost of an issue now, and the sale-cost check) and
// "d_SaveGathering" (settlements of bills with a balance).
//
// Every program that links karst_database has them in the global registry
// from start-up; a session with a registry of its own (tests) adds them with
// RegisterPostingProcedures.
#pragma once
#include "platform/sql/Procedures.h"

namespace karst::database {

// Adds the four procedures, replacing any of the same names.
void RegisterPostingProcedures(karst::sql::ProcedureRegistry& registry);

} // namespace karst::database
