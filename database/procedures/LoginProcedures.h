// The procedures of the client's login and main window: the operators who
// may log in, the check of an operator's password against its stored
// Argon2id hash, and the menu rows of the function tree.
//
// Every program that links karst_database has them in the global registry
// from start-up (a static initializer in LoginProcedures.cpp); a session
// with a registry of its own (tests) adds them with RegisterLoginProcedures.
#pragma once
#include "platform/sql/Procedures.h"

namespace karst::database {

// The procedure whose return value 1 logs an operator in; the server
// remembers that answer for the session.
inline constexpr const char* CheckPasswordProcedure = "d_CheckPassword";
inline constexpr const char* LoadLoginUserProcedure = "d_LoadLoginUser";

// Adds "d_LoadLoginUser", "d_CheckPassword" and "D_SysTemMenu".
void RegisterLoginProcedures(karst::sql::ProcedureRegistry& registry);

} // namespace karst::database
