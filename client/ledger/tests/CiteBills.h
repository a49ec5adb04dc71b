// Posting business bills on the demo set through the client's bill save, for
// the suites that make vouchers from them: goods lines, account lines
// (money through an account) and the header total worked out from them.
#pragma once

#include "BookDrafts.h"
#include "uClientDM.h"
#include "uSysComn.h"

#include "database/TemplateBuilder.h"

#include <string>
#include <vector>

namespace ledgertest {

// Demo records the bills use.
inline constexpr const char* kSupplier1 = "0000100001";
inline constexpr const char* kClient1 = "0000200001";
inline constexpr const char* kMainStock = "00001";
inline constexpr const char* kPc = "0000100001";   // moving average
inline constexpr const char* kSsd = "0000200002";  // first in, first out
inline constexpr const char* kBankAccount = "0000100004";

struct CiteGoods {
    std::string gid;
    double num = 0, price = 0;
};
struct CiteMoney {
    std::string bid;
    double amount = 0;
};

// The discount account of the demo (relation 销售优惠).
inline constexpr const char* kDiscountAccount = "0000400003";

// Posts a bill dated DemoYear-`mmdd`; the header total is the goods total
// less `discount` (a line on the discount account, as the purchase and sale
// window sends 优惠金额), or for payments and receipts the money total. 0
// and the id, or the posting's refusal.
inline int PostCiteBill(int type, const std::string& mmdd, const std::string& uid, const std::vector<CiteGoods>& goods,
                        const std::vector<CiteMoney>& money = {}, int* id = nullptr, double discount = 0)
{
    karst::books::TBookTitle t;
    t.BilType = type;
    t.Date = std::to_string(karst::database::DemoYear) + "-" + mmdd;
    static int serial = 0;
    t.Number = "C-" + std::to_string(type) + "-" + std::to_string(++serial);
    t.Summary = "引入测试";
    t.Uid = uid;
    t.Sid = kMainStock;
    t.Period = std::stoi(mmdd.substr(0, 2));
    t.InputId = OperatorID;   // the maker is the operator logged in
    karst::books::TBookLines l;
    double total = 0;
    for (const CiteGoods& g : goods) {
        auto& r = l.AddRow();
        r.BilType = type;
        r.Date = t.Date;
        r.Period = t.Period;
        r.Bid = "0000100001";
        r.Uid = uid;
        r.Sid = kMainStock;
        r.Gid = g.gid;
        r.Num = g.num;
        r.Price = g.price;
        r.Amount = r.DiscountAmount = r.TaxAmount = g.num * g.price;
        r.DiscountPrice = r.TaxPrice = g.price;
        total += r.Amount;
    }
    double paid = 0;
    for (const CiteMoney& m : money) {
        auto& r = l.AddRow();
        r.BilType = type;
        r.Date = t.Date;
        r.Period = t.Period;
        // As the bill windows send them: an account line is a line without
        // goods, of the kind the goods lines have.
        r.Bid = m.bid;
        r.Uid = uid;
        r.Amount = m.amount;
        paid += m.amount;
    }
    if (discount != 0) {
        auto& r = l.AddRow();
        r.BilType = type;
        r.Date = t.Date;
        r.Period = t.Period;
        r.Bid = kDiscountAccount;
        r.Uid = uid;
        r.Amount = discount;
    }
    t.Amount = goods.empty() ? paid : total - discount;
    std::string g, u, b, s;
    int newId = 0;
    const int rc = DmSaveBil(t, l, g, u, b, s, newId, 'S');
    if (id)
        *id = newId;
    return rc;
}

// Makes the voucher of one bill (dated the bill's date); `number` gets the
// bill number a refusal names.
inline int CiteOneBill(long long id, std::string* number = nullptr)
{
    TParams out;
    const int rc = DmExecuteProc("D_Cw_CreateAccount;1", {"@nBilID", "@szBIDo"}, {Variant(std::to_string(id)), Variant("")}, &out);
    if (number)
        if (const TParam* p = out.FindParam("@szBIDo"))
            *number = p->AsString();
    return rc;
}

} // namespace ledgertest
