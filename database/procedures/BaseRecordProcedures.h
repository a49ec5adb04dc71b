// The stored procedures of the base-record dialogs: one record read with the
// names of the records it refers to, and the add/edit procedure of each
// kind of base record (goods, employees, trading units, accounts, areas,
// departments, warehouses, brands and common summaries).
//
// Every program that links karst_database has them in the global registry
// from start-up; a session with a registry of its own (tests) adds them with
// RegisterBaseRecordProcedures.
#pragma once
#include "platform/sql/Procedures.h"

#include <string>

namespace karst::database {

// Result codes of the add/edit procedures.
inline constexpr int BaseSaved = 0;
inline constexpr int BaseParentMissing = -3;       // add: the parent id names no record
inline constexpr int BaseSameRecord = -4;          // same code and full name as another record
inline constexpr int BaseCannotClassify = -5;      // add under a used leaf (@Msg its name); edit of a missing record
inline constexpr int BaseAccountRefused = -6;      // accounts: the reason is in @Msg
inline constexpr int BaseDuplicateByRule = -9;     // against the duplicate rule of the kind
inline constexpr int BaseAccountCodeLength = -1003;// accounts: code does not fit the code lengths

// Keeps the id of a base record deleted from `table`, so that no record
// added later takes it: a window elsewhere may still hold the id.
void RetireBaseId(karst::sql::Session& s, const std::string& table, const std::string& id);

// Adds "d_BaseOne", "d_BAS_insertG", "d_BAS_InsertE", "d_BAS_InsertU",
// "d_BAS_InsertB", "d_BAS_InsertA", "D_BAS_insertD", "D_BAS_insertS",
// "D_BAS_insertP" and "D_BAS_insertT" (replacing procedures of those names).
void RegisterBaseRecordProcedures(karst::sql::ProcedureRegistry& registry);

} // namespace karst::database
