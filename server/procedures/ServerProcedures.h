// The stored procedures the server itself owns: the account-set catalog in
// "master" ("Karst_GetCS", "Karst_Insertzt", "Karst_RenameZt",
// "Karst_DeleteZt") and the
// posting procedures that SaveBil and SaveCount call ("D_createbill",
// "D_CW_CreateAccountAgin", "D_CW_ModifyAccount"). Until the bookkeeping
// modules register their own posting bodies, placeholders stand in: they
// check their input and answer NotPosted, so nothing is ever saved as posted
// without a posting.
#pragma once
#include "platform/sql/Procedures.h"

#include <string>

namespace karst::sql { class Session; }

// The code the posting placeholders answer: the bill or voucher was not
// posted (the whole save is rolled back).
inline constexpr int NotPosted = -1001;

// Adds the catalog procedures (replacing any of the same name) and the
// posting placeholders (only where no procedure of that name is registered).
void RegisterServerProcedures(karst::sql::ProcedureRegistry& registry);

// Creates the catalog table of "master" when it is missing. The session must
// be on "master".
void EnsureCatalog(karst::sql::Session& master);

// Enters every account-set file of the server home that the catalog does not
// list yet (a set copied in by hand or made by a setup script); returns how
// many were entered. The session must be on "master".
int SyncCatalog(karst::sql::Session& master);

// The database name of the catalog entry with that id (a text); empty when
// the id is not a number or no entry has it. The session must be on
// "master".
std::string CatalogDatabaseOf(karst::sql::Session& master, const std::string& idText);

// The refusal of a full name that another account set has already.
std::string CatalogNameTakenText(const std::string& fullName);
