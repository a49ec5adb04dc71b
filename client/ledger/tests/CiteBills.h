// Posting business bills on the demo set through the client's bill save, for
// the suites that make vouchers from them: goods lines, account lines
// (money through an account) and the header total worked out from them.
#pragma once

#include "BookDrafts.h"
#include "uClientDM.h"
#include "uSysComn.h"

#include "database/TemplateBuilder.h"

#include "platform/core/Format.h"

#include <cmath>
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
    long long source = 0;   // the order or bill line it is made from
};
struct CiteMoney {
    std::string bid;
    double amount = 0;
};

// The discount account of the demo (relation 销售优惠).
inline constexpr const char* kDiscountAccount = "0000400003";

// The header of a bill of `type` dated DemoYear-`mmdd` (or on the whole date
// `mmdd` "yyyy-mm-dd") for `uid` in the main store, numbered `prefix`
// type-serial; its maker is the operator logged in.
inline karst::books::TBookTitle CiteBillTitle(int type, const std::string& mmdd, const std::string& uid,
                                              const std::string& prefix, int serial, const std::string& summary)
{
    karst::books::TBookTitle t;
    t.BilType = type;
    t.Date = mmdd.size() == 10 ? mmdd : std::to_string(karst::database::DemoYear) + "-" + mmdd;
    t.Number = prefix + std::to_string(type) + "-" + std::to_string(serial);
    t.Summary = summary;
    t.Uid = uid;
    t.Sid = kMainStock;
    t.Period = std::stoi(t.Date.substr(5, 2));
    t.InputId = OperatorID;
    return t;
}

// Posts a bill dated DemoYear-`mmdd`; the header total is the goods total
// less `discount` (a line on the discount account, as the purchase and sale
// window sends 优惠金额), or for payments and receipts the money total. 0
// and the id, or the posting's refusal.
inline int PostCiteBill(int type, const std::string& mmdd, const std::string& uid, const std::vector<CiteGoods>& goods,
                        const std::vector<CiteMoney>& money = {}, int* id = nullptr, double discount = 0)
{
    static int serial = 0;
    karst::books::TBookTitle t = CiteBillTitle(type, mmdd, uid, "C-", ++serial, "引入测试");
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
        r.SourceBilCode = g.source;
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

// A goods line with value-added tax at `rate` percent, as the purchase and
// sale window sends it: the amount after discount, the tax on it to the
// cent and the amount with tax.
struct TaxedGoods {
    std::string gid;
    double num = 0, price = 0, rate = 0;
    double amount() const { return num * price; }
    double tax() const { return std::round(amount() * rate) / 100; }
};

// The line texts of the bill save for taxed goods lines and account lines.
class TaxedCiteLines : public TBilColumns {
public:
    int type = 0, period = 0;
    std::string date, uid;
    std::vector<TaxedGoods> goods;
    std::vector<CiteMoney> money;
    void GetStrDetail(char, std::string& out) const override
    {
        out.clear();
        auto text = [](const std::string& v) { return "'" + v + "'"; };
        auto num = [](double v) { return FloatToStr(v); };
        auto row = [&](const std::string& bid, const std::string& gid, double n, double price, double amount, double rate,
                       double tax) {
            out += " Insert  d_BakDly ( Bilid,BilType,Date,Period,Bid,Uid,Eid,Sid,Sid2,Gid,Red,DID,Custom1,Custom2,Custom3,"
                   "Block,BlockNo ,ProDate, CostKind, unit, Num, Price, Amount, Discount, DiscountPrice, DiscountAmount, "
                   "CostAmount, CostPrice, Tax, TaxPrice, TaxAmount, InvoceAmount, Memo, Kind,Custom4,Custom5, SourceBilCode,"
                   "largess,taxtotal,debit,Lend)Values(#Bilid#," +
                   std::to_string(type) + "," + text(date) + "," + std::to_string(period) + "," + text(bid) + "," + text(uid) +
                   ",''," + text(gid.empty() ? "" : kMainStock) + ",''," + text(gid) + ",'','','','','','',0,'',0,0," + num(n) +
                   "," + num(price) + "," + num(amount) + ",1," + num(price) + "," + num(amount) + ",0,0," + num(rate) + "," +
                   num(n != 0 ? (amount + tax) / n : 0) + "," + num(amount + tax) + ",0,'',1,'','',0,0," + num(tax) + ",0,0)";
        };
        for (const TaxedGoods& g : goods)
            row("0000100001", g.gid, g.num, g.price, g.amount(), g.rate, g.tax());
        for (const CiteMoney& m : money)
            row(m.bid, "", 0, 0, m.amount, 0, 0);
    }
};

// Posts a bill of taxed goods dated DemoYear-`mmdd`, paid through `money`
// (the discount account's line is 优惠): the header total is the goods with
// their tax less the discount. 0 and the id, or the posting's refusal.
inline int PostTaxedBill(int type, const std::string& mmdd, const std::string& uid, const std::vector<TaxedGoods>& goods,
                         const std::vector<CiteMoney>& money, int* id = nullptr)
{
    static int serial = 0;
    karst::books::TBookTitle t = CiteBillTitle(type, mmdd, uid, "T-", ++serial, "含税引入");
    TaxedCiteLines l;
    l.type = type;
    l.period = t.Period;
    l.date = t.Date;
    l.uid = uid;
    l.goods = goods;
    l.money = money;
    double total = 0;
    for (const TaxedGoods& g : goods)
        total += g.amount() + g.tax();
    for (const CiteMoney& m : money)
        if (m.bid == kDiscountAccount)
            total -= m.amount;
    t.Amount = std::round(total * 100) / 100;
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
