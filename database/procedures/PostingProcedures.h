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

#include <string>

namespace karst::database {

// The rule a settlement is held to, as an SQL condition true when bill
// `bil` settling `amount` (in the settled bill's own sense) of bill
// `gather` is refused; the three are SQL expressions (parameters, or the
// new row's columns in a trigger), `schema` the prefix of the tables read
// ("main." in a temporary trigger). Refused: a bill of it (the one that
// settles or the one settled) that is not posted or was cancelled by a red
// reversal; a bill settling itself by more than was paid with it; a bill
// settled beyond its own amount either way (a sale of 100 is settled
// between 0 and 100, a return of 30 between 0 and -30); a payment or
// receipt settling another partner's bill, or more in all (returns counting
// against it) than its amount and its discount.
std::string SettlementRefusedSql(const std::string& bil, const std::string& gather, const std::string& amount,
                                 const std::string& schema = "");

// Adds the four procedures, replacing any of the same names.
void RegisterPostingProcedures(karst::sql::ProcedureRegistry& registry);

} // namespace karst::database
