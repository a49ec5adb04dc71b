// Vouchers made from posted bills on the demo's open March, through the
// client's calls: the list of bills that may be cited, one voucher per bill
// and one for several, their lines against figures worked out from the
// bills, the refusals (cited twice, ids that are no numbers, two periods,
// dates outside the period) with nothing written, and the whole month
// played on: cite, audit, post, carry forward, close, with the stock and
// partner accounts equal to the stock value and the partner balances and
// the books' check after every step.
#include "CiteBills.h"
#include "LedgerFixture.h"

#include "testing/LineCompare.h"

#include "uClientDataSet.h"

#include <cmath>
#include <functional>
#include <map>

namespace ledgertest {
namespace {

class CiteProcedures : public LedgerFixture {
protected:
    struct Listed {
        int periods = 0;
        std::vector<long long> ids;
    };
    Listed List(const std::string& type = "", const std::string& from = "03-01", const std::string& to = "03-31")
    {
        TClientDataSet ds;
        Listed l;
        l.periods = DmOpenProc("d_Cw_GetCiteBil;1",
                               {"@szBEGINDate", "@szENDDate", "@szBiltype", "@szEID", "@szUID", "@szDID", "@szBilNum"},
                               {Variant(Day(from.c_str())), Variant(Day(to.c_str())), Variant(type), Variant(""),
                                Variant(""), Variant(""), Variant("0")},
                               &ds);
        for (ds.First(); !ds.Eof(); ds.Next())
            l.ids.push_back(ds.FieldByName("BilID")->AsInteger());
        return l;
    }
    int CiteOne(long long id, std::string* number = nullptr) { return CiteOneBill(id, number); }
    int CiteMany(const std::string& ids, const std::string& date, int period, std::string* number = nullptr)
    {
        TParams out;
        const int rc = Proc("D_Cw_CreateCiteAccount;1", {"@szBilID", "@szDate", "@szBilNumber", "@nPeriod"},
                            {Variant(ids), Variant(date), Variant(""), Variant(period)}, &out);
        if (number)
            if (const TParam* p = out.FindParam("@szBilNumber"))
                *number = p->AsString();
        return rc;
    }
    // The lines of a voucher as account|partner -> debit - credit.
    std::map<std::string, double> Lines(long long voucher)
    {
        std::map<std::string, double> m;
        for (const auto& row : Query("select BId, Uid, debit - lend from d_cw_Account where BilId = " + std::to_string(voucher)).rows)
            m[row[0].toString() + "|" + row[1].toString()] += row[2].toDouble();
        return m;
    }
    // The red reversal of a posted bill dated `mmdd`: its id, or 0 when
    // refused.
    long long Reverse(long long bill, const char* mmdd)
    {
        TParams out;
        if (Proc("D_CreateRedBil;1", {"@date", "@nBilID", "@OperatorID", "@Msg"},
                 {Variant(Day(mmdd)), Variant(bill), Variant(""), Variant("")}, &out) != 0)
            return 0;
        return Count("select RedBilId from d_Bilndx where BilId = " + std::to_string(bill));
    }
    long long VoucherOf(long long bill) { return Count("select VchBilId from d_Bilndx where BilId = " + std::to_string(bill)); }
    std::string Number(long long bill) { return Scalar("select Number from d_Bilndx where BilId = " + std::to_string(bill)).toString(); }
    double LineCost(long long bill) { return Real("select sum(CostAmount) from d_BilDetail where Kind = 1 and Bilid = " + std::to_string(bill)); }

