// The stored procedures of vouchers: storing a saved voucher and a changed
// one ("D_CW_CreateAccountAgin", "D_CW_ModifyAccount"), the state changes
// ("D_CW_Check": cashier signature, error mark, audit and their cancelling),
// red reversal ("D_CW_CreateAccountAginRed"), deleting ("D_Cw_DelAccount"),
// loading ("d_cw_LoadCount"), the latest balance of an account
// ("d_cw_YEBrowse") and the bills behind a voucher ("d_CheckLoadBil").
//
// Balances: a stored voucher's lines add to Debit<n>/Lend<n> of their
// account and every ancestor (n = the voucher's period); the closings
// DebitYe<m>/LendYe<m> of those accounts are then worked out again from the
// opening (DebitYe0 - LendYe0) and the movements, on the account's side.
#pragma once
#include "platform/sql/Procedures.h"
#include "platform/sql/Session.h"

#include <string>

namespace karst::database {

// Adds the procedures, replacing any of the same names.
void RegisterLedgerProcedures(karst::sql::ProcedureRegistry& registry);

// The message of a voucher result code, as a changed voucher's save returns
// it in @ErrorMessage.
const char* LedgerCodeMessage(int code);

// Stores the staged voucher `id` (header draft 3, lines in d_cw_BakDly) with
// the checks of a new voucher (lines on 停用 accounts and records allowed
// with `stoppedAccounts`); 0 or a refusal code.
int LedgerStoreStaged(karst::sql::Session& s, long long id, bool stoppedAccounts = false);

// 0 when every staged line of voucher `id` names the partner, employee and
// department its account keeps auxiliary books by; else the refusal code
// (-1024 partner, -1025 employee, -1026 department).
int LedgerAssistMissing(karst::sql::Session& s, long long id);

// The debit and credit of a line the system makes itself, from its net
// amount (debit positive). An income account (class 00003) is kept on its
// credit side and an expense account (class 00004) on its debit side, a
// movement against that side written in red (a negative amount), so that
// the side's period total is the account's net income or expense, which
// the profit statement reads. A carry-forward line (`carry`) empties the
// account on the other side instead. Any other account takes the side of
// the amount's sign.
void LedgerLineSides(const std::string& bid, double net, bool carry, double& debit, double& lend);

// The account a role relation (库存商品, 本年利润 ...) names; empty when
// the relation names none.
std::string LedgerRoleRoot(karst::sql::Session& s, const char* role);

// The leaf the system books an account to: the account itself when it has
// no sub-accounts, else its first sub-account in use (by id); empty when it
// has none in use.
std::string LedgerFirstLeaf(karst::sql::Session& s, const std::string& account);

// Takes a stored voucher out of the books: balances undone, lines and header
// deleted.
void LedgerRemoveStored(karst::sql::Session& s, long long id);

} // namespace karst::database
