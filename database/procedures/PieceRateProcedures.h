// The stored procedures of the piece rates: work classes and work orders,
// the templates of recurring work and their lines, the piece-rate records
// of a period and the two statistics over them.
//
// Every program that links karst_database has them in the global registry
// from start-up (AutoRegister.cpp); a session with a registry of its own
// (tests, benchmarks) adds them with RegisterPieceRateProcedures.
#pragma once
#include "platform/sql/Procedures.h"

namespace karst::database {

// Adds "d_Gz_WorkList", "d_Gz_PieceRate", "d_Gz_PayModal",
// "d_Gz_PayModalDetail", "d_Gz_WorkListStat" and "d_Gz_GetWorkList"
// (replacing procedures of those names).
void RegisterPieceRateProcedures(karst::sql::ProcedureRegistry& registry);

// Result of the piece-rate writes when the period's pay has been allocated
// or the period is closed.
inline constexpr int PieceRatePeriodLocked = -3;
// Result of a write whose production date lies outside the period sent.
inline constexpr int PieceRateDateOutside = -2;

} // namespace karst::database
