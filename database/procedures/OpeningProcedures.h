// The stored procedures of the opening state of an account set:
// "d_iniModifyAccount" (opening receivables, payables and account balances),
// "d_GetIniGoodsStock" and "d_inisavegoods" (opening stock and its batches),
// "D_initover" (starting the books and undoing it), "D_initRebuild" (back to
// the opening state) and "D_SetGoodsPrice" (the goods price list).
//
// Every program that links karst_database has them in the global registry
// from start-up; a session with a registry of its own (tests) adds them with
// RegisterOpeningProcedures.
#pragma once
#include "platform/sql/Procedures.h"

#include <functional>
#include <string>
#include <vector>

namespace karst::database {

void RegisterOpeningProcedures(karst::sql::ProcedureRegistry& registry);

// How many connections hold an account set (by database name). The server
// installs its count; without one the rebuild treats the set as held by its
// caller alone.
using AccountSetHolderCount = std::function<int(const std::string& database)>;
void SetAccountSetHolderCount(AccountSetHolderCount count);

// What the rebuild does to each table of an account set.
enum class RebuildTreatment {
    Kept,        // configuration, base records, entered data that the books do not write
    Cleared,     // bills, movements and books: emptied
    Reset,       // kept rows whose posted or period columns go back to the opening state
    Optional,    // cleared or kept by one of the options
};
struct RebuildTable {
    const char* name;
    RebuildTreatment treatment;
    const char* note;
};
// Every table of the account set with its treatment.
const std::vector<RebuildTable>& RebuildTables();

// The system accounts whose openings follow the opening stock, receivables
// and payables, and the goods held on consignment at the opening: those
// sent out (委托代销商品, at cost) and those received (受托代销商品, with
// 代销商品款 owed for them on the other side).
inline constexpr const char* StockAccount = "0000100001";
inline constexpr const char* ReceivableAccount = "0000100005";
inline constexpr const char* PayableAccount = "0000200001";
inline constexpr const char* ConsignedOutAccount = "0000100019";
inline constexpr const char* ConsignedInAccount = "0000100020";
inline constexpr const char* ConsignedDueAccount = "0000200012";
inline constexpr const char* CapitalAccount = "0000500001";

// Where one of those accounts (StockAccount, ReceivableAccount,
// PayableAccount or a consignment account) stands in the chart: the account its role relation names
// (the constant when none does) and the leaf that holds its openings and
// its bills, the account itself or, split into sub-accounts, the first of
// them in use; the leaf is empty when none is in use.
struct SystemAccountIds {
    std::string root, leaf;
    // The account its lines and partner books are kept under.
    const std::string& booked() const { return leaf.empty() ? root : leaf; }
};
SystemAccountIds SystemAccountOf(karst::sql::Session& s, const char* account);

// Sets the openings of the system accounts from the opening stock,
// receivables, payables and consigned goods (and, with "AuToSum", the
// paid-in capital); before the books are started.
void SyncOpeningSystemAccounts(karst::sql::Session& s);

// With the option "AuToSum" (财务初始数据自动计算平衡) on, the paid-in
// capital (the first leaf in use under the account its relation names)
// opens on what balances every other leaf's opening; otherwise nothing.
void BalanceOpeningCapital(karst::sql::Session& s);

} // namespace karst::database
