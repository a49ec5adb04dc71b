// Vouchers made from posted business bills (凭证引入): the list of the bills
// that may be cited ("d_Cw_GetCiteBil"), the voucher of one bill
// ("D_Cw_CreateAccount") and one voucher for several bills
// ("D_Cw_CreateCiteAccount").
//
// A bill's voucher follows what its posting wrote, so that the stock and
// partner accounts keep equal to the stock value and the partner balances:
//
// | line | amount (debit positive) |
// |---|---|
// | 库存商品 | the value of the bill's stock movements |
// | 受托代销商品 / 委托代销商品 | the cost value of its consignment movements (Type 1 / 2) |
// | 代销商品款 | minus the cost value of its Type 1 consignment movements (against 受托代销商品) |
// | 应收账款 / 应付账款 (with the partner) | its receivable / minus its payable movement |
// | the account lines (money) | received: debit (3, 12, 14, 53), paid: credit (2, 4, 13, 43) |
// | 销售优惠 (the discount line of 4 and 14) | 14 debit, 4 credit |
// | 进项税额 / 销项税额 | the line taxes: 2, 43 debit, 3 credit / 12, 53 credit, 13 debit |
// | 主营业务成本 | the cost of goods sold: minus the stock value (12, 13), minus the consigned-out value (53) |
// | the rest, to balance | 主营业务收入 (12, 13, 53), 主营业务成本 (43: the consigned goods settled), 营业外收入 (24), 营业费用 (25), else 待处理财产损溢 |
//
// Lines of the same account and partner are summed; lines netting to zero
// are left out. Several bills sum their lines into one voucher.
#pragma once
#include "platform/sql/Procedures.h"
#include "platform/sql/Session.h"

#include <string>
#include <vector>

namespace karst::database {

// Adds the procedures, replacing any of the same names.
void RegisterLedgerCiteProcedures(karst::sql::ProcedureRegistry& registry);

// One voucher line of a cited bill: account, partner, the net amount
// (debit positive), and on a partner's line the bill's employee and
// department.
struct CiteLine {
    std::string bid, uid;
    double net = 0;
    std::string eid, did;
};

// Adds the lines of posted bill `bilId` to `lines` (summing by account,
// partner, employee and department); false when the bill is no posted bill.
bool CiteBillLines(karst::sql::Session& s, long long bilId, std::vector<CiteLine>& lines);

// The voucher type of a voucher the system makes of `lines`: the first type
// of the voucher-type group in use (system value "counttype") whose cash and
// bank rule the lines pass (收 a debit of cash or bank and no credit, 付 a
// credit of one, 转 neither); the group's first type when none does.
long long CiteVoucherType(karst::sql::Session& s, const std::vector<CiteLine>& lines);

} // namespace karst::database
