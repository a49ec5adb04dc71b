// The rights of a logged-in operator as the server holds them: read from
// the account set's own rights tables (d_Right, d_UserGroup, d_Group with
// its system mark, d_LoginUser.IsManager) the way the client's right check
// reads them, kept per connection and read again whenever any set's rights
// change (one generation number for the process, bumped by every call that
// changes groups, operators or rights, and by every restore, creation,
// deletion or upgrade of a set).
//
// TRightsPolicy holds the client's own SQL texts to the operator's rights:
// the tables a function he holds writes from the client (uRightsMap.h),
// never the books' derived tables, the rights tables only with 权限管理,
// no password hash ever, no cost without 成本查看.
#pragma once
#include "platform/sql/Session.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct TOperatorRights {
    std::string operatorId;
    // 00000, a member of a system group, or a chief accountant.
    bool all = false;
    // 00000 or a chief accountant (IsManager).
    bool manager = false;
    // Whether the set still lists him as an operator (false once he was
    // deleted).
    bool known = true;
    // Function name -> the detail-rights text united over his groups.
    std::unordered_map<std::string, std::string> functions;

    bool Holds(std::string_view function) const;
    // Whether he holds one of the functions (none when the list is empty).
    bool HoldsAny(const std::vector<std::string_view>& functions) const;
    // Character k of the function's rights text (k = 1..50: detail k).
    bool HoldsDetail(std::string_view function, int k) const;
};

// Reads the operator's rights in the session's current account set. A set
// without rights tables grants nothing (but to 00000).
TOperatorRights ReadOperatorRights(karst::sql::Session& session, const std::string& operatorId);

std::uint64_t RightsGeneration();
void BumpRightsGeneration();

// "没有【进货单】的权限。"
std::string NoRightText(std::string_view function);
// The refusal of a text's write of the cashier's openings once his books
// are started.
extern const char* const CashierStartedText;
// The refusal of a write to one of the books' derived tables.
// The refusal of a text writing `table`, named itself.
std::string TableRightText(std::string_view table);
std::string DerivedTableText(std::string_view table);
// The refusal of a text that signs a bill at an approval level in another
// name than the operator's own at a level he approves, but in the save of
// that bill.
extern const char* const SignatureOutsideSaveText;

class TRightsPolicy : public karst::sql::ClientTextPolicy {
public:
    // `rights` gives the rights that hold for the current call (null: none
    // apply, every text runs as before), and `rightsGeneration` the rights
    // generation they were read at (a change that lands while a call runs
    // holds from the next call on, and a statement the call prepares is
    // kept under the generation of the rights it was prepared under);
    // `procedure` raises the refusal of a procedure a client text names.
    TRightsPolicy(std::function<const TOperatorRights*()> rights, std::function<std::uint64_t()> rightsGeneration,
                  std::function<void(std::string_view, const karst::sql::NamedValues&)> procedure);

    bool mayWrite(std::string_view table, std::string& refusal) override;
    bool mayRead(std::string_view table, std::string_view column) override;
    void checkProcedure(std::string_view procedure, const karst::sql::NamedValues& args) override;
    std::uint64_t generation() const override;
    // Posted bills and stored vouchers: the procedures' alone.
    std::vector<GuardedRows> guardedRows() const override;
    // Drafts of other makers: the operator's own, but for one who may
    // change others' drafts (or every right), held to no maker.
    std::string clientOperator() const override;
    bool holds(std::string_view function) const override;
    std::vector<GuardTrigger> guardTriggers() const override;
    std::uint64_t guardsKey() const override;

    // A new login on the connection (another operator's statements are
    // never kept for him).
    void LoginChanged() { ++logins_; }
    // Whether a text since the last call wrote a rights table (or named a
    // procedure that changes rights).
    bool TakeRightsTouched()
    {
        const bool t = rightsTouched_;
        rightsTouched_ = false;
        return t;
    }
    // Upgrade scripts of an operator with the right write any table.
    void SetTablesOpen(bool open) { tablesOpen_ = open; }

    // The approval signatures of a bill (d_Bilndx.InputId1 to InputId4)
    // name others than the operator logged in (at a level he approves)
    // only through the texts of a bill save, which run between
    // BeginBillSave and EndBillSave; the save then checks that the only
    // header its texts signed so is its own (SignedBills).
    void BeginBillSave()
    {
        billSave_ = true;
        signedBills_.clear();
    }
    void EndBillSave() { billSave_ = false; }
    const std::vector<long long>& SignedBills() const { return signedBills_; }

private:
    std::function<const TOperatorRights*()> rights_;
    std::function<std::uint64_t()> rightsGeneration_;
    std::function<void(std::string_view, const karst::sql::NamedValues&)> procedure_;
    std::uint64_t logins_ = 0;
    bool rightsTouched_ = false;
    bool tablesOpen_ = false;
    bool billSave_ = false;
    // Asked by the signature guard while a text runs (through holds()).
    mutable std::vector<long long> signedBills_;
};