    // The stock account against the stock value, the receivable and payable
    // accounts against the partners' balances, at the current period.
    void ExpectAccountsMatchStockAndPartners(const char* step, int period = 3)
    {
        for (const auto& f : CheckSubLedgers(Q(), period))
            ADD_FAILURE() << step << ": " << f;
    }
    // The voucher lines of a posted bill worked out from the bill's own
    // rows, account|partner -> debit - credit: the goods at their value, the
    // tax, every account line, the partner for what was not paid, and for
    // sales the revenue and the cost.
    std::map<std::string, double> ModelLines(long long bill)
    {
        const std::string id = std::to_string(bill);
        const auto head = Query("select BilType, Uid, Amount from d_Bilndx where BilId = " + id);
        const int type = static_cast<int>(head.rows.at(0)[0].toInt64());
        const std::string uid = head.rows[0][1].toString();
        const double total = head.rows[0][2].toDouble();
        const double goods = Real("select sum(DiscountAmount) from d_BilDetail where Gid <> '' and Bilid = " + id);
        const double tax = Real("select sum(taxtotal) from d_BilDetail where Gid <> '' and Bilid = " + id);
        const double cost = Real("select sum(CostAmount) from d_BilDetail where Gid <> '' and Bilid = " + id);
        std::map<std::string, double> m;
        auto add = [&m](const std::string& key, double v) { m[key] += v; };
        // Money in is +1 (sales, purchase returns, receipts), money out -1.
        const double in = type == 12 || type == 3 || type == 14 ? 1 : -1;
        double paid = 0;
        for (const auto& row : Query("select Bid, Amount from d_BilDetail where Gid = '' and Bid <> '' and Bilid = " + id).rows) {
            add(row[0].toString() + "|", in * row[1].toDouble());
            paid += row[1].toDouble();
        }
        const std::string ar = "0000100005|" + uid, ap = "0000200001|" + uid;
        switch (type) {
        case 2:
            add("0000100001|", goods);
            add("000020000700001|", tax);
            add(ap, -(total - paid));
            break;
        case 3: {
            // The goods leave at their stock value; what the supplier takes
            // them back for beyond it waits in 待处理财产损溢.
            const double value = -Real("select sum(Amount) from d_StockMove where BilId = " + id);
            add("0000100001|", -value);
            add("000020000700001|", -tax);
            add(ap, total - paid);
            add("0000100018|", value - goods);
            break;
        }
        case 12:
        case 13: {
            const double sign = type == 12 ? 1 : -1;
            add(ar, sign * (total - paid));
            add("0000300001|", -sign * goods);
            add("000020000700002|", -sign * tax);
            add("0000400001|", sign * cost);
            add("0000100001|", -sign * cost);
            break;
        }
        case 4: add(ap, paid); break;
        case 14: add(ar, -paid); break;
        default: ADD_FAILURE() << "no model of bill type " << type;
        }
        for (auto it = m.begin(); it != m.end();)
            it = std::fabs(it->second) < 0.005 ? m.erase(it) : std::next(it);
        return m;
    }
    void ExpectLines(long long voucher, const std::map<std::string, double>& want, const std::string& what)
    {
        karst::testing::ExpectSameLines(Lines(voucher), want, what);
    }
    void ExpectBooks(const char* step)
    {
        for (const auto& f : CheckLedger(Q(), static_cast<int>(Count("select SValue from d_SystemData where SName = 'Period'"))))
            ADD_FAILURE() << step << ": " << f;
    }
};

TEST_F(CiteProcedures, EachBillTypeGetsTheLinesOfItsPosting)
{
    int buy = 0, buyPaid = 0, sale = 0, receipt = 0, payment = 0;
    ASSERT_EQ(PostCiteBill(2, "03-26", kSupplier1, {{kSsd, 5, 480}, {kPc, 2, 3000}}, {}, &buy), 0);
    ASSERT_EQ(PostCiteBill(2, "03-26", kSupplier1, {{kSsd, 1, 500}}, {{kBankAccount, 200}}, &buyPaid), 0);
    ASSERT_EQ(PostCiteBill(12, "03-27", kClient1, {{kPc, 2, 4100}}, {}, &sale), 0);
    ASSERT_EQ(PostCiteBill(14, "03-27", kClient1, {}, {{kBankAccount, 3000}}, &receipt), 0);
    ASSERT_EQ(PostCiteBill(4, "03-28", kSupplier1, {}, {{kBankAccount, 1500}}, &payment), 0);
    const double saleCost = LineCost(sale);
    ASSERT_GT(saleCost, 0);

    // Only the new bills are left to cite: the demo's are in vouchers.
    const Listed listed = List();
    EXPECT_EQ(listed.periods, 1);
    EXPECT_EQ(listed.ids, (std::vector<long long>{buy, buyPaid, sale, receipt, payment}));
    EXPECT_EQ(List("2").ids, (std::vector<long long>{buy, buyPaid}));
    EXPECT_EQ(List("00006").ids, (std::vector<long long>{sale}));

    const std::string ap = std::string("0000200001|") + kSupplier1, ar = std::string("0000100005|") + kClient1;
    const struct {
        int bill;
        std::map<std::string, double> lines;
    } cases[] = {
        // Purchase: stock at the goods value, owed to the supplier.
        {buy, {{"0000100001|", 2400 + 6000}, {ap, -(2400 + 6000)}}},
        // Paid in part through the bank: the bank pays, the rest is owed.
        {buyPaid, {{"0000100001|", 500}, {"0000100004|", -200}, {ap, -300}}},
        // Sale: receivable and income at the price, cost out of stock.
        {sale, {{ar, 8200}, {"0000300001|", -8200}, {"0000400001|", saleCost}, {"0000100001|", -saleCost}}},
        {receipt, {{"0000100004|", 3000}, {ar, -3000}}},
        {payment, {{ap, 1500}, {"0000100004|", -1500}}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(CiteOne(c.bill), 0) << c.bill;
        const long long v = VoucherOf(c.bill);
        ASSERT_GT(v, 0);
        const auto got = Lines(v);
        ASSERT_EQ(got.size(), c.lines.size()) << c.bill;
        for (const auto& [key, net] : c.lines) {
            ASSERT_TRUE(got.count(key)) << c.bill << " " << key;
            EXPECT_NEAR(got.at(key), net, 0.005) << c.bill << " " << key;
        }
        EXPECT_EQ(Scalar("select Type from d_CW_Bilndx where BilId = " + std::to_string(v)).toString(), "0");
        EXPECT_EQ(Count("select SourceBilId from d_CW_Bilndx where BilId = " + std::to_string(v)), c.bill);
        EXPECT_EQ(Scalar("select Date from d_CW_Bilndx where BilId = " + std::to_string(v)).toString(),
                  Scalar("select Date from d_Bilndx where BilId = " + std::to_string(c.bill)).toString());
    }
    EXPECT_TRUE(List().ids.empty());
    ExpectAccountsMatchStockAndPartners("after citing");
}

TEST_F(CiteProcedures, PaidBillsCiteTheirMoneyLinesCashBankSubAccountAndSeveralAccounts)
{
    // A bank sub-account under 其他货币资金, made as the account dialog makes it.
    TParams made;
    ASSERT_EQ(Proc("d_BAS_InsertB;1", {"@kind", "@ID", "@Parid", "@FullName", "@PersonCode", "@Memo", "@Py", "@deleted",
                                       "@Name", "@DC", "@CashWater", "@Msg"},
                   {Variant("A"), Variant(""), Variant("0000100021"), Variant("工商银行文三路支行"), Variant("100901"),
                    Variant(""), Variant("GSYH"), Variant(0), Variant("工商银行"), Variant(0), Variant(1), Variant("")},
                   &made),
              0);
    const std::string sub = Scalar("select Id from d_Bursary where ParId = '0000100021'").toString();
    ASSERT_EQ(sub.size(), 15u);
    const std::string cash = "0000100003";
    const struct {
        const char* what;
        int type;
        const char* uid;
        std::vector<CiteGoods> goods;
        std::vector<CiteMoney> money;
    } bills[] = {
        {"cash purchase, paid in full", 2, kSupplier1, {{kSsd, 2, 450}}, {{cash, 900}}},
        {"purchase part-paid from a bank sub-account", 2, kSupplier1, {{kSsd, 5, 470}}, {{sub, 1000}}},
        {"sale paid in cash and through the sub-account", 12, kClient1, {{kPc, 1, 4200}}, {{cash, 1500}, {sub, 2000}}},
        {"cash sale, paid in full", 12, kClient1, {{kSsd, 1, 600}}, {{cash, 600}}},
        {"purchase return refunded in cash", 3, kSupplier1, {{kSsd, 1, 450}}, {{cash, 450}}},
        {"sales return refunded from the sub-account", 13, kClient1, {{kSsd, 1, 600}}, {{sub, 200}}},
        {"receipt into the sub-account", 14, kClient1, {}, {{sub, 800}}},
        {"payment in cash and from the sub-account", 4, kSupplier1, {}, {{cash, 300}, {sub, 700}}},
    };
    for (const auto& b : bills) {
        int id = 0;
        ASSERT_EQ(PostCiteBill(b.type, "03-27", b.uid, b.goods, b.money, &id), 0) << b.what;
        const auto want = ModelLines(id);
        // Every account of the bill is in the voucher.
        for (const CiteMoney& m : b.money)
            EXPECT_TRUE(want.count(m.bid + "|")) << b.what << " " << m.bid;
        ASSERT_EQ(CiteOne(id), 0) << b.what;
        ExpectLines(VoucherOf(id), want, b.what);
    }
    ExpectAccountsMatchStockAndPartners("paid bills cited");
}

TEST_F(CiteProcedures, ADiscountOnAPurchaseOrSaleIsBookedToTheDiscountAccount)
{
    // 优惠金额 lowers what the partner owes; the voucher books it to the
    // discount account, so the goods, the tax and the revenue keep the
    // figures of the bill's lines (and of the sales books), and nothing is
    // left over for 待处理财产损溢.
    const std::string ap = std::string("0000200001|") + kSupplier1, ar = std::string("0000100005|") + kClient1;
    const std::string discount = std::string(kDiscountAccount) + "|";
    int buy = 0, ret = 0, sale = 0, saleReturn = 0;
    ASSERT_EQ(PostCiteBill(2, "03-26", kSupplier1, {{kSsd, 5, 480}}, {{kBankAccount, 1000}}, &buy, 100), 0);
    ASSERT_EQ(PostCiteBill(3, "03-26", kSupplier1, {{kSsd, 1, 480}}, {}, &ret, 30), 0);
    ASSERT_EQ(PostCiteBill(12, "03-27", kClient1, {{kPc, 2, 4100}}, {{kBankAccount, 5000}}, &sale, 200), 0);
    ASSERT_EQ(PostCiteBill(13, "03-27", kClient1, {{kPc, 1, 4100}}, {}, &saleReturn, 50), 0);
    const double retValue = -Real("select sum(Amount) from d_StockMove where BilId = " + std::to_string(ret));
    const double saleCost = LineCost(sale), returnCost = LineCost(saleReturn);
    const struct {
        int bill;
        std::map<std::string, double> lines;
    } cases[] = {
        {buy, {{"0000100001|", 2400}, {"0000100004|", -1000}, {discount, -100}, {ap, -1300}}},
        {ret, {{"0000100001|", -retValue}, {discount, 30}, {ap, 450}, {"0000100018|", retValue - 480}}},
        {sale,
         {{ar, 3000}, {"0000100004|", 5000}, {discount, 200}, {"0000300001|", -8200}, {"0000400001|", saleCost},
          {"0000100001|", -saleCost}}},
        {saleReturn,
         {{ar, -4050}, {discount, -50}, {"0000300001|", 4100}, {"0000400001|", -returnCost}, {"0000100001|", returnCost}}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(CiteOne(c.bill), 0) << c.bill;
        auto want = c.lines;
        std::erase_if(want, [](const auto& line) { return std::fabs(line.second) < 0.005; });
        ExpectLines(VoucherOf(c.bill), want, Number(c.bill));
    }
    ExpectAccountsMatchStockAndPartners("discounted bills cited");
    ExpectBooks("discounted bills cited");
}

TEST_F(CiteProcedures, TheDemosVouchersFromBillsAreTheBillsLines)
{
    const auto cited = Query("select BilId, VchBilId, Number from d_Bilndx where Draft = 2 and VchBilId > 0"
                             " and BilType in (2, 3, 4, 12, 13, 14) order by BilId");
    ASSERT_GE(cited.rowCount(), 15u);
    for (const auto& row : cited.rows)
        ExpectLines(row[1].toInt64(), ModelLines(row[0].toInt64()), row[2].toString());
}

TEST_F(CiteProcedures, TheVoucherTypeFollowsTheGroupsCashAndBankRules)
{
    // Group 2: 收 for money in, 付 for money out, 转 otherwise.
    this->Exec("update d_SystemData set SValue = '2' where SName = 'counttype'");
    int buy = 0, receipt = 0, payment = 0;
    ASSERT_EQ(PostCiteBill(2, "03-26", kSupplier1, {{kSsd, 1, 480}}, {}, &buy), 0);
    ASSERT_EQ(PostCiteBill(14, "03-27", kClient1, {}, {{kBankAccount, 100}}, &receipt), 0);
    ASSERT_EQ(PostCiteBill(4, "03-28", kSupplier1, {}, {{kBankAccount, 100}}, &payment), 0);
    for (const auto& [bill, type] : std::vector<std::pair<int, int>>{{buy, 4}, {receipt, 2}, {payment, 3}}) {
        ASSERT_EQ(CiteOne(bill), 0);
        EXPECT_EQ(Count("select counttype from d_CW_Bilndx where BilId = " + std::to_string(VoucherOf(bill))), type) << bill;
    }
    // Group 3: money through the bank is 银收 or 银付, never 现付.
    this->Exec("update d_SystemData set SValue = '3' where SName = 'counttype'");
    ASSERT_EQ(PostCiteBill(2, "03-26", kSupplier1, {{kSsd, 1, 480}}, {}, &buy), 0);
    ASSERT_EQ(PostCiteBill(14, "03-27", kClient1, {}, {{kBankAccount, 100}}, &receipt), 0);
    ASSERT_EQ(PostCiteBill(4, "03-28", kSupplier1, {}, {{kBankAccount, 100}}, &payment), 0);
    for (const auto& [bill, type] : std::vector<std::pair<int, int>>{{buy, 9}, {receipt, 7}, {payment, 8}}) {
        ASSERT_EQ(CiteOne(bill), 0);
        EXPECT_EQ(Count("select counttype from d_CW_Bilndx where BilId = " + std::to_string(VoucherOf(bill))), type) << bill;
    }
}

TEST_F(CiteProcedures, SeveralBillsMakeOneVoucherSummingTheirLines)
{
    int sale = 0, receipt = 0, buy = 0;
    ASSERT_EQ(PostCiteBill(12, "03-27", kClient1, {{kPc, 1, 4000}}, {}, &sale), 0);
    ASSERT_EQ(PostCiteBill(14, "03-27", kClient1, {}, {{kBankAccount, 2500}}, &receipt), 0);
    ASSERT_EQ(PostCiteBill(2, "03-28", kSupplier1, {{kSsd, 2, 450}}, {}, &buy), 0);
    const double cost = LineCost(sale);
    std::string number;
    ASSERT_EQ(CiteMany(std::to_string(sale) + "," + std::to_string(receipt) + ", " + std::to_string(buy), Day("03-30"), 3,
                       &number),
              0);
    const long long v = VoucherOf(sale);
    ASSERT_GT(v, 0);
    EXPECT_EQ(VoucherOf(receipt), v);
    EXPECT_EQ(VoucherOf(buy), v);
    EXPECT_EQ(Scalar("select Date from d_CW_Bilndx where BilId = " + std::to_string(v)).toString(), Day("03-30"));
    EXPECT_EQ(Count("select sheet from d_CW_Bilndx where BilId = " + std::to_string(v)), 3);
    const auto got = Lines(v);
    const std::map<std::string, double> want = {{std::string("0000100005|") + kClient1, 4000 - 2500},
                                                {"0000300001|", -4000},
                                                {"0000400001|", cost},
                                                {"0000100001|", 900 - cost},
                                                {"0000100004|", 2500},
                                                {std::string("0000200001|") + kSupplier1, -900}};
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [key, net] : want)
        EXPECT_NEAR(got.at(key), net, 0.005) << key;
    ExpectAccountsMatchStockAndPartners("merged");
}

TEST_F(CiteProcedures, RefusalsNameTheBillAndWriteNothing)
{
    int buy = 0, other = 0, transfer = 0;
    ASSERT_EQ(PostCiteBill(2, "03-26", kSupplier1, {{kSsd, 1, 480}}, {}, &buy), 0);
    ASSERT_EQ(PostCiteBill(2, "03-27", kSupplier1, {{kSsd, 1, 470}}, {}, &other), 0);
    ASSERT_EQ(CiteOne(buy), 0);
    const long long feb = Count("select min(BilId) from d_Bilndx where Period = 2 and BilType = 12");
    const auto before = BalanceSnapshot(Q());
    const long long vouchers = Count("select count(*) from d_CW_Bilndx");
    const std::string ids = std::to_string(other) + "," + std::to_string(buy);

    const struct {
        const char* what;
        std::function<int(std::string&)> call;
        int code;
        std::string number;
    } cases[] = {
        {"cited again", [&](std::string& n) { return CiteOne(buy, &n); }, -4, Number(buy)},
        {"merged with a cited bill", [&](std::string& n) { return CiteMany(ids, Day("03-31"), 3, &n); }, -4, Number(buy)},
        {"an id that is no number", [&](std::string& n) { return CiteMany(std::to_string(other) + ",1x", Day("03-31"), 3, &n); },
         -1001, ""},
        {"a single id that is no number", [&](std::string&) { return Proc("D_Cw_CreateAccount;1", {"@nBilID", "@szBIDo"},
                                                                             {Variant("7 or 1=1"), Variant("")}); },
         -1001, ""},
        {"no bill", [&](std::string& n) { return CiteOne(999999, &n); }, -1001, ""},
        {"bills of two periods", [&](std::string& n) { return CiteMany(std::to_string(other) + "," + std::to_string(feb), Day("03-31"), 3, &n); },
         -1006, Number(feb)},
        {"date after the period", [&](std::string& n) { return CiteMany(std::to_string(other), Day("04-01"), 3, &n); }, -1006, ""},
        {"date before the period", [&](std::string& n) { return CiteMany(std::to_string(other), Day("02-28"), 3, &n); }, -1006, ""},
        {"no date", [&](std::string& n) { return CiteMany(std::to_string(other), "2026-3-5", 3, &n); }, -1006, ""},
    };
    for (const auto& c : cases) {
        std::string number;
        EXPECT_EQ(c.call(number), c.code) << c.what;
        if (!c.number.empty()) {
            EXPECT_EQ(number, c.number) << c.what;
        }
        EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), vouchers) << c.what;
        EXPECT_EQ(VoucherOf(other), 0) << c.what;
        EXPECT_EQ(BalanceSnapshot(Q()), before) << c.what;
    }
}

TEST_F(CiteProcedures, AVoucherWithoutLinesOrWithADeletedPartnerIsRefused)
{
    // A purchase and its red reversal, merged, net to nothing.
    int buy = 0;
    ASSERT_EQ(PostCiteBill(2, "03-26", kSupplier1, {{kSsd, 1, 480}}, {}, &buy), 0);
    ASSERT_EQ(Proc("D_CreateRedBil;1", {"@date", "@nBilID", "@OperatorID", "@Msg"},
                   {Variant(Day("03-27")), Variant(buy), Variant(""), Variant("")}),
              0);
    const long long red = Count("select RedBilId from d_Bilndx where BilId = " + std::to_string(buy));
    ASSERT_GT(red, 0);
    std::string number;
    EXPECT_EQ(CiteMany(std::to_string(buy) + "," + std::to_string(red), Day("03-31"), 3, &number), -1005);
    EXPECT_EQ(number, Number(buy));
    EXPECT_EQ(VoucherOf(buy), 0);
    EXPECT_EQ(VoucherOf(red), 0);
    // A partner deleted after posting: the store's refusal, nothing kept.
    this->Exec(std::string("update d_Utype set deleted = 1 where Id = '") + kSupplier1 + "'");
    EXPECT_EQ(CiteOne(buy, &number), -1022);
    EXPECT_EQ(number, Number(buy));
    EXPECT_EQ(VoucherOf(buy), 0);
    EXPECT_EQ(Count("select count(*) from d_cw_BakDly"), 0);
    this->Exec(std::string("update d_Utype set deleted = 0 where Id = '") + kSupplier1 + "'");
}

TEST_F(CiteProcedures, ABillsVoucherIsReversedWithItsBillNeverAlone)
{
    ExpectAccountsMatchStockAndPartners("demo");
    // The demo's loss voucher and a voucher of two sales: refused, naming
    // their bills, and nothing is written.
    const long long loss = Count("select BilId from d_Bilndx where Number = 'BS-2026-00001' and Draft = 2");
    ASSERT_GT(VoucherOf(loss), 0);
    int sale1 = 0, sale2 = 0;
    ASSERT_EQ(PostCiteBill(12, "03-27", kClient1, {{kPc, 1, 4300}}, {}, &sale1), 0);
    ASSERT_EQ(PostCiteBill(12, "03-28", kClient1, {{kSsd, 1, 600}}, {}, &sale2), 0);
    ASSERT_EQ(CiteMany(std::to_string(sale1) + "," + std::to_string(sale2), Day("03-30"), 3), 0);
    const auto before = BalanceSnapshot(Q());
    const long long vouchers = Count("select count(*) from d_CW_Bilndx");
    struct Case {
        long long voucher;
        std::vector<std::string> bills;
    } cases[] = {{VoucherOf(loss), {"BS-2026-00001"}}, {VoucherOf(sale1), {Number(sale1), Number(sale2)}}};
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(Red(c.voucher, Day("03-30"), &message), -6);
        for (const std::string& bill : c.bills)
            EXPECT_NE(message.find("【" + bill + "】"), std::string::npos) << message;
        EXPECT_NE(message.find("红冲业务单据"), std::string::npos) << message;
        EXPECT_NE(message.find("未审核时删除该凭证"), std::string::npos) << message;
        EXPECT_EQ(Count("select RedOld from d_CW_Bilndx where BilId = " + std::to_string(c.voucher) + " and RedOld = 'T'"), 0);
    }
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), vouchers);
    EXPECT_EQ(BalanceSnapshot(Q()), before);
    ExpectAccountsMatchStockAndPartners("refused");

    // The bill is reversed instead; the reversal's voucher carries the
    // lines back and the accounts stay with their sub-ledgers.
    const long long red = Reverse(loss, "03-30");
    ASSERT_GT(red, 0);
    ASSERT_EQ(CiteOne(red), 0);
    ExpectAccountsMatchStockAndPartners("bill reversed");

    // A voucher entered by hand reverses as before.
    VHead h;
    ASSERT_EQ(Save(h, {{"0000100003", 50, 0}, {"0000100004", 0, 50}}), 0);
    const long long hand = LastVoucher();
    EXPECT_EQ(Red(hand, Day("03-30")), 0);
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where RedOld = 'T' and BilId = " + std::to_string(hand)), 1);
    EXPECT_NEAR(Real("select sum(debit) from d_cw_Account where BilId = (select RedBilId from d_CW_Bilndx where BilId = " +
                     std::to_string(hand) + ")"),
                -50, 0.005);
    ExpectAccountsMatchStockAndPartners("hand-made reversed");
    ExpectBooks("reversed");
}

