// The stored procedures of the fixed-asset register: the lists and the card
// load ("d_GD_CapitalList"), the card's save ("d_GD_AddCaptial"), changes
// and impairments ("d_GD_CaptialChangeDo"), accessory lines
// ("d_GD_AddFixRelate"), decreases ("D_GD_CaptialDecDo"), the depreciation
// run and its reversal ("d_GD_CapitalDisDo"), the period's work
// ("d_GD_WorkUinteDo"), the change history ("d_GD_ChangeHiosty") and the
// three reports ("d_GD_QueryTotal").
//
// Every amount the register moves is booked as a voucher of type '3'
// through the voucher store, in the same transaction as the register's own
// rows: a voucher the store refuses undoes the whole call, its reason in
// @Msg.
#pragma once
#include "platform/sql/Procedures.h"

namespace karst::database {

// Adds the procedures, replacing any of the same names.
void RegisterAssetProcedures(karst::sql::ProcedureRegistry& registry);

// Puts every card back as it stood at the opening of the year, for the
// rebuild of the account set: the year's depreciation comes off, its
// changes, impairments and decreases are undone, and the cards added in the
// year are removed. The caller clears the year's asset records afterwards,
// in the same transaction.
void RewindAssetCardsToOpening(karst::sql::Session& session);

} // namespace karst::database
