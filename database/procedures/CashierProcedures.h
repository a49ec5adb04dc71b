// The stored procedures of the cashier: the cash and bank journals and the
// bank statement (listing, keying, picking voucher lines), the start of the
// cashier books with their openings, bank reconciliation and the balance
// reconciliation statement, bank notes, cheques, and the check of the
// journals against the ledger.
//
// Every program that links karst_database has them in the global registry
// from start-up; a session with a registry of its own adds them with
// RegisterCashierProcedures.
#pragma once
#include "platform/sql/Procedures.h"

namespace karst::database {

void RegisterCashierProcedures(karst::sql::ProcedureRegistry& registry);

// Result codes of the journal saves ("d_cn_SaveCashDaily",
// "d_cn_SaveBankDaily") besides 0 (saved).
constexpr int kCashierOutsideYear = -203;     // the date is not a day of the current year
constexpr int kCashierClosedDate = -204;      // the date (old or new) is on or before the cashier close
constexpr int kCashierReconciled = -205;      // the entry is reconciled
constexpr int kCashierOpeningLocked = -206;   // an opening item once the books are started
constexpr int kCashierBadAmount = -207;       // negative, both zero or both set
constexpr int kCashierBadAccount = -208;      // not a cash (bank) account that takes entries
constexpr int kCashierNoEntry = -209;         // no entry with that id
constexpr int kCashierBadVoucherLine = -210;  // the voucher line named is not there
constexpr int kCashierBeforeStart = -211;     // the date lies before the start period of the started books

// "@BilId" of a change that clears the entry's voucher link (0 keeps it).
constexpr int kCashierClearVoucher = -1;

} // namespace karst::database