// A sale reversed before it was cited: the reversal alone is refused,
// naming it, for its red voucher would take off the receivable a sale the
// ledger never had (as when the sale's month closed uncited, so it can be
// cited no more); cited after its sale it books, and the accounts keep
// with their sub-ledgers throughout.
TEST_F(CiteProcedures, AReversalIsCitedOnlyAfterItsBill)
{
    int sale = 0;
    ASSERT_EQ(PostCiteBill(12, "03-27", kClient1, {{kPc, 1, 4300}}, {}, &sale), 0);
    const long long red = Reverse(sale, "03-28");
    ASSERT_GT(red, 0);
    ExpectAccountsMatchStockAndPartners("sale and reversal uncited");
    const long long vouchers = Count("select count(*) from d_CW_Bilndx");
    std::string number;
    EXPECT_EQ(CiteOne(red, &number), -1007);
    EXPECT_EQ(number, Number(red));
    number.clear();
    EXPECT_EQ(CiteMany(std::to_string(red), Day("03-30"), 3, &number), -1007);
    EXPECT_EQ(number, Number(red));
    EXPECT_EQ(VoucherOf(red), 0);
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx"), vouchers);
    ExpectAccountsMatchStockAndPartners("reversal alone refused");
    ASSERT_EQ(CiteOne(sale), 0);
    ASSERT_EQ(CiteOne(red), 0);
    ExpectAccountsMatchStockAndPartners("sale, then its reversal");
    ExpectBooks("cited in turn");
}

