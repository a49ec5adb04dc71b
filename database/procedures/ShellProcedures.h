// The stored procedures of the client shell: account-set options by name,
// operator rights, the event log, bill and voucher numbers and the red
// reversal of a posted bill.
//
// Every program that links karst_database has them in the global registry
// from start-up (AutoRegister.cpp); a session with a registry of its own
// (tests) adds them with RegisterShellProcedures.
#pragma once
#include "platform/sql/Procedures.h"

#include <string>
#include <string_view>

namespace karst::database {

// The code of a red reversal that the bill posting cannot make yet: the
// posting of bills belongs to the documents subsystem, which registers its
// own "D_CreateRedBil"; until then nothing is reversed.
inline constexpr int RedReversalNotInstalled = -1001;

// Adds "d_Get_Systemdata", "d_Set_Systemdata", "d_CheckRight",
// "d_GetRightDetail", "d_GetEventLog", "d_GetBilNumber" and
// "D_CW_GetBilNumber" (replacing procedures of those names), and
// "D_CreateRedBil" where no procedure of that name is registered.
void RegisterShellProcedures(karst::sql::ProcedureRegistry& registry);

// A text as it stands in one entry of the event log: line breaks and the
// other control characters become blanks, so that an entry never reads (or
// is exported) as several.
std::string EventLogText(std::string_view text);

} // namespace karst::database
