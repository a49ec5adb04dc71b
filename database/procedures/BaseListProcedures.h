// The stored procedures behind the base tree list, the base-record picker
// and the contact persons of trading units: the rows of one tree level or of
// a whole subtree, deletion of an unused leaf, the three small fixed-asset
// lists, the picker's lists with their searches, stock and balances, and
// the insert and edit of a contact.
//
// Every program that links karst_database has them in the global registry
// from start-up; a session with a registry of its own (tests) adds them with
// RegisterBaseListProcedures.
#pragma once
#include "platform/sql/Procedures.h"
#include "platform/sql/Session.h"

#include <string>

namespace karst::database {

// Largest attachment of a base record, in bytes.
inline constexpr long long BaseAttachmentLimit = 2097152;

// Adds "d_BaseGroup", "d_BaseList", "d_BaseDelete", "d_GD_AddFixKind", the
// picker lists "d_Tc_bursary", "d_Tc_Goods", "d_Tc_Utype", "d_Tc_Stock",
// "d_Tc_Employee", "d_Tc_department", "d_Tc_BilType", "d_Tc_Area",
// "d_Tc_Abstract", "d_Tc_Brand", "d_Tc_FixKind", "d_Tc_Captial",
// "d_Tc_FootKind", and "d_LinkManInsert", "d_LinkManEdit" (replacing
// procedures of those names).
void RegisterBaseListProcedures(karst::sql::ProcedureRegistry& registry);

// Whether account `id` is one of the cash and bank accounts (and other
// money) the bill windows offer for paying with a bill.
bool IsBankrollAccount(const std::string& id);

// Removes the 停用 leaves of the kinds named by their list letters ("G"
// goods, "U" suppliers, "C" clients, "E" employees, "D" departments, "A"
// areas, "S" warehouses, "P" brands, "B" accounts) that nothing refers to
// any more, through the deletion of the base list, which knows every
// reference and keeps the classes' child counts.
void PurgeStoppedBaseRecords(karst::sql::Session& session, const std::string& kinds);

} // namespace karst::database