// A month of taxed business (13% value-added tax): purchases paid in part
// and with 优惠, a purchase return, sales on credit and at the counter with
// 优惠, a sales return, a receipt into two accounts and a payment.
struct TaxedMonth {
    int buy = 0, buyDiscount = 0, buyReturn = 0, sale = 0, counterSale = 0, saleReturn = 0, receipt = 0, payment = 0;
};

TaxedMonth PostTaxedMonth()
{
    TaxedMonth m;
    const std::string cash = "0000100003", discount = kDiscountAccount;
    EXPECT_EQ(PostTaxedBill(2, "03-26", kSupplier1, {{kSsd, 10, 480, 13}}, {{kBankAccount, 2000}}, &m.buy), 0);
    EXPECT_EQ(PostTaxedBill(2, "03-26", kSupplier1, {{kPc, 1, 3000, 13}}, {{discount, 90}}, &m.buyDiscount), 0);
    EXPECT_EQ(PostTaxedBill(3, "03-27", kSupplier1, {{kSsd, 2, 480, 13}}, {}, &m.buyReturn), 0);
    EXPECT_EQ(PostTaxedBill(12, "03-27", kClient1, {{kPc, 2, 4100, 13}}, {}, &m.sale), 0);
    EXPECT_EQ(PostTaxedBill(12, "03-28", kClient1, {{kSsd, 1, 600, 13}}, {{cash, 670}, {discount, 8}}, &m.counterSale), 0);
    EXPECT_EQ(PostTaxedBill(13, "03-28", kClient1, {{kPc, 1, 4100, 13}}, {}, &m.saleReturn), 0);
    EXPECT_EQ(PostCiteBill(14, "03-29", kClient1, {}, {{kBankAccount, 3000}, {cash, 1000}}, &m.receipt), 0);
    EXPECT_EQ(PostCiteBill(4, "03-29", kSupplier1, {}, {{kBankAccount, 1500}}, &m.payment), 0);
    return m;
}

