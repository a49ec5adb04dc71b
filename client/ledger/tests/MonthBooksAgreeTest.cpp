// The auditor's look at the demo's March after a month of ordinary business:
// one bill of each common kind posted (purchase, purchase return, sale, sale
// return, receipt, payment, transfers at the same and at a new price, a
// revaluation, loss, gain, a sale paid in part at the counter, a sale
// reversed in red), every bill cited into a voucher, the vouchers audited
// and posted. The books the windows show are then read through their own
// calls and held against figures worked out here and against each other:
// the stock status book against 库存商品, the receivable and payable books
// against 应收账款 and 应付账款, the sales summary against 主营业务收入 and
// 主营业务成本, the trial balance, the detail ledger against the general
// ledger, the cashier's journals against the cash and bank accounts, and
// after the close April's openings against March's closings.
#include "CiteBills.h"
#include "LedgerFixture.h"

#include "platform/core/Format.h"
#include "uClientDataSet.h"

#include <cmath>
#include <map>

namespace ledgertest {
namespace {

using Row = std::map<std::string, Variant>;

double N(const Row& r, const char* k)
{
    const auto it = r.find(k);
    return it == r.end() || it->second.isEmptyOrNull() ? 0.0 : it->second.toDouble();
}
std::string S(const Row& r, const char* k)
{
    const auto it = r.find(k);
    return it == r.end() || it->second.isEmptyOrNull() ? std::string() : it->second.toString();
}

constexpr const char* kStockAccount = "0000100001";
constexpr const char* kCashAccount = "0000100003";
constexpr const char* kReceivable = "0000100005";
constexpr const char* kPayable = "0000200001";
constexpr const char* kRevenue = "0000300001";
constexpr const char* kCost = "0000400001";

class MonthBooksAgree : public LedgerFixture {
protected:

    // The figures the auditor reads, each from the book that shows it.
    struct Books {
        double stockBook = 0;                 // 库存状况: total value
        double receivables = 0, payables = 0; // 应收应付: Σ closing of the partners
        double saleAmount = 0, saleCost = 0;  // 销售汇总 of March
        std::map<std::string, double> closing; // general ledger: closing balance of March (debit - credit)
        std::map<std::string, double> marchDebit, marchLend;
        double trialDebit = 0, trialCredit = 0; // trial balance: top-level closings by side
    };

    Books Read()
    {
        Books b;
        int rc = -9;
        for (const Row& r : Open("D_GoodsStatus;1", {"@szSid", "@szGid", "@lPriceMode", "@isliebiao"},
                                 {Variant(""), Variant(""), Variant(0), Variant(1)}, nullptr, &rc))
            b.stockBook += N(r, "Amount");
        EXPECT_EQ(rc, 0);
        for (bool receivable : {true, false}) {
            double sum = 0;
            for (const Row& r : Open("D_APAPBOOK;1", {"@mode", "@islie", "@UId", "@szBeginDate", "@szEndDate"},
                                     {Variant(receivable ? "1" : "0"), Variant(1), Variant(""), Variant(Day("03-01")),
                                      Variant(Day("03-31"))}))
                sum += N(r, "QM");
            (receivable ? b.receivables : b.payables) = sum;
        }
        for (const Row& r : Open("D_Jxc_SaleGatherBookLie;1",
                                 {"@cMode", "@szGId", "@szUId", "@szEId", "@szDId", "@szSId", "@szBeginDate", "@szEndDate"},
                                 {Variant("G"), Variant(""), Variant(""), Variant(""), Variant(""), Variant(""),
                                  Variant(Day("03-01")), Variant(Day("03-31"))},
                                 nullptr, &rc)) {
            b.saleAmount += N(r, "Amount");
            b.saleCost += N(r, "CostAmount");
        }
        EXPECT_EQ(rc, 0);
        for (const Row& r : Open("D_CW_GeneralLedger;1", {"@szBaccount", "@szEaccount", "@nInclude"},
                                 {Variant(""), Variant(""), Variant(1)})) {
            const std::string id = S(r, "ID");
            double balance = N(r, "DebitYe0") - N(r, "LENDYe0");
            for (int k = 1; k <= 3; ++k)
                balance += N(r, ("Debit" + std::to_string(k)).c_str()) - N(r, ("LEND" + std::to_string(k)).c_str());
            b.closing[id] = balance;
            b.marchDebit[id] = N(r, "Debit3");
            b.marchLend[id] = N(r, "LEND3");
        }
        for (const Row& r : Open("D_CW_AccountBalance;1", {"@szBeginDate", "@szEndDate", "@szBaccount", "@szEaccount", "@nInclude"},
                                 {Variant(Day("03-01")), Variant(Day("03-31")), Variant(""), Variant(""), Variant(1)})) {
            if (S(r, "Id").size() != 5 && S(r, "ID").size() != 5)
                continue;
            const double end = N(r, "EndAmount");
            (end >= 0 ? b.trialDebit : b.trialCredit) += std::fabs(end);
        }
        return b;
    }

