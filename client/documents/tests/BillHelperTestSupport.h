// Bills of the demo set saved and posted through the server's SaveBil with
// the save texts the bill windows send, for the bill helpers' tests.
#pragma once

#include "uBillData.h"

#include "testing/ClientFixture.h"
#include "uClientDM.h"
#include "uClientDataSet.h"

#include "platform/core/StrUtils.h"

#include <string>
#include <vector>

namespace billhelpertest {

// One goods row for SaveBill. When the bill is made from an order, source holds the Rec of the
// order's line in d_OrderDetail; 0 leaves the row without a source line.
struct Line {
    std::string gid;
    double num = 0;
    double price = 0;
    int source = 0;        // SourceBilCode
    std::string sid;       // empty: the header's warehouse
};

// A money row, such as the cash paid on a purchase or received on a receipt. SaveBill stores it
// with an account and an amount but no goods or warehouse.
struct Account {
    std::string bid;
    double amount = 0;
};

// Base has to supply Scalar, Query and Exec. They are called through this-> because names from a
// dependent base class are not found otherwise.
template <class Base>
class HelperTest : public Base {
protected:
    // Ids are unique only within their own kind: Supplier and Desktop are the same text, so the
    // field an id is put into (Uid, Gid, Bid) decides what it means.
    static constexpr const char* Supplier = "0000100001";
    static constexpr const char* Supplier2 = "0000100002";
    static constexpr const char* Client = "0000200001";
    static constexpr const char* Client2 = "0000200003";
    static constexpr const char* Desktop = "0000100001";
    static constexpr const char* Monitor = "0000200001";
    static constexpr const char* Paper = "0000300002";
    static constexpr const char* Cash = "0000100003";

    // Saves ('D' draft, 'O' order) or posts ('S') a bill dated 2026-03-05;
    // the new bill's id, 0 when the server refused.
    int SaveBill(char mode, int type, const std::string& number, const std::string& uid, const std::vector<Line>& goods,
                 const std::vector<Account>& accounts = {}, int sourceId = 0, int sourceType = 0,
                 const std::string& summary = "", const std::string& memo = "", double amount = -1,
                 const std::string& date = "2026-03-05")
    {
        karst::documents::TTitleData t;
        t.BilType = type;
        t.Date = date;
        t.Number = number;
        t.Summary = summary;
        t.MEMO = memo;
        t.Uid = uid;
        t.Eid = "00002";
        t.Sid = "00001";
        t.Did = "00003";
        // The period is fixed and not worked out from date, so dates passed in should stay in
        // March.
        t.Period = 3;
        t.InputId = "00000";
        t.SourceBilid = sourceId;
        t.SourceBilType = sourceType;
        karst::documents::TBilColumns lines;
        double total = 0;
        for (const Line& g : goods) {
            karst::documents::TDetailData* d = lines.AddRow();
            d->BilType = type;
            d->Bid = "0000100001";
            d->Gid = g.gid;
            d->Sid = g.sid.empty() ? t.Sid : g.sid;
            d->Uid = uid;
            d->Eid = t.Eid;
            d->Did = t.Did;
            d->Date = t.Date;
            d->Period = 3;
            d->Num = g.num;
            // No discount and no tax: the three prices are equal, and so are the three amounts. 10
            // at 3000 gives 30000 in each, with a discount factor of 1.
            d->Price = d->DiscountPrice = d->TaxPrice = g.price;
            d->Amount = d->DiscountAmount = d->TaxAmount = g.num * g.price;
            d->Discount = 1;
            d->SourceBilCode = g.source;
            // A purchase return also carries a cost, taken here to be the line's own price.
            if (type == 3) {
                d->CostPrice = g.price;
                d->CostAmount = g.num * g.price;
            }
            total += d->Amount;
        }
        for (const Account& a : accounts) {
            karst::documents::TDetailData* d = lines.AddRow();
            d->BilType = type;
            d->Bid = a.bid;
            d->Uid = uid;
            d->Date = t.Date;
            d->Period = 3;
            d->Amount = a.amount;
        }
        // A negative amount means the goods total. Account rows are not in that total, so a
        // receipt of 50 in cash with no goods would get 0 unless the caller passes 50.
        t.amount = amount >= 0 ? amount : total;
        const int rc = DmSaveBilSimple(t, lines, mode);
        // The two kinds of save report success differently: posting returns 0, while saving a
        // draft or an order returns a value of at least 1.
        if (mode == 'S' ? rc != 0 : rc < 1)
            return 0;
        // Orders have their own header table; drafts and posted bills share d_Bilndx. The highest
        // BilId picks the newest bill when a number occurs more than once for the type.
        const std::string table = mode == 'O' ? "d_Order" : "d_Bilndx";
        return this->Scalar("select max(BilId) from " + table + " where Number = '" + number +
                            "' and BilType = " + std::to_string(type))
            .toInt();
    }