// The voucher lines of the taxed month's bills worked out by hand: 4800 +
// 624 tax with 2000 paid; 3000 + 390 tax less 90 优惠; 960 + 124.80 tax
// back; 8200 + 1066; 600 + 78 less 8 优惠, paid 670 in cash; 4100 + 533
// back; the goods at the values the stock books gave them.
std::vector<std::pair<int, std::map<std::string, double>>> TaxedMonthLines(const TaxedMonth& m, double returned,
                                                                           double saleCost, double counterCost, double backCost)
{
    const std::string ap = std::string("0000200001|") + kSupplier1, ar = std::string("0000100005|") + kClient1;
    const std::string stock = "0000100001|", bank = "0000100004|", cash = "0000100003|", disc = std::string(kDiscountAccount) + "|";
    const std::string input = "000020000700001|", output = "000020000700002|", revenue = "0000300001|", cost = "0000400001|",
                      pending = "0000100018|";
    return {
        {m.buy, {{stock, 4800}, {input, 624}, {bank, -2000}, {ap, -3424}}},
        {m.buyDiscount, {{stock, 3000}, {input, 390}, {disc, -90}, {ap, -3300}}},
        {m.buyReturn, {{stock, -returned}, {input, -124.80}, {ap, 1084.80}, {pending, returned - 960}}},
        {m.sale, {{ar, 9266}, {revenue, -8200}, {output, -1066}, {cost, saleCost}, {stock, -saleCost}}},
        {m.counterSale, {{cash, 670}, {disc, 8}, {revenue, -600}, {output, -78}, {cost, counterCost}, {stock, -counterCost}}},
        {m.saleReturn, {{ar, -4633}, {revenue, 4100}, {output, 533}, {cost, -backCost}, {stock, backCost}}},
        {m.receipt, {{bank, 3000}, {cash, 1000}, {ar, -4000}}},
        {m.payment, {{bank, -1500}, {ap, 1500}}},
    };
}

