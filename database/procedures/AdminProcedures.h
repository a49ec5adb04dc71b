// The procedures of the administration windows: operator groups and their
// function rights, operators taken from the employees, the functions of a
// menu module, and the password change of an operator.
#pragma once
#include "platform/sql/Procedures.h"

#include <string>
#include <string_view>

namespace karst::database {

// d_AddGroup, d_AddLoginUser, d_AddRight, d_DispRight, d_GetMenuListClass,
// d_ChangePassword.
void RegisterAdminProcedures(karst::sql::ProcedureRegistry& r);

// The detail-rights text of a function every detail of which is granted.
inline constexpr int DetailRightsLength = 51;
std::string FullDetailRights();
// The union of two detail-rights texts: a character is "1" when it is "1"
// in either; the shorter one counts as "0" beyond its end.
std::string UniteDetailRights(std::string_view a, std::string_view b);

} // namespace karst::database