    // Posts a stored draft as it stands (header and staged lines), the draft
    // going in the same save; the server's code.
    int PostDraftAsIs(int id)
    {
        // The columns are read by position below, so this list and the r[0] to r[12] indexes must
        // change together.
        const auto h = this->Query("select BilType, Date, Number, Summary, Uid, Eid, Sid, Sid2, Did, Period, Amount, MEMO,"
                                   " InputId from d_Bilndx where BilId = " + std::to_string(id));
        if (h.rows.empty())
            return -999;
        const auto& r = h.rows[0];
        karst::documents::TTitleData t;
        // Ties the save to the stored draft. Callers look up the posted bill's id afterwards by
        // number and Draft = 2.
        t.BilId = id;
        t.BilType = r[0].toInt();
        t.Date = Trim(r[1].toString());
        t.Number = Trim(r[2].toString());
        t.Summary = Trim(r[3].toString());
        t.Uid = Trim(r[4].toString());
        t.Eid = Trim(r[5].toString());
        t.Sid = Trim(r[6].toString());
        t.Sid2 = Trim(r[7].toString());
        t.Did = Trim(r[8].toString());
        t.Period = r[9].toInt();
        t.amount = r[10].toDouble();
        t.MEMO = Trim(r[11].toString());
        t.InputId = Trim(r[12].toString());
        karst::documents::TBilColumns lines;
        // Ordering by Rec keeps the lines in their stored order. These columns are also read by
        // position, x[0] to x[15].
        const auto l = this->Query("select Gid, Bid, Sid, Num, Price, Amount, Discount, DiscountPrice, DiscountAmount, Tax,"
                                   " TaxPrice, TaxAmount, CostPrice, SourceBilCode, largess, Kind from d_BakDly where Bilid = " +
                                   std::to_string(id) + " order by Rec");
        // Amounts are copied and never recomputed from the price: a line of 1000 at 0.86 staged
        // with 858.41 is posted with 858.41, not 860. Partner, employee, date and period come from
        // the header.
        for (const auto& x : l.rows) {
            karst::documents::TDetailData* d = lines.AddRow();
            d->BilType = t.BilType;
            d->Gid = Trim(x[0].toString());
            d->Bid = Trim(x[1].toString());
            d->Sid = Trim(x[2].toString());
            d->Uid = t.Uid;
            d->Eid = t.Eid;
            d->Did = t.Did;
            d->Date = t.Date;
            d->Period = t.Period;
            d->Num = x[3].toDouble();
            d->Price = x[4].toDouble();
            d->Amount = x[5].toDouble();
            d->Discount = x[6].toDouble();
            d->DiscountPrice = x[7].toDouble();
            d->DiscountAmount = x[8].toDouble();
            d->Tax = x[9].toDouble();
            d->TaxPrice = x[10].toDouble();
            d->TaxAmount = x[11].toDouble();
            d->CostPrice = x[12].toDouble();
            d->SourceBilCode = x[13].toInt();
            d->largess = x[14].toInt();
            d->Kind = x[15].toInt();
        }
        return DmSaveBilSimple(t, lines, 'S');
    }

    // Adds up all stock rows of the goods in one warehouse; coalesce turns the null sum of no rows
    // into 0.
    double StockNum(const std::string& gid, const std::string& sid)
    {
        return this->Scalar("select coalesce(sum(Num), 0) from d_stockGoods where Gid = '" + gid + "' and SId = '" + sid + "'")
            .toDouble();
    }
    // Updates the existing row only; if d_SystemCon has no row 40, nothing changes.
    void Switch40(bool on) { this->Exec(std::string("update d_SystemCon set Stats = ") + (on ? "1" : "0") + " where ConId = 40"); }
};

} // namespace billhelpertest