class TaxedCite : public CiteProcedures {
protected:
    // Cites the taxed month one voucher per bill, or merged by bill type,
    // checks every voucher against the lines worked out by hand, then
    // audits and posts them and holds the books against each other.
    void CiteAndPost(bool merged)
    {
        const TaxedMonth m = PostTaxedMonth();
        ASSERT_FALSE(HasFailure());
        const double returned = -Real("select sum(Amount) from d_StockMove where BilId = " + std::to_string(m.buyReturn));
        const double saleCost = LineCost(m.sale), counterCost = LineCost(m.counterSale), backCost = LineCost(m.saleReturn);
        ASSERT_GT(returned, 0);
        ASSERT_GT(saleCost, 0);
        // The header totals: goods with tax, less 优惠.
        EXPECT_NEAR(Real("select Amount from d_Bilndx where BilId = " + std::to_string(m.buy)), 5424, 0.005);
        EXPECT_NEAR(Real("select Amount from d_Bilndx where BilId = " + std::to_string(m.counterSale)), 670, 0.005);
        const auto want = TaxedMonthLines(m, returned, saleCost, counterCost, backCost);
        const std::string bankBefore = "select DebitYe3 - LendYe3 from d_Bursary where Id = '0000100004'";
        const std::string cashBefore = "select DebitYe3 - LendYe3 from d_Bursary where Id = '0000100003'";
        const double bank0 = Real(bankBefore), cash0 = Real(cashBefore);
        if (!merged) {
            for (const auto& [bill, lines] : want) {
                ASSERT_EQ(CiteOne(bill), 0) << Number(bill);
                auto w = lines;
                std::erase_if(w, [](const auto& line) { return std::fabs(line.second) < 0.005; });
                ExpectLines(VoucherOf(bill), w, Number(bill));
            }
        } else {
            // 进货单 with its returns, 销售单 with its returns, 收款单, 付款单.
            const std::vector<std::vector<int>> groups = {
                {m.buy, m.buyDiscount, m.buyReturn}, {m.sale, m.counterSale, m.saleReturn}, {m.receipt}, {m.payment}};
            for (const auto& group : groups) {
                std::string ids;
                std::map<std::string, double> w;
                for (int bill : group) {
                    ids += (ids.empty() ? "" : ",") + std::to_string(bill);
                    for (const auto& [bill2, lines] : want)
                        if (bill2 == bill)
                            for (const auto& [key, net] : lines)
                                w[key] += net;
                }
                ASSERT_EQ(group.size() == 1 ? CiteOne(group[0]) : CiteMany(ids, Day("03-31"), 3), 0) << ids;
                std::erase_if(w, [](const auto& line) { return std::fabs(line.second) < 0.005; });
                const long long v = VoucherOf(group[0]);
                for (int bill : group)
                    EXPECT_EQ(VoucherOf(bill), v);
                ExpectLines(v, w, ids);
                // Income keeps its credit side and expense its debit side.
                EXPECT_EQ(Count("select count(*) from d_cw_Account where BilId = " + std::to_string(v) +
                                " and ((BId like '00003%' and debit <> 0) or (BId like '00004%' and lend <> 0))"),
                          0);
            }
        }
        EXPECT_TRUE(List().ids.empty());
        // Audited and posted, the books hold, the stock and partner accounts
        // equal their sub-ledgers, the bank and cash accounts moved by what
        // the bills paid: 3000 - 2000 - 1500 and 670 + 1000.
        for (const auto& row : Query("select BilId from d_CW_Bilndx where period = 3 and Checke = '' and CheckError = ''").rows)
            ASSERT_EQ(Check(11, row[0].toInt64(), OperatorID), 0);
        ASSERT_EQ(Proc("D_CW_Accounts;1",
                       {"@Mode", "@OperateID", "@StartDate", "@EndDate", "@SNumber", "@ENumber", "@CountType", "@VchRow",
                        "@ErrorMessage"},
                       {Variant(1), Variant(OperatorID), Variant(""), Variant(""), Variant("0"), Variant("0"), Variant("0"),
                        Variant(0), Variant("")}),
                  0);
        EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where period = 3 and Accounter = ''"), 0);
        EXPECT_NEAR(Real(bankBefore) - bank0, 3000 - 2000 - 1500, 0.005);
        EXPECT_NEAR(Real(cashBefore) - cash0, 670 + 1000, 0.005);
        ExpectBooks("taxed month posted");
        ExpectAccountsMatchStockAndPartners("taxed month posted");
    }
};