    // The detail ledger of one account for March: opening + lines.
    double DetailClosing(const std::string& bid, double* debit, double* lend)
    {
        auto call = [&](int mode) {
            return Open("D_CW_SubAccount;1", {"@szAccount", "@szBeginDate", "@szEndDate", "@nInclude", "@nMode"},
                        {Variant(bid), Variant(Day("03-01")), Variant(Day("03-31")), Variant(1), Variant(mode)});
        };
        const auto open = call(1);
        const double qc = open.empty() ? 0 : N(open[0], "QC");
        *debit = *lend = 0;
        for (const Row& r : call(0)) {
            *debit += N(r, "Debit");
            *lend += N(r, "Lend");
        }
        return qc + *debit - *lend;
    }
    // A transfer of goods between the two stores (same price 21, or 22 at
    // `amount` in the receiving store), as the stock bill window posts it.
    int PostTransfer(int type, const std::string& mmdd, const std::string& gid, double num, double amount, int* id)
    {
        karst::books::TBookTitle t;
        t.BilType = type;
        t.Date = Day(mmdd.c_str());
        t.Number = "T-" + std::to_string(type) + "-" + mmdd;
        t.Summary = "调拨";
        t.Sid = kMainStock;
        t.Sid2 = "00002";
        t.Period = 3;
        t.InputId = OperatorID;
        karst::books::TBookLines l;
        auto& r = l.AddRow();
        r.BilType = type;
        r.Date = t.Date;
        r.Period = 3;
        r.Sid = kMainStock;
        r.Bid = "0000100001";
        r.Sid2 = "00002";
        r.Gid = gid;
        r.Num = num;
        r.Price = r.DiscountPrice = r.TaxPrice = num != 0 ? amount / num : 0;
        r.Amount = r.DiscountAmount = r.TaxAmount = amount;
        t.Amount = amount;
        std::string g, u, b, s;
        return DmSaveBil(t, l, g, u, b, s, *id, 'S');
    }
    // The bills of the month, posted, cited, audited and posted.
    int buy = 0, buyBack = 0, sale = 0, saleBack = 0, receipt = 0, payment = 0, transfer = 0, loss = 0, gain = 0,
        counter = 0, wrong = 0, repriced = 0, revalued = 0;
    long long red = 0;
    double pcNum = 0, pcValue = 0;
    void PlayTheMonth()
    {
        // The month, with the figures each bill should move.
        ASSERT_EQ(PostCiteBill(2, "03-20", kSupplier1, {{kSsd, 10, 500}}, {}, &buy), 0);
        ASSERT_EQ(PostCiteBill(3, "03-21", kSupplier1, {{kSsd, 2, 500}}, {}, &buyBack), 0);
        ASSERT_EQ(PostCiteBill(12, "03-22", kClient1, {{kPc, 2, 4000}}, {}, &sale), 0);
        ASSERT_EQ(PostCiteBill(13, "03-23", kClient1, {{kPc, 1, 4000}}, {}, &saleBack), 0);
        ASSERT_EQ(PostCiteBill(14, "03-24", kClient1, {}, {{kBankAccount, 3000}}, &receipt), 0);
        ASSERT_EQ(PostCiteBill(4, "03-24", kSupplier1, {}, {{kBankAccount, 2000}}, &payment), 0);
        ASSERT_EQ(PostTransfer(21, "03-25", kSsd, 1, 0, &transfer), 0);
        ASSERT_EQ(PostTransfer(22, "03-25", kSsd, 1, 900, &repriced), 0);
        // The main store's computers revalued 10 a piece above their cost.
        pcNum = Real("select Num from d_stockGoods where Gid = '" + std::string(kPc) + "' and Sid = '" + kMainStock + "'");
        pcValue = Real("select Amount from d_stockGoods where Gid = '" + std::string(kPc) + "' and Sid = '" + kMainStock + "'");
        ASSERT_GT(pcNum, 0);
        ASSERT_EQ(PostCiteBill(29, "03-25", "", {{kPc, pcNum, std::round(pcValue / pcNum) + 10}}, {}, &revalued), 0);
        ASSERT_EQ(PostCiteBill(28, "03-25", "", {{kSsd, 1, 0}}, {}, &loss), 0);
        ASSERT_EQ(PostCiteBill(27, "03-25", "", {{kSsd, 1, 500}}, {}, &gain), 0);
        ASSERT_EQ(PostCiteBill(12, "03-26", kClient1, {{kSsd, 3, 700}}, {{kCashAccount, 1000}}, &counter), 0);
        ASSERT_EQ(PostCiteBill(12, "03-27", kClient1, {{kPc, 1, 4100}}, {}, &wrong), 0);
        ASSERT_EQ(Proc("D_CreateRedBil;1", {"@date", "@nBilID", "@OperatorID", "@Msg"},
                       {Variant(Day("03-28")), Variant(wrong), Variant(OperatorID), Variant("")}),
                  0);
        red = Count("select RedBilId from d_Bilndx where BilId = " + std::to_string(wrong));
        ASSERT_GT(red, 0);

        // Every bill into its voucher; the same-price transfer moves no value
        // and makes none.
        for (long long id : std::vector<long long>{buy, buyBack, sale, saleBack, receipt, payment, repriced, revalued, loss,
                                                   gain, counter, wrong, red})
            EXPECT_EQ(CiteOneBill(id), 0) << id;
        for (const auto& row : Query("select BilId from d_CW_Bilndx where period = 3 and Checke = '' and CheckError = ''").rows)
            ASSERT_EQ(Check(11, row[0].toInt64(), OperatorID), 0);
        TParams out;
        ASSERT_EQ(Proc("D_CW_Accounts;1",
                       {"@Mode", "@OperateID", "@StartDate", "@EndDate", "@SNumber", "@ENumber", "@CountType", "@VchRow",
                        "@ErrorMessage"},
                       {Variant(1), Variant(OperatorID), Variant(""), Variant(""), Variant("0"), Variant("0"), Variant("0"),
                        Variant(0), Variant("")},
                       &out),
                  0);
        ASSERT_EQ(Count("select count(*) from d_CW_Bilndx where period = 3 and Accounter = ''"), 0);
    }
};

TEST_F(MonthBooksAgree, AMonthOfOrdinaryBusinessLeavesTheBooksInStep)
{
    SetLoginDate(karst::database::DemoYear, 3, 28);
    const Books before = Read();

    PlayTheMonth();
    ASSERT_FALSE(HasFatalFailure());

    const Books after = Read();
    // Hand-worked movements. Sales: 8000 - 4000 + 2100 (+4100 - 4100).
    EXPECT_NEAR(after.saleAmount - before.saleAmount, 6100, 0.005);
    // Receivable: 8000 - 4000 - 3000 + (2100 - 1000); payable: 5000 - 1000 - 2000.
    EXPECT_NEAR(after.receivables - before.receivables, 2100, 0.005);
    EXPECT_NEAR(after.payables - before.payables, 2000, 0.005);
    // Revenue moves by the sales; the cost by the lines' costs.
    EXPECT_NEAR(-(after.closing.at(kRevenue) - before.closing.at(kRevenue)), 6100, 0.005);
    const double lineCost = Real("select sum(case when b.BilType = 12 then d.CostAmount else -d.CostAmount end)"
                                 " from d_BilDetail d join d_Bilndx b on b.BilId = d.Bilid"
                                 " where d.Gid <> '' and b.BilType in (12, 13) and b.BilId in (" +
                                 std::to_string(sale) + "," + std::to_string(saleBack) + "," + std::to_string(counter) + "," +
                                 std::to_string(wrong) + "," + std::to_string(red) + ")");
    EXPECT_NEAR(after.saleCost - before.saleCost, lineCost, 0.005);
    EXPECT_NEAR(after.closing.at(kCost) - before.closing.at(kCost), lineCost, 0.005);

    // Cash: 1000 taken at the counter; bank: 3000 in, 2000 out.
    EXPECT_NEAR(after.closing.at(kCashAccount) - before.closing.at(kCashAccount), 1000, 0.005);
    EXPECT_NEAR(after.closing.at(kBankAccount) - before.closing.at(kBankAccount), 1000, 0.005);

    // The revaluation: the computers' new value less their old one, on 库存商品.
    const double revaluation = pcNum * (std::round(pcValue / pcNum) + 10) - pcValue;
    EXPECT_NEAR(Real("select sum(debit - lend) from d_cw_Account where BId = '" + std::string(kStockAccount) +
                     "' and BilId = (select VchBilId from d_Bilndx where BilId = " + std::to_string(revalued) + ")"),
                revaluation, 0.005);

    // The books against each other.
    EXPECT_NEAR(after.stockBook, after.closing.at(kStockAccount), 0.005);
    EXPECT_NEAR(after.receivables, after.closing.at(kReceivable), 0.005);
    EXPECT_NEAR(after.payables, -after.closing.at(kPayable), 0.005);
    EXPECT_NEAR(after.saleAmount, after.marchLend.at(kRevenue) - after.marchDebit.at(kRevenue), 0.005);
    EXPECT_NEAR(after.saleCost, after.marchDebit.at(kCost) - after.marchLend.at(kCost), 0.005);
    EXPECT_NEAR(after.trialDebit, after.trialCredit, 0.005);
    for (const char* bid : {kStockAccount, kCashAccount, kBankAccount, kReceivable, kPayable, kRevenue, kCost}) {
        SCOPED_TRACE(bid);
        double d = 0, l = 0;
        EXPECT_NEAR(DetailClosing(bid, &d, &l), after.closing.at(bid), 0.005);
        EXPECT_NEAR(d, after.marchDebit.at(bid), 0.005);
        EXPECT_NEAR(l, after.marchLend.at(bid), 0.005);
    }

    // Each book's other views come to the same totals: the stock status book
    // as a tree and store by store, the partner books as a tree, the sales
    // summary by goods, employee, department and store.
    auto total = [this](const std::string& proc, const TProcNames& names, const TProcValues& values, const char* field) {
        int rc = -9;
        double t = 0;
        for (const Row& r : Open(proc, names, values, nullptr, &rc))
            t += N(r, field);
        EXPECT_EQ(rc, 0) << proc;
        return t;
    };
    const TProcNames stock{"@szSid", "@szGid", "@lPriceMode", "@isliebiao"};
    EXPECT_NEAR(total("D_GoodsStatus;1", stock, {Variant(""), Variant(""), Variant(0), Variant(0)}, "Amount"), after.stockBook, 0.005);
    EXPECT_NEAR(total("D_GoodsStatus;1", stock, {Variant(kMainStock), Variant(""), Variant(0), Variant(1)}, "Amount") +
                    total("D_GoodsStatus;1", stock, {Variant("00002"), Variant(""), Variant(0), Variant(1)}, "Amount"),
                after.stockBook, 0.005);
    const TProcNames partners{"@mode", "@islie", "@UId", "@szBeginDate", "@szEndDate"};
    for (bool receivable : {true, false})
        EXPECT_NEAR(total("D_APAPBOOK;1", partners,
                          {Variant(receivable ? "1" : "0"), Variant(0), Variant(""), Variant(Day("03-01")), Variant(Day("03-31"))},
                          "QM"),
                    receivable ? after.receivables : after.payables, 0.005);
    const TProcNames summary{"@cMode", "@GId", "@UId", "@EId", "@DId", "@SId", "@szBeginDate", "@szEndDate"};
    for (const char* kind : {"G", "E", "D", "S"}) {
        SCOPED_TRACE(kind);
        const TProcValues v{Variant(kind), Variant(""), Variant(""), Variant(""), Variant(""), Variant(""),
                            Variant(Day("03-01")), Variant(Day("03-31"))};
        EXPECT_NEAR(total("D_Jxc_saleGatherBook;1", summary, v, "Amount"), after.saleAmount, 0.005);
        EXPECT_NEAR(total("D_Jxc_saleGatherBook;1", summary, v, "CostAmount"), after.saleCost, 0.005);
    }
}

// The cashier keeps the cash and bank journals from March with the ledger's
// openings and enters each of the month's money lines as it comes: the
// check against the ledger shows no difference on any day, and the
// journals close on the ledger's balances.
TEST_F(MonthBooksAgree, TheCashierJournalsKeptAlongsideCloseOnTheLedgersBalances)
{
    SetLoginDate(karst::database::DemoYear, 3, 28);
    PlayTheMonth();
    ASSERT_FALSE(HasFatalFailure());

    auto ledgerAt = [this](const std::string& bid, int period) {
        return Real("select DebitYe0 - LendYe0 from d_Bursary where Id = '" + bid + "'") +
               Real("select coalesce(sum(debit - lend), 0) from d_cw_Account where BId = '" + bid + "' and period < " +
                    std::to_string(period));
    };
    ASSERT_EQ(DmExecuteProc("d_cn_SetStart;1", {"@cMode", "@CNPeriod"}, {Variant("S"), Variant(3)}), 0);
    ASSERT_EQ(DmExecuteProc("d_cn_SetIniCash;1", {"@cMode", "@Bid", "@Debit", "@Lend"},
                            {Variant("S"), Variant(kCashAccount), Variant(FormatFloat("0.00", ledgerAt(kCashAccount, 3))),
                             Variant(0)}),
              0);
    const double bankOpen = ledgerAt(kBankAccount, 3);
    DmExecuteSQL(std::string("Delete  from  d_cn_CashInit where type<>0  and  Bid='") + kBankAccount +
                 "' Insert  Into d_cn_CashInit(type,Bid,Debit,Lend)Values(1,'" + kBankAccount + "'," +
                 FormatFloat("0.00", bankOpen) + ",0) Insert  Into d_cn_CashInit(type,Bid,Debit,Lend)Values(2,'" +
                 kBankAccount + "'," + FormatFloat("0.00", bankOpen) + ",0)");
    ASSERT_EQ(DmExecuteProcNoParams("d_cn_StartCN;1"), 0);

    // Every money line of March into its journal, taken from its voucher line.
    for (const auto& r : Query("select Rec, BId, DATE, debit, lend from d_cw_Account where period = 3 and BId in ('" +
                               std::string(kCashAccount) + "', '" + kBankAccount + "') order by DATE, Rec")
                             .rows) {
        const std::string bid = r[1].toString();
        const std::string date = r[2].toString().substr(0, 10);
        int rc = 0;
        if (bid == kCashAccount)
            rc = DmExecuteProc("d_cn_SaveCashDaily;1",
                               {"@cMode", "@Id", "@Date", "@BilId", "@Bid", "@OtherBid", "@Eid", "@Summary", "@Debit", "@Lend"},
                               {Variant("A"), Variant(0), Variant(date), Variant(r[0].toInt64()), Variant(bid), Variant(""),
                                Variant("00001"), Variant("记账"), Variant(r[3].toDouble()), Variant(r[4].toDouble())});
        else
            rc = DmExecuteProc("d_cn_SaveBankDaily;1",
                               {"@cMode", "@Kind", "@Id", "@InputDate", "@BilId", "@Bid", "@OtherBid", "@Eid", "@Summary",
                                "@Debit", "@Lend", "@FootType", "@FootNo"},
                               {Variant("A"), Variant(0), Variant(0), Variant(date), Variant(r[0].toInt64()), Variant(bid),
                                Variant(""), Variant("00001"), Variant("记账"), Variant(r[3].toDouble()),
                                Variant(r[4].toDouble()), Variant(""), Variant("")});
        ASSERT_EQ(rc, 0) << bid << " " << date;
    }

    for (const char* bid : {kCashAccount, kBankAccount}) {
        SCOPED_TRACE(bid);
        const double ledgerClose = ledgerAt(bid, 4);
        // The journal itself: its balance before March and its March lines.
        TClientDataSet journal;
        TParams jout;
        if (std::string(bid) == kCashAccount)
            DmOpenProc("d_cn_GetCashDaily;1",
                       {"@cMode", "@Id", "@Bid", "@DateStart", "@DateEnd", "@PeriodStart", "@PeriodEnd", "@AmountStart",
                        "@AmountEnd", "@Direction", "@BeforYE"},
                       {Variant("A"), Variant(0), Variant(bid), Variant(Day("03-01")), Variant(Day("03-31")), Variant(1),
                        Variant(12), Variant(0.0), Variant(0.0), Variant(0), Variant(0)},
                       &journal, &jout);
        else
            DmOpenProc("d_cn_GetBankDaily;1",
                       {"@cMode", "@Id", "@Kind", "@Bid", "@DateStart", "@DateEnd", "@FootType", "@Payed", "@BeforYE"},
                       {Variant("A"), Variant(0), Variant(0), Variant(bid), Variant(Day("03-01")), Variant(Day("03-31")),
                        Variant(""), Variant(0), Variant(0)},
                       &journal, &jout);
        double kept = jout.ParamByName("@BeforYE").AsFloat();
        EXPECT_NEAR(kept, ledgerAt(bid, 3), 0.005);
        for (journal.First(); !journal.Eof(); journal.Next())
            kept += journal.FieldByName("Debit")->AsFloat() - journal.FieldByName("Lend")->AsFloat();
        EXPECT_NEAR(kept, ledgerClose, 0.005);
        for (int withUnposted : {1, 0}) {
            TClientDataSet ds;
            TParams out;
            DmOpenProc("d_cn_BursaryCheck;1", {"@Bid", "@DateBegin", "@DateEnd", "@HaveVoucher", "@CNIni", "@CWIni"},
                       {Variant(bid), Variant(Day("03-01")), Variant(Day("03-31")), Variant(withUnposted), Variant(0),
                        Variant(0)},
                       &ds, &out);
            double cn = out.ParamByName("@CNIni").AsFloat(), cw = out.ParamByName("@CWIni").AsFloat();
            EXPECT_NEAR(cn, ledgerAt(bid, 3), 0.005);
            EXPECT_NEAR(cw, ledgerAt(bid, 3), 0.005);
            int days = 0;
            for (ds.First(); !ds.Eof(); ds.Next(), ++days) {
                const std::string day = ds.FieldByName("Date")->AsString();
                EXPECT_NEAR(ds.FieldByName("CNDebit")->AsFloat(), ds.FieldByName("CWDebit")->AsFloat(), 0.005) << day;
                EXPECT_NEAR(ds.FieldByName("CNLend")->AsFloat(), ds.FieldByName("CWLend")->AsFloat(), 0.005) << day;
                cn += ds.FieldByName("CNDebit")->AsFloat() - ds.FieldByName("CNLend")->AsFloat();
                cw += ds.FieldByName("CWDebit")->AsFloat() - ds.FieldByName("CWLend")->AsFloat();
            }
            EXPECT_GT(days, 0);
            EXPECT_NEAR(cn, ledgerClose, 0.005);
            EXPECT_NEAR(cw, ledgerClose, 0.005);
        }
    }
}

// March carried forward and closed, then a sale in April paid 300 of 800 at
// the counter: April opens on March's closings in every book, and the books
// move together by the hand-worked figures.
TEST_F(MonthBooksAgree, AprilOpensOnMarchsClosingsInEveryBook)
{
    SetLoginDate(karst::database::DemoYear, 3, 28);
    PlayTheMonth();
    ASSERT_FALSE(HasFatalFailure());
    const Books march = Read();
    const TProcNames bulk{"@Mode", "@OperateID", "@StartDate", "@EndDate", "@SNumber", "@ENumber", "@CountType", "@VchRow",
                          "@ErrorMessage"};
    const TProcValues postAll{Variant(1), Variant(OperatorID), Variant(""), Variant(""), Variant("0"), Variant("0"),
                              Variant("0"), Variant(0), Variant("")};
    ASSERT_EQ(Proc("D_CW_JieZhanShunYi;1", {"@nMode", "@Date", "@InPutID", "@NewBilID", "@ErrorMessage"},
                   {Variant(1), Variant(Day("03-31")), Variant(OperatorID), Variant(0), Variant("")}),
              0);
    for (const auto& row : Query("select BilId from d_CW_Bilndx where Checke = '' and CheckError = ''").rows)
        ASSERT_EQ(Check(11, row[0].toInt64(), OperatorID), 0);
    ASSERT_EQ(Proc("D_CW_Accounts;1", bulk, postAll), 0);
    ASSERT_EQ(Proc("D_SetMonthOver;1", {"@nMode", "@ErrorMessage"}, {Variant(0), Variant("")}), 0);
    SetLoginDate(karst::database::DemoYear, 4, 2);
    int sale = 0;
    ASSERT_EQ(PostCiteBill(12, "04-02", kClient1, {{kSsd, 1, 800}}, {{kCashAccount, 300}}, &sale), 0);
    ASSERT_EQ(CiteOneBill(sale), 0);
    const double cost = Real("select sum(CostAmount) from d_BilDetail where Gid <> '' and Bilid = " + std::to_string(sale));

    // The trial balance of April, account by account: opening and closing.
    struct Figure {
        double init = 0, end = 0;
    };
    std::map<std::string, Figure> april;
    for (const Row& r : Open("D_CW_AccountBalance;1", {"@szBeginDate", "@szEndDate", "@szBaccount", "@szEaccount", "@nInclude"},
                             {Variant(Day("04-01")), Variant(Day("04-30")), Variant(""), Variant(""), Variant(1)}))
        april[S(r, "ID")] = {N(r, "InitAmount"), N(r, "EndAmount")};
    ASSERT_TRUE(april.count(kStockAccount));
    double tbInit = 0, tbEnd = 0;
    for (const auto& [id, f] : april)
        if (id.size() == 5) {
            tbInit += f.init;
            tbEnd += f.end;
        }
    EXPECT_NEAR(tbInit, 0, 0.005);
    EXPECT_NEAR(tbEnd, 0, 0.005);
    // March's closings open April; the profit and loss accounts open empty.
    for (const char* bid : {kStockAccount, kCashAccount, kReceivable, kPayable}) {
        SCOPED_TRACE(bid);
        EXPECT_NEAR(april.at(bid).init, march.closing.at(bid), 0.005);
    }
    EXPECT_NEAR(april.at(kRevenue).init, 0, 0.005);
    EXPECT_NEAR(april.at(kCost).init, 0, 0.005);
    // April's sale: 800 of revenue, 500 owed, 300 in cash, the goods' cost.
    EXPECT_NEAR(april.at(kRevenue).end, -800, 0.005);
    EXPECT_NEAR(april.at(kCost).end, cost, 0.005);
    EXPECT_NEAR(april.at(kCashAccount).end - april.at(kCashAccount).init, 300, 0.005);
    EXPECT_NEAR(april.at(kReceivable).end - april.at(kReceivable).init, 500, 0.005);
    EXPECT_NEAR(april.at(kStockAccount).end - april.at(kStockAccount).init, -cost, 0.005);

    // The trade books of April against the ledger.
    double stock = 0;
    for (const Row& r : Open("D_GoodsStatus;1", {"@szSid", "@szGid", "@lPriceMode", "@isliebiao"},
                             {Variant(""), Variant(""), Variant(0), Variant(1)}))
        stock += N(r, "Amount");
    EXPECT_NEAR(stock, april.at(kStockAccount).end, 0.005);
    for (bool receivable : {true, false}) {
        SCOPED_TRACE(receivable);
        double qc = 0, qm = 0;
        for (const Row& r : Open("D_APAPBOOK;1", {"@mode", "@islie", "@UId", "@szBeginDate", "@szEndDate"},
                                 {Variant(receivable ? "1" : "0"), Variant(1), Variant(""), Variant(Day("04-01")),
                                  Variant(Day("04-30"))})) {
            qc += N(r, "QC");
            qm += N(r, "QM");
        }
        const double sign = receivable ? 1 : -1;
        const char* bid = receivable ? kReceivable : kPayable;
        EXPECT_NEAR(qc, sign * april.at(bid).init, 0.005);
        EXPECT_NEAR(qm, sign * april.at(bid).end, 0.005);
    }
    double amount = 0, saleCost = 0;
    for (const Row& r : Open("D_Jxc_saleGatherBook;1", {"@cMode", "@GId", "@UId", "@EId", "@DId", "@SId", "@szBeginDate", "@szEndDate"},
                             {Variant("G"), Variant(""), Variant(""), Variant(""), Variant(""), Variant(""), Variant(Day("04-01")),
                              Variant(Day("04-30"))})) {
        amount += N(r, "Amount");
        saleCost += N(r, "CostAmount");
    }
    EXPECT_NEAR(amount, 800, 0.005);
    EXPECT_NEAR(saleCost, cost, 0.005);
}

} // namespace
} // namespace ledgertest

