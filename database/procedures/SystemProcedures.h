// The stored procedures of the client's system functions: short messages
// between operators, the duplicate rules of the base records and the
// switches applied after the options dialog saved them.
//
// Every program that links karst_database has them in the global registry
// from start-up; a session with a registry of its own (tests) adds them with
// RegisterSystemProcedures.
#pragma once
#include "platform/sql/Procedures.h"

namespace karst::database {

// Largest attachment of a short message, in bytes.
inline constexpr long long MessageAttachmentLimit = 1048576;

// Adds "d_GetLoginUser", "d_GetShortMessages", "d_ModifyShortMsg",
// "d_WriteShortMessage", "d_HasNewMessages", "d_GetBasicConfig" and
// "d_ExecSetSystemCon" (replacing procedures of those names).
void RegisterSystemProcedures(karst::sql::ProcedureRegistry& registry);

} // namespace karst::database