TEST_F(TaxedCite, OneVoucherPerBillBooksTheTax) { CiteAndPost(false); }

TEST_F(TaxedCite, OneVoucherPerBillTypeSumsTheBillsLines) { CiteAndPost(true); }

TEST_F(CiteProcedures, TheMonthPlayedThroughKeepsTheBooksInStep)
{
    int buy = 0, sale1 = 0, sale2 = 0, receipt = 0, loss = 0;
    ASSERT_EQ(PostCiteBill(2, "03-26", kSupplier1, {{kSsd, 4, 490}, {kPc, 1, 3100}}, {}, &buy), 0);
    ASSERT_EQ(PostCiteBill(12, "03-27", kClient1, {{kPc, 1, 4300}}, {}, &sale1), 0);
    ASSERT_EQ(PostCiteBill(12, "03-28", kClient1, {{kSsd, 3, 600}}, {}, &sale2), 0);
    ASSERT_EQ(PostCiteBill(14, "03-29", kClient1, {}, {{kBankAccount, 4300}}, &receipt), 0);
    ASSERT_EQ(PostCiteBill(28, "03-29", "", {{kSsd, 1, 0}}, {}, &loss), 0);
    ExpectBooks("posted");

    // Singly and merged.
    ASSERT_EQ(CiteOne(buy), 0);
    ASSERT_EQ(CiteOne(loss), 0);
    ASSERT_EQ(CiteMany(std::to_string(sale1) + "," + std::to_string(sale2) + "," + std::to_string(receipt), Day("03-30"), 3), 0);
    ExpectBooks("cited");
    ExpectAccountsMatchStockAndPartners("cited");
    // The loss leaves stock for 待处理财产损溢 at its cost.
    const auto lossLines = Lines(VoucherOf(loss));
    EXPECT_NEAR(lossLines.at("0000100018|"), LineCost(loss), 0.005);
    EXPECT_NEAR(lossLines.at("0000100001|"), -LineCost(loss), 0.005);

    // Batch audit and post.
    for (const auto& row : Query("select BilId from d_CW_Bilndx where period = 3 and Checke = '' and CheckError = ''").rows)
        ASSERT_EQ(Check(11, row[0].toInt64(), OperatorID), 0);
    ExpectBooks("audited");
    TParams out;
    const TProcNames bulk{"@Mode", "@OperateID", "@StartDate", "@EndDate", "@SNumber", "@ENumber", "@CountType", "@VchRow",
                          "@ErrorMessage"};
    ASSERT_EQ(Proc("D_CW_Accounts;1", bulk,
                   {Variant(1), Variant(OperatorID), Variant(""), Variant(""), Variant("0"), Variant("0"), Variant("0"),
                    Variant(0), Variant("")},
                   &out),
              0);
    EXPECT_EQ(Count("select count(*) from d_CW_Bilndx where period = 3 and Accounter = ''"), 0);
    ExpectBooks("posted");

    // Carry forward: income less expense of the month's lines to 本年利润.
    const double income = Real("select sum(a.lend - a.debit) from d_cw_Account a where a.period = 3 and a.BId like '00003%'");
    const double expense = Real("select sum(a.debit - a.lend) from d_cw_Account a where a.period = 3 and a.BId like '00004%'");
    const double profitBefore = Real("select LendYe3 - DebitYe3 from d_Bursary where Id = '0000500004'");
    ASSERT_EQ(Proc("D_CW_JieZhanShunYi;1", {"@nMode", "@Date", "@InPutID", "@NewBilID", "@ErrorMessage"},
                   {Variant(1), Variant(Day("03-31")), Variant(OperatorID), Variant(0), Variant("")}),
              0);
    ASSERT_EQ(Proc("D_CW_Accounts;1", bulk,
                   {Variant(1), Variant(OperatorID), Variant(""), Variant(""), Variant("0"), Variant("0"), Variant("0"),
                    Variant(0), Variant("")}),
              0);
    EXPECT_NEAR(Real("select sum(abs(DebitYe3) + abs(LendYe3)) from d_Bursary where SonNum = 0 and (Id like '00003%' or Id like '00004%')"),
                0, 0.005);
    EXPECT_NEAR(Real("select LendYe3 - DebitYe3 from d_Bursary where Id = '0000500004'") - profitBefore, income - expense, 0.005);
    ExpectBooks("carried forward");

    // Close: the books move to April with the accounts still in step.
    ASSERT_EQ(Proc("D_SetMonthOver;1", {"@nMode", "@ErrorMessage"}, {Variant(0), Variant("")}), 0);
    EXPECT_EQ(Count("select SValue from d_SystemData where SName = 'Period'"), 4);
    ExpectBooks("closed");
    ExpectAccountsMatchStockAndPartners("closed", 4);
    // A bill of the closed month can no longer be cited into it.
    int late = 0;
    EXPECT_NE(PostCiteBill(2, "03-31", kSupplier1, {{kSsd, 1, 480}}, {}, &late), 0);
}

} // namespace
} // namespace ledgertest
